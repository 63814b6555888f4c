// Forms, frames, the screen and its monitors.
//
// A form is a top window.  Show makes it visible (OnShow first) and gives the
// focus to its active control; Close asks OnCloseQuery, then OnClose with the
// close action (caHide unless a handler changes it): caNone keeps the form,
// caHide hides it, caMinimize minimizes it, caFree releases it; closing the
// application's main form terminates the application instead.  ShowModal
// shows the form with the other forms disabled and runs a nested loop until
// ModalResult is set (a button with a ModalResult, Close, a timer...); the
// form is then closed as above, hidden and its ModalResult returned.
// Release frees the form after the event that runs: at once when none of the
// form's own events (nor its ShowModal) is running, else when the last of
// them ends; the form is hidden meanwhile.  Free from a script behaves the
// same way.
//
// Screen lists the forms and data modules, knows the active form and control,
// the cursor, the monitors and the desktop (from the backend).
#pragma once

#include <vector>

#include "platform/classes/lists.h"
#include "platform/ui/controls.h"
#include "platform/ui/hints.h"
#include "platform/ui/widgetset.h"

VP_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized, wsFullScreen)
VP_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop, fsSplash, fsSystemStayOnTop)
VP_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
using TBorderIcons = TSet<TBorderIcon>;
VP_SET_TYPE(TBorderIcons, TBorderIcon)
VP_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
        poMainFormCenter, poOwnerFormCenter, poWorkAreaCenter)
VP_ENUM(TDefaultMonitor, dmDesktop, dmPrimary, dmMainForm, dmActiveForm)
VP_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
VP_ENUM(TFormStateType, fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsBorderStyleChanged,
        fsFormStyleChanged, fsFirstShow, fsDisableAutoSize)
using TFormState = TSet<TFormStateType>;
VP_SET_TYPE(TFormState, TFormStateType)
VP_ENUM(TMonitorDefaultTo, mdNearest, mdNull, mdPrimary)
VP_ENUM(TShowInTaskbar, stDefault, stAlways, stNever)

// Modal results.
using TModalResult = Integer;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOK = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 11;

using TCloseEvent = TMethodPtr<void(TObject* Sender, TCloseAction& CloseAction)>;
VP_METHOD_TYPE(TCloseEvent, {"Sender", "TObject", {pfAddress}}, {"CloseAction", "TCloseAction", {pfVar}})
using TCloseQueryEvent = TMethodPtr<void(TObject* Sender, bool& CanClose), struct TCloseQueryEventTag>;
VP_METHOD_TYPE(TCloseQueryEvent, {"Sender", "TObject", {pfAddress}}, {"CanClose", "Boolean", {pfVar}})
using THelpEvent = TMethodPtr<bool(Word Command, Int64 Data, bool& CallHelp)>;
VP_METHOD_TYPE(THelpEvent, {"Command", "Word", {}}, {"Data", "Int64", {}}, {"CallHelp", "Boolean", {pfVar}})

class TMainMenu;

class TCustomForm : public TScrollingWinControl {
  VP_CLASS(TCustomForm, TScrollingWinControl)
 public:
  // A form without stored text (the platform's CreateNew).
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  static void Publish(TPublisher& P);
  // Runs OnDestroy (an exception goes to the application's handler), while
  // the script's data of the form is still there.
  void DoDestroyHandlers() override;
  void BeforeDestruction() override;
  // A form given a parent is embedded: a container in its parent's window
  // instead of a window of its own.
  TPeerKind PeerKind() const override { return Parent() ? pkContainer : pkForm; }
  void SetParent(TWinControl* AParent) override;

