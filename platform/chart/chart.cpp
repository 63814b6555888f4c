// The chart's model: elements, axes, sources, styles, transformations,
// series and the chart control with their published properties.
#include "platform/chart/chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chart/chart_internal.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TChartPen)
VP_IMPLEMENT_CLASS(TChartAxisPen)
VP_IMPLEMENT_CLASS(TChartAxisGridPen)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartElement)
VP_IMPLEMENT_CLASS_PUBLISHED(TGenericChartMarks)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartMarks)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartAxisIntervalParams)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartRange)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartAxisMarks)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartAxisTitle)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartTitle)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartLegend)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartExtent)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartMargins)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartMinorAxis)
VP_IMPLEMENT_CLASS(TChartMinorAxisList)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartBasicAxis)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartAxis)
VP_IMPLEMENT_CLASS(TChartAxisList)
VP_IMPLEMENT_CLASS_PUBLISHED(TIndexedComponent)
VP_IMPLEMENT_CLASS(TBasicChartSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartSeriesLegend)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomChartSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TChartSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TSeriesPointer)
VP_IMPLEMENT_CLASS_PUBLISHED(TBasicPointSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TLineSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TBarSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TAreaSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TManhattanSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomPieSeries)
VP_IMPLEMENT_CLASS(TPieSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TBubbleSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TBoxAndWhiskerSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TOpenHighLowCloseSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TPolarSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TConstantLine)
VP_IMPLEMENT_CLASS_PUBLISHED(TUserDrawnSeries)
VP_IMPLEMENT_CLASS_PUBLISHED(TBasicChartTool)
VP_IMPLEMENT_CLASS(TBasicChartToolset)
VP_IMPLEMENT_CLASS(TChartSeriesList)
VP_IMPLEMENT_CLASS(TFPListEnumerator)
VP_IMPLEMENT_CLASS(TBasicChartSeriesEnumerator)
VP_IMPLEMENT_CLASS(TCustomChart)
VP_IMPLEMENT_CLASS_PUBLISHED(TChart)
VP_IMPLEMENT_CLASS(EChartError)
VP_IMPLEMENT_CLASS(EEditableSourceRequired)
VP_IMPLEMENT_CLASS(EListSourceStringError)

namespace {

const TTypeInfo* NewChartColorType() {
  auto* t = new TTypeInfo();
  t->Kind = tkInteger;
  t->Name = "TChartColor";
  t->TypeData.OrdType = otSLong;
  t->TypeData.MinValue = std::numeric_limits<Integer>::min();
  t->TypeData.MaxValue = std::numeric_limits<Integer>::max();
  RegisterIntegerConsts(t, &IdentToColor, &ColorToIdent);
  return t;
}

// The mark formats of the mark styles.
const char* MarksFormatOf(TSeriesMarksStyle AStyle) {
  switch (AStyle) {
    case smsValue: return "%0:.9g";
    case smsPercent: return "%1:.2f%%";
    case smsLabel: return "%2:s";
    case smsLabelPercent: return "%2:s %1:.2f%%";
    case smsLabelValue: return "%2:s %0:.9g";
    case smsLegend: return "%2:s";  // a series' marks show its legend's text
    case smsPercentTotal: return "%1:.2f%% of %3:g";
    case smsLabelPercentTotal: return "%2:s %1:.2f%% of %3:g";
    case smsXValue: return "%4:.9g";
    default: return "";
  }
}

// SeriesColor, read from the pen or brush that holds it (never stored).
template <class T>
void PublishSeriesColor(TPublisher& P) {
  P.Property("SeriesColor", &T::SeriesColor, &T::SetSeriesColor).Type(&TypeInfoTColor).Stored(false);
}

// What bars and areas share after their own properties: depth, colour,
// stacking and the zero level.
template <class T>
void PublishLevels(TPublisher& P, bool AUseZeroLevel) {
  P.Field("Depth", &T::Depth).Default(0);
  PublishSeriesColor<TChartSeries>(P);
  P.Field("Stacked", &T::Stacked).Default(true);
  P.Field("UseZeroLevel", &T::UseZeroLevel).Default(AUseZeroLevel);
  P.Field("ZeroLevel", &T::ZeroLevel);
}

// The bounds of the data widened to the zero level when it is used.
void IncludeZeroLevel(bool AUse, Double ALevel, Double& AYMin, Double& AYMax) {
  if (AUse) AYMin = std::min(AYMin, ALevel), AYMax = std::max(AYMax, ALevel);
}

// The bounds of points as they come (none at first).
struct TBoundsBox {
  bool Any = false;
  Double X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
  void Add(Double AX0, Double AX1, Double AY0, Double AY1) {
    if (!Any) {
      X0 = AX0, X1 = AX1, Y0 = AY0, Y1 = AY1;
      Any = true;
      return;
    }
    X0 = std::min(X0, AX0), X1 = std::max(X1, AX1), Y0 = std::min(Y0, AY0), Y1 = std::max(Y1, AY1);
  }
  void Add(Double AX, Double AY) { Add(AX, AX, AY, AY); }
  // Hands them out; false when no point came.
  bool Get(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) const {
    if (Any) AXMin = X0, AXMax = X1, AYMin = Y0, AYMax = Y1;
    return Any;
  }
};

}  // namespace

const TTypeInfo* TypeInfoTChartColor() {
  static const TTypeInfo* const info = NewChartColorType();
  return info;
}

// --- Pens and elements ---

void TChartPen::Publish(TPublisher& P) {
  P.UnitName("TATypes");
  P.Property("Visible", &TChartPen::Visible, &TChartPen::SetVisible).Default(true);
}

void TChartPen::Assign(TPersistent* ASource) {
  if (auto* pen = dynamic_cast<TChartPen*>(ASource)) FVisible = pen->FVisible;
  TPen::Assign(ASource);
}

void TChartPen::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  Changed();
}

void TChartElement::Publish(TPublisher& P) { P.UnitName("TATypes"); }

namespace {
// Visible, published by the elements that show (with their own default).
void PublishVisible(TPublisher& P, bool ADefault) {
  P.Property("Visible", &TChartElement::Visible, &TChartElement::SetVisible).Default(ADefault);
}
}  // namespace

void TChartElement::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  StyleChanged();
}

void TChartElement::StyleChanged(TObject*) {
  if (FOwner) FOwner->StyleChanged();
}

TPersistent* TChartElement::GetOwner() const { return FOwner; }

TGenericChartMarks::TGenericChartMarks(TCustomChart* AOwner)
    : TChartElement(AOwner),
      FLabelFont(new TFont()),
      FLabelBrush(new TBrush()),
      FFrame(new TChartPen()),
      FLinkPen(new TChartPen()) {
  FLabelBrush->SetColor(clInfoBk);
  FLinkPen->SetColor(clGray);
}

TGenericChartMarks::~TGenericChartMarks() {
  FLabelFont->Free();
  FLabelBrush->Free();
  FFrame->Free();
  FLinkPen->Free();
}

