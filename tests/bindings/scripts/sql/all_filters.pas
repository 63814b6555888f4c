program all_filters;
// Filters over the usual columns of every engine: a bigint at its ends and
// past Integer's range, an integer at its ends, negative literals against a
// double, and texts of any length (a text column and a long varchar, memo
// fields, with Cyrillic) compared by their text as string fields are.  Each
// line gives the rows the filter keeps and, for numbers, those the
// server's where keeps (a Null compares as 0 in a filter, and matches
// nothing in a where).
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  Memo: string;
  K: Integer;

function Ids(D: TDataSet): string;
begin
  Result := '';
  D.First;
  while not D.Eof do
  begin
    Result := Result + ' ' + D.FieldByName('id').AsString;
    D.Next;
  end;
end;

function ServerIds(const ACondition: string): string;
var S: TZReadOnlyQuery;
begin
  S := TZReadOnlyQuery.Create(nil);
  S.Connection := C;
  S.SQL.Text := 'select id from ft where ' + ACondition + ' order by id';
  S.Open;
  Result := Ids(S);
  S.Free;
end;

// The rows the filter keeps with the options ('i': case-insensitive, 'n':
// no partial match), and those the server's AWhere keeps ('': none asked).
procedure Show(const AOptions, AFilter, AWhere: string);
var Line: string;
begin
  Q.Filtered := False;
  Q.FilterOptions := [];
  if Pos('i', AOptions) > 0 then Q.FilterOptions := Q.FilterOptions + [foCaseInsensitive];
  if Pos('n', AOptions) > 0 then Q.FilterOptions := Q.FilterOptions + [foNoPartialCompare];
  Line := AOptions + ' ' + AFilter + ':';
  try
    Q.Filter := AFilter;
    Q.Filtered := True;
    Line := Line + Ids(Q);
  except
    on E: Exception do Line := Line + ' ' + E.ClassName + ': ' + E.Message;
  end;
  if AWhere <> '' then Line := Line + ', server' + ServerIds(AWhere);
  Print(Line);
end;

procedure Add(AId: Integer; const AB: string; AI: Integer; AF: Double; const AText, AShort: string);
begin
  Q.Append;
  Q.FieldByName('id').AsInteger := AId;
  Q.FieldByName('b').AsString := AB;
  Q.FieldByName('i').AsInteger := AI;
  Q.FieldByName('f').AsFloat := AF;
  Q.FieldByName('t').AsString := AText;
  Q.FieldByName('lv').AsString := AText;
  Q.FieldByName('s').AsString := AShort;
  Q.Post;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table ft (id integer primary key, b bigint, i integer, f double precision, t '
    + SqlText + ', lv varchar(5000), s varchar(20))');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, b, i, f, t, lv, s from ft order by id';
  Q.Open;
  Memo := '';
  for K := 1 to 3000 do Memo := Memo + 'ж';
  Memo := Memo + 'конец';
  Add(1, '9223372036854775807', 2147483647, 1e300, 'Привет, мир', 'Привет');
  Add(2, '-9223372036854775808', -2147483648, -0.00000001, 'привет', 'привет');
  Add(3, '3000000000', 0, -0.000000005, Memo, 'ёлка');
  Add(4, '-3000000000', -1, 0.1, '', '');
  Q.Append;
  Q.FieldByName('id').AsInteger := 5;
  Q.Post;
  Q.Close;
  Q.Open;
  // The long varchar is a memo field but on Firebird, whose string fields
  // hold any length.
  Print('b: ' + Q.FieldByName('b').ClassName + ', t: ' + Q.FieldByName('t').ClassName + ', memo of '
    + IntToStr(Length(ScalarOf(C, 'select t from ft where id = 3'))) + ' bytes');
  // Int64.
  Show('', 'b = 9223372036854775807', 'b = 9223372036854775807');
  Show('', 'b = -9223372036854775808', 'b < -9223372036854775807');
  Show('', 'b > 2147483647', 'b > 2147483647');
  Show('', 'b = 3000000000', 'b = 3000000000');
  Show('', 'b < -3000000000', 'b < -3000000000');
  Show('', 'b <= -3000000000', 'b <= -3000000000');
  Show('', '-b = 3000000000', '');
  Show('', 'b = 9223372036854775808', '');
  Show('', 'b > -9223372036854775809', '');
  Show('', 'b = 9223372036854775807.0', '');
  Show('', 'b + 1 = -9223372036854775807', '');
  Show('', 'b > i', 'b > i');
  // Integers and negative literals.
  Show('', 'i = -2147483648', 'i = -2147483648');
  Show('', 'i < 0', 'i < 0');
  Show('', '-i = 1', '');
  Show('', 'f < -0.000000005', 'f < -0.000000005');
  Show('', 'f = -0.000000005', 'f = -0.000000005');
  Show('', 'f > - 0.000000005', 'f > -0.000000005');
  Show('', 'f > 1e299', 'f > 1e299');
  Show('', '-f > 0', '-f > 0');
  // Texts of any length by their text.
  Show('', 't = ''Привет, мир''', '');
  Show('', 't = s', '');
  Show('', 'lv = t', '');
  Show('', 't = ''*конец''', '');
  Show('', 'lv = ''ж*''', '');
  Show('n', 't = ''ж*''', '');
  Show('i', 't = ''ПРИВЕТ*''', '');
  Show('i', 'lv = ''ПРИВЕТ''', '');
  Show('', 't <> ''''', '');
  Show('', 'UPPER(t) = ''ПРИВЕТ, МИР''', '');
  Show('', 't + s = ''приветпривет''', '');
  // What is wrong, by name.
  Show('', 'nosuch = 1', '');
  Show('', 's > 1', '');
  Q.Free;
  C.Free;
end.
