// Prepared pages drawn on a target: Cairo (preview, printing, and PDF files
// of pages with add-in views) or the PDF writer of pdfwriter.h (PDF files).
// Texts are laid out by Pango (word wrap, alignment, any script); a text of
// one line, one font and a simple script is shaped without a layout.  One
// unit of the drawing is one pixel of the report (1/96 inch).
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/drawlibs.h"
#include "platform/report/addin.h"
#include "platform/report/pdfwriter.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

constexpr double kTextPad = 2;  // blank space left and right of a memo's text
constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

struct TRgb {
  double r, g, b;
};

TRgb RgbOf(TColor AColor) {
  const LongInt rgb = ColorToRGB(AColor, 0);
  return {(rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0};
}

// The dash pattern of a frame style (no entries: a solid line; a double
// line is two solid ones).
int DashOf(TfrFrameStyle AStyle, double AWidth, double (&ADash)[6]) {
  const double w = std::max(AWidth, 0.5);
  switch (AStyle) {
    case frsDash:
      ADash[0] = 6 * w;
      ADash[1] = 3 * w;
      return 2;
    case frsDot:
      ADash[0] = w;
      ADash[1] = 2 * w;
      return 2;
    case frsDashDot:
    case frsDashDotDot: {
      ADash[0] = 6 * w;
      ADash[1] = 2 * w;
      const int dots = AStyle == frsDashDot ? 1 : 2;
      for (int i = 0; i < dots; ++i) {
        ADash[2 + 2 * i] = w;
        ADash[3 + 2 * i] = 2 * w;
      }
      return 2 + 2 * dots;
    }
    default:
      return 0;
  }
}

// A memo's text as it is laid out (a part of it: ATextPart): without the
// line ends at its end, with the soft hyphens of WordBreak.
// A NUL (which would end the layout's text), a half of a surrogate pair
// and each byte of no well-formed UTF-8 sequence are shown as U+FFFD, as
// the HTML export writes them.
AnsiString ShownText(const TfrMemoView* M, AnsiString ATextPart) {
  while (!ATextPart.empty() && (ATextPart.back() == '\n' || ATextPart.back() == '\r')) ATextPart.pop_back();
  ATextPart = Utf8Replaced(ATextPart);
  for (std::size_t at = 0; (at = ATextPart.find('\0', at)) != AnsiString::npos;)
    ATextPart.replace(at, 1, kReplacementChar);
  if (!ATextPart.empty() && M->WordWrap && M->WordBreak) ATextPart = vp_detail::frHyphenate(ATextPart);
  return ATextPart;
}

AnsiString MemoText(const TfrMemoView* M) { return ShownText(M, M->Memo()->Text()); }

// A long text is measured in parts of about this many bytes: its
// paragraphs are laid out each on its own, so the parts' heights add up,
// and a page's cut needs the lines of the page's part only (not all the
// text that follows).
constexpr std::size_t kPartBytes = 8192;

// Where the part of AText from AFrom of at least ABytes ends: at the line
// feed that ends a paragraph (the feed not in the part), or at the end.
std::size_t PartEnd(const AnsiString& AText, std::size_t AFrom, std::size_t ABytes) {
  if (AText.size() - AFrom <= ABytes) return AText.size();
  const std::size_t feed = AText.find('\n', AFrom + ABytes);
  return feed == AnsiString::npos ? AText.size() : feed;
}

AnsiString FontText(const TfrFont& AFont) {
  AnsiString desc = AFont.Name.empty() ? AnsiString("Sans") : AFont.Name;
  desc += ",";
  if (AFont.Bold) desc += " Bold";
  if (AFont.Italic) desc += " Italic";
  desc += ' ' + IntToStr(AFont.Size);
  return desc;
}

double LayoutWidth(const TfrMemoView* M) { return std::max(1.0, M->dx - 2 * kTextPad); }

// Sets a layout up for a memo's text: font, width, wrap, alignment.
void SetupLayout(PangoLayout* layout, const TfrMemoView* M, const AnsiString& text, PangoFontDescription* fd) {
  const auto& L = DrawLibs();
  L.pango_layout_set_font_description(layout, fd);
  L.pango_layout_set_width(layout, M->WordWrap ? static_cast<int>(LayoutWidth(M) * PANGO_SCALE) : -1);
  L.pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  L.pango_layout_set_alignment(layout, M->Alignment == taCenter         ? PANGO_ALIGN_CENTER
                                       : M->Alignment == taRightJustify ? PANGO_ALIGN_RIGHT
                                                                        : PANGO_ALIGN_LEFT);
  if (M->Font.Underline) {
    PangoAttrList* attrs = L.pango_attr_list_new();
    L.pango_attr_list_insert(attrs, L.pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    L.pango_layout_set_attributes(layout, attrs);
    L.pango_attr_list_unref(attrs);
  } else {
    L.pango_layout_set_attributes(layout, nullptr);
  }
  L.pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
}

// Glyphs keep the font's own advances (not rounded to whole pixels): the
// text scales as the page does, and the PDF places a run of glyphs with no
// adjustments between them.
void KeepAdvances(PangoContext* AContext) {
  DrawLibs().pango_context_set_round_glyph_positions(AContext, false);
}

// A layout for memo texts on cr.
PangoLayout* NewLayout(cairo_t* cr) {
  const auto& L = DrawLibs();
  PangoLayout* layout = L.pango_cairo_create_layout(cr);
  KeepAdvances(L.pango_layout_get_context(layout));
  L.pango_layout_context_changed(layout);
  return layout;
}

// The layout of a memo's text (AShown, as ShownText gives it) on its own
// (nil for an empty text).
PangoLayout* MemoLayout(cairo_t* cr, const TfrMemoView* M, const AnsiString& AShown) {
  const auto& L = DrawLibs();
  const AnsiString& text = AShown;
  if (text.empty()) return nullptr;
  PangoLayout* layout = NewLayout(cr);
  PangoFontDescription* fd = L.pango_font_description_from_string(FontText(M->Font).c_str());
  SetupLayout(layout, M, text, fd);
  L.pango_font_description_free(fd);
  return layout;
}

// Font descriptions by their text, kept while a target lives.
class TFontDescriptions {
 public:
  TFontDescriptions() = default;
  TFontDescriptions(const TFontDescriptions&) = delete;
  TFontDescriptions& operator=(const TFontDescriptions&) = delete;
  ~TFontDescriptions() {
    for (auto& f : FItems) DrawLibs().pango_font_description_free(f.second);
  }
  PangoFontDescription* Get(const AnsiString& ADesc) {
    for (auto& f : FItems)
      if (f.first == ADesc) return f.second;
    return FItems.emplace_back(ADesc, DrawLibs().pango_font_description_from_string(ADesc.c_str())).second;
  }

 private:
  std::vector<std::pair<AnsiString, PangoFontDescription*>> FItems;
};

// Where a memo's text of tw x th pixels goes and whether it must be clipped
// to the memo (only when it goes beyond it).
struct TTextPlace {
  double x, y;
  bool clip;
};

TTextPlace PlaceText(const TfrMemoView* M, int tw, int th) {
  double x = M->x + kTextPad;
  if (!M->WordWrap) {
    if (M->Alignment == taCenter)
      x = M->x + (M->dx - tw) / 2.0;
    else if (M->Alignment == taRightJustify)
      x = M->x + M->dx - kTextPad - tw;
  }
  double y = M->y + 1;
  if (M->Layout == TfrTextLayout::Center)
    y = M->y + (M->dy - th) / 2.0;
  else if (M->Layout == TfrTextLayout::Bottom)
    y = M->y + M->dy - th - 1;
  const bool clip = x < M->x || y < M->y || x + tw > M->x + M->dx || y + th > M->y + M->dy;
  return {x, y, clip};
}

// A decoded picture and where it goes: scaled (sx, sy) with its top left
// corner at (ox, oy).
struct TPicture {
  GdkPixbufLoader* Loader = nullptr;
  GdkPixbuf* Pixbuf = nullptr;
  int Width = 0, Height = 0, Channels = 0, Stride = 0;
  bool Alpha = false;
  const guchar* Pixels = nullptr;
  double ox = 0, oy = 0, sx = 1, sy = 1;

  explicit TPicture(const TfrPictureView* P) {
    if (P->PictureData.empty() || P->dx <= 0 || P->dy <= 0) return;
    const auto& L = DrawLibs();
    Loader = L.gdk_pixbuf_loader_new();
    const bool ok = L.gdk_pixbuf_loader_write(Loader, reinterpret_cast<const guchar*>(P->PictureData.data()),
                                              P->PictureData.size(), nullptr);
    L.gdk_pixbuf_loader_close(Loader, nullptr);
    Pixbuf = ok ? L.gdk_pixbuf_loader_get_pixbuf(Loader) : nullptr;
    if (!Pixbuf) return;
    Width = L.gdk_pixbuf_get_width(Pixbuf);
    Height = L.gdk_pixbuf_get_height(Pixbuf);
    Channels = L.gdk_pixbuf_get_n_channels(Pixbuf);
    Stride = L.gdk_pixbuf_get_rowstride(Pixbuf);
    Alpha = L.gdk_pixbuf_get_has_alpha(Pixbuf) && Channels >= 4;
    Pixels = L.gdk_pixbuf_get_pixels(Pixbuf);
    if (Width <= 0 || Height <= 0 || !Pixels) {
      Pixbuf = nullptr;
      return;
    }
    sx = static_cast<double>(P->dx) / Width;
    sy = static_cast<double>(P->dy) / Height;
    if (P->KeepAspect) sx = sy = std::min(sx, sy);
    ox = P->x;
    oy = P->y;
    if (P->Centered) {
      ox += (P->dx - Width * sx) / 2;
      oy += (P->dy - Height * sy) / 2;
    }
  }
  ~TPicture() {
    if (Loader) DrawLibs().g_object_unref(Loader);
  }
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
};

void DrawViews(vp_detail::TfrDrawTarget& T, const TfrPreparedPage& APage) {
  for (const auto& v : APage.Views)
    if (v->Visible) v->Draw(T);
  T.StrokeFrames();
}

// Drawing on a Cairo context; one layout for the texts, the fonts by their
// descriptions.
class TCairoTarget : public vp_detail::TfrDrawTarget {
 public:
  explicit TCairoTarget(cairo_t* ACairo) : cr(ACairo) {}
  ~TCairoTarget() override {
    if (FLayout) DrawLibs().g_object_unref(FLayout);
  }
  TCairoTarget(const TCairoTarget&) = delete;
  TCairoTarget& operator=(const TCairoTarget&) = delete;

  void LineStyle(double AWidth, const double* ADash, int ACount) override {
    const auto& L = DrawLibs();
    L.cairo_set_line_width(cr, AWidth);
    L.cairo_set_dash(cr, ADash, ACount, 0);
  }
  void NewPath() override { DrawLibs().cairo_new_path(cr); }
  void MoveTo(double AX, double AY) override { DrawLibs().cairo_move_to(cr, AX, AY); }
  void LineTo(double AX, double AY) override { DrawLibs().cairo_line_to(cr, AX, AY); }
  void Rectangle(double AX, double AY, double AWidth, double AHeight) override {
    DrawLibs().cairo_rectangle(cr, AX, AY, AWidth, AHeight);
  }
  void Arc(double AX, double AY, double ARadius, double A1, double A2) override {
    DrawLibs().cairo_arc(cr, AX, AY, ARadius, A1, A2);
  }
  void Ellipse(double AX, double AY, double AWidth, double AHeight) override {
    const auto& L = DrawLibs();
    L.cairo_save(cr);
    L.cairo_translate(cr, AX + AWidth / 2, AY + AHeight / 2);
    L.cairo_scale(cr, std::max(AWidth / 2, 0.01), std::max(AHeight / 2, 0.01));
    L.cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    L.cairo_restore(cr);
  }
  void ClosePath() override { DrawLibs().cairo_close_path(cr); }
  void Stroke(TColor AColor) override {
    SetColor(AColor);
    DrawLibs().cairo_stroke(cr);
  }
  void Fill(TColor AColor) override {
    SetColor(AColor);
    DrawLibs().cairo_fill(cr);
  }
  void FillStroke(TColor AFill, TColor AStroke) override {
    SetColor(AFill);
    DrawLibs().cairo_fill_preserve(cr);
    Stroke(AStroke);
  }

  void Text(const TfrMemoView* M) override {
    const auto& L = DrawLibs();
    const AnsiString text = MemoText(M);
    if (text.empty()) return;
    if (!FLayout) FLayout = NewLayout(cr);
    SetupLayout(FLayout, M, text, FFonts.Get(FontText(M->Font)));
    int tw = 0, th = 0;
    L.pango_layout_get_pixel_size(FLayout, &tw, &th);
    const TTextPlace at = PlaceText(M, tw, th);
    if (at.clip) {
      L.cairo_save(cr);
      L.cairo_rectangle(cr, M->x, M->y, M->dx, M->dy);
      L.cairo_clip(cr);
    }
    SetColor(M->Font.Color);
    L.cairo_move_to(cr, at.x, at.y);
    L.pango_cairo_show_layout(cr, FLayout);
    if (at.clip) L.cairo_restore(cr);
  }

  void Picture(const TfrPictureView* P) override {
    const TPicture pic(P);
    if (!pic.Pixbuf) return;
    const auto& L = DrawLibs();
    const int w = pic.Width, h = pic.Height, channels = pic.Channels, stride = pic.Stride;
    const bool alpha = pic.Alpha;
    const guchar* src = pic.Pixels;
    cairo_surface_t* img = L.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* dst = L.cairo_image_surface_get_data(img);
    const int dstride = L.cairo_image_surface_get_stride(img);
    if (dst) {
      L.cairo_surface_flush(img);
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
          const guchar* s = src + row * stride + col * channels;
          const unsigned a = alpha ? s[3] : 255;
          auto* d = reinterpret_cast<uint32_t*>(dst + row * dstride) + col;
          *d = (a << 24) | ((s[0] * a / 255) << 16) | ((s[1] * a / 255) << 8) | (s[2] * a / 255);
        }
      L.cairo_surface_mark_dirty(img);
      L.cairo_save(cr);
      L.cairo_rectangle(cr, P->x, P->y, P->dx, P->dy);
      L.cairo_clip(cr);
      L.cairo_translate(cr, pic.ox, pic.oy);
      L.cairo_scale(cr, pic.sx, pic.sy);
      L.cairo_set_source_surface(cr, img, 0, 0);
      L.cairo_paint(cr);
      L.cairo_restore(cr);
    }
    L.cairo_surface_destroy(img);
  }

  void AddIn(const TfrAddInView* V) override { vp_detail::frDrawAddInView(cr, const_cast<TfrAddInView*>(V)); }

 private:
  void SetColor(TColor AColor) {
    const TRgb c = RgbOf(AColor);
    DrawLibs().cairo_set_source_rgb(cr, c.r, c.g, c.b);
  }

  cairo_t* const cr;
  PangoLayout* FLayout = nullptr;
  TFontDescriptions FFonts;
};

// The script of a character as far as the short path for texts knows it:
// 0 for none of its business (controls, marks, other scripts).
enum TSimpleScript { kssOther, kssCommon, kssLatin, kssCyrillic };

TSimpleScript SimpleScript(uint32_t c) {
  if (c < 0x80) {
    if (c < 0x20 || c == 0x7F) return kssOther;
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? kssLatin : kssCommon;
  }
  if (c < 0xA0) return kssOther;
  if (c < 0xC0) return c == 0xAD ? kssOther : (c == 0xAA || c == 0xBA) ? kssLatin : kssCommon;
  if (c < 0x250) return (c == 0xD7 || c == 0xF7) ? kssCommon : kssLatin;
  if (c >= 0x400 && c < 0x500) return (c >= 0x483 && c <= 0x489) ? kssOther : kssCyrillic;
  if ((c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20BF) ||
      c == 0x2116 || c == 0x2122)
    return kssCommon;
  return kssOther;
}

// The characters of a UTF-8 text; false for a malformed one.
bool DecodeUtf8(const AnsiString& AText, std::vector<uint32_t>& AChars) {
  AChars.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(AText.data());
  const auto* e = p + AText.size();
  while (p < e) {
    uint32_t c = *p++;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return false;
    c &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
    for (; more; --more) {
      if (p == e || (*p & 0xC0) != 0x80) return false;
      c = (c << 6) | (*p++ & 0x3F);
    }
    AChars.push_back(c);
  }
  return true;
}

// Drawing into the PDF writer.  Texts go through a Pango layout and their
// runs' glyphs to the writer; a text that fits on one line, in one font, of
// one simple script (Latin or Cyrillic with the common signs), with no
// underline, is shaped straight, as the layout would shape it.
class TPdfTarget : public vp_detail::TfrDrawTarget {
 public:
  explicit TPdfTarget(TPdfWriter& AWriter) : W(AWriter) {
    const auto& L = DrawLibs();
    FContext = L.pango_font_map_create_context(L.pango_cairo_font_map_get_default());
    // What Cairo's PDF surface asks of the fonts: outlines as drawn,
    // advances unhinted.
    cairo_font_options_t* options = L.cairo_font_options_create();
    L.cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    L.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    L.pango_cairo_context_set_font_options(FContext, options);
    L.cairo_font_options_destroy(options);
    KeepAdvances(FContext);
    FLayout = L.pango_layout_new(FContext);
  }
  ~TPdfTarget() override {
    const auto& L = DrawLibs();
    for (auto& f : FFontSets) L.g_object_unref(f.Set);
    L.g_object_unref(FLayout);
    L.g_object_unref(FContext);
  }
  TPdfTarget(const TPdfTarget&) = delete;
  TPdfTarget& operator=(const TPdfTarget&) = delete;

  void LineStyle(double AWidth, const double* ADash, int ACount) override {
    W.SetLineWidth(AWidth);
    if (ACount || FDashed) W.SetDash(ADash, ACount);
    FDashed = ACount > 0;
  }
  void NewPath() override { W.NewPath(); }
  void MoveTo(double AX, double AY) override { W.MoveTo(AX, AY); }
  void LineTo(double AX, double AY) override { W.LineTo(AX, AY); }
  void Rectangle(double AX, double AY, double AWidth, double AHeight) override {
    W.Rectangle(AX, AY, AWidth, AHeight);
  }
  void Arc(double AX, double AY, double ARadius, double A1, double A2) override { W.Arc(AX, AY, ARadius, A1, A2); }
  void Ellipse(double AX, double AY, double AWidth, double AHeight) override {
    const double rx = std::max(AWidth / 2, 0.01), ry = std::max(AHeight / 2, 0.01);
    const double cx = AX + AWidth / 2, cy = AY + AHeight / 2, k = 0.5522847498;
    W.MoveTo(cx + rx, cy);
    W.CurveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    W.CurveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    W.CurveTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    W.CurveTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    W.ClosePath();
  }
  void ClosePath() override { W.ClosePath(); }
  void Stroke(TColor AColor) override {
    const TRgb c = RgbOf(AColor);
    W.SetStrokeColor(c.r, c.g, c.b);
    W.Stroke();
  }
  void Fill(TColor AColor) override {
    const TRgb c = RgbOf(AColor);
    W.SetFillColor(c.r, c.g, c.b);
    W.Fill();
  }
  void FillStroke(TColor AFill, TColor AStroke) override {
    const TRgb f = RgbOf(AFill), s = RgbOf(AStroke);
    W.SetFillColor(f.r, f.g, f.b);
    W.SetStrokeColor(s.r, s.g, s.b);
    W.FillStroke();
  }

  void Text(const TfrMemoView* M) override {
    const AnsiString text = MemoText(M);
    if (text.empty()) return;
    PangoFontDescription* fd = FFonts.Get(FontText(M->Font));
    if (TShaped shaped; Shape(M, text, fd, shaped)) {
      const TTextPlace at = PlaceText(M, shaped.Width, shaped.Height);
      BeginText(M, at);
      W.ShowGlyphs(shaped.Font, at.x + shaped.X, at.y + shaped.Baseline, shaped.Glyphs, text.data(),
                   static_cast<int>(text.size()), at.clip ? FClip : nullptr);
      EndText(at);
      return;
    }
    const auto& L = DrawLibs();
    SetupLayout(FLayout, M, text, fd);
    int tw = 0, th = 0;
    L.pango_layout_get_pixel_size(FLayout, &tw, &th);
    const TTextPlace at = PlaceText(M, tw, th);
    BeginText(M, at);
    const char* all = L.pango_layout_get_text(FLayout);
    PangoLayoutIter* it = L.pango_layout_get_iter(FLayout);
    do {
      PangoLayoutRun* run = L.pango_layout_iter_get_run_readonly(it);
      if (!run) continue;
      PangoRectangle logical;
      L.pango_layout_iter_get_run_extents(it, nullptr, &logical);
      const double x = at.x + logical.x / static_cast<double>(PANGO_SCALE);
      const double y = at.y + L.pango_layout_iter_get_baseline(it) / static_cast<double>(PANGO_SCALE);
      PangoFont* font = run->item->analysis.font;
      W.ShowGlyphs(font, x, y, run->glyphs, all + run->item->offset, run->item->length, at.clip ? FClip : nullptr);
      if (M->Font.Underline) {
        PangoFontMetrics* metrics = L.pango_font_get_metrics(font, run->item->analysis.language);
        const double pos = L.pango_font_metrics_get_underline_position(metrics) / static_cast<double>(PANGO_SCALE);
        const double thick =
            L.pango_font_metrics_get_underline_thickness(metrics) / static_cast<double>(PANGO_SCALE);
        L.pango_font_metrics_unref(metrics);
        W.NewPath();
        W.Rectangle(x, y - pos, logical.width / static_cast<double>(PANGO_SCALE), thick);
        W.Fill();
      }
    } while (L.pango_layout_iter_next_run(it));
    L.pango_layout_iter_free(it);
    EndText(at);
  }

  void Picture(const TfrPictureView* P) override {
    const TPicture pic(P);
    if (!pic.Pixbuf) return;
    const int w = pic.Width, h = pic.Height, channels = pic.Channels, stride = pic.Stride;
    const bool hasAlpha = pic.Alpha;
    const guchar* src = pic.Pixels;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3), alpha;
    if (hasAlpha) alpha.resize(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const guchar* s = src + row * stride + col * channels;
        const size_t i = static_cast<size_t>(row) * w + col;
        rgb[3 * i] = s[0];
        rgb[3 * i + 1] = channels >= 3 ? s[1] : s[0];
        rgb[3 * i + 2] = channels >= 3 ? s[2] : s[0];
        if (hasAlpha) alpha[i] = s[3];
      }
    W.Save();
    W.NewPath();
    W.Rectangle(P->x, P->y, P->dx, P->dy);
    W.Clip();
    W.Image(rgb, hasAlpha ? &alpha : nullptr, w, h, pic.ox, pic.oy, w * pic.sx, h * pic.sy);
    W.Restore();
  }

  void AddIn(const TfrAddInView*) override {}  // pages with add-in views go to Cairo

  // A text shaped straight: its glyphs in one font, the pixel size of its
  // layout, the start of the line and its baseline from the layout's top
  // left corner.
  struct TShaped {
    PangoGlyphString* Glyphs = nullptr;
    PangoFont* Font = nullptr;
    int Width = 0, Height = 0;
    double X = 0, Baseline = 0;
    TShaped() = default;
    TShaped(const TShaped&) = delete;
    TShaped& operator=(const TShaped&) = delete;
    ~TShaped() {
      if (Glyphs) DrawLibs().pango_glyph_string_free(Glyphs);
    }
  };

  // Shapes a memo's text the way its layout would, when it can: one line,
  // one font, one simple script, no underline.
  bool Shape(const TfrMemoView* M, const AnsiString& AText, PangoFontDescription* AFont, TShaped& AOut) {
    if (M->Font.Underline || AText.size() > 1000 || !DecodeUtf8(AText, FChars) || FChars.empty()) return false;
    TSimpleScript script = kssCommon;
    for (uint32_t c : FChars) {
      const TSimpleScript s = SimpleScript(c);
      if (s == kssOther) return false;
      if (s == kssCommon) continue;
      if (script != kssCommon && script != s) return false;
      script = s;
    }
    const auto& L = DrawLibs();
    const PangoScript pscript = script == kssLatin      ? PANGO_SCRIPT_LATIN
                                : script == kssCyrillic ? PANGO_SCRIPT_CYRILLIC
                                                        : PANGO_SCRIPT_COMMON;
    // The language Pango gives a run of that script in this context.
    PangoLanguage* lang = L.pango_context_get_language(FContext);
    if (!lang || !L.pango_language_includes_script(lang, pscript)) {
      lang = L.pango_script_get_sample_language(pscript);
      if (!lang) lang = L.pango_language_from_string("xx");
    }
    TFontSet& set = FontSet(AFont, lang);
    PangoFont* font = nullptr;
    for (uint32_t c : FChars) {
      PangoFont* f = set.FontFor(c);
      if (!f || (font && f != font)) return false;
      font = f;
    }
    PangoItem* item = L.pango_item_new();
    item->offset = 0;
    item->length = static_cast<int>(AText.size());
    item->num_chars = static_cast<int>(FChars.size());
    item->analysis.font = font;
    (L.g_object_ref)(font);
    item->analysis.level = 0;
    item->analysis.gravity = PANGO_GRAVITY_SOUTH;
    item->analysis.flags = 0;
    item->analysis.script = pscript;
    item->analysis.language = lang;
    item->analysis.extra_attrs = nullptr;
    AOut.Glyphs = L.pango_glyph_string_new();
    L.pango_shape_item(item, AText.data(), static_cast<int>(AText.size()), nullptr, AOut.Glyphs,
                       PANGO_SHAPE_NONE);
    L.pango_item_free(item);
    PangoRectangle logical;
    L.pango_glyph_string_extents(AOut.Glyphs, font, nullptr, &logical);
    int offset = 0;
    if (M->WordWrap) {
      const int width = static_cast<int>(LayoutWidth(M) * PANGO_SCALE);
      if (logical.width >= width) return false;  // it would wrap
      if (M->Alignment == taRightJustify)
        offset = width - logical.width;
      else if (M->Alignment == taCenter) {
        offset = (width - logical.width) / 2;
        if (((width | logical.width) & (PANGO_SCALE - 1)) == 0) offset = PANGO_UNITS_ROUND(offset);
      }
    }
    AOut.Font = font;
    const int left = PANGO_PIXELS_FLOOR(offset);
    AOut.Width = PANGO_PIXELS_CEIL(offset + logical.width) - left;
    AOut.Height = PANGO_PIXELS_CEIL(logical.height);
    AOut.X = offset / static_cast<double>(PANGO_SCALE);
    AOut.Baseline = -logical.y / static_cast<double>(PANGO_SCALE);
    return true;
  }

  // The layout of a memo's text, as Text lays it out when it cannot shape
  // it straight.
  PangoLayout* Layout(const TfrMemoView* M, const AnsiString& AText) {
    SetupLayout(FLayout, M, AText, FFonts.Get(FontText(M->Font)));
    return FLayout;
  }
  PangoFontDescription* FontDescription(const TfrMemoView* M) { return FFonts.Get(FontText(M->Font)); }

 private:
  // The fonts of a description for a language, and which of them each
  // character takes.
  struct TFontSet {
    PangoFontset* Set;
    PangoFontDescription* Desc;
    PangoLanguage* Lang;
    std::unordered_map<uint32_t, PangoFont*> Chars;  // borrowed: the set keeps them
    PangoFont* FontFor(uint32_t c) {
      auto found = Chars.find(c);
      if (found != Chars.end()) return found->second;
      PangoFont* f = DrawLibs().pango_fontset_get_font(Set, c);
      if (f) DrawLibs().g_object_unref(f);
      return Chars.emplace(c, f).first->second;
    }
  };

  TFontSet& FontSet(PangoFontDescription* ADesc, PangoLanguage* ALang) {
    for (auto& f : FFontSets)
      if (f.Desc == ADesc && f.Lang == ALang) return f;
    PangoFontset* set = DrawLibs().pango_context_load_fontset(FContext, ADesc, ALang);
    return FFontSets.emplace_back(TFontSet{set, ADesc, ALang, {}});
  }

  void BeginText(const TfrMemoView* M, const TTextPlace& AAt) {
    if (AAt.clip) {
      W.Save();
      W.NewPath();
      W.Rectangle(M->x, M->y, M->dx, M->dy);
      W.Clip();
      FClip[0] = M->x;
      FClip[1] = M->y;
      FClip[2] = M->x + M->dx;
      FClip[3] = M->y + M->dy;
    }
    const TRgb c = RgbOf(M->Font.Color);
    W.SetFillColor(c.r, c.g, c.b);
  }
  void EndText(const TTextPlace& AAt) {
    if (AAt.clip) W.Restore();
  }

  TPdfWriter& W;
  PangoContext* FContext = nullptr;
  PangoLayout* FLayout = nullptr;
  TFontDescriptions FFonts;
  std::vector<TFontSet> FFontSets;
  std::vector<uint32_t> FChars;
  double FClip[4] = {};  // the memo a clipped text is clipped to
  bool FDashed = false;
};

}  // namespace

