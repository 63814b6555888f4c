/*
 * Checks how memo text is laid out in .dbt and .fpt files and read back, first through the memo
 * classes alone and later through whole tables. The recurring path is to write memos, free the
 * object, then compare or patch the raw bytes on disk and reopen the file to see how it copes.
 * Freeing comes before each byte check, since the bytes are read from the file itself. A memo is
 * known only by its block number, which a write returns and a table record stores.
 */
#include <gtest/gtest.h>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_memo.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"

namespace {

// Returns an open memo file that the caller must Free. All settings go in before OpenMemo.
// ABlockSize matters when the file is created; tests that reopen a file pass 0 and get the block
// size kept in its header.
template <class TMemo>
TMemo* OpenMemo(const std::string& AName, Byte ALevel, TPagedFileMode AMode, Integer ABlockSize = 512) {
  auto* memo = new TMemo(nullptr);
  memo->SetFileName(AName);
  memo->SetMode(AMode);
  memo->SetCreateIfMissing(true);
  memo->MemoBlockSize = ABlockSize;
  memo->DbfVersion = ALevel;
  memo->OpenMemo();
  return memo;
}

std::string Read(TMemoFile* AMemo, Integer ABlock) {
  auto* s = new TStringStream();
  AMemo->ReadMemo(ABlock, s);
  std::string text = s->DataString();
  s->Free();
  return text;
}

// WriteMemo updates ABlock in place, so the result is where the text now lives: the old block if
// it was rewritten there, a new one if it was appended, 0 for empty text. The defaults of 0 mean
// there is no earlier memo to replace.
Integer Write(TMemoFile* AMemo, const std::string& AText, Integer ABlock = 0, Integer AOldSize = 0) {
  auto* s = new TStringStream(AText);
  try {
    AMemo->WriteMemo(ABlock, AOldSize, s);
  } catch (...) {
    s->Free();
    throw;
  }
  s->Free();
  return ABlock;
}

}  // namespace

TEST(MemoFile, DbaseIIITerminators) {
  TTempDir dir;
  std::string name = dir.File("m.dbt");
  auto* memo = OpenMemo<TDbaseMemoFile>(name, xBaseIII, pmExclusiveCreate);
  EXPECT_EQ(memo->GetBlockLen(), 512);
  // The text fills block 1 to the last byte, so its two 0x1A terminators spill into block 2 and
  // the next memo lands in block 3. With the header as block 0 that makes four blocks in the file.
  std::string full(512, 'a');
  EXPECT_EQ(Write(memo, full), 1);
  EXPECT_EQ(Write(memo, "tail"), 3);  // the exact fit took a second block
  EXPECT_EQ(Read(memo, 1), full);
  EXPECT_EQ(Read(memo, 3), "tail");
  memo->Free();
  std::string bytes = ReadFileBytes(name);
  ASSERT_EQ(bytes.size(), 4u * 512);
  EXPECT_EQ(bytes.substr(1024, 4), "\x1A\x1A  ");
  EXPECT_EQ(bytes.substr(1536, 7), "tail\x1A\x1A ");
  EXPECT_EQ(Byte(bytes[DbtHeader::Version]), DbtHeader::Dbase3Version);
  EXPECT_EQ(GetLE32(bytes.data() + DbtHeader::NextFreeBlock), 4u);

  // Hand-made blocks: a terminator split over two blocks, and a lone 0x1A
  // inside the text.
  bytes.replace(512, 512, std::string(511, 'b') + "\x1A");
  bytes.replace(1024, 4, "\x1A   ");
  // The length 8 is passed because the literal holds a zero byte. The first 0x1A is followed by y
  // and stays part of the text; the second is followed by that zero byte and ends it.
  bytes.replace(1536, 8, "x\x1Ay\x1A\0zzz", 8);
  WriteFileBytes(name, bytes);
  memo = OpenMemo<TDbaseMemoFile>(name, xBaseIII, pmReadOnly);
  EXPECT_EQ(Read(memo, 1), std::string(511, 'b'));
  EXPECT_EQ(Read(memo, 3), "x\x1Ay");
  // Block 0 is the file header, so as a memo number it stands for no memo.
  EXPECT_EQ(Read(memo, 0), "");
  memo->Free();
}

