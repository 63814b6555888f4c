// The vocabulary of the expression language of dataset filters and DBF
// keys: value kinds, the word classes (constants, variables, brackets,
// comma, routines and operators), the word lists names are looked up in,
// the compiled node and the growable destination buffer the nodes write
// their values through.
#pragma once

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/dbexpr/exprlists.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// Value kinds with their letters in argument lists.
enum TExprValueType : Byte {
  xtInteger,       // 'I': 32-bit signed
  xtString,        // 'S': zero-terminated text of any length
  xtBoolean,       // 'B': one byte, 0 or 1
  xtLargeInt,      // 'L': 64-bit signed
  xtFloat,         // 'F': double
  xtDateTime,      // 'D': double, days since 30 December 1899 (BlankDateTime: none)
  xtDecimal,       // 'N': an exact decimal, its canonical text zero-terminated
  xtLeftBracket,
  xtRightBracket,
  xtComma,
  xtUnknown
};
// The type of a letter (xtUnknown for any other letter), and back.
TExprValueType ExprTypeOfLetter(char ALetter);
char ExprTypeLetter(TExprValueType AType);

// The kind's name in messages ("integer", "text"...).
const char* ExprTypeName(TExprValueType AType);

VP_EXCEPTION(EParserException, Exception)

// The date-time of a Null field and of the literal '': no date, before
// every date and equal to another blank.
inline constexpr double BlankDateTime = std::numeric_limits<double>::quiet_NaN();
inline bool IsBlankDateTime(double AValue) { return std::isnan(AValue); }

// A value in an argument or result buffer (at any alignment).
template <class T>
inline T ReadExprValue(const void* P) {
  T v;
  __builtin_memcpy(&v, P, sizeof v);
  return v;
}

// Texts of the expression language's errors.
namespace ExprMsg {
inline constexpr const char* SUnknownVariable = "Unknown variable '%s' found.";
inline constexpr const char* SUnequalBrackets = "Unequal brackets";
inline constexpr const char* SMissingOperatorBetween = "Missing operator between '%s' and '%s'";
inline constexpr const char* SMissingClosingBracket = "Missing closing bracket";
// A text literal, and a name in brackets, that does not end (from its
// start on).
inline constexpr const char* SMissingQuote = "Missing closing quote of %s";
inline constexpr const char* SMissingNameBracket = "Missing \"]\" after %s";
inline constexpr const char* SMissingOperatorBrackets = "Missing operator between )(";
inline constexpr const char* SMissingOperatorAfterBracket = "Missing operator between ) and constant/variable";
inline constexpr const char* SMissingOperatorBeforeBracket = "Missing operator between constant/variable and (";
inline constexpr const char* SOperatorMissing = "Operator/function missing";
inline constexpr const char* STooFewArguments = "Function or operand has too few arguments";
inline constexpr const char* SArgumentTypeMismatch = "Argument type mismatch";
inline constexpr const char* STooManyOperands = "Function or operand has too many arguments";
inline constexpr const char* SRemoveBrackets = "No function with this name, remove brackets for variable";
inline constexpr const char* STooManyArguments = "Too many arguments";
// An expression whose tree would be deeper than MaxExprDepth.
inline constexpr const char* SExpressionTooDeep = "Expression nested too deeply";
// An operator none of whose forms takes its operands: the operator and the
// operands, each as its kind and, for a field or a literal, its text
// ("text NAME and integer 5").
inline constexpr const char* SOperatorOperands = "Operator \"%s\" cannot take %s";
// A filter's name that is no field, and a field of a kind no filter
// compares (the field, and its type without "ft").
inline constexpr const char* SFilterUnknownField = "Unknown field \"%s\" in the filter.";
inline constexpr const char* SFilterFieldKind = "Field \"%s\" of type %s cannot be used in a filter.";
// A filter whose value is no Boolean: the text and the kind of its value.
inline constexpr const char* SFilterNotCondition = "The filter \"%s\" gives %s values, not True or False";
// A text literal compared with a date-time that names none: the text and
// the other operand ("date-time D").
inline constexpr const char* SDateTimeLiteral =
    "Text %s is no date-time to compare with %s: write 'YYYY-MM-DD', 'YYYY-MM-DD HH:NN:SS.ZZZ', 'HH:NN:SS', "
    "'YYYYMMDD' or '' (no date)";
}  // namespace ExprMsg

inline constexpr int MaxExprArgs = 6;
// The deepest expression tree accepted (the tree is walked recursively).
inline constexpr int MaxExprDepth = 500;

class TExprWord;
class TDynamicType;
struct TExprNode;

// Reads the node's arguments and writes its value through the node's Dest.
using TExprRoutine = void (*)(TExprNode* ANode);

