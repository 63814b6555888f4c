program all_transactions;
// Transactions that meet trouble, then Commit: a statement that fails (on
// SQLite one whose conflict clause rolls the transaction back), a post the
// server refuses, a deadlock with another program (the database's own
// client), a reconnect; and a refused ApplyUpdates tried again.  Each time
// either the rows are on the server (another connection sees them) or
// Commit raised and none of them is, and the connection is out of the
// transaction.  A COMMIT or ROLLBACK of the script's own ends the
// transaction as the server does, and what comes after it belongs to the
// next one, which the connection's Commit or Rollback ends.  A transaction
// started inside another is taken back by its Rollback alone.  Runs on
// every engine.
uses sqlconfig, sqlhelpers;
var
  C, Other: TZConnection;
  Q: TZQuery;

function Count(const AIds: string): string;
begin
  Result := ScalarOf(Other, 'select count(*) from t where id in (' + AIds + ')');
end;

// Waits (20 s at most) until a value of another connection is no longer
// ANot.
function WaitWhile(const ASQL, ANot: string): Boolean;
var i: Integer;
begin
  Result := False;
  for i := 1 to 200 do
  begin
    if ScalarOf(Other, ASQL) <> ANot then
    begin
      Result := True;
      Exit;
    end;
    Sleep(100);
  end;
end;

procedure CommitAndCheck(const ACase, AIds: string; ACount: Integer);
begin
  Print(ACase + ': ' + CommitKept(C, Other, 'select count(*) from t where id in (' + AIds + ')', ACount));
end;

procedure Tolerate(const ASQL: string);
begin
  try
    C.ExecuteDirect(ASQL);
  except
  end;
end;

procedure Deadlock;
var Other2: TZConnection;
begin
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (30, 0)');
  if SqlKind = 'sqlite' then
  begin
    // The other connection reads, then wants to write what this one
    // writes: SQLite refuses it at once.
    Other2 := NewConnection;
    Other2.Connect;
    Other2.StartTransaction;
    ScalarOf(Other2, 'select count(*) from t');
    try
      Other2.ExecuteDirect('insert into t (id, v) values (31, 0)');
    except
    end;
    Other2.Rollback;
    Other2.Free;
    Tolerate('insert into t (id, v) values (32, 0)');
    CommitAndCheck('deadlock', '30, 32', 2);
    Print('the other program is done: yes');
    Exit;
  end;
  C.ExecuteDirect('update t set v = v + 1 where id = 1');
  // The client takes row 2, then waits for row 1; this connection then
  // waits for row 2.
  if SqlKind = 'pg' then
  begin
    ClientStart('set deadlock_timeout = ''30s''; begin; update t set v = v + 10 where id = 2; '
      + 'update t set v = v + 10 where id = 1; commit;');
    WaitWhile('select count(*) from pg_locks where not granted', '0');
  end
  else if SqlKind = 'my' then
  begin
    // (More changes than this transaction's: the server chooses this one
    // as the victim.)
    ClientStart('begin; update t set v = v + 10 where id in (3, 4, 5); update t set v = v + 10 where id = 2; '
      + 'update t set v = v + 10 where id = 1; commit;');
    WaitWhile('select count(*) from information_schema.innodb_trx where trx_state = ''LOCK WAIT''', '0');
  end
  else
  begin
    ClientStart('set transaction wait; update t set v = v + 10 where id = 2; '
      + 'update t set v = v + 10 where id = 1; commit;');
    WaitWhile('select count(*) from mon$statements where mon$state = 1 and mon$attachment_id <> current_connection '
      + 'and mon$sql_text containing ''v + 10 where id = 1''', '0');
  end;
  Tolerate('update t set v = v + 1 where id = 2');
  Tolerate('insert into t (id, v) values (32, 0)');
  CommitAndCheck('deadlock', '30, 32', 2);
  // The client's change of row 2 went through.
  Print('the other program is done: ' + YesNo(WaitWhile('select v from t where id = 2', '2')));
end;

// The script ends the transaction itself (AOwn), inserts another row and
// ends the connection's transaction (AThen): the rows on the server.
procedure OwnEnd(const AOwn, AThen: string; AFirst: Integer);
var Raised: string;
begin
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (' + IntToStr(AFirst) + ', 0)');
  C.ExecuteDirect(AOwn);
  C.ExecuteDirect('insert into t (id, v) values (' + IntToStr(AFirst + 1) + ', 0)');
  Raised := '';
  try
    if AThen = 'Commit' then C.Commit else C.Rollback;
  except
    on E: Exception do Raised := ' (raised: ' + E.Message + ')';
  end;
  Print(AOwn + ', then ' + AThen + ': rows ' + Count(IntToStr(AFirst) + ', ' + IntToStr(AFirst + 1))
    + ', in a transaction after: ' + YesNo(C.InTransaction) + Raised);
end;

