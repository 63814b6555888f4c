// Drawing each kind of series, its marks and its legend symbol.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/chart/chartpaint_internal.h"

using namespace chart_paint;

// --- Series ---

void TCustomChartSeries::DrawLegendSymbol(TChartPaintContext& AContext, const TRect& ARect, const TLegendItem& AItem) {
  // Framed by the legend's symbol frame.
  const TChartPen* frame = AContext.Chart ? AContext.Chart->Legend()->SymbolFrame() : nullptr;
  if (frame)
    AContext.SetPen(frame);
  else
    AContext.SetPen(nullptr, clBlack);
  // In the item's colour, with the pattern of the series' brush.
  AContext.SetBrush(nullptr, AItem.Color);
  AContext.Canvas->Brush()->SetStyle(AItem.Brush ? AItem.Brush->Style() : bsSolid);
  AContext.Canvas->Rectangle(ARect);
}

bool TChartSeries::BeginMarks() {
  FPendingMarks.clear();
  return FMarks->Visible() && FMarks->Style != smsNone && !FMarks->Format.empty();
}

bool TChartSeries::LevelHasMarks(Integer ALevel) const {
  return FMarks->YIndex < 0 || FMarks->YIndex == ALevel || LevelCount() <= 1;
}

bool TChartSeries::MarkGoesUp(Double AValue, Double AZero) const {
  switch (MarkPlace()) {
    case lmpOutside: return !(AValue < AZero);
    case lmpNegative: return false;
    case lmpInside: return AValue < AZero;
    default: return true;
  }
}

void TChartSeries::AddMark(Integer AIndex, TPoint AAt, Integer ALevel, Double AValue, Double AZero) {
  FPendingMarks.push_back({AIndex, AAt, ALevel, MarkGoesUp(AValue, AZero)});
}

void TChartSeries::DrawPendingMarks(TChartPaintContext& AContext) {
  if (FPendingMarks.empty()) return;
  TCanvas* c = AContext.Canvas;
  const Double total = GetSource()->ValuesTotal();
  const bool hide = FMarks->OverlapPolicy == opHideNeighbour;
  TRect last{};
  bool haveLast = false;
  // The pixel columns (of the canvas's clip, with room) that hold a label's
  // point already, per level and side: another label there is not even
  // formatted, so a paint formats a few labels per pixel column however
  // many points there are.
  const Integer from = AContext.Plot.Left - 200, width = AContext.Plot.Right - AContext.Plot.Left + 400;
  std::vector<std::uint8_t> taken(static_cast<std::size_t>(std::max(1, width)) * 2, 0);
  for (const TPendingMark& mark : FPendingMarks) {
    const TPoint at = mark.At;
    const Integer column = at.X - from;
    if (column < 0 || column >= width) continue;
    std::uint8_t& used = taken[static_cast<std::size_t>(column) * 2 + (mark.Up ? 0 : 1)];
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << std::min<Integer>(std::max(0, mark.Level), 7));
    if ((used & bit) || (hide && haveLast && at.X > last.Left && at.X < last.Right)) continue;
    used |= bit;
    AnsiString text;
    try {
      // One level's own value, or the y value the marks show.
      text = MarkText(mark.Index, total, mark.Level >= 0 && LevelCount() > 1 ? mark.Level : std::max(0, FMarks->YIndex));
    } catch (const RaisedException&) {
      continue;
    }
    if (text.empty()) continue;
    // The level's style may give its marks their font.
    const TChartStyle* style = StyleOf(std::max(0, mark.Level));
    const TFont* font = style && style->UseFont ? style->Font() : FMarks->LabelFont();
    const TChartText label(c, font, text, FMarks->TextFormat);
    const TSize size = label.TurnedSize();
    const TRect shape = LabelBounds(FMarks, size, {0, 0});
    const Integer half = (shape.Bottom - shape.Top) / 2;
    const Integer distance = Reach(FMarks->Distance);
    const Integer cy = mark.Up ? at.Y - distance - half : at.Y + distance + half;
    const TRect bounds{at.X + shape.Left, cy + shape.Top, at.X + shape.Right, cy + shape.Bottom};
    if (hide && haveLast && bounds.Left < last.Right && last.Left < bounds.Right && bounds.Top < last.Bottom &&
        last.Top < bounds.Bottom)
      continue;
    last = bounds, haveLast = true;
    if (FMarks->LinkPen()->Shows() && distance > 0) {
      AContext.SetPen(FMarks->LinkPen());
      AContext.Line(at.X, at.Y, at.X, mark.Up ? bounds.Bottom : bounds.Top);
    }
    DrawLabelShape(AContext, FMarks, bounds);
    label.DrawCentred(c, at.X, cy);
  }
}

