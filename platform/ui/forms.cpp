#include "platform/ui/forms.h"

#include <algorithm>
#include <climits>

#include "platform/app/application.h"
#include "platform/classes/lists.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/actnlist.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/widgetset.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TCustomForm)
VP_IMPLEMENT_CLASS(TForm)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomFrame)
VP_IMPLEMENT_CLASS(TFrame)
VP_IMPLEMENT_CLASS_PUBLISHED(TMonitor)
VP_IMPLEMENT_CLASS(TScreen)

namespace {

// A form released outside its own events goes after the current event: the
// loop's queued call holds a handle that reads nil if the form went
// meanwhile.
void ReleaseLater(void*, PtrInt AData) {
  std::unique_ptr<std::shared_ptr<TControl*>> ref(reinterpret_cast<std::shared_ptr<TControl*>*>(AData));
  if (**ref) FreeAfterDispatch(static_cast<TWinControl*>(**ref));
}

bool Contains(const TRect& ARect, const TPoint& APoint) {
  return APoint.X >= ARect.Left && APoint.X < ARect.Right && APoint.Y >= ARect.Top && APoint.Y < ARect.Bottom;
}

}  // namespace

// --- TCustomForm ---------------------------------------------------------------------

void TCustomForm::Publish(TPublisher& P) {
  P.UnitName("Forms");
  P.Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  P.Field("AlphaBlend", &TCustomForm::AlphaBlend).Default(false);
  P.Field("AlphaBlendValue", &TCustomForm::AlphaBlendValue).Default(255);
  P.Field("BorderIcons", &TCustomForm::BorderIcons).Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  P.Property("BorderStyle", &TCustomForm::FormBorderStyle, &TCustomForm::SetFormBorderStyle).Default(bsSizeable);
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Property("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
  P.Property("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight);
  P.Property("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth);
  P.Field("DefaultMonitor", &TCustomForm::DefaultMonitor).Default(dmActiveForm);
  P.Field("DesignTimePPI", &TCustomForm::DesignTimePPI).Default(96);
  P.Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  P.Property("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon);
  P.Field("KeyPreview", &TCustomForm::KeyPreview).Default(false);
  P.Field("LCLVersion", &TCustomForm::LCLVersion);
  P.Field("PixelsPerInch", &TCustomForm::PixelsPerInch);
  P.Field("Position", &TCustomForm::Position).Default(poDesigned);
  P.Field("Scaled", &TCustomForm::Scaled).Default(true);
  P.Field("SessionProperties", &TCustomForm::SessionProperties);
  P.Field("ShowInTaskBar", &TCustomForm::ShowInTaskBar).Default(stDefault);
  P.Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
  P.Field("OnActivate", &TCustomForm::OnActivate);
  P.Field("OnClose", &TCustomForm::OnClose);
  P.Field("OnCloseQuery", &TCustomForm::OnCloseQuery);
  P.Field("OnCreate", &TCustomForm::OnCreate);
  P.Field("OnDeactivate", &TCustomForm::OnDeactivate);
  P.Field("OnDestroy", &TCustomForm::OnDestroy);
  P.Field("OnHelp", &TCustomForm::OnHelp);
  P.Field("OnHide", &TCustomForm::OnHide);
  P.Field("OnPaint", &TCustomForm::OnPaint);
  P.Field("OnShow", &TCustomForm::OnShow);
  P.Field("OnWindowStateChange", &TCustomForm::OnWindowStateChange);
}

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner), FIcon(new TIcon()) {
  SetVisibleFlag(false);
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
  Screen()->AddForm(this);
  UpdatePeer();
}

TCustomForm::~TCustomForm() { FIcon->Free(); }

Integer TCustomForm::ClientHeight() const {
  const Integer bar = Peer() && FMenu ? Peer()->MenuBarHeight() : 0;
  return std::max(0, Height() - bar);
}

void TCustomForm::DoDestroyHandlers() {
  FireDestroyEvent(OnDestroy, this);
}

void TCustomForm::BeforeDestruction() {
  if (FFormState.Contains(fsModal)) FModalResult = mrCancel;
  Screen()->RemoveForm(this);
  inherited::BeforeDestruction();
}

void TCustomForm::Loaded() {
  inherited::Loaded();
  if (Visible()) ShowWindow();
}

void TCustomForm::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  for (TWinControl* p = AParent; p; p = p->Parent())
    if (p == this) RaiseNew<EInvalidOperation>("A control cannot have itself or a child as parent");
  // The peer changes kind: a window of its own, or a container in the
  // parent's window.
  DestroyPeer();
  inherited::SetParent(AParent);
  UpdatePeer();
  if (Peer() && Visible() && !IsLoading()) Peer()->VisibleChanged();
}

void TCustomForm::SetVisible(bool AValue) {
  if (AValue == Visible()) return;
  SetVisibleFlag(AValue);
  VisibleChanged();
}

void TCustomForm::VisibleChanged() {
  if (IsLoading() || ComponentState().Contains(csDestroying)) return;
  if (Visible())
    ShowWindow();
  else
    HideWindow();
}

void TCustomForm::ShowWindow() {
  TDispatch dispatch(this);
  if (!FShownOnce) {
    FShownOnce = true;
    PlaceOnScreen();
  }
  AlignControls();
  FFormState.Include(fsVisible);
  if (OnShow) OnShow(this);
  if (!dispatch.Alive() || !Visible()) return;
  if (Peer()) Peer()->VisibleChanged();
  if (Parent()) {
    // Embedded: the parent lays it out and paints it.
    Parent()->AlignControls();
    Parent()->Invalidate();
  }
  Screen()->FormActivated(this);
  FocusFirstControl();
  if (dispatch.Alive() && OnActivate) OnActivate(this);
}

void TCustomForm::HideWindow() {
  TDispatch dispatch(this);
  FFormState.Exclude(fsVisible);
  if (Peer()) Peer()->VisibleChanged();
  if (Parent()) Parent()->Invalidate();
  Screen()->FormHidden(this);
  if (OnHide) OnHide(this);
}

void TCustomForm::FocusFirstControl() {
  if (std::exchange(FActiveStored, false) && FActiveControl && FActiveControl->CanFocus()) {
    // Entered now, as the first control is when none is stored.
    TWinControl* stored = std::exchange(FActiveControl, nullptr);
    stored->SetFocus();
  } else if (FActiveControl && FActiveControl->CanFocus())
    FActiveControl->SetFocus();
  else if (TWinControl* first = FindNextControl(nullptr, true, true, false))
    first->SetFocus();
  else if (Peer())
    Peer()->FocusControl();
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::BringToFront() {
  if (!Visible()) return;
  if (Peer()) Peer()->BringToFront();
  Screen()->FormActivated(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& AAction) {
  if (OnClose) OnClose(this, AAction);
}

void TCustomForm::Close() {
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  // The handlers may free the form.
  std::shared_ptr<TControl*> self = Ref();
  if (!CloseQuery() || !*self) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (!*self || action == caNone) return;
  // Closing the main form ends the program.
  if (ApplicationMainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

Integer TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FFormState.Contains(fsModal))
    RaiseNew<EInvalidOperation>(RtlMsg::SCannotShowModal);
  TDispatch dispatch(this);
  std::vector<std::shared_ptr<TControl*>> blocked;
  for (TCustomForm* form : Screen()->FCustomForms)
    if (form != this) {
      ++form->FBlocked;
      blocked.push_back(form->Ref());
    }
  // A form made before a modal form above it now is itself the one on
  // top: its input is not blocked while it runs.
  const Integer ownBlocked = FBlocked;
  FBlocked = 0;
  FModalResult = mrNone;
  FFormState.Include(fsModal);
  TCloseAction action = caHide;
  try {
    Show();
    if (Peer()) Peer()->ModalChanged(true);
    while (dispatch.Alive() && !FreePending(this) && Application && !Application->Terminated()) {
      if (FModalResult != mrNone) {
        // The form closes as Close would close it; caNone keeps it open.
        action = caHide;
        if (!CloseQuery()) {
          FModalResult = mrNone;
        } else {
          DoClose(action);
          if (action == caNone) FModalResult = mrNone;
        }
        if (FModalResult != mrNone) break;
      }
      Application->HandleMessage();
    }
  } catch (...) {
    for (auto& ref : blocked)
      if (*ref) --static_cast<TCustomForm*>(*ref)->FBlocked;
    if (dispatch.Alive()) {
      FFormState.Exclude(fsModal);
      FBlocked += ownBlocked;
    }
    throw;
  }
  for (auto& ref : blocked)
    if (*ref) --static_cast<TCustomForm*>(*ref)->FBlocked;
  if (!dispatch.Alive()) return mrCancel;
  FBlocked += ownBlocked;
  FFormState.Exclude(fsModal);
  if (Peer()) Peer()->ModalChanged(false);
  const Integer result = FModalResult;
  Hide();
  if (action == caFree) Release();
  return result;
}

void TCustomForm::Release() {
  if (Visible()) Hide();
  if (DispatchDepth(this) > 0 || !Application)
    FreeAfterDispatch(this);
  else
    Application->QueueAsyncCall(TAsyncDataEvent(&ReleaseLater, nullptr),
                                reinterpret_cast<PtrInt>(new std::shared_ptr<TControl*>(Ref())));
}

void TCustomForm::SetActiveControl(TWinControl* AValue) {
  if (IsLoading() || !Visible()) {
    FActiveControl = AValue;
    FActiveStored = AValue != nullptr;
    return;
  }
  if (AValue && !AValue->CanFocus()) RaiseNew<EInvalidOperation>(RtlMsg::SCannotFocus);
  if (AValue)
    AValue->SetFocus();
  else
    SetFocusedControl(nullptr);
}

void TCustomForm::SetFocusedControl(TWinControl* AControl) {
  if (AControl == FActiveControl) return;
  TWinControl* old = FActiveControl;
  FActiveControl = AControl;
  // The old control and the containers it leaves get OnExit (innermost
  // first), the containers entered and the new control OnEnter (outermost
  // first); a container holding both gets neither, the form neither.  A
  // handler that moves the focus again ends the rest.
  auto chain = [this](TWinControl* AFrom) {
    std::vector<std::shared_ptr<TControl*>> controls;
    for (TWinControl* c = AFrom; c && c != this; c = c->Parent()) controls.push_back(c->Ref());
    return controls;
  };
  std::vector<std::shared_ptr<TControl*>> left = chain(old), entered = chain(AControl);
  while (!left.empty() && !entered.empty() && *left.back() == *entered.back()) {
    left.pop_back();
    entered.pop_back();
  }
  std::shared_ptr<TControl*> self = Ref();
  for (const auto& c : left) {
    if (*c) static_cast<TWinControl*>(*c)->DoExit();
    if (!*self || FActiveControl != AControl) return;
  }
  for (auto c = entered.rbegin(); c != entered.rend(); ++c) {
    if (**c) static_cast<TWinControl*>(**c)->DoEnter();
    if (!*self || FActiveControl != AControl) return;
  }
}

void TCustomForm::ControlRemoved(TWinControl* AControl) { ControlHidden(AControl); }

void TCustomForm::ControlHidden(TWinControl* AControl) {
  for (TControl* c = FActiveControl; c; c = c->Parent())
    if (c == AControl) {
      FActiveControl = nullptr;
      return;
    }
}

bool TCustomForm::DialogKey(TWinControl* AFrom, Word AKey, TShiftState AShift) {
  if (AKey == VK_TAB && !AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt)) {
    SelectNext(AFrom, !AShift.Contains(ssShift), true);
    return true;
  }
  if (AKey != VK_RETURN && AKey != VK_ESCAPE) return false;
  // Return on a focused button is that button's.
  if (auto* focused = dynamic_cast<TCustomButton*>(AFrom); focused && AKey == VK_RETURN && focused->IsEnabled()) {
    focused->Click();
    return true;
  }
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  for (TWinControl* c : list)
    if (auto* button = dynamic_cast<TCustomButton*>(c);
        button && button->IsVisible() && button->IsEnabled() &&
        (AKey == VK_RETURN ? button->Default : button->Cancel)) {
      button->Click();
      return true;
    }
  return false;
}

void TCustomForm::SetMenu(TMainMenu* AValue) {
  if (AValue == FMenu) return;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = AValue;
  if (FMenu) FMenu->FreeNotification(this);
  if (Peer()) Peer()->StateChanged();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FMenu) {
    FMenu = nullptr;
    if (Peer() && !ComponentState().Contains(csDestroying)) Peer()->StateChanged();
  }
}

bool TCustomForm::IsShortCut(TWinControl* AFrom, Word AKey, TShiftState AShift) {
  const TShortCut shortCut = ShortCut(AKey, AShift);
  if (!shortCut || AKey == VK_SHIFT || AKey == VK_CONTROL || AKey == VK_MENU) return false;
  TMenuItem* item = FMenu ? FMenu->FindShortCut(shortCut) : nullptr;
  for (TControl* c = AFrom; !item && c; c = c->Parent())
    if (c->PopupMenu()) item = c->PopupMenu()->FindShortCut(shortCut);
  if (item) {
    item->Click();
    return true;
  }
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TCustomActionList*>(Components(i)))
      for (Integer a = 0; a < list->ActionCount(); ++a)
        if (auto* action = dynamic_cast<TCustomAction*>(list->Actions(a));
            action && action->ShortCut() == shortCut && action->Enabled()) {
          action->Update();
          if (action->Enabled()) action->Execute();
          return true;
        }
  return false;
}

bool TCustomForm::DoHelp(Word ACommand, Int64 AData, bool& ACallHelp) {
  return OnHelp ? OnHelp(ACommand, AData, ACallHelp) : false;
}

void TCustomForm::SetFormBorderStyle(TFormBorderStyle AValue) {
  FFormBorderStyle = AValue;
  if (Peer()) Peer()->StyleChanged();
}

void TCustomForm::SetFormStyle(TFormStyle AValue) {
  FFormStyle = AValue;
  if (Peer()) Peer()->StyleChanged();
}

void TCustomForm::SetWindowState(TWindowState AValue) {
  if (FWindowState == AValue) return;
  FWindowState = AValue;
  if (Peer()) Peer()->StyleChanged();
  if (!IsLoading() && OnWindowStateChange) OnWindowStateChange(this);
}

void TCustomForm::SetWindowShape(std::vector<TRect> AShape) {
  FShape = std::move(AShape);
  if (Peer()) Peer()->ShapeChanged();
}

void TCustomForm::PlaceOnScreen() {
  TRect area;
  switch (Position) {
    case poScreenCenter:
    case poDesktopCenter:
    case poWorkAreaCenter: area = Screen()->PrimaryMonitor()->WorkareaRect(); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      auto* owner = Position == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : ApplicationMainForm();
      area = owner && owner != this ? owner->BoundsRect() : Screen()->PrimaryMonitor()->WorkareaRect();
      break;
    }
    default: return;
  }
  SetBounds(area.Left + (area.Right - area.Left - Width()) / 2, area.Top + (area.Bottom - area.Top - Height()) / 2,
            Width(), Height());
}

