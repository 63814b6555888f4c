{ The twin of tests/core/scripts/records/params.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program params;
uses SysUtils;
// Records as value, const and var parameters, also when the argument is an
// array element or a field (an array element is no var argument).
type
  TItem = record
    Id: Integer;
    Name: String;
  end;
  TBox = record
    Item: TItem;
  end;
var
  Items: array[0..1] of TItem;
  Dyn: array of TItem;
  Box: TBox;
  T: TItem;
procedure ByValue(P: TItem);
begin
  P.Id := P.Id + 100;
  P.Name := 'value';
  WriteLn('in ByValue: ' + IntToStr(P.Id) + ' ' + P.Name);
end;
procedure ByConst(const P: TItem);
begin
  WriteLn('in ByConst: ' + IntToStr(P.Id) + ' ' + P.Name);
end;
procedure ByVar(var P: TItem);
begin
  P.Id := P.Id + 1000;
  P.Name := 'var';
end;
procedure Keep(P: TItem);
begin
  Items[1] := P;
  P.Id := -1;
end;
begin
  T.Id := 1;
  T.Name := 't';
  ByValue(T);
  WriteLn('T: ' + IntToStr(T.Id) + ' ' + T.Name);
  ByConst(T);
  ByVar(T);
  WriteLn('T: ' + IntToStr(T.Id) + ' ' + T.Name);
  Items[0].Id := 2;
  ByValue(Items[0]);
  WriteLn('Items[0]: ' + IntToStr(Items[0].Id) + ' [' + Items[0].Name + ']');
  SetLength(Dyn, 2);
  Dyn[1].Id := 3;
  ByValue(Dyn[1]);
  WriteLn('Dyn[1]: ' + IntToStr(Dyn[1].Id) + ' ' + Dyn[1].Name);
  Box.Item.Id := 4;
  ByValue(Box.Item);
  ByVar(Box.Item);
  WriteLn('Box.Item: ' + IntToStr(Box.Item.Id) + ' ' + Box.Item.Name);
  Keep(T);
  T.Id := 5;
  WriteLn('Items[1]: ' + IntToStr(Items[1].Id) + ' ' + Items[1].Name + ' T: ' + IntToStr(T.Id));
end.
