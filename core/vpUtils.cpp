#include "core/vpUtils.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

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
    case varCurrency:
      return TVarRec(AValue.RawCurrency());
    case varSingle:
    case varDouble:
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

namespace {

// The process's names: each text once, in blocks that never move, found
// through an open-addressed table of their hashes (a name is made for every
// identifier, so this is on the compiler's busiest road).  Never destroyed:
// names may be read during static destruction.
class TNamePool {
 public:
  const AnsiString* Intern(std::string_view AText) {
    const std::size_t hash = HashOf(AText);
    std::size_t at = hash & (FSlots.size() - 1);
    for (; FSlots[at].Text; at = (at + 1) & (FSlots.size() - 1))
      if (FSlots[at].Hash == hash && *FSlots[at].Text == AText) return FSlots[at].Text;
    if (FTexts.empty() || FTexts.back().size() == kBlock) {
      FTexts.emplace_back();
      FTexts.back().reserve(kBlock);
    }
    const AnsiString* text = &FTexts.back().emplace_back(AText);
    FSlots[at] = {hash, text};
    if (2 * ++FCount > FSlots.size()) Grow();
    return text;
  }

 private:
  struct TSlot {
    std::size_t Hash = 0;
    const AnsiString* Text = nullptr;
  };
  static constexpr std::size_t kBlock = 1024;

  // FNV-1a, mixed so that the low bits (the place) depend on every byte.
  static std::size_t HashOf(std::string_view AText) {
    std::uint64_t h = 0xCBF29CE484222325u;
    for (char c : AText) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  void Grow() {
    std::vector<TSlot> slots(2 * FSlots.size());
    for (const TSlot& slot : FSlots)
      if (slot.Text) {
        std::size_t at = slot.Hash & (slots.size() - 1);
        while (slots[at].Text) at = (at + 1) & (slots.size() - 1);
        slots[at] = slot;
      }
    FSlots.swap(slots);
  }

  std::vector<TSlot> FSlots = std::vector<TSlot>(4096);
  // Blocks of kBlock reserved strings: a full block is never reallocated.
  std::vector<std::vector<AnsiString>> FTexts;
  std::size_t FCount = 0;
};

}  // namespace

TName::TName(std::string_view AText) {
  if (AText.empty()) return;
  static auto* pool = new TNamePool();
  // Locked once a second thread may make names.
  static std::mutex lock;
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  if (IsMultiThread) guard.lock();
  FText = pool->Intern(AText);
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
