{ Variant arrays: creation, element types and their initial values, element
  conversion on write, bounds, multi-dimensional indexing, VarArrayRedim,
  copies and the errors of the array routines. }
program arrays;
{$mode delphi}{$codepage utf8}
uses cwstring, BaseUnix, SysUtils, Variants, Math;

{$I operands.inc}

const
  ElemTypes: array[0..15] of Integer = (varSmallint, varInteger, varSingle, varDouble, varCurrency,
    varDate, varOleStr, varBoolean, varVariant, varShortInt, varByte, varWord, varLongWord, varInt64,
    varQWord, varString);

var
  CurElem: Integer;

function NewElement(I, J: Integer): string;
var
  A: Variant;
begin
  A := VarArrayCreate([0, 1], ElemTypes[I]);
  Result := IntToStr(VarType(A)) + ' ' + Show(A[0]);
end;

{ Writes grid operand J into an array of element type I and reads it back. }
function PutElement(I, J: Integer): string;
var
  A: Variant;
begin
  A := VarArrayCreate([0, 1], ElemTypes[I]);
  A[1] := Values[J];
  Result := Show(A[1]);
end;

procedure Line(const S: string);
begin
  writeln(S);
end;

function Bounds(const A: Variant): string;
var
  d: Integer;
begin
  Result := IntToStr(VarArrayDimCount(A)) + ':';
  for d := 1 to VarArrayDimCount(A) do
    Result := Result + ' ' + IntToStr(VarArrayLowBound(A, d)) + '..' + IntToStr(VarArrayHighBound(A, d));
end;

function Misc(I, J: Integer): string;
var
  A, B, C: Variant;
  k, m: Integer;
