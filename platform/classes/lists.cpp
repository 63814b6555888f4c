/*
 * Keeps lists of pointers and of strings, with their sorting, searching and conversion to text.
 * TList stores bare pointers and reports items that come and go through Notify, after the list
 * itself has changed. TStrings builds its text, delimited, name=value and stream operations on a
 * few primitives such as Get, Insert and Delete; TStringList supplies these over heap records of a
 * string and an object. Update brackets nest, and the change events fire at the outermost pair.
 * FHighItems must stay exact, because the fast ASCII searches and sorts rely on it.
 */
#include "platform/classes/lists.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TList)
VP_IMPLEMENT_CLASS(TStrings)
VP_IMPLEMENT_CLASS(TStringList)

namespace {

template <class E>
[[noreturn]] void RaiseWithNumber(const char* APattern, Integer ANumber) {
  RaiseNew<E>(Format(APattern, {ANumber}));
}

// The platform's quicksort of pointer lists (middle element as pivot), so
// that items comparing equal end up where the platform puts them.  The
// scans are bounded: a comparison that is no order (it may come from a
// script) cannot make them leave the range.  Recursion goes into the
// smaller part only.
void QuickSort(std::vector<void*>& A, Integer L, Integer R, const TListSortCompare& ACompare) {
  // Each round partitions L..R around the pivot, recurses into the shorter side and loops on the
  // longer one. The depth thus stays near log2 of the count, about 10 for 1000 items, even when
  // the pivots are bad.
  while (L < R) {
    Integer i = L, j = R;
    void* pivot = A[static_cast<std::size_t>(L + (R - L) / 2)];
    do {
      while (i < R && ACompare(pivot, A[i]) > 0) ++i;
      while (j > L && ACompare(pivot, A[j]) < 0) --j;
      // Items equal to the pivot are swapped too, which keeps both scans moving and ends the loop.
      // It also means that equal items may change their order.
      if (i <= j) std::swap(A[i++], A[j--]);
    } while (i <= j);
    if (j - L < R - i) {
      if (L < j) QuickSort(A, L, j, ACompare);
      L = i;
    } else {
      if (i < R) QuickSort(A, i, R, ACompare);
      R = j;
    }
  }
}

// Stable merge sort of AItems with ALess (string lists keep items that
// compare equal in the order they had); never reads out of range, whatever
// the comparison answers, and leaves AItems untouched when it raises.
template <class T, class Less>
void MergeSort(std::vector<T>& AItems, Less ALess) {
  // All work is done in two copies; the items go back in the final swap, which is why a raising
  // comparison changes nothing.
  std::vector<T> a = AItems, b(a.size());
  // Merges runs of doubling width: five items take passes of width 1, 2 and 4, the last merging
  // items 0..3 with item 4.
  for (std::size_t width = 1; width < a.size(); width *= 2) {
    for (std::size_t lo = 0; lo < a.size(); lo += 2 * width) {
      // Both bounds are cut to the size, so a run without a partner is simply copied.
      std::size_t mid = std::min(lo + width, a.size()), hi = std::min(lo + 2 * width, a.size());
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) b[k++] = ALess(a[j], a[i]) ? a[j++] : a[i++];
      while (i < mid) b[k++] = a[i++];
      while (j < hi) b[k++] = a[j++];
    }
    // The merged pass becomes the source of the next one.
    a.swap(b);
  }
  AItems.swap(a);
}

// --- Scans of string lists in place ---

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Eight bytes of a text (fewer at its end, the rest zero).
std::uint64_t LoadWord(const char* P, std::size_t ACount) {
  // Starts at zero so that the bytes past a short text compare equal; memcpy also allows an
  // address that is not aligned.
  std::uint64_t w = 0;
  std::memcpy(&w, P, ACount < 8 ? ACount : 8);
  return w;
}

// True when a byte of S is above 127.
bool HoldsHighBytes(std::string_view S) {
  // Tests eight bytes at a time against 0x80 in each byte, then the up to seven that remain.
  std::size_t i = 0;
  for (; i + 8 <= S.size(); i += 8)
    if (LoadWord(S.data() + i, 8) & (kOnes * 0x80)) return true;
  for (; i < S.size(); ++i)
    if (static_cast<unsigned char>(S[i]) >= 0x80) return true;
  return false;
}

// A word of ASCII bytes with its capital letters made small.  (A byte's
// sums below stay within the byte for every byte up to 127.)
std::uint64_t FoldAsciiWord(std::uint64_t W) {
  // Adds 0x3F to each byte, so the top bit is set from "A" on: 0x41 gives 0x80, while "@" (0x40)
  // gives 0x7F.
  const std::uint64_t atLeastA = W + kOnes * (0x80 - 'A');
  // Adds 0x25, so the top bit is set above "Z" only: 0x5A gives 0x7F and "[" (0x5B) gives 0x80.
  const std::uint64_t aboveZ = W + kOnes * (0x80 - 'Z' - 1);
  // The top bit is left just for capitals; shifted right by two it is 0x20, which turns 0x41 into
  // 0x61. Other bytes stay as they are.
  return W | (((atLeastA & ~aboveZ) & (kOnes * 0x80)) >> 2);
}

// ACount ASCII bytes at P and Q equal but for the case of letters.
bool SameAsciiText(const char* P, const char* Q, std::size_t ACount) {
  // The caller must have checked that both texts hold ACount bytes and that all of them are ASCII.
  for (std::size_t i = 0; i < ACount; i += 8) {
    const std::size_t n = ACount - i < 8 ? ACount - i : 8;
    if (FoldAsciiWord(LoadWord(P + i, n)) != FoldAsciiWord(LoadWord(Q + i, n))) return false;
  }
  return true;
}

// Setting bit 32 folds the case; a character below "a" wraps to a large unsigned number and fails
// the test.
bool IsAsciiLetter(char C) { return static_cast<unsigned>((C | 32) - 'a') < 26u; }

