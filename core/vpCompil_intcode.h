// Integer routines: a compact form of the script functions that compute
// with integers only, run on the machine's own stack with their locals in
// plain 64-bit slots.
//
// A function qualifies when it is a lean routine (see TProcCaller) whose
// parameters, variables and result are all of integer types, whose body is
// made of blocks, if statements, assignments to its locals and exit, and
// whose expressions are integer constants, its locals, + - * div mod, the
// minus sign, comparisons, and/or/xor/not of comparisons and calls of such
// functions; every local is assigned before it is read and the result on
// every way out.  Such a function changes nothing but its own locals, so
// its run can be given up at any point and run again on the tree from the
// start with the same arguments: that is what happens at every edge where
// the tree's values would stop being plain integers (an Int64 overflow, the
// lowest value negated or divided by -1, a division by zero) and when the
// stack runs short, so that the tree answers those cases as it always does.
// A function whose run was given up runs on the tree from then on.
#pragma once

#include <cstdint>
#include <vector>

#include "core/vpCompil_nodes.h"

namespace vp_detail {

class TIntRoutine {
 public:
  // At most this many locals (parameters and result included).
  static constexpr std::size_t kMaxSlots = 16;
  // AProc's integer form, made at the first asking (the compilation over);
  // nil when it does not qualify, or was given up.
  static TIntRoutine* Of(TVpCustomProc* AProc);
  // Gives AProc's form up (its calls then run on the tree).
  static void Drop(TVpCustomProc* AProc);
  // Runs the routine on AFrame, whose first slots hold the arguments;
  // false when the run was given up.
  bool Run(std::int64_t* AFrame, std::int64_t& AResult) const;

 private:
  enum TOp : std::uint8_t {
    // Integers.
    opConst, opLocal, opAdd, opSub, opMul, opDiv, opMod, opNeg, opGuard, opCall,
    // Conditions (1 or 0).
    opEq, opNe, opLt, opGt, opLe, opGe, opAnd, opOr, opXor, opNot,
    // Statements (1 when they ran exit).
    opBlock, opIf, opAssign, opExit,
  };
  struct TNode;
  // Every node runs through its function, chosen for its operation and the
  // shape of its operands when the routine is made.
  using TFn = std::int64_t (*)(const TNode& ANode, std::int64_t* AFrame);
  struct TNode {
    TFn Fn = nullptr;
    // Operands; a block's statements and a call's arguments.
    const TNode* X = nullptr;
    const TNode* Y = nullptr;
    const TNode* Z = nullptr;
    const TNode* const* Items = nullptr;
    std::int32_t Count = 0;
    // The slot read or written.
    std::int32_t Slot = 0;
    std::int64_t Value = 0;
    TVpCustomProc* Callee = nullptr;
    // As made: the operation, operands as node indices, the items' first
    // index in FItems.
    TOp Op = opConst;
    std::int32_t A = -1, B = -1, C = -1;
  };
  class TBuilder;
  friend class TBuilder;
  struct TGivenUp {};
  static constexpr signed char kReading = 1;
  static bool BeingRead(TVpCustomProc* AProc);
  // Points the nodes at each other and chooses their functions.
  void Link();
  static TFn FunctionOf(const TNode& ANode);
  template <class F>
  struct TFns;
  std::int64_t Invoke(std::int64_t* AFrame) const;

  std::vector<TNode> FNodes;
  std::vector<std::int32_t> FItems;
  std::vector<const TNode*> FItemNodes;
  const TNode* FBody = nullptr;
  std::int32_t FBodyIndex = 0;
  std::size_t FResultSlot = 0;
};

}  // namespace vp_detail
