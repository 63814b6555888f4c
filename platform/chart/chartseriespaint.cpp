// Drawing each kind of series, its marks and its legend symbol.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chart/chartpaint_internal.h"

using namespace chart_paint;

// --- Series ---

void TCustomChartSeries::DrawLegendSymbol(TChartPaintContext& AContext, const TRect& ARect, const TLegendItem& AItem) {
  AContext.SetPen(nullptr, clBlack);
  AContext.Canvas->Pen()->SetStyle(AContext.Vector ? psInsideFrame : psSolid);
  AContext.Canvas->Pen()->SetWidth(1);
  AContext.SetBrush(nullptr, AItem.Color);
  AContext.Canvas->Brush()->SetStyle(bsSolid);
  AContext.Canvas->Rectangle(ARect);
}

void TChartSeries::DrawMarks(TChartPaintContext& AContext, const std::vector<std::pair<Integer, TPoint>>& APoints) {
  if (!FMarks->Visible() || FMarks->Style == smsNone || FMarks->Format.empty()) return;
  TCanvas* c = AContext.Canvas;
  c->Font()->Assign(FMarks->LabelFont());
  Integer lastRight = std::numeric_limits<Integer>::min();
  const Double total = APoints.empty() ? 0.0 : GetSource()->ValuesTotal();
  for (const auto& [index, at] : APoints) {
    // A label centred left of the previous one's end would cover it: not
    // even formatted, so a paint formats a few labels per pixel column.
    if (at.X < lastRight) continue;
    AnsiString text;
    try {
      text = MarkText(index, total);
    } catch (const RaisedException&) {
      continue;
    }
    if (text.empty()) continue;
    const TSize size = c->TextExtent(text);
    const Integer left = at.X - size.cx / 2 - 2, top = at.Y - FMarks->Distance - size.cy - 2;
    // Labels that would cover the one before are left out.
    if (left < lastRight) continue;
    lastRight = left + size.cx + 4;
    if (FMarks->LinkPen()->Shows()) {
      AContext.SetPen(FMarks->LinkPen());
      AContext.Line(at.X, at.Y, at.X, top + size.cy + 2);
    }
    AContext.SetBrush(FMarks->LabelBrush());
    AContext.SetPen(FMarks->Frame());
    if (c->Brush()->Style() != bsClear || FMarks->Frame()->Shows()) c->Rectangle(left, top, left + size.cx + 4, top + size.cy + 4);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(left + 2, top + 2, text);
  }
}

void TSeriesPointer::Draw(TCanvas* ACanvas, TPoint ACenter, TColor AColor) const {
  ACanvas->Brush()->Assign(FBrush);
  if (AColor != clTAColor) ACanvas->Brush()->SetColor(AColor);
  ACanvas->Pen()->Assign(FPen);
  if (!FPen->Visible()) ACanvas->Pen()->SetStyle(psClear);
  const Integer x = ACenter.X, y = ACenter.Y, h = HorizSize, v = VertSize;
  switch (Style) {
    case psNone: break;
    case psCircle: ACanvas->Ellipse(x - h, y - v, x + h + 1, y + v + 1); break;
    case psCross:
      ACanvas->MoveTo(x - h, y), ACanvas->LineTo(x + h + 1, y);
      ACanvas->MoveTo(x, y - v), ACanvas->LineTo(x, y + v + 1);
      break;
    case psDiagCross:
      ACanvas->MoveTo(x - h, y - v), ACanvas->LineTo(x + h + 1, y + v + 1);
      ACanvas->MoveTo(x - h, y + v), ACanvas->LineTo(x + h + 1, y - v - 1);
      break;
    case psDiamond: ACanvas->Polygon({{x, y - v}, {x + h, y}, {x, y + v}, {x - h, y}}); break;
    case psTriangle: ACanvas->Polygon({{x, y - v}, {x + h, y + v}, {x - h, y + v}}); break;
    case psDownTriangle: ACanvas->Polygon({{x, y + v}, {x + h, y - v}, {x - h, y - v}}); break;
    case psPoint: ACanvas->SetPixel(x, y, ACanvas->Brush()->Color()); break;
    default: ACanvas->Rectangle(x - h, y - v, x + h + 1, y + v + 1); break;
  }
}

