// Painting a chart: the layout of titles, legend, axes and plot, the marks
// of the axes, each series, and the pictures and PDF pages made of it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chart/chart.h"
#include "platform/graphics/drawlibs.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr Double kFar = 1e6;  // pixel positions are kept within this

Integer ClampPixel(Double AValue) {
  if (std::isnan(AValue)) return 0;
  return static_cast<Integer>(std::lround(std::clamp(AValue, -kFar, kFar)));
}

bool Finite(Double A) { return std::isfinite(A); }

// The canvas state a drawing step changes, put back after it.
class TCanvasTools {
 public:
  explicit TCanvasTools(TCanvas* ACanvas) : FCanvas(ACanvas) {
    FFont->Assign(ACanvas->Font());
    FBrush->Assign(ACanvas->Brush());
    FPen->Assign(ACanvas->Pen());
  }
  ~TCanvasTools() {
    FCanvas->Font()->Assign(FFont);
    FCanvas->Brush()->Assign(FBrush);
    FCanvas->Pen()->Assign(FPen);
    FFont->Free();
    FBrush->Free();
    FPen->Free();
  }
  TCanvasTools(const TCanvasTools&) = delete;
  TCanvasTools& operator=(const TCanvasTools&) = delete;

 private:
  TCanvas* FCanvas;
  TFont* FFont = new TFont();
  TBrush* FBrush = new TBrush();
  TPen* FPen = new TPen();
};

// The axes of a series for a paint: its values to graph coordinates (the
// value itself without an axis).
struct TGraphAxes {
  TChartAxis* X = nullptr;
  TChartAxis* Y = nullptr;
  Double GX(Double AValue) const { return X ? X->AxisToGraph(AValue) : AValue; }
  Double GY(Double AValue) const { return Y ? Y->AxisToGraph(AValue) : AValue; }
  // Both; false when either has no place (not a number, infinite, the
  // logarithm of 0 ...).
  bool Place(Double AX, Double AY, Double& AGX, Double& AGY) const {
    AGX = GX(AX), AGY = GY(AY);
    return Finite(AGX) && Finite(AGY);
  }
};

TGraphAxes AxesOf(const TCustomChartSeries* ASeries) { return {ASeries->AxisX(), ASeries->AxisY()}; }

// A colour darker by the factor (the faces of bars seen in depth).
TColor Shaded(TColor AColor, Double AFactor) {
  const TColor rgb = ColorToRGB(AColor);
  auto part = [&](int AShift) { return static_cast<TColor>(((rgb >> AShift) & 0xFF) * AFactor) << AShift; };
  return part(0) | part(8) | part(16);
}

// The style's brush and pen over the series' own, as far as it uses them.
void ApplyStyle(TChartPaintContext& AContext, const TChartStyle* AStyle) {
  if (!AStyle) return;
  if (AStyle->UseBrush) AContext.SetBrush(AStyle->Brush());
  if (AStyle->UsePen) AContext.SetPen(AStyle->Pen());
}

// One mark of an axis: where it is (graph) and its text (Dated: a date or
// time already written, which OnMarkToText may still change).
struct TAxisMark {
  Double Graph = 0;
  Double Value = 0;
  AnsiString Text;
  bool Dated = false;      // Text made already (OnMarkToText still runs)
  bool FromSource = false;  // Text is the label of the source's item
};

// The most items of a marks source looked at.
constexpr Integer kMaxSourceMarks = 100000;

bool HasLogTransform(const TChartAxis* AAxis) {
  if (!AAxis->Transformations()) return false;
  for (TAxisTransform* t : AAxis->Transformations()->List())
    if (t->Enabled() && dynamic_cast<TLogarithmAxisTransform*>(t)) return true;
  return false;
}

// The nice steps of the intervals ("0.2|0.5|1.0").
std::vector<Double> NiceSteps(const TChartAxisIntervalParams* AParams) {
  std::vector<Double> steps;
  std::string_view rest(AParams->NiceSteps);
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    Double v = 0;
    if (TryStrToFloat(AnsiString(rest.substr(0, bar)), v) && v > 0 && v <= 10) steps.push_back(v);
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  if (steps.empty()) steps = {0.2, 0.5, 1.0};
  std::sort(steps.begin(), steps.end());
  return steps;
}

// Values at a nice step between AMin and AMax, the step chosen so that
// marks lie at least AMinPixels apart on an axis of ALength pixels.
std::vector<Double> NiceValues(Double AMin, Double AMax, Double ALength, Double AMinPixels,
                               const std::vector<Double>& ASteps, bool AInteger) {
  std::vector<Double> values;
  if (!Finite(AMin) || !Finite(AMax) || AMax <= AMin || ALength <= 0) return values;
  const Double range = AMax - AMin;
  const Double wanted = range * std::max(1.0, AMinPixels) / ALength;  // the least step
  if (!(wanted > 0) || !Finite(wanted)) return values;
  const Double power = std::pow(10.0, std::floor(std::log10(wanted)));
  Double step = 0;
  for (Double k : {1.0, 10.0}) {
    for (Double s : ASteps)
      if (s * power * k >= wanted * (1 - 1e-9)) {
        step = s * power * k;
        break;
      }
    if (step > 0) break;
  }
  if (!(step > 0)) step = 10 * power;
  if (AInteger) step = std::max(1.0, std::round(step));
  const Double first = std::ceil(AMin / step - 1e-9) * step;
  for (Integer i = 0; i < 1000; ++i) {
    Double v = first + i * step;
    if (v > AMax + step * 1e-9) break;
    if (std::abs(v) < step * 1e-9) v = 0;
    values.push_back(v);
  }
  return values;
}

// The steps of date-time marks, smallest first: the unit, how many of it,
// its length in days (months and years on average) and the default text.
struct TDateTimeMarkStep {
  TDateTimeStep Unit;
  Integer Count;
  Double Days;
  const char* Format;
};
constexpr Double kDayMs = 86400000.0;
constexpr TDateTimeMarkStep kDateTimeMarkSteps[] = {
    {dtsMillisecond, 1, 1 / kDayMs, "ss.zzz"},     {dtsMillisecond, 2, 2 / kDayMs, "ss.zzz"},
    {dtsMillisecond, 5, 5 / kDayMs, "ss.zzz"},     {dtsMillisecond, 10, 10 / kDayMs, "ss.zzz"},
    {dtsMillisecond, 20, 20 / kDayMs, "ss.zzz"},   {dtsMillisecond, 50, 50 / kDayMs, "ss.zzz"},
    {dtsMillisecond, 100, 100 / kDayMs, "ss.zzz"}, {dtsMillisecond, 200, 200 / kDayMs, "ss.zzz"},
    {dtsMillisecond, 500, 500 / kDayMs, "ss.zzz"}, {dtsSecond, 1, 1 / 86400.0, "hh:nn:ss"},
    {dtsSecond, 2, 2 / 86400.0, "hh:nn:ss"},       {dtsSecond, 5, 5 / 86400.0, "hh:nn:ss"},
    {dtsTenSeconds, 1, 10 / 86400.0, "hh:nn:ss"},  {dtsTenSeconds, 3, 30 / 86400.0, "hh:nn:ss"},
    {dtsMinute, 1, 1 / 1440.0, "hh:nn"},           {dtsMinute, 2, 2 / 1440.0, "hh:nn"},
    {dtsMinute, 5, 5 / 1440.0, "hh:nn"},           {dtsTenMinutes, 1, 10 / 1440.0, "hh:nn"},
    {dtsTenMinutes, 3, 30 / 1440.0, "hh:nn"},      {dtsHour, 1, 1 / 24.0, "hh:nn"},
    {dtsHour, 2, 2 / 24.0, "hh:nn"},               {dtsHour, 3, 3 / 24.0, "hh:nn"},
    {dtsHour, 6, 6 / 24.0, "hh:nn"},               {dtsHour, 12, 12 / 24.0, "hh:nn"},
    {dtsDay, 1, 1, "dd.mm"},                       {dtsDay, 2, 2, "dd.mm"},
    {dtsWeek, 1, 7, "dd.mm"},                      {dtsWeek, 2, 14, "dd.mm"},
    {dtsMonth, 1, 30.44, "mm.yyyy"},               {dtsMonth, 2, 60.88, "mm.yyyy"},
    {dtsQuarter, 1, 91.31, "mm.yyyy"},             {dtsQuarter, 2, 182.62, "mm.yyyy"},
    {dtsYear, 1, 365.25, "yyyy"},                  {dtsYear, 2, 730.5, "yyyy"},
    {dtsYear, 5, 1826.25, "yyyy"},                 {dtsYear, 10, 3652.5, "yyyy"},
    {dtsYear, 20, 7305, "yyyy"},                   {dtsYear, 50, 18262.5, "yyyy"},
    {dtsYear, 100, 36525, "yyyy"},                 {dtsYear, 200, 73050, "yyyy"},
    {dtsYear, 500, 182625, "yyyy"},                {dtsYear, 1000, 365250, "yyyy"},
};