void TChartSeries::MarksRoom(TCanvas* ACanvas, Integer& AAbove, Integer& ABelow, Integer& ASide) {
  AAbove = ABelow = ASide = 0;
  if (!FMarks->Visible() || FMarks->Style == smsNone || FMarks->Format.empty() || !FMarks->AutoMargins || IsEmpty()) return;
  const TChartText sample(ACanvas, FMarks->LabelFont(), "0", FMarks->TextFormat);
  const TRect shape = LabelBounds(FMarks, sample.TurnedSize(), {0, 0});
  const Integer room = Reach(FMarks->Distance) + shape.Bottom - shape.Top + 1;
  Double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  const bool negative = GetBounds(x0, x1, y0, y1) && y0 < 0, positive = !(y1 < 0);
  switch (MarkPlace()) {
    case lmpOutside: AAbove = positive ? room : 0, ABelow = negative ? room : 0; break;
    case lmpPositive: AAbove = room; break;
    case lmpNegative: ABelow = room; break;
    case lmpInside: break;
  }
  // Half the labels of the first and the last item beside them.
  const Double total = GetSource()->ValuesTotal();
  for (Integer i : {0, Count() - 1}) try {
      const TChartText label(ACanvas, FMarks->LabelFont(), MarkText(i, total, std::max(0, FMarks->YIndex)), FMarks->TextFormat);
      const TRect bounds = LabelBounds(FMarks, label.TurnedSize(), {0, 0});
      ASide = std::max<Integer>(ASide, (bounds.Right - bounds.Left) / 2 + 1);
    } catch (const RaisedException&) {
    }
}

