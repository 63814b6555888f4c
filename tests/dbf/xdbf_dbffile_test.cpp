#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_messages.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"
#include "platform/rtl/dateutils.h"

namespace {

const std::vector<TFieldSpec> CommonFields = {
    {"NAME", 'C', 20}, {"PRICE", 'N', 10, 2}, {"BORN", 'D'}, {"FLAG", 'L'}, {"NOTES", 'M'}};

std::vector<TFieldSpec> With(std::vector<TFieldSpec> AMore) {
  std::vector<TFieldSpec> all = CommonFields;
  all.insert(all.end(), AMore.begin(), AMore.end());
  return all;
}

// One expected descriptor: name, type, length, decimals, FoxPro offset.
struct TExpected {
  const char* Name;
  char Type;
  int Size;
  int Decimals;
};

// The header the layout tables give for a new table with these fields.
std::string ExpectedHeader(Byte ALevel, Byte AVersion, Byte ALangId, const std::string& ADriver,
                           const std::vector<TExpected>& AFields) {
  const bool vii = ALevel == xBaseVII;
  const int fixed = vii ? DbfHeader::FixedSize7 : DbfHeader::FixedSize;
  const int desc = vii ? Dbf7Descriptor::Size : DbfDescriptor::Size;
  int recordSize = 1;
  for (const TExpected& f : AFields) recordSize += f.Size;
  int headerSize = fixed + desc * static_cast<int>(AFields.size()) + 1 +
                   (ALevel == xFoxPro ? DbfHeader::FoxProBacklinkSize : 0);
  std::string h(static_cast<std::size_t>(headerSize), '\0');
  h[DbfHeader::Version] = static_cast<char>(AVersion);
  PutLE16(&h[DbfHeader::HeaderSize], static_cast<Word>(headerSize));
  PutLE16(&h[DbfHeader::RecordSize], static_cast<Word>(recordSize));
  if (vii)
    std::copy(ADriver.begin(), ADriver.end(), &h[DbfHeader::LanguageName]);
  else
    h[DbfHeader::LanguageId] = static_cast<char>(ALangId);
  int offset = 1;
  for (std::size_t i = 0; i < AFields.size(); ++i) {
    const TExpected& f = AFields[i];
    char* d = &h[fixed + desc * i];
    std::memcpy(d, f.Name, std::strlen(f.Name));
    if (vii) {
      d[Dbf7Descriptor::Type] = f.Type;
      d[Dbf7Descriptor::Length] = static_cast<char>(f.Size);
      d[Dbf7Descriptor::Decimals] = static_cast<char>(f.Decimals);
      if (f.Type == '+') d[Dbf7Descriptor::NextAutoInc] = 1;  // the first number handed out
    } else {
      d[DbfDescriptor::Type] = f.Type;
      if (ALevel == xFoxPro) PutLE32(d + DbfDescriptor::FoxProOffset, static_cast<DWord>(offset));
      d[DbfDescriptor::Length] = static_cast<char>(f.Size & 0xFF);
      d[DbfDescriptor::Decimals] = static_cast<char>(ALevel == xFoxPro && f.Type == 'C' ? f.Size >> 8 : f.Decimals);
    }
    offset += f.Size;
  }
  h[fixed + desc * AFields.size()] = DbfHeader::Terminator;
  return h;
}

}  // namespace

TEST(DbfTableFile, CreatedStructureIsByteExact) {
  struct Level {
    Byte Code;
    std::vector<TFieldSpec> Fields;
    Byte Version, LangId;
    std::string Driver, MemoExt, MemoHeader;
    std::vector<TExpected> Expected;
  };
  const std::vector<TExpected> common = {
      {"NAME", 'C', 20, 0}, {"PRICE", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"FLAG", 'L', 1, 0}};
  auto expect = [&](std::vector<TExpected> AMore) {
    std::vector<TExpected> all = common;
    all.insert(all.end(), AMore.begin(), AMore.end());
    return all;
  };
  // Memo headers: next free block 1, version byte, block length 512.
  std::string dbt3(MemoHeaderSize, '\0'), dbt(MemoHeaderSize, '\0'), fpt(MemoHeaderSize, '\0');
  PutLE32(&dbt3[DbtHeader::NextFreeBlock], 1);
  dbt3[DbtHeader::Version] = DbtHeader::Dbase3Version;
  PutLE16(&dbt3[DbtHeader::BlockLength], 512);
  PutLE32(&dbt[DbtHeader::NextFreeBlock], 1);
  PutLE16(&dbt[DbtHeader::BlockLength], 512);
  PutBE32(&fpt[FptHeader::NextFreeBlock], 1);
  PutBE16(&fpt[FptHeader::BlockLength], 512);
  std::vector<Level> levels = {
      {xBaseIII, CommonFields, 0x83, 0, "", ".dbt", dbt3, expect({{"NOTES", 'M', 10, 0}})},
      {xBaseIV, With({{"RATE", 'F', 12, 3}}), 0x8B, 201, "", ".dbt", dbt,
       expect({{"NOTES", 'M', 10, 0}, {"RATE", 'F', 12, 3}})},
      {xBaseVII, With({{"ID", '+'}, {"QTY", 'I'}, {"STAMP", '@'}, {"RATIO", 'O'}}), 0x8C, 0,
       "DB1251RU0", ".dbt", dbt,
       expect({{"NOTES", 'M', 10, 0}, {"ID", '+', 4, 0}, {"QTY", 'I', 4, 0}, {"STAMP", '@', 8, 0},
               {"RATIO", 'O', 8, 0}})},
      {xFoxPro, With({{"AMOUNT", 'Y'}, {"STAMP", 'T'}, {"RATE", 'B'}, {"QTY", 'I'}, {"LONG", 'C', 300}}),
       0x30, 201, "", ".fpt", fpt,
       expect({{"NOTES", 'M', 4, 0}, {"AMOUNT", 'Y', 8, 4}, {"STAMP", 'T', 8, 0}, {"RATE", 'B', 8, 0},
               {"QTY", 'I', 4, 0}, {"LONG", 'C', 300, 0}})},
  };
  for (const Level& level : levels) {
    SCOPED_TRACE(int(level.Code));
    TTempDir dir;
    std::string name = dir.File("t.dbf");
    CreateTable(name, level.Code, level.Fields);
    std::string expected = ExpectedHeader(level.Code, level.Version, level.LangId, level.Driver,
                                          level.Expected);
    std::string bytes = ReadFileBytes(name);
    ASSERT_EQ(bytes.size(), expected.size() + 1);
    EXPECT_EQ(bytes.back(), '\x1A');  // end of the (empty) data
    TDateTime today = Date();
    Word y, m, d;
    DecodeDate(today, y, m, d);
    EXPECT_EQ(Byte(bytes[DbfHeader::UpdateDate]), y - 1900);
    EXPECT_EQ(Byte(bytes[DbfHeader::UpdateDate + 1]), m);
    EXPECT_EQ(Byte(bytes[DbfHeader::UpdateDate + 2]), d);
    std::fill_n(&bytes[DbfHeader::UpdateDate], 3, '\0');
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(Byte(bytes[i]), Byte(expected[i])) << "header byte " << i;
    EXPECT_EQ(ReadFileBytes(dir.File("t" + level.MemoExt)), level.MemoHeader);

    // One record: the end marker moves behind it.
    TDbfFile* table = OpenTableFile(name, pmExclusiveOpen);
    std::vector<Byte> record(table->RecordSize());
    table->InitRecord(record.data());
    EXPECT_EQ(table->Insert(record.data()), 1);
    table->Free();
    bytes = ReadFileBytes(name);
    ASSERT_EQ(bytes.size(), expected.size() + record.size() + 1);
    EXPECT_EQ(GetLE32(&bytes[DbfHeader::RecordCount]), 1u);
    EXPECT_EQ(bytes.back(), '\x1A');
  }
}

