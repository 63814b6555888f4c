{ Moving through a dataset.  First the in-memory dataset with six records
  (ID 1 to 6) behind a data link of two buffers, at last with a filter
  that hides every record; then a dataset of its own (TRaiser: fifteen
  records, ID 1 to 15, its GetRecord raising an exception when it reads
  the record whose ID is RaiseOn) behind the same link.  (The filter is
  set silently: some datasets show it at once, others at their next move.)  Each step
  prints "step", a tab and its name (a line "dataset" and the class
  starts each dataset's steps), then one line per event (the scroll
  events, the data link's notices with its active record), the
  exception's class and message, then "=" with Bof, Eof, and RecNo and ID
  unless the dataset shows no record.  The last lines are the messages of
  an empty dataset's Delete, unnamed and named. }
{$mode delphi}
program scroll;
uses SysUtils, Classes, DB, memds;

type
  TLog = class
    procedure BeforeScroll(DataSet: TDataSet);
    procedure AfterScroll(DataSet: TDataSet);
    procedure FilterRecord(DataSet: TDataSet; var Accept: Boolean);
  end;

  TLogLink = class(TDataLink)
  protected
    procedure DataSetChanged; override;
    procedure DataSetScrolled(Distance: Integer); override;
  end;

  { Fifteen records (more than the dataset's ten buffers); a record
    buffer holds the record's position and the bookmark flag. }
  TRaiser = class(TDataSet)
  private
    FCurrent: Integer;
    FOpen: Boolean;
  protected
    function AllocRecordBuffer: TRecordBuffer; override;
    procedure FreeRecordBuffer(var Buffer: TRecordBuffer); override;
    procedure GetBookmarkData(Buffer: TRecordBuffer; Data: Pointer); override;
    function GetBookmarkFlag(Buffer: TRecordBuffer): TBookmarkFlag; override;
    function GetRecord(Buffer: TRecordBuffer; GetMode: TGetMode; DoCheck: Boolean): TGetResult; override;
    function GetRecordSize: Word; override;
    procedure InternalClose; override;
    procedure InternalFirst; override;
    procedure InternalGotoBookmark(ABookmark: Pointer); override;
    procedure InternalHandleException; override;
    procedure InternalInitFieldDefs; override;
    procedure InternalInitRecord(Buffer: TRecordBuffer); override;
    procedure InternalLast; override;
    procedure InternalOpen; override;
    procedure InternalSetToRecord(Buffer: TRecordBuffer); override;
    function IsCursorOpen: Boolean; override;
    procedure SetBookmarkFlag(Buffer: TRecordBuffer; Value: TBookmarkFlag); override;
    procedure SetBookmarkData(Buffer: TRecordBuffer; Data: Pointer); override;
    function GetRecNo: Longint; override;
  public
    function GetFieldData(Field: TField; Buffer: Pointer): Boolean; override;
  end;

  TRaiserBuffer = record
    Position: Integer;
    Flag: TBookmarkFlag;
  end;
  PRaiserBuffer = ^TRaiserBuffer;

const
  RecordTotal = 15;

var
  DS: TDataSet;
  Mem, Empty: TMemDataset;
  Raiser: TRaiser;
  Src: TDataSource;
  Link: TLogLink;
  L: TLog;
  RaiseOn: Integer = 0;
  Quiet: Boolean = False;
  I: Integer;

function TRaiser.AllocRecordBuffer: TRecordBuffer;
begin
  Result := AllocMem(SizeOf(TRaiserBuffer));
end;
procedure TRaiser.FreeRecordBuffer(var Buffer: TRecordBuffer);
begin
  FreeMem(Buffer);
  Buffer := nil;
end;
procedure TRaiser.GetBookmarkData(Buffer: TRecordBuffer; Data: Pointer);
begin
  PInteger(Data)^ := PRaiserBuffer(Buffer)^.Position;
end;
function TRaiser.GetBookmarkFlag(Buffer: TRecordBuffer): TBookmarkFlag;
begin
  Result := PRaiserBuffer(Buffer)^.Flag;
end;
function TRaiser.GetRecord(Buffer: TRecordBuffer; GetMode: TGetMode; DoCheck: Boolean): TGetResult;
begin
  Result := grOK;
  case GetMode of
    gmNext:
      if FCurrent < RecordTotal - 1 then Inc(FCurrent)
      else begin FCurrent := RecordTotal; Result := grEOF; end;
    gmPrior:
      if FCurrent > 0 then Dec(FCurrent)
      else begin FCurrent := -1; Result := grBOF; end;
    gmCurrent:
      if (FCurrent < 0) or (FCurrent >= RecordTotal) then Result := grError;
  end;
  if Result = grOK then
  begin
    if FCurrent + 1 = RaiseOn then raise Exception.Create('no record ' + IntToStr(RaiseOn));
    PRaiserBuffer(Buffer)^.Position := FCurrent;
    PRaiserBuffer(Buffer)^.Flag := bfCurrent;
  end;
end;
function TRaiser.GetRecordSize: Word; begin Result := SizeOf(TRaiserBuffer); end;
procedure TRaiser.InternalClose;
begin
  BindFields(False);
  if DefaultFields then DestroyFields;
  FOpen := False;
end;
procedure TRaiser.InternalFirst; begin FCurrent := -1; end;
procedure TRaiser.InternalGotoBookmark(ABookmark: Pointer); begin FCurrent := PInteger(ABookmark)^; end;
procedure TRaiser.InternalHandleException; begin end;
procedure TRaiser.InternalInitFieldDefs;
begin
  FieldDefs.Clear;
  FieldDefs.Add('ID', ftInteger);
end;
procedure TRaiser.InternalInitRecord(Buffer: TRecordBuffer); begin PRaiserBuffer(Buffer)^.Position := -1; end;
procedure TRaiser.InternalLast; begin FCurrent := RecordTotal; end;
procedure TRaiser.InternalOpen;
begin
  InternalInitFieldDefs;
  if DefaultFields then CreateFields;
  BindFields(True);
  FCurrent := -1;
  FOpen := True;
end;
procedure TRaiser.InternalSetToRecord(Buffer: TRecordBuffer); begin FCurrent := PRaiserBuffer(Buffer)^.Position; end;
function TRaiser.IsCursorOpen: Boolean; begin Result := FOpen; end;
procedure TRaiser.SetBookmarkFlag(Buffer: TRecordBuffer; Value: TBookmarkFlag);
begin
  PRaiserBuffer(Buffer)^.Flag := Value;
end;
procedure TRaiser.SetBookmarkData(Buffer: TRecordBuffer; Data: Pointer);
begin
  PRaiserBuffer(Buffer)^.Position := PInteger(Data)^;
end;
function TRaiser.GetRecNo: Longint;
begin
  if ActiveBuffer = nil then Result := 0 else Result := PRaiserBuffer(ActiveBuffer)^.Position + 1;
end;
function TRaiser.GetFieldData(Field: TField; Buffer: Pointer): Boolean;
begin
  Result := (ActiveBuffer <> nil) and (PRaiserBuffer(ActiveBuffer)^.Position >= 0);
  if Result and (Buffer <> nil) then PInteger(Buffer)^ := PRaiserBuffer(ActiveBuffer)^.Position + 1;
end;

procedure TLog.BeforeScroll(DataSet: TDataSet); begin if not Quiet then writeln('  BeforeScroll'); end;
procedure TLog.AfterScroll(DataSet: TDataSet); begin if not Quiet then writeln('  AfterScroll'); end;
procedure TLog.FilterRecord(DataSet: TDataSet; var Accept: Boolean); begin Accept := False; end;

procedure TLogLink.DataSetChanged; begin if not Quiet then writeln('  link DataSetChanged ar=', ActiveRecord); end;
procedure TLogLink.DataSetScrolled(Distance: Integer);
begin
  if not Quiet then writeln('  link DataSetScrolled ', Distance, ' ar=', ActiveRecord);
end;

function B(V: Boolean): string;
begin
  if V then Result := 'T' else Result := 'F';
end;

procedure Status;
begin
  if DS.IsEmpty then
    writeln('= bof=', B(DS.Bof), ' eof=', B(DS.Eof))
  else
    writeln('= bof=', B(DS.Bof), ' eof=', B(DS.Eof), ' recno=', DS.RecNo, ' id=', DS.FieldByName('ID').AsString);
end;

type TStep = procedure;

procedure Step(const AName: string; AStep: TStep);
begin
  writeln('step'#9, AName);
  try
    AStep();
  except
    on E: Exception do writeln('! ', E.ClassName, ': ', E.Message);
  end;
  Status;
end;

procedure Moved(ADistance: Integer);
var n: Integer;
begin
  n := DS.MoveBy(ADistance);
  writeln('  moved ', n);
end;
procedure SFirst; begin DS.First; end;
procedure SLast; begin DS.Last; end;
procedure SNext; begin DS.Next; end;
procedure SPrior; begin DS.Prior; end;
procedure SMoveBy0; begin Moved(0); end;
procedure SMoveBy2; begin Moved(2); end;
procedure SMoveBy9; begin Moved(9); end;
procedure SMoveBy10; begin Moved(10); end;
procedure SMoveByM10; begin Moved(-10); end;
{ Whether the dataset shows the change at once is its own affair: nothing
  is printed meanwhile. }
procedure HideAll;
begin
  Quiet := True;
  DS.Filtered := True;
  Quiet := False;
  writeln('every record hidden');
end;
procedure SRaise11; begin RaiseOn := 11; end;
procedure SRaise15; begin RaiseOn := 15; end;
procedure SRaise1; begin RaiseOn := 1; end;
procedure SRaiseOff; begin RaiseOn := 0; end;

procedure Watch(ADataSet: TDataSet);
begin
  DS := ADataSet;
  DS.BeforeScroll := L.BeforeScroll;
  DS.AfterScroll := L.AfterScroll;
  Src.DataSet := DS;
end;

begin
  L := TLog.Create;
  Src := TDataSource.Create(nil);
  Link := TLogLink.Create;
  Link.BufferCount := 2;
  Link.DataSource := Src;

  Mem := TMemDataset.Create(nil);
  Mem.FieldDefs.Add('ID', ftInteger);
  Mem.CreateTable;
  Mem.Open;
  for I := 1 to 6 do Mem.AppendRecord([I]);
  Mem.OnFilterRecord := L.FilterRecord;
  Watch(Mem);
  writeln('dataset TMemDataset');
  Step('first', SFirst);
  Step('next', SNext);
  Step('last', SLast);
  Step('prior', SPrior);
  Step('next to the last', SNext);
  Step('next past the last', SNext);
  Step('next at the end', SNext);
  Step('moveby 0', SMoveBy0);
  Step('first', SFirst);
  Step('next', SNext);
  Step('prior to the first', SPrior);
  Step('prior past the first', SPrior);
  Step('prior at the start', SPrior);
  Step('moveby 10', SMoveBy10);
  Step('moveby -10', SMoveByM10);
  HideAll;
  Step('first', SFirst);
  Step('last', SLast);
  Step('next', SNext);
  Step('prior', SPrior);
  Step('moveby 2', SMoveBy2);

  Raiser := TRaiser.Create(nil);
  Raiser.Open;
  Watch(Raiser);
  writeln('dataset TRaiser');
  Step('first', SFirst);
  Step('moveby 9', SMoveBy9);
  Step('raise on 11', SRaise11);
  Step('moveby 2 into the raise', SMoveBy2);
  Step('next into the raise', SNext);
  Step('raise on 15', SRaise15);
  Step('last', SLast);
  Step('raise on 1', SRaise1);
  Step('first', SFirst);
  Step('no raise', SRaiseOff);
  Step('first', SFirst);

  Empty := TMemDataset.Create(nil);
  Empty.FieldDefs.Add('ID', ftInteger);
  Empty.CreateTable;
  Empty.Open;
  writeln('messages');
  try
    Empty.Delete;
  except
    on E: Exception do writeln('delete unnamed: ', E.ClassName, ': ', E.Message);
  end;
  Empty.Name := 'Named';
  try
    Empty.Delete;
  except
    on E: Exception do writeln('delete named: ', E.ClassName, ': ', E.Message);
  end;
  Link.Free;
  Src.Free;
  Empty.Free;
  Raiser.Free;
  Mem.Free;
  L.Free;
end.
