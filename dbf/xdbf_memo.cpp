#include "dbf/xdbf_memo.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_messages.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TMemoFile)
VP_IMPLEMENT_CLASS(TDbaseMemoFile)
VP_IMPLEMENT_CLASS(TFoxProMemoFile)
VP_IMPLEMENT_CLASS(TNullMemoFile)

namespace {

using DbtBlock::TextEnd;
// Counted memos of both kinds start their data at the same place.
static_assert(DbtBlock::HeaderSize == FptBlock::HeaderSize);

Int64 CeilDiv(Int64 A, Int64 B) { return (A + B - 1) / B; }

}  // namespace

TMemoFile::TMemoFile(TDbfFile* ADbfFile) : FDbfFile(ADbfFile) {
  if (ADbfFile) SetTempMode(ADbfFile->TempMode());
}

void TMemoFile::BeforeDestruction() {
  CloseMemo();
  inherited::BeforeDestruction();
}

Integer TMemoFile::FirstDataBlock() {
  Integer b = RecordSize();
  if (b <= 0) return 1;
  return static_cast<Integer>(std::max<Int64>(1, CeilDiv(MemoHeaderSize, b)));
}

bool TMemoFile::UsableBlockLength() { return RecordSize() > BlockHeaderSize(); }

bool TMemoFile::IsDataBlock(Integer ABlockNo) {
  if (!FOpened || !UsableBlockLength() || !Stream() || ABlockNo < FirstDataBlock()) return false;
  return static_cast<Int64>(ABlockNo) * RecordSize() < Stream()->Size();
}

void TMemoFile::OpenMemo() {
  if (FOpened) return;
  SetPagesAfterHeader(false);
  OpenFile();
  SetHeaderSize(MemoHeaderSize);
  Byte* header = HeaderBytes();
  if (DbfVersion == xBaseIII && header) header[DbtHeader::Version] = DbtHeader::Dbase3Version;
  SetReservedRangeLocks(false);  // memo locks lie on the file's own bytes
  const bool writable = Mode() != pmReadOnly && Mode() != pmNone;
  if (IsCreateMode() || !header) {
    Integer first = 1;
    if (MemoBlockSize > 0) first = static_cast<Integer>(std::max<Int64>(1, CeilDiv(MemoHeaderSize, MemoBlockSize)));
    SetNextFreeBlock(first);
    SetBlockLen(MemoBlockSize);
    WriteHeader();
  }
  SetRecordSize(GetBlockLen());
  if (RecordSize() == 0 && DbfVersion == xFoxPro && header) {
    SetBlockLen(FptHeader::DefaultBlockLength);
    SetRecordSize(FptHeader::DefaultBlockLength);
    if (writable) WriteHeader();
  }
  // A file that holds more than its header holds memos, which begin after
  // the first data block: a block length that puts that block past the end
  // of the file is not the file's, and its blocks are not read or written.
  const Int64 size = Stream() ? Stream()->Size() : 0;
  if (!IsCreateMode() && header && size > MemoHeaderSize &&
      size <= static_cast<Int64>(FirstDataBlock()) * RecordSize())
    SetRecordSize(0);
  FBuffer.assign(static_cast<std::size_t>(std::max(RecordSize(), 0)) + 2, 0);
  FOpened = true;
}

void TMemoFile::CloseMemo() {
  if (!FOpened) return;
  CloseFile();
  FBuffer.clear();
  FOpened = false;
}

bool TMemoFile::ReadBlockInto(Integer ABlockNo) {
  const Integer b = RecordSize();
  Integer got = ReadRecord(ABlockNo, FBuffer.data());
  if (got <= 0) return false;
  std::fill(FBuffer.begin() + got, FBuffer.begin() + b + 2, 0);
  return true;
}

