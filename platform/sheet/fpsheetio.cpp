/*
 * Holds the helpers that the workbook readers and writers share, reads and writes CSV, and carries
 * the workbook's load and save calls. Loading gathers a file or stream into one string, settles
 * the format from the caller or from the content, and hands the bytes to that format's reader; a
 * workbook source is told afterwards. Saving brings the formulas up to date, has the format's
 * writer build all the bytes, and then puts them out. Between those ends stand checks that refuse
 * what a file cannot hold, conversions between TDateTime and the serials of files, and a formula
 * rewriter steered by a set of rules. Readers add to one running count of cells and bytes, so that
 * a file is stopped at the limits before its contents fill memory. Formulas written to a cell are
 * checked here too, before the cell is touched.
 */
#include "platform/sheet/fpsheetio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/classes/streams.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/encoding.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sheet/sheetspans.h"
#include "platform/sheet/xlsformula.h"
#include "platform/zip/zipmem.h"

namespace fpsheet_io {

namespace {

// The length of the character at AText[i] if XML 1.0 cannot hold it, and
// its code point; 0 when it can.  Those it cannot: the control characters
// other than tab and the line breaks, U+FFFE and U+FFFF, and the halves of
// surrogate pairs (which a text of UTF-8 holds only as their own sequences).
std::size_t XmlForbiddenAt(std::string_view AText, std::size_t i, LongWord& ACode) {
  // ACode is set just when the result is not 0. A caller may step through the text byte by byte:
  // the later bytes of a UTF-8 character lie in 80 to BF, so they match neither the control
  // characters nor the two lead bytes looked for below.
  const auto u = static_cast<unsigned char>(AText[i]);
  if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
    ACode = u;
    return 1;
  }
  // The forbidden characters past the control range take three bytes and begin with EF or ED, so
  // other lead bytes, and a text with fewer than three bytes left, pass here.
  if ((u != 0xEF && u != 0xED) || i + 2 >= AText.size()) return 0;
  const auto b1 = static_cast<unsigned char>(AText[i + 1]), b2 = static_cast<unsigned char>(AText[i + 2]);
  // The middle byte needs no such test, since the ranges below admit continuation bytes alone.
  if ((b2 & 0xC0) != 0x80) return 0;
  const bool nonCharacter = u == 0xEF && b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF);
  // ED followed by A0 to BF encodes U+D800 to U+DFFF; ED followed by 80 to 9F is an ordinary
  // character.
  const bool surrogate = u == 0xED && b1 >= 0xA0 && b1 <= 0xBF;
  if (!nonCharacter && !surrogate) return 0;
  // Puts the code point together from 4, 6 and 6 bits: EF BF BE gives F000 + FC0 + 3E, which is
  // U+FFFE.
  ACode = (LongWord(u & 0x0F) << 12) | (LongWord(b1 & 0x3F) << 6) | (b2 & 0x3F);
  return 3;
}

// The first character of AText that XML 1.0 cannot hold (0: none).
LongWord ControlCharIn(std::string_view AText) {
  LongWord code = 0;
  for (std::size_t i = 0; i < AText.size(); ++i)
    if (XmlForbiddenAt(AText, i, code)) return code;
  return 0;
}

// "the control character U+0001", "the character U+FFFE".
AnsiString ControlCharName(LongWord AChar) {
  char buf[48];
  // At least four hexadecimal digits, so that 1 reads U+0001; the longest text, with eight digits,
  // takes 32 characters of the 48.
  std::snprintf(buf, sizeof buf, "%s U+%04X", AChar < 0x20 ? "the control character" : "the character",
                static_cast<unsigned>(AChar));
  return buf;
}

// Appends to AOut and leaves what it held. A forbidden character raises in the middle of the work,
// when AOut may already have the runs before it, so a caller that catches the error must not use
// AOut.
void XmlEscapeTextTo(AnsiString& AOut, std::string_view AText) {
  // Runs without special characters go in whole.
  std::size_t start = 0;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    const char* entity = nullptr;
    std::size_t length = 1;
    switch (c) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      // An XML parser turns a bare carriage return into a line feed, and tabs and line breaks in
      // an attribute into blanks. Written as character references all three come back as they
      // were, in attributes and elements alike.
      case '\r': entity = "&#13;"; break;
      case '\t': entity = "&#9;"; break;
      case '\n': entity = "&#10;"; break;
      default: {
        // Control characters and the non-characters have no place in XML 1.0.
        LongWord code = 0;
        // An allowed character sets length to 0 here, which does no harm: with no entity chosen
        // the loop goes on before length is used.
        length = XmlForbiddenAt(AText, i, code);
        if (length) {
          RaiseNew<EFPSpreadsheet>("The text \"" + AnsiString(AText) + "\" holds " + ControlCharName(code) +
                                   ", which an XML file cannot hold");
        }
      }
    }
    if (!entity) continue;
    // For "a<b" this adds "a" at i = 1, then the entity, and start becomes 2; the "b" goes in
    // after the loop.
    AOut.append(AText, start, i - start);
    AOut += entity;
    start = i + length;
    // The loop's own step then lands on start.
    i = start - 1;
  }
  // The run after the last entity, or the whole text when nothing needed one.
  AOut.append(AText, start, AText.size() - start);
}

}  // namespace

void XmlEscapeTo(AnsiString& AOut, std::string_view AText) { XmlEscapeTextTo(AOut, AText); }

AnsiString XmlEscape(std::string_view AText, bool AHtml) {
  AnsiString out;
  // Enough for a text without special characters; entities make the string grow from there.
  out.reserve(AText.size());
  if (AHtml)
    HtmlEscapeTo(out, AText, true);
  else
    XmlEscapeTextTo(out, AText);
  return out;
}

// Looks through the workbook's texts before a writer begins, so that the error can name the
// worksheet and the cell. The escaping itself would catch the same characters but could quote just
// the text. The first bad text ends the check by raising; AFile is the wording for the kind of
// file in that message.
void CheckXmlTexts(const TsWorkbook& ABook, const char* AFile) {
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet)) {
    auto check = [&](std::string_view AText, const std::string& AWhat) {
      if (const LongWord c = ControlCharIn(AText))
        RaiseNew<EFPSpreadsheet>("Worksheet \"" + sheet->Name() + "\": " + AWhat + " holds " + ControlCharName(c) +
                                 ", which " + AFile + " cannot hold");
    };
    // Comments and hyperlinks are found by a key with the row in the upper 32 bits and the column
    // in the lower: 0x0000000200000001 is row 2, column 1, both counted from 0.
    auto at = [](QWord AKey) {
      return TsWorksheet::CellPosToText(static_cast<LongWord>(AKey >> 32), static_cast<LongWord>(AKey & 0xFFFFFFFF));
    };
    check(sheet->Name(), "the name");
    // A formula's cell can be checked twice: its result when that is a text, and the formula
    // itself.
    for (const auto& [key, cell] : sheet->Cells()) {
      if (cell.ContentType == cctUTF8String)
        check(cell.UTF8StringValue, "the text of the cell " + TsWorksheet::CellPosToText(cell.Row, cell.Col));
      if (cell.HasFormula())
        check(cell.FormulaValue, "the formula of the cell " + TsWorksheet::CellPosToText(cell.Row, cell.Col));
    }
    for (const auto& [key, text] : sheet->Comments()) check(text, "the comment of the cell " + at(key));
    for (const auto& [key, link] : sheet->Hyperlinks()) {
      check(link.Target, "the hyperlink of the cell " + at(key));
      check(link.Tooltip, "the hyperlink's tooltip of the cell " + at(key));
    }
  }
}

// Raises for the first cell that shows a day before 1900-01-01. Formula cells are passed over, as
// are formats that show no day.
void CheckDatesHaveSerials(const TsWorksheet& ASheet, const char* AFile) {
  for (const auto& [key, cell] : ASheet.Cells()) {
    // A number in a date format shows a day as a date cell does.
    if ((cell.ContentType != cctDateTime && cell.ContentType != cctNumber) || cell.HasFormula()) continue;
    const Double value = cell.ContentType == cctDateTime ? cell.DateTimeValue : cell.NumberValue;
    // TDateTime counts from 1899-12-30, so 2 is 1900-01-01. Written as a negated comparison, the
    // test also passes over a value that is not a number.
    if (!(value < 2)) continue;
    const std::string_view format = FormatTextOf(cell.Format);
    // In a format of a clock time alone a value such as 0.5 means noon and no day in 1899.
    if (!IsDateTimeFormat(format) || IsTimeOnlyFormat(format)) continue;
    // (Days before the year 1 shown as the number.)
    const AnsiString day = value >= -693593 ? FormatDateTime("yyyy-mm-dd", value) : NumberText(value);
    RaiseNew<EFPSpreadsheet>("Worksheet \"" + ASheet.Name() + "\": the date of the cell " +
                             TsWorksheet::CellPosToText(cell.Row, cell.Col) + " (" + day +
                             ") is before 1900-01-01, which " + AFile + " cannot hold as a day");
  }
}

AnsiString NumberText(Double AValue) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return AnsiString(buf, r.ptr);
}

// Blanks at both ends and plus signs in front are dropped first, because from_chars takes neither.
// AValue may have changed even when the result is false, so use it after true alone.
bool ParseNumber(std::string_view AText, Double& AValue) {
  while (!AText.empty() && (AText.front() == ' ' || AText.front() == '+')) AText.remove_prefix(1);
  while (!AText.empty() && AText.back() == ' ') AText.remove_suffix(1);
  if (AText.empty()) return false;
  auto r = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
  // The whole text must be the number ("12x" fails), an overflow shows in ec, and the last test
  // keeps out "inf" and "nan", which from_chars reads as numbers.
  return r.ec == std::errc() && r.ptr == AText.data() + AText.size() && std::isfinite(AValue);
}

// Turns a TDateTime into the serial Excel's files hold. In the 1904 calendar the two differ by a
// fixed 1462 days, as 1904-01-01 is TDateTime 1462 and serial 0.
Double ExcelSerialOf(TDateTime AValue, bool ADate1904) {
  if (ADate1904) return AValue - 1462;
  // Excel's 1900 calendar has a 1900-02-29 that never was, so days before 1900-03-01 are one less:
  // 1900-01-01 goes from 2 to 1, 1900-02-28 from 60 to 59, and 1900-03-01 stays 61. Values below 1
  // are taken as times of day and kept.
  return AValue >= 1 && AValue < 61 ? AValue - 1 : AValue;
}

// Goes back from ExcelSerialOf: 1 becomes 2 and 59 becomes 60, while a time such as 0.5 stays.
// Serial 60 also comes out as TDateTime 60, the same day as serial 59; SerialIsNoDay tells the two
// apart.
TDateTime DateTimeOfExcelSerial(Double ASerial, bool ADate1904) {
  if (ADate1904) return ASerial + 1462;
  return ASerial >= 1 && ASerial < 60 ? ASerial + 1 : ASerial;
}

