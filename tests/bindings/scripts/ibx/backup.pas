program backup;
// The services that report line by line: a backup with its steps, the
// restore of it into a new database, the statistics of the header page,
// the server's log, a validation, and the transactions in limbo (none).
uses ibxconfig, ibxhelpers;
var
  Db, Copy2: TIBDatabase;
  Bk: TIBBackupService;
  Rs: TIBRestoreService;
  St: TIBStatisticalService;
  Lg: TIBLogService;
  Va: TIBValidationService;
  Server, Line: string;
  Lines: Integer;
  Found: Boolean;

procedure Login(S: TIBCustomService);
begin
  S.ServerName := Server;
  S.Params.Add('user_name=' + IbxUser);
  S.Params.Add('password=' + IbxPassword);
  S.Active := True;
end;

// Reads the output to its end: the number of lines and whether one holds
// AText.
procedure ReadAll(S: TIBControlAndQueryService; const AText: string);
begin
  Lines := 0;
  Found := False;
  while not S.Eof do
  begin
    Line := S.GetNextLine;
    if Line <> '' then Lines := Lines + 1;
    if Pos(AText, Line) > 0 then Found := True;
  end;
end;

begin
  Server := Copy(IbxServer, 1, Length(IbxServer) - 1);
  Db := NewDatabase('backup.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table goods (id integer not null primary key, name varchar(20))');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into goods values (1, ''Молоко'')');
  Exec(Db, 'insert into goods values (2, ''Хлеб'')');
  Db.DefaultTransaction.Commit;
  Db.Connected := False;

  Bk := TIBBackupService.Create(nil);
  Login(Bk);
  Bk.DatabaseName := IbxFolder + 'backup.fdb';
  Bk.BackupFile.Add(IbxFolder + 'backup.fbk');
  Bk.Verbose := True;
  Bk.Options := [IgnoreLimbo];
  Bk.ServiceStart;
  ReadAll(Bk, 'GOODS');
  Print('backup: lines ' + YesNo(Lines > 10) + ', table named: ' + YesNo(Found) + ', eof: ' + YesNo(Bk.Eof)
    + ', file: ' + YesNo(FileExists(IbxFolder + 'backup.fbk')));
  Bk.Free;

  Rs := TIBRestoreService.Create(nil);
  Login(Rs);
  Rs.BackupFile.Add(IbxFolder + 'backup.fbk');
  Rs.DatabaseName.Add(IbxFolder + 'restored.fdb');
  Rs.PageSize := 16384;
  Rs.Verbose := True;
  Rs.ServiceStart;
  ReadAll(Rs, 'GOODS');
  Print('restore: table named: ' + YesNo(Found));
  Rs.Free;
  Copy2 := NewDatabase('restored.fdb');
  Copy2.Connected := True;
  Print('restored rows: ' + Scalar(Copy2, 'select list(id || ''='' || name, '' '') from (select id, name from goods order by id)')
    + ', page size: ' + Scalar(Copy2, 'select mon$page_size from mon$database'));
  Copy2.Free;

  St := TIBStatisticalService.Create(nil);
  Login(St);
  St.DatabaseName := IbxFolder + 'backup.fdb';
  St.Options := [HeaderPages];
  St.ServiceStart;
  ReadAll(St, 'Database header page information');
  Print('statistics: header: ' + YesNo(Found) + ', running after the end: ' + YesNo(St.IsServiceRunning));
  St.Free;

  Lg := TIBLogService.Create(nil);
  Login(Lg);
  Lg.ServiceStart;
  // The log is the whole machine's server log, as long as its history: its
  // first lines do, and the service is let go while it has more.
  Lines := 0;
  while not Lg.Eof and (Lines < 200) do
  begin
    Line := Lg.GetNextLine;
    Lines := Lines + 1;
  end;
  Print('log answers: ' + YesNo(Lines > 0));
  Lg.Free;

  Va := TIBValidationService.Create(nil);
  Login(Va);
  Va.DatabaseName := IbxFolder + 'backup.fdb';
  Va.Options := [ValidateDB, CheckDB];
  Va.ServiceStart;
  ReadAll(Va, '');
  Print('validation done: ' + YesNo(Va.Eof));
  Va.Options := [LimboTransactions];
  Va.ServiceStart;
  ReadAll(Va, '');
  Va.FetchLimboTransactionInfo;
  Print('in limbo: ' + IntToStr(Va.LimboTransactionInfoCount));
  try
    Va.LimboTransactionInfo[0].ID := 1;
  except
    on E: Exception do Print('no record: ' + E.ClassName);
  end;
  Va.FixLimboTransactionErrors;
  Va.DatabaseName := '';
  try
    Va.ServiceStart;
  except
    on E: Exception do Print('no database: ' + E.ClassName + ': ' + E.Message);
  end;
  Va.Free;

  // A backup of a database that is not there.
  Bk := TIBBackupService.Create(nil);
  Login(Bk);
  Bk.DatabaseName := IbxFolder + 'missing.fdb';
  Bk.BackupFile.Add(IbxFolder + 'missing.fbk');
  try
    Bk.ServiceStart;
    ReadAll(Bk, '');
    Print('missing database: ' + IntToStr(Lines) + ' lines');
  except
    on E: Exception do Print('missing database: ' + E.ClassName);
  end;
  Bk.Free;
  Db.Free;
end.
