// Report expressions: the text between [ and ] in a memo, a group
// condition, a function argument.  Numbers, 'strings' ('' for a quote),
// names of variables and fields (DataSet."Field", Field, [Name]), function
// calls, + - * / mod div, comparisons, and or not, parentheses.
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(EfrUnknownName)

namespace {

constexpr int kMaxDepth = 200;

struct TNode {
  enum TKind { Value, Name, Call, Unary, Binary } Kind = Value;
  Variant Val;              // Value
  AnsiString Text;          // Name: the name; Call: the function name
  TVarOp Op = opAdd;        // Unary, Binary
  std::vector<TNode> Kids;  // operands, call arguments
  std::vector<AnsiString> ArgTexts;
};

bool IsNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
         c >= 0x80;
}

class TExprParser {
 public:
  explicit TExprParser(const AnsiString& AText) : S(AText) {}

  // Whether the text was nested too deeply to parse (an error never passed
  // over).
  bool Deep() const { return TooDeep; }

  TNode Parse() {
    TNode n = Or();
    Skip();
    if (P < S.size()) Fail("unexpected \"" + S.substr(P, 20) + "\"");
    return n;
  }

 private:
  [[noreturn]] void Fail(const AnsiString& AWhat) const {
    RaiseNew<EfrError>(Format("Expression \"%s\": %s", {S, AWhat}));
  }

  void Skip() {
    while (P < S.size() && static_cast<unsigned char>(S[P]) <= ' ') ++P;
  }

  bool Word(const char* AWord) {
    Skip();
    const std::size_t n = std::strlen(AWord);
    if (P + n <= S.size() && SameText(S.substr(P, n), AWord) &&
        (P + n == S.size() || !IsNameChar(static_cast<unsigned char>(S[P + n])))) {
      P += n;
      return true;
    }
    return false;
  }

  bool Sym(const char* ASym) {
    Skip();
    const std::size_t n = std::strlen(ASym);
    if (S.compare(P, n, ASym) == 0) {
      P += n;
      return true;
    }
    return false;
  }

  struct TDepth {
    explicit TDepth(TExprParser& AP) : Parser(AP) {
      if (++Parser.Depth > kMaxDepth) {
        Parser.TooDeep = true;
        Parser.Fail("nested too deeply");
      }
    }
    ~TDepth() { --Parser.Depth; }
    TExprParser& Parser;
  };

  static TNode Bin(TVarOp AOp, TNode L, TNode R) {
    TNode n;
    n.Kind = TNode::Binary;
    n.Op = AOp;
    n.Kids.push_back(std::move(L));
    n.Kids.push_back(std::move(R));
    return n;
  }

  TNode Or() {
    TDepth d(*this);
    TNode n = And();
    while (Word("or")) n = Bin(opOr, std::move(n), And());
    return n;
  }

  TNode And() {
    TNode n = Not();
    while (Word("and")) n = Bin(opAnd, std::move(n), Not());
    return n;
  }

  TNode Not() {
    TDepth d(*this);
    if (Word("not")) {
      TNode n;
      n.Kind = TNode::Unary;
      n.Op = opNot;
      n.Kids.push_back(Not());
      return n;
    }
    return Compare();
  }

  TNode Compare() {
    TNode n = Add();
    static const std::pair<const char*, TVarOp> ops[] = {{"<>", opCmpNe}, {"<=", opCmpLe}, {">=", opCmpGe},
                                                         {"=", opCmpEq},  {"<", opCmpLt},  {">", opCmpGt}};
    for (const auto& [sym, op] : ops)
      if (Sym(sym)) return Bin(op, std::move(n), Add());
    return n;
  }

  TNode Add() {
    TNode n = Mul();
    for (;;) {
      if (Sym("+"))
        n = Bin(opAdd, std::move(n), Mul());
      else if (Sym("-"))
        n = Bin(opSubtract, std::move(n), Mul());
      else
        return n;
    }
  }

