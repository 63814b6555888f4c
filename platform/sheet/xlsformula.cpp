// Formula tokens of Excel 97-2003, Excel 5 and Excel 2 files, read as texts
// and written from texts.
#include "platform/sheet/xlsformula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/sheetspans.h"

namespace fpsheet_io {

namespace {

using namespace xls_tokens;

// The worksheet functions by their number; Args is their fixed count of
// arguments (-1: a variable count).
struct TXlsFunction {
  Word Id;
  const char* Name;
  int Args;
};
const TXlsFunction kFunctions[] = {
    {0, "COUNT", -1}, {1, "IF", -1}, {2, "ISNA", 1}, {3, "ISERROR", 1}, {4, "SUM", -1}, {5, "AVERAGE", -1},
    {6, "MIN", -1}, {7, "MAX", -1}, {8, "ROW", -1}, {9, "COLUMN", -1}, {10, "NA", 0}, {11, "NPV", -1},
    {12, "STDEV", -1}, {13, "DOLLAR", -1}, {14, "FIXED", -1}, {15, "SIN", 1}, {16, "COS", 1}, {17, "TAN", 1},
    {18, "ATAN", 1}, {19, "PI", 0}, {20, "SQRT", 1}, {21, "EXP", 1}, {22, "LN", 1}, {23, "LOG10", 1}, {24, "ABS", 1},
    {25, "INT", 1}, {26, "SIGN", 1}, {27, "ROUND", 2}, {28, "LOOKUP", -1}, {29, "INDEX", -1}, {30, "REPT", 2},
    {31, "MID", 3}, {32, "LEN", 1}, {33, "VALUE", 1}, {34, "TRUE", 0}, {35, "FALSE", 0}, {36, "AND", -1},
    {37, "OR", -1}, {38, "NOT", 1}, {39, "MOD", 2}, {40, "DCOUNT", 3}, {41, "DSUM", 3}, {42, "DAVERAGE", 3},
    {43, "DMIN", 3}, {44, "DMAX", 3}, {45, "DSTDEV", 3}, {46, "VAR", -1}, {47, "DVAR", 3}, {48, "TEXT", 2},
    {49, "LINEST", -1}, {50, "TREND", -1}, {51, "LOGEST", -1}, {52, "GROWTH", -1}, {56, "PV", -1}, {57, "FV", -1},
    {58, "NPER", -1}, {59, "PMT", -1}, {60, "RATE", -1}, {61, "MIRR", 3}, {62, "IRR", -1}, {63, "RAND", 0},
    {64, "MATCH", -1}, {65, "DATE", 3}, {66, "TIME", 3}, {67, "DAY", 1}, {68, "MONTH", 1}, {69, "YEAR", 1},
    {70, "WEEKDAY", -1}, {71, "HOUR", 1}, {72, "MINUTE", 1}, {73, "SECOND", 1}, {74, "NOW", 0}, {75, "AREAS", 1},
    {76, "ROWS", 1}, {77, "COLUMNS", 1}, {78, "OFFSET", -1}, {82, "SEARCH", -1}, {83, "TRANSPOSE", 1},
    {86, "TYPE", 1}, {97, "ATAN2", 2}, {98, "ASIN", 1}, {99, "ACOS", 1}, {100, "CHOOSE", -1}, {101, "HLOOKUP", -1},
    {102, "VLOOKUP", -1}, {105, "ISREF", 1}, {109, "LOG", -1}, {111, "CHAR", 1}, {112, "LOWER", 1},
    {113, "UPPER", 1}, {114, "PROPER", 1}, {115, "LEFT", -1}, {116, "RIGHT", -1}, {117, "EXACT", 2},
    {118, "TRIM", 1}, {119, "REPLACE", 4}, {120, "SUBSTITUTE", -1}, {121, "CODE", 1}, {124, "FIND", -1},
    {125, "CELL", -1}, {126, "ISERR", 1}, {127, "ISTEXT", 1}, {128, "ISNUMBER", 1}, {129, "ISBLANK", 1},
    {130, "T", 1}, {131, "N", 1}, {140, "DATEVALUE", 1}, {141, "TIMEVALUE", 1}, {142, "SLN", 3}, {143, "SYD", 4},
    {144, "DDB", -1}, {148, "INDIRECT", -1}, {162, "CLEAN", 1}, {163, "MDETERM", 1}, {164, "MINVERSE", 1},
    {165, "MMULT", 2}, {167, "IPMT", -1}, {168, "PPMT", -1}, {169, "COUNTA", -1}, {183, "PRODUCT", -1},
    {184, "FACT", 1}, {189, "DPRODUCT", 3}, {190, "ISNONTEXT", 1}, {193, "STDEVP", -1}, {194, "VARP", -1},
    {195, "DSTDEVP", 3}, {196, "DVARP", 3}, {197, "TRUNC", -1}, {198, "ISLOGICAL", 1}, {199, "DCOUNTA", 3},
    {212, "ROUNDUP", 2}, {213, "ROUNDDOWN", 2}, {216, "RANK", -1}, {219, "ADDRESS", -1}, {220, "DAYS360", -1},
    {221, "TODAY", 0}, {222, "VDB", -1}, {227, "MEDIAN", -1}, {228, "SUMPRODUCT", -1}, {229, "SINH", 1},
    {230, "COSH", 1}, {231, "TANH", 1}, {232, "ASINH", 1}, {233, "ACOSH", 1}, {234, "ATANH", 1}, {235, "DGET", 3},
    {244, "INFO", 1}, {247, "DB", -1}, {252, "FREQUENCY", 2}, {261, "ERROR.TYPE", 1}, {269, "AVEDEV", -1},
    {270, "BETADIST", -1}, {271, "GAMMALN", 1}, {272, "BETAINV", -1}, {273, "BINOMDIST", 4}, {274, "CHIDIST", 2},
    {275, "CHIINV", 2}, {276, "COMBIN", 2}, {277, "CONFIDENCE", 3}, {278, "CRITBINOM", 3}, {279, "EVEN", 1},
    {280, "EXPONDIST", 3}, {281, "FDIST", 3}, {282, "FINV", 3}, {283, "FISHER", 1}, {284, "FISHERINV", 1},
    {285, "FLOOR", 2}, {286, "GAMMADIST", 4}, {287, "GAMMAINV", 3}, {288, "CEILING", 2}, {289, "HYPGEOMDIST", 4},
    {290, "LOGNORMDIST", 3}, {291, "LOGINV", 3}, {292, "NEGBINOMDIST", 3}, {293, "NORMDIST", 4},
    {294, "NORMSDIST", 1}, {295, "NORMINV", 3}, {296, "NORMSINV", 1}, {297, "STANDARDIZE", 3}, {298, "ODD", 1},
    {299, "PERMUT", 2}, {300, "POISSON", 3}, {301, "TDIST", 3}, {302, "WEIBULL", 4}, {303, "SUMXMY2", 2},
    {304, "SUMX2MY2", 2}, {305, "SUMX2PY2", 2}, {306, "CHITEST", 2}, {307, "CORREL", 2}, {308, "COVAR", 2},
    {309, "FORECAST", 3}, {310, "FTEST", 2}, {311, "INTERCEPT", 2}, {312, "PEARSON", 2}, {313, "RSQ", 2},
    {314, "STEYX", 2}, {315, "SLOPE", 2}, {316, "TTEST", 4}, {317, "PROB", -1}, {318, "DEVSQ", -1},
    {319, "GEOMEAN", -1}, {320, "HARMEAN", -1}, {321, "SUMSQ", -1}, {322, "KURT", -1}, {323, "SKEW", -1},
    {324, "ZTEST", -1}, {325, "LARGE", 2}, {326, "SMALL", 2}, {327, "QUARTILE", 2}, {328, "PERCENTILE", 2},
    {329, "PERCENTRANK", -1}, {330, "MODE", -1}, {331, "TRIMMEAN", 2}, {332, "TINV", 2}, {336, "CONCATENATE", -1},
    {337, "POWER", 2}, {342, "RADIANS", 1}, {343, "DEGREES", 1}, {344, "SUBTOTAL", -1}, {345, "SUMIF", -1},
    {346, "COUNTIF", 2}, {347, "COUNTBLANK", 1}, {350, "ISPMT", 4}, {351, "DATEDIF", 3}, {354, "ROMAN", -1},
    {359, "HYPERLINK", -1}, {361, "AVERAGEA", -1}, {362, "MAXA", -1}, {363, "MINA", -1}, {364, "STDEVPA", -1},
    {365, "VARPA", -1}, {366, "STDEVA", -1}, {367, "VARA", -1}
};

// The Analysis ToolPak's functions: Excel 97 files call them as an add-in's.
const char* const kAddInFunctions[] = {
    "ACCRINT",   "ACCRINTM",  "AMORDEGRC",   "AMORLINC",   "BESSELI",    "BESSELJ",     "BESSELK",     "BESSELY",
    "BIN2DEC",   "BIN2HEX",   "BIN2OCT",     "COMPLEX",    "CONVERT",    "COUPDAYBS",   "COUPDAYS",    "COUPDAYSNC",
    "COUPNCD",   "COUPNUM",   "COUPPCD",     "CUMIPMT",    "CUMPRINC",   "DEC2BIN",     "DEC2HEX",     "DEC2OCT",
    "DELTA",     "DISC",      "DOLLARDE",    "DOLLARFR",   "DURATION",   "EDATE",       "EFFECT",      "EOMONTH",
    "ERF",       "ERFC",      "FACTDOUBLE",  "FVSCHEDULE", "GCD",        "GESTEP",      "HEX2BIN",     "HEX2DEC",
    "HEX2OCT",   "IMABS",     "IMAGINARY",   "IMARGUMENT", "IMCONJUGATE", "IMCOS",      "IMDIV",       "IMEXP",
    "IMLN",      "IMLOG10",   "IMLOG2",      "IMPOWER",    "IMPRODUCT",  "IMREAL",      "IMSIN",       "IMSQRT",
    "IMSUB",     "IMSUM",     "INTRATE",     "ISEVEN",     "ISODD",      "LCM",         "MDURATION",   "MROUND",
    "MULTINOMIAL", "NETWORKDAYS", "NOMINAL", "OCT2BIN",    "OCT2DEC",    "OCT2HEX",     "ODDFPRICE",   "ODDFYIELD",
    "ODDLPRICE", "ODDLYIELD", "PRICE",       "PRICEDISC",  "PRICEMAT",   "QUOTIENT",    "RANDBETWEEN", "RECEIVED",
    "SERIESSUM", "SQRTPI",    "TBILLEQ",     "TBILLPRICE", "TBILLYIELD", "WEEKNUM",     "WORKDAY",     "XIRR",
    "XNPV",      "YEARFRAC",  "YIELD",       "YIELDDISC",  "YIELDMAT"};
// Functions later than the file, which it keeps as "_xlfn." names (the
// texts of XLSX files name them without).
const char* const kLaterFunctions[] = {"AVERAGEIF", "AVERAGEIFS", "COUNTIFS", "IFERROR", "SUMIFS"};
constexpr std::string_view kLaterPrefix = "_xlfn.";
// The functions of the versions of Excel after 2007, as a formula's text
// gives them.  Every file keeps them under the prefix "_xlfn." (those of
// kWorksheetPrefixed under "_xlfn._xlws."): XLSX files too, whose own
// list of functions ends with those of Excel 2007.
const char* const kExcelLaterFunctions[] = {
    "ACOT", "ACOTH", "AGGREGATE", "ARABIC", "ARRAYTOTEXT", "BASE", "BETA.DIST", "BETA.INV", "BINOM.DIST",
    "BINOM.DIST.RANGE", "BINOM.INV", "BITAND", "BITLSHIFT", "BITOR", "BITRSHIFT", "BITXOR", "BYCOL", "BYROW",
    "CEILING.MATH", "CEILING.PRECISE", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST",
    "CHOOSECOLS", "CHOOSEROWS", "COMBINA", "CONCAT", "CONFIDENCE.NORM", "CONFIDENCE.T", "COT", "COTH", "COVARIANCE.P",
    "COVARIANCE.S", "CSC", "CSCH", "DAYS", "DECIMAL", "DROP", "ERF.PRECISE", "ERFC.PRECISE", "EXPAND", "EXPON.DIST",
    "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT", "F.TEST", "FIELDVALUE", "FILTER", "FILTERXML", "FLOOR.MATH",
    "FLOOR.PRECISE", "FORECAST.ETS", "FORECAST.ETS.CONFINT", "FORECAST.ETS.SEASONALITY", "FORECAST.ETS.STAT",
    "FORECAST.LINEAR", "FORMULATEXT", "GAMMA", "GAMMA.DIST", "GAMMA.INV", "GAMMALN.PRECISE", "GAUSS", "GROUPBY",
    "HSTACK", "HYPGEOM.DIST", "IFNA", "IFS", "IMAGE", "IMCOSH", "IMCOT", "IMCSC", "IMCSCH", "IMSEC", "IMSECH", "IMSINH",
    "IMTAN",
    "ISFORMULA", "ISO.CEILING", "ISOMITTED", "ISOWEEKNUM", "LAMBDA", "LET", "LOGNORM.DIST", "LOGNORM.INV", "MAKEARRAY",
    "MAP", "MAXIFS", "MINIFS", "MODE.MULT", "MODE.SNGL", "MUNIT", "NEGBINOM.DIST", "NETWORKDAYS.INTL", "NORM.DIST",
    "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "NUMBERVALUE", "PDURATION", "PERCENTILE.EXC", "PERCENTILE.INC",
    "PERCENTRANK.EXC", "PERCENTRANK.INC", "PERCENTOF", "PERMUTATIONA", "PHI", "PIVOTBY", "POISSON.DIST", "PY",
    "QUARTILE.EXC", "QUARTILE.INC", "RANDARRAY", "RANK.AVG", "RANK.EQ", "REDUCE", "REGEXEXTRACT", "REGEXREPLACE",
    "REGEXTEST", "RRI", "SCAN", "SEC", "SECH", "SEQUENCE", "SHEET", "SHEETS", "SINGLE", "SKEW.P", "SORT", "SORTBY",
    "STDEV.P", "STDEV.S", "SWITCH", "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T", "T.TEST", "TAKE",
    "TEXTAFTER", "TEXTBEFORE", "TEXTJOIN", "TEXTSPLIT", "TOCOL", "TOROW", "TRIMRANGE", "UNICHAR", "UNICODE", "UNIQUE",
    "VALUETOTEXT", "VAR.P", "VAR.S", "VSTACK", "WEBSERVICE", "WEIBULL.DIST", "WORKDAY.INTL", "WRAPCOLS", "WRAPROWS",
    "XLOOKUP", "XMATCH", "XOR", "Z.TEST"};
const char* const kWorksheetPrefixed[] = {"FILTER", "PY", "SORT"};
// The later functions OpenFormula's own list lacks, which ODS files name
// "COM.MICROSOFT.NAME" (those it has, IFNA, XOR, DAYS..., by their names).
const char* const kOdsMicrosoftNamed[] = {
    "BETA.DIST", "BETA.INV", "BINOM.DIST", "BINOM.INV", "BYCOL", "BYROW", "CEILING.MATH", "CEILING.PRECISE",
    "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST", "CHOOSECOLS", "CHOOSEROWS", "CONCAT",
    "CONFIDENCE.NORM", "CONFIDENCE.T", "COVARIANCE.P", "COVARIANCE.S", "ERF.PRECISE", "ERFC.PRECISE", "EXPON.DIST",
    "F.DIST.RT", "F.INV.RT", "F.TEST", "FILTER", "FLOOR.MATH", "FLOOR.PRECISE", "FORECAST.LINEAR", "GAMMA.DIST",
    "GAMMA.INV", "GAMMALN.PRECISE", "HSTACK", "HYPGEOM.DIST", "IFS", "ISO.CEILING", "LAMBDA", "LET", "LOGNORM.DIST",
    "LOGNORM.INV", "MAKEARRAY", "MAP", "MAXIFS", "MINIFS", "MODE.MULT", "MODE.SNGL", "NEGBINOM.DIST",
    "NETWORKDAYS.INTL", "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "PERCENTILE.EXC", "PERCENTILE.INC",
    "PERCENTRANK.EXC", "PERCENTRANK.INC", "POISSON.DIST", "QUARTILE.EXC", "QUARTILE.INC", "RANDARRAY", "RANK.AVG",
    "RANK.EQ", "REDUCE", "SCAN", "SEQUENCE", "SORT", "SORTBY", "STDEV.P", "STDEV.S", "SWITCH", "T.DIST", "T.DIST.2T",
    "T.DIST.RT", "T.INV", "T.INV.2T", "T.TEST", "TEXTJOIN", "TOCOL", "TOROW", "UNIQUE", "VAR.P", "VAR.S", "VSTACK",
    "WEIBULL.DIST", "WORKDAY.INTL", "WRAPCOLS", "WRAPROWS", "XLOOKUP", "XMATCH"};
// Later functions the files name without a prefix.
const char* const kLaterUnprefixed[] = {"ECMA.CEILING"};
constexpr std::string_view kWorksheetPrefix = "_xlws.";

// (Compared letter by letter: formula texts of whole workbooks pass here.)
bool InList(std::string_view AName, const char* const* AFirst, const char* const* ALast) {
  for (; AFirst != ALast; ++AFirst) {
    const std::string_view entry(*AFirst);
    if (entry.size() == AName.size() &&
        std::equal(entry.begin(), entry.end(), AName.begin(), [](char A, char B) {
          return std::toupper(static_cast<unsigned char>(A)) == std::toupper(static_cast<unsigned char>(B));
        }))
      return true;
  }
  return false;
}
bool IsExcel2007Function(std::string_view AName) {
  return InList(AName, std::begin(kLaterFunctions), std::end(kLaterFunctions));
}
bool IsAfterExcel2007Function(std::string_view AName) {
  return InList(AName, std::begin(kExcelLaterFunctions), std::end(kExcelLaterFunctions));
}
bool StartsWithText(std::string_view AText, std::string_view APrefix) {
  return AText.size() > APrefix.size() && SameText(AnsiString(AText.substr(0, APrefix.size())), AnsiString(APrefix));
}
// A later function's name under its prefix ("STDEV.S": "_xlfn.STDEV.S").
AnsiString PrefixedLater(std::string_view AName) {
  const bool worksheet = InList(AName, std::begin(kWorksheetPrefixed), std::end(kWorksheetPrefixed));
  return AnsiString(kLaterPrefix) + (worksheet ? AnsiString(kWorksheetPrefix) : AnsiString()) +
         UpperCase(AnsiString(AName));
}

// A later or add-in function (called through a name) given no argument,
// where each of them but these takes one at least: Gnumeric writes some
// (SUMIFS, COUNTIFS, AVERAGEIF, AVERAGEIFS) to XLS files so, its
// arguments lost.
bool WithoutItsArguments(std::string_view AName, std::size_t AArgs) {
  static const char* const kTakingNone[] = {"RANDARRAY", "SHEET", "SHEETS"};
  if (AArgs > 0) return false;
  const AnsiString bare = UpperCase(FunctionWithoutPrefix(AName));
  if (InList(bare, std::begin(kTakingNone), std::end(kTakingNone))) return false;
  return IsExcel2007Function(bare) || IsAfterExcel2007Function(bare) ||
         InList(bare, std::begin(kAddInFunctions), std::end(kAddInFunctions));
}

const TXlsFunction* FunctionById(Word AId) {
  for (const TXlsFunction& f : kFunctions)
    if (f.Id == AId) return &f;
  return nullptr;
}

const TXlsFunction* FunctionByName(std::string_view AName) {
  for (const TXlsFunction& f : kFunctions)
    if (SameText(AnsiString(AName), f.Name)) return &f;
  return nullptr;
}

}  // namespace

const char* const kErrorCodes[7][2] = {{"\x00", "#NULL!"}, {"\x07", "#DIV/0!"}, {"\x0F", "#VALUE!"}, {"\x17", "#REF!"},
                                      {"\x1D", "#NAME?"}, {"\x24", "#NUM!"},   {"\x2A", "#N/A"}};

namespace {

const char* const kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};

// A text as a formula writes it, in quotes with its quotes doubled.
AnsiString Quoted(const AnsiString& AText) {
  AnsiString q = "\"";
  for (char c : AText) q += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
  return q + "\"";
}

// --- Reading --------------------------------------------------------------------------------

// A reference's text from its row and its column field of Excel 97 (the
// column with the relative flags: 0x4000 the column's, 0x8000 the row's).
AnsiString RefText(LongWord ARow, Word ACol) {
  AnsiString s;
  if (!(ACol & 0x4000)) s += '$';
  s += GetColString(ACol & 0x3FFF);
  if (!(ACol & 0x8000)) s += '$';
  s += std::to_string(ARow + 1);
  return s;
}

// A range's text; one over all the rows (ALastRow, both rows absolute) is a
// whole column ("A:B"), one over all the columns (ALastCol) a whole row ("1:2").
AnsiString AreaText(LongWord ARow1, LongWord ARow2, Word ACol1, Word ACol2, LongWord ALastRow, Word ALastCol = 0xFF) {
  const bool rowsAbs = !(ACol1 & 0x8000) && !(ACol2 & 0x8000), colsAbs = !(ACol1 & 0x4000) && !(ACol2 & 0x4000);
  auto col = [](Word C) { return AnsiString(C & 0x4000 ? "" : "$") + GetColString(C & 0x3FFF); };
  auto row = [](LongWord R, Word C) { return AnsiString(C & 0x8000 ? "" : "$") + std::to_string(R + 1); };
  if (ARow1 == 0 && ARow2 == ALastRow && rowsAbs) return col(ACol1) + ":" + col(ACol2);
  if ((ACol1 & 0x3FFF) == 0 && (ACol2 & 0x3FFF) == ALastCol && colsAbs) return row(ARow1, ACol1) + ":" + row(ARow2, ACol2);
  return RefText(ARow1, ACol1) + ":" + RefText(ARow2, ACol2);
}

// The name a file gives a function, and back.
// (A name under the prefix of a function no list here has keeps it, so
// that it goes back to the files as it came.)
// (Gnumeric's XLS files name FILTER and SORT "_XLWS.FILTER".)
AnsiString NameOfFunction(std::string_view AName) {
  std::string_view bare = AName;
  // Gnumeric's XLSX files name so the functions Excel 2007 lacks ("_xlfngnumeric.IFNA").
  static constexpr std::string_view kGnumericPrefix = "_xlfngnumeric.";
  if (StartsWithText(bare, kGnumericPrefix)) {
    const AnsiString name(bare.substr(kGnumericPrefix.size()));
    if (IsKnownFunction(name) && FunctionWithoutPrefix(name) == name) return UpperCase(name);
  }
  if (StartsWithText(bare, kLaterPrefix)) bare.remove_prefix(kLaterPrefix.size());
  if (StartsWithText(bare, kWorksheetPrefix)) bare.remove_prefix(kWorksheetPrefix.size());
  if (bare.size() != AName.size() && (IsExcel2007Function(bare) || IsAfterExcel2007Function(bare)))
    return UpperCase(AnsiString(bare));
  return AnsiString(AName);
}

class TFormulaReader {
 public:
  TFormulaReader(std::string_view ATokens, const TXlsFormulaSource& ASource, const TXlsTokenForm& AForm)
      : FTokens(ATokens),
        FSource(ASource),
        FForm(AForm),
        FOld(AForm.Biff < 8),
        FOldest(AForm.Biff < 4),
        FCalc(AForm.Biff == kCalcTokenForm) {}

