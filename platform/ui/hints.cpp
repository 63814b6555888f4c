#include "platform/ui/hints.h"

#include <algorithm>

#include "platform/app/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/timers.h"

VP_IMPLEMENT_CLASS(THintWindow)

namespace {

// The margins of the text inside the window's frame.
constexpr Integer kMarginX = 4, kMarginY = 2;
// How far below the pointer the window goes (the pointer's own height).
constexpr Integer kBelowPointer = 20;

// The hint's lines (CR, LF or CR LF between them).
std::vector<AnsiString> HintLines(const AnsiString& AHint) {
  std::vector<AnsiString> lines(1);
  for (std::size_t i = 0; i < AHint.size(); ++i) {
    if (AHint[i] == '\r' || AHint[i] == '\n') {
      if (AHint[i] == '\r' && i + 1 < AHint.size() && AHint[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += AHint[i];
    }
  }
  return lines;
}

// The control whose hint shows for AControl: the first from it outwards
// whose ShowHint is on; nil when that one has no hint (or none is on).
TControl* HintedControl(TControl* AControl) {
  TControl* c = AControl;
  while (c && !c->ShowHint()) c = c->Parent();
  if (!c || c->Hint().empty() || c->ComponentState().Contains(csDestroying)) return nullptr;
  return c;
}

// The timing of hints: the control whose hint shows or waits (a handle that
// reads nil once it goes), the window and the timers (the application owns
// them; their going is told).
class THints : public TComponent {
  VP_CLASS(THints, TComponent)
 public:
  THints() : TComponent(nullptr) {}

  THintWindow* Window() const { return FWindow; }
  TControl* Control() const { return FControl && *FControl ? *FControl : nullptr; }

  // The pointer is over AHinted (nil: over nothing with a hint); AAgain:
  // its hint is asked for again (its text changed).
  void Point(TControl* AHinted, bool AAgain) {
    if (AHinted == Control() && !AAgain) return;
    Hide();
    FControl = AHinted ? AHinted->Ref() : nullptr;
    if (!Application) return;
    std::shared_ptr<TControl*> ref = FControl;
    Application->SetHint(AHinted ? GetLongHint(AHinted->Hint()) : AnsiString());
    if (!AHinted || !Application || !Application->ShowHint || !ref || !*ref) return;
    const Integer pause = FRecent ? Application->HintShortPause : Application->HintPause;
    if (pause > 0)
      Start(FShowTimer, pause);
    else
      Show();
  }
  // A click or a key: the hint goes until the pointer is over another
  // control.
  void Input() {
    Hide();
    FRecent = false;
    Stop(FRecentTimer);
  }
  // The pointer left AControl: its hint (or one inside it) goes.
  void Left(TControl* AControl) {
    for (TControl* c = Control(); c; c = c->Parent())
      if (c == AControl) {
        Hide();
        FControl = nullptr;
        if (Application) Application->SetHint(AnsiString());
        return;
      }
  }
  // The window goes, the timers stop; hints shown a moment ago are
  // remembered for HintPause.
  void Hide() {
    if (FWindow && FWindow->Visible()) {
      FWindow->Hide();
      FRecent = true;
      if (Application) Start(FRecentTimer, std::max(Application->HintPause, 1));
    }
    Stop(FShowTimer);
    Stop(FHideTimer);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    inherited::Notification(AComponent, AOperation);
    if (AOperation != opRemove) return;
    // (They go with their application: what was shown is forgotten.)
    if (AComponent == FWindow) FWindow = nullptr, FRecent = false;
    for (TTimer** timer : {&FShowTimer, &FHideTimer, &FRecentTimer})
      if (AComponent == *timer) *timer = nullptr, FRecent = false;
  }

 private:
  void Start(TTimer*& ATimer, Integer AInterval) {
    if (!Application) return;
    if (!ATimer) {
      ATimer = new TTimer(Application);
      ATimer->FreeNotification(this);
      ATimer->SetOnTimer(TNotifyEvent::Of<&THints::Timer>(this));
    }
    ATimer->SetEnabled(false);
    ATimer->SetInterval(static_cast<LongWord>(std::max(AInterval, 0)));
    ATimer->SetEnabled(true);
  }
  static void Stop(TTimer* ATimer) {
    if (ATimer) ATimer->SetEnabled(false);
  }
  void Timer(TObject* Sender) {
    static_cast<TTimer*>(Sender)->SetEnabled(false);
    if (Sender == FShowTimer) {
      Show();
    } else if (Sender == FHideTimer) {
      if (FWindow) FWindow->Hide();
      FRecent = false;
    } else if (Sender == FRecentTimer && !(FWindow && FWindow->Visible())) {
      FRecent = false;
    }
  }
  // The hint of the control, where the pointer is, unless the
  // application's OnShowHint says no.
  void Show() {
    TControl* control = Control();
    if (!control || !Application || !Application->ShowHint || !control->IsVisible()) return;
    const TPoint cursor = Mouse()->CursorPos();
    const TPoint origin = control->ClientToScreen({0, 0});
    const TRect area = Screen()->MonitorFromPoint(cursor)->WorkareaRect();
    THintInfo info;
    info.HintControl = control;
    info.HintPos = {cursor.X, cursor.Y + kBelowPointer};
    info.HintMaxWidth = area.Right - area.Left;
    info.HintColor = Application->HintColor;
    info.CursorRect = {origin.X, origin.Y, origin.X + control->Width(), origin.Y + control->Height()};
    info.CursorPos = {cursor.X - origin.X, cursor.Y - origin.Y};
    info.HideTimeout = Application->HintHidePause;
    info.HintStr = GetShortHint(control->Hint());
    bool canShow = true;
    std::shared_ptr<TControl*> ref = control->Ref();
    if (Application->OnShowHint) Application->OnShowHint(info.HintStr, canShow, info);
    if (!*ref || !Application || !canShow || info.HintStr.empty()) return;
    if (!FWindow) {
      FWindow = new THintWindow(Application);
      FWindow->FreeNotification(this);
    }
    FWindow->SetColor(info.HintColor);
    const TRect size = FWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
    // Below the pointer (above it near the bottom), inside the work area.
    const Integer w = size.Right - size.Left, h = size.Bottom - size.Top;
    const Integer x = std::max(area.Left, std::min(info.HintPos.X, area.Right - w));
    const Integer y = info.HintPos.Y + h > area.Bottom ? std::max(area.Top, cursor.Y - h - 2) : info.HintPos.Y;
    FWindow->ActivateHint({x, y, x + w, y + h}, info.HintStr);
    FRecent = true;
    Stop(FRecentTimer);
    if (info.HideTimeout > 0) Start(FHideTimer, info.HideTimeout);
  }

  THintWindow* FWindow = nullptr;
  std::shared_ptr<TControl*> FControl;
  TTimer* FShowTimer = nullptr;
  TTimer* FHideTimer = nullptr;
  TTimer* FRecentTimer = nullptr;
  // A hint showed a moment ago: the next comes after the short pause.
  bool FRecent = false;
};
VP_IMPLEMENT_CLASS(THints)

THints& Hints() {
  static THints* const hints = [] {
    auto* h = new THints();
    h->SetOwnedElsewhere(true);
    return h;
  }();
  return *hints;
}

}  // namespace

AnsiString GetShortHint(const AnsiString& AHint) {
  const std::size_t bar = AHint.find('|');
  return bar == AnsiString::npos ? AHint : AHint.substr(0, bar);
}

AnsiString GetLongHint(const AnsiString& AHint) {
  const std::size_t bar = AHint.find('|');
  return bar == AnsiString::npos ? AHint : AHint.substr(bar + 1);
}

// --- The window ---------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  SetColor(clInfoBk);
  SetParentFont(false);
  Font()->Assign(Screen()->HintFont());
  Font()->SetColor(clInfoText);
  UpdatePeer();
}

TRect THintWindow::CalcHintRect(Integer AMaxWidth, const AnsiString& AHint) const {
  TCanvas* canvas = WindowCanvas();
  canvas->Font()->Assign(Font());
  Integer width = 0;
  const std::vector<AnsiString> lines = HintLines(AHint);
  for (const AnsiString& line : lines) width = std::max(width, canvas->TextWidth(line));
  const Integer lineHeight = canvas->TextHeight("Wg");
  width = std::min(width + 2 * kMarginX + 2, std::max(AMaxWidth, 2 * kMarginX + 2));
  return {0, 0, width, static_cast<Integer>(lines.size()) * lineHeight + 2 * kMarginY + 2};
}

void THintWindow::ActivateHint(const TRect& ARect, const AnsiString& AHint) {
  SetCaption(AHint);
  SetBounds(ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
  Show();
  Invalidate();
}

void THintWindow::Paint(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(PaintColor());
  ACanvas->FillRect(r);
  ACanvas->Brush()->SetColor(clInfoText);
  ACanvas->FrameRect(r);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->Assign(Font());
  const Integer lineHeight = ACanvas->TextHeight("Wg");
  Integer y = 1 + kMarginY;
  for (const AnsiString& line : HintLines(Caption())) {
    ACanvas->TextRect({1, 1, r.Right - 1, r.Bottom - 1}, 1 + kMarginX, y, line);
    y += lineHeight;
  }
}

THintWindow* HintWindow() { return Hints().Window(); }

// --- What the controls report ------------------------------------------------------------------

void HintMouseMoved(TControl* AControl) { Hints().Point(HintedControl(AControl), false); }

void HintInputCame() { Hints().Input(); }

void HintMouseLeft(TControl* AControl) { Hints().Left(AControl); }

void ActivateHint(const TPoint& ACursorPos) {
  Hints().Point(HintedControl(FindControlAtPosition(ACursorPos)), true);
}

void HideHint() { Hints().Hide(); }

TControl* HintControl() { return Hints().Control(); }
