// vprun:
program currencytexts;
// StrToCurr reads the text exactly to four decimals (half to even, as the
// platform rounds) and refuses what lies beyond the range of Currency
// instead of wrapping around.  (The machine's decimal separator is a point.)
procedure Show(const S: string);
begin
  try
    Print(S + ' -> ' + CurrToStr(StrToCurr(S)));
  except
    on E: Exception do Print(S + ' -> ' + E.ClassName + ': ' + E.Message);
  end;
end;
begin
  Show('922337203685477.5807');
  Show('-922337203685477.5808');
  Show('922337203685477');
  Show('922337203685478');
  Show('-922337203685478');
  Show('922337203685477.5808');
  Show('1234567.12345');
  Show('0.00005');
  Show('0.00015');
  Show('12.5');
  Show('abc');
end.