  bool Read(AnsiString& AText) {
    const auto* p = reinterpret_cast<const unsigned char*>(FTokens.data());
    const std::size_t n = FTokens.size();
    while (FPos < n) {
      const Byte t = p[FPos++];
      if (t >= tAdd && t <= tRange) {
        const bool unionFirst = FUnionAt > 0 && FUnionAt + 1 == FStack.size();
        AnsiString a, b;
        if (!Pop(b) || !Pop(a)) return false;
        // A union is an argument of its own: in parentheses, which a
        // parenthesis token after it does not double.
        if (t == tUnion) {
          if (unionFirst) a = a.substr(1, a.size() - 2);
          FStack.push_back("(" + a + "," + b + ")");
          FUnionAt = FStack.size();
          continue;
        }
        FStack.push_back(a + kBinary[t - tAdd] + b);
        continue;
      }
      if (t < 0x20) {
        if (!Simple(t)) return false;
        continue;
      }
      if (t >= 0x80 || !Operand(t)) return false;
    }
    if (FStack.size() != 1) return false;
    AText = FStack[0];
    return true;
  }

 private:
  bool Need(std::size_t ACount) const { return FPos + ACount <= FTokens.size(); }
  Byte U8(std::size_t AAt) const { return static_cast<Byte>(FTokens[AAt]); }
  Word U16(std::size_t AAt) const { return static_cast<Word>(U8(AAt) | (U8(AAt + 1) << 8)); }
  LongWord U32(std::size_t AAt) const { return U16(AAt) | (LongWord(U16(AAt + 2)) << 16); }
  bool Pop(AnsiString& AOut) {
    if (FStack.empty()) return false;
    if (FUnionAt == FStack.size()) FUnionAt = 0;
    AOut = std::move(FStack.back());
    FStack.pop_back();
    return true;
  }
  // The call of AName with the AArgs texts on top of the stack.
  bool Call(const AnsiString& AName, std::size_t AArgs) {
    if (FStack.size() < AArgs) return false;
    std::vector<AnsiString> args(FStack.end() - static_cast<std::ptrdiff_t>(AArgs), FStack.end());
    FStack.resize(FStack.size() - AArgs);
    AnsiString name = AName;
    if (!FCalc) GnumericCall(name, args);
    AnsiString s = name + "(";
    for (std::size_t k = 0; k < args.size(); ++k) s += (k ? "," : "") + args[k];
    FStack.push_back(s + ")");
    return true;
  }
  // Gnumeric writes some of Excel's later functions to XLS files as calls
  // of its own ("BINOM.INV(10,0.5,0.3)" as "R.QBINOM(0.3,10,0.5)",
  // "CHISQ.DIST(2,3,FALSE)" as "R.DCHISQ(2,3)"): read as Excel's.
  static void GnumericCall(AnsiString& AName, std::vector<AnsiString>& AArgs) {
    static const struct {
      const char* Gnumeric;
      std::size_t Args;
      const char* Excel;
      bool FirstLast;          // its first argument goes last
      const char* Cumulative;  // an argument added at the end (nullptr: none)
    } kCalls[] = {
        {"R.QBINOM", 3, "BINOM.INV", true, nullptr},       {"R.QCHISQ", 2, "CHISQ.INV", false, nullptr},
        {"R.QF", 3, "F.INV", false, nullptr},              {"R.QT", 2, "T.INV", false, nullptr},
        {"R.PCHISQ", 2, "CHISQ.DIST", false, "TRUE"},      {"R.DCHISQ", 2, "CHISQ.DIST", false, "FALSE"},
        {"R.PF", 3, "F.DIST", false, "TRUE"},              {"R.DF", 3, "F.DIST", false, "FALSE"},
        {"R.PLNORM", 3, "LOGNORM.DIST", false, "TRUE"},    {"R.DLNORM", 3, "LOGNORM.DIST", false, "FALSE"},
        {"R.PNBINOM", 3, "NEGBINOM.DIST", false, "TRUE"},  {"R.DNBINOM", 3, "NEGBINOM.DIST", false, "FALSE"},
    };
    for (const auto& c : kCalls) {
      if (AArgs.size() != c.Args || !SameText(AName, c.Gnumeric)) continue;
      AName = c.Excel;
      if (c.FirstLast) std::rotate(AArgs.begin(), AArgs.begin() + 1, AArgs.end());
      if (c.Cumulative) AArgs.emplace_back(c.Cumulative);
      return;
    }
  }
  Word LastRow() const { return FOld ? 0x3FFF : 0xFFFF; }

