// vprun:
program assignednil;
// Assigned stands for the value of a variable, a field or a call: nil is
// not assigned.  nil itself and the address of a routine are as before.
type
  TThing = class
  public
    FNext: TThing;
    function Next: TThing;
  end;
function TThing.Next: TThing;
begin
  Result := FNext;
end;
procedure Handler(Sender: TObject);
begin
end;
function Shown(const AWhat: string; AAssigned: Boolean): string;
begin
  if AAssigned then Result := AWhat + ': assigned' else Result := AWhat + ': nil';
end;
var L: TStringList; T: TThing; V: Variant; P: TObject;
begin
  L := nil;
  Print(Shown('nil variable', Assigned(L)));
  L := TStringList.Create;
  Print(Shown('object variable', Assigned(L)));
  L.Free;
  T := TThing.Create;
  Print(Shown('nil', Assigned(nil)));
  Print(Shown('nil field', Assigned(T.FNext)));
  Print(Shown('call giving nil', Assigned(T.Next)));
  T.FNext := TThing.Create;
  Print(Shown('object field', Assigned(T.FNext)));
  Print(Shown('call giving an object', Assigned(T.Next)));
  Print(Shown('address of a routine', Assigned(@Handler)));
  Print(Shown('unassigned Variant', Assigned(V)));
  // The idiom that frees what there is.
  P := T.FNext;
  if Assigned(P) then P.Free;
  T.FNext := nil;
  if Assigned(T.FNext) then T.FNext.Free;
  T.Free;
  Print('done');
end.
