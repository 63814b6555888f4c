// Integer functions (see vpCompil_intcode.h): their integer form, made from
// the statement tree, and its run.
#include "core/vpCompil_intcode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>

#include "core/vpCompil_compiler.h"
#include "core/vpCompil_stmt.h"

namespace vp_detail {

namespace {
// The integer types' objects: an Integer variable keeps any integer as it is.
bool IntegerLocal(TIdentObject* ALocal) {
  return ALocal->ClassType() == TIntegerObject::StaticClass() && !ALocal->ByRef && !ALocal->IsAddress &&
         !ALocal->HasInitialValue;
}
}  // namespace

// Reads the statement tree of one routine; any node it does not know ends
// the reading (the routine then runs on the tree).
class TIntRoutine::TBuilder {
 public:
  explicit TBuilder(TVpCustomProc* AProc) : FProc(AProc) {}

  TIntRoutine* Build() {
    TVpCustomProc* p = FProc;
    if (p->ClassType() != TMoProc::StaticClass() || !p->Code || !p->IsFunction || p->SelfIdent) return nullptr;
    if (p->Procs.Count() != 0 || p->ImplicitVars.Count() != 0) return nullptr;
    if (!p->ResultIdent || !IntegerLocal(p->ResultIdent) || p->Params.size() > kMaxSlots) return nullptr;
    // The parameters take the first slots, in order.
    for (TIdentObject* param : p->Params)
      if (!IntegerLocal(param) || !FSlots.emplace(param, static_cast<std::int32_t>(FSlots.size())).second)
        return nullptr;
    std::uint32_t assigned = (1u << FSlots.size()) - 1;
    for (TIdentObject* local : p->Locals.List()) {
      if (local->Kind == ikConst && local->HoldsValue()) continue;
      if (FSlots.contains(local)) continue;
      if (!IntegerLocal(local) || FSlots.size() == kMaxSlots) return nullptr;
      FSlots.emplace(local, static_cast<std::int32_t>(FSlots.size()));
    }
    // (Every parameter is a local.)
    for (TIdentObject* param : p->Params)
      if (std::find(p->Locals.List().begin(), p->Locals.List().end(), param) == p->Locals.List().end())
        return nullptr;
    auto result = FSlots.find(p->ResultIdent);
    if (result == FSlots.end()) return nullptr;
    R.FResultSlot = static_cast<std::size_t>(result->second);
    std::int32_t body;
    if (!Block(p->Code, assigned, body)) return nullptr;
    // The result is assigned at the end (exit was checked where it stands).
    if (!Assigned(assigned, R.FResultSlot)) return nullptr;
    R.FBodyIndex = body;
    auto* made = new TIntRoutine(std::move(R));
    made->Link();
    return made;
  }

 private:
  // All slots assigned: the state after exit (no way goes on from there).
  static constexpr std::uint32_t kAll = ~std::uint32_t{0};
  static bool Assigned(std::uint32_t AAssigned, std::size_t ASlot) { return (AAssigned >> ASlot) & 1u; }

