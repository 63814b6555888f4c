{ The twin of tests/core/scripts/mends/formatzero.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program formatzero;
uses SysUtils;
procedure Print(const S: String);
begin
  WriteLn(S);
end;
var
  Z, NZ: Double;
procedure Row(const P: String);
begin
  Print('[' + P + '] <' + FormatFloat(P, Z) + '> <' + FormatFloat(P, NZ) + '> <' + FormatFloat(P, 1E-300) +
    '> <' + FormatFloat(P, -0.004) + '> <' + FormatFloat(P, 0.04) + '> <' + FormatFloat(P, -0.04) + '> <' +
    FormatFloat(P, 1.5E300) + '> <' + FormatFloat(P, -123.456) + '> <' + FormatFloat(P, 0.5) + '>');
end;
begin
  Z := 0;
  NZ := -Z;
  Row('0.0;-0.0;');
  Row('0.0;-0.0;zero');
  Row('0.0;;');
  Row('0.0;;z');
  Row(';-0.0;z');
  Row(';;');
  Row(';-0.0;');
  Row('0.0;');
  Row(';');
  Row('0.0;-0.0');
  Row('#.#;-#.#;');
  Row('#,##0.00;(#,##0.00);');
  Row('0;');
  Row(';0');
  Row('#;#;#');
  Row('0.00;-0.00; ');
  Row('##0.0E+00');
  Row('0.0E+00');
  Row('#.##E-0');
  Row('000.00E+000');
  Row('##0.0E+00;-##0.0E+00;');
  Row('0.0E+00;;zero');
  Row('#E+0');
  Row('0E-00');
  Row('#,##0');
  Row('#');
  Row('0.###');
  Row('00.0#');
  Row('0.0;-0.0;""');
  Row('#0.0E+00;;');
  Row(';;0.0E+00');
  Row('0.00E+00;(0.00E+00)');
  Row('0.0;"neg"');
  Row('##0.00E-00');
  Row('0.0e+00');
  Row('#0.##E+00');
  Row('0.0;-0.0;-');
end.
