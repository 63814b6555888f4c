{ Encoding and decoding: the sample values decoded (also a few hundred
  pseudo-random ones, many a hair from half a millisecond), Encode* with
  valid and invalid parts, leap years, month lengths, IncMonth,
  ComposeDateTime, ReplaceDate and ReplaceTime. }
program calendar;
{$mode delphi}{$H+}
uses SysUtils, DateUtils;
{$i dates.inc}
var
  Seed: QWord = 12345;

function Rnd(n: Integer): Integer;
begin
  Seed := Seed * 6364136223846793005 + 1442695040888963407;
  Result := Integer((Seed shr 33) mod QWord(n));
end;

procedure Decode(d: TDateTime);
var y, m, dd, h, n, s, ms, dow: Word; leap: Boolean;
begin
  leap := DecodeDateFully(d, y, m, dd, dow);
  DecodeTime(d, h, n, s, ms);
  writeln('decode'#9, Bits(d), #9, y, #9, m, #9, dd, #9, h, #9, n, #9, s, #9, ms, #9,
    DayOfWeek(d), #9, dow, #9, leap);
end;

procedure EncDate(y, m, d: Word);
var r: string;
begin
  try r := '=' + Bits(EncodeDate(y, m, d)); except on e: Exception do r := Failure(e); end;
  writeln('encdate'#9, y, #9, m, #9, d, #9, r);
end;

procedure EncTime(h, n, s, ms: Word);
var r: string;
begin
  try r := '=' + Bits(EncodeTime(h, n, s, ms)); except on e: Exception do r := Failure(e); end;
  writeln('enctime'#9, h, #9, n, #9, s, #9, ms, #9, r);
end;

procedure EncDateTime(y, m, d, h, n, s, ms: Word);
var r: string;
begin
  try r := '=' + Bits(EncodeDateTime(y, m, d, h, n, s, ms)); except on e: Exception do r := Failure(e); end;
  writeln('encdatetime'#9, y, #9, m, #9, d, #9, h, #9, n, #9, s, #9, ms, #9, r);
end;

procedure IncM(d: TDateTime; n: Integer);
begin
  writeln('incmonth'#9, Bits(d), #9, n, #9, Bits(IncMonth(d, n)));
end;

procedure Compose(a, b: TDateTime);
var r1, r2: TDateTime;
begin
  r1 := a; ReplaceDate(r1, b);
  r2 := a; ReplaceTime(r2, b);
  writeln('compose'#9, Bits(a), #9, Bits(b), #9, Bits(ComposeDateTime(a, b)), #9, Bits(r1), #9, Bits(r2));
end;

const
  LeapYears: array[0..12] of Word = (1900, 2000, 2024, 2023, 2100, 2400, 1600, 1700, 0, 1, 4, 9996, 9999);
var i: Integer; d: TDateTime;
begin
  BuildSamples;
  for i := 0 to High(Samples) do Decode(Samples[i]);
  for i := 1 to 300 do
  begin
    case i mod 3 of
      0: d := (Rnd(3600000) - 700000) + Rnd(1000000000) / 1000000000.0;
      1: d := (Rnd(3600000) - 700000) + (Rnd(86400000) + 0.5 + (Rnd(2000) - 1000) / 1e6) / 86400000;
      2: d := Rnd(20) + (Rnd(86400000) + 0.5) / 86400000;
    end;
    Decode(d);
  end;

  EncDate(2024, 2, 29); EncDate(2023, 2, 29); EncDate(1900, 2, 29); EncDate(2000, 2, 29);
  EncDate(1899, 12, 30); EncDate(1899, 12, 29); EncDate(1900, 3, 1); EncDate(1, 1, 1);
  EncDate(9999, 12, 31); EncDate(0, 1, 1); EncDate(10000, 1, 1); EncDate(2024, 13, 1);
  EncDate(2024, 0, 1); EncDate(2024, 1, 0); EncDate(2024, 4, 31); EncDate(65535, 65535, 65535);
  EncTime(0, 0, 0, 0); EncTime(23, 59, 59, 999); EncTime(12, 30, 0, 0); EncTime(10, 20, 30, 456);
  EncTime(24, 0, 0, 0); EncTime(0, 60, 0, 0); EncTime(0, 0, 60, 0); EncTime(0, 0, 0, 1000);
  EncDateTime(2024, 3, 5, 10, 20, 30, 456); EncDateTime(1800, 3, 5, 10, 20, 30, 456);
  EncDateTime(1899, 12, 29, 6, 0, 0, 0); EncDateTime(1, 1, 1, 6, 0, 0, 0);
  EncDateTime(2023, 2, 29, 0, 0, 0, 0); EncDateTime(2023, 2, 28, 25, 0, 0, 0);
  EncDateTime(5, 1, 1, 0, 0, 0, 1000); EncDateTime(10000, 1, 1, 0, 0, 0, 0);

  for i := 0 to High(LeapYears) do writeln('leap'#9, LeapYears[i], #9, IsLeapYear(LeapYears[i]));
  for i := 1 to 12 do writeln('daysinmonth'#9, 2023, #9, i, #9, DaysInAMonth(2023, i));
  writeln('daysinmonth'#9, 2024, #9, 2, #9, DaysInAMonth(2024, 2));
  writeln('daysinmonth'#9, 1900, #9, 2, #9, DaysInAMonth(1900, 2));

  IncM(EncodeDate(2024, 1, 31), 1); IncM(EncodeDate(2024, 3, 31), -1); IncM(EncodeDate(2024, 3, 31), 11);
  IncM(EncodeDate(2024, 3, 31), -25); IncM(EncodeDate(2023, 1, 31), 13); IncM(EncodeDate(2024, 2, 29), 12);
  IncM(EncodeDate(2024, 2, 29), 48); IncM(5.1234567891234, 1); IncM(-1.1234567891234, 1);
  IncM(-1.1234567891234, 0); IncM(-40.0000000001, 1); IncM(1.25, -1); IncM(0.99999999999, 1);
  IncM(EncodeDate(9999, 12, 1) + 0.5, 1); IncM(EncodeDate(9999, 12, 1) + 0.5, -1);
  IncM(-693593.5, -1); IncM(-693594.5, 1); IncM(3e6, 1); IncM(EncodeDate(2024, 3, 31), 100000);
  IncM(EncodeDate(2024, 3, 31), 2147483647); IncM(EncodeDate(2024, 3, 31), -2147483647 - 1);
  IncM(EncodeDate(1, 3, 31), -2); IncM(EncodeDate(1, 3, 31), -3);

  Compose(5.25, 10.5); Compose(-5.25, 10.5); Compose(5.25, -10.5); Compose(-5.25, -0.75);
  Compose(-0.5, 0.25); Compose(0, 0.25); Compose(-5.5, 0.25); Compose(5, 1.25);
  Compose(-5.25, -0.5); Compose(0.25, -3); Compose(-0.25, 3); Compose(3.25, 1e12);
  Compose(5, 0.1234567891234); Compose(5.1234567891234, 7); Compose(-3.25, 1.5);
end.
