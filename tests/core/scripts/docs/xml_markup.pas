program xml_markup;
// What a script's data cannot make of a document: a comment holding "--"
// or ending with "-", a processing instruction holding "?>" or named
// "xml", a version other than 1.0 and 1.1 are refused, naming the node, and
// nothing is written; text, attribute values and sections that look like
// markup are written so that they read back as the text they were.

procedure Case1(const AWhat, AValue: String);
var D, Back: TXMLDocument; E: TDOMElement; O: TStringStream;
begin
  D := TXMLDocument.Create;
  O := TStringStream.Create('');
  try
    E := D.CreateElement('r');
    D.AppendChild(E);
    try
      if AWhat = 'comment' then E.AppendChild(D.CreateComment(AValue))
      else if AWhat = 'instruction' then E.AppendChild(D.CreateProcessingInstruction('t', AValue))
      else if AWhat = 'target' then E.AppendChild(D.CreateProcessingInstruction(AValue, 'x'))
      else if AWhat = 'version' then D.XMLVersion := AValue
      else if AWhat = 'text' then E.AppendChild(D.CreateTextNode(AValue))
      else if AWhat = 'attribute' then E.SetAttribute('a', AValue)
      else if AWhat = 'section' then E.AppendChild(D.CreateCDATASection(AValue));
      WriteXMLInStream(D, O);
      O.Position := 0;
      ReadXMLFromStream(Back, O);
      Print(AWhat + ': ' + IntToStr(Back.DocumentElement.ChildNodes.Count) + ' children, text [' +
        Back.DocumentElement.TextContent + '], attribute [' + Back.DocumentElement.GetAttribute('a') + ']');
      Back.Free;
    except
      on X: Exception do Print(AWhat + ': ' + X.ClassName + ': ' + X.Message + ', written [' + O.DataString + ']');
    end;
  finally
    O.Free;
    D.Free;
  end;
end;

begin
  Case1('comment', 'ok - fine');
  Case1('comment', 'a--b');
  Case1('comment', ' --><evil/><!-- ');
  Case1('comment', 'ends with -');
  Case1('instruction', 'a ? > b');
  Case1('instruction', '?><evil/><?t ');
  Case1('target', 'xml');
  Case1('target', 'XML');
  Case1('target', 'xml-stylesheet');
  Case1('version', '1.1');
  Case1('version', '1.0"?><evil/><?x ');
  Case1('text', '</r><evil/>&amp;]]>');
  Case1('attribute', '"><evil a=''');
  Case1('section', 'a]]><evil/>');
end.
