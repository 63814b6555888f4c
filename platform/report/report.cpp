// The report model: objects, views, pages, prepared pages, datasets,
// variables and the function libraries' table.
#include "platform/report/report.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dataset/db.h"
#include "platform/report/addin.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(EfrError)
VP_IMPLEMENT_CLASS(TfrMemoStrings)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrObject)
VP_IMPLEMENT_CLASS(TfrScriptStrings)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrView)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrRect)
VP_IMPLEMENT_CLASS(TfrPage)
VP_IMPLEMENT_CLASS(TfrPageReport)
VP_IMPLEMENT_CLASS(TfrPages)
VP_IMPLEMENT_CLASS(TfrEMFPages)
VP_IMPLEMENT_CLASS(TfrDataset)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrDBDataSet)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrUserDataset)
VP_IMPLEMENT_CLASS(TfrVariables)
VP_IMPLEMENT_CLASS(TfrValue)
VP_IMPLEMENT_CLASS(TfrValues)
VP_IMPLEMENT_CLASS(TfrCompositeReport)
VP_IMPLEMENT_CLASS(TfrDesigner)
VP_IMPLEMENT_CLASS(TfrShapeObject)
VP_IMPLEMENT_CLASS(TfrCheckBoxObject)
VP_IMPLEMENT_CLASS(TfrRoundRectObject)
VP_IMPLEMENT_CLASS(TfrParser)
VP_IMPLEMENT_CLASS(TfrFunctionLibrary)
VP_IMPLEMENT_CLASS(TfrBand)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrReport)

namespace {

// What changes the pages or the prepared pages of a report waits until no
// report is being prepared (the preparing walks them).
void CheckNotPreparing() {
  if (vp_detail::frPreparing()) RaiseNew<EfrError>("The report is being prepared: its pages cannot change now");
}

const char* const kBandTypeNames[] = {"btReportTitle",
                                      "btReportSummary",
                                      "btPageHeader",
                                      "btPageFooter",
                                      "btMasterHeader",
                                      "btMasterData",
                                      "btMasterFooter",
                                      "btDetailHeader",
                                      "btDetailData",
                                      "btDetailFooter",
                                      "btSubDetailHeader",
                                      "btSubDetailData",
                                      "btSubDetailFooter",
                                      "btOverlay",
                                      "btColumnHeader",
                                      "btColumnFooter",
                                      "btGroupHeader",
                                      "btGroupFooter",
                                      "btCrossHeader",
                                      "btCrossData",
                                      "btCrossFooter",
                                      "btChild",
                                      "btNone"};

}  // namespace

AnsiString BandTypeName(TfrBandType AType) {
  const auto i = static_cast<std::size_t>(AType);
  return i < std::size(kBandTypeNames) ? kBandTypeNames[i] : "btNone";
}

bool BandTypeFromName(const AnsiString& AName, TfrBandType& AType) {
  for (std::size_t i = 0; i < std::size(kBandTypeNames); ++i)
    if (SameText(AName, kBandTypeNames[i])) {
      AType = static_cast<TfrBandType>(i);
      return true;
    }
  return false;
}

// --- Objects and views ---

TfrObject::TfrObject() : FMemo(new TfrMemoStrings()) {
  static Integer lastID = 0;
  ID = ++lastID;
  FMemo->SetOwnedElsewhere(true);
}

void TfrObject::Publish(TPublisher& P) {
  P.Field("Name", &TfrObject::Name);
  P.Field("Left", &TfrObject::x);
  P.Field("Top", &TfrObject::y);
  P.Field("Width", &TfrObject::dx);
  P.Field("Height", &TfrObject::dy);
  P.Field("Visible", &TfrObject::Visible);
}

void TfrObject::BeforeDestruction() {
  FreeObject(std::exchange(FMemo, nullptr));
  inherited::BeforeDestruction();
}

TfrObject* TfrObject::CreateCopy() const {
  auto* copy = static_cast<TfrObject*>(ClassType()->NewInstance());
  copy->AssignFrom(this);
  return copy;
}

void TfrObject::AssignFrom(const TfrObject* AFrom) {
  if (!AFrom) return;
  Name = AFrom->Name;
  x = AFrom->x;
  y = AFrom->y;
  dx = AFrom->dx;
  dy = AFrom->dy;
  Visible = AFrom->Visible;
  FMemo->Assign(AFrom->FMemo);
}

