// Expression nodes: unary and binary operators, set operators, in, is, and
// indexing of arrays and strings.
//
// Arithmetic and comparisons are the platform's Variant operations; the
// nodes only take a shortcut when both operands are 32-bit integers and the
// result fits (the shortcut gives what the Variant operation gives, without
// its dispatch).  Operand order follows the language: arithmetic and
// comparisons evaluate their right operand first.
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/vpCompil_compiler.h"
#include "core/vpRtlConsts.h"
#include "platform/rtl/invariant.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/variant_vectors.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TSimpleExpression)
VP_IMPLEMENT_CLASS(TAdaptiveMinusExpression)
VP_IMPLEMENT_CLASS(TBoolNotExpression)
VP_IMPLEMENT_CLASS(TClassNameIsExpression)
VP_IMPLEMENT_CLASS(TBitwiseNotExpression)
VP_IMPLEMENT_CLASS(TExpression)
VP_IMPLEMENT_CLASS(TAddExpression)
VP_IMPLEMENT_CLASS(TSubExpression)
VP_IMPLEMENT_CLASS(TMulExpression)
VP_IMPLEMENT_CLASS(TDivExpression)
VP_IMPLEMENT_CLASS(TDivIExpression)
VP_IMPLEMENT_CLASS(TModExpression)
VP_IMPLEMENT_CLASS(TEqualExpression)
VP_IMPLEMENT_CLASS(TNotEqualExpression)
VP_IMPLEMENT_CLASS(TLessExpression)
VP_IMPLEMENT_CLASS(TGreatExpression)
VP_IMPLEMENT_CLASS(TLessEqualExpression)
VP_IMPLEMENT_CLASS(TGreatEqualExpression)
VP_IMPLEMENT_CLASS(TCurrencyCompareExpression)
VP_IMPLEMENT_CLASS(TCurrencyAsFloat)
VP_IMPLEMENT_CLASS(TWideIntegerAsVariant)
VP_IMPLEMENT_CLASS(TLogicAndExpression)
VP_IMPLEMENT_CLASS(TLogicOrExpression)
VP_IMPLEMENT_CLASS(TLogicXorExpression)
VP_IMPLEMENT_CLASS(TBitwiseAndExpression)
VP_IMPLEMENT_CLASS(TBitwiseOrExpression)
VP_IMPLEMENT_CLASS(TBitwiseXorExpression)
VP_IMPLEMENT_CLASS(TStackGuard)
VP_IMPLEMENT_CLASS(TShlExpression)
VP_IMPLEMENT_CLASS(TShrExpression)
VP_IMPLEMENT_CLASS(TSetAddExpression)
VP_IMPLEMENT_CLASS(TSetSubExpression)
VP_IMPLEMENT_CLASS(TSetMulExpression)
VP_IMPLEMENT_CLASS(TSetEqualExpression)
VP_IMPLEMENT_CLASS(TSetNotEqualExpression)
VP_IMPLEMENT_CLASS(TSetLessEqualExpression)
VP_IMPLEMENT_CLASS(TSetGreatEqualExpression)
VP_IMPLEMENT_CLASS(TInExpression)
VP_IMPLEMENT_CLASS(TIsExpression)
VP_IMPLEMENT_CLASS(TArrayExpression)
VP_IMPLEMENT_CLASS(TCharArrayExpression)

namespace {
// --- Currency values
constexpr long double kCurrencyScale = Currency::Scale;

// A number scaled by 10 000 as Currency arithmetic takes it (not rounded).
long double ScaledValue(const Variant& AValue) {
  switch (AValue.VType()) {
    case varCurrency:
      return static_cast<long double>(AValue.RawCurrency().Value);
    case varDouble:
      return static_cast<long double>(AValue.RawDouble() * double(Currency::Scale));
    default:
      if (AValue.IsInt64Exact()) return static_cast<long double>(AValue.RawInt64()) * kCurrencyScale;
      return static_cast<long double>(AValue.AsDouble() * double(Currency::Scale));
  }
}

// A Currency divided by zero: zero by zero is an invalid operation.
[[noreturn, gnu::cold]] void RaiseCurrencyDivByZero(long double ADividend) {
  if (ADividend == 0 || std::isnan(ADividend)) RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp);
  RaiseNew<EZeroDivide>(RtlMsg::SZeroDivide);
}

// + - * / of Variants of which one holds a Currency: the Variant operation,
// whose Currency result is checked against the exact value, so that one
// past the range raises (the operation takes the lowest value for it), as
// a division by zero does.
[[gnu::noinline, gnu::cold]] Variant CurrencyVarOp(const Variant& L, const Variant& R, TVarOp AOp) {
  if (AOp == opDivide && L.VType() == varCurrency && ScaledValue(R) == 0) RaiseCurrencyDivByZero(ScaledValue(L));
  Variant result = VarOp(L, R, AOp);
  if (result.VType() != varCurrency) return result;
  const long double l = ScaledValue(L), r = ScaledValue(R);
  switch (AOp) {
    case opAdd: vp_detail::CheckedCurrency(l + r); break;
    case opSubtract: vp_detail::CheckedCurrency(l - r); break;
    case opMultiply: vp_detail::CheckedCurrency(l * r / kCurrencyScale); break;
    case opDivide: vp_detail::CheckedCurrency(l / r * kCurrencyScale); break;
    default: break;
  }
  return result;
}
// L AOp R by the Variant operation, a Currency result checked.
Variant CurrencyCheckedOp(const Variant& L, const Variant& R, TVarOp AOp) {
  if (L.VType() == varCurrency || R.VType() == varCurrency) return CurrencyVarOp(L, R, AOp);
  return VarOp(L, R, AOp);
}

// The minus sign of a value: the lowest Currency has no opposite.
Variant Negated(const Variant& AValue) {
  if (AValue.VType() == varCurrency && AValue.RawCurrency().Value == std::numeric_limits<Int64>::min())
    RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp);
  return -AValue;
}

// --- Integers
// The result of an integer operation that left the 64-bit range, carried
// on in a Double as the Variant operation does; found in 64 bits, so that a
// Double that rounding brought back to the lowest value (the lowest value
// less one) becomes the next Double below it, which storing into an integer
// refuses as it refuses the upper edge.
[[gnu::noinline]] void OverflowedInt64(Variant& AResult) {
  if (AResult.VType() != varDouble) return;
  const double lowest = -9223372036854775808.0;
  if (AResult.RawDouble() >= lowest && AResult.RawDouble() < 0)
    AResult.SetDouble(std::nextafter(lowest, -std::numeric_limits<double>::infinity()));
}

}  // namespace

Variant CheckedVarOp(const Variant& L, const Variant& R, TVarOp AOp) {
  Variant result = CurrencyCheckedOp(L, R, AOp);
  auto integer = [](TVarType AType) { return AType == varInteger || AType == varInt64; };
  if (integer(L.VType()) && integer(R.VType())) OverflowedInt64(result);
  return result;
}

