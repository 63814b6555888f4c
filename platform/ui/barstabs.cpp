/*
 * Runs the status bar, tool bar, tabbed controls and popup notifier: their published properties,
 * layout, painting and input. Setters store a value and then ask the owning control to lay out or
 * repaint, so state flows from panel, button or sheet up to its container. The tab code is shared:
 * the base control measures, draws and selects tabs through virtual lookups, which the page
 * control answers from its child sheets. FTabIndex counts visible tabs, not pages, so the two
 * numberings must be converted through VisibleTabs. While a component is loading, tool button
 * layout and page switching wait for Loaded.
 */
#include "platform/ui/barstabs.h"

#include <algorithm>

#include "platform/app/translations.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

// The PUBLISHED form goes with the classes that define a Publish method below; the plain form is
// for those without one. A class that gains a Publish has to change its macro too.
VP_IMPLEMENT_CLASS_PUBLISHED(TStatusPanel)
VP_IMPLEMENT_CLASS(TStatusPanels)
VP_IMPLEMENT_CLASS_PUBLISHED(TStatusBar)
VP_IMPLEMENT_CLASS_PUBLISHED(TToolButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TToolBar)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomPage)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomTabControl)
VP_IMPLEMENT_CLASS(TTabControl)
VP_IMPLEMENT_CLASS(TTabSheet)
VP_IMPLEMENT_CLASS_PUBLISHED(TPageControl)
VP_IMPLEMENT_CLASS_PUBLISHED(TPopupNotifier)

namespace {

// Marked noreturn so that functions which must return a value, such as Buttons and Page, can end
// with this call and need no dummy return after it.
[[noreturn]] void RaiseIndex(Integer AIndex) {
  RaiseNew<EListError>("List index (" + IntToStr(AIndex) + ") out of bounds");
}

// Text drawn in a rectangle with an alignment, centred vertically.
void AlignedText(TCanvas* ACanvas, const TRect& ARect, TAlignment AAlignment, const AnsiString& AText) {
  // The text is measured first because both the horizontal and the vertical position depend on its
  // size. In a rectangle from 0 to 100 with text 40 wide, left gives x = 2, right gives 100 - 40 -
  // 2 = 58 and centre gives 30.
  const TSize size = ACanvas->TextExtent(AText);
  const Integer w = ARect.Right - ARect.Left;
  const Integer x = AAlignment == taLeftJustify ? ARect.Left + 2
                    : AAlignment == taRightJustify ? ARect.Right - size.cx - 2
                                                   : ARect.Left + (w - size.cx) / 2;
  // A clear brush keeps the text from painting over the background already drawn in the rectangle.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->TextRect(ARect, x, ARect.Top + (ARect.Bottom - ARect.Top - size.cy) / 2, AText);
}

}  // namespace

// --- Status bar -----------------------------------------------------------------------------------------

