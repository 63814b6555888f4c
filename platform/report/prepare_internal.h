// What the files that prepare a report share: the bands of a design page
// with what belongs to each, the totals, and the preparer that lays the
// pages out (prepare.cpp: the order of the bands and the records;
// prepare_layout.cpp: bands placed on pages and in columns;
// prepare_values.cpp: totals and the names of expressions).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <utility>

#include "platform/dataset/db.h"
#include "platform/report/addin.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace vp_detail {

struct TfrBandInfo;

// An aggregate call of a footer: the expression it totals (empty for
// COUNT), the band whose records it totals and the name it is kept by.
struct TfrAggregate {
  AnsiString Expr, BandName, Key;
  TfrBandInfo* Target = nullptr;
};

struct TfrBandInfo {
  TfrBandView* View = nullptr;
  std::vector<TfrView*> Views;
  TfrBand* Band = nullptr;
  // Aggregate calls of this band's views outside the cross bands; the
  // expressions of its cells in the cross data band (one total for each
  // cross column) and in the cross footer (a total across the columns).
  std::vector<TfrAggregate> Aggregates;
  std::vector<AnsiString> CrossAggregates, RowAggregates;
  // The band whose records the footer totals when a call names none.
  TfrBandInfo* Totals = nullptr;
  // The band a child band's chain starts from (a child goes on for it:
  // its totals, its place); nil for another band.
  TfrBandInfo* Owner = nullptr;
  // The child bands shown right after it, in turn.
  std::vector<TfrBandInfo*> Children;
  // The type of the band whose part it is.
  TfrBandType Role() const { return (Owner ? Owner : this)->View->BandType; }
  // Its height with its children's (the room it takes where it is placed
  // by the page).
  Integer ChainHeight() const {
    Integer h = View->dy;
    for (const TfrBandInfo* c : Children) h += c->View->dy;
    return h;
  }
};

// The values of the last record a data band printed, for the footers
// shown after the dataset has gone on: every field of a database record,
// and what the report's OnGetValue gave for it (user datasets).
struct TfrKeptRecord {
  TfrDataset* Source = nullptr;
  std::vector<std::pair<AnsiString, Variant>> Fields;
  std::map<AnsiString, Variant> Given;
  void Clear() {
    Source = nullptr;
    Fields.clear();
    Given.clear();
  }
};

// Where a view of a horizontal band lies among the cross bands.
enum class TfrStrip { Fixed, Header, Data, Footer };

// The totals of an expression over the records of a band.  Numbers (and
// texts that hold one) are added up; dates, texts and Booleans are only
// compared (MIN, MAX), each kind with its own kind.
struct TfrAccumulator {
  enum TKind { None, Number, Date, Text, Boolean };
  double Sum = 0;
  // The sum kept exact: of whole numbers while each is one and the sum
  // fits Int64, and in Currency's ten-thousandths while each value is a
  // Currency or whole and the sum fits.
  Int64 Whole = 0;
  Int64 Cents = 0;
  bool WholeExact = true, CentsExact = true, AnyCurrency = false;
  Integer Count = 0;
  TKind Kind = None;
  Variant Min, Max;
  AnsiString NotNumber;  // the first value SUM and AVG cannot add
  AnsiString Mixed;      // the kinds of values met, when they differ
};

// A data band (master, detail or sub-detail) with its header and footer,
// its groups (GroupFooters[i], nil for none, closes GroupHeaders[i], outer
// group first) and the data bands of the next level, run for each of its
// records, in the order of the page.
struct TfrSection {
  TfrBandInfo* Data = nullptr;
  TfrBandInfo* Header = nullptr;
  TfrBandInfo* Footer = nullptr;
  std::vector<TfrBandInfo*> GroupHeaders, GroupFooters;
  std::vector<TfrSection*> Children;
  Integer Level = 1;
  Integer Through = 0;  // records printed so far in the report (LINETHROUGH#)
};

}  // namespace vp_detail

class TfrPreparer {
 public:
  explicit TfrPreparer(TfrReport* AReport) : R(AReport) {}
  ~TfrPreparer() {
    for (auto& b : Bands) FreeObject(b.Band);
    for (auto& b : CrossBands) FreeObject(b.Band);
  }

  void Run(bool ACountOnly);

  TfrReport* R;
  TfrPage* Page = nullptr;
  TfrPreparedPage* Cur = nullptr;
  Integer CurY = 0, PageNo = 0, TotalPages = 0, Line = 0;
  std::vector<vp_detail::TfrBandInfo> Bands;
  vp_detail::TfrBandInfo* Printing = nullptr;  // the band being shown
  TfrDataset* DataSet = nullptr;               // the dataset of the data band
  std::map<std::pair<vp_detail::TfrBandInfo*, AnsiString>, vp_detail::TfrAccumulator> Acc;
  bool AnyPage = false;
  bool AskedTotal = false;  // something asked [TOTALPAGES] in this pass

