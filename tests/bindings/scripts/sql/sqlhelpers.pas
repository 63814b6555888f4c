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
// The kind of database: 'sqlite', 'pg', 'my' or 'fb'.
function SqlKind: string;
// Commits AConnection and tells whether it kept its word: when it returned
// the count of ACountSQL (asked of AOther) is AExpected, when it raised it
// is 0; and whether the connection is still in a transaction.
function CommitKept(AConnection, AOther: TZConnection; const ACountSQL: string; AExpected: Integer): string;
// Reads the rows of ASQL and prints them, one "row:" line each (Null
// as "Null", dates to the millisecond, blobs and memos as their lengths),
// with the field classes first.
procedure PrintRows(AConnection: TZConnection; const ASQL: string);
// Edits the column note of every row of ASQL under each UpdateMode and
// WhereMode in turn (appending a digit), printing what was refused.
procedure EditNotes(AConnection: TZConnection; const ASQL: string);
// Runs ASQL with the database's own client (another program) and waits;
// what it printed.
function ClientRun(const ASQL: string): string;
// Starts the client with ASQL and goes on: it runs beside the script
// (ClientOutput: what it printed so far).
procedure ClientStart(const ASQL: string);
function ClientOutput: string;

implementation

var
  ClientRuns: Integer;

function SqlKind: string;
begin
  if Pos('sqlite', SqlProtocol) = 1 then Result := 'sqlite'
  else if Pos('postgres', SqlProtocol) = 1 then Result := 'pg'
  else if Pos('firebird', SqlProtocol) = 1 then Result := 'fb'
  else Result := 'my';
end;

function CommitKept(AConnection, AOther: TZConnection; const ACountSQL: string; AExpected: Integer): string;
var
  Raised: Boolean;
  Msg, Found: string;
begin
  Raised := False;
  try
    AConnection.Commit;
  except
    on E: Exception do
    begin
      Raised := True;
      Msg := E.Message;
    end;
  end;
  Found := ScalarOf(AOther, ACountSQL);
  if (not Raised and (Found = IntToStr(AExpected))) or (Raised and (Found = '0')) then
    Result := 'sound, in a transaction after: ' + YesNo(AConnection.InTransaction)
  else
    Result := 'NOT SOUND, raised ' + YesNo(Raised) + ', rows found ' + Found + ': ' + Msg;
end;

// The client with ASQL as its input; its output into client.out, in the
// background with ABackground.
procedure RunClient(const ASQL: string; ABackground: Boolean);
var
  L: TStringList;
  Input, Command: string;
begin
  ClientRuns := ClientRuns + 1;
  Input := SqlDir + 'client' + IntToStr(ClientRuns) + '.sql';
  L := TStringList.Create;
  L.Text := ASQL;
  L.SaveToFile(Input);
  L.Free;
  Command := SqlClient + ' < ' + Input + ' > ' + SqlDir + 'client.out 2>&1';
  if ABackground then Command := Command + ' &';
  ExecuteProcess('/bin/sh', '-c "' + Command + '"', 0);
end;

procedure PrintRows(AConnection: TZConnection; const ASQL: string);
var
  R: TZReadOnlyQuery;
  Line: string;
  i: Integer;
  F: TField;
begin
  DecimalSeparator := '.';
  R := TZReadOnlyQuery.Create(nil);
  try
    R.Connection := AConnection;
    R.SQL.Text := ASQL;
    R.Open;
    Line := 'fields:';
    for i := 0 to R.FieldCount - 1 do Line := Line + ' ' + R.Fields.Fields[i].ClassName;
    Print(Line);
    while not R.Eof do
    begin
      Line := 'row:';
      for i := 0 to R.FieldCount - 1 do
      begin
        F := R.Fields.Fields[i];
        if F.IsNull then Line := Line + ' Null'
        else if (F is TDateTimeField) then Line := Line + ' ' + FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', F.AsDateTime)
        else if (F is TBlobField) then Line := Line + ' ' + IntToStr(Length(F.AsString)) + ' bytes'
        else Line := Line + ' ' + F.AsString;
      end;
      Print(Line);
      R.Next;
    end;
  finally
    R.Free;
  end;
end;

procedure EditNotes(AConnection: TZConnection; const ASQL: string);
var
  Q: TZQuery;
  Mode: Integer;
begin
  Q := TZQuery.Create(nil);
  try
    Q.Connection := AConnection;
    Q.SQL.Text := ASQL;
    for Mode := 0 to 3 do
    begin
      if Mode mod 2 = 0 then Q.UpdateMode := umUpdateChanged else Q.UpdateMode := umUpdateAll;
      if Mode < 2 then Q.WhereMode := wmWhereKeyOnly else Q.WhereMode := wmWhereAll;
      Q.Open;
      while not Q.Eof do
      begin
        Q.Edit;
        Q.FieldByName('note').AsString := Q.FieldByName('note').AsString + IntToStr(Mode);
        try
          Q.Post;
        except
          on E: Exception do
          begin
            Print('mode ' + IntToStr(Mode) + ', row ' + Q.Fields.Fields[0].AsString + ': ' + E.Message);
            Q.Cancel;
          end;
        end;
        Q.Next;
      end;
      Q.Close;
    end;
  finally
    Q.Free;
  end;
end;

function ClientOutput: string;
var L: TStringList;
begin
  L := TStringList.Create;
  try
    if FileExists(SqlDir + 'client.out') then L.LoadFromFile(SqlDir + 'client.out');
    Result := Trim(L.Text);
  finally
    L.Free;
  end;
end;

function ClientRun(const ASQL: string): string;
begin
  RunClient(ASQL, False);
  Result := ClientOutput;
end;

procedure ClientStart(const ASQL: string);
begin
  RunClient(ASQL, True);
end;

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