void TStatusPanel::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Property("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
  P.Property("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
  P.Property("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle).Default(psText);
  P.Property("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
  P.Property("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).Default(50);
}

// Copies the fields directly instead of calling the setters, so the owner is told once and not
// five times. A source of another class goes to the inherited Assign.
void TStatusPanel::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TStatusPanel*>(ASource);
  if (!source) {
    TCollectionItem::Assign(ASource);
    return;
  }
  FText = source->FText, FWidth = source->FWidth, FAlignment = source->FAlignment;
  FBevel = source->FBevel, FStyle = source->FStyle;
  Changed(false);
}

// A panel without text falls back to the inherited name, so that it still has something to show in
// a list of items.
AnsiString TStatusPanel::GetDisplayName() const { return FText.empty() ? TCollectionItem::GetDisplayName() : FText; }

// Reaches the bar through the collection's owner. The result is null when the panel is in no
// collection or when the owner is not a status bar, so callers must test it.
TStatusBar* TStatusPanel::StatusBar() const {
  return Collection() ? dynamic_cast<TStatusBar*>(Collection()->Owner()) : nullptr;
}

void TStatusPanel::SetText(const AnsiString& AValue) {
  // Setting the same text again causes no repaint, which matters for status texts that are
  // refreshed often.
  if (FText == AValue) return;
  FText = AValue;
  Changed(false);
}
void TStatusPanel::SetWidth(Integer AValue) {
  FWidth = AValue;
  // True marks a change that concerns more than this item: a new width moves the panels to its
  // right. The other setters pass false because they leave the neighbours in place.
  Changed(true);
}
void TStatusPanel::SetAlignment(TAlignment AValue) {
  FAlignment = AValue;
  Changed(false);
}
void TStatusPanel::SetBevel(TStatusPanelBevel AValue) {
  FBevel = AValue;
  Changed(false);
}
void TStatusPanel::SetStyle(TStatusPanelStyle AValue) {
  FStyle = AValue;
  Changed(false);
}

TStatusPanels::TStatusPanels(TStatusBar* AOwner) : TCollection(TStatusPanel::StaticClass()), FStatusBar(AOwner) {}

// TStatusPanel::StatusBar depends on this owner to find its way from a panel back to the bar.
TPersistent* TStatusPanels::GetOwner() const { return FStatusBar; }

// The item is ignored: whichever panel changed, the bar is told as a whole. The null test covers a
// collection that was made without a bar.
void TStatusPanels::Update(TCollectionItem*) {
  if (FStatusBar) FStatusBar->PanelsChanged();
}

void TStatusPanels::Notify(TCollectionItem*, TCollectionNotification) {
  if (FStatusBar) FStatusBar->PanelsChanged();
}

void TStatusBar::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Field("AutoHint", &TStatusBar::AutoHint).Default(false);
  P.Property("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
  P.Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(true);
  P.Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
  P.Field("SizeGrip", &TStatusBar::SizeGrip).Default(true);
  P.Field("OnDrawPanel", &TStatusBar::OnDrawPanel);
  P.Field("OnHint", &TStatusBar::OnHint);
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner), FPanels(new TStatusPanels(this)) {
  SetTabStop(false);
  SetBounds(0, 0, 200, 23);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() {
  TStatusPanels* panels = FPanels;
  // The member is cleared before the collection is freed, so code that the freeing calls back into
  // finds null instead of a half-destroyed collection. Paint tests for this.
  FPanels = nullptr;
  panels->Free();
}

void TStatusBar::SetSimplePanel(bool AValue) {
  FSimplePanel = AValue;
  Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& AValue) {
  FSimpleText = AValue;
  Invalidate();
}

// Adds up the widths of the panels to the left, then stretches the last panel to the bar's edge.
// With three panels of 50 in a bar 200 wide, panel 1 covers 50 to 100 and panel 2 covers 100 to
// 200. In a bar only 80 wide the last panel gets an empty rectangle at 100, since its right side
// may not fall below its left.
TRect TStatusBar::PanelRect(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= FPanels->Count()) RaiseIndex(AIndex);
  Integer x = 0;
  for (Integer i = 0; i < AIndex; ++i) x += FPanels->Items(i)->Width();
  const Integer right = AIndex == FPanels->Count() - 1 ? std::max(x, ClientWidth()) : x + FPanels->Items(AIndex)->Width();
  return {x, 0, right, ClientHeight()};
}

// Returns -1 in simple mode, because the panels are not drawn then. The right edge is exclusive,
// so with panels of 50 the point X = 50 belongs to panel 1, not to panel 0.
Integer TStatusBar::GetPanelIndexAt(Integer X, Integer Y) const {
  if (FSimplePanel || Y < 0 || Y >= ClientHeight()) return -1;
  for (Integer i = 0; i < FPanels->Count(); ++i) {
    const TRect r = PanelRect(i);
    if (X >= r.Left && X < r.Right) return i;
  }
  return -1;
}

void TStatusBar::Paint(TCanvas* ACanvas) {
  // FPanels is null while the destructor frees the collection.
  if (!FPanels) return;
  ACanvas->Font()->Assign(Font());
  const TRect client = ClientRect();
  if (FSimplePanel || FPanels->Count() == 0) {
    AlignedText(ACanvas, {client.Left + 2, client.Top, client.Right, client.Bottom}, taLeftJustify,
                FSimplePanel ? FSimpleText : AnsiString());
    return;
  }
  for (Integer i = 0; i < FPanels->Count(); ++i) {
    TStatusPanel* panel = FPanels->Items(i);
    const TRect r = PanelRect(i);
    if (panel->Bevel() != pbNone) DrawBevel(ACanvas, {r.Left, r.Top + 1, r.Right - 2, r.Bottom - 1}, panel->Bevel() == pbRaised);
    // The text area lies within the bevel, which itself stops 2 pixels short of the panel's right
    // side to leave a gap. A panel of 50 by 23 has its bevel at 0, 1, 48, 22 and its content at 1,
    // 2, 47, 21.
    const TRect inner{r.Left + 1, r.Top + 2, r.Right - 3, r.Bottom - 2};
    if (panel->Style() == psOwnerDraw) {
      if (OnDrawPanel) OnDrawPanel(this, panel, inner);
    } else {
      // Set again for each text panel, since an OnDrawPanel handler shares this canvas and may
      // have left another colour in the font.
      ACanvas->Font()->SetColor(Font()->Color());
      AlignedText(ACanvas, inner, panel->Alignment(), panel->Text());
    }
  }
}

// --- Tool bar -------------------------------------------------------------------------------------------

void TToolButton::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Field("AllowAllUp", &TToolButton::AllowAllUp).Default(false);
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Property("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
  P.Field("DropdownMenu", &TToolButton::DropdownMenu);
  P.Field("Grouped", &TToolButton::Grouped).Default(false);
  P.Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
  P.Field("Indeterminate", &TToolButton::Indeterminate).Default(false);
  P.Field("Marked", &TToolButton::Marked).Default(false);
  P.Property("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
  P.Field("Wrap", &TToolButton::Wrap).Default(false);
}

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 23, 22); }

// Null when the button sits in another kind of parent. The painting and measuring code below
// handles that case by going without images and captions.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParentComponent(TComponent* AParent) {
  if (auto* bar = dynamic_cast<TToolBar*>(AParent)) SetParent(bar);
  else TGraphicControl::SetParentComponent(AParent);
}

void TToolButton::Notification(TComponent* AComponent, TOperation AOperation) {
  TGraphicControl::Notification(AComponent, AOperation);
  // The menu is going away; keeping the pointer would make MouseUp open a destroyed menu.
  if (AOperation == opRemove && AComponent == DropdownMenu) DropdownMenu = nullptr;
}

void TToolButton::TextChanged() {
  TGraphicControl::TextChanged();
  // A caption can change the button's width and height, so the whole bar is laid out again, not
  // just this button repainted.
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
}

// Pressing a grouped check button walks left and right from it and releases its neighbours until
// it meets a button that is not a grouped check button. A group is therefore an unbroken run: in
// A, B, separator, C, pressing B releases A and leaves C alone. Setting a button up changes no
// other button.
void TToolButton::SetDown(bool AValue) {
  if (FDown == AValue) return;
  FDown = AValue;
  // A grouped check button releases the others of its group.
  if (FDown && Grouped && FStyle == tbsCheck)
    if (TToolBar* bar = ToolBar()) {
      // The button's position among the tool buttons, which is where both walks start. It is
      // counted by Buttons, so other child controls do not disturb it.
      const Integer me = [&] {
        for (Integer i = 0; i < bar->ButtonCount(); ++i)
          if (bar->Buttons(i) == this) return i;
        return -1;
      }();
      for (Integer dir : {-1, 1})
        for (Integer i = me + dir; i >= 0 && i < bar->ButtonCount(); i += dir) {
          TToolButton* b = bar->Buttons(i);
          if (!b->Grouped || b->FStyle != tbsCheck) break;
          if (b->FDown) {
            // The field is written directly. Going through SetDown is not needed, as a release has
            // no effect on the group.
            b->FDown = false;
            b->Invalidate();
          }
        }
    }
  Invalidate();
}

void TToolButton::SetImageIndex(Integer AValue) {
  FImageIndex = AValue;
  Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle AValue) {
  FStyle = AValue;
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
  Invalidate();
}

// The width the bar should give this button; ArrangeButtons asks for it and then applies it. With
// a caption 40 wide and images 16 wide, the text needs 48 and the image 24: side by side (List)
// that is 72, stacked it is 48. The bar's ButtonWidth is the lower limit, and a drop-down arrow
// adds 14 on top.
Integer TToolButton::ButtonWidth() const {
  TToolBar* bar = ToolBar();
  // A separator has no content to measure, so its own width counts. The constructor's 23 is taken
  // to mean that no width was chosen and becomes 8, while a width of 12 stays 12. A second layout
  // finds 8 and keeps it, so the result is stable.
  if (FStyle == tbsSeparator || FStyle == tbsDivider) return Width() > 0 && Width() != 23 ? Width() : 8;
  Integer w = bar ? bar->ButtonWidth() : Width();
  if (bar && bar->ShowCaptions() && !Caption().empty()) {
    // Layout happens outside painting, when there is no canvas to measure on, so a temporary
    // bitmap lends its canvas.
    auto canvas = MakeOwned<TBitmap>();
    canvas->Canvas()->Font()->Assign(Font());
    const Integer text = canvas->Canvas()->TextWidth(Caption()) + 8;
    const Integer image = bar->Images() ? bar->Images()->Width() + 8 : 0;
    w = std::max(w, bar->List ? text + image : std::max(text, image));
  }
  if (FStyle == tbsDropDown) w += 14;
  return w;
}

// The height needed when a picture stands above a caption. Zero means no demand of its own, and
// ArrangeButtons then keeps ButtonHeight. An image 16 high with text 13 high needs 18 + 13 + 6 =
// 37.
Integer TToolButton::ContentHeight() const {
  TToolBar* bar = ToolBar();
  if (!bar || !bar->ShowCaptions() || Caption().empty() || bar->List || FStyle == tbsSeparator ||
      FStyle == tbsDivider)
    return 0;
  auto canvas = MakeOwned<TBitmap>();
  canvas->Canvas()->Font()->Assign(Font());
  const Integer image = bar->Images() ? bar->Images()->Height() + 2 : 0;
  return image + canvas->Canvas()->TextHeight(Caption()) + 6;
}

// A check button changes its state before the inherited Click, so a click handler already sees the
// new Down. A grouped button that is down stays down unless AllowAllUp is set, which keeps one of
// the group pressed.
void TToolButton::Click() {
  if (FStyle == tbsCheck) {
    if (!FDown)
      SetDown(true);
    else if (!Grouped || AllowAllUp)
      SetDown(false);
  }
  TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  // Separators and dividers do not take the pressed look, but the event is still passed on.
  if (AButton == mbLeft && FStyle != tbsSeparator && FStyle != tbsDivider) {
    FPressed = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(AButton, AShift, X, Y);
}

void TToolButton::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  // Remembered before it is cleared, because the test for the menu further down must know whether
  // the press began on this button.
  const bool pressed = FPressed;
  FPressed = false;
  if (pressed) Invalidate();
  TGraphicControl::MouseUp(AButton, AShift, X, Y);
  // The menu opens from the arrow zone, the last 14 pixels. On a button 37 wide that is X of 23 or
  // more; a release further left is an ordinary click. The menu appears at the button's lower left
  // corner, in screen coordinates.
  if (pressed && FStyle == tbsDropDown && DropdownMenu && X >= Width() - 14) {
    const TPoint p = ClientToScreen({0, Height()});
    DropdownMenu->PopupComponent = this;
    DropdownMenu->Popup(p.X, p.Y);
  }
}

void TToolButton::Paint(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  if (FStyle == tbsSeparator) return;
  if (FStyle == tbsDivider) {
    ACanvas->Pen()->SetColor(clBtnShadow);
    ACanvas->MoveTo(r.Right / 2, 2);
    ACanvas->LineTo(r.Right / 2, r.Bottom - 2);
    return;
  }
  TToolBar* bar = ToolBar();
  const bool down = FDown || FPressed;
  if (down) {
    // Held down (a check button's state) between the face and its shadow,
    // pressed by the mouse in the shadow.
    const LongInt face = ColorToRGB(clBtnFace), shade = ColorToRGB(clBtnShadow);
    // Averages one colour channel of face and shadow and puts it back in its place. The channels
    // are handled one at a time so that no carry spills into the next: 0xF0 and 0xA0 give (240 +
    // 160) / 2 = 200, or 0xC8.
    const auto mix = [&](Integer AShift) {
      return (((face >> AShift) & 0xFF) + ((shade >> AShift) & 0xFF)) / 2 << AShift;
    };
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(FDown && !FPressed ? TColor(mix(0) | mix(8) | mix(16)) : clBtnShadow);
    ACanvas->FillRect({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
  }
  // On a flat bar a button gets an edge only while it is down; otherwise the edge is raised, and
  // sunken when down.
  if (down || !(bar && bar->Flat)) DrawBevel(ACanvas, r, !down);
  const Integer arrow = FStyle == tbsDropDown ? 14 : 0;
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  // An index outside the list, such as the default -1, is treated as no image, so the caption is
  // centred alone.
  const bool hasImage = images && FImageIndex >= 0 && FImageIndex < images->Count();
  const bool showCaption = bar && bar->ShowCaptions() && !Caption().empty();
  ACanvas->Font()->Assign(Font());
  const TSize text = showCaption ? ACanvas->TextExtent(Caption()) : TSize{0, 0};
  const Integer iw = hasImage ? images->Width() : 0, ih = hasImage ? images->Height() : 0;
  // The content is centred in the space left of the arrow, and moves one pixel right and down
  // while the button is down, to look pushed in.
  const Integer w = r.Right - arrow, shift = down ? 1 : 0;
  if (bar && bar->List) {
    // Image, gap and text are centred as one block. In a width of 100 with an image of 16 and text
    // of 40 the total is 60, so the image starts at 20 and the text at 20 + 60 - 40 = 40. The gap
    // counts only when both parts are there.
    const Integer total = iw + (hasImage && showCaption ? 4 : 0) + text.cx;
    const Integer x = (w - total) / 2;
    if (hasImage) images->Draw(ACanvas, x + shift, (r.Bottom - ih) / 2 + shift, FImageIndex, IsEnabled());
    if (showCaption) {
      ACanvas->Brush()->SetStyle(bsClear);
      ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
      ACanvas->TextOut(x + total - text.cx + shift, (r.Bottom - text.cy) / 2 + shift, Caption());
    }
  } else {
    // The same block arithmetic, turned vertical: image above, caption below, each centred across
    // the width by itself.
    const Integer total = ih + (hasImage && showCaption ? 2 : 0) + text.cy;
    const Integer y = (r.Bottom - total) / 2;
    if (hasImage) images->Draw(ACanvas, (w - iw) / 2 + shift, y + shift, FImageIndex, IsEnabled());
    if (showCaption) {
      ACanvas->Brush()->SetStyle(bsClear);
      ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
      ACanvas->TextOut((w - text.cx) / 2 + shift, y + total - text.cy + shift, Caption());
    }
  }
  if (arrow) {
    // Places the triangle, 6 wide, inside the 14 pixels kept for it. A button 37 by 22 has its tip
    // pointing down from 26 to 32 across, starting at height 9.
    const Integer ax = r.Right - arrow + 3, ay = r.Bottom / 2 - 2;
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(clBtnText);
    ACanvas->Pen()->SetColor(clBtnText);
    ACanvas->Polygon({{ax, ay}, {ax + 6, ay}, {ax + 3, ay + 3}});
  }
}

void TToolBar::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Property("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
  P.Property("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
  P.Field("DisabledImages", &TToolBar::DisabledImages);
  P.Field("Flat", &TToolBar::Flat).Default(true);
  P.Field("HotImages", &TToolBar::HotImages);
  P.Property("Images", &TToolBar::Images, &TToolBar::SetImages);
  P.Field("Indent", &TToolBar::Indent).Default(1);
  P.Field("List", &TToolBar::List).Default(false);
  P.Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
  P.Field("Transparent", &TToolBar::Transparent).Default(false);
  P.Field("Wrapable", &TToolBar::Wrapable).Default(true);
}

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(false);
  SetBounds(0, 0, 150, 26);
  SetAlign(alTop);
}

// Counts tool buttons among the children; other controls may also be placed on the bar and are
// skipped. Buttons numbers them in the same way.
Integer TToolBar::ButtonCount() const {
  Integer n = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i))) ++n;
  return n;
}

