// The nodes of the object tree that evaluate: value objects, expression
// nodes, members of script-class instances and of host objects, routines
// and calls, with the stacks calls keep their values on.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/vpCompil_types.h"
#include "platform/rtl/invariant.h"

// --- Calls' values -------------------------------------------------------------------------

namespace vp_detail {
// The values that calls of running routines put aside: a stack of slots that
// only grows, so that no call allocates once it has grown.  The slots above
// Top are Empty (a restore moves each value out).
class TSavedValues {
 public:
  std::size_t Top = 0;
  // The slot at AIndex, with room for slots up to AIndex + ACount - 1.
  [[gnu::always_inline]] Variant* Room(std::size_t AIndex, std::size_t ACount) {
    if (FCount < AIndex + ACount) [[unlikely]]
      Grow(AIndex + ACount);
    return At(AIndex);
  }
  // A slot that exists.
  Variant* At(std::size_t AIndex) { return FData + AIndex; }

 private:
  [[gnu::noinline]] void Grow(std::size_t ASize) {
    FSlots.resize(std::max(ASize, 2 * FSlots.size()));
    FData = FSlots.data();
    FCount = FSlots.size();
  }
  std::vector<Variant> FSlots;
  // FSlots' data and size, read by every call.
  Variant* FData = nullptr;
  std::size_t FCount = 0;
};

// An exception on its way up the statement lists of the running routines.
// It is carried by flags, as exit is, not by C++ unwinding, which costs
// thousands of instructions for each frame of the tree walker it crosses:
// a statement list that catches an exception (or finds one a call left)
// keeps it here and sets its routine's ExitFlag; the blocks and loops above
// stop as for exit; the routine's run ends and the call that ran it finds it
// here; try..except takes it, try..finally puts it aside while its handler
// runs.  Where no script statement list is above (the run of a routine
// asked for by the host, a call inside an expression) it is thrown again.
// Nothing runs script code while one is kept: at most one at a time.
class TPendingError {
 public:
  enum TKind : Byte { kNone, kRaised, kStandard, kOther };
  TPendingError() = default;
  TPendingError(TPendingError&& AOther) noexcept { *this = std::move(AOther); }
  TPendingError& operator=(TPendingError&& AOther) noexcept {
    FKind = AOther.FKind;
    FRaised = std::move(AOther.FRaised);
    FOther = std::move(AOther.FOther);
    AOther.Clear();
    return *this;
  }
  TPendingError(const TPendingError&) = delete;
  TPendingError& operator=(const TPendingError&) = delete;
  bool IsSet() const { return FKind != kNone; }
  TKind Kind() const { return FKind; }
  // The platform's exception object raised (Kind kRaised).
  RaisedException& Raised() { return *FRaised; }
  // Another C++ exception: a standard one of library code (kStandard) or
  // any other (kOther, which no script handler catches).
  std::exception_ptr Other() const { return FOther; }
  // Keeps AError (replacing one kept before).
  void Set(RaisedException&& AError) noexcept {
    FOther = nullptr;
    FRaised.emplace(std::move(AError));
    FKind = kRaised;
  }
  // Inside a catch block: keeps the exception being handled.
  void SetCurrent(TKind AKind) noexcept {
    FRaised.reset();
    FOther = std::current_exception();
    FKind = AKind;
  }
  // Moves the exception out (none is kept after).
  TPendingError Take() noexcept { return std::move(*this); }
  void Clear() noexcept {
    FKind = kNone;
    FRaised.reset();
    FOther = nullptr;
  }
  // Throws the exception as C++ exception (none is kept after).
  [[noreturn]] void Throw();

 private:
  TKind FKind = kNone;
  std::optional<RaisedException> FRaised;
  std::exception_ptr FOther;
};

// Runs ABody; an exception it throws is kept in APending instead.  True when
// one was.
template <class F>
[[gnu::always_inline]] inline bool RunCatching(TPendingError& APending, F&& ABody) {
  try {
    ABody();
    return false;
  } catch (const RaisedException& error) {
    APending.Set(RaisedException(error));
  } catch (const std::exception&) {
    APending.SetCurrent(TPendingError::kStandard);
  } catch (...) {
    APending.SetCurrent(TPendingError::kOther);
  }
  return true;
}

// The values of a routine's plain locals saved on AStack (the index of the
// first), and put back from there (inline in core/vpCompil_compiler.h).
std::size_t SavePlainLocals(const std::vector<TIdentObject*>& ALocals, TSavedValues& AStack);
void RestorePlainLocals(const std::vector<TIdentObject*>& ALocals, TSavedValues& AStack, std::size_t ABase);

// The locals of a routine around one call of it.  When the routine is
// already running, the values of all its locals are saved first (on the
// compiler's SavedLocals stack); then the locals with an initial value are
// reset.  The saved values are put back by End, or when the frame goes,
// whether the call returned or raised.
class TIntRoutine;

class TCallFrame {
 public:
  explicit TCallFrame(TVpCustomProc* AProc);
  // Around an event's run of a routine: when the routine is already running
  // (the event fired again from inside it), the values of its parameters
  // and locals are saved and put back when the inner run ends, as around a
  // recursive call, so the outer run goes on with its own; nothing is reset
  // (a handler keeps its locals between runs).
  struct TReentry {};
  TCallFrame(TVpCustomProc* AProc, TReentry);
  [[gnu::always_inline]] ~TCallFrame() { End(); }
  TCallFrame(const TCallFrame&) = delete;
  TCallFrame& operator=(const TCallFrame&) = delete;
  // Whether the routine was running: its values were saved, and come back.
  bool Saved() const { return FSaved != 0; }
  // Puts the saved values back now (once).
  [[gnu::always_inline]] void End() {
    if (FSaved == 0) return;
    Restore();
    FSaved = 0;
  }

 private:
  void Save();
  void Restore();
  // The general cases of Save and Restore (locals other than plain
  // variables, or a compilation still running).
  void SaveAll();
  void RestoreAll();
  TVpCustomProc* FProc;
  std::size_t FBase = 0;
  // 0: nothing saved; 1: the plain locals only; 2: the gathered lists; 3:
  // every local in turn (while the compilation runs).
  Byte FSaved = 0;
};

// The calls that a nested routine's value took, put in place around a call
// through it: the locals of each routine around it take the values of the
// call that took the value (saved on the compiler's SavedLocals stack while
// later calls run), and their own values come back when the call through
// the value ends, its changes going to where the taken call is saved.
// Raises EAccessViolation when a call that took the value has ended.
class TNestedCall {
 public:
  TNestedCall(TVpCustomProc* ARoutine, const Variant& AValue);
  ~TNestedCall() { Release(); }
  TNestedCall(const TNestedCall&) = delete;
  TNestedCall& operator=(const TNestedCall&) = delete;

 private:
  void Hold(TVpCustomProc* AProc, Integer AIndex);
  void Release();
  // A routine whose locals hold call Call; Own: where their own values
  // are; Held, HeldAt: the call they held and where it was saved before.
  struct TSwap {
    TVpCustomProc* Proc;
    Integer Call;
    std::size_t Own;
    Integer Held;
    std::size_t HeldAt;
  };
  std::vector<TSwap> FSwaps;
};

// The argument values of one call: every argument is evaluated before
// anything of the callee is saved, reset or written.  A few are kept in the
// object itself (on the C++ stack of the call), more on the compiler's
// SavedLocals stack; they go when the call ends.
class TStagedValues {
 public:
  TStagedValues(TSavedValues& AStack, std::size_t ACount)
      : FStack(AStack), FBase(AStack.Top), FInline(ACount <= kInline) {}
  ~TStagedValues() {
    // Every frame of the call has put its saved values back by now: the
    // stack holds the staged values alone.
    VP_INVARIANT(FStack.Top == FBase + (FInline ? 0 : FCount), "the saved locals are balanced after a call");
    if (FInline) {
      for (std::size_t i = 0; i < FCount; ++i) Items()[i].~Variant();
    } else {
      for (std::size_t i = FBase; i < FStack.Top; ++i) FStack.At(i)->Clear();
      FStack.Top = FBase;
    }
  }
  TStagedValues(const TStagedValues&) = delete;
  TStagedValues& operator=(const TStagedValues&) = delete;
  // The next value (on the stack above whatever a call running while it
  // was evaluated put aside).
  void Push(Variant&& AValue) {
    if (FInline) {
      new (Items() + FCount++) Variant(std::move(AValue));
    } else {
      *FStack.Room(FStack.Top, 1) = std::move(AValue);
      ++FStack.Top;
      ++FCount;
    }
  }
  // Value AIndex (valid until the next Push or call).
  Variant& operator[](std::size_t AIndex) { return FInline ? Items()[AIndex] : *FStack.At(FBase + AIndex); }

