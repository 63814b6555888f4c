{ The platform's child processes: how a command line is split into the
  program and its arguments (one line per text: the text, " => ", then each
  argument in brackets), the exit status of a child that exits with 3 and
  of one killed by signal 9, the output of a piped child after
  poWaitOnExit, and the error for a program that is not found. }
program commandline;
{$mode objfpc}{$H+}
uses SysUtils, Classes, process;
var L: TStringList; P: TProcess;

procedure Split(const S: string);
var j: Integer; r: string;
begin
  L.Clear;
  CommandToList(S, L);
  r := '';
  for j := 0 to L.Count - 1 do r := r + '[' + L[j] + ']';
  writeln(S, ' => ', r);
end;

procedure Run(const AScript: string);
begin
  P := TProcess.Create(nil);
  P.Executable := '/bin/sh';
  P.Parameters.Add('-c');
  P.Parameters.Add(AScript);
  P.Options := [poWaitOnExit];
  P.Execute;
  writeln('status ', P.ExitStatus);
  P.Free;
end;

begin
  L := TStringList.Create;
  Split('a b  c');
  Split('"a b" c');
  Split('''a b'' c');
  Split('a"b c"d e');
  Split('a\ b');
  Split('"a ""b"" c"');
  Split('  lead trail  ');
  Split('a "" b');
  Split('x''y z''w');
  Split('"unterminated');
  Split('tab'#9'sep');
  Split('"');
  Split('it''s "a b"');
  Run('exit 3');
  Run('kill -9 $$');
  P := TProcess.Create(nil);
  P.Executable := 'echo';
  P.Parameters.Add('hi');
  P.Options := [poWaitOnExit, poUsePipes];
  P.Execute;
  writeln('running ', P.Running, ' available ', P.Output.NumBytesAvailable, ' status ', P.ExitStatus);
  P.Free;
  P := TProcess.Create(nil);
  P.Executable := 'no-such-program-x';
  try
    P.Execute;
  except
    on E: Exception do writeln(E.ClassName, ': ', E.Message);
  end;
  P.Free;
  L.Free;
end.