  TNode Mul() {
    TNode n = Unary();
    for (;;) {
      if (Sym("*"))
        n = Bin(opMultiply, std::move(n), Unary());
      else if (Sym("/"))
        n = Bin(opDivide, std::move(n), Unary());
      else if (Word("mod"))
        n = Bin(opModulus, std::move(n), Unary());
      else if (Word("div"))
        n = Bin(opIntDivide, std::move(n), Unary());
      else
        return n;
    }
  }

  TNode Unary() {
    TDepth d(*this);
    if (Sym("-")) {
      TNode n;
      n.Kind = TNode::Unary;
      n.Op = opNegate;
      n.Kids.push_back(Unary());
      return n;
    }
    if (Sym("+")) return Unary();
    return Primary();
  }

  AnsiString Quoted(char AQuote) {
    // P is on the opening quote.
    AnsiString text;
    ++P;
    for (;;) {
      if (P >= S.size()) Fail("unterminated string");
      if (S[P] == AQuote) {
        if (P + 1 < S.size() && S[P + 1] == AQuote) {
          text += AQuote;
          P += 2;
          continue;
        }
        ++P;
        return text;
      }
      text += S[P++];
    }
  }

  // The text of a bracketed part (P on the opening bracket), brackets
  // nested and quotes respected; P after the closing one.
  AnsiString Bracketed() {
    bool quoteOpen = false;
    const std::size_t close = vp_detail::frClosingBracket(S, P, &quoteOpen);
    if (close == AnsiString::npos) Fail(quoteOpen ? "unterminated string" : "\"[\" without \"]\"");
    const AnsiString inner = S.substr(P + 1, close - P - 1);
    P = close + 1;
    return inner;
  }

  TNode Primary() {
    Skip();
    if (P >= S.size()) Fail("operand missing");
    const char c = S[P];
    TNode n;
    if (c == '(') {
      ++P;
      n = Or();
      if (!Sym(")")) Fail("\")\" missing");
      return n;
    }
    if (c == '[') {
      // What is in brackets is read as a memo reads it: an expression of its
      // own (Goods."CODE", Copy([CODE], 1, 3)); a text that is none (a
      // variable's name with blanks) names a variable as it stands.
      const AnsiString inner = Trim(Bracketed());
      if (inner.empty()) Fail("empty name in brackets");
      TExprParser sub(inner);
      sub.Depth = Depth;
      try {
        return sub.Parse();
      } catch (RaisedException& e) {
        if (!dynamic_cast<EfrError*>(e.Object()) || sub.TooDeep) {
          TooDeep = true;
          throw;
        }
      }
      n.Kind = TNode::Name;
      n.Text = inner;
      return n;
    }
    if (c == '\'') {
      n.Val = Variant(Quoted('\''));
      return n;
    }
    if (c >= '0' && c <= '9') {
      const std::size_t start = P;
      while (P < S.size() && ((S[P] >= '0' && S[P] <= '9') || S[P] == '.')) ++P;
      const AnsiString num = S.substr(start, P - start);
      Int64 i = 0;
      if (num.find('.') == AnsiString::npos && TryStrToInt64(num, i)) {
        n.Val = Variant(i);
      } else {
        char* end = nullptr;
        const double d = std::strtod(num.c_str(), &end);
        if (!end || *end) Fail("bad number \"" + num + "\"");
        n.Val = Variant(d);
      }
      return n;
    }
    if (c == '"' || IsNameChar(static_cast<unsigned char>(c))) {
      // A name: parts joined by dots, each plain or in double quotes.
      AnsiString name;
      for (;;) {
        Skip();
        if (P < S.size() && S[P] == '"') {
          name += Quoted('"');
        } else {
          const std::size_t start = P;
          while (P < S.size() && IsNameChar(static_cast<unsigned char>(S[P]))) ++P;
          if (start == P) Fail("name expected");
          name += S.substr(start, P - start);
        }
        if (P < S.size() && S[P] == '.' && P + 1 < S.size() &&
            (S[P + 1] == '"' || IsNameChar(static_cast<unsigned char>(S[P + 1])))) {
          name += '.';
          ++P;
          continue;
        }
        break;
      }
      Skip();
      if (P < S.size() && S[P] == '(' && name.find('.') == AnsiString::npos) {
        ++P;
        n.Kind = TNode::Call;
        n.Text = AnsiUpperCase(name);
        Skip();
        if (Sym(")")) return n;
        for (;;) {
          Skip();
          const std::size_t start = P;
          n.Kids.push_back(Or());
          n.ArgTexts.push_back(Trim(S.substr(start, P - start)));
          if (Sym(")")) break;
          if (!Sym(",")) Fail("\",\" or \")\" expected in the call of " + name);
        }
        return n;
      }
      if (SameText(name, "True")) {
        n.Val = Variant(true);
        return n;
      }
      if (SameText(name, "False")) {
        n.Val = Variant(false);
        return n;
      }
      n.Kind = TNode::Name;
      n.Text = name;
      return n;
    }
    Fail("unexpected \"" + S.substr(P, 20) + "\"");
  }

