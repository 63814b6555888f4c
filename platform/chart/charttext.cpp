// The texts of a chart (plain or in its HTML, wrapped, turned), the labels
// of marks in their shapes, the titles and the legend.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/chart/chartpaint_internal.h"
#include "platform/graphics/drawlibs.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace chart_paint {

// --- Texts ---

namespace {

// The character an entity names ("amp", "#8364", "#x20AC"); "" when none.
AnsiString EntityText(std::string_view AName) {
  static const struct {
    const char* Name;
    unsigned Code;
  } kEntities[] = {{"amp", '&'},      {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
                   {"nbsp", 0xA0},    {"deg", 0xB0},      {"plusmn", 0xB1},   {"times", 0xD7},    {"divide", 0xF7},
                   {"micro", 0xB5},   {"middot", 0xB7},   {"sup2", 0xB2},     {"sup3", 0xB3},     {"euro", 0x20AC},
                   {"copy", 0xA9},    {"reg", 0xAE},      {"trade", 0x2122},  {"hellip", 0x2026}, {"ndash", 0x2013},
                   {"mdash", 0x2014}, {"laquo", 0xAB},    {"raquo", 0xBB},    {"permil", 0x2030}, {"alpha", 0x3B1},
                   {"beta", 0x3B2},   {"gamma", 0x3B3},   {"delta", 0x3B4},   {"mu", 0x3BC},      {"pi", 0x3C0},
                   {"sigma", 0x3C3},  {"Omega", 0x3A9},   {"infin", 0x221E},  {"le", 0x2264},     {"ge", 0x2265}};
  if (!AName.empty() && AName[0] == '#') {
    unsigned code = 0;
    const bool hex = AName.size() > 1 && (AName[1] == 'x' || AName[1] == 'X');
    std::string_view digits = AName.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return {};
    for (char ch : digits) {
      const int d = std::isdigit(static_cast<unsigned char>(ch))  ? ch - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(ch)) ? std::tolower(ch) - 'a' + 10
                                                                            : -1;
      if (d < 0) return {};
      code = code * (hex ? 16 : 10) + static_cast<unsigned>(d);
    }
    return code == 0 || code > 0x10FFFF ? AnsiString() : Utf8FromCodePoint(code);
  }
  for (const auto& e : kEntities)
    if (AName == e.Name) return Utf8FromCodePoint(e.Code);
  return {};
}

// A colour of the HTML ("#RRGGBB", "red", "clRed"); clDefault when none.
TColor HtmlColor(std::string_view AValue) {
  if (AValue.size() == 7 && AValue[0] == '#') {
    unsigned rgb = 0;
    for (char ch : AValue.substr(1)) {
      if (!std::isxdigit(static_cast<unsigned char>(ch))) return clDefault;
      rgb = rgb * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10);
    }
    return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  }
  LongInt color = 0;
  const AnsiString name(AValue);
  if (IdentToColor(name, color) || IdentToColor("cl" + name, color)) return color;
  return clDefault;
}

// The value of an attribute in a tag's text ("font color=\"red\"").
std::string_view AttributeOf(std::string_view ATag, std::string_view AName) {
  for (std::size_t at = 0; (at = ATag.find('=', at)) != std::string_view::npos; ++at) {
    std::size_t end = at;
    while (end > 0 && ATag[end - 1] == ' ') --end;
    std::size_t start = end;
    while (start > 0 && std::isalpha(static_cast<unsigned char>(ATag[start - 1]))) --start;
    if (!SameText(AnsiString(ATag.substr(start, end - start)), AnsiString(AName))) continue;
    std::size_t v = at + 1;
    while (v < ATag.size() && ATag[v] == ' ') ++v;
    if (v < ATag.size() && (ATag[v] == '"' || ATag[v] == '\'')) {
      const std::size_t close = ATag.find(ATag[v], v + 1);
      return ATag.substr(v + 1, close == std::string_view::npos ? std::string_view::npos : close - v - 1);
    }
    std::size_t e = v;
    while (e < ATag.size() && ATag[e] != ' ') ++e;
    return ATag.substr(v, e - v);
  }
  return {};
}

}  // namespace

