program sqlite_components;
// The other components on an SQLite file: a table by name, an update
// object's own statements, a stored procedure's refusal, a sequence, the
// catalog, the SQL monitor's trace (which never holds the password), a
// script of several statements and a sorted, filtered query.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  T: TZTable;
  Q: TZQuery;
  U: TZUpdateSQL;
  S: TZSequence;
  Mon: TZSQLMonitor;
  P: TZSQLProcessor;
  L: TStringList;
  Trace: string;

// The names of the rows from the current one on.
function NamesOf(Q: TZQuery): string;
begin
  Result := '';
  while not Q.Eof do
  begin
    Result := Result + Q.FieldByName('name').AsString + ' ';
    Q.Next;
  end;
end;

function Scalar(const ASQL: string): string;
begin
  Result := ScalarOf(C, ASQL);
end;

begin
  Mon := TZSQLMonitor.Create(nil);
  Mon.FileName := SqlDir + 'trace.log';
  Mon.Active := True;
  C := TZConnection.Create(nil);
  C.Protocol := SqlProtocol;
  C.Database := SqlDatabase;
  C.User := 'someone';
  C.Password := 'hidden-pass-42';
  C.Connect;

  P := TZSQLProcessor.Create(nil);
  P.Connection := C;
  P.Script.Text := 'create table items (id integer primary key autoincrement, name varchar(30), qty integer);'#10
    + '-- a comment; with a semicolon'#10
    + 'insert into items (name, qty) values (''груша'', 5);'#10
    + 'insert into items (name, qty) values (''apple;pie'', 2);'#10
    + 'insert into items (name, qty) values (''Яблоко'', 9);'#10
    + 'create table log (what varchar(60))';
  Print('statements: ' + IntToStr(P.StatementCount));
  P.Execute;

  // A table by name: edits go back by the primary key.
  T := TZTable.Create(nil);
  T.Connection := C;
  T.TableName := 'items';
  T.Open;
  Print('table rows: ' + IntToStr(T.RecordCount));
  T.Locate('name', 'груша', []);
  T.Edit;
  T.FieldByName('qty').AsInteger := 6;
  T.Post;
  Print('qty on the server: ' + Scalar('select qty from items where name = ''груша'''));
  T.Close;

  // An update object's own statement replaces the generated one.
  U := TZUpdateSQL.Create(nil);
  U.ModifySQL.Text := 'insert into log (what) values (:OLD_name || '' -> '' || :name)';
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.UpdateObject := U;
  Q.SQL.Text := 'select id, name, qty from items';
  Q.Open;
  Q.Locate('id', 2, []);
  Q.Edit;
  Q.FieldByName('name').AsString := 'pie';
  Q.Post;
  Print('update object: ' + Scalar('select what from log') + ', table keeps ' + Scalar('select name from items where id = 2'));
  Q.Close;
  Q.UpdateObject := nil;

  // Sorted and filtered by the dataset, not by the statement.
  Q.IndexFieldNames := 'qty DESC';
  Q.Open;
  Print('by qty: ' + NamesOf(Q));
  Q.Filter := 'qty > 5';
  Q.Filtered := True;
  Q.First;
  Print('filtered: ' + NamesOf(Q));
  Q.Close;

  // The autoincrement counter serves as the sequence.
  S := TZSequence.Create(nil);
  S.Connection := C;
  S.SequenceName := 'items';
  Print('current: ' + IntToStr(S.GetCurrentValue));
  Print('next: ' + IntToStr(S.GetNextValue));

  // The catalog.
  L := TStringList.Create;
  C.GetTableNames('', L);
  Print('tables: ' + L.CommaText);
  PrintColumns(C, 'items', False);

  // The trace names what ran, never the password.
  C.Disconnect;
  Mon.Save;
  L.LoadFromFile(SqlDir + 'trace.log');
  Trace := L.Text;
  Print('traced: ' + YesNo(Pos('insert into items', Trace) > 0) + ', connect: ' + YesNo(Pos('someone', Trace) > 0)
    + ', password: ' + YesNo(Pos('hidden-pass-42', Trace) > 0));
  L.Free;
  S.Free;
  Q.Free;
  U.Free;
  T.Free;
  P.Free;
  C.Free;
  Mon.Free;
end.
