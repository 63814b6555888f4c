program read;
// The rows of a table read by a script: every field of every row, through a
// unidirectional TZReadOnlyQuery (Mode 'forward') or a TZQuery that keeps
// its rows (Mode 'cached').  Prints the count and sums of what was read.
uses benchconfig;
var
  C: TZConnection;
  Q: TDataSet;
  Z: TZQuery;
  R: TZReadOnlyQuery;
  n: Integer;
  Ids: Int64;
  Chars: Integer;
  Sum: Currency;
  Days: Int64;
  Id, Name, Amount, Born: TField;
begin
  C := TZConnection.Create(nil);
  C.Protocol := Protocol;
  C.Database := DbName;
  C.Connect;
  if Mode = 'cached' then
  begin
    Z := TZQuery.Create(nil);
    Z.Connection := C;
    Z.SQL.Text := 'select id, name, amount, born from bench';
    Q := Z;
  end
  else
  begin
    R := TZReadOnlyQuery.Create(nil);
    R.Connection := C;
    R.SQL.Text := 'select id, name, amount, born from bench';
    R.UniDirectional := True;
    Q := R;
  end;
  Q.Open;
  Id := Q.Fields.Fields[0];
  Name := Q.Fields.Fields[1];
  Amount := Q.Fields.Fields[2];
  Born := Q.Fields.Fields[3];
  n := 0;
  Ids := 0;
  Chars := 0;
  Sum := 0;
  Days := 0;
  while not Q.Eof do
  begin
    Inc(n);
    Ids := Ids + Id.AsInteger;
    Chars := Chars + Length(Name.AsString);
    Sum := Sum + Amount.AsCurrency;
    Days := Days + Trunc(Born.AsDateTime);
    Q.Next;
  end;
  Print(IntToStr(n) + ' ' + IntToStr(Ids) + ' ' + IntToStr(Chars) + ' ' + CurrToStr(Sum) + ' ' + IntToStr(Days));
  Q.Free;
  C.Free;
end.