TChartText::TChartText(TCanvas* ACanvas, const TFont* AFont, const AnsiString& AText, TChartTextFormat AFormat,
                       Integer AWrapWidth)
    : FFont(AFont) {
  std::vector<std::vector<TRun>> lines(1);
  auto add = [&](const TRun& AStyle, std::string_view AText) {
    if (AText.empty()) return;
    std::vector<TRun>& line = lines.back();
    if (!line.empty() && line.back().Style == AStyle.Style && line.back().Color == AStyle.Color &&
        line.back().Script == AStyle.Script)
      line.back().Text += AText;
    else
      line.push_back({AnsiString(AText), AStyle.Style, AStyle.Color, AStyle.Script});
  };
  auto addPlain = [&](const TRun& AStyle, std::string_view AText) {
    // Line breaks start new lines (CR LF, LF, CR).
    for (std::size_t i = 0; i < AText.size();) {
      const std::size_t br = AText.find_first_of("\r\n", i);
      add(AStyle, AText.substr(i, br == std::string_view::npos ? std::string_view::npos : br - i));
      if (br == std::string_view::npos) break;
      i = br + (AText[br] == '\r' && br + 1 < AText.size() && AText[br + 1] == '\n' ? 2 : 1);
      lines.emplace_back();
    }
  };
  const TRun plain{{}, {}, clDefault, 0};
  if (AFormat != tfHTML) {
    addPlain(plain, AText);
  } else {
    // The tags open a style that their closing tags end; an unknown tag is
    // left out, a "<" that opens no tag is text.
    struct TOpen {
      AnsiString Tag;
      TRun Style;
    };
    std::vector<TOpen> stack;
    TRun style = plain;
    std::string_view rest(AText);
    AnsiString pending;
    while (!rest.empty()) {
      const char ch = rest.front();
      if (ch == '&') {
        const std::size_t semi = rest.find(';');
        if (semi != std::string_view::npos && semi <= 10) {
          const AnsiString text = EntityText(rest.substr(1, semi - 1));
          if (!text.empty()) {
            pending += text;
            rest.remove_prefix(semi + 1);
            continue;
          }
        }
      } else if (ch == '<') {
        const std::size_t close = rest.find('>');
        std::string_view tag = close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
        const bool closing = !tag.empty() && tag.front() == '/';
        if (closing) tag.remove_prefix(1);
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
        if (nameEnd > 0) {
          addPlain(style, pending);
          pending.clear();
          const AnsiString name = LowerCase(AnsiString(tag.substr(0, nameEnd)));
          rest.remove_prefix(close + 1);
          if (name == "br") {
            lines.emplace_back();
            continue;
          }
          if (closing) {
            for (std::size_t k = stack.size(); k-- > 0;)
              if (stack[k].Tag == name) {
                style = stack[k].Style;
                stack.resize(k);
                break;
              }
            continue;
          }
          TRun next = style;
          if (name == "b" || name == "strong") next.Style.Include(fsBold);
          else if (name == "i" || name == "em") next.Style.Include(fsItalic);
          else if (name == "u") next.Style.Include(fsUnderline);
          else if (name == "s" || name == "strike" || name == "del") next.Style.Include(fsStrikeOut);
          else if (name == "sup") next.Script = 1;
          else if (name == "sub") next.Script = -1;
          else if (name == "font") {
            const TColor color = HtmlColor(AttributeOf(tag, "color"));
            if (color != clDefault) next.Color = color;
          } else {
            continue;
          }
          if (!tag.empty() && tag.back() == '/') continue;
          stack.push_back({name, style});
          style = next;
          continue;
        }
      }
      pending += ch;
      rest.remove_prefix(1);
    }
    addPlain(style, pending);
  }
  for (auto& runs : lines) FLines.push_back(Measure(ACanvas, std::move(runs)));
  if (AWrapWidth > 0) Wrap(ACanvas, AWrapWidth);
  for (const TLine& line : FLines) {
    FSize.cx = std::max(FSize.cx, line.Width);
    FSize.cy += line.Height;
  }
}

void TChartText::SetRunFont(TCanvas* ACanvas, const TRun& ARun) const {
  TFont* font = ACanvas->Font();
  font->Assign(const_cast<TFont*>(FFont));
  if (!ARun.Style.Empty()) font->SetStyle(FFont->Style() + ARun.Style);
  if (ARun.Color != clDefault) font->SetColor(ARun.Color);
  if (ARun.Script != 0) {
    const Integer size = FFont->Size() > 0 ? FFont->Size() : 9;
    font->SetSize(std::max(1, static_cast<Integer>(std::lround(size * 0.7))));
  }
}

