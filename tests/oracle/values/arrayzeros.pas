{ The twin of tests/core/scripts/values/arrayzeros.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program arrayzeros;
uses SysUtils, Classes, Variants;

procedure Print(const V: Variant);
begin
  WriteLn(VarToStr(V));
end;

// Elements of arrays of objects start as nil and elements of arrays of the
// wide integer types as 0, in static and dynamic arrays, in globals, locals
// and fields, and where a length change adds them; so comparisons with nil
// and 0 and arithmetic on them give what they give for a variable.
// (SetArrayLength and ArrayLength take and give the high bound.)
type
  TThing = class
  public
    V: Integer;
  end;
  THolder = class
  public
    Things: array[0..1] of TThing;
    Counts: array of Int64;
  end;
var
  Fixed: array[1..3] of TThing;
  Dyn: array of TThing;
  Lists: array[0..1] of TStringList;
  Chars: array[0..2] of Char;
  DynChars: array of Char;
  Big: array of Int64;
  Sizes: array of Cardinal;
  Grid: array[0..1, 0..1] of Int64;
  H: THolder;
  T: TThing;
  I: Integer;
  Sum: Int64;

procedure InRoutine;
var
  Wide: array of Int64;
begin
  SetLength(Wide, 2 + 1);
  Print(Wide[2] = 0);
end;

begin
  Print(Fixed[2] = nil);
  Print(Fixed[2] <> nil);
  Print(Assigned(Fixed[2]));
  T := Fixed[1];
  Print(T = nil);
  if Fixed[3] = nil then Fixed[3] := TThing.Create;
  Print(Fixed[3] = nil);
  Fixed[3].Free;
  Print(Lists[0] = nil);
  SetLength(Dyn, 1 + 1);
  Print(Dyn[1] = nil);
  Dyn[0] := TThing.Create;
  SetLength(Dyn, 3 + 1);
  Print((Dyn[0] <> nil) and (Dyn[3] = nil));
  Dyn[0].Free;
  SetLength(Big, 2 + 1);
  Big[0] := 5000000000;
  Print(Big[1] = 0);
  Sum := 0;
  for I := 0 to High(Big) do Sum := Sum + Big[I];
  Print(Sum);
  Big[2] := Big[2] + 7;
  Print(Big[2]);
  SetLength(Sizes, 1 + 1);
  Print(Sizes[1] = 0);
  Print(Sizes[1] + 1);
  Print(Grid[1, 1] = 0);
  InRoutine;
  H := THolder.Create;
  Print(H.Things[0] = nil);
  SetLength(H.Counts, 1 + 1);
  Print(H.Counts[1] = 0);
  H.Free;
  // Chars start, and grow, as #0.
  Print(Chars[1] = #0);
  SetLength(DynChars, 2 + 1);
  Print(DynChars[2] = #0);
  DynChars[0] := 'x';
  SetLength(DynChars, 3 + 1);
  Print(DynChars[0] + IntToStr(Ord(DynChars[3])));
end.
