// Variant storage: shared string buffers, in-place append and the Variant
// arrays (copy-on-write buffers of elements).
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variants.h"
#include "platform/rtl/variant_vectors.h"
#include "platform/rtl/variants_detail.h"

using namespace vp_detail;

namespace {

// An array may hold at most this many elements (1 GiB of Variants), so that
// a script's bounds cannot exhaust the machine's memory.
constexpr Int64 kMaxArrayElements = Int64(1) << 26;

TVarArrayRep* ArrayRep(const Variant& A) {
  return static_cast<TVarArrayRep*>(VariantAccess::Rep(A));
}

const TVarArrayRep& CheckedArray(const Variant& A) {
  if (!A.IsArray()) RaiseInvalidArg(A.VType());
  return *ArrayRep(A);
}

[[gnu::noinline]] TVarArrayRep& CopiedArray(Variant& A);

// The array's buffer, copied first when another Variant shares it.
TVarArrayRep& UniqueArray(Variant& A) {
  TVarArrayRep* rep = ArrayRep(A);
  if (rep->RefCount.load(std::memory_order_acquire) == 1) return *rep;
  return CopiedArray(A);
}

TVarArrayRep& CopiedArray(Variant& A) {
  TVarArrayRep* rep = ArrayRep(A);
  auto* copy = new TVarArrayRep();
  copy->ElemType = rep->ElemType;
  copy->Bounds = rep->Bounds;
  copy->Items.Assign(rep->Items);
  if (rep->Owner) {
    copy->Owner = rep->Owner;
    copy->Owner->AddRef();
    copy->Owner->Copied({copy->Items.data(), copy->Items.size()});
  }
  VariantAccess::SetRep(A, A.VType(), copy);
  return *copy;
}

bool IsArrayElemType(TVarType AType) {
  switch (AType) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varDate: case varOleStr: case varError: case varBoolean: case varVariant:
    case varShortInt: case varByte: case varWord: case varLongWord:
      return true;
    default:
      return false;
  }
}

// The value of a new element of an array of AType.
Variant ZeroOf(TVarType AType) {
  switch (AType) {
    case varVariant: return Variant();
    case varBoolean: return Variant(false);
    case varOleStr: return MakeWide(varOleStr, UnicodeString());
    case varSingle: case varDouble: case varDate: return MakeDouble(AType, 0);
    default: return MakeInt(AType, 0);
  }
}

// The zero of each element type, for the Empty elements of typed arrays.
const Variant& ZeroRef(TVarType AType) {
  static const std::vector<Variant> zeros = [] {
    std::vector<Variant> z(varLongWord + 1);
    for (TVarType t = 0; t <= varLongWord; ++t)
      if (IsArrayElemType(t)) z[t] = ZeroOf(t);
    return z;
  }();
  return zeros[AType];
}

// Element AFlat as the array's element type has it.
const Variant& ElementOf(const TVarArrayRep& ARep, std::size_t AFlat) {
  const Variant& item = ARep.Items[AFlat];
  return item.IsEmpty() && ARep.ElemType != varVariant ? ZeroRef(ARep.ElemType) : item;
}

// No element of an array of AType holds a shared buffer.
bool ScalarElements(TVarType AType) { return AType != varVariant && AType != varOleStr; }

std::size_t FlatIndex(const TVarArrayRep& ARep, std::span<const Integer> AIndices) {
  if (AIndices.size() != ARep.Bounds.size()) RaiseInvalidArg();
  std::size_t flat = 0;
  for (std::size_t d = 0; d < AIndices.size(); ++d) {
    const TVarArrayBound& b = ARep.Bounds[d];
    Int64 offset = Int64(AIndices[d]) - b.Low;
    if (offset < 0 || offset >= b.Count) RaiseBadIndex();
    flat = flat * static_cast<std::size_t>(b.Count) + static_cast<std::size_t>(offset);
  }
  return flat;
}

// A value as an element of an array of AElemType: converted to a typed
// array's element type; an array of Variants keeps the value but turns a
// String into an OleStr.  A String that is no UTF-8 (the bytes of a file or
// a blob) stays a String in an array of OleStrs or Variants: as UTF-16 it
// would lose its bytes.  The platform cannot store a QWord and says so.
Variant StoredValue(TVarType AElemType, const Variant& AValue) {
  if (AValue.VType() == varQWord) RaiseVarTypeCast(varQWord, varArray | AElemType);
  if ((AElemType == varOleStr || AElemType == varVariant) && AValue.IsAnsiString() && !AValue.StrIsValidUtf8())
    return AValue;
  if (AElemType != varVariant) return VarAsType(AValue, AElemType);
  if (AValue.IsAnsiString()) return MakeWide(varOleStr, Utf8ToUtf16(AValue.RawStr()));
  return AValue;
}

