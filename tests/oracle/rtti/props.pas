{ Published properties through TypInfo: the property list of a small
  component class and its descendant, then get/set by name with the results
  or the exception each call gives.  Only calls whose result the platform
  defines are listed (it reads mismatched kinds blindly). }
program props;
{$mode delphi}
uses TypInfo, SysUtils, Classes;
type
  TAlign = (alNone, alTop, alBottom, alLeft, alRight, alClient);
  TFontStyle = (fsBold, fsItalic, fsUnderline, fsStrikeOut);
  TFontStyles = set of TFontStyle;
  TFoo = class(TComponent)
  private
    FCaption: string; FCount: Integer; FAlign: TAlign; FStyles: TFontStyles;
    FRatio: Double; FOnChange: TNotifyEvent; FLink: TComponent; FFlag: Boolean;
    FCh: Char; FBig: Int64; FRO: Integer; FItems: array[0..3] of Integer;
    FW: WideChar; FCur: Currency; FSgl: Single; FU: UnicodeString; FB: Byte;
    FQ: QWord; FCard: Cardinal; FDate: TDateTime; FWO: Integer;
    procedure SetCaption(const V: string);
    function GetItem(I: Integer): Integer;
    procedure SetItem(I: Integer; V: Integer);
    function IsCountStored: Boolean;
  public
    procedure Changed(Sender: TObject);
  published
    property Caption: string read FCaption write SetCaption;
    property Count: Integer read FCount write FCount stored IsCountStored default 7;
    property Align: TAlign read FAlign write FAlign default alTop;
    property Styles: TFontStyles read FStyles write FStyles default [fsBold, fsUnderline];
    property Ratio: Double read FRatio write FRatio;
    property OnChange: TNotifyEvent read FOnChange write FOnChange;
    property Link: TComponent read FLink write FLink;
    property Flag: Boolean read FFlag write FFlag stored False;
    property Ch: Char read FCh write FCh;
    property Big: Int64 read FBig write FBig;
    property RO: Integer read FRO;
    property Item2: Integer index 2 read GetItem write SetItem;
    property W: WideChar read FW write FW;
    property Cur: Currency read FCur write FCur;
    property Sgl: Single read FSgl write FSgl;
    property U: UnicodeString read FU write FU;
    property B: Byte read FB write FB;
    property Q: QWord read FQ write FQ;
    property Card: Cardinal read FCard write FCard;
    property Date: TDateTime read FDate write FDate;
    property WO: Integer write FWO;
  end;
  TBar = class(TFoo)
  published
    property Extra: Integer read FRO write FRO;
  end;

procedure TFoo.SetCaption(const V: string); begin FCaption := V + '!'; end;
function TFoo.GetItem(I: Integer): Integer; begin Result := FItems[I] + 100 * I; end;
procedure TFoo.SetItem(I: Integer; V: Integer); begin FItems[I] := V; end;
function TFoo.IsCountStored: Boolean; begin Result := FCount <> 7; end;
procedure TFoo.Changed(Sender: TObject); begin end;

var
  f: TBar; l: PPropList; n, i: Integer; p: PPropInfo; e: TNotifyEvent; m: TMethod;

procedure Put(const What, Result: string); begin Writeln(What, ' = ', Result); end;
procedure Err(const What: string; E: Exception); begin Writeln(What, ' ! ', E.ClassName, ': ', E.Message); end;
function B2S(B: Boolean): string; begin if B then Result := 'True' else Result := 'False'; end;

