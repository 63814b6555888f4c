program tables;
// TIBTable's own members: a table made from field definitions,
// indexes added and dropped, the fields the rows are ordered by, a row
// found again in a second table of the same database table, and the
// master-detail link lists.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  T, T2: TIBTable;
  L: TStringList;
  M, D: TList;
  F: TField;

procedure Names(const ATitle: string);
begin
  T.GetIndexNames(L);
  Print(ATitle + ': ' + L.CommaText);
end;

begin
  Db := NewDatabase('tables.fdb');
  Db.CreateDatabase;
  T := TIBTable.Create(nil);
  T.Database := Db;
  T.TableName := 'Товары';
  Print('exists before: ' + YesNo(T.Exists));
  T.FieldDefs.AddSizeR('ID', ftInteger, 0, True);
  T.FieldDefs.AddSize('NAME', ftString, 30);
  T.FieldDefs.AddSize('CODE', ftFixedChar, 4);
  T.FieldDefs.Add('PRICE', ftCurrency);
  T.FieldDefs.Add('BORN', ftDate);
  T.FieldDefs.Add('OK', ftBoolean);
  T.FieldDefs.Add('NOTE', ftMemo);
  T.CreateTable;
  Db.DefaultTransaction.Commit;
  T.AddIndex('PK_GOODS', 'ID', [ixPrimary]);
  T.AddIndex('BY_NAME', 'NAME', [ixUnique]);
  Db.DefaultTransaction.Commit;
  Print('exists after: ' + YesNo(T.Exists));
  Print('columns: ' + Scalar(Db, 'select list(trim(rf.rdb$field_name) || '' '' || f.rdb$field_type || '' '' || coalesce(rf.rdb$null_flag, 0), '', '') '
    + 'from (select rdb$field_name, rdb$field_source, rdb$null_flag from rdb$relation_fields where rdb$relation_name = ''ТОВАРЫ'' order by rdb$field_position) rf '
    + 'join rdb$fields f on f.rdb$field_name = rf.rdb$field_source'));
  L := TStringList.Create;
  Names('indexes');

  // More indexes: descending over two fields, then dropped again; the
  // primary key's index drops its constraint.
  T.AddIndex('BY_PRICE', 'PRICE;BORN', [], 'PRICE');
  T.AddIndex('BY_CODE', 'CODE', [ixUnique]);
  Db.DefaultTransaction.Commit;
  Names('added');
  Print('descending: ' + Scalar(Db, 'select rdb$index_type from rdb$indices where rdb$index_name = ''BY_PRICE''')
    + ', unique: ' + Scalar(Db, 'select rdb$unique_flag from rdb$indices where rdb$index_name = ''BY_CODE'''));
  T.DeleteIndex('BY_CODE');
  T.DeleteIndex('PK_GOODS');
  Db.DefaultTransaction.Commit;
  Names('dropped');
  try
    T.DeleteIndex('NO_SUCH');
  except
    on E: Exception do Print('missing index: ' + E.ClassName + ' ' + IntToStr(EIBError(E).SQLCode));
  end;
  Db.DefaultTransaction.Rollback;
  T.AddIndex('PK_AGAIN', 'ID', [ixPrimary]);
  Db.DefaultTransaction.Commit;
  Names('primary again');

  Exec(Db, 'insert into "ТОВАРЫ" (id, name, price) values (1, ''Чай'', 3.5)');
  Exec(Db, 'insert into "ТОВАРЫ" (id, name, price) values (2, ''Кофе'', 7.25)');
  Exec(Db, 'insert into "ТОВАРЫ" (id, name, price) values (3, ''Какао'', 5)');
  Db.DefaultTransaction.Commit;

  // Ordered by a field list: the index fields.
  T.IndexFieldNames := 'PRICE';
  T.Open;
  Print('index fields: ' + IntToStr(T.IndexFieldCount) + ' ' + T.IndexFields[0].FieldName + ', first: ' + T.FieldByName('NAME').AsString);
  try
    F := T.IndexFields[1];
  except
    on E: Exception do Print('index field 1: ' + E.ClassName + ': ' + E.Message);
  end;

  // The same row in a second table.
  T2 := TIBTable.Create(nil);
  T2.Database := Db;
  T2.TableName := 'Товары';
  T2.Open;
  T2.Locate('ID', 2, []);
  T.GotoCurrent(T2);
  Print('goto current: ' + T.FieldByName('NAME').AsString);
  // Writing an index field takes the other field's value.
  T.Edit;
  T.IndexFields[0] := T2.FieldByName('ID');
  T.Post;
  Db.DefaultTransaction.Commit;
  Print('price now: ' + Scalar(Db, 'select price from "ТОВАРЫ" where id = 2'));
  T2.TableName := 'RDB$DATABASE';
  T2.Open;
  try
    T.GotoCurrent(T2);
  except
    on E: Exception do Print('other table: ' + E.ClassName + ': ' + E.Message);
  end;
  T2.Free;

  M := TList.Create;
  D := TList.Create;
  M.Add(T);
  T.GetDetailLinkFields(M, D);
  Print('link fields: ' + IntToStr(M.Count) + ' ' + IntToStr(D.Count));
  M.Free;
  D.Free;

  // A table with nothing to make it from, and a name that needs quotes.
  T.Close;
  T.FieldDefs.Clear;
  T.TableName := 'EMPTY';
  try
    T.CreateTable;
  except
    on E: Exception do Print('no definitions: ' + E.ClassName + ': ' + E.Message);
  end;
  T.TableName := '"a""b"';
  T.FieldDefs.Add('X', ftInteger);
  T.CreateTable;
  Db.DefaultTransaction.Commit;
  Print('quoted: ' + YesNo(T.Exists));
  T.DeleteTable;
  Db.DefaultTransaction.Commit;
  Print('deleted: ' + YesNo(T.Exists));
  L.Free;
  T.Free;
  Db.Free;
end.
