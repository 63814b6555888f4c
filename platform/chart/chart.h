// The chart component library: the chart control (TChart) with its titles,
// legend, extents and margins, its axes (marks, labels, grids, inversion,
// titles and transformations), its series (line, bar, area, pie, bubble,
// box-and-whisker, open-high-low-close, polar, Manhattan, constant line,
// user-drawn), the chart sources (list, data-aware over TDataSet, interval),
// the styles and the axis transformations (linear, auto-scale, logarithmic,
// user-defined through events).  Classes, published properties and
// enumeration values bear the names stored forms carry.
//
// Drawing goes through TCanvas (Cairo, Pango): PaintOnCanvas draws into any
// rectangle of any canvas; SaveToFile makes a picture (PNG, BMP, JPEG ...),
// SaveToPDF a one-page PDF.  A line series of many points is drawn in time
// linear in its points: points falling into one pixel column are merged
// into the vertical run they cover before they reach the canvas.
#pragma once

#include <vector>

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/dataset/db.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"
#include "platform/ui/controls.h"

class TCustomChart;
class TChart;
class TChartAxis;
class TCustomChartSource;
class TListChartSource;
class TChartAxisTransformations;

// --- Types and enumerations ---

// A colour of a data point; clTAColor means "the series' own colour".
using TChartColor = LongInt;
inline constexpr TChartColor clTAColor = clDefault;
// The integer type "TChartColor".
const TTypeInfo* TypeInfoTChartColor();

VP_ENUM(TChartAxisAlignment, calLeft, calTop, calRight, calBottom)
VP_ENUM(TLegendAlignment, laTopLeft, laCenterLeft, laBottomLeft, laTopCenter, laBottomCenter, laTopRight,
        laCenterRight, laBottomRight)
VP_ENUM(TSeriesMarksStyle, smsCustom, smsNone, smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue,
        smsLegend, smsPercentTotal, smsLabelPercentTotal, smsXValue)
VP_ENUM(TLineType, ltNone, ltFromPrevious, ltFromOrigin, ltStepXY, ltStepYX, ltStepCenterXY, ltStepCenterYX)
VP_ENUM(TSeriesPointerStyle, psNone, psRectangle, psCircle, psCross, psDiagCross, psStar, psLowBracket,
        psHighBracket, psLeftBracket, psRightBracket, psDiamond, psTriangle, psLeftTriangle, psRightTriangle,
        psVertBar, psHorBar, psPoint, psDownTriangle, psHexagon, psFullStar)
VP_ENUM(TBarWidthStyle, bwPercent, bwPercentMin)
VP_ENUM(TAreaConnectType, ctLine, ctStepXY, ctStepYX)
VP_ENUM(TPieMarkPositions, pmpAround, pmpInside, pmpLeftRight)
VP_ENUM(TLineStyle, lsVertical, lsHorizontal)
VP_ENUM(TChartUnits, cuPercent, cuAxis, cuGraph, cuPixel)
VP_ENUM(TOHLCMode, mOHLC, mCandleStick)
VP_ENUM(TLegendItemFillOrder, lfoColRow, lfoRowCol)
VP_ENUM(TLegendMultiplicity, lmSingle, lmPoint, lmStyle)
VP_ENUM(TChartTextFormat, tfNormal, tfHTML)
VP_ENUM(TChartLabelShape, clsRectangle, clsEllipse, clsRoundRect, clsRoundSide, clsUserDefined)
VP_ENUM(TChartMarksOverlapPolicy, opIgnore, opHideNeighbour)
VP_ENUM(TAxisIntervalParamOption, aipGraphCoords, aipUseCount, aipUseMaxLength, aipUseMinLength, aipUseNiceSteps,
        aipInteger)
using TAxisIntervalParamOptions = TSet<TAxisIntervalParamOption>;
VP_SET_TYPE(TAxisIntervalParamOptions, TAxisIntervalParamOption)
VP_ENUM(TDateTimeStep, dtsYear, dtsQuarter, dtsMonth, dtsWeek, dtsDay, dtsHour, dtsTenMinutes, dtsMinute,
        dtsTenSeconds, dtsSecond, dtsMillisecond)
using TDateTimeSteps = TSet<TDateTimeStep>;
VP_SET_TYPE(TDateTimeSteps, TDateTimeStep)
VP_ENUM(TDbChartSourceOption, dcsoDateTimeX, dcsoDateTimeY)
using TDbChartSourceOptions = TSet<TDbChartSourceOption>;
VP_SET_TYPE(TDbChartSourceOptions, TDbChartSourceOption)
VP_ENUM(TChartSortBy, sbX, sbY, sbColor, sbText, sbCustom)
VP_ENUM(TChartSortDir, sdAscending, sdDescending)

// A failure of the chart library ("Editable chart source required", an
// index outside the data).
VP_EXCEPTION(EChartError, Exception)
VP_EXCEPTION(EEditableSourceRequired, EChartError)
VP_EXCEPTION(EListSourceStringError, EChartError)

// OnMarkToText of an axis: the text of a mark, changed in place.
using TChartAxisMarkToTextEvent = TMethodPtr<void(AnsiString& AText, Double AMark)>;
VP_METHOD_TYPE(TChartAxisMarkToTextEvent, {"AText", "String", {pfVar}}, {"AMark", "Double", {}})
// OnAxisToGraph, OnGraphToAxis of a user-defined transformation.
using TTransformEvent = TMethodPtr<void(Double AX, Double& AT)>;
VP_METHOD_TYPE(TTransformEvent, {"AX", "Double", {}}, {"AT", "Double", {pfOut}})
// OnDraw of a user-drawn series.
using TSeriesDrawEvent = TMethodPtr<void(TCanvas* ACanvas, const TRect& ARect)>;
VP_METHOD_TYPE(TSeriesDrawEvent, {"ACanvas", "TCanvas", {pfAddress}}, {"ARect", "TRect", {pfConst}})

// --- Pens and labels ---

// A pen that can be switched off.
class TChartPen : public TPen {
  VP_CLASS(TChartPen, TPen)
 public:
  TChartPen() = default;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  // Whether it draws anything.
  bool Shows() const { return FVisible && Style() != psClear; }

 private:
  bool FVisible = true;
};

class TChartAxisPen : public TChartPen {
  VP_CLASS(TChartAxisPen, TChartPen)
 public:
  TChartAxisPen() { SetVisible(false); }
};

class TChartAxisGridPen : public TChartPen {
  VP_CLASS(TChartAxisGridPen, TChartPen)
 public:
  TChartAxisGridPen() {
    SetStyle(psDot);
    SetColor(clGray);
  }
};

// Something persistent inside a chart: a change repaints the chart.
class TChartElement : public TPersistent {
  VP_CLASS(TChartElement, TPersistent)
 public:
  explicit TChartElement(TCustomChart* AOwner = nullptr) : FOwner(AOwner) {}
  static void Publish(TPublisher& P);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  TCustomChart* ParentChart() const { return FOwner; }
  void SetOwnerChart(TCustomChart* AOwner) { FOwner = AOwner; }
  void StyleChanged(TObject* = nullptr);

 protected:
  TPersistent* GetOwner() const override;
  TCustomChart* FOwner;
  bool FVisible = true;
};

