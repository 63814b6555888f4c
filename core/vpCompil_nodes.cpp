// Expression nodes: unary and binary operators, set operators, in, is, and
// indexing of arrays and strings.
//
// Arithmetic and comparisons are the platform's Variant operations; the
// nodes only take a shortcut when both operands are 32-bit integers and the
// result fits (the shortcut gives what the Variant operation gives, without
// its dispatch).  Operand order follows the language: arithmetic and
// comparisons evaluate their right operand first.
#include <climits>
#include <cstring>

#include "core/vpCompil.h"
#include "core/vpRtlConsts.h"
#include "platform/rtlconsts.h"
#include "platform/unicode.h"

VP_IMPLEMENT_CLASS(TSimpleExpression)
VP_IMPLEMENT_CLASS(TAdaptiveMinusExpression)
VP_IMPLEMENT_CLASS(TBoolNotExpression)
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
VP_IMPLEMENT_CLASS(TLogicAndExpression)
VP_IMPLEMENT_CLASS(TLogicOrExpression)
VP_IMPLEMENT_CLASS(TLogicXorExpression)
VP_IMPLEMENT_CLASS(TBitwiseAndExpression)
VP_IMPLEMENT_CLASS(TBitwiseOrExpression)
VP_IMPLEMENT_CLASS(TBitwiseXorExpression)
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

bool BothInt32(const Variant& L, const Variant& R) {
  return L.VType() == varInteger && R.VType() == varInteger;
}

// Stores a 64-bit result of two 32-bit operands as the Variant operation
// does when it fits 32 bits; false when it does not (the caller then uses
// the Variant operation).
bool StoreInt32(Int64 AValue, Variant& AResult) {
  if (AValue < INT32_MIN || AValue > INT32_MAX) return false;
  AResult = static_cast<Integer>(AValue);
  return true;
}

// Right first, then left, as every arithmetic and comparison node does.
// Operands that hold their value are read in place; the right one only when
// evaluating the left one cannot change it (the left one holds its value).
struct TOperands {
  Variant FL, FR;
  const Variant& R;
  const Variant& L;
  explicit TOperands(TExpression* ANode) : R(ReadRight(ANode, FR)), L(ANode->Left->Read(FL)) {}

 private:
  static const Variant& ReadRight(TExpression* ANode, Variant& ATemp) {
    if (ANode->Left->HoldsValue()) return ANode->Right->Read(ATemp);
    ANode->Right->Evaluate(ATemp);
    return ATemp;
  }
};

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

void TAdaptiveMinusExpression::Evaluate(Variant& AResult) {
  Variant temp;
  const Variant& x = Operand->Read(temp);
  if (x.VType() == varInteger && x.RawInt64() != INT32_MIN)
    AResult = static_cast<Integer>(-x.RawInt64());
  else
    AResult = -x;
}

void TBoolNotExpression::Evaluate(Variant& AResult) { AResult = !Operand->EvaluateBoolean(); }

void TBitwiseNotExpression::Evaluate(Variant& AResult) {
  Variant temp;
  const Variant& x = Operand->Read(temp);
  AResult = static_cast<Integer>(~x.AsInteger());
}

// --- Arithmetic ------------------------------------------------------------------------

void TExpression::Evaluate(Variant& AResult) {
  Variant r;
  Right->Evaluate(r);
  Left->SetValue(r);
  Left->Evaluate(AResult);
}

void TAddExpression::Evaluate(Variant& AResult) {
  TOperands o(this);
  if (BothInt32(o.L, o.R) && StoreInt32(o.L.RawInt64() + o.R.RawInt64(), AResult)) return;
  AResult = VarOp(o.L, o.R, opAdd);
}

void TSubExpression::Evaluate(Variant& AResult) {
  TOperands o(this);
  if (BothInt32(o.L, o.R) && StoreInt32(o.L.RawInt64() - o.R.RawInt64(), AResult)) return;
  AResult = VarOp(o.L, o.R, opSubtract);
}

void TMulExpression::Evaluate(Variant& AResult) {
  TOperands o(this);
  if (BothInt32(o.L, o.R) && StoreInt32(o.L.RawInt64() * o.R.RawInt64(), AResult)) return;
  AResult = VarOp(o.L, o.R, opMultiply);
}

