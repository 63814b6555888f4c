{ The twin of tests/core/scripts/values/classrefnames.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program classrefnames;
uses SysUtils, Classes;

procedure Print(const S: String);
begin
  WriteLn(S);
end;

type
  TBase = class
  public
    function Describe: String;
  end;
  TDer = class(TBase)
  end;
  TNames = class(TStringList)
  end;

// A method names classes by their own names, not only its object's.
function TBase.Describe: String;
begin
  Result := ClassName + ' in ' + TBase.ClassName + ', beside ' + TDer.ClassName;
end;

function YesNo(B: Boolean): String;
begin
  if B then Result := 'True' else Result := 'False';
end;

function Named(const AName: String): String;
begin
  if TDer.ClassNameIs(AName) then Result := 'der'
  else if TBase.ClassNameIs(AName) then Result := 'base'
  else if TStringList.ClassNameIs(AName) then Result := 'list'
  else Result := 'none';
end;

var
  Names: array[0..6] of String;
  K: Integer;
  D: TDer;
begin
  Print(TDer.ClassName + ' ' + TBase.ClassName + ' ' + TNames.ClassName + ' ' + TObject.ClassName + ' ' +
    TStringList.ClassName + ' ' + TStrings.ClassName + ' ' + TPersistent.ClassName + ' ' + Exception.ClassName);
  Names[0] := 'TDer';
  Names[1] := 'tder';
  Names[2] := 'TBASE';
  Names[3] := 'TStringList';
  Names[4] := 'TNames';
  Names[5] := '';
  Names[6] := 'TDer ';
  for K := 0 to 6 do
    Print('[' + Names[K] + '] ' + Named(Names[K]) + ' ' + YesNo(TNames.ClassNameIs(Names[K])) + ' ' +
      YesNo(TObject.ClassNameIs(Names[K])));
  D := TDer.Create;
  Print(D.Describe + ' ' + YesNo(D.ClassName = TDer.ClassName) + ' ' + YesNo(D.ClassName = TBase.ClassName));
  D.Free;
  Print(TDer.ClassName() + IntToStr(Length(TDer.ClassName)));
end.
