// vprun:
program results;
// A function result of a record type is a new value on every call.
type
  TItem = record
    Id: Integer;
    Name: String;
  end;
var
  Items: array[0..2] of TItem;
  Dyn: array of TItem;
  A, B: TItem;
  K: Integer;
function Make(AId: Integer): TItem;
begin
  Result.Id := AId;
  Result.Name := 'item' + IntToStr(AId);
end;
function Twice(const P: TItem): TItem;
begin
  Result := P;
  Result.Id := P.Id * 2;
end;
function Fact(N: Integer): TItem;
begin
  if N <= 1 then
  begin
    Result.Id := 1;
    Result.Name := '1';
  end
  else
  begin
    Result := Fact(N - 1);
    Result.Id := Result.Id * N;
    Result.Name := Result.Name + '*' + IntToStr(N);
  end;
end;
begin
  for K := 0 to 2 do Items[K] := Make(K);
  for K := 0 to 2 do Print(IntToStr(Items[K].Id) + ' ' + Items[K].Name);
  A := Make(5);
  B := Make(6);
  Print(IntToStr(A.Id) + ' ' + IntToStr(B.Id));
  B := Twice(A);
  A.Id := 0;
  Print(IntToStr(A.Id) + ' ' + IntToStr(B.Id) + ' ' + B.Name);
  SetArrayLength(Dyn, 2);
  for K := 0 to 2 do Dyn[K] := Twice(Make(K + 1));
  for K := 0 to 2 do Print(IntToStr(Dyn[K].Id) + ' ' + Dyn[K].Name);
  A := Fact(5);
  Print(IntToStr(A.Id) + ' ' + A.Name);
  Print(IntToStr(Make(9).Id) + ' ' + Make(8).Name);
end.
