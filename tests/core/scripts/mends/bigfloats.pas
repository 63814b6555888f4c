// vprun:
program bigfloats;
// FormatFloat keeps the pattern up to the platform's limit (below 1E17)
// instead of switching to the exponent form from 16 digits.
begin
  Print(FormatFloat('#,##0.00', 1e15));
  Print(FormatFloat('0', 1e16));
  Print(FormatFloat('0.00', 1234567890123456.7));
  Print(FormatFloat('0', 1e17));
  Print(FormatFloat('#,##0', -1e16));
end.
