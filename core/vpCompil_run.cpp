// Statements: blocks, branches, loops, try statements, assignments, calls and
// the break, continue and exit flags they share through their routine.
//
// break sets the routine's BreakFlag, continue sets BreakFlag and
// ContinueFlag, exit sets ExitFlag.  A block stops before its next statement
// once BreakFlag or ExitFlag is set; the nearest loop clears the first two
// (going on after a continue), and the routine's run clears ExitFlag.
//
// An exception travels the same way (vp_detail::TPendingError): the
// statement whose call left it pending, or the try statement or routine
// body that catches it thrown, keeps it in Compiler->Pending and sets
// ExitFlag; try..except takes it and clears the flags; try..finally puts it
// aside while its handler runs.
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "core/vpCompil_compiler.h"
#include "core/vpCompil_stmt.h"
#include "platform/rtl/variant_vectors.h"

VP_IMPLEMENT_CLASS(TVpCode)
VP_IMPLEMENT_CLASS(TIfInstruction)
VP_IMPLEMENT_CLASS(TCaseCode)
VP_IMPLEMENT_CLASS(TCaseInstruction)
VP_IMPLEMENT_CLASS(TWhileInstruction)
VP_IMPLEMENT_CLASS(TRepeatInstruction)
VP_IMPLEMENT_CLASS(TForInstruction)
VP_IMPLEMENT_CLASS(TWithInstruction)
VP_IMPLEMENT_CLASS(TTryInstruction)
VP_IMPLEMENT_CLASS(TAssignInstruction)
VP_IMPLEMENT_CLASS(TFloatAssignInstruction)
VP_IMPLEMENT_CLASS(TCallAssignInstruction)
VP_IMPLEMENT_CLASS(TFloatCallAssignInstruction)
VP_IMPLEMENT_CLASS(TArrayAssignInstruction)
VP_IMPLEMENT_CLASS(TSetAdresInstruction)
VP_IMPLEMENT_CLASS(TAppendInstruction)
VP_IMPLEMENT_CLASS(TIncInstruction)
VP_IMPLEMENT_CLASS(TIncAssignInstruction)
VP_IMPLEMENT_CLASS(TCallInstrcution)
VP_IMPLEMENT_CLASS(TBreakInstruction)
VP_IMPLEMENT_CLASS(TContinueInstruction)
VP_IMPLEMENT_CLASS(TExitInstruction)

// --- Blocks ---------------------------------------------------------------------------

TVpCode::TVpCode(TVpCustomProc* AProc, Integer ACol, Integer ARow)
    : Proc(AProc), Compiler(AProc->Compiler) {
  if (Compiler->DebugMode) DebugInfo = new TDebugInfo{ACol, ARow, AProc->UnitName};
}

TVpCode::~TVpCode() { delete DebugInfo; }

void TVpCode::Clear() {
  // Statements nest as deep as the source does: they are freed from a work
  // list, never by recursion.  The first block that clears drains the list;
  // the blocks freed meanwhile only add their statements to it.
  thread_local std::vector<TObject*>* pending = nullptr;
  if (pending) {
    TakeItems(*pending);
    return;
  }
  std::vector<TObject*> work;
  TakeItems(work);
  pending = &work;
  struct TDone {
    ~TDone() { pending = nullptr; }
  } done;
  // Front to back, as an owning list frees its items.
  for (std::size_t i = 0; i < work.size(); ++i) FreeObject(work[i]);
}

Integer TVpCode::Add(TObject* AStatement) {
  auto* statement = static_cast<TVpCode*>(AStatement);
  statement->Parent = this;
  return inherited::Add(AStatement);
}

void TVpCode::ExecuteList() {
  // The list does not change while it runs; each run has its own iterator,
  // so a routine that calls itself does not disturb the outer run.
  for (TObject* statement : ItemVector()) {
    if (Proc->BreakFlag || Proc->ExitFlag) return;
    static_cast<TVpCode*>(statement)->Execute();
  }
}

namespace {
// ABlock's ExecuteList, keeping an exception thrown inside it pending (with
// the routine's ExitFlag set), as a try statement does.  (The plain block
// stays small enough for the loops to take it in.)
void ExecuteCatching(TVpCode* ABlock) {
  if (vp_detail::RunCatching(ABlock->Compiler->Pending, [ABlock] { ABlock->ExecuteList(); })) [[unlikely]]
    ABlock->Proc->ExitFlag = true;
}
}  // namespace

