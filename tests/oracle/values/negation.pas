{ The twin of tests/core/scripts/values/negation.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program negation;
uses SysUtils, Variants;

procedure Print(const V: Variant);
begin
  WriteLn(VarToStr(V));
end;

// The minus sign on integers at the edges of their types: the lowest Integer
// negated is an Int64 for a variable of an integer type.
var
  I: Integer;
  L: Int64;
  C: Cardinal;
  V: Variant;
begin
  I := -2147483647 - 1;
  Print(-I);
  L := -2147483647 - 1;
  Print(-L);
  L := 2147483647;
  Print(-L);
  L := 2147483648;
  Print(-L);
  L := -9223372036854775807;
  Print(-L);
  I := 5;
  Print(-I);
  L := -2147483647 - 1;
  Print(-(L) + 1);
  Print(-L * 2);
  Print(-L / 2);
  C := 2147483648;
  Print(-C);
  // A Variant wraps the lowest Integer around to itself.
  I := -2147483647 - 1;
  V := I;
  Print(-V);
end.