// Finds a button by scanning the children, so each call costs time in proportion to their number.
// A negative or too large index matches nothing and raises EListError.
TToolButton* TToolBar::Buttons(Integer AIndex) const {
  Integer n = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i)))
      if (n++ == AIndex) return b;
  RaiseIndex(AIndex);
}

void TToolBar::SetButtonHeight(Integer AValue) {
  FButtonHeight = AValue;
  ArrangeButtons();
}

void TToolBar::SetButtonWidth(Integer AValue) {
  FButtonWidth = AValue;
  ArrangeButtons();
}

void TToolBar::SetImages(TCustomImageList* AValue) {
  // The old list is released before the new one is registered. In this order, setting the same
  // list again still ends with the bar registered for its removal.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
  ArrangeButtons();
  Invalidate();
}

void TToolBar::SetShowCaptions(bool AValue) {
  FShowCaptions = AValue;
  ArrangeButtons();
}

void TToolBar::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomControl::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  // Buttons are drawn without images from now on, hence the repaint. The bar must not keep a
  // pointer to a list that is being destroyed.
  if (AComponent == FImages) FImages = nullptr, Invalidate();
  if (AComponent == HotImages) HotImages = nullptr;
  if (AComponent == DisabledImages) DisabledImages = nullptr;
}

void TToolBar::BoundsChanged(bool AFromLayout) {
  TCustomControl::BoundsChanged(AFromLayout);
  // A new width can change where the rows break.
  ArrangeButtons();
}