// A transaction inside another (AInner: its end, after a row AFirst),
// then a row AFirst + 1 and the outer end (AOuter): the rows on the
// server.  The inner one is a savepoint of the outer.
procedure Nested(const AInner, AOuter: string; AFirst: Integer);
var Inside: Boolean;
begin
  C.StartTransaction;
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (' + IntToStr(AFirst) + ', 0)');
  if AInner = 'Commit' then C.Commit else C.Rollback;
  Inside := C.InTransaction;
  C.ExecuteDirect('insert into t (id, v) values (' + IntToStr(AFirst + 1) + ', 0)');
  if AOuter = 'Commit' then C.Commit else C.Rollback;
  Print('nested ' + AInner + ', outer ' + AOuter + ': rows ' + Count(IntToStr(AFirst)) + ' and '
    + Count(IntToStr(AFirst + 1)) + ', inside after the inner: ' + YesNo(Inside)
    + ', after the outer: ' + YesNo(C.InTransaction));
end;

// Three levels: the innermost rolled back, the middle one committed, the
// outer one committed; then the middle one rolled back over a committed
// innermost.
procedure ThreeLevels;
begin
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (80, 0)');
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (81, 0)');
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (82, 0)');
  C.Rollback;
  C.Commit;
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (83, 0)');
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (84, 0)');
  C.Commit;
  C.Rollback;
  C.Commit;
  Print('three levels: rows 80 to 84: ' + Count('80') + Count('81') + Count('82') + Count('83') + Count('84')
    + ', in a transaction after: ' + YesNo(C.InTransaction));
end;

procedure ApplyAndRetry;
var Before: string;
begin
  Before := ScalarOf(C, 'select v from t where id = 3');
  Q.Close;
  Q.CachedUpdates := True;
  Q.Open;
  C.StartTransaction;
  Q.Locate('id', 3, []);
  Q.Edit;
  Q.FieldByName('v').AsInteger := 300;
  Q.Post;
  Q.Append;
  Q.FieldByName('id').AsInteger := 50;
  Q.FieldByName('v').AsInteger := 5;
  Q.Post;
  Q.Append;
  Q.FieldByName('id').AsInteger := 4;
  Q.FieldByName('v').AsInteger := 6;
  Q.Post;
  try
    Q.ApplyUpdates;
    Print('apply: went through');
  except
    Print('apply: refused, pending ' + YesNo(Q.UpdatesPending) + '; the transaction holds the value before: '
      + YesNo(ScalarOf(C, 'select v from t where id = 3') = Before) + ', rows 50: '
      + ScalarOf(C, 'select count(*) from t where id = 50'));
  end;
  Q.Locate('v', 6, []);
  Q.Edit;
  Q.FieldByName('id').AsInteger := 51;
  Q.Post;
  Q.ApplyUpdates;
  Print('retry: pending ' + YesNo(Q.UpdatesPending));
  CommitAndCheck('apply', '50, 51', 2);
  Print('server: v = ' + ScalarOf(Other, 'select v from t where id = 3') + ', rows 4: ' + Count('4') + ', 50 and 51: '
    + Count('50, 51'));
  Q.CachedUpdates := False;
end;

begin
  C := NewConnection;
  C.Connect;
  Other := NewConnection;
  Other.Connect;
  C.ExecuteDirect('create table t (id integer not null primary key, v integer)');
  C.ExecuteDirect('insert into t (id, v) values (1, 1)');
  C.ExecuteDirect('insert into t (id, v) values (2, 2)');
  C.ExecuteDirect('insert into t (id, v) values (3, 3)');
  C.ExecuteDirect('insert into t (id, v) values (4, 4)');
  C.ExecuteDirect('insert into t (id, v) values (5, 5)');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, v from t order by id';

  // A statement fails (SQLite: its conflict clause ends the transaction).
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (10, 0)');
  if SqlKind = 'sqlite' then Tolerate('insert or rollback into t (id, v) values (10, 0)')
  else Tolerate('insert into t (id, v) values (10, 0)');
  // (What comes after the failure belongs to the transaction too.)
  Tolerate('insert into t (id, v) values (12, 0)');
  CommitAndCheck('statement fails', '10, 12', 2);
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (11, 0)');
  C.Commit;
  Print('the next transaction: ' + Count('11') + ' row');

  // A post is refused; the edit goes on and the transaction with it.
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (20, 0)');
  Q.Open;
  Q.Append;
  Q.FieldByName('id').AsInteger := 1;
  Q.FieldByName('v').AsInteger := 0;
  try
    Q.Post;
  except
    Print('post refused, still editing: ' + YesNo(Q.State = dsInsert));
  end;
  Q.FieldByName('id').AsInteger := 21;
  Q.Post;
  CommitAndCheck('post refused', '20, 21', 2);
  Print('saved: ' + Count('20, 21'));

  Deadlock;

  // The connection goes: the transaction with it.
  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (40, 0)');
  C.Reconnect;
  Print('reconnected, in a transaction: ' + YesNo(C.InTransaction));
  C.ExecuteDirect('insert into t (id, v) values (41, 0)');
  CommitAndCheck('reconnect', '40', 1);
  Print('after it: ' + Count('41') + ' row');

  OwnEnd('commit', 'Rollback', 60);
  OwnEnd('rollback', 'Rollback', 62);
  OwnEnd('commit', 'Commit', 64);
  OwnEnd('rollback', 'Commit', 66);

  Nested('Rollback', 'Commit', 70);
  Nested('Commit', 'Commit', 72);
  Nested('Commit', 'Rollback', 74);
  Nested('Rollback', 'Rollback', 76);
  ThreeLevels;

  Q.Connection := C;
  ApplyAndRetry;
  Q.Free;
  Other.Free;
  C.Free;
end.
