// The expression parser (recursive descent over expression, simple
// expression, term and factor, and the set constructor), constant folding,
// the designator with calls, indexes and type casts, and the type rules
// (compatibility and result types of operators).
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "core/vpCompil_compiler.h"

namespace {

// Real literals always read with a period, whatever the process settings.
const TFormatSettings& LiteralSettings() {
  // The lambda runs once, on first use, and copies the default settings with the separator
  // replaced. A later change to the default settings therefore does not reach literals.
  static const TFormatSettings settings = [] {
    TFormatSettings s = DefaultFormatSettings();
    s.DecimalSeparator = '.';
    return s;
  }();
  return settings;
}

// Operators of the loosest arithmetic level, read by the loop in ParseSimpleExpression. Or and xor
// sit here beside plus and minus, so "a or b and c" groups as a or (b and c).
bool IsSimpleOperator(Integer AKind) {
  return AKind == tokPlus || AKind == tokMinus || AKind == tokOr || AKind == tokXor;
}

// Operators that bind tighter than plus, read by the loop in ParseTerm. As and belongs here and
// relations bind loosest, "a = 1 and b = 2" takes "1 and b" as the right side of the first
// relation, so joined comparisons need parentheses.
bool IsTermOperator(Integer AKind) {
  return AKind == tokStar || AKind == tokSlash || AKind == tokDiv || AKind == tokMod ||
         AKind == tokAnd || AKind == tokShl || AKind == tokShr;
}

// MakeBinary also uses this test: a relation is not folded, and it gets Boolean as its type even
// after a type error. The as operator is not listed, because its right side is a type name, which
// ParseExpression reads apart.
bool IsRelation(Integer AKind) {
  return AKind == tokEqual || AKind == tokNotEqual || AKind == tokGreater ||
         AKind == tokGreaterEqual || AKind == tokLess || AKind == tokLessEqual || AKind == tokIn ||
         AKind == tokIs;
}

// The node class of a binary operator.  The set forms are chosen by the left
// operand's type; and, or and xor are bitwise on integers.
TExpression* NewBinaryNode(TVpCompiler* C, Integer AOp, TIdentObject* ALeft) {
  // Looking at the left operand alone is enough for and, or and xor, because OperationType accepts
  // them just for two integers or two Booleans. The node is built before MakeBinary acts on a type
  // error, so this must cope with operands that do not fit.
  bool set = ALeft->BaseType() == btSet;
  bool integer = ALeft->BaseType() == btInt;
  switch (AOp) {
    case tokPlus:
      // The cast gives both arms of the conditional a common pointer type, without which two
      // different node classes cannot stand in one conditional expression.
      return set ? static_cast<TExpression*>(new TSetAddExpression(C)) : new TAddExpression(C);
    case tokMinus:
      return set ? static_cast<TExpression*>(new TSetSubExpression(C)) : new TSubExpression(C);
    case tokStar:
      return set ? static_cast<TExpression*>(new TSetMulExpression(C)) : new TMulExpression(C);
    case tokSlash:
      return new TDivExpression(C);
    case tokDiv:
      return new TDivIExpression(C);
    case tokMod:
      return new TModExpression(C);
    case tokOr:
      return integer ? static_cast<TExpression*>(new TBitwiseOrExpression(C)) : new TLogicOrExpression(C);
    case tokXor:
      return integer ? static_cast<TExpression*>(new TBitwiseXorExpression(C)) : new TLogicXorExpression(C);
    case tokAnd:
      return integer ? static_cast<TExpression*>(new TBitwiseAndExpression(C)) : new TLogicAndExpression(C);
    case tokShl:
      return new TShlExpression(C);
    case tokShr:
      return new TShrExpression(C);
    case tokEqual:
      return set ? static_cast<TExpression*>(new TSetEqualExpression(C)) : new TEqualExpression(C);
    case tokNotEqual:
      return set ? static_cast<TExpression*>(new TSetNotEqualExpression(C)) : new TNotEqualExpression(C);
    case tokGreaterEqual:
      return set ? static_cast<TExpression*>(new TSetGreatEqualExpression(C)) : new TGreatEqualExpression(C);
    case tokLessEqual:
      return set ? static_cast<TExpression*>(new TSetLessEqualExpression(C)) : new TLessEqualExpression(C);
    // Greater and less have no set form. For a set on the left OperationType gives no type, and
    // MakeBinary then reports the operands as incompatible.
    case tokGreater:
      return new TGreatExpression(C);
    case tokLess:
      return new TLessExpression(C);
    case tokIn:
      return new TInExpression(C);
    // Whatever has no case of its own ends here as an is test, so a new operator token needs a
    // case above as well as an entry in one of the three operator tests.
    default:  // tokIs
      return new TIsExpression(C);
  }
}

}  // namespace

// Both types and the scope may be null: a missing type prints as an empty name, and without a
// scope the message is filed under a fixed unit name.
void TVpCompiler::ReportIncompatible(TVpCustomProc* AScope, TVpType* ALeft, TVpType* ARight) {
  Error(AScope ? AScope->UnitName.str() : AnsiString("External Error"), ecIncompatibleTypes,
        (ALeft ? ALeft->Name : AnsiString()) + ", " + (ARight ? ARight->Name : AnsiString()));
}

// A node to go on with after a syntax error. Its Variant type keeps later type checks from piling
// further errors on the first one in most operators, and as a variable it is not folded as a
// constant.
TIdentObject* TVpCompiler::AddTemp(TVpCustomProc* AScope) {
  auto* temp = new TIdentObject(this);
  temp->SetOwnerProc(AScope);
  temp->SetType(VariantType);
  temp->ReadOnly = true;
  temp->Kind = ikVariable;
  return temp;
}

// AMake runs only when the key is new. Whatever makes two literals differ must therefore be part
// of the kind, type or text, and a caller that wants a changed literal has to build a new node
// instead of altering the shared one.
TIdentObject* TVpCompiler::SharedLiteral(Integer AKind, TVpType* AType, std::string_view AText,
                                         const std::function<TIdentObject*()>& AMake) {
  // Literals are constants that nothing changes: one node serves every
  // literal of the same kind, type and text.
  AnsiString key = std::to_string(AKind) + ':' + std::to_string(reinterpret_cast<std::uintptr_t>(AType)) + ':';
  key += AText;
  // One call both searches and reserves: a new key gets an empty slot, which the next line fills,
  // and a known key leaves the stored node as it is.
  auto [it, added] = FLiterals.try_emplace(std::move(key), nullptr);
  if (added) it->second = AMake();
  return it->second;
}

namespace {
// The Currency value (scaled by 10 000) of a real literal's text read
// exactly, past four decimals rounded half to even; false for a value
// beyond the range of Currency.
bool LiteralCurrency(std::string_view AText, bool ANegative, Int64& AScaled) {
  // The significant digits are collected as text, and exponent tells how far they must be shifted
  // to count ten-thousandths. For "12.345" the digits are 12345 and the exponent is 4 - 3 = 1,
  // which gives 123450, that is 12.3450.
  std::string digits;
  Integer exponent = 4;  // the scale
  std::size_t i = 0;
  bool point = false;
  for (; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c >= '0' && c <= '9') {
      // Leading zeros are not stored, but those behind the point still lower the exponent. "0.05"
      // leaves the digit 5 and the exponent 4 - 2 = 2, so the value is 500, that is 0.0500.
      if (!digits.empty() || c != '0') digits += c;
      if (point) --exponent;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (i < AText.size()) {
    // Text that goes on with something other than an exponent is no plain real number. The false
    // result makes the callers keep the node they had.
    if (AText[i] != 'e' && AText[i] != 'E') return false;
    Integer e = 0;
    std::string_view rest = AText.substr(i + 1);
    // std::from_chars accepts a minus sign but not a plus sign, so the plus is taken off first.
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), e);
    // The exponent must use up the whole rest of the text. Its bound of 100 either way also keeps
    // the scaling loop below short.
    if (error != std::errc() || end != rest.data() + rest.size() || e > 100 || e < -100) return false;
    exponent += e;
  }
  // The value is digits * 10^exponent.
  const std::size_t kept = exponent >= 0 ? digits.size()
                           : digits.size() > static_cast<std::size_t>(-exponent)
                               ? digits.size() - static_cast<std::size_t>(-exponent)
                               : 0;
  // The negative side reaches one further than the positive one, to 2^63. The sum is kept in 128
  // bits because a value within the limit times ten still fits there, so each step can be compared
  // after it is made.
  const unsigned __int128 limit = ANegative ? (unsigned __int128)1 << 63 : ((unsigned __int128)1 << 63) - 1;
  unsigned __int128 v = 0;
  // With a negative exponent the last digits are left out here and used for rounding below.
  // "1.23456" has the digits 123456 and the exponent -1, so 12345 is kept and the 6 is dropped,
  // which rounds it to 12346.
  for (std::size_t k = 0; k < kept; ++k)
    if ((v = v * 10 + static_cast<unsigned>(digits[k] - '0')) > limit) return false;
  for (Integer k = 0; k < exponent; ++k)
    if (v != 0 && (v *= 10) > limit) return false;
  if (exponent < 0 && !digits.empty()) {
    // The dropped digits (after as many zeros as the text's point leaves
    // before them): above a half, a half (then to even) or below.
    const std::string_view dropped = std::string_view(digits).substr(kept);
    // If more places are dropped than there are digits, zeros stand in front of them and the value
    // is below a half. "0.000004" has the digit 4 and the exponent -2, so the first dropped digit
    // counts as 0 and the result stays 0.
    const bool zeros = static_cast<std::size_t>(-exponent) > dropped.size();
    const char first = zeros ? '0' : dropped[0];
    // Non-zero digits behind a leading 5 put the value above a half. "0.000051" drops 5 and then 1
    // and becomes 1, while "0.00005" is exactly a half and goes to the even 0.
    const bool more = (zeros ? dropped : dropped.substr(1)).find_first_not_of('0') != std::string_view::npos;
    // At exactly a half the lowest bit decides: "0.00015" keeps 1, which is odd, and becomes 2.
    if (first > '5' || (first == '5' && (more || (v & 1)))) ++v;
    // Rounding up can step over the limit that the digits themselves respected, so it is tested
    // again.
    if (v > limit) return false;
  }
  // The sign is applied in unsigned arithmetic before narrowing, because 2^63 has no positive
  // Int64 form that could be negated afterwards.
  AScaled = ANegative ? static_cast<Int64>(0 - v) : static_cast<Int64>(v);
  return true;
}
}  // namespace

