{ The class registry: registering a class registers its ancestors down to
  TPersistent; names match without regard to case; FindClass's error. }
program registry;
{$mode delphi}
uses SysUtils, Classes;
type TA = class(TPersistent) end; TB = class(TA) end; TC = class(TB) end; TD = class(TComponent) end;
procedure G(const N: string);
var c: TPersistentClass;
begin
  c := GetClass(N);
  if c = nil then Writeln('GetClass ', N, ' = nil') else Writeln('GetClass ', N, ' = ', c.ClassName);
end;
procedure F(const N: string);
var c: TPersistentClass;
begin
  try c := FindClass(N); Writeln('FindClass ', N, ' = ', c.ClassName);
  except on E: Exception do Writeln('FindClass ', N, ' ! ', E.ClassName, ': ', E.Message); end;
end;
begin
  G('TC'); G('TPersistent'); F('TC'); F('');
  RegisterClass(TC);
  G('tc'); G('TB'); G('TA'); G('TPERSISTENT'); G('TObject'); F('tB');
  RegisterClasses([TD]);
  G('TD'); G('TComponent');
end.
