program strappend;
// Builds a text of N pieces "K," in one kind of place, the first argument:
// local, global, field (an object's, from outside), method (an object's
// field inside its method), plus (an object's field with +=), record (a
// record's field), element (an element of an array), varparam (a var
// parameter, one call per piece), varrecord (a record's field through a
// var record parameter), varfield and varrecfield (an object's or a
// record's field given to a var parameter), varon and varrecordon (a var
// String or record parameter given on to another routine's, two calls per
// piece), varself (a method giving its object's field to a var parameter)
// or result (a function's Result).  N is the last argument (default
// 100000).  Prints the text's length.
type
  TRec = record
    S: String;
    N: Integer;
  end;
  TBuilder = class
  public
    S: String;
    procedure Build(N: Integer);
    procedure Put(I: Integer);
  end;

var
  G: String;

procedure TBuilder.Build(N: Integer);
var
  i: Integer;
begin
  for i := 1 to N do S := S + IntToStr(i) + ',';
end;

procedure AddTo(var S: String; I: Integer);
begin
  S := S + IntToStr(I) + ',';
end;

procedure AddToRecord(var R: TRec; I: Integer);
begin
  R.S := R.S + IntToStr(I) + ',';
end;

procedure AddOn(var S: String; I: Integer);
begin
  AddTo(S, I);
end;

procedure AddToRecordOn(var R: TRec; I: Integer);
begin
  AddToRecord(R, I);
end;

procedure TBuilder.Put(I: Integer);
begin
  AddTo(S, I);
end;

function ViaResult(N: Integer): String;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to N do Result := Result + IntToStr(i) + ',';
end;

function Built(const AKind: String; N: Integer): Integer;
var
  i: Integer;
  s: String;
  B: TBuilder;
  R: TRec;
  A: array of String;
begin
  Result := -1;
  if AKind = 'local' then
  begin
    s := '';
    for i := 1 to N do s := s + IntToStr(i) + ',';
    Result := Length(s);
  end
  else if AKind = 'global' then
  begin
    G := '';
    for i := 1 to N do G := G + IntToStr(i) + ',';
    Result := Length(G);
  end
  else if (AKind = 'field') or (AKind = 'method') or (AKind = 'plus') then
  begin
    B := TBuilder.Create;
    if AKind = 'method' then
      B.Build(N)
    else if AKind = 'plus' then
      for i := 1 to N do B.S += IntToStr(i) + ','
    else
      for i := 1 to N do B.S := B.S + IntToStr(i) + ',';
    Result := Length(B.S);
    B.Free;
  end
  else if AKind = 'record' then
  begin
    R.S := '';
    for i := 1 to N do R.S := R.S + IntToStr(i) + ',';
    Result := Length(R.S);
  end
  else if AKind = 'element' then
  begin
    SetArrayLength(A, 1);
    for i := 1 to N do A[1] := A[1] + IntToStr(i) + ',';
    Result := Length(A[1]);
  end
  else if AKind = 'varparam' then
  begin
    G := '';
    for i := 1 to N do AddTo(G, i);
    Result := Length(G);
  end
  else if AKind = 'varrecord' then
  begin
    R.S := '';
    for i := 1 to N do AddToRecord(R, i);
    Result := Length(R.S);
  end
  else if AKind = 'varfield' then
  begin
    B := TBuilder.Create;
    for i := 1 to N do AddTo(B.S, i);
    Result := Length(B.S);
    B.Free;
  end
  else if AKind = 'varrecfield' then
  begin
    R.S := '';
    for i := 1 to N do AddTo(R.S, i);
    Result := Length(R.S);
  end
  else if AKind = 'varon' then
  begin
    G := '';
    for i := 1 to N do AddOn(G, i);
    Result := Length(G);
  end
  else if AKind = 'varrecordon' then
  begin
    R.S := '';
    for i := 1 to N do AddToRecordOn(R, i);
    Result := Length(R.S);
  end
  else if AKind = 'varself' then
  begin
    B := TBuilder.Create;
    for i := 1 to N do B.Put(i);
    Result := Length(B.S);
    B.Free;
  end
  else if AKind = 'result' then
    Result := Length(ViaResult(N));
end;

begin
  Print(Built(ParamStr(ParamCount - 1), StrToIntDef(ParamStr(ParamCount), 100000)));
end.