namespace {
// AValue without its minus sign, if it has one (ANegative then true).
TIdentObject* WithoutMinus(TIdentObject* AValue, bool& ANegative) {
  // ParseFactor leaves a minus before a constant as a node instead of folding it, so "-1.5"
  // arrives as a minus over the literal 1.5. One level is taken off here; the result may be null
  // if the minus has no operand, which the callers test.
  ANegative = AValue->ClassType() == TAdaptiveMinusExpression::StaticClass();
  return ANegative ? static_cast<TSimpleExpression*>(AValue)->Operand : AValue;
}
}  // namespace

// Gives a new Currency constant for a real literal, with or without a minus, and returns AValue
// itself when it is something else or out of range, so a caller can compare pointers to see what
// happened. The digits come from the literal's Name, which must therefore stay its source text. A
// new node is needed because the old one may be shared by SharedLiteral.
TIdentObject* TVpCompiler::CurrencyLiteral(TIdentObject* AValue) {
  bool negative;
  TIdentObject* literal = WithoutMinus(AValue, negative);
  if (!literal || !literal->IsLiteral || literal->Kind != ikConst || literal->BaseType() != btFloat) return AValue;
  Int64 scaled;
  if (!LiteralCurrency(literal->Name, negative, scaled)) return AValue;
  TVpType* type = Types->Find("Currency", 0);
  return MakeLiteral(new TIdentObject(this), Currency{scaled}, type, (negative ? "-" : "") + literal->Name);
}

// Prepares one side of Currency arithmetic or of a Currency comparison. A literal is read from its
// text; another real constant, such as a named or folded one, has just its double left, which is
// scaled and rounded to a whole number of ten-thousandths. What is not constant passes through
// unchanged.
TIdentObject* TVpCompiler::CurrencyOperand(TIdentObject* AValue) {
  TIdentObject* literal = CurrencyLiteral(AValue);
  if (literal != AValue) return literal;
  bool negative;
  TIdentObject* constant = WithoutMinus(AValue, negative);
  // Constants that already are Currency need no change, and one whose value is not held as a
  // double cannot be read with RawDouble below.
  if (!constant || constant->Kind != ikConst || constant->BaseType() != btFloat || IsCurrencyType(constant->ValueType) ||
      constant->Value.VType() != varDouble)
    return AValue;
  const long double scaled =
      std::nearbyint(static_cast<long double>(constant->Value.RawDouble()) * Currency::Scale) * (negative ? -1 : 1);
  // The test is written as a negation so that a NaN, which fails both comparisons, is turned away
  // too. Converting a value outside these bounds to Int64 would be undefined.
  if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) return AValue;
  return MakeLiteral(new TIdentObject(this), Currency{static_cast<Int64>(scaled)}, Types->Find("Currency", 0),
                     AValue->Name);
}

// Fills a node made by the caller, who thereby picks its class, and returns it. The constant kind
// is what lets MakeBinary fold the node and ParseSetElement evaluate it at compile time; IsLiteral
// tells CurrencyLiteral that the name of a real constant is its text.
TIdentObject* TVpCompiler::MakeLiteral(TIdentObject* ANode, const Variant& AValue, TVpType* AType,
                                       std::string_view AName) {
  ANode->SetName(AName);
  ANode->SetValue(AValue);
  ANode->SetType(AType);
  ANode->Kind = ikConst;
  ANode->ReadOnly = true;
  ANode->IsLiteral = true;
  return ANode;
}

// --- Operators ------------------------------------------------------------------------------

namespace {
// The platform also has the routine for a Currency (a host routine marked so).
bool HasCurrencyOverload(TVpCustomProc* AProc) {
  // A script routine, or no routine, gives a null cast and so answers false.
  auto* host = dynamic_cast<TExternalMethod*>(AProc);
  return host && host->CurrencyOverload;
}

bool IsNumber(const TIdentObject* ANode) { return ANode->BaseType() == btInt || ANode->BaseType() == btFloat; }

// A relation of a Currency (or Currency expression) with a number.
bool CurrencyRelation(const TIdentObject* ALeft, const TIdentObject* ARight) {
  return IsNumber(ALeft) && IsNumber(ARight) && (IsCurrencyType(ALeft->ValueType) || IsCurrencyType(ARight->ValueType));
}
}  // namespace

// Builds the node of a binary operator, or its value when both sides are constant. The type is
// worked out from the operands as they were parsed, before they may be turned into Currency
// constants, and it stays null for operands that do not fit. AOperator is used just to place an
// error from folding.
TIdentObject* TVpCompiler::MakeBinary(Integer AOp, TIdentObject* ALeft, TIdentObject* ARight,
                                      TVpCustomProc* AScope, TSourcePlace AOperator) {
  TVpType* type = OperationType(ALeft->ValueType, ARight->ValueType, AOp);
  // Currency arithmetic: computed as a whole, a real literal in it read
  // exactly as a Currency.
  const bool currency =
      type && IsCurrencyType(type) && (AOp == tokPlus || AOp == tokMinus || AOp == tokStar || AOp == tokSlash);
  // A Currency compared with a number: both scaled as Currency arithmetic
  // takes them, a Currency expression not rounded.
  const bool currencyRelation = IsRelation(AOp) && AOp != tokIn && AOp != tokIs && CurrencyRelation(ALeft, ARight);
  // Both sides are converted before the node takes them. With a Currency variable C, "C * 0.1"
  // then multiplies by a Currency of 1000 ten-thousandths and not by the nearest double to 0.1.
  if (currency || currencyRelation) {
    ALeft = CurrencyOperand(ALeft);
    ARight = CurrencyOperand(ARight);
  }
  TExpression* node;
  if (currencyRelation) {
    // One node class serves the six comparisons and tells them apart by Op, unlike the other
    // relations, which have a class each.
    auto* relation = new TCurrencyCompareExpression(this);
    relation->Op = AOp;
    node = relation;
  } else {
    node = NewBinaryNode(this, AOp, ALeft);
  }
  node->Left = ALeft;
  node->Right = ARight;
  if (currency) node->SetCurrencyOp(AOp);
  bool relation = IsRelation(AOp);
  // Constants fold from the inside out: in "2 + 3 * 4" ParseTerm makes the constant 12, and the
  // plus then finds two constants and makes 14. Relations keep their node even between constants.
  if (!relation && ALeft->Kind == ikConst && ARight->Kind == ikConst) {
    // Folding: the node computes the value once, now.
    TIdentObject* folded =
        ALeft->BaseType() == btSet ? static_cast<TIdentObject*>(new TSetObject(this)) : new TIdentObject(this);
    // Operands that do not fit must not be evaluated. The result is an empty Variant constant
    // instead, so parsing goes on after the one report.
    if (!type) {
      ReportIncompatible(AScope, ALeft->ValueType, ARight->ValueType);
      folded->SetType(VariantType);
    } else {
      Variant value;
      // A node can raise while it is computed, just as it would at run time. Caught here, the
      // exception becomes a compile error at the operator if its place is known, and otherwise an
      // error placed by Error.
      try {
        node->Evaluate(value);
      } catch (const RaisedException& error) {
        // A division by zero, an overflow: the program does not compile.
        if (AOperator.Row >= 0)
          ReportAt(AScope->UnitName, error.Object()->Message(), AOperator.Col, AOperator.Row,
                   TVpCompilerMessage::mkError);
        else
          Error(AScope->UnitName, ecGivenText, error.Object()->Message());
        // Whatever the failed evaluation left in the value must not become the constant.
        value.Clear();
      }
      folded->SetType(type);
      folded->SetValue(value);
    }
    // As a constant the result can be folded again by the next operator of the chain.
    folded->Kind = ikConst;
    return folded;
  }
  // After the report the node still needs a type for the operators around it: Boolean for a
  // relation, since that is what one yields, and Variant for the rest.
  if (!type) {
    ReportIncompatible(AScope, ALeft->ValueType, ARight->ValueType);
    type = relation ? BooleanType : VariantType;
  }
  node->SetType(type);
  node->SetFloatTyped(type->BaseType == btFloat && !IsCurrencyType(type));
  return node;
}

// Reads one simple expression and at most one relation or one as. In "a < b < c" the second
// relation is left as the current token for the caller, which expects something else there.
// AAddress is handed down to the factors and asks for a routine's address instead of a call.
TIdentObject* TVpCompiler::ParseExpression(TVpCustomProc* AScope, bool AAddress) {
  TIdentObject* left = ParseSimpleExpression(AScope, AAddress);
  Integer op = TokKind();
  // In this language the assignment sign inside an expression compares, so it takes the same path
  // as tokEqual.
  if (MoLanguage == slPPlus && op == tokAssign) op = tokEqual;
  if (IsRelation(op)) {
    Next();
    TIdentObject* right = ParseSimpleExpression(AScope, AAddress);
    // No operator place is given, because it is used just for errors in folding and relations are
    // not folded.
    return MakeBinary(op, left, right, AScope);
  }
  if (op != tokAs) return left;
  Next();
  if (TokKind() != tokIdentifier) {
    Error(AScope->UnitName, ecTypeExpected, "");
    return left;
  }
  TVpType* type = FindType(Tok().Text, AScope, true);
  Next();
  // The cast is the same kind of node that ParseTypeCast makes for the T(x) form. Whether the
  // operand can be of that type is not checked here.
  auto* cast = new TSimpleExpression(this);
  cast->SetType(type);
  cast->SetName(type->Key);
  cast->Operand = left;
  return cast;
}

namespace {
// Every this many links of an operator chain the evaluation checks the
// stack (TStackGuard).
constexpr Integer kGuardedLinks = 64;

// A chain such as a + b + c nests to the left, so evaluating it goes as deep as it has operators.
// Wrapping the left side now and then spreads stack checks over that depth: 200 additions of
// variables get guards at links 64, 128 and 192. A constant needs none, since its chain is already
// folded away.
TIdentObject* GuardedLink(TVpCompiler* C, TIdentObject* ALeft, Integer ALinks) {
  if (ALinks % kGuardedLinks != 0 || ALeft->Kind == ikConst) return ALeft;
  auto* guard = new TStackGuard(C);
  guard->Operand = ALeft;
  // The guard must show the type of what it wraps, because MakeBinary picks the operation from it.
  guard->SetType(ALeft->ValueType);
  return guard;
}
}  // namespace

