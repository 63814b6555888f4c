// Further controls of the platform: the colour button, the spin edits, the
// arrow, the calendar, the edits with a button (file name, folder, date,
// calculator), the file list and filter boxes, the button panel and the
// shell tree and list views.
//
// The edits with a button are edits whose right end is the button: a click
// there (or ButtonClick) opens the common dialog of the edit's kind through
// the dialog seam and takes its answer.  The shell views show a folder's
// entries in a drawn list of their own (the folders in the tree view, the
// files in the list view).
#pragma once

#include "platform/ui/dialogs.h"
#include "platform/ui/imglist.h"
#include "platform/ui/stdctrls.h"

VP_ENUM(TArrowType, atUp, atDown, atLeft, atRight)
VP_ENUM(TShadowType, stNone, stIn, stOut, stEtchedIn, stEtchedOut, stFilled)
VP_ENUM(TDisplaySetting, dsShowHeadings, dsShowDayNames, dsNoMonthChange, dsShowWeekNumbers)
using TDisplaySettings = TSet<TDisplaySetting>;
VP_SET_TYPE(TDisplaySettings, TDisplaySetting)
VP_ENUM(TCalendarPart, cpNoWhere, cpDate, cpWeekNumber, cpTitle, cpTitleBtn, cpTitleMonth, cpTitleYear)
VP_ENUM(TDialogKind, dkOpen, dkSave, dkPictureOpen, dkPictureSave)
VP_ENUM(TDateOrder, doNone, doMDY, doDMY, doYMd)
VP_ENUM(TFileAttr, ftReadOnly, ftHidden, ftSystem, ftVolumeID, ftDirectory, ftArchive, ftNormal)
using TFileType = TSet<TFileAttr>;
VP_SET_TYPE(TFileType, TFileAttr)
VP_ENUM(TButtonOrder, boDefault, boCloseCancelOK, boCloseOKCancel)
VP_ENUM(TPanelButton, pbOK, pbCancel, pbClose, pbHelp)
using TPanelButtons = TSet<TPanelButton>;
VP_SET_TYPE(TPanelButtons, TPanelButton)
VP_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll,
        bkNoToAll, bkYesToAll)
VP_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
VP_ENUM(TObjectType, otFolders, otNonFolders, otHidden)
using TObjectTypes = TSet<TObjectType>;
VP_SET_TYPE(TObjectTypes, TObjectType)
VP_ENUM(TFileSortType, fstNone, fstAlphabet, fstFoldersFirst)

// --- Colour button ---------------------------------------------------------------------