  void SetVisible(bool AValue) override;
  void Show();
  void Close();
  // True when OnCloseQuery lets the form close.
  virtual bool CloseQuery();
  Integer ShowModal();
  void Release();
  void BringToFront();

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult AValue) { FModalResult = AValue; }
  TFormState FormState() const { return FFormState; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* AValue);
  // The focus moved to AControl (Exit and Enter events).
  void SetFocusedControl(TWinControl* AControl);
  // A key no control took: Tab moves the focus, Return clicks the focused
  // button, else the default button, Escape the cancel button.  True when
  // it was used.
  bool DialogKey(TWinControl* AFrom, Word AKey, TShiftState AShift);
  // A key no control used that is the shortcut of an item of the form's
  // menu, of a pop-up menu of the focused control or its parents, or of an
  // action of the form's action lists: the item is clicked (the action
  // runs).  True when one was.
  bool IsShortCut(TWinControl* AFrom, Word AKey, TShiftState AShift);
  // The form's menu bar; nil when none.
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* AValue);
  // Input reaches the form (no modal form blocks it).
  bool AcceptsInput() const { return FBlocked == 0; }

  TFormBorderStyle FormBorderStyle() const { return FFormBorderStyle; }
  void SetFormBorderStyle(TFormBorderStyle AValue);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle AValue);
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState AValue);
  TIcon* Icon() const { return FIcon; }
  void SetIcon(TIcon* AValue) { FIcon->Assign(AValue); }
  // The window's shape: the union of these rectangles (client
  // coordinates); empty for the whole window.
  const std::vector<TRect>& WindowShape() const { return FShape; }
  void SetWindowShape(std::vector<TRect> AShape);
  TColor DefaultColor() const override { return clForm; }
  // The menu bar lies outside the client area.
  Integer ClientHeight() const override;

  TBorderIcons BorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition Position = poDesigned;
  TDefaultMonitor DefaultMonitor = dmActiveForm;
  bool KeyPreview = false;
  TShowInTaskbar ShowInTaskBar = stDefault;
  bool AlphaBlend = false;
  Integer AlphaBlendValue = 255;
  Integer DesignTimePPI = 96;
  Integer PixelsPerInch = 96;
  bool Scaled = true;
  AnsiString LCLVersion;
  AnsiString SessionProperties;

  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnHide;
  TNotifyEvent OnShow;
  THelpEvent OnHelp;
  TNotifyEvent OnWindowStateChange;

  // A control of the form goes away or is hidden: it stops being active.
  void ControlRemoved(TWinControl* AControl);
  void ControlHidden(TWinControl* AControl);
  // Calls OnHelp; False without a handler.
  bool DoHelp(Word ACommand, Int64 AData, bool& ACallHelp);

 protected:
  void Loaded() override;
  void VisibleChanged() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void DoClose(TCloseAction& AAction);
  // The form's position when it is shown (Position).
  void PlaceOnScreen();

 private:
  friend class TScreen;
  void ShowWindow();
  void HideWindow();
  void FocusFirstControl();

  TModalResult FModalResult = mrNone;
  TFormState FFormState;
  TWinControl* FActiveControl = nullptr;
  // The active control was stored (read or set while hidden) and not
  // entered yet: its OnEnter runs when the form shows.
  bool FActiveStored = false;
  TFormBorderStyle FFormBorderStyle = bsSizeable;
  TFormStyle FFormStyle = fsNormal;
  TWindowState FWindowState = wsNormal;
  TIcon* FIcon;
  std::vector<TRect> FShape;
  TMainMenu* FMenu = nullptr;
  // Modal forms shown above this one.
  Integer FBlocked = 0;
  bool FShownOnce = false;
};

class TForm : public TCustomForm {
  VP_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// A frame: a container whose content comes from its own stored text; the
// components read into it belong to it.
class TCustomFrame : public TScrollingWinControl {
  VP_CLASS(TCustomFrame, TScrollingWinControl)
 public:
  explicit TCustomFrame(TComponent* AOwner);
  static void Publish(TPublisher& P);

