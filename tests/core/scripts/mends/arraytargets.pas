// vprun:
program arraytargets;
// Writing one element of an array in place, wherever the array lives: a
// global, a var parameter, a field of a record, a field of an object, the
// same through with, and an array of arrays.  A copy made before the write
// keeps its value.
type
  TRec = record
    N: Integer;
    Items: array[0..4] of Integer;
  end;
  TBox = class
  public
    Items: array[0..4] of Integer;
    Grid: array[0..2, 0..2] of Integer;
  end;
var
  G: array[0..4] of Integer;
  R: TRec;
  B: TBox;
  Copied: Variant;
  K: Integer;
function Row(const A: Variant): string;
var J: Integer;
begin
  Result := '';
  for J := 0 to 4 do Result := Result + IntToStr(A[J]) + ' ';
end;
procedure Fill(var A: array of Integer; AValue: Integer);
var J: Integer;
begin
  for J := 0 to 4 do A[J] := AValue + J;
end;
function Next: Integer;
begin
  K := K + 1;
  Result := K;
end;
begin
  G[2] := 7;
  Print('global: ' + Row(G));
  Fill(G, 10);
  Print('var parameter: ' + Row(G));
  R.Items[3] := 5;
  Print('record field: ' + Row(R.Items));
  B := TBox.Create;
  B.Items[1] := 8;
  Print('object field: ' + Row(B.Items));
  with B do Items[4] := 9;
  Print('through with: ' + Row(B.Items));
  with R do Items[0] := 1;
  Print('record through with: ' + Row(R.Items));
  B.Grid[1, 2] := 12;
  Print('object grid: ' + IntToStr(B.Grid[1, 2]) + ' ' + IntToStr(B.Grid[2, 1]));
  Copied := B.Items;
  B.Items[1] := 99;
  Print('copy: ' + Row(Copied) + '/ field: ' + Row(B.Items));
  // The index is evaluated once.
  K := 0;
  B.Items[Next] := 50;
  Print('index evaluated ' + IntToStr(K) + ' time(s): ' + Row(B.Items));
  try
    B.Items[5] := 1;
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  B.Free;
end.
