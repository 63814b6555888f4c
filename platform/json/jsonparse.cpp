// The parser: simdjson reads and checks the text, its tree is copied once
// into our classes.  A text simdjson refuses is read again by a strict
// reader of our own, which finds where and why it is wrong and raises the
// platform's exception with its position; the same reader builds texts
// whose integers do not fit 64 bits (simdjson refuses them), making them
// floats.
#include "platform/json/simdjsonlib.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>

#include "platform/classes/streams.h"
#include "platform/json/fpjson.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

// The reasons here carry no position of their own: Fail puts them as the last argument of
// SErrParserAt, which adds line and column. SErrInvalidCharacter and SErrOpenString are complete
// messages with their own position, raised directly as EScannerError.
const char* const SErrUnexpectedToken = "Unexpected token (%s) encountered.";
const char* const SErrUnexpectedEOF = "Unexpected EOF encountered.";
const char* const SErrExpectedCommaOrBracket = "Expected comma (,) or square bracket (]), got token \"%s\".";
const char* const SErrExpectedColon = "Expected colon (:), got token \"%s\".";
const char* const SErrExpectedName = "Expected element name, got token \"%s\"";
const char* const SErrTooDeep = "Nesting is deeper than %d levels.";
const char* const SErrNumberOutOfRange = "Number out of range: %s";
const char* const SErrInvalidCharacter = "Invalid character at line %d, pos %d: '%s'";
const char* const SErrOpenString = "string exceeds end of line %d";
const char* const SErrParserAt = "Error at line %d, Pos %d: %s";