void TGenericChartMarks::Publish(TPublisher& P) {
  P.Field("Distance", &TGenericChartMarks::Distance);
  P.Property("Frame", &TGenericChartMarks::Frame, &TGenericChartMarks::SetFrame);
  P.Property("LabelBrush", &TGenericChartMarks::LabelBrush, &TGenericChartMarks::SetLabelBrush);
  P.Property("LabelFont", &TGenericChartMarks::LabelFont, &TGenericChartMarks::SetLabelFont);
  P.Field("OverlapPolicy", &TGenericChartMarks::OverlapPolicy).Default(opIgnore);
  P.Field("Shape", &TGenericChartMarks::Shape).Default(clsRectangle);
  P.Field("TextFormat", &TGenericChartMarks::TextFormat).Default(tfNormal);
}

TChartMarks::TChartMarks(TCustomChart* AOwner) : TGenericChartMarks(AOwner) {}

void TGenericChartMarks::SetStyle(TSeriesMarksStyle AValue) {
  Style = AValue;
  if (AValue != smsCustom) Format = MarksFormatOf(AValue);
  StyleChanged();
}

void TChartMarks::Publish(TPublisher& P) {
  P.Property("Style", &TGenericChartMarks::GetStyle, &TGenericChartMarks::SetStyle).Default(smsNone);
  P.Field("Format", &TChartMarks::Format);
  P.Field("YIndex", &TChartMarks::YIndex).Default(0);
  P.Property("LinkPen", &TGenericChartMarks::LinkPen, &TGenericChartMarks::SetLinkPen);
  P.Field("Clipped", &TGenericChartMarks::Clipped).Default(true);
  P.Field("AutoMargins", &TGenericChartMarks::AutoMargins).Default(true);
  PublishVisible(P, true);
}

void TChartAxisIntervalParams::Publish(TPublisher& P) {
  P.UnitName("TAChartAxisUtils");
  P.Field("Count", &TChartAxisIntervalParams::Count).Default(5);
  P.Field("MaxLength", &TChartAxisIntervalParams::MaxLength).Default(50);
  P.Field("MinLength", &TChartAxisIntervalParams::MinLength).Default(10);
  P.Field("NiceSteps", &TChartAxisIntervalParams::NiceSteps);
  P.Field("Options", &TChartAxisIntervalParams::Options)
      .Default(TAxisIntervalParamOptions{aipUseMaxLength, aipUseMinLength, aipUseNiceSteps});
  P.Field("Tolerance", &TChartAxisIntervalParams::Tolerance).Default(0);
}

void TChartAxisIntervalParams::Assign(TPersistent* ASource) {
  if (auto* p = dynamic_cast<TChartAxisIntervalParams*>(ASource)) {
    Count = p->Count, MaxLength = p->MaxLength, MinLength = p->MinLength, NiceSteps = p->NiceSteps;
    Options = p->Options, Tolerance = p->Tolerance;
    return;
  }
  TPersistent::Assign(ASource);
}

void TChartRange::Publish(TPublisher& P) {
  P.Field("Max", &TChartRange::Max);
  P.Field("Min", &TChartRange::Min);
  P.Field("UseMax", &TChartRange::UseMax).Default(false);
  P.Field("UseMin", &TChartRange::UseMin).Default(false);
}

void TChartRange::Assign(TPersistent* ASource) {
  if (auto* r = dynamic_cast<TChartRange*>(ASource)) {
    Max = r->Max, Min = r->Min, UseMax = r->UseMax, UseMin = r->UseMin;
    return;
  }
  TPersistent::Assign(ASource);
}

TChartAxisMarks::TChartAxisMarks(TCustomChart* AOwner) : TGenericChartMarks(AOwner), FRange(new TChartRange()) {
  Style = smsValue;
  Format = "%0:.9g";
  Distance = 1;
  LabelBrush()->SetStyle(bsClear);
  Frame()->SetVisible(false);
}

TChartAxisMarks::~TChartAxisMarks() {
  if (FSource) FSource->UnlistenMarks(this);
  FRange->Free();
}

void TChartAxisMarks::Publish(TPublisher& P) {
  P.Field("AtDataOnly", &TChartAxisMarks::AtDataOnly).Default(false);
  P.Field("Format", &TChartAxisMarks::Format);
  P.Property("Range", &TChartAxisMarks::Range, &TChartAxisMarks::SetRange);
  P.Property("Source", &TChartAxisMarks::Source, &TChartAxisMarks::SetSource);
  P.Property("Style", &TGenericChartMarks::GetStyle, &TGenericChartMarks::SetStyle).Default(smsValue);
  P.Field("YIndex", &TChartAxisMarks::YIndex).Default(0);
  PublishVisible(P, true);
}

void TChartAxisMarks::SetSource(TCustomChartSource* AValue) {
  if (FSource == AValue) return;
  if (FSource) FSource->UnlistenMarks(this);
  FSource = AValue;
  if (FSource) FSource->ListenMarks(this);
  SourceChanged();
}

void TChartAxisMarks::SourceChanged() {
  if (TCustomChart* chart = Axis ? Axis->ParentChart() : nullptr) chart->StyleChanged();
}

TChartAxisTitle::TChartAxisTitle(TCustomChart* AOwner) : TGenericChartMarks(AOwner) {
  FVisible = false;
  Distance = 0;
  LabelBrush()->SetStyle(bsClear);
  Frame()->SetVisible(false);
}

void TChartAxisTitle::Publish(TPublisher& P) {
  P.Field("Alignment", &TChartAxisTitle::Alignment).Default(taCenter);
  P.Field("Caption", &TChartAxisTitle::Caption);
  P.Field("PositionOnMarks", &TChartAxisTitle::PositionOnMarks).Default(false);
  P.Field("Wordwrap", &TChartAxisTitle::Wordwrap).Default(false);
  PublishVisible(P, false);
}

TChartTitle::TChartTitle(TCustomChart* AOwner)
    : TChartElement(AOwner), FFont(new TFont()), FBrush(new TBrush()), FFrame(new TChartPen()), FText(new TStringList()) {
  FVisible = false;
  FBrush->SetColor(clBtnFace);
  FBrush->SetStyle(bsClear);
  FFont->SetColor(clBlue);
  FFrame->SetVisible(false);
  FText->OnChange = TNotifyEvent::Of<&TChartElement::StyleChanged>(static_cast<TChartElement*>(this));
}

TChartTitle::~TChartTitle() {
  FFont->Free();
  FBrush->Free();
  FFrame->Free();
  FText->Free();
}

void TChartTitle::Publish(TPublisher& P) {
  P.Field("Alignment", &TChartTitle::Alignment).Default(taCenter);
  P.Property("Brush", &TChartTitle::Brush, &TChartTitle::SetBrush);
  P.Property("Font", &TChartTitle::Font, &TChartTitle::SetFont);
  P.Property("Frame", &TChartTitle::Frame, &TChartTitle::SetFrame);
  P.Field("FullWidth", &TChartTitle::FullWidth).Default(false);
  P.Field("Margin", &TChartTitle::Margin).Default(4);
  P.Property("Text", &TChartTitle::Text, &TChartTitle::SetText);
  P.Field("TextFormat", &TChartTitle::TextFormat).Default(tfNormal);
  P.Field("Wordwrap", &TChartTitle::Wordwrap).Default(false);
  PublishVisible(P, false);
}

TChartLegend::TChartLegend(TCustomChart* AOwner)
    : TChartElement(AOwner),
      FFont(new TFont()),
      FBackgroundBrush(new TBrush()),
      FFrame(new TChartPen()),
      FSymbolFrame(new TChartPen()) {
  FVisible = false;
  FBackgroundBrush->SetColor(clWhite);
}

