program srv_killed;
// The server ends the connection (another connection kills it) inside a
// transaction: the statement after it fails, Commit raises with none of
// the transaction's rows on the server, the connection is out of the
// transaction, and Reconnect makes it work again; a kill right before the
// commit too.  A Rollback on the killed connection returns (the server
// rolled back) and hides no error.  Runs on the three servers.
uses sqlconfig, sqlhelpers;
var
  C, Other: TZConnection;

procedure Kill;
begin
  if SqlKind = 'pg' then
    Other.ExecuteDirect('select pg_terminate_backend(' + ScalarOf(C, 'select pg_backend_pid()') + ')')
  else if SqlKind = 'my' then
    Other.ExecuteDirect('kill ' + ScalarOf(C, 'select connection_id()'))
  else
    Other.ExecuteDirect('delete from mon$attachments where mon$attachment_id = '
      + ScalarOf(C, 'select current_connection from rdb$database'));
end;

procedure Attempt(const AWhat, ASQL: string);
begin
  try
    C.ExecuteDirect(ASQL);
    Print(AWhat + ': went through');
  except
    Print(AWhat + ': refused');
  end;
end;

// A statement fails on the killed connection inside a transaction
// (ANested: inside one inside another), and the except block rolls back:
// the Rollbacks return (an except block that raises again after them
// raises the statement's error).
procedure RollbackAfterKill(ANested: Boolean);
var Returned: Boolean;
begin
  C.StartTransaction;
  if ANested then C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (5, 0)');
  Kill;
  Returned := False;
  try
    C.ExecuteDirect('insert into t (id, v) values (6, 0)');
  except
    C.Rollback;
    if ANested then C.Rollback;
    Returned := True;
  end;
  Print('rolled back after the kill (nested ' + YesNo(ANested) + '): returned ' + YesNo(Returned)
    + ', in a transaction after: ' + YesNo(C.InTransaction) + ', rows '
    + ScalarOf(Other, 'select count(*) from t where id in (5, 6)'));
  C.Reconnect;
end;

begin
  C := NewConnection;
  C.Connect;
  Other := NewConnection;
  Other.Connect;
  C.ExecuteDirect('create table t (id integer not null primary key, v integer)');

  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (1, 0)');
  Kill;
  Attempt('after the kill', 'insert into t (id, v) values (2, 0)');
  Print('killed: ' + CommitKept(C, Other, 'select count(*) from t where id in (1, 2)', 2));
  C.Reconnect;
  Attempt('reconnected', 'insert into t (id, v) values (3, 0)');
  Print('saved: ' + ScalarOf(Other, 'select count(*) from t where id = 3'));

  C.StartTransaction;
  C.ExecuteDirect('insert into t (id, v) values (4, 0)');
  Kill;
  Print('killed before the commit: ' + CommitKept(C, Other, 'select count(*) from t where id = 4', 1));
  C.Reconnect;
  Print('rows: ' + ScalarOf(C, 'select count(*) from t'));
  RollbackAfterKill(False);
  RollbackAfterKill(True);
  Other.Free;
  C.Free;
end.
