{ The twin of tests/core/scripts/mends/int64variant.pas: its output is that
  fixture's expected output (FormatVar is Format of one argument). }
{$mode delphi}
program int64variant;
uses SysUtils, Variants;
procedure Print(const S: String);
begin
  WriteLn(S);
end;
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
  Print(ALabel + ' ' + IntToStr(VarType(X)) + ' ' + Format('%x', [X]) + ' ' + Format('%u', [X]) + ' ' +
    Format('%.20x', [X]) + ' ' + Format('%d', [X]));
end;
begin
  I := -1;
  Print('var ' + IntToStr(VarType(I)) + ' ' + Format('%x', [I]) + ' ' + Format('%u', [I]) + ' ' +
    Format('%.20x', [I]) + ' ' + Format('%d', [I]));
  Print('sum ' + IntToStr(VarType(I + 0)) + ' ' + Format('%x', [I + 0]) + ' ' + Format('%u', [I * 2]));
  Print('result ' + IntToStr(VarType(Minus(1))) + ' ' + Format('%x', [Minus(1)]) + ' ' + Format('%u', [Minus(2)]));
  R.I := -3;
  A[2] := -4;
  Print('field ' + IntToStr(VarType(R.I)) + ' ' + Format('%x', [R.I]) + ' element ' + IntToStr(VarType(A[2])) + ' ' +
    Format('%u', [A[2]]));
  ShowInt64('param', -5);
  ShowInt64('big', 4294967296);
  C := 7;
  R.C := 4294967295;
  Q := 9;
  N := -1;
  Print('cardinal ' + IntToStr(VarType(C)) + ' ' + Format('%x', [C]) + ' ' + IntToStr(VarType(R.C)) + ' ' +
    Format('%u', [R.C]) + ' qword ' + IntToStr(VarType(Q)) + ' ' + Format('%x', [Q]));
  // The width * takes an Int64 (here its low 32 bits, 0): no argument is
  // left for the number.
  I := 4294967296;
  try
    Print(Format('%*d', [I]));
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  Print('integer ' + IntToStr(VarType(N)) + ' ' + Format('%x', [N]) + ' ' + Format('%u', [N]));
end.