 private:
  static constexpr std::size_t kInline = 4;
  Variant* Items() { return reinterpret_cast<Variant*>(FRoom); }
  TSavedValues& FStack;
  std::size_t FBase;
  std::size_t FCount = 0;
  bool FInline;
  alignas(Variant) unsigned char FRoom[kInline * sizeof(Variant)];
};
}  // namespace vp_detail

// --- Value objects -------------------------------------------------------------------

// Integer variable: stores a 32-bit integer when the value fits, else 64-bit.
class TIntegerObject : public TIdentObject {
  VP_IDENT_CLASS(TIntegerObject, TIdentObject)
 public:
  explicit TIntegerObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  // The value such a variable keeps for AValue.
  static Variant Converted(const Variant& AValue);
};

// A Currency variable: keeps a varCurrency whatever it is given (a float
// rounded to four decimals, an integer or another Currency as it is).
class TCurrencyObject : public TIdentObject {
  VP_IDENT_CLASS(TCurrencyObject, TIdentObject)
 public:
  explicit TCurrencyObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  // AValue as a Currency (past the range: EInvalidOp).
  static Variant Converted(const Variant& AValue);
};

class TStringObject : public TIdentObject {
  VP_IDENT_CLASS(TStringObject, TIdentObject)
 public:
  explicit TStringObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  static Variant Converted(const Variant& AValue);
  // A var parameter of a script routine, while a call whose argument is a
  // plain variable runs: that variable's value.  An append to the parameter
  // gives the variable the grown text at once (it would take it at the
  // return), and while the two alone share the text it grows in place, so a
  // text grown through a var parameter call after call is not copied at
  // each.  Nil outside such a call.  The routine that owns the variable
  // runs as deep as when the call began (LenderDepth) while the variable's
  // value is that run's.  An argument that is a field of an object or
  // record held by a variable lends likewise: Lender is then that variable
  // and LenderPlace the field (its text is found again at each append).
  TIdentObject* Lender = nullptr;
  TIdentObject* LenderPlace = nullptr;
  Integer LenderDepth = 0;
};

// A variable of a float type (Double, Extended, Single, TDate...): keeps a
// Double whatever it is given (a date, a Currency, an integer become their
// number; other values convert as the Variant conversion to a Double does).
class TFloatObject : public TIdentObject {
  VP_IDENT_CLASS(TFloatObject, TIdentObject)
 public:
  explicit TFloatObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  static Variant Converted(const Variant& AValue);
};

// A TDateTime variable: keeps a date whatever it is given (a number is the
// date of that many days; a text is read as the Variant conversion to a date
// reads it).
class TDateObject : public TIdentObject {
  VP_IDENT_CLASS(TDateObject, TIdentObject)
 public:
  explicit TDateObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  static Variant Converted(const Variant& AValue);
};

// Host variable read and written through accessors.
class TSysVarObject : public TIdentObject {
  VP_IDENT_CLASS(TSysVarObject, TIdentObject)
 public:
  explicit TSysVarObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  void Evaluate(Variant& AResult) override;
  TSysVarGetter Getter;
  TSysVarSetter Setter;
};

// Enumeration variable: refuses values outside the type's range.
class TEnumObject : public TIdentObject {
  VP_IDENT_CLASS(TEnumObject, TIdentObject)
 public:
  explicit TEnumObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
};

class TArrayObject : public TIdentObject {
  VP_IDENT_CLASS(TArrayObject, TIdentObject)
 public:
  explicit TArrayObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  void Assign(TIdentObject* ASource) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  TVpType* ElementType = nullptr;
  Integer DimCount = 0;
  bool IsOpen = false;
  // The array a routine setting this variable's length gave back with its
  // elements filled (FillEmptyElements): the next SetValue of that very
  // array takes it as it is, once.
  const void* Filled = nullptr;

 private:
  // SetValue of an array of script records.
  void SetRecords(const Variant& AValue);
};

// A bracketed value list written as an argument: evaluates to a Variant
// array of its N values, bounds 0 .. N - 1.
class TArrayValueObject : public TArrayObject {
  VP_IDENT_CLASS(TArrayValueObject, TArrayObject)
 public:
  explicit TArrayValueObject(TVpCompiler* ACompiler);
  // With a float ElementType (the open-array parameter it is given to) each
  // item is a value of that kind: a Double, a Currency or a TDateTime.
  void Evaluate(Variant& AResult) override;
  std::vector<TIdentObject*> Items;
};

// Set variable (and set constant): owns its 32 bytes; evaluates to their
// address, and assigning an address copies the bytes.
class TSetObject : public TIdentObject {
  VP_IDENT_CLASS(TSetObject, TIdentObject)
 public:
  explicit TSetObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  void Evaluate(Variant& AResult) override;
  const TVpSetStorage& EvaluateSet() override { return Storage; }
  void Assign(TIdentObject* ASource) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  void KeepArgument(Variant& AValue) override;
  TVpSetStorage Storage;
  TVpType* ElementType = nullptr;
  Integer LowBound = 0;
  Integer HighBound = 255;
};

// A set constructor.  Its constant elements are folded into the storage at
// compile time; the others are evaluated at every run, so the value is built
// afresh each time the node is evaluated.
class TSetConstructor : public TSetObject {
  VP_IDENT_CLASS(TSetConstructor, TSetObject)
 public:
  explicit TSetConstructor(TVpCompiler* ACompiler) : TSetObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  const TVpSetStorage& EvaluateSet() override;
  struct TRange {
    TIdentObject* Low;
    TIdentObject* High;  // nil for a single element
  };
  // The elements that are not constants, evaluated at run time.
  std::vector<TRange> Dynamic;
  // The constant part, folded while compiling.
  TVpSetStorage Folded;
};

// Host record: owns a zero-initialised buffer of the type's record size.
class TRecObject : public TIdentObject {
  VP_IDENT_CLASS(TRecObject, TIdentObject)
 public:
  explicit TRecObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void BeforeDestruction() override;
  void SetType(TVpType* AType) override;
  void SetValue(const Variant& AValue) override;
  void Evaluate(Variant& AResult) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  void KeepArgument(Variant& AValue) override;
  TVpRecordBuffer* Buffer = nullptr;
  Integer BufferSize = 0;
};

// Record declared in a script: its fields live in a TVpClassData bound to a
// bare object; assignment copies field by field.
class TScriptRecord : public TIdentObject {
  VP_IDENT_CLASS(TScriptRecord, TIdentObject)
 public:
  explicit TScriptRecord(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void BeforeDestruction() override;
  void SetType(TVpType* AType) override;
  void SetValue(const Variant& AValue) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  TObject* Instance = nullptr;
  TVpClassData* Data = nullptr;

  // --- A by-value parameter sharing the record it was given
  // While a call runs, a parameter of a record of plain fields (no record,
  // array or set among them) reads the record given in place of a copy:
  // Lender is that record's data and Value its address.  The first write
  // through the parameter makes the copy (Unshare); a write to the record
  // given, or its release, makes it first for every parameter sharing it
  // (TVpCompiler::EndLending).  The call's end lets it go (Release).
  TVpClassData* Lender = nullptr;
  // The data the fields are read from.
  TVpClassData* Current() const { return Lender ? Lender : Data; }
  // Shares the record at AValue, when it is one of the same layout of plain
  // fields (true); otherwise nothing changes (false).
  bool Borrow(const Variant& AValue);
  // Takes its own copy of the shared fields.
  void Unshare();
  // Stops sharing without a copy: the parameter's own data is current again.
  void Release();

  // --- A var parameter given a record variable
  // While the call runs: that variable (its depth as for
  // TStringObject::Lender).  An append to a text field of the parameter
  // gives the variable's field the grown text at once, and while the two
  // alone share the text it grows in place (TFindRecordVar::LentTexts).
  TScriptRecord* VarLender = nullptr;
  Integer VarLenderDepth = 0;
};

// One field of a host record, as an expression node: the record's buffer is
// the value of Target.
class TRecFieldObject : public TIdentObject {
  VP_IDENT_CLASS(TRecFieldObject, TIdentObject)
 public:
  explicit TRecFieldObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  void Evaluate(Variant& AResult) override;
  TIdentObject* Target = nullptr;
  TPropSetter Setter;
  TPropGetter Getter;

