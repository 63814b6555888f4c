// The axes of a chart: their marks (nice steps, logarithmic decades, dates
// on the calendar, the items of a source), the room they take round the
// plot, their grid lines, lines, ticks, labels and titles.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chart/chartpaint_internal.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace chart_paint {

namespace {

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

// Text drawn centred at a point, turned by the font's orientation.
void CenteredText(TCanvas* ACanvas, Integer AX, Integer AY, const AnsiString& AText) {
  const TSize size = ACanvas->TextExtent(AText);
  if (ACanvas->Font()->Orientation() == 900)
    ACanvas->TextOut(AX - size.cy / 2, AY + size.cx / 2, AText);
  else
    ACanvas->TextOut(AX - size.cx / 2, AY - size.cy / 2, AText);
}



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

}  // namespace chart_paint
