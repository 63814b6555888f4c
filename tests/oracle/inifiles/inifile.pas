{ The platform's TIniFile step by step.  Run in an empty folder; it writes
  "in.ini", reads it and writes other files.  One line per step: the step,
  a tab, "=>", a tab, the result; lists print as their items in brackets,
  file contents with "|" for each line end. }
program inifile;
{$mode objfpc}{$H+}
uses SysUtils, Classes, IniFiles;

procedure Say(const AStep, AResult: string);
begin
  writeln(AStep, #9'=>'#9, AResult);
end;

function Items(L: TStrings): string;
var i: Integer;
begin
  Result := '';
  for i := 0 to L.Count - 1 do Result := Result + '[' + L[i] + ']';
end;

function FileText(const AName: string): string;
var L: TStringList;
begin
  if not FileExists(AName) then Exit('(no file)');
  L := TStringList.Create;
  L.LoadFromFile(AName);
  Result := StringReplace(L.Text, LineEnding, '|', [rfReplaceAll]);
  L.Free;
end;

procedure WriteText(const AName, AText: string);
var L: TStringList;
begin
  L := TStringList.Create;
  L.Text := AText;
  L.SaveToFile(AName);
  L.Free;
end;

var
  Ini: TIniFile;
  L: TStringList;
begin
  L := TStringList.Create;
  WriteText('in.ini', '; top comment' + LineEnding + '[Main]' + LineEnding + 'Key1=Value1' + LineEnding +
    '  Key2 = Value 2  ' + LineEnding + '; comment in main' + LineEnding + 'Key3="quoted"' + LineEnding +
    '# hash' + LineEnding + 'NoEquals' + LineEnding + '' + LineEnding + '[Other]' + LineEnding + 'a=1' + LineEnding +
    '[main]' + LineEnding + 'dup=2' + LineEnding + 'Key1=again' + LineEnding + '[ Spaced ]' + LineEnding + 'x = y');
  Ini := TIniFile.Create('in.ini');
  Say('read Key1', Ini.ReadString('Main', 'Key1', 'def'));
  Say('read key1 other case', Ini.ReadString('MAIN', 'KEY1', 'def'));
  Say('read Key2 spaced', '<' + Ini.ReadString('Main', 'Key2', 'def') + '>');
  Say('read Key3 quoted', Ini.ReadString('Main', 'Key3', 'def'));
  Say('read missing', Ini.ReadString('Main', 'Nope', 'def'));
  Say('read NoEquals', Ini.ReadString('Main', 'NoEquals', 'def'));
  Say('read dup', Ini.ReadString('Main', 'dup', 'def'));
  Say('read spaced section', Ini.ReadString('Spaced', 'x', 'def'));
  Ini.ReadSections(L);
  Say('sections', Items(L));
  Ini.ReadSection('Main', L);
  Say('section Main', Items(L));
  Ini.ReadSectionRaw('Main', L);
  Say('raw Main', Items(L));
  Ini.ReadSectionValues('Main', L);
  Say('values Main', Items(L));
  Say('exists MAIN', BoolToStr(Ini.SectionExists('MAIN'), True));
  Say('exists Nope', BoolToStr(Ini.SectionExists('Nope'), True));
  Say('value exists', BoolToStr(Ini.ValueExists('Other', 'A'), True));
  Say('value missing', BoolToStr(Ini.ValueExists('Other', 'b'), True));
  Ini.StripQuotes := False;
  Say('read Key3 not stripped', Ini.ReadString('Main', 'Key3', 'def'));
  Ini.WriteString('Main', 'Key2', 'changed');
  Ini.WriteString('Other', 'b', '2');
  Ini.WriteString('Added', 'k', 'v');
  Ini.WriteString('', 'k', 'v');
  Ini.WriteString('Added', '', 'v');
  Say('after writes', FileText('in.ini'));
  Ini.DeleteKey('Main', 'Key1');
  Ini.EraseSection('Other');
  Say('after erase', FileText('in.ini'));
  Ini.Free;

  Ini := TIniFile.Create('new.ini');
  Say('missing file reads default', Ini.ReadString('S', 'k', 'def'));
  Say('missing file before write', FileText('new.ini'));
  Ini.WriteString('S', 'k', 'v');
  Say('missing file after write', FileText('new.ini'));
  Ini.CacheUpdates := True;
  Ini.WriteString('S', 'k2', 'v2');
  Say('cached write', FileText('new.ini'));
  Ini.UpdateFile;
  Say('after UpdateFile', FileText('new.ini'));
  Ini.Free;

  Ini := TIniFile.Create('esc.ini', [ifoEscapeLineFeeds]);
  Ini.WriteString('S', 'multi', 'one' + LineEnding + 'two');
  Say('escaped file', FileText('esc.ini'));
  Say('escaped read', StringReplace(Ini.ReadString('S', 'multi', ''), LineEnding, '|', [rfReplaceAll]));
  Ini.Free;
  Ini := TIniFile.Create('esc.ini', [ifoEscapeLineFeeds]);
  Say('escaped reread', StringReplace(Ini.ReadString('S', 'multi', ''), LineEnding, '|', [rfReplaceAll]));
  Ini.Free;
  Ini := TIniFile.Create('esc.ini');
  Say('unescaped reread', StringReplace(Ini.ReadString('S', 'multi', ''), LineEnding, '|', [rfReplaceAll]));
  Ini.Free;

  Ini := TIniFile.Create('case.ini');
  Ini.CaseSensitive := True;
  Ini.WriteString('S', 'Key', '1');
  Ini.WriteString('s', 'key', '2');
  Say('case sensitive', FileText('case.ini'));
  Say('case read', Ini.ReadString('S', 'key', 'def') + ' ' + Ini.ReadString('s', 'key', 'def'));
  Ini.Free;
  L.Free;
end.
