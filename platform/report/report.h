// The banded report engine: the report (TfrReport) with its design pages,
// bands and views, the report files in XML (.lrf), the expression parser of
// the [..] fields with the standard functions and the function libraries,
// the report variables, the datasets that drive data bands (TfrDBDataSet
// over the dataset layer, TfrUserDataset driven by events), the preparing
// of pages (TfrEMFPages), their output to PDF through Cairo and Pango and to
// text, HTML and CSV files, and printing over CUPS (TPrinter, Prn).
//
// Sizes are in pixels of 96 per inch, the unit report files store.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/variants.h"

class TDataSet;
class TfrReport;
class TfrPage;
class TfrBand;
class TfrView;
class TfrBandView;

namespace vp_detail {
class TfrFileFields;
class TfrDrawTarget;
struct TfrExportText;
struct TfrHtmlBox;
}  // namespace vp_detail

// --- Enumerations (the engine's names and ordinals) ---

VP_ENUM(TfrBandType, btReportTitle, btReportSummary, btPageHeader, btPageFooter, btMasterHeader, btMasterData,
        btMasterFooter, btDetailHeader, btDetailData, btDetailFooter, btSubDetailHeader, btSubDetailData,
        btSubDetailFooter, btOverlay, btColumnHeader, btColumnFooter, btGroupHeader, btGroupFooter, btCrossHeader,
        btCrossData, btCrossFooter, btChild, btNone)
using TfrBandTypes = TSet<TfrBandType>;
VP_SET_TYPE(TfrBandTypes, TfrBandType)
VP_ENUM(TfrDataSetPosition, psLocal, psGlobal)
VP_ENUM(TfrValueType, vtNotAssigned, vtDBField, vtOther, vtFRVar)
VP_ENUM(TfrPageMode, pmNormal, pmBuildList)
VP_ENUM(TfrBandRecType, rtShowBand, rtFirst, rtNext)
VP_ENUM(TfrRgnType, rtNormal, rtExtended)
VP_ENUM(TfrReportType, rtSimple, rtMultiple)
VP_ENUM(TfrFrameBorder, frbLeft, frbTop, frbRight, frbBottom)
using TfrFrameBorders = TSet<TfrFrameBorder>;
VP_SET_TYPE(TfrFrameBorders, TfrFrameBorder)
VP_ENUM(TfrFrameStyle, frsSolid, frsDash, frsDot, frsDashDot, frsDashDotDot, frsDouble)
VP_ENUM(TLayoutOrder, loColumns, loRows)
VP_ENUM(TPrinterOrientation, poPortrait, poLandscape, poReverseLandscape, poReversePortrait)
VP_ENUM(TPrinterType, ptLocal, ptNetWork)
VP_ENUM(TfrPageType, ptReport, ptDialog)
VP_ENUM(TfrReportOption, roIgnoreFieldNotFound, roIgnoreSymbolNotFound, roHideDefaultFilter,
        roDontUpgradePreparedReport, roSaveAndRestoreBookmarks, roPageHeaderBeforeReportTitle)
using TfrReportOptions = TSet<TfrReportOption>;
VP_SET_TYPE(TfrReportOptions, TfrReportOption)
VP_ENUM(TfrShapeType, frstRectangle, frstRoundRect, frstEllipse, frstTriangle, frstDiagonal1, frstDiagonal2)
VP_ENUM(TfrRangeBegin, rbFirst, rbCurrent)
VP_ENUM(TfrRangeEnd, reLast, reCurrent, reCount)
// The vertical place of a memo's text (stored as tlTop, tlCenter, tlBottom).
enum class TfrTextLayout { Top, Center, Bottom };

// The name of a band type ("btMasterData"); the type of a name, false for none.
AnsiString BandTypeName(TfrBandType AType);
bool BandTypeFromName(const AnsiString& AName, TfrBandType& AType);

// A failure of the report engine: a damaged report file, an expression that
// cannot be calculated, a band whose dataset does not exist.
VP_EXCEPTION(EfrError, Exception)

// A rectangle's four sides (the margins of a page), in pixels.
class TfrRect : public TPersistent {
  VP_CLASS(TfrRect, TPersistent)
 public:
  static void Publish(TPublisher& P);
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TfrFont {
  AnsiString Name = "Sans";
  Integer Size = 10;  // points
  bool Bold = false, Italic = false, Underline = false;
  TColor Color = clBlack;
};

// --- Memo text ---

class TfrMemoStrings : public TStringList {
  VP_CLASS(TfrMemoStrings, TStringList)
};

// An object's script: the small language of report objects (assignments
// to variables and to the object's properties, if/then/else, begin/end,
// the engine's expressions), run each time the object is printed.
class TfrScriptStrings : public TStringList {
  VP_CLASS(TfrScriptStrings, TStringList)
};

// --- Objects and views ---

// What every object of a page has: a name, a place and its text.
class TfrObject : public TPersistent {
  VP_CLASS(TfrObject, TPersistent)
 public:
  TfrObject();
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;
  // A copy of this object (same class, same properties).
  virtual TfrObject* CreateCopy() const;
  virtual void AssignFrom(const TfrObject* AFrom);

