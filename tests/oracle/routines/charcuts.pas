{ The twin of tests/core/scripts/routines/charcuts.pas: its output is that
  fixture's expected output.  The script's Length, Copy, Delete and Insert
  and Pos count UTF-8 characters, with the limits of the
  routine table (Copy from a character outside the text gives an empty
  text, a negative count takes the rest; Delete likewise; Insert at one
  past the last character appends, outside 1 to that changes nothing); the
  functions below do that on the bytes of the texts. }
{$mode delphi}
program charcuts;
uses SysUtils;

procedure Print(const S: string); overload;
begin
  WriteLn(S);
end;

procedure Print(const N: Integer); overload;
begin
  WriteLn(N);
end;

// Whether byte K of S begins a character.
function Lead(const S: string; K: Integer): Boolean;
begin
  Result := (Ord(S[K]) and $C0) <> $80;
end;

function Length(const S: string): Integer;
var
  K: Integer;
begin
  Result := 0;
  for K := 1 to System.Length(S) do
    if Lead(S, K) then Inc(Result);
end;

// The byte where character AChar (from 1) begins; one past the end for the
// character after the last.
function ByteOf(const S: string; AChar: Integer): Integer;
var
  N: Integer;
begin
  N := 0;
  for Result := 1 to System.Length(S) do
    if Lead(S, Result) then
    begin
      Inc(N);
      if N = AChar then Exit;
    end;
  Result := System.Length(S) + 1;
end;

function Copy(const S: string; AFrom, ACount: Integer): string;
var
  N, Last: Integer;
begin
  N := Length(S);
  if (AFrom < 1) or (AFrom > N) or (ACount = 0) then Exit('');
  if (ACount < 0) or (ACount >= N - AFrom + 1) then Last := N + 1 else Last := AFrom + ACount;
  Result := System.Copy(S, ByteOf(S, AFrom), ByteOf(S, Last) - ByteOf(S, AFrom));
end;

procedure Delete(var S: string; AFrom, ACount: Integer);
var
  Cut: string;
begin
  Cut := Copy(S, AFrom, ACount);
  if Cut <> '' then System.Delete(S, ByteOf(S, AFrom), System.Length(Cut));
end;

procedure Insert(const ASub: string; var S: string; APos: Integer);
begin
  if (APos >= 1) and (APos <= Length(S) + 1) then System.Insert(ASub, S, ByteOf(S, APos));
end;

// In characters, as Copy takes them: a character of four bytes is one.
function Pos(const ASub, S: string): Integer;
var
  At: Integer;
begin
  Result := 0;
  if ASub = '' then Exit;
  At := System.Pos(ASub, S);
  if At = 0 then Exit;
  Result := Length(System.Copy(S, 1, At - 1)) + 1;
end;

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
    while (J <= N) and (Copy(Long, J, 1) <> ' ') do J := J + 1;
    W := Copy(Long, I, J - I);
    Count := Count + 1;
    Chars := Chars + Length(W);
    if W = 'мягких' then Words := W;
    I := J + 1;
  end;
  Print(IntToStr(Count) + ' ' + IntToStr(Chars) + ' ' + Words);
end.