begin
  f := TBar.Create(nil);
  n := GetPropList(f, l);
  Writeln('count ', n, ' ', GetTypeData(f.ClassInfo)^.PropCount, ' parent ', GetTypeData(f.ClassInfo)^.ParentInfo^.Name);
  for i := 0 to n - 1 do begin
    p := l^[i];
    Writeln(p^.NameIndex, ' ', p^.Name, ': ', p^.PropType^.Name, ' ', GetEnumName(TypeInfo(TTypeKind), Ord(p^.PropType^.Kind)),
      ' index=', p^.Index, ' default=', p^.Default,
      ' read=', B2S(p^.GetProc <> nil), ' write=', B2S(p^.SetProc <> nil), ' stored=', B2S(IsStoredProp(f, p)));
  end;
  FreeMem(l);
  n := GetPropList(PTypeInfo(f.ClassInfo), [tkInteger, tkInt64], nil);
  GetMem(l, n * SizeOf(PPropInfo));
  n := GetPropList(PTypeInfo(f.ClassInfo), [tkInteger, tkInt64], l, True);
  Write('sorted integers');
  for i := 0 to n - 1 do Write(' ', l^[i]^.Name);
  Writeln;
  FreeMem(l);
  f.Count := 7;  Put('IsStoredProp Count (7)', B2S(IsStoredProp(f, 'Count')));
  f.Count := 8;  Put('IsStoredProp Count (8)', B2S(IsStoredProp(f, 'Count')));
  Put('IsPublishedProp caption', B2S(IsPublishedProp(f, 'caption')));
  Put('IsPublishedProp Nope', B2S(IsPublishedProp(f, 'Nope')));
  Put('IsPublishedProp TBar EXTRA', B2S(IsPublishedProp(TBar, 'EXTRA')));
  Put('IsPublishedProp TFoo Extra', B2S(IsPublishedProp(TFoo, 'Extra')));
  Put('PropIsType Align tkEnumeration', B2S(PropIsType(f, 'Align', tkEnumeration)));
  Put('PropIsType Align tkInteger', B2S(PropIsType(f, 'Align', tkInteger)));
  Put('PropType Styles', GetEnumName(TypeInfo(TTypeKind), Ord(PropType(f, 'Styles'))));
  try PropType(f, 'Nope'); except on E: Exception do Err('PropType Nope', E); end;
  Put('GetPropInfo Nope', B2S(GetPropInfo(f, 'Nope') <> nil));
  Put('GetPropInfo Caption [tkInteger]', B2S(GetPropInfo(f, 'Caption', [tkInteger]) <> nil));
  Put('GetPropInfo Caption [tkAString]', B2S(GetPropInfo(f, 'Caption', [tkAString]) <> nil));
  // strings
  SetStrProp(f, 'caption', 'Hi'); Put('GetStrProp Caption', GetStrProp(f, 'Caption'));
  SetStrProp(f, 'U', 'Уни'); Put('GetStrProp U', GetStrProp(f, 'U'));
  Put('GetStrProp Count', GetStrProp(f, 'Count'));
  SetStrProp(f, 'Count', 'x'); Put('SetStrProp Count then Count', IntToStr(f.Count));
  try GetStrProp(f, 'Nope'); except on E: Exception do Err('GetStrProp Nope', E); end;
  try SetStrProp(f, 'Nope', 'x'); except on E: Exception do Err('SetStrProp Nope', E); end;
  // ordinals
  try GetOrdProp(f, 'Nope'); except on E: Exception do Err('GetOrdProp Nope', E); end;
  try SetOrdProp(f, 'Nope', 1); except on E: Exception do Err('SetOrdProp Nope', E); end;
  SetOrdProp(f, 'Count', 42); Put('GetOrdProp Count', IntToStr(GetOrdProp(f, 'Count')));
  SetOrdProp(f, 'Align', 3); Put('GetOrdProp Align', IntToStr(GetOrdProp(f, 'Align')));
  Put('GetEnumProp Align', GetEnumProp(f, 'Align'));
  SetEnumProp(f, 'Align', 'alclient'); Put('SetEnumProp alclient', GetEnumProp(f, 'Align'));
  try SetEnumProp(f, 'Align', 'alFoo'); except on E: Exception do Err('SetEnumProp alFoo', E); end;
  try SetEnumProp(f, 'Count', '5'); except on E: Exception do Err('SetEnumProp Count 5', E); end;
  SetOrdProp(f, 'Flag', 1); Put('GetEnumProp Flag', GetEnumProp(f, 'Flag'));
  SetEnumProp(f, 'Flag', 'FALSE'); Put('GetOrdProp Flag', IntToStr(GetOrdProp(f, 'Flag')));
  SetOrdProp(f, 'Ch', 65); Put('GetOrdProp Ch', IntToStr(GetOrdProp(f, 'Ch')) + ' ' + f.Ch);
  SetOrdProp(f, 'Ch', 233); Put('GetOrdProp Ch 233', IntToStr(GetOrdProp(f, 'Ch')));
  SetOrdProp(f, 'W', $416); Put('GetOrdProp W', IntToStr(GetOrdProp(f, 'W')));
  SetOrdProp(f, 'B', 300); Put('SetOrdProp B 300', IntToStr(GetOrdProp(f, 'B')));
  SetOrdProp(f, 'Card', -1); Put('SetOrdProp Card -1', IntToStr(GetOrdProp(f, 'Card')) + ' ' + IntToStr(f.Card));
  SetOrdProp(f, 'Card', 3000000000); Put('SetOrdProp Card 3000000000', IntToStr(GetOrdProp(f, 'Card')) + ' ' + IntToStr(f.Card));
  SetOrdProp(f, 'Big', Int64(1) shl 40 + 5); Put('GetOrdProp Big', IntToStr(GetOrdProp(f, 'Big')) + ' ' + IntToStr(GetInt64Prop(f, 'Big')));
  SetInt64Prop(f, 'Count', Int64(1) shl 33 + 9); Put('SetInt64Prop Count 2^33+9', IntToStr(GetInt64Prop(f, 'Count')));
  SetInt64Prop(f, 'Count', -5); Put('SetInt64Prop Count -5', IntToStr(GetInt64Prop(f, 'Count')));
  SetInt64Prop(f, 'Q', -1); Put('SetInt64Prop Q -1', IntToStr(GetInt64Prop(f, 'Q')) + ' ' + UIntToStr(f.Q));
  try SetOrdProp(f, 'RO', 5); except on E: Exception do Err('SetOrdProp RO', E); end;
  try GetOrdProp(f, 'WO'); except on E: Exception do Err('GetOrdProp WO', E); end;
  SetOrdProp(f, 'WO', 5); Put('SetOrdProp WO', IntToStr(f.FWO));
  SetOrdProp(f, 'Item2', 5); Put('GetOrdProp Item2', IntToStr(GetOrdProp(f, 'Item2')) + ' ' + IntToStr(f.FItems[2]));
  SetOrdProp(f, 'Link', PtrInt(f)); Put('SetOrdProp Link self', B2S(f.Link = f) + ' ' + B2S(GetOrdProp(f, 'Link') = PtrInt(f)));
  SetOrdProp(f, 'Link', 0); Put('SetOrdProp Link 0', B2S(f.Link = nil));
  // sets
  SetOrdProp(f, 'Styles', 5); Put('GetSetProp Styles 5', GetSetProp(f, 'Styles') + ' ' + GetSetProp(f, 'Styles', True) + ' ' + IntToStr(GetOrdProp(f, 'Styles')));
  SetSetProp(f, 'Styles', '[fsItalic, fsStrikeOut]'); Put('SetSetProp [fsItalic, fsStrikeOut]', GetSetProp(f, 'Styles') + ' ' + IntToStr(GetOrdProp(f, 'Styles')));
  SetSetProp(f, 'Styles', ''); Put('SetSetProp empty', GetSetProp(f, 'Styles') + '|' + GetSetProp(f, 'Styles', True));
  try SetSetProp(f, 'Styles', '[fsBold,fsNope]'); except on E: Exception do Err('SetSetProp [fsBold,fsNope]', E); end;
  Put('Styles after error', GetSetProp(f, 'Styles'));
  Put('SetToString 15', SetToString(GetPropInfo(f, 'Styles'), 15, False));
  Put('SetToString 15 brackets', SetToString(GetPropInfo(f, 'Styles'), 15, True));
  Put('SetToString 0 brackets', SetToString(GetPropInfo(f, 'Styles'), 0, True));
  // The bytes above a one-byte set come back undefined: keep the set's own.
  Put('StringToSet fsUnderline', IntToStr(StringToSet(GetPropInfo(f, 'Styles')^.PropType, 'fsUnderline') and $FF));
  // floats
  SetFloatProp(f, 'Ratio', 2.5); Put('GetFloatProp Ratio', FloatToStr(GetFloatProp(f, 'Ratio')));
  SetFloatProp(f, 'Cur', 1.23456); Put('SetFloatProp Cur 1.23456', FloatToStr(GetFloatProp(f, 'Cur')));
  SetFloatProp(f, 'Cur', 0.00006); Put('SetFloatProp Cur 0.00006', FloatToStr(GetFloatProp(f, 'Cur')));
  SetFloatProp(f, 'Cur', 0.00016); Put('SetFloatProp Cur 0.00016', FloatToStr(GetFloatProp(f, 'Cur')));
  SetFloatProp(f, 'Cur', -2.5); Put('SetFloatProp Cur -2.5', FloatToStr(GetFloatProp(f, 'Cur')));
  SetFloatProp(f, 'Sgl', 0.1); Put('SetFloatProp Sgl 0.1', FloatToStr(GetFloatProp(f, 'Sgl')));
  SetFloatProp(f, 'Date', 45000.5); Put('GetFloatProp Date', FloatToStr(GetFloatProp(f, 'Date')));
  // objects
  SetObjectProp(f, 'Link', f); Put('SetObjectProp Link', B2S(GetObjectProp(f, 'Link') = f));
  Put('GetObjectProp Link TStrings', B2S(GetObjectProp(f, 'Link', TStrings) = nil));
  Put('GetObjectProp Link TComponent', B2S(GetObjectProp(f, 'Link', TComponent) = f));
  Put('GetObjectPropClass Link', GetObjectPropClass(f, 'Link').ClassName);
  SetObjectProp(f, 'Link', nil); Put('SetObjectProp Link nil', B2S(f.Link = nil));
  // methods
  e := f.Changed;
  SetMethodProp(f, 'OnChange', TMethod(e));
  m := GetMethodProp(f, 'OnChange'); Put('GetMethodProp OnChange', B2S((m.Data = Pointer(f)) and (m.Code = TMethod(e).Code)));
  m.Code := nil; m.Data := nil; SetMethodProp(f, 'OnChange', m); Put('SetMethodProp nil', B2S(not Assigned(f.OnChange)));
  // inherited
  SetStrProp(f, 'Name', 'Foo1'); Put('GetStrProp Name', f.Name);
  SetInt64Prop(f, 'Tag', -7); Put('GetInt64Prop Tag', IntToStr(GetInt64Prop(f, 'Tag')));
  SetOrdProp(f, 'Extra', 11); Put('GetOrdProp Extra', IntToStr(GetOrdProp(f, 'Extra')) + ' ' + IntToStr(GetOrdProp(f, 'RO')));
  f.Free;
end.
