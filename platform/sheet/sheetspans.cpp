// References over several worksheets in formula texts: see sheetspans.h.
#include "platform/sheet/sheetspans.h"

#include <cctype>

#include "platform/rtl/sysutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"

namespace fpsheet_io {

namespace {

// Finds references over a run of worksheets in a formula text, and replaces or collects them. The
// scan in RewriteSheetSpans is the centre: where a name can begin it asks ReadSheetSpan to take
// the reference apart, and puts the callback's text in its place. The lister, both XLSX
// conversions and, through the lister, the search for a missing worksheet are built on that scan,
// so a change to where a reference may begin reaches them together.
bool SpanNameChar(char C) {
  return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || static_cast<unsigned char>(C) >= 0x80;
}

}  // namespace

bool ReadSheetSpan(std::string_view AText, TSheetSpan& ASpan, std::size_t& ALength) {
  // ThreeDReferenceLength settles where the reference ends; the rest splits it. For "Jan:Mar!B2"
  // the length is 10 and "!" stands at 7, so Cells takes 10 - 7 - 1 = 2 characters. ASpan is
  // filled only once the whole split has succeeded.
  ALength = ThreeDReferenceLength(AText);
  if (ALength == 0) return false;
  std::size_t i = 0;
  AnsiString first, last;
  if (!ReadSheetName(AText, i, first) || i >= ALength) return false;
  if (AText[i] == ':') {
    ++i;
    if (!ReadSheetName(AText, i, last)) return false;
  } else {
    // ("'Q1:Q3'!A1": the two names quoted as one.)
    const std::size_t colon = first.find(':');
    if (colon == AnsiString::npos) return false;
    last = first.substr(colon + 1);
    first.erase(colon);
  }
  if (i >= ALength || AText[i] != '!') return false;
  ASpan.First = first;
  ASpan.Last = last;
  ASpan.Cells = AnsiString(AText.substr(i + 1, ALength - i - 1));
  return true;
}

AnsiString SheetSpanInFormula(const AnsiString& AFirst, const AnsiString& ALast) {
  // A name is plain when SheetNameInFormula gives it back unchanged.
  const bool plain = SheetNameInFormula(AFirst) == AFirst && SheetNameInFormula(ALast) == ALast;
  const AnsiString pair = AFirst + ":" + ALast;
  return plain ? pair : SheetNameInFormula(pair);
}

AnsiString RewriteSheetSpans(std::string_view AFormula, const std::function<AnsiString(const TSheetSpan&)>& ASpell) {
  AnsiString out;
  for (std::size_t i = 0; i < AFormula.size();) {
    const char c = AFormula[i];
    if (c == '"') {
      i = CopyQuoted(AFormula, i, out);
      continue;
    }
    // A name cannot start inside a word or after "!" or ".": there the characters belong to what
    // came before.
    const bool starts = c == '\'' || (SpanNameChar(c) && (i == 0 || (!SpanNameChar(AFormula[i - 1]) &&
                                                                    AFormula[i - 1] != '!' && AFormula[i - 1] != '.')));
    if (starts) {
      TSheetSpan span;
      std::size_t length = 0;
      if (ReadSheetSpan(AFormula.substr(i), span, length)) {
        out += ASpell(span);
        i += length;
        continue;
      }
      if (c == '\'') {
        // Past the quoted name (or the rest, unclosed).
        std::size_t j = i;
        AnsiString name;
        // Copied whole, so that words inside the quotes are not tried as starts of their own.
        if (!ReadSheetName(AFormula, j, name)) j = AFormula.size();
        out.append(AFormula.substr(i, j - i));
        i = j;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

std::vector<TSheetSpan> SheetSpansIn(std::string_view AFormula) {
  std::vector<TSheetSpan> spans;
  RewriteSheetSpans(AFormula, [&](const TSheetSpan& ASpan) {
    spans.push_back(ASpan);
    // The rewritten text is thrown away here, so an empty one will do.
    return AnsiString();
  });
  return spans;
}

AnsiString XlsxSheetSpans(std::string_view AFormula) {
  return RewriteSheetSpans(AFormula, [](const TSheetSpan& ASpan) {
    // (A name holding a quote Gnumeric reads in neither spelling: Excel's.)
    if (ASpan.First.find('\'') != AnsiString::npos || ASpan.Last.find('\'') != AnsiString::npos)
      return SheetSpanInFormula(ASpan.First, ASpan.Last) + "!" + ASpan.Cells;
    return SheetNameInFormula(ASpan.First) + ":" + SheetNameInFormula(ASpan.Last) + "!" + ASpan.Cells;
  });
}

AnsiString SheetSpansOfXlsx(std::string_view AFormula) {
  return RewriteSheetSpans(AFormula, [](const TSheetSpan& ASpan) {
    return SheetSpanInFormula(ASpan.First, ASpan.Last) + "!" + ASpan.Cells;
  });
}

AnsiString MissingSheetOfSpans(const TsWorkbook& ABook, std::string_view AFormula) {
  for (const TSheetSpan& span : SheetSpansIn(AFormula))
    for (const AnsiString* name : {&span.First, &span.Last}) {
      bool found = false;
      for (Integer k = 0; k < ABook.GetWorksheetCount() && !found; ++k)
        found = AnsiSameText(ABook.GetWorksheetByIndex(k)->Name(), *name);
      if (!found) return *name;
    }
  return {};
}

}  // namespace fpsheet_io
