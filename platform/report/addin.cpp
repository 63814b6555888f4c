// The add-in list of the report engine and the Cairo canvas add-in views
// draw on.
#include "platform/report/addin.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/drawlibs.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrAddInView)

std::function<void(TfrView* AView, bool AAfter)> FrChangeHook;

void TfrAddInView::BeforeChange() {
  if (FrChangeHook) FrChangeHook(this, false);
}

void TfrAddInView::AfterChange() {
  if (FrChangeHook) FrChangeHook(this, true);
}

void TfrAddInView::Exchange(vp_detail::TfrFileFields& F) {
  inherited::Exchange(F);
  F.AddIn(this);
}

bool TfrAddInView::Prepare() {
  if (TfrReport* report = CurReport(); report && report->OnEnterRect) report->OnEnterRect(Memo(), this);
  frRunScript(this, Memo());
  PrepareText();
  return false;
}

void TfrAddInView::PrepareText() {
  if (!Visible || Memo()->Count() == 0) return;
  const AnsiString line = Memo()->Strings(0);
  if (line.find('[') == AnsiString::npos) return;
  Variant value;
  try {
    if (vp_detail::frTryCalc(line, value)) {
      Memo()->SetStrings(0, VarToStr(value));
      return;
    }
  } catch (RaisedException& e) {
    // A name nothing knows: the line as a memo makes it.
    if (!dynamic_cast<EfrUnknownName*>(e.Object())) throw;
  }
  Memo()->SetStrings(0, vp_detail::frCalcLine(line, nullptr));
}

// No fill: what it draws is its own.
void TfrAddInView::Draw(vp_detail::TfrDrawTarget& T) const {
  T.AddIn(this);
  T.Frame(this);
}

namespace {

struct TAddInEntry {
  TClass Class;
  AnsiString Hint;
};

std::vector<TAddInEntry>& AddIns() {
  static std::vector<TAddInEntry> list;
  return list;
}

// Pages drawn through Cairo, texts through Pango.
class TCairoCanvas : public TfrCanvas {
 public:
  explicit TCairoCanvas(cairo_t* ACairo) : FCr(ACairo) {}

  void FillRect(double ALeft, double ATop, double ARight, double ABottom, TColor AColor) override {
    if (ARight <= ALeft || ABottom <= ATop) return;
    const auto& L = DrawLibs();
    SetColor(AColor);
    L.cairo_rectangle(FCr, ALeft, ATop, ARight - ALeft, ABottom - ATop);
    L.cairo_fill(FCr);
  }

  double TextOut(double ACenterX, double ATop, const AnsiString& AText, const TfrFont& AFont) override {
    const auto& L = DrawLibs();
    PangoLayout* layout = Layout(AFont);
    L.pango_layout_set_text(layout, AText.c_str(), static_cast<int>(AText.size()));
    int w = 0, h = 0;
    L.pango_layout_get_pixel_size(layout, &w, &h);
    SetColor(AFont.Color);
    L.cairo_move_to(FCr, ACenterX - w / 2.0, ATop);
    L.pango_cairo_show_layout(FCr, layout);
    L.g_object_unref(layout);
    return h;
  }

  double TextHeight(const TfrFont& AFont) override {
    const auto& L = DrawLibs();
    PangoLayout* layout = Layout(AFont);
    L.pango_layout_set_text(layout, "0", 1);
    int w = 0, h = 0;
    L.pango_layout_get_pixel_size(layout, &w, &h);
    L.g_object_unref(layout);
    return h;
  }

 private:
  void SetColor(TColor AColor) {
    const LongInt rgb = ColorToRGB(AColor, 0);
    DrawLibs().cairo_set_source_rgb(FCr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                    ((rgb >> 16) & 0xFF) / 255.0);
  }

