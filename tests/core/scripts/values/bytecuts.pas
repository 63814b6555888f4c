// vprun:
program bytecuts;
// Copy, Delete and Insert count the characters of a text that is no UTF-8
// as Length does (a byte of no well-formed sequence is one character, a
// well-formed sequence one): the same pieces whether the text is cut from
// the front to the back, from the back to the front, or once, for texts
// short and long (a long one is reached from the character found last).
var
  Texts: array of String;
  Counts: array of Integer;

function Pieces(const S: String; N: Integer; ABack: Boolean): String;
var
  K, L: Integer;
begin
  Result := '';
  L := Length(S);
  if ABack then
    for K := L + 1 downto 0 do Result := StrToHex(Copy(S, K, N)) + '|' + Result
  else
    for K := 0 to L + 1 do Result := Result + StrToHex(Copy(S, K, N)) + '|';
end;

function YesNo(B: Boolean): String;
begin
  if B then Result := 'True' else Result := 'False';
end;

function Cuts(const S: String): String;
var
  K, L: Integer;
  T: String;
begin
  Result := '';
  L := Length(S);
  for K := 0 to L + 1 do
  begin
    T := S;
    Delete(T, K, 2);
    Result := Result + StrToHex(T) + '|';
    T := S;
    Insert('-', T, K);
    Result := Result + StrToHex(T) + '|';
  end;
end;

var
  I, J, K: Integer;
  S, Long, Front, Back, Once: String;
begin
  SetArrayLength(Texts, 4);
  Texts[0] := HexToStr('FFFEFD');
  Texts[1] := 'a' + HexToStr('D0') + 'b' + HexToStr('D0B6') + HexToStr('E282') + 'c';
  Texts[2] := HexToStr('C080') + HexToStr('EDA080') + HexToStr('F09F9880') + HexToStr('80');
  Texts[3] := HexToStr('C8C2C0CD') + ' ' + HexToStr('EFF0E8E2E5F2');
  Texts[4] := HexToStr('E282AC') + HexToStr('F0') + HexToStr('9F98');
  SetArrayLength(Counts, 3);
  Counts[0] := 1; Counts[1] := 2; Counts[2] := 5; Counts[3] := -1;
  for I := 0 to ArrayLength(Texts) do
  begin
    S := Texts[I];
    Print(IntToStr(I) + ': ' + IntToStr(Length(S)) + ' chars');
    for J := 0 to ArrayLength(Counts) do
    begin
      Front := Pieces(S, Counts[J], False);
      Back := Pieces(S, Counts[J], True);
      if Front <> Back then Print('  back differs: ' + Back);
      Print('  ' + IntToStr(Counts[J]) + ': ' + Front);
    end;
    Print('  cuts: ' + Cuts(S));
  end;
  // A long text of bytes and characters: each of its characters cut out
  // one by one, forward and back, is the character read by pieces of the
  // short text it repeats.
  Long := '';
  for K := 1 to 400 do Long := Long + Texts[1];
  Front := '';
  for K := 1 to Length(Long) do Front := Front + Copy(Long, K, 1) + '.';
  Back := '';
  for K := Length(Long) downto 1 do Back := Copy(Long, K, 1) + '.' + Back;
  Once := '';
  for K := 1 to 400 do
    for J := 1 to Length(Texts[1]) do Once := Once + Copy(Texts[1], J, 1) + '.';
  Print('long: ' + IntToStr(Length(Long)) + ' ' + YesNo(Front = Once) + ' ' + YesNo(Back = Once));
  Print('long tail: ' + StrToHex(Copy(Long, Length(Long) - 3, 3)) + ' ' + StrToHex(Copy(Long, 2790, -1)));
  // Every text, repeated past the first characters, cut back to front one
  // character at a time (each cut reached from the one after it), and every
  // third character deleted from the back.
  for I := 0 to ArrayLength(Texts) do
  begin
    S := '';
    for K := 1 to 300 do S := S + Texts[I];
    Back := '';
    for K := Length(S) downto 1 do Back := Copy(S, K, 1) + '.' + Back;
    Once := '';
    for K := 1 to 300 do
      for J := 1 to Length(Texts[I]) do Once := Once + Copy(Texts[I], J, 1) + '.';
    Front := S;
    for K := Length(Front) downto 1 do
      if K mod 3 = 0 then Delete(Front, K, 1);
    Print('back ' + IntToStr(I) + ': ' + IntToStr(Length(S)) + ' ' + YesNo(Back = Once) + ' ' +
      IntToStr(Length(Front)) + ' ' + StrToHex(Copy(Front, 1, 4)) + ' ' + StrToHex(Copy(Front, Length(Front) - 3, 4)));
  end;
  S := Long;
  Delete(S, 2000, 3);
  Insert('xy', S, 1000);
  Print('long cut: ' + IntToStr(Length(S)) + ' ' + StrToHex(Copy(S, 998, 6)) + ' ' + StrToHex(Copy(S, 1999, 4)));
end.
