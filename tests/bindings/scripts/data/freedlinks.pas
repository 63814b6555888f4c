program freedlinks;
// Every component link of the data classes, with its owner freed while the
// dependent still holds it: the link reads nil afterwards and the next call
// gives the dependent's clean "not assigned" kind of error (never freed
// memory).  Each line: owner class, dependent class, link property, what
// the link reads, then what the call after the free gives.  The SQL cases
// use an SQLite file, the Firebird ones need no server (the error comes
// before any connection).
var
  C: TZConnection;
  Q: TZQuery;
  RO: TZReadOnlyQuery;
  T: TZTable;
  SP: TZStoredProc;
  M: TZSQLMetadata;
  P: TZSQLProcessor;
  S: TZSequence;
  U: TZUpdateSQL;
  PgA: TZPgEventAlerter;
  IbA: TZIBEventAlerter;
  D: TIBDatabase;
  Tr: TIBTransaction;
  IQ: TIBQuery;
  IDs: TIBDataSet;
  ITb: TIBTable;
  ISP: TIBStoredProc;
  ISQL: TIBSQL;
  IU: TIBUpdateSQL;
  IEv: TIBEvents;
  IInfo: TIBDatabaseInfo;
  IX: TIBExtract;
  BM: TIBBatchMove;
  DS: TDataSource;
  B: TBufDataset;
  F: TField;
  Dbf: TxDbf;

procedure Head(const AOwner, ADependent, ALink: string; AIsNil: Boolean);
var Seen: string;
begin
  if AIsNil then Seen := 'nil' else Seen := 'STILL SET';
  Print(AOwner + ' -> ' + ADependent + '.' + ALink + ': ' + Seen);
end;

procedure Failed(E: Exception);
begin
  Print('  ' + E.ClassName + ': ' + E.Message);
end;

function NewConnection: TZConnection;
begin
  Result := TZConnection.Create(nil);
  Result.Protocol := 'sqlite-3';
  Result.Database := '$DIR/links.db';
end;

function NewDatabase: TIBDatabase;
begin
  Result := TIBDatabase.Create(nil);
  Result.DatabaseName := '$DIR/none.fdb';
end;

