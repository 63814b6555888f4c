// Index rebuilds, new tags, emptied tables, packs and restructures killed
// at their writes and renames (strace's fault injection, -e inject=...:
// signal=KILL:when=N, counting only the calls on the table's files): the
// table opens afterwards, exclusively and shared, and every record it holds
// is found by walks both ways under each tag, by SearchKey and by Locate,
// with its own memo.  CI kills at a spread of the writes and at every
// rename; the soak run (scripts/soak.sh) at every write.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "dbf/xdbf_common.h"
#include "dbf_test_util.h"
#include "tests/support/paths.h"

namespace {

constexpr int KillRecords = 90;

std::string KillName(int AId) { return "name" + std::to_string((AId * 37) % 101); }
std::string KillNote(int AId) { return "note " + std::to_string(AId); }

// t.dbf of ID N(8), NAME C(20), GRP C(1) and NOTE M: records 1 to 90, every
// seventh deleted, each with its own memo; with AIndexed the tags BYID,
// BYNAME and BYGRP (two values).
void MakeKillTable(const std::string& ADir, bool AIndexed) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(ADir);
  dbf->SetTableName("t.dbf");
  dbf->SetTableLevel(4);
  dbf->FieldDefs()->Add("ID", ftInteger, 8);
  dbf->FieldDefs()->Add("NAME", ftString, 20);
  dbf->FieldDefs()->Add("GRP", ftString, 1);
  dbf->FieldDefs()->Add("NOTE", ftMemo, 0);
  dbf->CreateTable();
  dbf->SetExclusive(true);
  dbf->Open();
  if (AIndexed) {
    dbf->AddIndex("BYID", "ID", {});
    dbf->AddIndex("BYNAME", "NAME", {});
    dbf->AddIndex("BYGRP", "GRP", {});
  }
  for (int id = 1; id <= KillRecords; ++id) {
    dbf->Append();
    dbf->FieldByName("ID")->SetAsInteger(id);
    dbf->FieldByName("NAME")->SetAsString(KillName(id));
    dbf->FieldByName("GRP")->SetAsString(id % 2 == 0 ? "A" : "B");
    dbf->FieldByName("NOTE")->SetAsString(KillNote(id));
    dbf->Post();
    if (id % 7 == 0) dbf->Delete();
  }
  dbf->Close();
}

// "" when the table in the folder opens and shows every record it holds
// whole, else the first thing wrong.  ARecordCounts: the numbers of records
// the table may hold (before the operation, after it).
std::string CheckKilledTable(const std::string& ADir, bool AExclusive, const std::set<int>& ARecordCounts,
                             const std::vector<std::string>& ATags) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(ADir);
  dbf->SetTableName("t.dbf");
  dbf->SetExclusive(AExclusive);
  dbf->SetShowDeleted(true);
  try {
    dbf->Open();
    // The records in physical order, each with its own memo.
    std::set<int> ids;
    for (dbf->First(); !dbf->Eof(); dbf->Next()) {
      const int id = dbf->FieldByName("ID")->AsInteger();
      if (dbf->FieldByName("NAME")->AsString() != KillName(id)) return "record " + std::to_string(id) + ": name";
      const std::string note = dbf->FieldByName("NOTE")->AsString();
      if (note != KillNote(id)) return "record " + std::to_string(id) + " shows the memo \"" + note + "\"";
      if (!ids.insert(id).second) return "record " + std::to_string(id) + " twice";
    }
    if (ARecordCounts.count(static_cast<int>(ids.size())) == 0) return std::to_string(ids.size()) + " records";
    TOwned<TStringList> names = MakeOwned<TStringList>();
    dbf->GetIndexNames(names.get());
    for (const std::string& tag : ATags)
      if (names->IndexOf(tag) < 0) return "no tag " + tag;
    for (Integer n = 0; n < names->Count(); ++n) {
      const std::string tag = names->Strings(n);
      dbf->SetIndexName(tag);
      for (bool forward : {true, false}) {
        std::set<int> walked;
        int steps = 0;
        if (forward) dbf->First(); else dbf->Last();
        while (!(forward ? dbf->Eof() : dbf->Bof()) && steps <= KillRecords) {
          walked.insert(dbf->FieldByName("ID")->AsInteger());
          ++steps;
          if (forward) dbf->Next(); else dbf->Prior();
        }
        if (walked != ids || steps != static_cast<int>(ids.size()))
          return tag + (forward ? " forwards" : " backwards") + " walks " + std::to_string(walked.size()) + " of " +
                 std::to_string(ids.size());
      }
    }
    if (names->IndexOf("BYID") >= 0) {
      dbf->SetIndexName("BYID");
      for (int id : ids)
        if (!dbf->SearchKey(Variant(id), stEqual) || dbf->FieldByName("ID")->AsInteger() != id)
          return "record " + std::to_string(id) + " not found by SearchKey under BYID";
    }
    if (names->IndexOf("BYNAME") >= 0) {
      dbf->SetIndexName("BYNAME");
      for (int id : ids)
        if (!dbf->SearchKey(Variant(KillName(id)), stEqual) || dbf->FieldByName("NAME")->AsString() != KillName(id))
          return "record " + std::to_string(id) + " not found by SearchKey under BYNAME";
    }
    // Through BYID when the table has it, else by a scan.
    dbf->SetIndexName("");
    for (int id : ids)
      if (!dbf->Locate("ID", Variant(id), {}) || dbf->FieldByName("ID")->AsInteger() != id)
        return "record " + std::to_string(id) + " not found by Locate";
  } catch (const RaisedException& e) {
    return std::string("raised ") + e.Object()->Message();
  }
  return "";
}

}  // namespace

