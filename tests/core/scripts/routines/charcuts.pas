// vprun:
program charcuts;
// Copy, Delete and Insert reach the character they are given from what a
// text keeps of its characters (an ASCII text by its bytes, another from
// the character found last), Pos an ASCII text by its bytes: each is asked
// over a grid of positions and counts, forwards and backwards, on ASCII,
// Cyrillic and mixed texts and on a text with a character past U+FFFF; and
// a sentence is cut into words from the front (Pos, Copy, Delete) and put
// back together from the back (Insert).
var
  Texts: array[0..4] of String;
  T, S, Line, Words, Rebuilt, W: String;
  K, From, Count, L, P: Integer;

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
end.
