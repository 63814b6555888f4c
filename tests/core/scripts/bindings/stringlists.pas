// vprun: --russian
program stringlists;
// TStringList and TStrings: sorting and finding, name=value lines,
// delimited text, attached objects, and the Russian twins.
var
  L: TStringList;
  S: ТСписокСтрок;
  I: Integer;
  Found: Boolean;
  O: TObject;
  Empty: Variant;
begin
  L := TStringList.Create;
  L.Add('pear'); L.Add('apple'); L.Append('fig');
  L.Sort;
  Print(L.CommaText);
  L.Sorted := True;
  I := -5;
  Found := L.Find('banana', I);
  Print(VarToStr(Found) + ' ' + IntToStr(I));
  Found := L.Find('fig', I);
  Print(VarToStr(Found) + ' ' + IntToStr(I));
  L.Sorted := False;
  L.Clear;

  L.Values['b'] := '2';
  L.Values['a'] := '1';
  Print(L.Text);
  Print(L.Names[1] + '=' + L.Values['a'] + ' at ' + IntToStr(L.IndexOfName('a')));
  L.Values['b'] := '';
  Print(L.Count);

  L.CommaText := 'one,"two words",three';
  Print(L.Count);
  Print(L.Strings[1]);
  L.Delimeter := ';';
  Print(L.DelimetedText);
  L.DelimetedText := 'x;y z';
  Print(L.Count);
  // An empty text sets character 0.
  Empty := '';
  L.Delimeter := Empty;
  Print(Length(L.DelimetedText));

  O := TObject.Create;
  L.Clear;
  L.AddObject('with', O);
  L.InsertObject(0, 'first', nil);
  Print(L.Objects[1] = O);
  Print(L.IndexOfObject(O));
  L.Move(1, 0);
  Print(L.Strings[0]);
  L.Objects[0] := nil;
  Print(L.IndexOfObject(O));
  O.Free;

  // The Russian twins.
  S := ТСписокСтрок.Создать;
  S.Добавить('а');
  S.Прибавить('б');
  S.Строки[0] := 'в';
  S.Значения['к'] := 'з';
  Print(IntToStr(S.Количество) + ' ' + S.Текст);
  S.Очистить;
  Print(S.Количество);
  S.Free;
  L.Free;
end.
