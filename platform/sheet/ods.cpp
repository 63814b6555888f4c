// OpenDocument spreadsheets: content.xml with automatic styles (cell,
// column and row styles, number and date styles), written as text and read
// with the streaming XML scanner.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/rtl/dateutils.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/sheetspans.h"
#include "platform/sheet/xlsformula.h"
#include "platform/xml/xmlscan.h"
#include "platform/zip/zipmem.h"

namespace fpsheet_io {

namespace {

// Writes a workbook as an OpenDocument spreadsheet and reads one back. On the way out, WriteODS
// hands the book to TOdsWriter, whose tables collect styles at first use, so the tables are built
// before the parts that hold those styles are put together and zipped. On the way in, ReadODS runs
// a single TOdsScan over styles.xml and then content.xml, so that styles and data formats are
// known when cells name them; settings.xml is applied last, to worksheets that exist by then.
// Formulas, number formats, lengths and links have a pair of conversions here, one for each
// direction, and the two must agree.
constexpr const char* kMime = "application/vnd.oasis.opendocument.spreadsheet";
// Column widths are held in characters and written in centimetres at this rate: a width of 10 is
// written as 2cm. TOdsScan divides by the same constant, so changing it in one direction alone
// would resize columns with each save and load.
constexpr Double kCmPerChar = 0.2;

// Goes straight after the name of a root element, hence the leading blank and the missing ">". The
// reader compares element names with these prefixes as plain text ("table:table"), so the prefixes
// written here are the ones it looks for.
constexpr const char* kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\""
    " xmlns:gnm=\"http://www.gnumeric.org/odf-extension/1.0\""
    " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\"";

AnsiString Hex(TsColor AColor) { return '#' + LowerCase(HexRGB(AColor)); }

// --- Formulas: "SUM(A1:B2,C3)" <-> "of:=SUM([.A1:.B2];[.C3])" ----------------------------

bool IsRefChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '$'; }

// A reference over several worksheets as OpenFormula writes it: a range
// from the first worksheet's cell to the last's, whole columns and rows as
// their cells.
AnsiString OdsSheetSpanText(const TSheetSpan& ASpan) {
  // A single cell is its own end, so a span over one cell is still written as a range: "B2" gives
  // from "B2" and to "B2".
  const std::size_t colon = ASpan.Cells.find(':');
  AnsiString from = ASpan.Cells.substr(0, colon), to = colon == AnsiString::npos ? from : ASpan.Cells.substr(colon + 1);
  // With ADigits true this looks for a digit; with false, for a character that is neither a digit
  // nor "$", which in a reference is a column letter. An end without digits is therefore a whole
  // column, one without letters a whole row.
  auto has = [](const AnsiString& AText, bool ADigits) {
    for (char c : AText)
      if ((std::isdigit(static_cast<unsigned char>(c)) != 0) == ADigits && c != '$') return true;
    return false;
  };
  if (!has(from, true) && !has(to, true)) {  // whole columns
    // "B:C" becomes "B$1" and "C$1048576", the last row of an Excel 2007 worksheet; the row branch
    // below turns "2:5" into "$A2" and "$XFD5", up to the last column.
    from += "$1";
    to += "$1048576";
  } else if (!has(from, false) && !has(to, false)) {  // whole rows
    from = "$A" + from;
    to = "$XFD" + to;
  }
  // The name stands between apostrophes, so an apostrophe within it is doubled; otherwise it would
  // end the name early.
  auto quoted = [](const AnsiString& AName) {
    AnsiString q = "'";
    for (char c : AName) q += c == '\'' ? AnsiString("''") : AnsiString(1, c);
    return q + "'";
  };
  return "[" + quoted(ASpan.First) + "." + from + ":" + quoted(ASpan.Last) + "." + to + "]";
}

// Works in three passes: spans over several worksheets are taken out into marks, RewriteFormula
// turns the rest into OpenFormula's separators and bracketed references, and the last loop writes
// blanks between references as "!". The order matters, because the last pass recognises a
// reference by the brackets the second one has put there.
AnsiString FormulaToODS(const AnsiString& AFormula) {
  TFormulaRewrite rules;
  rules.IsWordChar = IsRefChar;
  rules.ArgSeparator = ';';
  rules.JoinRanges = true;
  // Whole columns and rows as their cells ("[.A$1:.A$1048576]"), as
  // Gnumeric and LibreOffice read them.
  rules.WholeRanges = true;
  rules.ArrayRowSeparator = '|';
  // The worksheet stands before the first cell alone; the range's end gets a bare dot. A1, B2 and
  // the name Bob's give "['Bob''s'.A1:.B2]", and without a worksheet "[.A1:.B2]".
  rules.Ref = [](const AnsiString& ARef, const AnsiString& ARangeEnd, const AnsiString& ASheet) {
    // Another worksheet's name is always quoted, as OpenFormula allows.
    AnsiString sheet;
    if (!ASheet.empty()) {
      sheet = "'";
      for (char c : ASheet) sheet += c == '\'' ? AnsiString("''") : AnsiString(1, c);
      sheet += "'";
    }
    return "[" + sheet + "." + ARef + (ARangeEnd.empty() ? AnsiString() : ":." + ARangeEnd) + "]";
  };
  // References over several worksheets are OpenFormula's ranges from a
  // cell of the first to one of the last ("['Jan'.B2:'Mar'.C5]"), as
  // Gnumeric and LibreOffice write them: each held in a quoted mark past
  // the rewriting, then put in its place.
  std::vector<AnsiString> spans;
  const AnsiString marked = RewriteSheetSpans(AFormula, [&](const TSheetSpan& ASpan) {
    spans.push_back(OdsSheetSpanText(ASpan));
    // The mark is a quoted text holding the span's index between two \x01 bytes, so the rewriting
    // has to carry it through as a string constant. The index picks the entry of spans again
    // below.
    return "\"\x01" + std::to_string(spans.size() - 1) + "\x01\"";
  });
  AnsiString text = RewriteFormula(OdsFunctionNames(marked), rules);
  if (!spans.empty()) {
    AnsiString put;
    // Copies the text up to a mark, puts in the span the mark numbers, and goes on behind it. The
    // two characters skipped at either end are the quote and the \x01 byte, which leaves just the
    // decimal index for stoul.
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t mark = text.find("\"\x01", i);
      if (mark == AnsiString::npos) {
        put += text.substr(i);
        break;
      }
      const std::size_t end = text.find("\x01\"", mark + 2);
      put += text.substr(i, mark - i);
      put += spans[std::stoul(text.substr(mark + 2, end - mark - 2))];
      i = end + 2;
    }
    text = put;
  }
  // The intersection of references is "!" (Excel's blank between them).
  AnsiString out = "of:=";
  // Quoted texts are copied whole, so blanks within them stay. Elsewhere a run of blanks turns
  // into one "!" when a reference or parenthesis closes before it and another opens after it:
  // "[.A1:.B2] [.B1:.C3]" becomes "[.A1:.B2]![.B1:.C3]". Blanks in other places are kept as they
  // are.
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = CopyQuoted(text, i, out);
      continue;
    }
    if (c == ' ' && !out.empty() && (out.back() == ']' || out.back() == ')')) {
      std::size_t j = i;
      while (j < text.size() && text[j] == ' ') ++j;
      if (j < text.size() && (text[j] == '[' || text[j] == '(')) {
        out += '!';
        i = j;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// A reference of OpenFormula without its brackets ("$'Итоги 2026'.B1",
// ".A1:.B2") as Excel writes it ("'Итоги 2026'!B1", "A1:B2").
AnsiString ReferenceFromODS(std::string_view AText) {
  // The loop takes one end of the range per turn, part 0 before the colon and part 1 after it. For
  // ".A1:.B2" the first turn skips the dot and copies "A1", the second adds ":" and "B2". Leaving
  // the loop with text still unread is the sign that this was no reference, which the test after
  // the loop relies on.
  AnsiString out, first;
  std::size_t i = 0;
  for (int part = 0; i < AText.size(); ++part) {
    if (part > 0) {
      if (AText[i] != ':') break;
      out += ':';
      ++i;
    }
    if (i < AText.size() && AText[i] == '$') ++i;  // an absolute worksheet
    AnsiString sheet;
    if (i < AText.size() && AText[i] == '\'') {
      if (!ReadSheetName(AText, i, sheet)) break;
    } else {
      while (i < AText.size() && AText[i] != '.' && AText[i] != ':') sheet += AText[i++];
    }
    if (i >= AText.size() || AText[i] != '.') break;
    ++i;
    // Reached when the second end names another worksheet than the first. For "$Jan.A1:$Feb.B2"
    // out holds "Jan!A1:" here, so the first cell lies between the "!" and the trailing colon, and
    // the result is built anew instead of being added to out.
    if (part == 1 && !sheet.empty() && !first.empty() && sheet != first) {
      // Over several worksheets ("[$Jan.A1:$Feb.B2]"): Excel's
      // "Jan:Feb!A1:B2", quoted as one ("'Q1:Q2'!A1") when either needs it.
      const std::size_t bang = out.rfind('!');
      if (bang == AnsiString::npos || out.back() != ':') break;
      const AnsiString firstCell = out.substr(bang + 1, out.size() - bang - 2), lastCell(AText.substr(i));
      // (All the rows or columns: the whole columns or rows, "Jan:Feb!A:A".)
      const AnsiString whole = WholeRangeText(firstCell, lastCell);
      return SheetSpanInFormula(first, sheet) + "!" +
             (!whole.empty() ? whole : firstCell + (lastCell == firstCell ? AnsiString() : ":" + lastCell));
    }
    // A worksheet repeated at the range's end is dropped, since Excel names it once:
    // "$Jan.A1:$Jan.B2" gives "Jan!A1:B2".
    if (!sheet.empty() && (part == 0 || sheet != first)) out += SheetNameInFormula(sheet) + "!";
    // Kept for the second turn, which compares its own worksheet with this one.
    if (part == 0) first = sheet;
    while (i < AText.size() && AText[i] != ':') out += AText[i++];
  }
  if (i < AText.size()) {
    // Not a reference this reads: its text without the dots.
    out.clear();
    for (char c : AText)
      if (c != '.') out += c;
    return out;
  }
  // A range over all the rows or columns is the whole columns or rows.
  const std::size_t colon = out.rfind(':'), bang = out.rfind('!');
  // Skipped when the "!" comes after the colon, because then the second end has a worksheet of its
  // own and the two cells are no plain range. An empty text from WholeRangeText means the range is
  // not a whole one, and out stays as it is.
  if (colon != AnsiString::npos && (bang == AnsiString::npos || bang < colon)) {
    const std::size_t start = bang == AnsiString::npos ? 0 : bang + 1;
    const AnsiString whole = WholeRangeText(std::string_view(out).substr(start, colon - start), std::string_view(out).substr(colon + 1));
    if (!whole.empty()) out = out.substr(0, start) + whole;
  }
  return out;
}

// Goes through the formula once, character by character, and writes Excel's form into out. Quoted
// texts, bracketed references and error values are taken as units before the single characters are
// exchanged, since they may hold ";", "!" or "|" that are no operators.
AnsiString FormulaFromODS(std::string_view AText) {
  std::size_t eq = AText.find('=');
  // "of:=SUM(1)" and "oooc:=SUM(1)" are cut behind their first "=", whatever the exact prefix
  // before it; a formula without a prefix loses just its "=".
  if (AText.substr(0, 3) == "of:" || AText.substr(0, 4) == "oooc") AText = AText.substr(eq == std::string_view::npos ? 0 : eq + 1);
  else if (!AText.empty() && AText[0] == '=') AText.remove_prefix(1);
  AnsiString out;
  for (std::size_t i = 0; i < AText.size();) {
    const char c = AText[i];
    if (c == '"') {
      i = CopyQuoted(AText, i, out);
      continue;
    }
    if (c == '[') {
      // The closing bracket, past quoted worksheet names.
      std::size_t end = i + 1;
      // A "]" within an apostrophe-quoted worksheet name does not end the reference. A doubled
      // apostrophe flips the flag twice and so leaves it as it was. Without a closing bracket the
      // rest of the text is the reference, and i then lies past the end and stops the loop.
      bool quoted = false;
      while (end < AText.size() && (quoted || AText[end] != ']')) {
        if (AText[end] == '\'') quoted = !quoted;
        ++end;
      }
      // A reference lost to a deletion is written "[.#REF!]", "[#REF!]" or
      // with the sheet's name or a cell left ("[$Sheet1.#REF!]").
      const std::string_view ref = AText.substr(i + 1, end - i - 1);
      out += ref.find("#REF!") != std::string_view::npos ? AnsiString("#REF!") : ReferenceFromODS(ref);
      i = end + 1;
      continue;
    }
    if (c == '#') {
      // An error value keeps its text ("#DIV/0!", "#N/A"): its "!" is no
      // intersection.
      const std::size_t length = ErrorTokenLength(AText.substr(i));
      if (length > 0) {
        out += UpperCase(AnsiString(AText.substr(i, length)));
        i += length;
        continue;
      }
    }
    // ("!" outside references intersects them: Excel's blank; "|"
    // separates the rows of an array.)
    out += c == ';' ? ',' : c == '!' ? ' ' : c == '|' ? ';' : c;
    ++i;
  }
  return out;
}

// --- Number styles ----------------------------------------------------------------------------

// The data style elements of a format text.
AnsiString DataStyle(const AnsiString& AName, const AnsiString& AFormat) {
  // The first section alone decides whether this is a date or a number, and a date style is made
  // from that section only. Numbers take the other sections into account further down.
  const AnsiString firstSection = AFormat.substr(0, AFormat.find(';'));
  const std::string_view f(firstSection);
  if (IsDateTimeFormat(f)) {
    AnsiString body;
    // hasDate picks the element that encloses the parts, date-style or time-style. afterHour
    // remembers that an hour has been seen, which makes a following "m" minutes; a day clears it
    // again. elapsed notes a bracketed count such as "[h]".
    bool hasDate = false, afterHour = false, elapsed = false;
    for (std::size_t i = 0; i < f.size();) {
      // Letters are taken in runs of the same letter without regard to case; the length of the run
      // picks the long or short form, and j is where the next part starts.
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
      std::size_t j = i;
      while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == c) ++j;
      const std::size_t len = j - i;
      const char* longShort = len >= 2 ? "long" : "short";
      if (c == 'd') {
        hasDate = true;
        afterHour = false;
        body += len >= 3 ? "<number:day-of-week number:style=\"" + AnsiString(len >= 4 ? "long" : "short") + "\"/>"
                         : "<number:day number:style=\"" + AnsiString(longShort) + "\"/>";
      } else if (c == 'y') {
        hasDate = true;
        body += "<number:year number:style=\"" + AnsiString(len >= 4 ? "long" : "short") + "\"/>";
      } else if (c == 'm') {
        // An "m" is ambiguous: it means minutes after an hour or right before seconds, looking
        // past colons and blanks, and a month otherwise. In "yyyy-mm-dd hh:mm" the first "mm" has
        // no hour before it and a "-" behind it, so it is a month; the second follows "hh". In
        // "mm:ss" the seconds decide. Runs of three or more are months.
        std::size_t k = j;
        while (k < f.size() && (f[k] == ':' || f[k] == ' ')) ++k;
        const bool minute = len <= 2 && (afterHour || (k < f.size() && std::tolower(static_cast<unsigned char>(f[k])) == 's'));
        if (minute) {
          body += "<number:minutes number:style=\"" + AnsiString(longShort) + "\"/>";
        } else {
          hasDate = true;
          body += len >= 3 ? "<number:month number:textual=\"true\" number:style=\"" + AnsiString(len >= 4 ? "long" : "short") + "\"/>"
                           : "<number:month number:style=\"" + AnsiString(longShort) + "\"/>";
        }
      } else if (c == 'h') {
        afterHour = true;
        body += "<number:hours number:style=\"" + AnsiString(longShort) + "\"/>";
      } else if (c == 's') {
        // Fractions of a second (".000") are the seconds' decimal places.
        std::size_t places = 0;
        // "ss.000" gives places = 3, and j moves behind the zeros so that they are not written
        // once more as a literal text.
        if (j + 1 < f.size() && f[j] == '.' && f[j + 1] == '0') {
          std::size_t k = j + 1;
          while (k < f.size() && f[k] == '0') ++k;
          places = k - j - 1;
          j = k;
        }
        body += "<number:seconds number:style=\"" + AnsiString(longShort) + "\"" +
                (places ? " number:decimal-places=\"" + std::to_string(places) + "\"" : AnsiString()) + "/>";
      } else if (c == '[') {
        // Without a closing bracket the code runs to the end of the section. Codes other than a
        // run of one time letter, such as a colour or a locale tag, add no element here; the
        // locale is looked up in the whole format when the style is put together.
        const std::size_t end = f.find(']', i);
        j = end == std::string_view::npos ? f.size() : end + 1;
        // An elapsed count ("[h]", "[mm]", "[ss]"): its element, not cut
        // to the day.
        const std::string_view code = f.substr(i + 1, j - i - (end == std::string_view::npos ? 1 : 2));
        const char unit = code.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(code[0])));
        if ((unit == 'h' || unit == 'm' || unit == 's') && std::all_of(code.begin(), code.end(), [&](char ch) {
              return std::tolower(static_cast<unsigned char>(ch)) == unit;
            })) {
          // A bracketed hour also counts as an hour for the "m" after it, so "[h]:mm" ends in
          // minutes, not a month.
          elapsed = true;
          afterHour = afterHour || unit == 'h';
          body += AnsiString("<number:") + (unit == 'h' ? "hours" : unit == 'm' ? "minutes" : "seconds") +
                  " number:style=\"" + (code.size() >= 2 ? "long" : "short") + "\"/>";
        }
      } else if (f.substr(i, 5) == "AM/PM" || f.substr(i, 5) == "am/pm") {
        body += "<number:am-pm/>";
        j = i + 5;
      } else {
        AnsiString literal;
        // (A zero byte is a literal too.)
        for (j = i; j < f.size() && (f[j] == '\0' || !std::strchr("dDyYmMhHsS[", f[j])) && f.substr(j, 5) != "AM/PM"; ++j)
          if (f[j] != '"' && f[j] != '\\') literal += f[j];
        if (j == i) j = i + 1;  // (never stand still)
        body += "<number:text>" + XmlEscape(literal) + "</number:text>";
      }
      i = j;
    }
    // The overflow attribute is written for time styles alone. TOdsScan reads it there into
    // DataElapsed and puts the brackets back around the first time element.
    return AnsiString(hasDate ? "<number:date-style" : "<number:time-style") + " style:name=\"" + AName + "\"" +
           (HasEnglishLocaleTag(AFormat) ? " number:language=\"en\" number:country=\"US\"" : "") +
           (elapsed && !hasDate ? " number:truncate-on-overflow=\"false\"" : "") + ">" + body +
           (hasDate ? "</number:date-style>" : "</number:time-style>");
  }
  // Numbers: a style for each section; the last one holds the others as
  // conditions (positive;negative;zero;text, as spreadsheet programs save
  // them).
  const std::vector<TsNumberFormatSection> sections = NumberFormatSections(AFormat);
  auto text = [](const AnsiString& AText) {
    return AText.empty() ? AnsiString() : "<number:text>" + XmlEscape(AText) + "</number:text>";
  };
  // Builds one data style: its prefix, its number, its suffix and last the maps, which are the
  // conditions that send a value to another style. A literal section has no number element, so its
  // texts are the whole style.
  auto style = [&](const AnsiString& AStyleName, const TsNumberFormatSection& S, const AnsiString& AMaps) {
    // Shared by plain, exponent and fraction numbers. IntZeros counts the "0" places before the
    // point, so "#,##0" gives one digit with grouping.
    const AnsiString places = " number:min-integer-digits=\"" + std::to_string(S.IntZeros) + "\"" +
                              (S.Grouping ? " number:grouping=\"true\"" : "");
    AnsiString number;
    switch (S.Kind) {
      // Negative Decimals stand for General. Leaving the attribute out carries that through the
      // file: StartData sets Decimals to -1 again when a plain number has none.
      case TsNumberFormatSection::nkNumber:
        // (General: no count of decimals.)
        number = "<number:number" + (S.Decimals >= 0 ? " number:decimal-places=\"" + std::to_string(S.Decimals) + "\"" : AnsiString()) +
                 places + ScaleFactorAttr(S.Thousands) + "/>";
        break;
      case TsNumberFormatSection::nkExponent: {
        // Engineering steps as ODF 1.3, LibreOffice and Gnumeric write them.
        const AnsiString step = std::to_string(S.ExponentStep);
        // A step above 1 is written under three names, as programs differ in the one they read.
        // For "##0.0E+0" the integer part has three places with a "#", so the step is 3; for
        // "0.00E+00" it is 1 and no interval is written.
        number = "<number:scientific-number number:decimal-places=\"" + std::to_string(S.Decimals) + "\"" + places +
                 " number:min-exponent-digits=\"" + std::to_string(S.ExponentDigits) + "\"" +
                 (S.ExponentStep > 1 ? " number:exponent-interval=\"" + step + "\" loext:exponent-interval=\"" + step +
                                           "\" gnm:engineering=\"true\""
                                     : AnsiString()) +
                 "/>";
        break;
      }
      case TsNumberFormatSection::nkFraction: {
        // "?" places are the largest counts (a minimum would pad with zeros).
        const Integer denDigits = S.Denominator > 0 ? Integer(std::to_string(S.Denominator).size()) : S.DenominatorPlaces;
        const AnsiString maxDen(static_cast<std::size_t>(denDigits), '9');
        // The integer attributes are present just when the format has an integer part. StartData
        // takes the presence of min-integer-digits as HasInteger, so writing it without need would
        // turn "?/?" into a format with a whole number.
        number = "<number:fraction" + (S.HasInteger ? places : AnsiString()) +
                 " number:min-numerator-digits=\"0\" loext:max-numerator-digits=\"" + std::to_string(S.NumeratorPlaces) +
                 "\" number:min-denominator-digits=\"" + (S.Denominator > 0 ? std::to_string(denDigits) : AnsiString("0")) + "\"" +
                 (S.Denominator > 0 ? " number:denominator-value=\"" + std::to_string(S.Denominator) + "\""
                                    : " number:max-denominator-value=\"" + maxDen + "\" loext:max-denominator-value=\"" + maxDen +
                                          "\" gnm:max-denominator-digits=\"" + std::to_string(denDigits) + "\"") +
                 "/>";
        break;
      }
      case TsNumberFormatSection::nkText: number = "<number:text-content/>"; break;
      case TsNumberFormatSection::nkLiteral: break;
    }
    // A percent sign beside an exponent is plain text and does not multiply the value, so such a
    // section stays a number style. CellTo makes the same exception when it picks the value type,
    // and the two have to match.
    const char* kind = S.Kind == TsNumberFormatSection::nkText ? "number:text-style"
                       : S.Percent && S.Kind != TsNumberFormatSection::nkExponent ? "number:percentage-style"
                                                                : "number:number-style";
    return AnsiString("<") + kind + " style:name=\"" + AStyleName + "\">" + text(S.Prefix) + number + text(S.Suffix) + AMaps +
           "</" + kind + ">";
  };
  AnsiString out, maps;
  // Sections with conditions ("[<100]0.0;[>=100]0"): each with its own,
  // the rest (or General) the style itself, as Gnumeric writes them.
  if (const std::vector<AnsiString> conditions = NumberFormatConditions(AFormat); !conditions.empty()) {
    TsNumberFormatSection rest;
    rest.Decimals = -1;
    for (std::size_t i = 0; i < conditions.size() && i < sections.size(); ++i) {
      if (conditions[i].empty()) {
        rest = sections[i];
        break;
      }
      const AnsiString part = AName + "P" + std::to_string(i);
      out += style(part, sections[i], "");
      maps += "<style:map style:condition=\"" + XmlEscape(conditions[i]) + "\" style:apply-style-name=\"" + part + "\"/>";
    }
    return out + style(AName, rest, maps);
  }
  // At most four sections count, and the last one becomes the style under its own name.
  // NumberFormatSections returns at least one section, even for an empty text, so n is not zero.
  const std::size_t n = std::min<std::size_t>(sections.size(), 4);
  // The row is chosen by the number of sections, n - 2, and the column by the section.
  // "0.00;-0.00" has n = 2, so N1P0 takes "value()>=0" and N1 is left with the negative values;
  // with three sections zero is the rest, with four the texts. The conditions are escaped already
  // and must not go through XmlEscape again.
  static const char* kConditions[3][3] = {{"value()&gt;=0"}, {"value()&gt;0", "value()&lt;0"}, {"value()&gt;0", "value()&lt;0", "value()=0"}};
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const AnsiString part = AName + "P" + std::to_string(i);
    out += style(part, sections[i], "");
    maps += "<style:map style:condition=\"" + AnsiString(kConditions[n - 2][i]) + "\" style:apply-style-name=\"" + part + "\"/>";
  }
  return out + style(AName, sections[n - 1], maps);
}

