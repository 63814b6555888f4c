program services;
// The service manager: a database's sweep interval set through
// TIBConfigService and read back through TIBDatabaseInfo, and a user added,
// listed and deleted through TIBSecurityService; a wrong password is
// refused without showing it.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  Info: TIBDatabaseInfo;
  Config: TIBConfigService;
  Sec: TIBSecurityService;
  Server: string;
  i: Integer;
  Names: string;
  Logins: string;

// Adds the password to the list the service attaches with.
procedure OnLogin(Database: TIBCustomService; LoginParams: TStrings);
begin
  Logins := Logins + Database.ClassName + ' ';
  LoginParams.Values['password'] := IbxPassword;
end;

function ListUsers: string;
var n: Integer;
begin
  Sec.DisplayUsers;
  Result := '';
  for n := 0 to Sec.UserInfoCount - 1 do
    Result := Result + Sec.UserInfo[n].UserName + '(' + Sec.UserInfo[n].FirstName + ') ';
end;

begin
  Server := Copy(IbxServer, 1, Length(IbxServer) - 1);
  Db := NewDatabase('services.fdb');
  Db.CreateDatabase;
  Db.Connected := False;

  Config := TIBConfigService.Create(nil);
  Config.ServerName := Server;
  Config.Params.Add('user_name=' + IbxUser);
  Config.Params.Add('password=' + IbxPassword);
  Config.DatabaseName := IbxFolder + 'services.fdb';
  Config.Active := True;
  Config.SetSweepInterval(12345);
  Config.SetPageBuffers(300);
  Config.Active := False;
  Db.Connected := True;
  Info := TIBDatabaseInfo.Create(nil);
  Info.Database := Db;
  Print('sweep interval: ' + IntToStr(Info.SweepInterval));
  Info.Free;

  Sec := TIBSecurityService.Create(nil);
  Sec.ServerName := Server;
  Sec.Params.Add('user_name=' + IbxUser);
  Sec.OnLogin := @OnLogin;
  Sec.Attach;
  Print('login event: ' + Logins + ', params kept: ' + Sec.Params.CommaText);
  Sec.OnLogin := nil;
  Sec.Params.Add('password=' + IbxPassword);
  Sec.UserName := 'IVAN';
  Sec.Password := 'pw1';
  Sec.FirstName := 'Иван';
  Sec.AddUser;
  Print('users: ' + ListUsers);
  Sec.DisplayUser('IVAN');
  Print('one user: ' + IntToStr(Sec.UserInfoCount) + ' ' + Sec.UserInfo[0].UserName + ' ' + Sec.UserInfo[0].FirstName);
  Sec.UserInfo[0].FirstName := 'changed';
  Print('record only: ' + Sec.UserInfo[0].FirstName + ' / ' + Sec.FirstName);
  Sec.DeleteUser;
  Print('users: ' + ListUsers);
  try
    Sec.DeleteUser;
  except
    on E: Exception do Print('delete again: ' + E.ClassName + ' ' + IntToStr(EIBError(E).SQLCode));
  end;
  Sec.Detach;
  Sec.Params.Values['password'] := 'wrong-' + IbxPassword;
  try
    Sec.Attach;
    Print('wrong password: attached');
  except
    on E: Exception do Print('wrong password: ' + E.ClassName + ', shown: ' + YesNo(Pos(IbxPassword, E.Message) > 0));
  end;
  Sec.Free;
  Config.Free;
  Db.Free;
  Print('done');
end.
