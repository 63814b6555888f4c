// vprun:
program vartypes;
procedure Show(const AName: String; V: Variant);
begin
  Print(AName + ' ' + IntToStr(VarType(V)) + ' ' + VarToStr(V));
end;
begin
  Show('ssShift', ssShift);
  Show('ssPen', ssPen);
  Show('mrNone', mrNone);
  Show('mrYesToAll', mrYesToAll);
  Show('crDefault', crDefault);
  Show('crSizeAll', crSizeAll);
  Show('fmCreate', fmCreate);
  Show('fmOpenRead', fmOpenRead);
  Show('fmShareDenyNone', fmShareDenyNone);
  Show('fmClosed', fmClosed);
  Show('fmInOut', fmInOut);
  Show('Pi', Pi);
  Show('varEmpty', varEmpty);
  Show('varString', varString);
  Show('varTypeMask', varTypeMask);
  Show('varByRef', varByRef);
  Show('varQWord', varQWord);
  Show('clBlack', clBlack);
  Show('clWhite', clWhite);
  Show('clScrollBar', clScrollBar);
end.
