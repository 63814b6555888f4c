// vprun:
program leftobjects;
// Objects of script classes that the script leaves: at the end their script
// destructors run in creation order, each still reaching the objects
// destroyed before it, and then the objects go in creation order.  An
// object an owner holds goes with its owner, once; an object freed before
// the end is not freed again (the leak check sees every object go).
type
  TBag = class(TStringList)
  public
    Tag2: Integer;
    Peer: TBag;
    constructor Make(ATag: Integer);
    destructor Destroy;
  end;
  TPlain = class(TStringList)
  public
    constructor Create;
  end;
  TBox = class(TComponent)
  public
    destructor Destroy;
  end;

constructor TBag.Make(ATag: Integer);
begin
  inherited Create;
  Tag2 := ATag;
end;

destructor TBag.Destroy;
begin
  if Peer <> nil then
    Print('bag ' + IntToStr(Tag2) + ', peer ' + IntToStr(Peer.Tag2) + ' holds ' + Peer.Strings[0])
  else
    Print('bag ' + IntToStr(Tag2));
  inherited Destroy;
end;

constructor TPlain.Create;
begin
  Add('plain');
end;

destructor TBox.Destroy;
begin
  Print('box ' + Name + ' owns ' + IntToStr(ComponentCount));
  inherited Destroy;
end;

var A, B, Freed: TBag; P: TPlain; Owner, Child, Alone: TBox;
begin
  A := TBag.Make(1);
  A.Add('x');
  B := TBag.Make(2);
  B.Peer := A;
  Freed := TBag.Make(3);
  Freed.Free;
  P := TPlain.Create;
  Print(P.Text);
  Owner := TBox.Create(nil);
  Owner.Name := 'Owner';
  Child := TBox.Create(Owner);
  Child.Name := 'Child';
  Alone := TBox.Create(nil);
  Alone.Name := 'Alone';
  with TBag.Make(4) do Add('made in a with statement');
  Print('end');
end.