void TVpCode::Execute() { ExecuteList(); }

void TWithInstruction::Execute() {
  for (const TCapture& capture : Captures) {
    Variant object;
    capture.Object->Evaluate(object);
    capture.Holder->SetValue(object);
  }
  ExecuteList();
}

void TVpCode::TellDebuggerAt(const TDebugInfo& AInfo) {
  if (Compiler->OnExecuteInstruction)
    Compiler->OnExecuteInstruction(AInfo.UnitName, AInfo.Col, AInfo.Row);
}

namespace {

// The flag rule at the end of a loop's pass: true when the loop stops.
bool LeavesLoop(TVpCustomProc* AProc) {
  if (AProc->ExitFlag) return true;
  if (!AProc->BreakFlag) return false;
  AProc->BreakFlag = false;
  if (!AProc->ContinueFlag) return true;
  AProc->ContinueFlag = false;
  return false;
}
}  // namespace

// --- Branches -------------------------------------------------------------------------

TIfInstruction::TIfInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow)
    : TVpCode(AProc, ACol, ARow), ElseCode(new TVpCode(AProc, ACol, ARow)) {
  ElseCode->Parent = this;
}

TIfInstruction::~TIfInstruction() { ElseCode->Free(); }

void TIfInstruction::Execute() {
  TellDebugger();
  if (Condition->EvaluateBoolean())
    ExecuteList();
  else
    ElseCode->ExecuteList();
}

bool TCaseCode::Matches(const Variant& AValue) const {
  for (const Variant& label : Values) {
    if (label.VType() == varInteger && AValue.VType() == varInteger) {
      if (label.RawInt64() == AValue.RawInt64()) return true;
    } else if (VarCompareOp(label, AValue, opCmpEq)) {
      return true;
    }
  }
  return false;
}

TCaseInstruction::TCaseInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow)
    : TVpCode(AProc, ACol, ARow), ElseCode(new TVpCode(AProc, ACol, ARow)) {
  ElseCode->Parent = this;
}

TCaseInstruction::~TCaseInstruction() { ElseCode->Free(); }

void TCaseInstruction::Execute() {
  TellDebugger();
  Variant selector;
  Selector->Evaluate(selector);
  for (Integer i = 0; i < Count(); ++i) {
    auto* branch = static_cast<TCaseCode*>(Items(i));
    if (branch->Matches(selector)) {
      branch->Execute();
      return;
    }
  }
  ElseCode->Execute();
}

// --- Loops ------------------------------------------------------------------------------

void TWhileInstruction::Execute() {
  TellDebugger();
  while (Condition->EvaluateBoolean()) {
    ExecuteList();
    if (LeavesLoop(Proc)) return;
    TellDebugger();
  }
}

void TRepeatInstruction::Execute() {
  for (;;) {
    ExecuteList();
    if (Proc->ExitFlag) return;
    if (Proc->BreakFlag) {
      if (LeavesLoop(Proc)) return;
    } else {
      TellDebugger();
    }
    Variant v;
    Condition->Evaluate(v);
    if (v.IsBoolean() ? v.RawBool() : VarCompareOp(v, Variant(true), opCmpEq)) return;
  }
}

TForInstruction::TForInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow)
    : TVpCode(AProc, ACol, ARow), Init(new TExpression(AProc->Compiler)) {}

void TForInstruction::Execute() {
  TellDebugger();
  Variant v;
  Limit->Evaluate(v);
  const Int64 last = v.AsInt64();
  Init->Evaluate(v);
  const Int64 first = v.AsInt64();
  TIdentObject* variable = Init->Left;
  if (DownTo ? last > first : first > last) return;
  // Bounds of 32 bits count in 32 bits; an Int64 loop whose bounds are wider
  // counts in 64 bits (cutting them would run other values, or billions of
  // passes).
  auto run = [&]<typename T>(T AFirst, T ALast, auto AStore) {
    for (T i = AFirst;; DownTo ? --i : ++i) {
      AStore(i);
      ExecuteList();
      if (LeavesLoop(Proc) || i == ALast) return;
    }
  };
  auto fits = [](Int64 AValue) { return static_cast<Integer>(AValue) == AValue; };
  if (fits(first) && fits(last)) [[likely]]
    run(static_cast<Integer>(first), static_cast<Integer>(last), [variable](Integer i) { variable->StoreInteger(i); });
  else
    run(first, last, [variable](Int64 i) { variable->Store(Variant(i)); });
}

