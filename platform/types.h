// Basic value types of the run-time layer, under the names scripts and stored
// texts use for them.
#pragma once

#include <cstdint>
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