begin
  case I of
    0: begin A := VarArrayCreate([1, 3], varInteger); Result := Show(A[0]); end;
    1: begin A := VarArrayCreate([1, 3], varInteger); Result := Show(A[4]); end;
    2: begin A := VarArrayCreate([1, 3], varInteger); A[4] := 1; Result := 'no error'; end;
    3: begin A := VarArrayCreate([2, 1], varInteger); Result := Bounds(A); end;
    4: begin A := VarArrayCreate([2, 0], varInteger); Result := Bounds(A); end;
    5: begin A := VarArrayCreate([0, 1, 5], varInteger); Result := Bounds(A); end;
    6: begin A := VarArrayCreate([], varInteger); Result := Bounds(A); end;
    7: begin A := VarArrayCreate([0, 1], varEmpty); Result := Bounds(A); end;
    8: begin A := VarArrayCreate([0, 1], varNull); Result := Bounds(A); end;
    9: begin A := VarArrayCreate([0, 1], varError); Result := Bounds(A); end;
    10: begin A := VarArrayCreate([0, 1], 999); Result := Bounds(A); end;
    11: begin A := VarArrayCreate([0, 1], varArray or varInteger); Result := Bounds(A); end;
    12: begin A := VarArrayCreate([-2, 2, 1, 3], varVariant); Result := Bounds(A); end;
    13: begin
          A := VarArrayCreate([-2, 2, 1, 3], varInteger);
          for k := -2 to 2 do for m := 1 to 3 do A[k, m] := k * 10 + m;
          Result := '';
          for k := -2 to 2 do for m := 1 to 3 do Result := Result + ' ' + VarToStr(A[k, m]);
        end;
    14: begin A := VarArrayCreate([-2, 2, 1, 3], varInteger); Result := Show(A[2, 4]); end;
    15: begin A := VarArrayCreate([-2, 2, 1, 3], varInteger); Result := Show(A[-3, 1]); end;
    16: begin A := VarArrayCreate([-2, 2, 1, 3], varInteger); Result := Show(A[1]); end;
    17: begin A := VarArrayCreate([0, 2], varInteger); Result := Show(A[1, 1]); end;
    18: begin A := VarArrayCreate([0, 2], varInteger); Result := IntToStr(VarArrayHighBound(A, 2)); end;
    19: begin A := VarArrayCreate([0, 2], varInteger); Result := IntToStr(VarArrayLowBound(A, 0)); end;
    20: begin A := 5; Result := IntToStr(VarArrayHighBound(A, 1)); end;
    21: begin A := 5; Result := IntToStr(VarArrayDimCount(A)); end;
    22: begin A := 5; Result := Show(A[0]); end;
    23: begin A := 'abc'; Result := Show(A[1]); end;
    24: begin A := 5; VarArrayRedim(A, 3); Result := 'no error'; end;
    25: begin
          A := VarArrayOf([1, 'two', 3.5, True, Null]);
          Result := IntToStr(VarType(A)) + ' ' + Bounds(A);
          for k := 0 to 4 do Result := Result + ' ' + Show(A[k]);
        end;
    26: begin A := VarArrayOf([]); Result := IntToStr(VarType(A)) + ' ' + Bounds(A); end;
    27: begin
          A := VarArrayCreate([1, 3], varInteger);
          A[1] := 1; A[2] := 2; A[3] := 3;
          VarArrayRedim(A, 5);
          Result := Bounds(A);
          for k := 1 to 5 do Result := Result + ' ' + Show(A[k]);
          VarArrayRedim(A, 1);
          Result := Result + ' | ' + Bounds(A) + ' ' + Show(A[1]);
        end;
    28: begin A := VarArrayCreate([1, 3], varInteger); VarArrayRedim(A, 0); Result := Bounds(A); end;
    29: begin A := VarArrayCreate([1, 3], varInteger); VarArrayRedim(A, -1); Result := Bounds(A); end;
    30: begin
          A := VarArrayCreate([0, 1, 0, 2], varInteger);
          for k := 0 to 1 do for m := 0 to 2 do A[k, m] := k * 10 + m;
          VarArrayRedim(A, 3);
          Result := Bounds(A);
          for k := 0 to 1 do for m := 0 to 3 do Result := Result + ' ' + VarToStr(A[k, m]);
        end;
    31: begin
          A := VarArrayOf([1, 2, 3]);
          B := A;
          B[0] := 100;
          Result := VarToStr(A[0]) + ' ' + VarToStr(B[0]);
        end;
    32: begin
          A := VarArrayOf([1, VarArrayOf([2, 3])]);
          B := A[1];
          Result := IntToStr(VarType(B)) + ' ' + VarToStr(B[1]);
        end;
    33: begin A := VarArrayOf([1, 2]); Result := VarToStr(A); end;
    34: begin A := VarArrayOf([1, 2]); B := VarArrayOf([1, 2]); Result := BoolToStr(A = B, True); end;
    35: begin A := VarArrayOf([1, 2]); B := A + 1; Result := Show(B); end;
    36: begin A := VarArrayOf([1, 2]); Result := Show(VarAsType(A, varInteger)); end;
    37: begin A := VarArrayOf([1, 2]); Result := Show(VarAsType(A, varArray or varVariant)); end;
    38: begin A := 5; Result := Show(VarAsType(A, varArray or varVariant)); end;
    39: begin A := VarArrayOf([1, 2]); Result := VarTypeAsText(VarType(A)); end;
    40: begin A := VarArrayCreate([0, 1], varInteger); A[0] := 'abc'; Result := 'no error'; end;
    41: begin A := VarArrayCreate([0, 1], varByte); A[0] := 300; Result := Show(A[0]); end;
    42: begin A := VarArrayCreate([0, 1], varInteger); A[0] := Null; Result := Show(A[0]); end;
    43: begin A := VarArrayCreate([0, 1], varVariant); A[0] := VarArrayOf([7]); Result := IntToStr(VarType(A[0])); end;
    44: begin A := VarArrayOf([1, 2]); Result := IntToStr(VarArrayGet(A, [1])); end;
    45: begin A := VarArrayOf([1, 2]); VarArrayPut(A, 9, [0]); Result := VarToStr(A[0]); end;
    46: begin A := VarArrayOf([1, 2]); Result := VarToStr(VarArrayGet(A, [0, 0])); end;
    47: begin A := VarArrayOf([1, 2]); Result := BoolToStr(VarIsArray(A), True) + ' ' + BoolToStr(VarIsArray(5), True); end;
    48: begin A := VarArrayCreate([0, 1], varInteger); C := A; VarArrayRedim(C, 3); Result := Bounds(A) + ' ' + Bounds(C); end;
    49: begin A := VarArrayOf([1, 2]); Result := BoolToStr(VarIsEmpty(A), True) + BoolToStr(VarIsNumeric(A), True) + BoolToStr(VarIsStr(A), True) + BoolToStr(VarIsOrdinal(A), True) + BoolToStr(VarIsFloat(A), True); end;
    50: begin A := VarArrayCreate([0, 1], varInteger); A[0] := 2.5; A[1] := '7'; Result := Show(A[0]) + ' ' + Show(A[1]); end;
    51: begin A := VarArrayOf([1, 2]); Result := BoolToStr(A = 1, True); end;
    52: begin A := VarArrayCreate([0, 1], varString); A[0] := 5; Result := Show(A[0]); end;
    53: begin A := Unassigned; Result := IntToStr(VarArrayDimCount(A)); end;
    54: begin A := VarArrayCreate([0, 1], varInteger); Result := Show(-A); end;
    55: begin A := VarArrayCreate([0, 1], varInteger); Result := BoolToStr(VarIsNull(A), True) + ' ' + BoolToStr(VarIsClear(A), True); end;
  end;
end;

var
  i, j: Integer;
begin
  MaskFloatTraps;
  FormatSettings.DecimalSeparator := '.';
  InitOperands;
  for i := 0 to High(ElemTypes) do
    RunCase('new ' + VarTypeAsText(ElemTypes[i]) + ' -> ', NewElement, i, 0);
  for i := 0 to High(ElemTypes) do
    for j := 0 to OperandCount - 1 do
      if not ((ElemTypes[i] = varDate) and DependsOnToday(18, j)) then
        RunCase('put ' + VarTypeAsText(ElemTypes[i]) + ' ' + Names[j] + ' -> ', PutElement, i, j);
  for i := 0 to 55 do
    RunCase('misc ' + IntToStr(i) + ' -> ', Misc, i, 0);
end.