begin
  // --- The SQL components and their connection ---
  C := NewConnection;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select 1 as x';
  C.Free;
  Head('TZConnection', 'TZQuery', 'Connection', Q.Connection = nil);
  try Q.Open; Print('  opened'); except on E: Exception do Failed(E); end;
  Q.Free;

  C := NewConnection;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select 1 as x';
  Q.Open;
  C.Free;
  Head('TZConnection (open query)', 'TZQuery', 'Connection', Q.Connection = nil);
  if Q.Active then Print('  still active') else Print('  closed');
  try Q.ExecSQL; Print('  ran'); except on E: Exception do Failed(E); end;
  Q.Free;

  C := NewConnection;
  RO := TZReadOnlyQuery.Create(nil);
  RO.Connection := C;
  RO.SQL.Text := 'select 1 as x';
  C.Free;
  Head('TZConnection', 'TZReadOnlyQuery', 'Connection', RO.Connection = nil);
  try RO.Open; Print('  opened'); except on E: Exception do Failed(E); end;
  RO.Free;

  C := NewConnection;
  T := TZTable.Create(nil);
  T.Connection := C;
  T.TableName := 'items';
  C.Free;
  Head('TZConnection', 'TZTable', 'Connection', T.Connection = nil);
  try T.Open; Print('  opened'); except on E: Exception do Failed(E); end;
  T.Free;

  C := NewConnection;
  SP := TZStoredProc.Create(nil);
  SP.Connection := C;
  SP.StoredProcName := 'proc';
  C.Free;
  Head('TZConnection', 'TZStoredProc', 'Connection', SP.Connection = nil);
  try SP.ExecProc; Print('  ran'); except on E: Exception do Failed(E); end;
  SP.Free;

  C := NewConnection;
  M := TZSQLMetadata.Create(nil);
  M.Connection := C;
  C.Free;
  Head('TZConnection', 'TZSQLMetadata', 'Connection', M.Connection = nil);
  try M.Open; Print('  opened'); except on E: Exception do Failed(E); end;
  M.Free;

  C := NewConnection;
  P := TZSQLProcessor.Create(nil);
  P.Connection := C;
  P.Script.Text := 'select 1';
  C.Free;
  Head('TZConnection', 'TZSQLProcessor', 'Connection', P.Connection = nil);
  try P.Execute; Print('  ran'); except on E: Exception do Failed(E); end;
  P.Free;

  C := NewConnection;
  S := TZSequence.Create(nil);
  S.Connection := C;
  S.SequenceName := 'seq';
  C.Free;
  Head('TZConnection', 'TZSequence', 'Connection', S.Connection = nil);
  try Print('  ' + IntToStr(S.GetNextValue)); except on E: Exception do Failed(E); end;
  S.Free;

  C := NewConnection;
  PgA := TZPgEventAlerter.Create(nil);
  PgA.Connection := C;
  PgA.EventNames.Add('ping');
  C.Free;
  Head('TZConnection', 'TZPgEventAlerter', 'Connection', PgA.Connection = nil);
  try PgA.Active := True; Print('  listening'); except on E: Exception do Failed(E); end;
  PgA.Free;

  C := NewConnection;
  IbA := TZIBEventAlerter.Create(nil);
  IbA.Connection := C;
  IbA.Events.Add('ping');
  C.Free;
  Head('TZConnection', 'TZIBEventAlerter', 'Connection', IbA.Connection = nil);
  try IbA.RegisterEvents; Print('  listening'); except on E: Exception do Failed(E); end;
  IbA.Free;

  // --- The update object, the sequence and the data set of an update object ---
  C := NewConnection;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  U := TZUpdateSQL.Create(nil);
  Q.UpdateObject := U;
  U.Free;
  Head('TZUpdateSQL', 'TZQuery', 'UpdateObject', Q.UpdateObject = nil);
  S := TZSequence.Create(nil);
  Q.Sequence := S;
  S.Free;
  Head('TZSequence', 'TZQuery', 'Sequence', Q.Sequence = nil);
  C.ExecuteDirect('create table items (id integer primary key, name varchar(10))');
  C.ExecuteDirect('insert into items values (1, ''one'')');
  Q.SQL.Text := 'select * from items';
  Q.Open;
  Q.Edit;
  Q.FieldByName('name').AsString := 'uno';
  Q.Post;
  Print('  posted without them: ' + Q.FieldByName('name').AsString);
  U := TZUpdateSQL.Create(nil);
  U.DataSet := Q;
  Q.Free;
  Head('TZQuery', 'TZUpdateSQL', 'DataSet', U.DataSet = nil);
  U.Free;
  C.Free;

  // --- Firebird through IBX ---
  D := NewDatabase;
  Tr := TIBTransaction.Create(nil);
  Tr.DefaultDatabase := D;
  D.Free;
  Head('TIBDatabase', 'TIBTransaction', 'DefaultDatabase', Tr.DefaultDatabase = nil);
  Print('  databases: ' + IntToStr(Tr.DatabaseCount));
  try Tr.StartTransaction; Print('  started'); except on E: Exception do Failed(E); end;
  Tr.Free;

  D := NewDatabase;
  Tr := TIBTransaction.Create(nil);
  D.DefaultTransaction := Tr;
  Tr.Free;
  Head('TIBTransaction', 'TIBDatabase', 'DefaultTransaction', D.DefaultTransaction = nil);
  Print('  transactions: ' + IntToStr(D.TransactionCount));
  D.Free;

  // A default that was replaced stays in the lists: its free still reaches them.
  D := NewDatabase;
  Tr := TIBTransaction.Create(nil);
  Tr.DefaultDatabase := D;
  Tr.DefaultDatabase := nil;
  D.Free;
  Head('TIBDatabase (no longer default)', 'TIBTransaction', 'Databases', Tr.DatabaseCount = 0);
  try Tr.StartTransaction; Print('  started'); except on E: Exception do Failed(E); end;
  Tr.Free;

  D := NewDatabase;
  Tr := TIBTransaction.Create(nil);
  D.DefaultTransaction := Tr;
  D.DefaultTransaction := nil;
  Tr.Free;
  Head('TIBTransaction (no longer default)', 'TIBDatabase', 'Transactions', D.TransactionCount = 1);
  D.Free;

  D := NewDatabase;
  Tr := TIBTransaction.Create(nil);
  Tr.DefaultDatabase := D;
  ISQL := TIBSQL.Create(nil);
  ISQL.Database := D;
  ISQL.Transaction := Tr;
  ISQL.SQL.Text := 'select 1 from rdb$database';
  Tr.Free;
  Head('TIBTransaction', 'TIBSQL', 'Transaction', ISQL.Transaction = nil);
  try ISQL.ExecQuery; Print('  ran'); except on E: Exception do Failed(E); end;
  D.Free;
  Head('TIBDatabase', 'TIBSQL', 'Database', ISQL.Database = nil);
  try ISQL.ExecQuery; Print('  ran'); except on E: Exception do Failed(E); end;
  ISQL.Free;

  D := NewDatabase;
  Tr := TIBTransaction.Create(nil);
  Tr.DefaultDatabase := D;
  IQ := TIBQuery.Create(nil);
  IQ.Database := D;
  IQ.Transaction := Tr;
  IQ.SQL.Text := 'select 1 from rdb$database';
  IU := TIBUpdateSQL.Create(nil);
  IQ.UpdateObject := IU;
  IU.Free;
  Head('TIBUpdateSQL', 'TIBQuery', 'UpdateObject', IQ.UpdateObject = nil);
  Tr.Free;
  Head('TIBTransaction', 'TIBQuery', 'Transaction', IQ.Transaction = nil);
  try IQ.Open; Print('  opened'); except on E: Exception do Failed(E); end;
  D.Free;
  Head('TIBDatabase', 'TIBQuery', 'Database', IQ.Database = nil);
  try IQ.Open; Print('  opened'); except on E: Exception do Failed(E); end;
  IQ.Free;

  // A transaction taken from the database's default, never set itself.
  D := NewDatabase;
  Tr := TIBTransaction.Create(nil);
  D.DefaultTransaction := Tr;
  IQ := TIBQuery.Create(nil);
  IQ.Database := D;
  IQ.SQL.Text := 'select 1 from rdb$database';
  Tr.Free;
  Head('TIBTransaction (default of the database)', 'TIBQuery', 'Transaction', IQ.Transaction = nil);
  try IQ.Open; Print('  opened'); except on E: Exception do Failed(E); end;
  IQ.Free;
  D.Free;

  D := NewDatabase;
  IDs := TIBDataSet.Create(nil);
  IDs.Database := D;
  IDs.SelectSQL.Text := 'select 1 from rdb$database';
  D.Free;
  Head('TIBDatabase', 'TIBDataSet', 'Database', IDs.Database = nil);
  try IDs.Open; Print('  opened'); except on E: Exception do Failed(E); end;
  IDs.Free;

  D := NewDatabase;
  ITb := TIBTable.Create(nil);
  ITb.Database := D;
  ITb.TableName := 'ITEMS';
  D.Free;
  Head('TIBDatabase', 'TIBTable', 'Database', ITb.Database = nil);
  try ITb.Open; Print('  opened'); except on E: Exception do Failed(E); end;

  BM := TIBBatchMove.Create(nil);
  B := TBufDataset.Create(nil);
  BM.Source := B;
  BM.Destination := ITb;
  B.Free;
  Head('TBufDataset', 'TIBBatchMove', 'Source', BM.Source = nil);
  ITb.Free;
  Head('TIBTable', 'TIBBatchMove', 'Destination', BM.Destination = nil);
  try BM.Execute; Print('  moved'); except on E: Exception do Failed(E); end;
  BM.Free;

  D := NewDatabase;
  ISP := TIBStoredProc.Create(nil);
  ISP.Database := D;
  ISP.StoredProcName := 'PROC';
  D.Free;
  Head('TIBDatabase', 'TIBStoredProc', 'Database', ISP.Database = nil);
  try ISP.ExecProc; Print('  ran'); except on E: Exception do Failed(E); end;
  ISP.Free;

  D := NewDatabase;
  IEv := TIBEvents.Create(nil);
  IEv.Database := D;
  IEv.Events.Add('ping');
  D.Free;
  Head('TIBDatabase', 'TIBEvents', 'Database', IEv.Database = nil);
  try IEv.RegisterEvents; Print('  listening'); except on E: Exception do Failed(E); end;
  IEv.Free;

  D := NewDatabase;
  IInfo := TIBDatabaseInfo.Create(nil);
  IInfo.Database := D;
  D.Free;
  Head('TIBDatabase', 'TIBDatabaseInfo', 'Database', IInfo.Database = nil);
  try Print('  ' + IntToStr(IInfo.ODSMajorVersion)); except on E: Exception do Failed(E); end;
  IInfo.Free;

  D := NewDatabase;
  Tr := TIBTransaction.Create(nil);
  IX := TIBExtract.Create(nil);
  IX.Database := D;
  IX.Transaction := Tr;
  Tr.Free;
  Head('TIBTransaction', 'TIBExtract', 'Transaction', IX.Transaction = nil);
  D.Free;
  Head('TIBDatabase', 'TIBExtract', 'Database', IX.Database = nil);
  try IX.ExtractObject(eoDatabase, '', []); Print('  extracted'); except on E: Exception do Failed(E); end;
  IX.Free;

  // --- The dataset layer ---
  B := TBufDataset.Create(nil);
  DS := TDataSource.Create(nil);
  DS.DataSet := B;
  B.Free;
  Head('TBufDataset', 'TDataSource', 'DataSet', DS.DataSet = nil);
  Print('  enabled: ' + IntToStr(Ord(DS.Enabled)));
  DS.Free;

  B := TBufDataset.Create(nil);
  B.FieldDefs.Add('ID', ftInteger);
  B.CreateDataset;
  Q := TZQuery.Create(nil);
  F := TIntegerField.Create(Q);
  F.FieldName := 'LOOK';
  F.FieldKind := fkLookup;
  F.LookupDataSet := B;
  B.Free;
  Head('TBufDataset', 'TField', 'LookupDataSet', F.LookupDataSet = nil);
  Q.Free;

  B := TBufDataset.Create(nil);
  DS := TDataSource.Create(nil);
  DS.DataSet := B;
  Dbf := TxDbf.Create(nil);
  Dbf.MasterSource := DS;
  DS.Free;
  Head('TDataSource', 'TxDbf', 'MasterSource', Dbf.MasterSource = nil);
  Dbf.Free;
  B.Free;

  // --- Calls on closed datasets and detached fields ---
  B := TBufDataset.Create(nil);
  B.FieldDefs.Add('ID', ftInteger);
  B.FieldDefs.Add('DATA', ftBlob);
  try B.Resync([]); Print('  resynced'); except on E: Exception do Failed(E); end;
  F := TBlobField.Create(nil);
  F.FieldName := 'DATA';
  try Print('  ' + IntToStr(TBlobField(F).BlobSize)); except on E: Exception do Failed(E); end;
  try Print('  ' + F.AsString); except on E: Exception do Failed(E); end;
  F.Free;
  B.Free;
  Print('done');
end.