TEST(DbfTableFile, HeaderSizesOfTwoFields) {
  TTempDir dir;
  CreateTable(dir.File("a.dbf"), xBaseVII, {{"A", 'C', 5}, {"B", 'I'}});
  CreateTable(dir.File("b.dbf"), xFoxPro, {{"A", 'C', 5}, {"B", 'I'}});
  EXPECT_EQ(GetLE16(ReadFileBytes(dir.File("a.dbf")).data() + DbfHeader::HeaderSize), 165);
  EXPECT_EQ(GetLE16(ReadFileBytes(dir.File("b.dbf")).data() + DbfHeader::HeaderSize), 360);
  // A FoxPro text field of 300 keeps its length in two bytes.
  TTempDir dir2;
  CreateTable(dir2.File("c.dbf"), xFoxPro, {{"LONG", 'C', 300}});
  std::string bytes = ReadFileBytes(dir2.File("c.dbf"));
  EXPECT_EQ(Byte(bytes[DbfHeader::FixedSize + DbfDescriptor::Length]), 44);
  EXPECT_EQ(Byte(bytes[DbfHeader::FixedSize + DbfDescriptor::Decimals]), 1);
  TDbfFile* t = OpenTableFile(dir2.File("c.dbf"), pmReadOnly);
  EXPECT_EQ(t->FieldDefs()->Items(0)->Size(), 300);
  t->Free();
}

TEST(DbfTableFile, CreationRefusesWhatTheLevelCannotHold) {
  TTempDir dir;
  for (Byte level : {xBaseIII, xBaseIV, xFoxPro}) {
    EXPECT_EQ(Raised([&] { CreateTable(dir.File("x.dbf"), level, {{"ID", '+'}}); }),
              "EDbfError: Cannot create field \"ID\", VCL field type E not supported by DBF.");
  }
  EXPECT_EQ(Raised([&] { CreateTable(dir.File("x.dbf"), xBaseVII, {{"ID", '+'}}); }), "");
}

TEST(DbfTableFile, NewTablesCarryTheirCodePage) {
  TTempDir dir;
  struct Case {
    Byte Level, LangId;
    Integer CodePage;
  } cases[] = {{xBaseIV, 0, 1251}, {xFoxPro, 0, 1251}, {xBaseIV, 38, 866},
               {xFoxPro, 101, 866}, {xBaseVII, 0, 1251}, {xBaseVII, 38, 866}, {xBaseIII, 38, 1251}};
  for (const Case& c : cases) {
    CreateTable(dir.File("cp.dbf"), c.Level, {{"A", 'C', 5}}, c.LangId);
    TDbfFile* t = OpenTableFile(dir.File("cp.dbf"), pmSharedOpen);
    EXPECT_EQ(t->UseCodePage, c.CodePage) << int(c.Level) << " " << int(c.LangId);
    t->Free();
  }
  DbfGlobals().SetDefaultCreateCodePage(866);
  CreateTable(dir.File("cp.dbf"), xBaseIV, {{"A", 'C', 5}});
  TDbfFile* t = OpenTableFile(dir.File("cp.dbf"), pmReadOnly);
  EXPECT_EQ(t->FileLangId, 38);
  EXPECT_EQ(t->UseCodePage, 866);
  t->Free();
  DbfGlobals().SetDefaultCreateCodePage(1251);
}

TEST(DbfTableFile, OpenRepairsTheHeaderOnlyWhenWritable) {
  TTempDir dir;
  std::string name = dir.File("r.dbf");
  std::string rec = " abc";
  // dBase IV without memo fields but with the memo bit, claiming 5 records.
  std::string image = MakeDbfImage(0x8B, 201, {{"A", 'C', 3}}, {rec, rec}, false, -1, -1, 5);
  WriteFileBytes(name, image);
  TDbfFile* ro = OpenTableFile(name, pmReadOnly);
  EXPECT_EQ(ro->DbfVersion, xBaseIV);
  EXPECT_EQ(ro->RecordCount(), 2);  // what the file holds
  ro->Free();
  EXPECT_EQ(ReadFileBytes(name), image);  // nothing written

  // Shared: under the header lock no append is under way (an append writes
  // its record before the count), so the count falls to what the file holds.
  TDbfFile* shared = OpenTableFile(name, pmSharedOpen);
  shared->Free();
  std::string bytes = ReadFileBytes(name);
  EXPECT_EQ(Byte(bytes[DbfHeader::Version]), 0x0B);
  EXPECT_EQ(GetLE32(&bytes[DbfHeader::RecordCount]), 2u);
  EXPECT_EQ(bytes.size(), image.size());  // no empty records, the end marker where it was
  Word y, m, d;
  DecodeDate(Date(), y, m, d);
  EXPECT_EQ(Byte(bytes[DbfHeader::UpdateDate]), y - 1900);

  WriteFileBytes(name, image);
  TDbfFile* exclusive = OpenTableFile(name, pmExclusiveOpen);
  exclusive->Free();
  EXPECT_EQ(GetLE32(ReadFileBytes(name).data() + DbfHeader::RecordCount), 2u);

  // A count lower than the file holds is raised in shared mode too.
  WriteFileBytes(name, MakeDbfImage(0x03, 201, {{"A", 'C', 3}}, {rec, rec, rec}, false, -1, -1, 1));
  OpenTableFile(name, pmSharedOpen)->Free();
  EXPECT_EQ(GetLE32(ReadFileBytes(name).data() + DbfHeader::RecordCount), 3u);
}

