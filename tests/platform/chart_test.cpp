// The chart components: painting into a rectangle and nowhere else, the
// data of series and list sources, bad values (NaN, infinities, a
// logarithm over zero and negative values, empty series), a line of a
// million points merged per pixel column and ten million points of a
// source, user transformations that assign nothing, date-time marks,
// styles of stacked levels, depth, zooming with the mouse, PDF pages.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "platform/app/application.h"
#include "platform/chart/chart.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/dateutils.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "tests/platform/chart_effects.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

// A chart with its own owner, freed with it.
struct TChartBench {
  TOwned<TComponent> Owner{new TComponent(nullptr)};
  TChart* Chart = new TChart(Owner.get());
  TChartBench() {
    Chart->SetBounds(0, 0, 320, 240);
    Chart->Title()->SetVisible(true);
    Chart->Legend()->SetVisible(true);
  }
  template <class T>
  T* AddSeries() {
    T* series = new T(Owner.get());
    Chart->AddSeries(series);
    return series;
  }
};

TOwned<TBitmap> BlackBitmap(Integer AWidth, Integer AHeight) {
  TOwned<TBitmap> bitmap(new TBitmap());
  bitmap->SetSize(AWidth, AHeight);
  bitmap->Canvas()->Brush()->SetColor(clBlack);
  bitmap->Canvas()->FillRect(0, 0, AWidth, AHeight);
  return bitmap;
}

TEST(ChartPaint, PaintsInsideItsRectangleOnly) {
  TChartBench bench;
  auto* line = bench.AddSeries<TLineSeries>();
  for (int i = 0; i < 50; ++i) line->AddXY(i, std::sin(i / 5.0) * 100);
  auto* bar = bench.AddSeries<TBarSeries>();
  for (int i = 0; i < 10; ++i) bar->Add(i * 10);
  TOwned<TBitmap> bitmap = BlackBitmap(200, 300);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {10, 20, 110, 220});
  int outside = 0, inside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool in = x >= 10 && x < 110 && y >= 20 && y < 220;
      const bool black = bitmap->Canvas()->Pixel(x, y) == clBlack;
      if (!in && !black) ++outside;
      if (in && !black) ++inside;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 100 * 200 * 9 / 10);
  EXPECT_NE(bitmap->Canvas()->Pixel(10, 20), clBlack);
  EXPECT_NE(bitmap->Canvas()->Pixel(109, 219), clBlack);
}

TEST(ChartPaint, SameChartSamePixels) {
  TChartBench bench;
  auto* pie = bench.AddSeries<TPieSeries>();
  pie->Add(3, "Один");
  pie->Add(5, "Два");
  pie->Add(2, "Три");
  TOwned<TBitmap> a = BlackBitmap(320, 240), b = BlackBitmap(320, 240);
  bench.Chart->PaintOnCanvas(a->Canvas(), {0, 0, 320, 240});
  bench.Chart->PaintOnCanvas(b->Canvas(), {0, 0, 320, 240});
  int differ = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) differ += a->Canvas()->Pixel(x, y) != b->Canvas()->Pixel(x, y);
  EXPECT_EQ(differ, 0);
  // Slices in the palette's colours, counter-clockwise from three o'clock:
  // the first (red) just above the centre's right, the second (green) on
  // the left.
  const TRect plot = bench.Chart->ClipRect();
  const int cx = (plot.Left + plot.Right) / 2, cy = (plot.Top + plot.Bottom) / 2;
  EXPECT_EQ(a->Canvas()->Pixel(cx + 10, cy - 5), clRed);
  EXPECT_EQ(a->Canvas()->Pixel(cx - 10, cy), clGreen);
}

TEST(ChartSeriesData, AddCountAndLastValueIndex) {
  TChartBench bench;
  auto* line = bench.AddSeries<TLineSeries>();
  EXPECT_EQ(line->Count(), 0);
  EXPECT_EQ(line->LastValueIndex(), -1);
  EXPECT_TRUE(line->IsEmpty());
  EXPECT_EQ(line->Add(5), 0);
  EXPECT_EQ(line->Add(7, "семь", clRed), 1);
  EXPECT_EQ(line->Count(), 2);
  EXPECT_EQ(line->LastValueIndex(), 1);
  EXPECT_EQ(line->XValue(1), 1);
  EXPECT_EQ(line->GetSource()->Item(1).Text, "семь");
  EXPECT_EQ(line->GetSource()->Item(0).Color, clTAColor);
  EXPECT_EQ(line->FormattedMark(1, "%2:s=%0:g"), "семь=7");
  line->SetYValue(0, 9);
  EXPECT_EQ(line->MaxYValue(), 9);
  EXPECT_EQ(line->MinYValue(), 7);
  line->Delete(0);
  EXPECT_EQ(line->Count(), 1);
  line->Clear();
  EXPECT_EQ(line->LastValueIndex(), -1);
  line->Clear();
  EXPECT_EQ(line->Count(), 0);
  EXPECT_THROW(line->YValue(0), RaisedException);
  // Points go to a list source: another source refuses them.
  auto* db = new TDbChartSource(bench.Owner.get());
  line->SetSource(db);
  try {
    line->Add(1);
    ADD_FAILURE() << "no exception";
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->Message(), "Editable chart source required");
  }
  db->Free();
  EXPECT_EQ(line->Source(), nullptr);
  EXPECT_EQ(line->Add(1), 0);
}

