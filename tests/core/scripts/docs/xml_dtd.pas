program xml_dtd;
// Document types: a DTD read on its own, internal entities read into their
// references, an external DTD and an external entity never opened, an
// entity bomb refused.
var
  D: TXMLDocument;
  S: TStringStream;
  I: Integer;
  N: TDOMNode;

procedure Refused(const AText: String);
begin
  S := TStringStream.Create(AText);
  D := nil;
  try
    ReadXMLFromStream(D, S);
    Print('read');
  except
    on X: Exception do Print(X.ClassName + ': ' + X.Message);
  end;
  Print(D = nil);
  S.Free;
end;

begin
  ReadDTDFile(D, 'fixtures/dtd/entities.dtd');
  Print(IntToStr(D.DocType.Entities.Length) + ' entities, ' + IntToStr(D.DocType.Notations.Length) + ' notation');
  for I := 0 to D.DocType.Entities.Length - 1 do
  begin
    N := D.DocType.Entities.Item[I];
    Print(N.NodeName + ' [' + TDOMEntity(N).SystemID + '] [' + TDOMEntity(N).NotationName + '] [' + N.TextContent + ']');
  end;
  N := D.DocType.Notations.Item[0];
  Print(N.NodeName + ' [' + TDOMNotation(N).PublicID + ']');
  Print(D.DocumentElement = nil);
  D.Free;

  // An internal entity's reference holds its text; the external DTD and
  // the external entity are named, never opened.
  S := TStringStream.Create('<!DOCTYPE r SYSTEM "fixtures/dtd/entities.dtd" [' +
    '<!ENTITY own "своё"><!ENTITY outside SYSTEM "/etc/passwd">]><r>a&own;b&outside;c</r>');
  ReadXMLFromStreamURI(D, S, 'memory:doc');
  Print(D.DocType.SystemID + ' ' + D.DocType.InternalSubset);
  Print(IntToStr(D.DocumentElement.ChildNodes.Count) + ' [' + D.DocumentElement.TextContent + ']');
  N := D.DocumentElement.ChildNodes.Item[1];
  Print(IntToStr(N.NodeType) + ' ' + N.NodeName + ' ' + IntToStr(N.ChildNodes.Count) + ' [' + N.TextContent + ']');
  N := D.DocumentElement.ChildNodes.Item[3];
  Print(IntToStr(N.NodeType) + ' ' + N.NodeName + ' ' + IntToStr(N.ChildNodes.Count));
  Print(D.documentURI + ' ' + D.DocumentElement.baseURI);
  D.Free;
  S.Free;

  // Too much expansion is refused; so is a malformed document, and the
  // variable stays as it was.
  Refused('<!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">' +
    '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">' +
    '<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">' +
    '<!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;"><!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">' +
    '<!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">]><r>&i;</r>');
  Refused('<r><a></r>');
  Refused('<?xml version="1.0" encoding="koi8-r"?><r/>');
end.
