// vprun:
program p;
type
  TCounter = class
  private
    FCount: Integer;
    FLog: String;
    procedure SetCount(Value: Integer);
  public
    Step: Integer;
    constructor Create;
    destructor Destroy;
    procedure Tick;
    function GetLog: String;
    property Count: Integer read FCount write SetCount;
    property Log: String read GetLog;
  end;
constructor TCounter.Create;
begin
  inherited Create;
  Step := 1;
end;
destructor TCounter.Destroy;
begin
  Print('destroyed at ' + IntToStr(FCount));
end;
procedure TCounter.SetCount(Value: Integer);
begin
  FLog := FLog + '<' + IntToStr(Value) + '>';
  FCount := Value;
end;
procedure TCounter.Tick;
begin
  Count := Count + Step;
end;
function TCounter.GetLog: String;
begin
  Result := FLog;
end;
var
  a, b: TCounter;
begin
  a := TCounter.Create;
  b := TCounter.Create;
  // Each instance has its own fields.
  a.Tick;
  a.Tick;
  b.Step := 10;
  b.Tick;
  Print(a.Count);
  Print(b.Count);
  Print(a.Log + ' ' + b.Log);
  a.Count := 7;
  Print(a.Log);
  // Free runs the script destructor once.
  a.Free;
  b.Free;
  Print('done');
end.