TEST(ChartSeriesData, ListSourceSortedAndDataPoints) {
  TOwned<TListChartSource> list(new TListChartSource(nullptr));
  list->SetSorted(true);
  EXPECT_EQ(list->Add(3, 30), 0);
  EXPECT_EQ(list->Add(1, 10), 0);
  EXPECT_EQ(list->Add(2, 20, "два", 0x0000FF), 1);
  EXPECT_EQ(list->SetXValue(0, 5), 2);
  EXPECT_EQ(list->DataPoints()->Text(), "2|20|$0000FF|два\n3|30|?|\n5|10|?|\n");
  EXPECT_DOUBLE_EQ(list->XOfMax(), 3);
  EXPECT_DOUBLE_EQ(list->XOfMin(), 5);
  // Lines as a stored form gives them.
  list->DataPoints()->SetText("1.5|-2|?|a\n4|8|$FF0000|Б\n");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_DOUBLE_EQ(list->Item(0).X, 1.5);
  EXPECT_DOUBLE_EQ(list->Item(0).Y, -2);
  EXPECT_EQ(list->Item(1).Color, 0xFF0000);
  EXPECT_EQ(list->Item(1).Text, "Б");
  EXPECT_EQ(list->FormatItem("%2:s %0:g %1:.0f%%", 1, 0), "Б 8 133%");
  EXPECT_THROW(list->DataPoints()->SetText("x|1|?|\n"), RaisedException);
  // sbCustom without a comparison (none is published): the items keep the
  // order they have, and new ones go last.
  list->SetSortBy(sbCustom);
  list->Add(0, 100, "c");
  list->SetXValue(0, 9);
  EXPECT_EQ(list->DataPoints()->Text(), "9|-2|?|a\n4|8|$FF0000|Б\n0|100|?|c\n");
}

// Values no axis can place: drawn around, never a crash or a hang.
TEST(ChartPaint, BadValuesDrawAChart) {
  const Double nan = std::numeric_limits<Double>::quiet_NaN(), inf = std::numeric_limits<Double>::infinity();
  TChartBench bench;
  auto* line = bench.AddSeries<TLineSeries>();
  for (Double v : {1.0, nan, 3.0, inf, -inf, 0.0, -5.0, 1e300, -1e300}) line->Add(v);
  line->AddNull();
  auto* bar = bench.AddSeries<TBarSeries>();
  bar->Add(nan);
  bench.AddSeries<TAreaSeries>()->AddXY(inf, 1);
  bench.AddSeries<TPieSeries>();
  bench.AddSeries<TLineSeries>();
  auto* transforms = new TChartAxisTransformations(bench.Owner.get());
  auto* log = new TLogarithmAxisTransform(bench.Owner.get());
  log->Base = 10;
  log->SetTransformations(transforms);
  bench.Chart->LeftAxis()->SetTransformations(transforms);
  TOwned<TBitmap> bitmap = BlackBitmap(320, 240);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 320, 240});
  Double x0, y0, x1, y1;
  bench.Chart->CurrentExtent(x0, y0, x1, y1);
  EXPECT_TRUE(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1));
  EXPECT_LT(x0, x1);
  EXPECT_LT(y0, y1);
  // Nothing but zero and negative values on the logarithmic axis.
  line->Clear();
  bar->Clear();
  line->Add(0);
  line->Add(-1);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 320, 240});
  // An empty chart, and one in a rectangle of nothing.
  bench.Chart->ClearSeries();
  EXPECT_EQ(bench.Chart->SeriesCount(), 0);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 320, 240});
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {5, 5, 5, 5});
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 3, 2});
}

// Ten million points of a source that makes them as asked (a few not a
// number): a line, an area and bars drawn, no crash and no hang.
class TGeneratedChartSource : public TCustomChartSource {
 public:
  explicit TGeneratedChartSource(Integer ACount) : TCustomChartSource(nullptr), FCount(ACount) {}
  Integer Count() override { return FCount; }
  const TChartDataItem& Item(Integer AIndex) override {
    if (AIndex < 0 || AIndex >= FCount) RaiseIndex(AIndex);
    FItem.X = AIndex;
    FItem.Y = AIndex % 1'000'000 == 999'999 ? std::numeric_limits<Double>::quiet_NaN() : std::sin(AIndex / 1e5) * 1e3;
    return FItem;
  }

 private:
  Integer FCount;
  TChartDataItem FItem;
};

TEST(ChartPaint, TenMillionPointsDraw) {
  TChartBench bench;
  TOwned<TGeneratedChartSource> source(new TGeneratedChartSource(10'000'000));
  auto* line = bench.AddSeries<TLineSeries>();
  line->SetSource(source.get());
  TOwned<TBitmap> bitmap = BlackBitmap(640, 400);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 640, 400});
  // Two runs a pixel column at most, and one more where a gap ends a run.
  EXPECT_LE(line->SegmentsDrawn, 2u * 640 + 2 * 10);
  Double x0, y0, x1, y1;
  bench.Chart->CurrentExtent(x0, y0, x1, y1);
  EXPECT_DOUBLE_EQ(x0, 0);
  EXPECT_DOUBLE_EQ(x1, 9'999'998);  // the last one is not a number
  EXPECT_NEAR(y1, 1e3, 1);
  line->SetSource(nullptr);
  // An area and bars of a million (bars of a tenth of a pixel merged).
  TOwned<TGeneratedChartSource> million(new TGeneratedChartSource(1'000'000));
  bench.Chart->DeleteSeries(line);
  auto* area = bench.AddSeries<TAreaSeries>();
  area->SetSource(million.get());
  auto* bar = bench.AddSeries<TBarSeries>();
  bar->SetSource(million.get());
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 640, 400});
  bench.Chart->CurrentExtent(x0, y0, x1, y1);
  EXPECT_DOUBLE_EQ(x1, 999'998.5);
  EXPECT_NE(bitmap->Canvas()->Pixel(320, 200), clBlack);
  bar->SetSource(nullptr);
  area->SetSource(nullptr);
}

