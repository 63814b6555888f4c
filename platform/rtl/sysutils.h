// Number and text conversions, Format and string helpers of the run-time
// layer.  They follow the Free Pascal run-time library's results (tests keep
// its outputs as expected values) and read the process-wide format settings
// at call time unless a settings record is passed.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/types.h"

class Variant;

// --- Integers --------------------------------------------------------------
AnsiString IntToStr(Int64 AValue);
AnsiString UIntToStr(QWord AValue);
AnsiString IntToHex(Int64 AValue, Integer ADigits);
// The language's numeric literal syntax: optional blanks and tabs, a sign, a
// base prefix ("$", "x", "0x" base 16, "&" base 8, "%" base 2), digits and
// nothing after them.  Decimal values must fit the type (the platform wraps
// a decimal number past 32 bits; here it does not convert); prefixed ones
// are bit patterns of the type's width ("$FFFFFFFF" is -1 for StrToInt),
// except that TryStrToIntLow and the DWord forms read them as 64-bit
// patterns and keep the low 32 bits (the platform's reading in its
// Def and Try forms).  Unsigned types refuse a minus sign.  Raise
// EConvertError ("... is an invalid integer") on bad text or overflow.
Integer StrToInt(std::string_view S);
// The EConvertError StrToInt and its kin raise for S (the caller owns it).
Exception* InvalidIntegerError(std::string_view S);
Int64 StrToInt64(std::string_view S);
QWord StrToQWord(std::string_view S);
bool TryStrToInt(std::string_view S, Integer& AValue);
bool TryStrToInt64(std::string_view S, Int64& AValue);
bool TryStrToIntLow(std::string_view S, Integer& AValue);
bool TryStrToDWord(std::string_view S, DWord& AValue);
bool TryStrToQWord(std::string_view S, QWord& AValue);
Integer StrToIntDef(std::string_view S, Integer ADefault);
DWord StrToDWordDef(std::string_view S, DWord ADefault);
Int64 StrToInt64Def(std::string_view S, Int64 ADefault);
QWord StrToQWordDef(std::string_view S, QWord ADefault);

// --- Floats ----------------------------------------------------------------
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
// General format, 15 significant digits.
AnsiString FloatToStr(Extended AValue);
AnsiString FloatToStr(Extended AValue, const TFormatSettings& AFS);
AnsiString FloatToStrF(Extended AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits);
AnsiString FloatToStrF(Extended AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits,
                       const TFormatSettings& AFS);
// FloatToStrF of a float argument of Format, which the platform widens to
// extended precision: the digits come from the exact value (its 21
// correctly rounded significant digits, rounded half away from zero to what
// is asked), and a fixed text too long for 255 characters turns to the
// exponent form with four exponent digits.
AnsiString WideFloatToStrF(Extended AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits,
                           const TFormatSettings& AFS);
AnsiString FormatFloat(std::string_view AFormat, Extended AValue);
AnsiString FormatFloat(std::string_view AFormat, Extended AValue, const TFormatSettings& AFS);
// Blanks and tabs around, a sign, digits with the settings' decimal
// separator, an optional exponent; also "Nan", "Inf", "+Inf", "-Inf".
// Overflow is an invalid float; underflow gives 0.
Extended StrToFloat(std::string_view S);
Extended StrToFloat(std::string_view S, const TFormatSettings& AFS);
bool TryStrToFloat(std::string_view S, Extended& AValue);
bool TryStrToFloat(std::string_view S, Extended& AValue, const TFormatSettings& AFS);
Extended StrToFloatDef(std::string_view S, Extended ADefault);
// The rules of the routine library's StrToFloatDef and TryStrToFloat (the
// platform's, with one change): the bytes below 33 around the text are
// dropped first (the platform tests the thousands separator before, so a
// blank around a number is refused where the separator is a blank); a text
// that then holds the thousands separator (unless it is the decimal
// separator), or a "." while the decimal separator is another character,
// is no number; otherwise the first decimal separator is the point and the
// rest must be a number shorter than 256 characters.  AValue is 0 when the
// text is no number.
bool TryStrToFloatChecked(std::string_view S, Extended& AValue, const TFormatSettings& AFS);

// --- Currency and Boolean --------------------------------------------------
AnsiString CurrToStr(Currency AValue);
AnsiString CurrToStr(Currency AValue, const TFormatSettings& AFS);
Currency StrToCurr(std::string_view S);
bool TryStrToCurr(std::string_view S, Currency& AValue);
// Rounds to the nearest 1/10000 (banker's rounding, as the platform does);
// raises EConvertError ("Invalid currency") when out of range, EInvalidOp
// for NaN.  StrToCurr reads the text exactly, also rounding half to even.
Currency FloatToCurr(Extended AValue);
bool TryFloatToCurr(Extended AValue, Currency& AResult);
AnsiString BoolToStr(bool AValue, bool AUseBoolStrs = false);
bool StrToBool(std::string_view S);
bool TryStrToBool(std::string_view S, bool& AValue);

// --- Format ----------------------------------------------------------------
// One argument of Format and of the other routines taking an argument list.
// The types are the platform's; a TVarRec owns what it holds.
enum TVarRecType : Byte {
  vtInteger = 0, vtBoolean = 1, vtChar = 2, vtExtended = 3, vtString = 4, vtPointer = 5,
  vtPChar = 6, vtObject = 7, vtClass = 8, vtWideChar = 9, vtPWideChar = 10, vtAnsiString = 11,
  vtCurrency = 12, vtVariant = 13, vtInterface = 14, vtWideString = 15, vtInt64 = 16,
  vtQWord = 17, vtUnicodeString = 18
};

