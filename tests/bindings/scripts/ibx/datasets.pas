program datasets;
// The IBX datasets over one table: TIBQuery with parameters, edits sent at
// once and cached with an OnUpdateRecord handler, TIBDataSet with its own
// statements and its ORDER BY, TIBTable, TIBStoredProc with a TIBXSQLVAR
// parameter, a 1 MB blob and a Cyrillic text blob.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  Q: TIBQuery;
  D: TIBDataSet;
  T: TIBTable;
  SP: TIBStoredProc;
  U: TIBUpdateSQL;
  L: TStringList;
  Big: string;
  i: Integer;
  Seen: string;
  Errors: string;
  Answer, N: Integer;

procedure Rows(ADataSet: TDataSet; const ATitle: string);
var S: string;
begin
  S := '';
  ADataSet.First;
  while not ADataSet.Eof do
  begin
    S := S + ADataSet.FieldByName('ID').AsString + '=' + ADataSet.FieldByName('NAME').AsString + ' ';
    ADataSet.Next;
  end;
  Print(ATitle + ': ' + S);
end;

procedure OnUpdate(DataSet: TDataSet; UpdateKind: TUpdateKind; var UpdateAction: Integer);
begin
  Seen := Seen + IntToStr(Ord(UpdateKind)) + ':' + DataSet.FieldByName('NAME').AsString + ' ';
  // Rows named "skip" the handler applies (uaApplied, 5, in the low byte).
  if DataSet.FieldByName('NAME').AsString = 'skip' then UpdateAction := 5 + 256;
end;

// Rows the server refuses: what the handler saw and its answer (skip,
// abort, fail).
procedure OnError(DataSet: TDataSet; E: EDatabaseError; UpdateKind: TUpdateKind; var UpdateAction: Integer);
begin
  Errors := Errors + IntToStr(Ord(UpdateKind)) + ':' + DataSet.FieldByName('NAME').AsString + ':' + E.ClassName + ' ';
  UpdateAction := Answer;
end;