Variant GetAt(const Variant& A, std::span<const Integer> AIndices) {
  const TVarArrayRep& rep = CheckedArray(A);
  return ElementOf(rep, FlatIndex(rep, AIndices));
}

void PutAt(Variant& A, const Variant& AValue, std::span<const Integer> AIndices) {
  std::size_t flat = FlatIndex(CheckedArray(A), AIndices);
  Variant stored = StoredValue(ArrayRep(A)->ElemType, AValue);
  UniqueArray(A).Items[flat] = std::move(stored);
}

// Released buffers of short texts kept for reuse by the thread that released
// them, so that the short-lived texts of an expression do not each cost an
// allocation and a release.  A thread's pool frees its buffers when the
// thread ends; texts released after that are deleted at once.
constexpr int kPooledStrReps = 32;
constexpr std::size_t kPooledStrCapacity = 64;

thread_local bool StrRepPoolClosed = false;

struct TStrRepPool {
  TVarStrRep* Items[kPooledStrReps];
  int Count = 0;
  ~TStrRepPool() {
    while (Count > 0) delete Items[--Count];
    StrRepPoolClosed = true;
  }
};
thread_local TStrRepPool StrRepPool;

TVarStrRep* NewStrRep(AnsiString&& AValue) {
  TStrRepPool& pool = StrRepPool;
  TVarStrRep* rep;
  if (pool.Count > 0) {
    rep = pool.Items[--pool.Count];
    rep->RefCount.store(1, std::memory_order_relaxed);
  } else {
    rep = new TVarStrRep();
  }
  rep->S = std::move(AValue);
  rep->Changed();
  return rep;
}

void DeleteStrRep(TVarStrRep* ARep) noexcept {
  if (StrRepPoolClosed) {
    delete ARep;
    return;
  }
  TStrRepPool& pool = StrRepPool;
  if (pool.Count == kPooledStrReps || ARep->S.capacity() > kPooledStrCapacity) {
    delete ARep;
    return;
  }
  ARep->S.clear();
  pool.Items[pool.Count++] = ARep;
}

}  // namespace

// --- Buffers ---------------------------------------------------------------

// --- Array elements ------------------------------------------------------------

vp_detail::TVarArrayItems::TVarArrayItems(std::size_t ACount) { Resize(ACount); }

vp_detail::TVarArrayItems::TVarArrayItems(const TVarArrayItems& AOther) { Assign(AOther); }

void vp_detail::TVarArrayItems::Assign(const TVarArrayItems& AOther) {
  Clear(true);
  Resize(AOther.FCount);
  for (std::size_t i = 0; i < FCount; ++i) FItems[i] = AOther.FItems[i];
}

namespace {
// Arrays of this many bytes or more are mapped on their own, in huge pages
// where the system gives them (fewer page faults and address translations
// for a large array walked with a stride).
constexpr std::size_t kMappedArrayBytes = std::size_t(2) << 20;

// Zeroed memory for ACount elements: zero bits are an Empty Variant, and the
// pages of a large block are only mapped until first used.
Variant* NewItems(std::size_t ACount) {
  std::size_t bytes = ACount * sizeof(Variant);
  void* memory;
  if (bytes >= kMappedArrayBytes) {
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    madvise(memory, bytes, MADV_HUGEPAGE);
  } else {
    memory = std::calloc(ACount ? ACount : 1, sizeof(Variant));
    if (!memory) throw std::bad_alloc();
  }
  return static_cast<Variant*>(memory);
}

void FreeItems(Variant* AItems, std::size_t ACount) {
  std::size_t bytes = ACount * sizeof(Variant);
  if (bytes >= kMappedArrayBytes)
    munmap(AItems, bytes);
  else
    std::free(AItems);
}
}  // namespace

