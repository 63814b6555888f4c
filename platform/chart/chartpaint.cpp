// Painting a chart: the layout of titles, legend, axes and plot, the extent
// of the data, zooming with the mouse, and the pictures and PDF pages made
// of it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/chart/chartpaint_internal.h"
#include "platform/graphics/drawlibs.h"

using namespace chart_paint;

// --- The paint context ---

Double TChartPaintContext::XToPixel(Double AX) const {
  // In long double: the span of the largest finite values has room there.
  const long double span = static_cast<long double>(GXMax) - GXMin;
  Double t = span > 0 ? static_cast<Double>((AX - static_cast<long double>(GXMin)) / span) : 0.5;
  if (XInverted) t = 1 - t;
  return Inner.Left + t * (Inner.Right - 1 - Inner.Left);
}

Double TChartPaintContext::YToPixel(Double AY) const {
  const long double span = static_cast<long double>(GYMax) - GYMin;
  Double t = span > 0 ? static_cast<Double>((AY - static_cast<long double>(GYMin)) / span) : 0.5;
  if (YInverted) t = 1 - t;
  return Inner.Bottom - 1 - t * (Inner.Bottom - 1 - Inner.Top);
}

Double TChartPaintContext::PixelToX(Double APixel) const {
  const Double length = Inner.Right - 1 - Inner.Left;
  Double t = length > 0 ? (APixel - Inner.Left) / length : 0.5;
  if (XInverted) t = 1 - t;
  return static_cast<Double>(GXMin + t * (static_cast<long double>(GXMax) - GXMin));
}

Double TChartPaintContext::PixelToY(Double APixel) const {
  const Double length = Inner.Bottom - 1 - Inner.Top;
  Double t = length > 0 ? (Inner.Bottom - 1 - APixel) / length : 0.5;
  if (YInverted) t = 1 - t;
  return static_cast<Double>(GYMin + t * (static_cast<long double>(GYMax) - GYMin));
}

void TChartPaintContext::SetPen(const TPen* APen, TColor AColor) const {
  TPen* pen = Canvas->Pen();
  if (APen) pen->Assign(const_cast<TPen*>(APen));
  if (auto* chartPen = dynamic_cast<const TChartPen*>(APen); chartPen && !chartPen->Visible()) pen->SetStyle(psClear);
  if (AColor != clTAColor) pen->SetColor(AColor);
  // Lines of one pixel are drawn pixel by pixel on images; a vector surface
  // strokes them as paths.
  if (Vector && pen->Width() <= 1 && pen->Style() == psSolid) pen->SetStyle(psInsideFrame);
}

void TChartPaintContext::SetBrush(const TBrush* ABrush, TColor AColor) const {
  TBrush* brush = Canvas->Brush();
  if (ABrush) brush->Assign(const_cast<TBrush*>(ABrush));
  if (AColor != clTAColor) brush->SetColor(AColor);
}

void TChartPaintContext::Line(Integer X1, Integer Y1, Integer X2, Integer Y2) const {
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
  if (!Vector && Canvas->Pen()->Style() == psSolid && Canvas->Pen()->Width() <= 1 && Canvas->Pen()->Mode() == pmCopy)
    Canvas->SetPixel(X2, Y2, Canvas->Pen()->Color());
}

// --- The chart ---

void TCustomChart::Paint(TCanvas* ACanvas) {
  PaintInto(ACanvas, ClientRect(), FView);
  FView.Canvas = nullptr;
  // OnPaint draws over the chart (and may free it).
  std::shared_ptr<TControl*> ref = Ref();
  TCustomControl::Paint(ACanvas);
  if (!*ref) return;
  if (FReticuleShown) {
    // The reticule: lines across the plot through the data point nearest
    // the mouse.
    TCanvasTools keep(ACanvas);
    ACanvas->Pen()->SetColor(clGray);
    ACanvas->Pen()->SetStyle(psSolid);
    ACanvas->Pen()->SetWidth(1);
    ACanvas->Pen()->SetMode(pmCopy);
    const TRect& plot = FView.Plot;
    ACanvas->MoveTo(plot.Left, FReticule.Y);
    ACanvas->LineTo(plot.Right, FReticule.Y);
    ACanvas->MoveTo(FReticule.X, plot.Top);
    ACanvas->LineTo(FReticule.X, plot.Bottom);
  }
  if (!FDragging) return;
  // The zoom rectangle being dragged.
  TCanvasTools keep(ACanvas);
  ACanvas->Pen()->SetColor(clBlack);
  ACanvas->Pen()->SetStyle(psDot);
  ACanvas->Pen()->SetWidth(1);
  ACanvas->Pen()->SetMode(pmCopy);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Rectangle(std::min(FDragFrom.X, FDragTo.X), std::min(FDragFrom.Y, FDragTo.Y),
                     std::max(FDragFrom.X, FDragTo.X) + 1, std::max(FDragFrom.Y, FDragTo.Y) + 1);
}

