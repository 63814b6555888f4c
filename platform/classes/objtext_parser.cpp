// The object text parser: tokens, then objects, properties and values.
#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

enum class TTokenKind { Eof, Symbol, Integer, Float, String, Binary, Char };

struct TToken {
  TTokenKind Kind = TTokenKind::Eof;
  Integer Line = 1;
  // Symbol: the name; String: the text (UTF-8); Binary: the bytes; Char:
  // the character (one UTF-8 sequence)
  AnsiString Text;
  Int64 IntValue = 0;
  Extended FloatValue = 0;
};

bool IsIdentStart(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The smallest of the platform's integer kinds that holds the value.
TValueType IntegerValueType(Int64 AValue) {
  if (AValue >= -128 && AValue <= 127) return vaInt8;
  if (AValue >= -32768 && AValue <= 32767) return vaInt16;
  if (AValue >= std::numeric_limits<Integer>::min() && AValue <= std::numeric_limits<Integer>::max())
    return vaInt32;
  return vaInt64;
}

[[noreturn]] void RaiseAt(Integer ALine, const AnsiString& AMessage) {
  RaiseNew<EParserError>(Format(RtlMsg::SParseError, {AMessage, ALine}));
}

class TScanner {
 public:
  explicit TScanner(std::string_view AText) : FText(AText) {
    if (FText.starts_with("\xEF\xBB\xBF")) FPos = 3;
    Next();
  }

  const TToken& Token() const { return FToken; }

  void Next() {
    SkipBlanks();
    FToken = TToken();
    FToken.Line = FLine;
    if (FPos >= FText.size()) return;
    char c = FText[FPos];
    if (IsIdentStart(c)) {
      std::size_t start = FPos;
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      FToken.Kind = TTokenKind::Symbol;
      FToken.Text = AnsiString(FText.substr(start, FPos - start));
    } else if (IsDigit(c) || c == '$' ||
               (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
      ScanNumber();
    } else if (c == '\'' || c == '#') {
      ScanString();
    } else if (c == '{') {
      ScanBinary();
    } else {
      std::size_t len =
          std::min<std::size_t>(Utf8SeqLen(static_cast<unsigned char>(c)), FText.size() - FPos);
      FToken.Kind = TTokenKind::Char;
      FToken.Text = AnsiString(FText.substr(FPos, len));
      FPos += len;
    }
  }

  // The token as error messages name it.
  AnsiString Describe() const {
    switch (FToken.Kind) {
      case TTokenKind::Eof: return "EOF";
      case TTokenKind::Symbol: return "Symbol";
      case TTokenKind::Integer: return "Integer";
      case TTokenKind::Float: return "Float";
      case TTokenKind::String: return "String";
      case TTokenKind::Binary: return "Binary";
      case TTokenKind::Char: break;
    }
    return FToken.Text;
  }

 private:
  void SkipBlanks() {
    while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ') {
      if (FText[FPos] == '\n') ++FLine;
      ++FPos;
    }
  }

  // A number runs over letters, digits, dots and an exponent's sign, so that
  // "12x" or "1.5.5" is one malformed number rather than two tokens.
  void ScanNumber() {
    std::size_t start = FPos;
    if (FText[FPos] == '$' || FText[FPos] == '-') ++FPos;
    bool hex = FText[start] == '$';
    while (FPos < FText.size()) {
      char c = FText[FPos];
      bool sign =
          !hex && (c == '+' || c == '-') && (FText[FPos - 1] == 'e' || FText[FPos - 1] == 'E');
      if (!IsIdentChar(c) && !(c == '.' && !hex) && !sign) break;
      ++FPos;
    }
    std::string_view raw = FText.substr(start, FPos - start);
    if (hex) {
      QWord value = 0;
      std::string_view digits = raw.substr(1);
      bool ok = !digits.empty();
      for (char d : digits) {
        int v = HexDigit(d);
        if (v < 0 || value > (std::numeric_limits<QWord>::max() >> 4)) {
          ok = false;
          break;
        }
        value = value << 4 | static_cast<QWord>(v);
      }
      if (!ok) RaiseAt(FLine, Format(RtlMsg::SParInvalidInteger, {raw}));
      SetInteger(value);
      return;
    }
    bool negative = raw[0] == '-';
    std::string_view body = raw.substr(negative ? 1 : 0);
    std::size_t digitsEnd = 0;
    while (digitsEnd < body.size() && IsDigit(body[digitsEnd])) ++digitsEnd;
    if (digitsEnd == body.size()) {
      QWord value = 0;
      auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
      QWord limit = negative ? QWord(1) << 63 : std::numeric_limits<QWord>::max();
      if (error != std::errc() || value > limit)
        RaiseAt(FLine, Format(RtlMsg::SParInvalidInteger, {raw}));
      SetInteger(negative ? QWord(0) - value : value);
      return;
    }
    bool floatLike = body[digitsEnd] == '.' || body[digitsEnd] == 'e' || body[digitsEnd] == 'E';
    if (!floatLike) RaiseAt(FLine, Format(RtlMsg::SParInvalidInteger, {raw}));
    ScanFloat(raw);
  }

  void SetInteger(QWord AValue) {
    FToken.Kind = TTokenKind::Integer;
    FToken.IntValue = static_cast<Int64>(AValue);
  }

  // digits ['.' digits] [('e'|'E') [sign] digits] with a '.' or an exponent,
  // then an optional type letter (s, c, d) that changes nothing here.
  void ScanFloat(std::string_view ARaw) {
    std::string_view number = ARaw;
    if (std::string_view("sScCdD").find(number.back()) != std::string_view::npos)
      number.remove_suffix(1);
    std::size_t i = number[0] == '-' ? 1 : 0;
    auto digits = [&] {
      std::size_t from = i;
      while (i < number.size() && IsDigit(number[i])) ++i;
      return i > from;
    };
    bool ok = digits();
    if (ok && i < number.size() && number[i] == '.') {
      ++i;
      digits();
    }
    bool negativeExponent = false;
    if (ok && i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
      ++i;
      negativeExponent = i < number.size() && number[i] == '-';
      if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
      ok = digits();
    }
    double value = 0;
    if (ok && i == number.size()) {
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
      // Too small a value is 0; too large an one is no number.
      if (error == std::errc::result_out_of_range && negativeExponent) {
        value = 0;
        error = std::errc();
      }
      ok = error == std::errc() && end == number.data() + number.size();
    } else {
      ok = false;
    }
    if (!ok) RaiseAt(FLine, Format(RtlMsg::SParInvalidFloat, {ARaw}));
    FToken.Kind = TTokenKind::Float;
    FToken.FloatValue = value;
  }

  // Quoted pieces and #nnn character codes written without blanks between
  // them make one string.  Quoted text is kept as it is (UTF-8); a code is a
  // UTF-16 unit, so two codes may make a surrogate pair, and a lone
  // surrogate becomes '?', as the platform's UTF-16 to UTF-8 conversion does.
  void ScanString() {
    AnsiString s;
    char32_t pendingHigh = 0;
    auto flush = [&] {
      if (pendingHigh) s += '?';
      pendingHigh = 0;
    };
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos] == '\'') {
        flush();
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
            RaiseAt(FLine, RtlMsg::SParUnterminatedString);
          char c = FText[FPos++];
          if (c != '\'') {
            s += c;
          } else if (FPos < FText.size() && FText[FPos] == '\'') {
            s += '\'';
            ++FPos;
          } else {
            break;
          }
        }
        continue;
      }
      std::size_t start = FPos++;
      char32_t code = 0;
      bool ok = FPos < FText.size() && IsDigit(FText[FPos]);
      while (FPos < FText.size() && IsDigit(FText[FPos])) {
        code = code * 10 + static_cast<char32_t>(FText[FPos++] - '0');
        if (code > 0x10FFFF) {
          ok = false;
          code = 0;
        }
      }
      if (!ok) {
        while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
        RaiseAt(FLine, Format(RtlMsg::SParInvalidInteger, {FText.substr(start, FPos - start)}));
      }
      if (code >= 0xD800 && code <= 0xDBFF) {
        flush();
        pendingHigh = code;
      } else if (code >= 0xDC00 && code <= 0xDFFF) {
        if (pendingHigh)
          Utf8Append(s, 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00));
        else
          s += '?';
        pendingHigh = 0;
      } else {
        flush();
        Utf8Append(s, code);
      }
    }
    flush();
    FToken.Kind = TTokenKind::String;
    FToken.Text = std::move(s);
  }

  // '{' pairs of hex digits, blanks between pairs allowed, '}'.
  void ScanBinary() {
    ++FPos;
    AnsiString bytes;
    for (;;) {
      SkipBlanks();
      if (FPos < FText.size() && FText[FPos] == '}') {
        ++FPos;
        break;
      }
      int high = FPos < FText.size() ? HexDigit(FText[FPos]) : -1;
      int low = FPos + 1 < FText.size() ? HexDigit(FText[FPos + 1]) : -1;
      if (high < 0 || low < 0) RaiseAt(FLine, RtlMsg::SParUnterminatedBinValue);
      bytes += static_cast<char>(high << 4 | low);
      FPos += 2;
    }
    FToken.Kind = TTokenKind::Binary;
    FToken.Text = std::move(bytes);
  }

  std::string_view FText;
  std::size_t FPos = 0;
  Integer FLine = 1;
  TToken FToken;
};

