#include "platform/sheet/fpsheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"

VP_IMPLEMENT_CLASS(EFPSpreadsheet)
VP_IMPLEMENT_CLASS(EFPSpreadsheetReader)
VP_IMPLEMENT_CLASS(TsFont)
VP_IMPLEMENT_CLASS(TsBasicWorksheet)
VP_IMPLEMENT_CLASS(TsWorksheet)
VP_IMPLEMENT_CLASS(TsBasicWorkbook)
VP_IMPLEMENT_CLASS(TsWorkbook)

const AnsiString& TsText::EmptyText() {
  static const AnsiString empty;
  return empty;
}

std::ostream& operator<<(std::ostream& AOut, const TsText& AText) { return AOut << AText.Str(); }

namespace {

[[noreturn]] void Fail(const AnsiString& AText) { RaiseNew<EFPSpreadsheet>(AText); }

void CheckPosition(LongWord ARow, LongWord ACol) {
  if (ARow > MaxSheetRow || ACol > MaxSheetCol)
    Fail("Cell position row " + std::to_string(ARow) + ", column " + std::to_string(ACol) +
         " is outside the worksheet (at most " + std::to_string(MaxSheetRow + 1) + " rows and " +
         std::to_string(MaxSheetCol + 1) + " columns)");
}

AnsiString ShortestFloat(Double AValue) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return AnsiString(buf, r.ptr);
}

}  // namespace

namespace {

// A spreadsheet date-time format text as FormatDateTime's: minutes are "n"
// (an "m" after an hour or before seconds), "AM/PM" is "am/pm".  Of the
// bracketed codes the elapsed ones ("[h]", "[mm]", "[ss]") show the whole
// hours, minutes or seconds of ADateTime's Excel serial as a count (zero-padded to their
// letters; minutes and seconds after them are those of the day); a locale ("[$-419]", "[$-F400]") shows nothing, its currency
// ("[$₽-419]") its symbol; colours and conditions show nothing.
AnsiString ToPascalDateFormat(std::string_view AFmt, TDateTime ADateTime) {
  // The system's long time and long date ("[$-F400]", "[$-F800]") stand for
  // the whole format, as Gnumeric shows them.
  for (const auto& [tag, format] : {std::pair{"[$-F400]", "hh:nn:ss"}, std::pair{"[$-F800]", "dddd, mmmm dd, yyyy"}})
    if (LowerCase(AnsiString(AFmt)).find(LowerCase(tag)) != AnsiString::npos)
      return format;
  AnsiString out;
  bool afterHour = false;
  for (std::size_t i = 0; i < AFmt.size(); ++i) {
    char c = AFmt[i];
    if (c == '"') {
      const std::size_t end = std::min(AFmt.find('"', i + 1), AFmt.size());
      out.append(AFmt.substr(i, end + 1 - i));
      if (end == AFmt.size()) out += '"';
      i = end;
      continue;
    }
    if (c == '[') {
      const std::size_t end = std::min(AFmt.find(']', i + 1), AFmt.size());
      const std::string_view code = AFmt.substr(i + 1, end - i - 1);
      if (!code.empty() && code.find_first_not_of(code[0]) == std::string_view::npos &&
          (code[0] == 'h' || code[0] == 'H' || code[0] == 'm' || code[0] == 'M' || code[0] == 's' || code[0] == 'S')) {
        const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(code[0])));
        // Counted in the milliseconds the time of the day is decoded to, so
        // the count and the minutes or seconds after it agree.
        const Double serial = fpsheet_io::FileSerialOf(ADateTime, AFmt);  // as spreadsheet programs count it
        const Double ms = std::round(std::fabs(serial) * 86400000.0);
        const Double count = std::floor(ms / (unit == 'h' ? 3600000.0 : unit == 'm' ? 60000.0 : 1000.0));
        AnsiString digits = FloatToStrF(count, ffFixed, 18, 0);
        if (digits.size() < code.size()) digits.insert(0, code.size() - digits.size(), '0');
        out += '"';
        if (serial < 0) out += '-';
        out += digits;
        out += '"';
        if (unit == 'h') afterHour = true;
        i = end;
        continue;
      }
      if (code.size() > 1 && code[0] == '$') {
        const std::string_view symbol = code.substr(1, code.find('-') - 1);
        if (!symbol.empty() && symbol.find('"') == std::string_view::npos) {
          out += '"';
          out.append(symbol);
          out += '"';
        }
      }
      i = end;
      continue;
    }
    if (c == ']') continue;
    if (c == ';') break;  // a date shows through the first section ("yyyy-mm-dd;@")
    if (c == '\\' && i + 1 < AFmt.size()) {
      out += '"';
      out += AFmt[++i];
      out += '"';
      continue;
    }
    // The half of the day ("AM/PM", "a/p") as it is written: its "m" is no
    // minute.
    if (AFmt.size() - i >= 5 && (AFmt.substr(i, 5) == "AM/PM" || AFmt.substr(i, 5) == "am/pm")) {
      out.append(AFmt.substr(i, 5));
      i += 4;
      continue;
    }
    // Fractions of a second (".000" after the seconds) as milliseconds.
    if (c == '.' && i > 0 && std::tolower(static_cast<unsigned char>(AFmt[i - 1])) == 's' && i + 1 < AFmt.size() &&
        AFmt[i + 1] == '0') {
      std::size_t j = i + 1;
      while (j < AFmt.size() && AFmt[j] == '0') ++j;
      out += j - i - 1 == 3 ? ".zzz" : "." + AnsiString(j - i - 1, 'z');
      i = j - 1;
      continue;
    }
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lc == 'h') afterHour = true;
    if (lc == 'd' || lc == 'y') afterHour = false;
    if (lc == 'm') {
      std::size_t j = i;
      while (j < AFmt.size() && std::tolower(static_cast<unsigned char>(AFmt[j])) == 'm') ++j;
      std::size_t k = j;
      while (k < AFmt.size() && (AFmt[k] == ':' || AFmt[k] == ' ')) ++k;
      const bool beforeSeconds = k < AFmt.size() && std::tolower(static_cast<unsigned char>(AFmt[k])) == 's';
      const char repl = (afterHour || beforeSeconds) && j - i <= 2 ? 'n' : 'm';
      out.append(j - i, repl);
      i = j - 1;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

// --- Helpers -------------------------------------------------------------------------------

AnsiString GetColString(Integer AColIndex) {
  AnsiString text;
  Int64 n = Int64(AColIndex) + 1;
  while (n > 0) {
    const Int64 m = (n - 1) % 26;
    text.insert(text.begin(), static_cast<char>('A' + m));
    n = (n - m) / 26;
  }
  return text;
}

bool ParseCellString(std::string_view AText, LongWord& ARow, LongWord& ACol) {
  std::size_t i = 0;
  if (i < AText.size() && AText[i] == '$') ++i;
  Int64 col = 0;
  std::size_t letters = 0;
  while (i < AText.size() && std::isalpha(static_cast<unsigned char>(AText[i]))) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(AText[i])) - 'A' + 1);
    if (++letters > 3) return false;
    ++i;
  }
  if (letters == 0) return false;
  if (i < AText.size() && AText[i] == '$') ++i;
  Int64 row = 0;
  std::size_t digits = 0;
  while (i < AText.size() && std::isdigit(static_cast<unsigned char>(AText[i]))) {
    row = row * 10 + (AText[i] - '0');
    if (++digits > 7) return false;
    ++i;
  }
  if (digits == 0 || i != AText.size() || row < 1 || row > Int64(MaxSheetRow) + 1 || col > Int64(MaxSheetCol) + 1)
    return false;
  ARow = static_cast<LongWord>(row - 1);
  ACol = static_cast<LongWord>(col - 1);
  return true;
}

bool ParseCellRangeString(std::string_view AText, LongWord& ARow1, LongWord& ACol1, LongWord& ARow2,
                          LongWord& ACol2) {
  const std::size_t colon = AText.find(':');
  if (colon == std::string_view::npos) {
    if (!ParseCellString(AText, ARow1, ACol1)) return false;
    ARow2 = ARow1;
    ACol2 = ACol1;
    return true;
  }
  if (!ParseCellString(AText.substr(0, colon), ARow1, ACol1) || !ParseCellString(AText.substr(colon + 1), ARow2, ACol2))
    return false;
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  if (ACol1 > ACol2) std::swap(ACol1, ACol2);
  return true;
}