 private:
  TVpRecordBuffer* Record();
};

// --- Expression nodes ------------------------------------------------------------------

// One operand.  As a node of its own it is the as-cast: it returns its
// operand (dereferencing an address node) and passes writes on.
class TSimpleExpression : public TIdentObject {
  VP_IDENT_CLASS(TSimpleExpression, TIdentObject)
 public:
  explicit TSimpleExpression(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  // For the member nodes: the object whose member this node is, the
  // operand's value checked as a live object of the operand type's host
  // class.  nil raises, naming the member.
  TObject* MemberObject();
  // The same for the operand's value AAddress, evaluated already.
  TObject* MemberObject(Int64 AAddress);
  TIdentObject* Operand = nullptr;
};

#define VP_UNARY_NODE(Self)                                                      \
  class Self : public TSimpleExpression {                                        \
    VP_IDENT_CLASS(Self, TSimpleExpression)                                      \
   public:                                                                       \
    explicit Self(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}      \
    void Evaluate(Variant& AResult) override;                                    \
    void SetValue(const Variant& AValue) override { TIdentObject::SetValue(AValue); } \
  };
VP_UNARY_NODE(TBitwiseNotExpression)
#undef VP_UNARY_NODE

// Checks the room left on the stack, then gives its operand's value: the
// parser puts one every few dozen links of a long chain of operators,
// whose evaluation recurses down the chain, so that a chain of any length
// runs or raises EStackOverflow.
class TStackGuard : public TSimpleExpression {
  VP_IDENT_CLASS(TStackGuard, TSimpleExpression)
 public:
  explicit TStackGuard(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override {
    vp_detail::CheckStackSpaceInline();
    Operand->Evaluate(AResult);
  }
  bool EvaluateInt(Integer& AInt, Variant& AResult) override {
    vp_detail::CheckStackSpaceInline();
    return Operand->EvaluateInt(AInt, AResult);
  }
  bool EvaluateBoolean() override {
    vp_detail::CheckStackSpaceInline();
    return Operand->EvaluateBoolean();
  }
  const TVpSetStorage& EvaluateSet() override {
    vp_detail::CheckStackSpaceInline();
    return Operand->EvaluateSet();
  }
};

class TBoolNotExpression : public TSimpleExpression {
  VP_IDENT_CLASS(TBoolNotExpression, TSimpleExpression)
 public:
  explicit TBoolNotExpression(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override { AResult.SetBoolean(EvaluateBoolean()); }
  bool EvaluateBoolean() override { return !Operand->EvaluateBoolean(); }
  void SetValue(const Variant& AValue) override { TIdentObject::SetValue(AValue); }
};

// ClassNameIs called on a class rather than an object: whether the
// operand's text names the class (letter case aside).
class TClassNameIsExpression : public TSimpleExpression {
  VP_IDENT_CLASS(TClassNameIsExpression, TSimpleExpression)
 public:
  explicit TClassNameIsExpression(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override { AResult.SetBoolean(EvaluateBoolean()); }
  bool EvaluateBoolean() override;
  void SetValue(const Variant& AValue) override { TIdentObject::SetValue(AValue); }
  AnsiString ClassName;
};

class TAdaptiveMinusExpression : public TSimpleExpression {
  VP_IDENT_CLASS(TAdaptiveMinusExpression, TSimpleExpression)
 public:
  explicit TAdaptiveMinusExpression(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  bool EvaluateDouble(double& ADouble, Variant& AResult) override;
  void SetValue(const Variant& AValue) override { TIdentObject::SetValue(AValue); }
};

// Two operands.  As a node of its own it is an assignment (the for loop's
// start): Right's value goes to Left, and the result is Left's new value.
class TExpression : public TIdentObject {
  VP_IDENT_CLASS(TExpression, TIdentObject)
 public:
  explicit TExpression(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  // Both operands hold their values (variables and constants: evaluating
  // them runs nothing); found at the first evaluation.
  bool OperandsHoldValues() { return FOperandsHold > 0 || (FOperandsHold < 0 && FindOperandsHold()); }
  // An operand is declared of a wide integer type (Int64, Cardinal...):
  // the bitwise operations work on 64 bits.
  bool WideOperands() {
    if (FWideOperands < 0)
      FWideOperands = (Left && IsWideIntegerType(Left->ValueType)) || (Right && IsWideIntegerType(Right->ValueType));
    return FWideOperands > 0;
  }
  // The node's type is a float type (set by the parser): its operands are
  // tried as Doubles first (EvaluateDouble), before the general road.
  bool FloatTyped() const { return FRoad == kFloatRoad; }
  void SetFloatTyped(bool AFloat) {
    if (FRoad != kCurrencyRoad) FRoad = AFloat ? kFloatRoad : kIntegerRoad;
  }
  // A float or Currency node: its value is no Integer of Integers (one test
  // on the integers' road).
  bool OtherRoad() const { return FRoad != kIntegerRoad; }
  // + - * / with a Currency operand (set by the parser: the operator's
  // token): the whole Currency expression is computed in scaled 80-bit
  // floats and rounded once, where its value is taken (CurrencyScaled).
  Integer CurrencyOp() const { return FRoad == kCurrencyRoad ? FCurrencyOp : 0; }
  void SetCurrencyOp(Integer AOp) {
    FCurrencyOp = AOp;
    FRoad = kCurrencyRoad;
  }
  // The value scaled by 10 000, not rounded.
  long double CurrencyScaled();
  // The value as a Currency (rounded to even) in AResult.
  [[gnu::noinline]] void EvaluateCurrency(Variant& AResult);
  // EvaluateInt of a Currency expression: never an Integer.
  bool CurrencyAsInt(Variant& AResult) {
    EvaluateCurrency(AResult);
    return false;
  }
  TIdentObject* Left = nullptr;
  TIdentObject* Right = nullptr;

 private:
  [[gnu::noinline]] bool FindOperandsHold();
  signed char FOperandsHold = -1;
  signed char FWideOperands = -1;
  enum : signed char { kIntegerRoad, kFloatRoad, kCurrencyRoad };
  signed char FRoad = kIntegerRoad;
  Integer FCurrencyOp = 0;
};

// A Currency expression (an arithmetic node with CurrencyOp, or the minus
// of one): its value is computed whole and rounded only where it is stored.
bool IsCurrencyExpression(TIdentObject* ANode);
// L AOp R (+ - * /) of two values, as the arithmetic nodes compute it for
// values of no declared type: the Variant operation, whose integer result
// past the lower edge of Int64 is the Double below it and whose Currency
// result past the Currency range raises (the statements that add to their
// target: +=, ++, S := S + A).
Variant CheckedVarOp(const Variant& L, const Variant& R, TVarOp AOp);
// The value of a Currency, Currency expression or other number scaled by
// 10 000, as Currency arithmetic takes its operands (not rounded).
long double CurrencyScaledOf(TIdentObject* ANode);

// A comparison of a Currency with a number (set by the parser): both sides
// scaled by 10 000 as Currency arithmetic takes them, a Currency expression
// before it is rounded.
class TCurrencyCompareExpression : public TExpression {
  VP_IDENT_CLASS(TCurrencyCompareExpression, TExpression)
 public:
  explicit TCurrencyCompareExpression(TVpCompiler* ACompiler) : TExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override { AResult.SetBoolean(EvaluateBoolean()); }
  bool EvaluateBoolean() override;
  Integer Op = 0;  // the relation's token
};

// A Currency expression given to a float parameter: its value before it is
// rounded, as a Double.
class TCurrencyAsFloat : public TSimpleExpression {
  VP_IDENT_CLASS(TCurrencyAsFloat, TSimpleExpression)
 public:
  explicit TCurrencyAsFloat(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  // A value whole in scaled units (at most four decimals) comes as a
  // Currency (for a routine that takes a Currency's exact value).
  bool ExactWhole = false;
  void Evaluate(Variant& AResult) override;
  bool EvaluateDouble(double& ADouble, Variant& AResult) override;
  void SetValue(const Variant& AValue) override { TIdentObject::SetValue(AValue); }
};

// An integer expression of a wide integer type given to a Variant: its
// value as a Variant of that type's kind (Kind), also when it fits in 32
// bits, as VarType and FormatVar see it.
class TWideIntegerAsVariant : public TSimpleExpression {
  VP_IDENT_CLASS(TWideIntegerAsVariant, TSimpleExpression)
 public:
  explicit TWideIntegerAsVariant(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  TVarType Kind = varInt64;
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override { TIdentObject::SetValue(AValue); }
};

#define VP_BINARY_NODE(Self)                                               \
  class Self : public TExpression {                                        \
    VP_IDENT_CLASS(Self, TExpression)                                      \
   public:                                                                 \
    explicit Self(TVpCompiler* ACompiler) : TExpression(ACompiler) {}      \
    void Evaluate(Variant& AResult) override;                              \
  };
// Arithmetic nodes compute in EvaluateInt.
#define VP_ARITHMETIC_NODE(Self)                                           \
  class Self : public TExpression {                                        \
    VP_IDENT_CLASS(Self, TExpression)                                      \
   public:                                                                 \
    explicit Self(TVpCompiler* ACompiler) : TExpression(ACompiler) {}      \
    void Evaluate(Variant& AResult) override;                              \
    bool EvaluateInt(Integer& AInt, Variant& AResult) override;            \
    bool EvaluateDouble(double& ADouble, Variant& AResult) override;       \
  };
// Nodes whose value is a Boolean compute it in EvaluateBoolean.
#define VP_BOOLEAN_NODE(Self)                                                  \
  class Self : public TExpression {                                            \
    VP_IDENT_CLASS(Self, TExpression)                                          \
   public:                                                                     \
    explicit Self(TVpCompiler* ACompiler) : TExpression(ACompiler) {}          \
    void Evaluate(Variant& AResult) override { AResult.SetBoolean(EvaluateBoolean()); }  \
    bool EvaluateBoolean() override;                                           \
  };
VP_ARITHMETIC_NODE(TAddExpression)
VP_ARITHMETIC_NODE(TSubExpression)
VP_ARITHMETIC_NODE(TMulExpression)
VP_ARITHMETIC_NODE(TDivExpression)
VP_ARITHMETIC_NODE(TDivIExpression)
VP_ARITHMETIC_NODE(TModExpression)
VP_BOOLEAN_NODE(TEqualExpression)
VP_BOOLEAN_NODE(TNotEqualExpression)
VP_BOOLEAN_NODE(TLessExpression)
VP_BOOLEAN_NODE(TGreatExpression)
VP_BOOLEAN_NODE(TLessEqualExpression)
VP_BOOLEAN_NODE(TGreatEqualExpression)
VP_BOOLEAN_NODE(TLogicAndExpression)
VP_BOOLEAN_NODE(TLogicOrExpression)
VP_BOOLEAN_NODE(TLogicXorExpression)
VP_BINARY_NODE(TBitwiseAndExpression)
VP_BINARY_NODE(TBitwiseOrExpression)
VP_BINARY_NODE(TBitwiseXorExpression)
VP_BINARY_NODE(TShlExpression)
VP_BINARY_NODE(TShrExpression)
VP_BINARY_NODE(TSetEqualExpression)
VP_BINARY_NODE(TSetNotEqualExpression)
VP_BINARY_NODE(TSetLessEqualExpression)
VP_BINARY_NODE(TSetGreatEqualExpression)
VP_BINARY_NODE(TInExpression)
VP_BINARY_NODE(TIsExpression)
#undef VP_BINARY_NODE
#undef VP_ARITHMETIC_NODE
#undef VP_BOOLEAN_NODE

// Set union, difference and intersection: the result lives in the node's own
// storage until the node is evaluated again.
class TSetAddExpression : public TExpression {
  VP_IDENT_CLASS(TSetAddExpression, TExpression)
 public:
  explicit TSetAddExpression(TVpCompiler* ACompiler) : TExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override { AResult = EvaluateSet().Address(); }
  const TVpSetStorage& EvaluateSet() override;
  TVpSetStorage Bits;

