{ Filter texts of the buffered dataset over date, time and date-time fields:
  rows at the ends of the calendar (0001-01-01, 9999-12-31 23:59:59.999),
  around 30 December 1899 (day 0, and a time of a day before it), with
  times, and a row Null but for its ID.  For each filter text a line
  "FILTER<tab>the IDs of the rows kept" or, when the text or a row raised,
  "!Class: message". }
{$mode delphi}{$H+}
program datefilters;
uses {$ifdef unix}cwstring,{$endif} SysUtils, DB, BufDataset;

var
  D: TBufDataset;

procedure Row(AId: Integer; ADate, ATime, ADateTime: TDateTime);
begin
  D.Append;
  D.FieldByName('ID').AsInteger := AId;
  D.FieldByName('D').AsDateTime := ADate;
  D.FieldByName('T').AsDateTime := ATime;
  D.FieldByName('DT').AsDateTime := ADateTime;
  D.FieldByName('D2').AsDateTime := ADate;
  D.Post;
end;

procedure Show(const AFilter: string);
var Ids: string;
begin
  D.Filtered := False;
  D.Filter := '';
  try
    D.Filter := AFilter;
    D.Filtered := True;
    Ids := '';
    D.First;
    while not D.EOF do
    begin
      if Ids <> '' then Ids := Ids + ',';
      Ids := Ids + D.FieldByName('ID').AsString;
      D.Next;
    end;
  except
    on E: Exception do Ids := '!' + E.ClassName + ': ' + E.Message;
  end;
  WriteLn(AFilter, #9, Ids);
end;

const
  Texts: array[0..33] of string = (
    'DTOS(D) = ''20240229''', 'DTOS(D) > ''20240101''', 'DTOS(D) = ''00010101''', 'DTOS(D) = ''99991231''',
    'DTOS(D) = ''18991230''', 'DTOS(D) = ''18991229''', 'DTOS(DT) = ''99991231''', 'DTOS(DT) = ''18991229''',
    'DTOS(DT) < DTOS(D2)', 'DTOS(D) = DTOS(D2)', 'DTOS(T) = ''18991230''',
    'D = ''2024-02-29''', 'D > ''2024-01-01''', 'D = ''20240229''', 'D = ''29.02.2024''', 'D = ''02/29/2024''',
    'D = ''''', 'D <> ''''', 'D = D2', 'D < DT', 'DT >= ''9999-12-31 23:59:59.999''',
    'DT < ''0001-01-01 00:00:01''', 'DT = ''1899-12-29 12:00''', 'T = ''12:00:00''', 'T > ''12:00''',
    'T = ''23:59:59.999''', 'D = 45351', 'D > 0', 'D = 45351.0', 'D + 1 > D2', 'D = NULL',
    'DT = ''2024-02-29T10:30:00''', 'D = ''2024-02-30''', 'D = ''abc''');
var
  k: Integer;
begin
  D := TBufDataset.Create(nil);
  D.FieldDefs.Add('ID', ftInteger);
  D.FieldDefs.Add('D', ftDate);
  D.FieldDefs.Add('T', ftTime);
  D.FieldDefs.Add('DT', ftDateTime);
  D.FieldDefs.Add('D2', ftDate);
  D.CreateDataset;
  Row(1, EncodeDate(2024, 2, 29), EncodeTime(12, 0, 0, 0), EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 0, 0));
  Row(2, EncodeDate(1, 1, 1), EncodeTime(0, 0, 0, 0), EncodeDate(1, 1, 1));
  Row(3, EncodeDate(9999, 12, 31), EncodeTime(23, 59, 59, 999), EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999));
  Row(4, EncodeDate(1899, 12, 30), EncodeTime(0, 0, 1, 0), -1.5);
  Row(5, EncodeDate(2024, 1, 1), EncodeTime(12, 0, 0, 1), EncodeDate(2024, 1, 1) + EncodeTime(12, 0, 0, 0));
  D.Append;
  D.FieldByName('ID').AsInteger := 6;
  D.Post;
  for k := Low(Texts) to High(Texts) do Show(Texts[k]);
  D.Free;
end.
