// vprun:
program variantassign;
// A Variant variable, a record's Variant field, an element of an array of
// Variants and a Variant function's Result given an Int64, QWord or
// Cardinal (a variable, arithmetic, a function's result, a record's field,
// an array's element) keep its kind, also when it fits in 32 bits (the
// expected output is fpc's for tests/oracle/core/variantassign.pas).
type
  TR = record I: Int64; C: Cardinal; Q: QWord; V: Variant; end;
var
  I: Int64;
  Q: QWord;
  C: Cardinal;
  N: Integer;
  R: TR;
  A: array[1..2] of Int64;
  D: array[0..1] of Cardinal;
  VA: array[1..3] of Variant;
  V: Variant;
function Minus(X: Int64): Int64;
begin
  Result := -X;
end;
function Half(X: QWord): QWord;
begin
  Result := X div 2;
end;
function Wrap(X: Int64): Variant;
begin
  Result := X;
end;
procedure Show(const ALabel: String; const AValue: Variant);
begin
  Print(ALabel + ' ' + IntToStr(VarType(AValue)) + ' ' + VarToStr(AValue));
end;
begin
  I := -1; Q := 5; C := 7; N := -1;
  V := I; Show('int64', V);
  V := Q; Show('qword', V);
  V := C; Show('cardinal', V);
  V := N; Show('integer', V);
  V := I + 1; Show('int64+1', V);
  V := I * 2; Show('int64*2', V);
  V := -I; Show('-int64', V);
  V := C + 1; Show('cardinal+1', V);
  V := Q + 1; Show('qword+1', V);
  V := Minus(3); Show('result', V);
  V := Half(9); Show('qresult', V);
  R.I := -3; R.C := 4294967295; R.Q := 11;
  V := R.I; Show('field', V);
  V := R.C; Show('cfield', V);
  V := R.Q; Show('qfield', V);
  A[2] := -4;
  V := A[2]; Show('element', V);
  D[1] := 9;
  V := D[1]; Show('celement', V);
  R.V := I; Show('recvariant', R.V);
  VA[1] := C; Show('varelement', VA[1]);
  Show('funcvariant', Wrap(2));
  I := 4294967296;
  V := I; Show('big', V);
  V := I div 2; Show('div', V);
end.
