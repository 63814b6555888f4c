// The parser: simdjson reads and checks the text, its tree is copied once
// into our classes.  A text simdjson refuses is read again by a strict
// reader of our own, which finds where and why it is wrong and raises the
// platform's exception with its position; the same reader builds texts
// whose integers do not fit 64 bits (simdjson refuses them), making them
// floats.
#include <simdjson.h>

#include <cctype>
#include <charconv>
#include <limits>

#include "platform/classes/streams.h"
#include "platform/json/fpjson.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

const char* const SErrUnexpectedToken = "Unexpected token (%s) encountered.";
const char* const SErrUnexpectedEOF = "Unexpected EOF encountered.";
const char* const SErrExpectedCommaOrBracket = "Expected comma (,) or square bracket (]), got token \"%s\".";
const char* const SErrExpectedColon = "Expected colon (:), got token \"%s\".";
const char* const SErrExpectedName = "Expected element name, got token \"%s\"";
const char* const SErrTooDeep = "Nesting is deeper than %d levels.";
const char* const SErrInvalidCharacter = "Invalid character at line %d, pos %d: '%s'";
const char* const SErrOpenString = "string exceeds end of line %d";
const char* const SErrParserAt = "Error at line %d, Pos %d: %s";

// A number's text as the class that holds it.
TJSONData* NumberValue(std::string_view AText) {
  if (AText.find_first_of(".eE") == std::string_view::npos) {
    Int64 i = 0;
    auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), i);
    if (error == std::errc() && end == AText.data() + AText.size()) {
      if (i >= std::numeric_limits<Integer>::min() && i <= std::numeric_limits<Integer>::max())
        return new TJSONIntegerNumber(static_cast<Integer>(i));
      return new TJSONInt64Number(i);
    }
    QWord q = 0;
    auto [qend, qerror] = std::from_chars(AText.data(), AText.data() + AText.size(), q);
    if (qerror == std::errc() && qend == AText.data() + AText.size()) return new TJSONQWordNumber(q);
  }
  double d = 0;
  auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), d);
  if (error == std::errc::result_out_of_range) {
    // Underflow gives zero, overflow an infinity, as the text's magnitude says.
    const std::size_t e = AText.find_first_of("eE");
    const bool negativeExponent = e != std::string_view::npos && e + 1 < AText.size() && AText[e + 1] == '-';
    d = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    if (AText.front() == '-') d = -d;
  }
  return NewJSONFloat(d);
}

// --- The strict reader ---------------------------------------------------------------------

enum TTokenKind { tkEOF, tkCurlyOpen, tkCurlyClose, tkSquareOpen, tkSquareClose, tkComma, tkColon, tkString,
                  tkNumber, tkTrue, tkFalse, tkNull, tkWord };

class TStrictReader {
 public:
  explicit TStrictReader(std::string_view AText) : FText(AText) {}