Integer vp_detail::frCompareShaping(const TfrMemoView* AMemo, AnsiString& ADifference) {
  const auto& L = DrawLibs();
  ADifference.clear();
  const AnsiString text = MemoText(AMemo);
  if (text.empty()) return -1;
  TPdfWriter unused;
  TPdfTarget target(unused);
  TPdfTarget::TShaped shaped;
  if (!target.Shape(AMemo, text, target.FontDescription(AMemo), shaped)) return -1;
  PangoLayout* layout = target.Layout(AMemo, text);
  int tw = 0, th = 0;
  L.pango_layout_get_pixel_size(layout, &tw, &th);
  auto differ = [&](const char* AWhat, double AOurs, double APango) {
    if (ADifference.empty() && std::abs(AOurs - APango) > 1e-9)
      ADifference = Format("%s: %g, the layout's %g", {AWhat, AOurs, APango});
  };
  differ("width", shaped.Width, tw);
  differ("height", shaped.Height, th);
  PangoLayoutIter* it = L.pango_layout_get_iter(layout);
  PangoLayoutRun* run = L.pango_layout_iter_get_run_readonly(it);
  if (!run) {
    ADifference = "the layout has no run";
  } else {
    PangoRectangle logical;
    L.pango_layout_iter_get_run_extents(it, nullptr, &logical);
    differ("x", shaped.X, logical.x / static_cast<double>(PANGO_SCALE));
    differ("baseline", shaped.Baseline, L.pango_layout_iter_get_baseline(it) / static_cast<double>(PANGO_SCALE));
    if (run->item->analysis.font != shaped.Font && ADifference.empty()) ADifference = "another font";
    differ("glyphs", shaped.Glyphs->num_glyphs, run->glyphs->num_glyphs);
    for (int i = 0; ADifference.empty() && i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo &a = shaped.Glyphs->glyphs[i], &b = run->glyphs->glyphs[i];
      differ("glyph", a.glyph, b.glyph);
      differ("advance", a.geometry.width, b.geometry.width);
      differ("x offset", a.geometry.x_offset, b.geometry.x_offset);
      differ("y offset", a.geometry.y_offset, b.geometry.y_offset);
      differ("cluster", shaped.Glyphs->log_clusters[i], run->glyphs->log_clusters[i]);
    }
    if (ADifference.empty() && L.pango_layout_iter_next_run(it) && L.pango_layout_iter_get_run_readonly(it))
      ADifference = "the layout has more runs";
  }
  L.pango_layout_iter_free(it);
  return ADifference.empty() ? 0 : 1;
}

