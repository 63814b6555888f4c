// The extended grid: a drawn control of cells in columns and rows, with fixed
// (title) columns and rows, per-column and per-row sizes, a current cell, a
// selected range, cell editors, hot and pushed header cells, alternate row
// colours and a highlighted current row.  It holds no cell data: cell texts
// go through virtual operations that descendants fill in (the string grid of
// controls/grids.h, the data-aware grid).
//
// Files: xGrids.cpp (the class, its counts, sizes, scrolling and columns),
// xGrids_draw.cpp (painting), xGrids_edit.cpp (the editor protocol and the
// four cell editors), xGrids_input.cpp (mouse, keyboard, hints),
// xGrids_layout.cpp (the layout file).
#pragma once

#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/imglist.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"

// Only pointers to it pass through the layout methods below, so this declaration is enough and
// files that include the grid do not need the full type.
class TXMLConfig;

// --- Enumerations and sets ---------------------------------------------------------

VP_ENUM(TxGridOption, xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, xgoHorzLine, xgoRangeSelect,
        xgoDrawFocusSelected, xgoRowSizing, xgoColSizing, xgoRowMoving, xgoColMoving, xgoEditing, xgoAutoAddRows,
        xgoTabs, xgoRowSelect, xgoAlwaysShowEditor, xgoThumbTracking, xgoColSpanning, xgoRelaxedRowSelect,
        xgoDblClickAutoSize, xgoSmoothScroll, xgoFixedRowNumbering, xgoScrollKeepVisible, xgoHeaderHotTracking,
        xgoHeaderPushedLook, xgoSelectionActive, xgoFixedColSizing, xgoDontScrollPartCell, xgoCellHints,
        xgoTruncCellHints, xgoCellEllipsis, xgoRowHightLight)
using TxGridOptions = TSet<TxGridOption>;
VP_SET_TYPE(TxGridOptions, TxGridOption)
VP_ENUM(TxGridDrawStateItem, xgdSelected, xgdFocused, xgdFixed, xgdHot, xgdPushed)
using TxGridDrawState = TSet<TxGridDrawStateItem>;
VP_SET_TYPE(TxGridDrawState, TxGridDrawStateItem)
VP_ENUM(TxGridZone, xgzNormal, xgzFixedCols, xgzFixedRows, xgzFixedCells, xgzInvalid)
using TxGridZoneSet = TSet<TxGridZone>;
VP_SET_TYPE(TxGridZoneSet, TxGridZone)
VP_ENUM(TxGridState, xgsNormal, xgsSelecting, xgsRowSizing, xgsColSizing, xgsRowMoving, xgsColMoving,
        xgsHeaderClicking, xgsButtonColumnClicking)
VP_ENUM(TxGridFlagsOption, gfxEditorUpdateLock, gfxNeedsSelectActive, gfxEditorTab, gfxRevEditorTab,
        gfxVisualChange, gfxDefRowHeightChanged, gfxColumnsLocked, gfxEditingDone, gfxSizingStarted, gfxPainting,
        gfxUpdatingSize)
using TxGridFlags = TSet<TxGridFlagsOption>;
VP_ENUM(TxAutoAdvance, aaNone, aaDown, aaRight, aaLeft, aaRightDown, aaLeftDown, aaRightUp, aaLeftUp)
VP_ENUM(TxGridSaveOptions, soxDesign, soxAttributes, soxContent, soxPosition)
using TxSaveOptions = TSet<TxGridSaveOptions>;
VP_SET_TYPE(TxSaveOptions, TxGridSaveOptions)
VP_ENUM(TxMouseWheelOption, mwxCursor, mwxGrid)
VP_ENUM(TxCellHintPriority, chpxAll, chpxAllNoDefault, chpxTruncOnly)
VP_ENUM(TxTitleStyle, tsxLight, tsxStandard, tsxNative)
VP_ENUM(TxColumnButtonStyle, cbsxAuto, cbsxEllipsis, cbsxNone, cbsxPickList, cbsxCheckboxColumn, cbsxButton,
        cbsxButtonColumn)
VP_ENUM(TxPrefixOption, poxNone, poxHeaderClick)

VP_EXCEPTION(xEGridException, Exception)

// How a text is set into a rectangle.
struct TTextStyle {
  // The defaults describe one clipped line at the top left that neither wraps nor gets an
  // ellipsis. Code that fills only some fields relies on them, so a changed default alters each
  // style built that way.
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool SingleLine = true;
  bool Clipping = true;
  bool Wordbreak = false;
  bool ShowPrefix = false;
  bool RightToLeft = false;
  bool EndEllipsis = false;
  // The generated comparison covers every field, which SetDefaultTextStyle needs: it repaints only
  // when the new style differs from the held one. A field added to the struct is compared without
  // further work here.
  bool operator==(const TTextStyle&) const = default;
};
// The text in ARect by the style (alignment, layout, clipping, an ellipsis
// when it is cut).
void DrawStyledText(TCanvas* ACanvas, const TRect& ARect, const AnsiString& AText, const TTextStyle& AStyle);

// --- Events ----------------------------------------------------------------------------

class TCustomXGrid;
using TxOnSelectEvent = TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow), struct TxOnSelectEventTag>;
// The list repeats the alias's parameters in the same order, so a changed signature has to be
// changed in both places. The tag in the alias makes this a type of its own, distinct from another
// event with the same parameters but without that tag.
VP_METHOD_TYPE(TxOnSelectEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "Integer", {}}, {"aRow", "Integer", {}})
using TxOnPrepareCanvasEvent =
    TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow, TxGridDrawState aState)>;
VP_METHOD_TYPE(TxOnPrepareCanvasEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "Integer", {}},
               {"aRow", "Integer", {}}, {"aState", "TxGridDrawState", {}})
using TxOnSelectEditorEvent =
    TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow, TWinControl*& Editor)>;
// Editor is a reference to the pointer, marked pfVar here, so a handler can put another control in
// its place or set it to null, and the caller sees the result in its own variable.
VP_METHOD_TYPE(TxOnSelectEditorEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "Integer", {}},
               {"aRow", "Integer", {}}, {"Editor", "TWinControl", {pfVar}})
using TxValidateEntryEvent = TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow, const AnsiString& OldValue,
                                             AnsiString& NewValue)>;
// OldValue is read-only for the handler, while NewValue is a reference. The handler corrects an
// entry by overwriting NewValue, and the code that raises the event must go on with the changed
// text and not with a copy taken before the call.
VP_METHOD_TYPE(TxValidateEntryEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "Integer", {}},
               {"aRow", "Integer", {}}, {"OldValue", "string", {pfConst}}, {"NewValue", "string", {pfVar}})
using TxGetCellHintEvent =
    TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow, AnsiString& HintText), struct TxGetCellHintTag>;
VP_METHOD_TYPE(TxGetCellHintEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "Integer", {}},
               {"aRow", "Integer", {}}, {"HintText", "string", {pfVar}})
using TxUserCheckBoxBitmapEvent = TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow,
                                                  TCheckBoxState CheckedState, TBitmap*& ABitmap)>;
// ABitmap goes by reference, so a handler supplies a picture by storing its pointer there. The
// pointer type says nothing about ownership, and a handler that stores nothing leaves the caller's
// start value in place.
VP_METHOD_TYPE(TxUserCheckBoxBitmapEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "Integer", {}},
               {"aRow", "Integer", {}}, {"CheckedState", "TCheckBoxState", {}}, {"ABitmap", "TBitmap", {pfVar}})

// --- Columns ----------------------------------------------------------------------------

class TxGridColumn;
class TxGridColumns;

// A value that holds nothing until one different from its default is set.
template <class T>
struct TxOptional {
  // Tells a held value from a missing one, because T's own empty value can be a legal setting. A
  // column's MaxSize that was never set reads as the default 200, while one set to 0 reads as 0
  // although Value is 0 in both cases. Test Set before using Value.
  bool Set = false;
  T Value{};
};

