/*
 * Tests the paged file class that underlies the tables, on real files in a temporary directory and
 * on memory streams. One part checks how a header size and a record size turn record numbers into
 * offsets and page counts, including for files shorter than their header. Another probes which
 * bytes a record lock or whole-file lock takes, and how several opens of one file exclude each
 * other. The rest covers switching to exclusive access and back, and the write error flag. Most
 * tests open through one helper, which sets the sizes only after the open.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_pgfile.h"
#include "dbf_test_util.h"

namespace {

// The caller owns the result and must free it, which also closes the file. With the default sizes
// of 0 no header or record layout is set.
TPagedFile* OpenPaged(const std::string& AName, TPagedFileMode AMode, Integer AHeader = 0,
                      Integer ARecord = 0) {
  auto* f = new TPagedFile();
  f->SetFileName(AName);
  f->SetMode(AMode);
  f->OpenFile();
  f->SetHeaderSize(AHeader);
  f->SetRecordSize(ARecord);
  return f;
}

// AClass is written only when something was raised, so callers preset it to nullptr. The fixed
// text returned otherwise makes a comparison with an expected message fail when the action raises
// nothing.
std::string RaisedMessage(const std::function<void()>& AAction, TClass* AClass = nullptr) {
  try {
    AAction();
  } catch (const RaisedException& e) {
    if (AClass) *AClass = e.Object()->ClassType();
    return e.Object()->Message();
  }
  return "<nothing raised>";
}

}  // namespace

TEST(PagedFile, RecordOffsets) {
  TPagedFile* f = new TPagedFile();
  f->SetHeaderSize(100);  // a closed file: the buffer reads as zeros
  f->SetRecordSize(30);
  EXPECT_EQ(f->RecordOffset(0), 0);
  EXPECT_EQ(f->RecordOffset(1), 100);
  // Records count from 1 and number 0 is the header: 100 + (3 - 1) * 30 = 160.
  EXPECT_EQ(f->RecordOffset(3), 160);
  EXPECT_EQ(f->RecordOffset(2147483647), 2147483646LL * 30 + 100);  // no 32-bit overflow
  // Now the pages start at the beginning of the file and the header size is left out: 3 * 30 = 90.
  f->SetPagesAfterHeader(false);
  EXPECT_EQ(f->RecordOffset(0), 0);
  EXPECT_EQ(f->RecordOffset(3), 90);
  f->Free();
}

TEST(PagedFile, MissingFiles) {
  TTempDir dir;
  auto* f = new TPagedFile();
  f->SetFileName(dir.File("none.dat"));
  TClass cls = nullptr;
  EXPECT_EQ(RaisedMessage([&] { f->OpenFile(); }, &cls),
            "Open: file not found: \"" + dir.File("none.dat") + "\".");
  EXPECT_EQ(cls, Exception::StaticClass());
  EXPECT_FALSE(f->Active());
  // The failed open left the object closed but usable, so the same one is tried again.
  f->SetCreateIfMissing(true);
  f->OpenFile();
  EXPECT_TRUE(f->Active());
  EXPECT_EQ(f->Mode(), pmSharedCreate);
  EXPECT_TRUE(FileExistsAt(dir.File("none.dat")));
  f->CloseFile();
  EXPECT_EQ(f->Mode(), pmReadOnly);  // the mode given before the open
  f->Free();
}

TEST(PagedFile, HeaderAndPagesOfShortFiles) {
  TTempDir dir;
  WriteFileBytes(dir.File("h.dat"), "ABC");
  TPagedFile* f = OpenPaged(dir.File("h.dat"), pmExclusiveOpen, 8, 4);
  // The file has only 3 of the 8 header bytes and the rest must read as zeros. The explicit length
  // keeps the literal from ending at its first zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f->Header()), 8), std::string("ABC\0\0\0\0\0", 8));
  EXPECT_EQ(f->PageCountNow(), 0);
  EXPECT_TRUE(f->HasPage(0));
  EXPECT_FALSE(f->HasPage(-1));
  EXPECT_FALSE(f->HasPage(1));
  // Record 2 starts at 8 + 4 = 12 and ends at 16, past the 3 bytes on disk. Record 1 was never
  // written but counts too: (16 - 8) / 4 = 2 pages.
  f->WriteRecord(2, "wxyz");
  EXPECT_EQ(f->PageCountNow(), 2);
  char buf[4];
  EXPECT_EQ(f->ReadRecord(2, buf), 4);
  EXPECT_EQ(std::string(buf, 4), "wxyz");
  EXPECT_EQ(f->ReadRecord(9, buf), 0);
  EXPECT_EQ(f->PageCountNow(), 2);  // reading past the end changes nothing
  f->Header()[0] = 'Z';
  f->WriteHeader();  // exclusive: written at the flush
  EXPECT_EQ(ReadFileBytes(dir.File("h.dat"))[0], 'A');
  f->CloseFile();
  EXPECT_EQ(ReadFileBytes(dir.File("h.dat")).substr(0, 3), "ZBC");
  EXPECT_EQ(ReadFileBytes(dir.File("h.dat")).size(), 16u);
  f->Free();
}

TEST(PagedFile, SharedFilesSeeAppendsOfOthers) {
  TTempDir dir;
  WriteFileBytes(dir.File("s.dat"), std::string(8, '\0'));
  TPagedFile* a = OpenPaged(dir.File("s.dat"), pmSharedOpen, 8, 4);
  TPagedFile* b = OpenPaged(dir.File("s.dat"), pmSharedOpen, 8, 4);
  EXPECT_EQ(a->PageCountNow(), 0);
  b->WriteRecord(1, "1234");
  b->WriteRecord(2, "5678");
  // The count was 0 before b wrote, so a must look at the file's size again instead of keeping its
  // earlier answer.
  EXPECT_EQ(a->PageCountNow(), 2);
  a->Header()[1] = 7;
  a->WriteHeader();  // shared: written through at once
  EXPECT_EQ(ReadFileBytes(dir.File("s.dat"))[1], 7);
  a->Free();
  b->Free();
}

TEST(PagedFile, ReservedLockRanges) {
  TTempDir dir;
  std::string name = dir.File("l.dat");
  WriteFileBytes(name, std::string(64, ' '));
  TPagedFile* f = OpenPaged(name, pmSharedOpen, 32, 8);
  // With reserved ranges, record n is locked through the single byte 2147483647 - n, far beyond
  // the data. Record 1 takes 2147483646 and the header, as record 0, takes 2147483647.
  ASSERT_TRUE(f->LockRecord(1, false));
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483646, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 2147483645, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 2147483647, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 32, 8));  // never the data bytes
  ASSERT_TRUE(f->LockRecord(0, true));             // the header lock
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483647, 1));
  f->UnlockRecord(0);
  f->UnlockRecord(1);
  EXPECT_FALSE(RangeLockedElsewhere(name, 2147483646, 2));
  // The whole-file lock takes the 1000000001 bytes from 1147483647 to 2147483647, which include
  // the lock byte of the header and those of the records. The probes check both ends and the byte
  // just outside each.
  ASSERT_TRUE(f->LockWholeFile(false));
  EXPECT_TRUE(RangeLockedElsewhere(name, 1147483647, 1));
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483647, 1));
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483647 - 1000000000, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 1147483646, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 2147483648LL, 1));
  f->UnlockWholeFile();
  EXPECT_FALSE(f->FileLocked());
  EXPECT_FALSE(RangeLockedElsewhere(name, 1147483647, 1000000001));
  f->Free();
}

TEST(PagedFile, DataRangeLocksWhenNotReserved) {
  TTempDir dir;
  std::string name = dir.File("m.dat");
  WriteFileBytes(name, std::string(64, ' '));
  TPagedFile* f = OpenPaged(name, pmSharedOpen, 32, 8);
  // Locks now fall on the record's own bytes: record 2 is at 32 + 8 = 40, 8 bytes long. The
  // whole-file lock then runs from 0 up to and including 2147483646.
  f->SetReservedRangeLocks(false);
  ASSERT_TRUE(f->LockRecord(2, false));
  EXPECT_TRUE(RangeLockedElsewhere(name, 40, 8));
  EXPECT_FALSE(RangeLockedElsewhere(name, 32, 8));
  EXPECT_FALSE(RangeLockedElsewhere(name, 48, 1));
  f->UnlockRecord(2);
  ASSERT_TRUE(f->LockWholeFile(false));
  EXPECT_TRUE(RangeLockedElsewhere(name, 0, 1));
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483646, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 2147483647, 1));
  f->Free();
}

TEST(PagedFile, WholeFileUnlockKeepsHeldRecords) {
  TTempDir dir;
  std::string name = dir.File("w.dat");
  WriteFileBytes(name, std::string(64, ' '));
  TPagedFile* f = OpenPaged(name, pmSharedOpen, 32, 8);
  ASSERT_TRUE(f->LockRecord(3, false));
  ASSERT_TRUE(f->LockWholeFile(false));
  ASSERT_TRUE(f->LockRecord(5, false));  // covered by the whole-file lock
  // Releasing the big range must leave locks on records 3 and 5, although 5 was taken while that
  // range was held. Record 4, between them, must come free.
  f->UnlockWholeFile();
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483647 - 3, 1));
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483647 - 5, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 2147483647 - 4, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 1147483647, 1));
  EXPECT_FALSE(RangeLockedElsewhere(name, 2147483647, 1));
  f->UnlockRecord(5);
  EXPECT_FALSE(RangeLockedElsewhere(name, 2147483647 - 5, 1));
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483647 - 3, 1));
  f->Free();
}

TEST(PagedFile, TwoOpensInOneProcessExcludeEachOther) {
  TTempDir dir;
  std::string name = dir.File("t.dat");
  WriteFileBytes(name, std::string(64, ' '));
  TPagedFile* a = OpenPaged(name, pmSharedOpen, 32, 8);
  TPagedFile* b = OpenPaged(name, pmSharedOpen, 32, 8);
  ASSERT_TRUE(a->LockRecord(1, false));
  // Classic POSIX record locks belong to the process: they would not conflict between a and b, and
  // closing any descriptor of the file would drop them. The expectations here need locks that
  // belong to each open.
  EXPECT_FALSE(b->LockRecord(1, false));
  EXPECT_TRUE(b->LockRecord(2, false));
  EXPECT_FALSE(b->LockWholeFile(false));
  a->UnlockRecord(1);
  EXPECT_TRUE(b->LockRecord(1, false));
  // Closing a third open of the file drops none of b's locks.
  TPagedFile* c = OpenPaged(name, pmReadOnly, 32, 8);
  c->Free();
  EXPECT_TRUE(RangeLockedElsewhere(name, 2147483646, 1));
  a->Free();
  b->Free();
}

TEST(PagedFile, ExclusiveAndMemoryModesNeedNoLocks) {
  TTempDir dir;
  std::string name = dir.File("x.dat");
  WriteFileBytes(name, std::string(64, ' '));
  TPagedFile* f = OpenPaged(name, pmExclusiveOpen, 32, 8);
  EXPECT_FALSE(f->LocksNeeded());
  // Lock calls succeed without taking anything, so callers need not ask for the mode first;
  // FileLocked stays false.
  EXPECT_TRUE(f->LockRecord(1, false));
  EXPECT_TRUE(f->LockWholeFile(false));
  EXPECT_FALSE(f->FileLocked());
  f->Free();
  TPagedFile* m = OpenPaged("", pmMemoryOpen, 32, 8);
  EXPECT_EQ(m->Mode(), pmMemoryCreate);  // no stream handed in: a new one
  EXPECT_TRUE(m->LockWholeFile(true));
  m->WriteRecord(1, "12345678");
  EXPECT_EQ(m->PageCountNow(), 1);
  m->CloseFile();
  m->OpenFile();  // the memory stream is kept over a close
  EXPECT_EQ(m->PageCountNow(), 1);
  m->Free();
}

TEST(PagedFile, ExclusiveSwitchAndRequireExclusive) {
  TTempDir dir;
  std::string name = dir.File("e.dat");
  WriteFileBytes(name, std::string(64, ' '));
  TPagedFile* a = OpenPaged(name, pmSharedOpen, 32, 8);
  // RequireExclusive only checks. It raises even though a is the only open at this point and could
  // have switched.
  EXPECT_EQ(RaisedMessage([&] { a->RequireExclusive(); }),
            "Exclusive access is required for this operation.");
  TPagedFile* b = OpenPaged(name, pmReadOnly, 32, 8);
  a->TryExclusive();  // b holds the file open: a stays shared
  EXPECT_TRUE(a->Active());
  EXPECT_TRUE(a->IsShared());
  EXPECT_EQ(a->Mode(), pmSharedOpen);
  b->Free();
  a->TryExclusive();
  EXPECT_FALSE(a->IsShared());
  EXPECT_EQ(a->Mode(), pmExclusiveOpen);
  a->RequireExclusive();
  // While exclusive, other opens of the file are refused.
  auto* c = new TPagedFile();
  c->SetFileName(name);
  c->SetMode(pmSharedOpen);
  TClass cls = nullptr;
  // The message is ignored; cls stays null if the open succeeds, which the next check catches.
  RaisedMessage([&] { c->OpenFile(); }, &cls);
  EXPECT_TRUE(cls && cls->InheritsFrom(EFOpenError::StaticClass()));
  c->Free();
  a->EndExclusive();
  EXPECT_EQ(a->Mode(), pmSharedOpen);
  a->Free();
}

TEST(PagedFile, WriteErrorsAreSticky) {
  // The second write to the stream fails, so record 1 gets through and record 2 does not.
  auto* stream = new TFailingStream(2);
  auto* f = new TPagedFile();
  f->SetStream(stream);
  f->SetMode(pmMemoryOpen);
  f->OpenFile();
  f->SetRecordSize(4);
  f->WriteRecord(1, "aaaa");
  EXPECT_FALSE(f->WriteError());
  f->WriteRecord(2, "bbbb");  // the failing write
  EXPECT_TRUE(f->WriteError());
  // The failed record is not counted.
  EXPECT_EQ(f->PageCountNow(), 1);
  // A later write does not clear the flag; only ResetWriteError does.
  f->WriteRecord(3, "cccc");
  EXPECT_TRUE(f->WriteError());
  f->ResetWriteError();
  EXPECT_FALSE(f->WriteError());
  f->Free();
  // A stream handed in stays the test's own, and is freed after the file that uses it.
  stream->Free();
}
