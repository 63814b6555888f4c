// TPagedFile: the storage under the table, memo and index files of the DBF
// engine.  A file is an optional header at HeaderOffset followed by numbered
// pages of PageSize bytes; a record is one or more pages.  It opens the file in
// one of eight access modes, keeps a cached size and page count, reads and
// writes the header and single records, and shares the file between
// processes (and between opens within one process) with byte-range locks.
#pragma once

#include <vector>

#include "platform/rtl/objects.h"
#include "platform/classes/streams.h"
#include "platform/rtl/types.h"

enum TPagedFileMode : Byte {
  pmNone,
  pmMemoryCreate,
  pmMemoryOpen,
  pmExclusiveCreate,
  pmExclusiveOpen,
  pmSharedCreate,
  pmSharedOpen,
  pmReadOnly
};

// Lock ranges of the reserved-range scheme: the whole file is the bytes
// 1147483647..2147483647, record n (n = 0 guards the header) the byte
// 2147483647 - n.  They lie above any data, so locks never cover readable bytes.
inline constexpr Int64 LockRangeTop = 2147483647;
inline constexpr Int64 WholeFileLockOffset = 1147483647;
inline constexpr Int64 WholeFileLockLength = 1000000001;

namespace vp_detail {
// Holds a lock of an object for a scope: ALock when made, AUnlock at the end.
template <class T, void (T::*ALock)(), void (T::*AUnlock)()>
class TScopedLock {
 public:
  explicit TScopedLock(T* AObject) : FObject(AObject) { (FObject->*ALock)(); }
  ~TScopedLock() { (FObject->*AUnlock)(); }
  TScopedLock(const TScopedLock&) = delete;
  TScopedLock& operator=(const TScopedLock&) = delete;

 private:
  T* FObject;
};
}  // namespace vp_detail

class TPagedFile : public TObject {
  VP_CLASS(TPagedFile, TObject)
 public:
  TPagedFile();
  ~TPagedFile() override;
  // Releases the whole-file lock and closes the file.
  void BeforeDestruction() override;

  // --- Set-up (ignored while open) ---
  void SetFileName(const AnsiString& AFileName);
  const AnsiString& FileName() const { return FFileName; }
  // An outside stream for the memory modes; the caller keeps ownership.
  void SetStream(TStream* AStream);
  TStream* Stream() const { return FStream; }
  TPagedFileMode Mode() const { return FMode; }
  void SetMode(TPagedFileMode AMode) { FMode = AMode; }
  bool CreateIfMissing() const { return FCreateIfMissing; }
  void SetCreateIfMissing(bool AValue) { FCreateIfMissing = AValue; }
  bool ReservedRangeLocks() const { return FReservedRangeLocks; }
  void SetReservedRangeLocks(bool AValue) { FReservedRangeLocks = AValue; }

  // --- Geometry ---
  Integer HeaderOffset() const { return FHeaderOffset; }
  Integer HeaderSize() const { return FHeaderSize; }
  Integer RecordSize() const { return FRecordSize; }
  Integer PageSize() const { return FPageSize; }
  Integer PagesPerRecord() const { return FPagesPerRecord; }
  bool PagesAfterHeader() const { return FPagesAfterHeader; }
  virtual void SetHeaderOffset(Integer AOffset);
  virtual void SetRecordSize(Integer ASize);
  // Reallocates the header buffer and reads the header.
  virtual void SetHeaderSize(Integer ASize);
  virtual void SetPagesAfterHeader(bool AValue);
  void SetPageSize(Integer ASize);
  // The header buffer: HeaderSize bytes (nil when there is no header).
  Byte* Header() { return FHeader.empty() ? nullptr : FHeader.data(); }

  // --- State ---
  bool Active() const { return FActive; }
  bool IsCreateMode() const;
  bool IsShared() const;
  bool LocksNeeded() const { return FLocksNeeded; }
  bool FileLocked() const { return FFileLocked; }
  bool WriteError() const { return FWriteError; }
  void ResetWriteError() { FWriteError = false; }
  TPagedFileMode TempMode() const { return FTempMode; }

  // --- Open and close ---
  virtual void OpenFile();
  virtual void CloseFile();
  void DeleteFile();
  // After a new file's structure is written: create modes become open modes.
  void CreateDone();
  // EDbfError "Exclusive access is required for this operation." when shared.
  void RequireExclusive();
  // Reopens a shared file exclusively when no other open holds it; otherwise
  // stays shared without an error (check IsShared afterwards).
  virtual void TryExclusive();
  virtual void EndExclusive();