  static TNode New(TOp AOp) {
    TNode node;
    node.Op = AOp;
    return node;
  }
  std::int32_t Add(const TNode& ANode) {
    R.FNodes.push_back(ANode);
    return static_cast<std::int32_t>(R.FNodes.size() - 1);
  }
  // The statements of AList as a block; AAssigned: the slots assigned
  // before, and after.
  bool Block(TVpCode* AList, std::uint32_t& AAssigned, std::int32_t& ANode) {
    std::vector<std::int32_t> items;
    for (Integer i = 0; i < AList->Count(); ++i) {
      std::int32_t item;
      if (!Statement(static_cast<TVpCode*>(AList->Items(i)), AAssigned, item)) return false;
      items.push_back(item);
    }
    // (A block of one statement is that statement.)
    if (items.size() == 1) {
      ANode = items[0];
      return true;
    }
    TNode node = New(opBlock);
    node.A = static_cast<std::int32_t>(R.FItems.size());
    node.Count = static_cast<std::int32_t>(items.size());
    R.FItems.insert(R.FItems.end(), items.begin(), items.end());
    ANode = Add(node);
    return true;
  }
  bool Statement(TVpCode* AStatement, std::uint32_t& AAssigned, std::int32_t& ANode) {
    // A statement the debugger is told of runs on the tree.
    if (AStatement->DebugInfo || StackIsShort()) return false;
    const TClass c = AStatement->ClassType();
    if (c == TVpCode::StaticClass()) return Block(AStatement, AAssigned, ANode);
    if (c == TIfInstruction::StaticClass()) {
      auto* s = static_cast<TIfInstruction*>(AStatement);
      if (s->ElseCode->DebugInfo) return false;
      TNode node = New(opIf);
      if (!Condition(s->Condition, AAssigned, node.A)) return false;
      std::uint32_t thenAssigned = AAssigned, elseAssigned = AAssigned;
      if (!Block(s, thenAssigned, node.B) || !Block(s->ElseCode, elseAssigned, node.C)) return false;
      AAssigned = thenAssigned & elseAssigned;
      ANode = Add(node);
      return true;
    }
    if (c == TAssignInstruction::StaticClass() || c == TCallAssignInstruction::StaticClass()) {
      auto* s = static_cast<TAssignInstruction*>(AStatement);
      auto slot = FSlots.find(s->Target);
      if (slot == FSlots.end()) return false;
      TNode node = New(opAssign);
      node.Slot = slot->second;
      if (!Number(s->Value, AAssigned, node.A)) return false;
      AAssigned |= 1u << slot->second;
      ANode = Add(node);
      return true;
    }
    if (c == TExitInstruction::StaticClass()) {
      if (!Assigned(AAssigned, R.FResultSlot)) return false;
      AAssigned = kAll;
      TNode node = New(opExit);
      ANode = Add(node);
      return true;
    }
    return false;
  }
  // The node classes read as an operation: its class, the operation, one
  // operand or two, and whether those are conditions (or integers).
  struct TShape {
    TClass Class;
    TOp Op;
    bool Unary;
    bool Conditions;
  };
  // AExpr as one of the operations of AShapes (an integer's, or a
  // condition's); false when it is none of them or an operand is not read.
  bool Operation(TIdentObject* AExpr, std::span<const TShape> AShapes, std::uint32_t AAssigned, std::int32_t& ANode) {
    const TClass c = AExpr->ClassType();
    for (const TShape& shape : AShapes) {
      if (c != shape.Class) continue;
      auto operand = [&](TIdentObject* AOperand, std::int32_t& AIndex) {
        return AOperand && (shape.Conditions ? Condition(AOperand, AAssigned, AIndex) : Number(AOperand, AAssigned, AIndex));
      };
      TNode node = New(shape.Op);
      if (shape.Unary) {
        if (!operand(static_cast<TSimpleExpression*>(AExpr)->Operand, node.A)) return false;
      } else {
        auto* e = static_cast<TExpression*>(AExpr);
        // (A float or Currency node computes otherwise.)
        if (e->OtherRoad() || !operand(e->Left, node.A) || !operand(e->Right, node.B)) return false;
      }
      ANode = Add(node);
      return true;
    }
    return false;
  }
  bool Number(TIdentObject* AExpr, std::uint32_t AAssigned, std::int32_t& ANode) {
    // (Nested expressions are read as deep as they are written.)
    if (!AExpr || StackIsShort()) return false;
    if (auto slot = FSlots.find(AExpr); slot != FSlots.end()) {
      if (!Assigned(AAssigned, static_cast<std::size_t>(slot->second))) return false;
      TNode node = New(opLocal);
      node.Slot = slot->second;
      ANode = Add(node);
      return true;
    }
    if (AExpr->Kind == ikConst && AExpr->ReadOnly && AExpr->HoldsValue()) {
      const TVarType type = AExpr->Value.VType();
      if (type != varInteger && type != varInt64) return false;
      TNode node = New(opConst);
      node.Value = AExpr->Value.RawInt64();
      ANode = Add(node);
      return true;
    }
    if (AExpr->ClassType() == TProcCaller::StaticClass()) return Call(static_cast<TProcCaller*>(AExpr), AAssigned, ANode);
    static const TShape kIntegers[] = {
        {TStackGuard::StaticClass(), opGuard, true, false},
        {TAdaptiveMinusExpression::StaticClass(), opNeg, true, false},
        {TAddExpression::StaticClass(), opAdd, false, false},
        {TSubExpression::StaticClass(), opSub, false, false},
        {TMulExpression::StaticClass(), opMul, false, false},
        {TDivIExpression::StaticClass(), opDiv, false, false},
        {TModExpression::StaticClass(), opMod, false, false},
    };
    return Operation(AExpr, kIntegers, AAssigned, ANode);
  }
  bool Call(TProcCaller* ACall, std::uint32_t AAssigned, std::int32_t& ANode) {
    TVpCustomProc* callee = ACall->Callee;
    if (!callee || ACall->InstanceExpr || ACall->Inherited) return false;
    if (callee->ClassType() != TMoProc::StaticClass() || ACall->Args.size() != callee->Params.size()) return false;
    for (TIdentObject* param : callee->Params)
      if (param->ByRef || param->IsAddress) return false;
    // A routine being read (this one, or one that calls it) is taken as it
    // will be; should it not qualify after all, a call of it gives the run up.
    if (callee != FProc && !TIntRoutine::Of(callee) && !BeingRead(callee)) return false;
    std::vector<std::int32_t> args;
    for (TIdentObject* arg : ACall->Args) {
      std::int32_t node;
      if (!Number(arg, AAssigned, node)) return false;
      args.push_back(node);
    }
    TNode node = New(opCall);
    node.Callee = callee;
    node.A = static_cast<std::int32_t>(R.FItems.size());
    node.Count = static_cast<std::int32_t>(args.size());
    R.FItems.insert(R.FItems.end(), args.begin(), args.end());
    ANode = Add(node);
    return true;
  }
  bool Condition(TIdentObject* AExpr, std::uint32_t AAssigned, std::int32_t& ANode) {
    static const TShape kConditions[] = {
        {TEqualExpression::StaticClass(), opEq, false, false},
        {TNotEqualExpression::StaticClass(), opNe, false, false},
        {TLessExpression::StaticClass(), opLt, false, false},
        {TGreatExpression::StaticClass(), opGt, false, false},
        {TLessEqualExpression::StaticClass(), opLe, false, false},
        {TGreatEqualExpression::StaticClass(), opGe, false, false},
        {TLogicAndExpression::StaticClass(), opAnd, false, true},
        {TLogicOrExpression::StaticClass(), opOr, false, true},
        {TLogicXorExpression::StaticClass(), opXor, false, true},
        {TBoolNotExpression::StaticClass(), opNot, true, true},
        {TStackGuard::StaticClass(), opGuard, true, true},
    };
    return AExpr && !StackIsShort() && Operation(AExpr, kConditions, AAssigned, ANode);
  }