void TToolBar::Loaded() {
  TCustomControl::Loaded();
  // ArrangeButtons does nothing while loading, so the first layout of a loaded bar happens here,
  // after the inherited call.
  ArrangeButtons();
}

// Places the visible buttons in rows, in the order of the children, and then lets the bar adjust
// its own size. With Indent 1, buttons of 23 and a client width of 60, the first two start at 1
// and 24; the third would end at 70, so it begins a new row at x = 1, y = 22.
void TToolBar::ArrangeButtons() {
  // FArranging stops a nested call while buttons are being placed, when the bar is in a
  // half-finished state.
  if (FArranging || IsLoading()) return;
  FArranging = true;
  // Buttons in the order of their stored places (left to right, top down).
  std::vector<TToolButton*> buttons;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) buttons.push_back(b);
  // Pictures above captions make the buttons as high as they need.
  Integer height = FButtonHeight;
  // One height serves all rows. It is settled before placing, because the tallest button decides
  // how far each row moves down.
  for (TToolButton* b : buttons)
    if (b->Visible()) height = std::max(height, b->ContentHeight());
  Integer x = Indent, y = 0;
  for (TToolButton* b : buttons) {
    if (!b->Visible()) continue;
    const Integer w = b->ButtonWidth();
    // The test x > Indent lets the first button of a row stay even if it is wider than the bar.
    // Without it such a button would leave an empty row above itself.
    if (Wrapable && x > Indent && x + w > ClientWidth()) x = Indent, y += height;
    b->SetBounds(x, y, w, height);
    x += w;
    // Wrap breaks the row after this button, whatever room is left and even when Wrapable is off.
    if (b->Wrap) x = Indent, y += height;
  }
  FArranging = false;
  Invalidate();
  // Comes last because PreferredSize reads the bounds that the loop has just given to the buttons.
  AdjustSize();
}

bool TToolBar::PreferredSize(Integer& AWidth, Integer& AHeight) const {
  Integer right = 0, bottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i)); b && b->Visible()) {
      right = std::max(right, b->Left() + b->Width());
      bottom = std::max(bottom, b->Top() + b->Height());
    }
  // No buttons: one row of the buttons' height.
  if (bottom == 0) bottom = FButtonHeight;
  // Adds the difference between outer and client size, so that borders do not eat into the space
  // the buttons need.
  AWidth = right + (Width() - ClientWidth());
  AHeight = bottom + (Height() - ClientHeight());
  return true;
}

void TToolBar::Paint(TCanvas* ACanvas) { TCustomControl::Paint(ACanvas); }

// --- Tab controls ---------------------------------------------------------------------------------------

void TCustomPage::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Property("ImageIndex", &TCustomPage::ImageIndex, &TCustomPage::SetImageIndex).Default(-1);
  // Not stored, because the position follows from the sheet's place among its siblings.
  P.Property("PageIndex", &TCustomPage::PageIndex, &TCustomPage::SetPageIndex).Stored(false);
  P.Property("TabVisible", &TCustomPage::TabVisible, &TCustomPage::SetTabVisible).Default(true);
  P.Field("OnHide", &TCustomPage::OnHide);
  P.Field("OnShow", &TCustomPage::OnShow);
}

TCustomPage::TCustomPage(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(false);
  // A new page starts hidden, and ShowActive makes it visible when its tab is selected. This way
  // its first appearance also counts as a change and fires OnShow.
  SetVisibleFlag(false);
}

void TCustomPage::SetParentComponent(TComponent* AParent) {
  if (auto* control = dynamic_cast<TWinControl*>(AParent)) SetParent(control);
  // PagesChanged comes after SetParent, since it counts the sheets among the page control's
  // children.
  if (auto* pages = dynamic_cast<TPageControl*>(AParent)) pages->PagesChanged();
}

void TCustomPage::TextChanged() {
  TCustomControl::TextChanged();
  if (auto* pages = dynamic_cast<TPageControl*>(Parent())) pages->Invalidate();
}

void TCustomPage::SetImageIndex(Integer AValue) {
  FImageIndex = AValue;
  if (Parent()) Parent()->Invalidate();
}

void TCustomPage::SetTabVisible(bool AValue) {
  if (FTabVisible == AValue) return;
  FTabVisible = AValue;
  // Showing or hiding a tab renumbers the tabs after it, so the page control must check its index
  // again.
  if (auto* pages = dynamic_cast<TPageControl*>(Parent())) pages->PagesChanged();
}

// The position among all sheets, including those with a hidden tab; compare TTabSheet::TabIndex,
// which leaves those out. Returns -1 outside a page control.
Integer TCustomPage::PageIndex() const {
  auto* pages = dynamic_cast<TPageControl*>(Parent());
  if (!pages) return -1;
  for (Integer i = 0; i < pages->PageCount(); ++i)
    if (pages->Page(i) == this) return i;
  return -1;
}

