// The object text reader against the outputs of the oracle programs under
// tests/oracle/objtext/ (which read the fixture texts of
// tests/platform/objtext/ with the platform's reader), and on malformed texts.
#include "platform/classes/objtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/variants.h"
#include "tests/platform/object_model_testing.h"
#include "tests/platform/objtext_colors.h"
#include "tests/platform/oracle_lines.h"
#include "tests/support/forms.h"
#include "tests/support/paths.h"

namespace {

using objtext_fixture::RegisterColors;
using objtext_fixture::TypeInfoTColor;

// The file is opened in binary mode so that line ends and non-ASCII bytes reach the reader exactly
// as they are on disk. A missing file records a failure but does not stop the caller, which then
// goes on with an empty string.
std::string Fixture(const std::string& AName) {
  std::ifstream in(std::string(TestDir()) + "/platform/objtext/" + AName, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << AName;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives two upper-case digits a byte, so "Ab" becomes "4162". The loop variable must be unsigned:
// a byte such as 0xD0 held in a signed char would shift to a negative number and index in front of
// the digit table.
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
  // The location stays in the result on purpose. Callers check the line number on the full text
  // first and then pass it through WithoutLocation to compare the rest with the oracle.
  return std::string("ERR ") + E.Object()->ClassName() + ": " + E.Object()->Message();
}
std::string WithoutLocation(const std::string& S) {
  static const std::regex location(R"( on line \d+$| +\(at \d+,\d+, stream offset [0-9A-F]+\)$)");
  return std::regex_replace(S, location, "");
}


// --- One value of every kind (values.pas) ---------------------------------------

VP_ENUM(TKind, kNone, kOne, kTwo)
using TKinds = TSet<TKind>;
VP_SET_TYPE(TKinds, TKind)

class TTextValues : public TComponent {
  VP_CLASS(TTextValues, TComponent)
 public:
  explicit TTextValues(TComponent* AOwner) : TComponent(AOwner) {}
  // The published names have to match the first column of values.out, because the test puts that
  // column into the text and looks the property up again by it.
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
    // FCo is a plain Integer, so without this type the property would have no link to the
    // identifiers registered for TColor, and a value such as clRed could not be read by name.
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
  // Integers, characters and booleans are printed as their ordinal, so a char property holding "A"
  // shows 65. The kinds after them have notations of their own, and a kind without a case shows
  // "?", which then differs from the oracle's text.
  switch (P->PropType()->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkBool: return IntToStr(GetOrdProp(C, P));
    case tkEnumeration: return GetEnumProp(C, P);
    case tkSet: return GetSetProp(C, P, true);
    case tkInt64: return IntToStr(GetInt64Prop(C, P));
    // The value comes through the Int64 accessor, so its upper half looks negative there. The cast
    // restores it: the bits of -1 print as 18446744073709551615.
    case tkQWord: return UIntToStr(static_cast<QWord>(GetInt64Prop(C, P)));
    case tkFloat: return FloatToStr(GetFloatProp(C, P));
    case tkAString:
    // Strings are shown as hex bytes so that control characters and encoding differences are
    // visible and a value cannot break the line format.
    case tkUString: return "a:" + Hex(GetStrProp(C, P));
    // This reads FV directly instead of going through P, which is right as long as V is the one
    // variant property of the class. A second one would need a lookup by P.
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
    {"I64\t-18446744073709551615",
     "ERR EParserError: Invalid integer number: -18446744073709551615"},
    {"I64\t18446744073709551616", "ERR EParserError: Invalid integer number: 18446744073709551616"},
    {"I64\t-9223372036854775809", "ERR EParserError: Invalid integer number: -9223372036854775809"},
    {"D\t1E400", "ERR EParserError: Invalid floating point number: 1E400"},
};

// Each line of values.out holds a property name, the value as written in the text, and the
// platform's result, separated by tabs. A fresh component is used per line, so a value left by one
// case cannot hide a failure in the next.
TEST(ObjTextValues, EveryKindOfValueMatchesThePlatform) {
  RegisterColors();
  for (const std::string& line : oracle_lines::ReadLines("objtext/values.out")) {
    std::vector<std::string> f = oracle_lines::SplitTabs(line);
    ASSERT_EQ(f.size(), 3u) << line;
    const std::string& prop = f[0];
    const std::string& value = f[1];
    auto* c = new TTextValues(nullptr);
    // Declared outside the try block so that the component is freed at the end of the pass whether
    // the text was read or refused.
    const TOwned<TTextValues> releaseC(c);
    std::string result;
    try {
      ReadComponentFromText("object X: TValues\n  " + prop + " = " + value + "\nend\n", c);
      result = Shown(c, GetPropInfo(c, prop));
    } catch (const RaisedException& e) {
      result = ErrorLine(e);
      EXPECT_TRUE(std::regex_search(result, std::regex(" on line [23]$"))) << result;
    }
    // The key is built exactly as in the table, name, tab, value. A departure replaces the
    // oracle's result altogether and is written without a location, as the result also is once
    // WithoutLocation has run.
    auto departure = kValueDepartures.find(prop + "\t" + value);
    std::string expected =
        departure != kValueDepartures.end() ? departure->second : WithoutLocation(f[2]);
    EXPECT_EQ(WithoutLocation(result), expected) << prop << " = " << value;
  }
}

// --- The fixture components of reader.pas ----------------------------------------

VP_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
VP_SET_TYPE(TFontStyles, TFontStyle)
VP_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)

std::vector<std::string>* gLog = nullptr;
// Does nothing while gLog is null, so the same component classes serve the tests that compare
// events and those that don't. Whoever sets gLog has to clear it before the vector it points to
// goes away.
void Log(const std::string& ALine) {
  if (gLog) gLog->push_back(ALine);
}

// Keeps a caption with line breaks on one line of the log or dump, since both are compared line by
// line.
std::string Escaped(std::string S) {
  S = StringReplace(S, "\r", "\\r", rfReplaceAll);
  return StringReplace(S, "\n", "\\n", rfReplaceAll);
}
// The last argument asks for the brackets, so an empty state shows as "[]" and a loading component
// as "[csLoading]".
std::string StateText(const TComponent* C) {
  return SetToString(TypeInfoOf<TComponentState>(), static_cast<Int64>(C->ComponentState().Bits()),
                     true);
}
// Three cases are kept apart: a null pointer gives "nil", a component that has no name yet gives
// its class, as in "<TTestPanel>", and otherwise the name is used. Log lines written from
// constructors rely on the second one.
std::string NameOf(const TComponent* C) {
  if (!C) return "nil";
  if (C->Name().empty()) return std::string("<") + C->ClassName() + ">";
  return C->Name();
}

// A nested object with published properties of its own, reached through a path such as Font.Style.
// It is not a component and has no owner, so the button that creates it also has to free it.
class TLogFont : public TPersistent {
  VP_CLASS(TLogFont, TPersistent)
 public:
  static void Publish(TPublisher& P) {
    P.Field("Style", &TLogFont::FStyle);
    P.Field("Name", &TLogFont::FName);
    P.Field("Size", &TLogFont::FSize);
  }
  TFontStyles FStyle;
  AnsiString FName;
  Integer FSize = 0;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TLogFont)

class TColumn : public TCollectionItem {
  VP_CLASS(TColumn, TCollectionItem)
 public:
  explicit TColumn(TCollection* ACollection) : TCollectionItem(ACollection) {}
  static void Publish(TPublisher& P) {
    P.Field("Caption", &TColumn::FCaption);
    P.Field("Width", &TColumn::FWidth);
  }
  AnsiString FCaption;
  Integer FWidth = 0;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TColumn)

class TLogComponent : public TComponent {
  VP_CLASS(TLogComponent, TComponent)
 public:
  explicit TLogComponent(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P) {
    P.Field("Color", &TLogComponent::FColor).Type(&TypeInfoTColor);
  }
  // Logged before the inherited call, so the line still appears when that call refuses the name,
  // for example as a duplicate.
  void SetName(const AnsiString& ANewName) override {
    Log(std::string("setname ") + ClassName() + " " + ANewName + " state=" + StateText(this));
    TComponent::SetName(ANewName);
  }
  // The state is taken before the inherited Loaded runs, so the log shows what the component looks
  // like on entry, not what Loaded leaves behind.
  void Loaded() override {
    Log("loaded " + NameOf(this) + " state=" + StateText(this));
    TComponent::Loaded();
  }
  Integer FColor = 0;

 protected:
  // Called by the constructors of the classes below, once the object is one.
  void LogCreate() {
    Log(std::string("create ") + ClassName() + " owner=" + NameOf(Owner()) +
        " state=" + StateText(this));
  }
  // Only records the call and stores no parent. Dump therefore follows ownership, and the parent
  // of a component can be checked in the log alone.
  void SetParentComponent(TComponent* AParent) override {
    Log("setparent " + NameOf(this) + " " + NameOf(AParent));
  }
};
VP_IMPLEMENT_CLASS_PUBLISHED(TLogComponent)

class TTestForm : public TLogComponent {
  VP_CLASS(TTestForm, TLogComponent)
 public:
  explicit TTestForm(TComponent* AOwner) : TLogComponent(AOwner) { LogCreate(); }
  static void Publish(TPublisher& P) {
    P.Field("Caption", &TTestForm::FCaption);
    P.Field("OnClick", &TTestForm::FOnClick);
  }
  AnsiString FCaption;
  TNotifyEvent FOnClick;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TTestForm)

class TTestPanel : public TLogComponent {
  VP_CLASS(TTestPanel, TLogComponent)
 public:
  explicit TTestPanel(TComponent* AOwner) : TLogComponent(AOwner) { LogCreate(); }
  static void Publish(TPublisher& P) {
    P.Property("Caption", &TTestPanel::FCaption, &TTestPanel::SetCaption);
    P.Field("Align", &TTestPanel::FAlign);
  }
  void SetCaption(const AnsiString& AValue) {
    // Gives the tests a setter that fails on demand. It raises a plain Exception before FCaption
    // changes, so the old caption stays and the reader has a foreign error to turn into one of its
    // own.
    if (AValue == "boom") RaiseNew<Exception>("the caption went boom");
    FCaption = AValue;
  }
  AnsiString FCaption;
  TAlign FAlign = alNone;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TTestPanel)

class TTestFrame : public TLogComponent {
  VP_CLASS(TTestFrame, TLogComponent)
 public:
  explicit TTestFrame(TComponent* AOwner) : TLogComponent(AOwner) { LogCreate(); }
  static void Publish(TPublisher& P) { P.Field("Caption", &TTestFrame::FCaption); }
  AnsiString FCaption;

 protected:
  // Makes the frame the owner of what is nested in it. Its children are therefore found through
  // the frame, not through the form, and their names form a separate scope. The button and the
  // panel don't override this, so components nested in them belong to the root.
  TComponent* GetChildOwner() override { return this; }
};
VP_IMPLEMENT_CLASS_PUBLISHED(TTestFrame)

class TTestButton : public TLogComponent {
  VP_CLASS(TTestButton, TLogComponent)
 public:
  explicit TTestButton(TComponent* AOwner) : TLogComponent(AOwner) {
    LogCreate();
    // The list and the collection start with one "old" entry each, so the dump shows whether
    // reading replaced the contents or added to them.
    FItems->Add("old");
    static_cast<TColumn*>(FColumns->Add())->FCaption = "old";
  }
  static void Publish(TPublisher& P) {
    P.Field("Caption", &TTestButton::FCaption);
    P.Field("Font", &TTestButton::FFont);
    // FNilFont is never assigned. It publishes an object property whose value is null, so a path
    // through it finds no object to go on with.
    P.Field("NilFont", &TTestButton::FNilFont);
    P.Field("Items", &TTestButton::FItems);
    P.Field("OnClick", &TTestButton::FOnClick);
    P.Field("Columns", &TTestButton::FColumns);
    // Published with a setter, unlike the plain fields around it, so that the log shows when the
    // reference is assigned relative to the other events and in which state the button is then.
    P.Property("FocusControl", &TTestButton::FFocusControl, &TTestButton::SetFocusControl);
    P.Property("Size", &TTestButton::FSize, &TTestButton::SetSize);
    P.Field("Enabled", &TTestButton::FEnabled);
    P.Field("Big", &TTestButton::FBig);
  }
  // The font, the list and the collection are held by raw pointers and have no other owner, so
  // they would leak without this. FreeAndNil also clears the fields, so nothing later in the
  // destruction can reach a freed object through them.
  void BeforeDestruction() override {
    FreeAndNil(FFont);
    FreeAndNil(FItems);
    FreeAndNil(FColumns);
    TLogComponent::BeforeDestruction();
  }
  void SetFocusControl(TComponent* AValue) {
    // Logged before the assignment, with the state at that moment. This is how the comparison with
    // the oracle notices a reference that is fixed up too early or too late.
    Log("set FocusControl " + NameOf(this) + " := " + NameOf(AValue) + " state=" + StateText(this));
    FFocusControl = AValue;
  }
  void SetSize(Double AValue) {
    Log("set Size " + NameOf(this) + " := " + FloatToStr(AValue) + " state=" + StateText(this));
    FSize = AValue;
  }

  AnsiString FCaption;
  TLogFont* FFont = new TLogFont();
  TLogFont* FNilFont = nullptr;
  TStrings* FItems = new TStringList();
  TNotifyEvent FOnClick;
  TCollection* FColumns = new TCollection(TColumn::StaticClass());
  TComponent* FFocusControl = nullptr;
  Double FSize = 0;
  bool FEnabled = true;
  Int64 FBig = 0;
  std::string FData;

 protected:
  void DefineProperties(TFiler* AFiler) override {
    TLogComponent::DefineProperties(AFiler);
    auto readData = [this](TStream* AStream) {
      // Takes what is left in the stream from its current position: with a size of 12 and a
      // position of 4, FData gets 8 bytes. The string must have its final length before
      // ReadBuffer, which writes straight into its storage.
      FData.resize(static_cast<std::size_t>(AStream->Size() - AStream->Position()));
      AStream->ReadBuffer(FData.data(), static_cast<Int64>(FData.size()));
    };
    // There is no write callback because the fixture is only read. The last argument tells a
    // writer whether there is data to store.
    AFiler->DefineBinaryProperty("Data", readData, nullptr, !FData.empty());
  }
};
VP_IMPLEMENT_CLASS_PUBLISHED(TTestButton)

void RegisterFixtureClasses() {
  // Runs at the start of most reads, hundreds of times in the robustness tests, so it has to stay
  // harmless when repeated. TLogFont and TColumn are left out since no text names them as an
  // object's class: the button creates its font itself, and the collection makes items from the
  // class it was given.
  RegisterColors();
  RegisterClasses({TTestForm::StaticClass(), TTestPanel::StaticClass(), TTestFrame::StaticClass(),
                   TTestButton::StaticClass()});
}

// Walks the owned components depth first, one level of indentation per owner, so the children of a
// frame appear below the frame. Each component must be a TLogComponent, because the cast that
// reads FColor is not checked.
void Dump(TComponent* C, const std::string& AIndent, std::vector<std::string>& AOut) {
  // DesignInfo packs two 16-bit positions, left in the low half and top in the high half:
  // 0x00140010 prints left=16 top=20. The unsigned type keeps the shift from filling in sign bits,
  // and a left of -1 would show as 65535.
  auto info = static_cast<DWord>(C->DesignInfo());
  AOut.push_back(AIndent + NameOf(C) + ": " + C->ClassName() + " owner=" + NameOf(C->Owner()) +
                 " tag=" + IntToStr(C->Tag()) +
                 " color=" + IntToStr(static_cast<TLogComponent*>(C)->FColor) +
                 " left=" + IntToStr(info & 0xFFFF) + " top=" + IntToStr(info >> 16) +
                 " state=" + StateText(C));
  if (auto* f = dynamic_cast<TTestForm*>(C))
    AOut.push_back(AIndent + "  caption=" + Escaped(f->FCaption));
  if (auto* p = dynamic_cast<TTestPanel*>(C))
    AOut.push_back(AIndent + "  caption=" + Escaped(p->FCaption) +
                   " align=" + GetEnumProp(C, "Align"));
  if (auto* f = dynamic_cast<TTestFrame*>(C))
    AOut.push_back(AIndent + "  caption=" + Escaped(f->FCaption));
  // The four fixture classes are siblings, so at most one of these casts succeeds for a component.
  // The font, list and collection are used without a null check, since the constructor creates
  // them and they live until BeforeDestruction.
  if (auto* b = dynamic_cast<TTestButton*>(C)) {
    AOut.push_back(AIndent + "  caption=" + Escaped(b->FCaption) +
                   " focus=" + NameOf(b->FFocusControl) + " size=" + FloatToStr(b->FSize) +
                   " enabled=" + (b->FEnabled ? "TRUE" : "FALSE") + " big=" + IntToStr(b->FBig) +
                   " data=" + Hex(b->FData));
    AOut.push_back(AIndent + "  font style=" + GetSetProp(b->FFont, "Style", true) +
                   " name=" + b->FFont->FName + " size=" + IntToStr(b->FFont->FSize));
    std::string items = AIndent + "  items";
    for (Integer i = 0; i < b->FItems->Count(); ++i) items += " [" + b->FItems->Strings(i) + "]";
    AOut.push_back(items);
    std::string columns = AIndent + "  columns";
    for (Integer i = 0; i < b->FColumns->Count(); ++i) {
      auto* col = static_cast<TColumn*>(b->FColumns->Items(i));
      columns += " [" + col->FCaption + " " + IntToStr(col->FWidth) + "]";
    }
    AOut.push_back(columns);
  }
  for (Integer i = 0; i < C->ComponentCount(); ++i) Dump(C->Components(i), AIndent + "  ", AOut);
}

// The hooks of reader.pas: log, accept every method name, replace "Cancel".
void InstallHooks(TReader* AReader) {
  AReader->OnSetMethodProperty = [](TReader*, TPersistent* AInstance, const TPropInfo* AProp,
                                    const AnsiString& AMethodName, bool& AHandled) {
    // The cast holds because only the form and the button publish a method property, and both are
    // components. Publishing one in TLogFont or TColumn would make it invalid.
    Log("setmethod " + NameOf(static_cast<TComponent*>(AInstance)) + "." + AProp->Name + " = " +
        AMethodName);
    // The name counts as dealt with although nothing is assigned, so FOnClick stays unset. Without
    // this, a fixture that names a handler could not be read, as no fixture class has such
    // methods.
    AHandled = true;
  };
  AReader->OnReadStringProperty = [](TObject*, TPersistent* AInstance, const TPropInfo* AProp,
                                     AnsiString& AContent) {
    // Uses the class name and not NameOf, because a string property may also belong to a font or a
    // column, which are not components.
    Log(std::string("readstring ") + AInstance->ClassName() + "." + AProp->Name + " = " +
        Escaped(AContent));
    // Comes after the log line, so the log has the text from the fixture while the dump shows the
    // replacement, which proves that the reader stores the changed content.
    if (AContent == "Cancel") AContent = "Отмена";
  };
}

// The lines of reader.out from "=== ASection" to the next "===".
std::vector<std::string> OracleSection(const std::string& ASection) {
  std::vector<std::string> lines = oracle_lines::ReadLines("objtext/reader.out");
  auto from = std::find(lines.begin(), lines.end(), "=== " + ASection);
  // A misspelled or absent section is reported, and the return below keeps the search from
  // starting beyond the end. The empty result then makes every actual line show up as a
  // difference.
  EXPECT_NE(from, lines.end()) << ASection;
  if (from == lines.end()) return {};
  // Starts one line further on so as not to stop at the section's own header. The last section has
  // no header after it and runs to the end of the file.
  auto to = std::find_if(from + 1, lines.end(),
                         [](const std::string& L) { return L.starts_with("=== "); });
  return std::vector<std::string>(from + 1, to);
}

void ExpectLines(const std::vector<std::string>& AExpected,
                 const std::vector<std::string>& AActual) {
  std::size_t n = std::max(AExpected.size(), AActual.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string e = i < AExpected.size() ? AExpected[i] : "<none>";
    std::string a = i < AActual.size() ? AActual[i] : "<none>";
    EXPECT_EQ(a, e) << "line " << i + 1;
  }
}

// Reads a fixture into a new TTestForm as reader.pas does, logging.
std::vector<std::string> ReadTree(const std::string& AFixture) {
  RegisterFixtureClasses();
  std::vector<std::string> out;
  // From here on the constructors and setters write into out, so creating the root and preparing
  // it below are part of the compared lines. The pointer is cleared before returning, because the
  // root is destroyed after that and out leaves the function.
  gLog = &out;
  auto* root = new TTestForm(nullptr);
  const TOwned<TTestForm> releaseRoot(root);
  // The root in frames.lfm is an inherited one, which changes a form that already has contents.
  // The panel and the names it refers to must therefore exist before reading starts.
  if (AFixture == "frames.lfm") {
    CreateComponent(TTestPanel::StaticClass(), root)->SetName("Existing");
    root->SetName("MainForm");
  }
  auto reader = MakeOwned<TReader>(Fixture(AFixture));
  InstallHooks(reader.get());
  try {
    reader->ReadRootComponent(root);
  } catch (const RaisedException& e) {
    // An error becomes one more line of the output and the dump still follows, so the comparison
    // also covers what a failed read leaves behind.
    out.push_back(ErrorLine(e));
  }
  // The reader goes before the dump, so the states printed are the ones the components keep once
  // reading is completely over.
  reader.reset();
  out.push_back("--- dump");
  Dump(root, "", out);
  gLog = nullptr;
  return out;
}

TEST(ObjTextReader, ThreeLevelFormMatchesThePlatform) {
  // Events in the platform's order: components created, parented and named
  // as read, string properties and method names through the hooks,
  // references fixed up latest first once everything is read (Edit2 is
  // named before it exists), then Loaded: the root first, each component
  // after the ones nested in it.
  ExpectLines(OracleSection("form.lfm"), ReadTree("form.lfm"));
}

TEST(ObjTextReader, InheritedInlineAndFramesMatchThePlatform) {
  std::vector<std::string> expected = OracleSection("frames.lfm");
  // The platform marks an inline component before its constructor runs;
  // here csLoading and csInline come right after it.
  std::replace(expected.begin(), expected.end(),
               std::string("create TTestFrame owner=MainForm state=[csLoading,csInline]"),
               std::string("create TTestFrame owner=MainForm state=[]"));
  ExpectLines(expected, ReadTree("frames.lfm"));
}

// Case name -> line our message names.
const std::map<std::string, int> kErrorLines = {{"unknown class", 3},
                                                {"unknown property", 4},
                                                {"unknown property of unnamed", 3},
                                                {"unknown property of root", 2},
                                                {"unknown nested property", 3},
                                                {"unknown path", 3},
                                                {"path through a number", 3},
                                                {"path through nil", 3},
                                                {"unknown item property", 8},
                                                {"string for an integer", 3},
                                                {"integer for a string", 3},
                                                {"unknown enumeration value", 3},
                                                {"unknown set element", 3},
                                                {"missing method", 3},
                                                {"setter error", 3},
                                                {"list for a string list object", 3},
                                                {"number in a string list", 3},
                                                {"string for binary data", 3},
                                                {"duplicate name", 4},
                                                {"missing ancestor", 2},
                                                {"unterminated string", 3},
                                                {"truncated", 4},
                                                {"odd binary digits", 4},
                                                {"bad hex digit", 3},
                                                {"bad number", 3},
                                                {"bad hex number", 2},
                                                {"negative hex", 2},
                                                {"property after object", 4},
                                                {"missing equals", 2},
                                                {"set with trailing comma", 3},
                                                {"collection without item", 4},
                                                {"not an object", 1},
                                                {"comment", 2},
                                                {"juxtaposed strings", 3}};
// Messages that say what was expected more plainly than the platform's.
const std::map<std::string, std::string> kErrorDepartures = {
    {"property after object", "ERR EParserError: Wrong token symbol: end expected but Tag found"},
    {"not an object", "ERR EParserError: Wrong token symbol: object expected but garbage found"}};

TEST(ObjTextReader, ErrorsNameTheLineTheComponentAndTheProperty) {
  RegisterFixtureClasses();
  std::vector<std::string> expected = OracleSection("errors.txt");
  std::map<std::string, std::string> texts;
  std::string name;
  std::istringstream in(Fixture("errors.txt"));
  // Splits the fixture at its "--- name" headers. Each line gets its line end back, so line
  // numbers in a case count from 1 right after its header. Text in front of the first header would
  // become a case with an empty name and upset the count checked below.
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("--- "))
      name = line.substr(4);
    else
      texts[name] += line + "\n";
  }
  // A new case needs three things: its text in errors.txt, a pair of lines in the oracle output
  // and a line number in kErrorLines. A name that differs between them makes one of the at() calls
  // throw instead of being passed over.
  ASSERT_EQ(texts.size(), kErrorLines.size());
  // The section alternates between a header and its error line, hence the step of 2 and the
  // substr(4) that drops the header's mark. The bound i + 1 keeps an unpaired last line from being
  // read past the end.
  for (std::size_t i = 0; i + 1 < expected.size(); i += 2) {
    std::string caseName = expected[i].substr(4);
    SCOPED_TRACE(caseName);
    auto root = MakeOwned<TTestForm>(nullptr);
    // Stays in place when the text is read without complaint, and then fails both checks below.
    std::string result = "no error";
    try {
      ReadComponentFromText(texts.at(caseName), root.get());
    } catch (const RaisedException& e) {
      result = ErrorLine(e);
    }
    root.reset();
    auto departure = kErrorDepartures.find(caseName);
    EXPECT_EQ(WithoutLocation(result), departure != kErrorDepartures.end()
                                           ? departure->second
                                           : WithoutLocation(expected[i + 1]));
    EXPECT_TRUE(result.ends_with(" on line " + std::to_string(kErrorLines.at(caseName)))) << result;
  }
}

