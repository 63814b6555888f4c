program pg_params;
// PostgreSQL gets each parameter with its type: dates and timestamps in
// interval arithmetic, booleans, blobs as bytea, an update object's
// ":OLD_amount + 1", and a statement run again with a value of another
// type (prepared again for it).  Texts stay untyped, so a json column and
// a date column take them.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  U: TZUpdateSQL;

procedure Open(const ASQL: string);
begin
  Q.Close;
  Q.SQL.Text := ASQL;
end;

procedure Show(const AWhat: string);
begin
  try
    Q.Open;
    Print(AWhat + ': ' + Q.FieldByName('r').AsString);
  except
    on E: Exception do Print(AWhat + ': ' + FirstLine(E.Message));
  end;
end;

begin
  C := NewConnection;
  C.Connect;
  Q := TZQuery.Create(nil);
  Q.Connection := C;

  Open('select :d + interval ''1 day'' as r');
  Q.ParamByName('d').AsDateTime := EncodeDate(2024, 2, 28) + EncodeTime(23, 30, 0, 0);
  Show('timestamp + 1 day');
  Open('select :d + 1 as r');
  Q.ParamByName('d').AsDate := EncodeDate(2024, 2, 28);
  Show('date + 1');
  Open('select case when :b then ''да'' else ''нет'' end as r');
  Q.ParamByName('b').AsBoolean := True;
  Show('boolean');
  Open('select octet_length(:b) as r');
  Q.ParamByName('b').AsBlob := 'a' + #0 + 'b' + #255;
  Show('bytea length');
  Open('select :t || ''!'' as r');
  Q.ParamByName('t').AsString := 'Привет';
  Show('text');

  // The same statement again with a float after an integer.
  Open('select :a + 1 as r');
  Q.ParamByName('a').AsInteger := 1;
  Show('integer');
  Q.Close;
  Q.ParamByName('a').AsInteger := 2;
  Show('integer again');
  Q.Close;
  Q.ParamByName('a').AsFloat := 2.25;
  Show('float after integers');

  // Texts into a json and a date column.
  C.ExecuteDirect('create table docs (id integer primary key, body json, day date, amount numeric(10,2))');
  Open('insert into docs values (1, :j, :d, 10.5)');
  Q.ParamByName('j').AsString := '{"имя": "Анна"}';
  Q.ParamByName('d').AsString := '2024-03-01';
  Q.ExecSQL;
  Print('json and date from texts: ' + ScalarOf(C, 'select (body->>''имя'') || '' '' || day from docs'));

  // An update object whose statement computes from the old value.
  U := TZUpdateSQL.Create(nil);
  U.ModifySQL.Text := 'update docs set amount = :OLD_amount + 1 where id = :OLD_id';
  Open('select id, amount from docs');
  Q.UpdateObject := U;
  Q.Open;
  Q.Edit;
  Q.FieldByName('amount').AsCurrency := 99;
  try
    Q.Post;
    Print('update object: ' + ScalarOf(C, 'select amount from docs'));
  except
    on E: Exception do Print('update object: ' + FirstLine(E.Message));
  end;
  Q.Free;
  U.Free;
  C.Free;
end.
