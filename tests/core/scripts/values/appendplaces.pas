// vprun:
program appendplaces;
// Texts grown by "X := X + piece" and "X += piece" for every kind of place:
// each ends with every piece, and a text another variable, field, element
// or record shares keeps its value when the target grows.
type
  TRec = record
    Name: String;
    N: Integer;
  end;
  TBox = class
  public
    Text: String;
    Items: array of String;
    Rec: TRec;
    procedure Add(const S: String);
    procedure AddPlus(const S: String);
    procedure AddItem(I: Integer; const S: String);
  end;

procedure TBox.Add(const S: String);
begin
  Text := Text + S + ';';
end;

procedure TBox.AddPlus(const S: String);
begin
  Text += S;
  Self.Rec.Name := Self.Rec.Name + S;
end;

procedure TBox.AddItem(I: Integer; const S: String);
begin
  Items[I] := Items[I] + S;
end;

procedure GrowRec(R: TRec);
begin
  // A record by value: the caller's stays as it was.
  R.Name := R.Name + '+copy';
  R.Name += '!';
  Print('param record ' + R.Name);
end;

var
  GText: String;

// A var parameter grown in place: the variable given takes the text at
// the return; one that shares the text keeps its own.
procedure AddTo(var S: String; const P: String);
begin
  S := S + P;
  S += '.';
  Print('by name ' + GText + ' param ' + S);
end;

// A var parameter given a local of the same routine, one level down.
procedure Nest(var S: String; D: Integer);
var
  T: String;
begin
  T := 't' + IntToStr(D);
  if D > 0 then Nest(T, D - 1);
  S := S + '<' + T + '>';
end;

var
  B, B2: TBox;
  R, R2: TRec;
  A, A2: array of String;
  G: array[0..2] of String;
  Keep, S: String;
  I: Integer;

begin
  B := TBox.Create;
  B2 := TBox.Create;
  // An object's field, from outside and inside its methods.
  for I := 1 to 5 do B.Text := B.Text + IntToStr(I);
  Keep := B.Text;
  B2.Text := B.Text;
  B.Text := B.Text + 'x' + 'y';
  B.Add('ж');
  B.AddPlus('😀');
  B.Text += 'é';
  Print('field ' + B.Text + ' kept ' + Keep + ' other ' + B2.Text);
  Print('field length ' + IntToStr(Length(B.Text)));
  // A record's field, of a variable and of an object's record.
  R.Name := 'r';
  for I := 1 to 3 do R.Name := R.Name + IntToStr(I);
  R2 := R;
  Keep := R.Name;
  R.Name := R.Name + '-more';
  R.Name += '!';
  Print('record ' + R.Name + ' copy ' + R2.Name + ' kept ' + Keep);
  GrowRec(R);
  Print('after param ' + R.Name);
  B2.Rec := B.Rec;
  B.Rec.Name := B.Rec.Name + '#';
  Print('object record ' + B.Rec.Name + ' other ' + B2.Rec.Name);
  // Elements of a dynamic array, of an object's array and of a static one.
  SetArrayLength(A, 2);
  for I := 0 to 2 do A[I] := 'a' + IntToStr(I);
  A2 := A;
  Keep := A[1];
  for I := 0 to 2 do A[I] := A[I] + '+' + IntToStr(I * 10);
  A[1] += 'ü';
  I := 2;
  A[I] += '€';
  S := A[0];
  A[0] := A[0] + '.';
  Print('array ' + A[0] + ' ' + A[1] + ' ' + A[2] + ' shared ' + A2[0] + ' ' + A2[1] + ' kept ' + Keep + ' read ' + S);
  SetArrayLength(B.Items, 1);
  B.Items[0] := 'i';
  B.AddItem(0, 'j');
  B.AddItem(1, 'k');
  B.AddItem(1, 'l');
  Print('object array ' + B.Items[0] + ' ' + B.Items[1]);
  for I := 0 to 2 do G[I] := G[I] + Chr(Ord('p') + I) + Chr(Ord('p') + I);
  G[1] += '?';
  Print('static array ' + G[0] + ' ' + G[1] + ' ' + G[2]);
  // Elements found by arithmetic on their index: each grows where the index
  // points when the statement starts, once; a copy of the array keeps its
  // texts, and an element added to itself doubles.
  A2 := A;
  I := 0;
  A[I + 1] := A[I + 1] + '<' + IntToStr(I);
  A[I * 2 + 2] += '>';
  A[(I + 5) mod 3] := A[(I + 5) mod 3] + A[I + 1];
  I := 1;
  A[I - 1] := A[I - 1] + A[I] + A[I div 2];
  A[I + 1] := A[I + 1] + A[I + 1];
  Print('indexed ' + A[0] + ' ' + A[1] + ' ' + A[2] + ' shared ' + A2[0] + ' ' + A2[1] + ' ' + A2[2]);
  A[I + 1] := A[I] + '!';
  Print('other place ' + A[1] + ' ' + A[2]);
  // Var parameters, called once per piece.
  GText := 'g';
  for I := 1 to 3 do AddTo(GText, IntToStr(I));
  Keep := GText;
  AddTo(GText, 'k');
  Print('var ' + GText + ' kept ' + Keep);
  S := 's';
  AddTo(S, 'l');
  Print('var local ' + S + ' global ' + GText);
  S := 'x';
  Nest(S, 2);
  Print('nested ' + S);
  B.Free;
  B2.Free;
end.
