{ DateToISO8601 and ISO8601ToDate, UTC and local.  Local time depends on
  the zone, so iso.out holds two runs: one with the system zone UTC and one
  with Europe/Moscow (for instance in a private mount namespace:
  unshare -m sh -c 'mount --bind /usr/share/zoneinfo/Europe/Moscow
  /etc/localtime && ./iso'); each starts with the offset it ran under. }
program iso;
{$mode delphi}{$H+}
uses SysUtils, DateUtils;
{$i dates.inc}

function FromISO(const s: string; utc: Boolean): string;
var d: TDateTime;
begin
  try d := ISO8601ToDate(s, utc); Result := '=' + Bits(d) + ' ' + Readable(d);
  except on e: Exception do Result := Failure(e); end;
end;

const
  Texts: array[0..48] of string = ('2024-02-29T13:05:07.089Z', '2024-02-29T13:05:07Z',
    '2024-02-29T13:05:07', '2024-02-29T13:05:07.089', '2024-02-29T13:05:07+03:00',
    '2024-02-29T13:05:07+0300', '2024-02-29T13:05:07-02', '2024-02-29T13:05:07.089+03:30',
    '2024-02-29T13:05:07-03:30', '2024-02-29T13:05:07+25:00', '2024-02-29T13:05:07-00:00',
    '20240229T130507', '20240229T1305', '20240229T13:05:07', '2024-02-29T13:05',
    '2024-02-29T1305', '2024-02-29T130507', '2024-02-29T130507.089Z', '2024-02-29T1305+03',
    '2024-02-29T13:05+03:00', '2024-02-29T13:05-07', '2024-02-29 13:05:07', '2024-02-29 13:05:07Z',
    '2024-02-29T00:00:00+01:00', '0001-01-01T00:00:00Z', '9999-12-31T23:59:59.999Z',
    '1899-12-30T00:00:00Z',
    '2024-02-29', '2024', '2024-02', '', 'garbage', '2024-02-29T', '2024-02-29T13',
    '2024-02-30T13:05:07', '2024-13-29T13:05:07', '2024-02-29T24:00:00Z', '2024-02-29T13:60:07',
    '2024-02-29T23:59:60Z', '0000-01-01T00:00:00Z', '2024-02-29T13:05:07.08Z',
    '2024-02-29T13:05:07.0891Z', '2024-02-29T13:05:07,089Z', '2024-02-29T13:05:07+3',
    '2024-02-29T13:05:07+033', '2024-02-29T13:05:07z', '2024-02-29t13:05:07Z',
    ' 2024-02-29T13:05:07Z', '2024-02-29T13:05:07Z ');

  { Before 1899-12-30 the platform adds the time to the (negative) date as
    they are, and its moves by a zone offset there land on odd instants; only
    the UTC results of offset-free texts are kept. }
  EarlyTexts: array[0..2] of string = ('1899-12-29T12:00:00Z', '1800-06-15T18:45:30.500Z',
    '1899-12-29T00:00:00');

var i: Integer; d: TDateTime;
begin
  writeln('#offset'#9, GetLocalTimeOffset);
  BuildSamples;
  for i := 0 to High(Samples) do
  begin
    d := Samples[i];
    writeln('to'#9, Bits(d), #9, DateToISO8601(d, True), #9, DateToISO8601(d, False));
  end;
  for i := 0 to High(Texts) do
    writeln('from'#9, Esc(Texts[i]), #9, FromISO(Texts[i], True), #9, FromISO(Texts[i], False));
  for i := 0 to High(EarlyTexts) do
    writeln('fromutc'#9, Esc(EarlyTexts[i]), #9, FromISO(EarlyTexts[i], True));
end.
