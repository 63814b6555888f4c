// vprun:
program lcg;
// A linear congruential generator (the classic constants, modulo 2^31) with
// its state in Int64, counted into ten buckets, and a 64-bit hash of its
// output (FNV-1a, folded to stay below 2^40).
var
  Seed, Hash: Int64;
  Buckets: array[0..9] of Integer;
  I, B: Integer;
  Line: string;
begin
  Seed := 12345;
  Hash := 1469598103;
  for I := 0 to 9 do Buckets[I] := 0;
  for I := 1 to 10000 do
  begin
    Seed := (Seed * 1103515245 + 12345) mod 2147483648;
    B := Seed mod 10;
    Buckets[B] := Buckets[B] + 1;
    Hash := ((Hash xor (Seed and 255)) * 1099511) mod 1099511627776;
    if I <= 5 then Print(IntToStr(I) + ': ' + IntToStr(Seed));
  end;
  Line := '';
  for I := 0 to 9 do Line := Line + IntToStr(Buckets[I]) + ' ';
  Print(Trim(Line));
  Print('hash ' + IntToStr(Hash));
  Print('last ' + IntToStr(Seed));
end.