// --- Beyond the platform's cases -------------------------------------------------

// Reads AText into a new TTestForm (no log); gives the root or raises.
TOwned<TTestForm> Read(const std::string& AText) {
  RegisterFixtureClasses();
  // The root is owned from the start, so a read that raises frees the half-built form on the way
  // out.
  auto root = MakeOwned<TTestForm>(nullptr);
  ReadComponentFromText(AText, root.get());
  return root;
}

// Looks only among the components AOwner itself owns, so a control inside a frame has to be asked
// for with the frame as owner. A component of another class counts as missing. The failure is
// recorded but the null pointer is still returned.
template <class T>
T* Child(TComponent* AOwner, const char* AName) {
  auto* c = dynamic_cast<T*>(AOwner->FindComponent(AName));
  EXPECT_NE(c, nullptr) << AName;
  return c;
}

// Kept in a global because FindDataModule is handed nothing but a name.
TTestForm* gDataModule = nullptr;
TComponent* FindDataModule(const AnsiString& AName) {
  return gDataModule && SameText(AName, gDataModule->Name()) ? gDataModule : nullptr;
}

TEST(ObjTextReader, ReferencesReachFramesOtherRootsOrStayUnset) {
  // release() passes ownership to the global, and FreeAndNil ends it below. The data module has to
  // outlive the form, as a button in the form's frame ends up pointing at Table1.
  gDataModule = Read("object Data1: TTestForm\n  object Table1: TTestButton\n  end\nend\n").release();
  RegisterFindGlobalComponentProc(FindDataModule);
  auto form = Read(test_support::FormText("objtext/references"));
  // The references were resolved before Read returned, so the lookup can be withdrawn ahead of the
  // checks. Left registered, it would take part in the reads of later tests.
  UnregisterFindGlobalComponentProc(FindDataModule);
  auto* frame = Child<TTestFrame>(form.get(), "Frame1");
  // A frame's children find one another (the platform looks in the root only).
  EXPECT_EQ(Child<TTestButton>(frame, "A")->FFocusControl, frame->FindComponent("B"));
  EXPECT_EQ(Child<TTestButton>(frame, "B")->FFocusControl, gDataModule->FindComponent("Table1"));
  EXPECT_EQ(Child<TTestButton>(form.get(), "C")->FFocusControl, form.get());
  // A reference that finds no target leaves the property null and is not an error, otherwise Read
  // above would have raised.
  EXPECT_EQ(Child<TTestButton>(form.get(), "D")->FFocusControl, nullptr);
  EXPECT_EQ(Child<TTestButton>(form.get(), "E")->FFocusControl, nullptr);
  form.reset();
  FreeAndNil(gDataModule);

  // A component of the wrong class for the property is an error at the
  // reference's line.
  ExpectRaise<EReadError>(
      [] {
        Read(
            "object Form1: TTestForm\n  object P: TTestPanel\n  end\n  object B: TTestButton\n"
            "    Font = P\n  end\nend\n");
      },
      "Error reading B.Font: Invalid type cast: TTestPanel is not TLogFont on line 5");
}