// A button showing a colour; a click picks another in the colour dialog.
class TColorButton : public TCustomButton {
  VP_CLASS(TColorButton, TCustomButton)
 public:
  explicit TColorButton(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TColor ButtonColor() const { return FButtonColor; }
  // A change runs OnColorChanged.
  void SetButtonColor(TColor AValue);
  // Opens the colour dialog (ColorDialog's, or one of its own) with the
  // colour; a confirmed choice becomes ButtonColor.  Then OnClick.
  void Click() override;

  bool ButtonColorAutoSize = true;
  Integer ButtonColorSize = 16;
  Integer BorderWidth = 2;
  TColorDialog* ColorDialog = nullptr;
  TNotifyEvent OnColorChanged;

 protected:
  void PaintWidget(TCanvas* ACanvas) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TColor FButtonColor = clBlack;
};

// --- Spin edits ------------------------------------------------------------------------

// An edit of a number between MinValue and MaxValue (no limit when both
// are 0); Up and Down step by Increment, Page Up and Page Down by ten of
// them (as the toolkit's spin button does), and so do clicks on the
// arrows drawn at its right end (the upper one up).
class TCustomFloatSpinEdit : public TCustomEdit {
  VP_CLASS(TCustomFloatSpinEdit, TCustomEdit)
 public:
  explicit TCustomFloatSpinEdit(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Double Value() const;
  void SetValue(Double AValue);
  Double MinValue() const { return FMinValue; }
  void SetMinValue(Double AValue);
  Double MaxValue() const { return FMaxValue; }
  void SetMaxValue(Double AValue);
  Integer DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(Integer AValue);
  Double Increment = 1;
  bool EditorEnabled = true;
  // The width of the arrows at the right end.
  static constexpr Integer kArrowsWidth = 18;
  // Steps the value by ASteps increments, within the bounds (not when read-only).
  void Step(Integer ASteps);

 protected:
  bool KeyCommand(Word AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void PaintWidget(TCanvas* ACanvas) override;
  Double Limit(Double AValue) const;
  AnsiString ValueText(Double AValue) const;

 private:
  Double FMinValue = 0, FMaxValue = 100;
  Integer FDecimalPlaces = 2;
};

class TFloatSpinEdit : public TCustomFloatSpinEdit {
  VP_CLASS(TFloatSpinEdit, TCustomFloatSpinEdit)
 public:
  explicit TFloatSpinEdit(TComponent* AOwner) : TCustomFloatSpinEdit(AOwner) {}
};

class TCustomSpinEdit : public TCustomFloatSpinEdit {
  VP_CLASS(TCustomSpinEdit, TCustomFloatSpinEdit)
 public:
  explicit TCustomSpinEdit(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer IntValue() const { return static_cast<Integer>(Value()); }
  void SetIntValue(Integer AValue) { SetValue(AValue); }
  Integer IntMinValue() const { return static_cast<Integer>(MinValue()); }
  void SetIntMinValue(Integer AValue) { SetMinValue(AValue); }
  Integer IntMaxValue() const { return static_cast<Integer>(MaxValue()); }
  void SetIntMaxValue(Integer AValue) { SetMaxValue(AValue); }
  Integer IntIncrement() const { return static_cast<Integer>(Increment); }
  void SetIntIncrement(Integer AValue) { Increment = AValue; }
};

class TSpinEdit : public TCustomSpinEdit {
  VP_CLASS(TSpinEdit, TCustomSpinEdit)
 public:
  explicit TSpinEdit(TComponent* AOwner) : TCustomSpinEdit(AOwner) {}
};

// --- Arrow -----------------------------------------------------------------------------

class TArrow : public TGraphicControl {
  VP_CLASS(TArrow, TGraphicControl)
 public:
  explicit TArrow(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TColor ArrowColor = clBlack;
  Integer ArrowPointerAngle = 60;
  TArrowType ArrowType = atLeft;
  TColor ShadowColor = clBtnShadow;
  TShadowType ShadowType = stEtchedIn;

 protected:
  void Paint(TCanvas* ACanvas) override;
};

// --- Calendar --------------------------------------------------------------------------

class TCustomCalendar : public TWinControl {
  VP_CLASS(TCustomCalendar, TWinControl)
 public:
  explicit TCustomCalendar(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TDateTime DateTime() const { return FDateTime; }
  // A change runs OnChange (and OnDayChanged, OnMonthChanged,
  // OnYearChanged for the parts that changed).
  void SetDateTime(TDateTime AValue);
  // The date as text in the short date format.
  AnsiString Date() const;
  void SetDate(const AnsiString& AValue);
  // The part of the calendar at client point X, Y.
  TCalendarPart HitTest(Integer X, Integer Y) const;

  TDisplaySettings DisplaySettings{dsShowHeadings, dsShowDayNames};
  TNotifyEvent OnChange;
  TNotifyEvent OnDayChanged;
  TNotifyEvent OnMonthChanged;
  TNotifyEvent OnYearChanged;

 protected:
  void Paint(TCanvas* ACanvas) override;
  // Headless: a click on a day picks it.
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  // The date changed (not while loading), after the change events.
  virtual void DateTimeChanged() {}

 private:
  TDateTime FDateTime;
};

class TCalendar : public TCustomCalendar {
  VP_CLASS(TCalendar, TCustomCalendar)
 public:
  explicit TCalendar(TComponent* AOwner) : TCustomCalendar(AOwner) {}
};

// --- Edits with a button ------------------------------------------------------------------

class TCustomEditButton : public TCustomEdit {
  VP_CLASS(TCustomEditButton, TCustomEdit)
 public:
  explicit TCustomEditButton(TComponent* AOwner);
  static void Publish(TPublisher& P);
  // The button was pressed: the edit's dialog (none here), then
  // OnButtonClick.
  virtual void ButtonClick();

  AnsiString ButtonCaption;
  AnsiString ButtonHint;
  Integer ButtonWidth = 23;
  bool DirectInput = true;
  bool Flat = false;
  TNotifyEvent OnButtonClick;

 protected:
  // The dialog of the edit's kind (none here).
  virtual void RunDialog() {}
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void PaintWidget(TCanvas* ACanvas) override;
};

class TEditButton : public TCustomEditButton {
  VP_CLASS(TEditButton, TCustomEditButton)
 public:
  explicit TEditButton(TComponent* AOwner) : TCustomEditButton(AOwner) {}
};

class TFileNameEdit : public TCustomEditButton {
  VP_CLASS(TFileNameEdit, TCustomEditButton)
 public:
  explicit TFileNameEdit(TComponent* AOwner) : TCustomEditButton(AOwner) {}
  static void Publish(TPublisher& P);
  const AnsiString& FileName() const { return Text(); }
  void SetFileName(const AnsiString& AValue) { SetText(AValue); }

  AnsiString DefaultExt;
  TDialogKind DialogKind = dkOpen;
  TOpenOptions DialogOptions{ofEnableSizing, ofViewDetail};
  AnsiString DialogTitle;
  AnsiString Filter;
  Integer FilterIndex = 0;
  bool HideDirectories = false;
  AnsiString InitialDir;

 protected:
  void RunDialog() override;
};

class TDirectoryEdit : public TCustomEditButton {
  VP_CLASS(TDirectoryEdit, TCustomEditButton)
 public:
  explicit TDirectoryEdit(TComponent* AOwner) : TCustomEditButton(AOwner) {}
  static void Publish(TPublisher& P);
  const AnsiString& Directory() const { return Text(); }
  void SetDirectory(const AnsiString& AValue) { SetText(AValue); }

  AnsiString DialogTitle;
  AnsiString RootDir;
  bool ShowHidden = false;

 protected:
  void RunDialog() override;
};

// An edit of a date: the text shows Date in DateFormat (the short date
// format when empty); the button opens the calendar dialog.
class TDateEdit : public TCustomEditButton {
  VP_CLASS(TDateEdit, TCustomEditButton)
 public:
  explicit TDateEdit(TComponent* AOwner);
  static void Publish(TPublisher& P);
  // The date the text shows; 0 (the null date) when it shows none.
  TDateTime Date() const;
  void SetDate(TDateTime AValue);
  // The format the text is written and read in.
  AnsiString EffectiveDateFormat() const;

  AnsiString CancelCaption = "Cancel";
  AnsiString DateFormat;
  TDateOrder DateOrder = doNone;
  bool DefaultToday = false;
  AnsiString DialogTitle;
  AnsiString OKCaption = "&OK";
  TDisplaySettings CalendarDisplaySettings{dsShowHeadings, dsShowDayNames};

 protected:
  void RunDialog() override;
};

class TCalcEdit : public TCustomEditButton {
  VP_CLASS(TCalcEdit, TCustomEditButton)
 public:
  explicit TCalcEdit(TComponent* AOwner) : TCustomEditButton(AOwner) {}
  static void Publish(TPublisher& P);
  Double AsFloat() const;
  void SetAsFloat(Double AValue);
  Integer AsInteger() const { return static_cast<Integer>(AsFloat()); }
  void SetAsInteger(Integer AValue) { SetAsFloat(AValue); }
  AnsiString DialogTitle;
  Integer CalculatorPrecision = 15;

 protected:
  void RunDialog() override;
};

// --- File list and filter ------------------------------------------------------------------

// The entries of Directory that match Mask (patterns separated by ";")
// and FileType: folders (ftDirectory) as "[name]", then the files, each
// group sorted.
class TFileListBox : public TCustomListBox {
  VP_CLASS(TFileListBox, TCustomListBox)
 public:
  explicit TFileListBox(TComponent* AOwner);
  static void Publish(TPublisher& P);
  const AnsiString& Directory() const { return FDirectory; }
  void SetDirectory(const AnsiString& AValue);
  const AnsiString& Mask() const { return FMask; }
  void SetMask(const AnsiString& AValue);
  TFileType FileType() const { return FFileType; }
  void SetFileType(TFileType AValue);
  // The selected entry with its folder; empty when none.
  AnsiString FileName() const;
  void UpdateFileList();

  bool ShowGlyphs = false;
  TNotifyEvent OnChange;

 protected:
  void Loaded() override;

 private:
  AnsiString FDirectory;
  AnsiString FMask = "*";
  TFileType FFileType{ftNormal};
};

// The descriptions of Filter ("Text|*.txt|All|*"); choosing one sets the
// mask of FileList.
class TFilterComboBox : public TCustomComboBox {
  VP_CLASS(TFilterComboBox, TCustomComboBox)
 public:
  explicit TFilterComboBox(TComponent* AOwner);
  static void Publish(TPublisher& P);
  const AnsiString& Filter() const { return FFilter; }
  void SetFilter(const AnsiString& AValue);
  // The patterns of the chosen description.
  AnsiString Mask() const;
  TFileListBox* FileList = nullptr;

 protected:
  void TextChanged() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  AnsiString FFilter;
  std::vector<AnsiString> FMasks;
};

// --- Button panel ----------------------------------------------------------------------------

// Draws the image of a glyph (the first of NumGlyphs side by side; the
// second greyed one is made when the control is disabled).
void DrawGlyph(TCanvas* ACanvas, Integer X, Integer Y, const TBitmap* AGlyph, Integer ANumGlyphs, bool AEnabled);
// Draws a button's picture (image AIndex of AImages, else the first of
// ANumGlyphs glyphs side by side) and its caption in ARect, placed as
// ALayout, AMargin (-1: centred) and ASpacing say; AShift moves both while
// the button is pressed.
void DrawButtonContent(TCanvas* ACanvas, const TRect& ARect, const TBitmap* AGlyph, Integer ANumGlyphs,
                       TCustomImageList* AImages, Integer AIndex, TButtonLayout ALayout, Integer AMargin,
                       Integer ASpacing, const AnsiString& ACaption, bool AEnabled, TColor AFontColor, Integer AShift);

// A push button with a kind (its caption and modal result) and glyph
// settings; the button panel's buttons are of this kind.
class TCustomBitBtn : public TCustomButton {
  VP_CLASS(TCustomBitBtn, TCustomButton)
 public:
  explicit TCustomBitBtn(TComponent* AOwner);
  ~TCustomBitBtn() override;
  static void Publish(TPublisher& P);
  // The picture beside the caption (a copy of what is assigned); NumGlyphs
  // images side by side, of which the first is shown.
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap* AValue);
  Integer NumGlyphs = 1;
  TBitBtnKind Kind() const { return FKind; }
  // A kind gives its caption (when DefaultCaption) and modal result.
  void SetKind(TBitBtnKind AValue);
  bool DefaultCaption() const { return FDefaultCaption; }
  void SetDefaultCaption(bool AValue);

  // An image of Images shows in place of the glyph.
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* AValue);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  // The picture the button shows (the image, else the first glyph) copied
  // into ABitmap; false when it shows none.
  bool ShownPicture(TBitmap* ABitmap) const;

  TGlyphShowMode GlyphShowMode = gsmApplication;
  TButtonLayout Layout = blGlyphLeft;
  Integer Margin = -1;
  Integer Spacing = 4;

 protected:
  void PaintWidget(TCanvas* ACanvas) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void PictureChanged();
  TBitBtnKind FKind = bkCustom;
  bool FDefaultCaption = false;
  TBitmap* FGlyph;
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = -1;
};

class TPanelBitBtn : public TCustomBitBtn {
  VP_CLASS(TPanelBitBtn, TCustomBitBtn)
 public:
  explicit TPanelBitBtn(TComponent* AOwner) : TCustomBitBtn(AOwner) {}
};

// A panel at the bottom of a dialog with its OK, Cancel, Close and Help
// buttons (ShowButtons), placed by ButtonOrder: Help on the left, the
// others on the right.
class TCustomButtonPanel : public TCustomPanel {
  VP_CLASS(TCustomButtonPanel, TCustomPanel)
 public:
  explicit TCustomButtonPanel(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TPanelBitBtn* OKButton() const { return FButtons[pbOK]; }
  TPanelBitBtn* CancelButton() const { return FButtons[pbCancel]; }
  TPanelBitBtn* CloseButton() const { return FButtons[pbClose]; }
  TPanelBitBtn* HelpButton() const { return FButtons[pbHelp]; }
  TPanelButtons ShowButtons() const { return FShowButtons; }
  void SetShowButtons(TPanelButtons AValue);
  TButtonOrder ButtonOrder() const { return FButtonOrder; }
  void SetButtonOrder(TButtonOrder AValue);
  TPanelButton DefaultButton() const { return FDefaultButton; }
  void SetDefaultButton(TPanelButton AValue);
  Integer Spacing() const { return FSpacing; }
  void SetSpacing(Integer AValue);

  bool ShowBevel = true;
  TPanelButtons ShowGlyphs{pbOK, pbCancel, pbClose, pbHelp};

 protected:
  void BoundsChanged(bool AFromLayout) override;

 private:
  void Arrange();
  TPanelBitBtn* FButtons[4];
  TPanelButtons FShowButtons{pbOK, pbCancel, pbClose, pbHelp};
  TButtonOrder FButtonOrder = boDefault;
  TPanelButton FDefaultButton = pbOK;
  Integer FSpacing = 6;
};

class TButtonPanel : public TCustomButtonPanel {
  VP_CLASS(TButtonPanel, TCustomButtonPanel)
 public:
  explicit TButtonPanel(TComponent* AOwner) : TCustomButtonPanel(AOwner) {}
};

// --- Shell views -----------------------------------------------------------------------------

class TShellListView;
class TShellTreeView;

// A drawn list of a folder's entries, one row each.
class TShellView : public TCustomControl {
  VP_CLASS(TShellView, TCustomControl)
 public:
  explicit TShellView(TComponent* AOwner);
  static void Publish(TPublisher& P);
  // The folder shown (the current one when Root is empty).
  const AnsiString& Root() const { return FRoot; }
  void SetRoot(const AnsiString& AValue);
  TObjectTypes ObjectTypes() const { return FObjectTypes; }
  void SetObjectTypes(TObjectTypes AValue);
  TFileSortType FileSortType() const { return FFileSortType; }
  void SetFileSortType(TFileSortType AValue);
  // The names shown, in their order.
  const std::vector<AnsiString>& Entries() const { return FEntries; }
  // The entry selected (-1: none); its full name.
  Integer Selected() const { return FSelected; }
  void SetSelected(Integer AValue);
  AnsiString SelectedPath() const;
  TColor DefaultColor() const override { return clWindow; }

 protected:
  virtual AnsiString Mask() const { return "*"; }
  // A selection changed: the linked view follows.
  virtual void SelectionChanged() {}
  void Paint(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void Loaded() override;
  void Refill();

 private:
  AnsiString FRoot;
  TObjectTypes FObjectTypes;
  TFileSortType FFileSortType = fstNone;
  std::vector<AnsiString> FEntries;
  Integer FSelected = -1;
};

class TShellTreeView : public TShellView {
  VP_CLASS(TShellTreeView, TShellView)
 public:
  explicit TShellTreeView(TComponent* AOwner);
  static void Publish(TPublisher& P);
  // The selected folder's path (Root when none).
  AnsiString Path() const;
  void SetPath(const AnsiString& AValue);
  TShellListView* ShellListView() const { return FShellListView; }
  void SetShellListView(TShellListView* AValue);

 protected:
  void SelectionChanged() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TShellListView* FShellListView = nullptr;
};

class TShellListView : public TShellView {
  VP_CLASS(TShellListView, TShellView)
 public:
  explicit TShellListView(TComponent* AOwner);
  static void Publish(TPublisher& P);
  const AnsiString& MaskText() const { return FMask; }
  void SetMaskText(const AnsiString& AValue);
  TShellTreeView* ShellTreeView() const { return FShellTreeView; }
  void SetShellTreeView(TShellTreeView* AValue);

 protected:
  AnsiString Mask() const override { return FMask; }
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  AnsiString FMask = "*";
  TShellTreeView* FShellTreeView = nullptr;
};