  AnsiString Name;
  // A number of its own, unique in the process.
  Integer ID = 0;
  Integer x = 0, y = 0, dx = 0, dy = 0;
  bool Visible = true;
  TfrMemoStrings* Memo() const { return FMemo; }
  TfrPage* Parent = nullptr;

 private:
  TfrMemoStrings* FMemo;
};

// A view of a page.  What depends on its kind is a virtual of the view,
// each kind in a file of its own (memoview.cpp, bandview.cpp ...) and
// entered once in the list of kinds (report.cpp; an add-in kind by
// frRegisterObject): its values in the report files, how its copy is
// prepared and split over pages, how it is drawn and exported, and what
// the designer asks of it.  The files name a view by its class name.
class TfrView : public TfrObject {
  VP_CLASS(TfrView, TfrObject)
 public:
  // A view on APage (may be nil), entered in its object list.
  explicit TfrView(TfrPage* APage = nullptr);
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;
  // The values its Exchange names (of a view of another kind, those the
  // two kinds share): each kind lists its values once, for its files and
  // its copies.
  void AssignFrom(const TfrObject* AFrom) override;
  TfrView* CreateCopy() const override { return static_cast<TfrView*>(TfrObject::CreateCopy()); }
  TfrScriptStrings* Script() const { return FScript; }
  void SetScript(TfrScriptStrings* AValue) { FScript->Assign(AValue); }

  // Its values in a report file (the XML keys, the binary fields; a
  // prepared page's too), after those of the kind it comes from.
  virtual void Exchange(vp_detail::TfrFileFields& F);
  // Its copy on a page being prepared: the script run, the texts made of
  // the report's expressions; true when its height is what a stretched
  // band must hold.
  virtual bool Prepare();
  // A copy across the bottom of a page, AHeight pixels of it above it:
  // false when it goes on to the next page whole; else it keeps what fits
  // (AHeight high) and ATail is a new copy of the rest (nil for none).
  virtual bool SplitAt(Integer AHeight, TfrView*& ATail) { return false; }
  // Draws it (its frame goes to the target, which strokes the frames of a
  // page after its views).
  virtual void Draw(vp_detail::TfrDrawTarget& T) const;
  // Drawn only on Cairo: a page holding one is written to PDF through it.
  virtual bool NeedsCairo() const { return false; }
  // Its text as the text and CSV exports place it; false for none.
  virtual bool ExportText(vp_detail::TfrExportText& AOut) const { return false; }
  // Its box in the HTML export: style and content.
  virtual void HtmlBox(vp_detail::TfrHtmlBox& ABox) const;
  // The font of a text of its own, which scripts and the designer change;
  // nil for none.
  virtual TfrFont* TextFont() { return nullptr; }
  // This view as a band; nil for a view that is none.
  virtual TfrBandView* AsBand() { return nullptr; }
  const TfrBandView* AsBand() const { return const_cast<TfrView*>(this)->AsBand(); }
  // In the designer: drawn as an outline of its own (no dotted box when
  // it has no frame); a line (it may be 0 wide or high and is hit within a
  // few pixels of its box).
  virtual bool Outlined() const { return false; }
  virtual bool Thin() const { return false; }

  TColor FillColor = clNone;
  bool Stretched = false;
  TfrFrameBorders Frames;
  TColor FrameColor = clBlack;
  TfrFrameStyle FrameStyle = frsSolid;
  double FrameWidth = 1;
  Integer Format = 0;
  AnsiString FormatStr;

 private:
  TfrScriptStrings* FScript;
};

// Runs AView's Script on its working copy of the text AText (what Memo and
// Text of the script write).  A script that does not parse or cannot run
// raises EfrError naming the object.
void frRunScript(TfrView* AView, TStrings* AText);

class TfrMemoView : public TfrView {
  VP_CLASS(TfrMemoView, TfrView)
 public:
  using TfrView::TfrView;
  static void Publish(TPublisher& P);
  void Exchange(vp_detail::TfrFileFields& F) override;
  bool Prepare() override;
  bool SplitAt(Integer AHeight, TfrView*& ATail) override;
  void Draw(vp_detail::TfrDrawTarget& T) const override;
  bool ExportText(vp_detail::TfrExportText& AOut) const override;
  void HtmlBox(vp_detail::TfrHtmlBox& ABox) const override;
  TfrFont* TextFont() override { return &Font; }
  TfrFont Font;
  TAlignment Alignment = taLeftJustify;
  TfrTextLayout Layout = TfrTextLayout::Top;
  bool WordWrap = true;
  // Wrapped lines may break words, with a hyphen, where the Russian and
  // English hyphenation patterns allow.
  bool WordBreak = false;

