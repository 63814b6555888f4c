{ Name=value access of TStringList: Names, ValueFromIndex, Values (read and
  written), IndexOfName, with the separators '=' and ':' and with and without
  CaseSensitive.  Tab-separated fields, texts escaped as in strings_text. }
{$mode delphi}
program strings_names;
uses SysUtils, Classes;

function Esc(const S: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(S) do
    case S[i] of
      '\': Result := Result + '\\';
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
      #0..#8, #11, #12, #14..#31: Result := Result + '\x' + IntToHex(Ord(S[i]), 2);
    else
      Result := Result + S[i];
    end;
end;

function Items(L: TStrings): string;
var i: Integer;
begin
  Result := IntToStr(L.Count);
  for i := 0 to L.Count - 1 do Result := Result + #9 + Esc(L[i]);
end;

const
  Base: array[0..11] of string = (
    'a=1', 'b=', '=c', 'd', 'e=f=g', ' h = 2 ', 'A=upper', 'ж=я', '', 'x:y', 'k:=v', 'dup=2');
  Queries: array[0..15] of string = (
    'a', 'A', 'b', '', 'd', 'e', 'e=f', ' h ', 'h', 'ж', 'x', 'k', 'k:', 'zz', 'dup', 'B');
type
  TSet = record N, V: string; end;
const
  Sets: array[0..9] of TSet = (
    (N: 'b'; V: 'x'), (N: 'B'; V: 'y'), (N: 'new'; V: '4'), (N: 'a'; V: ''), (N: 'zz'; V: ''),
    (N: ''; V: 'v'), (N: 'd'; V: 'w'), (N: 'x'; V: 'z'), (N: 'a'; V: 'p=q'), (N: 'dup'; V: '3'));

procedure Fill(L: TStringList);
var i: Integer;
begin
  L.Clear;
  for i := Low(Base) to High(Base) do L.Add(Base[i]);
  L.Add('dup=3');
end;

var
  L: TStringList;
  sep: Char;
  cs: Boolean;
  i: Integer;
  n, v: string;
begin
  L := TStringList.Create;
  for sep in [Char('='), Char(':')] do
  begin
    L.NameValueSeparator := sep;
    for cs := False to True do
    begin
      L.CaseSensitive := cs;
      Fill(L);
      for i := 0 to L.Count - 1 do
      begin
        L.GetNameValue(i, n, v);
        writeln('names'#9, sep, #9, Ord(cs), #9, Esc(L[i]), #9'=>'#9, Esc(L.Names[i]), #9,
          Esc(L.ValueFromIndex[i]), #9, Esc(n), #9, Esc(v));
      end;
      for i := Low(Queries) to High(Queries) do
        writeln('values'#9, sep, #9, Ord(cs), #9, Esc(Queries[i]), #9'=>'#9,
          Esc(L.Values[Queries[i]]), #9, L.IndexOfName(Queries[i]));
      for i := Low(Sets) to High(Sets) do
      begin
        Fill(L);
        L.Values[Sets[i].N] := Sets[i].V;
        writeln('setvalue'#9, sep, #9, Ord(cs), #9, Esc(Sets[i].N), #9, Esc(Sets[i].V), #9'=>'#9,
          Items(L));
      end;
      for i := 0 to 4 do
      begin
        Fill(L);
        L.ValueFromIndex[i * 2] := 'V';
        writeln('setvfi'#9, sep, #9, Ord(cs), #9, i * 2, #9'V'#9'=>'#9, Esc(L[i * 2]));
        Fill(L);
        L.ValueFromIndex[i * 2] := '';
        writeln('setvfi'#9, sep, #9, Ord(cs), #9, i * 2, #9#9'=>'#9, Esc(L[i * 2]));
      end;
    end;
  end;
  L.Free;
end.