// Moves the page by building the wanted order and inserting the sheets again one by one. With A,
// B, C, moving C to 0 first collects A, B and then puts C in front, giving C, A, B.
void TCustomPage::SetPageIndex(Integer AValue) {
  auto* pages = dynamic_cast<TPageControl*>(Parent());
  if (!pages) return;
  if (AValue < 0 || AValue >= pages->PageCount()) RaiseIndex(AValue);
  // The sheets keep their order among the children of the page control.
  TPageControl* parent = pages;
  std::vector<TCustomPage*> order;
  for (Integer i = 0; i < parent->PageCount(); ++i)
    if (parent->Page(i) != this) order.push_back(parent->Page(i));
  // The list lacks this page, so it holds PageCount() - 1 entries. The range check above keeps the
  // insertion point at or before its end.
  order.insert(order.begin() + AValue, this);
  // Kept as a pointer, because a tab index would mean another sheet once the order has changed.
  TTabSheet* active = parent->ActivePage();
  for (TCustomPage* page : order) {
    parent->RemoveControl(page);
    parent->InsertControl(page);
  }
  parent->SetActivePage(active);
  parent->PagesChanged();
}

void TCustomTabControl::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Field("HotTrack", &TCustomTabControl::HotTrack).Default(false);
  P.Property("Images", &TCustomTabControl::Images, &TCustomTabControl::SetImages);
  P.Property("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine).Default(false);
  P.Field("OwnerDraw", &TCustomTabControl::OwnerDraw).Default(false);
  P.Field("RaggedRight", &TCustomTabControl::RaggedRight).Default(false);
  P.Field("ScrollOpposite", &TCustomTabControl::ScrollOpposite).Default(false);
  P.Field("Style", &TCustomTabControl::Style).Default(tsTabs);
  P.Property("TabHeight", &TCustomTabControl::PublishedTabHeight, &TCustomTabControl::SetPublishedTabHeight).Default(0);
  P.Property("TabIndex", &TCustomTabControl::TabIndex, &TCustomTabControl::SetTabIndex).Default(-1);
  P.Property("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition).Default(tpTop);
  P.Property("Tabs", &TCustomTabControl::Tabs, &TCustomTabControl::SetTabs);
  P.Property("TabWidth", &TCustomTabControl::PublishedTabWidth, &TCustomTabControl::SetPublishedTabWidth).Default(0);
  P.Field("OnChange", &TCustomTabControl::OnChange);
  P.Field("OnChanging", &TCustomTabControl::OnChanging);
  P.Field("OnDrawTab", &TCustomTabControl::OnDrawTab);
  P.Field("OnGetImageIndex", &TCustomTabControl::OnGetImageIndex);
}

TCustomTabControl::TCustomTabControl(TComponent* AOwner)
    : TCustomControl(AOwner), FTabs(new TControlStrings([this] { TabsChanged(); })) {
  SetBounds(0, 0, 200, 150);
}

TCustomTabControl::~TCustomTabControl() { FTabs->Free(); }

// Keeps the selection valid when the strings change: with index 4 and three strings left it
// becomes 2, with none left -1, and with the first string added 0. These corrections raise no
// OnChanging or OnChange. A control that has pages is left alone here, as PagesChanged does this
// for it.
void TCustomTabControl::TabsChanged() {
  if (FTabIndex >= FTabs->Count() && PageCount() == 0) FTabIndex = FTabs->Count() - 1;
  if (FTabIndex < 0 && FTabs->Count() > 0 && PageCount() == 0) FTabIndex = 0;
  // Tabs beside the client area change its width.
  if (FTabPosition == tpLeft || FTabPosition == tpRight) AlignControls();
  Invalidate();
}

void TCustomTabControl::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomControl::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TCustomTabControl::SetImages(TCustomImageList* AValue) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
  Invalidate();
}

void TCustomTabControl::SetTabHeight(SmallInt AValue) {
  FTabHeight = AValue;
  // The strip's height takes space from the client area, so the children must be laid out again.
  AlignControls();
  Invalidate();
}

void TCustomTabControl::SetTabWidth(SmallInt AValue) {
  FTabWidth = AValue;
  Invalidate();
}

void TCustomTabControl::SetTabPosition(TTabPosition AValue) {
  FTabPosition = AValue;
  AlignControls();
  Invalidate();
}

void TCustomTabControl::SetMultiLine(bool AValue) {
  FMultiLine = AValue;
  Invalidate();
}

// The base control has no pages, so any index is out of range. TPageControl overrides this.
TCustomPage* TCustomTabControl::Page(Integer AIndex) const { RaiseIndex(AIndex); }

// Translates tab positions into indices of the underlying list, which is what TabCaption and
// TabImage expect. Here the two are the same; the page control leaves out hidden sheets, so code
// shared by both must go through this list.
std::vector<Integer> TCustomTabControl::VisibleTabs() const {
  std::vector<Integer> tabs(static_cast<std::size_t>(FTabs->Count()));
  for (std::size_t i = 0; i < tabs.size(); ++i) tabs[i] = static_cast<Integer>(i);
  return tabs;
}

AnsiString TCustomTabControl::TabCaption(Integer ATab) const { return FTabs->Strings(ATab); }

Integer TCustomTabControl::TabImage(Integer ATab) const { return ATab; }

namespace {
// The height of the tab strip when TabHeight leaves it to the font.
constexpr Integer kDefaultTabHeight = 24;
}

// Adds up the widths of the tabs before the wanted one, starting at 2. With TabWidth 80 and the
// default height, tab 2 on top is 162, 0, 242, 24. At the left side tabs are stacked instead, so
// tab 2 starts at y = 2 + 2 * 24 = 50. An invalid index gives an empty rectangle, not an error.
TRect TCustomTabControl::TabRect(Integer AIndex) const {
  const std::vector<Integer> tabs = VisibleTabs();
  if (AIndex < 0 || AIndex >= static_cast<Integer>(tabs.size())) return {};
  const Integer height = FTabHeight > 0 ? FTabHeight : kDefaultTabHeight;
  auto canvas = MakeOwned<TBitmap>();
  canvas->Canvas()->Font()->Assign(Font());
  Integer x = 2;
  for (Integer i = 0; i <= AIndex; ++i) {
    Integer w = FTabWidth;
    if (w <= 0) {
      // The 16 is a margin of 8 on either side of the text, and 4 more separates it from an image.
      // Paint uses the same 8 and 4, so the values must be changed together. A text of 40 gives
      // 56, or 76 with images 16 wide.
      w = canvas->Canvas()->TextWidth(StripAccelerators(TabCaption(tabs[static_cast<std::size_t>(i)]))) + 16;
      if (FImages) w += FImages->Width() + 4;
    }
    if (i == AIndex) {
      const bool vertical = FTabPosition == tpLeft || FTabPosition == tpRight;
      if (vertical) {
        const Integer y = 2 + i * height;
        return FTabPosition == tpLeft ? TRect{0, y, w, y + height}
                                      : TRect{ClientWidth() - w, y, ClientWidth(), y + height};
      }
      return FTabPosition == tpTop ? TRect{x, 0, x + w, height}
                                   : TRect{x, ClientHeight() - height, x + w, ClientHeight()};
    }
    x += w;
  }
  return {};
}

