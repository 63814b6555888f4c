program extract;
// The DDL of a table, extracted from the system tables, recreates an equal
// table in a fresh database; generators too; types named one by one.
uses ibxconfig, ibxhelpers;
var
  Db, Db2: TIBDatabase;
  X, X2: TIBExtract;
  Ddl: string;
begin
  Db := NewDatabase('extract1.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table "Люди" (id integer not null, name varchar(40) default ''никто'' not null, amount numeric(12,2), '
    + 'rate decimal(9,3), born date, stamp timestamp, flag boolean, note blob sub_type text, data blob, code char(3), '
    + 'big bigint, small smallint, f double precision, constraint pk_people primary key (id, code))');
  Exec(Db, 'create generator g_people');
  Db.DefaultTransaction.Commit;
  X := TIBExtract.Create(nil);
  X.Database := Db;
  X.ExtractObject(eoTable, '"Люди"');
  Ddl := X.Items.Text;
  Print(Ddl);
  X.ExtractObject(eoGenerator);
  Print(X.Items.Text);
  Print('types: ' + X.GetFieldType(8, 0, 0, 4, 0, 0) + ', ' + X.GetFieldType(16, 1, -2, 8, 18, 0) + ', ' + X.GetFieldType(37, 0, 0, 160, 0, 40)
    + ', ' + X.GetCharacterSets(4, 0, False));
  try
    X.ExtractObject(eoTable, 'NO_SUCH');
  except
    on E: Exception do Print('missing: ' + E.Message);
  end;

  // The same table in a fresh database.
  Db2 := NewDatabase('extract2.fdb');
  Db2.CreateDatabase;
  Exec(Db2, Ddl);
  Db2.DefaultTransaction.Commit;
  X2 := TIBExtract.Create(nil);
  X2.Database := Db2;
  X2.ExtractObject(eoTable, '"Люди"');
  Print('equal: ' + YesNo(X2.Items.Text = Ddl));
  X2.Free;
  X.Free;
  Db2.Free;
  Db.Free;
end.