TEST(MemoFile, CountedMemosInPlaceAndAppended) {
  TTempDir dir;
  for (Byte level : {xBaseIV, xFoxPro}) {
    SCOPED_TRACE(int(level));
    std::string name = dir.File(level == xFoxPro ? "m.fpt" : "m.dbt");
    TMemoFile* memo = level == xFoxPro
                          ? static_cast<TMemoFile*>(OpenMemo<TFoxProMemoFile>(name, level, pmExclusiveCreate))
                          : OpenMemo<TDbaseMemoFile>(name, level, pmExclusiveCreate);
    // 1000 characters plus the 8-byte block header make 1008 bytes, which take two 512-byte
    // blocks, 1 and 2, and leave 3 as the next free one.
    std::string big(1000, 'x');
    Integer block = Write(memo, big);
    EXPECT_EQ(block, 1);
    EXPECT_EQ(memo->GetNextFreeBlock(), 3);
    // The old size passed here counts the block header too: 1000 + 8.
    EXPECT_EQ(Write(memo, "short", block, 1008), 1);  // fits: rewritten in place
    EXPECT_EQ(memo->GetNextFreeBlock(), 3);
    EXPECT_EQ(Read(memo, 1), "short");
    // An old size of 13 (5 + 8) covers one block, while 608 bytes need two, so the memo moves to
    // blocks 3 and 4 and block 1 keeps the old text.
    EXPECT_EQ(Write(memo, std::string(600, 'y'), block, 13), 3);  // grows: appended
    EXPECT_EQ(memo->GetNextFreeBlock(), 5);
    EXPECT_EQ(Read(memo, 3), std::string(600, 'y'));
    EXPECT_EQ(Write(memo, "", 3, 600), 0);  // an empty memo writes nothing
    EXPECT_EQ(memo->GetNextFreeBlock(), 5);
    memo->Free();
    std::string bytes = ReadFileBytes(name);
    if (level == xFoxPro) {
      // FoxPro numbers are big-endian: next free block 5, then block size 0x0200, or 512. The
      // explicit lengths keep the zero bytes in the strings compared.
      EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\5\0\0\2\0", 8));
      // The FoxPro length counts the text alone, so "short" gives 5.
      EXPECT_EQ(bytes.substr(512, 8), std::string("\0\0\0\1\0\0\0\5", 8));
    } else {
      EXPECT_EQ(bytes.substr(0, 4), std::string("\5\0\0\0", 4));
      EXPECT_EQ(GetLE16(&bytes[DbtHeader::BlockLength]), 512);
      // The dBase IV length is little-endian and includes the 8-byte block header, so the same
      // five characters give 0x0D, or 13.
      EXPECT_EQ(bytes.substr(512, 8), std::string("\xFF\xFF\x08\0\x0D\0\0\0", 8));
    }
  }
}

TEST(MemoFile, SmallBlocksStartAfterTheHeader) {
  TTempDir dir;
  std::string name = dir.File("s.dbt");
  auto* memo = OpenMemo<TDbaseMemoFile>(name, xBaseIV, pmExclusiveCreate, 64);
  // The header takes 512 bytes, which is eight blocks of 64, so blocks 0 to 7 are taken and the
  // first memo goes to 8.
  EXPECT_EQ(memo->GetNextFreeBlock(), 8);
  EXPECT_EQ(Write(memo, "abc"), 8);
  memo->Free();
  // A header whose next free block points into the header or onto a memo,
  // or far past the end: appends go after the end of the file all the same.
  for (DWord next : {2u, 8u, 1000000u}) {
    std::string bytes = ReadFileBytes(name);
    PutLE32(&bytes[DbtHeader::NextFreeBlock], next);
    WriteFileBytes(name, bytes);
    memo = OpenMemo<TDbaseMemoFile>(name, xBaseIV, pmExclusiveOpen, 0);
    // Each round appends to the file the last one left, so the expected block is worked out from
    // the current size: 576 bytes give block 9, then 10, then 11.
    const Integer block = static_cast<Integer>(bytes.size() / 64);
    EXPECT_EQ(Write(memo, "def"), block) << next;
    EXPECT_EQ(Read(memo, block), "def");
    EXPECT_EQ(Read(memo, 8), "abc");
    EXPECT_EQ(Read(memo, 2), "");  // inside the header
    memo->Free();
    EXPECT_EQ(ReadFileBytes(name).size(), (block + 1) * 64u);
  }
}

