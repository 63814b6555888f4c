// vprun:
program p;
type
  TA = class
  end;
  TB = class(TA)
  end;
  TC = class(TA)
  end;
var
  a: TA;
  b: TB;
begin
  b := TB.Create;
  // A class operand and a class type related in either direction compile.
  Print(b is TA);
  Print(b is TB);
  a := b;
  Print(a is TB);
  Print(a is TC);
  b.Free;
end.
