/*
 * Keeps menus as trees of items holding plain state, which an optional backend peer mirrors. A
 * menu owns a root item that points back at it; an item finds its menu by climbing parent links to
 * that root. Property setters and tree edits that change something report up this path to the
 * menu, which passes the news to its peer if one exists. Peers come from one global factory on
 * first request, so without a factory the same code runs headless. An item linked to an action
 * copies the action's state into itself.
 */
#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/app/translations.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/actnlist.h"
#include "platform/ui/forms.h"

// TMainMenu takes the plain macro because it has no Publish of its own, unlike the other three
// classes.
VP_IMPLEMENT_CLASS_PUBLISHED(TMenuItem)
VP_IMPLEMENT_CLASS_PUBLISHED(TMenu)
VP_IMPLEMENT_CLASS(TMainMenu)
VP_IMPLEMENT_CLASS_PUBLISHED(TPopupMenu)

namespace {

// Read only when a menu without a peer is asked for one, so replacing the factory leaves existing
// peers in place.
TMenuPeerFactory gMenuPeerFactory = nullptr;

// Null means the key has no special name; ShortCutToText then tries digits, letters and function
// keys.
const char* KeyName(Word AKey) {
  switch (AKey) {
    case VK_BACK:
      return "BkSp";
    case VK_TAB:
      return "Tab";
    case VK_RETURN:
      return "Enter";
    case VK_ESCAPE:
      return "Esc";
    case VK_SPACE:
      return "Space";
    case VK_PRIOR:
      return "PgUp";
    case VK_NEXT:
      return "PgDn";
    case VK_END:
      return "End";
    case VK_HOME:
      return "Home";
    case VK_LEFT:
      return "Left";
    case VK_UP:
      return "Up";
    case VK_RIGHT:
      return "Right";
    case VK_DOWN:
      return "Down";
    case VK_INSERT:
      return "Ins";
    case VK_DELETE:
      return "Del";
    default: return nullptr;
  }
}

}  // namespace

TShortCut ShortCut(Word AKey, TShiftState AShift) {
  // The key must fit the low byte because the modifier bits lie above it; a larger key gives 0,
  // which means no shortcut. For example 'S' (0x53) with Ctrl gives 0x4053.
  if (AKey > 0xFF) return 0;
  TShortCut result = AKey;
  if (AShift.Contains(ssShift)) result |= scShift;
  if (AShift.Contains(ssCtrl)) result |= scCtrl;
  if (AShift.Contains(ssAlt)) result |= scAlt;
  return result;
}

AnsiString ShortCutToText(TShortCut AShortCut) {
  const Word key = AShortCut & 0xFF;
  AnsiString name;
  // Virtual key codes of digits and letters equal their ASCII codes, so the key itself serves as
  // the character. Function keys count from VK_F1: VK_F1 + 1 gives "F2".
  if (const char* n = KeyName(key)) name = n;
  else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) name = AnsiString(1, static_cast<char>(key));
  else if (key >= VK_F1 && key <= VK_F24)
    name = 'F' + IntToStr(key - VK_F1 + 1);
  // Leave before adding modifiers, so an unnamed key yields an empty text and not a bare "Ctrl+".
  if (name.empty()) return "";
  AnsiString text;
  // The order of prefixes is fixed: 0x6053 becomes "Shift+Ctrl+S".
  if (AShortCut & scShift) text += "Shift+";
  if (AShortCut & scCtrl) text += "Ctrl+";
  if (AShortCut & scAlt) text += "Alt+";
  return text + name;
}

void SetMenuPeerFactory(TMenuPeerFactory AFactory) { gMenuPeerFactory = AFactory; }
TMenuPeerFactory MenuPeerFactory() { return gMenuPeerFactory; }

// --- TMenuItem ----------------------------------------------------------------------------