  TJSONData* Read() {
    struct TFrame {
      TJSONContainer* Container;
      AnsiString Name;
    };
    std::vector<TFrame> stack;
    TOwned<TJSONData> root;
    Next();
    for (;;) {
      // A value is expected here.
      TJSONData* value = nullptr;
      switch (FKind) {
        case tkString: value = new TJSONString(std::move(FString)); break;
        case tkNumber: value = NumberValue(FToken); break;
        case tkTrue: value = new TJSONBoolean(true); break;
        case tkFalse: value = new TJSONBoolean(false); break;
        case tkNull: value = new TJSONNull(); break;
        case tkSquareOpen: value = new TJSONArray(); break;
        case tkCurlyOpen: value = new TJSONObject(); break;
        case tkEOF: Fail(SErrUnexpectedEOF); break;
        default: Fail(Format(SErrUnexpectedToken, {FToken}));
      }
      if (stack.empty()) {
        root.reset(value);
      } else if (TFrame& frame = stack.back(); frame.Container->JSONType() == jtArray) {
        static_cast<TJSONArray*>(frame.Container)->Add(value);
      } else {
        static_cast<TJSONObject*>(frame.Container)->Add(frame.Name, value);
      }
      bool opened = false;
      if (FKind == tkSquareOpen || FKind == tkCurlyOpen) {
        if (static_cast<Integer>(stack.size()) >= MaxJSONDepth) Fail(Format(SErrTooDeep, {MaxJSONDepth}));
        stack.push_back({static_cast<TJSONContainer*>(value), {}});
        opened = true;
      }
      Next();
      // Close what ends here, then find where the next value goes.
      bool first = opened;
      for (;;) {
        if (stack.empty()) {
          if (FKind != tkEOF) Fail(Format(SErrUnexpectedToken, {FToken}));
          return root.release();
        }
        TFrame& frame = stack.back();
        const bool object = frame.Container->JSONType() == jtObject;
        if (first && FKind == (object ? tkCurlyClose : tkSquareClose)) {
          stack.pop_back();
          Next();
          first = false;
          continue;
        }
        if (!first) {
          if (FKind == (object ? tkCurlyClose : tkSquareClose)) {
            stack.pop_back();
            Next();
            continue;
          }
          if (FKind != tkComma) {
            if (FKind == tkEOF) {
              FLine = FEOFLine;
              FEndColumn = 0;
            }
            Fail(Format(SErrExpectedCommaOrBracket, {FKind == tkEOF ? AnsiString("EOF") : FToken}));
          }
          Next();
        }
        if (object) {
          if (FKind == tkCurlyClose || FKind == tkEOF) Fail(TokenError());
          if (FKind != tkString) Fail(Format(SErrExpectedName, {FToken}));
          frame.Name = std::move(FString);
          Next();
          if (FKind != tkColon) Fail(Format(SErrExpectedColon, {FKind == tkEOF ? AnsiString("EOF") : FToken}));
          Next();
        } else if (FKind == tkSquareClose) {
          Fail(TokenError());
        }
        break;
      }
    }
  }

 private:
  AnsiString TokenError() {
    if (FKind == tkEOF) return SErrUnexpectedEOF;
    return Format(SErrUnexpectedToken, {FToken});
  }

  [[noreturn]] void Fail(const AnsiString& AReason) {
    if (FKind == tkEOF) FEndColumn = 0;
    RaiseNew<EJSONParser>(Format(SErrParserAt, {static_cast<Int64>(FLine), static_cast<Int64>(FEndColumn), AReason}));
  }

  [[noreturn]] void BadCharacter(std::size_t APos) {
    AnsiString shown = " ";
    if (APos < FText.size()) {
      const std::size_t length = std::max<std::size_t>(1, std::min<std::size_t>(
                                                               Utf8SeqLen(static_cast<unsigned char>(FText[APos])),
                                                               FText.size() - APos));
      shown = AnsiString(FText.substr(APos, IsValidUtf8(FText.substr(APos, length)) ? length : 1));
    }
    RaiseNew<EScannerError>(
        Format(SErrInvalidCharacter, {static_cast<Int64>(FLine), static_cast<Int64>(APos - FLineStart), shown}));
  }

  char At(std::size_t APos) const { return APos < FText.size() ? FText[APos] : '\0'; }
  bool IsDigit(std::size_t APos) const { return APos < FText.size() && FText[APos] >= '0' && FText[APos] <= '9'; }