void TDivExpression::Evaluate(Variant& AResult) {
  TOperands o(this);
  AResult = VarOp(o.L, o.R, opDivide);
}

void TDivIExpression::Evaluate(Variant& AResult) {
  TOperands o(this);
  if (BothInt32(o.L, o.R) && o.R.RawInt64() != 0 &&
      StoreInt32(o.L.RawInt64() / o.R.RawInt64(), AResult))
    return;
  AResult = VarOp(o.L, o.R, opIntDivide);
}

void TModExpression::Evaluate(Variant& AResult) {
  TOperands o(this);
  if (BothInt32(o.L, o.R) && o.R.RawInt64() != 0 &&
      StoreInt32(o.L.RawInt64() % o.R.RawInt64(), AResult))
    return;
  AResult = VarOp(o.L, o.R, opModulus);
}

// --- Comparisons -----------------------------------------------------------------------

#define VP_COMPARISON(Node, CppOp, VarCmp)                          \
  bool Node::EvaluateBoolean() {                                   \
    TOperands o(this);                                             \
    if (BothInt32(o.L, o.R)) return o.L.RawInt64() CppOp o.R.RawInt64(); \
    return VarCompareOp(o.L, o.R, VarCmp);                         \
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
// Left first, then right, each as a 32-bit integer.
template <class F>
void Bitwise(TExpression* ANode, Variant& AResult, F AOp) {
  Variant l, r;
  ANode->Left->Evaluate(l);
  ANode->Right->Evaluate(r);
  AResult = static_cast<Integer>(AOp(static_cast<uint32_t>(l.AsInteger()),
                                     static_cast<uint32_t>(r.AsInteger())));
}
}  // namespace

void TBitwiseAndExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](uint32_t a, uint32_t b) { return a & b; });
}
void TBitwiseOrExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](uint32_t a, uint32_t b) { return a | b; });
}
void TBitwiseXorExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](uint32_t a, uint32_t b) { return a ^ b; });
}
void TShlExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](uint32_t a, uint32_t b) { return a << (b & 31); });
}
void TShrExpression::Evaluate(Variant& AResult) {
  Bitwise(this, AResult, [](uint32_t a, uint32_t b) { return a >> (b & 31); });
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
    Int64 e = l.AsInt64();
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

// A plain variable's value is its array: it is read and written in place.
bool IsPlainArray(const TIdentObject* AArray) {
  TClass kind = AArray->ClassType();
  return kind == TIdentObject::StaticClass() || kind == TArrayObject::StaticClass();
}
}  // namespace

Integer TArrayExpression::ReadIndexes(const Variant& AArray, Integer* AIndexes) {
  Integer n = VarArrayDimCount(AArray);
  if (n > static_cast<Integer>(Indexes.size()))
    RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {static_cast<Integer>(Indexes.size())}));
  Variant temp;
  for (Integer i = 0; i < n; ++i) AIndexes[i] = Indexes[i]->Read(temp).AsInteger();
  return n;
}

void TArrayExpression::Evaluate(Variant& AResult) {
  Integer inlineIndexes[kInlineIndexes];
  std::vector<Integer> moreIndexes(Indexes.size() > kInlineIndexes ? Indexes.size() : 0);
  Integer* indexes = moreIndexes.empty() ? inlineIndexes : moreIndexes.data();
  Integer n;
  if (IsPlainArray(Array)) {
    // The variable is read after its indexes, which may change it.
    n = ReadIndexes(Array->Value, indexes);
    const Variant& a = Array->Value;
    AResult = n == 1 ? a.GetElement(indexes[0]) : VarArrayGet(a, {indexes, static_cast<std::size_t>(n)});
    return;
  }
  Variant a;
  Array->Evaluate(a);
  n = ReadIndexes(a, indexes);
  Array->Evaluate(a);
  AResult = n == 1 ? a.GetElement(indexes[0]) : VarArrayGet(a, {indexes, static_cast<std::size_t>(n)});
}

