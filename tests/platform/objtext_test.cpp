// The object text reader against the outputs of the oracle programs under
// tests/oracle/objtext/ (which read the fixture texts of
// tests/platform/objtext/ with the platform's reader), and on malformed texts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/lists.h"
#include "platform/objtext.h"
#include "platform/rtlconsts.h"
#include "platform/streams.h"
#include "platform/sysutils.h"
#include "platform/variants.h"
#include "tests/platform/object_model_testing.h"
#include "tests/platform/oracle_lines.h"

namespace {

std::string Fixture(const std::string& AName) {
  std::ifstream in(std::string(VARNEL_TEST_DIR) + "/platform/objtext/" + AName, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << AName;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Hex(const std::string& S) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : S) {
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

// "ERR <class>: <message>" with the location taken off: " on line N" of
// ours, " (at line,column, stream offset X)" of the platform's parser.
std::string ErrorLine(const RaisedException& E) {
  return std::string("ERR ") + E.Object()->ClassName() + ": " + E.Object()->Message();
}
std::string WithoutLocation(const std::string& S) {
  static const std::regex location(R"( on line \d+$| +\(at \d+,\d+, stream offset [0-9A-F]+\)$)");
  return std::regex_replace(S, location, "");
}

// --- Colours: an integer type with names --------------------------------------

const TTypeInfo* TypeInfoTColor() {
  static const TTypeInfo* const info = [] {
    auto* t = new TTypeInfo();
    t->Kind = tkInteger;
    t->Name = "TColor";
    t->TypeData.OrdType = otSLong;
    t->TypeData.MinValue = std::numeric_limits<Integer>::min();
    t->TypeData.MaxValue = std::numeric_limits<Integer>::max();
    return t;
  }();
  return info;
}
const TIdentMapEntry kColors[] = {{0x0000FF, "clRed"}, {-2147483633, "clBtnFace"}};
bool IdentToColor(const AnsiString& AIdent, LongInt& AColor) { return IdentToInt(AIdent, AColor, kColors); }
bool ColorToIdent(LongInt AColor, AnsiString& AIdent) { return IntToIdent(AColor, AIdent, kColors); }
void RegisterColors() {
  static const bool done = [] {
    RegisterIntegerConsts(TypeInfoTColor(), IdentToColor, ColorToIdent);
    return true;
  }();
  (void)done;
}

// --- One value of every kind (values.pas) ---------------------------------------

VP_ENUM(TKind, kNone, kOne, kTwo)
using TKinds = TSet<TKind>;
VP_SET_TYPE(TKinds, TKind)

class TTextValues : public TComponent {
  VP_CLASS(TTextValues, TComponent)
 public:
  explicit TTextValues(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P) {
    P.Field("I", &TTextValues::FI);
    P.Field("B", &TTextValues::FB);
    P.Field("W", &TTextValues::FW);
    P.Field("Sh", &TTextValues::FSh);
    P.Field("Card", &TTextValues::FCard);
    P.Field("Q", &TTextValues::FQ);
    P.Field("I64", &TTextValues::FI64);
    P.Field("S", &TTextValues::FS);
    P.Field("D", &TTextValues::FD);
    P.Field("Si", &TTextValues::FSi);
    P.Field("Cu", &TTextValues::FCu);
    P.Field("K", &TTextValues::FK);
    P.Field("Ks", &TTextValues::FKs);
    P.Field("Bo", &TTextValues::FBo);
    P.Field("Ch", &TTextValues::FCh);
    P.Field("Wc", &TTextValues::FWc);
    P.Field("Us", &TTextValues::FUs);
    P.Field("V", &TTextValues::FV);
    P.Field("Co", &TTextValues::FCo).Type(&TypeInfoTColor);
  }

  Integer FI = 0;
  Byte FB = 0;
  Word FW = 0;
  ShortInt FSh = 0;
  Cardinal FCard = 0;
  QWord FQ = 0;
  Int64 FI64 = 0;
  AnsiString FS;
  Double FD = 0;
  Single FSi = 0;
  Currency FCu;
  TKind FK = kNone;
  TKinds FKs;
  bool FBo = false;
  char FCh = 0;
  char16_t FWc = 0;
  UnicodeString FUs;
  Variant FV;
  Integer FCo = 0;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TTextValues)

// The property read back as the oracle program prints it.
std::string Shown(TTextValues* C, const TPropInfo* P) {
  switch (P->PropType()->Kind) {
    case tkInteger: case tkChar: case tkWChar: case tkBool: return IntToStr(GetOrdProp(C, P));
    case tkEnumeration: return GetEnumProp(C, P);
    case tkSet: return GetSetProp(C, P, true);
    case tkInt64: return IntToStr(GetInt64Prop(C, P));
    case tkQWord: return UIntToStr(static_cast<QWord>(GetInt64Prop(C, P)));
    case tkFloat: return FloatToStr(GetFloatProp(C, P));
    case tkAString: case tkUString: return "a:" + Hex(GetStrProp(C, P));
    case tkVariant: return VarTypeAsText(C->FV.VType()) + " " + VarToStr(C->FV);
    default: return "?";
  }
}

// Where our reader departs from the platform's on purpose: the result it
// gives instead (without the line).
const std::map<std::string, std::string> kValueDepartures = {
    // Malformed numbers are one malformed token (the platform reads "12"
    // and then stumbles over "x" as the next property's name).
    {"D\t12x", "ERR EParserError: Invalid integer number: 12x"},
    {"D\t1.5.5", "ERR EParserError: Invalid floating point number: 1.5.5"},
    {"S\t#$41", "ERR EParserError: Invalid integer number: #"},
    // Numbers the platform's conversion routines reject with their own
    // errors are syntax errors here.
    {"I64\t99999999999999999999", "ERR EParserError: Invalid integer number: 99999999999999999999"},
    {"I64\t-18446744073709551615", "ERR EParserError: Invalid integer number: -18446744073709551615"},
    {"I64\t18446744073709551616", "ERR EParserError: Invalid integer number: 18446744073709551616"},
    {"I64\t-9223372036854775809", "ERR EParserError: Invalid integer number: -9223372036854775809"},
    {"D\t1E400", "ERR EParserError: Invalid floating point number: 1E400"},
};

TEST(ObjTextValues, EveryKindOfValueMatchesThePlatform) {
  RegisterColors();
  for (const std::string& line : oracle_lines::ReadLines("objtext/values.out")) {
    std::vector<std::string> f = oracle_lines::SplitTabs(line);
    ASSERT_EQ(f.size(), 3u) << line;
    const std::string& prop = f[0];
    const std::string& value = f[1];
    auto* c = new TTextValues(nullptr);
    std::string result;
    try {
      ReadComponentFromText("object X: TValues\n  " + prop + " = " + value + "\nend\n", c);
      result = Shown(c, GetPropInfo(c, prop));
    } catch (const RaisedException& e) {
      result = ErrorLine(e);
      EXPECT_TRUE(std::regex_search(result, std::regex(" on line [23]$"))) << result;
    }
    c->Free();
    auto departure = kValueDepartures.find(prop + "\t" + value);
    std::string expected =
        departure != kValueDepartures.end() ? departure->second : WithoutLocation(f[2]);
    EXPECT_EQ(WithoutLocation(result), expected) << prop << " = " << value;
  }
}

}  // namespace
