// Memo files: the block stores beside a DBF table that hold the contents of
// its memo, blob and graphic fields (the record keeps a block number).
// ".dbt" files of dBase III, IV and VII, ".fpt" files of FoxPro, and the null
// memo file that stands in when a table's memo file is missing.
#pragma once

#include <vector>

#include "dbf/xdbf_fields.h"
#include "dbf/xdbf_pgfile.h"
#include "platform/classes/streams.h"

// --- Layout of the memo files ------------------------------------------------------
// A 512-byte header, then blocks of the file's block length numbered from the
// start of the file (the header fills the first ones).  A memo runs over
// consecutive blocks; dBase III memos are text up to two 0x1A bytes, the
// others start with a block header that gives their length.
inline constexpr Integer MemoHeaderSize = 512;

// ".dbt" header, little-endian.
namespace DbtHeader {
inline constexpr Integer NextFreeBlock = 0;    // 4 bytes
inline constexpr Integer Version = 16;         // dBase III writes Dbase3Version
inline constexpr Byte Dbase3Version = 3;
inline constexpr Integer BlockLength = 20;     // 2 bytes, dBase IV and VII (0: DefaultBlockLength)
inline constexpr Integer DefaultBlockLength = 512;  // and always dBase III's
}  // namespace DbtHeader

// ".fpt" header, big-endian.
namespace FptHeader {
inline constexpr Integer NextFreeBlock = 0;    // 4 bytes
inline constexpr Integer BlockLength = 6;      // 2 bytes
inline constexpr Integer DefaultBlockLength = 512;  // given to a header that holds 0
}  // namespace FptHeader

// The start of a dBase IV or VII memo: the marker FF FF 08 00 and the
// memo's length with these 8 bytes, little-endian.
namespace DbtBlock {
inline constexpr Integer Marker = 0;
inline constexpr Byte MarkerBytes[4] = {0xFF, 0xFF, 0x08, 0x00};
inline constexpr Integer Length = 4;
inline constexpr Integer HeaderSize = 8;
// dBase III text ends with two of these (or one and a zero byte).
inline constexpr Byte TextEnd = 0x1A;
}  // namespace DbtBlock

// The start of a FoxPro memo: its type and the data's length (without
// these 8 bytes), big-endian.
namespace FptBlock {
inline constexpr Integer Type = 0;
inline constexpr DWord TypeText = 1;
inline constexpr Integer Length = 4;
inline constexpr Integer HeaderSize = 8;
}  // namespace FptBlock

class TDbfFile;

// A memo file is a paged file whose pages are blocks numbered from the start
// of the file: block n is at n x block length, so the 512-byte header fills
// the first block(s).
class TMemoFile : public TPagedFile {
  VP_CLASS(TMemoFile, TPagedFile)
 public:
  // Takes over the table's saved shared mode (nil: none).
  explicit TMemoFile(TDbfFile* ADbfFile);
  void BeforeDestruction() override;

  TDbfFile* DbfFile() const { return FDbfFile; }
  // The table's level code (xBaseIII ... xBaseVII).
  Byte DbfVersion = xBaseIV;
  // Block size for a new memo file; 0 = none given.
  Integer MemoBlockSize = 0;
  bool Opened() const { return FOpened; }

  virtual Integer GetBlockLen() = 0;
  // Data length of the block in the buffer; -1 when it carries no length
  // (text up to a terminator).
  virtual Integer GetMemoSize() = 0;
  virtual Integer GetNextFreeBlock() = 0;
  virtual void SetNextFreeBlock(Integer ABlockNo) = 0;
  virtual void SetBlockLen(Integer ALength) = 0;

  void OpenMemo();
  void CloseMemo();
  // Replaces the destination's contents with the memo at ABlockNo (empty for
  // 0, for a block outside the data blocks and for a file without a usable
  // block length).
  void ReadMemo(Integer ABlockNo, TStream* ADest);
  // Writes the whole source as the memo at ABlockNo, in place when it fits
  // the AReadSize bytes the old memo took, else appended after the end of
  // the file (the header's next free block then follows it); ABlockNo
  // receives the memo's block (0 for an empty source).
  // Raises EDbfError when the memo file is missing, EDbfWriteError when it
  // has no usable block length.
  void WriteMemo(Integer& ABlockNo, Integer AReadSize, TStream* ASource);

  // The table's memo file is missing (this object stands in for it).
  virtual bool Missing() const { return false; }

  // Bytes of memo header in the first block of a memo (none for dBase III).
  Integer BlockHeaderSize() const {
    return DbfVersion == xBaseIII ? 0 : DbfVersion == xFoxPro ? FptBlock::HeaderSize : DbtBlock::HeaderSize;
  }
  // The first block that can hold data (the header fills the ones before).
  Integer FirstDataBlock();
  // Block n can begin a memo: it lies after the header and inside the file,
  // whose block length is usable.
  bool IsDataBlock(Integer ABlockNo);

 protected:
  // Header bytes, or nil when the file has none.
  Byte* HeaderBytes() { return HeaderSize() >= MemoHeaderSize ? Header() : nullptr; }

 private:
  bool UsableBlockLength();
  // Reads block n into the buffer (zero-padded); false when nothing was read.
  bool ReadBlockInto(Integer ABlockNo);

  TDbfFile* FDbfFile;
  bool FOpened = false;
  // One block plus two bytes that are always zero.
  std::vector<Byte> FBuffer;
  friend class TDbaseMemoFile;
  friend class TFoxProMemoFile;
};

// ".dbt" files (DbtHeader, DbtBlock).
class TDbaseMemoFile : public TMemoFile {
  VP_CLASS(TDbaseMemoFile, TMemoFile)
 public:
  using TMemoFile::TMemoFile;
  Integer GetBlockLen() override;
  Integer GetMemoSize() override;
  Integer GetNextFreeBlock() override;
  void SetNextFreeBlock(Integer ABlockNo) override;
  void SetBlockLen(Integer ALength) override;
};

// ".fpt" files (FptHeader, FptBlock).
class TFoxProMemoFile : public TMemoFile {
  VP_CLASS(TFoxProMemoFile, TMemoFile)
 public:
  using TMemoFile::TMemoFile;
  Integer GetBlockLen() override;
  Integer GetMemoSize() override;
  Integer GetNextFreeBlock() override;
  void SetNextFreeBlock(Integer ABlockNo) override;
  void SetBlockLen(Integer ALength) override;
};

// Stands in for a missing memo file: no file, no header, every memo empty.
class TNullMemoFile : public TMemoFile {
  VP_CLASS(TNullMemoFile, TMemoFile)
 public:
  using TMemoFile::TMemoFile;
  bool Missing() const override { return true; }
  Integer GetBlockLen() override { return 0; }
  Integer GetMemoSize() override { return 0; }
  Integer GetNextFreeBlock() override { return 0; }
  void SetNextFreeBlock(Integer) override {}
  void SetBlockLen(Integer) override {}
  void SetHeaderOffset(Integer) override {}
  void SetRecordSize(Integer) override {}
  void SetHeaderSize(Integer) override {}
  bool LockSection(Int64, Int64, bool) override { return true; }
  bool UnlockSection(Int64, Int64) override { return true; }
  void OpenFile() override {}
  void CloseFile() override {}
  Integer ReadRecord(Integer, void*) override { return 0; }
  void WriteRecord(Integer, const void*) override {}
};