  // A cell reference at AAt (row, then column) as the row and column fields
  // of Excel 97, whose column keeps the relative flags that older files
  // keep in the row; ARelative: offsets from the formula's cell (shared
  // formulas).
  void RefAt(std::size_t AAt, bool ARelative, Word& ARow, Word& ACol) const {
    Word row, col;
    if (!FOld) {
      row = U16(AAt);
      col = U16(AAt + 2);
    } else {
      const Word r = U16(AAt);
      row = r & 0x3FFF;
      col = static_cast<Word>(U8(AAt + 2) | (r & 0xC000));
    }
    if (ARelative) {
      if (col & 0x8000)
        row = static_cast<Word>((FSource.Row + (FOld ? ((row ^ 0x2000) - 0x2000) : static_cast<int16_t>(row))) &
                                LastRow());
      if (col & 0x4000)
        col = static_cast<Word>((col & 0xFF00) | ((FSource.Col + static_cast<int8_t>(col & 0xFF)) & 0xFF));
    }
    ARow = row;
    ACol = col & 0xC0FF;
  }
  AnsiString Ref(std::size_t AAt, bool ARelative, const AnsiString& ASheet = {}) const {
    if (FCalc) {
      LongWord row = U32(AAt);
      Word col = U16(AAt + 4);
      LongWord row2 = row, c = col & 0x3FFF, c2 = c;
      if (!Shift(row, c, col)) return "#REF!";
      row2 = row;
      c2 = c;
      if (FSource.MoveRef && !FSource.MoveRef(ASheet, false, row, row2, c, c2)) return "#REF!";
      if (FSource.Patch) {
        PutU32(AAt, row);
        PutU16(AAt + 4, static_cast<Word>((col & 0xC000) | c));
      }
      return RefText(row, static_cast<Word>((col & 0xC000) | c));
    }
    Word row, col;
    RefAt(AAt, ARelative, row, col);
    return RefText(row, col);
  }
  // The calculator's form: a moved reference written into the patched copy
  // of the tokens (TXlsFormulaSource::Patch).
  void PutU16(std::size_t AAt, Word AValue) const {
    (*FSource.Patch)[AAt] = static_cast<char>(AValue & 0xFF);
    (*FSource.Patch)[AAt + 1] = static_cast<char>(AValue >> 8);
  }
  void PutU32(std::size_t AAt, LongWord AValue) const {
    PutU16(AAt, static_cast<Word>(AValue & 0xFFFF));
    PutU16(AAt + 2, static_cast<Word>(AValue >> 16));
  }
  // A reference token at AAt whose cells are gone: its error form.
  void PatchGone(std::size_t AAt, const AnsiString& AText) const {
    if (!FSource.Patch || AText != "#REF!") return;
    const Byte t = U8(AAt), kind = t & 0x1F;
    const Byte gone = kind == tRef ? tRefErr : kind == tArea ? tAreaErr : kind == tRef3d ? tRefErr3d : tAreaErr3d;
    (*FSource.Patch)[AAt] = static_cast<char>((t & 0x60) | gone);
  }
  // The calculator's form: a reference's row and column (AFlags: its
  // column field with the relative flags) moved as a copy of the formula
  // moves them; false when that is off the worksheet.
  bool Shift(LongWord& ARow, LongWord& ACol, Word AFlags) const {
    if ((AFlags & 0x8000) && FSource.ShiftRows) {
      FSource.Shifted = true;
      const Int64 r = Int64(ARow) + FSource.ShiftRows;
      if (r < 0 || r > Int64(MaxSheetRow)) return false;
      ARow = static_cast<LongWord>(r);
    }
    if ((AFlags & 0x4000) && FSource.ShiftCols) {
      FSource.Shifted = true;
      const Int64 c = Int64(ACol) + FSource.ShiftCols;
      if (c < 0 || c > Int64(MaxSheetCol)) return false;
      ACol = static_cast<LongWord>(c);
    }
    return true;
  }
  // A range: the two rows, then the two columns.
  AnsiString Area(std::size_t AAt, bool ARelative, const AnsiString& ASheet = {}) const {
    Word r1, c1, r2, c2;
    if (FCalc) {
      LongWord row1 = U32(AAt), row2 = U32(AAt + 4);
      Word col1 = U16(AAt + 8), col2 = U16(AAt + 10);
      LongWord n1 = col1 & 0x3FFF, n2 = col2 & 0x3FFF;
      if (!Shift(row1, n1, col1) || !Shift(row2, n2, col2)) return "#REF!";
      // A relative end moved past an absolute one: the range runs from the
      // smaller (each place keeps its "$").
      if (row1 > row2) std::swap(row1, row2);
      if (n1 > n2) std::swap(n1, n2);
      if (FSource.MoveRef && !FSource.MoveRef(ASheet, true, row1, row2, n1, n2)) return "#REF!";
      if (FSource.Patch) {
        PutU32(AAt, row1);
        PutU32(AAt + 4, row2);
        PutU16(AAt + 8, static_cast<Word>((col1 & 0xC000) | n1));
        PutU16(AAt + 10, static_cast<Word>((col2 & 0xC000) | n2));
      }
      return AreaText(row1, row2, static_cast<Word>((col1 & 0xC000) | n1), static_cast<Word>((col2 & 0xC000) | n2),
                      MaxSheetRow, MaxSheetCol);
    }
    if (!FOld) {
      r1 = U16(AAt);
      r2 = U16(AAt + 2);
      c1 = U16(AAt + 4);
      c2 = U16(AAt + 6);
      if (ARelative) {
        auto shift = [&](Word& R, Word& C) {
          if (C & 0x8000) R = static_cast<Word>((FSource.Row + static_cast<int16_t>(R)) & 0xFFFF);
          if (C & 0x4000) C = static_cast<Word>((C & 0xFF00) | ((FSource.Col + static_cast<int8_t>(C & 0xFF)) & 0xFF));
        };
        shift(r1, c1);
        shift(r2, c2);
      }
      return AreaText(r1, r2, c1 & 0xC0FF, c2 & 0xC0FF, LastRow());
    }
    const Word f1 = U16(AAt), f2 = U16(AAt + 2);
    r1 = f1 & 0x3FFF;
    r2 = f2 & 0x3FFF;
    c1 = static_cast<Word>(U8(AAt + 4) | (f1 & 0xC000));
    c2 = static_cast<Word>(U8(AAt + 5) | (f2 & 0xC000));
    if (ARelative) {
      auto shift = [&](Word& R, Word& C) {
        if (C & 0x8000) R = static_cast<Word>((FSource.Row + ((R ^ 0x2000) - 0x2000)) & 0x3FFF);
        if (C & 0x4000) C = static_cast<Word>((C & 0xFF00) | ((FSource.Col + static_cast<int8_t>(C & 0xFF)) & 0xFF));
      };
      shift(r1, c1);
      shift(r2, c2);
    }
    return AreaText(r1, r2, c1, c2, LastRow());
  }

  // The tokens without a class: operators apart, constants and controls.
  bool Simple(Byte t) {
    switch (t) {
      case tUplus:
      case tUminus:
      case tPercent:
      case tParen: {
        if (t == tParen && FUnionAt == FStack.size() && FUnionAt > 0) return true;  // a union's own
        AnsiString a;
        if (!Pop(a)) return false;
        FStack.push_back(t == tUplus ? "+" + a : t == tUminus ? "-" + a : t == tPercent ? a + "%" : "(" + a + ")");
        return true;
      }
      case tMissArg: FStack.emplace_back(); return true;
      case tStr: {
        AnsiString text;
        if (!ReadText(FPos, true, text)) return false;
        FStack.push_back(Quoted(text));
        return true;
      }
      case tAttr: {
        const std::size_t size = FOldest ? 2 : 3;
        if (!Need(size)) return false;
        const Byte kind = U8(FPos);
        const Word data = FOldest ? U8(FPos + 1) : U16(FPos + 1);
        FPos += size;
        if (kind & 0x04) {  // the jump table of CHOOSE
          const std::size_t jump = FOldest ? 1 : 2;
          if (!Need(jump * (std::size_t(data) + 1))) return false;
          FPos += jump * (std::size_t(data) + 1);
        }
        if ((kind & 0x10) && !Call("SUM", 1)) return false;  // SUM of one argument
        return true;
      }
      case tErr: {
        if (!Need(1)) return false;
        const char code = static_cast<char>(U8(FPos++));
        for (const auto& e : kErrorCodes)
          if (e[0][0] == code) {
            FStack.emplace_back(e[1]);
            return true;
          }
        return false;
      }
      case tBool:
        if (!Need(1)) return false;
        FStack.emplace_back(U8(FPos++) ? "TRUE" : "FALSE");
        return true;
      case tInt:
        if (!Need(2)) return false;
        FStack.push_back(std::to_string(U16(FPos)));
        FPos += 2;
        return true;
      case tNum: {
        if (!Need(8)) return false;
        Double v;
        std::memcpy(&v, FTokens.data() + FPos, 8);
        FPos += 8;
        if (!std::isfinite(v)) return false;
        FStack.push_back(NumberText(v));
        return true;
      }
      default: return false;  // tExp (read by the caller), tables, unknown tokens
    }
  }

