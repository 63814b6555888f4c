// What the display tests share: an X server of the test process's own
// (Xvfb) under a window manager, shell commands on it, pictures of windows,
// the waits for what a test goes on with, and the one fixture of the tests
// of forms (OnDisplay).
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cairo.h>
#include <gdk/gdkkeysyms.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <vector>
#include <string>
#include <thread>

#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/graphics/graphics.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

// From gdkx.h, whose X11 headers clash with our names (Screen).
extern "C" unsigned long gdk_x11_drawable_get_xid(GdkDrawable* ADrawable);
extern "C" void* gdk_x11_get_default_xdisplay();

namespace test_support {

inline void MapCyrillicKeys();

class DisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    static TXvfb* const server = new TXvfb();
    if (server->Display().empty()) GTEST_SKIP() << "Xvfb is not installed";
    setenv("DISPLAY", server->Display().c_str(), 1);
    // Typed Cyrillic letters find keys of their own, for this process and
    // the programs it starts (the window manager reads the keyboard again
    // after each of xdotool's own remappings, which lost letters).
    if (gtk_init_check(nullptr, nullptr)) MapCyrillicKeys();
  }
};

// Runs a shell command on the test's display; its output.
inline std::string X(const std::string& ACommand, int* AStatus = nullptr) { return RunCommand(ACommand, AStatus); }

// A window's picture, through ImageMagick's import.
inline cairo_surface_t* Photograph(const std::string& AWindow) {
  const std::string png = X("import -window " + AWindow + " png:- 2>/dev/null");
  std::size_t at = 0;
  std::pair<const std::string*, std::size_t*> source{&png, &at};
  return cairo_image_surface_create_from_png_stream(
      [](void* AClosure, unsigned char* AData, unsigned int ALength) {
        auto* s = static_cast<std::pair<const std::string*, std::size_t*>*>(AClosure);
        if (*s->second + ALength > s->first->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(AData, s->first->data() + *s->second, ALength);
        *s->second += ALength;
        return CAIRO_STATUS_SUCCESS;
      },
      &source);
}

// $00BBGGRR of a pixel.
inline TColor PixelOf(cairo_surface_t* ASurface, int X, int Y) {
  cairo_surface_flush(ASurface);
  const unsigned char* row = cairo_image_surface_get_data(ASurface) + Y * cairo_image_surface_get_stride(ASurface);
  std::uint32_t argb = 0;
  std::memcpy(&argb, row + 4 * X, 4);
  return static_cast<TColor>(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}

// Whether two pictures differ inside a rectangle.
inline bool Differ(cairo_surface_t* A, cairo_surface_t* B, const TRect& AArea) {
  for (int y = AArea.Top; y < AArea.Bottom; ++y)
    for (int x = AArea.Left; x < AArea.Right; ++x)
      if (PixelOf(A, x, y) != PixelOf(B, x, y)) return true;
  return false;
}

// --- Waiting for what a test goes on with ---------------------------------------------
// Each wait is for a state (a window shown, a focus, a value), with a
// deadline of ten seconds; the loop runs meanwhile.  None waits by the
// clock, except HoldsFor, for a check that something does NOT happen.

// Runs the loop until ADone holds (at most ten seconds); whether it does.
template <class F>
bool PumpUntil(F ADone) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ADone()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// What the X server and the loop have for the program, handled: a round
// trip to the server (every event it made before, for instance of an
// xdotool run that has ended, is then in the program's queue, and what the
// program drew has reached the screen), everything ready dispatched, and
// again for what that drew.
inline void Settle() {
  for (int round = 0; round < 2; ++round) {
    gdk_display_sync(gdk_display_get_default());
    for (int i = 0; i < 100000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  }
}

// Whether ACondition holds for AMilliseconds while the loop runs (false as
// soon as it does not): a check that something does NOT happen, made after
// a sign that the input it is about has come.
template <class F>
bool HoldsFor(int AMilliseconds, F ACondition) {
  Settle();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMilliseconds);
  while (std::chrono::steady_clock::now() < until) {
    if (!ACondition()) return false;
    if (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Settle();
  return ACondition();
}

// Runs the loop until a window just shown is on the screen (a window
// manager maps it, in its frame, some time after the toolkit asked: the X
// server then says it is viewable) and drawn (the exposures the server
// sends as it shows a window are handled when the program settles after
// it); whether it came.
inline bool WaitForShown(GtkWidget* AWindow) {
  if (!AWindow) return false;
  bool mapped = gtk_widget_get_mapped(AWindow) && AWindow->window &&
                !(gdk_window_get_state(AWindow->window) & GDK_WINDOW_STATE_WITHDRAWN);
  const gulong handler = g_signal_connect(AWindow, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer AFlag) {
                                            *static_cast<bool*>(AFlag) = true;
                                            return FALSE;
                                          }),
                                          &mapped);
  const auto viewable = [&] {
    gdk_flush();
    return RunCommand("xwininfo -id " + std::to_string(gdk_x11_drawable_get_xid(AWindow->window))).find(
               "IsViewable") != std::string::npos;
  };
  const bool came = PumpUntil([&] { return mapped; }) && PumpUntil(viewable);
  g_signal_handler_disconnect(AWindow, handler);
  Settle();
  return came;
}

// A window just shown, on the screen, drawn and with the keyboard (as a
// click on it would give); its X window as xdotool names it, empty when it
// never showed.
inline std::string MapAndFocus(GtkWidget* AWindow) {
  if (!AWindow || !WaitForShown(AWindow)) return std::string();
  const std::string xid = std::to_string(gdk_x11_drawable_get_xid(AWindow->window));
  RunCommand("xdotool windowfocus --sync " + xid);
  PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(AWindow)) != FALSE; });
  Settle();
  return xid;
}