// Dates and times from A0 to A1 (days) at the least step of the source's
// units whose marks lie at least AMinPixels apart, on whole units of the
// calendar; written in the source's DateTimeFormat, else the step's.  False
// when no step fits (or the dates are outside the calendar).
bool DateTimeValues(const TDateTimeIntervalChartSource* ASource, Double A0, Double A1, Double ALength,
                    Double AMinPixels, std::vector<std::pair<Double, AnsiString>>& AValues) {
  // 1 January of the year 1 to 31 December 9999.
  if (!(A1 > A0) || A0 < -693593 || A1 > 2958466 || ALength <= 0) return false;
  const Double pixelsPerDay = ALength / (A1 - A0);
  const TDateTimeMarkStep* step = nullptr;
  for (const TDateTimeMarkStep& s : kDateTimeMarkSteps)
    if (ASource->Steps.Contains(s.Unit) && s.Days * pixelsPerDay >= AMinPixels) {
      step = &s;
      break;
    }
  if (!step) return false;
  const AnsiString format = ASource->DateTimeFormat.empty() ? AnsiString(step->Format) : ASource->DateTimeFormat;
  auto add = [&](Double AValue) { AValues.push_back({AValue, FormatDateTime(format, AValue)}); };
  const Double tolerance = 1e-9 * std::max(1.0, std::abs(A1));
  if (step->Unit == dtsMonth || step->Unit == dtsQuarter || step->Unit == dtsYear) {
    // Whole months from the first of a month (quarters from January,
    // April ...; years from a multiple of the count).
    const Integer months = step->Unit == dtsYear ? 12 * step->Count : (step->Unit == dtsQuarter ? 3 : 1) * step->Count;
    Word y = 0, m = 0, d = 0;
    DecodeDate(A0, y, m, d);
    Integer index = y * 12 + (m - 1);
    index = (index + months - 1) / months * months;
    for (Integer i = 0; i < 1000; ++i, index += months) {
      TDateTime date = 0;
      if (!TryEncodeDate(static_cast<Word>(index / 12), static_cast<Word>(index % 12 + 1), 1, date)) break;
      if (date > A1 + tolerance) break;
      if (date >= A0 - tolerance) add(date);
    }
    return true;
  }
  // Steps of fixed length, from midnight (weeks from a Monday: day 2 is
  // Monday, 1 January 1900).
  const Double length = step->Days;
  const Double origin = step->Unit == dtsWeek ? 2 : 0;
  const Double first = origin + std::ceil((A0 - origin) / length - 1e-9) * length;
  for (Integer i = 0; i < 1000; ++i) {
    const Double v = first + i * length;
    if (v > A1 + tolerance) break;
    add(v);
  }
  return true;
}

std::vector<TAxisMark> AxisMarks(TChartAxis* AAxis, Double AGMin, Double AGMax, Integer ALength) {
  std::vector<TAxisMark> marks;
  TCustomChartSource* source = AAxis->Marks()->Source();
  // An interval source among the marks' settings gives its own intervals;
  // another source its items' places on the axis.
  const auto* intervalSource = dynamic_cast<const TIntervalChartSource*>(source);
  if (source && !intervalSource) {
    const Double lo = std::min(AGMin, AGMax), hi = std::max(AGMin, AGMax);
    const Double tolerance = (hi - lo) * 1e-9;
    const Integer count = std::min(source->Count(), kMaxSourceMarks);
    const Integer yIndex = AAxis->Marks()->YIndex;
    for (Integer i = 0; i < count; ++i) {
      const TChartDataItem& item = source->Item(i);
      const Double value = AAxis->IsVertical() ? item.GetY(yIndex) : item.X;
      const Double g = AAxis->AxisToGraph(value);
      if (!Finite(g) || g < lo - tolerance || g > hi + tolerance) continue;
      TAxisMark mark{g, value, item.Text};
      mark.FromSource = true;
      marks.push_back(std::move(mark));
    }
    return marks;
  }
  const TChartAxisIntervalParams* params = intervalSource ? intervalSource->Params() : AAxis->Intervals();
  const Double minPixels = std::max(params->MinLength, params->MaxLength * 4 / 5);
  const std::vector<Double> steps = NiceSteps(params);
  const bool integer = params->Options.Contains(aipInteger);
  if (const auto* dated = dynamic_cast<const TDateTimeIntervalChartSource*>(intervalSource)) {
    Double a0 = AAxis->GraphToAxis(AGMin), a1 = AAxis->GraphToAxis(AGMax);
    if (a1 < a0) std::swap(a0, a1);
    std::vector<std::pair<Double, AnsiString>> values;
    if (DateTimeValues(dated, a0, a1, ALength, minPixels, values)) {
      for (auto& [value, text] : values) {
        const Double g = AAxis->AxisToGraph(value);
        if (Finite(g)) marks.push_back({g, value, std::move(text), true});
      }
      return marks;
    }
  }
  if (HasLogTransform(AAxis) && AGMax - AGMin >= 2) {
    // Whole powers of the base: steps of at least 1 in graph coordinates.
    std::vector<Double> graph = NiceValues(AGMin, AGMax, ALength, minPixels, {1.0, 2.0, 5.0}, true);
    for (Double g : graph) marks.push_back({g, AAxis->GraphToAxis(g), {}});
  } else if (HasLogTransform(AAxis) && AGMax > AGMin) {
    // Less than two decades: the values 1, 2 and 5 of each decade that lie
    // far enough apart on the axis.
    Double a0 = AAxis->GraphToAxis(AGMin), a1 = AAxis->GraphToAxis(AGMax);
    if (a1 < a0) std::swap(a0, a1);
    if (a0 > 0 && Finite(a0) && Finite(a1)) {
      const Double pixelsPerGraph = ALength / (AGMax - AGMin);
      Double last = -std::numeric_limits<Double>::infinity();
      for (Integer k = static_cast<Integer>(std::floor(std::log10(a0))); k <= std::ceil(std::log10(a1)) && k < 400; ++k)
        for (Double m : {1.0, 2.0, 5.0}) {
          const Double v = m * std::pow(10.0, k);
          if (v < a0 * (1 - 1e-9) || v > a1 * (1 + 1e-9)) continue;
          const Double g = AAxis->AxisToGraph(v);
          if (!Finite(g) || (g - last) * pixelsPerGraph < minPixels) continue;
          marks.push_back({g, v, {}});
          last = g;
        }
    }
  } else {
    Double a0 = AAxis->GraphToAxis(AGMin), a1 = AAxis->GraphToAxis(AGMax);
    if (a1 < a0) std::swap(a0, a1);
    for (Double v : NiceValues(a0, a1, ALength, minPixels, steps, integer)) {
      const Double g = AAxis->AxisToGraph(v);
      if (Finite(g)) marks.push_back({g, v, {}});
    }
  }
  return marks;
}

// The texts of the marks (OnMarkToText runs for each).
void MarkTexts(TChartAxis* AAxis, std::vector<TAxisMark>& AMarks) {
  const TChartRange* range = AAxis->Marks()->Range();
  for (TAxisMark& m : AMarks) {
    if ((range->UseMin && m.Value < range->Min) || (range->UseMax && m.Value > range->Max)) {
      m.Text.clear();
      continue;
    }
    if (m.FromSource)
      m.Text = AAxis->MarkToText(m.Value, m.Text);
    else if (!m.Dated)
      m.Text = AAxis->MarkToText(m.Value);
    else if (AAxis->OnMarkToText)
      AAxis->OnMarkToText(m.Text, m.Value);
  }
}

// The text lines of a title.
std::vector<AnsiString> TitleLines(const TChartTitle* ATitle) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < ATitle->Text()->Count(); ++i) lines.push_back(ATitle->Text()->Strings(i));
  return lines;
}

Integer TitleHeight(TCanvas* ACanvas, const TChartTitle* ATitle) {
  if (!ATitle->Visible() || ATitle->Text()->Count() == 0) return 0;
  ACanvas->Font()->Assign(ATitle->Font());
  Integer h = 0;
  for (const AnsiString& line : TitleLines(ATitle)) h += ACanvas->TextHeight(line.empty() ? AnsiString(" ") : line);
  return h + 2 * ATitle->Margin;
}

void DrawTitle(TCanvas* ACanvas, const TChartTitle* ATitle, const TRect& ARect, Integer ATop) {
  ACanvas->Font()->Assign(ATitle->Font());
  ACanvas->Brush()->SetStyle(bsClear);
  Integer y = ATop + ATitle->Margin;
  for (const AnsiString& line : TitleLines(ATitle)) {
    const TSize size = ACanvas->TextExtent(line.empty() ? AnsiString(" ") : line);
    Integer x = ARect.Left + (ARect.Right - ARect.Left - size.cx) / 2;
    if (ATitle->Alignment == taLeftJustify) x = ARect.Left + ATitle->Margin;
    if (ATitle->Alignment == taRightJustify) x = ARect.Right - ATitle->Margin - size.cx;
    ACanvas->TextOut(x, y, line);
    y += size.cy;
  }
}

// Text drawn centred at a point, turned by the font's orientation.
void CenteredText(TCanvas* ACanvas, Integer AX, Integer AY, const AnsiString& AText) {
  const TSize size = ACanvas->TextExtent(AText);
  if (ACanvas->Font()->Orientation() == 900)
    ACanvas->TextOut(AX - size.cy / 2, AY + size.cx / 2, AText);
  else
    ACanvas->TextOut(AX - size.cx / 2, AY - size.cy / 2, AText);
}

// Space the axis takes outside the plot: ticks, labels and title.
struct TAxisLayout {
  TChartAxis* Axis = nullptr;
  std::vector<TAxisMark> Marks;
  Integer LabelSize = 0;  // widest label (vertical axes) or label height
  Integer TitleSize = 0;
  Integer Size() const {
    return Axis->TickLength + (LabelSize > 0 ? LabelSize + 4 : 0) + (TitleSize > 0 ? TitleSize + 4 : 0);
  }
};

void MeasureAxis(TCanvas* ACanvas, TAxisLayout& ALayout) {
  TChartAxis* axis = ALayout.Axis;
  ALayout.LabelSize = 0;
  if (axis->Marks()->Visible()) {
    ACanvas->Font()->Assign(axis->Marks()->LabelFont());
    for (const TAxisMark& m : ALayout.Marks) {
      if (m.Text.empty()) continue;
      const TSize size = ACanvas->TextExtent(m.Text);
      ALayout.LabelSize = std::max<Integer>(ALayout.LabelSize, axis->IsVertical() ? size.cx : size.cy);
    }
  }
  ALayout.TitleSize = 0;
  if (axis->Title()->Visible() && !axis->Title()->Caption.empty()) {
    ACanvas->Font()->Assign(axis->Title()->LabelFont());
    const TSize size = ACanvas->TextExtent(axis->Title()->Caption);
    const bool turned = axis->Title()->LabelFont()->Orientation() == 900 || axis->Title()->LabelFont()->Orientation() == 2700;
    ALayout.TitleSize = axis->IsVertical() ? (turned ? size.cy : size.cx) : (turned ? size.cx : size.cy);
  }
}

}  // namespace