  TVpCustomProc* FProc;
  TIntRoutine R;
  std::unordered_map<TIdentObject*, std::int32_t> FSlots;
};

bool TIntRoutine::BeingRead(TVpCustomProc* AProc) { return AProc->FIntState == kReading; }

TIntRoutine* TIntRoutine::Of(TVpCustomProc* AProc) {
  // -1: not asked yet; 0: none; kReading; 2: made.
  switch (AProc->FIntState) {
    case 0:
    case kReading:
      return nullptr;
    case 2:
      return AProc->FIntCode;
    default:
      break;
  }
  if (!AProc->Compiler->Compiled) return nullptr;
  // Reading a routine reads the routines it calls first, so a long chain of
  // calls is read as deep: where the stack runs short the routine is left
  // unread (its calls then run on the tree, which checks the stack as it
  // goes), to be asked again at a later call.
  if (StackIsShort()) return nullptr;
  AProc->FIntState = kReading;
  TIntRoutine* made = TBuilder(AProc).Build();
  AProc->FIntCode = made;
  AProc->FIntState = made ? 2 : 0;
  return made;
}

void TIntRoutine::Drop(TVpCustomProc* AProc) {
  delete AProc->FIntCode;
  AProc->FIntCode = nullptr;
  AProc->FIntState = 0;
}

// The node functions, for each operation and shape of operands.  A node
// whose value would stop being a plain integer on the tree gives the run up.
template <class F>
struct TIntRoutine::TFns {
  using N = const TNode&;
  using V = std::int64_t;
  // The binary operation F (true when its value would be no plain
  // integer) of any operands, of a local and a constant, of two locals.
  static V Any(N n, V* f) {
    V v;
    if (F::Op(n.X->Fn(*n.X, f), n.Y->Fn(*n.Y, f), v)) throw TGivenUp{};
    return v;
  }
  static V LocalConst(N n, V* f) {
    V v;
    if (F::Op(f[n.X->Slot], n.Y->Value, v)) throw TGivenUp{};
    return v;
  }
  static V Locals(N n, V* f) {
    V v;
    if (F::Op(f[n.X->Slot], f[n.Y->Slot], v)) throw TGivenUp{};
    return v;
  }
};

namespace {
struct TAddOp {
  static bool Op(std::int64_t a, std::int64_t b, std::int64_t& r) { return __builtin_add_overflow(a, b, &r); }
};
struct TSubOp {
  static bool Op(std::int64_t a, std::int64_t b, std::int64_t& r) { return __builtin_sub_overflow(a, b, &r); }
};
struct TMulOp {
  static bool Op(std::int64_t a, std::int64_t b, std::int64_t& r) { return __builtin_mul_overflow(a, b, &r); }
};
// div and mod: a zero divisor raises on the tree, and the lowest values
// divided by -1 do not fit.
bool DividesPlainly(std::int64_t a, std::int64_t b) { return b != 0 && !(b == -1 && (a == INT32_MIN || a == INT64_MIN)); }
struct TDivOp {
  static bool Op(std::int64_t a, std::int64_t b, std::int64_t& r) {
    if (!DividesPlainly(a, b)) return true;
    r = a / b;
    return false;
  }
};
struct TModOp {
  static bool Op(std::int64_t a, std::int64_t b, std::int64_t& r) {
    if (!DividesPlainly(a, b)) return true;
    r = a % b;
    return false;
  }
};
// Comparisons answer 1 or 0 (never overflow).
template <class C>
struct TCompareOp {
  static bool Op(std::int64_t a, std::int64_t b, std::int64_t& r) {
    r = C()(a, b);
    return false;
  }
};
}  // namespace

TIntRoutine::TFn TIntRoutine::FunctionOf(const TNode& ANode) {
  using V = std::int64_t;
  using N = const TNode&;
  // The function of a binary operation F for the operands' shape.
  auto binary = [&ANode]<class F>(F) -> TFn {
    if (ANode.X->Op == opLocal && ANode.Y->Op == opConst) return &TFns<F>::LocalConst;
    if (ANode.X->Op == opLocal && ANode.Y->Op == opLocal) return &TFns<F>::Locals;
    return &TFns<F>::Any;
  };
  switch (ANode.Op) {
    case opConst:
      return [](N n, V*) -> V { return n.Value; };
    case opLocal:
      return [](N n, V* f) -> V { return f[n.Slot]; };
    case opAdd:
      return binary(TAddOp{});
    case opSub:
      return binary(TSubOp{});
    case opMul:
      return binary(TMulOp{});
    case opDiv:
      return binary(TDivOp{});
    case opMod:
      return binary(TModOp{});
    case opEq:
      return binary(TCompareOp<std::equal_to<V>>{});
    case opNe:
      return binary(TCompareOp<std::not_equal_to<V>>{});
    case opLt:
      return binary(TCompareOp<std::less<V>>{});
    case opGt:
      return binary(TCompareOp<std::greater<V>>{});
    case opLe:
      return binary(TCompareOp<std::less_equal<V>>{});
    case opGe:
      return binary(TCompareOp<std::greater_equal<V>>{});
    case opNeg:
      return [](N n, V* f) -> V {
        const V v = n.X->Fn(*n.X, f);
        // The lowest values wrap around or become floats on the tree.
        if (v == INT32_MIN || v == INT64_MIN) throw TGivenUp{};
        return -v;
      };
    case opGuard:
      return [](N n, V* f) -> V {
        if (StackMayBeShort()) throw TGivenUp{};
        return n.X->Fn(*n.X, f);
      };
    case opAnd:
      return [](N n, V* f) -> V { return n.X->Fn(*n.X, f) && n.Y->Fn(*n.Y, f); };
    case opOr:
      return [](N n, V* f) -> V { return n.X->Fn(*n.X, f) || n.Y->Fn(*n.Y, f); };
    case opXor:
      return [](N n, V* f) -> V { return (n.X->Fn(*n.X, f) != 0) != (n.Y->Fn(*n.Y, f) != 0); };
    case opNot:
      return [](N n, V* f) -> V { return !n.X->Fn(*n.X, f); };
    case opCall:
      return [](N n, V* f) -> V {
        const TIntRoutine* code = n.Callee->FIntCode;
        // A routine that did not qualify after all, or was given up.
        if (!code) throw TGivenUp{};
        V frame[kMaxSlots];
        for (std::int32_t i = 0; i < n.Count; ++i) frame[i] = n.Items[i]->Fn(*n.Items[i], f);
        return code->Invoke(frame);
      };
    case opBlock:
      return [](N n, V* f) -> V {
        for (std::int32_t i = 0; i < n.Count; ++i)
          if (n.Items[i]->Fn(*n.Items[i], f)) return 1;
        return 0;
      };
    case opIf:
      return [](N n, V* f) -> V {
        const TNode& branch = n.X->Fn(*n.X, f) ? *n.Y : *n.Z;
        return branch.Fn(branch, f);
      };
    case opAssign:
      return [](N n, V* f) -> V {
        f[n.Slot] = n.X->Fn(*n.X, f);
        return 0;
      };
    case opExit:
      return [](N, V*) -> V { return 1; };
  }
  return nullptr;
}

void TIntRoutine::Link() {
  auto at = [this](std::int32_t AIndex) -> const TNode* {
    return AIndex < 0 ? nullptr : &FNodes[static_cast<std::size_t>(AIndex)];
  };
  FItemNodes.reserve(FItems.size());
  for (std::int32_t item : FItems) FItemNodes.push_back(at(item));
  for (TNode& node : FNodes) {
    node.X = at(node.A);
    node.Y = at(node.B);
    node.Z = at(node.C);
    if (node.Op == opBlock || node.Op == opCall) node.Items = FItemNodes.data() + node.A, node.X = nullptr;
  }
  for (TNode& node : FNodes) node.Fn = FunctionOf(node);
  FBody = at(FBodyIndex);
}

std::int64_t TIntRoutine::Invoke(std::int64_t* AFrame) const {
  if (StackMayBeShort()) throw TGivenUp{};
  FBody->Fn(*FBody, AFrame);
  return AFrame[FResultSlot];
}

bool TIntRoutine::Run(std::int64_t* AFrame, std::int64_t& AResult) const {
  try {
    AResult = Invoke(AFrame);
    return true;
  } catch (const TGivenUp&) {
    return false;
  }
}

}  // namespace vp_detail
