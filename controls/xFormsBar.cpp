#include "controls/xFormsBar.h"

#include <algorithm>

#include "platform/app/application.h"
#include "platform/ui/stdctrls.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TCustomFormsBar)
VP_IMPLEMENT_CLASS(TFormsBar)

namespace {

TBitmap* gCloseIcon = nullptr;

bool Inside(const TRect& R, Integer X, Integer Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

TRect Shrunk(const TRect& R, Integer DX, Integer DY) { return {R.Left + DX, R.Top + DY, R.Right - DX, R.Bottom - DY}; }

}  // namespace

const TBitmap* FormsBarCloseIcon() { return gCloseIcon; }

void InitFormsBarUnit() {
  if (gCloseIcon) return;
  // A grey cross on a transparent 16 x 16 square.
  gCloseIcon = new TBitmap();
  gCloseIcon->SetSize(16, 16);
  TCanvas* c = gCloseIcon->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect({0, 0, 16, 16});
  c->Pen()->SetColor(0x404040);
  for (Integer d = 0; d < 2; ++d) {
    c->MoveTo(4 + d, 4);
    c->LineTo(12 + d, 12);
    c->MoveTo(11 + d, 4);
    c->LineTo(3 + d, 12);
  }
  gCloseIcon->Mask(clFuchsia);
}

void DoneFormsBarUnit() { FreeObject(std::exchange(gCloseIcon, nullptr)); }

void TCustomFormsBar::Publish(TPublisher& P) {
  P.UnitName("xFormsBar");
  P.Property("HighLightFont", &TCustomFormsBar::HighLightFont, &TCustomFormsBar::SetHighLightFont);
  P.Field("CloseBtn", &TCustomFormsBar::CloseBtn);
  P.Field("OnCloseBtnDown", &TCustomFormsBar::OnCloseBtnDown);
  P.Field("ItemDefaultWidth", &TCustomFormsBar::ItemDefaultWidth);
  P.Field("MildeLineColor", &TCustomFormsBar::MildeLineColor).Type(&TypeInfoTColor);
  P.Property("ImageList", &TCustomFormsBar::ImageList, &TCustomFormsBar::SetImageList);
  P.Field("WrapText", &TCustomFormsBar::WrapText);
  P.Property("HomeButton", &TCustomFormsBar::HomeButton, &TCustomFormsBar::SetHomeButton);
  P.Field("OnHomeButtonClick", &TCustomFormsBar::OnHomeButtonClick);
  P.Property("HomeIconIndex", &TCustomFormsBar::HomeIconIndex, &TCustomFormsBar::SetHomeIconIndex);
  P.Property("HomeAction", &TCustomFormsBar::HomeAction, &TCustomFormsBar::SetHomeAction);
  P.Property("FormsBarBorders", &TCustomFormsBar::FormsBarBorders, &TCustomFormsBar::SetFormsBarBorders)
      .Default(TFormBarBorders{});
  P.Property("Native", &TCustomFormsBar::Native, &TCustomFormsBar::SetNative);
  P.Property("SysButton", &TCustomFormsBar::SysButton, &TCustomFormsBar::SetSysButton);
  P.Property("SysIconIndex", &TCustomFormsBar::SysIconIndex, &TCustomFormsBar::SetSysIconIndex);
  P.Field("OnSysButtonClick", &TCustomFormsBar::OnSysButtonClick);
  P.Property("FormsParent", &TCustomFormsBar::FormsParent, &TCustomFormsBar::SetFormsParent);
  P.Property("DropDownMenu", &TCustomFormsBar::DropDownMenu, &TCustomFormsBar::SetDropDownMenu);
}

TCustomFormsBar::TCustomFormsBar(TComponent* AOwner)
    : TCustomControl(AOwner), FHighLightFont(new TFont()), FCloseIcon(new TBitmap()) {
  FHighLightFont->Assign(Font());
  if (gCloseIcon) FCloseIcon->Assign(const_cast<TBitmap*>(gCloseIcon));
  FFocusTimer = new TTimer(this);
  FFocusTimer->SetEnabled(false);
  FFocusTimer->SetInterval(500);
  if (!ComponentState().Contains(csDesigning))
    FFocusTimer->SetOnTimer(TNotifyEvent::Of<&TCustomFormsBar::FocusTimerTick>(this));
  SetBounds(0, 0, 400, 20);
  SetTabStop(false);
}

TCustomFormsBar::~TCustomFormsBar() {
  FHighLightFont->Free();
  FCloseIcon->Free();
}

void TCustomFormsBar::BeforeDestruction() {
  FDestroying = true;
  FFocusTimer->SetEnabled(false);
  for (TFormItem& item : FItems) Unwatch(item.Form);
  FItems.clear();
  FHistory.clear();
  FActiveForm = FHotForm = nullptr;
  SetHomeAction(nullptr);
  inherited::BeforeDestruction();
}

// --- Entries -------------------------------------------------------------------------------------

Integer TCustomFormsBar::IndexOf(const TCustomForm* AForm) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Form == AForm) return static_cast<Integer>(i);
  return -1;
}

