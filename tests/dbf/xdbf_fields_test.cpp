#include <gtest/gtest.h>

#include <functional>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_fields.h"

namespace {

std::string RaisedText(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const RaisedException& e) {
    return std::string(e.Object()->ClassName()) + ": " + e.Object()->Message();
  }
  return "";
}

struct TDefsGuard {
  explicit TDefsGuard(Byte ALevel) : Defs(new TDbfFieldDefs()) { Defs->DbfVersion = ALevel; }
  ~TDefsGuard() { Defs->Free(); }
  TDbfFieldDefs* Defs;
};

}  // namespace

TEST(DbfFieldDefs, FieldTypesPickNativeTypesAndSizes) {
  struct Case {
    Byte Level;
    TFieldType Type;
    char Native;
    Integer Size, Precision;
  } cases[] = {
      {xBaseIV, ftString, 'C', 30, 0},    {xBaseIV, ftInteger, 'N', 9, 0},
      {xBaseVII, ftInteger, 'I', 4, 0},   {xBaseIV, ftSmallint, 'N', 4, 0},
      {xBaseIV, ftLargeint, 'N', 18, 0},  {xBaseIV, ftFloat, 'N', 18, 8},
      {xFoxPro, ftCurrency, 'Y', 8, 4},   {xFoxPro, ftBCD, 'Y', 8, 4},
      {xBaseIV, ftDate, 'D', 8, 0},       {xBaseVII, ftDateTime, '@', 8, 0},
      {xFoxPro, ftDateTime, 'T', 8, 0},   {xBaseIII, ftDateTime, 'D', 8, 0},
      {xBaseVII, ftAutoInc, '+', 4, 0},   {xBaseIV, ftMemo, 'M', 10, 0},
      {xFoxPro, ftMemo, 'M', 4, 0},       {xBaseIV, ftBoolean, 'L', 1, 0},
      {xBaseIV, ftBlob, 'B', 10, 0},      {xBaseIV, ftDBaseOle, 'G', 10, 0},
  };
  for (const Case& c : cases) {
    TDefsGuard g(c.Level);
    TDbfFieldDef* d = g.Defs->Add("F", c.Type);
    EXPECT_EQ(d->NativeFieldType(), c.Native) << int(c.Type) << " level " << int(c.Level);
    EXPECT_EQ(d->Size(), c.Size) << int(c.Type);
    EXPECT_EQ(d->Precision(), c.Precision) << int(c.Type);
  }
}

TEST(DbfFieldDefs, UnsupportedTypesRaise) {
  for (Byte level : {xBaseIII, xBaseIV}) {
    TDefsGuard g(level);
    EXPECT_EQ(RaisedText([&] { g.Defs->Add("PRICE", ftCurrency); }),
              "EDbfError: Cannot create field \"PRICE\", VCL field type 7 not supported by DBF.");
    EXPECT_EQ(g.Defs->Items(0)->NativeFieldType(), '\0');
    EXPECT_EQ(g.Defs->Items(0)->FieldType(), ftCurrency);
  }
  // Auto-increment fields exist from dBase VII on.
  for (Byte level : {xBaseIII, xBaseIV, xFoxPro}) {
    TDefsGuard g(level);
    EXPECT_EQ(RaisedText([&] { g.Defs->Add("ID", ftAutoInc); }),
              "EDbfError: Cannot create field \"ID\", VCL field type E not supported by DBF.");
  }
  TDefsGuard g(xBaseIV);
  EXPECT_EQ(RaisedText([&] { g.Defs->Add("T", ftTime); }),
            "EDbfError: Cannot create field \"T\", VCL field type A not supported by DBF.");
}

