// The constant bar-space tables of the PDF417 encoder (generated, see
// pdf417_patterns.cpp).
#pragma once

#include <cstdint>

namespace vp_detail {

// The 17 modules of codeword v in cluster 3 x c are PDF417Patterns[c][v],
// the leftmost module in bit 16, a bar a set bit.
extern const std::uint32_t PDF417Patterns[3][929];

// The start pattern (17 modules) and the stop pattern (18 modules), the
// leftmost module in the highest bit.
inline constexpr std::uint32_t PDF417StartPattern = 0x1fea8;  // 11111111010101000
inline constexpr std::uint32_t PDF417StopPattern = 0x3fa29;   // 111111101000101001

}  // namespace vp_detail
