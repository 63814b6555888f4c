program extractdb;
// The whole database extracted at once, in the order isql-fb -x gives:
// what the tables use, the tables (a computed column without its value at
// first), the headers of the PSQL routines, indexes, foreign keys, views,
// exceptions, the routines' bodies, the checks, the computed values,
// triggers, roles and grants.  The text runs in a fresh database, and
// extracting that one gives the same text again.
uses ibxconfig, ibxhelpers;
var
  Db, Db2: TIBDatabase;
  X: TIBExtract;
  Text, Text2: string;
  N: Integer;

// The whole database's text, its name written as DB.
function WholeText(X: TIBExtract; ADb: TIBDatabase): string;
begin
  X.Database := ADb;
  X.ExtractObject(eoDatabase);
  Result := StringReplace(X.Items.Text, ADb.DatabaseName, 'DB', rfReplaceAll);
end;

begin
  Db := NewDatabase('whole1.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create domain d_money as numeric(12,2) default 0 not null check (value >= 0)');
  Exec(Db, 'create domain d_name varchar(30) character set ascii');
  ExecDdl(Db, 'create domain d_slots as integer[2:4]');
  Exec(Db, 'create generator g_plain');
  Exec(Db, 'create sequence s_step start with 7 increment by 5');
  Exec(Db, 'create exception e_bad ''Плохо: ''''значение''''''');
  Exec(Db, 'declare external function f_abs double precision returns double precision by value '
    + 'entry_point ''IB_UDF_abs'' module_name ''ib_udf''');
  Exec(Db, 'declare filter f_text input_type 1 output_type -4 entry_point ''desc_filter'' module_name ''filterlib''');
  Db.DefaultTransaction.Commit;
  // A function that a computed column reads, made after the table.
  ExecDdl(Db, 'create table goods (id integer not null primary key, name d_name, amount d_money, code varchar(5), '
    + 'slots d_slots, grid varchar(5)[2, 0:3], constraint uq_code unique (code))');
  Exec(Db, 'create function half (x numeric(12,2)) returns numeric(12,2) as begin return x / 2; end');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'alter table goods add half_amount computed by (half(amount)), add twice computed by (amount * 2)');
  Exec(Db, 'create table "Заказы" (id integer not null, gid integer references goods (id) on delete cascade, '
    + 'qty integer check (qty > 0), constraint ck_two check (id <> gid))');
  Exec(Db, 'create index ix_name on goods (name)');
  Exec(Db, 'create unique descending index ix_amount on goods (amount, id)');
  Db.DefaultTransaction.Commit;
  // A procedure that calls one whose name comes after it; a view over a
  // view.
  Exec(Db, 'create procedure b_second (x integer) returns (y integer) as begin y = x * 2; suspend; end');
  ExecDdl(Db, 'create procedure a_first (x integer) returns (y integer) as begin select y from b_second(:x) into :y; '
    + 'suspend; end');
  Exec(Db, 'create procedure c_quiet as begin end');
  Exec(Db, 'create view v_goods (id, name, amount) as select id, name, amount from goods where amount > 0');
  Exec(Db, 'create view v_top (id) as select id from v_goods where amount > 100');
  Exec(Db, 'create trigger goods_bi for goods active before insert or update position 5 as begin '
    + 'if (new.id < 0) then exception e_bad; end');
  Exec(Db, 'create trigger on_connect active on connect as begin end');
  Exec(Db, 'create role r_reader');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'grant select on goods to r_reader');
  Exec(Db, 'grant select, insert on goods to user ivan with grant option');
  Exec(Db, 'grant select on v_top to user ivan');
  Exec(Db, 'grant execute on procedure a_first to public');
  Exec(Db, 'grant r_reader to user petr');
  Exec(Db, 'grant r_reader to olga with admin option');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into goods (id, name, amount, code) values (1, ''Tea'', 150, ''T'')');
  Db.DefaultTransaction.Commit;

  X := TIBExtract.Create(nil);
  Text := WholeText(X, Db);
  N := X.Items.Count;
  Print(Text);

  // The text in a fresh database, and that database's text.
  Db2 := NewDatabase('whole2.fdb');
  Db2.CreateDatabase;
  X.ExtractObject(eoDatabase);
  RunItems(Db2, X.Items);
  Text2 := WholeText(X, Db2);
  Print('whole database again: ' + YesNo(Text2 = Text));
  if Text2 <> Text then Print(Text2);
  Exec(Db2, 'insert into goods (id, amount) values (1, 9)');
  Print('in the fresh database: half_amount ' + Scalar(Db2, 'select half_amount from goods') + ', twice '
    + Scalar(Db2, 'select twice from goods') + ', a_first(4) ' + Scalar(Db2, 'select y from a_first(4)'));

  // With etData the rows follow their table.
  X.Database := Db;
  X.ExtractObject(eoDatabase, '', [etData]);
  Print('with rows: ' + IntToStr(X.Items.Count - N) + ' more: '
    + X.Items.Strings[X.Items.IndexOf('/* Table: GOODS, Owner: SYSDBA */') + 2]);
  X.Free;
  Db2.Free;
  Db.Free;
end.
