// vprun:
program arraygrowplaces;
// An array grown one element at a time by SetArrayLength, in every kind of
// place (a local, a global, an object's field from outside and inside a
// method, a record's field, a field reached through `with`, a var
// parameter, a var parameter's element written in the routine), keeps its
// values, and an array assigned to another before keeps its own length
// and values (shrinking too).  (SetArrayLength and ArrayLength take and
// give the high bound.)
type
  TRec = record
    Items: array of Integer;
    Tag: Integer;
  end;
  TBox = class
  public
    Nums: array of Integer;
    Words: array of String;
    Wide: array of Int64;
    Recs: array of TRec;
    procedure Add(K: Integer);
  end;

procedure TBox.Add(K: Integer);
begin
  SetArrayLength(Nums, K);
  Nums[K] := K * 3;
end;

procedure Grow(var A: array of Integer; K: Integer);
begin
  SetArrayLength(A, K);
end;

procedure GrowSet(var A: array of Integer; K: Integer);
begin
  SetArrayLength(A, K);
  A[K] := K * 2;
end;

var
  GA, GB, GC: array of Integer;
  R, R2: TRec;
  Box: TBox;
  K, N: Integer;

function Sum(const A: array of Integer): Integer;
var
  I: Integer;
begin
  Result := 0;
  for I := 0 to ArrayLength(A) do Result := Result + A[I];
end;

function Show(const ATitle: String; const A: array of Integer): String;
begin
  Result := ATitle + ': ' + IntToStr(ArrayLength(A)) + ' ' + IntToStr(Sum(A));
end;

procedure LocalGrowth(N: Integer);
var
  L: array of Integer;
  I: Integer;
begin
  SetArrayLength(L, 0);
  for I := 0 to N do
  begin
    SetArrayLength(L, I);
    L[I] := I;
  end;
  Print(Show('local', L));
end;

begin
  N := 300;
  LocalGrowth(N);
  for K := 0 to N do
  begin
    SetArrayLength(GA, K);
    GA[K] := K;
  end;
  Print(Show('global', GA));

  Box := TBox.Create;
  for K := 0 to N do
  begin
    SetArrayLength(Box.Nums, K);
    Box.Nums[K] := K;
    SetArrayLength(Box.Words, K);
    Box.Words[K] := IntToStr(K);
    SetArrayLength(Box.Wide, K);
    SetArrayLength(Box.Recs, K);
    Box.Recs[K].Tag := K;
  end;
  Print(Show('field', Box.Nums) + ' ' + Box.Words[0] + Box.Words[N] + ' ' + IntToStr(Box.Wide[N]) + ' ' +
        IntToStr(Box.Recs[N].Tag) + ' ' + IntToStr(Box.Recs[7].Tag));
  GB := Box.Nums;
  Box.Add(N + 1);
  Print(Show('method', Box.Nums) + ' ' + Show('copy before', GB));

  for K := 0 to N do
  begin
    SetArrayLength(R.Items, K);
    R.Items[K] := K + 1;
  end;
  R2 := R;
  with R do
  begin
    SetArrayLength(Items, N + 2);
    Items[N + 2] := 1000;
    Tag := 5;
  end;
  Print(Show('record', R.Items) + ' ' + Show('record copied before', R2.Items));

  SetArrayLength(GA, 0);
  GA[0] := 0;
  for K := 1 to N do Grow(GA, K);
  Print(Show('var parameter', GA));
  SetArrayLength(GA, 0);
  for K := 0 to N do GrowSet(GA, K);
  GC := GA;
  GrowSet(GA, N + 1);
  Print(Show('var parameter written', GA) + ' ' + Show('copy before', GC));

  GB := GA;
  SetArrayLength(GA, 1);
  SetArrayLength(Box.Nums, 1);
  SetArrayLength(R.Items, 1);
  Print(Show('shrunk', GA) + ' ' + Show('kept', GB) + ' ' + Show('field shrunk', Box.Nums) + ' ' +
        Show('record shrunk', R.Items) + ' ' + Show('copy kept', R2.Items));
  SetArrayLength(Box.Nums, 3);
  SetArrayLength(R.Items, 3);
  Print(Show('grown again', Box.Nums) + ' ' + Show('record grown again', R.Items));
  Box.Free;
end.
