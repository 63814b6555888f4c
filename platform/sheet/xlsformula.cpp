// Formula tokens of Excel 97-2003, Excel 5 and Excel 2 files, read as texts
// and written from texts.
#include "platform/sheet/xlsformula.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sheet/fpsheetio.h"

namespace fpsheet_io {

namespace {

// Token numbers (the class bits of operand tokens apart).
enum : Byte {
  tExp = 0x01, tAdd = 0x03, tSub, tMul, tDiv, tPower, tConcat, tLT, tLE, tEQ, tGE, tGT, tNE, tIsect, tUnion, tRange,
  tUplus = 0x12, tUminus, tPercent, tParen, tMissArg, tStr, tAttr = 0x19, tErr = 0x1C, tBool, tInt, tNum,
  tFunc = 0x01, tFuncVar = 0x02, tRef = 0x04, tArea = 0x05, tRefErr = 0x0A, tAreaErr = 0x0B, tRef3d = 0x1A,
  tArea3d = 0x1B, tRefErr3d = 0x1C, tAreaErr3d = 0x1D
};

// The worksheet functions by their number; Args is their fixed count of
// arguments (-1: a variable count).
struct TXlsFunction {
  Word Id;
  const char* Name;
  int Args;
};
const TXlsFunction kFunctions[] = {
    {0, "COUNT", -1},      {1, "IF", -1},          {2, "ISNA", 1},          {3, "ISERROR", 1},      {4, "SUM", -1},
    {5, "AVERAGE", -1},    {6, "MIN", -1},         {7, "MAX", -1},          {8, "ROW", -1},         {9, "COLUMN", -1},
    {10, "NA", 0},         {12, "STDEV", -1},      {14, "FIXED", -1},       {15, "SIN", 1},         {16, "COS", 1},
    {17, "TAN", 1},        {18, "ATAN", 1},        {19, "PI", 0},           {20, "SQRT", 1},        {21, "EXP", 1},
    {22, "LN", 1},         {23, "LOG10", 1},       {24, "ABS", 1},          {25, "INT", 1},         {26, "SIGN", 1},
    {27, "ROUND", 2},      {28, "LOOKUP", -1},     {29, "INDEX", -1},       {30, "REPT", 2},        {31, "MID", 3},
    {32, "LEN", 1},        {33, "VALUE", 1},       {34, "TRUE", 0},         {35, "FALSE", 0},       {36, "AND", -1},
    {37, "OR", -1},        {38, "NOT", 1},         {39, "MOD", 2},          {46, "VAR", -1},        {48, "TEXT", 2},
    {56, "PV", -1},        {57, "FV", -1},         {58, "NPER", -1},        {59, "PMT", -1},        {60, "RATE", -1},
    {63, "RAND", 0},       {64, "MATCH", -1},      {65, "DATE", 3},         {66, "TIME", 3},        {67, "DAY", 1},
    {68, "MONTH", 1},      {69, "YEAR", 1},        {70, "WEEKDAY", -1},     {71, "HOUR", 1},        {72, "MINUTE", 1},
    {73, "SECOND", 1},     {74, "NOW", 0},         {76, "ROWS", 1},         {77, "COLUMNS", 1},     {82, "SEARCH", -1},
    {97, "ATAN2", 2},      {98, "ASIN", 1},        {99, "ACOS", 1},         {100, "CHOOSE", -1},    {101, "HLOOKUP", -1},
    {102, "VLOOKUP", -1},  {109, "LOG", -1},       {111, "CHAR", 1},        {112, "LOWER", 1},      {113, "UPPER", 1},
    {114, "PROPER", 1},    {115, "LEFT", -1},      {116, "RIGHT", -1},      {117, "EXACT", 2},      {118, "TRIM", 1},
    {119, "REPLACE", 4},   {120, "SUBSTITUTE", -1}, {121, "CODE", 1},       {124, "FIND", -1},      {126, "ISERR", 1},
    {127, "ISTEXT", 1},    {128, "ISNUMBER", 1},   {129, "ISBLANK", 1},     {130, "T", 1},          {131, "N", 1},
    {140, "DATEVALUE", 1}, {141, "TIMEVALUE", 1},  {162, "CLEAN", 1},       {169, "COUNTA", -1},    {183, "PRODUCT", -1},
    {184, "FACT", 1},      {190, "ISNONTEXT", 1},  {197, "TRUNC", -1},      {198, "ISLOGICAL", 1},  {212, "ROUNDUP", 2},
    {213, "ROUNDDOWN", 2}, {216, "RANK", -1},      {221, "TODAY", 0},       {227, "MEDIAN", -1},    {228, "SUMPRODUCT", -1},
    {285, "FLOOR", 2},     {288, "CEILING", 2},    {336, "CONCATENATE", -1}, {337, "POWER", 2},     {342, "RADIANS", 1},
    {343, "DEGREES", 1},   {344, "SUBTOTAL", -1},  {345, "SUMIF", -1},      {346, "COUNTIF", 2},    {347, "COUNTBLANK", 1}};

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

const char* const kErrorCodes[][2] = {{"\x00", "#NULL!"}, {"\x07", "#DIV/0!"}, {"\x0F", "#VALUE!"}, {"\x17", "#REF!"},
                                      {"\x1D", "#NAME?"}, {"\x24", "#NUM!"},   {"\x2A", "#N/A"}};

const char* const kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};

// --- Reading --------------------------------------------------------------------------------

AnsiString RefText(Word ARow, Word ACol) {
  AnsiString s;
  if (!(ACol & 0x4000)) s += '$';
  s += GetColString(ACol & 0xFF);
  if (!(ACol & 0x8000)) s += '$';
  s += std::to_string(ARow + 1);
  return s;
}

}  // namespace