// A line of many points reaches the canvas as a few segments per
// pixel column.
TEST(ChartPaint, ManyPointsMergePerPixelColumn) {
  TChartBench bench;
  auto* line = bench.AddSeries<TLineSeries>();
  TListChartSource* list = line->ListSource();
  for (int i = 0; i < 200000; ++i) list->Add(i, std::sin(i / 200.0) + (i % 7) * 0.01);
  TOwned<TBitmap> bitmap = BlackBitmap(640, 400);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 640, 400});
  EXPECT_GT(line->SegmentsDrawn, 300u);
  EXPECT_LE(line->SegmentsDrawn, 2u * 640);
}

struct TKeepValue {
  int Calls = 0;
  void Handle(Double, Double&) { ++Calls; }
};

TEST(ChartTransforms, UserHandlerThatAssignsNothingKeepsTheValue) {
  TOwned<TComponent> owner(new TComponent(nullptr));
  auto* user = new TUserDefinedAxisTransform(owner.get());
  EXPECT_DOUBLE_EQ(user->AxisToGraph(5), 5);
  TKeepValue keep;
  user->OnAxisToGraph = TTransformEvent::Of<&TKeepValue::Handle>(&keep);
  user->OnGraphToAxis = TTransformEvent::Of<&TKeepValue::Handle>(&keep);
  EXPECT_DOUBLE_EQ(user->AxisToGraph(-2.5), -2.5);
  EXPECT_DOUBLE_EQ(user->GraphToAxis(7), 7);
  EXPECT_EQ(keep.Calls, 2);
  auto* log = new TLogarithmAxisTransform(owner.get());
  log->Base = 10;
  EXPECT_DOUBLE_EQ(log->AxisToGraph(1000), 3);
  EXPECT_DOUBLE_EQ(log->GraphToAxis(2), 100);
  EXPECT_TRUE(std::isinf(log->AxisToGraph(0)));
  auto* linear = new TLinearAxisTransform(owner.get());
  linear->Scale = 2, linear->Offset = 1;
  auto* list = new TChartAxisTransformations(owner.get());
  linear->SetTransformations(list);
  log->SetTransformations(list);
  EXPECT_DOUBLE_EQ(list->AxisToGraph(49.5), 2);
  EXPECT_DOUBLE_EQ(list->GraphToAxis(2), 49.5);
  EXPECT_EQ(log->GetIndex(), 1);
  list->Free();
  EXPECT_EQ(log->Transformations(), nullptr);
}

struct TMarkRecorder {
  std::vector<AnsiString> Texts;
  void Handle(AnsiString& AText, Double AMark) {
    Texts.push_back(AText);
    AText = "<" + AText + ">";
  }
};

TEST(ChartPaint, MarkToTextSeesEveryLabel) {
  TChartBench bench;
  auto* line = bench.AddSeries<TLineSeries>();
  line->AddXY(0, 0);
  line->AddXY(10, 100);
  TMarkRecorder recorder;
  bench.Chart->BottomAxis()->OnMarkToText = TChartAxisMarkToTextEvent::Of<&TMarkRecorder::Handle>(&recorder);
  TOwned<TBitmap> bitmap = BlackBitmap(320, 240);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 320, 240});
  ASSERT_FALSE(recorder.Texts.empty());
  EXPECT_EQ(recorder.Texts.front(), "0");
  EXPECT_EQ(recorder.Texts.back(), "10");
  EXPECT_EQ(bench.Chart->BottomAxis()->MarkToText(2.5), "<2.5>");
}

// A date-time interval source among the bottom axis's marks: marks on whole
// weeks (from Mondays), months, hours, in the step's text or the source's
// format; OnMarkToText sees each.
TEST(ChartPaint, DateTimeMarksFallOnTheCalendar) {
  struct TCase {
    Double From, To;
    const char* Format;
    std::vector<AnsiString> First;  // the first marks' texts
  };
  const Double jan1 = EncodeDate(2024, 1, 1);  // a Monday
  const TCase cases[] = {
      {jan1, jan1 + 90, "", {"01.01", "08.01", "15.01"}},
      {jan1 + 3, jan1 + 730, "", {"03.2024", "05.2024", "07.2024"}},
      {jan1 + 0.25, jan1 + 0.75, "", {"06:00", "07:00", "08:00"}},
      {jan1 - 5 * 365.25, jan1 + 40 * 365.25, "", {"2020", "2025", "2030"}},
      {jan1, jan1 + 90, "d mmm", {"1 Jan", "8 Jan"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format + std::string(" ") + std::to_string(c.From));
    TChartBench bench;
    bench.Chart->SetBounds(0, 0, 640, 400);
    auto* line = bench.AddSeries<TLineSeries>();
    line->AddXY(c.From, 1);
    line->AddXY(c.To, 2);
    auto* dated = new TDateTimeIntervalChartSource(bench.Owner.get());
    dated->DateTimeFormat = c.Format;
    bench.Chart->BottomAxis()->Marks()->SetSource(dated);
    TMarkRecorder recorder;
    bench.Chart->BottomAxis()->OnMarkToText = TChartAxisMarkToTextEvent::Of<&TMarkRecorder::Handle>(&recorder);
    TOwned<TBitmap> bitmap = BlackBitmap(640, 400);
    bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 640, 400});
    ASSERT_GE(recorder.Texts.size(), c.First.size());
    EXPECT_LT(recorder.Texts.size(), 40u);
    EXPECT_EQ(std::vector<AnsiString>(recorder.Texts.begin(), recorder.Texts.begin() + c.First.size()), c.First);
  }
}