void TMemoFile::ReadMemo(Integer ABlockNo, TStream* ADest) {
  ADest->SetSize(0);
  ADest->SetPosition(0);
  if (!IsDataBlock(ABlockNo)) return;
  if (!ReadBlockInto(ABlockNo)) return;
  const Integer b = RecordSize();
  const Integer length = GetMemoSize();
  Integer block = ABlockNo;
  if (length < 0) {
    // Text up to two 0x1A bytes (or 0x1A and a zero byte).
    for (;;) {
      // The first 0x1A followed by 0x1A or 0 ends the text; a 0x1A followed
      // by anything else is data.
      bool done = false;
      Integer take = b;
      for (Integer from = 0; from < b - 1;) {
        const Byte* end = FindByte(FBuffer.data() + from, TextEnd, b - 1 - from);
        if (!end) break;
        Integer at = static_cast<Integer>(end - FBuffer.data());
        if (end[1] == TextEnd || end[1] == 0) {
          take = at;
          done = true;
          break;
        }
        from = at + 1;
      }
      ADest->Write(FBuffer.data(), take);
      if (done) return;
      Byte last = FBuffer[b - 1];
      if (block == std::numeric_limits<Integer>::max() || !ReadBlockInto(++block)) return;
      if (last == TextEnd && (FBuffer[0] == TextEnd || FBuffer[0] == 0)) {
        // The terminator was split over the two blocks.
        ADest->SetSize(ADest->Size() - 1);
        return;
      }
    }
  }
  // Counted data after the block header, never more than the file
  // holds.
  constexpr Integer dataStart = DbtBlock::HeaderSize;
  Int64 held = Stream()->Size() - (static_cast<Int64>(ABlockNo) * b + dataStart);
  Int64 remaining = std::min<Int64>(length, std::max<Int64>(held, 0));
  Integer start = dataStart;
  while (remaining > 0) {
    Integer part = static_cast<Integer>(std::min<Int64>(remaining, b - start));
    ADest->Write(FBuffer.data() + start, part);
    remaining -= part;
    start = 0;
    if (remaining > 0 && (block == std::numeric_limits<Integer>::max() || !ReadBlockInto(++block)))
      break;
  }
}

void TMemoFile::WriteMemo(Integer& ABlockNo, Integer AReadSize, TStream* ASource) {
  const Int64 size = ASource->Size();
  if (size <= 0) {
    ABlockNo = 0;
    return;
  }
  if (Missing()) RaiseNew<EDbfError>(Format(DbfMsg::SMemoFileMissing, {FileName()}));
  if (!FOpened || !UsableBlockLength() || size > std::numeric_limits<Integer>::max() - 16)
    RaiseNew<EDbfWriteError>(DbfMsg::SWriteError);
  const Integer terminators = DbfVersion == xBaseIII ? 2 : 0;
  Integer header = BlockHeaderSize();
  const Integer b = RecordSize();
  const bool append =
      CeilDiv(std::max(AReadSize, 0), b) < CeilDiv(size + terminators + header, b) || !IsDataBlock(ABlockNo);
  if (append) {
    LockRecord(0, true);
    try {
      if (IsShared()) ReadHeader();
    } catch (...) {
      UnlockRecord(0);
      throw;
    }
    // Appended memos go after the end of the file.  That is where the next
    // free block of a sound header points; a damaged one could point into
    // other memos or far past the end.
    ABlockNo = static_cast<Integer>(std::clamp<Int64>(CeilDiv(Stream()->Size(), b), FirstDataBlock(),
                                                      std::numeric_limits<Integer>::max()));
  }
  // Block numbers and offsets stay inside the 32-bit file model.
  const Int64 blocks = CeilDiv(size + terminators + header, b);
  bool failed = static_cast<Int64>(ABlockNo) + blocks > std::numeric_limits<Integer>::max() ||
                (static_cast<Int64>(ABlockNo) + blocks) * b > std::numeric_limits<Integer>::max();
  Integer block = ABlockNo;
  if (!failed) {
    ASource->SetPosition(0);
    Integer remainingTerminators = terminators;
    for (bool first = true;; first = false) {
      std::fill(FBuffer.begin(), FBuffer.begin() + b, ' ');
      if (first && header > 0) {
        if (DbfVersion == xFoxPro) {
          PutBE32(FBuffer.data() + FptBlock::Type, FptBlock::TypeText);
          PutBE32(FBuffer.data() + FptBlock::Length, static_cast<DWord>(size));
        } else {
          std::memcpy(FBuffer.data() + DbtBlock::Marker, DbtBlock::MarkerBytes, sizeof DbtBlock::MarkerBytes);
          PutLE32(FBuffer.data() + DbtBlock::Length, static_cast<DWord>(size + DbtBlock::HeaderSize));
        }
      }
      Integer used = header;
      Int64 got = ASource->Read(FBuffer.data() + used, b - used);
      used += static_cast<Integer>(std::max<Int64>(got, 0));
      while (used < b && remainingTerminators > 0) {
        FBuffer[used++] = TextEnd;
        --remainingTerminators;
      }
      if (used == 0) break;
      WriteRecord(block, FBuffer.data());
      ++block;
      header = 0;
    }
    if (append && !WriteError()) {
      SetNextFreeBlock(block);
      WriteHeader();
    }
    failed = WriteError();
  }
  if (append) UnlockRecord(0);
  if (failed) {
    ResetWriteError();
    RaiseNew<EDbfWriteError>(DbfMsg::SWriteError);
  }
}