  vp_detail::TfrBandInfo* Find(TfrBandType AType) {
    for (auto& b : Bands)
      if (b.View->BandType == AType) return &b;
    return nullptr;
  }
  vp_detail::TfrBandInfo* FindByName(const AnsiString& AName) {
    if (AName.empty()) return nullptr;
    for (auto& b : Bands)
      if (SameText(b.View->Name, AName)) return &b;
    return nullptr;
  }
  vp_detail::TfrAggregate ResolveAggregate(vp_detail::TfrBandInfo* AOwner, const AnsiString& AName,
                                           const std::vector<AnsiString>& AArgs);

  Integer Bottom() {
    vp_detail::TfrBandInfo* f = Find(btPageFooter);
    vp_detail::TfrBandInfo* c = Find(btColumnFooter);
    return Page->BottomMargin() - (f ? f->ChainHeight() : 0) - (c ? c->ChainHeight() : 0);
  }

  void Collect();
  // The totals the footers' views and scripts ask for, from their texts.
  void CollectAggregates();
  // The data bands of the page with what belongs to each (by the bands'
  // order down the page: a header goes with the data band of its level
  // below it, a footer with the one above it, a detail band with the
  // master above it, a group header with the data band below it and a
  // group footer closes the innermost group open).  With ACheck a band
  // that cannot be printed raises EfrError naming it.
  void BuildSections(bool ACheck);
  std::vector<std::unique_ptr<vp_detail::TfrSection>> Sections;
  std::vector<vp_detail::TfrSection*> Masters;
  // The sheets of a new page: one, or one for each part of the cross
  // columns when they are wider than the page.
  void AddSheets();
  // A new sheet: its overlay, then (AFirst: the design page's first, with
  // the title) its headers.
  void StartPage(bool AFirst);
  void NewPage();
  void EndPage();
  // A band shown once for each column of the page (one when it has no
  // columns) at AY; ColumnOfBand tells each copy its column.
  // The height it takes there (a stretched band grows with its texts).
  Integer ShowInEachColumn(vp_detail::TfrBandInfo* B, Integer AY);
  // A band the page places (overlay, column header and footer, page
  // footer, a stretched one below the ones it grows) at AY with its child
  // bands below it, in each column or once; where the chain ends.  A chain
  // the page places above its bottom (AFromBottom) that grows past the room
  // it has is an EfrError naming the band.
  Integer ShowChain(vp_detail::TfrBandInfo* B, Integer AY, bool AInColumns, bool AFromBottom = false);
  Integer ColumnOfBand = -1;
  Integer ColumnCopies() const { return Page->ColCount > 1 ? Page->ColCount : 1; }
  // The column a band printed now is counted in (column footers total
  // their own column).
  Integer CountingColumn() const { return ColumnTop >= 0 ? ColumnNo : 0; }
  // Where a page's bands start (below its page and column headers as the
  // sheet has them) and where they end (above its column and page footers).
  Integer BandsTop();
  Integer SheetTop = -1;
  // A view made for the sheet being prepared and the part of a wide page
  // (the sheet among Sheets) it goes on.
  struct TCopy {
    std::unique_ptr<TfrView, void (*)(TfrView*)> View;
    Integer Sheet = 0;
  };
  using TCopies = std::vector<TCopy>;
  // Hands the copies to their sheets.
  void Put(TCopies& ACopies);
  // A copy of V of band B with its texts calculated, placed from AY; grows
  // AHeight with a stretched memo.
  TCopy MakeCopy(vp_detail::TfrBandInfo* B, TfrView* V, Integer AY, Integer& AHeight);
  void Show(vp_detail::TfrBandInfo* B);
  Integer SplitOverPages(vp_detail::TfrBandInfo* B, TCopies& ACopies, Integer AHeight, bool AFresh);
  // Where a band cut at the bottom goes on: down the columns in the next
  // column (SplitInColumns), else on a new page.
  void GoOnAfterCut(vp_detail::TfrBandInfo* B);
  bool SplitInColumns = false;
  Integer ShowOn(vp_detail::TfrBandInfo* B, Integer AY);
  // The band's views with their texts, placed from AY; the band's height
  // (grown with its stretched memos).
  Integer Build(vp_detail::TfrBandInfo* B, Integer AY, TCopies& AOut);
  void ShowChild(vp_detail::TfrBandInfo* B);
  // Band APlaced is printed: the footers that total its records take it.
  void Accumulate(vp_detail::TfrBandInfo* APlaced);
  // What band AFooter totals of it.
  void Accumulate(vp_detail::TfrBandInfo* APlaced, vp_detail::TfrBandInfo& AFooter);
  void AddToTotal(vp_detail::TfrAccumulator& A, const AnsiString& AArg);
  // The key of a total of cross column AColumn.
  static AnsiString CrossKey(const AnsiString& AArg, Integer AColumn) {
    return AArg + "\x01" + IntToStr(AColumn);
  }
  // What a column footer's key adds for column AColumn.
  // (Built by appending: g++ 12 -O3 warns of an overlap in "x" + text.)
  static AnsiString ColumnKey(Integer AColumn) {
    AnsiString key(1, '\x04');
    key += IntToStr(AColumn);
    return key;
  }
  TfrDataset* OpenDataset(vp_detail::TfrBandInfo* AData, Integer& AVirtualCount);
  // The record numbers of the band being printed: in its list, through
  // the report, in its dataset.
  Integer Through = 0, CurrentNo = 0;
  Integer ChildDepth = 0;
  // The footers that close a group or the data show the values of the last
  // record printed (Shown), kept while the dataset goes on: Recording holds
  // the records being printed now (a master's and its detail's), Using the
  // record that the footers being shown ask.
  std::vector<vp_detail::TfrKeptRecord*> Recording;
  const vp_detail::TfrKeptRecord* Using = nullptr;
  static void KeepFields(vp_detail::TfrKeptRecord& AInto, TfrDataset* ADataset);
  bool KeptField(TfrDataset* ADataset, const AnsiString& AField, Variant& AValue) const;
  // Master data bands in columns: the column (from 0), the top of the
  // columns on this page (-1: not in columns), the lowest bottom so far and
  // the height of the current row (rows layout).
  Integer ColumnNo = 0, ColumnTop = -1, ColumnMaxY = 0, RowHeight = 0;
  // Down the columns the lists go in them, with their headers, footers,
  // groups and child bands; across them (rows) only the master data.
  bool InColumns(vp_detail::TfrBandInfo* B) const {
    if (Page->ColCount <= 1) return false;
    if (Page->LayoutOrder == loRows) return B->View->BandType == btMasterData;
    const TfrBandType t = B->Role();
    return (t >= btMasterHeader && t <= btSubDetailFooter) || t == btGroupHeader || t == btGroupFooter;
  }
  Integer ColumnStep() const {
    const Integer n = std::max<Integer>(Page->ColCount, 1);
    const Integer w = Page->ColWidth > 0 ? Page->ColWidth
                                         : (Page->RightMargin() - Page->LeftMargin() - (n - 1) * Page->ColGap) / n;
    return w + Page->ColGap;
  }
  void EndColumns() {
    if (ColumnTop < 0) return;
    if (Page->LayoutOrder == loRows && ColumnNo > 0) CurY += RowHeight;
    CurY = std::max(CurY, ColumnMaxY);
    ColumnTop = -1;
    ColumnNo = 0;
    RowHeight = 0;
  }
  void StartColumns() {
    ColumnTop = CurY;
    ColumnMaxY = CurY;
    ColumnNo = 0;
    RowHeight = 0;
  }
  void PlaceInColumns(vp_detail::TfrBandInfo* B, Integer AHeight);
  void AdvanceInColumns(Integer AHeight);
  void ResetAggregates(vp_detail::TfrBandInfo* B) {
    for (auto it = Acc.begin(); it != Acc.end();) it = it->first.first == B ? Acc.erase(it) : std::next(it);
  }
  // A data band over its dataset, with its header, groups, footer and the
  // sections of the next level for each record.
  void RunSection(vp_detail::TfrSection* S);
  void ShowGroupFooters(const std::vector<vp_detail::TfrBandInfo*>& AFooters, std::size_t AFrom, std::size_t ATo);

