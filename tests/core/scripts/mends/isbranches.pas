// vprun: --check exit=1
program p;
type
  TA = class
  end;
  TB = class(TA)
  end;
  TC = class(TA)
  end;
var
  b: TB;
begin
  // A class operand and a class type of different branches are not related.
  Print(b is TC);
end.
