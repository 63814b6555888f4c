// Tables past 2 GB, as other programs write them after years: every record
// the header and the file agree on is read (offsets are 64-bit), and no
// open writes a lower count into the header.  The files are sparse: the
// header, a few records at their offsets and the end marker are written,
// the rest is a hole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"

namespace {

// ID C(10) and sixteen C(250) fields: 4 011 bytes a record.
std::vector<TDescriptor> WideFields() {
  std::vector<TDescriptor> fields = {{"ID", 'C', 10}};
  for (int i = 0; i < 16; ++i) fields.push_back({"F" + std::to_string(i), 'C', 250});
  return fields;
}

std::string WideRecord(const std::string& AId) {
  std::string record(4011, ' ');
  record.replace(1, AId.size(), AId);
  record.replace(11, 4, "body");
  return record;
}

// A dBase IV table of ACount records in code page 1251 whose records named
// in AWritten hold "R" + their number; its size.
Int64 WriteSparseTable(const std::string& AFileName, Integer ACount, const std::vector<Integer>& AWritten) {
  const std::string image = MakeDbfImage(0x03, 201, WideFields(), {}, false, -1, -1, ACount);
  const Int64 header = static_cast<Int64>(image.size()) - 1;  // without the end marker
  const Int64 size = header + static_cast<Int64>(ACount) * 4011 + 1;
  const int fd = ::open(AFileName.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, image.data(), static_cast<std::size_t>(header), 0), header);
  EXPECT_EQ(::ftruncate(fd, size), 0);
  for (Integer recNo : AWritten) {
    const std::string record = WideRecord("R" + std::to_string(recNo));
    const Int64 at = header + static_cast<Int64>(recNo - 1) * 4011;
    EXPECT_EQ(::pwrite(fd, record.data(), record.size(), at), static_cast<ssize_t>(record.size()));
  }
  const char end = static_cast<char>(DbfHeader::DataEnd);
  EXPECT_EQ(::pwrite(fd, &end, 1, size - 1), 1);
  ::close(fd);
  return size;
}

// The record count in the file's header (read alone: the file is large).
DWord StoredCount(const std::string& AFileName) {
  Byte count[4] = {};
  const int fd = ::open(AFileName.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, count, sizeof count, DbfHeader::RecordCount), 4);
  ::close(fd);
  return GetLE32(count);
}

}  // namespace

TEST(LargeTables, TablesPastTwoGigabytesReadWhole) {
  struct TRow {
    Integer Count;  // 2.2 GB and 4.4 GB
  };
  for (const TRow& row : {TRow{540000}, TRow{1100000}}) {
    TTempDir dir;
    const std::string name = dir.File("big.dbf");
    const Integer last = row.Count;
    const Int64 size = WriteSparseTable(name, row.Count, {1, 539500, last - 1, last});
    ASSERT_GT(size, Int64{1} << 31);
    for (bool exclusive : {true, false}) {
      SCOPED_TRACE(std::to_string(row.Count) + (exclusive ? " exclusive" : " shared"));
      TOwned<TxDbf> dbf(new TxDbf(nullptr));
      dbf->SetFilePath(dir.Path());
      dbf->SetTableName("big.dbf");
      dbf->SetExclusive(exclusive);
      dbf->Open();
      EXPECT_EQ(dbf->RecordCount(), row.Count);
      dbf->Last();
      EXPECT_EQ(dbf->FieldByName("ID")->AsString(), "R" + std::to_string(last));
      EXPECT_EQ(dbf->FieldByName("F0")->AsString(), "body");
      dbf->Prior();
      EXPECT_EQ(dbf->FieldByName("ID")->AsString(), "R" + std::to_string(last - 1));
      dbf->SetRecNoValue(539500);
      EXPECT_EQ(dbf->RecNo(), 539500);
      EXPECT_EQ(dbf->FieldByName("ID")->AsString(), "R539500");
      dbf->First();
      EXPECT_EQ(dbf->FieldByName("ID")->AsString(), "R1");
      dbf->Close();
      // The open and the close leave the header's count as it was.
      EXPECT_EQ(StoredCount(name), static_cast<DWord>(row.Count));
    }
    // The engine's own table file, opened writable and closed.
    {
      TOwned<TDbfFile> table(OpenTableFile(name, pmExclusiveOpen));
      EXPECT_EQ(table->RecordCount(), row.Count);
      std::vector<Byte> record(static_cast<std::size_t>(table->RecordSize()));
      EXPECT_EQ(table->ReadRecord(last, record.data()), table->RecordSize());
      EXPECT_EQ(std::string(reinterpret_cast<char*>(record.data()) + 1, 10), "R" + std::to_string(last) +
                                                                              std::string(9 - std::to_string(last).size(), ' '));
    }
    EXPECT_EQ(StoredCount(name), static_cast<DWord>(row.Count));
    EXPECT_EQ(::truncate(name.c_str(), 0), 0);  // frees the blocks at once
  }
}
