program xml_chars;
// Characters XML does not allow fail the writing with EConvertError
// "Illegal character", followed by the node it is in; text that is no UTF-8
// becomes "?" as it enters the document.  tests/oracle/xml/chars.pas is the
// platform's twin: this fixture's expected output is what the twin prints,
// but for the node named after the platform's text.

procedure Case1(const AWhat, AValue: String);
var D: TXMLDocument; E: TDOMElement; O: TStringStream;
begin
  D := TXMLDocument.Create;
  O := TStringStream.Create('');
  try
    E := D.CreateElement('r');
    D.AppendChild(E);
    if AWhat = 'text' then E.AppendChild(D.CreateTextNode(AValue))
    else if AWhat = 'attribute' then E.SetAttribute('a', AValue)
    else if AWhat = 'section' then E.AppendChild(D.CreateCDATASection(AValue))
    else if AWhat = 'value' then begin E.AppendChild(D.CreateTextNode('')); E.FirstChild.NodeValue := AValue; end
    else if AWhat = 'content' then E.TextContent := AValue;
    try
      WriteXMLInStream(D, O);
      Print(AWhat + ': ' + TrimRight(O.DataString));
    except
      on X: Exception do Print(AWhat + ': ' + X.ClassName + ': ' + X.Message);
    end;
  finally
    O.Free;
    D.Free;
  end;
end;

begin
  Case1('text', 'a' + #1 + 'b');
  Case1('text', 'a' + #2 + 'b');
  Case1('text', 'a' + #11 + 'b');
  Case1('text', 'a' + #31 + 'b');
  Case1('text', 'a' + #9 + 'b');
  Case1('attribute', 'a' + #1 + 'b');
  Case1('attribute', 'a' + #0 + 'b');
  Case1('section', 'a' + #1 + 'b');
  Case1('text', 'xx' + #255 + #254 + 'y');
  Case1('attribute', 'xx' + #255 + #254 + 'y');
  Case1('value', 'x' + #208 + 'y');
  Case1('content', #226 + #130 + 'A' + #237 + #160 + #128 + 'Ж');
  Case1('section', 'Ёж' + #192 + #175);
end.