TChartText::TLine TChartText::Measure(TCanvas* ACanvas, std::vector<TRun> ARuns) const {
  TLine line;
  line.Runs = std::move(ARuns);
  SetRunFont(ACanvas, TRun{});
  line.Height = ACanvas->TextHeight(" ");
  for (TRun& run : line.Runs) {
    SetRunFont(ACanvas, run);
    const TSize size = ACanvas->TextExtent(run.Text);
    run.Width = size.cx;
    run.Height = size.cy;
    line.Width += size.cx;
    if (run.Script == 0) line.Height = std::max(line.Height, run.Height);
  }
  return line;
}

void TChartText::Wrap(TCanvas* ACanvas, Integer AWidth) {
  std::vector<TLine> wrapped;
  for (TLine& line : FLines) {
    if (line.Width <= AWidth) {
      wrapped.push_back(std::move(line));
      continue;
    }
    // Words: up to and with the blanks after them, across runs.
    std::vector<std::vector<TRun>> words(1);
    for (const TRun& run : line.Runs) {
      std::string_view text(run.Text);
      std::size_t from = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const bool blank = text[i] == ' ';
        const bool endsWord = blank && (i + 1 == text.size() || text[i + 1] != ' ');
        if (!endsWord) continue;
        TRun piece = run;
        piece.Text = AnsiString(text.substr(from, i + 1 - from));
        words.back().push_back(piece);
        words.emplace_back();
        from = i + 1;
      }
      if (from < text.size()) {
        TRun piece = run;
        piece.Text = AnsiString(text.substr(from));
        words.back().push_back(piece);
      }
    }
    std::vector<TRun> current;
    Integer width = 0;
    for (auto& word : words) {
      if (word.empty()) continue;
      const TLine measured = Measure(ACanvas, word);
      AnsiString bare;
      for (const TRun& r : word) bare += r.Text;
      Integer trailing = 0;
      if (!bare.empty() && bare.back() == ' ') {
        SetRunFont(ACanvas, word.back());
        trailing = ACanvas->TextWidth(" ");
      }
      if (!current.empty() && width + measured.Width - trailing > AWidth) {
        wrapped.push_back(Measure(ACanvas, std::move(current)));
        current.clear();
        width = 0;
      }
      for (TRun& r : word) {
        if (!current.empty() && current.back().Style == r.Style && current.back().Color == r.Color &&
            current.back().Script == r.Script)
          current.back().Text += r.Text;
        else
          current.push_back(r);
      }
      width += measured.Width;
    }
    if (!current.empty()) {
      // The blanks that end the last word of a line take no room.
      while (!current.back().Text.empty() && current.back().Text.back() == ' ') current.back().Text.pop_back();
      wrapped.push_back(Measure(ACanvas, std::move(current)));
    }
  }
  for (TLine& line : wrapped)
    if (!line.Runs.empty())
      while (!line.Runs.back().Text.empty() && line.Runs.back().Text.back() == ' ') {
        line.Runs.back().Text.pop_back();
      }
  FLines.clear();
  for (TLine& line : wrapped) {
    std::vector<TRun> runs = std::move(line.Runs);
    FLines.push_back(Measure(ACanvas, std::move(runs)));
  }
}

bool TChartText::Empty() const {
  for (const TLine& line : FLines)
    for (const TRun& run : line.Runs)
      if (!run.Text.empty()) return false;
  return true;
}

TSize TChartText::TurnedSize() const {
  const Double a = FFont->Orientation() * M_PI / 1800.0;
  const Double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
  return {static_cast<Integer>(std::lround(FSize.cx * c + FSize.cy * s)),
          static_cast<Integer>(std::lround(FSize.cx * s + FSize.cy * c))};
}