// A stored record length beyond the fields (padding another writer left)
// does not match the descriptors: the open refuses the table, so no pack or
// read copies past the fields.
TEST(DbfTableFile, RecordsLongerThanTheirFieldsAreRefused) {
  TTempDir dir;
  std::string name = dir.File("p.dbf");
  WriteFileBytes(name, MakeDbfImage(0x03, 0, {{"A", 'C', 3}}, {" abcPADDING", "*xyzPADDING", " defPADDING"}, false,
                                    -1, 11));
  for (TPagedFileMode mode : {pmExclusiveOpen, pmReadOnly})
    EXPECT_EQ(Raised([&] { OpenTableFile(name, mode)->Free(); }), "EDbfError: Invalid DBF file.") << int(mode);
}

TEST(DbfTableFile, LevelsFromVersionBytes) {
  TTempDir dir;
  std::string name = dir.File("v.dbf");
  struct Case {
    Byte Version, LangId, Level;
  } cases[] = {{0x03, 0, xBaseIII}, {0x03, 38, xBaseIV}, {0x83, 0, xBaseIII}, {0x8B, 201, xBaseIV},
               {0xF5, 201, xFoxPro}, {0x30, 201, xFoxPro}, {0x31, 0, xFoxPro}, {0x02, 0, xFoxPro}};
  for (const Case& c : cases) {
    WriteFileBytes(name, MakeDbfImage(c.Version, c.LangId, {{"A", 'C', 3}}, {}, c.Level == xFoxPro));
    TDbfFile* t = OpenTableFile(name, pmReadOnly);
    EXPECT_EQ(t->DbfVersion, c.Level) << int(c.Version);
    t->Free();
  }
  for (Byte version : {0x00, 0x01, 0x06, 0x07, 0x32}) {
    WriteFileBytes(name, MakeDbfImage(version, 0, {{"A", 'C', 3}}, {}));
    if (version == 0x32) continue;  // 0x32 & 7 is 2: FoxPro
    EXPECT_EQ(Raised([&] { OpenTableFile(name, pmReadOnly)->Free(); }), "EDbfError: Invalid DBF file.")
        << int(version);
  }
}

TEST(DbfTableFile, DriverNamesGiveCodePages) {
  TTempDir dir;
  std::string name = dir.File("d7.dbf");
  CreateTable(name, xBaseVII, {{"A", 'C', 3}});
  struct Case {
    const char* Driver;
    Integer CodePage;
  } cases[] = {{"DBWINUS0", 1251}, {"DB866RU0", 866}, {"DB1251RU0", 1251},
               {"DB437US0", 437},  {"FOXDEWIN", 1251}, {"FOXDE437", 437}, {"XYZ", 1251}, {"", 1251}};
  DbfGlobals().DefaultOpenCodePage = 1251;
  for (const Case& c : cases) {
    std::string bytes = ReadFileBytes(name);
    const auto name7 = bytes.begin() + DbfHeader::LanguageName;
    std::fill(name7, name7 + DbfHeader::LanguageNameSize, '\0');
    std::memcpy(&*name7, c.Driver, std::strlen(c.Driver));
    WriteFileBytes(name, bytes);
    TDbfFile* t = OpenTableFile(name, pmReadOnly);
    EXPECT_EQ(t->UseCodePage, c.CodePage) << c.Driver;
    EXPECT_EQ(t->GetLanguageStr(), c.Driver);
    t->Free();
  }
}

