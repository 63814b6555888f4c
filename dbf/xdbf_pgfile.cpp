#include "dbf/xdbf_pgfile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_oscalls.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TPagedFile)

namespace {

// Sizes are 64-bit (tables grow past 2 GB); an unknown size reads as 0.
Int64 ClampSize(Int64 ASize) { return std::max<Int64>(ASize, 0); }

bool IsMemoryMode(TPagedFileMode AMode) { return AMode == pmMemoryCreate || AMode == pmMemoryOpen; }

// Access of the file stream per mode.  Exclusive modes take the share lock
// that excludes every other open, so packing and restructuring never run
// while another open of the table exists.
Word StreamMode(TPagedFileMode AMode) {
  switch (AMode) {
    case pmExclusiveCreate:
    case pmExclusiveOpen:
      return fmOpenReadWrite | fmShareExclusive;
    case pmSharedCreate:
    case pmSharedOpen:
      return fmOpenReadWrite | fmShareDenyNone;
    default:
      return fmOpenRead | fmShareDenyNone;
  }
}

}  // namespace

TPagedFile::TPagedFile() = default;

TPagedFile::~TPagedFile() {
  if (FOwnsStream) FreeAndNil(FStream);
}

void TPagedFile::BeforeDestruction() {
  UnlockWholeFile();
  CloseFile();
  inherited::BeforeDestruction();
}

void TPagedFile::SetFileName(const AnsiString& AFileName) {
  if (!FActive) FFileName = AFileName;
}

void TPagedFile::SetStream(TStream* AStream) {
  if (FActive) return;
  if (FOwnsStream) FreeAndNil(FStream);
  FStream = AStream;
  FOwnsStream = false;
  FStreamIsFile = false;
}

bool TPagedFile::IsCreateMode() const {
  return FMode == pmMemoryCreate || FMode == pmExclusiveCreate || FMode == pmSharedCreate;
}

bool TPagedFile::IsShared() const {
  return FMode == pmSharedCreate || FMode == pmSharedOpen || FMode == pmReadOnly;
}

int TPagedFile::Handle() const {
  auto* handle = dynamic_cast<THandleStream*>(FStream);
  return handle ? handle->Handle() : -1;
}

// --- Geometry ------------------------------------------------------------------

void TPagedFile::Recount() {
  FSizeChanged = true;
  FPageCount = 0;  // no page is known to be in use yet
}

void TPagedFile::RecomputePagesPerRecord() {
  FPagesPerRecord = FPageSize == 0 ? 0 : FRecordSize / FPageSize;
}

void TPagedFile::SetHeaderOffset(Integer AOffset) {
  if (AOffset == FHeaderOffset) return;
  FlushHeader();
  FHeaderOffset = AOffset;
}

void TPagedFile::SetHeaderSize(Integer ASize) {
  if (ASize == FHeaderSize) return;
  FlushHeader();
  if (ASize < 0) ASize = 0;
  // A size of 0 keeps the old buffer, so its bytes can still be read.
  if (ASize != 0) FHeader.assign(static_cast<std::size_t>(ASize), 0);
  FHeaderSize = ASize;
  Recount();
  ReadHeader();
}

void TPagedFile::SetRecordSize(Integer ASize) {
  if (ASize == FRecordSize) return;
  FRecordSize = ASize;
  FPageSize = ASize;
  Recount();
  RecomputePagesPerRecord();
}

void TPagedFile::SetPageSize(Integer ASize) {
  if (ASize == FPageSize) return;
  FPageSize = ASize;
  Recount();
  RecomputePagesPerRecord();
}

void TPagedFile::SetPagesAfterHeader(bool AValue) {
  if (AValue == FPagesAfterHeader) return;
  FPagesAfterHeader = AValue;
  Recount();
}

// --- Open and close ----------------------------------------------------------

