// The scripts of report objects, run each time an object is printed (a
// band's before it is shown, on a copy: hidden by its script, the band is
// not shown):
//
//   script     = statements
//   statements = statement { ";" statement }
//   statement  = [ "begin" statements "end"
//                | "if" expression "then" statement [ "else" statement ]
//                | target ":=" expression ]
//   target     = name | object-name "." property | "Font" "." property
//
// An expression is the engine's (parser.cpp): it runs up to the ";", "then",
// "else" or "end" that ends it outside quotes, brackets and parentheses.
// Comments are "//" to the end of the line, "{ }" and "(* *)".  Key words
// and names are case-insensitive.
//
// A target that is a property of the object (Memo, Text, Visible,
// FillColor, FrameColor, FrameWidth; Font.Color, Font.Size, Font.Bold,
// Font.Italic, Font.Underline of a view with a text font: a memo), also
// after the object's own name, is set on the copy being printed; Memo and
// Text set its working text.  Any other plain name is a variable of the
// engine (frVariables), which expressions of the report read from then on.
//
// The expressions of a script know the colour names of the report files
// (clRed, clYellow, clBtnFace ...); a colour property given a value that
// is none (an unknown name) is an error.
#include <cstring>

#include "platform/graphics/graphics.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"

namespace {

// A statement, parsed once per run.
struct TStatement {
  enum TKind { Empty, Block, If, Assign } Kind = Empty;
  std::vector<TStatement> Body;  // Block; If: [then] or [then, else]
  AnsiString Target;             // Assign
  AnsiString Expression;         // If: the condition; Assign: the value
};

bool IsScriptNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsScriptNameChar(unsigned char c) { return IsScriptNameStart(c) || (c >= '0' && c <= '9'); }

class TScriptParser {
 public:
  explicit TScriptParser(const AnsiString& AText) : S(AText) {}

  TStatement Parse() {
    TStatement all{TStatement::Block, {}, {}, {}};
    Statements(all.Body);
    Skip();
    if (P < S.size()) Fail("\"" + Rest() + "\" where a statement or \";\" was expected");
    return all;
  }

 private:
  [[noreturn]] void Fail(const AnsiString& AWhat) const {
    RaiseNew<EfrError>(Format("line %d: %s", {Line(), AWhat}));
  }
  Integer Line() const {
    Integer n = 1;
    for (std::size_t i = 0; i < P && i < S.size(); ++i) n += S[i] == '\n';
    return n;
  }
  AnsiString Rest() const {
    const std::size_t end = S.find_first_of("\r\n", P);
    return S.substr(P, std::min<std::size_t>(end == AnsiString::npos ? S.size() - P : end - P, 30));
  }

  // Blanks and comments.
  void Skip() {
    for (;;) {
      while (P < S.size() && static_cast<unsigned char>(S[P]) <= ' ') ++P;
      if (S.compare(P, 2, "//") == 0) {
        while (P < S.size() && S[P] != '\n') ++P;
      } else if (P < S.size() && S[P] == '{') {
        const std::size_t end = S.find('}', P);
        if (end == AnsiString::npos) Fail("\"{\" without \"}\"");
        P = end + 1;
      } else if (S.compare(P, 2, "(*") == 0) {
        const std::size_t end = S.find("*)", P + 2);
        if (end == AnsiString::npos) Fail("\"(*\" without \"*)\"");
        P = end + 2;
      } else {
        return;
      }
    }
  }
  // The key word at P (not part of a longer name).
  bool IsWord(std::size_t At, const char* AWord) const {
    const std::size_t n = std::strlen(AWord);
    if (At + n > S.size() || !SameText(S.substr(At, n), AWord)) return false;
    if (At > 0 && IsScriptNameChar(static_cast<unsigned char>(S[At - 1]))) return false;
    return At + n == S.size() || !IsScriptNameChar(static_cast<unsigned char>(S[At + n]));
  }
  bool Word(const char* AWord) {
    Skip();
    if (!IsWord(P, AWord)) return false;
    P += std::strlen(AWord);
    return true;
  }

  void Statements(std::vector<TStatement>& AOut) {
    AOut.push_back(Statement());
    for (;;) {
      Skip();
      if (P >= S.size() || S[P] != ';') return;
      ++P;
      AOut.push_back(Statement());
    }
  }

  TStatement Statement() {
    Skip();
    TStatement st;
    if (P >= S.size() || S[P] == ';' || IsWord(P, "end") || IsWord(P, "else")) return st;
    if (Word("begin")) {
      st.Kind = TStatement::Block;
      Statements(st.Body);
      if (!Word("end")) Fail(P < S.size() ? '"' + Rest() + "\" where \"end\" was expected" : "\"end\" missing");
      return st;
    }
    if (Word("if")) {
      st.Kind = TStatement::If;
      st.Expression = Expression("the condition");
      if (!Word("then")) Fail("\"then\" missing after the condition");
      st.Body.push_back(Statement());
      if (Word("else")) st.Body.push_back(Statement());
      return st;
    }
    st.Kind = TStatement::Assign;
    st.Target = Target();
    Skip();
    if (S.compare(P, 2, ":=") != 0) Fail("\":=\" missing after \"" + st.Target + "\"");
    P += 2;
    st.Expression = Expression("the value of \"" + st.Target + "\"");
    return st;
  }

  AnsiString Target() {
    AnsiString name;
    for (;;) {
      Skip();
      const std::size_t start = P;
      if (P >= S.size() || !IsScriptNameStart(static_cast<unsigned char>(S[P])))
        Fail("\"" + Rest() + "\" where a name was expected");
      while (P < S.size() && IsScriptNameChar(static_cast<unsigned char>(S[P]))) ++P;
      name += S.substr(start, P - start);
      Skip();
      if (P < S.size() && S[P] == '.') {
        ++P;
        name += '.';
        continue;
      }
      return name;
    }
  }

