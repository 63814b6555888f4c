// vprun:
program appendvarfieldback;
// A field given to a var String parameter that the routine appends to
// shares the grown text; at the return the parameter's value is written
// into the field found again then (docs/scripts.md: var parameters are
// copied back): when the routine made the variable hold another object or
// record, wrote the field by its own name, gave the parameter another text,
// freed the object or raised, and when the same field is given twice.
type
  TR = record S: String; N: Integer; end;
  TBox = class
  public
    S: String;
    R: TR;
    Inner: TBox;
  end;
var B, B1, B2: TBox; R, C: TR; Kept: String; K: Integer;

procedure AddThenSwap(var X: String);
begin
  X := X + 'a';
  B := B2;
  X := X + 'b';
end;
procedure AddThenName(var X: String);
begin
  X := X + 'c';
  B.S := 'named';
end;
procedure AddThenOther(var X: String);
begin
  X := X + 'd';
  X := 'other';
end;
procedure AddKeepAdd(var X: String);
begin
  X := X + 'e';
  Kept := X;
  X := X + 'f';
end;
procedure AddThenFree(var X: String);
begin
  X := X + 'g';
  B.Free;
end;
procedure AddThenRaise(var X: String);
begin
  X := X + 'h';
  RaiseException('stop');
end;
procedure AddTwice(var X, Y: String);
begin
  X := X + 'i';
  Y := Y + 'j';
end;
procedure AddRecThenCopy(var X: String);
begin
  X := X + 'k';
  R := C;
end;
procedure AddThenSwapInner(var X: String);
begin
  X := X + 'l';
  B.Inner := B2;
end;
procedure Grow(var X: String; N: Integer);
var I: Integer;
begin
  for I := 1 to N do X := X + 'm';
end;
begin
  B1 := TBox.Create;
  B2 := TBox.Create;
  // Each call of a loop: the same object, then another one.
  for K := 1 to 3 do Grow(B1.S, K);
  Print('grown: ' + B1.S);
  B := B1;
  B1.S := '1';
  B2.S := '2';
  AddThenSwap(B.S);
  Print('swapped: ' + B1.S + ' ' + B2.S);
  B := B1;
  B1.S := 'x';
  AddThenName(B.S);
  Print('named: ' + B1.S);
  AddThenOther(B.S);
  Print('other: ' + B1.S);
  B1.S := 'y';
  AddKeepAdd(B.S);
  Print('kept: ' + B1.S + ' ' + Kept);
  B1.S := 'z';
  try
    AddThenRaise(B.S);
  except
    on E: Exception do Print('raised: ' + E.Message + ' ' + B1.S);
  end;
  B1.S := 't';
  AddTwice(B.S, B.S);
  Print('twice: ' + B1.S);
  R.S := 'r';
  C.S := 'c';
  AddRecThenCopy(R.S);
  Print('record: ' + R.S + ' ' + C.S);
  B1.Inner := TBox.Create;
  B1.Inner.S := 'in';
  B2.S := 'out';
  AddThenSwapInner(B.Inner.S);
  Print('inner: ' + B2.S + ' ' + B1.Inner.S);
  B1.Inner := nil;
  B := TBox.Create;
  B.S := 'f';
  try
    AddThenFree(B.S);
    Print('freed: no error');
  except
    on E: Exception do Print('freed: raised');
  end;
  B1.Free;
  B2.Free;
end.