// The loop makes the operators group to the left: a - b - c becomes (a - b) - c. Reading them by
// recursion on the right would change the result.
TIdentObject* TVpCompiler::ParseSimpleExpression(TVpCustomProc* AScope, bool AAddress) {
  TIdentObject* left = ParseTerm(AScope, AAddress);
  for (Integer links = 1; IsSimpleOperator(TokKind()); ++links) {
    Integer op = TokKind();
    // The place has to be taken before Next, while the operator is still the current token.
    const TSourcePlace place = TokenPlace();
    Next();
    // C++ does not fix whether the guard or the right operand is made first. That does no harm,
    // because GuardedLink reads no tokens and ParseTerm does not touch left.
    left = MakeBinary(op, GuardedLink(this, left, links), ParseTerm(AScope, AAddress), AScope, place);
  }
  return left;
}

// Works like ParseSimpleExpression one level deeper. Since its operands are whole factors and its
// result is one operand there, 1 + 2 * 3 multiplies first.
TIdentObject* TVpCompiler::ParseTerm(TVpCustomProc* AScope, bool AAddress) {
  TIdentObject* left = ParseFactor(AScope, AAddress);
  for (Integer links = 1; IsTermOperator(TokKind()); ++links) {
    Integer op = TokKind();
    const TSourcePlace place = TokenPlace();
    Next();
    left = MakeBinary(op, GuardedLink(this, left, links), ParseFactor(AScope, AAddress), AScope, place);
  }
  return left;
}

TIdentObject* TVpCompiler::ParseFactor(TVpCustomProc* AScope, bool AAddress) {
  // Nested parentheses, index lists and argument lists all come back through this method, so one
  // check here bounds how deep a source text can drive the parser.
  vp_detail::CheckStackSpace();
  // An operand is read, also inside a statement's target.
  TTargetParse operand(this, false);
  // Only the first factor of a procedural place's value may be a routine
  // named as a value.
  TVpType* procWanted = std::exchange(FProcWanted, nullptr);
  bool inherited = false;
  if (TokKind() == tokInherited) {
    Next();
    inherited = true;
  }
  if (TokKind() == tokAt) {
    Next();
    // The inner call finds FProcWanted already emptied, so inside an address it is AAddress alone
    // that makes a routine's name a value.
    return ParseFactor(AScope, true);
  }
  if (TokKind() == tokNot) {
    // A run of not is counted rather than nested: three of them give one node and two give none.
    // Since the operand is a factor, "not a = b" negates a before it compares.
    Integer count = 0;
    for (; TokKind() == tokNot; Next()) ++count;
    TIdentObject* operand = ParseFactor(AScope, AAddress);
    if (count % 2 == 0) return operand;
    TSimpleExpression* node;
    // The operand's type decides between flipping bits and flipping a truth value. Other types are
    // reported and the bare operand is returned.
    if (operand->BaseType() == btInt) {
      node = new TBitwiseNotExpression(this);
    } else if (operand->BaseType() == btBool) {
      node = new TBoolNotExpression(this);
    } else {
      Error(AScope->UnitName, ecOperatorNotApplicable, "");
      return operand;
    }
    node->Operand = operand;
    node->SetType(operand->ValueType);
    return node;
  }
  if (TokKind() == tokPlus || TokKind() == tokMinus) {
    // A run of signs comes down to one minus or none, so "- - -x" is -x. The sign belongs to the
    // factor: -a * b is (-a) * b.
    bool negate = false;
    for (; TokKind() == tokPlus || TokKind() == tokMinus; Next())
      if (TokKind() == tokMinus) negate = !negate;
    TIdentObject* operand = ParseFactor(AScope, AAddress);
    if (!negate) return operand;
    auto* node = new TAdaptiveMinusExpression(this);
    node->Operand = operand;
    node->SetType(operand->ValueType);
    TmoBaseType b = operand->BaseType();
    // The node is returned even after this error, so that the rest of the expression can still be
    // parsed.
    if (b != btInt && b != btFloat && b != btVariant) Error(AScope->UnitName, ecOperatorNotApplicable, "");
    return node;
  }
  // This refers to the token that is current now. The cases below copy the text or kind they need
  // out of it before they call Next.
  const TTokenRec& t = Tok();
  switch (t.Kind) {
    case tokIdentifier:
      return ParseDesignatorName(AScope, AAddress, inherited, procWanted);
    case tokOpenParen: {
      Next();
      TIdentObject* inner = ParseExpression(AScope, AAddress);
      if (TokKind() == tokCloseParen) {
        Next();
        return inner;
      }
      // The inner expression is given up here, and the placeholder below the switch stands in for
      // the whole factor.
      Error(AScope->UnitName, ecCloseParenExpected, "");
      break;
    }
    case tokOpenBracket:
      return ParseSetConstructor(AScope);
    case tokInteger: {
      AnsiString text = t.Text;
      auto v = LiteralValue<Int64>(AScope->UnitName, [](const AnsiString& s) { return StrToInt64(s); });
      TIdentObject* literal = SharedLiteral(tokInteger, nullptr, text, [&] {
        // The size of the number picks its type: 2147483647 is an Integer and 2147483648 an Int64.
        // As the text settles this, the key needs no type.
        if (v >= INT32_MIN && v <= INT32_MAX)
          return MakeLiteral(new TIdentObject(this), static_cast<Integer>(v), IntegerType, text);
        return MakeLiteral(new TIdentObject(this), v, Int64Type, text);
      });
      Next();
      return literal;
    }
    case tokReal: {
      AnsiString text = t.Text;
      // The double is the literal's ordinary value. Its text is kept as the node's name, from
      // which CurrencyLiteral can read it exactly where a Currency is wanted.
      auto v = LiteralValue<double>(AScope->UnitName,
                                    [](const AnsiString& s) { return StrToFloat(s, LiteralSettings()); });
      TIdentObject* literal = SharedLiteral(tokReal, nullptr, text,
                                            [&] { return MakeLiteral(new TIdentObject(this), v, ExtendedType, text); });
      Next();
      return literal;
    }
    case tokString: {
      Variant text = AnsiString(t.Text);
      // String and character tokens that follow one another form one constant. The joined text
      // goes into the key, so the same string pieced together differently shares one node.
      for (Next(); TokKind() == tokString || TokKind() == tokChar; Next()) text.Append(Tok().Text);
      TVpType* type = FindType("String", AScope, true);
      return SharedLiteral(tokString, type, text.RawStr(),
                           [&] { return MakeLiteral(new TStringObject(this), text, type, "StrConst"); });
    }
    case tokChar: {
      AnsiString text = t.Text;
      Next();
      TVpType* type = FindType("char", AScope, true);
      return SharedLiteral(tokChar, type, text, [&] { return MakeLiteral(new TIdentObject(this), text, type, text); });
    }
    case tokNil: {
      Next();
      TVpType* type = FindType("pointer", AScope, true);
      return SharedLiteral(tokNil, type, "", [&] { return MakeLiteral(new TIdentObject(this), 0, type, "nil"); });
    }
    case tokTrue:
    case tokFalse: {
      bool v = t.Kind == tokTrue;
      // The token kind is the part of the key that keeps True and False apart.
      Integer kind = t.Kind;
      Next();
      return SharedLiteral(kind, BooleanType, "",
                           [&] { return MakeLiteral(new TIdentObject(this), v, BooleanType, v ? "True" : "False"); });
    }
    // No token is consumed on this path. A loop that reads items through ParseFactor must
    // therefore notice that nothing moved, as ParseArrayLiteral does by comparing positions.
    default:
      break;
  }
  // A missing factor: a placeholder; the caller reports what it expected.
  return AddTemp(AScope);
}

// --- Set constructors ---------------------------------------------------------------------

bool TVpCompiler::ParseSetElement(TVpCustomProc* AScope, TIdentObject*& AElement, Integer& AValue) {
  // A true result comes with the element's node and its value from 0 to 255, or -1 if it is known
  // only at run time. A false result leaves no node and no usable value. An element is a single
  // factor, so a sum has to stand in parentheses.
  AElement = ParseFactor(AScope, false);
  TmoBaseType b = AElement->BaseType();
  if (b != btChar && b != btInt && b != btEnum) {
    Error(AScope->UnitName, ecSetElementType, AElement->ValueType ? AElement->ValueType->Name : AnsiString());
    AElement = nullptr;
    return false;
  }
  if (AElement->Kind != ikConst) {
    AValue = -1;  // evaluated at run time
    return true;
  }
  Variant v;
  AElement->Evaluate(v);
  // The character's byte is taken as unsigned. A signed one would turn codes above 127 negative,
  // which the set constructor would read as a value not known yet.
  if (b == btChar) {
    AnsiString s = v.AsString();
    if (s.empty()) {
      AElement = nullptr;
      return false;
    }
    AValue = static_cast<unsigned char>(s[0]);
    return true;
  }
  // The value is read in 64 bits, so a large number is rejected instead of being cut down to one
  // that happens to lie within 0 to 255. Negative values end here too, under the same message.
  Int64 e = v.AsInt64();
  if (e < 0 || e > 255) {
    Error(AScope->UnitName, ecGivenText, "Значение не должно превышать 255");
    AElement = nullptr;
    return false;
  }
  AValue = static_cast<Integer>(e);
  return true;
}

TIdentObject* TVpCompiler::ParseSetConstructor(TVpCustomProc* AScope) {
  // Elements known now are set as bits in Folded, the others are queued in Dynamic as a pair of
  // nodes. For [1, 3..5, x] with a variable x, Folded holds 1, 3, 4 and 5, and Dynamic holds x
  // with no upper end.
  auto* set = new TSetConstructor(this);
  set->SetType(FindType("set", AScope, true));
  Next();
  while (TokKind() != tokCloseBracket && TokKind() != tokEOF) {
    TIdentObject* low;
    Integer lowValue;
    bool lowOk = ParseSetElement(AScope, low, lowValue);
    if (TokKind() == tokRange) {
      Next();
      TIdentObject* high;
      Integer highValue;
      bool highOk = ParseSetElement(AScope, high, highValue);
      if (lowOk && highOk) {
        // A range is expanded at once only if both ends are known. For [1..x] the upper value is
        // -1, so the pair of nodes is kept, including the constant lower end. A range such as 5..3
        // adds nothing.
        if (lowValue >= 0 && highValue >= 0) {
          for (Integer e = lowValue; e <= highValue; ++e) set->Folded.Include(e);
        } else {
          set->Dynamic.push_back({low, high});
        }
      }
    } else if (lowOk) {
      if (lowValue >= 0)
        set->Folded.Include(lowValue);
      else
        set->Dynamic.push_back({low, nullptr});
    }
    // Without a comma the list is over. Stopping here also ends the loop on a token that fits
    // nothing, which is then reported as a missing bracket.
    if (TokKind() != tokComma) break;
    Next();
  }
  if (TokKind() == tokCloseBracket)
    Next();
  else
    Error(AScope->UnitName, ecCloseBracketExpected, "");
  // Storage starts out with the constant elements. The copy has to come after the loop, when
  // Folded is complete.
  std::memcpy(set->Storage.Bits, set->Folded.Bits, sizeof set->Storage.Bits);
  return set;
}

