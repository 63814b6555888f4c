// Formulas of Excel files (Excel 97-2003, Excel 5 and Excel 2): their
// parsed tokens (reverse Polish) as formula texts, and formula texts as
// tokens.  The versions differ in the sizes of references, function numbers
// and jumps, and in their texts (UTF-16, or 8-bit in the file's code page).
//
// Known: numbers, texts, Booleans, errors, cell references and ranges
// (relative and absolute), references into other worksheets, the
// operators + - * / ^ & = <> < <= > >= % (unary - and + too), parentheses,
// missing arguments and the common worksheet functions (FormulaFunctions).
// Anything else (names, arrays, shared formulas, macro functions) makes the
// cell keep its value alone: the functions say false, never a guess.
#pragma once

#include <functional>
#include <string_view>

#include "platform/rtl/encoding.h"
#include "platform/sheet/fpsheet.h"

namespace fpsheet_io {

// The token form of a file: its version (2, 5 or 8) and, before 8, the code
// page of its texts (none: Latin-1).
struct TXlsTokenForm {
  int Biff = 8;
  const TEncoding* CodePage = nullptr;
  // Writing: the EXTERNSHEET index (Excel 97) of a worksheet by its name;
  // false, or none given, and a reference into it is not written.
  std::function<bool(const AnsiString& AName, Word& AIndex)> SheetIndex;
};

// The text (without "=") of a formula's tokens. ASheetOf gives the name of
// the worksheet an EXTERNSHEET index (Excel 97) or a worksheet index of the
// workbook (Excel 5) stands for (false: none).
bool XlsFormulaText(std::string_view ATokens, const std::function<bool(Word, AnsiString&)>& ASheetOf,
                    AnsiString& AText, const TXlsTokenForm& AForm = {});
inline constexpr int kMaxFormulaNesting = 64;
// The tokens of a formula text (with or without "="). A formula nested more
// than kMaxFormulaNesting levels deep raises EFPSpreadsheet.
bool XlsFormulaTokens(std::string_view AFormula, AnsiString& ATokens, const TXlsTokenForm& AForm = {});

}  // namespace fpsheet_io