namespace {

// One operation of the driver on t.dbf of a folder, and what the table may
// hold after it: the numbers of records before and after, and the tags that
// must stay.
struct TKilledOperation {
  const char* What;
  std::vector<std::string> Args;  // "t.dbf" stands for the table's path
  bool Indexed;                   // the table has its tags before
  std::set<int> RecordCounts;
  std::vector<std::string> Tags;
};

const int Deleted = KillRecords / 7;
const std::vector<std::string> AllTags = {"BYID", "BYNAME", "BYGRP"};

std::vector<TKilledOperation> KilledOperations() {
  return {
      {"RegenerateIndexes, exclusive", {"regenerate", "t.dbf", "1", "--exclusive"}, true, {KillRecords}, AllTags},
      {"RegenerateIndexes, shared", {"regenerate", "t.dbf", "1"}, true, {KillRecords}, AllTags},
      {"EmptyTable", {"empty", "t.dbf"}, true, {KillRecords, 0}, AllTags},
      {"AddIndex of a new tag", {"index", "t.dbf", "BYUP", "UPPER(NAME)"}, true, {KillRecords}, AllTags},
      {"AddIndex on a shared table", {"index", "t.dbf", "BYUP", "UPPER(NAME)", "--shared"}, true, {KillRecords},
       AllTags},
      {"AddIndex of the first tag", {"index", "t.dbf", "BYID", "ID"}, false, {KillRecords}, {}},
      {"PackTable", {"pack", "t.dbf"}, true, {KillRecords, KillRecords - Deleted}, AllTags},
      {"a restructure", {"restructure", "t.dbf", "EXTRA:C:5"}, true, {KillRecords}, AllTags},
  };
}

// The files an operation reads and writes (the calls strace counts).
std::vector<std::string> TableFiles(const std::string& ADir) {
  std::vector<std::string> files;
  for (const char* stem : {"t", "t_1", "t_2"})
    for (const char* ext : {".dbf", ".dbt", ".mdx", ".ndx"}) files.push_back(ADir + "/" + stem + ext);
  files.push_back(ADir + "/t.dbf.swap");
  files.push_back(ADir + "/t.dbf.swap.new");
  return files;
}

// Runs the operation in the folder under strace, tracing ACall on the
// table's files and, with AKillAt > 0, killing the driver at that call;
// the number of calls traced (-1 when strace could not run it).
int TracedRun(const std::string& ADir, const TKilledOperation& AOperation, const std::string& ACall, int AKillAt) {
  const std::string trace = ADir + "/../trace.txt";
  std::string command = "cd " + ShellQuote(ADir) + " && ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -f -o " +
                        ShellQuote(trace);
  for (const std::string& file : TableFiles(ADir)) command += " -P " + ShellQuote(file);
  const std::string calls = ACall == "rename" ? "rename,renameat,renameat2" : ACall;
  command += " -e trace=" + calls;
  if (AKillAt > 0) command += " -e inject=" + calls + ":signal=KILL:when=" + std::to_string(AKillAt);
  command += " " + ShellQuote(DbfTool());
  for (const std::string& arg : AOperation.Args) command += " " + ShellQuote(arg == "t.dbf" ? ADir + "/t.dbf" : arg);
  command += " >/dev/null 2>&1";
  int status = 0;
  RunCommand(command, &status);
  std::ifstream in(trace);
  int count = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(" " + ACall) != std::string::npos) ++count;
  std::remove(trace.c_str());
  // Killed: strace ends with the driver's signal.
  if (AKillAt > 0 && status == 0) return -1;
  return count;
}

