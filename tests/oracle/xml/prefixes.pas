{ The platform's DOM: which prefixes a namespaced node's Prefix takes.
  One line per row: "kind namespace name -> prefix<TAB>result", the result
  the node's new name or the class of the exception raised ("not made:"
  and the class when the node cannot be made). }
program prefixes;
{$mode delphi}
uses cwstring, SysUtils, Classes, DOM;

const
  XmlNS = 'http://www.w3.org/XML/1998/namespace';
  XmlnsNS = 'http://www.w3.org/2000/xmlns/';

var
  Doc: TXMLDocument;

procedure Row(Attribute: Boolean; const URI, QName, Prefix: string);
var
  N: TDOMNode;
  Kind: string;
begin
  if Attribute then Kind := 'attribute' else Kind := 'element';
  Write(Kind, ' ', URI, ' ', QName, ' -> ', Prefix, #9);
  try
    if Attribute then N := Doc.CreateAttributeNS(URI, QName) else N := Doc.CreateElementNS(URI, QName);
  except
    on X: Exception do
    begin
      WriteLn('not made: ', X.ClassName);
      Exit;
    end;
  end;
  try
    N.Prefix := Prefix;
    WriteLn(N.NodeName);
  except
    on X: Exception do WriteLn(X.ClassName);
  end;
end;

begin
  Doc := TXMLDocument.Create;
  Row(False, 'urn:x', 'p:e', 'xml');
  Row(False, 'urn:x', 'p:e', 'xmlns');
  Row(False, 'urn:x', 'p:e', 'XML');
  Row(False, 'urn:x', 'p:e', 'xmlfoo');
  Row(False, 'urn:x', 'p:e', 'q');
  Row(False, 'urn:x', 'e', 'xml');
  Row(False, XmlNS, 'xml:e', 'q');
  Row(False, XmlNS, 'xml:e', 'xml');
  Row(False, XmlNS, 'p:e', 'xml');
  Row(False, XmlnsNS, 'p:e', 'q');
  Row(False, XmlnsNS, 'e', 'q');
  Row(True, 'urn:x', 'p:a', 'xml');
  Row(True, 'urn:x', 'p:a', 'xmlns');
  Row(True, 'urn:x', 'p:a', 'q');
  Row(True, 'urn:x', 'a', 'xmlns');
  Row(True, XmlNS, 'xml:lang', 'q');
  Row(True, XmlNS, 'xml:lang', 'xml');
  Row(True, XmlNS, 'xml:lang', 'xmlns');
  Row(True, XmlnsNS, 'xmlns:p', 'xmlns');
  Row(True, XmlnsNS, 'xmlns:p', 'q');
  Row(True, XmlnsNS, 'xmlns:p', 'xml');
  Row(True, XmlnsNS, 'xmlns', 'q');
  Row(True, XmlnsNS, 'xmlns', 'xmlns');
  Doc.Free;
end.