// Only what UsedFormattingFields marks as used is written, whatever the other fields of F hold.
// CellStyleOf calls this with an empty name to get a key for the style and again with the real
// name, so the result must depend on nothing but the arguments.
AnsiString CellStyleXml(const AnsiString& AName, const TsCellFormat& F, const TsWorkbook& ABook,
                        const AnsiString& ADataStyle) {
  const TsUsedFormattingFields& u = F.UsedFormattingFields;
  AnsiString s = "<style:style style:name=\"" + AName + "\" style:family=\"table-cell\" style:parent-style-name=\"Default\"";
  if (!ADataStyle.empty()) s += " style:data-style-name=\"" + ADataStyle + "\"";
  s += ">";
  AnsiString cell;
  if (u.Contains(uffBackground) && F.Background.Style != fsNoFill) {
    // The file has room for one background colour. A solid fill gives its foreground colour, a
    // pattern its background colour, unless that is unset and the foreground has to do.
    const TsColor c = F.Background.Style == fsSolidFill || !HasColor(F.Background.BgColor) ? F.Background.FgColor : F.Background.BgColor;
    if (HasColor(c)) cell += " fo:background-color=\"" + Hex(c) + "\"";
  }
  if (u.Contains(uffBorder)) {
    // Indexed with the TsCellBorder value itself, so the order of these names must follow that
    // enumeration.
    static const char* kSides[] = {"fo:border-top", "fo:border-left", "fo:border-right", "fo:border-bottom",
                                   "style:diagonal-bl-tr", "style:diagonal-tl-br"};
    for (Integer b = cbNorth; b <= cbDiagDown; ++b) {
      if (!F.Border.Contains(static_cast<TsCellBorder>(b))) continue;
      const TsCellBorderStyle& st = F.BorderStyles[b];
      // The widths fit the limits the reader uses: above 2.2pt is thick, above 1.2pt medium, the
      // rest thin. Thus 2.49pt and 1.76pt come back as thick and medium, while a double line is
      // known by its word and not by its width.
      const char* width = st.LineStyle == lsThick ? "2.49pt" : st.LineStyle == lsMedium || st.LineStyle == lsMediumDash ||
                                                                 st.LineStyle == lsMediumDashDot ||
                                                                 st.LineStyle == lsMediumDashDotDot
                                                                 ? "1.76pt"
                                                            : st.LineStyle == lsHair ? "0.05pt" : st.LineStyle == lsDouble ? "2.01pt" : "0.74pt";
      const char* kind = st.LineStyle == lsDouble ? "double"
                         : st.LineStyle == lsDotted || st.LineStyle == lsHair ? "dotted"
                         : st.LineStyle == lsThin || st.LineStyle == lsMedium || st.LineStyle == lsThick ? "solid"
                                                                                                           : "dashed";
      cell += AnsiString(" ") + kSides[b] + "=\"" + width + " " + kind + " " + Hex(HasColor(st.Color) ? st.Color : scBlack) + "\"";
    }
  }
  if (u.Contains(uffWordWrap)) cell += " fo:wrap-option=\"wrap\"";
  if (u.Contains(uffVertAlign) && F.VertAlignment != vaDefault)
    cell += AnsiString(" style:vertical-align=\"") + (F.VertAlignment == vaTop ? "top" : F.VertAlignment == vaCenter ? "middle" : "bottom") + "\"";
  if (u.Contains(uffTextRotation) && F.TextRotation != trHorizontal) {
    // Stacked text is a writing direction, not an angle. The angles count counter-clockwise, which
    // is why a clockwise quarter turn is 270; the reader maps 90 and 270 back the same way.
    if (F.TextRotation == rtStacked)
      cell += " style:direction=\"ttb\"";
    else
      cell += AnsiString(" style:rotation-angle=\"") + (F.TextRotation == rt90DegreeClockwiseRotation ? "270" : "90") + "\"";
  }
  if (!cell.empty()) s += "<style:table-cell-properties" + cell + "/>";
  if (u.Contains(uffHorAlign) && F.HorAlignment != haDefault)
    s += AnsiString("<style:paragraph-properties fo:text-align=\"") +
         (F.HorAlignment == haLeft ? "start" : F.HorAlignment == haCenter ? "center" : "end") + "\"/>";
  if (u.Contains(uffFont)) {
    // A font index the workbook does not know gives no text properties, and the cell then takes
    // the font of its parent style.
    if (const TsFont* f = ABook.GetFont(F.FontIndex)) {
      s += "<style:text-properties fo:font-family=\"" + XmlEscape(f->FontName) + "\" fo:font-size=\"" + NumberText(f->Size) + "pt\"";
      if (f->Style.Contains(fssBold)) s += " fo:font-weight=\"bold\"";
      if (f->Style.Contains(fssItalic)) s += " fo:font-style=\"italic\"";
      if (f->Style.Contains(fssUnderline)) s += " style:text-underline-style=\"solid\"";
      if (f->Style.Contains(fssStrikeOut)) s += " style:text-line-through-style=\"solid\"";
      if (HasColor(f->Color)) s += " fo:color=\"" + Hex(f->Color) + "\"";
      if (f->Position == fpSuperscript) s += " style:text-position=\"super 58%\"";
      if (f->Position == fpSubscript) s += " style:text-position=\"sub 58%\"";
      s += "/>";
    }
  }
  return s + "</style:style>";
}

