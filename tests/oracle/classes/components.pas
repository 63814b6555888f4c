{ Components: ownership, names, notifications and the order of freeing.
  Each component logs its notifications, renames and destruction. }
program components;
{$mode delphi}
uses TypInfo, SysUtils, Classes;
type
  TLog = class(TComponent)
  protected
    procedure Notification(AComponent: TComponent; Operation: TOperation); override;
    procedure SetName(const NewName: TComponentName); override;
  public
    destructor Destroy; override;
  end;

function N(C: TComponent): string;
begin
  if C = nil then Result := 'nil'
  else if C.Name = '' then Result := '<' + C.ClassName + '>'
  else Result := C.Name;
end;

procedure TLog.Notification(AComponent: TComponent; Operation: TOperation);
begin
  Writeln(N(Self), '.Notification(', N(AComponent), ', ', GetEnumName(TypeInfo(TOperation), Ord(Operation)), ')');
  inherited;
end;

procedure TLog.SetName(const NewName: TComponentName);
begin
  Writeln(N(Self), '.SetName(', NewName, ')');
  inherited;
end;

destructor TLog.Destroy;
begin
  Writeln(N(Self), '.Destroy count=', ComponentCount, ' destroying=', BoolToStr(csDestroying in ComponentState, True));
  inherited;
  Writeln('  ', N(Self), ' destroyed');
end;

function Mk(AOwner: TComponent; const AName: string): TLog;
begin
  Result := TLog.Create(AOwner);
  if AName <> '' then Result.Name := AName;
end;

procedure TryName(C: TComponent; const S: string);
begin
  try
    C.Name := S;
    Writeln('name "', S, '" ok -> "', C.Name, '"');
  except on E: Exception do Writeln('name "', S, '" ! ', E.ClassName, ': ', E.Message); end;
end;

var o, a, b, c, x, y, z, z2, p, k: TLog;
begin
  Writeln('--- create');
  o := Mk(nil, 'Owner'); a := Mk(o, 'A'); b := Mk(o, 'B'); c := Mk(o, 'C');
  Writeln('count=', o.ComponentCount, ' index=', b.ComponentIndex, ' owner=', N(b.Owner), ' ownerindex=', o.ComponentIndex);
  Writeln('--- names');
  TryName(c, 'b'); TryName(c, 'C'); TryName(c, 'c'); TryName(c, '1x'); TryName(c, 'x y'); TryName(c, '_x1');
  TryName(c, 'Имя'); TryName(c, ''); TryName(c, 'Ab.c'); TryName(c, 'A'); TryName(c, 'Z9'); TryName(c, 'C');
  Writeln('--- insert and remove');
  x := Mk(nil, 'X'); y := Mk(nil, 'Y');
  a.FreeNotification(x);
  o.InsertComponent(y);
  Writeln('count=', o.ComponentCount, ' owner=', N(y.Owner), ' index=', y.ComponentIndex);
  o.RemoveComponent(y);
  Writeln('count=', o.ComponentCount, ' owner=', N(y.Owner), ' index=', y.ComponentIndex);
  Writeln('--- find');
  Writeln(N(o.FindComponent('b')), ' ', N(o.FindComponent('zz')), ' ', N(o.FindComponent('')));
  Writeln('--- free x (free notification)');
  x.Free;
  Writeln('--- free b (owned)');
  b.Free;
  Writeln('count=', o.ComponentCount, ' ', N(o.Components[0]), ' ', N(o.Components[1]));
  try N(o.Components[5]); except on E: Exception do Writeln('Components[5] ! ', E.ClassName, ': ', E.Message); end;
  try N(o.Components[-1]); except on E: Exception do Writeln('Components[-1] ! ', E.ClassName, ': ', E.Message); end;
  Writeln('--- insert a component whose name the owner already has');
  y.Name := 'a';
  o.InsertComponent(y);
  Writeln('owner=', N(y.Owner));
  y.Name := 'Y';
  Writeln('--- name paths');
  Writeln('"', y.GetNamePath, '" "', TComponent.Create(nil).GetNamePath, '"');
  Writeln('--- free owner');
  a.FreeNotification(y);
  o.Free;
  Writeln('--- free notifications and the order of teardown');
  o := Mk(nil, 'O'); p := Mk(o, 'P'); k := Mk(p, 'K'); z := Mk(nil, 'Z'); z2 := Mk(nil, 'Z2');
  p.FreeNotification(z); z2.FreeNotification(p);
  p.Free;
  Writeln('--- one-way registration, free the registering side');
  a := Mk(nil, 'A'); b := Mk(nil, 'B');
  a.FreeNotification(b); a.Free;
  Writeln('--- one-way registration, free the other side');
  a := Mk(nil, 'A');
  a.FreeNotification(b); b.Free;
  Writeln('--- RemoveFreeNotification from either side');
  b := Mk(nil, 'B');
  a.FreeNotification(b); a.RemoveFreeNotification(b); b.Free;
  b := Mk(nil, 'B');
  a.FreeNotification(b); b.RemoveFreeNotification(a); b.Free;
  Writeln('--- registered with itself');
  a.FreeNotification(a); a.Free;
  Writeln('--- siblings');
  o.Free; z.Free; z2.Free;
  o := Mk(nil, 'P'); a := Mk(o, 'S1'); b := Mk(o, 'S2');
  b.FreeNotification(a);
  o.Free;
  Writeln('--- an opRemove notification drops the free notification');
  o := Mk(nil, 'O'); a := Mk(o, 'A'); b := Mk(o, 'B'); x := Mk(nil, 'X');
  a.FreeNotification(b); x.FreeNotification(a);
  o.RemoveComponent(b);
  b.Free;
  o.RemoveComponent(a);
  a.Free;
  o.Free; x.Free;
end.
