// vprun: | --pplus
program p;
begin
  Print(Trace(1) + Trace(2));
  Print(Trace(10) - Trace(3));
  Print(Trace(6) * Trace(7));
  Print(Trace(1) < Trace(2));
  Print(Trace('a') = Trace('a'));
  Print(TraceBool(False) and TraceBool(True));
  Print(TraceBool(True) or TraceBool(False));
  Print(TraceBool(True) and TraceBool(False));
  Print(TraceBool(False) or TraceBool(True));
  Print(TraceBool(True) xor TraceBool(True));
  Print(TraceInt(3) shl TraceInt(2));
  Print(TraceInt(12) and TraceInt(10));
end.
