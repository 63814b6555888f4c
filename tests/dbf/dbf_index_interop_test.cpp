// Our index files read by other programs, and theirs read by us: the Perl
// XBase index reader (index_dump, XBase::Index), the xbase64 library (through
// xbtool) and python3-dbfread after a pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <sstream>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_idxcur.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"
#include "index_test_util.h"
#include "tests/support/paths.h"

namespace {

std::string XbTool() { return std::string(BinDir()) + "/xbtool"; }

// One entry of an outside listing: the key's bytes and the record number.
struct TListed {
  std::string Key;
  Integer RecNo;
  bool operator==(const TListed&) const = default;
};

std::ostream& operator<<(std::ostream& AOut, const TListed& AEntry) {
  return AOut << "[" << AEntry.Key << "]=" << AEntry.RecNo;
}

// index_dump prints each key's bytes, a blank and the record number per line.
std::vector<TListed> IndexDump(const std::string& AFile, const std::string& ATag, std::size_t AKeyLength) {
  std::string out = RunProgram({"/usr/bin/index_dump", AFile, ATag});
  std::vector<TListed> listed;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos + AKeyLength);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(pos, end - pos);
    listed.push_back({line.substr(0, AKeyLength), std::stoi(line.substr(line.find_last_of(' ') + 1))});
    pos = end + 1;
  }
  return listed;
}

// A listing checked for key order, then put in (key, record) order: equal
// keys keep the order in which they were inserted, which edits change.
std::vector<TListed> Normalized(std::vector<TListed> AListing, bool ANumbers) {
  auto less = [ANumbers](const TListed& A, const TListed& B) {
    return ANumbers ? std::stod(A.Key) < std::stod(B.Key) : A.Key < B.Key;
  };
  for (std::size_t i = 1; i < AListing.size(); ++i)
    EXPECT_FALSE(less(AListing[i], AListing[i - 1])) << "key out of order at " << i;
  std::stable_sort(AListing.begin(), AListing.end(), [&](const TListed& A, const TListed& B) {
    return less(A, B) || (!less(B, A) && A.RecNo < B.RecNo);
  });
  return AListing;
}

// XBase::Index's listing of a single-key file: key text and record number.
std::vector<TListed> PerlNdx(const std::string& AFile) {
  std::string out = RunProgram(
      {"/usr/bin/perl", "-MXBase::Index", "-e",
       "my $i = new XBase::Index($ARGV[0]) or die XBase::Index->errstr; $i->prepare_select;"
       "while (my @d = $i->fetch) { print \"$d[0]\\t$d[1]\\n\" }",
       AFile});
  std::vector<TListed> listed;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t tab = line.rfind('\t');
    listed.push_back({line.substr(0, tab), std::stoi(line.substr(tab + 1))});
  }
  return listed;
}

std::string Padded(const std::string& AText, std::size_t ALength) {
  return AText + std::string(ALength - AText.size(), ' ');
}

std::string DecimalKey(TIndexFile* AIndex, double AValue) {
  Byte key[12];
  AIndex->EncodeNumericKey(&AValue, xtFloat, key);
  return std::string(reinterpret_cast<char*>(key), 12);
}

}  // namespace