void TCustomChart::PaintOnCanvas(TCanvas* ACanvas, const TRect& ARect) {
  TChartPaintContext context;
  PaintInto(ACanvas, ARect, context);
}

void TCustomChart::PaintInto(TCanvas* ACanvas, const TRect& ARect, TChartPaintContext& AContext) {
  if (!ACanvas || ARect.Right <= ARect.Left || ARect.Bottom <= ARect.Top) return;
  AContext = TChartPaintContext();
  AContext.Canvas = ACanvas;
  AContext.Chart = this;
  cairo_t* cr = ACanvas->Handle();
  if (cr) {
    const auto& L = DrawLibs();
    AContext.Vector = L.cairo_surface_get_type(L.cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE;
    L.cairo_save(cr);
    L.cairo_new_path(cr);
    L.cairo_rectangle(cr, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    L.cairo_clip(cr);
  }
  TCanvasTools keep(ACanvas);
  try {
    Draw(AContext, ARect);
  } catch (...) {
    if (cr) DrawLibs().cairo_restore(cr);
    throw;
  }
  if (cr) DrawLibs().cairo_restore(cr);
}

// --- Zooming with the mouse ---

void TCustomChart::ZoomTo(Double AXMin, Double AYMin, Double AXMax, Double AYMax) {
  if (!(AXMax > AXMin) || !(AYMax > AYMin) || !Finite(AXMax - AXMin) || !Finite(AYMax - AYMin)) return;
  FZoomExt[0] = AXMin, FZoomExt[1] = AYMin, FZoomExt[2] = AXMax, FZoomExt[3] = AYMax;
  FZoomed = true;
  StyleChanged();
}

void TCustomChart::ZoomFull() {
  if (!FZoomed) return;
  FZoomed = false;
  StyleChanged();
}

void TCustomChart::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  std::shared_ptr<TControl*> ref = Ref();
  TCustomControl::MouseDown(AButton, AShift, X, Y);
  // The script's handler may have freed the chart.
  if (!*ref) return;
  const TRect& plot = FView.Plot;
  if (AButton != mbLeft || !AllowZoom || FToolset || X < plot.Left || X >= plot.Right || Y < plot.Top ||
      Y >= plot.Bottom)
    return;
  FDragging = true;
  FDragFrom = FDragTo = {X, Y};
}

void TCustomChart::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  std::shared_ptr<TControl*> ref = Ref();
  TCustomControl::MouseMove(AShift, X, Y);
  if (!*ref) return;
  if (!FDragging) {
    UpdateReticule(X, Y);
    return;
  }
  const TRect& plot = FView.Plot;
  FDragTo = {std::clamp(X, plot.Left, plot.Right - 1), std::clamp(Y, plot.Top, plot.Bottom - 1)};
  Invalidate();
}