  // Cross bands: vertical strips across the horizontal bands.  The views of
  // a band inside the cross data band repeat to the right once for each
  // record of its dataset; those inside the cross header stay, those inside
  // the cross footer follow the last column.  Columns wider than the page
  // go on further sheets beside each page, which repeat the views outside
  // the cross data and footer bands.
  std::vector<vp_detail::TfrBandInfo> CrossBands;
  vp_detail::TfrBandInfo *CrossHeader = nullptr, *CrossData = nullptr, *CrossFooter = nullptr;
  std::vector<TfrPreparedPage*> Sheets;  // the sheets of the current page (Sheets[0] is Cur)
  // The records of the cross data band, the columns on one sheet, the
  // sheets of a page, the sheet and place of the cross footer.
  Integer CrossCount = 0, CrossPerSheet = 1, Segments = 1, FooterSheet = 0, FooterX = 0;
  // While a view is made: its sheet among Sheets, its cross column (-1
  // outside the cross data band, -2 in the cross footer) and the cross
  // dataset at that column's record.
  Integer SegmentNo = 0, CrossColumn = -1;
  TfrDataset* CrossDs = nullptr;
  vp_detail::TfrStrip StripOf(const TfrView* V) const;
  void LayoutCross();
  Integer CrossWidth() const { return std::max<Integer>(CrossData->View->dx, 1); }
  // Walks the cross data band's records, calling AEach(k) at record k.
  template <class F>
  void ForEachCross(F&& AEach);
  // The number of the sheet being filled, from 1.
  Integer SheetNo() const { return PageNo - Segments + 1 + SegmentNo; }
};

