// The scenes, pictures and paths of the chart's effect tables, and the
// table that holds every published property of the chart's classes, each
// value of their option sets, to a row.
#include "tests/platform/chart_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/classes/classes.h"
#include "platform/rtl/dateutils.h"
#include "platform/ui/headless.h"

namespace chart_effects {

TObject* TScene::Get(const std::string& AName) const {
  if (AName == "C") return Chart;
  auto it = Named.find(AName);
  return it == Named.end() ? nullptr : it->second;
}

namespace {

const Double kYs[] = {2, 5, 3, 7, 4, 6};
const char* const kMonths[] = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн"};

template <class T>
T* Keep(TScene& S, const std::string& AName, T* AObject) {
  S.Named[AName] = AObject;
  return AObject;
}

// Six points of the months.
void Months(TChartSeries* ASeries, Double AScale = 1) {
  for (int i = 0; i < 6; ++i) ASeries->AddXY(i, kYs[i] * AScale, kMonths[i]);
}

TChartStyles* TwoStyles(TScene& S) {
  auto* styles = Keep(S, "ST", new TChartStyles(S.Owner.get()));
  const struct {
    TColor Color;
    const char* Text;
  } kinds[] = {{clRed, "Нижний"}, {clBlue, "Верхний"}};
  for (const auto& kind : kinds) {
    auto* style = static_cast<TChartStyle*>(styles->Styles()->Add());
    style->Brush()->SetColor(kind.Color);
    style->Pen()->SetColor(kind.Color);
    style->Text = kind.Text;
  }
  return styles;
}

// Items of two levels each.
void TwoLevels(TChartSeries* ASeries) {
  ASeries->ListSource()->SetYCount(2);
  for (int i = 0; i < 5; ++i) ASeries->ListSource()->AddXYList(i, {2.0 + i % 3, 3.0 - i % 2}, kMonths[i]);
}

}  // namespace

void BuildScene(const std::string& AName, TScene& S) {
  S.Chart = new TChart(S.Owner.get());
  S.Chart->SetBounds(0, 0, kShotWidth, kShotHeight);
  S.Chart->SetBackColor(clWhite);
  S.Chart->Title()->SetVisible(true);
  S.Chart->Legend()->SetVisible(true);
  const std::string& n = AName;
  if (n == "line" || n == "points" || n == "line3") {
    auto* s = S.Add<TLineSeries>("S");
    s->SetTitle("Линия");
    s->LinePen()->SetColor(clNavy);
    Months(s);
    auto* other = Keep(S, "L", new TListChartSource(S.Owner.get()));
    for (int i = 0; i < 6; ++i) other->Add(i, kYs[5 - i] * 2);
    if (n == "points") s->Pointer()->SetVisible(true);
    if (n == "line3") {
      auto* s2 = S.Add<TLineSeries>("S2");
      s2->SetTitle("Вторая");
      s2->LinePen()->SetColor(clRed);
      Months(s2, 0.5);
      auto* s3 = S.Add<TLineSeries>("S3");
      s3->SetTitle("Третья");
      s3->LinePen()->SetColor(clGreen);
      Months(s3, 0.8);
    }
  } else if (n == "listline") {
    // A line over a list source, a legend line per point.
    auto* list = Keep(S, "L", new TListChartSource(S.Owner.get()));
    list->DataPoints()->SetText("3|4|2|$0000FF|Мар\n0|1|3|$FF0000|Янв\n2|6|1|$00FF00|Фев\n1|2|5|$FF00FF|Апр\n");
    auto* s = S.Add<TLineSeries>("S");
    s->SetSource(list);
    s->Legend()->Multiplicity = lmPoint;
  } else if (n == "uneven") {
    auto* s = S.Add<TBarSeries>("S");
    for (Double x : {0.0, 3.0, 4.0, 10.0}) s->AddXY(x, 2 + x / 2);
  } else if (n == "bar" || n == "bars2" || n == "negbar") {
    auto* s = S.Add<TBarSeries>("S");
    s->SetTitle("Столбцы");
    if (n == "negbar") {
      for (int i = 0; i < 5; ++i) s->AddXY(i, i % 2 == 0 ? 3 + i : -2 - i, kMonths[i]);
      s->Marks()->SetStyle(smsValue);
    } else {
      Months(s);
    }
    if (n == "bars2") {
      auto* s2 = S.Add<TBarSeries>("S2");
      s2->SetTitle("Вторые");
      s2->BarBrush()->SetColor(clBlue);
      s2->BarWidthPercent = 40;
      Months(s2, 0.8);
    }
  } else if (n == "area") {
    auto* s = S.Add<TAreaSeries>("S");
    s->SetTitle("Площадь");
    s->AreaBrush()->SetColor(clLime);
    Months(s);
  } else if (n == "stacked" || n == "stackedline" || n == "stackedarea") {
    TChartSeries* s = nullptr;
    if (n == "stacked") s = S.Add<TBarSeries>("S");
    if (n == "stackedline") s = S.Add<TLineSeries>("S");
    if (n == "stackedarea") s = S.Add<TAreaSeries>("S");
    s->SetTitle("Уровни");
    s->SetStyles(TwoStyles(S));
    TwoLevels(s);
  } else if (n == "pie") {
    auto* s = S.Add<TPieSeries>("S");
    s->SetTitle("Круг");
    const Double xs[] = {0, 0.3, 0, 0.15};
    const Double ys[] = {3, 5, 2, 4};
    for (int i = 0; i < 4; ++i) s->AddXY(xs[i], ys[i], kMonths[i]);
  } else if (n == "bubble") {
    auto* s = S.Add<TBubbleSeries>("S");
    s->SetTitle("Пузыри");
    const Double v[][3] = {{1, 2, 0.5}, {2, 4, 0.8}, {3, 3, 0.4}};
    for (const auto& p : v) s->ListSource()->AddXYList(p[0], {p[1], p[2]});
  } else if (n == "box") {
    auto* s = S.Add<TBoxAndWhiskerSeries>("S");
    s->SetTitle("Ящики");
    for (int i = 0; i < 3; ++i) s->ListSource()->AddXYList(i, {1.0 + i, 2.0 + i, 3.0 + i, 4.5 + i, 6.0 + i});
  } else if (n == "ohlc") {
    auto* s = S.Add<TOpenHighLowCloseSeries>("S");
    s->SetTitle("Цены");
    // low, open, high, close: rising, falling, rising, falling.
    const Double v[][4] = {{1, 2, 6, 5}, {2, 5, 7, 3}, {1, 3, 6, 5}, {2, 5, 6, 3}};
    for (int i = 0; i < 4; ++i) s->ListSource()->AddXYList(i, {v[i][0], v[i][1], v[i][2], v[i][3]});
  } else if (n == "polar") {
    auto* s = S.Add<TPolarSeries>("S");
    s->SetTitle("Полярная");
    for (int i = 0; i < 5; ++i) s->AddXY(i * 1.2, 2 + i % 2);
  } else if (n == "manhattan") {
    auto* s = S.Add<TManhattanSeries>("S");
    s->SetTitle("Манхэттен");
    Months(s);
  } else if (n == "const") {
    auto* s = S.Add<TLineSeries>("S");
    Months(s);
    auto* line = S.Add<TConstantLine>("S2");
    line->SetTitle("Порог");
    line->Position = 4;
    line->Pen()->SetColor(clRed);
  } else if (n == "user") {
    auto* s2 = S.Add<TLineSeries>("S2");
    s2->AddXY(0, 0);
    s2->AddXY(10, 10);
    S.Add<TUserDrawnSeries>("S")->SetTitle("Своя");
  } else if (n == "axes") {
    auto* s = S.Add<TLineSeries>("S");
    Months(s);
    auto* right = static_cast<TChartAxis*>(S.Chart->AxisList()->Add());
    right->SetAlignment(calRight);
    auto* left2 = static_cast<TChartAxis*>(S.Chart->AxisList()->Add());
    left2->SetAlignment(calLeft);
    auto* transforms = Keep(S, "T", new TChartAxisTransformations(S.Owner.get()));
    auto* lin = Keep(S, "LIN", new TLinearAxisTransform(S.Owner.get()));
    lin->Scale = 3;
    lin->SetTransformations(transforms);
    right->SetTransformations(transforms);
    Keep(S, "AUTO", new TAutoScaleAxisTransform(S.Owner.get()));
    Keep(S, "USER", new TUserDefinedAxisTransform(S.Owner.get()));
    auto* s2 = S.Add<TLineSeries>("S2");
    s2->LinePen()->SetColor(clRed);
    Months(s2, 0.5);
  } else if (n == "source") {
    auto* s = S.Add<TLineSeries>("S");
    Months(s);
    auto* list = Keep(S, "L2", new TListChartSource(S.Owner.get()));
    for (int i = 0; i < 6; i += 2) list->Add(i, kYs[i], kMonths[i]);
    S.Chart->BottomAxis()->Marks()->SetSource(list);
    S.Chart->LeftAxis()->Marks()->SetSource(list);
  } else if (n == "dates") {
    auto* list = Keep(S, "L", new TListChartSource(S.Owner.get()));
    const Double day = EncodeDate(2024, 3, 4);
    list->Add(day + 0.25, 1);
    list->Add(day + 0.75, 3);
    auto* s = S.Add<TLineSeries>("S");
    s->SetSource(list);
    auto* dated = Keep(S, "DT", new TDateTimeIntervalChartSource(S.Owner.get()));
    S.Chart->BottomAxis()->Marks()->SetSource(dated);
  } else if (n == "interval") {
    auto* s = S.Add<TLineSeries>("S");
    Months(s);
    auto* interval = Keep(S, "IS", new TIntervalChartSource(S.Owner.get()));
    S.Chart->BottomAxis()->Marks()->SetSource(interval);
  } else if (n == "log") {
    auto* s = S.Add<TLineSeries>("S");
    for (int i = 0; i < 6; ++i) s->AddXY(i, std::pow(10.0, i * 0.6));
    auto* transforms = Keep(S, "T", new TChartAxisTransformations(S.Owner.get()));
    auto* log = Keep(S, "LOG", new TLogarithmAxisTransform(S.Owner.get()));
    log->Base = 10;
    log->SetTransformations(transforms);
    S.Chart->LeftAxis()->SetTransformations(transforms);
    Keep(S, "T2", new TChartAxisTransformations(S.Owner.get()));
    Keep(S, "LIN", new TLinearAxisTransform(S.Owner.get()))->Scale = -1;
    Keep(S, "AUTO", new TAutoScaleAxisTransform(S.Owner.get()));
    Keep(S, "USER", new TUserDefinedAxisTransform(S.Owner.get()));
  } else if (n == "db") {
    S.Data.reset(new TBufDataset(nullptr));
    TFieldDefs* defs = S.Data->FieldDefs();
    defs->Add("X", ftFloat);
    defs->Add("Y", ftFloat);
    defs->Add("Y2", ftFloat);
    defs->Add("C", ftInteger);
    defs->Add("T", ftString, 20);
    defs->Add("D", ftString, 20);
    S.Data->CreateDataset();
    // Dates as the text of the default format settings (d/m/y, "-").
    const char* dates[] = {"4-3-2024", "10-3-2024", "20-3-2024", "25-3-2024"};
    for (int i = 0; i < 4; ++i) {
      S.Data->Append();
      S.Data->FieldByName("X")->SetAsFloat(i * i);
      S.Data->FieldByName("Y")->SetAsFloat(kYs[i]);
      S.Data->FieldByName("Y2")->SetAsFloat(kYs[5 - i]);
      S.Data->FieldByName("C")->SetAsInteger(i % 2 == 0 ? clRed : clBlue);
      S.Data->FieldByName("T")->SetAsString(kMonths[i]);
      S.Data->FieldByName("D")->SetAsString(dates[i]);
      S.Data->Post();
    }
    S.DataLink.reset(new TDataSource(nullptr));
    S.DataLink->SetDataSet(S.Data.get());
    S.Named["DS"] = S.DataLink.get();
    auto* db = Keep(S, "DB", new TDbChartSource(S.Owner.get()));
    db->SetDataSource(S.DataLink.get());
    db->SetFieldX("X");
    db->SetFieldY("Y");
    auto* s = S.Add<TBarSeries>("S");
    s->SetSource(db);
  } else {
    ADD_FAILURE() << "no scene " << n;
  }
}

Integer TShot::Count(const TRect& R, TColor AColor) const {
  Integer n = 0;
  for (Integer y = std::max(0, R.Top); y < std::min(Height, R.Bottom); ++y)
    for (Integer x = std::max(0, R.Left); x < std::min(Width, R.Right); ++x) n += At(x, y) == AColor;
  return n;
}

TShot Shoot(TChart* AChart, Integer AWidth, Integer AHeight, const std::string& AName) {
  TOwned<TBitmap> bitmap(new TBitmap());
  bitmap->SetSize(AWidth, AHeight);
  AChart->PaintOnCanvas(bitmap->Canvas(), {0, 0, AWidth, AHeight});
  // The pictures of the rows, to look at.
  if (const char* dir = std::getenv("VARNEL_SCREENSHOTS"); dir && !AName.empty())
    bitmap->SaveToFile(std::string(dir) + "/" + AName + ".png");
  TShot shot;
  int w = 0, h = 0;
  const std::vector<std::uint32_t> argb = StraightPixels(bitmap->Surface(), w, h);
  shot.Width = w, shot.Height = h;
  shot.Pixels.reserve(argb.size());
  for (std::uint32_t p : argb) shot.Pixels.push_back(static_cast<TColor>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF)));
  shot.Plot = AChart->ClipRect();
  return shot;
}

