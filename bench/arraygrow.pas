program arraygrow;
// Grows an array of Integers one element at a time, SetArrayLength(A, I)
// then A[I] := I, N times (the last argument, default 100000), and prints
// the sum of the elements.  (SetArrayLength takes the high bound.)  With a
// first argument the array is in another kind of place: field (an
// object's, from outside), method (the field inside a method), record (a
// record's field), with (a record's field inside `with`) or varparam (a
// var parameter, one call per element); otherwise a global.
type
  TRec = record
    Items: array of Integer;
  end;
  TBox = class
  public
    Items: array of Integer;
    procedure Add(I: Integer);
  end;

procedure TBox.Add(I: Integer);
begin
  SetArrayLength(Items, I);
  Items[I] := I;
end;

procedure Add(var A: array of Integer; I: Integer);
begin
  SetArrayLength(A, I);
  A[I] := I;
end;

var
  A: array of Integer;
  B: TBox;
  R: TRec;
  i, n: Integer;
  sum: Int64;
  place: String;
begin
  n := StrToIntDef(ParamStr(ParamCount), 100000);
  place := '';
  if ParamCount > 1 then place := ParamStr(ParamCount - 1);
  B := TBox.Create;
  if place = 'field' then
    for i := 0 to n - 1 do
    begin
      SetArrayLength(B.Items, i);
      B.Items[i] := i;
    end
  else if place = 'method' then
    for i := 0 to n - 1 do B.Add(i)
  else if place = 'record' then
    for i := 0 to n - 1 do
    begin
      SetArrayLength(R.Items, i);
      R.Items[i] := i;
    end
  else if place = 'with' then
    with R do
      for i := 0 to n - 1 do
      begin
        SetArrayLength(Items, i);
        Items[i] := i;
      end
  else if place = 'varparam' then
    for i := 0 to n - 1 do Add(A, i)
  else
    for i := 0 to n - 1 do
    begin
      SetArrayLength(A, i);
      A[i] := i;
    end;
  if (place = 'field') or (place = 'method') then A := B.Items;
  if (place = 'record') or (place = 'with') then A := R.Items;
  sum := 0;
  for i := 0 to n - 1 do sum := sum + A[i];
  B.Free;
  Print(sum);
end.
