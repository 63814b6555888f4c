// References over several worksheets ("Jan:Mar!B2", "'Янв 1:Мар'!A1") in
// formula texts: taken apart, and spelled as the model and each file keeps
// them.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"

class TsWorkbook;

namespace fpsheet_io {

struct TSheetSpan {
  AnsiString First, Last;  // the worksheets' names, without quotes
  AnsiString Cells;        // "B2", "$B$2:C5", "A:A"
};

// The reference over several worksheets at the start of AText (any of the
// spellings: "Jan:Mar!B2", "'Q 1':'Q 3'!A1", "'Q 1:Q 3'!A1"), with its
// length; false for none.
bool ReadSheetSpan(std::string_view AText, TSheetSpan& ASpan, std::size_t& ALength);
// The model's spelling of the worksheets: "Jan:Mar" when both names are
// plain, else quoted as one ("'Янв 1:Мар'"), as Excel writes it.
AnsiString SheetSpanInFormula(const AnsiString& AFirst, const AnsiString& ALast);
// A formula text with each reference over several worksheets (outside its
// texts) as ASpell writes it.
AnsiString RewriteSheetSpans(std::string_view AFormula, const std::function<AnsiString(const TSheetSpan&)>& ASpell);
// Every reference over several worksheets of a formula, in order.
std::vector<TSheetSpan> SheetSpansIn(std::string_view AFormula);
// XLSX: each name quoted alone as it needs ("'Янв 1':Мар!A1"), the spelling
// Gnumeric reads and writes (Excel's, quoted as one, for a name holding a
// quote, which Gnumeric reads in neither); read back in the model's.
AnsiString XlsxSheetSpans(std::string_view AFormula);
AnsiString SheetSpansOfXlsx(std::string_view AFormula);
// The first worksheet a reference over several worksheets of the formula
// names that the workbook does not have (the case of letters aside);
// empty when there is none.
AnsiString MissingSheetOfSpans(const TsWorkbook& ABook, std::string_view AFormula);

}  // namespace fpsheet_io