// A text with a font, a background brush and a frame.
class TGenericChartMarks : public TChartElement {
  VP_CLASS(TGenericChartMarks, TChartElement)
 public:
  explicit TGenericChartMarks(TCustomChart* AOwner = nullptr);
  ~TGenericChartMarks() override;
  static void Publish(TPublisher& P);
  TFont* LabelFont() const { return FLabelFont; }
  void SetLabelFont(TFont* AValue) { FLabelFont->Assign(AValue); }
  TBrush* LabelBrush() const { return FLabelBrush; }
  void SetLabelBrush(TBrush* AValue) { FLabelBrush->Assign(AValue); }
  TChartPen* Frame() const { return FFrame; }
  void SetFrame(TChartPen* AValue) { FFrame->Assign(AValue); }
  TChartPen* LinkPen() const { return FLinkPen; }
  void SetLinkPen(TChartPen* AValue) { FLinkPen->Assign(AValue); }
  // Setting a style sets the format that shows it.
  TSeriesMarksStyle GetStyle() const { return Style; }
  void SetStyle(TSeriesMarksStyle AValue);

  Integer Distance = 20;
  AnsiString Format;
  TSeriesMarksStyle Style = smsNone;
  TChartLabelShape Shape = clsRectangle;
  TChartTextFormat TextFormat = tfNormal;
  TChartMarksOverlapPolicy OverlapPolicy = opIgnore;
  Integer YIndex = 0;
  bool Clipped = true;
  bool AutoMargins = true;

 private:
  TFont* FLabelFont;
  TBrush* FLabelBrush;
  TChartPen* FFrame;
  TChartPen* FLinkPen;
};

// The marks (labels) of a series' points.
class TChartMarks : public TGenericChartMarks {
  VP_CLASS(TChartMarks, TGenericChartMarks)
 public:
  explicit TChartMarks(TCustomChart* AOwner = nullptr);
  static void Publish(TPublisher& P);
};

class TChartAxisIntervalParams : public TPersistent {
  VP_CLASS(TChartAxisIntervalParams, TPersistent)
 public:
  TChartAxisIntervalParams() = default;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  Integer Count = 5;
  Integer MaxLength = 50;
  Integer MinLength = 10;
  AnsiString NiceSteps = "0.2|0.5|1.0";
  TAxisIntervalParamOptions Options{aipUseMaxLength, aipUseMinLength, aipUseNiceSteps};
  Integer Tolerance = 0;
};

class TChartRange : public TPersistent {
  VP_CLASS(TChartRange, TPersistent)
 public:
  TChartRange() = default;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  Double Max = 0, Min = 0;
  bool UseMax = false, UseMin = false;
};

// The marks of an axis: their format, source and style.  An interval source
// sets the steps of the marks; any other source puts a mark at the x of each
// of its items (the y for a vertical axis) that lies on the axis, whose text
// is the format of that value with the item's text (smsLabel shows the
// text).
class TChartAxisMarks : public TGenericChartMarks {
  VP_CLASS(TChartAxisMarks, TGenericChartMarks)
 public:
  explicit TChartAxisMarks(TCustomChart* AOwner = nullptr);
  ~TChartAxisMarks() override;
  static void Publish(TPublisher& P);
  TCustomChartSource* Source() const { return FSource; }
  void SetSource(TCustomChartSource* AValue);
  // Repaints the axis's chart (its source changed).
  void SourceChanged();
  TChartRange* Range() const { return FRange; }
  void SetRange(TChartRange* AValue) { FRange->Assign(AValue); }
  bool AtDataOnly = false;
  TChartAxis* Axis = nullptr;

 private:
  TCustomChartSource* FSource = nullptr;
  TChartRange* FRange;
};

class TChartTitleMargins;

// The caption of an axis.
class TChartAxisTitle : public TGenericChartMarks {
  VP_CLASS(TChartAxisTitle, TGenericChartMarks)
 public:
  explicit TChartAxisTitle(TCustomChart* AOwner = nullptr);
  static void Publish(TPublisher& P);
  AnsiString Caption;
  TAlignment Alignment = taCenter;
  bool PositionOnMarks = false;
  bool Wordwrap = false;
};

// The chart's title and its foot: lines of text.
class TChartTitle : public TChartElement {
  VP_CLASS(TChartTitle, TChartElement)
 public:
  explicit TChartTitle(TCustomChart* AOwner = nullptr);
  ~TChartTitle() override;
  static void Publish(TPublisher& P);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  TChartPen* Frame() const { return FFrame; }
  void SetFrame(TChartPen* AValue) { FFrame->Assign(AValue); }
  TStrings* Text() const { return FText; }
  void SetText(TStrings* AValue) { FText->Assign(AValue); }
  TAlignment Alignment = taCenter;
  Integer Margin = 4;
  bool FullWidth = false;
  bool Wordwrap = false;
  TChartTextFormat TextFormat = tfNormal;

 private:
  TFont* FFont;
  TBrush* FBrush;
  TChartPen* FFrame;
  TStringList* FText;
};

class TChartLegend : public TChartElement {
  VP_CLASS(TChartLegend, TChartElement)
 public:
  explicit TChartLegend(TCustomChart* AOwner = nullptr);
  ~TChartLegend() override;
  static void Publish(TPublisher& P);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  TBrush* BackgroundBrush() const { return FBackgroundBrush; }
  void SetBackgroundBrush(TBrush* AValue) { FBackgroundBrush->Assign(AValue); }
  TChartPen* Frame() const { return FFrame; }
  void SetFrame(TChartPen* AValue) { FFrame->Assign(AValue); }
  TChartPen* SymbolFrame() const { return FSymbolFrame; }
  void SetSymbolFrame(TChartPen* AValue) { FSymbolFrame->Assign(AValue); }
  TLegendAlignment Alignment = laTopRight;
  Integer ColumnCount = 1;
  bool Inverted = false;
  TLegendItemFillOrder ItemFillOrder = lfoColRow;
  Integer MarginX = 4, MarginY = 4;
  Integer Spacing = 5;
  Integer SymbolWidth = 20;
  bool UseSidebar = true;
  TChartTextFormat TextFormat = tfNormal;
  Integer Transparency = 0;

 private:
  TFont* FFont;
  TBrush* FBackgroundBrush;
  TChartPen* FFrame;
  TChartPen* FSymbolFrame;
};

// The chart's own bounds of the data (each used when its Use flag is set).
class TChartExtent : public TChartElement {
  VP_CLASS(TChartExtent, TChartElement)
 public:
  explicit TChartExtent(TCustomChart* AOwner = nullptr) : TChartElement(AOwner) {}
  static void Publish(TPublisher& P);
  Double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  bool UseXMin = false, UseXMax = false, UseYMin = false, UseYMax = false;
};

class TChartMargins : public TChartElement {
  VP_CLASS(TChartMargins, TChartElement)
 public:
  explicit TChartMargins(TCustomChart* AOwner = nullptr) : TChartElement(AOwner) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  Integer Left = 4, Top = 4, Right = 4, Bottom = 4;
};

// --- Axes ---

class TChartMinorAxis : public TCollectionItem {
  VP_CLASS(TChartMinorAxis, TCollectionItem)
 public:
  explicit TChartMinorAxis(TCollection* ACollection);
  ~TChartMinorAxis() override;
  static void Publish(TPublisher& P);
  TChartAxisGridPen* Grid() const { return FGrid; }
  void SetGrid(TChartAxisGridPen* AValue) { FGrid->Assign(AValue); }
  TChartAxisIntervalParams* Intervals() const { return FIntervals; }
  void SetIntervals(TChartAxisIntervalParams* AValue) { FIntervals->Assign(AValue); }
  Integer TickLength = 2;
  TColor TickColor = clBlack;
  bool Visible = true;

 private:
  TChartAxisGridPen* FGrid;
  TChartAxisIntervalParams* FIntervals;
};

