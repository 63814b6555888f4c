program extract;
// The DDL of a table, extracted from the system tables, recreates an equal
// table in a fresh database; generators too; types named one by one; the
// other objects (domains, exceptions, views, procedures, triggers,
// indexes, roles, grants, external and PSQL functions, blob filters) in
// the form isql-fb -x gives them; the rows of a table as INSERT statements
// that give the same rows in the fresh database.
uses ibxconfig, ibxhelpers;
var
  Db, Db2: TIBDatabase;
  X, X2: TIBExtract;
  Ddl, Text: string;

// The text of the objects of a type (all for an empty name).
procedure PrintExtract(X: TIBExtract; AType: TExtractObjectTypes; const AName: string);
begin
  X.ExtractObject(AType, AName);
  Print(X.Items.Text);
end;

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

  // External and PSQL functions, blob filters: their text, and the same
  // objects again from it in the second database.
  Exec(Db, 'declare external function f_abs double precision returns double precision by value '
    + 'entry_point ''IB_UDF_abs'' module_name ''ib_udf''');
  Exec(Db, 'declare external function f_sub cstring(255) character set none, smallint, integer null '
    + 'returns cstring(255) character set none free_it entry_point ''IB_UDF_substr'' module_name ''ib_udf''');
  Exec(Db, 'declare external function f_ref date, numeric(9,2) by descriptor returns parameter 1 '
    + 'entry_point ''x'' module_name ''y''');
  Exec(Db, 'declare external function f_none returns integer by descriptor entry_point ''x'' module_name ''y''');
  Exec(Db, 'create function twice_s (x integer, s varchar(10) not null = ''a'') returns varchar(40) '
    + 'as begin return s || x * 2; end');
  Exec(Db, 'create function noarg returns integer as begin return 1; end');
  Exec(Db, 'declare filter f_text input_type 1 output_type -4 entry_point ''desc_filter'' module_name ''filterlib''');
  Exec(Db, 'declare filter "f_low" input_type -2 output_type 1 entry_point ''two'' module_name ''filterlib''');
  Db.DefaultTransaction.Commit;
  PrintExtract(X, eoFunction, '');
  PrintExtract(X, eoFunction, 'twice_s');
  PrintExtract(X, eoBLOBFilter, '');
  PrintExtract(X, eoBLOBFilter, '"f_low"');
  try
    X.ExtractObject(eoFunction, 'NO_FUNCTION');
  except
    on E: Exception do Print('missing function: ' + E.Message);
  end;
  try
    X.ExtractObject(eoBLOBFilter, 'NO_FILTER');
  except
    on E: Exception do Print('missing filter: ' + E.Message);
  end;
  X.ExtractObject(eoFunction);
  Ddl := X.Items.Text;
  RunItems(Db2, X.Items);
  X.ExtractObject(eoBLOBFilter);
  Ddl := Ddl + X.Items.Text;
  RunItems(Db2, X.Items);
  X2 := TIBExtract.Create(nil);
  X2.Database := Db2;
  X2.ExtractObject(eoFunction);
  Text := X2.Items.Text;
  X2.ExtractObject(eoBLOBFilter);
  Print('functions and filters equal: ' + YesNo(Text + X2.Items.Text = Ddl));

  // The rows of a table as INSERT statements: quotes, Cyrillic, nulls,
  // exact and floating numbers, dates, Booleans, text and binary blobs;
  // run in the second database they give the same rows.
  Exec(Db, 'create table mix (id integer not null primary key, name varchar(20), cname char(4), price numeric(10,2), '
    + 'big numeric(18,4), d date, t time, ts timestamp, f float, x double precision, ok boolean, '
    + 'memo blob sub_type text, bin blob sub_type binary, raw char(3) character set octets, small smallint, '
    + 'huge bigint, calc computed by (id * 2))');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into mix (id, name, cname, price, big, d, t, ts, f, x, ok, memo, bin, raw, small, huge) values '
    + '(1, ''It''''s "Люди"'', ''ab'', 12.5, -12345678901234.5678, ''2024-01-02'', ''10:11:12.3456'', '
    + '''2024-02-29 23:59:59.0001'', 0.1, 0.1e0 + 0.2e0, true, ''строка'' || ascii_char(10) || ''две'', '
    + 'x''00FF10'', x''414243'', -5, 9223372036854775807)');
  Exec(Db, 'insert into mix (id) values (2)');
  Exec(Db, 'insert into mix (id, ok, x, memo) values (3, false, 1e300, '''')');
  Db.DefaultTransaction.Commit;
  PrintExtract(X, eoData, 'mix');
  Ddl := X.Items.Text;
  X.ExtractObject(eoTable, 'MIX', [etData]);
  Print(X.Items.Strings[0]);
  Print('table and rows: ' + IntToStr(X.Items.Count) + ' items, the last: ' + X.Items.Strings[X.Items.Count - 1]);
  RunItems(Db2, X.Items);
  X2.ExtractObject(eoData);
  Print('rows equal: ' + YesNo(X2.Items.Text = Ddl));
  X.ExtractObject(eoData);
  Print('rows of every table: ' + IntToStr(X.Items.Count));
  try
    X.ExtractObject(eoData, 'NO_TABLE');
  except
    on E: Exception do Print('missing table: ' + E.Message);
  end;

  // Unique keys in the table, foreign keys and checks apart (by name when
  // the script named them), and the same constraints again from the text.
  Exec(Db, 'create table m (id integer not null primary key, code varchar(5) not null, constraint uq_code unique (code))');
  Exec(Db, 'create table d (id integer not null, mid integer references m (id) on delete cascade, code varchar(5), '
    + 'qty integer check (qty > 0), constraint fk_code foreign key (code) references m (code) on update set null, '
    + 'constraint ck_two check (id <> mid))');
  Db.DefaultTransaction.Commit;
  PrintExtract(X, eoTable, 'M');
  PrintExtract(X, eoForeign, 'D');
  PrintExtract(X, eoChecks, '');
  X.ExtractObject(eoTable, 'M');
  RunItems(Db2, X.Items);
  X.ExtractObject(eoTable, 'D');
  RunItems(Db2, X.Items);
  X.ExtractObject(eoForeign);
  Ddl := X.Items.Text;
  RunItems(Db2, X.Items);
  X.ExtractObject(eoChecks);
  Ddl := Ddl + X.Items.Text;
  RunItems(Db2, X.Items);
  X2.ExtractObject(eoForeign);
  Text := X2.Items.Text;
  X2.ExtractObject(eoChecks);
  Print('constraints equal: ' + YesNo(Text + X2.Items.Text = Ddl));
  X2.Free;
  X.Free;
  Db2.Free;
  Db.Free;
end.