// --- The paint context ---

Double TChartPaintContext::XToPixel(Double AX) const {
  const Double span = GXMax - GXMin;
  Double t = span > 0 ? (AX - GXMin) / span : 0.5;
  if (XInverted) t = 1 - t;
  return Inner.Left + t * (Inner.Right - 1 - Inner.Left);
}

Double TChartPaintContext::YToPixel(Double AY) const {
  const Double span = GYMax - GYMin;
  Double t = span > 0 ? (AY - GYMin) / span : 0.5;
  if (YInverted) t = 1 - t;
  return Inner.Bottom - 1 - t * (Inner.Bottom - 1 - Inner.Top);
}

Double TChartPaintContext::PixelToX(Double APixel) const {
  const Double length = Inner.Right - 1 - Inner.Left;
  Double t = length > 0 ? (APixel - Inner.Left) / length : 0.5;
  if (XInverted) t = 1 - t;
  return GXMin + t * (GXMax - GXMin);
}

Double TChartPaintContext::PixelToY(Double APixel) const {
  const Double length = Inner.Bottom - 1 - Inner.Top;
  Double t = length > 0 ? (Inner.Bottom - 1 - APixel) / length : 0.5;
  if (YInverted) t = 1 - t;
  return GYMin + t * (GYMax - GYMin);
}

void TChartPaintContext::SetPen(const TPen* APen, TColor AColor) const {
  TPen* pen = Canvas->Pen();
  if (APen) pen->Assign(const_cast<TPen*>(APen));
  if (auto* chartPen = dynamic_cast<const TChartPen*>(APen); chartPen && !chartPen->Visible()) pen->SetStyle(psClear);
  if (AColor != clTAColor) pen->SetColor(AColor);
  // Lines of one pixel are drawn pixel by pixel on images; a vector surface
  // strokes them as paths.
  if (Vector && pen->Width() <= 1 && pen->Style() == psSolid) pen->SetStyle(psInsideFrame);
}

void TChartPaintContext::SetBrush(const TBrush* ABrush, TColor AColor) const {
  TBrush* brush = Canvas->Brush();
  if (ABrush) brush->Assign(const_cast<TBrush*>(ABrush));
  if (AColor != clTAColor) brush->SetColor(AColor);
}

void TChartPaintContext::Line(Integer X1, Integer Y1, Integer X2, Integer Y2) const {
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
  if (!Vector && Canvas->Pen()->Style() == psSolid && Canvas->Pen()->Width() <= 1 && Canvas->Pen()->Mode() == pmCopy)
    Canvas->SetPixel(X2, Y2, Canvas->Pen()->Color());
}

// --- Series ---

void TCustomChartSeries::DrawLegendSymbol(TChartPaintContext& AContext, const TRect& ARect, const TLegendItem& AItem) {
  AContext.SetPen(nullptr, clBlack);
  AContext.Canvas->Pen()->SetStyle(AContext.Vector ? psInsideFrame : psSolid);
  AContext.Canvas->Pen()->SetWidth(1);
  AContext.SetBrush(nullptr, AItem.Color);
  AContext.Canvas->Brush()->SetStyle(bsSolid);
  AContext.Canvas->Rectangle(ARect);
}

void TChartSeries::DrawMarks(TChartPaintContext& AContext, const std::vector<std::pair<Integer, TPoint>>& APoints) {
  if (!FMarks->Visible() || FMarks->Style == smsNone || FMarks->Format.empty()) return;
  TCanvas* c = AContext.Canvas;
  c->Font()->Assign(FMarks->LabelFont());
  Integer lastRight = std::numeric_limits<Integer>::min();
  const Double total = APoints.empty() ? 0.0 : GetSource()->ValuesTotal();
  for (const auto& [index, at] : APoints) {
    // A label centred left of the previous one's end would cover it: not
    // even formatted, so a paint formats a few labels per pixel column.
    if (at.X < lastRight) continue;
    AnsiString text;
    try {
      text = MarkText(index, total);
    } catch (const RaisedException&) {
      continue;
    }
    if (text.empty()) continue;
    const TSize size = c->TextExtent(text);
    const Integer left = at.X - size.cx / 2 - 2, top = at.Y - FMarks->Distance - size.cy - 2;
    // Labels that would cover the one before are left out.
    if (left < lastRight) continue;
    lastRight = left + size.cx + 4;
    if (FMarks->LinkPen()->Shows()) {
      AContext.SetPen(FMarks->LinkPen());
      AContext.Line(at.X, at.Y, at.X, top + size.cy + 2);
    }
    AContext.SetBrush(FMarks->LabelBrush());
    AContext.SetPen(FMarks->Frame());
    if (c->Brush()->Style() != bsClear || FMarks->Frame()->Shows()) c->Rectangle(left, top, left + size.cx + 4, top + size.cy + 4);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(left + 2, top + 2, text);
  }
}

void TSeriesPointer::Draw(TCanvas* ACanvas, TPoint ACenter, TColor AColor) const {
  ACanvas->Brush()->Assign(FBrush);
  if (AColor != clTAColor) ACanvas->Brush()->SetColor(AColor);
  ACanvas->Pen()->Assign(FPen);
  if (!FPen->Visible()) ACanvas->Pen()->SetStyle(psClear);
  const Integer x = ACenter.X, y = ACenter.Y, h = HorizSize, v = VertSize;
  switch (Style) {
    case psNone: break;
    case psCircle: ACanvas->Ellipse(x - h, y - v, x + h + 1, y + v + 1); break;
    case psCross:
      ACanvas->MoveTo(x - h, y), ACanvas->LineTo(x + h + 1, y);
      ACanvas->MoveTo(x, y - v), ACanvas->LineTo(x, y + v + 1);
      break;
    case psDiagCross:
      ACanvas->MoveTo(x - h, y - v), ACanvas->LineTo(x + h + 1, y + v + 1);
      ACanvas->MoveTo(x - h, y + v), ACanvas->LineTo(x + h + 1, y - v - 1);
      break;
    case psDiamond: ACanvas->Polygon({{x, y - v}, {x + h, y}, {x, y + v}, {x - h, y}}); break;
    case psTriangle: ACanvas->Polygon({{x, y - v}, {x + h, y + v}, {x - h, y + v}}); break;
    case psDownTriangle: ACanvas->Polygon({{x, y + v}, {x + h, y - v}, {x - h, y - v}}); break;
    case psPoint: ACanvas->SetPixel(x, y, ACanvas->Brush()->Color()); break;
    default: ACanvas->Rectangle(x - h, y - v, x + h + 1, y + v + 1); break;
  }
}

void TLineSeries::DrawLegendSymbol(TChartPaintContext& AContext, const TRect& ARect, const TLegendItem&) {
  const Integer y = (ARect.Top + ARect.Bottom) / 2;
  if (LineType != ltNone) {
    AContext.SetPen(FLinePen);
    AContext.Line(ARect.Left, y, ARect.Right - 1, y);
  }
  if (ShowPoints || FPointer->Visible()) FPointer->Draw(AContext.Canvas, {(ARect.Left + ARect.Right) / 2, y}, clTAColor);
}

void TLineSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const Integer n = source->Count();
  const TGraphAxes axes = AxesOf(this);
  TCanvas* c = AContext.Canvas;
  SegmentsDrawn = 0;
  std::vector<std::pair<Integer, TPoint>> points;
  const bool pointers = ShowPoints || FPointer->Visible();
  const bool marks = Marks()->Visible() && Marks()->Style != smsNone;
  const Integer levels = std::max(1, LevelCount());
  const Integer depth = std::clamp(Depth, 0, 1000);
  Integer level = 0;
  auto pixelOf = [&](Integer AIndex, TPoint& APoint) {
    const TChartDataItem& item = source->Item(AIndex);
    Double gx = 0, gy = 0;
    if (!axes.Place(item.X, levels == 1 ? item.Y : LevelY(item, level), gx, gy)) return false;
    APoint = {ClampPixel(AContext.XToPixel(gx)), ClampPixel(AContext.YToPixel(gy))};
    return true;
  };
  // Each level a line of its own, in its style's pen.
  for (level = 0; level < levels; ++level) {
    AContext.SetPen(FLinePen);
    ApplyStyle(AContext, StyleOf(level));
    const bool lines = LineType != ltNone && c->Pen()->Style() != psClear;
    // Seen in depth: each segment with a band going back Depth pixels, in a
    // darker shade of the pen.
    const TColor side = Shaded(c->Pen()->Color(), 0.7);
    const TPenStyle style = c->Pen()->Style();
    auto segment = [&](Integer X1, Integer Y1, Integer X2, Integer Y2) {
      if (depth > 0) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(side);
        c->Pen()->SetStyle(psClear);
        c->Polygon({{X1, Y1}, {X2, Y2}, {X2 + depth, Y2 - depth}, {X1 + depth, Y1 - depth}});
        c->Pen()->SetStyle(style);
      }
      AContext.Line(X1, Y1, X2, Y2);
    };
    if (lines && LineType == ltFromPrevious) {
      // Points of one pixel column make one vertical run: the line enters it
      // at its first point, covers its lowest to highest, leaves at its last.
      bool open = false, have = false;
      TPoint prev{};
      Integer col = 0, first = 0, last = 0, low = 0, high = 0;
      auto flush = [&] {
        if (!have) return;
        if (open) {
          segment(prev.X, prev.Y, col, first);
          ++SegmentsDrawn;
        }
        if (low != high) {
          segment(col, low, col, high);
          ++SegmentsDrawn;
        }
        prev = {col, last};
        open = true;
        have = false;
      };
      for (Integer i = 0; i < n; ++i) {
        TPoint p;
        if (!pixelOf(i, p)) {
          flush();
          open = false;
          continue;
        }
        if (have && p.X == col) {
          last = p.Y, low = std::min(low, p.Y), high = std::max(high, p.Y);
          continue;
        }
        flush();
        have = true;
        col = p.X, first = last = low = high = p.Y;
      }
      flush();
      if (SegmentsDrawn == 0 && open) c->SetPixel(prev.X, prev.Y, c->Pen()->Color());
    } else if (lines) {
      bool open = false;
      TPoint prev{};
      TPoint origin{ClampPixel(AContext.XToPixel(axes.GX(0))), ClampPixel(AContext.YToPixel(axes.GY(0)))};
      for (Integer i = 0; i < n; ++i) {
        TPoint p;
        if (!pixelOf(i, p)) {
          open = false;
          continue;
        }
        switch (LineType) {
          case ltFromOrigin: segment(origin.X, origin.Y, p.X, p.Y); break;
          case ltStepXY:
          case ltStepCenterXY:
            if (open) {
              const Integer mid = LineType == ltStepXY ? p.X : (prev.X + p.X) / 2;
              segment(prev.X, prev.Y, mid, prev.Y);
              segment(mid, prev.Y, mid, p.Y);
              segment(mid, p.Y, p.X, p.Y);
            }
            break;
          case ltStepYX:
          case ltStepCenterYX:
            if (open) {
              const Integer mid = LineType == ltStepYX ? p.Y : (prev.Y + p.Y) / 2;
              segment(prev.X, prev.Y, prev.X, mid);
              segment(prev.X, mid, p.X, mid);
              segment(p.X, mid, p.X, p.Y);
            }
            break;
          default: break;
        }
        ++SegmentsDrawn;
        prev = p;
        open = true;
      }
    }
  }
  level = 0;
  if (pointers || marks) {
    for (Integer i = 0; i < n; ++i) {
      TPoint p;
      if (!pixelOf(i, p)) continue;
      if (pointers) {
        const TChartColor color = source->Item(i).Color;
        FPointer->Draw(c, p, color == clTAColor ? clTAColor : color);
      }
      if (marks) points.push_back({i, p});
    }
  }
  DrawMarks(AContext, points);
}