TChartLegend::~TChartLegend() {
  FFont->Free();
  FBackgroundBrush->Free();
  FFrame->Free();
  FSymbolFrame->Free();
}

void TChartLegend::Publish(TPublisher& P) {
  P.Field("Alignment", &TChartLegend::Alignment).Default(laTopRight);
  P.Property("BackgroundBrush", &TChartLegend::BackgroundBrush, &TChartLegend::SetBackgroundBrush);
  P.Field("ColumnCount", &TChartLegend::ColumnCount).Default(1);
  P.Property("Font", &TChartLegend::Font, &TChartLegend::SetFont);
  P.Property("Frame", &TChartLegend::Frame, &TChartLegend::SetFrame);
  P.Field("Inverted", &TChartLegend::Inverted).Default(false);
  P.Field("ItemFillOrder", &TChartLegend::ItemFillOrder).Default(lfoColRow);
  P.Field("MarginX", &TChartLegend::MarginX).Default(4);
  P.Field("MarginY", &TChartLegend::MarginY).Default(4);
  P.Field("Spacing", &TChartLegend::Spacing).Default(5);
  P.Property("SymbolFrame", &TChartLegend::SymbolFrame, &TChartLegend::SetSymbolFrame);
  P.Field("SymbolWidth", &TChartLegend::SymbolWidth).Default(20);
  P.Field("TextFormat", &TChartLegend::TextFormat).Default(tfNormal);
  P.Field("Transparency", &TChartLegend::Transparency).Default(0);
  P.Field("UseSidebar", &TChartLegend::UseSidebar).Default(true);
  PublishVisible(P, false);
}

void TChartExtent::Publish(TPublisher& P) {
  P.Field("UseXMax", &TChartExtent::UseXMax).Default(false);
  P.Field("UseXMin", &TChartExtent::UseXMin).Default(false);
  P.Field("UseYMax", &TChartExtent::UseYMax).Default(false);
  P.Field("UseYMin", &TChartExtent::UseYMin).Default(false);
  P.Field("XMax", &TChartExtent::XMax);
  P.Field("XMin", &TChartExtent::XMin);
  P.Field("YMax", &TChartExtent::YMax);
  P.Field("YMin", &TChartExtent::YMin);
}

void TChartMargins::Publish(TPublisher& P) {
  P.Field("Left", &TChartMargins::Left).Default(4);
  P.Field("Top", &TChartMargins::Top).Default(4);
  P.Field("Right", &TChartMargins::Right).Default(4);
  P.Field("Bottom", &TChartMargins::Bottom).Default(4);
}

void TChartMargins::Assign(TPersistent* ASource) {
  if (auto* m = dynamic_cast<TChartMargins*>(ASource)) {
    Left = m->Left, Top = m->Top, Right = m->Right, Bottom = m->Bottom;
    return;
  }
  TPersistent::Assign(ASource);
}

// --- Axes ---

TChartMinorAxis::TChartMinorAxis(TCollection* ACollection)
    : TCollectionItem(ACollection), FGrid(new TChartAxisGridPen()), FIntervals(new TChartAxisIntervalParams()) {
  FGrid->SetVisible(false);
  // Each interval of the major marks in five, none closer than 5 pixels.
  FIntervals->Count = 5;
  FIntervals->MinLength = 5;
  FIntervals->Options = TAxisIntervalParamOptions{aipUseCount, aipUseMinLength};
}

TChartMinorAxis::~TChartMinorAxis() {
  FGrid->Free();
  FIntervals->Free();
}

void TChartMinorAxis::Publish(TPublisher& P) {
  P.Property("Grid", &TChartMinorAxis::Grid, &TChartMinorAxis::SetGrid);
  P.Property("Intervals", &TChartMinorAxis::Intervals, &TChartMinorAxis::SetIntervals);
  P.Field("TickColor", &TChartMinorAxis::TickColor).Type(&TypeInfoTColor).Default(clBlack);
  P.Field("TickLength", &TChartMinorAxis::TickLength).Default(2);
  P.Field("Visible", &TChartMinorAxis::Visible).Default(true);
}

TChartBasicAxis::TChartBasicAxis(TCollection* ACollection)
    : TCollectionItem(ACollection),
      FGrid(new TChartAxisGridPen()),
      FIntervals(new TChartAxisIntervalParams()),
      FMarks(new TChartAxisMarks()) {}

TChartBasicAxis::~TChartBasicAxis() {
  FGrid->Free();
  FIntervals->Free();
  FMarks->Free();
}

void TChartBasicAxis::Publish(TPublisher& P) {
  P.UnitName("TAChartAxis");
  P.Property("Grid", &TChartBasicAxis::Grid, &TChartBasicAxis::SetGrid);
  P.Property("Intervals", &TChartBasicAxis::Intervals, &TChartBasicAxis::SetIntervals);
  P.Property("Marks", &TChartBasicAxis::Marks, &TChartBasicAxis::SetMarks);
  P.Field("TickColor", &TChartBasicAxis::TickColor).Type(&TypeInfoTColor).Default(clBlack);
  P.Field("TickInnerLength", &TChartBasicAxis::TickInnerLength).Default(0);
  P.Field("TickLength", &TChartBasicAxis::TickLength).Default(4);
  P.Property("Visible", &TChartBasicAxis::Visible, &TChartBasicAxis::SetVisible).Default(true);
}

void TChartBasicAxis::SetVisible(bool AValue) {
  FVisible = AValue;
  Changed(false);
}

TChartAxis::TChartAxis(TCollection* ACollection)
    : TChartBasicAxis(ACollection),
      FTitle(new TChartAxisTitle()),
      FAxisPen(new TChartAxisPen()),
      FRange(new TChartRange()),
      FMinors(new TChartMinorAxisList(this)) {
  FMarks->Axis = this;
}

TChartAxis::~TChartAxis() {
  SetTransformations(nullptr);
  FTitle->Free();
  FAxisPen->Free();
  FRange->Free();
  FMinors->Free();
}

void TChartAxis::Publish(TPublisher& P) {
  P.Property("Alignment", &TChartAxis::Alignment, &TChartAxis::SetAlignment).Default(calLeft);
  P.Field("AtDataOnly", &TChartAxis::AtDataOnly).Default(false);
  P.Property("AxisPen", &TChartAxis::AxisPen, &TChartAxis::SetAxisPen);
  P.Field("Group", &TChartAxis::Group).Default(0);
  P.Field("Inverted", &TChartAxis::Inverted).Default(false);
  P.Property("Minors", &TChartAxis::Minors, &TChartAxis::SetMinors);
  P.Field("Position", &TChartAxis::Position);
  P.Field("PositionUnits", &TChartAxis::PositionUnits).Default(cuPercent);
  P.Property("Range", &TChartAxis::Range, &TChartAxis::SetRange);
  P.Property("Title", &TChartAxis::Title, &TChartAxis::SetTitle);
  P.Property("Transformations", &TChartAxis::Transformations, &TChartAxis::SetTransformations);
  P.Field("ZPosition", &TChartAxis::ZPosition).Default(0);
  P.Field("OnMarkToText", &TChartAxis::OnMarkToText);
}

TCustomChart* TChartAxis::ParentChart() const {
  auto* list = dynamic_cast<TChartAxisList*>(Collection());
  return list ? list->Chart() : nullptr;
}

void TChartAxis::SetAlignment(TChartAxisAlignment AValue) {
  FAlignment = AValue;
  Changed(false);
}