// --- Designators ------------------------------------------------------------------------------

// The designator of a factor: a name and its selections.  The name is looked
// up in the with objects, then among the identifiers in scope, then among
// the types, and inside a method among the members of Self's class (from its
// parent after inherited).
TIdentObject* TVpCompiler::ParseDesignatorName(TVpCustomProc* AScope, bool AAddress, bool AInherited,
                                               TVpType* AProcType) {
  AnsiString name = Tok().Text;
  // After inherited inside a method the with objects are skipped, so that one of them cannot catch
  // a name meant for the parent class. Outside a method there is no parent class, and the name is
  // looked up as usual.
  TIdentObject* r = AInherited && AScope->OwnerType ? nullptr : ParseWithMember(AScope, AAddress);
  if (!r && AInherited && AScope->OwnerType) r = ParseSelfMember(AScope, AAddress, true);
  if (!r) {
    if (TIdentObject* found = FindIdent(name, Tok().Hash, AScope)) {
      // A routine named here can end as an address or as a call. The address branch must consume
      // the name itself, while MakeCall does so for the call.
      auto* proc = found->Kind == ikProc ? dynamic_cast<TVpCustomProc*>(found) : nullptr;
      // A routine that fits the procedural place it is given to is the value
      // there (a call needs its argument list).
      const bool value = proc && AProcType && PeekKind() != tokOpenParen && PeekKind() != tokDot &&
                         PeekKind() != tokOpenBracket && RoutineFits(proc, AProcType);
      if (proc && (AAddress || value)) {
        auto* address = new TAdresExpression(this);
        address->Value = ObjectToAddress(proc);
        // A nested routine's value takes the calls of the routines around
        // it that run, whose calls are marked from now on.
        if (proc->Enclosing() && proc->ClassType() == TMoProc::StaticClass()) {
          address->Nested = proc;
          for (TVpCustomProc* e = proc->Enclosing(); e; e = e->Enclosing()) e->NestedValues = true;
        }
        r = address;
        Next();
      } else if (proc) {
        // The call is built in spite of the error, so that the name and its arguments are consumed
        // and parsing goes on behind them.
        if (!proc->IsFunction) Error(AScope->UnitName, ecGivenText, "Ожидается вызов функции");
        r = MakeCall(AScope, proc, nullptr, AInherited);
      } else {
        r = found;
        Next();
      }
    } else if (TVpType* type = FindType(name, AScope, false)) {
      r = ParseTypeDesignator(AScope, type);
    } else if (AScope->OwnerType) {
      r = ParseSelfMember(AScope, AAddress, false);
    } else {
      Error(AScope->UnitName, ecUnknownIdentifier, name);
      // The unknown name becomes a Variant, so an index behind it still parses. The selectors
      // below are read for this node as for a known one.
      r = new TIdentObject(this);
      r->SetType(VariantType);
      Next();
    }
  }
  return ParseSelectors(AScope, r, AAddress, AProcType);
}

// Handles a type name in three forms: T.Member, the cast T(x) and T alone. With no object in the
// context, ParseMember accepts a property that needs no instance, a method or a constructor.
TIdentObject* TVpCompiler::ParseTypeDesignator(TVpCustomProc* AScope, TVpType* AType) {
  if (PeekKind() == tokDot) {
    // A member of the class itself, such as a constructor.
    Next();
    Next();
    TDesignator context{AScope, false, nullptr, false};
    return ParseMember(context, AType);
  }
  // This is noted beforehand because ParseTypeCast moves on through the tokens. It consumes the
  // type name only when a parenthesis follows; for a name alone that is left to the line after.
  bool parenthesised = PeekKind() == tokOpenParen;
  TIdentObject* cast = ParseTypeCast(AScope, AType, false);
  if (!parenthesised) Next();
  return cast;
}

TIdentObject* TVpCompiler::ParseWithMember(TVpCustomProc* AScope, bool AAddress) {
  const TTokenRec& t = Tok();
  // The targets are searched from the last one backwards, so the innermost with wins. A target
  // that does not know the name is passed over without an error, and a null result lets the caller
  // search elsewhere.
  for (auto it = WithTargets.rbegin(); it != WithTargets.rend(); ++it) {
    TIdentObject* object = *it;
    TVpType* type = object->ValueType;
    if (!type || !(type->FindMemberKey(NameLowerCase(t.Text), t.Hash, false) || PublishedProperty(type, t.Text)))
      continue;
    // No dot precedes the name here, which ParseRecordField allows for: it skips a dot only if
    // there is one.
    if (type->BaseType == btRecord) return ParseRecordField(object, AScope);
    if (type->BaseType == btClass) {
      TDesignator context{AScope, AAddress, object, false};
      return ParseMember(context, type);
    }
  }
  return nullptr;
}

// Works just in a routine that belongs to a class, which the callers test through OwnerType. If
// inherited finds no parent class, the null type leads ParseMember to report the name as unknown.
TIdentObject* TVpCompiler::ParseSelfMember(TVpCustomProc* AScope, bool AAddress, bool AInherited) {
  TIdentObject* self = AScope->SelfIdent;
  TVpType* type = self->ValueType;
  TDesignator context{AScope, AAddress, self, AInherited};
  return ParseMember(context, AInherited ? type->Parent : type);
}

TIdentObject* TVpCompiler::ParseSelectors(TVpCustomProc* AScope, TIdentObject* ANode, bool AAddress,
                                          TVpType* AProcType) {
  // Each round wraps the node read so far in one more selection, so for a.b[1].c the field b, the
  // element and the field c are built one on the other. The type is taken afresh each time, since
  // it decides what may follow.
  for (;;) {
    TmoBaseType base = ANode->BaseType();
    // A field or element of a procedural type holds a routine: with an
    // argument list it is called; without one it is the value where a
    // procedural value is wanted (and as an assignment's target) and called
    // anywhere else.
    if (base == btPointerProc && (ANode->Is<TFindClassVar>() || ANode->Is<TArrayExpression>())) {
      if (TokKind() == tokOpenParen) {
        ANode = MakeValueCall(AScope, ANode);
        continue;
      }
      // With neither arguments nor a further selection the routine value ends the designator,
      // either as the value itself or as a call without arguments.
      if (TokKind() != tokDot && TokKind() != tokOpenBracket) {
        const bool value = AAddress || AProcType || (FParsingTarget && IsAssignToken(TokKind()));
        return value ? ANode : MakeValueCall(AScope, ANode);
      }
    }
    if (TokKind() == tokOpenBracket && (base == btString || base == btArray || base == btVariant)) {
      ANode = ParseIndex(AScope, ANode);
      // ParseIndex stops on the closing bracket, which is passed here.
      Next();
      continue;
    }
    if (TokKind() != tokDot) return ANode;
    if (base == btRecord) {
      // The dot is handled differently by the three: the record and dispatch parsers skip it
      // themselves, while ParseMember expects to stand on the name.
      ANode = ParseRecordField(ANode, AScope);
    } else if (base == btDisp) {
      ANode = ParseDispatchChain(ANode, AScope);
    } else if (base == btClass) {
      Next();
      TDesignator context{AScope, AAddress, ANode, false, AProcType};
      ANode = ParseMember(context, ANode->ValueType);
    } else {
      Error(AScope->UnitName, ecSyntaxError, "");
      return ANode;
    }
  }
}

// Null means that the type is no class, has no host class behind it, or has no such published
// property, so callers can use the result as a plain test.
const TPropInfo* TVpCompiler::PublishedProperty(TVpType* AType, std::string_view AName) const {
  if (!AType || AType->BaseType != btClass || !AType->HostClass) return nullptr;
  return GetPropInfo(AType->HostClass, AName);
}

// The caller has already consumed the name. The node's script type is found through the name of
// the property's own type, and sets get a node class of their own.
TIdentObject* TVpCompiler::PublishedNode(TDesignator& AContext, const TPropInfo* AInfo, const AnsiString& AName) {
  TClassPropObject* node = AInfo->PropType()->Kind == tkSet ? new TClassSetProp(this) : new TClassPropObject(this);
  node->SetOwnerProc(AContext.Scope);
  node->SetName(AName);
  node->Operand = AContext.Object;
  node->PropInfo = AInfo;
  node->ReadOnly = !AInfo->IsWritable();
  node->SetType(FindType(AInfo->PropType()->Name, AContext.Scope, true));
  return node;
}

// Starts behind the property's name, on what should be the opening bracket. The node takes both
// getter and setter, because whether it is read or assigned depends on what follows.
TIdentObject* TVpCompiler::ParseIndexedProperty(TDesignator& AContext, TClassIndexedProp* AProp,
                                                const AnsiString& AName) {
  TVpCustomProc* scope = AContext.Scope;
  const AnsiString& unit = scope->UnitName;
  auto* node = new TIndexedPropCaller(this);
  node->SetOwnerProc(scope);
  node->SetName(AName);
  node->Operand = AContext.Object;
  node->Getter = AProp->Getter;
  node->Setter = AProp->Setter;
  node->ReadOnly = !AProp->Setter;
  node->SetType(AProp->ValueType);
  if (TokKind() != tokOpenBracket) {
    Error(unit, ecOpenBracketExpected, "");
    return node;
  }
  // The Next at the top of the loop skips the opening bracket in the first round and a comma in
  // later ones.
  do {
    Next();
    TIdentObject* index = ParseExpression(scope, false);
    std::size_t position = node->Indexes.size();
    node->Indexes.push_back(index);
    // Indexes beyond the declared ones have no type to be checked against. They are still read and
    // stored, so that the count below can reveal them.
    if (position < AProp->IndexTypes.size() &&
        !TypesCompatible(AProp->IndexTypes[position], index->ValueType, tokAssign))
      ReportIncompatible(scope, index->ValueType, AProp->IndexTypes[position]);
  } while (TokKind() == tokComma);
  if (TokKind() != tokCloseBracket) {
    Error(unit, ecCloseBracketExpected, "");
    return node;
  }
  if (node->Indexes.size() != AProp->IndexTypes.size()) Error(unit, ecGivenText, "Неверное количество индексов");
  // The bracket must be passed before the test below, which looks at the token behind it to see
  // whether the property is read.
  Next();
  // Without a getter the property can only be the target of an assignment:
  // the last member of a statement's target (the statement checks its form).
  bool read = !FParsingTarget || TokKind() == tokDot || TokKind() == tokOpenBracket;
  if (!node->Getter && read) Error(unit, ecWriteOnlyProperty, AName);
  return node;
}