TfrView::TfrView(TfrPage* APage) : FScript(new TfrScriptStrings()) {
  FScript->SetOwnedElsewhere(true);
  if (APage) APage->Add(this);
}

void TfrView::Publish(TPublisher& P) { P.Property("Script", &TfrView::Script, &TfrView::SetScript); }

void TfrView::BeforeDestruction() {
  FreeObject(std::exchange(FScript, nullptr));
  inherited::BeforeDestruction();
}

namespace {

// A view's values as its Exchange names them, in its order: one list of a
// kind's values serves its files and its copies.
struct TFieldValue {
  const char* Path = "";
  AnsiString Text;
  Int64 Number = 0;
  double Float = 0;
  TfrFrameBorders Borders;
};

// Takes the values from a view.
class TFieldsOut final : public vp_detail::TfrFileFields {
 public:
  explicit TFieldsOut(std::vector<TFieldValue>& AValues) : V(AValues) {}
  bool Reading() const override { return false; }
  void Str(const char* APath, AnsiString& AValue, bool) override { Add(APath).Text = AValue; }
  void Int(const char* APath, Integer& AValue, Integer, Integer, bool) override { Num(APath, AValue); }
  void Bool(const char* APath, bool& AValue, bool) override { Num(APath, AValue); }
  void Float(const char* APath, double& AValue) override { Add(APath).Float = AValue; }
  void Color(const char* APath, TColor& AValue) override { Num(APath, AValue); }
  void Enum(const char* APath, Integer& AValue, const char* const*, Integer, bool) override { Num(APath, AValue); }
  void Borders(const char* APath, TfrFrameBorders& AValue) override { Add(APath).Borders = AValue; }
  void BandType(const char* APath, TfrBandType& AValue) override { Num(APath, static_cast<Int64>(AValue)); }
  void Bytes(const char* APath, AnsiString& AValue) override { Add(APath).Text = AValue; }
  void Child(const char* APath, AnsiString& AName) override { Add(APath).Text = AName; }
  // An add-in view copies its own values (its AssignFrom).
  void AddIn(TfrAddInView*) override {}
  bool Prepared() const override { return true; }
  bool Copying() const override { return true; }
  [[noreturn]] void Fail(const AnsiString& APath, const AnsiString& AWhat) const override {
    RaiseNew<EfrError>(Format("Copying a view: %s: %s", {APath, AWhat}));
  }

 private:
  TFieldValue& Add(const char* APath) {
    V.emplace_back();
    V.back().Path = APath;
    return V.back();
  }
  void Num(const char* APath, Int64 AValue) { Add(APath).Number = AValue; }
  std::vector<TFieldValue>& V;
};

// Gives them to a view of the same kind, or of a kind that shares a part
// of its values (a value the other kind has not stays).
class TFieldsIn final : public vp_detail::TfrFileFields {
 public:
  explicit TFieldsIn(const std::vector<TFieldValue>& AValues) : V(AValues) {}
  bool Reading() const override { return true; }
  void Str(const char* APath, AnsiString& AValue, bool) override {
    if (const TFieldValue* f = Next(APath)) AValue = f->Text;
  }
  void Int(const char* APath, Integer& AValue, Integer, Integer, bool) override { Num(APath, AValue); }
  void Bool(const char* APath, bool& AValue, bool) override {
    if (const TFieldValue* f = Next(APath)) AValue = f->Number != 0;
  }
  void Float(const char* APath, double& AValue) override {
    if (const TFieldValue* f = Next(APath)) AValue = f->Float;
  }
  void Color(const char* APath, TColor& AValue) override { Num(APath, AValue); }
  void Enum(const char* APath, Integer& AValue, const char* const*, Integer, bool) override { Num(APath, AValue); }
  void Borders(const char* APath, TfrFrameBorders& AValue) override {
    if (const TFieldValue* f = Next(APath)) AValue = f->Borders;
  }
  void BandType(const char* APath, TfrBandType& AValue) override {
    if (const TFieldValue* f = Next(APath)) AValue = static_cast<TfrBandType>(f->Number);
  }
  void Bytes(const char* APath, AnsiString& AValue) override { Str(APath, AValue, false); }
  void Child(const char* APath, AnsiString& AName) override { Str(APath, AName, false); }
  void AddIn(TfrAddInView*) override {}
  bool Prepared() const override { return true; }
  bool Copying() const override { return true; }
  [[noreturn]] void Fail(const AnsiString& APath, const AnsiString& AWhat) const override {
    RaiseNew<EfrError>(Format("Copying a view: %s: %s", {APath, AWhat}));
  }

