{ The twin of tests/core/scripts/mends/outarrays.pas: its output is that
  fixture's expected output.  An out record parameter starts finalized:
  its String and Variant fields empty, also in the records of its static
  arrays of records, nested; its dynamic arrays have no element. }
{$mode delphi}
program outarrays;
uses SysUtils, Variants;
procedure Print(const S: String);
begin
  WriteLn(S);
end;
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
function Items(const A: array of TItem): String;
var
  I: Integer;
begin
  Result := '';
  for I := Low(A) to High(A) do
    Result := Result + '(' + A[I].Name + ' ' + IntToStr(A[I].N) + ' ' + IntToStr(VarType(A[I].V)) + ' ' +
      A[I].Leaves[1].S + A[I].Leaves[2].S + ' ' + IntToStr(VarType(A[I].Leaves[2].V)) + ' ' +
      IntToStr(A[I].Leaves[2].N) + ')';
end;
procedure ShowBox(const ALabel: String; const B: TBox);
begin
  Print(ALabel + ' fixed ' + Items(B.Fixed) + ' dyn ' + IntToStr(Length(B.Dyn)) + ' ' + Items(B.Dyn) + ' words ' +
    IntToStr(Length(B.Words)) + ' nums ' + IntToStr(Length(B.Nums)) + ' k ' + IntToStr(B.K));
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
  SetLength(B.Dyn, 2);
  B.Dyn[0] := B.Fixed[1];
  B.Dyn[1] := B.Fixed[2];
  SetLength(B.Words, 2);
  B.Words[0] := 'w';
  SetLength(B.Nums, 3);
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
begin
  Fill(B, 'x');
  Kept := B.Dyn;
  Twin := B;
  OutBox(B);
  ShowBox('after', B);
  ShowBox('copy', Twin);
  Print('kept ' + Items(Kept));
  Fill(O.Box, 'y');
  O.Title := 'title';
  OutOuter(O);
end.