  // A text at AAt (of the tokens, or of the data after them: AInTokens
  // false): in Excel 97 a count (8-bit, or 16-bit with ALongCount) and
  // UTF-16 or 8-bit characters; before, a count byte and the bytes in the
  // file's code page.  AAt goes past it.
  bool ReadText(std::size_t& AAt, bool AInTokens, AnsiString& AText, bool ALongCount = false) const {
    const std::string_view from = AInTokens ? FTokens : FSource.Extra;
    auto need = [&](std::size_t ACount) { return AAt + ACount <= from.size(); };
    auto byte = [&](std::size_t AIndex) { return static_cast<Byte>(from[AIndex]); };
    if (FOld) {
      if (!need(1)) return false;
      const std::size_t count = byte(AAt);
      if (!need(1 + count)) return false;
      const std::string_view bytes = from.substr(AAt + 1, count);
      AAt += 1 + count;
      if (FForm.CodePage) {
        AText = FForm.CodePage->GetString(bytes);
      } else {
        std::u16string w(bytes.begin(), bytes.end());
        for (char16_t& ch : w) ch &= 0xFF;
        AText = Utf16ToUtf8(w);
      }
      return true;
    }
    if (FCalc && AInTokens) {
      // The calculator's form: a 4-byte count of UTF-8 bytes.
      if (!need(4)) return false;
      const std::size_t count = U32(AAt);
      if (!need(4 + count)) return false;
      AText = AnsiString(from.substr(AAt + 4, count));
      AAt += 4 + count;
      return true;
    }
    const std::size_t head = ALongCount ? 3 : 2;
    if (!need(head)) return false;
    const std::size_t count = ALongCount ? static_cast<std::size_t>(byte(AAt) | (byte(AAt + 1) << 8)) : byte(AAt);
    const bool wide = byte(AAt + head - 1) & 1;
    AAt += head;
    if (!need(count * (wide ? 2 : 1))) return false;
    std::u16string w;
    for (std::size_t k = 0; k < count; ++k)
      w += wide ? static_cast<char16_t>(byte(AAt + 2 * k) | (byte(AAt + 2 * k + 1) << 8)) : static_cast<char16_t>(byte(AAt + k));
    AAt += count * (wide ? 2 : 1);
    AText = Utf16ToUtf8(w);
    return true;
  }

  // An array of constants, its values in the data after the tokens.
  bool ArrayConstant() {
    auto& at = FExtraPos;
    const std::string_view x = FSource.Extra;
    if (at + 3 > x.size()) return false;
    const std::size_t cols = static_cast<Byte>(x[at]) + 1;
    const std::size_t rows = (static_cast<Byte>(x[at + 1]) | (static_cast<Byte>(x[at + 2]) << 8)) + 1;
    at += 3;
    AnsiString text = "{";
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t c = 0; c < cols; ++c) {
        if (at >= x.size()) return false;
        if (r || c) text += c ? "," : ";";
        const Byte kind = static_cast<Byte>(x[at++]);
        if (kind == 0x02) {
          AnsiString s;
          if (!ReadText(at, false, s, true)) return false;
          text += Quoted(s);
          continue;
        }
        if (at + 8 > x.size()) return false;
        if (kind == 0x01) {
          Double v;
          std::memcpy(&v, x.data() + at, 8);
          if (!std::isfinite(v)) return false;
          text += NumberText(v);
        } else if (kind == 0x04) {
          text += x[at] ? "TRUE" : "FALSE";
        } else if (kind == 0x10) {
          const char* error = nullptr;
          for (const auto& e : kErrorCodes)
            if (e[0][0] == x[at]) error = e[1];
          if (!error) return false;
          text += error;
        } else if (kind != 0x00) {
          return false;
        }
        at += 8;
      }
    FStack.push_back(text + "}");
    return true;
  }

  // The tokens of a class: operands and functions.
  bool Operand(Byte t) {
    const std::size_t refSize = FOld ? 3 : FCalc ? 6 : 4;
    switch (t & 0x1F) {
      case tArray:
        if (FOldest || !Need(7)) return false;
        FPos += 7;
        return ArrayConstant();
      case tFunc:
      case tFuncVar: {
        std::size_t args;
        Word id;
        const std::size_t idSize = FOldest ? 1 : 2;
        if ((t & 0x1F) == tFunc) {
          if (!Need(idSize)) return false;
          id = FOldest ? U8(FPos) : U16(FPos);
          FPos += idSize;
          const TXlsFunction* f = FunctionById(id);
          if (!f || f->Args < 0) return false;
          args = static_cast<std::size_t>(f->Args);
        } else {
          if (!Need(1 + idSize)) return false;
          args = U8(FPos) & (FCalc ? 0xFF : 0x7F);
          id = FOldest ? U8(FPos + 1) : U16(FPos + 1);
          FPos += 1 + idSize;
        }
        if (id == kNamedFunction && !FOldest) {
          // The first argument is the function's name.
          if (args == 0 || FStack.size() < args) return false;
          const AnsiString name = FStack[FStack.size() - args];
          // A call whose arguments the file lost: the cell keeps its value.
          if (WithoutItsArguments(name, args - 1)) return false;
          FStack.erase(FStack.end() - static_cast<std::ptrdiff_t>(args));
          return Call(name, args - 1);
        }
        const TXlsFunction* f = FunctionById(id);
        return f && Call(f->Name, args);
      }
      case tName: {
        const std::size_t size = FOld ? 14 : 4;
        if (FOldest || !Need(size)) return false;
        AnsiString text;
        if (!FSource.NameText || !FSource.NameText(U16(FPos), text)) return false;
        FPos += size;
        FStack.push_back(text);
        return true;
      }
      case tNameX: {
        if (FOld || !Need(6)) return false;
        AnsiString name;
        if (!FSource.ExternName || !FSource.ExternName(U16(FPos), U16(FPos + 2), name)) return false;
        FPos += 6;
        FStack.push_back(name);
        return true;
      }
      case tRef:
      case tRefN:
        if (!Need(refSize)) return false;
        FStack.push_back(Ref(FPos, (t & 0x1F) == tRefN));
        if (FCalc) PatchGone(FPos - 1, FStack.back());
        FPos += refSize;
        return true;
      case tArea:
      case tAreaN:
        if (!Need(2 * refSize)) return false;
        FStack.push_back(Area(FPos, (t & 0x1F) == tAreaN));
        if (FCalc) PatchGone(FPos - 1, FStack.back());
        FPos += 2 * refSize;
        return true;
      case tMemArea:
      case tMemErr:
      case tMemNoMem:
      case tMemAreaN:
      case tMemNoMemN: {
        // The tokens of a reference expression follow; (a remembered area's
        // rectangles are in the data after the tokens).
        const std::size_t size = FOldest ? 5 : 6;
        if (!Need(size)) return false;
        FPos += size;
        if ((t & 0x1F) == tMemArea) {
          if (FExtraPos + 2 > FSource.Extra.size()) return false;
          const std::size_t count =
              static_cast<Byte>(FSource.Extra[FExtraPos]) | (static_cast<Byte>(FSource.Extra[FExtraPos + 1]) << 8);
          FExtraPos += 2 + count * (FOld ? 6 : 8);
        }
        return true;
      }
      case tMemFunc: {
        const std::size_t size = FOldest ? 1 : 2;
        if (!Need(size)) return false;
        FPos += size;
        return true;
      }
      case tRefErr:
      case tAreaErr: {
        const std::size_t size = ((t & 0x1F) == tRefErr ? 1 : 2) * refSize;
        if (!Need(size)) return false;
        FStack.emplace_back("#REF!");
        FPos += size;
        return true;
      }
      case tRef3d:
      case tArea3d:
      case tRefErr3d:
      case tAreaErr3d: {
        if (FOldest) return false;
        const bool isArea = (t & 0x1F) == tArea3d || (t & 0x1F) == tAreaErr3d;
        // Excel 97: the EXTERNSHEET entry; Excel 5: an entry whose negative
        // number marks this workbook, 8 bytes, the first and last worksheet.
        const std::size_t head = FOld ? 14 : 2;
        if (!Need(head + (isArea ? 2 : 1) * refSize)) return false;
        Word sheetIndex = U16(FPos);
        if (FOld) {
          if (!(U16(FPos) & 0x8000) || U16(FPos + 10) != U16(FPos + 12)) return false;
          sheetIndex = U16(FPos + 10);
        }
        AnsiString sheet;
        if (!FSource.SheetOf || !FSource.SheetOf(sheetIndex, sheet)) return false;
        const bool error = (t & 0x1F) == tRefErr3d || (t & 0x1F) == tAreaErr3d;
        const AnsiString ref = error ? AnsiString("#REF!") : isArea ? Area(FPos + head, false, sheet) : Ref(FPos + head, false, sheet);
        if (FCalc && !error) PatchGone(FPos - 1, ref);
        // A reference whose cells are gone is the error alone; one over
        // several worksheets ("Jan:Mar") in the model's spelling.
        const std::size_t colon = sheet.find(':');
        const AnsiString prefix = colon == AnsiString::npos ? SheetNameInFormula(sheet)
                                                            : SheetSpanInFormula(sheet.substr(0, colon), sheet.substr(colon + 1));
        FStack.push_back(ref == "#REF!" && FCalc ? ref : prefix + "!" + ref);
        FPos += head + (isArea ? 2 : 1) * refSize;
        return true;
      }
      case tSheets: {
        // The calculator's reference over several worksheets: the first's
        // and the last's numbers, a range.  Rows and columns that come or
        // go in one of them leave it as it is (it names the same cells of
        // each); a copy moves its relative parts.
        if (!FCalc || !Need(4 + 2 * refSize)) return false;
        AnsiString first, last;
        if (!FSource.SheetOf || !FSource.SheetOf(U16(FPos), first) || !FSource.SheetOf(U16(FPos + 2), last))
          return false;
        const AnsiString span = first + ":" + last;
        AnsiString ref = Area(FPos + 4, false, span);
        // One cell as itself ("A1", not "A1:A1"; a whole row or column stays "1:1", "A:A").
        if (const std::size_t colon = ref.find(':');
            colon != AnsiString::npos && ref.substr(0, colon) == ref.substr(colon + 1) &&
            ref.find_first_of("0123456789") != AnsiString::npos &&
            ref.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != AnsiString::npos)
          ref.resize(colon);
        const bool plain = SheetNameInFormula(first) == first && SheetNameInFormula(last) == last;
        FStack.push_back(ref == "#REF!" ? ref : (plain ? span : SheetNameInFormula(span)) + "!" + ref);
        FPos += 4 + 2 * refSize;
        return true;
      }
      default: return false;
    }
  }

  std::string_view FTokens;
  const TXlsFormulaSource& FSource;
  const TXlsTokenForm& FForm;
  const bool FOld, FOldest;  // 3-byte references and 8-bit texts; 1-byte function numbers and jumps
  const bool FCalc;          // the calculator's form
  std::size_t FPos = 0, FExtraPos = 0;
  std::vector<AnsiString> FStack;
  std::size_t FUnionAt = 0;  // the size of the stack whose top is a union (0: none)
};

}  // namespace

bool XlsFormulaText(std::string_view ATokens, const TXlsFormulaSource& ASource, AnsiString& AText,
                    const TXlsTokenForm& AForm) {
  return TFormulaReader(ATokens, ASource, AForm).Read(AText);
}

