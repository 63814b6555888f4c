#include <gtest/gtest.h>

#include <string>

#include "platform/dbexpr/exprlists.h"

namespace {

struct TItem : TObject {
  TItem(int AKey, char AName) : Key(AKey), Name(AName) { ++Alive; }
  ~TItem() override { --Alive; }
  int Key;
  char Name;
  static inline int Alive = 0;
};

class TItemList : public TSortedCollection {
 public:
  Integer CompareKeys(const void* A, const void* B) override {
    return *static_cast<const int*>(A) - *static_cast<const int*>(B);
  }
  const void* KeyOfItem(void* AItem) override { return &static_cast<TItem*>(AItem)->Key; }
};

std::string Names(TList* AList) {
  std::string s;
  for (Integer i = 0; i < AList->Count(); ++i) s += static_cast<TItem*>(AList->Items(i))->Name;
  return s;
}

}  // namespace

TEST(SortedCollection, FindKeyAndEqualKeys) {
  auto* list = new TItemList();
  Integer index = -1;
  int key = 5;
  EXPECT_FALSE(list->FindKey(&key, index));
  EXPECT_EQ(index, 0);
  list->AddSorted(new TItem(5, 'A'));
  list->AddSorted(new TItem(5, 'B'));
  list->AddSorted(new TItem(5, 'C'));
  list->AddSorted(new TItem(1, 'x'));
  list->AddSorted(new TItem(9, 'z'));
  EXPECT_EQ(Names(list), "xCBAz");  // equal keys lie in reverse order of adding
  EXPECT_TRUE(list->FindKey(&key, index));
  EXPECT_EQ(index, 1);
  key = 6;
  EXPECT_FALSE(list->FindKey(&key, index));
  EXPECT_EQ(index, 4);
  auto* second = static_cast<TItem*>(list->Items(2));
  EXPECT_EQ(list->IndexOfItem(second), 2);
  TItem stranger(5, '?');
  EXPECT_EQ(list->IndexOfItem(&stranger), -1);
  // Copying restores the order of adding.
  auto* copy = new TItemList();
  copy->AddRange(list, 1, 3);
  EXPECT_EQ(Names(copy), "ABC");
  copy->SetCount(0);  // the items belong to the first list
  copy->Free();
  auto* replacement = new TItem(5, 'R');
  auto* replaced = static_cast<TItem*>(list->Items(1));
  list->ReplaceOrAdd(replacement);
  EXPECT_EQ(Names(list), "xRBAz");
  delete replaced;  // taken out, not disposed of
  list->Discard(replacement);
  EXPECT_EQ(Names(list), "xBAz");
  list->Free();
  EXPECT_EQ(TItem::Alive, 1);  // only the stack item
}

TEST(SortedCollection, NoOwnerListKeepsItems) {
  auto* list = new TNoOwnerCollection();
  TItem item(1, 'a');
  list->Add(&item);
  list->DisposeAll();
  EXPECT_EQ(list->Count(), 0);
  list->Free();
  EXPECT_EQ(item.Name, 'a');
}

TEST(NumberText, DigitsAndPadding) {
  char buf[32];
  EXPECT_EQ(WriteDigits(-907, buf), 3);
  EXPECT_EQ(std::string(buf, 3), "907");
  EXPECT_EQ(WriteDigits(0, buf), 1);
  EXPECT_EQ(buf[0], '0');
  EXPECT_EQ(WriteDigits64(INT64_MIN, buf), 19);
  EXPECT_EQ(std::string(buf, 19), "9223372036854775808");
  struct Case {
    Int64 Value;
    Integer Width;
    char Pad;
    const char* Text;
  } cases[] = {
      {123456, 3, ' ', "456"},   {42, 5, '0', "00042"},   {-42, 5, '0', "-0042"},
      {-42, 5, ' ', "  -42"},    {-5, 3, '0', "-05"},     {-12345, 5, ' ', "-2345"},
      {-7, 1, ' ', "-"},         {0, 3, ' ', "  0"},      {7, 1, ' ', "7"},
      {INT64_MIN, 20, ' ', "-9223372036854775808"},       {5, 24, '0', "000000000000000000000005"},
  };
  for (const Case& c : cases) {
    std::string out(c.Width, '#');
    WriteNumberPadded64(c.Value, c.Width, out.data(), c.Pad);
    EXPECT_EQ(out, c.Text) << c.Value;
  }
  std::string untouched = "##";
  WriteNumberPadded(5, 0, untouched.data(), ' ');
  EXPECT_EQ(untouched, "##");
}