TEST(DbfTableFile, DamagedHeadersAreRefused) {
  TTempDir dir;
  std::string name = dir.File("bad.dbf");
  const std::string invalid = "EDbfError: Invalid DBF file.";
  struct Case {
    const char* What;
    std::string Image;
  } cases[] = {
      {"field larger than the record", MakeDbfImage(0x03, 0, {{"A", 'C', 30}}, {}, false, -1, 10)},
      {"second field past the record", MakeDbfImage(0x03, 0, {{"A", 'C', 5}, {"B", 'N', 5}}, {}, false, -1, 8)},
      {"integer of 5 bytes", MakeDbfImage(0xF5, 0, {{"I", 'I', 5}}, {}, true)},
      {"currency of 4 bytes", MakeDbfImage(0x30, 0, {{"Y", 'Y', 4}}, {}, true)},
      {"double of 10 bytes", MakeDbfImage(0x30, 0, {{"B", 'B', 10}}, {}, true)},
      {"date-time of 4 bytes", MakeDbfImage(0x30, 0, {{"T", 'T', 4}}, {}, true)},
      {"number of 30 digits", MakeDbfImage(0x03, 0, {{"N", 'N', 30}}, {})},
      {"logical of 2 bytes", MakeDbfImage(0x03, 0, {{"L", 'L', 2}}, {})},
      {"unknown type", MakeDbfImage(0x03, 0, {{"V", 'V', 5}}, {})},
      {"empty name", MakeDbfImage(0x03, 0, {{"", 'C', 5}}, {})},
      {"header below its fixed part", MakeDbfImage(0x03, 0, {{"A", 'C', 5}}, {}, false, 20)},
      {"header one byte past the terminator", MakeDbfImage(0x03, 0, {{"A", 'C', 5}}, {}, false, 66)},
      {"header ending on the terminator", MakeDbfImage(0x03, 0, {{"A", 'C', 5}}, {}, false, 64)},
      {"backlink area below FoxPro", MakeDbfImage(0x03, 0, {{"A", 'C', 5}}, {}, true)},
      {"FoxPro backlink area one byte short", MakeDbfImage(0x30, 0, {{"A", 'C', 5}}, {}, false, 65 + 262)},
      {"no fields", MakeDbfImage(0x03, 0, {}, {}, false, -1, 1)},
      {"record longer than its fields", MakeDbfImage(0x03, 0, {{"A", 'C', 5}}, {}, false, -1, 7)},
      {"header and record sizes 0", MakeDbfImage(0x03, 0, {}, {}, false, 0, 0)},
      {"record size 0", MakeDbfImage(0x03, 0, {{"A", 'C', 5}}, {}, false, -1, 0)},
      {"null flags too short",
       MakeDbfImage(0x30, 0,
                    {{"A", 'C', 1, 0, 2}, {"B", 'C', 1, 0, 2}, {"C", 'C', 1, 0, 2}, {"D", 'C', 1, 0, 2},
                     {"E", 'C', 1, 0, 2}, {"F", 'C', 1, 0, 2}, {"G", 'C', 1, 0, 2}, {"H", 'C', 1, 0, 2},
                     {"I", 'C', 1, 0, 2}, {"_NULLFLAGS", '0', 1}},
                    {}, true)},
  };
  for (const Case& c : cases) {
    WriteFileBytes(name, c.Image);
    EXPECT_EQ(Raised([&] { OpenTableFile(name, pmReadOnly)->Free(); }), invalid) << c.What;
  }
  // FoxPro headers come with and without Visual FoxPro's backlink area.
  for (bool backlink : {false, true}) {
    WriteFileBytes(name, MakeDbfImage(0xF5, 0, {{"A", 'C', 5}}, {" hello"}, backlink));
    TDbfFile* t = OpenTableFile(name, pmReadOnly);
    EXPECT_EQ(t->RecordCount(), 1) << backlink;
    t->Free();
  }
  // A zero-length or truncated file reads as a zero header: no level.
  WriteFileBytes(name, "");
  EXPECT_EQ(Raised([&] { OpenTableFile(name, pmReadOnly)->Free(); }), invalid);
  WriteFileBytes(name, MakeDbfImage(0x03, 0, {{"A", 'C', 5}}, {}).substr(0, 40));
  EXPECT_EQ(Raised([&] { OpenTableFile(name, pmReadOnly)->Free(); }), invalid);
}

TEST(DbfTableFile, DamagedStandardPropertiesAreRefused) {
  TTempDir dir;
  std::string name = dir.File("p7.dbf");
  CreateTable(name, xBaseVII, {{"A", 'C', 4}, {"B", 'I'}});
  std::string bytes = ReadFileBytes(name);
  namespace P = Dbf7Properties;
  const int hs = GetLE16(&bytes[DbfHeader::HeaderSize]);  // 165
  const int rs = GetLE16(&bytes[DbfHeader::RecordSize]);
  // A property block after the terminator: its header, one descriptor, 4
  // bytes of data.
  const int desc = P::HeaderSize, data = desc + P::DescriptorSize;
  std::string props(data + 4, '\0');
  PutLE16(&props[P::Count], 1);
  PutLE16(&props[P::Descriptors], desc);
  PutLE16(&props[desc + P::Field], 2);  // field B
  props[desc + P::Code] = P::Default;
  PutLE16(&props[desc + P::DataOffset], data);
  PutLE16(&props[desc + P::DataLength], 4);
  PutBE32(&props[data], 0x80000007u);  // 7 in the stored form
  std::string good = bytes.substr(0, hs) + props + bytes.substr(hs);
  PutLE16(&good[DbfHeader::HeaderSize], static_cast<Word>(hs + props.size()));
  WriteFileBytes(name, good);
  TDbfFile* t = OpenTableFile(name, pmReadOnly);
  TDbfFieldDef* b = t->FieldDefs()->Items(1);
  EXPECT_TRUE(b->HasDefault);
  std::vector<Byte> record(rs);
  t->InitRecord(record.data());
  Integer v = 0;
  EXPECT_TRUE(t->GetFieldData(1, ftInteger, record.data(), &v, sizeof v, false));
  EXPECT_EQ(v, 7);
  t->Free();
  // Bytes after the terminator too few for a property block.
  std::string padded = bytes.substr(0, hs) + std::string(10, '\0') + bytes.substr(hs);
  PutLE16(&padded[DbfHeader::HeaderSize], static_cast<Word>(hs + 10));
  WriteFileBytes(name, padded);
  EXPECT_EQ(Raised([&] { OpenTableFile(name, pmReadOnly)->Free(); }), "EDbfError: Invalid DBF file.");
  for (int field : {0, 1}) {
    std::string bad = good;
    if (field == 0)
      PutLE16(&bad[hs + desc + P::DataOffset], 60000);  // data outside the header
    else
      PutLE16(&bad[hs + P::Descriptors], 60000);  // descriptors outside the header
    WriteFileBytes(name, bad);
    EXPECT_EQ(Raised([&] { OpenTableFile(name, pmReadOnly)->Free(); }), "EDbfError: Invalid DBF file.");
  }
}