void TMenuItem::Publish(TPublisher& P) {
  P.UnitName("Menus");
  // Properties are written through setters that notify the menu; plain fields are written directly
  // and notify nobody. The defaults repeat the member initialisers in the header, so change both
  // together.
  P.Property("Action", &TMenuItem::Action, &TMenuItem::SetAction);
  P.Field("AutoCheck", &TMenuItem::AutoCheck).Default(false);
  P.Field("AutoLineReduction", &TMenuItem::AutoLineReduction).Default(maParent);
  P.Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
  P.Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
  P.Field("Default", &TMenuItem::Default).Default(false);
  P.Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
  P.Field("GroupIndex", &TMenuItem::GroupIndex).Default(0);
  P.Field("Hint", &TMenuItem::Hint);
  P.Field("ImageIndex", &TMenuItem::ImageIndex).Default(-1);
  P.Field("RadioItem", &TMenuItem::RadioItem).Default(false);
  P.Field("RightJustify", &TMenuItem::RightJustify).Default(false);
  P.Property("ShortCut", &TMenuItem::ShortCutValue, &TMenuItem::SetShortCut).Default(0);
  P.Field("ShortCutKey2", &TMenuItem::ShortCutKey2).Default(0);
  P.Field("ShowAlwaysCheckable", &TMenuItem::ShowAlwaysCheckable).Default(false);
  P.Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
  P.Field("OnClick", &TMenuItem::OnClick);
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() = default;

void TMenuItem::BeforeDestruction() {
  SetAction(nullptr);
  // Sub-items owned elsewhere (the form owns the items of a stored menu)
  // only leave; those without an owner go with their parent.
  while (!FItems.empty()) {
    TMenuItem* item = FItems.back();
    FItems.pop_back();
    // With the parent link cleared first, the child's own BeforeDestruction does not call back
    // into this item's list.
    item->FParent = nullptr;
    if (!item->Owner()) item->Free();
  }
  // Leaving the parent's list here keeps it free of dangling pointers; Clear relies on this.
  if (FParent) FParent->Remove(this);
  inherited::BeforeDestruction();
}

TMenuItem* TMenuItem::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  return FItems[static_cast<std::size_t>(AIndex)];
}

TMenu* TMenuItem::Menu() const {
  const TMenuItem* item = this;
  while (item->FParent) item = item->FParent;
  // Only a root item carries FMenu, so a detached tree yields null.
  return item->FMenu;
}

void TMenuItem::Add(TMenuItem* AItem) { Insert(Count(), AItem); }

void TMenuItem::AddSeparator() {
  // The separator shares this item's owner. Under a menu's root, which has no owner, it has none
  // either and is freed with its parent.
  auto* item = new TMenuItem(Owner());
  item->SetCaption("-");
  Add(item);
}

void TMenuItem::Insert(Integer AIndex, TMenuItem* AItem) {
  if (!AItem) return;
  // All checks come before the first change, so a raised exception leaves both trees as they were.
  // An item must be removed from its old parent before it is inserted again.
  if (AItem->FParent) RaiseNew<EInvalidOperation>("Menu inserted twice");
  // Refuses to put an item under itself or its own descendant; such a cycle would make the climb
  // in Menu() endless.
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == AItem) RaiseNew<EInvalidOperation>("Sub-menu is not in menu");
  // An index equal to Count() is valid and appends.
  if (AIndex < 0 || AIndex > Count()) RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  FItems.insert(FItems.begin() + AIndex, AItem);
  AItem->FParent = this;
  Changed();
}

void TMenuItem::Delete(Integer AIndex) {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  // Unlink before erasing: afterwards the index names the next item or none.
  FItems[static_cast<std::size_t>(AIndex)]->FParent = nullptr;
  FItems.erase(FItems.begin() + AIndex);
  Changed();
}

// An item that is not a direct child is ignored, without an exception.
void TMenuItem::Remove(TMenuItem* AItem) {
  const Integer at = IndexOf(AItem);
  if (at >= 0) Delete(at);
}

// The loop ends because each freed item takes itself out of FItems in BeforeDestruction. Unlike
// destruction of the parent, this also frees items that have an owner.
void TMenuItem::Clear() {
  while (!FItems.empty()) FItems.back()->Free();
}