 private:
  template <class T>
  void Num(const char* APath, T& AValue) {
    if (const TFieldValue* f = Next(APath)) AValue = static_cast<T>(f->Number);
  }
  // The value of that path: the next one, or one further on (the other
  // kind's own values passed over); nil when the other kind has none.
  const TFieldValue* Next(const char* APath) {
    for (std::size_t i = FAt; i < V.size(); ++i)
      if (V[i].Path == APath || std::strcmp(V[i].Path, APath) == 0) {
        FAt = i + 1;
        return &V[i];
      }
    return nullptr;
  }
  const std::vector<TFieldValue>& V;
  std::size_t FAt = 0;
};

}  // namespace

// A view's values are those its Exchange names (files and copies alike).
void TfrView::AssignFrom(const TfrObject* AFrom) {
  const auto* v = dynamic_cast<const TfrView*>(AFrom);
  if (!v) {
    inherited::AssignFrom(AFrom);
    return;
  }
  std::vector<TFieldValue> values;
  values.reserve(32);
  TFieldsOut out(values);
  // Exchange only reads a view that gives its values.
  const_cast<TfrView*>(v)->Exchange(out);
  TFieldsIn in(values);
  Exchange(in);
  Memo()->Assign(v->Memo());
  FScript->Assign(v->FScript);
}

// The script, then the texts of the report's expressions, then the
// report's OnEnterRect.
bool TfrView::Prepare() {
  frRunScript(this, Memo());
  vp_detail::frCalcTexts(this);
  if (TfrReport* report = CurReport(); report && report->OnEnterRect) report->OnEnterRect(Memo(), this);
  return false;
}

// Its fill; its frame.
void TfrView::Draw(vp_detail::TfrDrawTarget& T) const {
  if (FillColor != clNone) {
    T.NewPath();
    T.Rectangle(x, y, dx, dy);
    T.Fill(FillColor);
  }
  T.Frame(this);
}

namespace {

// The engine's own kinds of view, made by their class names: a new kind is
// its file (memoview.cpp ...) and a row here.
const std::vector<TClass>& ViewKinds() {
  static const std::vector<TClass> kinds{
      TfrMemoView::StaticClass(),     TfrBandView::StaticClass(),     TfrPictureView::StaticClass(),
      TfrShapeView::StaticClass(),    TfrLineView::StaticClass(),     TfrCheckBoxView::StaticClass(),
      TfrRoundRectView::StaticClass()};
  return kinds;
}

}  // namespace

TfrView* frCreateViewByName(const AnsiString& AClassName, TfrPage* APage) {
  TfrView* v = nullptr;
  for (TClass kind : ViewKinds())
    if (SameText(AClassName, kind->ClassName)) {
      v = static_cast<TfrView*>(kind->NewInstance());
      break;
    }
  if (!v) v = vp_detail::frCreateAddInView(AClassName);
  if (v && APage) APage->Add(v);
  return v;
}

// --- Pages ---

namespace {

// Paper sizes by number, in tenths of a millimetre.
struct TPaper {
  Integer Number, Width, Height;
};
constexpr TPaper kPapers[] = {{9, 2100, 2970}, {8, 2970, 4200}, {11, 1480, 2100},
                              {1, 2159, 2794}, {5, 2159, 3556}, {13, 1820, 2570}};

}  // namespace

Integer vp_detail::frPaperCount() { return static_cast<Integer>(std::size(kPapers)); }

namespace {

Integer TenthsToPixels(Integer ATenths) { return static_cast<Integer>(ATenths * 96.0 / 254.0 + 0.5); }

}  // namespace

void TfrRect::Publish(TPublisher& P) {
  P.Field("Left", &TfrRect::Left);
  P.Field("Top", &TfrRect::Top);
  P.Field("Right", &TfrRect::Right);
  P.Field("Bottom", &TfrRect::Bottom);
}

