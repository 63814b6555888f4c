// The expression parser of dataset filters and DBF keys.
//
// TCustomExpressionParser turns an expression text into a flat list of nodes
// that, run one after the other, leave the value in a result buffer: the text
// is split into words (literals become constants, other names are looked up
// in the word list or handed to the descendant), checked, built into a tree
// whose root is the most loosely binding operator, resolved against the
// overloads of each word, folded where constant, and linked in post-order.
// Evaluation walks the list without recursion and allocates nothing once the
// buffers have grown to their working size (STR of a float and everything
// that computes with exact decimals excepted).
//
// Literals: an integer is an Integer, past its range an Int64, past that an
// exact decimal; a number with a point or an exponent ("1.5", "1e5") is a
// float; a sign in front of a number where no operand precedes it is part
// of the literal ("-5", "A < -0.000000005").  A number literal compared or
// computed with an exact decimal, and a float literal compared with an
// Int64, becomes an exact decimal of its text; a text literal compared with
// a date-time, the date-time it names ("D >= '2024-01-31 12:00'").
//
// Precedence: a sign in front of an operand ("-A") binds tightest, then "*"
// and "/", then "+" and "-", comparisons more loosely, then NOT, AND, OR;
// binary operators of equal precedence group to the left.
#pragma once

#include <string_view>
#include <vector>

#include "platform/dbexpr/exprlibrary.h"
#include "platform/dbexpr/exprwords.h"

class TCustomExpressionParser : public TObject {
  VP_CLASS(TCustomExpressionParser, TObject)
 public:
  // A descendant builds its word list (BuildWords) at the end of its own
  // constructor.
  TCustomExpressionParser();
  ~TCustomExpressionParser() override;
  // Clears the compiled expression while the object is whole.
  void BeforeDestruction() override;

  char HexPrefix = '$';
  char ListSeparator = ',';
  char DecimalPoint = '.';
  // Constant subexpressions are evaluated when compiling.
  bool Folding = true;
  // Float division by zero and overflow raise (filters) instead of giving
  // infinities (keys).
  bool RaiseFloatErrors = false;
  // A name in brackets ("[FIRST NAME]") is a variable (dataset filters;
  // in dBase's own expressions brackets delimit texts).
  bool BracketNames = false;

  TExpressList* Words() const { return FWords; }
  // The constants of the current compilation (literals and folded values).
  TOCollection* Constants() const { return FConstants; }

  // Compiles the text (nothing for an empty one), replacing what was
  // compiled before; raises EParserException (and the platform's conversion
  // errors for malformed literals, the descendant's errors for unknown names).
  void Compile(std::string_view AText);
  // Raises unless the text compiled gives a Boolean, as a filter must:
  // "Operator/function missing" for brackets around nothing, "The filter
  // ... gives ... values" for a value of another kind.  A text of blanks
  // passes (it filters nothing).
  void CheckCondition(const AnsiString& AText);
  // Runs the compiled list once; the value is then at the start of the
  // result buffer (a string zero-terminated).
  void Evaluate();
  Byte* ResultBuffer() const { return FResultBuffer; }
  virtual TExprValueType ResultType();
  // Frees the compiled list and the constants made for it.
  virtual void ClearCompiled();
  bool IsCompiled() const { return FFirstNode != nullptr; }
  // The first node of the compiled list (nil when nothing is compiled).
  TExprNode* FirstNode() const { return FFirstNode; }

  // Variables whose value the caller keeps current at the address.
  TExprWord* AddIntegerVariable(std::string_view AName, Integer* AValue);
  TExprWord* AddLargeIntVariable(std::string_view AName, Int64* AValue);
  TExprWord* AddDateTimeVariable(std::string_view AName, double* AValue);
  TExprWord* AddBooleanVariable(std::string_view AName, Byte* AValue);
  TExprWord* AddFloatVariable(std::string_view AName, double* AValue);
  // AValue: the address of a text pointer.
  TExprWord* AddStringVariable(std::string_view AName, char** AValue);
  // AValue: the address of a pointer to a decimal's canonical text.
  TExprWord* AddDecimalVariable(std::string_view AName, char** AValue);

 protected:
  virtual TExprNode* NewNode();
  virtual void BuildWords() = 0;
  // Called with a name no word has (or a word whose overloads did not fit):
  // defines a variable word of exactly that name in Words, or raises.
  virtual void ResolveUnknownName(const AnsiString& AName) = 0;
  virtual AnsiString ExpressionText() = 0;

  // The words of the text, in order (literals become new constants).
  void Tokenize(std::string_view AText, TExprCollection* ATokens);
  // Raises on the first sequence that cannot form an expression.
  void CheckTokens(TExprCollection* ATokens);
  // The variable of the name (a name in brackets), defined through
  // ResolveUnknownName when there is none yet; never a routine or operator.
  TExprWord* NamedVariable(const AnsiString& AName);

 private:
  TExprWord* AddVariable(TExprWord* AWord);
  // The match of each bracket of the tokens (-1 for other words); raises
  // "Unequal brackets" for a bracket without one.
  void MatchBrackets(TExprCollection* ATokens);
  TExprNode* BuildTree(TExprCollection* ATokens, Integer AFirst, Integer ALast, Integer ADepth);
  void BuildArguments(TExprNode* ANode, TExprCollection* ATokens, Integer AFirst, Integer ALast,
                      Integer ADepth);
  void ResolveOverloads(TExprNode* ANode);
  // A number literal beside an exact decimal, and a float literal compared
  // with an Int64, becomes an exact decimal of its text; a text literal
  // compared with a date-time becomes that date-time (or raises).
  void TakeLiterals(TExprNode* ANode);
  void BindValueWords(TExprNode* ANode);
  bool TreeVaries(TExprNode* ANode);
  void FoldConstants(TExprNode*& ANode);
  void Linearize(TExprNode*& ANode, Byte*& ABuffer, Byte*& APos, Integer& ASize);
  void FreeNodes(TExprNode* AFirst);
  void FreeTree(TExprNode* ANode);

  std::vector<Integer> FBracketMatch;
  TOCollection* FConstants;
  TExprNode* FLastNode = nullptr;
  TExprNode* FFirstNode = nullptr;
  Byte* FResultBuffer;
  Byte* FResultPos;
  Integer FResultSize = 32;
  TExpressList* FWords;
};