void TChartAxis::SetTransformations(TChartAxisTransformations* AValue) {
  if (FTransformations == AValue) return;
  if (FTransformations) FTransformations->RemoveAxis(this);
  FTransformations = AValue;
  if (FTransformations) FTransformations->AddAxis(this);
  Changed(false);
}

Double TChartAxis::AxisToGraph(Double AX) const { return FTransformations ? FTransformations->AxisToGraph(AX) : AX; }

Double TChartAxis::GraphToAxis(Double AX) const { return FTransformations ? FTransformations->GraphToAxis(AX) : AX; }

AnsiString TChartAxis::MarkToText(Double AValue, const AnsiString& ALabel) {
  return MarkToText(AValue, ALabel, AValue, 0, 0);
}

AnsiString TChartAxis::MarkToText(Double AValue, const AnsiString& ALabel, Double AX, Double APercent, Double ATotal) {
  AnsiString text;
  try {
    text = ::Format(FMarks->Format, {AValue, APercent, ALabel, ATotal, AX});
  } catch (const RaisedException&) {
    text = FloatToStr(AValue);
  }
  if (OnMarkToText) OnMarkToText(text, AValue);
  return text;
}

AnsiString TChartAxis::GetDisplayName() const {
  static const char* const names[] = {"Left", "Top", "Right", "Bottom"};
  return AnsiString(names[FAlignment]) + " axis";
}

TChartAxis* TChartAxisList::GetAxisByAlign(TChartAxisAlignment AAlign) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Axes(i)->Alignment() == AAlign) return Axes(i);
  return nullptr;
}

TPersistent* TChartAxisList::GetOwner() const { return FChart; }

void TChartAxisList::Update(TCollectionItem*) {
  if (FChart) FChart->StyleChanged();
}

void TIndexedComponent::Publish(TPublisher& P) {
  P.Property("Index", &TIndexedComponent::GetIndex, &TIndexedComponent::SetIndex).Stored(false);
}

// --- Series ---

void TBasicChartSeries::BeforeDestruction() {
  if (FChart) FChart->DeleteSeries(this);
  TIndexedComponent::BeforeDestruction();
}

void TBasicChartSeries::SetActive(bool AValue) {
  if (FActive == AValue) return;
  FActive = AValue;
  UpdateParentChart();
}

Integer TBasicChartSeries::GetIndex() const {
  if (!FChart) return -1;
  const auto& list = FChart->Series()->List();
  return static_cast<Integer>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TBasicChartSeries::SetIndex(Integer AValue) {
  if (!FChart) return;
  auto& list = FChart->Series()->List();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  AValue = std::clamp<Integer>(AValue, 0, static_cast<Integer>(list.size()));
  list.insert(list.begin() + AValue, this);
  UpdateParentChart();
}

void TBasicChartSeries::SetParentComponent(TComponent* AParent) {
  if (auto* chart = dynamic_cast<TCustomChart*>(AParent)) chart->AddSeries(this);
}

void TBasicChartSeries::UpdateParentChart() {
  if (FChart) FChart->StyleChanged();
}

void TChartSeriesLegend::Publish(TPublisher& P) {
  P.Field("Format", &TChartSeriesLegend::Format);
  P.Field("GroupIndex", &TChartSeriesLegend::GroupIndex).Default(-1);
  P.Field("Multiplicity", &TChartSeriesLegend::Multiplicity).Default(lmSingle);
  P.Field("Order", &TChartSeriesLegend::Order).Default(-1);
  P.Field("UserItemsCount", &TChartSeriesLegend::UserItemsCount).Default(1);
  PublishVisible(P, true);
}

TCustomChartSeries::TCustomChartSeries(TComponent* AOwner)
    : TBasicChartSeries(AOwner), FLegend(new TChartSeriesLegend()) {}

TCustomChartSeries::~TCustomChartSeries() { FLegend->Free(); }

void TCustomChartSeries::Publish(TPublisher& P) {
  P.UnitName("TACustomSeries");
  P.Property("Active", &TCustomChartSeries::Active, &TCustomChartSeries::SetActive).Default(true);
  P.Field("AxisIndexX", &TCustomChartSeries::AxisIndexX).Default(-1);
  P.Field("AxisIndexY", &TCustomChartSeries::AxisIndexY).Default(-1);
  P.Property("Legend", &TCustomChartSeries::Legend, &TCustomChartSeries::SetLegend);
  P.Property("ShowInLegend", &TCustomChartSeries::ShowInLegend, &TCustomChartSeries::SetShowInLegend).Default(true);
  P.Property("Title", &TCustomChartSeries::Title, &TCustomChartSeries::SetTitle);
  P.Field("Transparency", &TCustomChartSeries::Transparency).Default(0);
  P.Field("ZPosition", &TCustomChartSeries::ZPosition).Default(0);
}

void TCustomChartSeries::SetTitle(const AnsiString& AValue) {
  FTitle = AValue;
  UpdateParentChart();
}

void TCustomChartSeries::SetShowInLegend(bool AValue) {
  FShowInLegend = AValue;
  UpdateParentChart();
}

TChartAxis* TCustomChartSeries::AxisX() const {
  if (!FChart) return nullptr;
  TChartAxisList* axes = FChart->AxisList();
  if (AxisIndexX >= 0 && AxisIndexX < axes->Count()) return axes->Axes(AxisIndexX);
  return FChart->BottomAxis();
}

TChartAxis* TCustomChartSeries::AxisY() const {
  if (!FChart) return nullptr;
  TChartAxisList* axes = FChart->AxisList();
  if (AxisIndexY >= 0 && AxisIndexY < axes->Count()) return axes->Axes(AxisIndexY);
  return FChart->LeftAxis();
}

void TCustomChartSeries::GetLegendItems(std::vector<TLegendItem>& AItems) {
  AItems.push_back({FTitle, LegendColor(), -1, LegendBrush()});
}

TChartSeries::TChartSeries(TComponent* AOwner)
    : TCustomChartSeries(AOwner), FBuiltinSource(new TListChartSource(nullptr)), FMarks(new TChartMarks()) {
  FBuiltinSource->Listen(this);
}

TChartSeries::~TChartSeries() {
  FBuiltinSource->Free();
  FMarks->Free();
}

void TChartSeries::BeforeDestruction() {
  SetSource(nullptr);
  SetStyles(nullptr);
  TCustomChartSeries::BeforeDestruction();
}

void TChartSeries::Publish(TPublisher& P) {
  P.Property("Marks", &TChartSeries::Marks, &TChartSeries::SetMarks);
  P.Property("Source", &TChartSeries::Source, &TChartSeries::SetSource);
  P.Property("Styles", &TChartSeries::Styles, &TChartSeries::SetStyles);
}

TCustomChartSource* TChartSeries::GetSource() const { return FSource ? FSource : FBuiltinSource; }

void TChartSeries::SetSource(TCustomChartSource* AValue) {
  if (FSource == AValue) return;
  if (FSource) {
    FSource->Unlisten(this);
    FSource->RemoveFreeNotification(this);
  }
  FSource = AValue;
  if (FSource) {
    FSource->Listen(this);
    FSource->FreeNotification(this);
  }
  UpdateParentChart();
}

void TChartSeries::SetStyles(TChartStyles* AValue) {
  if (FStyles == AValue) return;
  if (FStyles) FStyles->RemoveFreeNotification(this);
  FStyles = AValue;
  if (FStyles) FStyles->FreeNotification(this);
  UpdateParentChart();
}

void TChartSeries::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomChartSeries::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FSource) {
    FSource->Unlisten(this);
    FSource = nullptr;
    UpdateParentChart();
  }
  if (AComponent == FStyles) FStyles = nullptr;
}