 protected:
  // Its text and the text's style in the HTML export.
  void HtmlText(vp_detail::TfrHtmlBox& ABox) const;
};

// A band in the design: its type, its dataset and its condition.
class TfrBandView : public TfrView {
  VP_CLASS(TfrBandView, TfrView)
 public:
  using TfrView::TfrView;
  void Exchange(vp_detail::TfrFileFields& F) override;
  TfrBandView* AsBand() override { return this; }
  TfrBandType BandType = btNone;
  AnsiString DataSet;    // a dataset's name, or a number of virtual records
  AnsiString Condition;  // the group condition of a group header
  AnsiString Child;      // the name of a btChild band shown right after this one
};

class TfrPictureView : public TfrView {
  VP_CLASS(TfrPictureView, TfrView)
 public:
  using TfrView::TfrView;
  void Exchange(vp_detail::TfrFileFields& F) override;
  bool Prepare() override;
  void Draw(vp_detail::TfrDrawTarget& T) const override;
  void HtmlBox(vp_detail::TfrHtmlBox& ABox) const override;
  AnsiString PictureData;  // the picture file's bytes (PNG, JPEG, GIF ...)
  bool KeepAspect = true;
  bool Centered = false;
};

class TfrShapeView : public TfrView {
  VP_CLASS(TfrShapeView, TfrView)
 public:
  using TfrView::TfrView;
  void Exchange(vp_detail::TfrFileFields& F) override;
  void Draw(vp_detail::TfrDrawTarget& T) const override;
  void HtmlBox(vp_detail::TfrHtmlBox& ABox) const override;
  bool Outlined() const override { return true; }
  TfrShapeType ShapeType = frstRectangle;
};

class TfrLineView : public TfrView {
  VP_CLASS(TfrLineView, TfrView)
 public:
  using TfrView::TfrView;
  bool Prepare() override;
  void Draw(vp_detail::TfrDrawTarget& T) const override;
  void HtmlBox(vp_detail::TfrHtmlBox& ABox) const override;
  bool Outlined() const override { return true; }
  bool Thin() const override { return true; }
};

class TfrCheckBoxView : public TfrView {
  VP_CLASS(TfrCheckBoxView, TfrView)
 public:
  using TfrView::TfrView;
  void Exchange(vp_detail::TfrFileFields& F) override;
  bool Prepare() override;
  void Draw(vp_detail::TfrDrawTarget& T) const override;
  bool ExportText(vp_detail::TfrExportText& AOut) const override;
  void HtmlBox(vp_detail::TfrHtmlBox& ABox) const override;
  bool Checked = false;  // after preparing: the value of the memo's expression
  TColor CheckColor = clBlack;
};

class TfrRoundRectView : public TfrMemoView {
  VP_CLASS(TfrRoundRectView, TfrMemoView)
 public:
  using TfrMemoView::TfrMemoView;
  void Exchange(vp_detail::TfrFileFields& F) override;
  void Draw(vp_detail::TfrDrawTarget& T) const override;
  void HtmlBox(vp_detail::TfrHtmlBox& ABox) const override;
  Integer Curve = 10;
  bool ShowGradian = false;
  Integer ShadowWidth = 0;
  TColor ShadowColor = 0x808080;
};

// A new view of a kind by its class name ("TfrMemoView"), the engine's own
// kinds first, then the add-ins; nil for a name it does not know.
TfrView* frCreateViewByName(const AnsiString& AClassName, TfrPage* APage);

// --- Pages ---

class TfrPage : public TObject {
  VP_CLASS(TfrPage, TObject)
 public:
  // A page of paper size ASize (9: A4) and the given size in tenths of a
  // millimetre (used when ASize is 256, a custom size).
  TfrPage(Integer ASize = 9, Integer AWidth = 0, Integer AHeight = 0, TPrinterOrientation AOr = poPortrait);
  void BeforeDestruction() override;

  AnsiString Name;
  Integer pgSize = 9;
  Integer Width = 0, Height = 0;  // pixels
  TPrinterOrientation Orientation = poPortrait;
  TfrRect* const Margins;  // pixels; the page's own
  bool UseMargins = true;
  Integer ColCount = 1, ColWidth = 0, ColGap = 0;
  bool PrintToPrevPage = false;
  TLayoutOrder LayoutOrder = loColumns;
  TfrPageType PageType = ptReport;
  // While the page is prepared: the place of the next band, the bottom of
  // the room for bands, the type of the last band shown.
  Integer CurY = 0, CurBottomY = 0, LastRowHeight = 0;
  bool RowStarted = false;
  TfrBandType LastBandType = btNone;

  // The room for bands: within the margins, or the whole sheet from its
  // edges when the page does not use them (UseMargins false).
  Integer TopMargin() const { return UseMargins ? Margins->Top : 0; }
  Integer BottomMargin() const { return Height - (UseMargins ? Margins->Bottom : 0); }
  Integer LeftMargin() const { return UseMargins ? Margins->Left : 0; }
  Integer RightMargin() const { return Width - (UseMargins ? Margins->Right : 0); }

