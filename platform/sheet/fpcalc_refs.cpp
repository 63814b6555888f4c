// References over several worksheets and unions as arguments, arrays of
// constants and criteria of the formula calculator (see fpcalc_refs.h).
#include "platform/sheet/fpcalc_refs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sheet/fpcalc_stat.h"
#include "platform/sheet/fpcalc_values.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"

namespace fpcalc_refs {

using fpcalc::CompareText;
using fpcalc::HasWild;
using fpcalc::TextNumber;
using fpcalc::WildMatch;

TCriterion Criterion(const TVal& AValue) {
  TCriterion c;
  if (AValue.Kind != TVal::vText) {
    c.Value = AValue;
    return c;
  }
  AnsiString s = AValue.S;
  static const std::pair<const char*, int> ops[] = {{"<>", 1}, {"<=", 3}, {">=", 5}, {"<", 2}, {">", 4}, {"=", 0}};
  for (const auto& [text, op] : ops)
    if (s.rfind(text, 0) == 0) {
      c.Op = op;
      s.erase(0, std::strlen(text));
      break;
    }
  Double x;
  if (TextNumber(s, x))
    c.Value = TVal::Num(x);
  else if (SameText(s, "TRUE") || SameText(s, "FALSE"))
    c.Value = TVal::Bool(SameText(s, "TRUE"));
  else
    c.Value = TVal::Text(s);
  return c;
}

bool Matches(const TCriterion& ACrit, const TVal& AValue) {
  const TVal& want = ACrit.Value;
  if (ACrit.Op <= 1) {
    bool equal;
    if (want.Kind == TVal::vText && want.S.empty())
      equal = AValue.Kind == TVal::vEmpty || (AValue.Kind == TVal::vText && AValue.S.empty());
    else if (want.Kind == TVal::vText)
      equal = AValue.Kind == TVal::vText &&
              (HasWild(want.S) ? WildMatch(want.S, AValue.S) : CompareText(want.S, AValue.S) == 0);
    else if (want.Kind == TVal::vNumber) {
      // (A text of the number is equal to it, yet not "<>" unequal: "=12"
      // and "<>12" both meet the text "12", as Gnumeric takes them.)
      Double x;
      equal = (AValue.Kind == TVal::vNumber && AValue.N == want.N) ||
              (ACrit.Op == 0 && AValue.Kind == TVal::vText && TextNumber(AValue.S, x) && x == want.N);
    } else if (want.Kind == TVal::vBool)
      equal = AValue.Kind == TVal::vBool && AValue.N == want.N;
    else if (want.Kind == TVal::vError)
      equal = AValue.Kind == TVal::vError && AValue.E == want.E;
    else
      equal = AValue.Kind == TVal::vEmpty;
    return ACrit.Op == 0 ? equal : !equal;
  }
  // Orders compare numbers with numbers, texts with texts, truth values
  // with truth values (">FALSE" meets TRUE), as Gnumeric takes them.
  const bool numbers = (want.Kind == TVal::vNumber && AValue.Kind == TVal::vNumber) ||
                       (want.Kind == TVal::vBool && AValue.Kind == TVal::vBool);
  const bool texts = want.Kind == TVal::vText && AValue.Kind == TVal::vText;
  if (!numbers && !texts) return false;
  const int c = numbers ? (AValue.N < want.N ? -1 : AValue.N > want.N ? 1 : 0) : CompareText(AValue.S, want.S);
  switch (ACrit.Op) {
    case 2:
      return c < 0;
    case 3:
      return c <= 0;
    case 4:
      return c > 0;
    default:
      return c >= 0;
  }
}

bool ArrayConstant(std::string_view AExtra, std::size_t& APos, TVal& AOut) {
  std::size_t pos = APos;
  auto need = [&](std::size_t ACount) { return pos + ACount <= AExtra.size(); };
  auto byte = [&]() { return static_cast<Byte>(AExtra[pos++]); };
  if (!need(3)) return false;
  const LongWord cols = LongWord(byte()) + 1;
  const LongWord lo = byte();
  const LongWord rows = (lo | (LongWord(byte()) << 8)) + 1;
  auto matrix = std::make_shared<fpcalc_array::TMatrix>();
  matrix->Rows = matrix->HeadRows = rows;
  matrix->Cols = cols;
  for (LongWord i = 0; i < rows * cols; ++i) {
    if (!need(1)) return false;
    const Byte kind = byte();
    if (kind == 0x02) {  // a text: its UTF-16 code units
      if (!need(3)) return false;
      const std::size_t length = byte();
      const std::size_t units = length | (std::size_t(byte()) << 8);
      byte();
      if (!need(units * 2)) return false;
      std::u16string text;
      for (std::size_t k = 0; k < units; ++k) {
        const Byte low = byte();
        text += static_cast<char16_t>(low | (byte() << 8));
      }
      matrix->Head.push_back(TVal::Text(Utf16ToUtf8(text)));
      continue;
    }
    if (!need(8)) return false;
    const char* value = AExtra.data() + pos;
    pos += 8;
    if (kind == 0x01) {
      Double x;
      std::memcpy(&x, value, 8);
      matrix->Head.push_back(TVal::Num(x));
    } else if (kind == 0x04) {
      matrix->Head.push_back(TVal::Bool(value[0] != 0));
    } else if (kind == 0x10) {
      TsErrorValue e = errArgError;
      for (const auto& entry : fpsheet_io::kErrorCodes)
        if (entry[0][0] == value[0]) e = ErrorValueFromText(entry[1]);
      matrix->Head.push_back(TVal::Err(e));
    } else {
      matrix->Head.emplace_back();
    }
  }
  matrix->Tail.assign(cols, TVal());
  AOut = TVal();
  AOut.Kind = TVal::vArray;
  AOut.Constant = true;
  AOut.Array = std::move(matrix);
  APos = pos;
  return true;
}

TVal IndexOfArray(const fpcalc_array::TMatrix& AArray, Double ARow, Double ACol, bool AColGiven) {
  if (!AColGiven && AArray.Rows == 1) {
    ACol = ARow;
    ARow = 1;
  } else if (!AColGiven && AArray.Cols == 1) {
    ACol = 1;
  }
  if (ARow < 0 || ACol < 0 || ARow > AArray.Rows || ACol > AArray.Cols) return TVal::Err(errIllegalRef);
  if (ARow >= 1 && ACol >= 1) return AArray.At(LongWord(ARow) - 1, LongWord(ACol) - 1);
  // A whole row or column (0): those values, an array.
  const LongWord rows = ARow >= 1 ? 1 : AArray.Rows, cols = ACol >= 1 ? 1 : AArray.Cols;
  std::vector<TVal> values;
  for (LongWord r = 0; r < rows; ++r)
    for (LongWord c = 0; c < cols; ++c)
      values.push_back(AArray.At(ARow >= 1 ? LongWord(ARow) - 1 : r, ACol >= 1 ? LongWord(ACol) - 1 : c));
  return fpcalc_stat::ArrayValue(rows, cols, std::move(values));
}

TArrayUse ArrayUse(const std::string& AName) {
  static const std::set<std::string> kTaken = {
      "SUM",         "AVERAGE",    "MIN",       "MAX",        "COUNT",       "COUNTA",     "PRODUCT",    "SUMSQ",
      "LARGE",       "SMALL",      "MEDIAN",    "STDEV",      "STDEVP",      "VAR",        "VARP",       "GEOMEAN",
      "HARMEAN",     "DEVSQ",      "AVEDEV",    "MODE",       "KURT",        "SKEW",       "PERCENTILE", "QUARTILE",
      "INDEX",       "ROWS",       "COLUMNS",   "SUMPRODUCT", "ISERROR",     "ISERR",      "ISNA",       "ISNUMBER",
      "ISTEXT",      "ISBLANK",    "ISLOGICAL", "ISNONTEXT",  "ISREF",       "ERROR.TYPE", "N",          "T",
      "VLOOKUP",     "HLOOKUP",    "MATCH",     "AND",        "OR",          "XOR",        "CHOOSE",     "IF",
      "SUMIF",       "COUNTIF",    "AVERAGEIF", "SUMIFS",     "CONCATENATE", "CONCAT",     "TEXTJOIN",   "COUNTIFS",
      "MAXA",        "MINA",       "AVERAGEA",  "COUNTBLANK", "SUBTOTAL",    "RANK",       "RANK.AVG",   "RANK.EQ",
      "NETWORKDAYS", "AVERAGEIFS", "MAXIFS",    "MINIFS",     "LOOKUP"};
  // Those that take a range's cells, not (yet) an array's values.
  static const std::set<std::string> kRanges = {"AREAS"};
  if (ArrayError(AName) != errOK) return TArrayUse::Error;
  return kTaken.count(AName) ? TArrayUse::Taken : kRanges.count(AName) ? TArrayUse::Refused : TArrayUse::First;
}

TsErrorValue ArrayError(const std::string& AName) {
  return AName == "ROW" || AName == "COLUMN" ? errWrongType : AName == "OFFSET" ? errIllegalRef : errOK;
}

TVal IfAggregateOfArray(int AKind, const fpcalc_array::TMatrix& ARange, const TCriterion& ACrit,
                        const fpcalc_array::TMatrix* ATarget) {
  Double sum = 0, count = 0;
  for (LongWord r = 0; r < ARange.Rows; ++r)
    for (LongWord c = 0; c < ARange.Cols; ++c) {
      if (!Matches(ACrit, ARange.At(r, c))) continue;
      if (AKind == 1) {
        ++count;
        continue;
      }
      const TVal t = ATarget ? ATarget->At(r, c) : ARange.At(r, c);
      if (t.Kind == TVal::vNumber) {
        sum += t.N;
        ++count;
      }
    }
  if (AKind == 1) return TVal::Num(count);
  if (AKind == 0) return TVal::Num(sum);
  return count == 0 ? TVal::Err(errDivideByZero) : TVal::Num(sum / count);
}

int CountIfsOfArrays(const std::vector<TVal>& AArgs, const std::function<TVal(const TVal&)>& AScalar, TVal& AOut) {
  std::size_t arrays = 0;
  for (std::size_t i = 0; i < AArgs.size(); i += 2) arrays += AArgs[i].Kind == TVal::vArray;
  if (arrays == 0) return 0;
  if (arrays * 2 != AArgs.size()) return AOut = TVal::Err(errWrongType), 1;  // (some arrays, some ranges)
  std::vector<TCriterion> tests;
  for (std::size_t i = 0; i < AArgs.size(); i += 2) {
    const TVal crit = AScalar(AArgs[i + 1]);
    if (crit.IsErr()) return AOut = crit, 1;
    const fpcalc_array::TMatrix& m = *AArgs[i].Array;
    if (m.Rows != AArgs[0].Array->Rows || m.Cols != AArgs[0].Array->Cols) return AOut = TVal::Err(errWrongType), 1;
    tests.push_back(Criterion(crit));
  }
  Double count = 0;
  for (LongWord r = 0; r < AArgs[0].Array->Rows; ++r)
    for (LongWord c = 0; c < AArgs[0].Array->Cols; ++c) {
      bool meets = true;
      for (std::size_t k = 0; k < tests.size() && meets; ++k) meets = Matches(tests[k], AArgs[2 * k].Array->At(r, c));
      count += meets;
    }
  AOut = TVal::Num(count);
  return 1;
}

TVal SheetsReference(TsWorkbook& ABook, Word AFrom, Word ATo, const TArea& ACells) {
  const Integer count = ABook.GetWorksheetCount();
  if (AFrom >= count || ATo >= count) return TVal::Err(errIllegalRef);
  const Word first = std::min(AFrom, ATo), last = std::max(AFrom, ATo);
  TArea area = ACells;
  area.Sheet = ABook.GetWorksheetByIndex(first);
  TVal v = TVal::Area(area);
  for (Word i = first + 1; i <= last; ++i) {
    area.Sheet = ABook.GetWorksheetByIndex(i);
    v.More.push_back(area);
  }
  v.Sheets = last > first;
  return v;
}

TUnionUse UnionUse(const std::string& AName, const TVal& AArg, TsErrorValue& AError) {
  // The functions of lists take the cells of each area.
  static const std::set<std::string> kCells = {"SUM",      "AVERAGE", "MIN",   "MAX",    "COUNT", "COUNTA",
                                               "SUBTOTAL", "MEDIAN",  "STDEV", "STDEVP", "VAR",   "VARP",
                                               "AGGREGATE"};
  // Over several worksheets, more of them.
  static const std::set<std::string> kSheetCells = {"PRODUCT", "SUMSQ", "AVERAGEA", "MAXA",     "MINA", "LARGE",
                                                    "SMALL",   "RANK",  "RANK.EQ",  "RANK.AVG", "MODE", "GEOMEAN",
                                                    "HARMEAN", "DEVSQ", "AVEDEV",   "KURT",     "SKEW"};
  static const std::set<std::string> kCriteria = {"SUMIF",      "COUNTIF", "AVERAGEIF", "SUMIFS",    "COUNTIFS",
                                                  "AVERAGEIFS", "MAXIFS",  "MINIFS",    "COUNTBLANK"};
  static const std::set<std::string> kValue = {"ISERROR",   "ISERR",     "ISNA",  "ISNUMBER", "ISTEXT", "ISBLANK",
                                               "ISLOGICAL", "ISNONTEXT", "ISREF", "N",        "T",      "ERROR.TYPE",
                                               "IFERROR",   "IFNA",      "ROWS",  "COLUMNS"};
  if (kCells.count(AName) || kCriteria.count(AName) || (AArg.Sheets && kSheetCells.count(AName)))
    return kCriteria.count(AName) ? TUnionUse::Criteria : TUnionUse::Cells;
  // (ROWS and COLUMNS of a union, which has no one size, are #VALUE!.)
  if (kValue.count(AName) && (AArg.Sheets || (AName != "ROWS" && AName != "COLUMNS"))) return TUnionUse::Value;
  if (AArg.Sheets) {
    AError = errWrongType;
    return TUnionUse::Refused;
  }
  // A lookup finds nothing in a union, and INDEX has no area to index.
  AError = AName == "VLOOKUP" || AName == "HLOOKUP" || AName == "MATCH" ? errArgError
           : AName == "INDEX"                                           ? errIllegalRef
                                                                        : errWrongType;
  return TUnionUse::Refused;
}

TUnionUse UnionUseAt(const std::string& AName, std::size_t AIndex, const TVal& AArg, TsErrorValue& AError) {
  // Those of any number of arguments, from the first that may be a list.
  static const std::map<std::string, std::size_t> kUnionSpread = {
      {"SUM", 0},     {"AVERAGE", 0},  {"MIN", 0},        {"MAX", 0},         {"COUNT", 0}, {"COUNTA", 0},
      {"MEDIAN", 0},  {"STDEV", 0},    {"STDEVP", 0},     {"VAR", 0},         {"VARP", 0},  {"PRODUCT", 0},
      {"SUMSQ", 0},   {"AVERAGEA", 0}, {"MAXA", 0},       {"MINA", 0},        {"MODE", 0},  {"GEOMEAN", 0},
      {"HARMEAN", 0}, {"DEVSQ", 0},    {"AVEDEV", 0},     {"KURT", 0},        {"SKEW", 0},  {"STDEVA", 0},
      {"STDEVPA", 0}, {"VARA", 0},     {"VARPA", 0},      {"GCD", 0},         {"LCM", 0},   {"AND", 0},
      {"OR", 0},      {"XOR", 0},      {"CONCAT", 0},     {"CONCATENATE", 0}, {"IMSUM", 0}, {"IMPRODUCT", 0},
      {"NPV", 1},     {"TEXTJOIN", 2}, {"MULTINOMIAL", 0}};
  static const std::set<std::string> kUnionKept = {"INDEX",  "AREAS",  "COUNTBLANK", "SUMIFS",    "AVERAGEIFS",
                                                   "MAXIFS", "MINIFS", "SUBTOTAL",   "AGGREGATE", "TYPE"};
  if (AArg.Sheets) return UnionUse(AName, AArg, AError);
  if (const auto it = kUnionSpread.find(AName); it != kUnionSpread.end() && AIndex >= it->second)
    return TUnionUse::Spread;
  if (kUnionKept.count(AName) ||
      (UnionUse(AName, AArg, AError) == TUnionUse::Value && AName != "ROWS" && AName != "COLUMNS"))
    return UnionUse(AName, AArg, AError);
  return TUnionUse::Members;
}

TVal RowsOrColumnsOf(const TArea& AArea, bool ARows) {
  const LongWord first = ARows ? AArea.R1 : AArea.C1, count = ARows ? AArea.Rows() : AArea.Cols();
  if (count == 1 || count > 1000000) return TVal::Num(Double(first) + 1);
  std::vector<TVal> numbers;
  for (LongWord i = 0; i < count; ++i) numbers.push_back(TVal::Num(Double(first + i) + 1));
  return fpcalc_stat::ArrayValue(ARows ? count : 1, ARows ? 1 : count, std::move(numbers));
}

TVal MembersOfUnion(const TVal& AUnion, const std::function<TVal(const TVal&)>& AScalar) {
  auto matrix = std::make_shared<fpcalc_array::TMatrix>();
  for (const TArea& area : AUnion.Areas()) matrix->Head.push_back(AScalar(TVal::Area(area)));
  matrix->Rows = matrix->HeadRows = LongWord(matrix->Head.size());
  matrix->Tail.assign(1, TVal());
  matrix->Union = true;
  TVal v;
  v.Kind = TVal::vArray;
  v.Constant = true;
  v.Array = std::move(matrix);
  return v;
}

void TakeUnions(const std::string& AName, std::vector<TVal>& AArgs, const std::function<TVal(const TVal&)>& AScalar) {
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    if (TsErrorValue e = errOK; !AArgs[i].IsUnion() || AArgs[i].Sheets) {
    } else if (const TUnionUse use = UnionUseAt(AName, i, AArgs[i], e); use == TUnionUse::Spread) {
      const std::vector<TArea> areas = AArgs[i].Areas();
      AArgs.erase(AArgs.begin() + std::ptrdiff_t(i));
      AArgs.insert(AArgs.begin() + std::ptrdiff_t(i), areas.size(), TVal());
      for (std::size_t k = 0; k < areas.size(); ++k) AArgs[i + k] = TVal::Area(areas[k]);
      i += areas.size() - 1;
    } else if (use == TUnionUse::Members) {
      AArgs[i] = MembersOfUnion(AArgs[i], AScalar);
    }
  }
}

