{ FormatFloat of a Currency, and Int and Frac of a Currency.  Lines:
    <pattern, escaped> TAB <the Currency's scaled Int64> TAB <FormatFloat>
  then
    Int TAB <scaled Int64> TAB <FloatToStr(Int)> TAB <FloatToStr(Frac)>
  The platform takes the Currency as an Extended and keeps 17 significant
  digits of it; the C++ test names the lines where the exact value differs. }
{$mode delphi}
uses SysUtils;

function Esc(const s: string): string;
var c: Char;
begin
  Result := '';
  for c in s do
    case c of
      #9: Result := Result + '\t';
      '\': Result := Result + '\\';
    else Result := Result + c;
    end;
end;

const
  Patterns: array[0..13] of string = ('0.00', '#,##0.00', '0', '0.0000', '#.##', '0.00E+00', '#,##0.0000',
    '0.000000', '0.00;(0.00)', '', '0.00;(0.00);"zero"', '#,##0.00 "EUR"', '0.###', '000.0');
  Values: array[0..19] of Int64 = (10050, 26750, 2850, -10050, -26750, -2850, 9223372036854775807,
    -9223372036854775807 - 1, 900719925474099999, 1, -1, 0, 5000, 987654321098765432, 50, -50, 49, -49,
    123456789, 99999);
var
  i, j: Integer;
  c: Currency;
begin
  for i := 0 to High(Patterns) do
    for j := 0 to High(Values) do begin
      c := PCurrency(@Values[j])^;
      writeln(Esc(Patterns[i]), #9, Values[j], #9, FormatFloat(Patterns[i], c));
    end;
  for j := 0 to High(Values) do begin
    c := PCurrency(@Values[j])^;
    writeln('Int', #9, Values[j], #9, FloatToStr(Int(c)), #9, FloatToStr(Frac(c)));
  end;
end.