  void ChangePaper(Integer ASize, Integer AWidth, Integer AHeight, TPrinterOrientation AOr);
  void Clear();
  void Delete(Integer AIndex);
  Integer Count() const { return static_cast<Integer>(FObjects.size()); }
  TfrView* Objects(Integer AIndex) const;
  // Enters AView (the page owns it from now on).
  void Add(TfrView* AView);
  TfrObject* FindObject(const AnsiString& AName) const;
  // While the report's OnManualBuild lays this page out: shows a band of the
  // page now, or starts a new sheet; EfrError at other times.
  void ShowBandByName(const AnsiString& AName);
  void ShowBandByType(TfrBandType AType);
  void NewPage();
  // Columns and rows of master data while the page is being prepared
  // (EfrError at other times): the next column (a new sheet after the
  // last), the columns starting at the current place; in the rows layout a
  // band that is not a data band ends the row, and AdvanceRow moves across
  // the row (true when the row is full).
  void NewColumn(TfrBand* ABand);
  void NextColumn(TfrBand* ABand);
  bool RowsLayout() const { return ColCount > 1 && LayoutOrder == loRows; }
  void StartColumn();
  void StartRowsLayoutNonDataBand(TfrBand* ABand);
  bool AdvanceRow(TfrBand* ABand);
  // The position of the object of that ID among the page's objects; -1.
  Integer FindObjectByID(Integer AID) const;
  // The copy of a view on the sheet being prepared (nil outside preparing).
  TfrObject* FindRTObject(const AnsiString& AName) const;
  // What the page's constructors do: the default margins and the paper
  // (CreatePage: the report printer's paper).
  void InitPage(Integer ASize, Integer AWidth, Integer AHeight, TPrinterOrientation AOr);
  void CreatePage();

 private:
  std::vector<TfrView*> FObjects;
};

class TfrPageReport : public TfrPage {
  VP_CLASS(TfrPageReport, TfrPage)
 public:
  using TfrPage::TfrPage;
};

class TfrPages : public TObject {
  VP_CLASS(TfrPages, TObject)
 public:
  explicit TfrPages(TfrReport* AParent) : FParent(AParent) {}
  void BeforeDestruction() override;
  void Clear();
  void Add(const AnsiString& AClassName = "TfrPageReport");
  void Delete(Integer AIndex);
  Integer Count() const { return static_cast<Integer>(FPages.size()); }
  TfrPage* Pages(Integer AIndex) const;
  TfrPage* PageByName(const AnsiString& AName) const;

 private:
  TfrReport* FParent;
  std::vector<TfrPage*> FPages;
};

// --- Prepared pages ---

// One prepared page: copies of the views with their texts calculated and
// their places on the sheet.
struct TfrPreparedPage {
  Integer Width = 0, Height = 0;
  TPrinterOrientation Orientation = poPortrait;
  std::vector<std::unique_ptr<TfrView, void (*)(TfrView*)>> Views;
};

class TfrEMFPages : public TObject {
  VP_CLASS(TfrEMFPages, TObject)
 public:
  void Clear();
  void Add(TfrPage* APage);
  void Insert(Integer AIndex, TfrPage* APage);
  void Delete(Integer AIndex);
  Integer Count() const { return static_cast<Integer>(FPages.size()); }
  TfrPreparedPage& Pages(Integer AIndex);
  TfrPreparedPage& AddEmpty(Integer AWidth, Integer AHeight, TPrinterOrientation AOr);
  void Swap(TfrEMFPages& AOther) { FPages.swap(AOther.FPages); }

 private:
  friend class TfrPreparer;
  std::vector<std::unique_ptr<TfrPreparedPage>> FPages;
};

// --- Datasets ---

// What a data band walks: its records and their values.
class TfrDataset : public TComponent {
  VP_CLASS(TfrDataset, TComponent)
 public:
  explicit TfrDataset(TComponent* AOwner);
  void BeforeDestruction() override;
  virtual void Init() {}
  virtual void Exit() {}
  virtual void First();
  virtual void Next();
  virtual bool Eof();
  // The value of AField of the current record; false when there is no such field.
  virtual bool GetFieldValue(const AnsiString& AField, Variant& AValue) { return false; }
  Integer RecNo() const { return FRecNo; }
  // The live dataset component of that name (case-insensitive), nil for none.
  static TfrDataset* Find(const AnsiString& AName);

  // Where a walk starts: the first record (rbFirst) or the one current
  // when it begins (rbCurrent); where it ends: after the last record
  // (reLast), after the record current when it began (reCurrent; a
  // dataset of a script's events has one record then), or after
  // RangeEndCount records (reCount).
  TfrRangeBegin RangeBegin = rbFirst;
  TfrRangeEnd RangeEnd = reLast;
  Integer RangeEndCount = 0;