// Paragraphs of a text, appended to AOut: lines in text:p, spaces as text:s
// where XML would lose them.
void ParagraphsTo(AnsiString& AOut, std::string_view AText, std::string_view ALinkOpen = {},
                  std::string_view ALinkClose = {}) {
  // The loop body runs at least once, so an empty text still gives one empty paragraph. A line
  // break at the very end gives an empty paragraph after it, since start then equals the size: "a"
  // is one paragraph, "a" with a line break two.
  std::size_t start = 0;
  do {
    std::size_t end = AText.find('\n', start);
    if (end == std::string_view::npos) end = AText.size();
    AOut += "<text:p>";
    AOut += ALinkOpen;
    std::size_t spaces = 0;
    // Writes the blanks counted so far, once it is known what follows them. Between words three
    // blanks become one real blank and a text:s with a count of 2; at the start of a paragraph,
    // where XML readers drop plain blanks, all three go into the text:s.
    auto flush = [&](bool AAtStart) {
      if (!spaces) return;
      // One blank between words stays a blank; the rest are counted.
      if (!AAtStart) {
        AOut += ' ';
        --spaces;
      }
      if (spaces == 1) {
        AOut += "<text:s/>";
      } else if (spaces) {
        AOut += "<text:s text:c=\"";
        AOut += std::to_string(spaces);
        AOut += "\"/>";
      }
      spaces = 0;
    };
    bool atStart = true;
    std::size_t runStart = start;  // characters with nothing special, copied in one go
    for (std::size_t i = start; i < end; ++i) {
      const char c = AText[i];
      if (c != ' ' && c != '\t') continue;
      // A blank or tab ends a run of ordinary characters. The blanks pending from before the run
      // go out first, then the run itself in escaped form.
      if (i > runStart) {
        flush(atStart);
        atStart = false;
        XmlEscapeTo(AOut, AText.substr(runStart, i - runStart));
      }
      runStart = i + 1;
      if (c == ' ') {
        ++spaces;
        continue;
      }
      // Blanks before a tab have to be written ahead of it, or they would end up behind it.
      flush(atStart);
      atStart = false;
      AOut += "<text:tab/>";
    }
    if (end > runStart) {
      flush(atStart);
      atStart = false;
      XmlEscapeTo(AOut, AText.substr(runStart, end - runStart));
    }
    flush(true);  // trailing blanks are all kept
    AOut += ALinkClose;
    AOut += "</text:p>";
    start = end + 1;
  } while (start <= AText.size());
}

// A place in the workbook is "#Sheet!A1" to the model and "#Sheet.A1" in
// the file: the separator before the cell reference changes.
AnsiString LinkInFile(const AnsiString& ATarget, char AFrom, char ATo) {
  // A target without a leading "#" lies outside the workbook and is returned unchanged. The last
  // separator is the one taken, because a worksheet name may hold dots of its own: "#v1.2.A1"
  // splits before "A1". There must be a name before it and a readable cell after it, or the target
  // stays as it is. CellTo calls this with '!' and '.', the reader with the two exchanged.
  if (ATarget.size() < 2 || ATarget[0] != '#') return ATarget;
  const std::size_t at = ATarget.rfind(AFrom);
  LongWord row, col;
  if (at == AnsiString::npos || at < 2 || !ParseCellString(std::string_view(ATarget).substr(at + 1), row, col))
    return ATarget;
  AnsiString out = ATarget;
  out[at] = ATo;
  return out;
}

void AppendInteger(AnsiString& AOut, Int64 AValue) {
  // An Int64 takes at most 20 characters with its sign, so the conversion cannot run out of room
  // and its result needs no test.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  AOut.append(buf, r.ptr);
}

// A number as NumberText writes it.
void AppendNumber(AnsiString& AOut, Double AValue) {
  // std::to_chars gives the shortest digits that read back as the same Double and uses a point
  // whatever the locale. The buffer holds the longest such text, which is about 24 characters.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  AOut.append(buf, r.ptr);
}

// A count of days as an ISO 8601 duration of hours, minutes and seconds
// ("PT36H00M00.000S", "-PT01H30M00.000S").
AnsiString DurationText(TDateTime ADays) {
  // Rounded to whole milliseconds before it is split, so a carry runs through seconds, minutes and
  // hours and no part can show 60. Hours are not cut at 24: 1.5 days are 129600000 ms and give 36
  // hours. A negative value that rounds to zero gets no minus.
  const Int64 ms = std::llround(std::fabs(ADays) * 86400000.0);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%sPT%02lldH%02lldM%02lld.%03lldS", ADays < 0 && ms ? "-" : "",
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

// An ISO 8601 duration of days, hours, minutes and seconds ("PT36H00M00S",
// "P1DT12H", "-PT30M") as a count of days; false for anything else (years
// and months are no fixed count of days).
bool ParseDuration(std::string_view AText, TDateTime& ADays) {
  // "P1DT12H" adds 86400 for the day and 43200 for the hours, 129600 seconds in all, and returns
  // 1.5 days. ADays is set on success alone.
  std::size_t i = 0;
  const bool negative = !AText.empty() && AText[0] == '-';
  if (negative) ++i;
  if (i >= AText.size() || AText[i++] != 'P') return false;
  Double seconds = 0;
  bool inTime = false, any = false;
  while (i < AText.size()) {
    // The "T" changes what the units mean: an "M" after it is minutes, while one before it would
    // be months and fails below. A second "T" is no digit and fails as well.
    if (AText[i] == 'T' && !inTime) {
      inTime = true;
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < AText.size() && (std::isdigit(static_cast<unsigned char>(AText[i])) || AText[i] == '.')) ++i;
    Double n;
    if (i == start || i >= AText.size() || !ParseNumber(AText.substr(start, i - start), n)) return false;
    const char unit = AText[i++];
    if (!inTime && unit == 'D') seconds += n * 86400;
    else if (inTime && unit == 'H') seconds += n * 3600;
    else if (inTime && unit == 'M') seconds += n * 60;
    else if (inTime && unit == 'S') seconds += n;
    else return false;
    any = true;
  }
  // "P" and "PT" have no part at all and are refused instead of being read as zero.
  if (!any) return false;
  ADays = (negative ? -seconds : seconds) / 86400.0;
  return true;
}

AnsiString IsoDateTime(TDateTime AValue) {
  Word y, m, d, h, mi, s, ms;
  DecodeDate(AValue, y, m, d);
  DecodeTime(AValue, h, mi, s, ms);
  char buf[64];
  if (ms)
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", y, m, d, h, mi, s, ms);
  else
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u", y, m, d, h, mi, s);
  return buf;
}

// The parts of an ODS file: the worksheets as tables of content.xml with
// the automatic styles their cells, columns and rows need, and the data
// styles of the number formats as common styles of styles.xml.
class TOdsWriter {
 public:
  // The book is held by reference and must outlive the writer. Row heights are counted in lines,
  // and a line is 1.25 times the default font's size, so 12.5 points for a 10 point font; ReadODS
  // computes the same value to turn heights back. Without a default font, or with a size of zero,
  // 10 points are assumed.
  explicit TOdsWriter(const TsWorkbook& ABook)
      : FBook(ABook),
        FDefault(ABook.GetDefaultFont()),
        FPointsPerLine(1.25 * (FDefault && FDefault->Size > 0 ? FDefault->Size : 10)) {}
  AnsiString Write();

 private:
  // The names of the styles, each made at its first use.
  AnsiString DataStyleOf(const AnsiString& AFormat);
  // Returns an empty name for a format that uses no field. The other style methods hand out an
  // existing name or make the style and its name at once.
  AnsiString CellStyleOf(const TsCellFormat& F);
  AnsiString SizeStyleOf(bool AColumn, Double AValue);
  void TableTo(const TsWorksheet& sheet);
  static void RowPositions(const TsWorksheet& sheet, LongWord row, bool AMore,
                           std::vector<std::pair<LongWord, const TCell*>>& positions);
  void CellTo(AnsiString& x, const TsWorksheet& sheet, LongWord row, LongWord col, const TCell* cellPtr,
              const std::map<QWord, const TsCellRange*>& merges, bool anyComment, bool anyLink);

  // The two references to the model stay fixed while the texts below grow. FStyles and
  // FCommonStyles are filled as a side effect of writing FTables, so they are complete only after
  // the last table.
  const TsWorkbook& FBook;
  const TsFont* FDefault;
  const Double FPointsPerLine;
  AnsiString FStyles;  // automatic styles
  // Data styles are common styles of styles.xml, where Gnumeric reads the
  // text sections of their maps (in content.xml it drops the whole style).
  AnsiString FCommonStyles;
  AnsiString FTables;
  // These maps keep a style from being written twice. The size of a map gives the number in the
  // next name, so entries must not be removed while writing, or a name could come up again.
  std::unordered_map<AnsiString, AnsiString> FDataStyles;  // format text -> name
  std::unordered_map<AnsiString, AnsiString> FCellStyles;  // style xml key -> name
  std::unordered_map<AnsiString, AnsiString> FSizeStyles;
  bool FHiddenTableStyle = false;
};

AnsiString TOdsWriter::DataStyleOf(const AnsiString& AFormat) {
  // The name is worked out from the size before the insertion and is used just when the format is
  // new; for a known format try_emplace leaves the old entry alone. The first format is N1, the
  // second new one N2.
  auto [it, added] = FDataStyles.try_emplace(AFormat, "N" + std::to_string(FDataStyles.size() + 1));
  if (added) FCommonStyles += DataStyle(it->second, FileNumberFormat(AFormat));
  return it->second;
}

AnsiString TOdsWriter::CellStyleOf(const TsCellFormat& F) {
  if (F.UsedFormattingFields.Bits() == 0) return {};
  const AnsiString data =
      F.UsedFormattingFields.Contains(uffNumberFormat) && !F.NumberFormatStr.empty() && F.NumberFormatStr != "General"
          ? DataStyleOf(F.NumberFormatStr)
          : AnsiString();
  // The style's own XML with an empty name serves as the key, so formats that would look the same
  // in the file share one style even if unused fields differ. The data style is part of that text,
  // which is why it has to be found first.
  const AnsiString key = CellStyleXml("", F, FBook, data);
  auto [it, added] = FCellStyles.try_emplace(key, "ce" + std::to_string(FCellStyles.size() + 1));
  if (added) FStyles += CellStyleXml(it->second, F, FBook, data);
  return it->second;
}

AnsiString TOdsWriter::SizeStyleOf(bool AColumn, Double AValue) {
  // The letter keeps a column width apart from a row height of the same number. Both kinds draw on
  // one counter, so a first column style co1 may be followed by ro2.
  const AnsiString key = (AColumn ? 'c' : 'r') + NumberText(AValue);
  auto [it, added] = FSizeStyles.try_emplace(key, (AColumn ? "co" : "ro") + std::to_string(FSizeStyles.size() + 1));
  if (added) {
    if (AColumn)
      FStyles += "<style:style style:name=\"" + it->second +
                 "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" +
                 NumberText(AValue * kCmPerChar) + "cm\"/></style:style>";
    else
      FStyles += "<style:style style:name=\"" + it->second +
                 "\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"" +
                 NumberText(AValue * FPointsPerLine) + "pt\" style:use-optimal-row-height=\"false\"/></style:style>";
  }
  return it->second;
}

// The view of each worksheet (grid lines, headers, frozen panes, the active
// cell) and the worksheet shown, as the spreadsheet programs keep them in
// settings.xml: an item for each, by the worksheet's name.
AnsiString SettingsXml(const TsWorkbook& ABook) {
  // Builds the XML in one string, x, that the item lambda adds to. The nesting of set, Views,
  // entry, Tables and worksheet entry is what TOdsSettingsScan recognises by its depth, so a level
  // added here must be added there too.
  AnsiString x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-settings"
                 " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                 " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" office:version=\"1.2\">"
                 "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
                 "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
                 "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1</config:config-item>"
                 "<config:config-item-map-named config:name=\"Tables\">";
  auto item = [&](const char* AName, const char* AType, const AnsiString& AValue) {
    x += "<config:config-item config:name=\"" + AnsiString(AName) + "\" config:type=\"" + AType + "\">" +
         XmlEscape(AValue) + "</config:config-item>";
  };
  auto flag = [](bool AValue) { return AnsiString(AValue ? "true" : "false"); };
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet)) {
    const TsSheetOptions o = sheet->Options();
    x += "<config:config-item-map-entry config:name=\"" + XmlEscape(sheet->Name()) + "\">";
    item("CursorPositionX", "int", std::to_string(sheet->ActiveCellCol));
    item("CursorPositionY", "int", std::to_string(sheet->ActiveCellRow));
    const bool frozen = o.Contains(soHasFrozenPanes);
    // Pane sizes count just when the worksheet has frozen panes; negative ones are taken as 0.
    // Three frozen columns without rows give the split positions 3 and 0, with both modes set to
    // frozen.
    const Integer cols = frozen ? std::max(sheet->LeftPaneWidth, 0) : 0, rows = frozen ? std::max(sheet->TopPaneHeight, 0) : 0;
    // (Both frozen when either is: Gnumeric freezes no panes otherwise.)
    item("HorizontalSplitMode", "short", cols > 0 || rows > 0 ? "2" : "0");
    item("VerticalSplitMode", "short", cols > 0 || rows > 0 ? "2" : "0");
    item("HorizontalSplitPosition", "int", std::to_string(cols));
    item("VerticalSplitPosition", "int", std::to_string(rows));
    item("ActiveSplitRange", "short", rows > 0 ? "2" : cols > 0 ? "3" : "2");
    item("PositionLeft", "int", "0");
    item("PositionRight", "int", std::to_string(cols));
    item("PositionTop", "int", "0");
    item("PositionBottom", "int", std::to_string(rows));
    item("ShowGrid", "boolean", flag(o.Contains(soShowGridLines)));
    item("HasColumnRowHeaders", "boolean", flag(o.Contains(soShowHeaders)));
    x += "</config:config-item-map-entry>";
  }
  x += "</config:config-item-map-named>";
  // The view's own items: those of the worksheet shown (programs that keep
  // grid lines and headers for all worksheets take these).
  if (const TsWorksheet* shown = ShownWorksheet(ABook)) {
    item("ActiveTable", "string", shown->Name());
    item("ShowGrid", "boolean", flag(shown->Options().Contains(soShowGridLines)));
    item("HasColumnRowHeaders", "boolean", flag(shown->Options().Contains(soShowHeaders)));
  }
  x += "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set>"
       "</office:settings></office:document-settings>";
  return x;
}