// A clock time is no day in a calendar, so it skips the shift: in the 1904 calendar 0.5 would
// otherwise turn into -1461.5.
Double FileSerialOf(TDateTime AValue, std::string_view AFormat, bool ADate1904) {
  return IsTimeOnlyFormat(AFormat) ? AValue : ExcelSerialOf(AValue, ADate1904);
}

// Finds the TDateTime whose date and time are what a serial shows in the 1900 calendar, with care
// for serials under 1, which DateTimeOfExcelSerial leaves as they are.
TDateTime DateTimeShownBySerial(Double ASerial, std::string_view AFormat) {
  if (ASerial >= 1 || IsTimeOnlyFormat(AFormat)) return DateTimeOfFileSerial(ASerial, AFormat);
  // 0 is 1899-12-31; the whole days count down, the time of day goes on
  // from the day's start (-0.25 is 18:00 of 1899-12-30).  A date-time
  // before 1899-12-30 keeps its time of day after the minus sign.
  const Double day = std::floor(ASerial), time = ASerial - day;
  // Serial 0 gives 1, which is 1899-12-31. For -0.25 day is -1 and time 0.75, giving 0.75. For
  // -1.25 day is -2, and the result -1 - 0.75 = -1.75 is 18:00 of 1899-12-29, since a negative
  // TDateTime holds its time after the sign.
  return day + 1 >= 0 ? day + 1 + time : day + 1 - time;
}

// True for Excel's 1900-02-29 at any time of that day. The 1904 calendar starts later and has no
// such gap, and a clock time shows no day to be wrong about.
bool SerialIsNoDay(Double ASerial, std::string_view AFormat, bool ADate1904) {
  return !ADate1904 && ASerial >= 60 && ASerial < 61 && !IsTimeOnlyFormat(AFormat);
}

// The counterpart of FileSerialOf; both must be given the same format, or a time is moved by days
// on one of the two ways.
TDateTime DateTimeOfFileSerial(Double ASerial, std::string_view AFormat, bool ADate1904) {
  return IsTimeOnlyFormat(AFormat) ? ASerial : DateTimeOfExcelSerial(ASerial, ADate1904);
}

// Reads a date, a time or both joined by "T". AValue is set just before each return of true, so a
// text that fails leaves it alone.
bool ParseIsoDateTime(std::string_view AText, TDateTime& AValue) {
  std::size_t i = 0;
  // ADigits digits (at least one, at most AMax) as a number.
  auto number = [&](std::size_t AMin, std::size_t AMax, int& AOut) {
    // Moves i past the digits it takes even when there are too few; callers give up on false, so i
    // need not go back.
    const std::size_t start = i;
    AOut = 0;
    while (i < AText.size() && i - start < AMax && std::isdigit(static_cast<unsigned char>(AText[i])))
      AOut = AOut * 10 + (AText[i++] - '0');
    return i - start >= AMin;
  };
  auto take = [&](char C) { return i < AText.size() && AText[i] == C ? (++i, true) : false; };
  TDateTime date = 0;
  bool hasDate = false;
  // A "-" ahead of any ":" means a date. "2024-03-08" has no ":", and find then gives the largest
  // value, so the test holds; in "12:00-05:00" the "-" belongs to the zone and the text is read as
  // a time.
  if (AText.find('-') < AText.find(':')) {
    int y, mo, d;
    if (!number(4, 4, y) || !take('-') || !number(1, 2, mo) || !take('-') || !number(1, 2, d)) return false;
    if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d), date)) return false;
    hasDate = true;
    if (i == AText.size()) {
      AValue = date;
      return true;
    }
    if (!take('T')) return false;
  }
  int h, mi, sec = 0;
  Double fraction = 0;
  // Hour 24 gets through here and is held to 24:00:00 exactly further down; it gives a time of
  // 1.0, the start of the next day.
  if (!number(2, 2, h) || !take(':') || !number(2, 2, mi) || h > 24 || mi > 59) return false;
  if (take(':')) {
    if (!number(2, 2, sec) || sec > 59) return false;
    if (take('.')) {
      const std::size_t start = i;
      Double scale = 0.1;
      while (i < AText.size() && std::isdigit(static_cast<unsigned char>(AText[i]))) {
        // Takes fraction digits in any number: ".25" adds 2 * 0.1 and 5 * 0.01. A point with no
        // digit after it fails.
        fraction += (AText[i++] - '0') * scale;
        scale /= 10;
      }
      if (i == start) return false;
    }
  }
  if (h == 24 && (mi || sec || fraction > 0)) return false;
  // A zone says where the time was written; the time stays as written.
  if (take('Z')) {
  } else if (i < AText.size() && (AText[i] == '+' || AText[i] == '-')) {
    // The zone's digits are read just to get past them; they do not enter the value and their
    // range is not tested.
    ++i;
    int zh, zm;
    if (!number(2, 2, zh) || !take(':') || !number(2, 2, zm)) return false;
  }
  if (i != AText.size()) return false;
  // A fraction of a day: 18:00 is 64800 / 86400 = 0.75. On a day of TDateTime -2 the result below
  // is -2.75, not -1.25.
  const Double time = (h * 3600 + mi * 60 + sec + fraction) / 86400.0;
  // Before 1899-12-30 a date-time counts its day back and its time forward.
  AValue = hasDate && date < 0 ? date - time : date + time;
  return true;
}

// The result points into AFormat and lasts as long as that format does. Without the
// uffNumberFormat flag it is empty, whatever NumberFormatStr still holds.
std::string_view FormatTextOf(const TsCellFormat& AFormat) {
  return AFormat.UsedFormattingFields.Contains(uffNumberFormat) ? std::string_view(AFormat.NumberFormatStr)
                                                               : std::string_view();
}

AnsiString HexRGB(TsColor AColor) {
  static const char* kHex = "0123456789ABCDEF";
  // TsColor keeps red in its lowest byte, so 0x0000FF gives "FF0000"; bits above the 24 of the
  // colour are ignored.
  const LongWord r = AColor & 0xFF, g = (AColor >> 8) & 0xFF, b = (AColor >> 16) & 0xFF;
  AnsiString s(6, '0');
  s[0] = kHex[r >> 4];
  s[1] = kHex[r & 15];
  s[2] = kHex[g >> 4];
  s[3] = kHex[g & 15];
  s[4] = kHex[b >> 4];
  s[5] = kHex[b & 15];
  return s;
}

// Takes "RRGGBB" with or without "#", and eight digits, of which the first two are dropped. AColor
// changes on success alone.
bool ColorFromHex(std::string_view AText, TsColor& AColor) {
  if (!AText.empty() && AText[0] == '#') AText.remove_prefix(1);
  if (AText.size() == 8) AText.remove_prefix(2);
  if (AText.size() != 6) return false;
  LongWord rgb = 0;
  auto r = std::from_chars(AText.data(), AText.data() + 6, rgb, 16);
  // from_chars stops at the first character that is no hexadecimal digit, so the end is compared
  // to refuse a text like "12345G".
  if (r.ec != std::errc() || r.ptr != AText.data() + 6) return false;
  // Swaps red and blue into TsColor's order: "FF8000" is read as 0xFF8000 and becomes 0x0080FF.
  AColor = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

// Sorts a format string into a kind. An exact match with a built-in format wins; after that the
// order of the tests counts, as one string can meet several of them.
TsNumberFormat NumberFormatOf(const AnsiString& AFormatStr) {
  if (AFormatStr.empty() || SameText(AFormatStr, "General")) return nfGeneral;
  for (Integer nf = nfFixed; nf < nfCustom; ++nf)
    if (AFormatStr == BuildNumberFormatString(static_cast<TsNumberFormat>(nf))) return static_cast<TsNumberFormat>(nf);
  if (AFormatStr == "@") return nfText;
  // Ahead of the tests by single characters, because a date format may hold quoted text or "/" as
  // well.
  if (IsDateTimeFormat(AFormatStr)) return nfCustom;
  // Quoted text or a "[$" section is taken as the currency sign.
  const bool currency = AFormatStr.find('"') != AnsiString::npos || AFormatStr.find("[$") != AnsiString::npos;
  if (currency) return AFormatStr.find("[Red]") != AnsiString::npos ? nfCurrencyRed : nfCurrency;
  if (AFormatStr.find('%') != AnsiString::npos) return nfPercentage;
  if (AFormatStr.find("E+") != AnsiString::npos || AFormatStr.find("e+") != AnsiString::npos) return nfExp;
  if (AFormatStr.find('?') != AnsiString::npos && AFormatStr.find('/') != AnsiString::npos) return nfFraction;
  // The narrower set goes first: "0.00" would pass the next test too, while "#,##0.00" passes that
  // one alone.
  if (AFormatStr.find_first_not_of("0.") == AnsiString::npos) return nfFixed;
  if (AFormatStr.find_first_not_of("#,0.") == AnsiString::npos) return nfFixedTh;
  return nfCustom;
}

// Writes the minutes "n" and the milliseconds "z" of date formats as the "m" and "0" that files
// use: "hh:nn:ss.zzz" becomes "hh:mm:ss.000". Other formats come back unchanged.
AnsiString FileNumberFormat(const AnsiString& AFormat) {
  if (AFormat.find_first_of("nNzZ") == AnsiString::npos || !IsDateTimeFormat(AFormat)) return AFormat;
  AnsiString out;
  out.reserve(AFormat.size());
  for (std::size_t i = 0; i < AFormat.size(); ++i) {
    const char c = AFormat[i];
    if (c == '"') {
      const std::size_t end = AFormat.find('"', i + 1);
      // Quoted text is copied whole, since its letters are shown and not codes; without a closing
      // quote it runs to the end of the format. Sections in brackets are treated alike below.
      const std::size_t stop = end == AnsiString::npos ? AFormat.size() : end + 1;
      out.append(AFormat, i, stop - i);
      i = stop - 1;
    } else if (c == '[') {
      const std::size_t end = AFormat.find(']', i + 1);
      const std::size_t stop = end == AnsiString::npos ? AFormat.size() : end + 1;
      out.append(AFormat, i, stop - i);
      i = stop - 1;
    } else if (c == '\\' && i + 1 < AFormat.size()) {
      out += c;
      // The character after a backslash is shown as it is, so an "n" there must not turn into "m".
      out += AFormat[++i];
    } else {
      out += c == 'n' || c == 'N' ? 'm' : c == 'z' || c == 'Z' ? '0' : c;
    }
  }
  return out;
}

// The first worksheet not hidden, or the very first when all are hidden. With no worksheets there
// is nothing to return but what GetFirstWorksheet gives, so callers should expect null.
const TsWorksheet* ShownWorksheet(const TsWorkbook& ABook) {
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet))
    if (!sheet->Options().Contains(soHidden)) return sheet;
  return ABook.GetFirstWorksheet();
}