// A header that points far past the end: the next memo goes right after
// the last block, for both layouts.
TEST(MemoFile, NextFreeBlockPastTheEndAppendsAtTheEnd) {
  TTempDir dir;
  const std::string dbt = dir.File("f.dbt"), fpt = dir.File("f.fpt");
  auto* memo = OpenMemo<TDbaseMemoFile>(dbt, xBaseIV, pmExclusiveCreate);
  EXPECT_EQ(Write(memo, "abc"), 1);
  memo->Free();
  std::string bytes = ReadFileBytes(dbt);
  PutLE32(&bytes[0], 0x00200003);
  WriteFileBytes(dbt, bytes);
  memo = OpenMemo<TDbaseMemoFile>(dbt, xBaseIV, pmExclusiveOpen, 0);
  EXPECT_EQ(Write(memo, "def"), 2);
  EXPECT_EQ(Read(memo, 2), "def");
  memo->Free();
  EXPECT_EQ(ReadFileBytes(dbt).size(), 3u * 512);

  auto* fox = OpenMemo<TFoxProMemoFile>(fpt, xFoxPro, pmExclusiveCreate, 64);
  const Integer first = Write(fox, "abc");
  fox->Free();
  bytes = ReadFileBytes(fpt);
  // Multiplied by the 64-byte block size, this block number gives an offset that no 32-bit integer
  // can hold.
  PutBE32(&bytes[0], 0x7FFFFFF0);
  WriteFileBytes(fpt, bytes);
  fox = OpenMemo<TFoxProMemoFile>(fpt, xFoxPro, pmExclusiveOpen, 0);
  EXPECT_EQ(Write(fox, "def"), first + 1);
  EXPECT_EQ(Read(fox, first + 1), "def");
  fox->Free();
}

TEST(MemoFile, DamagedMemoFilesReadEmpty) {
  TTempDir dir;
  std::string dbt = dir.File("d.dbt"), fpt = dir.File("f.fpt");
  auto* memo = OpenMemo<TDbaseMemoFile>(dbt, xBaseIV, pmExclusiveCreate);
  Write(memo, "hello");
  memo->Free();
  std::string bytes = ReadFileBytes(dbt);
  // Counted length far beyond the file: only what the file holds.
  PutLE32(&bytes[512 + DbtBlock::Length], 0xFFFFFFFFu);
  WriteFileBytes(dbt, bytes);
  memo = OpenMemo<TDbaseMemoFile>(dbt, xBaseIV, pmReadOnly);
  // Block 1 is the last in the file, so the read returns its 504 bytes after the block header,
  // padding included.
  EXPECT_EQ(Read(memo, 1).size(), 512u - 8);
  // Block 2 is the first one past the end, 2147483647 would overflow a 32-bit byte offset, and -5
  // is negative.
  for (Integer block : {2, 1000, 2147483647, -5}) EXPECT_EQ(Read(memo, block), "") << block;
  memo->Free();
  // A block length of 0 means 512-byte blocks (dBase III form).
  PutLE32(&bytes[512 + DbtBlock::Length], 13);
  PutLE16(&bytes[DbtHeader::BlockLength], 0);
  WriteFileBytes(dbt, bytes);
  memo = OpenMemo<TDbaseMemoFile>(dbt, xBaseIV, pmReadOnly);
  EXPECT_EQ(Read(memo, 1), "hello");
  memo->Free();

  auto* fox = OpenMemo<TFoxProMemoFile>(fpt, xFoxPro, pmExclusiveCreate);
  Write(fox, "hello");
  fox->Free();
  bytes = ReadFileBytes(fpt);
  PutBE32(&bytes[512 + FptBlock::Length], 0x7FFFFFFFu);
  WriteFileBytes(fpt, bytes);
  fox = OpenMemo<TFoxProMemoFile>(fpt, xFoxPro, pmReadOnly);
  EXPECT_EQ(Read(fox, 1).size(), 512u - 8);
  fox->Free();
  // Block length 0 is repaired to 512 (only when the file may be written).
  PutBE16(&bytes[FptHeader::BlockLength], 0);
  PutBE32(&bytes[512 + FptBlock::Length], 5);
  WriteFileBytes(fpt, bytes);
  fox = OpenMemo<TFoxProMemoFile>(fpt, xFoxPro, pmReadOnly);
  EXPECT_EQ(Read(fox, 1), "hello");
  fox->Free();
  // The read above already worked with 512-byte blocks, yet a read-only open must leave the stored
  // 0 alone.
  EXPECT_EQ(GetBE16(ReadFileBytes(fpt).data() + FptHeader::BlockLength), 0);
  fox = OpenMemo<TFoxProMemoFile>(fpt, xFoxPro, pmExclusiveOpen);
  // Opening for writing and closing again is enough to store the repaired size; no memo has to be
  // written.
  fox->Free();
  EXPECT_EQ(GetBE16(ReadFileBytes(fpt).data() + FptHeader::BlockLength), 512);
  // A block no larger than its 8-byte header: nothing is read or written.
  PutBE16(&bytes[FptHeader::BlockLength], 8);
  WriteFileBytes(fpt, bytes);
  fox = OpenMemo<TFoxProMemoFile>(fpt, xFoxPro, pmExclusiveOpen);
  // With 8-byte blocks, block 64 starts at byte 512, exactly where "hello" is stored, so the empty
  // result comes from the block size and not from a lack of data.
  EXPECT_EQ(Read(fox, 64), "");
  EXPECT_EQ(Raised([&] { Write(fox, "x"); }),
            "EDbfWriteError: Error while writing occurred. (Disk full?)");
  fox->Free();
}

