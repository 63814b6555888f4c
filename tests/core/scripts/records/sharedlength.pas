// vprun:
program sharedlength;
// A dynamic array of records assigned to another variable is shared until
// the length of one of them is set: that one then holds copies of the
// records, the other keeps its own.  A length set on an array nobody else
// holds keeps its records.
// (SetArrayLength and ArrayLength take and give the high bound.)
type
  TItem = record
    Id: Integer;
    Name: String;
  end;
var
  A, B, C: array of TItem;
  I: Integer;
procedure Dump(const ATitle: String; const AItems: array of TItem);
var
  K: Integer;
  S: String;
begin
  S := ATitle + ':';
  for K := 0 to ArrayLength(AItems) do S := S + ' ' + IntToStr(AItems[K].Id) + '/' + AItems[K].Name;
  Print(S);
end;
begin
  SetArrayLength(A, 2);
  for I := 0 to 2 do
  begin
    A[I].Id := I + 1;
    A[I].Name := 'a' + IntToStr(I);
  end;
  B := A;
  B[0].Id := 10;
  Dump('shared A', A);
  SetArrayLength(B, 3);
  B[1].Id := 20;
  B[3].Name := 'new';
  Dump('A', A);
  Dump('B', B);
  SetArrayLength(B, 1);
  B[0].Name := 'b0';
  Dump('A after shorter B', A);
  Dump('B shorter', B);
  C := A;
  SetArrayLength(A, 2);
  A[2].Id := 33;
  Dump('A same length', A);
  Dump('C', C);
  SetArrayLength(A, 2);
  A[2].Id := 34;
  Dump('A alone', A);
  C := A;
  SetArrayLength(C, ArrayLength(C) + 1);
  C[0].Name := 'grown';
  C[1].Id := 44;
  Dump('A after Grow', A);
  Dump('C grown', C);
end.
