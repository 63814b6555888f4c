#include "platform/classes/streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/syserrors.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TStream)
VP_IMPLEMENT_CLASS(THandleStream)
VP_IMPLEMENT_CLASS(TFileStream)
VP_IMPLEMENT_CLASS(TCustomMemoryStream)
VP_IMPLEMENT_CLASS(TMemoryStream)
VP_IMPLEMENT_CLASS(TStringStream)

namespace {
// Chunk size of CopyFrom and of reading strings whose stored length is not
// trusted.
constexpr Int64 CopyChunk = 64 * 1024;
// Largest memory stream; bigger requests raise EOutOfMemory instead of
// asking the allocator.
constexpr Int64 MaxMemoryStreamSize = Int64(1) << 40;

template <class T>
void PutLE(Byte* P, T AValue) {
  for (std::size_t i = 0; i < sizeof(T); ++i) P[i] = static_cast<Byte>(AValue >> (8 * i));
}
template <class T>
T GetLE(const Byte* P) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(P[i]) << (8 * i);
  return v;
}
}  // namespace

// --- TStream ---------------------------------------------------------------

Int64 TStream::Seek(Int64 AOffset, Word AOrigin) {
  if (AOrigin > soFromEnd) return -1;
  return Seek(AOffset, static_cast<TSeekOrigin>(AOrigin));
}

Int64 TStream::Size() {
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void* ABuffer, Int64 ACount) {
  if (ACount > 0 && Read(ABuffer, ACount) != ACount) RaiseNew<EReadError>(RtlMsg::SReadError);
}

void TStream::WriteBuffer(const void* ABuffer, Int64 ACount) {
  if (ACount > 0 && Write(ABuffer, ACount) != ACount) RaiseNew<EWriteError>(RtlMsg::SWriteError);
}

Int64 TStream::CopyFrom(TStream* ASource, Int64 ACount) {
  if (!ASource) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  if (ACount == 0) {
    ASource->SetPosition(0);
    ACount = ASource->Size();
  }
  if (ACount <= 0) return 0;
  std::vector<Byte> buffer(static_cast<std::size_t>(std::min(ACount, CopyChunk)));
  Int64 done = 0;
  while (done < ACount) {
    Int64 n = std::min<Int64>(ACount - done, static_cast<Int64>(buffer.size()));
    ASource->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    done += n;
  }
  return done;
}

Byte TStream::ReadByte() {
  Byte b;
  ReadBuffer(&b, 1);
  return b;
}
Word TStream::ReadWord() {
  Byte b[2];
  ReadBuffer(b, 2);
  return GetLE<Word>(b);
}
DWord TStream::ReadDWord() {
  Byte b[4];
  ReadBuffer(b, 4);
  return GetLE<DWord>(b);
}
QWord TStream::ReadQWord() {
  Byte b[8];
  ReadBuffer(b, 8);
  return GetLE<QWord>(b);
}
void TStream::WriteByte(Byte AValue) { WriteBuffer(&AValue, 1); }
void TStream::WriteWord(Word AValue) {
  Byte b[2];
  PutLE(b, AValue);
  WriteBuffer(b, 2);
}
void TStream::WriteDWord(DWord AValue) {
  Byte b[4];
  PutLE(b, AValue);
  WriteBuffer(b, 4);
}
void TStream::WriteQWord(QWord AValue) {
  Byte b[8];
  PutLE(b, AValue);
  WriteBuffer(b, 8);
}

AnsiString TStream::ReadAnsiString() {
  auto length = static_cast<LongInt>(ReadDWord());
  AnsiString s;
  // The length comes from the data: grow as the bytes actually arrive.
  while (static_cast<Int64>(s.size()) < length) {
    std::size_t old = s.size();
    std::size_t n = static_cast<std::size_t>(std::min<Int64>(length - old, CopyChunk));
    s.resize(old + n);
    ReadBuffer(s.data() + old, static_cast<Int64>(n));
  }
  return s;
}

void TStream::WriteAnsiString(const AnsiString& AValue) {
  if (AValue.size() > 0x7FFFFFFF) RaiseNew<EWriteError>(RtlMsg::SWriteError);
  WriteDWord(static_cast<DWord>(AValue.size()));
  WriteBuffer(AValue.data(), static_cast<Int64>(AValue.size()));
}

// --- THandleStream ---------------------------------------------------------