TRect RegionOf(const TShot& S, TRegion ARegion) {
  const TRect& p = S.Plot;
  switch (ARegion) {
    case kPlot: return p;
    case kAbove: return {0, 0, S.Width, p.Top};
    case kBelow: return {0, p.Bottom, S.Width, S.Height};
    case kLeft: return {0, 0, p.Left, S.Height};
    case kRight: return {p.Right, 0, S.Width, S.Height};
    default: return {0, 0, S.Width, S.Height};
  }
}

namespace {

// A segment of a path: a published name, and an index into the collection
// it gives ("AxisList[2]").
TObject* Step(TObject* AObject, std::string ASegment, const TPropInfo** AProp) {
  Integer index = -1;
  if (const std::size_t bracket = ASegment.find('['); bracket != std::string::npos) {
    index = std::stoi(ASegment.substr(bracket + 1));
    ASegment.resize(bracket);
  }
  const TPropInfo* prop = GetPropInfo(AObject, ASegment);
  if (!prop) throw std::runtime_error("no property " + ASegment + " of " + AObject->ClassType()->ClassName);
  if (AProp) *AProp = prop;
  TObject* next = GetObjectProp(AObject, prop);
  if (index >= 0) {
    auto* collection = dynamic_cast<TCollection*>(next);
    if (!collection) throw std::runtime_error(ASegment + " is no collection");
    while (collection->Count() <= index) collection->Add();
    next = collection->Items(index);
  }
  return next;
}

std::vector<std::string> Split(const std::string& AText, char ASeparator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(AText);
  while (std::getline(in, part, ASeparator)) parts.push_back(part);
  return parts;
}

}  // namespace

