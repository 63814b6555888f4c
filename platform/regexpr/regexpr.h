// Regular expressions in the platform engine's dialect (TRegExpr), run by
// PCRE2 (8-bit library, UTF mode).  A byte of the input that is no part of
// well-formed UTF-8 is matched as one character of its own ("." takes it,
// a negated class takes it, \w does not; a byte of the pattern that is no
// UTF-8, and \xHH from 80 to FF, match it), so such input is matched byte
// by byte where it is not UTF-8.
//
// A pattern is translated before PCRE2 compiles it: the modifiers i, m, s,
// x and g off, the r modifier (Russian ranges: а-я takes ё, А-Я takes Ё),
// \w, \s, \b with the WordChars and SpaceChars sets, "." with the line
// separators, and ^ and $ (the whole input, or lines ended by the line
// separators with the paired separator as one) keep the engine's meaning;
// the engine's syntax errors keep its codes and texts.
//
// Positions (MatchPos, MatchLen, ExecPos and ExecOffset offsets,
// CompilerErrorPos) count UTF-8 characters from 1, as the script's own
// string indexing does: Copy(S, MatchPos[n], MatchLen[n]) is Match[n].
//
// Every match runs under PCRE2's limits of steps, nested backtracking
// points and memory (under JIT, when available, with a JIT stack of up to
// 64 MB; when it runs out the interpreter tries under the memory limit): a
// pattern that would backtrack for ever raises ERegExpr, its message naming
// the limit, instead of hanging.  The steps are 10 million, or 16 for each
// byte of a longer subject, so that a search that takes a few steps a byte
// ends on any text.  An empty input has no match.
//
// A position (ExecPos, MatchPos) costs the same anywhere in the input: the
// characters are counted once per input.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

class TStrings;

VP_EXCEPTION(ERegExpr, Exception)

// Error codes (LastError): the engine's, and one of ours for a match that
// exceeds the limits.
inline constexpr Integer reeOk = 0;
inline constexpr Integer reeCompParseRegUnmatchedBrackets = 103;
inline constexpr Integer reeCompParseRegUnmatchedBrackets2 = 104;
inline constexpr Integer reeNestedSQP = 107;
inline constexpr Integer reeInvalidRange = 109;
inline constexpr Integer reeUnmatchedSqBrackets = 113;
inline constexpr Integer reeMetacharAfterMinusInRange = 118;
inline constexpr Integer reeIncorrectBraces = 121;
inline constexpr Integer reeBracesMinParamGreaterMax = 124;
inline constexpr Integer reeUnclosedComment = 125;
inline constexpr Integer reeUnrecognizedModifier = 127;
inline constexpr Integer reeBadLinePairedSeparator = 128;
// A PCRE2 compile error the engine has no code for (the text is PCRE2's).
inline constexpr Integer reeCompOther = 129;
inline constexpr Integer reeEmptyExpression = 1003;
inline constexpr Integer reeOffsetMustBePositive = 1006;
inline constexpr Integer reeExecNextWithoutExec = 1007;
inline constexpr Integer reeModifierUnsupported = 1013;
inline constexpr Integer reeMatchLimit = 1016;

class TRegExpr : public TObject {
  VP_CLASS(TRegExpr, TObject)
 public:
  TRegExpr();
  ~TRegExpr() override;

  const AnsiString& Expression() const { return FExpression; }
  void SetExpression(const AnsiString& AValue);
  AnsiString ModifierStr() const;
  // Letters i, r, s, g, m, x; "-" switches the following ones off.
  void SetModifierStr(const AnsiString& AValue);
  bool ModifierI() const { return FModI; }
  void SetModifierI(bool AValue) { SetModifier(FModI, AValue); }
  bool ModifierR() const { return FModR; }
  void SetModifierR(bool AValue) { SetModifier(FModR, AValue); }
  bool ModifierS() const { return FModS; }
  void SetModifierS(bool AValue) { SetModifier(FModS, AValue); }
  bool ModifierG() const { return FModG; }
  void SetModifierG(bool AValue) { SetModifier(FModG, AValue); }
  bool ModifierM() const { return FModM; }
  void SetModifierM(bool AValue) { SetModifier(FModM, AValue); }
  bool ModifierX() const { return FModX; }
  void SetModifierX(bool AValue) { SetModifier(FModX, AValue); }
  const AnsiString& InputString() const { return FInput; }
  // Clears the last match.
  void SetInputString(const AnsiString& AValue);
  const AnsiString& SpaceChars() const { return FSpaceChars; }
  void SetSpaceChars(const AnsiString& AValue);
  const AnsiString& WordChars() const { return FWordChars; }
  void SetWordChars(const AnsiString& AValue);
  const AnsiString& LineSeparators() const { return FLineSeparators; }
  void SetLineSeparators(const AnsiString& AValue);
  const AnsiString& LinePairedSeparator() const { return FLinePairedSeparator; }
  // Two different characters or nothing (else ERegExpr 128).
  void SetLinePairedSeparator(const AnsiString& AValue);

