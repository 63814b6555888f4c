program extract;
// The DDL of a table, extracted from the system tables, recreates an equal
// table in a fresh database; generators too; types named one by one; the
// other objects (domains, exceptions, views, procedures, triggers,
// indexes, roles, grants) in the form isql-fb -x gives them.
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

  // The other objects.
  Exec(Db, 'create domain d_money as numeric(12,2) default 0 not null check (value >= 0)');
  Exec(Db, 'create domain d_name varchar(30)');
  Exec(Db, 'create exception e_bad ''Плохо: ''''значение''''''');
  Exec(Db, 'create table goods (id integer not null primary key, name d_name, amount d_money)');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'create index ix_name on goods (name)');
  Exec(Db, 'create unique descending index ix_amount on goods (amount, id)');
  Exec(Db, 'create view v_goods (id, name) as select id, name from goods where amount > 0');
  Exec(Db, 'create procedure twice (x integer, s varchar(10)) returns (y integer, t varchar(20)) as begin y = x * 2; t = s || s; suspend; end');
  Exec(Db, 'create trigger goods_bi for goods active before insert or update position 5 as begin if (new.id < 0) then exception e_bad; end');
  Exec(Db, 'create trigger on_connect active on connect as begin end');
  Exec(Db, 'create role r_reader');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'grant select on goods to r_reader');
  Exec(Db, 'grant select, insert on goods to user ivan with grant option');
  Exec(Db, 'grant execute on procedure twice to public');
  Db.DefaultTransaction.Commit;
  X.ExtractObject(eoDomain);
  Print(X.Items.Text);
  X.ExtractObject(eoException, 'e_bad');
  Print(X.Items.Text);
  X.ExtractObject(eoView);
  Print(X.Items.Text);
  X.ExtractObject(eoProcedure, 'TWICE');
  Print(X.Items.Text);
  X.ExtractObject(eoTrigger);
  Print(X.Items.Text);
  X.ExtractObject(eoIndexes);
  Print(X.Items.Text);
  X.ExtractObject(eoRole);
  Print(X.Items.Text);
  X.ExtractObject(eoTable, 'GOODS', [etIndex, etGrant]);
  Print(X.Items.Text);
  X.ExtractObject(eoProcedure, '', [etGrant]);
  Print('procedure grants: ' + X.Items.Strings[X.Items.Count - 1]);
  try
    X.ExtractObject(eoView, 'NO_VIEW');
  except
    on E: Exception do Print('missing view: ' + E.Message);
  end;
  try
    X.ExtractObject(eoData);
  except
    on E: Exception do Print('data: ' + E.Message);
  end;
  X.Free;
  Db2.Free;
  Db.Free;
end.