void TChartSeries::SetSeriesColor(TColor AValue) {
  FSeriesColor = AValue;
  UpdateParentChart();
}

TListChartSource* TChartSeries::ListSource() const {
  auto* list = dynamic_cast<TListChartSource*>(GetSource());
  if (!list) RaiseNew<EEditableSourceRequired>("Editable chart source required");
  return list;
}

Integer TChartSeries::AddXY(Double AX, Double AY, const AnsiString& ALabel, TColor AColor) {
  return ListSource()->Add(AX, AY, ALabel, AColor);
}

Integer TChartSeries::AddY(Double AY, const AnsiString& ALabel, TColor AColor) {
  TListChartSource* list = ListSource();
  Double x = 0;
  const Integer n = list->Count();
  if (n > 0) {
    const Double last = list->Item(n - 1).X;
    x = std::isfinite(last) ? last + 1 : n;
  }
  return list->Add(x, AY, ALabel, AColor);
}

Integer TChartSeries::Add(Double AValue, const AnsiString& AXLabel, TColor AColor) {
  return AddY(AValue, AXLabel, AColor);
}

Integer TChartSeries::AddNull(const AnsiString& ALabel, TColor AColor) {
  return ListSource()->Add(kChartNaN, kChartNaN, ALabel, AColor);
}

Integer TChartSeries::AddX(Double AX, const AnsiString& ALabel, TColor AColor) {
  return ListSource()->Add(AX, kChartNaN, ALabel, AColor);
}

void TChartSeries::Clear() { ListSource()->Clear(); }

void TChartSeries::Delete(Integer AIndex) { ListSource()->Delete(AIndex); }

void TChartSeries::SetText(Integer AIndex, const AnsiString& AValue) { ListSource()->SetText(AIndex, AValue); }

void TChartSeries::SetXValue(Integer AIndex, Double AValue) { ListSource()->SetXValue(AIndex, AValue); }

void TChartSeries::SetYValue(Integer AIndex, Double AValue) { ListSource()->SetYValue(AIndex, AValue); }

bool TChartSeries::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  TCustomChartSource* source = GetSource();
  const Integer n = source->Count(), levels = std::max(1, LevelCount());
  TBoundsBox box;
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    if (!std::isfinite(item.X)) continue;
    for (Integer k = 0; k < levels; ++k) {
      const Double y = levels == 1 ? item.Y : LevelY(item, k);
      if (std::isfinite(y)) box.Add(item.X, y);
    }
  }
  return box.Get(AXMin, AXMax, AYMin, AYMax);
}

Double TChartSeries::MaxXValue() const {
  Double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  return const_cast<TChartSeries*>(this)->TChartSeries::GetBounds(x0, x1, y0, y1) ? x1 : 0.0;
}
Double TChartSeries::MinXValue() const {
  Double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  return const_cast<TChartSeries*>(this)->TChartSeries::GetBounds(x0, x1, y0, y1) ? x0 : 0.0;
}
Double TChartSeries::MaxYValue() const {
  Double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  return const_cast<TChartSeries*>(this)->TChartSeries::GetBounds(x0, x1, y0, y1) ? y1 : 0.0;
}
Double TChartSeries::MinYValue() const {
  Double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  return const_cast<TChartSeries*>(this)->TChartSeries::GetBounds(x0, x1, y0, y1) ? y0 : 0.0;
}

AnsiString TChartSeries::FormattedMark(Integer AIndex, const AnsiString& AFormat, Integer AYIndex) const {
  const AnsiString format = AFormat.empty() ? FMarks->Format : AFormat;
  return GetSource()->FormatItem(format, AIndex, AYIndex);
}

Double TChartSeries::LevelY(const TChartDataItem& AItem, Integer AIndex) const {
  if (!IsStacked()) return AItem.GetY(AIndex);
  Double y = 0;
  for (Integer k = 0; k <= AIndex; ++k) y += AItem.GetY(k);
  return y;
}

TChartStyle* TChartSeries::StyleOf(Integer AIndex) const { return FStyles ? FStyles->StyleByIndex(AIndex) : nullptr; }

void TChartSeries::GetLegendItems(std::vector<TLegendItem>& AItems) {
  if (FLegend->Multiplicity == lmPoint) {
    // A line per point (the first thousand): its text (or value) or the
    // legend's format of it, in the point's colour.
    TCustomChartSource* source = GetSource();
    const Integer n = std::min<Integer>(source->Count(), 1000);
    const Double total = n > 0 && !FLegend->Format.empty() ? source->ValuesTotal() : 0.0;
    for (Integer i = 0; i < n; ++i) {
      const TChartDataItem& item = source->Item(i);
      AnsiString text = item.Text.empty() ? FloatToStr(item.Y) : item.Text;
      if (!FLegend->Format.empty()) try {
          text = source->FormatItemOfTotal(FLegend->Format, i, 0, total);
        } catch (const RaisedException&) {
        }
      AItems.push_back({text, PointColor(i), i, LegendBrush()});
    }
    return;
  }
  if (FLegend->Multiplicity != lmStyle || !FStyles || FStyles->Styles()->Count() == 0) {
    TCustomChartSeries::GetLegendItems(AItems);
    return;
  }
  for (Integer i = 0; i < FStyles->Styles()->Count(); ++i) {
    auto* style = static_cast<TChartStyle*>(FStyles->Styles()->Items(i));
    AItems.push_back({style->Text, style->UseBrush ? style->Brush()->Color() : style->Pen()->Color(), -1,
                      style->UseBrush ? style->Brush() : nullptr});
  }
}

AnsiString TChartSeries::MarkText(Integer AIndex, long double ATotal, Integer AYIndex) const {
  if (FMarks->Style == smsLegend) {
    // The text of the point's line in the legend, or of the series' line.
    if (FLegend->Multiplicity != lmPoint) return FTitle;
    const TChartDataItem& item = GetSource()->Item(AIndex);
    if (!FLegend->Format.empty()) return GetSource()->FormatItemOfTotal(FLegend->Format, AIndex, 0, ATotal);
    return item.Text.empty() ? FloatToStr(item.Y) : item.Text;
  }
  return GetSource()->FormatItemOfTotal(FMarks->Format, AIndex, AYIndex, ATotal);
}

TColor TChartSeries::ColorOf(Integer AIndex) const {
  return GetSource()->Item(AIndex).Color;
}

TColor TChartSeries::PointColor(Integer AIndex) const {
  const TColor color = ColorOf(AIndex);
  return color == clTAColor ? LegendColor() : color;
}

TSeriesPointer::TSeriesPointer(TCustomChart* AOwner)
    : TChartElement(AOwner), FBrush(new TBrush()), FPen(new TChartPen()) {
  FVisible = false;
}

TSeriesPointer::~TSeriesPointer() {
  FBrush->Free();
  FPen->Free();
}

