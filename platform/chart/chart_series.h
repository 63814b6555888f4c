// The chart series (line, bar, area, pie, bubble, box-and-whisker,
// open-high-low-close, polar, Manhattan, constant line, user-drawn), the
// tools and the series list.
#pragma once

#include "platform/chart/chart_axes.h"
#include "platform/chart/chart_sources.h"
#include "platform/chart/chart_transforms.h"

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
    const TBrush* Brush = nullptr;  // its pattern (the symbol fills solid without)
  };
  virtual void GetLegendItems(std::vector<TLegendItem>& AItems);
  virtual void DrawLegendSymbol(TChartPaintContext& AContext, const TRect& ARect, const TLegendItem& AItem);
  Integer AxisIndexX = -1;
  Integer AxisIndexY = -1;
  Integer Transparency = 0;
  Integer ZPosition = 0;

 protected:
  virtual TColor LegendColor() const { return clBlack; }
  // The brush whose pattern the series' legend symbols show (none: solid).
  virtual const TBrush* LegendBrush() const { return nullptr; }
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
  AnsiString MarkText(Integer AIndex, long double ATotal, Integer AYIndex = 0) const;
  Double XValue(Integer AIndex) const { return GetSource()->Item(AIndex).X; }
  void SetXValue(Integer AIndex, Double AValue);
  Double YValue(Integer AIndex) const { return GetSource()->Item(AIndex).Y; }
  void SetYValue(Integer AIndex, Double AValue);
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;
  // The colour of item AIndex: its own, clTAColor when it has none.
  TColor ColorOf(Integer AIndex) const;
  // The colour item AIndex is drawn in (the series' own when it has none).
  virtual TColor PointColor(Integer AIndex) const;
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
  // With the legend's multiplicity lmPoint a line per point (its text in
  // the legend's format, its colour), with lmStyle a line per style.
  void GetLegendItems(std::vector<TLegendItem>& AItems) override;
  // The marks of the last Draw, drawn after every series (their labels may
  // stand outside the plot).
  void DrawPendingMarks(TChartPaintContext& AContext);
  // The room, in pixels, that the marks take above and below their points
  // and beside the first and last when the chart keeps them inside the plot
  // (AutoMargins).
  void MarksRoom(TCanvas* ACanvas, Integer& AAbove, Integer& ABelow, Integer& ASide);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  TColor LegendColor() const override { return SeriesColor(); }
  // A mark of item AIndex (level ALevel, -1 for the item's y value number
  // Marks.YIndex) at pixel AAt, its label beyond it away from the zero
  // level (or as MarkPositions puts it): kept for DrawPendingMarks.
  struct TPendingMark {
    Integer Index;
    TPoint At;
    Integer Level;
    bool Up;
  };
  // Starts the marks of a Draw; false when the series shows none.
  bool BeginMarks();
  // Whether level ALevel of the items shows marks (Marks.YIndex -1: all).
  bool LevelHasMarks(Integer ALevel) const;
  void AddMark(Integer AIndex, TPoint AAt, Integer ALevel, Double AValue, Double AZero = 0);
  // Whether the label of a value goes up from its point.
  bool MarkGoesUp(Double AValue, Double AZero = 0) const;
  // Where the marks stand: beyond the value (lmpOutside) ... as a point
  // series' MarkPositions says; above the point for others.
  virtual TLinearMarkPositions MarkPlace() const { return lmpPositive; }
  std::vector<TPendingMark> FPendingMarks;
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
  TLinearMarkPositions MarkPlace() const override { return MarkPositions; }
  bool UseReticule = false;
  TLinearMarkPositions MarkPositions = lmpOutside;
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

 protected:
  const TBrush* LegendBrush() const override { return FBarBrush; }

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

 protected:
  const TBrush* LegendBrush() const override { return FAreaBrush; }

 private:
  // The items' several y values as bands, one a level.
  void DrawLevels(TChartPaintContext& AContext, Integer ALevels, Double AZero, bool AMarks);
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
  TColor PointColor(Integer AIndex) const override;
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
  // With UseBounds, the line's position lies within the extent.
  bool GetBounds(Double& AXMin, Double& AXMax, Double& AYMin, Double& AYMax) override;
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