  void Next() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
        FLineStart = FPos + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        break;
      }
      ++FPos;
    }
    FEOFLine = FLine;
    const std::size_t start = FPos;
    if (FPos >= FText.size()) {
      FKind = tkEOF;
      FToken.clear();
      return;
    }
    const char c = FText[FPos];
    switch (c) {
      case '{': FKind = tkCurlyOpen; ++FPos; break;
      case '}': FKind = tkCurlyClose; ++FPos; break;
      case '[': FKind = tkSquareOpen; ++FPos; break;
      case ']': FKind = tkSquareClose; ++FPos; break;
      case ',': FKind = tkComma; ++FPos; break;
      case ':': FKind = tkColon; ++FPos; break;
      case '"': ReadString(); break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          ReadNumber();
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
          while (FPos < FText.size() && std::isalpha(static_cast<unsigned char>(FText[FPos]))) ++FPos;
          const std::string_view word = FText.substr(start, FPos - start);
          FToken = AnsiString(word);
          FEndColumn = FPos - FLineStart;
          if (word == "true") FKind = tkTrue;
          else if (word == "false") FKind = tkFalse;
          else if (word == "null") FKind = tkNull;
          else {
            FKind = tkWord;
            Fail(Format(SErrUnexpectedToken, {FToken}));
          }
          return;
        } else {
          BadCharacter(FPos);
        }
    }
    if (FKind != tkString) FToken = AnsiString(FText.substr(start, FPos - start));
    FEndColumn = FPos - FLineStart;
  }

  void ReadNumber() {
    FKind = tkNumber;
    if (At(FPos) == '-') ++FPos;
    if (At(FPos) == '0') {
      ++FPos;
      if (IsDigit(FPos)) BadCharacter(FPos);
    } else if (IsDigit(FPos)) {
      while (IsDigit(FPos)) ++FPos;
    } else {
      BadCharacter(FPos);
    }
    if (At(FPos) == '.') {
      ++FPos;
      if (!IsDigit(FPos)) BadCharacter(FPos);
      while (IsDigit(FPos)) ++FPos;
    }
    if (At(FPos) == 'e' || At(FPos) == 'E') {
      ++FPos;
      if (At(FPos) == '+' || At(FPos) == '-') ++FPos;
      if (!IsDigit(FPos)) BadCharacter(FPos);
      while (IsDigit(FPos)) ++FPos;
    }
    const char after = At(FPos);
    if (after == '.' || (after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') || after == '+' ||
        after == '-')
      BadCharacter(FPos);
  }

  unsigned HexUnit(std::size_t APos) {
    unsigned value = 0;
    for (std::size_t i = APos; i < APos + 4; ++i) {
      const char h = At(i);
      value <<= 4;
      if (h >= '0' && h <= '9') value |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') value |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') value |= static_cast<unsigned>(h - 'A' + 10);
      else BadCharacter(i);
    }
    return value;
  }

  void ReadString() {
    FKind = tkString;
    FString.clear();
    ++FPos;
    for (;;) {
      if (FPos >= FText.size()) RaiseNew<EScannerError>(Format(SErrOpenString, {static_cast<Int64>(FLine)}));
      const auto c = static_cast<unsigned char>(FText[FPos]);
      if (c == '"') {
        ++FPos;
        break;
      }
      if (c < 0x20) BadCharacter(FPos);
      if (c == '\\') {
        const std::size_t escape = FPos;
        const char k = At(FPos + 1);
        FPos += 2;
        switch (k) {
          case '"': FString += '"'; break;
          case '\\': FString += '\\'; break;
          case '/': FString += '/'; break;
          case 'b': FString += '\b'; break;
          case 'f': FString += '\f'; break;
          case 'n': FString += '\n'; break;
          case 'r': FString += '\r'; break;
          case 't': FString += '\t'; break;
          case 'u': {
            char32_t code = HexUnit(FPos);
            FPos += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
              if (At(FPos) != '\\' || At(FPos + 1) != 'u') BadCharacter(escape);
              const unsigned low = HexUnit(FPos + 2);
              if (low < 0xDC00 || low > 0xDFFF) BadCharacter(escape);
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
              FPos += 6;
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
              BadCharacter(escape);
            }
            Utf8Append(FString, code);
            break;
          }
          default: BadCharacter(escape + 1);
        }
        continue;
      }
      if (c < 0x80) {
        FString += static_cast<char>(c);
        ++FPos;
        continue;
      }
      const std::size_t length = static_cast<std::size_t>(Utf8SeqLen(c));
      if (length < 2 || FPos + length > FText.size() || !IsValidUtf8(FText.substr(FPos, length))) BadCharacter(FPos);
      FString.append(FText.substr(FPos, length));
      FPos += length;
    }
    FToken = FString;
  }

  std::string_view FText;
  std::size_t FPos = 0;
  std::size_t FLine = 1;
  std::size_t FEOFLine = 1;
  std::size_t FLineStart = 0;
  std::size_t FEndColumn = 0;
  TTokenKind FKind = tkEOF;
  AnsiString FToken;
  AnsiString FString;
};

// --- simdjson's tree into ours ----------------------------------------------------------------