namespace {

// How far a reference reaches, kept in AReach (a reversed range: as far as
// the worksheet, so that moving it always reads it again).
void Reaches(std::vector<TParsedFormula::TReach>& AReach, const AnsiString& ASheet, LongWord ARow1, LongWord ARow2,
             LongWord ACol1, LongWord ACol2) {
  LongWord row = std::max(ARow1, ARow2), col = std::max(ACol1, ACol2);
  if (ARow1 > ARow2 || ACol1 > ACol2) {
    row = MaxSheetRow;
    col = MaxSheetCol;
  }
  for (TParsedFormula::TReach& r : AReach)
    if (r.Sheet == ASheet) {
      r.Row = std::max(r.Row, row);
      r.Col = std::max(r.Col, col);
      return;
    }
  AReach.push_back({ASheet, row, col});
}

// The source that reads a parsed formula's tokens.
TXlsFormulaSource SourceOf(const TParsedFormula& AParsed) {
  TXlsFormulaSource source;
  source.Extra = AParsed.Extra;
  source.SheetOf = [&AParsed](Word AIndex, AnsiString& AName) {
    if (AIndex >= AParsed.Sheets.size()) return false;
    AName = AParsed.Sheets[AIndex];
    return true;
  };
  auto nameText = [&AParsed](Word AIndex, AnsiString& AText) {
    if (AIndex == 0 || AIndex > AParsed.Names.size()) return false;
    AText = AParsed.Names[AIndex - 1];
    return true;
  };
  source.NameText = nameText;
  source.ExternName = [nameText](Word, Word AIndex, AnsiString& AName) { return nameText(AIndex, AName); };
  return source;
}

TXlsTokenForm CalcForm() {
  TXlsTokenForm form;
  form.Biff = kCalcTokenForm;
  return form;
}

// A parsed formula's text said again, its references moved by AMove (if
// given) and by ARows, ACols (a copy's); false when none moves.  AMoved
// (if given) takes the new parsed form.
bool Relocate(const TParsedFormula& AParsed, const decltype(TXlsFormulaSource::MoveRef)& AMove, Int64 ARows,
              Int64 ACols, AnsiString& AText, std::shared_ptr<TParsedFormula>* AMoved) {
  bool moved = false;
  TXlsFormulaSource source = SourceOf(AParsed);
  source.ShiftRows = ARows;
  source.ShiftCols = ACols;
  AnsiString patch;
  std::vector<TParsedFormula::TReach> reach;
  if (AMoved) {
    patch = AParsed.Tokens;
    source.Patch = &patch;
  }
  source.MoveRef = [&](const AnsiString& ASheet, bool AArea, LongWord& ARow1, LongWord& ARow2, LongWord& ACol1,
                       LongWord& ACol2) {
    const LongWord was[4] = {ARow1, ARow2, ACol1, ACol2};
    const bool kept = !AMove || AMove(ASheet, AArea, ARow1, ARow2, ACol1, ACol2);
    if (!kept || was[0] != ARow1 || was[1] != ARow2 || was[2] != ACol1 || was[3] != ACol2) moved = true;
    if (kept && AMoved) Reaches(reach, ASheet, ARow1, ARow2, ACol1, ACol2);
    return kept;
  };
  AnsiString text;
  if (!XlsFormulaText(AParsed.Tokens, source, text, CalcForm())) return false;
  if (!moved && !source.Shifted) return false;
  AText = text;
  // A reference gone is an error token here, which a text reads otherwise
  // (and may not read at all, "A1:A4 #REF!"): such a formula is read from
  // its text again when next moved.
  if (AMoved && text.find("#REF!") == AnsiString::npos) {
    auto next = std::make_shared<TParsedFormula>();
    next->Text = text;
    next->Readable = true;
    next->Tokens = std::move(patch);
    next->Extra = AParsed.Extra;
    next->Sheets = AParsed.Sheets;
    next->Names = AParsed.Names;
    next->Reach = std::move(reach);
    *AMoved = std::move(next);
  }
  return true;
}

}  // namespace

std::shared_ptr<TParsedFormula> ParseFormula(std::string_view AText) {
  auto parsed = std::make_shared<TParsedFormula>();
  parsed->Text = AnsiString(AText);
  // The worksheets and names the formula names, numbered for its tokens.
  std::vector<AnsiString>& sheets = parsed->Sheets;
  std::vector<AnsiString>& names = parsed->Names;
  auto number = [&names](const AnsiString& AName) {
    names.push_back(AName);
    return static_cast<Word>(names.size());
  };
  TXlsTokenForm form = CalcForm();
  form.SheetRanges = true;
  form.SheetIndex = [&sheets](const AnsiString& AName, Word& AIndex) {
    sheets.push_back(AName);
    AIndex = static_cast<Word>(sheets.size() - 1);
    return sheets.size() <= 0xFFFF;
  };
  form.FunctionName = [&](const AnsiString& AName, bool, Word& ASheetIndex, Word& ANameIndex) {
    ASheetIndex = 0;
    ANameIndex = number(NameOfFunction(AName));
  };
  form.NameNumber = number;
  AnsiString why;
  try {
    if (!XlsFormulaTokens(AText, parsed->Tokens, parsed->Extra, why, form)) return parsed;
  } catch (const RaisedException&) {
    return parsed;
  }
  // How far its references reach (and whether the tokens read back).
  TXlsFormulaSource source = SourceOf(*parsed);
  source.MoveRef = [&parsed](const AnsiString& ASheet, bool, LongWord& ARow1, LongWord& ARow2, LongWord& ACol1,
                             LongWord& ACol2) {
    Reaches(parsed->Reach, ASheet, ARow1, ARow2, ACol1, ACol2);
    return true;
  };
  AnsiString text;
  parsed->Readable = XlsFormulaText(parsed->Tokens, source, text, CalcForm());
  return parsed;
}

bool MayMove(const TParsedFormula& AParsed, bool AOwn, const AnsiString& ASheet, bool ARows, LongWord AAt) {
  for (const TParsedFormula::TReach& r : AParsed.Reach)
    if ((r.Sheet.empty() ? AOwn : SameText(r.Sheet, ASheet)) && (ARows ? r.Row : r.Col) >= AAt) return true;
  return false;
}

bool MoveParsedFormula(const TParsedFormula& AParsed, const decltype(TXlsFormulaSource::MoveRef)& AMove,
                       AnsiString& AText, std::shared_ptr<TParsedFormula>& AMoved) {
  return AParsed.Readable && Relocate(AParsed, AMove, 0, 0, AText, &AMoved);
}

bool MoveFormulaReferences(std::string_view AFormula, const decltype(TXlsFormulaSource::MoveRef)& AMove,
                           AnsiString& AText) {
  const auto parsed = ParseFormula(AFormula);
  return parsed->Readable && Relocate(*parsed, AMove, 0, 0, AText, nullptr);
}

bool CopyFormulaReferences(std::string_view AFormula, Int64 ARows, Int64 ACols, AnsiString& AText) {
  const auto parsed = ParseFormula(AFormula);
  return parsed->Readable && Relocate(*parsed, nullptr, ARows, ACols, AText, nullptr);
}

bool IsAddInFunction(std::string_view AName) {
  for (const char* f : kAddInFunctions)
    if (SameText(AnsiString(AName), f)) return true;
  return false;
}

AnsiString FileFunctionName(std::string_view AName) {
  if (IsExcel2007Function(AName) || IsAfterExcel2007Function(AName)) return PrefixedLater(AName);
  return AnsiString(AName);
}

AnsiString FunctionNameOfFile(std::string_view AName) { return NameOfFunction(AName); }