TEST(DbfRecordValues, BinaryForms) {
  TDbfFile* t7 = CreateMemoryTable(xBaseVII, {{"N", 'I'}, {"O", 'O'}, {"S", '@'}});
  std::vector<Byte> r(t7->RecordSize());
  t7->InitRecord(r.data());
  auto bytesOf = [&](TDbfFile* T, int AColumn) {
    TDbfFieldDef* d = T->FieldDefs()->Items(AColumn);
    return std::string(reinterpret_cast<char*>(r.data() + d->Offset), d->Size());
  };
  EXPECT_FALSE(t7->GetFieldData(0, ftInteger, r.data(), nullptr, 0, false));  // all zero: empty
  for (auto [value, stored] :
       {std::pair<Integer, std::string>{-1, "\x7F\xFF\xFF\xFF"}, {0, std::string("\x80\0\0\0", 4)}}) {
    Integer v = value;
    t7->SetFieldData(0, ftInteger, &v, r.data(), false);
    EXPECT_EQ(bytesOf(t7, 0), stored);
    Integer back = 99;
    EXPECT_TRUE(t7->GetFieldData(0, ftInteger, r.data(), &back, sizeof back, false));
    EXPECT_EQ(back, value);
  }
  for (auto [value, stored] : {std::pair{1.0, std::string("\xBF\xF0\0\0\0\0\0\0", 8)},
                               {-1.0, std::string("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8)}}) {
    t7->SetFieldData(1, ftFloat, &value, r.data(), false);
    EXPECT_EQ(bytesOf(t7, 1), stored);
    double back = 0;
    EXPECT_TRUE(t7->GetFieldData(1, ftFloat, r.data(), &back, sizeof back, false));
    EXPECT_EQ(back, value);
  }
  // "@": milliseconds of the time stamp, big-endian.
  TDateTime noon = EncodeDate(2000, 1, 1) + 0.5;
  t7->SetFieldData(2, ftDateTime, &noon, r.data(), false);
  double ms = std::bit_cast<double>(GetBE64(r.data() + t7->FieldDefs()->Items(2)->Offset));
  EXPECT_EQ(ms, DateTimeToMilliStamp(noon));
  TDateTime back = 0;
  EXPECT_TRUE(t7->GetFieldData(2, ftDateTime, r.data(), &back, sizeof back, false));
  EXPECT_EQ(back, noon);
  Integer day = 0;  // native form of a date: the time-stamp day
  EXPECT_TRUE(t7->GetFieldData(2, ftDate, r.data(), &day, sizeof day, true));
  EXPECT_EQ(day, 730120);
  t7->DateTimeHandling = dtDateTime;
  t7->SetFieldData(2, ftDateTime, &noon, r.data(), false);
  EXPECT_EQ(std::bit_cast<double>(GetBE64(r.data() + t7->FieldDefs()->Items(2)->Offset)), noon);
  t7->Free();

  TDbfFile* fox = CreateMemoryTable(xFoxPro, {{"Y", 'Y'}, {"T", 'T'}, {"B", 'B'}, {"I", 'I'}});
  r.assign(fox->RecordSize(), 0);
  fox->InitRecord(r.data());
  EXPECT_FALSE(fox->GetFieldData(1, ftDateTime, r.data(), nullptr, 0, false));  // blank "T"
  double zero = -1;
  EXPECT_TRUE(fox->GetFieldData(2, ftFloat, r.data(), &zero, sizeof zero, false));
  EXPECT_EQ(zero, 0.0);
  for (double amount : {12.3456, 300000.0, -7654.3211, 0.00005}) {
    fox->SetFieldData(0, ftCurrency, &amount, r.data(), false);
    double got = 0;
    fox->GetFieldData(0, ftCurrency, r.data(), &got, sizeof got, false);
    EXPECT_DOUBLE_EQ(got, std::round(amount * 10000) / 10000) << amount;
  }
  double amount = 12.3456;
  fox->SetFieldData(0, ftCurrency, &amount, r.data(), false);
  EXPECT_EQ(GetLE64(r.data() + 1), 123456u);  // rounded, not truncated
  Int64 bcd = -30000000001;
  fox->SetFieldData(0, ftBCD, &bcd, r.data(), false);
  Int64 bcdBack = 0;
  fox->GetFieldData(0, ftBCD, r.data(), &bcdBack, sizeof bcdBack, false);
  EXPECT_EQ(bcdBack, bcd);
  fox->SetFieldData(1, ftDateTime, &noon, r.data(), false);
  const Byte* stamp = r.data() + fox->FieldDefs()->Items(1)->Offset;
  EXPECT_EQ(GetLE32(stamp), 2451545u);
  EXPECT_EQ(GetLE32(stamp + 4), 43200000u);
  Integer v = -5;
  fox->SetFieldData(3, ftInteger, &v, r.data(), false);
  EXPECT_EQ(GetLE32(r.data() + fox->FieldDefs()->Items(3)->Offset), 0xFFFFFFFBu);
  // Values beyond the range of a binary form raise and change nothing.
  double huge = 1e20;
  Int64 wide = Int64(1) << 40;
  const std::vector<Byte> before = r;
  EXPECT_THROW(fox->SetFieldData(0, ftCurrency, &huge, r.data(), false), RaisedException);
  EXPECT_THROW(fox->SetFieldData(3, ftLargeint, &wide, r.data(), false), RaisedException);
  EXPECT_EQ(r, before);
  fox->Free();
}

TEST(DbfRecordValues, TextForms) {
  TDbfFile* t = CreateMemoryTable(
      xBaseIV, {{"C", 'C', 10}, {"N", 'N', 5, 2}, {"D", 'D'}, {"L", 'L'}, {"M", 'M'}, {"K", 'N', 4}, {"BIG", 'N', 20}});
  std::vector<Byte> r(t->RecordSize());
  t->InitRecord(r.data());
  auto text = [&](int AColumn) {
    TDbfFieldDef* d = t->FieldDefs()->Items(AColumn);
    return std::string(reinterpret_cast<char*>(r.data() + d->Offset), d->Size());
  };
  t->SetFieldData(0, ftString, "ABCDEFGHIJKLMN", r.data(), false);
  EXPECT_EQ(text(0), "ABCDEFGHIJ");
  t->SetFieldData(0, ftString, "  x", r.data(), false);
  char s[16];
  EXPECT_TRUE(t->GetFieldData(0, ftString, r.data(), s, sizeof s, false));
  EXPECT_STREQ(s, "  x");  // leading blanks stay for text
  char small[3];
  t->GetFieldData(0, ftString, r.data(), small, sizeof small, false);
  EXPECT_STREQ(small, "  ");  // never past the capacity
  double pi = 3.14159;
  t->SetFieldData(1, ftFloat, &pi, r.data(), false);
  EXPECT_EQ(text(1), " 3.14");
  // A number wider than its field raises and leaves the field as it was.
  auto refused = [&](int AColumn, TFieldType AType, const void* AValue) {
    try {
      t->SetFieldData(AColumn, AType, AValue, r.data(), false);
    } catch (const RaisedException& e) {
      return std::string(e.Object()->ClassName()) + ": " + e.Object()->Message();
    }
    return std::string("stored ") + text(AColumn);
  };
  double big = 123456.789, rounded = 99.999, nan = std::nan("");
  EXPECT_EQ(refused(1, ftFloat, &big), "EDbfError: Value '123456.789' does not fit in field \"N\".");
  EXPECT_EQ(refused(1, ftFloat, &rounded), "EDbfError: Value '99.999' does not fit in field \"N\".");
  EXPECT_EQ(refused(1, ftFloat, &nan), "EDbfError: Value 'Nan' does not fit in field \"N\".");
  EXPECT_EQ(text(1), " 3.14");
  Integer wide = 12345, narrow = -999;
  EXPECT_EQ(refused(5, ftInteger, &wide), "EDbfError: Value '12345' does not fit in field \"K\".");
  EXPECT_EQ(refused(5, ftInteger, &narrow), "stored -999");
  Int64 extremes[] = {std::numeric_limits<Int64>::max(), std::numeric_limits<Int64>::min()};
  EXPECT_EQ(refused(6, ftLargeint, &extremes[0]), "stored  9223372036854775807");
  EXPECT_EQ(refused(6, ftLargeint, &extremes[1]), "stored -9223372036854775808");
  Integer block = 12;
  t->SetFieldData(4, ftInteger, &block, r.data(), false);
  EXPECT_EQ(text(4), "0000000012");
  Integer neg = -42;
  t->SetFieldData(5, ftInteger, &neg, r.data(), false);
  EXPECT_EQ(text(5), " -42");
  Int64 large = 5000000000;
  t->SetFieldData(6, ftLargeint, &large, r.data(), false);
  Int64 largeBack = 0;
  t->GetFieldData(6, ftLargeint, r.data(), &largeBack, sizeof largeBack, false);
  EXPECT_EQ(largeBack, large);
  SmallInt yes = 1;
  t->SetFieldData(3, ftBoolean, &yes, r.data(), false);
  EXPECT_EQ(text(3), "T");
  TDateTime date = EncodeDate(2026, 3, 15);
  t->SetFieldData(2, ftDate, &date, r.data(), false);
  EXPECT_EQ(text(2), "20260315");
  struct DateCase {
    const char* Stored;
    bool Has;
    TDateTime Value;
  } dates[] = {{"20260315", true, EncodeDate(2026, 3, 15)}, {"        ", false, 0},
               {"00000000", false, 0},  // other writers' empty date (shapelib)
               {"20260230", true, 0}, {"2026xx15", true, EncodeDate(2026, 1, 15)},
               {"   2026 ", true, EncodeDate(2026, 1, 1)}};
  for (const DateCase& c : dates) {
    std::memcpy(r.data() + t->FieldDefs()->Items(2)->Offset, c.Stored, 8);
    TDateTime got = -1;
    EXPECT_EQ(t->GetFieldData(2, ftDate, r.data(), &got, sizeof got, false), c.Has) << c.Stored;
    if (c.Has) {
      EXPECT_EQ(got, c.Value) << c.Stored;
    }
  }
  struct NumberCase {
    const char* Stored;
    bool Has;
    double Value;
  } numbers[] = {{" 3.14", true, 3.14}, {"     ", false, 0}, {"*****", false, 0}, {" -.5 ", true, -0.5},
                 // Text that is no number holds no value (not a wrong 0).
                 {"  abc", false, 0}, {"1,5  ", false, 0}, {"1a2b3", false, 0}, {" 12x ", false, 0}};
  for (const NumberCase& c : numbers) {
    std::memcpy(r.data() + t->FieldDefs()->Items(1)->Offset, c.Stored, 5);
    double got = -1;
    EXPECT_EQ(t->GetFieldData(1, ftFloat, r.data(), &got, sizeof got, false), c.Has) << c.Stored;
    if (c.Has) {
      EXPECT_EQ(got, c.Value) << c.Stored;
    }
  }
  r[t->FieldDefs()->Items(3)->Offset] = '?';
  EXPECT_FALSE(t->GetFieldData(3, ftBoolean, r.data(), nullptr, 0, false));
  // Other programs write Y and N as well as T and F.
  for (const auto& [stored, value] : std::initializer_list<std::pair<char, bool>>{
           {'T', true}, {'t', true}, {'Y', true}, {'y', true}, {'F', false}, {'f', false}, {'N', false}, {'n', false}}) {
    r[t->FieldDefs()->Items(3)->Offset] = stored;
    SmallInt got = -1;
    EXPECT_TRUE(t->GetFieldData(3, ftBoolean, r.data(), &got, sizeof got, false)) << stored;
    EXPECT_EQ(got != 0, value) << stored;
  }
  t->SetFieldData(0, ftString, nullptr, r.data(), false);
  EXPECT_EQ(text(0), std::string(10, ' '));
  EXPECT_FALSE(t->GetFieldData(0, ftString, r.data(), nullptr, 0, false));
  EXPECT_FALSE(t->GetFieldData(0, ftString, nullptr, s, sizeof s, false));
  t->Free();
}

// A value wider than its field refuses the append or edit of the driver and
// leaves the table byte for byte as it was.
TEST(DbfRecordValues, TooWideNumbersLeaveTheTable) {
  TTempDir dir;
  int status = 0;
  RunDbfToolIn(dir.Path(), {"create", "big.dbf", "4", "I:N:9:0", "P:N:5:2"}, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(RunDbfToolIn(dir.Path(), {"append", "big.dbf", "I=999999999", "P=-9.99"}, &status), "1\n");
  const std::string table = ReadFileBytes(dir.File("big.dbf"));
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"append", "big.dbf", "I=1234567890"}, "Value '1234567890' does not fit in field \"I\"."},
      {{"append", "big.dbf", "I=-999999999", "--exclusive"}, "Value '-999999999' does not fit in field \"I\"."},
      {{"append", "big.dbf", "I=1", "P=123456"}, "Value '123456' does not fit in field \"P\"."},
      {{"edit", "big.dbf", "1", "P=100"}, "Value '100' does not fit in field \"P\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
    EXPECT_EQ(RunDbfToolIn(dir.Path(), c.Args, &status), "EDbfError: " + c.Message + "\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFileBytes(dir.File("big.dbf")), table);
  }
  const std::string dump = RunDbfToolIn(dir.Path(), {"dump", "big.dbf"}, &status);
  EXPECT_EQ(dump.substr(dump.find('\n', dump.find('\n') + 1) + 1), " \t999999999\t-9.99\n");
}

TEST(DbfRecordValues, NullFlagsOfFoxProTables) {
  TTempDir dir;
  std::string name = dir.File("n.dbf");
  std::string rec(1 + 4 + 1, ' ');
  rec[5] = '\x00';
  WriteFileBytes(name, MakeDbfImage(0x30, 201, {{"QTY", 'I', 4, 0, 2}, {"_NullFlags", '0', 1, 0, 5}},
                                    {rec}, true));
  TDbfFile* t = OpenTableFile(name, pmExclusiveOpen);
  ASSERT_NE(t->NullField(), nullptr);
  EXPECT_EQ(t->FieldDefs()->Items(0)->NullPosition(), 0);
  EXPECT_EQ(t->FieldDefs()->Items(1)->NullPosition(), -1);
  std::vector<Byte> r(t->RecordSize());
  t->InitRecord(r.data());
  EXPECT_EQ(r[5], 0xFF);  // new records start null
  EXPECT_FALSE(t->GetFieldData(0, ftInteger, r.data(), nullptr, 0, false));
  Integer five = 5;
  t->SetFieldData(0, ftInteger, &five, r.data(), false);
  EXPECT_EQ(r[5], 0xFE);
  EXPECT_TRUE(t->GetFieldData(0, ftInteger, r.data(), nullptr, 0, false));
  Integer back = 0;
  t->GetFieldData(0, ftInteger, r.data(), &back, sizeof back, false);
  EXPECT_EQ(back, 5);
  t->SetFieldData(0, ftInteger, nullptr, r.data(), false);
  EXPECT_FALSE(t->GetFieldData(0, ftInteger, r.data(), nullptr, 0, false));
  t->Free();
}

TEST(DbfRecordValues, AutoIncrementAndLockStamp) {
  TTempDir dir;
  std::string name = dir.File("a.dbf");
  CreateTable(name, xBaseVII, {{"ID", '+'}, {"_DBASELOCK", 'C', 12}, {"SHORTER", 'C', 2}});
  for (TPagedFileMode mode : {pmExclusiveOpen, pmSharedOpen}) {
    TDbfFile* t = OpenTableFile(name, mode);
    ASSERT_TRUE(t->AutoIncPresent);
    std::vector<Byte> r(t->RecordSize());
    for (int i = 0; i < 2; ++i) {
      t->InitRecord(r.data());
      t->Insert(r.data());
    }
    t->Free();
  }
  TDbfFile* t = OpenTableFile(name, pmSharedOpen);
  std::vector<Byte> r(t->RecordSize());
  for (Integer n = 1; n <= 4; ++n) {
    t->ReadRecord(n, r.data());
    Integer id = 0;
    EXPECT_TRUE(t->GetFieldData(0, ftInteger, r.data(), &id, sizeof id, false));
    EXPECT_EQ(id, n);
  }
  // The next number, in the first field's descriptor.
  EXPECT_EQ(GetLE32(ReadFileBytes(name).data() + DbfHeader::FixedSize7 + Dbf7Descriptor::NextAutoInc), 5u);
  // The stamp: change count, time, date and the login name.
  t->LockRecordForEdit(2, r.data());
  const Byte* stamp = r.data() + t->LockField()->Offset;
  // Blank at first; stamped when appended and now.
  EXPECT_EQ(GetLE16(stamp + DbaseLockField::Count), 0x2020 + 2);
  Word y, m, d;
  DecodeDate(Date(), y, m, d);
  EXPECT_EQ(stamp[DbaseLockField::Date], y - 1900);
  EXPECT_EQ(stamp[DbaseLockField::Date + 1], m);
  EXPECT_EQ(stamp[DbaseLockField::Date + 2], d);
  std::string user = DbfGlobals().UserName.substr(0, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stamp + DbaseLockField::UserName), user.size()), user);
  t->WriteEditedRecord(2, r.data());
  t->Free();
  // A lock field shorter than its stamp is left alone.
  TTempDir dir2;
  CreateTable(dir2.File("s.dbf"), xBaseIV, {{"_DBASELOCK", 'C', 5}});
  t = OpenTableFile(dir2.File("s.dbf"), pmSharedOpen);
  r.assign(t->RecordSize(), 0);
  t->InitRecord(r.data());
  t->Insert(r.data());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()), 6), "      ");
  t->Free();
}