AnsiString TOdsWriter::Write() {
  // Room for the cells at once (pages not written to cost nothing), so the
  // text of a big sheet is not copied as it grows.
  std::size_t cells = 0;
  // The cells are counted beforehand to estimate the length of the tables, at 160 bytes a cell. A
  // wrong guess costs memory or copying but does not change the text.
  for (Integer index = 0; index < FBook.GetWorksheetCount(); ++index)
    cells += FBook.GetWorksheetByIndex(index)->Cells().size();
  FTables.reserve(4096 + cells * 160);
  // Must come before the heads below are put together: TableTo fills FStyles and FCommonStyles
  // while it writes the cells, and content.xml needs the first and styles.xml the second.
  for (Integer index = 0; index < FBook.GetWorksheetCount(); ++index) TableTo(*FBook.GetWorksheetByIndex(index));
  const AnsiString head = AnsiString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content") +
                          kNamespaces + "><office:automatic-styles>" + FStyles +
                          "</office:automatic-styles><office:body><office:spreadsheet>";
  const std::string_view tail = "</office:spreadsheet></office:body></office:document-content>";
  AnsiString content;
  content.reserve(head.size() + FTables.size() + tail.size());
  content += head;
  content += FTables;
  // The swap with a temporary string gives the memory of the tables back at once, which clear
  // would not have to do. A big sheet is thus not held twice while the zip file is made.
  AnsiString().swap(FTables);
  content += tail;
  // The Default style carries the workbook's default font. Cell styles name it as their parent,
  // and ReadODS looks it up by this very name to set the default font again.
  AnsiString stylesXml = AnsiString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") +
                         kNamespaces + "><office:styles>" + FCommonStyles +
                         "<style:style style:name=\"Default\" style:family=\"table-cell\">"
                         "<style:text-properties fo:font-family=\"" +
                         XmlEscape(FDefault ? FDefault->FontName : "Arial") + "\" fo:font-size=\"" +
                         NumberText(FDefault ? FDefault->Size : 10) +
                         "pt\"/></style:style></office:styles></office:document-styles>";
  TZipMemoryWriter zip;
  // OpenDocument packages want the mimetype entry first and uncompressed, so that a program can
  // tell the file type from its first bytes. This call has to stay ahead of the others.
  zip.Add("mimetype", kMime, true);
  // Lists the parts added below. A new part of the package needs an entry here as well.
  zip.Add("META-INF/manifest.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
          "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" + AnsiString(kMime) + "\"/>"
          "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
          "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
          "<manifest:file-entry manifest:full-path=\"settings.xml\" manifest:media-type=\"text/xml\"/>"
          "</manifest:manifest>");
  zip.Add("content.xml", std::move(content));
  zip.Add("styles.xml", std::move(stylesXml));
  zip.Add("settings.xml", SettingsXml(FBook));
  return zip.Finish();
}

// A worksheet as a table: its columns, then its rows in order with the
// gaps as repeated empty rows.
void TOdsWriter::TableTo(const TsWorksheet& sheet) {
  // Checked before a character of this table is written, with the limits of the worksheet.
  CheckArrayFormulas(sheet, "an OpenDocument file", MaxSheetRow, MaxSheetCol);
  AnsiString& x = FTables;
  x += "<table:table table:name=\"" + XmlEscape(sheet.Name()) + "\"";
  // A hidden worksheet is a table whose style does not display it.
  if (WrittenHidden(FBook, sheet)) {
    // One hidden style serves every hidden worksheet, so it is written with the first of them. The
    // reader finds it by its table:display value, not by its name.
    if (!FHiddenTableStyle) {
      FStyles += "<style:style style:name=\"taHidden\" style:family=\"table\">"
                 "<style:table-properties table:display=\"false\"/></style:style>";
      FHiddenTableStyle = true;
    }
    x += " table:style-name=\"taHidden\"";
  }
  if (sheet.Options().Contains(soProtected)) x += " table:protected=\"true\"";
  x += ">";
  // Columns: one element each up to the last one with a width or a cell.
  LongWord lastCol = sheet.Cells().empty() && sheet.ColWidths().empty() ? 0 : sheet.GetLastColIndex();
  if (!sheet.HiddenCols().empty()) lastCol = std::max(lastCol, *sheet.HiddenCols().rbegin());
  const AnsiString defaultCol = SizeStyleOf(true, sheet.DefaultColWidth);
  // Columns are placed by counting, so those of the default width need an element too, or the
  // widths after them would move to the left.
  for (LongWord c = 0; c <= lastCol; ++c) {
    auto it = sheet.ColWidths().find(c);
    x += "<table:table-column table:style-name=\"" +
         (it == sheet.ColWidths().end() ? defaultCol : SizeStyleOf(true, it->second)) +
         "\" table:default-cell-style-name=\"Default\"";
    if (sheet.HiddenCols().count(c)) x += " table:visibility=\"collapse\"";
    x += "/>";
  }
  // Rows in order, with the gaps as repeated empty rows: the rows of the
  // cells (which come in order), of row heights, comments and merges.
  std::vector<LongWord> rows;
  // The cells come sorted by row, so comparing with the last entry is enough to list a row once.
  for (const auto& [key, cell] : sheet.Cells())
    if (rows.empty() || rows.back() != cell.Row) rows.push_back(cell.Row);
  const std::size_t cellRows = rows.size();
  for (const auto& [row, h] : sheet.RowHeights()) rows.push_back(row);
  for (const LongWord row : sheet.HiddenRows()) rows.push_back(row);
  for (const auto& [key, t] : sheet.Comments()) rows.push_back(static_cast<LongWord>(key >> 32));
  std::map<QWord, const TsCellRange*> merges;
  // The map finds a merge by its top left cell when CellTo writes the span. Each row the merge
  // touches is listed as well, because its covered cells must be written even where the sheet
  // holds no cell there.
  for (const TsCellRange& m : sheet.MergedRanges()) {
    merges[TsWorksheet::Key(m.Row1, m.Col1)] = &m;
    for (LongWord r = m.Row1; r <= m.Row2; ++r) rows.push_back(r);
  }
  // The list needs sorting just when something besides the cells' rows was added; a plain sheet
  // skips this.
  if (rows.size() != cellRows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  }
  const bool anyComment = !sheet.Comments().empty(), anyLink = !sheet.Hyperlinks().empty();
  std::vector<std::pair<LongWord, const TCell*>> positions;
  Int64 nextRow = 0;
  for (const LongWord row : rows) {
    // Rows are placed by counting as well. After row 0, nextRow is 1; if row 3 comes next, one
    // empty row repeated twice stands for rows 1 and 2. The 64-bit type keeps the row after the
    // last one from wrapping around.
    if (row > nextRow) {
      x += "<table:table-row table:number-rows-repeated=\"";
      AppendInteger(x, row - nextRow);
      x += "\"><table:table-cell/></table:table-row>";
    }
    x += "<table:table-row";
    if (!sheet.RowHeights().empty())
      if (auto h = sheet.RowHeights().find(row); h != sheet.RowHeights().end()) {
        x += " table:style-name=\"";
        x += SizeStyleOf(false, h->second);
        x += '"';
      }
    if (!sheet.HiddenRows().empty() && sheet.HiddenRows().count(row)) x += " table:visibility=\"collapse\"";
    x += ">";
    LongWord nextCol = 0;
    // positions is reused from row to row to save allocations. Comments and merges are asked for
    // just when the sheet has some, which spares other sheets the sorting.
    RowPositions(sheet, row, anyComment || !merges.empty(), positions);
    for (const auto& [col, cellPtr] : positions) {
      if (col > nextCol) {
        x += "<table:table-cell table:number-columns-repeated=\"";
        AppendInteger(x, col - nextCol);
        x += "\"/>";
      }
      nextCol = col + 1;
      CellTo(x, sheet, row, col, cellPtr, merges, anyComment, anyLink);
    }
    // A row listed for its height or for being hidden may have no cell, and a table row needs one,
    // so an empty cell is written.
    if (positions.empty()) x += "<table:table-cell/>";
    x += "</table:table-row>";
    nextRow = Int64(row) + 1;
  }
  x += "</table:table>";
}