// The area left for the pages, 2 pixels inside the frame that Paint draws around it. A control of
// 200 by 150 with tabs on top gives 2, 26, 198, 148. The max and min calls keep the rectangle from
// turning inside out along the strip's direction when the control is small.
TRect TCustomTabControl::DisplayRect() const {
  const Integer height = FTabHeight > 0 ? FTabHeight : kDefaultTabHeight;
  const TRect r = ClientRect();
  switch (FTabPosition) {
    case tpTop: return {r.Left + 2, std::min(r.Bottom, height + 2), r.Right - 2, std::max(height + 2, r.Bottom - 2)};
    case tpBottom: return {r.Left + 2, r.Top + 2, r.Right - 2, std::max(r.Top + 2, r.Bottom - height - 2)};
    case tpLeft: {
      Integer w = 0;
      // For tabs at a side the strip is as wide as its widest tab, so the captions have to be
      // measured first.
      for (Integer i = 0; i < TabCount(); ++i) w = std::max(w, TabRect(i).Right);
      return {w + 2, r.Top + 2, std::max(w + 2, r.Right - 2), r.Bottom - 2};
    }
    default: {
      Integer w = 0;
      for (Integer i = 0; i < TabCount(); ++i) w = std::max(w, ClientWidth() - TabRect(i).Left);
      return {r.Left + 2, r.Top + 2, std::max(r.Left + 2, r.Right - w - 2), r.Bottom - 2};
    }
  }
}

Integer TCustomTabControl::IndexOfTabAt(Integer X, Integer Y) const {
  for (Integer i = 0; i < TabCount(); ++i) {
    const TRect r = TabRect(i);
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return i;
  }
  return -1;
}

// Asks the handler whether the selection may change; without a handler the answer is yes.
// FTabIndex still holds the old tab at this point.
bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

// The common path for mouse, keyboard, accelerator and code. OnChanging can refuse the change;
// otherwise the index is set, TabChanged switches the page and OnChange comes last, so its handler
// sees the new state. An index that is already selected fires nothing.
void TCustomTabControl::SetTabIndex(Integer AValue) {
  // Out of range means no selection: with three tabs, 5 becomes -1. During loading the value is
  // kept as it is, since the tabs may not have been read yet.
  if (AValue < -1 || AValue >= TabCount()) AValue = IsLoading() ? AValue : -1;
  if (AValue == FTabIndex) return;
  if (IsLoading()) {
    FTabIndex = AValue;
    return;
  }
  if (!CanChange()) return;
  FTabIndex = AValue;
  TabChanged();
  Invalidate();
  Change();
}

void TCustomTabControl::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (AButton == mbLeft) {
    const Integer tab = IndexOfTabAt(X, Y);
    if (tab >= 0 && tab != FTabIndex) SetTabIndex(tab);
  }
  TCustomControl::MouseDown(AButton, AShift, X, Y);
}

// Arrow keys stop at the first and last tab and do not wrap around. With nothing selected (-1),
// Left gives max(0, -2) = 0. The listed keys count as handled even when the tab stays the same, so
// they are not passed on at the ends.
bool TCustomTabControl::KeyCommand(Word AKey, TShiftState AShift) {
  if (AShift.Contains(ssCtrl) || AShift.Contains(ssAlt) || TabCount() == 0) return inherited::KeyCommand(AKey, AShift);
  Integer tab = FTabIndex;
  switch (AKey) {
    case VK_LEFT:
    case VK_UP: tab = std::max<Integer>(0, FTabIndex - 1); break;
    case VK_RIGHT:
    case VK_DOWN: tab = std::min<Integer>(TabCount() - 1, FTabIndex + 1); break;
    case VK_HOME: tab = 0; break;
    case VK_END: tab = TabCount() - 1; break;
    default: return inherited::KeyCommand(AKey, AShift);
  }
  if (tab != FTabIndex) SetTabIndex(tab);
  return true;
}

bool TCustomTabControl::AcceleratorTyped(const TUTF8Char& AChar) {
  const std::vector<Integer> tabs = VisibleTabs();
  for (Integer i = 0; i < static_cast<Integer>(tabs.size()); ++i)
    if (IsAccelerator(TabCaption(tabs[static_cast<std::size_t>(i)]), AChar)) {
      // Selecting a tab runs event handlers, and one of them may free this control. Alive is
      // therefore asked before the control is touched again.
      TDispatch dispatch(this);
      if (i != FTabIndex) SetTabIndex(i);
      if (dispatch.Alive() && CanFocus()) SetFocus();
      return true;
    }
  return false;
}

void TCustomTabControl::DoEnter() {
  // Repaints because the focus rectangle of the active tab depends on having the focus.
  Invalidate();
  inherited::DoEnter();
}

void TCustomTabControl::DoExit() {
  Invalidate();
  inherited::DoExit();
}

void TCustomTabControl::BoundsChanged(bool AFromLayout) {
  TCustomControl::BoundsChanged(AFromLayout);
  Invalidate();
}