 protected:
  // Right first, then Left; then combines each byte pair into Bits.
  template <class F>
  const TVpSetStorage& Combine(F AOp);
};
class TSetSubExpression : public TSetAddExpression {
  VP_IDENT_CLASS(TSetSubExpression, TSetAddExpression)
 public:
  explicit TSetSubExpression(TVpCompiler* ACompiler) : TSetAddExpression(ACompiler) {}
  const TVpSetStorage& EvaluateSet() override;
};
class TSetMulExpression : public TSetAddExpression {
  VP_IDENT_CLASS(TSetMulExpression, TSetAddExpression)
 public:
  explicit TSetMulExpression(TVpCompiler* ACompiler) : TSetAddExpression(ACompiler) {}
  const TVpSetStorage& EvaluateSet() override;
};

// Element of a Variant array variable.
class TArrayExpression : public TIdentObject {
  VP_IDENT_CLASS(TArrayExpression, TIdentObject)
 public:
  explicit TArrayExpression(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  bool EvaluateBoolean() override;
  bool EvaluateDouble(double& ADouble, Variant& AResult) override;
  const TVpSetStorage& EvaluateSet() override;
  void SetValue(const Variant& AValue) override;
  // SetValue of a Double.
  void SetDouble(double AValue);
  void SetArray(TIdentObject* AArray) { Array = AArray; }
  Variant* TextStorage() override;
  // For Element := Element + pieces where the indexes run something (a
  // call), evaluated once for the read and once for the store as any
  // assignment evaluates them: ARead holds what the read gave.  Evaluates
  // the indexes once, and gives the element's own text to append to when
  // it is still the text read (ARead is then cleared); nil otherwise, and
  // StoreAfterRead writes the sum at the indexes evaluated.
  Variant* TextStorageAfterRead(Variant& ARead);
  void StoreAfterRead(const Variant& AValue);
  // After a field of the host record ARecord, read from this element, was
  // written: the element takes the record's bytes (for elements that hold
  // their own bytes; nothing otherwise).
  void WriteBackRecord(const TVpRecordBuffer* ARecord);
  // The element in place when the array is a plain variable of one
  // dimension and the index a variable or constant holding an Integer (read
  // without evaluating anything: an array of script records holds their
  // addresses); nil for any other access.  An index outside the bounds
  // raises.
  const Variant* ElementInPlace();
  TIdentObject* Array = nullptr;
  std::vector<TIdentObject*> Indexes;

 private:
  // Evaluates as many index expressions as the array has dimensions into
  // AIndexes (room for Indexes.size()); returns that number.
  Integer ReadIndexes(const Variant& AArray, Integer* AIndexes);
  // The element (in the array, or in ATemp).
  const Variant& Element(Variant& ATemp);
  // Element of anything but a one-dimensional array in a plain variable.
  const Variant& ElementOfAny(Variant& ATemp);
  // The element in place when the access is the common case (below).
  const Variant* HeldElement();
  // Evaluate..., SetValue and SetDouble past their common case.
  bool EvaluateBooleanOfAny();
  bool EvaluateIntOfAny(Integer& AInt, Variant& AResult);
  bool EvaluateDoubleOfAny(double& ADouble, Variant& AResult);
  void SetValueOfAny(const Variant& AValue);
  // SetValueOfAny of an element kept as bytes (a set or host record): true
  // when the elements are such.
  bool SetBytesElement(const Variant& AValue);
  void SetDoubleOfAny(double AValue);
  // SetValue of an element that is a script record: the record there takes
  // a copy of the fields.
  [[gnu::noinline]] void SetRecord(const Variant& AValue);
  // SetValue past the common case and the records: the element written.
  void StoreElement(const Variant& AValue);
  // The elements are sets or host records (points, rectangles): an element
  // holds its own bytes (a snapshot, Empty for the empty set or a zeroed
  // record), not the address of the value it was given, and reads give the
  // address of a copy in FSetElement or FRecordElement.
  enum : signed char { kOtherElements, kSetElements, kRecordElements };
  bool HoldsBytes();
  [[gnu::noinline]] Int64 ReadBytesElement();
  void ReadSetElement();
  signed char FBytesElements = -1;
  TVpSetStorage FSetElement;
  TVpRecordBuffer FRecordElement;
  // Array is a plain variable (its value is read and written in place).
  bool IsPlainArray();
  // ... and one index is given.
  bool IsVector();
  signed char FPlainArray = -1;
  signed char FVector = -1;
  signed char FRecordElements = -1;
  // The indexes TextStorageAfterRead evaluated.
  std::vector<Integer> FAfterRead;
  Integer FAfterReadCount = 0;
};

// Character of a string (1-based, counted in UTF-8 characters).
class TCharArrayExpression : public TSimpleExpression {
  VP_IDENT_CLASS(TCharArrayExpression, TSimpleExpression)
 public:
  explicit TCharArrayExpression(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  // The ordinal of the character when it is one byte of a UTF-8 text (an
  // ASCII character) or of a text of bytes that are no UTF-8, read in
  // place: true.  False (AByte unset) for anything else.  Reads the index
  // and the text as Evaluate does.
  bool ReadByte(Integer& AByte);
  void SetValue(const Variant& AValue) override;
  std::vector<TIdentObject*> Indexes;
};

// --- Members of script-class instances ------------------------------------------------
//
// The object is the Operand: its value is the address of the instance, which
// is checked (a live object of the operand type's host class) before the
// member is looked up by name in the instance's class data.  A member of nil,
// or of an object that has no such member, raises an exception naming it.

// What a node found for an instance address the last time, valid while no
// object has left the registry (so the address is the same live object) and
// no class data has changed.
struct TInstanceCache {
  Int64 Address = 0;
  std::uint64_t LiveGeneration = 0;
  std::uint64_t ClassDataVersion = 0;
  bool Holds(TVpCompiler* ACompiler, Int64 AAddress) const;
  void Keep(TVpCompiler* ACompiler, Int64 AAddress, std::uint64_t ALiveGeneration);
};

// A field of a script-class instance (or of a script record).
class TFindClassVar : public TSimpleExpression {
  VP_IDENT_CLASS(TFindClassVar, TSimpleExpression)
 public:
  explicit TFindClassVar(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  // The field's declaration (which knows an array field's element type).
  TIdentObject* Declaration = nullptr;
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  Variant* ArrayStorage() override;
  Variant* TextStorage() override;
  // The field's own array variable, to set its length in place (after
  // ArrayStorage's work); nil for a field that holds no array.
  virtual TArrayObject* ArrayField();

  // ReadInt of the field, read in place: when the value is no 32-bit
  // Integer, AValue points to the field's own (read at once) or to ATemp.
  bool ReadFieldInPlace(Integer& AInt, const Variant*& AValue, Variant& ATemp);
  // The field's text (as TextStorage) when it is found at once: the operand
  // is a variable holding the object last found, and no class data came or
  // went since.  Nil otherwise (TextStorage then tells).
  Variant* KnownText();
 protected:
  // The instance's data and the field's slot in it, through the operand's
  // value (an object's or a record's address).
  TVpClassData* Field(Integer& ASlot);
  // The data and slot of the object at an address.
  TVpClassData* FieldOfAddress(Int64 AAddress, Integer& ASlot);
  // The slot of the field in the layout it was last found in.
  const vp_detail::TFieldLayout* FLayout = nullptr;
  Integer FSlot = -1;

 private:
  [[gnu::noinline]] TVpClassData* FindField(Int64 AAddress, Integer& ASlot);
  // The address of a record holding the fields of ASnapshot, the value of
  // a function whose result is a script record.
  [[gnu::noinline]] Int64 SnapshotRecord(const Variant& ASnapshot);
  Int64 FSnapshotRecord = 0;
  // The data found for the last address: it holds while no class data was
  // made or removed (data goes with its object, so the object is live).
  Int64 FCacheAddress = 0;
  std::uint64_t FCacheVersion = 0;
  TVpClassData* FCachedData = nullptr;
};

// The text of APlace, a field (TFindClassVar, TFindRecordVar), when its
// KnownText finds it at once; nil for any other place or when not found so.
Variant* KnownFieldText(TIdentObject* APlace);

// A field of a script record: of a record variable or parameter (its data
// is its own for its whole life, so the field's slot is bound once; a
// parameter that shares its caller's record takes its own copy before a
// write), of an element of an array of records (read in place), or of any
// other record (through its address, as an object's field).  Fields of
// objects take TFindClassVar, which has none of these tests.
class TFindRecordVar : public TFindClassVar {
  VP_IDENT_CLASS(TFindRecordVar, TFindClassVar)
 public:
  explicit TFindRecordVar(TVpCompiler* ACompiler) : TFindClassVar(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  Variant* ArrayStorage() override;
  TArrayObject* ArrayField() override;
  Variant* TextStorage() override;
  // When the operand is a var parameter given a record variable
  // (TScriptRecord::VarLender): the texts of the same field of that
  // variable, and of the variable it was given in turn when that is a var
  // record parameter too (nearest first, at most AMax, written to AOut),
  // which an append to this field gives the grown text at once.  Called
  // after TextStorage.
  std::size_t LentTexts(Variant** AOut, std::size_t AMax);

  // As TFindClassVar::ReadFieldInPlace.
  bool ReadFieldInPlace(Integer& AInt, const Variant*& AValue, Variant& ATemp);
  // As TFindClassVar::KnownText, for a field of a record variable (or
  // parameter) that shares no other record's fields.
  Variant* KnownText();
 private:
  TVpClassData* RecordField(Integer& ASlot);
  // What the operand is, found at the first evaluation.
  enum : signed char { kOperandUnknown = -1, kOtherOperand, kRecordOperand, kRecordElementOperand };
  signed char FOperandKind = kOperandUnknown;
  void KnowOperand();
  void UnshareOperand();
};

// A property declared in a script class, read and written through its
// accessors (a field, a component or a method).
class TClassProperty : public TSimpleExpression {
  VP_IDENT_CLASS(TClassProperty, TSimpleExpression)
 public:
  explicit TClassProperty(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  TScriptProp* Prop = nullptr;
};

// A component declared in a script class: the component of that name owned
// by the object (0 when there is none).
class TFindComponent : public TSimpleExpression {
  VP_IDENT_CLASS(TFindComponent, TSimpleExpression)
 public:
  explicit TFindComponent(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override {}
};

// --- Members of host objects ----------------------------------------------------------
//
// As above, the object is the Operand, checked (MemberObject) before any
// property routine or accessor touches it.

// A published property, through the type information: ordinals read as
// numbers; an event reads as the address of the compiler's MethodScratch,
// which then holds its code and data.
class TClassPropObject : public TSimpleExpression {
  VP_IDENT_CLASS(TClassPropObject, TSimpleExpression)
 public:
  explicit TClassPropObject(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  const TPropInfo* PropInfo = nullptr;
};

// A published set property.  The platform's set access reaches elements 0
// to 31: the value goes through the set's text form and the node's storage.
class TClassSetProp : public TClassPropObject {
  VP_IDENT_CLASS(TClassSetProp, TClassPropObject)
 public:
  explicit TClassSetProp(TVpCompiler* ACompiler) : TClassPropObject(ACompiler) {}
  void Evaluate(Variant& AResult) override { AResult = EvaluateSet().Address(); }
  const TVpSetStorage& EvaluateSet() override;
  void SetValue(const Variant& AValue) override;
  TVpSetStorage Storage;
};

// The object of a host member node, checked as TSimpleExpression::
// MemberObject checks it, and kept with its address for the next
// evaluation while that holds (TInstanceCache): a loop over one object's
// members looks it up once.
struct TMemberObjectCache {
  TInstanceCache Cache;
  TObject* Object = nullptr;
  TObject* Of(TSimpleExpression* ANode);
};

// A public host property, through the importer's accessors.  Without a
// getter it reads as Unassigned; without a setter writes do nothing.
class TClassCallProp : public TSimpleExpression {
  VP_IDENT_CLASS(TClassCallProp, TSimpleExpression)
 public:
  explicit TClassCallProp(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  TPropGetter Getter;
  TPropSetter Setter;
  bool NoInstance = false;

 private:
  TMemberObjectCache FObject;
};

// A host array property: the getter receives the index values (bounds 0 ..
// k - 1), the setter the index values followed by the new value.  The
// indexes are evaluated before the object.
class TIndexedPropCaller : public TSimpleExpression {
  VP_IDENT_CLASS(TIndexedPropCaller, TSimpleExpression)
 public:
  explicit TIndexedPropCaller(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  std::vector<TIdentObject*> Indexes;
  TCallHostMethod Getter;
  TCallHostMethod Setter;

 private:
  // Runs AAccessor with the index values and, for a write, AValue, in the
  // array of the last call when the accessor kept no reference to it (so a
  // read makes no array), in a new one otherwise.
  Variant Call(const TCallHostMethod& AAccessor, const Variant* AValue);
  // The arrays of the last read and write with their elements, kept for
  // the next one; a call that runs takes its array out (a call inside the
  // accessor gets one of its own).
  struct TKeptParams {
    Variant Params;
    std::span<Variant> Items;
  };
  TKeptParams FRead, FWrite;
  TMemberObjectCache FObject;
};

// A late-bound member of an object that implements IVpDispatch: a call or
// a read (Evaluate), a write (SetValue).  The node's name is the member's.
class TDispExpression : public TSimpleExpression {
  VP_IDENT_CLASS(TDispExpression, TSimpleExpression)
 public:
  explicit TDispExpression(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  void AddArg(TIdentObject* AExpr) { Args.push_back(AExpr); }
  std::vector<TIdentObject*> Args;

 private:
  // The argument values in script order (room left for a put's value).
  std::vector<Variant> ArgValues();
  // AArgs: the arguments in script order (the value last for a put).
  void Invoke(Variant& AResult, std::vector<Variant>& AArgs, bool AIsPut);
};

// --- Procedures and calls ----------------------------------------------------------------

class TVpEventHandler;

class TVpCustomProc : public TIdentObject {
  VP_IDENT_CLASS(TVpCustomProc, TIdentObject)
 public:
  explicit TVpCustomProc(TVpCompiler* ACompiler);
  void BeforeDestruction() override;
  // Runs the routine once; Result receives the Result variable's value.
  void Evaluate(Variant& AResult) override { Execute(AResult); }
  // Raises what the routine raises.
  virtual void Execute(Variant& AResult);
  // As Execute, except that an exception of a script routine's statements
  // may instead be left pending on the compiler (Compiler->Pending, see
  // TPendingError), for a caller that looks there.
  void Run(Variant& AResult);
  virtual Integer ParamCount();
  // Raises EListError outside the parameter list.
  virtual TIdentObject* GetParam(Integer AIndex);
  // The adapter that binds this procedure to events of type ATypeInfo, made
  // at the first binding from the first registration of that type; nil when
  // no adapter is registered for it.
  TVpEventHandler* GetEventHandler(PTypeInfo ATypeInfo);
  // The code half of that binding (nil without an adapter).
  void* GetEventHandlerCode(PTypeInfo ATypeInfo);
  // The whole binding, code and data (both nil without an adapter).
  TMethod EventMethod(PTypeInfo ATypeInfo);
  // Runs the routine and drops its result.
  virtual void Call();

