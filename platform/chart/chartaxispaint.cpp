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

// The text of a date-time mark with the unit above its step as well (the
// previous unit not suppressed).
const char* FullDateTimeFormat(TDateTimeStep AUnit) {
  switch (AUnit) {
    case dtsMillisecond: return "nn:ss.zzz";
    case dtsSecond:
    case dtsTenSeconds: return "dd.mm hh:nn:ss";
    case dtsMinute:
    case dtsTenMinutes:
    case dtsHour: return "dd.mm hh:nn";
    case dtsDay:
    case dtsWeek: return "dd.mm.yyyy";
    case dtsMonth:
    case dtsQuarter: return "mmmm yyyy";
    default: return "yyyy";
  }
}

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
  AnsiString format = ASource->DateTimeFormat;
  if (format.empty()) format = ASource->SuppressPrevUnit ? step->Format : FullDateTimeFormat(step->Unit);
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

// The roundest value within ATolerance of AValue (AValue when none is).
Double Rounded(Double AValue, Double ATolerance) {
  if (!(ATolerance > 0) || !Finite(AValue)) return AValue;
  for (Double p = std::pow(10.0, std::ceil(std::log10(ATolerance * 2 + std::abs(AValue)))); p >= ATolerance / 1e6; p /= 10)
    for (Double m : {1.0, 0.5, 0.2}) {
      const Double r = std::round(AValue / (p * m)) * p * m;
      if (std::abs(r - AValue) <= ATolerance) return r;
    }
  return AValue;
}

// The marks' values from A0 to A1 on an axis of ALength pixels, as the
// interval parameters ask: a step of at least MinLength pixels
// (aipUseMinLength), about MaxLength (aipUseMaxLength), or the range in
// Count parts (aipUseCount), rounded up to a nice step (aipUseNiceSteps,
// the marks then on its multiples; else from A0 on), whole (aipInteger);
// each value moved to the roundest one within Tolerance pixels.
std::vector<Double> IntervalValues(const TChartAxisIntervalParams* AParams, Double A0, Double A1, Double ALength) {
  std::vector<Double> values;
  if (!Finite(A0) || !Finite(A1) || A1 <= A0 || ALength <= 0) return values;
  const TAxisIntervalParamOptions& o = AParams->Options;
  // Steps in long double: the range of the largest finite values has
  // room there.
  const long double range = static_cast<long double>(A1) - A0;
  Double spacing = o.Contains(aipUseCount) && AParams->Count > 0 ? ALength / AParams->Count
                   : o.Contains(aipUseMaxLength)                 ? static_cast<Double>(AParams->MaxLength) * 4 / 5.0
                   : o.Contains(aipUseMinLength)                 ? AParams->MinLength
                                                                 : 40.0;
  if (o.Contains(aipUseMinLength)) spacing = std::max<Double>(spacing, AParams->MinLength);
  if (o.Contains(aipUseCount) && o.Contains(aipUseMaxLength)) spacing = std::min<Double>(spacing, AParams->MaxLength);
  const long double wanted = range * std::max(1.0, spacing) / ALength;  // the least step
  if (!(wanted > 0) || !std::isfinite(wanted)) return values;
  long double step = wanted;
  const bool nice = o.Contains(aipUseNiceSteps);
  if (nice) {
    const std::vector<Double> steps = NiceSteps(AParams);
    const long double power = std::pow(10.0L, std::floor(std::log10(wanted)));
    step = 0;
    for (Double k : {1.0, 10.0}) {
      for (Double s : steps)
        if (s * power * k >= wanted * (1 - 1e-9)) {
          step = s * power * k;
          break;
        }
      if (step > 0) break;
    }
    if (!(step > 0)) step = 10 * power;
  }
  if (o.Contains(aipInteger)) step = std::max(1.0L, std::round(step));
  const long double first = nice || o.Contains(aipInteger) ? std::ceil(A0 / step - 1e-9L) * step : A0;
  const Double tolerance = AParams->Tolerance > 0 ? static_cast<Double>(AParams->Tolerance * range / ALength) : 0;
  for (Integer i = 0; i < 1000; ++i) {
    long double v = first + i * step;
    if (v > A1 + step * 1e-9L) break;
    if (std::abs(v) < step * 1e-9L) v = 0;
    values.push_back(Rounded(static_cast<Double>(v), tolerance));
  }
  return values;
}

