program series;
// Chart series and sources from a script: points added, counted, edited
// and cleared; a bubble series finds the series' members through its
// parents; a list source sorted, copied and cleared; the chart's series
// list; formatted marks; errors of indexes and of sources that take no
// points.
var
  C: TChart;
  S: TLineSeries;
  B: TBarSeries;
  Bub: TBubbleSeries;
  L, L2: TListChartSource;
  D: TDbChartSource;
  i: Integer;

procedure Show(const AWhat: string; ASeries: TChartSeries);
begin
  Print(AWhat + ': count ' + IntToStr(ASeries.Count) + ', last ' + IntToStr(ASeries.LastValueIndex) + ', empty ' +
    BoolToStr(ASeries.IsEmpty));
end;

begin
  C := TChart.Create(nil);
  S := TLineSeries.Create(C);
  B := TBarSeries.Create(C);
  Show('new line', S);
  C.AddSeries(S);
  C.AddSeries(B);
  C.AddSeries(S);
  Print('series ' + IntToStr(C.Series.Count) + ' ' + C.Series.Items[1].ClassName);

  i := S.Add(10);
  Print('add ' + IntToStr(i));
  i := S.Add(20, 'двадцать');
  Print('add ' + IntToStr(i));
  i := S.AddY(-5, '', clRed);
  Print('addy ' + IntToStr(i));
  i := S.AddX(7);
  Print('addx ' + IntToStr(i));
  i := S.AddNull('пусто');
  Print('addnull ' + IntToStr(i));
  Show('line', S);
  for i := 0 to 4 do
    Print(FloatToStr(S.XValue[i]) + ' ' + FloatToStr(S.YValue[i]) + ' [' + S.FormattedMark(i, '%2:s') + ']');
  S.XValue[0] := 0.5;
  S.YValue[0] := 12.5;
  S.SetText(0, 'начало');
  Print(S.FormattedMark(0, '%2:s %0:.1f %4:g') + ' | ' + S.FormattedMark(1, '%1:.1f%% of %3:g'));
  Print('x ' + FloatToStr(S.MinXValue) + '..' + FloatToStr(S.MaxXValue) + ', y ' + FloatToStr(S.MinYValue) + '..' +
    FloatToStr(S.MaxYValue));
  S.Delete(3);
  Show('after delete', S);
  try
    S.Delete(10);
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  try
    Print(FloatToStr(S.YValue[-1]));
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;

  L := S.ListSource;
  Print('list ' + IntToStr(L.Count) + ' xofmax ' + FloatToStr(L.XOfMax) + ' xofmin ' + FloatToStr(L.XOfMin));
  Print(L.FormatItem('%2:s=%0:g', 1, 0) + ' ' + L.FormatItemXYText('%4:g;%0:g;%2:s', 3, 4, 'т'));
  S.Clear;
  Show('cleared', S);

  Bub := TBubbleSeries.Create(nil);
  Bub.Add(3, 'пузырь');
  Bub.Add(4);
  Show('bubble', Bub);
  Print(Bub.ListSource.ClassName + ' ' + FloatToStr(Bub.MaxYValue));
  Bub.Free;

  L2 := TListChartSource.Create(nil);
  L2.Add(3, 30, 'c');
  L2.Add(1, 10, 'a');
  L2.Add(2, 20);
  L2.Sorted := True;
  Print('sorted ' + BoolToStr(L2.Sorted) + ' ' + L2.FormatItem('%4:g', 0, 0) + L2.FormatItem('%4:g', 1, 0) +
    L2.FormatItem('%4:g', 2, 0));
  Print('moved to ' + IntToStr(L2.SetXValue(0, 9)) + ', added at ' + IntToStr(L2.Add(1.5, 15)));
  L2.SetYValue(0, -1);
  L2.SetText(0, 'z');
  L2.Sorted := False;
  L2.Add(0, 0);
  Print('unsorted last x ' + L2.FormatItem('%4:g', L2.Count - 1, 0) + ' first ' + L2.FormatItem('%2:s %0:g', 0, 0));
  L2.Sort;
  Print('sorted again first x ' + L2.FormatItem('%4:g', 0, 0));
  B.Source := L2;
  Show('bar over the list', B);
  L := S.ListSource;
  L.CopyFrom(L2);
  Show('line copied', S);
  L2.Delete(0);
  L2.Clear;
  Show('bar after clear', B);
  L2.Clear;
  Print('cleared twice ' + IntToStr(L2.Count));

  D := TDbChartSource.Create(nil);
  B.Source := D;
  Show('bar over a source without data set', B);
  try
    B.Add(1);
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  try
    B.ListSource;
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;

  C.DisableRedrawing;
  C.Prepare;
  C.EnableRedrawing;
  C.DeleteSeries(B);
  Print('after delete ' + IntToStr(C.Series.Count));
  C.AddSeries(B);
  C.RemoveSeries(B);
  Print('after remove ' + IntToStr(C.Series.Count));
  C.AddSeries(B);
  C.ClearSeries;
  Print('after clear ' + IntToStr(C.Series.Count));
  try
    Print(C.Series.Items[0].Name);
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  D.Free;
  L2.Free;
  C.Free;
  Print('clTAColor ' + IntToStr(clTAColor));
end.