void TCustomChart::UpdateReticule(Integer X, Integer Y) {
  const bool was = FReticuleShown;
  const TPoint before = FReticule;
  FReticuleShown = false;
  const TRect& plot = FView.Plot;
  if (X >= plot.Left && X < plot.Right && Y >= plot.Top && Y < plot.Bottom) {
    Double best = std::numeric_limits<Double>::infinity();
    for (TBasicChartSeries* s : FSeries->List()) {
      auto* series = dynamic_cast<TBasicPointSeries*>(s);
      if (!series || !series->UseReticule || !series->Active() || series->IsRadial()) continue;
      const TGraphAxes axes = AxesOf(series);
      TCustomChartSource* source = series->GetSource();
      const Integer n = std::min<Integer>(source->Count(), 100000);
      for (Integer i = 0; i < n; ++i) {
        const TChartDataItem& item = source->Item(i);
        Double gx = 0, gy = 0;
        if (!axes.Place(item.X, item.Y, gx, gy)) continue;
        const Double px = FView.XToPixel(gx), py = FView.YToPixel(gy);
        const Double d = (px - X) * (px - X) + (py - Y) * (py - Y);
        if (d < best) best = d, FReticule = {ClampPixel(px), ClampPixel(py)}, FReticuleShown = true;
      }
    }
  }
  if (was != FReticuleShown || before.X != FReticule.X || before.Y != FReticule.Y) Invalidate();
}

void TCustomChart::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (FDragging && AButton == mbLeft) {
    FDragging = false;
    const TRect& plot = FView.Plot;
    FDragTo = {std::clamp(X, plot.Left, plot.Right - 1), std::clamp(Y, plot.Top, plot.Bottom - 1)};
    const Integer dx = FDragTo.X - FDragFrom.X, dy = FDragTo.Y - FDragFrom.Y;
    if (dx > 1 && dy > 1) {
      Double x0 = FView.PixelToX(FDragFrom.X), x1 = FView.PixelToX(FDragTo.X);
      Double y0 = FView.PixelToY(FDragFrom.Y), y1 = FView.PixelToY(FDragTo.Y);
      ZoomTo(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    } else if (std::abs(dx) > 1 || std::abs(dy) > 1) {
      ZoomFull();
    }
    // A click without a drag changes nothing.
    Invalidate();
  }
  TCustomControl::MouseUp(AButton, AShift, X, Y);
}

namespace {

// The extent of the data of the series in graph coordinates; false when no
// series has bounds.  ARadialOnly: every series is radial (a pie, a polar
// series) or there is none.
bool SeriesExtent(const std::vector<TBasicChartSeries*>& series, Double ext[4], bool& ARadialOnly) {
  ARadialOnly = !series.empty();
  bool have[2] = {false, false};
  for (TBasicChartSeries* s : series) {
    if (s->IsRadial()) continue;
    ARadialOnly = false;
    auto* cs = dynamic_cast<TCustomChartSeries*>(s);
    Double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!s->GetBounds(x0, x1, y0, y1)) continue;
    const TGraphAxes axes = cs ? AxesOf(cs) : TGraphAxes();
    if (axes.X && axes.X->Transformations()) axes.X->Transformations()->UpdateBounds(x0, x1);
    if (axes.Y && axes.Y->Transformations()) axes.Y->Transformations()->UpdateBounds(y0, y1);
    Double g[4] = {axes.GX(x0), axes.GY(y0), axes.GX(x1), axes.GY(y1)};
    if (g[0] > g[2]) std::swap(g[0], g[2]);
    if (g[1] > g[3]) std::swap(g[1], g[3]);
    // A transformation without a place for some values (a logarithm of 0):
    // in that direction the bounds of the values that have one (the other
    // keeps the series' own bounds, a bar's half width with them).
    auto* chartSeries = dynamic_cast<TChartSeries*>(s);
    if (chartSeries && (!Finite(g[0]) || !Finite(g[1]) || !Finite(g[2]) || !Finite(g[3]))) {
      TCustomChartSource* source = chartSeries->GetSource();
      bool any = false;
      Double f[4] = {0, 0, 0, 0};
      for (Integer i = 0; i < source->Count(); ++i) {
        const TChartDataItem& item = source->Item(i);
        Double gx = 0, gy = 0;
        if (!axes.Place(item.X, item.Y, gx, gy)) continue;
        if (!any) f[0] = f[2] = gx, f[1] = f[3] = gy, any = true;
        f[0] = std::min(f[0], gx), f[2] = std::max(f[2], gx), f[1] = std::min(f[1], gy), f[3] = std::max(f[3], gy);
      }
      if (!any) continue;
      for (int k = 0; k < 2; ++k)
        if (!Finite(g[k]) || !Finite(g[k + 2])) g[k] = f[k], g[k + 2] = f[k + 2];
    }
    // Each direction on its own: a constant line bounds one of them only.
    for (int k = 0; k < 2; ++k) {
      if (!Finite(g[k]) || !Finite(g[k + 2])) continue;
      if (!have[k]) {
        ext[k] = g[k], ext[k + 2] = g[k + 2], have[k] = true;
      } else {
        ext[k] = std::min(ext[k], g[k]), ext[k + 2] = std::max(ext[k + 2], g[k + 2]);
      }
    }
  }
  if (have[0] != have[1]) {
    const int missing = have[0] ? 1 : 0;
    ext[missing] = 0, ext[missing + 2] = 1;
  }
  return have[0] || have[1];
}