// Runs xdotool in the background while the loop runs, until it has ended
// and its input is handled (Settle) and ADone holds; whether ADone does.
// Waiting for the end matters where ADone holds early: a key still on its
// way (Home when the first column is already current) would otherwise
// reach what the next step types into, and the rest of a drag would come
// after the next step's release.
template <class F>
bool XdotoolUntil(const std::string& ACommand, F ADone) {
  TTempDir flag;
  const std::string done = flag.File("done");
  X("(xdotool " + ACommand + "; touch " + done + ") </dev/null >/dev/null 2>&1 &");
  bool ended = false;
  PumpUntil([&] {
    if (!ended && access(done.c_str(), F_OK) == 0) {
      ended = true;
      Settle();
    }
    return ended && ADone();
  });
  return ADone();
}

// The same until xdotool has ended and its input is handled; whether it
// ended in time.
inline bool XdotoolToEnd(const std::string& ACommand) {
  TTempDir flag;
  const std::string done = flag.File("done");
  X("(xdotool " + ACommand + "; touch " + done + ") </dev/null >/dev/null 2>&1 &");
  const bool ended = PumpUntil([&] { return access(done.c_str(), F_OK) == 0; });
  Settle();
  return ended;
}

// A window's picture once ADone says it shows what the test waits for (at
// most ten seconds: the last one taken); a window of another process is
// drawn when that process gets to it.
template <class F>
cairo_surface_t* PhotographWhen(const std::string& AWindow, F ADone) {
  cairo_surface_t* picture = nullptr;
  PumpUntil([&] {
    if (picture) cairo_surface_destroy(picture);
    picture = Photograph(AWindow);
    return cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS && ADone(picture);
  });
  return picture;
}

// Steps of input run one after another from a timer, each once the one
// before has ended (its xdotool run) and its state holds: the driving of a
// window that runs a loop of its own (a modal form, a message box), from
// inside that loop.  A step's command may name what only shows at its turn
// (the window just opened).  A step that does not come to its state within
// ten seconds ends the run: the modal forms and message boxes shown are
// cancelled (so that their loops end and the test fails instead of
// hanging), and Failed() says so.
class TSteps {
 public:
  struct TStep {
    std::function<std::string()> Command;  // xdotool's words
    std::function<bool()> Ready;           // the state the step leads to
  };
  explicit TSteps(std::vector<TStep> ASteps) : FSteps(std::move(ASteps)) {}
  ~TSteps() {
    if (FTimer) g_source_remove(FTimer);
  }
  TSteps(const TSteps&) = delete;
  TSteps& operator=(const TSteps&) = delete;
  void Start() { FTimer = g_timeout_add(10, &TSteps::Tick, this); }
  // Whether every step ran (or the run was given up).
  bool Done() const { return FNext >= FSteps.size(); }
  bool Failed() const { return FFailed; }
  // The step waited for (or given up at).
  std::size_t Step() const { return FFailedAt; }