Double TChartSeries::LeastXGap(bool AGraph) const {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AGraph ? AxesOf(this) : TGraphAxes();
  const Integer n = source->Count();
  Double least = std::numeric_limits<Double>::infinity();
  Double prev = std::numeric_limits<Double>::quiet_NaN();
  for (Integer i = 0; i < n; ++i) {
    const Double x = axes.GX(source->Item(i).X);
    if (!Finite(x)) continue;
    if (Finite(prev) && std::abs(x - prev) > 0) least = std::min(least, std::abs(x - prev));
    prev = x;
  }
  return Finite(least) ? least : 1.0;
}

void TBarSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count(), levels = std::max(1, LevelCount());
  const Double gap = LeastXGap(true);
  const Double width = gap * std::clamp(BarWidthPercent, 1, 100) / 100.0;
  const Double offset = gap * BarOffsetPercent / 100.0;
  const bool marks = Marks()->Visible() && Marks()->Style != smsNone;
  Double zero = axes.GY(UseZeroLevel ? ZeroLevel : 0);
  if (!Finite(zero)) zero = AContext.GYMin;
  const Integer depth = std::clamp(Depth, 0, 1000);
  std::vector<std::pair<Integer, TPoint>> points;
  // Bars on the same pixel columns in the same colour reach the canvas as
  // one rectangle over all of them.
  TRect pending{};
  TColor pendingColor = clTAColor;
  bool have = false;
  const TChartStyle* style = nullptr;
  auto flush = [&] {
    if (!have) return;
    have = false;
    AContext.SetBrush(FBarBrush, pendingColor);
    AContext.SetPen(FBarPen);
    ApplyStyle(AContext, style);
    const TRect& p = pending;
    if (depth > 0) {
      // The top and the right side, going back by Depth pixels, in darker
      // shades of the front.
      const TColor front = AContext.Canvas->Brush()->Color();
      AContext.Canvas->Brush()->SetColor(Shaded(front, 0.8));
      AContext.Canvas->Polygon({{p.Left, p.Top}, {p.Left + depth, p.Top - depth}, {p.Right + depth, p.Top - depth},
                                {p.Right, p.Top}});
      AContext.Canvas->Brush()->SetColor(Shaded(front, 0.6));
      AContext.Canvas->Polygon({{p.Right, p.Top}, {p.Right + depth, p.Top - depth},
                                {p.Right + depth, p.Bottom - depth}, {p.Right, p.Bottom}});
      AContext.Canvas->Brush()->SetColor(front);
    }
    AContext.Canvas->Rectangle(p.Left, p.Top, p.Right + 1, p.Bottom + 1);
  };
  for (Integer k = 0; k < levels; ++k) {
    style = StyleOf(k);
    for (Integer i = 0; i < n; ++i) {
      const TChartDataItem& item = source->Item(i);
      const Double gx = axes.GX(item.X);
      const Double y = levels == 1 ? item.Y : LevelY(item, k);
      const Double gy = axes.GY(y);
      // A stacked level stands on the one below it.
      Double gb = zero;
      if (k > 0 && IsStacked()) {
        const Double below = LevelY(item, k - 1);
        gb = axes.GY(below);
      }
      if (!Finite(gx) || !Finite(gy) || !Finite(gb)) continue;
      Integer l = ClampPixel(AContext.XToPixel(gx + offset - width / 2));
      Integer r = ClampPixel(AContext.XToPixel(gx + offset + width / 2));
      Integer t = ClampPixel(AContext.YToPixel(gy)), b = ClampPixel(AContext.YToPixel(gb));
      if (l > r) std::swap(l, r);
      if (t > b) std::swap(t, b);
      const TColor color = k == 0 ? ColorOf(i) : clTAColor;
      if (have && l == pending.Left && r == pending.Right && color == pendingColor) {
        pending.Top = std::min(pending.Top, t), pending.Bottom = std::max(pending.Bottom, b);
      } else {
        flush();
        pending = {l, t, r, b}, pendingColor = color, have = true;
      }
      if (marks && k == 0) points.push_back({i, {(l + r) / 2, ClampPixel(AContext.YToPixel(gy))}});
    }
    flush();
  }
  DrawMarks(AContext, points);
}

void TAreaSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  Double zero = UseZeroLevel ? axes.GY(ZeroLevel) : AContext.GYMin;
  if (!Finite(zero)) zero = AContext.GYMin;
  const Integer base = ClampPixel(AContext.YToPixel(zero));
  const bool marks = Marks()->Visible() && Marks()->Style != smsNone;
  if (const Integer levels = std::max(1, LevelCount()); levels > 1) {
    DrawLevels(AContext, levels, zero);
    return;
  }
  std::vector<TPoint> run;
  std::vector<std::pair<Integer, TPoint>> points;
  const Integer depth = std::clamp(Depth, 0, 1000);
  auto flush = [&] {
    if (run.size() >= 2) {
      std::vector<TPoint> shape = run;
      shape.push_back({run.back().X, base});
      shape.push_back({run.front().X, base});
      AContext.SetBrush(FAreaBrush);
      AContext.Canvas->Pen()->SetStyle(psClear);
      if (depth > 0) {
        // Seen in depth: the area again Depth pixels back, and its top
        // going back, in darker shades.
        const TColor front = AContext.Canvas->Brush()->Color();
        std::vector<TPoint> back = shape;
        for (TPoint& p : back) p.X += depth, p.Y -= depth;
        AContext.Canvas->Brush()->SetColor(Shaded(front, 0.6));
        AContext.Canvas->Polygon(back);
        AContext.Canvas->Brush()->SetColor(Shaded(front, 0.8));
        for (std::size_t k = 1; k < run.size(); ++k)
          AContext.Canvas->Polygon({run[k - 1], run[k], {run[k].X + depth, run[k].Y - depth},
                                    {run[k - 1].X + depth, run[k - 1].Y - depth}});
        AContext.Canvas->Brush()->SetColor(front);
      }
      AContext.Canvas->Polygon(shape);
      AContext.SetPen(FAreaContourPen);
      if (AContext.Canvas->Pen()->Style() != psClear)
        for (std::size_t k = 1; k < run.size(); ++k) AContext.Line(run[k - 1].X, run[k - 1].Y, run[k].X, run[k].Y);
      AContext.SetPen(FAreaLinesPen);
      if (AContext.Canvas->Pen()->Style() != psClear)
        for (const TPoint& p : run) AContext.Line(p.X, p.Y, p.X, base);
    }
    run.clear();
  };
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    Double gx = 0, gy = 0;
    if (!axes.Place(item.X, item.Y, gx, gy)) {
      flush();
      continue;
    }
    const TPoint p{ClampPixel(AContext.XToPixel(gx)), ClampPixel(AContext.YToPixel(gy))};
    if (!run.empty() && ConnectType != ctLine) {
      if (ConnectType == ctStepXY)
        run.push_back({p.X, run.back().Y});
      else
        run.push_back({run.back().X, p.Y});
    }
    // Points of one pixel column add nothing to the outline but its extremes.
    if (run.size() >= 2 && run.back().X == p.X && run[run.size() - 2].X == p.X) {
      TPoint& a = run[run.size() - 2];
      TPoint& b = run.back();
      const Integer lo = std::min({a.Y, b.Y, p.Y}), hi = std::max({a.Y, b.Y, p.Y});
      a.Y = lo, b.Y = hi;
      if (p.Y != lo && p.Y != hi) continue;
      run.push_back(p);
      continue;
    }
    run.push_back(p);
    if (marks) points.push_back({i, p});
  }
  flush();
  DrawMarks(AContext, points);
}