namespace {
// div and mod of values other than two 32-bit Integers.
[[gnu::noinline]] void IntegerDivision(const Variant& L, const Variant& R, TVarOp AOp, Variant& AResult) {
  if (AOp == opIntDivide && L.VType() == varInt64 && L.RawInt64() == INT64_MIN &&
      (R.VType() == varInteger || R.VType() == varInt64) && R.RawInt64() == -1) {
    // The lowest value div -1 (which the platform takes for a division by
    // zero).
    AResult.SetDouble(9223372036854775808.0);
    return;
  }
  // A float no 64-bit integer holds raises (the Variant operation would take
  // the lowest value for it).
  vp_detail::CheckIntegerOperand(L);
  vp_detail::CheckIntegerOperand(R);
  AResult = VarOp(L, R, AOp);
}

// AValue as a 32-bit integer when it fits (the Variant operations then give
// an Integer too).
bool FitsInt32(Int64 AValue, Integer& AInt) {
  if (AValue < INT32_MIN || AValue > INT32_MAX) return false;
  AInt = static_cast<Integer>(AValue);
  return true;
}

// The operands of a binary node are evaluated right first, then left, as
// every arithmetic and comparison node does.  An operand whose value is a
// 32-bit Integer is read as a number, without a Variant; any other value is
// read in place when its object holds it (the right one only when evaluating
// the left one cannot change it, that is when the left one holds its value
// too), or evaluated into a temporary.  AIntOp(L, R) gives the result for two
// Integers, AVarOp(L, R) for any other pair of values.  AScratch is a
// temporary the caller provides (the result of an arithmetic node).  The
// operations are passed by reference: a copied closure would be built and
// read back on every evaluation.

template <class FVar>
[[gnu::noinline]] auto BinaryAfterRight(TExpression* ANode, const Variant* ARight, Variant& AScratch,
                                        const FVar& AVarOp) {
  if (ARight != &AScratch && !ANode->Left->HoldsValue()) {
    AScratch = *ARight;
    ARight = &AScratch;
  }
  Variant temp;
  Integer l;
  const Variant* left;
  if (ANode->Left->ReadInt(l, left, temp)) return AVarOp(Variant(l), *ARight);
  // A value the left operand made is handed over to an operation that can
  // reuse it.
  if constexpr (std::is_invocable_v<FVar, const Variant&, const Variant&, Variant*>)
    if (left == &temp) return AVarOp(temp, *ARight, &temp);
  return AVarOp(*left, *ARight);
}

template <class FInt, class FVar>
[[gnu::always_inline]] inline auto Binary(TExpression* ANode, Variant& AScratch, const FInt& AIntOp,
                                          const FVar& AVarOp) {
  Integer l, r;
  const Variant* left;
  const Variant* right;
  if (!ANode->Right->ReadInt(r, right, AScratch)) return BinaryAfterRight(ANode, right, AScratch, AVarOp);
  if (ANode->Left->ReadInt(l, left, AScratch)) return AIntOp(l, r);
  return AVarOp(*left, Variant(r));
}

// An arithmetic node: AIntOp gives the result of two 32-bit operands when
// it is the Variant operation's Integer result (false otherwise), ADoubleOp
// (nil for div and mod) that of two Doubles.  + - * of Integers and Int64s
// that do not overflow give an Int64, as the Variant operation does, and a
// string the left operand made takes a string added to it in place; anything
// else is the Variant operation.  The result is AInt (true) or AResult.
// Both operands hold their values (variables and constants, which evaluate
// nothing) and the values are 32-bit Integers: AL and AR are set.  The
// nodes answer this common case before their general road.
[[gnu::always_inline]] inline bool IntegerValues(TExpression* ANode, Integer& AL, Integer& AR) {
  if (!ANode->OperandsHoldValues()) return false;
  TIdentObject* l = ANode->Left;
  TIdentObject* r = ANode->Right;
  if (l->Value.VType() != varInteger || r->Value.VType() != varInteger) return false;
  AL = static_cast<Integer>(l->Value.RawInt64());
  AR = static_cast<Integer>(r->Value.RawInt64());
  return true;
}

template <class FInt, class FDouble>
[[gnu::noinline]] bool Arithmetic(TExpression* ANode, Integer& AInt, Variant& AResult, TVarOp AOp, FInt AIntOp,
                                  FDouble ADoubleOp) {
  auto variant = [&](const Variant& L, const Variant& R, Variant* AOwnedLeft = nullptr) __attribute__((always_inline)) {
    if constexpr (!std::is_null_pointer_v<FDouble>) {
      TVarType lt = L.VType(), rt = R.VType();
      if (lt == varDouble && rt == varDouble) {
        AResult.SetDouble(ADoubleOp(L.RawDouble(), R.RawDouble()));
        return false;
      }
      const bool lInt = lt == varInteger || lt == varInt64, rInt = rt == varInteger || rt == varInt64;
      // An integer with a Double: the integer as a Double, as the Variant
      // operation takes it (the built-in routines answer floats).
      if ((lt == varDouble && rInt) || (lInt && rt == varDouble)) {
        AResult.SetDouble(ADoubleOp(lInt ? double(L.RawInt64()) : L.RawDouble(),
                                    rInt ? double(R.RawInt64()) : R.RawDouble()));
        return false;
      }
      Int64 r;
      if (lInt && rInt) {
        if (VarInt64Arith(AOp, L.RawInt64(), R.RawInt64(), r)) {
          AResult.SetInt64(r);
          return false;
        }
        AResult = VarOp(L, R, AOp);
        OverflowedInt64(AResult);
        return false;
      }
      if (AOwnedLeft && AOp == opAdd && lt == varString && rt == varString) {
        AOwnedLeft->Append(R.RawStr());
        AResult = std::move(*AOwnedLeft);
        return false;
      }
      if (lt == varCurrency || rt == varCurrency) {
        AResult = CurrencyVarOp(L, R, AOp);
        return false;
      }
    } else {
      IntegerDivision(L, R, AOp, AResult);
      return false;
    }
    AResult = VarOp(L, R, AOp);
    return false;
  };
  return Binary(ANode, AResult, [&](Integer l, Integer r) { return AIntOp(Int64(l), Int64(r), AInt) || variant(Variant(l), Variant(r)); },
                variant);
}

}  // namespace

// --- Unary nodes ---------------------------------------------------------------------

void TSimpleExpression::Evaluate(Variant& AResult) {
  // A type name used as a value has no operand.
  if (!Operand) {
    AResult.Clear();
    return;
  }
  if (Operand->IsAddress) {
    Variant address;
    Operand->Evaluate(address);
    static_cast<TIdentObject*>(ObjectFromAddress(address.AsInt64(), TIdentObject::StaticClass()))
        ->Evaluate(AResult);
    return;
  }
  Operand->Evaluate(AResult);
}

void TSimpleExpression::SetValue(const Variant& AValue) {
  if (Operand) Operand->SetValue(AValue);
}

bool TClassNameIsExpression::EvaluateBoolean() {
  Variant v;
  AnsiString name = VarToStr(Operand->Read(v));
  if (name.size() > 255) name.resize(255);
  return CompareText(name, ClassName) == 0;
}

namespace {
// The lowest Integer negated by a node whose operand has an integer type:
// an Int64 (not wrapped).  (Apart, so that the common negation keeps its
// registers.)
[[gnu::noinline, gnu::cold]] bool NegatesPastInteger(TIdentObject* AOperand) { return AOperand->BaseType() == btInt; }
}  // namespace

bool TAdaptiveMinusExpression::EvaluateInt(Integer& AInt, Variant& AResult) {
  const Variant* value;
  Integer x;
  if (Operand->ReadInt(x, value, AResult)) {
    // The lowest Integer negated is past the highest: an operand of an
    // integer type gives it as an Int64, as compiled code does; a Variant
    // wraps it around to itself, as the Variant operation does (also below).
    if (x == INT32_MIN && NegatesPastInteger(Operand)) [[unlikely]] {
      AResult.SetInt64(-static_cast<Int64>(x));
      return false;
    }
    AInt = static_cast<Integer>(0u - static_cast<Cardinal>(x));
    return true;
  }
  // The lowest value negated is past the highest (the platform wraps it
  // around to itself).
  if (value->VType() == varInt64 && value->RawInt64() == INT64_MIN) {
    AResult.SetDouble(9223372036854775808.0);
    return false;
  }
  AResult = Negated(*value);
  return false;
}

bool TAdaptiveMinusExpression::EvaluateDouble(double& ADouble, Variant& AResult) {
  const Variant* value;
  double x;
  if (Operand->ReadDouble(x, value, AResult)) {
    ADouble = -x;
    return true;
  }
  if (value->VType() == varInteger) {
    const Int64 n = value->RawInt64();
    if (n == INT32_MIN && NegatesPastInteger(Operand)) [[unlikely]]
      AResult.SetInt64(-n);
    else
      AResult.SetInteger(static_cast<Integer>(0u - static_cast<Cardinal>(n)));
  } else {
    Variant negated = Negated(*value);
    AResult = std::move(negated);
  }
  return false;
}

void TBitwiseNotExpression::Evaluate(Variant& AResult) {
  Variant temp;
  const Variant& x = Operand->Read(temp);
  // On 64 bits for a 64-bit value or a wide integer type (Int64, Cardinal...).
  const TVarType t = x.VType();
  if (t == varInt64 || t == varQWord || t == varLongWord || IsWideIntegerType(Operand->ValueType)) {
    const Int64 v = ~vp_detail::IntegerOperand(x);
    if (v >= INT32_MIN && v <= INT32_MAX)
      AResult.SetInteger(static_cast<Integer>(v));
    else
      AResult.SetInt64(v);
    return;
  }
  AResult.SetInteger(~static_cast<Integer>(vp_detail::IntegerOperand(x)));
}

// --- Arithmetic ------------------------------------------------------------------------

bool TExpression::FindOperandsHold() {
  FOperandsHold = Left->HoldsValue() && Right->HoldsValue();
  return FOperandsHold != 0;
}

void TExpression::Evaluate(Variant& AResult) {
  Variant r;
  Right->Evaluate(r);
  Left->SetValue(r);
  Left->Evaluate(AResult);
}

namespace {

// An Integer or Int64 (the integers the shortcuts take as they are).
bool IntOrInt64(TVarType AType) { return AType == varInteger || AType == varInt64; }

// L op R for a float node when one operand is no Double: a Double with an
// Integer or Int64 is computed in Doubles (as the Variant operation takes
// it), anything else is the Variant operation.
template <class FOp>
[[gnu::noinline]] bool MixedFloat(TVarOp AOp, const Variant& L, const Variant& R, double& ADouble,
                                  Variant& AResult, const FOp& AFloatOp) {
  const TVarType lt = L.VType(), rt = R.VType();
  if ((lt == varDouble && IntOrInt64(rt)) || (IntOrInt64(lt) && rt == varDouble)) {
    ADouble = AFloatOp(lt == varDouble ? L.RawDouble() : double(L.RawInt64()),
                       rt == varDouble ? R.RawDouble() : double(R.RawInt64()));
    return true;
  }
  Variant result = CurrencyCheckedOp(L, R, AOp);
  AResult = std::move(result);
  return false;
}

// The right operand was no Double (ARight: its value, maybe in AResult).
template <class FOp>
[[gnu::noinline]] bool FloatAfterRight(TExpression* ANode, TVarOp AOp, const Variant* ARight, double& ADouble,
                                       Variant& AResult, const FOp& AFloatOp) {
  // Kept aside: the left operand's evaluation may change what ARight reads.
  Variant right = ARight == &AResult ? std::move(AResult) : *ARight;
  Variant temp;
  const Variant* left;
  double l;
  if (ANode->Left->ReadDouble(l, left, temp)) return MixedFloat(AOp, Variant(l), right, ADouble, AResult, AFloatOp);
  return MixedFloat(AOp, *left, right, ADouble, AResult, AFloatOp);
}

// A node of a float type: the operands are read as Doubles (right first,
// then left) and the result is a Double unless an operand is no Double.
template <class FOp>
[[gnu::always_inline]] inline bool FloatArithmetic(TExpression* ANode, TVarOp AOp, double& ADouble,
                                                   Variant& AResult, const FOp& AFloatOp) {
  double r, l;
  const Variant* right;
  if (!ANode->Right->ReadDouble(r, right, AResult))
    return FloatAfterRight(ANode, AOp, right, ADouble, AResult, AFloatOp);
  Variant temp;
  const Variant* left;
  if (ANode->Left->ReadDouble(l, left, temp)) {
    ADouble = AFloatOp(l, r);
    return true;
  }
  return MixedFloat(AOp, *left, Variant(r), ADouble, AResult, AFloatOp);
}

// EvaluateInt of a float node: an Integer only when the Variant operation
// gave one.
[[gnu::noinline]] bool FloatAsInt(TIdentObject* ANode, Integer& AInt, Variant& AResult) {
  double d;
  if (ANode->EvaluateDouble(d, AResult)) {
    AResult.SetDouble(d);
    return false;
  }
  if (AResult.VType() != varInteger) return false;
  AInt = static_cast<Integer>(AResult.RawInt64());
  return true;
}

// EvaluateInt of a float or Currency node.
[[gnu::noinline]] bool OtherRoadAsInt(TExpression* ANode, Integer& AInt, Variant& AResult) {
  return ANode->FloatTyped() ? FloatAsInt(ANode, AInt, AResult) : ANode->CurrencyAsInt(AResult);
}

}  // namespace