AnsiString RenameFunctions(std::string_view AFormula, const std::function<AnsiString(const AnsiString&)>& ARename) {
  // A name's characters (bytes of UTF-8 letters among them).
  auto nameChar = [](char C) {
    return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '.' || static_cast<unsigned char>(C) >= 0x80;
  };
  AnsiString out;
  const std::size_t n = AFormula.size();
  for (std::size_t i = 0; i < n;) {
    const char c = AFormula[i];
    if (c == '"' || c == '\'') {
      // Up to the closing quote (a doubled one is inside).
      std::size_t j = i + 1;
      while (j < n && !(AFormula[j] == c && (j + 1 >= n || AFormula[j + 1] != c))) j += AFormula[j] == c ? 2 : 1;
      j = std::min(j + 1, n);
      out += AFormula.substr(i, j - i);
      i = j;
      continue;
    }
    if (nameChar(c) && !std::isdigit(static_cast<unsigned char>(c)) && c != '.' &&
        (i == 0 || (!nameChar(AFormula[i - 1]) && AFormula[i - 1] != '$'))) {
      std::size_t j = i;
      while (j < n && nameChar(AFormula[j])) ++j;
      const AnsiString word(AFormula.substr(i, j - i));
      out += j < n && AFormula[j] == '(' ? ARename(word) : word;
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

namespace {

// The calls in a formula text rewritten by ARewrite, inner ones first: it
// gets the name and the texts of the arguments and gives the call's text,
// or an empty text to keep the call as it is.
using TCallRewrite = std::function<AnsiString(const AnsiString&, std::vector<AnsiString>&)>;

AnsiString RewriteCalls(std::string_view AFormula, const TCallRewrite& ARewrite) {
  auto nameChar = [](char C) {
    return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '.' || static_cast<unsigned char>(C) >= 0x80;
  };
  auto quotedEnd = [&](std::size_t I) {
    const char q = AFormula[I];
    std::size_t j = I + 1;
    while (j < AFormula.size() && !(AFormula[j] == q && (j + 1 >= AFormula.size() || AFormula[j + 1] != q)))
      j += AFormula[j] == q ? 2 : 1;
    return std::min(j + 1, AFormula.size());
  };
  AnsiString out;
  const std::size_t n = AFormula.size();
  for (std::size_t i = 0; i < n;) {
    const char c = AFormula[i];
    if (c == '"' || c == '\'') {
      const std::size_t j = quotedEnd(i);
      out += AFormula.substr(i, j - i);
      i = j;
      continue;
    }
    if (nameChar(c) && !std::isdigit(static_cast<unsigned char>(c)) && c != '.' &&
        (i == 0 || (!nameChar(AFormula[i - 1]) && AFormula[i - 1] != '$'))) {
      std::size_t j = i;
      while (j < n && nameChar(AFormula[j])) ++j;
      const AnsiString name(AFormula.substr(i, j - i));
      if (j >= n || AFormula[j] != '(') {
        out += name;
        i = j;
        continue;
      }
      // The arguments: split at the commas outside brackets and quotes.
      std::vector<AnsiString> args;
      std::size_t k = j + 1, start = k;
      int depth = 0;
      while (k < n && !(depth == 0 && AFormula[k] == ')')) {
        const char d = AFormula[k];
        if (d == '"' || d == '\'') {
          k = quotedEnd(k);
          continue;
        }
        if (d == '(' || d == '{') ++depth;
        else if (d == ')' || d == '}') --depth;
        else if (d == ',' && depth == 0) {
          args.push_back(RewriteCalls(AFormula.substr(start, k - start), ARewrite));
          start = k + 1;
        }
        ++k;
      }
      if (k >= n) {
        // No closing bracket: the rest as it is.
        out += AFormula.substr(i);
        break;
      }
      if (k > j + 1 || !args.empty()) args.push_back(RewriteCalls(AFormula.substr(start, k - start), ARewrite));
      AnsiString call = ARewrite(name, args);
      if (call.empty()) {
        call = name + "(";
        for (std::size_t a = 0; a < args.size(); ++a) call += (a ? "," : "") + args[a];
        call += ")";
      }
      out += call;
      i = k + 1;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Excel's statistical functions whose names OpenFormula gives to functions
// of another meaning: ODS files keep them under "LEGACY." (as Gnumeric and
// LibreOffice write them).
const char* const kOdsLegacyNamed[] = {"CHIDIST", "CHIINV", "CHITEST", "FDIST", "FINV", "NORMSDIST", "NORMSINV", "TDIST"};

// A number written in a formula ("1", "0.5", "TRUE()"): false for any other text.
bool FormulaNumber(const AnsiString& AText, Double& AValue) {
  AnsiString t = Trim(AText);
  if (SameText(t, "TRUE()") || SameText(t, "TRUE")) return AValue = 1, true;
  if (SameText(t, "FALSE()") || SameText(t, "FALSE")) return AValue = 0, true;
  if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.' || t[0] == '-')) return false;
  char* end = nullptr;
  AValue = std::strtod(t.c_str(), &end);
  return end && *end == 0;
}

bool IsFloorOrCeiling(const AnsiString& AName) { return SameText(AName, "FLOOR") || SameText(AName, "CEILING"); }

}  // namespace

AnsiString XlsxFormulaText(std::string_view AFormula) {
  return XlsxSheetSpans(RenameFunctions(AFormula, [](const AnsiString& AName) {
    return IsAfterExcel2007Function(AName) ? PrefixedLater(AName) : AName;
  }));
}

AnsiString FormulaOfXlsxText(std::string_view AText) {
  return SheetSpansOfXlsx(RenameFunctions(AText, [](const AnsiString& AName) { return NameOfFunction(AName); }));
}

AnsiString OdsFunctionNames(std::string_view AFormula) {
  // Excel's FLOOR and CEILING round a negative number toward zero by a
  // negative step: OpenFormula's do so only with a mode other than 0
  // ("FLOOR(-2.5,-2)": "FLOOR(-2.5,-2,1)").
  const AnsiString withMode = RewriteCalls(AFormula, [](const AnsiString& AName, std::vector<AnsiString>& AArgs) {
    // (One argument: the step of the number's sign, as the calculator
    // takes it.)
    if (!IsFloorOrCeiling(AName) || AArgs.empty() || AArgs.size() > 2) return AnsiString();
    return AName + "(" + AArgs[0] + "," + (AArgs.size() == 2 ? AArgs[1] : "SIGN(" + AArgs[0] + ")") + ",1)";
  });
  // (A name under the XLSX prefix, as a script may give it, too.)
  return RenameFunctions(withMode, [](const AnsiString& AName) {
    const AnsiString name = NameOfFunction(AName);
    if (InList(UpperCase(name), std::begin(kOdsLegacyNamed), std::end(kOdsLegacyNamed))) return "LEGACY." + name;
    return InList(name, std::begin(kOdsMicrosoftNamed), std::end(kOdsMicrosoftNamed)) ? "COM.MICROSOFT." + name
                                                                                        : name;
  });
}

AnsiString WithoutOdsFunctionPrefixes(std::string_view AFormula) {
  // OpenFormula's FLOOR and CEILING as Excel's: with a mode other than 0
  // they are Excel's ("floor(-2.5;-2;1)", as Gnumeric writes Excel's).
  // Without one or with 0 they go toward minus (FLOOR) or plus infinity
  // whatever the step's sign: Excel's CEILING or FLOOR that goes so for
  // the number's sign ("FLOOR(-2.5;-2)": "CEILING(-2.5,-2)"; for a number
  // not written out, chosen by IF).  A mode that is not a number written
  // out stays (the calculator refuses the call).
  const AnsiString excelFloors = RewriteCalls(AFormula, [](const AnsiString& AName, std::vector<AnsiString>& AArgs) {
    if (!IsFloorOrCeiling(AName) || AArgs.empty() || AArgs.size() > 3) return AnsiString();
    Double mode = 0, number = 0, step = 0;
    if (AArgs.size() == 3 && !FormulaNumber(AArgs[2], mode)) return AnsiString();
    const bool up = SameText(AName, "CEILING");
    const AnsiString name = up ? "CEILING" : "FLOOR", other = up ? "FLOOR" : "CEILING";
    const AnsiString x = AArgs[0];
    if (mode != 0) {
      // The step of the number's sign is the calculator's one argument.
      if (AArgs[1] == "SIGN(" + x + ")") return name + "(" + x + ")";
      return name + "(" + x + "," + AArgs[1] + ")";
    }
    // Without a step: 1 (rounding toward minus or plus infinity).
    if (AArgs.size() == 1) AArgs.push_back("1");
    // The step's magnitude and its negative.
    AnsiString positive, negative;
    if (FormulaNumber(AArgs[1], step) && !SameText(Trim(AArgs[1]).substr(0, 1), "T") && !SameText(Trim(AArgs[1]).substr(0, 1), "F")) {
      positive = Trim(AArgs[1]);
      if (positive[0] == '-') positive.erase(0, 1);
      negative = step == 0 ? positive : "-" + positive;
    } else {
      positive = "ABS(" + AArgs[1] + ")";
      negative = "-" + positive;
    }
    // For a negative number Excel's function of the other direction with
    // a negative step goes the way OpenFormula's goes.
    if (FormulaNumber(x, number)) return number < 0 ? other + "(" + x + "," + negative + ")" : name + "(" + x + "," + positive + ")";
    bool plain = true;
    for (char c : x) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '!' || c == '_' || c == '.');
    return "IF(" + (plain ? x : "(" + x + ")") + "<0," + other + "(" + x + "," + negative + ")," + name + "(" + x + "," + positive + "))";
  });
  // (Gnumeric marks so the functions of Excel it does not have itself;
  // "LEGACY." holds Excel's meaning of a name OpenFormula took over.)
  static const std::string_view kPrefixes[] = {"COM.MICROSOFT.", "ORG.GNUMERIC.", "LEGACY."};
  return RenameFunctions(excelFloors, [](const AnsiString& AName) {
    for (std::string_view prefix : kPrefixes) {
      if (!StartsWithText(AName, prefix)) continue;
      const AnsiString bare = AName.substr(prefix.size());
      if (IsKnownFunction(bare) && FunctionWithoutPrefix(bare) == bare) return UpperCase(bare);
    }
    return AName;
  });
}

// --- Writing --------------------------------------------------------------------------------

namespace {

class TFormulaParser {
 public:
  TFormulaParser(std::string_view AText, const TXlsTokenForm& AForm) : FText(AText), FForm(AForm) {}

  bool Parse(AnsiString& ATokens, AnsiString& AExtra, AnsiString& AWhy) {
    if (!FText.empty() && FText[0] == '=') ++FPos;
    const bool read = Comparison();
    if (!read) Fail("a formula it cannot read");
    Blanks();
    if (read && FPos != FText.size()) Fail("\"" + AnsiString(FText.substr(FPos)) + "\", which the formula cannot read");
    // Excel 2 counts the tokens in a byte.
    const std::size_t limit = FForm.Biff < 4 ? 255u : 1800u;
    if (FWhy.empty() && !Calc() && FOut.size() > limit)
      Fail(std::to_string(FOut.size()) + " bytes of tokens (the file holds " + std::to_string(limit) + ")");
    if (!FWhy.empty()) {
      AWhy = FWhy;
      return false;
    }
    ATokens = FOut;
    AExtra = FExtra;
    return true;
  }

 private:
  // Records the first reason the formula cannot be written; false.
  bool Fail(const AnsiString& AWhy) {
    if (FWhy.empty()) FWhy = AWhy;
    return false;
  }
  const char* FileName() const { return FForm.Biff == 8 ? "Excel 97-2003" : FForm.Biff == 5 ? "Excel 5" : "Excel 2"; }
  // The calculator's form holds what the worksheets do.
  bool Calc() const { return FForm.Biff == kCalcTokenForm; }
  LongWord Rows() const { return Calc() ? MaxSheetRow + 1 : FForm.Biff < 8 ? 16384u : 65536u; }
  LongWord Cols() const { return Calc() ? MaxSheetCol + 1 : 256u; }
  void Blanks() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\n' || FText[FPos] == '\r')) ++FPos;
  }
  bool Take(std::string_view AWhat) {
    Blanks();
    if (FText.substr(FPos, AWhat.size()) != AWhat) return false;
    FPos += AWhat.size();
    return true;
  }
  void U8(Byte V) { FOut += static_cast<char>(V); }
  void U16(Word V) {
    U8(static_cast<Byte>(V & 0xFF));
    U8(static_cast<Byte>(V >> 8));
  }

  bool Comparison() {
    if (!Concat()) return false;
    for (;;) {
      Byte op;
      if (Take("<>")) op = tNE;
      else if (Take("<=")) op = tLE;
      else if (Take(">=")) op = tGE;
      else if (Take("<")) op = tLT;
      else if (Take(">")) op = tGT;
      else if (Take("=")) op = tEQ;
      else return true;
      if (!Concat()) return false;
      U8(op);
    }
  }
  bool Concat() {
    if (!Additive()) return false;
    while (Take("&")) {
      if (!Additive()) return false;
      U8(tConcat);
    }
    return true;
  }
  bool Additive() {
    if (!Multiplicative()) return false;
    for (;;) {
      Byte op;
      if (Take("+")) op = tAdd;
      else if (Take("-")) op = tSub;
      else return true;
      if (!Multiplicative()) return false;
      U8(op);
    }
  }
  bool Multiplicative() {
    if (!Power()) return false;
    for (;;) {
      Byte op;
      if (Take("*")) op = tMul;
      else if (Take("/")) op = tDiv;
      else return true;
      if (!Power()) return false;
      U8(op);
    }
  }
  bool Power() {
    if (!Unary()) return false;
    while (Take("^")) {
      if (!Unary()) return false;
      U8(tPower);
    }
    return true;
  }
  // Excel nests functions at most 64 levels deep (a function in an
  // argument of another is one level down; parentheses and signs are no
  // level); a deeper formula is refused.  Parentheses, which neither Excel
  // nor the files count, are taken kMaxFormulaParentheses deep.
  struct TNest {
    TNest(int& ALevel, int ALimit, const char* AWhat) : Level(ALevel) {
      if (++Level > ALimit)
        RaiseNew<EFPSpreadsheet>("The formula's " + AnsiString(AWhat) + " are nested more than " +
                                 std::to_string(ALimit) + " levels deep");
    }
    ~TNest() { --Level; }
    int& Level;
  };

  // Signs before an operand, any number of them (taken in a loop: they
  // are no nesting), and percent signs after it.
  bool Unary() {
    std::vector<Byte> signs;
    for (;;) {
      if (Take("-")) signs.push_back(tUminus);
      else if (Take("+")) signs.push_back(tUplus);
      else break;
    }
    if (!Intersection()) return false;
    while (Take("%")) U8(tPercent);
    for (auto sign = signs.rbegin(); sign != signs.rend(); ++sign) U8(*sign);
    return true;
  }

  // References and their intersections: a blank between two references
  // ("A1:B5 B2:C3").
  bool Intersection() {
    if (!Range()) return false;
    for (;;) {
      std::size_t i = FPos;
      while (i < FText.size() && FText[i] == ' ') ++i;
      if (i == FPos || i >= FText.size() || !StartsReference(i)) return true;
      FPos = i;
      if (!Range()) return false;
      U8(tIsect);
    }
  }
  // The range operator between references that are not both cells
  // ("A1:INDEX(A1:A5;3)", "A1:A2:D1"): the smallest range holding both.
  bool Range() {
    if (!Primary()) return false;
    for (;;) {
      const std::size_t at = FPos;
      if (!Take(":")) {
        FPos = at;  // the blanks stay for an intersection
        return true;
      }
      if (!Primary()) return false;
      U8(tRange);
    }
  }
  // Whether a reference (or a parenthesis, a worksheet's name) starts at AAt.
  bool StartsReference(std::size_t AAt) const {
    const char c = FText[AAt];
    return c == '(' || c == '\'' || c == '$' || std::isalpha(static_cast<unsigned char>(c));
  }

  // A cell reference ("A1", "$A$1") at the position: 1 and its row and
  // column fields with their relative flags; 0 when there is none; -1 when
  // it is one past the file's rows or columns (AWhy says).
  int CellRef(LongWord& ARow, Word& ACol) {
    std::size_t i = FPos;
    const bool colAbs = i < FText.size() && FText[i] == '$';
    if (colAbs) ++i;
    const std::size_t letters = i;
    LongWord col = 0;
    while (i < FText.size() && std::isalpha(static_cast<unsigned char>(FText[i])) && i - letters < 4)
      col = col * 26 + static_cast<LongWord>(std::toupper(static_cast<unsigned char>(FText[i++])) - 'A' + 1);
    if (i == letters) return 0;
    const bool rowAbs = i < FText.size() && FText[i] == '$';
    if (rowAbs) ++i;
    const std::size_t digits = i;
    LongWord row = 0;
    while (i < FText.size() && std::isdigit(static_cast<unsigned char>(FText[i])) && i - digits < 8)
      row = row * 10 + static_cast<LongWord>(FText[i++] - '0');
    if (i == digits || row == 0) return 0;
    if (i < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[i])) || FText[i] == '_' || FText[i] == '(' ||
                             FText[i] == '.' || FText[i] == '!'))
      return 0;
    if (col > MaxSheetCol + 1 || row > MaxSheetRow + 1) return 0;  // a name
    // Excel 5 and 2 references reach row 16384.
    const LongWord rows = Rows();
    if (row > rows || col > Cols()) {
      Fail("the reference " + AnsiString(FText.substr(FPos, i - FPos)) + ", past the " + std::to_string(rows) +
           " rows and 256 columns of the file");
      return -1;
    }
    ARow = row - 1;
    ACol = static_cast<Word>((col - 1) | (colAbs ? 0 : 0x4000) | (rowAbs ? 0 : 0x8000));
    FPos = i;
    return 1;
  }

  // A whole column ("A:C", "$A:$A") or row ("1:3") at the position, as the
  // range's rows and columns with their flags; false when there is none.
  bool WholeRange(LongWord& ARow1, LongWord& ARow2, Word& ACol1, Word& ACol2) {
    auto part = [&](std::size_t& AAt, bool ALetters, LongWord& AValue, bool& AAbs) {
      AAbs = AAt < FText.size() && FText[AAt] == '$';
      if (AAbs) ++AAt;
      const std::size_t start = AAt;
      AValue = 0;
      while (AAt < FText.size() && AAt - start < 8 &&
             (ALetters ? std::isalpha(static_cast<unsigned char>(FText[AAt])) != 0
                       : std::isdigit(static_cast<unsigned char>(FText[AAt])) != 0))
        AValue = AValue * (ALetters ? 26 : 10) +
                 static_cast<LongWord>(ALetters ? std::toupper(static_cast<unsigned char>(FText[AAt])) - 'A' + 1
                                                : FText[AAt] - '0'),
        ++AAt;
      return AAt > start;
    };
    const LongWord rows = Rows(), cols = Cols();
    for (bool letters : {true, false}) {
      std::size_t i = FPos;
      LongWord v1, v2;
      bool abs1, abs2;
      if (!part(i, letters, v1, abs1) || i >= FText.size() || FText[i] != ':') continue;
      ++i;
      if (!part(i, letters, v2, abs2)) continue;
      if (i < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[i])) || FText[i] == '_' || FText[i] == '(' ||
                               FText[i] == '.' || FText[i] == '!' || FText[i] == '$'))
        continue;
      if (letters) {
        if (v1 == 0 || v2 == 0 || v1 > cols || v2 > cols)
          return Fail("the columns " + AnsiString(FText.substr(FPos, i - FPos)) + ", past the 256 columns of the file");
        ARow1 = 0;
        ARow2 = rows - 1;
        ACol1 = static_cast<Word>((v1 - 1) | (abs1 ? 0 : 0x4000));
        ACol2 = static_cast<Word>((v2 - 1) | (abs2 ? 0 : 0x4000));
      } else {
        if (v1 == 0 || v2 == 0 || v1 > rows || v2 > rows)
          return Fail("the rows " + AnsiString(FText.substr(FPos, i - FPos)) + ", past the " + std::to_string(rows) +
                      " rows of the file");
        ARow1 = v1 - 1;
        ARow2 = v2 - 1;
        ACol1 = abs1 ? 0 : 0x8000;
        ACol2 = static_cast<Word>((cols - 1) | (abs2 ? 0 : 0x8000));
      }
      FPos = i;
      return true;
    }
    return false;
  }

  // A range's tokens of the file's form; AHead: the token's first bytes
  // after its number (the EXTERNSHEET entry of a reference into another
  // worksheet).
  void U32(LongWord V) {
    U16(static_cast<Word>(V & 0xFFFF));
    U16(static_cast<Word>(V >> 16));
  }
  void AreaTokens(Byte AToken, const AnsiString& AHead, LongWord r1, LongWord r2, Word c1, Word c2) {
    U8(AToken);
    FOut += AHead;
    if (Calc()) {
      U32(r1);
      U32(r2);
      U16(c1);
      U16(c2);
      return;
    }
    if (FForm.Biff < 8) {
      // The relative flags go with the rows.
      U16(static_cast<Word>(r1 | (c1 & 0xC000)));
      U16(static_cast<Word>(r2 | (c2 & 0xC000)));
      U8(static_cast<Byte>(c1));
      U8(static_cast<Byte>(c2));
      return;
    }
    U16(static_cast<Word>(r1));
    U16(static_cast<Word>(r2));
    U16(c1);
    U16(c2);
  }
  void RefTokens(Byte AToken, const AnsiString& AHead, LongWord r, Word c) {
    U8(AToken);
    FOut += AHead;
    if (Calc()) {
      U32(r);
      U16(c);
      return;
    }
    if (FForm.Biff < 8) {
      U16(static_cast<Word>(r | (c & 0xC000)));
      U8(static_cast<Byte>(c));
      return;
    }
    U16(static_cast<Word>(r));
    U16(c);
  }

  // A reference at the position (AHead: its worksheet's entry, AThreeD: the
  // token is one into another worksheet): 1 when there is one, 0 none, -1
  // one the file cannot hold.
  int Reference(const AnsiString& AHead, bool AThreeD) {
    const Byte cls = FDepth > 0 ? 0x20 : 0x40;  // references for functions, values for operators
    LongWord r1, r2;
    Word c1, c2;
    if (WholeRange(r1, r2, c1, c2)) {
      AreaTokens(cls | (AThreeD ? tArea3d : tArea), AHead, r1, r2, c1, c2);
      return 1;
    }
    if (!FWhy.empty()) return -1;
    const std::size_t start = FPos;
    const int ref = CellRef(r1, c1);
    if (ref <= 0) return ref;
    if (FPos < FText.size() && FText[FPos] == ':') {
      const std::size_t at = FPos++;
      const int second = CellRef(r2, c2);
      if (second < 0) return -1;
      if (second == 0 && at + 1 < FText.size() &&
          (FText[at + 1] == '(' || std::isalpha(static_cast<unsigned char>(FText[at + 1])))) {
        // A function or a name after the colon: the range operator takes it.
        FPos = at;
        RefTokens(cls | (AThreeD ? tRef3d : tRef), AHead, r1, c1);
        return 1;
      }
      if (second == 0) {
        FPos = at;
        return Fail("the range \"" + AnsiString(FText.substr(start, at + 1 - start)) +
                    "\", whose end is no cell the file can name");
      }
      AreaTokens(cls | (AThreeD ? tArea3d : tArea), AHead, r1, r2, c1, c2);
      return 1;
    }
    RefTokens(cls | (AThreeD ? tRef3d : tRef), AHead, r1, c1);
    return 1;
  }

  bool Text() {
    AnsiString utf8;
    ++FPos;
    for (;;) {
      if (FPos >= FText.size()) return Fail("a text without its closing quote");
      if (FText[FPos] == '"') {
        if (FPos + 1 < FText.size() && FText[FPos + 1] == '"') {
          utf8 += '"';
          FPos += 2;
          continue;
        }
        ++FPos;
        break;
      }
      utf8 += FText[FPos++];
    }
    if (Calc()) {
      U8(tStr);
      U32(static_cast<LongWord>(utf8.size()));
      FOut += utf8;
      return true;
    }
    if (FForm.Biff < 8) {
      // 8-bit, in the code page.
      AnsiString bytes;
      if (FForm.CodePage) {
        bytes = FForm.CodePage->GetBytes(utf8);
        if (FForm.CodePage->GetString(bytes) != utf8)
          return Fail("the text \"" + utf8 + "\", which its code page " + std::to_string(FForm.CodePage->CodePage()) +
                      " cannot hold");
      } else {
        for (char16_t ch : Utf8ToUtf16(utf8)) {
          if (ch > 0xFF) return Fail("the text \"" + utf8 + "\", which its code page cannot hold");
          bytes += static_cast<char>(ch);
        }
      }
      if (bytes.size() > 255)
        return Fail("a text of " + std::to_string(bytes.size()) + " bytes (the file holds 255 in a formula)");
      U8(tStr);
      U8(static_cast<Byte>(bytes.size()));
      FOut += bytes;
      return true;
    }
    const std::u16string text = Utf8ToUtf16(utf8);
    if (text.size() > 255)
      return Fail("a text of " + std::to_string(text.size()) + " characters (the file holds 255 in a formula)");
    U8(tStr);
    U8(static_cast<Byte>(text.size()));
    U8(1);
    for (char16_t ch : text) U16(static_cast<Word>(ch));
    return true;
  }

  // A reference over several worksheets in the calculator's form: "Jan:Mar!A1",
  // "'Q 1':'Q 3'!A1:B2", "'Q1:Q3'!A1" (the two names quoted as one).
  bool SheetRange() {
    std::size_t i = FPos;
    AnsiString first, last;
    ReadSheetName(FText, i, first);
    if (FText[i] == ':') {
      ++i;
      ReadSheetName(FText, i, last);
    } else {
      const std::size_t colon = first.find(':');
      last = first.substr(colon + 1);
      first.erase(colon);
    }
    Word from = 0xFFFF, to = 0xFFFF;
    if (FForm.SheetIndex && (!FForm.SheetIndex(first, from) || !FForm.SheetIndex(last, to))) from = to = 0xFFFF;
    FPos = i + 1;
    AnsiString head;
    for (Word index : {from, to}) {
      head += static_cast<char>(index & 0xFF);
      head += static_cast<char>(index >> 8);
    }
    const std::size_t at = FOut.size();
    const int ref = Reference(head, false);
    if (ref <= 0) return ref == 0 ? Fail("\"" + AnsiString(FText.substr(FPos, 16)) + "\", which is no reference") : false;
    // One cell as a range of one.
    const Byte cls = static_cast<Byte>(FOut[at]) & 0x60;
    if ((static_cast<Byte>(FOut[at]) & 0x1F) == tRef) {
      const AnsiString row = FOut.substr(at + 5, 4), col = FOut.substr(at + 9, 2);
      FOut.resize(at + 5);
      FOut += row + row + col + col;
    }
    FOut[at] = static_cast<char>(cls | tSheets);
    return true;
  }

  // A reference over several worksheets in a file (Excel 97): the 3-D
  // reference through the EXTERNSHEET entry of the worksheets from the
  // first to the last.
  bool SheetSpanReference() {
    TSheetSpan span;
    std::size_t length = 0;
    if (!ReadSheetSpan(FText.substr(FPos), span, length)) return Fail("a reference over several worksheets it cannot read");
    Word index = 0;
    if (!FForm.SheetSpanIndex(span.First, span.Last, index)) {
      Word one = 0;
      const AnsiString& missing = FForm.SheetIndex && FForm.SheetIndex(span.First, one) ? span.Last : span.First;
      return Fail("a reference into the worksheet \"" + missing + "\", which the workbook does not have");
    }
    const std::size_t cells = FPos + length - span.Cells.size();
    FPos = cells;
    AnsiString head;
    head += static_cast<char>(index & 0xFF);
    head += static_cast<char>(index >> 8);
    const int ref = Reference(head, true);
    if (ref == 0) return Fail("\"" + span.Cells + "\" over several worksheets, which is no reference");
    return ref > 0;
  }

  // An array of constants ("{1,2;3,4}"): its token, the values in the data
  // after the tokens (Excel 97).
  bool ArrayConstant() {
    if (FForm.Biff != 8 && !Calc()) return Fail(AnsiString("an array of constants, which the writer keeps in Excel 97-2003 files alone"));
    ++FPos;
    std::vector<std::vector<AnsiString>> rows(1);
    AnsiString values;
    for (;;) {
      Blanks();
      if (FPos >= FText.size()) return Fail("an array without its closing brace");
      const char c = FText[FPos];
      AnsiString value;
      if (c == '"') {
        AnsiString utf8;
        ++FPos;
        for (;;) {
          if (FPos >= FText.size()) return Fail("a text without its closing quote");
          if (FText[FPos] == '"' && !(FPos + 1 < FText.size() && FText[FPos + 1] == '"')) break;
          if (FText[FPos] == '"') ++FPos;
          utf8 += FText[FPos++];
        }
        ++FPos;
        const std::u16string w = Utf8ToUtf16(utf8);
        if (w.size() > 255) return Fail("a text of " + std::to_string(w.size()) + " characters (the file holds 255 in a formula)");
        value += '\x02';
        value += static_cast<char>(w.size() & 0xFF);
        value += static_cast<char>(w.size() >> 8);
        value += '\x01';
        for (char16_t ch : w) {
          value += static_cast<char>(ch & 0xFF);
          value += static_cast<char>(ch >> 8);
        }
      } else {
        std::size_t i = FPos;
        while (i < FText.size() && !std::strchr(",;}", FText[i])) ++i;
        const AnsiString word = Trim(AnsiString(FText.substr(FPos, i - FPos)));
        FPos = i;
        Double v;
        char b[8] = {};
        if (ParseNumber(word, v) || (word.size() > 1 && word[0] == '-' && ParseNumber(word.substr(1), v) && (v = -v, true))) {
          value += '\x01';
          std::memcpy(b, &v, 8);
        } else if (SameText(word, "TRUE") || SameText(word, "FALSE")) {
          value += '\x04';
          b[0] = SameText(word, "TRUE") ? 1 : 0;
        } else {
          const char* code = nullptr;
          for (const auto& e : kErrorCodes)
            if (word == e[1]) code = e[0];
          if (!code) return Fail("\"" + word + "\" in an array, which is no constant");
          value += '\x10';
          b[0] = code[0];
        }
        value.append(b, 8);
      }
      values += value;
      rows.back().push_back(value);
      Blanks();
      if (Take("}")) break;
      if (Take(";")) {
        rows.emplace_back();
        continue;
      }
      if (!Take(",")) return Fail("an array it cannot read");
    }
    const std::size_t cols = rows[0].size();
    for (const auto& row : rows)
      if (row.size() != cols) return Fail("an array whose rows have different numbers of values");
    if (cols > 256 || rows.size() > 65536) return Fail("an array too big for the file");
    U8(0x40 | tArray);
    for (int k = 0; k < 7; ++k) U8(0);
    FExtra += static_cast<char>(cols - 1);
    FExtra += static_cast<char>((rows.size() - 1) & 0xFF);
    FExtra += static_cast<char>((rows.size() - 1) >> 8);
    FExtra += values;
    return true;
  }

  bool Primary() {
    Blanks();
    if (FPos >= FText.size()) return Fail("a formula that ends where a value is due");
    const char c = FText[FPos];
    if (c == '(') {
      TNest nest(FParentheses, kMaxFormulaParentheses, "parentheses");
      ++FPos;
      if (!Comparison()) return false;
      // A union of references in parentheses ("(A1:A3,C1:C3)"): the union
      // token stands for them.
      bool union_ = false;
      while (Take(",")) {
        if (!Comparison()) return false;
        U8(tUnion);
        union_ = true;
      }
      if (!Take(")")) return Fail("a parenthesis without its closing one");
      if (!union_) U8(tParen);
      return true;
    }
    if (c == '"') return Text();
    if (c == '{') return ArrayConstant();
    if (c == '#') {
      for (const auto& e : kErrorCodes)
        if (Take(e[1])) {
          U8(tErr);
          U8(static_cast<Byte>(e[0][0]));
          return true;
        }
      return Fail("an error value it does not know");
    }
    // Whole rows ("1:3") before numbers.
    {
      LongWord r1, r2;
      Word c1, c2;
      const std::size_t at = FPos;
      if ((std::isdigit(static_cast<unsigned char>(c)) || c == '$') && WholeRange(r1, r2, c1, c2)) {
        AreaTokens((FDepth > 0 ? 0x20 : 0x40) | tArea, "", r1, r2, c1, c2);
        return true;
      }
      if (!FWhy.empty()) return false;
      FPos = at;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      std::size_t i = FPos;
      while (i < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[i])) || FText[i] == '.')) ++i;
      if (i < FText.size() && (FText[i] == 'e' || FText[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < FText.size() && (FText[j] == '+' || FText[j] == '-')) ++j;
        if (j < FText.size() && std::isdigit(static_cast<unsigned char>(FText[j]))) {
          i = j;
          while (i < FText.size() && std::isdigit(static_cast<unsigned char>(FText[i]))) ++i;
        }
      }
      Double v;
      if (!ParseNumber(FText.substr(FPos, i - FPos), v))
        return Fail("the number \"" + AnsiString(FText.substr(FPos, i - FPos)) + "\"");
      FPos = i;
      if (v >= 0 && v <= 65535 && v == std::floor(v)) {
        U8(tInt);
        U16(static_cast<Word>(v));
      } else {
        U8(tNum);
        char b[8];
        std::memcpy(b, &v, 8);
        FOut.append(b, 8);
      }
      return true;
    }
    // A reference over several worksheets ("Jan:Feb!A1") is none the
    // writers take; the calculator reads it when asked.
    if (const std::size_t length = ThreeDReferenceLength(FText.substr(FPos)); length && Calc() && FForm.SheetRanges)
      return SheetRange();
    if (ThreeDReferenceLength(FText.substr(FPos)) && !Calc() && FForm.Biff == 8 && FForm.SheetSpanIndex)
      return SheetSpanReference();
    if (const std::size_t length = ThreeDReferenceLength(FText.substr(FPos)))
      return Fail("the reference \"" + AnsiString(FText.substr(FPos, length)) + "\" over several worksheets, which " +
                  (Calc() ? AnsiString("ODS and Excel 97-2003 files cannot hold") : AnsiString(FileName()) + " files are not written with"));
    // Another worksheet's cell, range, column or row: its EXTERNSHEET entry first.
    {
      std::size_t i = FPos;
      AnsiString sheet;
      if (ReadSheetName(FText, i, sheet) && i < FText.size() && FText[i] == '!') {
        if (FForm.Biff < 8) return Fail("a reference into another worksheet, which is written to Excel 97-2003 files alone");
        Word index = 0;
        if (!FForm.SheetIndex || !FForm.SheetIndex(sheet, index))
          return Fail("a reference into the worksheet \"" + sheet + "\", which the workbook does not have");
        FPos = i + 1;
        AnsiString head;
        head += static_cast<char>(index & 0xFF);
        head += static_cast<char>(index >> 8);
        const int ref = Reference(head, true);
        if (ref == 0) return Fail("\"" + AnsiString(FText.substr(i + 1, 16)) + "\" after \"" + sheet + "!\", which is no reference");
        return ref > 0;
      }
    }
    if (const int ref = Reference("", false); ref != 0) return ref > 0;
    std::size_t i = FPos;
    while (i < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[i])) || FText[i] == '_' || FText[i] == '.' ||
                                static_cast<unsigned char>(FText[i]) >= 0x80))
      ++i;
    if (i == FPos) return Fail("\"" + AnsiString(FText.substr(FPos, 16)) + "\", which the formula cannot read");
    const AnsiString word(FText.substr(FPos, i - FPos));
    FPos = i;
    if (!Take("(")) {
      if (SameText(word, "TRUE") || SameText(word, "FALSE")) {
        U8(tBool);
        U8(SameText(word, "TRUE") ? 1 : 0);
        return true;
      }
      // The calculator takes a name no workbook defines for #NAME?.
      if (Calc()) {
        U8(0x40 | tName);
        U16(FForm.NameNumber ? FForm.NameNumber(word) : 0);
        U16(0);
        return true;
      }
      return Fail("the name \"" + word + "\", which the workbook does not define");
    }
    return Function(word);
  }

  bool Function(const AnsiString& AName) {
    const TXlsFunction* f = FunctionByName(AName);
    const bool oldest = FForm.Biff < 4;
    if (!f && FForm.Biff < 8)
      return Fail("the function " + AName + ", which " + FileName() + " files do not have");
    // Excel 2 numbers the functions in a byte.
    if (f && oldest && f->Id > 0xFF)
      return Fail("the function " + AName + ", which Excel 2 files do not have");
    if (!f) {
      // Called through a name: an add-in's or the workbook's own.
      if (!FForm.FunctionName) return Fail("the function " + AName + ", which the file does not number");
      const bool addIn = IsAddInFunction(AName);
      Word sheetIndex = 0, nameIndex = 0;
      FForm.FunctionName(addIn ? UpperCase(AName) : FileFunctionName(AName), addIn, sheetIndex, nameIndex);
      if (addIn) {
        U8(0x20 | tNameX);
        U16(sheetIndex);
        U16(nameIndex);
        U16(0);
      } else {
        U8(0x20 | tName);
        U16(nameIndex);
        U16(0);
      }
    }
    std::size_t args = 0;
    {
      TNest nest(FDepth, kMaxFormulaNesting, "functions");
      if (!Take(")")) {
        for (;;) {
          Blanks();
          if (FPos < FText.size() && (FText[FPos] == ',' || FText[FPos] == ')'))
            U8(tMissArg);
          else if (!Comparison())
            return false;
          ++args;
          if (Take(")")) break;
          if (!Take(",")) return Fail("the arguments of " + AName + ", which end without their closing parenthesis");
        }
      }
    }
    if (!f && WithoutItsArguments(AName, args))
      return Fail("the function " + AName + " without arguments, which it takes");
    if (f && f->Args >= 0 && !Calc()) {
      if (args != static_cast<std::size_t>(f->Args))
        return Fail("the function " + AnsiString(f->Name) + " with " + std::to_string(args) + " arguments (it takes " +
                    std::to_string(f->Args) + ")");
      U8(0x40 | tFunc);
    } else {
      const std::size_t count = args + (f ? 0 : 1);
      if (count > (Calc() ? 255u : 30u))
        return Fail("the function " + AName + " with " + std::to_string(args) + " arguments (the file holds 30)");
      U8(0x40 | tFuncVar);
      U8(static_cast<Byte>(count));
    }
    const Word id = f ? f->Id : kNamedFunction;
    if (oldest)
      U8(static_cast<Byte>(id));
    else
      U16(id);
    return true;
  }

  std::string_view FText;
  const TXlsTokenForm& FForm;
  std::size_t FPos = 0;
  int FDepth = 0;
  int FParentheses = 0;
  AnsiString FOut, FExtra, FWhy;
};

}  // namespace