Integer vp_detail::frTextHeight(const TfrMemoView* AMemo) {
  const auto& L = DrawLibs();
  cairo_surface_t* surface = L.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = L.cairo_create(surface);
  AnsiString text = AMemo->Memo()->Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The heights of the parts (whole paragraphs each), in Pango's units.
  Int64 units = 0;
  bool any = false;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = PartEnd(text, from, kPartBytes);
    AnsiString part = text.substr(from, end - from);
    if (!part.empty() && part.back() == '\r') part.pop_back();
    // An empty part (a paragraph without text) is one line high: a blank.
    if (PangoLayout* layout = MemoLayout(cr, AMemo, part.empty() ? AnsiString(" ") : ShownText(AMemo, part))) {
      // The bottom of its last line.
      PangoLayoutIter* it = L.pango_layout_get_iter(layout);
      int top = 0, bottom = 0;
      do L.pango_layout_iter_get_line_yrange(it, &top, &bottom);
      while (L.pango_layout_iter_next_line(it));
      L.pango_layout_iter_free(it);
      units += bottom;
      any = true;
      L.g_object_unref(layout);
    }
    from = end + 1;
  }
  L.cairo_destroy(cr);
  L.cairo_surface_destroy(surface);
  return any ? static_cast<Integer>(PANGO_PIXELS_CEIL(units)) + 2 : 0;
}

