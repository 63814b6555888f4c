// Painting a chart: the layout of titles, legend, axes and plot, the extent
// of the data, zooming with the mouse, and the pictures and PDF pages made
// of it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chart/chartpaint_internal.h"
#include "platform/graphics/drawlibs.h"

using namespace chart_paint;

// --- The paint context ---

Double TChartPaintContext::XToPixel(Double AX) const {
  const Double span = GXMax - GXMin;
  Double t = span > 0 ? (AX - GXMin) / span : 0.5;
  if (XInverted) t = 1 - t;
  return Inner.Left + t * (Inner.Right - 1 - Inner.Left);
}

Double TChartPaintContext::YToPixel(Double AY) const {
  const Double span = GYMax - GYMin;
  Double t = span > 0 ? (AY - GYMin) / span : 0.5;
  if (YInverted) t = 1 - t;
  return Inner.Bottom - 1 - t * (Inner.Bottom - 1 - Inner.Top);
}

Double TChartPaintContext::PixelToX(Double APixel) const {
  const Double length = Inner.Right - 1 - Inner.Left;
  Double t = length > 0 ? (APixel - Inner.Left) / length : 0.5;
  if (XInverted) t = 1 - t;
  return GXMin + t * (GXMax - GXMin);
}

Double TChartPaintContext::PixelToY(Double APixel) const {
  const Double length = Inner.Bottom - 1 - Inner.Top;
  Double t = length > 0 ? (Inner.Bottom - 1 - APixel) / length : 0.5;
  if (YInverted) t = 1 - t;
  return GYMin + t * (GYMax - GYMin);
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
  TCustomControl::Paint(ACanvas);
  PaintInto(ACanvas, ClientRect(), FView);
  FView.Canvas = nullptr;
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
  if (!*ref || !FDragging) return;
  const TRect& plot = FView.Plot;
  FDragTo = {std::clamp(X, plot.Left, plot.Right - 1), std::clamp(Y, plot.Top, plot.Bottom - 1)};
  Invalidate();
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
  bool have = false;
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
    // the bounds of the values that have one.
    auto* chartSeries = dynamic_cast<TChartSeries*>(s);
    if (chartSeries && (!Finite(g[0]) || !Finite(g[1]) || !Finite(g[2]) || !Finite(g[3]))) {
      TCustomChartSource* source = chartSeries->GetSource();
      bool any = false;
      for (Integer i = 0; i < source->Count(); ++i) {
        const TChartDataItem& item = source->Item(i);
        Double gx = 0, gy = 0;
        if (!axes.Place(item.X, item.Y, gx, gy)) continue;
        if (!any) g[0] = g[2] = gx, g[1] = g[3] = gy, any = true;
        g[0] = std::min(g[0], gx), g[2] = std::max(g[2], gx), g[1] = std::min(g[1], gy), g[3] = std::max(g[3], gy);
      }
      if (!any) continue;
    }
    if (!have) {
      std::copy(g, g + 4, ext);
      have = true;
    } else {
      ext[0] = std::min(ext[0], g[0]), ext[1] = std::min(ext[1], g[1]);
      ext[2] = std::max(ext[2], g[2]), ext[3] = std::max(ext[3], g[3]);
    }
  }
  return have;
}

// An extent fit to be drawn: finite, in order, not empty (a single value
// gets room round it), widened by APercentage of its size.
void WidenExtent(Double ext[4], Double APercentage) {
  for (int k = 0; k < 2; ++k) {
    Double& lo = ext[k];
    Double& hi = ext[k + 2];
    if (!Finite(lo) || !Finite(hi)) lo = 0, hi = 1;
    if (lo > hi) std::swap(lo, hi);
    if (hi - lo <= std::abs(hi) * 1e-12) {
      const Double d = lo == 0 ? 1 : std::abs(lo) * 0.1;
      lo -= d, hi += d;
    }
    if (APercentage != 0) {
      const Double d = (hi - lo) * APercentage / 100.0;
      lo -= d, hi += d;
    }
  }
}

// The series in their order, clipped to the plot.
void DrawSeriesClipped(TChartPaintContext& AContext, const std::vector<TBasicChartSeries*>& series,
                       const TRect& plot) {
  cairo_t* cr = AContext.Canvas->Handle();
  const auto& L = DrawLibs();
  if (cr) {
    L.cairo_save(cr);
    L.cairo_new_path(cr);
    L.cairo_rectangle(cr, plot.Left, plot.Top, plot.Right - plot.Left, plot.Bottom - plot.Top);
    L.cairo_clip(cr);
  }
  try {
    for (TBasicChartSeries* s : series) s->Draw(AContext);
  } catch (...) {
    if (cr) L.cairo_restore(cr);
    throw;
  }
  if (cr) L.cairo_restore(cr);
}

}  // namespace