// --- Currency expressions ----------------------------------------------------
// As the platform's compiled code computes them: every operand scaled by
// 10 000 into an 80-bit float (a Currency as its integer, an integer
// multiplied, a Double multiplied as a Double), + and - as they are, a
// product divided by 10 000 (an integer constant factor is taken unscaled),
// a quotient multiplied by 10 000, and only the whole expression's value
// rounded (to even) into a Currency, or divided back for a float.

namespace {
// The Currency expression ANode is, seen through the stack guards of long
// operator chains (checking the stack as they do), or nil.
TExpression* CurrencyNode(TIdentObject* ANode) {
  TClass c = ANode->ClassType();
  while (c == TStackGuard::StaticClass()) {
    vp_detail::CheckStackSpaceInline();
    ANode = static_cast<TStackGuard*>(ANode)->Operand;
    c = ANode->ClassType();
  }
  if (c != TAddExpression::StaticClass() && c != TSubExpression::StaticClass() && c != TMulExpression::StaticClass() &&
      c != TDivExpression::StaticClass())
    return nullptr;
  auto* node = static_cast<TExpression*>(ANode);
  return node->CurrencyOp() ? node : nullptr;
}

long double ScaledOperand(TIdentObject* AOperand) {
  if (AOperand->HoldsValue()) return ScaledValue(AOperand->Value);
  if (TExpression* node = CurrencyNode(AOperand)) return node->CurrencyScaled();
  if (AOperand->ClassType() == TAdaptiveMinusExpression::StaticClass())
    if (TExpression* node = CurrencyNode(static_cast<TSimpleExpression*>(AOperand)->Operand))
      return -node->CurrencyScaled();
  Variant value;
  AOperand->Evaluate(value);
  return ScaledValue(value);
}

bool IntegerConstant(TIdentObject* AOperand) {
  return AOperand->Kind == ikConst && AOperand->BaseType() == btInt && !IsCurrencyType(AOperand->ValueType);
}

}  // namespace

long double TExpression::CurrencyScaled() {
  // Right first, then left, as every arithmetic node evaluates.
  const Integer op = CurrencyOp();
  if (op == tokStar && IntegerConstant(Right))
    return ScaledOperand(Left) * static_cast<long double>(Right->Value.AsInt64());
  if (op == tokStar && IntegerConstant(Left))
    return ScaledOperand(Right) * static_cast<long double>(Left->Value.AsInt64());
  const long double r = ScaledOperand(Right);
  const long double l = ScaledOperand(Left);
  switch (op) {
    case tokPlus: return l + r;
    case tokMinus: return l - r;
    case tokStar: return l * r / kCurrencyScale;
    default:
      // A zero divisor raises as the platform's Currency division does.
      if (r == 0) RaiseCurrencyDivByZero(l);
      return l / r * kCurrencyScale;
  }
}

void TExpression::EvaluateCurrency(Variant& AResult) { AResult = Currency{vp_detail::CheckedCurrency(CurrencyScaled())}; }

bool IsCurrencyExpression(TIdentObject* ANode) {
  if (ANode->ClassType() == TAdaptiveMinusExpression::StaticClass())
    ANode = static_cast<TSimpleExpression*>(ANode)->Operand;
  return ANode && CurrencyNode(ANode);
}

long double CurrencyScaledOf(TIdentObject* ANode) { return ScaledOperand(ANode); }

// The platform's compiled comparison: both sides scaled into 80-bit floats
// (right first, then left, as every comparison evaluates).
bool TCurrencyCompareExpression::EvaluateBoolean() {
  const long double r = ScaledOperand(Right);
  const long double l = ScaledOperand(Left);
  switch (Op) {
    case tokEqual: return l == r;
    case tokNotEqual: return l != r;
    case tokLess: return l < r;
    case tokGreater: return l > r;
    case tokLessEqual: return l <= r;
    default: return l >= r;
  }
}

void TCurrencyAsFloat::Evaluate(Variant& AResult) {
  const long double scaled = ScaledOperand(Operand);
  if (ExactWhole && scaled == std::trunc(scaled) && scaled >= -9223372036854775808.0L &&
      scaled < 9223372036854775808.0L) {
    AResult = Variant(Currency{static_cast<Int64>(scaled)});
    return;
  }
  AResult.SetDouble(static_cast<double>(scaled / kCurrencyScale));
}

void TWideIntegerAsVariant::Evaluate(Variant& AResult) {
  Operand->Evaluate(AResult);
  // (A value kept in a wide kind already, a constant's QWord, stays; a
  // Cardinal past 31 bits is kept as an Int64.)
  if (AResult.VType() != varInteger && !(Kind == varLongWord && AResult.VType() == varInt64)) return;
  const Int64 value = AResult.AsInt64();
  if (Kind == varQWord)
    AResult = Variant(static_cast<unsigned long long>(value));
  else if (Kind == varLongWord && value >= 0 && value <= UINT32_MAX)
    AResult = Variant(static_cast<unsigned int>(value));
  else
    AResult.SetInt64(value);
}

bool TCurrencyAsFloat::EvaluateDouble(double& ADouble, Variant&) {
  ADouble = static_cast<double>(ScaledOperand(Operand) / kCurrencyScale);
  return true;
}

// The Variant form of a node that computes in EvaluateInt, or in
// EvaluateDouble when its type is a float type.
#define VP_EVALUATE_BY_INT(Node)                   \
  void Node::Evaluate(Variant& AResult) {          \
    Integer i;                                     \
    if (Node::EvaluateInt(i, AResult)) AResult.SetInteger(i); \
  }
#define VP_EVALUATE_BY_NUMBER(Node, Op, FloatOp)                                     \
  void Node::Evaluate(Variant& AResult) {                                            \
    if (FloatTyped()) {                                                              \
      double d;                                                                      \
      if (FloatArithmetic(this, Op, d, AResult, FloatOp)) AResult.SetDouble(d);      \
      return;                                                                        \
    }                                                                                \
    Integer i;                                                                       \
    if (Node::EvaluateInt(i, AResult)) AResult.SetInteger(i);                        \
  }                                                                                  \
  bool Node::EvaluateDouble(double& ADouble, Variant& AResult) {                     \
    if (FloatTyped()) return FloatArithmetic(this, Op, ADouble, AResult, FloatOp);   \
    if (CurrencyOp()) {                                                              \
      ADouble = static_cast<double>(CurrencyScaled() / kCurrencyScale);              \
      return true;                                                                   \
    }                                                                                \
    return TIdentObject::EvaluateDouble(ADouble, AResult);                           \
  }
VP_EVALUATE_BY_INT(TAdaptiveMinusExpression)
VP_EVALUATE_BY_NUMBER(TAddExpression, opAdd, [](double a, double b) { return a + b; })
VP_EVALUATE_BY_NUMBER(TSubExpression, opSubtract, [](double a, double b) { return a - b; })
VP_EVALUATE_BY_NUMBER(TMulExpression, opMultiply, [](double a, double b) { return a * b; })
VP_EVALUATE_BY_NUMBER(TDivExpression, opDivide, [](double a, double b) { return a / b; })
VP_EVALUATE_BY_INT(TDivIExpression)
VP_EVALUATE_BY_INT(TModExpression)
#undef VP_EVALUATE_BY_INT
#undef VP_EVALUATE_BY_NUMBER

// div and mod have an integer type: their Doubles are those of Evaluate.
bool TDivIExpression::EvaluateDouble(double& ADouble, Variant& AResult) {
  return TIdentObject::EvaluateDouble(ADouble, AResult);
}
bool TModExpression::EvaluateDouble(double& ADouble, Variant& AResult) {
  return TIdentObject::EvaluateDouble(ADouble, AResult);
}

bool TAddExpression::EvaluateInt(Integer& AInt, Variant& AResult) {
  Integer l, r;
  if (IntegerValues(this, l, r) && FitsInt32(Int64(l) + Int64(r), AInt)) return true;
  if (OtherRoad()) return OtherRoadAsInt(this, AInt, AResult);
  return Arithmetic(
      this, AInt, AResult, opAdd, [](Int64 a, Int64 b, Integer& r) { return FitsInt32(a + b, r); },
      [](double a, double b) { return a + b; });
}

bool TSubExpression::EvaluateInt(Integer& AInt, Variant& AResult) {
  Integer l, r;
  if (IntegerValues(this, l, r) && FitsInt32(Int64(l) - Int64(r), AInt)) return true;
  if (OtherRoad()) return OtherRoadAsInt(this, AInt, AResult);
  return Arithmetic(
      this, AInt, AResult, opSubtract, [](Int64 a, Int64 b, Integer& r) { return FitsInt32(a - b, r); },
      [](double a, double b) { return a - b; });
}