void vp_detail::TVarArrayItems::Resize(std::size_t ACount) {
  if (ACount == FCount && FItems) return;
  if (FItems && ACount <= FCapacity && ACount >= FCount) {
    // (The room past the elements is zero bits: Empty.)
    FCount = ACount;
    return;
  }
  if (FItems && ACount < FCount && ACount >= FCapacity / 4) {
    // Shorter, in place: the dropped elements leave zero bits behind.
    for (std::size_t i = ACount; i < FCount; ++i) FItems[i].~Variant();
    std::memset(static_cast<void*>(FItems + ACount), 0, (FCount - ACount) * sizeof(Variant));
    FCount = ACount;
    return;
  }
  // Grown by less than half of what it holds: room for as many again.
  std::size_t capacity = ACount;
  if (FItems && ACount > FCount && ACount - FCount < FCount / 2) capacity = 2 * FCount;
  Variant* items = NewItems(capacity);
  std::size_t kept = std::min(ACount, FCount);
  if (kept) std::memcpy(static_cast<void*>(items), FItems, kept * sizeof(Variant));
  for (std::size_t i = kept; i < FCount; ++i) FItems[i].~Variant();
  if (FItems) FreeItems(FItems, FCapacity);
  FItems = items;
  FCount = ACount;
  FCapacity = capacity;
}

void vp_detail::TVarArrayItems::Clear(bool AReleaseItems) {
  if (!FItems) return;
  if (AReleaseItems)
    for (std::size_t i = 0; i < FCount; ++i) FItems[i].~Variant();
  FreeItems(FItems, FCapacity);
  FItems = nullptr;
  FCount = 0;
  FCapacity = 0;
}

void vp_detail::ReleaseRep(TVarType AType, TVarRep* ARep) noexcept {
  if (AType == varString) {
    DeleteStrRep(static_cast<TVarStrRep*>(ARep));
    return;
  }
  if (!(AType & varArray)) {
    delete static_cast<TVarUStrRep*>(ARep);
    return;
  }
  // Arrays nested in arrays are released without recursion, so that no
  // depth of nesting can exhaust the stack.
  std::vector<TVarArrayRep*> pending{static_cast<TVarArrayRep*>(ARep)};
  while (!pending.empty()) {
    TVarArrayRep* rep = pending.back();
    pending.pop_back();
    if (rep->ElemType == varVariant) {
      for (Variant& item : rep->Items) {
        if (!item.IsArray()) continue;
        TVarArrayRep* child = ArrayRep(item);
        if (child->Release()) pending.push_back(child);
        VariantAccess::Forget(item);
      }
    }
    if (rep->Owner) {
      rep->Owner->Dropped({rep->Items.data(), rep->Items.size()});
      rep->Owner->Release();
    }
    rep->Items.Clear(!ScalarElements(rep->ElemType));
    delete rep;
  }
}

void Variant::ReleaseShared() noexcept {
  if (FRep->Release()) ReleaseRep(FType, FRep);
}

Variant::Variant(AnsiString&& AValue) : FType(varString), FShared(true), FRep(NewStrRep(std::move(AValue))) {}

Variant::Variant(UnicodeString&& AValue) : FType(varOleStr), FShared(true) {
  auto* rep = new TVarUStrRep();
  rep->S = std::move(AValue);
  FRep = rep;
}

Variant Variant::FromUString(UnicodeString AValue) { return MakeWide(varUString, std::move(AValue)); }

Variant& Variant::Append(std::string_view AText) {
  if (FType != varString) *this = Variant(AsString());
  auto* rep = static_cast<TVarStrRep*>(FRep);
  if (rep->RefCount.load(std::memory_order_acquire) == 1) {
    rep->S.append(AText);
    rep->Changed();
  } else {
    AnsiString joined;
    joined.reserve(rep->S.size() + AText.size());
    joined.append(rep->S).append(AText);
    *this = Variant(std::move(joined));
  }
  return *this;
}

void AppendShared(Variant& A, std::string_view AText) {
  if (A.VType() != varString) {
    A.Append(AText);
    return;
  }
  auto* rep = static_cast<TVarStrRep*>(VariantAccess::Rep(A));
  rep->S.append(AText);
  rep->Changed();
}

// --- Characters of a text ---------------------------------------------------
// (What a text knows of its characters is kept while one thread runs; with
// more, every question is answered from the bytes.)

std::size_t Variant::StrCharCount() const {
  const auto* rep = static_cast<const TVarStrRep*>(FRep);
  if (rep->Chars >= 0) return static_cast<std::size_t>(rep->Chars);
  const std::size_t n = Utf8Length(rep->S);
  if (!IsMultiThread) rep->Chars = static_cast<std::int64_t>(n);
  return n;
}

