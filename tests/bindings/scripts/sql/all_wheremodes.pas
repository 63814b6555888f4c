program all_wheremodes;
// Each WhereMode and UpdateMode against a row another connection changed
// since the query read it, one column at a time (an integer, a double, an
// exact number, a text changed only in case, a long text given a trailing
// blank, a date, a moment, a blob): the post of an edit of another column either
// raises "Record not found or changed by another user" or leaves the other
// change as it is; key-only with every column written raises too (it would
// write the old value back).  Unchanged rows post in every mode.  Runs on
// every engine.
uses sqlconfig, sqlhelpers;
var
  C, Other: TZConnection;
  Q: TZQuery;

// A blob's literal (SQLite keeps a quoted text as a text).
function Bytes(const AText: string): string;
begin
  if SqlKind = 'sqlite' then Result := 'cast(''' + AText + ''' as blob)' else Result := '''' + AText + '''';
end;

procedure Reset;
begin
  Other.ExecuteDirect('update w set i = 5, f = 0.1, n = 12.34, s = ''abc'', t = ''long text'', d = ''2024-05-01'', '
    + 'ts = ''2024-05-01 10:00:00.000'', b = ' + Bytes('abc') + ', note = '''' where id = 1');
end;

function NewValue(const AColumn: string): string;
begin
  if AColumn = 'i' then Result := '6'
  else if AColumn = 'f' then Result := '0.25'
  else if AColumn = 'n' then Result := '12.35'
  else if AColumn = 's' then Result := '''ABC'''
  else if AColumn = 't' then Result := '''long text '''
  else if AColumn = 'd' then Result := '''2024-05-02'''
  else if AColumn = 'b' then Result := Bytes('abd')
  else Result := '''2024-05-01 10:00:01.000''';
end;

// Whether the row holds the other connection's change of AColumn.
function Kept(const AColumn: string): Boolean;
begin
  if AColumn = 's' then Result := ScalarOf(Other, 'select s from w where id = 1') = 'ABC'
  else if AColumn = 't' then Result := ScalarOf(Other, 'select t from w where id = 1') = 'long text '
  else if AColumn = '' then Result := True
  else Result := ScalarOf(Other, 'select count(*) from w where id = 1 and ' + AColumn + ' = ' + NewValue(AColumn)) = '1';
end;

procedure Attempt(const AColumn: string; AWhere: TZWhereMode; AUpdate: TZUpdateMode);
var Line: string;
begin
  Reset;
  Q.Close;
  Q.WhereMode := AWhere;
  Q.UpdateMode := AUpdate;
  Q.Open;
  if AColumn <> '' then Other.ExecuteDirect('update w set ' + AColumn + ' = ' + NewValue(AColumn) + ' where id = 1');
  if AWhere = wmWhereAll then Line := 'all' else Line := 'key';
  if AUpdate = umUpdateAll then Line := Line + '/all' else Line := Line + '/changed';
  if AColumn = '' then Line := 'none ' + Line else Line := AColumn + ' ' + Line;
  Q.Edit;
  Q.FieldByName('note').AsString := 'edited';
  try
    Q.Post;
    Line := Line + ': saved';
  except
    on E: Exception do
    begin
      Line := Line + ': ' + E.Message;
      Q.Cancel;
    end;
  end;
  Print(Line + ', the change kept: ' + YesNo(Kept(AColumn)) + ', edited: '
    + ScalarOf(Other, 'select count(*) from w where note = ''edited'''));
end;

procedure Each(const AColumn: string);
begin
  Attempt(AColumn, wmWhereKeyOnly, umUpdateChanged);
  Attempt(AColumn, wmWhereKeyOnly, umUpdateAll);
  Attempt(AColumn, wmWhereAll, umUpdateChanged);
  Attempt(AColumn, wmWhereAll, umUpdateAll);
end;

begin
  C := NewConnection;
  C.Connect;
  Other := NewConnection;
  Other.Connect;
  C.ExecuteDirect('create table w (id integer not null primary key, i integer, f double precision, n numeric(10,2), '
    + 's varchar(20), t ' + SqlText + ', d date, ts ' + SqlTimestamp + ', b ' + SqlBlob + ', note varchar(40))');
  C.ExecuteDirect('insert into w (id) values (1)');
  C.ExecuteDirect('insert into w (id) values (2)');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, i, f, n, s, t, d, ts, b, note from w where id = 1';
  Each('');
  Each('i');
  Each('f');
  Each('n');
  Each('s');
  Each('t');
  Each('d');
  Each('ts');
  Each('b');
  Q.Free;
  Other.Free;
  C.Free;
end.
