// Common controls drawn by the machine: the status bar with its panels, the
// tool bar and its buttons, the tab control, the page control with its
// sheets, and the popup notifier.
#pragma once

#include <vector>

#include "platform/ui/imglist.h"
#include "platform/ui/stdctrls.h"

class TStatusBar;
class TStatusPanel;
class TCustomTabControl;
class TPopupMenu;

VP_ENUM(TStatusPanelStyle, psText, psOwnerDraw)
VP_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)

using TDrawPanelEvent = TMethodPtr<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;
VP_METHOD_TYPE(TDrawPanelEvent, {"StatusBar", "TStatusBar", {pfAddress}}, {"Panel", "TStatusPanel", {pfAddress}},
               {"Rect", "TRect", {pfConst}})
using TTabChangingEvent = TMethodPtr<void(TObject* Sender, bool& AllowChange)>;
VP_METHOD_TYPE(TTabChangingEvent, {"Sender", "TObject", {pfAddress}}, {"AllowChange", "Boolean", {pfVar}})
using TDrawTabEvent =
    TMethodPtr<void(TCustomTabControl* Control, LongInt TabIndex, const TRect& Rect, bool AActive)>;
VP_METHOD_TYPE(TDrawTabEvent, {"Control", "TCustomTabControl", {pfAddress}}, {"TabIndex", "LongInt", {}},
               {"Rect", "TRect", {pfConst}}, {"AActive", "Boolean", {}})
using TTabGetImageEvent = TMethodPtr<void(TObject* Sender, LongInt TabIndex, LongInt& ImageIndex)>;
VP_METHOD_TYPE(TTabGetImageEvent, {"Sender", "TObject", {pfAddress}}, {"TabIndex", "LongInt", {}},
               {"ImageIndex", "LongInt", {pfVar}})

// --- Status bar -------------------------------------------------------------------------------------

class TStatusPanel : public TCollectionItem {
  VP_CLASS(TStatusPanel, TCollectionItem)
 public:
  explicit TStatusPanel(TCollection* ACollection) : TCollectionItem(ACollection) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& AValue);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer AValue);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel AValue);
  TStatusPanelStyle Style() const { return FStyle; }
  void SetStyle(TStatusPanelStyle AValue);
  TStatusBar* StatusBar() const;

 protected:
  AnsiString GetDisplayName() const override;

 private:
  AnsiString FText;
  Integer FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
  TStatusPanelStyle FStyle = psText;
};

class TStatusPanels : public TCollection {
  VP_CLASS(TStatusPanels, TCollection)
 public:
  explicit TStatusPanels(TStatusBar* AOwner);
  TStatusPanel* Items(Integer AIndex) const { return static_cast<TStatusPanel*>(TCollection::Items(AIndex)); }
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }

 protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* AItem) override;
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override;

 private:
  TStatusBar* FStatusBar;
};

class TStatusBar : public TWinControl {
  VP_CLASS(TStatusBar, TWinControl)
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  static void Publish(TPublisher& P);
  TStatusPanels* Panels() const { return FPanels; }
  void SetPanels(TStatusPanels* AValue) { FPanels->Assign(AValue); }
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool AValue);
  const AnsiString& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const AnsiString& AValue);
  // The panel's rectangle (client coordinates); the last panel reaches the
  // right end.  Raises EListError for an index out of range.
  TRect PanelRect(Integer AIndex) const;
  // The panel at client X; -1 when none.
  Integer GetPanelIndexAt(Integer X, Integer Y) const;
  void PanelsChanged() { Invalidate(); }

  bool AutoHint = false;
  bool SizeGrip = true;
  TDrawPanelEvent OnDrawPanel;
  TNotifyEvent OnHint;

 protected:
  void Paint(TCanvas* ACanvas) override;

 private:
  TStatusPanels* FPanels;
  bool FSimplePanel = true;
  AnsiString FSimpleText;
};

// --- Tool bar ---------------------------------------------------------------------------------------

VP_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider, tbsButtonDrop)

class TToolBar;

class TToolButton : public TGraphicControl {
  VP_CLASS(TToolButton, TGraphicControl)
 public:
  explicit TToolButton(TComponent* AOwner);
  static void Publish(TPublisher& P);
  void Click() override;
  TToolBar* ToolBar() const;
  bool Down() const { return FDown; }
  void SetDown(bool AValue);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle AValue);
  // The width the tool bar gives the button.
  Integer ButtonWidth() const;
  // The height its picture above its caption needs (0: the bar's height
  // does).
  Integer ContentHeight() const;

  bool AllowAllUp = false;
  TPopupMenu* DropdownMenu = nullptr;
  bool Grouped = false;
  bool Indeterminate = false;
  bool Marked = false;
  bool Wrap = false;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void SetParentComponent(TComponent* AParent) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void TextChanged() override;

 private:
  bool FDown = false;
  bool FPressed = false;
  Integer FImageIndex = -1;
  TToolButtonStyle FStyle = tbsButton;
};

