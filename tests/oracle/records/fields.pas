{ The twin of tests/core/scripts/records/fields.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program fields;
uses SysUtils;
// A record held in a field of a record, and in a field of an object: the
// field is copied in on assignment, copied out when read into a variable.
type
  TInner = record
    A: Integer;
    S: String;
  end;
  TOuter = record
    Tag: Integer;
    Inner: TInner;
  end;
  THolder = class
  public
    Inner: TInner;
    List: array[0..1] of TInner;
  end;
var
  I1: TInner;
  O1, O2: TOuter;
  H: THolder;
begin
  WriteLn('zero: ' + IntToStr(O1.Inner.A) + ' [' + O1.Inner.S + ']');
  I1.A := 1;
  I1.S := 'one';
  O1.Inner := I1;
  I1.A := 2;
  WriteLn('O1.Inner: ' + IntToStr(O1.Inner.A) + ' ' + O1.Inner.S);
  O2 := O1;
  O2.Inner.A := 3;
  O2.Inner.S := 'three';
  WriteLn('O1.Inner: ' + IntToStr(O1.Inner.A) + ' ' + O1.Inner.S);
  WriteLn('O2.Inner: ' + IntToStr(O2.Inner.A) + ' ' + O2.Inner.S);
  I1 := O2.Inner;
  I1.A := 4;
  WriteLn('O2.Inner: ' + IntToStr(O2.Inner.A) + ' I1: ' + IntToStr(I1.A));
  H := THolder.Create;
  WriteLn('holder zero: ' + IntToStr(H.Inner.A) + ' ' + IntToStr(H.List[1].A));
  H.Inner := I1;
  I1.A := 5;
  H.List[0] := I1;
  H.List[1] := H.List[0];
  H.List[1].A := 6;
  I1.A := 7;
  WriteLn('holder: ' + IntToStr(H.Inner.A) + ' ' + IntToStr(H.List[0].A) + ' ' + IntToStr(H.List[1].A) + ' ' + H.List[1].S);
  H.Free;
end.