 protected:
  TComponent* GetChildOwner() override { return this; }
  bool PaintsBackground() const override { return !ParentColor() || Color() != clDefault; }
};

class TFrame : public TCustomFrame {
  VP_CLASS(TFrame, TCustomFrame)
 public:
  explicit TFrame(TComponent* AOwner) : TCustomFrame(AOwner) {}
};

// The form a control lies on (the control itself when it is a form); nil
// when none.
TCustomForm* GetParentForm(const TControl* AControl);

// --- The screen -----------------------------------------------------------------

class TMonitor : public TObject {
  VP_CLASS(TMonitor, TObject)
 public:
  TMonitor(Integer ANumber, const TMonitorInfo& AInfo) : FNumber(ANumber), FInfo(AInfo) {}
  static void Publish(TPublisher& P);
  Integer MonitorNum() const { return FNumber; }
  Integer Left() const { return FInfo.Bounds.Left; }
  Integer Top() const { return FInfo.Bounds.Top; }
  Integer Width() const { return FInfo.Bounds.Right - FInfo.Bounds.Left; }
  Integer Height() const { return FInfo.Bounds.Bottom - FInfo.Bounds.Top; }
  bool Primary() const { return FNumber == 0; }
  Integer PixelsPerInch() const { return FInfo.PixelsPerInch; }
  TRect BoundsRect() const { return FInfo.Bounds; }
  TRect WorkareaRect() const { return FInfo.WorkArea; }
  void Update(const TMonitorInfo& AInfo) { FInfo = AInfo; }

 private:
  Integer FNumber;
  TMonitorInfo FInfo;
};

class TScreen : public TComponent {
  VP_CLASS(TScreen, TComponent)
  friend class TCustomForm;

 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  Integer CustomFormCount() const { return static_cast<Integer>(FCustomForms.size()); }
  TCustomForm* CustomForms(Integer AIndex) const;
  // The forms of class TForm (or a descendant).
  Integer FormCount() const;
  TForm* Forms(Integer AIndex) const;
  Integer DataModuleCount() const;
  TDataModule* DataModules(Integer AIndex) const;

  // The form that was activated last and is still shown; nil when none.
  TCustomForm* ActiveCustomForm() const { return FActiveForm; }
  TForm* ActiveForm() const;
  TCustomForm* FocusedForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const;

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor AValue);

  Integer MonitorCount() const;
  TMonitor* Monitors(Integer AIndex) const;
  TMonitor* PrimaryMonitor() const { return Monitors(0); }
  TMonitor* MonitorFromPoint(const TPoint& APoint, TMonitorDefaultTo ADefault = mdNearest) const;
  TMonitor* MonitorFromRect(const TRect& ARect, TMonitorDefaultTo ADefault = mdNearest) const;
  // An unknown handle answers as for no window.
  TMonitor* MonitorFromWindow(QWord AHandle, TMonitorDefaultTo ADefault = mdNearest) const;
  // The union of the monitors; its left and top are always 0.
  TRect DesktopRect() const;
  Integer DesktopWidth() const { return DesktopRect().Right; }
  Integer DesktopHeight() const { return DesktopRect().Bottom; }
  // The primary monitor's size.
  Integer Width() const;
  Integer Height() const;
  Integer PixelsPerInch() const;
  TFont* HintFont() const { return FHintFont; }
  TFont* IconFont() const { return FIconFont; }
  TFont* MenuFont() const { return FMenuFont; }
  // The names of the installed fonts, sorted.
  TStrings* Fonts() const;

  // Forms register while they exist; showing one makes it the active form.
  void AddForm(TCustomForm* AForm);
  void RemoveForm(TCustomForm* AForm);
  void FormActivated(TCustomForm* AForm);
  void FormHidden(TCustomForm* AForm);

 private:
  void UpdateMonitors() const;
  std::vector<TCustomForm*> FCustomForms;
  TCustomForm* FActiveForm = nullptr;
  TCursor FCursor = crDefault;
  mutable std::vector<TMonitor*> FMonitors;
  TFont* FHintFont;
  TFont* FIconFont;
  TFont* FMenuFont;
  TStrings* FFonts;
};

// The process's screen object (made on first use, never freed by scripts).
TScreen* Screen();

// The application's main form; nil while there is none.
TCustomForm* ApplicationMainForm();
// The application's windows: all minimized, restored, or brought to the
// front.
void MinimizeApplication();
void RestoreApplication();
void BringApplicationToFront();
// The control under the given screen point (the deepest child of the form
// on top that contains it); nil when none.
TControl* FindControlAtPosition(const TPoint& APoint);
// Frees the component after the current event (the platform's
// ReleaseComponent): nothing happens if it is freed before.
void ReleaseComponent(TComponent* AComponent);