TfrPage::TfrPage(Integer ASize, Integer AWidth, Integer AHeight, TPrinterOrientation AOr) : Margins(new TfrRect()) {
  Margins->SetOwnedElsewhere(true);
  InitPage(ASize, AWidth, AHeight, AOr);
}

void TfrPage::InitPage(Integer ASize, Integer AWidth, Integer AHeight, TPrinterOrientation AOr) {
  const Integer m = TenthsToPixels(100);
  Margins->Left = Margins->Top = Margins->Right = Margins->Bottom = m;
  ChangePaper(ASize, AWidth, AHeight, AOr);
}

void TfrPage::CreatePage() {
  TfrPrinter* prn = Prn();
  InitPage(prn->PaperSize, prn->PaperWidth, prn->PaperHeight, prn->Orientation);
}

Integer TfrPage::FindObjectByID(Integer AID) const {
  for (std::size_t i = 0; i < FObjects.size(); ++i)
    if (FObjects[i]->ID == AID) return static_cast<Integer>(i);
  return -1;
}

void TfrPage::ChangePaper(Integer ASize, Integer AWidth, Integer AHeight, TPrinterOrientation AOr) {
  Integer w = AWidth, h = AHeight;
  bool known = false;
  for (const TPaper& p : kPapers)
    if (p.Number == ASize) {
      w = p.Width;
      h = p.Height;
      known = true;
    }
  if (!known && (w <= 0 || h <= 0)) {
    ASize = 9;
    w = 2100;
    h = 2970;
  }
  pgSize = ASize;
  Orientation = AOr;
  Width = TenthsToPixels(w);
  Height = TenthsToPixels(h);
  if (AOr == poLandscape || AOr == poReverseLandscape) std::swap(Width, Height);
}

void TfrPage::BeforeDestruction() {
  Clear();
  Margins->Free();
  inherited::BeforeDestruction();
}

void TfrPage::Clear() {
  if (!FObjects.empty()) CheckNotPreparing();
  std::vector<TfrView*> views;
  views.swap(FObjects);
  for (TfrView* v : views) v->Free();
}

void TfrPage::Delete(Integer AIndex) {
  CheckNotPreparing();
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
  TfrView* v = FObjects[AIndex];
  FObjects.erase(FObjects.begin() + AIndex);
  v->Free();
}

TfrView* TfrPage::Objects(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
  return FObjects[AIndex];
}

void TfrPage::Add(TfrView* AView) {
  if (!AView || std::find(FObjects.begin(), FObjects.end(), AView) != FObjects.end()) return;
  AView->Parent = this;
  AView->SetOwnedElsewhere(true);
  FObjects.push_back(AView);
}

TfrObject* TfrPage::FindObject(const AnsiString& AName) const {
  for (TfrView* v : FObjects)
    if (SameText(v->Name, AName)) return v;
  return nullptr;
}

void TfrPages::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

void TfrPages::Clear() {
  if (!FPages.empty()) CheckNotPreparing();
  std::vector<TfrPage*> pages;
  pages.swap(FPages);
  for (TfrPage* p : pages) p->Free();
}

void TfrPages::Add(const AnsiString& AClassName) {
  if (!AClassName.empty() && !SameText(AClassName, "TfrPageReport"))
    RaiseNew<EfrError>(Format("Unknown page class \"%s\"", {AClassName}));
  CheckNotPreparing();
  auto* page = new TfrPageReport();
  page->SetOwnedElsewhere(true);
  page->Name = "Page" + IntToStr(Count() + 1);
  FPages.push_back(page);
}

void TfrPages::Delete(Integer AIndex) {
  CheckNotPreparing();
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
  TfrPage* p = FPages[AIndex];
  FPages.erase(FPages.begin() + AIndex);
  p->Free();
}

TfrPage* TfrPages::Pages(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
  return FPages[AIndex];
}

TfrPage* TfrPages::PageByName(const AnsiString& AName) const {
  for (TfrPage* p : FPages)
    if (SameText(p->Name, AName)) return p;
  return nullptr;
}

// --- Prepared pages ---

void TfrEMFPages::Clear() {
  CheckNotPreparing();
  FPages.clear();
}

