// vprun:
program p;
type
  TDefProc = procedure(X: Integer; Y: Integer = 7);
procedure Two(X: Integer; Y: Integer);
begin
  Print('two ' + IntToStr(X) + ' ' + IntToStr(Y));
end;
procedure Three(X: Integer; Y: Integer = 3);
begin
  Print('three ' + IntToStr(X) + ' ' + IntToStr(Y));
end;
var
  D: TDefProc;
begin
  Two(1, 2);
  D := @Two;
  D(5);
  D(5, 6);
  D := @Three;
  D(1);
  // The routine's own default is unchanged for direct calls.
  Three(1);
end.