class TParser {
 public:
  explicit TParser(std::string_view AText) : FScanner(AText) {}

  // The root object; what follows its "end" is not looked at.
  TObjTextObject ParseRoot() { return ParseObject(0); }

 private:
  const TToken& Tok() const { return FScanner.Token(); }
  void Next() { FScanner.Next(); }
  [[noreturn]] void Error(const AnsiString& AMessage) const { RaiseAt(Tok().Line, AMessage); }

  bool IsSymbol(std::string_view AKeyword) const {
    return Tok().Kind == TTokenKind::Symbol && SameText(Tok().Text, AKeyword);
  }
  bool IsChar(char C) const {
    return Tok().Kind == TTokenKind::Char && Tok().Text.size() == 1 && Tok().Text[0] == C;
  }
  bool IsObjectStart() const {
    return IsSymbol("object") || IsSymbol("inherited") || IsSymbol("inline");
  }
  bool IsPropertyStart() const {
    return Tok().Kind == TTokenKind::Symbol && !IsObjectStart() && !IsSymbol("end");
  }
  // The text a "Wrong token symbol" message shows for the current token.
  AnsiString FoundText() const {
    return Tok().Kind == TTokenKind::Symbol ? Tok().Text : FScanner.Describe();
  }

  AnsiString ExpectSymbol() {
    if (Tok().Kind != TTokenKind::Symbol)
      Error(Format(RtlMsg::SParWrongTokenType, {"Symbol", FScanner.Describe()}));
    AnsiString name = Tok().Text;
    Next();
    return name;
  }
  void ExpectChar(char C) {
    if (!IsChar(C))
      Error(Format(RtlMsg::SParWrongTokenType, {std::string_view(&C, 1), FScanner.Describe()}));
    Next();
  }
  void ExpectKeyword(const char* AKeyword) {
    if (!IsSymbol(AKeyword)) Error(Format(RtlMsg::SParWrongTokenSymbol, {AKeyword, FoundText()}));
  }
  void CheckDepth(Integer ADepth) const {
    if (ADepth > MaxObjTextDepth) Error(RtlMsg::SParNestingTooDeep);
  }
  // A name with optional ".name" parts (blanks around the dots allowed).
  AnsiString DottedName() {
    AnsiString name = ExpectSymbol();
    while (IsChar('.')) {
      Next();
      name += '.';
      name += ExpectSymbol();
    }
    return name;
  }

