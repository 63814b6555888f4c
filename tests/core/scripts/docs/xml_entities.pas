program xml_entities;
// Entity references stay nodes of their own (type 5) holding the nodes of
// the entity's text, nested references too, and are written back as
// references.  tests/oracle/xml/entities.pas is the platform's twin: this
// fixture's expected output is what the twin prints.
var
  D: TXMLDocument;

procedure Dump(ANode: TDOMNode; const AIndent: String);
begin
  while ANode <> nil do
  begin
    Print(AIndent + IntToStr(ANode.NodeType) + ' ' + ANode.NodeName + ' [' + ANode.NodeValue + ']');
    Dump(ANode.FirstChild, AIndent + '  ');
    ANode := ANode.NextSibling;
  end;
end;

procedure Case1(const AText: String);
var S, O: TStringStream;
begin
  S := TStringStream.Create(AText);
  try
    ReadXMLFromStream(D, S);
    Dump(D.DocumentElement, '');
    Print('text [' + D.DocumentElement.TextContent + ']');
    O := TStringStream.Create('');
    WriteXMLInStream(D, O);
    Print(TrimRight(O.DataString));
    O.Free;
    D.Free;
  except
    on X: Exception do Print(X.ClassName + ': ' + X.Message);
  end;
  S.Free;
end;

begin
  Case1('<!DOCTYPE r [<!ENTITY e "hello">]><r>a &e; b</r>');
  Case1('<!DOCTYPE r [<!ENTITY e "he<i>ll</i>o"><!ENTITY f "[&e;]">]><r>&f;&amp;&#65;</r>');
  Case1('<!DOCTYPE r [<!ENTITY e "  "><!ENTITY f "<i>a</i> <b/>"><!ENTITY g " x ">]><r>&e;<q>&f;</q><s> &g; </s></r>');
  Case1('<!DOCTYPE r [<!ENTITY e "x"><!ENTITY f "&e;&e;">]><r><q>&f;</q>&e;</r>');
  Case1('<!DOCTYPE r [<!ENTITY e "своё"><!ENTITY outside SYSTEM "/etc/passwd">]><r>a&e;b&outside;c</r>');
  Case1('<!DOCTYPE r [<!ENTITY e "<!--c--><?p d?><![CDATA[<x>]]>">]><r>&e;</r>');
end.