// An extent fit to be drawn: finite, in order, not empty (a single value
// gets room round it), widened by APercentage of its size.
void WidenExtent(Double ext[4], Double APercentage) {
  for (int k = 0; k < 2; ++k) {
    Double& lo = ext[k];
    Double& hi = ext[k + 2];
    if (!Finite(lo) || !Finite(hi)) lo = 0, hi = 1;
    if (lo > hi) std::swap(lo, hi);
    // In long double, kept within the finite doubles: the largest values
    // widen without overflow.
    constexpr long double kMost = std::numeric_limits<Double>::max();
    long double l = lo, h = hi;
    if (h - l <= std::abs(h) * 1e-12L) {
      const long double d = l == 0 ? 1 : std::abs(l) * 0.1L;
      l -= d, h += d;
    }
    if (APercentage != 0) {
      const long double d = (h - l) * APercentage / 100.0L;
      l -= d, h += d;
    }
    lo = static_cast<Double>(std::clamp(l, -kMost, kMost));
    hi = static_cast<Double>(std::clamp(h, -kMost, kMost));
  }
}

// The series in their order, clipped to AClip, each seen through its
// transparency and drawn ZPosition pixels back (up to the chart's depth);
// then their marks, clipped to the plot unless they are not to be.
void DrawSeries(TChartPaintContext& AContext, const std::vector<TBasicChartSeries*>& series, const TRect& AClip) {
  cairo_t* cr = AContext.Canvas->Handle();
  const auto& L = DrawLibs();
  auto clipped = [&](const TRect* AArea, const std::function<void()>& ADraw) {
    if (cr && AArea) {
      L.cairo_save(cr);
      L.cairo_new_path(cr);
      L.cairo_rectangle(cr, AArea->Left, AArea->Top, AArea->Right - AArea->Left, AArea->Bottom - AArea->Top);
      L.cairo_clip(cr);
    }
    try {
      ADraw();
    } catch (...) {
      if (cr && AArea) L.cairo_restore(cr);
      throw;
    }
    if (cr && AArea) L.cairo_restore(cr);
  };
  auto inDepth = [&](TBasicChartSeries* ASeries, const std::function<void(TChartPaintContext&)>& ADraw) {
    auto* cs = dynamic_cast<TCustomChartSeries*>(ASeries);
    const Integer dz = cs && !ASeries->IsRadial() ? std::clamp(cs->ZPosition, 0, AContext.Depth) : 0;
    TChartPaintContext shifted = AContext;
    shifted.Inner = {AContext.Inner.Left + dz, AContext.Inner.Top - dz, AContext.Inner.Right + dz, AContext.Inner.Bottom - dz};
    WithTransparency(AContext.Canvas, cs ? cs->Transparency : 0, [&] { ADraw(shifted); });
  };
  clipped(&AClip, [&] {
    for (TBasicChartSeries* s : series) inDepth(s, [&](TChartPaintContext& AShifted) { s->Draw(AShifted); });
  });
  for (TBasicChartSeries* s : series) {
    auto* cs = dynamic_cast<TChartSeries*>(s);
    if (!cs) continue;
    clipped(cs->Marks()->Clipped ? &AClip : nullptr,
            [&] { inDepth(s, [&](TChartPaintContext& AShifted) { cs->DrawPendingMarks(AShifted); }); });
  }
}