  // Leaves the closing "end" as the current token.
  TObjTextObject ParseObject(Integer ADepth) {
    TObjTextObject obj;
    obj.Line = Tok().Line;
    if (IsSymbol("inherited"))
      obj.Flags.Include(ffInherited);
    else if (IsSymbol("inline"))
      obj.Flags.Include(ffInline);
    else
      ExpectKeyword("object");
    Next();
    AnsiString first = ExpectSymbol();
    if (IsChar(':')) {
      Next();
      obj.Name = first;
      obj.ClassName = ExpectSymbol();
    } else {
      obj.ClassName = first;
    }
    if (IsChar('[')) {
      Next();
      if (Tok().Kind != TTokenKind::Integer)
        Error(Format(RtlMsg::SParWrongTokenType, {"Integer", FScanner.Describe()}));
      obj.ChildPos = static_cast<Integer>(Tok().IntValue);
      obj.Flags.Include(ffChildPos);
      Next();
      ExpectChar(']');
    }
    while (IsPropertyStart()) obj.Properties.push_back(ParseProperty(ADepth));
    while (IsObjectStart()) {
      CheckDepth(ADepth + 1);
      obj.Children.push_back(ParseObject(ADepth + 1));
      Next();
    }
    if (Tok().Kind != TTokenKind::Symbol) ExpectSymbol();
    ExpectKeyword("end");
    return obj;
  }