std::vector<const TPropInfo*> PathProps(TScene& S, const std::string& APath) {
  const std::vector<std::string> parts = Split(APath, '.');
  TObject* object = S.Get(parts.at(0));
  if (!object) throw std::runtime_error("no object " + parts[0]);
  std::vector<const TPropInfo*> props;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const TPropInfo* prop = nullptr;
    if (i + 1 < parts.size()) {
      object = Step(object, parts[i], &prop);
      if (!object) throw std::runtime_error("nil at " + parts[i]);
    } else {
      prop = GetPropInfo(object, parts[i]);
      if (!prop) throw std::runtime_error("no property " + parts[i] + " of " + object->ClassType()->ClassName);
    }
    props.push_back(prop);
  }
  return props;
}

TObject* PathObject(TScene& S, const std::string& APath) {
  const std::vector<std::string> parts = Split(APath, '.');
  TObject* object = S.Get(parts.at(0));
  if (!object) throw std::runtime_error("no object " + parts[0]);
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    object = Step(object, parts[i], nullptr);
    if (!object) throw std::runtime_error("nil at " + parts[i]);
  }
  return object;
}

void SetPath(TScene& S, const std::string& APath, const std::string& AValue) {
  const std::vector<std::string> parts = Split(APath, '.');
  TObject* object = PathObject(S, APath);
  const TPropInfo* prop = GetPropInfo(object, parts.back());
  if (!prop) throw std::runtime_error("no property " + parts.back());
  switch (prop->PropType()->Kind) {
    case tkClass: {
      if (auto* strings = dynamic_cast<TStrings*>(GetObjectProp(object, prop))) {
        strings->SetText(AValue);
        return;
      }
      TObject* target = AValue == "nil" ? nullptr : S.Get(AValue);
      if (!target && AValue != "nil") throw std::runtime_error("no object " + AValue);
      SetObjectProp(object, prop, target);
      return;
    }
    case tkInteger: {
      LongInt color = 0;
      if (IdentToColor(AValue, color))
        SetOrdProp(object, prop, color);
      else
        SetOrdProp(object, prop, StrToInt64(AValue));
      return;
    }
    default: SetPropValue(object, prop, Variant(AnsiString(AValue)));
  }
}

