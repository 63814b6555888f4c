// Menus: the items (a tree of TMenuItem), the form's menu bar (TMainMenu)
// and the pop-up menu (TPopupMenu), with their keyboard shortcuts.
//
// The items keep all state; a backend shows a form's main menu as its menu
// bar and a pop-up menu where Popup asks (see TMenuPeer).  Headless, Popup
// only records its point and fires OnPopup; items are clicked by Click or
// by their shortcut, which the form looks up when no control used the key.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controls.h"

// A key with its modifiers: the virtual key in the low byte, scShift,
// scCtrl and scAlt above it; 0 is none.
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(Word AKey, TShiftState AShift);
// "Ctrl+S", "Shift+F2": the platform's text of a shortcut.
AnsiString ShortCutToText(TShortCut AShortCut);

VP_ENUM(TPopupAlignment, paLeft, paRight, paCenter)
VP_ENUM(TTrackButton, tbRightButton, tbLeftButton)
VP_ENUM(TMenuItemAutoFlag, maAutomatic, maManual, maParent)

class TMenu;
class TMenuItem;
class TBasicAction;

// What a backend does for a menu: shows it, follows its changes.
class TMenuPeer {
 public:
  virtual ~TMenuPeer() = default;
  // The items changed (captions, states, the tree).
  virtual void Changed() = 0;
  // A pop-up menu opens at the screen point.
  virtual void Popup(Integer X, Integer Y) {}
};

class TMenuItem : public TComponent {
  VP_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;

  // --- The tree
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Raises EListError for an index out of range.
  TMenuItem* Items(Integer AIndex) const;
  TMenuItem* Parent() const { return FParent; }
  // The menu the item's tree belongs to; nil when none.
  TMenu* Menu() const;
  void Add(TMenuItem* AItem);
  void AddSeparator();
  void Insert(Integer AIndex, TMenuItem* AItem);
  // Takes the item out (it is not freed).  Raises EListError for an index
  // out of range.
  void Delete(Integer AIndex);
  void Remove(TMenuItem* AItem);
  // Frees every sub-item.
  void Clear();
  Integer IndexOf(const TMenuItem* AItem) const;
  // The sub-item whose caption (without accelerator marks, ignoring case)
  // is ACaption; nil / -1 when none.
  TMenuItem* Find(const AnsiString& ACaption) const;
  Integer IndexOfCaption(const AnsiString& ACaption) const;
  // The place among the visible sub-items; -1 when hidden or not one.
  Integer VisibleIndexOf(const TMenuItem* AItem) const;
  Integer MenuIndex() const;
  void SetMenuIndex(Integer AValue);

  bool IsLine() const { return FCaption == "-"; }
  bool IsCheckItem() const { return FChecked || RadioItem || AutoCheck || ShowAlwaysCheckable; }
  bool IsInMenuBar() const;
  bool HasBitmap() const { return false; }
  bool HasIcon() const { return HasBitmap() || (ImageIndex >= 0 && ImagesAssigned()); }
  // Menu items always lie in a parent when stored.
  bool HasParent() const { return true; }

  // Runs the item: AutoCheck toggles Checked; then the action or OnClick.
  virtual void Click();
  // The sub-item (at any depth) with that shortcut, enabled and visible
  // with its parents; nil when none.
  TMenuItem* FindShortCut(TShortCut AShortCut);

  // --- Properties
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& AValue);
  bool Checked() const { return FChecked; }
  // A radio item being checked unchecks the other radio items of its
  // group among its siblings.
  void SetChecked(bool AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  TShortCut ShortCutValue() const { return FShortCut; }
  void SetShortCut(TShortCut AValue);
  TBasicAction* Action() const { return FAction; }
  void SetAction(TBasicAction* AValue);
  // The action's caption, state or shortcut changed.
  void ActionChanged();

  bool AutoCheck = false;
  bool Default = false;
  Byte GroupIndex = 0;
  AnsiString Hint;
  Integer ImageIndex = -1;
  bool RadioItem = false;
  bool RightJustify = false;
  TShortCut ShortCutKey2 = 0;
  bool ShowAlwaysCheckable = false;
  TMenuItemAutoFlag AutoLineReduction = maParent;
  TNotifyEvent OnClick;

 protected:
  void SetParentComponent(TComponent* AParent) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  friend class TMenu;
  void Changed();
  bool ImagesAssigned() const;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  // The menu whose root item this is.
  TMenu* FMenu = nullptr;
  AnsiString FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  TShortCut FShortCut = 0;
  TBasicAction* FAction = nullptr;
};

class TMenu : public TComponent {
  VP_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  static void Publish(TPublisher& P);
  // The root item: its sub-items are the menu's items.
  TMenuItem* Items() const { return FItems; }
  // The item with that shortcut; nil when none.
  TMenuItem* FindShortCut(TShortCut AShortCut) { return FItems->FindShortCut(AShortCut); }
  // The backend's menu, made on first use (after construction, so that a
  // main menu gets a menu bar).
  TMenuPeer* Peer() const;
  void SetPeer(std::unique_ptr<TMenuPeer> APeer) { FPeer = std::move(APeer); }
  // The items changed: the peer follows.
  void Changed();

  TBiDiMode BiDiMode = bdLeftToRight;
  bool ParentBiDiMode = true;
  TComponent* Images = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TMenuItem* FItems;
  mutable std::unique_ptr<TMenuPeer> FPeer;
};

// A form's menu bar (the form's Menu).
class TMainMenu : public TMenu {
  VP_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
  // The form that shows it; nil when none.
  TCustomForm* Form() const;
};

class TPopupMenu : public TMenu {
  VP_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;

  // Opens the menu at screen point X, Y: the point is kept, OnPopup runs,
  // and the backend shows the menu.
  void Popup(Integer X, Integer Y);
  // The menu closed (the backend tells): OnClose runs.
  void Closed();
  // The point of the last Popup.
  const TPoint& PopupPoint() const { return *FPoint; }
  // Makes APoint the storage of PopupPoint (its value copied in); the menu
  // frees AHolder, which owns APoint, when it goes.
  void AdoptPointStorage(TObject* AHolder, TPoint* APoint);
  TObject* PointHolder() const { return FPointHolder; }

  // The control the menu popped up for (written by the control).
  TComponent* PopupComponent = nullptr;
  TPopupAlignment Alignment = paLeft;
  bool AutoPopup = true;
  TTrackButton TrackButton = tbRightButton;
  Integer HelpContext = 0;
  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TPoint FOwnPoint{};
  TPoint* FPoint = &FOwnPoint;
  TObject* FPointHolder = nullptr;
};

// Makes the backend's peer of a menu (set by a backend that shows menus);
// nil: menus have no peers.
using TMenuPeerFactory = std::unique_ptr<TMenuPeer> (*)(TMenu* AMenu);
void SetMenuPeerFactory(TMenuPeerFactory AFactory);
TMenuPeerFactory MenuPeerFactory();
