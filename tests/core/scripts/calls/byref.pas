// vprun:
program byref;
// A var or out argument takes its new value when the call returns, for host
// methods and script routines alike: whatever is evaluated after the call
// reads it.  Arithmetic evaluates its right operand first, so a variable
// written by a call in the left operand is read there before the call.
var L: TStringList; R: Integer; S: String;

function Twice(var X: Integer): Integer;
begin
  X := X * 2;
  Result := 1;
end;

procedure Show(A, B: Integer);
begin
  Print(IntToStr(A) + ' ' + IntToStr(B));
end;

function FindIn(const AText: String; out AIndex: Integer): Boolean;
begin
  Result := L.Find(AText, AIndex);
end;

begin
  L := TStringList.Create;
  L.Sorted := True;
  L.Add('c'); L.Add('a'); L.Add('b');
  // A later argument of the same call.
  R := -1; Show(Ord(L.Find('c', R)), R);
  R := 5; Show(Twice(R), R);
  R := -1; Show(Ord(FindIn('b', R)), R);
  // The right operand of and, which comes after the left.
  R := -1;
  if L.Find('b', R) and (R = 1) then Print('and: 1');
  // The next statement.
  R := -1; S := IntToStr(Ord(L.Find('c', R))); S := S + ' ' + IntToStr(R); Print(S);
  // Right first: the call on the right has run when the left reads R.
  R := -1; Print(IntToStr(R) + ' ' + IntToStr(Ord(L.Find('c', R))));
  // ... and on the left it has not run yet when the right reads R.
  R := -1; Print(IntToStr(Ord(L.Find('c', R))) + ' ' + IntToStr(R));
  R := 5; Print(Twice(R) + R);
  L.Free;
end.
