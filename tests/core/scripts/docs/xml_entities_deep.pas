program xml_entities_deep;
// Entities whose texts name one another thousands of levels deep: the
// reader refuses them with an error the script catches; a chain within the
// limit (256 levels) reads.
var
  D: TXMLDocument;

procedure Nested(ALevels: Integer);
var
  L: TStringList;
  I: Integer;
  FileName: String;
begin
  L := TStringList.Create;
  L.Add('<!DOCTYPE r [<!ENTITY e0 "x">');
  for I := 1 to ALevels do
    L.Add('<!ENTITY e' + IntToStr(I) + ' "&e' + IntToStr(I - 1) + ';">');
  L.Add(']><r>&e' + IntToStr(ALevels) + ';</r>');
  FileName := 'xml_entities_deep_' + IntToStr(ALevels) + '.xml';
  L.SaveToFile(FileName);
  L.Free;
  D := nil;
  try
    ReadXMLFile(D, FileName);
    Print(IntToStr(ALevels) + ': ' + D.DocumentElement.TextContent);
    D.Free;
  except
    on X: Exception do Print(IntToStr(ALevels) + ': ' + X.ClassName + ': ' + Copy(X.Message, Pos('):', X.Message) + 3, 100));
  end;
  DeleteFile(FileName);
end;

begin
  Nested(255);
  Nested(256);
  Nested(3000);
  Nested(10000);
end.