TJSONData* ScalarValue(const simdjson::dom::element& AElement) {
  using simdjson::dom::element_type;
  switch (AElement.type()) {
    case element_type::INT64: {
      const int64_t i = AElement.get_int64().value_unsafe();
      if (i >= std::numeric_limits<Integer>::min() && i <= std::numeric_limits<Integer>::max())
        return new TJSONIntegerNumber(static_cast<Integer>(i));
      return new TJSONInt64Number(i);
    }
    case element_type::UINT64: return new TJSONQWordNumber(AElement.get_uint64().value_unsafe());
    case element_type::DOUBLE: return NewJSONFloat(AElement.get_double().value_unsafe());
    case element_type::STRING: {
      const std::string_view s = AElement.get_string().value_unsafe();
      return new TJSONString(AnsiString(s));
    }
    case element_type::BOOL: return new TJSONBoolean(AElement.get_bool().value_unsafe());
    case element_type::ARRAY: return new TJSONArray();
    case element_type::OBJECT: return new TJSONObject();
    default: return new TJSONNull();
  }
}

TJSONData* Build(const simdjson::dom::element& ARoot) {
  using simdjson::dom::element_type;
  struct TFrame {
    TJSONContainer* Target;
    bool Object;
    simdjson::dom::array::iterator Item, ItemEnd;
    simdjson::dom::object::iterator Member, MemberEnd;
  };
  TOwned<TJSONData> root(ScalarValue(ARoot));
  std::vector<TFrame> stack;
  auto push = [&](TJSONData* ATarget, const simdjson::dom::element& AElement) {
    if (AElement.type() == element_type::ARRAY) {
      const simdjson::dom::array array = AElement.get_array().value_unsafe();
      stack.push_back({static_cast<TJSONContainer*>(ATarget), false, array.begin(), array.end(), {}, {}});
    } else if (AElement.type() == element_type::OBJECT) {
      const simdjson::dom::object object = AElement.get_object().value_unsafe();
      stack.push_back({static_cast<TJSONContainer*>(ATarget), true, {}, {}, object.begin(), object.end()});
    }
  };
  push(root.get(), ARoot);
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Object) {
      if (frame.Member == frame.MemberEnd) {
        stack.pop_back();
        continue;
      }
      const simdjson::dom::key_value_pair member = *frame.Member;
      ++frame.Member;
      TJSONData* value = ScalarValue(member.value);
      TJSONContainer* target = frame.Target;
      static_cast<TJSONObject*>(target)->Add(AnsiString(member.key), value);
      push(value, member.value);
    } else {
      if (frame.Item == frame.ItemEnd) {
        stack.pop_back();
        continue;
      }
      const simdjson::dom::element element = *frame.Item;
      ++frame.Item;
      TJSONData* value = ScalarValue(element);
      static_cast<TJSONArray*>(frame.Target)->Add(value);
      push(value, element);
    }
  }
  return root.release();
}

simdjson::dom::parser& Parser() {
  thread_local simdjson::dom::parser parser(simdjson::SIMDJSON_MAXSIZE_BYTES);
  return parser;
}

}  // namespace

TJSONData* GetJSON(std::string_view AText, bool) {
  const simdjson::padded_string padded(AText);
  simdjson::dom::parser& parser = Parser();
  simdjson::dom::element root;
  const simdjson::error_code error = parser.parse(padded).get(root);
  if (!error) return Build(root);
  // The strict reader raises where the text is wrong, or builds what
  // simdjson cannot hold (integers beyond 64 bits).
  TJSONData* value = TStrictReader(AText).Read();
  if (error != simdjson::NUMBER_ERROR && error != simdjson::NUMBER_OUT_OF_RANGE) {
    value->Free();
    RaiseNew<EJSONParser>(simdjson::error_message(error));
  }
  return value;
}

TJSONData* GetJSONFromStream(TStream* AStream, bool AUseUTF8) {
  AnsiString text;
  const Int64 remaining = AStream->Size() - AStream->Position();
  if (remaining > 0) {
    text.resize(static_cast<std::size_t>(remaining));
    text.resize(static_cast<std::size_t>(AStream->Read(text.data(), remaining)));
  }
  return GetJSON(text, AUseUTF8);
}

TJSONParser::TJSONParser(TStream* ASource, bool) {
  const Int64 remaining = ASource->Size() - ASource->Position();
  if (remaining > 0) {
    FSource.resize(static_cast<std::size_t>(remaining));
    FSource.resize(static_cast<std::size_t>(ASource->Read(FSource.data(), remaining)));
  }
}

TJSONData* TJSONParser::Parse() { return GetJSON(FSource); }
