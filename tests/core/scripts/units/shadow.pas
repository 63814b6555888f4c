unit Shadow;
interface
const Value = 'unit';
function Print2: String;
implementation
function Print2: String;
begin
  Result := 'from function';
end;
end.