Integer TMenuItem::IndexOf(const TMenuItem* AItem) const {
  const auto it = std::find(FItems.begin(), FItems.end(), AItem);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

Integer TMenuItem::IndexOfCaption(const AnsiString& ACaption) const {
  // Accelerator marks are stripped on both sides, so "File" finds "&File". With duplicate captions
  // the first one wins.
  const AnsiString wanted = StripAccelerators(ACaption);
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (AnsiSameText(StripAccelerators(FItems[i]->Caption()), wanted)) return static_cast<Integer>(i);
  return -1;
}

TMenuItem* TMenuItem::Find(const AnsiString& ACaption) const {
  const Integer at = IndexOfCaption(ACaption);
  return at < 0 ? nullptr : FItems[static_cast<std::size_t>(at)];
}

// Hidden items take no number: with A, hidden B and C, the result is 0 for A, -1 for B and 1 for
// C.
Integer TMenuItem::VisibleIndexOf(const TMenuItem* AItem) const {
  Integer n = 0;
  for (const TMenuItem* item : FItems) {
    if (!item->Visible()) {
      if (item == AItem) return -1;
      continue;
    }
    if (item == AItem) return n;
    ++n;
  }
  return -1;
}

Integer TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(Integer AValue) {
  if (!FParent) return;
  // Remove clears FParent, so the parent is kept in a local for the Insert that follows.
  TMenuItem* parent = FParent;
  // Clamped to the count after removal, which keeps Insert in range. With four items, a value of 9
  // becomes 3, and inserting at 3 among the remaining three appends.
  const Integer at = std::clamp<Integer>(AValue, 0, parent->Count() - 1);
  parent->Remove(this);
  parent->Insert(at, this);
}

// True only for direct children of a main menu's root; deeper items have a parent whose FMenu is
// null.
bool TMenuItem::IsInMenuBar() const { return FParent && FParent->FMenu && FParent->FMenu->Is<TMainMenu>(); }

bool TMenuItem::ImagesAssigned() const {
  TMenu* menu = Menu();
  return menu && menu->Images;
}

// A disabled item ignores the click entirely. Any toggle comes before ClickClient, so OnClick sees
// the new Checked value.
void TMenuItem::Click() {
  if (!FEnabled) return;
  if (AutoCheck && !(FAction && static_cast<TCustomAction*>(FAction)->AutoCheck)) SetChecked(!FChecked);
  ClickClient(this, OnClick, FAction);
}

TMenuItem* TMenuItem::FindShortCut(TShortCut AShortCut) {
  // Items without a shortcut hold 0, so a search for 0 would otherwise match the first of them.
  if (!AShortCut) return nullptr;
  for (TMenuItem* item : FItems) {
    // Skipping an item skips its whole subtree. Otherwise the search is depth first: an item, then
    // its sub-items, then its next sibling.
    if (!item->Enabled() || !item->Visible()) continue;
    if (item->FShortCut == AShortCut || item->ShortCutKey2 == AShortCut) return item;
    if (TMenuItem* found = item->FindShortCut(AShortCut)) return found;
  }
  return nullptr;
}

void TMenuItem::SetCaption(const AnsiString& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  Changed();
}

void TMenuItem::SetChecked(bool AValue) {
  if (FChecked == AValue) return;
  FChecked = AValue;
  // Siblings are cleared through the field, not SetChecked, so the whole switch sends one
  // notification. Unchecking a radio item checks no other, so a group may have none checked.
  if (AValue && RadioItem && FParent)
    for (TMenuItem* sibling : FParent->FItems)
      if (sibling != this && sibling->RadioItem && sibling->GroupIndex == GroupIndex) sibling->FChecked = false;
  Changed();
}

void TMenuItem::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  Changed();
}

void TMenuItem::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut AValue) {
  if (FShortCut == AValue) return;
  FShortCut = AValue;
  Changed();
}

void TMenuItem::SetAction(TBasicAction* AValue) {
  // Without an action afterwards nothing is copied, and the item keeps the caption and state it
  // had.
  if (RelinkAction(this, FAction, AValue) && FAction) ActionChanged();
}

