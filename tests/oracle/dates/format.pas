{ FormatDateTime, DateToStr, TimeToStr and DateTimeToStr: every specifier
  over the sample values under several settings, then formats with quoted
  text, AM/PM forms, "m" after an hour, unknown letters, nesting and errors. }
program format;
{$mode delphi}{$H+}
uses SysUtils, DateUtils;
{$i dates.inc}

{ Month names of month 0 (dates before 0001-01-01) are left out: the platform
  reads outside its name tables there. }
function NamesMonth(const f: string): Boolean;
begin
  Result := (Pos('mmm', f) > 0) or (Pos('dddddd', f) > 0);
end;

procedure Fmt(d: TDateTime; const f: string);
var r: string;
begin
  try r := Esc(FormatDateTime(f, d)); except on e: Exception do r := Failure(e); end;
  writeln('fmt'#9, Bits(d), #9, Esc(f), #9, r);
end;

const
  AllSpecs: array[0..36] of string = ('c', 'd', 'dd', 'ddd', 'dddd', 'ddddd', 'dddddd', 'm', 'mm',
    'mmm', 'mmmm', 'y', 'yy', 'yyyy', 'h', 'hh', 'n', 'nn', 's', 'ss', 'z', 'zzz', 't', 'tt',
    'am/pm', 'a/p', 'ampm', 'h am/pm', 'hh:mm a/p', 'h:nn ampm', 'yyyy-mm-dd hh:nn:ss.zzz', '/', ':',
    '', 'dddd d mmmm yyyy', 'h:m:s', 'f');
  SettingSpecs: array[0..13] of string = ('c', 'ddd', 'dddd', 'ddddd', 'dddddd', 'mmm', 'mmmm',
    't', 'tt', 'ampm', 'hh am/pm', '/', ':', '');
  Special: array[0..96] of string = ('e', 'ee', 'g', 'ddddddd', 'mmmmm', 'yyy', 'yyyyy', 'hhh',
    'nnn', 'sss', 'zz', 'zzzz', 'ttt', 'Dd', 'dD', 'Mm', 'hH', 'hHm', 'cc', 'Cc', 'ccc d', 'tT',
    'yY', 'zZ', 'AM/PM', 'Am/Pm', 'A/P', 'a/P', 'aM/pM', 'AMPM', 'aMpM', 'AM/PMAM/PM', 'am/pmx',
    'a/pm', 'a/p/', 'am/pm/', 'am/pm hh', 'hh "am/pm"', 'hh ''ampm''', 'am/p', 'a', 'am', 'am/',
    'a/', 'a/x', 'ax', 'a"b"c', 'h:m', 'hh:mm', 'hh mm', 'h"x"m', 'hh:mm:ss mm', 'mm hh', 'hmm',
    'h mmm', 'h:mmmm', 'm:ss', 'h:n:m', 'h-m', 'h.m', 'h/m', 'h''x''m', 'h,m', 'hxm', 'h:ss:m',
    'h:t:m', 'h:d:m', 'h:y:m', 'h::m', 'h  m', 'h:z:m', 'h:am/pm:m', 'h'#9'm', 'h1m', 'hmmmm',
    'hm:m', 'h:c:m', 'hhhm', 'hfm', 'f', 'ff', 'F d', '"quoted" d', '''single'' d',
    '"unterminated d', '''x', '""', '''''', '"a""b"', '"a''b"', 'x q w', '%d', '\d', 'é д',
    'h'#0'm', 'dd'#0, 'hh:nn:ss.zzz');
  NestedSpecs: array[0..9] of string = ('ddddd', 'dddddd', 'c', 't', 'tt', 'ddddd:m', 'hddddd:m',
    'hc:m', 'dddddd t', '');

var
  i, k: Integer;
  f: string;
  names: array[0..3] of string = ('default', 'russian', 'usa', 'nested');
  d: TDateTime;
  y, m, dd: Word;
begin
  BuildSamples;
  for k := 0 to High(names) do
  begin
    UseSettings(names[k]);
    for i := 0 to High(Samples) do
    begin
      d := Samples[i];
      writeln('str'#9, Bits(d), #9, Esc(DateToStr(d)), #9, Esc(TimeToStr(d)), #9,
        Esc(DateTimeToStr(d)), #9, Esc(DateTimeToStr(d, True)));
      DecodeDate(d, y, m, dd);
      if k = 0 then
      begin
        for f in AllSpecs do
          if (m > 0) or not NamesMonth(f) then Fmt(d, f);
      end
      else
        for f in SettingSpecs do
          if (m > 0) or not NamesMonth(f) then Fmt(d, f);
    end;
  end;
  UseSettings('default');
  for i := 0 to High(Special) do
  begin
    Fmt(EncodeDateTime(2024, 3, 5, 7, 8, 9, 45), Special[i]);
    Fmt(EncodeDateTime(2024, 3, 5, 19, 8, 9, 45), Special[i]);
  end;
  UseSettings('nested');
  for i := 0 to High(NestedSpecs) do Fmt(EncodeDateTime(2024, 3, 5, 19, 8, 9, 45), NestedSpecs[i]);
  UseSettings('usa');
  for i := 0 to High(NestedSpecs) do Fmt(EncodeDateTime(2024, 3, 5, 19, 8, 9, 45), NestedSpecs[i]);
end.
