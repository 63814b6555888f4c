program my_server;
// MariaDB: refused logins, the server's error texts, a script with
// DELIMITER, a sequence, the catalog, a connection ended by the server in
// the middle of a query, and a lock wait that times out inside a
// transaction: the server ends the statement alone (its default), and
// Commit saves the rest of the transaction.
uses sqlconfig, sqlhelpers;
var
  C, C2, C3: TZConnection;
  P: TZSQLProcessor;
  Id: string;

begin
  C := NewConnection;
  C.Connect;

  // Logins that fail say why, and never with the password.
  CheckRefusedLogins('Access denied', 'Can''t connect');

  // The server's own message.
  try
    C.ExecuteDirect('select * from no_such_table');
  except
    on E: Exception do Print(E.Message);
  end;

  // A script whose procedure body holds semicolons.
  P := TZSQLProcessor.Create(nil);
  P.Connection := C;
  P.Script.Text := 'create table people (id integer not null primary key, name varchar(40), amount numeric(10,2));'#10
    + 'DELIMITER //'#10
    + 'create procedure twice(in x integer, out y integer)'#10
    + 'begin'#10
    + '  set y = x * 2;'#10
    + 'end //'#10
    + 'DELIMITER ;'#10
    + 'insert into people (id, name, amount) values (1, ''a;b'', 1.5);';
  Print('statements: ' + IntToStr(P.StatementCount));
  P.Execute;
  C.ExecuteDirect('call twice(21, @y)');
  Print('twice(21) = ' + ScalarOf(C, 'select @y') + ', first name: ' + ScalarOf(C, 'select name from people where id = 1'));

  // Sequences.
  C.ExecuteDirect('create sequence people_seq');
  PrintSequence(C, 'people_seq', 2);

  // The catalog.
  PrintCatalog(C, 'people', True, True);

  // The server ends this connection in the middle of a query.
  Id := ScalarOf(C, 'select connection_id()');
  ShellExecute(0, 'open', '/bin/sh', '-c "sleep 1; mariadb --no-defaults -h 127.0.0.1 -P ' + IntToStr(SqlPort)
    + ' -u ' + SqlUser + ' -p' + SqlPassword + ' -e ''kill ' + Id + '''"', '', 0);
  try
    C.ExecuteDirect('select sleep(30)');
    Print('killed: ' + ScalarOf(C, 'select 1'));
  except
    on E: Exception do Print('killed: ' + YesNo(Pos('SQL Error', E.Message) = 1));
  end;
  Print('ping: ' + YesNo(C.Ping));
  C2 := NewConnection;
  C2.Connect;
  Print('next connection: ' + ScalarOf(C2, 'select 1'));

  C3 := NewConnection;
  C3.Connect;
  C2.ExecuteDirect('create table w (id integer primary key, v integer) engine=innodb');
  C2.ExecuteDirect('insert into w values (1, 0)');
  C2.ExecuteDirect('set innodb_lock_wait_timeout = 1');
  C3.StartTransaction;
  C3.ExecuteDirect('update w set v = 5 where id = 1');
  C2.StartTransaction;
  C2.ExecuteDirect('insert into w values (3, 0)');
  try
    C2.ExecuteDirect('update w set v = 1 where id = 1');
    Print('lock wait: went through');
  except
    on E: Exception do Print('lock wait: ' + E.Message);
  end;
  C2.ExecuteDirect('insert into w values (4, 0)');
  C3.Rollback;
  Print('lock wait timed out: ' + CommitKept(C2, C3, 'select count(*) from w where id in (3, 4)', 2));
  C3.Free;
  C2.Free;
  P.Free;
  C.Free;
end.
