program info;
// What the server tells of a database (TIBDatabaseInfo) and the trace of
// the SQL monitor: statements reach OnSQL with their time, never with the
// values of their parameters; monitoring can be switched off.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  I: TIBDatabaseInfo;
  M: TIBSQLMonitor;
  Q: TIBSQL;
  Lines: TStringList;
  Stamped: Boolean;

procedure OnSQL(EventText: string; EventTime: TDateTime);
begin
  Lines.Add(EventText);
  if (EventTime > Now - 1) and (EventTime <= Now) then Stamped := True;
end;

begin
  Lines := TStringList.Create;
  Db := NewDatabase('info.fdb');
  Db.Params.Add('page_size=8192');
  Db.Name := 'Db';
  Db.DefaultTransaction.Name := 'Tr';
  Db.CreateDatabase;
  I := TIBDatabaseInfo.Create(nil);
  I.Database := Db;
  Print('page size: ' + IntToStr(I.PageSize) + ', sweep: ' + IntToStr(I.SweepInterval) + ', dialect: ' + IntToStr(I.DBSQLDialect)
    + ', read-only: ' + IntToStr(I.ReadOnly) + ', ODS major: ' + YesNo(I.ODSMajorVersion >= 12));
  Print('file: ' + YesNo(Pos('info.fdb', I.DBFileName) > 0) + ', site: ' + I.DBSiteName + ', users: ' + I.UserNames.CommaText
    + ', version: ' + YesNo(Length(I.Version) > 0) + ', counters: ' + IntToStr(I.InsertCount.Count));

  M := TIBSQLMonitor.Create(nil);
  M.OnSQL := @OnSQL;
  Print('monitoring: ' + YesNo(MonitoringEnabled));
  Q := TIBSQL.Create(nil);
  Q.Name := 'Q';
  Q.Database := Db;
  Q.SQL.Text := 'select count(*) from rdb$relations where rdb$relation_name = :name';
  Q.ParamByName('name').AsString := 'тайное значение';
  Q.ExecQuery;
  Q.Close;
  Db.DefaultTransaction.Commit;
  DisableMonitoring;
  Q.ExecQuery;
  Q.Close;
  EnableMonitoring;
  M.Release;
  Q.ExecQuery;
  Q.Close;
  Print('trace:');
  Print(Trim(Lines.Text));
  Print('stamped: ' + YesNo(Stamped) + ', values shown: ' + YesNo(Pos('тайное', Lines.Text) > 0));
  Q.Free;
  M.Free;
  I.Free;
  Db.Free;
  Lines.Free;
end.
