// vprun:
program outarrays;
// An out record parameter starts as the platform's does: its String and
// Variant fields empty, also those of the records in its static arrays of
// records, however deep, and its dynamic arrays (of records, texts or
// numbers) without elements; the record given, a copy of it made before
// and an array taken from it before keep their values (the expected output
// is fpc's for tests/oracle/core/outarrays.pas).
type
  TLeaf = record S: String; V: Variant; N: Integer; end;
  TItem = record Name: String; N: Integer; V: Variant; Leaves: array[1..2] of TLeaf; end;
  TBox = record
    Fixed: array[1..2] of TItem;
    Dyn: array of TItem;
    Words: array of String;
    Nums: array of Integer;
    K: Integer;
  end;
  TOuter = record Box: TBox; Title: String; end;
function ItemText(const A: TItem): String;
begin
  Result := '(' + A.Name + ' ' + IntToStr(A.N) + ' ' + IntToStr(VarType(A.V)) + ' ' + A.Leaves[1].S +
    A.Leaves[2].S + ' ' + IntToStr(VarType(A.Leaves[2].V)) + ' ' + IntToStr(A.Leaves[2].N) + ')';
end;
procedure ShowBox(const ALabel: String; const B: TBox);
var
  I: Integer;
  D: String;
begin
  D := '';
  for I := 0 to ArrayLength(B.Dyn) do D := D + ItemText(B.Dyn[I]);
  Print(ALabel + ' fixed ' + ItemText(B.Fixed[1]) + ItemText(B.Fixed[2]) + ' dyn ' + IntToStr(ArrayLength(B.Dyn) + 1) +
    ' ' + D + ' words ' + IntToStr(ArrayLength(B.Words) + 1) + ' nums ' + IntToStr(ArrayLength(B.Nums) + 1) +
    ' k ' + IntToStr(B.K));
end;
procedure Fill(var B: TBox; const APrefix: String);
var
  I: Integer;
begin
  for I := 1 to 2 do
  begin
    B.Fixed[I].Name := APrefix + IntToStr(I);
    B.Fixed[I].N := I;
    B.Fixed[I].V := 1.5;
    B.Fixed[I].Leaves[1].S := 'a';
    B.Fixed[I].Leaves[2].S := 'b';
    B.Fixed[I].Leaves[2].V := 2.5;
    B.Fixed[I].Leaves[2].N := 7;
  end;
  SetArrayLength(B.Dyn, 1);
  B.Dyn[0] := B.Fixed[1];
  B.Dyn[1] := B.Fixed[2];
  SetArrayLength(B.Words, 1);
  B.Words[0] := 'w';
  SetArrayLength(B.Nums, 2);
  B.K := 5;
end;
procedure OutBox(out B: TBox);
begin
  ShowBox('in', B);
  B.K := 9;
end;
procedure OutOuter(out O: TOuter);
begin
  ShowBox('outer in [' + O.Title + ']', O.Box);
end;
var
  B, Twin: TBox;
  O: TOuter;
  Kept: array of TItem;
  I: Integer;
  D: String;
begin
  Fill(B, 'x');
  Kept := B.Dyn;
  Twin := B;
  OutBox(B);
  ShowBox('after', B);
  ShowBox('copy', Twin);
  D := '';
  for I := 0 to ArrayLength(Kept) do D := D + ItemText(Kept[I]);
  Print('kept ' + D);
  Fill(O.Box, 'y');
  O.Title := 'title';
  OutOuter(O);
end.
