{ The platform's XML writer over documents its reader read.
  Per case: "== name", "<< input", ">> the document as WriteXMLFile writes it",
  "]] the root element as WriteXML writes it", each escaped (\\ \t \n \r \xHH). }
program writer;
{$mode delphi}
uses cwstring, SysUtils, Classes, DOM, XMLRead, XMLWrite;

function Esc(const S: string): string;
const Hex = '0123456789ABCDEF';
var I: Integer; C: Char;
begin
  Result := '';
  for I := 1 to Length(S) do
  begin
    C := S[I];
    case C of
      '\': Result := Result + '\\';
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
      #0..#8, #11, #12, #14..#31: Result := Result + '\x' + Hex[Ord(C) shr 4 + 1] + Hex[Ord(C) and 15 + 1];
    else
      Result := Result + C;
    end;
  end;
end;

procedure Case1(const Name, S: string);
var Doc: TXMLDocument; St, O: TStringStream;
begin
  WriteLn('== ', Name);
  WriteLn('<< ', Esc(S));
  St := TStringStream.Create(S);
  O := TStringStream.Create('');
  try
    ReadXMLFile(Doc, St);
    try
      WriteXMLFile(Doc, O);
      WriteLn('>> ', Esc(O.DataString));
      O.Size := 0;
      WriteXML(Doc.DocumentElement, O);
      WriteLn(']] ', Esc(O.DataString));
    finally
      Doc.Free;
    end;
  finally
    St.Free;
    O.Free;
  end;
end;

begin
  Case1('element children', '<a><b/><c/></a>');
  Case1('text first', '<a>t<b/><c/></a>');
  Case1('text between', '<a><b/>t<c/></a>');
  Case1('text last', '<a><b/><c/>t</a>');
  Case1('nested', '<a><b>x</b><c><d/></c></a>');
  Case1('comment first', '<a><!--c--><b/></a>');
  Case1('comment after text', '<a>t<!--c--><b/></a>');
  Case1('comment last', '<a><b/><!--c--></a>');
  Case1('processing instruction', '<a><?p x?><b/></a>');
  Case1('section first', '<a><![CDATA[x]]><b/></a>');
  Case1('section between', '<a><b/><![CDATA[x]]><c/></a>');
  Case1('section last', '<a><b/><![CDATA[x]]></a>');
  Case1('text first inside', '<a><b>t<c/></b><d/></a>');
  Case1('deeper', '<a><b><c>t</c></b>u<d><e/></d></a>');
  Case1('inline element with children', '<a>t<b><c/></b></a>');
  Case1('inline element ending in text', '<a>t<b><c/>u</b></a>');
  Case1('line breaks in text', '<a>&#10;x&#13;y&#9;z&#13;&#10;w</a>');
  Case1('attribute escapes', '<a x="&#10;&#13;&#9;&lt;&gt;&amp;&quot;'' "/>');
  Case1('attributes in name order', '<a b="2" a="1" c="3"/>');
  Case1('greater-than in text', '<a>]]&gt; "q" ''a''</a>');
  Case1('top-level comments', '<!--a--><a/><!--b-->');
  Case1('standalone', '<?xml version="1.0" standalone="yes"?><a/>');
  Case1('latin-1 input', '<?xml version="1.0" encoding="iso-8859-1"?><a>'#$E9'</a>');
  Case1('public document type', '<!DOCTYPE a PUBLIC "p" "s"><a/>');
  Case1('system document type', '<!DOCTYPE a SYSTEM "s"><a/>');
  Case1('namespace declarations', '<a xmlns="urn:x" xmlns:p="urn:p"><p:b p:c="1"/></a>');
  Case1('empty element written short', '<a><b></b></a>');
  Case1('Cyrillic and astral characters', '<a b="'#$D0#$81#$D0#$B6'" c="a&#x10000;b">'#$D0#$81#$D0#$B6'&#x1D11E;</a>');
  Case1('top-level processing instruction', '<?p x?><a/>');
  Case1('empty processing instruction', '<a><?p?></a>');
  Case1('comment with dashes', '<a><!-- x - y --></a>');
  Case1('blank text dropped', '<a>'#10'  <b> x </b>'#10'  <c/>'#10'</a>');
  Case1('mixed content', '<r><b>t&amp;x<c/><![CDATA[cd]]></b><d>  <e> x </e>mixed<f/></d></r>');
end.