void TPagedFile::OpenFile() {
  if (FActive) return;
  FUserMode = FMode;
  FPosition = -1;
  if (IsMemoryMode(FMode)) {
    if (!FStream) {
      FMode = pmMemoryCreate;
      FStream = new TMemoryStream();
      FOwnsStream = true;
      FStreamIsFile = false;
    }
  } else {
    if (!FileExistsAt(FFileName)) {
      if (FCreateIfMissing) {
        if (FMode == pmExclusiveOpen)
          FMode = pmExclusiveCreate;
        else if (FMode == pmSharedOpen || FMode == pmReadOnly)
          FMode = pmSharedCreate;
      }
      if (!IsCreateMode()) RaiseNew<Exception>(Format(DbfMsg::SFileNotFound, {FFileName}));
      FreeObject(new TFileStream(FFileName, fmCreate | fmShareDenyNone));
    }
    if (FOwnsStream) FreeAndNil(FStream);
    FStream = new TFileStream(FFileName, StreamMode(FMode));
    FOwnsStream = true;
    FStreamIsFile = true;
    if (IsCreateMode()) FStream->SetSize(0);
    FPosition = -1;
  }
  FCachedSize = ClampSize(FStream->Size());
  Recount();
  FLocksNeeded = IsShared();
  FActive = true;
}

void TPagedFile::ReleaseStream() {
  if (!FStreamIsFile) return;
  FreeAndNil(FStream);
  FOwnsStream = false;
  FStreamIsFile = false;
}

void TPagedFile::CloseFile() {
  if (!FActive) return;
  FlushHeader();
  ReleaseStream();  // closing the descriptor drops its locks
  FPosition = -1;
  FFileLocked = false;
  FHeldRecords.clear();
  FMode = FUserMode;
  FActive = false;
  FCachedRecordCount = 0;
}

void TPagedFile::DeleteFile() {
  if (!FActive) std::remove(FFileName.c_str());
}

void TPagedFile::CreateDone() {
  if (FMode == pmExclusiveCreate)
    FMode = pmExclusiveOpen;
  else if (FMode == pmSharedCreate)
    FMode = pmSharedOpen;
}

void TPagedFile::RequireExclusive() {
  if (IsShared()) RaiseNew<EDbfError>(DbfMsg::SNeedExclusiveAccess);
}

void TPagedFile::TryExclusive() {
  if (FTempMode != pmNone || !IsShared()) return;
  FTempMode = FMode == pmReadOnly ? pmReadOnly : pmSharedOpen;
  CloseFile();
  FMode = pmExclusiveOpen;
  try {
    OpenFile();
  } catch (const RaisedException& e) {
    if (!e.Object()->Is<EFOpenError>()) throw;
    EndExclusive();  // another open holds the file: stay shared
  }
}

void TPagedFile::EndExclusive() {
  if (FTempMode == pmNone) return;
  CloseFile();
  FMode = FTempMode;
  FTempMode = pmNone;
  OpenFile();
}

// --- Pages and records ---------------------------------------------------------

Int64 TPagedFile::RecordOffset(Integer APage) const {
  if (!FPagesAfterHeader) return static_cast<Int64>(APage) * FPageSize;
  if (APage == 0) return 0;
  return (static_cast<Int64>(APage) - 1) * FPageSize + FHeaderOffset + FHeaderSize;
}

Int64 TPagedFile::StreamSize() {
  const int handle = Handle();
  if (handle >= 0) {
    const Int64 size = OpenFileSize(handle);
    if (size >= 0) return size;
  }
  return FStream->Size();
}

Integer TPagedFile::PageCountNow() {
  if (FLocksNeeded && FStream) {
    const Int64 size = ClampSize(StreamSize());
    if (size != FCachedSize) {
      FCachedSize = size;
      FSizeChanged = true;
    }
    // Pages past those in use may be filled without the file growing.
    if (FPageCount < FPagesInFile) FSizeChanged = true;
  }
  return PageCountSeen();
}

Integer TPagedFile::PageCountSeen() {
  if (FSizeChanged) {
    FSizeChanged = false;
    if (FPageSize == 0 || !FActive) {
      FPagesInFile = 0;
      FPageCount = 0;
    } else {
      const Int64 data = FPagesAfterHeader ? FCachedSize - FHeaderSize - FHeaderOffset : FCachedSize;
      // Page numbers are 32-bit: a file holding more pages shows the most
      // they can number.
      FPagesInFile = static_cast<Integer>(
          std::clamp<Int64>(data / FPageSize, 0, std::numeric_limits<Integer>::max()));
      // The pages found in use before stay so while the file holds them.
      FPageCount = PagesInUse(std::min(FPageCount, FPagesInFile), FPagesInFile);
    }
  }
  return FPageCount;
}