void CopyTable(const std::string& AFrom, const std::string& ATo) {
  RunCommand("rm -rf " + ShellQuote(ATo) + " && mkdir -p " + ShellQuote(ATo) + " && cp -p " + ShellQuote(AFrom) +
             "/* " + ShellQuote(ATo) + "/");
}

bool StraceWorks() {
  static const bool works = [] {
    int status = 0;
    RunCommand("strace -o /dev/null -e inject=write:signal=KILL:when=1 /bin/echo x >/dev/null 2>&1", &status);
    return status != 0 && HaveProgram("strace");
  }();
  return works;
}

// Kills the operation at ACall number N for the points chosen (every one in
// the soak run or for APoints 0, else a spread of APoints of them with the
// first and the last) and checks the table after each.
void KillAndCheck(const TKilledOperation& AOperation, const std::string& ACall, int APoints) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot inject faults here (scripts/setup.sh --tests installs it)";
  TTempDir root;
  const std::string pristine = root.File("pristine"), work = root.File("work"), check = root.File("check");
  RunCommand("mkdir -p " + ShellQuote(pristine));
  MakeKillTable(pristine, AOperation.Indexed);
  CopyTable(pristine, work);
  const int calls = TracedRun(work, AOperation, ACall, 0);
  ASSERT_GT(calls, 0) << "no " << ACall << " traced";
  // The operation run whole leaves the table whole too.
  for (bool exclusive : {true, false}) {
    CopyTable(work, check);
    EXPECT_EQ(CheckKilledTable(check, exclusive, AOperation.RecordCounts, AOperation.Tags), "") << "not killed";
  }
  std::set<int> points;
  if (SoakRun() || APoints == 0 || calls <= APoints) {
    for (int n = 1; n <= calls; ++n) points.insert(n);
  } else {
    for (int i = 0; i < APoints; ++i) points.insert(1 + static_cast<int>(static_cast<long>(calls - 1) * i / (APoints - 1)));
  }
  for (int n : points) {
    SCOPED_TRACE(ACall + " " + std::to_string(n) + " of " + std::to_string(calls));
    CopyTable(pristine, work);
    ASSERT_GE(TracedRun(work, AOperation, ACall, n), 0) << "not killed";
    for (bool exclusive : {true, false}) {
      CopyTable(work, check);
      EXPECT_EQ(CheckKilledTable(check, exclusive, AOperation.RecordCounts, AOperation.Tags), "")
          << (exclusive ? "exclusive" : "shared");
    }
  }
}

const TKilledOperation& Operation(const std::string& AWhat) {
  static const std::vector<TKilledOperation> operations = KilledOperations();
  for (const TKilledOperation& op : operations)
    if (AWhat == op.What) return op;
  throw std::runtime_error("no operation " + AWhat);
}

}  // namespace

TEST(KilledIndexChanges, RegenerateIndexesExclusive) {
  KillAndCheck(Operation("RegenerateIndexes, exclusive"), "write", 6);
}

TEST(KilledIndexChanges, RegenerateIndexesShared) { KillAndCheck(Operation("RegenerateIndexes, shared"), "write", 6); }

TEST(KilledIndexChanges, EmptyTable) { KillAndCheck(Operation("EmptyTable"), "write", 6); }