// Room round the plot for the marks of the series that keep their marks
// inside it (AutoMargins): the graph extent grows by it, where the extent
// is not fixed (AFixed: x min, y min, x max, y max).
void MarksRoom(TChartPaintContext& AContext, const std::vector<TBasicChartSeries*>& series, Double ext[4],
               const bool AFixed[4]) {
  Integer above = 0, below = 0, side = 0;
  for (TBasicChartSeries* s : series)
    if (auto* cs = dynamic_cast<TChartSeries*>(s); cs && !s->IsRadial()) {
      Integer a = 0, b = 0, d = 0;
      cs->MarksRoom(AContext.Canvas, a, b, d);
      above = std::max(above, a), below = std::max(below, b), side = std::max(side, d);
    }
  if (AContext.YInverted) std::swap(above, below);
  // d more of the axis leaves room of a pixels: d = a * span / (h - a - b).
  auto widen = [&](Integer ALow, Integer AHigh, Integer APixels, int AMin, int AMax) {
    // In long double, kept within the finite doubles (the largest values).
    constexpr long double kMost = std::numeric_limits<Double>::max();
    const long double span = static_cast<long double>(ext[AMax]) - ext[AMin];
    if (ALow + AHigh <= 0 || APixels <= ALow + AHigh + 10 || !(span > 0)) return;
    const long double unit = span / (APixels - ALow - AHigh);
    if (!AFixed[AMax]) ext[AMax] = static_cast<Double>(std::min(ext[AMax] + AHigh * unit, kMost));
    if (!AFixed[AMin]) ext[AMin] = static_cast<Double>(std::max(ext[AMin] - ALow * unit, -kMost));
  };
  widen(below, above, AContext.Inner.Bottom - AContext.Inner.Top, 1, 3);
  widen(side, side, AContext.Inner.Right - AContext.Inner.Left, 0, 2);
}

// The extent widened so that a unit of the graph is as long across as up.
void MakeProportional(const TRect& AInner, Double ext[4]) {
  const Double w = AInner.Right - AInner.Left, h = AInner.Bottom - AInner.Top;
  if (w <= 0 || h <= 0) return;
  using LD = long double;
  constexpr LD kMost = std::numeric_limits<Double>::max();
  const LD sx = (LD{ext[2]} - ext[0]) / w, sy = (LD{ext[3]} - ext[1]) / h;
  if (!(sx > 0) || !(sy > 0)) return;
  const LD scale = std::max(sx, sy);
  const LD cx = (LD{ext[0]} + ext[2]) / 2, cy = (LD{ext[1]} + ext[3]) / 2;
  auto fit = [&](LD v) { return static_cast<Double>(std::clamp(v, -kMost, kMost)); };
  ext[0] = fit(cx - scale * w / 2), ext[2] = fit(cx + scale * w / 2);
  ext[1] = fit(cy - scale * h / 2), ext[3] = fit(cy + scale * h / 2);
}

}  // namespace

