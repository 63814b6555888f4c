// vprun:
program p;
// One indexed read and one method call meet many objects: items of three
// classes read out of a list (the method chosen by each item's class),
// an item freed while the list still holds it, the list itself freed (the
// read and the Count of the freed list raise, as for any freed object), and
// a new list in its variable.
type
  TItem = class
  public
    Price: Integer;
    function Total: Integer;
  end;
  TDiscounted = class(TItem)
  public
    function Total: Integer;
  end;
  TBundle = class(TDiscounted)
  public
    Count: Integer;
    function Total: Integer;
  end;
function TItem.Total: Integer;
begin
  Result := Price;
end;
function TDiscounted.Total: Integer;
begin
  Result := Price - Price div 10;
end;
function TBundle.Total: Integer;
begin
  Result := inherited Total * Count;
end;

var
  L: TList;
  I, Pass: Integer;
  Line: String;
  It: TItem;

procedure Fill;
var
  K: Integer;
begin
  L := TList.Create;
  for K := 0 to 5 do
  begin
    case K mod 3 of
      0: It := TItem.Create;
      1: It := TDiscounted.Create;
    else
      begin
        It := TBundle.Create;
        TBundle(It).Count := K;
      end;
    end;
    It.Price := 100 * (K + 1);
    L.Add(It);
  end;
end;

procedure Walk;
begin
  Line := IntToStr(L.Count) + ':';
  for I := 0 to L.Count - 1 do
    try
      Line := Line + ' ' + IntToStr(TItem(L.Items[I]).Total);
    except
      on E: Exception do Line := Line + ' ' + E.ClassName;
    end;
  Print(Line);
end;

begin
  Fill;
  for Pass := 1 to 2 do Walk;
  TItem(L.Items[1]).Free;
  Walk;
  L.Free;
  try
    Walk;
  except
    on E: Exception do Print('freed list: ' + E.ClassName);
  end;
  Fill;
  Walk;
  for I := 0 to L.Count - 1 do TItem(L.Items[I]).Free;
  L.Free;
end.
