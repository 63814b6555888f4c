// The built-in routines' maths, random numbers, Variants, pointers and
// rectangles.
#include <cmath>
#include <vector>

#include "bindings/core/vpi_Methods_stubs.h"
#include "platform/rtl/maths.h"
#include "platform/rtl/rtlconsts.h"

namespace vp_methods {

namespace {

Variant Float(double AValue) { return AValue; }

// The rectangle in the table's buffer, and the buffer's address.
Variant StoreRect(const TRect& ARect) {
  TVpRecordBuffer& buffer = RectBuffer();
  std::memcpy(buffer.Data.data(), &ARect, sizeof ARect);
  return buffer.Address();
}

}  // namespace

double Math_Int(double X) { return std::trunc(X); }
double Math_Frac(double X) { return X - std::trunc(X); }
Variant Call_Int(TArgs& A) {
  const Variant& value = A[0];
  if (value.VType() != varCurrency) return Math_Int(value.AsDouble());
  // At most 15 integer digits: the Double holds them exactly (a negative
  // value keeps its sign, as trunc does).
  const Int64 scaled = value.RawCurrency().Value;
  return std::copysign(static_cast<double>(scaled / Currency::Scale), scaled < 0 ? -1.0 : 1.0);
}
Variant Call_Frac(TArgs& A) {
  const Variant& value = A[0];
  if (value.VType() != varCurrency) return Math_Frac(value.AsDouble());
  // The nearest Double to the four decimals (0.005, not 0.00499999999999989).
  return static_cast<double>(value.RawCurrency().Value % Currency::Scale) / static_cast<double>(Currency::Scale);
}
// Trunc and Round of a Currency work on its scaled value, never through a
// Double: Trunc toward zero, Round to the nearest whole number and a half to
// the even one, as the platform rounds a Currency.
// Of an integer, each is that integer, exactly.
Variant Call_Trunc(TArgs& A) {
  const Variant& value = A[0];
  if (value.IsInteger()) return value.AsInt64();
  if (value.VType() != varCurrency) return TruncToInt64(value.AsDouble());
  return value.RawCurrency().Value / Currency::Scale;
}
Variant Call_Round(TArgs& A) {
  const Variant& value = A[0];
  if (value.IsInteger()) return value.AsInt64();
  if (value.VType() != varCurrency) return RoundToInt64(value.AsDouble());
  const Int64 scaled = value.RawCurrency().Value;
  Int64 whole = scaled / Currency::Scale;
  const Int64 rest = scaled % Currency::Scale;  // of the value's sign
  constexpr Int64 kHalf = Currency::Scale / 2;
  if (rest > kHalf || (rest == kHalf && whole % 2 != 0)) ++whole;
  if (rest < -kHalf || (rest == -kHalf && whole % 2 != 0)) --whole;
  return whole;
}
Variant Call_Ceil(TArgs& A) {
  const Variant& value = A[0];
  if (value.IsInteger()) return value.AsInt64();
  return CeilToInt64(value.AsDouble());
}
double Math_Sqrt(double X) { return std::sqrt(X); }
double Math_Abs(double X) { return std::fabs(X); }
double Math_Cos(double X) { return std::cos(X); }
double Math_Sin(double X) { return std::sin(X); }
double Math_ArcTan(double X) { return std::atan(X); }
double Math_Tan(double X) { return std::sin(X) / std::cos(X); }
double Math_Exp(double X) { return std::exp(X); }
double Math_Ln(double X) { return std::log(X); }
double Math_Sqr(double X) { return X * X; }

Variant Call_RoundTo(TArgs& A) { return Float(RoundTo(A.Float(0), A.Int(1))); }
Variant Call_Random(TArgs&) { return Float(Random()); }
Variant Call_IRandom(TArgs& A) { return Random(A.Int(0)); }

Variant Call_Randomize(TArgs&) {
  Randomize();
  return Variant();
}

// 32-bit arithmetic that wraps around.
// In the width of the variable: 64 bits for a wide integer type (Int64,
// Cardinal...), else 32, wrapping around.
Variant Call_Inc(TArgs& A) {
  if (IsWideIntegerType(A.ArgumentType(0)))
    A.SetOut(0, static_cast<Int64>(static_cast<QWord>(A.Int64(0)) + static_cast<QWord>(A.Int64(1))));
  else
    A.SetOut(0, static_cast<Integer>(static_cast<Cardinal>(A.Int(0)) + static_cast<Cardinal>(A.Int(1))));
  return Variant();
}

Variant Call_Dec(TArgs& A) {
  if (IsWideIntegerType(A.ArgumentType(0)))
    A.SetOut(0, static_cast<Int64>(static_cast<QWord>(A.Int64(0)) - static_cast<QWord>(A.Int64(1))));
  else
    A.SetOut(0, static_cast<Integer>(static_cast<Cardinal>(A.Int(0)) - static_cast<Cardinal>(A.Int(1))));
  return Variant();
}

Variant Call_VarIsEmpty(TArgs& A) { return VarIsEmpty(A[0]); }
Variant Call_VarIsClear(TArgs& A) { return VarIsClear(A[0]); }
Variant Call_VarIsNull(TArgs& A) { return VarIsNull(A[0]); }
Variant Call_VarType(TArgs& A) { return static_cast<Word>(VarType(A[0])); }
Variant Call_VarArrayOf(TArgs& A) { return A[0]; }

// The bounds are the elements of the bracketed list.
Variant Call_VarArrayCreate(TArgs& A) {
  const Variant& list = A[0];
  std::vector<Integer> bounds;
  if (list.IsArray()) {
    const Integer low = VarArrayLowBound(list, 1), high = VarArrayHighBound(list, 1);
    for (Integer i = low; i <= high; ++i) {
      bounds.push_back(static_cast<Integer>(VarArrayGet(list, {i}).AsInt64()));
    }
  }
  return VarArrayCreate(bounds, static_cast<TVarType>(A.Int64(1) & 0xFFFF));
}

Variant Call_ArrayLength(TArgs& A) { return VarArrayHighBound(A[0], 1); }

Variant Call_SetArrayLength(TArgs& A) {
  const Integer high = A.Int(1);
  // The elements up to the old length were filled when they were added.
  const Integer oldLength =
      A[0].IsArray() && VarArrayDimCount(A[0]) == 1 ? VarArrayHighBound(A[0], 1) - VarArrayLowBound(A[0], 1) + 1 : 0;
  if (Variant* own = A.OwnArgument(0)) {
    // The variable's own array: its length set in place (grown into the
    // room its buffer keeps), given back also when this raises.
    struct TGiveBack {
      TArgs& Args;
      Variant* Own;
      ~TGiveBack() { Args.GiveBack(0, *Own); }
    } giveBack{A, own};
    VarArrayRedim(*own, high);
    A.FillEmptyElements(0, *own, oldLength);
    return Variant();
  }
  Variant array = A[0];
  VarArrayRedim(array, high);
  // The elements added start as zeros or nils where the array's elements
  // are wide integers or objects: filled here, while this copy is the only
  // one (the variable would otherwise copy the array once more to fill it).
  A.FillEmptyElements(0, array, oldLength);
  A.SetOut(0, array);
  return Variant();
}

Variant Call_GetUnassigned(TArgs&) { return Variant(); }
Variant Call_CreateOleObject(TArgs&) { return Variant(); }
Variant Call_GetActiveOleObject(TArgs&) { return Variant(); }
Variant Call_Assigned(TArgs& A) { return AssignedAddress(A.Int64(0)); }

Variant Call_Rect(TArgs& A) { return StoreRect({A.Int(0), A.Int(1), A.Int(2), A.Int(3)}); }

Variant Call_Bounds(TArgs& A) {
  const Integer left = A.Int(0), top = A.Int(1);
  return StoreRect({left, top, static_cast<Integer>(static_cast<Cardinal>(left) + static_cast<Cardinal>(A.Int(2))),
                    static_cast<Integer>(static_cast<Cardinal>(top) + static_cast<Cardinal>(A.Int(3)))});
}

}  // namespace vp_methods