Int64 THandleStream::Read(void* ABuffer, Int64 ACount) {
  Int64 done = 0;
  while (done < ACount) {
    ssize_t n = ::read(FHandle, static_cast<Byte*>(ABuffer) + done,
                       static_cast<std::size_t>(std::min<Int64>(ACount - done, 0x40000000)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 THandleStream::Write(const void* ABuffer, Int64 ACount) {
  Int64 done = 0;
  while (done < ACount) {
    ssize_t n = ::write(FHandle, static_cast<const Byte*>(ABuffer) + done,
                        static_cast<std::size_t>(std::min<Int64>(ACount - done, 0x40000000)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 THandleStream::Seek(Int64 AOffset, TSeekOrigin AOrigin) {
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return ::lseek(FHandle, static_cast<off_t>(AOffset), whence[AOrigin]);
}

void THandleStream::SetSize(Int64 ANewSize) {
  if (::ftruncate(FHandle, static_cast<off_t>(ANewSize)) != 0)
    RaiseNew<EInOutError>(RtlMsg::SStreamSetSize);
  Seek(ANewSize, soBeginning);
}

// --- TFileStream -----------------------------------------------------------

namespace {
// Opens like the platform.  Any bit of fmCreate asks for creation (and
// truncation, of a file: not of a device or pipe).  Share modes are advisory flock locks: shared for "deny
// write" and "deny none", exclusive for every other share value, so two
// plain opens of one file exclude each other.  (The platform refuses
// fmShareDenyRead outright; here it locks exclusively.)  Returns the handle,
// or -1 with the reason in AError.
int OpenFile(const AnsiString& AName, Word AMode, int& AError) {
  bool create = (AMode & fmCreate) != 0;
  if (AName.empty()) {
    AError = EFAULT;
    return -1;
  }
  int flags = O_CLOEXEC;
  if (create)
    flags |= O_RDWR | O_CREAT;
  else
    flags |= (AMode & 3) == fmOpenRead ? O_RDONLY : (AMode & 3) == fmOpenWrite ? O_WRONLY : O_RDWR;
  int fd = ::open(AName.c_str(), flags, 0666);
  if (fd < 0) {
    AError = errno;
    return -1;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (!create && known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    AError = EBADF;
    return -1;
  }
  Word share = AMode & 0xF0;
  int lock = (share == fmShareDenyWrite || share == fmShareDenyNone) ? LOCK_SH : LOCK_EX;
  if (::flock(fd, lock | LOCK_NB) != 0) {
    AError = create ? EBADF : errno;
    ::close(fd);
    return -1;
  }
  // Only a file has a length to cut: a device or a pipe is written as it is.
  if (create && known && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    AError = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

// Only the plain fmCreate mode reports failures as EFCreateError.
TFileStream::TFileStream(const AnsiString& AFileName, Word AMode)
    : THandleStream(-1), FFileName(AFileName) {
  int error = 0;
  FHandle = OpenFile(AFileName, AMode, error);
  if (FHandle < 0) {
    if (AMode == fmCreate)
      RaiseNew<EFCreateError>(Format(RtlMsg::SFCreateErrorEx, {AFileName, SysErrorMessage(error)}));
    RaiseNew<EFOpenError>(Format(RtlMsg::SFOpenErrorEx, {AFileName, SysErrorMessage(error)}));
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// --- TCustomMemoryStream ---------------------------------------------------

void TCustomMemoryStream::SetPointer(void* AMemory, Int64 ASize) {
  FMemory = static_cast<Byte*>(AMemory);
  FSize = ASize;
}

Int64 TCustomMemoryStream::Read(void* ABuffer, Int64 ACount) {
  if (ACount <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  Int64 n = std::min(ACount, FSize - FPosition);
  // memmove: a stream may be loaded from itself.
  std::memmove(ABuffer, FMemory + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

Int64 TCustomMemoryStream::Seek(Int64 AOffset, TSeekOrigin AOrigin) {
  Int64 base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? FPosition : FSize;
  Int64 pos;
  if (__builtin_add_overflow(base, AOffset, &pos)) return -1;
  FPosition = pos;
  return pos;
}

void TCustomMemoryStream::SaveToStream(TStream* AStream) {
  if (!AStream) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  AStream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const AnsiString& AFileName) {
  TStreamOwner file(new TFileStream(AFileName, fmCreate));
  SaveToStream(file.get());
}

// --- TMemoryStream ---------------------------------------------------------

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void TMemoryStream::Reserve(Int64 ANeeded) {
  if (ANeeded <= FCapacity) return;
  if (ANeeded > MaxMemoryStreamSize) RaiseNew<EOutOfMemory>(RtlMsg::SOutOfMemory);
  // Grow by at least a quarter, in whole 4 KB blocks.
  Int64 capacity = std::max(ANeeded, FCapacity + FCapacity / 4);
  capacity = (capacity + 4095) & ~Int64(4095);
  void* memory = std::realloc(FMemory, static_cast<std::size_t>(capacity));
  if (!memory) RaiseNew<EOutOfMemory>(RtlMsg::SOutOfMemory);
  FMemory = static_cast<Byte*>(memory);
  FCapacity = capacity;
}

void TMemoryStream::Fit() {
  if (FCapacity == FSize) return;
  if (FSize == 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  if (void* memory = std::realloc(FMemory, static_cast<std::size_t>(FSize))) {
    FMemory = static_cast<Byte*>(memory);
    FCapacity = FSize;
  }
}

void TMemoryStream::Clear() {
  std::free(FMemory);
  FMemory = nullptr;
  FSize = FCapacity = FPosition = 0;
}

void TMemoryStream::SetSize(Int64 ANewSize) {
  ANewSize = std::max<Int64>(ANewSize, 0);
  Reserve(ANewSize);
  if (ANewSize > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(ANewSize - FSize));
  FSize = ANewSize;
  if (FPosition > FSize) FPosition = FSize;
}

Int64 TMemoryStream::Write(const void* ABuffer, Int64 ACount) {
  if (ACount <= 0 || FPosition < 0) return 0;
  Int64 end;
  if (__builtin_add_overflow(FPosition, ACount, &end)) return 0;
  if (end > FSize) {
    Reserve(end);
    if (FPosition > FSize)
      std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
    FSize = end;
  }
  std::memmove(FMemory + FPosition, ABuffer, static_cast<std::size_t>(ACount));
  FPosition = end;
  return ACount;
}

void TMemoryStream::LoadFromStream(TStream* AStream) {
  if (!AStream) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  AStream->SetPosition(0);
  Int64 size = AStream->Size();
  SetSize(size);
  AStream->ReadBuffer(FMemory, size);
}

void TMemoryStream::LoadFromFile(const AnsiString& AFileName) {
  TStreamOwner file(new TFileStream(AFileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(file.get());
}

// --- TStringStream ---------------------------------------------------------

// A standard encoding is never the stream's own, whatever AOwnsEncoding says.
TStringStream::TStringStream(const AnsiString& AString, TEncoding* AEncoding, bool AOwnsEncoding)
    : FOwnsEncoding(AOwnsEncoding && AEncoding && !TEncoding::IsStandardEncoding(AEncoding)) {
  // The stream always reads through an encoding of its own: the one it is
  // given to own (nobody else may free it then), else a copy, so that
  // freeing the caller's object cannot pull it away.
  if (!AEncoding || TEncoding::IsStandardEncoding(AEncoding))
    FEncoding = AEncoding ? AEncoding : TEncoding::Default();
  else if (FOwnsEncoding && !AEncoding->OwnedElsewhere())
    FEncoding = AEncoding;
  else
    FEncoding = AEncoding->Clone();
  FEncoding->SetOwnedElsewhere(true);
  WriteString(AString);
  FPosition = 0;
}

void TStringStream::BeforeDestruction() {
  if (!TEncoding::IsStandardEncoding(FEncoding)) FEncoding->Free();
  FEncoding = nullptr;
  TMemoryStream::BeforeDestruction();
}

AnsiString TStringStream::DataString() const {
  return FSize > 0 ? FEncoding->GetString(std::string_view(reinterpret_cast<const char*>(FMemory),
                                                           static_cast<std::size_t>(FSize)))
                   : AnsiString();
}

AnsiString TStringStream::ReadString(Int64 ACount) {
  if (ACount <= 0 || FPosition < 0 || FPosition >= FSize) return {};
  AnsiString s(static_cast<std::size_t>(std::min(ACount, FSize - FPosition)), '\0');
  Read(s.data(), static_cast<Int64>(s.size()));
  return FEncoding->GetString(s);
}

void TStringStream::WriteString(const AnsiString& AString) {
  const RawByteString bytes = FEncoding->GetBytes(AString);
  WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

AnsiString StreamRemainder(TStream* AStream) {
  AnsiString text;
  const Int64 remaining = AStream->Size() - AStream->Position();
  if (remaining > 0) {
    text.resize(static_cast<std::size_t>(remaining));
    text.resize(static_cast<std::size_t>(AStream->Read(text.data(), remaining)));
  }
  return text;
}