void TChartText::DrawCentred(TCanvas* ACanvas, Integer X, Integer Y, TAlignment ALines) const {
  const Double a = FFont->Orientation() * M_PI / 1800.0;
  const Double c = std::cos(a), s = std::sin(a);
  // Offsets along the lines (AX) and down them (AY) on the canvas.
  auto at = [&](Double AX, Double AY) {
    return TPoint{static_cast<Integer>(std::lround(X + (AX - FSize.cx / 2.0) * c + (AY - FSize.cy / 2.0) * s)),
                  static_cast<Integer>(std::lround(Y - (AX - FSize.cx / 2.0) * s + (AY - FSize.cy / 2.0) * c))};
  };
  Double y = 0;
  ACanvas->Brush()->SetStyle(bsClear);
  for (const TLine& line : FLines) {
    Double x = ALines == taLeftJustify ? 0 : ALines == taRightJustify ? FSize.cx - line.Width : (FSize.cx - line.Width) / 2.0;
    for (const TRun& run : line.Runs) {
      const Double top = run.Script > 0 ? 0 : run.Script < 0 ? line.Height - run.Height + run.Height / 4.0 : line.Height - run.Height;
      SetRunFont(ACanvas, run);
      const TPoint p = at(x, y + top);
      ACanvas->TextOut(p.X, p.Y, run.Text);
      x += run.Width;
    }
    y += line.Height;
  }
}

void WithTransparency(TCanvas* ACanvas, Integer ATransparency, const std::function<void()>& ADraw) {
  cairo_t* cr = ACanvas->Handle();
  if (!cr || ATransparency <= 0) {
    ADraw();
    return;
  }
  const auto& L = DrawLibs();
  L.cairo_push_group(cr);
  try {
    ADraw();
  } catch (...) {
    L.cairo_pop_group_to_source(cr);
    throw;
  }
  L.cairo_pop_group_to_source(cr);
  L.cairo_paint_with_alpha(cr, (255 - std::clamp(ATransparency, 0, 255)) / 255.0);
}

// --- Labels ---

TRect LabelBounds(const TGenericChartMarks* AMarks, TSize ATextSize, TPoint ACentre) {
  Double hw = ATextSize.cx / 2.0 + 2, hh = ATextSize.cy / 2.0 + 2;
  switch (AMarks->Shape) {
    case clsEllipse: hw = hw * M_SQRT2 + 1, hh = hh * M_SQRT2 + 1; break;
    case clsRoundSide: hw += hh / 2; break;
    case clsRoundRect: hw += 2, hh += 1; break;
    default: break;
  }
  return {ACentre.X - static_cast<Integer>(std::ceil(hw)), ACentre.Y - static_cast<Integer>(std::ceil(hh)),
          ACentre.X + static_cast<Integer>(std::ceil(hw)), ACentre.Y + static_cast<Integer>(std::ceil(hh))};
}

void DrawLabelShape(TChartPaintContext& AContext, const TGenericChartMarks* AMarks, const TRect& ABounds) {
  TCanvas* c = AContext.Canvas;
  AContext.SetBrush(AMarks->LabelBrush());
  AContext.SetPen(AMarks->Frame());
  if (c->Brush()->Style() == bsClear && !AMarks->Frame()->Shows()) return;
  const Integer w = ABounds.Right - ABounds.Left, h = ABounds.Bottom - ABounds.Top;
  switch (AMarks->Shape) {
    case clsEllipse: c->Ellipse(ABounds.Left, ABounds.Top, ABounds.Right, ABounds.Bottom); break;
    case clsRoundRect: c->RoundRect(ABounds.Left, ABounds.Top, ABounds.Right, ABounds.Bottom, std::min(w, h) / 2, std::min(w, h) / 2); break;
    case clsRoundSide: c->RoundRect(ABounds.Left, ABounds.Top, ABounds.Right, ABounds.Bottom, h, h); break;
    default: c->Rectangle(ABounds); break;
  }
}

void DrawLabel(TChartPaintContext& AContext, const TGenericChartMarks* AMarks, const TChartText& AText, TPoint ACentre) {
  DrawLabelShape(AContext, AMarks, LabelBounds(AMarks, AText.TurnedSize(), ACentre));
  AText.DrawCentred(AContext.Canvas, ACentre.X, ACentre.Y);
}

// --- Titles ---

namespace {

AnsiString TitleText(const TChartTitle* ATitle) {
  AnsiString text;
  for (Integer i = 0; i < ATitle->Text()->Count(); ++i) {
    if (i > 0) text += '\n';
    text += ATitle->Text()->Strings(i);
  }
  return text;
}

TChartText TitleLines(TCanvas* ACanvas, const TChartTitle* ATitle, const TRect& ARect) {
  const Integer wrap = ATitle->Wordwrap ? std::max(1, ARect.Right - ARect.Left - 2 * Reach(ATitle->Margin)) : 0;
  return TChartText(ACanvas, ATitle->Font(), TitleText(ATitle), ATitle->TextFormat, wrap);
}

}  // namespace

