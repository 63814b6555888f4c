// Statements: TVpCode, the statement block every statement class derives
// from, and the statements.
#pragma once

#include <vector>

#include "core/vpCompil_nodes.h"

// --- Statements ----------------------------------------------------------------------------

struct TDebugInfo {
  Integer Col = 0;
  Integer Row = 0;
  AnsiString UnitName;
};

// A statement block: runs its statements in order.  Every statement class
// derives from it; a statement that holds statements (a branch, a loop body,
// a protected part) keeps them in its own list.
class TVpCode : public TObjectList {
  VP_CLASS(TVpCode, TObjectList)
 public:
  TVpCode(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  ~TVpCode() override;
  void Clear() override;
  Integer Add(TObject* AStatement) override;
  // Runs the statement; a plain block runs its list, stopping before a
  // statement once the routine's break or exit flag is set.
  virtual void Execute();
  // Calls OnExecuteInstruction with the statement's position (debug mode).
  void TellDebugger() {
    if (DebugInfo) TellDebuggerAt(*DebugInfo);
  }
  // Runs the list as a block (what Execute does for a plain block).
  void ExecuteList();

  TVpCustomProc* const Proc;
  TVpCode* Parent = nullptr;
  TVpCompiler* const Compiler;
  TDebugInfo* DebugInfo = nullptr;

 private:
  void TellDebuggerAt(const TDebugInfo& AInfo);
};

class TIfInstruction : public TVpCode {
  VP_CLASS(TIfInstruction, TVpCode)
 public:
  TIfInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  ~TIfInstruction() override;
  void Execute() override;
  TIdentObject* Condition = nullptr;
  // The else branch (its parent is the if statement).
  TVpCode* const ElseCode;
};

// One branch of a case statement: its labels and its statement.
class TCaseCode : public TVpCode {
  VP_CLASS(TCaseCode, TVpCode)
 public:
  using TVpCode::TVpCode;
  void AddValue(const Variant& AValue) { Values.push_back(AValue); }
  // True when a label equals AValue (Variant equality, labels in order).
  bool Matches(const Variant& AValue) const;
  std::vector<Variant> Values;
};

class TCaseInstruction : public TVpCode {
  VP_CLASS(TCaseInstruction, TVpCode)
 public:
  TCaseInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  ~TCaseInstruction() override;
  void Execute() override;
  TIdentObject* Selector = nullptr;
  TVpCode* const ElseCode;
};

// Loops clear the routine's break and continue flags: break stops the loop,
// continue goes on with the next pass; exit stops every loop of the routine.
class TWhileInstruction : public TVpCode {
  VP_CLASS(TWhileInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Condition = nullptr;
};

class TRepeatInstruction : public TVpCode {
  VP_CLASS(TRepeatInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Condition = nullptr;
};

// The end value is evaluated once, before the start value; a 32-bit counter,
// not the variable, steers the loop.
class TForInstruction : public TVpCode {
  VP_CLASS(TForInstruction, TVpCode)
 public:
  TForInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  void Execute() override;
  // Left: the loop variable; Right: the start expression.
  TExpression* const Init;
  TIdentObject* Limit = nullptr;
  bool DownTo = false;
};

// The with objects served the parser's name lookups.  An object that a
// call makes (with TList.Create do ...) is made once, when the statement
// starts, into a hidden variable of the routine, and the body's names reach
// it through that variable; the body runs as a plain block.
class TWithInstruction : public TVpCode {
  VP_CLASS(TWithInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  std::vector<TIdentObject*> Objects;
  struct TCapture {
    TIdentObject* Object;
    TIdentObject* Holder;
  };
  std::vector<TCapture> Captures;
};

// try..except (IsExcept) or try..finally; the handler's parent is the try
// statement.
class TTryInstruction : public TVpCode {
  VP_CLASS(TTryInstruction, TVpCode)
 public:
  TTryInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  ~TTryInstruction() override;
  void Execute() override;
  TVpCode* const Handler;
  bool IsExcept = false;
  TIdentObject* ExceptVar = nullptr;