void TSeriesPointer::Draw(TCanvas* ACanvas, TPoint ACenter, TColor AColor) const {
  ACanvas->Brush()->Assign(FBrush);
  if (AColor != clTAColor) ACanvas->Brush()->SetColor(AColor);
  ACanvas->Pen()->Assign(FPen);
  if (!FPen->Visible()) ACanvas->Pen()->SetStyle(psClear);
  const Integer x = ACenter.X, y = ACenter.Y, h = Reach(HorizSize), v = Reach(VertSize);
  auto line = [&](Integer X1, Integer Y1, Integer X2, Integer Y2) {
    ACanvas->MoveTo(X1, Y1);
    ACanvas->LineTo(X2, Y2);
    ACanvas->SetPixel(X2, Y2, ACanvas->Pen()->Color());
  };
  // A star of AN points: its tips at the box's edge, its inner corners at
  // AInner of it.
  auto star = [&](Integer AN, Double AInner) {
    std::vector<TPoint> points;
    for (Integer k = 0; k < 2 * AN; ++k) {
      const Double a = M_PI / 2 + k * M_PI / AN, f = k % 2 == 0 ? 1.0 : AInner;
      points.push_back({x + static_cast<Integer>(std::lround(h * f * std::cos(a))),
                        y - static_cast<Integer>(std::lround(v * f * std::sin(a)))});
    }
    ACanvas->Polygon(points);
  };
  switch (Style) {
    case psNone: break;
    case psCircle: ACanvas->Ellipse(x - h, y - v, x + h + 1, y + v + 1); break;
    case psCross: line(x - h, y, x + h, y), line(x, y - v, x, y + v); break;
    case psDiagCross: line(x - h, y - v, x + h, y + v), line(x - h, y + v, x + h, y - v); break;
    case psStar:
      line(x - h, y, x + h, y), line(x, y - v, x, y + v);
      line(x - h, y - v, x + h, y + v), line(x - h, y + v, x + h, y - v);
      break;
    case psLowBracket: ACanvas->Polyline({{x - h, y}, {x - h, y + v}, {x + h, y + v}, {x + h, y - 1}}); break;
    case psHighBracket: ACanvas->Polyline({{x - h, y}, {x - h, y - v}, {x + h, y - v}, {x + h, y + 1}}); break;
    case psLeftBracket: ACanvas->Polyline({{x, y - v}, {x - h, y - v}, {x - h, y + v}, {x + 1, y + v}}); break;
    case psRightBracket: ACanvas->Polyline({{x, y - v}, {x + h, y - v}, {x + h, y + v}, {x - 1, y + v}}); break;
    case psDiamond: ACanvas->Polygon({{x, y - v}, {x + h, y}, {x, y + v}, {x - h, y}}); break;
    case psTriangle: ACanvas->Polygon({{x, y - v}, {x + h, y + v}, {x - h, y + v}}); break;
    case psDownTriangle: ACanvas->Polygon({{x, y + v}, {x + h, y - v}, {x - h, y - v}}); break;
    case psLeftTriangle: ACanvas->Polygon({{x - h, y}, {x + h, y - v}, {x + h, y + v}}); break;
    case psRightTriangle: ACanvas->Polygon({{x + h, y}, {x - h, y - v}, {x - h, y + v}}); break;
    case psVertBar: ACanvas->Rectangle(x - std::max(1, h / 3), y - v, x + std::max(1, h / 3) + 1, y + v + 1); break;
    case psHorBar: ACanvas->Rectangle(x - h, y - std::max(1, v / 3), x + h + 1, y + std::max(1, v / 3) + 1); break;
    case psPoint: ACanvas->SetPixel(x, y, ACanvas->Brush()->Color()); break;
    case psHexagon: {
      std::vector<TPoint> points;
      for (Integer k = 0; k < 6; ++k)
        points.push_back({x + static_cast<Integer>(std::lround(h * std::cos(k * M_PI / 3))),
                          y - static_cast<Integer>(std::lround(v * std::sin(k * M_PI / 3)))});
      ACanvas->Polygon(points);
      break;
    }
    case psFullStar: star(5, 0.4); break;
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
  const bool pointers = ShowPoints || FPointer->Visible();
  const bool marks = BeginMarks();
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
  if (pointers) {
    for (Integer i = 0; i < n; ++i) {
      TPoint p;
      if (!pixelOf(i, p)) continue;
      const TChartColor color = source->Item(i).Color;
      FPointer->Draw(c, p, color == clTAColor ? clTAColor : color);
    }
  }
  if (marks)
    for (level = 0; level < levels; ++level) {
      if (!LevelHasMarks(level)) continue;
      for (Integer i = 0; i < n; ++i) {
        TPoint p;
        if (pixelOf(i, p)) AddMark(i, p, levels > 1 ? level : -1, source->Item(i).GetY(level));
      }
    }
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
  // The gap the widths are parts of: the least between any neighbours
  // (bwPercentMin), or each bar's own least to its neighbours (bwPercent).
  const Double least = LeastXGap(true);
  auto gapAt = [&](Integer AIndex, Double AX) {
    if (BarWidthStyle == bwPercentMin) return least;
    Double gap = std::numeric_limits<Double>::infinity();
    for (Integer j : {AIndex - 1, AIndex + 1}) {
      if (j < 0 || j >= n) continue;
      const Double x = axes.GX(source->Item(j).X);
      if (Finite(x) && x != AX) gap = std::min(gap, std::abs(x - AX));
    }
    return Finite(gap) ? gap : least;
  };
  const bool marks = BeginMarks();
  // Bars stand on the zero level (which the extent holds when UseZeroLevel).
  const Double zeroValue = ZeroLevel;
  Double zero = axes.GY(zeroValue);
  if (!Finite(zero)) zero = AContext.GYMin;
  const Integer depth = std::clamp(Depth, 0, 1000);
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
      const Double gap = gapAt(i, gx);
      Double width = gap * std::clamp(BarWidthPercent, 1, 100) / 100.0;
      Double left = gx + gap * BarOffsetPercent / 100.0 - width / 2;
      // Levels not stacked stand side by side in the bar's width.
      if (levels > 1 && !IsStacked()) width /= levels, left += k * width;
      Integer l = ClampPixel(AContext.XToPixel(left));
      Integer r = ClampPixel(AContext.XToPixel(left + width));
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
      if (marks && LevelHasMarks(k))
        AddMark(i, {(l + r) / 2, ClampPixel(AContext.YToPixel(gy))}, levels > 1 ? k : -1,
                levels > 1 ? item.GetY(k) : item.Y, k > 0 ? 0 : zeroValue);
    }
    flush();
  }
}

void TAreaSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  Double zero = UseZeroLevel ? axes.GY(ZeroLevel) : AContext.GYMin;
  if (!Finite(zero)) zero = AContext.GYMin;
  const Integer base = ClampPixel(AContext.YToPixel(zero));
  const bool marks = BeginMarks();
  if (const Integer levels = std::max(1, LevelCount()); levels > 1) {
    DrawLevels(AContext, levels, zero, marks);
    return;
  }
  std::vector<TPoint> run;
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
    if (marks) AddMark(i, p, -1, item.Y, UseZeroLevel ? ZeroLevel : 0);
  }
  flush();
}

void TAreaSeries::DrawLevels(TChartPaintContext& AContext, Integer ALevels, Double AZero, bool AMarks) {
  // Each level a band over the one below it (stacked) or over the zero
  // level, filled with its style's brush (Banded: the first level unfilled,
  // only the bands between levels), its top in the contour pen.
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
        if (!(Banded && k == 0)) AContext.Canvas->Polygon(shape);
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
      if (AMarks && LevelHasMarks(k)) AddMark(i, top.back(), k, item.GetY(k));
    }
    flush();
  }
}

void TManhattanSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double zero = axes.GY(0);
  const bool marks = BeginMarks();
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    const Double gx0 = axes.GX(item.X), gx1 = axes.GX(item.X + 1);
    const Double gy = axes.GY(item.Y);
    if (!Finite(gx0) || !Finite(gx1) || !Finite(gy)) continue;
    AContext.SetBrush(FBrush, ColorOf(i));
    AContext.SetPen(FPen);
    const Integer l = ClampPixel(AContext.XToPixel(gx0)), r = ClampPixel(AContext.XToPixel(gx1));
    const Integer t = ClampPixel(AContext.YToPixel(gy));
    AContext.Canvas->Rectangle(l, t, r, ClampPixel(AContext.YToPixel(Finite(zero) ? zero : AContext.GYMin)));
    if (marks) AddMark(i, {(l + r) / 2, t}, -1, item.Y);
  }
}

namespace {

// The outline of a ring's part from angle A1 to A2 (radians, counter-
// clockwise from three o'clock) between the radii.
std::vector<TPoint> RingPart(Double ACX, Double ACY, Double AOuter, Double AInner, Double A1, Double A2) {
  std::vector<TPoint> points;
  const Integer steps = std::max(2, static_cast<Integer>(std::ceil((A2 - A1) / (M_PI / 90))));
  auto at = [&](Double AR, Double AA) {
    return TPoint{ClampPixel(ACX + AR * std::cos(AA)), ClampPixel(ACY - AR * std::sin(AA))};
  };
  for (Integer k = 0; k <= steps; ++k) points.push_back(at(AOuter, A1 + (A2 - A1) * k / steps));
  for (Integer k = steps; k >= 0; --k) points.push_back(at(AInner, A1 + (A2 - A1) * k / steps));
  return points;
}

}  // namespace

void TCustomPieSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const Integer n = source->Count();
  // A slice is its item's share of the whole: a value that is no share
  // (negative, NaN) draws no slice, as 0 does.
  auto share = [](Double AY) { return Finite(AY) && AY > 0 ? AY : 0.0; };
  // The total in long double: the largest values add up without overflow.
  long double total = 0;
  for (Integer i = 0; i < n; ++i) total += share(source->Item(i).Y);
  FPendingMarks.clear();
  if (!(total > 0) || !std::isfinite(total)) return;
  TCanvas* c = AContext.Canvas;
  const TRect& r = AContext.Plot;
  const TChartMarks* marks = Marks();
  const bool showMarks = marks->Visible() && marks->Style != smsNone;
  // The slices: their angles, and how far each stands out (Exploded: its
  // item's x, a part of the radius).
  struct TSlice {
    Integer Index;
    Double A1, A2, Out;
  };
  std::vector<TSlice> slices;
  Double angle = StartAngle * M_PI / 180, mostOut = 0;
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    if (share(item.Y) == 0) continue;
    const Double span = static_cast<Double>(item.Y / total * 2 * M_PI);
    const Double out = Exploded && Finite(item.X) ? std::clamp(item.X, 0.0, 10.0) : 0.0;
    slices.push_back({i, angle, angle + span, out});
    mostOut = std::max(mostOut, out);
    angle += span;
  }
  // The labels: their texts, turned along their slices (RotateLabels).
  TOwned<TFont> labelFont(new TFont());
  labelFont->Assign(const_cast<TFont*>(marks->LabelFont()));
  struct TLabel {
    std::size_t Slice;
    AnsiString Text;
    TSize Size;   // of the turned text's box
    Integer Turn;  // tenths of a degree
    TPoint At;     // the centre
  };
  std::vector<TLabel> labels;
  Integer labelW = 0, labelH = 0;
  if (showMarks) {
    // Percentages are of the pie drawn.
    const long double valuesTotal = total;
    for (std::size_t k = 0; k < slices.size(); ++k) {
      AnsiString text;
      try {
        text = MarkText(slices[k].Index, valuesTotal);
      } catch (const RaisedException&) {
      }
      if (text.empty()) continue;
      const Double mid = (slices[k].A1 + slices[k].A2) / 2;
      Integer turn = 0;
      if (RotateLabels) {
        turn = static_cast<Integer>(std::lround(std::remainder(mid, 2 * M_PI) * 1800 / M_PI));
        if (std::cos(mid) < 0) turn += 1800;
      }
      labelFont->SetOrientation(turn);
      const TChartText t(c, labelFont.get(), text, marks->TextFormat);
      const TRect shape = LabelBounds(marks, t.TurnedSize(), {0, 0});
      const TSize size{shape.Right - shape.Left, shape.Bottom - shape.Top};
      labels.push_back({k, text, size, turn, {}});
      labelW = std::max<Integer>(labelW, size.cx);
      labelH = std::max<Integer>(labelH, size.cy);
    }
  }
  // The radius leaves room for the labels round the pie (or at the sides)
  // and for the slices standing out; seen in depth, the pie stands Depth
  // pixels over its underside.
  const Integer depth = std::clamp(Depth, 0, std::max(0, (r.Bottom - r.Top) / 4));
  const Integer cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom - depth) / 2;
  const Integer distance = std::max<Integer>(0, Reach(marks->Distance));
  const Integer around = distance + 4;
  // Without AutoMargins the pie takes the plot and its labels go where they
  // fall.
  Integer roomX = 4, roomY = 4;
  const bool room = !labels.empty() && marks->AutoMargins;
  if (room && MarkPositions == pmpAround) roomX = labelW + around, roomY = labelH + around;
  if (room && MarkPositions == pmpLeftRight) roomX = labelW + around + 4;
  Double radius = FixedRadius > 0 ? Reach(FixedRadius)
                                  : std::min((r.Right - r.Left) / 2 - roomX, (r.Bottom - r.Top - depth) / 2 - roomY) /
                                        (1 + mostOut);
  radius = std::max(radius, 4.0);
  const Double inner = radius * std::clamp(InnerRadiusPercent, 0, 100) / 100.0;
  auto centreOf = [&](const TSlice& ASlice, Integer ADown) {
    const Double mid = (ASlice.A1 + ASlice.A2) / 2;
    return std::pair<Double, Double>{cx + radius * ASlice.Out * std::cos(mid), cy + ADown - radius * ASlice.Out * std::sin(mid)};
  };
  // A slice ADown pixels below its place, its colour shaded by AShade.  The
  // canvas runs its slices counter-clockwise from the first radial point to
  // the second.
  auto slice = [&](const TSlice& ASlice, Integer ADown, Double AShade) {
    AContext.SetBrush(nullptr, Shaded(SliceColor(ASlice.Index), AShade));
    c->Brush()->SetStyle(bsSolid);
    AContext.SetPen(FEdgePen);
    const auto [sx, sy] = centreOf(ASlice, ADown);
    if (inner > 0) {
      c->Polygon(RingPart(sx, sy, radius, inner, ASlice.A1, ASlice.A2));
      return;
    }
    const Integer x = ClampPixel(sx), y = ClampPixel(sy), rr = ClampPixel(radius);
    if (ASlice.A2 - ASlice.A1 >= 2 * M_PI - 1e-9) {
      c->Ellipse(x - rr, y - rr, x + rr + 1, y + rr + 1);
    } else {
      const Double far = radius * 4.0;
      c->Pie(x - rr, y - rr, x + rr + 1, y + rr + 1, ClampPixel(x + far * std::cos(ASlice.A1)),
             ClampPixel(y - far * std::sin(ASlice.A1)), ClampPixel(x + far * std::cos(ASlice.A2)),
             ClampPixel(y - far * std::sin(ASlice.A2)));
    }
  };
  // Seen in depth: the slices' underside first, Depth pixels below.
  if (depth > 0)
    for (const TSlice& s : slices) slice(s, depth, 0.6);
  for (const TSlice& s : slices) slice(s, 0, 1.0);
  if (labels.empty()) return;
  // Where the labels stand: round the pie (pmpAround), inside their slices
  // (pmpInside), or in a column at each side of the plot (pmpLeftRight);
  // those of a side pushed apart where they would overlap.
  for (TLabel& l : labels) {
    const TSlice& s = slices[l.Slice];
    const Double mid = (s.A1 + s.A2) / 2;
    const auto [sx, sy] = centreOf(s, 0);
    const bool right = std::cos(mid) >= 0;
    if (MarkPositions == pmpInside) {
      const Double at = inner > 0 ? (inner + radius) / 2 : radius * 0.6;
      l.At = {ClampPixel(sx + at * std::cos(mid)), ClampPixel(sy - at * std::sin(mid))};
    } else if (MarkPositions == pmpLeftRight) {
      l.At = {right ? r.Right - 2 - l.Size.cx / 2 : r.Left + 2 + l.Size.cx / 2,
              ClampPixel(sy - (radius + distance) * std::sin(mid))};
    } else {
      // Beyond the rim by Distance, the label's box just outside that point.
      const Double reach = radius + distance;
      const Double ex = sx + reach * std::cos(mid), ey = sy - reach * std::sin(mid);
      l.At = {ClampPixel(ex + (right ? 1 : -1) * l.Size.cx / 2.0), ClampPixel(ey - l.Size.cy / 2.0 * (std::sin(mid) >= 0 ? 1 : -1) * std::abs(std::sin(mid)))};
    }
  }
  if (MarkPositions != pmpInside)
    for (int side = 0; side < 2; ++side) {
      std::vector<TLabel*> column;
      for (TLabel& l : labels) {
        const TSlice& s = slices[l.Slice];
        if ((std::cos((s.A1 + s.A2) / 2) >= 0) == (side == 0)) column.push_back(&l);
      }
      std::stable_sort(column.begin(), column.end(), [](const TLabel* A, const TLabel* B) { return A->At.Y < B->At.Y; });
      Integer bottom = std::numeric_limits<Integer>::min();
      for (TLabel* l : column) {
        const Integer top = l->At.Y - l->Size.cy / 2;
        if (top < bottom + 2) l->At.Y += bottom + 2 - top;
        bottom = l->At.Y + l->Size.cy - l->Size.cy / 2;
      }
      Integer limit = r.Bottom;
      for (auto it = column.rbegin(); it != column.rend(); ++it) {
        const Integer low = (*it)->At.Y + (*it)->Size.cy - (*it)->Size.cy / 2;
        if (low > limit) (*it)->At.Y -= low - limit;
        limit = (*it)->At.Y - (*it)->Size.cy / 2 - 2;
      }
    }
  for (const TLabel& l : labels) {
    const TSlice& s = slices[l.Slice];
    const Double mid = (s.A1 + s.A2) / 2;
    const auto [sx, sy] = centreOf(s, 0);
    const bool right = std::cos(mid) >= 0;
    if (MarkPositions != pmpInside && marks->LinkPen()->Shows()) {
      AContext.SetPen(marks->LinkPen());
      AContext.Line(ClampPixel(sx + radius * std::cos(mid)), ClampPixel(sy - radius * std::sin(mid)),
                    right ? l.At.X - l.Size.cx / 2 : l.At.X + l.Size.cx / 2, l.At.Y);
    }
    labelFont->SetOrientation(l.Turn);
    DrawLabel(AContext, marks, TChartText(c, labelFont.get(), l.Text, marks->TextFormat), l.At);
  }
}

void TBubbleSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const bool marks = BeginMarks();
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
    // Over the bubble's top (below its bottom when the marks go down).
    if (marks) AddMark(i, {ClampPixel(px), ClampPixel(MarkGoesUp(item.Y) ? py - pr : py + pr)}, -1, item.Y);
  }
}

void TBoxAndWhiskerSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double gap = LeastXGap(true);
  const bool marks = BeginMarks();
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
    if (marks) AddMark(i, {px(0), std::min(py(0), py(4))}, -1, item.GetY(4));
  }
}

void TOpenHighLowCloseSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const Double gap = LeastXGap(true);
  const bool marks = BeginMarks();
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
    // A falling item in the down pen, unless its colour is left clTAColor.
    AContext.SetPen(down && FDownLinePen->Color() != clTAColor ? FDownLinePen : FLinePen);
    AContext.Line(x, py(lo), x, py(hi));
    if (Mode == mCandleStick) {
      AContext.SetBrush(down ? FDownBrush : FUpBrush);
      AContext.Canvas->Rectangle(x - w, std::min(py(op), py(cl)), x + w + 1, std::max(py(op), py(cl)) + 1);
    } else {
      AContext.Line(x - w, py(op), x, py(op));
      AContext.Line(x, py(cl), x + w, py(cl));
    }
    if (marks) AddMark(i, {x, std::min(py(lo), py(hi))}, -1, item.GetY(YIndexHigh));
  }
}

void TPolarSeries::Draw(TChartPaintContext& AContext) {
  TCustomChartSource* source = GetSource();
  const TGraphAxes axes = AxesOf(this);
  const Integer n = source->Count();
  const bool marks = BeginMarks();
  std::vector<TPoint> pts;
  for (Integer i = 0; i < n; ++i) {
    const TChartDataItem& item = source->Item(i);
    if (!Finite(item.X) || !Finite(item.Y)) continue;
    const Double x = OriginX + item.Y * std::cos(item.X), y = OriginY + item.Y * std::sin(item.X);
    Double gx = 0, gy = 0;
    if (!axes.Place(x, y, gx, gy)) continue;
    pts.push_back({ClampPixel(AContext.XToPixel(gx)), ClampPixel(AContext.YToPixel(gy))});
    if (marks) AddMark(i, pts.back(), -1, y - OriginY);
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