void TAreaSeries::DrawLevels(TChartPaintContext& AContext, Integer ALevels, Double AZero) {
  // Each level a band over the one below it (stacked) or over the zero
  // level, filled with its style's brush, its top in the contour pen.
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  for (Integer k = 0; k < ALevels; ++k) {
    const TChartStyle* style = StyleOf(k);
    std::vector<TPoint> top, bottom;
    auto flush = [&] {
      if (top.size() >= 2) {
        std::vector<TPoint> shape = top;
        shape.insert(shape.end(), bottom.rbegin(), bottom.rend());
        AContext.SetBrush(FAreaBrush);
        ApplyStyle(AContext, style);
        AContext.Canvas->Pen()->SetStyle(psClear);
        AContext.Canvas->Polygon(shape);
        AContext.SetPen(FAreaContourPen);
        if (style && style->UsePen) AContext.SetPen(style->Pen());
        if (AContext.Canvas->Pen()->Style() != psClear)
          for (std::size_t i = 1; i < top.size(); ++i) AContext.Line(top[i - 1].X, top[i - 1].Y, top[i].X, top[i].Y);
      }
      top.clear();
      bottom.clear();
    };
    for (Integer i = 0; i < n; ++i) {
      const TChartDataItem& item = source->Item(i);
      Double gx = 0, gy = 0;
      const Double gb = k > 0 && IsStacked() ? axes.GY(LevelY(item, k - 1)) : AZero;
      if (!axes.Place(item.X, LevelY(item, k), gx, gy) || !Finite(gb)) {
        flush();
        continue;
      }
      const Integer x = ClampPixel(AContext.XToPixel(gx));
      top.push_back({x, ClampPixel(AContext.YToPixel(gy))});
      bottom.push_back({x, ClampPixel(AContext.YToPixel(gb))});
    }
    flush();
  }
}

void TManhattanSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double zero = axes.GY(0);
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx0 = axes.GX(item.X), gx1 = axes.GX(item.X + 1);
    const Double gy = axes.GY(item.Y);
    if (!Finite(gx0) || !Finite(gx1) || !Finite(gy)) continue;
    AContext.SetBrush(FBrush, ColorOf(i));
    AContext.SetPen(FPen);
    AContext.Canvas->Rectangle(ClampPixel(AContext.XToPixel(gx0)), ClampPixel(AContext.YToPixel(gy)),
                               ClampPixel(AContext.XToPixel(gx1)), ClampPixel(AContext.YToPixel(Finite(zero) ? zero : AContext.GYMin)));
  }
}

void TCustomPieSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const Integer n = source->Count();
  Double total = 0;
  for (Integer i = 0; i < n; ++i) {
    const Double y = source->Item(i).Y;
    if (Finite(y)) total += std::abs(y);
  }
  if (!(total > 0) || !Finite(total)) return;
  TCanvas* c = AContext.Canvas;
  const TRect& r = AContext.Plot;
  const bool marks = Marks()->Visible() && Marks()->Style != smsNone;
  c->Font()->Assign(Marks()->LabelFont());
  Integer labelW = 0, labelH = 0;
  std::vector<AnsiString> texts(static_cast<std::size_t>(n));
  const Double valuesTotal = marks ? source->ValuesTotal() : 0.0;
  if (marks)
    for (Integer i = 0; i < n; ++i) {
      try {
        texts[static_cast<std::size_t>(i)] = MarkText(i, valuesTotal);
      } catch (const RaisedException&) {
      }
      const TSize size = c->TextExtent(texts[static_cast<std::size_t>(i)]);
      labelW = std::max<Integer>(labelW, size.cx);
      labelH = std::max<Integer>(labelH, size.cy);
    }
  // Seen in depth, the pie stands Depth pixels over its underside.
  const Integer depth = std::clamp(Depth, 0, std::max(0, (r.Bottom - r.Top) / 4));
  const Integer cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom - depth) / 2;
  Integer radius = FixedRadius > 0 ? FixedRadius
                                   : std::min((r.Right - r.Left) / 2 - (marks ? labelW + 12 : 4),
                                              (r.Bottom - r.Top - depth) / 2 - (marks ? labelH + 12 : 4));
  radius = std::max(radius, 4);
  Double angle = StartAngle * M_PI / 180;
  struct TPieLabel {
    Integer Index;
    Double Mid;
    TSize Size;
    Integer Y;  // the label's top after the layout
  };
  std::vector<TPieLabel> labels;
  // A slice from angle A1 to A2, ADown pixels below the centre, its colour
  // shaded by AShade.  The canvas runs its slices counter-clockwise from the
  // first radial point to the second.
  auto slice = [&](Integer AIndex, Double A1, Double A2, Integer ADown, Double AShade) {
    AContext.SetBrush(nullptr, Shaded(SliceColor(AIndex), AShade));
    c->Brush()->SetStyle(bsSolid);
    AContext.SetPen(FEdgePen);
    const Double far = radius * 4.0;
    const Integer y = cy + ADown;
    if (A2 - A1 >= 2 * M_PI - 1e-9) {
      c->Ellipse(cx - radius, y - radius, cx + radius + 1, y + radius + 1);
    } else {
      c->Pie(cx - radius, y - radius, cx + radius + 1, y + radius + 1, ClampPixel(cx + far * std::cos(A1)),
             ClampPixel(y - far * std::sin(A1)), ClampPixel(cx + far * std::cos(A2)), ClampPixel(y - far * std::sin(A2)));
    }
  };
  // Seen in depth: the slices' underside first, Depth pixels below.
  if (depth > 0) {
    Double at = angle;
    for (Integer i = 0; i < n; ++i) {
      const Double y = source->Item(i).Y;
      if (!Finite(y) || y == 0) continue;
      const Double span = std::abs(y) / total * 2 * M_PI;
      slice(i, at, at + span, depth, 0.6);
      at += span;
    }
  }
  for (Integer i = 0; i < n; ++i) {
    const Double y = source->Item(i).Y;
    if (!Finite(y) || y == 0) continue;
    const Double span = std::abs(y) / total * 2 * M_PI;
    const Double a1 = angle, a2 = angle + span;
    angle = a2;
    slice(i, a1, a2, 0, 1.0);
    if (marks && !texts[static_cast<std::size_t>(i)].empty()) {
      const Double mid = (a1 + a2) / 2;
      const TSize size = c->TextExtent(texts[static_cast<std::size_t>(i)]);
      labels.push_back({i, mid, size, ClampPixel(cy - (radius + 10) * std::sin(mid)) - size.cy / 2});
    }
  }
  // The labels of each side, from the top down, pushed apart where they
  // would overlap, then kept inside the plot.
  for (int side = 0; side < 2; ++side) {
    std::vector<TPieLabel*> column;
    for (TPieLabel& l : labels)
      if ((std::cos(l.Mid) >= 0) == (side == 0)) column.push_back(&l);
    std::stable_sort(column.begin(), column.end(), [](const TPieLabel* A, const TPieLabel* B) { return A->Y < B->Y; });
    Integer bottom = std::numeric_limits<Integer>::min();
    for (TPieLabel* l : column) {
      l->Y = std::max(l->Y, bottom + 4);
      bottom = l->Y + l->Size.cy;
    }
    Integer limit = r.Bottom;
    for (auto it = column.rbegin(); it != column.rend(); ++it) {
      if ((*it)->Y + (*it)->Size.cy > limit) (*it)->Y = limit - (*it)->Size.cy;
      limit = (*it)->Y - 4;
    }
  }
  for (const TPieLabel& l : labels) {
    const bool right = std::cos(l.Mid) >= 0;
    const Integer ex = ClampPixel(cx + (radius + 10) * std::cos(l.Mid));
    const Integer tx = right ? ex + 4 : ex - 4 - l.Size.cx;
    if (Marks()->LinkPen()->Shows()) {
      AContext.SetPen(nullptr, clGray);
      c->Pen()->SetStyle(AContext.Vector ? psInsideFrame : psSolid);
      c->Pen()->SetWidth(1);
      AContext.Line(ClampPixel(cx + radius * std::cos(l.Mid)), ClampPixel(cy - radius * std::sin(l.Mid)),
                    right ? tx - 2 : tx + l.Size.cx + 2, l.Y + l.Size.cy / 2);
    }
    AContext.SetBrush(Marks()->LabelBrush());
    AContext.SetPen(Marks()->Frame());
    if (c->Brush()->Style() != bsClear || Marks()->Frame()->Shows())
      c->Rectangle(tx - 2, l.Y - 2, tx + l.Size.cx + 2, l.Y + l.Size.cy + 2);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(tx, l.Y, texts[static_cast<std::size_t>(l.Index)]);
  }
}

void TBubbleSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx = axes.GX(item.X);
    const Double gy = axes.GY(item.Y);
    const Double r = std::abs(item.GetY(1));
    if (!Finite(gx) || !Finite(gy) || !Finite(r)) continue;
    const Double px = AContext.XToPixel(gx), py = AContext.YToPixel(gy);
    const Double pr = std::min(kFar, std::abs(AContext.YToPixel(gy + r) - py));
    AContext.SetBrush(FBubbleBrush, ColorOf(i));
    AContext.SetPen(FBubblePen);
    AContext.Canvas->Ellipse(ClampPixel(px - pr), ClampPixel(py - pr), ClampPixel(px + pr) + 1, ClampPixel(py + pr) + 1);
  }
}

void TBoxAndWhiskerSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double gap = LeastXGap(true);
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx = axes.GX(item.X);
    Double v[5];
    bool ok = Finite(gx);
    for (Integer k = 0; k < 5; ++k) {
      v[k] = axes.GY(item.GetY(k));
      ok = ok && Finite(v[k]);
    }
    if (!ok) continue;
    auto px = [&](Double AW) { return ClampPixel(AContext.XToPixel(gx + gap * AW)); };
    auto py = [&](Integer K) { return ClampPixel(AContext.YToPixel(v[K])); };
    const Double box = BoxWidth / 200.0, whisker = WhiskersWidth / 200.0;
    AContext.SetPen(FWhiskersPen);
    AContext.Line(px(0), py(0), px(0), py(1));
    AContext.Line(px(0), py(3), px(0), py(4));
    AContext.Line(px(-whisker), py(0), px(whisker), py(0));
    AContext.Line(px(-whisker), py(4), px(whisker), py(4));
    AContext.SetBrush(FBoxBrush, ColorOf(i));
    AContext.SetPen(FBoxPen);
    AContext.Canvas->Rectangle(px(-box), std::min(py(1), py(3)), px(box) + 1, std::max(py(1), py(3)) + 1);
    AContext.SetPen(FMedianPen);
    AContext.Line(px(-box), py(2), px(box), py(2));
  }
}

void TOpenHighLowCloseSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double gap = LeastXGap(true);
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx = axes.GX(item.X);
    auto g = [&](Integer K) { return axes.GY(item.GetY(K)); };
    const Double lo = g(YIndexLow), op = g(YIndexOpen), hi = g(YIndexHigh), cl = g(YIndexClose);
    if (!Finite(gx) || !Finite(lo) || !Finite(op) || !Finite(hi) || !Finite(cl)) continue;
    const Integer x = ClampPixel(AContext.XToPixel(gx));
    const Integer w = std::max(1, ClampPixel(std::abs(AContext.XToPixel(gx + gap * TickWidth / 100.0) - x)));
    auto py = [&](Double V) { return ClampPixel(AContext.YToPixel(V)); };
    const bool down = cl < op;
    AContext.SetPen(down && DownLinePen()->Color() != clBlack ? FDownLinePen : FLinePen);
    AContext.Line(x, py(lo), x, py(hi));
    if (Mode == mCandleStick) {
      AContext.SetBrush(down ? FDownBrush : FUpBrush);
      AContext.Canvas->Rectangle(x - w, std::min(py(op), py(cl)), x + w + 1, std::max(py(op), py(cl)) + 1);
    } else {
      AContext.Line(x - w, py(op), x, py(op));
      AContext.Line(x, py(cl), x + w, py(cl));
    }
  }
}

void TPolarSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  std::vector<TPoint> pts;
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    if (!Finite(item.X) || !Finite(item.Y)) continue;
    const Double x = OriginX + item.Y * std::cos(item.X), y = OriginY + item.Y * std::sin(item.X);
    Double gx = 0, gy = 0;
    if (!axes.Place(x, y, gx, gy)) continue;
    pts.push_back({ClampPixel(AContext.XToPixel(gx)), ClampPixel(AContext.YToPixel(gy))});
  }
  if (pts.empty()) return;
  if (Filled && pts.size() >= 3) {
    AContext.SetBrush(FBrush);
    AContext.Canvas->Pen()->SetStyle(psClear);
    AContext.Canvas->Polygon(pts);
  }
  AContext.SetPen(FLinePen);
  for (std::size_t k = 1; k < pts.size(); ++k) AContext.Line(pts[k - 1].X, pts[k - 1].Y, pts[k].X, pts[k].Y);
  if (CloseCircle && pts.size() > 2) AContext.Line(pts.back().X, pts.back().Y, pts.front().X, pts.front().Y);
}

void TConstantLine::Draw(TChartPaintContext& AContext) {
  if (!FPen->Shows()) return;
  AContext.SetPen(FPen);
  const TRect& r = AContext.Plot;
  if (LineStyle == lsHorizontal) {
    const Double g = AxesOf(this).GY(Position);
    if (!Finite(g)) return;
    const Integer y = ClampPixel(AContext.YToPixel(g));
    AContext.Line(r.Left, y, r.Right - 1, y);
  } else {
    const Double g = AxesOf(this).GX(Position);
    if (!Finite(g)) return;
    const Integer x = ClampPixel(AContext.XToPixel(g));
    AContext.Line(x, r.Top, x, r.Bottom - 1);
  }
}

void TUserDrawnSeries::Draw(TChartPaintContext& AContext) {
  if (OnDraw) OnDraw(AContext.Canvas, AContext.Plot);
}

// --- The chart ---

void TCustomChart::Paint(TCanvas* ACanvas) {
  TCustomControl::Paint(ACanvas);
  PaintInto(ACanvas, ClientRect(), FView);
  FView.Canvas = nullptr;
  if (!FDragging) return;
  // The zoom rectangle being dragged.
  TCanvasTools keep(ACanvas);
  ACanvas->Pen()->SetColor(clBlack);
  ACanvas->Pen()->SetStyle(psDot);
  ACanvas->Pen()->SetWidth(1);
  ACanvas->Pen()->SetMode(pmCopy);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Rectangle(std::min(FDragFrom.X, FDragTo.X), std::min(FDragFrom.Y, FDragTo.Y),
                     std::max(FDragFrom.X, FDragTo.X) + 1, std::max(FDragFrom.Y, FDragTo.Y) + 1);
}

void TCustomChart::PaintOnCanvas(TCanvas* ACanvas, const TRect& ARect) {
  TChartPaintContext context;
  PaintInto(ACanvas, ARect, context);
}

void TCustomChart::PaintInto(TCanvas* ACanvas, const TRect& ARect, TChartPaintContext& AContext) {
  if (!ACanvas || ARect.Right <= ARect.Left || ARect.Bottom <= ARect.Top) return;
  AContext = TChartPaintContext();
  AContext.Canvas = ACanvas;
  AContext.Chart = this;
  cairo_t* cr = ACanvas->Handle();
  if (cr) {
    const auto& L = DrawLibs();
    AContext.Vector = L.cairo_surface_get_type(L.cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE;
    L.cairo_save(cr);
    L.cairo_new_path(cr);
    L.cairo_rectangle(cr, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    L.cairo_clip(cr);
  }
  TCanvasTools keep(ACanvas);
  try {
    Draw(AContext, ARect);
  } catch (...) {
    if (cr) DrawLibs().cairo_restore(cr);
    throw;
  }
  if (cr) DrawLibs().cairo_restore(cr);
}

// --- Zooming with the mouse ---

void TCustomChart::ZoomTo(Double AXMin, Double AYMin, Double AXMax, Double AYMax) {
  if (!(AXMax > AXMin) || !(AYMax > AYMin) || !Finite(AXMax - AXMin) || !Finite(AYMax - AYMin)) return;
  FZoomExt[0] = AXMin, FZoomExt[1] = AYMin, FZoomExt[2] = AXMax, FZoomExt[3] = AYMax;
  FZoomed = true;
  StyleChanged();
}

void TCustomChart::ZoomFull() {
  if (!FZoomed) return;
  FZoomed = false;
  StyleChanged();
}

void TCustomChart::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  std::shared_ptr<TControl*> ref = Ref();
  TCustomControl::MouseDown(AButton, AShift, X, Y);
  // The script's handler may have freed the chart.
  if (!*ref) return;
  const TRect& plot = FView.Plot;
  if (AButton != mbLeft || !AllowZoom || FToolset || X < plot.Left || X >= plot.Right || Y < plot.Top ||
      Y >= plot.Bottom)
    return;
  FDragging = true;
  FDragFrom = FDragTo = {X, Y};
}

void TCustomChart::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  std::shared_ptr<TControl*> ref = Ref();
  TCustomControl::MouseMove(AShift, X, Y);
  if (!*ref || !FDragging) return;
  const TRect& plot = FView.Plot;
  FDragTo = {std::clamp(X, plot.Left, plot.Right - 1), std::clamp(Y, plot.Top, plot.Bottom - 1)};
  Invalidate();
}

void TCustomChart::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (FDragging && AButton == mbLeft) {
    FDragging = false;
    const TRect& plot = FView.Plot;
    FDragTo = {std::clamp(X, plot.Left, plot.Right - 1), std::clamp(Y, plot.Top, plot.Bottom - 1)};
    const Integer dx = FDragTo.X - FDragFrom.X, dy = FDragTo.Y - FDragFrom.Y;
    if (dx > 1 && dy > 1) {
      Double x0 = FView.PixelToX(FDragFrom.X), x1 = FView.PixelToX(FDragTo.X);
      Double y0 = FView.PixelToY(FDragFrom.Y), y1 = FView.PixelToY(FDragTo.Y);
      ZoomTo(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    } else if (std::abs(dx) > 1 || std::abs(dy) > 1) {
      ZoomFull();
    }
    // A click without a drag changes nothing.
    Invalidate();
  }
  TCustomControl::MouseUp(AButton, AShift, X, Y);
}