TIdentObject* TVpCompiler::MemberNode(TDesignator& AContext, TIdentObject* AMember, const AnsiString& AName) {
  TIdentObject* object = AContext.Object;
  if (auto* published = dynamic_cast<TClassPublishedProp*>(AMember))
    return PublishedNode(AContext, published->PropInfo, AName);
  if (auto* indexed = dynamic_cast<TClassIndexedProp*>(AMember)) return ParseIndexedProperty(AContext, indexed, AName);
  TSimpleExpression* node;
  switch (AMember->Kind) {
    case ikComponent:
      node = new TFindComponent(this);
      node->Kind = ikComponent;
      break;
    case ikField:
      // Record fields and class fields are read by different nodes, and the record's node is
      // filled through the class one's type a few lines on.
      if (IsScriptRecordType(object->ValueType))
        node = new TFindRecordVar(this);
      else
        node = new TFindClassVar(this);
      // The field takes over the kind of its object. ParseCallArgs refuses nodes and constants for
      // var parameters, so a field of a variable can be passed by reference and a field of a
      // constant cannot.
      node->Kind = object->Kind;
      // ParseIndex goes through the declaration to find the element type and number of dimensions
      // of a field that is an array.
      static_cast<TFindClassVar*>(node)->Declaration = AMember;
      break;
    case ikScriptProp: {
      auto* property = new TClassProperty(this);
      property->Prop = static_cast<TScriptProp*>(AMember);
      property->Kind = object->Kind;
      property->ReadOnly = AMember->ReadOnly;
      node = property;
      break;
    }
    case ikHostProp: {
      auto* member = static_cast<TClassPublicProp*>(AMember);
      auto* property = new TClassCallProp(this);
      property->Getter = member->Getter;
      property->Setter = member->Setter;
      property->ReadOnly = !member->Setter;
      // A property marked this way is the one case in which ParseMember lets a member through
      // without an object, so the operand set below may be null.
      property->NoInstance = member->NoInstance;
      property->SetOwnerProc(AContext.Scope);
      property->Operand = object;
      property->SetName(AName);
      property->SetType(AMember->ValueType);
      return property;
    }
    default:
      // A member of another kind stands for itself and is not tied to the object.
      return AMember;
  }
  node->Operand = object;
  node->SetName(AMember->Name);
  node->SetType(AMember->ValueType);
  return node;
}

// Starts on the member's name and consumes it, with its indexes or arguments. The search goes from
// published properties to fields and properties and then to methods. The type is given apart from
// the object because after inherited it is the parent's, and for T.Member there is no object at
// all.
TIdentObject* TVpCompiler::ParseMember(TDesignator& AContext, TVpType* AType) {
  TVpCustomProc* scope = AContext.Scope;
  if (TokKind() != tokIdentifier) {
    Error(scope->UnitName, ecIdentifierExpected, "");
    TIdentObject* placeholder = AddTemp(scope);
    scope->AddImplicitVar(placeholder);
    return placeholder;
  }
  AnsiString name = Tok().Text;
  Cardinal hash = Tok().Hash;
  // A published property of the host class comes before script members.
  if (AContext.Object)
    if (const TPropInfo* info = PublishedProperty(AType, name)) {
      Next();
      return PublishedNode(AContext, info, name);
    }
  TIdentObject* member = FindMemberVar(name, hash, AType, scope);
  auto* hostProp = dynamic_cast<TClassPublicProp*>(member);
  // A field found without an object does not get in here. The method search below is then skipped
  // as well, because a member was found, and the name ends in the error at the bottom.
  if (member && (AContext.Object || (hostProp && hostProp->NoInstance))) {
    Next();
    return MemberNode(AContext, member, name);
  }
  if (!member) {
    if (TVpCustomProc* method = FindMemberMethod(name, hash, AType, scope)) {
      // A method of an object given to a procedural place without arguments
      // is the method bound to the object, as its address is.
      const bool value = AContext.ProcType && AContext.Object && PeekKind() != tokOpenParen &&
                         PeekKind() != tokDot && PeekKind() != tokOpenBracket &&
                         RoutineFits(method, AContext.ProcType);
      if (AContext.Address || value) {
        auto* address = new TAdresExpression(this);
        address->Value = ObjectToAddress(method);
        // The object is kept beside the method, so that a later call runs on it.
        address->InstanceExpr = AContext.Object;
        Next();
        return address;
      }
      // Named through a class, the class name routines can be answered from the type. For other
      // methods this returns null without moving, and the ordinary call follows.
      if (!AContext.Object && !method->IsConstructor)
        if (TIdentObject* named = ParseClassNameOfType(scope, method, AType)) return named;
      TIdentObject* call = MakeCall(scope, method, AContext.Object, AContext.Inherited);
      // The constructor may come from an ancestor, but called as T.Create it makes a T, so the
      // call gets the type named in the source. After inherited MakeCall has already set the
      // calling class.
      if (method->IsConstructor && !AContext.Inherited) call->ValueType = AType;
      return call;
    }
  }
  // Unknown, or a field named through its class instead of an instance.
  Error(scope->UnitName, ecUnknownIdentifier, name);
  Next();
  auto* placeholder = new TIdentObject(this);
  placeholder->SetType(VariantType);
  scope->AddImplicitVar(placeholder);
  return placeholder;
}

// Answers ClassName and ClassNameIs, under their English or Russian names, for a class instead of
// an object. It returns null for other routines and has then consumed nothing, which lets
// ParseMember build a normal call.
TIdentObject* TVpCompiler::ParseClassNameOfType(TVpCustomProc* AScope, TVpCustomProc* AMethod, TVpType* AType) {
  auto* host = dynamic_cast<TExternalMethod*>(AMethod);
  if (!host) return nullptr;
  const bool is = host->Key == "classnameis" || host->Key == "имяклассаесть";
  if (!is && host->Key != "classname" && host->Key != "имякласса") return nullptr;
  // A script class answers its own name, a host class its platform name, as
  // their objects do.
  AnsiString name = !AType->IsScriptClass && AType->HostClass ? AnsiString(AType->HostClass->ClassName) : AType->Name;
  const AnsiString& unit = AScope->UnitName;
  Next();
  if (!is) {
    // An empty pair of parentheses means the same as none and is skipped. Anything else in
    // parentheses stays for the caller.
    if (TokKind() == tokOpenParen && PeekKind() == tokCloseParen) {
      Next();
      Next();
    }
    TVpType* type = FindType("String", AScope, true);
    // The name is a constant, so MakeBinary can fold it into a longer string.
    return MakeLiteral(new TStringObject(this), name, type, "StrConst");
  }
  auto* test = new TClassNameIsExpression(this);
  test->SetOwnerProc(AScope);
  test->SetName(AMethod->Name);
  test->SetType(BooleanType);
  test->ClassName = name;
  if (TokKind() != tokOpenParen) {
    Error(unit, ecOpenParenExpected, "");
    // The node gets an operand even after the error, so that it is complete for whoever handles it
    // next.
    test->Operand = MakeLiteral(new TStringObject(this), AnsiString(), FindType("String", AScope, true), "StrConst");
    return test;
  }
  Next();
  test->Operand = ParseExpression(AScope, false);
  if (TokKind() == tokCloseParen)
    Next();
  else
    Error(unit, ecCloseParenExpected, "");
  return test;
}

// Reads a whole chain of late-bound members at once. The names are not looked up, since nothing is
// declared for them here. In a.B.C(1) the node for C has the node for B as its operand, and that
// one has a. Each result is again a dispatch value, so the next dot continues the loop.
TIdentObject* TVpCompiler::ParseDispatchChain(TIdentObject* AObject, TVpCustomProc* AScope) {
  const AnsiString& unit = AScope->UnitName;
  TIdentObject* node = AObject;
  while (TokKind() == tokDot) {
    Next();
    auto* member = new TDispExpression(this);
    member->SetOwnerProc(AScope);
    member->SetType(DispatchType);
    member->Operand = node;
    node = member;
    if (TokKind() != tokIdentifier) {
      Error(unit, ecIdentifierExpected, "");
      return node;
    }
    member->SetName(Tok().Text);
    Next();
    if (TokKind() != tokOpenParen) continue;
    // The empty list needs this case of its own, because the loop below reads an expression before
    // it looks for the end.
    if (PeekKind() == tokCloseParen) {
      Next();
      Next();
      continue;
    }
    do {
      Next();
      member->AddArg(ParseExpression(AScope, false));
    } while (TokKind() == tokComma);
    if (TokKind() == tokCloseParen)
      Next();
    else
      Error(unit, ecCloseParenExpected, "");
  }
  return node;
}

namespace {
// Members of AType and its ancestors of one sort (procedures or not) that
// the scope may see: private ones from the class's own methods, protected
// ones also from methods of a class the type descends from.
TIdentObject* FindVisibleMember(TVpCompiler* C, std::string_view AName, Cardinal AHash, TVpType* AType,
                                TVpCustomProc* AScope, bool AMethods) {
  if (!AType || AType->BaseType != btClass) return nullptr;
  // Access is a lower bound compared by number, so the visibility constants must rise from private
  // over protected to public. Code outside a class starts at public.
  Integer access = visPublic;
  if (TVpType* own = AScope ? AScope->OwnerType : nullptr) {
    // For the scope's own class the bound stays at private for the whole walk up the ancestors.
    if (AType == own)
      access = visPrivate;
    else if (C->ScriptClassInherits(own, AType))
      access = visProtected;
  }
  TNameKey name(AName, AHash);
  for (TVpType* t = AType; t; t = t->Parent) {
    TIdentObject* m = t->Members.FindKey(name.Key, name.Hash);
    // A member of the other sort does not end the search, and neither does one the scope may not
    // see: the walk goes on and may find a visible member of that name in an ancestor.
    if (!m || (m->Kind == ikProc) != AMethods) continue;
    // A member without a stated visibility counts as public.
    Integer visibility = m->Visibility == visDefault ? visPublic : m->Visibility;
    if (visibility >= access) return m;
  }
  return nullptr;
}
}  // namespace

