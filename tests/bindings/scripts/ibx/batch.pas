program batch;
// Rows written to a delimited file by a statement and read back into
// another table's insert, a file that GetColumn reads column by column,
// a class derived from TIBInputDelimitedFile, and files that cannot open.
uses ibxconfig, ibxhelpers;
type
  TMyInput = class(TIBInputDelimitedFile)
  end;
var
  Db: TIBDatabase;
  Q: TIBSQL;
  Outp: TIBOutputDelimitedFile;
  Inp: TIBInputDelimitedFile;
  Mine: TMyInput;
  D: TIBQuery;
  Col: string;
  R: Integer;
  S: TStringList;
begin
  Db := NewDatabase('batch.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table src (id integer, name varchar(30), amount numeric(10,2))');
  Exec(Db, 'create table dst (id integer, name varchar(30), amount numeric(10,2))');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into src values (1, ''Один'', 1.5)');
  Exec(Db, 'insert into src values (2, ''Два «два»'', null)');
  Exec(Db, 'insert into src values (3, '''', 3)');

  // Out to a file, with the titles.
  Q := TIBSQL.Create(nil);
  Q.Database := Db;
  Q.SQL.Text := 'select id, name, amount from src order by id';
  Outp := TIBOutputDelimitedFile.Create;
  Outp.Filename := IbxFolder + 'rows.txt';
  Outp.OutputTitles := True;
  Q.BatchOutput(Outp);
  Outp.Free;
  S := TStringList.Create;
  S.LoadFromFile(IbxFolder + 'rows.txt');
  Print('file: ' + S.Text);

  // Back in, skipping the titles; blanks become Null.
  Q.SQL.Text := 'insert into dst (id, name, amount) values (:id, :name, :amount)';
  Inp := TIBInputDelimitedFile.Create;
  Inp.Filename := IbxFolder + 'rows.txt';
  Inp.SkipTitles := True;
  Q.BatchInput(Inp);
  Inp.Free;
  Print('copied: ' + Scalar(Db, 'select count(*) from dst') + ', nulls: ' + Scalar(Db, 'select count(*) from dst where name is null or amount is null')
    + ', second: ' + Scalar(Db, 'select name from dst where id = 2'));

  // Column by column: the text lands in the variable.
  Mine := TMyInput.Create;
  Print('class: ' + Mine.ClassName);
  Mine.Filename := IbxFolder + 'rows.txt';
  Mine.ReadyFile;
  Col := 'unchanged';
  repeat
    R := Mine.GetColumn(Col);
    Print(IntToStr(R) + ': [' + Col + ']');
  until R = 0;
  Mine.Free;

  // A query's rows to a file with other delimiters.
  D := TIBQuery.Create(nil);
  D.Database := Db;
  D.SQL.Text := 'select name from dst where id <= :top order by id';
  D.ParamByName('top').AsInteger := 2;
  Outp := TIBOutputDelimitedFile.Create;
  Outp.Filename := IbxFolder + 'names.txt';
  Outp.RowDelimiter := ';';
  D.BatchOutput(Outp);
  Outp.Free;
  S.LoadFromFile(IbxFolder + 'names.txt');
  Print('names: ' + Trim(S.Text));
  D.Free;

  // Files that cannot be opened.
  Inp := TIBInputDelimitedFile.Create;
  Inp.Filename := IbxFolder + 'missing/none.txt';
  try
    Q.BatchInput(Inp);
  except
    on E: Exception do Print('missing file: ' + E.ClassName);
  end;
  Inp.Free;
  Outp := TIBOutputDelimitedFile.Create;
  Outp.Filename := IbxFolder + 'missing/none.txt';
  Q.SQL.Text := 'select id from src';
  try
    Q.BatchOutput(Outp);
  except
    on E: Exception do Print('unwritable file: ' + E.ClassName);
  end;
  Outp.Free;
  Q.Free;
  S.Free;
  Db.Free;
end.
