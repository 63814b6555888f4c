{ StrToDate, StrToTime and StrToDateTime on the same texts: chosen ones per
  settings, then pseudo-random ones (free mixes of the characters that
  matter and damaged date-time texts).  Parts a text leaves out come from
  today, printed first: the tests set their clock to it.
  Lines: P, text, then the outcome of each of the three routines; F lines
  give StrToDate with an explicit format and separator. }
program parse;
{$mode delphi}{$H+}
uses SysUtils, DateUtils;
{$i dates.inc}

var
  Seed: QWord = 20240229;

function Rnd(n: Integer): Integer;
begin
  Seed := Seed * 6364136223846793005 + 1442695040888963407;
  Result := Integer((Seed shr 33) mod QWord(n));
end;

function Outcome(kind: Integer; const s: string): string;
var d: TDateTime;
begin
  try
    case kind of
      0: d := StrToDate(s);
      1: d := StrToTime(s);
    else
      d := StrToDateTime(s);
    end;
    Result := '=' + Bits(d) + ' ' + Readable(d);
  except on e: Exception do Result := Failure(e);
  end;
end;

procedure P(const s: string);
begin
  writeln('P'#9, Esc(s), #9, Outcome(0, s), #9, Outcome(1, s), #9, Outcome(2, s));
end;

procedure F(const fmt: string; sep: Char; const s: string);
var r: string; d: TDateTime;
begin
  try d := StrToDate(s, fmt, sep); r := '=' + Bits(d) + ' ' + Readable(d);
  except on e: Exception do r := Failure(e); end;
  writeln('F'#9, Esc(fmt), #9, Esc(sep), #9, Esc(s), #9, r);
end;

procedure List(const texts: array of string);
var s: string;
begin
  for s in texts do P(s);
end;

function Number: string;
begin
  case Rnd(10) of
    0: Result := IntToStr(Rnd(100000));
    1: Result := Format('%.2d', [Rnd(100)]);
    2: Result := IntToStr(Rnd(3000));
  else
    Result := IntToStr(Rnd(32));
  end;
end;

{ A date-time text with random parts, some of them damaged. }
function Damaged(const chars: string): string;
const Markers: array[0..5] of string = (' am', ' pm', 'PM', ' AM ', 'p', 'a.m.');
var i: Integer;
begin
  Result := Number;
  for i := 1 to Rnd(3) do Result := Result + FormatSettings.DateSeparator + Number;
  if Rnd(3) > 0 then
  begin
    Result := Result + ' ' + Number;
    for i := 1 to Rnd(4) do Result := Result + FormatSettings.TimeSeparator + Number;
    if Rnd(3) = 0 then Result := Result + FormatSettings.DecimalSeparator + Number;
    if Rnd(4) = 0 then Result := Result + Markers[Rnd(6)];
  end;
  if Rnd(2) = 0 then Result := Result + ' ';
  if Rnd(5) = 0 then Result := ' ' + Result;
  for i := 1 to Rnd(3) do
    case Rnd(3) of
      0: Insert(chars[1 + Rnd(Length(chars))], Result, 1 + Rnd(Length(Result) + 1));
      1: if Result <> '' then Delete(Result, 1 + Rnd(Length(Result)), 1);
    else
      if Result <> '' then Result[1 + Rnd(Length(Result))] := chars[1 + Rnd(Length(chars))];
    end;
end;

function Mix(const chars: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Rnd(14) do
    if Rnd(2) = 0 then Result := Result + Char(Ord('0') + Rnd(10))
    else Result := Result + chars[1 + Rnd(Length(chars))];
end;

function Blank: string;
begin
  if Rnd(6) = 0 then Result := ' ' else Result := '';
end;

{ A date and time as people write them, in the settings' order and
  separators, with parts left out now and then. }
function Plausible: string;
const Markers: array[0..3] of string = ('am', 'pm', ' AM', ' PM');
var y: string; h: Integer;
begin
  case Rnd(4) of
    0: y := IntToStr(1 + Rnd(9999));
    1: y := Format('%.2d', [Rnd(100)]);
  else
    y := IntToStr(1900 + Rnd(200));
  end;
  case Rnd(3) of
    0: Result := y + FormatSettings.DateSeparator + IntToStr(1 + Rnd(12)) +
         FormatSettings.DateSeparator + IntToStr(1 + Rnd(31));
    1: Result := IntToStr(1 + Rnd(31)) + FormatSettings.DateSeparator + IntToStr(1 + Rnd(12)) +
         FormatSettings.DateSeparator + y;
  else
    Result := IntToStr(1 + Rnd(12)) + FormatSettings.DateSeparator + IntToStr(1 + Rnd(31));
  end;
  if Rnd(4) = 0 then Exit;
  h := Rnd(24);
  if Rnd(4) = 0 then Result := '';
  Result := Result + ' ' + Format('%.*d', [1 + Rnd(2), h]) + Blank + FormatSettings.TimeSeparator +
    Blank + Format('%.2d', [Rnd(60)]);
  if Rnd(2) = 0 then
    Result := Result + FormatSettings.TimeSeparator + Format('%.2d', [Rnd(60)]);
  if Rnd(3) = 0 then
    Result := Result + FormatSettings.DecimalSeparator + IntToStr(Rnd(1000));
  if (h >= 1) and (h <= 12) and (Rnd(3) = 0) then Result := Result + Markers[Rnd(4)];
end;

procedure Fuzz(count: Integer);
var i: Integer; chars: string;
begin
  chars := FormatSettings.DateSeparator + FormatSettings.TimeSeparator +
    FormatSettings.DecimalSeparator + '  -:./apmAPMx'#9;
  for i := 1 to count do
    case i mod 3 of
      0: P(Mix(chars));
      1: P(Damaged(chars));
    else
      P(Plausible);
    end;
end;

const
  Common: array[0..58] of string = ('', ' ', '   ', #9, #8, #11, #12, #1, 'a', 'x', '-', '--',
    ':', '::', '.', '5', '10', ' 5 ', '24:00', '23:60', '23:59:60', '10:20', '10:20:30',
    '10:20:30.5', '10:20:30.999', '10:20:30.1234', '10:20:30.0001', '10:20:30.', '10:20.5',
    '10.5', '1:2:3', ' 1 : 2 : 3 . 4', '1 0:20', '10: 20', '10 :20', '10:', ':20', '10::20',
    '10:20:30:40', '10 pm', '10pm', '10 PM', '10 Pm', 'pm 10:20', 'am10', '10 am 20', '10 ampm',
    '10 a m', '10 P', '0:20 am', '12 am', '12 pm', '13 pm', '11:59:59.999 pm', '10:20'#0'x',
    '4294967306:20', '00000000000000000000000010', '10'#9, #9'10:20');
  DefaultTexts: array[0..97] of string = ('5-3-24', '5-3-2024', '05-03-2024', '5-3', '1-',
    '1-2-', '1-2-3-', '1-2-3-4', '-5-3-24', '5--3-24', '5/3/24', '5.3.24', '5 3 24',
    '  5-3-24  ', ' 5 - 3 - 24', '5-3- 24', '5-3-2 4', '5-3-24 1', '5-3-24 1-', '31-2-24',
    '29-2-23', '29-2-24', '1-1-1', '1-1-0001', '31-12-9999', '1-1-10000', '1-1-0', '1-1-00',
    '1-1-49', '1-1-50', '1-1-99', '1-1-100', '005-003-0024', '5-3-024', '5-3-00024',
    '65541-3-24', '4294967301-3-24', '2147483653-3-24', '4295032837-3-24', '5-3-4294967297',
    '5-3-4294969320', '5-3-9223372036854775807', '5-3-9223372036854775808',
    '5-3-18446744073709551617', '5-3-24x', 'x5-3-24', 'Mar-5-24', '2024-03-05', '5-3-24'#0'zz',
    '5-3-24'#0, #0, '5-3-24'#1, '5-3-24'#8, '5-3-24'#9, '5-3-24'#10, '5-3-24'#11, '5-3-24'#12,
    '5-3-24'#13, #9'05-03-2024', '5'#9'-3-24', '5-3-24 10:20', '5-3-24 10:20:30',
    '5-3-24 10:20:30.456', '5-3-24 10:20:30.4', '5-3-24 10', '5-3-24 10:20 pm', '5-3-24 10:20pm',
    '5-3-24 12:20 am', '5-3-24 13:20 pm', '5-3-24  10:20', '5-3-24T10:20', '5-3-24'#9'10:20',
    '5-3-24'#10'10:20', '5-3-24'#13'10:20', '5-3-24'#8'10:20', '5-3-24'#1'10:20',
    ' 5-3-24 10:20 ', '5-3-24 '#9' 10:20', '5-3-24 10:20 '#9'pm', '5-3-24 10:20 x',
    '5-3-24x10:20', '5-3-24:10:20', '10:20 5-3-24', 'x 10:20', '5-3-24 x', '29-2-23 10:20',
    '5-3-24 25:20', '5-3 10:20', '5 10:20', '1-1-1 0:0', '31-12-9999 23:59:59.999',
    '30-12-1899 12:00', '29-12-1899 12:00', '5-3-1800 10:20:30.456', '1-2:3', '10-20',
    '12.30', '5 3');
  RussianTexts: array[0..17] of string = ('05.03.2024', '5.3.24', '5.3', '5-3-24', '05.03.2024 10:20',
    '05.03.2024 10:20:30,5', '05.03.2024 10:20:30.5', '10:20:30,250', '10:20 PM', '10:20 am',
    '31.12.1899 23:59:59', '30.12.1899', '01.01.0001 00:00:00', '29.02.2023', '1.1.50',
    '05.03.2024 10:20:30,5 pm', '05.03.2024 1:2', '10,5');
  UsaTexts: array[0..9] of string = ('3/5/2024', '3/5', '12/31/99 11:59 PM', '3/5/2024 12:00 am',
    '3/5/2024 0:00 am', '13/1/2024', '3-5-2024', '3/5/2024 10:20:30.5', '2/29/2023', '3/5/24 7 pm');
  YmdTexts: array[0..11] of string = ('2024-3-5', '24-3-5', '3-5', '5', '5-3-2024', '1-2-3',
    '10-20', '10:20 nachm', '10:20 NACHM', '10:20 na', '10:20 vorm', '2024-3-5 10:20 nachm');
  SameSepTexts: array[0..8] of string = ('10-20', '10-20-30', '1-2-3-4', '5-3-24', '5-3-24 10-20',
    '10-20 pm', '10-2x', '40-20', '5-3-24 10-20-30.5');
  DotTexts: array[0..6] of string = ('10.20', '10.20.30', '10.20.30.40', '5.3.24', '5.3.24 10.20',
    '40.20', '5.3.24 10.20.30.5');
  WindowTexts: array[0..11] of string = ('1-1-0', '1-1-1', '1-1-15', '1-1-16', '1-1-25', '1-1-26',
    '1-1-27', '1-1-50', '1-1-76', '1-1-77', '1-1-99', '1-1-099');
  Formats: array[0..9] of string = ('d/m', 'd/y', 'y', 'm', 'dmy', 'ymdm', '', 'dddd',
    'mmm d yyyy', 'MM/DD/YYYY');

  Windows: array[0..3] of string = ('window0', 'window10', 'window99', 'window150');

var
  i: Integer;
begin
  writeln('#today'#9, Bits(Date), #9, Readable(Date));
  UseSettings('default');
  List(Common); List(DefaultTexts); Fuzz(700);
  for i := 0 to High(Formats) do
  begin
    F(Formats[i], #0, '5-3-24'); F(Formats[i], #0, '5-3'); F(Formats[i], #0, '5');
  end;
  F('yyyy/mm/dd', '/', '2024/3/5'); F('yyyy/mm/dd', '/', '2024-3-5'); F('yyyy/mm/dd', '.', '2024.3.5');
  F('y/m/d', ' ', '2024 3 5');
  UseSettings('russian');
  List(Common); List(RussianTexts); Fuzz(400);
  UseSettings('usa');
  List(UsaTexts); Fuzz(100);
  UseSettings('ymd');
  List(YmdTexts); Fuzz(100);
  UseSettings('samesep');
  List(SameSepTexts); Fuzz(100);
  UseSettings('dots');
  List(DotTexts); Fuzz(100);
  for i := 0 to High(Windows) do
  begin
    UseSettings(Windows[i]);
    List(WindowTexts);
  end;
end.
