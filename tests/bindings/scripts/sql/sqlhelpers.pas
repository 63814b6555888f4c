unit sqlhelpers;
// What the server scripts share: connections made from sqlconfig, one
// value of a query, the checks of refused logins and the column list of
// the catalog.
interface
uses sqlconfig;

function YesNo(B: Boolean): string;
function FirstLine(const S: string): string;
// A connection with the configuration, not yet connected.
function NewConnection: TZConnection;
// The first value of the first row of a query.
function ScalarOf(AConnection: TZConnection; const ASQL: string): string;
// A wrong password and a port nobody listens on: each refusal names its
// cause (AWrongText, ARefusedText), never the password.
procedure CheckRefusedLogins(const AWrongText, ARefusedText: string);
// The columns of a table as the catalog gives them.
procedure PrintColumns(AConnection: TZConnection; const ATable: string; ANullable: Boolean);
// The tables, the procedures (with AProcedures) and the columns of ATable.
procedure PrintCatalog(AConnection: TZConnection; const ATable: string; AProcedures, ANullable: Boolean);
// ANext values of a sequence, its current one and the statement of the next.
procedure PrintSequence(AConnection: TZConnection; const AName: string; ANext: Integer);

implementation

function YesNo(B: Boolean): string;
begin
  if B then Result := 'yes' else Result := 'no';
end;

function FirstLine(const S: string): string;
begin
  if Pos(#10, S) > 0 then Result := Copy(S, 1, Pos(#10, S) - 1) else Result := S;
end;

function NewConnection: TZConnection;
begin
  Result := TZConnection.Create(nil);
  Result.Protocol := SqlProtocol;
  Result.HostName := SqlHost;
  Result.Port := SqlPort;
  Result.Database := SqlDatabase;
  Result.User := SqlUser;
  Result.Password := SqlPassword;
  { A server's first connection on a loaded test machine can take longer
    than the clients' ten seconds. }
  Result.Properties.Add('timeout=60');
end;

function ScalarOf(AConnection: TZConnection; const ASQL: string): string;
var R: TZReadOnlyQuery;
begin
  R := TZReadOnlyQuery.Create(nil);
  try
    R.Connection := AConnection;
    R.SQL.Text := ASQL;
    R.Open;
    Result := R.Fields.Fields[0].AsString;
  finally
    R.Free;
  end;
end;

procedure CheckRefusedLogins(const AWrongText, ARefusedText: string);
var C: TZConnection;
begin
  C := NewConnection;
  C.Password := 'wrong-pass-123';
  try
    C.Connect;
    Print('wrong password: connected');
  except
    on E: Exception do
      Print('wrong password: ' + YesNo(Pos(AWrongText, E.Message) > 0)
        + ', password in the text: ' + YesNo(Pos('wrong-pass-123', E.Message) > 0));
  end;
  C.Password := SqlPassword;
  C.Port := SqlDeadPort;
  try
    C.Connect;
    Print('refused: connected');
  except
    on E: Exception do Print('refused: ' + YesNo(Pos(ARefusedText, E.Message) > 0));
  end;
  Print('connected after both: ' + YesNo(C.Connected));
  C.Free;
end;

procedure PrintColumns(AConnection: TZConnection; const ATable: string; ANullable: Boolean);
var
  M: TZSQLMetadata;
  Line: string;
begin
  M := TZSQLMetadata.Create(nil);
  M.Connection := AConnection;
  M.MetadataType := mdColumns;
  M.TableName := ATable;
  M.Open;
  while not M.Eof do
  begin
    Line := '  ' + M.FieldByName('COLUMN_NAME').AsString + ' ' + M.FieldByName('TYPE_NAME').AsString;
    if ANullable then Line := Line + ' ' + M.FieldByName('IS_NULLABLE').AsString;
    Print(Line);
    M.Next;
  end;
  M.Free;
end;

procedure PrintCatalog(AConnection: TZConnection; const ATable: string; AProcedures, ANullable: Boolean);
var L: TStringList;
begin
  L := TStringList.Create;
  AConnection.GetTableNames('', L);
  Print('tables: ' + L.CommaText);
  if AProcedures then
  begin
    L.Clear;
    AConnection.GetStoredProcNames('', L);
    Print('procedures: ' + L.CommaText);
  end;
  L.Free;
  PrintColumns(AConnection, ATable, ANullable);
end;

procedure PrintSequence(AConnection: TZConnection; const AName: string; ANext: Integer);
var
  S: TZSequence;
  i: Integer;
begin
  S := TZSequence.Create(nil);
  S.Connection := AConnection;
  S.SequenceName := AName;
  for i := 1 to ANext do Print('next: ' + IntToStr(S.GetNextValue));
  Print('current: ' + IntToStr(S.GetCurrentValue));
  Print(S.GetNextValueSQL);
  S.Free;
end;

end.