void TCustomChart::Draw(TChartPaintContext& AContext, const TRect& ARect) {
  TCanvas* c = AContext.Canvas;
  // The background.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ARect);
  TRect r{ARect.Left + Reach(FMarginsExternal->Left), ARect.Top + Reach(FMarginsExternal->Top),
          ARect.Right - Reach(FMarginsExternal->Right), ARect.Bottom - Reach(FMarginsExternal->Bottom)};
  // Titles.
  if (const Integer h = TitleHeight(c, FTitle, r)) {
    DrawTitle(AContext, FTitle, r, r.Top);
    r.Top += h;
  }
  if (const Integer h = TitleHeight(c, FFoot, r)) {
    DrawTitle(AContext, FFoot, r, r.Bottom - h);
    r.Bottom -= h;
  }
  // The series in their drawing order.
  std::vector<TBasicChartSeries*> series;
  for (TBasicChartSeries* s : FSeries->List())
    if (s->Active()) series.push_back(s);
  std::stable_sort(series.begin(), series.end(), [](TBasicChartSeries* A, TBasicChartSeries* B) {
    auto za = dynamic_cast<TCustomChartSeries*>(A), zb = dynamic_cast<TCustomChartSeries*>(B);
    return (za ? za->ZPosition : 0) < (zb ? zb->ZPosition : 0);
  });
  // The legend: in a side bar it takes its room.
  const TLegendLayout legend = LayOutLegend(AContext, FLegend, FSeries->List(), r);
  // The extent of the data in graph coordinates.
  Double ext[4];
  bool radialOnly = false;
  AContext.HasData = SeriesExtent(series, ext, radialOnly);
  if (!AContext.HasData) ext[0] = 0, ext[1] = 0, ext[2] = 1, ext[3] = 1;
  std::copy(ext, ext + 4, AContext.DataExt);
  TChartAxis* bottom = BottomAxis();
  TChartAxis* leftAxis = LeftAxis();
  bool fixed[4] = {false, false, false, false};
  auto useRange = [&](TChartAxis* AAxis, int ALow, int AHigh) {
    if (!AAxis) return;
    if (AAxis->Range()->UseMin) ext[ALow] = AAxis->AxisToGraph(AAxis->Range()->Min), fixed[ALow] = true;
    if (AAxis->Range()->UseMax) ext[AHigh] = AAxis->AxisToGraph(AAxis->Range()->Max), fixed[AHigh] = true;
  };
  useRange(bottom, 0, 2);
  useRange(leftAxis, 1, 3);
  if (FExtent->UseXMin) ext[0] = FExtent->XMin, fixed[0] = true;
  if (FExtent->UseXMax) ext[2] = FExtent->XMax, fixed[2] = true;
  if (FExtent->UseYMin) ext[1] = FExtent->YMin, fixed[1] = true;
  if (FExtent->UseYMax) ext[3] = FExtent->YMax, fixed[3] = true;
  if (FZoomed) std::copy(FZoomExt, FZoomExt + 4, ext), std::fill(fixed, fixed + 4, true);
  WidenExtent(ext, FZoomed ? 0 : ExpandPercentage);
  AContext.XInverted = bottom && bottom->Inverted;
  AContext.YInverted = leftAxis && leftAxis->Inverted;
  // The axes around the plot.
  std::vector<TAxisLayout> axes;
  if (FAxisVisible && !radialOnly)
    for (Integer i = 0; i < FAxisList->Count(); ++i) {
      TChartAxis* axis = FAxisList->Axes(i);
      if (!axis->Visible()) continue;
      axes.emplace_back();
      axes.back().Axis = axis;
    }
  // The chart seen in depth: the data on its front, Depth pixels before its
  // back wall.
  const Integer chartDepth = radialOnly ? 0 : std::clamp(Depth, 0, 1000);
  TRect plot{}, front{};
  auto layOut = [&] {
    plot = LayOutAxes(c, axes, r, ext);
    const Integer d = std::min({chartDepth, (plot.Right - plot.Left) / 3, (plot.Bottom - plot.Top) / 3});
    AContext.Depth = d;
    front = {plot.Left, plot.Top + d, plot.Right - d, plot.Bottom};
    AContext.Plot = front;
    // Series seen in depth go back up and to the right: room for them.
    Integer depth = 0;
    for (TBasicChartSeries* s : series)
      if (!s->IsRadial()) depth = std::max(depth, std::clamp(s->SeriesDepth(), 0, 1000));
    depth = std::min({depth, (front.Right - front.Left) / 4, (front.Bottom - front.Top) / 4});
    AContext.Inner = {front.Left + Reach(FMargins->Left), front.Top + Reach(FMargins->Top) + depth,
                      front.Right - Reach(FMargins->Right) - depth, front.Bottom - Reach(FMargins->Bottom)};
    if (AContext.Inner.Right <= AContext.Inner.Left) AContext.Inner.Left = front.Left, AContext.Inner.Right = front.Right;
    if (AContext.Inner.Bottom <= AContext.Inner.Top) AContext.Inner.Top = front.Top, AContext.Inner.Bottom = front.Bottom;
  };
  layOut();
  // Room for the marks of the series, a unit as long across as up: the
  // axes laid out again for the extent that makes.
  if (!FZoomed && !radialOnly) {
    Double wider[4];
    std::copy(ext, ext + 4, wider);
    MarksRoom(AContext, series, wider, fixed);
    if (Proportional) MakeProportional(AContext.Inner, wider);
    if (!std::equal(ext, ext + 4, wider)) {
      std::copy(wider, wider + 4, ext);
      layOut();
    }
  }
  std::copy(ext, ext + 4, FExt);
  AContext.GXMin = ext[0], AContext.GYMin = ext[1], AContext.GXMax = ext[2], AContext.GYMax = ext[3];
  FClipRect = plot;
  const Integer d = AContext.Depth;
  // The plot's background (its floor and left wall in depth) and grid.
  if (!radialOnly) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(FBackColor);
    c->Pen()->SetStyle(psClear);
    if (d > 0)
      c->Polygon({{front.Left, front.Top}, {front.Left + d, front.Top - d}, {front.Right + d, front.Top - d},
                  {front.Right + d, front.Bottom - d}, {front.Right, front.Bottom}, {front.Left, front.Bottom}});
    else
      c->FillRect(plot);
  }
  DrawGrid(AContext, axes, {d, -d});
  // The series, clipped to the plot.
  DrawSeries(AContext, series, plot);
  // The frame (the back wall's, and the edges going back), the axes with
  // their marks and titles, the legend.
  if (!radialOnly && FFrame->Shows()) {
    AContext.SetPen(FFrame);
    c->Brush()->SetStyle(bsClear);
    if (d > 0) {
      c->Rectangle(front.Left + d, front.Top - d, front.Right + d, front.Bottom - d);
      AContext.Line(front.Left, front.Top, front.Left + d, front.Top - d);
      AContext.Line(front.Left, front.Bottom - 1, front.Left + d, front.Bottom - 1 - d);
      AContext.Line(front.Right - 1, front.Bottom - 1, front.Right - 1 + d, front.Bottom - 1 - d);
      AContext.Line(front.Left, front.Top, front.Left, front.Bottom - 1);
      AContext.Line(front.Left, front.Bottom - 1, front.Right - 1, front.Bottom - 1);
    } else {
      c->Rectangle(plot);
    }
  }
  for (const TAxisLayout& layout : axes) DrawAxis(AContext, layout);
  DrawLegend(AContext, FLegend, legend, front);
}