std::size_t vp_detail::frFittingText(const TfrMemoView* AMemo, Integer AHeight, Integer* ARestTop) {
  const auto& L = DrawLibs();
  const AnsiString text = AMemo->Memo()->Text();
  cairo_surface_t* surface = L.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = L.cairo_create(surface);
  std::size_t fit = text.size();
  if (ARestTop) *ARestTop = 0;
  // The lines of a first part of whole paragraphs are those of the whole
  // text: the part grows until a line in it does not fit, or it is all.
  for (std::size_t bytes = kPartBytes;; bytes *= 4) {
    const std::size_t end = PartEnd(text, 0, bytes);
    const AnsiString part = text.substr(0, end);
    const AnsiString shown = ShownText(AMemo, part);
    PangoLayout* layout = MemoLayout(cr, AMemo, shown);
    if (!layout) break;
    // Where the first line that does not fit starts in the laid out text.
    std::size_t laidOut = AnsiString::npos;
    PangoLayoutIter* it = L.pango_layout_get_iter(layout);
    do {
      int top = 0, bottom = 0;
      L.pango_layout_iter_get_line_yrange(it, &top, &bottom);
      if (PANGO_PIXELS_CEIL(bottom) + 2 > AHeight) {
        laidOut = static_cast<std::size_t>(L.pango_layout_iter_get_line_readonly(it)->start_index);
        if (ARestTop) *ARestTop = PANGO_PIXELS_FLOOR(top);
        break;
      }
    } while (L.pango_layout_iter_next_line(it));
    L.pango_layout_iter_free(it);
    L.g_object_unref(layout);
    if (laidOut != AnsiString::npos) {
      // The laid out text may hold soft hyphens that the memo's has not,
      // and U+FFFD for a NUL or a byte of no UTF-8 sequence (one byte of the
      // memo's) or for a half of a surrogate pair (three).
      std::size_t i = 0, j = 0;
      while (j < laidOut && j < shown.size() && i < part.size()) {
        if (shown.compare(j, 2, "\xC2\xAD") == 0 && part.compare(i, 2, "\xC2\xAD") != 0) {
          j += 2;
          continue;
        }
        if (shown.compare(j, 3, kReplacementChar) == 0 && part.compare(i, 3, kReplacementChar) != 0) {
          const bool half = part.size() - i >= 3 && static_cast<unsigned char>(part[i]) == 0xED &&
                            (static_cast<unsigned char>(part[i + 1]) & 0xE0) == 0xA0 &&
                            (static_cast<unsigned char>(part[i + 2]) & 0xC0) == 0x80;
          i += half ? 3 : 1;
          j += 3;
          continue;
        }
        ++i;
        ++j;
      }
      fit = std::min(i, text.size());
      break;
    }
    if (end == text.size()) break;
  }
  L.cairo_destroy(cr);
  L.cairo_surface_destroy(surface);
  return fit;
}