void TArrayExpression::SetValue(const Variant& AValue) {
  Integer inlineIndexes[kInlineIndexes];
  std::vector<Integer> moreIndexes(Indexes.size() > kInlineIndexes ? Indexes.size() : 0);
  Integer* indexes = moreIndexes.empty() ? inlineIndexes : moreIndexes.data();
  if (IsPlainArray(Array)) {
    // Written in place (the array is not shared with a copy).
    Integer n = ReadIndexes(Array->Value, indexes);
    if (n == 1)
      Array->Value.PutElement(indexes[0], AValue);
    else
      VarArrayPut(Array->Value, AValue, {indexes, static_cast<std::size_t>(n)});
    return;
  }
  // Anything else gets a modified copy through its own SetValue.
  Variant a;
  Array->Evaluate(a);
  Integer n = ReadIndexes(a, indexes);
  Array->Evaluate(a);
  VarArrayPut(a, AValue, {indexes, static_cast<std::size_t>(n)});
  Array->SetValue(a);
}

void TCharArrayExpression::Evaluate(Variant& AResult) {
  Variant v;
  Operand->Evaluate(v);
  AnsiString s = v.AsString();
  Indexes[0]->Evaluate(v);
  Integer i = v.AsInteger();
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
  Variant v;
  Operand->Evaluate(v);
  AnsiString s = v.AsString();
  Indexes[0]->Evaluate(v);
  Integer i = v.AsInteger();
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
VP_IMPLEMENT_CLASS(TClassProperty)
VP_IMPLEMENT_CLASS(TFindComponent)

TObject* TSimpleExpression::MemberObject() {
  Variant v;
  Operand->Evaluate(v);
  TVpType* type = Operand->ValueType;
  TObject* instance =
      vp_detail::CheckedObject(v.AsInt64(), type && type->BaseType == btClass ? type->HostClass : nullptr);
  if (!instance) RaiseNew<EAccessViolation>(Format(VpMsg::SNilMember, {Name}));
  return instance;
}

namespace {

TIdentObject* InstanceField(TVpCompiler* C, TObject* AInstance, TIdentObject* AMember) {
  TIdentObject* field = C->FindInstanceFieldKey(AInstance, AMember->Key, AMember->Hash);
  if (!field) RaiseNew<EInvalidCast>(Format(VpMsg::SNoInstanceMember, {AMember->Name}));
  return field;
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

bool TInstanceCache::Holds(TVpCompiler* ACompiler, Int64 AAddress) const {
  return AAddress == Address && AAddress != 0 && LiveGeneration == LiveObjectGeneration() &&
         ClassDataVersion == ACompiler->ClassDataVersion();
}

void TInstanceCache::Keep(TVpCompiler* ACompiler, Int64 AAddress, std::uint64_t ALiveGeneration) {
  Address = AAddress;
  LiveGeneration = ALiveGeneration;
  ClassDataVersion = ACompiler->ClassDataVersion();
}

TIdentObject* TFindClassVar::Field() {
  Variant v;
  Operand->Evaluate(v);
  Int64 address = v.AsInt64();
  if (FCache.Holds(Compiler, address)) return FCachedField;
  // Read before the checks: an object that goes meanwhile makes the entry
  // stale.
  std::uint64_t generation = LiveObjectGeneration();
  FCachedField = InstanceField(Compiler, MemberObject(), this);
  FCache.Keep(Compiler, address, generation);
  return FCachedField;
}

void TFindClassVar::Evaluate(Variant& AResult) { Field()->Evaluate(AResult); }

void TFindClassVar::SetValue(const Variant& AValue) { Field()->SetValue(AValue); }

void TClassProperty::Evaluate(Variant& AResult) {
  TObject* instance = MemberObject();
  TIdentObject* accessor = Prop->ReadAccessor;
  if (!accessor) return;
  switch (accessor->Kind) {
    case ikField:
      InstanceField(Compiler, instance, accessor)->Evaluate(AResult);
      break;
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
    InstanceField(Compiler, instance, accessor)->SetValue(AValue);
  } else if (accessor->Kind == ikProc) {
    Variant result;
    CallAccessor(accessor, instance, &AValue, result);
  }
}

void TFindComponent::Evaluate(Variant& AResult) {
  AResult = OwnedComponent(Compiler, MemberObject(), Key);
}
