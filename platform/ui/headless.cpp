/*
 * Runs forms without a display: the peer of a form's topmost control holds one Cairo image, and
 * the whole form is painted on it. A change to a control marks that image dirty and queues an idle
 * callback in the GLib loop; a pixel probe, a request for the backing surface or PaintPending
 * paints at once and cancels the callback. The input functions call the controls' message methods
 * directly and look at a Ref between calls, because a handler may free the control. Pinned fonts
 * are set up by a hook that runs when the drawing libraries open.
 */
#include "platform/ui/headless.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

#include "platform/graphics/drawlibs.h"
#include "platform/rtl/unicode.h"

namespace {

constexpr const char* kFontConfig = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <alias><family>Sans</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>Serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias><family>Monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
</fontconfig>
)";

// Child controls have peers of this class too, but Invalidate and BackingSurface go through
// Window(), so the image, the dirty flag and the idle source in use are those of the topmost
// control's peer.
class THeadlessPeer : public TWinPeer {
 public:
  explicit THeadlessPeer(TWinControl* AControl) : TWinPeer(AControl) {}
  ~THeadlessPeer() override {
    // The queued callback holds a bare pointer to this peer, so it must be gone before the peer
    // is.
    if (FIdle) g_source_remove(FIdle);
    if (FSurface) DrawLibs().cairo_surface_destroy(FSurface);
  }
  void BoundsChanged() override { Invalidate(); }
  void VisibleChanged() override { Invalidate(); }
  void EnabledChanged() override { Invalidate(); }
  void TextChanged() override { Invalidate(); }
  void FocusControl() override {}
  void ShapeChanged() override { Invalidate(); }

  // The window of the form the control lies on paints again from the loop.
  void Invalidate() override {
    THeadlessPeer* window = Window();
    if (!window) return;
    window->FDirty = true;
    // One idle source serves any number of changes before the next paint. A hidden form is just
    // marked dirty; VisibleChanged comes back here and queues the paint once it shows.
    if (!window->FIdle && window->Control()->IsVisible())
      window->FIdle = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &THeadlessPeer::PaintFromLoop, window, nullptr);
  }

  // Paints the form's image when something changed.
  void PaintNow() {
    const TDrawLibs& draw = DrawLibs();
    // A paint on demand takes the place of the queued one, which would otherwise run later for
    // nothing.
    if (FIdle) {
      g_source_remove(FIdle);
      FIdle = 0;
    }
    TWinControl* form = Control();
    // The image is at least 1x1, so a form with an empty client area still has a surface to paint
    // on.
    const Integer w = std::max(1, form->ClientWidth()), h = std::max(1, form->ClientHeight());
    // A resized form gets a new image. It starts without content, so it has to be painted even if
    // nothing else changed.
    if (FSurface &&
        (draw.cairo_image_surface_get_width(FSurface) != w || draw.cairo_image_surface_get_height(FSurface) != h)) {
      draw.cairo_surface_destroy(FSurface);
      FSurface = nullptr;
      FDirty = true;
    }
    if (!FSurface) FSurface = draw.cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (!FDirty) return;
    // Cleared before painting, so that an Invalidate made by a paint handler is kept for the next
    // paint.
    FDirty = false;
    ++FPaints;
    cairo_t* cr = draw.cairo_create(FSurface);
    form->WindowCanvas()->SetHandle(cr);
    form->PaintWindow(form->WindowCanvas(), true);
    // The canvas must let go of the context before it is destroyed below.
    form->WindowCanvas()->SetHandle(nullptr);
    draw.cairo_destroy(cr);
  }

  TColor Pixel(Integer X, Integer Y) {
    const TDrawLibs& draw = DrawLibs();
    PaintNow();
    if (X < 0 || Y < 0 || X >= draw.cairo_image_surface_get_width(FSurface) ||
        Y >= draw.cairo_image_surface_get_height(FSurface))
      return clNone;
    // Cairo asks for a flush before the pixels of a surface are read directly.
    draw.cairo_surface_flush(FSurface);
    const unsigned char* row = draw.cairo_image_surface_get_data(FSurface) +
                               static_cast<std::ptrdiff_t>(Y) * draw.cairo_image_surface_get_stride(FSurface);
    std::uint32_t rgb = 0;
    std::memcpy(&rgb, row + 4 * X, 4);
    // Cairo keeps a pixel as 0x00RRGGBB in a native 32-bit word and TColor is 0x00BBGGRR, so red
    // and blue change places: 0x112233 becomes 0x332211.
    return static_cast<TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }

  Integer Paints() const { return FPaints; }

  // The form's image; the control's place on it.
  cairo_surface_t* BackingSurface(TPoint& AOrigin) override {
    THeadlessPeer* window = Window();
    if (!window) return nullptr;
    window->PaintNow();
    AOrigin = {};
    // Adds up the offsets from the control outwards, leaving out the form's own position: a
    // control at 10, 20 in a panel at 5, 5 gives 15, 25.
    for (TControl* c = Control(); c && c != window->Control(); c = c->Parent())
      AOrigin = {AOrigin.X + c->Left(), AOrigin.Y + c->Top()};
    return window->FSurface;
  }

 private:
  THeadlessPeer* Window() {
    TWinControl* top = Control()->TopParent();
    return top ? dynamic_cast<THeadlessPeer*>(top->Peer()) : nullptr;
  }
  static gboolean PaintFromLoop(gpointer APeer) {
    auto* peer = static_cast<THeadlessPeer*>(APeer);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first: PaintNow must not
    // remove it again, and an Invalidate during the paint can queue a new one.
    peer->FIdle = 0;
    if (peer->Control()->IsVisible()) peer->PaintNow();
    return G_SOURCE_REMOVE;
  }

  cairo_surface_t* FSurface = nullptr;
  bool FDirty = true;
  guint FIdle = 0;
  // Counts real paints; a PaintNow that finds nothing dirty leaves it alone.
  Integer FPaints = 0;
};

