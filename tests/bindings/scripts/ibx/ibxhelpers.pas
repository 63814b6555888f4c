unit ibxhelpers;
// What the IBX scripts share: a database with its default transaction made
// from ibxconfig, statements run in it (extracted ones too), one value of a
// query, and the lines of a text.
interface
uses ibxconfig;

function YesNo(B: Boolean): string;
// The line N (from 1) of a text of several lines.
function LineOf(const S: string; N: Integer): string;
// A database of the server's folder (not yet connected), with the login
// and its default transaction.
function NewDatabase(const AFile: string): TIBDatabase;
// Runs one statement in the database's default transaction.
procedure Exec(ADb: TIBDatabase; const ASQL: string);
// The same without looking for parameters in it (PSQL bodies name their
// variables with colons, array bounds hold them too).
procedure ExecDdl(ADb: TIBDatabase; const ASQL: string);
// Runs extracted statements, each committed on its own: headings, isql's
// SET lines and its COMMIT WORK lines are skipped, and a PSQL text ends
// with its terminator.
procedure RunItems(ADb: TIBDatabase; AItems: TStrings);
// The first value of the first row of a query, as text.
function Scalar(ADb: TIBDatabase; const ASQL: string): string;

implementation

function YesNo(B: Boolean): string;
begin
  if B then Result := 'yes' else Result := 'no';
end;

function LineOf(const S: string; N: Integer): string;
var L: TStringList;
begin
  L := TStringList.Create;
  L.Text := S;
  if (N >= 1) and (N <= L.Count) then Result := L.Strings[N - 1] else Result := '';
  L.Free;
end;

function NewDatabase(const AFile: string): TIBDatabase;
var T: TIBTransaction;
begin
  Result := TIBDatabase.Create(nil);
  Result.DatabaseName := IbxServer + IbxFolder + AFile;
  Result.Params.Add('user_name=' + IbxUser);
  Result.Params.Add('password=' + IbxPassword);
  Result.Params.Add('lc_ctype=UTF8');
  T := TIBTransaction.Create(Result);
  Result.DefaultTransaction := T;
end;

procedure RunStatement(ADb: TIBDatabase; const ASQL: string; AParamCheck: Boolean);
var Q: TIBSQL;
begin
  Q := TIBSQL.Create(nil);
  try
    Q.Database := ADb;
    Q.ParamCheck := AParamCheck;
    Q.SQL.Text := ASQL;
    Q.ExecQuery;
  finally
    Q.Free;
  end;
end;

procedure Exec(ADb: TIBDatabase; const ASQL: string);
begin
  RunStatement(ADb, ASQL, True);
end;

procedure ExecDdl(ADb: TIBDatabase; const ASQL: string);
begin
  RunStatement(ADb, ASQL, False);
end;

procedure RunItems(ADb: TIBDatabase; AItems: TStrings);
var
  I: Integer;
  S: string;
begin
  for I := 0 to AItems.Count - 1 do
  begin
    S := AItems.Strings[I];
    if (Copy(S, 1, 2) = '/*') or (Copy(S, 1, 4) = 'SET ') or (S = 'COMMIT WORK;') then Continue;
    if Copy(S, Length(S) - 1, 2) = ' ^' then S := Copy(S, 1, Length(S) - 2);
    ExecDdl(ADb, S);
    ADb.DefaultTransaction.Commit;
  end;
end;

function Scalar(ADb: TIBDatabase; const ASQL: string): string;
var Q: TIBSQL;
begin
  Q := TIBSQL.Create(nil);
  try
    Q.Database := ADb;
    Q.SQL.Text := ASQL;
    Q.ExecQuery;
    if Q.Eof then Result := '(none)' else Result := Q.Fields[0].AsString;
  finally
    Q.Free;
  end;
end;

end.
