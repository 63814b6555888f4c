// The chart's pens, marks, titles, legend, extent and margins, and its axes.
#pragma once

#include "platform/chart/chart_types.h"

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
  // The text of a mark: the format (with the text, x, percentage and total
  // of the source's item that placed it), then OnMarkToText.
  AnsiString MarkToText(Double AValue, const AnsiString& ALabel = AnsiString());
  AnsiString MarkToText(Double AValue, const AnsiString& ALabel, Double AX, Double APercent, Double ATotal);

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
