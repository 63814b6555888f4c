{ The twin of tests/core/scripts/values/floatarrays.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program floatarrays;
uses SysUtils, Variants;

procedure Print(const S: String);
begin
  WriteLn(S);
end;

// Open-array parameters of the float types given a list of integers hold
// values of their own type (a Double, a Currency, a TDateTime), as their
// elements do wherever else they are declared; and an element of an array
// of TDateTime takes any number of days, as a TDateTime variable does,
// also outside the years 1 to 9999.
procedure Doubles(const A: array of Double);
var
  I: Integer;
  S: String;
begin
  S := 'array of Double:';
  for I := 0 to High(A) do S := S + ' ' + IntToStr(VarType(A[I])) + '/' + FloatToStr(A[I]);
  Print(S);
end;

procedure Currencies(const A: array of Currency);
var
  I: Integer;
  S: String;
begin
  S := 'array of Currency:';
  for I := 0 to High(A) do S := S + ' ' + IntToStr(VarType(A[I])) + '/' + CurrToStr(A[I]);
  Print(S);
end;

procedure Dates(const A: array of TDateTime);
var
  I: Integer;
  S: String;
begin
  S := 'array of TDateTime:';
  for I := 0 to High(A) do S := S + ' ' + IntToStr(VarType(A[I])) + '/' + FloatToStr(A[I]);
  Print(S);
end;

procedure Sum(const A: array of Double);
var
  I: Integer;
  T: Double;
begin
  T := 0;
  for I := 0 to High(A) do T := T + A[I] / 4;
  Print('sum of quarters: ' + FloatToStr(T));
end;

type
  TRec = record
    D: TDateTime;
    Days: array[0..1] of TDateTime;
  end;

var
  A: array[0..2] of TDateTime;
  B: array of TDateTime;
  M: array[0..1, 0..1] of TDateTime;
  R: TRec;
  T: TDateTime;
  N: Integer;
  X: Double;
  I: Integer;
begin
  Doubles([1, 2, 3]);
  Doubles([1, 2.5, -7]);
  Currencies([1, 2, 3]);
  Currencies([1.005, -2.675]);
  Dates([1, 2, 36526]);
  Sum([1, 2, 3]);
  N := 3;
  Doubles([N, N * 2]);

  T := 2958466;
  Print('TDateTime variable: ' + FloatToStr(T));
  R.D := -693594;
  Print('record field: ' + FloatToStr(R.D));
  A[0] := 2958466;
  A[1] := -693594;
  A[2] := 3000000.5;
  Print('static array: ' + FloatToStr(A[0]) + ' ' + FloatToStr(A[1]) + ' ' + FloatToStr(A[2]) + ' ' + IntToStr(VarType(A[0])));
  SetLength(B, 2);
  N := 2958466;
  B[0] := N;
  X := -700000.25;
  B[1] := X;
  Print('dynamic array: ' + FloatToStr(B[0]) + ' ' + FloatToStr(B[1]));
  M[1, 0] := 2958466;
  M[0, 1] := -693594;
  Print('two dimensions: ' + FloatToStr(M[1, 0]) + ' ' + FloatToStr(M[0, 1]));
  R.Days[1] := 2958467;
  Print('array field: ' + FloatToStr(R.Days[1]));
end.
