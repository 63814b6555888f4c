// Prepared pages drawn with Cairo on a PDF surface; texts laid out by Pango
// (word wrap, alignment, any script).  One unit of the drawing is one pixel
// of the report (1/96 inch).
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/graphics/drawlibs.h"
#include "platform/report/addin.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr double kTextPad = 2;  // blank space left and right of a memo's text

void SetColor(cairo_t* cr, TColor AColor) {
  const LongInt rgb = ColorToRGB(AColor, 0);
  DrawLibs().cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
}

void SetDash(cairo_t* cr, TfrFrameStyle AStyle, double AWidth) {
  const double w = std::max(AWidth, 0.5);
  double dash[4] = {};
  int n = 0;
  switch (AStyle) {
    case frsDash:
      dash[0] = 6 * w;
      dash[1] = 3 * w;
      n = 2;
      break;
    case frsDot:
      dash[0] = w;
      dash[1] = 2 * w;
      n = 2;
      break;
    case frsDashDot:
      dash[0] = 6 * w;
      dash[1] = 2 * w;
      dash[2] = w;
      dash[3] = 2 * w;
      n = 4;
      break;
    case frsDashDotDot:
      dash[0] = 6 * w;
      dash[1] = 2 * w;
      dash[2] = w;
      dash[3] = 2 * w;
      n = 4;
      break;
    default:
      break;
  }
  DrawLibs().cairo_set_dash(cr, dash, n, 0);
}

// The frames of a page's views, stroked together after the views: one path
// for each colour, width and style (in the order they first appear), so
// that the PDF holds a few strokes a page rather than one for each border.
class TFrameBatch {
 public:
  void Add(const TfrView* V) {
    if (V->Frames.Bits() == 0 || V->FrameWidth <= 0) return;
    TGroup* g = nullptr;
    for (TGroup& each : FGroups)
      if (each.Color == V->FrameColor && each.Width == V->FrameWidth && each.Style == V->FrameStyle) g = &each;
    if (!g) g = &FGroups.emplace_back(TGroup{V->FrameColor, V->FrameWidth, V->FrameStyle, {}});
    const double x0 = V->x, y0 = V->y, x1 = V->x + V->dx, y1 = V->y + V->dy;
    if (V->Frames.Contains(frbLeft)) g->Lines.push_back({x0, y0, x0, y1});
    if (V->Frames.Contains(frbTop)) g->Lines.push_back({x0, y0, x1, y0});
    if (V->Frames.Contains(frbRight)) g->Lines.push_back({x1, y0, x1, y1});
    if (V->Frames.Contains(frbBottom)) g->Lines.push_back({x0, y1, x1, y1});
  }
  void Stroke(cairo_t* cr) {
    const auto& L = DrawLibs();
    for (const TGroup& g : FGroups) {
      SetColor(cr, g.Color);
      L.cairo_set_line_width(cr, g.Width);
      SetDash(cr, g.Style, g.Width);
      L.cairo_new_path(cr);
      for (const auto& l : g.Lines) {
        L.cairo_move_to(cr, l[0], l[1]);
        L.cairo_line_to(cr, l[2], l[3]);
      }
      L.cairo_stroke(cr);
    }
    if (!FGroups.empty()) L.cairo_set_dash(cr, nullptr, 0, 0);
    FGroups.clear();
  }

 private:
  struct TGroup {
    TColor Color;
    double Width;
    TfrFrameStyle Style;
    std::vector<std::array<double, 4>> Lines;
  };
  std::vector<TGroup> FGroups;
};

void Fill(cairo_t* cr, const TfrView* V) {
  if (V->FillColor == clNone) return;
  const auto& L = DrawLibs();
  SetColor(cr, V->FillColor);
  L.cairo_rectangle(cr, V->x, V->y, V->dx, V->dy);
  L.cairo_fill(cr);
}

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  const auto& L = DrawLibs();
  r = std::min({r, w / 2, h / 2});
  L.cairo_new_path(cr);
  L.cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  L.cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  L.cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  L.cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  L.cairo_close_path(cr);
}

// A memo's text as it is laid out (empty: nothing to draw).
AnsiString MemoText(const TfrMemoView* M) {
  AnsiString text = M->Memo()->Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty() && M->WordWrap && M->WordBreak) text = vp_detail::frHyphenate(text);
  return text;
}

