// Internals shared by the Variant implementation files (not for other users).
#pragma once

#include <vector>

#include "platform/rtl/variant_owners.h"
#include "platform/rtl/variants.h"

namespace vp_detail {

// Raw access to a Variant's type code and payload.
struct VariantAccess {
  static TVarRep* Rep(const Variant& V) { return V.FRep; }
  // Replaces V's value by a payload the caller made (a fresh buffer with
  // count 1 for reference types).
  static void SetRep(Variant& V, TVarType AType, TVarRep* ARep) noexcept {
    V.Release();
    V.FType = AType;
    V.FShared = IsRefType(AType);
    V.FRep = ARep;
  }
  // Makes V Empty without releasing its buffer (the caller took it over).
  static void Forget(Variant& V) noexcept { V.Forget(); }
  static void SetInt(Variant& V, TVarType AType, Int64 AValue) noexcept { V.SetScalar(AType, AValue); }
  static void SetDouble(Variant& V, TVarType AType, double AValue) noexcept {
    V.SetDouble(AValue);
    V.FType = AType;
  }
};

inline Variant MakeInt(TVarType AType, Int64 AValue) {
  Variant v;
  VariantAccess::SetInt(v, AType, AValue);
  return v;
}
inline Variant MakeDouble(TVarType AType, double AValue) {
  Variant v;
  VariantAccess::SetDouble(v, AType, AValue);
  return v;
}
inline Variant MakeWide(TVarType AType, UnicodeString AValue) {
  auto* rep = new TVarUStrRep();
  rep->S = std::move(AValue);
  Variant v;
  VariantAccess::SetRep(v, AType, rep);
  return v;
}

struct TVarArrayBound {
  Integer Low;
  Integer Count;
};

// The elements of an array.  A new buffer is zeroed memory, made in one
// step (the memory of a large one is only mapped, not written): zero bits are
// an Empty Variant.
class TVarArrayItems {
 public:
  TVarArrayItems() = default;
  explicit TVarArrayItems(std::size_t ACount);
  TVarArrayItems(const TVarArrayItems& AOther);
  TVarArrayItems& operator=(const TVarArrayItems&) = delete;
  ~TVarArrayItems() { Clear(true); }
  std::size_t size() const { return FCount; }
  Variant* data() { return FItems; }
  const Variant* data() const { return FItems; }
  Variant* begin() { return FItems; }
  Variant* end() { return FItems + FCount; }
  Variant& operator[](std::size_t AIndex) { return FItems[AIndex]; }
  const Variant& operator[](std::size_t AIndex) const { return FItems[AIndex]; }
  // ACount elements: the first ones kept, new ones Empty.  A buffer grown
  // by a few elements keeps room for as many again as it holds, so that an
  // array grown one element at a time is copied a logarithmic number of
  // times; a buffer set to a new size at once is made to that size.
  void Resize(std::size_t ACount);
  // Copies of AOther's elements in place of these.
  void Assign(const TVarArrayItems& AOther);
  // Frees the buffer; AReleaseItems false when no element holds a shared
  // buffer (they need not be visited).
  void Clear(bool AReleaseItems);

 private:
  Variant* FItems = nullptr;
  std::size_t FCount = 0;
  // The elements the buffer has room for; those past FCount are zero bits.
  std::size_t FCapacity = 0;
};

// Elements are stored row-major: the last index varies fastest.  Every
// element of a typed array holds a value of the element type, or is Empty,
// which stands for that type's zero (a new array's elements are Empty).
struct TVarArrayRep : TVarRep {
  TVarType ElemType = varVariant;
  std::vector<TVarArrayBound> Bounds;
  TVarArrayItems Items;
  // Told when the elements are copied and dropped (variant_owners.h).
  TVarArrayOwner* Owner = nullptr;
};

// Errors with the platform's classes and texts.
[[noreturn]] void RaiseVarCast();                              // "Invalid variant type cast"
[[noreturn]] void RaiseVarTypeCast(TVarType AFrom, TVarType ATo);  // "Could not convert ..."
[[noreturn]] void RaiseInvalidArg();                           // "Invalid argument"
[[noreturn]] void RaiseInvalidArg(TVarType AType);             // "Invalid argument: <type>"
[[noreturn]] void RaiseBadIndex();                             // "Variant array bounds error"

}  // namespace vp_detail