bool TMulExpression::EvaluateInt(Integer& AInt, Variant& AResult) {
  Integer l, r;
  if (IntegerValues(this, l, r) && FitsInt32(Int64(l) * Int64(r), AInt)) return true;
  if (OtherRoad()) return OtherRoadAsInt(this, AInt, AResult);
  return Arithmetic(
      this, AInt, AResult, opMultiply, [](Int64 a, Int64 b, Integer& r) { return FitsInt32(a * b, r); },
      [](double a, double b) { return a * b; });
}

// The quotient is a Double (or what the Variant operation makes of other
// values); a node without a float type (a Variant operand) takes the
// general road.
bool TDivExpression::EvaluateInt(Integer& AInt, Variant& AResult) {
  if (OtherRoad()) return OtherRoadAsInt(this, AInt, AResult);
  Binary(
      this, AResult, [&](Integer l, Integer r) { AResult.SetDouble(static_cast<double>(l) / r); },
      [&](const Variant& L, const Variant& R) {
        if (L.VType() == varDouble && R.VType() == varDouble) {
          AResult.SetDouble(L.RawDouble() / R.RawDouble());
        } else {
          Variant result = CurrencyCheckedOp(L, R, opDivide);
          AResult = std::move(result);
        }
      });
  if (AResult.VType() != varInteger) return false;
  AInt = static_cast<Integer>(AResult.RawInt64());
  return true;
}

// div and mod: a zero divisor, and the one quotient that does not fit,
// take the Variant operation (which raises or wraps around).
bool TDivIExpression::EvaluateInt(Integer& AInt, Variant& AResult) {
  return Arithmetic(
      this, AInt, AResult, opIntDivide, [](Int64 a, Int64 b, Integer& r) { return b != 0 && FitsInt32(a / b, r); },
      nullptr);
}

bool TModExpression::EvaluateInt(Integer& AInt, Variant& AResult) {
  return Arithmetic(
      this, AInt, AResult, opModulus, [](Int64 a, Int64 b, Integer& r) { return b != 0 && FitsInt32(a % b, r); },
      nullptr);
}

// --- Comparisons -----------------------------------------------------------------------

namespace {
// Integer and Int64 values (an object's address against nil, say), which
// compare as numbers.
bool BothInt64(const Variant& L, const Variant& R) {
  TVarType l = L.VType(), r = R.VType();
  return (l == varInteger || l == varInt64) && (r == varInteger || r == varInt64);
}
// Two Doubles that are numbers (not NaN), which compare as C++ compares them.
bool OrderedDoubles(const Variant& L, const Variant& R) {
  return L.VType() == varDouble && R.VType() == varDouble && !std::isnan(L.RawDouble()) && !std::isnan(R.RawDouble());
}
}  // namespace

#define VP_COMPARISON(Node, CppOp, VarCmp)                                                  \
  bool Node::EvaluateBoolean() {                                                            \
    Integer l, r;                                                                           \
    if (IntegerValues(this, l, r)) return l CppOp r;                                        \
    Variant scratch;                                                                        \
    return Binary(                                                                          \
        this, scratch, [](Integer l, Integer r) { return l CppOp r; },                      \
        [](const Variant& L, const Variant& R) {                                            \
          if (BothInt64(L, R)) return L.RawInt64() CppOp R.RawInt64();                      \
          if (OrderedDoubles(L, R)) return L.RawDouble() CppOp R.RawDouble();               \
          return VarCompareOp(L, R, VarCmp);                                                \
        });                                                                                 \
  }
VP_COMPARISON(TEqualExpression, ==, opCmpEq)
VP_COMPARISON(TNotEqualExpression, !=, opCmpNe)
VP_COMPARISON(TLessExpression, <, opCmpLt)
VP_COMPARISON(TGreatExpression, >, opCmpGt)
VP_COMPARISON(TLessEqualExpression, <=, opCmpLe)
VP_COMPARISON(TGreatEqualExpression, >=, opCmpGe)
#undef VP_COMPARISON

// --- Logic and bits --------------------------------------------------------------------

bool TLogicAndExpression::EvaluateBoolean() { return Left->EvaluateBoolean() && Right->EvaluateBoolean(); }

bool TLogicOrExpression::EvaluateBoolean() { return Left->EvaluateBoolean() || Right->EvaluateBoolean(); }

bool TLogicXorExpression::EvaluateBoolean() {
  bool l = Left->EvaluateBoolean();
  return l != Right->EvaluateBoolean();
}

namespace {
// A value that 32 bits do not hold as it is.
bool HoldsWideInteger(const Variant& AValue) {
  const TVarType t = AValue.VType();
  return t == varInt64 || t == varQWord || t == varLongWord;
}

// A 64-bit result as the interpreter keeps integers: 32 bits when it fits.
Variant NarrowedInt(Int64 AValue) {
  if (AValue >= INT32_MIN && AValue <= INT32_MAX) return static_cast<Integer>(AValue);
  return AValue;
}

// Left first, then right, each as a 32-bit integer; on 64 bits (a shift
// count modulo 64) when an operand holds a 64-bit value or is declared of a
// wide integer type, so that no bits are lost.
template <class F>
void Bitwise(TExpression* ANode, Variant& AResult, F AOp) {
  Variant l, r;
  ANode->Left->Evaluate(l);
  ANode->Right->Evaluate(r);
  if (HoldsWideInteger(l) || HoldsWideInteger(r) || ANode->WideOperands()) {
    AResult = NarrowedInt(static_cast<Int64>(AOp(static_cast<uint64_t>(vp_detail::IntegerOperand(l)),
                                                 static_cast<uint64_t>(vp_detail::IntegerOperand(r)))));
    return;
  }
  AResult = static_cast<Integer>(AOp(static_cast<uint32_t>(vp_detail::IntegerOperand(l)),
                                     static_cast<uint32_t>(vp_detail::IntegerOperand(r))));
}

template <class T>
T ShiftCount(T ACount) {
  return ACount & (sizeof(T) * 8 - 1);
}
}  // namespace

void TBitwiseAndExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](auto a, auto b) { return a & b; });
}
void TBitwiseOrExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](auto a, auto b) { return a | b; });
}
void TBitwiseXorExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](auto a, auto b) { return a ^ b; });
}
void TShlExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](auto a, auto b) { return static_cast<decltype(a)>(a << ShiftCount(b)); });
}
void TShrExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](auto a, auto b) { return static_cast<decltype(a)>(a >> ShiftCount(b)); });
}

// --- Sets ---------------------------------------------------------------------------------

template <class F>
const TVpSetStorage& TSetAddExpression::Combine(F AOp) {
  const TVpSetStorage& b = Right->EvaluateSet();
  Byte right[TVpSetStorage::Size];
  std::memcpy(right, b.Bits, sizeof right);  // the left operand may reuse the same storage
  const TVpSetStorage& a = Left->EvaluateSet();
  for (Integer i = 0; i < TVpSetStorage::Size; ++i) Bits.Bits[i] = AOp(a.Bits[i], right[i]);
  return Bits;
}

const TVpSetStorage& TSetAddExpression::EvaluateSet() {
  return Combine([](Byte a, Byte b) { return Byte(a | b); });
}
const TVpSetStorage& TSetSubExpression::EvaluateSet() {
  return Combine([](Byte a, Byte b) { return Byte(a & ~b); });
}
const TVpSetStorage& TSetMulExpression::EvaluateSet() {
  return Combine([](Byte a, Byte b) { return Byte(a & b); });
}

namespace {
// Evaluates the two sets in the given order and keeps copies of their bytes.
struct TSetPair {
  Byte A[TVpSetStorage::Size], B[TVpSetStorage::Size];
  TSetPair(TIdentObject* AFirst, TIdentObject* ASecond, bool AFirstIsLeft) {
    std::memcpy(AFirstIsLeft ? A : B, AFirst->EvaluateSet().Bits, TVpSetStorage::Size);
    std::memcpy(AFirstIsLeft ? B : A, ASecond->EvaluateSet().Bits, TVpSetStorage::Size);
  }
  bool Equal() const { return std::memcmp(A, B, TVpSetStorage::Size) == 0; }
  // No bit of X outside Y.
  static bool Subset(const Byte* X, const Byte* Y) {
    for (Integer i = 0; i < TVpSetStorage::Size; ++i)
      if (X[i] & ~Y[i]) return false;
    return true;
  }
};
}  // namespace

void TSetEqualExpression::Evaluate(Variant& AResult) {
  AResult = TSetPair(Right, Left, false).Equal();
}
void TSetNotEqualExpression::Evaluate(Variant& AResult) {
  AResult = !TSetPair(Right, Left, false).Equal();
}
void TSetLessEqualExpression::Evaluate(Variant& AResult) {
  TSetPair p(Right, Left, false);
  AResult = TSetPair::Subset(p.A, p.B);
}
void TSetGreatEqualExpression::Evaluate(Variant& AResult) {
  TSetPair p(Left, Right, true);
  AResult = TSetPair::Subset(p.B, p.A);
}

void TInExpression::Evaluate(Variant& AResult) {
  Variant l;
  Left->Evaluate(l);
  Integer element = -1;
  if (Left->BaseType() == btChar) {
    AnsiString s = l.AsString();
    if (!s.empty()) element = static_cast<unsigned char>(s[0]);
  } else {
    Int64 e = vp_detail::IntegerOperand(l);
    if (e >= 0 && e <= 255) element = static_cast<Integer>(e);
  }
  const TVpSetStorage& set = Right->EvaluateSet();
  AResult = element >= 0 && set.Has(element);
}

void TIsExpression::Evaluate(Variant& AResult) {
  Variant l;
  Left->Evaluate(l);
  TObject* object = ObjectFromAddress(l.AsInt64());
  TVpType* target = Right->ValueType;
  bool result = false;
  if (object && target) {
    if (target->IsScriptClass) {
      for (TVpType* t = Compiler->FindScriptTypeOf(object); t && t->IsScriptClass; t = t->Parent)
        if (t == target) {
          result = true;
          break;
        }
    } else {
      result = target->HostClass && object->InheritsFrom(target->HostClass);
    }
  }
  AResult = result;
}

