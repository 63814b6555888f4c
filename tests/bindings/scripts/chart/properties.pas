program properties;
// The parts of a chart a script reaches through published properties: the
// marks, legend, pointer and title of series and axes, intervals, minor
// marks, extent and margins, each option set by its names.
var
  C: TChart;
  B: TBarSeries;
  P: TPieSeries;
  L: TLineSeries;
  D: TDbChartSource;
  DT: TDateTimeIntervalChartSource;
begin
  C := TChart.Create(nil);
  B := TBarSeries.Create(C);
  C.AddSeries(B);
  B.Marks.Style := smsLabelValue;
  B.Marks.Shape := clsRoundSide;
  B.Marks.OverlapPolicy := opHideNeighbour;
  B.Marks.TextFormat := tfHTML;
  B.Marks.LinkPen.Visible := False;
  B.MarkPositions := lmpInside;
  B.BarWidthStyle := bwPercentMin;
  B.Legend.Multiplicity := lmPoint;
  B.Legend.Format := '%2:s';
  Print('bar: ' + B.Marks.Format + ' ' + IntToStr(Ord(B.Marks.Shape)) + ' ' + IntToStr(Ord(B.MarkPositions)) + ' ' +
    IntToStr(Ord(B.Legend.Multiplicity)) + ' ' + BoolToStr(B.Marks.LinkPen.Visible));
  C.BottomAxis.Inverted := True;
  C.BottomAxis.Position := 50;
  C.BottomAxis.PositionUnits := cuAxis;
  C.LeftAxis.Title.Visible := True;
  C.LeftAxis.Title.Caption := 'Рубли';
  C.LeftAxis.Intervals.Options := [aipUseCount, aipInteger];
  C.LeftAxis.Intervals.Count := 4;
  C.LeftAxis.Minors.Add;
  C.LeftAxis.Range.UseMax := True;
  C.LeftAxis.Range.Max := 100;
  Print('axes: ' + BoolToStr(C.BottomAxis.Inverted) + ' ' + IntToStr(Ord(C.BottomAxis.PositionUnits)) + ' ' +
    C.LeftAxis.Title.Caption + ' ' + IntToStr(C.LeftAxis.Intervals.Count) + ' ' + IntToStr(C.LeftAxis.Minors.Count) +
    ' ' + FloatToStr(C.LeftAxis.Range.Max));
  // The left axis moved to the right is no longer the chart's LeftAxis.
  C.LeftAxis.Alignment := calRight;
  Print('left axis gone: ' + BoolToStr(C.LeftAxis = nil));
  C.Legend.Visible := True;
  C.Legend.Alignment := laBottomCenter;
  C.Legend.ItemFillOrder := lfoRowCol;
  C.Legend.ColumnCount := 2;
  C.Title.Text.Text := 'Выручка';
  C.Title.Wordwrap := True;
  C.Extent.UseXMin := True;
  C.Extent.XMin := -1;
  C.Margins.Left := 10;
  C.Frame.Visible := False;
  Print('chart: ' + IntToStr(Ord(C.Legend.Alignment)) + ' ' + IntToStr(C.Legend.ColumnCount) + ' ' + Trim(C.Title.Text.Text) +
    ' ' + FloatToStr(C.Extent.XMin) + ' ' + IntToStr(C.Margins.Left) + ' ' + BoolToStr(C.Frame.Visible));
  P := TPieSeries.Create(C);
  P.InnerRadiusPercent := 40;
  P.Exploded := True;
  P.MarkPositions := pmpLeftRight;
  L := TLineSeries.Create(C);
  L.Pointer.Style := psHexagon;
  L.Pointer.Visible := True;
  L.LineType := ltStepCenterYX;
  Print('series: ' + IntToStr(P.InnerRadiusPercent) + ' ' + BoolToStr(P.Exploded) + ' ' + IntToStr(Ord(P.MarkPositions)) +
    ' ' + IntToStr(Ord(L.Pointer.Style)) + ' ' + IntToStr(Ord(L.LineType)));
  D := TDbChartSource.Create(nil);
  D.Options := [dcsoDateTimeX];
  DT := TDateTimeIntervalChartSource.Create(nil);
  DT.Steps := [dtsDay, dtsMonth];
  DT.SuppressPrevUnit := False;
  Print('sources: ' + BoolToStr(dcsoDateTimeX in D.Options) + ' ' + BoolToStr(dtsWeek in DT.Steps) + ' ' +
    BoolToStr(DT.SuppressPrevUnit));
  D.Free;
  DT.Free;
  C.Free;
end.