bool XlsFormulaText(std::string_view ATokens, const std::function<bool(Word, AnsiString&)>& ASheetOf,
                    AnsiString& AText, const TXlsTokenForm& AForm) {
  const bool old = AForm.Biff < 8;   // 3-byte references, 8-bit texts
  const bool oldest = AForm.Biff < 4;  // 1-byte function numbers and jumps
  const std::size_t refSize = old ? 3 : 4;
  std::vector<AnsiString> stack;
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(ATokens.data());
  const std::size_t n = ATokens.size();
  auto need = [&](std::size_t ACount) { return i + ACount <= n; };
  auto u16 = [&](std::size_t AAt) { return static_cast<Word>(p[AAt] | (p[AAt + 1] << 8)); };
  // A cell reference at AAt (row, then column) as the row and column fields
  // of Excel 97, whose column keeps the relative flags that older files
  // keep in the row.
  auto ref = [&](std::size_t AAt) -> AnsiString {
    if (!old) return RefText(u16(AAt), u16(AAt + 2));
    const Word row = u16(AAt);
    return RefText(row & 0x3FFF, static_cast<Word>(p[AAt + 2] | (row & 0xC000)));
  };
  // A range: the two rows, then the two columns.
  auto area = [&](std::size_t AAt) -> AnsiString {
    if (!old) return RefText(u16(AAt), u16(AAt + 4)) + ":" + RefText(u16(AAt + 2), u16(AAt + 6));
    const Word r1 = u16(AAt), r2 = u16(AAt + 2);
    return RefText(r1 & 0x3FFF, static_cast<Word>(p[AAt + 4] | (r1 & 0xC000))) + ":" +
           RefText(r2 & 0x3FFF, static_cast<Word>(p[AAt + 5] | (r2 & 0xC000)));
  };
  auto pop = [&](AnsiString& AOut) {
    if (stack.empty()) return false;
    AOut = std::move(stack.back());
    stack.pop_back();
    return true;
  };
  auto call = [&](const char* AName, std::size_t AArgs) {
    if (stack.size() < AArgs) return false;
    AnsiString s = AnsiString(AName) + "(";
    for (std::size_t k = stack.size() - AArgs; k < stack.size(); ++k) s += (k > stack.size() - AArgs ? "," : "") + stack[k];
    stack.resize(stack.size() - AArgs);
    stack.push_back(s + ")");
    return true;
  };
  while (i < n) {
    const Byte t = p[i++];
    if (t >= tAdd && t <= tRange) {
      AnsiString a, b;
      if (!pop(b) || !pop(a)) return false;
      stack.push_back(a + kBinary[t - tAdd] + b);
      continue;
    }
    switch (t) {
      case tUplus:
      case tUminus:
      case tPercent:
      case tParen: {
        AnsiString a;
        if (!pop(a)) return false;
        stack.push_back(t == tUplus ? "+" + a : t == tUminus ? "-" + a : t == tPercent ? a + "%" : "(" + a + ")");
        continue;
      }
      case tMissArg: stack.emplace_back(); continue;
      case tStr: {
        if (old) {
          // A count and the bytes in the file's code page.
          if (!need(1) || !need(1 + std::size_t(p[i]))) return false;
          const std::string_view bytes = ATokens.substr(i + 1, p[i]);
          i += 1 + bytes.size();
          AnsiString text;
          if (AForm.CodePage) {
            text = AForm.CodePage->GetString(bytes);
          } else {
            std::u16string w(bytes.begin(), bytes.end());
            for (char16_t& ch : w) ch &= 0xFF;
            text = Utf16ToUtf8(w);
          }
          AnsiString q = "\"";
          for (char c : text) q += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
          stack.push_back(q + "\"");
          continue;
        }
        if (!need(2)) return false;
        const std::size_t count = p[i];
        const bool wide = p[i + 1] & 1;
        i += 2;
        if (!need(count * (wide ? 2 : 1))) return false;
        AnsiString text;
        if (wide) {
          std::u16string w;
          for (std::size_t k = 0; k < count; ++k) w += static_cast<char16_t>(u16(i + 2 * k));
          text = Utf16ToUtf8(w);
        } else {
          std::u16string w;
          for (std::size_t k = 0; k < count; ++k) w += static_cast<char16_t>(p[i + k]);
          text = Utf16ToUtf8(w);
        }
        i += count * (wide ? 2 : 1);
        AnsiString q = "\"";
        for (char c : text) q += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
        stack.push_back(q + "\"");
        continue;
      }
      case tAttr: {
        const std::size_t size = oldest ? 2 : 3;
        if (!need(size)) return false;
        const Byte kind = p[i];
        const Word data = oldest ? p[i + 1] : u16(i + 1);
        i += size;
        if (kind & 0x04) {  // the jump table of CHOOSE
          const std::size_t jump = oldest ? 1 : 2;
          if (!need(jump * (std::size_t(data) + 1))) return false;
          i += jump * (std::size_t(data) + 1);
        }
        if ((kind & 0x10) && !call("SUM", 1)) return false;  // SUM of one argument
        continue;
      }
      case tErr: {
        if (!need(1)) return false;
        const char code = static_cast<char>(p[i++]);
        const char* text = nullptr;
        for (const auto& e : kErrorCodes)
          if (e[0][0] == code) text = e[1];
        if (!text) return false;
        stack.emplace_back(text);
        continue;
      }
      case tBool:
        if (!need(1)) return false;
        stack.emplace_back(p[i++] ? "TRUE" : "FALSE");
        continue;
      case tInt:
        if (!need(2)) return false;
        stack.push_back(std::to_string(u16(i)));
        i += 2;
        continue;
      case tNum: {
        if (!need(8)) return false;
        Double v;
        std::memcpy(&v, p + i, 8);
        i += 8;
        if (!std::isfinite(v)) return false;
        stack.push_back(NumberText(v));
        continue;
      }
      default: break;
    }
    if (t < 0x20 || t >= 0x80) return false;  // tExp, arrays of constants, unknown tokens
    switch (t & 0x1F) {
      case tFunc:
      case tFuncVar: {
        std::size_t args;
        Word id;
        const std::size_t idSize = oldest ? 1 : 2;
        if ((t & 0x1F) == tFunc) {
          if (!need(idSize)) return false;
          id = oldest ? p[i] : u16(i);
          i += idSize;
          const TXlsFunction* f = FunctionById(id);
          if (!f || f->Args < 0) return false;
          args = static_cast<std::size_t>(f->Args);
        } else {
          if (!need(1 + idSize)) return false;
          args = p[i] & 0x7F;
          id = oldest ? p[i + 1] : u16(i + 1);
          i += 1 + idSize;
        }
        const TXlsFunction* f = FunctionById(id);
        if (!f || !call(f->Name, args)) return false;
        continue;
      }
      case tRef:
        if (!need(refSize)) return false;
        stack.push_back(ref(i));
        i += refSize;
        continue;
      case tArea:
        if (!need(2 * refSize)) return false;
        stack.push_back(area(i));
        i += 2 * refSize;
        continue;
      case tRefErr:
        if (!need(refSize)) return false;
        stack.emplace_back("#REF!");
        i += refSize;
        continue;
      case tAreaErr:
        if (!need(2 * refSize)) return false;
        stack.emplace_back("#REF!");
        i += 2 * refSize;
        continue;
      case tRef3d:
      case tArea3d: {
        if (oldest) return false;
        const bool isArea = (t & 0x1F) == tArea3d;
        // Excel 97: the EXTERNSHEET entry; Excel 5: an entry whose negative
        // number marks this workbook, 8 bytes, the first and last worksheet.
        const std::size_t head = old ? 14 : 2;
        if (!need(head + (isArea ? 2 : 1) * refSize)) return false;
        Word sheetIndex = u16(i);
        if (old) {
          if (!(u16(i) & 0x8000) || u16(i + 10) != u16(i + 12)) return false;
          sheetIndex = u16(i + 10);
        }
        AnsiString sheet;
        if (!ASheetOf || !ASheetOf(sheetIndex, sheet)) return false;
        stack.push_back(SheetNameInFormula(sheet) + "!" + (isArea ? area(i + head) : ref(i + head)));
        i += head + (isArea ? 2 : 1) * refSize;
        continue;
      }
      default: return false;
    }
  }
  if (stack.size() != 1) return false;
  AText = stack[0];
  return true;
}