namespace {

// A line of the legend: a series and one of its items.
struct TLegendLine {
  TCustomChartSeries* Series;
  TCustomChartSeries::TLegendItem Item;
};

// Draws the legend of the series (in the chart's list order) at its side of
// ARect and answers the room left for the rest.
TRect DrawLegend(TChartPaintContext& AContext, TChartLegend* ALegend, const std::vector<TBasicChartSeries*>& ASeries,
                 TRect r) {
  if (!ALegend->Visible()) return r;
  TCanvas* c = AContext.Canvas;
  std::vector<TLegendLine> legend;
  for (TBasicChartSeries* s : ASeries) {
    auto* cs = dynamic_cast<TCustomChartSeries*>(s);
    if (!cs || !cs->Active() || !cs->ShowInLegend()) continue;
    std::vector<TCustomChartSeries::TLegendItem> items;
    cs->GetLegendItems(items);
    for (auto& item : items) legend.push_back({cs, item});
  }
  if (ALegend->Inverted) std::reverse(legend.begin(), legend.end());
  if (legend.empty()) return r;
  c->Font()->Assign(ALegend->Font());
  Integer textW = 0, lineH = 0;
  for (const auto& line : legend) {
    const TSize size = c->TextExtent(line.Item.Text.empty() ? AnsiString(" ") : line.Item.Text);
    textW = std::max<Integer>(textW, size.cx);
    lineH = std::max<Integer>(lineH, size.cy);
  }
  const Integer w = 2 * ALegend->MarginX + ALegend->SymbolWidth + ALegend->Spacing + textW;
  const Integer h =
      2 * ALegend->MarginY + static_cast<Integer>(legend.size()) * (lineH + ALegend->Spacing) - ALegend->Spacing;
  const TLegendAlignment a = ALegend->Alignment;
  const bool left = a == laTopLeft || a == laCenterLeft || a == laBottomLeft;
  const bool right = a == laTopRight || a == laCenterRight || a == laBottomRight;
  Integer top = r.Top;
  if (a == laCenterLeft || a == laCenterRight) top = (r.Top + r.Bottom - h) / 2;
  if (a == laBottomLeft || a == laBottomRight) top = r.Bottom - h;
  TRect legendRect{};
  if (right) {
    legendRect = {r.Right - w, top, r.Right, top + h};
    r.Right -= w + ALegend->Spacing * 2;
  } else if (left) {
    legendRect = {r.Left, top, r.Left + w, top + h};
    r.Left += w + ALegend->Spacing * 2;
  } else if (a == laTopCenter) {
    legendRect = {(r.Left + r.Right - w) / 2, r.Top, (r.Left + r.Right + w) / 2, r.Top + h};
    r.Top += h + ALegend->Spacing * 2;
  } else {
    legendRect = {(r.Left + r.Right - w) / 2, r.Bottom - h, (r.Left + r.Right + w) / 2, r.Bottom};
    r.Bottom -= h + ALegend->Spacing * 2;
  }
  AContext.SetBrush(ALegend->BackgroundBrush());
  AContext.SetPen(ALegend->Frame());
  c->Rectangle(legendRect);
  Integer y = legendRect.Top + ALegend->MarginY;
  for (const auto& line : legend) {
    const TRect symbol{legendRect.Left + ALegend->MarginX, y + 1,
                       legendRect.Left + ALegend->MarginX + ALegend->SymbolWidth, y + lineH - 1};
    line.Series->DrawLegendSymbol(AContext, symbol, line.Item);
    c->Font()->Assign(ALegend->Font());
    c->Brush()->SetStyle(bsClear);
    c->TextOut(symbol.Right + ALegend->Spacing, y, line.Item.Text);
    y += lineH + ALegend->Spacing;
  }
  return r;
}

// The extent of the data of the series in graph coordinates; false when no
// series has bounds.  ARadialOnly: every series is radial (a pie, a polar
// series) or there is none.
bool SeriesExtent(const std::vector<TBasicChartSeries*>& series, Double ext[4], bool& ARadialOnly) {
  ARadialOnly = !series.empty();
  bool have = false;
  for (TBasicChartSeries* s : series) {
    if (s->IsRadial()) continue;
    ARadialOnly = false;
    auto* cs = dynamic_cast<TCustomChartSeries*>(s);
    Double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!s->GetBounds(x0, x1, y0, y1)) continue;
    const TGraphAxes axes = cs ? AxesOf(cs) : TGraphAxes();
    if (axes.X && axes.X->Transformations()) axes.X->Transformations()->UpdateBounds(x0, x1);
    if (axes.Y && axes.Y->Transformations()) axes.Y->Transformations()->UpdateBounds(y0, y1);
    Double g[4] = {axes.GX(x0), axes.GY(y0), axes.GX(x1), axes.GY(y1)};
    if (g[0] > g[2]) std::swap(g[0], g[2]);
    if (g[1] > g[3]) std::swap(g[1], g[3]);
    // A transformation without a place for some values (a logarithm of 0):
    // the bounds of the values that have one.
    auto* chartSeries = dynamic_cast<TChartSeries*>(s);
    if (chartSeries && (!Finite(g[0]) || !Finite(g[1]) || !Finite(g[2]) || !Finite(g[3]))) {
      TCustomChartSource* source = chartSeries->GetSource();
      bool any = false;
      for (Integer i = 0; i < source->Count(); ++i) {
        const TChartDataItem& item = source->Item(i);
        Double gx = 0, gy = 0;
        if (!axes.Place(item.X, item.Y, gx, gy)) continue;
        if (!any) g[0] = g[2] = gx, g[1] = g[3] = gy, any = true;
        g[0] = std::min(g[0], gx), g[2] = std::max(g[2], gx), g[1] = std::min(g[1], gy), g[3] = std::max(g[3], gy);
      }
      if (!any) continue;
    }
    if (!have) {
      std::copy(g, g + 4, ext);
      have = true;
    } else {
      ext[0] = std::min(ext[0], g[0]), ext[1] = std::min(ext[1], g[1]);
      ext[2] = std::max(ext[2], g[2]), ext[3] = std::max(ext[3], g[3]);
    }
  }
  return have;
}

// An extent fit to be drawn: finite, in order, not empty (a single value
// gets room round it), widened by APercentage of its size.
void WidenExtent(Double ext[4], Double APercentage) {
  for (int k = 0; k < 2; ++k) {
    Double& lo = ext[k];
    Double& hi = ext[k + 2];
    if (!Finite(lo) || !Finite(hi)) lo = 0, hi = 1;
    if (lo > hi) std::swap(lo, hi);
    if (hi - lo <= std::abs(hi) * 1e-12) {
      const Double d = lo == 0 ? 1 : std::abs(lo) * 0.1;
      lo -= d, hi += d;
    }
    if (APercentage != 0) {
      const Double d = (hi - lo) * APercentage / 100.0;
      lo -= d, hi += d;
    }
  }
}

// The series in their order, clipped to the plot.
void DrawSeriesClipped(TChartPaintContext& AContext, const std::vector<TBasicChartSeries*>& series,
                       const TRect& plot) {
  cairo_t* cr = AContext.Canvas->Handle();
  const auto& L = DrawLibs();
  if (cr) {
    L.cairo_save(cr);
    L.cairo_new_path(cr);
    L.cairo_rectangle(cr, plot.Left, plot.Top, plot.Right - plot.Left, plot.Bottom - plot.Top);
    L.cairo_clip(cr);
  }
  try {
    for (TBasicChartSeries* s : series) s->Draw(AContext);
  } catch (...) {
    if (cr) L.cairo_restore(cr);
    throw;
  }
  if (cr) L.cairo_restore(cr);
}

// Measures the visible axes round the room r for the extent ext and answers
// the plot: the room left inside them.
TRect LayOutAxes(TCanvas* c, std::vector<TAxisLayout>& axes, const TRect& r, const Double ext[4]) {
  TRect plot = r;
  for (int pass = 0; pass < 2; ++pass) {
    plot = r;
    for (TAxisLayout& layout : axes) {
      TChartAxis* axis = layout.Axis;
      const Integer length = axis->IsVertical() ? plot.Bottom - plot.Top : plot.Right - plot.Left;
      std::vector<TAxisMark> marks = AxisMarks(axis, axis->IsVertical() ? ext[1] : ext[0],
                                               axis->IsVertical() ? ext[3] : ext[2], std::max(1, length));
      // The second pass keeps the texts of marks that did not move.
      const bool same = pass > 0 && marks.size() == layout.Marks.size() &&
                        std::equal(marks.begin(), marks.end(), layout.Marks.begin(),
                                   [](const TAxisMark& A, const TAxisMark& B) { return A.Graph == B.Graph; });
      if (same) continue;
      MarkTexts(axis, marks);
      layout.Marks = std::move(marks);
      MeasureAxis(c, layout);
    }
    for (TAxisLayout& layout : axes) {
      const Integer size = layout.Size();
      switch (layout.Axis->Alignment()) {
        case calLeft: plot.Left += size; break;
        case calRight: plot.Right -= size; break;
        case calTop: plot.Top += size; break;
        case calBottom: plot.Bottom -= size; break;
      }
    }
    // Room for the first and last labels of the horizontal axes.
    if (pass == 0 && !axes.empty()) {
      const Integer half = 10;
      plot.Top = std::max(plot.Top, r.Top + half / 2);
      plot.Right = std::min(plot.Right, r.Right - half);
    }
  }
  if (!axes.empty()) {
    plot.Top = std::max(plot.Top, r.Top + 5);
    plot.Right = std::min(plot.Right, r.Right - 10);
  }
  if (plot.Right <= plot.Left) plot.Right = plot.Left + 1;
  if (plot.Bottom <= plot.Top) plot.Bottom = plot.Top + 1;
  return plot;
}

// The grid lines of the axes across the plot.
void DrawGrid(TChartPaintContext& AContext, const std::vector<TAxisLayout>& axes, const TRect& plot) {
  for (const TAxisLayout& layout : axes) {
    TChartAxis* axis = layout.Axis;
    if (!axis->Grid()->Shows()) continue;
    AContext.SetPen(axis->Grid());
    for (const TAxisMark& m : layout.Marks) {
      if (axis->IsVertical()) {
        const Integer y = ClampPixel(AContext.YToPixel(m.Graph));
        if (y >= plot.Top && y < plot.Bottom) AContext.Line(plot.Left, y, plot.Right - 1, y);
      } else {
        const Integer x = ClampPixel(AContext.XToPixel(m.Graph));
        if (x >= plot.Left && x < plot.Right) AContext.Line(x, plot.Top, x, plot.Bottom - 1);
      }
    }
  }
}