TEST(MemoFile, MissingMemoFileReadsEmpty) {
  TTempDir dir;
  std::string name = dir.File("t.dbf");
  CreateTable(name, xBaseIV, {{"NOTES", 'M'}});
  TDbfFile* t = OpenTableFile(name, pmExclusiveOpen);
  std::vector<Byte> r(t->RecordSize());
  t->InitRecord(r.data());
  Integer block = Write(t->MemoFile(), "kept");
  t->SetFieldData(0, ftInteger, &block, r.data(), false);
  t->Insert(r.data());
  // The table is closed before its memo file is deleted, so the next open finds a record whose
  // memo number leads nowhere.
  t->Free();
  std::remove(dir.File("t.dbt").c_str());
  t = OpenTableFile(name, pmExclusiveOpen);
  ASSERT_TRUE(t->MemoFile()->Is<TNullMemoFile>());
  t->ReadRecord(1, r.data());
  Integer stored = 0;
  // The record itself is intact and still yields its block number; only the text behind it is
  // gone.
  EXPECT_TRUE(t->GetFieldData(0, ftInteger, r.data(), &stored, sizeof stored, false));
  EXPECT_EQ(Read(t->MemoFile(), stored), "");
  EXPECT_EQ(Raised([&] { Write(t->MemoFile(), "x"); }),
            "EDbfError: Memo file missing: \"" + dir.File("t.dbt") + "\"; memos cannot be written.");
  t->Free();
}

TEST(MemoFile, MemoCompanionsFollowTheTableName) {
  TTempDir dir;
  CreateTable(dir.File("UP.DBF"), xFoxPro, {{"NOTES", 'M'}});
  EXPECT_TRUE(FileExistsAt(dir.File("UP.FPT")));
  CreateTable(dir.File("low.dbf"), xBaseIII, {{"NOTES", 'M'}});
  // The memo file's extension now differs in case from the table's, and opening must find it and
  // report the name as it is on disk.
  std::rename(dir.File("low.dbt").c_str(), dir.File("low.DBT").c_str());
  TDbfFile* t = OpenTableFile(dir.File("low.dbf"), pmReadOnly);
  EXPECT_TRUE(t->MemoFile()->Is<TDbaseMemoFile>());
  EXPECT_EQ(t->MemoFile()->FileName(), dir.File("low.DBT"));
  t->Free();
}

namespace {

// Appends a record with the memo to the table file.
void AppendMemo(TDbfFile* ATable, const std::string& AText) {
  std::vector<Byte> r(ATable->RecordSize());
  ATable->InitRecord(r.data());
  // The memo is written first because the record has to carry the block number that the write
  // returns.
  Integer block = Write(ATable->MemoFile(), AText);
  ATable->SetFieldData(0, ftInteger, &block, r.data(), false);
  ATable->Insert(r.data());
}

// Record numbers start at 1. The record supplies the block number, and the text is then read from
// the table's memo file.
std::string MemoOf(TDbfFile* ATable, Integer ARecNo) {
  std::vector<Byte> r(ATable->RecordSize());
  ATable->ReadRecord(ARecNo, r.data());
  return Read(ATable->MemoFile(), ATable->GetMemoBlock(ATable->FieldDefs()->Items(0), r.data(), ARecNo));
}

}  // namespace

