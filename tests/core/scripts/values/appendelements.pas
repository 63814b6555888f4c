// vprun:
program appendelements;
// Texts grown in elements of two-dimensional arrays and in elements whose
// index is found by a call.  The call runs once for the read and once for
// the store, as in any assignment: the sum goes where the second call
// points, made of the text the first call's element held.  Copies of the
// array and of the text keep their values.
type
  TBox = class
  public
    Grid: array[0..1, 0..2] of String;
    Items: array of String;
  end;

var
  A, A2: array of String;
  M, M2: array[0..1, 0..2] of String;
  B: TBox;
  Calls, Step, I, J: Integer;
  Keep: String;

// The index given, counting the calls.
function Idx(X: Integer): Integer;
begin
  Calls := Calls + 1;
  Result := X;
end;

// The next index at each call.
function Next: Integer;
begin
  Step := Step + 1;
  Result := Step;
end;

// The index given; the second call writes the element over first.
function Meddle(X: Integer): Integer;
begin
  Calls := Calls + 1;
  if Calls = 2 then A[X] := 'written';
  Result := X;
end;

procedure DumpA(const ATitle: String);
begin
  Print(ATitle + ': ' + A[0] + ' | ' + A[1] + ' | ' + A[2] + ' | ' + A[3] + ' | ' + A[4] + ' (calls ' + IntToStr(Calls) + ')');
end;

begin
  // Two dimensions, with plain indexes, in a variable and in a field.
  I := 1;
  J := 2;
  M[I, J] := 'm';
  M2 := M;
  for Step := 1 to 3 do M[I, J] := M[I, J] + IntToStr(Step) + ',';
  M[I, J] += 'é';
  M[I - 1, J - 2] := M[I - 1, J - 2] + M[I, J] + '😀';
  Print('grid ' + M[1, 2] + ' ' + M[0, 0] + ' copy ' + M2[1, 2] + ' [' + M2[0, 0] + ']');
  B := TBox.Create;
  for Step := 1 to 3 do B.Grid[I, Step - 1] += IntToStr(Step);
  B.Grid[I, J] := B.Grid[I, J] + 'x' + 'y';
  Print('field grid ' + B.Grid[1, 0] + ' ' + B.Grid[1, 1] + ' ' + B.Grid[1, 2]);
  // An index found by a call: the call runs twice a statement.
  SetArrayLength(A, 4);
  A[1] := 'a';
  A2 := A;
  Keep := A[1];
  Calls := 0;
  for Step := 1 to 3 do A[Idx(1)] := A[Idx(1)] + IntToStr(Step);
  A[Idx(1)] += '+';
  A[Idx(1)] := A[Idx(1)] + 'ü' + '!';
  DumpA('by call');
  Print('copy ' + A2[1] + ' kept ' + Keep);
  M[Idx(0), Idx(1)] := M[Idx(0), Idx(1)] + 'g';
  M[Idx(0), Idx(1)] += 'h';
  Print('grid by call ' + M[0, 1] + ' (calls ' + IntToStr(Calls) + ')');
  SetArrayLength(B.Items, 1);
  B.Items[Idx(1)] := B.Items[Idx(1)] + 'i';
  B.Items[Idx(1)] += 'j';
  Print('field by call ' + B.Items[1] + ' (calls ' + IntToStr(Calls) + ')');
  // A call that points elsewhere the second time: the text read, grown,
  // goes to the other element.
  Step := 0;
  A[0] := 'zero';
  A[Next] := A[Next] + '>';
  A[Next] += '>';
  DumpA('moving index');
  // A call that writes the element over between the read and the store:
  // the sum of the text read wins.
  Calls := 0;
  A[4] := 'old';
  A[Meddle(4)] := A[Meddle(4)] + '.';
  DumpA('written meanwhile');
  Calls := 0;
  A[Meddle(4)] += ';';
  DumpA('written meanwhile +=');
  // Another element's text: the target takes the sum, the source keeps
  // its own.
  A[0] := A[2];
  A[Idx(0)] := A[Idx(2)] + '*';
  DumpA('other element');
  B.Free;
end.
