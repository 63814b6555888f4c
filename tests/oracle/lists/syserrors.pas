{ SysErrorMessage for the error numbers around the system's range: the
  number, a tab, the text. }
{$mode delphi}
program syserrors;
uses SysUtils;
var i: Integer;
begin
  for i := -1 to 130 do writeln(i, #9, SysErrorMessage(i));
end.
