// vprun:
program intargs;
// An Integer parameter of a host routine or member given a value beyond 32
// bits raises ERangeError instead of acting on its low bits (2^32 + 1 is
// not 1); a value that 32 bits hold signed or unsigned goes in.  Copy takes
// its From and Count whole: past 32 bits is past the end.
var
  L: TStringList;
  T: TList;
  S: String;
  D: Variant;
  Big, Lo: Int64;
procedure Check(const AName: string; AStep: Integer);
begin
  try
    case AStep of
      0: Print(L.Strings[Big]);
      1: L.Delete(Big);
      2: L.Insert(Big, 'x');
      3: L.Move(Big, 0);
      4: L.Move(0, Big);
      5: T.Items[Big] := nil;
      6: Print(IntToStr(Integer(T.Items[Lo])));
      7: SetArrayLength(D, Big);
      8: Print(L.Strings[Lo]);
      9: L.Strings[Big] := 'y';
      10: L.Objects[Lo] := nil;
      11: T.Delete(Big);
      13: Print('[' + Copy(S, 2, Big) + ']');
      14: Print('[' + Copy(S, Big, 2) + ']');
      15: Print('[' + Copy(S, Lo, 2) + ']');
      16: Print('[' + Copy(S, 2, Lo) + ']');
      17: Print('[' + Copy(S, 2, 9223372036854775807) + ']');
      18: Print('[' + Copy(S, 2, 3) + ']');
      19: Print(L.Strings[Big - 4294967296]);
    end;
    Print(AName + ': done');
  except
    on E: Exception do Print(AName + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;
begin
  L := TStringList.Create;
  L.Add('a');
  L.Add('b');
  L.Add('c');
  T := TList.Create;
  T.Add(nil);
  T.Add(nil);
  S := 'hello';
  D := VarArrayCreate([0, 1], varVariant);
  Big := 4294967296 + 1;
  Lo := -9223372036854775807 - 1;
  Check('L.Strings[2^32 + 1]', 0);
  Check('L.Delete(2^32 + 1)', 1);
  Check('L.Insert(2^32 + 1, x)', 2);
  Check('L.Move(2^32 + 1, 0)', 3);
  Check('L.Move(0, 2^32 + 1)', 4);
  Check('T.Items[2^32 + 1] :=', 5);
  Check('T.Items[-2^63]', 6);
  Check('SetArrayLength(D, 2^32 + 1)', 7);
  Check('L.Strings[-2^63]', 8);
  Check('L.Strings[2^32 + 1] :=', 9);
  Check('L.Objects[-2^63] :=', 10);
  Check('T.Delete(2^32 + 1)', 11);
  Check('Copy(S, 2, 2^32 + 1)', 13);
  Check('Copy(S, 2^32 + 1, 2)', 14);
  Check('Copy(S, -2^63, 2)', 15);
  Check('Copy(S, 2, -2^63)', 16);
  Check('Copy(S, 2, 2^63 - 1)', 17);
  Check('Copy(S, 2, 3)', 18);
  Check('L.Strings[1]', 19);
  Print(L.CommaText + ' ' + IntToStr(T.Count) + ' ' + IntToStr(ArrayLength(D)));
end.
