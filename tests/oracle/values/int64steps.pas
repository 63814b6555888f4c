{ The twin of tests/core/scripts/values/int64steps.pas: its output is that
  fixture's expected output.  The fixture steps with ++ and --, which the
  platform has not: here the same steps are Inc and Dec with the overflow
  check on. }
{$mode delphi}{$Q+}{$R+}
program int64steps;
uses SysUtils, Variants;

procedure Print(const S: String);
begin
  WriteLn(S);
end;

// One step up or down of an Int64 at either edge of its range, in a
// variable, a record field, an object field and an array element: past
// the edges the step raises an overflow, as L := L - 1 does.
type
  TRec = record
    L: Int64;
  end;
  THolder = class
  public
    L: Int64;
  end;


var
  L: Int64;
  R: TRec;
  H: THolder;
  A: array[0..1] of Int64;
  K: Integer;

procedure Try1(const AName: String; AStart: Int64; AStep: Integer; AWhere: Integer);
begin
  try
    case AWhere of
      0: begin L := AStart; if AStep > 0 then Inc(L) else Dec(L); Print(AName + ' = ' + IntToStr(L)); end;
      1: begin R.L := AStart; if AStep > 0 then Inc(R.L) else Dec(R.L); Print(AName + ' = ' + IntToStr(R.L)); end;
      2: begin H.L := AStart; if AStep > 0 then Inc(H.L) else Dec(H.L); Print(AName + ' = ' + IntToStr(H.L)); end;
      3: begin A[K] := AStart; if AStep > 0 then Inc(A[K]) else Dec(A[K]); Print(AName + ' = ' + IntToStr(A[K])); end;
    end;
  except
    on E: Exception do Print(AName + ': overflow');
  end;
end;

function Places(AWhere: Integer): String;
begin
  case AWhere of
    0: Result := 'variable';
    1: Result := 'record field';
    2: Result := 'object field';
  else
    Result := 'array element';
  end;
end;

var
  W: Integer;
begin
  H := THolder.Create;
  K := 1;
  for W := 0 to 3 do
  begin
    Try1(Places(W) + ' lowest--', -9223372036854775807 - 1, -1, W);
    Try1(Places(W) + ' lowest++', -9223372036854775807 - 1, 1, W);
    Try1(Places(W) + ' highest++', 9223372036854775807, 1, W);
    Try1(Places(W) + ' highest--', 9223372036854775807, -1, W);
  end;
  H.Free;
end.