// Finding a field or property also marks it as used; a method found by FindMemberMethod is not
// marked.
TIdentObject* TVpCompiler::FindMemberVar(std::string_view AName, Cardinal AHash, TVpType* AType,
                                         TVpCustomProc* AScope) {
  TIdentObject* member = FindVisibleMember(this, AName, AHash, AType, AScope, false);
  if (member) member->Used = true;
  return member;
}

TVpCustomProc* TVpCompiler::FindMemberMethod(std::string_view AName, Cardinal AHash, TVpType* AType,
                                             TVpCustomProc* AScope) {
  // The cast rests on the search for methods returning only members of the procedure kind.
  return static_cast<TVpCustomProc*>(FindVisibleMember(this, AName, AHash, AType, AScope, true));
}

// Builds the call of the host class's Create on the constructor's own Self, or returns null where
// there is nothing to call: no class, a record, a host class, or no visible constructor named
// Create. The node is put together by hand because MakeCall would read tokens, and there are none
// for this call.
TIdentObject* TVpCompiler::MakeImplicitConstruction(TMoProc* AConstructor) {
  TVpType* host = AConstructor->OwnerType;
  if (!host || !host->IsScriptClass || host->IsRecord) return nullptr;
  while (host && host->IsScriptClass) host = host->Parent;
  TVpCustomProc* create = host ? FindMemberMethod("Create", 0, host, AConstructor) : nullptr;
  if (!create || !create->IsConstructor) return nullptr;
  auto* call = new TConstrCaller(this);
  call->DeclaringType = create->ValueType;
  call->SetName("Call_create");
  call->InstanceExpr = AConstructor->SelfIdent;
  call->Callee = create;
  call->OwnerProc = AConstructor;
  call->Inherited = true;
  call->SetType(AConstructor->OwnerType);
  // Nothing in the source supplies arguments, so each parameter gets a nil: a Variant constant of
  // zero.
  for (Integer i = 0; i < create->ParamCount(); ++i) {
    auto* nil = new TIdentObject(this);
    nil->SetName("nil");
    nil->SetType(VariantType);
    nil->Value = Int64(0);
    nil->Kind = ikConst;
    nil->IsLiteral = true;
    nil->SetOwnerProc(AConstructor);
    call->Args.push_back(nil);
  }
  return call;
}

// Accepts a current token that is the dot or the name. After an error the record itself is
// returned, so the caller has a node to go on with; an unknown name is consumed, while a token
// that is no name stays.
TIdentObject* TVpCompiler::ParseRecordField(TIdentObject* ARecord, TVpCustomProc* AScope) {
  if (TokKind() == tokDot) Next();
  if (TokKind() != tokIdentifier) {
    Error(AScope->UnitName, ecIdentifierExpected, "");
    return ARecord;
  }
  TIdentObject* member = ARecord->ValueType->Members.Find(Tok().Text, Tok().Hash);
  TIdentObject* result = ARecord;
  if (auto* field = dynamic_cast<TClassPublicProp*>(member)) {
    auto* node = new TRecFieldObject(this);
    node->Kind = field->Kind;
    node->SetName(ARecord->Name + "." + field->Name);
    node->Target = ARecord;
    node->Getter = field->Getter;
    node->Setter = field->Setter;
    node->ReadOnly = field->ReadOnly;
    node->SetType(field->ValueType);
    result = node;
  } else {
    Error(AScope->UnitName, ecUnknownIdentifier, Tok().Text);
  }
  Next();
  return result;
}

// The current token must be the routine's name, which is consumed here together with the
// arguments. Callers that already stand behind the name, such as MakeValueCall, build their node
// themselves.
TIdentObject* TVpCompiler::MakeCall(TVpCustomProc* AScope, TVpCustomProc* AProc, TIdentObject* AInstance,
                                    bool AInherited) {
  TProcCaller* call;
  if (AProc->IsConstructor) {
    auto* constructor = new TConstrCaller(this);
    constructor->DeclaringType = AProc->ValueType;
    call = constructor;
  } else {
    call = new TProcCaller(this);
  }
  call->SetName("Call_" + AProc->Key);
  call->InstanceExpr = AInstance;
  call->Callee = AProc;
  call->OwnerProc = AScope;
  call->Inherited = AInherited;
  if (AInherited && AProc->IsConstructor)
    if (auto* constructor = dynamic_cast<TMoProc*>(AScope); constructor && constructor->IsConstructor)
      constructor->CallsInheritedConstructor = true;
  // An inherited constructor makes an instance of the class whose
  // constructor calls it.
  auto* pointer = dynamic_cast<TPointerProc*>(AProc);
  // A procedural variable yields what the routine type behind it declares, so the type comes from
  // its Template. A routine with no result type gives Variant below.
  TVpType* type = AInherited && AProc->IsConstructor        ? AScope->ValueType
                  : pointer && pointer->Template ? pointer->Template->ValueType
                                                 : AProc->ValueType;
  call->SetType(type ? type : VariantType);
  Next();
  // The parenthesis is noted before ParseCallArgs consumes it, so that arguments given to a
  // routine without parameters can be reported as such.
  bool open = TokKind() == tokOpenParen;
  ParseCallArgs(AScope, AProc, call->Args);
  if (open && AProc->ParamCount() == 0 && !call->Args.empty()) Error(AScope->UnitName, ecNoParams, "");
  return call;
}

// Reads an optional argument list and checks it against the parameters. A missing list is no error
// in itself, as the count check at the end still runs. Type and count errors are reported but do
// not make the result false; that is kept for an argument that could not be read and for a missing
// parenthesis.
bool TVpCompiler::ParseCallArgs(TVpCustomProc* AScope, TVpCustomProc* AProc,
                                std::vector<TIdentObject*>& AArgs) {
  const AnsiString& unit = AScope->UnitName;
  bool result = true;
  Integer paramCount = AProc->ParamCount();
  if (TokKind() == tokOpenParen && PeekKind() == tokCloseParen) {
    // An empty argument list.
    Next();
    Next();
  } else if (TokKind() == tokOpenParen) {
    do {
      Next();
      auto position = static_cast<Integer>(AArgs.size());
      // An argument beyond the last parameter has none to be checked against. It is still parsed
      // and stored, so that the tokens are passed and the count comes out too high.
      TIdentObject* param = position < paramCount ? AProc->GetParam(position) : nullptr;
      TIdentObject* arg = nullptr;
      if (param && !param->ByRef && param->BaseType() == btPointerProc && !param->Is<TArrayObject>()) {
        // A procedural parameter by value takes the routine, not its result.
        arg = ParseProcValue(AScope, param->ValueType);
      } else if (param && param->ByRef && param->BaseType() == btPointerProc && !param->Is<TArrayObject>()) {
        // A procedural var parameter takes the place itself (a variable, a
        // parameter, a field), not a call of the routine it holds.
        FProcWanted = param->ValueType;
        arg = ParseExpression(AScope, false);
        FProcWanted = nullptr;
        // For a procedural variable the expression comes back as the address of its node. That is
        // turned back into the variable, since a var parameter needs the place. An address bound
        // to an object or made for a nested routine is no such place and stays as it is.
        if (auto* address = dynamic_cast<TAdresExpression*>(arg); address && !address->InstanceExpr && !address->Nested)
          if (auto* place = dynamic_cast<TPointerProc*>(ObjectFromAddress(address->Value.AsInt64()))) arg = place;
      } else if (position == 0 && AProc->Key == "assigned" && AProc->Is<TExternalMethod>()) {
        // Assigned of a procedural variable or field tests its value (nil
        // or a routine) instead of calling it.
        FAnyProcType = Types->Find("procedural value", 0);
        // This type has no members to describe a signature. It serves as a mark that RoutineFits
        // recognises, so one object must be used for setting it and for comparing.
        if (!FAnyProcType) FAnyProcType = Types->AddSimpleType("procedural value", btPointerProc);
        FProcWanted = FAnyProcType;
        arg = ParseExpression(AScope, false);
        FProcWanted = nullptr;
        if (auto* pointer = dynamic_cast<TPointerProc*>(arg)) {
          auto* address = new TAdresExpression(this);
          address->Value = ObjectToAddress(pointer);
          arg = address;
        }
        const bool pointerAddress = arg->Is<TAdresExpression>() && !static_cast<TAdresExpression*>(arg)->InstanceExpr &&
                                    dynamic_cast<TPointerProc*>(ObjectFromAddress(arg->Value.AsInt64()));
        // The result of a call is left out: there the routine has run, and what it returned is
        // tested as an ordinary argument.
        if (pointerAddress || (arg->BaseType() == btPointerProc && !arg->Is<TProcCaller>())) {
          auto* node = new TProcValue(this);
          node->Operand = arg;
          node->AsAddress = true;
          node->SetType(FindType("Pointer", nullptr, true));
          arg = node;
        }
      } else if (TokKind() != tokOpenBracket || param) {
        // A bracket means a list of items to an array parameter and a set to another parameter,
        // and the grammar cannot tell them apart without the declaration.
        auto* arrayParam = dynamic_cast<TArrayObject*>(param);
        arg = TokKind() == tokOpenBracket && arrayParam ? ParseArrayLiteral(AScope)
                                                        : ParseExpression(AScope, false);
        // The items of a list given to an open array of a float type are
        // values of that type (a Currency item exactly its text).
        if (auto* literal = dynamic_cast<TArrayValueObject*>(arg);
            literal && arrayParam && arrayParam->ElementType && arrayParam->ElementType->BaseType == btFloat) {
          literal->ElementType = arrayParam->ElementType;
          if (IsCurrencyType(arrayParam->ElementType))
            for (TIdentObject*& item : literal->Items) item = CurrencyLiteral(item);
        }
      }
      if (!arg) {
        result = false;
        // In this loop continue jumps to the test for a comma. An opening bracket that nobody read
        // is still the current token there, so the loop ends and the missing parenthesis is
        // reported.
        continue;
      }
      // A Currency parameter takes a real literal from its text, exactly; a
      // float parameter takes a Currency expression's value before it is
      // rounded (but FloatToStr, which the platform has for a Currency too).
      if (param && !param->ByRef && IsCurrencyType(param->ValueType)) arg = CurrencyLiteral(arg);
      // A real literal meant for a Currency was already converted above. This case is the reverse
      // one and leaves Currency parameters alone.
      if (param && !param->ByRef && param->BaseType() == btFloat && !IsCurrencyType(param->ValueType) &&
          IsCurrencyExpression(arg) && !HasCurrencyOverload(AProc)) {
        auto* value = new TCurrencyAsFloat(this);
        value->Operand = arg;
        auto* host = dynamic_cast<TExternalMethod*>(AProc);
        value->ExactWhole = host && host->ExactCurrency;
        value->SetType(Types->Find("Double", 0));
        arg = value;
      }
      // A wide integer given to a Variant parameter keeps its type's kind.
      if (param && !param->ByRef && param->BaseType() == btVariant) arg = KeepWideKind(arg);
      AArgs.push_back(arg);
      if (!param) continue;
      // Arrays are compared by their element types on both sides, because the array node's own
      // type does not tell what it holds.
      auto* arrayParam = dynamic_cast<TArrayObject*>(param);
      TVpType* paramType = arrayParam ? arrayParam->ElementType : param->ValueType;
      TVpType* argType = arg->ValueType;
      // A call through a procedural variable is judged by the result its Template declares.
      if (auto* call = dynamic_cast<TProcCaller*>(arg))
        if (auto* pointer = dynamic_cast<TPointerProc*>(call->Callee))
          if (pointer->Template) argType = pointer->Template->ValueType;
      if (auto* array = dynamic_cast<TArrayObject*>(arg)) argType = array->ElementType;
      if (!TypesCompatible(paramType, argType, tokAssign)) Error(unit, ecWrongParamType, "");
      // A var parameter needs a place to write to, and neither a computed value nor a constant is
      // one.
      if (param->ByRef && (arg->Kind == ikNode || arg->Kind == ikConst)) Error(unit, ecIdentifierForVarParam, "");
    } while (TokKind() == tokComma);
    if (TokKind() == tokCloseParen) {
      Next();
    } else {
      result = false;
      Error(unit, ecCloseParenExpected, "");
    }
  }
  auto argCount = static_cast<Integer>(AArgs.size());
  if (argCount > paramCount) {
    Error(unit, ecWrongParamCount, "");
  } else {
    // Parameters left out at the end must have a default value. They are just checked here and not
    // added to AArgs, and one error is enough for the list.
    for (Integer i = argCount; i < paramCount; ++i)
      if (!AProc->GetParam(i)->HasInitialValue) {
        Error(unit, ecWrongParamCount, "");
        break;
      }
  }
  return result;
}

