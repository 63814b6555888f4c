// vprun:
program charcuts;
// Copy, Delete and Insert reach the character they are given from what a
// text keeps of its characters (an ASCII text by its bytes, another from
// the character found last) when the text knows them or the cut lies past
// its first characters, and walk a new text from its start otherwise; Pos
// counts characters as they do, and searches an ASCII text by its bytes.  Each is asked over a grid of
// positions and counts, forwards and backwards, on ASCII, Cyrillic and
// mixed texts and on a text with a character past U+FFFF, first as new
// texts and then once S[1] has counted them; a sentence is cut into words
// from the front (Pos, Copy, Delete) and put back together from the back
// (Insert); and a long text is cut into words by position (S[J], Copy).
var
  Texts: array[0..4] of String;
  T, S, Line, Words, Rebuilt, W, Long: String;
  K, From, Count, L, P, I, J, N, Chars: Integer;

procedure Grid(const AText: String; AStep: Integer);
var
  F, C, Lo, Hi: Integer;
begin
  L := Length(AText);
  Lo := -1;
  Hi := L + 2;
  F := Lo;
  if AStep < 0 then F := Hi;
  while (F >= Lo) and (F <= Hi) do
  begin
    Line := IntToStr(F) + ':';
    for C := -1 to L + 1 do
    begin
      S := AText;
      Delete(S, F, C);
      Line := Line + ' ' + Copy(AText, F, C) + '/' + S;
    end;
    S := AText;
    Insert('+', S, F);
    Line := Line + ' ins ' + S;
    Print(Line);
    F := F + AStep;
  end;
end;

begin
  Texts[0] := 'abcdef';
  Texts[1] := 'привет';
  Texts[2] := 'aбcдe ё';
  Texts[3] := 'x😀yё';
  Texts[4] := '';
  for K := 0 to 4 do
  begin
    T := Texts[K] + '';
    Print('[' + T + '] ' + IntToStr(Length(T)) + ' ' + IntToStr(Pos('e', T)) + ' ' + IntToStr(Pos('ё', T)) + ' ' +
      IntToStr(Pos('y', T)) + ' ' + IntToStr(Pos('cd', T)) + ' ' + IntToStr(Pos('', T)));
    Grid(T, 1);
    Grid(T, -3);
    if Length(T) > 0 then
      if T[1] = '?' then Print('?');
    Print(IntToStr(Pos('e', T)) + ' ' + IntToStr(Pos('ё', T)) + ' ' + IntToStr(Pos('y', T)) + ' ' +
      IntToStr(Pos('cd', T)) + ' ' + IntToStr(Pos('f', T)) + ' ' + IntToStr(Pos('abcdefg', T)));
    Grid(T, 2);
  end;
  S := 'Съешь же ещё этих мягких французских булок, да выпей чаю. The quick brown fox.';
  Words := '';
  while Length(S) > 0 do
  begin
    P := Pos(' ', S);
    if P = 0 then P := Length(S) + 1;
    W := Copy(S, 1, P - 1);
    Delete(S, 1, P);
    Words := Words + '<' + W + '>';
  end;
  Print(Words);
  Rebuilt := '';
  S := 'Съешь же ещё этих мягких французских булок';
  for From := Length(S) downto 1 do
    Insert(Copy(S, From, 1), Rebuilt, 1);
  Print(Rebuilt);
  Count := 0;
  for From := 1 to Length(S) do
    if Copy(S, From, 2) = 'ещ' then Count := Count + 1;
  Print(Count);
  Long := '';
  for K := 1 to 40 do Long := Long + S + ' ' + IntToStr(K) + ' ';
  Print(IntToStr(Length(Long)) + ' ' + Copy(Long, 250, 12) + '|' + Copy(Long, 1500, -1) + '|' + IntToStr(Pos('40', Long)));
  S := Long;
  Delete(S, 300, 1500);
  Insert('[вставка]', S, 290);
  Print(IntToStr(Length(S)) + ' ' + Copy(S, 280, 30));
  N := Length(Long);
  Count := 0;
  Chars := 0;
  I := 1;
  while I <= N do
  begin
    J := I;
    while (J <= N) and (Long[J] <> ' ') do J := J + 1;
    W := Copy(Long, I, J - I);
    Count := Count + 1;
    Chars := Chars + Length(W);
    if W = 'мягких' then Words := W;
    I := J + 1;
  end;
  Print(IntToStr(Count) + ' ' + IntToStr(Chars) + ' ' + Words);
end.