class TChartMinorAxisList : public TCollection {
  VP_CLASS(TChartMinorAxisList, TCollection)
 public:
  explicit TChartMinorAxisList(TPersistent* AOwner) : TCollection(TChartMinorAxis::StaticClass()), FOwner(AOwner) {}

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

class TChartBasicAxis : public TCollectionItem {
  VP_CLASS(TChartBasicAxis, TCollectionItem)
 public:
  explicit TChartBasicAxis(TCollection* ACollection);
  ~TChartBasicAxis() override;
  static void Publish(TPublisher& P);
  TChartAxisGridPen* Grid() const { return FGrid; }
  void SetGrid(TChartAxisGridPen* AValue) { FGrid->Assign(AValue); }
  TChartAxisIntervalParams* Intervals() const { return FIntervals; }
  void SetIntervals(TChartAxisIntervalParams* AValue) { FIntervals->Assign(AValue); }
  TChartAxisMarks* Marks() const { return FMarks; }
  void SetMarks(TChartAxisMarks* AValue) { FMarks->Assign(AValue); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  bool ArrowVisible = false;
  TColor TickColor = clBlack;
  Integer TickInnerLength = 0;
  Integer TickLength = 4;

 protected:
  TChartAxisGridPen* FGrid;
  TChartAxisIntervalParams* FIntervals;
  TChartAxisMarks* FMarks;
  bool FVisible = true;
};

// One axis of a chart; the chart's AxisList holds them.
class TChartAxis : public TChartBasicAxis {
  VP_CLASS(TChartAxis, TChartBasicAxis)
 public:
  explicit TChartAxis(TCollection* ACollection);
  ~TChartAxis() override;
  static void Publish(TPublisher& P);
  TCustomChart* ParentChart() const;
  TChartAxisAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TChartAxisAlignment AValue);
  bool IsVertical() const { return FAlignment == calLeft || FAlignment == calRight; }
  TChartAxisTitle* Title() const { return FTitle; }
  void SetTitle(TChartAxisTitle* AValue) { FTitle->Assign(AValue); }
  TChartAxisPen* AxisPen() const { return FAxisPen; }
  void SetAxisPen(TChartAxisPen* AValue) { FAxisPen->Assign(AValue); }
  TChartRange* Range() const { return FRange; }
  void SetRange(TChartRange* AValue) { FRange->Assign(AValue); }
  TChartMinorAxisList* Minors() const { return FMinors; }
  void SetMinors(TChartMinorAxisList* AValue) { FMinors->Assign(AValue); }
  TChartAxisTransformations* Transformations() const { return FTransformations; }
  void SetTransformations(TChartAxisTransformations* AValue);
  // An axis value to graph coordinates and back, through the
  // transformations (identity without).
  Double AxisToGraph(Double AX) const;
  Double GraphToAxis(Double AX) const;
  // The text of a mark: the format (with the text of the source's item that
  // placed it), then OnMarkToText.
  AnsiString MarkToText(Double AValue, const AnsiString& ALabel = AnsiString());

  bool AtDataOnly = false;
  Integer Group = 0;
  bool Inverted = false;
  Double Position = 0;
  TChartUnits PositionUnits = cuPercent;
  Integer ZPosition = 0;
  TChartAxisMarkToTextEvent OnMarkToText;

 protected:
  AnsiString GetDisplayName() const override;

 private:
  TChartAxisAlignment FAlignment = calLeft;
  TChartAxisTitle* FTitle;
  TChartAxisPen* FAxisPen;
  TChartRange* FRange;
  TChartMinorAxisList* FMinors;
  TChartAxisTransformations* FTransformations = nullptr;
};

class TChartAxisList : public TCollection {
  VP_CLASS(TChartAxisList, TCollection)
 public:
  explicit TChartAxisList(TCustomChart* AOwner) : TCollection(TChartAxis::StaticClass()), FChart(AOwner) {}
  TChartAxis* Axes(Integer AIndex) const { return static_cast<TChartAxis*>(Items(AIndex)); }
  // The first axis of that alignment; nil when none.
  TChartAxis* GetAxisByAlign(TChartAxisAlignment AAlign) const;
  TCustomChart* Chart() const { return FChart; }

 protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* AItem) override;

 private:
  TCustomChart* FChart;
};

// --- Components with an index among their kind ---

class TIndexedComponent : public TComponent {
  VP_CLASS(TIndexedComponent, TComponent)
 public:
  explicit TIndexedComponent(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P);
  virtual Integer GetIndex() const { return -1; }
  virtual void SetIndex(Integer AValue) {}
};

// --- Sources ---

struct TChartDataItem {
  Double X = 0;
  Double Y = 0;
  TChartColor Color = clTAColor;
  AnsiString Text;
  // The y values after the first (bubble radius, box quartiles, prices).
  std::vector<Double> YList;
  // Y value number AIndex (0 is Y).
  Double GetY(Integer AIndex) const {
    if (AIndex <= 0) return Y;
    return static_cast<std::size_t>(AIndex - 1) < YList.size() ? YList[static_cast<std::size_t>(AIndex - 1)] : 0.0;
  }
};

class TChartSeries;

class TBasicChartSource : public TComponent {
  VP_CLASS(TBasicChartSource, TComponent)
 public:
  explicit TBasicChartSource(TComponent* AOwner) : TComponent(AOwner) {}
};

// The data of series: items of x, y values, colour and text.
class TCustomChartSource : public TBasicChartSource {
  VP_CLASS(TCustomChartSource, TBasicChartSource)
 public:
  explicit TCustomChartSource(TComponent* AOwner) : TBasicChartSource(AOwner) {}
  void BeforeDestruction() override;
  virtual Integer Count() = 0;
  // The item at AIndex; EListError outside 0 .. Count - 1.
  virtual const TChartDataItem& Item(Integer AIndex) = 0;
  Integer YCount() const { return FYCount; }
  virtual void SetYCount(Integer AValue);
  // Format(AFormat, [y, percent of the total, text, total, x]).
  AnsiString FormatItem(const AnsiString& AFormat, Integer AIndex, Integer AYIndex);
  AnsiString FormatItemXYText(const AnsiString& AFormat, Double AX, Double AY, const AnsiString& AText);
  // The same with the total given (a paint sums the values once).
  AnsiString FormatItemOfTotal(const AnsiString& AFormat, Integer AIndex, Integer AYIndex, Double ATotal);
  // The x of the largest (smallest) y; 0 for an empty source.
  Double XOfMax();
  Double XOfMin();
  // The sum of the y values.
  Double ValuesTotal();
  bool IsSorted() const { return FSorted; }
  // Series listen to their source: a change repaints their charts.
  void Listen(TChartSeries* ASeries);
  void Unlisten(TChartSeries* ASeries);
  // Axis marks that take their places from the source: a change repaints
  // their charts; the source going away leaves them without a source.
  void ListenMarks(TChartAxisMarks* AMarks);
  void UnlistenMarks(TChartAxisMarks* AMarks);
  void Changed();

 protected:
  [[noreturn]] void RaiseIndex(Integer AIndex);
  Integer FYCount = 1;
  bool FSorted = false;

 private:
  std::vector<TChartSeries*> FListeners;
  std::vector<TChartAxisMarks*> FMarksListeners;
};