struct TVarRec {
  TVarRecType VType = vtInteger;
  Int64 VInt = 0;            // vtInteger, vtInt64, vtQWord (bits), vtBoolean, vtChar, vtWideChar, vtCurrency (scaled)
  Extended VExtended = 0;    // vtExtended
  const void* VPointer = nullptr;  // vtPointer, vtObject (TObject*), vtClass (TClass), vtInterface
  AnsiString VString;        // vtAnsiString, vtString, vtPChar
  UnicodeString VUnicode;    // vtUnicodeString, vtWideString, vtPWideChar
  std::shared_ptr<Variant> VVariant;  // vtVariant

  TVarRec() = default;
  TVarRec(int AValue) : VType(vtInteger), VInt(AValue) {}
  TVarRec(long AValue) : VType(vtInt64), VInt(AValue) {}
  TVarRec(long long AValue) : VType(vtInt64), VInt(AValue) {}
  TVarRec(unsigned AValue) : VType(vtInt64), VInt(AValue) {}
  TVarRec(unsigned long AValue) : VType(vtQWord), VInt(static_cast<Int64>(AValue)) {}
  TVarRec(unsigned long long AValue) : VType(vtQWord), VInt(static_cast<Int64>(AValue)) {}
  TVarRec(bool AValue) : VType(vtBoolean), VInt(AValue) {}
  TVarRec(char AValue) : VType(vtChar), VInt(static_cast<unsigned char>(AValue)) {}
  TVarRec(double AValue) : VType(vtExtended), VExtended(AValue) {}
  TVarRec(Currency AValue) : VType(vtCurrency), VInt(AValue.Value) {}
  TVarRec(const char* AValue) : VType(vtAnsiString), VString(AValue ? AValue : "") {}
  TVarRec(AnsiString AValue) : VType(vtAnsiString), VString(std::move(AValue)) {}
  TVarRec(std::string_view AValue) : VType(vtAnsiString), VString(AValue) {}
  TVarRec(UnicodeString AValue) : VType(vtUnicodeString), VUnicode(std::move(AValue)) {}
  TVarRec(const TObject* AValue) : VType(vtObject), VPointer(AValue) {}
  TVarRec(const void* AValue) : VType(vtPointer), VPointer(AValue) {}
  TVarRec(const Variant& AValue);  // vtVariant (a copy); defined with the Variant class
};
using TConstArray = std::vector<TVarRec>;

// Format with the specifiers d u x e f g n m s p (index, "-", width and
// precision, "*" taking them from the arguments).  Raises EConvertError with
// the platform's texts: "Invalid format specifier" for a malformed pattern,
// "Invalid argument index" for a missing or mismatched argument.  A float
// argument is written from its exact value (WideFloatToStrF), a Currency
// from its exact value.
AnsiString Format(std::string_view AFormat, std::initializer_list<TVarRec> AArgs);
AnsiString Format(std::string_view AFormat, const TVarRec* AArgs, std::size_t ACount);
AnsiString Format(std::string_view AFormat, const TVarRec* AArgs, std::size_t ACount,
                  const TFormatSettings& AFS);
inline AnsiString Format(std::string_view AFormat, const TConstArray& AArgs) {
  return Format(AFormat, AArgs.data(), AArgs.size());
}

// --- Strings (bytes; UTF-8 safe where stated) -------------------------------
AnsiString UpperCase(std::string_view S);      // ASCII letters only
AnsiString LowerCase(std::string_view S);      // ASCII letters only
AnsiString AnsiUpperCase(std::string_view S);  // Unicode (UTF-8)
AnsiString AnsiLowerCase(std::string_view S);  // Unicode (UTF-8)
Integer CompareStr(std::string_view S1, std::string_view S2);
Integer CompareText(std::string_view S1, std::string_view S2);  // ASCII case-insensitive
bool SameText(std::string_view S1, std::string_view S2);
// Through the collation of the user's locale (LC_ALL, LC_COLLATE, LANG), as
// the platform's wide-string manager compares (AnsiCompareText on the
// upper-case forms); in the C and POSIX locales by code points (AnsiCompareText
// as UnicodeCompareText).
Integer AnsiCompareStr(std::string_view S1, std::string_view S2);
Integer AnsiCompareText(std::string_view S1, std::string_view S2);
// Case-insensitive by the Unicode case rules, the same in every locale (the
// lower-case forms' code points); AnsiSameText is its equality.
Integer UnicodeCompareText(std::string_view S1, std::string_view S2);
bool AnsiSameText(std::string_view S1, std::string_view S2);
// True when AnsiCompareStr and AnsiCompareText order by code points (the C
// and POSIX locales): AnsiCompareStr is then byte order and AnsiCompareText
// UnicodeCompareText.
bool AnsiComparesCodePoints();
AnsiString Trim(std::string_view S);       // removes characters <= ' ' at both ends
AnsiString TrimLeft(std::string_view S);
AnsiString TrimRight(std::string_view S);
// The pieces of a comma-separated list of names, each trimmed; an empty piece
// stays in the list (a text of blanks alone gives one empty piece).
std::vector<AnsiString> SplitCommaNames(std::string_view S);
AnsiString QuotedStr(std::string_view S);
AnsiString AnsiQuotedStr(std::string_view S, char AQuote);
AnsiString AnsiDequotedStr(std::string_view S, char AQuote);
enum TReplaceFlag : Byte { rfReplaceAll = 1, rfIgnoreCase = 2 };
AnsiString StringReplace(std::string_view S, std::string_view AOld, std::string_view ANew,
                         Byte AFlags);
AnsiString StringOfChar(char C, Integer ACount);