// Whether ASCII text A sorts before B without case: their words of eight
// bytes with small letters, each read as a number whose first byte is the
// highest, in turn; equal to the end of the shorter one, it comes first.
// (The order of UnicodeCompareText for ASCII texts.)
bool AsciiTextLess(std::string_view A, std::string_view B) {
  const std::size_t n = A.size() < B.size() ? A.size() : B.size();
  for (std::size_t i = 0; i < n; i += 8) {
    const std::size_t k = n - i < 8 ? n - i : 8;
    std::uint64_t x = FoldAsciiWord(LoadWord(A.data() + i, k)), y = FoldAsciiWord(LoadWord(B.data() + i, k));
    if (x == y) continue;
    if constexpr (std::endian::native == std::endian::little) {
      // On a little-endian machine the first byte of the text is the lowest of the word; the swap
      // makes it the highest, so that it decides the comparison.
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    return x < y;
  }
  // Equal over the common length: "Ab" sorts before "abc" because 2 is less than 3, and texts of
  // equal length are not less than each other.
  return A.size() < B.size();
}

// The first sixteen bytes of an ASCII text with small letters, as two
// numbers whose first byte is the highest (zeros past the text's end).  Two
// texts whose keys differ sort as their keys do: at the first byte that
// differs either both texts have a byte, or the one that has ended is a
// prefix of the other and comes first.  (A zero byte in a text ties with
// the end, so equal keys compare the texts themselves.)
struct TAsciiSortKey {
  std::uint64_t High, Low;
  void* Item;
};

std::uint64_t HighFirst(std::uint64_t W) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(W);
  return W;
}

TAsciiSortKey AsciiSortKey(std::string_view S, void* AItem) {
  const std::size_t n = S.size();
  const std::uint64_t high = FoldAsciiWord(LoadWord(S.data(), n < 8 ? n : 8));
  // For a text of 11 bytes High takes the first eight and Low the other three followed by zeros;
  // up to eight bytes Low is 0.
  const std::uint64_t low = n > 8 ? FoldAsciiWord(LoadWord(S.data() + 8, n - 8 < 8 ? n - 8 : 8)) : 0;
  return {HighFirst(high), HighFirst(low), AItem};
}

// Runs ABody between BeginUpdate and EndUpdate; EndUpdate runs when it
// raises too.
template <class F>
void InUpdate(TStrings* AList, F&& ABody) {
  // Outside the try block: when BeginUpdate raises there is no update to end.
  AList->BeginUpdate();
  try {
    ABody();
  } catch (...) {
    AList->EndUpdate();
    throw;
  }
  AList->EndUpdate();
}

}  // namespace

// --- TList -----------------------------------------------------------------

void TList::CheckIndex(Integer AIndex, Integer ACount) const {
  // ACount is a parameter because Insert allows one position more than the item accessors do.
  if (AIndex < 0 || AIndex >= ACount) RaiseWithNumber<EListError>(RtlMsg::SListIndexError, AIndex);
}

void TList::Grow() {
  // The capacity grows 0, 4, 8, 12, 28, 44 and so on by 16 up to 140, then by a quarter, to 175.
  // Larger steps for larger lists keep reallocations rare.
  Integer delta = FCapacity > 128 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
  SetCapacity(FCapacity + delta);
}

void TList::SetCapacity(Integer ANewCapacity) {
  // The capacity may not fall below the count, so this cannot drop items; SetCount does that.
  if (ANewCapacity < Count() || ANewCapacity > MaxListSize)
    RaiseWithNumber<EListError>(RtlMsg::SListCapacityError, ANewCapacity);
  FList.reserve(static_cast<std::size_t>(ANewCapacity));
  // Kept apart from the vector's own capacity, which may be larger than what was asked for.
  FCapacity = ANewCapacity;
}

// Expects a checked index. A nil item is stored without a notification.
void TList::InsertItem(Integer AIndex, void* AItem) {
  if (Count() == FCapacity) Grow();
  FList.insert(FList.begin() + AIndex, AItem);
  if (AItem) Notify(AItem, lnAdded);
}

Integer TList::Add(void* AItem) {
  Integer index = Count();
  InsertItem(index, AItem);
  return index;
}

void TList::Insert(Integer AIndex, void* AItem) {
  // Count() itself is allowed and appends.
  CheckIndex(AIndex, Count() + 1);
  InsertItem(AIndex, AItem);
}

void TList::Delete(Integer AIndex) {
  CheckIndex(AIndex, Count());
  // Fetched before the erase, so that Notify runs with the item already out of the list and may
  // use the list again.
  void* item = FList[AIndex];
  FList.erase(FList.begin() + AIndex);
  if (item) Notify(item, lnDeleted);
}

// Takes out the first occurrence only and answers where it was, or -1 when it was absent.
Integer TList::Remove(void* AItem) {
  Integer index = IndexOf(AItem);
  if (index >= 0) Delete(index);
  return index;
}

// Like Remove, but reports lnExtracted in place of lnDeleted, so that a Notify that frees deleted
// items can let this one live on.
void* TList::Extract(void* AItem) {
  Integer index = IndexOf(AItem);
  if (index < 0) return nullptr;
  FList.erase(FList.begin() + index);
  Notify(AItem, lnExtracted);
  return AItem;
}

Integer TList::IndexOf(void* AItem) const {
  auto it = std::find(FList.begin(), FList.end(), AItem);
  return it == FList.end() ? -1 : static_cast<Integer>(it - FList.begin());
}

void TList::Exchange(Integer AIndex1, Integer AIndex2) {
  CheckIndex(AIndex1, Count());
  CheckIndex(AIndex2, Count());
  std::swap(FList[AIndex1], FList[AIndex2]);
}

// ANewIndex counts in the list without the item: Move(0, 2) on a, b, c first leaves b, c and then
// gives b, c, a. No notification is sent, since nothing enters or leaves the list.
void TList::Move(Integer ACurIndex, Integer ANewIndex) {
  CheckIndex(ACurIndex, Count());
  CheckIndex(ANewIndex, Count());
  void* item = FList[ACurIndex];
  FList.erase(FList.begin() + ACurIndex);
  FList.insert(FList.begin() + ANewIndex, item);
}