void TCustomChart::SaveToFile(TClass AGraphicClass, const AnsiString& AFileName, Integer AWidth, Integer AHeight) {
  const Integer w = AWidth > 0 ? AWidth : Width(), h = AHeight > 0 ? AHeight : Height();
  TRasterImage* image = nullptr;
  if (AGraphicClass == TBitmap::StaticClass())
    image = new TBitmap();
  else if (AGraphicClass == TJpegImage::StaticClass())
    image = new TJpegImage();
  else
    image = new TPortableNetworkGraphic();
  TOwned<TRasterImage> owned(image);
  image->SetSize(std::max(1, w), std::max(1, h));
  PaintOnCanvas(image->Canvas(), {0, 0, w, h});
  image->SaveToFile(AFileName);
}

void TCustomChart::SaveToPDF(const AnsiString& AFileName, Integer AWidth, Integer AHeight) {
  const Integer w = std::max(1, AWidth > 0 ? AWidth : Width()), h = std::max(1, AHeight > 0 ? AHeight : Height());
  const auto& L = DrawLibs();
  // Points of the page: 72 per inch, the chart's pixels 96.
  cairo_surface_t* surface = L.cairo_pdf_surface_create(AFileName.c_str(), w * 0.75, h * 0.75);
  if (L.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    L.cairo_surface_destroy(surface);
    RaiseNew<EFCreateError>("Unable to create file \"" + AFileName + "\"");
  }
  cairo_t* cr = L.cairo_create(surface);
  L.cairo_scale(cr, 0.75, 0.75);
  TOwned<TCanvas> canvas(new TCanvas());
  canvas->SetHandle(cr);
  try {
    PaintOnCanvas(canvas.get(), {0, 0, w, h});
  } catch (...) {
    canvas->SetHandle(nullptr);
    L.cairo_destroy(cr);
    L.cairo_surface_destroy(surface);
    throw;
  }
  canvas->SetHandle(nullptr);
  L.cairo_show_page(cr);
  L.cairo_destroy(cr);
  L.cairo_surface_finish(surface);
  L.cairo_surface_destroy(surface);
}
