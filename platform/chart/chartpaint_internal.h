// What the painting files of the chart library share: the tools of a
// paint, the marks and layout of the axes, the titles and the legend.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/chart/chart.h"

namespace chart_paint {

inline constexpr Double kFar = 1e6;  // pixel positions are kept within this

inline Integer ClampPixel(Double AValue) {
  if (std::isnan(AValue)) return 0;
  return static_cast<Integer>(std::lround(std::clamp(AValue, -kFar, kFar)));
}

inline bool Finite(Double A) { return std::isfinite(A); }

// A length in pixels a property gives (a margin, a distance, a tick), kept
// within reach of the canvas so that sums of them cannot overflow.
inline Integer Reach(Integer AValue) { return std::clamp<Integer>(AValue, -10000, 10000); }

// The canvas state a drawing step changes, put back after it.
class TCanvasTools {
 public:
  explicit TCanvasTools(TCanvas* ACanvas) : FCanvas(ACanvas) {
    FFont->Assign(ACanvas->Font());
    FBrush->Assign(ACanvas->Brush());
    FPen->Assign(ACanvas->Pen());
  }
  ~TCanvasTools() {
    FCanvas->Font()->Assign(FFont);
    FCanvas->Brush()->Assign(FBrush);
    FCanvas->Pen()->Assign(FPen);
    FFont->Free();
    FBrush->Free();
    FPen->Free();
  }
  TCanvasTools(const TCanvasTools&) = delete;
  TCanvasTools& operator=(const TCanvasTools&) = delete;

 private:
  TCanvas* FCanvas;
  TFont* FFont = new TFont();
  TBrush* FBrush = new TBrush();
  TPen* FPen = new TPen();
};

// The axes of a series for a paint: its values to graph coordinates (the
// value itself without an axis).
struct TGraphAxes {
  TChartAxis* X = nullptr;
  TChartAxis* Y = nullptr;
  Double GX(Double AValue) const { return X ? X->AxisToGraph(AValue) : AValue; }
  Double GY(Double AValue) const { return Y ? Y->AxisToGraph(AValue) : AValue; }
  // Both; false when either has no place (not a number, infinite, the
  // logarithm of 0 ...).
  bool Place(Double AX, Double AY, Double& AGX, Double& AGY) const {
    AGX = GX(AX), AGY = GY(AY);
    return Finite(AGX) && Finite(AGY);
  }
};

inline TGraphAxes AxesOf(const TCustomChartSeries* ASeries) { return {ASeries->AxisX(), ASeries->AxisY()}; }

// A colour darker by the factor (the faces of bars seen in depth).
inline TColor Shaded(TColor AColor, Double AFactor) {
  const TColor rgb = ColorToRGB(AColor);
  auto part = [&](int AShift) { return static_cast<TColor>(((rgb >> AShift) & 0xFF) * AFactor) << AShift; };
  return part(0) | part(8) | part(16);
}

// The style's brush and pen over the series' own, as far as it uses them.
inline void ApplyStyle(TChartPaintContext& AContext, const TChartStyle* AStyle) {
  if (!AStyle) return;
  if (AStyle->UseBrush) AContext.SetBrush(AStyle->Brush());
  if (AStyle->UsePen) AContext.SetPen(AStyle->Pen());
}

// --- Axes (chartaxispaint.cpp) ---

// One mark of an axis: where it is (graph) and its text (Dated: a date or
// time already written, which OnMarkToText may still change).
struct TAxisMark {
  Double Graph = 0;
  Double Value = 0;
  AnsiString Text;
  bool Dated = false;      // Text made already (OnMarkToText still runs)
  bool FromSource = false;  // Text is the label of the source's item
  // The source's item: its x, its share of the source's total in percent,
  // and that total.
  Double X = 0, Percent = 0, Total = 0;
};

// An axis as laid out: its marks, its minor marks (graph coordinates), the
// room its labels and title take, and where it stands outside the plot.
struct TAxisLayout {
  TChartAxis* Axis = nullptr;
  std::vector<TAxisMark> Marks;
  std::vector<std::pair<TChartMinorAxis*, std::vector<Double>>> Minors;
  Integer LabelSize = 0;  // widest label (vertical axes) or label height
  Integer TitleSize = 0;
  Integer Base = 0;  // pixels outside the plot (the axes before it at its side)
  // The room the axis takes outside the plot: ticks, labels and title.
  Integer Size() const;
};

// Measures the visible axes round the room r for the extent ext and answers
// the plot: the room left inside them.
TRect LayOutAxes(TCanvas* c, std::vector<TAxisLayout>& axes, const TRect& r, const Double ext[4]);
// The grid lines of the axes (major and minor) across the plot, shifted by
// AShift (the back of a chart seen in depth).
void DrawGrid(TChartPaintContext& AContext, const std::vector<TAxisLayout>& axes, TPoint AShift);
// An axis with its line, ticks, minor ticks, labels and title.
void DrawAxis(TChartPaintContext& AContext, const TAxisLayout& layout);

// --- Texts, labels, titles and the legend (charttext.cpp) ---

// A text of a chart as it is drawn: lines of runs, each in the style,
// colour and size that the text's HTML gives (tfHTML: <b>, <i>, <u>, <s>,
// <sub>, <sup>, <font color>, <br>, character entities; other tags are left
// out), or the plain text's lines; wrapped at blanks to AWrapWidth pixels
// when that is given.  The font's orientation turns it.
class TChartText {
 public:
  TChartText(TCanvas* ACanvas, const TFont* AFont, const AnsiString& AText, TChartTextFormat AFormat = tfNormal,
             Integer AWrapWidth = 0);
  bool Empty() const;
  // The size of the lines, unturned.
  TSize Size() const { return FSize; }
  // The size of the box the turned text covers.
  TSize TurnedSize() const;
  // Draws the text centred on X, Y, its lines aligned in its box.
  void DrawCentred(TCanvas* ACanvas, Integer X, Integer Y, TAlignment ALines = taCenter) const;
  Integer LineCount() const { return static_cast<Integer>(FLines.size()); }

