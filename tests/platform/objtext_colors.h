// The colours of the object text fixtures: an integer type with names
// ("clRed", "clBtnFace"), as the platform's TColor is.
#pragma once

#include <limits>

#include "platform/classes/objtext.h"
#include "platform/rtl/rtti.h"

namespace objtext_fixture {

inline const TTypeInfo* TypeInfoTColor() {
  static const TTypeInfo* const info = [] {
    auto* t = new TTypeInfo();
    t->Kind = tkInteger;
    t->Name = "TColor";
    t->TypeData.OrdType = otSLong;
    t->TypeData.MinValue = std::numeric_limits<Integer>::min();
    t->TypeData.MaxValue = std::numeric_limits<Integer>::max();
    return t;
  }();
  return info;
}
inline const TIdentMapEntry kColors[] = {{0x0000FF, "clRed"}, {-2147483633, "clBtnFace"}};
inline bool IdentToColor(const AnsiString& AIdent, LongInt& AColor) {
  return IdentToInt(AIdent, AColor, kColors);
}
inline bool ColorToIdent(LongInt AColor, AnsiString& AIdent) {
  return IntToIdent(AColor, AIdent, kColors);
}
inline void RegisterColors() {
  static const bool done = [] {
    RegisterIntegerConsts(TypeInfoTColor(), IdentToColor, ColorToIdent);
    return true;
  }();
  (void)done;
}

}  // namespace objtext_fixture
