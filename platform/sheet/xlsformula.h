// Formulas of Excel 97-2003 (BIFF8) files: their parsed tokens (reverse
// Polish) as formula texts, and formula texts as tokens.
//
// Known: numbers, texts, Booleans, errors, cell references and ranges
// (relative and absolute), references into other worksheets (reading), the
// operators + - * / ^ & = <> < <= > >= % (unary - and + too), parentheses,
// missing arguments and the common worksheet functions (FormulaFunctions).
// Anything else (names, arrays, shared formulas, macro functions) makes the
// cell keep its value alone: the functions say false, never a guess.
#pragma once

#include <functional>
#include <string_view>

#include "platform/sheet/fpsheet.h"

namespace fpsheet_io {

// The text (without "=") of a formula's tokens. ASheetOf gives the name of
// the worksheet an EXTERNSHEET index stands for (false: none).
bool XlsFormulaText(std::string_view ATokens, const std::function<bool(Word, AnsiString&)>& ASheetOf,
                    AnsiString& AText);
// The tokens of a formula text (with or without "=").
bool XlsFormulaTokens(std::string_view AFormula, AnsiString& ATokens);

}  // namespace fpsheet_io