void TLineSeries::DrawLegendSymbol(TChartPaintContext& AContext, const TRect& ARect, const TLegendItem&) {
  const Integer y = (ARect.Top + ARect.Bottom) / 2;
  if (LineType != ltNone) {
    AContext.SetPen(FLinePen);
    AContext.Line(ARect.Left, y, ARect.Right - 1, y);
  }
  if (ShowPoints || FPointer->Visible()) FPointer->Draw(AContext.Canvas, {(ARect.Left + ARect.Right) / 2, y}, clTAColor);
}

void TLineSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const Integer n = source->Count();
  const TGraphAxes axes = AxesOf(this);
  TCanvas* c = AContext.Canvas;
  SegmentsDrawn = 0;
  std::vector<std::pair<Integer, TPoint>> points;
  const bool pointers = ShowPoints || FPointer->Visible();
  const bool marks = Marks()->Visible() && Marks()->Style != smsNone;
  const Integer levels = std::max(1, LevelCount());
  const Integer depth = std::clamp(Depth, 0, 1000);
  Integer level = 0;
  auto pixelOf = [&](Integer AIndex, TPoint& APoint) {
    const TChartDataItem& item = source->Item(AIndex);
    Double gx = 0, gy = 0;
    if (!axes.Place(item.X, levels == 1 ? item.Y : LevelY(item, level), gx, gy)) return false;
    APoint = {ClampPixel(AContext.XToPixel(gx)), ClampPixel(AContext.YToPixel(gy))};
    return true;
  };
  // Each level a line of its own, in its style's pen.
  for (level = 0; level < levels; ++level) {
    AContext.SetPen(FLinePen);
    ApplyStyle(AContext, StyleOf(level));
    const bool lines = LineType != ltNone && c->Pen()->Style() != psClear;
    // Seen in depth: each segment with a band going back Depth pixels, in a
    // darker shade of the pen.
    const TColor side = Shaded(c->Pen()->Color(), 0.7);
    const TPenStyle style = c->Pen()->Style();
    auto segment = [&](Integer X1, Integer Y1, Integer X2, Integer Y2) {
      if (depth > 0) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(side);
        c->Pen()->SetStyle(psClear);
        c->Polygon({{X1, Y1}, {X2, Y2}, {X2 + depth, Y2 - depth}, {X1 + depth, Y1 - depth}});
        c->Pen()->SetStyle(style);
      }
      AContext.Line(X1, Y1, X2, Y2);
    };
    if (lines && LineType == ltFromPrevious) {
      // Points of one pixel column make one vertical run: the line enters it
      // at its first point, covers its lowest to highest, leaves at its last.
      bool open = false, have = false;
      TPoint prev{};
      Integer col = 0, first = 0, last = 0, low = 0, high = 0;
      auto flush = [&] {
        if (!have) return;
        if (open) {
          segment(prev.X, prev.Y, col, first);
          ++SegmentsDrawn;
        }
        if (low != high) {
          segment(col, low, col, high);
          ++SegmentsDrawn;
        }
        prev = {col, last};
        open = true;
        have = false;
      };
      for (Integer i = 0; i < n; ++i) {
        TPoint p;
        if (!pixelOf(i, p)) {
          flush();
          open = false;
          continue;
        }
        if (have && p.X == col) {
          last = p.Y, low = std::min(low, p.Y), high = std::max(high, p.Y);
          continue;
        }
        flush();
        have = true;
        col = p.X, first = last = low = high = p.Y;
      }
      flush();
      if (SegmentsDrawn == 0 && open) c->SetPixel(prev.X, prev.Y, c->Pen()->Color());
    } else if (lines) {
      bool open = false;
      TPoint prev{};
      TPoint origin{ClampPixel(AContext.XToPixel(axes.GX(0))), ClampPixel(AContext.YToPixel(axes.GY(0)))};
      for (Integer i = 0; i < n; ++i) {
        TPoint p;
        if (!pixelOf(i, p)) {
          open = false;
          continue;
        }
        switch (LineType) {
          case ltFromOrigin: segment(origin.X, origin.Y, p.X, p.Y); break;
          case ltStepXY:
          case ltStepCenterXY:
            if (open) {
              const Integer mid = LineType == ltStepXY ? p.X : (prev.X + p.X) / 2;
              segment(prev.X, prev.Y, mid, prev.Y);
              segment(mid, prev.Y, mid, p.Y);
              segment(mid, p.Y, p.X, p.Y);
            }
            break;
          case ltStepYX:
          case ltStepCenterYX:
            if (open) {
              const Integer mid = LineType == ltStepYX ? p.Y : (prev.Y + p.Y) / 2;
              segment(prev.X, prev.Y, prev.X, mid);
              segment(prev.X, mid, p.X, mid);
              segment(p.X, mid, p.X, p.Y);
            }
            break;
          default: break;
        }
        ++SegmentsDrawn;
        prev = p;
        open = true;
      }
    }
  }
  level = 0;
  if (pointers || marks) {
    for (Integer i = 0; i < n; ++i) {
      TPoint p;
      if (!pixelOf(i, p)) continue;
      if (pointers) {
        const TChartColor color = source->Item(i).Color;
        FPointer->Draw(c, p, color == clTAColor ? clTAColor : color);
      }
      if (marks) points.push_back({i, p});
    }
  }
  DrawMarks(AContext, points);
}