// A value of every kind through the calls a DefineProperties callback uses.
class TDefined : public TComponent {
  VP_CLASS(TDefined, TComponent)
 public:
  explicit TDefined(TComponent* AOwner) : TComponent(AOwner) {}
  std::vector<std::string> Seen;

 protected:
  void DefineProperties(TFiler* AFiler) override {
    TComponent::DefineProperties(AFiler);
    AFiler->DefineProperty(
        "Values", [this](TReader* R) { ReadValues(R); }, nullptr, false);
    // Shows that a callback can pass over a value it does not want. The value still has to be
    // consumed, or the reader would go on in the middle of it.
    AFiler->DefineProperty(
        "Skipped", [](TReader* R) { R->SkipValue(); }, nullptr, false);
  }

 private:
  void ReadValues(TReader* R) {
    R->ReadListBegin();
    while (!R->EndOfList()) {
      // NextValue only looks at the kind and leaves the value where it is, so the matching read
      // call must follow in each case.
      switch (R->NextValue()) {
        // Integers arrive in the smallest kind that holds them: 1 fits 8 bits, 300 needs 16 and
        // 70000 needs 32, and ReadInteger takes all three. 5000000000 goes beyond 32 bits, comes
        // as vaInt64 and needs ReadInt64.
        case vaInt8:
        case vaInt16:
        case vaInt32: Seen.push_back("int " + IntToStr(R->ReadInteger())); break;
        case vaInt64: Seen.push_back("int64 " + IntToStr(R->ReadInt64())); break;
        case vaExtended: Seen.push_back("float " + FloatToStr(R->ReadFloat())); break;
        case vaString: Seen.push_back("string " + R->ReadString()); break;
        case vaIdent:
        case vaNil: Seen.push_back("ident " + R->ReadIdent()); break;
        case vaTrue:
        case vaFalse: Seen.push_back(R->ReadBoolean() ? "true" : "false"); break;
        case vaList:
          R->ReadListBegin();
          Seen.push_back("list");
          while (!R->EndOfList()) Seen.push_back("  float " + FloatToStr(R->ReadFloat()));
          R->ReadListEnd();
          break;
        // Without SkipValue the same value would be seen again on the next pass and the loop would
        // never end.
        default: Seen.push_back("other"); R->SkipValue();
      }
    }
    R->ReadListEnd();
  }
};
VP_IMPLEMENT_CLASS(TDefined)

