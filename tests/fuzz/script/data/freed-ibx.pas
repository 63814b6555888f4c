program freedibx;
// IBX components called after their database or transaction was freed.
var
  D: TIBDatabase;
  T: TIBTransaction;
  Q: TIBQuery;
  S: TIBSQL;
  U: TIBUpdateSQL;
  I: TIBDatabaseInfo;
  X: TIBExtract;
  N: Integer;
begin
  D := TIBDatabase.Create(nil);
  D.DatabaseName := 'none.fdb';
  T := TIBTransaction.Create(nil);
  T.DefaultDatabase := D;
  D.DefaultTransaction := T;
  Q := TIBQuery.Create(nil);
  Q.Database := D;
  S := TIBSQL.Create(nil);
  S.Database := D;
  S.Transaction := T;
  U := TIBUpdateSQL.Create(nil);
  Q.UpdateObject := U;
  I := TIBDatabaseInfo.Create(nil);
  I.Database := D;
  X := TIBExtract.Create(nil);
  X.Database := D;
  X.Transaction := T;
  T.DefaultDatabase := nil;
  D.DefaultTransaction := nil;
  U.Free;
  D.Free;
  try T.StartTransaction; except end;
  try Q.Open; except end;
  try S.ExecQuery; except end;
  try N := I.ODSMajorVersion; except end;
  try X.ExtractObject(eoDatabase, '', []); except end;
  T.Free;
  try S.ExecQuery; except end;
  try Q.Open; except end;
  Q.Free;
  S.Free;
  I.Free;
  X.Free;
end.
