program batchmove;
// TIBBatchMove: rows of a query appended to a table (a duplicate key
// counted, not stopping the move), updated by their key, deleted, copied
// into a table made anew, with mappings and a record count; a move that
// stops at its first key violation.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  Src: TIBQuery;
  Dst: TIBTable;
  M: TIBBatchMove;

procedure Counts(const ATitle: string);
begin
  Print(ATitle + ': moved ' + IntToStr(M.MovedCount) + ', changed ' + IntToStr(M.ChangedCount) + ', key violations '
    + IntToStr(M.KeyViolCount) + ', problems ' + IntToStr(M.ProblemCount) + '; table: '
    + Scalar(Db, 'select list(id || ''='' || name, '' '') from (select id, name from dst order by id)'));
end;

begin
  Db := NewDatabase('batchmove.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table src (id integer not null primary key, name varchar(20), price numeric(9,2))');
  Exec(Db, 'create table dst (id integer not null primary key, name varchar(20))');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into src values (1, ''Один'', 1.5)');
  Exec(Db, 'insert into src values (2, ''Два'', 2.5)');
  Exec(Db, 'insert into src values (3, ''Три'', 3.5)');
  Exec(Db, 'insert into dst values (2, ''старое'')');
  Db.DefaultTransaction.Commit;

  Src := TIBQuery.Create(nil);
  Src.Database := Db;
  Src.SQL.Text := 'select id, name, price from src order by id';
  Dst := TIBTable.Create(nil);
  Dst.Database := Db;
  Dst.TableName := 'DST';
  M := TIBBatchMove.Create(nil);
  M.Source := Src;
  M.Destination := Dst;
  M.AbortOnKeyViol := False;
  M.Execute;
  Db.DefaultTransaction.Commit;
  Counts('append');

  M.Mode := batUpdate;
  Src.SQL.Text := 'select id, name || ''!'' as name from src order by id';
  M.Execute;
  Db.DefaultTransaction.Commit;
  Counts('update');

  M.Mode := batDelete;
  M.RecordCount := 2;
  M.Execute;
  Db.DefaultTransaction.Commit;
  Counts('delete two');

  M.Mode := batAppendUpdate;
  M.RecordCount := 0;
  M.Mappings.Add('ID');
  M.Mappings.Add('NAME=NAME');
  M.Execute;
  Db.DefaultTransaction.Commit;
  Counts('append or update');

  // A table made anew from the source's fields.
  Dst.Close;
  Dst.TableName := 'COPIED';
  M.Mappings.Clear;
  M.Mode := batCopy;
  Src.SQL.Text := 'select id, name, price from src order by id';
  M.Execute;
  Db.DefaultTransaction.Commit;
  Print('copy: moved ' + IntToStr(M.MovedCount) + ', rows: '
    + Scalar(Db, 'select list(id || ''='' || name || ''='' || price, '' '') from (select * from copied order by id)'));

  // Stopping at the first duplicate key.
  Dst.Close;
  Dst.TableName := 'DST';
  M.Mode := batAppend;
  M.AbortOnKeyViol := True;
  try
    M.Execute;
  except
    on E: Exception do Print('stopped: ' + E.ClassName + ' ' + IntToStr(EIBError(E).SQLCode) + ', key violations ' + IntToStr(M.KeyViolCount));
  end;
  Db.DefaultTransaction.Rollback;
  M.Source := nil;
  try
    M.Execute;
  except
    on E: Exception do Print('no source: ' + E.Message);
  end;
  M.Free;
  Dst.Free;
  Src.Free;
  Db.Free;
end.