// The title keeps two kinds of properties. Those in a TxOptional fall back to a default while
// unset and report through the Stored methods whether they were set. The plain ones hold a value
// from the start and are changed through SetPlain, which tells the owning column.
class TxGridColumnTitle : public TPersistent {
  VP_CLASS(TxGridColumnTitle, TPersistent)
 public:
  explicit TxGridColumnTitle(TxGridColumn* TheColumn);
  ~TxGridColumnTitle() override;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  TxGridColumn* Column() const { return FColumn; }

  // The fallback is a fixed left alignment. The title does not take over the alignment of its
  // column here, so a right-aligned column still has a title that reads as left-aligned until the
  // title gets its own value.
  TAlignment Alignment() const { return FAlignment.Set ? FAlignment.Value : taLeftJustify; }
  void SetAlignment(TAlignment AValue);
  // Set decides, not the text: an empty caption that is held is returned as empty, and only an
  // unset one asks GetDefaultCaption. That method is virtual, so a descendant can supply a heading
  // that never counts as stored. The result is a copy, since the default is a temporary.
  AnsiString Caption() const { return FCaption.Set ? FCaption.Value : GetDefaultCaption(); }
  virtual void SetCaption(const AnsiString& AValue);
  TColor Color() const { return FColor.Set ? FColor.Value : GetDefaultColor(); }
  void SetColor(TColor AValue);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* AValue);
  Integer ImageIndex() const { return FImageIndex; }
  // SetPlain compares with the current value, so writing the same index again announces nothing.
  // There is no default to fall back to. The start value -1 is an ordinary held value, and no
  // Stored method tells whether it was ever changed.
  void SetImageIndex(Integer AValue) { SetPlain(FImageIndex, AValue); }
  Integer xImageIndex() const { return FxImageIndex; }
  void SetxImageIndex(Integer AValue) { SetPlain(FxImageIndex, AValue); }
  TButtonLayout ImageLayout() const { return FImageLayout; }
  void SetImageLayout(TButtonLayout AValue) { SetPlain(FImageLayout, AValue); }
  TTextLayout Layout() const { return FLayout.Set ? FLayout.Value : tlCenter; }
  void SetLayout(TTextLayout AValue);
  TxPrefixOption PrefixOption() const { return FPrefixOption; }
  void SetPrefixOption(TxPrefixOption AValue) { SetPlain(FPrefixOption, AValue); }
  AnsiString xCaption() const { return FxCaption.Set ? FxCaption.Value : GetDefaultxCaption(); }
  virtual void SetxCaption(const AnsiString& AValue);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue) { SetPlain(FWordWrap, AValue); }
  bool xWordWrap() const { return FxWordWrap; }
  void SetxWordWrap(bool AValue) { SetPlain(FxWordWrap, AValue); }

  bool IsDefaultTitleFont() const { return FIsDefaultTitleFont; }
  void FillTitleDefaultFont();
  bool IsDefault() const;
  TColor GetDefaultColor() const;
  bool IsAlignmentStored() const { return FAlignment.Set; }
  bool IsColorStored() const { return FColor.Set; }
  bool IsLayoutStored() const { return FLayout.Set; }
  // A font has no TxOptional slot, so the flag for the default font is turned round to answer the
  // same question as the other Stored methods.
  bool IsFontStored() const { return !FIsDefaultTitleFont; }

  // Plain storage beside the real index: writing it neither compares nor tells the column, unlike
  // SetImageIndex. Code that restores a picture from here has to go through SetImageIndex for the
  // column to hear of it.
  Integer SavedImageIndex = -1;
  Integer SavedxImageIndex = -1;

 protected:
  TPersistent* GetOwner() const override;
  virtual AnsiString GetDefaultCaption() const { return ""; }
  virtual AnsiString GetDefaultxCaption() const { return ""; }

 private:
  // Only declared here. The body calls a method of TxGridColumn, which is still an incomplete type
  // at this point, so it stands near the end of the file, after the column class.
  template <class T>
  void SetPlain(T& AField, const T& AValue);
  void FontChange(TObject* Sender);
  // May be null as far as SetPlain is concerned: it tests the pointer, and a title without a
  // column then changes its value silently.
  TxGridColumn* FColumn;
  TxOptional<AnsiString> FCaption;
  TxOptional<TColor> FColor;
  TxOptional<TAlignment> FAlignment;
  TFont* FFont;
  Integer FImageIndex = -1;
  TButtonLayout FImageLayout = blGlyphRight;
  bool FIsDefaultTitleFont = true;
  bool FFilling = false;
  TxOptional<TTextLayout> FLayout;
  TxPrefixOption FPrefixOption = poxNone;
  TxOptional<AnsiString> FxCaption;
  bool FWordWrap = false;
  Integer FxImageIndex = -1;
  bool FxWordWrap = false;
};

// Most properties are read in two steps: the held value when its slot is set, else a virtual
// GetDefault method that is asked anew on each read. A changed default therefore reaches columns
// that never set the property without any copying. Fonts and the button style do not work this
// way.
class TxGridColumn : public TCollectionItem {
  VP_CLASS(TxGridColumn, TCollectionItem)
 public:
  explicit TxGridColumn(TCollection* ACollection);
  ~TxGridColumn() override;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  void SetIndex(Integer AValue) override;

