#include "dbf/xdbf_oscalls.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_messages.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace {

struct flock MakeLock(short AType, Int64 AOffset, Int64 ALength) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);  // l_pid must be 0 for open-file-description locks
  fl.l_type = AType;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(AOffset);
  fl.l_len = static_cast<off_t>(ALength);
  return fl;
}

[[noreturn]] void RaiseLockError(int AError) {
  RaiseNew<EDbfError>(Format(DbfMsg::SLockFailed, {std::strerror(AError)}));
}

}  // namespace

TLockResult LockFileRange(int AHandle, Int64 AOffset, Int64 ALength, bool AWait, bool AShared) {
  struct flock fl = MakeLock(AShared ? F_RDLCK : F_WRLCK, AOffset, ALength);
  for (;;) {
    if (fcntl(AHandle, AWait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return TLockResult::Locked;
    int err = errno;
    if (err == EINTR) continue;
    if (!AWait && (err == EACCES || err == EAGAIN)) return TLockResult::Conflict;
    RaiseLockError(err);
  }
}

bool UnlockFileRange(int AHandle, Int64 AOffset, Int64 ALength) {
  struct flock fl = MakeLock(F_UNLCK, AOffset, ALength);
  return fcntl(AHandle, F_OFD_SETLK, &fl) == 0;
}

Integer ReadFileAt(int AHandle, Int64 AOffset, void* ABuffer, Integer ACount) {
  Integer done = 0;
  while (done < ACount) {
    const ssize_t n = ::pread(AHandle, static_cast<Byte*>(ABuffer) + done, static_cast<std::size_t>(ACount - done),
                              static_cast<off_t>(AOffset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<Integer>(n);
  }
  return done;
}

Int64 OpenFileSize(int AHandle) {
  struct stat st;
  return ::fstat(AHandle, &st) == 0 ? static_cast<Int64>(st.st_size) : -1;
}

bool OpenFileSizeAndTime(int AHandle, Int64* ASize, Int64* ATime) {
  struct stat st;
  if (::fstat(AHandle, &st) != 0) return false;
  *ASize = static_cast<Int64>(st.st_size);
  *ATime = static_cast<Int64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool RangeLockable(int AHandle, Int64 AOffset, Int64 ALength) {
  struct flock fl = MakeLock(F_WRLCK, AOffset, ALength);
  if (fcntl(AHandle, F_OFD_GETLK, &fl) != 0) RaiseLockError(errno);
  return fl.l_type == F_UNLCK;
}

TDbfTimeRecord DateTimeToTimeRecord(TDateTime AValue) {
  TDbfTimeRecord r;
  DecodeDateTime(AValue, r.Year, r.Month, r.Day, r.Hour, r.Minute, r.Second, r.MilliSecond);
  r.DayOfWeek = static_cast<Word>(DayOfWeek(AValue) - 1);
  return r;
}

TDbfTimeRecord GetLocalTimeRecord() { return DateTimeToTimeRecord(Now()); }

AnsiString ProcessUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  AnsiString buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_name)
    return pw.pw_name;
  return "";
}