// Reads a value for a procedural place. FProcWanted is set for the first factor, which takes it
// and empties it, so that a fitting routine's name becomes an address and not a call. The result
// is wrapped in a node typed as the place.
TIdentObject* TVpCompiler::ParseProcValue(TVpCustomProc* AScope, TVpType* AType) {
  FProcWanted = AType;
  TIdentObject* value = ParseExpression(AScope, false);
  FProcWanted = nullptr;
  // A procedural variable read as a whole (a function's Result) is its value.
  if (auto* pointer = dynamic_cast<TPointerProc*>(value)) {
    auto* address = new TAdresExpression(this);
    address->Value = ObjectToAddress(pointer);
    value = address;
  }
  // The signature can be compared here only for a routine named in the source. For other values
  // the check below looks at the base type alone.
  if (auto* address = dynamic_cast<TAdresExpression*>(value)) CheckProcAssignment(AScope, AType, address);
  // A call's result, a Variant or nil: the value it holds when it runs.
  if (value->BaseType() != btPointerProc && !value->Is<TAdresExpression>() && value->BaseType() != btVariant &&
      value->BaseType() != btPointer)
    ReportIncompatible(AScope, AType, value->ValueType);
  auto* node = new TProcValue(this);
  node->Operand = value;
  node->SetType(AType);
  return node;
}

// Tells whether a routine can be stored in a procedural type, whose signature is its first member.
// Function must match function, the number of parameters must agree, and the result and parameter
// types must be compatible in the sense of an assignment to the pattern's type. A type without a
// signature takes whatever routine is given.
bool TVpCompiler::RoutineFits(TVpCustomProc* ARoutine, TVpType* AType) {
  TVpCustomProc* pattern =
      AType && AType->Members.Count() > 0 ? dynamic_cast<TVpCustomProc*>(AType->Members.Items(0)) : nullptr;
  // Assigned's argument: a procedural variable only (a routine there is
  // called).
  if (AType == FAnyProcType) return ARoutine->Is<TPointerProc>();
  // A procedural variable is judged by the signature it was declared with, and one without a
  // signature fits.
  if (auto* pointer = dynamic_cast<TPointerProc*>(ARoutine)) {
    if (!pointer->Template) return true;
    ARoutine = pointer->Template;
  }
  if (!pattern) return true;
  if (pattern->IsFunction != ARoutine->IsFunction) return false;
  if (pattern->IsFunction && !TypesCompatible(pattern->ValueType, ARoutine->ValueType, tokAssign)) return false;
  if (pattern->ParamCount() != ARoutine->ParamCount()) return false;
  for (Integer i = 0; i < pattern->ParamCount(); ++i)
    if (!TypesCompatible(pattern->GetParam(i)->ValueType, ARoutine->GetParam(i)->ValueType, tokAssign)) return false;
  return true;
}

// Calls the routine held in a field or array element. There is no declared routine to name as
// callee, so a TPointerProc of the same type is made to supply the parameters for ParseCallArgs,
// while Source is the place the value comes from.
TIdentObject* TVpCompiler::MakeValueCall(TVpCustomProc* AScope, TIdentObject* ANode) {
  auto* callee = new TPointerProc(this);
  callee->SetName(ANode->Name);
  callee->SetType(ANode->ValueType);
  auto* call = new TProcValueCaller(this);
  call->SetName("Call_" + ANode->Name);
  call->Callee = callee;
  call->Source = ANode;
  call->OwnerProc = AScope;
  // Template belongs to the callee's type, so it must be read after SetType above.
  TVpCustomProc* pattern = callee->Template;
  call->SetType(pattern && pattern->ValueType ? pattern->ValueType : VariantType);
  const bool open = TokKind() == tokOpenParen;
  ParseCallArgs(AScope, callee, call->Args);
  if (open && callee->ParamCount() == 0 && !call->Args.empty()) Error(AScope->UnitName, ecNoParams, "");
  return call;
}

// Starts on the opening bracket. Items are simple expressions, so a relation has to stand in
// parentheses. The element type is Variant until ParseCallArgs narrows it for a float array.
TIdentObject* TVpCompiler::ParseArrayLiteral(TVpCustomProc* AScope) {
  Next();
  auto* array = new TArrayValueObject(this);
  array->ElementType = VariantType;
  while (TokKind() != tokEOF && TokKind() != tokCloseBracket) {
    Integer position = Tokens->Position;
    TIdentObject* item = ParseSimpleExpression(AScope, false);
    // A missing item yields a placeholder without moving on. Without this test the loop would add
    // such items for ever.
    if (Tokens->Position == position) {
      Error(AScope->UnitName, ecGivenText, "Ожидается константа");
      break;
    }
    array->Items.push_back(item);
    if (TokKind() == tokComma)
      Next();
    else if (TokKind() != tokCloseBracket)
      Error(AScope->UnitName, ecCloseBracketExpected, "");
  }
  // The item count is stored as DimCount: [1, 2, 3] gives 3.
  array->DimCount = static_cast<Integer>(array->Items.size());
  if (TokKind() == tokCloseBracket) Next();
  return array;
}

// Reads one bracket pair and stops on the closing bracket, which ParseSelectors passes. Indexes
// separated by commas go into one node, as in a[1, 2], while a[1][2] comes here twice and nests
// two nodes.
TIdentObject* TVpCompiler::ParseIndex(TVpCustomProc* AScope, TIdentObject* AIdent) {
  if (TokKind() != tokOpenBracket) return AIdent;
  const AnsiString& unit = AScope->UnitName;
  if (AIdent->BaseType() == btString) {
    auto* node = new TCharArrayExpression(this);
    node->Operand = AIdent;
    node->SetType(FindType("Char", AScope, true));
    Next();
    // A string takes one index, so a comma here is reported as a missing bracket.
    node->Indexes.push_back(ParseExpression(AScope, false));
    if (TokKind() != tokCloseBracket) Error(unit, ecCloseBracketExpected, "");
    return node;
  }
  auto* node = new TArrayExpression(this);
  node->SetArray(AIdent);
  node->SetName(AIdent->Name);
  auto* array = dynamic_cast<TArrayObject*>(AIdent);
  // A field node is no array object itself, so the bounds and element type come from the member it
  // was declared as.
  if (auto* field = dynamic_cast<TFindClassVar*>(AIdent); field && !array)
    array = dynamic_cast<TArrayObject*>(field->Declaration);
  TVpType* type = AIdent->ValueType;
  // An array with no known element type yields Variants. A Variant that is indexed keeps its own
  // type for the element.
  if (AIdent->BaseType() == btArray) type = array && array->ElementType ? array->ElementType : VariantType;
  node->SetType(type);
  Next();
  while (TokKind() != tokCloseBracket && TokKind() != tokEOF) {
    node->Indexes.push_back(ParseExpression(AScope, false));
    if (TokKind() != tokComma) break;
    Next();
  }
  if (TokKind() != tokCloseBracket) Error(unit, ecCloseBracketExpected, "");
  // The count is compared only where the declaration tells the number of dimensions.
  if (array && array->DimCount > 0 && static_cast<Integer>(node->Indexes.size()) != array->DimCount)
    Error(unit, ecGivenText, "Неверное количество индексов при обращении к массиву");
  return node;
}

// Starts on the type's name. With a parenthesis behind it the whole cast is consumed; without one
// nothing is, and the node has no operand yet. AReport says whether that second case is an error
// for the caller.
TIdentObject* TVpCompiler::ParseTypeCast(TVpCustomProc* AScope, TVpType* AType, bool AReport) {
  auto* cast = new TSimpleExpression(this);
  cast->SetType(AType);
  cast->SetName(AType->Key);
  if (PeekKind() == tokOpenParen) {
    Next();
    Next();
    cast->Operand = ParseFactor(AScope, false);
    if (TokKind() == tokCloseParen)
      Next();
    else
      Error(AScope->UnitName, ecCloseParenExpected, "");
  } else if (AReport) {
    Error(AScope->UnitName, ecIdentifierExpected, "");
  }
  return cast;
}

