{ The platform's XML reader with its default options: which nodes a document
  gives, their texts, and the messages of malformed documents.
  Per case: "== name", "<< input" (escaped), then either one line per node
  ("  " per level, NodeType, NodeName, [NodeValue], each attribute as name=value in braces) followed by
  "text [TextContent of the root]", or "! ExceptionClass: message".
  Escapes: \\ \t \n \r \xHH for the other control characters. }
program nodes;
{$mode delphi}
uses cwstring, SysUtils, Classes, DOM, XMLRead;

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

procedure Dump(N: TDOMNode; const Indent: string);
var I: Integer; A: string;
begin
  while N <> nil do
  begin
    A := '';
    if N is TDOMElement then
      for I := 0 to N.Attributes.Length - 1 do
        A := A + ' {' + N.Attributes[I].NodeName + '=' + Esc(N.Attributes[I].NodeValue) + '}';
    WriteLn(Indent, N.NodeType, ' ', N.NodeName, ' [', Esc(N.NodeValue), ']', A);
    Dump(N.FirstChild, Indent + '  ');
    N := N.NextSibling;
  end;
end;

procedure Case1(const Name, S: string);
var Doc: TXMLDocument; St: TStringStream;
begin
  WriteLn('== ', Name);
  WriteLn('<< ', Esc(S));
  St := TStringStream.Create(S);
  try
    try
      ReadXMLFile(Doc, St);
      try
        Dump(Doc.FirstChild, '');
        WriteLn('text [', Esc(Doc.DocumentElement.TextContent), ']');
      finally
        Doc.Free;
      end;
    except
      on E: Exception do WriteLn('! ', E.ClassName, ': ', Esc(E.Message));
    end;
  finally
    St.Free;
  end;
end;

begin
  Case1('blank text between elements', '<?xml version="1.0"?>'#10'<A>'#10'  <B>x</B>'#10'  <C> y </C>'#10'</A>');
  Case1('comment and processing instruction', '<A><!-- c --><B/><?pi data?></A>');
  Case1('character data sections', '<A><B>one<![CDATA[<two>]]>three<C>four</C></B></A>');
  Case1('text, element, blanks', '<A>text<B/>  </A>');
  Case1('leading blanks after a start tag', '<A>'#10'  line1'#10'  line2'#10'</A>');
  Case1('tabs and line ends', '<A>'#9#13#10' x  y '#9'</A>');
  Case1('CR LF and CR', '<A>a'#13#10'b'#13'c</A>');
  Case1('text between elements keeps its blanks', '<A> <B/> x <C/> </A>');
  Case1('blanks inside a section', '<A><![CDATA['#10' x'#10']]></A>');
  Case1('blank text around a section', '<A>  <![CDATA[x]]>  y  </A>');
  Case1('character reference blank', '<A>&#32; x</A>');
  Case1('predefined entity first', '<A>&amp; x</A>');
  Case1('blank then entity', '<A> &amp; x</A>');
  Case1('text after a comment', '<A><!--c-->  x<B/>'#10'<!--d-->'#10'</A>');
  Case1('blank references between elements', '<A><B/>&#32;<C/><D>&#32;</D></A>');
  Case1('attributes', '<A x=" a'#10'b&#10;c " y=''&lt;&quot;''/>');
  Case1('Cyrillic text', '<Модуль Имя="Форма">Текст</Модуль>');
  Case1('ISO-8859-1', '<?xml version="1.0" encoding="ISO-8859-1"?><A>'#$E9'</A>');
  Case1('comment before the root', '<!-- head --><A/>');
  Case1('mismatched end tag', '<A><B></A>');
  Case1('unquoted attribute', '<A>'#10'<B x=1/></A>');
  Case1('empty document', '');
  Case1('undefined entity', '<A>&nope;</A>');
  Case1('unknown encoding', '<?xml version="1.0" encoding="koi8-r"?><A/>');
  Case1('two roots', '<A/><B/>');
end.