 private:
  void ExecuteExcept();
  void ExecuteFinally();
  // Runs the handler for the error caught.
  void Handle(const RaisedException& AError);
};

class TAssignInstruction : public TVpCode {
  VP_CLASS(TAssignInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Target = nullptr;
  TIdentObject* Value = nullptr;

 protected:
  // Execute: the value read as a Double (AFloat) or an Integer without a
  // Variant when it is one, else as any value.
  template <bool AFloat, bool ACall>
  void Assign();
};

// An assignment of a value of a float type: read as a Double first.
class TFloatAssignInstruction : public TAssignInstruction {
  VP_CLASS(TFloatAssignInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
};

// An assignment of a call's value (its Value is a TProcCaller that leaves
// its exception pending): a pending exception stops it before the store.
class TCallAssignInstruction : public TAssignInstruction {
  VP_CLASS(TCallAssignInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
};

class TFloatCallAssignInstruction : public TAssignInstruction {
  VP_CLASS(TFloatCallAssignInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
};

// An assignment to an array element (the debugger is not told).
class TArrayAssignInstruction : public TAssignInstruction {
  VP_CLASS(TArrayAssignInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
  // The value has a float type: it is read as a Double first.
  bool FloatValue = false;
};

// An assignment to a pointer: a routine named as the value gives the
// address of the routine's object.
class TSetAdresInstruction : public TAssignInstruction {
  VP_CLASS(TSetAdresInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
};

// S := S + A + B ... on a string variable, or on a String field of an
// object or record or element of an array named the same way on both sides:
// the pieces are evaluated in the order the additions evaluate them (the
// last first) and appended to the target's own buffer, so that building a
// string piece by piece takes linear time.  Values other than strings take the general road (Variant
// addition, left to right), which gives what the additions give.
class TAppendInstruction : public TAssignInstruction {
  VP_CLASS(TAppendInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
  // Chains of more additions are left to the general assignment.
  static constexpr std::size_t kMaxPieces = 8;
  // The right operands of the additions, left to right.
  std::vector<TIdentObject*> Pieces;
  // The target is a text kept in place elsewhere (a field, an array
  // element: TIdentObject::TextStorage), not a plain variable.
  bool Place = false;
  // The target is an element whose indexes run something (a call), and
  // this the first operand: read as any read, then the target's indexes
  // evaluated for the store (TArrayExpression::TextStorageAfterRead).
  TArrayExpression* Source = nullptr;
};

class TIncInstruction : public TVpCode {
  VP_CLASS(TIncInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Target = nullptr;
  Variant Step;
};

class TIncAssignInstruction : public TVpCode {
  VP_CLASS(TIncAssignInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Target = nullptr;
  TIdentObject* Value = nullptr;
  bool IsAdd = true;
  // The target is a plain variable: "+=" of two strings appends in place;
  // a text kept in place elsewhere (TIdentObject::TextStorage): likewise.
  bool InPlace = false;
  bool Place = false;
  // The target is an element whose indexes run something (a call): they
  // are evaluated for the read and again for the store, the text appended
  // in place when the element still holds the text read.
  bool AfterRead = false;
};

class TCallInstrcution : public TVpCode {
  VP_CLASS(TCallInstrcution, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Call = nullptr;
};

// A late-bound call as a statement (its result is dropped).
class TDispInstruction : public TCallInstrcution {
  VP_CLASS(TDispInstruction, TCallInstrcution)
 public:
  using TCallInstrcution::TCallInstrcution;
};

// Binds an event of a host object: Target is a published event property;
// Value the address of a routine (or of an object's method, whose Self
// becomes that object now), a script routine, another object's event
// property (whose value is copied), or anything else, which clears the
// event.  A target of a pointer type receives the address of the value node.
class TMethodAssignInstruction : public TAssignInstruction {
  VP_CLASS(TMethodAssignInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
};

class TBreakInstruction : public TVpCode {
  VP_CLASS(TBreakInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
};

class TContinueInstruction : public TVpCode {
  VP_CLASS(TContinueInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
};

class TExitInstruction : public TVpCode {
  VP_CLASS(TExitInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
};