bool Variant::StrIsValidUtf8() const {
  const auto* rep = static_cast<const TVarStrRep*>(FRep);
  if (rep->Valid >= 0) return rep->Valid != 0;
  const bool valid = IsValidUtf8(rep->S);
  if (!IsMultiThread) rep->Valid = valid ? 1 : 0;
  return valid;
}

namespace {
// The first byte of the character that ends at byte ABoundary (above 0, a
// character's first byte) of S, as a walk from the start counts them: a
// well-formed sequence that ends there, or else the byte before it alone.
// (No character the walk finds can span the sequence's first byte, which
// is no continuation byte, so the walk starts a character there too.)
std::size_t VarStrCharStartBefore(std::string_view S, std::size_t ABoundary) {
  std::size_t lead = ABoundary - 1;
  while (lead > 0 && ABoundary - lead < 4 && (static_cast<unsigned char>(S[lead]) & 0xC0) == 0x80) --lead;
  if (lead + 1 < ABoundary && (static_cast<unsigned char>(S[lead]) & 0xC0) != 0x80) {
    const char* p = S.data() + lead;
    Utf8Decode(p, S.data() + ABoundary);
    if (p == S.data() + ABoundary) return lead;
  }
  return ABoundary - 1;
}
}  // namespace

// (Also of a String that is not well-formed: its characters are counted as
// Utf8Length counts them, a byte of no sequence being one.)
std::pair<std::size_t, std::size_t> Variant::StrCharBytes(std::size_t AIndex) const {
  const auto* rep = static_cast<const TVarStrRep*>(FRep);
  const std::string_view s = rep->S;
  if (StrCharCount() == s.size()) return {AIndex, AIndex + 1};
  std::size_t byte;
  if (IsMultiThread) {
    byte = Utf8Offset(s, AIndex);
  } else if (AIndex >= rep->MarkChar) {
    byte = rep->MarkByte + Utf8Offset(s.substr(rep->MarkByte), AIndex - rep->MarkChar);
  } else if (rep->MarkChar - AIndex < AIndex) {
    // Back from the mark over whole characters (in a text that is not
    // well-formed, a byte of no sequence is one).
    byte = rep->MarkByte;
    if (StrIsValidUtf8()) {
      for (std::size_t k = rep->MarkChar; k > AIndex; --k) {
        --byte;
        while (byte > 0 && (static_cast<unsigned char>(s[byte]) & 0xC0) == 0x80) --byte;
      }
    } else {
      for (std::size_t k = rep->MarkChar; k > AIndex; --k) byte = VarStrCharStartBefore(s, byte);
    }
  } else {
    byte = Utf8Offset(s, AIndex);
  }
  if (!IsMultiThread) {
    rep->MarkChar = AIndex;
    rep->MarkByte = byte;
  }
  if (byte >= s.size()) return {byte, byte};
  // (Decoded: a malformed sequence is one character of one byte.)
  const char* p = s.data() + byte;
  Utf8Decode(p, s.data() + s.size());
  return {byte, static_cast<std::size_t>(p - s.data())};
}