  void AddLocal(TIdentObject* AIdent, Integer ACol, Integer ARow);
  void AddParam(TIdentObject* AIdent);
  void AddConst(TIdentObject* AIdent);
  void AddImplicitVar(TIdentObject* AIdent);
  void AddProc(TVpCustomProc* AProc);
  void ResetLocals() {
    if (!FNothingToReset) ResetAllLocals();
  }

  TIdentTable Locals;
  std::vector<TIdentObject*> Params;
  TIdentTable Procs;
  TIdentTable ImplicitVars;
  std::vector<TIdentObject*> Declarations;
  TVpCode* Code = nullptr;
  TTypeTable* Types;
  TIdentObject* ResultIdent = nullptr;
  Integer Depth = 0;
  TIdentObject* SelfIdent = nullptr;
  bool BreakFlag = false;
  bool ContinueFlag = false;
  bool ExitFlag = false;
  std::vector<TUnitProc*> UsedUnits;
  // The adapters, one per event type; owned.
  std::unordered_map<PTypeInfo, TVpEventHandler*> Handlers;
  bool Implemented = false;
  bool IsConstructor = false;
  bool IsFunction = false;
  // A routine nested in this one (at any depth) is taken as a value: the
  // calls of this one are marked while they run (RunMarked) and saved with
  // their marks, so that a call through the value finds the call that took
  // it (vp_detail::TNestedCall).
  bool NestedValues = false;
  // The script routine this one is nested in (nil for one that is not).
  TVpCustomProc* Enclosing() const;