// A number's text as the class that holds it.
TJSONData* NumberValue(std::string_view AText) {
  // Text without a point or exponent is tried as Int64, then as QWord, and falls to a float when
  // neither takes all of it. So 5 becomes a TJSONIntegerNumber, 3000000000 a TJSONInt64Number,
  // 18446744073709551615 a TJSONQWordNumber and 18446744073709551616 a float. A negative number
  // below the Int64 range also ends as a float, since from_chars accepts no minus sign for an
  // unsigned type.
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
  // from_chars leaves d untouched when the result is out of range, so the value has to be set by
  // hand: 1e-400 gives 0, 1e400 infinity and -1e400 minus infinity. Read refuses the infinities
  // afterwards.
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

// A one-token-lookahead reader: Next puts the coming token in FKind, FToken and FString, and Read
// builds the tree from these. It keeps a view of the text, so the text must outlive the reader,
// and FPos moves only forward, so an instance reads its text once.
class TStrictReader {
 public:
  explicit TStrictReader(std::string_view AText) : FText(AText) {}

  // Builds the tree without recursion: open containers lie on a stack, so nesting costs heap and
  // not call stack. A value is attached to its parent before its own items are read, which makes
  // root the owner of everything built so far, and an exception at a later token frees the partial
  // tree. The caller owns the returned value.
  TJSONData* Read() {
    struct TFrame {
      // Not owned: the container already belongs to root or to its parent. Name holds the member
      // name read last, until its value arrives.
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
        case tkNumber:
          value = NumberValue(FToken);
          // A number beyond the largest float has no value (and no text).
          if (std::isinf(value->AsFloat())) {
            // The value is not attached to anything yet, so it must be freed before Fail raises.
            value->Free();
            Fail(Format(SErrNumberOutOfRange, {FToken}));
          }
          break;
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
        // A duplicate name raises: the value is not the object's then.
        TOwned<TJSONData> pending(value);
        static_cast<TJSONObject*>(frame.Container)->Add(frame.Name, value);
        pending.release();
      }
      bool opened = false;
      if (FKind == tkSquareOpen || FKind == tkCurlyOpen) {
        // The test comes before the push, so at most MaxJSONDepth containers are open at once, and
        // an empty one counts too. The refused container is already in the tree and goes with it.
        if (static_cast<Integer>(stack.size()) >= MaxJSONDepth) Fail(Format(SErrTooDeep, {MaxJSONDepth}));
        stack.push_back({static_cast<TJSONContainer*>(value), {}});
        opened = true;
      }
      Next();
      // Close what ends here, then find where the next value goes.
      bool first = opened;
      // Each round either closes one container and looks again, or moves past the comma, and in an
      // object past name and colon, and leaves with the value's token current. In [[1],2] the
      // token after 1 closes the inner array; the next round finds the outer array on top, takes
      // the comma and leaves with 2 as the current token.
      for (;;) {
        if (stack.empty()) {
          // The root value is complete, so just the end of the text may follow: "1 2" fails here
          // with the token 2.
          if (FKind != tkEOF) Fail(Format(SErrUnexpectedToken, {FToken}));
          return root.release();
        }
        TFrame& frame = stack.back();
        const bool object = frame.Container->JSONType() == jtObject;
        if (first && FKind == (object ? tkCurlyClose : tkSquareClose)) {
          stack.pop_back();
          Next();
          // The container just closed is now a finished value of its parent, so the parent must
          // see a comma or its own closing bracket next.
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
          // An empty object was closed above, so a closing bracket here follows a comma: {"a":1,}
          // is refused.
          if (FKind == tkCurlyClose || FKind == tkEOF) Fail(TokenError());
          if (FKind != tkString) Fail(Format(SErrExpectedName, {FToken}));
          // Kept in the frame because reading the value overwrites FString. The reference to the
          // frame is still good here, as nothing has been pushed or popped since it was taken.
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

  // Reports the end of the current token: FEndColumn counts the bytes from the line's start
  // through the token's last one, so in "[1 2]" the token 2 is at column 4. At the end of the text
  // the column is given as 0.
  [[noreturn]] void Fail(const AnsiString& AReason) {
    if (FKind == tkEOF) FEndColumn = 0;
    RaiseNew<EJSONParser>(Format(SErrParserAt, {static_cast<Int64>(FLine), static_cast<Int64>(FEndColumn), AReason}));
  }

  // Reports a place inside a token, so it works from APos and not from FEndColumn. The column is
  // the number of bytes before the character: in "[?]" the question mark is at pos 1. A valid
  // UTF-8 sequence is shown whole, a broken one as its first byte, and a position past the end as
  // a space.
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

  // Gives a zero character past the end, which matches none of the characters the readers look
  // for, so they can look ahead without testing the length first.
  char At(std::size_t APos) const { return APos < FText.size() ? FText[APos] : '\0'; }
  bool IsDigit(std::size_t APos) const { return APos < FText.size() && FText[APos] >= '0' && FText[APos] <= '9'; }

  // Skips white space and reads one token. The line count and line start change only here, which
  // is enough because a string may not contain a raw line break.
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
          // Set before the word is judged, because Fail below reports this column.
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
    // ReadString has already set FToken to the decoded text, so messages show a string without its
    // quotes and escapes; the other tokens are shown as written.
    if (FKind != tkString) FToken = AnsiString(FText.substr(start, FPos - start));
    FEndColumn = FPos - FLineStart;
  }

  // Follows the JSON grammar and only moves FPos; Next then cuts the text out and NumberValue
  // converts it.
  void ReadNumber() {
    FKind = tkNumber;
    if (At(FPos) == '-') ++FPos;
    if (At(FPos) == '0') {
      ++FPos;
      // A leading zero must stand alone: 0 and 0.5 pass, 01 is refused at the 1.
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
    // Without this test 12abc would be read as the number 12 followed by a word, and the error
    // would name a missing comma instead of the character that spoils the number.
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

  // Starts at the opening quote and leaves FPos behind the closing one, with the unescaped UTF-8
  // text in FString. FToken gets a copy, because Read moves FString away while messages may still
  // need the token.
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
      // Control characters must be escaped, the line break among them.
      if (c < 0x20) BadCharacter(FPos);
      if (c == '\\') {
        // Remembered because FPos moves on before the escape is known to be good; surrogate errors
        // point back to the backslash.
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
              // Moves over the second escape: backslash, u and four digits.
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
      // A byte from 80 hex up must begin a complete and valid sequence. A length below 2 means
      // that the byte cannot start one, and the bound is tested before the bytes are cut out and
      // checked.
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

// --- simdjson's tree into ours -----------------------------------------------------------

}  // namespace

// What an unread container holds in place of its items. The element is only a reference into the
// document, so the shared pointer keeps the document alive, at a fixed address, as long as some
// container still has to read from it.
struct vp_detail::TJSONLazy {
  std::shared_ptr<simdjson::dom::document> Document;
  simdjson::dom::element Element;
};

namespace {

using simdjson::dom::element_type;

// The value of an element: a scalar, or an array or object that makes its
// items when they are first needed.
TJSONData* ValueOf(const std::shared_ptr<simdjson::dom::document>& ADocument, const simdjson::dom::element& AElement) {
  // Makes one value and does not descend: a container with items just gets its element, and
  // MaterializeJSON calls back here for its direct items later. The number classes are chosen as
  // in NumberValue, so both readers give the same class for the same integer.
  switch (AElement.type()) {
    case element_type::INT64: {
      const int64_t i = AElement.get_int64().value_unsafe();
      if (i >= std::numeric_limits<Integer>::min() && i <= std::numeric_limits<Integer>::max())
        return new TJSONIntegerNumber(static_cast<Integer>(i));
      return new TJSONInt64Number(i);
    }
    case element_type::UINT64: return new TJSONQWordNumber(AElement.get_uint64().value_unsafe());
    case element_type::DOUBLE: return NewJSONFloat(AElement.get_double().value_unsafe());
    case element_type::STRING: return new TJSONString(AnsiString(AElement.get_string().value_unsafe()));
    case element_type::BOOL: return new TJSONBoolean(AElement.get_bool().value_unsafe());
    case element_type::ARRAY:
    case element_type::OBJECT: {
      TJSONContainer* container = AElement.type() == element_type::ARRAY ? static_cast<TJSONContainer*>(new TJSONArray())
                                                                         : new TJSONObject();
      // An empty container is finished as it is, so it gets no lazy part and does not hold on to
      // the document.
      if (AElement.type() == element_type::ARRAY ? AElement.get_array().value_unsafe().size() > 0
                                                 : AElement.get_object().value_unsafe().size() > 0)
        container->SetLazy(std::make_shared<vp_detail::TJSONLazy>(vp_detail::TJSONLazy{ADocument, AElement}));
      return container;
    }
    default: return new TJSONNull();
  }
}

// simdjson keeps every member of an object; the platform refuses a name
// that comes twice.  Checked over the whole text before anything is made.
void CheckMemberNames(const simdjson::dom::element& ARoot) {
  std::vector<simdjson::dom::element> pending{ARoot};
  std::vector<std::string_view> names;
  std::unordered_set<std::string_view> seen;
  while (!pending.empty()) {
    const simdjson::dom::element element = pending.back();
    pending.pop_back();
    if (element.type() == element_type::ARRAY) {
      const simdjson::dom::array items = element.get_array().value_unsafe();
      for (const simdjson::dom::element item : items)
        if (item.type() == element_type::ARRAY || item.type() == element_type::OBJECT) pending.push_back(item);
      continue;
    }
    if (element.type() != element_type::OBJECT) continue;
    const simdjson::dom::object object = element.get_object().value_unsafe();
    // Up to 16 members a linear search through names does the work without hashing; larger objects
    // use the set, which keeps the check from growing with the square of the count. Both are
    // cleared for each object, since a name may come again in another one.
    const bool small = object.size() <= 16;
    names.clear();
    seen.clear();
    for (const simdjson::dom::key_value_pair member : object) {
      const std::string_view name = member.key;
      const bool twice = small ? std::find(names.begin(), names.end(), name) != names.end() : !seen.insert(name).second;
      if (twice) RaiseNew<EJSON>(Format("Duplicate object member: \"%s\"", {name}));
      if (small) names.push_back(name);
      if (member.value.type() == element_type::ARRAY || member.value.type() == element_type::OBJECT)
        pending.push_back(member.value);
    }
  }
}

// One parser for each thread, since a simdjson parser must not be used by two threads at once; its
// working buffers are reused from call to call. The results go into the caller's own document, so
// a new parse does not disturb trees made before.
simdjson::dom::parser& Parser() {
  thread_local simdjson::dom::parser parser(simdjson::SIMDJSON_MAXSIZE_BYTES);
  return parser;
}

// The text of a float as the float class gives it, through one value of
// that class for the whole writing.
class TFloatTexts {
 public:
  // Makes the scratch value at the first float, so a text without floats does not pay for it.
  AnsiString Text(double AValue) {
    if (!FScratch) FScratch.reset(NewJSONFloat(0));
    FScratch->SetAsFloat(AValue);
    return FScratch->AsString();
  }

 private:
  TOwned<TJSONFloatNumber> FScratch;
};

// Writes a value that exists as an object. Strings and names need JSONStringText for quotes and
// escapes; the default case is the numbers, whose AsString is written as it is.
void AppendScalar(AnsiString& AOut, const TJSONData* AValue) {
  switch (AValue->JSONType()) {
    case jtString: AOut += JSONStringText(static_cast<const TJSONString*>(AValue)->Text()); break;
    case jtBoolean: AOut += AValue->AsBoolean() ? "true" : "false"; break;
    case jtNull: AOut += "null"; break;
    default: AOut += AValue->AsString();
  }
}

// The counterpart of AppendScalar for elements not yet made into objects. The two must agree, or
// the same value would be written differently depending on whether its container had been read.
void AppendElement(AnsiString& AOut, const simdjson::dom::element& AElement, TFloatTexts& AFloats) {
  switch (AElement.type()) {
    case element_type::INT64: AOut += std::to_string(AElement.get_int64().value_unsafe()); break;
    case element_type::UINT64: AOut += std::to_string(AElement.get_uint64().value_unsafe()); break;
    case element_type::DOUBLE: AOut += AFloats.Text(AElement.get_double().value_unsafe()); break;
    case element_type::STRING: AOut += JSONStringText(AElement.get_string().value_unsafe()); break;
    case element_type::BOOL: AOut += AElement.get_bool().value_unsafe() ? "true" : "false"; break;
    default: AOut += "null";
  }
}

void Indent(AnsiString& AOut, const vp_detail::TJSONLayout& ALayout, Integer ALevel) {
  AOut.append(static_cast<std::size_t>(std::max(0, ALevel * ALayout.IndentSize)), ALayout.IndentChar);
}

}  // namespace

// Makes the direct items of a container from its element; nested containers stay unread until
// their own turn. FLazy must be set. It is taken out first, and the local pointer keeps the
// document alive while the items are made.
void vp_detail::MaterializeJSON(TJSONContainer* AContainer) {
  const std::shared_ptr<TJSONLazy> lazy = std::move(AContainer->FLazy);
  AContainer->FLazy.reset();
  std::vector<TJSONData*>& items = AContainer->FItems;
  try {
    if (lazy->Element.type() == element_type::ARRAY) {
      const simdjson::dom::array array = lazy->Element.get_array().value_unsafe();
      items.reserve(array.size());
      for (const simdjson::dom::element item : array) {
        TJSONData* value = ValueOf(lazy->Document, item);
        value->FOwner = AContainer;
        items.push_back(value);
      }
    } else {
      auto* object = static_cast<TJSONObject*>(AContainer);
      const simdjson::dom::object members = lazy->Element.get_object().value_unsafe();
      items.reserve(members.size());
      object->FNames.reserve(members.size());
      for (const simdjson::dom::key_value_pair member : members) {
        TJSONData* value = ValueOf(lazy->Document, member.value);
        value->FOwner = AContainer;
        items.push_back(value);
        // Names go in beside the items, at the same index, and without a test for duplicates:
        // CheckMemberNames has already gone over the whole document before the first container was
        // made.
        object->FNames.emplace_back(member.key);
      }
      // The names were filled in directly, so no index covers them yet.
      object->FIndexed = false;
    }
  } catch (...) {
    for (TJSONData* item : items) {
      item->FOwner = nullptr;
      item->Free();
    }
    items.clear();
    AContainer->FLazy = lazy;
    throw;
  }
}

// Counts from the parsed document, so that asking for the number of items does not make them.
Integer vp_detail::LazyCount(const TJSONLazy& ALazy) {
  if (ALazy.Element.type() == element_type::ARRAY)
    return static_cast<Integer>(ALazy.Element.get_array().value_unsafe().size());
  return static_cast<Integer>(ALazy.Element.get_object().value_unsafe().size());
}

// The writer walks objects and the parsed text of unread containers alike.
void vp_detail::WriteJSON(AnsiString& AOut, const TJSONData* AValue, const TJSONLayout& ALayout) {
  // A frame walks either an object through Data and the index Next, or a document element through
  // the iterators. Next and Count tell in both cases when the container is done.
  struct TFrame {
    const TJSONData* Data;  // nil: the element below
    simdjson::dom::element Element;
    simdjson::dom::array::iterator Item, ItemEnd;
    simdjson::dom::object::iterator Member, MemberEnd;
    Integer Next;
    Integer Count;
    Integer Level;
    bool Single;
    bool Object;
  };
  std::vector<TFrame> stack;
  TFloatTexts floats;
  // Writes a scalar or an empty container completely; for a container with items it writes the
  // opening bracket and pushes a frame, and the loop below does the rest.
  auto open = [&](const TJSONData* AData, const simdjson::dom::element* AElement, Integer ALevel) {
    bool object = false;
    Integer count = 0;
    if (AData) {
      const auto* container = dynamic_cast<const TJSONContainer*>(AData);
      // An unread container is written from its element. Everything below it then comes from the
      // document as well, so writing does not make objects of it.
      if (container && container->Lazy()) {
        AElement = &container->Lazy()->Element;
        AData = nullptr;
      } else if (!container) {
        AppendScalar(AOut, AData);
        return;
      } else {
        object = AData->JSONType() == jtObject;
        count = AData->Count();
      }
    }
    TFrame frame{AData, {}, {}, {}, {}, {}, 0, count, ALevel, false, object};
    if (!AData) {
      const element_type type = AElement->type();
      if (type != element_type::ARRAY && type != element_type::OBJECT) {
        AppendElement(AOut, *AElement, floats);
        return;
      }
      frame.Element = *AElement;
      frame.Object = type == element_type::OBJECT;
      if (frame.Object) {
        const simdjson::dom::object members = AElement->get_object().value_unsafe();
        frame.Member = members.begin();
        frame.MemberEnd = members.end();
        frame.Count = static_cast<Integer>(members.size());
      } else {
        const simdjson::dom::array items = AElement->get_array().value_unsafe();
        frame.Item = items.begin();
        frame.ItemEnd = items.end();
        frame.Count = static_cast<Integer>(items.size());
      }
    }
    frame.Single = frame.Object ? ALayout.SingleObject : ALayout.SingleArray;
    // No frame is pushed for an empty container. An empty array outside the single-line layout
    // still takes two lines, with the closing bracket indented to ALevel.
    if (frame.Count == 0) {
      if (frame.Object || frame.Single) {
        AOut += frame.Object ? "{}" : "[]";
      } else {
        AOut += "[\n";
        Indent(AOut, ALayout, ALevel);
        AOut += ']';
      }
      return;
    }
    AOut += frame.Object ? '{' : '[';
    if (frame.Object && frame.Single) AOut += ALayout.ObjectPadding;
    stack.push_back(frame);
  };
  open(AValue, nullptr, 0);
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    // All items are out. The closing bracket stands at the container's own level, its items one
    // deeper: with IndentSize 2, [1,2] becomes "[", "  1,", "  2" and "]" on four lines.
    if (frame.Next == frame.Count) {
      if (frame.Single) {
        if (frame.Object) AOut += ALayout.ObjectPadding;
      } else {
        AOut += '\n';
        Indent(AOut, ALayout, frame.Level);
      }
      AOut += frame.Object ? '}' : ']';
      stack.pop_back();
      continue;
    }
    // Counted, like the iterators below, before the child is opened, because the frame may have
    // moved by the time open returns.
    const Integer index = frame.Next++;
    if (frame.Single) {
      if (index > 0) AOut += ALayout.ItemSeparator;
    } else {
      AOut += index > 0 ? ",\n" : "\n";
      Indent(AOut, ALayout, frame.Level + 1);
    }
    const Integer level = frame.Level + 1;
    const TJSONData* childData = nullptr;
    // Holds a copy of the child's element outside the frame, so the pointer given to open stays
    // good when the stack grows.
    simdjson::dom::element childElement;
    if (frame.Data) {
      if (frame.Object) {
        const AnsiString& name = static_cast<const TJSONObject*>(frame.Data)->Names(index);
        AOut += ALayout.QuoteNames ? JSONStringText(name) : Utf8Sanitized(name);
        AOut += ALayout.NameSeparator;
      }
      childData = frame.Data->Items(index);
    } else if (frame.Object) {
      const simdjson::dom::key_value_pair member = *frame.Member;
      ++frame.Member;
      AOut += ALayout.QuoteNames ? JSONStringText(member.key) : Utf8Sanitized(member.key);
      AOut += ALayout.NameSeparator;
      childElement = member.value;
    } else {
      childElement = *frame.Item;
      ++frame.Item;
    }
    // Opening may grow the stack: frame is not used after this.
    open(childData, childData ? nullptr : &childElement, level);
  }
}


// The unnamed flag has no effect. The caller owns the result. On success the containers in it
// share the document and fill themselves later.
TJSONData* GetJSON(std::string_view AText, bool) {
  // simdjson reads some bytes past the end of its input, so the text is copied into a buffer with
  // room for that. The false passed to the parser says that no further copy is needed. The buffer
  // can go when this function returns, as the document keeps its own strings.
  const simdjson::padded_string padded(AText);
  auto document = std::make_shared<simdjson::dom::document>();
  simdjson::dom::element root;
  const simdjson::error_code error =
      Parser().parse_into_document(*document, padded.data(), padded.size(), false).get(root);
  if (!error) {
    // Must come before ValueOf: containers are filled later, and a duplicate name has to be
    // refused now, not at some later access.
    CheckMemberNames(root);
    return ValueOf(document, root);
  }
  // The strict reader raises where the text is wrong, or builds what
  // simdjson cannot hold (integers beyond 64 bits).
  TJSONData* value = TStrictReader(AText).Read();
  // The strict reader found nothing wrong. That is expected if simdjson stumbled over a number;
  // with any other error its refusal stands, so the tree is freed and simdjson's message raised,
  // without a position.
  if (error != simdjson::NUMBER_ERROR && error != simdjson::NUMBER_OUT_OF_RANGE) {
    value->Free();
    RaiseNew<EJSONParser>(SimdjsonErrorMessage(error));
  }
  return value;
}

TJSONData* GetJSONFromStream(TStream* AStream, bool AUseUTF8) { return GetJSON(StreamRemainder(AStream), AUseUTF8); }

// The stream is read here and not in Parse, so it is no longer needed once the parser is
// constructed.
TJSONParser::TJSONParser(TStream* ASource, bool) : FSource(StreamRemainder(ASource)) {}

// FSource stays as it is, so a second call parses it again and gives a separate tree, which the
// caller owns too.
TJSONData* TJSONParser::Parse() { return GetJSON(FSource); }
