// vprun: --russian
program records;
// The records of the core bindings: the fields of TPoint and TRect are
// signed 32-bit values in memory order; TFormatSettings has no fields.
var R: TRect; P, Q: TPoint; F: TFormatSettings;
begin
  R.Left := 1; R.Top := 2; R.Right := 3; R.Bottom := 4;
  Print(IntToStr(R.Left) + ' ' + IntToStr(R.Top) + ' ' + IntToStr(R.Right) + ' ' + IntToStr(R.Bottom));
  P.X := -7;
  Print(P.Y);
  P.Y := 2147483647;
  Print(P.X);
  // A value beyond 32 bits keeps its low 32 bits.
  P.X := 4294967297;
  Print(P.X);
  Q := P;
  Q.Y := 0;
  Print(P.Y);
  Print(VarType(R.Left));
end.