// --- Try statements ------------------------------------------------------------------------

TTryInstruction::TTryInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow)
    : TVpCode(AProc, ACol, ARow), Handler(new TVpCode(AProc, ACol, ARow)) {
  Handler->Parent = this;
}

TTryInstruction::~TTryInstruction() { Handler->Free(); }

void TTryInstruction::Execute() {
  if (IsExcept)
    ExecuteExcept();
  else
    ExecuteFinally();
}

void TTryInstruction::ExecuteExcept() {
  ExecuteCatching(this);
  vp_detail::TPendingError& pending = Compiler->Pending;
  if (!pending.IsSet()) return;
  // Exceptions that are no Exception (and no standard one) pass.
  if (pending.Kind() == vp_detail::TPendingError::kOther) return;
  vp_detail::TPendingError error = pending.Take();
  // The flags are as before the exception: it stopped the protected part
  // as exit would.
  Proc->ExitFlag = Proc->BreakFlag = Proc->ContinueFlag = false;
  if (error.Kind() == vp_detail::TPendingError::kRaised) return Handle(error.Raised());
  // A standard C++ exception out of library code (no memory, a failed
  // stream) reaches the script as the platform's class.
  Exception* object = AcquireException(error.Other());
  Handle(RaisedException(object ? object : new Exception()));
}

void TTryInstruction::Handle(const RaisedException& AError) {
  // The object lives while the handler runs and is freed when it ends.
  if (!ExceptVar) return Handler->Execute();
  // The variable names this handler's exception while the handler runs and
  // gets its former value back afterwards: a handler nested in another one
  // under the same name ("on E" inside "on E") leaves the outer exception
  // in it, not the address of its own freed one.
  Variant outer;
  ExceptVar->Evaluate(outer);
  ExceptVar->SetValue(ObjectToAddress(AError.Object()));
  try {
    Handler->Execute();
  } catch (...) {
    ExceptVar->SetValue(outer);
    throw;
  }
  ExceptVar->SetValue(outer);
}

void TTryInstruction::ExecuteFinally() {
  ExecuteCatching(this);
  // An exception of the protected part is put aside while the handler runs.
  vp_detail::TPendingError error = Compiler->Pending.Take();
  // The finally part runs in full even when exit, break or continue left the
  // protected part; their flags come back unless the handler set its own.
  bool exitFlag = Proc->ExitFlag, breakFlag = Proc->BreakFlag, continueFlag = Proc->ContinueFlag;
  Proc->ExitFlag = Proc->BreakFlag = Proc->ContinueFlag = false;
  Handler->Execute();
  if (Compiler->Pending.IsSet()) {
    // The handler raised: its exception replaces the first (freed as it
    // goes) and leaves no break or continue behind.
    Proc->ExitFlag = true;
    Proc->BreakFlag = Proc->ContinueFlag = false;
    return;
  }
  if (!Proc->ExitFlag) Proc->ExitFlag = exitFlag;
  if (!Proc->BreakFlag) {
    Proc->BreakFlag = breakFlag;
    Proc->ContinueFlag = continueFlag;
  }
  // The exception goes on (its ExitFlag came back with the others).
  if (error.IsSet()) Compiler->Pending = std::move(error);
}

// --- Assignments and calls ------------------------------------------------------------------