// The positions of a row to write: cells, and with AMore comments and
// covered cells of merges, by column.
void TOdsWriter::RowPositions(const TsWorksheet& sheet, LongWord row, bool AMore,
                              std::vector<std::pair<LongWord, const TCell*>>& positions) {
  positions.clear();
  // The keys hold the row in the upper half and the column in the lower, so the cells of a row lie
  // together and the search can start at column 0 and stop at the first other row.
  for (auto it = sheet.Cells().lower_bound(TsWorksheet::Key(row, 0));
       it != sheet.Cells().end() && it->second.Row == row; ++it)
    positions.emplace_back(it->second.Col, &it->second);
  if (AMore) {
    for (auto it = sheet.Comments().lower_bound(TsWorksheet::Key(row, 0));
         it != sheet.Comments().end() && static_cast<LongWord>(it->first >> 32) == row; ++it)
      positions.emplace_back(static_cast<LongWord>(it->first), nullptr);
    for (const TsCellRange& m : sheet.MergedRanges())
      if (row >= m.Row1 && row <= m.Row2)
        for (LongWord c = m.Col1; c <= m.Col2; ++c) positions.emplace_back(c, nullptr);
    // A column once, its cell before the rest.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    // Cells were added first and the sort is stable, so of several entries for a column the one
    // with a cell pointer is in front and survives. A comment on a filled cell thus does not
    // replace the cell by an empty one.
    positions.erase(std::unique(positions.begin(), positions.end(),
                                [](const auto& A, const auto& B) { return A.first == B.first; }),
                    positions.end());
  }
}

// A cell of a row: covered by a merge or not, its style, span, formula,
// value, comment and hyperlink.
void TOdsWriter::CellTo(AnsiString& x, const TsWorksheet& sheet, LongWord row, LongWord col, const TCell* cellPtr,
                        const std::map<QWord, const TsCellRange*>& merges, bool anyComment, bool anyLink) {
  bool covered = false;
  // A cell is covered when it lies in a merged range without being its top left corner. It keeps
  // its own content in the file but under another element name, and gets no span.
  for (const TsCellRange& m : sheet.MergedRanges())
    if (m.Contains(row, col) && !(m.Row1 == row && m.Col1 == col)) covered = true;
  // Stands in for a position that has a comment or lies in a merge but has no cell, so the code
  // below needs no test for null.
  const TCell empty{};
  const TCell& cell = cellPtr ? *cellPtr : empty;
  x += covered ? "<table:covered-table-cell" : "<table:table-cell";
  if (cell.Format.UsedFormattingFields.Bits() != 0) {
    x += " table:style-name=\"";
    x += CellStyleOf(cell.Format);
    x += '"';
  }
  if (auto m = merges.find(TsWorksheet::Key(row, col)); m != merges.end() && !covered)
    x += " table:number-columns-spanned=\"" + std::to_string(m->second->Col2 - m->second->Col1 + 1) +
         "\" table:number-rows-spanned=\"" + std::to_string(m->second->Row2 - m->second->Row1 + 1) + "\"";
  if (cell.IsArrayFormula())
    x += " table:number-matrix-columns-spanned=\"" + std::to_string(cell.ArrayCols) +
         "\" table:number-matrix-rows-spanned=\"" + std::to_string(cell.ArrayRows) + "\"";
  if (cell.HasFormula()) {
    x += " table:formula=\"" + XmlEscape(FormulaToODS(cell.FormulaValue)) + "\"";
  }
  // The text a reader of the file sees, beside the exact value in the attributes. String cells
  // leave it empty and use their own text without copying it.
  AnsiString shown;
  switch (cell.ContentType) {
    case cctNumber:
      // (A percent format's cell is a percentage, as OpenDocument has it.)
      x += cell.Format.UsedFormattingFields.Contains(uffNumberFormat) &&
                   NumberFormatSections(cell.Format.NumberFormatStr).front().Percent &&
                   NumberFormatSections(cell.Format.NumberFormatStr).front().Kind != TsNumberFormatSection::nkExponent
               ? " office:value-type=\"percentage\" office:value=\""
               : " office:value-type=\"float\" office:value=\"";
      // The stored value goes out in full, not as displayed: a cell showing 25% has the
      // office:value 0.25.
      AppendNumber(x, cell.NumberValue);
      x += '"';
      shown = TsWorksheet::ReadAsUTF8Text(cell, &FBook);
      break;
    case cctDateTime:
      // Values from 0 up to 1 have no day and are written as a duration, as are those in an
      // elapsed format; the rest are dates. With the format "[h]:mm" the value 1.5 is therefore
      // PT36H and not a day in 1899.
      if ((cell.DateTimeValue >= 0 && cell.DateTimeValue < 1) || IsElapsedFormat(FormatTextOf(cell.Format))) {
        // A time of no day, and a value shown as a duration ("[h]:mm"), is
        // a duration of its whole hours: programs that count days from
        // another day than 1899-12-30 take it alike.
        x += " office:value-type=\"time\" office:time-value=\"" + DurationText(cell.DateTimeValue) + "\"";
      } else {
        x += " office:value-type=\"date\" office:date-value=\"" + IsoDateTime(cell.DateTimeValue) + "\"";
      }
      shown = TsWorksheet::ReadAsUTF8Text(cell, &FBook);
      break;
    case cctBool:
      x += AnsiString(" office:value-type=\"boolean\" office:boolean-value=\"") + (cell.BoolValue ? "true" : "false") +
           "\"";
      shown = cell.BoolValue ? "TRUE" : "FALSE";
      break;
    case cctUTF8String:
      x += " office:value-type=\"string\"";
      break;
    // An error has no value type of its own here, so it is written as a string with its text.
    case cctError:
      x += " office:value-type=\"string\"";
      shown = ErrorValueText(cell.ErrorValue);
      break;
    default:
      break;
  }
  const std::string_view text = cell.ContentType == cctUTF8String ? std::string_view(cell.UTF8StringValue) : shown;
  const bool hasComment = anyComment && sheet.HasComment(row, col);
  const bool hasLink = anyLink && sheet.HasHyperlink(row, col);
  // Nothing to put inside the element, so it is closed at once. A string cell goes on even when
  // its text is empty, and gets an empty paragraph.
  if (shown.empty() && !hasComment && cell.ContentType != cctUTF8String) {
    x += "/>";
    return;
  }
  x += ">";
  if (hasComment) {
    x += "<office:annotation>";
    ParagraphsTo(x, sheet.ReadComment(row, col));
    x += "</office:annotation>";
  }
  if (hasLink) {
    const TsHyperlink link = sheet.ReadHyperlink(row, col);
    // The link encloses the text of each paragraph by itself, since a text:a cannot reach over
    // several of them; ParagraphsTo repeats the opening and closing parts for every line.
    AnsiString open =
        "<text:a xlink:href=\"" + XmlEscape(LinkInFile(link.Target, '!', '.')) + "\" xlink:type=\"simple\"";
    if (!link.Tooltip.empty()) open += " office:title=\"" + XmlEscape(link.Tooltip) + "\"";
    ParagraphsTo(x, text, open + ">", "</text:a>");
  } else if (!shown.empty() || cell.ContentType == cctUTF8String) {
    ParagraphsTo(x, text);
  }
  x += covered ? "</table:covered-table-cell>" : "</table:table-cell>";
}

}  // namespace

// Both checks run before any output is built, so a workbook that cannot be written fails without a
// partial result.
AnsiString WriteODS(const TsWorkbook& ABook) {
  if (ABook.GetWorksheetCount() == 0) RaiseNew<EFPSpreadsheet>("The workbook has no worksheet to write");
  CheckXmlTexts(ABook, "an ODS file");
  return TOdsWriter(ABook).Write();
}

// --- Reading ---------------------------------------------------------------------------------

namespace {

// Returns -1 when the number or the unit is not understood, a percentage included; the callers
// take a negative length as not given. "2.54cm" is 72 points, and a pixel counts as three quarters
// of a point.
Double LengthInPoints(std::string_view AText) {
  std::size_t i = 0;
  while (i < AText.size() && (std::isdigit(static_cast<unsigned char>(AText[i])) || AText[i] == '.' || AText[i] == '-')) ++i;
  Double v = 0;
  if (!ParseNumber(AText.substr(0, i), v)) return -1;
  const std::string_view unit = AText.substr(i);
  if (unit == "pt") return v;
  if (unit == "cm") return v / 2.54 * 72;
  if (unit == "mm") return v / 25.4 * 72;
  if (unit == "in") return v * 72;
  if (unit == "pc") return v * 12;
  if (unit == "px") return v * 0.75;
  return -1;
}

// These values hold for whatever a style leaves unsaid. They reach a cell just when the style's
// HasFont is set; without it the cell gets no font from its style.
struct TOdsFont {
  AnsiString FontName = "Arial";
  Single Size = 10;
  TsFontStyles Style;
  TsColor Color = scBlack;
  TsFontPosition Position = fpNormal;
};

// Collects what the file says about one named style, whether for a cell, a column, a row or a
// table; a use takes the fields that concern it. Format and Font stay separate until CellFormatOf
// joins them, because a font index needs the workbook.
struct TOdsStyle {
  TsCellFormat Format;
  AnsiString DataStyle;
  TOdsFont Font;
  bool HasFont = false;
  // The format its cells get (with the workbook's font and the data
  // style's format text), made for its first cell and shared by the others.
  bool Resolved = false;
  TsCellFormat CellFormat;
  // Negative means that the style gives no size, and the default width or height then stays.
  Double ColumnWidthPt = -1, RowHeightPt = -1;
  bool Hidden = false;  // a table style that does not display its table
};

// Handles the scanner's events for both styles.xml and content.xml. Start elements gather the
// state of the style, row or cell being read, and the end elements store it, as text and comments
// arrive between the two. Row, Col and ColumnIndex count positions, since the file gives repeats
// instead of addresses.
struct TOdsScan : TXMLScanHandler {
  TsWorkbook* Book = nullptr;
  TReadCount* CellCount = nullptr;
  Double PointsPerLine = 12.5;
  std::unordered_map<AnsiString, TOdsStyle> Styles;
  std::unordered_map<AnsiString, AnsiString> DataFormats;  // data style name -> format text
  // The conditions of a data style: (condition, data style applied).
  std::unordered_map<AnsiString, std::vector<std::pair<AnsiString, AnsiString>>> DataMaps;

  // The style or data style being read.
  TOdsStyle* Style = nullptr;
  AnsiString DataName, DataFormat;
  bool InData = false, InDataText = false;
  bool DataElapsed = false;  // the time style's first element counts past the day
  // How many elements are open inside the data style, so that its own end can be told from those
  // of its parts.
  Integer DataDepth = 0;

  // The table being read.
  TsWorksheet* Sheet = nullptr;
  Int64 Row = 0, Col = 0;
  Int64 RowRepeat = 1;
  TDateTime NullDate = 0;  // the day the file's day numbers count from
  AnsiString RowStyle;
  bool RowHidden = false;
  std::vector<Integer> ColumnsAt;  // unused: widths go straight in
  Int64 ColumnIndex = 0;
  // The cell being read.
  bool InCell = false;
  Int64 CellRepeat = 1;
  AnsiString ValueType, Value, Formula, CellStyle, LinkTarget, LinkTitle;
  Int64 SpanCols = 1, SpanRows = 1;
  // An array formula's range from the cell (0: the formula is a plain one).
  Int64 MatrixCols = 0, MatrixRows = 0;
  AnsiString Text_, Comment;
  Integer Paragraph = 0;  // paragraphs of the cell's text so far
  Integer CommentParagraph = 0;
  bool InP = false, InAnnotation = false, InCreator = false;
  // Cells of the current row, copied for repeated rows.
  std::vector<LongWord> RowCells;