TCustomForm* TCustomFormsBar::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= FormCount()) return nullptr;
  return FItems[static_cast<std::size_t>(AIndex)].Form;
}

void TCustomFormsBar::Watch(TCustomForm* AForm) { AForm->FreeNotification(this); }

void TCustomFormsBar::Unwatch(TComponent* AComponent) {
  // Still watched while it is the host, the menu or the image list.
  if (AComponent && AComponent != FFormsParent && AComponent != FDropDownMenu && AComponent != FImageList)
    AComponent->RemoveFreeNotification(this);
}

void TCustomFormsBar::CheckHost(TCustomForm* AForm) const {
  for (const TControl* c = Host(); c; c = c->Parent())
    if (c == AForm)
      RaiseNew<EInvalidOperation>("Форма " + (AForm->Name().empty() ? AnsiString(AForm->ClassName()) : AForm->Name()) +
                                  " держит панель форм и не может лежать в ней");
}

void TCustomFormsBar::InsertItem(std::size_t APlace, TCustomForm* AForm, Integer AIconIndex) {
  CheckHost(AForm);
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(std::min(APlace, FItems.size())),
                TFormItem{AForm, AIconIndex, nullptr});
  Watch(AForm);
  ActivateForm(AForm);
}

void TCustomFormsBar::AddForm(TCustomForm* AForm, Integer AIconIndex) {
  if (!AForm || IndexOf(AForm) >= 0) return;
  InsertItem(FItems.size(), AForm, AIconIndex);
}

void TCustomFormsBar::InsertForm(TCustomForm* AForm, TCustomForm* AAfterForm, Integer AIconIndex) {
  if (!AForm) return;
  const Integer after = AAfterForm ? IndexOf(AAfterForm) : -1;
  if (after < 0) {
    AddForm(AForm, AIconIndex);
    return;
  }
  InsertItem(static_cast<std::size_t>(after) + 1, AForm, AIconIndex);
}

void TCustomFormsBar::InsertFormWithParent(TCustomForm* AForm, TCustomForm* AParentForm) {
  if (!AForm || !AParentForm) return;
  const Integer parent = IndexOf(AParentForm);
  if (parent >= 0)
    InsertItem(static_cast<std::size_t>(parent) + 1, AForm, FItems[static_cast<std::size_t>(parent)].IconIndex);
  else
    AddForm(AForm, -1);
  // The parent's entry stops reacting until its child goes.
  AParentForm->SetEnabled(false);
  Invalidate();
}

void TCustomFormsBar::ReplaceForm(TCustomForm* ANewForm, TCustomForm* AOldForm, Integer AIconIndex) {
  if (!ANewForm) return;
  const Integer old = AOldForm ? IndexOf(AOldForm) : -1;
  if (old < 0) {
    AddForm(ANewForm, AIconIndex);
    return;
  }
  CheckHost(ANewForm);
  FItems[static_cast<std::size_t>(old)] = TFormItem{ANewForm, AIconIndex, nullptr};
  Watch(ANewForm);
  Unwatch(AOldForm);
  if (FHotForm == AOldForm) FHotForm = nullptr;
  ActivateForm(ANewForm);
  ForgetHistory(AOldForm);
}

void TCustomFormsBar::ForgetHistory(TCustomForm* AForm) {
  FHistory.erase(std::remove(FHistory.begin(), FHistory.end(), AForm), FHistory.end());
}

void TCustomFormsBar::SetActiveControl(TCustomForm* AForm, TWinControl* AWinControl) {
  const Integer i = AForm ? IndexOf(AForm) : -1;
  if (i >= 0) FItems[static_cast<std::size_t>(i)].ActiveControl = AWinControl;
}