THeadlessPeer* WindowPeer(const TCustomForm* AForm) {
  return AForm ? dynamic_cast<THeadlessPeer*>(AForm->Peer()) : nullptr;
}

// The control that takes the form's keys.
TWinControl* KeyTarget(TCustomForm* AForm) {
  return AForm->ActiveControl() ? AForm->ActiveControl() : AForm;
}

}  // namespace

namespace {

void PinFonts(const TDrawLibs& ADraw) {
  // The static initializer runs this once per process, so a failed attempt is not repeated and
  // leaves the current configuration as it was.
  static const bool pinned = [&] {
    FcConfig* config = ADraw.FcConfigCreate();
    if (!ADraw.FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontConfig), FcTrue) ||
        !ADraw.FcConfigBuildFonts(config)) {
      ADraw.FcConfigDestroy(config);
      return false;
    }
    ADraw.FcConfigSetCurrent(config);
    // Dropping this reference relies on FcConfigSetCurrent having taken its own.
    ADraw.FcConfigDestroy(config);
    return true;
  }();
  (void)pinned;
}

}  // namespace

bool FontsPinned() {
  const char* pinned = std::getenv("VARNEL_PINNED_FONTS");
  return pinned && *pinned && std::strcmp(pinned, "0") != 0;
}

void PinHeadlessFonts() {
  // Users' programs keep the machine's fonts: a report, a chart or a form
  // drawn without a display names the faces installed.
  if (!FontsPinned()) return;
  // A program that never draws nor measures does not open the libraries.
  SetDrawLibsOpenedHook(&PinFonts);
  // Opened meanwhile (or before): pinned now.
  if (DrawLibsOpen()) PinFonts(DrawLibs());
}

THeadlessWidgetSet::THeadlessWidgetSet() { PinHeadlessFonts(); }

TWinPeer* THeadlessWidgetSet::CreatePeer(TWinControl* AControl) { return new THeadlessPeer(AControl); }

std::vector<TMonitorInfo> THeadlessWidgetSet::Monitors() const {
  const TRect screen{0, 0, 1280, 1024};
  return {TMonitorInfo{screen, screen, 96}};
}