namespace vp_detail {

// The preparer at work (nil when no report is being prepared).
extern TfrPreparer* frCurrentPreparer;

// The dataset and the table under it stay while a band walks them.
struct TKeepAlive {
  TObject* Object;
  bool Was;
  explicit TKeepAlive(TObject* AObject) : Object(AObject), Was(AObject && AObject->OwnedElsewhere()) {
    if (Object) Object->SetOwnedElsewhere(true);
  }
  ~TKeepAlive() {
    if (Object) Object->SetOwnedElsewhere(Was);
  }
  TKeepAlive(const TKeepAlive&) = delete;
  TKeepAlive& operator=(const TKeepAlive&) = delete;
};

inline TObject* TableOf(TfrDataset* ADataset) {
  auto* db = dynamic_cast<TfrDBDataSet*>(ADataset);
  return db ? static_cast<TObject*>(db->DataSet()) : nullptr;
}

inline bool IsFooter(TfrBandType T) {
  return T == btGroupFooter || T == btMasterFooter || T == btReportSummary || T == btPageFooter ||
         T == btDetailFooter || T == btSubDetailFooter || T == btColumnFooter;
}

// Runs AStep; what it raises says first where it happened (the text
// AWhere gives), unless it names AName already.
template <class W, class F>
auto Naming(W&& AWhere, const AnsiString& AName, F&& AStep) -> decltype(AStep()) {
  try {
    return AStep();
  } catch (RaisedException& e) {
    if (Exception* x = e.Object(); x && (AName.empty() || x->Message().find("\"" + AName + "\"") == AnsiString::npos))
      x->SetMessage(AWhere() + ": " + x->Message());
    throw;
  }
}

// How an error names a band and a view: by their names, or by their kinds
// when they have none.
inline AnsiString BandWho(const TfrBandView* V) {
  return V->Name.empty() ? "Band (" + BandTypeName(V->BandType) + ")" : "Band \"" + V->Name + "\"";
}
inline AnsiString ViewWho(const TfrView* V) {
  return V->Name.empty() ? "object (" + AnsiString(V->ClassName()) + ")" : "object \"" + V->Name + "\"";
}

}  // namespace vp_detail

template <class F>
void TfrPreparer::ForEachCross(F&& AEach) {
  Integer virtualCount = -1;
  TfrDataset* ds = OpenDataset(CrossData, virtualCount);
  if (ds && DataSet &&
      (ds == DataSet || (vp_detail::TableOf(ds) && vp_detail::TableOf(ds) == vp_detail::TableOf(DataSet))))
    RaiseNew<EfrError>(Format("Band %s: the cross band walks the dataset of the data band", {CrossData->View->Name}));
  vp_detail::TKeepAlive keepDs(ds);
  vp_detail::TKeepAlive keepTable(vp_detail::TableOf(ds));
  if (ds) {
    ds->Init();
    ds->First();
  }
  TfrDataset* savedCross = CrossDs;
  const Integer savedLine = Line;
  const Integer limit = ds ? CrossCount : std::min(CrossCount, virtualCount);
  try {
    for (Integer k = 0; k < limit && !(ds && ds->Eof()) && !R->Terminated; ++k) {
      CrossDs = ds;
      Line = k + 1;
      AEach(k);
      CrossDs = savedCross;
      Line = savedLine;
      if (ds) ds->Next();
    }
  } catch (...) {
    CrossDs = savedCross;
    Line = savedLine;
    if (ds) ds->Exit();
    throw;
  }
  CrossDs = savedCross;
  Line = savedLine;
  if (ds) ds->Exit();
}
