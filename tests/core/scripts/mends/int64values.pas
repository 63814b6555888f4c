// vprun:
program int64values;
// 64-bit integers keep their bits: in arrays of the wide integer types, in
// Inc and Dec of such variables, in the bitwise operators; an integer
// result beyond 64 bits raises the conversion error instead of becoming the
// lowest value.
type
  TBig = Int64;
var
  A: array[0..1] of Int64;
  B: array[0..1] of Cardinal;
  C: array[0..1] of QWord;
  D: array[0..1] of LongWord;
  E: array[0..1, 0..1] of TBig;
  X, Seed: Int64;
  I: Integer;
begin
  Print(A[1]);
  A[0] := 3000000000; Print(A[0]);
  B[0] := 4000000000; Print(B[0]);
  C[0] := 5000000000; Print(C[0]);
  D[0] := 4294967295; Print(D[0]);
  E[1, 1] := -9000000000; Print(E[1, 1]);
  X := 5000000000; Inc(X, 10); Print(X);
  X := 5000000000; Dec(X); Print(X);
  X := 2147483647; Inc(X); Print(X);
  I := 2147483647; Inc(I); Print(I);
  I := -2147483648; Dec(I); Print(I);
  X := 1099511627775;
  Print(X xor 44);
  Print(X and 4294967296);
  Print(X or 1);
  Print(X shl 2);
  Print(X shr 39);
  Print(not X);
  X := 1;
  Print(X shl 40);
  I := 1;
  Print(I shl 31);
  Seed := 12345;
  try
    for I := 1 to 3 do
    begin
      Seed := Seed * 1103515245 + 12345;
      Print(Seed);
    end;
  except
    on Err: Exception do Print(Err.ClassName + ': ' + Err.Message);
  end;
end.