// --- Frames ---------------------------------------------------------------------------

void TCustomFrame::Publish(TPublisher& P) {
  P.UnitName("Forms");
  P.Property("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight);
  P.Property("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth);
}

TCustomFrame::TCustomFrame(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetParentColor(true);
  SetBounds(0, 0, 320, 240);
}

TCustomForm* GetParentForm(const TControl* AControl) {
  const TControl* c = AControl;
  while (c && c->Parent()) c = c->Parent();
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

// --- The screen ---------------------------------------------------------------------------

void TMonitor::Publish(TPublisher& P) {
  P.Property("MonitorNum", &TMonitor::MonitorNum, nullptr);
  P.Property("Left", &TMonitor::Left, nullptr);
  P.Property("Top", &TMonitor::Top, nullptr);
  P.Property("Width", &TMonitor::Width, nullptr);
  P.Property("Height", &TMonitor::Height, nullptr);
  P.Property("Primary", &TMonitor::Primary, nullptr);
  P.Property("PixelsPerInch", &TMonitor::PixelsPerInch, nullptr);
}

namespace {
// The forms and data modules by name, for references of stored texts to
// other roots ("DataModule1.Table1").
TComponent* FindFormOrDataModule(const AnsiString& AName) {
  for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
    if (AnsiSameText(Screen()->CustomForms(i)->Name(), AName)) return Screen()->CustomForms(i);
  for (TDataModule* module : ::DataModules())
    if (AnsiSameText(module->Name(), AName)) return module;
  return nullptr;
}
}  // namespace

TScreen::TScreen(TComponent* AOwner)
    : TComponent(AOwner), FHintFont(new TFont()), FIconFont(new TFont()), FMenuFont(new TFont()), FFonts(nullptr) {
  for (TFont* font : {FHintFont, FIconFont, FMenuFont}) font->SetOwnedElsewhere(true);
  RegisterFindGlobalComponentProc(&FindFormOrDataModule);
}

TScreen::~TScreen() {
  UnregisterFindGlobalComponentProc(&FindFormOrDataModule);
  for (TMonitor* m : FMonitors) m->Free();
  FHintFont->Free();
  FIconFont->Free();
  FMenuFont->Free();
  FreeObject(FFonts);
}

TCustomForm* TScreen::CustomForms(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= CustomFormCount())
    RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  return FCustomForms[static_cast<std::size_t>(AIndex)];
}

Integer TScreen::FormCount() const {
  return static_cast<Integer>(std::count_if(FCustomForms.begin(), FCustomForms.end(),
                                            [](TCustomForm* f) { return f->Is<TForm>(); }));
}

TForm* TScreen::Forms(Integer AIndex) const {
  Integer n = 0;
  for (TCustomForm* f : FCustomForms)
    if (f->Is<TForm>() && n++ == AIndex) return static_cast<TForm*>(f);
  RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
}

Integer TScreen::DataModuleCount() const { return static_cast<Integer>(::DataModules().size()); }

TDataModule* TScreen::DataModules(Integer AIndex) const {
  const auto& modules = ::DataModules();
  if (AIndex < 0 || AIndex >= static_cast<Integer>(modules.size()))
    RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  return modules[static_cast<std::size_t>(AIndex)];
}

TForm* TScreen::ActiveForm() const { return dynamic_cast<TForm*>(FActiveForm); }

TWinControl* TScreen::ActiveControl() const { return FActiveForm ? FActiveForm->ActiveControl() : nullptr; }

void TScreen::SetCursor(TCursor AValue) {
  if (FCursor == AValue) return;
  FCursor = AValue;
  WidgetSet()->CursorChanged();
}

void TScreen::UpdateMonitors() const {
  const std::vector<TMonitorInfo> infos = WidgetSet()->Monitors();
  while (FMonitors.size() > infos.size()) {
    FMonitors.back()->Free();
    FMonitors.pop_back();
  }
  for (std::size_t i = 0; i < infos.size(); ++i) {
    if (i < FMonitors.size()) {
      FMonitors[i]->Update(infos[i]);
    } else {
      FMonitors.push_back(new TMonitor(static_cast<Integer>(i), infos[i]));
      FMonitors.back()->SetOwnedElsewhere(true);
    }
  }
}

Integer TScreen::MonitorCount() const {
  UpdateMonitors();
  return static_cast<Integer>(FMonitors.size());
}

TMonitor* TScreen::Monitors(Integer AIndex) const {
  UpdateMonitors();
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FMonitors.size()))
    RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  return FMonitors[static_cast<std::size_t>(AIndex)];
}