 private:
  static gboolean Tick(gpointer ASteps) {
    auto* steps = static_cast<TSteps*>(ASteps);
    if (steps->Done()) {
      steps->FTimer = 0;
      return G_SOURCE_REMOVE;
    }
    const TStep& step = steps->FSteps[steps->FNext];
    if (!steps->FRunning) {
      const std::string command = step.Command ? step.Command() : std::string();
      steps->FFlag = steps->FFolder.File("done" + std::to_string(steps->FNext));
      X("(" + (command.empty() ? std::string() : "xdotool " + command + "; ") + "touch " + steps->FFlag +
        ") </dev/null >/dev/null 2>&1 &");
      steps->FRunning = true;
      steps->FSince = std::chrono::steady_clock::now();
    } else if (access(steps->FFlag.c_str(), F_OK) == 0 && step.Ready()) {
      steps->FRunning = false;
      steps->FFailedAt = ++steps->FNext;
    } else if (std::chrono::steady_clock::now() - steps->FSince > std::chrono::seconds(10)) {
      steps->FFailed = true;
      steps->FFailedAt = steps->FNext;
      steps->FNext = steps->FSteps.size();
      GiveUp();
    }
    return G_SOURCE_CONTINUE;
  }
  // The dialogs shown are cancelled.
  static void GiveUp() {
    for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
      if (TCustomForm* form = Screen()->CustomForms(i); form->FormState().Contains(fsModal))
        form->SetModalResult(mrCancel);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* w = toplevels; w; w = w->next)
      if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
        gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
    g_list_free(toplevels);
  }

  std::vector<TStep> FSteps;
  std::size_t FNext = 0;
  std::size_t FFailedAt = 0;
  bool FRunning = false;
  bool FFailed = false;
  std::chrono::steady_clock::time_point FSince;
  TTempDir FFolder;
  std::string FFlag;
  guint FTimer = 0;
};

// For a look from inside a dialog's own loop (a probe on a timer): whether
// the widget has been drawn since the first question about it (which asks
// for a drawing).  The watch must outlive the widget.
class TDrawWatch {
 public:
  bool Drawn(GtkWidget* AWidget) {
    if (!FWidget) {
      FWidget = AWidget;
      g_signal_connect_after(AWidget, "expose-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer AFlag) {
                               *static_cast<bool*>(AFlag) = true;
                               return FALSE;
                             }),
                             &FDrawn);
      gtk_widget_queue_draw(AWidget);
    }
    return FDrawn;
  }

 private:
  GtkWidget* FWidget = nullptr;
  bool FDrawn = false;
};

// Writes the picture into $VARNEL_SCREENSHOTS, when that is set.
inline void SavePicture(cairo_surface_t* APicture, const std::string& AName) {
  const char* folder = getenv("VARNEL_SCREENSHOTS");
  if (folder && *folder) cairo_surface_write_to_png(APicture, (std::string(folder) + "/" + AName).c_str());
}

// The message box on the screen; nil when none shows.
inline GtkWidget* ShownMessageBox() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* box = nullptr;
  for (GList* w = toplevels; w && !box; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) box = GTK_WIDGET(w->data);
  g_list_free(toplevels);
  return box;
}

// Writes the window in its window manager's frame, as the user sees it,
// into $VARNEL_SCREENSHOTS, when that is set.
inline void SaveFramedPicture(GtkWidget* AWindow, const std::string& AName) {
  const char* folder = getenv("VARNEL_SCREENSHOTS");
  if (!folder || !*folder || !AWindow || !AWindow->window) return;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(AWindow->window, &frame);
  X("import -window root -crop " + std::to_string(frame.width) + "x" + std::to_string(frame.height) + "+" +
    std::to_string(frame.x) + "+" + std::to_string(frame.y) + " " + folder + "/" + AName);
}