// --- Indexing -----------------------------------------------------------------------------

namespace {
// The indexes of one access: inline up to this many dimensions.
constexpr std::size_t kInlineIndexes = 8;
}  // namespace

[[gnu::always_inline]] inline bool TArrayExpression::IsVector() {
  if (FVector < 0) FVector = Indexes.size() == 1 && IsPlainArray() && !IsScriptRecordType(ValueType) && !HoldsBytes();
  return FVector != 0;
}

[[gnu::always_inline]] inline bool TArrayExpression::HoldsBytes() {
  if (FBytesElements < 0) {
    const TmoBaseType type = ValueType ? ValueType->BaseType : btVariant;
    FBytesElements = type == btSet ? kSetElements : type == btRecord ? kRecordElements : kOtherElements;
    if (FBytesElements == kRecordElements) FRecordElement.Data.assign(ValueType->RecordSize, 0);
  }
  return FBytesElements != kOtherElements;
}

[[gnu::always_inline]] inline bool TArrayExpression::IsPlainArray() {
  // A plain variable's value is its array: it is read and written in place.
  if (FPlainArray < 0) {
    TClass kind = Array->ClassType();
    FPlainArray = kind == TIdentObject::StaticClass() || kind == TArrayObject::StaticClass();
  }
  return FPlainArray != 0;
}

namespace {
// An index that no array's bounds hold (it needs more than 32 bits): the
// bounds error that every index outside the bounds gives.
[[gnu::noinline]] Integer WideIndex(const Variant& AValue) {
  const Int64 i = vp_detail::IntegerOperand(AValue);
  if (i < INT32_MIN || i > INT32_MAX) RaiseNew<EVariantBadIndexError>(RtlMsg::SVarArrayBounds);
  return static_cast<Integer>(i);
}

// An index expression's value as an Integer: a variable's Integer at once,
// anything else evaluated.
[[gnu::always_inline]] inline Integer EvaluatedIndex(TIdentObject* AIndex) {
  Variant temp;
  const Variant* value;
  Integer i;
  return AIndex->ReadInt(i, value, temp) ? i : WideIndex(*value);
}
[[gnu::always_inline]] inline Integer IndexValue(TIdentObject* AIndex) {
  if (AIndex->HoldsValue() && AIndex->Value.VType() == varInteger) return static_cast<Integer>(AIndex->Value.RawInt64());
  return EvaluatedIndex(AIndex);
}
}  // namespace

Integer TArrayExpression::ReadIndexes(const Variant& AArray, Integer* AIndexes) {
  Integer n = VarArrayDimCount(AArray);
  if (n > static_cast<Integer>(Indexes.size()))
    RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {static_cast<Integer>(Indexes.size())}));
  for (Integer i = 0; i < n; ++i) AIndexes[i] = IndexValue(Indexes[i]);
  return n;
}

// An index that a variable holds as an Integer (read without evaluating
// anything); false for any other index.
namespace {
[[gnu::always_inline]] inline bool HeldIndex(TIdentObject* AIndex, Integer& AValue) {
  if (!AIndex->HoldsValue() || AIndex->Value.VType() != varInteger) return false;
  AValue = static_cast<Integer>(AIndex->Value.RawInt64());
  return true;
}
}  // namespace

// The element of a vector at an index a variable holds, in place (an Empty
// element of a typed array stands for its zero); nil for any other access,
// which takes the general road.
const Variant* TArrayExpression::ElementInPlace() {
  Integer index;
  if (Indexes.size() != 1 || !IsPlainArray() || !HeldIndex(Indexes[0], index)) return nullptr;
  return VectorItem(Array->Value, index);
}

[[gnu::always_inline]] inline const Variant* TArrayExpression::HeldElement() {
  Integer index;
  if (FVector <= 0 || !HeldIndex(Indexes[0], index)) return nullptr;
  return VectorItem(Array->Value, index);
}

inline const Variant& TArrayExpression::Element(Variant& ATemp) {
  if (IsVector()) {
    Integer index = IndexValue(Indexes[0]);
    // The variable is read after its index, which may change it.
    if (const Variant* item = VectorItem(Array->Value, index))
      return item->IsEmpty() ? *Array->Value.VectorElementRef(index) : *item;
  }
  return ElementOfAny(ATemp);
}

[[gnu::noinline]] const Variant& TArrayExpression::ElementOfAny(Variant& ATemp) {
  Integer inlineIndexes[kInlineIndexes];
  std::vector<Integer> moreIndexes(Indexes.size() > kInlineIndexes ? Indexes.size() : 0);
  Integer* indexes = moreIndexes.empty() ? inlineIndexes : moreIndexes.data();
  Integer n;
  if (IsPlainArray()) {
    n = ReadIndexes(Array->Value, indexes);
    const Variant& a = Array->Value;
    if (n == 1) return a.ElementRef(indexes[0]);
    ATemp = VarArrayGet(a, {indexes, static_cast<std::size_t>(n)});
    return ATemp;
  }
  Variant a;
  Array->Evaluate(a);
  n = ReadIndexes(a, indexes);
  Array->Evaluate(a);
  ATemp = n == 1 ? a.ElementRef(indexes[0]) : VarArrayGet(a, {indexes, static_cast<std::size_t>(n)});
  return ATemp;
}

void TArrayExpression::Evaluate(Variant& AResult) {
  if (HoldsBytes()) [[unlikely]] {
    AResult = ReadBytesElement();
    return;
  }
  const Variant& element = Element(AResult);
  if (&element != &AResult) AResult = element;
}

const TVpSetStorage& TArrayExpression::EvaluateSet() {
  if (!HoldsBytes() || FBytesElements != kSetElements) return inherited::EvaluateSet();
  ReadSetElement();
  return FSetElement;
}

Int64 TArrayExpression::ReadBytesElement() {
  if (FBytesElements == kSetElements) {
    ReadSetElement();
    return FSetElement.Address();
  }
  Variant temp;
  const Variant& element = Element(temp);
  Byte* bytes = FRecordElement.Data.data();
  const Integer size = FRecordElement.Size();
  if (element.IsArray()) {
    // The bytes kept by SetValueOfAny.
    std::fill_n(bytes, size, Byte(0));
    vp_detail::RestoreSnapshot(element, bytes, size);
  } else if (element.IsEmpty() || element.AsInt64() == 0) {
    // Never assigned: a zeroed record.
    std::fill_n(bytes, size, Byte(0));
  } else {
    // A record's address put there by other means (an array built elsewhere).
    FRecordElement.Data = RecordBufferFromAddress(element.AsInt64(), size)->Data;
  }
  return ObjectToAddress(&FRecordElement);
}

void TArrayExpression::ReadSetElement() {
  Variant temp;
  const Variant& element = Element(temp);
  if (element.IsArray()) {
    // The bytes kept by SetValueOfAny.
    FSetElement.Clear();
    vp_detail::RestoreSnapshot(element, FSetElement.Bits, TVpSetStorage::Size);
  } else if (element.IsEmpty()) {
    // Never assigned: the empty set.
    FSetElement.Clear();
  } else {
    // A set's address put there by other means (an array built elsewhere).
    std::memmove(FSetElement.Bits, SetStorageFromAddress(element.AsInt64())->Bits, TVpSetStorage::Size);
  }
}

void TArrayExpression::WriteBackRecord(const TVpRecordBuffer* ARecord) {
  if (HoldsBytes() && FBytesElements == kRecordElements && ARecord == &FRecordElement)
    StoreElement(vp_detail::SnapshotOf(FRecordElement.Data.data(), FRecordElement.Size()));
}

bool TArrayExpression::EvaluateBoolean() {
  const Variant* item = HeldElement();
  if (item && item->IsBoolean()) return item->RawBool();
  return EvaluateBooleanOfAny();
}

[[gnu::noinline]] bool TArrayExpression::EvaluateBooleanOfAny() {
  Variant temp;
  const Variant& element = Element(temp);
  return element.IsBoolean() ? element.RawBool() : element.AsBoolean();
}

bool TArrayExpression::EvaluateInt(Integer& AInt, Variant& AResult) {
  const Variant* item = HeldElement();
  if (item && item->VType() == varInteger) {
    AInt = static_cast<Integer>(item->RawInt64());
    return true;
  }
  return EvaluateIntOfAny(AInt, AResult);
}

[[gnu::noinline]] bool TArrayExpression::EvaluateIntOfAny(Integer& AInt, Variant& AResult) {
  if (HoldsBytes()) {
    AResult = ReadBytesElement();
    return false;
  }
  const Variant& element = Element(AResult);
  if (element.VType() == varInteger) {
    AInt = static_cast<Integer>(element.RawInt64());
    return true;
  }
  if (&element != &AResult) AResult = element;
  return false;
}


bool TArrayExpression::EvaluateDouble(double& ADouble, Variant& AResult) {
  // The common case first, in a few instructions.
  const Variant* item = HeldElement();
  if (item && item->VType() == varDouble) {
    ADouble = item->RawDouble();
    return true;
  }
  return EvaluateDoubleOfAny(ADouble, AResult);
}

[[gnu::noinline]] bool TArrayExpression::EvaluateDoubleOfAny(double& ADouble, Variant& AResult) {
  if (HoldsBytes()) {
    AResult = ReadBytesElement();
    return false;
  }
  const Variant& element = Element(AResult);
  if (element.VType() == varDouble) {
    ADouble = element.RawDouble();
    return true;
  }
  if (&element != &AResult) AResult = element;
  return false;
}