void Assign(TScene& S, const std::string& AAssignments) {
  // A ";" ends a value only where the next assignment's path follows (a
  // value may hold one: "&amp;").
  static const std::regex next(R"(;(?=[A-Z][A-Za-z0-9]*(\.[A-Za-z0-9]+(\[\d+\])?)*=))");
  for (std::sregex_token_iterator it(AAssignments.begin(), AAssignments.end(), next, -1), end; it != end; ++it) {
    const std::string a = *it;
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) continue;
    SetPath(S, a.substr(0, eq), a.substr(eq + 1));
  }
}

namespace {

int counter = 0;  // of the rows run: their pictures' names

std::string ColorName(TColor AColor) {
  AnsiString name;
  return ColorToIdent(AColor, name) ? std::string(name) : "$" + std::string(IntToHex(AColor, 6));
}

std::string RowName(const TEffectRow& R) {
  std::string name = std::string(R.Scene) + ": " + R.Path + " = " + (R.Value ? R.Value : "(set)");
  if (R.From) name += std::string(" (from ") + R.From + ")";
  if (R.Also) name += std::string(" with ") + R.Also;
  return name;
}

// The pictures before of the rows run, by scene, assignments and value
// (rows share them).
std::map<std::string, TShot> befores;

// "" when the row shows its effect, else what is wrong.
std::string RunRow(const TEffectRow& R) {
  const std::string name = "chart_row" + std::to_string(++counter);
  const std::string key = std::string(R.Scene) + "\n" + (R.Also ? R.Also : "") + "\n" +
                          (R.From ? std::string(R.Path) + "=" + R.From : std::string());
  auto known = befores.find(key);
  if (known == befores.end()) {
    TScene before;
    BuildScene(R.Scene, before);
    if (R.Also) Assign(before, R.Also);
    if (R.From) SetPath(before, R.Path, R.From);
    known = befores.emplace(key, Shoot(before.Chart, kShotWidth, kShotHeight, name + "a")).first;
  }
  TScene after;
  BuildScene(R.Scene, after);
  if (R.Also) Assign(after, R.Also);
  if (R.Value) SetPath(after, R.Path, R.Value);
  if (R.Setup) R.Setup(after);
  const TShot& a = known->second;
  const TShot b = Shoot(after.Chart, kShotWidth, kShotHeight, name + "b");
  if (a.Pixels == b.Pixels) return "the picture does not change";
  const TExpect& e = R.Expect;
  // The change shows in its region (of the picture before).
  const TRect where = RegionOf(a, e.Where);
  Integer changed = 0;
  for (Integer y = where.Top; y < where.Bottom; ++y)
    for (Integer x = where.Left; x < where.Right; ++x) changed += a.At(x, y) != b.At(x, y);
  if (changed == 0)
    return "nothing changes in its region (" + std::to_string(where.Left) + "," + std::to_string(where.Top) + "," +
           std::to_string(where.Right) + "," + std::to_string(where.Bottom) + ")";
  if (e.More != clNone && b.Count(where, e.More) <= a.Count(where, e.More))
    return "no more pixels of " + ColorName(e.More) + " (" + std::to_string(a.Count(where, e.More)) + " before, " +
           std::to_string(b.Count(where, e.More)) + " after)";
  if (e.Fewer != clNone && b.Count(where, e.Fewer) >= a.Count(where, e.Fewer))
    return "no fewer pixels of " + ColorName(e.Fewer) + " (" + std::to_string(a.Count(where, e.Fewer)) +
           " before, " + std::to_string(b.Count(where, e.Fewer)) + " after)";
  if (e.Own) return e.Own(a, b, after);
  return "";
}

}  // namespace