  // --- Pages and records ---
  // Byte offset of a page, computed in 64 bits.
  Int64 RecordOffset(Integer APage) const;
  // Pages in use in the file; a shared file looks at its size again (and
  // at the pages past those in use, which another open may fill).
  Integer PageCountNow();
  // Pages in use as the file was last seen (no new look at the file).
  Integer PageCountSeen();
  void SetPageCount(Integer ACount);
  bool HasPage(Integer APage);
  Integer CachedRecordCount() const { return FCachedRecordCount; }
  // Reads the header (zeros past the end of the file).
  void ReadHeader();
  // Marks the header changed; a shared file writes it at once.
  virtual void WriteHeader();
  void FlushHeader();
  // Reads RecordSize bytes of page APage; the count read.
  virtual Integer ReadRecord(Integer APage, void* ABuffer);
  virtual void WriteRecord(Integer APage, const void* ABuffer);
  // One byte at the current stream position.
  Byte ReadChar();
  void WriteChar(Byte AValue);
  // Moves the stream position; writing there grows CachedSize.
  void Seek(Int64 AOffset);
  virtual void Flush() {}

  // --- Locks ---
  virtual bool LockSection(Int64 AOffset, Int64 ALength, bool AWait);
  virtual bool UnlockSection(Int64 AOffset, Int64 ALength);
  bool LockWholeFile(bool AWait);
  // Releases the whole-file range except the record locks still held.
  void UnlockWholeFile();
  // Record (or page) n; n = 0 is the lock that guards the header.
  bool LockRecord(Integer ARecord, bool AWait);
  void UnlockRecord(Integer ARecord);
  // This open holds record (or page) n locked.
  bool HoldsRecord(Integer ARecord) const;
  // The same range locked for reading (waiting while another open holds
  // it for writing; readers share it), and released.  Nothing while the
  // whole file is locked.
  void LockRecordForReading(Integer ARecord);
  void UnlockRecordForReading(Integer ARecord);

 protected:
  // Of the APages whole pages the file holds, those in use, the first AKnown
  // known to be: all of them here (a table leaves out the padding other
  // programs write after its last record).
  virtual Integer PagesInUse(Integer AKnown, Integer APages) {
    (void)AKnown;
    return APages;
  }
  // The shared mode to return to after an exclusive phase (memo files take
  // over their table's).
  void SetTempMode(TPagedFileMode AMode) { FTempMode = AMode; }
  // Reads up to ACount bytes at the current position; the count read.
  Integer ReadBlock(void* ABuffer, Integer ACount);
  // Reads up to ACount bytes at AOffset (a file: one call that leaves the
  // position alone); the count read.
  Integer ReadAt(Int64 AOffset, void* ABuffer, Integer ACount);
  // The file's size and the time of its last change (nanoseconds); false
  // for a stream that is no file.
  bool SizeAndTime(Int64* ASize, Int64* ATime) const;
  // Writes at the current position under the write error rule.
  void WriteBlock(const void* ABuffer, Integer ACount);

 private:
  struct TRange {
    Int64 Offset;
    Int64 Length;
  };
  TRange WholeFileRange() const;
  // The page count is taken afresh, with no page known to be in use.
  void Recount();
  TRange RecordRange(Integer ARecord) const;
  void RecomputePagesPerRecord();
  void ReleaseStream();
  int Handle() const;
  // The stream's position as followed by Seek, reads and writes.
  Int64 StreamPosition();
  // The stream's size (of a file: asked of the system in one call).
  Int64 StreamSize();

  TStream* FStream = nullptr;
  bool FOwnsStream = false;   // a file stream, or a memory stream made here
  bool FStreamIsFile = false;
  Integer FHeaderOffset = 0;
  Integer FHeaderSize = 0;
  Integer FRecordSize = 0;
  Integer FPageSize = 0;
  Integer FPageCount = 0;    // pages in use
  Integer FPagesInFile = 0;  // whole pages the file holds
  Integer FPagesPerRecord = 0;
  Int64 FCachedSize = 0;
  Integer FCachedRecordCount = 0;
  Int64 FPosition = -1;  // -1: not known
  std::vector<Byte> FHeader;
  bool FActive = false;
  bool FSizeChanged = false;
  bool FHeaderModified = false;
  bool FPagesAfterHeader = true;
  TPagedFileMode FMode = pmReadOnly;
  TPagedFileMode FTempMode = pmNone;
  TPagedFileMode FUserMode = pmReadOnly;
  bool FCreateIfMissing = false;
  bool FLocksNeeded = false;
  bool FReservedRangeLocks = true;
  bool FFileLocked = false;
  AnsiString FFileName;
  bool FWriteError = false;
  // Records this file holds locked (also those taken while the whole-file
  // lock covered them), kept across a whole-file unlock.
  std::vector<Integer> FHeldRecords;
};