// Styles draw the levels of items with several y values: bars stacked in
// the styles' brushes (seen in depth), lines in their pens, a legend line
// per style.
// A legend's symbol shows the pattern of the series' brush (bars and areas
// drawn hatched are hatched in the legend too), in the series' colour.
TEST(ChartPaint, LegendSymbolsShowTheSeriesBrushPattern) {
  PinHeadlessFonts();
  using namespace chart_effects;
  const struct {
    const char* Kind;
    std::function<TBrush*(TScene&)> Make;
  } kinds[] = {
      {"bars", [](TScene& S) { auto* s = S.Add<TBarSeries>("S"); for (Double v : {5.0, 3.0}) s->Add(v); return s->BarBrush(); }},
      {"area", [](TScene& S) { auto* s = S.Add<TAreaSeries>("S"); for (Double v : {5.0, 3.0}) s->Add(v); return s->AreaBrush(); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Kind);
    TScene scene;
    scene.Chart = new TChart(scene.Owner.get());
    scene.Chart->Legend()->SetVisible(true);
    TBrush* brush = k.Make(scene);
    brush->SetColor(clRed);
    const TShot solid = Shoot(scene.Chart);
    brush->SetStyle(bsDiagCross);
    const TShot hatched = Shoot(scene.Chart);
    const Integer before = solid.Count(RegionOf(solid, kRight), clRed), after = hatched.Count(RegionOf(hatched, kRight), clRed);
    EXPECT_GT(after, 0);
    EXPECT_LT(after, before * 3 / 4);
  }
}

TEST(ChartPaint, StylesDrawStackedLevels) {
  TChartBench bench;
  bench.Chart->SetBounds(0, 0, 400, 300);
  auto* styles = new TChartStyles(bench.Owner.get());
  const struct {
    TColor Color;
    const char* Text;
  } kinds[] = {{clRed, "Нижний"}, {clBlue, "Верхний"}};
  for (const auto& kind : kinds) {
    auto* style = static_cast<TChartStyle*>(styles->Styles()->Add());
    style->Brush()->SetColor(kind.Color);
    style->Pen()->SetColor(kind.Color);
    style->UsePen = false;
    style->Text = kind.Text;
  }
  auto* bar = bench.AddSeries<TBarSeries>();
  bar->SetStyles(styles);
  bar->Depth = 8;
  bar->Legend()->Multiplicity = lmStyle;
  bar->ListSource()->SetYCount(2);
  for (int i = 0; i < 4; ++i) bar->ListSource()->AddXYList(i, {10.0, 10.0});
  EXPECT_EQ(bar->MaxYValue(), 20);
  std::vector<TCustomChartSeries::TLegendItem> legend;
  bar->GetLegendItems(legend);
  ASSERT_EQ(legend.size(), 2u);
  EXPECT_EQ(legend[1].Text, "Верхний");
  EXPECT_EQ(legend[1].Color, clBlue);
  bench.Chart->Legend()->SetVisible(false);
  TOwned<TBitmap> bitmap = BlackBitmap(400, 300);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 400, 300});
  TChartPaintContext view;
  view.Inner = bench.Chart->ClipRect();
  bench.Chart->CurrentExtent(view.GXMin, view.GYMin, view.GXMax, view.GYMax);
  // Within the margins, and the bars' depth at the top and the right.
  view.Inner = {view.Inner.Left + 4, view.Inner.Top + 4 + 8, view.Inner.Right - 4 - 8, view.Inner.Bottom - 4};
  auto at = [&](Double X, Double Y) {
    return bitmap->Canvas()->Pixel(static_cast<Integer>(view.XToPixel(X)), static_cast<Integer>(view.YToPixel(Y)));
  };
  EXPECT_EQ(at(1, 5), clRed);
  EXPECT_EQ(at(1, 15), clBlue);
  // The top face of the upper level, in a darker blue.
  const TPoint top{static_cast<Integer>(view.XToPixel(1)), static_cast<Integer>(view.YToPixel(20))};
  EXPECT_EQ(bitmap->Canvas()->Pixel(top.X + 2, top.Y - 3), TColor(0xCC0000));
  // Two bands of an area.
  bench.Chart->DeleteSeries(bar);
  auto* area = bench.AddSeries<TAreaSeries>();
  area->SetStyles(styles);
  area->UseZeroLevel = true;
  area->ListSource()->SetYCount(2);
  for (int i = 0; i < 4; ++i) area->ListSource()->AddXYList(i, {10.0, 10.0});
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 400, 300});
  bench.Chart->CurrentExtent(view.GXMin, view.GYMin, view.GXMax, view.GYMax);
  view.Inner = bench.Chart->ClipRect();
  view.Inner = {view.Inner.Left + 4, view.Inner.Top + 4, view.Inner.Right - 4, view.Inner.Bottom - 4};
  EXPECT_EQ(at(1.5, 5), clRed);
  EXPECT_EQ(at(1.5, 15), clBlue);
  // Two lines of one series.
  auto* line = bench.AddSeries<TLineSeries>();
  line->SetStyles(styles);
  line->ListSource()->SetYCount(2);
  for (int i = 0; i < 4; ++i) line->ListSource()->AddXYList(i, {1.0, 2.0});
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 400, 300});
  EXPECT_EQ(line->SegmentsDrawn, 6u);
}

