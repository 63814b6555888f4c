program fb_types;
// Firebird's own types written through parameters of TZQuery (rows 1-6)
// and of IBX's TIBSQL (rows 11-16) and read back: timestamps before 1899
// (the time is the fraction's absolute value there) and at the edges of the
// calendar, times to the millisecond, dates, booleans, Cyrillic text
// blobs and binary blobs past 64 KB with zero bytes, and Nulls.  The rows
// print as "id|timestamp|date|time|boolean|text blob length|text blob|
// binary blob length|text"; the test asks isql-fb for the same rows and
// compares.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  Db: TIBDatabase;
  T: TIBTransaction;
  S: TIBSQL;
  Big: string;
  i: Integer;

// Bytes of every value below 128 (a zero among them) and three above.
function Bytes(ACount: Integer): string;
var k: Integer;
begin
  Result := '';
  for k := 1 to ACount - 3 do Result := Result + Chr((k * 7) mod 128);
  Result := Result + #255 + #128 + #0;
end;

// A day and a time of it as one value, the way the platform keeps days
// before 1899-12-30 (negative, the time counted away from zero).
function Stamp(Y, M, D, H, N, Sec, MS: Word): TDateTime;
begin
  Result := EncodeDate(Y, M, D);
  if Result < 0 then Result := Result - EncodeTime(H, N, Sec, MS)
  else Result := Result + EncodeTime(H, N, Sec, MS);
end;

procedure AddZ(AId: Integer; ATs: TDateTime; ATime: TDateTime; ABool: Boolean; const AMemo, ABin: string);
begin
  Q.ParamByName('id').AsInteger := AId;
  Q.ParamByName('ts').AsDateTime := ATs;
  Q.ParamByName('d').AsDate := ATs;
  Q.ParamByName('t').AsTime := ATime;
  Q.ParamByName('b').AsBoolean := ABool;
  Q.ParamByName('memo').AsString := AMemo;
  Q.ParamByName('bin').AsBlob := ABin;
  Q.ParamByName('txt').AsDateTime := ATs;
  Q.ExecSQL;
end;

procedure AddIbx(AId: Integer; ATs: TDateTime; ATime: TDateTime; ABool: Boolean; const AMemo, ABin: string);
begin
  S.ParamByName('id').AsInteger := AId;
  S.ParamByName('ts').AsDateTime := ATs;
  S.ParamByName('d').AsDate := ATs;
  S.ParamByName('t').AsTime := ATime;
  S.ParamByName('b').AsBoolean := ABool;
  S.ParamByName('memo').AsString := AMemo;
  S.ParamByName('bin').AsString := ABin;
  S.ParamByName('txt').AsString := 'ИБХ';
  S.ExecQuery;
end;

function Shown(F: TField; const AFormat: string): string;
begin
  if F.IsNull then Result := ''
  else Result := FormatDateTime(AFormat, F.AsDateTime);
end;

function Bool(F: TField): string;
begin
  if F.IsNull then Result := ''
  else if F.AsBoolean then Result := 'TRUE'
  else Result := 'FALSE';
end;

const
  InsertSql = 'insert into stamps (id, ts, d, t, b, memo, bin, txt) values (:id, :ts, :d, :t, :b, :memo, :bin, :txt)';
begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table stamps (id integer primary key, ts timestamp, d date, t time, b boolean, '
    + 'memo blob sub_type text, bin blob sub_type 0, txt varchar(40))');
  Big := Bytes(70000);
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := InsertSql;
  AddZ(1, Stamp(2024, 2, 29, 13, 45, 30, 123), EncodeTime(23, 59, 59, 999), True, 'Ёлка «ёЁ» №1', Big);
  AddZ(2, Stamp(1600, 3, 1, 6, 30, 0, 250), EncodeTime(0, 0, 0, 1), False, '', '');
  AddZ(3, Stamp(1, 1, 1, 0, 0, 0, 0), EncodeTime(12, 0, 0, 500), True, 'Щ', #0);
  AddZ(4, Stamp(9999, 12, 31, 23, 59, 59, 999), EncodeTime(0, 0, 0, 0), False, 'z', Bytes(65536));
  AddZ(5, Stamp(1899, 12, 29, 18, 0, 0, 0), EncodeTime(18, 0, 0, 0), True, 'Ж', 'ab');
  Q.ParamByName('id').AsInteger := 6;
  for i := 1 to Q.Params.Count - 1 do Q.Params.Items[i].Clear;
  Q.ExecSQL;

  Db := TIBDatabase.Create(nil);
  Db.DatabaseName := SqlHost + '/' + IntToStr(SqlPort) + ':' + SqlDatabase;
  Db.Params.Add('user_name=' + SqlUser);
  Db.Params.Add('password=' + SqlPassword);
  Db.Params.Add('lc_ctype=UTF8');
  Db.LoginPrompt := False;
  T := TIBTransaction.Create(nil);
  T.DefaultDatabase := Db;
  Db.DefaultTransaction := T;
  Db.Connected := True;
  T.StartTransaction;
  S := TIBSQL.Create(nil);
  S.Database := Db;
  S.Transaction := T;
  S.SQL.Text := InsertSql;
  AddIbx(11, Stamp(2024, 2, 29, 13, 45, 30, 123), EncodeTime(23, 59, 59, 999), True, 'Ёлка «ёЁ» №1', Big);
  AddIbx(12, Stamp(1600, 3, 1, 6, 30, 0, 250), EncodeTime(0, 0, 0, 1), False, '', '');
  AddIbx(13, Stamp(1, 1, 1, 0, 0, 0, 0), EncodeTime(12, 0, 0, 500), True, 'Щ', #0);
  AddIbx(14, Stamp(9999, 12, 31, 23, 59, 59, 999), EncodeTime(0, 0, 0, 0), False, 'z', Bytes(65536));
  AddIbx(15, Stamp(1899, 12, 29, 18, 0, 0, 0), EncodeTime(18, 0, 0, 0), True, 'Ж', 'ab');
  S.ParamByName('id').AsInteger := 16;
  for i := 1 to S.Params.Count - 1 do S.Params.Vars[i].IsNull := True;
  S.ExecQuery;
  T.Commit;
  // A timestamp compared with a parameter finds its row.
  S.SQL.Text := 'select count(*) from stamps where ts = :ts and d = :d and t = :t';
  T.StartTransaction;
  S.ParamByName('ts').AsDateTime := Stamp(1600, 3, 1, 6, 30, 0, 250);
  S.ParamByName('d').AsDate := Stamp(1600, 3, 1, 0, 0, 0, 0);
  S.ParamByName('t').AsTime := EncodeTime(0, 0, 0, 1);
  S.ExecQuery;
  Print('found by IBX parameters: ' + S.Fields[0].AsString);
  S.Close;
  T.Commit;
  S.Free;
  T.Free;
  Db.Free;

  Q.SQL.Text := 'select count(*) from stamps where ts = :ts and t = :t';
  Q.ParamByName('ts').AsDateTime := Stamp(1899, 12, 29, 18, 0, 0, 0);
  Q.ParamByName('t').AsTime := EncodeTime(18, 0, 0, 0);
  Q.Open;
  Print('found by Zeos parameters: ' + Q.Fields.Fields[0].AsString);
  Q.Close;

  Q.SQL.Text := 'select id, ts, d, t, b, memo, bin, txt from stamps order by id';
  Q.Open;
  while not Q.Eof do
  begin
    Print(Q.FieldByName('id').AsString + '|'
      + Shown(Q.FieldByName('ts'), 'yyyy-mm-dd hh:nn:ss.zzz') + '|'
      + Shown(Q.FieldByName('d'), 'yyyy-mm-dd') + '|'
      + Shown(Q.FieldByName('t'), 'hh:nn:ss.zzz') + '|'
      + Bool(Q.FieldByName('b')) + '|'
      + IntToStr(Length(Q.FieldByName('memo').AsString)) + '|'
      + Q.FieldByName('memo').AsString + '|'
      + IntToStr(Length(Q.FieldByName('bin').AsString)) + '|'
      + Q.FieldByName('txt').AsString);
    if (Q.FieldByName('id').AsInteger mod 10 = 1) and (Q.FieldByName('bin').AsString <> Big) then
      Print('the blob of 70000 bytes came back changed');
    Q.Next;
  end;
  Q.Free;
  C.Free;
end.