 private:
  friend class vp_detail::TCallFrame;
  friend class vp_detail::TNestedCall;
  friend class TAdresExpression;
  friend class vp_detail::TIntRoutine;
  friend class TProcCaller;
  // Gathered at the first call after the compilation: the locals that
  // ResetLocals changes (those with an initial value); the locals whose
  // value is their whole state (plain variables of the value classes), which
  // a call saves and restores directly, and the others.
  bool GatherLocals() { return FLocalsGathered || GatherLocalsOnce(); }
  bool GatherLocalsOnce();
  void ResetAllLocals();
  std::vector<TIdentObject*> FResettable;
  std::vector<TIdentObject*> FPlainLocals;
  std::vector<TIdentObject*> FOtherLocals;
  bool FLocalsGathered = false;
  // Gathered, and no local to reset at a call / every local a plain
  // variable (the common cases, tested in one byte each).
  bool FNothingToReset = false;
  bool FPlainFrame = false;
  // Execute of a script routine: runs its statements and leaves what they
  // raise pending.
  void RunBody(Variant& AResult);
  // Whether the routine's class runs its statements as Execute (a script
  // routine, not one that overrides Execute); -1 until its first Run.
  signed char FRunsBody = -1;
  // The kind of the result, asked once: kPlainResult, kRecordResult (a
  // script record), kSetResult or kHostRecordResult (-1 until then).
  enum : signed char { kPlainResult, kRecordResult, kSetResult, kHostRecordResult };
  signed char FResultKind = -1;
  // A set or host record result: a copy of the Result's bytes, whose
  // address the call answers (restoring the locals of a recursive call
  // leaves it as it is; the caller copies it at once).
  TVpSetStorage FSetResult;
  TVpRecordBuffer FHostRecordResult;
  // The routine's integer form (vpCompil_intcode.h), and whether it was
  // looked for; owned.
  vp_detail::TIntRoutine* FIntCode = nullptr;
  signed char FIntState = -1;
  // The marks of the running calls of a routine with NestedValues, the
  // first call first: a serial, and where the call's locals are saved while
  // the locals hold another call's (kNotSaved while they hold its own, or
  // when they were saved in a form a value's call cannot put back).
  struct TCallMark {
    std::uint64_t Serial;
    std::size_t SavedAt;
  };
  static constexpr std::size_t kNotSaved = ~std::size_t{0};
  std::vector<TCallMark> FCalls;
  std::uint64_t FCallSerial = 0;
  // The call whose values the locals hold (-1: no call that runs).
  Integer FHeldCall = -1;
  // Execute of a routine with NestedValues: RunBody inside a mark.
  void RunMarked(Variant& AResult);
};

// A routine written in a script; owns its statement block.
class TMoProc : public TVpCustomProc {
  VP_IDENT_CLASS(TMoProc, TVpCustomProc)
 public:
  explicit TMoProc(TVpCompiler* ACompiler);
  void BeforeDestruction() override;
  // The class being constructed, written by the constructor call.
  TVpType* ConstructedType = nullptr;
  // A constructor: whether this activation makes the object (false when it
  // runs as a method on an object that exists: a constructor called
  // without a class inside another method), written by the constructor
  // call; and whether its body calls an inherited constructor.
  bool Creating = true;
  bool CallsInheritedConstructor = false;
  // A constructor whose body calls no inherited constructor: the call that
  // makes the object at entry, as the nearest host ancestor's Create makes
  // it (nil for an owner and any other parameter).
  TIdentObject* ImplicitMake = nullptr;
};

// A script method bound to one instance (a method named in a form text, or
// an object's method passed as a callback).  OwnerProc is the target method.
class TRefProc : public TMoProc {
  VP_IDENT_CLASS(TRefProc, TMoProc)
 public:
  explicit TRefProc(TVpCompiler* ACompiler);
  void BeforeDestruction() override;
  // Binds to the target method and takes its name and type.
  void SetOwnerProc(TVpCustomProc* AProc) override;
  void SetValue(const Variant& AValue) override {}
  // Sets the target's Self, resets its variables and runs it.
  void Execute(Variant& AResult) override;
  Integer ParamCount() override;
  TIdentObject* GetParam(Integer AIndex) override;
  // Holds the instance as a 64-bit integer.
  TIdentObject* const InstanceHolder;