  TObjTextProperty ParseProperty(Integer ADepth) {
    TObjTextProperty prop;
    prop.Line = Tok().Line;
    prop.Name = DottedName();
    ExpectChar('=');
    prop.Value = ParseValue(ADepth);
    return prop;
  }

  TObjTextValue ParseValue(Integer ADepth) {
    TObjTextValue v;
    switch (Tok().Kind) {
      case TTokenKind::Integer: {
        v.IntValue = Tok().IntValue;
        v.ValueType = IntegerValueType(v.IntValue);
        Next();
        return v;
      }
      case TTokenKind::Float:
        v.ValueType = vaExtended;
        v.FloatValue = Tok().FloatValue;
        Next();
        return v;
      case TTokenKind::Binary:
        v.ValueType = vaBinary;
        v.Text = Tok().Text;
        Next();
        return v;
      case TTokenKind::String:
        v.ValueType = vaString;
        v.Text = Tok().Text;
        Next();
        while (IsChar('+')) {
          Next();
          if (Tok().Kind != TTokenKind::String)
            Error(Format(RtlMsg::SParWrongTokenType, {"String", FScanner.Describe()}));
          v.Text += Tok().Text;
          Next();
        }
        return v;
      case TTokenKind::Symbol:
        v.Text = DottedName();
        v.ValueType = SameText(v.Text, "True")    ? vaTrue
                      : SameText(v.Text, "False") ? vaFalse
                      : SameText(v.Text, "nil")   ? vaNil
                                                  : vaIdent;
        return v;
      case TTokenKind::Eof: break;
      case TTokenKind::Char:
        if (IsChar('[')) {
          v.ValueType = vaSet;
          Next();
          if (IsChar(']')) {
            Next();
            return v;
          }
          for (;;) {
            v.Names.push_back(ExpectSymbol());
            if (IsChar(']')) break;
            ExpectChar(',');
          }
          Next();
          return v;
        }
        if (IsChar('(')) {
          CheckDepth(ADepth + 1);
          v.ValueType = vaList;
          Next();
          while (!IsChar(')')) v.Items.push_back(ParseValue(ADepth + 1));
          Next();
          return v;
        }
        if (IsChar('<')) {
          CheckDepth(ADepth + 1);
          v.ValueType = vaCollection;
          Next();
          while (!IsChar('>')) {
            ExpectKeyword("item");
            TObjTextItem item;
            item.Line = Tok().Line;
            Next();
            while (Tok().Kind == TTokenKind::Symbol && !IsSymbol("end"))
              item.Properties.push_back(ParseProperty(ADepth + 1));
            ExpectKeyword("end");
            Next();
            v.CollectionItems.push_back(std::move(item));
          }
          Next();
          return v;
        }
        break;
    }
    Error(RtlMsg::SParInvalidPropertyValue);
  }

  TScanner FScanner;
};

}  // namespace

TObjTextObject ParseObjectText(std::string_view AText) { return TParser(AText).ParseRoot(); }