  void StartElement(std::string_view AName, const char** A) override {
    const std::string_view n(AName);
    if (InData) {
      ++DataDepth;
      StartData(n, A);
      return;
    }
    if (n == "style:style") {
      const char* name = XMLAttr(A, "style:name");
      // Creates the entry when the name is new. A name met before, for example in styles.xml, goes
      // on with the values it has.
      Style = &Styles[name ? name : ""];
      if (const char* data = XMLAttr(A, "style:data-style-name")) Style->DataStyle = data;
      // A parent takes effect only if it was read earlier, as the common styles in styles.xml are.
      // Its format and font replace the ones here, so this has to happen before the style's own
      // property elements arrive and override parts of them; a data style the child names itself
      // is kept.
      if (const char* parent = XMLAttr(A, "style:parent-style-name"); parent && Styles.count(parent)) {
        const TOdsStyle inherited = Styles[parent];
        if (Style->DataStyle.empty()) Style->DataStyle = inherited.DataStyle;
        Style->Format = inherited.Format;
        Style->Font = inherited.Font;
        Style->HasFont = inherited.HasFont;
      }
    } else if (Style && n == "style:table-cell-properties") {
      TsCellFormat& f = Style->Format;
      TsColor c;
      if (const char* bg = XMLAttr(A, "fo:background-color"); bg && ColorFromHex(bg, c)) {
        f.Background = {fsSolidFill, c, c};
        f.UsedFormattingFields.Include(uffBackground);
      }
      // Reads a value like "0.74pt solid #000000": the width from its first word, the kind from
      // the words found in it, the colour from the "#" on. Without a border the function returns
      // and leaves the side alone. A width that cannot be read is -1 and gives a thin line.
      auto border = [&](const char* AAttr, TsCellBorder ABorder) {
        const char* v = XMLAttr(A, AAttr);
        if (!v || std::string_view(v) == "none") return;
        const std::string_view t(v);
        if (t.find("none") != std::string_view::npos || t.find("hidden") != std::string_view::npos) return;
        TsCellBorderStyle& s = f.BorderStyles[ABorder];
        const Double width = LengthInPoints(t.substr(0, t.find(' ')));
        s.LineStyle = t.find("double") != std::string_view::npos ? lsDouble
                      : t.find("dotted") != std::string_view::npos ? lsDotted
                      : t.find("dash") != std::string_view::npos ? lsDashed
                      : width > 2.2 ? lsThick : width > 1.2 ? lsMedium : lsThin;
        const std::size_t hash = t.find('#');
        // (A view of v, not t.substr: g++ 12 at -O3 warns falsely that the
        // substring of t dangles.)
        if (hash != std::string_view::npos)
          ColorFromHex(std::string_view(v + hash, std::min<std::size_t>(7, t.size() - hash)), s.Color);
        f.Border.Include(ABorder);
        f.UsedFormattingFields.Include(uffBorder);
      };
      // The common border is applied to the four sides first, so the attributes for single sides
      // below can replace it.
      if (const char* all = XMLAttr(A, "fo:border")) {
        (void)all;
        for (const char* side : {"fo:border"}) {
          border(side, cbNorth);
          border(side, cbWest);
          border(side, cbEast);
          border(side, cbSouth);
        }
      }
      border("fo:border-top", cbNorth);
      border("fo:border-left", cbWest);
      border("fo:border-right", cbEast);
      border("fo:border-bottom", cbSouth);
      border("style:diagonal-bl-tr", cbDiagUp);
      border("style:diagonal-tl-br", cbDiagDown);
      if (const char* w = XMLAttr(A, "fo:wrap-option"); w && std::string_view(w) == "wrap")
        f.UsedFormattingFields.Include(uffWordWrap);
      if (const char* v = XMLAttr(A, "style:vertical-align")) {
        const std::string_view s(v);
        f.VertAlignment = s == "top" ? vaTop : s == "middle" ? vaCenter : s == "bottom" ? vaBottom : vaDefault;
        if (f.VertAlignment != vaDefault) f.UsedFormattingFields.Include(uffVertAlign);
      }
      if (const char* r = XMLAttr(A, "style:rotation-angle")) {
        const std::string_view s(r);
        if (s == "90" || s == "90deg") f.TextRotation = rt90DegreeCounterClockwiseRotation;
        if (s == "270" || s == "270deg") f.TextRotation = rt90DegreeClockwiseRotation;
        if (f.TextRotation != trHorizontal) f.UsedFormattingFields.Include(uffTextRotation);
      }
      // Comes after the angle on purpose: stacked text wins if a style has both.
      if (const char* d = XMLAttr(A, "style:direction"); d && std::string_view(d) == "ttb") {
        f.TextRotation = rtStacked;
        f.UsedFormattingFields.Include(uffTextRotation);
      }
    } else if (Style && n == "style:paragraph-properties") {
      if (const char* a = XMLAttr(A, "fo:text-align")) {
        const std::string_view s(a);
        TsCellFormat& f = Style->Format;
        f.HorAlignment = s == "start" || s == "left" ? haLeft : s == "center" ? haCenter : s == "end" || s == "right" ? haRight : haDefault;
        if (f.HorAlignment != haDefault) f.UsedFormattingFields.Include(uffHorAlign);
      }
    } else if (Style && n == "style:text-properties") {
      TOdsFont& f = Style->Font;
      // Becomes true with the first font property that is understood. A style without one keeps
      // HasFont as inherited, and its cells then do not get the fallback font of TOdsFont by
      // mistake.
      bool any = false;
      if (const char* v = XMLAttr(A, "fo:font-family")) {
        f.FontName = v;
        // A family name with blanks may come in apostrophes; the first and last characters are cut
        // off.
        if (f.FontName.size() > 1 && f.FontName.front() == '\'') f.FontName = f.FontName.substr(1, f.FontName.size() - 2);
        any = true;
      } else if (const char* fn = XMLAttr(A, "style:font-name")) {
        f.FontName = fn;
        any = true;
      }
      if (const char* v = XMLAttr(A, "fo:font-size")) {
        const Double pt = LengthInPoints(v);
        // Sizes in percent come back from LengthInPoints as -1 and are passed over, as are sizes
        // of 1000 points and more.
        if (pt > 0 && pt < 1000) f.Size = static_cast<Single>(pt), any = true;
      }
      if (const char* v = XMLAttr(A, "fo:font-weight"); v && std::string_view(v) == "bold") f.Style.Include(fssBold), any = true;
      if (const char* v = XMLAttr(A, "fo:font-style"); v && std::string_view(v) == "italic") f.Style.Include(fssItalic), any = true;
      if (const char* v = XMLAttr(A, "style:text-underline-style"); v && std::string_view(v) != "none")
        f.Style.Include(fssUnderline), any = true;
      if (const char* v = XMLAttr(A, "style:text-line-through-style"); v && std::string_view(v) != "none")
        f.Style.Include(fssStrikeOut), any = true;
      TsColor c;
      if (const char* v = XMLAttr(A, "fo:color"); v && ColorFromHex(v, c)) f.Color = c, any = true;
      if (const char* v = XMLAttr(A, "style:text-position")) {
        const std::string_view s(v);
        f.Position = s.substr(0, 5) == "super" ? fpSuperscript : s.substr(0, 3) == "sub" ? fpSubscript : fpNormal;
        any = true;
      }
      if (any) Style->HasFont = true;
    } else if (Style && n == "style:table-properties") {
      if (const char* d = XMLAttr(A, "table:display")) Style->Hidden = std::string_view(d) == "false";
    } else if (Style && n == "style:table-column-properties") {
      if (const char* w = XMLAttr(A, "style:column-width")) Style->ColumnWidthPt = LengthInPoints(w);
    } else if (Style && n == "style:table-row-properties") {
      // A height marked as optimal is the program's own measure of the content, not a choice of
      // the user, so it is not stored.
      const char* optimal = XMLAttr(A, "style:use-optimal-row-height");
      if (const char* h = XMLAttr(A, "style:row-height"); h && !(optimal && std::string_view(optimal) == "true"))
        Style->RowHeightPt = LengthInPoints(h);
    } else if (n.substr(0, 7) == "number:" && n.size() > 13 && n.substr(n.size() - 6) == "-style") {
      // From here until the matching end element the events go to StartData and to the data part
      // of Text. The name test accepts any "number:...-style" element, as 13 is the length of the
      // two fixed ends together.
      InData = true;
      DataDepth = 0;
      const char* name = XMLAttr(A, "style:name");
      DataName = name ? name : "";
      DataFormat.clear();
      // English dates keep their names under other settings ("[$-409]").
      const char* language = XMLAttr(A, "number:language");
      if (language && std::string_view(language) == "en" && n != "number:number-style") DataFormat = "[$-409]";
      const char* truncate = XMLAttr(A, "number:truncate-on-overflow");
      DataElapsed = n == "number:time-style" && truncate && std::string_view(truncate) == "false";
    } else if (n == "table:null-date") {
      // The day numbers of the file count from (1899-12-30 unless it says).
      const char* v = XMLAttr(A, "table:date-value");
      if (v && !ParseIsoDateTime(v, NullDate)) ReadFail("\"" + AnsiString(v) + "\" is no null date");
    } else if (n == "table:table") {
      const char* name = XMLAttr(A, "table:name");
      // A table without a name is called Sheet and its number. The limit and the duplicate check
      // come before the worksheet is added.
      AnsiString sheetName = name && *name ? name : "Sheet" + std::to_string(Book->GetWorksheetCount() + 1);
      if (Book->GetWorksheetCount() >= MaxWorksheets)
        ReadFail("The workbook has more than " + std::to_string(MaxWorksheets) + " worksheets");
      if (Book->GetWorksheetByName(sheetName)) ReadFail("The workbook names worksheet \"" + sheetName + "\" twice");
      Sheet = Book->AddWorksheet(sheetName);
      if (const char* p = XMLAttr(A, "table:protected"); p && std::string_view(p) == "true") Sheet->IncludeOption(soProtected);
      if (const char* style = XMLAttr(A, "table:style-name")) {
        // Works because the automatic styles stand before the body in content.xml, so the table's
        // style has been read by now.
        const auto it = Styles.find(style);
        if (it != Styles.end() && it->second.Hidden) Sheet->IncludeOption(soHidden);
      }
      Row = 0;
      ColumnIndex = 0;
    } else if (Sheet && n == "table:table-column") {
      const Int64 repeat = RepeatOf(A, "table:number-columns-repeated");
      const char* style = XMLAttr(A, "table:style-name");
      // Widths are turned from points into characters: 2cm arrive as 56.7 points and give 2 / 0.2
      // = 10, with 255 as the upper limit. At most 1024 columns of one repeat get a width, for
      // files often repeat the last column to the end of the sheet; ColumnIndex still moves on by
      // the full count.
      auto it = style ? Styles.find(style) : Styles.end();
      if (it != Styles.end() && it->second.ColumnWidthPt >= 0)
        for (Int64 i = 0; i < repeat && ColumnIndex + i <= MaxSheetCol && i < 1024; ++i)
          Sheet->WriteColWidth(static_cast<LongWord>(ColumnIndex + i),
                               static_cast<Single>(std::min(it->second.ColumnWidthPt / 72 * 2.54 / kCmPerChar, 255.0)));
      if (const char* v = XMLAttr(A, "table:visibility"); v && std::string_view(v) == "collapse")
        for (Int64 i = 0; i < repeat && ColumnIndex + i <= MaxSheetCol && i < 1024; ++i)
          Sheet->HideCol(static_cast<LongWord>(ColumnIndex + i));
      ColumnIndex += repeat;
    } else if (Sheet && n == "table:table-row") {
      RowRepeat = RepeatOf(A, "table:number-rows-repeated");
      const char* visibility = XMLAttr(A, "table:visibility");
      RowHidden = visibility && std::string_view(visibility) == "collapse";
      const char* style = XMLAttr(A, "table:style-name");
      RowStyle = style ? style : "";
      Col = 0;
      RowCells.clear();
    } else if (Sheet && (n == "table:table-cell" || n == "table:covered-table-cell")) {
      // The attributes are just noted here and everything left over from the previous cell is
      // cleared. EndCell does the storing once the paragraphs, the comment and the link have been
      // read.
      InCell = true;
      CellRepeat = RepeatOf(A, "table:number-columns-repeated");
      const char* t = XMLAttr(A, "office:value-type");
      ValueType = t ? t : "";
      Value.clear();
      if (const char* v = XMLAttr(A, "office:value")) Value = v;
      if (const char* v = XMLAttr(A, "office:date-value")) Value = v;
      if (const char* v = XMLAttr(A, "office:time-value")) Value = v;
      if (const char* v = XMLAttr(A, "office:boolean-value")) Value = v;
      const char* f = XMLAttr(A, "table:formula");
      Formula = f ? WithoutOdsFunctionPrefixes(FormulaFromODS(f)) : AnsiString();
      const char* s = XMLAttr(A, "table:style-name");
      CellStyle = s ? s : "";
      SpanCols = RepeatOf(A, "table:number-columns-spanned");
      SpanRows = RepeatOf(A, "table:number-rows-spanned");
      MatrixCols = MatrixRows = 0;
      // The counts stay 0 for a plain formula, which is how StoreCell tells it from an array
      // formula of one cell, whose counts are both 1.
      if (XMLAttr(A, "table:number-matrix-columns-spanned") || XMLAttr(A, "table:number-matrix-rows-spanned")) {
        MatrixCols = RepeatOf(A, "table:number-matrix-columns-spanned");
        MatrixRows = RepeatOf(A, "table:number-matrix-rows-spanned");
      }
      Text_.clear();
      Comment.clear();
      Paragraph = CommentParagraph = 0;
      LinkTarget.clear();
      LinkTitle.clear();
    } else if (InCell && n == "office:annotation") {
      InAnnotation = true;
    } else if (InAnnotation && (n == "dc:creator" || n == "dc:date" || n == "meta:date-string")) {
      // The author and date of a comment hold text too; the flag keeps it out of the comment.
      InCreator = true;
    } else if (InCell && n == "text:p") {
      InP = true;
      AnsiString& target = InAnnotation ? Comment : Text_;
      Integer& count = InAnnotation ? CommentParagraph : Paragraph;
      // The line break goes before the second and later paragraphs, which undoes the splitting in
      // ParagraphsTo. An empty paragraph still counts, so empty lines are kept.
      if (count++ > 0) target += '\n';
    } else if (InP && n == "text:s") {
      // One element may stand for at most 65536 blanks, so a huge count in the file cannot fill
      // the memory.
      const Int64 c = RepeatOf(A, "text:c");
      (InAnnotation ? Comment : Text_).append(static_cast<std::size_t>(std::min<Int64>(c, 1 << 16)), ' ');
    } else if (InP && n == "text:tab") {
      (InAnnotation ? Comment : Text_) += '\t';
    } else if (InP && n == "text:line-break") {
      (InAnnotation ? Comment : Text_) += '\n';
    } else if (InP && n == "text:a" && !InAnnotation) {
      if (const char* href = XMLAttr(A, "xlink:href")) LinkTarget = LinkInFile(href, '.', '!');
      if (const char* title = XMLAttr(A, "office:title")) LinkTitle = title;
    }
  }

  // A missing attribute means 1. Zero, negative and unreadable counts are refused. The upper limit
  // of 2 to the power of 40 lies far beyond any worksheet and keeps the sums of positions and
  // counts within an Int64.
  static Int64 RepeatOf(const char** A, std::string_view AName) {
    const char* v = XMLAttr(A, AName);
    if (!v) return 1;
    Int64 n = 1;
    auto r = std::from_chars(v, v + std::strlen(v), n);
    if (r.ec != std::errc() || n < 1) ReadFail("\"" + AnsiString(v) + "\" is not a valid count for " + AnsiString(AName));
    return std::min<Int64>(n, Int64(1) << 40);
  }