void TArrayExpression::SetDouble(double AValue) {
  Integer held;
  if (FVector > 0 && HeldIndex(Indexes[0], held))
    if (Variant* item = OwnVectorItem(Array->Value, held, varDouble)) {
      item->SetDouble(AValue);
      return;
    }
  SetDoubleOfAny(AValue);
}

[[gnu::noinline]] void TArrayExpression::SetDoubleOfAny(double AValue) {
  // A TDateTime element takes any number of days, an integer element checks
  // the float (see SetValueOfAny).
  if (IsDateTimeType(ValueType)) return SetValueOfAny(Variant::FromDate(AValue));
  if (IsWideIntegerType(ValueType)) return SetValueOfAny(Variant(AValue));
  if (IsVector()) {
    Integer index = IndexValue(Indexes[0]);
    if (Variant* item = OwnVectorItem(Array->Value, index, varDouble)) {
      item->SetDouble(AValue);
      return;
    }
    if (Array->Value.PutVectorElement(index, Variant(AValue))) return;
  }
  SetValue(Variant(AValue));
}

void TArrayExpression::SetValue(const Variant& AValue) {
  // A value of the element type into a vector that nothing shares, at an
  // index a variable holds: stored as it is.
  Integer held;
  if (FVector > 0 && !AValue.IsArray() && HeldIndex(Indexes[0], held))
    if (Variant* item = OwnVectorItem(Array->Value, held, AValue.VType())) {
      *item = AValue;
      return;
    }
  SetValueOfAny(AValue);
}

namespace {
// A String element found in place becomes a UTF-8 text once (the array's
// own store turned it into UTF-16, or left it Empty, the empty text);
// appends keep it so.  Nil for an element that is no text.
Variant* AsUtf8Item(Variant* AItem) {
  if (!AItem) return nullptr;
  if (AItem->IsWideString() || AItem->IsEmpty())
    *AItem = Variant(AItem->IsEmpty() ? AnsiString() : AItem->AsString());
  return AItem->IsAnsiString() ? AItem : nullptr;
}
}  // namespace

Variant* TArrayExpression::TextStorage() {
  if (!ValueType || ValueType->BaseType != btString || Indexes.empty()) return nullptr;
  if (Indexes.size() == 1) {
    const Integer index = IndexValue(Indexes[0]);
    // The array is found after its index, whose evaluation may change it.
    Variant* array = IsPlainArray() ? &Array->Value : Array->ArrayStorage();
    return AsUtf8Item(array ? OwnTextItem(*array, index) : nullptr);
  }
  // (The indexes of a text place run nothing: the array is found once.)
  Variant* array = IsPlainArray() ? &Array->Value : Array->ArrayStorage();
  if (!array) return nullptr;
  Integer inlineIndexes[kInlineIndexes];
  std::vector<Integer> moreIndexes(Indexes.size() > kInlineIndexes ? Indexes.size() : 0);
  Integer* indexes = moreIndexes.empty() ? inlineIndexes : moreIndexes.data();
  const Integer n = ReadIndexes(*array, indexes);
  return AsUtf8Item(OwnTextItem(*array, {indexes, static_cast<std::size_t>(n)}));
}

Variant* TArrayExpression::TextStorageAfterRead(Variant& ARead) {
  // The indexes evaluated once, as StoreElement evaluates them, and kept
  // for StoreAfterRead.
  FAfterRead.resize(Indexes.size());
  FAfterReadCount = 0;
  Variant* array = nullptr;
  if (Indexes.size() == 1 && (IsPlainArray() || Array->ArrayStorage())) {
    FAfterRead[0] = IndexValue(Indexes[0]);
    FAfterReadCount = 1;
    array = IsPlainArray() ? &Array->Value : Array->ArrayStorage();
  } else if (Variant* storage = IsPlainArray() ? &Array->Value : Array->ArrayStorage()) {
    FAfterReadCount = ReadIndexes(*storage, FAfterRead.data());
    array = IsPlainArray() ? &Array->Value : Array->ArrayStorage();
  } else {
    Variant a;
    Array->Evaluate(a);
    FAfterReadCount = ReadIndexes(a, FAfterRead.data());
  }
  if (!array || FAfterReadCount == 0 || !(ARead.IsAnsiString() || ARead.IsWideString() || ARead.IsEmpty()))
    return nullptr;
  const std::span<const Integer> indexes{FAfterRead.data(), static_cast<std::size_t>(FAfterReadCount)};
  // In place only while the element still holds the text read (most
  // often its very buffer): the sum is then that text grown.
  const Variant* item = ItemAt(*array, indexes);
  if (!item) return nullptr;
  if (item->IsAnsiString() && ARead.IsAnsiString()) {
    const void* buffer = item->BufferIdentity();
    if (!(buffer && buffer == ARead.BufferIdentity() && item->RawStr().size() == ARead.RawStr().size()) &&
        item->RawStr() != ARead.RawStr())
      return nullptr;
  } else {
    // A text the array's store keeps in UTF-16 (once: it stays UTF-8 then).
    auto text = [](const Variant& AText) { return AText.IsEmpty() ? AnsiString() : AText.AsString(); };
    if (!(item->IsAnsiString() || item->IsWideString() || item->IsEmpty()) || text(*item) != text(ARead))
      return nullptr;
  }
  // The copy read lets the buffer go, so that the element alone holds it.
  ARead.Clear();
  return AsUtf8Item(OwnTextItem(*array, indexes));
}

void TArrayExpression::StoreAfterRead(const Variant& AValue) {
  const std::span<const Integer> indexes{FAfterRead.data(), static_cast<std::size_t>(FAfterReadCount)};
  if (Variant* array = IsPlainArray() ? &Array->Value : Array->ArrayStorage()) {
    if (indexes.size() == 1) {
      if (!array->PutVectorElement(indexes[0], AValue)) array->PutElement(indexes[0], AValue);
    } else {
      VarArrayPut(*array, AValue, indexes);
    }
    return;
  }
  Variant a;
  Array->Evaluate(a);
  VarArrayPut(a, AValue, indexes);
  Array->SetValue(a);
}

void TArrayExpression::SetRecord(const Variant& AValue) {
  Variant temp;
  const Variant& element = Element(temp);
  TVpClassData* data = element.IsEmpty() ? nullptr : Compiler->FindClassData(element.AsInt64());
  if (data && data->ScriptType() == ValueType) {
    Compiler->CopyScriptRecord(data, AValue);
    return;
  }
  // No record there yet (an array made elsewhere): a new one.
  Variant fresh = Compiler->NewScriptRecord(ValueType);
  Compiler->CopyScriptRecord(Compiler->FindClassData(fresh.AsInt64()), AValue);
  StoreElement(fresh);
}

[[gnu::noinline]] void TArrayExpression::SetValueOfAny(const Variant& AValue) {
  // (An array of records is no vector of the common case: its elements
  // come here.)
  if (FRecordElements < 0) FRecordElements = IsScriptRecordType(ValueType);
  if (FRecordElements) {
    SetRecord(AValue);
    return;
  }
  if (FBytesElements != kOtherElements && SetBytesElement(AValue)) [[unlikely]]
    return;
  // A TDateTime element takes a number as a TDateTime variable does (that
  // many days, also outside the years 1 to 9999), not through the Variant
  // conversion to a date.
  if (AValue.VType() != varDate && IsDateTimeType(ValueType)) {
    StoreElement(TDateObject::Converted(AValue));
    return;
  }
  // An element of an array of Int64 or Cardinal (kept as Variants) given a
  // float: the integer an Int64 variable keeps, a value past the range
  // raising as it does there (an integer result past either edge).
  if ((AValue.IsFloat() || AValue.VType() == varDate) && IsWideIntegerType(ValueType)) {
    StoreElement(TIntegerObject::Converted(AValue));
    return;
  }
  StoreElement(AValue);
}

// (Apart, so that the common elements do not pay for it.)
[[gnu::noinline]] bool TArrayExpression::SetBytesElement(const Variant& AValue) {
  if (!HoldsBytes()) return false;
  // A copy of the bytes: the set or record they came from may change
  // later.  (A record given as 0 leaves the element as it is.)
  const Int64 address = AValue.AsInt64();
  if (FBytesElements == kSetElements)
    StoreElement(vp_detail::SnapshotOfSet(address));
  else if (address != 0)
    StoreElement(vp_detail::SnapshotOfRecord(address, FRecordElement.Size()));
  return true;
}

void TArrayExpression::StoreElement(const Variant& AValue) {
  if (IsVector()) {
    // Written in place (the array is not shared with a copy).
    Integer index = IndexValue(Indexes[0]);
    if (Array->Value.PutVectorElement(index, AValue)) return;
  }
  Integer inlineIndexes[kInlineIndexes];
  std::vector<Integer> moreIndexes(Indexes.size() > kInlineIndexes ? Indexes.size() : 0);
  Integer* indexes = moreIndexes.empty() ? inlineIndexes : moreIndexes.data();
  if (IsPlainArray()) {
    Integer n = ReadIndexes(Array->Value, indexes);
    if (n == 1)
      Array->Value.PutElement(indexes[0], AValue);
    else
      VarArrayPut(Array->Value, AValue, {indexes, static_cast<std::size_t>(n)});
    return;
  }
  // An array kept in place elsewhere (a field) is written in place: found
  // again after the indexes, whose evaluation may have changed it.
  if (Indexes.size() == 1 && Array->ArrayStorage()) {
    Integer index = IndexValue(Indexes[0]);
    if (Variant* storage = Array->ArrayStorage()) {
      if (!storage->PutVectorElement(index, AValue)) storage->PutElement(index, AValue);
      return;
    }
    Variant a;
    Array->Evaluate(a);
    a.PutElement(index, AValue);
    Array->SetValue(a);
    return;
  }
  if (Variant* storage = Array->ArrayStorage()) {
    Integer n = ReadIndexes(*storage, indexes);
    if ((storage = Array->ArrayStorage())) {
      if (n == 1)
        storage->PutElement(indexes[0], AValue);
      else
        VarArrayPut(*storage, AValue, {indexes, static_cast<std::size_t>(n)});
      return;
    }
  }
  // Anything else gets a modified copy through its own SetValue.
  Variant a;
  Array->Evaluate(a);
  Integer n = ReadIndexes(a, indexes);
  Array->Evaluate(a);
  VarArrayPut(a, AValue, {indexes, static_cast<std::size_t>(n)});
  Array->SetValue(a);
}