  TCustomXGrid* Grid() const;
  TAlignment Alignment() const { return FAlignment.Set ? FAlignment.Value : GetDefaultAlignment(); }
  // The default is worked out before the call and handed over, because SetOptional ignores a first
  // assignment that equals it. An untouched column assigned its own default therefore stays unset
  // and goes on following later changes of that default.
  void SetAlignment(TAlignment AValue) { SetOptional(FAlignment, AValue, GetDefaultAlignment()); }
  TxColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TxColumnButtonStyle AValue);
  TColor Color() const { return FColor.Set ? FColor.Value : GetDefaultColor(); }
  void SetColor(TColor AValue) { SetOptional(FColor, AValue, GetDefaultColor()); }
  // A public field without a setter: changing it does not call ColumnChanged, so the grid hears
  // nothing of it.
  Integer DropDownRows = 7;
  bool Expanded() const { return true; }
  // The argument is dropped and nothing is announced, since Expanded answers true whatever is
  // passed.
  void SetExpanded(bool) {}
  TFont* Font() const { return FFont; }
  void SetFont(TFont* AValue);
  TTextLayout Layout() const { return FLayout.Set ? FLayout.Value : GetDefaultLayout(); }
  void SetLayout(TTextLayout AValue) { SetOptional(FLayout, AValue, GetDefaultLayout()); }
  Integer MinSize() const { return FMinSize.Set ? FMinSize.Value : GetDefaultMinSize(); }
  void SetMinSize(Integer AValue) { SetOptional(FMinSize, AValue, GetDefaultMinSize()); }
  Integer MaxSize() const { return FMaxSize.Set ? FMaxSize.Value : GetDefaultMaxSize(); }
  void SetMaxSize(Integer AValue) { SetOptional(FMaxSize, AValue, GetDefaultMaxSize()); }
  // Returns the column's own list, not a copy. Lines added through this pointer change the column
  // at once and bypass SetPickList.
  TStrings* PickList() const { return FPickList; }
  void SetPickList(TStrings* AValue);
  bool ReadOnly() const { return FReadOnly.Set ? FReadOnly.Value : GetDefaultReadOnly(); }
  void SetReadOnly(bool AValue);
  Integer SizePriority() const;
  // The default is the literal 1 here, where the neighbouring setters ask a virtual method.
  // Setting 1 on an untouched column leaves the slot unset, and a later 0 sets it. SizePriority
  // has to answer 1 for an unset slot to agree with this.
  void SetSizePriority(Integer AValue) { SetOptional(FSizePriority, AValue, 1); }
  Integer Tag = 0;
  TxGridColumnTitle* Title() const { return FTitle; }
  // Copies the settings into the title that is already there, so pointers obtained from Title()
  // stay valid and the argument remains the caller's. Use ReplaceTitle to exchange the object
  // itself.
  void SetTitle(TxGridColumnTitle* AValue) { FTitle->Assign(AValue); }
  // 0 while hidden.
  Integer Width() const;
  void SetWidth(Integer AValue);
  bool Visible() const { return FVisible.Set ? FVisible.Value : GetDefaultVisible(); }
  void SetVisible(bool AValue);
  AnsiString ValueChecked() const { return FValueChecked.Set ? FValueChecked.Value : GetDefaultValueChecked(); }
  void SetValueChecked(const AnsiString& AValue) { SetCheckText(FValueChecked, AValue, GetDefaultValueChecked()); }
  AnsiString ValueUnchecked() const {
    return FValueUnchecked.Set ? FValueUnchecked.Value : GetDefaultValueUnchecked();
  }
  void SetValueUnchecked(const AnsiString& AValue) {
    SetCheckText(FValueUnchecked, AValue, GetDefaultValueUnchecked());
  }
  // Held as a plain field, so a change takes effect when the grid next asks and does not by itself
  // close an editor that is already showing.
  bool CanShowEditor = true;
  // True only while a width change is announced.
  bool WidthChanged() const { return FWidthChanged; }
  bool IsDefaultFont() const { return FIsDefaultFont; }

  void FillDefaultFont();
  void ColumnChanged();
  void AllColumnsChange();
  // Virtual so that a descendant that adds properties can include them in the answer. An override
  // that leaves them out would report a column as untouched although it holds settings of its own.
  virtual bool IsDefault() const;
  // Whether the property was set (what a stored text and the layout file
  // write).
  bool IsAlignmentStored() const { return FAlignment.Set; }
  bool IsColorStored() const { return FColor.Set; }
  bool IsLayoutStored() const { return FLayout.Set; }
  bool IsMinSizeStored() const { return FMinSize.Set; }
  bool IsMaxSizeStored() const { return FMaxSize.Set; }
  bool IsReadOnlyStored() const { return FReadOnly.Set; }
  bool IsSizePriorityStored() const { return FSizePriority.Set; }
  bool IsWidthStored() const { return FWidth.Set; }
  bool IsVisibleStored() const { return FVisible.Set; }
  bool IsValueCheckedStored() const { return FValueChecked.Set; }
  bool IsValueUncheckedStored() const { return FValueUnchecked.Set; }
  bool IsFontStored() const { return !FIsDefaultFont; }

  virtual TAlignment GetDefaultAlignment() const;
  virtual TColor GetDefaultColor() const;
  virtual TTextLayout GetDefaultLayout() const { return tlCenter; }
  // Together with the minimum of 10 below, this is the range of a column that set neither bound.
  // Both are virtual and read on demand. An override also changes what SetMaxSize and SetMinSize
  // regard as the default, and so which first assignments are kept as set.
  virtual Integer GetDefaultMaxSize() const { return 200; }
  virtual Integer GetDefaultMinSize() const { return 10; }
  virtual bool GetDefaultReadOnly() const { return false; }
  virtual bool GetDefaultVisible() const { return true; }
  // The cell text that stands for a checked box, with "0" as its counterpart for an unchecked one.
  // Descendants whose data uses other texts override both, since the two have to stay different
  // for a cell's state to be told from its text.
  virtual AnsiString GetDefaultValueChecked() const { return "1"; }
  virtual AnsiString GetDefaultValueUnchecked() const { return "0"; }
  virtual Integer GetDefaultWidth() const;

 protected:
  AnsiString GetDisplayName() const override;
  // While a base constructor runs, C++ calls the base version of a virtual method even when a
  // descendant overrides it. A descendant that needs its own kind of title therefore installs it
  // from its own constructor with ReplaceTitle.
  virtual TxGridColumnTitle* CreateTitle();
  // Puts another title in place (a descendant's kind).
  void ReplaceTitle(TxGridColumnTitle* ATitle);

 private:
  template <class T>
  void SetOptional(TxOptional<T>& ASlot, const T& AValue, const T& ADefault);
  void SetCheckText(TxOptional<AnsiString>& ASlot, const AnsiString& AValue, const AnsiString& ADefault);
  void FontChange(TObject* Sender);
  TxColumnButtonStyle FButtonStyle = cbsxAuto;
  TxGridColumnTitle* FTitle = nullptr;
  bool FWidthChanged = false;
  TxOptional<TAlignment> FAlignment;
  TxOptional<TColor> FColor;
  TxOptional<TTextLayout> FLayout;
  TxOptional<bool> FVisible;
  TxOptional<bool> FReadOnly;
  TxOptional<Integer> FWidth;
  TFont* FFont;
  // Font() hands out the font object itself, so a caller can alter it without SetFont being
  // called. A slot filled by the setter would miss that, which is why a flag kept beside the
  // object records whether it is still the default.
  bool FIsDefaultFont = true;
  bool FFilling = false;
  TStringList* FPickList;
  TxOptional<Integer> FMinSize;
  TxOptional<Integer> FMaxSize;
  TxOptional<Integer> FSizePriority;
  TxOptional<AnsiString> FValueChecked;
  TxOptional<AnsiString> FValueUnchecked;
};

// The setters inline in the class body call it from every file that
// includes this one.
template <class T>
void TxGridColumn::SetOptional(TxOptional<T>& ASlot, const T& AValue, const T& ADefault) {
  // Traced with MinSize, whose default is 10: on an untouched column SetMinSize(10) ends here and
  // the slot stays unset, SetMinSize(25) sets it to 25, and a further SetMinSize(10) stores 10
  // with Set still true, so the property then counts as stored even though it equals the default.
  if (!ASlot.Set) {
    if (AValue == ADefault) return;
    // Nothing in this method clears the flag again. Once set, the property no longer follows its
    // default, whatever value it is given later.
    ASlot.Set = true;
  } else if (ASlot.Value == AValue) {
    // The value is already held, so no change is announced. This spares the grid the work that
    // follows ColumnChanged when a program assigns the same value repeatedly.
    return;
  }
  // Stored before the announcement, because code reached through ColumnChanged may read the
  // property back and must find the new value.
  ASlot.Value = AValue;
  ColumnChanged();
}

class TxGridColumns : public TCollection {
  VP_CLASS(TxGridColumns, TCollection)
 public:
  // AItemClass is the class of the items the collection creates. It has to be TxGridColumn or a
  // descendant, because Add and Items cast to TxGridColumn without a check at run time.
  TxGridColumns(TCustomXGrid* AGrid, TClass AItemClass);
  TCustomXGrid* Grid() const { return FGrid; }
  TxGridColumn* Add() { return static_cast<TxGridColumn*>(TCollection::Add()); }
  void Clear();
  TxGridColumn* Items(Integer AIndex) const { return static_cast<TxGridColumn*>(TCollection::Items(AIndex)); }
  // Guards only the upper end. With three columns, 2 gives 2 and 3 gives -1, while a negative
  // index passes through unchanged. Callers that treat any negative result as no column are served
  // by both paths.
  Integer RealIndex(Integer AIndex) const { return AIndex < Count() ? AIndex : -1; }
  Integer IndexOf(TxGridColumn* AColumn) const;
  // Checks both ends, so it is the test to make before Items when an index may be negative.
  bool HasIndex(Integer AIndex) const { return AIndex >= 0 && AIndex < Count(); }
  // Counts each column, hidden ones included. A hidden column keeps its place in the collection
  // and merely has a width of 0, so column indexes do not shift when one is hidden. It follows
  // that Enabled is true even if no column can be seen.
  Integer VisibleCount() const { return Count(); }
  bool Enabled() const { return VisibleCount() > 0; }
  void TitleFontChanged();
  void FontChanged();
  virtual void MoveColumn(Integer FromIndex, Integer ToIndex);
  void SaveLayout(TXMLConfig* cfg);
  void LoadLayout(TXMLConfig* cfg, Integer Version);

 protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* AItem) override;

 private:
  TCustomXGrid* FGrid;
};

// --- The editor protocol ------------------------------------------------------------------

