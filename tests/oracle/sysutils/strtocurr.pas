{ StrToCurr and the Variant conversion of a text to Currency, with the
  floating-point traps masked as the machine masks them.  Lines:
    <text> TAB <StrToCurr: the scaled 64-bit value, or "<class>: <message>">
           TAB <VarAsType(text, varCurrency): the same> }
{$mode delphi}
uses SysUtils, Variants, Math;

function Scaled(c: Currency): string;
begin
  Result := IntToStr(PInt64(@c)^);
end;

procedure T(const S: string);
var
  a, b: string;
  v: Variant;
begin
  try
    a := Scaled(StrToCurr(S));
  except
    on e: Exception do a := e.ClassName + ': ' + e.Message;
  end;
  try
    v := S;
    v := VarAsType(v, varCurrency);
    b := Scaled(v);
  except
    on e: Exception do b := e.ClassName + ': ' + e.Message;
  end;
  writeln(S, #9, a, #9, b);
end;

const
  Texts: array[0..39] of string = ('0', '1', '-1', '12.5', '0.0001', '0.00005', '0.00015', '0.00025',
    '0.00049', '0.00051', '1.23456', '1234567.12345', '1234567.12355', '99.99995', '-0.00005', '-2.50005',
    '922337203685477', '922337203685477.5807', '922337203685477.58074', '922337203685477.5808',
    '922337203685478', '-922337203685477.5808', '-922337203685477.5809', '-922337203685478',
    '1e3', '1.5E-2', '1E15', '1e14', '  12.5  ', '12,5', '1,234.5', '', 'abc', '12.', '.5', '+7',
    '123456789012.3456', '0.12345678901234567890', '5E-5', '$12');
var
  i: Integer;
begin
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision]);
  for i := 0 to High(Texts) do T(Texts[i]);
end.
