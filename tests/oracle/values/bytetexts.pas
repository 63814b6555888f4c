{ The twin of tests/core/scripts/values/bytetexts.pas: its output is that
  fixture's expected output.  (SetArrayLength takes the high bound there;
  HexToStr and StrToHex are the dialect's routines, written out here.) }
{$mode delphi}
program bytetexts;
uses SysUtils, Classes, Variants;

function HexToStr(const AHex: String): String;
var
  K: Integer;
begin
  Result := '';
  K := 1;
  while K < Length(AHex) do
  begin
    Result := Result + Chr(StrToInt('$' + Copy(AHex, K, 2)));
    K := K + 2;
  end;
end;

function StrToHex(const S: String): String;
var
  K: Integer;
begin
  Result := '';
  for K := 1 to Length(S) do
    Result := Result + IntToHex(Ord(S[K]), 2);
end;

type
  THolder = class
  public
    Text: String;
  end;
  TRec = record
    Text: String;
    N: Integer;
  end;

var
  Cases: array of String;
  CaseCount: Integer;
  GlobalText: String;

procedure AddCase(const S: String);
begin
  SetLength(Cases, CaseCount + 1);
  Cases[CaseCount] := S;
  CaseCount := CaseCount + 1;
end;

function HexByte(B: Integer): String;
begin
  Result := Copy('0123456789ABCDEF', B div 16 + 1, 1) + Copy('0123456789ABCDEF', B mod 16 + 1, 1);
end;

function Ords(const S: String): String;
var
  K: Integer;
begin
  Result := IntToStr(Length(S)) + ':';
  for K := 1 to Length(S) do
    Result := Result + ' ' + IntToStr(Ord(S[K]));
end;

// The same bytes: the same length and the same code of each byte.
function Same(const A, B: String): Boolean;
var
  K: Integer;
begin
  Result := (Length(A) = Length(B)) and (StrToHex(A) = StrToHex(B));
  if Result then
    for K := 1 to Length(A) do
      if Ord(A[K]) <> Ord(B[K]) then
        Result := False;
end;

function Through(const S: String): String;
begin
  Result := S;
end;

procedure Put(var ATarget: String; const S: String);
begin
  ATarget := S;
end;

function InLocal(const S: String): String;
var
  L: String;
begin
  L := S;
  Result := L;
end;

procedure Report(const AKind: String; const AGot: array of String);
var
  K, Kept: Integer;
  First: String;
begin
  Kept := 0;
  First := '';
  for K := 0 to CaseCount - 1 do
    if Same(AGot[K], Cases[K]) then
      Kept := Kept + 1
    else if First = '' then
      First := ', first lost: case ' + IntToStr(K) + ' ' + Ords(Cases[K]) + ' became ' + Ords(AGot[K]);
  WriteLn(AKind + ': ' + IntToStr(Kept) + ' of ' + IntToStr(CaseCount) + ' kept' + First);
end;

var
  Got, Dyn: array of String;
  Fixed: array[0..1] of String;
  Grid: array[0..2, 0..1] of String;
  Vars: array of Variant;
  V, VA: Variant;
  H: THolder;
  R: TRec;
  Recs: array of TRec;
  L: TStringList;
  Stream: TStringStream;
  K, B: Integer;
begin
  CaseCount := 0;
  for B := 128 to 255 do
    AddCase(HexToStr(HexByte(B)));
  AddCase(HexToStr('C3'));                    // truncated sequences
  AddCase(HexToStr('E282'));
  AddCase(HexToStr('F09F98'));
  AddCase(HexToStr('61E262F09F63'));
  AddCase(HexToStr('C080'));                  // overlong forms
  AddCase(HexToStr('C1BF'));
  AddCase(HexToStr('E08080'));
  AddCase(HexToStr('F0808080'));
  AddCase(HexToStr('EDA080'));                // an encoded surrogate
  AddCase(HexToStr('F4908080'));              // past U+10FFFF
  AddCase(HexToStr('8080BF'));                // continuation bytes alone
  AddCase(HexToStr('CFF0E8E2E5F220ECE8F0'));  // CP1251 text
  AddCase(HexToStr('D09F80D0B8'));            // good UTF-8 beside a bad byte
  AddCase(HexToStr('610062'));                // NUL bytes
  AddCase(HexToStr('00'));
  AddCase(HexToStr('00008000'));
  AddCase(HexToStr('E282AC'));                // well-formed UTF-8 stays too
  AddCase('');

  SetLength(Got, CaseCount);
  for K := 0 to CaseCount - 1 do Got[K] := InLocal(Cases[K]);
  Report('local', Got);
  for K := 0 to CaseCount - 1 do begin GlobalText := Cases[K]; Got[K] := GlobalText; end;
  Report('global', Got);
  H := THolder.Create;
  for K := 0 to CaseCount - 1 do begin H.Text := Cases[K]; Got[K] := H.Text; end;
  H.Free;
  Report('object field', Got);
  for K := 0 to CaseCount - 1 do begin R.Text := Cases[K]; Got[K] := R.Text; end;
  Report('record field', Got);
  SetLength(Recs, 2);
  for K := 0 to CaseCount - 1 do begin Recs[1].Text := Cases[K]; Got[K] := Recs[1].Text; end;
  Report('record field of an array element', Got);
  SetLength(Dyn, CaseCount);
  for K := 0 to CaseCount - 1 do Dyn[K] := Cases[K];
  Report('dynamic array element', Dyn);
  for K := 0 to CaseCount - 1 do begin Fixed[1] := Cases[K]; Got[K] := Fixed[1]; end;
  Report('static array element', Got);
  for K := 0 to CaseCount - 1 do begin Grid[2, 1] := Cases[K]; Got[K] := Grid[2, 1]; end;
  Report('2-D static array element', Got);
  SetLength(Vars, CaseCount);
  for K := 0 to CaseCount - 1 do begin Vars[K] := Cases[K]; Got[K] := Vars[K]; end;
  Report('array of Variant element', Got);
  for K := 0 to CaseCount - 1 do begin V := Cases[K]; Got[K] := V; end;
  Report('Variant', Got);
  VA := VarArrayCreate([0, 1], varVariant);
  for K := 0 to CaseCount - 1 do begin VA[1] := Cases[K]; Got[K] := VA[1]; end;
  Report('Variant array element', Got);
  for K := 0 to CaseCount - 1 do begin Put(GlobalText, Cases[K]); Got[K] := GlobalText; end;
  Report('var parameter', Got);
  for K := 0 to CaseCount - 1 do Got[K] := Through(Cases[K]);
  Report('function result', Got);
  L := TStringList.Create;
  for K := 0 to CaseCount - 1 do L.Add(Cases[K]);
  for K := 0 to CaseCount - 1 do Got[K] := L.Strings[K];
  L.Free;
  Report('string list item', Got);
  for K := 0 to CaseCount - 1 do begin
    Stream := TStringStream.Create(Dyn[K]);
    Stream.SaveToFile('bytes.bin');
    Stream.Free;
    Stream := TStringStream.Create('');
    Stream.LoadFromFile('bytes.bin');
    Got[K] := Stream.DataString;
    Stream.Free;
  end;
  Report('array element through a file', Got);
  // Joined with UTF-8 texts held by elements, the bytes stay as they are.
  Fixed[0] := 'ж';
  Vars[0] := 'ё';
  B := 0;
  for K := 0 to CaseCount - 1 do
    if StrToHex(Fixed[0] + Dyn[K] + Vars[0]) = StrToHex('ж') + StrToHex(Cases[K]) + StrToHex('ё') then
      B := B + 1;
  WriteLn('joined with UTF-8 elements: ' + IntToStr(B) + ' of ' + IntToStr(CaseCount) + ' kept');
  WriteLn(Ords(Dyn[0]) + ' / ' + Ords(Dyn[127]) + ' / ' + Ords(Grid[2, 1]) + ' / ' + Ords(Dyn[139]));
  WriteLn(StrToHex(Dyn[131]) + ' ' + StrToHex(Vars[140]) + ' ' + StrToHex(Got[143]) + ' ' + StrToHex(Dyn[130]));
end.