  PangoLayout* Layout(const TfrFont& AFont) {
    const auto& L = DrawLibs();
    PangoLayout* layout = L.pango_cairo_create_layout(FCr);
    AnsiString desc = AFont.Name.empty() ? AnsiString("Sans") : AFont.Name;
    desc += ",";
    if (AFont.Bold) desc += " Bold";
    if (AFont.Italic) desc += " Italic";
    desc += ' ' + IntToStr(AFont.Size);
    PangoFontDescription* fd = L.pango_font_description_from_string(desc.c_str());
    L.pango_layout_set_font_description(layout, fd);
    L.pango_font_description_free(fd);
    return layout;
  }

  cairo_t* FCr;
};

// An add-in view (a barcode) drawn as on the PDF page, at twice the page's
// pixels, as a PNG image; empty for a view of no size or one larger than a
// few pages.
AnsiString AddInPicture(const TfrAddInView* V) {
  constexpr int kScale = 2;
  if (V->dx <= 0 || V->dy <= 0 || V->dx > 10'000 || V->dy > 10'000 || Int64(V->dx) * V->dy > 2'500'000) return "";
  const auto& L = DrawLibs();
  cairo_surface_t* surface = L.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, V->dx * kScale, V->dy * kScale);
  cairo_t* cr = L.cairo_create(surface);
  AnsiString png;
  try {
    L.cairo_scale(cr, kScale, kScale);
    L.cairo_translate(cr, -V->x, -V->y);
    vp_detail::frDrawAddInView(cr, const_cast<TfrAddInView*>(V));
    L.cairo_surface_flush(surface);
    png = EncodeSurfacePng(surface);
  } catch (...) {
    L.cairo_destroy(cr);
    L.cairo_surface_destroy(surface);
    throw;
  }
  L.cairo_destroy(cr);
  L.cairo_surface_destroy(surface);
  return png;
}

}  // namespace

// Its modules kept sharp when the page is zoomed.
void TfrAddInView::HtmlBox(vp_detail::TfrHtmlBox& ABox) const {
  inherited::HtmlBox(ABox);
  const AnsiString png = AddInPicture(this);
  if (png.empty()) return;
  ABox.Inner += "<img alt=\"\" style=\"width:100%;height:100%;image-rendering:pixelated\" src=\"data:image/png;base64,";
  ABox.Inner += vp_detail::frBase64(png);
  ABox.Inner += "\">";
}

void frRegisterObject(TClass AClass, const AnsiString& AHint) {
  if (!AClass) return;
  auto& list = AddIns();
  for (const TAddInEntry& e : list)
    if (e.Class == AClass) return;
  list.push_back({AClass, AHint});
}

void frUnregisterObject(TClass AClass) {
  auto& list = AddIns();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const TAddInEntry& e) { return e.Class == AClass; }),
             list.end());
}

Integer frAddInCount() { return static_cast<Integer>(AddIns().size()); }

TClass frAddInClass(Integer AIndex) {
  if (AIndex < 0 || AIndex >= frAddInCount()) RaiseNew<EfrError>(Format("List index (%d) out of bounds", {AIndex}));
  return AddIns()[static_cast<std::size_t>(AIndex)].Class;
}

AnsiString frAddInHint(Integer AIndex) {
  if (AIndex < 0 || AIndex >= frAddInCount()) RaiseNew<EfrError>(Format("List index (%d) out of bounds", {AIndex}));
  return AddIns()[static_cast<std::size_t>(AIndex)].Hint;
}

namespace vp_detail {

TfrView* frCreateAddInView(const AnsiString& AClassName) {
  for (const TAddInEntry& e : AddIns())
    if (SameText(AClassName, e.Class->ClassName) && e.Class->NewInstance && e.Class->InheritsFrom(TfrView::StaticClass()))
      return static_cast<TfrView*>(e.Class->NewInstance());
  return nullptr;
}

void frDrawAddInView(cairo_t* ACairo, TfrAddInView* AView) {
  const auto& L = DrawLibs();
  TCairoCanvas canvas(ACairo);
  L.cairo_save(ACairo);
  try {
    AView->DrawOn(canvas);
  } catch (...) {
    L.cairo_restore(ACairo);
    throw;
  }
  L.cairo_restore(ACairo);
}

}  // namespace vp_detail