TEST(DbfTableFile, WriteFailuresWhileAppending) {
  // The n-th write of the stream writes nothing: the append fails and the
  // record count stays.
  for (int failAt = 1; failAt <= 6; ++failAt) {
    SCOPED_TRACE(failAt);
    auto* stream = new TFailingStream(0);
    auto* t = new TDbfFile();
    t->SetMode(pmMemoryCreate);
    t->SetStream(stream);
    TDbfFieldDefs* defs = MakeDefs(xBaseIV, {{"A", 'C', 3}});
    t->Open();
    t->FinishCreate(defs, 512);
    defs->Free();
    std::vector<Byte> r(t->RecordSize());
    t->InitRecord(r.data());
    ASSERT_EQ(t->Insert(r.data()), 1);
    stream->FailAt(failAt);
    std::string raised = Raised([&] { t->Insert(r.data()); });
    if (!raised.empty()) {
      EXPECT_EQ(raised, "EDbfWriteError: Error while writing occurred. (Disk full?)");
      EXPECT_EQ(t->RecordCount(), 1);
    } else {
      EXPECT_EQ(t->RecordCount(), 2);
    }
    EXPECT_FALSE(t->WriteError());
    t->Free();
    stream->Free();
  }
}

TEST(DbfTableFile, CursorWalksPhysicalOrder) {
  TDbfFile* t = CreateMemoryTable(xBaseIV, {{"A", 'C', 1}});
  auto* c = new TDbfCursor(t);
  EXPECT_FALSE(c->Next());
  c->Last();
  EXPECT_EQ(c->GetPhysicalRecNo(), 0);
  std::vector<Byte> r(t->RecordSize());
  for (int i = 0; i < 3; ++i) {
    t->InitRecord(r.data());
    t->Insert(r.data());
  }
  c->First();
  int seen = 0;
  while (c->Next()) ++seen;
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(c->GetPhysicalRecNo(), 4);
  EXPECT_TRUE(c->Prev());
  EXPECT_EQ(c->GetPhysicalRecNo(), 3);
  c->Last();
  EXPECT_EQ(c->GetPhysicalRecNo(), 4);
  EXPECT_EQ(c->GetSequentialRecordCount(), 3);
  c->Free();
  t->Free();
}