// Writes a rectangle of the screen (screen coordinates) into
// $VARNEL_SCREENSHOTS, when that is set.
inline void SaveScreenArea(const TRect& AArea, const std::string& AName) {
  const char* folder = getenv("VARNEL_SCREENSHOTS");
  if (!folder || !*folder) return;
  X("import -window root -crop " + std::to_string(AArea.Right - AArea.Left) + "x" +
    std::to_string(AArea.Bottom - AArea.Top) + "+" + std::to_string(AArea.Left) + "+" + std::to_string(AArea.Top) +
    " " + folder + "/" + AName);
}

// Gives the Cyrillic letters keys of their own on the test's X server
// (unused key codes and those of multimedia keys, lower case and upper
// case), once.  Without them xdotool maps each letter to a spare key for the
// moment of its stroke, and a program busy at that moment reads the key
// under the next letter's mapping or none.  The toolkit must be running
// (the X calls come from its Xlib).
inline void MapCyrillicKeys() {
  static bool done = false;
  if (done) return;
  done = true;
  void* display = gdk_x11_get_default_xdisplay();
  using TGetMapping = unsigned long* (*)(void*, unsigned char, int, int*);
  using TChangeMapping = int (*)(void*, int, int, unsigned long*, int);
  using TKeycodes = int (*)(void*, int*, int*);
  using TFree = int (*)(void*);
  using TSync = int (*)(void*, int);
  auto getMapping = reinterpret_cast<TGetMapping>(dlsym(RTLD_DEFAULT, "XGetKeyboardMapping"));
  auto changeMapping = reinterpret_cast<TChangeMapping>(dlsym(RTLD_DEFAULT, "XChangeKeyboardMapping"));
  auto keycodes = reinterpret_cast<TKeycodes>(dlsym(RTLD_DEFAULT, "XDisplayKeycodes"));
  auto xfree = reinterpret_cast<TFree>(dlsym(RTLD_DEFAULT, "XFree"));
  auto sync = reinterpret_cast<TSync>(dlsym(RTLD_DEFAULT, "XSync"));
  if (!display || !getMapping || !changeMapping || !keycodes || !xfree || !sync) return;
  int low = 0, high = 0;
  keycodes(display, &low, &high);
  int perCode = 0;
  unsigned long* map = getMapping(display, static_cast<unsigned char>(low), high - low + 1, &perCode);
  if (!map) return;
  // Key codes of the modifiers stay theirs, mapped or not.
  struct TModifierMap {
    int KeysPerModifier;
    unsigned char* Codes;
  };
  using TGetModifiers = TModifierMap* (*)(void*);
  using TFreeModifiers = int (*)(TModifierMap*);
  auto getModifiers = reinterpret_cast<TGetModifiers>(dlsym(RTLD_DEFAULT, "XGetModifierMapping"));
  auto freeModifiers = reinterpret_cast<TFreeModifiers>(dlsym(RTLD_DEFAULT, "XFreeModifiermap"));
  std::vector<bool> modifier(256, false);
  if (getModifiers && freeModifiers)
    if (TModifierMap* mods = getModifiers(display)) {
      for (int i = 0; i < 8 * mods->KeysPerModifier; ++i) modifier[mods->Codes[i]] = true;
      freeModifiers(mods);
    }
  // The letters: ё, then а..я (the keysyms' lower-case run and its upper-case twin).
  std::vector<std::pair<unsigned long, unsigned long>> letters{{0x6a3, 0x6b3}};
  for (unsigned long k = 0x6c0; k <= 0x6df; ++k) letters.emplace_back(k, k + 0x20);
  // The new rows go in with one change of the whole run of key codes they
  // span: each change makes every client (the window manager too) read the
  // keyboard again, which took a window manager seconds key by key.
  std::vector<unsigned long> rows(map, map + static_cast<std::size_t>(high - low + 1) * perCode);
  int first = high + 1, last = low - 1;
  std::size_t next = 0;
  for (int code = high; code >= low && next < letters.size(); --code) {
    unsigned long* syms = rows.data() + static_cast<std::size_t>(code - low) * perCode;
    // Unmapped keys, and the vendor's multimedia keys no test presses.
    bool unused = !modifier[static_cast<std::size_t>(code)];
    for (int i = 0; i < perCode; ++i) unused = unused && (syms[i] == 0 || syms[i] >= 0x1008FF00);
    if (!unused) continue;
    for (int i = 0; i < perCode; ++i) syms[i] = 0;
    syms[0] = letters[next].first;
    if (perCode > 1) syms[1] = letters[next].second;
    first = std::min(first, code);
    last = std::max(last, code);
    ++next;
  }
  if (first <= last)
    changeMapping(display, first, perCode, rows.data() + static_cast<std::size_t>(first - low) * perCode,
                  last - first + 1);
  xfree(map);
  sync(display, 0);
  Settle();
}