struct TxGridMessage {
  // One record serves as question and answer: the grid fills in the message and its fields, and
  // the editor writes its reply into the same record through the reference. A control without a
  // TxGridEditorLink writes nothing, so after the dispatch the sender finds its own start values,
  // such as a Result of 0, and must be able to work with them.
  Cardinal Msg = 0;
  PtrInt WParam = 0, LParam = 0, Result = 0;
  TCustomXGrid* Grid = nullptr;
  Integer Col = 0, Row = 0;
  AnsiString Value;
  TRect CellRect{};
  Integer Options = 0;
};
inline constexpr Cardinal GM_SETVALUE = 0x1052B, GM_GETVALUE = 0x1052C, GM_SETGRID = 0x1052D,
                          GM_SETBOUNDS = 0x1052E, GM_SELECTALL = 0x1052F, GM_SETMASK = 0x10530,
                          GM_SETPOS = 0x10531, GM_READY = 0x10532, GM_GETGRID = 0x10533;
// Each option is a bit of its own, so they are joined with a bitwise or and tested with a bitwise
// and. For example EO_AUTOSIZE, EO_HOOKKEYDOWN and EO_IMPLEMENTED together give 0x23. A new option
// needs the next free bit, 0x40.
inline constexpr Integer EO_AUTOSIZE = 0x01, EO_HOOKKEYDOWN = 0x02, EO_HOOKKEYPRESS = 0x04, EO_HOOKKEYUP = 0x08,
                         EO_SELECTALL = 0x10, EO_IMPLEMENTED = 0x20;

// A control that answers the grid's messages.  A control without it answers
// nothing (an editor the program chose).
class TxGridEditorLink {
 public:
  // An editor derives from a control class and from this one, and the two bases are unrelated.
  // Having virtual methods here makes the link polymorphic, so a dynamic_cast can lead from the
  // control to the link and gives null for a control that has none.
  virtual ~TxGridEditorLink() = default;
  virtual void GridMessage(TxGridMessage& AMsg) = 0;
  TCustomXGrid* Grid() const { return FGrid; }
  Integer Col() const { return FCol; }
  Integer Row() const { return FRow; }

 protected:
  // The answers every editor gives alike (learning its grid, with
  // AOptions as its answer; learning its cell; telling its grid): true
  // when the message was one of them.
  bool AnswerCommon(TxGridMessage& AMsg, Integer AOptions);
  // Null until the editor has learned its grid from a message, so editor code that may run
  // earlier, such as key or change handlers, has to test it first. The pointer does not own the
  // grid.
  TCustomXGrid* FGrid = nullptr;
  Integer FCol = 0, FRow = 0;
};
// Hands the message to the control when it answers such messages.
void DispatchGridMessage(TWinControl* AEditor, TxGridMessage& AMsg);

// The text editor (with an optional edit mask).
class TxStringCellEditor : public TCustomEdit, public TxGridEditorLink {
  VP_CLASS(TxStringCellEditor, TCustomEdit)
 public:
  explicit TxStringCellEditor(TComponent* AOwner);
  void GridMessage(TxGridMessage& AMsg) override;
  const AnsiString& EditMask() const { return FEditMask; }
  // The program's cut, paste and clear of a read-only cell do nothing.
  void CutToClipboard();
  void PasteFromClipboard();
  void ClearText();
  // The text in the editor is as large as the cells'.
  bool DrawnFont() const override { return true; }

 protected:
  // The key is passed by reference, so whoever handles it on the way, the editor or the grid
  // behind it, can change it to keep later handlers from acting on the same key press.
  void KeyDown(Word& AKey, TShiftState AShift) override;
  // Return and Escape end the editing in the grid (not the form's default
  // and cancel buttons).
  bool WantsKey(Word AKey, TShiftState AShift) const override;
  void Change() override;

 private:
  bool ReadOnlyCell() const;
  AnsiString FEditMask;
};

// The small "..." button at the right of a cell.
class TxButtonCellEditor : public TButton, public TxGridEditorLink {
  VP_CLASS(TxButtonCellEditor, TButton)
 public:
  explicit TxButtonCellEditor(TComponent* AOwner) : TButton(AOwner) {}
  void GridMessage(TxGridMessage& AMsg) override;
};

// A combo box filled from the column's pick list.
class TxPickListCellEditor : public TCustomComboBox, public TxGridEditorLink {
  VP_CLASS(TxPickListCellEditor, TCustomComboBox)
 public:
  explicit TxPickListCellEditor(TComponent* AOwner);
  void GridMessage(TxGridMessage& AMsg) override;
  bool DrawnFont() const override { return true; }

 protected:
  void KeyDown(Word& AKey, TShiftState AShift) override;
  bool WantsKey(Word AKey, TShiftState AShift) const override;

 private:
  void Changed(TObject*);
  void Selected(TObject*);
};

// Holds the three arguments of AddEditor together. The editor is a bare pointer, so removing an
// item from the list does not destroy the control.
struct TxEditorItem {
  TWinControl* Editor = nullptr;
  TAlign Align = alNone;
  bool ActiveControl = false;
};

// Several editors at once: the text editor and the button side by side.
class TxCompositeCellEditor : public TWinControl, public TxGridEditorLink {
  VP_CLASS(TxCompositeCellEditor, TWinControl)
 public:
  explicit TxCompositeCellEditor(TComponent* AOwner) : TWinControl(AOwner) {}
  void GridMessage(TxGridMessage& AMsg) override;
  void AddEditor(TWinControl* aEditor, TAlign aAlign, bool ActiveCtrl);
  // The part that takes the typing. SendChar and its result depend on it, so a composite without
  // an active part has nobody to give a character to and answers 0.
  TWinControl* ActiveControl() const;
  void SetMaxLength(Integer AValue);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  // 1 when the character went to the active editor, else 0.
  Integer SendChar(const TUTF8Char& AChar);
  void DispatchMsg(TxGridMessage& AMsg);
  void SetFocus() override;

 protected:
  void VisibleChanged() override;
  void UTF8KeyPress(TUTF8Char& AChar) override;
  void BeforeDestruction() override;

 private:
  // Items are kept by value, so adding an editor can move them in memory. Do not keep a reference
  // or pointer to an item across AddEditor, though the Editor pointers inside stay good.
  std::vector<TxEditorItem> FEditors;
  bool FReadOnly = false;
};

// --- The grid ---------------------------------------------------------------------------------

class TCustomXGrid : public TCustomControl {
  VP_CLASS(TCustomXGrid, TCustomControl)
 public:
  explicit TCustomXGrid(TComponent* AOwner);
  ~TCustomXGrid() override;
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;
  void AssignTo(TPersistent* ADest) override;
  bool TakesKeyboard() const override { return true; }

  // --- Counts and sizes
  Integer ColCount() const { return static_cast<Integer>(FCols.size()); }
  void SetColCount(Integer AValue);
  // The count is the length of the size list and is not kept a second time, as with the columns.
  // Changing the number of rows therefore means resizing FRows, and the two cannot disagree.
  Integer RowCount() const { return static_cast<Integer>(FRows.size()); }
  void SetRowCount(Integer AValue);
  Integer FixedCols() const { return FFixedCols; }
  virtual void SetFixedCols(Integer AValue);
  Integer FixedRows() const { return FFixedRows; }
  void SetFixedRows(Integer AValue);
  Integer DefaultColWidth() const { return FDefColWidth; }
  void SetDefaultColWidth(Integer AValue);
  Integer DefaultRowHeight() const { return FDefRowHeight; }
  void SetDefaultRowHeight(Integer AValue);
  // The effective sizes; negative values are stored as 0.
  Integer ColWidths(Integer ACol) const;
  void SetColWidths(Integer ACol, Integer AValue);
  Integer RowHeights(Integer ARow) const;
  void SetRowHeights(Integer ARow, Integer AValue);