TEST(DbfTableFile, ZapAndExclusiveSwitch) {
  TTempDir dir;
  std::string name = dir.File("z.dbf");
  CreateTable(name, xBaseIV, {{"A", 'C', 3}, {"NOTES", 'M'}});
  TDbfFile* t = OpenTableFile(name, pmSharedOpen);
  std::vector<Byte> r(t->RecordSize());
  for (int i = 0; i < 3; ++i) {
    t->InitRecord(r.data());
    t->Insert(r.data());
  }
  EXPECT_EQ(Raised([&] { t->RequireExclusive(); }),
            "EDbfError: Exclusive access is required for this operation.");
  t->TryExclusive();
  EXPECT_FALSE(t->IsShared());
  EXPECT_FALSE(t->MemoFile()->IsShared());
  t->Zap();
  EXPECT_EQ(t->RecordCount(), 0);
  t->EndExclusive();
  EXPECT_TRUE(t->IsShared());
  EXPECT_TRUE(t->MemoFile()->IsShared());
  t->Free();
  std::string bytes = ReadFileBytes(name);
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(GetLE16(&bytes[DbfHeader::HeaderSize])) + 1);
  EXPECT_EQ(GetLE32(&bytes[DbfHeader::RecordCount]), 0u);
  EXPECT_EQ(bytes.back(), '\x1A');
}