void TSeriesPointer::Publish(TPublisher& P) {
  P.UnitName("TATypes");
  P.Property("Brush", &TSeriesPointer::Brush, &TSeriesPointer::SetBrush);
  P.Field("HorizSize", &TSeriesPointer::HorizSize).Default(4);
  P.Property("Pen", &TSeriesPointer::Pen, &TSeriesPointer::SetPen);
  P.Field("Style", &TSeriesPointer::Style).Default(psRectangle);
  P.Field("VertSize", &TSeriesPointer::VertSize).Default(4);
  PublishVisible(P, false);
}

void TBasicPointSeries::Publish(TPublisher& P) {
  P.Field("UseReticule", &TBasicPointSeries::UseReticule).Default(false);
  P.Field("MarkPositions", &TBasicPointSeries::MarkPositions).Default(lmpOutside);
}

TLineSeries::TLineSeries(TComponent* AOwner)
    : TBasicPointSeries(AOwner), FLinePen(new TPen()), FPointer(new TSeriesPointer()) {
  FSeriesColor = clBlack;
}

TLineSeries::~TLineSeries() {
  FLinePen->Free();
  FPointer->Free();
}

void TLineSeries::Publish(TPublisher& P) {
  P.UnitName("TASeries");
  P.Field("Depth", &TLineSeries::Depth).Default(0);
  P.Property("LinePen", &TLineSeries::LinePen, &TLineSeries::SetLinePen);
  P.Field("LineType", &TLineSeries::LineType).Default(ltFromPrevious);
  P.Property("Pointer", &TLineSeries::Pointer, &TLineSeries::SetPointer);
  PublishSeriesColor<TChartSeries>(P);
  P.Field("ShowPoints", &TLineSeries::ShowPoints).Default(false);
  P.Field("Stacked", &TLineSeries::Stacked).Default(true);
}

void TLineSeries::SetSeriesColor(TColor AValue) {
  FLinePen->SetColor(AValue);
  TBasicPointSeries::SetSeriesColor(AValue);
}

TBarSeries::TBarSeries(TComponent* AOwner) : TBasicPointSeries(AOwner), FBarBrush(new TBrush()), FBarPen(new TPen()) {
  FBarBrush->SetColor(clRed);
}

TBarSeries::~TBarSeries() {
  FBarBrush->Free();
  FBarPen->Free();
}

void TBarSeries::Publish(TPublisher& P) {
  P.UnitName("TASeries");
  P.Property("BarBrush", &TBarSeries::BarBrush, &TBarSeries::SetBarBrush);
  P.Field("BarOffsetPercent", &TBarSeries::BarOffsetPercent).Default(0);
  P.Property("BarPen", &TBarSeries::BarPen, &TBarSeries::SetBarPen);
  P.Field("BarWidthPercent", &TBarSeries::BarWidthPercent).Default(70);
  P.Field("BarWidthStyle", &TBarSeries::BarWidthStyle).Default(bwPercent);
  PublishLevels<TBarSeries>(P, true);
}

void TBarSeries::SetSeriesColor(TColor AValue) {
  FBarBrush->SetColor(AValue);
  TBasicPointSeries::SetSeriesColor(AValue);
}

bool TBarSeries::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  if (!TChartSeries::GetBounds(AXMin, AXMax, AYMin, AYMax)) return false;
  IncludeZeroLevel(UseZeroLevel, ZeroLevel, AYMin, AYMax);
  // Half a bar on each side.
  const Double gap = LeastXGap();
  AXMin -= gap / 2, AXMax += gap / 2;
  return true;
}

TAreaSeries::TAreaSeries(TComponent* AOwner)
    : TBasicPointSeries(AOwner), FAreaBrush(new TBrush()), FAreaContourPen(new TPen()), FAreaLinesPen(new TPen()) {
  FSeriesColor = clWhite;
  FAreaLinesPen->SetStyle(psClear);
}

TAreaSeries::~TAreaSeries() {
  FAreaBrush->Free();
  FAreaContourPen->Free();
  FAreaLinesPen->Free();
}

void TAreaSeries::Publish(TPublisher& P) {
  P.UnitName("TASeries");
  P.Property("AreaBrush", &TAreaSeries::AreaBrush, &TAreaSeries::SetAreaBrush);
  P.Property("AreaContourPen", &TAreaSeries::AreaContourPen, &TAreaSeries::SetAreaContourPen);
  P.Property("AreaLinesPen", &TAreaSeries::AreaLinesPen, &TAreaSeries::SetAreaLinesPen);
  P.Field("Banded", &TAreaSeries::Banded).Default(false);
  P.Field("ConnectType", &TAreaSeries::ConnectType).Default(ctLine);
  PublishLevels<TAreaSeries>(P, false);
}

void TAreaSeries::SetSeriesColor(TColor AValue) {
  FAreaBrush->SetColor(AValue);
  TBasicPointSeries::SetSeriesColor(AValue);
}

bool TAreaSeries::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  if (!TChartSeries::GetBounds(AXMin, AXMax, AYMin, AYMax)) return false;
  IncludeZeroLevel(UseZeroLevel, ZeroLevel, AYMin, AYMax);
  return true;
}

TManhattanSeries::TManhattanSeries(TComponent* AOwner)
    : TBasicPointSeries(AOwner), FBrush(new TBrush()), FPen(new TPen()) {
  FBrush->SetColor(clRed);
}

TManhattanSeries::~TManhattanSeries() {
  FBrush->Free();
  FPen->Free();
}

void TManhattanSeries::Publish(TPublisher& P) {
  P.Property("Brush", &TManhattanSeries::Brush, &TManhattanSeries::SetBrush);
  P.Property("Pen", &TManhattanSeries::Pen, &TManhattanSeries::SetPen);
}

bool TManhattanSeries::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  if (!TChartSeries::GetBounds(AXMin, AXMax, AYMin, AYMax)) return false;
  IncludeZeroLevel(true, 0, AYMin, AYMax);
  AXMax += 1;
  return true;
}

TCustomPieSeries::TCustomPieSeries(TComponent* AOwner) : TChartSeries(AOwner), FEdgePen(new TPen()) {
  Marks()->Style = smsLabel;
  Marks()->Format = MarksFormatOf(smsLabel);
}

TCustomPieSeries::~TCustomPieSeries() { FEdgePen->Free(); }

void TCustomPieSeries::Publish(TPublisher& P) {
  P.UnitName("TASeries");
  P.Field("Depth", &TCustomPieSeries::Depth).Default(0);
  P.Property("EdgePen", &TCustomPieSeries::EdgePen, &TCustomPieSeries::SetEdgePen);
  P.Field("Exploded", &TCustomPieSeries::Exploded).Default(false);
  P.Field("FixedRadius", &TCustomPieSeries::FixedRadius).Default(0);
  P.Field("InnerRadiusPercent", &TCustomPieSeries::InnerRadiusPercent).Default(0);
  P.Field("MarkPositions", &TCustomPieSeries::MarkPositions).Default(pmpAround);
  P.Field("RotateLabels", &TCustomPieSeries::RotateLabels).Default(false);
  P.Field("StartAngle", &TCustomPieSeries::StartAngle);
}

TColor TCustomPieSeries::SliceColor(Integer AIndex) const {
  static const TColor palette[] = {clRed,    clGreen, clYellow, clBlue, clWhite, clGray, clFuchsia, clTeal,
                                   clNavy,   clMaroon, clLime,  clOlive, clPurple, clSilver, clAqua};
  const TChartColor color = GetSource()->Item(AIndex).Color;
  if (color != clTAColor) return color;
  return palette[static_cast<std::size_t>(AIndex) % std::size(palette)];
}