bool TCharArrayExpression::ReadByte(Integer& AByte) {
  Variant temp;
  const Variant* value;
  Integer i;
  if (!Indexes[0]->ReadInt(i, value, temp)) return false;
  // (A field's text is read where the object or record keeps it.)
  Integer unused;
  if (Operand->HoldsValue()) {
    value = &Operand->Value;
  } else if (const TClass c = Operand->ClassType(); c == TFindClassVar::StaticClass()) {
    if (static_cast<TFindClassVar*>(Operand)->ReadFieldInPlace(unused, value, temp)) return false;
  } else if (c == TFindRecordVar::StaticClass()) {
    if (static_cast<TFindRecordVar*>(Operand)->ReadFieldInPlace(unused, value, temp)) return false;
  } else {
    value = &Operand->Read(temp);
  }
  const Variant& v = *value;
  if (v.VType() != varString || i < 1) return false;
  const std::string_view bytes = v.RawStr();
  if (!v.StrIsValidUtf8()) {
    if (static_cast<std::size_t>(i) > bytes.size()) return false;
    AByte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i - 1)]);
    return true;
  }
  if (static_cast<std::size_t>(i) > v.StrCharCount()) return false;
  auto [from, to] = v.StrCharBytes(static_cast<std::size_t>(i - 1));
  if (to != from + 1) return false;
  AByte = static_cast<unsigned char>(bytes[from]);
  return true;
}

void TCharArrayExpression::Evaluate(Variant& AResult) {
  // The index first, then the text, read in place (a text keeps its length
  // in characters and whether it is ASCII, so a character is found without
  // a walk from the start).  A 64-bit index is out of range as any other
  // index past the end.
  Variant temp;
  const Variant* value;
  Integer index;
  const Int64 i = Indexes[0]->ReadInt(index, value, temp) ? index : vp_detail::IntegerOperand(*value);
  const Variant& v = Operand->Read(temp);
  if (v.VType() == varString && v.StrIsValidUtf8()) {
    if (i < 1 || static_cast<std::size_t>(i) > v.StrCharCount()) {
      AResult = AnsiString();
      return;
    }
    auto [from, to] = v.StrCharBytes(static_cast<std::size_t>(i - 1));
    Variant c(v.RawStr().substr(from, to - from));
    AResult = std::move(c);
    return;
  }
  if (v.VType() == varString) {
    // Bytes that are no UTF-8 (a blob's text, a binary file read as text):
    // a character is a byte, read in place (whether the text is UTF-8 is
    // kept with it).
    const std::string_view bytes = v.RawStr();
    if (i >= 1 && static_cast<std::size_t>(i) <= bytes.size()) {
      Variant c(bytes.substr(static_cast<std::size_t>(i - 1), 1));
      AResult = std::move(c);
    } else {
      AResult = AnsiString();
    }
    return;
  }
  AnsiString s = v.AsString();
  if (IsValidUtf8(s)) {
    if (i < 1 || static_cast<std::size_t>(i) > Utf8Length(s)) {
      AResult = AnsiString();
      return;
    }
    std::size_t from = Utf8Offset(s, i - 1);
    std::size_t to = Utf8Offset(s, i);
    AResult = std::string_view(s).substr(from, to - from);
  } else if (i >= 1 && static_cast<std::size_t>(i) <= s.size()) {
    AResult = std::string_view(s).substr(i - 1, 1);
  } else {
    AResult = AnsiString();
  }
}

void TCharArrayExpression::SetValue(const Variant& AValue) {
  // A String variable's own text is written in place.
  if (Operand->HoldsValue() && Operand->Value.VType() == varString && Operand->Value.StrIsValidUtf8()) {
    Variant temp;
    const Variant* value;
    Integer index;
    const Int64 i = Indexes[0]->ReadInt(index, value, temp) ? index : vp_detail::IntegerOperand(*value);
    AnsiString c = AValue.AsString();
    if (c.empty()) RaiseNew<ERangeError>(VpMsg::SEmptyCharacter);
    Variant& s = Operand->Value;
    if (s.VType() == varString && s.StrIsValidUtf8()) {
      if (i < 1 || static_cast<std::size_t>(i) > s.StrCharCount()) RaiseNew<ERangeError>(RtlMsg::SRangeError);
      auto [from, to] = s.StrCharBytes(static_cast<std::size_t>(i - 1));
      s.ReplaceStrBytes(from, to - from, std::string_view(c).substr(0, Utf8Offset(c, 1)));
      return;
    }
    // (The index changed the variable.)
    AnsiString text = s.AsString();
    if (i < 1 || static_cast<std::size_t>(i) > Utf8Length(text)) RaiseNew<ERangeError>(RtlMsg::SRangeError);
    std::size_t from = Utf8Offset(text, i - 1);
    text.replace(from, Utf8Offset(text, i) - from, c.substr(0, Utf8Offset(c, 1)));
    Operand->SetValue(text);
    return;
  }
  Variant v;
  Operand->Evaluate(v);
  AnsiString s = v.AsString();
  Indexes[0]->Evaluate(v);
  const Int64 i = vp_detail::IntegerOperand(v);
  AnsiString c = AValue.AsString();
  if (c.empty()) RaiseNew<ERangeError>(VpMsg::SEmptyCharacter);
  if (i < 1 || static_cast<std::size_t>(i) > Utf8Length(s)) RaiseNew<ERangeError>(RtlMsg::SRangeError);
  std::size_t from = Utf8Offset(s, i - 1);
  std::size_t to = Utf8Offset(s, i);
  s.replace(from, to - from, c.substr(0, Utf8Offset(c, 1)));
  Operand->SetValue(s);
}

// --- Members of script-class instances ------------------------------------------------

VP_IMPLEMENT_CLASS(TFindClassVar)
VP_IMPLEMENT_CLASS(TFindRecordVar)
VP_IMPLEMENT_CLASS(TClassProperty)
VP_IMPLEMENT_CLASS(TFindComponent)

TObject* TSimpleExpression::MemberObject() {
  Variant v;
  Operand->Evaluate(v);
  return MemberObject(v.AsInt64());
}

TObject* TSimpleExpression::MemberObject(Int64 AAddress) {
  TVpType* type = Operand->ValueType;
  TObject* instance = Compiler->CheckedInstance(AAddress, type && type->BaseType == btClass ? type->HostClass : nullptr);
  if (!instance) RaiseNew<EAccessViolation>(Format(VpMsg::SNilMember, {Name.str()}));
  return instance;
}

namespace {

[[noreturn]] void RaiseNoField(TIdentObject* AMember) {
  RaiseNew<EInvalidCast>(Format(VpMsg::SNoInstanceMember, {AMember->Name.str()}));
}

// The data of AInstance and the slot of its field AMember.
TVpClassData* InstanceField(TVpCompiler* C, TObject* AInstance, TIdentObject* AMember, Integer& ASlot) {
  TVpClassData* data = C->FindClassData(AInstance);
  ASlot = data ? data->FindFieldIndex(AMember->Key, AMember->Hash) : -1;
  if (ASlot < 0) RaiseNoField(AMember);
  return data;
}

Int64 OwnedComponent(TVpCompiler* C, TObject* AInstance, const AnsiString& AName) {
  auto* owner = dynamic_cast<TComponent*>(AInstance);
  return owner ? ObjectToAddress(C->FindOwnedComponent(owner, AName)) : 0;
}

// Runs a script method of AInstance as a call does (its locals kept when it
// is running), with AArgument as its first parameter when given.
void CallAccessor(TIdentObject* AMethod, TObject* AInstance, const Variant* AArgument, Variant& AResult) {
  auto* method = static_cast<TVpCustomProc*>(AMethod);
  vp_detail::TCallFrame frame(method);
  if (AArgument) method->GetParam(0)->SetValue(*AArgument);
  if (method->SelfIdent) method->SelfIdent->SetValue(ObjectToAddress(AInstance));
  method->Execute(AResult);
}
}  // namespace

namespace {
// A field's Integer, or false with its value in AResult.
[[gnu::always_inline]] inline bool ReadIntField(TVpClassData* AData, Integer ASlot, Integer& AInt, Variant& AResult) {
  const Variant* value;
  if (AData->ReadFieldInt(ASlot, AInt, value, AResult)) return true;
  if (value != &AResult) AResult = *value;
  return false;
}
}  // namespace

[[gnu::always_inline]] inline TVpClassData* TFindClassVar::Field(Integer& ASlot) {
  Variant v;
  const Variant& operand = Operand->Read(v);
  return FieldOfAddress(operand.IsArray() ? SnapshotRecord(operand) : operand.AsInt64(), ASlot);
}

[[gnu::always_inline]] inline TVpClassData* TFindClassVar::FieldOfAddress(Int64 AAddress, Integer& ASlot) {
  const Int64 address = AAddress;
  ASlot = FSlot;
  if (address == FCacheAddress && FCacheVersion == Compiler->ClassDataVersion() && address) return FCachedData;
  // Class data is found only for live objects (it goes with its object).
  // The slot is the same in every instance of one layout.
  TVpClassData* data = Compiler->FindClassData(address);
  if (!data || data->Layout() != FLayout) return FindField(address, ASlot);
  FCacheAddress = address;
  FCacheVersion = Compiler->ClassDataVersion();
  FCachedData = data;
  return data;
}

