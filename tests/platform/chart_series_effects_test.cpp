// The drawn effects of the properties of the series, their marks and
// legends, the sources, styles and axis transformations, one row a value
// (tests/platform/chart_effects.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/rtl/dateutils.h"
#include "tests/platform/chart_effects.h"

namespace chart_effects {

namespace {

// The handlers of the events the rows set.
struct THandlers {
  static void Draw(void*, TCanvas* ACanvas, const TRect& ARect) {
    ACanvas->Brush()->SetColor(clFuchsia);
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->FillRect(ARect.Left + 10, ARect.Top + 10, ARect.Left + 40, ARect.Top + 30);
  }
  void OnDraw(TCanvas* ACanvas, const TRect& ARect) { Draw(this, ACanvas, ARect); }
  void Square(Double AX, Double& AT) { AT = AX * AX; }
  void Root(Double AX, Double& AT) { AT = AX < 0 ? 0 : std::sqrt(AX); }
  void Mark(AnsiString& AText, Double) { AText = "<" + AText + ">"; }
};
THandlers handlers;

// The pie's middle shows the background, not a slice.
TExpect HoleInTheMiddle() {
  return {kPlot, clNone, clNone, [](const TShot& A, const TShot& B, TScene&) -> std::string {
            // The centre of the slices (before) is where a slice was.
            const Integer cx = (A.Plot.Left + A.Plot.Right) / 2, cy = (A.Plot.Top + A.Plot.Bottom) / 2;
            const TColor before = A.At(cx, cy), after = B.At(cx, cy);
            if (before == A.At(A.Plot.Left + 1, A.Plot.Top + 1)) return "no slice at the middle before";
            return after == B.At(B.Plot.Left + 1, B.Plot.Top + 1) ? "" : "a slice still covers the middle";
          }};
}

// The full set of date-time steps, and without one of them.
const char* const kAllSteps =
    "[dtsYear,dtsQuarter,dtsMonth,dtsWeek,dtsDay,dtsHour,dtsTenMinutes,dtsMinute,dtsTenSeconds,dtsSecond,"
    "dtsMillisecond]";

std::string Without(const std::string& AStep) {
  std::string all = kAllSteps;
  const std::size_t at = all.find(AStep);
  all.erase(at, AStep.size() + (all[at + AStep.size()] == ',' ? 1 : 0));
  if (all[all.size() - 2] == ',') all.erase(all.size() - 2, 1);
  return all;
}

// Two points of a line DAYS apart from 4 March 2024.
std::string Span(Double ADays) {
  const Double day = EncodeDate(2024, 3, 4);
  char text[120];
  std::snprintf(text, sizeof text, "L.DataPoints=%.12f|1|?|\n%.12f|3|?|", day, day + ADays);
  return text;
}

std::vector<TEffectRow> StepRows() {
  static std::vector<std::string> keep;
  const struct {
    const char* Step;
    Double Days;
  } steps[] = {{"dtsMillisecond", 0.5 / 86400}, {"dtsSecond", 20 / 86400.0}, {"dtsTenSeconds", 90 / 86400.0},
               {"dtsMinute", 12 / 1440.0},      {"dtsTenMinutes", 1.2 / 24}, {"dtsHour", 0.5},
               {"dtsDay", 8},                   {"dtsWeek", 45},             {"dtsMonth", 200},
               {"dtsQuarter", 600},             {"dtsYear", 3000}};
  std::vector<TEffectRow> rows;
  keep.reserve(2 * std::size(steps));
  for (const auto& s : steps) {
    keep.push_back(Without(s.Step));
    const char* from = keep.back().c_str();
    keep.push_back(Span(s.Days));
    rows.push_back({"dates", "DT.Steps", kAllSteps, from, keep.back().c_str(), In(kBelow)});
  }
  return rows;
}

}  // namespace

const std::vector<TEffectRow>& SeriesRows() {
  static const std::vector<TEffectRow> rows = {
      // Every series.
      {"line", "S.Active", "False", nullptr, nullptr, In(kPlot, clNone, clNavy)},
      {"line", "S.Title", "Другая", nullptr, nullptr, In(kRight)},
      {"line", "S.ShowInLegend", "False", nullptr, nullptr, In(kRight)},
      {"bar", "S.Transparency", "128", nullptr, nullptr, In(kPlot, clNone, clRed)},
      {"bars2", "S.ZPosition", "1", nullptr, nullptr, In(kPlot, clNone, clBlue)},
      {"bars2", "S2.Index", "0", nullptr, nullptr, In(kPlot, clNone, clBlue)},
      {"axes", "S.AxisIndexY", "2", nullptr, nullptr, In(kPlot)},
      {"axes", "S.AxisIndexX", "2", nullptr, nullptr, In(kPlot)},
      {"line", "S.Source", "L", nullptr, nullptr, In(kPlot)},
      {"stacked", "S.Styles", "nil", nullptr, nullptr, In(kPlot, clNone, clBlue)},
      // The legend of a series.
      {"line3", "S.Legend.Visible", "False", nullptr, nullptr, In(kRight)},
      {"line3", "S.Legend.Order", "5", nullptr, nullptr, In(kRight)},
      {"line3", "S.Legend.GroupIndex", "1", nullptr, nullptr, In(kRight)},
      {"line", "S.Legend.Multiplicity", "lmPoint", nullptr, nullptr, In(kRight)},
      {"stacked", "S.Legend.Multiplicity", "lmStyle", nullptr, nullptr, In(kRight, clBlue)},
      {"line", "S.Legend.Multiplicity", "lmSingle", "lmPoint", nullptr, In(kRight)},
      {"line", "S.Legend.Format", "%2:s=%0:g", nullptr, "S.Legend.Multiplicity=lmPoint", In(kRight)},
      {"pie", "S.Legend.Multiplicity", "lmPoint", nullptr, nullptr, In(kRight, clGreen)},
      // Marks: each style, then how a label looks and stands.
      {"bar", "S.Marks.Style", "smsCustom", "smsNone", "S.Marks.Format=[%0:g]", In(kPlot)},
      {"bar", "S.Marks.Style", "smsNone", "smsValue", nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsValue", nullptr, nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsPercent", nullptr, nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsLabel", nullptr, nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsLabelPercent", nullptr, nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsLabelValue", nullptr, nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsLegend", nullptr, nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsPercentTotal", nullptr, nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsLabelPercentTotal", nullptr, nullptr, In(kPlot)},
      {"bar", "S.Marks.Style", "smsXValue", "smsValue", nullptr, In(kPlot)},
      {"line", "S.Marks.Format", "%0:.2f", "%0:g", "S.Marks.Style=smsValue", In(kPlot)},
      {"stacked", "S.Marks.YIndex", "1", nullptr, "S.Marks.Style=smsValue", In(kPlot)},
      {"stacked", "S.Marks.YIndex", "-1", nullptr, "S.Marks.Style=smsValue", In(kPlot)},
      {"line", "S.Marks.Visible", "False", nullptr, "S.Marks.Style=smsValue", In(kPlot)},
      {"line", "S.Marks.Distance", "40", nullptr, "S.Marks.Style=smsValue", In(kPlot)},
      {"line", "S.Marks.LinkPen.Color", "clRed", nullptr, "S.Marks.Style=smsValue", In(kPlot, clRed)},
      {"line", "S.Marks.Frame.Color", "clRed", nullptr, "S.Marks.Style=smsValue", In(kPlot, clRed)},
      {"line", "S.Marks.LabelBrush.Color", "clYellow", nullptr, "S.Marks.Style=smsValue", In(kPlot, clYellow)},
      {"line", "S.Marks.LabelFont.Color", "clRed", nullptr, "S.Marks.Style=smsValue", In(kPlot, clRed)},
      {"line", "S.Marks.Shape", "clsEllipse", nullptr, "S.Marks.Style=smsValue", In(kPlot)},
      {"line", "S.Marks.Shape", "clsRoundRect", nullptr, "S.Marks.Style=smsValue", In(kPlot)},
      {"line", "S.Marks.Shape", "clsRoundSide", nullptr, "S.Marks.Style=smsValue", In(kPlot)},
      {"line", "S.Marks.Shape", "clsUserDefined", "clsRoundSide", "S.Marks.Style=smsValue",
       DrawnAs(kPlot, "S.Marks.Shape", "clsRectangle")},
      {"line", "S.Marks.TextFormat", "tfHTML", nullptr, "S.Marks.Style=smsValue;S.Marks.Format=<b>%0:g</b>", In(kPlot)},
      {"line", "S.Marks.OverlapPolicy", "opHideNeighbour", nullptr, "S.Marks.Style=smsLabelValue;S.Marks.Format=%2:s %0:g шт.",
       In(kPlot)},
      {"line", "S.Marks.Clipped", "False", nullptr, "S.Marks.Style=smsValue;S.Marks.AutoMargins=False;S.Marks.Distance=30",
       In(kAbove)},
      {"line", "S.Marks.AutoMargins", "False", nullptr, "S.Marks.Style=smsValue", In(kPlot)},
      {"area", "S.Marks.Style", "smsValue", nullptr, nullptr, In(kPlot)},
      {"bubble", "S.Marks.Style", "smsValue", nullptr, nullptr, In(kPlot)},
      {"box", "S.Marks.Style", "smsValue", nullptr, nullptr, In(kPlot)},
      {"ohlc", "S.Marks.Style", "smsValue", nullptr, nullptr, In(kPlot)},
      {"polar", "S.Marks.Style", "smsValue", nullptr, nullptr, In(kPlot)},
      {"manhattan", "S.Marks.Style", "smsValue", nullptr, nullptr, In(kPlot)},
      {"pie", "S.Marks.Style", "smsValue", nullptr, nullptr, In(kPlot)},
      {"negbar", "S.MarkPositions", "lmpPositive", nullptr, nullptr, In(kPlot)},
      {"negbar", "S.MarkPositions", "lmpNegative", nullptr, nullptr, In(kPlot)},
      {"negbar", "S.MarkPositions", "lmpInside", nullptr, nullptr, In(kPlot)},
      {"negbar", "S.MarkPositions", "lmpOutside", "lmpInside", nullptr, In(kPlot)},
      // Lines and their pointers.
      {"line", "S.LinePen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed, clNavy)},
      {"line", "S.SeriesColor", "clRed", nullptr, nullptr, In(kPlot, clRed, clNavy)},
      {"line", "S.Depth", "8", nullptr, nullptr, In(kPlot)},
      {"line", "S.ShowPoints", "True", nullptr, nullptr, In(kPlot)},
      {"stackedline", "S.Stacked", "False", nullptr, nullptr, In(kPlot)},
      {"line", "S.LineType", "ltNone", nullptr, nullptr, In(kPlot, clNone, clNavy)},
      {"line", "S.LineType", "ltFromOrigin", nullptr, nullptr, In(kPlot)},
      {"line", "S.LineType", "ltStepXY", nullptr, nullptr, In(kPlot)},
      {"line", "S.LineType", "ltStepYX", nullptr, nullptr, In(kPlot)},
      {"line", "S.LineType", "ltStepCenterXY", nullptr, nullptr, In(kPlot)},
      {"line", "S.LineType", "ltStepCenterYX", nullptr, nullptr, In(kPlot)},
      {"line", "S.LineType", "ltFromPrevious", "ltNone", nullptr, In(kPlot, clNavy)},
      {"points", "S.Pointer.Visible", "False", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Brush.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"points", "S.Pointer.Pen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"points", "S.Pointer.HorizSize", "8", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.VertSize", "8", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psNone", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psRectangle", "psCircle", nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psCircle", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psCross", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psDiagCross", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psStar", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psLowBracket", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psHighBracket", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psLeftBracket", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psRightBracket", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psDiamond", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psTriangle", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psLeftTriangle", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psRightTriangle", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psVertBar", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psHorBar", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psPoint", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psDownTriangle", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psHexagon", nullptr, nullptr, In(kPlot)},
      {"points", "S.Pointer.Style", "psFullStar", nullptr, nullptr, In(kPlot)},
      // Bars.
      {"bar", "S.BarBrush.Color", "clBlue", nullptr, nullptr, In(kPlot, clBlue, clRed)},
      {"bar", "S.SeriesColor", "clBlue", nullptr, nullptr, In(kPlot, clBlue, clRed)},
      {"bar", "S.BarPen.Color", "clLime", nullptr, nullptr, In(kPlot, clLime)},
      {"bar", "S.BarOffsetPercent", "30", nullptr, nullptr, In(kPlot)},
      {"bar", "S.BarWidthPercent", "30", nullptr, nullptr, In(kPlot, clNone, clRed)},
      {"uneven", "S.BarWidthStyle", "bwPercentMin", "bwPercent", nullptr, In(kPlot, clNone, clRed)},
      {"uneven", "S.BarWidthStyle", "bwPercent", "bwPercentMin", nullptr, In(kPlot, clRed)},
      {"bar", "S.Depth", "8", nullptr, nullptr, In(kPlot)},
      {"stacked", "S.Stacked", "False", nullptr, nullptr, In(kPlot)},
      {"bar", "S.UseZeroLevel", "False", nullptr, nullptr, In(kAnywhere)},
      {"bar", "S.ZeroLevel", "3", nullptr, nullptr, In(kPlot)},
      // Areas.
      {"area", "S.AreaBrush.Color", "clYellow", nullptr, nullptr, In(kPlot, clYellow, clLime)},
      {"area", "S.SeriesColor", "clYellow", nullptr, nullptr, In(kPlot, clYellow, clLime)},
      {"area", "S.AreaContourPen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"area", "S.AreaLinesPen.Style", "psSolid", nullptr, "S.AreaLinesPen.Color=clRed", In(kPlot, clRed)},
      {"area", "S.ConnectType", "ctStepXY", nullptr, nullptr, In(kPlot)},
      {"area", "S.ConnectType", "ctStepYX", nullptr, nullptr, In(kPlot)},
      {"area", "S.ConnectType", "ctLine", "ctStepXY", nullptr, In(kPlot)},
      {"area", "S.Depth", "8", nullptr, nullptr, In(kPlot)},
      {"area", "S.UseZeroLevel", "True", nullptr, nullptr, In(kPlot)},
      {"area", "S.ZeroLevel", "4", nullptr, "S.UseZeroLevel=True", In(kPlot)},
      {"stackedarea", "S.Banded", "True", nullptr, nullptr, In(kPlot, clNone, clRed)},
      {"stackedarea", "S.Stacked", "False", nullptr, nullptr, In(kPlot)},
      // Manhattan, bubbles, boxes, prices, polar, constant lines.
      {"manhattan", "S.Brush.Color", "clBlue", nullptr, nullptr, In(kPlot, clBlue)},
      {"manhattan", "S.Pen.Color", "clLime", nullptr, nullptr, In(kPlot, clLime)},
      {"bubble", "S.BubbleBrush.Color", "clYellow", nullptr, nullptr, In(kPlot, clYellow)},
      {"bubble", "S.BubblePen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"box", "S.BoxBrush.Color", "clYellow", nullptr, nullptr, In(kPlot, clYellow)},
      {"box", "S.BoxPen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"box", "S.BoxWidth", "90", nullptr, nullptr, In(kPlot)},
      {"box", "S.MedianPen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"box", "S.WhiskersPen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"box", "S.WhiskersWidth", "80", nullptr, nullptr, In(kPlot)},
      {"ohlc", "S.Mode", "mCandleStick", nullptr, nullptr, In(kPlot, clLime)},
      {"ohlc", "S.Mode", "mOHLC", "mCandleStick", nullptr, In(kPlot, clNone, clLime)},
      {"ohlc", "S.CandlestickUpBrush.Color", "clYellow", nullptr, "S.Mode=mCandleStick", In(kPlot, clYellow)},
      {"ohlc", "S.CandlestickDownBrush.Color", "clFuchsia", nullptr, "S.Mode=mCandleStick", In(kPlot, clFuchsia)},
      {"ohlc", "S.LinePen.Color", "clBlue", nullptr, nullptr, In(kPlot, clBlue)},
      {"ohlc", "S.DownLinePen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"ohlc", "S.TickWidth", "60", nullptr, nullptr, In(kPlot)},
      {"ohlc", "S.YIndexClose", "0", nullptr, nullptr, In(kPlot)},
      {"ohlc", "S.YIndexHigh", "1", nullptr, nullptr, In(kPlot)},
      {"ohlc", "S.YIndexLow", "3", nullptr, nullptr, In(kPlot)},
      {"ohlc", "S.YIndexOpen", "2", nullptr, nullptr, In(kPlot)},
      {"polar", "S.LinePen.Color", "clRed", nullptr, nullptr, In(kPlot, clRed)},
      {"polar", "S.CloseCircle", "True", nullptr, nullptr, In(kPlot)},
      {"polar", "S.Filled", "True", nullptr, "S.Brush.Color=clYellow", In(kPlot, clYellow)},
      {"polar", "S.Brush.Color", "clYellow", "clAqua", "S.Filled=True", In(kPlot, clYellow)},
      {"polar", "S.OriginX", "3", nullptr, nullptr, In(kPlot)},
      {"polar", "S.OriginY", "3", nullptr, nullptr, In(kPlot)},
      {"const", "S2.LineStyle", "lsVertical", nullptr, nullptr, In(kPlot)},
      {"const", "S2.LineStyle", "lsHorizontal", "lsVertical", nullptr, In(kPlot)},
      {"const", "S2.Pen.Color", "clBlue", nullptr, nullptr, In(kPlot, clBlue, clRed)},
      {"const", "S2.SeriesColor", "clBlue", nullptr, nullptr, In(kPlot, clBlue, clRed)},
      {"const", "S2.Position", "6", nullptr, nullptr, In(kPlot)},
      {"const", "S2.UseBounds", "False", nullptr, "S2.Position=15", In(kPlot)},
      {"user", "S.OnDraw", nullptr, nullptr, nullptr, In(kPlot, clFuchsia),
       [](TScene& S) {
         static_cast<TUserDrawnSeries*>(S.Get("S"))->OnDraw = TSeriesDrawEvent::Of<&THandlers::OnDraw>(&handlers);
       }},
      // Pies.
      {"pie", "S.Exploded", "True", nullptr, nullptr, In(kPlot)},
      {"pie", "S.InnerRadiusPercent", "50", nullptr, nullptr, HoleInTheMiddle()},
      {"pie", "S.FixedRadius", "30", nullptr, nullptr, In(kPlot)},
      {"pie", "S.StartAngle", "90", nullptr, nullptr, In(kPlot)},
      {"pie", "S.EdgePen.Color", "clFuchsia", nullptr, nullptr, In(kPlot, clFuchsia)},
      {"pie", "S.Depth", "12", nullptr, nullptr, In(kPlot)},
      {"pie", "S.RotateLabels", "True", nullptr, nullptr, In(kPlot)},
      {"pie", "S.MarkPositions", "pmpInside", nullptr, nullptr, In(kPlot)},
      {"pie", "S.MarkPositions", "pmpLeftRight", nullptr, nullptr, In(kPlot)},
      {"pie", "S.MarkPositions", "pmpAround", "pmpInside", nullptr, In(kPlot)},
      {"pie", "S.Marks.Distance", "5", nullptr, nullptr, In(kPlot)},
      {"pie", "S.Marks.LinkPen.Color", "clFuchsia", nullptr, nullptr, In(kPlot, clFuchsia)},
      {"pie", "S.Marks.AutoMargins", "False", nullptr, nullptr, In(kPlot)},
  };
  return rows;
}

const std::vector<TEffectRow>& SourceRows() {
  static const std::vector<TEffectRow> rows = [] {
    std::vector<TEffectRow> r = {
        // List sources (the legend lists the points in the source's order).
        {"listline", "L.DataPoints", "0|1|?|\n1|5|?|\n2|2|?|", nullptr, nullptr, In(kPlot)},
        {"listline", "L.Sorted", "True", nullptr, nullptr, In(kPlot)},
        {"listline", "L.SortBy", "sbY", nullptr, "L.Sorted=True", In(kRight)},
        {"listline", "L.SortBy", "sbColor", nullptr, "L.Sorted=True", In(kRight)},
        {"listline", "L.SortBy", "sbText", nullptr, "L.Sorted=True", In(kRight)},
        {"listline", "L.SortBy", "sbCustom", "sbX", "L.Sorted=True;L.SortBy=sbY", DrawnAs(kRight, "L.SortBy", "sbY")},
        {"listline", "L.SortBy", "sbX", "sbY", "L.Sorted=True", In(kRight)},
        {"listline", "L.SortDir", "sdDescending", nullptr, "L.Sorted=True", In(kRight)},
        {"listline", "L.SortDir", "sdAscending", "sdDescending", "L.Sorted=True", In(kRight)},
        {"listline", "L.XCount", "0", nullptr, nullptr, In(kPlot)},
        {"listline", "L.YCount", "2", "1", nullptr, In(kPlot)},
        // A data-aware source.
        {"db", "DB.DataSource", "nil", nullptr, nullptr, In(kPlot, clNone, clRed)},
        {"db", "DB.FieldX", "", nullptr, nullptr, In(kPlot)},
        {"db", "DB.FieldY", "Y2", nullptr, nullptr, In(kPlot)},
        {"db", "DB.FieldColor", "C", nullptr, nullptr, In(kPlot, clBlue)},
        {"db", "DB.FieldText", "T", nullptr, "S.Marks.Style=smsLabel", In(kPlot)},
        {"db", "DB.Options", "[dcsoDateTimeX]", nullptr, "DB.FieldX=D", In(kPlot, clRed)},
        {"db", "DB.Options", "[dcsoDateTimeY]", nullptr, "DB.FieldY=D", In(kPlot, clRed)},
        // Styles of levels.
        {"stacked", "ST.Styles[0].Brush.Color", "clGreen", nullptr, nullptr, In(kPlot, clGreen, clRed)},
        {"stacked", "ST.Styles[0].Pen.Color", "clFuchsia", nullptr, nullptr, In(kPlot, clFuchsia)},
        {"stacked", "ST.Styles[0].Font.Color", "clFuchsia", nullptr, "S.Marks.Style=smsValue;S.Marks.YIndex=-1",
         In(kPlot, clFuchsia)},
        {"stacked", "ST.Styles[0].RepeatCount", "2", nullptr, nullptr, In(kPlot, clNone, clBlue)},
        {"stacked", "ST.Styles[0].Text", "Другой", nullptr, "S.Legend.Multiplicity=lmStyle", In(kRight)},
        {"stacked", "ST.Styles[0].UseBrush", "False", nullptr, "S.BarBrush.Color=clYellow", In(kPlot, clYellow)},
        {"stacked", "ST.Styles[0].UsePen", "False", nullptr, "ST.Styles[0].Pen.Color=clFuchsia", In(kPlot, clNone, clFuchsia)},
        {"stacked", "ST.Styles[0].UseFont", "False", nullptr,
         "S.Marks.Style=smsValue;S.Marks.YIndex=-1;ST.Styles[0].Font.Color=clFuchsia", In(kPlot, clNone, clFuchsia)},
        // Transformations.
        {"log", "LOG.Base", "2", nullptr, nullptr, In(kLeft)},
        {"log", "LOG.Enabled", "False", nullptr, nullptr, In(kPlot)},
        {"log", "LIN.Transformations", "T", nullptr, nullptr, In(kPlot)},
        {"log", "LIN.Index", "0", nullptr, "LIN.Transformations=T", In(kPlot)},
        {"axes", "LIN.Scale", "1", nullptr, "S.AxisIndexY=2", In(kPlot)},
        {"axes", "LIN.Offset", "5", nullptr, "S.AxisIndexY=2", In(kPlot)},
        {"axes", "AUTO.MaxValue", "20", nullptr, "AUTO.Transformations=T;S.AxisIndexY=2", In(kPlot)},
        {"axes", "AUTO.MinValue", "-5", nullptr, "AUTO.Transformations=T;S.AxisIndexY=2", In(kPlot)},
        {"axes", "USER.OnAxisToGraph", nullptr, nullptr, "USER.Transformations=T;S.AxisIndexY=2", In(kPlot),
         [](TScene& S) {
           static_cast<TUserDefinedAxisTransform*>(S.Get("USER"))->OnAxisToGraph =
               TTransformEvent::Of<&THandlers::Square>(&handlers);
         }},
        {"axes", "USER.OnGraphToAxis", nullptr, nullptr, "USER.Transformations=T;C.AxisList[2].Marks.Visible=True",
         In(kRight),
         [](TScene& S) {
           static_cast<TUserDefinedAxisTransform*>(S.Get("USER"))->OnGraphToAxis =
               TTransformEvent::Of<&THandlers::Root>(&handlers);
         }},
        {"line", "C.LeftAxis.OnMarkToText", nullptr, nullptr, nullptr, In(kLeft),
         [](TScene& S) {
           S.Chart->LeftAxis()->OnMarkToText = TChartAxisMarkToTextEvent::Of<&THandlers::Mark>(&handlers);
         }},
    };
    for (TEffectRow& row : StepRows()) r.push_back(row);
    return r;
  }();
  return rows;
}

TEST(ChartEffects, Series) { RunRows(SeriesRows()); }

TEST(ChartEffects, SourcesStylesAndTransformations) { RunRows(SourceRows()); }

}  // namespace chart_effects
