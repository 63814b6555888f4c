{ The platform's DOM: what its operations give and how they fail.
  One line per check: "name<TAB>result"; an exception is "! Class: message". }
program domops;
{$mode delphi}
uses cwstring, SysUtils, Classes, DOM, XMLRead, XMLWrite;

var
  Doc, Other: TXMLDocument;
  R, E, F: TDOMElement;
  T: TDOMText;
  N: TDOMNode;
  A: TDOMAttr;
  S: TStringStream;
  Name: string;

procedure Put(const V: string);
begin
  WriteLn(Name, #9, V);
end;

procedure Fail(X: Exception);
begin
  WriteLn(Name, #9'! ', X.ClassName, ': ', X.Message);
end;

function B(V: Boolean): string;
begin
  if V then Result := 'TRUE' else Result := 'FALSE';
end;

function Xml(N: TDOMNode): string;
var O: TStringStream;
begin
  O := TStringStream.Create('');
  WriteXML(N, O);
  Result := StringReplace(O.DataString, #10, '\n', [rfReplaceAll]);
  O.Free;
end;

begin
  S := TStringStream.Create('<r b="2" a="1"><x/><y>abcdef</y><x>2</x></r>');
  ReadXMLFile(Doc, S);
  R := Doc.DocumentElement;
  T := TDOMText(R.FindNode('y').FirstChild);
  Name := 'document names'; Put(Doc.NodeName + '|' + Doc.NodeValue + '|' + IntToStr(Doc.NodeType) + '|' + Doc.TextContent + '|' + Doc.XMLVersion + '|' + Doc.documentURI + '|' + R.baseURI + '|' + Doc.InputEncoding + '|' + Doc.XMLEncoding);
  Name := 'attribute order'; Put(R.Attributes[0].NodeName + R.Attributes[1].NodeName);
  Name := 'length'; Put(IntToStr(T.Length));
  Name := 'substring'; Put(T.SubstringData(1, 3) + '|' + T.SubstringData(4, 10) + '|' + T.SubstringData(6, 1));
  Name := 'substring past the end'; try T.SubstringData(7, 1) except on X: Exception do Fail(X) end;
  Name := 'insert past the end'; try T.InsertData(7, 'x') except on X: Exception do Fail(X) end;
  Name := 'delete past the end'; try T.DeleteData(7, 1) except on X: Exception do Fail(X) end;
  Name := 'replace past the end'; try T.ReplaceData(7, 1, 'x') except on X: Exception do Fail(X) end;
  Name := 'edits'; T.InsertData(1, 'X'); T.AppendData('Z'); T.DeleteData(0, 1); T.ReplaceData(2, 2, 'RR'); T.DeleteData(6, 5); Put(T.Data);
  Name := 'split past the end'; try T.SplitText(99) except on X: Exception do Fail(X) end;
  Name := 'split'; N := T.SplitText(3); Put(T.Data + '|' + N.NodeValue + '|' + B(N.ParentNode = T.ParentNode) + '|' + B(T.NextSibling = N));
  Name := 'normalize'; R.Normalize; Put(IntToStr(R.FindNode('y').ChildNodes.Count) + '|' + R.FindNode('y').TextContent);
  Name := 'compare name'; Put(IntToStr(R.CompareName('r')) + ' ' + IntToStr(R.CompareName('s')) + ' ' + IntToStr(R.CompareName('a')) + ' ' + IntToStr(R.CompareName('rr')) + ' ' + IntToStr(R.CompareName('')));
  Name := 'remove a stranger'; try R.RemoveChild(Doc.CreateElement('z')) except on X: Exception do Fail(X) end;
  Name := 'append to itself'; try R.AppendChild(R) except on X: Exception do Fail(X) end;
  Other := TXMLDocument.Create;
  Name := 'append from another document'; try R.AppendChild(Other.CreateElement('q')) except on X: Exception do Fail(X) end;
  Name := 'second root'; try Doc.AppendChild(Doc.CreateElement('q')) except on X: Exception do Fail(X) end;
  Name := 'text at document level'; try Doc.AppendChild(Doc.CreateTextNode('q')) except on X: Exception do Fail(X) end;
  Name := 'bad element name'; try Doc.CreateElement('1bad') except on X: Exception do Fail(X) end;
  Name := 'bad namespace name'; try Doc.CreateElementNS('', 'a:b') except on X: Exception do Fail(X) end;
  Name := 'bad attribute name'; try R.SetAttribute('1bad', 'x') except on X: Exception do Fail(X) end;
  Name := 'insert before a stranger'; try R.InsertBefore(Doc.CreateElement('q'), Doc.CreateElement('w')) except on X: Exception do Fail(X) end;
  Name := 'replace a stranger'; try R.ReplaceChild(Doc.CreateElement('q'), Doc.CreateElement('w')) except on X: Exception do Fail(X) end;
  Name := 'insert before nil appends'; R.InsertBefore(Doc.CreateElement('last'), nil); Put(R.LastChild.NodeName);
  Name := 'insert before the first'; R.InsertBefore(Doc.CreateElement('first'), R.FirstChild); Put(R.FirstChild.NodeName + '|' + R.FirstChild.NextSibling.NodeName);
  Name := 'replace child'; N := R.ReplaceChild(Doc.CreateElement('rep'), R.FirstChild); Put(N.NodeName + '|' + R.FirstChild.NodeName + '|' + B(N.ParentNode = nil));
  Name := 'remove child returns it'; N := R.FirstChild; Put(B(R.RemoveChild(N) = N) + '|' + B(N.ParentNode = nil) + '|' + R.FirstChild.NodeName);
  Name := 'child list is one object'; Put(B(R.ChildNodes = R.ChildNodes) + '|' + B(R.ChildNodes = R.GetChildNodes) + '|' + IntToStr(R.ChildNodes.Count) + '|' + IntToStr(R.ChildNodes.Length));
  Name := 'list past the end'; Put(B(R.ChildNodes[99] = nil));
  Name := 'index of namespaces'; Put(IntToStr(Doc.IndexOfNS('urn:x')) + ' ' + IntToStr(Doc.IndexOfNS('urn:x', True)) + ' ' + IntToStr(Doc.IndexOfNS('urn:y', True)) + ' ' + IntToStr(Doc.IndexOfNS('urn:x')) + ' ' + IntToStr(Doc.IndexOfNS('')) + ' ' + IntToStr(Doc.IndexOfNS('http://www.w3.org/XML/1998/namespace')) + ' ' + IntToStr(Doc.IndexOfNS('http://www.w3.org/2000/xmlns/')));
  Name := 'features'; Put(B(Doc.Impl.HasFeature('XML', '1.0')) + B(Doc.Impl.HasFeature('Core', '')) + B(Doc.Impl.HasFeature('xyz', '')) + B(Doc.Impl.HasFeature('xml', '2.0')) + B(Doc.Impl.HasFeature('XML', '3.0')) + B(R.IsSupported('XML', '2.0')));
  Name := 'flags'; Put(B(nfLevel2 in R.Flags) + B(nfReadonly in R.Flags));
  Name := 'attribute node'; A := R.GetAttributeNode('a'); Put(IntToStr(A.NodeType) + '|' + A.NodeName + '|' + A.Value + '|' + B(A.Specified) + '|' + IntToStr(Ord(A.DataType)) + '|' + B(A.OwnerElement = R) + '|' + B(A.HasChildNodes) + '|' + B(A.IsID));
  Name := 'created attribute'; A := Doc.CreateAttribute('at'); A.Value := 'v1'; Put(A.NodeName + '|' + A.NodeValue + '|' + A.TextContent + '|' + B(A.HasChildNodes) + '|' + B(A.OwnerElement = nil));
  Name := 'set attribute node'; R.SetAttributeNode(A); Put(B(A.OwnerElement = R) + B(R.HasAttributes) + B(R.HasAttribute('at')) + '|' + R.AttribStrings['at'] + '|' + IntToStr(R.Attributes.Length));
  Name := 'attribute in use'; F := Doc.CreateElement('f'); try F.SetAttributeNode(A) except on X: Exception do Fail(X) end;
  Name := 'remove attribute node'; Put(B(R.RemoveAttributeNode(A) = A) + B(A.OwnerElement = nil) + B(R.HasAttribute('at')));
  Name := 'remove attribute node again'; try R.RemoveAttributeNode(A) except on X: Exception do Fail(X) end;
  Name := 'attrib strings'; R.AttribStrings['k'] := 'v'; Put(R.GetAttribute('k') + '|' + R.GetAttribute('none') + '|' + B(R.HasAttribute('none')));
  Name := 'remove named item missing'; try R.Attributes.RemoveNamedItem('none') except on X: Exception do Fail(X) end;
  Name := 'remove attribute missing'; R.RemoveAttribute('none'); Put(IntToStr(R.Attributes.Length));
  Name := 'namespace element'; E := Doc.CreateElementNS('urn:x', 'p:a'); Put(E.NodeName + '|' + E.LocalName + '|' + E.Prefix + '|' + E.NamespaceURI + '|' + E.TagName + '|' + B(nfLevel2 in E.Flags));
  Name := 'set prefix'; E.Prefix := 'q'; Put(E.NodeName + '|' + E.LocalName + '|' + E.Prefix);
  Name := 'plain element names'; F := Doc.CreateElement('plain'); Put(F.NodeName + '|' + F.LocalName + '|' + F.Prefix + '|' + F.NamespaceURI);
  Name := 'lookups'; R.AppendChild(E); E.AppendChild(F); Put(F.LookupNamespaceURI('q') + '|' + F.LookupPrefix('urn:x') + '|' + B(F.IsDefaultNamespace('urn:x')) + '|' + B(F.IsDefaultNamespace('')));
  Name := 'namespace attributes'; E.SetAttributeNS('urn:y', 'y:c', 'v'); Put(E.GetAttributeNS('urn:y', 'c') + '|' + B(E.HasAttributeNS('urn:y', 'c')) + '|' + E.GetAttributeNodeNS('urn:y', 'c').NodeName + '|' + E.GetAttributeNodeNS('urn:y', 'c').LocalName);
  Name := 'namespace attribute replaced'; E.SetAttributeNS('urn:y', 'z:c', 'w'); Put(E.GetAttributeNS('urn:y', 'c') + '|' + IntToStr(E.Attributes.Length) + '|' + E.Attributes[0].NodeName);
  Name := 'namespace attribute removed'; E.RemoveAttributeNS('urn:y', 'c'); Put(IntToStr(E.Attributes.Length));
  Name := 'write namespaces'; E.SetAttributeNS('urn:y', 'y:c', 'v'); Put(Xml(R));
  Name := 'elements by tag name'; Put(IntToStr(Doc.GetElementsByTagName('*').Count) + ' ' + IntToStr(Doc.GetElementsByTagName('x').Count) + ' ' + IntToStr(R.GetElementsByTagName('plain').Count) + ' ' + IntToStr(Doc.GetElementsByTagNameNS('urn:x', 'a').Count) + ' ' + IntToStr(Doc.GetElementsByTagNameNS('*', '*').Count) + ' ' + IntToStr(Doc.GetElementsByTagName('q:a').Count));
  Name := 'text content set'; F.TextContent := 'new'; Put(IntToStr(F.ChildNodes.Count) + '|' + F.FirstChild.NodeValue + '|' + IntToStr(F.FirstChild.NodeType));
  Name := 'text content empty'; F.TextContent := ''; Put(IntToStr(F.ChildNodes.Count));
  Name := 'clone'; N := R.CloneNode(True); Put(B(N.ParentNode = nil) + B(N.OwnerDocument = Doc) + '|' + IntToStr(N.ChildNodes.Count) + '|' + TDOMElement(N).GetAttribute('a') + '|' + Xml(N));
  Name := 'shallow clone'; N := R.CloneNode(False); Put(IntToStr(N.ChildNodes.Count) + '|' + Xml(N));
  Name := 'import'; N := Other.ImportNode(R, True); Put(B(N.OwnerDocument = Other) + '|' + Xml(N));
  Name := 'import a document'; try Other.ImportNode(Doc, True) except on X: Exception do Fail(X) end;
  Name := 'fragment'; N := Doc.CreateDocumentFragment; N.AppendChild(Doc.CreateElement('f1')); N.AppendChild(Doc.CreateElement('f2')); R.InsertBefore(N, nil); Put(IntToStr(N.ChildNodes.Count) + '|' + R.LastChild.NodeName + '|' + N.NodeName + '|' + IntToStr(N.NodeType));
  Name := 'node names'; Put(Doc.CreateProcessingInstruction('t', 'd').NodeName + '|' + Doc.CreateProcessingInstruction('t', 'd').NodeValue + '|' + Doc.CreateEntityReference('amp').NodeName + '|' + IntToStr(Doc.CreateEntityReference('amp').ChildNodes.Count) + '|' + Doc.CreateComment('c').NodeName + '|' + Doc.CreateCDATASection('c').NodeName + '|' + Doc.CreateTextNode('c').NodeName);
  Name := 'text content of kinds'; Put(Doc.CreateComment('c').TextContent + '|' + Doc.CreateProcessingInstruction('t', 'd').TextContent + '|' + Doc.CreateCDATASection('s').TextContent);
  Name := 'find node'; Put(B(R.FindNode('x') = R.ChildNodes[0]) + B(R.FindNode('nothing') = nil) + B(R.FindNode('#text') = nil));
  Name := 'document type'; N := Doc.Impl.CreateDocumentType('dt', 'pub', 'sys'); Put(N.NodeName + '|' + TDOMDocumentType(N).PublicID + '|' + TDOMDocumentType(N).SystemID + '|' + B(N.OwnerDocument = nil) + '|' + IntToStr(TDOMDocumentType(N).Entities.Length));
  Name := 'create document'; Other := TXMLDocument(Doc.Impl.CreateDocument('urn:d', 'd:root', TDOMDocumentType(N))); Put(B(Other.DocType = N) + B(N.OwnerDocument = Other) + '|' + Other.DocumentElement.NodeName + '|' + Other.DocumentElement.NamespaceURI + '|' + StringReplace(Xml(Other), #10, '\n', [rfReplaceAll]));
  Name := 'document type used twice'; try Doc.Impl.CreateDocument('', 'x', TDOMDocumentType(N)) except on X: Exception do Fail(X) end;
end.