// A text's reference: the sheet part first, then A1 or R1C1.
bool RefOfText(const AnsiString& AText, bool AA1, TsWorksheet* AHere, LongWord AHereRow, LongWord AHereCol,
               const std::function<TsWorksheet*(const AnsiString&)>& ASheetNamed, TArea& AArea) {
  std::string_view t = AText;
  AArea.Sheet = AHere;
  const std::size_t bang = t.rfind('!');
  if (bang != std::string_view::npos) {
    std::string_view sheet = t.substr(0, bang);
    AnsiString name;
    if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
      sheet = sheet.substr(1, sheet.size() - 2);
      for (std::size_t i = 0; i < sheet.size(); ++i) {
        name += sheet[i];
        if (sheet[i] == '\'' && i + 1 < sheet.size() && sheet[i + 1] == '\'') ++i;
      }
    } else {
      name = AnsiString(sheet);
    }
    AArea.Sheet = ASheetNamed(name);
    if (!AArea.Sheet) return false;
    t = t.substr(bang + 1);
  }
  if (AA1) {
    // Whole columns ("A:C") and rows ("1:3") too.
    const std::size_t colon = t.find(':');
    auto whole = [&](std::string_view APart, bool ALetters, LongWord& AOut) {
      if (!APart.empty() && APart.front() == '$') APart.remove_prefix(1);
      if (APart.empty() || APart.size() > 7) return false;
      Int64 n = 0;
      for (char c : APart) {
        const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        if (letter != ALetters || (!letter && !std::isdigit(static_cast<unsigned char>(c)))) return false;
        n = ALetters ? n * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1) : n * 10 + (c - '0');
      }
      if (n < 1 || n - 1 > Int64(ALetters ? MaxSheetCol : MaxSheetRow)) return false;
      AOut = LongWord(n - 1);
      return true;
    };
    if (colon != std::string_view::npos) {
      const std::string_view a = t.substr(0, colon), b = t.substr(colon + 1);
      for (const bool letters : {true, false})
        if (whole(a, letters, letters ? AArea.C1 : AArea.R1) && whole(b, letters, letters ? AArea.C2 : AArea.R2)) {
          if (letters) {
            AArea.R1 = 0;
            AArea.R2 = MaxSheetRow;
          } else {
            AArea.C1 = 0;
            AArea.C2 = MaxSheetCol;
          }
          if (AArea.R1 > AArea.R2) std::swap(AArea.R1, AArea.R2);
          if (AArea.C1 > AArea.C2) std::swap(AArea.C1, AArea.C2);
          return true;
        }
    }
    return ParseCellRangeString(t, AArea.R1, AArea.C1, AArea.R2, AArea.C2);
  }
  // R1C1: each part a number, a [shift] from the formula's cell, or nothing (the same).
  auto part = [&](std::string_view& s, char AMark, LongWord AFrom, LongWord AMax, LongWord& AOut) {
    if (s.empty() || std::toupper(static_cast<unsigned char>(s.front())) != AMark) return false;
    s.remove_prefix(1);
    Int64 value = AFrom;
    const bool shift = !s.empty() && s.front() == '[';
    if (shift) s.remove_prefix(1);
    bool negative = false;
    if (shift && !s.empty() && s.front() == '-') {
      negative = true;
      s.remove_prefix(1);
    }
    std::size_t n = 0;
    Int64 k = 0;
    while (n < s.size() && n < 8 && s[n] >= '0' && s[n] <= '9') k = k * 10 + (s[n++] - '0');
    s.remove_prefix(n);
    if (shift) {
      if (n == 0 || s.empty() || s.front() != ']') return false;
      s.remove_prefix(1);
      value = Int64(AFrom) + (negative ? -k : k);
    } else if (n > 0) {
      value = k - 1;
    }
    if (value < 0 || value > Int64(AMax)) return false;
    AOut = LongWord(value);
    return true;
  };
  // A cell, or a whole row ("R2") or column ("C[1]") without the other part.
  bool wholeRow = false, wholeCol = false;
  auto cell = [&](std::string_view& s, LongWord& ARow, LongWord& ACol) {
    const bool row = !s.empty() && std::toupper(static_cast<unsigned char>(s.front())) == 'R';
    if (row && !part(s, 'R', AHereRow, MaxSheetRow, ARow)) return false;
    const bool col = !s.empty() && std::toupper(static_cast<unsigned char>(s.front())) == 'C';
    if (col && !part(s, 'C', AHereCol, MaxSheetCol, ACol)) return false;
    wholeRow = wholeRow || !col;
    wholeCol = wholeCol || !row;
    return row || col;
  };
  if (!cell(t, AArea.R1, AArea.C1)) return false;
  AArea.R2 = AArea.R1;
  AArea.C2 = AArea.C1;
  if (!t.empty() && t.front() == ':') {
    t.remove_prefix(1);
    if (!cell(t, AArea.R2, AArea.C2)) return false;
    if (AArea.R1 > AArea.R2) std::swap(AArea.R1, AArea.R2);
    if (AArea.C1 > AArea.C2) std::swap(AArea.C1, AArea.C2);
  }
  if (wholeRow && wholeCol) return false;
  if (wholeRow) {
    AArea.C1 = 0;
    AArea.C2 = MaxSheetCol;
  }
  if (wholeCol) {
    AArea.R1 = 0;
    AArea.R2 = MaxSheetRow;
  }
  return t.empty();
}

}  // namespace fpcalc_refs