void vp_detail::TfrDrawTarget::StyledLine(double AWidth, TfrFrameStyle AStyle) {
  double dash[6] = {};
  const int n = DashOf(AStyle, AWidth, dash);
  LineStyle(std::max(AWidth, 0.5), dash, n);
}

void vp_detail::TfrDrawTarget::StyledSegment(double AX0, double AY0, double AX1, double AY1, double AWidth,
                                             TfrFrameStyle AStyle, TColor AColor) {
  const double w = std::max(AWidth, 0.5);
  StyledLine(w, AStyle);
  NewPath();
  if (AStyle == frsDouble) {
    // Two lines of the width, one width apart, either side of the line.
    const double len = std::hypot(AX1 - AX0, AY1 - AY0);
    const double nx = len > 0 ? -(AY1 - AY0) / len * w : 0, ny = len > 0 ? (AX1 - AX0) / len * w : w;
    for (const double k : {-1.0, 1.0}) {
      MoveTo(AX0 + k * nx, AY0 + k * ny);
      LineTo(AX1 + k * nx, AY1 + k * ny);
    }
  } else {
    MoveTo(AX0, AY0);
    LineTo(AX1, AY1);
  }
  Stroke(AColor);
}

void vp_detail::TfrDrawTarget::StyledOutline(const std::function<void()>& APath, double AWidth, TfrFrameStyle AStyle,
                                             TColor AFill, TColor AColor) {
  const double w = std::max(AWidth, 0.5);
  APath();
  if (AStyle == frsDouble) {
    // A line three widths wide with its middle width in the fill: two lines.
    LineStyle(3 * w, nullptr, 0);
    if (AFill != clNone)
      FillStroke(AFill, AColor);
    else
      Stroke(AColor);
    APath();
    LineStyle(w, nullptr, 0);
    Stroke(AFill != clNone ? AFill : clWhite);
    return;
  }
  StyledLine(w, AStyle);
  if (AFill != clNone)
    FillStroke(AFill, AColor);
  else
    Stroke(AColor);
}