// --- Type rules --------------------------------------------------------------------------------

namespace {
bool OneOf(TmoBaseType AType, std::initializer_list<TmoBaseType> ATypes) {
  for (TmoBaseType t : ATypes)
    if (t == AType) return true;
  return false;
}
}  // namespace

// The right class must be the left one or descend from it, as for a value on the right that is
// assigned to a place on the left. Without a host class on either side the answer is no.
bool TVpCompiler::HostClassInherits(TClass ALeftHost, TClass ARightHost) {
  return ALeftHost && ARightHost && ARightHost->InheritsFrom(ALeftHost);
}

namespace {
// The host class of class type AClass implements interface type AInterface.
bool Implements(TVpType* AClass, TVpType* AInterface) {
  return AClass->HostClass && AInterface->TypeInfo &&
         ClassSupports(AClass->HostClass, AInterface->TypeInfo->TypeData.GUID);
}
}  // namespace

// Asks whether ALeft, a script class, can take a value of ARight: ARight must be the same class or
// a descendant. A pointer fits because nil has that type, and a host class cannot descend from a
// script class. FindVisibleMember uses the same test for protected access.
bool TVpCompiler::ScriptClassInherits(TVpType* ALeft, TVpType* ARight) {
  if (ARight->BaseType == btPointer) return true;
  if (ARight->BaseType == btIntf) return Implements(ALeft, ARight);
  if (!ARight->IsScriptClass) return false;
  for (TVpType* t = ARight; t; t = t->Parent)
    if (t == ALeft) return true;
  return false;
}

// The two sides are not interchangeable: for an assignment a float takes an integer, but an
// integer does not take a float. Operators with rules of their own leave early; what reaches the
// last switch is assignment, the comparisons and the logical operators.
bool TVpCompiler::TypesCompatible(TVpType* ALeft, TVpType* ARight, Integer AOperator) {
  if (!ALeft || !ARight) return false;
  TmoBaseType l = ALeft->BaseType, r = ARight->BaseType;
  // A late-bound value is accepted on the left wherever a Variant is.
  if (l == btDisp && AOperator != tokShl && AOperator != tokShr) l = btVariant;
  if (AOperator == tokIn)
    return OneOf(l, {btInt, btChar, btArray, btVariant, btEnum, btSet}) && r == btSet;
  // is: two classes related in either direction.
  if (AOperator == tokIs)
    return l == btClass && r == btClass &&
           (TypesCompatible(ALeft, ARight, tokAssign) || TypesCompatible(ARight, ALeft, tokAssign));
  // Shifts want integers on both sides, and not even a Variant is let through.
  if (AOperator == tokShl || AOperator == tokShr) return l == btInt && r == btInt;
  // Records match by the key of their type, with no comparison of their fields.
  if (l == btRecord && r == btRecord) return ALeft->Key == ARight->Key;
  const std::initializer_list<TmoBaseType> numeric = {btInt, btFloat, btArray, btVariant, btEnum, btDisp};
  if (AOperator == tokPlus || AOperator == tokMinus || AOperator == tokSlash || AOperator == tokStar) {
    bool plus = AOperator == tokPlus;
    switch (l) {
      case btInt:
      case btFloat:
        return OneOf(r, numeric);
      case btChar:
      case btString:
        // Text can only be added, and just to text or a late-bound value: 'a' + 1 is refused.
        return plus && OneOf(r, {btChar, btString, btVariant, btDisp});
      case btVariant:
        return true;
      case btEnum:
        return AOperator != tokSlash && OneOf(r, {btInt, btVariant, btEnum, btDisp});
      case btSet:
        return r == btSet;
      default:
        return false;
    }
  }
  if (AOperator == tokDiv || AOperator == tokMod)
    return OneOf(l, {btInt, btVariant, btEnum}) && OneOf(r, {btInt, btVariant, btEnum});
  switch (l) {
    case btInt:
      return OneOf(r, {btInt, btArray, btVariant, btEnum, btDisp});
    case btBool:
      return OneOf(r, {btBool, btVariant, btDisp});
    case btFloat:
      return OneOf(r, {btInt, btFloat, btVariant, btDisp});
    case btChar:
      return OneOf(r, {btChar, btVariant, btDisp});
    case btString:
      return OneOf(r, {btChar, btString, btVariant, btDisp});
    case btClass:
      // Identity comes first; after it, script classes follow the parent chain of script types and
      // host classes that of the platform's classes.
      if (ALeft == ARight) return true;
      if (ALeft->IsScriptClass) return ScriptClassInherits(ALeft, ARight);
      if (r == btPointer) return true;
      if (r == btIntf) return Implements(ALeft, ARight);
      return r == btClass && HostClassInherits(ALeft->HostClass, ARight->HostClass);
    // These take whatever stands on the right, so for them no mismatch is found at compile time.
    case btArray:
    case btVariant:
    case btEvent:
    case btPointer:
    case btDisp:
    case btPointerProc:
      return true;
    case btEnum:
      return r == btEnum && ALeft->Key == ARight->Key;
    case btSet:
      return r == btSet;
    case btIntf:
      // The sides are swapped for the call, because Implements wants the class first and the class
      // is on the right here. Two interfaces match only when their GUIDs are equal.
      if (r == btClass) return Implements(ARight, ALeft);
      return r == btIntf && ALeft->TypeInfo && ARight->TypeInfo &&
             ALeft->TypeInfo->TypeData.GUID == ARight->TypeInfo->TypeData.GUID;
    case btOrdinal:
      return OneOf(r, {btInt, btBool, btChar, btEnum, btOrdinal});
    default:  // btRecord against anything but a record
      return false;
  }
}

// Returns AValue itself unless it is a wide integer. The wrapper keeps the same type, so type
// checks made after it see no difference.
TIdentObject* TVpCompiler::KeepWideKind(TIdentObject* AValue) {
  if (AValue->BaseType() != btInt || !IsWideIntegerType(AValue->ValueType)) return AValue;
  auto* value = new TWideIntegerAsVariant(this);
  value->Operand = AValue;
  value->Kind = WideIntegerVarType(AValue->ValueType);
  value->SetType(AValue->ValueType);
  return value;
}

// The type of integer arithmetic on ALeft and ARight: Integer, or a wide
// integer type when either is one (Int64 where their kinds differ, as an
// Int64 with a Cardinal), so that the result keeps 64 bits in a Variant.
TVpType* TVpCompiler::IntegerOperationType(TVpType* ALeft, TVpType* ARight) {
  const TVarType l = WideIntegerVarType(ALeft), r = WideIntegerVarType(ARight);
  if (l == varInteger && r == varInteger) return IntegerType;
  // Equal kinds, or a wide one with a plain Integer, keep the left type, except that a Cardinal
  // gives Int64. So Int64 + Integer is Int64, and both Cardinal + Integer and Cardinal + Cardinal
  // are Int64.
  if (l == r || r == varInteger) return l == varLongWord ? FindType("Int64", MainProgram, true) : ALeft;
  if (l == varInteger && r != varLongWord) return ARight;
  return FindType("Int64", MainProgram, true);
}

// A null result means that the operator does not apply to these types, which MakeBinary reports.
// Passing TypesCompatible is just the first step, because some cases below narrow the choice
// further.
TVpType* TVpCompiler::OperationType(TVpType* ALeft, TVpType* ARight, Integer AOp) {
  if (!TypesCompatible(ALeft, ARight, AOp)) return nullptr;
  TmoBaseType l = ALeft->BaseType, r = ARight->BaseType;
  bool anyVariant = l == btVariant || l == btDisp || r == btVariant || r == btDisp;
  bool bothInt = l == btInt && r == btInt;
  // Two integers satisfy this as well, so the cases below must ask for bothInt first or integer
  // sums would come out as floats.
  bool floats = (l == btFloat || l == btInt) && (r == btFloat || r == btInt);
  // Currency with a number is Currency (exact, in the Variant operations).
  TVpType* currency = !floats                     ? nullptr
                      : IsCurrencyType(ALeft)  ? ALeft
                      : IsCurrencyType(ARight) ? ARight
                                               : nullptr;
  switch (AOp) {
    case tokEqual:
    case tokNotEqual:
    case tokGreaterEqual:
    case tokLessEqual:
      return BooleanType;
    case tokGreater:
    case tokLess:
      // Sets can be compared for equality and inclusion, but there is no strict order for them.
      return l == btSet ? nullptr : BooleanType;
    case tokIn:
      return r == btSet && l != btSet ? BooleanType : nullptr;
    case tokPlus:
      if (anyVariant) return VariantType;
      // Two characters added give a String, since the result no longer fits a Char.
      if (l == btString || l == btChar) return FindType("String", MainProgram, true);
      if (bothInt) return IntegerOperationType(ALeft, ARight);
      // Currency is asked for before the general float case, which also covers it and would make
      // the result Extended.
      if (currency) return currency;
      if (floats) return ExtendedType;
      return l == btSet ? ALeft : nullptr;
    case tokMinus:
    case tokStar:
      if (anyVariant) return VariantType;
      if (bothInt) return IntegerOperationType(ALeft, ARight);
      if (currency) return currency;
      if (floats) return ExtendedType;
      return l == btSet ? ALeft : nullptr;
    case tokSlash:
      // Division yields a float even for two integers, so 6 / 3 is Extended. Whole division is
      // tokDiv below.
      return currency ? currency : ExtendedType;
    case tokDiv:
    case tokMod:
    case tokShl:
    case tokShr:
      // These follow the rule for integer sums, so shifting a Cardinal gives an Int64.
      return bothInt ? IntegerOperationType(ALeft, ARight) : nullptr;
    case tokAnd:
    case tokOr:
    case tokXor:
      // Both sides must be Boolean or both integer, and the left type is the result. NewBinaryNode
      // relies on this when it picks the bitwise or the logical node from the left side alone.
      return (l == btBool && r == btBool) || bothInt ? ALeft : nullptr;
    case tokIs:
      return l == btClass && r == btClass ? BooleanType : nullptr;
    default:
      return nullptr;
  }
}