// Items kept in memory; stored forms keep them as DataPoints lines
// "x|y|colour|text" (colour "?" for clTAColor, else "$BBGGRR").
class TListChartSource : public TCustomChartSource {
  VP_CLASS(TListChartSource, TCustomChartSource)
 public:
  explicit TListChartSource(TComponent* AOwner);
  ~TListChartSource() override;
  static void Publish(TPublisher& P);
  Integer Count() override { return static_cast<Integer>(FItems.size()); }
  const TChartDataItem& Item(Integer AIndex) override;
  // The index of the new item (its place by x when the source is sorted).
  Integer Add(Double AX, Double AY, const AnsiString& ALabel = "", TChartColor AColor = clTAColor);
  Integer AddXYList(Double AX, const std::vector<Double>& AY, const AnsiString& ALabel = "",
                    TChartColor AColor = clTAColor);
  void Clear();
  void CopyFrom(TCustomChartSource* ASource);
  void Delete(Integer AIndex);
  void SetText(Integer AIndex, const AnsiString& AValue);
  void SetColor(Integer AIndex, TChartColor AValue);
  // The new index of the item (it moves when the source is sorted).
  Integer SetXValue(Integer AIndex, Double AValue);
  void SetYValue(Integer AIndex, Double AValue);
  void SetYList(Integer AIndex, const std::vector<Double>& AValue);
  void Sort();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValue);
  void SetYCount(Integer AValue) override;
  TStrings* DataPoints();
  void SetDataPoints(TStrings* AValue);
  Integer XCount = 1;
  TChartSortBy SortBy = sbX;
  TChartSortDir SortDir = sdAscending;

 private:
  void CheckIndex(Integer AIndex) const;
  void ItemsChanged();
  void DataPointsChanged(TObject*);
  void ParseDataPoints();
  std::vector<TChartDataItem> FItems;
  TStringList* FDataPoints;
  bool FPointsStale = false;
  bool FSyncing = false;
};

// The records of a dataset: x, y, colour and text from the named fields
// (FieldY may name several, separated by commas; no FieldX gives the
// record's number).
class TDbChartSource : public TCustomChartSource {
  VP_CLASS(TDbChartSource, TCustomChartSource)
 public:
  explicit TDbChartSource(TComponent* AOwner);
  ~TDbChartSource() override;
  static void Publish(TPublisher& P);
  Integer Count() override;
  const TChartDataItem& Item(Integer AIndex) override;
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* AValue);
  const AnsiString& FieldX() const { return FFieldX; }
  void SetFieldX(const AnsiString& AValue);
  const AnsiString& FieldY() const { return FFieldY; }
  void SetFieldY(const AnsiString& AValue);
  const AnsiString& FieldColor() const { return FFieldColor; }
  void SetFieldColor(const AnsiString& AValue);
  const AnsiString& FieldText() const { return FFieldText; }
  void SetFieldText(const AnsiString& AValue);
  TDbChartSourceOptions Options;
  // The records are read again at the next use.
  void Reset();

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  class TLink;
  void Fill();
  TLink* FLink;
  AnsiString FFieldX, FFieldY, FFieldColor, FFieldText;
  std::vector<TChartDataItem> FItems;
  bool FValid = false;
  bool FReading = false;
};

// Marks at nice intervals of an axis (as the axis makes them itself); it
// holds no data items.
class TIntervalChartSource : public TCustomChartSource {
  VP_CLASS(TIntervalChartSource, TCustomChartSource)
 public:
  explicit TIntervalChartSource(TComponent* AOwner);
  ~TIntervalChartSource() override;
  static void Publish(TPublisher& P);
  Integer Count() override { return 0; }
  const TChartDataItem& Item(Integer AIndex) override { RaiseIndex(AIndex); }
  TChartAxisIntervalParams* Params() const { return FParams; }
  void SetParams(TChartAxisIntervalParams* AValue) { FParams->Assign(AValue); }

 private:
  TChartAxisIntervalParams* FParams;
};

class TDateTimeIntervalChartSource : public TIntervalChartSource {
  VP_CLASS(TDateTimeIntervalChartSource, TIntervalChartSource)
 public:
  explicit TDateTimeIntervalChartSource(TComponent* AOwner) : TIntervalChartSource(AOwner) {}
  static void Publish(TPublisher& P);
  AnsiString DateTimeFormat;
  TDateTimeSteps Steps = TDateTimeSteps::FromBits((1u << (dtsMillisecond + 1)) - 1);
  bool SuppressPrevUnit = true;
};

// --- Styles ---

class TChartStyle : public TCollectionItem {
  VP_CLASS(TChartStyle, TCollectionItem)
 public:
  explicit TChartStyle(TCollection* ACollection);
  ~TChartStyle() override;
  static void Publish(TPublisher& P);
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  TFont* Font() const { return FFont; }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  TChartPen* Pen() const { return FPen; }
  void SetPen(TChartPen* AValue) { FPen->Assign(AValue); }
  Cardinal RepeatCount = 1;
  AnsiString Text;
  bool UseBrush = true, UseFont = true, UsePen = true;

 private:
  TBrush* FBrush;
  TFont* FFont;
  TChartPen* FPen;
};

class TChartStyleList : public TCollection {
  VP_CLASS(TChartStyleList, TCollection)
 public:
  explicit TChartStyleList(TPersistent* AOwner) : TCollection(TChartStyle::StaticClass()), FOwner(AOwner) {}

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

// Walks the styles of a list.
class TCollectionEnumerator : public TObject {
  VP_CLASS(TCollectionEnumerator, TObject)
 public:
  explicit TCollectionEnumerator(TCollection* ACollection) : FCollection(ACollection) {}
  TCollectionItem* GetCurrent() const { return FCollection->Items(FPosition); }
  bool MoveNext() { return ++FPosition < FCollection->Count(); }

 private:
  TCollection* FCollection;
  Integer FPosition = -1;
};

class TChartStyleEnumerator : public TCollectionEnumerator {
  VP_CLASS(TChartStyleEnumerator, TCollectionEnumerator)
 public:
  using TCollectionEnumerator::TCollectionEnumerator;
};

class TChartStyles : public TComponent {
  VP_CLASS(TChartStyles, TComponent)
 public:
  explicit TChartStyles(TComponent* AOwner);
  ~TChartStyles() override;
  static void Publish(TPublisher& P);
  TChartStyleList* Styles() const { return FStyles; }
  void SetStyles(TChartStyleList* AValue) { FStyles->Assign(AValue); }
  // The style of level AIndex: each style serves RepeatCount levels, and
  // the list starts again after the last; nil when there is none.
  TChartStyle* StyleByIndex(Integer AIndex) const;

 private:
  TChartStyleList* FStyles;
};

// --- Axis transformations ---

class TAxisTransform : public TIndexedComponent {
  VP_CLASS(TAxisTransform, TIndexedComponent)
 public:
  explicit TAxisTransform(TComponent* AOwner) : TIndexedComponent(AOwner) {}
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;
  virtual Double AxisToGraph(Double AX) { return AX; }
  virtual Double GraphToAxis(Double AX) { return AX; }
  // The data range (after the transforms before this one) of the axis.
  virtual void UpdateBounds(Double& AMin, Double& AMax) {}
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  TChartAxisTransformations* Transformations() const { return FTransformations; }
  void SetTransformations(TChartAxisTransformations* AValue);
  Integer GetIndex() const override;
  void SetIndex(Integer AValue) override;

 protected:
  void SetParentComponent(TComponent* AParent) override;
  void Changed();

