unit ibxhelpers;
// What the IBX scripts share: a database with its default transaction made
// from ibxconfig, one value of a query, and the lines of an error.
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

procedure Exec(ADb: TIBDatabase; const ASQL: string);
var Q: TIBSQL;
begin
  Q := TIBSQL.Create(nil);
  try
    Q.Database := ADb;
    Q.SQL.Text := ASQL;
    Q.ExecQuery;
  finally
    Q.Free;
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