template <bool AFloat, bool ACall>
[[gnu::always_inline]] inline void TAssignInstruction::Assign() {
  TellDebugger();
  Variant temp;
  const Variant* value;
  // A call that leaves its exception pending stops the assignment.
  auto raised = [this] {
    if (!ACall || !Compiler->Pending.IsSet()) [[likely]]
      return false;
    Proc->ExitFlag = true;
    return true;
  };
  if constexpr (AFloat) {
    double d;
    bool isDouble = Value->ReadDouble(d, value, temp);
    if (raised()) return;
    if (isDouble) return Target->StoreDouble(d);
  } else {
    Integer i;
    bool isInt = Value->ReadInt(i, value, temp);
    if (raised()) return;
    if (isInt) return Target->StoreInteger(i);
  }
  // A value read in place is copied first when writing the target evaluates
  // something (which might change it).
  if (value == &temp)
    Target->Store(std::move(temp));
  else if (Target->HoldsValue())
    Target->Store(*value);
  else
    Target->Store(Variant(*value));
}

void TAssignInstruction::Execute() { Assign<false, false>(); }

void TFloatAssignInstruction::Execute() { Assign<true, false>(); }

void TCallAssignInstruction::Execute() { Assign<false, true>(); }

void TFloatCallAssignInstruction::Execute() { Assign<true, true>(); }

void TArrayAssignInstruction::Execute() {
  // A constant is written as it is (nothing can change it meanwhile).
  if (Value->Kind == ikConst && Value->HoldsValue()) return Target->SetValue(Value->Value);
  Variant v;
  if (FloatValue) {
    // (v holds the value when it is no Double.)
    double d;
    if (Value->EvaluateDouble(d, v)) return static_cast<TArrayExpression*>(Target)->SetDouble(d);
  } else {
    Value->Evaluate(v);
  }
  Target->SetValue(v);
}

void TSetAdresInstruction::Execute() {
  TellDebugger();
  if (Value->IsAddress || Value->BaseType() == btPointer) {
    Variant v;
    Value->Evaluate(v);
    Target->SetValue(v);
  } else {
    Target->SetValue(ObjectToAddress(Value));
  }
}

