program all_readonly;
// A read-only connection refuses every change: statements (inserts, an
// update, a new table), in a transaction too, and its datasets' edits; set
// while it is connected too, and lifted again.  Runs on every engine.
uses sqlconfig, sqlhelpers;
var
  C, Writer: TZConnection;
  Q: TZQuery;

procedure Attempt(const AWhat, ASQL: string);
begin
  try
    C.ExecuteDirect(ASQL);
    Print(AWhat + ': went through');
  except
    Print(AWhat + ': refused');
  end;
end;

procedure Rows(const AWhat: string);
begin
  Print(AWhat + ': ' + ScalarOf(Writer, 'select count(*) from t') + ' rows');
end;

begin
  Writer := NewConnection;
  Writer.Connect;
  Writer.ExecuteDirect('create table t (id integer not null primary key, v integer)');
  Writer.ExecuteDirect('insert into t (id, v) values (1, 1)');
  C := NewConnection;
  C.ReadOnly := True;
  C.Connect;
  Attempt('insert', 'insert into t (id, v) values (2, 2)');
  Attempt('update', 'update t set v = 5');
  Attempt('new table', 'create table u (id integer)');
  C.StartTransaction;
  Attempt('insert in a transaction', 'insert into t (id, v) values (3, 3)');
  C.Rollback;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, v from t';
  Q.Open;
  try
    Q.Edit;
    Q.FieldByName('v').AsInteger := 7;
    Q.Post;
    Print('edit: went through');
  except
    on E: Exception do Print('edit: ' + E.Message);
  end;
  try
    Q.Append;
    Print('append: went through');
    Q.Cancel;
  except
    on E: Exception do Print('append: ' + E.Message);
  end;
  Rows('read only');
  C.ReadOnly := False;
  Attempt('writable again', 'insert into t (id, v) values (4, 4)');
  Q.Close;
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsInteger := 8;
  Q.Post;
  Print('edited: ' + ScalarOf(Writer, 'select v from t where id = 1'));
  C.ReadOnly := True;
  Attempt('read only while connected', 'insert into t (id, v) values (5, 5)');
  Rows('in the end');
  Q.Free;
  C.Free;
  Writer.Free;
end.