// --- Writing --------------------------------------------------------------------------------

namespace {

class TFormulaParser {
 public:
  TFormulaParser(std::string_view AText, const TXlsTokenForm& AForm) : FText(AText), FForm(AForm) {}

  bool Parse(AnsiString& ATokens) {
    if (!FText.empty() && FText[0] == '=') ++FPos;
    if (!Comparison()) return false;
    Blanks();
    // Excel 2 counts the tokens in a byte.
    if (FPos != FText.size() || FOut.size() > (FForm.Biff < 4 ? 255u : 1800u)) return false;
    ATokens = FOut;
    return true;
  }

 private:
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
  // Excel nests functions and parentheses at most 64 levels deep; a deeper
  // formula is refused (it would also take the parser's stack).
  struct TNest {
    explicit TNest(int& ALevel) : Level(ALevel) {
      if (++Level > kMaxFormulaNesting + 1)  // the formula's own level is the first
        RaiseNew<EFPSpreadsheet>("The formula is nested more than " + std::to_string(kMaxFormulaNesting) +
                                 " levels deep");
    }
    ~TNest() { --Level; }
    int& Level;
  };

  bool Unary() {
    TNest nest(FNesting);
    if (Take("-")) {
      if (!Unary()) return false;
      U8(tUminus);
      return true;
    }
    if (Take("+")) {
      if (!Unary()) return false;
      U8(tUplus);
      return true;
    }
    if (!Primary()) return false;
    while (Take("%")) U8(tPercent);
    return true;
  }