void TCustomFormsBar::ActivateForm(TCustomForm* AForm) {
  if (!AForm || AForm == FActiveForm || !AForm->Enabled()) return;
  if (FActiveForm) {
    if (TWinControl* focused = Screen()->ActiveControl(); focused && focused->Owner() == FActiveForm)
      SetActiveControl(FActiveForm, focused);
    ForgetHistory(FActiveForm);
    FHistory.insert(FHistory.begin(), FActiveForm);
  }
  for (TFormItem& item : FItems)
    if (item.Form != AForm && item.Form->Visible()) {
      item.Form->Hide();
      break;
    }
  FActiveForm = AForm;
  if (!AForm->Parent()) {
    CheckHost(AForm);
    AForm->SetFormBorderStyle(bsNone);
    AForm->SetAlign(alClient);
    AForm->SetParent(Host());
  }
  if (!FDestroying && !ComponentState().Contains(csDestroying)) {
    std::shared_ptr<TControl*> ref = AForm->Ref();
    AForm->Show();
    if (*ref) Application->ProcessMessages();
    if (*ref && AForm == FActiveForm) {
      const Integer i = IndexOf(AForm);
      TWinControl* remembered = i >= 0 ? FItems[static_cast<std::size_t>(i)].ActiveControl : nullptr;
      if (remembered && remembered->CanFocus()) {
        remembered->SetFocus();
      } else {
        std::vector<TWinControl*> order;
        AForm->GetTabOrderList(order);
        for (TWinControl* c : order)
          if (c->TabStop() && c->Owner() && c->ControlCount() == 0 && c->CanFocus()) {
            c->SetFocus();
            break;
          }
      }
    }
  }
  Invalidate();
}

void TCustomFormsBar::RemoveForm(TCustomForm* AForm) {
  if (!AForm) return;
  ForgetHistory(AForm);
  const Integer index = IndexOf(AForm);
  if (index < 0) return;
  if (FHotForm == AForm) FHotForm = nullptr;
  // The entry of the form's parent: its owner's, or its owner's owner's.
  TCustomForm* parentForm = nullptr;
  if (auto* owner = dynamic_cast<TCustomForm*>(AForm->Owner()); owner && IndexOf(owner) >= 0)
    parentForm = owner;
  else if (AForm->Owner())
    if (auto* owner2 = dynamic_cast<TCustomForm*>(AForm->Owner()->Owner()); owner2 && IndexOf(owner2) >= 0)
      parentForm = owner2;
  FItems.erase(FItems.begin() + index);
  Unwatch(AForm);
  if (FActiveForm == AForm) {
    FActiveForm = nullptr;
    if (parentForm) {
      if (!parentForm->Enabled()) parentForm->SetEnabled(true);
      ActivateForm(parentForm);
    } else if (!FHistory.empty()) {
      ActivateForm(FHistory.front());
    }
  } else if (parentForm && !parentForm->Enabled()) {
    parentForm->SetEnabled(true);
  }
  Invalidate();
}

void TCustomFormsBar::CloseAll() {
  if (FItems.empty()) return;
  std::shared_ptr<TControl*> self = Ref();
  for (Integer pass = 0; pass < 3 && *self && !FItems.empty(); ++pass) {
    for (Integer i = FormCount() - 1; i >= 0 && *self; --i) {
      if (i >= FormCount()) continue;
      TCustomForm* form = FItems[static_cast<std::size_t>(i)].Form;
      if (!form->Enabled()) continue;
      const Integer count = FormCount();
      if (form->FormState().Contains(fsModal))
        form->SetModalResult(mrCancel);
      else
        form->Close();
      Application->ProcessMessages();
      if (!*self || FormCount() == count) return;  // a form that stays ends the run
    }
  }
}

void TCustomFormsBar::FocusTimerTick(TObject*) {
  TWinControl* focused = Screen()->ActiveControl();
  if (!focused || dynamic_cast<TCustomForm*>(focused)) return;
  if (auto* form = dynamic_cast<TCustomForm*>(focused->Owner())) SetActiveControl(form, focused);
}

// --- Properties -------------------------------------------------------------------------------------

void TCustomFormsBar::SetHighLightFont(TFont* AValue) {
  FHighLightFont->Assign(AValue);
  Invalidate();
}

void TCustomFormsBar::SetImageList(TCustomImageList* AValue) {
  if (FImageList == AValue) return;
  TComponent* old = FImageList;
  FImageList = AValue;
  Unwatch(old);
  if (FImageList) FImageList->FreeNotification(this);
  Invalidate();
}

void TCustomFormsBar::SetFormsParent(TWinControl* AValue) {
  if (FFormsParent == AValue) return;
  TComponent* old = FFormsParent;
  FFormsParent = AValue;
  Unwatch(old);
  if (FFormsParent) FFormsParent->FreeNotification(this);
}