// Keeps at least one worksheet visible in the file: when all are hidden, the first is written as
// shown. The comparison is by address, so ASheet must be one of ABook's own worksheets and not a
// copy.
bool WrittenHidden(const TsWorkbook& ABook, const TsWorksheet& ASheet) {
  return ASheet.Options().Contains(soHidden) && &ASheet != ShownWorksheet(ABook);
}

void ReadFail(const AnsiString& AText) { RaiseNew<EFPSpreadsheetReader>(AText); }

const std::unordered_map<Integer, const char*>& BuiltInFormats() {
  static const std::unordered_map<Integer, const char*> formats = {
      {0, "General"},        {1, "0"},           {2, "0.00"},          {3, "#,##0"},       {4, "#,##0.00"},
      {9, "0%"},             {10, "0.00%"},      {11, "0.00E+00"},     {12, "# ?/?"},      {13, "# ?\?/?\?"},
      {14, "dd.mm.yyyy"},    {15, "d-mmm-yy"},   {16, "d-mmm"},        {17, "mmm-yy"},     {18, "h:mm AM/PM"},
      {19, "h:mm:ss AM/PM"}, {20, "hh:mm"},      {21, "hh:mm:ss"},     {22, "dd.mm.yyyy hh:mm"},
      {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mm:ss.0"}, {48, "##0.0E+0"},
      {49, "@"}};
  return formats;
}

// Together with ProtectPanes this treats the protection as one setting of the whole workbook: one
// worksheet that has it is enough here, and ProtectPanes sets it on all of them.
bool AnyPanesProtected(const TsWorkbook& ABook) {
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet))
    if (sheet->Options().Contains(soPanesProtection)) return true;
  return false;
}

void ProtectPanes(TsWorkbook& ABook) {
  for (Integer i = 0; i < ABook.GetWorksheetCount(); ++i) ABook.GetWorksheetByIndex(i)->IncludeOption(soPanesProtection);
}

// Gives a number just for formats 0 to 13 and 49; the date, time and bracketed formats between
// depend on the locale of the program that opens the file, so they get -1 and must be written out.
// "0.00" gives 2, "dd.mm.yyyy" gives -1. The texts within that range differ, so the map's order
// does not matter.
Integer PortableFormatId(const AnsiString& AFormat) {
  for (const auto& [id, text] : BuiltInFormats())
    if ((id <= 13 || id == 49) && AFormat == text) return id;
  return -1;
}

namespace {

bool IsSheetNameChar(char C) {
  // Bytes from 0x80 up count, so letters outside ASCII stay whole and need no quotes. A blank, a
  // "." or a "-" does not.
  return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || static_cast<unsigned char>(C) >= 0x80;
}

}  // namespace

// AAt must stand on the opening quote, whichever character that is; the result is the position
// after the closing one, or the end of the text if there is none. A doubled quote needs no case of
// its own: "a""b" is copied as two quoted runs in two calls.
std::size_t CopyQuoted(std::string_view AText, std::size_t AAt, AnsiString& AOut) {
  const std::size_t end = AText.find(AText[AAt], AAt + 1);
  const std::size_t stop = end == std::string_view::npos ? AText.size() : end + 1;
  AOut.append(AText.substr(AAt, stop - AAt));
  return stop;
}

namespace {

// A name a formula would read as something else unquoted: a cell in either
// notation ("A1", "XFD1048576", "R2", "C", "R1C1") or a truth value.
bool NameLooksLikeValue(const AnsiString& AName) {
  if (SameText(AName, "TRUE") || SameText(AName, "FALSE")) return true;
  // The position after the digits from AAt on; AAt itself when there are none.
  auto digitsFrom = [&](std::size_t AAt) {
    while (AAt < AName.size() && std::isdigit(static_cast<unsigned char>(AName[AAt]))) ++AAt;
    return AAt;
  };
  std::size_t i = 0;
  while (i < AName.size() && i < 3 && std::isalpha(static_cast<unsigned char>(AName[i]))) ++i;
  // One to three letters and then digits to the end. "Sheet1" is none, as its fourth character is
  // no digit, and "ABC" is none, having no digits.
  if (i > 0 && i < AName.size() && digitsFrom(i) == AName.size()) return true;
  // R1C1: "R", "R2", "C", "C3", "RC", "R1C1".
  i = 0;
  // Each part is optional and its digits too, so "R", "C3" and "RC" all reach the end of the name;
  // whatever else is in it stops i short.
  if (i < AName.size() && (AName[i] == 'R' || AName[i] == 'r')) i = digitsFrom(i + 1);
  if (i < AName.size() && (AName[i] == 'C' || AName[i] == 'c')) i = digitsFrom(i + 1);
  return !AName.empty() && i == AName.size();
}

}  // namespace

// The length of the error value at the start of AText ("#DIV/0!"), 0 for
// none.
std::size_t ErrorTokenLength(std::string_view AText) {
  static const char* const kTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  for (const char* t : kTexts) {
    const std::size_t len = std::strlen(t);
    // Upper and lower case count the same. No text in the table begins another, so their order
    // does not matter.
    if (AText.size() >= len && SameText(AnsiString(AText.substr(0, len)), AnsiString(t))) return len;
  }
  return 0;
}

// The length of a reference over several worksheets at the start of AText, 0 for anything else.
// "Q1:Q2!A1+1" gives 8: the two names, the "!" and "A1". A reference into one worksheet, "Q1!A1",
// gives 0.
std::size_t ThreeDReferenceLength(std::string_view AText) {
  std::size_t i = 0;
  AnsiString first, last;
  if (!ReadSheetName(AText, i, first) || i >= AText.size()) return 0;
  // ("'Q1:Q2'!A1": the two names quoted as one; no worksheet's name holds
  // a colon.)
  if (AText[i] == '!' && first.find(':') == AnsiString::npos) return 0;
  // "A1:B2" gets this far as well, read as two names; the missing "!" after the second turns it
  // away.
  if (AText[i] == ':') {
    ++i;
    if (!ReadSheetName(AText, i, last) || i >= AText.size() || AText[i] != '!') return 0;
  } else if (AText[i] != '!') {
    return 0;
  }
  ++i;
  const std::size_t start = i;
  while (i < AText.size() && (std::isalnum(static_cast<unsigned char>(AText[i])) || AText[i] == '$' || AText[i] == ':')) ++i;
  // Something must follow the "!" that can be a cell or range, so "Q1:Q2!#REF!" gives 0.
  return i > start ? i : 0;
}

// The text of the first such reference, or an empty string. Texts in double quotes are passed
// over, since what looks like a reference in them is none.
AnsiString ThreeDReferenceIn(std::string_view AFormula) {
  for (std::size_t i = 0; i < AFormula.size();) {
    const char c = AFormula[i];
    if (c == '"') {
      AnsiString skipped;
      i = CopyQuoted(AFormula, i, skipped);
      continue;
    }
    // A name starts at a quote or at the first character of a word. After "!" stands a cell: in
    // "Q1!A1:Q2!B1" the "A1" must not begin a find of "A1:Q2!B1". A word after "." is passed over
    // too.
    const bool starts = c == '\'' || (IsSheetNameChar(c) && (i == 0 || (!IsSheetNameChar(AFormula[i - 1]) &&
                                                                      AFormula[i - 1] != '!' && AFormula[i - 1] != '.')));
    if (starts) {
      if (const std::size_t length = ThreeDReferenceLength(AFormula.substr(i))) return AnsiString(AFormula.substr(i, length));
      if (c == '\'') {
        // Past the quoted name.
        std::size_t j = i;
        AnsiString name;
        // A quote never closed, or with nothing in it, leaves no way to tell names from the rest,
        // so the search ends.
        if (!ReadSheetName(AFormula, j, name)) return {};
        i = j;
        continue;
      }
    }
    ++i;
  }
  return {};
}

// Gives the name as a formula can hold it, in quotes when it begins with a digit, reads as a cell
// or truth value, or has a character outside IsSheetNameChar. "Sheet1" stays bare, "Q1" becomes
// 'Q1', and "It's" becomes 'It''s'. ReadSheetName takes both forms back.
AnsiString SheetNameInFormula(const AnsiString& AName) {
  bool plain = !AName.empty() && !std::isdigit(static_cast<unsigned char>(AName[0])) && !NameLooksLikeValue(AName);
  for (char c : AName)
    if (!IsSheetNameChar(c)) plain = false;
  if (plain) return AName;
  AnsiString q = "'";
  for (char c : AName) q += c == '\'' ? AnsiString("''") : AnsiString(1, c);
  return q + "'";
}

// Reads a name, quoted or bare, from APos. APos and AName change on success alone, so a caller may
// try and then go on from where it was. Whether a "!" follows is for the caller to test.
bool ReadSheetName(std::string_view AText, std::size_t& APos, AnsiString& AName) {
  std::size_t i = APos;
  AnsiString name;
  if (i < AText.size() && AText[i] == '\'') {
    for (++i;; ++i) {
      if (i >= AText.size()) return false;
      if (AText[i] == '\'') {
        // Two quotes inside a quoted name stand for one; a single one closes it.
        if (i + 1 < AText.size() && AText[i + 1] == '\'') {
          name += '\'';
          ++i;
          continue;
        }
        ++i;
        break;
      }
      name += AText[i];
    }
  } else {
    while (i < AText.size() && IsSheetNameChar(AText[i])) name += AText[i++];
  }
  // Refuses both an empty pair of quotes and a place where no name character stands.
  if (name.empty()) return false;
  AName = std::move(name);
  APos = i;
  return true;
}

namespace {

// A whole column's ("A", "$B") or row's ("1", "$2") letters or digits: 1 a
// column, 2 a row, 0 neither.
int WholeKind(std::string_view AText, LongWord& AIndex) {
  const std::string_view body = !AText.empty() && AText[0] == '$' ? AText.substr(1) : AText;
  // Seven characters are enough for the last row, 1048576.
  if (body.empty() || body.size() > 7) return 0;
  if (std::all_of(body.begin(), body.end(), [](char C) { return std::isalpha(static_cast<unsigned char>(C)) != 0; })) {
    LongWord row;
    // A "1" added makes the letters a cell that ParseCellString can judge, and so refuses columns
    // past the last. AIndex counts from 0 and has a meaning just when the result is not 0.
    if (body.size() > 3 || !ParseCellString(AnsiString(body) + "1", row, AIndex)) return 0;
    return 1;
  }
  if (std::all_of(body.begin(), body.end(), [](char C) { return std::isdigit(static_cast<unsigned char>(C)) != 0; })) {
    LongWord col;
    // Column A is lent to the digits in the same way, to test the row.
    if (!ParseCellString("A" + AnsiString(body), AIndex, col)) return 0;
    return 2;
  }
  return 0;
}

// The first and last cells of the whole columns or rows AFrom:ATo ("A",
// "B": "A$1", "B$1048576"); false when they are none.
bool WholeRangeEnds(std::string_view AFrom, std::string_view ATo, AnsiString& AFirst, AnsiString& ALast) {
  LongWord a, b;
  const int kind = WholeKind(AFrom, a);
  // Both ends must be of one kind: "A:3" is no whole range.
  if (kind == 0 || WholeKind(ATo, b) != kind) return false;
  if (kind == 1) {
    // The added row has a "$" and the column keeps the one it came with or none: "$B" becomes
    // "$B$1". WholeRangeText looks for that "$" to find the way back.
    AFirst = AnsiString(AFrom) + "$1";
    ALast = AnsiString(ATo) + "$" + std::to_string(MaxSheetRow + 1);
  } else {
    // For the rows "1" and "$2" the ends are "$A1" and the last column's letters, made fixed, with
    // "$2".
    AFirst = "$A" + AnsiString(AFrom);
    ALast = "$" + GetColString(static_cast<Integer>(MaxSheetCol)) + AnsiString(ATo);
  }
  return true;
}

}  // namespace

