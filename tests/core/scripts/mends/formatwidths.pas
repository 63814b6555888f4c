// vprun:
program formatwidths;
// FormatVar with widths and precisions far past what a text needs, written
// in the pattern or asked by * (which takes the one argument as the width:
// none is left for the value): the text's length, its first and last
// characters, or the exception, as the platform gives them (twin:
// tests/oracle/core/formatwidths.pas).
procedure ShowI(const P: String; V: Integer);
var
  S: String;
begin
  try
    S := FormatVar(P, V);
    if Length(S) > 24 then S := IntToStr(Length(S)) + ' ' + Copy(S, 1, 6) + '...' + Copy(S, Length(S) - 5, 6);
    Print(P + ' [' + S + ']');
  except
    on E: Exception do Print(P + ' ' + E.ClassName + ': ' + E.Message);
  end;
end;
procedure ShowI6(const P: String; V: Int64);
var
  S: String;
begin
  try
    S := FormatVar(P, V);
    if Length(S) > 24 then S := IntToStr(Length(S)) + ' ' + Copy(S, 1, 6) + '...' + Copy(S, Length(S) - 5, 6);
    Print(P + ' [' + S + ']');
  except
    on E: Exception do Print(P + ' ' + E.ClassName + ': ' + E.Message);
  end;
end;
procedure ShowF(const P: String; V: Double);
var
  S: String;
begin
  try
    S := FormatVar(P, V);
    if Length(S) > 24 then S := IntToStr(Length(S)) + ' ' + Copy(S, 1, 6) + '...' + Copy(S, Length(S) - 5, 6);
    Print(P + ' [' + S + ']');
  except
    on E: Exception do Print(P + ' ' + E.ClassName + ': ' + E.Message);
  end;
end;
procedure ShowS(const P: String; V: String);
var
  S: String;
begin
  try
    S := FormatVar(P, V);
    if Length(S) > 24 then S := IntToStr(Length(S)) + ' ' + Copy(S, 1, 6) + '...' + Copy(S, Length(S) - 5, 6);
    Print(P + ' [' + S + ']');
  except
    on E: Exception do Print(P + ' ' + E.ClassName + ': ' + E.Message);
  end;
end;
begin
  ShowI('%300d', 42);
  ShowI('%-300d|', 42);
  ShowI('%256d', 42);
  ShowI('%257d', 42);
  ShowI('%258d', 42);
  ShowI('%511d', 42);
  ShowI('%512d', 42);
  ShowI('%1000000d', 42);
  ShowI('%1000001d', 42);
  ShowI('%2000000d', 42);
  ShowI('%4294967297d', 42);
  ShowI('%99999999999d', 42);
  ShowI('%2147483648d', 42);
  ShowI('%3000000000d', 42);
  ShowI('%2147483647d', 42);
  ShowI('%4294967295d', 42);
  ShowI('%9223372036854775807d', 42);
  ShowI('%9223372036854775808d', 42);
  ShowI('%99999999999999999999d', 42);
  ShowI('%.9223372036854775808d', 42);
  ShowI('%.20d', 42);
  ShowI('%.300d', 42);
  ShowI('%.2000000d', 42);
  ShowI('%.4294967297d', 42);
  ShowI('%.20x', 42);
  ShowI('%.17x', 42);
  ShowI('%.16x', 42);
  ShowI('%.300x', 42);
  ShowI('%.20u', 42);
  ShowI('%.300u', 42);
  ShowI('%300x', 42);
  ShowI('%300u', 42);
  ShowI('%*d', 42);
  ShowI('%-*d', 42);
  ShowI('%.*d', 42);
  ShowI('%*x', 42);
  ShowI('%*s', 42);
  ShowI('%300.20d', 42);
  ShowI('%-2000000d|', 42);
  ShowI('%0300d', 42);
  ShowI('%.20d', -42);
  ShowI('%300d', -42);
  ShowI('%.20x', -1);
  ShowI6('%.20x', -1);
  ShowI6('%.300x', 42);
  ShowI6('%300x', -1);
  ShowF('%300f', 1.25);
  ShowF('%.17f', 1.25);
  ShowF('%.18f', 1.25);
  ShowF('%.19f', 1.25);
  ShowF('%.300f', 1.25);
  ShowF('%.2000000f', 1.25);
  ShowF('%.16e', 1.25);
  ShowF('%.17e', 1.25);
  ShowF('%.18e', 1.25);
  ShowF('%.300e', 1.25);
  ShowF('%.15g', 1.25);
  ShowF('%.16g', 1.25);
  ShowF('%.17g', 1.25);
  ShowF('%.18g', 1.25);
  ShowF('%.19g', 1.25);
  ShowF('%.20g', 1.25);
  ShowF('%.300g', 1.25);
  ShowF('%.18n', 1.25);
  ShowF('%.19n', 1.25);
  ShowF('%.300n', 1.25);
  ShowF('%300.2f', 1.25);
  ShowF('%-300.2f|', 1.25);
  ShowF('%.*f', 1.25);
  ShowF('%*f', 1.25);
  ShowF('%2000000.2e', 1.25);
  ShowF('%.0f', 1.25);
  ShowF('%.0e', 1.25);
  ShowF('%.0g', 1.25);
  ShowF('%.0n', 1.25);
  ShowF('%.19f', -0.5);
  ShowF('%.300e', 123456.789);
  ShowF('%.20g', 1E-5);
  ShowS('%300s', 'abc');
  ShowS('%-300s|', 'abc');
  ShowS('%.300s', 'abc');
  ShowS('%.2000000s', 'abc');
  ShowS('%2000000s', 'abc');
  ShowS('%.0s', 'abc');
  ShowS('%*s', 'abc');
  ShowS('%.*s', 'abc');
  ShowS('%1000001.2s', 'abc');
end.
