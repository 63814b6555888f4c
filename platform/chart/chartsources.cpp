// The chart sources (list, data-aware, interval, date-time interval), the
// styles and the axis transformations, with their published properties.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/chart/chart.h"
#include "platform/chart/chart_internal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TBasicChartSource)
VP_IMPLEMENT_CLASS(TCustomChartSource)
VP_IMPLEMENT_CLASS_PUBLISHED(TListChartSource)
VP_IMPLEMENT_CLASS_PUBLISHED(TDbChartSource)
VP_IMPLEMENT_CLASS_PUBLISHED(TIntervalChartSource)
VP_IMPLEMENT_CLASS_PUBLISHED(TDateTimeIntervalChartSource)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartStyle)
VP_IMPLEMENT_CLASS(TChartStyleList)
VP_IMPLEMENT_CLASS(TCollectionEnumerator)
VP_IMPLEMENT_CLASS(TChartStyleEnumerator)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartStyles)
VP_IMPLEMENT_CLASS_PUBLISHED(TAxisTransform)
VP_IMPLEMENT_CLASS(TChartAxisTransformations)
VP_IMPLEMENT_CLASS_PUBLISHED(TLinearAxisTransform)
VP_IMPLEMENT_CLASS_PUBLISHED(TAutoScaleAxisTransform)
VP_IMPLEMENT_CLASS_PUBLISHED(TLogarithmAxisTransform)
VP_IMPLEMENT_CLASS_PUBLISHED(TUserDefinedAxisTransform)

namespace {

AnsiString NumberText(Double AValue) {
  if (std::isnan(AValue)) return "nan";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  return AnsiString(buffer, result.ptr);
}

bool ParseNumber(std::string_view AText, Double& AValue) {
  while (!AText.empty() && AText.front() == ' ') AText.remove_prefix(1);
  while (!AText.empty() && AText.back() == ' ') AText.remove_suffix(1);
  if (AText == "nan" || AText == "NaN") {
    AValue = kChartNaN;
    return true;
  }
  auto result = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
  return result.ec == std::errc() && result.ptr == AText.data() + AText.size() && !AText.empty();
}

}  // namespace

// --- Sources ---

void TCustomChartSource::BeforeDestruction() {
  FListeners.clear();
  const std::vector<TChartAxisMarks*> marks = FMarksListeners;
  for (TChartAxisMarks* m : marks) m->SetSource(nullptr);
  FMarksListeners.clear();
  TBasicChartSource::BeforeDestruction();
}

void TCustomChartSource::SetYCount(Integer AValue) { FYCount = std::max(1, AValue); }

void TCustomChartSource::RaiseIndex(Integer AIndex) { RaiseChartIndex(AIndex); }

Double TCustomChartSource::ValuesTotal() {
  Double total = 0;
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    const Double y = Item(i).Y;
    if (std::isfinite(y)) total += y;
  }
  return total;
}

namespace {
AnsiString FormatXYText(const AnsiString& AFormat, Double AX, Double AY, const AnsiString& AText,
                        long double ATotal) {
  const Double percent = ATotal == 0 ? 0.0 : static_cast<Double>(AY / ATotal * 100);
  return ::Format(AFormat, {AY, percent, AText, static_cast<Double>(ATotal), AX});
}
}  // namespace

AnsiString TCustomChartSource::FormatItemXYText(const AnsiString& AFormat, Double AX, Double AY,
                                                const AnsiString& AText) {
  return FormatXYText(AFormat, AX, AY, AText, ValuesTotal());
}

AnsiString TCustomChartSource::FormatItem(const AnsiString& AFormat, Integer AIndex, Integer AYIndex) {
  return FormatItemOfTotal(AFormat, AIndex, AYIndex, ValuesTotal());
}

AnsiString TCustomChartSource::FormatItemOfTotal(const AnsiString& AFormat, Integer AIndex, Integer AYIndex,
                                                 long double ATotal) {
  const TChartDataItem& item = Item(AIndex);
  return FormatXYText(AFormat, item.X, item.GetY(AYIndex), item.Text, ATotal);
}

Double TCustomChartSource::XOfMax() {
  const Integer n = Count();
  Integer best = -1;
  for (Integer i = 0; i < n; ++i) {
    const Double y = Item(i).Y;
    if (!std::isnan(y) && (best < 0 || y > Item(best).Y)) best = i;
  }
  return best < 0 ? 0.0 : Item(best).X;
}