TfrPreparedPage& TfrEMFPages::AddEmpty(Integer AWidth, Integer AHeight, TPrinterOrientation AOr) {
  auto page = std::make_unique<TfrPreparedPage>();
  page->Width = AWidth;
  page->Height = AHeight;
  page->Orientation = AOr;
  FPages.push_back(std::move(page));
  return *FPages.back();
}

void TfrEMFPages::Add(TfrPage* APage) { Insert(Count(), APage); }

void TfrEMFPages::Insert(Integer AIndex, TfrPage* APage) {
  CheckNotPreparing();
  if (AIndex < 0 || AIndex > Count()) RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
  auto page = std::make_unique<TfrPreparedPage>();
  if (APage) {
    page->Width = APage->Width;
    page->Height = APage->Height;
    page->Orientation = APage->Orientation;
  }
  FPages.insert(FPages.begin() + AIndex, std::move(page));
}

void TfrEMFPages::Delete(Integer AIndex) {
  CheckNotPreparing();
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
  FPages.erase(FPages.begin() + AIndex);
}

TfrPreparedPage& TfrEMFPages::Pages(Integer AIndex) {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
  return *FPages[AIndex];
}

// --- Datasets ---

namespace {

std::vector<TfrDataset*>& LiveDatasets() {
  static std::vector<TfrDataset*> list;
  return list;
}

}  // namespace

TfrDataset::TfrDataset(TComponent* AOwner) : TComponent(AOwner) { LiveDatasets().push_back(this); }

void TfrDataset::BeforeDestruction() {
  auto& list = LiveDatasets();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  inherited::BeforeDestruction();
}

TfrDataset* TfrDataset::Find(const AnsiString& AName) {
  if (AName.empty()) return nullptr;
  for (TfrDataset* d : LiveDatasets())
    if (SameText(d->Name(), AName)) return d;
  return nullptr;
}

std::vector<TfrDataset*> vp_detail::frLiveDatasets() { return LiveDatasets(); }

void TfrDataset::First() { FRecNo = 0; }
void TfrDataset::Next() { ++FRecNo; }
bool TfrDataset::Eof() {
  if (RangeEnd == reCount) return FRecNo >= RangeEndCount;
  return RangeEnd == reCurrent && FRecNo >= 1;
}

void TfrDBDataSet::SetDataSet(TDataSet* AValue) {
  if (FDataSet == AValue) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = AValue;
  if (FDataSet) FDataSet->FreeNotification(this);
}

void TfrDBDataSet::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

// The record current when the walk begins is kept (by its bookmark, or
// its number where the dataset has no bookmarks) for rbCurrent and
// reCurrent.
void TfrDBDataSet::Init() {
  if (FDataSet && !FDataSet->Active()) FDataSet->Open();
  FStart.clear();
  FStartRecNo = -1;
  FPastRange = false;
  if (!FDataSet || !FDataSet->Active()) return;
  FStart = FDataSet->GetBookmark();
  FStartRecNo = FDataSet->RecNo();
}

void TfrDBDataSet::First() {
  inherited::First();
  FPastRange = false;
  if (FDataSet && RangeBegin == rbFirst) FDataSet->First();
}

bool TfrDBDataSet::AtStartRecord() {
  if (!FDataSet || !FDataSet->Active()) return false;
  if (!FStart.empty() && FDataSet->BookmarkAvailable())
    return FDataSet->CompareBookmarks(FDataSet->GetBookmark(), FStart) == 0;
  return FStartRecNo >= 0 && FDataSet->RecNo() == FStartRecNo;
}

void TfrDBDataSet::Next() {
  inherited::Next();
  // reCurrent: the record the walk began on is its last.
  if (RangeEnd == reCurrent && AtStartRecord()) {
    FPastRange = true;
    return;
  }
  if (FDataSet) FDataSet->Next();
}

bool TfrDBDataSet::Eof() {
  if (!FDataSet || !FDataSet->Active()) return true;
  if (RangeEnd == reCount && FRecNo >= RangeEndCount) return true;
  if (FPastRange) return true;
  return FDataSet->Eof();
}

bool TfrDBDataSet::LacksField(const AnsiString& AField) const {
  return FDataSet && FDataSet->Active() && !FDataSet->FindField(AField);
}

bool TfrDBDataSet::GetFieldValue(const AnsiString& AField, Variant& AValue) {
  if (!FDataSet || !FDataSet->Active()) return false;
  TField* f = FDataSet->FindField(AField);
  if (!f) return false;
  AValue = f->AsVariant();
  return true;
}