  // Adds the format code of one element to DataFormat, so the text grows in the order of the
  // elements. It is the reverse of DataStyle.
  void StartData(std::string_view n, const char** A) {
    auto style = [&](const char* ALong, const char* AShort) {
      const char* s = XMLAttr(A, "number:style");
      AnsiString code(s && std::string_view(s) == "long" ? ALong : AShort);
      // Only the first time element of an elapsed style gets brackets, for the flag is cleared at
      // once: hours and minutes give "[h]" and then "mm".
      if (DataElapsed && (n == "number:hours" || n == "number:minutes" || n == "number:seconds")) {
        DataElapsed = false;
        return "[" + code + "]";
      }
      return code;
    };
    if (n == "number:day") DataFormat += style("dd", "d");
    else if (n == "number:day-of-week") DataFormat += style("dddd", "ddd");
    else if (n == "number:month") {
      const char* textual = XMLAttr(A, "number:textual");
      DataFormat += textual && std::string_view(textual) == "true" ? style("mmmm", "mmm") : style("mm", "m");
    } else if (n == "number:year") DataFormat += style("yyyy", "yy");
    else if (n == "number:hours") DataFormat += style("hh", "h");
    else if (n == "number:minutes") DataFormat += style("mm", "m");
    else if (n == "number:seconds") {
      DataFormat += style("ss", "s");
      const char* places = XMLAttr(A, "number:decimal-places");
      // Three places are the most kept, which is the milliseconds a date and time can show.
      const int count = places ? std::atoi(places) : 0;
      if (count > 0) DataFormat += "." + AnsiString(static_cast<std::size_t>(std::min(count, 3)), '0');
    }
    else if (n == "number:am-pm") DataFormat += "AM/PM";
    else if (n == "number:text" || n == "number:currency-symbol") InDataText = true;  // the symbol as a text
    else if (n == "number:text-content") DataFormat += "@";
    else if (n == "number:number" || n == "number:scientific-number" || n == "number:fraction") {
      // The counts are limited to 0 to 30, so that a large number in the file does not make a
      // format text of that length; one that is not a number fails.
      auto count = [&](std::string_view AAttr, Integer ADefault) {
        const char* v = XMLAttr(A, AAttr);
        Integer c = ADefault;
        if (v && std::from_chars(v, v + std::strlen(v), c).ec != std::errc())
          ReadFail("\"" + AnsiString(v) + "\" is not a valid count for " + AnsiString(AAttr));
        return std::clamp(c, 0, 30);
      };
      // The attributes are put into the same structure that DataStyle writes from, and
      // NumberFormatText makes the format text of it. Prefix and suffix stay empty here, because
      // the texts around the number are elements of their own and are added to DataFormat
      // separately.
      TsNumberFormatSection f;
      f.Kind = n == "number:fraction"            ? TsNumberFormatSection::nkFraction
               : n == "number:scientific-number" ? TsNumberFormatSection::nkExponent
                                                 : TsNumberFormatSection::nkNumber;
      const char* grouping = XMLAttr(A, "number:grouping");
      f.Grouping = grouping && std::string_view(grouping) == "true";
      f.Decimals = count("number:decimal-places", 0);
      if (f.Kind == TsNumberFormatSection::nkNumber && !XMLAttr(A, "number:decimal-places")) f.Decimals = -1;
      f.HasInteger = XMLAttr(A, "number:min-integer-digits") || f.Kind != TsNumberFormatSection::nkFraction;
      f.IntZeros = count("number:min-integer-digits", f.Kind == TsNumberFormatSection::nkFraction ? 0 : 1);
      f.ExponentDigits = std::max(count("number:min-exponent-digits", 2), 1);
      const char* engineering = XMLAttr(A, "gnm:engineering");
      // The standard attribute comes first, then LibreOffice's. If neither is there, Gnumeric's
      // engineering mark means steps of 3, and otherwise the step is 1.
      f.ExponentStep = std::max(count(XMLAttr(A, "number:exponent-interval") ? "number:exponent-interval" : "loext:exponent-interval",
                                      engineering && std::string_view(engineering) == "true" ? 3 : 1),
                                1);
      f.NumeratorPlaces = std::max(count(XMLAttr(A, "loext:max-numerator-digits") ? "loext:max-numerator-digits" : "number:min-numerator-digits", 1), 1);
      // The denominator's places: its largest value or count, else its least.
      const char* maxDen = XMLAttr(A, "number:max-denominator-value");
      if (!maxDen) maxDen = XMLAttr(A, "loext:max-denominator-value");
      if (maxDen) f.DenominatorPlaces = static_cast<Integer>(std::strspn(maxDen, "0123456789"));
      else f.DenominatorPlaces = count(XMLAttr(A, "gnm:max-denominator-digits") ? "gnm:max-denominator-digits" : "number:min-denominator-digits", 1);
      f.DenominatorPlaces = std::clamp(f.DenominatorPlaces, 1, 5);
      if (const char* d = XMLAttr(A, "number:denominator-value")) f.Denominator = std::clamp(std::atoi(d), 0, 99999);
      if (f.Kind == TsNumberFormatSection::nkNumber) f.Thousands = ScaleOfFactor(XMLAttr(A, "number:display-factor"));
      DataFormat += NumberFormatText({f});
    } else if (n == "style:map") {
      const char* condition = XMLAttr(A, "style:condition");
      const char* apply = XMLAttr(A, "style:apply-style-name");
      if (condition && apply && !DataName.empty()) {
        AnsiString c;
        // Blanks are removed so that FormatOfDataStyle can compare the conditions as fixed texts:
        // "value() >= 0" becomes "value()>=0".
        for (const char* p = condition; *p; ++p)
          if (*p != ' ') c += *p;
        DataMaps[DataName].emplace_back(c, apply);
      }
    }
  }

  void EndElement(std::string_view AName) override {
    const std::string_view n(AName);
    if (InData) {
      if (n == "number:text" || n == "number:currency-symbol") InDataText = false;
      // The parts of the style each added 1 at their start and take it off here, so a depth of 0
      // before the subtraction can only be the end of the style itself. Its text is stored under
      // its name at that point.
      if (DataDepth-- == 0) {
        InData = false;
        if (!DataName.empty()) DataFormats[DataName] = Trim(DataFormat);
      }
      return;
    }
    if (n == "style:style") Style = nullptr;
    else if (n == "table:table") Sheet = nullptr;
    else if (n == "office:annotation") InAnnotation = false;
    else if (n == "dc:creator" || n == "dc:date" || n == "meta:date-string") InCreator = false;
    else if (n == "text:p") InP = false;
    else if (Sheet && (n == "table:table-cell" || n == "table:covered-table-cell")) EndCell();
    else if (Sheet && n == "table:table-row") EndRow();
  }

  void Text(std::string_view AText) override {
    if (InData && InDataText) {
      // Separators like "." or "/" stand bare, so a date reads "dd.mm.yyyy"; other texts are
      // quoted, or letters in them would be taken for format codes.
      DataFormat += AText.find_first_not_of(" .,:-/%()") == std::string_view::npos ? AnsiString(AText) : "\"" + AnsiString(AText) + "\"";
      return;
    }
    if (InP && !InCreator) (InAnnotation ? Comment : Text_).append(AText);
  }

  // The format text of a data style with the sections its conditions apply
  // (positive;negative;zero;text).
  AnsiString FormatOfDataStyle(const AnsiString& AName) const {
    // An unknown name gives an empty text, and CellFormatOf then sets no number format. A style
    // without maps is its own format.
    auto own = DataFormats.find(AName);
    if (own == DataFormats.end()) return {};
    auto maps = DataMaps.find(AName);
    if (maps == DataMaps.end()) return own->second;
    // (A section that is there but empty shows nothing: "0;;".)
    AnsiString pos, neg, zero;
    bool posWithZero = false, hasPos = false, hasNeg = false, hasZero = false;
    for (const auto& [condition, apply] : maps->second) {
      auto f = DataFormats.find(apply);
      if (f == DataFormats.end()) continue;
      if (condition == "value()>=0") pos = f->second, posWithZero = hasPos = true;
      else if (condition == "value()>0") pos = f->second, hasPos = true;
      else if (condition == "value()<0") neg = f->second, hasNeg = true;
      else if (condition == "value()=0") zero = f->second, hasZero = true;
    }
    // Other conditions ("value()<100"), or none for the positive values, as
    // the sections' own ("[<100]", "[<0]"), the style itself the rest, as
    // Gnumeric reads them.
    const bool other = std::any_of(maps->second.begin(), maps->second.end(), [](const auto& AMap) {
      return AMap.first != "value()>=0" && AMap.first != "value()>0" && AMap.first != "value()<0" && AMap.first != "value()=0";
    });
    // Here the conditions are written out. A map of "value()<100" to "0.0" on a style "0" gives
    // "[<100]0.0;0". Maps whose style is unknown are left out, and if none remains the style's own
    // text is the format. "!=" becomes "<>", the sign used in format texts.
    if (other || !hasPos) {
      AnsiString text;
      for (const auto& [condition, apply] : maps->second) {
        auto f = DataFormats.find(apply);
        AnsiString op = condition.substr(7);
        if (f == DataFormats.end() || condition.rfind("value()", 0) != 0 || op.empty()) continue;
        if (op.rfind("!=", 0) == 0) op.replace(0, 2, "<>");
        text += "[" + op + "]" + f->second + ";";
      }
      if (text.empty()) return own->second;
      return text + (own->second.empty() ? AnsiString("General") : own->second);
    }
    // The style itself is the text section, which has to be the fourth, so the sections before it
    // must all be there. A missing negative one is the positive with a minus, a missing zero one
    // the positive itself.
    if (own->second.find('@') != AnsiString::npos)
      return pos + ";" + (hasNeg ? neg : "-" + pos) + ";" + (hasZero ? zero : pos) + ";" + own->second;
    // The maps say which values are left for the style itself: after "value()>=0" those are the
    // negative ones, after ">0" and "<0" the zeros.
    if (posWithZero) return pos + ";" + own->second;
    if (hasNeg) return pos + ";" + neg + ";" + own->second;
    return own->second;
  }

  void EndCell() {
    InCell = false;
    TOdsStyle* style = nullptr;
    if (!CellStyle.empty()) {
      auto it = Styles.find(CellStyle);
      if (it != Styles.end()) style = &it->second;
    }
    if (SpanCols > 1 || SpanRows > 1) {
      // Merges are made before the test for content, so a merged but empty cell is merged too. The
      // range is checked against the worksheet before the positions are narrowed to LongWord.
      const Int64 r2 = Row + SpanRows - 1, c2 = Col + SpanCols - 1;
      if (r2 > MaxSheetRow || c2 > MaxSheetCol) ReadFail("A merged range reaches outside the worksheet");
      Sheet->MergeCells(static_cast<LongWord>(Row), static_cast<LongWord>(Col), static_cast<LongWord>(r2), static_cast<LongWord>(c2));
    }
    const bool hasValue = !ValueType.empty() || !Formula.empty() || !Text_.empty() || !Comment.empty();
    const bool hasFormat = style && (style->Format.UsedFormattingFields.Bits() || style->HasFont || !style->DataStyle.empty());
    // Nothing to store, so only the position moves on. Long runs of empty cells cost nothing this
    // way.
    if (!hasValue && !hasFormat) {
      Col += CellRepeat;
      return;
    }
    // Formatted empty cells repeated to the sheet's end are a style, not cells.
    const Int64 repeat = hasValue ? CellRepeat : std::min<Int64>(CellRepeat, Col + CellRepeat > MaxSheetCol ? 0 : CellRepeat);
    if (repeat > 1) {
      // Checked before anything is made.
      TReadCount ahead = *CellCount;
      CountCell(ahead, repeat);
      CountBytes(ahead, static_cast<std::size_t>(repeat - 1) * (Comment.size() + LinkTarget.size() + LinkTitle.size()));
    }
    // The first cell is read; the repeats are its copies, which share its
    // texts (their comments and links are copies, counted each).
    for (Int64 i = 0; i < repeat; ++i) {
      const Int64 c = Col + i;
      if (Row > MaxSheetRow || c > MaxSheetCol)
        ReadFail("Cell at row " + std::to_string(Row + 1) + ", column " + std::to_string(c + 1) + " is outside the worksheet");
      if (i == 0) {
        StoreCell(static_cast<LongWord>(Row), static_cast<LongWord>(c), style);
      } else {
        CountCell(*CellCount);
        CountBytes(*CellCount, Comment.size() + LinkTarget.size() + LinkTitle.size());
        Sheet->CopyCell(static_cast<LongWord>(Row), static_cast<LongWord>(Col), static_cast<LongWord>(Row),
                        static_cast<LongWord>(c), Sheet, false);
      }
      // EndRow copies these columns when the row itself is repeated.
      RowCells.push_back(static_cast<LongWord>(c));
    }
    // Moves by the count in the file, not by repeat, which may be 0 for formatted cells at the end
    // of a row.
    Col += CellRepeat;
  }