// The least distance between marks, in pixels, that the parameters ask.
Double LeastSpacing(const TChartAxisIntervalParams* AParams) {
  Double spacing = 1;
  if (AParams->Options.Contains(aipUseMinLength)) spacing = std::max<Double>(spacing, AParams->MinLength);
  if (AParams->Options.Contains(aipUseMaxLength)) spacing = std::max<Double>(spacing, static_cast<Double>(AParams->MaxLength) * 4 / 5.0);
  return spacing;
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
    Double total = 0;
    for (Integer i = 0; i < count; ++i)
      if (const Double y = source->Item(i).GetY(yIndex); Finite(y)) total += y;
    for (Integer i = 0; i < count; ++i) {
      const TChartDataItem& item = source->Item(i);
      const Double value = AAxis->IsVertical() ? item.GetY(yIndex) : item.X;
      const Double g = AAxis->AxisToGraph(value);
      if (!Finite(g) || g < lo - tolerance || g > hi + tolerance) continue;
      TAxisMark mark{g, value, item.Text};
      mark.FromSource = true;
      mark.X = item.X, mark.Total = total, mark.Percent = total == 0 ? 0 : item.GetY(yIndex) / total * 100;
      marks.push_back(std::move(mark));
    }
    return marks;
  }
  const TChartAxisIntervalParams* params = intervalSource ? intervalSource->Params() : AAxis->Intervals();
  const Double minPixels = LeastSpacing(params);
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
    TChartAxisIntervalParams decades;
    decades.NiceSteps = "1|2|5";
    decades.MinLength = static_cast<Integer>(std::min(minPixels, 1e6));
    decades.Options = TAxisIntervalParamOptions{aipUseMinLength, aipUseNiceSteps, aipInteger};
    for (Double g : IntervalValues(&decades, AGMin, AGMax, ALength)) marks.push_back({g, AAxis->GraphToAxis(g), {}});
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
  } else if (params->Options.Contains(aipGraphCoords)) {
    // Steps of the graph's coordinates, written in the axis's.
    for (Double g : IntervalValues(params, AGMin, AGMax, ALength)) marks.push_back({g, AAxis->GraphToAxis(g), {}});
  } else {
    Double a0 = AAxis->GraphToAxis(AGMin), a1 = AAxis->GraphToAxis(AGMax);
    if (a1 < a0) std::swap(a0, a1);
    for (Double v : IntervalValues(params, a0, a1, ALength)) {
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
      m.Text = AAxis->MarkToText(m.Value, m.Text, m.X, m.Percent, m.Total);
    else if (!m.Dated)
      m.Text = AAxis->MarkToText(m.Value);
    else if (AAxis->OnMarkToText)
      AAxis->OnMarkToText(m.Text, m.Value);
  }
}

// The minor marks between the major ones (and beyond the first and last,
// within AGMin .. AGMax): each interval in Count parts, none closer than
// MinLength pixels.
std::vector<Double> MinorMarks(const TChartMinorAxis* AMinor, const std::vector<TAxisMark>& AMajor, Double AGMin,
                               Double AGMax, Integer ALength) {
  std::vector<Double> minors;
  if (!AMinor->Visible || AMajor.size() < 2 || !(AGMax > AGMin) || ALength <= 0) return minors;
  const TChartAxisIntervalParams* p = AMinor->Intervals();
  std::vector<Double> major;
  for (const TAxisMark& m : AMajor) major.push_back(m.Graph);
  std::sort(major.begin(), major.end());
  const Double pixels = static_cast<Double>(ALength / (static_cast<long double>(AGMax) - AGMin));
  for (std::size_t i = 0; i + 1 < major.size(); ++i) {
    const Double span = static_cast<Double>(static_cast<long double>(major[i + 1]) - major[i]);
    // No more parts than pixels.
    Integer parts = p->Options.Contains(aipUseCount) ? std::max(1, p->Count) : 5;
    parts = std::min<Integer>(parts, std::max<Integer>(1, static_cast<Integer>(std::min(span * pixels, 10000.0))));
    if (p->Options.Contains(aipUseMinLength))
      while (parts > 1 && span / parts * pixels < p->MinLength) --parts;
    const Double step = span / parts;
    for (Integer k = 1; k < parts; ++k) minors.push_back(major[i] + k * step);
    // The same steps before the first mark and after the last.
    if (i == 0)
      for (Double g = major[0] - step; g >= AGMin && minors.size() < 10000; g -= step) minors.push_back(g);
    if (i + 2 == major.size())
      for (Double g = major.back() + step; g <= AGMax && minors.size() < 10000; g += step) minors.push_back(g);
  }
  return minors;
}