// rbCurrent: the script's dataset stays on its current record.
void TfrUserDataset::First() {
  inherited::First();
  if (OnFirst && RangeBegin == rbFirst) OnFirst(this);
}

void TfrUserDataset::Next() {
  inherited::Next();
  if (OnNext) OnNext(this);
}

// A count or the current record ends the walk early, and the script's
// events end it at their last record in any case (a count beyond them
// shows no records they lack); a counted walk without an end of its own
// has its count of records.
bool TfrUserDataset::Eof() {
  if (RangeEnd == reCount && FRecNo >= RangeEndCount) return true;
  if (RangeEnd == reCurrent && FRecNo >= 1) return true;
  if (!OnCheckEOF) return RangeEnd != reCount;
  bool eof = false;
  OnCheckEOF(this, eof);
  return eof;
}

// --- Variables ---

void TfrVariables::Check(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
}

void TfrVariables::Clear() { FItems.clear(); }

void TfrVariables::Delete(Integer AIndex) {
  Check(AIndex);
  FItems.erase(FItems.begin() + AIndex);
}

Integer TfrVariables::IndexOf(const AnsiString& AName) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (AnsiSameText(FItems[i].first, AName)) return static_cast<Integer>(i);
  return -1;
}

Variant TfrVariables::Variable(const AnsiString& AName) const {
  const Integer i = IndexOf(AName);
  return i < 0 ? Variant() : FItems[i].second;
}

void TfrVariables::SetVariable(const AnsiString& AName, const Variant& AValue) {
  const Integer i = IndexOf(AName);
  if (i < 0)
    FItems.emplace_back(AName, AValue);
  else
    FItems[i].second = AValue;
}

Variant TfrVariables::Value(Integer AIndex) const {
  Check(AIndex);
  return FItems[AIndex].second;
}

void TfrVariables::SetValue(Integer AIndex, const Variant& AValue) {
  Check(AIndex);
  FItems[AIndex].second = AValue;
}

AnsiString TfrVariables::Name(Integer AIndex) const {
  Check(AIndex);
  return FItems[AIndex].first;
}

TfrVariables* frVariables() {
  static TfrVariables* vars = [] {
    auto* v = new TfrVariables();
    v->SetOwnedElsewhere(true);
    return v;
  }();
  return vars;
}

// --- Function libraries ---

const char* const SCategoryString = "String";
const char* const SCategoryMath = "Math";

namespace {

// The table lives as long as the process (a library registered at
// start-up stays reachable until the unit's end takes it out).
std::vector<TfrFunctionLibrary*>& Libraries() {
  static auto* list = new std::vector<TfrFunctionLibrary*>();
  return *list;
}

std::vector<TfrFunctionDescription>& Descriptions() {
  static std::vector<TfrFunctionDescription> list;
  return list;
}

}  // namespace

TfrFunctionLibrary::TfrFunctionLibrary() : FList(new TStringList()) {}

void TfrFunctionLibrary::BeforeDestruction() {
  FreeObject(std::exchange(FList, nullptr));
  inherited::BeforeDestruction();
}

bool TfrFunctionLibrary::OnFunction(const AnsiString& AName, const Variant& p1, const Variant& p2, const Variant& p3,
                                    Variant& AVal) {
  for (Integer i = 0; i < FList->Count(); ++i)
    if (SameText(FList->Strings(i), AName)) {
      DoFunction(i, p1, p2, p3, AVal);
      return true;
    }
  return false;
}

void TfrFunctionLibrary::AddFunctionDesc(const AnsiString& AName, const AnsiString& ACategory,
                                         const AnsiString& ADescription) {
  auto& list = Descriptions();
  for (auto& d : list)
    if (SameText(d.Name, AName)) {
      d = {AName, ACategory, ADescription};
      return;
    }
  list.push_back({AName, ACategory, ADescription});
}

void frRegisterFunctionLibrary(TfrFunctionLibraryFactory AFactory) {
  TfrFunctionLibrary* lib = AFactory();
  if (!lib) return;
  for (TfrFunctionLibrary* l : Libraries())
    if (l->ClassType() == lib->ClassType()) {
      lib->Free();
      return;
    }
  Libraries().push_back(lib);
  lib->UpdateDescriptions();
}