TExpect DrawnAs(TRegion AWhere, const char* APath, const char* AValue) {
  return {AWhere, clNone, clNone, [APath, AValue](const TShot&, const TShot& B, TScene& S) -> std::string {
            SetPath(S, APath, AValue);
            const TShot c = Shoot(S.Chart);
            return c.Pixels == B.Pixels ? "" : std::string("not drawn as ") + APath + "=" + AValue;
          }};
}

void RunRows(const std::vector<TEffectRow>& ARows) {
  PinHeadlessFonts();
  for (const TEffectRow& r : ARows) {
    std::string failure;
    try {
      failure = RunRow(r);
    } catch (const std::exception& e) {
      failure = std::string("raised: ") + e.what();
    }
    EXPECT_EQ(failure, "") << RowName(r) << " (picture " << counter << ")";
  }
}

std::vector<Double> InkRuns(const TShot& S, const TRect& R, Integer AGap, bool AVertical) {
  auto dark = [](TColor C) { return (C & 0xFF) < 110 && ((C >> 8) & 0xFF) < 110 && ((C >> 16) & 0xFF) < 110; };
  const Integer across0 = AVertical ? R.Left : R.Top, across1 = AVertical ? R.Right : R.Bottom;
  return RunCentres(AVertical ? R.Top : R.Left, AVertical ? R.Bottom : R.Right, AGap, [&](Integer K) {
    for (Integer j = across0; j < across1; ++j)
      if (dark(AVertical ? S.At(j, K) : S.At(K, j))) return true;
    return false;
  });
}

}  // namespace chart_effects
