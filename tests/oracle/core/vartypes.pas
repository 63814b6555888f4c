{ The Variant type codes of the compiler's built-in integer and float
  constants, group by group.  Constants the platform declares untyped take
  the smallest integer type that holds them; the cursor constants are typed
  TCursor (16-bit) and the colours TColor (32-bit), declared here as the
  component library declares them. }
{$mode delphi}
program vartypes;
uses SysUtils, Classes, Variants, System.UITypes;
type
  TCursor = -32768..32767;
  TColor = -$7FFFFFFF-1..$7FFFFFFF;
const
  ssShift = 0; ssPen = 8;
  crDefault = TCursor(0); crSizeAll = TCursor(-22);
  clBlack = TColor($000000); clWhite = TColor($FFFFFF);
  clScrollBar = TColor($80000000);
var
  v: Variant;
procedure Show(const AName: string);
begin
  WriteLn(AName, ' ', VarType(v), ' ', VarToStr(v));
end;
begin
  v := ssShift; Show('ssShift');
  v := ssPen; Show('ssPen');
  v := mrNone; Show('mrNone');
  v := mrYesToAll; Show('mrYesToAll');
  v := crDefault; Show('crDefault');
  v := crSizeAll; Show('crSizeAll');
  v := fmCreate; Show('fmCreate');
  v := fmOpenRead; Show('fmOpenRead');
  v := fmShareDenyNone; Show('fmShareDenyNone');
  v := fmClosed; Show('fmClosed');
  v := fmInOut; Show('fmInOut');
  v := Pi; Show('Pi');
  v := varEmpty; Show('varEmpty');
  v := varString; Show('varString');
  v := varTypeMask; Show('varTypeMask');
  v := varByRef; Show('varByRef');
  v := varQWord; Show('varQWord');
  v := clBlack; Show('clBlack');
  v := clWhite; Show('clWhite');
  v := clScrollBar; Show('clScrollBar');
end.