TEST(DbfFieldDefs, NativeTypesAndLimits) {
  TDefsGuard g(xBaseIV);
  TDbfFieldDef* d = g.Defs->AddFieldDef();
  d->SetNativeFieldType('n');
  EXPECT_EQ(d->NativeFieldType(), 'N');
  d->SetSize(25);
  EXPECT_EQ(d->Size(), 20);
  d->SetSize(5);
  d->SetPrecision(4);
  EXPECT_EQ(d->Precision(), 3);
  struct Case {
    Integer Size;
    TFieldType Type;
  } numbers[] = {{10, ftLargeint}, {9, ftInteger}, {4, ftSmallint}};
  for (const Case& c : numbers) {
    TDbfFieldDef* n = g.Defs->AddFieldDef();
    n->SetSize(c.Size);
    n->SetNativeFieldType('N');
    EXPECT_EQ(n->FieldType(), c.Type) << c.Size;
  }
  TDbfFieldDef* memo = g.Defs->AddFieldDef();
  memo->SetSize(4);
  memo->SetNativeFieldType('M');
  EXPECT_EQ(memo->Size(), 10);
  TDbfFieldDef* unknown = g.Defs->AddFieldDef();
  unknown->SetNativeFieldType('V');
  EXPECT_EQ(unknown->NativeFieldType(), '\0');
  EXPECT_EQ(unknown->FieldType(), ftUnknown);

  TDefsGuard fox(xFoxPro);
  for (auto [given, kept] : {std::pair{10, 10}, {8, 4}, {4, 4}}) {
    TDbfFieldDef* m = fox.Defs->AddFieldDef();
    m->SetSize(given);
    m->SetNativeFieldType('M');
    EXPECT_EQ(m->Size(), kept) << given;
  }
  TDbfFieldDef* b = fox.Defs->AddFieldDef();
  b->SetNativeFieldType('B');
  EXPECT_EQ(b->FieldType(), ftFloat);
  EXPECT_FALSE(b->IsBlob());
  TDbfFieldDef* autoinc = fox.Defs->AddFieldDef();
  autoinc->SetNativeFieldType('+');
  EXPECT_EQ(autoinc->FieldType(), ftAutoInc);
  TDbfFieldDef* wide = fox.Defs->Add("C", ftString, 300);
  EXPECT_EQ(wide->Size(), 300);
  EXPECT_EQ(g.Defs->Add("C", ftString, 300)->Size(), 255);
}

TEST(DbfFieldDefs, AssignCopiesBuffersAndPosition) {
  TDefsGuard src(xBaseVII);
  src.Defs->Add("A", ftString, 5);
  TDbfFieldDef* s = src.Defs->Add("B", ftInteger);
  s->AllocBuffers();
  s->DefaultBuf()[0] = 1;
  s->MinBuf()[1] = 2;
  s->MaxBuf()[3] = 3;
  s->HasDefault = s->HasMax = true;
  s->Offset = 6;
  s->AutoInc = 17;
  TDefsGuard dst(xBaseVII);
  TDbfFieldDef* d = dst.Defs->AddFieldDef();
  d->Assign(s);
  EXPECT_EQ(d->FieldName(), "B");
  EXPECT_EQ(d->NativeFieldType(), 'I');
  EXPECT_EQ(d->CopyFrom, 1);
  EXPECT_EQ(d->AllocSize(), 4);
  EXPECT_EQ(d->DefaultBuf()[0], 1);
  EXPECT_EQ(d->MinBuf()[1], 2);
  EXPECT_EQ(d->MaxBuf()[3], 3);
  EXPECT_TRUE(d->HasDefault);
  EXPECT_FALSE(d->HasMin);
  EXPECT_EQ(d->Offset, 6);
  EXPECT_EQ(d->AutoInc, 17);
  EXPECT_EQ(d->DisplayName(), "B");

  TDbfFieldDef* p = dst.Defs->AddFieldDef();
  p->AssignFieldDefValues("AMOUNT", ftFloat, 0, 0, true);
  EXPECT_EQ(p->NativeFieldType(), 'N');
  EXPECT_EQ(p->Size(), 18);
  EXPECT_EQ(p->Precision(), 8);
  EXPECT_TRUE(p->Required());
  EXPECT_EQ(p->CopyFrom, -1);
}