AnsiString FontText(const TfrFont& AFont) {
  AnsiString desc = AFont.Name.empty() ? AnsiString("Sans") : AFont.Name;
  desc += ",";
  if (AFont.Bold) desc += " Bold";
  if (AFont.Italic) desc += " Italic";
  desc += " " + IntToStr(AFont.Size);
  return desc;
}

// Sets a layout up for a memo's text: font, width, wrap, alignment.
void SetupLayout(PangoLayout* layout, const TfrMemoView* M, const AnsiString& text, PangoFontDescription* fd) {
  const auto& L = DrawLibs();
  L.pango_layout_set_font_description(layout, fd);
  const double width = std::max(1.0, M->dx - 2 * kTextPad);
  L.pango_layout_set_width(layout, M->WordWrap ? static_cast<int>(width * PANGO_SCALE) : -1);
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

// A layout for memo texts on cr.  Glyphs keep the font's own advances (not
// rounded to whole pixels): the text scales as the page does, and the PDF
// places a run of glyphs with no adjustments between them.
PangoLayout* NewLayout(cairo_t* cr) {
  const auto& L = DrawLibs();
  PangoLayout* layout = L.pango_cairo_create_layout(cr);
  L.pango_context_set_round_glyph_positions(L.pango_layout_get_context(layout), false);
  L.pango_layout_context_changed(layout);
  return layout;
}

// The layout of a memo's text on its own (nil for an empty text).
PangoLayout* MemoLayout(cairo_t* cr, const TfrMemoView* M) {
  const auto& L = DrawLibs();
  const AnsiString text = MemoText(M);
  if (text.empty()) return nullptr;
  PangoLayout* layout = NewLayout(cr);
  PangoFontDescription* fd = L.pango_font_description_from_string(FontText(M->Font).c_str());
  SetupLayout(layout, M, text, fd);
  L.pango_font_description_free(fd);
  return layout;
}

// What the views of one page share while they are drawn: one layout for
// the texts, the fonts by their descriptions, the frames.
class TPageDrawer {
 public:
  explicit TPageDrawer(cairo_t* ACairo) : cr(ACairo) {}
  ~TPageDrawer() {
    const auto& L = DrawLibs();
    if (FLayout) L.g_object_unref(FLayout);
    for (auto& f : FFonts) L.pango_font_description_free(f.second);
  }
  TPageDrawer(const TPageDrawer&) = delete;
  TPageDrawer& operator=(const TPageDrawer&) = delete;

  cairo_t* const cr;
  TFrameBatch Frames;

  // The shared layout set up for a memo; nil for an empty text.
  PangoLayout* Layout(const TfrMemoView* M) {
    const auto& L = DrawLibs();
    const AnsiString text = MemoText(M);
    if (text.empty()) return nullptr;
    if (!FLayout) FLayout = NewLayout(cr);
    const AnsiString desc = FontText(M->Font);
    PangoFontDescription* fd = nullptr;
    for (auto& f : FFonts)
      if (f.first == desc) fd = f.second;
    if (!fd) fd = FFonts.emplace_back(desc, L.pango_font_description_from_string(desc.c_str())).second;
    SetupLayout(FLayout, M, text, fd);
    return FLayout;
  }

 private:
  PangoLayout* FLayout = nullptr;
  std::vector<std::pair<AnsiString, PangoFontDescription*>> FFonts;
};

// The text is clipped to the memo's rectangle only when it goes beyond it.
void Text(TPageDrawer& D, const TfrMemoView* M) {
  const auto& L = DrawLibs();
  cairo_t* cr = D.cr;
  PangoLayout* layout = D.Layout(M);
  if (!layout) return;
  const double pad = kTextPad;
  int tw = 0, th = 0;
  L.pango_layout_get_pixel_size(layout, &tw, &th);
  double x = M->x + pad;
  if (!M->WordWrap) {
    if (M->Alignment == taCenter)
      x = M->x + (M->dx - tw) / 2.0;
    else if (M->Alignment == taRightJustify)
      x = M->x + M->dx - pad - tw;
  }
  double y = M->y + 1;
  if (M->Layout == TfrTextLayout::Center)
    y = M->y + (M->dy - th) / 2.0;
  else if (M->Layout == TfrTextLayout::Bottom)
    y = M->y + M->dy - th - 1;
  const bool clip = x < M->x || y < M->y || x + tw > M->x + M->dx || y + th > M->y + M->dy;
  if (clip) {
    L.cairo_save(cr);
    L.cairo_rectangle(cr, M->x, M->y, M->dx, M->dy);
    L.cairo_clip(cr);
  }
  SetColor(cr, M->Font.Color);
  L.cairo_move_to(cr, x, y);
  L.pango_cairo_show_layout(cr, layout);
  if (clip) L.cairo_restore(cr);
}

void Picture(cairo_t* cr, const TfrPictureView* P) {
  if (P->PictureData.empty() || P->dx <= 0 || P->dy <= 0) return;
  const auto& L = DrawLibs();
  GdkPixbufLoader* loader = L.gdk_pixbuf_loader_new();
  const bool ok = L.gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(P->PictureData.data()),
                                            P->PictureData.size(), nullptr);
  L.gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pb = ok ? L.gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pb) {
    const int w = L.gdk_pixbuf_get_width(pb), h = L.gdk_pixbuf_get_height(pb);
    const int channels = L.gdk_pixbuf_get_n_channels(pb), stride = L.gdk_pixbuf_get_rowstride(pb);
    const bool alpha = L.gdk_pixbuf_get_has_alpha(pb);
    const guchar* src = L.gdk_pixbuf_get_pixels(pb);
    cairo_surface_t* img = L.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* dst = L.cairo_image_surface_get_data(img);
    const int dstride = L.cairo_image_surface_get_stride(img);
    if (dst && w > 0 && h > 0) {
      L.cairo_surface_flush(img);
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
          const guchar* s = src + row * stride + col * channels;
          const unsigned a = alpha ? s[3] : 255;
          auto* d = reinterpret_cast<uint32_t*>(dst + row * dstride) + col;
          *d = (a << 24) | ((s[0] * a / 255) << 16) | ((s[1] * a / 255) << 8) | (s[2] * a / 255);
        }
      L.cairo_surface_mark_dirty(img);
      double sx = static_cast<double>(P->dx) / w, sy = static_cast<double>(P->dy) / h;
      if (P->KeepAspect) sx = sy = std::min(sx, sy);
      double ox = P->x, oy = P->y;
      if (P->Centered) {
        ox += (P->dx - w * sx) / 2;
        oy += (P->dy - h * sy) / 2;
      }
      L.cairo_save(cr);
      L.cairo_rectangle(cr, P->x, P->y, P->dx, P->dy);
      L.cairo_clip(cr);
      L.cairo_translate(cr, ox, oy);
      L.cairo_scale(cr, sx, sy);
      L.cairo_set_source_surface(cr, img, 0, 0);
      L.cairo_paint(cr);
      L.cairo_restore(cr);
    }
    L.cairo_surface_destroy(img);
  }
  L.g_object_unref(loader);
}

