// vprun:
program lifetime;
// The records of an array's elements go with the last array that holds
// them: a routine that sets the length of a local array of records on every
// call keeps no record of the calls before; a shorter length lets the
// dropped records go; a copy holds its records until it goes too.
type
  TItem = record
    Id: Integer;
    Name: String;
  end;
var
  Kept: array of TItem;
  Other: array of TItem;
  Before, I: Int64;

procedure Work(N: Integer);
var
  Items: array of TItem;
  K: Integer;
begin
  SetArrayLength(Items, N);
  for K := 0 to N do
  begin
    Items[K].Id := K;
    Items[K].Name := 'item' + IntToStr(K);
  end;
end;

procedure Show(const AWhat: string; AGrowth: Int64);
begin
  if AGrowth < 50 then
    Print(AWhat + ': flat')
  else
    Print(AWhat + ': ' + IntToStr(AGrowth) + ' objects more');
end;

begin
  Work(3);
  Before := TestLiveObjects;
  for I := 1 to 5000 do Work(3);
  Show('5000 calls', TestLiveObjects - Before);

  Before := TestLiveObjects;
  for I := 1 to 500 do
  begin
    SetArrayLength(Kept, 40);
    SetArrayLength(Kept, 0);
  end;
  Show('lengths set', TestLiveObjects - Before);

  SetArrayLength(Kept, 2);
  Kept[1].Name := 'kept';
  Other := Kept;
  // (The length is set by the high bound: Kept keeps its first record.)
  SetArrayLength(Kept, 0);
  Work(2);
  Print(Other[1].Name);
  Other[2].Id := 7;
  Print(Other[2].Id);
  Before := TestLiveObjects;
  SetArrayLength(Other, 0);
  Print('copy gone: ' + IntToStr(Before - TestLiveObjects) + ' freed');
end.
