// Collations of index keys: the sort weights by which the character keys of
// an index compare, chosen by the index's language id.  A registry of 256
// entries (one per language id) holds a name and a collation each; ids that
// register none use the binary collation.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

// A collation: the weight of every byte value, compared as unsigned numbers,
// or no table for the binary collation (the bytes themselves).
struct TCollation {
  const Byte* Weights = nullptr;
};

const TCollation* BinaryCollation();
// Replaces the entry of the language id; False for an id outside 0..255.
bool RegisterCollation(Integer ALangId, const TCollation* ACollation, std::string_view AName);
// The collation of the language id; nil for an id outside 0..255.
const TCollation* CollationOfLanguage(Integer ALangId);
// The registered name ("" for none).
AnsiString CollationName(Integer ALangId);
// 1 when A sorts first, 2 when equal, 3 when A sorts last; of two keys equal
// over the shorter length the shorter sorts first.
Integer CollateCompare(const TCollation* ACollation, const void* A, Integer ALengthA, const void* B,
                       Integer ALengthB);

namespace vp_detail {
// The weight tables (xdbf_collations_tables.cpp, generated).
extern const Byte CollationT1[256], CollationT3[256], CollationT4[256], CollationT5[256],
    CollationT6[256], CollationT7[256], CollationT8[256], CollationT10[256], CollationT11[256],
    CollationT12[256], CollationT13[256], CollationT14[256], CollationT16[256], CollationT17[256],
    CollationT18[256], CollationT19[256], CollationT20[256], CollationT21[256], CollationT22[256],
    CollationT23[256], CollationT25[256], CollationT26[256], CollationT27[256], CollationT28[256],
    CollationT30[256], CollationT31[256], CollationT32[256], CollationT33[256], CollationT34[256],
    CollationT35[256], CollationT36[256];
}  // namespace vp_detail
