// Preparing a report: the bands of each design page are laid out page after
// page (title, page header and footer, master header, data and footer,
// group headers and footers, summary), the memo texts calculated, the
// result kept in the report's prepared pages.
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
  static AnsiString ColumnKey(Integer AColumn) { return "\x04" + IntToStr(AColumn); }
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

namespace {

TfrPreparer* Current = nullptr;

// Cross columns a page may get.
constexpr Integer kMaxCrossColumns = 1000;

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

TObject* TableOf(TfrDataset* ADataset) {
  auto* db = dynamic_cast<TfrDBDataSet*>(ADataset);
  return db ? static_cast<TObject*>(db->DataSet()) : nullptr;
}

// The aggregate calls in a text: the function's name and its argument
// texts.
struct TAggregateCall {
  AnsiString Name;
  std::vector<AnsiString> Args;
};

// The totals an expression calls (texts in quotes are no calls).
void ScanAggregates(const AnsiString& AText, std::vector<TAggregateCall>& AOut) {
  AnsiString up = UpperCase(AText);
  char quote = 0;
  for (char& c : up) {
    if (quote) {
      if (c == quote) quote = 0;
      c = ' ';
    } else if (c == '\'' || c == '"') {
      quote = c;
    }
  }
  for (const char* fn : {"SUM(", "AVG(", "MIN(", "MAX(", "COUNT("}) {
    std::size_t at = 0;
    while ((at = up.find(fn, at)) != AnsiString::npos) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(up[at - 1])) || up[at - 1] == '_')) {
        ++at;
        continue;
      }
      TAggregateCall call;
      call.Name = AnsiString(fn, std::strlen(fn) - 1);
      std::size_t start = at + std::strlen(fn);
      for (;;) {
        std::size_t p = vp_detail::frScanNested(AText, start, "),", true);
        if (p == AnsiString::npos) p = AText.size();
        const AnsiString arg = Trim(AText.substr(start, p - start));
        if (!arg.empty() || !call.Args.empty() || (p < AText.size() && AText[p] == ',')) call.Args.push_back(arg);
        start = p + 1;
        if (p >= AText.size() || AText[p] == ')') break;
      }
      AOut.push_back(std::move(call));
      at = std::min(start, AText.size());
    }
  }
}

// The expressions of a view's text that a report calculates: each [..] of
// a line (what frCalcLine replaces), an add-in view's first line (one
// whole expression there) and the view's script.
std::vector<AnsiString> ViewExpressions(const TfrView* V) {
  std::vector<AnsiString> out;
  if (V->Script()->Count() > 0) out.push_back(V->Script()->Text());
  const TfrMemoStrings* memo = V->Memo();
  for (Integer i = 0; i < memo->Count(); ++i) {
    const AnsiString line = memo->Strings(i);
    if (i == 0 && dynamic_cast<const TfrAddInView*>(V) && line.find('[') != AnsiString::npos) out.push_back(line);
    for (std::size_t open = line.find('['); open != AnsiString::npos; open = line.find('[', open + 1)) {
      const std::size_t close = vp_detail::frClosingBracket(line, open);
      if (close == AnsiString::npos) break;
      out.push_back(line.substr(open + 1, close - open - 1));
      open = close;
    }
  }
  return out;
}

bool IsFooter(TfrBandType T) {
  return T == btGroupFooter || T == btMasterFooter || T == btReportSummary || T == btPageFooter ||
         T == btDetailFooter || T == btSubDetailFooter || T == btColumnFooter;
}

// The level of a data band, a header or a footer of data (1 master, 2
// detail, 3 sub-detail); 0 for another band.
Integer DataLevel(TfrBandType T) {
  return T == btMasterData ? 1 : T == btDetailData ? 2 : T == btSubDetailData ? 3 : 0;
}
Integer HeaderLevel(TfrBandType T) {
  return T == btMasterHeader ? 1 : T == btDetailHeader ? 2 : T == btSubDetailHeader ? 3 : 0;
}
Integer FooterLevel(TfrBandType T) {
  return T == btMasterFooter ? 1 : T == btDetailFooter ? 2 : T == btSubDetailFooter ? 3 : 0;
}

// The bands a page has one of at most.
bool OnePerPage(TfrBandType T) {
  return T == btReportTitle || T == btReportSummary || T == btPageHeader || T == btPageFooter ||
         T == btColumnHeader || T == btColumnFooter || T == btOverlay || T == btCrossHeader || T == btCrossData ||
         T == btCrossFooter;
}

const char* const kLevelNames[] = {"", "master", "detail", "sub-detail"};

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
AnsiString BandWho(const TfrBandView* V) {
  return V->Name.empty() ? "Band (" + BandTypeName(V->BandType) + ")" : "Band \"" + V->Name + "\"";
}
AnsiString ViewWho(const TfrView* V) {
  return V->Name.empty() ? "object (" + AnsiString(V->ClassName()) + ")" : "object \"" + V->Name + "\"";
}

[[noreturn]] void CannotPrint(const TfrBandView* V, const AnsiString& AWhy) {
  RaiseNew<EfrError>(Format("Band \"%s\" (%s) cannot be printed: %s", {V->Name, BandTypeName(V->BandType), AWhy}));
}

}  // namespace

static bool BandShown(vp_detail::TfrBandInfo* B);

void TfrPreparer::Collect() {
  for (auto& b : Bands) FreeObject(b.Band);
  for (auto& b : CrossBands) FreeObject(b.Band);
  Bands.clear();
  CrossBands.clear();
  CrossHeader = CrossData = CrossFooter = nullptr;
  for (Integer i = 0; i < Page->Count(); ++i)
    if (TfrBandView* bv = Page->Objects(i)->AsBand()) {
      vp_detail::TfrBandInfo info;
      info.View = bv;
      info.Band = new TfrBand();
      info.Band->SetOwnedElsewhere(true);
      info.Band->View = bv;
      const bool cross = bv->BandType >= btCrossHeader && bv->BandType <= btCrossFooter;
      (cross ? CrossBands : Bands).push_back(std::move(info));
    }
  // The first cross band of each type counts (a page has one of each).
  for (auto& b : CrossBands) {
    vp_detail::TfrBandInfo*& slot = b.View->BandType == btCrossHeader ? CrossHeader
                                    : b.View->BandType == btCrossData ? CrossData
                                                                      : CrossFooter;
    if (!slot) slot = &b;
  }
  std::stable_sort(Bands.begin(), Bands.end(), [](const vp_detail::TfrBandInfo& a, const vp_detail::TfrBandInfo& b) {
    return a.View->y < b.View->y;
  });
  for (Integer i = 0; i < Page->Count(); ++i) {
    TfrView* v = Page->Objects(i);
    if (v->AsBand()) continue;
    for (auto& b : Bands)
      if (v->y >= b.View->y && v->y < b.View->y + std::max<Integer>(b.View->dy, 1)) {
        b.Views.push_back(v);
        break;
      }
  }
  // The chains of child bands: each band's children in turn, a child
  // going on for the band its chain starts from.
  for (auto& b : Bands) {
    vp_detail::TfrBandInfo* at = &b;
    for (Integer depth = 0; depth < 16; ++depth) {
      const AnsiString name = Trim(at->View->Child);
      vp_detail::TfrBandInfo* next = nullptr;
      for (auto& c : Bands)
        if (!name.empty() && c.View->BandType == btChild && SameText(c.View->Name, name)) next = &c;
      if (!next || next == &b) break;
      b.Children.push_back(next);
      if (b.View->BandType != btChild) next->Owner = &b;
      at = next;
    }
  }
  // A page laid out by its script shows what it names.
  BuildSections(!R->OnManualBuild);
  for (auto& b : Bands)
    if (b.Owner) b.Totals = b.Owner->Totals;
  for (auto& b : Bands) {
    // The band's own script (which may hide it by its totals) and its views.
    std::vector<TfrView*> views{b.View};
    views.insert(views.end(), b.Views.begin(), b.Views.end());
    for (TfrView* v : views) {
      const vp_detail::TfrStrip strip = v == b.View ? vp_detail::TfrStrip::Fixed : StripOf(v);
      if (strip != vp_detail::TfrStrip::Footer && !IsFooter(b.Role())) continue;
      std::vector<TAggregateCall> calls;
      for (const AnsiString& expr : ViewExpressions(v)) ScanAggregates(expr, calls);
      for (const TAggregateCall& call : calls) {
        const AnsiString first = call.Args.empty() ? AnsiString() : call.Args[0];
        auto add = [&first](std::vector<AnsiString>& AList) {
          if (std::find(AList.begin(), AList.end(), first) == AList.end()) AList.push_back(first);
        };
        if (strip == vp_detail::TfrStrip::Footer) {
          add(b.RowAggregates);
        } else if (strip == vp_detail::TfrStrip::Data) {
          add(b.CrossAggregates);
        } else {
          vp_detail::TfrAggregate a = ResolveAggregate(&b, call.Name, call.Args);
          const bool known = std::any_of(b.Aggregates.begin(), b.Aggregates.end(),
                                         [&a](const vp_detail::TfrAggregate& x) { return x.Key == a.Key; });
          if (!known) b.Aggregates.push_back(std::move(a));
        }
      }
    }
  }
}