TEST(KilledIndexChanges, AddIndex) {
  KillAndCheck(Operation("AddIndex of a new tag"), "write", 4);
  KillAndCheck(Operation("AddIndex on a shared table"), "write", 3);
  KillAndCheck(Operation("AddIndex of the first tag"), "write", 4);
}

TEST(KilledIndexChanges, PackTable) {
  KillAndCheck(Operation("PackTable"), "rename", 0);
  KillAndCheck(Operation("PackTable"), "write", 4);
}

TEST(KilledIndexChanges, Restructure) {
  KillAndCheck(Operation("a restructure"), "rename", 0);
  KillAndCheck(Operation("a restructure"), "write", 3);
}

namespace {

// "" when the table opens (shared or exclusively, as the next program to
// use it would: the table, then its single-key file t.ndx) and every record
// is found under t.ndx by a search for its name and by a walk.
std::string CheckSingleKeyFile(const std::string& ADir, bool AExclusive) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(ADir);
  dbf->SetTableName("t.dbf");
  dbf->SetExclusive(AExclusive);
  dbf->SetShowDeleted(true);
  try {
    dbf->Open();
    dbf->OpenIndexFile("t.ndx");
    std::vector<std::string> names;
    for (dbf->First(); !dbf->Eof(); dbf->Next()) names.push_back(dbf->FieldByName("NAME")->AsString());
    dbf->SetIndexName("t.ndx");
    for (const std::string& name : names)
      if (!dbf->SearchKey(Variant(name), stEqual) || dbf->FieldByName("NAME")->AsString() != name)
        return "\"" + name + "\" not found under t.ndx";
    std::size_t walked = 0;
    for (dbf->First(); !dbf->Eof() && walked <= names.size(); dbf->Next()) ++walked;
    if (walked != names.size()) return "t.ndx walks " + std::to_string(walked) + " of " + std::to_string(names.size());
  } catch (const RaisedException& e) {
    return std::string("raised ") + e.Object()->Message();
  }
  return "";
}

}  // namespace

// A change killed midway leaves the mark that makes the next writable open
// rebuild the indexes it opens; a single-key file opened after the table
// (as every program opens one) is rebuilt as it is opened, so a key the
// stopped change wrote for a record that never got it hides no record from
// a search.
TEST(KilledIndexChanges, SingleKeyFilesOpenedAfterTheTable) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot inject faults here (scripts/setup.sh --tests installs it)";
  TTempDir root;
  const std::string pristine = root.File("pristine"), work = root.File("work"), check = root.File("check");
  RunCommand("mkdir -p " + ShellQuote(pristine));
  MakeKillTable(pristine, true);
  {
    TOwned<TxDbf> dbf(new TxDbf(nullptr));
    dbf->SetFilePath(pristine);
    dbf->SetTableName("t.dbf");
    dbf->SetExclusive(true);
    dbf->Open();
    dbf->AddIndex("t.ndx", "NAME", {});
  }
  // Killed at every write of an edit, at a spread of an append's.
  const std::vector<std::pair<TKilledOperation, int>> operations = {
      {{"an edit moving a key", {"edit", "t.dbf", "5", "--index", "t.ndx", "NAME=moved"}, true, {}, {}}, 0},
      {{"an append", {"append", "t.dbf", "--index", "t.ndx", "ID=500", "NAME=added"}, true, {}, {}}, 4},
  };
  for (const auto& [op, spread] : operations) {
    CopyTable(pristine, work);
    const int calls = TracedRun(work, op, "write", 0);
    ASSERT_GT(calls, 0) << op.What;
    std::set<int> points;
    for (int i = 0; i < (SoakRun() || spread == 0 ? calls : spread); ++i)
      points.insert(SoakRun() || spread == 0 ? i + 1 : 1 + (calls - 1) * i / (spread - 1));
    for (int n : points) {
      SCOPED_TRACE(std::string(op.What) + ", write " + std::to_string(n) + " of " + std::to_string(calls));
      CopyTable(pristine, work);
      ASSERT_GE(TracedRun(work, op, "write", n), 0) << "not killed";
      for (bool exclusive : {false, true}) {
        CopyTable(work, check);
        EXPECT_EQ(CheckSingleKeyFile(check, exclusive), "") << (exclusive ? "exclusive" : "shared");
      }
    }
  }
}