  // The number of sub-expressions of the pattern after a successful match,
  // -1 before one.
  Integer SubExprMatchCount() const { return FMatched ? FGroupCount : -1; }
  // Where compiling stopped at the last compile error, in characters from
  // the start (as the engine reports it); 0 after none.
  Int64 CompilerErrorPos() const { return FCompilerErrorPos; }
  // Of sub-expression AIndex in the last match: -1 (and empty) when it took
  // no part or does not exist.
  Int64 MatchPos(Integer AIndex) const;
  Int64 MatchLen(Integer AIndex) const;
  AnsiString Match(Integer AIndex) const;

  bool Exec(const AnsiString& AInput);
  // Searches the input from character AOffset (1-based).
  bool ExecPos(Int64 AOffset = 1);
  // Searches on after the last match (one character on after an empty one).
  bool ExecNext();
  // The template with $n, ${n} (sub-expression texts) and \ escapes; \u and
  // \l change the case of the next item's first character, \U and \L of
  // the whole next item (a sub-expression's text or one character).
  AnsiString Substitute(const AnsiString& ATemplate) const;
  // Adds the pieces between the matches to APieces.
  void Split(const AnsiString& AInput, TStrings* APieces);
  AnsiString Replace(const AnsiString& AInput, const AnsiString& AReplace, bool AUseSubstitution);
  // The code of the last error, then 0.
  Integer LastError();
  void Compile();
  // A readable account of the compiled expression.
  AnsiString Dump();
  static AnsiString ErrorMsg(Integer ACode);

 private:
  struct TCompiled;
  void SetModifier(bool& AField, bool AValue);
  void Invalidate();
  [[noreturn]] void Error(Integer ACode, const AnsiString& AText = {});
  void EnsureCompiled();
  // Searches from byte AStart; AAdvanced: the search may start further on.
  bool MatchAt(std::size_t AStart);
  // The 1-based character index of byte offset AByte of the input.
  Int64 CharIndex(std::size_t AByte) const;
  // The number of characters of the input.
  Int64 CharCount() const;
  // Makes FCharMarks (once per input).
  void MarkCharacters() const;
  // Byte offsets of the input in the subject PCRE2 sees, and back.
  std::size_t ToSubject(std::size_t AByte) const;
  std::size_t FromSubject(std::size_t AByte) const;
  std::size_t ByteOffset(Int64 AChar) const;

  AnsiString FExpression;
  AnsiString FInput;
  bool FModI = false, FModR = true, FModS = true, FModG = true, FModM = false, FModX = false;
  AnsiString FSpaceChars;
  AnsiString FWordChars;
  AnsiString FLineSeparators;
  AnsiString FLinePairedSeparator;
  Integer FLastError = 0;
  Int64 FCompilerErrorPos = 0;
  std::unique_ptr<TCompiled> FCompiled;
  Integer FGroupCount = 0;
  bool FMatched = false;
  // Where the input is no UTF-8: the offsets of its stray bytes, and the
  // subject PCRE2 sees (each stray byte a character of its own).
  std::vector<std::size_t> FStray;
  AnsiString FSubject;
  // Byte offsets of each sub-expression of the last match (npos: none).
  std::vector<std::size_t> FStarts, FEnds;
  // The last character index worked out, to count on from there.
  mutable std::size_t FCacheByte = 0;
  mutable Int64 FCacheChar = 1;
  // Where the input's characters are, so that a position costs the same
  // anywhere in a long input: the byte offset of character 1 + k * CharStep
  // for each k, made when a position is first asked for; empty while not
  // made, and when every character is one byte (FCharCount is then the
  // input's size).  FCharCount is -1 while not made.
  static constexpr Int64 CharStep = 256;
  mutable std::vector<std::size_t> FCharMarks;
  mutable Int64 FCharCount = -1;
};

bool ExecRegExpr(const AnsiString& ARegExpr, const AnsiString& AInput);
void SplitRegExpr(const AnsiString& ARegExpr, const AnsiString& AInput, TStrings* APieces);
AnsiString ReplaceRegExpr(const AnsiString& ARegExpr, const AnsiString& AInput, const AnsiString& AReplace,
                          bool AUseSubstitution);
// Lists the expression (item 0) and the text of each sub-expression in
// ASubExprs; 0 when the parentheses balance, -1 when a "(" is not closed, n
// for a ")" at position n that opens nothing, -(n + 1) for a "[" at
// position n that is not closed.  AExtendedSyntax: "#" comments to the end
// of the line and (?#...) comments are skipped.
Integer RegExprSubExpressions(const AnsiString& ARegExpr, TStrings* ASubExprs, bool AExtendedSyntax);
