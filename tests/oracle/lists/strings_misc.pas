{ TStringList operations one by one: the result, the OnChanging/OnChange
  events they fire (between braces: "<" changing, ">" change), and the list
  afterwards (strings with the numbers of their objects).  Errors print the
  class and message. }
{$mode delphi}
program strings_misc;
uses SysUtils, Classes;

type
  TWatch = class
    procedure Changing(Sender: TObject);
    procedure Change(Sender: TObject);
  end;

  { an object that reports when it is freed (for OwnsObjects) }
  TItem = class
    N: Integer;
    constructor Create(AN: Integer);
    destructor Destroy; override;
  end;

var
  Log: string;

procedure TWatch.Changing(Sender: TObject); begin Log := Log + '<'; end;
procedure TWatch.Change(Sender: TObject); begin Log := Log + '>'; end;
constructor TItem.Create(AN: Integer); begin N := AN; end;
destructor TItem.Destroy; begin Log := Log + 'free' + IntToStr(N) + ' '; inherited; end;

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

function Show(L: TStringList): string;
var i: Integer;
begin
  Result := IntToStr(L.Count) + ' [';
  for i := 0 to L.Count - 1 do
  begin
    if i > 0 then Result := Result + ' ';
    Result := Result + Esc(L[i]);
    if L.Objects[i] <> nil then
      if L.OwnsObjects then
        Result := Result + '/' + IntToStr(TItem(L.Objects[i]).N)
      else
        Result := Result + '/' + IntToStr(PtrInt(L.Objects[i]));
  end;
  Result := Result + ']';
end;

var
  L, M: TStringList;
  W: TWatch;
  Step: string;