void TfrPreparer::BuildSections(bool ACheck) {
  using vp_detail::TfrBandInfo;
  using vp_detail::TfrSection;
  Sections.clear();
  Masters.clear();
  // One band of each of these kinds on a page; none of no type.
  for (std::vector<TfrBandInfo>* list : {&Bands, &CrossBands})
    for (std::size_t i = 0; i < list->size(); ++i) {
      const TfrBandView* v = (*list)[i].View;
      if (!ACheck) break;
      if (v->BandType == btNone) CannotPrint(v, "a band of no type has no place on the page");
      if (OnePerPage(v->BandType))
        for (std::size_t j = 0; j < i; ++j)
          if ((*list)[j].View->BandType == v->BandType)
            CannotPrint(v, Format("the page has a band of this type already (\"%s\")", {(*list)[j].View->Name}));
    }
  if (ACheck && !CrossData)
    for (auto& b : CrossBands) CannotPrint(b.View, "the page has no cross data band");
  // Down the page: the data band last seen at each level (a band of a
  // level ends the lists of the levels below it), the headers waiting for
  // their data band, the groups open.
  TfrSection* last[4] = {};
  TfrBandInfo* waitingHeader[4] = {};
  std::vector<TfrBandInfo*> waitingGroups;
  std::vector<std::pair<TfrSection*, std::size_t>> openGroups;
  for (auto& b : Bands) {
    const TfrBandType t = b.View->BandType;
    if (const Integer level = DataLevel(t)) {
      auto owned = std::make_unique<TfrSection>();
      TfrSection* s = owned.get();
      Sections.push_back(std::move(owned));
      s->Data = &b;
      s->Level = level;
      if (level == 1) {
        Masters.push_back(s);
      } else if (last[level - 1]) {
        last[level - 1]->Children.push_back(s);
      } else if (ACheck) {
        CannotPrint(b.View, Format("no %s data band above it", {kLevelNames[level - 1]}));
      }
      for (Integer l = level + 1; l < 4; ++l) last[l] = nullptr;
      last[level] = s;
      s->Header = std::exchange(waitingHeader[level], nullptr);
      for (TfrBandInfo* g : waitingGroups) {
        openGroups.emplace_back(s, s->GroupHeaders.size());
        s->GroupHeaders.push_back(g);
        s->GroupFooters.push_back(nullptr);
      }
      waitingGroups.clear();
    } else if (const Integer level = HeaderLevel(t)) {
      if (ACheck && waitingHeader[level])
        CannotPrint(waitingHeader[level]->View, Format("no %s data band below it", {kLevelNames[level]}));
      waitingHeader[level] = &b;
    } else if (const Integer level = FooterLevel(t)) {
      TfrSection* s = last[level];
      if (s && !s->Footer) {
        s->Footer = &b;
        b.Totals = s->Data;
      } else if (ACheck) {
        CannotPrint(b.View, Format(s ? "the %s data band above it has a footer already" : "no %s data band above it",
                                   {kLevelNames[level]}));
      }
    } else if (t == btGroupHeader) {
      waitingGroups.push_back(&b);
    } else if (t == btGroupFooter) {
      if (!openGroups.empty()) {
        auto [s, g] = openGroups.back();
        openGroups.pop_back();
        s->GroupFooters[g] = &b;
        b.Totals = s->Data;
      } else if (ACheck) {
        CannotPrint(b.View, "no group header above it is left to close");
      }
    }
  }
  if (ACheck) {
    for (Integer l = 1; l < 4; ++l)
      if (waitingHeader[l]) CannotPrint(waitingHeader[l]->View, Format("no %s data band below it", {kLevelNames[l]}));
    if (!waitingGroups.empty()) CannotPrint(waitingGroups.front()->View, "no data band below it");
    // A child band is shown after the band that names it.
    for (auto& b : Bands) {
      if (b.View->BandType != btChild) continue;
      const bool named = std::any_of(Bands.begin(), Bands.end(), [&b](const TfrBandInfo& o) {
        return &o != &b && SameText(Trim(o.View->Child), b.View->Name);
      });
      if (!named) CannotPrint(b.View, "no band names it as its child");
    }
  }
  // The footers of the page and the report total the first master list
  // unless they name a band.
  TfrBandInfo* first = Masters.empty() ? nullptr : Masters.front()->Data;
  for (auto& b : Bands)
    if (b.View->BandType == btPageFooter || b.View->BandType == btReportSummary ||
        b.View->BandType == btColumnFooter)
      b.Totals = first;
}

// An aggregate call of band AOwner: COUNT(band) or COUNT(expression),
// SUM/AVG/MIN/MAX(expression[, band[, flags]]); without a band the footer's
// own data band.
vp_detail::TfrAggregate TfrPreparer::ResolveAggregate(vp_detail::TfrBandInfo* AOwner, const AnsiString& AName,
                                                      const std::vector<AnsiString>& AArgs) {
  vp_detail::TfrAggregate a;
  AnsiString band;
  if (UpperCase(AName) == "COUNT") {
    const AnsiString first = AArgs.empty() ? AnsiString() : Trim(AArgs[0]);
    if (FindByName(first))
      band = first;
    else
      a.Expr = first;
  } else {
    a.Expr = AArgs.empty() ? AnsiString() : Trim(AArgs[0]);
    band = AArgs.size() > 1 ? Trim(AArgs[1]) : AnsiString();
  }
  if (!band.empty()) {
    a.Target = FindByName(band);
    if (!a.Target) RaiseNew<EfrError>(Format("%s(%s): band \"%s\" not found", {AName, a.Expr, band}));
    a.BandName = a.Target->View->Name;
  } else {
    a.Target = AOwner ? AOwner->Totals : nullptr;
  }
  a.Key = a.Expr + "\x03" + UpperCase(a.BandName);
  return a;
}

vp_detail::TfrStrip TfrPreparer::StripOf(const TfrView* V) const {
  auto in = [V](const vp_detail::TfrBandInfo* C) {
    return C && V->x >= C->View->x && V->x < C->View->x + std::max<Integer>(C->View->dx, 1);
  };
  if (!CrossData) return vp_detail::TfrStrip::Fixed;
  if (in(CrossData)) return vp_detail::TfrStrip::Data;
  if (in(CrossFooter)) return vp_detail::TfrStrip::Footer;
  if (in(CrossHeader)) return vp_detail::TfrStrip::Header;
  return vp_detail::TfrStrip::Fixed;
}

