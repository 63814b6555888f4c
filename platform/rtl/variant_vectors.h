// Elements of one-dimensional Variant arrays reached inline, for the
// interpreter's element reads and writes (the checked general roads are
// Variant::VectorElementRef and Variant::PutVectorElement).
#pragma once

#include "platform/rtl/variants_detail.h"

// The element AIndex of A when A is a one-dimensional array, in place: an
// Empty element of a typed array stands for its type's zero (read it through
// VectorElementRef).  Nil when A is no such array; an index outside the
// bounds raises the bounds error.
[[gnu::always_inline]] inline const Variant* VectorItem(const Variant& A, Integer AIndex) {
  if (!A.IsArray()) return nullptr;
  const auto* rep = static_cast<const vp_detail::TVarArrayRep*>(vp_detail::VariantAccess::Rep(A));
  if (rep->Bounds.size() != 1) return nullptr;
  const vp_detail::TVarArrayBound& b = rep->Bounds[0];
  const Int64 offset = Int64(AIndex) - b.Low;
  if (offset < 0 || offset >= b.Count) vp_detail::RaiseBadIndex();
  return &rep->Items[static_cast<std::size_t>(offset)];
}

// The element AIndex of A to overwrite with a value of A's element type
// AType, in place: nil unless A is a one-dimensional array of AType that no
// other Variant shares.  An index outside the bounds raises.
[[gnu::always_inline]] inline Variant* OwnVectorItem(Variant& A, Integer AIndex, TVarType AType) {
  if (A.VType() != (varArray | AType)) return nullptr;
  auto* rep = static_cast<vp_detail::TVarArrayRep*>(vp_detail::VariantAccess::Rep(A));
  if (rep->Bounds.size() != 1 || rep->RefCount.load(std::memory_order_acquire) != 1) return nullptr;
  const vp_detail::TVarArrayBound& b = rep->Bounds[0];
  const Int64 offset = Int64(AIndex) - b.Low;
  if (offset < 0 || offset >= b.Count) vp_detail::RaiseBadIndex();
  return &rep->Items[static_cast<std::size_t>(offset)];
}

// The element AIndex of A, a one-dimensional array of Variants or of OleStr,
// the array made unique first (copy on write), to change in place (a text
// appended to); nil when A is no such array.  An index outside the bounds
// raises.
Variant* OwnTextItem(Variant& A, Integer AIndex);
// The same for an array of any number of dimensions, at AIndexes (one a
// dimension, or it raises as VarArrayGet does).
Variant* OwnTextItem(Variant& A, std::span<const Integer> AIndexes);
// The element of A at AIndexes as the buffer holds it (not copied, and the
// array not made unique); nil when A is no array.  Wrong indexes raise as
// VarArrayGet's do.
const Variant* ItemAt(const Variant& A, std::span<const Integer> AIndexes);

// Appends AText to the string Variant A's buffer even when it is shared:
// every Variant that shares it sees the longer text (any other value: as
// Variant::Append).  For a caller that knows every sharer and wants them all
// changed.
void AppendShared(Variant& A, std::string_view AText);