TMonitor* TScreen::MonitorFromPoint(const TPoint& APoint, TMonitorDefaultTo ADefault) const {
  UpdateMonitors();
  for (TMonitor* m : FMonitors)
    if (Contains(m->BoundsRect(), APoint)) return m;
  if (ADefault == mdNull) return nullptr;
  if (ADefault == mdPrimary) return PrimaryMonitor();
  TMonitor* nearest = nullptr;
  Int64 best = INT64_MAX;
  for (TMonitor* m : FMonitors) {
    const TRect r = m->BoundsRect();
    const Int64 dx = std::max({Int64(r.Left) - APoint.X, Int64(0), Int64(APoint.X) - (r.Right - 1)});
    const Int64 dy = std::max({Int64(r.Top) - APoint.Y, Int64(0), Int64(APoint.Y) - (r.Bottom - 1)});
    if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = m;
  }
  return nearest;
}

TMonitor* TScreen::MonitorFromRect(const TRect& ARect, TMonitorDefaultTo ADefault) const {
  UpdateMonitors();
  TMonitor* found = nullptr;
  Int64 best = 0;
  for (TMonitor* m : FMonitors) {
    const TRect r = m->BoundsRect();
    const Int64 w = std::min(r.Right, ARect.Right) - std::max(r.Left, ARect.Left);
    const Int64 h = std::min(r.Bottom, ARect.Bottom) - std::max(r.Top, ARect.Top);
    if (w > 0 && h > 0 && w * h > best) best = w * h, found = m;
  }
  if (found) return found;
  return MonitorFromPoint({(ARect.Left + ARect.Right) / 2, (ARect.Top + ARect.Bottom) / 2}, ADefault);
}