void TCustomChart::Draw(TChartPaintContext& AContext, const TRect& ARect) {
  TCanvas* c = AContext.Canvas;
  // The background.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ARect);
  TRect r{ARect.Left + FMarginsExternal->Left, ARect.Top + FMarginsExternal->Top,
          ARect.Right - FMarginsExternal->Right, ARect.Bottom - FMarginsExternal->Bottom};
  // Titles.
  if (const Integer h = TitleHeight(c, FTitle)) {
    DrawTitle(c, FTitle, r, r.Top);
    r.Top += h;
  }
  if (const Integer h = TitleHeight(c, FFoot)) {
    DrawTitle(c, FFoot, r, r.Bottom - h);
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
  // The legend: a side bar.
  r = DrawLegend(AContext, FLegend, FSeries->List(), r);
  // The extent of the data in graph coordinates.
  Double ext[4];
  bool radialOnly = false;
  if (!SeriesExtent(series, ext, radialOnly)) ext[0] = 0, ext[1] = 0, ext[2] = 1, ext[3] = 1;
  TChartAxis* bottom = BottomAxis();
  TChartAxis* leftAxis = LeftAxis();
  auto useRange = [](TChartAxis* AAxis, Double& AMin, Double& AMax) {
    if (!AAxis) return;
    if (AAxis->Range()->UseMin) AMin = AAxis->AxisToGraph(AAxis->Range()->Min);
    if (AAxis->Range()->UseMax) AMax = AAxis->AxisToGraph(AAxis->Range()->Max);
  };
  useRange(bottom, ext[0], ext[2]);
  useRange(leftAxis, ext[1], ext[3]);
  if (FExtent->UseXMin) ext[0] = FExtent->XMin;
  if (FExtent->UseXMax) ext[2] = FExtent->XMax;
  if (FExtent->UseYMin) ext[1] = FExtent->YMin;
  if (FExtent->UseYMax) ext[3] = FExtent->YMax;
  if (FZoomed) std::copy(FZoomExt, FZoomExt + 4, ext);
  WidenExtent(ext, FZoomed ? 0 : ExpandPercentage);
  std::copy(ext, ext + 4, FExt);
  AContext.GXMin = ext[0], AContext.GYMin = ext[1], AContext.GXMax = ext[2], AContext.GYMax = ext[3];
  AContext.XInverted = bottom && bottom->Inverted;
  AContext.YInverted = leftAxis && leftAxis->Inverted;
  // The axes around the plot.
  std::vector<TAxisLayout> axes;
  if (FAxisVisible && !radialOnly)
    for (Integer i = 0; i < FAxisList->Count(); ++i) {
      TChartAxis* axis = FAxisList->Axes(i);
      if (axis->Visible()) axes.push_back({axis, {}, 0, 0});
    }
  const TRect plot = LayOutAxes(c, axes, r, ext);
  AContext.Plot = plot;
  // Series seen in depth go back up and to the right: room for them.
  Integer depth = 0;
  for (TBasicChartSeries* s : series)
    if (!s->IsRadial()) depth = std::max(depth, std::clamp(s->SeriesDepth(), 0, 1000));
  depth = std::min({depth, (plot.Right - plot.Left) / 4, (plot.Bottom - plot.Top) / 4});
  AContext.Inner = {plot.Left + FMargins->Left, plot.Top + FMargins->Top + depth, plot.Right - FMargins->Right - depth,
                    plot.Bottom - FMargins->Bottom};
  if (AContext.Inner.Right <= AContext.Inner.Left) AContext.Inner.Left = plot.Left, AContext.Inner.Right = plot.Right;
  if (AContext.Inner.Bottom <= AContext.Inner.Top) AContext.Inner.Top = plot.Top, AContext.Inner.Bottom = plot.Bottom;
  FClipRect = plot;
  // The plot's background and grid.
  if (!radialOnly) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(FBackColor);
    c->FillRect(plot);
  }
  DrawGrid(AContext, axes, plot);
  // The series, clipped to the plot.
  DrawSeriesClipped(AContext, series, plot);
  // The frame and the axes with their marks and titles.
  if (!radialOnly && FFrame->Shows()) {
    AContext.SetPen(FFrame);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(plot);
  }
  Integer offsets[4] = {0, 0, 0, 0};
  for (const TAxisLayout& layout : axes) {
    const TChartAxisAlignment align = layout.Axis->Alignment();
    DrawAxis(AContext, layout, offsets[align], plot);
    offsets[align] += layout.Size();
  }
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