  // --- Position
  Integer Col() const { return FCol; }
  void SetCol(Integer AValue);
  Integer Row() const { return FRow; }
  void SetRow(Integer AValue);
  // FTopLeft counts cells, not pixels: X is a column and Y a row. How far that first column is
  // scrolled out of view in pixels is kept apart, in TLColOff.
  Integer LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(Integer AValue);
  Integer TopRow() const { return FTopLeft.Y; }
  void SetTopRow(Integer AValue);
  // The rectangle holds cell indexes, with columns in Left and Right and rows in Top and Bottom.
  // It is returned by reference to the live range, so copy it before moving the selection if the
  // old range is still needed.
  const TRect& Selection() const { return FRange; }
  void SetSelection(const TRect& AValue);
  TxGridOptions Options() const { return FOptions; }
  void SetOptions(TxGridOptions AValue);
  TxGridState GridState() const { return FGridState; }
  TxGridFlags GridFlags() const { return FGridFlags; }
  Integer VisibleRowCount() const;
  Integer VisibleColCount() const;
  // The smooth-scroll offsets of LeftCol and TopRow.
  Integer TLColOff() const { return FGCache.TLColOff; }
  Integer TLRowOff() const { return FGCache.TLRowOff; }

  // --- Editors
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool AValue);
  // May be null: there is no editor until one is chosen, and the pointer by itself does not say
  // that editing is going on. EditorMode answers that.
  TWinControl* Editor() const { return FEditor; }
  void SetEditor(TWinControl* AValue);
  Integer EditorOptions() const { return FEditorOptions; }
  TxStringCellEditor* StringEditor() const { return FStringEditor; }
  TxButtonCellEditor* ButtonEditor() const { return FButtonEditor; }
  TxPickListCellEditor* PickListEditor() const { return FPickListEditor; }
  TxCompositeCellEditor* ButtonTextEditor() const { return FButtonTextEditor; }

  // --- Columns
  TxGridColumns* Columns() const { return FColumns; }
  // Copies the given columns into the grid's own collection. The collection object stays the same
  // and the argument stays the caller's, where ReplaceColumns exchanges the object.
  void SetColumns(TxGridColumns* AValue) { FColumns->Assign(AValue); }
  virtual void ColumnsChanged(TxGridColumn* aColumn);
  // The grid column of a column index and back (-1: no column object).
  Integer ColumnIndexFromGridColumn(Integer aCol) const;
  Integer GridColumnFromColumnIndex(Integer aIndex) const;
  TxGridColumn* ColumnFromGridColumn(Integer aCol) const;

  // --- Look
  TFont* TitleFont() const { return FTitleFont; }
  void SetTitleFont(TFont* AValue);
  // The pictures of cells (descendants draw them) and of column titles;
  // neither is owned, both are watched.
  TImageList* ImageList() const { return FImageList; }
  void SetImageList(TImageList* AValue);
  TImageList* TitleImageList() const { return FTitleImageList; }
  void SetTitleImageList(TImageList* AValue);
  // Goes through virtual methods in both directions, so a descendant can derive the colour from
  // elsewhere. Drawing code should ask this method and not read FFixedColor, or it would miss such
  // an override. The selected colour works the same way.
  TColor FixedColor() const { return GetFixedColor(); }
  void SetFixedColor(TColor AValue) { SetFixedColorValue(AValue); }
  TColor SelectedColor() const { return GetSelectedColor(); }
  void SetSelectedColor(TColor AValue) { SetSelectedColorValue(AValue); }
  TColor AlternateColor() const { return FAlternateColor; }
  void SetAlternateColor(TColor AValue);
  TColor GridLineColor() const { return FGridLineColor; }
  // A colour leaves the layout alone, so comparing, storing and repainting is all that is needed.
  // Setters that do more than this, such as the one for the line width, have a body of their own.
  void SetGridLineColor(TColor AValue) { SetAndRepaint(FGridLineColor, AValue); }
  Integer GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(Integer AValue);
  TPenStyle GridLineStyle() const { return FGridLineStyle; }
  void SetGridLineStyle(TPenStyle AValue) { SetAndRepaint(FGridLineStyle, AValue); }
  TColor FocusColor() const { return FFocusColor; }
  void SetFocusColor(TColor AValue) { SetAndRepaint(FFocusColor, AValue); }
  bool FocusRectVisible() const { return FFocusRectVisible; }
  void SetFocusRectVisible(bool AValue) { SetAndRepaint(FFocusRectVisible, AValue); }
  bool AltColorStartNormal() const { return FAltColorStartNormal; }
  void SetAltColorStartNormal(bool AValue) { SetAndRepaint(FAltColorStartNormal, AValue); }
  bool Flat() const { return FFlat; }
  void SetFlat(bool AValue);
  // Reads the control's own border style, so the grid keeps no second copy that could fall out of
  // step.
  TBorderStyle GridBorderStyle() const { return BorderStyle(); }
  void SetGridBorderStyle(TBorderStyle AValue);
  TxTitleStyle TitleStyle() const { return FTitleStyle; }
  void SetTitleStyle(TxTitleStyle AValue) { SetAndRepaint(FTitleStyle, AValue); }
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool AValue) { SetAndRepaint(FDefaultDrawing, AValue); }
  bool AutoFillColumns() const { return FAutoFillColumns; }
  void SetAutoFillColumns(bool AValue);
  TScrollStyle Scrollbars() const { return FScrollBars; }
  void SetScrollbars(TScrollStyle AValue);
  bool UseXORFeatures() const { return FUseXORFeatures; }
  // Only stored, without a repaint, unlike the setters around it.
  void SetUseXORFeatures(bool AValue) { FUseXORFeatures = AValue; }
  const TTextStyle& DefaultTextStyle() const { return FDefaultTextStyle; }
  void SetDefaultTextStyle(const TTextStyle& AValue) { SetAndRepaint(FDefaultTextStyle, AValue); }

  // From here on the settings are public fields: an assignment stores the value and does nothing
  // else. After changing a colour among them on a visible grid, the caller has to invalidate the
  // grid to see it.
  TxAutoAdvance AutoAdvance = aaRight;
  bool AutoEdit = true;
  TColor BorderColor = cl3DDkShadowColor();
  bool ExtendedSelect = false;
  bool FastEditing = true;
  TColor FixedHotColor = cl3DLightColor();
  TColor SelectedUnfocusedColor = 0xD2D2D2;
  // A TColor holds blue, green and red from the high byte to the low one, so this is blue F0,
  // green FB and red FF, a very pale warm tint. Read as red, green, blue it would wrongly appear
  // bluish.
  TColor RowHighLightColor = 0xF0FBFF;
  bool ColSizingEverywhere = false;
  bool RowSizingEverywhere = false;
  TxGridZoneSet HeaderHotZones{xgzFixedCols};
  TxGridZoneSet HeaderPushZones{xgzFixedCols};
  TxMouseWheelOption MouseWheelOption = mwxCursor;
  TxCellHintPriority CellHintPriority = chpxTruncOnly;
  TxSaveOptions SaveOptions;
  Integer DragDx = 3;
  // The data-aware grid keeps its sort images' indexes here.
  Integer SortAscImage = -1, SortDescImage = -1;

  // Used as a start value by BorderColor further up. That works because initialisers of members
  // are compiled as if the class were complete, so they may name members declared later.
  static constexpr TColor cl3DDkShadowColor() { return TColor(0x80000015); }
  static constexpr TColor cl3DLightColor() { return TColor(0x80000016); }

  // --- Events
  TxOnSelectEvent OnBeforeSelection;
  TxOnSelectEvent OnSelection;
  TNotifyEvent OnTopLeftChanged;
  TxOnSelectEvent OnButtonClick;
  TNotifyEvent OnPickListSelect;
  TxOnPrepareCanvasEvent OnPrepareCanvas;
  TxOnSelectEditorEvent OnSelectEditor;
  TxValidateEntryEvent OnValidateEntry;
  TxGetCellHintEvent OnGetCellHint;
  TxUserCheckBoxBitmapEvent OnUserCheckboxBitmap;
  // An event without a handler tests as false, as DoEditingDone shows. Test it before each call,
  // and give new events the same guard.
  TNotifyEvent OnEditingDone;

  // --- Services
  void BeginUpdate() { ++FUpdateCount; }
  // BeginUpdate only raises FUpdateCount, so updates nest and each one needs its own EndUpdate,
  // also when the code between them throws. After two begins a single end still leaves one update
  // open.
  void EndUpdate(bool ARefresh = true);
  Integer UpdateCount() const { return FUpdateCount; }
  virtual TRect CellRect(Integer aCol, Integer aRow) const;
  TPoint MouseToCell(const TPoint& APoint) const;
  TxGridZone MouseToGridZone(Integer X, Integer Y) const;
  TxGridZone CellToGridZone(Integer aCol, Integer aRow) const;
  bool IsCellVisible(Integer aCol, Integer aRow) const;
  bool IsFixedCellVisible(Integer aCol, Integer aRow) const;
  bool ScrollToCell(Integer aCol, Integer aRow, bool WholeCell);
  void InvalidateCell(Integer aCol, Integer aRow);
  void InvalidateRow(Integer aRow);
  void InvalidateRange(const TRect& aRange);
  void Clear();
  void CheckPosition();
  void AutoFillColumnWidths();
  TxGridDrawState GetGridDrawState(Integer aCol, Integer aRow) const;
  bool MoveExtend(bool Relative, Integer DCol, Integer DRow);
  bool MoveNextSelectable(bool Relative, Integer DCol, Integer DRow);
  bool MoveNextAuto(bool Inverse);
  void MoveColRow(bool IsColumn, Integer FromIndex, Integer ToIndex);
  // Takes a column or row out of the grid ("Grid index out of range."
  // outside it).
  void DeleteColRow(bool IsColumn, Integer Index);
  bool EditorGetValue(bool Validate);
  void EditorSelectAll();
  void EditorShowChar(const TUTF8Char& Ch);
  bool EditorAlwaysShown() const;
  void EditorPos();
  void EditButtonClicked(TObject* Sender);
  void PickListItemSelected(TObject* Sender);
  void EditingDone();
  void ShowCellHint(const TPoint& APoint);
  void SaveLayout(TXMLConfig* cfg);
  void LoadLayout(TXMLConfig* cfg, Integer Version);
  // The key hooks of editors.
  void EditorKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void EditorKeyPress(TObject* Sender, char& Key);
  void EditorKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
  // The grid's own key-down (editors pass keys here).
  void GridKeyDown(Word& Key, TShiftState Shift) { KeyDown(Key, Shift); }
  // The mouse wheel over the grid (the backends' wheel messages).
  bool MouseWheelTurned(TShiftState Shift, Integer WheelDelta);
  // A user's scroll through a bar: the platform's scroll codes.
  virtual void ScrollMessage(bool AHorizontal, TScrollCode ACode, Integer APosition);
  TScrollBar* HorzBar() const { return FHorzBar; }
  TScrollBar* VertBar() const { return FVertBar; }
  // Whether each bar is shown.
  bool HorzBarShown() const { return FHsbVisible; }
  bool VertBarShown() const { return FVsbVisible; }
  // The grid's client size without its bars; the pixel extent of all cells.
  Integer GridClientWidth() const { return FGCache.ClientWidth; }
  Integer GridClientHeight() const { return FGCache.ClientHeight; }
  Integer GridWidth() const { return FGCache.GridWidth; }
  Integer GridHeight() const { return FGCache.GridHeight; }
  const TRect& VisibleGrid() const { return FGCache.VisibleGrid; }
  const TRect& FullVisibleGrid() const { return FGCache.FullVisibleGrid; }
  TBitmap* CheckBitmap(TCheckBoxState AState) const;
  // Draws image ImageIndex of TitleImageList in the title rectangle ARect by
  // the column's ImageLayout and narrows ARect to what is left for the text.
  void DrawColumnTitleImage(TRect& ARect, Integer aCol, Integer ImageIndex);
  void Notification(TComponent* AComponent, TOperation AOperation) override;

  // --- Virtual operations of descendants
  virtual void AdjustEditorBounds(Integer NewCol, Integer NewRow);
  virtual void AutoAdjustColumn(Integer aCol) {}
  virtual void BeforeMoveSelection(Integer DCol, Integer DRow);
  // Writes only the priority and leaves AMin and AMax as they came in. The caller has to give both
  // a value before the call, and an override that raises the priority should fill them too.
  virtual void CalcAutoSizeColumn(Integer Index, Integer& AMin, Integer& AMax, Integer& APriority) { APriority = 0; }
  virtual bool CanEditShow();
  virtual void CheckNewCachedSizes() {}
  // The base takes each key. A descendant that answers false for some must leave the key itself
  // alone, since it gets a copy and not the reference that KeyDown has.
  virtual bool CanGridAcceptKey(Word Key, TShiftState Shift) { return true; }
  virtual void CellClick(Integer aCol, Integer aRow, TMouseButton Button, const TPoint& MousePos) {}
  virtual void ColRowMoved(bool IsColumn, Integer FromIndex, Integer ToIndex) {}
  // Before a column or row is taken out.
  virtual void ColRowDeleted(bool IsColumn, Integer Index) {}
  virtual void ColWidthsChanged() {}
  virtual TxGridColumns* CreateColumns();
  virtual void DoCopyToClipboard() {}
  virtual void DoCutToClipboard() {}
  virtual void DoEditButtonClick(Integer aCol, Integer aRow);
  virtual void DoEditorHide();
  virtual void DoEditorShow();
  virtual void DoPasteFromClipboard() {}
  // The editing of a cell ended (its value taken back): OnEditingDone.
  virtual void DoEditingDone() {
    if (OnEditingDone) OnEditingDone(this);
  }
  virtual void DoPrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState);
  virtual void DrawAllRows();
  // The rectangle comes by value, so an override can shrink it for a margin or a picture while it
  // draws, and the caller's rectangle stays whole for what is drawn after.
  virtual void DrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState);
  virtual void DrawCellGrid(Integer aCol, Integer aRow, const TRect& aRect, TxGridDrawState aState);
  virtual void DrawCellText(Integer aCol, Integer aRow, const TRect& aRect, TxGridDrawState aState,
                            const AnsiString& aText);
  virtual void DrawCheckboxBitmap(Integer aCol, Integer aRow, const TRect& aRect, TCheckBoxState CheckedState);
  virtual void DrawColumnText(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState);
  virtual void DrawFocusRect(Integer aCol, Integer aRow, const TRect& ARect) {}
  virtual void DrawRow(Integer aRow);
  virtual void EditorDoGetValue();
  virtual void EditorDoSetValue();
  virtual bool EditorCanAcceptKey(const TUTF8Char& Ch) { return true; }
  virtual bool EditorIsReadOnly();
  virtual void EditorHide();
  // The cell's text when its editor showed.
  const AnsiString& EditorOldValue() const { return FEditorOldValue; }
  virtual bool EditingAllowed(Integer aCol) const;
  virtual void EditorShow(bool SelAll);
  virtual void EditorShowInCell(Integer aCol, Integer aRow);
  virtual void EditorTextChanged(Integer aCol, Integer aRow, const AnsiString& aText);
  // Ignores both arguments and places the editor anew through EditorPos, which works from the
  // current state of the grid. An override that handles the width itself should still call this or
  // EditorPos, or the editor stays where it was.
  virtual void EditorWidthChanged(Integer aCol, Integer aWidth) { EditorPos(); }
  // With two fixed columns this gives 2, the index just after them, since columns count from 0. It
  // is virtual so that a descendant can let its data columns begin elsewhere.
  virtual Integer FirstGridColumn() const { return FFixedCols; }
  virtual void GetAutoFillColumnInfo(Integer Index, Integer& aMin, Integer& aMax, Integer& aPriority);
  virtual AnsiString GetCellHintText(Integer aCol, Integer aRow);
  virtual AnsiString GetCells(Integer aCol, Integer aRow) const { return ""; }
  virtual bool GetDeltaMoveNext(bool Inverse, Integer& ACol, Integer& ARow);
  virtual TAlignment GetDefaultColumnAlignment(Integer Column) const { return FDefaultTextStyle.Alignment; }
  virtual Integer GetDefaultColumnWidth(Integer Column) const { return FDefColWidth; }
  virtual TTextLayout GetDefaultColumnLayout(Integer Column) const { return FDefaultTextStyle.Layout; }
  virtual bool GetDefaultColumnReadOnly(Integer Column) const { return false; }
  virtual AnsiString GetDefaultColumnTitle(Integer Column) const { return ""; }
  virtual TWinControl* GetDefaultEditor(Integer Column);
  virtual Integer GetDefaultRowHeight();
  virtual TBitmap* GetImageForCheckBox(Integer aCol, Integer aRow, TCheckBoxState CheckedState);
  // The answer travels through IsSelected, which already has a value on entry. An override can
  // therefore refine the base's decision by calling it first and then changing the flag.
  virtual void GetSelectedState(TxGridDrawState AState, bool& IsSelected) const;
  virtual AnsiString GetEditMask(Integer aCol, Integer aRow) { return ""; }
  virtual AnsiString GetEditText(Integer aCol, Integer aRow) { return ""; }
  virtual TColor GetFixedColor() const { return FFixedColor; }
  virtual TColor GetSelectedColor() const { return FSelectedColor; }
  // Falls back on the cell text, so a descendant that only overrides GetCells has hints for
  // cut-off cells as well. Override this one when the hint should differ from the text that is
  // drawn.
  virtual AnsiString GetTruncCellHintText(Integer aCol, Integer aRow) { return GetCells(aCol, aRow); }
  virtual void GridMouseWheel(TShiftState Shift, Integer Delta);
  virtual void HeaderClick(bool IsColumn, Integer Index, const TPoint& MousePos) {}
  virtual void HeaderSized(bool IsColumn, Integer Index) {}
  virtual void HeaderSizing(bool IsColumn, Integer AIndex, Integer ASize) {}
  virtual bool GetIsCellTitle(Integer aCol, Integer aRow) const;
  virtual bool GetIsCellSelected(Integer aCol, Integer aRow) const;
  // Only the left button counts in the base. A descendant that lets others through also has to
  // expect them in the methods that receive a button, such as CellClick.
  virtual bool MouseButtonAllowed(TMouseButton Button) const { return Button == mbLeft; }
  virtual void MoveSelection();
  virtual bool IsRowsHighLightsStored() const { return false; }
  virtual void PrepareRowHighlight(Integer aCol, Integer aRow, TxGridDrawState aState) {}
  virtual void PrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState);
  virtual void PrepareCellHints(Integer aCol, Integer aRow) {}
  virtual void ResetSizes();
  virtual void RowHeightsChanged() {}
  virtual bool ScrollBarAutomatic(TScrollBarKind Which) const;
  virtual void SelectEditor();
  virtual bool SelectCell(Integer aCol, Integer aRow) { return true; }
  // Whether some cell of the row has text (a row is appended after it).
  virtual bool RowHasContent(Integer aRow) const;
  // The base drops the text, as GetEditText gives an empty one. Descendants override the two
  // together: with only the reading side in place an edit would be lost, and with only the writing
  // side the editor would open empty.
  virtual void SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) {}
  virtual void SetFixedColorValue(TColor AValue);
  virtual void SetSelectedColorValue(TColor AValue);
  // Gets the counts from before the change, and the new ones come from ColCount and RowCount.
  // Comparing the two tells a descendant that keeps cell data whether to add or to drop entries.
  virtual void SizeChanged(Integer OldColCount, Integer OldRowCount) {}
  virtual void TopLeftChanged();
  virtual void UnprepareCellHints() {}
  virtual void UpdateHorzScrollBar(bool aVisible, Integer aRange, Integer aPage, Integer aPos);
  virtual void UpdateVertScrollBar(bool aVisible, Integer aRange, Integer aPage, Integer aPos);
  // NewValue is a reference, so validation can correct the text as well as refuse it through the
  // result. Callers have to store the text as it stands after the call.
  virtual bool ValidateEntry(Integer aCol, Integer aRow, const AnsiString& OldValue, AnsiString& NewValue);
  virtual void VisualChange();
  virtual TWinControl* EditorByStyle(TxColumnButtonStyle Style);
  // The bars' ranges, pages and positions.
  virtual void GetSBRanges(bool HsbVisible, bool VsbVisible, Integer& HsbRange, Integer& VsbRange,
                           Integer& HsbPage, Integer& VsbPage, Integer& HsbPos, Integer& VsbPos);

  // --- Column accessors
  TAlignment GetColumnAlignment(Integer Column, bool ForTitle) const;
  TColor GetColumnColor(Integer Column, bool ForTitle) const;
  TFont* GetColumnFont(Integer Column, bool ForTitle) const;
  TTextLayout GetColumnLayout(Integer Column, bool ForTitle) const;
  bool GetColumnReadonly(Integer Column) const;
  AnsiString GetColumnTitle(Integer Column) const;
  Integer GetColumnWidth(Integer Column) const;

  // --- Drawing services
  void DrawButtonCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState);
  void DrawThemedHeaderCell(Integer aCol, Integer aRow, const TRect& aRect, TxGridDrawState aState);
  // Static, because it works only from its arguments. It can draw on any canvas without a grid and
  // does not consult the grid's colours.
  static void DrawRubberRect(TCanvas* ACanvas, const TRect& aRect, TColor AColor);

 protected:
  void Loaded() override;
  void Paint(TCanvas* ACanvas) override;
  void BoundsChanged(bool AFromLayout) override;
  void ColorChanged() override;
  void FontChanged() override;
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void KeyUp(Word& AKey, TShiftState AShift) override;
  void UTF8KeyPress(TUTF8Char& AChar) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) override;
  void MouseLeave() override;
  void Click() override;
  void DoEnter() override;
  void DoExit() override;
  void DefineProperties(TFiler* AFiler) override;
  bool PaintsBackground() const override { return false; }
  // The current drawing canvas (the paint's, or the control's outside one).
  TCanvas* GridCanvas() const { return FPaintCanvas ? FPaintCanvas : Canvas(); }
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
  // No scrollable cells in one direction at least.
  bool FixedGrid() const { return FFixedCols >= ColCount() || FFixedRows >= RowCount(); }
  void SetGridFlag(TxGridFlagsOption AFlag, bool AOn) {
    if (AOn) FGridFlags.Include(AFlag); else FGridFlags.Exclude(AFlag);
  }
  // The text style PrepareCanvas chose for the cell being drawn.
  TTextStyle& CanvasTextStyle() { return FCanvasTextStyle; }
  // Puts another column collection in place (a descendant's kind).
  void ReplaceColumns(TxGridColumns* AColumns);
  // Sets a canvas font unless it already is that one.
  void SetCanvasFont(TFont* AFont);
  void InvalidateGridRect(const TRect& ARect);

 public:
  // Size cache.
  struct TGridCache {
    Integer GridWidth = 0, GridHeight = 0;
    Integer FixedWidth = 0, FixedHeight = 0;
    Integer ClientWidth = 0, ClientHeight = 0;
    Integer ScrollWidth = 0, ScrollHeight = 0;
    // The right side lies before the left one, so a loop from Left up to and including Right runs
    // zero times. Code that walks the visible cells thus does nothing until a real range has been
    // cached. Zeros throughout would name cell 0, 0 instead.
    TRect VisibleGrid{0, 0, -1, -1};
    TRect FullVisibleGrid{0, 0, -1, -1};
    TPoint MaxClientXY{};
    TPoint MaxTopLeft{};
    // Sums kept so that the place of a cell can be looked up and need not be added up again for
    // each cell drawn. They are stale while FSizesDirty is set, so code that changes FCols or
    // FRows has to set that flag.
    std::vector<Integer> AccumWidth, AccumHeight;
    bool ValidRows = false, ValidCols = false, ValidGrid = false;
    Integer TLColOff = 0, TLRowOff = 0;
    // No cell has a negative index, so -1, -1 stands for no cell, here and in the clicked and
    // pushed cells below. Comparing it with a real cell is always false, and no extra flag is
    // needed.
    TPoint HotCell{-1, -1};
    bool HotCellPainted = false;
    TxGridZone HotGridZone = xgzInvalid;
    TPoint ClickCell{-1, -1};
    TPoint ClickMouse{-1, -1};
    TPoint PushedCell{-1, -1};
    bool PushedMouse = false;
  };
  // A constant reference to the live cache: outside code can read it but not change it, and the
  // values move on with the next scroll or resize. Copy what has to last longer.
  const TGridCache& GCache() const { return FGCache; }
  bool ColRowToOffset(bool IsColumn, bool Relative, Integer Index, Integer& StartPos, Integer& EndPos) const;
  bool OffsetToColRow(bool IsColumn, bool Relative, Integer Offset, Integer& Index, Integer& Rest) const;
  // The current cursor of the grid (crHSplit while over a column border...).
  TCursor GridCursor() const { return Cursor(); }

 private:
  // The column classes may use the private part of the grid, so a change to a private member here
  // can also break them.
  friend class TxGridColumns;
  friend class TxGridColumn;
  template <class T>
  void SetAndRepaint(T& AField, const T& AValue) {
    // An equal value ends here, which keeps repeated assignments from causing flicker and needless
    // painting. T needs an equality operator for this.
    if (AField == AValue) return;
    AField = AValue;
    // Repaints the control but works out no sizes, so this helper suits only fields that leave
    // cell positions as they are.
    Invalidate();
  }
  Integer Border() const;
  void UpdateCachedSizes();
  void CacheVisibleGrid();
  void CalcScrollbarsRange();
  void GetSBVisibility(bool& HsbVisible, bool& VsbVisible);
  void PlaceBars();
  void ResetOffset(bool ChkCol, bool ChkRow);
  void SetColCountInternal(Integer AValue);
  void SetCount(bool IsColumn, Integer AValue);
  void SetFixedCount(bool IsColumn, Integer AValue);
  void SizeEntryChanged(bool IsColumn, Integer Index, bool Grew);
  void SizingHover(bool IsColumn, Integer X, Integer Y);
  void SizingDrag(bool IsColumn, Integer APos);
  void TryScrollTo(Integer aCol, Integer aRow);
  void CheckFixedCount(Integer aCol, Integer aRow, Integer aFCol, Integer aFRow);
  void CheckCount(Integer aNewColCount, Integer aNewRowCount);
  void AdjustCount(bool IsColumn, Integer OldValue, Integer NewValue);
  void UpdateSelectionRange();
  void ColumnsSync();
  void FixPosition();
  void ResizeColumn(Integer aCol, Integer aWidth);
  void ResizeRow(Integer aRow, Integer aHeight);
  void SetSelectActive(bool AValue);
  void MoveSel(bool Relative, Integer DCol, Integer DRow, TShiftState AShift);
  void ResetHotCell();
  void ResetPushedCell();
  void HeadersMouseMove(Integer X, Integer Y);
  void MoveDrag(bool IsColumn, Integer X, Integer Y);
  void SetEditorOptions(Integer AValue);
  void RestoreCursor();
  void ChangeCursor(TCursor ACursor);
  void DrawXORLine(bool IsColumn, Integer APos);
  Integer EffectiveColWidth(Integer ACol) const;
  Integer EffectiveRowHeight(Integer ARow) const;
  void TitleFontChange(TObject* Sender);
  void BarScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos);
  void DoEditorHideLocked();

  std::vector<Integer> FCols, FRows;
  // A size or a count changed since the offsets were summed.
  bool FSizesDirty = true;
  Integer FFixedCols = 0, FFixedRows = 0;
  Integer FDefColWidth = 64, FDefRowHeight = 20;
  // Columns and rows count from 0, so -1 means there is no current cell, as in a new grid. Code
  // that indexes FCols or FRows with these has to rule that out first.
  Integer FCol = -1, FRow = -1;
  TPoint FTopLeft{-1, -1};
  TPoint FPivot{0, 0};
  TRect FRange{-1, -1, -1, -1};
  TxGridOptions FOptions;
  TxGridState FGridState = xgsNormal;
  TxGridFlags FGridFlags;
  TGridCache FGCache;
  // A counter and not a flag, because updates nest: only the outermost EndUpdate may let the grid
  // catch up on its work.
  Integer FUpdateCount = 0;
  bool FSelectActive = false;
  TPoint FMoveLast{-1, -1};
  // The editor state.
  TWinControl* FEditor = nullptr;
  // Takes the EO_ bits in which the editor describes itself. It stays 0 for an editor that does
  // not answer the grid's messages, so each option then tests as off.
  Integer FEditorOptions = 0;
  bool FEditorMode = false;
  AnsiString FEditorOldValue;
  bool FEditorShowing = false;
  bool FEditorKey = false;
  Integer FEditorHidingCount = 0;
  TxStringCellEditor* FStringEditor = nullptr;
  TxButtonCellEditor* FButtonEditor = nullptr;
  TxPickListCellEditor* FPickListEditor = nullptr;
  TxCompositeCellEditor* FButtonTextEditor = nullptr;
  // Look.
  TxGridColumns* FColumns = nullptr;
  TFont* FTitleFont = nullptr;
  TImageList* FImageList = nullptr;
  TImageList* FTitleImageList = nullptr;
  bool FTitleFontIsDefault = true;
  TFont* FLastFont = nullptr;
  TColor FKnownColor = clWindow;
  TColor FFixedColor = clBtnFace, FSelectedColor = clHighlight, FAlternateColor = clWindow;
  TColor FGridLineColor = clSilver, FFocusColor = clRed;
  Integer FGridLineWidth = 1;
  TPenStyle FGridLineStyle = psSolid;
  bool FFocusRectVisible = true, FAltColorStartNormal = true, FFlat = false, FDefaultDrawing = true;
  bool FAutoFillColumns = false, FAutoFillRunning = false, FUseXORFeatures = false;
  TxTitleStyle FTitleStyle = tsxLight;
  TScrollStyle FScrollBars = ssAutoBoth;
  TTextStyle FDefaultTextStyle;
  // Bars.
  TScrollBar* FHorzBar = nullptr;
  TScrollBar* FVertBar = nullptr;
  bool FHsbVisible = false, FVsbVisible = false;
  bool FSettingBars = false;
  // Cleared counts.
  bool FRemembered = false;
  // Zero is a legal count too, so these numbers alone cannot show whether anything is kept.
  // FRemembered has to be tested before they are used.
  Integer FRemFixedRows = 0, FRemFixedCols = 0, FRemRowCount = 0, FRemColCount = 0;
  bool FIgnoreClick = false;
  bool FAllowOutboundEvents = true;
  // Sizing.
  struct TSizing {
    // Index -1 means that no column or row border is held. Test it before using the positions
    // beside it, since their zeros look like valid pixel places.
    Integer Index = -1, Start = 0, End = 0, Offset = 0;
    bool XorShown = false;
    Integer XorPos = 0;
  } FSizing;
  TCursor FSavedCursor = crDefault;
  // Kept apart from FSavedCursor because the start value there, crDefault, is also a cursor a
  // program can choose. The saved value alone could not tell whether there is anything to restore.
  bool FCursorChanged = false;
  bool FRowAutoInserted = false;
  AnsiString FSavedHint, FShownHint;
  TPoint FLastHintCell{-1, -1};
  TBitmap* FCheckedBitmap = nullptr;
  TBitmap* FUncheckedBitmap = nullptr;
  TBitmap* FGrayedBitmap = nullptr;
  // Null outside painting, when GridCanvas falls back to the control's own canvas. It has to be
  // cleared again before a paint ends, also after an exception, or later drawing would go to a
  // canvas that may no longer exist.
  TCanvas* FPaintCanvas = nullptr;
  TTextStyle FCanvasTextStyle;
};

// Stands here and not in the title class because the call through FColumn needs the full
// definition of TxGridColumn. It is a template in a header, so each file that uses the inline
// setters can build it for the type it needs.
template <class T>
void TxGridColumnTitle::SetPlain(T& AField, const T& AValue) {
  // For example, SetWordWrap(false) on a new title ends here, because the field already starts as
  // false, and the column is not told.
  if (AField == AValue) return;
  AField = AValue;
  // Runs after the store, so that whatever reacts to the change reads the new value from the
  // title.
  if (FColumn) FColumn->ColumnChanged();
}

// The cursors of sizing and moving.
inline constexpr TCursor crHSplit = -14, crVSplit = -15, crMultiDrag = -16;