// --- dBase ---------------------------------------------------------------------

Integer TDbaseMemoFile::GetBlockLen() {
  const Byte* h = HeaderBytes();
  if (!h) return 0;
  // dBase III files (and other programs' files of that form) keep no block
  // length: their blocks are 512 bytes.
  Integer length = DbfVersion == xBaseIII ? 0 : GetLE16(h + DbtHeader::BlockLength);
  return length != 0 ? length : DbtHeader::DefaultBlockLength;
}

Integer TDbaseMemoFile::GetMemoSize() {
  if (std::memcmp(FBuffer.data() + DbtBlock::Marker, DbtBlock::MarkerBytes, sizeof DbtBlock::MarkerBytes) != 0)
    return -1;
  auto length = static_cast<Int64>(GetLE32(FBuffer.data() + DbtBlock::Length)) - DbtBlock::HeaderSize;
  return static_cast<Integer>(std::clamp<Int64>(length, 0, std::numeric_limits<Integer>::max()));
}

Integer TDbaseMemoFile::GetNextFreeBlock() {
  const Byte* h = HeaderBytes();
  return h ? static_cast<Integer>(GetLE32(h + DbtHeader::NextFreeBlock)) : 0;
}

void TDbaseMemoFile::SetNextFreeBlock(Integer ABlockNo) {
  if (Byte* h = HeaderBytes()) PutLE32(h + DbtHeader::NextFreeBlock, static_cast<DWord>(ABlockNo));
}

void TDbaseMemoFile::SetBlockLen(Integer ALength) {
  if (Byte* h = HeaderBytes()) PutLE16(h + DbtHeader::BlockLength, static_cast<Word>(ALength));
}

// --- FoxPro --------------------------------------------------------------------

Integer TFoxProMemoFile::GetBlockLen() {
  const Byte* h = HeaderBytes();
  return h ? GetBE16(h + FptHeader::BlockLength) : 0;
}

Integer TFoxProMemoFile::GetMemoSize() {
  return static_cast<Integer>(
      std::min<DWord>(GetBE32(FBuffer.data() + FptBlock::Length), std::numeric_limits<Integer>::max()));
}

Integer TFoxProMemoFile::GetNextFreeBlock() {
  const Byte* h = HeaderBytes();
  return h ? static_cast<Integer>(GetBE32(h + FptHeader::NextFreeBlock)) : 0;
}

void TFoxProMemoFile::SetNextFreeBlock(Integer ABlockNo) {
  if (Byte* h = HeaderBytes()) PutBE32(h + FptHeader::NextFreeBlock, static_cast<DWord>(ABlockNo));
}

void TFoxProMemoFile::SetBlockLen(Integer ALength) {
  if (Byte* h = HeaderBytes()) PutBE16(h + FptHeader::BlockLength, static_cast<Word>(ALength));
}