Integer TitleHeight(TCanvas* ACanvas, const TChartTitle* ATitle, const TRect& ARect) {
  if (!ATitle->Visible() || ATitle->Text()->Count() == 0) return 0;
  return TitleLines(ACanvas, ATitle, ARect).Size().cy + 2 * Reach(ATitle->Margin);
}

void DrawTitle(TChartPaintContext& AContext, const TChartTitle* ATitle, const TRect& ARect, Integer ATop) {
  TCanvas* c = AContext.Canvas;
  const Integer margin = Reach(ATitle->Margin);
  const TChartText text = TitleLines(c, ATitle, ARect);
  const TSize size = text.Size();
  Integer x = ARect.Left + (ARect.Right - ARect.Left - size.cx) / 2;
  if (ATitle->Alignment == taLeftJustify) x = ARect.Left + margin;
  if (ATitle->Alignment == taRightJustify) x = ARect.Right - margin - size.cx;
  // The title's box: round its text, or the chart's whole width.
  const TRect box = ATitle->FullWidth ? TRect{ARect.Left, ATop, ARect.Right, ATop + size.cy + 2 * margin}
                                      : TRect{x - margin, ATop, x + size.cx + margin,
                                              ATop + size.cy + 2 * margin};
  AContext.SetBrush(ATitle->Brush());
  AContext.SetPen(ATitle->Frame());
  if (c->Brush()->Style() != bsClear || ATitle->Frame()->Shows()) c->Rectangle(box);
  text.DrawCentred(c, x + size.cx / 2, ATop + margin + size.cy / 2, ATitle->Alignment);
}

// --- The legend ---

TLegendLayout LayOutLegend(TChartPaintContext& AContext, TChartLegend* ALegend,
                           const std::vector<TBasicChartSeries*>& ASeries, TRect& r) {
  TLegendLayout layout;
  if (!ALegend->Visible()) return layout;
  const Integer spacing = Reach(ALegend->Spacing), symbolWidth = Reach(ALegend->SymbolWidth);
  const Integer marginX = Reach(ALegend->MarginX), marginY = Reach(ALegend->MarginY);
  TCanvas* c = AContext.Canvas;
  // The series' lines in the order of their groups, then of their Order
  // (their place in the chart's list when it is -1).
  struct TKeyed {
    Integer Group, Order, Index;
    TCustomChartSeries* Series;
  };
  std::vector<TKeyed> keyed;
  for (std::size_t i = 0; i < ASeries.size(); ++i) {
    auto* cs = dynamic_cast<TCustomChartSeries*>(ASeries[i]);
    if (!cs || !cs->Active() || !cs->ShowInLegend() || !cs->Legend()->Visible()) continue;
    const Integer order = cs->Legend()->Order >= 0 ? cs->Legend()->Order : static_cast<Integer>(i);
    keyed.push_back({cs->Legend()->GroupIndex, order, static_cast<Integer>(i), cs});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& A, const TKeyed& B) {
    return A.Group != B.Group ? A.Group < B.Group : A.Order < B.Order;
  });
  for (const TKeyed& k : keyed) {
    std::vector<TCustomChartSeries::TLegendItem> items;
    k.Series->GetLegendItems(items);
    for (auto& item : items) layout.Lines.push_back({k.Series, item.Text, item.Color, item.Index, item.Brush});
  }
  if (ALegend->Inverted) std::reverse(layout.Lines.begin(), layout.Lines.end());
  if (layout.Lines.empty()) return layout;
  Integer textW = 0, lineH = 0;
  for (const auto& line : layout.Lines) {
    const TChartText text(c, ALegend->Font(), line.Text.empty() ? AnsiString(" ") : line.Text, ALegend->TextFormat);
    textW = std::max<Integer>(textW, text.Size().cx);
    lineH = std::max<Integer>(lineH, text.Size().cy);
  }
  const Integer n = static_cast<Integer>(layout.Lines.size());
  const Integer columns = std::clamp(ALegend->ColumnCount, 1, n);
  const Integer rows = (n + columns - 1) / columns;
  layout.Columns = columns, layout.Rows = rows;
  layout.CellWidth = symbolWidth + spacing + textW;
  layout.LineHeight = lineH;
  const Integer w = 2 * marginX + columns * layout.CellWidth + (columns - 1) * spacing;
  const Integer h = 2 * marginY + rows * (lineH + spacing) - spacing;
  const TLegendAlignment a = ALegend->Alignment;
  const bool left = a == laTopLeft || a == laCenterLeft || a == laBottomLeft;
  const bool right = a == laTopRight || a == laCenterRight || a == laBottomRight;
  Integer top = r.Top;
  if (a == laCenterLeft || a == laCenterRight) top = (r.Top + r.Bottom - h) / 2;
  if (a == laBottomLeft || a == laBottomRight) top = r.Bottom - h;
  // In the side bar the legend takes its room from the rest; otherwise it
  // lies over the plot at the same place, which keeps its room.
  const bool sidebar = ALegend->UseSidebar;
  if (right) {
    layout.Rect = {r.Right - w, top, r.Right, top + h};
    if (sidebar) r.Right -= w + spacing * 2;
  } else if (left) {
    layout.Rect = {r.Left, top, r.Left + w, top + h};
    if (sidebar) r.Left += w + spacing * 2;
  } else if (a == laTopCenter) {
    layout.Rect = {(r.Left + r.Right - w) / 2, r.Top, (r.Left + r.Right + w) / 2, r.Top + h};
    if (sidebar) r.Top += h + spacing * 2;
  } else {
    layout.Rect = {(r.Left + r.Right - w) / 2, r.Bottom - h, (r.Left + r.Right + w) / 2, r.Bottom};
    if (sidebar) r.Bottom -= h + spacing * 2;
  }
  return layout;
}

