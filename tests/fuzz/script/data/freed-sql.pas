program freedsql;
// SQL components called after their connection, update object or
// sequence was freed, and after closing.
var
  C: TZConnection;
  Q: TZQuery;
  M: TZSQLMetadata;
  P: TZSQLProcessor;
  S: TZSequence;
  U: TZUpdateSQL;
begin
  C := TZConnection.Create(nil);
  C.Protocol := 'sqlite-3';
  C.Database := ':memory:';
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  M := TZSQLMetadata.Create(nil);
  M.Connection := C;
  P := TZSQLProcessor.Create(nil);
  P.Connection := C;
  S := TZSequence.Create(nil);
  S.Connection := C;
  U := TZUpdateSQL.Create(nil);
  Q.UpdateObject := U;
  Q.Sequence := S;
  C.ExecuteDirect('create table t (a integer, b blob)');
  C.ExecuteDirect('insert into t values (1, x''00ff'')');
  Q.SQL.Text := 'select * from t where a = :a';
  Q.ParamByName('a').AsInteger := 1;
  Q.Open;
  Q.Edit;
  Q.FieldByName('a').AsInteger := 2;
  U.Free;
  S.Free;
  try Q.Post; except end;
  C.Free;
  try Q.Refresh; except end;
  try Q.Open; except end;
  try Q.ExecSQL; except end;
  try Q.Resync([]); except end;
  try M.Open; except end;
  try P.Script.Text := 'select 1'; P.Execute; except end;
  if Q.Connection = nil then Q.Free;
  M.Free;
  P.Free;
end.