// The gap between the ticks and the labels, and between the labels and the
// title.
Integer LabelGap(const TChartAxis* AAxis) { return Reach(AAxis->Marks()->Distance) + (AAxis->IsVertical() ? 3 : 2); }
Integer TitleGap(const TChartAxis* AAxis) { return Reach(AAxis->Title()->Distance) + 4; }

// The room a label's shape adds round its text.
Integer LabelPadding(const TGenericChartMarks* AMarks) {
  const TRect b = LabelBounds(AMarks, {0, 0}, {0, 0});
  return AMarks->LabelBrush()->Style() != bsClear || AMarks->Frame()->Shows() ? b.Right - b.Left : 0;
}

TChartText MarkText(TCanvas* ACanvas, const TChartAxis* AAxis, const AnsiString& AText) {
  return TChartText(ACanvas, AAxis->Marks()->LabelFont(), AText, AAxis->Marks()->TextFormat);
}

TChartText AxisTitleText(TCanvas* ACanvas, const TChartAxis* AAxis, Integer ALength) {
  const TChartAxisTitle* title = AAxis->Title();
  return TChartText(ACanvas, title->LabelFont(), title->Caption, title->TextFormat, title->Wordwrap ? std::max(1, ALength) : 0);
}

void MeasureAxis(TCanvas* ACanvas, TAxisLayout& ALayout, Integer ALength) {
  TChartAxis* axis = ALayout.Axis;
  ALayout.LabelSize = 0;
  if (axis->Marks()->Visible()) {
    const Integer padding = LabelPadding(axis->Marks());
    for (const TAxisMark& m : ALayout.Marks) {
      if (m.Text.empty()) continue;
      const TSize size = MarkText(ACanvas, axis, m.Text).TurnedSize();
      ALayout.LabelSize = std::max<Integer>(ALayout.LabelSize, (axis->IsVertical() ? size.cx : size.cy) + padding);
    }
  }
  ALayout.TitleSize = 0;
  if (axis->Title()->Visible() && !axis->Title()->Caption.empty()) {
    const TSize size = AxisTitleText(ACanvas, axis, ALength).TurnedSize();
    ALayout.TitleSize = (axis->IsVertical() ? size.cx : size.cy) + LabelPadding(axis->Title());
  }
}

// Whether the axis stands at the edge of the plot and takes room outside it
// (else its Position puts it across the plot).
bool AtEdge(const TChartAxis* AAxis) {
  return AAxis->Position == 0 && (AAxis->PositionUnits == cuPercent || AAxis->PositionUnits == cuPixel);
}

// The span of the data along the axis in pixels, or the plot's.
std::pair<Integer, Integer> AxisSpan(const TChartPaintContext& AContext, const TChartAxis* AAxis, bool ADataOnly) {
  const TRect& plot = AContext.Plot;
  std::pair<Integer, Integer> span = AAxis->IsVertical() ? std::pair{plot.Top, plot.Bottom - 1} : std::pair{plot.Left, plot.Right - 1};
  if (!ADataOnly || !AContext.HasData) return span;
  const Integer a = ClampPixel(AAxis->IsVertical() ? AContext.YToPixel(AContext.DataExt[1]) : AContext.XToPixel(AContext.DataExt[0]));
  const Integer b = ClampPixel(AAxis->IsVertical() ? AContext.YToPixel(AContext.DataExt[3]) : AContext.XToPixel(AContext.DataExt[2]));
  return {std::max(span.first, std::min(a, b)), std::min(span.second, std::max(a, b))};
}

