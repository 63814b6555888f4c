// Indexes of a table shared between processes rebuilt while others append,
// and appenders killed midway: afterwards every tag holds every record the
// file holds (dbftool check walks each tag against the records).  The count
// of entries a tag keeps follows the changes of this open and of others.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "dbf/xdbf.h"
#include "dbf_test_util.h"

namespace {

// "BYID ok N\nBYNAME ok N\n": both tags hold the N records.
std::string CheckedWhole(int ARecords) {
  const std::string n = std::to_string(ARecords);
  return "BYID ok " + n + "\nBYNAME ok " + n + "\n";
}

// A level-4 table t.dbf of ID N(8), NAME C(20) and NOTE M with the tags
// BYID (STR(ID,8)) and BYNAME (NAME), and ARecords records; its file name.
std::string SharedTable(const TTempDir& ADir, int ARecords) {
  const std::string name = ADir.File("t.dbf");
  int status = 0;
  RunDbfToolHere(ADir.Path(), {"create", name, "4", "ID:N:8", "NAME:C:20", "NOTE:M"}, &status);
  RunDbfToolHere(ADir.Path(), {"index", name, "BYID", "STR(ID,8)"}, &status);
  RunDbfToolHere(ADir.Path(), {"index", name, "BYNAME", "NAME"}, &status);
  for (int i = 1; i <= ARecords; ++i)
    RunDbfToolHere(ADir.Path(),
                   {"append", name, "ID=" + std::to_string(i), "NAME=n" + std::to_string(i), "NOTE=memo"},
                   &status);
  EXPECT_EQ(status, 0);
  return name;
}

int RecordsOf(const std::string& ATable) {
  const std::string dump = DbfToolOutput({"dump", ATable});
  int lines = 0;
  for (char c : dump) lines += c == '\n';
  return lines - 2;  // the dump's two header lines
}

}  // namespace

// One program opens the table shared, another appends and closes, then the
// first rebuilds: the rebuild takes the records the file holds now.
TEST(IndexLocks, ARebuildKeepsTheRecordsAnotherProgramAppended) {
  TTempDir dir;
  const std::string name = SharedTable(dir, 200);
  const std::string go = dir.File("go");
  TChildProcess rebuilder({DbfTool(), "regenerate", name, "1", "--after", go});
  ASSERT_EQ(rebuilder.ReadLine(), "open");
  {
    TChildProcess appender({DbfTool(), "append-many", name, "100", "NAME", "k"});
    EXPECT_EQ(appender.Finish(), 0);
  }
  std::ofstream(go).put('\n');
  EXPECT_EQ(rebuilder.ReadLine(), "records 300");
  EXPECT_EQ(rebuilder.Finish(), 0);
  EXPECT_EQ(DbfToolOutput({"check", name}), CheckedWhole(300));
  EXPECT_EQ(RecordsOf(name), 300);
}

// Rebuilds over and over while two programs append: appenders wait for
// each rebuild, and no record is left out of a tag.
TEST(IndexLocks, RebuildsBesideRunningAppendersLoseNoRecord) {
  TTempDir dir;
  const std::string name = SharedTable(dir, 50);
  TChildProcess a({DbfTool(), "append-many", name, "300", "NAME", "a"});
  TChildProcess b({DbfTool(), "append-many", name, "300", "NAME", "b"});
  TChildProcess rebuilder({DbfTool(), "regenerate", name, "15"});
  EXPECT_EQ(rebuilder.ReadLine(), "open");
  EXPECT_EQ(a.Finish(), 0);
  EXPECT_EQ(b.Finish(), 0);
  const std::string last = rebuilder.ReadLine();
  EXPECT_EQ(last.rfind("records ", 0), 0u) << last;
  EXPECT_EQ(rebuilder.Finish(), 0);
  EXPECT_EQ(DbfToolOutput({"check", name}), CheckedWhole(650));
}

// Two appenders, one killed at a random moment: the next writer repairs
// the indexes from the records the file holds, so the killed program's
// last record, when it reached the file, has all its keys.
TEST(IndexLocks, AKilledAppenderLeavesNoRecordWithoutItsKeys) {
  std::mt19937 random(75);
  for (int run = 0; run < 20; ++run) {
    TTempDir dir;
    const std::string name = SharedTable(dir, 5);
    TChildProcess survivor({DbfTool(), "append-many", name, "100", "NAME", "s"});
    TChildProcess victim({DbfTool(), "append-many", name, "100000", "NAME", "v"});
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 100));
    victim.Kill(SIGKILL);
    EXPECT_EQ(victim.Finish(), -1);
    EXPECT_EQ(survivor.Finish(), 0);
    int status = 0;
    DbfToolOutput({"append", name, "NAME=after"}, &status);
    EXPECT_EQ(status, 0);
    const int records = RecordsOf(name);
    EXPECT_EQ(DbfToolOutput({"check", name}), CheckedWhole(records)) << "run " << run;
  }
}

// RecordCount under a tag is kept between moves; a change of this open, of
// another program, a rebuild and a range each count again.
TEST(IndexLocks, TheKeptTagCountFollowsEveryChange) {
  TTempDir dir;
  const std::string name = SharedTable(dir, 20);
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(dir.Path());
  dbf->SetTableName("t.dbf");
  dbf->Open();
  dbf->SetIndexName("BYNAME");
  EXPECT_EQ(dbf->RecordCount(), 20);
  dbf->Next();
  EXPECT_EQ(dbf->RecordCount(), 20);
  // Another program appends, then deletes nothing from the tag.
  int status = 0;
  DbfToolOutput({"append", name, "ID=21", "NAME=n21"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dbf->RecordCount(), 21);
  DbfToolOutput({"append-many", name, "5", "NAME", "z"}, &status);
  EXPECT_EQ(dbf->RecordCount(), 26);
  // This open appends.
  dbf->Append();
  dbf->FieldByName("NAME")->SetAsString("own");
  dbf->Post();
  EXPECT_EQ(dbf->RecordCount(), 27);
  // A range counts its entries alone, and all again once cancelled.
  dbf->SetRange(Variant("z"), Variant("z9"));
  EXPECT_EQ(dbf->RecordCount(), 5);
  dbf->CancelRange();
  EXPECT_EQ(dbf->RecordCount(), 27);
  // Another program's rebuild writes new trees: the count stays right.
  DbfToolOutput({"regenerate", name, "1"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dbf->RecordCount(), 27);
  DbfToolOutput({"append", name, "NAME=last"}, &status);
  EXPECT_EQ(dbf->RecordCount(), 28);
}
