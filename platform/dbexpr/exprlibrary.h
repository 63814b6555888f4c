// The built-in words of the expression language: brackets and comma, the
// arithmetic, comparison and logical operators with their forms for each
// pair of value kinds, the string comparisons in their case-sensitive,
// case-insensitive, exact and wildcard forms, and the routines STR, DTOS,
// SUBSTR, UPPERCASE and LOWERCASE.  They live in seven process-wide lists;
// each parser copies the general one and one combination of the string
// comparisons into its own list.
//
// Numbers: Integer operands compute in 32 bits and Int64 ones in 64 bits
// (both wrapping), anything with a float in doubles; an exact decimal with
// an integer or another decimal adds, subtracts and multiplies exactly, and
// divides in doubles; with a float it computes in doubles.  Comparisons are
// exact between every pair of kinds: an Int64 and a float compare as the
// numbers they are, a decimal and a float by the float's shortest text.
//
// Float arithmetic whose finite operands give no finite number raises as
// the platform's floating-point unit does (EZeroDivide, EInvalidOp for 0 / 0,
// EOverflow) while FloatErrorsRaise is set, as parsers of filters set it
// for their evaluation; keys keep the infinities they always held.
//
// Date-times compare with date-times (a date, a time of day and a date with
// its time alike) as the instants they name, to the millisecond; a blank one
// (a Null field, the literal '') comes before every other and equals another
// blank.  A text literal compared with a date-time is read as one
// (TryDateTimeLiteral) when the expression is compiled.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/dbexpr/exprwords.h"

// Whether float arithmetic of this thread raises on division by zero and
// overflow (set by TCustomExpressionParser::Evaluate from its
// RaiseFloatErrors).
extern thread_local bool FloatErrorsRaise;

// Precedences of the operators: a larger number binds more loosely.
inline constexpr Integer PrecedenceSign = 20;      // "-" in front of an operand
inline constexpr Integer PrecedenceMultiply = 30;  // "*" and "/"
inline constexpr Integer PrecedenceAdd = 40;       // "+" and "-"
inline constexpr Integer PrecedenceCompare = 80;
inline constexpr Integer PrecedenceNot = 85;
inline constexpr Integer PrecedenceAnd = 90;
inline constexpr Integer PrecedenceOr = 100;

// The process-wide word lists: everything but the string comparisons, and
// the string comparisons ignoring case or not, "=" exact or with wildcards.
TExpressList* GeneralWords();
TExpressList* IgnoreCaseWords();
TExpressList* IgnoreCaseExactWords();
TExpressList* IgnoreCaseWildcardWords();
TExpressList* CaseWords();
TExpressList* CaseExactWords();
TExpressList* CaseWildcardWords();
// Adds the general words and the string comparisons ignoring case or not,
// "=" exact or with wildcards, and SUBSTR counting characters of UTF-8 text
// (ACharacters: filters) or bytes (keys over a table's own bytes).
void AddLanguageWords(TExpressList* AWords, bool AIgnoreCase, bool AWildcardMatch, bool ACharacters);

// UTF-8 text in upper (AUpper) or lower case, as UPPER and LOWER give it.
AnsiString FoldExprText(std::string_view AText, bool AUpper);

// The date-time a text literal compared with a date-time names: "" (the
// blank), "YYYY-MM-DD", the same with a time after a blank or "T",
// "HH:NN[:SS[.fraction]]" (a time of day: of 30 December 1899, as time
// fields hold it) and "YYYYMMDD" (DTOS's form), blanks around it allowed; a
// fraction of up to nine digits is rounded to the millisecond.  False for
// any other text and for a day or time that does not exist.
bool TryDateTimeLiteral(std::string_view AText, double& AValue);

// Text comparison of the string operators: bytes (case-sensitive), or
// characters mapped to lower case; negative, zero or positive.  Never
// allocates.
Integer CompareExprText(const char* A, std::size_t ALength1, const char* B, std::size_t ALength2,
                        bool AIgnoreCase);