void TCustomFormsBar::SetDropDownMenu(TPopupMenu* AValue) {
  if (FDropDownMenu == AValue) return;
  TComponent* old = FDropDownMenu;
  FDropDownMenu = AValue;
  Unwatch(old);
  if (FDropDownMenu) FDropDownMenu->FreeNotification(this);
}

void TCustomFormsBar::SetHomeAction(TBasicAction* AValue) {
  if (FHomeAction == AValue) return;
  if (FHomeAction) {
    FHomeAction->UnregisterClient(this);
    FHomeAction->RemoveFreeNotification(this);
  }
  FHomeAction = AValue;
  if (FHomeAction) {
    FHomeAction->RegisterClient(this);
    FHomeAction->FreeNotification(this);
    HomeActionChanged(FHomeAction);
  }
}

void TCustomFormsBar::ActionChanged() {
  if (Action()) inherited::ActionChanged();
  HomeActionChanged(nullptr);
}

void TCustomFormsBar::HomeActionChanged(TObject*) {
  if (auto* action = dynamic_cast<TAction*>(FHomeAction)) SetHomeIconIndex(action->ImageIndex);
}

void TCustomFormsBar::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove) {
    if (auto* form = dynamic_cast<TCustomForm*>(AComponent); form && IndexOf(form) >= 0) RemoveForm(form);
    if (AComponent == FFormsParent) FFormsParent = nullptr;
    if (AComponent == FHomeAction) FHomeAction = nullptr;
    if (AComponent == FDropDownMenu) FDropDownMenu = nullptr;
    if (AComponent == FImageList) FImageList = nullptr;
    if (auto* form = dynamic_cast<TCustomForm*>(AComponent)) ForgetHistory(form);
  }
  inherited::Notification(AComponent, AOperation);
}

void TCustomFormsBar::BoundsChanged(bool AFromLayout) {
  inherited::BoundsChanged(AFromLayout);
  Invalidate();
}

// --- Geometry ------------------------------------------------------------------------------------

TRect TCustomFormsBar::ItemsArea() const {
  TRect r = ClientRect();
  r.Left += 1;
  r.Right -= 1;
  r.Bottom -= 1;
  if (FBorders.Contains(fbbTop)) r.Top += 1;
  if (FBorders.Contains(fbbBottom)) r.Bottom -= 1;
  if (CloseBtn) r.Right -= Height();
  return r;
}

Integer TCustomFormsBar::ItemWidth() const {
  Integer w = ItemDefaultWidth;
  if (!FItems.empty()) {
    const TRect area = ItemsArea();
    w = std::min(ItemDefaultWidth, (area.Right - area.Left - Height()) / FormCount());
  }
  return w;
}

TRect TCustomFormsBar::ItemRect(Integer AIndex) const {
  const TRect area = ItemsArea();
  const Integer w = ItemWidth();
  const Integer left = area.Left + AIndex * w;
  return {left, area.Top + 1, left + w - ItemGap, area.Bottom - 1};
}

TRect TCustomFormsBar::HomeRect() const {
  TRect r = ItemRect(FormCount());
  r.Right = r.Left + (r.Bottom - r.Top);
  return r;
}

TRect TCustomFormsBar::SysButtonRect() const {
  const TRect client = ClientRect();
  TRect r;
  r.Right = client.Right - 1;
  r.Bottom = client.Bottom - 1 - (FBorders.Contains(fbbBottom) ? 1 : 0);
  r.Top = client.Top + (FBorders.Contains(fbbTop) ? 1 : 0);
  r.Left = r.Right - (r.Bottom - r.Top);
  return r;
}

TRect TCustomFormsBar::CloseRect(const TRect& AItemRect) const {
  const Integer left = AItemRect.Right - CloseBtnSize - 4;
  const Integer top = AItemRect.Top + (AItemRect.Bottom - AItemRect.Top - CloseBtnSize) / 2;
  return {left, top, left + CloseBtnSize, top + CloseBtnSize};
}

// --- Mouse ------------------------------------------------------------------------------------------