// Turns the two ends back into "A:B" or "1:2", or gives an empty string when they span no whole
// columns or rows. "A$1" and "B$1048576" give "A:B".
AnsiString WholeRangeText(std::string_view AFirst, std::string_view ALast) {
  LongWord r1, c1, r2, c2;
  if (!ParseCellString(AFirst, r1, c1) || !ParseCellString(ALast, r2, c2)) return {};
  // The column's letters and the row's digits with their "$".
  auto split = [](std::string_view ARef, std::string_view& ACol, std::string_view& ARow) {
    // The "$" at the front belongs to the column; one before the digits falls to the row's part,
    // where the tests below look for it.
    std::size_t i = ARef[0] == '$' ? 1 : 0;
    while (i < ARef.size() && std::isalpha(static_cast<unsigned char>(ARef[i]))) ++i;
    ACol = ARef.substr(0, i);
    ARow = ARef.substr(i);
  };
  std::string_view col1, row1, col2, row2;
  split(AFirst, col1, row1);
  split(ALast, col2, row2);
  // The outer ends must be fixed with "$". "A1:B1048576" covers the same cells, but its rows may
  // move when the formula is copied, so it stays a range.
  if (r1 == 0 && r2 == MaxSheetRow && row1[0] == '$' && row2[0] == '$') return AnsiString(col1) + ":" + AnsiString(col2);
  if (c1 == 0 && c2 == MaxSheetCol && col1[0] == '$' && col2[0] == '$')
    return AnsiString(row1) + ":" + AnsiString(row2);
  return {};
}

// Shortens ranges over whole columns and rows in a formula and writes the other references through
// ExcelReference. JoinRanges has both ends handed to Ref in one call, which WholeRangeText needs
// to judge them.
AnsiString WholeRangesIn(const AnsiString& AFormula) {
  TFormulaRewrite rules;
  rules.IsWordChar = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '$'; };
  rules.Quotes = "\"";
  rules.JoinRanges = true;
  rules.Ref = [](const AnsiString& ARef, const AnsiString& AEnd, const AnsiString& ASheet) {
    const AnsiString whole = AEnd.empty() ? AnsiString() : WholeRangeText(ARef, AEnd);
    return ExcelReference(!whole.empty() ? whole : AEnd.empty() ? ARef : ARef + ":" + AEnd, ASheet);
  };
  return RewriteFormula(AFormula, rules);
}

// Copies a formula from left to right and puts separators and references through the rules. The
// name of a worksheet is held back in sheet until the token after its "!" is known: a reference
// takes it as an argument of Ref, while a word or an error value gets it written in front again.
// Words that are no cells pass unchanged.
AnsiString RewriteFormula(const AnsiString& AFormula, const TFormulaRewrite& ARules) {
  AnsiString out;
  const std::size_t n = AFormula.size();
  std::size_t i = 0;
  AnsiString sheet;  // named before the word that comes next
  bool inArray = false;
  // A quoted name that is none (unclosed, or no "!" after it) ends the look
  // for names at the quotes it passed: each quote is looked at once.
  std::size_t namesFrom = 0;
  while (i < n) {
    const char c = AFormula[i];
    // A worksheet's name and "!": the reference after it is in that worksheet.
    if (sheet.empty() && i >= namesFrom &&
        (c == '\'' || (IsSheetNameChar(c) && (i == 0 || !IsSheetNameChar(AFormula[i - 1]))))) {
      std::size_t j = i;
      AnsiString name;
      const bool read = ReadSheetName(AFormula, j, name);
      if (read && j < n && AFormula[j] == '!') {
        sheet = name;
        i = j + 1;
        continue;
      }
      if (c == '\'' && !read) {
        // Past the quoted text's closing quote (a doubled one is inside).
        j = i + 1;
        while (j < n && !(AFormula[j] == '\'' && (j + 1 >= n || AFormula[j + 1] != '\''))) j += AFormula[j] == '\'' ? 2 : 1;
        // Inside the quotes passed here no name is looked for again. Without this each later quote
        // would be searched to the end anew, and a long run of quotes would take time in the
        // square of its length.
        namesFrom = std::min(j + 1, n);
      } else if (c == '\'') {
        // A name was read but no "!" follows, so the search for names resumes after its closing
        // quote.
        namesFrom = j;
      }
    }
    // strchr also finds the zero that ends the list of quotes, hence the second test for a zero
    // byte in the formula.
    if (std::strchr(ARules.Quotes, c) && c != '\0') {
      i = CopyQuoted(AFormula, i, out);
      continue;
    }
    if (c == '#') {
      // An error value ("#DIV/0!") as it is: no worksheet's "!".
      if (const std::size_t length = ErrorTokenLength(std::string_view(AFormula).substr(i))) {
        // "Sheet1!#REF!" keeps its worksheet; nothing is handed to Ref, as there is no cell.
        if (!sheet.empty()) out += SheetNameInFormula(sheet) + "!";
        sheet.clear();
        out += AFormula.substr(i, length);
        i += length;
        continue;
      }
    }
    if (c == ',') {
      out += ARules.ArgSeparator;
      ++i;
      continue;
    }
    // Braces mark a constant array, where ";" parts the rows; outside them a ";" is copied as it
    // stands.
    if (c == '{' || c == '}') inArray = c == '{';
    if (c == ';' && inArray) {
      out += ARules.ArrayRowSeparator;
      ++i;
      continue;
    }
    // Just the first character of a word starts one, so no reference is found in the tail of a
    // longer word.
    if (ARules.IsWordChar(c) && (i == 0 || !ARules.IsWordChar(AFormula[i - 1]))) {
      std::size_t j = i;
      while (j < n && ARules.IsWordChar(AFormula[j])) ++j;
      const AnsiString word = AFormula.substr(i, j - i);
      LongWord row, col;
      if (ARules.WholeRanges && j < n && AFormula[j] == ':') {
        std::size_t m = j + 1;
        while (m < n && ARules.IsWordChar(AFormula[m])) ++m;
        AnsiString first, last;
        if (WholeRangeEnds(word, AFormula.substr(j + 1, m - j - 1), first, last)) {
          // Unjoined, the ends go through Ref one at a time and the worksheet goes with the first
          // alone, as in "Sheet1!A$1:A$1048576".
          out += ARules.JoinRanges ? ARules.Ref(first, last, sheet) : ARules.Ref(first, "", sheet) + ":" + ARules.Ref(last, "", "");
          sheet.clear();
          i = m;
          continue;
        }
      }
      // A word before "(" is a function even when it reads as a cell: "LOG10(" is a call, "LOG10"
      // alone is column LOG, row 10.
      if ((j >= n || AFormula[j] != '(') && ParseCellString(word, row, col)) {
        AnsiString second;
        if (ARules.JoinRanges && j < n && AFormula[j] == ':') {
          std::size_t m = j + 1;
          while (m < n && ARules.IsWordChar(AFormula[m])) ++m;
          // If what follows the ":" is no cell, second stays empty and j stays put: the first cell
          // is handed on alone and the ":" is copied on the next turn.
          if (ParseCellString(AFormula.substr(j + 1, m - j - 1), row, col)) {
            second = AFormula.substr(j + 1, m - j - 1);
            j = m;
          }
        }
        out += ARules.Ref(word, second, sheet);
      } else {
        // A name or function with a worksheet before it, as in "Sheet1!Rate", gets that worksheet
        // back.
        out += sheet.empty() ? word : SheetNameInFormula(sheet) + "!" + word;
      }
      sheet.clear();
      i = j;
      continue;
    }
    // No branch above took the character, so the name held back goes out ahead of it.
    if (!sheet.empty()) {
      out += SheetNameInFormula(sheet) + "!";
      sheet.clear();
    }
    out += c;
    ++i;
  }
  // The formula ended right after "!", and the name must not be lost.
  if (!sheet.empty()) out += SheetNameInFormula(sheet) + "!";
  return out;
}

// Call it before the cells are stored: raising first is what keeps a huge file from filling
// memory. AMore cells also count as AMore times CellBytes towards the limit in bytes.
void CountCell(TReadCount& ACount, Int64 AMore) {
  ACount.Cells += AMore;
  if (ACount.Cells > MaxSheetCells)
    ReadFail("The file has more than " + std::to_string(MaxSheetCells) + " cells, the limit of a workbook");
  CountBytes(ACount, static_cast<std::size_t>(AMore * CellBytes));
}

void CountBytes(TReadCount& ACount, std::size_t ABytes) {
  // A size is cut to one past the limit before it is converted: still enough to raise, while the
  // sum cannot run over 64 bits.
  ACount.Bytes += static_cast<Int64>(std::min<std::size_t>(ABytes, MaxSheetBytes + 1));
  if (ACount.Bytes > MaxSheetBytes)
    ReadFail("The file's cells and texts take more than " + std::to_string(MaxSheetBytes >> 20) +
             " MiB of memory, the limit of a workbook read from a file");
}

// Gives the link to the range's first cell, present or not, and to those cells of the range that
// already exist. A link over whole columns therefore makes no cells for the empty rest.
void LinkRange(TsWorksheet& ASheet, LongWord ARow1, LongWord ACol1, LongWord ARow2, LongWord ACol2,
               const AnsiString& ATarget, const AnsiString& ATooltip, TReadCount& ACount) {
  // The cells are gathered first and written afterwards, so that WriteHyperlink does not work on
  // the map during the walk over it.
  std::vector<std::pair<LongWord, LongWord>> held;
  // The cells lie in order of row and then column, so the walk starts at the range's first cell
  // and ends at the first row below it; cells beside the range are met on the way and left out.
  for (auto it = ASheet.Cells().lower_bound(TsWorksheet::Key(ARow1, ACol1)); it != ASheet.Cells().end() && it->second.Row <= ARow2; ++it)
    if (it->second.Col >= ACol1 && it->second.Col <= ACol2 && !(it->second.Row == ARow1 && it->second.Col == ACol1))
      held.emplace_back(it->second.Row, it->second.Col);
  CountCell(ACount);
  // Each linked cell is counted with its own copy of both texts: with two cells held, three times
  // their size. The count comes before the writing, so going over the limit adds no link.
  CountBytes(ACount, (held.size() + 1) * (ATarget.size() + ATooltip.size()));
  ASheet.WriteHyperlink(ARow1, ACol1, ATarget, ATooltip);
  for (const auto& [row, col] : held) ASheet.WriteHyperlink(row, col, ATarget, ATooltip);
}

