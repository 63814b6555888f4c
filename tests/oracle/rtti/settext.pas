{ Sets as text: what StringToSet reads (separators, brackets, case, errors)
  and what SetToString writes. }
program settext;
{$mode delphi}
uses TypInfo, SysUtils;
type
  TFontStyle = (fsBold, fsItalic, fsUnderline, fsStrikeOut);
  TFontStyles = set of TFontStyle;

procedure T(const S: string);
begin
  Write('"', S, '" = ');
  try
    // The bytes above a one-byte set come back undefined: keep the set's own.
    Writeln(StringToSet(PTypeInfo(TypeInfo(TFontStyles)), S) and $FF);
  except on E: Exception do Writeln('! ', E.ClassName, ': ', E.Message); end;
end;

var i: Integer;
begin
  T(''); T('[]'); T('fsBold'); T('[fsBold]'); T(' [ FSBOLD , fsItalic ] '); T('[fsBold'); T('fsBold]');
  T('[fsBold;fsItalic]'); T('[fsBold,,fsItalic]'); T('[fsBold fsItalic]'); T('[fsBold, fsItalic]');
  T('fsBold,fsItalic,fsBold'); T('[1]'); T('[fsNope]'); T('[,]'); T(','); T('[ ]'); T('  ');
  T('[[fsBold]]'); T('fsBold fsItalic'); T('fsbold,'); T(',fsItalic'); T('[fsItalic]x'); T('x[fsItalic]');
  T('[fsItalic] '); T(#9'[fsItalic]'); T('fsBold'#9',fsItalic'); T('[fsBold]]'); T('fs Bold');
  T('fsBold[fsItalic'); T('],fsStrikeOut['); T('[fsItalic,fsUnderline,fsStrikeOut,fsBold]');
  for i := 0 to 15 do
    Writeln(i, ' = ', SetToString(PTypeInfo(TypeInfo(TFontStyles)), i, False), ' ', SetToString(PTypeInfo(TypeInfo(TFontStyles)), i, True));
end.