 private:
  bool FEnabled = true;
  TChartAxisTransformations* FTransformations = nullptr;
};

class TChartAxisTransformations : public TComponent {
  VP_CLASS(TChartAxisTransformations, TComponent)
 public:
  explicit TChartAxisTransformations(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  const std::vector<TAxisTransform*>& List() const { return FList; }
  Double AxisToGraph(Double AX) const;
  Double GraphToAxis(Double AX) const;
  // Lets auto-scaling transforms see the range of the data.
  void UpdateBounds(Double AMin, Double AMax) const;
  void Changed();

  // --- Used by transforms and axes ---
  void AddTransform(TAxisTransform* AT);
  void RemoveTransform(TAxisTransform* AT);
  void MoveTransform(TAxisTransform* AT, Integer AIndex);
  void AddAxis(TChartAxis* AAxis);
  void RemoveAxis(TChartAxis* AAxis);

 private:
  std::vector<TAxisTransform*> FList;
  std::vector<TChartAxis*> FAxes;
};

// graph = axis · Scale + Offset
class TLinearAxisTransform : public TAxisTransform {
  VP_CLASS(TLinearAxisTransform, TAxisTransform)
 public:
  explicit TLinearAxisTransform(TComponent* AOwner) : TAxisTransform(AOwner) {}
  static void Publish(TPublisher& P);
  Double AxisToGraph(Double AX) override { return AX * Scale + Offset; }
  Double GraphToAxis(Double AX) override { return Scale == 0 ? AX : (AX - Offset) / Scale; }
  Double Offset = 0;
  Double Scale = 1;
};

// The data range mapped onto MinValue .. MaxValue.
class TAutoScaleAxisTransform : public TAxisTransform {
  VP_CLASS(TAutoScaleAxisTransform, TAxisTransform)
 public:
  explicit TAutoScaleAxisTransform(TComponent* AOwner) : TAxisTransform(AOwner) {}
  static void Publish(TPublisher& P);
  Double AxisToGraph(Double AX) override { return AX * FScale + FOffset; }
  Double GraphToAxis(Double AX) override { return FScale == 0 ? AX : (AX - FOffset) / FScale; }
  void UpdateBounds(Double& AMin, Double& AMax) override;
  Double MinValue = 0;
  Double MaxValue = 1;

 private:
  Double FScale = 1, FOffset = 0;
};

// graph = log of the value to Base; values not above 0 have no place.
class TLogarithmAxisTransform : public TAxisTransform {
  VP_CLASS(TLogarithmAxisTransform, TAxisTransform)
 public:
  explicit TLogarithmAxisTransform(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Double AxisToGraph(Double AX) override;
  Double GraphToAxis(Double AX) override;
  Double Base;
};

// The script's events do the transformation; an event that assigns nothing
// leaves the value as it was.
class TUserDefinedAxisTransform : public TAxisTransform {
  VP_CLASS(TUserDefinedAxisTransform, TAxisTransform)
 public:
  explicit TUserDefinedAxisTransform(TComponent* AOwner) : TAxisTransform(AOwner) {}
  static void Publish(TPublisher& P);
  Double AxisToGraph(Double AX) override;
  Double GraphToAxis(Double AX) override;
  TTransformEvent OnAxisToGraph;
  TTransformEvent OnGraphToAxis;
};

// --- Series ---

struct TChartPaintContext;

class TBasicChartSeries : public TIndexedComponent {
  VP_CLASS(TBasicChartSeries, TIndexedComponent)
 public:
  explicit TBasicChartSeries(TComponent* AOwner) : TIndexedComponent(AOwner) {}
  void BeforeDestruction() override;
  TCustomChart* ParentChart() const { return FChart; }
  bool Active() const { return FActive; }
  void SetActive(bool AValue);
  Integer GetIndex() const override;
  void SetIndex(Integer AValue) override;
  // The bounds of the data in axis coordinates; false when there is none.
  virtual bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) { return false; }
  virtual void Draw(TChartPaintContext& AContext) {}
  // Whether the series draws without axes (a pie).
  virtual bool IsRadial() const { return false; }
  // How far back, in pixels, the series is drawn in depth.
  virtual Integer SeriesDepth() const { return 0; }
  void UpdateParentChart();

 protected:
  friend class TCustomChart;
  void SetParentComponent(TComponent* AParent) override;
  TCustomChart* FChart = nullptr;
  bool FActive = true;
};

class TChartSeriesLegend : public TChartElement {
  VP_CLASS(TChartSeriesLegend, TChartElement)
 public:
  TChartSeriesLegend() = default;
  static void Publish(TPublisher& P);
  AnsiString Format;
  Integer GroupIndex = -1;
  TLegendMultiplicity Multiplicity = lmSingle;
  Integer Order = -1;
  Integer UserItemsCount = 1;
};

class TCustomChartSeries : public TBasicChartSeries {
  VP_CLASS(TCustomChartSeries, TBasicChartSeries)
 public:
  explicit TCustomChartSeries(TComponent* AOwner);
  ~TCustomChartSeries() override;
  static void Publish(TPublisher& P);
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& AValue);
  bool ShowInLegend() const { return FShowInLegend; }
  void SetShowInLegend(bool AValue);
  TChartSeriesLegend* Legend() const { return FLegend; }
  void SetLegend(TChartSeriesLegend* AValue) { FLegend->Assign(AValue); }
  // The axes the series draws against (nil: none).
  TChartAxis* AxisX() const;
  TChartAxis* AxisY() const;
  // One legend line per item: its colour and text; the symbol is drawn by
  // DrawLegendSymbol.
  struct TLegendItem {
    AnsiString Text;
    TColor Color;
    Integer Index;  // the point, -1 for the series as a whole
  };
  virtual void GetLegendItems(std::vector<TLegendItem>& AItems);
  virtual void DrawLegendSymbol(TChartPaintContext& AContext, const TRect& ARect, const TLegendItem& AItem);
  Integer AxisIndexX = -1;
  Integer AxisIndexY = -1;
  Integer Transparency = 0;
  Integer ZPosition = 0;

 protected:
  virtual TColor LegendColor() const { return clBlack; }
  AnsiString FTitle;
  bool FShowInLegend = true;
  TChartSeriesLegend* FLegend;
};

// A series whose data comes from a chart source: its own list source
// unless Source names another.
class TChartSeries : public TCustomChartSeries {
  VP_CLASS(TChartSeries, TCustomChartSeries)
 public:
  explicit TChartSeries(TComponent* AOwner);
  ~TChartSeries() override;
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;
  // The source in use (the series' own list source when Source is nil).
  TCustomChartSource* GetSource() const;
  TCustomChartSource* Source() const { return FSource; }
  void SetSource(TCustomChartSource* AValue);
  // The list source; EEditableSourceRequired for any other source.
  TListChartSource* ListSource() const;
  TChartMarks* Marks() const { return FMarks; }
  void SetMarks(TChartMarks* AValue) { FMarks->Assign(AValue); }
  TChartStyles* Styles() const { return FStyles; }
  void SetStyles(TChartStyles* AValue);
  virtual TColor SeriesColor() const { return FSeriesColor; }
  virtual void SetSeriesColor(TColor AValue);