// --- CSV -------------------------------------------------------------------------------------

namespace {

// A day's clock time of ADays (0 <= ADays < 1, to the millisecond; a day
// that rounds up to the next is AOver): "hh:mm:ss" (".mmm" when there are
// milliseconds).
AnsiString ClockText(Double ADays, bool& AOver) {
  // Rounding to whole milliseconds first keeps the parts in step: 0.75 is 64800000 ms, "18:00:00".
  // Rounding the seconds alone could give 60 of them.
  long long ms = std::llround(ADays * 86400000.0);
  AOver = ms >= 86400000;
  // The time starts again at midnight and the caller carries the day.
  if (AOver) ms = 0;
  char b[32];
  std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
  AnsiString text = b;
  if (ms % 1000) {
    std::snprintf(b, sizeof b, ".%03lld", ms % 1000);
    text += b;
  }
  return text;
}

// The date and clock time of a serial as CSV holds them: "yyyy/mm/dd", and
// the clock time after a blank when it has one or AWithTime (the whole
// days of a negative serial count down, its time of day goes on from the
// day's start: -0.25 is 1899-12-30 18:00, as the spreadsheet programs show
// it); false beyond the years 1-9999.
bool CsvDateTimeText(Double ASerial, bool AWithTime, AnsiString& AText) {
  // The days the calendar functions can name; 2958465 is 9999-12-31. AText is not touched when the
  // result is false.
  if (!std::isfinite(ASerial) || ASerial < -693593 || ASerial >= 2958466) return false;
  Double day = std::floor(ASerial);
  bool over = false;
  const AnsiString clock = ClockText(ASerial - day, over);
  // A time a fraction of a millisecond short of midnight reads "00:00:00" and belongs to the next
  // day.
  if (over) day += 1;
  // 1.5 has day 1, which is TDateTime 2, and so gives "1900/01/01 12:00:00". The format passed
  // serves just to mark the value as a day and not a clock time.
  const TDateTime date = DateTimeShownBySerial(day, "yyyy-mm-dd");
  // Tested again, because the carried day may have gone past the last one.
  if (date >= 2958466) return false;
  Word y, m, d;
  DecodeDate(date, y, m, d);
  char b[32];
  std::snprintf(b, sizeof b, "%04u/%02u/%02u", unsigned(y), unsigned(m), unsigned(d));
  AText = b;
  if (AWithTime || clock != "00:00:00") AText += " " + clock;
  return true;
}

// A count of days as elapsed time: "h:mm:ss" (hours as many as there are,
// ".mmm" when there are milliseconds, "-" before a negative count).
bool CsvElapsedText(Double ADays, AnsiString& AText) {
  if (!std::isfinite(ADays) || std::fabs(ADays) > 1e9) return false;  // (its milliseconds in 64 bits)
  const long long ms = std::llround(std::fabs(ADays) * 86400000.0);
  char b[64];
  // The sign is left off when the count rounds to nothing, so there is no "-0:00:00". 1.5 days are
  // 129600000 ms and give "36:00:00".
  std::snprintf(b, sizeof b, "%s%lld:%02lld:%02lld", ADays < 0 && ms ? "-" : "", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60);
  AText = b;
  if (ms % 1000) {
    std::snprintf(b, sizeof b, ".%03lld", ms % 1000);
    AText += b;
  }
  return true;
}

// The text CSV holds for a number or date-time in a date or time format:
// its value, not what the format shows (as Gnumeric writes CSV): a date
// "2024/03/08", with its clock time when it has one ("2024/03/08
// 18:00:00"); in a format of a clock time alone a value under a day as
// the time ("12:00:00"), another as the date and time; in a format of
// elapsed time the count ("36:00:00").  False: the number as it is (the
// serial 60, which is no day; values beyond the dates).
bool CsvDateText(const TCell& ACell, AnsiString& AText) {
  const AnsiString& format = ACell.Format.NumberFormatStr;
  // (A date-time's serial, as the calculator takes it.)
  const Double v = ACell.ContentType == cctNumber ? ACell.NumberValue : FileSerialOf(ACell.DateTimeValue, format);
  // Comes first, as a count of hours is no day: the value 60 in such a format is 1440 hours and
  // must not meet the next test.
  if (IsElapsedFormat(format)) return CsvElapsedText(v, AText);
  if (std::floor(v) == 60) return false;
  if (IsTimeOnlyFormat(format) && v > -1 && v < 1) {
    bool over = false;
    // The time counts on from the day's start for negative values too: -0.25 gives 0.75,
    // "18:00:00".
    AText = ClockText(v - std::floor(v), over);
    // With no date in the text there is no day to carry to, so the time wraps to midnight.
    if (over) AText = "00:00:00";
    return true;
  }
  // A time format whose value has days in it gets the clock time even at midnight; 2.5 gives
  // "1900/01/02 12:00:00".
  return CsvDateTimeText(v, IsTimeOnlyFormat(format), AText);
}

// A number as Gnumeric's CSV writes it: plainly from 1E-4 to below 1E21,
// else "1.5E+20", "1E-05"; with every digit the value needs to read back.
AnsiString CsvNumberText(Double AValue) {
  // Zero needs no layout, and infinities have no exponent for the steps below to find.
  if (AValue == 0 || !std::isfinite(AValue)) return NumberText(AValue);
  char buf[64];
  // The shortest digits that read back, in a form that splits easily: 1500 is "1.5e+03", so the
  // digits are "15" and the exponent 3.
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(AValue), std::chars_format::scientific);
  const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = text.find('e');
  AnsiString digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars takes a "-" but no "+", so the plus is stepped over.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  AnsiString out = AValue < 0 ? "-" : "";
  if (exponent < -4 || exponent >= 21) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    AnsiString power = std::to_string(std::abs(exponent));
    // At least two digits in the power, as in "1E-05".
    if (power.size() < 2) power.insert(0, "0");
    return out + "E" + (exponent < 0 ? "-" : "+") + power;
  }
  // 0.0015 has the digits "15" and the exponent -3: two zeros go between the point and the digits.
  if (exponent < 0) return out + "0." + AnsiString(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  // The count of digits before the point. For 1500 it is 4, so "15" gets two zeros; for 12.5 it is
  // 2, so "125" is split into "12" and "5".
  const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole) return out + digits + AnsiString(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace

// Writes the first worksheet alone, as CSV holds a single table. A worksheet without cells gives
// an empty text, without even a line end.
AnsiString WriteCSV(const TsWorkbook& ABook) {
  const TsWorksheet* sheet = ABook.GetFirstWorksheet();
  if (!sheet) RaiseNew<EFPSpreadsheet>("The workbook has no worksheet to write");
  const char delim = ABook.CSVDelimiter, quote = ABook.CSVQuoteChar;
  AnsiString out;
  if (sheet->Cells().empty()) return out;
  // Lines are filled with delimiters up to this column, so that they all have the same number of
  // fields.
  const LongWord lastCol = sheet->GetLastColIndex();
  Int64 row = 0;
  LongWord col = 0;
  auto field = [&](const AnsiString& AText, bool AQuoteAlways) {
    // A text with the delimiter, the quote or a line break would be split when read back, so it
    // goes in quotes with its own quotes doubled.
    const bool needs = AQuoteAlways || AText.find_first_of(AnsiString{delim, quote, '\r', '\n'}) != AnsiString::npos;
    if (!needs) return out += AText, void();
    out += quote;
    for (char c : AText) {
      if (c == quote) out += quote;
      out += c;
    }
    out += quote;
  };
  for (const auto& [key, cell] : sheet->Cells()) {
    // Relies on the cells coming in order of row and column; col is the number of delimiters on
    // the current line. With "a" in A1, "b" in B3 and ";" between fields, the result is the lines
    // "a;", ";" and ";b".
    while (row < cell.Row) {
      for (; col < lastCol; ++col) out += delim;
      out += "\r\n";
      ++row;
      col = 0;
    }
    for (; col < cell.Col; ++col) out += delim;
    // Each cell's value, never its format's look (as Gnumeric writes CSV):
    // a number in any number format (a formula's too) as its value; a date
    // or time in a date or time format as CsvDateText writes it.
    AnsiString text;
    const bool dated = cell.Format.UsedFormattingFields.Contains(uffNumberFormat) &&
                       IsDateTimeFormat(cell.Format.NumberFormatStr);
    switch (cell.ContentType) {
      case cctNumber:
      case cctDateTime:
        // When CsvDateText has no date to give, as for the serial 60, the value goes on as a plain
        // number.
        if ((dated || cell.ContentType == cctDateTime) && CsvDateText(cell, text)) break;
        text = CsvNumberText(cell.ContentType == cctNumber ? cell.NumberValue
                                                            : FileSerialOf(cell.DateTimeValue, cell.Format.NumberFormatStr));
        // A decimal comma is used just when the delimiter is another character. Dates have left
        // the switch by now, so the point before their milliseconds stays.
        if (ABook.CSVDecimalSeparator == ',' && delim != ',') std::replace(text.begin(), text.end(), '.', ',');
        break;
      case cctUTF8String: text = cell.UTF8StringValue; break;
      default: text = TsWorksheet::ReadAsUTF8Text(cell, &ABook);
    }
    field(Utf8Replaced(text), false);
  }
  for (; col < lastCol; ++col) out += delim;
  out += "\r\n";
  if (!ABook.CSVEncoding.empty()) {
    std::unique_ptr<TEncoding> encoding(TEncoding::GetEncoding(ABook.CSVEncoding));
    // 65001 is UTF-8, which the text already is.
    if (encoding->CodePage() != 65001) return encoding->GetBytes(out);
  }
  return out;
}

namespace {

// The UTF-8 text of a CSV file in its code page (see TsWorkbook::CSVEncoding).
AnsiString CSVText(const TsWorkbook& ABook, const AnsiString& AData) {
  // Turns the bytes after ASkip, past the byte order mark, into UTF-8.
  auto decode = [&](Integer ACodePage, std::size_t ASkip) {
    std::unique_ptr<TEncoding> encoding(TEncoding::GetEncoding(ACodePage));
    return encoding->GetString(std::string_view(AData).substr(ASkip));
  };
  // A byte order mark outweighs the workbook's CSVEncoding. 1200 and 1201 are UTF-16 with the low
  // and the high byte first.
  if (AData.compare(0, 3, "\xEF\xBB\xBF") == 0) return AData.substr(3);
  if (AData.compare(0, 2, "\xFF\xFE") == 0) return decode(1200, 2);
  if (AData.compare(0, 2, "\xFE\xFF") == 0) return decode(1201, 2);
  if (!ABook.CSVEncoding.empty()) {
    std::unique_ptr<TEncoding> encoding(TEncoding::GetEncoding(ABook.CSVEncoding));
    return encoding->CodePage() == 65001 ? AData : encoding->GetString(AData);
  }
  // With neither mark nor setting, valid UTF-8 (plain ASCII included) is taken as it is, and the
  // rest as Windows Cyrillic.
  return IsValidUtf8(AData) ? AData : decode(1251, 0);
}

// A number written with a decimal comma and groups of digits apart by
// spaces ("-1 234,50", "12,5%"): its value (a percent divided by 100).
bool CommaNumber(std::string_view AText, Double& AValue, bool& APercent) {
  APercent = !AText.empty() && AText.back() == '%';
  if (APercent) AText.remove_suffix(1);
  AnsiString plain;
  bool comma = false;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    // Spaces between groups: " ", no-break (U+00A0) and narrow no-break (U+202F).
    std::size_t space = c == ' ' ? 1 : AText.substr(i, 2) == "\xC2\xA0" ? 2 : AText.substr(i, 3) == "\xE2\x80\xAF" ? 3 : 0;
    if (space) {
      const std::size_t next = i + space;
      // A space counts as a group mark just between a digit and at least three more, and before
      // the comma: "1 234,50" passes, "12 34" does not. The narrow tests keep ordinary texts with
      // spaces from turning into numbers.
      if (plain.empty() || comma || !std::isdigit(static_cast<unsigned char>(plain.back())) || next + 3 > AText.size() ||
          !std::all_of(AText.begin() + next, AText.begin() + next + 3, [](char d) { return std::isdigit(static_cast<unsigned char>(d)); }))
        return false;
      i = next - 1;
      continue;
    }
    if (c == ',') {
      if (comma) return false;
      comma = true;
      // The plain text gets a point for ParseNumber, so "-1 234,50" arrives there as "-1234.50". A
      // point in the text itself is refused below.
      plain += '.';
    } else if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '-' || c == '+') && plain.empty())) {
      plain += c;
    } else {
      return false;
    }
  }
  // "12," would parse as "12." and is left as a text by the test of the last character.
  if (!ParseNumber(plain, AValue) || !std::isdigit(static_cast<unsigned char>(plain.back()))) return false;
  if (APercent) AValue /= 100;
  return true;
}

