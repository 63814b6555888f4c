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
  Rel: string;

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

  // The per-table counters: rows inserted, updated, deleted and read, by
  // relation id.
  Exec(Db, 'create table counted (id integer not null primary key, name varchar(10))');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into counted values (1, ''один'')');
  Exec(Db, 'insert into counted values (2, ''два'')');
  Exec(Db, 'insert into counted values (3, ''три'')');
  Exec(Db, 'update counted set name = ''ещё'' where id = 2');
  Exec(Db, 'delete from counted where id = 3');
  Db.DefaultTransaction.Commit;
  Rel := Scalar(Db, 'select count(*) from counted');
  Rel := Scalar(Db, 'select rdb$relation_id from rdb$relations where rdb$relation_name = ''COUNTED''');
  Print('inserted: ' + I.InsertCount.Values[Rel] + ', updated: ' + I.UpdateCount.Values[Rel] + ', deleted: '
    + I.DeleteCount.Values[Rel] + ', read in order: ' + YesNo(StrToIntDef(I.ReadSeqCount.Values[Rel], 0) >= 2)
    + ', own lists: ' + YesNo((I.InsertCount <> I.UpdateCount) and (I.BackoutCount <> I.PurgeCount)
      and (I.ExpungeCount <> I.ReadIdxCount)));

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
