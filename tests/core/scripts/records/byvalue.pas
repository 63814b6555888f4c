// vprun:
program byvalue;
// Records given by value keep the value they were given whatever either side
// does after: fields written in the callee, the caller's record changed
// during the call (directly or in another routine), a copy kept past the
// call, records passed on by value, var and const, returned, assigned and
// copied whole in arrays, and fields of array elements read and written.
type
  TInner = record
    A, B: Integer;
  end;
  TRec = record
    Id: Integer;
    Name: String;
    Inner: TInner;
    Cells: array[0..2] of Integer;
  end;
var
  G, H, Kept: TRec;
  Arr, Arr2: array[0..2] of TRec;
  I: Integer;
  S: String;

function Show(const R: TRec): String;
begin
  Result := IntToStr(R.Id) + ' ' + R.Name + ' (' + IntToStr(R.Inner.A) + ',' + IntToStr(R.Inner.B) + ') [' +
    IntToStr(R.Cells[0]) + ',' + IntToStr(R.Cells[1]) + ',' + IntToStr(R.Cells[2]) + ']';
end;

function Make(AId: Integer; const AName: String): TRec;
begin
  Result.Id := AId;
  Result.Name := AName;
  Result.Inner.A := AId * 10;
  Result.Inner.B := AId * 100;
  Result.Cells[0] := AId;
  Result.Cells[1] := AId + 1;
  Result.Cells[2] := AId + 2;
end;

// Reads only: the value stays the one given, whatever the caller's record
// becomes meanwhile.
function ReadOnly(R: TRec): String;
begin
  Result := Show(R);
end;

procedure WriteFields(R: TRec);
begin
  R.Id := R.Id + 1000;
  R.Name := R.Name + '!';
  R.Inner.A := -1;
  R.Cells[1] := -2;
  Print('  inside WriteFields: ' + Show(R));
end;

procedure ChangeVar(var R: TRec);
begin
  R.Id := R.Id + 1;
  R.Name := R.Name + '+';
  R.Inner.B := R.Inner.B + 1;
  R.Cells[2] := R.Cells[2] + 1;
end;

function ShowConst(const R: TRec): String;
begin
  Result := 'const ' + Show(R);
end;

// Passes its by-value record on by value, by var and as const.
procedure PassOn(R: TRec);
begin
  WriteFields(R);
  Print('  after WriteFields: ' + Show(R));
  Print('  ' + ShowConst(R));
  ChangeVar(R);
  Print('  after ChangeVar: ' + Show(R));
  Print('  read only: ' + ReadOnly(R));
end;

// The caller's record (the global G) changes while the copy is held.
procedure GlobalChanges(R: TRec);
begin
  G.Id := 77;
  G.Name := 'changed';
  G.Inner.A := 77;
  G.Cells[0] := 77;
  Print('  copy: ' + Show(R) + ' / G: ' + Show(G));
end;

procedure Bump;
begin
  G.Id := G.Id + 1;
  G.Cells[1] := G.Cells[1] + 1;
end;

// The caller's record changes in a routine called while the copy is held.
function ReadAfterCall(R: TRec): String;
begin
  Bump;
  Result := Show(R);
end;

// The array element given changes while the copy is held.
procedure ElementChanges(R: TRec);
begin
  Arr[0] := Make(9, 'nine');
  Arr[1].Id := 99;
  Print('  copy: ' + Show(R) + ' / Arr[0]: ' + Show(Arr[0]));
end;

// Keeps the value given; the caller changes its record after the call.
procedure Keep(R: TRec);
begin
  Kept := R;
end;

// The value given, twice: a change of one is not seen by the other.
procedure Two(A, B: TRec);
begin
  A.Id := A.Id + 1;
  Print('  A: ' + Show(A) + ' / B: ' + Show(B));
end;

function Depth(R: TRec; N: Integer): Integer;
begin
  if N = 0 then
  begin
    Result := R.Id;
    Exit;
  end;
  R.Id := R.Id + N;
  Result := Depth(R, N - 1) * 100 + R.Id;
