// vprun:
program int64variant;
// An Int64, QWord or Cardinal value keeps its type when a Variant receives
// it, also when it fits in 32 bits: VarType and FormatVar (%x, %u, %d) see
// 64 bits for a variable, arithmetic, a function's result, a record's
// field, an array's element and a parameter (the expected output is fpc's
// for tests/oracle/core/int64variant.pas).
type
  TR = record I: Int64; C: Cardinal; end;
var
  I: Int64;
  Q: QWord;
  C: Cardinal;
  N: Integer;
  R: TR;
  A: array[1..2] of Int64;
function Minus(X: Int64): Int64;
begin
  Result := -X;
end;
procedure ShowInt64(const ALabel: String; X: Int64);
begin
  Print(ALabel + ' ' + IntToStr(VarType(X)) + ' ' + FormatVar('%x', X) + ' ' + FormatVar('%u', X) + ' ' +
    FormatVar('%.20x', X) + ' ' + FormatVar('%d', X));
end;
begin
  I := -1;
  Print('var ' + IntToStr(VarType(I)) + ' ' + FormatVar('%x', I) + ' ' + FormatVar('%u', I) + ' ' +
    FormatVar('%.20x', I) + ' ' + FormatVar('%d', I));
  Print('sum ' + IntToStr(VarType(I + 0)) + ' ' + FormatVar('%x', I + 0) + ' ' + FormatVar('%u', I * 2));
  Print('result ' + IntToStr(VarType(Minus(1))) + ' ' + FormatVar('%x', Minus(1)) + ' ' + FormatVar('%u', Minus(2)));
  R.I := -3;
  A[2] := -4;
  Print('field ' + IntToStr(VarType(R.I)) + ' ' + FormatVar('%x', R.I) + ' element ' + IntToStr(VarType(A[2])) + ' ' +
    FormatVar('%u', A[2]));
  ShowInt64('param', -5);
  ShowInt64('big', 4294967296);
  C := 7;
  R.C := 4294967295;
  Q := 9;
  N := -1;
  Print('cardinal ' + IntToStr(VarType(C)) + ' ' + FormatVar('%x', C) + ' ' + IntToStr(VarType(R.C)) + ' ' +
    FormatVar('%u', R.C) + ' qword ' + IntToStr(VarType(Q)) + ' ' + FormatVar('%x', Q));
  // The width * takes an Int64 (here its low 32 bits, 0): no argument is
  // left for the number.
  I := 4294967296;
  try
    Print(FormatVar('%*d', I));
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  Print('integer ' + IntToStr(VarType(N)) + ' ' + FormatVar('%x', N) + ' ' + FormatVar('%u', N));
end.