void vp_detail::TfrDrawTarget::RoundRectPath(double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  NewPath();
  Arc(x + w - r, y + r, r, -M_PI / 2, 0);
  Arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  Arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  Arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  ClosePath();
}

void vp_detail::TfrDrawTarget::Frame(const TfrView* V) {
  if (V->Frames.Bits() == 0 || V->FrameWidth <= 0) return;
  TFrameGroup* g = nullptr;
  for (TFrameGroup& each : FFrames)
    if (each.Color == V->FrameColor && each.Width == V->FrameWidth && each.Style == V->FrameStyle) g = &each;
  if (!g) g = &FFrames.emplace_back(TFrameGroup{V->FrameColor, V->FrameWidth, V->FrameStyle, {}});
  const double x0 = V->x, y0 = V->y, x1 = V->x + V->dx, y1 = V->y + V->dy;
  // Each side with the way out of the box (for a double frame).
  if (V->Frames.Contains(frbLeft)) g->Lines.push_back({x0, y0, x0, y1, -1, 0});
  if (V->Frames.Contains(frbTop)) g->Lines.push_back({x0, y0, x1, y0, 0, -1});
  if (V->Frames.Contains(frbRight)) g->Lines.push_back({x1, y0, x1, y1, 1, 0});
  if (V->Frames.Contains(frbBottom)) g->Lines.push_back({x0, y1, x1, y1, 0, 1});
}