// Lays its buttons out in a row (wrapping when Wrapable) at ButtonWidth and
// ButtonHeight, showing their images of Images and captions.
class TToolBar : public TCustomControl {
  VP_CLASS(TToolBar, TCustomControl)
 public:
  explicit TToolBar(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer ButtonCount() const;
  // Raises EListError for an index out of range.
  TToolButton* Buttons(Integer AIndex) const;
  Integer ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer AValue);
  Integer ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer AValue);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* AValue);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool AValue);
  // Places the buttons.
  void ArrangeButtons();

  TCustomImageList* DisabledImages = nullptr;
  bool Flat = true;
  TCustomImageList* HotImages = nullptr;
  Integer Indent = 1;
  bool List = false;
  bool Transparent = false;
  bool Wrapable = true;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void BoundsChanged(bool AFromLayout) override;
  void Loaded() override;
  // With AutoSize: as high (or, standing, as wide) as its rows of buttons.
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;

 private:
  Integer FButtonHeight = 22, FButtonWidth = 23;
  TCustomImageList* FImages = nullptr;
  bool FShowCaptions = false;
  bool FArranging = false;
};

// --- Tab controls -----------------------------------------------------------------------------------

VP_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons)
VP_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)

// A page of a notebook: a container shown when it is the active one.
class TCustomPage : public TCustomControl {
  VP_CLASS(TCustomPage, TCustomControl)
 public:
  explicit TCustomPage(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool AValue);
  // Its place among the pages; -1 without a notebook.
  Integer PageIndex() const;
  void SetPageIndex(Integer AValue);
  TNotifyEvent OnHide;
  TNotifyEvent OnShow;

 protected:
  void SetParentComponent(TComponent* AParent) override;
  void TextChanged() override;

 private:
  Integer FImageIndex = -1;
  bool FTabVisible = true;
};

// The strip of tabs: drawn by the machine (fixed or text-fitted sizes,
// images, owner drawing), above, below or beside the client area.
class TCustomTabControl : public TCustomControl {
  VP_CLASS(TCustomTabControl, TCustomControl)
 public:
  explicit TCustomTabControl(TComponent* AOwner);
  ~TCustomTabControl() override;
  static void Publish(TPublisher& P);
  TStrings* Tabs() const { return FTabs; }
  void SetTabs(TStrings* AValue) { FTabs->Assign(AValue); }
  Integer TabIndex() const { return FTabIndex; }
  // Asks OnChanging, changes, then OnChange; -1 chooses none.
  void SetTabIndex(Integer AValue);
  SmallInt TabHeight() const { return FTabHeight; }
  void SetTabHeight(SmallInt AValue);
  SmallInt TabWidth() const { return FTabWidth; }
  void SetTabWidth(SmallInt AValue);
  // As published: any integer, of which the low 16 bits are taken as a
  // signed value (70000 gives 4464, 40000 gives -25536).
  Integer PublishedTabHeight() const { return FTabHeight; }
  void SetPublishedTabHeight(Integer AValue) { SetTabHeight(static_cast<SmallInt>(static_cast<std::uint16_t>(AValue))); }
  Integer PublishedTabWidth() const { return FTabWidth; }
  void SetPublishedTabWidth(Integer AValue) { SetTabWidth(static_cast<SmallInt>(static_cast<std::uint16_t>(AValue))); }
  virtual TTabPosition TabPosition() const { return FTabPosition; }
  virtual void SetTabPosition(TTabPosition AValue);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool AValue);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* AValue);
  // The pages of a page control; none for a tab control.
  virtual Integer PageCount() const { return 0; }
  virtual TCustomPage* Page(Integer AIndex) const;
  // The visible tabs: their rectangles in client coordinates.
  Integer TabCount() const { return static_cast<Integer>(VisibleTabs().size()); }
  TRect TabRect(Integer AIndex) const;
  // The tab under the point; -1 when none.
  Integer IndexOfTabAt(Integer X, Integer Y) const;
  // The client area below (beside) the tabs.
  TRect DisplayRect() const;
  // The strip takes the keyboard (the arrows, Home and End choose a tab)
  // and is a stop of the Tab walk, which goes on into the shown page.
  bool TakesKeyboard() const override { return true; }
  bool TabIntoChildren() const override { return true; }
  // Alt and the letter marked with '&' in a tab's caption (underlined)
  // chooses that tab.
  bool AcceleratorTyped(const TUTF8Char& AChar) override;

  bool HotTrack = false;
  bool OwnerDraw = false;
  bool RaggedRight = false;
  bool ScrollOpposite = false;
  TTabStyle Style = tsTabs;
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  TDrawTabEvent OnDrawTab;
  TTabGetImageEvent OnGetImageIndex;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void BoundsChanged(bool AFromLayout) override;
  void AdjustClientRect(TRect& ARect) const override { ARect = DisplayRect(); }
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  bool KeyCommand(Word AKey, TShiftState AShift) override;
  void DoEnter() override;
  void DoExit() override;
  // The caption of a visible tab, and the index of the tab behind it.
  virtual std::vector<Integer> VisibleTabs() const;
  virtual AnsiString TabCaption(Integer ATab) const;
  virtual Integer TabImage(Integer ATab) const;
  // The tab chosen changed (the page control shows its page).
  virtual void TabChanged() {}
  virtual bool CanChange();
  virtual void Change();
  void TabsChanged();

  Integer FTabIndex = -1;

 private:
  TStrings* FTabs;
  SmallInt FTabHeight = 0, FTabWidth = 0;
  TTabPosition FTabPosition = tpTop;
  bool FMultiLine = false;
  TCustomImageList* FImages = nullptr;
};

