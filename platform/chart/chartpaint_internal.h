// What the painting files of the chart library share: the tools of a
// paint, the marks and layout of the axes, the titles and the legend.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/chart/chart.h"

namespace chart_paint {

inline constexpr Double kFar = 1e6;  // pixel positions are kept within this

inline Integer ClampPixel(Double AValue) {
  if (std::isnan(AValue)) return 0;
  return static_cast<Integer>(std::lround(std::clamp(AValue, -kFar, kFar)));
}

inline bool Finite(Double A) { return std::isfinite(A); }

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
};

// Space the axis takes outside the plot: ticks, labels and title.
struct TAxisLayout {
  TChartAxis* Axis = nullptr;
  std::vector<TAxisMark> Marks;
  Integer LabelSize = 0;  // widest label (vertical axes) or label height
  Integer TitleSize = 0;
  Integer Size() const {
    return Axis->TickLength + (LabelSize > 0 ? LabelSize + 4 : 0) + (TitleSize > 0 ? TitleSize + 4 : 0);
  }
};

// Measures the visible axes round the room r for the extent ext and answers
// the plot: the room left inside them.
TRect LayOutAxes(TCanvas* c, std::vector<TAxisLayout>& axes, const TRect& r, const Double ext[4]);
// The grid lines of the axes across the plot.
void DrawGrid(TChartPaintContext& AContext, const std::vector<TAxisLayout>& axes, const TRect& plot);
// An axis with its line, ticks, labels and title, ABase pixels outside the
// plot (the room of the axes before it at the same side).
void DrawAxis(TChartPaintContext& AContext, const TAxisLayout& layout, Integer base, const TRect& plot);

// --- Titles and legend (charttext.cpp) ---

// The height a title takes (0 when it does not show).
Integer TitleHeight(TCanvas* ACanvas, const TChartTitle* ATitle);
void DrawTitle(TCanvas* ACanvas, const TChartTitle* ATitle, const TRect& ARect, Integer ATop);
// Draws the legend of the series (in the chart's list order) at its side of
// ARect and answers the room left for the rest.
TRect DrawLegend(TChartPaintContext& AContext, TChartLegend* ALegend, const std::vector<TBasicChartSeries*>& ASeries,
                 TRect r);

}  // namespace chart_paint
