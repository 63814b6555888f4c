program transactions;
// A transaction whose attachment the server ends (another attachment kills
// it): Commit raises, nothing of it is on the server, and the transaction
// is no longer active; the next one works.  A refused ApplyUpdates takes
// back what it applied before the refusal (the transaction and the log
// agree) and its retry applies each change once.  Times of 1/10000 s in a
// table without a key: the dataset reads them cut to the millisecond,
// never writes them back nor finds the row by them, so an edit of another
// column goes through and leaves them as they were.
uses ibxconfig, ibxhelpers;
var
  Db, Other: TIBDatabase;
  Q: TIBDataSet;
  Before: string;

function Times: string;
begin
  Result := Scalar(Db, 'select list(x, '' '') from (select id || ''|'' || cast(t as varchar(20)) || ''|'' '
    + '|| cast(ts as varchar(30)) as x from times order by id)');
end;

begin
  Db := NewDatabase('transactions.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table t (id integer not null primary key, v integer)');
  Exec(Db, 'create table times (id integer, t time, ts timestamp, note varchar(20))');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into t values (1, 1)');
  Exec(Db, 'insert into t values (2, 2)');
  Exec(Db, 'insert into t values (3, 3)');
  Exec(Db, 'insert into t values (4, 4)');
  Exec(Db, 'insert into times values (1, ''23:59:59.9995'', ''9999-12-31 23:59:59.9995'', '''')');
  Exec(Db, 'insert into times values (2, ''12:00:00.1234'', ''2024-01-02 03:04:05.6789'', '''')');
  Exec(Db, 'insert into times values (3, ''10:00:00.5000'', ''2024-01-01 00:00:00'', '''')');
  Db.DefaultTransaction.Commit;
  Other := NewDatabase('transactions.fdb');
  Other.Connected := True;

  Exec(Db, 'insert into t values (10, 0)');
  Exec(Other, 'delete from mon$attachments where mon$attachment_id = '
    + Scalar(Db, 'select current_connection from rdb$database'));
  Other.DefaultTransaction.Commit;
  try
    Db.DefaultTransaction.Commit;
    Print('killed: the commit returned');
  except
    Print('killed: the commit raised');
  end;
  Print('in a transaction: ' + YesNo(Db.DefaultTransaction.InTransaction) + ', row 10 on the server: '
    + Scalar(Other, 'select count(*) from t where id = 10'));
  Other.DefaultTransaction.Commit;
  Exec(Db, 'insert into t values (11, 0)');
  Db.DefaultTransaction.Commit;
  Print('the next transaction: ' + Scalar(Other, 'select count(*) from t where id = 11') + ' row');
  Other.DefaultTransaction.Commit;

  Q := TIBDataSet.Create(nil);
  Q.Database := Db;
  Q.CachedUpdates := True;
  Q.SelectSQL.Text := 'select id, v from t order by id';
  Q.Open;
  Q.Locate('ID', 3, []);
  Q.Edit;
  Q.FieldByName('V').AsInteger := 300;
  Q.Post;
  Q.Append;
  Q.FieldByName('ID').AsInteger := 50;
  Q.FieldByName('V').AsInteger := 5;
  Q.Post;
  Q.Append;
  Q.FieldByName('ID').AsInteger := 4;
  Q.FieldByName('V').AsInteger := 6;
  Q.Post;
  try
    Q.ApplyUpdates;
    Print('apply: went through');
  except
    Print('apply: refused, the transaction holds v = ' + Scalar(Db, 'select v from t where id = 3') + ', rows 50: '
      + Scalar(Db, 'select count(*) from t where id = 50'));
  end;
  Q.Locate('V', 6, []);
  Q.Edit;
  Q.FieldByName('ID').AsInteger := 51;
  Q.Post;
  Q.ApplyUpdates;
  Db.DefaultTransaction.Commit;
  Print('server: v = ' + Scalar(Other, 'select v from t where id = 3') + ', rows 50 and 51: '
    + Scalar(Other, 'select count(*) from t where id in (50, 51)') + ', rows 4: '
    + Scalar(Other, 'select count(*) from t where id = 4'));
  Other.DefaultTransaction.Commit;
  Q.Close;

  Before := Times;
  Q.CachedUpdates := False;
  Q.SelectSQL.Text := 'select id, t, ts, note from times order by id';
  Q.Open;
  Print('read: ' + FormatDateTime('hh:nn:ss.zzz', Q.FieldByName('T').AsDateTime) + ' '
    + FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Q.FieldByName('TS').AsDateTime));
  while not Q.Eof do
  begin
    Q.Edit;
    Q.FieldByName('NOTE').AsString := 'edited';
    try
      Q.Post;
    except
      on E: Exception do
      begin
        Print('row ' + Q.FieldByName('ID').AsString + ': ' + E.Message);
        Q.Cancel;
      end;
    end;
    Q.Next;
  end;
  Db.DefaultTransaction.Commit;
  Print('times as they were: ' + YesNo(Times = Before) + ', edited: '
    + Scalar(Db, 'select count(*) from times where note = ''edited'''));
  Q.Free;
  Other.Free;
  Db.Free;
end.