class TTabControl : public TCustomTabControl {
  VP_CLASS(TTabControl, TCustomTabControl)
 public:
  explicit TTabControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}
};

class TPageControl;

class TTabSheet : public TCustomPage {
  VP_CLASS(TTabSheet, TCustomPage)
 public:
  explicit TTabSheet(TComponent* AOwner) : TCustomPage(AOwner) {}
  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* AValue);
  // Its place among the visible tabs; -1 when its tab is hidden.
  Integer TabIndex() const;
};

class TPageControl : public TCustomTabControl {
  VP_CLASS(TPageControl, TCustomTabControl)
 public:
  explicit TPageControl(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer PageCount() const override;
  TCustomPage* Page(Integer AIndex) const override;
  TTabSheet* Pages(Integer AIndex) const { return static_cast<TTabSheet*>(Page(AIndex)); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* AValue);
  Integer ActivePageIndex() const { return PageIndexOfTab(FTabIndex); }
  void SetActivePageIndex(Integer AValue);
  TTabSheet* AddTabSheet();
  // The sheet after (or before) ACurrent among those with a visible tab.
  TTabSheet* FindNextPage(TTabSheet* ACurrent, bool AGoForward, bool ACheckTabVisible) const;
  void SelectNextPage(bool AGoForward, bool ACheckTabVisible = true);
  // A sheet joined, left or changed.
  void PagesChanged();

 protected:
  std::vector<Integer> VisibleTabs() const override;
  AnsiString TabCaption(Integer ATab) const override;
  Integer TabImage(Integer ATab) const override;
  void TabChanged() override;
  void Loaded() override;
  void BoundsChanged(bool AFromLayout) override;

 private:
  Integer PageIndexOfTab(Integer ATab) const;
  void ShowActive();
  TTabSheet* FLoadedActive = nullptr;
};

// --- Popup notifier ---------------------------------------------------------------------------------

// A small window with a title, a text and an icon, shown at a point of the
// screen until hidden or clicked.
class TPopupNotifier : public TComponent {
  VP_CLASS(TPopupNotifier, TComponent)
 public:
  explicit TPopupNotifier(TComponent* AOwner);
  ~TPopupNotifier() override;
  static void Publish(TPublisher& P);
  void Show();
  void ShowAtPos(Integer X, Integer Y);
  void Hide();
  bool Visible() const;
  void SetVisible(bool AValue);
  TPicture* Icon() const { return FIcon; }
  void SetIcon(TPicture* AValue) { FIcon->Assign(AValue); }
  // The window that shows the notice (made on first show).
  TCustomForm* Form() const { return FForm; }

  TColor Color = clInfoBk;
  AnsiString Text;
  AnsiString Title;
  TNotifyEvent OnClose;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void Build();
  void HideClick(TObject*) { Hide(); }
  TPicture* FIcon;
  TCustomForm* FForm = nullptr;
};
