// vprun:
program formatzero;
// FormatFloat of zeros (also -0), of values that round to zero, of tiny
// and huge values and of negatives, under patterns of one, two and three
// sections (some of them empty) and with exponents, as the platform writes
// them (twin: tests/oracle/core/formatzero.pas).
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
