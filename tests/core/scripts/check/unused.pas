program p; // vprun: --listen --check
var x: Integer;
    y: Integer;
    z, w: String;
begin
  y := 1;
  Print(z);
end.
