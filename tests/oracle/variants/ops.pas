{ Every binary operator, comparison and unary operator over the operand grid:
  one line per case with the result's VarType and text, or the exception. }
program ops;
{$mode delphi}{$codepage utf8}
uses cwstring, BaseUnix, SysUtils, Variants, Math;

{$I operands.inc}

const
  OpNames: array[0..16] of string = ('+', '-', '*', '/', 'div', 'mod', 'shl', 'shr',
    'and', 'or', 'xor', '=', '<>', '<', '>', '<=', '>=');

var
  CurOp: Integer;

function Binary(I, J: Integer): string;
var
  L, R: Variant;
begin
  L := Values[I];
  R := Values[J];
  case CurOp of
    0: Result := Show(L + R);
    1: Result := Show(L - R);
    2: Result := Show(L * R);
    3: Result := Show(L / R);
    4: Result := Show(L div R);
    5: Result := Show(L mod R);
    6: Result := Show(L shl R);
    7: Result := Show(L shr R);
    8: Result := Show(L and R);
    9: Result := Show(L or R);
    10: Result := Show(L xor R);
    11: Result := BoolToStr(L = R, True);
    12: Result := BoolToStr(L <> R, True);
    13: Result := BoolToStr(L < R, True);
    14: Result := BoolToStr(L > R, True);
    15: Result := BoolToStr(L <= R, True);
    16: Result := BoolToStr(L >= R, True);
  end;
end;

function Negate(I, J: Integer): string;
begin
  Result := Show(-Values[I]);
end;

function NotOp(I, J: Integer): string;
begin
  Result := Show(not Values[I]);
end;

var
  i, j: Integer;
begin
  MaskFloatTraps;
  FormatSettings.DecimalSeparator := '.';
  InitOperands;
  for i := 0 to OperandCount - 1 do
  begin
    RunCase('- ' + Names[i] + ' -> ', Negate, i, 0);
    RunCase('not ' + Names[i] + ' -> ', NotOp, i, 0);
  end;
  for CurOp := 0 to High(OpNames) do
    for i := 0 to OperandCount - 1 do
      for j := 0 to OperandCount - 1 do
        if not DependsOnToday(i, j) then
          RunCase(Names[i] + ' ' + OpNames[CurOp] + ' ' + Names[j] + ' -> ', Binary, i, j);
end.
