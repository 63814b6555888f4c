// The datasets' files: the platform's packets, stream files and text files
// (made by tests/oracle/dataset/files.pas and kept in files/) load with
// their values, and the same data written here gives the platform's bytes
// (the in-memory dataset's records compared without the bytes the platform
// leaves undefined) and loads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/bufdataset/bufdataset.h"
#include "platform/dataset/memds.h"
#include "platform/dataset/sdfdata.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"

namespace {

using test_support::TTempDir;
using test_support::WriteFileBytes;

const std::string kFiles = std::string(TestDir()) + "/oracle/dataset/files/";

std::string Bytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The platform's format settings of files.pas, for the time of a test.
class TFileSettings {
 public:
  TFileSettings() : FSaved(FormatSettings()) {
    TFormatSettings& fs = FormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    fs.ShortDateFormat = "yyyy-mm-dd";
    fs.DateSeparator = '-';
    fs.TimeSeparator = ':';
    fs.LongTimeFormat = "hh:nn:ss";
  }
  ~TFileSettings() { FormatSettings() = FSaved; }

 private:
  TFormatSettings FSaved;
};

// One record as text: the fields' display of values ("-" for Null).
std::string Row(TDataSet* D) {
  std::string s;
  for (Integer i = 0; i < D->FieldCount(); ++i) {
    TField* f = D->Fields()->Fields(i);
    if (i > 0) s += "|";
    if (f->IsNull())
      s += "-";
    else if (f->Is<TBlobField>() && !f->Is<TMemoField>())
      s += "blob" + std::to_string(f->AsString().size());
    else
      s += f->AsString();
  }
  return s;
}

std::vector<std::string> Rows(TDataSet* D) {
  std::vector<std::string> rows;
  D->First();
  while (!D->Eof()) {
    rows.push_back(Row(D));
    D->Next();
  }
  return rows;
}

const std::vector<std::string> kBufRows = {
    "1|Alpha|1.5|2001-02-03|True|first\nline|blob4|12.3456|1234567890123|-5|2020-06-15 13:14:15",
    "2|Юг|-0.25|1999-12-31|False|Мир|-|-|-|-|-",
    "3|-|-|-|-|-|-|-|-|-|-",
    "4|a<&\"b>'c|100|-|True|-|-|-|-|-|-",
};

void FillBuf(TBufDataset* DS) {
  TFieldDefs* d = DS->FieldDefs();
  d->Add("ID", ftInteger);
  d->Add("NAME", ftString, 10);
  d->Add("PRICE", ftFloat);
  d->Add("BORN", ftDate);
  d->Add("OK", ftBoolean);
  d->Add("NOTE", ftMemo);
  d->Add("DATA", ftBlob);
  d->Add("AMOUNT", ftBCD, 4);
  d->Add("BIG", ftLargeint);
  d->Add("SMALL", ftSmallint);
  d->Add("STAMP", ftDateTime);
  DS->CreateDataset();
  const Variant null = Variant::Null();
  DS->AppendRecord({1, "Alpha", 1.5, EncodeDate(2001, 2, 3), true, "first\nline", AnsiString("\0\1\xffx", 4), 12.3456,
                    Int64(1234567890123), -5, EncodeDate(2020, 6, 15) + EncodeTime(13, 14, 15, 0)});
  DS->AppendRecord({2, "Юг", -0.25, EncodeDate(1999, 12, 31), false, "Мир", null, null, null, null, null});
  DS->AppendRecord({3});
  DS->AppendRecord({4, "a<&\"b>'c", 100, null, true});
}

void MakeLog(TBufDataset* B) {
  B->First();
  B->Next();
  B->Edit();
  B->FieldByName("NAME")->SetAsString("Edited");
  B->Post();
  B->Next();
  B->Delete();
  B->Append();
  B->FieldByName("ID")->SetAsInteger(5);
  B->FieldByName("NAME")->SetAsString("New");
  B->Post();
}

TEST(BufDatasetFiles, ReadsThePlatformsPackets) {
  TFileSettings settings;
  for (const char* name : {"buf.bin", "buf.xml"}) {
    TOwned<TBufDataset> ds(new TBufDataset(nullptr));
    ds->LoadFromFile(kFiles + name);
    ASSERT_TRUE(ds->Active()) << name;
    EXPECT_EQ(kBufRows, Rows(ds.get())) << name;
    EXPECT_EQ(0, ds->ChangeCount());
  }
  for (const char* name : {"buflog.bin", "buflog.xml"}) {
    TOwned<TBufDataset> ds(new TBufDataset(nullptr));
    ds->SetFileName(kFiles + name);
    ds->LoadFromFile();  // the dataset's own file name
    EXPECT_EQ(3, ds->ChangeCount()) << name;
    std::vector<std::string> statuses;
    ds->First();
    while (!ds->Eof()) {
      statuses.push_back(ds->FieldByName("NAME")->AsString() + ":" + std::to_string(ds->UpdateStatus()));
      ds->Next();
    }
    EXPECT_EQ((std::vector<std::string>{"Alpha:0", "Edited:1", "a<&\"b>'c:0", "New:2"}), statuses) << name;
    // The log survives: cancelling it gives the rows as they were loaded.
    ds->CancelUpdates();
    EXPECT_EQ(kBufRows, Rows(ds.get())) << name;
    ds->SetFileName("");
  }
}

TEST(BufDatasetFiles, WritesThePlatformsBytes) {
  TFileSettings settings;
  TTempDir dir;
  TOwned<TBufDataset> ds(new TBufDataset(nullptr));
  FillBuf(ds.get());
  ds->MergeChangeLog();
  ds->SaveToFile(dir.File("buf.bin"), dfBinary);
  ds->SaveToFile(dir.File("buf.xml"), dfXML);
  MakeLog(ds.get());
  ds->SaveToFile(dir.File("buflog.bin"));
  ds->SaveToFile(dir.File("buflog.xml"), dfXML);
  for (const char* name : {"buf.bin", "buf.xml", "buflog.bin", "buflog.xml"})
    EXPECT_EQ(Bytes(kFiles + name), Bytes(dir.File(name))) << name;

  // Proper UTF-8 in dfXMLUTF8; both kinds read back with the same values.
  ds->CancelUpdates();
  ds->SaveToFile(dir.File("utf8.xml"), dfXMLUTF8);
  EXPECT_NE(std::string::npos, Bytes(dir.File("utf8.xml")).find("NAME=\"Юг\""));
  for (const char* name : {"buf.bin", "buf.xml", "utf8.xml"}) {
    TOwned<TBufDataset> back(new TBufDataset(nullptr));
    back->LoadFromFile(dir.File(name));
    EXPECT_EQ(kBufRows, Rows(back.get())) << name;
  }
}

TEST(BufDatasetFiles, OpenLoadsAndCloseSavesTheFileName) {
  TTempDir dir;
  TOwned<TBufDataset> ds(new TBufDataset(nullptr));
  ds->FieldDefs()->Add("N", ftInteger);
  ds->CreateDataset();
  ds->AppendRecord({1});
  ds->SetFileName(dir.File("n.bin"));
  ds->Close();
  ds->Open();
  ds->AppendRecord({2});
  ds->Close();
  ds->Open();
  EXPECT_EQ(2, ds->RecordCount());
  ds->Close();
  ds->SetFileName(dir.File("missing.bin"));
  EXPECT_THROW(ds->Open(), RaisedException);
}

TEST(BufDatasetFiles, RefusesWhatIsNoPacket) {
  TTempDir dir;
  WriteFileBytes(dir.File("junk.bin"), "not a packet");
  WriteFileBytes(dir.File("short.bin"), std::string("BinBufDataSet\x14\x01\x00\x05\x00\x00\x00", 20));
  for (const char* name : {"junk.bin", "short.bin"}) {
    TOwned<TBufDataset> ds(new TBufDataset(nullptr));
    EXPECT_THROW(ds->LoadFromFile(dir.File(name)), RaisedException) << name;
    EXPECT_FALSE(ds->Active());
  }
}

const std::vector<std::string> kMemRows = {
    "1|Alpha|1.5|2001-02-03|True|7|01:02:03|2020-06-15 13:14:15",
    "2|Юг|-|-|False|8|-|-",
};

void FillMem(TMemDataset* M) {
  TFieldDefs* d = M->FieldDefs();
  d->Add("ID", ftInteger);
  d->Add("NAME", ftString, 10);
  d->Add("PRICE", ftFloat);
  d->Add("BORN", ftDate);
  d->Add("OK", ftBoolean);
  d->Add("BIG", ftLargeint, 0, true);
  d->Add("AT", ftTime);
  d->Add("STAMP", ftDateTime);
  M->CreateTable();
  M->Open();
  M->AppendRecord({1, "Alpha", 1.5, EncodeDate(2001, 2, 3), true, 7, EncodeTime(1, 2, 3, 4),
                   EncodeDate(2020, 6, 15) + EncodeTime(13, 14, 15, 16)});
  M->AppendRecord({2, "Юг", Variant::Null(), Variant::Null(), false, 8});
}

TEST(MemDatasetFiles, ReadsAndWritesThePlatformsStreams) {
  TFileSettings settings;
  TOwned<TMemDataset> ds(new TMemDataset(nullptr));
  ds->LoadFromFile(kFiles + "mem.mds");
  EXPECT_FALSE(ds->Active());
  ds->Open();
  EXPECT_EQ(kMemRows, Rows(ds.get()));
  EXPECT_TRUE(ds->FieldByName("BIG")->Required());
  ds->First();
  EXPECT_EQ(Integer(EncodeTime(1, 2, 3, 4) * MSecsPerDay + 0.5),
            Integer(ds->FieldByName("AT")->AsDateTime() * MSecsPerDay + 0.5));

  TTempDir dir;
  TOwned<TMemDataset> mine(new TMemDataset(nullptr));
  FillMem(mine.get());
  mine->SaveToFile(dir.File("mem.mds"));
  mine->SaveToFile(dir.File("memdefs.mds"), false);
  EXPECT_EQ(Bytes(kFiles + "memdefs.mds"), Bytes(dir.File("memdefs.mds")));
  // The records match but for the bytes the platform leaves as it found
  // them: what follows the end of a text, the unused half of each date and
  // time and the cursor information of each record.
  const std::string want = Bytes(kFiles + "mem.mds");
  std::string got = Bytes(dir.File("mem.mds"));
  ASSERT_EQ(want.size(), got.size());
  // The definitions (without their end marker), the data marker and its length.
  const std::size_t header = Bytes(kFiles + "memdefs.mds").size() - 4 + 8;
  const std::size_t recordSize = (want.size() - header - 4) / 2;
  for (std::size_t r = 0; r < 2; ++r) {
    const std::size_t at = header + r * recordSize;
    // mask, ID, NAME(11), PRICE, BORN (4 used), OK, BIG, AT (4 used), STAMP, info
    for (std::size_t junk : {1 + 4 + 11 + 8 + 4, 1 + 4 + 11 + 8 + 8 + 2 + 8 + 4})
      for (std::size_t i = 0; i < 4; ++i) got[at + junk + i] = want[at + junk + i];
    const std::size_t name = at + 1 + 4;
    for (std::size_t i = got.find('\0', name); i < name + 11; ++i) got[i] = want[i];
    for (std::size_t i = recordSize - 8; i < recordSize; ++i) got[at + i] = want[at + i];
  }
  EXPECT_EQ(want, got);

  TOwned<TMemDataset> back(new TMemDataset(nullptr));
  back->LoadFromFile(dir.File("mem.mds"));
  back->Open();
  EXPECT_EQ(kMemRows, Rows(back.get()));
}

TEST(MemDatasetFiles, KeepsMemosTheStreamsCannotHold) {
  TTempDir dir;
  TOwned<TMemDataset> ds(new TMemDataset(nullptr));
  ds->FieldDefs()->Add("ID", ftInteger);
  ds->FieldDefs()->Add("NOTE", ftMemo);
  ds->CreateTable();
  ds->Open();
  ds->AppendRecord({1, "Мир\r\nline"});
  ds->AppendRecord({2});
  ds->SaveToFile(dir.File("memo.mds"));
  TOwned<TMemDataset> back(new TMemDataset(nullptr));
  back->LoadFromFile(dir.File("memo.mds"));
  back->Open();
  EXPECT_EQ((std::vector<std::string>{"1|Мир\r\nline", "2|-"}), Rows(back.get()));
}

TEST(MemDatasetFiles, CopiesAnotherDataset) {
  TFileSettings settings;
  TOwned<TBufDataset> source(new TBufDataset(nullptr));
  FillBuf(source.get());
  TOwned<TMemDataset> copy(new TMemDataset(nullptr));
  copy->CopyFromDataset(source.get(), true);
  EXPECT_EQ(kBufRows, Rows(copy.get()));
  TOwned<TMemDataset> empty(new TMemDataset(nullptr));
  empty->CopyFromDataset(source.get(), false);
  EXPECT_EQ(11, empty->FieldCount());
  EXPECT_EQ(0, empty->RecordCount());
}

TEST(SdfDataSetFiles, ReadsAndWritesThePlatformsTexts) {
  TTempDir dir;
  {
    TOwned<TSdfDataSet> sdf(new TSdfDataSet(nullptr));
    sdf->SetFileName(kFiles + "sdf.csv");
    sdf->SetFirstLineAsSchema(true);
    sdf->Open();
    EXPECT_EQ((std::vector<std::string>{"1|Smith, John|said \"hi\"", "2|Юг|-", "3|-|plain"}), Rows(sdf.get()));
    EXPECT_EQ("ID,NAME,NOTE", sdf->Schema()->CommaText());
    sdf->Close();
  }
  {
    TOwned<TSdfDataSet> sdf(new TSdfDataSet(nullptr));
    sdf->SetFileName(dir.File("sdf.csv"));
    sdf->SetFileMustExist(false);
    for (const char* n : {"ID", "NAME", "NOTE"}) sdf->Schema()->Add(n);
    sdf->SetFirstLineAsSchema(true);
    sdf->Open();
    sdf->AppendRecord({"1", "Smith, John", "said \"hi\""});
    sdf->AppendRecord({"2", "Юг", ""});
    sdf->AppendRecord({"3", "", "plain"});
    sdf->Close();
    EXPECT_EQ(Bytes(kFiles + "sdf.csv"), Bytes(dir.File("sdf.csv")));
  }
  {
    TOwned<TFixedFormatDataSet> fixed(new TFixedFormatDataSet(nullptr));
    fixed->SetFileName(dir.File("fixed.txt"));
    fixed->SetFileMustExist(false);
    for (const char* n : {"ID=3", "NAME=6", "CITY=5"}) fixed->Schema()->Add(n);
    fixed->Open();
    fixed->AppendRecord({"1", "Alpha", "Oslo"});
    fixed->AppendRecord({"22", "toolongname", "X"});
    fixed->AppendRecord({"3"});
    fixed->Close();
    EXPECT_EQ(Bytes(kFiles + "fixed.txt"), Bytes(dir.File("fixed.txt")));
    fixed->SetFileName(kFiles + "fixed.txt");
    fixed->SetReadOnly(true);
    fixed->Open();
    EXPECT_EQ((std::vector<std::string>{"1|Alpha|Oslo", "22|toolon|X", "3|-|-"}), Rows(fixed.get()));
  }
  {
    TOwned<TSdfDataSet> sdf(new TSdfDataSet(nullptr));
    sdf->SetFileName(dir.File("missing.csv"));
    EXPECT_THROW(sdf->Open(), RaisedException);
  }
}

}  // namespace