 protected:
  Integer FRecNo = 0;
};

class TfrDBDataSet : public TfrDataset {
  VP_CLASS(TfrDBDataSet, TfrDataset)
 public:
  using TfrDataset::TfrDataset;
  static void Publish(TPublisher& P);
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void SetDataSet(TDataSet* AValue);
  TDataSet* DataSet() const { return FDataSet; }
  void Init() override;
  void First() override;
  void Next() override;
  bool Eof() override;
  bool GetFieldValue(const AnsiString& AField, Variant& AValue) override;
  // Whether its dataset is open and has no field of that name.
  bool LacksField(const AnsiString& AField) const;

 private:
  // Whether the dataset stands on the record current when the walk began.
  bool AtStartRecord();
  TDataSet* FDataSet = nullptr;
  std::vector<Byte> FStart;  // its bookmark
  Integer FStartRecNo = -1;
  bool FPastRange = false;
};

using TCheckEOFEvent = TMethodPtr<void(TObject* Sender, bool& Eof), struct TCheckEOFEventTag>;
VP_METHOD_TYPE(TCheckEOFEvent, {"Sender", "TObject", {pfAddress}}, {"Eof", "Boolean", {pfVar}})

class TfrUserDataset : public TfrDataset {
  VP_CLASS(TfrUserDataset, TfrDataset)
 public:
  using TfrDataset::TfrDataset;
  static void Publish(TPublisher& P);
  void First() override;
  void Next() override;
  bool Eof() override;
  TNotifyEvent OnFirst, OnNext;
  TCheckEOFEvent OnCheckEOF;
};

// --- Variables ---

// The report variables every report sees ("frVariables").
class TfrVariables : public TObject {
  VP_CLASS(TfrVariables, TObject)
 public:
  void Clear();
  void Delete(Integer AIndex);
  Integer IndexOf(const AnsiString& AName) const;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  Variant Variable(const AnsiString& AName) const;
  void SetVariable(const AnsiString& AName, const Variant& AValue);
  Variant Value(Integer AIndex) const;
  void SetValue(Integer AIndex, const Variant& AValue);
  AnsiString Name(Integer AIndex) const;

 private:
  void Check(Integer AIndex) const;
  std::vector<std::pair<AnsiString, Variant>> FItems;
};

TfrVariables* frVariables();

// --- Values: what a report's variables stand for ---

// A variable of the report's dictionary: a dataset's field (vtDBField), one
// of the engine's own values (vtOther, OtherKind: 0 PAGE#, 1 DATE, 2 TIME,
// 3 LINE#, 4 LINETHROUGH#, 5 COLUMN#, 6 CURRENT#, 7 TOTALPAGES) or a value
// of frVariables of the same name (vtFRVar).
class TfrValue : public TObject {
  VP_CLASS(TfrValue, TObject)
 public:
  TfrValueType Typ = vtNotAssigned;
  Integer OtherKind = 0;
  AnsiString DataSet;  // the TfrDataset's (or the dataset's) name
  AnsiString Field;
  // The dataset itself (wins over DataSet while it lives); nil for none.
  TDataSet* DSet() const;
  void SetDSet(TDataSet* AValue) { FDSet = AValue; }

 private:
  TDataSet* FDSet = nullptr;
};

class TfrValues : public TObject {
  VP_CLASS(TfrValues, TObject)
 public:
  TfrValues();
  void BeforeDestruction() override;
  // A new value without a name; its place in Items.
  Integer AddValue();
  // The value of that name (case-insensitive); nil for none.
  TfrValue* FindVariable(const AnsiString& AName) const;
  void Clear();
  // The names, each with its TfrValue (the list owns them).
  TStringList* Items() const { return FItems; }
  void SetItems(TStringList* AValue);
  TfrValue* Objects(Integer AIndex) const;

 private:
  TStringList* FItems;
};

// --- Expressions and function libraries ---

// The one parser of report expressions.  Calc calculates an expression
// text; names and functions it does not know itself go to the report being
// prepared (its variables, fields and events) and to the function libraries.
class TfrParser : public TObject {
  VP_CLASS(TfrParser, TObject)
 public:
  Variant Calc(const AnsiString& AExpression);
};

TfrParser* frParser();

class TfrFunctionLibrary : public TObject {
  VP_CLASS(TfrFunctionLibrary, TObject)
 public:
  TfrFunctionLibrary();
  void BeforeDestruction() override;
  // True when AName is this library's (compared without regard to case):
  // then its function is evaluated into AVal.
  bool OnFunction(const AnsiString& AName, const Variant& p1, const Variant& p2, const Variant& p3, Variant& AVal);
  virtual void DoFunction(Integer FNo, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) {}
  virtual void UpdateDescriptions() {}
  TStringList* List() const { return FList; }
  void AddFunctionDesc(const AnsiString& AName, const AnsiString& ACategory, const AnsiString& ADescription);