  Integer Add(Double AValue, const AnsiString& AXLabel = "", TColor AColor = clTAColor);
  Integer AddNull(const AnsiString& ALabel = "", TColor AColor = clTAColor);
  Integer AddX(Double AX, const AnsiString& ALabel = "", TColor AColor = clTAColor);
  Integer AddY(Double AY, const AnsiString& ALabel = "", TColor AColor = clTAColor);
  Integer AddXY(Double AX, Double AY, const AnsiString& ALabel = "", TColor AColor = clTAColor);
  void Clear();
  Integer Count() const { return GetSource()->Count(); }
  void Delete(Integer AIndex);
  bool IsEmpty() const { return Count() == 0; }
  Integer LastValueIndex() const { return Count() - 1; }
  Double MaxXValue() const;
  Double MinXValue() const;
  Double MaxYValue() const;
  Double MinYValue() const;
  void SetText(Integer AIndex, const AnsiString& AValue);
  AnsiString FormattedMark(Integer AIndex, const AnsiString& AFormat = "", Integer AYIndex = 0) const;
  // The mark of item AIndex in the marks' format, the source's total given.
  AnsiString MarkText(Integer AIndex, Double ATotal) const;
  Double XValue(Integer AIndex) const { return GetSource()->Item(AIndex).X; }
  void SetXValue(Integer AIndex, Double AValue);
  Double YValue(Integer AIndex) const { return GetSource()->Item(AIndex).Y; }
  void SetYValue(Integer AIndex, Double AValue);
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;
  // The colour of item AIndex: its own, clTAColor when it has none.
  TColor ColorOf(Integer AIndex) const;
  // The levels the series draws of each item: its y values (one level
  // unless the series draws them all), stacked one on the other or each
  // from the zero level; level AIndex's y.
  virtual Integer LevelCount() const { return 1; }
  virtual bool IsStacked() const { return false; }
  Double LevelY(const TChartDataItem& AItem, Integer AIndex) const;
  // The style of level AIndex (nil without styles).
  TChartStyle* StyleOf(Integer AIndex) const;
  // The least distance between neighbouring x values, in graph
  // coordinates (through the x axis) when AGraph; 1 with fewer than two.
  Double LeastXGap(bool AGraph = false) const;
  // With the legend's multiplicity lmStyle, a line per style (its text and
  // colour).
  void GetLegendItems(std::vector<TLegendItem>& AItems) override;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  TColor LegendColor() const override { return SeriesColor(); }
  // Draws the marks of the points (their texts) at the pixels given.
  void DrawMarks(TChartPaintContext& AContext, const std::vector<std::pair<Integer, TPoint>>& APoints);
  TColor FSeriesColor = clRed;

 private:
  TListChartSource* FBuiltinSource;
  TCustomChartSource* FSource = nullptr;
  TChartMarks* FMarks;
  TChartStyles* FStyles = nullptr;
};

// The shape drawn at points of a line series.
class TSeriesPointer : public TChartElement {
  VP_CLASS(TSeriesPointer, TChartElement)
 public:
  explicit TSeriesPointer(TCustomChart* AOwner = nullptr);
  ~TSeriesPointer() override;
  static void Publish(TPublisher& P);
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  TChartPen* Pen() const { return FPen; }
  void SetPen(TChartPen* AValue) { FPen->Assign(AValue); }
  Integer HorizSize = 4, VertSize = 4;
  TSeriesPointerStyle Style = psRectangle;
  void Draw(TCanvas* ACanvas, TPoint ACenter, TColor AColor) const;

 private:
  TBrush* FBrush;
  TChartPen* FPen;
};

class TBasicPointSeries : public TChartSeries {
  VP_CLASS(TBasicPointSeries, TChartSeries)
 public:
  explicit TBasicPointSeries(TComponent* AOwner) : TChartSeries(AOwner) {}
  static void Publish(TPublisher& P);
  bool UseReticule = false;
  Integer MarkPositions = 0;
};

class TLineSeries : public TBasicPointSeries {
  VP_CLASS(TLineSeries, TBasicPointSeries)
 public:
  explicit TLineSeries(TComponent* AOwner);
  ~TLineSeries() override;
  static void Publish(TPublisher& P);
  TPen* LinePen() const { return FLinePen; }
  void SetLinePen(TPen* AValue) { FLinePen->Assign(AValue); }
  TSeriesPointer* Pointer() const { return FPointer; }
  void SetPointer(TSeriesPointer* AValue) { FPointer->Assign(AValue); }
  TColor SeriesColor() const override { return FLinePen->Color(); }
  void SetSeriesColor(TColor AValue) override;
  void Draw(TChartPaintContext& AContext) override;
  void DrawLegendSymbol(TChartPaintContext& AContext, const TRect& ARect, const TLegendItem& AItem) override;
  TLineType LineType = ltFromPrevious;
  bool ShowPoints = false;
  Integer Depth = 0;
  bool Stacked = true;
  Integer LevelCount() const override { return GetSource()->YCount(); }
  bool IsStacked() const override { return Stacked; }
  Integer SeriesDepth() const override { return Depth; }
  // Segments the last Draw handed to the canvas (after merging points of
  // one pixel column).
  std::size_t SegmentsDrawn = 0;

 private:
  TPen* FLinePen;
  TSeriesPointer* FPointer;
};

class TBarSeries : public TBasicPointSeries {
  VP_CLASS(TBarSeries, TBasicPointSeries)
 public:
  explicit TBarSeries(TComponent* AOwner);
  ~TBarSeries() override;
  static void Publish(TPublisher& P);
  TBrush* BarBrush() const { return FBarBrush; }
  void SetBarBrush(TBrush* AValue) { FBarBrush->Assign(AValue); }
  TPen* BarPen() const { return FBarPen; }
  void SetBarPen(TPen* AValue) { FBarPen->Assign(AValue); }
  TColor SeriesColor() const override { return FBarBrush->Color(); }
  void SetSeriesColor(TColor AValue) override;
  void Draw(TChartPaintContext& AContext) override;
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;
  Integer BarOffsetPercent = 0;
  Integer BarWidthPercent = 70;
  TBarWidthStyle BarWidthStyle = bwPercent;
  Integer Depth = 0;
  bool Stacked = true;
  Integer LevelCount() const override { return GetSource()->YCount(); }
  bool IsStacked() const override { return Stacked; }
  Integer SeriesDepth() const override { return Depth; }
  bool UseZeroLevel = true;
  Double ZeroLevel = 0;

 private:
  TBrush* FBarBrush;
  TPen* FBarPen;
};

class TAreaSeries : public TBasicPointSeries {
  VP_CLASS(TAreaSeries, TBasicPointSeries)
 public:
  explicit TAreaSeries(TComponent* AOwner);
  ~TAreaSeries() override;
  static void Publish(TPublisher& P);
  TBrush* AreaBrush() const { return FAreaBrush; }
  void SetAreaBrush(TBrush* AValue) { FAreaBrush->Assign(AValue); }
  TPen* AreaContourPen() const { return FAreaContourPen; }
  void SetAreaContourPen(TPen* AValue) { FAreaContourPen->Assign(AValue); }
  TPen* AreaLinesPen() const { return FAreaLinesPen; }
  void SetAreaLinesPen(TPen* AValue) { FAreaLinesPen->Assign(AValue); }
  TColor SeriesColor() const override { return FAreaBrush->Color(); }
  void SetSeriesColor(TColor AValue) override;
  void Draw(TChartPaintContext& AContext) override;
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;
  bool Banded = false;
  TAreaConnectType ConnectType = ctLine;
  Integer Depth = 0;
  bool Stacked = true;
  Integer LevelCount() const override { return GetSource()->YCount(); }
  bool IsStacked() const override { return Stacked; }
  Integer SeriesDepth() const override { return Depth; }
  bool UseZeroLevel = false;
  Double ZeroLevel = 0;

 private:
  // The items' several y values as bands, one a level.
  void DrawLevels(TChartPaintContext& AContext, Integer ALevels, Double AZero);
  TBrush* FAreaBrush;
  TPen* FAreaContourPen;
  TPen* FAreaLinesPen;
};

class TManhattanSeries : public TBasicPointSeries {
  VP_CLASS(TManhattanSeries, TBasicPointSeries)
 public:
  explicit TManhattanSeries(TComponent* AOwner);
  ~TManhattanSeries() override;
  static void Publish(TPublisher& P);
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* AValue) { FPen->Assign(AValue); }
  void Draw(TChartPaintContext& AContext) override;
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;

 private:
  TBrush* FBrush;
  TPen* FPen;
};