void TList::Clear() {
  DeleteFromEnd(0);
  // Gives the memory back as well, which DeleteFromEnd alone does not.
  FList.shrink_to_fit();
  FCapacity = 0;
}

void TList::DeleteFromEnd(Integer ANewCount) {
  // The count is read anew each round, because Notify may itself add or remove items. Going from
  // the end moves no other item.
  while (Count() > ANewCount) {
    void* item = FList.back();
    FList.pop_back();
    if (item) Notify(item, lnDeleted);
  }
}

void TList::BeforeDestruction() {
  // The items go here and not in a destructor, where a virtual call no longer reaches the
  // overrides of a derived class.
  DeleteFromEnd(0);
  inherited::BeforeDestruction();
}

// Growing adds nil items without notifications; shrinking deletes from the end and notifies for
// each item that is not nil.
void TList::SetCount(Integer ANewCount) {
  if (ANewCount < 0) RaiseWithNumber<EListError>(RtlMsg::SListIndexError, ANewCount);
  if (ANewCount > MaxListSize) RaiseWithNumber<EListError>(RtlMsg::SListCountError, ANewCount);
  if (ANewCount > FCapacity) SetCapacity(ANewCount);
  if (ANewCount > Count())
    FList.resize(static_cast<std::size_t>(ANewCount), nullptr);
  else
    DeleteFromEnd(ANewCount);
}

// Removes the nil items and keeps the order of the rest. The capacity stays, and nil items need no
// notification.
void TList::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }

TList* TList::Expand() {
  if (Count() == FCapacity) Grow();
  return this;
}

void* TList::First() const { return FList.empty() ? nullptr : FList.front(); }
void* TList::Last() const { return FList.empty() ? nullptr : FList.back(); }

void* TList::Items(Integer AIndex) const {
  CheckIndex(AIndex, Count());
  return FList[AIndex];
}

void TList::SetItems(Integer AIndex, void* AItem) {
  CheckIndex(AIndex, Count());
  void* old = FList[AIndex];
  // Stored before either notification, so that Notify already sees the new item in its place.
  // Storing the same item again reports it as deleted and then as added.
  FList[AIndex] = AItem;
  if (old) Notify(old, lnDeleted);
  if (AItem) Notify(AItem, lnAdded);
}

void TList::Sort(const TListSortCompare& ACompare) {
  // Sorted apart, so that a comparison which changes the list or raises
  // cannot leave it half done.
  std::vector<void*> items = FList;
  if (items.size() > 1) QuickSort(items, 0, static_cast<Integer>(items.size()) - 1, ACompare);
  FList.swap(items);
}

// Applies a set operation to AItems. With ANotify the changes go through Delete and Add, which
// work on FList, so AItems must then be FList. For a list 1, 2, 3 and a source 2, 3, 4: laCopy
// gives 2, 3, 4; laAnd 2, 3; laOr 1, 2, 3, 4; laXor 1, 4; laSrcUnique 1; laDestUnique 4.
void TList::Combine(std::vector<void*>& AItems, const std::vector<void*>& ASource,
                    TListAssignOp AOperator, bool ANotify) {
  auto contains = [](const std::vector<void*>& v, void* p) {
    return std::find(v.begin(), v.end(), p) != v.end();
  };
  auto removeAt = [&](std::size_t i) {
    if (ANotify)
      Delete(static_cast<Integer>(i));
    else
      AItems.erase(AItems.begin() + static_cast<std::ptrdiff_t>(i));
  };
  auto append = [&](void* p) {
    if (ANotify)
      Add(p);
    else
      AItems.push_back(p);
  };
  // Removes, from the end, the items for which AWhich says so (Notify may
  // have shortened the list meanwhile).
  auto removeIf = [&](auto AWhich) {
    for (std::size_t i = AItems.size(); i-- > 0;)
      if (i < AItems.size() && AWhich(AItems[i])) removeAt(i);
  };
  std::vector<void*> missing;  // source items this list lacks
  // Collected before anything is removed, since laXor and laDestUnique need the list as it was at
  // the start.
  for (void* p : ASource)
    if (!contains(AItems, p)) missing.push_back(p);
  switch (AOperator) {
    case laCopy:
      removeIf([](void*) { return true; });
      for (void* p : ASource) append(p);
      break;
    case laAnd:
      removeIf([&](void* p) { return !contains(ASource, p); });
      break;
    case laOr:
      // Tests the growing list, so an item that occurs twice in the source is added once.
      for (void* p : ASource)
        if (!contains(AItems, p)) append(p);
      break;
    case laXor:
      removeIf([&](void* p) { return contains(ASource, p); });
      for (void* p : missing) append(p);
      break;
    case laSrcUnique:
      removeIf([&](void* p) { return contains(ASource, p); });
      break;
    case laDestUnique:
      removeIf([](void*) { return true; });
      for (void* p : missing) append(p);
      break;
  }
}

void TList::Assign(TList* AListA, TListAssignOp AOperator, TList* AListB) {
  if (!AListA) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  // A copy, so that a list can be assigned to itself and notifications cannot change the source on
  // the way.
  std::vector<void*> source = AListA->FList;
  if (AListB) {
    // With two sources, A and B are combined in the copy without notifications; the result then
    // simply replaces this list's items.
    Combine(source, AListB->FList, AOperator, false);
    AOperator = laCopy;
  }
  Combine(FList, source, AOperator, true);
}

// --- TStrings --------------------------------------------------------------

void TStrings::IndexError(Integer AIndex) {
  RaiseWithNumber<EStringListError>(RtlMsg::SListIndexError, AIndex);
}

// The comparison of the searches in this class; TStringList replaces it with one that heeds its
// case setting.
Integer TStrings::CompareStrings(std::string_view S1, std::string_view S2) const {
  return AnsiCompareText(S1, S2);
}

Integer TStrings::Add(const AnsiString& S) {
  Integer index = Count();
  Insert(index, S);
  return index;
}

Integer TStrings::AddObject(const AnsiString& S, TObject* AObject) {
  Integer index = Add(S);
  // Uses the index Add answered, because a sorted list chooses the place itself.
  PutObject(index, AObject);
  return index;
}

