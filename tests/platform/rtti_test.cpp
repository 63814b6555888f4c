/*
 * Checks run-time type information: the data kept for each type, and the reading and writing of
 * published properties by name. Small classes register properties in Publish, then the tests reach
 * the fields through the property functions and look at the fields directly to see what really
 * changed. Three of the larger tests and the set text test print their results as text lines and
 * hand them to ExpectOracleLines, so the wording, number and order of those lines matter. The
 * remaining tests state their expectations in place, mainly for refused access, republished
 * properties and interface properties.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/rtl/rtti.h"
#include "tests/platform/object_model_testing.h"

// Method pointer types live in the global namespace, and so must their
// type information.
using TCloseQueryEvent = TMethodPtr<void(TObject* Sender, bool& CanClose)>;
// The parameter names, type names and flags are written by hand beside the C++ signature, and must
// be kept in step with it when the signature changes.
VP_METHOD_TYPE(TCloseQueryEvent, {"Sender", "TObject", {pfAddress}}, {"CanClose", "Boolean", {pfVar}})
using TGetTextEvent = TMethodPtr<AnsiString(TObject* Sender, const AnsiString& S, Integer& N)>;
// Both var and out parameters are plain references in C++, so only the flag given here marks N as
// pfOut. TypeInfoIdentityAndDetails checks this flag, the three parameters and the result type.
VP_METHOD_TYPE(TGetTextEvent, {"Sender", "TObject", {pfAddress}}, {"S", "AnsiString", {pfConst}},
               {"N", "LongInt", {pfOut}})

namespace {

// The elements count from 0 to 5, so 6 and -1 are the nearest values outside. The tests use both,
// and also write alLeft as the number 3.
VP_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
VP_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
// Each element is one bit: fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8. The number 5 is
// therefore fsBold with fsUnderline, and 15 is the full set.
VP_SET_TYPE(TFontStyles, TFontStyle)

// The component of the props oracle program, property for property.
class TFoo : public TComponent {
  VP_CLASS(TFoo, TComponent)
 public:
  explicit TFoo(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P);

  const AnsiString& GetCaption() const { return FCaption; }
  // The added "!" shows that a write went through the setter and not straight to the field:
  // writing "Hi" makes the caption "Hi!".
  void SetCaption(const AnsiString& V) { FCaption = V + "!"; }
  Integer GetItem(Integer I) const { return FItems[I] + 100 * I; }
  void SetItem(Integer I, Integer V) { FItems[I] = V; }
  // Agrees with the default of 7 given in Publish, so the property counts as stored for 8 but not
  // for 7.
  bool IsCountStored() const { return FCount != 7; }
  // Does nothing; the tests only need a method whose address can be put into OnChange and
  // compared.
  void Changed(TObject*) {}

  AnsiString FCaption;
  Integer FCount = 0;
  TAlign FAlign = alNone;
  TFontStyles FStyles;
  Double FRatio = 0;
  TNotifyEvent FOnChange;
  TComponent* FLink = nullptr;
  bool FFlag = false;
  char FCh = 0;
  Int64 FBig = 0;
  // Reached by two properties: the read-only RO here and the writable Extra of TBar.
  Integer FRO = 0;
  Integer FItems[4] = {};
  char16_t FW = 0;
  Currency FCur;
  Single FSgl = 0;
  UnicodeString FU;
  Byte FB = 0;
  QWord FQ = 0;
  Cardinal FCard = 0;
  Double FDate = 0;
  Integer FWO = 0;
};

// The order of these calls is the order in which GetPropList returns the properties, and the test
// prints that list for the oracle. A property moved or added here changes the expected output.
void TFoo::Publish(TPublisher& P) {
  P.Property("Caption", &TFoo::GetCaption, &TFoo::SetCaption);
  // Whether Count is stored is asked of the object each time, through IsCountStored. The default
  // is only recorded with the property: FCount itself starts at 0.
  P.Field("Count", &TFoo::FCount).Stored(&TFoo::IsCountStored).Default(7);
  // Differs on purpose from the field's starting value alNone, since Default describes the
  // property and sets nothing.
  P.Field("Align", &TFoo::FAlign).Default(alTop);
  P.Field("Styles", &TFoo::FStyles).Default(TFontStyles{fsBold, fsUnderline});
  P.Field("Ratio", &TFoo::FRatio);
  P.Field("OnChange", &TFoo::FOnChange);
  P.Field("Link", &TFoo::FLink);
  // A fixed answer in place of a method: Flag is not stored, whatever its value.
  P.Field("Flag", &TFoo::FFlag).Stored(false);
  P.Field("Ch", &TFoo::FCh);
  P.Field("Big", &TFoo::FBig);
  // Without a setter the property can be read but not written; the field is given directly as the
  // getter.
  P.Property("RO", &TFoo::FRO, nullptr);
  // The index 2 is passed to both accessors, so this property stands for FItems[2] alone.
  P.Property("Item2", &TFoo::GetItem, &TFoo::SetItem).Index(2);
  P.Field("W", &TFoo::FW);
  P.Field("Cur", &TFoo::FCur);
  P.Field("Sgl", &TFoo::FSgl);
  P.Field("U", &TFoo::FU);
  P.Field("B", &TFoo::FB);
  P.Field("Q", &TFoo::FQ);
  P.Field("Card", &TFoo::FCard);
  // TDateTime is a plain Double in C++, so its own type information has to be named here;
  // otherwise the property would be reported as a Double.
  P.Field("Date", &TFoo::FDate).Type(&TypeInfoTDateTime);
  // The reverse of RO: no getter, and the field itself as the target of writes.
  P.Property("WO", nullptr, &TFoo::FWO);
}

class TBar : public TFoo {
  VP_CLASS(TBar, TFoo)
 public:
  using TFoo::TFoo;
  // Publishes the inherited field FRO under a second name, so writing 11 to Extra is also seen
  // through RO, which cannot be written itself.
  static void Publish(TPublisher& P) { P.Field("Extra", &TBar::FRO); }
};

// A class whose property has the class's own type, and one that publishes
// an inherited property again with another default.
class TNode : public TPersistent {
  VP_CLASS(TNode, TPersistent)
 public:
  static void Publish(TPublisher& P) {
    // The property's type is the very class being published, so its type information cannot be
    // required to be complete at this point. It is asked for later, through PropType().
    P.Field("Next", &TNode::FNext);
    P.Field("Align", &TNode::FAlign).Default(alTop);
  }
  TNode* FNext = nullptr;
  TAlign FAlign = alNone;
};
class TLeaf : public TNode {
  VP_CLASS(TLeaf, TNode)
 public:
  static void Publish(TPublisher& P) {
    P.Field("Weight", &TLeaf::FWeight);
    // Publishes Align again over the same inherited field. The new entry takes the place of the
    // inherited one in TLeaf's list and leaves TNode's own default alTop alone.
    P.Field("Align", &TLeaf::FAlign).Default(alClient);
  }
  Integer FWeight = 0;
};
// Publishes nothing and is no TComponent, which makes it the object that a Link property has to
// refuse.
class TPlain : public TPersistent {
  VP_CLASS(TPlain, TPersistent)
};

// The component of the propvalue oracle program.
class TValues : public TComponent {
  VP_CLASS(TValues, TComponent)
 public:
  explicit TValues(TComponent* AOwner) : TComponent(AOwner) {}
  // Nearly the same properties as TFoo, but all on plain fields, so a value read back shows the
  // conversion alone and no effect of a setter. V and Sm add a Variant and a 16-bit integer.
  static void Publish(TPublisher& P) {
    P.Field("Styles", &TValues::FStyles);
    P.Field("Align", &TValues::FAlign);
    P.Field("Flag", &TValues::FFlag);
    P.Field("Count", &TValues::FCount);
    P.Field("Cap", &TValues::FCap);
    P.Field("Link", &TValues::FLink);
    P.Field("OnChange", &TValues::FOnChange);
    P.Field("Ch", &TValues::FCh);
    P.Field("W", &TValues::FW);
    P.Field("Ratio", &TValues::FRatio);
    P.Field("V", &TValues::FV);
    P.Field("Card", &TValues::FCard);
    P.Field("Big", &TValues::FBig);
    P.Field("Q", &TValues::FQ);
    P.Field("Cur", &TValues::FCur);
    P.Field("Sgl", &TValues::FSgl);
    P.Field("U", &TValues::FU);
    P.Field("Date", &TValues::FDate).Type(&TypeInfoTDateTime);
    P.Field("B", &TValues::FB);
    P.Field("Sm", &TValues::FSm);
    P.Property("WO", nullptr, &TValues::FWO);
  }
  TFontStyles FStyles;
  TAlign FAlign = alNone;
  bool FFlag = false;
  Integer FCount = 0;
  AnsiString FCap;
  TComponent* FLink = nullptr;
  TNotifyEvent FOnChange;
  char FCh = 0;
  char16_t FW = 0;
  Double FRatio = 0;
  Variant FV;
  Cardinal FCard = 0;
  Int64 FBig = 0;
  QWord FQ = 0;
  Currency FCur;
  Single FSgl = 0;
  UnicodeString FU;
  Double FDate = 0;
  Byte FB = 0;
  SmallInt FSm = 0;
  Integer FWO = 0;
};

// Classes with a Publish method of their own need the published form of the macro; TPlain has none
// and uses the plain form.
VP_IMPLEMENT_CLASS_PUBLISHED(TFoo)
VP_IMPLEMENT_CLASS_PUBLISHED(TValues)
VP_IMPLEMENT_CLASS_PUBLISHED(TBar)
VP_IMPLEMENT_CLASS_PUBLISHED(TNode)
VP_IMPLEMENT_CLASS_PUBLISHED(TLeaf)
VP_IMPLEMENT_CLASS(TPlain)

std::string B2S(bool AValue) { return AValue ? "True" : "False"; }
std::string KindName(TTypeKind AKind) { return GetEnumName(TypeInfoOf<TTypeKind>(), AKind); }

// Records results the way the oracle programs print them.
struct TLines {
  std::vector<std::string> Lines;
  // The text before " = " is part of the compared line, so a label may not be reworded without the
  // oracle changing too.
  void Put(const std::string& AWhat, const std::string& AResult) {
    Lines.push_back(AWhat + " = " + AResult);
  }
  // Only an exception is recorded, as the oracle's try/except does.
  void Try(const std::string& AWhat, const std::function<void()>& AAction) {
    // An action that raises nothing adds no line. If a call that should fail succeeds, the list is
    // one line short and the comparison shows it.
    try {
      AAction();
    } catch (const RaisedException& e) {
      Lines.push_back(AWhat + " ! " + e.Object()->ClassName() + ": " + e.Object()->Message());
    }
  }
};

std::string ShowType(const TTypeInfo* p) {
  // Which fields of the type data mean something depends on the kind, so each case below reads
  // only those of its own kind.
  const TTypeData* d = GetTypeData(p);
  std::string s = p->Name + " " + KindName(p->Kind);
  switch (p->Kind) {
    case tkInteger: case tkChar: case tkWChar: case tkEnumeration: case tkBool:
      s += " " + GetEnumName(TypeInfoOf<TOrdType>(), d->OrdType) + " " +
           std::to_string(d->MinValue) + ".." + std::to_string(d->MaxValue);
      break;
    // Int64 and QWord have limits of their own in the type data, since their ranges do not fit the
    // fields used for the smaller ordinals.
    case tkInt64:
      s += " " + std::to_string(d->MinInt64Value) + ".." + std::to_string(d->MaxInt64Value);
      break;
    case tkQWord:
      s += " " + std::to_string(d->MinQWordValue) + ".." + std::to_string(d->MaxQWordValue);
      break;
    case tkFloat: s += " " + GetEnumName(TypeInfoOf<TFloatType>(), d->FloatType); break;
    case tkSet: s += " of " + d->CompType->Name; break;
    case tkMethod: s += " " + GetEnumName(TypeInfoOf<TMethodKind>(), d->MethodKind); break;
    // The other kinds, such as strings and classes, are described by name and kind alone.
    default: break;
  }
  // Enumerations and bool also list their element names. The comma comes before each element but
  // the first, so TAlign ends in "[alNone,alTop,alBottom,alLeft,alRight,alClient]".
  if (p->Kind == tkEnumeration || p->Kind == tkBool) {
    s += " [";
    for (Integer i = d->MinValue; i <= d->MaxValue; ++i) s += (i > d->MinValue ? "," : "") + GetEnumName(p, i);
    s += "]";
  }
  return s;
}

}  // namespace

TEST(Rtti, TypeDataMatchesThePlatform) {
  std::vector<std::string> out;
  std::string kinds = "TTypeKind";
  // Writes each kind with its number, so a kind that is renamed, added or moved within the
  // enumeration changes the first line.
  for (int k = tkUnknown; k <= tkPointer; ++k)
    kinds += " " + std::to_string(k) + "=" + GetEnumName(TypeInfoOf<TTypeKind>(), k);
  out.push_back(kinds);
  // The types stand in the order of the oracle's lines. Extended, the date types and WideString
  // come from functions of their own, where a C++ type alone would not select them.
  for (const TTypeInfo* t :
       {TypeInfoOf<TOrdType>(), TypeInfoOf<TFloatType>(), TypeInfoOf<TMethodKind>(),
        TypeInfoOf<TParamFlag>(), TypeInfoOf<ShortInt>(), TypeInfoOf<Byte>(),
        TypeInfoOf<SmallInt>(), TypeInfoOf<Word>(), TypeInfoOf<Integer>(), TypeInfoOf<Cardinal>(),
        TypeInfoOf<Int64>(), TypeInfoOf<QWord>(), TypeInfoOf<bool>(), TypeInfoOf<char>(),
        TypeInfoOf<char16_t>(), TypeInfoOf<Single>(), TypeInfoOf<Double>(), TypeInfoExtended(),
        TypeInfoOf<Currency>(), TypeInfoTDateTime(), TypeInfoTDate(), TypeInfoTTime(),
        TypeInfoOf<AnsiString>(), TypeInfoOf<UnicodeString>(), TypeInfoWideString(),
        TypeInfoOf<TObject*>(), TypeInfoOf<TNotifyEvent>(), TypeInfoOf<TCloseQueryEvent>(),
        TypeInfoOf<TGetTextEvent>(), TypeInfoOf<TFontStyles>(), TypeInfoOf<TOperation>()})
    out.push_back(ShowType(t));
  const TTypeInfo* fs = TypeInfoOf<TFontStyle>();
  const TTypeInfo* b = TypeInfoOf<bool>();
  // Asks for a name in another case, an unknown name, and both bool names in mixed case, so the
  // line shows how names are matched and what a miss returns.
  out.push_back("GetEnumValue " + std::to_string(GetEnumValue(fs, "FSITALIC")) + " " +
                std::to_string(GetEnumValue(fs, "fsNone")) + " " +
                std::to_string(GetEnumValue(b, "true")) + " " + std::to_string(GetEnumValue(b, "FALSE")));
  out.push_back("GetEnumNameCount " + std::to_string(GetEnumNameCount(fs)) + " " +
                std::to_string(GetEnumNameCount(b)));
  ExpectOracleLines("rtti/typedata.out", out);
}

// Type information is compared by address throughout, which works only while a type has a single
// object. Two C++ names of one type must therefore give the same pointer.
TEST(Rtti, TypeInfoIdentityAndDetails) {
  // One object per type, whoever asks.
  EXPECT_EQ(TypeInfoOf<Integer>(), TypeInfoOf<LongInt>());
  // A class is looked up through its pointer type, and gives the same object as the class itself.
  EXPECT_EQ(TypeInfoOf<TFoo*>(), TFoo::StaticClass()->TypeInfo());
  EXPECT_EQ(TypeInfoOf<TAlign>()->TypeData.BaseType, TypeInfoOf<TAlign>());
  // Both are a Double in C++, yet must stay apart so that a date property can be told from a
  // number.
  EXPECT_NE(TypeInfoTDateTime(), TypeInfoOf<Double>());

  // A value outside the enumeration, or a type that is none, gives an empty name and does not
  // raise. The last element is 5, so 6 is the first value past the end.
  EXPECT_EQ(GetEnumName(TypeInfoOf<TAlign>(), 6), "");
  EXPECT_EQ(GetEnumName(TypeInfoOf<TAlign>(), -1), "");
  EXPECT_EQ(GetEnumName(TypeInfoOf<Integer>(), 1), "");
  // The search by name answers -1 for a type without element names.
  EXPECT_EQ(GetEnumValue(TypeInfoOf<Integer>(), "1"), -1);

  const TTypeData* m = GetTypeData(TypeInfoOf<TGetTextEvent>());
  // Only the declared parameters are counted, not the object or the result. The check is an ASSERT
  // because the lines below index into the list.
  ASSERT_EQ(m->ParamList.size(), 3u);
  EXPECT_EQ(m->ParamList[1].ParamName, "S");
  EXPECT_EQ(m->ParamList[1].TypeName, "AnsiString");
  EXPECT_TRUE(m->ParamList[2].Flags.Contains(pfOut));
  EXPECT_EQ(m->ResultType, "AnsiString");
  // An empty result type is how a method without a result is told from a function.
  EXPECT_EQ(GetTypeData(TypeInfoOf<TNotifyEvent>())->ResultType, "");

  const TTypeData* c = GetTypeData(TypeInfoOf<TBar*>());
  EXPECT_EQ(c->ClassType, TBar::StaticClass());
  EXPECT_EQ(c->ParentInfo, TypeInfoOf<TFoo*>());
  EXPECT_EQ(c->UnitName, "Classes");  // inherited from TComponent's
  EXPECT_EQ(GetTypeData(TypeInfoOf<TObject*>())->PropCount, 0);

  TGUID guid{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The caller owns what NewInterfaceTypeInfo returns, unlike the shared objects of TypeInfoOf, so
  // both are deleted at the end: first the child, then the parent it points to.
  const TTypeInfo* unk = NewInterfaceTypeInfo("IUnknown", guid, nullptr, "System");
  const TTypeInfo* disp = NewInterfaceTypeInfo("IDispatch", TGUID{0x20400}, unk, "System");
  EXPECT_EQ(disp->Kind, tkInterface);
  EXPECT_EQ(disp->TypeData.ParentInfo, unk);
  EXPECT_EQ(unk->TypeData.GUID, guid);
  delete disp;
  delete unk;
}

TEST(Rtti, PropertiesAndAccessMatchThePlatform) {
  TLines o;
  // A TBar gives access to three levels at once: its own Extra, the properties of TFoo, and Name
  // and Tag from TComponent. The steps below share this object and build on each other's values,
  // so their order matters.
  auto* f = new TBar(nullptr);
  const TOwned<TBar> releaseF(f);
  const TTypeInfo* info = f->ClassType()->TypeInfo();
  std::vector<const TPropInfo*> list = GetPropList(f);
  o.Lines.push_back("count " + std::to_string(list.size()) + " " +
                    std::to_string(GetTypeData(info)->PropCount) + " parent " +
                    GetTypeData(info)->ParentInfo->Name);
  for (const TPropInfo* p : list)
    o.Lines.push_back(std::to_string(p->NameIndex) + " " + p->Name + ": " + p->PropType()->Name +
                      " " + KindName(p->PropType()->Kind) + " index=" + std::to_string(p->Index) +
                      " default=" + std::to_string(p->Default) + " read=" + B2S(p->IsReadable()) +
                      " write=" + B2S(p->IsWritable()) + " stored=" + B2S(IsStoredProp(f, p)));
  std::string sorted = "sorted integers";
  // The kinds in braces filter the list and the last argument asks for it sorted by name.
  for (const TPropInfo* p : GetPropList(info, {tkInteger, tkInt64}, true)) sorted += " " + p->Name;
  o.Lines.push_back(sorted);

  // Tries both answers of IsCountStored, which is false at 7 only.
  f->FCount = 7;
  o.Put("IsStoredProp Count (7)", B2S(IsStoredProp(f, "Count")));
  f->FCount = 8;
  o.Put("IsStoredProp Count (8)", B2S(IsStoredProp(f, "Count")));
  o.Put("IsPublishedProp caption", B2S(IsPublishedProp(f, "caption")));
  o.Put("IsPublishedProp Nope", B2S(IsPublishedProp(f, "Nope")));
  o.Put("IsPublishedProp TBar EXTRA", B2S(IsPublishedProp(TBar::StaticClass(), "EXTRA")));
  o.Put("IsPublishedProp TFoo Extra", B2S(IsPublishedProp(TFoo::StaticClass(), "Extra")));
  o.Put("PropIsType Align tkEnumeration", B2S(PropIsType(f, "Align", tkEnumeration)));
  o.Put("PropIsType Align tkInteger", B2S(PropIsType(f, "Align", tkInteger)));
  o.Put("PropType Styles", KindName(PropType(f, "Styles")));
  o.Try("PropType Nope", [&] { PropType(f, "Nope"); });
  o.Put("GetPropInfo Nope", B2S(GetPropInfo(f, "Nope") != nullptr));
  // With a set of kinds given, a property of another kind counts as not found.
  o.Put("GetPropInfo Caption [tkInteger]", B2S(GetPropInfo(f, "Caption", {tkInteger}) != nullptr));
  o.Put("GetPropInfo Caption [tkAString]", B2S(GetPropInfo(f, "Caption", {tkAString}) != nullptr));
  // strings
  SetStrProp(f, "caption", "Hi");
  o.Put("GetStrProp Caption", GetStrProp(f, "Caption"));
  SetStrProp(f, "U", "Уни");
  o.Put("GetStrProp U", GetStrProp(f, "U"));
  o.Put("GetStrProp Count", GetStrProp(f, "Count"));
  // Count is no string property. Printing the field shows what such a write leaves in it, where it
  // held 8 before.
  SetStrProp(f, "Count", "x");
  o.Put("SetStrProp Count then Count", std::to_string(f->FCount));
  o.Try("GetStrProp Nope", [&] { GetStrProp(f, "Nope"); });
  o.Try("SetStrProp Nope", [&] { SetStrProp(f, "Nope", "x"); });
  // ordinals
  o.Try("GetOrdProp Nope", [&] { GetOrdProp(f, "Nope"); });
  o.Try("SetOrdProp Nope", [&] { SetOrdProp(f, "Nope", 1); });
  SetOrdProp(f, "Count", 42);
  o.Put("GetOrdProp Count", std::to_string(GetOrdProp(f, "Count")));
  SetOrdProp(f, "Align", 3);
  o.Put("GetOrdProp Align", std::to_string(GetOrdProp(f, "Align")));
  o.Put("GetEnumProp Align", GetEnumProp(f, "Align"));
  SetEnumProp(f, "Align", "alclient");
  o.Put("SetEnumProp alclient", GetEnumProp(f, "Align"));
  o.Try("SetEnumProp alFoo", [&] { SetEnumProp(f, "Align", "alFoo"); });
  o.Try("SetEnumProp Count 5", [&] { SetEnumProp(f, "Count", "5"); });
  SetOrdProp(f, "Flag", 1);
  o.Put("GetEnumProp Flag", GetEnumProp(f, "Flag"));
  SetEnumProp(f, "Flag", "FALSE");
  o.Put("GetOrdProp Flag", std::to_string(GetOrdProp(f, "Flag")));
  SetOrdProp(f, "Ch", 65);
  o.Put("GetOrdProp Ch", std::to_string(GetOrdProp(f, "Ch")) + " " + std::string(1, f->FCh));
  // 233 lies above 127 and would be -23 in a signed char, so the line shows whether characters are
  // read back as unsigned.
  SetOrdProp(f, "Ch", 233);
  o.Put("GetOrdProp Ch 233", std::to_string(GetOrdProp(f, "Ch")));
  SetOrdProp(f, "W", 0x416);
  o.Put("GetOrdProp W", std::to_string(GetOrdProp(f, "W")));
  // 300 does not fit a Byte; its low eight bits are 44.
  SetOrdProp(f, "B", 300);
  o.Put("SetOrdProp B 300", std::to_string(GetOrdProp(f, "B")));
  // The bits of -1 are 4294967295 in a Cardinal. The property and the field are both printed, as a
  // signed reading of the property would differ from the field.
  SetOrdProp(f, "Card", -1);
  o.Put("SetOrdProp Card -1", std::to_string(GetOrdProp(f, "Card")) + " " + std::to_string(f->FCard));
  SetOrdProp(f, "Card", 3000000000);
  o.Put("SetOrdProp Card 3000000000",
        std::to_string(GetOrdProp(f, "Card")) + " " + std::to_string(f->FCard));
  SetOrdProp(f, "Big", (Int64(1) << 40) + 5);
  o.Put("GetOrdProp Big", std::to_string(GetOrdProp(f, "Big")) + " " + std::to_string(GetInt64Prop(f, "Big")));
  // Wider than the 32-bit field: the low 32 bits of 2^33 + 9 are 9.
  SetInt64Prop(f, "Count", (Int64(1) << 33) + 9);
  o.Put("SetInt64Prop Count 2^33+9", std::to_string(GetInt64Prop(f, "Count")));
  SetInt64Prop(f, "Count", -5);
  o.Put("SetInt64Prop Count -5", std::to_string(GetInt64Prop(f, "Count")));
  // In 64 bits -1 has the same pattern as 18446744073709551615, so the signed read and the
  // unsigned field print differently.
  SetInt64Prop(f, "Q", -1);
  o.Put("SetInt64Prop Q -1", std::to_string(GetInt64Prop(f, "Q")) + " " + std::to_string(f->FQ));
  o.Try("SetOrdProp RO", [&] { SetOrdProp(f, "RO", 5); });
  o.Try("GetOrdProp WO", [&] { GetOrdProp(f, "WO"); });
  SetOrdProp(f, "WO", 5);
  o.Put("SetOrdProp WO", std::to_string(f->FWO));
  // Goes through SetItem and GetItem with index 2, so the property and the field differ by 200.
  SetOrdProp(f, "Item2", 5);
  o.Put("GetOrdProp Item2", std::to_string(GetOrdProp(f, "Item2")) + " " + std::to_string(f->FItems[2]));
  // As an ordinal, an object property is the object's address, and 0 stands for nil.
  SetOrdProp(f, "Link", ObjectToAddress(f));
  o.Put("SetOrdProp Link self", B2S(f->FLink == f) + " " + B2S(GetOrdProp(f, "Link") == ObjectToAddress(f)));
  SetOrdProp(f, "Link", 0);
  o.Put("SetOrdProp Link 0", B2S(f->FLink == nullptr));
  // sets
  SetOrdProp(f, "Styles", 5);
  o.Put("GetSetProp Styles 5", GetSetProp(f, "Styles") + " " + GetSetProp(f, "Styles", true) + " " +
                                   std::to_string(GetOrdProp(f, "Styles")));
  SetSetProp(f, "Styles", "[fsItalic, fsStrikeOut]");
  o.Put("SetSetProp [fsItalic, fsStrikeOut]",
        GetSetProp(f, "Styles") + " " + std::to_string(GetOrdProp(f, "Styles")));
  SetSetProp(f, "Styles", "");
  o.Put("SetSetProp empty", GetSetProp(f, "Styles") + "|" + GetSetProp(f, "Styles", true));
  // The second name is unknown. The next line prints the set again to show whether the valid
  // fsBold was applied before the error; the set was empty until here.
  o.Try("SetSetProp [fsBold,fsNope]", [&] { SetSetProp(f, "Styles", "[fsBold,fsNope]"); });
  o.Put("Styles after error", GetSetProp(f, "Styles"));
  o.Put("SetToString 15", SetToString(GetPropInfo(f, "Styles"), 15, false));
  o.Put("SetToString 15 brackets", SetToString(GetPropInfo(f, "Styles"), 15, true));
  o.Put("SetToString 0 brackets", SetToString(GetPropInfo(f, "Styles"), 0, true));
  o.Put("StringToSet fsUnderline", std::to_string(StringToSet(GetPropInfo(f, "Styles"), "fsUnderline")));
  // floats
  SetFloatProp(f, "Ratio", 2.5);
  o.Put("GetFloatProp Ratio", FloatToStr(GetFloatProp(f, "Ratio")));
  // Currency keeps four decimals, and these values tell rounding from cutting: 1.23456 is 1.2346
  // rounded but 1.2345 cut, and 0.00006 is 0.0001 or 0.
  for (auto [text, value] : {std::pair{"1.23456", 1.23456}, {"0.00006", 0.00006},
                             {"0.00016", 0.00016}, {"-2.5", -2.5}}) {
    SetFloatProp(f, "Cur", value);
    o.Put(std::string("SetFloatProp Cur ") + text, FloatToStr(GetFloatProp(f, "Cur")));
  }
  // 0.1 has no exact form in a Single, so the value read back is the nearest Single and not the
  // Double that was written.
  SetFloatProp(f, "Sgl", 0.1);
  o.Put("SetFloatProp Sgl 0.1", FloatToStr(GetFloatProp(f, "Sgl")));
  SetFloatProp(f, "Date", 45000.5);
  o.Put("GetFloatProp Date", FloatToStr(GetFloatProp(f, "Date")));
  // objects
  SetObjectProp(f, "Link", f);
  o.Put("SetObjectProp Link", B2S(GetObjectProp(f, "Link") == f));
  // The label is the oracle's text and must stay, although the class asked for is TCollection.
  // What counts is a class that the linked object does not descend from.
  o.Put("GetObjectProp Link TStrings", B2S(GetObjectProp(f, "Link", TCollection::StaticClass()) == nullptr));
  o.Put("GetObjectProp Link TComponent", B2S(GetObjectProp(f, "Link", TComponent::StaticClass()) == f));
  o.Put("GetObjectPropClass Link", GetObjectPropClass(f, "Link")->ClassName);
  SetObjectProp(f, "Link", nullptr);
  o.Put("SetObjectProp Link nil", B2S(f->FLink == nullptr));
  // methods
  TNotifyEvent e = MakeMethod<&TFoo::Changed>(f);
  SetMethodProp(f, "OnChange", e);
  TMethod m = GetMethodProp(f, "OnChange");
  // Changed belongs to TFoo, so the data half of the method must be the object's address as a
  // TFoo.
  o.Put("GetMethodProp OnChange", B2S(m == TMethod(e) && m.Data == static_cast<TFoo*>(f)));
  SetMethodProp(f, "OnChange", TMethod{});
  o.Put("SetMethodProp nil", B2S(!Assigned(f->FOnChange)));
  // inherited
  SetStrProp(f, "Name", "Foo1");
  o.Put("GetStrProp Name", f->Name());
  SetInt64Prop(f, "Tag", -7);
  o.Put("GetInt64Prop Tag", std::to_string(GetInt64Prop(f, "Tag")));
  // Both numbers come from FRO, so RO shows the 11 written through Extra.
  SetOrdProp(f, "Extra", 11);
  o.Put("GetOrdProp Extra", std::to_string(GetOrdProp(f, "Extra")) + " " + std::to_string(GetOrdProp(f, "RO")));
  ExpectOracleLines("rtti/props.out", o.Lines);
}

TEST(Rtti, PropertiesAsVariantsMatchThePlatform) {
  TLines o;
  auto* f = new TValues(nullptr);
  const TOwned<TValues> releaseF(f);
  // Prints the variant's type next to its value, so that a 5 held in the wrong type does not pass
  // for the right one.
  auto show = [](const Variant& V) { return VarToStr(V) + " (" + VarTypeAsText(VarType(V)) + ")"; };
  // Reads one property and records either the value or the exception, so each call adds exactly
  // one line and the list stays in step with the oracle.
  auto get = [&](const char* AName, bool APrefer) {
    std::string what = std::string("GetPropValue ") + AName + " " + B2S(APrefer) + " =";
    try {
      o.Lines.push_back(what + " " + show(GetPropValue(f, AName, APrefer)));
    } catch (const RaisedException& e) {
      o.Lines.push_back(what + " ! " + e.Object()->ClassName() + ": " + e.Object()->Message());
    }
  };
  // Reads the property back after the write, so the line shows the converted value and not merely
  // that the write went through. An exception from either step is recorded in its place.
  auto set = [&](const char* AName, const Variant& AValue) {
    std::string what = std::string("SetPropValue ") + AName + " " + show(AValue) + " =";
    try {
      SetPropValue(f, AName, AValue);
      o.Lines.push_back(what + " " + show(GetPropValue(f, AName, true)));
    } catch (const RaisedException& e) {
      o.Lines.push_back(what + " ! " + e.Object()->ClassName() + ": " + e.Object()->Message());
    }
  };
  f->FStyles = {fsBold, fsUnderline};
  f->FAlign = alRight;
  f->FFlag = true;
  f->FCount = 5;
  f->FCap = "x";
  f->FCh = 'q';
  f->FW = 0x416;
  f->FRatio = 0.25;
  f->FV = Variant::Null();
  // Above 2147483647, so it would turn negative if read as a signed 32-bit number. FQ and FB below
  // test the same at 64 and 8 bits.
  f->FCard = 4000000000u;
  f->FBig = -(Int64(1) << 40);
  f->FQ = ~QWord(0);
  f->FCur = Currency{125000};
  f->FSgl = 0.5;
  f->FU = u"Юникод";
  f->FDate = 45000.25;
  f->FB = 200;
  f->FSm = -3;
  // Sets, enumerations and bool have both a text and a number form, so they are read with each
  // preference.
  for (const char* name : {"Styles", "Align", "Flag"}) {
    get(name, true);
    get(name, false);
  }
  for (const char* name : {"Count", "Cap", "Ch", "W", "Ratio", "V", "Card", "Big", "Q", "Cur", "Sgl",
                           "U", "Date", "B", "Sm", "Link", "OnChange", "WO", "Nope"})
    get(name, true);
  // An unassigned variant is not the same as the Null read above, so V is read again.
  f->FV = Variant();
  get("V", true);
  f->FStyles = {};
  get("Styles", true);
  const Int64 big = Int64(1) << 40;
  // The rows run in order on one object, and a value written stays for the rows after it. The
  // casts matter: ShortInt(5) and SmallInt(256) decide the variant's type, which is printed in the
  // line. The pair 2.5 and 3.5 for Count tells rounding to even (2 and 4) from rounding up (3 and
  // 4).
  const std::vector<std::pair<const char*, Variant>> sets = {
      {"Styles", "[fsItalic]"}, {"Styles", "fsBold,fsItalic"}, {"Styles", ShortInt(5)}, {"Styles", "5"},
      {"Styles", "fsNope"}, {"Align", "alTop"}, {"Align", "ALLEFT"}, {"Align", ShortInt(3)},
      {"Align", "3"}, {"Align", 2.6}, {"Align", ShortInt(99)}, {"Align", ShortInt(-1)},
      {"Align", true}, {"Flag", true}, {"Flag", false}, {"Flag", "True"}, {"Flag", "false"},
      {"Flag", ShortInt(1)}, {"Flag", ShortInt(0)}, {"Flag", "yes"}, {"Flag", "1"},
      {"Flag", ShortInt(5)}, {"Flag", ShortInt(-1)}, {"Count", "17"}, {"Count", 3.7},
      {"Count", 2.5}, {"Count", 3.5}, {"Count", "abc"}, {"Count", " 12"}, {"Count", "$10"},
      {"Count", Variant::Null()}, {"Count", Variant()}, {"Count", true}, {"Count", big},
      {"Count", -2147483648.0}, {"B", Byte(255)}, {"B", SmallInt(256)}, {"B", ShortInt(-1)},
      {"Sm", SmallInt(-32768)}, {"Sm", Word(40000)}, {"Card", 4294967295.0}, {"Card", ShortInt(5)},
      {"Card", ShortInt(-1)}, {"Big", "123456789012"}, {"Big", 1.5E15}, {"Big", "x"},
      {"Q", "18446744073709551615"}, {"Q", ShortInt(7)}, {"Cap", ShortInt(12)}, {"Cap", 1.5},
      {"Cap", true}, {"Cap", Variant::Null()}, {"Cap", Variant()}, {"U", "Ёж"}, {"U", ShortInt(3)},
      {"Ch", "Z"}, {"Ch", ShortInt(66)}, {"Ch", SmallInt(300)}, {"W", SmallInt(1046)}, {"W", "Ж"},
      {"Ratio", "1.5"}, {"Ratio", ShortInt(3)}, {"Ratio", "x"}, {"Ratio", true},
      {"Ratio", Variant::Null()}, {"Cur", 1.23456}, {"Cur", "2.5"}, {"Sgl", 0.1}, {"Date", 45000.5},
      {"Date", "2023-01-01"}, {"V", 3.5}, {"V", "str"}, {"V", Variant::Null()},
      {"Link", ShortInt(0)}, {"Link", Variant::Null()}, {"OnChange", Variant::Null()},
      {"Nope", ShortInt(1)}};
  for (const auto& [name, value] : sets) set(name, value);
  SetVariantProp(f, "V", Variant(ShortInt(7)));
  o.Lines.push_back("GetVariantProp V = " + show(GetVariantProp(f, "V")));
  SetVariantProp(f, "V", "text");
  o.Lines.push_back("GetVariantProp V = " + show(GetVariantProp(f, "V")));
  ExpectOracleLines("rtti/propvalue.out", o.Lines);
}

TEST(Rtti, SetTextMatchesThePlatform) {
  TLines o;
  const TTypeInfo* t = TypeInfoOf<TFontStyles>();
  // Varies one thing at a time: brackets missing on one side, doubled or misplaced, blanks and
  // tabs, other separators, empty names, repeated names and numbers. Each text gives one line,
  // with the bits or the exception.
  for (const char* s :
       {"", "[]", "fsBold", "[fsBold]", " [ FSBOLD , fsItalic ] ", "[fsBold", "fsBold]",
        "[fsBold;fsItalic]", "[fsBold,,fsItalic]", "[fsBold fsItalic]", "[fsBold, fsItalic]",
        "fsBold,fsItalic,fsBold", "[1]", "[fsNope]", "[,]", ",", "[ ]", "  ", "[[fsBold]]",
        "fsBold fsItalic", "fsbold,", ",fsItalic", "[fsItalic]x", "x[fsItalic]", "[fsItalic] ",
        "\t[fsItalic]", "fsBold\t,fsItalic", "[fsBold]]", "fs Bold", "fsBold[fsItalic",
        "],fsStrikeOut[", "[fsItalic,fsUnderline,fsStrikeOut,fsBold]"}) {
    std::string what = std::string("\"") + s + "\" =";
    try {
      o.Lines.push_back(what + " " + std::to_string(StringToSet(t, s)));
    } catch (const RaisedException& e) {
      o.Lines.push_back(what + " ! " + e.Object()->ClassName() + ": " + e.Object()->Message());
    }
  }
  // Four elements make 16 sets, so 0 to 15 covers each of them, without and with brackets.
  for (int i = 0; i <= 15; ++i)
    o.Lines.push_back(std::to_string(i) + " = " + SetToString(t, i, false) + " " + SetToString(t, i, true));
  ExpectOracleLines("rtti/settext.out", o.Lines);
}

// Using an accessor on a property of another kind must raise, since reading the field as the wrong
// type would give meaningless data.
TEST(Rtti, MismatchedAccessRaisesInsteadOfReadingBlindly) {
  auto* f = new TFoo(nullptr);
  const TOwned<TFoo> releaseF(f);
  auto* plain = new TPlain();
  const TOwned<TPlain> releasePlain(plain);
  const std::string wrongKind = "Invalid property type for \"";
  ExpectRaise<EPropertyError>([&] { GetOrdProp(f, "Caption"); }, wrongKind + "Caption\"");
  ExpectRaise<EPropertyError>([&] { SetOrdProp(f, "Ratio", 1); });
  ExpectRaise<EPropertyError>([&] { GetOrdProp(f, "OnChange"); });
  ExpectRaise<EPropertyError>([&] { GetFloatProp(f, "Count"); }, wrongKind + "Count\"");
  ExpectRaise<EPropertyError>([&] { SetFloatProp(f, "Caption", 1); });
  ExpectRaise<EPropertyError>([&] { GetObjectProp(f, "Count"); });
  ExpectRaise<EPropertyError>([&] { SetObjectProp(f, "Count", f); });
  ExpectRaise<EPropertyError>([&] { GetMethodProp(f, "Count"); });
  ExpectRaise<EPropertyError>([&] { SetMethodProp(f, "Link", TMethod{}); });
  ExpectRaise<EPropertyError>([&] { GetSetProp(f, "Count"); });
  ExpectRaise<EPropertyError>([&] { SetSetProp(f, "Align", "[]"); });
  ExpectRaise<EPropertyError>([&] { GetEnumProp(f, "Count"); });
  ExpectRaise<EPropertyError>([&] { GetObjectPropClass(f, "Count"); });
  ExpectRaise<EPropertyError>([&] { SetToString(TypeInfoOf<Integer>(), 1); });
  ExpectRaise<EPropertyError>([&] { GetVariantProp(f, "Count"); });
  ExpectRaise<EPropertyError>([&] { SetVariantProp(f, "Caption", Variant(1)); });

  // Values a C++ enumeration or bool cannot hold are refused; set bits past
  // the last element are dropped.
  ExpectRaise<ERangeError>([&] { SetOrdProp(f, "Align", 6); }, "Range error");
  ExpectRaise<ERangeError>([&] { SetOrdProp(f, "Align", -1); });
  ExpectRaise<ERangeError>([&] { SetOrdProp(f, "Flag", 2); });
  EXPECT_EQ(f->FAlign, alNone);
  // 0xFF has eight bits but the set only four elements, so 0xF remains.
  SetOrdProp(f, "Styles", 0xFF);
  EXPECT_EQ(f->FStyles.Bits(), 0xFu);

  // Object properties take live objects of the property's class only.
  ExpectRaise<EAccessViolation>([&] { SetOrdProp(f, "Link", 0x1234); });
  // This address does belong to a live object, but TPlain is no TComponent, so the failure is a
  // cast error and not an access violation.
  ExpectRaise<EInvalidCast>([&] { SetOrdProp(f, "Link", ObjectToAddress(plain)); });
  ExpectRaise<EInvalidCast>([&] { SetObjectProp(f, "Link", plain); },
                            "Invalid type cast: TPlain is not TComponent");
  EXPECT_EQ(f->FLink, nullptr);

  // A property of one class used on an object of another, and nil objects.
  const TPropInfo* count = GetPropInfo(f, "Count");
  // The property belongs to TFoo. Applied to a TPlain it would reach for a field that object does
  // not have, so the object's class has to be checked first.
  ExpectRaise<EInvalidCast>([&] { GetOrdProp(plain, count); });
  ExpectRaise<EAccessViolation>([&] { GetOrdProp(nullptr, count); });
  ExpectRaise<EAccessViolation>([&] { GetOrdProp(f, static_cast<const TPropInfo*>(nullptr)); });
  ExpectRaise<EAccessViolation>([&] { GetStrProp(nullptr, "Caption"); });
  // Looking up a property on nil answers nullptr, whereas reading or writing through nil raises.
  // The cast selects the overload that takes an object.
  EXPECT_EQ(GetPropInfo(static_cast<TObject*>(nullptr), "Caption"), nullptr);

  // Currency is a 64-bit integer scaled by 10000 and ends near 9.22E14, far below 1E20.
  ExpectRaise<EConvertError>([&] { SetFloatProp(f, "Cur", 1e20); });
}

TEST(Rtti, ClassPropertiesResolveLazilyAndRepublishInPlace) {
  // Next has the declaring class's own type.
  const TPropInfo* next = GetPropInfo(TNode::StaticClass(), "next");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->PropType(), TNode::StaticClass()->TypeInfo());
  EXPECT_EQ(GetTypeData(next->PropType())->ClassType, TNode::StaticClass());

  std::vector<const TPropInfo*> leaf = GetPropList(TLeaf::StaticClass());
  // Two inherited and two published properties make three entries, not four, because Align is
  // replaced. It keeps position 1 even though TLeaf publishes Weight before it.
  ASSERT_EQ(leaf.size(), 3u);
  EXPECT_EQ(leaf[0]->Name, "Next");
  EXPECT_EQ(leaf[1]->Name, "Align");
  EXPECT_EQ(leaf[1]->Default, alClient);
  EXPECT_EQ(leaf[1]->NameIndex, 1);
  EXPECT_EQ(leaf[2]->Name, "Weight");
  // The parent's entry must not change when a descendant publishes the property again.
  EXPECT_EQ(GetPropInfo(TNode::StaticClass(), "Align")->Default, alTop);
  EXPECT_EQ(GetTypeData(TLeaf::StaticClass()->TypeInfo())->PropCount, 3);

  auto* a = new TLeaf();
  const TOwned<TLeaf> releaseA(a);
  auto* b = new TNode();
  const TOwned<TNode> releaseB(b);
  SetObjectProp(a, "Next", b);
  EXPECT_EQ(a->FNext, b);
  SetEnumProp(a, "Align", "alRight");  // the republished property reaches the same field
  EXPECT_EQ(a->FAlign, alRight);
  EXPECT_EQ(GetPropList(TPlain::StaticClass()).size(), 0u);
  EXPECT_EQ(GetTypeData(TPlain::StaticClass()->TypeInfo())->ParentInfo, TPersistent::StaticClass()->TypeInfo());
}

TEST(Rtti, SortedAndFilteredPropertyLists) {
  const TTypeInfo* info = TFoo::StaticClass()->TypeInfo();
  std::vector<std::string> names;
  for (const TPropInfo* p : GetPropList(info, {tkMethod})) names.push_back(p->Name);
  EXPECT_EQ(names, std::vector<std::string>{"OnChange"});
  names.clear();
  for (const TPropInfo* p : GetPropList(info, tkProperties - tkMethods, true)) names.push_back(p->Name);
  // TFoo publishes 21 properties; without OnChange and with Name and Tag from TComponent that
  // makes 22. It is an ASSERT because front() and back() need a list that is not empty.
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(names.front(), "Align");
  EXPECT_EQ(names.back(), "WO");
}

namespace {
class IGreeter {
  // Takes the name, the parent's type information (nullptr for a root) and the GUID by which
  // Supports finds the interface. Each interface needs a GUID of its own; these two differ in the
  // first number.
  VP_INTERFACE(IGreeter, nullptr, {0x0B1E5A10, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}})
 public:
  virtual ~IGreeter() = default;
  virtual AnsiString Greet() = 0;
};

class ILoudGreeter : public IGreeter {
  VP_INTERFACE(ILoudGreeter, IGreeter::InterfaceType(), {0x0B1E5A11, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}})
};

// Names only ILoudGreeter as implemented. IGreeter has to be found through the parent link of the
// interface's type information.
class TGreeter : public TObject, public ILoudGreeter {
  VP_CLASS(TGreeter, TObject)
  VP_IMPLEMENTS(TGreeter, ILoudGreeter)
 public:
  TGreeter() = default;
  AnsiString Greet() override { return "hello"; }
};
VP_IMPLEMENT_CLASS(TGreeter)

class THolder : public TPersistent {
  VP_CLASS(THolder, TPersistent)
 public:
  THolder() = default;
  static void Publish(TPublisher& P) { P.Field("Greeter", &THolder::FGreeter); }
  // A plain pointer that does not own the object, so whoever sets it must keep the greeter alive
  // while it is in use.
  IGreeter* FGreeter = nullptr;
};
VP_IMPLEMENT_CLASS_PUBLISHED(THolder)
}  // namespace

TEST(Rtti, InterfacePropertiesHoldTheImplementingObject) {
  const TTypeInfo* info = IGreeter::InterfaceType();
  EXPECT_EQ(info->Kind, tkInterface);
  EXPECT_EQ(info->Name, "IGreeter");
  EXPECT_EQ(GetTypeData(ILoudGreeter::InterfaceType())->ParentInfo, info);
  auto* holder = new THolder();
  const TOwned<THolder> releaseHolder(holder);
  auto* greeter = new TGreeter();
  const TOwned<TGreeter> releaseGreeter(greeter);
  auto* plain = new THolder();
  const TOwned<THolder> releasePlain(plain);
  EXPECT_TRUE(Supports(greeter, GetTypeData(info)->GUID));
  EXPECT_TRUE(Supports(greeter, GetTypeData(ILoudGreeter::InterfaceType())->GUID));
  EXPECT_FALSE(Supports(plain, GetTypeData(info)->GUID));
  // A nil object supports nothing and does not raise.
  EXPECT_FALSE(Supports(nullptr, GetTypeData(info)->GUID));
  EXPECT_TRUE(ClassSupports(TGreeter::StaticClass(), GetTypeData(info)->GUID));
  EXPECT_FALSE(ClassSupports(THolder::StaticClass(), GetTypeData(info)->GUID));

  const TPropInfo* p = GetPropInfo(holder, "Greeter");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PropType(), info);
  // The caller passes the object, while the field holds its IGreeter part. The two can have
  // different addresses under multiple inheritance, so the pointer must be converted; the call to
  // Greet() below shows that it was.
  SetInterfaceProp(holder, p, greeter);
  EXPECT_EQ(holder->FGreeter->Greet(), "hello");
  // Reading converts back and gives the implementing object itself, not the interface pointer.
  EXPECT_EQ(GetInterfaceProp(holder, p), greeter);
  try {
    // THolder does not implement IGreeter, so this must raise EInvalidCast; reaching the next line
    // fails the test.
    SetInterfaceProp(holder, p, plain);
    FAIL() << "an object without the interface was stored";
  } catch (const RaisedException& e) {
    EXPECT_STREQ(e.Object()->ClassName(), "EInvalidCast");
  }
  // The refused write must leave the earlier greeter in place.
  EXPECT_EQ(GetInterfaceProp(holder, p), greeter);
  // Storing nil skips the interface check and empties the field, which also means that the holder
  // no longer points to the greeter when both are released.
  SetInterfaceProp(holder, p, nullptr);
  EXPECT_EQ(GetInterfaceProp(holder, p), nullptr);
}