end;

function Increased(R: TRec): TRec;
begin
  R.Id := R.Id + 1;
  R.Cells[0] := R.Cells[0] + 1;
  Result := R;
end;

begin
  G := Make(1, 'one');
  Print('by value, fields written inside:');
  WriteFields(G);
  Print('  G: ' + Show(G));
  Print('passed on by value, var and const:');
  PassOn(G);
  Print('  G: ' + Show(G));
  Print('caller record changed during the call:');
  GlobalChanges(G);
  Print('  G: ' + Show(G));
  S := ReadAfterCall(G);
  Print('  through a call: ' + S + ' / G: ' + Show(G));
  Print('array element passed, array changed during the call:');
  for I := 0 to 2 do Arr[I] := Make(I + 1, 'e' + IntToStr(I));
  ElementChanges(Arr[0]);
  Print('  Arr[0]: ' + Show(Arr[0]) + ' Arr[1].Id ' + IntToStr(Arr[1].Id));
  Print('array element passed by value, written inside:');
  WriteFields(Arr[2]);
  Print('  Arr[2]: ' + Show(Arr[2]));
  Print('kept copy, caller changes after:');
  H := Make(5, 'five');
  Keep(H);
  H.Id := 55;
  H.Name := 'fifty-five';
  H.Inner.B := 55;
  H.Cells[2] := 55;
  Print('  Kept: ' + Show(Kept) + ' / H: ' + Show(H));
  Keep(Arr[1]);
  Arr[1].Cells[0] := -9;
  Print('  Kept: ' + Show(Kept) + ' / Arr[1]: ' + Show(Arr[1]));
  Print('one record given twice:');
  Two(H, H);
  Print('  H: ' + Show(H));
  Print('recursion on a by-value record:');
  H := Make(1, 'r');
  Print('  ' + IntToStr(Depth(H, 3)) + ' H.Id ' + IntToStr(H.Id));
  Print('record returned:');
  G := Increased(H);
  Print('  G: ' + Show(G) + ' / H: ' + Show(H));
  G := Increased(Increased(G));
  Print('  G: ' + Show(G));
  Print('assigned, then the source changed:');
  G := H;
  H.Id := 123;
  H.Name := 'src';
  H.Inner.A := 123;
  H.Cells[1] := 123;
  Print('  G: ' + Show(G) + ' / H: ' + Show(H));
  G.Inner := H.Inner;
  H.Inner.A := 0;
  Print('  G.Inner.A ' + IntToStr(G.Inner.A) + ' H.Inner.A ' + IntToStr(H.Inner.A));
  Print('arrays of records copied whole:');
  Arr2 := Arr;
  Arr[0].Id := -100;
  Arr[1].Name := 'gone';
  Arr2[2].Cells[2] := -200;
  for I := 0 to 2 do Print('  Arr[' + IntToStr(I) + ']: ' + Show(Arr[I]) + ' / Arr2[' + IntToStr(I) + ']: ' + Show(Arr2[I]));
  Arr[0] := Arr[1];
  Arr[1].Id := 4242;
  Print('  Arr[0]: ' + Show(Arr[0]) + ' / Arr[1]: ' + Show(Arr[1]));
  Print('with over an array element:');
  with Arr[2] do
  begin
    Id := 31;
    Name := Name + 'w';
    Inner.B := 32;
    Cells[0] := 33;
  end;
  Print('  Arr[2]: ' + Show(Arr[2]) + ' / Arr2[2]: ' + Show(Arr2[2]));
  Print('element fields read and written in a loop:');
  for I := 0 to 2 do Arr[I].Id := Arr[I].Id + Arr[I].Inner.A + I;
  for I := 0 to 2 do Print('  ' + IntToStr(I) + ': ' + IntToStr(Arr[I].Id) + ' ' + IntToStr(Arr2[I].Id));
end.