namespace {
// The text of the field a var parameter was given, found again (nil when
// the field holds no UTF-8 text, or its object is gone: the call's return
// then writes it, or raises, as it would have).
Variant* LentField(TIdentObject* APlace) {
  if (Variant* known = KnownFieldText(APlace)) return known;
  try {
    return APlace->TextStorage();
  } catch (const RaisedException&) {
    return nullptr;
  }
}

// Gives that field the parameter's grown text (they share it next).
void LendToField(TIdentObject* APlace, const Variant& AText) {
  try {
    APlace->SetValue(AText);
  } catch (const RaisedException&) {
  }
}

// The most texts a chain of var parameters lends through (each parameter
// given on to the next call's): a longer chain copies at its end.
constexpr std::size_t kLentChain = 8;

// Whether AText and AHolder alone share AText's buffer (an append in place
// then grows both).
bool SharedByTwo(const Variant& AText, const Variant& AHolder) {
  return AText.ShareCount() == 2 && AHolder.BufferIdentity() == AText.BufferIdentity();
}

// Appends APiece to AText, a var parameter's text lent from the texts
// AHolders (the variables or fields the chain of calls was given, nearest
// first): each holds the grown text at once, and while they alone share it
// with AText it grows in place for all.
[[gnu::noinline]] void AppendLent(Variant& AText, Variant* const* AHolders, std::size_t ACount,
                                  std::string_view APiece) {
  bool shared = static_cast<std::size_t>(AText.ShareCount()) == ACount + 1;
  for (std::size_t i = 0; shared && i < ACount; ++i)
    shared = AHolders[i]->BufferIdentity() == AText.BufferIdentity();
  if (shared) {
    AppendShared(AText, APiece);
    return;
  }
  AText.Append(APiece);
  for (std::size_t i = 0; i < ACount; ++i) *AHolders[i] = AText;
}

// Appends the ACount texts APieces to AText, the text kept in place that
// ATarget names; a field of a var record parameter whose record variable
// shares the text grows in place for both (and for the variables before
// it, when that record was a var parameter given on).
void AppendToPlace(TIdentObject* ATarget, Variant* AText, const Variant* APieces, std::size_t ACount) {
  if (ATarget->ClassType() == TFindRecordVar::StaticClass()) {
    auto* field = static_cast<TFindRecordVar*>(ATarget);
    Variant* holders[kLentChain];
    if (field->LentTexts(holders, 1) != 0 && holders[0] != AText) {
      std::size_t i = 0;
      if (!SharedByTwo(*AText, *holders[0])) {
        AppendLent(*AText, holders, field->LentTexts(holders, kLentChain), APieces[0].RawStr());
        // (The text and its holders alone share it now.)
        i = 1;
      }
      for (; i < ACount; ++i) AppendShared(*AText, APieces[i].RawStr());
      return;
    }
  }
  for (std::size_t i = 0; i < ACount; ++i) AText->Append(APieces[i].RawStr());
}

// Whether the var String parameter AText runs lent to (its lender's run is
// the one that gave it).
bool IsLent(const TStringObject* AText) {
  return AText->Lender && AText->Lender != AText &&
         (AText->Lender->OwnerProc ? AText->Lender->OwnerProc->Depth : 0) == AText->LenderDepth;
}

// The texts that the lent var String parameter AText holds at once: the
// variable or field it was given, and when that is a var parameter given
// on (or a var record parameter's field), the ones before it, nearest first
// (AHolders, at most kLentChain).  AUnfound: a field that holds no text to
// share, given the grown text after.
std::size_t LentHolders(TStringObject* AText, Variant** AHolders, TIdentObject*& AUnfound) {
  std::size_t n = 0;
  for (const TStringObject* link = AText; n < kLentChain;) {
    if (!link->LenderPlace) {
      AHolders[n++] = &link->Lender->Value;
      TIdentObject* next = link->Lender;
      if (next == AText || next->ClassType() != TStringObject::StaticClass() ||
          !IsLent(static_cast<TStringObject*>(next)))
        break;
      link = static_cast<TStringObject*>(next);
      continue;
    }
    Variant* field = LentField(link->LenderPlace);
    if (!field) {
      AUnfound = link->LenderPlace;
      break;
    }
    AHolders[n++] = field;
    if (link->LenderPlace->ClassType() == TFindRecordVar::StaticClass())
      n += static_cast<TFindRecordVar*>(link->LenderPlace)->LentTexts(AHolders + n, kLentChain - n);
    break;
  }
  return n;
}

// Appends APiece to the string held by ATarget's own value when both are
// UTF-8 strings (the buffer grows in place while nothing else shares it).
// ATarget is a plain variable (its value is its state).
bool AppendInPlace(TIdentObject* ATarget, const Variant& APiece) {
  if (!ATarget->Value.IsAnsiString() || !APiece.IsAnsiString()) return false;
  // A var parameter given a plain variable: the variable holds the grown
  // text at once, sharing it, and while the two alone share it the text
  // grows in place for both.  A var parameter given on to another call's,
  // or a var record parameter's field given, lends through to the
  // variables before it.
  if (ATarget->ClassType() == TStringObject::StaticClass())
    if (auto* text = static_cast<TStringObject*>(ATarget); IsLent(text)) {
      Variant* lender = text->LenderPlace ? LentField(text->LenderPlace) : &text->Lender->Value;
      if (lender && SharedByTwo(ATarget->Value, *lender)) {
        AppendShared(ATarget->Value, APiece.RawStr());
        return true;
      }
      Variant* holders[kLentChain];
      TIdentObject* unfound = nullptr;
      AppendLent(ATarget->Value, holders, LentHolders(text, holders, unfound), APiece.RawStr());
      if (unfound) LendToField(unfound, ATarget->Value);
      return true;
    }
  ATarget->Value.Append(APiece.RawStr());
  return true;
}
}  // namespace

