// vprun: exit=1
program p;
// The default section of a class declares components: a field of a type
// that is no class is refused there, a record is a field of the object's
// own, as it is after public.
type
  TPt = record X, Y: Integer; end;
  THolder = class
    R: TPt;
    N: Integer;
  public
    M: Integer;
  end;
begin
end.