 private:
  TStringList* FList;
};

using TfrFunctionLibraryFactory = TfrFunctionLibrary* (*)();
// Makes one library and appends it to the engine's table (asked in this
// order); a second library of a class already there is not added.
void frRegisterFunctionLibrary(TfrFunctionLibraryFactory AFactory);
// Takes the libraries of class AClass out of the table and frees them.
void frUnregisterFunctionLibrary(TClass AClass);
Integer frFunctionLibraryCount();
TfrFunctionLibrary* frFunctionLibrary(Integer AIndex);
// Descriptions of the functions: name, category, "call form/explanation".
struct TfrFunctionDescription {
  AnsiString Name, Category, Description;
};
const std::vector<TfrFunctionDescription>& frFunctionDescriptions();
extern const char* const SCategoryString;  // "String"
extern const char* const SCategoryMath;    // "Math"

// --- The report ---

using TDetailEvent = TMethodPtr<void(const AnsiString& ParName, Variant& ParValue)>;
using TFunctionEvent = TMethodPtr<void(const AnsiString& AName, Variant p1, Variant p2, Variant p3, Variant& Val)>;
using TBeginPageEvent = TMethodPtr<void(LongInt pgNo), struct TBeginPageEventTag>;
using TEndPageEvent = TMethodPtr<void(LongInt pgNo), struct TEndPageEventTag>;
using TBeginDocEvent = TMethodPtr<void(), struct TBeginDocEventTag>;
using TEndDocEvent = TMethodPtr<void(), struct TEndDocEventTag>;
using TBeginBandEvent = TMethodPtr<void(TfrBand* Band), struct TBeginBandEventTag>;
using TEndBandEvent = TMethodPtr<void(TfrBand* Band), struct TEndBandEventTag>;
using TEnterRectEvent = TMethodPtr<void(TStringList* Memo, TfrView* View)>;
using TPrintReportEvent = TMethodPtr<void(TfrReport* Sender)>;
using TBeginColumnEvent = TMethodPtr<void(TfrBand* Band), struct TBeginColumnEventTag>;
using TManualBuildEvent = TMethodPtr<void(TfrPage* Page)>;
using TfrProgressEvent = TMethodPtr<void(LongInt n)>;
VP_METHOD_TYPE(TDetailEvent, {"ParName", "AnsiString", {pfConst}}, {"ParValue", "Variant", {pfVar}})
VP_METHOD_TYPE(TFunctionEvent, {"AName", "AnsiString", {pfConst}}, {"p1", "Variant", {}}, {"p2", "Variant", {}},
               {"p3", "Variant", {}}, {"Val", "Variant", {pfVar}})
VP_METHOD_TYPE(TBeginPageEvent, {"pgNo", "LongInt", {}})
VP_METHOD_TYPE(TEndPageEvent, {"pgNo", "LongInt", {}})
VP_METHOD_TYPE(TBeginDocEvent)
VP_METHOD_TYPE(TEndDocEvent)
VP_METHOD_TYPE(TBeginBandEvent, {"Band", "TfrBand", {pfAddress}})
VP_METHOD_TYPE(TEndBandEvent, {"Band", "TfrBand", {pfAddress}})
VP_METHOD_TYPE(TEnterRectEvent, {"Memo", "TStringList", {pfAddress}}, {"View", "TfrView", {pfAddress}})
VP_METHOD_TYPE(TPrintReportEvent, {"Sender", "TfrReport", {pfAddress}})
VP_METHOD_TYPE(TBeginColumnEvent, {"Band", "TfrBand", {pfAddress}})
VP_METHOD_TYPE(TManualBuildEvent, {"Page", "TfrPage", {pfAddress}})
VP_METHOD_TYPE(TfrProgressEvent, {"n", "LongInt", {}})

// A band while the report is prepared (handed to OnBeginBand, OnEndBand).
class TfrBand : public TObject {
  VP_CLASS(TfrBand, TObject)
 public:
  TfrBandView* View = nullptr;
  TfrBandType Typ() const { return View ? View->BandType : btNone; }
};

class TfrReport : public TComponent {
  VP_CLASS(TfrReport, TComponent)
 public:
  explicit TfrReport(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  TfrPages* Pages() const { return FPages; }
  TfrEMFPages* EMFPages() const { return FEMFPages; }
  void Clear();
  TfrObject* FindObject(const AnsiString& AName) const;

  // Files.  The XML files (.lrf); damaged files raise EfrError.
  void LoadFromXMLFile(const AnsiString& AFileName);
  void SaveToXMLFile(const AnsiString& AFileName);
  void LoadFromXMLStream(TStream* AStream);
  void SaveToXMLStream(TStream* AStream);
  // The binary form (frf.cpp); damaged data raises EfrError.
  void LoadFromStream(TStream* AStream);
  void SaveToStream(TStream* AStream);
  void LoadFromBinaryFile(const AnsiString& AFileName);
  void SaveToBinaryFile(const AnsiString& AFileName);
  // By extension: .lrf files are XML, others (.frf) binary.
  void LoadFromFile(const AnsiString& AFileName);
  void SaveToFile(const AnsiString& AFileName);
  // Templates: a report file with comment lines and a picture before it.
  // LoadTemplate hands the comments and the picture to the lists and the
  // graphic given (each may be nil) and loads the report only when ALoad.
  void LoadTemplate(const AnsiString& AFileName, TStrings* AComments, TGraphic* APicture, bool ALoad);
  void SaveTemplate(const AnsiString& AFileName, TStrings* AComments, TGraphic* APicture);
  AnsiString FileName;

  // Preparing: fills EMFPages; false when it was terminated.
  bool PrepareReport();
  bool Terminated = false;
  bool FinalPass = false;
  bool DoublePass = false;

  // The value of a variable as the report's expressions see it.
  void GetVariableValue(const AnsiString& AName, Variant& AValue);

  // Output of the prepared pages to a PDF file (Cairo, Pango).
  void ExportToPDF(const AnsiString& AFileName);
  // Output of the prepared pages through the export filter of the file's
  // extension (.txt, .htm, .csv, .pdf); EfrError for another.
  void ExportTo(const AnsiString& AFileName);

  AnsiString Title, Subject, KeyWords, ReportAutor;
  AnsiString ReportVersionMajor, ReportVersionMinor, ReportVersionRelease, ReportVersionBuild;
  TDateTime ReportCreateDate = 0, ReportLastChange = 0;
  TfrReportOptions Options;
  TStringList* Comments() const { return FComments; }
  // The report's variables: lines "Name=expression" (a line starting with a
  // blank names a category); the expression gives the variable's value.
  TStringList* Variables() const { return FVariables; }
  // What the variables stand for (fields, the engine's values).
  TfrValues* Values() const { return FValues; }
  // The position of a variable in Variables; -1 for none.
  Integer FindVariable(const AnsiString& AName) const;
  // The names of the category CatNo (from 0) of Variables; the categories.
  void GetVarList(Integer CatNo, TStrings* AList) const;
  void GetCategoryList(TStrings* AList) const;

  // The prepared pages in a file of their own (XML, see lrf.cpp), and
  // back; a damaged file raises EfrError and leaves the pages as they were.
  void SavePreparedReport(const AnsiString& AFileName);
  void LoadPreparedReport(const AnsiString& AFileName);

  // Printing the prepared pages ("1-3,5"; empty for all) on the report
  // printer's printer, ACopies times.
  void PrintPreparedReport(const AnsiString& APageNumbers, Integer ACopies);
  // Makes the report printer use printer NewIndex; false when it cannot.
  bool ChangePrinter(Integer OldIndex, Integer NewIndex);

  TDetailEvent OnGetValue;
  TFunctionEvent OnUserFunction;
  TBeginDocEvent OnBeginDoc;
  TEndDocEvent OnEndDoc;
  TBeginPageEvent OnBeginPage;
  TEndPageEvent OnEndPage;
  TBeginBandEvent OnBeginBand;
  TEndBandEvent OnEndBand;
  TEnterRectEvent OnEnterRect;
  TfrProgressEvent OnProgress;
  // Before and after the prepared pages go to the printer.
  TPrintReportEvent OnBeforePrint, OnAfterPrint;
  // OnBeginColumn: a master data band starts a new column.  OnManualBuild:
  // the script lays out each design page itself after its title and page
  // header (no data bands, no summary).
  TBeginColumnEvent OnBeginColumn;
  TManualBuildEvent OnManualBuild;

  // The preview control of a form (TfrPreview, of the report windows) that
  // shows the pages instead of the preview window; nil for the window.
  TComponent* Preview() const { return FPreview; }
  void SetPreview(TComponent* AValue);
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  friend class TfrPreparer;
  TComponent* FPreview = nullptr;
  TfrPages* FPages;
  TfrEMFPages* FEMFPages;
  TStringList* FComments;
  TStringList* FVariables;
  TfrValues* FValues;
};

// A report made of other reports, prepared one after the other.
class TfrCompositeReport : public TfrReport {
  VP_CLASS(TfrCompositeReport, TfrReport)
 public:
  using TfrReport::TfrReport;
};

// The designer component of a form (the designer itself is not offered).
class TfrDesigner : public TComponent {
  VP_CLASS(TfrDesigner, TComponent)
 public:
  using TComponent::TComponent;
};

// The components a form holds to offer the shape, check box and rounded
// rectangle views.
class TfrShapeObject : public TComponent {
  VP_CLASS(TfrShapeObject, TComponent)
 public:
  using TComponent::TComponent;
};
class TfrCheckBoxObject : public TComponent {
  VP_CLASS(TfrCheckBoxObject, TComponent)
 public:
  using TComponent::TComponent;
};
class TfrRoundRectObject : public TComponent {
  VP_CLASS(TfrRoundRectObject, TComponent)
 public:
  using TComponent::TComponent;
};

// --- Printers ---

VP_EXCEPTION(EPrinter, Exception)

// The platform printer: the CUPS printers (libcups, loaded at first use) and
// a document drawn on a canvas over a Cairo PDF surface, sent to the chosen
// printer at EndDoc, or kept in FileName when that is set.  Canvas units
// are pixels of 96 per inch.
class TPrinter : public TObject {
  VP_CLASS(TPrinter, TObject)
 public:
  TPrinter();
  void BeforeDestruction() override;
  void SetPrinter(const AnsiString& AName);
  void Abort();
  void BeginDoc();
  void EndDoc();
  void NewPage();
  // Reads the list of printers again.
  void Refresh();
  Integer PrinterIndex() const;
  void SetPrinterIndex(Integer AValue);
  AnsiString PrinterName() const;
  bool Printing() const { return FSurface != nullptr; }
  TPrinterType PrinterType() const;
  bool CanPrint() const;
  Integer Copies = 1;
  TStrings* Printers() const;
  AnsiString FileName;
  TStrings* Fonts() const;
  TCanvas* Canvas() const { return FCanvas; }
  Integer PageWidth() const { return FPageWidth; }
  Integer PageHeight() const { return FPageHeight; }
  Integer PageNumber() const { return FPageNumber; }
  AnsiString Title;
  // The size of the pages that follow (pixels); the current page changes
  // at NewPage.
  void SetPageSize(Integer AWidth, Integer AHeight);
  // The last job's number at the CUPS server (0 before any).
  Integer LastJob() const { return FLastJob; }