AnsiString BuildNumberFormatString(TsNumberFormat AFormat, Integer ADecimals, const AnsiString& ACurrencySymbol) {
  const AnsiString dec = ADecimals > 0 ? '.' + AnsiString(static_cast<std::size_t>(std::min(ADecimals, 30)), '0') : "";
  const AnsiString sym = ACurrencySymbol.empty() ? AnsiString() : " \"" + ACurrencySymbol + "\"";
  switch (AFormat) {
    case nfFixed: return "0" + dec;
    case nfFixedTh: return "#,##0" + dec;
    case nfExp: return "0" + dec + "E+00";
    case nfPercentage: return "0" + dec + "%";
    case nfFraction: return "# ?/?";
    case nfCurrency: return "#,##0" + dec + sym;
    case nfCurrencyRed: return "#,##0" + dec + sym + ";[Red]-#,##0" + dec + sym;
    case nfShortDateTime: return "dd.mm.yyyy hh:mm";
    case nfShortDate: return "dd.mm.yyyy";
    case nfLongDate: return "dd mmmm yyyy";
    case nfShortTime: return "hh:mm";
    case nfLongTime: return "hh:mm:ss";
    case nfShortTimeAM: return "h:mm AM/PM";
    case nfLongTimeAM: return "h:mm:ss AM/PM";
    case nfDayMonth: return "dd mmm";
    case nfMonthYear: return "mmm yy";
    case nfTimeInterval: return "[h]:mm:ss";
    case nfText: return "@";
    default: return "General";
  }
}

namespace {

// What a format text shows of a date-time: a date (days, months, years)
// and a time (hours, minutes, seconds, elapsed counts); an "m" is a minute
// after an hour or before seconds, else a month.
struct TDateTimeParts {
  bool Date = false, Time = false, Elapsed = false;
};

TDateTimeParts DateTimeParts(std::string_view AFmt) {
  TDateTimeParts parts;
  bool quoted = false, afterHour = false;
  for (std::size_t i = 0; i < AFmt.size(); ++i) {
    const char c = AFmt[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '[') {  // colours and locales are no date parts; [h] is
      const std::size_t end = AFmt.find(']', i);
      if (end == std::string_view::npos) return {};
      const std::string_view inner = AFmt.substr(i + 1, end - i - 1);
      if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's' || inner[0] == 'H')) {
        parts.Time = parts.Elapsed = true;
        afterHour = afterHour || inner[0] == 'h' || inner[0] == 'H';
      }
      i = end;
      continue;
    }
    // The half of the day ("AM/PM", "A/P"): its "m" is no month.
    if (SameText(AnsiString(AFmt.substr(i, 5)), "AM/PM") || SameText(AnsiString(AFmt.substr(i, 3)), "A/P")) {
      parts.Time = true;
      i += AFmt[i + 1] == '/' ? 2 : 4;
      continue;
    }
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lc == 'd' || lc == 'y') {
      parts.Date = true;
      afterHour = false;
    } else if (lc == 'h' || lc == 's') {
      parts.Time = true;
      afterHour = lc == 'h';
    } else if (lc == 'm') {
      std::size_t j = i;
      while (j < AFmt.size() && std::tolower(static_cast<unsigned char>(AFmt[j])) == 'm') ++j;
      std::size_t k = j;
      while (k < AFmt.size() && (AFmt[k] == ':' || AFmt[k] == ' ')) ++k;
      const bool minute = j - i <= 2 && (afterHour || (k < AFmt.size() && std::tolower(static_cast<unsigned char>(AFmt[k])) == 's'));
      (minute ? parts.Time : parts.Date) = true;
      i = j - 1;
    }
  }
  return parts;
}

}  // namespace

bool IsDateTimeFormat(std::string_view AFmt) {
  const TDateTimeParts parts = DateTimeParts(AFmt);
  return parts.Date || parts.Time;
}

bool IsTimeOnlyFormat(std::string_view AFmt) {
  const TDateTimeParts parts = DateTimeParts(AFmt);
  return parts.Time && !parts.Date;
}

bool IsElapsedFormat(std::string_view AFmt) {
  const TDateTimeParts parts = DateTimeParts(AFmt);
  return parts.Elapsed && !parts.Date;
}

