// The chart's titles and its legend.
#include <algorithm>

#include "platform/chart/chartpaint_internal.h"

namespace chart_paint {

namespace {

// The text lines of a title.
std::vector<AnsiString> TitleLines(const TChartTitle* ATitle) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < ATitle->Text()->Count(); ++i) lines.push_back(ATitle->Text()->Strings(i));
  return lines;
}

// A line of the legend: a series and one of its items.
struct TLegendLine {
  TCustomChartSeries* Series;
  TCustomChartSeries::TLegendItem Item;
};

}  // namespace

Integer TitleHeight(TCanvas* ACanvas, const TChartTitle* ATitle) {
  if (!ATitle->Visible() || ATitle->Text()->Count() == 0) return 0;
  ACanvas->Font()->Assign(ATitle->Font());
  Integer h = 0;
  for (const AnsiString& line : TitleLines(ATitle)) h += ACanvas->TextHeight(line.empty() ? AnsiString(" ") : line);
  return h + 2 * ATitle->Margin;
}

void DrawTitle(TCanvas* ACanvas, const TChartTitle* ATitle, const TRect& ARect, Integer ATop) {
  ACanvas->Font()->Assign(ATitle->Font());
  ACanvas->Brush()->SetStyle(bsClear);
  Integer y = ATop + ATitle->Margin;
  for (const AnsiString& line : TitleLines(ATitle)) {
    const TSize size = ACanvas->TextExtent(line.empty() ? AnsiString(" ") : line);
    Integer x = ARect.Left + (ARect.Right - ARect.Left - size.cx) / 2;
    if (ATitle->Alignment == taLeftJustify) x = ARect.Left + ATitle->Margin;
    if (ATitle->Alignment == taRightJustify) x = ARect.Right - ATitle->Margin - size.cx;
    ACanvas->TextOut(x, y, line);
    y += size.cy;
  }
}

TRect DrawLegend(TChartPaintContext& AContext, TChartLegend* ALegend, const std::vector<TBasicChartSeries*>& ASeries,
                 TRect r) {
  if (!ALegend->Visible()) return r;
  TCanvas* c = AContext.Canvas;
  std::vector<TLegendLine> legend;
  for (TBasicChartSeries* s : ASeries) {
    auto* cs = dynamic_cast<TCustomChartSeries*>(s);
    if (!cs || !cs->Active() || !cs->ShowInLegend()) continue;
    std::vector<TCustomChartSeries::TLegendItem> items;
    cs->GetLegendItems(items);
    for (auto& item : items) legend.push_back({cs, item});
  }
  if (ALegend->Inverted) std::reverse(legend.begin(), legend.end());
  if (legend.empty()) return r;
  c->Font()->Assign(ALegend->Font());
  Integer textW = 0, lineH = 0;
  for (const auto& line : legend) {
    const TSize size = c->TextExtent(line.Item.Text.empty() ? AnsiString(" ") : line.Item.Text);
    textW = std::max<Integer>(textW, size.cx);
    lineH = std::max<Integer>(lineH, size.cy);
  }
  const Integer w = 2 * ALegend->MarginX + ALegend->SymbolWidth + ALegend->Spacing + textW;
  const Integer h =
      2 * ALegend->MarginY + static_cast<Integer>(legend.size()) * (lineH + ALegend->Spacing) - ALegend->Spacing;
  const TLegendAlignment a = ALegend->Alignment;
  const bool left = a == laTopLeft || a == laCenterLeft || a == laBottomLeft;
  const bool right = a == laTopRight || a == laCenterRight || a == laBottomRight;
  Integer top = r.Top;
  if (a == laCenterLeft || a == laCenterRight) top = (r.Top + r.Bottom - h) / 2;
  if (a == laBottomLeft || a == laBottomRight) top = r.Bottom - h;
  TRect legendRect{};
  if (right) {
    legendRect = {r.Right - w, top, r.Right, top + h};
    r.Right -= w + ALegend->Spacing * 2;
  } else if (left) {
    legendRect = {r.Left, top, r.Left + w, top + h};
    r.Left += w + ALegend->Spacing * 2;
  } else if (a == laTopCenter) {
    legendRect = {(r.Left + r.Right - w) / 2, r.Top, (r.Left + r.Right + w) / 2, r.Top + h};
    r.Top += h + ALegend->Spacing * 2;
  } else {
    legendRect = {(r.Left + r.Right - w) / 2, r.Bottom - h, (r.Left + r.Right + w) / 2, r.Bottom};
    r.Bottom -= h + ALegend->Spacing * 2;
  }
  AContext.SetBrush(ALegend->BackgroundBrush());
  AContext.SetPen(ALegend->Frame());
  c->Rectangle(legendRect);
  Integer y = legendRect.Top + ALegend->MarginY;
  for (const auto& line : legend) {
    const TRect symbol{legendRect.Left + ALegend->MarginX, y + 1,
                       legendRect.Left + ALegend->MarginX + ALegend->SymbolWidth, y + lineH - 1};
    line.Series->DrawLegendSymbol(AContext, symbol, line.Item);
    c->Font()->Assign(ALegend->Font());
    c->Brush()->SetStyle(bsClear);
    c->TextOut(symbol.Right + ALegend->Spacing, y, line.Item.Text);
    y += lineH + ALegend->Spacing;
  }
  return r;
}


}  // namespace chart_paint