begin
  Db := NewDatabase('datasets.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table people (id integer not null primary key, name varchar(40), amount numeric(12,2), data blob, note blob sub_type text)');
  Exec(Db, 'create procedure twice (x integer) returns (y integer) as begin y = x * 2; end');
  Db.DefaultTransaction.Commit;
  for i := 1 to 5 do
    Exec(Db, 'insert into people (id, name, amount) values (' + IntToStr(i) + ', ''Имя ' + IntToStr(6 - i) + ''', ' + IntToStr(i) + '.25)');
  Db.DefaultTransaction.Commit;

  // A query with a parameter.
  Q := TIBQuery.Create(nil);
  Q.Database := Db;
  Q.SQL.Text := 'select id, name, amount from people where id <= :top order by id';
  Print('params: ' + IntToStr(Q.ParamCount) + ', same object: ' + YesNo(Q.PN('top') = Q.ParamByName('TOP')));
  Q.ParamByName('top').AsInteger := 3;
  Q.Open;
  Rows(Q, 'query');
  Print('amount: ' + Q.FieldByName('AMOUNT').AsString + ', fields: ' + IntToStr(Q.FieldCount));

  // Edits go to the server at once.
  Q.First;
  Q.Edit;
  Q.FieldByName('NAME').AsString := 'Изменено';
  Q.Post;
  Q.Append;
  Q.FieldByName('ID').AsInteger := 10;
  Q.FieldByName('NAME').AsString := 'Новый';
  Q.Post;
  Q.Locate('ID', 2, []);
  Q.Delete;
  Db.DefaultTransaction.Commit;
  Print('server: ' + Scalar(Db, 'select list(id || ''='' || name, '' '') from (select id, name from people order by id)'));

  // Cached updates with a handler; a row the handler applies is not sent.
  Q.Close;
  Q.CachedUpdates := True;
  Q.OnUpdateRecord := @OnUpdate;
  Q.ParamByName('top').AsInteger := 100;
  Q.Open;
  Q.Locate('ID', 3, []);
  Q.Edit;
  Q.FieldByName('NAME').AsString := 'skip';
  Q.Post;
  Q.Locate('ID', 4, []);
  Q.Edit;
  Q.FieldByName('NAME').AsString := 'Кэш';
  Q.Post;
  Print('status: ' + IntToStr(Ord(Q.CachedUpdateStatus)) + ', on the server still: ' + Scalar(Db, 'select name from people where id = 4'));
  Q.ApplyUpdates;
  Db.DefaultTransaction.Commit;
  Print('handler saw: ' + Seen);
  Print('server: ' + Scalar(Db, 'select list(id || ''='' || name, '' '') from (select id, name from people order by id)'));
  Q.OnUpdateRecord := nil;
  Q.OnUpdateError := @OnError;
  Q.Append;
  Q.FieldByName('ID').AsInteger := 1;
  Q.FieldByName('NAME').AsString := 'Дубль';
  Q.Post;
  Answer := 2;
  Q.ApplyUpdates;
  Print('skipped: ' + Errors + ', status: ' + IntToStr(Ord(Q.CachedUpdateStatus)));
  Answer := 1;
  Errors := '';
  try
    Q.ApplyUpdates;
    Print('abort: applied');
  except
    on E: Exception do Print('abort: ' + E.ClassName + ', handler saw: ' + Errors);
  end;
  Answer := 0;
  try
    Q.ApplyUpdates;
    Print('fail: applied');
  except
    on E: Exception do Print('fail: ' + E.ClassName + ' ' + IntToStr(EIBError(E).SQLCode));
  end;
  Q.CancelUpdates;
  // A cached deletion hides the row; Undelete on the row shown then
  // changes nothing, and CancelUpdates brings the deleted one back.
  N := Q.RecordCount;
  Q.First;
  Q.Delete;
  Q.Undelete;
  Print('deleted: ' + IntToStr(N) + ' -> ' + IntToStr(Q.RecordCount) + ' rows, shown status '
    + IntToStr(Ord(Q.CachedUpdateStatus)));
  Q.CancelUpdates;
  Print('cancelled: ' + IntToStr(Q.RecordCount) + ' rows');
  Db.DefaultTransaction.Rollback;
  Q.OnUpdateError := nil;
  Q.Close;

  // An update object's statements.
  U := TIBUpdateSQL.Create(nil);
  U.ModifySQL.Text := 'update people set name = upper(:name) where id = :old_id';
  Q.UpdateObject := U;
  Q.CachedUpdates := False;
  Q.Open;
  Q.Locate('ID', 5, []);
  Q.Edit;
  Q.FieldByName('NAME').AsString := 'через объект';
  Q.Post;
  Db.DefaultTransaction.Commit;
  Print('update object: ' + Scalar(Db, 'select name from people where id = 5') + ', dataset: ' + YesNo(U.DataSet = Q));
  Q.Free;
  U.Free;

  // TIBDataSet: its statements and its order.
  D := TIBDataSet.Create(nil);
  D.Database := Db;
  D.SelectSQL.Text := 'select p.id, p.name from people p order by p.name desc, p.id';
  D.InsertSQL.Text := 'insert into people (id, name) values (:id, :name)';
  D.ModifySQL.Text := 'update people set name = :name where id = :old_id';
  D.DeleteSQL.Text := 'delete from people where id = :old_id';
  D.Open;
  Rows(D, 'dataset');
  Print('order: ' + D.OrderFields);
  D.OrderFields := 'p.id';
  Rows(D, 'by id');
  D.Append;
  D.FieldByName('ID').AsInteger := 20;
  D.FieldByName('NAME').AsString := 'Двадцать';
  D.Post;
  D.Locate('ID', 20, []);
  D.Edit;
  D.FieldByName('NAME').AsString := 'Двадцать один';
  D.Post;
  D.Locate('ID', 10, []);
  D.Delete;
  Db.DefaultTransaction.Commit;
  Print('server: ' + Scalar(Db, 'select list(id || ''='' || name, '' '') from (select id, name from people order by id)'));
  D.Free;

  // Blobs: 1 MB of every byte value, and a text with a character set.
  Big := '';
  for i := 0 to 255 do Big := Big + Chr(i);
  while Length(Big) < 1048576 do Big := Big + Big;
  T := TIBTable.Create(nil);
  T.Database := Db;
  T.TableName := 'people';
  Print('exists: ' + YesNo(T.Exists) + ', tables: ' + T.TableNames.CommaText);
  T.Open;
  T.Locate('ID', 1, []);
  T.Edit;
  T.FieldByName('DATA').AsString := Big;
  T.FieldByName('NOTE').AsString := 'Текст в блобе: ёЁ №';
  T.Post;
  Db.DefaultTransaction.Commit;
  Print('blob on the server: ' + Scalar(Db, 'select octet_length(data) from people where id = 1') + ' bytes, note: '
    + Scalar(Db, 'select note from people where id = 1') + ', characters: ' + Scalar(Db, 'select char_length(note) from people where id = 1'));
  T.Close;
  T.Open;
  T.Locate('ID', 1, []);
  Print('blob read back: ' + YesNo(T.FieldByName('DATA').AsString = Big) + ', note: ' + T.FieldByName('NOTE').AsString);
  L := TStringList.Create;
  T.GetIndexNames(L);
  Print('indexes: ' + IntToStr(L.Count));
  L.Free;
  T.Free;

  // A stored procedure: its parameter is a TIBXSQLVAR.
  SP := TIBStoredProc.Create(nil);
  SP.Database := Db;
  SP.StoredProcName := 'TWICE';
  Print('parameters: ' + IntToStr(SP.ParamCount) + ', class: ' + SP.ParamByName('X').ClassName);
  SP.ParamByName('X').AsInteger := 21;
  SP.ExecProc;
  Print('x: ' + SP.ParamByName('X').AsString + ', y: ' + VarToStr(SP.OutParam('Y').Value) + ' ' + IntToStr(Ord(SP.OutParam('Y').DataType)));
  Print('twice(21) = ' + SP.OutParam('Y').AsString + ', outputs: ' + IntToStr(SP.OutParamCount));
  SP.UnPrepare;
  Print('prepared: ' + YesNo(SP.Prepared) + ', procedures: ' + SP.StoredProcedureNames.CommaText);
  SP.Prepared := True;
  Print('prepared again: ' + YesNo(SP.Prepared));
  SP.Free;

  // A query's statement that gives values back: its output parameters.
  Q := TIBQuery.Create(nil);
  Q.Database := Db;
  Q.SQL.Text := 'execute procedure twice :x';
  Q.ParamByName('x').AsInteger := 50;
  Print('outputs before: ' + IntToStr(Q.OutParamCount));
  Q.ExecSQL;
  Print('twice(50) = ' + Q.OutParamByName('Y').AsString + ', outputs: ' + IntToStr(Q.OutParamCount)
    + ', same list: ' + YesNo(Q.OutParams.ParamByName('Y') = Q.OutParamByName('y')));
  Q.SQL.Text := 'insert into people (id, name) values (:id, :name) returning id * 10 as tens, name';
  Q.ParamByName('id').AsInteger := 77;
  Q.ParamByName('name').AsString := 'Новый';
  Q.ExecSQL;
  Print('returning: ' + Q.OutParamByName('TENS').AsString + ' ' + Q.OutParamByName('NAME').AsString);
  Q.SQL.Text := 'delete from people where id = 77';
  Q.ExecSQL;
  Print('rows: ' + IntToStr(Q.RowsAffected) + ', outputs: ' + IntToStr(Q.OutParamCount));
  try
    Q.OutParamByName('TENS');
  except
    on E: Exception do Print('no output: ' + E.ClassName + ': ' + E.Message);
  end;
  Db.DefaultTransaction.Commit;
  Q.Free;
  Db.Free;
  Print('done');
end.