// How many keys the X server holds down (a key pressed through the XTEST
// extension stays down until released the same way).
inline int HeldKeys() {
  using TQueryKeymap = int (*)(void*, char*);
  auto query = reinterpret_cast<TQueryKeymap>(dlsym(RTLD_DEFAULT, "XQueryKeymap"));
  void* display = gdk_x11_get_default_xdisplay();
  if (!query || !display) return 0;
  char keys[32] = {};
  query(display, keys);
  int held = 0;
  for (char byte : keys) held += __builtin_popcount(static_cast<unsigned char>(byte));
  return held;
}

// The X window of a widget (its toplevel's for a form), as xdotool names it.
inline std::string XidOf(GtkWidget* AWidget) {
  return AWidget && AWidget->window ? std::to_string(gdk_x11_drawable_get_xid(AWidget->window)) : std::string();
}

// Keys pressed by their key codes through the XTEST extension: the key
// itself, whatever the layout makes of it.
class TKeyboard {
 public:
  TKeyboard() {
    // Kept for the process: the X library keeps the extension's data.
    static void* const xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xtst) FFake = reinterpret_cast<TFake>(dlsym(xtst, "XTestFakeKeyEvent"));
    FToKeysym = reinterpret_cast<TToKeysym>(dlsym(RTLD_DEFAULT, "XStringToKeysym"));
    FToKeycode = reinterpret_cast<TToKeycode>(dlsym(RTLD_DEFAULT, "XKeysymToKeycode"));
    FFlush = reinterpret_cast<TFlush>(dlsym(RTLD_DEFAULT, "XFlush"));
  }
  bool Ready() const { return FFake && FToKeysym && FToKeycode && FFlush; }
  // The key code of a key named by its symbol in the `us` layout (asked
  // for the first time while that layout is set).
  int Code(const std::string& AKeysym) {
    auto known = FCodes.find(AKeysym);
    if (known != FCodes.end()) return known->second;
    const int code = FToKeycode(gdk_x11_get_default_xdisplay(), FToKeysym(AKeysym.c_str()));
    FCodes[AKeysym] = code;
    return code;
  }
  // Learns the key codes of the keys in the `us` layout.
  void Learn(const std::vector<const char*>& AKeysyms) {
    for (const char* keysym : AKeysyms) Code(keysym);
  }
  // Presses the keys in order and lets them go in the reverse order (a
  // chord: modifiers first).
  void Chord(const std::vector<int>& ACodes) const {
    void* display = gdk_x11_get_default_xdisplay();
    for (int code : ACodes) FFake(display, static_cast<unsigned>(code), 1, 0);
    for (auto it = ACodes.rbegin(); it != ACodes.rend(); ++it) FFake(display, static_cast<unsigned>(*it), 0, 0);
    FFlush(display);
  }
  // Sets the keyboard's layouts (one of them with its variant in brackets:
  // us(intl); options after a semicolon: us;compose:ralt) and waits until
  // the program reads the new keyboard (the A key's first symbol is the
  // first layout's letter: the Cyrillic layouts' ф, the phonetic Russian
  // а, AZERTY's q, the Greek α, the Hebrew ש, the others' a).
  static bool Layout(const std::string& ALayouts, int AKeyA) {
    std::string layouts = ALayouts.substr(0, ALayouts.find(';')), variant, options;
    if (layouts.size() < ALayouts.size()) options = " -option " + ALayouts.substr(layouts.size() + 1);
    if (const std::size_t open = layouts.find('('); open != std::string::npos) {
      variant = layouts.substr(open + 1, layouts.size() - open - 2);
      layouts.erase(open);
    }
    X("setxkbmap -layout " + layouts + " -variant '" + variant + "' -option ''" + options);
    const std::string first = layouts.substr(0, layouts.find(',')) + (variant.empty() ? "" : "(" + variant + ")");
    const guint wanted = first == "ru" || first == "ua" || first == "by" ? GDK_KEY_Cyrillic_ef
                         : first == "ru(phonetic)"                        ? GDK_KEY_Cyrillic_a
                         : first == "fr"                                  ? GDK_KEY_q
                         : first == "gr"                                  ? GDK_KEY_Greek_alpha
                         : first == "il"                                  ? GDK_KEY_hebrew_shin
                                                                          : GDK_KEY_a;
    return PumpUntil([&] {
      guint* keyvals = nullptr;
      GdkKeymapKey* keys = nullptr;
      gint n = 0;
      bool found = false;
      if (gdk_keymap_get_entries_for_keycode(gdk_keymap_get_default(), static_cast<guint>(AKeyA), &keys, &keyvals, &n)) {
        for (gint i = 0; i < n; ++i) found = found || (keys[i].group == 0 && keys[i].level == 0 && keyvals[i] == wanted);
        g_free(keys);
        g_free(keyvals);
      }
      return found;
    });
  }

 private:
  using TFake = int (*)(void*, unsigned, int, unsigned long);
  using TToKeysym = unsigned long (*)(const char*);
  using TToKeycode = unsigned char (*)(void*, unsigned long);
  using TFlush = int (*)(void*);
  TFake FFake = nullptr;
  TToKeysym FToKeysym = nullptr;
  TToKeycode FToKeycode = nullptr;
  TFlush FFlush = nullptr;
  std::map<std::string, int> FCodes;
};