class TCustomPieSeries : public TChartSeries {
  VP_CLASS(TCustomPieSeries, TChartSeries)
 public:
  explicit TCustomPieSeries(TComponent* AOwner);
  ~TCustomPieSeries() override;
  static void Publish(TPublisher& P);
  TPen* EdgePen() const { return FEdgePen; }
  void SetEdgePen(TPen* AValue) { FEdgePen->Assign(AValue); }
  bool IsRadial() const override { return true; }
  void Draw(TChartPaintContext& AContext) override;
  void GetLegendItems(std::vector<TLegendItem>& AItems) override;
  Integer SeriesDepth() const override { return Depth; }
  // The colour of slice AIndex: its own, else one of the palette.
  TColor SliceColor(Integer AIndex) const;
  bool Exploded = false;
  Integer FixedRadius = 0;
  Integer InnerRadiusPercent = 0;
  TPieMarkPositions MarkPositions = pmpAround;
  bool RotateLabels = false;
  Double StartAngle = 0;
  Integer Depth = 0;

 private:
  TPen* FEdgePen;
};

class TPieSeries : public TCustomPieSeries {
  VP_CLASS(TPieSeries, TCustomPieSeries)
 public:
  explicit TPieSeries(TComponent* AOwner) : TCustomPieSeries(AOwner) {}
};

class TBubbleSeries : public TBasicPointSeries {
  VP_CLASS(TBubbleSeries, TBasicPointSeries)
 public:
  explicit TBubbleSeries(TComponent* AOwner);
  ~TBubbleSeries() override;
  static void Publish(TPublisher& P);
  TBrush* BubbleBrush() const { return FBubbleBrush; }
  void SetBubbleBrush(TBrush* AValue) { FBubbleBrush->Assign(AValue); }
  TPen* BubblePen() const { return FBubblePen; }
  void SetBubblePen(TPen* AValue) { FBubblePen->Assign(AValue); }
  void Draw(TChartPaintContext& AContext) override;
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;

 private:
  TBrush* FBubbleBrush;
  TPen* FBubblePen;
};

// Each item: y min, lower quartile, median, upper quartile, max.
class TBoxAndWhiskerSeries : public TBasicPointSeries {
  VP_CLASS(TBoxAndWhiskerSeries, TBasicPointSeries)
 public:
  explicit TBoxAndWhiskerSeries(TComponent* AOwner);
  ~TBoxAndWhiskerSeries() override;
  static void Publish(TPublisher& P);
  TBrush* BoxBrush() const { return FBoxBrush; }
  void SetBoxBrush(TBrush* AValue) { FBoxBrush->Assign(AValue); }
  TPen* BoxPen() const { return FBoxPen; }
  void SetBoxPen(TPen* AValue) { FBoxPen->Assign(AValue); }
  TPen* MedianPen() const { return FMedianPen; }
  void SetMedianPen(TPen* AValue) { FMedianPen->Assign(AValue); }
  TPen* WhiskersPen() const { return FWhiskersPen; }
  void SetWhiskersPen(TPen* AValue) { FWhiskersPen->Assign(AValue); }
  void Draw(TChartPaintContext& AContext) override;
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;
  Integer BoxWidth = 50;
  Integer WhiskersWidth = 25;

 private:
  TBrush* FBoxBrush;
  TPen* FBoxPen;
  TPen* FMedianPen;
  TPen* FWhiskersPen;
};

class TOpenHighLowCloseSeries : public TBasicPointSeries {
  VP_CLASS(TOpenHighLowCloseSeries, TBasicPointSeries)
 public:
  explicit TOpenHighLowCloseSeries(TComponent* AOwner);
  ~TOpenHighLowCloseSeries() override;
  static void Publish(TPublisher& P);
  TBrush* CandlestickDownBrush() const { return FDownBrush; }
  void SetCandlestickDownBrush(TBrush* AValue) { FDownBrush->Assign(AValue); }
  TBrush* CandlestickUpBrush() const { return FUpBrush; }
  void SetCandlestickUpBrush(TBrush* AValue) { FUpBrush->Assign(AValue); }
  TPen* LinePen() const { return FLinePen; }
  void SetLinePen(TPen* AValue) { FLinePen->Assign(AValue); }
  TPen* DownLinePen() const { return FDownLinePen; }
  void SetDownLinePen(TPen* AValue) { FDownLinePen->Assign(AValue); }
  void Draw(TChartPaintContext& AContext) override;
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;
  TOHLCMode Mode = mOHLC;
  Integer TickWidth = 25;
  Integer YIndexClose = 3, YIndexHigh = 2, YIndexLow = 0, YIndexOpen = 1;

 private:
  TBrush* FDownBrush;
  TBrush* FUpBrush;
  TPen* FLinePen;
  TPen* FDownLinePen;
};

// x is the angle in radians, y the distance from the origin.
class TPolarSeries : public TBasicPointSeries {
  VP_CLASS(TPolarSeries, TBasicPointSeries)
 public:
  explicit TPolarSeries(TComponent* AOwner);
  ~TPolarSeries() override;
  static void Publish(TPublisher& P);
  TPen* LinePen() const { return FLinePen; }
  void SetLinePen(TPen* AValue) { FLinePen->Assign(AValue); }
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  void Draw(TChartPaintContext& AContext) override;
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;
  bool CloseCircle = false;
  bool Filled = false;
  Double OriginX = 0, OriginY = 0;

 private:
  TPen* FLinePen;
  TBrush* FBrush;
};

class TConstantLine : public TCustomChartSeries {
  VP_CLASS(TConstantLine, TCustomChartSeries)
 public:
  explicit TConstantLine(TComponent* AOwner);
  ~TConstantLine() override;
  static void Publish(TPublisher& P);
  TChartPen* Pen() const { return FPen; }
  void SetPen(TChartPen* AValue) { FPen->Assign(AValue); }
  TColor SeriesColor() const { return FPen->Color(); }
  void SetSeriesColor(TColor AValue) { FPen->SetColor(AValue); }
  void Draw(TChartPaintContext& AContext) override;
  TLineStyle LineStyle = lsHorizontal;
  Double Position = 0;
  bool UseBounds = true;

 protected:
  TColor LegendColor() const override { return FPen->Color(); }

 private:
  TChartPen* FPen;
};

class TUserDrawnSeries : public TCustomChartSeries {
  VP_CLASS(TUserDrawnSeries, TCustomChartSeries)
 public:
  explicit TUserDrawnSeries(TComponent* AOwner) : TCustomChartSeries(AOwner) {}
  static void Publish(TPublisher& P);
  void Draw(TChartPaintContext& AContext) override;
  TSeriesDrawEvent OnDraw;
};

// --- Tools ---

class TBasicChartTool : public TIndexedComponent {
  VP_CLASS(TBasicChartTool, TIndexedComponent)
 public:
  explicit TBasicChartTool(TComponent* AOwner) : TIndexedComponent(AOwner) {}
  static void Publish(TPublisher& P);
  bool Active = true;
  bool Enabled = true;
};

class TBasicChartToolset : public TComponent {
  VP_CLASS(TBasicChartToolset, TComponent)
 public:
  explicit TBasicChartToolset(TComponent* AOwner) : TComponent(AOwner) {}
};

// --- The series list and its enumerator ---

class TChartSeriesList : public TPersistent {
  VP_CLASS(TChartSeriesList, TPersistent)
 public:
  explicit TChartSeriesList(TCustomChart* AChart) : FChart(AChart) {}
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  // EListError outside 0 .. Count - 1.
  TBasicChartSeries* Items(Integer AIndex) const;
  // Frees every series.
  void Clear();
  std::vector<TBasicChartSeries*>& List() { return FList; }

 private:
  TCustomChart* FChart;
  std::vector<TBasicChartSeries*> FList;
};