TEST(ObjTextReader, DefinedPropertiesReadTheirValuesThroughTheReader) {
  // Read registers only the four common fixture classes, so this one is added here. It stays
  // registered until the last line, since the failing text below uses it as well.
  RegisterClass(TDefined::StaticClass());
  auto form = Read(test_support::FormText("objtext/defined_properties"));
  auto* d = Child<TDefined>(form.get(), "D");
  EXPECT_EQ(d->Seen, (std::vector<std::string>{"int 1", "int 300", "int 70000", "int64 5000000000",
                                               "float 1.5", "string text", "ident Button1.Click",
                                               "ident nil", "true", "false", "list", "  float 2",
                                               "  float 2.5", "other"}));
  form.reset();
  // Reading a value of another kind, or past the end of the list, fails.
  ExpectRaise<EReadError>(
      [] {
        Read("object F: TTestForm\n  object D: TDefined\n    Values = 5\n  end\nend\n");
      },
      "Error reading D.Values: Invalid value for property on line 3");
  UnRegisterClass(TDefined::StaticClass());
}

TEST(ObjTextReader, HooksFindClassesCreateComponentsAndSkipProperties) {
  RegisterFixtureClasses();
  const std::string text = test_support::FormText("objtext/hooks");
  auto* root = new TTestForm(nullptr);
  const TOwned<TTestForm> releaseRoot(root);
  auto reader = MakeOwned<TReader>(text);
  std::vector<std::string> seen;
  // AClass is left untouched for names the hook does not know. TScriptButton exists nowhere as a
  // class and is mapped to the button, which is why the create entry names TTestButton.
  reader->OnFindComponentClass = [&](TReader*, const AnsiString& AClassName, TClass& AClass) {
    seen.push_back("find " + AClassName);
    if (AClassName == "TScriptButton") AClass = TTestButton::StaticClass();
  };
  // The hook makes the component itself, with the owner the reader is using. The tag of 42 is
  // checked at the end to show that the reader went on with this object and did not create
  // another.
  reader->OnCreateComponent = [&](TReader* R, TClass AClass, TComponent*& AComponent) {
    seen.push_back(std::string("create ") + AClass->ClassName);
    AComponent = CreateComponent(AClass, R->Owner());
    AComponent->SetTag(42);
  };
  // AInstance is the object on which the lookup failed, so for a font path whose last part is
  // unknown it is the TLogFont and not the button. AIsPath tells that the unknown name had further
  // parts after it, as the last expected entry shows.
  reader->OnPropertyNotFound = [&](TReader*, TPersistent* AInstance, const AnsiString& AName,
                                   bool AIsPath, bool& ASkip) {
    seen.push_back(std::string("skip ") + AInstance->ClassName() + "." + AName +
                   (AIsPath ? " path" : ""));
    ASkip = true;
  };
  reader->ReadRootComponent(root);
  // The hooks capture seen by reference, and seen was declared after the reader and would be
  // destroyed first. Ending the reader here keeps it from outliving the vector.
  reader.reset();
  EXPECT_EQ(seen, (std::vector<std::string>{"find TScriptButton", "create TTestButton",
                                            "skip TTestButton.Hint", "skip TLogFont.Unknown",
                                            "skip TTestButton.Unknown path"}));
  auto* b = Child<TTestButton>(root, "B");
  EXPECT_EQ(b->Tag(), 42);
  EXPECT_EQ(b->FCaption, "x");
}

