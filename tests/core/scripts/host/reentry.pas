// vprun:
program reentry;
// A handler that runs again before it has ended (its event fired from
// inside it) keeps its own parameters and locals, as a recursive call does.
type
  TLog = class(TWidget)
  public
    Lines: String;
    procedure Clicked(Sender: TObject);
  end;

var
  Depth: Integer;
  A, B: TWidget;
  L: TLog;

procedure Clicked(Sender: TObject);
var
  lvl: Integer;
  s: String;
begin
  Inc(Depth);
  lvl := Depth;
  s := 'level ' + IntToStr(lvl);
  // Each level fires the other widget's click, bound to this handler too.
  if lvl < 3 then
    if TWidget(Sender) = A then B.Click else A.Click;
  Print(s + ' lvl=' + IntToStr(lvl) + ' sender=' + TWidget(Sender).Caption);
end;

procedure Direct(N: Integer);
var
  lvl: Integer;
begin
  Inc(Depth);
  lvl := Depth;
  if lvl < 3 then Direct(N + 1);
  Print('direct lvl=' + IntToStr(lvl) + ' n=' + IntToStr(N));
end;

procedure TLog.Clicked(Sender: TObject);
var
  lvl: Integer;
begin
  Inc(Depth);
  lvl := Depth;
  if lvl < 3 then Click;
  Lines := Lines + IntToStr(lvl);
  Print('method lvl=' + IntToStr(lvl) + ' self=' + Caption + ' lines=' + Lines);
end;

// A var parameter: the inner run doubles its own Key, the outer keeps its.
procedure KeyDown(Sender: TObject; var Key: Word; Ch: Char);
var
  got: Integer;
begin
  if Key < 100 then
    got := TWidget(Sender).PressKey(Key * 10, Ch)
  else
    got := -1;
  Print('key ' + IntToStr(Key) + ' ' + Ch + ' inner gave ' + IntToStr(got));
  Key := Key + 1;
end;

function YesNo(B: Boolean): String;
begin
  if B then Result := 'yes' else Result := 'no';
end;

// A function event: each run answers from its own parameter.
function Ask(Sender: TObject; const Text: String): Boolean;
var
  inner: Boolean;
begin
  inner := False;
  if Text = 'outer' then inner := TWidget(Sender).Query('yes');
  Result := (Text = 'yes') or inner;
  Print('ask ' + Text + ' inner=' + YesNo(inner) + ' result=' + YesNo(Result));
end;

// The inner run raises; the outer catches it and goes on with its own values.
procedure Raising(Sender: TObject);
var
  lvl: Integer;
begin
  Inc(Depth);
  lvl := Depth;
  if lvl = 1 then
  begin
    try
      TWidget(Sender).Click;
    except
      on E: Exception do Print('caught ' + E.Message + ' at lvl=' + IntToStr(lvl));
    end;
    Print('after lvl=' + IntToStr(lvl));
  end
  else
    RaiseException('inner ' + IntToStr(lvl));
end;

begin
  A := TWidget.Create(nil);
  A.Caption := 'A';
  B := TWidget.Create(nil);
  B.Caption := 'B';
  A.OnClick := @Clicked;
  B.OnClick := @Clicked;
  Depth := 0;
  A.Click;
  Depth := 0;
  Direct(1);
  L := TLog.Create(nil);
  L.Caption := 'L';
  L.OnClick := @L.Clicked;
  Depth := 0;
  L.Click;
  A.OnKey := @KeyDown;
  Print(A.PressKey(7, 'q'));
  A.OnQuery := @Ask;
  Print(A.Query('outer'));
  A.OnClick := @Raising;
  Depth := 0;
  A.Click;
  A.Free;
  B.Free;
  L.Free;
end.
