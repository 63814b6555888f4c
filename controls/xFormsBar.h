// The bar of open forms: a main window becomes a tabbed workspace.  Each
// form handed to the bar gets an entry (caption, picture, close button);
// the active form lies borderless and client-aligned in a host control
// (FormsParent, or the bar's own parent), the others are hidden.  A home
// button after the last entry and a system button at the right end run the
// application's handlers.  The bar remembers the focused control of each
// form and the order in which forms were active, so that closing one
// brings back the one before it with its focus.
#pragma once

#include <vector>

#include "platform/ui/actnlist.h"
#include "platform/ui/forms.h"
#include "platform/ui/imglist.h"
#include "platform/ui/menus.h"
#include "platform/ui/timers.h"

VP_ENUM(TFormBarBorder, fbbLeft, fbbTop, fbbRight, fbbBottom)
using TFormBarBorders = TSet<TFormBarBorder>;
VP_SET_TYPE(TFormBarBorders, TFormBarBorder)

// One entry of the bar.
struct TFormItem {
  TCustomForm* Form = nullptr;
  // Into the bar's image list; -1 draws the main form's icon, below -1 none.
  Integer IconIndex = -1;
  // Focused again when the form becomes active again.
  TWinControl* ActiveControl = nullptr;
};

class TCustomFormsBar : public TCustomControl {
  VP_CLASS(TCustomFormsBar, TCustomControl)
 public:
  explicit TCustomFormsBar(TComponent* AOwner);
  ~TCustomFormsBar() override;
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;

  void AddForm(TCustomForm* AForm, Integer AIconIndex = -1);
  void InsertForm(TCustomForm* AForm, TCustomForm* AAfterForm, Integer AIconIndex = -1);
  void InsertFormWithParent(TCustomForm* AForm, TCustomForm* AParentForm);
  void ReplaceForm(TCustomForm* ANewForm, TCustomForm* AOldForm, Integer AIconIndex = -1);
  void RemoveForm(TCustomForm* AForm);
  void ActivateForm(TCustomForm* AForm);
  void CloseAll();
  void SetActiveControl(TCustomForm* AForm, TWinControl* AWinControl);

  Integer FormCount() const { return static_cast<Integer>(FItems.size()); }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  // The form of entry AIndex; nil outside 0 .. FormCount - 1.
  TCustomForm* Items(Integer AIndex) const;
  bool FocusTimerEnabled() const { return FFocusTimer->Enabled(); }
  void SetFocusTimerEnabled(bool AValue) { FFocusTimer->SetEnabled(AValue); }
  TCustomForm* HotForm() const { return FHotForm; }
  // Previously active forms, the most recent first.
  const std::vector<TCustomForm*>& ActivationHistory() const { return FHistory; }
  const TFormItem* Item(Integer AIndex) const { return &FItems.at(static_cast<std::size_t>(AIndex)); }

  // Geometry (client coordinates).
  TRect ItemsArea() const;
  Integer ItemWidth() const;
  TRect ItemRect(Integer AIndex) const;
  TRect HomeRect() const;
  TRect SysButtonRect() const;
  TRect CloseRect(const TRect& AItemRect) const;

  // Properties.
  TFont* HighLightFont() const { return FHighLightFont; }
  void SetHighLightFont(TFont* AValue);
  TCustomImageList* ImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* AValue);
  TWinControl* FormsParent() const { return FFormsParent; }
  void SetFormsParent(TWinControl* AValue);
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* AValue);
  TBasicAction* HomeAction() const { return FHomeAction; }
  void SetHomeAction(TBasicAction* AValue);
  // The home action changed: its picture becomes the home button's.
  void ActionChanged() override;
  bool Native() const { return FNative; }
  void SetNative(bool AValue) { SetAndRepaint(FNative, AValue); }
  bool SysButton() const { return FSysButton; }
  void SetSysButton(bool AValue) { SetAndRepaint(FSysButton, AValue); }
  Integer SysIconIndex() const { return FSysIconIndex; }
  void SetSysIconIndex(Integer AValue) { SetAndRepaint(FSysIconIndex, AValue); }
  TFormBarBorders FormsBarBorders() const { return FBorders; }
  void SetFormsBarBorders(TFormBarBorders AValue) { SetAndRepaint(FBorders, AValue); }
  bool HomeButton() const { return FHomeButton; }
  void SetHomeButton(bool AValue) { SetAndRepaint(FHomeButton, AValue); }
  Integer HomeIconIndex() const { return FHomeIconIndex; }
  void SetHomeIconIndex(Integer AValue) { SetAndRepaint(FHomeIconIndex, AValue); }

  bool CloseBtn = true;
  Integer ItemDefaultWidth = 200;
  TColor MildeLineColor = 0x808080;
  bool WrapText = false;
  TNotifyEvent OnCloseBtnDown;
  TNotifyEvent OnSysButtonClick;
  TNotifyEvent OnHomeButtonClick;
  Integer CloseBtnSize = 16;
  Integer ItemGap = 5;
  // The looks of the hot entry's close button, the home and the system
  // button: 0 normal, 2 pressed, 4 hot.
  Integer CloseBtnState = 0, HomeBtnState = 0, SysBtnState = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void BoundsChanged(bool AFromLayout) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseLeave() override;
  void Paint(TCanvas* ACanvas) override;
  void HomeButtonClick();

 private:
  template <class T>
  void SetAndRepaint(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Invalidate();
  }
  Integer IndexOf(const TCustomForm* AForm) const;
  void InsertItem(std::size_t APlace, TCustomForm* AForm, Integer AIconIndex);
  void Watch(TCustomForm* AForm);
  void Unwatch(TComponent* AComponent);
  void ForgetHistory(TCustomForm* AForm);
  void UpdateHover(Integer X, Integer Y);
  void FocusTimerTick(TObject* Sender);
  void HomeActionChanged(TObject* Sender);
  // Raises when a form is to lie inside itself (it holds the bar's host).
  void CheckHost(TCustomForm* AForm) const;
  TWinControl* Host() const { return FFormsParent ? FFormsParent : Parent(); }

  std::vector<TFormItem> FItems;
  std::vector<TCustomForm*> FHistory;
  TFont* FHighLightFont;
  TCustomForm* FHotForm = nullptr;
  TCustomForm* FActiveForm = nullptr;
  bool FSysButton = true;
  TCustomImageList* FImageList = nullptr;
  bool FHomeButton = true;
  Integer FHomeIconIndex = -1;
  Integer FSysIconIndex = -1;
  TBasicAction* FHomeAction = nullptr;
  TFormBarBorders FBorders;
  bool FNative = false;
  TWinControl* FFormsParent = nullptr;
  TPopupMenu* FDropDownMenu = nullptr;
  TBitmap* FCloseIcon;
  TTimer* FFocusTimer;
  bool FDestroying = false;
};

class TFormsBar : public TCustomFormsBar {
  VP_CLASS(TFormsBar, TCustomFormsBar)
 public:
  explicit TFormsBar(TComponent* AOwner) : TCustomFormsBar(AOwner) {}
};

// The close button's picture, a 16 x 16 image registered as "fbcloseico"
// when the unit starts; nil before.
const TBitmap* FormsBarCloseIcon();
void InitFormsBarUnit();
void DoneFormsBarUnit();