procedure Done(const R: string);
begin
  writeln(Step, #9'=>'#9, R, #9'{', Trim(Log), '}'#9, Show(L));
  Log := '';
end;

procedure Fill(const S: string);
var i: Integer;
begin
  L.OnChange := nil;
  L.OnChanging := nil;
  L.Sorted := False;
  L.Clear;
  L.CommaText := S;
  for i := 0 to L.Count - 1 do L.Objects[i] := TObject(PtrInt(i + 1));
  L.OnChange := W.Change;
  L.OnChanging := W.Changing;
  Log := '';
end;

procedure Run(const AStep: string; AProc: TProcedure);
begin
  Step := AStep;
  try
    AProc;
  except
    on E: Exception do Done(E.ClassName + ': ' + E.Message);
  end;
end;

procedure DoAdd; begin Done(IntToStr(L.Add('x'))); end;
procedure DoInsert; begin L.Insert(1, 'x'); Done(''); end;
procedure DoInsertEnd; begin L.Insert(L.Count, 'x'); Done(''); end;
procedure DoInsertPast; begin L.Insert(L.Count + 1, 'x'); Done(''); end;
procedure DoInsertNeg; begin L.Insert(-1, 'x'); Done(''); end;
procedure DoDelete; begin L.Delete(1); Done(''); end;
procedure DoDeleteBad; begin L.Delete(L.Count); Done(''); end;
procedure DoPut; begin L[1] := 'x'; Done(''); end;
procedure DoPutSame; begin L[1] := L[1]; Done(''); end;
procedure DoPutBad; begin L[L.Count] := 'x'; Done(''); end;
procedure DoGetBad; begin Done(L[L.Count]); end;
procedure DoGetNeg; begin Done(L[-1]); end;
procedure DoPutObject; begin L.Objects[1] := TObject(9); Done(''); end;
procedure DoGetObjectBad; begin Done(IntToStr(PtrInt(L.Objects[L.Count]))); end;
procedure DoPutObjectBad; begin L.Objects[L.Count] := nil; Done(''); end;
procedure DoExchange; begin L.Exchange(0, 2); Done(''); end;
procedure DoExchangeSame; begin L.Exchange(1, 1); Done(''); end;
procedure DoExchangeBad; begin L.Exchange(0, L.Count); Done(''); end;
procedure DoExchangeBad2; begin L.Exchange(-1, 0); Done(''); end;
procedure DoMove; begin L.Move(0, 2); Done(''); end;
procedure DoMoveBack; begin L.Move(2, 0); Done(''); end;
procedure DoMoveSame; begin L.Move(1, 1); Done(''); end;
procedure DoMoveBad; begin L.Move(L.Count, 0); Done(''); end;
procedure DoMoveBad2; begin L.Move(0, L.Count); Done(''); end;
procedure DoClear; begin L.Clear; Done(''); end;
procedure DoSetText; begin L.Text := 'p'#10'q'; Done(''); end;
procedure DoSetComma; begin L.CommaText := 'p,q'; Done(''); end;
procedure DoSetValue; begin L.Values['b'] := 'v'; Done(''); end;
procedure DoAddStrings; begin L.AddStrings(M); Done(''); end;
procedure DoAssign; begin L.Assign(M); Done(''); end;
procedure DoSort; begin L.Sort; Done(''); end;
procedure DoSortedOn; begin L.Sorted := True; Done(''); end;
procedure DoSortedAdd; begin Done(IntToStr(L.Add('bb'))); end;
procedure DoSortedAddDup; begin L.Duplicates := dupIgnore; Done(IntToStr(L.Add('b'))); end;
procedure DoSortedInsert; begin L.Insert(0, 'x'); Done(''); end;
procedure DoSortedPut; begin L[0] := 'x'; Done(''); end;
procedure DoSortedExchange; begin L.Exchange(0, 1); Done(''); end;
procedure DoSortedMove; begin L.Move(0, 1); Done(''); end;
procedure DoSortedOff; begin L.Sorted := False; Done(''); end;
procedure DoUnsortedFind; var i: Integer; begin Done(BoolToStr(L.Find('b', i), True)); end;
procedure DoUpdate;
begin
  L.BeginUpdate; L.Add('x'); L.BeginUpdate; L.Delete(0); L.EndUpdate;
  Log := Log + '|'; L.EndUpdate; Done('');
end;
procedure DoEmptyUpdate; begin L.BeginUpdate; L.EndUpdate; Done(''); end;
procedure DoIndexOfObject; begin Done(IntToStr(L.IndexOfObject(TObject(2))) + ' ' + IntToStr(L.IndexOfObject(nil))); end;
procedure DoCapacity; begin L.Capacity := 1; Done(IntToStr(L.Capacity)); end;
procedure DoCapacityNeg; begin L.Capacity := -1; Done(''); end;
procedure DoSetTextSame; begin L.Text := L.Text; Done(''); end;
procedure DoAddObject; begin Done(IntToStr(L.AddObject('o', TObject(7)))); end;
procedure DoInsertObject; begin L.InsertObject(0, 'o', TObject(8)); Done(''); end;
procedure DoAppend; begin L.Append('app'); Done(''); end;
procedure DoAddPair; begin L.AddPair('n', 'v'); Done(''); end;
procedure DoAddText; begin L.AddText('t1'#13#10't2'); Done(''); end;

procedure DoOwnDelete; begin L.Delete(0); Done(''); end;
procedure DoOwnPut; begin L.Objects[0] := TItem.Create(5); Done(''); end;
procedure DoOwnPutString; begin L[0] := 'r'; Done(''); end;
procedure DoOwnClear; begin L.Clear; Done(''); end;
procedure DoOwnExchange; begin L.Exchange(0, 1); Done(''); end;
procedure DoOwnMove; begin L.Move(0, 1); Done(''); end;
procedure DoOwnAssign; begin L.Assign(M); Done(''); end;
procedure DoOwnSetText; begin L.Text := 'z'; Done(''); end;
procedure DoOwnSetValue; begin L.ValueFromIndex[0] := ''; Done(''); end;
procedure DoOwnFree; begin L.Free; L := TStringList.Create; Done(''); end;

procedure FillOwned;
begin
  Fill('');
  L.OwnsObjects := True;
  L.AddObject('a', TItem.Create(1));
  L.AddObject('b', TItem.Create(2));
  L.AddObject('c=d', TItem.Create(3));
  Log := '';
end;

begin
  L := TStringList.Create;
  M := TStringList.Create;
  W := TWatch.Create;
  M.CommaText := 'm1,m2';
  M.Objects[1] := TObject(5);
  Fill('a,b,c'); Run('add', DoAdd);
  Fill('a,b,c'); Run('addobject', DoAddObject);
  Fill('a,b,c'); Run('append', DoAppend);
  Fill('a,b,c'); Run('addpair', DoAddPair);
  Fill('a,b,c'); Run('addtext', DoAddText);
  Fill('a,b,c'); Run('insert 1', DoInsert);
  Fill('a,b,c'); Run('insertobject 0', DoInsertObject);
  Fill('a,b,c'); Run('insert count', DoInsertEnd);
  Fill('a,b,c'); Run('insert count+1', DoInsertPast);
  Fill('a,b,c'); Run('insert -1', DoInsertNeg);
  Fill('a,b,c'); Run('delete 1', DoDelete);
  Fill('a,b,c'); Run('delete count', DoDeleteBad);
  Fill('a,b,c'); Run('put 1', DoPut);
  Fill('a,b,c'); Run('put same', DoPutSame);
  Fill('a,b,c'); Run('put count', DoPutBad);
  Fill('a,b,c'); Run('get count', DoGetBad);
  Fill('a,b,c'); Run('get -1', DoGetNeg);
  Fill('a,b,c'); Run('putobject 1', DoPutObject);
  Fill('a,b,c'); Run('getobject count', DoGetObjectBad);
  Fill('a,b,c'); Run('putobject count', DoPutObjectBad);
  Fill('a,b,c'); Run('exchange 0 2', DoExchange);
  Fill('a,b,c'); Run('exchange 1 1', DoExchangeSame);
  Fill('a,b,c'); Run('exchange 0 count', DoExchangeBad);
  Fill('a,b,c'); Run('exchange -1 0', DoExchangeBad2);
  Fill('a,b,c'); Run('move 0 2', DoMove);
  Fill('a,b,c'); Run('move 2 0', DoMoveBack);
  Fill('a,b,c'); Run('move 1 1', DoMoveSame);
  Fill('a,b,c'); Run('move count 0', DoMoveBad);
  Fill('a,b,c'); Run('move 0 count', DoMoveBad2);
  Fill('a,b,c'); Run('clear', DoClear);
  Fill(''); Run('clear empty', DoClear);
  Fill('a,b,c'); Run('settext', DoSetText);
  Fill('a,b,c'); Run('settext same', DoSetTextSame);
  Fill('a,b,c'); Run('setcomma', DoSetComma);
  Fill('a,b=1,c'); Run('setvalue', DoSetValue);
  Fill('a,b,c'); Run('addstrings', DoAddStrings);
  Fill('a,b,c'); Run('assign', DoAssign);
  Fill('c,a,b'); Run('sort', DoSort);
  Fill('c,a,b'); Run('sorted on', DoSortedOn);
  Run('sorted add', DoSortedAdd);
  Run('sorted add dup', DoSortedAddDup);
  Run('sorted insert', DoSortedInsert);
  Run('sorted put', DoSortedPut);
  Run('sorted exchange', DoSortedExchange);
  Run('sorted sort', DoSort);
  Run('sorted off', DoSortedOff);
  Run('unsorted find', DoUnsortedFind);
  Fill('a,b,c'); Run('update', DoUpdate);
  Fill('a,b,c'); Run('empty update', DoEmptyUpdate);
  Fill('a,b,c'); Run('indexofobject', DoIndexOfObject);
  Fill('a,b,c'); Run('capacity 1', DoCapacity);
  Fill('a,b,c'); Run('capacity -1', DoCapacityNeg);
  FillOwned; Run('owned delete', DoOwnDelete);
  FillOwned; Run('owned putobject', DoOwnPut);
  FillOwned; Run('owned put', DoOwnPutString);
  FillOwned; Run('owned exchange', DoOwnExchange);
  FillOwned; Run('owned move', DoOwnMove);
  FillOwned; Run('owned clear', DoOwnClear);
  FillOwned; Run('owned settext', DoOwnSetText);
  FillOwned; Run('owned setvaluefromindex', DoOwnSetValue);
  FillOwned; M.Objects[1] := nil; Run('owned assign', DoOwnAssign); L.OwnsObjects := False;
  FillOwned; Run('owned free', DoOwnFree);
  L.Free;
  M.Free;
  W.Free;
end.