// The fixture of the tests of forms on the display: the toolkit in use, an
// application object, the classes their stored forms name registered (the
// fixture's own list), and every form made through it freed at the end.
class OnDisplay : public DisplayTest {
 protected:
  explicit OnDisplay(std::vector<TClass> AClasses = {}) : FClasses(std::move(AClasses)) {}
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(UseGtkWhenDisplay());
    FApplication = new TApplication(nullptr);
    RegisterClasses({TForm::StaticClass()});
    for (TClass c : FClasses) RegisterClasses({c});
  }
  void TearDown() override {
    for (const std::shared_ptr<TControl*>& form : FForms)
      if (*form) (*form)->Free();
    if (FApplication) {
      Settle();
      FApplication->Free();
    }
  }
  // A new form (kept, freed at the end).
  TForm* NewForm() {
    auto* form = new TForm(nullptr);
    FForms.push_back(form->Ref());
    return form;
  }
  // The form of the stored text (kept, freed at the end).
  TForm* ReadForm(const std::string& AText) {
    TForm* form = NewForm();
    ReadComponentFromText(AText, form);
    return form;
  }
  // Shows the form and waits until its window is on the screen and drawn;
  // with AFocus until it has the keyboard too.  Its window as xdotool names
  // it (empty when it never showed).
  static std::string ShowForm(TForm* AForm, bool AFocus = true) {
    AForm->Show();
    GtkWidget* window = GtkWidgetOf(AForm);
    if (AFocus) return MapAndFocus(window);
    return WaitForShown(window) ? XidOf(window) : std::string();
  }
  // The form of the stored text, shown.
  TForm* Show(const std::string& AText, bool AFocus = true) {
    TForm* form = ReadForm(AText);
    EXPECT_FALSE(ShowForm(form, AFocus).empty());
    return form;
  }
  // Runs xdotool in the background while the loop runs until ADone holds
  // (XdotoolUntil), or until it has ended.
  template <class F>
  static bool Drive(const std::string& ACommand, F ADone) {
    return XdotoolUntil(ACommand, ADone);
  }
  static void Drive(const std::string& ACommand) { XdotoolToEnd(ACommand); }
  template <class T>
  static T* Child(TComponent* AOwner, const char* AName) {
    return dynamic_cast<T*>(AOwner->FindComponent(AName));
  }

  TApplication* FApplication = nullptr;
  // The forms made (handles that read nil once a test freed one).
  std::vector<std::shared_ptr<TControl*>> FForms;

 private:
  std::vector<TClass> FClasses;
};

}  // namespace test_support