// Series seen in depth: their sides in darker shades of their colours.
TEST(ChartPaint, DepthDrawsSidesInShades) {
  auto count = [](TBitmap* ABitmap, TColor AColor) {
    int n = 0;
    for (int y = 0; y < ABitmap->Height(); ++y)
      for (int x = 0; x < ABitmap->Width(); ++x) n += ABitmap->Canvas()->Pixel(x, y) == AColor;
    return n;
  };
  struct TCase {
    const char* Kind;
    TColor Shade;  // of the series' colour
  };
  for (const TCase& c : {TCase{"line", 0xB20000}, TCase{"area", 0x009900}, TCase{"pie", 0x000099}}) {
    SCOPED_TRACE(c.Kind);
    TChartBench bench;
    bench.Chart->Legend()->SetVisible(false);
    TChartSeries* series = nullptr;
    Integer* depth = nullptr;
    if (std::string(c.Kind) == "line") {
      auto* line = bench.AddSeries<TLineSeries>();
      line->LinePen()->SetColor(clBlue);
      series = line, depth = &line->Depth;
    } else if (std::string(c.Kind) == "area") {
      auto* area = bench.AddSeries<TAreaSeries>();
      area->AreaBrush()->SetColor(clLime);
      series = area, depth = &area->Depth;
    } else {
      auto* pie = bench.AddSeries<TPieSeries>();
      pie->Marks()->SetVisible(false);
      series = pie, depth = &pie->Depth;
    }
    for (int i = 0; i < 6; ++i) series->AddXY(i, 3 + i % 2, "", clRed);
    TOwned<TBitmap> flat = BlackBitmap(320, 240), deep = BlackBitmap(320, 240);
    bench.Chart->PaintOnCanvas(flat->Canvas(), {0, 0, 320, 240});
    *depth = 10;
    bench.Chart->PaintOnCanvas(deep->Canvas(), {0, 0, 320, 240});
    EXPECT_EQ(count(flat.get(), c.Shade), 0);
    EXPECT_GT(count(deep.get(), c.Shade), 100);
  }
}

// A slice is its item's share of the whole: a negative value draws no
// slice, as 0 does, and the others share the pie; a pie of negative values
// alone draws none.
TEST(ChartPaint, NegativePieValuesDrawNoSlice) {
  auto draw = [](std::initializer_list<Double> AValues) {
    TChartBench bench;
    bench.Chart->Legend()->SetVisible(false);
    auto* pie = bench.AddSeries<TPieSeries>();
    pie->Marks()->SetVisible(false);
    const TColor colors[] = {clRed, clLime, clBlue};
    int i = 0;
    for (Double v : AValues) pie->Add(v, "", colors[i++ % 3]);
    TOwned<TBitmap> bitmap = BlackBitmap(320, 240);
    bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 320, 240});
    std::map<TColor, int> counts;
    std::vector<TColor> pixels;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        pixels.push_back(bitmap->Canvas()->Pixel(x, y));
        ++counts[pixels.back()];
      }
    return std::make_pair(pixels, counts);
  };
  const auto negative = draw({3, -2, 1}), zero = draw({3, 0, 1});
  EXPECT_EQ(negative.first, zero.first);
  auto count = [&](TColor AColor) { return negative.second.count(AColor) ? negative.second.at(AColor) : 0; };
  EXPECT_EQ(count(clLime), 0);
  ASSERT_GT(count(clBlue), 500);
  EXPECT_NEAR(static_cast<double>(count(clRed)) / count(clBlue), 3.0, 0.15);
  const auto none = draw({-3, -1});
  EXPECT_EQ(none.second.count(clRed) + none.second.count(clLime), 0u);
}

// Bars keep their half widths beside the ends of the bottom axis whatever
// the left axis's transformation (a logarithm has no place for the zero
// level): the end bars are as wide as the middle one.
TEST(ChartPaint, BarsAtTheEndsKeepTheirWidthUnderALogarithm) {
  auto widths = [](bool ALog) {
    TChartBench bench;
    bench.Chart->Legend()->SetVisible(false);
    auto* bar = bench.AddSeries<TBarSeries>();
    bar->AddXY(1, 300);
    bar->AddXY(2, 100);
    bar->AddXY(3, 1000);
    if (ALog) {
      auto* transforms = new TChartAxisTransformations(bench.Owner.get());
      auto* log = new TLogarithmAxisTransform(bench.Owner.get());
      log->Base = 10;
      log->SetTransformations(transforms);
      bench.Chart->LeftAxis()->SetTransformations(transforms);
    }
    TOwned<TBitmap> bitmap = BlackBitmap(320, 240);
    bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 320, 240});
    std::vector<int> runs;
    int start = -1;
    for (int x = 0; x <= 320; ++x) {
      bool red = false;
      for (int y = 0; y < 240 && x < 320 && !red; ++y) red = bitmap->Canvas()->Pixel(x, y) == clRed;
      if (red && start < 0) start = x;
      if (!red && start >= 0) runs.push_back(x - start), start = -1;
    }
    return runs;
  };
  // (On the logarithmic axis the least value, the middle bar, stands at
  // the bottom of the plot: no height.)
  const std::vector<int> linear = widths(false), log = widths(true);
  ASSERT_EQ(linear.size(), 3u);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_GT(linear[1], 20);
  EXPECT_NEAR(linear[0], linear[1], 1);
  EXPECT_NEAR(linear[2], linear[1], 1);
  EXPECT_NEAR(log[0], linear[1], 3);
  EXPECT_NEAR(log[1], linear[1], 3);
}

