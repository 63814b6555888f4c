// Preparing a report: the bands placed on the sheets of each page (the
// page's headers and footers, stretched bands cut over pages, columns
// down and across the page), and what a page's script asks while it lays
// the bands out itself.
#include "platform/report/prepare_internal.h"

using vp_detail::BandWho;
using vp_detail::frCurrentPreparer;
using vp_detail::IsFooter;
using vp_detail::Naming;
using vp_detail::TableOf;
using vp_detail::TKeepAlive;
using vp_detail::ViewWho;

static bool BandShown(vp_detail::TfrBandInfo* B);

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
    explicit TPrinting(vp_detail::TfrBandInfo* AB) : Saved(frCurrentPreparer ? std::exchange(frCurrentPreparer->Printing, AB) : nullptr) {}
    ~TPrinting() {
      if (frCurrentPreparer) frCurrentPreparer->Printing = Saved;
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

// --- What a page asks while its bands are laid out by a script ---

void TfrPage::ShowBandByName(const AnsiString& AName) {
  TfrPreparer* p = frCurrentPreparer;
  if (!p || p->Page != this || !p->Cur) RaiseNew<EfrError>("The page is not being prepared");
  for (auto& b : p->Bands)
    if (AnsiSameText(b.View->Name, AName)) {
      p->Show(&b);
      return;
    }
  RaiseNew<EfrError>(Format("Band \"%s\" not found", {AName}));
}

void TfrPage::ShowBandByType(TfrBandType AType) {
  TfrPreparer* p = frCurrentPreparer;
  if (!p || p->Page != this || !p->Cur) RaiseNew<EfrError>("The page is not being prepared");
  if (vp_detail::TfrBandInfo* b = p->Find(AType)) p->Show(b);
}

void TfrPage::NewPage() {
  TfrPreparer* p = frCurrentPreparer;
  if (!p || p->Page != this || !p->Cur) RaiseNew<EfrError>("The page is not being prepared");
  p->EndColumns();
  p->NewPage();
}

namespace {

TfrPreparer* PreparerOf(const TfrPage* APage) {
  TfrPreparer* p = frCurrentPreparer;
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
  TfrPreparer* p = frCurrentPreparer;
  if (!p || p->Page != this || !p->Cur) return nullptr;
  for (auto it = p->Cur->Views.rbegin(); it != p->Cur->Views.rend(); ++it)
    if (AnsiSameText((*it)->Name, AName)) return it->get();
  return nullptr;
}