void TCustomFormsBar::UpdateHover(Integer X, Integer Y) {
  TCustomForm* hot = nullptr;
  Integer closeState = 0;
  for (Integer i = 0; i < FormCount(); ++i) {
    const TRect r = ItemRect(i);
    if (!Inside(r, X, Y)) continue;
    if (FItems[static_cast<std::size_t>(i)].Form->Enabled()) {
      hot = FItems[static_cast<std::size_t>(i)].Form;
      closeState = Inside(CloseRect(r), X, Y) ? 4 : 0;
    }
    break;
  }
  bool changed = hot != FHotForm;
  FHotForm = hot;
  if (!(CloseBtnState == 2 && closeState == 4) && CloseBtnState != closeState) {
    CloseBtnState = closeState;
    changed = true;
  }
  if (FHomeButton && HomeBtnState != 2) {
    const Integer s = Inside(HomeRect(), X, Y) ? 4 : 0;
    changed |= s != HomeBtnState;
    HomeBtnState = s;
  }
  if (!Inside(HomeRect(), X, Y) && FSysButton && SysBtnState != 2) {
    const Integer s = Inside(SysButtonRect(), X, Y) ? 4 : 0;
    changed |= s != SysBtnState;
    SysBtnState = s;
  }
  if (changed) Invalidate();
}

void TCustomFormsBar::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseMove(AShift, X, Y);
  UpdateHover(X, Y);
}

void TCustomFormsBar::MouseLeave() {
  inherited::MouseLeave();
  FHotForm = nullptr;
  HomeBtnState = SysBtnState = 0;
  Invalidate();
}

void TCustomFormsBar::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  for (Integer i = 0; i < FormCount(); ++i) {
    const TRect r = ItemRect(i);
    if (!Inside(r, X, Y)) continue;
    TCustomForm* form = FItems[static_cast<std::size_t>(i)].Form;
    if (form->Enabled()) {
      if (CloseBtn && Inside(CloseRect(Shrunk(r, 2, 1)), X, Y)) {
        CloseBtnState = 2;
        Invalidate();
      } else {
        ActivateForm(form);
      }
    }
    return;
  }
  if (FHomeButton && Inside(HomeRect(), X, Y))
    HomeBtnState = 2;
  else if (FSysButton && Inside(SysButtonRect(), X, Y))
    SysBtnState = 2;
  Invalidate();
}

void TCustomFormsBar::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseUp(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  std::shared_ptr<TControl*> self = Ref();
  CloseBtnState = 0;
  for (Integer i = 0; i < FormCount(); ++i) {
    const TRect r = ItemRect(i);
    if (!Inside(r, X, Y)) continue;
    TCustomForm* form = FItems[static_cast<std::size_t>(i)].Form;
    if (form->Enabled() && CloseBtn && Inside(CloseRect(Shrunk(r, 2, 1)), X, Y)) {
      if (OnCloseBtnDown) OnCloseBtnDown(form);
      if (!*self) return;
      Application->ProcessMessages();
      if (!*self) return;
      UpdateHover(X, Y);
    }
    break;
  }
  if (FHomeButton && HomeBtnState == 2) {
    if (Inside(HomeRect(), X, Y)) {
      HomeBtnState = 4;
      HomeButtonClick();
      if (!*self) return;
      UpdateHover(X, Y);
    } else {
      HomeBtnState = 0;
    }
  }
  if (FSysButton && SysBtnState == 2) {
    if (Inside(SysButtonRect(), X, Y)) {
      SysBtnState = 4;
      if (!ComponentState().Contains(csDesigning) && OnSysButtonClick) OnSysButtonClick(FActiveForm);
      if (!*self) return;
    } else {
      SysBtnState = 0;
    }
  }
  Invalidate();
}

void TCustomFormsBar::HomeButtonClick() {
  if (ComponentState().Contains(csDesigning)) return;
  if (FHomeAction) {
    FHomeAction->Execute();
  } else if (FDropDownMenu) {
    const TRect r = HomeRect();
    TPoint p = ClientToScreen({r.Left, r.Bottom});
    if (p.Y > Screen()->Height() - 10) p = ClientToScreen({r.Left, r.Top});
    FDropDownMenu->Popup(p.X, p.Y);
  } else if (OnHomeButtonClick) {
    OnHomeButtonClick(this);
  }
}

// --- Painting ----------------------------------------------------------------------------------------