void DrawView(TPageDrawer& D, const TfrView* V) {
  const auto& L = DrawLibs();
  cairo_t* cr = D.cr;
  if (const auto* addIn = dynamic_cast<const TfrAddInView*>(V)) {
    vp_detail::frDrawAddInView(cr, const_cast<TfrAddInView*>(addIn));
    D.Frames.Add(V);
    return;
  }
  if (const auto* line = dynamic_cast<const TfrLineView*>(V)) {
    SetColor(cr, line->FrameColor);
    L.cairo_set_line_width(cr, std::max(line->FrameWidth, 0.5));
    SetDash(cr, line->FrameStyle, line->FrameWidth);
    L.cairo_move_to(cr, line->x, line->y);
    L.cairo_line_to(cr, line->x + line->dx, line->y + line->dy);
    L.cairo_stroke(cr);
    L.cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  if (const auto* rr = dynamic_cast<const TfrRoundRectView*>(V)) {
    if (rr->ShadowWidth > 0) {
      SetColor(cr, rr->ShadowColor);
      RoundRectPath(cr, rr->x + rr->ShadowWidth, rr->y + rr->ShadowWidth, rr->dx, rr->dy, rr->Curve);
      L.cairo_fill(cr);
    }
    RoundRectPath(cr, rr->x, rr->y, rr->dx, rr->dy, rr->Curve);
    SetColor(cr, rr->FillColor == clNone ? clWhite : rr->FillColor);
    L.cairo_fill_preserve(cr);
    SetColor(cr, rr->FrameColor);
    L.cairo_set_line_width(cr, std::max(rr->FrameWidth, 0.5));
    L.cairo_stroke(cr);
    Text(D, rr);
    return;
  }
  if (const auto* sh = dynamic_cast<const TfrShapeView*>(V)) {
    const double x = sh->x, y = sh->y, w = sh->dx, h = sh->dy;
    L.cairo_new_path(cr);
    switch (sh->ShapeType) {
      case frstRectangle:
        L.cairo_rectangle(cr, x, y, w, h);
        break;
      case frstRoundRect:
        RoundRectPath(cr, x, y, w, h, std::min(w, h) / 4);
        break;
      case frstEllipse:
        L.cairo_save(cr);
        L.cairo_translate(cr, x + w / 2, y + h / 2);
        L.cairo_scale(cr, std::max(w / 2, 0.01), std::max(h / 2, 0.01));
        L.cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        L.cairo_restore(cr);
        break;
      case frstTriangle:
        L.cairo_move_to(cr, x + w / 2, y);
        L.cairo_line_to(cr, x + w, y + h);
        L.cairo_line_to(cr, x, y + h);
        L.cairo_close_path(cr);
        break;
      case frstDiagonal1:
        L.cairo_move_to(cr, x, y + h);
        L.cairo_line_to(cr, x + w, y);
        break;
      case frstDiagonal2:
        L.cairo_move_to(cr, x, y);
        L.cairo_line_to(cr, x + w, y + h);
        break;
    }
    if (sh->FillColor != clNone && sh->ShapeType != frstDiagonal1 && sh->ShapeType != frstDiagonal2) {
      SetColor(cr, sh->FillColor);
      L.cairo_fill_preserve(cr);
    }
    SetColor(cr, sh->FrameColor);
    L.cairo_set_line_width(cr, std::max(sh->FrameWidth, 0.5));
    L.cairo_stroke(cr);
    return;
  }
  Fill(cr, V);
  if (const auto* cb = dynamic_cast<const TfrCheckBoxView*>(V)) {
    if (cb->Checked) {
      SetColor(cr, cb->CheckColor);
      L.cairo_set_line_width(cr, std::max(1.5, std::min(cb->dx, cb->dy) / 8.0));
      L.cairo_move_to(cr, cb->x + cb->dx * 0.2, cb->y + cb->dy * 0.55);
      L.cairo_line_to(cr, cb->x + cb->dx * 0.42, cb->y + cb->dy * 0.78);
      L.cairo_line_to(cr, cb->x + cb->dx * 0.8, cb->y + cb->dy * 0.22);
      L.cairo_stroke(cr);
    }
  } else if (const auto* pic = dynamic_cast<const TfrPictureView*>(V)) {
    Picture(cr, pic);
  } else if (const auto* memo = dynamic_cast<const TfrMemoView*>(V)) {
    Text(D, memo);
  }
  D.Frames.Add(V);
}

}  // namespace

