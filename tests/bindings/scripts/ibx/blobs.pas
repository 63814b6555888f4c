program blobs;
// The field classes of the IBX datasets, and blobs through TIBBlobStream:
// a 1 MB blob written from a stream and read back to a stream and a file,
// a Cyrillic text blob with a character set, the stream's modes, Finalize, Truncate, and a
// stream a script makes on its own.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  Q: TIBQuery;
  B: TIBBlobStream;
  M, S: TStringStream;
  Big: string;

function Kinds(ADataSet: TDataSet): string;
var k: Integer;
begin
  Result := '';
  for k := 0 to ADataSet.FieldCount - 1 do
    Result := Result + ADataSet.Fields.Fields[k].FieldName + ':' + ADataSet.Fields.Fields[k].ClassName + ' ';
end;

begin
  Db := NewDatabase('blobs.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table items (id integer not null primary key, name varchar(20), code char(3), price numeric(9,2), '
    + 'big bigint, ok boolean, rate double precision, data blob, note blob sub_type text character set utf8)');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into items (id, name, code, price, big, ok, rate) values (1, ''Первый'', ''abc'', 12.34, 5000000000, true, 0.5)');
  Exec(Db, 'insert into items (id, name, ok) values (2, ''Второй'', false)');
  Db.DefaultTransaction.Commit;

  Q := TIBQuery.Create(nil);
  Q.Database := Db;
  Q.SQL.Text := 'select * from items order by id';
  Q.Open;
  Print('fields: ' + Kinds(Q));
  Print('values: ' + Q.FieldByName('NAME').AsString + ' [' + Q.FieldByName('CODE').AsString + '] '
    + Q.FieldByName('PRICE').AsString + ' ' + Q.FieldByName('BIG').AsString + ' ' + Q.FieldByName('OK').AsString);

  // 1 MB from a stream.
  Big := 'abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789';
  while Length(Big) < 1048576 do Big := Big + Big;
  M := TStringStream.Create(Big);
  Q.Edit;
  B := TIBBlobStream(Q.CreateBlobStream(Q.FieldByName('DATA'), bmWrite));
  Print('class: ' + B.ClassName + ', mode: ' + IntToStr(B.Mode) + ', modified: ' + YesNo(B.Modified)
    + ', database: ' + YesNo(B.Database = Db));
  try
    B.CheckReadable;
  except
    on E: Exception do Print('write-only stream read: ' + E.ClassName + ': ' + E.Message);
  end;
  B.CheckWritable;
  B.LoadFromStream(M);
  Print('loaded: ' + IntToStr(B.Size) + ' bytes, modified: ' + YesNo(B.Modified));
  B.Finalize;
  Print('after Finalize: modified: ' + YesNo(B.Modified) + ', field: ' + IntToStr(Length(Q.FieldByName('DATA').AsString)));
  B.Free;
  // A text with a character set, written through the stream.
  B := TIBBlobStream(Q.CreateBlobStream(Q.FieldByName('NOTE'), bmWrite));
  S := TStringStream.Create('Текст в блобе: ёЁ №');
  B.LoadFromStream(S);
  B.Free;
  S.Free;
  Q.Post;
  Db.DefaultTransaction.Commit;
  Print('on the server: ' + Scalar(Db, 'select octet_length(data) from items where id = 1') + ' bytes, note: '
    + Scalar(Db, 'select note from items where id = 1') + ', characters: '
    + Scalar(Db, 'select char_length(note) from items where id = 1') + ', octets: '
    + Scalar(Db, 'select octet_length(note) from items where id = 1'));

  // Read back through a read stream, to a stream and a file.
  Q.Close;
  Q.Open;
  B := TIBBlobStream(Q.CreateBlobStream(Q.FieldByName('DATA'), bmRead));
  M.Free;
  M := TStringStream.Create('');
  B.SaveToStream(M);
  Print('read: ' + IntToStr(M.Size) + ' bytes, equal: ' + YesNo(M.DataString = Big));
  B.SaveToFile(IbxFolder + 'blob.bin');
  try
    B.CheckWritable;
  except
    on E: Exception do Print('read-only stream write: ' + E.ClassName + ': ' + E.Message);
  end;
  // Finalize of a stream for reading writes nothing.
  B.Finalize;
  Print('read stream: modified: ' + YesNo(B.Modified) + ', state: ' + IntToStr(Ord(Q.State)));
  B.Free;

  // The file into the second row's blob, cut to 1000 bytes.
  Q.Next;
  Q.Edit;
  B := TIBBlobStream(Q.CreateBlobStream(Q.FieldByName('DATA'), bmReadWrite));
  B.LoadFromFile(IbxFolder + 'blob.bin');
  B.Position := 1000;
  B.Truncate;
  Print('truncated: ' + IntToStr(B.Size));
  B.Free;
  Q.Post;
  Db.DefaultTransaction.Commit;
  Print('second row: ' + Scalar(Db, 'select octet_length(data) from items where id = 2') + ' bytes');
  Q.Close;

  // A stream made by the script: its bytes stay in memory; finalising it
  // needs a database.
  B := TIBBlobStream.Create;
  B.Mode := bmWrite;
  S := TStringStream.Create('abc');
  B.LoadFromStream(S);
  try
    B.Finalize;
  except
    on E: Exception do Print('no database: ' + E.ClassName + ': ' + E.Message);
  end;
  B.Database := Db;
  B.Finalize;
  B.Mode := bmRead;
  Print('own stream: ' + IntToStr(B.Size) + ' bytes, modified: ' + YesNo(B.Modified));
  B.Free;
  S.Free;
  M.Free;
  Q.Free;
  Db.Free;
end.