namespace {

// The prefixes the programs put before the functions they added later or
// keep as another program's: a function so named is one a program knows.
const char* const kProgramPrefixes[] = {"_xlfn.", "_xlws.", "COM.MICROSOFT.", "ORG.OPENOFFICE.", "ORG.GNUMERIC."};

}  // namespace

AnsiString FunctionWithoutPrefix(std::string_view AName) {
  for (;;) {
    bool cut = false;
    for (const char* prefix : kProgramPrefixes) {
      const std::size_t n = std::strlen(prefix);
      if (AName.size() > n && SameText(AnsiString(AName.substr(0, n)), prefix)) {
        AName.remove_prefix(n);
        cut = true;
      }
    }
    if (!cut) return AnsiString(AName);
  }
}

bool IsKnownFunction(std::string_view AName) {
  const AnsiString bare = FunctionWithoutPrefix(AName);
  // Any name a program gave its own prefix is one it knows.
  if (bare.size() != AName.size()) return true;
  if (FunctionByName(bare) || IsAddInFunction(bare)) return true;
  return IsExcel2007Function(bare) || IsAfterExcel2007Function(bare) ||
         InList(bare, std::begin(kLaterUnprefixed), std::end(kLaterUnprefixed));
}

const char* XlsFunctionName(Word AId) {
  const TXlsFunction* f = FunctionById(AId);
  return f ? f->Name : nullptr;
}

bool XlsFormulaTokens(std::string_view AFormula, AnsiString& ATokens, AnsiString& AExtra, AnsiString& AWhy,
                      const TXlsTokenForm& AForm) {
  return TFormulaParser(AFormula, AForm).Parse(ATokens, AExtra, AWhy);
}

}  // namespace fpsheet_io