void TCustomTabControl::Paint(TCanvas* ACanvas) {
  const TRect display = DisplayRect();
  // Undoes the 2 pixel inset of DisplayRect to get the frame around the page.
  const TRect frame{display.Left - 2, display.Top - 2, display.Right + 2, display.Bottom + 2};
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(clBtnFace);
  ACanvas->FillRect(ClientRect());
  DrawBevel(ACanvas, frame, true);
  ACanvas->Font()->Assign(Font());
  const std::vector<Integer> tabs = VisibleTabs();
  for (Integer i = 0; i < static_cast<Integer>(tabs.size()); ++i) {
    TRect r = TabRect(i);
    const bool active = i == FTabIndex;
    if (!active) {
      // Tabs that are not active are 2 pixels shorter at the outer side, so the active one stands
      // out.
      if (FTabPosition == tpTop) r.Top += 2;
      if (FTabPosition == tpBottom) r.Bottom -= 2;
    }
    if (OwnerDraw && OnDrawTab) {
      OnDrawTab(this, i, r, active);
      continue;
    }
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(clBtnFace);
    ACanvas->FillRect(r);
    // The tab's outline open towards the page.
    ACanvas->Pen()->SetWidth(1);
    ACanvas->Pen()->SetColor(clBtnHighlight);
    if (FTabPosition == tpTop) {
      ACanvas->MoveTo(r.Left, r.Bottom);
      ACanvas->LineTo(r.Left, r.Top);
      ACanvas->LineTo(r.Right - 1, r.Top);
      ACanvas->Pen()->SetColor(clBtnShadow);
      ACanvas->MoveTo(r.Right - 1, r.Top);
      ACanvas->LineTo(r.Right - 1, r.Bottom);
      if (active) {
        ACanvas->Brush()->SetColor(clBtnFace);
        // Paints over the frame's edge below the active tab, so tab and page look joined. With the
        // tab's bottom at 24 this covers rows 23 to 25, and the frame begins at 24.
        ACanvas->FillRect({r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom + 2});
      }
    } else {
      DrawBevel(ACanvas, r, true);
    }
    Integer image = TabImage(tabs[static_cast<std::size_t>(i)]);
    // The handler gets the tab position, while the default image came from the underlying index.
    // It may replace the image, so the range is checked afterwards.
    if (OnGetImageIndex) OnGetImageIndex(this, i, image);
    Integer x = r.Left + 8;
    if (FImages && image >= 0 && image < FImages->Count()) {
      FImages->Draw(ACanvas, x, r.Top + (r.Bottom - r.Top - FImages->Height()) / 2, image, IsEnabled());
      x += FImages->Width() + 4;
    }
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
    const AnsiString caption = TabCaption(tabs[static_cast<std::size_t>(i)]);
    // The height of a fixed sample is used, not that of the caption, so that captions on
    // neighbouring tabs share one baseline.
    DrawAcceleratorText(ACanvas, r, x, r.Top + (r.Bottom - r.Top - ACanvas->TextHeight("Wg")) / 2, caption);
    if (active && Focused()) ACanvas->DrawFocusRect({r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3});
  }
  TCustomControl::Paint(ACanvas);
}

// --- Page control ---------------------------------------------------------------------------------------

TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

// The parent is changed first, then both page controls recount their sheets: the old one may have
// lost its active page and the new one may have gained its first. Null detaches the sheet.
void TTabSheet::SetPageControl(TPageControl* AValue) {
  TPageControl* old = PageControl();
  if (old == AValue) return;
  SetParent(AValue);
  if (old) old->PagesChanged();
  if (AValue) AValue->PagesChanged();
}

// Counts the visible tabs before this one. With A shown, B hidden and C shown, C has PageIndex 2
// but TabIndex 1. A sheet whose tab is hidden has -1.
Integer TTabSheet::TabIndex() const {
  TPageControl* pages = PageControl();
  if (!pages || !TabVisible()) return -1;
  Integer n = 0;
  for (Integer i = 0; i < pages->PageCount(); ++i) {
    if (pages->Page(i) == this) return n;
    if (pages->Page(i)->TabVisible()) ++n;
  }
  return -1;
}

void TPageControl::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  // Tabs and TabIndex are published again as not stored, because here the sheets supply the
  // captions and ActivePage records the selection.
  P.Property("Tabs", &TCustomTabControl::Tabs, &TCustomTabControl::SetTabs).Stored(false);
  P.Property("TabIndex", &TCustomTabControl::TabIndex, &TCustomTabControl::SetTabIndex).Stored(false);
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

Integer TPageControl::PageCount() const {
  Integer n = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TTabSheet*>(Controls(i))) ++n;
  return n;
}

// Counts sheets among the children in their order, skipping other controls, so an index here
// matches PageCount and PageIndex. A bad index raises EListError.
TCustomPage* TPageControl::Page(Integer AIndex) const {
  Integer n = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* sheet = dynamic_cast<TTabSheet*>(Controls(i)))
      if (n++ == AIndex) return sheet;
  RaiseIndex(AIndex);
}

std::vector<Integer> TPageControl::VisibleTabs() const {
  std::vector<Integer> tabs;
  for (Integer i = 0; i < PageCount(); ++i)
    if (Page(i)->TabVisible()) tabs.push_back(i);
  return tabs;
}

AnsiString TPageControl::TabCaption(Integer ATab) const { return Page(ATab)->Caption(); }

Integer TPageControl::TabImage(Integer ATab) const { return Page(ATab)->ImageIndex(); }

// The reverse of TTabSheet::TabIndex: with the middle one of three sheets hidden, tab 1 is page 2.
// An index without a tab, such as -1, gives -1.
Integer TPageControl::PageIndexOfTab(Integer ATab) const {
  const std::vector<Integer> tabs = VisibleTabs();
  return ATab >= 0 && ATab < static_cast<Integer>(tabs.size()) ? tabs[static_cast<std::size_t>(ATab)] : -1;
}

TTabSheet* TPageControl::ActivePage() const {
  // While loading, FTabIndex does not yet describe the selection, so the sheet set by
  // SetActivePage is reported.
  if (IsLoading() && FLoadedActive) return FLoadedActive;
  const Integer page = PageIndexOfTab(FTabIndex);
  return page >= 0 ? Pages(page) : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* AValue) {
  if (IsLoading()) {
    // The sheets may not be attached yet during loading, so the choice is kept as a pointer and
    // turned into an index by Loaded.
    FLoadedActive = AValue;
    return;
  }
  // A sheet of another page control is ignored, because its tab index would select some unrelated
  // page here.
  if (AValue && AValue->PageControl() != this) return;
  SetTabIndex(AValue ? AValue->TabIndex() : -1);
}

void TPageControl::SetActivePageIndex(Integer AValue) {
  if (AValue < -1 || AValue >= PageCount()) RaiseIndex(AValue);
  SetActivePage(AValue >= 0 ? Pages(AValue) : nullptr);
}

TTabSheet* TPageControl::AddTabSheet() {
  // The sheet gets the same owner as the page control where there is one, and otherwise belongs to
  // the page control itself. The first sheet added becomes active through PagesChanged.
  auto* sheet = new TTabSheet(Owner() ? Owner() : this);
  sheet->SetPageControl(this);
  return sheet;
}