TMonitor* TScreen::MonitorFromWindow(QWord AHandle, TMonitorDefaultTo ADefault) const {
  TWinControl* control = TWinControl::FindByHandle(AHandle);
  if (!control) return ADefault == mdNull ? nullptr : PrimaryMonitor();
  const TPoint origin = control->ClientToScreen({0, 0});
  return MonitorFromRect({origin.X, origin.Y, origin.X + control->Width(), origin.Y + control->Height()}, ADefault);
}

TRect TScreen::DesktopRect() const {
  UpdateMonitors();
  TRect r{0, 0, 0, 0};
  for (TMonitor* m : FMonitors) {
    r.Right = std::max(r.Right, m->BoundsRect().Right);
    r.Bottom = std::max(r.Bottom, m->BoundsRect().Bottom);
  }
  return r;
}

Integer TScreen::Width() const { return PrimaryMonitor()->Width(); }
Integer TScreen::Height() const { return PrimaryMonitor()->Height(); }
Integer TScreen::PixelsPerInch() const { return WidgetSet()->ScreenPixelsPerInch(); }

TStrings* TScreen::Fonts() const {
  if (!FFonts) {
    auto* list = new TStringList();
    list->SetOwnedElsewhere(true);
    for (const AnsiString& name : WidgetSet()->FontNames()) list->Add(name);
    list->SetSorted(true);
    const_cast<TScreen*>(this)->FFonts = list;
  }
  return FFonts;
}