TColor TCustomPieSeries::PointColor(Integer AIndex) const { return SliceColor(AIndex); }

TBubbleSeries::TBubbleSeries(TComponent* AOwner)
    : TBasicPointSeries(AOwner), FBubbleBrush(new TBrush()), FBubblePen(new TPen()) {
  GetSource()->SetYCount(2);
}

TBubbleSeries::~TBubbleSeries() {
  FBubbleBrush->Free();
  FBubblePen->Free();
}

void TBubbleSeries::Publish(TPublisher& P) {
  P.UnitName("TAMultiSeries");
  P.Property("BubbleBrush", &TBubbleSeries::BubbleBrush, &TBubbleSeries::SetBubbleBrush);
  P.Property("BubblePen", &TBubbleSeries::BubblePen, &TBubbleSeries::SetBubblePen);
}

bool TBubbleSeries::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  TCustomChartSource* source = GetSource();
  const Integer n = source->Count();
  TBoundsBox box;
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double r = std::abs(item.GetY(1));
    if (std::isfinite(item.X) && std::isfinite(item.Y) && std::isfinite(r))
      box.Add(item.X - r, item.X + r, item.Y - r, item.Y + r);
  }
  return box.Get(AXMin, AXMax, AYMin, AYMax);
}

TBoxAndWhiskerSeries::TBoxAndWhiskerSeries(TComponent* AOwner)
    : TBasicPointSeries(AOwner),
      FBoxBrush(new TBrush()),
      FBoxPen(new TPen()),
      FMedianPen(new TPen()),
      FWhiskersPen(new TPen()) {
  GetSource()->SetYCount(5);
  FMedianPen->SetWidth(2);
}

TBoxAndWhiskerSeries::~TBoxAndWhiskerSeries() {
  FBoxBrush->Free();
  FBoxPen->Free();
  FMedianPen->Free();
  FWhiskersPen->Free();
}

void TBoxAndWhiskerSeries::Publish(TPublisher& P) {
  P.UnitName("TAMultiSeries");
  P.Property("BoxBrush", &TBoxAndWhiskerSeries::BoxBrush, &TBoxAndWhiskerSeries::SetBoxBrush);
  P.Property("BoxPen", &TBoxAndWhiskerSeries::BoxPen, &TBoxAndWhiskerSeries::SetBoxPen);
  P.Field("BoxWidth", &TBoxAndWhiskerSeries::BoxWidth).Default(50);
  P.Property("MedianPen", &TBoxAndWhiskerSeries::MedianPen, &TBoxAndWhiskerSeries::SetMedianPen);
  P.Property("WhiskersPen", &TBoxAndWhiskerSeries::WhiskersPen, &TBoxAndWhiskerSeries::SetWhiskersPen);
  P.Field("WhiskersWidth", &TBoxAndWhiskerSeries::WhiskersWidth).Default(25);
}

namespace {
// The bounds over every y value of the items (all of YList too).
bool AllYBounds(TCustomChartSource* ASource, Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  const Integer n = ASource->Count();
  TBoundsBox box;
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = ASource->Item(i);
    if (!std::isfinite(item.X)) continue;
    for (Integer k = 0; k < ASource->YCount(); ++k)
      if (std::isfinite(item.GetY(k))) box.Add(item.X, item.GetY(k));
  }
  if (!box.Get(AXMin, AXMax, AYMin, AYMax)) return false;
  AXMin -= 0.5, AXMax += 0.5;
  return true;
}
}  // namespace

bool TBoxAndWhiskerSeries::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  return AllYBounds(GetSource(), AXMin, AXMax, AYMin, AYMax);
}

TOpenHighLowCloseSeries::TOpenHighLowCloseSeries(TComponent* AOwner)
    : TBasicPointSeries(AOwner),
      FDownBrush(new TBrush()),
      FUpBrush(new TBrush()),
      FLinePen(new TPen()),
      FDownLinePen(new TPen()) {
  GetSource()->SetYCount(4);
  FDownBrush->SetColor(clRed);
  FUpBrush->SetColor(clLime);
  // Falling items as rising ones until the down pen gets a colour.
  FDownLinePen->SetColor(clTAColor);
}

TOpenHighLowCloseSeries::~TOpenHighLowCloseSeries() {
  FDownBrush->Free();
  FUpBrush->Free();
  FLinePen->Free();
  FDownLinePen->Free();
}

void TOpenHighLowCloseSeries::Publish(TPublisher& P) {
  P.UnitName("TAMultiSeries");
  P.Property("CandlestickDownBrush", &TOpenHighLowCloseSeries::CandlestickDownBrush,
             &TOpenHighLowCloseSeries::SetCandlestickDownBrush);
  P.Property("CandlestickUpBrush", &TOpenHighLowCloseSeries::CandlestickUpBrush,
             &TOpenHighLowCloseSeries::SetCandlestickUpBrush);
  P.Property("DownLinePen", &TOpenHighLowCloseSeries::DownLinePen, &TOpenHighLowCloseSeries::SetDownLinePen);
  P.Property("LinePen", &TOpenHighLowCloseSeries::LinePen, &TOpenHighLowCloseSeries::SetLinePen);
  P.Field("Mode", &TOpenHighLowCloseSeries::Mode).Default(mOHLC);
  P.Field("TickWidth", &TOpenHighLowCloseSeries::TickWidth).Default(25);
  P.Field("YIndexClose", &TOpenHighLowCloseSeries::YIndexClose).Default(3);
  P.Field("YIndexHigh", &TOpenHighLowCloseSeries::YIndexHigh).Default(2);
  P.Field("YIndexLow", &TOpenHighLowCloseSeries::YIndexLow).Default(0);
  P.Field("YIndexOpen", &TOpenHighLowCloseSeries::YIndexOpen).Default(1);
}

bool TOpenHighLowCloseSeries::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  return AllYBounds(GetSource(), AXMin, AXMax, AYMin, AYMax);
}

TPolarSeries::TPolarSeries(TComponent* AOwner) : TBasicPointSeries(AOwner), FLinePen(new TPen()), FBrush(new TBrush()) {}

TPolarSeries::~TPolarSeries() {
  FLinePen->Free();
  FBrush->Free();
}

void TPolarSeries::Publish(TPublisher& P) {
  P.UnitName("TARadialSeries");
  P.Property("Brush", &TPolarSeries::Brush, &TPolarSeries::SetBrush);
  P.Field("CloseCircle", &TPolarSeries::CloseCircle).Default(false);
  P.Field("Filled", &TPolarSeries::Filled).Default(false);
  P.Property("LinePen", &TPolarSeries::LinePen, &TPolarSeries::SetLinePen);
  P.Field("OriginX", &TPolarSeries::OriginX);
  P.Field("OriginY", &TPolarSeries::OriginY);
}

bool TPolarSeries::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  TCustomChartSource* source = GetSource();
  const Integer n = source->Count();
  TBoundsBox box;
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    if (std::isfinite(item.X) && std::isfinite(item.Y))
      box.Add(OriginX + item.Y * std::cos(item.X), OriginY + item.Y * std::sin(item.X));
  }
  return box.Get(AXMin, AXMax, AYMin, AYMax);
}