class TFPListEnumerator : public TObject {
  VP_CLASS(TFPListEnumerator, TObject)
 public:
  TFPListEnumerator() = default;
};

class TBasicChartSeriesEnumerator : public TFPListEnumerator {
  VP_CLASS(TBasicChartSeriesEnumerator, TFPListEnumerator)
 public:
  explicit TBasicChartSeriesEnumerator(TChartSeriesList* AList = nullptr) : FList(AList) {}
  TBasicChartSeries* GetCurrent() const { return FList->Items(FPosition); }
  bool MoveNext() { return FList && ++FPosition < FList->Count(); }

 private:
  TChartSeriesList* FList;
  Integer FPosition = -1;
};

// --- The chart ---

// What a paint knows: the canvas, the plot area in pixels, the graph
// extent shown there, and the conversions between them.
struct TChartPaintContext {
  TCanvas* Canvas = nullptr;
  TCustomChart* Chart = nullptr;
  // Lines of one pixel are stroked as paths (a surface without pixels,
  // such as PDF).
  bool Vector = false;
  TRect Plot{};             // the area the data is drawn in (its clip)
  TRect Inner{};            // the plot less the chart's margins: the extent maps onto it
  Double GXMin = 0, GXMax = 1, GYMin = 0, GYMax = 1;  // graph extent shown
  bool XInverted = false, YInverted = false;
  // Graph to pixels, and back.
  Double XToPixel(Double AX) const;
  Double YToPixel(Double AY) const;
  Double PixelToX(Double APixel) const;
  Double PixelToY(Double APixel) const;
  // Sets the canvas's pen for lines (Vector: strokes even of one pixel).
  void SetPen(const TPen* APen, TColor AColor = clTAColor) const;
  void SetBrush(const TBrush* ABrush, TColor AColor = clTAColor) const;
  // A line between two pixel positions, its end point drawn too.
  void Line(Integer X1, Integer Y1, Integer X2, Integer Y2) const;
};

class TCustomChart : public TCustomControl {
  VP_CLASS(TCustomChart, TCustomControl)
 public:
  explicit TCustomChart(TComponent* AOwner);
  ~TCustomChart() override;
  void BeforeDestruction() override;

  // --- Series
  TChartSeriesList* Series() const { return FSeries; }
  Integer SeriesCount() const { return FSeries->Count(); }
  // Adds the series (taking it from another chart); nothing when it is ours.
  void AddSeries(TBasicChartSeries* ASeries);
  // Takes the series out of the chart (it is not freed).
  void DeleteSeries(TBasicChartSeries* ASeries);
  void RemoveSeries(TBasicChartSeries* ASeries) { DeleteSeries(ASeries); }
  // Frees every series.
  void ClearSeries();

  // --- Elements
  TChartAxisList* AxisList() const { return FAxisList; }
  void SetAxisList(TChartAxisList* AValue) { FAxisList->Assign(AValue); }
  TChartAxis* LeftAxis() const { return FAxisList->GetAxisByAlign(calLeft); }
  TChartAxis* BottomAxis() const { return FAxisList->GetAxisByAlign(calBottom); }
  TChartTitle* Title() const { return FTitle; }
  void SetTitle(TChartTitle* AValue) { FTitle->Assign(AValue); }
  TChartTitle* Foot() const { return FFoot; }
  void SetFoot(TChartTitle* AValue) { FFoot->Assign(AValue); }
  TChartLegend* Legend() const { return FLegend; }
  void SetLegend(TChartLegend* AValue) { FLegend->Assign(AValue); }
  TChartExtent* Extent() const { return FExtent; }
  void SetExtent(TChartExtent* AValue) { FExtent->Assign(AValue); }
  TChartMargins* Margins() const { return FMargins; }
  void SetMargins(TChartMargins* AValue) { FMargins->Assign(AValue); }
  TChartMargins* MarginsExternal() const { return FMarginsExternal; }
  void SetMarginsExternal(TChartMargins* AValue) { FMarginsExternal->Assign(AValue); }
  TChartPen* Frame() const { return FFrame; }
  void SetFrame(TChartPen* AValue) { FFrame->Assign(AValue); }
  TBasicChartToolset* Toolset() const { return FToolset; }
  void SetToolset(TBasicChartToolset* AValue);
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor AValue);
  bool AxisVisible() const { return FAxisVisible; }
  void SetAxisVisible(bool AValue);

  // --- Painting
  // Draws the whole chart into ARect of ACanvas, nothing outside it.
  void PaintOnCanvas(TCanvas* ACanvas, const TRect& ARect);
  void DisableRedrawing() { ++FDisableRedrawingCounter; }
  void EnableRedrawing();
  bool IsRedrawingDisabled() const { return FDisableRedrawingCounter > 0; }
  // Sorts the series by their ZPosition for drawing (nothing else to do).
  void Prepare();
  // A change of data or look: the control is painted again.
  void StyleChanged();
  // The picture of the chart at its size (or the size given), saved in
  // the format of the graphic class (TPortableNetworkGraphic ...).
  void SaveToFile(TClass AGraphicClass, const AnsiString& AFileName, Integer AWidth = 0, Integer AHeight = 0);
  // The chart as one PDF page of its size.
  void SaveToPDF(const AnsiString& AFileName, Integer AWidth = 0, Integer AHeight = 0);
  // The plot area of the last paint (pixels of that paint's canvas).
  TRect ClipRect() const { return FClipRect; }
  // The graph extent of the last paint.
  void CurrentExtent(Double& AXMin, Double& AYMin, Double& AXMax, Double& AYMax) const;

  // --- Zooming with the mouse (AllowZoom, no toolset): a rectangle dragged
  // over the plot to the right and down is shown alone; a drag in any other
  // direction shows the whole extent again.  While zoomed, the extent stays
  // put whatever the data and the chart's Extent do.
  bool IsZoomed() const { return FZoomed; }
  // Shows that graph extent (ignored unless both spans are positive).
  void ZoomTo(Double AXMin, Double AYMin, Double AXMax, Double AYMax);
  void ZoomFull();

  bool AllowZoom = true;
  Integer Depth = 0;
  Integer ExpandPercentage = 0;
  bool Proportional = false;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Loaded() override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;

 private:
  friend class TBasicChartSeries;
  // PaintOnCanvas with the paint's context handed back.
  void PaintInto(TCanvas* ACanvas, const TRect& ARect, TChartPaintContext& AContext);
  void Draw(TChartPaintContext& AContext, const TRect& ARect);
  TChartSeriesList* FSeries;
  TChartAxisList* FAxisList;
  TChartTitle* FTitle;
  TChartTitle* FFoot;
  TChartLegend* FLegend;
  TChartExtent* FExtent;
  TChartMargins* FMargins;
  TChartMargins* FMarginsExternal;
  TChartPen* FFrame;
  TBasicChartToolset* FToolset = nullptr;
  TColor FBackColor = clWindow;
  bool FAxisVisible = true;
  Integer FDisableRedrawingCounter = 0;
  TRect FClipRect{};
  Double FExt[4] = {0, 0, 1, 1};
  bool FZoomed = false;
  Double FZoomExt[4] = {0, 0, 1, 1};
  // The control's own last paint (pixels of its window), and the zoom
  // rectangle being dragged.
  TChartPaintContext FView;
  bool FDragging = false;
  TPoint FDragFrom{}, FDragTo{};
};

class TChart : public TCustomChart {
  VP_CLASS(TChart, TCustomChart)
 public:
  explicit TChart(TComponent* AOwner) : TCustomChart(AOwner) {}
  static void Publish(TPublisher& P);
};