// The largest finite values draw as smaller ones do: bars of their heights
// with marks on the axis, a pie of its shares.
TEST(ChartPaint, LargestFiniteValuesDrawAsSmallerOnesDo) {
  // The heights of the red runs of columns (bars) and the left axis's
  // mark texts.
  auto bars = [](std::initializer_list<Double> AValues, std::vector<AnsiString>* AMarks) {
    TChartBench bench;
    bench.Chart->Legend()->SetVisible(false);
    auto* bar = bench.AddSeries<TBarSeries>();
    for (Double v : AValues) bar->Add(v);
    // Marks kept inside the plot widen the extent by their room.
    bar->Marks()->SetVisible(true);
    bar->Marks()->SetStyle(smsValue);
    TMarkRecorder recorder;
    bench.Chart->LeftAxis()->OnMarkToText = TChartAxisMarkToTextEvent::Of<&TMarkRecorder::Handle>(&recorder);
    TOwned<TBitmap> bitmap = BlackBitmap(320, 240);
    bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 320, 240});
    if (AMarks) *AMarks = recorder.Texts;
    std::vector<int> heights;
    int last = -2;
    for (int x = 0; x < 320; ++x) {
      int n = 0;
      for (int y = 0; y < 240; ++y) n += bitmap->Canvas()->Pixel(x, y) == clRed;
      if (n > 0 && last != x - 1) heights.push_back(n);
      if (n > 0) heights.back() = std::max(heights.back(), n), last = x;
    }
    return heights;
  };
  const struct {
    std::initializer_list<Double> Huge, Small;
  } cases[] = {
      {{1e308, 5e307}, {2, 1}},
      {{1.7e308, 1e308}, {1.7, 1}},
      {{1e308, -1e308}, {1, -1}},
      {{-1e308, 5e307}, {-2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.Huge.begin());
    std::vector<AnsiString> marks;
    const std::vector<int> huge = bars(c.Huge, &marks), small = bars(c.Small, nullptr);
    ASSERT_EQ(huge.size(), 2u);
    ASSERT_EQ(small.size(), 2u);
    // The bars in the ratio of their values (the marks' room above the
    // largest double is not there: the bars may stand taller).
    EXPECT_GT(small[1], 20);
    EXPECT_GT(huge[1], 20);
    EXPECT_NEAR(static_cast<double>(huge[0]) / huge[1], static_cast<double>(small[0]) / small[1], 0.05);
    EXPECT_GE(marks.size(), 3u);
  }
  // A pie of two of the largest values: two halves.
  TChartBench bench;
  bench.Chart->Legend()->SetVisible(false);
  auto* pie = bench.AddSeries<TPieSeries>();
  pie->Marks()->SetVisible(false);
  pie->Add(1e308, "", clRed);
  pie->Add(1e308, "", clLime);
  TOwned<TBitmap> bitmap = BlackBitmap(320, 240);
  bench.Chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 320, 240});
  int red = 0, lime = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      red += bitmap->Canvas()->Pixel(x, y) == clRed;
      lime += bitmap->Canvas()->Pixel(x, y) == clLime;
    }
  ASSERT_GT(red, 500);
  EXPECT_NEAR(static_cast<double>(lime) / red, 1.0, 0.05);
}

TEST(ChartFiles, PdfAndPngOfAChart) {
  TTempDir dir;
  TChartBench bench;
  bench.Chart->Title()->Text()->SetText("Заголовок графика\n");
  auto* bar = bench.AddSeries<TBarSeries>();
  bar->SetTitle("Столбцы");
  for (int i = 0; i < 5; ++i) bar->Add(i + 1, "Кат" + IntToStr(i));
  bench.Chart->SaveToPDF(dir.File("chart.pdf"));
  const std::string pdf = ReadFileBytes(dir.File("chart.pdf"));
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  bench.Chart->SaveToFile(TPortableNetworkGraphic::StaticClass(), dir.File("chart.png"));
  TOwned<TPortableNetworkGraphic> png(new TPortableNetworkGraphic());
  png->LoadFromFile(dir.File("chart.png"));
  EXPECT_EQ(png->Width(), 320);
  EXPECT_EQ(png->Height(), 240);
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const std::string text = RunCommand("pdftotext " + ShellQuote(dir.File("chart.pdf")) + " -");
  EXPECT_NE(text.find("Заголовок графика"), std::string::npos) << text;
  EXPECT_NE(text.find("Столбцы"), std::string::npos) << text;
}

// A bar chart from a stored form whose bottom axis takes its marks from the
// list source of the bars (smsLabel): each month's name stands centred under
// its bar, as matplotlib places the same names under the same bars.
const char* const kMonthsForm = test_support::FormText("chart/months");

