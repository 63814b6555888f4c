{ The twin of tests/core/scripts/values/arraygrowplaces.pas: its output is
  that fixture's expected output.  SetLength takes the length, the
  dialect's SetArrayLength the high bound (High here for ArrayLength). }
program arraygrowplaces;
{$mode objfpc}{$H+}
uses SysUtils;
procedure Print(const S: String); begin WriteLn(S); end;
type
  TIntArray = array of Integer;
  TRec = record
    Items: array of Integer;
    Tag: Integer;
  end;
  TBox = class
  public
    Nums: TIntArray;
    Words: array of String;
    Wide: array of Int64;
    Recs: array of TRec;
    procedure Add(K: Integer);
  end;

procedure TBox.Add(K: Integer);
begin
  SetLength(Nums, K + 1);
  Nums[K] := K * 3;
end;

procedure Grow(var A: TIntArray; K: Integer);
begin
  SetLength(A, K + 1);
end;

procedure GrowSet(var A: TIntArray; K: Integer);
begin
  SetLength(A, K + 1);
  A[K] := K * 2;
end;

var
  GA, GB, GC: TIntArray;
  R, R2: TRec;
  Box: TBox;
  K, N: Integer;

function Sum(const A: array of Integer): Integer;
var
  I: Integer;
begin
  Result := 0;
  for I := 0 to High(A) do Result := Result + A[I];
end;

function Show(const ATitle: String; const A: array of Integer): String;
begin
  Result := ATitle + ': ' + IntToStr(High(A)) + ' ' + IntToStr(Sum(A));
end;

procedure LocalGrowth(N: Integer);
var
  L: array of Integer;
  I: Integer;
begin
  SetLength(L, 1);
  for I := 0 to N do
  begin
    SetLength(L, I + 1);
    L[I] := I;
  end;
  Print(Show('local', L));
end;

begin
  N := 300;
  LocalGrowth(N);
  for K := 0 to N do
  begin
    SetLength(GA, K + 1);
    GA[K] := K;
  end;
  Print(Show('global', GA));

  Box := TBox.Create;
  for K := 0 to N do
  begin
    SetLength(Box.Nums, K + 1);
    Box.Nums[K] := K;
    SetLength(Box.Words, K + 1);
    Box.Words[K] := IntToStr(K);
    SetLength(Box.Wide, K + 1);
    SetLength(Box.Recs, K + 1);
    Box.Recs[K].Tag := K;
  end;
  Print(Show('field', Box.Nums) + ' ' + Box.Words[0] + Box.Words[N] + ' ' + IntToStr(Box.Wide[N]) + ' ' +
        IntToStr(Box.Recs[N].Tag) + ' ' + IntToStr(Box.Recs[7].Tag));
  GB := Box.Nums;
  Box.Add(N + 1);
  Print(Show('method', Box.Nums) + ' ' + Show('copy before', GB));

  for K := 0 to N do
  begin
    SetLength(R.Items, K + 1);
    R.Items[K] := K + 1;
  end;
  R2 := R;
  with R do
  begin
    SetLength(Items, N + 3);
    Items[N + 2] := 1000;
    Tag := 5;
  end;
  Print(Show('record', R.Items) + ' ' + Show('record copied before', R2.Items));

  SetLength(GA, 1);
  GA[0] := 0;
  for K := 1 to N do Grow(GA, K);
  Print(Show('var parameter', GA));
  SetLength(GA, 1);
  for K := 0 to N do GrowSet(GA, K);
  GC := GA;
  GrowSet(GA, N + 1);
  Print(Show('var parameter written', GA) + ' ' + Show('copy before', GC));

  GB := GA;
  SetLength(GA, 2);
  SetLength(Box.Nums, 2);
  SetLength(R.Items, 2);
  Print(Show('shrunk', GA) + ' ' + Show('kept', GB) + ' ' + Show('field shrunk', Box.Nums) + ' ' +
        Show('record shrunk', R.Items) + ' ' + Show('copy kept', R2.Items));
  SetLength(Box.Nums, 4);
  SetLength(R.Items, 4);
  Print(Show('grown again', Box.Nums) + ' ' + Show('record grown again', R.Items));
  Box.Free;
end.