// Loaded frees the named sibling (read after it, so still waiting for its
// own Loaded).
class TKiller : public TComponent {
  VP_CLASS(TKiller, TComponent)
 public:
  explicit TKiller(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P) { P.Field("Victim", &TKiller::FVictim); }
  void Loaded() override {
    TComponent::Loaded();
    // An empty or unknown name finds nothing and is ignored. Owner() must not be null, so a
    // TKiller is only of use nested in a root.
    if (TComponent* victim = Owner()->FindComponent(FVictim)) victim->Free();
  }
  AnsiString FVictim;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TKiller)

TEST(ObjTextReader, ErrorsLeaveNoComponentLoadingAndFreedComponentsAreForgotten) {
  RegisterFixtureClasses();
  std::vector<std::string> log;
  gLog = &log;
  auto* root = new TTestForm(nullptr);
  TOwned<TTestForm> releaseRoot(root);
  // Only the class is checked here. The setter raises a plain Exception two levels down, and the
  // reader has to pass it on as EReadError.
  ExpectRaise<EReadError>([&] {
    ReadComponentFromText(
        "object F: TTestForm\n  object A: TTestButton\n    object B: TTestPanel\n"
        "      Caption = 'boom'\n    end\n  end\nend\n",
        root);
  });
  // Cleared before the checks so that destroying the root and the second read below add nothing to
  // the log.
  gLog = nullptr;
  EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                           [](const std::string& L) { return L.starts_with("loaded"); }));
  // Both components remain after the failure, and the root owns both, because a button does not
  // take ownership of a panel nested in it.
  ASSERT_EQ(root->ComponentCount(), 2);
  for (TComponent* c : {static_cast<TComponent*>(root), root->Components(0), root->Components(1)})
    EXPECT_EQ(StateText(c), "[]") << NameOf(c);
  releaseRoot.reset();

  RegisterClass(TKiller::StaticClass());
  auto form = Read(test_support::FormText("objtext/killer"));
  // The victim was still waiting for its own Loaded when it was freed. The reader has to drop it
  // from the waiting components, or it would call Loaded on freed memory.
  EXPECT_EQ(form->FindComponent("B"), nullptr);
  EXPECT_EQ(StateText(Child<TKiller>(form.get(), "K")), "[]");
  form.reset();
  UnRegisterClass(TKiller::StaticClass());
}

