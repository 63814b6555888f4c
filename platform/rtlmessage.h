// Filling the places of the fixed message patterns of rtlconsts.h.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/types.h"

namespace vp_detail {
// Replaces each %s or %d of APattern, in order, with the next ready-made
// text of AArgs; "%%" gives "%".  Places without an argument stay as they are.
inline AnsiString FillMessage(std::string_view APattern,
                              std::initializer_list<std::string_view> AArgs) {
  AnsiString r;
  auto arg = AArgs.begin();
  for (std::size_t i = 0; i < APattern.size(); ++i) {
    char c = APattern[i];
    if (c == '%' && i + 1 < APattern.size()) {
      char k = APattern[i + 1];
      if (k == '%') {
        r += '%';
        ++i;
        continue;
      }
      if ((k == 's' || k == 'd') && arg != AArgs.end()) {
        r += *arg++;
        ++i;
        continue;
      }
    }
    r += c;
  }
  return r;
}
}  // namespace vp_detail