// One node of a compiled expression.
struct TExprNode {
  TExprRoutine Run = nullptr;
  TExprNode* Next = nullptr;      // evaluation order
  TDynamicType* Dest = nullptr;   // the parent's argument slot or the result
  TExprWord* Word = nullptr;
  bool RewindDest = false;        // the first writer of its destination
  bool CalledWithBrackets = false;
  bool Resolved = false;          // its word fits its arguments
  // Argument buffers; for a value node slot 0 is the address of the value
  // and slot 1 the address of its fixed length.
  Byte* ArgValue[MaxExprArgs] = {};
  Byte* ArgPos[MaxExprArgs] = {};
  Integer ArgSize[MaxExprArgs] = {};
  TExprValueType ArgType[MaxExprArgs] = {xtUnknown, xtUnknown, xtUnknown,
                                     xtUnknown, xtUnknown, xtUnknown};
  TExprNode* ArgNode[MaxExprArgs] = {};
};

// A writer over a buffer that lives elsewhere (a node's argument slot or
// the parser's result): the addresses of its pointer, write position and size.
class TDynamicType : public TObject {
  VP_CLASS(TDynamicType, TObject)
 public:
  TDynamicType(Byte** ABufferRef, Byte** APosRef, Integer* ASizeRef)
      : FBufferRef(ABufferRef), FPosRef(APosRef), FSizeRef(ASizeRef) {}
  Byte* Buffer() const { return *FBufferRef; }
  Byte* Pos() const { return *FPosRef; }
  void SetPos(Byte* APos) { *FPosRef = APos; }
  Integer Size() const { return *FSizeRef; }
  void Rewind() { *FPosRef = *FBufferRef; }
  // Room for ACount more bytes after the write position.
  void EnsureRoom(Integer ACount);
  // Reallocates to ASize bytes (rounded up to the next multiple of 32 above
  // it unless exact), keeping the contents and the write position.
  void Grow(Integer ASize, bool AExact);
  // Appends bytes and a terminating zero (the position stays on the zero).
  void AppendText(const char* ASource, Integer ALength);
  // A number or boolean at the write position, which does not move.
  template <class T>
  void Put(T AValue);

 private:
  Byte** FBufferRef;
  Byte** FPosRef;
  Integer* FSizeRef;
};

template <class T>
void TDynamicType::Put(T AValue) {
  static_assert(sizeof(T) <= 8);
  __builtin_memcpy(*FPosRef, &AValue, sizeof AValue);
}

// A new argument or result buffer of 32 bytes, and its release.
Byte* NewExprBuffer(Integer ASize = 32);
void FreeExprBuffer(Byte* ABuffer);

class TExprWord : public TObject {
  VP_CLASS(TExprWord, TObject)
 public:
  TExprWord(std::string_view AName, TExprRoutine ARoutine) : FName(AName), FRoutine(ARoutine) {}

  const AnsiString& Name() const { return FName; }
  TExprRoutine Routine() const { return FRoutine; }
  // How many word lists hold the word.
  Cardinal ListRefs = 0;

  virtual bool IsOperator() const { return false; }
  virtual Integer FixedLength() const { return -1; }
  virtual bool IsVarying() const { return false; }
  virtual TExprValueType ValueType() const { return xtUnknown; }
  virtual Integer MinArgs() const { return 0; }
  virtual Integer MaxArgs() const { return 0; }
  virtual const AnsiString& Description() const;
  virtual const AnsiString& ArgTypes() const;
  virtual const AnsiString& Alias() const;
  virtual void SetFixedLength(Integer ALength) {}
  virtual Integer* LengthRef() { return nullptr; }
  virtual Byte* ValueRef() { return nullptr; }
  virtual bool IsRoutine() const { return false; }
  // A constant or a variable (its routine is one of the value routines).
  bool IsValueWord() const;

 private:
  AnsiString FName;
  TExprRoutine FRoutine;
};

// --- Constants ---------------------------------------------------------------

class TConstant : public TExprWord {
  VP_CLASS(TConstant, TExprWord)
 public:
  TConstant(std::string_view AName, TExprValueType AType, TExprRoutine ARoutine)
      : TExprWord(AName, ARoutine), FType(AType) {}
  TExprValueType ValueType() const override { return FType; }

 private:
  TExprValueType FType;
};

class TFloatConstant : public TConstant {
  VP_CLASS(TFloatConstant, TConstant)
 public:
  // The decimal value of the text ("." as decimal point), 0 for an empty
  // text; a malformed text raises the platform's conversion error.
  TFloatConstant(std::string_view AName, std::string_view AValueText);
  static TFloatConstant* CreateFromNumber(std::string_view AName, double AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FValue); }
  double Value() const { return FValue; }

 private:
  double FValue = 0;
};