 private:
  void Load() const;
  void Finish(bool ASend);
  mutable TStringList* FPrinters;
  mutable TStringList* FFonts;
  mutable bool FLoaded = false;
  mutable std::vector<AnsiString> FUris;
  mutable Integer FIndex = -1;
  TCanvas* FCanvas;
  cairo_surface_t* FSurface = nullptr;
  AnsiString FTempFile;
  Integer FPageWidth = 794, FPageHeight = 1123, FPageNumber = 0, FLastJob = 0;
};

// The process's platform printer.
TPrinter* Printer();

// The report printer ("Prn"): the paper the reports are laid out for and the
// platform printer they print on.  Paper sizes are in tenths of a millimetre.
class TfrPrinter : public TObject {
  VP_CLASS(TfrPrinter, TObject)
 public:
  TfrPrinter();
  void BeforeDestruction() override;
  TPrinterOrientation Orientation = poPortrait;
  Integer PaperSize = 9, PaperWidth = 2100, PaperHeight = 2970;
  Integer PaperSizesNum = 0;
  TPrinter* Printer() const { return FPrinter; }
  void SetPrinter(TPrinter* AValue);
  Integer PrinterIndex() const;
  void SetPrinterIndex(Integer AValue);
  // The names of the platform printer's printers (read again each time).
  TStringList* Printers() const;