void TPagedFile::SetPageCount(Integer ACount) {
  if (ACount == PageCountNow() || !FStream) return;
  Int64 size = static_cast<Int64>(std::max(ACount, 0)) * FPageSize;
  if (FPagesAfterHeader) size += FHeaderSize + FHeaderOffset;
  FStream->SetSize(size);
  FPosition = -1;
  FCachedSize = ClampSize(size);
  FSizeChanged = false;
  FPagesInFile = ACount;
  FPageCount = ACount;
}

bool TPagedFile::HasPage(Integer APage) {
  if (!IsShared() || FCachedRecordCount < APage) FCachedRecordCount = PageCountNow();
  return APage >= 0 && APage <= FCachedRecordCount;
}

void TPagedFile::Seek(Int64 AOffset) {
  if (!FStream) return;
  // The position is followed here, so the stream moves only when it must.
  if (FPosition != AOffset) FStream->SetPosition(AOffset);
  FPosition = AOffset;
}

Int64 TPagedFile::StreamPosition() {
  if (FPosition < 0) FPosition = FStream->Position();
  return FPosition;
}

Integer TPagedFile::ReadBlock(void* ABuffer, Integer ACount) {
  if (!FStream || ACount <= 0) return 0;
  const Int64 read = std::max<Int64>(0, FStream->Read(ABuffer, ACount));
  if (FPosition >= 0) FPosition += read;
  return static_cast<Integer>(read);
}

void TPagedFile::WriteBlock(const void* ABuffer, Integer ACount) {
  if (!FStream || ACount <= 0) return;
  const Int64 position = StreamPosition();
  if (position > FCachedSize) {  // writing past the end grows the file
    FCachedSize = ClampSize(position);
    FSizeChanged = true;
  }
  const Int64 written = std::max<Int64>(0, FStream->Write(ABuffer, ACount));
  if (written < ACount) FWriteError = true;
  FPosition = position + written;
}

Integer TPagedFile::ReadAt(Int64 AOffset, void* ABuffer, Integer ACount) {
  const int handle = Handle();
  if (handle >= 0) return ReadFileAt(handle, AOffset, ABuffer, ACount);
  Seek(AOffset);
  return ReadBlock(ABuffer, ACount);
}

bool TPagedFile::SizeAndTime(Int64* ASize, Int64* ATime) const {
  const int handle = Handle();
  return handle >= 0 && OpenFileSizeAndTime(handle, ASize, ATime);
}

void TPagedFile::ReadHeader() {
  FlushHeader();
  if (FHeaderSize == 0) return;
  // A file's header is read where it lies, in one call; what lies past the
  // end of the file reads as zeros.
  const int handle = Handle();
  Integer read = 0;
  if (handle >= 0) {
    read = ReadFileAt(handle, FHeaderOffset, FHeader.data(), FHeaderSize);
  } else {
    Int64 available = FStream ? FStream->Size() - FHeaderOffset : 0;
    if (available > 0) {
      Seek(FHeaderOffset);
      read = ReadBlock(FHeader.data(), static_cast<Integer>(std::min<Int64>(available, FHeaderSize)));
    }
  }
  std::fill(FHeader.begin() + read, FHeader.end(), 0);
}

void TPagedFile::WriteHeader() {
  FHeaderModified = true;
  if (FLocksNeeded) FlushHeader();
}

void TPagedFile::FlushHeader() {
  if (!FHeaderModified) return;
  if (FStream && FHeaderSize > 0) {
    Seek(FHeaderOffset);
    WriteBlock(FHeader.data(), FHeaderSize);
    const Int64 size = ClampSize(StreamSize());
    if (size > FCachedSize) {
      FCachedSize = size;
      FSizeChanged = true;
    }
  }
  FHeaderModified = false;
}

Integer TPagedFile::ReadRecord(Integer APage, void* ABuffer) {
  // A file is read where the record lies, in one call that leaves the
  // position alone.
  const int handle = Handle();
  if (handle >= 0) return FRecordSize > 0 ? ReadFileAt(handle, RecordOffset(APage), ABuffer, FRecordSize) : 0;
  Seek(RecordOffset(APage));
  return ReadBlock(ABuffer, FRecordSize);
}