  const AnsiString& S;
  std::size_t P = 0;
  int Depth = 0;
  bool TooDeep = false;
};

double Num(const Variant& V) {
  if (V.IsEmpty() || V.IsNull()) return 0;
  return (V).AsDouble();
}

AnsiString NameCase(const AnsiString& S) {
  AnsiString lower = AnsiLowerCase(S);
  if (lower.empty()) return lower;
  const std::size_t first = Utf8Copy(lower, 1, 1).size();
  return AnsiUpperCase(lower.substr(0, first)) + lower.substr(first);
}

Variant Eval(const TNode& N, int ADepth);

// Whether a [..] of a view's text is being calculated; whether an
// expression whose names must all be known is (a group's condition, a
// total's argument).
int InViewText = 0;
int KnownNamesOnly = 0;

// A name nothing knows while a report is prepared: a field its dataset
// lacks is an error, and a name in a view's text leaves its [..] as it is
// written, unless the report's options say to pass over them (their value
// is then empty).
void NameNotFound(const AnsiString& AName, vp_detail::TfrNameState AState) {
  TfrReport* report = CurReport();
  if (!report) return;
  if (AState == vp_detail::TfrNameState::FieldMissing) {
    if (report->Options.Contains(roIgnoreFieldNotFound)) return;
    RaiseNew<EfrError>(Format("Field \"%s\" not found", {AName}));
  }
  if (report->Options.Contains(roIgnoreSymbolNotFound)) return;
  if (InViewText > 0) RaiseNew<EfrUnknownName>(Format("Unknown name \"%s\" in a report expression", {AName}));
  if (KnownNamesOnly > 0) RaiseNew<EfrError>(Format("Unknown name \"%s\" in a report expression", {AName}));
}

Variant Arg(const TNode& N, std::size_t I, int ADepth) {
  return I < N.Kids.size() ? Eval(N.Kids[I], ADepth) : Variant();
}

void NeedArgs(const TNode& N, std::size_t AMin, std::size_t AMax) {
  if (N.Kids.size() < AMin || N.Kids.size() > AMax)
    RaiseNew<EfrError>(
        Format("Function %s: wrong number of arguments (%d)", {N.Text, static_cast<Integer>(N.Kids.size())}));
}

