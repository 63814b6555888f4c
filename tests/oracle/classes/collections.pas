{ Collections: IDs, indexes, the order of Update/Notify calls, update
  counting, freeing items and collections, name paths, Assign errors. }
program collections;
{$mode delphi}
uses TypInfo, SysUtils, Classes;
type
  TMyItem = class(TCollectionItem)
  private
    FText: string;
  protected
    function GetDisplayName: string; override;
    procedure SetDisplayName(const Value: string); override;
  public
    destructor Destroy; override;
  end;
  TMyColl = class(TCollection)
  protected
    procedure Update(Item: TCollectionItem); override;
    procedure Notify(Item: TCollectionItem; Action: TCollectionNotification); override;
    procedure SetItemName(Item: TCollectionItem); override;
  end;
  THolder = class(TComponent)
  private
    FItems, FHidden: TOwnedCollection;
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Items: TOwnedCollection read FItems write FItems;
  end;

function D(I: TCollectionItem): string;
begin
  if I = nil then Result := 'nil' else Result := 'item(' + IntToStr(I.ID) + ',' + TMyItem(I).FText + ')';
end;

function TMyItem.GetDisplayName: string;
begin
  if FText <> '' then Result := FText else Result := inherited GetDisplayName;
end;
procedure TMyItem.SetDisplayName(const Value: string);
begin
  Writeln('  SetDisplayName ', Value); FText := Value; inherited;
end;
destructor TMyItem.Destroy;
begin
  Writeln('  destroy ', D(Self), ' index=', Index); inherited; Writeln('  destroyed');
end;
procedure TMyColl.Update(Item: TCollectionItem); begin Writeln('  Update ', D(Item), ' updatecount=', UpdateCount); inherited; end;
procedure TMyColl.Notify(Item: TCollectionItem; Action: TCollectionNotification);
begin
  Writeln('  Notify ', D(Item), ' ', GetEnumName(TypeInfo(TCollectionNotification), Ord(Action)), ' count=', Count); inherited;
end;
procedure TMyColl.SetItemName(Item: TCollectionItem); begin Writeln('  SetItemName ', D(Item)); inherited; end;
constructor THolder.Create(AOwner: TComponent);
begin
  inherited; FItems := TOwnedCollection.Create(Self, TMyItem); FHidden := TOwnedCollection.Create(Self, TMyItem);
end;
destructor THolder.Destroy; begin FItems.Free; FHidden.Free; inherited; end;

procedure List(C: TCollection);
var k: Integer;
begin
  Write('  items:');
  for k := 0 to C.Count - 1 do Write(' ', D(C.Items[k]));
  Writeln;
end;

var c: TMyColl; i: TCollectionItem; h: THolder; form: TComponent; p: TPersistent;
begin
  c := TMyColl.Create(TMyItem);
  Writeln('itemclass=', c.ItemClass.ClassName, ' owner=', c.Owner = nil, ' namepath=', c.GetNamePath);
  Writeln('--- Add');
  i := c.Add; TMyItem(i).FText := 'one';
  Writeln('--- Add');
  i := c.Add; TMyItem(i).FText := 'two';
  Writeln('--- Insert(0)');
  i := c.Insert(0); TMyItem(i).FText := 'zero';
  List(c);
  Writeln('index=', i.Index, ' displayname=', i.DisplayName, ' namepath=', i.GetNamePath);
  Writeln('--- default display name');
  i := c.Add; Writeln('"', i.DisplayName, '"');
  Writeln('--- DisplayName :=');
  i.DisplayName := 'three';
  Writeln('--- Index := 0');
  i.Index := 0;
  List(c);
  Writeln('--- Index := Index');
  i.Index := 0;
  Writeln('--- FindItemID');
  Writeln(D(c.FindItemID(1)), ' ', D(c.FindItemID(9)));
  Writeln('--- Delete(1)');
  c.Delete(1);
  Writeln('--- free an item');
  c.Items[0].Free;
  Writeln('count=', c.Count);
  Writeln('--- Collection := nil');
  i := c.Items[0]; i.Collection := nil; Writeln('count=', c.Count, ' id=', i.ID, ' index=', i.Index);
  Writeln('--- Collection := c');
  i.Collection := c; Writeln('count=', c.Count, ' id=', i.ID, ' index=', i.Index);
  Writeln('--- BeginUpdate');
  c.BeginUpdate; c.Add; c.Add;
  Writeln('--- EndUpdate'); c.EndUpdate;
  Writeln('--- nested updates');
  c.BeginUpdate; c.BeginUpdate; c.Delete(0); c.EndUpdate;
  Writeln('--- last EndUpdate'); c.EndUpdate;
  Writeln('--- EndUpdate without BeginUpdate'); c.EndUpdate; Writeln('updatecount=', c.UpdateCount);
  Writeln('--- bad indexes');
  try c.Delete(99); except on E: Exception do Writeln('Delete(99) ! ', E.ClassName, ': ', E.Message); end;
  try c.Items[99]; except on E: Exception do Writeln('Items[99] ! ', E.ClassName, ': ', E.Message); end;
  try c.Items[-1]; except on E: Exception do Writeln('Items[-1] ! ', E.ClassName, ': ', E.Message); end;
  try c.Insert(99); except on E: Exception do Writeln('Insert(99) ! ', E.ClassName, ': ', E.Message); end;
  List(c);
  try c.Items[0].Index := 99; except on E: Exception do Writeln('Index := 99 ! ', E.ClassName, ': ', E.Message); end;
  try c.Items[0].Index := -5; except on E: Exception do Writeln('Index := -5 ! ', E.ClassName, ': ', E.Message); end;
  List(c);
  Writeln('--- Clear');
  c.Clear;
  Writeln('--- Clear empty');
  c.Clear;
  Writeln('--- Add after Clear');
  i := c.Add; Writeln('id=', i.ID);
  i := c.Add;
  Writeln('--- free the collection');
  c.Free;
  Writeln('--- owned collections');
  h := THolder.Create(nil);
  i := h.Items.Add;
  Writeln('"', h.Items.GetNamePath, '" "', i.GetNamePath, '"');
  h.Name := 'Holder';
  Writeln('"', h.Items.GetNamePath, '" "', i.GetNamePath, '" "', h.FHidden.GetNamePath, '" ', h.Items.Owner.ClassName);
  form := TComponent.Create(nil); form.Name := 'Form1';
  form.InsertComponent(h);
  Writeln('"', h.Items.GetNamePath, '"');
  form.Free;
  i := TCollectionItem.Create(nil);
  Writeln('no collection: index=', i.Index, ' id=', i.ID, ' "', i.DisplayName, '" "', i.GetNamePath, '"');
  i.Free;
  p := TPersistent.Create;
  Writeln('persistent namepath "', p.GetNamePath, '"');
  Writeln('--- Assign');
  h := THolder.Create(nil);
  try p.Assign(h); except on E: Exception do Writeln(E.ClassName, ': ', E.Message); end;
  try p.Assign(nil); except on E: Exception do Writeln(E.ClassName, ': ', E.Message); end;
  try h.Assign(p); except on E: Exception do Writeln(E.ClassName, ': ', E.Message); end;
  c := TMyColl.Create(TMyItem);
  try c.Assign(p); except on E: Exception do Writeln(E.ClassName, ': ', E.Message); end;
  i := h.Items.Add;
  try i.Assign(p); except on E: Exception do Writeln(E.ClassName, ': ', E.Message); end;
  c.Free; h.Free; p.Free;
end.