// The decimals a percent text shows ("12,5%": 1), which its cell's format
// keeps.
Byte PercentDecimals(std::string_view AText) {
  // The text must end in "%", which is taken off here.
  AText.remove_suffix(1);
  const std::size_t point = AText.find_last_of(".,");
  if (point == std::string_view::npos) return 0;
  std::size_t digits = 0;
  while (point + 1 + digits < AText.size() && std::isdigit(static_cast<unsigned char>(AText[point + 1 + digits]))) ++digits;
  // Held to 30, which also fits the Byte.
  return static_cast<Byte>(std::min<std::size_t>(digits, 30));
}

// A date as Russian programs write it: "31.12.2023" or "31.12.2023 14:05[:30]".
bool DottedDate(const AnsiString& AText, TDateTime& AValue, bool& ATime) {
  unsigned d = 0, m = 0, y = 0, h = 0, mi = 0, sec = 0;
  int used = 0;
  // Each %n notes how far the text was read and is not counted in n. "31.12.2023" gives n = 3 and
  // used = 10, and with " 14:05" n = 5 and used = 16.
  const int n = std::sscanf(AText.c_str(), "%2u.%2u.%4u%n %2u:%2u%n:%2u%n", &d, &m, &y, &used, &h, &mi, &used, &sec, &used);
  // used must be the whole length, which refuses text left over and half a time: "31.12.2023 14"
  // stops at 10 of 13. Years below 1000 are refused, so "31.12.23" stays a text.
  if (n < 3 || static_cast<std::size_t>(used) != AText.size() || y < 1000 || h > 23 || mi > 59 || sec > 59) return false;
  if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), AValue)) return false;
  ATime = n > 3;
  AValue += (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
  return true;
}

// The dates and times WriteCSV writes, as Gnumeric does: "2024/03/08",
// (or as Python writes them: "2024-03-08", "2024-03-08 18:00:00.250000"),
// "2024/03/08 18:00:00", a clock time "12:00:00" (two digits of hours,
// under 24) and elapsed time "36:00:00", "-6:00:00", each with
// milliseconds or without ("02:57:46.667"); the serial and the format it
// takes.
bool CsvDateTime(std::string_view AText, Double& AValue, const char*& AFormat) {
  // AValue and AFormat are set just before true is returned, so a field that does not match leaves
  // both for the next attempt in StoreCsvField.
  std::size_t i = 0;
  auto digits = [&](std::size_t AMin, std::size_t AMax, unsigned long long& AOut) {
    const std::size_t from = i;
    AOut = 0;
    while (i < AText.size() && i - from < AMax && std::isdigit(static_cast<unsigned char>(AText[i])))
      AOut = AOut * 10 + static_cast<unsigned>(AText[i++] - '0');
    return i - from >= AMin;
  };
  auto take = [&](char C) { return i < AText.size() && AText[i] == C && (++i, true); };
  // "h:mm:ss[.fff]" from i to the end: the seconds in it.
  auto clock = [&](std::size_t AMinHours, std::size_t AMaxHours, Double& ASeconds) {
    unsigned long long h, m, sec;
    if (!digits(AMinHours, AMaxHours, h) || !take(':') || !digits(2, 2, m) || !take(':') || !digits(2, 2, sec) ||
        m > 59 || sec > 59)
      return false;
    Double fraction = 0;
    if (take('.')) {
      const std::size_t from = i;
      unsigned long long f;
      if (!digits(1, 9, f)) return false;
      // "667" is 667 / 1000; nine digits at most are taken, and more leave a rest that fails the
      // test for the end.
      fraction = static_cast<Double>(f) / std::pow(10.0, static_cast<Double>(i - from));
    }
    ASeconds = static_cast<Double>(h) * 3600 + static_cast<Double>(m) * 60 + static_cast<Double>(sec) + fraction;
    return i == AText.size();
  };
  Double seconds = 0;
  // The second separator must be the same as the first, so "2024/03-08" is no date.
  if (AText.size() >= 10 && (AText[4] == '/' || AText[4] == '-') && AText[7] == AText[4]) {
    const char apart = AText[4];
    unsigned long long y, m, d;
    TDateTime date;
    if (!digits(4, 4, y) || !take(apart) || !digits(2, 2, m) || !take(apart) || !digits(2, 2, d) ||
        !TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date))
      return false;
    const bool time = take(' ');
    if (time && !clock(2, 2, seconds)) return false;
    // Refuses text after the date or time, and the hour 24, which would be the next day.
    if (i != AText.size() || seconds >= 86400) return false;
    // The serial: days before 1900-03-01 one less (the 1900-02-29 that
    // never was), the time of day on from the day's start.
    AValue = (date < 61 ? date - 1 : date) + seconds / 86400;
    AFormat = time ? "yyyy-mm-dd hh:mm:ss" : "yyyy-mm-dd";
    return true;
  }
  const bool negative = take('-');
  const std::size_t hoursAt = i;
  // Up to twelve digits of hours, as elapsed time has no upper end at 24.
  if (!clock(1, 12, seconds)) return false;
  // "12:00:00" is a time of day with the value 0.5. "36:00:00", "6:00:00" and a negative time are
  // counts of hours, which need "[h]" to show more than a day or to keep the single digit.
  const bool ofDay = !negative && AText.find(':') - hoursAt == 2 && seconds < 86400;
  AValue = (negative ? -seconds : seconds) / 86400;
  AFormat = ofDay ? "hh:mm:ss" : "[h]:mm:ss";
  return true;
}

}  // namespace

namespace {

// Excel's form of a text in CSV that would otherwise read as a value:
// ="00123" (quotes inside doubled); the text in it.
bool CsvTextLiteral(const AnsiString& AField, AnsiString& AText) {
  // Three characters at least, so that the opening quote is not taken for the closing one too; =""
  // gives an empty text.
  if (AField.size() < 3 || AField.compare(0, 2, "=\"") != 0 || AField.back() != '"') return false;
  AText.clear();
  for (std::size_t i = 2; i + 1 < AField.size(); ++i) {
    if (AField[i] == '"') {
      // A quote inside must be doubled, and its second half must not be the closing one. ="a"&"b"
      // fails here, and StoreCsvField then keeps the whole field as text.
      if (i + 2 >= AField.size() || AField[i + 1] != '"') return false;
      ++i;
    }
    AText += AField[i];
  }
  return true;
}

// One field's cell, whether it was quoted or not (quotes only hold
// delimiters and line ends, as Gnumeric and Excel read CSV): a number,
// percent, boolean, date, time or error ("#N/A") as its value; ="…" as
// the text in it;
// any other text, one beginning with "=" too, as that text: a CSV field
// never becomes a formula.
void StoreCsvField(TsWorksheet& ASheet, LongWord ARow, LongWord ACol, const AnsiString& AValue, bool ADecimalComma) {
  Double number;
  bool percent, time;
  TDateTime date;
  const char* dateFormat = nullptr;
  AnsiString literal;
  // AValue must not be empty, as its first and last characters are looked at below; ReadCSV passes
  // over empty fields.
  if (CsvTextLiteral(AValue, literal)) {
    ASheet.WriteUTF8Text(ARow, ACol, literal);
    return;
  }
  const TsErrorValue error = ErrorValueFromText(AValue);
  // Must come ahead of the other attempts, above all WriteCellValueAsString at the end, to keep
  // such a field a text.
  if (AValue[0] == '=') {
    ASheet.WriteUTF8Text(ARow, ACol, AValue);
  } else if (error != errOK && error != errFormulaNotSupported) {
    ASheet.WriteErrorValue(ARow, ACol, error);
  } else if (CsvDateTime(AValue, number, dateFormat)) {
    ASheet.WriteNumber(ARow, ACol, number, nfCustom, dateFormat);
  } else if (ADecimalComma && AValue.find(',') != AnsiString::npos && CommaNumber(AValue, number, percent)) {
    // CommaNumber has already divided a percent by 100, so "12,5%" is stored as 0.125; the format
    // makes it show as a percent again.
    ASheet.WriteNumber(ARow, ACol, number);
    if (percent) ASheet.WriteNumberFormat(ARow, ACol, nfPercentage);
  } else if (ADecimalComma && DottedDate(AValue, date, time)) {
    ASheet.WriteDateTime(ARow, ACol, date, time ? "dd.mm.yyyy hh:mm" : "dd.mm.yyyy");
  } else {
    // What nothing above recognised, numbers with a point among it, is left to the worksheet's own
    // reading of text.
    ASheet.WriteCellValueAsString(ARow, ACol, AValue);
  }
  // Covers percents from both ways above, and just when the cell did become one: "50%" keeps no
  // decimals and "12.5%" keeps one.
  if (AValue.back() == '%')
    if (const TCell* cell = ASheet.FindCell(ARow, ACol); cell && cell->ContentType == cctNumber && cell->Format.NumberFormat == nfPercentage)
      ASheet.WriteDecimals(ARow, ACol, PercentDecimals(AValue));
}

// The decimal comma the book's CSV reading takes.
bool CsvDecimalComma(const TsWorkbook& ABook) { return ABook.CSVDelimiter != ',' && ABook.CSVDecimalSeparator != '.'; }

}  // namespace