bool StandardFunction(const TNode& N, int D, Variant& R) {
  const AnsiString& f = N.Text;
  if (f == "IF") {
    NeedArgs(N, 3, 3);
    R = (Arg(N, 0, D)).AsBoolean() ? Arg(N, 1, D) : Arg(N, 2, D);
  } else if (f == "STR") {
    NeedArgs(N, 1, 1);
    R = Variant(VarToStr(Arg(N, 0, D)));
  } else if (f == "INT") {
    NeedArgs(N, 1, 1);
    R = Variant(std::trunc(Num(Arg(N, 0, D))));
  } else if (f == "FRAC") {
    NeedArgs(N, 1, 1);
    const double v = Num(Arg(N, 0, D));
    R = Variant(v - std::trunc(v));
  } else if (f == "ROUND") {
    NeedArgs(N, 1, 1);
    // An integer of 64 bits holds it, or it is an error (not a number
    // that is none).
    const double v = std::nearbyint(Num(Arg(N, 0, D)));
    if (!(std::fabs(v) < 9223372036854775808.0))
      RaiseNew<EfrError>(Format("ROUND: %s is out of the range of integers", {FloatToStr(v)}));
    R = Variant(static_cast<Int64>(v));
  } else if (f == "UPPERCASE") {
    NeedArgs(N, 1, 1);
    R = Variant(AnsiUpperCase(VarToStr(Arg(N, 0, D))));
  } else if (f == "LOWERCASE") {
    NeedArgs(N, 1, 1);
    R = Variant(AnsiLowerCase(VarToStr(Arg(N, 0, D))));
  } else if (f == "NAMECASE") {
    NeedArgs(N, 1, 1);
    R = Variant(NameCase(VarToStr(Arg(N, 0, D))));
  } else if (f == "TRIM") {
    NeedArgs(N, 1, 1);
    R = Variant(Trim(VarToStr(Arg(N, 0, D))));
  } else if (f == "LENGTH") {
    NeedArgs(N, 1, 1);
    R = Variant(static_cast<Int64>(Utf8Length(VarToStr(Arg(N, 0, D)))));
  } else if (f == "COPY") {
    NeedArgs(N, 3, 3);
    const AnsiString s = VarToStr(Arg(N, 0, D));
    R = Variant(AnsiString(Utf8Copy(s, (Arg(N, 1, D)).AsInt64(), (Arg(N, 2, D)).AsInt64())));
  } else if (f == "POS") {
    NeedArgs(N, 2, 2);
    const AnsiString sub = VarToStr(Arg(N, 0, D)), s = VarToStr(Arg(N, 1, D));
    const std::size_t at = sub.empty() ? AnsiString::npos : s.find(sub);
    R = Variant(static_cast<Int64>(at == AnsiString::npos ? 0 : Utf8Length(s.substr(0, at)) + 1));
  } else if (f == "FORMATFLOAT") {
    NeedArgs(N, 2, 2);
    R = Variant(FormatFloat(VarToStr(Arg(N, 0, D)), Num(Arg(N, 1, D))));
  } else if (f == "FORMATDATETIME") {
    NeedArgs(N, 2, 2);
    R = Variant(FormatDateTime(VarToStr(Arg(N, 0, D)), VarToDateTime(Arg(N, 1, D))));
  } else if (f == "MAXNUM" || f == "MINNUM") {
    NeedArgs(N, 2, 2);
    const Variant a = Arg(N, 0, D), b = Arg(N, 1, D);
    const bool first = f == "MAXNUM" ? Num(a) >= Num(b) : Num(a) <= Num(b);
    R = first ? a : b;
  } else {
    return false;
  }
  return true;
}

