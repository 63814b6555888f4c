{ The platform's JSON library: conversions between kinds, paths, names and
  the errors they raise.  One line per check: "name<TAB>result"; an
  exception is "! Class: message".  Floats as in texts.pas. }
program values;
{$mode delphi}
uses cwstring, SysUtils, Classes, Variants, fpjson, jsonparser;
{$I jsonfloat.inc}

var
  Name: string;
  D, R: TJSONData;
  O: TJSONObject;
  A: TJSONArray;
  F: TJSONFloatNum;
  I: Integer;
  T: TJSONtype;

procedure Put(const V: string);
begin
  WriteLn(Name, #9, V);
end;

procedure Fail(X: Exception);
begin
  WriteLn(Name, #9'! ', X.ClassName, ': ', X.Message);
end;

function B(V: Boolean): string;
begin
  if V then Result := 'TRUE' else Result := 'FALSE';
end;

procedure Conversions(const Kind: string; D: TJSONData);
begin
  Name := Kind + ' AsString'; try Put(D.AsString) except on X: Exception do Fail(X) end;
  Name := Kind + ' AsFloat'; try Put(FloatToStr(D.AsFloat)) except on X: Exception do Fail(X) end;
  Name := Kind + ' AsInteger'; try Put(IntToStr(D.AsInteger)) except on X: Exception do Fail(X) end;
  Name := Kind + ' AsInt64'; try Put(IntToStr(D.AsInt64)) except on X: Exception do Fail(X) end;
  Name := Kind + ' AsQWord'; try Put(IntToStr(D.AsQWord)) except on X: Exception do Fail(X) end;
  Name := Kind + ' AsBoolean'; try Put(B(D.AsBoolean)) except on X: Exception do Fail(X) end;
  Name := Kind + ' IsNull'; try Put(B(D.IsNull)) except on X: Exception do Fail(X) end;
  Name := Kind + ' Count'; try Put(IntToStr(D.Count)) except on X: Exception do Fail(X) end;
  Name := Kind + ' Items[0]'; try Put(D.Items[0].AsJSON) except on X: Exception do Fail(X) end;
  Name := Kind + ' Value'; try Put(VarToStr(D.Value)) except on X: Exception do Fail(X) end;
  Name := Kind + ' JSONType'; Put(JSONTypeName(D.JSONType));
  D.Free;
end;

procedure Setters(const Kind: string; D: TJSONData);
begin
  Name := Kind + ' set AsString 12'; try D.AsString := '12'; Put(D.AsJSON) except on X: Exception do Fail(X) end;
  Name := Kind + ' set AsString x'; try D.AsString := 'x'; Put(D.AsJSON) except on X: Exception do Fail(X) end;
  Name := Kind + ' set AsFloat 2.5'; try D.AsFloat := 2.5; Put(D.AsJSON) except on X: Exception do Fail(X) end;
  Name := Kind + ' set AsInteger 7'; try D.AsInteger := 7; Put(D.AsJSON) except on X: Exception do Fail(X) end;
  Name := Kind + ' set AsInt64 8'; try D.AsInt64 := 8; Put(D.AsJSON) except on X: Exception do Fail(X) end;
  Name := Kind + ' set AsBoolean'; try D.AsBoolean := True; Put(D.AsJSON) except on X: Exception do Fail(X) end;
  D.Free;
end;

procedure Path(const P: string);
begin
  Name := 'FindPath ' + P;
  try
    R := D.FindPath(P);
    if R = nil then Put('nil') else Put(R.AsJSON);
  except on X: Exception do Fail(X) end;
  Name := 'GetPath ' + P;
  try Put(D.GetPath(P).AsJSON) except on X: Exception do Fail(X) end;
end;

begin
  SetJSONInstanceType(jitNumberFloat, TJSONFloatNum);
  for T := Low(TJSONtype) to High(TJSONtype) do begin Name := 'JSONTypeName ' + IntToStr(Ord(T)); Put(JSONTypeName(T)); end;
  Conversions('integer', GetJSON('12'));
  Conversions('zero', GetJSON('0'));
  Conversions('int64', GetJSON('12345678901'));
  Conversions('qword', GetJSON('18446744073709551615'));
  Conversions('float', GetJSON('2.75'));
  Conversions('big float', GetJSON('1e20'));
  Conversions('string number', GetJSON('"12"'));
  Conversions('string float', GetJSON('"1.5"'));
  Conversions('string text', GetJSON('"abc"'));
  Conversions('string true', GetJSON('"true"'));
  Conversions('empty string', GetJSON('""'));
  Conversions('true', GetJSON('true'));
  Conversions('false', GetJSON('false'));
  Conversions('null', GetJSON('null'));
  Conversions('array', GetJSON('[5,6]'));
  Conversions('empty array', GetJSON('[]'));
  Conversions('object', GetJSON('{"k":5}'));
  Setters('integer', GetJSON('1'));
  Setters('float', GetJSON('1.5'));
  Setters('string', GetJSON('"s"'));
  Setters('boolean', GetJSON('false'));
  Setters('null', GetJSON('null'));
  Setters('array', GetJSON('[]'));
  Setters('object', GetJSON('{}'));
  D := GetJSON('{"a":{"b":[10,{"c":"x"}]},"e f":1,"g.h":2,"arr":[[1,2],[3]],"":5}');
  Path('a'); Path('a.b'); Path('a.b[0]'); Path('a.b[1].c'); Path('a.b[2]'); Path('a.b[-1]'); Path('a.b[x]'); Path('a.b[');
  Path('e f'); Path('g.h'); Path('arr[0][1]'); Path('arr[1][0]'); Path('arr[0]'); Path('missing'); Path('a.missing');
  Path(''); Path('.a'); Path('a.'); Path('a..b'); Path('[0]'); Path('a.b.c'); Path('a[0]');
  D.Free;
  D := GetJSON('[1,[2,3],{"x":4}]');
  Path('[0]'); Path('[1][1]'); Path('[2].x'); Path('[3]'); Path('x'); Path(''); Path('[1]'); Path('[ 1]');
  D.Free;
  F := TJSONFloatNum.Create(2); Name := 'float num 2'; Put(F.AsString + ' ' + F.AsJSON + ' ' + F.Format); F.Free;
  F := TJSONFloatNum.Create(0.1); Name := 'float num 0.1'; Put(F.AsString); F.Free;
  F := TJSONFloatNum.Create(1/3); Name := 'float num 1/3'; Put(F.AsString); F.Free;
  F := TJSONFloatNum.Create(2.5); F.Format := '0.00'; Name := 'float num format 0.00'; Put(F.AsString + ' ' + F.AsJSON); F.Free;
  F := TJSONFloatNum.Create(1e20); Name := 'float num 1e20'; Put(F.AsString); F.Free;
  F := TJSONFloatNum.Create(-1.25); Name := 'float num -1.25'; Put(F.AsString); F.Free;
  D := CreateJSON(1.25); Name := 'created float'; Put(D.ClassName + ' [' + TJSONFloatNum(D).Format + '] ' + D.AsJSON); D.Free;
  D := GetJSON('{"a":1.5,"b":2}'); Name := 'parsed float member'; Put(D.Items[0].ClassName + ' [' + TJSONFloatNum(D.Items[0]).Format + '] ' + D.Items[0].AsString + ' ' + D.Items[1].ClassName);
  R := D.Clone; Name := 'clone of a float'; Put(R.Items[0].ClassName + ' ' + R.AsJSON); R.Free; D.Free;
  O := TJSONObject.Create(['a', 1, 'b', 'x', 'c', True, 'd', 2.5]); Name := 'object of'; Put(O.AsJSON);
  Name := 'object Get'; Put(VarToStr(O.Get('a')) + ' ' + VarToStr(O.Get('b')) + ' ' + VarToStr(O.Get('c')) + ' [' + VarToStr(O.Get('none')) + ']');
  Name := 'object getters'; Put(IntToStr(O.Get('a', 0)) + ' ' + O.Get('none', 'dflt') + ' ' + O.Strings['b'] + ' ' + IntToStr(O.IndexOfName('C', True)) + ' ' + IntToStr(O.IndexOfName('C')));
  Name := 'object missing member'; try Put(O.Strings['none']) except on X: Exception do Fail(X) end;
  Name := 'object wrong kind'; try Put(IntToStr(O.Integers['b'])) except on X: Exception do Fail(X) end;
  Name := 'object wrong kind 2'; try Put(O.Arrays['a'].AsJSON) except on X: Exception do Fail(X) end;
  Name := 'object add duplicate'; try O.Add('a', 5); Put(O.AsJSON) except on X: Exception do Fail(X) end;
  Name := 'object elements assign'; O.Elements['a'] := TJSONString.Create('new'); O.Elements['z'] := TJSONNull.Create; Put(O.AsJSON);
  Name := 'object delete'; O.Delete('b'); O.Delete('none'); Put(O.AsJSON);
  Name := 'object extract'; R := O.Extract('c'); Put(R.AsJSON + ' ' + O.AsJSON); R.Free;
  Name := 'object names'; Put(O.Names[0] + ' ' + IntToStr(O.Count));
  Name := 'object names out of range'; try Put(O.Names[9]) except on X: Exception do Fail(X) end;
  Name := 'object types'; Put(IntToStr(Ord(O.Types['a'])) + ' ' + IntToStr(Ord(O.Types['z'])));
  Name := 'object nulls'; Put(B(O.Nulls['z']) + B(O.Nulls['a']));
  Name := 'object find'; Put(B(O.Find('none') = nil) + ' ' + O.Find('a').AsJSON);
  O.Free;
  A := TJSONArray.Create([1, 'x', True, 2.5, Int64(12345678901)]); Name := 'array of'; Put(A.AsJSON);
  Name := 'array add'; Put(IntToStr(A.Add) + IntToStr(A.Add(7)) + ' ' + A.AsJSON);
  Name := 'array out of range'; try Put(A.Items[99].AsJSON) except on X: Exception do Fail(X) end;
  Name := 'array negative'; try Put(A.Items[-1].AsJSON) except on X: Exception do Fail(X) end;
  Name := 'array wrong kind'; try Put(IntToStr(A.Integers[1])) except on X: Exception do Fail(X) end;
  Name := 'array insert'; A.Insert(0); A.Insert(1, 'ins'); Put(A.AsJSON);
  Name := 'array move exchange'; A.Move(0, 2); A.Exchange(0, 1); Put(A.AsJSON);
  Name := 'array delete'; A.Delete(0); Put(A.AsJSON);
  Name := 'array extract'; R := A.Extract(0); Put(R.AsJSON + ' ' + A.AsJSON); R.Free;
  Name := 'array index of'; Put(IntToStr(A.IndexOf(A.Items[2])) + ' ' + IntToStr(A.Count));
  Name := 'array types'; Put(IntToStr(Ord(A.Types[0])) + IntToStr(Ord(A.Types[1])) + B(A.Nulls[0]));
  Name := 'delete out of range'; try A.Delete(99) except on X: Exception do Fail(X) end;
  A.Free;
end.