Double TChartSeries::LeastXGap(bool AGraph) const {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AGraph ? AxesOf(this) : TGraphAxes();
  const Integer n = source->Count();
  Double least = std::numeric_limits<Double>::infinity();
  Double prev = std::numeric_limits<Double>::quiet_NaN();
  for (Integer i = 0; i < n; ++i) {
    const Double x = axes.GX(source->Item(i).X);
    if (!Finite(x)) continue;
    if (Finite(prev) && std::abs(x - prev) > 0) least = std::min(least, std::abs(x - prev));
    prev = x;
  }
  return Finite(least) ? least : 1.0;
}

void TBarSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count(), levels = std::max(1, LevelCount());
  const Double gap = LeastXGap(true);
  const Double width = gap * std::clamp(BarWidthPercent, 1, 100) / 100.0;
  const Double offset = gap * BarOffsetPercent / 100.0;
  const bool marks = Marks()->Visible() && Marks()->Style != smsNone;
  Double zero = axes.GY(UseZeroLevel ? ZeroLevel : 0);
  if (!Finite(zero)) zero = AContext.GYMin;
  const Integer depth = std::clamp(Depth, 0, 1000);
  std::vector<std::pair<Integer, TPoint>> points;
  // Bars on the same pixel columns in the same colour reach the canvas as
  // one rectangle over all of them.
  TRect pending{};
  TColor pendingColor = clTAColor;
  bool have = false;
  const TChartStyle* style = nullptr;
  auto flush = [&] {
    if (!have) return;
    have = false;
    AContext.SetBrush(FBarBrush, pendingColor);
    AContext.SetPen(FBarPen);
    ApplyStyle(AContext, style);
    const TRect& p = pending;
    if (depth > 0) {
      // The top and the right side, going back by Depth pixels, in darker
      // shades of the front.
      const TColor front = AContext.Canvas->Brush()->Color();
      AContext.Canvas->Brush()->SetColor(Shaded(front, 0.8));
      AContext.Canvas->Polygon({{p.Left, p.Top}, {p.Left + depth, p.Top - depth}, {p.Right + depth, p.Top - depth},
                                {p.Right, p.Top}});
      AContext.Canvas->Brush()->SetColor(Shaded(front, 0.6));
      AContext.Canvas->Polygon({{p.Right, p.Top}, {p.Right + depth, p.Top - depth},
                                {p.Right + depth, p.Bottom - depth}, {p.Right, p.Bottom}});
      AContext.Canvas->Brush()->SetColor(front);
    }
    AContext.Canvas->Rectangle(p.Left, p.Top, p.Right + 1, p.Bottom + 1);
  };
  for (Integer k = 0; k < levels; ++k) {
    style = StyleOf(k);
    for (Integer i = 0; i < n; ++i) {
      const TChartDataItem& item = source->Item(i);
      const Double gx = axes.GX(item.X);
      const Double y = levels == 1 ? item.Y : LevelY(item, k);
      const Double gy = axes.GY(y);
      // A stacked level stands on the one below it.
      Double gb = zero;
      if (k > 0 && IsStacked()) {
        const Double below = LevelY(item, k - 1);
        gb = axes.GY(below);
      }
      if (!Finite(gx) || !Finite(gy) || !Finite(gb)) continue;
      Integer l = ClampPixel(AContext.XToPixel(gx + offset - width / 2));
      Integer r = ClampPixel(AContext.XToPixel(gx + offset + width / 2));
      Integer t = ClampPixel(AContext.YToPixel(gy)), b = ClampPixel(AContext.YToPixel(gb));
      if (l > r) std::swap(l, r);
      if (t > b) std::swap(t, b);
      const TColor color = k == 0 ? ColorOf(i) : clTAColor;
      if (have && l == pending.Left && r == pending.Right && color == pendingColor) {
        pending.Top = std::min(pending.Top, t), pending.Bottom = std::max(pending.Bottom, b);
      } else {
        flush();
        pending = {l, t, r, b}, pendingColor = color, have = true;
      }
      if (marks && k == 0) points.push_back({i, {(l + r) / 2, ClampPixel(AContext.YToPixel(gy))}});
    }
    flush();
  }
  DrawMarks(AContext, points);
}

void TAreaSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  Double zero = UseZeroLevel ? axes.GY(ZeroLevel) : AContext.GYMin;
  if (!Finite(zero)) zero = AContext.GYMin;
  const Integer base = ClampPixel(AContext.YToPixel(zero));
  const bool marks = Marks()->Visible() && Marks()->Style != smsNone;
  if (const Integer levels = std::max(1, LevelCount()); levels > 1) {
    DrawLevels(AContext, levels, zero);
    return;
  }
  std::vector<TPoint> run;
  std::vector<std::pair<Integer, TPoint>> points;
  const Integer depth = std::clamp(Depth, 0, 1000);
  auto flush = [&] {
    if (run.size() >= 2) {
      std::vector<TPoint> shape = run;
      shape.push_back({run.back().X, base});
      shape.push_back({run.front().X, base});
      AContext.SetBrush(FAreaBrush);
      AContext.Canvas->Pen()->SetStyle(psClear);
      if (depth > 0) {
        // Seen in depth: the area again Depth pixels back, and its top
        // going back, in darker shades.
        const TColor front = AContext.Canvas->Brush()->Color();
        std::vector<TPoint> back = shape;
        for (TPoint& p : back) p.X += depth, p.Y -= depth;
        AContext.Canvas->Brush()->SetColor(Shaded(front, 0.6));
        AContext.Canvas->Polygon(back);
        AContext.Canvas->Brush()->SetColor(Shaded(front, 0.8));
        for (std::size_t k = 1; k < run.size(); ++k)
          AContext.Canvas->Polygon({run[k - 1], run[k], {run[k].X + depth, run[k].Y - depth},
                                    {run[k - 1].X + depth, run[k - 1].Y - depth}});
        AContext.Canvas->Brush()->SetColor(front);
      }
      AContext.Canvas->Polygon(shape);
      AContext.SetPen(FAreaContourPen);
      if (AContext.Canvas->Pen()->Style() != psClear)
        for (std::size_t k = 1; k < run.size(); ++k) AContext.Line(run[k - 1].X, run[k - 1].Y, run[k].X, run[k].Y);
      AContext.SetPen(FAreaLinesPen);
      if (AContext.Canvas->Pen()->Style() != psClear)
        for (const TPoint& p : run) AContext.Line(p.X, p.Y, p.X, base);
    }
    run.clear();
  };
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    Double gx = 0, gy = 0;
    if (!axes.Place(item.X, item.Y, gx, gy)) {
      flush();
      continue;
    }
    const TPoint p{ClampPixel(AContext.XToPixel(gx)), ClampPixel(AContext.YToPixel(gy))};
    if (!run.empty() && ConnectType != ctLine) {
      if (ConnectType == ctStepXY)
        run.push_back({p.X, run.back().Y});
      else
        run.push_back({run.back().X, p.Y});
    }
    // Points of one pixel column add nothing to the outline but its extremes.
    if (run.size() >= 2 && run.back().X == p.X && run[run.size() - 2].X == p.X) {
      TPoint& a = run[run.size() - 2];
      TPoint& b = run.back();
      const Integer lo = std::min({a.Y, b.Y, p.Y}), hi = std::max({a.Y, b.Y, p.Y});
      a.Y = lo, b.Y = hi;
      if (p.Y != lo && p.Y != hi) continue;
      run.push_back(p);
      continue;
    }
    run.push_back(p);
    if (marks) points.push_back({i, p});
  }
  flush();
  DrawMarks(AContext, points);
}

