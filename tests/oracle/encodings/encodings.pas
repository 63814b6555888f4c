{ The platform's text encodings: one line per encoding (its name, code page,
  whether it is single-byte, and its preamble in hex), then the code page of
  names looked up, then the bytes of a Cyrillic text in several code pages
  and the text read back. }
program encodings;
{$mode delphi}{$H+}
{$codepage utf8}
uses {$ifdef unix}cwstring,{$endif} SysUtils, Classes;

function Hex(const B: TBytes): string;
var i: Integer;
begin
  Result := '';
  for i := 0 to Length(B) - 1 do Result := Result + IntToHex(B[i], 2);
end;

procedure Show(const AName: string; E: TEncoding);
begin
  writeln(AName, ' ', E.EncodingName, ' ', E.CodePage, ' ', E.IsSingleByte, ' [', Hex(E.GetPreamble), ']');
end;

procedure ByName(const AName: string);
begin
  try
    writeln('name ', AName, ' ', TEncoding.GetEncoding(UnicodeString(AName)).CodePage);
  except
    on E: Exception do writeln('name ', AName, ' ', E.ClassName, ': ', E.Message);
  end;
end;

procedure Bytes(ACodePage: Integer);
var E: TEncoding; B: TBytes;
begin
  E := TEncoding.GetEncoding(ACodePage);
  B := E.GetBytes(UnicodeString('Ёлка и €'));
  writeln('bytes ', ACodePage, ' ', Hex(B), ' ', UTF8Encode(E.GetString(B)));
  E.Free;
end;

const
  Pages: array[0..13] of Integer = (437, 850, 852, 866, 874, 1250, 1251, 1252, 20866, 21866, 28591, 28595,
    65001, 1200);
var
  i: Integer;
begin
  Show('ASCII', TEncoding.ASCII);
  Show('BigEndianUnicode', TEncoding.BigEndianUnicode);
  Show('Unicode', TEncoding.Unicode);
  Show('UTF7', TEncoding.UTF7);
  Show('UTF8', TEncoding.UTF8);
  for i := 0 to High(Pages) do Show(IntToStr(Pages[i]), TEncoding.GetEncoding(Pages[i]));
  ByName('windows-1251');
  ByName('CP866');
  ByName('IBM866');
  ByName('koi8-r');
  ByName('utf-8');
  ByName('cp1251');
  ByName('nosuch');
  Bytes(1251);
  Bytes(866);
  Bytes(20866);
  Bytes(1252);
end.
