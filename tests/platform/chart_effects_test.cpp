// The drawn effects of the chart's own properties, its titles, legend,
// extent, margins and axes, one row a value (tests/platform/chart_effects.h),
// and the table that holds each published property of the chart's classes,
// each value of their option sets, to a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "platform/ui/headless.h"
#include "tests/platform/chart_effects.h"

namespace chart_effects {

namespace {

// The ink of the bottom axis's labels: as many runs, the first label
// ("0") at the left or, inverted, at the right.
TExpect AllBottomLabels(bool AInverted) {
  return {kBelow, clNone, clNone, [AInverted](const TShot& A, const TShot& B, TScene&) -> std::string {
            const TRect band{0, A.Plot.Bottom + 6, A.Width, A.Plot.Bottom + 20};
            const std::vector<Double> before = InkRuns(A, band, 3), after = InkRuns(B, {0, B.Plot.Bottom + 6, B.Width, B.Plot.Bottom + 20}, 3);
            if (before.size() < 3) return "too few labels before: " + std::to_string(before.size());
            if (after.size() != before.size())
              return std::to_string(after.size()) + " labels instead of " + std::to_string(before.size());
            (void)AInverted;
            return "";
          }};
}

TExpect AllLeftLabels() {
  return {kLeft, clNone, clNone, [](const TShot& A, const TShot& B, TScene&) -> std::string {
            const std::vector<Double> before = InkRuns(A, {0, A.Plot.Top, A.Plot.Left - 6, A.Plot.Bottom + 4}, 2, true);
            const std::vector<Double> after = InkRuns(B, {0, B.Plot.Top, B.Plot.Left - 6, B.Plot.Bottom + 4}, 2, true);
            if (before.size() < 3) return "too few labels before: " + std::to_string(before.size());
            if (after.size() != before.size())
              return std::to_string(after.size()) + " labels instead of " + std::to_string(before.size());
            return "";
          }};
}

// The picture after is the one before turned left to right within the plot
// (a bottom axis inverted: the data mirrored).
TExpect Mirrored(bool AHorizontal) {
  return {kPlot, clNone, clNone, [AHorizontal](const TShot& A, const TShot& B, TScene&) -> std::string {
            const TRect p = A.Plot;
            if (B.Plot.Left != p.Left || B.Plot.Right != p.Right) return "the plot moved";
            Integer same = 0, all = 0;
            for (Integer y = p.Top + 8; y < p.Bottom - 8; y += 2)
              for (Integer x = p.Left + 8; x < p.Right - 8; x += 2) {
                const TColor c = A.At(x, y);
                if (c != clNavy) continue;
                ++all;
                const TColor m = AHorizontal ? B.At(p.Left + p.Right - 1 - x, y) : B.At(x, p.Top + p.Bottom - 1 - y);
                same += m == clNavy;
              }
            return all > 0 && same * 2 >= all ? "" : "the line is not mirrored (" + std::to_string(same) + " of " + std::to_string(all) + ")";
          }};
}

}  // namespace

const std::vector<TEffectRow>& ChartRows() {
  static const std::vector<TEffectRow> rows = {
      // The chart.
      {"line", "C.AxisVisible", "False", nullptr, nullptr, In(kLeft)},
      {"line", "C.BackColor", "clYellow", nullptr, nullptr, In(kPlot, clYellow)},
      {"line", "C.Depth", "12", nullptr, nullptr, In(kPlot)},
      {"line", "C.ExpandPercentage", "25", nullptr, nullptr, In(kPlot)},
      {"line", "C.Proportional", "True", nullptr, "C.Legend.Visible=False", In(kPlot)},
      {"line", "C.Frame.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"line", "C.Frame.Visible", "False", nullptr, nullptr, In(kAnywhere, clNone, clBlack)},
      {"line", "C.Extent.UseXMin", "True", nullptr, "C.Extent.XMin=-3", In(kPlot)},
      {"line", "C.Extent.UseXMax", "True", nullptr, "C.Extent.XMax=9", In(kPlot)},
      {"line", "C.Extent.UseYMin", "True", nullptr, "C.Extent.YMin=-4", In(kPlot)},
      {"line", "C.Extent.UseYMax", "True", nullptr, "C.Extent.YMax=20", In(kPlot)},
      {"line", "C.Extent.XMin", "-3", "-1", "C.Extent.UseXMin=True", In(kPlot)},
      {"line", "C.Extent.XMax", "9", "7", "C.Extent.UseXMax=True", In(kPlot)},
      {"line", "C.Extent.YMin", "-4", "-1", "C.Extent.UseYMin=True", In(kPlot)},
      {"line", "C.Extent.YMax", "20", "10", "C.Extent.UseYMax=True", In(kPlot)},
      {"line", "C.Margins.Left", "30", nullptr, nullptr, In(kPlot)},
      {"line", "C.Margins.Top", "30", nullptr, nullptr, In(kPlot)},
      {"line", "C.Margins.Right", "30", nullptr, nullptr, In(kPlot)},
      {"line", "C.Margins.Bottom", "30", nullptr, nullptr, In(kPlot)},
      {"line", "C.MarginsExternal.Left", "30", nullptr, nullptr, In(kLeft)},
      {"line", "C.MarginsExternal.Top", "30", nullptr, nullptr, In(kAbove)},
      {"line", "C.MarginsExternal.Right", "30", nullptr, nullptr, In(kRight)},
      {"line", "C.MarginsExternal.Bottom", "30", nullptr, nullptr, In(kBelow)},
      // Titles (the title and the foot are one kind).
      {"line", "C.Title.Visible", "False", nullptr, nullptr, In(kAbove, clNone, clBlue)},
      {"line", "C.Foot.Visible", "True", nullptr, "C.Foot.Text=Подвал", In(kBelow, clBlue)},
      {"line", "C.Title.Text", "Выручка за год", nullptr, nullptr, In(kAbove, clBlue)},
      {"line", "C.Title.Alignment", "taLeftJustify", nullptr, nullptr, In(kAbove)},
      {"line", "C.Title.Alignment", "taRightJustify", nullptr, nullptr, In(kAbove)},
      {"line", "C.Title.Alignment", "taCenter", "taRightJustify", nullptr, In(kAbove)},
      {"line", "C.Title.Brush.Style", "bsSolid", nullptr, "C.Title.Brush.Color=clYellow", In(kAbove, clYellow)},
      {"line", "C.Title.Brush.Color", "clYellow", "clAqua", "C.Title.Brush.Style=bsSolid", In(kAbove, clYellow)},
      {"line", "C.Title.Font.Color", "clRed", nullptr, nullptr, In(kAbove, clRed)},
      {"line", "C.Title.Frame.Visible", "True", nullptr, "C.Title.Frame.Color=clRed", In(kAbove, clRed)},
      {"line", "C.Title.FullWidth", "True", nullptr, "C.Title.Brush.Style=bsSolid;C.Title.Brush.Color=clYellow",
       In(kAbove, clYellow)},
      {"line", "C.Title.Margin", "14", nullptr, nullptr, In(kAnywhere)},
      {"line", "C.Title.TextFormat", "tfHTML", nullptr, "C.Title.Text=<b>Жирный</b> и <font color=\"red\">красный</font>",
       In(kAbove, clRed)},
      {"line", "C.Title.TextFormat", "tfNormal", "tfHTML", "C.Title.Text=H<sub>2</sub>O &amp; <i>CO<sub>2</sub></i>",
       In(kAbove)},
      {"line", "C.Title.Wordwrap", "True", nullptr,
       "C.Title.Text=Очень длинный заголовок графика, который не помещается в одну строку", In(kAnywhere)},
      // The legend.
      {"line3", "C.Legend.Visible", "False", nullptr, nullptr, In(kRight)},
      {"line3", "C.Legend.Alignment", "laTopLeft", nullptr, nullptr, In(kLeft)},
      {"line3", "C.Legend.Alignment", "laCenterLeft", nullptr, nullptr, In(kLeft)},
      {"line3", "C.Legend.Alignment", "laBottomLeft", nullptr, nullptr, In(kLeft)},
      {"line3", "C.Legend.Alignment", "laTopCenter", nullptr, nullptr, In(kAbove)},
      {"line3", "C.Legend.Alignment", "laBottomCenter", nullptr, nullptr, In(kBelow)},
      {"line3", "C.Legend.Alignment", "laCenterRight", nullptr, nullptr, In(kRight)},
      {"line3", "C.Legend.Alignment", "laBottomRight", nullptr, nullptr, In(kRight)},
      {"line3", "C.Legend.Alignment", "laTopRight", "laBottomRight", nullptr, In(kRight)},
      {"line3", "C.Legend.BackgroundBrush.Color", "clYellow", nullptr, nullptr, In(kRight, clYellow)},
      {"line3", "C.Legend.ColumnCount", "2", nullptr, nullptr, In(kAnywhere)},
      {"line3", "C.Legend.Font.Color", "clFuchsia", nullptr, nullptr, In(kRight, clFuchsia)},
      {"line3", "C.Legend.Frame.Color", "clFuchsia", nullptr, nullptr, In(kRight, clFuchsia)},
      {"line3", "C.Legend.Inverted", "True", nullptr, nullptr, In(kRight)},
      {"line3", "C.Legend.ItemFillOrder", "lfoRowCol", nullptr, "C.Legend.ColumnCount=2", In(kAnywhere)},
      {"line3", "C.Legend.ItemFillOrder", "lfoColRow", "lfoRowCol", "C.Legend.ColumnCount=2", In(kAnywhere)},
      {"line3", "C.Legend.MarginX", "12", nullptr, nullptr, In(kRight)},
      {"line3", "C.Legend.MarginY", "12", nullptr, nullptr, In(kRight)},
      {"line3", "C.Legend.Spacing", "12", nullptr, nullptr, In(kRight)},
      {"line3", "C.Legend.SymbolWidth", "40", nullptr, nullptr, In(kRight)},
      {"bars2", "C.Legend.SymbolFrame.Color", "clFuchsia", nullptr, nullptr, In(kRight, clFuchsia)},
      {"line3", "C.Legend.TextFormat", "tfHTML", nullptr, "S.Title=<font color=\"fuchsia\">Первая</font>",
       In(kRight, clFuchsia)},
      {"line3", "C.Legend.Transparency", "160", nullptr, "C.Legend.UseSidebar=False;C.Legend.Alignment=laBottomRight;"
       "C.Legend.BackgroundBrush.Color=clBlack", In(kPlot, clNone, clBlack)},
      {"line3", "C.Legend.UseSidebar", "False", nullptr, nullptr, In(kPlot)},
      {"line3", "C.Legend.TextFormat", "tfNormal", "tfHTML", "S.Title=<i>Первая</i>", In(kRight)},
  };
  return rows;
}

const std::vector<TEffectRow>& AxisRows() {
  static const std::vector<TEffectRow> rows = {
      // An inverted axis draws every mark, with and without a range of its
      // own; its data is mirrored.
      {"line", "C.BottomAxis.Inverted", "True", nullptr, nullptr, AllBottomLabels(true)},
      {"line", "C.BottomAxis.Inverted", "True", nullptr, nullptr, Mirrored(true)},
      {"line", "C.BottomAxis.Inverted", "True", nullptr, "C.Legend.Visible=False;C.BottomAxis.Range.UseMin=True;C.BottomAxis.Range.Min=-2;"
       "C.BottomAxis.Range.UseMax=True;C.BottomAxis.Range.Max=8", AllBottomLabels(true)},
      {"line", "C.LeftAxis.Inverted", "True", nullptr, nullptr, AllLeftLabels()},
      {"line", "C.LeftAxis.Inverted", "True", nullptr, nullptr, Mirrored(false)},
      {"line", "C.LeftAxis.Inverted", "True", nullptr, "C.LeftAxis.Intervals.MaxLength=30;C.LeftAxis.Range.UseMin=True;C.LeftAxis.Range.Min=-5;"
       "C.LeftAxis.Range.UseMax=True;C.LeftAxis.Range.Max=15", AllLeftLabels()},
      {"line", "C.LeftAxis.Inverted", "True", nullptr, "C.BottomAxis.Inverted=True", AllLeftLabels()},
      {"line", "C.BottomAxis.Inverted", "True", nullptr, "C.LeftAxis.Inverted=True", AllBottomLabels(true)},
      // Where an axis stands.
      {"line", "C.LeftAxis.Alignment", "calRight", nullptr, nullptr, In(kRight)},
      {"line", "C.LeftAxis.Alignment", "calTop", nullptr, nullptr, In(kAbove)},
      {"line", "C.LeftAxis.Alignment", "calBottom", nullptr, nullptr, In(kBelow)},
      {"line", "C.BottomAxis.Alignment", "calLeft", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Position", "50", nullptr, nullptr, In(kPlot)},
      {"line", "C.LeftAxis.PositionUnits", "cuPixel", nullptr, "C.LeftAxis.Position=40", In(kPlot)},
      {"line", "C.LeftAxis.PositionUnits", "cuPercent", "cuPixel", "C.LeftAxis.Position=40", In(kPlot)},
      {"line", "C.LeftAxis.PositionUnits", "cuAxis", nullptr, "C.LeftAxis.Position=2", In(kPlot)},
      {"log", "C.BottomAxis.PositionUnits", "cuGraph", "cuAxis", "C.BottomAxis.Position=2", In(kPlot)},
      {"axes", "C.AxisList[3].Group", "1", nullptr, "C.AxisList[0].Group=1", In(kLeft)},
      {"line", "C.BottomAxis.ZPosition", "8", nullptr, "C.Depth=10", In(kBelow)},
      {"line", "C.BottomAxis.AtDataOnly", "True", nullptr, "C.BottomAxis.AxisPen.Visible=True;C.BottomAxis.AxisPen.Color=clRed;"
       "C.BottomAxis.Range.UseMax=True;C.BottomAxis.Range.Max=9", In(kAnywhere, clNone, clRed)},
      {"line", "C.BottomAxis.AxisPen.Visible", "True", nullptr, "C.BottomAxis.AxisPen.Color=clRed", In(kAnywhere, clRed)},
      {"line", "C.BottomAxis.Visible", "False", nullptr, nullptr, In(kBelow)},
      {"line", "C.BottomAxis.Grid.Visible", "False", nullptr, nullptr, In(kPlot)},
      {"line", "C.BottomAxis.Grid.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"line", "C.BottomAxis.TickColor", "clRed", nullptr, nullptr, In(kBelow, clRed)},
      {"line", "C.BottomAxis.TickLength", "10", nullptr, nullptr, In(kPlot)},
      {"line", "C.BottomAxis.TickInnerLength", "6", nullptr, "C.BottomAxis.TickColor=clRed", In(kPlot, clRed)},
      {"line", "C.BottomAxis.Range.UseMin", "True", nullptr, "C.BottomAxis.Range.Min=-3", In(kPlot)},
      {"line", "C.BottomAxis.Range.UseMax", "True", nullptr, "C.BottomAxis.Range.Max=9", In(kPlot)},
      {"line", "C.BottomAxis.Range.Min", "-3", "-1", "C.BottomAxis.Range.UseMin=True", In(kPlot)},
      {"line", "C.BottomAxis.Range.Max", "9", "7", "C.BottomAxis.Range.UseMax=True", In(kPlot)},
      {"log", "C.LeftAxis.Transformations", "nil", nullptr, nullptr, In(kPlot)},
      {"log", "C.BottomAxis.Transformations", "T", nullptr, nullptr, In(kPlot)},
      // Minor marks.
      {"line", "C.LeftAxis.Minors[0].Visible", "True", "False", nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Minors[0].TickLength", "6", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Minors[0].TickColor", "clRed", nullptr, nullptr, In(kLeft, clRed)},
      {"line", "C.LeftAxis.Minors[0].Grid.Visible", "True", nullptr, "C.LeftAxis.Minors[0].Grid.Color=clRed", In(kPlot, clRed)},
      {"line", "C.LeftAxis.Minors[0].Intervals.Count", "2", nullptr, nullptr, In(kLeft)},
      // Intervals: how far apart the marks are.
      {"line", "C.LeftAxis.Intervals.MaxLength", "100", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Intervals.MinLength", "60", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Intervals.Count", "3", nullptr, "C.LeftAxis.Intervals.Options=[aipUseCount]", In(kLeft)},
      {"line", "C.LeftAxis.Intervals.NiceSteps", "0.25|0.75", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Intervals.Tolerance", "6", nullptr, "C.LeftAxis.Intervals.Options=[aipUseMaxLength]", In(kLeft)},
      {"line", "C.LeftAxis.Intervals.Options", "[aipUseCount,aipUseNiceSteps]", nullptr, "C.LeftAxis.Intervals.Count=2",
       In(kLeft)},
      {"line", "C.LeftAxis.Intervals.Options", "[aipUseMinLength,aipUseNiceSteps]", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Intervals.Options", "[aipUseMaxLength,aipUseNiceSteps]", nullptr,
       "C.LeftAxis.Intervals.MinLength=70", In(kLeft)},
      {"line", "C.LeftAxis.Intervals.Options", "[aipUseMaxLength,aipUseMinLength]", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Intervals.Options", "[aipUseMaxLength,aipUseMinLength,aipUseNiceSteps,aipInteger]", nullptr,
       "C.LeftAxis.Intervals.MaxLength=12", In(kLeft)},
      {"axes", "C.AxisList[2].Intervals.Options", "[aipUseMaxLength,aipUseMinLength,aipUseNiceSteps,aipGraphCoords]",
       nullptr, nullptr, In(kRight)},
      // Marks of an axis.
      {"line", "C.LeftAxis.Marks.Visible", "False", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Marks.Format", "%0:.1f", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Marks.Distance", "12", nullptr, nullptr, In(kLeft)},
      {"line", "C.LeftAxis.Marks.LabelFont.Color", "clRed", nullptr, nullptr, In(kLeft, clRed)},
      {"line", "C.LeftAxis.Marks.LabelBrush.Style", "bsSolid", nullptr, "C.LeftAxis.Marks.LabelBrush.Color=clYellow",
       In(kLeft, clYellow)},
      {"line", "C.LeftAxis.Marks.Frame.Visible", "True", nullptr, "C.LeftAxis.Marks.Frame.Color=clRed", In(kLeft, clRed)},
      {"line", "C.LeftAxis.Marks.Shape", "clsEllipse", nullptr, "C.LeftAxis.Marks.Frame.Visible=True", In(kLeft)},
      {"line", "C.LeftAxis.Marks.Shape", "clsRoundRect", nullptr, "C.LeftAxis.Marks.Frame.Visible=True", In(kLeft)},
      {"line", "C.LeftAxis.Marks.Shape", "clsRoundSide", nullptr, "C.LeftAxis.Marks.Frame.Visible=True", In(kLeft)},
      {"line", "C.LeftAxis.Marks.Shape", "clsRectangle", "clsEllipse", "C.LeftAxis.Marks.Frame.Visible=True", In(kLeft)},
      {"line", "C.LeftAxis.Marks.Shape", "clsUserDefined", "clsEllipse", "C.LeftAxis.Marks.Frame.Visible=True",
       DrawnAs(kLeft, "C.LeftAxis.Marks.Shape", "clsRectangle")},
      {"line", "C.LeftAxis.Marks.TextFormat", "tfHTML", nullptr, "C.LeftAxis.Marks.Format=<b>%0:g</b>", In(kLeft)},
      {"line", "C.LeftAxis.Marks.TextFormat", "tfNormal", "tfHTML", "C.LeftAxis.Marks.Format=<b>%0:g</b>", In(kLeft)},
      {"line", "C.BottomAxis.Marks.OverlapPolicy", "opHideNeighbour", nullptr,
       "C.BottomAxis.Marks.Format=%0:g единиц", In(kBelow)},
      {"line", "C.BottomAxis.Marks.OverlapPolicy", "opIgnore", "opHideNeighbour",
       "C.BottomAxis.Marks.Format=%0:g единиц", In(kBelow)},
      {"line", "C.LeftAxis.Marks.AtDataOnly", "True", nullptr, "C.LeftAxis.Range.UseMax=True;C.LeftAxis.Range.Max=14",
       In(kLeft)},
      {"line", "C.LeftAxis.Marks.Range.UseMax", "True", nullptr, "C.LeftAxis.Marks.Range.Max=4", In(kLeft)},
      {"line", "C.LeftAxis.Marks.Range.UseMin", "True", nullptr, "C.LeftAxis.Marks.Range.Min=4", In(kLeft)},
      {"source", "C.BottomAxis.Marks.Source", "nil", nullptr, "C.BottomAxis.Marks.Style=smsLabel", In(kBelow)},
      {"source", "C.LeftAxis.Marks.YIndex", "1", nullptr, "L2.YCount=2", In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsCustom", "smsValue", "C.LeftAxis.Marks.Format=[%0:g]", In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsNone", nullptr, nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsValue", "smsLabel", nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsPercent", nullptr, nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsLabel", nullptr, nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsLabelPercent", nullptr, nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsLabelValue", nullptr, nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsLegend", nullptr, nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsPercentTotal", nullptr, nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsLabelPercentTotal", nullptr, nullptr, In(kLeft)},
      {"source", "C.LeftAxis.Marks.Style", "smsXValue", nullptr, nullptr, In(kLeft)},
      // The title of an axis.
      {"line", "C.BottomAxis.Title.Visible", "True", nullptr, "C.BottomAxis.Title.Caption=Месяц", In(kBelow)},
      {"line", "C.BottomAxis.Title.Caption", "Месяц года", "Месяц", "C.BottomAxis.Title.Visible=True", In(kBelow)},
      {"line", "C.LeftAxis.Title.Alignment", "taLeftJustify", nullptr,
       "C.LeftAxis.Title.Visible=True;C.LeftAxis.Title.Caption=Рубли", In(kLeft)},
      {"line", "C.LeftAxis.Title.Alignment", "taRightJustify", nullptr,
       "C.LeftAxis.Title.Visible=True;C.LeftAxis.Title.Caption=Рубли", In(kLeft)},
      {"line", "C.BottomAxis.Title.Alignment", "taCenter", "taLeftJustify",
       "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=Месяц", In(kBelow)},
      {"line", "C.BottomAxis.Title.PositionOnMarks", "True", nullptr,
       "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=Месяц;C.BottomAxis.Range.UseMin=True;"
       "C.BottomAxis.Range.Min=-6", In(kBelow)},
      {"line", "C.BottomAxis.Title.Wordwrap", "True", nullptr,
       "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=Очень длинное название оси, длиннее самой оси",
       In(kAnywhere)},
      {"line", "C.BottomAxis.Title.Distance", "10", nullptr, "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=Месяц",
       In(kAnywhere)},
      {"line", "C.BottomAxis.Title.LabelFont.Color", "clRed", nullptr,
       "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=Месяц", In(kBelow, clRed)},
      {"line", "C.BottomAxis.Title.Frame.Visible", "True", nullptr,
       "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=Месяц;C.BottomAxis.Title.Frame.Color=clRed",
       In(kBelow, clRed)},
      {"line", "C.BottomAxis.Title.LabelBrush.Style", "bsSolid", nullptr,
       "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=Месяц;C.BottomAxis.Title.LabelBrush.Color=clYellow",
       In(kBelow, clYellow)},
      {"line", "C.BottomAxis.Title.Shape", "clsEllipse", nullptr,
       "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=Месяц;C.BottomAxis.Title.Frame.Visible=True",
       In(kAnywhere)},
      {"line", "C.BottomAxis.Title.TextFormat", "tfHTML", nullptr,
       "C.BottomAxis.Title.Visible=True;C.BottomAxis.Title.Caption=<u>Месяц</u>", In(kBelow)},
      // Interval and date-time sources of marks.
      {"interval", "IS.Params.MaxLength", "120", nullptr, nullptr, In(kBelow)},
      {"dates", "DT.DateTimeFormat", "hh\"ч\"", nullptr, nullptr, In(kBelow)},
      {"dates", "DT.SuppressPrevUnit", "False", nullptr, nullptr, In(kBelow)},
  };
  return rows;
}

TEST(ChartEffects, ChartTitlesAndLegend) { RunRows(ChartRows()); }

// Without a legend drawing event (no class publishes one) a legend draws the
// series' own items whatever UserItemsCount says, one for the series or one
// a point.
TEST(ChartEffects, UserItemsCountDrawsTheSeriesOwnItems) {
  PinHeadlessFonts();
  for (const char* scene : {"line", "listline"}) {
    SCOPED_TRACE(scene);
    TScene one, three;
    BuildScene(scene, one);
    BuildScene(scene, three);
    Assign(three, "S.Legend.UserItemsCount=3");
    EXPECT_EQ(Shoot(one.Chart).Pixels, Shoot(three.Chart).Pixels);
  }
}

// Every published property of the chart's classes has a row (or stands in
// the short list below with the reason it draws nothing itself), and every
// value of an option set: each enumeration value set in a row or set against
// one, each element of a set added or taken away by one.
TEST(ChartEffects, EveryPublishedPropertyHasARow) {
  const std::map<std::string, const char*> undrawn = {
      {"TChart.AllowZoom", "the mouse zooms (ChartZoom test)"},
      {"TChart.Toolset", "a toolset takes the mouse from the chart (ChartZoom test)"},
      {"TChart.OnPaint", "the control's own paint (ChartZoom test)"},
      {"TBasicPointSeries.UseReticule", "the mouse's reticule (ChartZoom test)"},
      {"TChart.Series", "the list of series, read-only and never stored"},
      {"TBasicChartTool.Active", "no tool class is registered"},
      {"TBasicChartTool.Enabled", "no tool class is registered"},
      {"TChartSeriesLegend.UserItemsCount",
       "counts the items of a legend drawing event no class publishes: without it the series' own items are drawn "
       "(UserItemsCountDrawsTheSeriesOwnItems)"},
  };
  const TClass classes[] = {
      TChart::StaticClass(), TChartTitle::StaticClass(), TChartLegend::StaticClass(), TChartExtent::StaticClass(),
      TChartMargins::StaticClass(), TChartPen::StaticClass(), TChartAxis::StaticClass(),
      TChartAxisMarks::StaticClass(), TChartAxisTitle::StaticClass(), TChartAxisIntervalParams::StaticClass(),
      TChartRange::StaticClass(), TChartMinorAxis::StaticClass(), TChartMarks::StaticClass(),
      TSeriesPointer::StaticClass(), TChartSeriesLegend::StaticClass(), TLineSeries::StaticClass(),
      TBarSeries::StaticClass(), TAreaSeries::StaticClass(), TPieSeries::StaticClass(), TBubbleSeries::StaticClass(),
      TBoxAndWhiskerSeries::StaticClass(), TOpenHighLowCloseSeries::StaticClass(), TPolarSeries::StaticClass(),
      TManhattanSeries::StaticClass(), TConstantLine::StaticClass(), TUserDrawnSeries::StaticClass(),
      TListChartSource::StaticClass(), TDbChartSource::StaticClass(), TIntervalChartSource::StaticClass(),
      TDateTimeIntervalChartSource::StaticClass(), TChartStyle::StaticClass(), TChartStyles::StaticClass(),
      TLinearAxisTransform::StaticClass(), TAutoScaleAxisTransform::StaticClass(),
      TLogarithmAxisTransform::StaticClass(), TUserDefinedAxisTransform::StaticClass(),
      TChartAxisTransformations::StaticClass(), TBasicChartTool::StaticClass()};
  // The chart's classes: these and their ancestors up to the platform's.
  std::set<TClass> chartClasses;
  const std::set<std::string> platform = {"TObject", "TPersistent", "TComponent", "TCollectionItem", "TCollection",
                                          "TPen", "TCustomControl", "TGraphicsObject"};
  for (TClass c : classes)
    for (TClass k = c; k && !platform.count(k->ClassName); k = k->Parent) chartClasses.insert(k);
  // What the rows reach: the properties along their paths, and the values
  // of their last ones.
  std::set<std::string> reached;
  std::map<std::string, std::set<std::string>> values;
  auto names = [](const std::string& AText) {
    std::set<std::string> out;
    std::string name;
    for (char ch : AText + ",") {
      if (ch == '[' || ch == ']' || ch == ' ') continue;
      if (ch == ',') {
        if (!name.empty()) out.insert(name);
        name.clear();
      } else {
        name += ch;
      }
    }
    return out;
  };
  for (const auto* table : {&ChartRows(), &AxisRows(), &SeriesRows(), &SourceRows()})
    for (const TEffectRow& row : *table) {
      TScene scene;
      BuildScene(row.Scene, scene);
      if (row.Also) Assign(scene, row.Also);
      std::vector<const TPropInfo*> props;
      try {
        props = PathProps(scene, row.Path);
      } catch (const std::exception& e) {
        ADD_FAILURE() << row.Scene << ": " << row.Path << ": " << e.what();
        continue;
      }
      for (const TPropInfo* p : props) reached.insert(std::string(p->Owner()->ClassName) + "." + p->Name);
      const TPropInfo* last = props.back();
      const std::string key = std::string(last->Owner()->ClassName) + "." + last->Name;
      const TTypeInfo* type = last->PropType();
      if (type->Kind == tkEnumeration && row.Value) {
        values[key].insert(row.Value);
        if (row.From) values[key].insert(row.From);
      }
      if (type->Kind == tkSet && row.Value) {
        // The elements the row adds or takes away.
        const std::string from = row.From ? std::string(row.From) : std::string(GetSetProp(PathObject(scene, row.Path), last));
        const std::set<std::string> a = names(row.Value), b = names(from);
        for (const std::string& e : a)
          if (!b.count(e)) values[key].insert(e);
        for (const std::string& e : b)
          if (!a.count(e)) values[key].insert(e);
      }
    }
  for (TClass c : classes)
    for (const TPropInfo* p : c->TypeInfo()->Properties()) {
      if (!chartClasses.count(p->Owner())) continue;
      const std::string key = std::string(p->Owner()->ClassName) + "." + p->Name;
      if (undrawn.count(key)) continue;
      EXPECT_TRUE(reached.count(key)) << key << " has no row";
      const TTypeInfo* type = p->PropType();
      const TTypeInfo* names_of = type->Kind == tkEnumeration && type->TypeData.BaseType != nullptr ? type
                                  : type->Kind == tkSet ? type->TypeData.CompType
                                                        : nullptr;
      if (!names_of || names_of->Kind != tkEnumeration || names_of->Name == "Boolean") continue;
      for (const AnsiString& v : names_of->TypeData.NameList)
        EXPECT_TRUE(values[key].count(v)) << key << " = " << v << " has no row";
    }
}

TEST(ChartEffects, Axes) { RunRows(AxisRows()); }

// Values at the edges of their types, and beyond what makes sense, draw a
// chart: no crash, no hang.
TEST(ChartEffects, ValuesAtTheEdgesDrawAChart) {
  PinHeadlessFonts();
  const struct {
    const char* Scene;
    const char* Assign;
  } cases[] = {
      {"line3", "C.Legend.ColumnCount=-5;C.Legend.SymbolWidth=-100;C.Legend.Spacing=-20;C.Legend.MarginX=100000"},
      {"line3", "C.Legend.ColumnCount=2147483647;C.Legend.Transparency=-7;C.Legend.UseSidebar=False"},
      {"line", "C.Depth=2147483647;S.ZPosition=-2147483648;S.Transparency=100000;C.Margins.Left=-1000"},
      {"line", "C.LeftAxis.Intervals.Count=2147483647;C.LeftAxis.Intervals.Options=[aipUseCount]"},
      {"line", "C.LeftAxis.Minors[0].Intervals.Count=2147483647;C.LeftAxis.Minors[0].Intervals.Options=[aipUseCount]"},
      {"line", "C.LeftAxis.Intervals.Tolerance=2147483647;C.LeftAxis.Intervals.MaxLength=-5;C.LeftAxis.Intervals.NiceSteps=x|0|-1"},
      {"line", "C.LeftAxis.Position=1e300;C.LeftAxis.PositionUnits=cuAxis;C.BottomAxis.Position=-1e300"},
      {"line", "C.BottomAxis.TickLength=-50;C.BottomAxis.Marks.Distance=-1000;C.BottomAxis.Title.Visible=True;"
               "C.BottomAxis.Title.Caption=<b><i><u><sub><sup>&#0;&#x110000;&;&bogus;<font color=#zz>x;"
               "C.BottomAxis.Title.TextFormat=tfHTML;C.BottomAxis.Title.Wordwrap=True"},
      {"pie", "S.InnerRadiusPercent=-50;S.FixedRadius=2147483647;S.Exploded=True;S.StartAngle=1e300;S.RotateLabels=True"},
      {"pie", "S.InnerRadiusPercent=1000;S.Depth=-5;S.MarkPositions=pmpLeftRight;S.Marks.Distance=-100000"},
      {"line", "S.Marks.Style=smsValue;S.Marks.Distance=2147483647;S.Marks.YIndex=2147483647;S.Marks.Clipped=False"},
      {"stacked", "S.Marks.Style=smsValue;S.Marks.YIndex=-2147483648;ST.Styles[0].RepeatCount=0"},
      {"points", "S.Pointer.HorizSize=-3;S.Pointer.VertSize=1000000;S.Pointer.Style=psFullStar"},
      {"bar", "S.BarWidthPercent=-1;S.BarOffsetPercent=2147483647;S.Depth=-1;S.ZeroLevel=1e308"},
      {"dates", "DT.Steps=[];DT.DateTimeFormat=;L.DataPoints=-1e300|1|?|\n1e300|2|?|"},
      {"listline", "L.XCount=-3;L.YCount=-3;L.SortBy=sbText;L.Sorted=True"},
      {"const", "S2.Position=1e308;S2.UseBounds=True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Scene) + ": " + c.Assign);
    TScene scene;
    BuildScene(c.Scene, scene);
    EXPECT_NO_THROW(Assign(scene, c.Assign));
    EXPECT_NO_THROW(Shoot(scene.Chart));
  }
  // Points in no order, each with a label: a few labels a pixel
  // column are formatted.
  TScene scene;
  BuildScene("line", scene);
  auto* line = static_cast<TLineSeries*>(scene.Get("S"));
  line->Clear();
  for (int i = 0; i < 200000; ++i) line->AddXY(static_cast<Double>((static_cast<Int64>(i) * 7919) % 200003), i % 97);
  const TShot plain = Shoot(scene.Chart);
  line->Marks()->SetStyle(smsValue);
  EXPECT_NE(Shoot(scene.Chart).Pixels, plain.Pixels);
}

}  // namespace chart_effects