namespace {
constexpr const char* kErrorTexts[] = {"",      "#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                       "#NAME?", "#NUM!",  "#N/A",    "#FORMULA?"};
}

AnsiString ErrorValueText(TsErrorValue AValue) { return kErrorTexts[AValue]; }

TsErrorValue ErrorValueFromText(std::string_view AText) {
  for (Integer i = 1; i <= errFormulaNotSupported; ++i)
    if (AText == kErrorTexts[i]) return static_cast<TsErrorValue>(i);
  return errOK;
}

// --- Fonts, page layout -------------------------------------------------------------------------

bool TsFont::SameAs(const AnsiString& AName, Single ASize, TsFontStyles AStyle, TsColor AColor,
                    TsFontPosition APos) const {
  return SameText(FontName, AName) && std::fabs(Size - ASize) < 1e-3 && Style == AStyle && Color == AColor &&
         Position == APos;
}

void TsPageLayout::SetFitWidthToPages(Integer AValue) {
  FitWidthToPages = AValue;
  Options.Include(poFitPages);
}

void TsPageLayout::SetFitHeightToPages(Integer AValue) {
  FitHeightToPages = AValue;
  Options.Include(poFitPages);
}

// --- Worksheet ---------------------------------------------------------------------------------

TsWorksheet::TsWorksheet() { SetOptions(TsSheetOptions{soShowGridLines, soShowHeaders}); }

TsSheetOptions TsWorksheet::Options() const {
  LongWord bits;
  std::memcpy(&bits, FOptionsAt, sizeof bits);
  return TsSheetOptions::FromBits(bits);
}

void TsWorksheet::SetOptions(TsSheetOptions AValue) {
  const auto bits = static_cast<LongWord>(AValue.Bits());
  const bool same = std::memcmp(FOptionsAt, &bits, sizeof bits) == 0;
  std::memcpy(FOptionsAt, &bits, sizeof bits);
  // (the controls show the frozen panes, grid lines and headers it gives)
  if (!same) LayoutChanged();
}

void TsWorksheet::KeepOptionsIn(TOwned<TObject> AOwner, Byte* ABytes) {
  const TsSheetOptions current = Options();
  FOptionsOwner = std::move(AOwner);
  FOptionsAt = ABytes;
  const auto bits = static_cast<LongWord>(current.Bits());
  std::memcpy(FOptionsAt, &bits, sizeof bits);
}
TsWorksheet::~TsWorksheet() = default;

void TsWorksheet::SetName(const AnsiString& AName) { FName = AName; }

AnsiString TsWorksheet::CellPosToText(LongWord ARow, LongWord ACol) {
  return GetColString(static_cast<Integer>(std::min<LongWord>(ACol, 0x7FFFFFFF))) + std::to_string(QWord(ARow) + 1);
}

TCell* TsWorksheet::FindCell(LongWord ARow, LongWord ACol) {
  auto it = FCells.find(Key(ARow, ACol));
  return it == FCells.end() ? nullptr : &it->second;
}

const TCell* TsWorksheet::FindCell(LongWord ARow, LongWord ACol) const {
  auto it = FCells.find(Key(ARow, ACol));
  return it == FCells.end() ? nullptr : &it->second;
}

TCell* TsWorksheet::GetCell(LongWord ARow, LongWord ACol) {
  CheckPosition(ARow, ACol);
  auto [it, added] = FCells.try_emplace(Key(ARow, ACol));
  if (added) {
    it->second.Row = ARow;
    it->second.Col = ACol;
  }
  return &it->second;
}

TCell* TsWorksheet::Touch(LongWord ARow, LongWord ACol) {
  if (FWorkbook) FWorkbook->CellsChanged();
  return GetCell(ARow, ACol);
}

LongWord TsWorksheet::GetLastRowIndex() const {
  LongWord last = 0;
  if (!FCells.empty()) last = FCells.rbegin()->second.Row;
  for (const auto& [key, value] : FRowHeights) last = std::max(last, key);
  return last;
}

LongWord TsWorksheet::GetLastColIndex() const {
  LongWord last = 0;
  for (const auto& [key, cell] : FCells) last = std::max(last, cell.Col);
  for (const auto& [key, value] : FColWidths) last = std::max(last, key);
  return last;
}

LongWord TsWorksheet::GetCellCountInRow(LongWord ARow) const {
  auto from = FCells.lower_bound(Key(ARow, 0));
  auto to = FCells.lower_bound(Key(ARow + 1, 0));
  if (ARow == 0xFFFFFFFF) to = FCells.end();
  return static_cast<LongWord>(std::distance(from, to));
}

LongWord TsWorksheet::GetCellCountInCol(LongWord ACol) const {
  LongWord n = 0;
  for (const auto& [key, cell] : FCells)
    if (cell.Col == ACol) ++n;
  return n;
}

// Values.

void TsWorksheet::SetValueKind(TCell& ACell, TCellContentType AKind) {
  ACell.ContentType = AKind;
  ACell.UTF8StringValue.clear();
  ACell.FormulaValue.clear();
  ACell.ArrayRows = ACell.ArrayCols = 0;
  ACell.ErrorValue = errOK;
}

AnsiString TsWorksheet::ReadAsUTF8Text(const TCell& ACell, const TsWorkbook*) {
  const TsCellFormat& f = ACell.Format;
  const bool formatted = f.UsedFormattingFields.Contains(uffNumberFormat) && f.NumberFormat != nfGeneral &&
                         !f.NumberFormatStr.empty() && f.NumberFormatStr != "General";
  // A format of a file that FormatDateTime cannot take shows the short
  // date and time; a value beyond the dates, the number.
  auto dateTimeText = [&](TDateTime AValue) {
    // A clock's time of a negative serial is the part of the day after its
    // whole days, counted down (-0.25 shows 18:00, -1.75 06:00), as the
    // spreadsheet programs show it; a count of hours ("[h]") keeps its sign.
    if (AValue < 0 && IsTimeOnlyFormat(f.NumberFormatStr) && !IsElapsedFormat(f.NumberFormatStr))
      AValue -= std::floor(AValue);
    const AnsiString fallback = BuildNumberFormatString(nfShortDateTime);
    for (const AnsiString& fmt : {f.NumberFormatStr.empty() ? fallback : f.NumberFormatStr.Str(), fallback}) {
      try {
        return FormatDateTimeInLocale(ToPascalDateFormat(fmt, AValue), fmt, AValue);
      } catch (const RaisedException&) {
      }
    }
    return GeneralNumberText(AValue);
  };
  switch (ACell.ContentType) {
    case cctNumber:
      // A number in a date or time format is the serial of what it shows;
      // 60, the 1900-02-29 that never was, is no day and shows as the number.
      if (formatted && IsDateTimeFormat(f.NumberFormatStr)) {
        if (!IsTimeOnlyFormat(f.NumberFormatStr) && std::floor(ACell.NumberValue) == 60)
          return GeneralNumberText(ACell.NumberValue);
        return dateTimeText(fpsheet_io::DateTimeShownBySerial(ACell.NumberValue, f.NumberFormatStr));
      }
      if (formatted && f.NumberFormat != nfText) {
        AnsiString text;
        if (FormatNumberText(f.NumberFormatStr, ACell.NumberValue, text)) return text;
      }
      return GeneralNumberText(ACell.NumberValue);
    case cctDateTime: return dateTimeText(ACell.DateTimeValue);
    case cctUTF8String:
      if (formatted) {
        AnsiString text;
        if (FormatTextWithFormat(f.NumberFormatStr, ACell.UTF8StringValue, text)) return text;
      }
      return ACell.UTF8StringValue;
    case cctBool: return ACell.BoolValue ? "TRUE" : "FALSE";
    case cctError: return ErrorValueText(ACell.ErrorValue);
    default: return {};
  }
}

AnsiString TsWorksheet::ReadAsUTF8Text(LongWord ARow, LongWord ACol) const {
  if (FWorkbook) FWorkbook->CalcIfChanged();
  const TCell* cell = FindCell(ARow, ACol);
  return cell ? ReadAsUTF8Text(*cell, FWorkbook) : AnsiString();
}

Double TsWorksheet::ReadAsNumber(LongWord ARow, LongWord ACol) const {
  if (FWorkbook) FWorkbook->CalcIfChanged();
  const TCell* cell = FindCell(ARow, ACol);
  if (!cell) return std::numeric_limits<Double>::quiet_NaN();
  switch (cell->ContentType) {
    case cctNumber: return cell->NumberValue;
    case cctDateTime: return cell->DateTimeValue;
    case cctBool: return cell->BoolValue ? 1 : 0;
    case cctUTF8String: {
      Extended v;
      if (TryStrToFloat(cell->UTF8StringValue, v)) return static_cast<Double>(v);
      return std::numeric_limits<Double>::quiet_NaN();
    }
    default: return std::numeric_limits<Double>::quiet_NaN();
  }
}

bool TsWorksheet::ReadAsDateTime(LongWord ARow, LongWord ACol, TDateTime& AResult) const {
  if (FWorkbook) FWorkbook->CalcIfChanged();
  const TCell* cell = FindCell(ARow, ACol);
  if (cell && cell->ContentType == cctDateTime) {
    AResult = cell->DateTimeValue;
    return true;
  }
  if (cell && cell->ContentType == cctNumber) {
    // A serial number: in a date format the date-time of the day it shows
    // (serial 15 is 1900-01-15; 60, no day, reads as 1900-02-28 as it does
    // in other programs).
    const TsCellFormat& f = cell->Format;
    const bool date = f.UsedFormattingFields.Contains(uffNumberFormat) && IsDateTimeFormat(f.NumberFormatStr);
    AResult = date ? fpsheet_io::DateTimeShownBySerial(cell->NumberValue, f.NumberFormatStr) : cell->NumberValue;
    return true;
  }
  AResult = 0;
  return false;
}

AnsiString TsWorksheet::ReadFormulaAsString(const TCell& ACell, bool ALocalized) const {
  if (!ACell.HasFormula()) return {};
  const AnsiString& formula = ACell.FormulaValue;
  if (!ALocalized) return formula;
  // Localized: ";" separates arguments and "," is the decimal separator,
  // outside quoted texts.
  AnsiString out;
  bool quoted = false;
  for (std::size_t i = 0; i < formula.size(); ++i) {
    const char c = formula[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == ',') {
      out += ';';
    } else if (!quoted && c == '.' && i > 0 && i + 1 < formula.size() &&
               std::isdigit(static_cast<unsigned char>(formula[i - 1])) &&
               std::isdigit(static_cast<unsigned char>(formula[i + 1]))) {
      out += ',';
    } else {
      out += c;
    }
  }
  return out;
}

void TsWorksheet::WriteBlank(LongWord ARow, LongWord ACol) {
  SetValueKind(*Touch(ARow, ACol), cctEmpty);
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteBoolValue(LongWord ARow, LongWord ACol, bool AValue) {
  TCell* cell = Touch(ARow, ACol);
  SetValueKind(*cell, cctBool);
  cell->BoolValue = AValue;
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteNumber(LongWord ARow, LongWord ACol, Double AValue) {
  TCell* cell = Touch(ARow, ACol);
  SetValueKind(*cell, cctNumber);
  cell->NumberValue = AValue;
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteNumber(LongWord ARow, LongWord ACol, Double AValue, TsNumberFormat AFormat,
                              const AnsiString& AFormatString) {
  WriteNumber(ARow, ACol, AValue);
  WriteNumberFormat(ARow, ACol, AFormat, AFormatString);
}

void TsWorksheet::WriteCurrency(LongWord ARow, LongWord ACol, Double AValue, TsNumberFormat AFormat,
                                Integer ADecimals, const AnsiString& ACurrencySymbol) {
  WriteNumber(ARow, ACol, AValue);
  if (AFormat != nfCurrency && AFormat != nfCurrencyRed) AFormat = nfCurrency;
  WriteNumberFormat(ARow, ACol, AFormat, BuildNumberFormatString(AFormat, ADecimals, ACurrencySymbol));
}

void TsWorksheet::WriteCurrency(LongWord ARow, LongWord ACol, Double AValue, TsNumberFormat AFormat,
                                const AnsiString& AFormatString) {
  WriteNumber(ARow, ACol, AValue);
  WriteNumberFormat(ARow, ACol, AFormat, AFormatString);
}

void TsWorksheet::WriteDateTime(LongWord ARow, LongWord ACol, TDateTime AValue) {
  TCell* cell = Touch(ARow, ACol);
  SetValueKind(*cell, cctDateTime);
  cell->DateTimeValue = AValue;
  if (!cell->Format.UsedFormattingFields.Contains(uffNumberFormat) || !IsDateTimeFormat(cell->Format.NumberFormatStr)) {
    // A date alone, a time alone, or both.
    const bool hasTime = std::fabs(AValue - std::trunc(AValue)) > 1e-9;
    const bool hasDate = std::trunc(AValue) != 0;
    WriteNumberFormat(ARow, ACol, hasTime && !hasDate ? nfLongTime : hasTime ? nfShortDateTime : nfShortDate);
  }
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteDateTime(LongWord ARow, LongWord ACol, TDateTime AValue, const AnsiString& AFormatStr) {
  TCell* cell = Touch(ARow, ACol);
  SetValueKind(*cell, cctDateTime);
  cell->DateTimeValue = AValue;
  WriteNumberFormat(ARow, ACol, AFormatStr.empty() ? nfShortDateTime : nfCustom, AFormatStr);
}

void TsWorksheet::WriteUTF8Text(LongWord ARow, LongWord ACol, const AnsiString& AText) {
  WriteUTF8Text(ARow, ACol, TsText(AText));
}

void TsWorksheet::WriteUTF8Text(LongWord ARow, LongWord ACol, const TsText& AText) {
  TCell* cell = Touch(ARow, ACol);
  if (AText.empty()) {
    SetValueKind(*cell, cctEmpty);
  } else {
    SetValueKind(*cell, cctUTF8String);
    cell->UTF8StringValue = AText;
  }
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteErrorValue(LongWord ARow, LongWord ACol, TsErrorValue AValue) {
  TCell* cell = Touch(ARow, ACol);
  SetValueKind(*cell, AValue == errOK ? cctEmpty : cctError);
  cell->ErrorValue = AValue;
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteCellValueAsString(LongWord ARow, LongWord ACol, const AnsiString& AValue) {
  if (AValue.empty()) return WriteBlank(ARow, ACol);
  if (AValue[0] == '=' && AValue.size() > 1) return WriteFormula(ARow, ACol, AValue.substr(1));
  if (SameText(AValue, "TRUE") || SameText(AValue, "FALSE")) return WriteBoolValue(ARow, ACol, SameText(AValue, "TRUE"));
  Extended number;
  if (AValue.back() == '%' && TryStrToFloat(Trim(AValue.substr(0, AValue.size() - 1)), number)) {
    WriteNumber(ARow, ACol, static_cast<Double>(number) / 100);
    return WriteNumberFormat(ARow, ACol, nfPercentage);
  }
  if (TryStrToFloat(AValue, number)) return WriteNumber(ARow, ACol, static_cast<Double>(number));
  TDateTime date;
  if (TryStrToDateTime(AValue, date)) return WriteDateTime(ARow, ACol, date);
  WriteUTF8Text(ARow, ACol, AValue);
}

void TsWorksheet::WriteArrayFormula(LongWord ARow1, LongWord ACol1, LongWord ARow2, LongWord ACol2,
                                    const AnsiString& AFormula) {
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  if (ACol1 > ACol2) std::swap(ACol1, ACol2);
  CheckPosition(ARow2, ACol2);
  WriteFormula(ARow1, ACol1, AFormula);
  TCell* cell = FindCell(ARow1, ACol1);
  if (!cell || !cell->HasFormula()) return;
  cell->ArrayRows = ARow2 - ARow1 + 1;
  cell->ArrayCols = ACol2 - ACol1 + 1;
  Noticed(ARow2, ACol2);
}

bool TsWorksheet::FindArrayFormula(LongWord ARow, LongWord ACol, TsCellRange& ARange) const {
  for (const auto& [key, cell] : FCells) {
    if (cell.Row > ARow) break;
    if (!cell.IsArrayFormula() || cell.Col > ACol) continue;
    const TsCellRange r{cell.Row, cell.Col, cell.Row + cell.ArrayRows - 1, cell.Col + cell.ArrayCols - 1};
    if (r.Contains(ARow, ACol)) {
      ARange = r;
      return true;
    }
  }
  return false;
}

// Formats.

namespace {

// A format field is in use or not: the cell's set of used fields says so.
void MarkUsed(TsCellFormat& AFormat, TsUsedFormattingField AField, bool AInUse) {
  if (AInUse)
    AFormat.UsedFormattingFields.Include(AField);
  else
    AFormat.UsedFormattingFields.Exclude(AField);
}

// Sets one field of a cell's format and marks it in use unless the value is
// the field's default.
template <class T>
void SetFormatField(TCell* ACell, T TsCellFormat::*AField, const T& AValue, TsUsedFormattingField AUsed,
                    bool AInUse) {
  ACell->Format.*AField = AValue;
  MarkUsed(ACell->Format, AUsed, AInUse);
}

}  // namespace

void TsWorksheet::WriteNumberFormat(LongWord ARow, LongWord ACol, TsNumberFormat AFormat,
                                   const AnsiString& AFormatString) {
  TCell* cell = Touch(ARow, ACol);
  cell->Format.NumberFormat = AFormat;
  cell->Format.NumberFormatStr = AFormatString.empty() ? BuildNumberFormatString(AFormat) : AFormatString;
  MarkUsed(cell->Format, uffNumberFormat, !(AFormat == nfGeneral && AFormatString.empty()));
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteDecimals(LongWord ARow, LongWord ACol, Byte ADecimals) {
  TCell* cell = Touch(ARow, ACol);
  TsNumberFormat nf = cell->Format.NumberFormat;
  if (nf == nfGeneral || nf == nfCustom || nf >= nfShortDateTime) nf = nfFixed;
  AnsiString symbol;
  const AnsiString& old = cell->Format.NumberFormatStr;
  if (const std::size_t q = old.find(" \""); q != AnsiString::npos && (nf == nfCurrency || nf == nfCurrencyRed))
    symbol = old.substr(q + 2, old.find('"', q + 2) - q - 2);
  WriteNumberFormat(ARow, ACol, nf, BuildNumberFormatString(nf, ADecimals, symbol));
}

const TsFont* TsWorksheet::ReadCellFont(const TCell& ACell) const {
  if (!FWorkbook) return nullptr;
  const TsFont* font = ACell.Format.UsedFormattingFields.Contains(uffFont) ? FWorkbook->GetFont(ACell.Format.FontIndex)
                                                                           : nullptr;
  return font ? font : FWorkbook->GetDefaultFont();
}

Integer TsWorksheet::WriteFont(LongWord ARow, LongWord ACol, const AnsiString& AFontName, Single AFontSize,
                               TsFontStyles AStyle, TsColor AColor, TsFontPosition APos) {
  if (!FWorkbook) Fail("The worksheet belongs to no workbook, which keeps the fonts");
  Integer index = FWorkbook->FindFont(AFontName, AFontSize, AStyle, AColor, APos);
  if (index < 0) index = FWorkbook->AddFont(AFontName, AFontSize, AStyle, AColor, APos);
  WriteFont(ARow, ACol, index);
  return index;
}

void TsWorksheet::WriteFont(LongWord ARow, LongWord ACol, Integer AFontIndex) {
  if (!FWorkbook || !FWorkbook->GetFont(AFontIndex)) Fail("Invalid font index " + std::to_string(AFontIndex));
  TCell* cell = Touch(ARow, ACol);
  cell->Format.FontIndex = AFontIndex;
  cell->Format.UsedFormattingFields.Include(uffFont);
  Noticed(ARow, ACol);
}

Integer TsWorksheet::WriteFontColor(LongWord ARow, LongWord ACol, TsColor AColor) {
  const TCell* cell = Touch(ARow, ACol);
  const TsFont* f = ReadCellFont(*cell);
  if (!f) Fail("The worksheet belongs to no workbook, which keeps the fonts");
  return WriteFont(ARow, ACol, f->FontName, f->Size, f->Style, AColor, f->Position);
}

Integer TsWorksheet::WriteFontName(LongWord ARow, LongWord ACol, const AnsiString& AName) {
  const TCell* cell = Touch(ARow, ACol);
  const TsFont* f = ReadCellFont(*cell);
  if (!f) Fail("The worksheet belongs to no workbook, which keeps the fonts");
  return WriteFont(ARow, ACol, AName, f->Size, f->Style, f->Color, f->Position);
}

Integer TsWorksheet::WriteFontSize(LongWord ARow, LongWord ACol, Single ASize) {
  const TCell* cell = Touch(ARow, ACol);
  const TsFont* f = ReadCellFont(*cell);
  if (!f) Fail("The worksheet belongs to no workbook, which keeps the fonts");
  return WriteFont(ARow, ACol, f->FontName, ASize, f->Style, f->Color, f->Position);
}

Integer TsWorksheet::WriteFontStyle(LongWord ARow, LongWord ACol, TsFontStyles AStyle) {
  const TCell* cell = Touch(ARow, ACol);
  const TsFont* f = ReadCellFont(*cell);
  if (!f) Fail("The worksheet belongs to no workbook, which keeps the fonts");
  return WriteFont(ARow, ACol, f->FontName, f->Size, AStyle, f->Color, f->Position);
}

void TsWorksheet::WriteBackground(LongWord ARow, LongWord ACol, TsFillStyle AStyle, TsColor APatternColor,
                                  TsColor ABgColor) {
  SetFormatField(Touch(ARow, ACol), &TsCellFormat::Background, TsFillPattern{AStyle, APatternColor, ABgColor},
                 uffBackground, AStyle != fsNoFill);
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteBackgroundColor(LongWord ARow, LongWord ACol, TsColor AColor) {
  if (AColor == scTransparent || AColor == scNotDefined)
    WriteBackground(ARow, ACol, fsNoFill, scTransparent, scTransparent);
  else
    WriteBackground(ARow, ACol, fsSolidFill, AColor, AColor);
}

TsColor TsWorksheet::ReadBackgroundColor(const TCell& ACell) const {
  const TsCellFormat& f = ACell.Format;
  if (!f.UsedFormattingFields.Contains(uffBackground) || f.Background.Style == fsNoFill) return scTransparent;
  return f.Background.Style == fsSolidFill ? f.Background.FgColor : f.Background.BgColor;
}

void TsWorksheet::WriteBorders(LongWord ARow, LongWord ACol, TsCellBorders ABorders) {
  SetFormatField(Touch(ARow, ACol), &TsCellFormat::Border, ABorders, uffBorder, !ABorders.Empty());
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteBorderColor(LongWord ARow, LongWord ACol, TsCellBorder ABorder, TsColor AColor) {
  Touch(ARow, ACol)->Format.BorderStyles[ABorder].Color = AColor;
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteBorderLineStyle(LongWord ARow, LongWord ACol, TsCellBorder ABorder, TsLineStyle AStyle) {
  Touch(ARow, ACol)->Format.BorderStyles[ABorder].LineStyle = AStyle;
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteBorderStyle(LongWord ARow, LongWord ACol, TsCellBorder ABorder, TsLineStyle AStyle,
                                   TsColor AColor) {
  Touch(ARow, ACol)->Format.BorderStyles[ABorder] = {AStyle, AColor};
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteHorAlignment(LongWord ARow, LongWord ACol, TsHorAlignment AValue) {
  SetFormatField(Touch(ARow, ACol), &TsCellFormat::HorAlignment, AValue, uffHorAlign, AValue != haDefault);
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteVertAlignment(LongWord ARow, LongWord ACol, TsVertAlignment AValue) {
  SetFormatField(Touch(ARow, ACol), &TsCellFormat::VertAlignment, AValue, uffVertAlign, AValue != vaDefault);
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteTextRotation(LongWord ARow, LongWord ACol, TsTextRotation AValue) {
  SetFormatField(Touch(ARow, ACol), &TsCellFormat::TextRotation, AValue, uffTextRotation, AValue != trHorizontal);
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteWordwrap(LongWord ARow, LongWord ACol, bool AValue) {
  MarkUsed(Touch(ARow, ACol)->Format, uffWordWrap, AValue);
  Noticed(ARow, ACol);
}

void TsWorksheet::WriteUsedFormatting(LongWord ARow, LongWord ACol, TsUsedFormattingFields AValue) {
  Touch(ARow, ACol)->Format.UsedFormattingFields = AValue;
  Noticed(ARow, ACol);
}

void TsWorksheet::CopyCell(LongWord AFromRow, LongWord AFromCol, LongWord AToRow, LongWord AToCol,
                           TsWorksheet* AFromSheet, bool AMoveReferences) {
  TsWorksheet* from = AFromSheet ? AFromSheet : this;
  const TCell* source = from->FindCell(AFromRow, AFromCol);
  if (!source) {
    EraseCell(AToRow, AToCol);
    return;
  }
  TCell copy = *source;
  // Fonts belong to workbooks: another workbook's font is matched or added here.
  if (from->FWorkbook != FWorkbook && copy.Format.UsedFormattingFields.Contains(uffFont)) {
    const TsFont* f = from->ReadCellFont(*source);
    copy.Format.UsedFormattingFields.Exclude(uffFont);
    copy.Format.FontIndex = 0;
    if (f && FWorkbook) {
      Integer index = FWorkbook->FindFont(f->FontName, f->Size, f->Style, f->Color, f->Position);
      if (index < 0) index = FWorkbook->AddFont(f->FontName, f->Size, f->Style, f->Color, f->Position);
      copy.Format.FontIndex = index;
      copy.Format.UsedFormattingFields.Include(uffFont);
    }
  }
  if (AMoveReferences && copy.HasFormula()) {
    AnsiString moved;
    if (fpsheet_io::CopyFormulaReferences(copy.FormulaValue.Str(), Int64(AToRow) - Int64(AFromRow),
                                          Int64(AToCol) - Int64(AFromCol), moved))
      copy.FormulaValue = moved;
  }
  // A script's copy is calculated again; a file's repeated cells come as they were.
  TCell* target = AMoveReferences ? Touch(AToRow, AToCol) : GetCell(AToRow, AToCol);
  copy.Row = AToRow;
  copy.Col = AToCol;
  *target = std::move(copy);
  if (from->HasComment(AFromRow, AFromCol)) WriteComment(AToRow, AToCol, from->ReadComment(AFromRow, AFromCol));
  if (from->HasHyperlink(AFromRow, AFromCol)) {
    TsHyperlink link = from->ReadHyperlink(AFromRow, AFromCol);
    WriteHyperlink(AToRow, AToCol, link.Target, link.Tooltip);
  }
  Noticed(AToRow, AToCol);
}

void TsWorksheet::CopyFormat(const TCell& AFrom, LongWord AToRow, LongWord AToCol) {
  const TsCellFormat format = AFrom.Format;
  GetCell(AToRow, AToCol)->Format = format;
  Noticed(AToRow, AToCol);
}

void TsWorksheet::EraseCell(LongWord ARow, LongWord ACol, bool AKeepFormat) {
  if (AKeepFormat) {
    if (TCell* cell = FindCell(ARow, ACol)) SetValueKind(*cell, cctEmpty);
  } else {
    FCells.erase(Key(ARow, ACol));
    FComments.erase(Key(ARow, ACol));
    FHyperlinks.erase(Key(ARow, ACol));
  }
  Noticed(ARow, ACol);
}

// Rows and columns.

Single TsWorksheet::GetRowHeight(LongWord ARow) const {
  auto it = FRowHeights.find(ARow);
  return it == FRowHeights.end() ? DefaultRowHeight : it->second;
}

Single TsWorksheet::GetColWidth(LongWord ACol) const {
  auto it = FColWidths.find(ACol);
  return it == FColWidths.end() ? DefaultColWidth : it->second;
}

void TsWorksheet::WriteRowHeight(LongWord ARow, Single AHeight) {
  CheckPosition(ARow, 0);
  if (!(AHeight >= 0) || AHeight > 1000) Fail("Invalid row height " + ShortestFloat(AHeight));
  FRowHeights[ARow] = AHeight;
  Sized(true, ARow);
}

void TsWorksheet::WriteColWidth(LongWord ACol, Single AWidth) {
  CheckPosition(0, ACol);
  if (!(AWidth >= 0) || AWidth > 255) Fail("Invalid column width " + ShortestFloat(AWidth));
  FColWidths[ACol] = AWidth;
  Sized(false, ACol);
}

void TsWorksheet::HideRow(LongWord ARow) {
  if (FHiddenRows.insert(ARow).second) Sized(true, ARow);
}

void TsWorksheet::HideCol(LongWord ACol) {
  if (FHiddenCols.insert(ACol).second) Sized(false, ACol);
}

void TsWorksheet::ShowRow(LongWord ARow) {
  if (FHiddenRows.erase(ARow)) Sized(true, ARow);
}

void TsWorksheet::ShowCol(LongWord ACol) {
  if (FHiddenCols.erase(ACol)) Sized(false, ACol);
}

Single TsWorksheet::CalcAutoRowHeight(LongWord ARow) const {
  // The tallest font of the row's cells, in lines of the default font.
  Single lines = DefaultRowHeight;
  const TsFont* def = FWorkbook ? FWorkbook->GetDefaultFont() : nullptr;
  if (!def || def->Size <= 0) return lines;
  auto from = FCells.lower_bound(Key(ARow, 0));
  for (auto it = from; it != FCells.end() && it->second.Row == ARow; ++it) {
    const TsFont* f = ReadCellFont(it->second);
    if (f) lines = std::max(lines, f->Size / def->Size);
  }
  return lines;
}

namespace {

// Moves the entries of a position map from the key AFrom on: AMove gives
// the new key, or false to drop.  The moves keep the entries' order, and
// the moved entries stay past those before AFrom; the entries themselves
// are moved, not copied.
template <class TMap, class F>
void Rekey(TMap& AMap, QWord AFrom, F&& AMove) {
  TMap moved;
  for (auto it = AMap.lower_bound(AFrom); it != AMap.end();) {
    auto node = AMap.extract(it++);
    QWord to;
    if (AMove(node.key(), to)) {
      node.key() = to;
      moved.insert(moved.end(), std::move(node));
    }
  }
  while (!moved.empty()) AMap.insert(AMap.end(), moved.extract(moved.begin()));
}

}  // namespace

namespace {

// Hidden rows (columns) after one at AAt goes (ADelta -1) or comes (+1).
void ShiftHidden(std::set<LongWord>& AHidden, LongWord AAt, Integer ADelta, LongWord ALast) {
  std::set<LongWord> moved;
  for (LongWord i : AHidden) {
    if (i < AAt) moved.insert(i);
    else if (ADelta < 0 && i > AAt) moved.insert(i - 1);
    else if (ADelta > 0 && i < ALast) moved.insert(i + 1);
  }
  AHidden.swap(moved);
}

}  // namespace

// References move as Excel and Gnumeric move them: those past the row or
// column with it, a range over it grows or shrinks, one to a row or column
// that goes becomes #REF!, and a whole column or row keeps the sheet's end.
void TsWorksheet::MoveReferences(bool ARows, LongWord AAt, bool AInsert) {
  const LongWord last = ARows ? MaxSheetRow : MaxSheetCol;
  auto along = [&](bool AArea, LongWord& A1, LongWord& A2) {
    if (!AArea) A2 = A1;
    if (A1 > A2) std::swap(A1, A2);
    if (AInsert) {
      if (A1 >= AAt) {
        if (A1 == last) return false;  // pushed off the sheet
        ++A1;
      }
      if (!AArea) A2 = A1;
      else if (A2 >= AAt && A2 < last) ++A2;
      return true;
    }
    if (A1 == AAt && A2 == AAt) return false;
    if (A1 > AAt) --A1;
    if (!AArea) A2 = A1;
    else if (A2 >= AAt && A2 < last) --A2;
    return true;
  };
  std::vector<TsWorksheet*> sheets;
  if (FWorkbook)
    for (const auto& s : FWorkbook->FSheets) sheets.push_back(s.get());
  else
    sheets.push_back(this);
  bool changed = false;
  for (TsWorksheet* sheet : sheets) {
    auto move = [&](const AnsiString& ASheet, bool AArea, LongWord& ARow1, LongWord& ARow2, LongWord& ACol1,
                    LongWord& ACol2) {
      if (ASheet.empty() ? sheet != this : !SameText(ASheet, FName)) return true;
      return ARows ? along(AArea, ARow1, ARow2) : along(AArea, ACol1, ACol2);
    };
    for (auto& [key, cell] : sheet->FCells) {
      if (!cell.HasFormula()) continue;
      // The tokens are read from the text once, and then moved.
      if (!cell.Parsed || !(cell.Parsed->Text == cell.FormulaValue)) {
        // Another worksheet's formula reaches this one through a name ("S!A1").
        if (sheet != this && cell.FormulaValue.Str().find('!') == AnsiString::npos) continue;
        auto parsed = fpsheet_io::ParseFormula(cell.FormulaValue.Str());
        parsed->Text = cell.FormulaValue;
        cell.Parsed = std::move(parsed);
      }
      if (!cell.Parsed->Readable || !fpsheet_io::MayMove(*cell.Parsed, sheet == this, FName, ARows, AAt)) continue;
      AnsiString text;
      std::shared_ptr<fpsheet_io::TParsedFormula> moved;
      if (fpsheet_io::MoveParsedFormula(*cell.Parsed, move, text, moved)) {
        cell.FormulaValue = std::move(text);
        if (moved) moved->Text = cell.FormulaValue;
        cell.Parsed = std::move(moved);
        changed = true;
      }
    }
  }
  // The values follow at the next calculation.
  if (changed && FWorkbook) FWorkbook->CellsChanged();
}

void TsWorksheet::DeleteRow(LongWord ARow) {
  auto move = [ARow](QWord AKey, QWord& ATo) {
    const LongWord r = static_cast<LongWord>(AKey >> 32);
    if (r == ARow) return false;
    ATo = r > ARow ? AKey - (QWord(1) << 32) : AKey;
    return true;
  };
  Rekey(FCells, Key(ARow, 0), move);
  for (auto& [key, cell] : FCells) {
    // An array formula over the row loses it.
    if (cell.IsArrayFormula() && cell.Row < ARow && cell.Row + cell.ArrayRows > ARow) --cell.ArrayRows;
    cell.Row = static_cast<LongWord>(key >> 32);
  }
  Rekey(FComments, Key(ARow, 0), move);
  Rekey(FHyperlinks, Key(ARow, 0), move);
  std::map<LongWord, Single> heights;
  for (auto [r, h] : FRowHeights)
    if (r != ARow) heights[r > ARow ? r - 1 : r] = h;
  FRowHeights.swap(heights);
  ShiftHidden(FHiddenRows, ARow, -1, MaxSheetRow);
  std::vector<TsCellRange> merges;
  for (TsCellRange m : FMerges) {
    if (m.Row1 == ARow && m.Row2 == ARow) continue;
    if (m.Row1 > ARow) --m.Row1;
    if (m.Row2 >= ARow) --m.Row2;
    if (m.Row1 != m.Row2 || m.Col1 != m.Col2) merges.push_back(m);
  }
  FMerges.swap(merges);
  MoveReferences(true, ARow, false);
  Moved(true, ARow, false);
}

void TsWorksheet::DeleteCol(LongWord ACol) {
  auto move = [ACol](QWord AKey, QWord& ATo) {
    const LongWord c = static_cast<LongWord>(AKey);
    if (c == ACol) return false;
    ATo = c > ACol ? AKey - 1 : AKey;
    return true;
  };
  Rekey(FCells, 0, move);
  for (auto& [key, cell] : FCells) {
    if (cell.IsArrayFormula() && cell.Col < ACol && cell.Col + cell.ArrayCols > ACol) --cell.ArrayCols;
    cell.Col = static_cast<LongWord>(key);
  }
  Rekey(FComments, 0, move);
  Rekey(FHyperlinks, 0, move);
  std::map<LongWord, Single> widths;
  for (auto [c, w] : FColWidths)
    if (c != ACol) widths[c > ACol ? c - 1 : c] = w;
  FColWidths.swap(widths);
  ShiftHidden(FHiddenCols, ACol, -1, MaxSheetCol);
  std::vector<TsCellRange> merges;
  for (TsCellRange m : FMerges) {
    if (m.Col1 == ACol && m.Col2 == ACol) continue;
    if (m.Col1 > ACol) --m.Col1;
    if (m.Col2 >= ACol) --m.Col2;
    if (m.Row1 != m.Row2 || m.Col1 != m.Col2) merges.push_back(m);
  }
  FMerges.swap(merges);
  MoveReferences(false, ACol, false);
  Moved(false, ACol, false);
}

void TsWorksheet::InsertRow(LongWord ARow) {
  CheckPosition(ARow, 0);
  auto move = [ARow](QWord AKey, QWord& ATo) {
    const LongWord r = static_cast<LongWord>(AKey >> 32);
    if (r >= MaxSheetRow && r >= ARow) return false;  // falls off the sheet
    ATo = r >= ARow ? AKey + (QWord(1) << 32) : AKey;
    return true;
  };
  Rekey(FCells, Key(ARow, 0), move);
  for (auto& [key, cell] : FCells) {
    // An array formula over the row grows by it (as far as the worksheet goes).
    if (cell.IsArrayFormula() && cell.Row < ARow && cell.Row + cell.ArrayRows > ARow &&
        cell.Row + cell.ArrayRows <= MaxSheetRow)
      ++cell.ArrayRows;
    cell.Row = static_cast<LongWord>(key >> 32);
  }
  Rekey(FComments, Key(ARow, 0), move);
  Rekey(FHyperlinks, Key(ARow, 0), move);
  std::map<LongWord, Single> heights;
  for (auto [r, h] : FRowHeights)
    if (r < MaxSheetRow || r < ARow) heights[r >= ARow ? r + 1 : r] = h;
  FRowHeights.swap(heights);
  ShiftHidden(FHiddenRows, ARow, 1, MaxSheetRow);
  for (TsCellRange& m : FMerges) {
    if (m.Row1 >= ARow) ++m.Row1;
    if (m.Row2 >= ARow && m.Row2 < MaxSheetRow) ++m.Row2;
  }
  MoveReferences(true, ARow, true);
  Moved(true, ARow, true);
}

void TsWorksheet::InsertCol(LongWord ACol) {
  CheckPosition(0, ACol);
  auto move = [ACol](QWord AKey, QWord& ATo) {
    const LongWord c = static_cast<LongWord>(AKey);
    if (c >= MaxSheetCol && c >= ACol) return false;
    ATo = c >= ACol ? AKey + 1 : AKey;
    return true;
  };
  Rekey(FCells, 0, move);
  for (auto& [key, cell] : FCells) {
    if (cell.IsArrayFormula() && cell.Col < ACol && cell.Col + cell.ArrayCols > ACol &&
        cell.Col + cell.ArrayCols <= MaxSheetCol)
      ++cell.ArrayCols;
    cell.Col = static_cast<LongWord>(key);
  }
  Rekey(FComments, 0, move);
  Rekey(FHyperlinks, 0, move);
  std::map<LongWord, Single> widths;
  for (auto [c, w] : FColWidths)
    if (c < MaxSheetCol || c < ACol) widths[c >= ACol ? c + 1 : c] = w;
  FColWidths.swap(widths);
  ShiftHidden(FHiddenCols, ACol, 1, MaxSheetCol);
  for (TsCellRange& m : FMerges) {
    if (m.Col1 >= ACol) ++m.Col1;
    if (m.Col2 >= ACol && m.Col2 < MaxSheetCol) ++m.Col2;
  }
  MoveReferences(false, ACol, true);
  Moved(false, ACol, true);
}

// Comments, hyperlinks, merges.

AnsiString TsWorksheet::ReadComment(LongWord ARow, LongWord ACol) const {
  auto it = FComments.find(Key(ARow, ACol));
  return it == FComments.end() ? AnsiString() : it->second;
}

void TsWorksheet::WriteComment(LongWord ARow, LongWord ACol, const AnsiString& AText) {
  CheckPosition(ARow, ACol);
  if (AText.empty())
    FComments.erase(Key(ARow, ACol));
  else
    FComments[Key(ARow, ACol)] = AText;
  Noticed(ARow, ACol);
}

TsHyperlink TsWorksheet::ReadHyperlink(LongWord ARow, LongWord ACol) const {
  auto it = FHyperlinks.find(Key(ARow, ACol));
  return it == FHyperlinks.end() ? TsHyperlink{} : it->second;
}

void TsWorksheet::WriteHyperlink(LongWord ARow, LongWord ACol, const AnsiString& ATarget, const AnsiString& ATooltip) {
  CheckPosition(ARow, ACol);
  if (ATarget.empty()) {
    FHyperlinks.erase(Key(ARow, ACol));
  } else {
    FHyperlinks[Key(ARow, ACol)] = {ATarget, ATooltip};
    // A cell without a value shows the target.
    TCell* cell = GetCell(ARow, ACol);
    if (cell->ContentType == cctEmpty && !cell->HasFormula()) WriteUTF8Text(ARow, ACol, ATarget);
  }
  Noticed(ARow, ACol);
}

void TsWorksheet::MergeCells(LongWord ARow1, LongWord ACol1, LongWord ARow2, LongWord ACol2) {
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  if (ACol1 > ACol2) std::swap(ACol1, ACol2);
  CheckPosition(ARow2, ACol2);
  if (ARow1 == ARow2 && ACol1 == ACol2) return;
  std::erase_if(FMerges, [&](const TsCellRange& m) {
    return !(m.Row2 < ARow1 || m.Row1 > ARow2 || m.Col2 < ACol1 || m.Col1 > ACol2);
  });
  FMerges.push_back({ARow1, ACol1, ARow2, ACol2});
  Noticed(ARow1, ACol1);
  Noticed(ARow2, ACol2);
}

void TsWorksheet::MergeCells(const AnsiString& ARange) {
  LongWord r1, c1, r2, c2;
  if (!ParseCellRangeString(ARange, r1, c1, r2, c2)) Fail("\"" + ARange + "\" is not a valid cell range");
  MergeCells(r1, c1, r2, c2);
}

void TsWorksheet::UnmergeCells(LongWord ARow, LongWord ACol) {
  if (std::erase_if(FMerges, [&](const TsCellRange& m) { return m.Contains(ARow, ACol); })) Noticed(ARow, ACol);
}

bool TsWorksheet::IsMerged(LongWord ARow, LongWord ACol) const {
  for (const TsCellRange& m : FMerges)
    if (m.Contains(ARow, ACol)) return true;
  return false;
}

bool TsWorksheet::FindMergedRange(LongWord ARow, LongWord ACol, LongWord& ARow1, LongWord& ACol1, LongWord& ARow2,
                                  LongWord& ACol2) const {
  for (const TsCellRange& m : FMerges)
    if (m.Contains(ARow, ACol)) {
      ARow1 = m.Row1;
      ACol1 = m.Col1;
      ARow2 = m.Row2;
      ACol2 = m.Col2;
      return true;
    }
  ARow1 = ACol1 = ARow2 = ACol2 = 0;
  return false;
}

// --- Workbook ----------------------------------------------------------------------------------

TsWorkbook::TsWorkbook() { InitFonts(); }
TsWorkbook::~TsWorkbook() = default;

void TsWorkbook::Clear() {
  FSheets.clear();
  InitFonts();
  if (FCalcSource) FCalcSource->WorksheetsReplaced();
}

TsWorksheet* TsWorkbook::AddWorksheet(const AnsiString& AName) {
  if (AName.empty()) Fail("A worksheet needs a name");
  if (GetWorksheetByName(AName)) Fail("The workbook has a worksheet \"" + AName + "\" already");
  auto sheet = std::make_unique<TsWorksheet>();
  sheet->FWorkbook = this;
  sheet->FName = AName;
  FSheets.push_back(std::move(sheet));
  return FSheets.back().get();
}

TsWorksheet* TsWorkbook::GetFirstWorksheet() const { return FSheets.empty() ? nullptr : FSheets.front().get(); }
TsWorksheet* TsWorkbook::GetLastWorksheet() const { return FSheets.empty() ? nullptr : FSheets.back().get(); }

Integer TsWorkbook::GetWorksheetIndex(const TsWorksheet* AWorksheet) const {
  for (std::size_t i = 0; i < FSheets.size(); ++i)
    if (FSheets[i].get() == AWorksheet) return static_cast<Integer>(i);
  return -1;
}

TsWorksheet* TsWorkbook::GetNextWorksheet(const TsWorksheet* AWorksheet) const {
  const Integer i = AWorksheet ? GetWorksheetIndex(AWorksheet) : -1;
  if (i < 0) return GetFirstWorksheet();
  return GetWorksheetByIndex(i + 1);
}

TsWorksheet* TsWorkbook::GetWorksheetByIndex(Int64 AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<Int64>(FSheets.size()) ? FSheets[static_cast<std::size_t>(AIndex)].get()
                                                                     : nullptr;
}

TsWorksheet* TsWorkbook::GetWorksheetByName(const AnsiString& AName) const {
  for (const auto& s : FSheets)
    if (s->FName == AName) return s.get();
  return nullptr;
}

void TsWorkbook::RemoveAllWorksheets() {
  FSheets.clear();
  if (FCalcSource) FCalcSource->WorksheetsReplaced();
}

Integer TsWorkbook::AddFont(const AnsiString& AName, Single ASize, TsFontStyles AStyle, TsColor AColor,
                            TsFontPosition APos) {
  if (FFonts.size() >= 65000) Fail("Too many fonts");
  FFonts.push_back(std::make_unique<TsFont>(AName, ASize, AStyle, AColor, APos));
  return static_cast<Integer>(FFonts.size() - 1);
}

Integer TsWorkbook::FindFont(const AnsiString& AName, Single ASize, TsFontStyles AStyle, TsColor AColor,
                             TsFontPosition APos) const {
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    if (FFonts[i]->SameAs(AName, ASize, AStyle, AColor, APos)) return static_cast<Integer>(i);
  return -1;
}

TsFont* TsWorkbook::GetFont(Integer AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<Integer>(FFonts.size()) ? FFonts[static_cast<std::size_t>(AIndex)].get()
                                                                     : nullptr;
}

void TsWorkbook::InitFonts() {
  FFonts.clear();
  AddFont("Arial", 10, {}, scBlack);
  FontsChanged();
}

void TsWorkbook::RemoveAllFonts() {
  FFonts.clear();
  FontsChanged();
}

void TsWorkbook::SetDefaultFont(const AnsiString& AName, Single ASize) {
  if (FFonts.empty())
    AddFont(AName, ASize, {}, scBlack);
  else {
    FFonts[0]->FontName = AName;
    FFonts[0]->Size = ASize;
  }
  FontsChanged();
}

// --- Palette ---------------------------------------------------------------------------------

VP_IMPLEMENT_CLASS(TsPalette)

namespace {
// $BBGGRR from $RRGGBB.
TsColor SwapRGB(TsColor AColor) {
  return ((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF) | (AColor & 0xFF000000);
}
}  // namespace

void TsPalette::AddExcelColors() {
  static const TsColor kRGB[] = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
      0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
      0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
      0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
      0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
      0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  for (TsColor c : kRGB) FColors.push_back(SwapRGB(c));
}

Integer TsPalette::AddColor(TsColor AColor, bool ABigEndian) {
  FColors.push_back(ABigEndian ? SwapRGB(AColor) : AColor);
  return Count() - 1;
}

Integer TsPalette::AddUniqueColor(TsColor AColor, bool ABigEndian) {
  const TsColor c = ABigEndian ? SwapRGB(AColor) : AColor;
  const Integer at = FindColor(c);
  return at >= 0 ? at : AddColor(c);
}

namespace {
template <class F>
void EachWorkbookColor(const TsWorkbook* AWorkbook, F&& AVisit) {
  if (!AWorkbook) return;
  for (Integer i = 0; i < AWorkbook->GetFontCount(); ++i) AVisit(AWorkbook->GetFont(i)->Color);
  for (Integer s = 0; s < AWorkbook->GetWorksheetCount(); ++s)
    for (const auto& [key, cell] : AWorkbook->GetWorksheetByIndex(s)->Cells()) {
      const TsCellFormat& f = cell.Format;
      if (f.UsedFormattingFields.Contains(uffBackground)) {
        AVisit(f.Background.FgColor);
        AVisit(f.Background.BgColor);
      }
      if (f.UsedFormattingFields.Contains(uffBorder))
        for (Integer b = cbNorth; b <= cbDiagDown; ++b)
          if (f.Border.Contains(static_cast<TsCellBorder>(b))) AVisit(f.BorderStyles[b].Color);
    }
}
}  // namespace

void TsPalette::CollectFromWorkbook(const TsWorkbook* AWorkbook) {
  EachWorkbookColor(AWorkbook, [&](TsColor c) {
    if (c != scTransparent && c != scNotDefined) AddUniqueColor(c);
  });
}

bool TsPalette::ColorUsedInWorkbook(Integer APaletteIndex, const TsWorkbook* AWorkbook) const {
  if (APaletteIndex < 0 || APaletteIndex >= Count()) return false;
  bool used = false;
  EachWorkbookColor(AWorkbook, [&](TsColor c) { used = used || c == FColors[static_cast<std::size_t>(APaletteIndex)]; });
  return used;
}

Integer TsPalette::FindColor(TsColor AColor, Integer AMaxPaletteCount) const {
  const Integer n = AMaxPaletteCount < 0 ? Count() : std::min(AMaxPaletteCount, Count());
  for (Integer i = 0; i < n; ++i)
    if (FColors[static_cast<std::size_t>(i)] == AColor) return i;
  return -1;
}

Integer TsPalette::FindClosestColorIndex(TsColor AColor, Integer AMaxPaletteCount) const {
  const Integer n = AMaxPaletteCount < 0 ? Count() : std::min(AMaxPaletteCount, Count());
  Integer best = -1;
  Int64 bestDistance = 0;
  for (Integer i = 0; i < n; ++i) {
    const TsColor c = FColors[static_cast<std::size_t>(i)];
    Int64 d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const Int64 delta = Int64((c >> shift) & 0xFF) - Int64((AColor >> shift) & 0xFF);
      d += delta * delta;
    }
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void TsPalette::Trim(Integer AMaxSize) {
  if (AMaxSize >= 0 && AMaxSize < Count()) FColors.resize(static_cast<std::size_t>(AMaxSize));
}

TsColor TsPalette::Colors(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) Fail("Palette index " + std::to_string(AIndex) + " out of range");
  return FColors[static_cast<std::size_t>(AIndex)];
}

void TsPalette::SetColors(Integer AIndex, TsColor AColor) {
  if (AIndex < 0 || AIndex >= Count()) Fail("Palette index " + std::to_string(AIndex) + " out of range");
  FColors[static_cast<std::size_t>(AIndex)] = AColor;
}

// --- Workbook source -------------------------------------------------------------------------

VP_IMPLEMENT_CLASS_PUBLISHED(TsWorkbookSource)

void TsWorkbookSource::Publish(TPublisher& P) {
  P.UnitName("fpspreadsheetctrls");
  P.Field("AutoDetectFormat", &TsWorkbookSource::AutoDetectFormat).Default(false);
  P.Field("FileFormat", &TsWorkbookSource::FileFormat).Default(sfOOXML);
  P.Field("FileName", &TsWorkbookSource::FileName);
  P.Field("Options", &TsWorkbookSource::Options);
}

TsWorkbookSource::TsWorkbookSource(TComponent* AOwner) : TComponent(AOwner) {}

TsWorkbookSource::~TsWorkbookSource() {
  // Listeners take themselves off while they hear it.
  const std::vector<TsSourceListener*> listeners = FListeners;
  for (TsSourceListener* listener : listeners) listener->SourceChanged(this, scDestroying);
  FListeners.clear();
  if (FWorkbook) {
    FWorkbook->FCalcSource = nullptr;
    FWorkbook->SetOwnedElsewhere(false);
    FWorkbook->Free();
  }
}

bool TsWorkbook::AutoCalc() const { return FCalcSource && FCalcSource->Options.Contains(boAutoCalc); }
bool TsWorkbook::CalcBeforeSaving() const {
  return FCalcSource && FCalcSource->Options.Contains(boCalcBeforeSaving);
}

void TsWorkbookSource::Loaded() {
  TComponent::Loaded();
  // A form stored elsewhere may name a file this machine lacks: the source
  // then stays empty.
  if (!FileName.empty() && FileExists(FileName))
    LoadFromSpreadsheetFile(FileName, AutoDetectFormat ? sfidUnknown : static_cast<TsSpreadFormatID>(FileFormat));
}

void TsWorkbookSource::AddListener(TsSourceListener* AListener) {
  if (std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end())
    FListeners.push_back(AListener);
}

void TsWorkbookSource::RemoveListener(TsSourceListener* AListener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), AListener), FListeners.end());
}

void TsWorkbookSource::Notify(TsSourceChange AChange) {
  // A listener may leave (or another join) while it hears the change.
  const std::vector<TsSourceListener*> listeners = FListeners;
  for (TsSourceListener* listener : listeners)
    if (std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end())
      listener->SourceChanged(this, AChange);
}

void TsWorkbookSource::SelectWorksheet(TsWorksheet* AWorksheet) {
  FWorksheet = AWorksheet;
  FActiveRow = FActiveCol = 0;
  Notify(scWorksheet);
}

void TsWorkbookSource::SelectCell(LongWord ARow, LongWord ACol) {
  if (ARow == FActiveRow && ACol == FActiveCol) return;
  FActiveRow = ARow;
  FActiveCol = ACol;
  Notify(scSelection);
}

void TsWorkbookSource::SetWorkbook(TsWorkbook* AWorkbook, Integer AWorksheetIndex) {
  if (FWorkbook && FWorkbook != AWorkbook) {
    FWorkbook->FCalcSource = nullptr;
    FWorkbook->SetOwnedElsewhere(false);
    FWorkbook->Free();
  }
  FWorkbook = AWorkbook;
  FWorksheet = nullptr;
  FActiveRow = FActiveCol = 0;
  if (FWorkbook) {
    FWorkbook->FCalcSource = this;
    // With boAutoCalc the source's workbook shows calculated values from the start.
    if (Options.Contains(boAutoCalc)) FWorkbook->CalcFormulas();
    FWorkbook->SetOwnedElsewhere(true);
    FWorksheet = AWorksheetIndex >= 0 ? FWorkbook->GetWorksheetByIndex(AWorksheetIndex) : nullptr;
    if (!FWorksheet) FWorksheet = FWorkbook->GetFirstWorksheet();
  }
  Notify(scWorkbook);
}

void TsWorkbookSource::CreateNewWorkbook() {
  auto* book = new TsWorkbook();
  book->AddWorksheet("Sheet1");
  SetWorkbook(book, 0);
}

void TsWorkbookSource::LoadFromSpreadsheetFile(const AnsiString& AFileName, TsSpreadFormatID AFormatID,
                                               Integer AWorksheetIndex) {
  TOwned<TsWorkbook> book(new TsWorkbook());
  if (AFormatID == sfidUnknown)
    book->ReadFromFile(AFileName);
  else if (AFormatID >= sfExcel2 && AFormatID <= sfUser)
    book->ReadFromFile(AFileName, static_cast<TsSpreadsheetFormat>(AFormatID));
  else
    Fail("Unknown spreadsheet format id " + std::to_string(AFormatID));
  // Without boReadFormulas the cells keep the values the file stored for
  // their formulas (a formula stored without one leaves its cell empty).
  if (!Options.Contains(boReadFormulas))
    for (Integer i = 0; i < book->GetWorksheetCount(); ++i) {
      TsWorksheet* sheet = book->GetWorksheetByIndex(i);
      std::vector<std::pair<LongWord, LongWord>> formulas;
      for (const auto& entry : sheet->Cells())
        if (entry.second.HasFormula()) formulas.emplace_back(entry.second.Row, entry.second.Col);
      for (const auto& [row, col] : formulas) {
        TCell* cell = sheet->FindCell(row, col);
        cell->FormulaValue.clear();
        cell->ArrayRows = cell->ArrayCols = 0;
        if (cell->ContentType == cctFormula) cell->ContentType = cctEmpty;
      }
    }
  SetWorkbook(book.release(), AWorksheetIndex);
}

void TsWorkbookSource::SaveToSpreadsheetFile(const AnsiString& AFileName, bool AOverwriteExisting) {
  if (!FWorkbook) return;
  FWorkbook->WriteZoomFactor = Options.Contains(boWriteZoomFactor);
  FWorkbook->WriteToFile(AFileName, AOverwriteExisting);
}

void TsWorkbookSource::LoadFromWorkbook(TsWorkbook* AWorkbook, Integer AWorksheetIndex) {
  SetWorkbook(AWorkbook, AWorksheetIndex);
}