 private:
  TVpCustomProc* Target() const { return OwnerProc; }
};

// The value of a variable or parameter of a procedural type.
class TPointerProc : public TMoProc {
  VP_IDENT_CLASS(TPointerProc, TMoProc)
 public:
  explicit TPointerProc(TVpCompiler* ACompiler) : TMoProc(ACompiler) {}
  // Takes the routine the address designates; a method reference (the
  // address of an object's method) gives its method and object.
  void SetValue(const Variant& AValue) override;
  // The kept form of the routine it holds (SaveValue): what a var
  // parameter of a procedural type gives back to its argument.
  void Evaluate(Variant& AResult) override { SaveValue(AResult); }
  void SetType(TVpType* AType) override;
  void Execute(Variant& AResult) override;
  Integer ParamCount() override;
  TIdentObject* GetParam(Integer AIndex) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  TVpCustomProc* Target = nullptr;
  TVpCustomProc* Template = nullptr;
  // Bound: the target is a method that runs on the object whose address
  // Instance holds (0: nil).
  bool Bound = false;
  Int64 Instance = 0;
  // A nested routine's value as a whole, with the calls it takes
  // (TAdresExpression::TakeNested); Empty for other values.
  Variant Frames;

 private:
  TVpCustomProc* Describer();
};

// A routine given where a procedural value is wanted (a variable, parameter,
// field or result of a procedural type): the value in the one form that
// places of those types keep, nil (0), the routine's address, or for a
// method taken from an object [routine, object].  A routine's name, a
// procedural variable's, a method reference and a value read from a field
// all come to that form, so the place never depends on where the value
// came from.
class TProcValue : public TSimpleExpression {
  VP_IDENT_CLASS(TProcValue, TSimpleExpression)
 public:
  explicit TProcValue(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override {}
  // The kept form of a value as a procedural place receives it.
  static Variant Normal(const Variant& AValue);
  // The routine's address alone (0: nil), for Assigned.
  bool AsAddress = false;
};

// A unit or the main program.  Executing it runs the used units' blocks once
// each, then its own block; a program runs once per compilation.
class TUnitProc : public TMoProc {
  VP_IDENT_CLASS(TUnitProc, TMoProc)
 public:
  explicit TUnitProc(TVpCompiler* ACompiler) : TMoProc(ACompiler) {}
  void BeforeDestruction() override;
  void Reset() override;
  void Execute(Variant& AResult) override;
  bool Initialized = false;
  // The unit's token list, from the uses clause that loaded it until its
  // implementation is compiled.
  TTokensList* TokenList = nullptr;
  bool BodyCompiled = false;
};

// A host routine or method: packs the parameters into a Variant array and
// calls the stub.
class TExternalMethod : public TMoProc {
  VP_IDENT_CLASS(TExternalMethod, TMoProc)
 public:
  explicit TExternalMethod(TVpCompiler* ACompiler) : TMoProc(ACompiler) {}
  // A method called on nil raises (naming it) before its stub runs, unless
  // the method accepts nil by contract (Free does).
  void Execute(Variant& AResult) override;
  // A call whose arguments give every parameter (none by reference nor an
  // address): each argument is read in turn, converted by its parameter and
  // handed on at once, so that a later argument that calls this method
  // again changes nothing already read.  The object of a method is
  // AInstance, or else AInstanceExpr's value read after the arguments.  An
  // exception the stub raises by TArgs::Raise is left pending
  // (Compiler->Pending) for the caller.
  void ExecuteWith(std::span<TIdentObject* const> AArgs, TIdentObject* AInstanceExpr, const Variant* AInstance,
                   Variant& AResult);
  // Whether calls with ACount arguments may use ExecuteWith.
  bool TakesValues(std::size_t ACount);
  TCallHostMethod OnCallMethod;
  // A routine of one float parameter whose result is this function's
  // Double (Sqrt, Sin...) or Int64 (Round, Trunc): calls skip the stub.
  double (*FloatFunction)(double) = nullptr;
  Int64 (*IntegerFunction)(double) = nullptr;
  bool OfOneFloat() const { return FloatFunction || IntegerFunction; }
  // The platform also has the routine for a Currency (FloatToStr): a
  // Currency expression given to its float parameter is rounded first.
  bool CurrencyOverload = false;
  // The routine takes a Currency's exact value: a Currency expression given
  // to its float parameter comes as a Currency where it is whole in scaled
  // units (TCurrencyAsFloat::ExactWhole).
  bool ExactCurrency = false;
  // SetArrayLength (TMemberRow::SetsArrayLength).
  bool SetsArrayLength = false;
  bool NilSafe = false;
  // The method uses no instance: the stub gets nil, also when the method
  // is named after its class (TThread.CurrentThread).
  bool NoInstance = false;
  // While a script's call that passes arguments by reference runs: its
  // argument nodes, which the stub may ask their declared types
  // (TArgs::ArgumentType; Inc of an Int64 variable counts in 64 bits).
  std::span<TIdentObject* const> CallArguments;

 private:
  // Runs the stub with the values AFill(items, instance) writes into the
  // first elements of the parameter array, on the object it gives.
  // ANamesArguments: the call may pass arguments by reference (and names
  // them to the stub while it runs).
  template <bool ANamesArguments, class FFill>
  void CallStub(FFill&& AFill, Variant& AResult);
  // CallStub for a method without parameters whose kept array is free: the
  // stub runs in that array.
  template <class FFill>
  void CallInPlace(FFill&& AFill, Variant& AResult);
  struct TConstructing;
  // Element N of the array: the type a constructor makes (named to
  // TArgs::Constructed while its stub runs, until AConstructing ends), else
  // the result type's name.
  void NameResult(Variant& AItem, const Variant& AParams, TConstructing& AConstructing);
  // The checked object of a call on AAddress (nil, where the method takes
  // nil, without a lookup).
  TObject* InstanceOf(Int64 AAddress) {
    return AAddress == 0 && (NilSafe || IsConstructor) ? nullptr : CheckedInstanceOf(AAddress);
  }
  TObject* CheckedInstanceOf(Int64 AAddress);
  // A constructor's stub, called in a frame of its own: an object that a
  // script makes and never frees is the script's to free, and leak checks
  // of script runs tell such objects apart by this frame.
  [[gnu::noinline]] Variant Construct(TObject* AInstance, Variant& AParams);
  // The parameter array of the last call, reused while no stub keeps it and
  // no call of this method is running, and its elements.  A running call has
  // taken it out, or runs in it and marks it busy.
  Variant FParams;
  std::span<Variant> FItems;
  bool FBusy = false;
  // Whether a parameter is by reference (-1: not known yet).
  signed char FByRef = -1;
  // Element N of a routine's array (its result type's name), made once.
  Variant FTypeName;
};

// The address of a routine or of an object's method; also the identifier
// class of variables and parameters of pointer types.
class TAdresExpression : public TIdentObject {
  VP_IDENT_CLASS(TAdresExpression, TIdentObject)
 public:
  explicit TAdresExpression(TVpCompiler* ACompiler);
  void BeforeDestruction() override;
  // With InstanceExpr: the address of a method reference bound to the
  // object (kept in its class data; the node's own for an object without
  // class data or nil).  A freed or forged object raises.
  void Evaluate(Variant& AResult) override;
  bool IsAssigned() const;
  TIdentObject* InstanceExpr = nullptr;
  // A nested routine (Value's): the value takes the calls of the routines
  // around it that run.
  TVpCustomProc* Nested = nullptr;