TVpClassData* TFindClassVar::FindField(Int64 AAddress, Integer& ASlot) {
  // The object is checked against the operand's class at each new layout.
  TVpClassData* data = Compiler->FindClassData(MemberObject(AAddress));
  if (!data) RaiseNoField(this);
  FSlot = data->FindFieldIndex(Key, Hash);
  if (FSlot < 0) RaiseNoField(this);
  FLayout = data->Layout();
  ASlot = FSlot;
  FCacheAddress = AAddress;
  FCacheVersion = Compiler->ClassDataVersion();
  FCachedData = data;
  return data;
}

Int64 TFindClassVar::SnapshotRecord(const Variant& ASnapshot) {
  if (!IsScriptRecordType(Operand->ValueType)) return ASnapshot.AsInt64();
  TVpClassData* data = FSnapshotRecord ? Compiler->FindClassData(FSnapshotRecord) : nullptr;
  if (!data || data->ScriptType() != Operand->ValueType) {
    FSnapshotRecord = Compiler->NewScriptRecord(Operand->ValueType);
    data = Compiler->FindClassData(FSnapshotRecord);
  }
  Compiler->CopyScriptRecord(data, ASnapshot);
  return FSnapshotRecord;
}

void TFindClassVar::Evaluate(Variant& AResult) {
  Integer slot;
  TVpClassData* data = Field(slot);
  data->ReadField(slot, AResult);
}

bool TFindClassVar::ReadFieldInPlace(Integer& AInt, const Variant*& AValue, Variant& ATemp) {
  Integer slot;
  TVpClassData* data = Field(slot);
  return data->ReadFieldInt(slot, AInt, AValue, ATemp);
}

bool TFindClassVar::EvaluateInt(Integer& AInt, Variant& AResult) {
  Integer slot;
  TVpClassData* data = Field(slot);
  return ReadIntField(data, slot, AInt, AResult);
}

void TFindClassVar::SetValue(const Variant& AValue) {
  // A record a parameter shares with its caller is written through
  // TFindRecordVar alone.
  VP_INVARIANT(!IsScriptRecordType(Operand->ValueType), "a field of a record is a TFindRecordVar");
  Integer slot;
  TVpClassData* data = Field(slot);
  data->WriteField(slot, AValue);
}

Variant* TFindClassVar::KnownText() {
  if (!Operand->HoldsValue()) return nullptr;
  const Variant& operand = Operand->Value;
  if (!operand.IsInt64Exact() || operand.RawInt64() != FCacheAddress || FCacheAddress == 0 ||
      FCacheVersion != Compiler->ClassDataVersion())
    return nullptr;
  return FCachedData->OwnText(FSlot);
}

Variant* TFindClassVar::ArrayStorage() {
  VP_INVARIANT(!IsScriptRecordType(Operand->ValueType), "a field of a record is a TFindRecordVar");
  Integer slot;
  TVpClassData* data = Field(slot);
  return data->ArrayStorage(slot);
}

namespace {
// The array variable of field ASlot of AData once ArrayStorage found its
// array there.
TArrayObject* ArrayFieldOf(TVpClassData* AData, Integer ASlot) {
  if (!AData->ArrayStorage(ASlot)) return nullptr;
  TIdentObject* object = AData->FieldObject(ASlot);
  return object && object->ClassType() == TArrayObject::StaticClass() ? static_cast<TArrayObject*>(object) : nullptr;
}
}  // namespace

TArrayObject* TFindClassVar::ArrayField() {
  VP_INVARIANT(!IsScriptRecordType(Operand->ValueType), "a field of a record is a TFindRecordVar");
  Integer slot;
  TVpClassData* data = Field(slot);
  return ArrayFieldOf(data, slot);
}

Variant* TFindClassVar::TextStorage() {
  VP_INVARIANT(!IsScriptRecordType(Operand->ValueType), "a field of a record is a TFindRecordVar");
  Integer slot;
  TVpClassData* data = Field(slot);
  return data->TextStorage(slot);
}

void TFindRecordVar::KnowOperand() {
  FOperandKind = kOtherOperand;
  // (A layout that gains fields while the compilation runs is another
  // layout: the slot is found again.)
  if (!IsScriptRecordType(Operand->ValueType)) return;
  const TClass c = Operand->ClassType();
  if (c == TScriptRecord::StaticClass())
    FOperandKind = kRecordOperand;
  else if (c == TArrayExpression::StaticClass())
    FOperandKind = kRecordElementOperand;
}

[[gnu::always_inline]] inline TVpClassData* TFindRecordVar::RecordField(Integer& ASlot) {
  if (FOperandKind == kOperandUnknown) [[unlikely]]
    KnowOperand();
  if (FOperandKind == kRecordOperand) {
    // The record's own data: the slot found once holds for its life.
    TVpClassData* data = static_cast<TScriptRecord*>(Operand)->Current();
    if (data && data->Layout() == FLayout) [[likely]] {
      ASlot = FSlot;
      return data;
    }
  } else if (FOperandKind == kRecordElementOperand) {
    if (const Variant* item = static_cast<TArrayExpression*>(Operand)->ElementInPlace(); item && item->IsInt64Exact())
      return FieldOfAddress(item->RawInt64(), ASlot);
  }
  return Field(ASlot);
}

void TFindRecordVar::Evaluate(Variant& AResult) {
  Integer slot;
  TVpClassData* data = RecordField(slot);
  data->ReadField(slot, AResult);
}

bool TFindRecordVar::ReadFieldInPlace(Integer& AInt, const Variant*& AValue, Variant& ATemp) {
  Integer slot;
  TVpClassData* data = RecordField(slot);
  return data->ReadFieldInt(slot, AInt, AValue, ATemp);
}

bool TFindRecordVar::EvaluateInt(Integer& AInt, Variant& AResult) {
  Integer slot;
  TVpClassData* data = RecordField(slot);
  return ReadIntField(data, slot, AInt, AResult);
}

// Before a write through a record parameter that shares the record it was
// given: its own copy.
[[gnu::always_inline]] inline void TFindRecordVar::UnshareOperand() {
  if (FOperandKind == kOperandUnknown) [[unlikely]]
    KnowOperand();
  if (FOperandKind == kRecordOperand)
    if (auto* record = static_cast<TScriptRecord*>(Operand); record->Lender) record->Unshare();
}

void TFindRecordVar::SetValue(const Variant& AValue) {
  UnshareOperand();
  Integer slot;
  TVpClassData* data = RecordField(slot);
  data->WriteField(slot, AValue);
}

Variant* TFindRecordVar::ArrayStorage() {
  UnshareOperand();
  Integer slot;
  TVpClassData* data = RecordField(slot);
  return data->ArrayStorage(slot);
}

TArrayObject* TFindRecordVar::ArrayField() {
  UnshareOperand();
  Integer slot;
  TVpClassData* data = RecordField(slot);
  return ArrayFieldOf(data, slot);
}

Variant* TFindRecordVar::TextStorage() {
  UnshareOperand();
  Integer slot;
  TVpClassData* data = RecordField(slot);
  return data->TextStorage(slot);
}

Variant* TFindRecordVar::KnownText() {
  if (FOperandKind != kRecordOperand) return nullptr;
  auto* record = static_cast<TScriptRecord*>(Operand);
  TVpClassData* data = record->Data;
  if (record->Lender || !data || data->Layout() != FLayout) return nullptr;
  return data->OwnText(FSlot);
}

Variant* KnownFieldText(TIdentObject* APlace) {
  const TClass c = APlace->ClassType();
  if (c == TFindClassVar::StaticClass()) return static_cast<TFindClassVar*>(APlace)->KnownText();
  if (c == TFindRecordVar::StaticClass()) return static_cast<TFindRecordVar*>(APlace)->KnownText();
  return nullptr;
}

std::size_t TFindRecordVar::LentTexts(Variant** AOut, std::size_t AMax) {
  if (FOperandKind != kRecordOperand) return 0;
  auto* record = static_cast<TScriptRecord*>(Operand);
  if (!record->Data || record->Data->Layout() != FLayout) return 0;
  std::size_t n = 0;
  // (A var record parameter given on to another: each lender in turn.)
  while (n < AMax) {
    TScriptRecord* lender = record->VarLender;
    if (!lender || lender == record || lender->Lender ||
        (lender->OwnerProc ? lender->OwnerProc->Depth : 0) != record->VarLenderDepth)
      break;
    TVpClassData* data = lender->Data;
    if (!data || data->Layout() != FLayout) break;
    AOut[n++] = data->TextStorage(FSlot);
    record = lender;
  }
  return n;
}

void TClassProperty::Evaluate(Variant& AResult) {
  TObject* instance = MemberObject();
  TIdentObject* accessor = Prop->ReadAccessor;
  if (!accessor) return;
  switch (accessor->Kind) {
    case ikField: {
      Integer slot;
      InstanceField(Compiler, instance, accessor, slot)->ReadField(slot, AResult);
      break;
    }
    case ikComponent:
      AResult = OwnedComponent(Compiler, instance, accessor->Key);
      break;
    case ikProc:
      CallAccessor(accessor, instance, nullptr, AResult);
      break;
    default:
      break;
  }
}

void TClassProperty::SetValue(const Variant& AValue) {
  TObject* instance = MemberObject();
  TIdentObject* accessor = Prop->WriteAccessor;
  if (!accessor) return;
  if (accessor->Kind == ikField) {
    Integer slot;
    InstanceField(Compiler, instance, accessor, slot)->WriteField(slot, AValue);
  } else if (accessor->Kind == ikProc) {
    Variant result;
    CallAccessor(accessor, instance, &AValue, result);
  }
}

void TFindComponent::Evaluate(Variant& AResult) {
  AResult = OwnedComponent(Compiler, MemberObject(), Key);
}