// An axis with its line, ticks, labels and title, ABase pixels outside the
// plot (the room of the axes before it at the same side).
void DrawAxis(TChartPaintContext& AContext, const TAxisLayout& layout, Integer base, const TRect& plot) {
  TCanvas* c = AContext.Canvas;
  TChartAxis* axis = layout.Axis;
  const TChartAxisAlignment align = axis->Alignment();
  const Integer tick = axis->TickLength;
  if (axis->AxisPen()->Shows()) {
    AContext.SetPen(axis->AxisPen());
    switch (align) {
      case calLeft: AContext.Line(plot.Left - base, plot.Top, plot.Left - base, plot.Bottom - 1); break;
      case calRight: AContext.Line(plot.Right - 1 + base, plot.Top, plot.Right - 1 + base, plot.Bottom - 1); break;
      case calTop: AContext.Line(plot.Left, plot.Top - base, plot.Right - 1, plot.Top - base); break;
      case calBottom: AContext.Line(plot.Left, plot.Bottom - 1 + base, plot.Right - 1, plot.Bottom - 1 + base); break;
    }
  }
  Integer lastEdge = std::numeric_limits<Integer>::min();
  for (const TAxisMark& m : layout.Marks) {
    const Double pos = axis->IsVertical() ? AContext.YToPixel(m.Graph) : AContext.XToPixel(m.Graph);
    const Integer p = ClampPixel(pos);
    if (axis->IsVertical() ? (p < plot.Top - 1 || p > plot.Bottom) : (p < plot.Left - 1 || p > plot.Right)) continue;
    c->Pen()->SetColor(axis->TickColor);
    c->Pen()->SetStyle(AContext.Vector ? psInsideFrame : psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(pmCopy);
    switch (align) {
      case calLeft: AContext.Line(plot.Left - base - tick, p, plot.Left - base + axis->TickInnerLength, p); break;
      case calRight: AContext.Line(plot.Right - 1 + base - axis->TickInnerLength, p, plot.Right - 1 + base + tick, p); break;
      case calTop: AContext.Line(p, plot.Top - base - tick, p, plot.Top - base + axis->TickInnerLength); break;
      case calBottom: AContext.Line(p, plot.Bottom - 1 + base - axis->TickInnerLength, p, plot.Bottom - 1 + base + tick); break;
    }
    if (m.Text.empty() || !axis->Marks()->Visible()) continue;
    c->Font()->Assign(axis->Marks()->LabelFont());
    c->Brush()->SetStyle(bsClear);
    const TSize size = c->TextExtent(m.Text);
    Integer x = 0, y = 0;
    switch (align) {
      case calLeft: x = plot.Left - base - tick - 4 - size.cx, y = p - size.cy / 2; break;
      case calRight: x = plot.Right + base + tick + 4, y = p - size.cy / 2; break;
      case calTop: x = p - size.cx / 2, y = plot.Top - base - tick - 2 - size.cy; break;
      case calBottom: x = p - size.cx / 2, y = plot.Bottom + base + tick + 2; break;
    }
    // A label that would cover the one before it is left out.
    const Integer from = axis->IsVertical() ? y : x;
    const Integer to = axis->IsVertical() ? y + size.cy : x + size.cx;
    bool overlaps = false;
    if (axis->IsVertical()) {
      overlaps = lastEdge != std::numeric_limits<Integer>::min() && std::abs(from - lastEdge) < size.cy;
      if (!overlaps) lastEdge = from;
    } else {
      overlaps = lastEdge != std::numeric_limits<Integer>::min() && from < lastEdge + 4;
      if (!overlaps) lastEdge = to;
    }
    if (overlaps) continue;
    c->TextOut(x, y, m.Text);
  }
  if (layout.TitleSize > 0) {
    c->Font()->Assign(axis->Title()->LabelFont());
    c->Brush()->SetStyle(bsClear);
    const Integer labels = tick + (layout.LabelSize > 0 ? layout.LabelSize + 4 : 0) + 2;
    switch (align) {
      case calLeft:
        CenteredText(c, plot.Left - base - labels - layout.TitleSize / 2, (plot.Top + plot.Bottom) / 2, axis->Title()->Caption);
        break;
      case calRight:
        CenteredText(c, plot.Right + base + labels + layout.TitleSize / 2, (plot.Top + plot.Bottom) / 2, axis->Title()->Caption);
        break;
      case calTop:
        CenteredText(c, (plot.Left + plot.Right) / 2, plot.Top - base - labels - layout.TitleSize / 2, axis->Title()->Caption);
        break;
      case calBottom:
        CenteredText(c, (plot.Left + plot.Right) / 2, plot.Bottom + base + labels + layout.TitleSize / 2, axis->Title()->Caption);
        break;
    }
  }
}

}  // namespace

void TCustomChart::Draw(TChartPaintContext& AContext, const TRect& ARect) {
  TCanvas* c = AContext.Canvas;
  // The background.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ARect);
  TRect r{ARect.Left + FMarginsExternal->Left, ARect.Top + FMarginsExternal->Top,
          ARect.Right - FMarginsExternal->Right, ARect.Bottom - FMarginsExternal->Bottom};
  // Titles.
  if (const Integer h = TitleHeight(c, FTitle)) {
    DrawTitle(c, FTitle, r, r.Top);
    r.Top += h;
  }
  if (const Integer h = TitleHeight(c, FFoot)) {
    DrawTitle(c, FFoot, r, r.Bottom - h);
    r.Bottom -= h;
  }
  // The series in their drawing order.
  std::vector<TBasicChartSeries*> series;
  for (TBasicChartSeries* s : FSeries->List())
    if (s->Active()) series.push_back(s);
  std::stable_sort(series.begin(), series.end(), [](TBasicChartSeries* A, TBasicChartSeries* B) {
    auto za = dynamic_cast<TCustomChartSeries*>(A), zb = dynamic_cast<TCustomChartSeries*>(B);
    return (za ? za->ZPosition : 0) < (zb ? zb->ZPosition : 0);
  });
  // The legend: a side bar.
  r = DrawLegend(AContext, FLegend, FSeries->List(), r);
  // The extent of the data in graph coordinates.
  Double ext[4];
  bool radialOnly = false;
  if (!SeriesExtent(series, ext, radialOnly)) ext[0] = 0, ext[1] = 0, ext[2] = 1, ext[3] = 1;
  TChartAxis* bottom = BottomAxis();
  TChartAxis* leftAxis = LeftAxis();
  auto useRange = [](TChartAxis* AAxis, Double& AMin, Double& AMax) {
    if (!AAxis) return;
    if (AAxis->Range()->UseMin) AMin = AAxis->AxisToGraph(AAxis->Range()->Min);
    if (AAxis->Range()->UseMax) AMax = AAxis->AxisToGraph(AAxis->Range()->Max);
  };
  useRange(bottom, ext[0], ext[2]);
  useRange(leftAxis, ext[1], ext[3]);
  if (FExtent->UseXMin) ext[0] = FExtent->XMin;
  if (FExtent->UseXMax) ext[2] = FExtent->XMax;
  if (FExtent->UseYMin) ext[1] = FExtent->YMin;
  if (FExtent->UseYMax) ext[3] = FExtent->YMax;
  if (FZoomed) std::copy(FZoomExt, FZoomExt + 4, ext);
  WidenExtent(ext, FZoomed ? 0 : ExpandPercentage);
  std::copy(ext, ext + 4, FExt);
  AContext.GXMin = ext[0], AContext.GYMin = ext[1], AContext.GXMax = ext[2], AContext.GYMax = ext[3];
  AContext.XInverted = bottom && bottom->Inverted;
  AContext.YInverted = leftAxis && leftAxis->Inverted;
  // The axes around the plot.
  std::vector<TAxisLayout> axes;
  if (FAxisVisible && !radialOnly)
    for (Integer i = 0; i < FAxisList->Count(); ++i) {
      TChartAxis* axis = FAxisList->Axes(i);
      if (axis->Visible()) axes.push_back({axis, {}, 0, 0});
    }
  const TRect plot = LayOutAxes(c, axes, r, ext);
  AContext.Plot = plot;
  // Series seen in depth go back up and to the right: room for them.
  Integer depth = 0;
  for (TBasicChartSeries* s : series)
    if (!s->IsRadial()) depth = std::max(depth, std::clamp(s->SeriesDepth(), 0, 1000));
  depth = std::min({depth, (plot.Right - plot.Left) / 4, (plot.Bottom - plot.Top) / 4});
  AContext.Inner = {plot.Left + FMargins->Left, plot.Top + FMargins->Top + depth, plot.Right - FMargins->Right - depth,
                    plot.Bottom - FMargins->Bottom};
  if (AContext.Inner.Right <= AContext.Inner.Left) AContext.Inner.Left = plot.Left, AContext.Inner.Right = plot.Right;
  if (AContext.Inner.Bottom <= AContext.Inner.Top) AContext.Inner.Top = plot.Top, AContext.Inner.Bottom = plot.Bottom;
  FClipRect = plot;
  // The plot's background and grid.
  if (!radialOnly) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(FBackColor);
    c->FillRect(plot);
  }
  DrawGrid(AContext, axes, plot);
  // The series, clipped to the plot.
  DrawSeriesClipped(AContext, series, plot);
  // The frame and the axes with their marks and titles.
  if (!radialOnly && FFrame->Shows()) {
    AContext.SetPen(FFrame);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(plot);
  }
  Integer offsets[4] = {0, 0, 0, 0};
  for (const TAxisLayout& layout : axes) {
    const TChartAxisAlignment align = layout.Axis->Alignment();
    DrawAxis(AContext, layout, offsets[align], plot);
    offsets[align] += layout.Size();
  }
}

void TCustomChart::SaveToFile(TClass AGraphicClass, const AnsiString& AFileName, Integer AWidth, Integer AHeight) {
  const Integer w = AWidth > 0 ? AWidth : Width(), h = AHeight > 0 ? AHeight : Height();
  TRasterImage* image = nullptr;
  if (AGraphicClass == TBitmap::StaticClass())
    image = new TBitmap();
  else if (AGraphicClass == TJpegImage::StaticClass())
    image = new TJpegImage();
  else
    image = new TPortableNetworkGraphic();
  TOwned<TRasterImage> owned(image);
  image->SetSize(std::max(1, w), std::max(1, h));
  PaintOnCanvas(image->Canvas(), {0, 0, w, h});
  image->SaveToFile(AFileName);
}

void TCustomChart::SaveToPDF(const AnsiString& AFileName, Integer AWidth, Integer AHeight) {
  const Integer w = std::max(1, AWidth > 0 ? AWidth : Width()), h = std::max(1, AHeight > 0 ? AHeight : Height());
  const auto& L = DrawLibs();
  // Points of the page: 72 per inch, the chart's pixels 96.
  cairo_surface_t* surface = L.cairo_pdf_surface_create(AFileName.c_str(), w * 0.75, h * 0.75);
  if (L.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    L.cairo_surface_destroy(surface);
    RaiseNew<EFCreateError>("Unable to create file \"" + AFileName + "\"");
  }
  cairo_t* cr = L.cairo_create(surface);
  L.cairo_scale(cr, 0.75, 0.75);
  TOwned<TCanvas> canvas(new TCanvas());
  canvas->SetHandle(cr);
  try {
    PaintOnCanvas(canvas.get(), {0, 0, w, h});
  } catch (...) {
    canvas->SetHandle(nullptr);
    L.cairo_destroy(cr);
    L.cairo_surface_destroy(surface);
    throw;
  }
  canvas->SetHandle(nullptr);
  L.cairo_show_page(cr);
  L.cairo_destroy(cr);
  L.cairo_surface_finish(surface);
  L.cairo_surface_destroy(surface);
}