  // A cell reference ("A1", "$A$1") at the position; its row and column
  // fields with their relative flags.
  bool CellRef(Word& ARow, Word& ACol) {
    std::size_t i = FPos;
    const bool colAbs = i < FText.size() && FText[i] == '$';
    if (colAbs) ++i;
    const std::size_t letters = i;
    LongWord col = 0;
    while (i < FText.size() && std::isalpha(static_cast<unsigned char>(FText[i])) && i - letters < 3)
      col = col * 26 + static_cast<LongWord>(std::toupper(static_cast<unsigned char>(FText[i++])) - 'A' + 1);
    if (i == letters) return false;
    const bool rowAbs = i < FText.size() && FText[i] == '$';
    if (rowAbs) ++i;
    const std::size_t digits = i;
    LongWord row = 0;
    while (i < FText.size() && std::isdigit(static_cast<unsigned char>(FText[i])) && i - digits < 6)
      row = row * 10 + static_cast<LongWord>(FText[i++] - '0');
    // Excel 5 and 2 references reach row 16384.
    if (i == digits || row == 0 || row > (FForm.Biff < 8 ? 16384u : 65536u) || col == 0 || col > 256) return false;
    if (i < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[i])) || FText[i] == '_' || FText[i] == '(' ||
                             FText[i] == '.' || FText[i] == '!'))
      return false;
    ARow = static_cast<Word>(row - 1);
    ACol = static_cast<Word>((col - 1) | (colAbs ? 0 : 0x4000) | (rowAbs ? 0 : 0x8000));
    FPos = i;
    return true;
  }

  bool Primary() {
    Blanks();
    if (FPos >= FText.size()) return false;
    const char c = FText[FPos];
    if (c == '(') {
      ++FPos;
      if (!Comparison() || !Take(")")) return false;
      U8(tParen);
      return true;
    }
    if (c == '"') {
      std::u16string text;
      AnsiString utf8;
      ++FPos;
      for (;;) {
        if (FPos >= FText.size()) return false;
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
      if (FForm.Biff < 8) {
        // 8-bit, in the code page: a text it cannot hold is not written.
        AnsiString bytes;
        if (FForm.CodePage) {
          bytes = FForm.CodePage->GetBytes(utf8);
          if (FForm.CodePage->GetString(bytes) != utf8) return false;
        } else {
          for (char16_t ch : Utf8ToUtf16(utf8)) {
            if (ch > 0xFF) return false;
            bytes += static_cast<char>(ch);
          }
        }
        if (bytes.size() > 255) return false;
        U8(tStr);
        U8(static_cast<Byte>(bytes.size()));
        FOut += bytes;
        return true;
      }
      text = Utf8ToUtf16(utf8);
      if (text.size() > 255) return false;
      U8(tStr);
      U8(static_cast<Byte>(text.size()));
      U8(1);
      for (char16_t ch : text) U16(static_cast<Word>(ch));
      return true;
    }
    if (c == '#') {
      for (const auto& e : kErrorCodes)
        if (Take(e[1])) {
          U8(tErr);
          U8(static_cast<Byte>(e[0][0]));
          return true;
        }
      return false;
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
      if (!ParseNumber(FText.substr(FPos, i - FPos), v)) return false;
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
    Word r1, c1;
    const Byte cls = FDepth > 0 ? 0x20 : 0x40;  // references for functions, values for operators
    if (FForm.Biff == 8) {
      // Another worksheet's cell or range: its EXTERNSHEET entry first.
      std::size_t i = FPos;
      AnsiString sheet;
      if (ReadSheetName(FText, i, sheet) && i < FText.size() && FText[i] == '!') {
        Word index = 0;
        if (!FForm.SheetIndex || !FForm.SheetIndex(sheet, index)) return false;
        FPos = i + 1;
        if (!CellRef(r1, c1)) return false;
        Word r2 = r1, c2 = c1;
        const bool range = FPos < FText.size() && FText[FPos] == ':';
        if (range) {
          ++FPos;
          if (!CellRef(r2, c2)) return false;
        }
        U8(cls | (range ? tArea3d : tRef3d));
        U16(index);
        U16(r1);
        if (range) U16(r2);
        U16(c1);
        if (range) U16(c2);
        return true;
      }
    }
    if (CellRef(r1, c1)) {
      if (FPos < FText.size() && FText[FPos] == ':') {
        ++FPos;
        Word r2, c2;
        if (!CellRef(r2, c2)) return false;
        U8(cls | tArea);
        if (FForm.Biff < 8) {
          // The relative flags go with the rows.
          U16(static_cast<Word>(r1 | (c1 & 0xC000)));
          U16(static_cast<Word>(r2 | (c2 & 0xC000)));
          U8(static_cast<Byte>(c1));
          U8(static_cast<Byte>(c2));
          return true;
        }
        U16(r1);
        U16(r2);
        U16(c1);
        U16(c2);
      } else {
        U8(cls | tRef);
        if (FForm.Biff < 8) {
          U16(static_cast<Word>(r1 | (c1 & 0xC000)));
          U8(static_cast<Byte>(c1));
          return true;
        }
        U16(r1);
        U16(c1);
      }
      return true;
    }
    std::size_t i = FPos;
    while (i < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[i])) || FText[i] == '_' || FText[i] == '.'))
      ++i;
    if (i == FPos) return false;
    const std::string_view word = FText.substr(FPos, i - FPos);
    FPos = i;
    if (!Take("(")) {
      if (SameText(AnsiString(word), "TRUE") || SameText(AnsiString(word), "FALSE")) {
        U8(tBool);
        U8(SameText(AnsiString(word), "TRUE") ? 1 : 0);
        return true;
      }
      return false;  // names are not written
    }
    const TXlsFunction* f = FunctionByName(word);
    if (!f) return false;
    std::size_t args = 0;
    ++FDepth;
    if (!Take(")")) {
      for (;;) {
        Blanks();
        if (FPos < FText.size() && (FText[FPos] == ',' || FText[FPos] == ')'))
          U8(tMissArg);
        else if (!Comparison())
          return false;
        ++args;
        if (Take(")")) break;
        if (!Take(",")) return false;
      }
    }
    --FDepth;
    // Excel 2 numbers the functions in a byte.
    const bool oldest = FForm.Biff < 4;
    if (oldest && f->Id > 0xFF) return false;
    if (f->Args >= 0) {
      if (args != static_cast<std::size_t>(f->Args)) return false;
      U8(0x40 | tFunc);
    } else {
      if (args > 30) return false;
      U8(0x40 | tFuncVar);
      U8(static_cast<Byte>(args));
    }
    if (oldest)
      U8(static_cast<Byte>(f->Id));
    else
      U16(f->Id);
    return true;
  }

  std::string_view FText;
  const TXlsTokenForm& FForm;
  std::size_t FPos = 0;
  int FDepth = 0;
  int FNesting = 0;
  AnsiString FOut;
};

}  // namespace

bool XlsFormulaTokens(std::string_view AFormula, AnsiString& ATokens, const TXlsTokenForm& AForm) {
  return TFormulaParser(AFormula, AForm).Parse(ATokens);
}

}  // namespace fpsheet_io