void frUnregisterFunctionLibrary(TClass AClass) {
  auto& list = Libraries();
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i]->ClassType() == AClass) {
      TfrFunctionLibrary* lib = list[i];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      lib->Free();
    }
}

Integer frFunctionLibraryCount() { return static_cast<Integer>(Libraries().size()); }

TfrFunctionLibrary* frFunctionLibrary(Integer AIndex) {
  if (AIndex < 0 || AIndex >= frFunctionLibraryCount()) return nullptr;
  return Libraries()[AIndex];
}

const std::vector<TfrFunctionDescription>& frFunctionDescriptions() { return Descriptions(); }

// --- The report ---

TfrReport::TfrReport(TComponent* AOwner)
    : TComponent(AOwner),
      FPages(new TfrPages(this)),
      FEMFPages(new TfrEMFPages()),
      FComments(new TStringList()),
      FVariables(new TStringList()),
      FValues(new TfrValues()) {
  FPages->SetOwnedElsewhere(true);
  FEMFPages->SetOwnedElsewhere(true);
  FComments->SetOwnedElsewhere(true);
  FVariables->SetOwnedElsewhere(true);
  FValues->SetOwnedElsewhere(true);
}

Integer TfrReport::FindVariable(const AnsiString& AName) const {
  for (Integer i = 0; i < FVariables->Count(); ++i) {
    const AnsiString line = FVariables->Strings(i);
    if (!line.empty() && line[0] == ' ') continue;
    const std::size_t eq = line.find('=');
    if (AnsiSameText(Trim(eq == AnsiString::npos ? line : line.substr(0, eq)), Trim(AName))) return i;
  }
  return -1;
}

void TfrReport::GetCategoryList(TStrings* AList) const {
  if (!AList) return;
  AList->Clear();
  for (Integer i = 0; i < FVariables->Count(); ++i) {
    const AnsiString line = FVariables->Strings(i);
    if (!line.empty() && line[0] == ' ') AList->Add(Trim(line));
  }
}

void TfrReport::GetVarList(Integer CatNo, TStrings* AList) const {
  if (!AList) return;
  AList->Clear();
  Integer cat = -1;
  for (Integer i = 0; i < FVariables->Count(); ++i) {
    const AnsiString line = FVariables->Strings(i);
    if (!line.empty() && line[0] == ' ') {
      ++cat;
      continue;
    }
    if (cat != CatNo) continue;
    const std::size_t eq = line.find('=');
    AList->Add(Trim(eq == AnsiString::npos ? line : line.substr(0, eq)));
  }
}

bool TfrReport::ChangePrinter(Integer OldIndex, Integer NewIndex) {
  TPrinter* p = Prn()->Printer();
  if (!p || NewIndex < 0 || NewIndex >= p->Printers()->Count()) return false;
  (void)OldIndex;
  Prn()->SetPrinterIndex(NewIndex);
  return Prn()->PrinterIndex() == NewIndex;
}

// --- Values ---

TDataSet* TfrValue::DSet() const {
  if (!FDSet || !IsLiveObject(FDSet)) return nullptr;
  return dynamic_cast<TDataSet*>(static_cast<TObject*>(FDSet));
}

TfrValues::TfrValues() : FItems(new TStringList()) {
  FItems->SetOwnedElsewhere(true);
  FItems->SetOwnsObjects(true);
}

void TfrValues::BeforeDestruction() {
  FreeObject(std::exchange(FItems, nullptr));
  inherited::BeforeDestruction();
}

Integer TfrValues::AddValue() {
  auto* v = new TfrValue();
  v->SetOwnedElsewhere(true);
  return FItems->AddObject("", v);
}

TfrValue* TfrValues::Objects(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= FItems->Count())
    RaiseNew<EfrError>(Format("Value index out of bounds (%d)", {AIndex}));
  return dynamic_cast<TfrValue*>(FItems->Objects(AIndex));
}

TfrValue* TfrValues::FindVariable(const AnsiString& AName) const {
  for (Integer i = 0; i < FItems->Count(); ++i)
    if (AnsiSameText(FItems->Strings(i), AName)) return dynamic_cast<TfrValue*>(FItems->Objects(i));
  return nullptr;
}

void TfrValues::Clear() { FItems->Clear(); }