template <class F>
void TfrPreparer::ForEachCross(F&& AEach) {
  Integer virtualCount = -1;
  TfrDataset* ds = OpenDataset(CrossData, virtualCount);
  if (ds && DataSet &&
      (ds == DataSet || (TableOf(ds) && TableOf(ds) == TableOf(DataSet))))
    RaiseNew<EfrError>(Format("Band %s: the cross band walks the dataset of the data band", {CrossData->View->Name}));
  TKeepAlive keepDs(ds);
  TKeepAlive keepTable(TableOf(ds));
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

// How many cross columns the page gets and where they and the cross
// footer go.
void TfrPreparer::LayoutCross() {
  CrossCount = 0;
  CrossPerSheet = 1;
  Segments = 1;
  FooterSheet = 0;
  FooterX = 0;
  if (!CrossData) return;
  Integer virtualCount = -1;
  TfrDataset* ds = OpenDataset(CrossData, virtualCount);
  if (!ds) {
    CrossCount = std::min(virtualCount, kMaxCrossColumns);
  } else {
    TKeepAlive keepDs(ds);
    TKeepAlive keepTable(TableOf(ds));
    ds->Init();
    ds->First();
    while (!ds->Eof() && CrossCount < kMaxCrossColumns) {
      ++CrossCount;
      ds->Next();
    }
    ds->Exit();
  }
  const Integer w = CrossWidth();
  CrossPerSheet = std::max<Integer>(1, (Page->RightMargin() - CrossData->View->x) / w);
  const Integer columnSheets = CrossCount > 0 ? (CrossCount - 1) / CrossPerSheet + 1 : 1;
  FooterSheet = CrossCount > 0 ? (CrossCount - 1) / CrossPerSheet : 0;
  const Integer slot = CrossCount - FooterSheet * CrossPerSheet;
  FooterX = CrossData->View->x + slot * w;
  if (CrossFooter && slot > 0 && FooterX + CrossFooter->View->dx > Page->RightMargin()) {
    ++FooterSheet;
    FooterX = CrossData->View->x;
  }
  Segments = std::max(columnSheets, CrossFooter ? FooterSheet + 1 : 1);
}

void TfrPreparer::AddSheets() {
  Sheets.clear();
  for (Integer s = 0; s < Segments; ++s)
    Sheets.push_back(&R->EMFPages()->AddEmpty(Page->Width, Page->Height, Page->Orientation));
  Cur = Sheets.front();
  PageNo += Segments;
}

void TfrPreparer::Put(TCopies& ACopies) {
  for (auto& c : ACopies) {
    TfrPreparedPage* sheet = c.Sheet > 0 && c.Sheet < static_cast<Integer>(Sheets.size()) ? Sheets[c.Sheet] : Cur;
    sheet->Views.push_back(std::move(c.View));
  }
}

// The overlay lies under the rest of the sheet at its place on the page;
// the title comes before the page header unless the report's options say
// otherwise; the column header follows the page header.
void TfrPreparer::StartPage(bool AFirst) {
  AddSheets();
  AnyPage = true;
  CurY = Page->TopMargin();
  if (R->OnBeginPage) R->OnBeginPage(SheetNo() - 1);
  if (R->OnProgress) R->OnProgress(PageNo);
  if (vp_detail::TfrBandInfo* o = Find(btOverlay)) ShowChain(o, o->View->y, false);
  vp_detail::TfrBandInfo* title = AFirst ? Find(btReportTitle) : nullptr;
  const bool headerFirst = R->Options.Contains(roPageHeaderBeforeReportTitle);
  if (!headerFirst) Show(title);
  const Integer beforeHeader = CurY;
  Show(Find(btPageHeader));
  Integer headers = CurY - beforeHeader;
  if (headerFirst) Show(title);
  if (vp_detail::TfrBandInfo* c = Find(btColumnHeader); c && BandShown(c)) {
    const Integer y = CurY;
    CurY = ShowChain(c, CurY, true);
    headers += CurY - y;
  }
  SheetTop = Page->TopMargin() + headers;
  if (SheetTop >= Bottom()) {
    AnsiString names;
    for (TfrBandType t : {btPageHeader, btColumnHeader, btColumnFooter, btPageFooter})
      if (vp_detail::TfrBandInfo* b = Find(t)) names += (names.empty() ? "" : ", ") + BandWho(b->View).substr(5);
    RaiseNew<EfrError>(Format("Bands %s leave no room on the page for the others", {names}));
  }
}

Integer TfrPreparer::ShowChain(vp_detail::TfrBandInfo* B, Integer AY, bool AInColumns, bool AFromBottom) {
  std::vector<vp_detail::TfrBandInfo*> chain{B};
  chain.insert(chain.end(), B->Children.begin(), B->Children.end());
  for (vp_detail::TfrBandInfo* b : chain) {
    const Integer h = std::max(b->View->dy, AInColumns ? ShowInEachColumn(b, AY) : ShowOn(b, AY));
    if (AFromBottom && h > b->View->dy)
      RaiseNew<EfrError>(Format("%s cannot be printed: its texts need %d pixels, and the page keeps %d for it",
                                {BandWho(b->View) + " (" + BandTypeName(b->View->BandType) + ")", h, b->View->dy}));
    AY += h;
  }
  return AY;
}

void TfrPreparer::NewPage() {
  if (Cur) EndPage();
  StartPage(false);
}

Integer TfrPreparer::BandsTop() {
  if (Cur && SheetTop >= 0) return SheetTop;
  Integer top = Page->TopMargin();
  for (TfrBandType t : {btPageHeader, btColumnHeader})
    if (vp_detail::TfrBandInfo* b = Find(t)) top += b->ChainHeight();
  return top;
}

void TfrPreparer::EndPage() {
  if (!Cur) return;
  vp_detail::TfrBandInfo* f = Find(btPageFooter);
  // Each with its children, whose totals are its own.
  auto reset = [this](vp_detail::TfrBandInfo* B) {
    ResetAggregates(B);
    for (vp_detail::TfrBandInfo* c : B->Children) ResetAggregates(c);
  };
  if (vp_detail::TfrBandInfo* c = Find(btColumnFooter)) {
    ShowChain(c, Bottom(), true, true);
    reset(c);
  }
  if (f) {
    ShowChain(f, Page->BottomMargin() - f->ChainHeight(), false, true);
    reset(f);
  }
  if (R->OnEndPage) R->OnEndPage(SheetNo() - 1);
  Cur = nullptr;
  Sheets.clear();
}

Integer TfrPreparer::ShowInEachColumn(vp_detail::TfrBandInfo* B, Integer AY) {
  if (!BandShown(B)) return 0;
  vp_detail::TfrBandInfo* saved = Printing;
  Printing = B;
  if (R->OnBeginBand) R->OnBeginBand(B->Band);
  struct TRestore {
    TfrPreparer* P;
    ~TRestore() { P->ColumnOfBand = -1; }
  } restore{this};
  Integer height = 0;
  for (Integer k = 0; k < ColumnCopies(); ++k) {
    ColumnOfBand = k;
    TCopies copies;
    height = std::max(height, Build(B, AY, copies));
    for (auto& c : copies) c.View->x += k * ColumnStep();
    Put(copies);
  }
  ColumnOfBand = -1;
  if (R->OnEndBand) R->OnEndBand(B->Band);
  Printing = saved;
  return height;
}

TfrPreparer::TCopy TfrPreparer::MakeCopy(vp_detail::TfrBandInfo* B, TfrView* V, Integer AY, Integer& AHeight) {
  TfrView* copy = V->CreateCopy();
  copy->SetOwnedElsewhere(true);
  TCopy out{std::unique_ptr<TfrView, void (*)(TfrView*)>(copy, [](TfrView* p) { p->Free(); }), SegmentNo};
  copy->y = AY + (V->y - B->View->y);
  // A stretched memo grows to hold its text, and a stretched band with it.
  // An error of its texts or script names the object and its band.
  const bool grows =
      Naming([B, V] { return BandWho(B->View) + ", " + ViewWho(V); }, V->Name, [copy] { return copy->Prepare(); });
  if (grows && B->View->Stretched) AHeight = std::max(AHeight, copy->y + copy->dy - AY);
  return out;
}

Integer TfrPreparer::Build(vp_detail::TfrBandInfo* B, Integer AY, TCopies& AOut) {
  Integer height = B->View->dy;
  std::vector<TfrView*> cells, footers;
  for (TfrView* v : B->Views) {
    if (!v->Visible) continue;
    switch (StripOf(v)) {
      case vp_detail::TfrStrip::Data:
        cells.push_back(v);
        break;
      case vp_detail::TfrStrip::Footer:
        footers.push_back(v);
        break;
      default:
        // On every sheet of a wide page.
        for (SegmentNo = 0; SegmentNo < Segments; ++SegmentNo) AOut.push_back(MakeCopy(B, v, AY, height));
        SegmentNo = 0;
        break;
    }
  }
  if (cells.empty() && footers.empty()) return height;
  // The row's totals across the columns start again for each band shown.
  const bool rowTotals = !B->RowAggregates.empty() && !IsFooter(B->Role());
  if (rowTotals)
    for (const AnsiString& arg : B->RowAggregates) Acc.erase({B, arg + "\x02"});
  struct TRestore {
    TfrPreparer* P;
    ~TRestore() {
      P->SegmentNo = 0;
      P->CrossColumn = -1;
    }
  } restore{this};
  if (!cells.empty() || rowTotals)
    ForEachCross([&](Integer k) {
      SegmentNo = k / CrossPerSheet;
      CrossColumn = k;
      const Integer dx = (k % CrossPerSheet) * CrossWidth();
      for (TfrView* v : cells) {
        TCopy c = MakeCopy(B, v, AY, height);
        c.View->x += dx;
        AOut.push_back(std::move(c));
      }
      CrossColumn = -1;
      if (rowTotals)
        for (const AnsiString& arg : B->RowAggregates) AddToTotal(Acc[{B, arg + "\x02"}], arg);
    });
  SegmentNo = std::min(FooterSheet, Segments - 1);
  CrossColumn = -2;
  for (TfrView* v : footers) {
    TCopy c = MakeCopy(B, v, AY, height);
    c.View->x += FooterX - CrossFooter->View->x;
    AOut.push_back(std::move(c));
  }
  return height;
}

// Whether the band is shown: visible, and left visible by its script, which
// runs on a copy (the designed band keeps its values).
// Its totals are the band's own.
static bool BandShown(vp_detail::TfrBandInfo* B) {
  if (!B->View->Visible) return false;
  if (B->View->Script()->Count() == 0) return true;
  std::unique_ptr<TfrView, void (*)(TfrView*)> copy(static_cast<TfrView*>(B->View->CreateCopy()),
                                                    [](TfrView* p) { p->Free(); });
  copy->SetOwnedElsewhere(true);
  struct TPrinting {
    vp_detail::TfrBandInfo* Saved;
    explicit TPrinting(vp_detail::TfrBandInfo* AB) : Saved(Current ? std::exchange(Current->Printing, AB) : nullptr) {}
    ~TPrinting() {
      if (Current) Current->Printing = Saved;
    }
  } printing(B);
  frRunScript(copy.get(), copy->Memo());
  return copy->Visible;
}

Integer TfrPreparer::ShowOn(vp_detail::TfrBandInfo* B, Integer AY) {
  if (!BandShown(B)) return 0;
  vp_detail::TfrBandInfo* saved = Printing;
  Printing = B;
  if (R->OnBeginBand) R->OnBeginBand(B->Band);
  TCopies copies;
  const Integer height = Build(B, AY, copies);
  Put(copies);
  if (R->OnEndBand) R->OnEndBand(B->Band);
  Printing = saved;
  return height;
}

// A band is placed first and its texts made there, so that they see the
// page they stand on, and the footers that total it count it on that page.
// A stretched band is made to learn its height and made again on the next
// page when it moves there.
void TfrPreparer::Show(vp_detail::TfrBandInfo* B) {
  if (!B) return;
  if (!BandShown(B)) {
    // A band left out counts in no total; a footer left out has shown its
    // totals all the same.
    if (IsFooter(B->Role())) ResetAggregates(B);
    return;
  }
  const bool pageBand = B->View->BandType == btPageHeader;
  vp_detail::TfrBandInfo* saved = Printing;
  Printing = B;
  if (R->OnBeginBand) R->OnBeginBand(B->Band);
  const bool columns = InColumns(B);
  if (!columns && !pageBand) EndColumns();
  if (columns) {
    // A stretched band is placed by the height it grows to, and made again
    // where that puts it.
    TCopies copies;
    const bool stretched = B->View->Stretched;
    Integer h = stretched ? Build(B, CurY, copies) : B->View->dy;
    // Across the columns a record's child bands stand below it in its cell.
    const bool cell = Page->LayoutOrder == loRows && !B->Children.empty();
    Integer below = 0;
    if (cell)
      for (const vp_detail::TfrBandInfo* c : B->Children) below += c->View->dy;
    const Integer page = PageNo, column = ColumnNo, y = CurY;
    PlaceInColumns(B, h + below);
    if (!stretched || page != PageNo || column != ColumnNo || y != CurY) {
      copies.clear();
      h = Build(B, CurY, copies);
    }
    if (cell)
      for (vp_detail::TfrBandInfo* c : B->Children) {
        if (!BandShown(c)) continue;
        Printing = c;
        if (R->OnBeginBand) R->OnBeginBand(c->Band);
        h += Build(c, CurY + h, copies);
        Accumulate(c);
        if (R->OnEndBand) R->OnEndBand(c->Band);
        Printing = B;
      }
    if (stretched && CurY + h > Bottom()) {
      // Taller than the column: it goes on down the next columns, or
      // across them on the next page in its own column.
      SplitInColumns = true;
      struct TFlag {
        bool& Flag;
        ~TFlag() { Flag = false; }
      } flag{SplitInColumns};
      h = SplitOverPages(B, copies, h, CurY <= ColumnTop);
    } else {
      Accumulate(B);
    }
    const Integer dx = ColumnNo * ColumnStep();
    for (auto& c : copies) c.View->x += dx;
    Put(copies);
    AdvanceInColumns(h);
    if (R->OnEndBand) R->OnEndBand(B->Band);
    Printing = saved;
    Page->CurY = CurY;
    Page->CurBottomY = Bottom();
    Page->LastBandType = B->View->BandType;
    if (IsFooter(B->Role())) ResetAggregates(B);
    if (!cell) ShowChild(B);
    return;
  }
  const Integer top = BandsTop();
  const bool stretched = B->View->Stretched;
  TCopies copies;
  Integer h = stretched ? Build(B, CurY, copies) : B->View->dy;
  // A stretched band taller than a page goes on from here; another that
  // does not fit goes on a new page (unless the page holds only its header).
  const bool split = !pageBand && stretched && h > Bottom() - top;
  if (!pageBand && !split && CurY + h > Bottom() && CurY > top) {
    NewPage();
    if (stretched) {
      copies.clear();
      h = Build(B, CurY, copies);
    }
  }
  if (split && CurY + h > Bottom()) {
    h = SplitOverPages(B, copies, h, CurY <= top);
  } else {
    Accumulate(B);
    if (!stretched) h = Build(B, CurY, copies);
  }
  Put(copies);
  if (R->OnEndBand) R->OnEndBand(B->Band);
  Printing = saved;
  CurY += h;
  Page->CurY = CurY;
  Page->CurBottomY = Bottom();
  Page->LastBandType = B->View->BandType;
  if (IsFooter(B->Role())) ResetAggregates(B);
  ShowChild(B);
}

// A stretched band taller than a page: what fits above the page footer
// stays on this page, the rest goes on to the next pages, each with its
// page header and footer.  A memo across the cut keeps the lines that fit
// and goes on with the others; another view across it starts the next
// part.  When nothing fits in the room left (AFresh: the page holds
// nothing else), all of it starts on the next page.  The copies left are
// those of the last page, from CurY; the band's height there.
Integer TfrPreparer::SplitOverPages(vp_detail::TfrBandInfo* B, TCopies& ACopies, Integer AHeight, bool AFresh) {
  Integer top = CurY;
  bool counted = false;
  while (top + AHeight > Bottom()) {
    const Integer cut = Bottom();
    TCopies here, rest;
    std::vector<TfrView*> across;  // start the next part
    for (auto& c : ACopies) {
      TfrView* v = c.View.get();
      if (v->y + v->dy <= cut) {
        here.push_back(std::move(c));
        continue;
      }
      if (v->y < cut) {
        TfrView* tail = nullptr;
        if (v->SplitAt(cut - v->y, tail)) {
          const Integer sheet = c.Sheet;
          here.push_back(std::move(c));
          if (tail) {
            tail->SetOwnedElsewhere(true);
            rest.push_back({std::unique_ptr<TfrView, void (*)(TfrView*)>(tail, [](TfrView* p) { p->Free(); }), sheet});
          }
          continue;
        }
        across.push_back(v);
      }
      rest.push_back(std::move(c));
    }
    if (rest.empty()) {
      // What is left below the cut holds nothing: the band ends here,
      // with the room left.
      ACopies = std::move(here);
      AHeight = cut - top;
      break;
    }
    if (here.empty() && AFresh) {
      // Nothing of it fits on a page: it stays as it is.
      ACopies = std::move(rest);
      break;
    }
    Integer shift = 0, height = 0;
    if (here.empty()) {
      // All of it starts on the next page, made again there.
      GoOnAfterCut(B);
      ACopies.clear();
      AHeight = Build(B, CurY, ACopies);
      top = CurY;
      AFresh = true;
      continue;
    }
    ACopies = std::move(rest);
    // The band's record counts on the page where it starts.
    if (!counted) Accumulate(B);
    counted = true;
    {
      for (TfrView* v : across) v->y = cut;
      if (SplitInColumns)
        for (auto& c : here) c.View->x += ColumnNo * ColumnStep();
      Put(here);
      GoOnAfterCut(B);
      shift = CurY - cut;
      height = top + AHeight - cut;
    }
    for (auto& c : ACopies) {
      c.View->y += shift;
      height = std::max(height, c.View->y + c.View->dy - CurY);
    }
    top = CurY;
    AHeight = height;
    AFresh = true;
  }
  if (!counted) Accumulate(B);
  return AHeight;
}

void TfrPreparer::GoOnAfterCut(vp_detail::TfrBandInfo* B) {
  if (!SplitInColumns) {
    NewPage();
    return;
  }
  ColumnMaxY = std::max(ColumnMaxY, Bottom());
  if (Page->LayoutOrder == loRows) {
    // The record's cell goes on at the top of the next page; the row there
    // is its own.
    const Integer column = ColumnNo;
    ColumnTop = -1;
    NewPage();
    StartColumns();
    ColumnNo = column;
    return;
  }
  if (ColumnNo + 1 < Page->ColCount) {
    ++ColumnNo;
    CurY = ColumnTop;
    if (R->OnBeginColumn) R->OnBeginColumn(B->Band);
    return;
  }
  ColumnTop = -1;
  NewPage();
  StartColumns();
}

// A band of the lists in the page's columns: down a column and on to the
// next (loColumns), or across the columns and on to the next row (loRows).
void TfrPreparer::PlaceInColumns(vp_detail::TfrBandInfo* B, Integer AHeight) {
  if (ColumnTop < 0) StartColumns();
  if (CurY + AHeight <= Bottom()) return;
  const auto nextPage = [this] {
    ColumnTop = -1;
    NewPage();
    StartColumns();
  };
  // Columns that start too low on the page for it: the next page's.
  if (ColumnTop + AHeight > Bottom() && ColumnTop > BandsTop()) return nextPage();
  // An empty column (a row not begun) takes it whatever its height.
  if (CurY <= ColumnTop) return;
  if (Page->LayoutOrder != loRows && ColumnNo + 1 < Page->ColCount) {
    ++ColumnNo;
    CurY = ColumnTop;
    if (R->OnBeginColumn) R->OnBeginColumn(B->Band);
    return;
  }
  // The last column full, or a band the row has no room for: the next
  // page's first column or row.
  nextPage();
}

void TfrPreparer::AdvanceInColumns(Integer AHeight) {
  if (Page->LayoutOrder != loRows) {
    CurY += AHeight;
    ColumnMaxY = std::max(ColumnMaxY, CurY);
    return;
  }
  RowHeight = std::max(RowHeight, AHeight);
  ColumnMaxY = std::max(ColumnMaxY, CurY + RowHeight);
  if (++ColumnNo >= Page->ColCount) {
    ColumnNo = 0;
    CurY += RowHeight;
    RowHeight = 0;
  }
}

// The child band a band names comes right after it (a chain of children
// that comes back to a band ends after a few steps).
void TfrPreparer::ShowChild(vp_detail::TfrBandInfo* B) {
  const AnsiString name = Trim(B->View->Child);
  if (name.empty() || ChildDepth >= 16) return;
  for (auto& b : Bands)
    if (b.View->BandType == btChild && SameText(b.View->Name, name)) {
      ++ChildDepth;
      try {
        Show(&b);
      } catch (...) {
        --ChildDepth;
        throw;
      }
      --ChildDepth;
      return;
    }
}

void TfrPreparer::AddToTotal(vp_detail::TfrAccumulator& A, const AnsiString& AArg) {
  using TKind = vp_detail::TfrAccumulator::TKind;
  if (AArg.empty()) {
    ++A.Count;
    return;
  }
  Variant v = vp_detail::frCalcKnown(AArg);
  if (v.IsEmpty() || v.IsNull()) return;
  TKind kind = TKind::Number;
  double d = 0;
  if (v.IsBoolean()) {
    kind = TKind::Boolean;
    d = v.AsBoolean() ? 1 : 0;
  } else if (v.VType() == varDate) {
    kind = TKind::Date;
    d = v.AsDouble();
  } else if (VarIsNumeric(v)) {
    d = v.AsDouble();
  } else if (vp_detail::frTextNumber(VarToStr(v), d)) {
    // A text holding a number counts as that number.
    v = Variant(d);
  } else {
    if (Trim(VarToStr(v)).empty()) return;
    kind = TKind::Text;
  }
  static const char* const kKinds[] = {"", "number", "date", "text", "Boolean"};
  if (kind != TKind::Number && A.NotNumber.empty()) A.NotNumber = VarToStr(v);
  if (A.Kind == TKind::None) {
    A.Kind = kind;
  } else if (A.Kind != kind && A.Mixed.empty()) {
    A.Mixed = AnsiString(kKinds[A.Kind]) + ", " + kKinds[kind];
  }
  auto less = [kind](const Variant& a, const Variant& b) {
    return kind == TKind::Text ? AnsiCompareStr(VarToStr(a), VarToStr(b)) < 0 : a.AsDouble() < b.AsDouble();
  };
  if (A.Kind == kind) {
    if (A.Count == 0 || A.Min.IsEmpty() || less(v, A.Min)) A.Min = v;
    if (A.Count == 0 || A.Max.IsEmpty() || less(A.Max, v)) A.Max = v;
  }
  A.Sum += d;
  ++A.Count;
}

// Band APlaced is printed: the footers that total its records take it.
void TfrPreparer::Accumulate(vp_detail::TfrBandInfo* APlaced) {
  for (auto& b : Bands)
    Naming([&b] { return BandWho(b.View); }, b.View->Name, [&] { Accumulate(APlaced, b); });
}

void TfrPreparer::Accumulate(vp_detail::TfrBandInfo* APlaced, vp_detail::TfrBandInfo& AFooter) {
  // A column footer totals each column on its own.
  const AnsiString column = AFooter.Role() == btColumnFooter ? ColumnKey(CountingColumn()) : AnsiString();
  for (const vp_detail::TfrAggregate& a : AFooter.Aggregates)
    if (a.Target == APlaced) AddToTotal(Acc[{&AFooter, a.Key + column}], a.Expr);
  if (AFooter.Totals != APlaced) return;
  // A footer's cells in the cross bands total each column, and across
  // the columns.
  const bool rowTotals = !AFooter.RowAggregates.empty();
  if (CrossData && (!AFooter.CrossAggregates.empty() || rowTotals))
    ForEachCross([&](Integer k) {
      for (const AnsiString& arg : AFooter.CrossAggregates) AddToTotal(Acc[{&AFooter, CrossKey(arg, k)}], arg);
      if (rowTotals)
        for (const AnsiString& arg : AFooter.RowAggregates) AddToTotal(Acc[{&AFooter, arg + "\x02"}], arg);
    });
}

TfrDataset* TfrPreparer::OpenDataset(vp_detail::TfrBandInfo* AData, Integer& AVirtualCount) {
  const AnsiString dsName = Trim(AData->View->DataSet);
  AVirtualCount = -1;
  Integer n = 0;
  if (TryStrToInt(dsName, n)) {
    AVirtualCount = std::max<Integer>(n, 0);
    return nullptr;
  }
  TfrDataset* ds = TfrDataset::Find(dsName);
  if (!ds) RaiseNew<EfrError>(Format("Band %s: dataset \"%s\" not found", {AData->View->Name, dsName}));
  return ds;
}


void TfrPreparer::KeepFields(vp_detail::TfrKeptRecord& AInto, TfrDataset* ADataset) {
  AInto.Source = ADataset;
  AInto.Fields.clear();
  auto* db = dynamic_cast<TfrDBDataSet*>(ADataset);
  TDataSet* d = db ? db->DataSet() : nullptr;
  if (!d || !d->Active()) return;
  for (Integer i = 0; i < d->FieldCount(); ++i) {
    TField* f = d->Fields()->Fields(i);
    AInto.Fields.emplace_back(f->FieldName(), f->AsVariant());
  }
}

bool TfrPreparer::KeptField(TfrDataset* ADataset, const AnsiString& AField, Variant& AValue) const {
  if (!Using || !ADataset || Using->Source != ADataset) return false;
  for (const auto& [name, value] : Using->Fields)
    if (SameText(name, AField)) {
      AValue = value;
      return true;
    }
  return false;
}

namespace {

// Footers shown with a kept record's values; what they ask is not kept.
struct TUseKept {
  TfrPreparer* P;
  const vp_detail::TfrKeptRecord* SavedUsing;
  std::vector<vp_detail::TfrKeptRecord*> SavedRecording;
  TUseKept(TfrPreparer* AP, const vp_detail::TfrKeptRecord* AKept)
      : P(AP), SavedUsing(AP->Using), SavedRecording(std::move(AP->Recording)) {
    P->Using = AKept && AKept->Source ? AKept : nullptr;
    P->Recording.clear();
  }
  ~TUseKept() {
    P->Using = SavedUsing;
    P->Recording = std::move(SavedRecording);
  }
  TUseKept(const TUseKept&) = delete;
  TUseKept& operator=(const TUseKept&) = delete;
};

// A record being printed keeps what is asked for it.
struct TRecord {
  TfrPreparer* P;
  vp_detail::TfrKeptRecord* Kept;
  TRecord(TfrPreparer* AP, vp_detail::TfrKeptRecord* AKept) : P(AP), Kept(AKept) { P->Recording.push_back(Kept); }
  ~TRecord() {
    auto& r = P->Recording;
    r.erase(std::remove(r.begin(), r.end(), Kept), r.end());
  }
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;
};

}  // namespace

// The footers of groups AFrom .. ATo - 1, the inner one first.
void TfrPreparer::ShowGroupFooters(const std::vector<vp_detail::TfrBandInfo*>& AFooters, std::size_t AFrom,
                                   std::size_t ATo) {
  for (std::size_t g = ATo; g-- > AFrom;)
    if (g < AFooters.size()) Show(AFooters[g]);
}

void TfrPreparer::RunSection(vp_detail::TfrSection* S) {
  vp_detail::TfrBandInfo* data = S->Data;
  Integer virtualCount = -1;
  TfrDataset* ds = OpenDataset(data, virtualCount);
  const std::vector<vp_detail::TfrBandInfo*>& headers = S->GroupHeaders;
  const std::vector<vp_detail::TfrBandInfo*>& footers = S->GroupFooters;
  std::vector<AnsiString> last(headers.size());

  TKeepAlive keepDs(ds);
  TKeepAlive keepTable(TableOf(ds));
  TfrDataset* savedDs = DataSet;
  const Integer savedLine = Line, savedThrough = Through, savedCurrent = CurrentNo;
  DataSet = ds;
  if (ds) {
    ds->Init();
    ds->First();
  }
  Show(S->Header);
  Integer rec = 0;
  bool any = false;
  // The last record printed and the one being printed: the footers that
  // close a group show the last one (the dataset has gone on; a one-way
  // query or a script's dataset cannot go back).
  vp_detail::TfrKeptRecord kept, now;
  auto eof = [&] { return ds ? ds->Eof() : rec >= virtualCount; };
  while (!eof() && !R->Terminated) {
    Line = rec + 1;
    now.Clear();
    TRecord record(this, &now);
    // The first group whose condition changed closes the inner ones.
    std::size_t changed = headers.size();
    std::vector<AnsiString> cond(headers.size());
    for (std::size_t g = 0; g < headers.size(); ++g) {
      const TfrBandView* h = headers[g]->View;
      cond[g] = VarToStr(Naming([h] { return BandWho(h) + ", condition \"" + h->Condition + "\""; }, h->Name,
                                [h] { return vp_detail::frCalcKnown(h->Condition); }));
      if (changed == headers.size() && (!any || cond[g] != last[g])) changed = g;
    }
    if (changed < headers.size()) {
      if (any) {
        TUseKept use(this, &kept);
        Line = rec;
        ShowGroupFooters(footers, changed, headers.size());
        Line = rec + 1;
      }
      // The headers count the record they come before, as its band will.
      Through = S->Through + 1;
      for (std::size_t g = changed; g < headers.size(); ++g) Show(headers[g]);
    }
    last = cond;
    any = true;
    Through = ++S->Through;
    auto* db = dynamic_cast<TfrDBDataSet*>(ds);
    const Integer recNo = db && db->DataSet() && db->DataSet()->Active() ? db->DataSet()->RecNo() : -1;
    CurrentNo = recNo > 0 ? recNo : Line;
    Show(data);
    for (vp_detail::TfrSection* child : S->Children) RunSection(child);
    Line = rec + 1;
    Through = S->Through;
    KeepFields(now, ds);
    std::swap(kept, now);
    ++rec;
    if (ds) ds->Next();
  }
  // What ends the data sees its last record.
  {
    TUseKept use(this, any ? &kept : nullptr);
    if (any) ShowGroupFooters(footers, 0, headers.size());
    Show(S->Footer);
  }
  if (ds) ds->Exit();
  DataSet = savedDs;
  Line = savedLine;
  Through = savedThrough;
  CurrentNo = savedCurrent;
}

void TfrPreparer::Run(bool ACountOnly) {
  R->EMFPages()->FPages.clear();
  PageNo = 0;
  Cur = nullptr;
  Sheets.clear();
  for (Integer i = 0; i < R->Pages()->Count() && !R->Terminated; ++i) {
    Page = R->Pages()->Pages(i);
    if (Page->PageType != ptReport) continue;
    // PrintToPrevPage: the page goes on below what the one before left on
    // its last sheet, which then ends with this page's footer.
    const bool onPrevious = Cur && Page->PrintToPrevPage && Sheets.size() == 1 && Cur->Width == Page->Width &&
                            Cur->Height == Page->Height && Cur->Orientation == Page->Orientation;
    if (!onPrevious) EndPage();
    Collect();
    Acc.clear();
    ColumnTop = -1;
    ColumnNo = 0;
    LayoutCross();
    if (onPrevious && Segments == 1) {
      Show(Find(btReportTitle));
    } else {
      if (onPrevious) EndPage();
      StartPage(true);
    }
    if (R->OnManualBuild) {
      // The script lays the page out itself (TfrPage.ShowBandByName,
      // ShowBandByType, NewPage).
      R->OnManualBuild(Page);
    } else {
      for (vp_detail::TfrSection* master : Masters) RunSection(master);
      Show(Find(btReportSummary));
    }
    EndColumns();
  }
  EndPage();
  (void)ACountOnly;
}

// --- What a page asks while its bands are laid out by a script ---

void TfrPage::ShowBandByName(const AnsiString& AName) {
  TfrPreparer* p = Current;
  if (!p || p->Page != this || !p->Cur) RaiseNew<EfrError>("The page is not being prepared");
  for (auto& b : p->Bands)
    if (AnsiSameText(b.View->Name, AName)) {
      p->Show(&b);
      return;
    }
  RaiseNew<EfrError>(Format("Band \"%s\" not found", {AName}));
}

void TfrPage::ShowBandByType(TfrBandType AType) {
  TfrPreparer* p = Current;
  if (!p || p->Page != this || !p->Cur) RaiseNew<EfrError>("The page is not being prepared");
  if (vp_detail::TfrBandInfo* b = p->Find(AType)) p->Show(b);
}

void TfrPage::NewPage() {
  TfrPreparer* p = Current;
  if (!p || p->Page != this || !p->Cur) RaiseNew<EfrError>("The page is not being prepared");
  p->EndColumns();
  p->NewPage();
}

namespace {

TfrPreparer* PreparerOf(const TfrPage* APage) {
  TfrPreparer* p = Current;
  if (!p || p->Page != APage || !p->Cur) RaiseNew<EfrError>("The page is not being prepared");
  return p;
}

}  // namespace

// Columns while the page is prepared: the next column (a new page after
// the last one), with OnBeginColumn for the band that goes there.
void TfrPage::NextColumn(TfrBand* ABand) {
  TfrPreparer* p = PreparerOf(this);
  if (p->ColumnTop < 0) p->StartColumns();
  if (p->ColumnNo + 1 < std::max<Integer>(ColCount, 1)) {
    ++p->ColumnNo;
    p->CurY = p->ColumnTop;
    CurY = p->CurY;
    if (ABand && p->R->OnBeginColumn) p->R->OnBeginColumn(ABand);
    return;
  }
  p->ColumnTop = -1;
  p->NewPage();
  p->StartColumns();
  CurY = p->CurY;
}

void TfrPage::NewColumn(TfrBand* ABand) { NextColumn(ABand); }

void TfrPage::StartColumn() {
  TfrPreparer* p = PreparerOf(this);
  p->StartColumns();
}

// Rows layout: a band that is not a data band ends the row begun.
void TfrPage::StartRowsLayoutNonDataBand(TfrBand*) {
  TfrPreparer* p = PreparerOf(this);
  p->EndColumns();
  RowStarted = false;
  LastRowHeight = 0;
  CurY = p->CurY;
}

// Rows layout: the band's place goes on across the row; true when that
// ends the row and the next band starts a new one.
bool TfrPage::AdvanceRow(TfrBand* ABand) {
  TfrPreparer* p = PreparerOf(this);
  if (p->ColumnTop < 0) p->StartColumns();
  const Integer h = ABand && ABand->View ? ABand->View->dy : 0;
  p->RowHeight = std::max(p->RowHeight, h);
  LastRowHeight = p->RowHeight;
  RowStarted = true;
  if (++p->ColumnNo < std::max<Integer>(ColCount, 1)) return false;
  p->ColumnNo = 0;
  p->CurY += p->RowHeight;
  p->ColumnMaxY = std::max(p->ColumnMaxY, p->CurY);
  p->RowHeight = 0;
  RowStarted = false;
  CurY = p->CurY;
  return true;
}

// The copy of a view on the sheet being prepared now (the last one of that
// name); nil outside preparing.
TfrObject* TfrPage::FindRTObject(const AnsiString& AName) const {
  TfrPreparer* p = Current;
  if (!p || p->Page != this || !p->Cur) return nullptr;
  for (auto it = p->Cur->Views.rbegin(); it != p->Cur->Views.rend(); ++it)
    if (AnsiSameText((*it)->Name, AName)) return it->get();
  return nullptr;
}

// --- What the parser asks ---

namespace {

const char* const kOtherNames[] = {"PAGE#",   "DATE",     "TIME",    "LINE#",
                                   "LINETHROUGH#", "COLUMN#", "CURRENT#", "TOTALPAGES"};

// A variable of the report's dictionary: what its value stands for, or the
// expression of its line in Variables.  Variables that name each other
// end in an error, not in a stack overflow.
bool ReportVariable(TfrReport* AReport, const AnsiString& AName, Variant& AValue) {
  static int depth = 0;
  if (TfrValue* v = AReport->Values()->FindVariable(AName)) {
    switch (v->Typ) {
      case vtDBField: {
        if (TDataSet* d = v->DSet()) {
          if (TField* f = d->FindField(v->Field)) {
            AValue = f->Value();
            return true;
          }
          return false;
        }
        TfrDataset* ds = TfrDataset::Find(v->DataSet);
        return ds && ds->GetFieldValue(v->Field, AValue);
      }
      case vtOther:
        if (v->OtherKind >= 0 && v->OtherKind < static_cast<Integer>(std::size(kOtherNames))) {
          AValue = vp_detail::frResolveVariable(kOtherNames[v->OtherKind]);
          return true;
        }
        return false;
      case vtFRVar: {
        const Integer i = frVariables()->IndexOf(AName);
        if (i < 0) return false;
        AValue = frVariables()->Value(i);
        return true;
      }
      default:
        break;
    }
  }
  const Integer i = AReport->FindVariable(AName);
  if (i < 0) return false;
  const AnsiString line = AReport->Variables()->Strings(i);
  const std::size_t eq = line.find('=');
  const AnsiString expr = eq == AnsiString::npos ? AnsiString() : Trim(line.substr(eq + 1));
  if (expr.empty()) return false;
  if (depth >= 32) RaiseNew<EfrError>(Format("Variable \"%s\": the variables name each other", {AName}));
  ++depth;
  try {
    AValue = frParser()->Calc(expr);
  } catch (...) {
    --depth;
    throw;
  }
  --depth;
  return true;
}

// A field of ADataset's record, or of the record kept for the footers
// being shown.
bool FieldValue(const TfrPreparer* P, TfrDataset* ADataset, const AnsiString& AField, Variant& AValue) {
  if (P && P->KeptField(ADataset, AField, AValue)) return true;
  return ADataset->GetFieldValue(AField, AValue);
}

}  // namespace

namespace vp_detail {

bool frPreparing() { return Current != nullptr; }

Variant frResolveVariable(const AnsiString& AName, TfrNameState* AState) {
  TfrPreparer* p = Current;
  Variant value;
  bool known = false, fieldMissing = false;
  if (AState) *AState = TfrNameState::Known;
  const AnsiString up = UpperCase(AName);
  if (p) {
    if (up == "PAGE#") {
      value = Variant(p->SheetNo());
      known = true;
    } else if (up == "TOTALPAGES") {
      p->AskedTotal = true;
      value = Variant(p->TotalPages);
      known = true;
    } else if (up == "LINE#") {
      value = Variant(p->Line);
      known = true;
    } else if (up == "LINETHROUGH#") {
      value = Variant(p->Through);
      known = true;
    } else if (up == "CURRENT#") {
      value = Variant(p->CurrentNo);
      known = true;
    } else if (up == "COLUMN#") {
      value = Variant(p->ColumnOfBand >= 0 ? p->ColumnOfBand + 1 : p->ColumnTop >= 0 ? p->ColumnNo + 1 : 1);
      known = true;
    }
  }
  // The day and the time of day as date-times: a view's format shows them,
  // and DATE + 1 is the next day.
  if (!known && up == "DATE") {
    value = Variant::FromDate(Date());
    known = true;
  } else if (!known && up == "TIME") {
    value = Variant::FromDate(Time());
    known = true;
  }
  if (!known) {
    // DataSet."Field" or a field of the band's dataset.
    const std::size_t dot = AName.find('.');
    if (dot != AnsiString::npos) {
      const AnsiString dsName = AName.substr(0, dot), field = AName.substr(dot + 1);
      TfrDataset* ds = TfrDataset::Find(dsName);
      for (TfrDataset* active : {p ? p->CrossDs : nullptr, p ? p->DataSet : nullptr}) {
        if (ds || !active) continue;
        if (auto* db = dynamic_cast<TfrDBDataSet*>(active);
            db && db->DataSet() && SameText(db->DataSet()->Name(), dsName))
          ds = db;
      }
      if (ds) {
        known = FieldValue(p, ds, field, value);
        auto* db = dynamic_cast<TfrDBDataSet*>(ds);
        fieldMissing = !known && db && db->LacksField(field);
      }
    }
    // In a cross cell the cross band's fields come first.
    if (!known && p && p->CrossDs) known = FieldValue(p, p->CrossDs, AName, value);
    if (!known && p && p->DataSet) known = FieldValue(p, p->DataSet, AName, value);
  }
  TfrReport* report = CurReport();
  if (!known && report) known = ReportVariable(report, AName, value);
  if (!known) {
    const Integer i = frVariables()->IndexOf(AName);
    if (i >= 0) {
      value = frVariables()->Value(i);
      known = true;
    }
  }
  if (report && report->OnGetValue) {
    // What the script gives for a name nothing else knows belongs to its
    // record (a user dataset's fields): a footer shown after the dataset
    // has gone on gets the last printed record's answer.
    if (!known && p && p->Using) {
      auto it = p->Using->Given.find(up);
      if (it != p->Using->Given.end()) {
        if (AState && it->second.IsEmpty()) *AState = TfrNameState::Unknown;
        return it->second;
      }
    }
    report->OnGetValue(AName, value);
    if (!known && p)
      for (vp_detail::TfrKeptRecord* k : p->Recording) k->Given[up] = value;
    known = known || !value.IsEmpty();
  }
  // A variable of the report's dictionary that stands for nothing
  // (vtNotAssigned, a line without an expression) is empty.
  if (!known && report && (report->FindVariable(AName) >= 0 || report->Values()->FindVariable(AName))) {
    value = Variant("");
    known = true;
  }
  if (!known && AState) *AState = fieldMissing ? TfrNameState::FieldMissing : TfrNameState::Unknown;
  return value;
}

bool frAggregate(const AnsiString& AName, const std::vector<AnsiString>& AArgs, Variant& AResult) {
  const bool count = AName == "COUNT";
  if (!count && AName != "SUM" && AName != "AVG" && AName != "MIN" && AName != "MAX") return false;
  TfrPreparer* p = Current;
  const AnsiString arg = AArgs.empty() ? AnsiString() : AArgs[0];
  vp_detail::TfrAccumulator a;
  if (p && p->Printing) {
    AnsiString key = p->CrossColumn >= 0   ? TfrPreparer::CrossKey(arg, p->CrossColumn)
                     : p->CrossColumn == -2 ? arg + "\x02"
                                            : p->ResolveAggregate(p->Printing, AName, AArgs).Key;
    if (p->ColumnOfBand >= 0 && p->Printing->Role() == btColumnFooter)
      key += TfrPreparer::ColumnKey(p->ColumnOfBand);
    auto it = p->Acc.find({p->Printing, key});
    if (it != p->Acc.end()) a = it->second;
  }
  // SUM and AVG add numbers (and texts that hold one); MIN and MAX compare
  // values of one kind and give one of them (a date stays a date).
  const AnsiString call = AName + "(" + arg + ")";
  if (count) {
    AResult = Variant(a.Count);
  } else if (AName == "SUM" || AName == "AVG") {
    if (!a.NotNumber.empty())
      RaiseNew<EfrError>(Format("%s: \"%s\" is not a number", {call, a.NotNumber}));
    AResult = AName == "SUM" ? Variant(a.Sum) : Variant(a.Count ? a.Sum / a.Count : 0.0);
  } else {
    if (!a.Mixed.empty()) RaiseNew<EfrError>(Format("%s: values of different kinds (%s)", {call, a.Mixed}));
    // Over no values there is none: nothing is shown.
    AResult = AName == "MIN" ? a.Min : a.Max;
  }
  return true;
}

bool frUserFunction(const AnsiString& AName, const Variant& p1, const Variant& p2, const Variant& p3,
                    Variant& AResult) {
  TfrReport* r = CurReport();
  if (!r || !r->OnUserFunction) return false;
  AResult = Variant();
  r->OnUserFunction(AName, p1, p2, p3, AResult);
  return true;
}

}  // namespace vp_detail

namespace {

TfrReport* CurrentReport = nullptr;

// The records the datasets under the live dataset components stand on
// (all of them, or those whose walks start there: rbCurrent), kept to go
// back to.
class TKeptPlaces {
 public:
  enum TWhich { None, All, Starts };
  explicit TKeptPlaces(TWhich AWhich) {
    if (AWhich == None) return;
    for (TfrDataset* d : vp_detail::frLiveDatasets())
      if (auto* db = dynamic_cast<TfrDBDataSet*>(d); db && db->DataSet() && db->DataSet()->Active() &&
                                                     (AWhich == All || db->RangeBegin == rbCurrent))
        if (TBookmark mark = db->DataSet()->GetBookmark(); !mark.empty())
          FPlaces.push_back({db->DataSet(), std::move(mark)});
  }
  void Restore() {
    for (auto& [dataset, mark] : FPlaces) {
      if (!IsLiveObject(dataset) || !dataset->Active()) continue;
      try {
        dataset->GotoBookmark(mark);
      } catch (...) {
        // A record gone meanwhile (deleted by a handler) leaves the dataset where it is.
      }
    }
  }
  TKeptPlaces(const TKeptPlaces&) = delete;
  TKeptPlaces& operator=(const TKeptPlaces&) = delete;

 private:
  std::vector<std::pair<TDataSet*, TBookmark>> FPlaces;
};

// Puts the datasets back when it goes.
struct TRestorePlaces {
  TKeptPlaces Places;
  explicit TRestorePlaces(bool AKeep) : Places(AKeep ? TKeptPlaces::All : TKeptPlaces::None) {}
  ~TRestorePlaces() { Places.Restore(); }
};

}  // namespace

TfrReport* CurReport() { return CurrentReport; }

void TfrReport::GetVariableValue(const AnsiString& AName, Variant& AValue) {
  TfrReport* saved = CurrentReport;
  CurrentReport = this;
  try {
    AValue = vp_detail::frResolveVariable(AName);
  } catch (...) {
    CurrentReport = saved;
    throw;
  }
  CurrentReport = saved;
}

bool TfrReport::PrepareReport() {
  if (Current) RaiseNew<EfrError>("A report is being prepared already");
  Terminated = false;
  // A text, a script or a variable that names the page count asks for the
  // counting pass first; whatever else asks for it while the pages are made
  // (an event's script, a variable's value) has them made again.
  bool twoPasses = DoublePass || UpperCase(FVariables->Text()).find("TOTALPAGES") != AnsiString::npos;
  for (Integer i = 0; i < FPages->Count() && !twoPasses; ++i) {
    TfrPage* page = FPages->Pages(i);
    for (Integer n = 0; n < page->Count() && !twoPasses; ++n) {
      TfrView* v = page->Objects(n);
      if (UpperCase(v->Memo()->Text()).find("TOTALPAGES") != AnsiString::npos ||
          UpperCase(v->Script()->Text()).find("TOTALPAGES") != AnsiString::npos)
        twoPasses = true;
    }
  }
  TfrPreparer preparer(this);
  TfrReport* savedReport = CurrentReport;
  Current = &preparer;
  CurrentReport = this;
  // The report stays while it is prepared (a script's Free is refused).
  struct TRestore {
    TfrReport* Report;
    TfrReport* Saved;
    bool WasOwned;
    ~TRestore() {
      Current = nullptr;
      CurrentReport = Saved;
      Report->SetOwnedElsewhere(WasOwned);
    }
  } restore{this, savedReport, OwnedElsewhere()};
  SetOwnedElsewhere(true);
  // roSaveAndRestoreBookmarks: every open dataset of the report's dataset
  // components is back on its record when the pages are made.
  TRestorePlaces places(Options.Contains(roSaveAndRestoreBookmarks));
  // Each pass starts the rbCurrent walks from the same records.
  TKeptPlaces starts(TKeptPlaces::Starts);
  if (OnBeginDoc) OnBeginDoc();
  if (twoPasses) {
    FinalPass = false;
    preparer.Run(true);
    preparer.TotalPages = preparer.PageNo;
    starts.Restore();
  }
  FinalPass = true;
  preparer.AskedTotal = false;
  preparer.Run(false);
  if (!twoPasses && preparer.AskedTotal && !Terminated) {
    preparer.TotalPages = preparer.PageNo;
    starts.Restore();
    preparer.Run(false);
  }
  preparer.TotalPages = preparer.PageNo;
  if (OnEndDoc) OnEndDoc();
  return !Terminated;
}
