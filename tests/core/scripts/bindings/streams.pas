// vprun: --russian
program streams;
// Streams: Read and Write move as many bytes as the kind of the Buffer
// variable holds; text moves Count bytes (never past the text).
var
  M: TMemoryStream;
  S: TStringStream;
  I, J: Integer;
  D, E: Double;
  B, C: Boolean;
  T: Variant;
  N: Integer;
begin
  M := TMemoryStream.Create;
  I := 1234567; D := 2.5; B := True;
  Print(M.Write(I, 0));
  Print(M.Write(D, 0));
  Print(M.Write(B, 99));
  Print(M.Size);
  Print(M.Seek(0, 2) = M.Size);
  M.Position := 0;
  J := 0; E := 0.5; C := False;
  Print(M.Read(J, 0));
  Print(M.Read(E, 0));
  Print(M.Read(C, 0));
  Print(VarToStr(J) + ' ' + VarToStr(E) + ' ' + VarToStr(C));
  // At the end nothing is read and the variable keeps its value.
  Print(M.Read(J, 4));
  Print(J);
  // Text: Count bytes, at most the text's own.
  M.Clear;
  T := 'abc';
  Print(M.Write(T, 10));
  Print(M.Write(T, 2));
  Print(M.Size);
  M.Position := 0;
  T := '';
  T := 'x';
  Print(M.Read(T, 4));
  Print(T);
  // A short read pads with zero bytes.
  M.Position := 3;
  Print(M.Read(T, 4));
  Print(Length(T));
  T := 'x';
  Print(M.Read(T, 0));
  Print(T);
  // Position and Size are 64-bit.
  M.Position := 3000000000;
  Print(M.Position);
  M.Free;

  S := TStringStream.Create('Привет');
  Print(S.Size);
  Print(S.DataString);
  S.Position := 6;
  Print(S.ReadString(6));
  S.WriteString('!');
  Print(S.DataString);
  Print(S.Encoding.EncodingName);
  S.Free;
  S := TStringStream.CreateCodePage('Привет', 1251);
  Print(S.Size);
  Print(S.DataString);
  Print(S.OwnsEncoding);
  S.Free;
  // A standard encoding is never the stream's own.
  S := TStringStream.CreateEncoding('x', TEncoding.UTF8, True);
  Print(S.OwnsEncoding);
  S.Free;
end.
