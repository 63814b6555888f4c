// Preparing a report: the bands of each design page are laid out page after
// page (title, page header and footer, master header, data and footer,
// group headers and footers, summary), the memo texts calculated, the
// result kept in the report's prepared pages.
#include "platform/report/prepare_internal.h"

using vp_detail::BandWho;
using vp_detail::frCurrentPreparer;
using vp_detail::IsFooter;
using vp_detail::Naming;
using vp_detail::TableOf;
using vp_detail::TKeepAlive;
using vp_detail::ViewWho;

namespace vp_detail {

TfrPreparer* frCurrentPreparer = nullptr;

}  // namespace vp_detail

namespace {

// Cross columns a page may get.
constexpr Integer kMaxCrossColumns = 1000;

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

[[noreturn]] void CannotPrint(const TfrBandView* V, const AnsiString& AWhy) {
  RaiseNew<EfrError>(Format("Band \"%s\" (%s) cannot be printed: %s", {V->Name, BandTypeName(V->BandType), AWhy}));
}

}  // namespace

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
  CollectAggregates();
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
  if (frCurrentPreparer) RaiseNew<EfrError>("A report is being prepared already");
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
  frCurrentPreparer = &preparer;
  CurrentReport = this;
  // The report stays while it is prepared (a script's Free is refused).
  struct TRestore {
    TfrReport* Report;
    TfrReport* Saved;
    bool WasOwned;
    ~TRestore() {
      frCurrentPreparer = nullptr;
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
