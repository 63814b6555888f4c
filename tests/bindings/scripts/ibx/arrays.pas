program arrays;
// Array columns: the extracted DDL gives their bounds (GetArrayField too);
// a statement's column of an array type says so (SQLType 540, a text
// field) and reads as "(Array)" when the row has one, null when not; a
// dataset shows it as a read-only text, edits and deletes rows (a table
// without a key too) without writing it; the rows extracted as INSERT
// statements leave it out, since SQL has no literal for an array.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  X: TIBExtract;
  S: TIBSQL;
  Q: TIBDataSet;

begin
  Db := NewDatabase('arrays.fdb');
  Db.CreateDatabase;
  ExecDdl(Db, 'create domain d_week as smallint[7]');
  ExecDdl(Db, 'create table a (id integer not null primary key, name varchar(10), v integer[3], '
    + 'grid varchar(5)[2, 0:3], w d_week)');
  ExecDdl(Db, 'create table nokey (id integer, v double precision[-1:1])');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into a (id, name) values (1, ''один'')');
  Exec(Db, 'insert into a (id, name) values (2, ''два'')');
  Exec(Db, 'insert into nokey (id) values (5)');
  Db.DefaultTransaction.Commit;

  X := TIBExtract.Create(nil);
  X.Database := Db;
  X.ExtractObject(eoTable, 'A');
  Print(X.Items.Text);
  X.ExtractObject(eoDomain, 'D_WEEK');
  Print(X.Items.Text);
  X.ExtractObject(eoTable, 'NOKEY');
  Print(X.Items.Text);
  Print('bounds: ' + X.GetArrayField(Scalar(Db, 'select rdb$field_source from rdb$relation_fields where '
    + 'rdb$relation_name = ''A'' and rdb$field_name = ''GRID''')) + ' ' + X.GetArrayField('D_WEEK')
    + ', none: "' + X.GetArrayField('NO_FIELD') + '"');
  X.ExtractObject(eoData, 'A');
  Print(X.Items.Text);

  // A statement's array column.
  S := TIBSQL.Create(nil);
  S.Database := Db;
  S.SQL.Text := 'select id, v from a order by id';
  S.ExecQuery;
  Print('column: SQLType ' + IntToStr(S.Fields[1].SQLType) + ', null ' + YesNo(S.Fields[1].IsNull)
    + ', text "' + S.Fields[1].AsString + '"');
  S.Close;
  S.Free;

  // A dataset over the table: the array fields are read-only texts; an
  // edit and a deletion go through without them.
  Q := TIBDataSet.Create(nil);
  Q.Database := Db;
  Q.SelectSQL.Text := 'select id, name, v, grid from a order by id';
  Q.Open;
  Print('field: ' + Q.FieldByName('V').ClassName + ', read-only ' + YesNo(Q.FieldByName('V').ReadOnly)
    + ', null ' + YesNo(Q.FieldByName('V').IsNull));
  Q.Edit;
  Q.FieldByName('NAME').AsString := 'первый';
  Q.Post;
  Q.Last;
  Q.Delete;
  Q.Append;
  Q.FieldByName('ID').AsInteger := 3;
  Q.FieldByName('NAME').AsString := 'три';
  Q.Post;
  Db.DefaultTransaction.Commit;
  Print('server: ' + Scalar(Db, 'select list(id || ''='' || name, '' '') from (select id, name from a order by id)'));
  Q.Close;
  Q.SelectSQL.Text := 'select id, v from nokey';
  Q.Open;
  Q.Edit;
  Q.FieldByName('ID').AsInteger := 6;
  Q.Post;
  Db.DefaultTransaction.Commit;
  Print('without a key: ' + Scalar(Db, 'select list(id) from nokey'));
  Q.Delete;
  Db.DefaultTransaction.Commit;
  Print('deleted: ' + Scalar(Db, 'select count(*) from nokey'));
  Q.Free;
  X.Free;
  Db.Free;
end.
