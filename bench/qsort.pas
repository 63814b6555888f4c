program qsort;
const
  N = 100000;
var
  a: array[0..99999] of Integer;
  k, seed: Integer;
  sorted: Boolean;
procedure Sort(L, R: Integer);
var
  i, j, pivot, t: Integer;
begin
  i := L;
  j := R;
  pivot := a[(L + R) div 2];
  repeat
    while a[i] < pivot do i := i + 1;
    while a[j] > pivot do j := j - 1;
    if i <= j then begin
      t := a[i];
      a[i] := a[j];
      a[j] := t;
      i := i + 1;
      j := j - 1;
    end;
  until i > j;
  if L < j then Sort(L, j);
  if i < R then Sort(i, R);
end;
begin
  seed := 12345;
  for k := 0 to N - 1 do begin
    seed := (seed * 1103 + 12345) mod 1000003;
    a[k] := seed;
  end;
  Sort(0, N - 1);
  sorted := True;
  for k := 1 to N - 1 do
    if a[k - 1] > a[k] then sorted := False;
  Print(sorted);
  Print(a[0]);
  Print(a[N - 1]);
end.