Integer vp_detail::frTextHeight(const TfrMemoView* AMemo) {
  const auto& L = DrawLibs();
  cairo_surface_t* surface = L.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = L.cairo_create(surface);
  Integer height = 0;
  if (PangoLayout* layout = MemoLayout(cr, AMemo)) {
    int tw = 0, th = 0;
    L.pango_layout_get_pixel_size(layout, &tw, &th);
    height = th + 2;
    L.g_object_unref(layout);
  }
  L.cairo_destroy(cr);
  L.cairo_surface_destroy(surface);
  return height;
}

void vp_detail::frDrawView(cairo_t* ACairo, const TfrView* AView) {
  TPageDrawer drawer(ACairo);
  DrawView(drawer, AView);
  drawer.Frames.Stroke(ACairo);
}

void vp_detail::frDrawPreparedPage(cairo_t* ACairo, const TfrPreparedPage& APage) {
  TPageDrawer drawer(ACairo);
  for (const auto& v : APage.Views)
    if (v->Visible) DrawView(drawer, v.get());
  drawer.Frames.Stroke(ACairo);
}

void TfrReport::ExportToPDF(const AnsiString& AFileName) {
  if (FEMFPages->Count() == 0) RaiseNew<EfrError>("The report has no prepared pages to export");
  const auto& L = DrawLibs();
  TfrPreparedPage& first = FEMFPages->Pages(0);
  cairo_surface_t* surface = L.cairo_pdf_surface_create(AFileName.c_str(), first.Width * 0.75, first.Height * 0.75);
  if (L.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    L.cairo_surface_destroy(surface);
    RaiseNew<EFCreateError>(Format("Cannot create file \"%s\"", {AFileName}));
  }
  cairo_t* cr = L.cairo_create(surface);
  try {
    for (Integer i = 0; i < FEMFPages->Count(); ++i) {
      TfrPreparedPage& page = FEMFPages->Pages(i);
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