// Whether a mark at pixel APixel is shown: inside the plot, and inside the
// data when the marks stand at the data only.
bool MarkShows(const TChartPaintContext& AContext, const TChartAxis* AAxis, Integer APixel) {
  const auto [from, to] = AxisSpan(AContext, AAxis, AAxis->Marks()->AtDataOnly);
  return APixel >= from - 1 && APixel <= to + 1;
}

// Where the axis's line is: across the plot (its x for a vertical axis,
// else its y), and the way out from the plot (-1 or 1).
Integer AxisLine(const TChartPaintContext& AContext, const TAxisLayout& ALayout, Integer& AOut) {
  const TChartAxis* axis = ALayout.Axis;
  const TRect& plot = AContext.Plot;
  const TChartAxisAlignment align = axis->Alignment();
  AOut = align == calLeft || align == calTop ? -1 : 1;
  Integer line = 0;
  switch (align) {
    case calLeft: line = plot.Left - ALayout.Base; break;
    case calRight: line = plot.Right - 1 + ALayout.Base; break;
    case calTop: line = plot.Top - ALayout.Base; break;
    case calBottom: line = plot.Bottom - 1 + ALayout.Base; break;
  }
  if (!AtEdge(axis)) {
    // Position: a percentage of the plot or pixels from its edge, a value of
    // the axis across, or a graph coordinate.
    const bool vertical = axis->IsVertical();
    const Integer length = vertical ? plot.Right - 1 - plot.Left : plot.Bottom - 1 - plot.Top;
    const Integer edge = align == calLeft ? plot.Left : align == calRight ? plot.Right - 1 : align == calTop ? plot.Top : plot.Bottom - 1;
    const Integer inward = -AOut;
    Double at = line;
    switch (axis->PositionUnits) {
      case cuPercent: at = edge + inward * axis->Position / 100.0 * length; break;
      case cuPixel: at = edge + inward * axis->Position; break;
      case cuAxis: {
        TCustomChart* chart = axis->ParentChart();
        TChartAxis* across = chart ? (vertical ? chart->BottomAxis() : chart->LeftAxis()) : nullptr;
        const Double g = across ? across->AxisToGraph(axis->Position) : axis->Position;
        at = vertical ? AContext.XToPixel(g) : AContext.YToPixel(g);
        break;
      }
      case cuGraph: at = vertical ? AContext.XToPixel(axis->Position) : AContext.YToPixel(axis->Position); break;
    }
    line = ClampPixel(std::clamp<Double>(at, vertical ? plot.Left : plot.Top, vertical ? plot.Right - 1 : plot.Bottom - 1));
  }
  return line;
}

// The shift of an axis drawn in the chart's depth.
Integer AxisDepth(const TChartPaintContext& AContext, const TChartAxis* AAxis) {
  return std::clamp(AAxis->ZPosition, 0, AContext.Depth);
}

}  // namespace

Integer TAxisLayout::Size() const {
  return Reach(Axis->TickLength) + (LabelSize > 0 ? LabelSize + LabelGap(Axis) : 0) +
         (TitleSize > 0 ? TitleSize + TitleGap(Axis) : 0);
}