class TStringConstant : public TConstant {
  VP_CLASS(TStringConstant, TConstant)
 public:
  // The token as written; its value drops enclosing quotes of one kind.
  explicit TStringConstant(std::string_view AToken);
  // A value taken as it is (folding).
  static TStringConstant* CreateFromValue(std::string_view AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(FValue.data()); }
  const AnsiString& Value() const { return FValue; }

 private:
  AnsiString FValue;
};

class TBooleanConstant : public TConstant {
  VP_CLASS(TBooleanConstant, TConstant)
 public:
  TBooleanConstant(std::string_view AName, Byte AValue);
  Byte* ValueRef() override { return &FValue; }

 private:
  Byte FValue;
};

class TIntegerConstant : public TConstant {
  VP_CLASS(TIntegerConstant, TConstant)
 public:
  explicit TIntegerConstant(Integer AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FValue); }

 private:
  Integer FValue;
};

class TLargeIntConstant : public TConstant {
  VP_CLASS(TLargeIntConstant, TConstant)
 public:
  explicit TLargeIntConstant(Int64 AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FValue); }

 private:
  Int64 FValue;
};

// An exact decimal: its name as written (empty when folded) and its
// canonical text.
class TDecimalConstant : public TConstant {
  VP_CLASS(TDecimalConstant, TConstant)
 public:
  TDecimalConstant(std::string_view AName, std::string_view ACanonical);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(FValue.data()); }
  const AnsiString& Value() const { return FValue; }

 private:
  AnsiString FValue;
};

// A date-time: its name as written (a text literal with its quotes).
class TDateTimeConstant : public TConstant {
  VP_CLASS(TDateTimeConstant, TConstant)
 public:
  TDateTimeConstant(std::string_view AName, double AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FValue); }

 private:
  double FValue;
};

// A number literal as written (an integer, large integer or float constant
// with its text for a name, negative ones with their sign): the exact
// decimal it reads as.  False for any other word, and for a folded value
// (its text is gone).
bool LiteralDecimal(TExprWord* AWord, AnsiString& ACanonical);

// --- Variables -----------------------------------------------------------------

class TVariable : public TExprWord {
  VP_CLASS(TVariable, TExprWord)
 public:
  TVariable(std::string_view AName, TExprValueType AType, TExprRoutine ARoutine)
      : TExprWord(AName, ARoutine), FType(AType) {}
  bool IsVarying() const override { return true; }
  TExprValueType ValueType() const override { return FType; }

 private:
  TExprValueType FType;
};

class TFloatVariable : public TVariable {
  VP_CLASS(TFloatVariable, TVariable)
 public:
  TFloatVariable(std::string_view AName, double* AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(FValue); }

 private:
  double* FValue;
};

class TStringVariable : public TVariable {
  VP_CLASS(TStringVariable, TVariable)
 public:
  // AValue: the address of a text pointer.
  TStringVariable(std::string_view AName, char** AValue);
  Integer FixedLength() const override { return FFixedLength; }
  void SetFixedLength(Integer ALength) override { FFixedLength = ALength; }
  Integer* LengthRef() override { return &FFixedLength; }
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(FValue); }

 private:
  char** FValue;
  Integer FFixedLength = -1;
};

// An exact decimal: AValue is the address of a pointer to its canonical
// text.
class TDecimalVariable : public TVariable {
  VP_CLASS(TDecimalVariable, TVariable)
 public:
  TDecimalVariable(std::string_view AName, char** AValue);
  Integer* LengthRef() override { return &FLength; }
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(FValue); }

 private:
  char** FValue;
  Integer FLength = -1;
};

class TDateTimeVariable : public TVariable {
  VP_CLASS(TDateTimeVariable, TVariable)
 public:
  TDateTimeVariable(std::string_view AName, double* AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(FValue); }

 private:
  double* FValue;
};

class TIntegerVariable : public TVariable {
  VP_CLASS(TIntegerVariable, TVariable)
 public:
  TIntegerVariable(std::string_view AName, Integer* AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(FValue); }

 private:
  Integer* FValue;
};

class TLargeIntVariable : public TVariable {
  VP_CLASS(TLargeIntVariable, TVariable)
 public:
  TLargeIntVariable(std::string_view AName, Int64* AValue);
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(FValue); }

 private:
  Int64* FValue;
};

class TBooleanVariable : public TVariable {
  VP_CLASS(TBooleanVariable, TVariable)
 public:
  TBooleanVariable(std::string_view AName, Byte* AValue);
  Byte* ValueRef() override { return FValue; }

 private:
  Byte* FValue;
};

// --- Brackets, comma, routines and operators --------------------------------

class TLeftBracket : public TExprWord {
  VP_CLASS(TLeftBracket, TExprWord)
 public:
  TLeftBracket() : TExprWord("(", nullptr) {}
  TExprValueType ValueType() const override { return xtLeftBracket; }
};