// Walks round the sheets in a circle and looks at each once, the current one last. It can
// therefore return the current sheet when no other qualifies, and null when none does.
TTabSheet* TPageControl::FindNextPage(TTabSheet* ACurrent, bool AGoForward, bool ACheckTabVisible) const {
  const Integer count = PageCount();
  if (count == 0) return nullptr;
  Integer start = ACurrent ? ACurrent->PageIndex() : -1;
  // Starts one step before the wanted end, so that without a current page going forward finds page
  // 0 first and going backward finds the last one.
  if (start < 0) start = AGoForward ? count - 1 : 0;
  Integer i = start;
  for (Integer n = 0; n < count; ++n) {
    // Adding count - 1 steps back without a negative operand for the remainder: with four pages,
    // from 0 it gives 3.
    i = (i + (AGoForward ? 1 : count - 1)) % count;
    if (!ACheckTabVisible || Pages(i)->TabVisible()) return Pages(i);
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool AGoForward, bool ACheckTabVisible) {
  if (TTabSheet* next = FindNextPage(ActivePage(), AGoForward, ACheckTabVisible)) SetActivePage(next);
}

// Brings the index back into range after sheets were added, removed, moved or hidden, then shows
// the page it points to. The index is set directly, so neither OnChanging nor OnChange is raised.
void TPageControl::PagesChanged() {
  if (IsLoading()) return;
  const Integer tabs = static_cast<Integer>(VisibleTabs().size());
  if (FTabIndex >= tabs) FTabIndex = tabs - 1;
  if (FTabIndex < 0 && tabs > 0) FTabIndex = 0;
  ShowActive();
  Invalidate();
}

void TPageControl::Loaded() {
  // The inherited call must come first, as ShowActive returns at once while IsLoading() is true.
  TCustomTabControl::Loaded();
  TTabSheet* active = FLoadedActive;
  FLoadedActive = nullptr;
  const Integer tabs = static_cast<Integer>(VisibleTabs().size());
  // A sheet remembered from loading counts only if it really ended up in this control; otherwise
  // the first visible tab is chosen, or none.
  FTabIndex = active && active->PageControl() == this ? active->TabIndex() : (tabs > 0 ? 0 : -1);
  ShowActive();
}

void TPageControl::BoundsChanged(bool AFromLayout) {
  TCustomTabControl::BoundsChanged(AFromLayout);
  // The pages are sized by ShowActive, so it has to run again after a resize.
  ShowActive();
}

void TPageControl::TabChanged() { ShowActive(); }

// Gives every sheet the display area and makes just the active one visible. Hidden sheets are
// sized as well, so they already fit when selected. With no active tab, active is -1 and all
// sheets are hidden.
void TPageControl::ShowActive() {
  if (IsLoading()) return;
  const TRect r = DisplayRect();
  const Integer active = PageIndexOfTab(FTabIndex);
  for (Integer i = 0; i < PageCount(); ++i) {
    TCustomPage* page = Page(i);
    page->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    const bool show = i == active;
    // OnShow and OnHide fire on a real change of visibility, so repeated calls, for instance on
    // each resize, stay silent.
    if (page->Visible() != show) {
      page->SetVisible(show);
      if (show && page->OnShow) page->OnShow(page);
      if (!show && page->OnHide) page->OnHide(page);
    }
  }
}

// --- Popup notifier -------------------------------------------------------------------------------------

void TPopupNotifier::Publish(TPublisher& P) {
  P.UnitName("PopupNotifier");
  P.Field("Color", &TPopupNotifier::Color).Type(&TypeInfoTColor).Default(clInfoBk);
  P.Property("Icon", &TPopupNotifier::Icon, &TPopupNotifier::SetIcon);
  P.Field("Text", &TPopupNotifier::Text);
  P.Field("Title", &TPopupNotifier::Title);
  P.Property("Visible", &TPopupNotifier::Visible, &TPopupNotifier::SetVisible).Default(false);
  P.Field("OnClose", &TPopupNotifier::OnClose);
}

TPopupNotifier::TPopupNotifier(TComponent* AOwner) : TComponent(AOwner), FIcon(new TPicture()) {}

TPopupNotifier::~TPopupNotifier() {
  if (FForm) {
    TCustomForm* form = FForm;
    // Cleared before the form is freed, so the removal notice finds no form to match. The form is
    // created without an owner, which makes this object responsible for freeing it.
    FForm = nullptr;
    form->Free();
  }
  FIcon->Free();
}

void TPopupNotifier::Notification(TComponent* AComponent, TOperation AOperation) {
  TComponent::Notification(AComponent, AOperation);
  // The form can be destroyed from elsewhere; the next Build then creates a new one.
  if (AOperation == opRemove && AComponent == FForm) FForm = nullptr;
}

// Creates the window on first use and fills it anew each time it is shown, so changes to Title,
// Text, Icon or Color appear at the next showing, not in a window already open.
void TPopupNotifier::Build() {
  if (!FForm) {
    FForm = new TCustomForm(nullptr);
    // Without an owner to link them, this registration is what tells Notification that the form is
    // gone.
    FForm->FreeNotification(this);
    FForm->SetFormBorderStyle(bsNone);
    FForm->SetFormStyle(fsStayOnTop);
    FForm->SetBounds(0, 0, 250, 100);
  }
  while (FForm->ControlCount() > 0) FForm->Controls(0)->Free();
  FForm->SetColor(Color);
  Integer x = 8;
  if (FIcon->Width() > 0) {
    auto* image = new TImage(FForm);
    image->SetParent(FForm);
    image->SetBounds(8, 8, FIcon->Width(), FIcon->Height());
    image->SetPicture(FIcon);
    // Moves the labels to the right of the icon. An icon 32 wide gives x = 8 + 32 + 8 = 48 and
    // labels of 250 - 48 - 8 = 194; without an icon they start at 8 and are 234 wide.
    x += FIcon->Width() + 8;
  }
  auto* title = new TLabel(FForm);
  title->SetParent(FForm);
  title->Font()->SetStyle({fsBold});
  title->SetBounds(x, 8, 250 - x - 8, 20);
  title->SetCaption(Title);
  auto* text = new TLabel(FForm);
  text->SetParent(FForm);
  text->WordWrap = true;
  text->SetBounds(x, 32, 250 - x - 8, 60);
  text->SetCaption(Text);
  // A click on the window hides it.
  FForm->OnClick = TNotifyEvent::Of<&TPopupNotifier::HideClick>(this);
  // The labels cover much of the form and receive the clicks made on them, so they share its
  // handler.
  title->OnClick = FForm->OnClick;
  text->OnClick = FForm->OnClick;
}

void TPopupNotifier::Show() {
  const TPoint p = Mouse()->CursorPos();
  ShowAtPos(p.X, p.Y);
}

void TPopupNotifier::ShowAtPos(Integer X, Integer Y) {
  // Must come first: it guarantees that FForm exists and holds the current texts before the form
  // is moved and shown.
  Build();
  FForm->SetBounds(X, Y, FForm->Width(), FForm->Height());
  FForm->Show();
}

void TPopupNotifier::Hide() {
  // Hiding a window that is not showing does nothing, so OnClose fires once for each closing. The
  // handler runs after the form is hidden and reads Visible as false.
  if (!FForm || !FForm->Visible()) return;
  FForm->Hide();
  if (OnClose) OnClose(this);
}

bool TPopupNotifier::Visible() const { return FForm && FForm->Visible(); }

// Setting true while the window is open is not ignored: it is rebuilt and moved to the mouse
// position.
void TPopupNotifier::SetVisible(bool AValue) {
  if (AValue)
    Show();
  else
    Hide();
}
