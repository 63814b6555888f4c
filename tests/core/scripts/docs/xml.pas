program xml;
// XML documents: a Cyrillic document declared windows-1251 and the same in
// UTF-8, read, changed, written to a file and a stream and read back; the
// reading routines' refusals; lists, maps, character data and DTDs.
type
  TMyDocument = class(TXMLDocument)
  end;

var
  D, D2, Back, Missing, Dtd: TXMLDocument;
  S: TStringStream;
  E, Added: TDOMElement;
  N: TDOMNode;
  T: TDOMText;
  L: TDOMNodeList;
  I: Integer;
  Body, Text1251, Text8, Written: String;
  Mine: TMyDocument;

procedure Dump(ANode: TDOMNode; const AIndent: String);
var A: Integer; Line: String;
begin
  while ANode <> nil do
  begin
    Line := AIndent + IntToStr(ANode.NodeType) + ' ' + ANode.NodeName + ' [' + ANode.NodeValue + ']';
    if ANode.Attributes <> nil then
      for A := 0 to ANode.Attributes.Length - 1 do
        Line := Line + ' {' + ANode.Attributes.Item[A].NodeName + '=' + ANode.Attributes.Item[A].NodeValue + '}';
    Print(Line);
    Dump(ANode.FirstChild, AIndent + '  ');
    ANode := ANode.NextSibling;
  end;
end;

procedure Save(const AText, AFileName: String; ACodePage: Integer);
var F: TStringStream;
begin
  F := TStringStream.CreateCodePage(AText, ACodePage);
  F.SaveToFile(AFileName);
  F.Free;
end;

begin
  Body := '<Справочник Версия="1" Автор="Иван Петров">' +
    '<!-- Список городов -->' +
    '<Город Код="495">Москва</Город>' +
    '<Город Код="812">Санкт-Петербург</Город>' +
    '<Примечание><![CDATA[Ёлки & <палки>]]></Примечание>' +
    '</Справочник>';
  Save('<?xml version="1.0" encoding="windows-1251"?>' + Body, 'cp1251.xml', 1251);
  Save('<?xml version="1.0" encoding="UTF-8"?>' + Body, 'utf8.xml', 65001);
  ReadXMLFile(D, 'cp1251.xml');
  ReadXMLFile(D2, 'utf8.xml');
  Print('-- read from windows-1251');
  Dump(D.FirstChild, '');
  Print('-- read from UTF-8');
  Dump(D2.FirstChild, '');
  Print(D.XMLEncoding + ' ' + D2.XMLEncoding);

  // Changes.
  E := D.DocumentElement;
  E.SetAttribute('Версия', '2');
  E.AttribStrings['Изменён'] := 'да';
  Print(E.GetAttribute('Изменён') + ' ' + E.AttribStrings['Версия']);
  Added := D.CreateElement('Город');
  Added.SetAttribute('Код', '343');
  Added.AppendChild(D.CreateTextNode('Екатеринбург'));
  E.InsertBefore(Added, nil);
  Print(E.LastChild.TextContent);
  N := E.FindNode('Город');
  Print('removed ' + E.RemoveChild(N).TextContent);
  Print(N.ParentNode = nil);

  // Written to a file and to a stream: the same text, read back to the
  // same tree.
  WriteXMLFile(D, 'out.xml');
  S := TStringStream.Create('');
  WriteXMLInStream(D, S);
  Written := S.DataString;
  Print(Written);
  Print(Written = TestFileText('out.xml'));
  ReadXMLFile(Back, 'out.xml');
  Print('-- read back');
  Dump(Back.FirstChild, '');
  Back.Free;
  S.Free;

  // One node and its subtree.
  S := TStringStream.Create('');
  WriteXMLElementStram(Added, S);
  Print(S.DataString);
  S.Free;
  WriteXMLElement(Added, 'element.xml');
  Print(TestFileText('element.xml'));

  // A missing file raises and leaves the variable.
  Missing := D2;
  try
    ReadXMLFile(Missing, 'no such file.xml');
  except
    on X: Exception do Print(X.ClassName + ': ' + X.Message);
  end;
  Print(Missing = D2);

  // Lists and names.
  L := E.ChildNodes;
  Print(IntToStr(L.Count) + ' ' + IntToStr(L.Length) + ' ' + L.Item[0].NodeName);
  N := E.FindElement('Примечание');
  Print((N = E.FindNode('Примечание')) and (N <> nil));
  Print(E.FindElement('нет') = nil);
  L := D.GetElementsByTagName('Город');
  Print(L.Count);

  // Character data counts UTF-16 units.
  T := D.CreateTextNode('Ёж𝄞');
  Print(IntToStr(T.Length) + ' ' + T.SubstringData(1, 3) + ' ' + T.SubstringData(2, 2));

  // A derived script class still makes a TXMLDocument (which answers the
  // script class's name).
  Mine := TMyDocument.Create;
  if Mine is TXMLDocument then
    Print(Mine.ClassName + ' ' + IntToStr(Mine.ChildNodes.Count));
  Mine.Free;

  D.Free;
  D2.Free;
end.
