// Locks between processes: the driver holds a lock in one process, probes
// and edits run as others.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dbf_tables.h"
#include "dbf_test_util.h"

namespace {

std::string Probe(const std::string& AFile, Int64 AOffset, Int64 ALength = 1) {
  return DbfToolOutput({"probe-lock", AFile, std::to_string(AOffset), std::to_string(ALength)});
}

// A table with three records.
std::string MakeShared(const TTempDir& ADir) {
  std::string name = ADir.File("shared.dbf");
  CreateTable(name, xBaseIV, {{"NAME", 'C', 10}});
  for (const char* n : {"one", "two", "three"}) DbfToolOutput({"append", name, std::string("NAME=") + n});
  return name;
}

}  // namespace

TEST(DbfLocks, RecordLockHeldByAnotherProcess) {
  TTempDir dir;
  std::string name = MakeShared(dir);
  TChildProcess holder({DbfTool(), "lock-and-hold", name, "1"});
  ASSERT_EQ(holder.ReadLine(), "locked");
  EXPECT_EQ(Probe(name, 2147483646), "locked\n");  // record 1
  EXPECT_EQ(Probe(name, 2147483645), "free\n");    // record 2
  EXPECT_EQ(Probe(name, 2147483647), "free\n");    // the header lock
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483646, 1));
  int status = 0;
  EXPECT_EQ(RunCommand(ShellQuote(DbfTool()) + " edit " + ShellQuote(name) + " 1 NAME=x 2>&1", &status),
            "EDbfError: Record locked.\n");
  EXPECT_NE(status, 0);
  DbfToolOutput({"edit", name, "2", "NAME=changed"}, &status);
  EXPECT_EQ(status, 0);
  // The whole-table range covers the record's lock byte.
  EXPECT_EQ(DbfToolOutput({"lock-and-hold", name, "whole"}), "refused\n");
  EXPECT_EQ(holder.Finish(), 0);
  EXPECT_EQ(Probe(name, 2147483646), "free\n");
  DbfToolOutput({"edit", name, "1", "NAME=later"}, &status);
  EXPECT_EQ(status, 0);
  std::string dump = DbfToolOutput({"dump", name});
  EXPECT_NE(dump.find("\tlater\n \tchanged\n \tthree\n"), std::string::npos) << dump;
}

TEST(DbfLocks, WholeTableAndHeaderRanges) {
  TTempDir dir;
  std::string name = MakeShared(dir);
  {
    TChildProcess holder({DbfTool(), "lock-and-hold", name, "whole"});
    ASSERT_EQ(holder.ReadLine(), "locked");
    EXPECT_EQ(Probe(name, 1147483647), "locked\n");
    EXPECT_EQ(Probe(name, 2147483647), "locked\n");
    EXPECT_EQ(Probe(name, 1147483646), "free\n");
    EXPECT_EQ(Probe(name, 2147483648LL), "free\n");
    EXPECT_EQ(Probe(name, 0, 1147483647), "free\n");  // no data byte
    EXPECT_EQ(holder.Finish(), 0);
  }
  {
    TChildProcess holder({DbfTool(), "lock-and-hold", name, "header"});
    ASSERT_EQ(holder.ReadLine(), "locked");
    EXPECT_EQ(Probe(name, 2147483647), "locked\n");
    EXPECT_EQ(Probe(name, 2147483646), "free\n");
    EXPECT_EQ(holder.Finish(), 0);
  }
}

TEST(DbfLocks, ClosingAnotherDescriptorKeepsTheLock) {
  TTempDir dir;
  std::string name = MakeShared(dir);
  TChildProcess holder({DbfTool(), "lock-and-hold", name, "2", "--close-other"});
  ASSERT_EQ(holder.ReadLine(), "locked");
  ASSERT_EQ(holder.ReadLine(), "closed-other");
  EXPECT_EQ(Probe(name, 2147483645), "locked\n");
  EXPECT_EQ(holder.Finish(), 0);
}

TEST(DbfLocks, OutsideProgramsSeeTheLocks) {
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  TTempDir dir;
  std::string name = MakeShared(dir);
  TChildProcess holder({DbfTool(), "lock-and-hold", name, "1"});
  ASSERT_EQ(holder.ReadLine(), "locked");
  // A classic POSIX lock request of another program conflicts too.
  auto tryLock = [&](Int64 AOffset) {
    return RunCommand("/usr/bin/python3 -c " +
                      ShellQuote("import fcntl,sys\nf=open(sys.argv[1],'rb+')\ntry:\n"
                                 " fcntl.lockf(f, fcntl.LOCK_EX|fcntl.LOCK_NB, 1, int(sys.argv[2]))\n"
                                 " print('got')\nexcept OSError:\n print('busy')") +
                      " " + ShellQuote(name) + " " + std::to_string(AOffset));
  };
  EXPECT_EQ(tryLock(2147483646), "busy\n");
  EXPECT_EQ(tryLock(2147483645), "got\n");
  EXPECT_EQ(holder.Finish(), 0);
}

TEST(DbfLocks, ConcurrentAppendsTakeConsecutiveRecords) {
  TTempDir dir;
  std::string name = dir.File("append.dbf");
  CreateTable(name, xBaseIV, {{"NAME", 'C', 10}});
  constexpr int perProcess = 40;
  {
    TChildProcess a({DbfTool(), "append-many", name, std::to_string(perProcess), "NAME", "a"});
    TChildProcess b({DbfTool(), "append-many", name, std::to_string(perProcess), "NAME", "b"});
    EXPECT_EQ(a.Finish(), 0);
    EXPECT_EQ(b.Finish(), 0);
  }
  std::string dump = DbfToolOutput({"dump", name});
  EXPECT_NE(dump.find("records=" + std::to_string(2 * perProcess)), std::string::npos) << dump;
  std::set<std::string> names;
  std::size_t pos = dump.find('\n', dump.find('\n') + 1) + 1;
  int lines = 0;
  while (pos < dump.size()) {
    std::size_t end = dump.find('\n', pos);
    names.insert(dump.substr(pos, end - pos));
    ++lines;
    pos = end + 1;
  }
  EXPECT_EQ(lines, 2 * perProcess);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(2 * perProcess));
  for (int i = 0; i < perProcess; ++i) {
    EXPECT_TRUE(names.count(" \ta" + std::to_string(i))) << i;
    EXPECT_TRUE(names.count(" \tb" + std::to_string(i))) << i;
  }
}
