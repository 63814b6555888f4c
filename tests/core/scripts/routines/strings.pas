// vprun:
program strings;
// Strings, characters and encodings: characters, bytes or
// the single-byte (Windows 1251) form, as each routine counts.
var S, T, F, I, O: String; V, W: Variant;
begin
  V := 'ё'; W := '№';  // one character each, but more than a byte
  Print(IntToStr(Length('Привет')) + ' ' + IntToStr(AnsiStrLength('Привет')) + ' ' + IntToStr(Length('')));
  Print(Copy('Привет', 2, 3) + '|' + Copy('Привет', 0, 2) + '|' + Copy('Привет', 7, 1) + '|' + Copy('Привет', 5, 99) + '|' + Copy('Привет', 5, -1) + '|');
  Print(IntToStr(Pos('вет', 'Привет')) + ' ' + IntToStr(Pos('x', 'Привет')) + ' ' + IntToStr(Pos('', 'abc')) + ' ' + IntToStr(Pos('b', '😀b')));
  Print(IntToStr(AnsiPos('в', 'Привет')) + ' ' + IntToStr(AnsiPos('z', 'abc')));
  S := 'Привет'; Delete(S, 2, 2); Print(S);
  S := 'Привет'; Delete(S, 5, 100); Print(S);
  S := 'Привет'; Delete(S, 0, 2); Delete(S, 7, 1); Print(S);
  S := 'мир'; Insert('о', S, 4); Print(S);
  S := 'мир'; Insert('[', S, 1); Insert(']', S, 9); Print(S);
  S := 'abcdef'; AnsiDelete(S, 2, 3); Print(S);
  S := 'abc'; AnsiInsert('X', S, 0); AnsiInsert('Y', S, 99); AnsiInsert('-', S, 3); Print(S);
  Print(Uppercase('привет, ёж') + ' ' + Lowercase('ПРИВЕТ Ёж') + ' ' + AnsiUppercase('straße') + ' ' + AnsiLowercase('ÀÉ'));
  Print('[' + Trim('  '#9'текст '#13#10) + '] [' + Trim(' a‎') + ']');
  Print(NameCase('иванов иван иванович') + '|' + NameCase(' иван') + '|' + NameCase('ПЕТРОВ-ВОДКИН  ю'));
  Print(IntToStr(CompareText('Привет', 'ПРИВЕТ')) + ' ' + BoolToStr(CompareText('а', 'б') < 0) + ' ' + BoolToStr(CompareText('b', 'A') > 0));
  Print(BoolToStr(SameText('ABC', 'abc')) + ' ' + BoolToStr(SameText('Привет', 'ПРИВЕТ')));
  S := 'abc'; SetLength(S, 2); Print(S);
  S := 'ab'; SetLength(S, 4); Print(IntToStr(AnsiStrLength(S)) + ' ' + StrToHex(S));
  S := 'ab'; SetLength(S, -1); Print('[' + S + ']');
  Print(IntToStr(LastDelimiter('.\', 'C:\dir\file.tar.gz')) + ' ' + IntToStr(LastDelimiter('ё', 'ёжик ёлка')) + ' ' + IntToStr(LastDelimiter('', 'abc')));
  Print(BoolToStr(IsDigit('7')) + BoolToStr(IsDigit('x')));
  Print(BoolToStr(IsLetter(' ')) + BoolToStr(IsLetter('z')) + BoolToStr(IsLetter(V)) + BoolToStr(IsLetter('5')));
  Print(BoolToStr(IsSimbol(',')) + BoolToStr(IsSimbol('a')) + BoolToStr(IsSimbol(W)));
  Print(BoolToStr(IsNumericStr('')) + BoolToStr(IsNumericStr('0123')) + BoolToStr(IsNumericStr('12a')));
  S := '1-2-3'; RemoveChar(S, '-'); Print(S);
  S := 'aabb'; RemoveChar(S, 'ab'); Print('[' + S + ']');
  S := 'ёжёж'; RemoveChar(S, 'ж'); Print(S);
  S := 'abc'; RemoveChar(S, ''); Print(S);
  UnpackFIO('Иванов  Иван Иванович', F, I, O); Print(F + '|' + I + '|' + O);
  UnpackFIO('Иванов Иван', F, I, O); Print(F + '|' + I + '|' + O);
  UnpackFIO(' Иванов Иван Иванович Лишнее', F, I, O); Print(F + '|' + I + '|' + O);
  Print(IntToStr(Ord('А')) + ' ' + IntToStr(Ord('a')) + ' ' + IntToStr(Ord('')) + ' ' + IntToStr(Ord(True)) + ' ' + IntToStr(Ord(65)));
  Print(Ord(-1 + 4294967296));
  try
    Print(Ord(3.5));
  except
    on E1: Exception do Print(E1.ClassName + ': ' + E1.Message);
  end;
  try
    Print(Ord(Unassigned));
  except
    on E2: Exception do Print(E2.ClassName + ': ' + E2.Message);
  end;
  Print(Chr(200) + Chr(65) + Chr(456) + ' ' + Chr(Ord('Ж')));
  Print(VarType(UTF8Decode('Привет')));
  Print(UTF8Encode(UTF8Decode('Привет')));
  Print(StrToHex(UTF8ToAnsi('Привет')) + ' ' + AnsiToUTF8(UTF8ToAnsi('Привет')));
  Print(StrToHex(UTF8ToDOSCP('Привет')) + ' ' + DOSCPToUTF8(UTF8ToDOSCP('Привет')));
  Print(StrToHex(UTF8ToUCS2BE('Aж😀')) + ' ' + StrToHex(UTF8ToUCS2LE('Aж')));
  Print(UCS2BEToUTF8(HexToStr('00410436')) + ' ' + UCS2LEToUTF8(HexToStr('4100360441')) + ' [' + UCS2BEToUTF8('') + ']');
  Print(MD5String('') + ' ' + MD5String('Привет'));
end.