void TStrings::AddPair(const AnsiString& AName, const AnsiString& AValue, TObject* AObject) {
  AddObject(AName + FNameValueSeparator + AValue, AObject);
}

void TStrings::AddText(const AnsiString& S) {
  InUpdate(this, [&] {
    std::string_view text = S;
    std::size_t p = 0;
    // In this mode "\r\n", "\r" and "\n" each end a line, whichever the text uses. A break at the
    // end adds no empty item: "a\r\nb\n" gives a and b, while "a\n\nb" gives three items.
    if (FLineBreak == "\n" || FLineBreak.empty()) {
      while (p < text.size()) {
        std::size_t start = p;
        while (p < text.size() && text[p] != '\n' && text[p] != '\r') ++p;
        Add(AnsiString(text.substr(start, p - start)));
        if (p < text.size() && text[p] == '\r') ++p;
        if (p < text.size() && text[p] == '\n') ++p;
      }
    } else {
      while (p < text.size()) {
        // Any other line break is matched as a whole, and "\r" or "\n" are then ordinary
        // characters.
        std::size_t end = text.find(FLineBreak, p);
        if (end == std::string_view::npos) end = text.size();
        Add(AnsiString(text.substr(p, end - p)));
        p = std::min(text.size(), end + FLineBreak.size());
      }
    }
  });
}

void TStrings::AddStrings(TStrings* AStrings, bool AClearFirst) {
  if (!AStrings) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  InUpdate(this, [&] {
    // A list given to itself is not cleared, as that would lose the very items to be added.
    if (AClearFirst && AStrings != this) Clear();
    Integer n = AStrings->Count();
    // Copied out before the first AddObject, so the loop does not run after its own additions when
    // both lists are the same.
    std::vector<std::pair<AnsiString, TObject*>> items;
    items.reserve(static_cast<std::size_t>(n));
    for (Integer i = 0; i < n; ++i) items.emplace_back(AStrings->Get(i), AStrings->GetObject(i));
    for (auto& [s, o] : items) AddObject(s, o);
  });
}

void TStrings::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TStrings*>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  // Without this test Clear would empty the source.
  if (source == this) return;
  InUpdate(this, [&] {
    Clear();
    FDelimiter = source->FDelimiter;
    FQuoteChar = source->FQuoteChar;
    FNameValueSeparator = source->FNameValueSeparator;
    FStrictDelimiter = source->FStrictDelimiter;
    FLineBreak = source->FLineBreak;
    FSkipLastLineBreak = source->FSkipLastLineBreak;
    FWriteBOM = source->FWriteBOM;
    // The setters make copies of the encodings, so the two lists do not share one that either
    // would free.
    SetEncoding(source->FEncoding);
    SetDefaultEncoding(source->FDefaultEncoding);
    AddStrings(source);
  });
}

void TStrings::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  // The closure keeps this list's address, so the list must be there when the reader calls it. The
  // items read replace the old ones within one update.
  auto readStrings = [this](TReader* AReader) {
    AReader->ReadListBegin();
    InUpdate(this, [&] {
      Clear();
      while (!AReader->EndOfList()) Add(AReader->ReadString());
    });
    AReader->ReadListEnd();
  };
  AFiler->DefineProperty("Strings", readStrings, nullptr, Count() > 0);
}

// Relies on Insert putting the string exactly at AIndex, so that PutObject reaches the same item.
void TStrings::InsertObject(Integer AIndex, const AnsiString& S, TObject* AObject) {
  Insert(AIndex, S);
  PutObject(AIndex, AObject);
}

void TStrings::Put(Integer AIndex, const AnsiString& S) {
  InUpdate(this, [&] {
    // Fetched first, since after Delete the index belongs to the next item. Put thus changes the
    // text and keeps the object.
    TObject* object = GetObject(AIndex);
    Delete(AIndex);
    InsertObject(AIndex, S, object);
  });
}

void TStrings::Exchange(Integer AIndex1, Integer AIndex2) {
  InUpdate(this, [&] {
    // Both strings and both objects are read before the first Put overwrites one of them.
    AnsiString s1 = Get(AIndex1), s2 = Get(AIndex2);
    TObject* o1 = GetObject(AIndex1);
    TObject* o2 = GetObject(AIndex2);
    Put(AIndex1, s2);
    // Put kept the former object at this index, so the other one has to be set separately.
    PutObject(AIndex1, o2);
    Put(AIndex2, s1);
    PutObject(AIndex2, o1);
  });
}

void TStrings::Move(Integer ACurIndex, Integer ANewIndex) {
  InUpdate(this, [&] {
    if (ACurIndex == ANewIndex) return;
    AnsiString s = Get(ACurIndex);
    TObject* object = GetObject(ACurIndex);
    Delete(ACurIndex);
    // ANewIndex is the place in the list without the item, as in TList::Move.
    InsertObject(ANewIndex, s, object);
  });
}

