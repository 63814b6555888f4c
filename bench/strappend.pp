program strappend;
{ bench/strappend.pas in Free Pascal: the same places (the first argument),
  N the last argument (default 100000). }
{$mode delphi}{$H+}
uses SysUtils;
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
    SetLength(A, 2);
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
  WriteLn(Built(ParamStr(ParamCount - 1), StrToIntDef(ParamStr(ParamCount), 100000)));
end.