TEST(IndexInterop, IndexDumpReadsOurMdx) {
  if (!HaveProgram("/usr/bin/index_dump")) GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is not installed";
  TTempDir dir;
  const std::string name = dir.File("t.dbf");
  CreateTable(name, xBaseIV, {{"NAME", 'C', 10}, {"NUM", 'N', 10, 2}});
  TDbfFile* table = OpenTableFile(name, pmExclusiveOpen);
  table->OpenIndex("BYNAME", "NAME", true, {});
  table->OpenIndex("BYNUM", "NUM", true, {});
  table->OpenIndex("DNAME", "NAME", true, {ixDescending});
  std::mt19937 random(11);
  std::vector<std::string> names = {""};
  std::vector<double> numbers = {0};
  std::vector<Byte> record(table->RecordSize());
  const double special[] = {123, -5, 0.5, 0};
  for (int i = 0; i < 10000; ++i) {
    std::string text = "k" + std::to_string(random() % 4000);
    double number = i < 4 ? special[i] : static_cast<int>(random() % 2000001 - 1000000) / 100.0;
    table->InitRecord(record.data());
    SetText(table, record.data(), "NAME", text);
    SetNumber(table, record.data(), "NUM", number);
    ASSERT_EQ(table->Insert(record.data()), i + 1);
    names.push_back(text);
    numbers.push_back(number);
  }
  TIndexFile* mdx = table->MdxFile();
  mdx->SelectTagByName("BYNUM");
  std::vector<std::string> specialKeys;
  for (double v : special) specialKeys.push_back(DecimalKey(mdx, v));
  table->Free();

  std::vector<Integer> order(10000);
  for (Integer i = 0; i < 10000; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  auto listing = [&](auto ALess, std::size_t ALength, auto AKeyOf) {
    std::vector<Integer> sorted = order;
    std::stable_sort(sorted.begin(), sorted.end(), ALess);
    std::vector<TListed> out;
    for (Integer r : sorted) out.push_back({AKeyOf(r), r});
    return out;
  };
  auto text = [&](Integer R) { return Padded(names[static_cast<std::size_t>(R)], 10); };
  EXPECT_EQ(IndexDump(dir.File("t.mdx"), "BYNAME", 10),
            listing([&](Integer A, Integer B) { return names[A] < names[B]; }, 10, text));
  EXPECT_EQ(IndexDump(dir.File("t.mdx"), "DNAME", 10),
            listing([&](Integer A, Integer B) { return names[A] > names[B]; }, 10, text));
  // Numbers: index_dump shows the decimal keys' bytes; the order is the
  // numbers' order, and the keys of 123, -5, 0.5 and 0 are the documented bytes.
  std::vector<TListed> byNumber = IndexDump(dir.File("t.mdx"), "BYNUM", 12);
  std::vector<Integer> numberOrder;
  for (const TListed& e : byNumber) numberOrder.push_back(e.RecNo);
  std::vector<Integer> expected = order;
  std::stable_sort(expected.begin(), expected.end(), [&](Integer A, Integer B) { return numbers[A] < numbers[B]; });
  EXPECT_EQ(numberOrder, expected);
  const char* documented[] = {"\x37\x11\x12\x30", "\x35\x89\x50", "\x34\x09\x50", "\x34\x01"};
  for (int i = 0; i < 4; ++i) {
    std::string bytes(documented[i]);
    bytes.resize(12, '\0');
    EXPECT_EQ(specialKeys[static_cast<std::size_t>(i)], bytes) << special[i];
    auto found = std::find_if(byNumber.begin(), byNumber.end(), [&](const TListed& E) { return E.RecNo == i + 1; });
    ASSERT_NE(found, byNumber.end());
    EXPECT_EQ(found->Key, bytes) << special[i];
  }
}

TEST(IndexInterop, SingleKeyFilesBothWays) {
  const bool perl = HaveProgram("/usr/bin/perl") &&
                    RunCommand("/usr/bin/perl -MXBase::Index -e 1 2>/dev/null && echo yes") == "yes\n";
  const bool xbase = HaveProgram(XbTool());
  if (!perl && !xbase) GTEST_SKIP() << "neither XBase::Index nor the xbase64 library is installed";
  TTempDir dir;
  const std::string name = dir.File("t.dbf");
  // A key of 12 bytes: xbase64 lays entries out at key length + 8 bytes while
  // its header names that size rounded up to 4, so only keys where the two
  // agree (12 here, and numbers of 8) give files both can read.
  CreateTable(name, xBaseIII, {{"NAME", 'C', 12}, {"NUM", 'N', 8, 0}});
  TDbfFile* table = OpenTableFile(name, pmExclusiveOpen);
  table->OpenIndex("name.ndx", "NAME", true, {});
  table->OpenIndex("num.ndx", "NUM", true, {});
  std::mt19937 random(5);
  std::vector<Byte> record(table->RecordSize());
  for (int i = 0; i < 500; ++i) {
    table->InitRecord(record.data());
    SetText(table, record.data(), "NAME", "n" + std::to_string(random() % 300));
    SetNumber(table, record.data(), "NUM", static_cast<double>(random() % 1000) - 500);
    table->Insert(record.data());
  }
  // 1000 edits and deletes.
  for (int i = 0; i < 1000; ++i) {
    const Integer recNo = static_cast<Integer>(random() % 500) + 1;
    table->LockRecordForEdit(recNo, record.data());
    if (i % 5 == 0) {
      record[0] = record[0] == '*' ? ' ' : '*';
    } else {
      SetText(table, record.data(), "NAME", "e" + std::to_string(random() % 400));
      SetNumber(table, record.data(), "NUM", static_cast<double>(random() % 3000) - 1500);
    }
    table->WriteEditedRecord(recNo, record.data());
  }
  // What the files should list: every record once, in key order.
  std::vector<std::pair<std::string, Integer>> byName;
  std::vector<std::pair<double, Integer>> byNumber;
  for (Integer recNo = 1; recNo <= 500; ++recNo) {
    table->ReadRecord(recNo, record.data());
    byName.push_back({GetText(table, record.data(), "NAME"), recNo});
    double v = 0;
    table->GetFieldData(1, ftFloat, record.data(), &v, sizeof v, false);
    byNumber.push_back({v, recNo});
  }
  std::stable_sort(byName.begin(), byName.end(), [](auto& A, auto& B) { return A.first < B.first; });
  std::stable_sort(byNumber.begin(), byNumber.end(), [](auto& A, auto& B) { return A.first < B.first; });
  std::vector<TListed> nameListing, numberListing;
  for (auto& [key, recNo] : byName) nameListing.push_back({Padded(key, 12), recNo});
  for (auto& [key, recNo] : byNumber) {
    std::ostringstream text;
    text << key;
    numberListing.push_back({text.str(), recNo});
  }
  table->Free();

  if (perl) {
    EXPECT_EQ(Normalized(PerlNdx(dir.File("name.ndx")), false), nameListing);
    EXPECT_EQ(Normalized(PerlNdx(dir.File("num.ndx")), true), numberListing);
  }
  if (!xbase) return;
  // The xbase64 checker judges our file as it judges the file it builds
  // itself over the same table.  (This system's build of the library keeps
  // the files' 4-byte numbers in 8-byte longs and refuses its own files too.)
  for (const char* expression : {"NAME", "NUM"}) {
    const std::string ours = dir.File(std::string(expression) == "NAME" ? "name.ndx" : "num.ndx");
    const std::string theirs = dir.File(std::string("xb_") + expression + ".ndx");
    EXPECT_EQ(RunProgram({XbTool(), "make-ndx", name, theirs, expression}), "rc=0\n");
    EXPECT_EQ(RunProgram({XbTool(), "check", name, ours}), RunProgram({XbTool(), "check", name, theirs}))
        << expression;
  }
}

TEST(IndexInterop, WeReadTheSingleKeyFilesOfXbase64) {
  if (!HaveProgram(XbTool())) GTEST_SKIP() << "the xbase64 library is not installed";
  TTempDir dir;
  const std::string name = dir.File("t.dbf");
  CreateTable(name, xBaseIII, {{"NAME", 'C', 12}, {"NUM", 'N', 8, 0}});
  TDbfFile* table = OpenTableFile(name, pmExclusiveOpen);
  std::vector<Byte> record(table->RecordSize());
  // The library's index builder keeps its tree whole only while keys come
  // in order (a page split in the middle loses pages, and so does a root
  // split beyond some hundred keys of this size): records in key order,
  // equal keys side by side.
  std::vector<std::pair<std::string, Integer>> byName;
  std::vector<std::pair<double, Integer>> byNumber;
  for (Integer recNo = 1; recNo <= 100; ++recNo) {
    char text[16];
    std::snprintf(text, sizeof text, "n%03d", recNo / 2);
    const double number = recNo / 3 + 1;
    table->InitRecord(record.data());
    SetText(table, record.data(), "NAME", text);
    SetNumber(table, record.data(), "NUM", number);
    table->Insert(record.data());
    byName.push_back({text, recNo});
    byNumber.push_back({number, recNo});
  }
  table->Close();
  EXPECT_EQ(RunProgram({XbTool(), "make-ndx", name, dir.File("xb_name.ndx"), "NAME"}), "rc=0\n");
  EXPECT_EQ(RunProgram({XbTool(), "make-ndx", name, dir.File("xb_num.ndx"), "NUM"}), "rc=0\n");
  table->Open();
  table->OpenIndex(dir.File("xb_name.ndx"), "", false, {});
  table->OpenIndex(dir.File("xb_num.ndx"), "", false, {});
  TIndexFile* names = table->GetIndexByName(dir.File("xb_name.ndx"));
  TIndexFile* numbers = table->GetIndexByName(dir.File("xb_num.ndx"));
  ASSERT_NE(names, nullptr);
  ASSERT_NE(numbers, nullptr);
  std::vector<Integer> nameOrder, numberOrder;
  for (auto& [key, recNo] : byName) nameOrder.push_back(recNo);
  for (auto& [key, recNo] : byNumber) numberOrder.push_back(recNo);  // records in key order
  EXPECT_EQ(WalkRecNos(names), nameOrder);
  // Equal numbers are in the library's order (the latest record first): the
  // walk gives every record once, by value.
  std::vector<Integer> walked = WalkRecNos(numbers);
  ASSERT_EQ(walked.size(), numberOrder.size());
  for (std::size_t i = 0; i < walked.size(); ++i)
    EXPECT_EQ(byNumber[static_cast<std::size_t>(walked[i] - 1)].first, byNumber[i].first) << i;
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, nameOrder);
  // Every key is found, at its first record.
  auto* nameCursor = new TIndexCursor(names);
  auto* numberCursor = new TIndexCursor(numbers);
  Byte key[12];
  for (std::size_t i = 0; i < byName.size(); ++i) {
    nameCursor->TextToKey(byName[i].first, key);
    EXPECT_TRUE(names->SearchKey(key, stEqual)) << byName[i].first;
    if (i == 0 || byName[i - 1].first != byName[i].first) {
      EXPECT_EQ(names->GetPhysicalRecNo(), byName[i].second);
    }
    numberCursor->NumberToKey(byNumber[i].first, key);
    EXPECT_TRUE(numbers->SearchKey(key, stEqual)) << byNumber[i].first;
    const Integer found = numbers->GetPhysicalRecNo();
    ASSERT_GE(found, 1);
    EXPECT_EQ(byNumber[static_cast<std::size_t>(found - 1)].first, byNumber[i].first);
  }
  nameCursor->Free();
  numberCursor->Free();
  // Our changes keep their file in order, and the library's checker treats
  // it as before.
  const std::string checkBefore = RunProgram({XbTool(), "check", name, dir.File("xb_name.ndx")});
  for (Integer recNo = 1; recNo <= 100; recNo += 7) {
    table->LockRecordForEdit(recNo, record.data());
    SetText(table, record.data(), "NAME", "m" + std::to_string(recNo));
    table->WriteEditedRecord(recNo, record.data());
  }
  table->Free();
  EXPECT_EQ(RunProgram({DbfTool(), "check", name, "--index", dir.File("xb_name.ndx"), "--index",
                        dir.File("xb_num.ndx")}),
            dir.File("xb_name.ndx") + " ok 100\n" + dir.File("xb_num.ndx") + " ok 100\n");
  EXPECT_EQ(RunProgram({XbTool(), "check", name, dir.File("xb_name.ndx")}), checkBefore);
}

TEST(IndexInterop, PackedTableReadByDbfread) {
  if (!HavePythonModule("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  TTempDir dir;
  const std::string name = dir.File("p.dbf");
  RunDbfTool({"create", name, "4", "--lang", "201", "NAME:C:10", "NOTES:M"});
  RunDbfTool({"index", name, "BYNAME", "NAME"});
  for (int i = 1; i <= 10; ++i)
    RunDbfTool({"append", name, "NAME=r" + std::to_string(i), "NOTES=" + (i % 4 == 0 ? "" : "заметка " + std::to_string(i))});
  for (const char* recNo : {"2", "5", "9"}) RunDbfTool({"delete", name, recNo});
  RunDbfTool({"pack", name});
  std::string expected;
  for (int i : {1, 3, 4, 6, 7, 8, 10})
    expected += " \tr" + std::to_string(i) + "\t" + (i % 4 == 0 ? "" : "заметка " + std::to_string(i)) + "\n";
  std::string read = RunProgram({"/usr/bin/python3", "-B", kDbfScripts + "read_dbfread.py", name, "cp1251"});
  EXPECT_EQ(read, expected);
  EXPECT_EQ(RunDbfTool({"check", name}), "BYNAME ok 7\n");
}
