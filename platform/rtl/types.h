// Basic value types of the run-time layer, under the names scripts and stored
// texts use for them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

using Byte = std::uint8_t;
using ShortInt = std::int8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using Integer = std::int32_t;
using LongInt = std::int32_t;
using Cardinal = std::uint32_t;
using LongWord = std::uint32_t;
using DWord = std::uint32_t;
using Int64 = std::int64_t;
using QWord = std::uint64_t;
using PtrInt = std::intptr_t;
using PtrUInt = std::uintptr_t;
using Single = float;
using Double = double;
using Extended = double;   // no 80-bit float here: Extended is Double
using TDateTime = double;  // days since 1899-12-30, time of day as the fraction

// Text is UTF-8 in std::string; code-page bytes only at the edges (DBF, files).
using AnsiString = std::string;
using RawByteString = std::string;
// UTF-16 text (OleStr and UnicodeString values).
using UnicodeString = std::u16string;
using WideString = std::u16string;

// Currency: signed 64-bit integer holding the value times 10000.
struct Currency {
  Int64 Value = 0;  // scaled by 10000
  static constexpr Int64 Scale = 10000;
  constexpr bool operator==(const Currency&) const = default;
  constexpr auto operator<=>(const Currency&) const = default;
};

// A GUID as the platform lays it out (interface identities).
struct TGUID {
  Cardinal D1 = 0;
  Word D2 = 0;
  Word D3 = 0;
  Byte D4[8] = {};
  constexpr bool operator==(const TGUID&) const = default;
};

// A Pascal set of an enumeration: one bit per element, elements 0..63 (the
// platform publishes sets of at most 32 elements).  Bits() is the value the
// type information routines read and write.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> AItems) {
    for (E item : AItems) Include(item);
  }
  static constexpr TSet FromBits(QWord ABits) {
    TSet s;
    s.FBits = ABits;
    return s;
  }
  constexpr QWord Bits() const { return FBits; }
  constexpr bool Contains(E AItem) const { return (FBits & Bit(AItem)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E AItem) {
    FBits |= Bit(AItem);
    return *this;
  }
  constexpr TSet& Exclude(E AItem) {
    FBits &= ~Bit(AItem);
    return *this;
  }
  constexpr TSet operator+(TSet A) const { return FromBits(FBits | A.FBits); }
  constexpr TSet operator-(TSet A) const { return FromBits(FBits & ~A.FBits); }
  constexpr TSet operator*(TSet A) const { return FromBits(FBits & A.FBits); }
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr QWord Bit(E AItem) {
    auto ord = static_cast<QWord>(AItem);
    return ord < 64 ? QWord(1) << ord : 0;
  }
  QWord FBits = 0;
};

// A point and a rectangle of the platform's Types unit: signed 32-bit
// fields in this memory order (host records that scripts pass by address).
struct TPoint {
  LongInt X = 0;
  LongInt Y = 0;
  constexpr bool operator==(const TPoint&) const = default;
};
struct TRect {
  LongInt Left = 0;
  LongInt Top = 0;
  LongInt Right = 0;
  LongInt Bottom = 0;
  constexpr bool operator==(const TRect&) const = default;
};