TRect LayOutAxes(TCanvas* c, std::vector<TAxisLayout>& axes, const TRect& r, const Double ext[4]) {
  TRect plot = r;
  for (int pass = 0; pass < 2; ++pass) {
    plot = r;
    for (TAxisLayout& layout : axes) {
      TChartAxis* axis = layout.Axis;
      const Integer length = std::max(1, axis->IsVertical() ? plot.Bottom - plot.Top : plot.Right - plot.Left);
      const Double g0 = axis->IsVertical() ? ext[1] : ext[0], g1 = axis->IsVertical() ? ext[3] : ext[2];
      std::vector<TAxisMark> marks = AxisMarks(axis, g0, g1, length);
      layout.Minors.clear();
      for (Integer k = 0; k < axis->Minors()->Count(); ++k) {
        auto* minor = static_cast<TChartMinorAxis*>(axis->Minors()->Items(k));
        layout.Minors.push_back({minor, MinorMarks(minor, marks, g0, g1, length)});
      }
      // The second pass keeps the texts of marks that did not move.
      const bool same = pass > 0 && marks.size() == layout.Marks.size() &&
                        std::equal(marks.begin(), marks.end(), layout.Marks.begin(),
                                   [](const TAxisMark& A, const TAxisMark& B) { return A.Graph == B.Graph; });
      if (!same) {
        MarkTexts(axis, marks);
        layout.Marks = std::move(marks);
      }
      MeasureAxis(c, layout, length);
    }
    // The axes at one side stand one outside the other; those of one group
    // (the same Group, not 0) share their place, as wide as the widest.
    Integer room[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < axes.size(); ++i) {
      TAxisLayout& layout = axes[i];
      layout.Base = 0;
      if (!AtEdge(layout.Axis)) continue;
      const TChartAxisAlignment align = layout.Axis->Alignment();
      const Integer group = layout.Axis->Group;
      bool placed = false;
      for (std::size_t j = 0; j < i && group != 0; ++j)
        if (axes[j].Axis->Group == group && axes[j].Axis->Alignment() == align && AtEdge(axes[j].Axis)) {
          layout.Base = axes[j].Base;
          const Integer size = std::max(layout.Size(), room[align] - layout.Base);
          room[align] = layout.Base + size;
          placed = true;
          break;
        }
      if (placed) continue;
      layout.Base = room[align];
      room[align] += layout.Size();
    }
    plot.Left += room[calLeft];
    plot.Right -= room[calRight];
    plot.Top += room[calTop];
    plot.Bottom -= room[calBottom];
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

void DrawGrid(TChartPaintContext& AContext, const std::vector<TAxisLayout>& axes, TPoint AShift) {
  const TRect& plot = AContext.Plot;
  auto lines = [&](const TChartAxis* AAxis, const TChartPen* APen, const std::vector<Double>& AGraph) {
    if (!APen->Shows() || AGraph.empty()) return;
    AContext.SetPen(APen);
    for (Double g : AGraph) {
      if (AAxis->IsVertical()) {
        const Integer y = ClampPixel(AContext.YToPixel(g));
        if (y >= plot.Top && y < plot.Bottom && MarkShows(AContext, AAxis, y))
          AContext.Line(plot.Left + AShift.X, y + AShift.Y, plot.Right - 1 + AShift.X, y + AShift.Y);
      } else {
        const Integer x = ClampPixel(AContext.XToPixel(g));
        if (x >= plot.Left && x < plot.Right && MarkShows(AContext, AAxis, x))
          AContext.Line(x + AShift.X, plot.Top + AShift.Y, x + AShift.X, plot.Bottom - 1 + AShift.Y);
      }
    }
  };
  for (const TAxisLayout& layout : axes) {
    for (const auto& [minor, graph] : layout.Minors) lines(layout.Axis, minor->Grid(), graph);
    std::vector<Double> graph;
    for (const TAxisMark& m : layout.Marks) graph.push_back(m.Graph);
    lines(layout.Axis, layout.Axis->Grid(), graph);
  }
}

void DrawAxis(TChartPaintContext& AContext, const TAxisLayout& layout) {
  TCanvas* c = AContext.Canvas;
  TChartAxis* axis = layout.Axis;
  const bool vertical = axis->IsVertical();
  Integer out = 1;
  const Integer line = AxisLine(AContext, layout, out);
  const Integer dz = AxisDepth(AContext, axis);
  // A point at APos along the axis and AAcross pixels out from its line.
  auto at = [&](Integer APos, Integer AAcross) {
    return vertical ? TPoint{line + out * AAcross + dz, APos - dz} : TPoint{APos + dz, line + out * AAcross - dz};
  };
  auto segment = [&](Integer APos1, Integer AAcross1, Integer APos2, Integer AAcross2) {
    const TPoint a = at(APos1, AAcross1), b = at(APos2, AAcross2);
    AContext.Line(a.X, a.Y, b.X, b.Y);
  };
  if (axis->AxisPen()->Shows()) {
    AContext.SetPen(axis->AxisPen());
    const auto [from, to] = AxisSpan(AContext, axis, axis->AtDataOnly);
    if (from <= to) segment(from, 0, to, 0);
  }
  auto pixelOf = [&](Double AGraph) { return ClampPixel(vertical ? AContext.YToPixel(AGraph) : AContext.XToPixel(AGraph)); };
  auto tickPen = [&](TColor AColor) {
    c->Pen()->SetColor(AColor);
    c->Pen()->SetStyle(AContext.Vector ? psInsideFrame : psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(pmCopy);
  };
  for (const auto& [minor, graph] : layout.Minors) {
    const Integer length = Reach(minor->TickLength);
    if (length <= 0) continue;
    tickPen(minor->TickColor);
    for (Double g : graph) {
      const Integer p = pixelOf(g);
      if (MarkShows(AContext, axis, p)) segment(p, 0, p, length);
    }
  }
  const Integer tick = Reach(axis->TickLength);
  const Integer labelsFrom = tick + LabelGap(axis);
  TRect last{};
  bool haveLast = false;
  for (const TAxisMark& m : layout.Marks) {
    const Integer p = pixelOf(m.Graph);
    if (!MarkShows(AContext, axis, p)) continue;
    tickPen(axis->TickColor);
    segment(p, -Reach(axis->TickInnerLength), p, tick);
    if (m.Text.empty() || !axis->Marks()->Visible()) continue;
    const TChartText text = MarkText(c, axis, m.Text);
    const TSize size = text.TurnedSize();
    const TRect shape = LabelBounds(axis->Marks(), size, {0, 0});
    const Integer padding = LabelPadding(axis->Marks());
    // The label's box begins LabelGap beyond the tick's end.
    const Integer across = labelsFrom + ((vertical ? size.cx : size.cy) + padding) / 2;
    const TPoint centre = at(p, across);
    TRect bounds = padding > 0 ? TRect{centre.X + shape.Left, centre.Y + shape.Top, centre.X + shape.Right, centre.Y + shape.Bottom}
                               : TRect{centre.X - size.cx / 2, centre.Y - size.cy / 2, centre.X + size.cx - size.cx / 2,
                                       centre.Y + size.cy - size.cy / 2};
    // With opHideNeighbour a label that would cover the one drawn before it
    // is left out, whichever way the axis runs.
    if (axis->Marks()->OverlapPolicy == opHideNeighbour && haveLast && bounds.Left < last.Right + 2 &&
        last.Left < bounds.Right + 2 && bounds.Top < last.Bottom && last.Top < bounds.Bottom)
      continue;
    last = bounds, haveLast = true;
    if (padding > 0) DrawLabelShape(AContext, axis->Marks(), bounds);
    text.DrawCentred(c, centre.X, centre.Y);
  }
  if (layout.TitleSize > 0) {
    const TChartAxisTitle* title = axis->Title();
    const Integer length = vertical ? AContext.Plot.Bottom - AContext.Plot.Top : AContext.Plot.Right - AContext.Plot.Left;
    const TChartText text = AxisTitleText(c, axis, length);
    const TSize size = text.TurnedSize();
    // Along the axis: the plot's span, or the marks' (PositionOnMarks); at
    // its start, middle or end.  A vertical axis starts at its bottom.
    auto [from, to] = AxisSpan(AContext, axis, false);
    if (title->PositionOnMarks && !layout.Marks.empty()) {
      from = to = pixelOf(layout.Marks.front().Graph);
      for (const TAxisMark& m : layout.Marks) from = std::min(from, pixelOf(m.Graph)), to = std::max(to, pixelOf(m.Graph));
    }
    const Integer along = vertical ? size.cy : size.cx;
    Integer centreAlong = (from + to) / 2;
    const bool atStart = title->Alignment == taLeftJustify, atEnd = title->Alignment == taRightJustify;
    if (vertical && atStart) centreAlong = to - along / 2;
    if (vertical && atEnd) centreAlong = from + along / 2;
    if (!vertical && atStart) centreAlong = from + along / 2;
    if (!vertical && atEnd) centreAlong = to - along / 2;
    const Integer across = tick + (layout.LabelSize > 0 ? layout.LabelSize + LabelGap(axis) : 0) + TitleGap(axis) +
                           layout.TitleSize / 2;
    const TPoint centre = at(centreAlong, across);
    DrawLabel(AContext, title, text, centre);
  }
}

}  // namespace chart_paint