Variant Eval(const TNode& N, int ADepth) {
  if (ADepth > kMaxDepth) RaiseNew<EfrError>("Expression nested too deeply");
  const int D = ADepth + 1;
  switch (N.Kind) {
    case TNode::Value:
      return N.Val;
    case TNode::Name: {
      Variant constant;
      if (vp_detail::frScriptConstant(N.Text, constant)) return constant;
      vp_detail::TfrNameState state = vp_detail::TfrNameState::Known;
      Variant value = vp_detail::frResolveVariable(N.Text, &state);
      if (state != vp_detail::TfrNameState::Known) NameNotFound(N.Text, state);
      return value;
    }
    case TNode::Unary: {
      Variant v = Eval(N.Kids[0], D);
      if (N.Op == opNot) return Variant(!(v).AsBoolean());
      if (v.IsEmpty() || v.IsNull()) v = Variant(0);
      return VarUnaryOp(v, opNegate);
    }
    case TNode::Binary: {
      if (N.Op == opAnd) return Variant((Eval(N.Kids[0], D)).AsBoolean() && (Eval(N.Kids[1], D)).AsBoolean());
      if (N.Op == opOr) return Variant((Eval(N.Kids[0], D)).AsBoolean() || (Eval(N.Kids[1], D)).AsBoolean());
      Variant l = Eval(N.Kids[0], D), r = Eval(N.Kids[1], D);
      if (N.Op >= opCmpEq) {
        if (l.IsEmpty() || l.IsNull()) l = r.IsString() ? Variant("") : Variant(0);
        if (r.IsEmpty() || r.IsNull()) r = l.IsString() ? Variant("") : Variant(0);
        return Variant(VarCompareOp(l, r, N.Op));
      }
      if (N.Op == opAdd && (l.IsString() || r.IsString())) return Variant(VarToStr(l) + VarToStr(r));
      if (l.IsEmpty() || l.IsNull()) l = Variant(0);
      if (r.IsEmpty() || r.IsNull()) r = Variant(0);
      if ((N.Op == opIntDivide || N.Op == opModulus) && (r).AsInt64() == 0)
        RaiseNew<EfrError>("Division by zero in a report expression");
      if (N.Op == opDivide && Num(r) == 0) RaiseNew<EfrError>("Division by zero in a report expression");
      return VarOp(l, r, N.Op);
    }
    case TNode::Call: {
      Variant r;
      if (StandardFunction(N, D, r)) return r;
      if (vp_detail::frAggregate(N.Text, N.ArgTexts, r)) return r;
      const Variant p1 = N.ArgTexts.size() > 0 ? Variant(N.ArgTexts[0]) : Variant("");
      const Variant p2 = N.ArgTexts.size() > 1 ? Variant(N.ArgTexts[1]) : Variant("");
      const Variant p3 = N.ArgTexts.size() > 2 ? Variant(N.ArgTexts[2]) : Variant("");
      for (Integer i = 0; i < frFunctionLibraryCount(); ++i)
        if (frFunctionLibrary(i)->OnFunction(N.Text, p1, p2, p3, r)) return r;
      if (vp_detail::frUserFunction(N.Text, p1, p2, p3, r)) return r;
      RaiseNew<EfrError>(Format("Unknown function %s in a report expression", {N.Text}));
    }
  }
  return Variant();
}

}  // namespace

std::size_t vp_detail::frScanNested(std::string_view AText, std::size_t AFrom, std::string_view AStops, bool AParens,
                                    bool* AQuoteOpen) {
  int depth = 0;
  char quote = 0;
  for (std::size_t i = AFrom; i < AText.size(); ++i) {
    const char c = AText[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    const bool opens = c == '[' || (AParens && c == '(');
    const bool closes = c == ']' || (AParens && c == ')');
    if (depth == 0 && !opens && AStops.find(c) != std::string_view::npos) return i;
    if (opens)
      ++depth;
    else if (closes && depth > 0)
      --depth;
  }
  if (AQuoteOpen) *AQuoteOpen = quote != 0;
  return std::string_view::npos;
}

bool vp_detail::frTryCalc(const AnsiString& AText, Variant& AValue) {
  TExprParser p(AText);
  TNode n;
  try {
    n = p.Parse();
  } catch (RaisedException& e) {
    if (!dynamic_cast<EfrError*>(e.Object()) || p.Deep()) throw;
    return false;
  }
  struct TInText {
    TInText() { ++InViewText; }
    ~TInText() { --InViewText; }
  } inText;
  AValue = Eval(n, 0);
  return true;
}

Variant TfrParser::Calc(const AnsiString& AExpression) {
  if (Trim(AExpression).empty()) return Variant();
  TExprParser p(AExpression);
  const TNode n = p.Parse();
  return Eval(n, 0);
}

Variant vp_detail::frCalcKnown(const AnsiString& AExpression) {
  struct TKnownOnly {
    TKnownOnly() { ++KnownNamesOnly; }
    ~TKnownOnly() { --KnownNamesOnly; }
  } knownOnly;
  // A view's text being calculated around it (a total asked there) asks
  // its own names so.
  const int savedInText = std::exchange(InViewText, 0);
  try {
    Variant v = frParser()->Calc(AExpression);
    InViewText = savedInText;
    return v;
  } catch (...) {
    InViewText = savedInText;
    throw;
  }
}

TfrParser* frParser() {
  static TfrParser* parser = new TfrParser();
  return parser;
}