void TMenuItem::ActionChanged() {
  // Actions of other types leave the item untouched. The setters below return early on equal
  // values, so only real differences reach the peer.
  auto* action = dynamic_cast<TCustomAction*>(FAction);
  if (!action) return;
  SetCaption(action->Caption());
  SetEnabled(action->Enabled());
  SetVisible(action->Visible());
  SetChecked(action->Checked());
  SetShortCut(action->ShortCut());
  Hint = action->Hint();
  AutoCheck = action->AutoCheck;
}

// A menu as parent means its root item. Items are appended, so the order of these calls becomes
// the menu order; other parent types are ignored.
void TMenuItem::SetParentComponent(TComponent* AParent) {
  if (auto* menu = dynamic_cast<TMenu*>(AParent))
    menu->Items()->Add(this);
  else if (auto* item = dynamic_cast<TMenuItem*>(AParent))
    item->Add(this);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // Drops the link when the action goes away, so FAction never dangles.
  if (AOperation == opRemove && AComponent == FAction) FAction = nullptr;
}

void TMenuItem::Changed() {
  if (TMenu* menu = Menu()) menu->Changed();
}

// --- TMenu ----------------------------------------------------------------------------------

void TMenu::Publish(TPublisher& P) {
  P.UnitName("Menus");
  P.Field("BiDiMode", &TMenu::BiDiMode).Default(bdLeftToRight);
  P.Field("Images", &TMenu::Images);
  P.Property("Items", &TMenu::Items, nullptr);
  P.Field("ParentBiDiMode", &TMenu::ParentBiDiMode).Default(true);
}

// The root has no owner, so the destructor must free it.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenuPeer* TMenu::Peer() const {
  // No peer is created once destruction has begun. FPeer is mutable because this const getter
  // fills it.
  if (!FPeer && gMenuPeerFactory && !ComponentState().Contains(csDestroying))
    FPeer = gMenuPeerFactory(const_cast<TMenu*>(this));
  return FPeer.get();
}

TMenu::~TMenu() {
  // The peer goes first, then the root's link to the menu, so that nothing done while freeing the
  // items can notify a menu being destroyed.
  FPeer.reset();
  FItems->FMenu = nullptr;
  FItems->Free();
}

void TMenu::Changed() {
  // Tests FPeer, not Peer(), so a mere change does not create a peer.
  if (FPeer && !ComponentState().Contains(csDestroying)) FPeer->Changed();
}

void TMenu::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == Images) Images = nullptr;
}

TCustomForm* TMainMenu::Form() const {
  for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
    if (Screen()->CustomForms(i)->Menu() == this) return Screen()->CustomForms(i);
  return nullptr;
}

// --- TPopupMenu -------------------------------------------------------------------------------

void TPopupMenu::Publish(TPublisher& P) {
  P.Field("Alignment", &TPopupMenu::Alignment).Default(paLeft);
  P.Field("AutoPopup", &TPopupMenu::AutoPopup).Default(true);
  P.Field("HelpContext", &TPopupMenu::HelpContext).Default(0);
  P.Field("TrackButton", &TPopupMenu::TrackButton).Default(tbRightButton);
  P.Field("OnClose", &TPopupMenu::OnClose);
  P.Field("OnPopup", &TPopupMenu::OnPopup);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::BeforeDestruction() {
  inherited::BeforeDestruction();
  // Points back to the built-in storage before the holder and its point are freed, so PopupPoint
  // stays readable.
  FPoint = &FOwnPoint;
  FreeObject(std::exchange(FPointHolder, nullptr));
}

void TPopupMenu::Popup(Integer X, Integer Y) {
  *FPoint = TPoint{X, Y};
  // The point is already stored, so the handler can read PopupPoint.
  if (OnPopup) OnPopup(this);
  if (Peer() && IsLiveObject(this)) Peer()->Popup(X, Y);
}

void TPopupMenu::Closed() {
  if (OnClose) OnClose(this);
}

void TPopupMenu::AdoptPointStorage(TObject* AHolder, TPoint* APoint) {
  *APoint = *FPoint;
  // The old holder may own the previous point, so it is freed only after the value has been copied
  // out.
  FreeObject(std::exchange(FPointHolder, AHolder));
  FPoint = APoint;
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == PopupComponent) PopupComponent = nullptr;
}