// The memo blocks follow the table's version byte, not its language byte;
// a byte without the memo bit leaves it to the memo file's own header.
TEST(MemoFile, LayoutFollowsTheVersionByteAndTheMemoHeader) {
  const struct {
    const char* What;
    Byte Level;       // the level the table is made at
    Byte Version;     // its version byte then
    Byte LangId;      // its language byte then
    int MemoVersion;  // the memo file's version byte then (-1: as made)
    // The level the table reports when opened, the block layout its memos use, and the version
    // byte on disk after an append. The first two can differ: in the first case the table opens as
    // dBase IV with dBase III memo blocks.
    Byte OpenLevel, Layout, VersionAfter;
  } cases[] = {
      {"dBase III with a language byte (python3-dbf)", xBaseIII, 0x83, 38, -1, xBaseIV, xBaseIII, 0x83},
      {"dBase IV without a language byte", xBaseIV, 0x8B, 0, -1, xBaseIII, xBaseIV, 0x8B},
      {"no memo bit, a dBase III memo file", xBaseIV, 0x03, 201, 3, xBaseIV, xBaseIII, 0x83},
      {"no memo bit, a dBase IV memo file", xBaseIV, 0x03, 201, 0, xBaseIV, xBaseIV, 0x8B},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir dir;
    const std::string name = dir.File("t.dbf"), memo = dir.File("t.dbt");
    CreateTable(name, c.Level, {{"NOTES", 'M'}}, c.Level == xBaseIII ? 0 : 201);
    TDbfFile* t = OpenTableFile(name, pmExclusiveOpen);
    AppendMemo(t, "old");
    t->Free();
    std::string bytes = ReadFileBytes(name);
    bytes[DbfHeader::Version] = static_cast<char>(c.Version);
    bytes[DbfHeader::LanguageId] = static_cast<char>(c.LangId);
    WriteFileBytes(name, bytes);
    if (c.MemoVersion >= 0) {
      std::string m = ReadFileBytes(memo);
      m[DbtHeader::Version] = static_cast<char>(c.MemoVersion);
      WriteFileBytes(memo, m);
    }
    t = OpenTableFile(name, pmSharedOpen);
    EXPECT_EQ(t->DbfVersion, c.OpenLevel);
    EXPECT_EQ(t->MemoLevel, c.Layout);
    EXPECT_EQ(t->MemoFile()->DbfVersion, c.Layout);
    AppendMemo(t, "new");
    // In the third case "old" was written as a counted dBase IV block while the layout is now
    // dBase III, so such a block must still read correctly.
    EXPECT_EQ(MemoOf(t, 1), "old");
    EXPECT_EQ(MemoOf(t, 2), "new");
    t->Free();
    EXPECT_EQ(Byte(ReadFileBytes(name)[DbfHeader::Version]), c.VersionAfter);
    const std::string blocks = ReadFileBytes(memo);
    // The appended memo fills the last block of the file. In the counted form its length is 0x0B,
    // or 3 + 8.
    const std::string written = blocks.substr(blocks.size() - 512, 8);
    EXPECT_EQ(written, c.Layout == xBaseIII ? std::string("new\x1A\x1A   ")
                                            : std::string("\xFF\xFF\x08\0\x0B\0\0\0", 8));
    // A pack keeps the layout and the version byte.
    t = OpenTableFile(name, pmExclusiveOpen);
    t->RestructureTable(nullptr, true);
    EXPECT_EQ(t->MemoLevel, c.Layout);
    EXPECT_EQ(MemoOf(t, 2), "new");
    t->Free();
    EXPECT_EQ(Byte(ReadFileBytes(name)[DbfHeader::Version]), c.VersionAfter);
    // Packing rewrites every memo in the table's layout: no counted block may remain under dBase
    // III, not even "old" from the third case, and under dBase IV the first one follows the
    // 512-byte header.
    EXPECT_EQ(ReadFileBytes(memo).find("\xFF\xFF\x08"), c.Layout == xBaseIII ? std::string::npos : 512u);
  }
}
