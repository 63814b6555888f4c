#include "core/vpUtils.h"

#include <algorithm>
#include <mutex>
#include <ostream>
#include <unordered_set>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/variants.h"

namespace {

const int kAnsiCodePages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
const int kDosCodePages[] = {437, 850, 852, 866, 874};

// The code page an enumeration value stands for; 0 (no conversion) outside it.
template <std::size_t N>
int CodePageOf(const int (&ACodePages)[N], Byte AChoice) {
  return AChoice < N ? ACodePages[AChoice] : 0;
}

TVarRec ConstArrayEntry(const Variant& AValue) {
  switch (AValue.VType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return TVarRec(static_cast<long long>(AValue.RawInt64()));
    case varQWord:
      return TVarRec(static_cast<unsigned long long>(AValue.RawInt64()));
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      return TVarRec(AValue.AsDouble());
    case varString:
    case varOleStr:
      return TVarRec(AValue.AsString());
    case varUString:
      return TVarRec(AValue.RawUStr());
    case varBoolean:
      return TVarRec(AValue.RawBool());
    case varEmpty:
    case varNull:
      return TVarRec(Variant::Null());
    default:
      return TVarRec(0);
  }
}

}  // namespace

AnsiString ConvertUTF8ToAnsi(std::string_view S) {
  return Utf8ToCodePage(S, CodePageOf(kAnsiCodePages, CurrentAnsiFunction));
}
AnsiString ConvertAnsiToUTF8(std::string_view S) {
  return CodePageToUtf8(S, CodePageOf(kAnsiCodePages, CurrentAnsiFunction));
}
AnsiString ConvertUTF8ToDOS(std::string_view S) {
  return Utf8ToCodePage(S, CodePageOf(kDosCodePages, CurrentDosFunction));
}
AnsiString ConvertDOSToUTF8(std::string_view S) {
  return CodePageToUtf8(S, CodePageOf(kDosCodePages, CurrentDosFunction));
}

// --- Names ------------------------------------------------------------------

const AnsiString TName::kEmpty;

TName::TName(std::string_view AText) {
  if (AText.empty()) return;
  // Never destroyed: names may be read during static destruction.
  struct THash {
    using is_transparent = void;
    std::size_t operator()(std::string_view AText) const { return std::hash<std::string_view>()(AText); }
  };
  static auto* pool = new std::unordered_set<AnsiString, THash, std::equal_to<>>();
  // Locked once a second thread may make names.
  static std::mutex lock;
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  if (IsMultiThread) guard.lock();
  auto it = pool->find(AText);
  if (it == pool->end()) it = pool->emplace(AText).first;
  FText = &*it;
}

std::ostream& operator<<(std::ostream& AStream, const TName& AName) { return AStream << AName.str(); }

// --- TObjectList -------------------------------------------------------------

VP_IMPLEMENT_CLASS(TObjectList)

void TObjectList::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

void TObjectList::Clear() {
  while (FFirst < FItems.size()) FreeObject(FItems[FFirst++]);
  FItems.clear();
  FFirst = 0;
}

void TObjectList::TakeItems(std::vector<TObject*>& AItems) {
  AItems.insert(AItems.end(), FItems.begin() + static_cast<std::ptrdiff_t>(FFirst), FItems.end());
  FItems.clear();
  FFirst = 0;
}

Integer TObjectList::Add(TObject* AObject) {
  FItems.push_back(AObject);
  return Count() - 1;
}

void TObjectList::Delete(Integer AIndex) {
  CheckIndex(AIndex);
  FItems.erase(FItems.begin() + FFirst + AIndex);
}

TObject* TObjectList::Items(Integer AIndex) const {
  CheckIndex(AIndex);
  return FItems[FFirst + AIndex];
}

void TObjectList::CheckIndex(Integer AIndex) const {
  if (AIndex >= 0 && AIndex < Count()) return;
  AnsiString text = RtlMsg::SListIndexError;
  text.replace(text.find("%d"), 2, std::to_string(AIndex));
  RaiseNew<EListError>(text);
}

// --- Argument lists from script arrays ------------------------------------------

void VarArrayToConstArray(const Variant& V, TConstArray& A) {
  Integer high = VarArrayHighBound(V, 1);
  TConstArray entries;
  entries.reserve(std::max(high, 0));
  for (Integer i = 0; i < high; ++i) entries.push_back(ConstArrayEntry(V.GetElement(i)));
  A = std::move(entries);
}

void FreeConstArray(TConstArray& A) { A.clear(); }