void Variant::ReplaceStrBytes(std::size_t AFrom, std::size_t ACount, std::string_view AText) {
  auto* rep = static_cast<TVarStrRep*>(FRep);
  if (rep->RefCount.load(std::memory_order_acquire) != 1) {
    AnsiString copy = rep->S;
    copy.replace(AFrom, ACount, AText);
    *this = Variant(std::move(copy));
    return;
  }
  auto ascii = [](std::string_view AText) {
    return std::all_of(AText.begin(), AText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (ACount == AText.size() && ascii(AText) && ascii(std::string_view(rep->S).substr(AFrom, ACount))) {
    std::memcpy(rep->S.data() + AFrom, AText.data(), ACount);
    return;
  }
  rep->S.replace(AFrom, ACount, AText);
  rep->Changed();
}

Variant& Variant::operator+=(const Variant& A) {
  if (FType == varString && A.FType == varString) return Append(A.RawStr());
  if (IsWideString() && A.FType == FType) {
    auto* rep = static_cast<TVarUStrRep*>(FRep);
    if (rep->RefCount.load(std::memory_order_acquire) == 1) {
      rep->S.append(A.RawUStr());
      return *this;
    }
  }
  *this = VarOp(*this, A, opAdd);
  return *this;
}

// --- Arrays ----------------------------------------------------------------

Variant VarArrayCreate(std::span<const Integer> ABounds, TVarType AElemType) {
  if (ABounds.empty() || ABounds.size() % 2 != 0 || !IsArrayElemType(AElemType))
    RaiseNew<EVariantArrayCreateError>(RtlMsg::SVarArrayCreate);
  auto* rep = new TVarArrayRep();
  Variant result;
  VariantAccess::SetRep(result, varArray | AElemType, rep);
  rep->ElemType = AElemType;
  Int64 total = 1;
  for (std::size_t i = 0; i < ABounds.size(); i += 2) {
    Int64 count = Int64(ABounds[i + 1]) - ABounds[i] + 1;
    if (count < 0) RaiseNew<EVariantArrayCreateError>(RtlMsg::SVarArrayCreate);
    total *= count;
    if (total > kMaxArrayElements) RaiseNew<EVariantArrayCreateError>(RtlMsg::SVarArrayCreate);
    rep->Bounds.push_back({ABounds[i], static_cast<Integer>(count)});
  }
  rep->Items.Resize(static_cast<std::size_t>(total));
  return result;
}

Variant VarArrayOf(std::span<const Variant> AValues) {
  if (static_cast<Int64>(AValues.size()) > kMaxArrayElements)
    RaiseNew<EVariantArrayCreateError>(RtlMsg::SVarArrayCreate);
  auto* rep = new TVarArrayRep();
  Variant result;
  VariantAccess::SetRep(result, varArray | varVariant, rep);
  rep->Bounds.push_back({0, static_cast<Integer>(AValues.size())});
  rep->Items.Resize(AValues.size());
  for (std::size_t i = 0; i < AValues.size(); ++i) rep->Items[i] = StoredValue(varVariant, AValues[i]);
  return result;
}

Integer VarArrayDimCount(const Variant& A) {
  return A.IsArray() ? static_cast<Integer>(ArrayRep(A)->Bounds.size()) : 0;
}

namespace {
const TVarArrayBound& DimBound(const Variant& A, Integer ADim) {
  if (!A.IsArray()) RaiseInvalidArg();
  const TVarArrayRep& rep = *ArrayRep(A);
  if (ADim < 1 || ADim > static_cast<Integer>(rep.Bounds.size())) RaiseBadIndex();
  return rep.Bounds[ADim - 1];
}
}  // namespace

Integer VarArrayLowBound(const Variant& A, Integer ADim) { return DimBound(A, ADim).Low; }

Integer VarArrayHighBound(const Variant& A, Integer ADim) {
  const TVarArrayBound& b = DimBound(A, ADim);
  return static_cast<Integer>(Int64(b.Low) + b.Count - 1);
}

void VarArrayRedim(Variant& A, Integer AHighBound) {
  const TVarArrayRep& current = CheckedArray(A);
  const TVarArrayBound& last = current.Bounds.back();
  Int64 count = Int64(AHighBound) - last.Low + 1;
  if (count < 0) RaiseInvalidArg();
  Int64 total = count;
  for (std::size_t d = 0; d + 1 < current.Bounds.size(); ++d) total *= current.Bounds[d].Count;
  if (total > kMaxArrayElements) RaiseNew<EVariantArrayCreateError>(RtlMsg::SVarArrayCreate);
  TVarArrayRep& rep = UniqueArray(A);
  if (rep.Owner && static_cast<std::size_t>(total) < rep.Items.size())
    rep.Owner->Dropped({rep.Items.data() + total, rep.Items.size() - static_cast<std::size_t>(total)});
  rep.Bounds.back().Count = static_cast<Integer>(count);
  rep.Items.Resize(static_cast<std::size_t>(total));
}

bool VarArraySetOwner(Variant& A, TVarArrayOwner* AOwner) {
  CheckedArray(A);
  TVarArrayRep& rep = UniqueArray(A);
  if (rep.Owner == AOwner) return false;
  if (AOwner) AOwner->AddRef();
  if (rep.Owner) rep.Owner->Release();
  rep.Owner = AOwner;
  return true;
}

void VarArrayFill(Variant& A, const Variant& AValue) {
  CheckedArray(A);
  TVarArrayRep& rep = UniqueArray(A);
  const Variant stored = StoredValue(rep.ElemType, AValue);
  for (Variant& item : rep.Items) item = stored;
}

std::span<Variant> VarArrayAllItems(Variant& A) {
  CheckedArray(A);
  TVarArrayRep& rep = UniqueArray(A);
  return {rep.Items.data(), rep.Items.size()};
}

Variant VarArrayGet(const Variant& A, std::span<const Integer> AIndices) { return GetAt(A, AIndices); }

void VarArrayPut(Variant& A, const Variant& AValue, std::span<const Integer> AIndices) {
  PutAt(A, AValue, AIndices);
}

const Variant& Variant::ElementRef(Integer AIndex) const {
  const TVarArrayRep& rep = CheckedArray(*this);
  return ElementOf(rep, FlatIndex(rep, {&AIndex, 1}));
}

namespace {
// Writes element AFlat (index AIndex) of the one-dimensional array A.
void PutFlat(Variant& A, std::size_t AFlat, Integer AIndex, const Variant& AValue) {
  TVarType elemType = ArrayRep(A)->ElemType;
  // A value that the array stores as it is needs no converted copy (an
  // array, which may be this one, takes the general road).
  bool asIs = AValue.VType() == elemType ||
              (elemType == varVariant && !AValue.IsAnsiString() && !AValue.IsArray() && AValue.VType() != varQWord);
  if (asIs)
    UniqueArray(A).Items[AFlat] = AValue;
  else
    PutAt(A, AValue, {&AIndex, 1});
}
}  // namespace

void Variant::PutElement(Integer AIndex, const Variant& AValue) {
  PutFlat(*this, FlatIndex(CheckedArray(*this), {&AIndex, 1}), AIndex, AValue);
}

namespace {
// The offset of AIndex in ARep's one dimension (raises out of its bounds).
std::size_t VectorIndex(const TVarArrayRep& ARep, Integer AIndex) {
  const TVarArrayBound& b = ARep.Bounds[0];
  Int64 offset = Int64(AIndex) - b.Low;
  if (offset < 0 || offset >= b.Count) RaiseBadIndex();
  return static_cast<std::size_t>(offset);
}
}  // namespace

const Variant* Variant::VectorElementRef(Integer AIndex) const {
  if (!IsArray() || ArrayRep(*this)->Bounds.size() != 1) return nullptr;
  const TVarArrayRep& rep = *ArrayRep(*this);
  return &ElementOf(rep, VectorIndex(rep, AIndex));
}

bool Variant::PutVectorElement(Integer AIndex, const Variant& AValue) {
  if (!IsArray()) return false;
  TVarArrayRep* rep = ArrayRep(*this);
  if (rep->Bounds.size() != 1) return false;
  std::size_t flat = VectorIndex(*rep, AIndex);
  // A value of the element type into an array nothing else shares (the
  // loops of scripts write so) goes in as it is.
  if (AValue.VType() == rep->ElemType && !AValue.IsArray() &&
      rep->RefCount.load(std::memory_order_acquire) == 1) {
    rep->Items[flat] = AValue;
    return true;
  }
  PutFlat(*this, flat, AIndex, AValue);
  return true;
}

Variant* OwnTextItem(Variant& A, Integer AIndex) {
  if (!A.IsArray()) return nullptr;
  const TVarArrayRep* rep = ArrayRep(A);
  if (rep->Bounds.size() != 1 || (rep->ElemType != varVariant && rep->ElemType != varOleStr)) return nullptr;
  const std::size_t flat = VectorIndex(*rep, AIndex);
  return &UniqueArray(A).Items[flat];
}

Variant* OwnTextItem(Variant& A, std::span<const Integer> AIndexes) {
  if (!A.IsArray()) return nullptr;
  const TVarArrayRep* rep = ArrayRep(A);
  if (rep->ElemType != varVariant && rep->ElemType != varOleStr) return nullptr;
  const std::size_t flat = FlatIndex(*rep, AIndexes);
  return &UniqueArray(A).Items[flat];
}

const Variant* ItemAt(const Variant& A, std::span<const Integer> AIndexes) {
  if (!A.IsArray()) return nullptr;
  const TVarArrayRep& rep = *ArrayRep(A);
  return &rep.Items[FlatIndex(rep, AIndexes)];
}

std::span<const Variant> Variant::ItemsFromZero() const noexcept {
  if (!IsArray()) return {};
  const TVarArrayRep& rep = *ArrayRep(*this);
  if (rep.Bounds.size() != 1 || rep.Bounds[0].Low != 0) return {};
  return {rep.Items.data(), rep.Items.size()};
}

std::span<Variant> Variant::VariantItems() {
  const TVarArrayRep& rep = CheckedArray(*this);
  if (rep.ElemType != varVariant || rep.Bounds.size() != 1) RaiseInvalidArg(VType());
  TVarArrayItems& items = UniqueArray(*this).Items;
  return {items.data(), items.size()};
}