Double TCustomChartSource::XOfMin() {
  const Integer n = Count();
  Integer best = -1;
  for (Integer i = 0; i < n; ++i) {
    const Double y = Item(i).Y;
    if (!std::isnan(y) && (best < 0 || y < Item(best).Y)) best = i;
  }
  return best < 0 ? 0.0 : Item(best).X;
}

void TCustomChartSource::Listen(TChartSeries* ASeries) {
  if (std::find(FListeners.begin(), FListeners.end(), ASeries) == FListeners.end()) FListeners.push_back(ASeries);
}

void TCustomChartSource::Unlisten(TChartSeries* ASeries) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), ASeries), FListeners.end());
}

void TCustomChartSource::ListenMarks(TChartAxisMarks* AMarks) {
  if (std::find(FMarksListeners.begin(), FMarksListeners.end(), AMarks) == FMarksListeners.end())
    FMarksListeners.push_back(AMarks);
}

void TCustomChartSource::UnlistenMarks(TChartAxisMarks* AMarks) {
  FMarksListeners.erase(std::remove(FMarksListeners.begin(), FMarksListeners.end(), AMarks), FMarksListeners.end());
}

void TCustomChartSource::Changed() {
  for (TChartSeries* series : FListeners) series->UpdateParentChart();
  for (TChartAxisMarks* marks : FMarksListeners) marks->SourceChanged();
}

TListChartSource::TListChartSource(TComponent* AOwner) : TCustomChartSource(AOwner), FDataPoints(new TStringList()) {
  FDataPoints->OnChange = TNotifyEvent::Of<&TListChartSource::DataPointsChanged>(this);
}

TListChartSource::~TListChartSource() { FDataPoints->Free(); }

void TListChartSource::Publish(TPublisher& P) {
  P.UnitName("TASources");
  P.Property("DataPoints", &TListChartSource::DataPoints, &TListChartSource::SetDataPoints);
  P.Property("Sorted", &TListChartSource::Sorted, &TListChartSource::SetSorted).Default(false);
  P.Property("YCount", &TCustomChartSource::YCount, &TCustomChartSource::SetYCount).Default(1);
  P.Property("XCount", &TListChartSource::XCount, &TListChartSource::SetXCount).Default(1);
  P.Property("SortBy", &TListChartSource::SortBy, &TListChartSource::SetSortBy).Default(sbX);
  P.Property("SortDir", &TListChartSource::SortDir, &TListChartSource::SetSortDir).Default(sdAscending);
}

void TListChartSource::SetXCount(Integer AValue) {
  AValue = std::clamp(AValue, 0, 1);
  if (FXCount == AValue) return;
  // The points read from text are read again: their lines now hold an x
  // or none.
  const bool reread = !FPointsStale && FDataPoints->Count() > 0;
  FXCount = AValue;
  if (reread)
    ParseDataPoints();
  else
    ItemsChanged();
}

void TListChartSource::SetSortBy(TChartSortBy AValue) {
  if (FSortBy == AValue) return;
  FSortBy = AValue;
  if (FSorted) Sort();
}

void TListChartSource::SetSortDir(TChartSortDir AValue) {
  if (FSortDir == AValue) return;
  FSortDir = AValue;
  if (FSorted) Sort();
}

void TListChartSource::CheckIndex(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FItems.size())) RaiseChartIndex(AIndex);
}

const TChartDataItem& TListChartSource::Item(Integer AIndex) {
  CheckIndex(AIndex);
  TChartDataItem& item = FItems[static_cast<std::size_t>(AIndex)];
  // Without x values an item stands at its index.
  if (FXCount == 0) item.X = AIndex;
  return item;
}

void TListChartSource::ItemsChanged() {
  FPointsStale = true;
  Changed();
}

Integer TListChartSource::AddXYList(Double AX, const std::vector<Double>& AY, const AnsiString& ALabel,
                                    TChartColor AColor) {
  TChartDataItem item;
  item.X = AX;
  item.Y = AY.empty() ? kChartNaN : AY[0];
  if (AY.size() > 1) item.YList.assign(AY.begin() + 1, AY.end());
  if (static_cast<Integer>(item.YList.size()) < FYCount - 1) item.YList.resize(static_cast<std::size_t>(FYCount - 1));
  item.Color = AColor;
  item.Text = ALabel;
  FItems.push_back(std::move(item));
  const Integer at = Place(static_cast<Integer>(FItems.size()) - 1);
  ItemsChanged();
  return at;
}

