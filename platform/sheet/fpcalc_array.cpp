// Values of the formula calculator: a result stored in its cell; arrays: the places of the tokens calculated
// as arrays, the size an operator makes of two arrays, and SUMPRODUCT.
#include "platform/sheet/fpcalc_array.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/fpcalc_stat.h"
#include "platform/sheet/fpcalc_values.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"

namespace fpcalc_array {

using namespace fpsheet_io::xls_tokens;
using fpcalc::CompareText;
using fpcalc::DayOfSerial;
using fpcalc::NumberText;
using fpcalc::TextNumber;

// The result into the cell, beside its formula.
void StoreValue(TCell& ACell, const TVal& AValue) {
  ACell.UTF8StringValue.clear();
  ACell.ErrorValue = errOK;
  switch (AValue.Kind) {
    case TVal::vText:
      ACell.ContentType = cctUTF8String;
      ACell.UTF8StringValue = AValue.S;
      return;
    case TVal::vBool:
      ACell.ContentType = cctBool;
      ACell.BoolValue = AValue.N != 0;
      return;
    case TVal::vError:
      ACell.ContentType = cctError;
      ACell.ErrorValue = AValue.E;
      return;
    default:
      break;
  }
  const Double n = AValue.Kind == TVal::vNumber ? AValue.N : 0;
  if (!std::isfinite(n)) {
    ACell.ContentType = cctError;
    ACell.ErrorValue = errOverflow;
    return;
  }
  TsCellFormat& f = ACell.Format;
  const bool formatted = f.UsedFormattingFields.Contains(uffNumberFormat) && f.NumberFormat != nfGeneral;
  if (formatted ? IsDateTimeFormat(f.NumberFormatStr) : AValue.Date) {
    if (!formatted) {
      // As the programs show a date a formula gives: a date, a time of
      // day, or a date and time.
      const TsNumberFormat kind = n >= 0 && n < 1 ? nfLongTime : std::trunc(n) == n ? nfShortDate : nfShortDateTime;
      f.UsedFormattingFields.Include(uffNumberFormat);
      f.NumberFormat = kind;
      f.NumberFormatStr = BuildNumberFormatString(kind);
    }
    // A serial of no day (60, the 1900-02-29 that never was) keeps its
    // number, and so does a day before 1900 (a date-time cannot be that
    // day and be written to a file): the format shows its day.
    Int64 day;
    if (!IsTimeOnlyFormat(f.NumberFormatStr) && (n < 1 || !DayOfSerial(n, day))) {
      ACell.ContentType = cctNumber;
      ACell.NumberValue = n;
      return;
    }
    ACell.ContentType = cctDateTime;
    ACell.DateTimeValue = fpsheet_io::DateTimeOfFileSerial(n, f.NumberFormatStr);
    return;
  }
  ACell.ContentType = cctNumber;
  ACell.NumberValue = n;
}

bool ToNumber(const TVal& AValue, Double& ANumber, TsErrorValue& AError) {
  switch (AValue.Kind) {
    case TVal::vNumber:
    case TVal::vBool:
      ANumber = AValue.N;
      return true;
    case TVal::vEmpty:
    case TVal::vMissing:
      ANumber = 0;
      return true;
    case TVal::vText:
      if (TextNumber(AValue.S, ANumber)) return true;
      // "TRUE" and "FALSE" are 1 and 0, as Gnumeric reads them.
      if (SameText(AValue.S, "TRUE") || SameText(AValue.S, "FALSE")) {
        ANumber = SameText(AValue.S, "TRUE") ? 1 : 0;
        return true;
      }
      AError = errWrongType;
      return false;
    case TVal::vError:
      AError = AValue.E;
      return false;
    default:
      AError = errWrongType;
      return false;
  }
}
AnsiString ToText(const TVal& AValue) {
  switch (AValue.Kind) {
    case TVal::vNumber: {
      // With the machine's decimal separator, as TEXT writes a number and
      // a text is read as one ("x"&2.5 is "x2,5" beside a decimal comma).
      AnsiString text = NumberText(AValue.N);
      std::replace(text.begin(), text.end(), '.', FormatSettings().DecimalSeparator);
      return text;
    }
    case TVal::vText:
      return AValue.S;
    case TVal::vBool:
      return AValue.N != 0 ? "TRUE" : "FALSE";
    default:
      return {};
  }
}
bool ToBool(const TVal& AValue, bool& AResult, TsErrorValue& AError) {
  switch (AValue.Kind) {
    case TVal::vNumber:
    case TVal::vBool:
      AResult = AValue.N != 0;
      return true;
    case TVal::vEmpty:
    case TVal::vMissing:
      AResult = false;
      return true;
    case TVal::vText:
      if (SameText(AValue.S, "TRUE") || SameText(AValue.S, "FALSE")) {
        AResult = SameText(AValue.S, "TRUE");
        return true;
      }
      AError = errWrongType;
      return false;
    case TVal::vError:
      AError = AValue.E;
      return false;
    default:
      AError = errWrongType;
      return false;
  }
}

// Two values in the programs' order: numbers, then texts (without case),
// then FALSE and TRUE; an empty value is the other's zero, "" or FALSE.
int Compare(TVal A, TVal B) {
  if (A.Kind == TVal::vEmpty && B.Kind == TVal::vEmpty) return 0;
  auto blank = [](TVal& AV, const TVal& AOther) {
    if (AV.Kind != TVal::vEmpty) return;
    if (AOther.Kind == TVal::vText)
      AV = TVal::Text("");
    else if (AOther.Kind == TVal::vBool)
      AV = TVal::Bool(false);
    else
      AV = TVal::Num(0);
  };
  blank(A, B);
  blank(B, A);
  auto rank = [](const TVal& V) { return V.Kind == TVal::vNumber ? 0 : V.Kind == TVal::vText ? 1 : 2; };
  if (rank(A) != rank(B)) return rank(A) < rank(B) ? -1 : 1;
  if (A.Kind == TVal::vText) return CompareText(A.S, B.S);
  return A.N < B.N ? -1 : A.N > B.N ? 1 : 0;
}

TVal TMatrix::At(LongWord ARow, LongWord ACol) const {
  if (Rows == 1) ARow = 0;
  if (Cols == 1) ACol = 0;
  if (ARow >= Rows || ACol >= Cols) return {};
  if (ARow < HeadRows) return Head[std::size_t(ARow) * Cols + ACol];
  return Tail[ACol];
}

namespace {

// The bytes after an operand token of the calculator's form whose size is
// fixed (constants, names, references), or -1 for another token.
int OperandSize(unsigned char AToken) {
  switch (AToken) {
    case tErr:
    case tBool: return 1;
    case tInt: return 2;
    case tNum: return 8;
  }
  if (AToken < 0x20 || AToken >= 0x80) return -1;
  switch (AToken & 0x1F) {
    case tName: return 4;
    case tNameX: return 6;
    case tRef: return 6;
    case tRef3d: return 8;
    case tArea: return 12;
    case tArea3d: return 14;
    case tSheets: return 16;
    case tArray: return 7;
  }
  return -1;
}

}  // namespace

std::vector<bool> ArrayPlaces(const AnsiString& ATokens, const std::vector<AnsiString>& ANames) {
  const auto* p = reinterpret_cast<const unsigned char*>(ATokens.data());
  const std::size_t n = ATokens.size();
  std::vector<bool> places(n, false), single(n, false);
  std::vector<std::size_t> starts;  // where each value of the stack begins
  std::size_t pos = 0;
  auto skip = [&](std::size_t ACount) {
    pos += ACount;
    return pos <= n;
  };
  auto pop = [&]() {
    if (starts.empty()) return std::size_t(0);
    const std::size_t s = starts.back();
    starts.pop_back();
    return s;
  };
  while (pos < n) {
    const std::size_t at = pos;
    const unsigned char t = p[pos++];
    if (t >= tAdd && t <= tRange) {
      pop();
      starts.push_back(pop());
      continue;
    }
    bool ok = true;
    switch (t) {
      case tUplus:
      case tUminus:
      case tPercent:
      case tParen:
        continue;
      case tMissArg:
        starts.push_back(at);
        continue;
      case tStr: {
        if (pos + 4 > n) return places;
        LongWord len;
        std::memcpy(&len, p + pos, 4);
        ok = skip(4 + std::size_t(len));
        starts.push_back(at);
        break;
      }
      default:
        if (const int size = OperandSize(t); size >= 0) {
          ok = skip(std::size_t(size));
          starts.push_back(at);
          break;
        }
        if (t < 0x20 || t >= 0x80) return places;
        switch (t & 0x1F) {
          case tFuncVar: {
            if (pos + 3 > n) return places;
            const Byte count = p[pos];
            const Word id = static_cast<Word>(p[pos + 1] | (p[pos + 2] << 8));
            pos += 3;
            std::size_t first = at;
            for (Byte i = 0; i < count; ++i) first = pop();
            // The arguments of another function in SUMPRODUCT's are single
            // values (its cell in the formula's row of a range), as
            // Gnumeric takes them.
            const char* name = fpsheet_io::XlsFunctionName(id);
            // A later function's name is its first argument's (a name token).
            AnsiString later;
            if (id == fpsheet_io::kNamedFunction && count > 0 && (p[first] & 0x1F) == tName && first + 2 < n) {
              const Word index = static_cast<Word>(p[first + 1] | (p[first + 2] << 8));
              if (index >= 1 && index <= ANames.size()) {
                later = UpperCase(fpsheet_io::FunctionWithoutPrefix(ANames[index - 1]));
                name = later.c_str();
              }
            }
            const bool arrays = name && (std::strcmp(name, "SUMPRODUCT") == 0 || fpcalc_stat::TakesArrays(name));
            for (std::size_t i = first; count > 0 && i < at; ++i)
              if (arrays && !single[i])
                places[i] = true;
              else if (!arrays && !places[i])
                single[i] = true;
            starts.push_back(count > 0 ? first : at);
            break;
          }
          default:
            return places;
        }
    }
    if (!ok) return places;
  }
  return places;
}

void BinarySize(const TMatrix& A, const TMatrix& B, TMatrix& AOut) {
  AOut.Rows = std::max(A.Rows, B.Rows);
  AOut.Cols = std::max(A.Cols, B.Cols);
  // A side shorter than the result is empty past its rows: the result is
  // held one by one up to there.
  LongWord head = 1;
  for (const TMatrix* m : {&A, &B})
    if (m->Rows > 1) head = std::max(head, m->Rows < AOut.Rows ? m->Rows : m->HeadRows);
  AOut.HeadRows = std::min(head, AOut.Rows);
}

TVal SumProductOf(const std::vector<TMatrix>& AArrays) {
  const TMatrix& first = AArrays[0];
  LongWord head = 1;
  for (const TMatrix& m : AArrays) head = std::max(head, m.HeadRows);
  head = std::min(head, first.Rows);
  Double sum = 0;
  auto product = [&](LongWord ARow, LongWord ACol, Double& AProduct) {
    AProduct = 1;
    for (const TMatrix& m : AArrays) {
      const TVal v = m.At(ARow, ACol);
      if (v.IsErr()) return v.E;
      AProduct *= v.Kind == TVal::vNumber ? v.N : 0.0;
    }
    return errOK;
  };
  for (LongWord r = 0; r < head; ++r)
    for (LongWord c = 0; c < first.Cols; ++c) {
      Double x;
      const TsErrorValue e = product(r, c, x);
      if (e != errOK) return TVal::Err(e);
      sum += x;
    }
  if (first.Rows > head)
    for (LongWord c = 0; c < first.Cols; ++c) {
      Double x;
      const TsErrorValue e = product(head, c, x);
      if (e != errOK) return TVal::Err(e);
      sum += x * Double(first.Rows - head);
    }
  return TVal::Num(sum);
}


TVal FiniteNum(Double AValue, bool ADate) {
  return std::isfinite(AValue) ? TVal::Num(AValue, ADate) : TVal::Err(errOverflow);
}

TVal ValueOfCell(const TCell& ACell) {
  switch (ACell.ContentType) {
    case cctNumber: {
      const TsCellFormat& f = ACell.Format;
      return TVal::Num(ACell.NumberValue,
                       f.UsedFormattingFields.Contains(uffNumberFormat) && IsDateTimeFormat(f.NumberFormatStr));
    }
    case cctDateTime:
      // The day's serial, as the files hold it.
      return TVal::Num(fpsheet_io::FileSerialOf(ACell.DateTimeValue, fpsheet_io::FormatTextOf(ACell.Format)), true);
    case cctUTF8String:
      return TVal::Text(ACell.UTF8StringValue);
    case cctBool:
      return TVal::Bool(ACell.BoolValue);
    case cctError:
      return TVal::Err(ACell.ErrorValue);
    default:
      return {};
  }
}

bool LookupEqual(const TVal& AWant, const TVal& AValue) {
  if (AWant.Kind == TVal::vText && AValue.Kind == TVal::vText)
    return fpcalc::HasWild(AWant.S) ? fpcalc::WildMatch(AWant.S, AValue.S) : CompareText(AWant.S, AValue.S) == 0;
  if (AWant.Kind != AValue.Kind) return false;
  return AWant.N == AValue.N;
}

std::vector<std::size_t> CharStarts(const AnsiString& AText) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < AText.size(); ++i)
    if ((static_cast<unsigned char>(AText[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(AText.size());
  return starts;
}

LongWord HeldRowsOf(const TArea& AArea) {
  const auto& cells = AArea.Sheet->Cells();
  if (cells.empty()) return 0;
  const LongWord last = cells.rbegin()->second.Row;
  return last < AArea.R1 ? 0 : std::min(AArea.R2, last) - AArea.R1 + 1;
}

bool IsSubtotalCell(const TCell* ACell) {
  return ACell && ACell->HasFormula() && UpperCase(ACell->FormulaValue).find("SUBTOTAL(") != AnsiString::npos;
}

}  // namespace fpcalc_array
