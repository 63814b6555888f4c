// vprun:
program lines;
// A line parser: a text of records "name;city;amount" (Russian words
// included) is cut line by line with Pos, Copy and Delete, each line into
// its fields, and the amounts are summed per city.
var
  Text, Line, Field, Name, City: string;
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
    Print(IntToStr(Count) + ' ' + Name + ' (' + IntToStr(Length(Name)) + ' letters) ' + City);
    P := Pos(#10, Text);
  end;
  for I := 0 to Used - 1 do Print(Cities[I] + ': ' + IntToStr(Sums[I]));
  Print('total ' + IntToStr(Total) + ' in ' + IntToStr(Count) + ' lines, rest "' + Text + '"');
end.
