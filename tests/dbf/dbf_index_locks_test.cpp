// Indexed tables shared between processes: concurrent appends, edits that
// meet another process's edit, appends that wait for a held header or table
// lock, a stress run with a process killed midway, and two counters editing
// records whose keys move under the active tag.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "dbf/xdbf.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"

namespace {

// The record lines of dbftool's dump, one per record.
std::vector<std::string> DumpedRecords(const std::string& ATable) {
  std::istringstream dump(DbfToolOutput({"dump", ATable}));
  std::vector<std::string> lines;
  std::string line;
  std::getline(dump, line);
  std::getline(dump, line);
  while (std::getline(dump, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> Split(const std::string& ALine, char ASeparator) {
  std::vector<std::string> parts;
  std::istringstream in(ALine);
  std::string part;
  while (std::getline(in, part, ASeparator)) parts.push_back(part);
  return parts;
}

// Waits a moment and tells whether the child is still running (it waits for
// a lock that is held).
bool StillWaiting(TChildProcess& AChild) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return !AChild.Ended();
}

// A new table t.dbf of NAME C(10) with the tag BYNAME; its file name.
std::string NamesTable(const TTempDir& ADir) {
  const std::string name = ADir.File("t.dbf");
  DbfToolOutput({"create", name, "4", "NAME:C:10"});
  DbfToolOutput({"index", name, "BYNAME", "NAME"});
  return name;
}

// An outside program (python3) that write-locks the range of the file,
// prints "locked" and holds the lock until its standard input ends.
std::vector<std::string> OutsideLock(const std::string& AFile, Int64 AOffset, Int64 ALength) {
  return {"/usr/bin/python3", "-c",
          "import fcntl,sys\nf=open(sys.argv[1],'rb+')\n"
          "fcntl.lockf(f, fcntl.LOCK_EX, int(sys.argv[3]), int(sys.argv[2]))\nprint('locked', flush=True)\n"
          "sys.stdin.read()\n",
          AFile, std::to_string(AOffset), std::to_string(ALength)};
}

}  // namespace

TEST(IndexLocks, ConcurrentAppendsKeepTheIndexWhole) {
  TTempDir dir;
  const std::string name = NamesTable(dir);
  DbfToolOutput({"index", name, "DNAME", "NAME", "--descending"});
  {
    TChildProcess a({DbfTool(), "append-many", name, "1000", "NAME", "a"});
    TChildProcess b({DbfTool(), "append-many", name, "1000", "NAME", "b"});
    EXPECT_EQ(a.Finish(), 0);
    EXPECT_EQ(b.Finish(), 0);
  }
  std::vector<std::string> records = DumpedRecords(name);
  EXPECT_EQ(records.size(), 2000u);
  std::set<std::string> names(records.begin(), records.end());
  EXPECT_EQ(names.size(), 2000u);
  EXPECT_EQ(DbfToolOutput({"check", name}), "BYNAME ok 2000\nDNAME ok 2000\n");
  // The keys in order: every name once.
  std::istringstream keys(DbfToolOutput({"keys", name, "BYNAME"}));
  std::string line, previous;
  std::set<std::string> recNos;
  while (std::getline(keys, line)) {
    EXPECT_LT(previous, line.substr(0, 10));
    previous = line.substr(0, 10);
    recNos.insert(line.substr(line.find('\t') + 1));
  }
  EXPECT_EQ(recNos.size(), 2000u);
}

TEST(IndexLocks, EditsMeetingAnotherEditFailAtOnce) {
  TTempDir dir;
  const std::string name = NamesTable(dir);
  for (const char* n : {"one", "two"}) DbfToolOutput({"append", name, std::string("NAME=") + n});
  TChildProcess holder({DbfTool(), "edit-hold", name, "1", "NAME=zeta"});
  ASSERT_EQ(holder.ReadLine(), "editing");
  int status = 0;
  EXPECT_EQ(RunCommand(ShellQuote(DbfTool()) + " edit " + ShellQuote(name) + " 1 NAME=x 2>&1", &status),
            "EDbfError: Record locked.\n");
  EXPECT_NE(status, 0);
  // Other records and appends go on meanwhile.
  DbfToolOutput({"edit", name, "2", "NAME=alpha"}, &status);
  EXPECT_EQ(status, 0);
  DbfToolOutput({"append", name, "NAME=mid"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(holder.Finish(), 0);
  EXPECT_EQ(DbfToolOutput({"keys", name, "BYNAME"}), "alpha     \t2\nmid       \t3\nzeta      \t1\n");
  EXPECT_EQ(DbfToolOutput({"check", name}), "BYNAME ok 3\n");
}

TEST(IndexLocks, AppendsWaitForHeldLocks) {
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  TTempDir dir;
  const std::string name = NamesTable(dir);
  DbfToolOutput({"append", name, "NAME=first"});
  // An outside program holds the header byte, then the whole-table range.
  const struct {
    const char* What;
    Int64 Offset, Length;
  } locks[] = {{"header", 2147483647, 1}, {"whole table", 1147483647, 1000000001}};
  int appended = 1;
  for (const auto& lock : locks) {
    TChildProcess outside(OutsideLock(name, lock.Offset, lock.Length));
    ASSERT_EQ(outside.ReadLine(), "locked") << lock.What;
    TChildProcess append({DbfTool(), "append", name, "NAME=n" + std::to_string(appended)});
    EXPECT_TRUE(StillWaiting(append)) << lock.What;
    EXPECT_EQ(DumpedRecords(name).size(), static_cast<std::size_t>(appended)) << lock.What;
    EXPECT_EQ(outside.Finish(), 0);
    // Released: the append takes the next number.
    EXPECT_EQ(append.ReadLine(), std::to_string(++appended)) << lock.What;
    EXPECT_EQ(append.Finish(), 0);
  }
  EXPECT_EQ(DbfToolOutput({"check", name}), "BYNAME ok 3\n");
}

// Readers of a shared index read its pages under its header lock (the
// bytes of its page 0), which writers hold while they change the trees: a
// walk waits while an outside program holds that range, and goes on at once
// while another open holds the whole table locked.
TEST(IndexLocks, WalksWaitForChangesOfTheIndexAlone) {
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  TTempDir dir;
  const std::string name = NamesTable(dir);
  for (const char* n : {"b", "c", "a"}) DbfToolOutput({"append", name, std::string("NAME=") + n});
  const std::string keys = "a         \t3\nb         \t1\nc         \t2\n";
  {
    TChildProcess outside(OutsideLock(dir.File("t.mdx"), 0, MdxPageSize));
    ASSERT_EQ(outside.ReadLine(), "locked");
    TChildProcess walk({DbfTool(), "keys", name, "BYNAME"});
    EXPECT_TRUE(StillWaiting(walk));
    EXPECT_EQ(outside.Finish(), 0);
    EXPECT_EQ(walk.ReadAll(), keys);
    EXPECT_EQ(walk.Finish(), 0);
  }
  TChildProcess holder({DbfTool(), "lock-and-hold", name, "whole"});
  ASSERT_EQ(holder.ReadLine(), "locked");
  EXPECT_EQ(DbfToolOutput({"keys", name, "BYNAME"}), keys);
  EXPECT_EQ(holder.Finish(), 0);
}

TEST(IndexLocks, StressWithAProcessKilledMidway) {
  TTempDir dir;
  const std::string name = dir.File("t.dbf");
  constexpr int processes = 8, appends = 500;
  DbfToolOutput({"create", name, "4", "ID:C:4", "SEQ:N:6", "CNT:N:8"});
  DbfToolOutput({"append", name, "ID=HUB", "SEQ=0", "CNT=0"});
  DbfToolOutput({"index", name, "BYID", "ID+STR(SEQ,6)", "--unique"});
  DbfToolOutput({"index", name, "BYCNT", "CNT"});
  std::vector<std::unique_ptr<TChildProcess>> workers;
  for (int p = 0; p < processes; ++p)
    workers.push_back(std::make_unique<TChildProcess>(
        std::vector<std::string>{DbfTool(), "stress", name, "P" + std::to_string(p), std::to_string(appends)}));
  // Process 0 dies midway (between any two of its steps).
  std::vector<std::string> output(processes);
  int seen = 0;
  while (seen < appends / 2) {
    std::string line = workers[0]->ReadLine();
    if (line.empty()) break;
    output[0] += line + "\n";
    if (line[0] == 'A') ++seen;
  }
  workers[0]->Kill(SIGKILL);
  output[0] += workers[0]->ReadAll();
  EXPECT_EQ(workers[0]->Finish(), -1);
  for (int p = 1; p < processes; ++p) {
    output[p] = workers[p]->ReadAll();
    EXPECT_EQ(workers[p]->Finish(), 0) << p;
  }

  // What each process reported as committed.
  std::map<Integer, std::pair<int, int>> appended;  // record -> (process, sequence)
  std::map<Integer, int> increments;
  for (int p = 0; p < processes; ++p) {
    int sequence = 0;
    for (const std::string& line : Split(output[p], '\n')) {
      const Integer recNo = std::stoi(line.substr(2));
      if (line[0] == 'A')
        EXPECT_TRUE(appended.insert({recNo, {p, sequence++}}).second) << "record " << recNo << " twice";
      else
        ++increments[recNo];
    }
    if (p > 0) {
      EXPECT_EQ(sequence, appends) << p;
    }
  }
  // The table: every committed record whole and in its place; beyond them at
  // most the one append the killed process had under way.
  std::vector<std::string> records = DumpedRecords(name);
  ASSERT_GE(records.size(), appended.size() + 1);
  EXPECT_LE(records.size(), appended.size() + 2);
  int unreported = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Integer recNo = static_cast<Integer>(i) + 1;
    std::vector<std::string> fields = Split(records[i], '\t');
    ASSERT_EQ(fields.size(), 4u) << records[i];
    const int counter = std::stoi(fields[3]);
    if (recNo == 1) {
      EXPECT_EQ(fields[1], "HUB");
      EXPECT_GE(counter, increments[1]);
      EXPECT_LE(counter, increments[1] + 1);
      continue;
    }
    auto found = appended.find(recNo);
    if (found == appended.end()) {
      // The killed process's append that it could not report.
      ++unreported;
      EXPECT_EQ(fields[1], "P0") << records[i];
      continue;
    }
    EXPECT_EQ(fields[1], "P" + std::to_string(found->second.first)) << recNo;
    EXPECT_EQ(fields[2], std::to_string(found->second.second)) << recNo;
    EXPECT_GE(counter, increments[recNo]) << recNo;
    EXPECT_LE(counter, increments[recNo] + (found->second.first == 0 ? 1 : 0)) << recNo;
  }
  EXPECT_LE(unreported, 1);
  // The indexes agree with the table.
  const std::string count = std::to_string(records.size());
  EXPECT_EQ(DbfToolOutput({"check", name}), "BYID ok " + count + "\nBYCNT ok " + count + "\n");
}

// Two processes edit the same hot records of a shared table through the
// dataset, as two counters of a shop do: each finds a record while BYGRP is
// active (by ID through the BYID tag, or by CODE, which no tag serves, in a
// scan along BYGRP), adds 1 to QTY, moves its BYGRP key and rewrites its
// memo.  Every Locate finds its record, no step meets a damaged index, and
// every Post that reported success is counted once: the sum of QTY is the
// number of successful posts.
TEST(IndexLocks, TwoCountersEditRecordsWhoseKeysMove) {
  TTempDir dir;
  const std::string name = dir.File("ed.dbf");
  constexpr int records = 500, edits = 500, hot = 50;
  {
    TOwned<TxDbf> dbf(new TxDbf(nullptr));
    dbf->SetTableName(name);
    dbf->FieldDefs()->Add("ID", ftInteger);
    dbf->FieldDefs()->Add("GRP", ftString, 6);
    dbf->FieldDefs()->Add("QTY", ftInteger);
    dbf->FieldDefs()->Add("NOTE", ftMemo);
    dbf->FieldDefs()->Add("CODE", ftString, 6);
    dbf->CreateTable();
    dbf->SetExclusive(true);
    dbf->Open();
    dbf->AddIndex("BYGRP", "GRP+STR(ID,6)", {});
    dbf->AddIndex("BYID", "ID", {});
    for (int id = 1; id <= records; ++id) {
      dbf->Append();
      dbf->FieldByName("ID")->SetAsInteger(id);
      dbf->FieldByName("GRP")->SetAsString("G" + std::to_string(id * 7919 % 1000));
      dbf->FieldByName("QTY")->SetAsInteger(0);
      dbf->FieldByName("NOTE")->SetAsString("note " + std::to_string(id));
      dbf->FieldByName("CODE")->SetAsString("C" + std::to_string(id));
      dbf->Post();
    }
  }
  TChildProcess a({DbfTool(), "edit-loop", name, std::to_string(edits), std::to_string(hot), "1"});
  TChildProcess b({DbfTool(), "edit-loop", name, std::to_string(edits), std::to_string(hot), "2"});
  int posts = 0;
  for (TChildProcess* counter : {&a, &b}) {
    std::istringstream out(counter->ReadAll());
    std::string word;
    int value = 0;
    out >> word >> value;
    EXPECT_EQ(word, "posts");
    EXPECT_GT(value, 0);
    posts += value;
    out >> word >> value;
    EXPECT_EQ(word, "locked");
    std::string problems((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(problems, "\n");
    EXPECT_EQ(counter->Finish(), 0);
  }
  EXPECT_EQ(posts, 2 * edits);
  int quantity = 0;
  {
    TOwned<TxDbf> dbf(new TxDbf(nullptr));
    dbf->SetTableName(name);
    dbf->SetReadOnly(true);
    dbf->Open();
    while (!dbf->Eof()) {
      quantity += dbf->FieldByName("QTY")->AsInteger();
      // Each memo is whole: its first text, or one letter repeated.
      const std::string id = dbf->FieldByName("ID")->AsString(), note = dbf->FieldByName("NOTE")->AsString();
      if (note != "note " + id) {
        EXPECT_TRUE(!note.empty() && note.find_first_not_of(note[0]) == std::string::npos) << id << ": " << note;
      }
      dbf->Next();
    }
  }
  EXPECT_EQ(quantity, posts);
  const std::string count = std::to_string(records);
  EXPECT_EQ(DbfToolOutput({"check", name}), "BYGRP ok " + count + "\nBYID ok " + count + "\n");
}