  // The text of an expression, up to what ends it.
  AnsiString Expression(const AnsiString& AWhat) {
    Skip();
    const std::size_t start = P;
    Integer depth = 0;
    while (P < S.size()) {
      const char c = S[P];
      if (c == '\'' || c == '"') {
        const std::size_t end = S.find(c, P + 1);
        if (end == AnsiString::npos) Fail("a text without its closing quote in " + AWhat);
        P = end + 1;
        continue;
      }
      if (c == '(' || c == '[') ++depth;
      if (c == ')' || c == ']') --depth;
      if (depth == 0 && (c == ';' || IsWord(P, "then") || IsWord(P, "else") || IsWord(P, "end") ||
                         S.compare(P, 2, "//") == 0 || c == '{'))
        break;
      ++P;
    }
    if (depth != 0) Fail("unbalanced brackets in " + AWhat);
    const AnsiString text = Trim(S.substr(start, P - start));
    if (text.empty()) Fail(AWhat + " is missing");
    return text;
  }

  const AnsiString& S;
  std::size_t P = 0;
};

bool SameName(const AnsiString& A, const char* B) { return SameText(A, B); }

// How many scripts are running (one inside another when an expression of
// one reaches a handler that prints another object).
int ScriptsRunning = 0;

// A colour property's value: a number, never an empty one.
TColor ColorValue(const AnsiString& AName, const Variant& AValue, const AnsiString& AExpression) {
  if (AValue.IsEmpty() || AValue.IsNull())
    RaiseNew<EfrError>(Format("%s: \"%s\" is no colour", {AName, AExpression}));
  return static_cast<TColor>(AValue.AsInt64());
}

class TScriptRunner {
 public:
  TScriptRunner(TfrView* AView, TStrings* AText) : View(AView), Text(AText) {}

  void Run(const TStatement& AStatement, int ADepth = 0) {
    if (ADepth > 200) RaiseNew<EfrError>("statements nested too deeply");
    switch (AStatement.Kind) {
      case TStatement::Empty:
        return;
      case TStatement::Block:
        for (const TStatement& s : AStatement.Body) Run(s, ADepth + 1);
        return;
      case TStatement::If:
        if (frParser()->Calc(AStatement.Expression).AsBoolean())
          Run(AStatement.Body[0], ADepth + 1);
        else if (AStatement.Body.size() > 1)
          Run(AStatement.Body[1], ADepth + 1);
        return;
      case TStatement::Assign:
        Expression = &AStatement.Expression;
        Assign(AStatement.Target, frParser()->Calc(AStatement.Expression));
        return;
    }
  }

 private:
  void Assign(AnsiString ATarget, const Variant& AValue) {
    // The object's own name before a property names the object itself.
    const std::size_t dot = ATarget.find('.');
    if (dot != AnsiString::npos && SameText(ATarget.substr(0, dot), View->Name)) ATarget = ATarget.substr(dot + 1);
    if (SetProperty(ATarget, AValue)) return;
    if (ATarget.find('.') != AnsiString::npos)
      RaiseNew<EfrError>(Format("\"%s\" is not a property this script can set", {ATarget}));
    frVariables()->SetVariable(ATarget, AValue);
  }

  bool SetProperty(const AnsiString& AName, const Variant& AValue) {
    if (SameName(AName, "Memo") || SameName(AName, "Text")) {
      Text->SetText(VarToStr(AValue));
    } else if (SameName(AName, "Visible")) {
      View->Visible = AValue.AsBoolean();
    } else if (SameName(AName, "FillColor")) {
      View->FillColor = ColorValue(AName, AValue, *Expression);
    } else if (SameName(AName, "FrameColor")) {
      View->FrameColor = ColorValue(AName, AValue, *Expression);
    } else if (SameName(AName, "FrameWidth")) {
      View->FrameWidth = AValue.AsDouble();
    } else if (TfrFont* font = View->TextFont(); font && AName.size() > 5 && SameText(AName.substr(0, 5), "Font.")) {
      const AnsiString p = AName.substr(5);
      if (SameName(p, "Color"))
        font->Color = ColorValue(AName, AValue, *Expression);
      else if (SameName(p, "Size"))
        font->Size = static_cast<Integer>(AValue.AsInt64());
      else if (SameName(p, "Bold"))
        font->Bold = AValue.AsBoolean();
      else if (SameName(p, "Italic"))
        font->Italic = AValue.AsBoolean();
      else if (SameName(p, "Underline"))
        font->Underline = AValue.AsBoolean();
      else
        return false;
    } else {
      return false;
    }
    return true;
  }

  TfrView* View;
  TStrings* Text;
  const AnsiString* Expression = nullptr;  // of the assignment being run
};

}  // namespace

bool vp_detail::frScriptConstant(const AnsiString& AName, Variant& AValue) {
  LongInt color = 0;
  if (ScriptsRunning == 0 || !IdentToColor(AName, color)) return false;
  AValue = Variant(static_cast<Int64>(color));
  return true;
}

void frRunScript(TfrView* AView, TStrings* AText) {
  if (!AView || AView->Script()->Count() == 0) return;
  const AnsiString source = AView->Script()->Text();
  if (Trim(source).empty()) return;
  struct TRunning {
    TRunning() { ++ScriptsRunning; }
    ~TRunning() { --ScriptsRunning; }
  } running;
  try {
    const TStatement script = TScriptParser(source).Parse();
    TScriptRunner(AView, AText).Run(script);
  } catch (const RaisedException& e) {
    RaiseNew<EfrError>(Format("Script of object \"%s\": %s", {AView->Name, e.Object()->Message()}));
  }
}
