/*
 * Exercises the shared helpers of the core: the owning object list, the code page conversions and
 * the change of a variant array into format arguments. List tests use TProbe, whose destructor
 * writes to a log, so the order of destruction and the items left out of it can be compared as
 * plain numbers. The conversion tests change global choices that outlive a test and have to be put
 * back. The argument tests build their input with ArrayOf, whose last element plays the trailing
 * slot that is not converted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/vpUtils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/variants.h"

namespace {

// Records the order in which items die; an item may look at its list.
class TProbe : public TObject {
  VP_CLASS(TProbe, TObject)
 public:
  TProbe(int AId, std::vector<int>* ALog, TObjectList* AList = nullptr) : FId(AId), FLog(ALog), FList(AList) {}
  // Logs the id, then 100 plus the items still listed, which keeps counts apart from the small
  // ids. The first of three items to die logs 1 and 102, so it has already left the list when its
  // destructor runs.
  ~TProbe() override {
    FLog->push_back(FId);
    if (FList) FLog->push_back(100 + FList->Count());
  }

 private:
  int FId;
  // Not owned; the vector must outlive the probe, so the tests declare it before creating the
  // list.
  std::vector<int>* FLog;
  TObjectList* FList;
};
VP_IMPLEMENT_CLASS(TProbe)

}  // namespace

TEST(CoreObjectList, ClearFreesFrontToBack) {
  std::vector<int> log;
  auto* list = new TObjectList();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(list->Add(new TProbe(i, &log, list)), i - 1);
  list->Clear();
  // Each item sees the later ones still in the list.
  EXPECT_EQ(log, (std::vector<int>{1, 102, 2, 101, 3, 100}));
  EXPECT_EQ(list->Count(), 0);
  list->Free();
}

TEST(CoreObjectList, DeleteHandsTheItemBack) {
  std::vector<int> log;
  // Taken before the list and probes exist, so the final comparison covers all four objects.
  std::size_t before = LiveObjectCount();
  auto* list = new TObjectList();
  // No list is passed to the probes here, so the log holds ids alone.
  auto* kept = new TProbe(2, &log);
  list->Add(new TProbe(1, &log));
  list->Add(kept);
  list->Add(new TProbe(3, &log));
  // Takes the item out without destroying it; from here on the test owns it and has to free it.
  list->Delete(1);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Items(1)->ClassType(), TProbe::StaticClass());
  list->Free();  // destruction clears
  // 2 is missing because the deleted item no longer belonged to the list when it was freed.
  EXPECT_EQ(log, (std::vector<int>{1, 3}));
  EXPECT_TRUE(IsLiveObject(kept));
  kept->Free();
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(CoreObjectList, IndexOutsideTheListRaises) {
  auto* list = new TObjectList();
  list->Add(new TObjectList());
  // The list holds one item, so 0 is the sole valid index and 1 is the first one past the end.
  for (Integer index : {-1, 1, 5}) {
    try {
      list->Items(index);
      // Reached just when Items returns instead of raising.
      ADD_FAILURE() << index;
    } catch (const RaisedException& e) {
      EXPECT_TRUE(e.Object()->Is<EListError>());
      EXPECT_EQ(e.Object()->Message(), "List index (" + std::to_string(index) + ") out of bounds");
    }
    EXPECT_THROW(list->Delete(index), RaisedException);
  }
  list->Free();
}

// A member inserted before one of these shifts its ordinal and fails here. The conversion test
// below also relies on 9 lying beyond af1258.
TEST(CodePageChoice, EnumerationOrdinals) {
  EXPECT_EQ(slPPlus, 0);
  EXPECT_EQ(slPascal, 1);
  EXPECT_EQ(af1250, 0);
  EXPECT_EQ(af1258, 8);
  EXPECT_EQ(df437, 0);
  EXPECT_EQ(df866, 3);
  EXPECT_EQ(df874, 4);
  EXPECT_EQ(btInt, 0);
  EXPECT_EQ(btPointerProc, 16);
}

TEST(CodePageChoice, ConversionsFollowTheCurrentChoice) {
  // ASSERT stops the test before it changes anything if the choices are not the defaults that the
  // first expectations depend on.
  ASSERT_EQ(CurrentAnsiFunction, af1251);  // the defaults
  ASSERT_EQ(CurrentDosFunction, df866);
  EXPECT_EQ(ConvertAnsiToUTF8("\xC0"), "А");
  EXPECT_EQ(ConvertDOSToUTF8("\x80"), "А");
  // The same letter has a different byte in each code page, DF in 1251 and 9F in 866, while the
  // ASCII z stays as it is.
  EXPECT_EQ(ConvertUTF8ToAnsi("Яz"), "\xDFz");
  EXPECT_EQ(ConvertUTF8ToDOS("Яz"), "\x9Fz");
  CurrentAnsiFunction = af1252;
  CurrentDosFunction = df437;
  EXPECT_EQ(ConvertAnsiToUTF8("\xC0"), "À");
  EXPECT_EQ(ConvertDOSToUTF8("\x80"), "Ç");
  // Code page 1252 has no Cyrillic letters, so the character becomes a question mark.
  EXPECT_EQ(ConvertUTF8ToAnsi("Я"), "?");
  // A value outside the enumeration leaves the text unchanged.
  CurrentAnsiFunction = static_cast<TvpAnsiFunction>(9);
  CurrentDosFunction = static_cast<TvpDOSFunction>(200);
  EXPECT_EQ(ConvertAnsiToUTF8("\xC0"), "\xC0");
  EXPECT_EQ(ConvertUTF8ToAnsi("Я"), "Я");
  EXPECT_EQ(ConvertDOSToUTF8("\x80"), "\x80");
  EXPECT_EQ(ConvertUTF8ToDOS("Я"), "Я");
  // Other tests in the same process see these variables. The checks since the first change are
  // EXPECT, which carries on after a failure, so the restore is still reached.
  CurrentAnsiFunction = af1251;
  CurrentDosFunction = df866;
}

namespace {

// Builds a variant array with the bounds ALow to ALow + size - 1: four values from 0 give 0 .. 3,
// three values from 1 give 1 .. 3.
Variant ArrayOf(std::initializer_list<Variant> AValues, Integer ALow = 0) {
  Integer high = ALow + static_cast<Integer>(AValues.size()) - 1;
  Variant a = VarArrayCreate({ALow, high}, varVariant);
  Integer i = ALow;
  for (const Variant& v : AValues) a.PutElement(i++, v);
  return a;
}

}  // namespace

TEST(ConstArray, TheSlotAtTheHighBoundIsNotConverted) {
  // Three arguments and the trailing slot of a host-call parameter array.
  Variant params = ArrayOf({1, "two", 3.5, "slot"});
  TConstArray a;
  VarArrayToConstArray(params, a);
  // The bounds are 0 .. 3, and the entries come from the indexes 0 to 2.
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].VInt, 1);
  EXPECT_EQ(a[1].VString, "two");
  EXPECT_EQ(a[2].VExtended, 3.5);
  FreeConstArray(a);
  EXPECT_TRUE(a.empty());
  // High bound -1 means no elements at all, and 0 means the slot alone; neither yields an
  // argument.
  for (Integer high : {-1, 0}) {
    VarArrayToConstArray(VarArrayCreate({0, high}, varVariant), a);
    EXPECT_TRUE(a.empty()) << high;
  }
}

TEST(ConstArray, EntryKindsByElementType) {
  const struct {
    Variant Value;
    TVarRecType Kind;
    Int64 Int;
  } cases[] = {
      {Variant(static_cast<short>(-7)), vtInt64, -7},
      {Variant(123456), vtInt64, 123456},
      {Variant(static_cast<signed char>(-8)), vtInt64, -8},
      {Variant(static_cast<unsigned char>(200)), vtInt64, 200},
      {Variant(static_cast<unsigned short>(60000)), vtInt64, 60000},
      {Variant(4000000000u), vtInt64, 4000000000},
      {Variant(5LL), vtInt64, 5},  // an object address travels like this
      {Variant(true), vtBoolean, 1},
      {Variant(2.5), vtExtended, 0},
      {Variant(Currency{12500}), vtCurrency, 12500},
      {Variant(Currency{INT64_MAX}), vtCurrency, INT64_MAX},  // exact, as Format prints it
      {Variant(Currency{INT64_MIN}), vtCurrency, INT64_MIN},
      {Variant::FromDate(45000.25), vtExtended, 0},
      {Variant("текст"), vtAnsiString, 0},
      {Variant(UnicodeString(u"широкий")), vtAnsiString, 0},
      {Variant::FromUString(u"юникод"), vtUnicodeString, 0},
      {Variant(), vtVariant, 0},
      {Variant::Null(), vtVariant, 0},
      {Variant::FromError(3), vtInteger, 0},
      {ArrayOf({1, 2}), vtInteger, 0},
  };
  for (const auto& c : cases) {
    TConstArray a;
    // The empty variant fills the trailing slot, so the value under test is the one converted.
    VarArrayToConstArray(ArrayOf({c.Value, Variant()}), a);
    ASSERT_EQ(a.size(), 1u);
    const TVarRec& e = a[0];
    EXPECT_EQ(e.VType, c.Kind) << VarType(c.Value);
    switch (e.VType) {
      case vtExtended:
        EXPECT_EQ(e.VExtended, c.Value.AsDouble());
        break;
      case vtAnsiString:
        EXPECT_EQ(e.VString, c.Value.AsString());
        break;
      case vtUnicodeString:
        EXPECT_EQ(e.VUnicode, u"юникод");
        break;
      case vtVariant:  // Empty and Null become a null argument
        ASSERT_TRUE(e.VVariant);
        EXPECT_TRUE(e.VVariant->IsNull());
        break;
      default:
        // A currency is compared as its raw integer, which counts ten-thousandths: 12500 is 1.25.
        // Errors and nested arrays arrive as the integer 0.
        EXPECT_EQ(e.VInt, c.Int) << VarType(c.Value);
    }
  }
}

TEST(ConstArray, ACurrencyIsFormattedExactly) {
  TConstArray a;
  VarArrayToConstArray(ArrayOf({Variant(Currency{INT64_MAX}), Variant(Currency{INT64_MIN}), Variant()}), a);
  // Doubles of this size lie 0.125 apart, so a detour through floating point would lose the last
  // decimals.
  EXPECT_EQ(Format("%.4f %.4f", a), "922337203685477.5807 -922337203685477.5808");
}

TEST(ConstArray, NoArrayOrBadBoundsRaise) {
  // Starts with one entry so that a failed call which cleared or resized the result would be
  // noticed.
  TConstArray a = {TVarRec(1)};
  EXPECT_THROW(VarArrayToConstArray(Variant(5), a), RaisedException);
  // Index 0 lies outside an array with bounds 1 .. 3.
  EXPECT_THROW(VarArrayToConstArray(ArrayOf({1, 2, 3}, 1), a), RaisedException);
  EXPECT_EQ(a.size(), 1u);  // left as it was
}