void TAreaSeries::DrawLevels(TChartPaintContext& AContext, Integer ALevels, Double AZero) {
  // Each level a band over the one below it (stacked) or over the zero
  // level, filled with its style's brush, its top in the contour pen.
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  for (Integer k = 0; k < ALevels; ++k) {
    const TChartStyle* style = StyleOf(k);
    std::vector<TPoint> top, bottom;
    auto flush = [&] {
      if (top.size() >= 2) {
        std::vector<TPoint> shape = top;
        shape.insert(shape.end(), bottom.rbegin(), bottom.rend());
        AContext.SetBrush(FAreaBrush);
        ApplyStyle(AContext, style);
        AContext.Canvas->Pen()->SetStyle(psClear);
        AContext.Canvas->Polygon(shape);
        AContext.SetPen(FAreaContourPen);
        if (style && style->UsePen) AContext.SetPen(style->Pen());
        if (AContext.Canvas->Pen()->Style() != psClear)
          for (std::size_t i = 1; i < top.size(); ++i) AContext.Line(top[i - 1].X, top[i - 1].Y, top[i].X, top[i].Y);
      }
      top.clear();
      bottom.clear();
    };
    for (Integer i = 0; i < n; ++i) {
      const TChartDataItem& item = source->Item(i);
      Double gx = 0, gy = 0;
      const Double gb = k > 0 && IsStacked() ? axes.GY(LevelY(item, k - 1)) : AZero;
      if (!axes.Place(item.X, LevelY(item, k), gx, gy) || !Finite(gb)) {
        flush();
        continue;
      }
      const Integer x = ClampPixel(AContext.XToPixel(gx));
      top.push_back({x, ClampPixel(AContext.YToPixel(gy))});
      bottom.push_back({x, ClampPixel(AContext.YToPixel(gb))});
    }
    flush();
  }
}

void TManhattanSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double zero = axes.GY(0);
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx0 = axes.GX(item.X), gx1 = axes.GX(item.X + 1);
    const Double gy = axes.GY(item.Y);
    if (!Finite(gx0) || !Finite(gx1) || !Finite(gy)) continue;
    AContext.SetBrush(FBrush, ColorOf(i));
    AContext.SetPen(FPen);
    AContext.Canvas->Rectangle(ClampPixel(AContext.XToPixel(gx0)), ClampPixel(AContext.YToPixel(gy)),
                               ClampPixel(AContext.XToPixel(gx1)), ClampPixel(AContext.YToPixel(Finite(zero) ? zero : AContext.GYMin)));
  }
}

void TCustomPieSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const Integer n = source->Count();
  Double total = 0;
  for (Integer i = 0; i < n; ++i) {
    const Double y = source->Item(i).Y;
    if (Finite(y)) total += std::abs(y);
  }
  if (!(total > 0) || !Finite(total)) return;
  TCanvas* c = AContext.Canvas;
  const TRect& r = AContext.Plot;
  const bool marks = Marks()->Visible() && Marks()->Style != smsNone;
  c->Font()->Assign(Marks()->LabelFont());
  Integer labelW = 0, labelH = 0;
  std::vector<AnsiString> texts(static_cast<std::size_t>(n));
  const Double valuesTotal = marks ? source->ValuesTotal() : 0.0;
  if (marks)
    for (Integer i = 0; i < n; ++i) {
      try {
        texts[static_cast<std::size_t>(i)] = MarkText(i, valuesTotal);
      } catch (const RaisedException&) {
      }
      const TSize size = c->TextExtent(texts[static_cast<std::size_t>(i)]);
      labelW = std::max<Integer>(labelW, size.cx);
      labelH = std::max<Integer>(labelH, size.cy);
    }
  // Seen in depth, the pie stands Depth pixels over its underside.
  const Integer depth = std::clamp(Depth, 0, std::max(0, (r.Bottom - r.Top) / 4));
  const Integer cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom - depth) / 2;
  Integer radius = FixedRadius > 0 ? FixedRadius
                                   : std::min((r.Right - r.Left) / 2 - (marks ? labelW + 12 : 4),
                                              (r.Bottom - r.Top - depth) / 2 - (marks ? labelH + 12 : 4));
  radius = std::max(radius, 4);
  Double angle = StartAngle * M_PI / 180;
  struct TPieLabel {
    Integer Index;
    Double Mid;
    TSize Size;
    Integer Y;  // the label's top after the layout
  };
  std::vector<TPieLabel> labels;
  // A slice from angle A1 to A2, ADown pixels below the centre, its colour
  // shaded by AShade.  The canvas runs its slices counter-clockwise from the
  // first radial point to the second.
  auto slice = [&](Integer AIndex, Double A1, Double A2, Integer ADown, Double AShade) {
    AContext.SetBrush(nullptr, Shaded(SliceColor(AIndex), AShade));
    c->Brush()->SetStyle(bsSolid);
    AContext.SetPen(FEdgePen);
    const Double far = radius * 4.0;
    const Integer y = cy + ADown;
    if (A2 - A1 >= 2 * M_PI - 1e-9) {
      c->Ellipse(cx - radius, y - radius, cx + radius + 1, y + radius + 1);
    } else {
      c->Pie(cx - radius, y - radius, cx + radius + 1, y + radius + 1, ClampPixel(cx + far * std::cos(A1)),
             ClampPixel(y - far * std::sin(A1)), ClampPixel(cx + far * std::cos(A2)), ClampPixel(y - far * std::sin(A2)));
    }
  };
  // Seen in depth: the slices' underside first, Depth pixels below.
  if (depth > 0) {
    Double at = angle;
    for (Integer i = 0; i < n; ++i) {
      const Double y = source->Item(i).Y;
      if (!Finite(y) || y == 0) continue;
      const Double span = std::abs(y) / total * 2 * M_PI;
      slice(i, at, at + span, depth, 0.6);
      at += span;
    }
  }
  for (Integer i = 0; i < n; ++i) {
    const Double y = source->Item(i).Y;
    if (!Finite(y) || y == 0) continue;
    const Double span = std::abs(y) / total * 2 * M_PI;
    const Double a1 = angle, a2 = angle + span;
    angle = a2;
    slice(i, a1, a2, 0, 1.0);
    if (marks && !texts[static_cast<std::size_t>(i)].empty()) {
      const Double mid = (a1 + a2) / 2;
      const TSize size = c->TextExtent(texts[static_cast<std::size_t>(i)]);
      labels.push_back({i, mid, size, ClampPixel(cy - (radius + 10) * std::sin(mid)) - size.cy / 2});
    }
  }
  // The labels of each side, from the top down, pushed apart where they
  // would overlap, then kept inside the plot.
  for (int side = 0; side < 2; ++side) {
    std::vector<TPieLabel*> column;
    for (TPieLabel& l : labels)
      if ((std::cos(l.Mid) >= 0) == (side == 0)) column.push_back(&l);
    std::stable_sort(column.begin(), column.end(), [](const TPieLabel* A, const TPieLabel* B) { return A->Y < B->Y; });
    Integer bottom = std::numeric_limits<Integer>::min();
    for (TPieLabel* l : column) {
      l->Y = std::max(l->Y, bottom + 4);
      bottom = l->Y + l->Size.cy;
    }
    Integer limit = r.Bottom;
    for (auto it = column.rbegin(); it != column.rend(); ++it) {
      if ((*it)->Y + (*it)->Size.cy > limit) (*it)->Y = limit - (*it)->Size.cy;
      limit = (*it)->Y - 4;
    }
  }
  for (const TPieLabel& l : labels) {
    const bool right = std::cos(l.Mid) >= 0;
    const Integer ex = ClampPixel(cx + (radius + 10) * std::cos(l.Mid));
    const Integer tx = right ? ex + 4 : ex - 4 - l.Size.cx;
    if (Marks()->LinkPen()->Shows()) {
      AContext.SetPen(nullptr, clGray);
      c->Pen()->SetStyle(AContext.Vector ? psInsideFrame : psSolid);
      c->Pen()->SetWidth(1);
      AContext.Line(ClampPixel(cx + radius * std::cos(l.Mid)), ClampPixel(cy - radius * std::sin(l.Mid)),
                    right ? tx - 2 : tx + l.Size.cx + 2, l.Y + l.Size.cy / 2);
    }
    AContext.SetBrush(Marks()->LabelBrush());
    AContext.SetPen(Marks()->Frame());
    if (c->Brush()->Style() != bsClear || Marks()->Frame()->Shows())
      c->Rectangle(tx - 2, l.Y - 2, tx + l.Size.cx + 2, l.Y + l.Size.cy + 2);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(tx, l.Y, texts[static_cast<std::size_t>(l.Index)]);
  }
}

void TBubbleSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx = axes.GX(item.X);
    const Double gy = axes.GY(item.Y);
    const Double r = std::abs(item.GetY(1));
    if (!Finite(gx) || !Finite(gy) || !Finite(r)) continue;
    const Double px = AContext.XToPixel(gx), py = AContext.YToPixel(gy);
    const Double pr = std::min(kFar, std::abs(AContext.YToPixel(gy + r) - py));
    AContext.SetBrush(FBubbleBrush, ColorOf(i));
    AContext.SetPen(FBubblePen);
    AContext.Canvas->Ellipse(ClampPixel(px - pr), ClampPixel(py - pr), ClampPixel(px + pr) + 1, ClampPixel(py + pr) + 1);
  }
}

void TBoxAndWhiskerSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double gap = LeastXGap(true);
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx = axes.GX(item.X);
    Double v[5];
    bool ok = Finite(gx);
    for (Integer k = 0; k < 5; ++k) {
      v[k] = axes.GY(item.GetY(k));
      ok = ok && Finite(v[k]);
    }
    if (!ok) continue;
    auto px = [&](Double AW) { return ClampPixel(AContext.XToPixel(gx + gap * AW)); };
    auto py = [&](Integer K) { return ClampPixel(AContext.YToPixel(v[K])); };
    const Double box = BoxWidth / 200.0, whisker = WhiskersWidth / 200.0;
    AContext.SetPen(FWhiskersPen);
    AContext.Line(px(0), py(0), px(0), py(1));
    AContext.Line(px(0), py(3), px(0), py(4));
    AContext.Line(px(-whisker), py(0), px(whisker), py(0));
    AContext.Line(px(-whisker), py(4), px(whisker), py(4));
    AContext.SetBrush(FBoxBrush, ColorOf(i));
    AContext.SetPen(FBoxPen);
    AContext.Canvas->Rectangle(px(-box), std::min(py(1), py(3)), px(box) + 1, std::max(py(1), py(3)) + 1);
    AContext.SetPen(FMedianPen);
    AContext.Line(px(-box), py(2), px(box), py(2));
  }
}

void TOpenHighLowCloseSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double gap = LeastXGap(true);
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx = axes.GX(item.X);
    auto g = [&](Integer K) { return axes.GY(item.GetY(K)); };
    const Double lo = g(YIndexLow), op = g(YIndexOpen), hi = g(YIndexHigh), cl = g(YIndexClose);
    if (!Finite(gx) || !Finite(lo) || !Finite(op) || !Finite(hi) || !Finite(cl)) continue;
    const Integer x = ClampPixel(AContext.XToPixel(gx));
    const Integer w = std::max(1, ClampPixel(std::abs(AContext.XToPixel(gx + gap * TickWidth / 100.0) - x)));
    auto py = [&](Double V) { return ClampPixel(AContext.YToPixel(V)); };
    const bool down = cl < op;
    AContext.SetPen(down && DownLinePen()->Color() != clBlack ? FDownLinePen : FLinePen);
    AContext.Line(x, py(lo), x, py(hi));
    if (Mode == mCandleStick) {
      AContext.SetBrush(down ? FDownBrush : FUpBrush);
      AContext.Canvas->Rectangle(x - w, std::min(py(op), py(cl)), x + w + 1, std::max(py(op), py(cl)) + 1);
    } else {
      AContext.Line(x - w, py(op), x, py(op));
      AContext.Line(x, py(cl), x + w, py(cl));
    }
  }
}

void TPolarSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  std::vector<TPoint> pts;
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    if (!Finite(item.X) || !Finite(item.Y)) continue;
    const Double x = OriginX + item.Y * std::cos(item.X), y = OriginY + item.Y * std::sin(item.X);
    Double gx = 0, gy = 0;
    if (!axes.Place(x, y, gx, gy)) continue;
    pts.push_back({ClampPixel(AContext.XToPixel(gx)), ClampPixel(AContext.YToPixel(gy))});
  }
  if (pts.empty()) return;
  if (Filled && pts.size() >= 3) {
    AContext.SetBrush(FBrush);
    AContext.Canvas->Pen()->SetStyle(psClear);
    AContext.Canvas->Polygon(pts);
  }
  AContext.SetPen(FLinePen);
  for (std::size_t k = 1; k < pts.size(); ++k) AContext.Line(pts[k - 1].X, pts[k - 1].Y, pts[k].X, pts[k].Y);
  if (CloseCircle && pts.size() > 2) AContext.Line(pts.back().X, pts.back().Y, pts.front().X, pts.front().Y);
}

void TConstantLine::Draw(TChartPaintContext& AContext) {
  if (!FPen->Shows()) return;
  AContext.SetPen(FPen);
  const TRect& r = AContext.Plot;
  if (LineStyle == lsHorizontal) {
    const Double g = AxesOf(this).GY(Position);
    if (!Finite(g)) return;
    const Integer y = ClampPixel(AContext.YToPixel(g));
    AContext.Line(r.Left, y, r.Right - 1, y);
  } else {
    const Double g = AxesOf(this).GX(Position);
    if (!Finite(g)) return;
    const Integer x = ClampPixel(AContext.XToPixel(g));
    AContext.Line(x, r.Top, x, r.Bottom - 1);
  }
}

void TUserDrawnSeries::Draw(TChartPaintContext& AContext) {
  if (OnDraw) OnDraw(AContext.Canvas, AContext.Plot);
}