void TAppendInstruction::Execute() {
  TellDebugger();
  std::array<Variant, kMaxPieces> values;
  std::size_t n = Pieces.size();
  for (std::size_t i = n; i-- > 0;) Pieces[i]->Evaluate(values[i]);
  bool strings = Place || Source || Target->Value.IsAnsiString();
  for (std::size_t i = 0; strings && i < n; ++i) strings = values[i].IsAnsiString();
  if (strings && !Place && !Source) {
    for (std::size_t i = 0; i < n; ++i) AppendInPlace(Target, values[i]);
    return;
  }
  // The place is found after the pieces, whose evaluation may change it.
  if (Variant* text = strings && !Source ? Target->TextStorage() : nullptr) {
    AppendToPlace(Target, text, values.data(), n);
    return;
  }
  Variant sum;
  if (Source) {
    // The element read, then the target's indexes evaluated (once each,
    // as the assignment evaluates them).
    Source->Evaluate(sum);
    auto* element = static_cast<TArrayExpression*>(Target);
    if (strings && (sum.IsAnsiString() || sum.IsWideString() || sum.IsEmpty())) {
      if (Variant* text = element->TextStorageAfterRead(sum)) {
        for (std::size_t i = 0; i < n; ++i) text->Append(values[i].RawStr());
        return;
      }
      for (std::size_t i = 0; i < n; ++i) sum.Append(values[i].RawStr());
    } else {
      // (The sum is made before the indexes run, as the assignment makes it.)
      for (std::size_t i = 0; i < n; ++i) sum = CheckedVarOp(sum, values[i], opAdd);
      Variant none;
      element->TextStorageAfterRead(none);
    }
    element->StoreAfterRead(sum);
    return;
  }
  Target->Evaluate(sum);
  // A Double with Doubles and integers adds as the Variant operation does,
  // without it (a float routine's results summed up).
  bool numbers = sum.VType() == varDouble;
  for (std::size_t i = 0; numbers && i < n; ++i) {
    const TVarType t = values[i].VType();
    numbers = t == varDouble || t == varInteger || t == varInt64;
  }
  if (numbers) {
    double total = sum.RawDouble();
    for (std::size_t i = 0; i < n; ++i)
      total += values[i].VType() == varDouble ? values[i].RawDouble() : double(values[i].RawInt64());
    sum.SetDouble(total);
  } else {
    for (std::size_t i = 0; i < n; ++i) sum = CheckedVarOp(sum, values[i], opAdd);
  }
  Target->SetValue(sum);
}

void TIncInstruction::Execute() {
  TellDebugger();
  Variant v;
  Target->Evaluate(v);
  Target->SetValue(CheckedVarOp(v, Step, opAdd));
}

void TIncAssignInstruction::Execute() {
  TellDebugger();
  if (Target->BaseType() == btSet) {
    TVpSetStorage result;
    const TVpSetStorage& value = Value->EvaluateSet();
    std::memcpy(result.Bits, value.Bits, sizeof result.Bits);
    const TVpSetStorage& target = Target->EvaluateSet();
    for (Integer i = 0; i < TVpSetStorage::Size; ++i)
      result.Bits[i] = IsAdd ? Byte(target.Bits[i] | result.Bits[i]) : Byte(target.Bits[i] & ~result.Bits[i]);
    Target->SetValue(result.Address());
    return;
  }
  Variant value, target;
  Value->Evaluate(value);
  if (IsAdd && InPlace && AppendInPlace(Target, value)) return;
  if (IsAdd && Place && value.IsAnsiString())
    if (Variant* text = Target->TextStorage()) {
      AppendToPlace(Target, text, &value, 1);
      return;
    }
  if (AfterRead) {
    // The element read, then its indexes evaluated again for the store.
    auto* element = static_cast<TArrayExpression*>(Target);
    Target->Evaluate(target);
    if (IsAdd && value.IsAnsiString() && (target.IsAnsiString() || target.IsWideString() || target.IsEmpty())) {
      if (Variant* text = element->TextStorageAfterRead(target)) {
        text->Append(value.RawStr());
        return;
      }
      target.Append(value.RawStr());
    } else {
      target = CheckedVarOp(target, value, IsAdd ? opAdd : opSubtract);
      Variant none;
      element->TextStorageAfterRead(none);
    }
    element->StoreAfterRead(target);
    return;
  }
  Target->Evaluate(target);
  Target->SetValue(CheckedVarOp(target, value, IsAdd ? opAdd : opSubtract));
}

void TCallInstrcution::Execute() {
  TellDebugger();
  Variant result;
  Call->Evaluate(result);
  // A call that leaves its exception pending (TProcCaller::LeavesPending).
  if (Compiler->Pending.IsSet()) [[unlikely]]
    Proc->ExitFlag = true;
}

void TBreakInstruction::Execute() {
  TellDebugger();
  Proc->BreakFlag = true;
}

void TContinueInstruction::Execute() {
  TellDebugger();
  Proc->BreakFlag = true;
  Proc->ContinueFlag = true;
}

void TExitInstruction::Execute() {
  TellDebugger();
  Proc->ExitFlag = true;
}