void TCustomFormsBar::Paint(TCanvas* ACanvas) {
  const TRect client = ClientRect();
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(PaintColor());
  ACanvas->FillRect(client);
  if (FNative) DrawBevel(ACanvas, client, true);
  // Etched edges on the sides asked for.
  auto edge = [&](Integer X1, Integer Y1, Integer X2, Integer Y2, Integer DX, Integer DY) {
    ACanvas->Pen()->SetColor(clBtnShadow);
    ACanvas->MoveTo(X1, Y1);
    ACanvas->LineTo(X2, Y2);
    ACanvas->Pen()->SetColor(clBtnHighlight);
    ACanvas->MoveTo(X1 + DX, Y1 + DY);
    ACanvas->LineTo(X2 + DX, Y2 + DY);
  };
  if (FBorders.Contains(fbbLeft)) edge(0, 0, 0, client.Bottom, 1, 0);
  if (FBorders.Contains(fbbTop)) edge(0, 0, client.Right, 0, 0, 1);
  if (FBorders.Contains(fbbRight)) edge(client.Right - 2, 0, client.Right - 2, client.Bottom, 1, 0);
  if (FBorders.Contains(fbbBottom)) edge(0, client.Bottom - 2, client.Right, client.Bottom - 2, 0, 1);
  auto separator = [&](const TRect& R) {
    const Integer x = R.Left - ItemGap / 2 - 1;
    ACanvas->Pen()->SetColor(MildeLineColor);
    ACanvas->MoveTo(x, R.Top + 2);
    ACanvas->LineTo(x, R.Bottom - 2);
  };
  for (Integer i = 0; i < FormCount(); ++i) {
    const TFormItem& item = FItems[static_cast<std::size_t>(i)];
    const TRect r = ItemRect(i);
    if (i > 0) separator(r);
    const bool active = item.Form->Visible();
    if (active) {
      ACanvas->Brush()->SetColor(clBtnHighlight);
      ACanvas->FillRect(r);
      DrawBevel(ACanvas, r, true);
    } else if (item.Form == FHotForm) {
      DrawBevel(ACanvas, r, true);
    }
    Integer start = 2;
    const Integer midY = (r.Top + r.Bottom) / 2;
    if (FImageList && item.IconIndex >= 0 && item.IconIndex < FImageList->Count()) {
      FImageList->Draw(ACanvas, r.Left + 4, midY - FImageList->Height() / 2, item.IconIndex, item.Form->Enabled());
      start = FImageList->Width() + 6;
    } else if (item.IconIndex == -1) {
      auto* mainForm = dynamic_cast<TCustomForm*>(Application->MainForm());
      TIcon* icon = mainForm ? mainForm->Icon() : nullptr;
      if (!icon || icon->Empty()) icon = Application->Icon();
      if (icon && !icon->Empty()) {
        const Integer w = std::min<Integer>(icon->Width(), 16), h = std::min<Integer>(icon->Height(), 16);
        ACanvas->StretchDraw({r.Left + 4, midY - h / 2, r.Left + 4 + w, midY - h / 2 + h}, icon);
        start += w + 4;
      }
    }
    TRect text{r.Left + start, r.Top + 1, r.Right - start, r.Bottom - 1};
    if (start <= 2) text.Right -= 10;
    ACanvas->Font()->Assign(active ? FHighLightFont : Font());
    ACanvas->Brush()->SetStyle(bsClear);
    const AnsiString caption = item.Form->Caption();
    const TSize size = ACanvas->TextExtent(caption);
    ACanvas->TextRect(text, text.Left + std::max(0, (text.Right - text.Left - size.cx) / 2),
                      text.Top + (text.Bottom - text.Top - size.cy) / 2, caption);
    ACanvas->Brush()->SetStyle(bsSolid);
    if (item.Form == FHotForm && CloseBtn) {
      const TRect close = CloseRect(r);
      if (CloseBtnState == 2 || CloseBtnState == 4)
        DrawBevel(ACanvas, {close.Left - 1, close.Top - 1, close.Right + 1, close.Bottom + 1}, CloseBtnState == 4);
      ACanvas->Draw(close.Left - 1, close.Top, FCloseIcon);
    }
  }
  auto button = [&](const TRect& R, Integer AState, Integer AIcon) {
    if (AState == 4 || AState == 2) DrawBevel(ACanvas, R, AState == 4);
    if (FImageList && AIcon >= 0 && AIcon < FImageList->Count())
      FImageList->Draw(ACanvas, R.Left + (R.Right - R.Left - FImageList->Width()) / 2,
                       R.Top + (R.Bottom - R.Top - FImageList->Height()) / 2, AIcon, true);
  };
  if (FHomeButton) {
    const TRect home = HomeRect();
    if (!FItems.empty()) separator(home);
    button(home, HomeBtnState, FHomeIconIndex);
  }
  if (FSysButton) button(SysButtonRect(), SysBtnState, FSysIconIndex);
}