TEST(ObjTextParser, GivesTheTreeTheHostNeedsBeforeReading) {
  TObjTextObject root = ParseObjectText("\xEF\xBB\xBF" + Fixture("form.lfm"));
  EXPECT_EQ(root.Name, "MainForm");
  EXPECT_EQ(root.ClassName, "TTestForm");
  ASSERT_EQ(root.Children.size(), 3u);
  EXPECT_EQ(root.Children[2].Name, "");
  EXPECT_EQ(root.Children[2].ClassName, "TTestPanel");
  const TObjTextObject& button = root.Children[0].Children[0];
  EXPECT_EQ(button.Line, 11);
  // The parser keeps a dotted name in one piece. Following the path to the font is left to the
  // reader, which knows the objects.
  EXPECT_EQ(button.Properties[1].Name, "Font.Style");
  EXPECT_EQ(button.Properties[1].Value.Names, (std::vector<AnsiString>{"fsBold", "fsUnderline"}));
  EXPECT_EQ(button.Properties[4].Value.Items.size(), 3u);
  const TObjTextValue& columns = button.Properties[7].Value;
  ASSERT_EQ(columns.ValueType, vaCollection);
  // Collection items carry their own line, so an error inside one can be placed more exactly than
  // at the start of the collection.
  EXPECT_EQ(columns.CollectionItems[1].Line, 28);
  TObjTextObject frames = ParseObjectText(Fixture("frames.lfm"));
  EXPECT_EQ(frames.Flags, TFilerFlags{ffInherited});
  EXPECT_EQ(frames.Children[1].Flags, TFilerFlags{ffInline});
  EXPECT_EQ(frames.Children[2].Flags, TFilerFlags{ffChildPos});
  // The position is a number in brackets after the class name, and the flag above tells that it
  // was given, so it can be told from a default.
  EXPECT_EQ(frames.Children[2].ChildPos, 1);
}