void TScreen::AddForm(TCustomForm* AForm) { FCustomForms.push_back(AForm); }

void TScreen::RemoveForm(TCustomForm* AForm) {
  std::erase(FCustomForms, AForm);
  if (FActiveForm == AForm) FActiveForm = nullptr;
}

void TScreen::FormActivated(TCustomForm* AForm) {
  if (FActiveForm == AForm) return;
  TCustomForm* old = FActiveForm;
  FActiveForm = AForm;
  if (old && old->OnDeactivate) {
    std::shared_ptr<TControl*> ref = old->Ref();
    old->OnDeactivate(old);
  }
}

void TScreen::FormHidden(TCustomForm* AForm) {
  if (FActiveForm != AForm) return;
  FActiveForm = nullptr;
  // The last visible form shown before becomes the active one.
  for (auto it = FCustomForms.rbegin(); it != FCustomForms.rend(); ++it)
    if (*it != AForm && (*it)->Visible()) {
      FActiveForm = *it;
      break;
    }
}

TScreen* Screen() {
  static TScreen* const screen = [] {
    auto* s = new TScreen(nullptr);
    s->SetOwnedElsewhere(true);
    return s;
  }();
  return screen;
}

TCustomForm* ApplicationMainForm() {
  return Application ? dynamic_cast<TCustomForm*>(Application->MainForm()) : nullptr;
}

