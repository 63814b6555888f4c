program json_values;
// JSON values built and read by scripts: the float class and its pattern,
// the enumerator's one record, formatting options, paths, arrays of const.
var
  F: TJSONFloatNum;
  J, K, V: TJSONData;
  A: TJSONArray;
  O: TJSONObject;
  En: TBaseJSONEnumerator;
  E1, E2: TJSONEnum;
  Big: Int64;

begin
  F := TJSONFloatNum.Create(2);
  Print(F.AsString + ' ' + F.Format);
  F.AsFloat := 0.1;
  Print(F.AsString);
  F.AsFloat := 1 / 3;
  Print(F.AsString);
  F.Format := '0.00';
  F.AsFloat := 2.5;
  Print(F.AsJSON);
  F.Free;

  J := GetJSON('{"a": 1.5, "b": 2, "c": [true, null], "d": {"e": "Ёж"}}');
  V := J.FindPath('a');
  Print(V.ClassName + ' [' + TJSONFloatNum(V).Format + '] ' + V.AsString + ' ' + J.FindPath('b').ClassName);
  Print(J.FormatJSON);
  Print(J.FormatJSON([foSingleLineArray, foSingleLineObject]));
  Print(J.FormatJSON([foSkipWhiteSpace, foSingleLineArray, foSingleLineObject, foDoNotQuoteMembers], 0));
  Print(J.FindPath('c[1]').IsNull);
  Print(J.FindPath('d.e').AsString + ' ' + J.GetPath('c[0]').AsJSON);
  Print(J.FindPath('d.x') = nil);
  try
    J.GetPath('d.x');
  except
    on X1: Exception do Print(X1.ClassName + ': ' + X1.Message);
  end;

  // Every read of Current overwrites the one record.
  En := J.GetEnumerator;
  En.MoveNext;
  E1 := En.Current;
  Print(E1.Key + ' ' + IntToStr(E1.KeyNum) + ' ' + E1.Value.AsJSON);
  En.MoveNext;
  E2 := En.Current;
  Print(E2.Key + ' ' + IntToStr(E2.KeyNum) + ' ' + E2.Value.AsJSON);
  while En.MoveNext do
    Print(En.Current.Key + ' = ' + En.Current.Value.AsJSON);
  En.Free;

  // Null members and items, 64-bit indexes.
  O := TJSONObject(J.FindPath('d'));
  Print(O.Add('n'));
  A := TJSONArray(J.FindPath('c'));
  Print(A.Add);
  Big := A.AddInt64(12345678901);
  Print(IntToStr(Big) + ' ' + IntToStr(VarType(A.AddInt64(1))));
  Print(J.AsJSON);
  K := J.Clone;
  TJSONObject(K).Delete('c');
  V := TJSONObject(K).Extract('a');
  Print(K.AsJSON + ' ' + V.AsJSON);
  V.Free;
  K.Free;
  J.Free;

  // Arrays of const.
  A := CreateJSONArray([1, 'два', True, 2.5, 12345678901]);
  Print(A.AsJSON + ' ' + IntToStr(A.Count) + ' ' + JSONTypeName(A.Types[1]));
  O := CreateJSONObject(['a', 1, 'b', 'x']);
  O.Arrays['list'] := A;
  O.Integers['a'] := 7;
  O.Strings['s'] := 'строка';
  Print(O.AsJSON);
  Print(IntToStr(O.IndexOfName('B', True)) + ' ' + O.Get('b') + ' ' + O.GetString('none', 'нет'));
  try
    Print(O.Integers['b']);
  except
    on X2: Exception do Print(X2.ClassName + ': ' + X2.Message);
  end;
  try
    Print(O.Add('a'));
  except
    on X3: Exception do Print(X3.ClassName + ': ' + X3.Message);
  end;
  O.Free;
  V := TJSONNull.Create;
  Print(V.IsNull);
  V.Free;
  Print(JSONTypeName(jtObject) + ' ' + IntToStr(jtArray));

  // Text that is no UTF-8 is written with "?" for each stray byte, so that
  // what is written reads back (the value itself keeps its bytes).
  V := TJSONString.Create('xx' + #255 + #254 + 'y');
  O := TJSONObject.Create;
  O.AddString('k' + #208, V.AsString);
  O.AddString('ok', 'Ёж');
  Print(V.AsJSON + ' ' + O.AsJSON + ' ' + IntToStr(Length(V.AsString)));
  Print(O.FormatJSON([foSingleLineObject, foDoNotQuoteMembers]));
  J := GetJSON(O.AsJSON);
  Print(J.AsJSON);
  J.Free;
  O.Free;
  V.Free;
end.