// Replaces the workbook's contents with one worksheet read from CSV. It walks the text once,
// gathers each field in value and hands it to store at a delimiter or line end.
void ReadCSV(TsWorkbook& ABook, const AnsiString& AData) {
  if (static_cast<Int64>(AData.size()) > MaxCSVBytes)
    ReadFail("The CSV text is bigger than the limit of " + std::to_string(MaxCSVBytes >> 20) + " MiB");
  // Size and encoding are dealt with before Clear, so an error raised there leaves the workbook as
  // it was. Later errors leave it with the cells stored so far.
  const AnsiString text = CSVText(ABook, AData);
  ABook.Clear();
  TsWorksheet* sheet = ABook.AddWorksheet("Sheet1");
  const char delim = ABook.CSVDelimiter, quote = ABook.CSVQuoteChar;
  const bool decimalComma = CsvDecimalComma(ABook);
  std::size_t i = 0;
  LongWord row = 0, col = 0;
  TReadCount count;
  AnsiString value;
  bool quoted = false;
  auto store = [&] {
    // Tested for empty fields too. The message counts lines and columns from 1, and lines here are
    // rows of the table: a line break inside quotes does not add one.
    if (row > MaxSheetRow || col > MaxSheetCol)
      ReadFail("CSV field at line " + std::to_string(QWord(row) + 1) + ", column " + std::to_string(QWord(col) + 1) +
               " is outside the worksheet");
    if (!value.empty()) {
      // Counted before it is stored, so the limit holds before memory is used.
      CountCell(count);
      StoreCsvField(*sheet, row, col, value, decimalComma);
    }
    value.clear();
    quoted = false;
  };
  // Whether the current line has anything not yet stored. After a closing line break it is false,
  // so "a,b" and a line end give one row and not a second, empty one.
  bool any = false;
  while (i < text.size()) {
    const char c = text[i];
    // A quote opens a quoted part just at the start of a field; later it is an ordinary character,
    // so 5" stays as written. The flag keeps a field that began with an empty pair of quotes from
    // being opened again.
    if (c == quote && value.empty() && !quoted) {
      // A quoted field: doubled quotes stand for one.
      quoted = true;
      ++i;
      // Delimiters and line breaks in here belong to the field. Without a closing quote the field
      // runs to the end of the text; characters after the closing quote are added to it by the
      // loop outside.
      while (i < text.size()) {
        if (text[i] == quote) {
          if (i + 1 < text.size() && text[i + 1] == quote) {
            value += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      any = true;
      continue;
    }
    if (c == delim) {
      store();
      ++col;
      ++i;
      any = true;
    } else if (c == '\r' || c == '\n') {
      store();
      ++row;
      col = 0;
      // "\r\n" is one line end; a lone "\r" or "\n" is one as well.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      any = false;
    } else {
      value += c;
      ++i;
      any = true;
    }
  }
  // The last field of a text that does not end in a line break.
  if (any) store();
}

// --- ODS placeholders until the writer and reader come --------------------------------------

std::vector<TsCellRange> CheckArrayFormulas(const TsWorksheet& ASheet, const char* AFile, LongWord AMaxRow,
                                            LongWord AMaxCol) {
  // Gives the ranges of the worksheet's array formulas after raising for those a file could not
  // hold: past its last row or column, overlapping, or with a second formula inside. AMaxRow and
  // AMaxCol are the last indexes, counted from 0.
  std::vector<TsCellRange> arrays;
  for (const auto& [key, cell] : ASheet.Cells())
    if (cell.IsArrayFormula())
      arrays.push_back({cell.Row, cell.Col, cell.Row + cell.ArrayRows - 1, cell.Col + cell.ArrayCols - 1});
  if (arrays.empty()) return arrays;
  auto range = [](const TsCellRange& R) {
    return TsWorksheet::CellPosToText(R.Row1, R.Col1) + ":" + TsWorksheet::CellPosToText(R.Row2, R.Col2);
  };
  auto refuse = [&](const TsCellRange& R, const AnsiString& AWhy) {
    RaiseNew<EFPSpreadsheet>("Worksheet \"" + ASheet.Name() + "\": the array formula of " + range(R) +
                             " cannot be written to " + AFile + ": " + AWhy);
  };
  // (In the order of their first cells: an array is held against those
  // before it that reach its first row.)
  std::vector<const TsCellRange*> reaching;
  // The vector no longer grows from here on, so the pointers kept in reaching stay good.
  for (const TsCellRange& a : arrays) {
    if (a.Row2 > AMaxRow || a.Col2 > AMaxCol)
      refuse(a, "it reaches past the " + std::to_string(AMaxRow + 1) + " rows and " + std::to_string(AMaxCol + 1) +
                    " columns of the file");
    // Arrays that end above this one's first row cannot meet it or a later one, as those start no
    // higher; dropping them keeps the comparisons few.
    std::erase_if(reaching, [&](const TsCellRange* B) { return B->Row2 < a.Row1; });
    // The rows are known to meet, so the columns alone decide. A1:B3 still reaches row 2 when
    // B2:C2 comes, and both have column B, so the second is refused.
    for (const TsCellRange* b : reaching)
      if (!(b->Col2 < a.Col1 || b->Col1 > a.Col2)) refuse(a, "it overlaps the array formula of " + range(*b));
    reaching.push_back(&a);
    // The cells of its range after the first hold values alone.
    for (auto it = ASheet.Cells().upper_bound(TsWorksheet::Key(a.Row1, a.Col1));
         it != ASheet.Cells().end() && it->second.Row <= a.Row2; ++it)
      if (a.Contains(it->second.Row, it->second.Col) && it->second.HasFormula())
        refuse(a, "the cell " + TsWorksheet::CellPosToText(it->second.Row, it->second.Col) +
                      " inside it holds a formula of its own");
  }
  return arrays;
}

}  // namespace fpsheet_io

using namespace fpsheet_io;

// --- Workbook files ------------------------------------------------------------------------

AnsiString TsWorkbook::FormatName(TsSpreadsheetFormat AFormat) {
  // Indexed by the value of the format, so the names must stay in the order of
  // TsSpreadsheetFormat, and a new format needs its name here.
  static const char* kNames[] = {"Excel 2.1 (sfExcel2)",      "Excel 5 (sfExcel5)",   "Excel 97-2003 (sfExcel8)",
                                 "Excel 2003 XML (sfExcelXML)", "OOXML (sfOOXML)",      "OpenDocument (sfOpenDocument)",
                                 "CSV (sfCSV)",                 "HTML (sfHTML)",        "wiki table (sfWikiTable_Pipes)",
                                 "wiki table (sfWikiTable_WikiMedia)", "user-provided (sfUser)"};
  return kNames[AFormat];
}

bool TsWorkbook::FormatFromFileName(const AnsiString& AFileName, TsSpreadsheetFormat& AFormat) {
  // The case of the extension does not matter. AFormat is set on true alone, and an unknown or
  // missing extension gives false.
  const AnsiString ext = LowerCase(ExtractFileExt(AFileName));
  if (ext == ".xlsx" || ext == ".xlsm") AFormat = sfOOXML;
  else if (ext == ".ods") AFormat = sfOpenDocument;
  else if (ext == ".csv" || ext == ".txt") AFormat = sfCSV;
  else if (ext == ".xls") AFormat = sfExcel8;
  else if (ext == ".xml") AFormat = sfExcelXML;
  else if (ext == ".html" || ext == ".htm") AFormat = sfHTML;
  else if (ext == ".wikitable_pipes") AFormat = sfWikiTable_Pipes;
  else if (ext == ".wikitable_wikimedia") AFormat = sfWikiTable_WikiMedia;
  else return false;
  return true;
}

// Tells the format from the content: the entries of a zip archive, the first bytes, then marks in
// the text. What matches nothing is called CSV, binary and empty data too, so a caller that
// expects a workbook must test for that, as ReadFromFile does.
TsSpreadsheetFormat TsWorkbook::DetectFormat(const AnsiString& AData) {
  if (TZipMemoryReader::LooksLikeZip(AData)) {
    TZipMemoryReader zip(AData);
    if (zip.Has("mimetype")) {
      const AnsiString mime = zip.Read("mimetype");
      if (mime.find("opendocument.spreadsheet") != AnsiString::npos) return sfOpenDocument;
    }
    if (zip.Has("[Content_Types].xml")) return sfOOXML;
    if (zip.Has("content.xml")) return sfOpenDocument;
    RaiseNew<EFPSpreadsheetReader>("The zip archive is neither an XLSX nor an ODS document");
  }
  // Covers Excel 5 workbooks as well; ReadFromBytes hands both kinds to the same reader.
  if (AData.size() >= 8 && AData.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) return sfExcel8;
  if (AData.size() >= 4 && AData[0] == '\x09' && (AData[1] == '\x00' || AData[1] == '\x02' || AData[1] == '\x04'))
    return sfExcel2;
  // Text: an Excel 2003 XML document or an HTML table, else CSV.
  const std::string_view head(AData.data(), std::min<std::size_t>(AData.size(), 2048));
  // Looked for in the first 2048 bytes alone, so a large CSV is not searched to its end.
  if (head.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos) return sfExcelXML;
  if (head.find("<html") != std::string_view::npos || head.find("<HTML") != std::string_view::npos) return sfHTML;
  return sfCSV;
}

// Hands the data to the reader of the format, without testing that they match. The workbook source
// is told just after a reader has returned; one that raises skips that step.
void TsWorkbook::ReadFromBytes(const AnsiString& AData, TsSpreadsheetFormat AFormat) {
  switch (AFormat) {
    case sfOOXML: ReadXLSX(*this, AData); break;
    case sfOpenDocument: ReadODS(*this, AData); break;
    case sfExcel2: ReadXLS2(*this, AData); break;
    case sfExcel5:  // the reader takes Excel 5 and Excel 97-2003 workbooks alike
    case sfExcel8: ReadXLS(*this, AData); break;
    case sfExcelXML: ReadExcelXML(*this, AData); break;
    case sfHTML: ReadHTML(*this, AData); break;
    case sfWikiTable_Pipes: ReadWikiPipes(*this, AData); break;
    case sfWikiTable_WikiMedia: ReadWikiMedia(*this, AData); break;
    case sfCSV: ReadCSV(*this, AData); break;
    case sfUser: RaiseNew<EFPSpreadsheet>("[TsWorkbook.ReadFromFile] Don't call this method for user-provided file formats.");
    default: RaiseNew<EFPSpreadsheet>("Reading the format " + FormatName(AFormat) + " is not supported by this build");
  }
  // (A workbook source shows the worksheets read.)
  if (FCalcSource) FCalcSource->WorksheetsReplaced();
}

namespace {

// The size is tested before the memory is taken. While the file is open others may read but not
// write it, so the size stays true to the end.
AnsiString ReadWholeFile(const AnsiString& AFileName) {
  TOwned<TFileStream> stream(new TFileStream(AFileName, fmOpenRead | fmShareDenyWrite));
  const Int64 size = stream->Size();
  if (size > (Int64(2) << 30)) RaiseNew<EFPSpreadsheetReader>("The file \"" + AFileName + "\" is bigger than 2 GiB");
  AnsiString data(static_cast<std::size_t>(size), '\0');
  if (size) stream->ReadBuffer(data.data(), size);
  return data;
}

}  // namespace

void TsWorkbook::ReadFromFile(const AnsiString& AFileName, TsSpreadsheetFormat AFormat) {
  // Raised before the file is looked for; ReadFromBytes has the same refusal for the other ways
  // in.
  if (AFormat == sfUser)
    RaiseNew<EFPSpreadsheet>("[TsWorkbook.ReadFromFile] Don't call this method for user-provided file formats.");
  if (!FileExists(AFileName)) RaiseNew<EFPSpreadsheet>("File not found: \"" + AFileName + "\"");
  ReadFromBytes(ReadWholeFile(AFileName), AFormat);
}

// Here the content decides the format and the name is just held against it. The overload with a
// format skips both steps.
void TsWorkbook::ReadFromFile(const AnsiString& AFileName) {
  if (!FileExists(AFileName)) RaiseNew<EFPSpreadsheet>("File not found: \"" + AFileName + "\"");
  AnsiString data = ReadWholeFile(AFileName);
  // A name that promises a workbook file (a damaged download, a text saved
  // under a workbook's name) is held to it rather than read as text.
  TsSpreadsheetFormat named;
  // named has a value just when FormatFromFileName gives true, so it is used behind promises
  // alone. Names such as ".csv", ".txt" and ".html" promise nothing, and whatever DetectFormat
  // finds in them is read.
  const bool promises = FormatFromFileName(AFileName, named) &&
                        (named == sfOOXML || named == sfOpenDocument || named == sfExcel8 || named == sfExcelXML);
  // DetectFormat would call an empty file CSV and it would load as an empty table.
  if (promises && data.empty())
    RaiseNew<EFPSpreadsheetReader>("The file \"" + AFileName + "\" is empty: it holds no " + FormatName(named) + " workbook");
  TsSpreadsheetFormat found;
  // An archive that is no workbook raises without knowing the file, so the error is raised again
  // with its name.
  try {
    found = DetectFormat(data);
  } catch (const RaisedException& e) {
    RaiseNew<EFPSpreadsheetReader>("The file \"" + AFileName + "\" is no spreadsheet: " + e.Object()->Message());
  }
  // ".xls" names an Excel 2.1 file as well, though FormatFromFileName gives sfExcel8 for it.
  if (promises && found != named && !(named == sfExcel8 && found == sfExcel2))
    RaiseNew<EFPSpreadsheetReader>("The file \"" + AFileName + "\" is named as " + FormatName(named) + " but holds " +
                                   (found == sfCSV ? AnsiString("text or unknown data") : FormatName(found)));
  ReadFromBytes(data, found);
}

void TsWorkbook::ReadFromStream(TStream* AStream, TsSpreadsheetFormat AFormat) {
  if (!AStream) RaiseNew<EFPSpreadsheet>("No stream to read from");
  // Reads from the stream's present position to its end, not from the start. The stream remains
  // the caller's.
  const Int64 size = AStream->Size() - AStream->Position();
  if (size > (Int64(2) << 30)) RaiseNew<EFPSpreadsheetReader>("The stream is bigger than 2 GiB");
  // A position past the end would make the size negative; it is taken as no data, which then goes
  // to the reader.
  AnsiString data(static_cast<std::size_t>(std::max<Int64>(size, 0)), '\0');
  if (size > 0) AStream->ReadBuffer(data.data(), size);
  ReadFromBytes(data, AFormat);
}

AnsiString TsWorkbook::WriteToBytes(TsSpreadsheetFormat AFormat) {
  // Files hold the results of formulas, so these must be up to date before a writer runs: all are
  // calculated anew when the workbook asks for it, else just if something changed.
  if (CalcBeforeSaving())
    CalcFormulas();
  else
    CalcIfChanged();
  switch (AFormat) {
    case sfOOXML: return WriteXLSX(*this);
    case sfOpenDocument: return WriteODS(*this);
    case sfExcel2: return WriteXLS2(*this);
    case sfExcel5: return WriteXLS5(*this);
    case sfExcel8: return WriteXLS(*this);
    case sfExcelXML: return WriteExcelXML(*this);
    case sfHTML: return WriteHTML(*this);
    case sfWikiTable_Pipes: return WriteWikiPipes(*this);
    case sfWikiTable_WikiMedia: return WriteWikiMedia(*this);
    case sfCSV: return WriteCSV(*this);
    default: RaiseNew<EFPSpreadsheet>("Writing the format " + FormatName(AFormat) + " is not supported by this build");
  }
}

void TsWorkbook::WriteToFile(const AnsiString& AFileName, TsSpreadsheetFormat AFormat, bool AOverwriteExisting) {
  if (!AOverwriteExisting && FileExists(AFileName)) RaiseNew<EFPSpreadsheet>("File already exists: \"" + AFileName + "\"");
  // The bytes are complete before the file is created, so a workbook that a writer refuses leaves
  // an existing file as it was.
  const AnsiString data = WriteToBytes(AFormat);
  TOwned<TFileStream> stream(new TFileStream(AFileName, fmCreate));
  if (!data.empty()) stream->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
}

void TsWorkbook::WriteToFile(const AnsiString& AFileName, bool AOverwriteExisting) {
  TsSpreadsheetFormat format;
  // The extension alone decides here; Excel 2.1 and Excel 5 have none of their own and need the
  // overload with a format.
  if (!FormatFromFileName(AFileName, format))
    RaiseNew<EFPSpreadsheet>("Cannot tell the spreadsheet format from the file name \"" + AFileName + "\"");
  WriteToFile(AFileName, format, AOverwriteExisting);
}

void TsWorkbook::WriteToStream(TStream* AStream, TsSpreadsheetFormat AFormat) {
  if (!AStream) RaiseNew<EFPSpreadsheet>("No stream to write to");
  const AnsiString data = WriteToBytes(AFormat);
  // Written at the stream's present position, after whatever it already holds.
  if (!data.empty()) AStream->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
}

// Takes a formula with or without "=", stores it without, and tells the controls if the worksheet
// is the one shown. An empty text, or "=" alone, empties the cell.
void TsWorksheet::WriteFormula(LongWord ARow, LongWord ACol, const AnsiString& AFormula, bool ALocalized) {
  AnsiString text = AFormula;
  if (!text.empty() && text[0] == '=') text.erase(0, 1);
  if (ALocalized) {
    AnsiString out;
    bool quoted = false;
    // In one pass, so that a "," made from ";" is not taken for a decimal comma: "SUM(1,5;2)"
    // becomes "SUM(1.5,2)".
    for (char c : text) {
      // Text in quotes keeps its characters; a doubled quote switches twice and so changes
      // nothing.
      if (c == '"') quoted = !quoted;
      if (!quoted && c == ';')
        out += ',';
      else if (!quoted && c == ',')
        out += '.';
      else
        out += c;
    }
    text = out;
  }
  // Ahead of Touch, so a refused formula leaves the cell as it was and does not create one.
  if (!text.empty()) CheckFormula(ARow, ACol, text);
  TCell* cell = Touch(ARow, ACol);
  SetValueKind(*cell, text.empty() ? cctEmpty : cctFormula);
  cell->FormulaValue = text;
  // Last, since the controls may read the cell as soon as they hear of it.
  Noticed(ARow, ACol);
}

// A formula the spreadsheet programs would not take is refused before it
// reaches a cell: past Excel's 8 192 characters, its 255 arguments of a
// function or its 64 levels of nesting, or one that does not read.
void TsWorksheet::CheckFormula(LongWord ARow, LongWord ACol, const AnsiString& AText) const {
  const AnsiString where = "Worksheet \"" + Name() + "\", cell " + CellPosToText(ARow, ACol) + ": ";
  // Counted in characters and not in bytes, so letters outside ASCII count once.
  const std::size_t length = Utf8Length(AText) + 1;  // with its "="
  if (length > kMaxFormulaLength)
    RaiseNew<EFPSpreadsheet>(where + "the formula has " + std::to_string(length) + " characters (the files hold " +
                             std::to_string(kMaxFormulaLength) + ")");
  // The formula is translated into tokens just to see whether that succeeds; the tokens are
  // dropped, and why is kept for the message.
  fpsheet_io::TXlsTokenForm form;
  form.Biff = fpsheet_io::kCalcTokenForm;
  form.SheetRanges = true;
  form.SheetIndex = [](const AnsiString&, Word& AIndex) {
    AIndex = 0;
    return true;
  };
  // Unknown functions get fixed indexes in the same way, as nothing is written from them.
  form.FunctionName = [](const AnsiString&, bool, Word& ASheetIndex, Word& ANameIndex) {
    ASheetIndex = 0;
    ANameIndex = 1;
  };
  AnsiString tokens, extra, why;
  bool read = false;
  try {
    read = fpsheet_io::XlsFormulaTokens(AText, tokens, extra, why, form);
  } catch (const RaisedException& e) {
    // Raised again so that the message begins with the worksheet and the cell.
    RaiseNew<EFPSpreadsheet>(where + e.Object()->Message());
  }
  // The first 40 bytes are enough to recognise the formula, and a long one does not swell the
  // message.
  if (!read) RaiseNew<EFPSpreadsheet>(where + "the formula \"=" + AText.substr(0, 40) + "\" is refused: it holds " + why);
  // A reference over several worksheets names the worksheets between two
  // of the workbook's: both must be there.
  if (const AnsiString missing = Workbook() ? fpsheet_io::MissingSheetOfSpans(*Workbook(), AText) : AnsiString();
      !missing.empty())
    RaiseNew<EFPSpreadsheet>(where + "the formula \"=" + AText.substr(0, 40) + "\" is refused: it names the worksheet \"" +
                             missing + "\", which the workbook does not have");
}
