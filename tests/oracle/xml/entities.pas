{ The platform's entity references: documents with internal entities read,
  their trees dumped ("type name [value]", children indented), the root's
  text content, and the document as WriteXMLFile writes it.  The twin of
  the script fixture tests/core/scripts/docs/xml_entities.pas: its output
  is that fixture's expected output. }
program entities;
{$mode delphi}
uses cwstring, SysUtils, Classes, DOM, XMLRead, XMLWrite;

procedure Dump(ANode: TDOMNode; const AIndent: String);
begin
  while ANode <> nil do
  begin
    WriteLn(AIndent + IntToStr(ANode.NodeType) + ' ' + ANode.NodeName + ' [' + ANode.NodeValue + ']');
    Dump(ANode.FirstChild, AIndent + '  ');
    ANode := ANode.NextSibling;
  end;
end;

procedure Case1(const AText: String);
var D: TXMLDocument; S, O: TStringStream;
begin
  S := TStringStream.Create(AText);
  try
    ReadXMLFile(D, S);
    Dump(D.DocumentElement, '');
    WriteLn('text [' + D.DocumentElement.TextContent + ']');
    O := TStringStream.Create('');
    WriteXMLFile(D, O);
    WriteLn(TrimRight(O.DataString));
    O.Free;
    D.Free;
  except
    on X: Exception do WriteLn(X.ClassName + ': ' + X.Message);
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