void TPagedFile::WriteRecord(Integer APage, const void* ABuffer) {
  if (!FStream || FRecordSize <= 0) return;
  Seek(RecordOffset(APage));
  WriteBlock(ABuffer, FRecordSize);
  const Int64 position = StreamPosition();
  const bool allInUse = FPageCount >= FPagesInFile;
  while (FCachedSize < position) {
    FCachedSize += FRecordSize;
    FPagesInFile += FPagesPerRecord;
  }
  // A record written over the padding after the last one is in use.
  const Integer last = APage + FPagesPerRecord - (FPagesAfterHeader ? 1 : 0);
  FPageCount = allInUse ? FPagesInFile : std::max(FPageCount, std::min(last, FPagesInFile));
}

Byte TPagedFile::ReadChar() {
  Byte b = 0;
  ReadBlock(&b, 1);
  return b;
}

void TPagedFile::WriteChar(Byte AValue) { WriteBlock(&AValue, 1); }

// --- Locks ---------------------------------------------------------------------

TPagedFile::TRange TPagedFile::WholeFileRange() const {
  if (FReservedRangeLocks) return {WholeFileLockOffset, WholeFileLockLength};
  return {0, LockRangeTop};
}

TPagedFile::TRange TPagedFile::RecordRange(Integer ARecord) const {
  if (FReservedRangeLocks) return {LockRangeTop - ARecord, 1};
  return {RecordOffset(ARecord), std::max(FRecordSize, 1)};
}

bool TPagedFile::LockSection(Int64 AOffset, Int64 ALength, bool AWait) {
  int handle = Handle();
  if (handle < 0) return true;  // a memory stream has nobody to share with
  return LockFileRange(handle, AOffset, ALength, AWait) == TLockResult::Locked;
}

bool TPagedFile::UnlockSection(Int64 AOffset, Int64 ALength) {
  int handle = Handle();
  return handle < 0 || UnlockFileRange(handle, AOffset, ALength);
}

bool TPagedFile::LockWholeFile(bool AWait) {
  if (!FLocksNeeded || FFileLocked) return true;
  TRange whole = WholeFileRange();
  FFileLocked = LockSection(whole.Offset, whole.Length, AWait);
  return FFileLocked;
}

void TPagedFile::UnlockWholeFile() {
  if (!FLocksNeeded || !FFileLocked) return;
  // Unlock only the gaps between the records still held, so their locks stay.
  TRange whole = WholeFileRange();
  std::vector<TRange> held;
  for (Integer record : FHeldRecords) held.push_back(RecordRange(record));
  std::sort(held.begin(), held.end(),
            [](const TRange& A, const TRange& B) { return A.Offset < B.Offset; });
  bool ok = true;
  Int64 from = whole.Offset;
  const Int64 end = whole.Offset + whole.Length;
  for (const TRange& r : held) {
    if (r.Offset > from) ok = UnlockSection(from, std::min(r.Offset, end) - from) && ok;
    from = std::max(from, r.Offset + r.Length);
    if (from >= end) break;
  }
  if (from < end) ok = UnlockSection(from, end - from) && ok;
  FFileLocked = !ok;
}

bool TPagedFile::LockRecord(Integer ARecord, bool AWait) {
  if (!FLocksNeeded) return true;
  bool held = std::find(FHeldRecords.begin(), FHeldRecords.end(), ARecord) != FHeldRecords.end();
  if (!FFileLocked) {
    TRange r = RecordRange(ARecord);
    if (!LockSection(r.Offset, r.Length, AWait)) return false;
  }
  if (!held) FHeldRecords.push_back(ARecord);
  return true;
}

bool TPagedFile::HoldsRecord(Integer ARecord) const {
  return std::find(FHeldRecords.begin(), FHeldRecords.end(), ARecord) != FHeldRecords.end();
}

void TPagedFile::LockRecordForReading(Integer ARecord) {
  const int handle = Handle();
  if (!FLocksNeeded || FFileLocked || handle < 0) return;
  const TRange r = RecordRange(ARecord);
  LockFileRange(handle, r.Offset, r.Length, true, true);
}

void TPagedFile::UnlockRecordForReading(Integer ARecord) {
  if (!FLocksNeeded || FFileLocked) return;
  const TRange r = RecordRange(ARecord);
  UnlockSection(r.Offset, r.Length);
}

void TPagedFile::UnlockRecord(Integer ARecord) {
  if (!FLocksNeeded) return;
  auto it = std::find(FHeldRecords.begin(), FHeldRecords.end(), ARecord);
  if (it != FHeldRecords.end()) FHeldRecords.erase(it);
  if (FFileLocked) return;
  TRange r = RecordRange(ARecord);
  UnlockSection(r.Offset, r.Length);
}