// False until a text was set; the flag lets an empty text that was set differ from no text at all.
bool THeadlessWidgetSet::ClipboardText(AnsiString& AText) {
  AText = FClipboard;
  return FClipboardSet;
}

void THeadlessWidgetSet::SetClipboardText(const AnsiString& AText) {
  FClipboard = AText;
  FClipboardSet = true;
}

THeadlessWidgetSet* HeadlessWidgetSet() {
  static THeadlessWidgetSet* const widgetSet = new THeadlessWidgetSet();
  return widgetSet;
}

namespace Headless {

void Click(TControl* AControl, Integer X, Integer Y) {
  // A negative X replaces Y as well: on a 100x30 control the click lands at 50, 15.
  if (X < 0) X = AControl->Width() / 2, Y = AControl->Height() / 2;
  std::shared_ptr<TControl*> ref = AControl->Ref();
  AControl->WMMouseDown(mbLeft, {ssLeft}, X, Y);
  if (*ref) AControl->WMMouseUp(mbLeft, {}, X, Y);
}

void PressKey(TCustomForm* AForm, Word AKey, TShiftState AShift) {
  // The target is chosen once, so the release goes to the control that got the press even if the
  // press moved the focus.
  TWinControl* target = KeyTarget(AForm);
  std::shared_ptr<TControl*> ref = target->Ref();
  target->WMKeyDown(AKey, AShift);
  if (*ref) target->WMKeyUp(AKey, AShift);
}

void TypeText(TCustomForm* AForm, const AnsiString& AText) {
  for (std::size_t i = 0; i < AText.size();) {
    // A sequence cut off by the end of the text is shortened to the bytes left.
    const std::size_t n = std::min<std::size_t>(AText.size() - i, Utf8SeqLen(static_cast<unsigned char>(AText[i])));
    AnsiString ch = AText.substr(i, n);
    i += n;
    // Looked up again for each character, since the one before may have moved the focus.
    TWinControl* target = KeyTarget(AForm);
    // Letters and digits come with their virtual key; other characters
    // with none.
    const char c = ch.size() == 1 ? ch[0] : 0;
    // 'a' and 'A' both give the key 'A'; a character of several bytes has c = 0 and so no key.
    const Word key = g_ascii_isalnum(c) ? static_cast<Word>(g_ascii_toupper(c)) : 0;
    std::shared_ptr<TControl*> ref = target->Ref();
    // A key down that reports the key as handled swallows the character and the key up too.
    if (key && target->WMKeyDown(key, {})) continue;
    if (*ref) target->WMChar(ch);
    if (key && *ref) target->WMKeyUp(key, {});
  }
}

void PressAlt(TCustomForm* AForm, const TUTF8Char& AChar) {
  TWinControl* target = KeyTarget(AForm);
  std::shared_ptr<TControl*> ref = target->Ref();
  const char c = AChar.size() == 1 ? AChar[0] : 0;
  const Word key = g_ascii_isalnum(c) ? static_cast<Word>(g_ascii_toupper(c)) : 0;
  if (key && target->WMKeyDown(key, {ssAlt})) return;
  if (*ref) target->WMAccelerator(AChar);
  if (key && *ref) target->WMKeyUp(key, {ssAlt});
}

TColor Pixel(TCustomForm* AForm, Integer X, Integer Y) {
  THeadlessPeer* peer = WindowPeer(AForm);
  return peer ? peer->Pixel(X, Y) : clNone;
}

bool Shown(const TCustomForm* AForm) { return WindowPeer(AForm) && AForm->Visible(); }

Integer PaintCount(const TCustomForm* AForm) {
  THeadlessPeer* peer = WindowPeer(AForm);
  return peer ? peer->Paints() : 0;
}

void PaintPending() {
  // PaintNow does nothing for a clean form. The count is read again on each round because paint
  // handlers run in between.
  for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
    if (THeadlessPeer* peer = WindowPeer(Screen()->CustomForms(i)); peer && Screen()->CustomForms(i)->Visible())
      peer->PaintNow();
}

}  // namespace Headless