TConstantLine::TConstantLine(TComponent* AOwner) : TCustomChartSeries(AOwner), FPen(new TChartPen()) {}

TConstantLine::~TConstantLine() { FPen->Free(); }

void TConstantLine::Publish(TPublisher& P) {
  P.UnitName("TASeries");
  P.Field("LineStyle", &TConstantLine::LineStyle).Default(lsHorizontal);
  P.Property("Pen", &TConstantLine::Pen, &TConstantLine::SetPen);
  P.Field("Position", &TConstantLine::Position);
  PublishSeriesColor<TConstantLine>(P);
  P.Field("UseBounds", &TConstantLine::UseBounds).Default(true);
}

bool TConstantLine::GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) {
  if (!UseBounds || !std::isfinite(Position)) return false;
  // The line's own coordinate only: the other is not a number.
  AXMin = AXMax = LineStyle == lsVertical ? Position : kChartNaN;
  AYMin = AYMax = LineStyle == lsHorizontal ? Position : kChartNaN;
  return true;
}

void TUserDrawnSeries::Publish(TPublisher& P) {
  P.UnitName("TASeries");
  P.Field("OnDraw", &TUserDrawnSeries::OnDraw);
}

void TBasicChartTool::Publish(TPublisher& P) {
  P.UnitName("TAGraph");
  P.Field("Active", &TBasicChartTool::Active).Default(true);
  P.Field("Enabled", &TBasicChartTool::Enabled).Default(true);
}

TBasicChartSeries* TChartSeriesList::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseChartIndex(AIndex);
  return FList[static_cast<std::size_t>(AIndex)];
}

void TChartSeriesList::Clear() {
  // Freeing a series takes it out of the list.
  while (!FList.empty()) FList.back()->Free();
}

// --- The chart ---

TCustomChart::TCustomChart(TComponent* AOwner)
    : TCustomControl(AOwner),
      FSeries(new TChartSeriesList(this)),
      FAxisList(new TChartAxisList(this)),
      FTitle(new TChartTitle(this)),
      FFoot(new TChartTitle(this)),
      FLegend(new TChartLegend(this)),
      FExtent(new TChartExtent(this)),
      FMargins(new TChartMargins(this)),
      FMarginsExternal(new TChartMargins(this)),
      FFrame(new TChartPen()) {
  SetBounds(0, 0, 400, 300);
  SetColor(clBtnFace);
  auto* left = static_cast<TChartAxis*>(FAxisList->Add());
  left->SetAlignment(calLeft);
  left->Title()->LabelFont()->SetOrientation(900);
  auto* bottom = static_cast<TChartAxis*>(FAxisList->Add());
  bottom->SetAlignment(calBottom);
  FTitle->Text()->Add("TAChart");
}

TCustomChart::~TCustomChart() {
  FSeries->Free();
  FAxisList->Free();
  FTitle->Free();
  FFoot->Free();
  FLegend->Free();
  FExtent->Free();
  FMargins->Free();
  FMarginsExternal->Free();
  FFrame->Free();
}

void TCustomChart::BeforeDestruction() {
  // The chart's series go with it.
  FSeries->Clear();
  TCustomControl::BeforeDestruction();
}

void TCustomChart::AddSeries(TBasicChartSeries* ASeries) {
  if (!ASeries || ASeries->FChart == this) return;
  if (ASeries->FChart) ASeries->FChart->DeleteSeries(ASeries);
  FSeries->List().push_back(ASeries);
  ASeries->FChart = this;
  StyleChanged();
}

void TCustomChart::DeleteSeries(TBasicChartSeries* ASeries) {
  if (!ASeries || ASeries->FChart != this) return;
  auto& list = FSeries->List();
  list.erase(std::remove(list.begin(), list.end(), ASeries), list.end());
  ASeries->FChart = nullptr;
  StyleChanged();
}

void TCustomChart::ClearSeries() { FSeries->Clear(); }

void TCustomChart::SetToolset(TBasicChartToolset* AValue) {
  if (FToolset) FToolset->RemoveFreeNotification(this);
  FToolset = AValue;
  if (FToolset) FToolset->FreeNotification(this);
}

void TCustomChart::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomControl::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FToolset) FToolset = nullptr;
}

void TCustomChart::SetBackColor(TColor AValue) {
  FBackColor = AValue;
  StyleChanged();
}

void TCustomChart::SetAxisVisible(bool AValue) {
  FAxisVisible = AValue;
  StyleChanged();
}

void TCustomChart::EnableRedrawing() {
  if (FDisableRedrawingCounter > 0) --FDisableRedrawingCounter;
  if (FDisableRedrawingCounter == 0) StyleChanged();
}

void TCustomChart::Prepare() {
  auto& list = FSeries->List();
  std::stable_sort(list.begin(), list.end(), [](TBasicChartSeries* A, TBasicChartSeries* B) {
    auto za = dynamic_cast<TCustomChartSeries*>(A), zb = dynamic_cast<TCustomChartSeries*>(B);
    return (za ? za->ZPosition : 0) < (zb ? zb->ZPosition : 0);
  });
}

void TCustomChart::StyleChanged() {
  if (FDisableRedrawingCounter > 0 || ComponentState().Contains(csLoading) ||
      ComponentState().Contains(csDestroying))
    return;
  Invalidate();
}

void TCustomChart::Loaded() {
  TCustomControl::Loaded();
  StyleChanged();
}

void TCustomChart::CurrentExtent(Double& AXMin, Double& AYMin, Double& AXMax, Double& AYMax) const {
  AXMin = FExt[0], AYMin = FExt[1], AXMax = FExt[2], AYMax = FExt[3];
}

void TChart::Publish(TPublisher& P) {
  P.UnitName("TAGraph");
  P.Field("AllowZoom", &TChart::AllowZoom).Default(true);
  P.Property("AxisList", &TChart::AxisList, &TChart::SetAxisList);
  P.Property("AxisVisible", &TChart::AxisVisible, &TChart::SetAxisVisible).Default(true);
  P.Property("BackColor", &TChart::BackColor, &TChart::SetBackColor).Type(&TypeInfoTColor).Default(clWindow);
  P.Property("BottomAxis", &TCustomChart::BottomAxis, nullptr).Stored(false);
  P.Field("Depth", &TChart::Depth).Default(0);
  P.Field("ExpandPercentage", &TChart::ExpandPercentage).Default(0);
  P.Property("Extent", &TChart::Extent, &TChart::SetExtent);
  P.Property("Foot", &TChart::Foot, &TChart::SetFoot);
  P.Property("Frame", &TChart::Frame, &TChart::SetFrame);
  P.Property("LeftAxis", &TCustomChart::LeftAxis, nullptr).Stored(false);
  P.Property("Legend", &TChart::Legend, &TChart::SetLegend);
  P.Property("Margins", &TChart::Margins, &TChart::SetMargins);
  P.Property("MarginsExternal", &TChart::MarginsExternal, &TChart::SetMarginsExternal);
  P.Field("Proportional", &TChart::Proportional).Default(false);
  // Read through the type information (never stored), so scripts reach the
  // list of series.
  P.Property("Series", &TCustomChart::Series, nullptr).Stored(false);
  P.Property("Title", &TChart::Title, &TChart::SetTitle);
  P.Property("Toolset", &TChart::Toolset, &TChart::SetToolset);
  P.Field("OnPaint", &TChart::OnPaint);
}