Integer TListChartSource::Add(Double AX, Double AY, const AnsiString& ALabel, TChartColor AColor) {
  return AddXYList(AX, {AY}, ALabel, AColor);
}

void TListChartSource::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  FItems.shrink_to_fit();
  ItemsChanged();
}

void TListChartSource::CopyFrom(TCustomChartSource* ASource) {
  if (ASource == this) return;
  std::vector<TChartDataItem> items;
  if (ASource) {
    const Integer n = ASource->Count();
    items.reserve(static_cast<std::size_t>(n));
    for (Integer i = 0; i < n; ++i) items.push_back(ASource->Item(i));
    FYCount = ASource->YCount();
  }
  FItems = std::move(items);
  if (FSorted) Sort();
  ItemsChanged();
}

void TListChartSource::Delete(Integer AIndex) {
  CheckIndex(AIndex);
  FItems.erase(FItems.begin() + AIndex);
  ItemsChanged();
}

void TListChartSource::SetText(Integer AIndex, const AnsiString& AValue) {
  CheckIndex(AIndex);
  FItems[static_cast<std::size_t>(AIndex)].Text = AValue;
  ItemsChanged();
}

void TListChartSource::SetColor(Integer AIndex, TChartColor AValue) {
  CheckIndex(AIndex);
  FItems[static_cast<std::size_t>(AIndex)].Color = AValue;
  ItemsChanged();
}

Integer TListChartSource::SetXValue(Integer AIndex, Double AValue) {
  CheckIndex(AIndex);
  FItems[static_cast<std::size_t>(AIndex)].X = AValue;
  const Integer result = Place(AIndex);
  ItemsChanged();
  return result;
}

void TListChartSource::SetYValue(Integer AIndex, Double AValue) {
  CheckIndex(AIndex);
  FItems[static_cast<std::size_t>(AIndex)].Y = AValue;
  if (FSortBy == sbY) Place(AIndex);
  ItemsChanged();
}

void TListChartSource::SetYList(Integer AIndex, const std::vector<Double>& AValue) {
  CheckIndex(AIndex);
  FItems[static_cast<std::size_t>(AIndex)].YList = AValue;
  ItemsChanged();
}

bool TListChartSource::Before(const TChartDataItem& A, const TChartDataItem& B) const {
  auto less = [this](const TChartDataItem& P, const TChartDataItem& Q) {
    switch (FSortBy) {
      case sbY: return P.Y < Q.Y || (!std::isnan(P.Y) && std::isnan(Q.Y));
      case sbColor: return P.Color < Q.Color;
      case sbText: return P.Text < Q.Text;
      case sbCustom: return false;  // no comparison set: the order stays
      default: return P.X < Q.X || (!std::isnan(P.X) && std::isnan(Q.X));
    }
  };
  return FSortDir == sdDescending ? less(B, A) : less(A, B);
}

Integer TListChartSource::Place(Integer AIndex) {
  // Without a comparison (sbCustom) nothing moves: a new item stays last.
  if (!FSorted || FSortBy == sbCustom) return AIndex;
  // After the items that do not come after it, so that equal ones keep
  // their order.
  TChartDataItem item = std::move(FItems[static_cast<std::size_t>(AIndex)]);
  FItems.erase(FItems.begin() + AIndex);
  auto at = std::upper_bound(FItems.begin(), FItems.end(), item,
                             [this](const TChartDataItem& V, const TChartDataItem& I) { return Before(V, I); });
  const Integer result = static_cast<Integer>(at - FItems.begin());
  FItems.insert(at, std::move(item));
  return result;
}

void TListChartSource::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TChartDataItem& A, const TChartDataItem& B) { return Before(A, B); });
  ItemsChanged();
}

void TListChartSource::SetSorted(bool AValue) {
  if (FSorted == AValue) return;
  FSorted = AValue;
  if (FSorted) Sort();
}

void TListChartSource::SetYCount(Integer AValue) {
  TCustomChartSource::SetYCount(AValue);
  for (TChartDataItem& item : FItems) item.YList.resize(static_cast<std::size_t>(FYCount - 1));
  ItemsChanged();
}