// Answers the first match, or -1; the linear scan works for any storage behind Get.
Integer TStrings::IndexOf(const AnsiString& S) const {
  for (Integer i = 0, n = Count(); i < n; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

Integer TStrings::IndexOfName(const AnsiString& AName) const {
  for (Integer i = 0, n = Count(); i < n; ++i) {
    AnsiString s = Get(i);
    // The first separator ends the name: "a=b=c" has the name a. An item without a separator has
    // no name and is passed over, even when AName is empty.
    std::size_t p = s.find(FNameValueSeparator);
    if (p != AnsiString::npos && CompareStrings(std::string_view(s).substr(0, p), AName) == 0) return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(TObject* AObject) const {
  for (Integer i = 0, n = Count(); i < n; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::BeginUpdate() {
  // Called while the count is still 0, because TStringList::Changing fires its event only then.
  // Raising the count first would silence it.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, so the count cannot become negative.
  if (FUpdateCount == 0) return;
  // Lowered before the call, so that Changed sees 0 and fires; an inner pair leaves a higher count
  // and stays silent.
  if (--FUpdateCount == 0) SetUpdateState(false);
}

AnsiString TStrings::Text() const {
  AnsiString r;
  for (Integer i = 0, n = Count(); i < n; ++i) {
    r += Get(i);
    // Items a and b give "a\nb\n" with a line feed as the break, or "a\nb" with
    // FSkipLastLineBreak.
    if (!FSkipLastLineBreak || i + 1 < n) r += FLineBreak;
  }
  return r;
}

void TStrings::SetText(const AnsiString& AValue) {
  InUpdate(this, [&] {
    Clear();
    AddText(AValue);
  });
}

AnsiString TStrings::JoinDelimited(char ADelimiter, char AQuote, bool AStrict) const {
  Integer n = Count();
  // A single empty item is written as two quotes; as nothing at all it would read back as an empty
  // list.
  if (n == 1 && Get(0).empty()) return AnsiString(2, AQuote);
  AnsiString r;
  for (Integer i = 0; i < n; ++i) {
    AnsiString s = Get(i);
    // Quotes are needed where SplitDelimited would otherwise divide the item or misread it. Unless
    // AStrict, blanks and control characters divide as well, so "a b" gets quotes.
    bool quote = FAlwaysQuote || std::any_of(s.begin(), s.end(), [&](char c) {
                   return c == AQuote || c == ADelimiter ||
                          (!AStrict && static_cast<unsigned char>(c) <= ' ');
                 });
    if (i > 0) r += ADelimiter;
    if (!quote) {
      r += s;
      continue;
    }
    r += AQuote;
    for (char c : s) {
      // A quote inside an item is doubled, which SplitDelimited turns back into one.
      if (c == AQuote) r += c;
      r += c;
    }
    r += AQuote;
  }
  return r;
}

// Parses one item per round, then the delimiter after it. Without FStrictDelimiter blanks divide
// too: "a b,c" gives a, b and c; with it, "a b" and c. Two delimiters in a row hold an empty item
// between them: "a,,b" gives three.
void TStrings::SplitDelimited(const AnsiString& AValue, char ADelimiter, char AQuote) {
  InUpdate(this, [&] {
    Clear();
    const std::string_view s = AValue;
    const std::size_t n = s.size();
    std::size_t p = 0;
    auto skipBlanks = [&] {
      if (!FStrictDelimiter)
        while (p < n && static_cast<unsigned char>(s[p]) <= ' ') ++p;
    };
    skipBlanks();
    while (p < n) {
      AnsiString item;
      if (s[p] == AQuote) {
        // Quoted: a doubled quote stands for one; no closing quote takes
        // the rest of the text.
        for (++p; p < n; ++p) {
          if (s[p] != AQuote) {
            item += s[p];
          } else if (p + 1 < n && s[p + 1] == AQuote) {
            // Takes the first quote of the pair here; the loop's own step passes the second.
            item += s[p++];
          } else {
            // Steps past the closing quote, which is not part of the item.
            ++p;
            break;
          }
        }
      } else {
        std::size_t start = p;
        while (p < n && s[p] != ADelimiter &&
               (FStrictDelimiter || static_cast<unsigned char>(s[p]) > ' '))
          ++p;
        item.assign(s.substr(start, p - start));
      }
      Add(item);
      skipBlanks();
      if (p < n && s[p] == ADelimiter) {
        ++p;
        skipBlanks();
        if (p >= n) Add(AnsiString());  // a delimiter at the end ends an empty item
      }
    }
  });
}

AnsiString TStrings::DelimitedText() const {
  return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::SetDelimitedText(const AnsiString& AValue) {
  SplitDelimited(AValue, FDelimiter, FQuoteChar);
}

// Quotes items with blanks whatever FStrictDelimiter says, so that the text divides the same way
// with either setting.
AnsiString TStrings::CommaText() const { return JoinDelimited(',', '"', false); }

void TStrings::SetCommaText(const AnsiString& AValue) { SplitDelimited(AValue, ',', '"'); }

AnsiString TStrings::ExtractName(const AnsiString& S) const {
  std::size_t p = S.find(FNameValueSeparator);
  return p == AnsiString::npos ? AnsiString() : S.substr(0, p);
}

AnsiString TStrings::Names(Integer AIndex) const { return ExtractName(Get(AIndex)); }

// An item without a separator is all value: "abc" has an empty name and the value "abc", while
// "a=1" has the name a and the value 1.
AnsiString TStrings::ValueFromIndex(Integer AIndex) const {
  AnsiString s = Get(AIndex);
  std::size_t p = s.find(FNameValueSeparator);
  return p == AnsiString::npos ? s : s.substr(p + 1);
}

void TStrings::GetNameValue(Integer AIndex, AnsiString& AName, AnsiString& AValue) const {
  AName = Names(AIndex);
  AValue = ValueFromIndex(AIndex);
}

// A missing name and an empty value both give the empty text; IndexOfName tells them apart.
AnsiString TStrings::Values(const AnsiString& AName) const {
  Integer index = IndexOfName(AName);
  return index < 0 ? AnsiString() : ValueFromIndex(index);
}

void TStrings::SetValues(const AnsiString& AName, const AnsiString& AValue) {
  AnsiString item = AName + FNameValueSeparator + AValue;
  // The first item of that name is replaced and keeps its object. An empty value is stored as
  // "name=", where SetValueFromIndex would delete the item.
  Integer index = IndexOfName(AName);
  if (index < 0)
    Add(item);
  else
    Put(index, item);
}

void TStrings::SetValueFromIndex(Integer AIndex, const AnsiString& AValue) {
  if (AValue.empty())
    Delete(AIndex);
  else
    Put(AIndex, Names(AIndex) + FNameValueSeparator + AValue);
}

namespace {
// A copy of an encoding for a list to own (nil stays nil).
TEncoding* OwnCopy(TEncoding* AEncoding) {
  if (!AEncoding) return nullptr;
  TEncoding* copy = AEncoding->Clone();
  // Marks the copy as belonging to the list, which has to release it through ReleaseOwned.
  copy->SetOwnedElsewhere(true);
  return copy;
}

void ReleaseOwned(TEncoding*& AEncoding) {
  TEncoding* old = AEncoding;
  // Cleared before the object is freed, so the field does not point at a freed encoding in
  // between.
  AEncoding = nullptr;
  // The standard encodings are shared and must not be freed by one list.
  if (old && !TEncoding::IsStandardEncoding(old)) old->Free();
}
}  // namespace

void TStrings::SetEncoding(TEncoding* AValue) {
  if (AValue == FEncoding) return;
  // Copied before the old one is released: if Clone raises, the list keeps the encoding it had.
  TEncoding* copy = OwnCopy(AValue);
  ReleaseOwned(FEncoding);
  FEncoding = copy;
}

void TStrings::SetDefaultEncoding(TEncoding* AValue) {
  if (AValue == FDefaultEncoding) return;
  TEncoding* copy = OwnCopy(AValue);
  ReleaseOwned(FDefaultEncoding);
  FDefaultEncoding = copy;
}

// Releases both copies here, ahead of the inherited steps.
void TStrings::BeforeDestruction() {
  ReleaseOwned(FEncoding);
  ReleaseOwned(FDefaultEncoding);
  inherited::BeforeDestruction();
}

// Reads from the stream's current position to its end, picks the encoding by the mark at the start
// and replaces all items with the decoded text.
void TStrings::LoadFromStream(TStream* AStream) {
  if (!AStream) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  AnsiString data;
  char buffer[64 * 1024];
  for (Int64 n; (n = AStream->Read(buffer, sizeof buffer)) > 0;)
    data.append(buffer, static_cast<std::size_t>(n));
  auto startsWith = [&](std::string_view AMark) { return data.compare(0, AMark.size(), AMark) == 0; };
  TEncoding* encoding = nullptr;
  if (startsWith("\xEF\xBB\xBF"))
    encoding = TEncoding::UTF8();
  else if (startsWith("\xFF\xFE"))
    encoding = TEncoding::Unicode();
  else if (startsWith("\xFE\xFF"))
    encoding = TEncoding::BigEndianUnicode();
  // Remembered so that SaveToStream writes a mark again just when the text had one.
  FWriteBOM = encoding != nullptr;
  if (encoding) {
    data.erase(0, encoding->GetPreamble().size());
    // An odd byte at the end of UTF-16 text is no character.
    if (!encoding->IsSingleByte() && encoding != TEncoding::UTF8()) data.resize(data.size() & ~std::size_t(1));
  } else {
    encoding = DefaultEncoding();
  }
  // Kept as the list's encoding, so that a later save uses the one the text was read with.
  SetEncoding(encoding);
  SetText(FEncoding->GetString(data));
}

void TStrings::LoadFromFile(const AnsiString& AFileName) {
  TStreamOwner file(new TFileStream(AFileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(file.get());
}

void TStrings::SaveToStream(TStream* AStream) const {
  if (!AStream) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  // The default applies while no encoding was set or loaded.
  const TEncoding* encoding = FEncoding ? FEncoding : DefaultEncoding();
  RawByteString data = FWriteBOM ? encoding->GetPreamble() : RawByteString();
  data += encoding->GetBytes(Text());
  AStream->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
}

void TStrings::SaveToFile(const AnsiString& AFileName) const {
  TStreamOwner file(new TFileStream(AFileName, fmCreate));
  SaveToStream(file.get());
}

// --- TStringList -----------------------------------------------------------

void TStringList::CheckIndex(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
}

// Silent inside an update; BeginUpdate has already called it once for the whole bracket.
void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool AUpdating) {
  if (AUpdating)
    Changing();
  else
    Changed();
}

Integer TStringList::CompareStrings(std::string_view S1, std::string_view S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

// FHighItems counts the items that hold a byte above 127. Each string that enters must be counted
// with 1 and each that leaves or is overwritten with -1; a wrong count would let the ASCII paths
// run on other text.
void TStringList::CountHighBytes(const AnsiString& AString, Integer ADelta) {
  if (HoldsHighBytes(AString)) FHighItems += ADelta;
}

TStringList::~TStringList() {
  // Frees the records still in the list but not their objects; BeforeDestruction deals with those.
  for (TStringItem* item : FList) delete item;
}

// Takes over records that the caller has already taken out of FList, so an object whose destructor
// uses the list no longer meets them there.
void TStringList::FreeItems(std::vector<TStringItem*>& AItems) const {
  // The smart pointers free every record even if freeing one of the objects raises.
  std::vector<std::unique_ptr<TStringItem>> owned(AItems.begin(), AItems.end());
  AItems.clear();
  for (auto& item : owned) FreeOwned(item->FObject);
}

void TStringList::FreeOwned(TObject* AObject) const {
  // The object may have been freed elsewhere since it was added.
  if (FOwnsObjects && IsLiveObject(AObject)) AObject->Free();
}

AnsiString TStringList::Get(Integer AIndex) const {
  CheckIndex(AIndex);
  return FList[AIndex]->FString;
}

TObject* TStringList::GetObject(Integer AIndex) const {
  CheckIndex(AIndex);
  return FList[AIndex]->FObject;
}

void TStringList::InsertItem(Integer AIndex, const AnsiString& S, TObject* AObject) {
  Changing();
  // Checked after Changing, whose handler may have shortened the list.
  if (AIndex < 0 || AIndex > Count()) IndexError(AIndex);
  // The capacity runs 0, 4, 16, 64, 256 and then grows by a quarter, to 320.
  if (Count() == FCapacity)
    DoSetCapacity(FCapacity >= 256 ? FCapacity + FCapacity / 4 : std::max(4, FCapacity * 4));
  // The list holds pointers, so the later items move up as one block.
  auto item = std::make_unique<TStringItem>(TStringItem{S, AObject});
  // The smart pointer still owns the record here, so nothing leaks if the insertion raises;
  // release follows once the list holds it.
  FList.insert(FList.begin() + AIndex, item.get());
  item.release();
  CountHighBytes(S, 1);
  Changed();
}

Integer TStringList::Add(const AnsiString& S) {
  Integer index = Count();
  // In a sorted list Find also sets the index for a string that is absent, namely the place that
  // keeps the order. In an unsorted list the index stays at the end.
  if (FSorted && Find(S, index)) {
    // Answers the index of the item already there, with no change and no events. With dupAccept
    // the code falls through and inserts before the equal items.
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) RaiseNew<EStringListError>(RtlMsg::SDuplicateString);
  }
  InsertItem(index, S, nullptr);
  return index;
}

void TStringList::Insert(Integer AIndex, const AnsiString& S) {
  // A position chosen by the caller could break the order that Find depends on.
  if (FSorted) RaiseNew<EStringListError>(RtlMsg::SSortedListError);
  if (AIndex < 0 || AIndex > Count()) IndexError(AIndex);
  InsertItem(AIndex, S, nullptr);
}

void TStringList::Delete(Integer AIndex) {
  CheckIndex(AIndex);
  Changing();
  // The handler called by Changing may have removed items, so the index is tested a second time.
  CheckIndex(AIndex);
  // Owns the record to the end of the method, since its string and object are still needed after
  // the erase.
  std::unique_ptr<TStringItem> item(FList[AIndex]);
  CountHighBytes(item->FString, -1);
  FList.erase(FList.begin() + AIndex);
  // Freed after the item has left the list, so the object's destructor cannot find itself in it.
  FreeOwned(item->FObject);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) {
    // An empty list just gives up its capacity; nothing changes, so no event fires.
    DoSetCapacity(0);
    return;
  }
  Changing();
  std::vector<TStringItem*> items;
  // The list is already empty and consistent while the objects are being freed.
  items.swap(FList);
  FCapacity = 0;
  FHighItems = 0;
  FreeItems(items);
  Changed();
}

void TStringList::BeforeDestruction() {
  // The handlers are dropped first, so that nothing done while the objects go can call them for a
  // list that is being destroyed.
  OnChange = nullptr;
  OnChanging = nullptr;
  std::vector<TStringItem*> items;
  items.swap(FList);
  FHighItems = 0;
  FreeItems(items);
  inherited::BeforeDestruction();
}

// Overwrites the text in place, so the object stays with the item. A sorted list refuses, since
// the new text could belong elsewhere.
void TStringList::Put(Integer AIndex, const AnsiString& S) {
  if (FSorted) RaiseNew<EStringListError>(RtlMsg::SSortedListError);
  CheckIndex(AIndex);
  Changing();
  CheckIndex(AIndex);
  CountHighBytes(FList[AIndex]->FString, -1);
  FList[AIndex]->FString = S;
  CountHighBytes(S, 1);
  Changed();
}

// Allowed in a sorted list, because the order depends on the strings alone. The object held before
// is not freed here.
void TStringList::PutObject(Integer AIndex, TObject* AObject) {
  CheckIndex(AIndex);
  Changing();
  CheckIndex(AIndex);
  FList[AIndex]->FObject = AObject;
  Changed();
}

void TStringList::Exchange(Integer AIndex1, Integer AIndex2) {
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  Changing();
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  // Swapping the record pointers moves string and object together.
  std::swap(FList[AIndex1], FList[AIndex2]);
  Changed();
}

// Moves the record pointer itself, so unlike the general version it neither copies the string nor
// frees an owned object through Delete. ANewIndex is the place after the removal.
void TStringList::Move(Integer ACurIndex, Integer ANewIndex) {
  InUpdate(this, [&] {
    if (ACurIndex == ANewIndex) return;
    CheckIndex(ACurIndex);
    CheckIndex(ANewIndex);
    if (FSorted) RaiseNew<EStringListError>(RtlMsg::SSortedListError);
    TStringItem* item = FList[ACurIndex];
    FList.erase(FList.begin() + ACurIndex);
    FList.insert(FList.begin() + ANewIndex, item);
  });
}

void TStringList::DoSetCapacity(Integer ANewCapacity) {
  if (ANewCapacity < 0 || ANewCapacity > MaxListSize)
    RaiseWithNumber<EStringListError>(RtlMsg::SListCapacityError, ANewCapacity);
  if (ANewCapacity < Count()) {
    // A capacity below the count cuts off the tail. The records leave the list first and are then
    // counted out and freed, in this order, because FreeItems destroys their strings.
    std::vector<TStringItem*> dropped(FList.begin() + ANewCapacity, FList.end());
    FList.resize(static_cast<std::size_t>(ANewCapacity));
    for (auto* item : dropped) CountHighBytes(item->FString, -1);
    FreeItems(dropped);
  }
  FList.reserve(static_cast<std::size_t>(ANewCapacity));
  FCapacity = ANewCapacity;
}

// Binary search; AIndex becomes the match or the place to insert. In a, c, e a search for d looks
// at c, then at e, and ends with lo = 2, before e.
bool TStringList::Find(const AnsiString& S, Integer& AIndex) const {
  if (!FSorted) RaiseNew<EListError>(RtlMsg::SErrFindNeedsSortedList);
  bool found = false;
  Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    Integer mid = lo + (hi - lo) / 2;
    Integer c = CompareStrings(FList[mid]->FString, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With duplicates accepted keep going left to the first match.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  AIndex = lo;
  return found;
}

Integer TStringList::IndexOf(const AnsiString& S) const {
  // The list is in order, so a binary search answers; the scans below are for unsorted lists.
  if (FSorted) {
    Integer index;
    return Find(S, index) ? index : -1;
  }
  const Integer count = Count();
  const std::size_t n = S.size();
  if (AnsiComparesCodePoints()) {
    // In the C locale: byte equality, or (without case) for ASCII texts
    // equality of the words of bytes with small letters.
    if (FCaseSensitive) {
      for (Integer i = 0; i < count; ++i) {
        const AnsiString& s = FList[i]->FString;
        // The length is compared first, which rejects most items without reading their text.
        if (s.size() == n && std::memcmp(s.data(), S.data(), n) == 0) return i;
      }
      return -1;
    }
    // One item with a high byte is enough to send the whole search to the general comparison
    // below.
    if (FHighItems == 0 && !HoldsHighBytes(S)) {
      for (Integer i = 0; i < count; ++i) {
        const AnsiString& s = FList[i]->FString;
        if (s.size() == n && SameAsciiText(s.data(), S.data(), n)) return i;
      }
      return -1;
    }
  }
  for (Integer i = 0; i < count; ++i)
    if (CompareStrings(FList[i]->FString, S) == 0) return i;
  return -1;
}

Integer TStringList::IndexOfName(const AnsiString& AName) const {
  const char sep = NameValueSeparator();
  const Integer count = Count();
  const std::size_t n = AName.size();
  const char* name = AName.data();
  if (AnsiComparesCodePoints()) {
    // An item's name is AName when the separator follows AName's bytes
    // (compared byte for byte, or without case) and none comes before.
    const bool sepInName = std::memchr(name, sep, n) != nullptr;
    if (FCaseSensitive) {
      // An item's name ends at its first separator, so a name that contains one cannot match.
      if (sepInName) return -1;
      for (Integer i = 0; i < count; ++i) {
        const AnsiString& s = FList[i]->FString;
        if (s.size() > n && s[n] == sep && std::memcmp(s.data(), name, n) == 0) return i;
      }
      return -1;
    }
    // Without case, ASCII throughout and a separator that no case folds:
    // the first eight bytes as one word, the rest after them.
    if (FHighItems == 0 && !IsAsciiLetter(sep) && static_cast<unsigned char>(sep) < 0x80 &&
        !HoldsHighBytes(AName)) {
      if (sepInName) return -1;
      const std::size_t headLength = n < 8 ? n : 8;
      // Keeps just the bytes of the name in the comparison: for a length of 5 it is 0xFFFFFFFFFF,
      // 40 bits. Length 8 is a case of its own because shifting a 64-bit number by 64 is
      // undefined.
      const std::uint64_t mask = headLength == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * headLength)) - 1;
      const std::uint64_t head = FoldAsciiWord(LoadWord(name, headLength));
      for (Integer i = 0; i < count; ++i) {
        const AnsiString& s = FList[i]->FString;
        // A cheap test that rejects most items: the separator must stand right after as many bytes
        // as the name has.
        if (s.size() <= n || s[n] != sep) continue;
        // Eight bytes may be read at once only from an item that has them; shorter ones go through
        // SameAsciiText. For "Width" and "width=10" the mask drops the "=10".
        if (s.size() >= 8) {
          if (((FoldAsciiWord(LoadWord(s.data(), 8)) ^ head) & mask) != 0) continue;
          if (n <= 8 || SameAsciiText(s.data() + 8, name + 8, n - 8)) return i;
        } else if (SameAsciiText(s.data(), name, n)) {
          return i;
        }
      }
      return -1;
    }
  }
  // The general way, for other locales and texts beyond ASCII: cuts out each item's name and
  // compares it with CompareStrings.
  for (Integer i = 0; i < count; ++i) {
    const std::string_view s = FList[i]->FString;
    const std::size_t p = s.find(sep);
    if (p != std::string_view::npos && CompareStrings(s.substr(0, p), AName) == 0) return i;
  }
  return -1;
}

void TStringList::SortItems(const TStringListSortCompare& ACompare) {
  // Sorts indices and not items, because ACompare receives positions in this list; the list must
  // stay as it is until the last comparison.
  std::vector<Integer> order(FList.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Integer>(i);
  std::vector<TStringItem*> items = FList;
  MergeSort(order, [&](Integer a, Integer b) { return ACompare(this, a, b) < 0; });
  // order[i] tells which old item goes to place i: b, c, a with the order 2, 0, 1 becomes a, b, c.
  for (std::size_t i = 0; i < order.size(); ++i) FList[i] = items[order[i]];
}

void TStringList::SortByText() {
  // Without case, in the C locale, while no item holds a byte above 127:
  // the ASCII comparison of words of bytes, the same order.
  // Each item's first sixteen bytes go beside it as its key, so that most
  // comparisons read no text.
  if (!FCaseSensitive && FHighItems == 0 && AnsiComparesCodePoints()) {
    std::vector<TAsciiSortKey> keyed;
    keyed.reserve(FList.size());
    for (TStringItem* item : FList) keyed.push_back(AsciiSortKey(item->FString, item));
    std::stable_sort(keyed.begin(), keyed.end(), [](const TAsciiSortKey& A, const TAsciiSortKey& B) {
      if (A.High != B.High) return A.High < B.High;
      if (A.Low != B.Low) return A.Low < B.Low;
      // Reached when the first sixteen bytes agree, so longer texts and texts with zero bytes are
      // still put in order.
      return AsciiTextLess(static_cast<const TStringItem*>(A.Item)->FString,
                           static_cast<const TStringItem*>(B.Item)->FString);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) FList[i] = static_cast<TStringItem*>(keyed[i].Item);
    return;
  }
  // The same stable sort with the list's own comparison; just pointers move, so each object stays
  // with its string.
  std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem* A, const TStringItem* B) {
    return CompareStrings(A->FString, B->FString) < 0;
  });
}

void TStringList::CustomSort(const TStringListSortCompare& ACompare) {
  // A sorted list must keep the order of CompareStrings, so another order is refused silently.
  // With fewer than two items there is nothing to do and no event fires.
  if (FSorted || Count() < 2) return;
  Changing();
  SortItems(ACompare);
  Changed();
}

void TStringList::Sort() {
  if (FSorted || Count() < 2) return;
  Changing();
  SortByText();
  Changed();
}

void TStringList::SetSorted(bool AValue) {
  if (AValue == FSorted) return;
  // Must run before FSorted is set, since Sort returns at once on a list that counts as sorted.
  // Switching off leaves the items in their order.
  if (AValue) Sort();
  FSorted = AValue;
}

void TStringList::SetCaseSensitive(bool AValue) {
  if (AValue == FCaseSensitive) return;
  FCaseSensitive = AValue;
  // A sorted list has to be put in the order of the new comparison, or Find would miss items.
  // SortByText is called directly because Sort does nothing while FSorted is set.
  if (FSorted && Count() > 1) {
    Changing();
    SortByText();
    Changed();
  }
}