const char* const kMatplotlibMonths = R"(/usr/bin/python3 - <<'PYTHON'
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
names = ['Январь', 'Февраль', 'Март', 'Апрель', 'Май', 'Июнь']
fig, ax = plt.subplots(figsize=(6.4, 4.0), dpi=100)
bars = ax.bar(range(1, 7), [120, 95, 140, 80, 160, 110], color='red')
ax.set_xticks(range(1, 7))
ax.set_xticklabels(names)
fig.canvas.draw()
r = fig.canvas.get_renderer()
bc = [ax.transData.transform((b.get_x() + b.get_width() / 2, 0))[0] for b in bars]
for t, c in zip(ax.get_xticklabels(), bc):
    e = t.get_window_extent(r)
    print('%s %.4f %.2f' % (t.get_text(), ((e.x0 + e.x1) / 2 - bc[0]) / (bc[-1] - bc[0]), (e.x0 + e.x1) / 2 - c))
PYTHON
)";

// The centres of the runs of columns in a band of rows where some pixel
// passes ATest, runs closer than AGap merged.
template <class F>
std::vector<Double> RunCentres(TBitmap* ABitmap, int ATop, int ABottom, int AGap, F&& ATest) {
  return chart_effects::RunCentres(0, ABitmap->Width(), AGap, [&](Integer X) {
    for (int y = ATop; y < ABottom; ++y)
      if (ATest(ABitmap->Canvas()->Pixel(X, y))) return true;
    return false;
  });
}

TEST(ChartAxisMarks, LabelsOfAListSourceStandUnderTheirBars) {
  PinHeadlessFonts();
  RegisterClasses({TChart::StaticClass(), TBarSeries::StaticClass(), TListChartSource::StaticClass()});
  TOwned<TComponent> root(new TComponent(nullptr));
  ReadComponentFromText(kMonthsForm, root.get());
  auto* chart = dynamic_cast<TChart*>(root->FindComponent("Chart1"));
  auto* source = dynamic_cast<TListChartSource*>(root->FindComponent("ListChartSource1"));
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(chart->BottomAxis()->Marks()->Source(), source);
  const std::vector<AnsiString> months{"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь"};
  TMarkRecorder recorder;
  chart->BottomAxis()->OnMarkToText = TChartAxisMarkToTextEvent::Of<&TMarkRecorder::Handle>(&recorder);
  TOwned<TBitmap> bitmap(new TBitmap());
  bitmap->SetSize(640, 400);
  chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 640, 400});
  EXPECT_EQ(recorder.Texts, months);
  chart->BottomAxis()->OnMarkToText = {};
  chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 640, 400});
  if (const char* dir = std::getenv("VARNEL_SCREENSHOTS"))
    bitmap->SaveToFile(std::string(dir) + "/chart_month_labels.png");
  // The bars: red columns; the axis line under them; the labels' ink below
  // the ticks.
  int barsBottom = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; x += 2)
      if (bitmap->Canvas()->Pixel(x, y) == clRed) barsBottom = std::max(barsBottom, y);
  ASSERT_GT(barsBottom, 200);
  const std::vector<Double> bars =
      RunCentres(bitmap.get(), barsBottom - 2, barsBottom, 1, [](TColor C) { return C == clRed; });
  const std::vector<Double> labels = RunCentres(bitmap.get(), barsBottom + 8, barsBottom + 30, 6, [](TColor C) {
    return (C & 0xFF) < 100 && ((C >> 8) & 0xFF) < 100 && ((C >> 16) & 0xFF) < 100;
  });
  ASSERT_EQ(bars.size(), 6u);
  ASSERT_EQ(labels.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(labels[i], bars[i], 2.0) << months[i];

  // matplotlib's bar chart of the same months: where its names stand along
  // the bars, from the first bar's centre (0) to the last's (1).
  if (!HavePythonModule("matplotlib")) GTEST_SKIP() << "python3-matplotlib is not installed";
  std::istringstream lines(RunCommand(kMatplotlibMonths));
  for (std::size_t i = 0; i < 6; ++i) {
    std::string name;
    Double along = 0, offset = 0;
    ASSERT_TRUE(lines >> name >> along >> offset);
    EXPECT_EQ(name, months[i]);
    EXPECT_NEAR(offset, 0, 1.0) << name;  // matplotlib centres the name under its bar too
    EXPECT_NEAR((labels[i] - bars[0]) / (bars[5] - bars[0]), along, 0.01) << name;
  }

  // A vertical axis takes the items' y values; those off the axis show
  // nothing.
  TOwned<TListChartSource> levels(new TListChartSource(nullptr));
  levels->Add(0, 50, "низко");
  levels->Add(0, 150, "высоко");
  levels->Add(0, 1000, "вне оси");
  chart->LeftAxis()->Marks()->SetSource(levels.get());
  chart->LeftAxis()->Marks()->SetStyle(smsLabelValue);
  chart->LeftAxis()->OnMarkToText = TChartAxisMarkToTextEvent::Of<&TMarkRecorder::Handle>(&recorder);
  recorder.Texts.clear();
  chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 640, 400});
  EXPECT_EQ(recorder.Texts, (std::vector<AnsiString>{"низко 50", "высоко 150"}));
  chart->LeftAxis()->OnMarkToText = {};
  levels.reset();
  EXPECT_EQ(chart->LeftAxis()->Marks()->Source(), nullptr);

  // The source going away leaves the axis with marks of its own.
  source->Free();
  EXPECT_EQ(chart->BottomAxis()->Marks()->Source(), nullptr);
  chart->PaintOnCanvas(bitmap->Canvas(), {0, 0, 640, 400});
}

