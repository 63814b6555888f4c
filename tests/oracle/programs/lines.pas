{ The twin of tests/core/scripts/programs/lines.pas: its output is that
  fixture's expected output.  The separators are ASCII, so cutting at byte
  positions here gives the fields that cutting at character positions
  gives there; Letters counts characters as Length does there. }
{$mode delphi}{$H+}
uses SysUtils;

function Letters(const S: string): Integer;
var I: Integer;
begin
  Result := 0;
  for I := 1 to Length(S) do
    if (Ord(S[I]) and $C0) <> $80 then Inc(Result);
end;

var
  Text, Line, Name, City: string;
  P, Q, Count, I, Found: Integer;
  Amount, Total: Int64;
  Cities: array[0..9] of string;
  Sums: array[0..9] of Int64;
  Used: Integer;
begin
  Text := 'Иванов;Москва;1200' + #10 + 'Petrov;Тверь;300' + #10 + 'Сидорова;Москва;4500000000' + #10 +
          'Smith;London;70' + #10 + 'Ёлкина;Тверь;5' + #10 + 'Jones;London;-20' + #10;
  Used := 0;
  Count := 0;
  Total := 0;
  P := Pos(#10, Text);
  while P > 0 do
  begin
    Line := Copy(Text, 1, P - 1);
    Delete(Text, 1, P);
    Q := Pos(';', Line);
    Name := Copy(Line, 1, Q - 1);
    Delete(Line, 1, Q);
    Q := Pos(';', Line);
    City := Copy(Line, 1, Q - 1);
    Delete(Line, 1, Q);
    Amount := StrToInt64(Line);
    Count := Count + 1;
    Total := Total + Amount;
    Found := -1;
    for I := 0 to Used - 1 do
      if Cities[I] = City then Found := I;
    if Found < 0 then
    begin
      Found := Used;
      Cities[Used] := City;
      Sums[Used] := 0;
      Used := Used + 1;
    end;
    Sums[Found] := Sums[Found] + Amount;
    WriteLn(IntToStr(Count) + ' ' + Name + ' (' + IntToStr(Letters(Name)) + ' letters) ' + City);
    P := Pos(#10, Text);
  end;
  for I := 0 to Used - 1 do WriteLn(Cities[I] + ': ' + IntToStr(Sums[I]));
  WriteLn('total ' + IntToStr(Total) + ' in ' + IntToStr(Count) + ' lines, rest "' + Text + '"');
end.
