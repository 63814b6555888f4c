// Internals shared by the Variant implementation files (not for other users).
#pragma once

#include <vector>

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

// Elements are stored row-major: the last index varies fastest.  Every
// element of a typed array holds a value of the element type.
struct TVarArrayRep : TVarRep {
  TVarType ElemType = varVariant;
  std::vector<TVarArrayBound> Bounds;
  std::vector<Variant> Items;
};

// Errors with the platform's classes and texts.
[[noreturn]] void RaiseVarCast();                              // "Invalid variant type cast"
[[noreturn]] void RaiseVarTypeCast(TVarType AFrom, TVarType ATo);  // "Could not convert ..."
[[noreturn]] void RaiseInvalidArg();                           // "Invalid argument"
[[noreturn]] void RaiseInvalidArg(TVarType AType);             // "Invalid argument: <type>"
[[noreturn]] void RaiseBadIndex();                             // "Variant array bounds error"

}  // namespace vp_detail