// The mouse on a shown chart: a rectangle dragged to the right and down is
// zoomed into and stays so while points arrive; a drag back to the left
// shows the whole extent again; a click alone changes nothing; without
// AllowZoom the mouse zooms nothing.  The chart's OnMouseDown still runs.
struct TChartMouseLog {
  int Downs = 0;
  void Down(TObject*, TMouseButton, TShiftState, LongInt, LongInt) { ++Downs; }
  // OnPaint draws a square over the chart.
  void Paint(TObject* ASender) {
    TCanvas* canvas = static_cast<TChart*>(ASender)->Canvas();
    canvas->Brush()->SetColor(clFuchsia);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(4, 4, 14, 14);
  }
};

TEST(ChartZoom, ADraggedRectangleZoomsAndADragBackResets) {
  PinHeadlessFonts();
  TOwned<TApplication> application(new TApplication(nullptr));
  application->Initialize();
  TOwned<TForm> form(new TForm(nullptr));
  form->SetBounds(0, 0, 400, 300);
  auto* chart = new TChart(form.get());
  chart->SetParent(form.get());
  chart->SetBounds(0, 0, 400, 300);
  TChartMouseLog log;
  chart->OnMouseDown = TMouseEvent::Of<&TChartMouseLog::Down>(&log);
  auto* line = new TLineSeries(form.get());
  chart->AddSeries(line);
  for (int i = 0; i <= 100; ++i) line->AddXY(i, i);
  form->Show();
  Headless::PaintPending();
  auto extent = [&] {
    Headless::PaintPending();
    std::array<Double, 4> e{};
    chart->CurrentExtent(e[0], e[1], e[2], e[3]);
    return e;
  };
  EXPECT_EQ(extent(), (std::array<Double, 4>{0, 0, 100, 100}));
  const TRect plot = chart->ClipRect();
  ASSERT_GT(plot.Right - plot.Left, 100);
  auto drag = [&](TPoint AFrom, TPoint ATo) {
    chart->WMMouseDown(mbLeft, {ssLeft}, AFrom.X, AFrom.Y);
    chart->WMMouseMove({ssLeft}, (AFrom.X + ATo.X) / 2, (AFrom.Y + ATo.Y) / 2);
    chart->WMMouseMove({ssLeft}, ATo.X, ATo.Y);
    chart->WMMouseUp(mbLeft, {}, ATo.X, ATo.Y);
  };
  const Integer w = plot.Right - plot.Left, h = plot.Bottom - plot.Top;
  const TPoint from{plot.Left + w / 4, plot.Top + h / 4}, to{plot.Left + w / 2, plot.Top + h / 2};
  drag(from, to);
  EXPECT_TRUE(chart->IsZoomed());
  std::array<Double, 4> zoomed = extent();
  // The quarter to the half of each axis (within the margins' pixels).
  EXPECT_NEAR(zoomed[0], 25, 3);
  EXPECT_NEAR(zoomed[2], 50, 3);
  EXPECT_NEAR(zoomed[1], 50, 3);
  EXPECT_NEAR(zoomed[3], 75, 3);
  line->AddXY(200, 300);
  EXPECT_EQ(extent(), zoomed);
  // A click: still zoomed; a drag back: all of it again.
  Headless::Click(chart, to.X, to.Y);
  EXPECT_TRUE(chart->IsZoomed());
  drag(to, from);
  EXPECT_FALSE(chart->IsZoomed());
  EXPECT_EQ(extent(), (std::array<Double, 4>{0, 0, 200, 300}));
  chart->AllowZoom = false;
  drag(from, to);
  EXPECT_FALSE(chart->IsZoomed());
  EXPECT_EQ(log.Downs, 4);
  // A toolset takes the mouse from the chart's own zoom.
  chart->AllowZoom = true;
  auto* toolset = new TBasicChartToolset(form.get());
  chart->SetToolset(toolset);
  drag(from, to);
  EXPECT_FALSE(chart->IsZoomed());
  toolset->Free();
  EXPECT_EQ(chart->Toolset(), nullptr);
  // OnPaint draws over the chart.
  EXPECT_NE(Headless::Pixel(form.get(), 8, 8), clFuchsia);
  chart->OnPaint = TNotifyEvent::Of<&TChartMouseLog::Paint>(&log);
  chart->Invalidate();
  EXPECT_EQ(Headless::Pixel(form.get(), 8, 8), clFuchsia);
  // With UseReticule the mouse over the plot shows lines across it through
  // the data point nearest to it.
  auto reticuleRows = [&] {
    Headless::PaintPending();
    int rows = 0;
    for (Integer y = plot.Top + 2; y < plot.Bottom - 2; ++y) {
      int gray = 0;
      for (Integer x = plot.Left + 2; x < plot.Right - 2; ++x) gray += Headless::Pixel(form.get(), x, y) == clGray;
      rows += gray * 10 > (plot.Right - plot.Left - 4) * 9;
    }
    return rows;
  };
  const TPoint middle{(plot.Left + plot.Right) / 2, (plot.Top + plot.Bottom) / 2};
  chart->WMMouseMove({}, middle.X + 3, middle.Y + 3);
  EXPECT_EQ(reticuleRows(), 0);
  line->UseReticule = true;
  chart->WMMouseMove({}, middle.X + 3, middle.Y + 3);
  EXPECT_EQ(reticuleRows(), 1);
}

}  // namespace