void vp_detail::TfrDrawTarget::StrokeFrames() {
  for (const TFrameGroup& g : FFrames) {
    double dash[6] = {};
    const int n = DashOf(g.Style, g.Width, dash);
    LineStyle(g.Width, dash, n);
    NewPath();
    for (const auto& l : g.Lines) {
      if (g.Style != frsDouble) {
        MoveTo(l[0], l[1]);
        LineTo(l[2], l[3]);
        continue;
      }
      // A double frame: a line outside the side, longer by the width at
      // each end to meet the next side's, and one inside, shorter.
      const double w = std::max(g.Width, 0.5), ox = l[4], oy = l[5];
      const double ax = l[2] == l[0] ? 0 : 1, ay = l[3] == l[1] ? 0 : 1;
      for (const double k : {1.0, -1.0}) {
        MoveTo(l[0] + k * (ox * w - ax * w), l[1] + k * (oy * w - ay * w));
        LineTo(l[2] + k * (ox * w + ax * w), l[3] + k * (oy * w + ay * w));
      }
    }
    Stroke(g.Color);
  }
  FFrames.clear();
}

void vp_detail::frDrawView(cairo_t* ACairo, const TfrView* AView) {
  TCairoTarget target(ACairo);
  AView->Draw(target);
  target.StrokeFrames();
}