class TRightBracket : public TExprWord {
  VP_CLASS(TRightBracket, TExprWord)
 public:
  TRightBracket() : TExprWord(")", nullptr) {}
  TExprValueType ValueType() const override { return xtRightBracket; }
};

class TComma : public TExprWord {
  VP_CLASS(TComma, TExprWord)
 public:
  TComma() : TExprWord(",", nullptr) {}
  TExprValueType ValueType() const override { return xtComma; }
};

class TFunction : public TExprWord {
  VP_CLASS(TFunction, TExprWord)
 public:
  // A routine word; AMinArgs -1 means all arguments are required.  More
  // than six argument letters raise EParserException "Too many arguments".
  static TFunction* CreateRoutine(std::string_view AName, std::string_view AAlias,
                                  std::string_view AArgTypes, Integer AMinArgs,
                                  TExprValueType AResultType, TExprRoutine ARoutine,
                                  std::string_view ADescription);
  // An operator word (all arguments required); a larger precedence binds
  // more loosely.
  static TFunction* CreateOperator(std::string_view AName, std::string_view AArgTypes,
                                   TExprValueType AResultType, TExprRoutine ARoutine,
                                   Integer APrecedence);

  bool IsOperator() const override { return FIsOperator; }
  TExprValueType ValueType() const override { return FResultType; }
  Integer MinArgs() const override { return FMinArgs; }
  Integer MaxArgs() const override { return FMaxArgs; }
  const AnsiString& Description() const override { return FDescription; }
  const AnsiString& ArgTypes() const override { return FArgTypes; }
  const AnsiString& Alias() const override { return FAlias; }
  bool IsRoutine() const override { return true; }
  Integer Precedence() const { return FPrecedence; }

 private:
  TFunction(std::string_view AName, std::string_view AAlias, std::string_view AArgTypes,
            Integer AMinArgs, TExprValueType AResultType, TExprRoutine ARoutine,
            std::string_view ADescription, bool AIsOperator, Integer APrecedence);

  bool FIsOperator;
  Integer FPrecedence;
  Integer FMinArgs;
  Integer FMaxArgs;
  AnsiString FDescription;
  AnsiString FArgTypes;
  AnsiString FAlias;
  TExprValueType FResultType;
};

// --- Word lists --------------------------------------------------------------

// Words of one alias in alias order; never frees its items.
class TExpressShortList : public TSortedCollection {
  VP_CLASS(TExpressShortList, TSortedCollection)
 public:
  Integer CompareKeys(const void* AKey1, const void* AKey2) override;
  const void* KeyOfItem(void* AItem) override;
  void DisposeItem(void* AItem) override {}
};

// Words in name order (ASCII case folded; a word goes before the words of
// its name already there), with a second order by alias.  Each list counts
// itself among a word's holders; the last holder to let a word go frees it.
class TExpressList : public TSortedCollection {
  VP_CLASS(TExpressList, TSortedCollection)
 public:
  TExpressList();
  void BeforeDestruction() override;
  TExpressShortList* AliasList() const { return FAliasList; }

  Integer CompareKeys(const void* AKey1, const void* AKey2) override;
  // The key of a word is its name (a const AnsiString*).
  const void* KeyOfItem(void* AItem) override;
  void AddSorted(void* AItem) override;
  void DisposeItem(void* AItem) override;
  // Among the names, then among the aliases; the index is that of the first
  // word of the name (or of the aliased word in name order).
  bool FindKey(const void* AKey, Integer& AIndex) override;
  TExprWord* Word(Integer AIndex) const { return static_cast<TExprWord*>(Items(AIndex)); }
  // The first word of the name or alias, ignoring ASCII case; nil when none.
  TExprWord* Find(std::string_view AName);

 private:
  TExpressShortList* FAliasList;
};

// The token sequence of one compilation; never frees its items.
class TExprCollection : public TNoOwnerCollection {
  VP_CLASS(TExprCollection, TNoOwnerCollection)
 public:
  TExprWord* Word(Integer AIndex) const { return static_cast<TExprWord*>(Items(AIndex)); }
  // EParserException "Unequal brackets" when '(' and ')' do not balance.
  void CheckBrackets() const;
};

// Compares two names with the letters a..z folded to A..Z: the difference of
// the first differing folded bytes, 0 when equal.
Integer CompareWordNames(std::string_view A, std::string_view B);

// The value routines of constants and variables.
namespace ExprValue {
void FloatCopy(TExprNode* ANode);      // also date-times
void LargeIntCopy(TExprNode* ANode);
void IntegerCopy(TExprNode* ANode);
void BooleanCopy(TExprNode* ANode);
void StringConstant(TExprNode* ANode);   // also decimals
void StringVariable(TExprNode* ANode);   // also decimals
void DateTimeCopy(TExprNode* ANode);
}  // namespace ExprValue
