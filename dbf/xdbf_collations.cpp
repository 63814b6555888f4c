/*
 * Keeps a table of 256 collations indexed by language id and compares byte strings by them. The
 * table is built on first use: each entry starts as the binary collation without a name, then the
 * built-in list is laid over it, and later registrations replace entries in place. A lookup yields
 * a collation pointer that can go straight into the comparison, which orders by the collation's
 * weights, or by plain byte value when there are none.
 */
#include "dbf/xdbf_collations.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace vp_detail;

namespace {

constexpr std::array<Byte, 256> IdentityWeights = [] {
  std::array<Byte, 256> w{};
  for (int i = 0; i < 256; ++i) w[i] = static_cast<Byte>(i);
  return w;
}();

const TCollation Binary{};
// Orders exactly as Binary does, since each byte weighs its own value, but has a weight table and
// so takes the weighted loop in CollateCompare.
const TCollation Identity{IdentityWeights.data()};

struct TEntry {
  // Eight characters and the terminating zero; the name is read back as a C string.
  char Name[9] = {};
  const TCollation* Collation = &Binary;
};

struct TRegistry {
  std::array<TEntry, 256> Entries;
  TRegistry();
  // Does not check AId, so callers must pass 0 to 255. Only the pointer is kept: the collation has
  // to outlive its entry.
  void Set(Integer AId, const TCollation* ACollation, std::string_view AName) {
    TEntry& e = Entries[static_cast<std::size_t>(AId)];
    e.Collation = ACollation;
    // Clearing first removes the tail of a longer earlier name and leaves the ninth byte zero when
    // eight are copied.
    std::memset(e.Name, 0, sizeof e.Name);
    std::memcpy(e.Name, AName.data(), std::min<std::size_t>(AName.size(), 8));
  }
};

// One collation object per weight table, so entries sharing a table share it.
#define VP_COLLATION(T) const TCollation T{Collation##T};
VP_COLLATION(T1) VP_COLLATION(T3) VP_COLLATION(T4) VP_COLLATION(T5) VP_COLLATION(T6)
VP_COLLATION(T7) VP_COLLATION(T8) VP_COLLATION(T10) VP_COLLATION(T11) VP_COLLATION(T12)
VP_COLLATION(T13) VP_COLLATION(T14) VP_COLLATION(T16) VP_COLLATION(T17) VP_COLLATION(T18)
VP_COLLATION(T19) VP_COLLATION(T20) VP_COLLATION(T21) VP_COLLATION(T22) VP_COLLATION(T23)
VP_COLLATION(T25) VP_COLLATION(T26) VP_COLLATION(T27) VP_COLLATION(T28) VP_COLLATION(T30)
VP_COLLATION(T31) VP_COLLATION(T32) VP_COLLATION(T33) VP_COLLATION(T34) VP_COLLATION(T35)
VP_COLLATION(T36)
#undef VP_COLLATION

TRegistry::TRegistry() {
  const struct {
    Integer Id;
    const char* Name;
    const TCollation* Collation;
  } initial[] = {
      {89, "DBWINES0", &T1},  {87, "DBWINUS0", &Binary}, {88, "DBWINWE0", &T1},
      {15, "DB437DE0", &T3},  {24, "DB437ES1", &T4},     {11, "DB437FI0", &T5},
      {13, "DB437FR0", &T6},  {134, "db437gr0", &T7},    {17, "DB437IT0", &T6},
      {9, "DB437NL0", &T6},   {21, "DB437SV0", &T8},     {25, "DB437UK0", &T6},
      {27, "DB437US0", &Identity}, {29, "DB850CF0", &T10}, {16, "DB850DE0", &T11},
      {20, "DB850ES0", &T12}, {14, "DB850FR0", &T12},    {18, "DB850IT1", &T12},
      {10, "DB850NL0", &T12}, {37, "DB850PT0", &T13},    {22, "DB850SV1", &T14},
      {26, "DB850UK0", &T12}, {55, "DB850US0", &Identity}, {31, "DB852CZ0", &T16},
      {34, "db852hdc", &T17}, {35, "db852po0", &T18},    {135, "db852sl0", &T19},
      {136, "DB857TR0", &T20}, {36, "DB860PT0", &T21},   {28, "DB863CF1", &T22},
      {8, "DB865DA0", &T23},  {23, "DB865NO0", &T23},    {38, "db866ru0", &Identity},
      {32, "DB867CZ0", &T25}, {80, "db874th0", &T26},    {19, "DB932JP0", &Binary},
      {86, "DB932JP1", &T27}, {77, "DB936CN0", &T28},    {78, "DB949KO0", &T28},
      {79, "DB950TW0", &T28}, {133, "dbHebrew", &Identity}, {104, "FOXCZ895", &T30},
      {155, "FOXCZWIN", &T31}, {94, "FOXDE437", &T32},   {97, "FOXDEWIN", &T33},
      {95, "FOXNO437", &T34}, {96, "FOXNO850", &T35},    {98, "FOXNOWIN", &T36},
  };
  for (const auto& e : initial) Set(e.Id, e.Collation, e.Name);
}

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

bool ValidId(Integer AId) { return AId >= 0 && AId <= 255; }

}  // namespace

const TCollation* BinaryCollation() { return &Binary; }

// Overwrites whatever the id had, built-in entries included; a bad id or a null collation changes
// nothing and gives false.
bool RegisterCollation(Integer ALangId, const TCollation* ACollation, std::string_view AName) {
  if (!ValidId(ALangId) || !ACollation) return false;
  Registry().Set(ALangId, ACollation, AName);
  return true;
}

// An id in range with no entry of its own gives the binary collation; nil means out of range only.
const TCollation* CollationOfLanguage(Integer ALangId) {
  return ValidId(ALangId) ? Registry().Entries[static_cast<std::size_t>(ALangId)].Collation : nullptr;
}

AnsiString CollationName(Integer ALangId) {
  return ValidId(ALangId) ? AnsiString(Registry().Entries[static_cast<std::size_t>(ALangId)].Name)
                          : AnsiString();
}

// Returns 1 when A sorts before B, 2 when equal, 3 when after. A null collation compares plain
// bytes.
Integer CollateCompare(const TCollation* ACollation, const void* A, Integer ALengthA, const void* B,
                       Integer ALengthB) {
  const auto* a = static_cast<const Byte*>(A);
  const auto* b = static_cast<const Byte*>(B);
  const Integer n = std::min(ALengthA, ALengthB);
  const Byte* w = ACollation ? ACollation->Weights : nullptr;
  if (!w) {
    if (n > 0)
      if (int c = std::memcmp(a, b, static_cast<std::size_t>(n))) return c < 0 ? 1 : 3;
  } else {
    // Weights decide, not bytes: different bytes of equal weight count as equal.
    for (Integer i = 0; i < n; ++i)
      if (w[a[i]] != w[b[i]]) return w[a[i]] < w[b[i]] ? 1 : 3;
  }
  // With equal common parts the shorter string sorts first: "AB" against "ABC" compares two bytes,
  // then 2 < 3 gives 1.
  return ALengthA < ALengthB ? 1 : ALengthA == ALengthB ? 2 : 3;
}
