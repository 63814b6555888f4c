{ TList of pointers: the list after each operation, the notifications a
  subclass receives (Notify), Assign with each operator, errors.  Pointers
  are small numbers; "nil" is 0.  One line per step: operation => result
  [notifications] list. }
{$mode delphi}
program pointer_list;
uses SysUtils, Classes;

type
  TLogList = class(TList)
  protected
    procedure Notify(AItem: Pointer; Action: TListNotification); override;
  end;

var
  Log: string;

procedure TLogList.Notify(AItem: Pointer; Action: TListNotification);
const Names: array[TListNotification] of string = ('added', 'extracted', 'deleted');
begin
  Log := Log + ' ' + Names[Action] + ':' + IntToStr(PtrInt(AItem));
end;

function P(N: PtrInt): Pointer;
begin
  Result := Pointer(N);
end;

function Show(L: TList): string;
var i: Integer;
begin
  Result := IntToStr(L.Count) + ' [';
  for i := 0 to L.Count - 1 do
  begin
    if i > 0 then Result := Result + ' ';
    Result := Result + IntToStr(PtrInt(L[i]));
  end;
  Result := Result + ']';
end;

var
  L, A, B: TList;
  Step: string;

procedure Done(const R: string);
begin
  writeln(Step, #9'=>'#9, R, #9'{', Trim(Log), '}'#9, Show(L));
  Log := '';
end;

procedure Fill(const Values: array of PtrInt);
var i: Integer;
begin
  L.Clear;
  for i := Low(Values) to High(Values) do L.Add(P(Values[i]));
  Log := '';
end;

function CompareDesc(Item1, Item2: Pointer): Integer;
begin
  Result := PtrInt(Item2) - PtrInt(Item1);
end;

procedure Try_(const AStep: string; AProc: TProcedure);
begin
  Step := AStep;
  try
    AProc;
  except
    on E: Exception do Done(E.ClassName + ': ' + E.Message);
  end;
end;

procedure DoAdd; begin Done(IntToStr(L.Add(P(7)))); end;
procedure DoAddNil; begin Done(IntToStr(L.Add(nil))); end;
procedure DoInsert0; begin L.Insert(0, P(8)); Done(''); end;
procedure DoInsertEnd; begin L.Insert(L.Count, P(9)); Done(''); end;
procedure DoInsertPast; begin L.Insert(L.Count + 1, P(9)); Done(''); end;
procedure DoDelete1; begin L.Delete(1); Done(''); end;
procedure DoDeleteNeg; begin L.Delete(-1); Done(''); end;
procedure DoDeleteCount; begin L.Delete(L.Count); Done(''); end;
procedure DoRemove2; begin Done(IntToStr(L.Remove(P(2)))); end;
procedure DoRemove5; begin Done(IntToStr(L.Remove(P(5)))); end;
procedure DoExtract2; begin Done(IntToStr(PtrInt(L.Extract(P(2))))); end;
procedure DoExtract5; begin Done(IntToStr(PtrInt(L.Extract(P(5))))); end;
procedure DoIndexOf2; begin Done(IntToStr(L.IndexOf(P(2)))); end;
procedure DoIndexOf5; begin Done(IntToStr(L.IndexOf(P(5)))); end;
procedure DoExchange; begin L.Exchange(0, 2); Done(''); end;
procedure DoExchangeBad; begin L.Exchange(0, L.Count); Done(''); end;
procedure DoMove; begin L.Move(0, 2); Done(''); end;
procedure DoMoveBack; begin L.Move(3, 1); Done(''); end;
procedure DoMoveBad; begin L.Move(L.Count, 0); Done(''); end;
procedure DoMoveBad2; begin L.Move(0, L.Count); Done(''); end;
procedure DoPut; begin L[1] := P(6); Done(''); end;
procedure DoPutSame; begin L[1] := L[1]; Done(''); end;
procedure DoPutBad; begin L[L.Count] := P(6); Done(''); end;
procedure DoGetBad; begin Done(IntToStr(PtrInt(L[L.Count]))); end;
procedure DoGetNeg; begin Done(IntToStr(PtrInt(L[-1]))); end;
procedure DoCountGrow; begin L.Count := 5; Done(''); end;
procedure DoCountShrink; begin L.Count := 1; Done(''); end;
procedure DoCountNeg; begin L.Count := -1; Done(''); end;
procedure DoCapacityLow; begin L.Capacity := 1; Done(IntToStr(L.Capacity)); end;
procedure DoCapacityNeg; begin L.Capacity := -1; Done(''); end;
procedure DoClear; begin L.Clear; Done(''); end;
procedure DoPack; begin L.Pack; Done(''); end;
procedure DoFirstLast; begin Done(IntToStr(PtrInt(L.First)) + ' ' + IntToStr(PtrInt(L.Last))); end;
procedure DoSort; begin L.Sort(CompareDesc); Done(''); end;
procedure DoExpand; begin L.Expand; Done(''); end;

procedure Assign(Op: TListAssignOp; const OpName: string; WithB: Boolean);
begin
  Fill([1, 2, 3, 2]);
  A.Clear; A.Add(P(2)); A.Add(P(4)); A.Add(P(4)); A.Add(P(5));
  B.Clear; B.Add(P(5)); B.Add(P(1)); B.Add(P(6));
  Step := 'assign ' + OpName;
  if WithB then
  begin
    Step := Step + ' B';
    L.Assign(A, Op, B);
  end
  else
    L.Assign(A, Op);
  Done('');
end;

begin
  L := TLogList.Create;
  A := TList.Create;
  B := TList.Create;
  Fill([1, 2, 3]);
  Try_('add', DoAdd);
  Try_('add nil', DoAddNil);
  Try_('insert 0', DoInsert0);
  Try_('insert count', DoInsertEnd);
  Try_('insert count+1', DoInsertPast);
  Fill([1, 2, 3, 4]); Try_('delete 1', DoDelete1);
  Try_('delete -1', DoDeleteNeg);
  Try_('delete count', DoDeleteCount);
  Fill([1, 2, 3, 2]); Try_('remove 2', DoRemove2);
  Try_('remove 5', DoRemove5);
  Fill([1, 2, 3, 2]); Try_('extract 2', DoExtract2);
  Try_('extract 5', DoExtract5);
  Fill([1, 2, 3, 2]); Try_('indexof 2', DoIndexOf2);
  Try_('indexof 5', DoIndexOf5);
  Fill([1, 2, 3, 4]); Try_('exchange 0 2', DoExchange);
  Try_('exchange 0 count', DoExchangeBad);
  Fill([1, 2, 3, 4]); Try_('move 0 2', DoMove);
  Fill([1, 2, 3, 4]); Try_('move 3 1', DoMoveBack);
  Try_('move count 0', DoMoveBad);
  Try_('move 0 count', DoMoveBad2);
  Fill([1, 2, 3]); Try_('put 1', DoPut);
  Try_('put same', DoPutSame);
  Try_('put count', DoPutBad);
  Try_('get count', DoGetBad);
  Try_('get -1', DoGetNeg);
  Fill([1, 2, 3]); Try_('count 5', DoCountGrow);
  Try_('count 1', DoCountShrink);
  Try_('count -1', DoCountNeg);
  Fill([1, 2, 3]); Try_('capacity 1', DoCapacityLow);
  Try_('capacity -1', DoCapacityNeg);
  Fill([0, 1, 0, 2, 0]); Try_('pack', DoPack);
  Fill([3, 1, 2]); Try_('first last', DoFirstLast);
  Try_('sort', DoSort);
  Try_('clear', DoClear);
  Try_('first last empty', DoFirstLast);
  Try_('pack empty', DoPack);
  Try_('expand', DoExpand);
  Assign(laCopy, 'copy', False);
  Assign(laAnd, 'and', False);
  Assign(laOr, 'or', False);
  Assign(laXor, 'xor', False);
  Assign(laSrcUnique, 'srcunique', False);
  Assign(laDestUnique, 'destunique', False);
  Assign(laCopy, 'copy', True);
  Assign(laAnd, 'and', True);
  Assign(laOr, 'or', True);
  Assign(laXor, 'xor', True);
  Assign(laSrcUnique, 'srcunique', True);
  Assign(laDestUnique, 'destunique', True);
  Fill([1, 2]);
  Step := 'free';
  L.Free;
  writeln(Step, #9'=>'#9#9'{', Trim(Log), '}');
  A.Free;
  B.Free;
end.