  // The texts of the cells, each held once for all the cells that show it.
  std::unordered_map<std::string_view, TsText> Texts;
  const TsText& Held(const AnsiString& AText) {
    // A text counts towards the byte limit the first time it is seen; later cells with the same
    // text share it and add nothing.
    auto it = Texts.find(AText);
    if (it == Texts.end()) {
      CountBytes(*CellCount, AText.size());
      TsText text(AText);
      // The key looks into the characters of the held text instead of copying them. It is taken
      // before the text is moved into the map and so rests on TsText leaving its characters in
      // place when moved.
      const std::string_view key = text.Str();
      it = Texts.emplace(key, std::move(text)).first;
    }
    return it->second;
  }

  // Runs once per style, which saves the font search and the building of the format text for the
  // many cells that share it. Styles must be complete by then: a change to Format after the first
  // cell no longer has an effect.
  const TsCellFormat& CellFormatOf(TOdsStyle& AStyle) {
    if (AStyle.Resolved) return AStyle.CellFormat;
    TsCellFormat& format = AStyle.CellFormat;
    format = AStyle.Format;
    if (AStyle.HasFont) {
      const TOdsFont& f = AStyle.Font;
      Integer index = Book->FindFont(f.FontName, f.Size, f.Style, f.Color, f.Position);
      if (index < 0) index = Book->AddFont(f.FontName, f.Size, f.Style, f.Color, f.Position);
      format.FontIndex = index;
      format.UsedFormattingFields.Include(uffFont);
    }
    if (const AnsiString text = FormatOfDataStyle(AStyle.DataStyle); !text.empty()) {
      format.NumberFormatStr = text;
      format.NumberFormat = NumberFormatOf(text);
      format.UsedFormattingFields.Include(uffNumberFormat);
    }
    AStyle.Resolved = true;
    return format;
  }

  void StoreCell(LongWord ARow, LongWord ACol, TOdsStyle* AStyle) {
    // Counted before the cell is made. The cell's text is not part of this sum, because Held
    // counts it once for all its users.
    CountCell(*CellCount);
    CountBytes(*CellCount, Formula.size() + Comment.size() + LinkTarget.size() + LinkTitle.size());
    TCell* cell = Sheet->GetCell(ARow, ACol);
    if (AStyle) cell->Format = CellFormatOf(*AStyle);
    const AnsiString where = TsWorksheet::CellPosToText(ARow, ACol);
    if (ValueType == "float" || ValueType == "percentage" || ValueType == "currency") {
      Double v;
      if (!ParseNumber(Value, v)) ReadFail("\"" + Value + "\" of cell " + where + " is not a number");
      cell->ContentType = cctNumber;
      cell->NumberValue = v;
      // A day number of a file counting from another day is that date.
      if (NullDate != 0 && IsDateTimeFormat(FormatTextOf(cell->Format)) && !IsTimeOnlyFormat(FormatTextOf(cell->Format))) {
        cell->ContentType = cctDateTime;
        cell->DateTimeValue = NullDate + v;
      }
    } else if (ValueType == "date") {
      TDateTime date;
      if (!ParseIsoDateTime(Value, date)) ReadFail("\"" + Value + "\" of cell " + where + " is not a date");
      cell->ContentType = cctDateTime;
      cell->DateTimeValue = date;
    } else if (ValueType == "time") {
      TDateTime days;
      if (!ParseDuration(Value, days)) ReadFail("\"" + Value + "\" of cell " + where + " is not a time");
      cell->ContentType = cctDateTime;
      cell->DateTimeValue = days;
    } else if (ValueType == "boolean") {
      cell->ContentType = cctBool;
      cell->BoolValue = Value == "true" || Value == "1";
    } else if (ValueType == "string" || (ValueType.empty() && !Text_.empty())) {
      // A string type without text gives an empty cell. Text without a type is taken as a string
      // as well.
      cell->ContentType = Text_.empty() ? cctEmpty : cctUTF8String;
      cell->UTF8StringValue = Held(Text_);
    }
    if (!Formula.empty()) {
      cell->FormulaValue = Formula;
      // Must come after the value: a formula whose result is in the file keeps the type of that
      // result, and just one without a result gets the type cctFormula.
      if (cell->ContentType == cctEmpty) cell->ContentType = cctFormula;
      if (MatrixRows > 0) {
        if (ARow + MatrixRows - 1 > MaxSheetRow || ACol + MatrixCols - 1 > MaxSheetCol)
          ReadFail("The array formula of " + where + " reaches outside the worksheet");
        cell->ArrayRows = static_cast<LongWord>(MatrixRows);
        cell->ArrayCols = static_cast<LongWord>(MatrixCols);
      }
    }
    if (!Comment.empty()) Sheet->WriteComment(ARow, ACol, Comment);
    if (!LinkTarget.empty()) Sheet->WriteHyperlink(ARow, ACol, LinkTarget, LinkTitle);
  }

  void EndRow() {
    // As with columns, at most 1024 rows of one repeat are hidden or given a height, so a last row
    // repeated to the end of the sheet does not fill the maps.
    if (RowHidden)
      for (Int64 i = 0; i < RowRepeat && Row + i <= MaxSheetRow && i < 1024; ++i) Sheet->HideRow(static_cast<LongWord>(Row + i));
    if (!RowStyle.empty()) {
      auto it = Styles.find(RowStyle);
      if (it != Styles.end() && it->second.RowHeightPt >= 0 && Row <= MaxSheetRow)
        for (Int64 i = 0; i < RowRepeat && Row + i <= MaxSheetRow && i < 1024; ++i)
          Sheet->WriteRowHeight(static_cast<LongWord>(Row + i),
                                static_cast<Single>(std::min(it->second.RowHeightPt / PointsPerLine, 1000.0)));
    }
    // A repeated row with cells: the copies, within the limits.  (The
    // copies share the row's texts; their comments and links are copies,
    // counted each.)
    std::size_t copied = 0;
    // Adds up the bytes of the comments and links of the row as it was stored, which is what one
    // copy of it costs.
    for (LongWord c : RowCells) {
      if (Sheet->HasComment(static_cast<LongWord>(Row), c)) copied += Sheet->ReadComment(static_cast<LongWord>(Row), c).size();
      if (Sheet->HasHyperlink(static_cast<LongWord>(Row), c)) {
        const TsHyperlink link = Sheet->ReadHyperlink(static_cast<LongWord>(Row), c);
        copied += link.Target.size() + link.Tooltip.size();
      }
    }
    // The whole amount is tested on a copy of the counter before the first row is copied. The
    // number of copies is cut to MaxSheetCells for this, which is enough to go over the limit and
    // keeps the product from overflowing. A repeated row without cells skips all this, so an empty
    // tail may run past the last row.
    if (RowRepeat > 1 && !RowCells.empty()) {
      if (Row + RowRepeat - 1 > MaxSheetRow) ReadFail("Repeated row " + std::to_string(Row + RowRepeat) + " is outside the worksheet");
      TReadCount ahead = *CellCount;
      CountCell(ahead, static_cast<Int64>(RowCells.size()) * std::min<Int64>(RowRepeat - 1, MaxSheetCells));
      CountBytes(ahead, static_cast<std::size_t>(RowRepeat - 1) * copied);
    }
    for (Int64 i = 1; i < RowRepeat && !RowCells.empty(); ++i) {
      if (Row + i > MaxSheetRow) ReadFail("Repeated row " + std::to_string(Row + i + 1) + " is outside the worksheet");
      CountBytes(*CellCount, copied);
      for (LongWord c : RowCells) {
        CountCell(*CellCount);
        Sheet->CopyCell(static_cast<LongWord>(Row), c, static_cast<LongWord>(Row + i), c, Sheet, false);
      }
    }
    // Moves on by the full repeat, also for rows that stored nothing.
    Row += RowRepeat;
  }
};

// The view of each worksheet from settings.xml (SettingsXml's items, as
// the spreadsheet programs write them): the items of a table's entry, and
// the view's own grid lines and headers for the tables that have none.
struct TOdsSettingsScan : TXMLScanHandler {
  TsWorkbook* Book = nullptr;
  // Its length is the current depth, so an element without a name is held as an empty entry
  // instead of being left out.
  std::vector<AnsiString> Path;  // the names of the enclosing sets, maps and entries
  AnsiString Item, Value;
  bool InItem = false;
  struct TView {
    std::map<AnsiString, AnsiString> Items;
  };
  std::map<AnsiString, TView> Tables;
  // Values of the view itself, used where a worksheet's own entry lacks an item.
  TView Common;

  void StartElement(std::string_view AName, const char** A) override {
    const char* name = XMLAttr(A, "config:name");
    if (AName == "config:config-item") {
      InItem = true;
      Item = name ? name : "";
      Value.clear();
    } else if (AName.substr(0, 7) == "config:") {
      Path.push_back(name ? name : "");
    }
  }
  void EndElement(std::string_view AName) override {
    if (AName == "config:config-item") {
      InItem = false;
      // ooo:view-settings / Views / (entry) / Tables / (table)
      if (Path.size() >= 3 && Path[0] == "ooo:view-settings" && Path[1] == "Views") {
        if (Path.size() == 5 && Path[3] == "Tables") Tables[Path[4]].Items[Item] = Value;
        else if (Path.size() == 3) Common.Items[Item] = Value;
      }
    } else if (AName.substr(0, 7) == "config:" && !Path.empty()) {
      Path.pop_back();
    }
  }
  void Text(std::string_view AText) override {
    if (InItem) Value.append(AText);
  }

  // Run after the scan, when both the worksheets' own items and the common ones are known whatever
  // their order in the file.
  void Apply() {
    for (Integer i = 0; i < Book->GetWorksheetCount(); ++i) {
      TsWorksheet* sheet = Book->GetWorksheetByIndex(i);
      const auto table = Tables.find(sheet->Name());
      auto value = [&](const char* AName) -> const AnsiString* {
        if (table != Tables.end())
          if (auto it = table->second.Items.find(AName); it != table->second.Items.end()) return &it->second;
        if (auto it = Common.Items.find(AName); it != Common.Items.end()) return &it->second;
        return nullptr;
      };
      // A missing or unreadable number is 0, and the rest are limited to the given maximum, so the
      // positions set below lie within the worksheet.
      auto number = [&](const char* AName, Integer AMax) {
        const AnsiString* v = value(AName);
        Integer n = 0;
        if (v) std::from_chars(v->data(), v->data() + v->size(), n);
        return std::clamp<Integer>(n, 0, AMax);
      };
      // Grid lines and headers are switched off by a plain "false" alone; a missing item leaves
      // the worksheet's default.
      if (const AnsiString* v = value("ShowGrid"); v && *v == "false") sheet->ExcludeOption(soShowGridLines);
      if (const AnsiString* v = value("HasColumnRowHeaders"); v && *v == "false") sheet->ExcludeOption(soShowHeaders);
      // 2 is the mode SettingsXml writes for frozen panes; other modes do not freeze anything
      // here. If both modes are 2 but one position is 0, that direction simply has no frozen part.
      const bool cols = number("HorizontalSplitMode", 2) == 2, rows = number("VerticalSplitMode", 2) == 2;
      if (cols || rows) {
        sheet->IncludeOption(soHasFrozenPanes);
        sheet->LeftPaneWidth = cols ? number("HorizontalSplitPosition", static_cast<Integer>(MaxSheetCol)) : 0;
        sheet->TopPaneHeight = rows ? number("VerticalSplitPosition", static_cast<Integer>(MaxSheetRow)) : 0;
      }
      sheet->ActiveCellCol = static_cast<LongWord>(number("CursorPositionX", static_cast<Integer>(MaxSheetCol)));
      sheet->ActiveCellRow = static_cast<LongWord>(number("CursorPositionY", static_cast<Integer>(MaxSheetRow)));
    }
  }
};

}  // namespace

// Replaces the content of ABook. The order of the steps matters: styles, default font, line
// height, tables and then the view, each using what the one before has set.
void ReadODS(TsWorkbook& ABook, const AnsiString& AData) {
  TZipMemoryReader zip(AData);
  // Tested before the workbook is cleared, so a file of another kind leaves the old content in
  // place. A failure after the clearing does not bring it back.
  if (!zip.Has("content.xml")) ReadFail("The file is no OpenDocument spreadsheet: it has no \"content.xml\"");
  ABook.Clear();
  TReadCount count;
  TOdsScan scan;
  scan.Book = &ABook;
  scan.CellCount = &count;
  // Named styles and the default font come from styles.xml.
  if (zip.Has("styles.xml")) {
    ScanXMLText(zip.Read("styles.xml"), scan, "styles.xml");
    auto def = scan.Styles.find("Default");
    // Has to come before content.xml is read, because the line height below depends on the default
    // font and row heights are divided by it as they are read.
    if (def != scan.Styles.end() && def->second.HasFont) ABook.SetDefaultFont(def->second.Font.FontName, def->second.Font.Size);
  }
  const TsFont* f = ABook.GetDefaultFont();
  // The same formula as in TOdsWriter's constructor. With a 10 point font a line is 12.5 points,
  // and a row of 25 points is read as 2 lines.
  scan.PointsPerLine = 1.25 * (f && f->Size > 0 ? f->Size : 10);
  ScanXMLText(zip.Read("content.xml"), scan, "content.xml");
  if (ABook.GetWorksheetCount() == 0) ReadFail("The spreadsheet has no table");
  if (zip.Has("settings.xml")) {
    TOdsSettingsScan settings;
    settings.Book = &ABook;
    ScanXMLText(zip.Read("settings.xml"), settings, "settings.xml");
    settings.Apply();
  }
}

}  // namespace fpsheet_io
