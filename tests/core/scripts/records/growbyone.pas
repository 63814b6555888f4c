// vprun:
program growbyone;
// An array of records grown one element at a time keeps its records in
// place (each grows in place while nothing else holds the array): records
// stay values for a copy of the array, a value parameter, a var parameter
// grown in a routine and a local of a recursive routine.
// (SetArrayLength and ArrayLength take and give the high bound.)
type
  TItem = record
    Id: Integer;
    Name: String;
  end;
var
  A, B: array of TItem;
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

procedure ByValue(AItems: array of TItem);
begin
  AItems[0].Id := 999;
  AItems[0].Name := 'changed';
  Dump('in value param', AItems);
end;

procedure Grow(var AItems: array of TItem; N: Integer);
var
  K: Integer;
begin
  for K := 0 to N - 1 do
  begin
    SetArrayLength(AItems, ArrayLength(AItems) + 1);
    AItems[ArrayLength(AItems)].Id := 100 + K;
  end;
end;

procedure Rec(D: Integer);
var
  L: array of TItem;
  K: Integer;
begin
  for K := 0 to D do
  begin
    SetArrayLength(L, K);
    L[K].Id := D * 10 + K;
  end;
  if D > 0 then Rec(D - 1);
  Dump('rec ' + IntToStr(D), L);
end;

begin
  for I := 0 to 4 do
  begin
    SetArrayLength(A, I);
    A[I].Id := I;
    A[I].Name := 'n' + IntToStr(I);
  end;
  Dump('grown', A);
  B := A;
  SetArrayLength(A, 5);
  A[0].Id := 50;
  A[5].Id := 55;
  Dump('A', A);
  Dump('B', B);
  ByValue(A);
  Dump('after value', A);
  SetArrayLength(A, 1);
  SetArrayLength(A, 3);
  Dump('shrunk and grown', A);
  Grow(A, 3);
  Dump('grown in routine', A);
  B := A;
  Grow(B, 1);
  B[0].Id := -1;
  Dump('A after B grown', A);
  Dump('B', B);
  Rec(2);
end.