// The names of another list; each gets a new value.
void TfrValues::SetItems(TStringList* AValue) {
  FItems->Clear();
  if (!AValue) return;
  for (Integer i = 0; i < AValue->Count(); ++i) {
    const Integer at = AddValue();
    FItems->SetStrings(at, AValue->Strings(i));
  }
}

void TfrReport::BeforeDestruction() {
  SetPreview(nullptr);
  FreeObject(std::exchange(FPages, nullptr));
  FreeObject(std::exchange(FEMFPages, nullptr));
  FreeObject(std::exchange(FComments, nullptr));
  FreeObject(std::exchange(FVariables, nullptr));
  FreeObject(std::exchange(FValues, nullptr));
  inherited::BeforeDestruction();
}

void TfrReport::Clear() {
  CheckNotPreparing();
  FPages->Clear();
  FEMFPages->Clear();
}

TfrObject* TfrReport::FindObject(const AnsiString& AName) const {
  for (Integer i = 0; i < FPages->Count(); ++i)
    if (TfrObject* o = FPages->Pages(i)->FindObject(AName)) return o;
  return nullptr;
}

void TfrReport::LoadFromFile(const AnsiString& AFileName) {
  if (SameText(ExtractFileExt(AFileName), ".lrf"))
    LoadFromXMLFile(AFileName);
  else
    LoadFromBinaryFile(AFileName);
}

void TfrReport::SaveToFile(const AnsiString& AFileName) {
  if (SameText(ExtractFileExt(AFileName), ".lrf"))
    SaveToXMLFile(AFileName);
  else
    SaveToBinaryFile(AFileName);
}

void TfrReport::Publish(TPublisher& P) {
  P.Field("Title", &TfrReport::Title);
  P.Property("Preview", &TfrReport::Preview, &TfrReport::SetPreview);
  P.Field("DoublePass", &TfrReport::DoublePass);
  P.Field("Options", &TfrReport::Options);
  P.Field("OnBeginDoc", &TfrReport::OnBeginDoc);
  P.Field("OnEndDoc", &TfrReport::OnEndDoc);
  P.Field("OnBeginPage", &TfrReport::OnBeginPage);
  P.Field("OnEndPage", &TfrReport::OnEndPage);
  P.Field("OnBeginBand", &TfrReport::OnBeginBand);
  P.Field("OnEndBand", &TfrReport::OnEndBand);
  P.Field("OnGetValue", &TfrReport::OnGetValue);
  P.Field("OnEnterRect", &TfrReport::OnEnterRect);
  P.Field("OnProgress", &TfrReport::OnProgress);
  P.Field("OnUserFunction", &TfrReport::OnUserFunction);
  P.Field("OnBeforePrint", &TfrReport::OnBeforePrint);
  P.Field("OnAfterPrint", &TfrReport::OnAfterPrint);
  P.Field("OnBeginColumn", &TfrReport::OnBeginColumn);
  P.Field("OnManualBuild", &TfrReport::OnManualBuild);
}

void TfrDBDataSet::Publish(TPublisher& P) {
  P.Property("DataSet", &TfrDBDataSet::DataSet, &TfrDBDataSet::SetDataSet);
  P.Field("RangeBegin", &TfrDBDataSet::RangeBegin);
  P.Field("RangeEnd", &TfrDBDataSet::RangeEnd);
  P.Field("RangeEndCount", &TfrDBDataSet::RangeEndCount);
}

void TfrUserDataset::Publish(TPublisher& P) {
  P.Field("RangeBegin", &TfrUserDataset::RangeBegin);
  P.Field("RangeEnd", &TfrUserDataset::RangeEnd);
  P.Field("RangeEndCount", &TfrUserDataset::RangeEndCount);
  P.Field("OnCheckEOF", &TfrUserDataset::OnCheckEOF);
  P.Field("OnFirst", &TfrUserDataset::OnFirst);
  P.Field("OnNext", &TfrUserDataset::OnNext);
}

// --- The preview control ---

void TfrReport::SetPreview(TComponent* AValue) {
  if (FPreview == AValue) return;
  if (FPreview) FPreview->RemoveFreeNotification(this);
  FPreview = AValue;
  if (FPreview) FPreview->FreeNotification(this);
}

void TfrReport::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FPreview) FPreview = nullptr;
}
