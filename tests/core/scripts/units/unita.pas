unit UnitA;
interface
uses UnitB;
const AValue = 'A';
procedure ShowA;
implementation
procedure ShowA;
begin
  Print('ShowA sees ' + BValue);
end;
initialization
  Print('UnitA starts');
end.