TStrings* TListChartSource::DataPoints() {
  if (FPointsStale) {
    FSyncing = true;
    FDataPoints->BeginUpdate();
    FDataPoints->Clear();
    for (const TChartDataItem& item : FItems) {
      AnsiString line = FXCount > 0 ? NumberText(item.X) + '|' : AnsiString();
      line += NumberText(item.Y);
      for (Double y : item.YList) line += '|' + NumberText(y);
      if (item.Color == clTAColor)
        line += "|?";
      else
        line += "|$" + IntToHex(item.Color, 6);
      line += "|" + item.Text;
      FDataPoints->Add(line);
    }
    FDataPoints->EndUpdate();
    FSyncing = false;
    FPointsStale = false;
  }
  return FDataPoints;
}

void TListChartSource::SetDataPoints(TStrings* AValue) {
  if (AValue == FDataPoints) return;
  FDataPoints->Assign(AValue);
}

void TListChartSource::DataPointsChanged(TObject*) {
  if (FSyncing || FDataPoints->UpdateCount() > 0) return;
  ParseDataPoints();
}

void TListChartSource::ParseDataPoints() {
  std::vector<TChartDataItem> items;
  for (Integer i = 0; i < FDataPoints->Count(); ++i) {
    const AnsiString line = FDataPoints->Strings(i);
    std::vector<std::string_view> parts;
    std::string_view rest(line);
    for (;;) {
      const std::size_t bar = rest.find('|');
      parts.push_back(rest.substr(0, bar));
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
    auto bad = [&] {
      RaiseNew<EListSourceStringError>(Format("Invalid data point \"%s\" at line %d", {line, i}));
    };
    // x | y ... | colour | text (no x when XCount is 0)
    if (FXCount == 0) parts.insert(parts.begin(), std::string_view("0"));
    if (parts.size() < 2) bad();
    TChartDataItem item;
    if (!ParseNumber(parts[0], item.X)) bad();
    std::size_t ys = parts.size() >= 4 ? parts.size() - 3 : parts.size() - 1;
    if (!ParseNumber(parts[1], item.Y)) bad();
    for (std::size_t k = 2; k < 1 + ys; ++k) {
      Double y = 0;
      if (!ParseNumber(parts[k], y)) bad();
      item.YList.push_back(y);
    }
    if (parts.size() >= 4) {
      std::string_view color = parts[parts.size() - 2];
      if (color == "?" || color.empty()) {
        item.Color = clTAColor;
      } else {
        Int64 value = 0;
        if (!TryStrToInt64(AnsiString(color), value)) bad();
        item.Color = static_cast<TChartColor>(value);
      }
      item.Text = AnsiString(parts.back());
    } else if (parts.size() == 3) {
      item.Text = AnsiString(parts[2]);
    }
    FYCount = std::max<Integer>(FYCount, static_cast<Integer>(item.YList.size()) + 1);
    items.push_back(std::move(item));
  }
  for (TChartDataItem& item : items) item.YList.resize(static_cast<std::size_t>(FYCount - 1));
  FItems = std::move(items);
  if (FSorted) Sort();
  FPointsStale = false;
  Changed();
}

// The data-aware source follows its dataset through a data link.
class TDbChartSource::TLink : public TDataLink {
 public:
  explicit TLink(TDbChartSource* ASource) : FSource(ASource) {}
  void DataEvent(TDataEvent AEvent, PtrInt AInfo) override {
    TDataLink::DataEvent(AEvent, AInfo);
    FSource->Reset();
  }

 private:
  TDbChartSource* FSource;
};

TDbChartSource::TDbChartSource(TComponent* AOwner) : TCustomChartSource(AOwner), FLink(new TLink(this)) {}

TDbChartSource::~TDbChartSource() { FLink->Free(); }

void TDbChartSource::Publish(TPublisher& P) {
  P.UnitName("TADbSource");
  P.Property("DataSource", &TDbChartSource::DataSource, &TDbChartSource::SetDataSource);
  P.Property("FieldColor", &TDbChartSource::FieldColor, &TDbChartSource::SetFieldColor);
  P.Property("FieldText", &TDbChartSource::FieldText, &TDbChartSource::SetFieldText);
  P.Property("FieldX", &TDbChartSource::FieldX, &TDbChartSource::SetFieldX);
  P.Property("FieldY", &TDbChartSource::FieldY, &TDbChartSource::SetFieldY);
  P.Property("Options", &TDbChartSource::Options, &TDbChartSource::SetOptions).Default(TDbChartSourceOptions{});
}

TDataSource* TDbChartSource::DataSource() const { return FLink->DataSource(); }

void TDbChartSource::SetDataSource(TDataSource* AValue) {
  if (FLink->DataSource()) FLink->DataSource()->RemoveFreeNotification(this);
  FLink->SetDataSource(AValue);
  if (AValue) AValue->FreeNotification(this);
  Reset();
}

void TDbChartSource::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomChartSource::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FLink->DataSource()) {
    FLink->SetDataSource(nullptr);
    Reset();
  }
}