 private:
  struct TRun {
    AnsiString Text;
    TFontStyles Style;
    TColor Color = clDefault;
    Integer Script = 0;  // 1 raised, -1 lowered
    Integer Width = 0, Height = 0;
  };
  struct TLine {
    std::vector<TRun> Runs;
    Integer Width = 0, Height = 0;
  };
  void SetRunFont(TCanvas* ACanvas, const TRun& ARun) const;
  TLine Measure(TCanvas* ACanvas, std::vector<TRun> ARuns) const;
  void Wrap(TCanvas* ACanvas, Integer AWidth);
  const TFont* FFont;
  std::vector<TLine> FLines;
  TSize FSize{0, 0};
};

// Runs a drawing at an opacity: what it draws is laid over the canvas with
// the opacity of a transparency from 0 (opaque) to 255 (invisible).
void WithTransparency(TCanvas* ACanvas, Integer ATransparency, const std::function<void()>& ADraw);

// The bounds of the shape of a label of marks whose text is ATextSize,
// centred on ACentre.
TRect LabelBounds(const TGenericChartMarks* AMarks, TSize ATextSize, TPoint ACentre);
// The shape of a label: the marks' label brush within their frame.
void DrawLabelShape(TChartPaintContext& AContext, const TGenericChartMarks* AMarks, const TRect& ABounds);
// A label of marks: its shape and its text, centred on ACentre.
void DrawLabel(TChartPaintContext& AContext, const TGenericChartMarks* AMarks, const TChartText& AText, TPoint ACentre);

// The height a title takes in ARect (0 when it does not show).
Integer TitleHeight(TCanvas* ACanvas, const TChartTitle* ATitle, const TRect& ARect);
void DrawTitle(TChartPaintContext& AContext, const TChartTitle* ATitle, const TRect& ARect, Integer ATop);

// A line of the legend: a series and one of its items.
struct TLegendEntry {
  TCustomChartSeries* Series;
  AnsiString Text;
  TColor Color;
  Integer Index;
  const TBrush* Brush;
};

// Where the legend's lines stand.
struct TLegendLayout {
  std::vector<TLegendEntry> Lines;
  TRect Rect{};
  Integer Columns = 1, Rows = 1, CellWidth = 0, LineHeight = 0;
};

// The legend of the series (in the chart's list order) at its side of r;
// in the side bar it takes its room from r.
TLegendLayout LayOutLegend(TChartPaintContext& AContext, TChartLegend* ALegend,
                           const std::vector<TBasicChartSeries*>& ASeries, TRect& r);
// Draws the legend laid out (over APlot when it is not in the side bar).
void DrawLegend(TChartPaintContext& AContext, TChartLegend* ALegend, const TLegendLayout& ALayout, const TRect& APlot);

}  // namespace chart_paint
