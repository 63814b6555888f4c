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

#include "platform/chart/chart_axes.h"
#include "platform/chart/chart_series.h"
#include "platform/chart/chart_sources.h"
#include "platform/chart/chart_transforms.h"
#include "platform/chart/chart_types.h"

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
  // The bounds of the series' data in graph coordinates (HasData: some).
  bool HasData = false;
  Double DataExt[4] = {0, 0, 1, 1};
  // How far back the chart is seen in depth (pixels).
  Integer Depth = 0;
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
  // The reticule of the series that use it: the data point nearest the
  // mouse, with lines across the plot through it.
  void UpdateReticule(Integer X, Integer Y);
  bool FReticuleShown = false;
  TPoint FReticule{};
};

class TChart : public TCustomChart {
  VP_CLASS(TChart, TCustomChart)
 public:
  explicit TChart(TComponent* AOwner) : TCustomChart(AOwner) {}
  static void Publish(TPublisher& P);
};