// --- Malformed texts never crash ---------------------------------------------------

// Reads a text that may be malformed: either it reads or it raises an
// Exception; nothing else (the sanitizers watch the rest).
// Reads the text with the hooks that accept every method name, or lets it
// raise; true when it was read.
bool ReadAnything(const std::string& AText) {
  RegisterFixtureClasses();
  auto root = MakeOwned<TTestForm>(nullptr);
  auto reader = MakeOwned<TReader>(AText);
  // With the method hook in place a handler name is no reason to refuse a text, so an undamaged
  // event property does not turn every mutation into a failure.
  InstallHooks(reader.get());
  try {
    reader->ReadRootComponent(root.get());
    // Only raised platform exceptions count as a refusal. A standard C++ exception, such as an
    // out-of-range access in the parser, passes through and fails the test.
    return true;
  } catch (const RaisedException&) {
    return false;
  }
}

TEST(ObjTextRobustness, TruncatedTextsRaiseWithoutHarm) {
  std::string text = Fixture("form.lfm");
  // Every prefix that stops before the root's "end" is complete.
  for (std::size_t n = 0; n < text.rfind("end") + 3; ++n) {
    // The longest prefix tried still lacks the last letter of the closing "end". With "end" at
    // offset 96, n runs to 98 and that prefix stops at "en".
    std::string prefix = text.substr(0, n);
    try {
      Read(prefix);
      ADD_FAILURE() << "read without the closing end: " << n;
    } catch (const RaisedException& e) {
      // The class must be EParserError, so the missing end has to be noticed by the parser and not
      // surface as a read error of some property in a half-filled form.
      EXPECT_STREQ(e.Object()->ClassName(), "EParserError") << n;
    }
  }
}