void MinimizeApplication() {
  for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
    if (TCustomForm* form = Screen()->CustomForms(i); form->Visible()) form->SetWindowState(wsMinimized);
}

void RestoreApplication() {
  for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
    if (TCustomForm* form = Screen()->CustomForms(i); form->WindowState() == wsMinimized)
      form->SetWindowState(wsNormal);
}

void BringApplicationToFront() {
  if (TCustomForm* form = Screen()->ActiveCustomForm() ? Screen()->ActiveCustomForm() : ApplicationMainForm())
    form->BringToFront();
}

TControl* FindControlAtPosition(const TPoint& APoint) {
  TScreen* screen = Screen();
  std::vector<TCustomForm*> forms;
  if (screen->ActiveCustomForm()) forms.push_back(screen->ActiveCustomForm());
  for (Integer i = screen->CustomFormCount() - 1; i >= 0; --i) forms.push_back(screen->CustomForms(i));
  for (TCustomForm* form : forms) {
    if (!form->Visible()) continue;
    const TPoint p = form->ScreenToClient(APoint);
    if (!Contains(form->ClientRect(), p)) continue;
    TControl* found = form;
    for (auto* parent = static_cast<TWinControl*>(form); parent;) {
      TControl* hit = nullptr;
      const TPoint local = parent->ScreenToClient(APoint);
      for (Integer i = parent->ControlCount() - 1; i >= 0 && !hit; --i) {
        TControl* c = parent->Controls(i);
        if (c->Visible() && Contains(c->BoundsRect(), local)) hit = c;
      }
      if (!hit) break;
      found = hit;
      parent = dynamic_cast<TWinControl*>(hit);
    }
    return found;
  }
  return nullptr;
}

namespace {

// Waits for the loop's next turn, then frees its component, unless that
// went before (a free notification tells).
class TReleaser : public TComponent {
  VP_CLASS(TReleaser, TComponent)
 public:
  explicit TReleaser(TComponent* ATarget) : TComponent(nullptr), FTarget(ATarget) { ATarget->FreeNotification(this); }
  static void Run(void*, PtrInt AData) {
    auto* releaser = reinterpret_cast<TReleaser*>(AData);
    TComponent* target = std::exchange(releaser->FTarget, nullptr);
    releaser->Free();
    if (auto* form = dynamic_cast<TWinControl*>(target))
      FreeAfterDispatch(form);
    else if (target)
      target->Free();
  }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    inherited::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == FTarget) FTarget = nullptr;
  }

 private:
  TComponent* FTarget;
};
VP_IMPLEMENT_CLASS(TReleaser)

}  // namespace

void ReleaseComponent(TComponent* AComponent) {
  if (!AComponent) return;
  if (!Application) return AComponent->Free();
  auto* releaser = new TReleaser(AComponent);
  Application->QueueAsyncCall(TAsyncDataEvent(&TReleaser::Run, nullptr), reinterpret_cast<PtrInt>(releaser));
}