void vp_detail::frDrawPreparedPage(cairo_t* ACairo, const TfrPreparedPage& APage) {
  TCairoTarget target(ACairo);
  DrawViews(target, APage);
}

void vp_detail::frExportPdfThroughCairo(TfrEMFPages* APages, const AnsiString& AFileName) {
  const auto& L = DrawLibs();
  TfrPreparedPage& first = APages->Pages(0);
  cairo_surface_t* surface = L.cairo_pdf_surface_create(AFileName.c_str(), first.Width * 0.75, first.Height * 0.75);
  if (L.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    L.cairo_surface_destroy(surface);
    RaiseNew<EFCreateError>(Format("Cannot create file \"%s\"", {AFileName}));
  }
  cairo_t* cr = L.cairo_create(surface);
  try {
    for (Integer i = 0; i < APages->Count(); ++i) {
      TfrPreparedPage& page = APages->Pages(i);
      L.cairo_save(cr);
      L.cairo_pdf_surface_set_size(surface, page.Width * 0.75, page.Height * 0.75);
      L.cairo_scale(cr, 0.75, 0.75);  // pixels of 1/96 inch to points
      vp_detail::frDrawPreparedPage(cr, page);
      L.cairo_restore(cr);
      L.cairo_show_page(cr);
    }
  } catch (...) {
    // A view that cannot be drawn (a barcode whose text is too big) ends
    // the export: the half-written file goes.
    L.cairo_destroy(cr);
    L.cairo_surface_finish(surface);
    L.cairo_surface_destroy(surface);
    DeleteFile(AFileName);
    throw;
  }
  L.cairo_destroy(cr);
  L.cairo_surface_finish(surface);
  const cairo_status_t status = L.cairo_surface_status(surface);
  L.cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) RaiseNew<EFCreateError>(Format("Cannot write file \"%s\"", {AFileName}));
}

namespace {

bool NeedsCairo(TfrEMFPages* APages) {
  for (Integer i = 0; i < APages->Count(); ++i)
    for (const auto& v : APages->Pages(i).Views)
      if (v->Visible && v->NeedsCairo()) return true;
  return false;
}

}  // namespace

void TfrReport::ExportToPDF(const AnsiString& AFileName) {
  if (FEMFPages->Count() == 0) RaiseNew<EfrError>("The report has no prepared pages to export");
  if (NeedsCairo(FEMFPages)) return vp_detail::frExportPdfThroughCairo(FEMFPages, AFileName);
  bool written = false, cairo = false;
  {
    TPdfWriter writer;
    if (!writer.Open(AFileName)) RaiseNew<EFCreateError>(Format("Cannot create file \"%s\"", {AFileName}));
    try {
      TPdfTarget target(writer);
      for (Integer i = 0; i < FEMFPages->Count() && !writer.NeedsCairo(); ++i) {
        const TfrPreparedPage& page = FEMFPages->Pages(i);
        writer.BeginPage(page.Width * 0.75, page.Height * 0.75, 0.75);  // pixels of 1/96 inch to points
        DrawViews(target, page);
        writer.EndPage();
      }
      cairo = writer.NeedsCairo();
      written = writer.Finish();
    } catch (...) {
      DeleteFile(AFileName);
      throw;
    }
  }
  // A font the writer cannot embed as it shows: Cairo writes the file.
  if (cairo) return vp_detail::frExportPdfThroughCairo(FEMFPages, AFileName);
  if (!written) {
    DeleteFile(AFileName);
    RaiseNew<EFCreateError>(Format("Cannot write file \"%s\"", {AFileName}));
  }
}