TEST(ObjTextRobustness, DeepNestingIsRefused) {
  const std::string tooDeep = "Objects and values nested too deeply";
  // Repeats the opening part ADepth times and then the closing part as often, so nested("(", ")",
  // 3) gives "((()))".
  auto nested = [](const std::string& AOpen, const std::string& AClose, int ADepth) {
    std::string s;
    for (int i = 0; i < ADepth; ++i) s += AOpen;
    for (int i = 0; i < ADepth; ++i) s += AClose;
    return s;
  };
  std::string objects =
      "object F: TTestForm\n" + nested("object TTestPanel\n", "end\n", 100000) + "end\n";
  ExpectRaise<EParserError>([&] { Read(objects); }, tooDeep + " on line 202");
  ExpectRaise<EParserError>(
      [&] { Read("object F: TTestForm\n  Tag = " + nested("(", ")", 100000) + "\nend\n"); },
      tooDeep + " on line 2");
  ExpectRaise<EParserError>(
      [&] {
        Read("object F: TTestForm\n  Tag = " + nested("< item Tag = ", " end >", 100000) +
             "\nend\n");
      },
      tooDeep + " on line 2");
  // As deep as allowed reads (each panel inside the last one).
  std::string deep =
      "object F: TTestForm\n" + nested("object TTestPanel\n", "end\n", MaxObjTextDepth) + "end\n";
  auto form = Read(deep);
  // The panels are nested as parents only. The root owns each of them, so its flat component count
  // equals the depth.
  EXPECT_EQ(form->ComponentCount(), MaxObjTextDepth);
}

TEST(ObjTextRobustness, MutatedTextsRaiseWithoutHarm) {
  const std::string base = Fixture("form.lfm");
  // Mostly characters that open, close or join tokens, so that an edit often changes the
  // structure. The last three are a control character, a UTF-8 lead byte without its continuation,
  // and a byte that never occurs in UTF-8.
  const std::string alphabet = "'#{}()<>[]=.,:+-$0123456789eE \n\x01\xD0\xFF";
  // The seed is fixed, so the same fixture gives the same 300 texts in each run and a failure can
  // be repeated.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // In a generator that wraps at 32 bits the low bits repeat after a few steps, and the lowest
    // merely alternates. The small remainders taken below would expose that, so the lowest eight
    // bits are dropped.
    return seed >> 8;
  };
  int read = 0, raised = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text = base;
    for (int edits = 1 + next() % 4; edits > 0; --edits) {
      // Needs a text that is not empty. A round makes at most 4 edits that remove at most 8
      // characters each, 32 in all, and the fixture is far longer.
      std::size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text[at] = alphabet[next() % alphabet.size()]; break;
        // The count may reach past the end, where erase simply stops. The position itself is
        // always inside the text.
        case 1: text.erase(at, 1 + next() % 8); break;
        default: text.insert(at, 1, alphabet[next() % alphabet.size()]);
      }
    }
    ++(ReadAnything(text) ? read : raised);
  }
  // The mutations reach both roads: texts that still read and texts refused.
  EXPECT_GT(read, 0);
  EXPECT_GT(raised, 0);
  // Hand-written texts, most of which stop in the middle of a construct, to reach ends the random
  // edits may miss. The result is ignored, as the point is only that each one is read or refused
  // in the ordinary way.
  for (const char* text : {"",
                           "object",
                           "object F",
                           "object F:",
                           "object F: TTestForm",
                           "object F: TTestForm\n  Tag =",
                           "object F: TTestForm\n  Caption = 'abc",
                           "object F: TTestForm\n  Caption = #",
                           "object F: TTestForm\n  Caption = #99999999999999999999 end",
                           "object F: TTestForm\n  Caption = 'a' + end",
                           "object F: TTestForm\n  Tag = { 0",
                           "object F: TTestForm\n  Tag = {",
                           "object F: TTestForm\n  Tag = [",
                           "object F: TTestForm\n  Tag = [a,",
                           "object F: TTestForm\n  Tag = (",
                           "object F: TTestForm\n  Tag = <",
                           "object F: TTestForm\n  Tag = < item",
                           "object F: TTestForm [",
                           "object F: TTestForm [1",
                           "object F: TTestForm\n  A.",
                           "object F: TTestForm\n  A.B",
                           "object F: TTestForm\nend end end",
                           "end",
                           "object F: TTestForm\n  Tag = 1e99999\nend"})
    ReadAnything(text);
}

}  // namespace
