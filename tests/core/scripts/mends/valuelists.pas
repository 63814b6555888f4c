// vprun:
program valuelists;
// A bracketed list of N values is an array of N elements, 0 .. N - 1: a
// quicksort over it ends.
var A: Variant; K: Integer; Line: string;
procedure QSort(var V: Variant; L, R: Integer);
var I, J: Integer; P, T: Variant;
begin
  I := L; J := R; P := V[(L + R) div 2];
  repeat
    while V[I] < P do I := I + 1;
    while V[J] > P do J := J - 1;
    if I <= J then begin T := V[I]; V[I] := V[J]; V[J] := T; I := I + 1; J := J - 1; end;
  until I > J;
  if L < J then QSort(V, L, J);
  if I < R then QSort(V, I, R);
end;
begin
  A := VarArrayOf([1, 'two', 3.5]);
  Print(ArrayLength(A));
  A := VarArrayOf([5, 3, 9, 1, 7, 3]);
  QSort(A, 0, ArrayLength(A));
  Line := '';
  for K := 0 to ArrayLength(A) do Line := Line + VarToStr(A[K]) + ' ';
  Print(Line);
  A := VarArrayCreate([0, 4, 1, 2], 12);
  Print(ArrayLength(A));
  A := VarArrayOf([]);
  Print(ArrayLength(A));
end.