 private:
  void TakeNested(Variant& AResult);
  TRefProc* FBinding = nullptr;
};

// A call of a script or host routine.
class TProcCaller : public TIdentObject {
  VP_IDENT_CLASS(TProcCaller, TIdentObject)
 public:
  explicit TProcCaller(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  // A call of a lean routine (see TPlan) gives an Integer result without a
  // Variant between.
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  // A host routine with a float function of one float (Sqrt, Sin...) is
  // called without its parameter array.
  bool EvaluateDouble(double& ADouble, Variant& AResult) override;
  // Writing into a call (an assignment whose target is a call) does nothing.
  void SetValue(const Variant& AValue) override {}
  TVpCustomProc* Callee = nullptr;
  // The call is the whole of a statement (a call statement, the value of an
  // assignment) that looks for an exception left pending after it: an
  // exception of the callee is left pending (Compiler->Pending) instead of
  // thrown.  Otherwise a call that finds one throws it.
  bool LeavesPending = false;
  std::vector<TIdentObject*> Args;
  TIdentObject* InstanceExpr = nullptr;
  bool Inherited = false;

 protected:
  // Evaluates the arguments for P's parameters into AValues; true when a
  // parameter is by reference.  A parameter of a pointer type receives the
  // address of the argument's object, or the address the argument holds.
  bool StageArguments(TVpCustomProc* P, vp_detail::TStagedValues& AValues);
  // Writes the staged values into P's parameters.
  void PassArguments(TVpCustomProc* P, vp_detail::TStagedValues& AValues);
  // Writes the arguments straight into P's parameters (ArgumentsDirect).
  void PassDirect(TVpCustomProc* P);
  // True when the arguments may be written straight into the callee's
  // parameters after its frame began: they run no code and read nothing of
  // the callee that the frame or an earlier argument changes.
  bool ArgumentsDirect() { return FDirect < 0 ? FindArgumentsDirect() : FDirect != 0; }
  bool FindArgumentsDirect();
  // Runs P with the arguments passed; by-reference values are written back
  // after P's saved locals are restored (also when P raises).
  void Run(TVpCustomProc* P, vp_detail::TCallFrame& AFrame, vp_detail::TStagedValues& AValues, bool AByRef,
           Variant& AResult);
  // Runs P (its frame begun, its parameters set); an exception it leaves
  // pending stays so when the call leaves it pending, else it is thrown.
  void RunCallee(TVpCustomProc* P, Variant& AResult);

 private:
  // How calls of a script routine without an object run, chosen at the
  // first call after the compilation: a lean routine (a script routine
  // whose locals are all plain variables without an initial value, called
  // with a value for each of its few parameters, none by reference) in one
  // inline sequence, or in its integer form when it has one (cpInteger);
  // arguments written straight into the parameters
  // (ArgumentsDirect); a few arguments by value read first; or the general
  // way.
  enum TPlan : signed char { cpUnknown = -1, cpGeneral, cpDirect, cpFewValues, cpLean, cpInteger };
  TPlan FPlan = cpUnknown;
  // The routine CallStaged called last, and whether it took the few values.
  TVpCustomProc* FFewValuesFor = nullptr;
  bool FFewValues = false;
  // What a call with by-reference parameters passes and lends (Run), for
  // its first kLending arguments: worked out from the routine and the
  // arguments alone, kept for the routine called last once the compilation
  // is over (a routine's parameters, and whether its variables are swapped
  // by nested routines' values, do not change after it).
  static constexpr std::size_t kLending = 8;
  struct TLending {
    TVpCustomProc* For = nullptr;
    // Bits for the arguments: by reference, of a record parameter, lent
    // (a record variable to a var record parameter; a variable or a
    // variable's field to a var String parameter).
    unsigned ByRef = 0;
    unsigned Records = 0;
    unsigned Lent = 0;
    // The routine is a host routine (its stub may ask for the arguments).
    bool Host = false;
    TIdentObject* Params[kLending];
    // The variable that lends (for a field, the one that holds its object
    // or record) and the field given (nil for a variable).
    TIdentObject* Holders[kLending];
    TIdentObject* Places[kLending];
  };
  std::unique_ptr<TLending> FLending;
  // FLending for P, or AScratch worked out for it.
  const TLending& Lending(TVpCustomProc* P, TLending& AScratch);
  void FindLending(TVpCustomProc* P, TLending& ALending);
  TPlan ChoosePlan();
  bool TakesLean();
  // The call of a lean routine.  With AWantInt an Integer result goes to
  // AInt (true); any other result goes to AResult (false).  With AInteger
  // (a routine with an integer form): run in that form when every argument
  // is an integer, on the tree otherwise and when the run is given up.
  template <bool AWantInt, bool AInteger = false>
  bool CallLean(Integer& AInt, Variant& AResult);
  template <bool AWantInt>
  bool RunLean(TVpCustomProc* P, Integer& AInt, Variant& AResult);
  bool LeanInt(Integer& AInt, Variant& AResult);
  void LeanValue(Variant& AResult);
  bool IntegerInt(Integer& AInt, Variant& AResult);
  void IntegerValue(Variant& AResult);
  // Whether P takes this call's arguments as a few values (none by
  // reference, none an address, no procedural value called).
  bool TakesFewValues(TVpCustomProc* P);
  // The call of P with a few arguments by value (TakesFewValues).
  void CallFewValues(TVpCustomProc* P, Variant& AInstance, bool AHaveInstance, Variant& AResult);
  // The call of P with staged arguments (AInstance: the object evaluated
  // for the call, when AHaveInstance).
  void CallStaged(TVpCustomProc* P, Variant& AInstance, bool AHaveInstance, Variant& AResult);
  // A call through a nested routine's value (FPointer's).
  void CallNested(Variant& AResult);
  // The method that dispatch by name chooses for the object at AAddress.
  TVpCustomProc* Dispatch(Int64 AAddress);
  // The call of P (the callee or the method dispatch chose).
  void Call(TVpCustomProc* P, Variant& AInstance, bool AHaveInstance, Variant& AResult);
  // The call of a host callee (FHost).
  void CallHost(Variant& AResult);
  // SetArrayLength of a script's array variable, or of an array field of an
  // object or record reached from variables, done here (true), as its
  // stub does it; false (nothing evaluated) for any other call of it.
  bool SetArrayLengthHere();
  // Its work for an array variable (or field): AVariable's length set.
  void SetVariableLength(TArrayObject* AVariable, Integer AHigh);

 private:
  // The callee as a procedural variable (its target runs), found at the
  // first call.
  TPointerProc* FPointer = nullptr;
  // The callee (and the method dispatch chose) as a host routine that takes
  // the arguments as they are read (TExternalMethod::ExecuteWith).
  TExternalMethod* HostOf(TVpCustomProc* P);
  TExternalMethod* FHost = nullptr;
  // Finds FPointer and FHost at the first call.
  void KnowCallee();
  // The argument of a host function of one float, as a Double.
  double FloatArgument(Variant& ATemp);

 protected:
  bool FCalleeKnown = false;
  // The one argument is a Currency expression and the host routine takes
  // a Currency's exact value.
  bool FCurrencyArgument = false;
  // The callee is SetArrayLength (SetArrayLengthHere).
  bool FSetsLength = false;
  // The call is Ord of a character of a text, both held by variables
  // (TCharArrayExpression::ReadByte first).
  bool FOrdOfByte = false;

 private:
  signed char FDirect = -1;
  // The method that dispatch by name chose for the last instance, and the
  // script class it was chosen for (another instance of that class takes
  // the same method without a lookup by name).
  TInstanceCache FDispatch;
  TVpCustomProc* FDispatched = nullptr;
  TVpType* FDispatchedFor = nullptr;
  // The last method other than the callee that dispatch chose for a host
  // callee, and it as a host routine that takes values.
  TVpCustomProc* FOverrider = nullptr;
  TExternalMethod* FOverriderHost = nullptr;
};

// A call through a procedural value that a field or an element holds: the
// value is read into the caller's own procedural variable (the callee) just
// before the call, which then runs as a call of that variable does.
class TProcValueCaller : public TProcCaller {
  VP_IDENT_CLASS(TProcValueCaller, TProcCaller)
 public:
  explicit TProcValueCaller(TVpCompiler* ACompiler) : TProcCaller(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  bool EvaluateDouble(double& ADouble, Variant& AResult) override {
    return TIdentObject::EvaluateDouble(ADouble, AResult);
  }
  // The field or element read.
  TIdentObject* Source = nullptr;
};

// A constructor call: binds the new instance to the script class being
// constructed.
class TConstrCaller : public TProcCaller {
  VP_IDENT_CLASS(TConstrCaller, TProcCaller)
 public:
  explicit TConstrCaller(TVpCompiler* ACompiler) : TProcCaller(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  bool EvaluateDouble(double& ADouble, Variant& AResult) override {
    return TIdentObject::EvaluateDouble(ADouble, AResult);
  }
  bool EvaluateInt(Integer& AInt, Variant& AResult) override { return TIdentObject::EvaluateInt(AInt, AResult); }
  TVpType* DeclaringType = nullptr;

 private:
  // A form or data module runs its OnCreate (bound by its stored text while
  // the constructor made it) once the outermost constructor is done.
  void RunCreateHandler(TObject* AInstance) {
    if (AInstance->ClassType() == FModuleClass.first && !FModuleClass.second) return;
    RunModuleCreateHandler(AInstance);
  }
  void RunModuleCreateHandler(TObject* AInstance);
  // A script constructor's call: makes or takes the object and runs the
  // body (see Evaluate).
  void CallScriptConstructor(TMoProc* AConstructor, TVpType* AConstructed, Variant& AResult);
  std::pair<TClass, bool> FModuleClass{nullptr, false};
  // The callee as a script routine, found at the first call.
  TMoProc* FConstructor = nullptr;
  // The callee as a host routine (its result is the object its stub made),
  // and whether the call passes nothing (no parameters, no arguments).
  TExternalMethod* FHostConstructor = nullptr;
  bool FPassesNothing = false;
};