void DrawLegend(TChartPaintContext& AContext, TChartLegend* ALegend, const TLegendLayout& ALayout, const TRect& APlot) {
  if (ALayout.Lines.empty()) return;
  TCanvas* c = AContext.Canvas;
  const Integer spacing = Reach(ALegend->Spacing), symbolWidth = Reach(ALegend->SymbolWidth);
  const Integer marginX = Reach(ALegend->MarginX), marginY = Reach(ALegend->MarginY);
  TRect rect = ALayout.Rect;
  if (!ALegend->UseSidebar) {
    // Over the plot: inside its corner (or side) of the plot.
    const Integer w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    const TLegendAlignment a = ALegend->Alignment;
    const Integer m = spacing;
    Integer x = (APlot.Left + APlot.Right - w) / 2, y = (APlot.Top + APlot.Bottom - h) / 2;
    if (a == laTopLeft || a == laCenterLeft || a == laBottomLeft) x = APlot.Left + m;
    if (a == laTopRight || a == laCenterRight || a == laBottomRight) x = APlot.Right - m - w;
    if (a == laTopLeft || a == laTopCenter || a == laTopRight) y = APlot.Top + m;
    if (a == laBottomLeft || a == laBottomCenter || a == laBottomRight) y = APlot.Bottom - m - h;
    rect = {x, y, x + w, y + h};
  }
  WithTransparency(c, ALegend->Transparency, [&] {
    AContext.SetBrush(ALegend->BackgroundBrush());
    c->Pen()->SetStyle(psClear);
    if (c->Brush()->Style() != bsClear) c->Rectangle(rect);
  });
  AContext.SetPen(ALegend->Frame());
  c->Brush()->SetStyle(bsClear);
  if (ALegend->Frame()->Shows()) c->Rectangle(rect);
  const Integer n = static_cast<Integer>(ALayout.Lines.size());
  for (Integer i = 0; i < n; ++i) {
    // Down the columns one after the other, or along the rows.
    const Integer col = ALegend->ItemFillOrder == lfoColRow ? i / ALayout.Rows : i % ALayout.Columns;
    const Integer row = ALegend->ItemFillOrder == lfoColRow ? i % ALayout.Rows : i / ALayout.Columns;
    const Integer x = rect.Left + marginX + col * (ALayout.CellWidth + spacing);
    const Integer y = rect.Top + marginY + row * (ALayout.LineHeight + spacing);
    const TLegendEntry& line = ALayout.Lines[static_cast<std::size_t>(i)];
    const TRect symbol{x, y + 1, x + symbolWidth, y + ALayout.LineHeight - 1};
    line.Series->DrawLegendSymbol(AContext, symbol, {line.Text, line.Color, line.Index, line.Brush});
    const TChartText text(c, ALegend->Font(), line.Text, ALegend->TextFormat);
    const TSize size = text.Size();
    text.DrawCentred(c, symbol.Right + spacing + size.cx / 2, y + size.cy / 2, taLeftJustify);
  }
}

}  // namespace chart_paint