 private:
  TPrinter* FPrinter;
  TStringList* FPrinters;
};

TfrPrinter* Prn();

// The report being prepared (nil outside preparing).
TfrReport* CurReport();

// --- Export filters ---

class TfrReport;
using TfrExportProc = void (*)(TfrReport* AReport, const AnsiString& AFileName);
struct TfrExportFilterInfo {
  AnsiString Description;  // "Text file (*.txt)"
  AnsiString Extension;    // the masks, separated by ";"
  TfrExportProc Export;
};
// The engine's export filters: text, HTML, CSV and PDF.
const std::vector<TfrExportFilterInfo>& frExportFilters();
// The filter for a file name by its extension (among AFilters); nil for
// none.
const TfrExportFilterInfo* frFindExportFilter(const AnsiString& AFileName);
const TfrExportFilterInfo* frFindExportFilter(const AnsiString& AFileName, const std::vector<TfrExportFilterInfo>& AFilters);
// What a preview saves a report's pages as: the export filters, then the
// prepared pages' own file (*.frp) unless the report's options hold
// roHideDefaultFilter.
std::vector<TfrExportFilterInfo> frSaveFilters(const TfrReport* AReport);

namespace vp_detail {

// Whether a report is being prepared now (its pages cannot change then).
bool frPreparing();
// Draws the views of a prepared page on a context whose unit is one pixel
// of the report (1/96 inch): what the preview shows.
void frDrawPreparedPage(cairo_t* ACairo, const TfrPreparedPage& APage);
// Draws one view (its fill, content and frame) the same way: what the
// designer shows.
void frDrawView(cairo_t* ACairo, const TfrView* AView);

}  // namespace vp_detail

// The export components a form holds to offer a filter.
class TfrTextExport : public TComponent {
  VP_CLASS(TfrTextExport, TComponent)
 public:
  using TComponent::TComponent;
};
class TfrHTMExport : public TComponent {
  VP_CLASS(TfrHTMExport, TComponent)
 public:
  using TComponent::TComponent;
};
class TfrCSVExport : public TComponent {
  VP_CLASS(TfrCSVExport, TComponent)
 public:
  using TComponent::TComponent;
};
class TlrCairoExport : public TComponent {
  VP_CLASS(TlrCairoExport, TComponent)
 public:
  using TComponent::TComponent;
};
