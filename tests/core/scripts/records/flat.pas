// vprun:
program flat;
// By-value records of plain fields (numbers and texts) keep the value given
// while the record given changes in the callee, in a routine it calls, by
// replacement of the array holding it or release of the object holding it,
// and while the callee writes its own (fields, whole, by var, with, Inc),
// gives it on, raises or recurses.
type
  TFlat = record
    Id: Integer;
    Name: String;
    Amount: Double;
  end;
  TBox = class
    Rec: TFlat;
  end;
var
  Box: TBox;
  G, H, Kept: TFlat;
  Arr, Other: array[0..2] of TFlat;
  I: Integer;
  S: String;

function Show(const R: TFlat): String;
begin
  Result := IntToStr(R.Id) + ' ' + R.Name + ' ' + FloatToStr(R.Amount);
end;

function Make(AId: Integer; const AName: String): TFlat;
begin
  Result.Id := AId;
  Result.Name := AName;
  Result.Amount := AId / 4;
end;

procedure ChangeG;
begin
  G.Id := G.Id + 1;
  G.Name := G.Name + '*';
end;

procedure ChangeVar(var R: TFlat);
begin
  R.Id := R.Id * 10;
  R.Name := 'var';
end;

function Inner(R: TFlat): String;
begin
  ChangeG;
  Result := 'inner ' + Show(R);
end;

function ReadAfterGlobalWrite(R: TFlat): String;
begin
  G := Make(50, 'fifty');
  Result := Show(R);
end;

function ReadAfterCall(R: TFlat): String;
begin
  ChangeG;
  Result := Show(R);
end;

function PassedOn(R: TFlat): String;
begin
  Result := Inner(R) + ' / ' + Show(R);
end;

function WriteThenRead(R: TFlat): String;
begin
  R.Id := R.Id + 100;
  Result := Show(R);
  R.Name := R.Name + '#';
  Result := Result + ' / ' + Show(R);
end;

function AssignWhole(R: TFlat): String;
begin
  R := H;
  Result := Show(R);
  R := R;
  Result := Result + ' / ' + Show(R);
end;

function ByVarInside(R: TFlat): String;
begin
  ChangeVar(R);
  Result := Show(R);
end;

function WithInside(R: TFlat): String;
begin
  with R do
  begin
    Id := -Id;
    Name := Name + ' with';
  end;
  Result := Show(R);
end;

function IncInside(R: TFlat): String;
begin
  Inc(R.Id, 7);
  Result := Show(R);
end;

function ElementReplaced(R: TFlat): String;
begin
  Arr[0] := Make(90, 'ninety');
  Arr := Other;
  Result := Show(R) + ' / Arr[0]: ' + Show(Arr[0]);
end;

// The object holding the record given is freed during the call.
function HolderFreed(R: TFlat): String;
begin
  Box.Free;
  Box := nil;
  Result := Show(R);
end;

function Twice(A, B: TFlat): String;
begin
  A.Id := A.Id + 1;
  Result := Show(A) + ' / ' + Show(B);
end;

procedure Keep(R: TFlat);
begin
  Kept := R;
end;

function Depth(R: TFlat; N: Integer): Integer;
begin
  if N = 0 then
  begin
    Result := R.Id;
    Exit;
  end;
  Result := Depth(R, N - 1) * 10;
  R.Id := R.Id + N;
  Result := Result + Depth(R, N - 1) + R.Id;
end;

function Raises(R: TFlat): String;
begin
  if R.Id > 0 then RaiseException('raised with ' + Show(R));
  Result := Show(R);
end;

begin
  G := Make(1, 'one');
  S := ReadAfterGlobalWrite(G);
  Print('caller record written in the callee: ' + S + ' / G: ' + Show(G));
  G := Make(2, 'two');
  S := ReadAfterCall(G);
  Print('caller record written in a routine called: ' + S + ' / G: ' + Show(G));
  G := Make(3, 'three');
  S := PassedOn(G);
  Print('passed on by value: ' + S + ' / G: ' + Show(G));
  G := Make(4, 'four');
  Print('written in the callee: ' + WriteThenRead(G) + ' / G: ' + Show(G));
  H := Make(5, 'five');
  Print('assigned whole in the callee: ' + AssignWhole(G) + ' / G: ' + Show(G));
  Print('passed by var in the callee: ' + ByVarInside(G) + ' / G: ' + Show(G));
  Print('with in the callee: ' + WithInside(G) + ' / G: ' + Show(G));
  Print('Inc in the callee: ' + IncInside(G) + ' / G: ' + Show(G));
  for I := 0 to 2 do
  begin
    Arr[I] := Make(I + 10, 'a' + IntToStr(I));
    Other[I] := Make(I + 20, 'o' + IntToStr(I));
  end;
  S := ElementReplaced(Arr[0]);
  Print('element replaced in the callee: ' + S + ' / Arr[0]: ' + Show(Arr[0]));
  Box := TBox.Create;
  Box.Rec := Make(30, 'boxed');
  Print('holder freed in the callee: ' + HolderFreed(Box.Rec));
  S := Twice(Arr[1], Arr[1]);
  Print('one record given twice: ' + S + ' / Arr[1]: ' + Show(Arr[1]));
  Keep(Arr[2]);
  Arr[2].Id := -1;
  Arr[2].Name := 'after';
  Print('kept copy, the record changed after: ' + Show(Kept) + ' / Arr[2]: ' + Show(Arr[2]));
  H := Make(1, 'r');
  Print('recursion: ' + IntToStr(Depth(H, 3)) + ' / H: ' + Show(H));
  try
    Raises(H);
  except
    on E: Exception do Print(E.Message);
  end;
  H.Id := 0;
  Print('after the exception: ' + Raises(H) + ' / H: ' + Show(H));
  for I := 0 to 2 do Arr[I].Id := Arr[I].Id + I;
  for I := 0 to 2 do Print('Arr[' + IntToStr(I) + ']: ' + Show(Arr[I]) + ' / Other[' + IntToStr(I) + ']: ' + Show(Other[I]));
end.
