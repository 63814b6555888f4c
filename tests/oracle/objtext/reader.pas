{ Reading the fixture texts of tests/platform/objtext/ (the folder is the
  first parameter) with the platform's reader, UTF-8 default code page.
  For form.lfm and frames.lfm: what happens while reading, one event a line
  (constructors, SetParentComponent, SetName, some setters with the
  component's state, the method and string hooks, Loaded), then the tree
  read ("dump").  For errors.txt (cases after "--- name" lines), read
  without the hooks: the exception each case raises, as
  "ERR <class>: <message>". }
{$mode delphi}{$M+}
program reader;
uses cwstring, SysUtils, Classes, TypInfo;
type
  TFontStyle = (fsBold, fsItalic, fsUnderline, fsStrikeOut);
  TFontStyles = set of TFontStyle;
  TAlign = (alNone, alTop, alBottom, alLeft, alRight, alClient);
  TColor = -$7FFFFFFF-1..$7FFFFFFF;

  TLogFont = class(TPersistent)
  private FStyle: TFontStyles; FName: string; FSize: Integer;
  published
    property Style: TFontStyles read FStyle write FStyle;
    property Name: string read FName write FName;
    property Size: Integer read FSize write FSize;
  end;

  TColumn = class(TCollectionItem)
  private FCaption: string; FWidth: Integer;
  published
    property Caption: string read FCaption write FCaption;
    property Width: Integer read FWidth write FWidth;
  end;

  TLogComponent = class(TComponent)
  private FColor: TColor;
  protected
    procedure SetParentComponent(Value: TComponent); override;
  public
    constructor Create(AOwner: TComponent); override;
    procedure SetName(const NewName: TComponentName); override;
    procedure Loaded; override;
  published
    property Color: TColor read FColor write FColor;
  end;

  TTestForm = class(TLogComponent)
  private FCaption: string; FOnClick: TNotifyEvent;
  published
    property Caption: string read FCaption write FCaption;
    property OnClick: TNotifyEvent read FOnClick write FOnClick;
  end;

  TTestPanel = class(TLogComponent)
  private FCaption: string; FAlign: TAlign;
    procedure SetCaption(const Value: string);
  published
    property Caption: string read FCaption write SetCaption;
    property Align: TAlign read FAlign write FAlign;
  end;

  TTestFrame = class(TLogComponent)
  private FCaption: string;
  protected
    function GetChildOwner: TComponent; override;
  published
    property Caption: string read FCaption write FCaption;
  end;

  TTestButton = class(TLogComponent)
  private
    FCaption: string; FFont, FNilFont: TLogFont; FItems: TStrings; FOnClick: TNotifyEvent;
    FColumns: TCollection; FFocusControl: TComponent; FData: RawByteString; FSize: Double;
    FEnabled: Boolean; FBig: Int64;
    procedure SetFocusControl(Value: TComponent);
    procedure SetSize(Value: Double);
    procedure ReadData(Stream: TStream);
    procedure WriteData(Stream: TStream);
  protected
    procedure DefineProperties(Filer: TFiler); override;
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Caption: string read FCaption write FCaption;
    property Font: TLogFont read FFont write FFont;
    property NilFont: TLogFont read FNilFont write FNilFont;
    property Items: TStrings read FItems write FItems;
    property OnClick: TNotifyEvent read FOnClick write FOnClick;
    property Columns: TCollection read FColumns write FColumns;
    property FocusControl: TComponent read FFocusControl write SetFocusControl;
    property Size: Double read FSize write SetSize;
    property Enabled: Boolean read FEnabled write FEnabled;
    property Big: Int64 read FBig write FBig;
  end;

  THooks = class
    procedure SetMethod(Reader: TReader; Instance: TPersistent; PropInfo: PPropInfo;
      const TheMethodName: string; var Handled: Boolean);
    procedure ReadString(Sender: TObject; const Instance: TPersistent; PropInfo: PPropInfo;
      var Content: string);
  end;

const
  Colors: array[0..2] of TIdentMapEntry = ((Value: $0000FF; Name: 'clRed'),
    (Value: $00FF00; Name: 'clLime'), (Value: -2147483633; Name: 'clBtnFace'));

var
  Logging: Boolean;

function IdentToColor(const Ident: string; var Color: LongInt): Boolean;
begin
  Result := IdentToInt(Ident, Color, Colors);
end;

function ColorToIdent(Color: LongInt; var Ident: string): Boolean;
begin
  Result := IntToIdent(Color, Ident, Colors);
end;

procedure Log(const S: string);
begin
  if Logging then writeln(S);
end;

function Escaped(const S: string): string;
begin
  Result := StringReplace(StringReplace(S, #13, '\r', [rfReplaceAll]), #10, '\n', [rfReplaceAll]);
end;

function StateText(C: TComponent): string;
begin
  Result := SetToString(PTypeInfo(TypeInfo(TComponentState)), Integer(C.ComponentState), True);
end;

function NameOf(C: TComponent): string;
begin
  if C = nil then Result := 'nil'
  else if C.Name = '' then Result := '<' + C.ClassName + '>'
  else Result := C.Name;
end;

constructor TLogComponent.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  Log('create ' + ClassName + ' owner=' + NameOf(AOwner) + ' state=' + StateText(Self));
end;

procedure TLogComponent.SetName(const NewName: TComponentName);
begin
  Log('setname ' + ClassName + ' ' + NewName + ' state=' + StateText(Self));
  inherited;
end;

procedure TLogComponent.SetParentComponent(Value: TComponent);
begin
  Log('setparent ' + NameOf(Self) + ' ' + NameOf(Value));
end;

procedure TLogComponent.Loaded;
begin
  Log('loaded ' + NameOf(Self) + ' state=' + StateText(Self));
  inherited;
end;

procedure TTestPanel.SetCaption(const Value: string);
begin
  if Value = 'boom' then raise Exception.Create('the caption went boom');
  FCaption := Value;
end;

function TTestFrame.GetChildOwner: TComponent;
begin
  Result := Self;
end;

constructor TTestButton.Create(AOwner: TComponent);
begin
  inherited;
  FFont := TLogFont.Create;
  FItems := TStringList.Create;
  FItems.Add('old');
  FColumns := TCollection.Create(TColumn);
  TColumn(FColumns.Add).Caption := 'old';
  FEnabled := True;
end;

destructor TTestButton.Destroy;
begin
  FFont.Free;
  FItems.Free;
  FColumns.Free;
  inherited;
end;

procedure TTestButton.SetFocusControl(Value: TComponent);
begin
  Log('set FocusControl ' + NameOf(Self) + ' := ' + NameOf(Value) + ' state=' + StateText(Self));
  FFocusControl := Value;
end;

procedure TTestButton.SetSize(Value: Double);
begin
  Log('set Size ' + NameOf(Self) + ' := ' + FloatToStr(Value) + ' state=' + StateText(Self));
  FSize := Value;
end;

procedure TTestButton.ReadData(Stream: TStream);
begin
  SetLength(FData, Stream.Size - Stream.Position);
  if Length(FData) > 0 then Stream.ReadBuffer(FData[1], Length(FData));
end;

procedure TTestButton.WriteData(Stream: TStream);
begin
end;

procedure TTestButton.DefineProperties(Filer: TFiler);
begin
  inherited;
  Filer.DefineBinaryProperty('Data', ReadData, WriteData, FData <> '');
end;

procedure THooks.SetMethod(Reader: TReader; Instance: TPersistent; PropInfo: PPropInfo;
  const TheMethodName: string; var Handled: Boolean);
begin
  Log('setmethod ' + NameOf(TComponent(Instance)) + '.' + PropInfo^.Name + ' = ' + TheMethodName);
  Handled := True;
end;

procedure THooks.ReadString(Sender: TObject; const Instance: TPersistent; PropInfo: PPropInfo;
  var Content: string);
begin
  Log('readstring ' + Instance.ClassName + '.' + PropInfo^.Name + ' = ' + Escaped(Content));
  if Content = 'Cancel' then Content := 'Отмена';
end;

function Hex(const S: RawByteString): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(S) do Result := Result + IntToHex(Ord(S[i]), 2);
end;

procedure Dump(C: TComponent; const Indent: string);
var i: Integer; B: TTestButton;
begin
  writeln(Indent, NameOf(C), ': ', C.ClassName, ' owner=', NameOf(C.Owner), ' tag=', C.Tag,
    ' color=', TLogComponent(C).Color, ' left=', LongRec(C.DesignInfo).Lo, ' top=', LongRec(C.DesignInfo).Hi,
    ' state=', StateText(C));
  if C is TTestForm then
    writeln(Indent, '  caption=', Escaped(TTestForm(C).Caption));
  if C is TTestPanel then
    writeln(Indent, '  caption=', Escaped(TTestPanel(C).Caption), ' align=', GetEnumProp(C, 'Align'));
  if C is TTestFrame then
    writeln(Indent, '  caption=', Escaped(TTestFrame(C).Caption));
  if C is TTestButton then
  begin
    B := TTestButton(C);
    writeln(Indent, '  caption=', Escaped(B.Caption), ' focus=', NameOf(B.FocusControl),
      ' size=', FloatToStr(B.Size), ' enabled=', B.Enabled, ' big=', B.Big, ' data=', Hex(B.FData));
    writeln(Indent, '  font style=', GetSetProp(B.Font, 'Style', True), ' name=', B.Font.Name,
      ' size=', B.Font.Size);
    write(Indent, '  items');
    for i := 0 to B.Items.Count - 1 do write(' [', B.Items[i], ']');
    writeln;
    write(Indent, '  columns');
    for i := 0 to B.Columns.Count - 1 do
      write(' [', TColumn(B.Columns.Items[i]).Caption, ' ', TColumn(B.Columns.Items[i]).Width, ']');
    writeln;
  end;
  for i := 0 to C.ComponentCount - 1 do Dump(C.Components[i], Indent + '  ');
end;

procedure ReadText(const Text: string; Root: TComponent; WithHooks: Boolean);
var Src: TStringStream; Bin: TMemoryStream; R: TReader; H: THooks;
begin
  Src := TStringStream.Create(Text);
  Bin := TMemoryStream.Create;
  H := THooks.Create;
  try
    ObjectTextToBinary(Src, Bin);
    Bin.Position := 0;
    R := TReader.Create(Bin, 4096);
    try
      if WithHooks then
      begin
        R.OnSetMethodProperty := H.SetMethod;
        R.OnReadStringProperty := H.ReadString;
      end;
      R.ReadRootComponent(Root);
    finally
      R.Free;
    end;
  finally
    H.Free;
    Bin.Free;
    Src.Free;
  end;
end;

function LoadText(const FileName: string): string;
var L: TStringList;
begin
  L := TStringList.Create;
  try
    L.LoadFromFile(FileName);
    Result := L.Text;
  finally
    L.Free;
  end;
end;

procedure ReadTree(const Dir, Name: string);
var Root, Existing: TComponent;
begin
  writeln('=== ', Name);
  Logging := True;
  Root := TTestForm.Create(nil);
  try
    if Name = 'frames.lfm' then
    begin
      Existing := TTestPanel.Create(Root);
      Existing.Name := 'Existing';
      Root.Name := 'MainForm';
    end;
    try
      ReadText(LoadText(Dir + Name), Root, True);
    except
      on E: Exception do writeln('ERR ', E.ClassName, ': ', E.Message);
    end;
    writeln('--- dump');
    Dump(Root, '');
  finally
    Logging := False;
    Root.Free;
  end;
end;

procedure ReadErrors(const Dir: string);
var L: TStringList; i: Integer; Text: string; Root: TComponent;

  procedure Flush;
  begin
    if Text = '' then Exit;
    Root := TTestForm.Create(nil);
    try
      ReadText(Text, Root, False);
      writeln('no error');
    except
      on E: Exception do writeln('ERR ', E.ClassName, ': ', StringReplace(E.Message, #10, ' ', [rfReplaceAll]));
    end;
    Root.Free;
    Text := '';
  end;

begin
  writeln('=== errors.txt');
  L := TStringList.Create;
  L.LoadFromFile(Dir + 'errors.txt');
  Text := '';
  for i := 0 to L.Count - 1 do
    if Copy(L[i], 1, 4) = '--- ' then
    begin
      Flush;
      writeln(L[i]);
    end
    else
      Text := Text + L[i] + #10;
  Flush;
  L.Free;
end;

begin
  DefaultSystemCodePage := CP_UTF8;
  RegisterIntegerConsts(TypeInfo(TColor), IdentToColor, ColorToIdent);
  RegisterClasses([TTestForm, TTestPanel, TTestFrame, TTestButton]);
  ReadTree(ParamStr(1), 'form.lfm');
  ReadTree(ParamStr(1), 'frames.lfm');
  ReadErrors(ParamStr(1));
end.
