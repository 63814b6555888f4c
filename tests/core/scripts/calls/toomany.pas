// vprun: exit=1
program p;
procedure One(A: Integer);
begin
end;
procedure Two(A: Integer; B: Integer = 2);
begin
end;
procedure ByRef(var A: Integer);
begin
end;
var x: Integer;
begin
  One(1, 2);
  Two();
  ByRef(5);
  ByRef(x + 1);
  ByRef(x);
end.
