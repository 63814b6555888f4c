program adapters;
// The shared event adapters: every event type once, each handler printing
// its arguments and changing its var arguments; what comes back follows
// the adapters' copy-back rules.
var
  F: TEventFixture;
  Mine: TStringStream;
  Text: Variant;

function Shifts(S: TShiftState): String;
begin
  Result := '[';
  if ssShift in S then Result := Result + 'Shift';
  if ssAlt in S then Result := Result + 'Alt';
  if ssCtrl in S then Result := Result + 'Ctrl';
  Result := Result + ']';
end;

function NameOf(O: TObject): String;
begin
  if O = nil then Result := 'nil' else Result := O.ClassName;
end;

procedure Notify(Sender: TObject);
begin
  Print('Notify ' + NameOf(Sender));
end;

procedure Key(Sender: TObject; var Key: Word; Shift: TShiftState);
begin
  Print('Key ' + IntToStr(Key) + ' ' + Shifts(Shift));
  Key := 0;
end;

procedure KeyPress(Sender: TObject; var Key: Char);
begin
  Print('KeyPress ' + Key);
  Text := 'xyz';
  Key := Text;
end;

procedure UTF8KeyPress(Sender: TObject; var UTF8Key: TUTF8Char);
begin
  Print('UTF8KeyPress ' + UTF8Key);
  UTF8Key := 'ж';
end;

procedure Mouse(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
begin
  Print('Mouse ' + IntToStr(Button) + ' ' + VarToStr(Button = mbRight) + ' ' + Shifts(Shift) + ' ' + IntToStr(X) + ' ' + IntToStr(Y));
end;

procedure MouseMove(Sender: TObject; Shift: TShiftState; X, Y: Integer);
begin
  Print('MouseMove ' + Shifts(Shift) + ' ' + IntToStr(X) + ' ' + IntToStr(Y));
end;

procedure DragDrop(Sender, Source: TObject; X, Y: Integer);
begin
  Print('DragDrop ' + NameOf(Source) + ' ' + IntToStr(X) + ' ' + IntToStr(Y));
end;

procedure DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
begin
  Print('DragOver ' + IntToStr(X) + ' ' + IntToStr(Y) + ' ' + VarToStr(State = dsDragMove) + ' ' + VarToStr(Accept));
  Accept := True;
end;

procedure StartDrag(Sender: TObject; var DragObject: TObject);
begin
  Print('StartDrag ' + NameOf(DragObject));
  DragObject := nil;
end;

procedure EndDrag(Sender, Target: TObject; X, Y: Integer);
begin
  Print('EndDrag ' + NameOf(Target) + ' ' + IntToStr(X) + ' ' + IntToStr(Y));
end;

procedure DockDrop(Sender: TObject; Source: TObject; X, Y: Integer);
begin
  Print('DockDrop ' + NameOf(Source) + ' ' + IntToStr(X) + ' ' + IntToStr(Y));
end;

procedure DockOver(Sender: TObject; Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
begin
  Print('DockOver ' + NameOf(Source) + ' ' + VarToStr(State = dsDragLeave) + ' ' + VarToStr(Accept));
  Accept := False;
end;

procedure UnDock(Sender: TObject; Client: TControl; NewTarget: TWinControl; var Allow: Boolean);
begin
  Print('UnDock ' + NameOf(Client) + ' ' + NameOf(NewTarget) + ' ' + VarToStr(Allow));
  Allow := False;
end;

procedure StartDock(Sender: TObject; var DragObject: TObject);
begin
  Print('StartDock ' + NameOf(DragObject));
end;

procedure GetSiteInfo(Sender: TObject; DockClient: TControl; var InfluenceRect: TRect; MousePos: TPoint; var CanDock: Boolean);
begin
  Print('GetSiteInfo ' + NameOf(DockClient) + ' ' + IntToStr(InfluenceRect.Right) + ' ' + IntToStr(MousePos.X) + ',' + IntToStr(MousePos.Y));
  InfluenceRect.Right := 30;
  CanDock := True;
end;

procedure CanResize(Sender: TObject; var NewSize: Integer; var Accept: Boolean);
begin
  Print('CanResize ' + IntToStr(NewSize) + ' ' + VarToStr(Accept));
  NewSize := 1;
  Accept := False;
end;

procedure ConstrainedResize(Sender: TObject; var MinWidth, MinHeight, MaxWidth, MaxHeight: Integer);
begin
  Print('ConstrainedResize ' + IntToStr(MinWidth + MinHeight + MaxWidth + MaxHeight));
  MinWidth := 10; MinHeight := 20; MaxWidth := 30; MaxHeight := 40;
end;

procedure MouseWheel(Sender: TObject; Shift: TShiftState; WheelDelta: Integer; MousePos: TPoint; var Handled: Boolean);
begin
  Print('MouseWheel ' + Shifts(Shift) + ' ' + IntToStr(WheelDelta) + ' ' + IntToStr(MousePos.Y));
  Handled := True;
end;

procedure MouseWheelUpDown(Sender: TObject; Shift: TShiftState; MousePos: TPoint; var Handled: Boolean);
begin
  Print('MouseWheelUpDown ' + IntToStr(MousePos.X));
  Handled := True;
end;

procedure ContextPopup(Sender: TObject; MousePos: TPoint; var Handled: Boolean);
begin
  Print('ContextPopup ' + IntToStr(MousePos.X) + ',' + IntToStr(MousePos.Y));
end;

function AlignInsertBefore(Sender: TWinControl; Control1, Control2: TControl): Boolean;
begin
  Print('AlignInsertBefore ' + NameOf(Sender) + ' ' + NameOf(Control1) + ' ' + NameOf(Control2));
  Result := True;
end;

procedure Progress(Sender: TObject; const Pct: Double);
begin
  Print('Progress ' + VarToStr(Pct) + ' ' + IntToStr(VarType(Pct)));
end;

procedure EndFile(Sender: TObject; const Ratio: Double);
begin
  Print('EndFile ' + VarToStr(Ratio));
end;

procedure StartFile(Sender: TObject; const AFileName: String);
begin
  Print('StartFile ' + AFileName);
end;

procedure OpenInputStream(Sender: TObject; var AStream: TStream);
begin
  Print('OpenInputStream ' + NameOf(AStream));
  AStream := Mine;
end;

begin
  F := TEventFixture.Create(nil);
  Mine := TStringStream.Create('zip');
  F.OnNotify := @Notify;
  F.OnKey := @Key;
  F.OnKeyPress := @KeyPress;
  F.OnUTF8KeyPress := @UTF8KeyPress;
  F.OnMouse := @Mouse;
  F.OnMouseMove := @MouseMove;
  F.OnDragDrop := @DragDrop;
  F.OnDragOver := @DragOver;
  F.OnStartDrag := @StartDrag;
  F.OnEndDrag := @EndDrag;
  F.OnDockDrop := @DockDrop;
  F.OnDockOver := @DockOver;
  F.OnUnDock := @UnDock;
  F.OnStartDock := @StartDock;
  F.OnGetSiteInfo := @GetSiteInfo;
  F.OnCanResize := @CanResize;
  F.OnConstrainedResize := @ConstrainedResize;
  F.OnMouseWheel := @MouseWheel;
  F.OnMouseWheelUpDown := @MouseWheelUpDown;
  F.OnContextPopup := @ContextPopup;
  F.OnAlignInsertBefore := @AlignInsertBefore;
  F.OnProgress := @Progress;
  F.OnEndFile := @EndFile;
  F.OnStartFile := @StartFile;
  F.OnOpenInputStream := @OpenInputStream;
  F.FireAll;
  F.Free;
end.
