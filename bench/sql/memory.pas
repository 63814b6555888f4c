program memory;
// The memory a query's rows take: a table of one integer column opened by
// a TZQuery (its rows kept) and by a unidirectional TZReadOnlyQuery (its
// rows read as it moves), each walked to the end.  Prints the resident
// memory (VmRSS, KB) before the query opens, after it opened and after the
// walk, and the count and sum of the values read.
uses benchconfig;
var
  C: TZConnection;

function Rss: Integer;
var
  L: TStringList;
  i: Integer;
  S: string;
begin
  Result := 0;
  L := TStringList.Create;
  L.LoadFromFile('/proc/self/status');
  for i := 0 to L.Count - 1 do
    if Pos('VmRSS:', L.Strings[i]) = 1 then
    begin
      S := Trim(Copy(L.Strings[i], 7, 100));
      Result := StrToInt(Trim(Copy(S, 1, Pos(' ', S) - 1)));
    end;
  L.Free;
end;

procedure Measure(const AName: string; Q: TDataSet);
var
  Before, Opened, n: Integer;
  Sum: Int64;
begin
  Before := Rss;
  Q.Open;
  Opened := Rss;
  n := 0;
  Sum := 0;
  while not Q.Eof do
  begin
    Inc(n);
    Sum := Sum + Q.Fields.Fields[0].AsInteger;
    Q.Next;
  end;
  Print(AName + ' ' + IntToStr(Before) + ' ' + IntToStr(Opened) + ' ' + IntToStr(Rss) + ' ' + IntToStr(n) + ' '
    + IntToStr(Sum));
  Q.Free;
end;

var
  Z: TZQuery;
  R: TZReadOnlyQuery;
begin
  C := TZConnection.Create(nil);
  C.Protocol := Protocol;
  C.Database := DbName;
  C.HostName := Host;
  C.Port := Port;
  C.User := User;
  C.Password := Password;
  C.Connect;
  if Mode = 'cached' then
  begin
    Z := TZQuery.Create(nil);
    Z.Connection := C;
    Z.SQL.Text := 'select v from numbers';
    Measure('cached', Z);
  end
  else
  begin
    R := TZReadOnlyQuery.Create(nil);
    R.Connection := C;
    R.SQL.Text := 'select v from numbers';
    R.UniDirectional := True;
    Measure('forward', R);
  end;
  C.Free;
end.
