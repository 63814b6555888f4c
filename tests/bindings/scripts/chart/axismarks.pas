program axismarks;
// The marks of an axis set by a script: a list source as their source, the
// label style and its format, a format of its own; the source going away
// leaves the axis without it.
var
  C: TChart;
  L: TListChartSource;
begin
  C := TChart.Create(nil);
  L := TListChartSource.Create(nil);
  L.Add(1, 0, 'Январь');
  L.Add(2, 0, 'Февраль');
  if C.BottomAxis.Marks.Source = nil then
    Print('no source, format ' + C.BottomAxis.Marks.Format);
  C.BottomAxis.Marks.Source := L;
  C.BottomAxis.Marks.Style := smsLabel;
  Print(C.BottomAxis.Marks.Source.ClassName + ' ' + IntToStr(C.BottomAxis.Marks.Source.Count) + ', format ' +
    C.BottomAxis.Marks.Format);
  C.BottomAxis.Marks.Format := '%2:s (%0:g)';
  C.LeftAxis.Marks.Source := L;
  Print('format ' + C.BottomAxis.Marks.Format + ', left ' + C.LeftAxis.Marks.Source.ClassName);
  L.Free;
  if (C.BottomAxis.Marks.Source = nil) and (C.LeftAxis.Marks.Source = nil) then
    Print('source gone');
  C.Free;
end.