// Other programs pad a table after its last record (an end marker and zeros
// up to a block, or zeros alone): the whole slots of padding past the
// header's count are no records, so a single-key file they wrote stays
// whole, and an append takes the first slot of the padding.  Records
// another open appended before it raised the count (they start with a
// deletion flag) stay records, padding after them or not.
TEST(DbfTableFile, PaddingPastTheCountHoldsNoRecords) {
  auto record = [](int ANumber, char AFlag = ' ') {
    std::string name = "N" + std::to_string(ANumber);
    return AFlag + name + std::string(16 - name.size(), ' ');
  };
  const std::string zeros(40, '\0');
  struct TCase {
    const char* Shape;
    int Records;      // the table's records: 10 counted, the rest appended
    std::string Tail;  // after them
  };
  const std::vector<TCase> cases = {
      {"marker and zeros", 10, "\x1A" + zeros},
      {"marker and one slot of zeros", 10, "\x1A" + zeros.substr(0, 16)},
      {"marker alone", 10, "\x1A"},
      {"zeros without marker", 10, zeros.substr(0, 34)},
      {"marker and other bytes", 10, "\x1A" + std::string(33, 'x')},
      {"no marker", 10, ""},
      {"appended records", 12, "\x1A"},
      {"appended record, then padding", 11, "\x1A" + zeros},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shape);
    TTempDir dir;
    const std::string name = dir.File("t.dbf");
    std::vector<std::string> records;
    for (int i = 1; i <= c.Records; ++i) records.push_back(record(i, i == 12 ? '*' : ' '));
    // The single-key file of the table's records, written over the table
    // without padding.
    WriteFileBytes(name, MakeDbfImage(0x03, 0, {{"NAME", 'C', 16}}, records));
    TDbfFile* clean = OpenTableFile(name, pmExclusiveOpen);
    clean->OpenIndex("t.ndx", "NAME", true, {});
    clean->Free();
    std::string image = MakeDbfImage(0x03, 0, {{"NAME", 'C', 16}}, records, false, -1, -1, 10);
    image.pop_back();
    image += c.Tail;
    WriteFileBytes(name, image);
    int status = 0;
    const std::string check = RunDbfToolHere(dir.Path(), {"check", "t.dbf", "--index", "t.ndx"}, &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(std::count(check.begin(), check.end(), '\n'), 1) << check;

    for (TPagedFileMode mode : {pmReadOnly, pmSharedOpen, pmExclusiveOpen}) {
      SCOPED_TRACE(static_cast<int>(mode));
      WriteFileBytes(name, image);
      TDbfFile* t = OpenTableFile(name, mode);
      EXPECT_EQ(t->RecordCount(), c.Records);
      EXPECT_EQ(t->PageCountNow(), c.Records);
      std::vector<Byte> r(t->RecordSize());
      t->ReadRecord(c.Records, r.data());
      EXPECT_EQ(std::string(r.begin(), r.end()), records.back());
      if (mode == pmReadOnly) {
        t->Free();
        continue;
      }
      const std::size_t start = GetLE16(image.data() + DbfHeader::HeaderSize);
      int expected = c.Records;
      if (mode == pmSharedOpen) {
        // Another program writes its record over the padding (the file may
        // keep its size) and has not raised the count yet: it is seen.
        std::string bytes = ReadFileBytes(name);
        const std::size_t at = start + 17u * c.Records;
        bytes.replace(at, std::min<std::size_t>(17, bytes.size() - at), record(++expected));
        WriteFileBytes(name, bytes);
        EXPECT_EQ(t->PageCountNow(), expected);
      }
      const std::string added = record(expected + 1);
      std::memcpy(r.data(), added.data(), r.size());
      EXPECT_EQ(t->Insert(r.data()), expected + 1);
      EXPECT_EQ(t->PageCountNow(), expected + 1);
      t->Free();
      const std::string bytes = ReadFileBytes(name);
      EXPECT_EQ(GetLE32(&bytes[DbfHeader::RecordCount]), static_cast<DWord>(expected + 1));
      EXPECT_EQ(bytes.substr(start + 17u * c.Records, 17u * (expected - c.Records) + 18),
                (expected > c.Records ? record(expected) : "") + added + "\x1A");
      t = OpenTableFile(name, pmReadOnly);
      EXPECT_EQ(t->RecordCount(), expected + 1);
      t->Free();
    }
  }
}
