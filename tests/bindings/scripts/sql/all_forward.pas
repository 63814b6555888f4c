program all_forward;
// A unidirectional read-only query reads its rows as it moves instead of
// keeping them: a walk over 3000 rows (Cyrillic texts, blobs, Nulls),
// RecordCount as the rows read so far, no record numbers, First after a
// move running the statement again (it sees a row added since), the moves
// a forward-only dataset refuses, and a second walk after Close and Open.
// The outcomes of the moves are those of the platform's own unidirectional
// query.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZReadOnlyQuery;
  W: TZQuery;
  i, n: Integer;
  Sum: Int64;
  Bytes: Int64;

function YN(B: Boolean): string;
begin
  if B then Result := 'T' else Result := 'F';
end;

procedure Show(const AName: string);
begin
  Print(AName + ': id=' + Q.FieldByName('id').AsString + ' name=' + Q.FieldByName('name').AsString
    + ' blob=' + IntToStr(Length(Q.FieldByName('data').AsString)) + ' bof=' + YN(Q.Bof) + ' eof=' + YN(Q.Eof)
    + ' recno=' + IntToStr(Q.RecNo) + ' count=' + IntToStr(Q.RecordCount));
end;

procedure Try_(const AName: string; AKind: Integer);
begin
  try
    case AKind of
      1: Q.First;
      2: Q.Prior;
      3: Q.Last;
      4: Q.RecNo := 1;
      5: Q.Locate('id', 2, []);
      6: Q.Edit;
      7: Q.Filtered := True;
      8: Q.MoveBy(-1);
    end;
    Show(AName);
  except
    on E: Exception do Print(AName + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;

procedure Walk(const AName: string);
begin
  n := 0;
  Sum := 0;
  Bytes := 0;
  while not Q.Eof do
  begin
    Inc(n);
    Sum := Sum + Q.FieldByName('id').AsInteger;
    Bytes := Bytes + Length(Q.FieldByName('data').AsString);
    Q.Next;
  end;
  Print(AName + ': ' + IntToStr(n) + ' rows, ids ' + IntToStr(Sum) + ', blob bytes ' + IntToStr(Bytes)
    + ', RecordCount ' + IntToStr(Q.RecordCount));
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table items (id integer primary key, name varchar(40), data ' + SqlBlob + ')');
  W := TZQuery.Create(nil);
  W.Connection := C;
  W.SQL.Text := 'insert into items (id, name, data) values (:id, :name, :data)';
  C.StartTransaction;
  for i := 1 to 3000 do
  begin
    W.ParamByName('id').AsInteger := i;
    if i mod 3 = 0 then W.ParamByName('name').Clear
    else W.ParamByName('name').AsString := 'Строка ' + IntToStr(i);
    if i mod 2 = 0 then W.ParamByName('data').Clear
    else W.ParamByName('data').AsBlob := StringOfChar('x', i mod 100) + #0;
    W.ExecSQL;
  end;
  C.Commit;

  Q := TZReadOnlyQuery.Create(nil);
  Q.Connection := C;
  Q.UniDirectional := True;
  Q.SQL.Text := 'select id, name, data from items order by id';
  Q.Open;
  Print('IsUniDirectional: ' + YN(Q.IsUniDirectional) + ', CanModify: ' + YN(Q.CanModify));
  Show('open');
  Try_('First at the start', 1);
  Q.Next;
  Show('Next');
  Try_('First after Next', 1);
  Q.Next;
  Q.Next;
  Try_('Prior', 2);
  Try_('Last', 3);
  Try_('RecNo :=', 4);
  Try_('Locate', 5);
  Try_('Edit', 6);
  Try_('Filtered :=', 7);
  Try_('MoveBy(-1)', 8);
  Show('after the refusals');
  Walk('walk');
  Q.Next;
  Show('Next at the end');
  // First runs the statement again: the row added meanwhile is read.
  W.ParamByName('id').AsInteger := 3001;
  W.ParamByName('name').AsString := 'Последняя';
  W.ParamByName('data').AsBlob := 'ёж';
  W.ExecSQL;
  Try_('First at the end', 1);
  Walk('walk after First');
  Q.Close;
  Q.SQL.Text := 'select id, name, data from items where id > :low order by id';
  Q.ParamByName('low').AsInteger := 2990;
  Q.Open;
  Walk('walk of a parameter query');
  Q.Close;
  // Sorted by the dataset: the rows are kept (and sorted) as before.
  Q.SortedFields := 'id DESC';
  Q.Open;
  Show('sorted');
  Q.Free;
  W.Free;
  C.Free;
end.