void TDbChartSource::SetOptions(TDbChartSourceOptions AValue) {
  FOptions = AValue;
  Reset();
}

void TDbChartSource::SetFieldX(const AnsiString& AValue) {
  FFieldX = AValue;
  Reset();
}
void TDbChartSource::SetFieldY(const AnsiString& AValue) {
  FFieldY = AValue;
  Integer count = 1;
  for (char c : AValue) count += c == ',';
  FYCount = count;
  Reset();
}
void TDbChartSource::SetFieldColor(const AnsiString& AValue) {
  FFieldColor = AValue;
  Reset();
}
void TDbChartSource::SetFieldText(const AnsiString& AValue) {
  FFieldText = AValue;
  Reset();
}

void TDbChartSource::Reset() {
  if (FReading) return;
  FValid = false;
  Changed();
}

void TDbChartSource::Fill() {
  FItems.clear();
  FValid = true;
  TDataSet* ds = FLink->DataSource() ? FLink->DataSource()->DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  std::vector<TField*> ys;
  {
    std::string_view rest(FFieldY);
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      std::string_view name = rest.substr(0, comma);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      if (!name.empty()) ys.push_back(ds->FieldByName(AnsiString(name)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  TField* fx = FFieldX.empty() ? nullptr : ds->FieldByName(FFieldX);
  TField* fc = FFieldColor.empty() ? nullptr : ds->FieldByName(FFieldColor);
  TField* ft = FFieldText.empty() ? nullptr : ds->FieldByName(FFieldText);
  FReading = true;
  ds->DisableControls();
  try {
    TBookmark mark = ds->GetBookmark();
    ds->First();
    Integer n = 0;
    while (!ds->Eof()) {
      TChartDataItem item;
      // A field read as a date and time (dcsoDateTimeX, dcsoDateTimeY): a
      // text field holding dates gives them.
      // A value the field cannot give as a number has no place.
      auto value = [](TField* AField, bool ADated) {
        if (AField->IsNull()) return kChartNaN;
        try {
          return ADated ? AField->AsDateTime() : AField->AsFloat();
        } catch (const RaisedException& e) {
          if (!dynamic_cast<EConvertError*>(e.Object())) throw;
          return kChartNaN;
        }
      };
      item.X = fx ? value(fx, FOptions.Contains(dcsoDateTimeX)) : n;
      for (std::size_t k = 0; k < ys.size(); ++k) {
        const Double y = value(ys[k], FOptions.Contains(dcsoDateTimeY));
        if (k == 0)
          item.Y = y;
        else
          item.YList.push_back(y);
      }
      if (ys.empty()) item.Y = kChartNaN;
      if (fc) item.Color = fc->IsNull() ? clTAColor : static_cast<TChartColor>(fc->AsInteger());
      if (ft) item.Text = ft->AsString();
      FItems.push_back(std::move(item));
      ++n;
      ds->Next();
    }
    if (!mark.empty()) ds->GotoBookmark(mark);
  } catch (...) {
    ds->EnableControls();
    FReading = false;
    FValid = false;
    throw;
  }
  ds->EnableControls();
  FReading = false;
}

Integer TDbChartSource::Count() {
  if (!FValid) Fill();
  return static_cast<Integer>(FItems.size());
}

const TChartDataItem& TDbChartSource::Item(Integer AIndex) {
  if (!FValid) Fill();
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FItems.size())) RaiseIndex(AIndex);
  return FItems[static_cast<std::size_t>(AIndex)];
}

TIntervalChartSource::TIntervalChartSource(TComponent* AOwner)
    : TCustomChartSource(AOwner), FParams(new TChartAxisIntervalParams()) {}

TIntervalChartSource::~TIntervalChartSource() { FParams->Free(); }

void TIntervalChartSource::Publish(TPublisher& P) {
  P.UnitName("TAIntervalSources");
  P.Property("Params", &TIntervalChartSource::Params, &TIntervalChartSource::SetParams);
}

void TDateTimeIntervalChartSource::Publish(TPublisher& P) {
  P.Field("DateTimeFormat", &TDateTimeIntervalChartSource::DateTimeFormat);
  P.Field("Steps", &TDateTimeIntervalChartSource::Steps);
  P.Field("SuppressPrevUnit", &TDateTimeIntervalChartSource::SuppressPrevUnit).Default(true);
}

// --- Styles ---

TChartStyle::TChartStyle(TCollection* ACollection)
    : TCollectionItem(ACollection), FBrush(new TBrush()), FFont(new TFont()), FPen(new TChartPen()) {}

TChartStyle::~TChartStyle() {
  FBrush->Free();
  FFont->Free();
  FPen->Free();
}

void TChartStyle::Publish(TPublisher& P) {
  P.UnitName("TAStyles");
  P.Property("Brush", &TChartStyle::Brush, &TChartStyle::SetBrush);
  P.Property("Font", &TChartStyle::Font, &TChartStyle::SetFont);
  P.Property("Pen", &TChartStyle::Pen, &TChartStyle::SetPen);
  P.Field("RepeatCount", &TChartStyle::RepeatCount).Default(1);
  P.Field("Text", &TChartStyle::Text);
  P.Field("UseBrush", &TChartStyle::UseBrush).Default(true);
  P.Field("UseFont", &TChartStyle::UseFont).Default(true);
  P.Field("UsePen", &TChartStyle::UsePen).Default(true);
}

TChartStyles::TChartStyles(TComponent* AOwner) : TComponent(AOwner), FStyles(new TChartStyleList(this)) {}

TChartStyles::~TChartStyles() { FStyles->Free(); }

TChartStyle* TChartStyles::StyleByIndex(Integer AIndex) const {
  Int64 total = 0;
  for (Integer i = 0; i < FStyles->Count(); ++i) total += static_cast<TChartStyle*>(FStyles->Items(i))->RepeatCount;
  if (total <= 0 || AIndex < 0) return nullptr;
  Int64 at = AIndex % total;
  for (Integer i = 0; i < FStyles->Count(); ++i) {
    auto* style = static_cast<TChartStyle*>(FStyles->Items(i));
    if (at < static_cast<Int64>(style->RepeatCount)) return style;
    at -= style->RepeatCount;
  }
  return nullptr;
}

void TChartStyles::Publish(TPublisher& P) {
  P.UnitName("TAStyles");
  P.Property("Styles", &TChartStyles::Styles, &TChartStyles::SetStyles);
}

// --- Transformations ---

void TAxisTransform::Publish(TPublisher& P) {
  P.UnitName("TATransformations");
  P.Property("Enabled", &TAxisTransform::Enabled, &TAxisTransform::SetEnabled).Default(true);
  P.Property("Transformations", &TAxisTransform::Transformations, &TAxisTransform::SetTransformations);
}

void TAxisTransform::BeforeDestruction() {
  SetTransformations(nullptr);
  TIndexedComponent::BeforeDestruction();
}

void TAxisTransform::SetEnabled(bool AValue) {
  FEnabled = AValue;
  Changed();
}

void TAxisTransform::SetTransformations(TChartAxisTransformations* AValue) {
  if (FTransformations == AValue) return;
  if (FTransformations) FTransformations->RemoveTransform(this);
  FTransformations = AValue;
  if (FTransformations) FTransformations->AddTransform(this);
}

void TAxisTransform::SetParentComponent(TComponent* AParent) {
  if (auto* t = dynamic_cast<TChartAxisTransformations*>(AParent)) SetTransformations(t);
}

Integer TAxisTransform::GetIndex() const {
  if (!FTransformations) return -1;
  const auto& list = FTransformations->List();
  return static_cast<Integer>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TAxisTransform::SetIndex(Integer AValue) {
  if (FTransformations) FTransformations->MoveTransform(this, AValue);
}

void TAxisTransform::Changed() {
  if (FTransformations) FTransformations->Changed();
}

void TChartAxisTransformations::BeforeDestruction() {
  for (TAxisTransform* t : std::vector<TAxisTransform*>(FList)) t->SetTransformations(nullptr);
  for (TChartAxis* axis : std::vector<TChartAxis*>(FAxes)) axis->SetTransformations(nullptr);
  TComponent::BeforeDestruction();
}

Double TChartAxisTransformations::AxisToGraph(Double AX) const {
  for (TAxisTransform* t : FList)
    if (t->Enabled()) AX = t->AxisToGraph(AX);
  return AX;
}

Double TChartAxisTransformations::GraphToAxis(Double AX) const {
  for (auto t = FList.rbegin(); t != FList.rend(); ++t)
    if ((*t)->Enabled()) AX = (*t)->GraphToAxis(AX);
  return AX;
}

void TChartAxisTransformations::UpdateBounds(Double AMin, Double AMax) const {
  for (TAxisTransform* t : FList) {
    if (!t->Enabled()) continue;
    t->UpdateBounds(AMin, AMax);
    AMin = t->AxisToGraph(AMin);
    AMax = t->AxisToGraph(AMax);
  }
}

void TChartAxisTransformations::Changed() {
  for (TChartAxis* axis : FAxes)
    if (TCustomChart* chart = axis->ParentChart()) chart->StyleChanged();
}

void TChartAxisTransformations::AddTransform(TAxisTransform* AT) { FList.push_back(AT); }

void TChartAxisTransformations::RemoveTransform(TAxisTransform* AT) {
  FList.erase(std::remove(FList.begin(), FList.end(), AT), FList.end());
}

void TChartAxisTransformations::MoveTransform(TAxisTransform* AT, Integer AIndex) {
  RemoveTransform(AT);
  AIndex = std::clamp<Integer>(AIndex, 0, static_cast<Integer>(FList.size()));
  FList.insert(FList.begin() + AIndex, AT);
  Changed();
}

void TChartAxisTransformations::AddAxis(TChartAxis* AAxis) { FAxes.push_back(AAxis); }

void TChartAxisTransformations::RemoveAxis(TChartAxis* AAxis) {
  FAxes.erase(std::remove(FAxes.begin(), FAxes.end(), AAxis), FAxes.end());
}

void TLinearAxisTransform::Publish(TPublisher& P) {
  P.Field("Offset", &TLinearAxisTransform::Offset);
  P.Field("Scale", &TLinearAxisTransform::Scale);
}

void TAutoScaleAxisTransform::Publish(TPublisher& P) {
  P.Field("MaxValue", &TAutoScaleAxisTransform::MaxValue);
  P.Field("MinValue", &TAutoScaleAxisTransform::MinValue);
}

void TAutoScaleAxisTransform::UpdateBounds(Double& AMin, Double& AMax) {
  if (!std::isfinite(AMin) || !std::isfinite(AMax) || AMax <= AMin) {
    FScale = 1, FOffset = 0;
    return;
  }
  FScale = (MaxValue - MinValue) / (AMax - AMin);
  FOffset = MinValue - AMin * FScale;
}

TLogarithmAxisTransform::TLogarithmAxisTransform(TComponent* AOwner) : TAxisTransform(AOwner), Base(std::exp(1.0)) {}

void TLogarithmAxisTransform::Publish(TPublisher& P) { P.Field("Base", &TLogarithmAxisTransform::Base); }

Double TLogarithmAxisTransform::AxisToGraph(Double AX) {
  if (!(AX > 0) || !(Base > 0) || Base == 1) return -std::numeric_limits<Double>::infinity();
  return std::log(AX) / std::log(Base);
}

Double TLogarithmAxisTransform::GraphToAxis(Double AX) {
  if (!(Base > 0) || Base == 1) return AX;
  return std::pow(Base, AX);
}

void TUserDefinedAxisTransform::Publish(TPublisher& P) {
  P.Field("OnAxisToGraph", &TUserDefinedAxisTransform::OnAxisToGraph);
  P.Field("OnGraphToAxis", &TUserDefinedAxisTransform::OnGraphToAxis);
}

Double TUserDefinedAxisTransform::AxisToGraph(Double AX) {
  Double result = AX;
  if (OnAxisToGraph) OnAxisToGraph(AX, result);
  return result;
}

Double TUserDefinedAxisTransform::GraphToAxis(Double AX) {
  Double result = AX;
  if (OnGraphToAxis) OnGraphToAxis(AX, result);
  return result;
}
