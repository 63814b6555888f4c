#include "dbf/xdbf_oscalls.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_messages.h"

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
  RaiseNew<EDbfError>(DbfFormat(DbfMsg::SLockFailed, {std::strerror(AError)}));
}

}  // namespace

TLockResult LockFileRange(int AHandle, Int64 AOffset, Int64 ALength, bool AWait) {
  struct flock fl = MakeLock(F_WRLCK, AOffset, ALength);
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

bool RangeLockable(int AHandle, Int64 AOffset, Int64 ALength) {
  struct flock fl = MakeLock(F_WRLCK, AOffset, ALength);
  if (fcntl(AHandle, F_OFD_GETLK, &fl) != 0) RaiseLockError(errno);
  return fl.l_type == F_UNLCK;
}

TDbfTimeRecord DateTimeToTimeRecord(TDateTime AValue) {
  TDbfTimeRecord r;
  Integer y, m, d, h, n, s, ms;
  DecodeDbfDate(AValue, y, m, d);
  DecodeDbfTime(AValue, h, n, s, ms);
  r.Year = static_cast<Word>(y);
  r.Month = static_cast<Word>(m);
  r.Day = static_cast<Word>(d);
  // 30 December 1899 (day 0) was a Saturday.
  auto day = static_cast<Int64>(std::floor(AValue));
  r.DayOfWeek = static_cast<Word>(((day + 6) % 7 + 7) % 7);
  r.Hour = static_cast<Word>(h);
  r.Minute = static_cast<Word>(n);
  r.Second = static_cast<Word>(s);
  r.MilliSecond = static_cast<Word>(ms);
  return r;
}

TDateTime NowLocal() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm parts;
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &parts);
  TDateTime date = 0;
  TryEncodeDbfDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, date);
  double ms = ((parts.tm_hour * 60.0 + parts.tm_min) * 60.0 + parts.tm_sec) * 1000.0 +
              static_cast<double>(tv.tv_usec / 1000);
  return date + ms / MSecsPerDay;
}

TDbfTimeRecord GetLocalTimeRecord() { return DateTimeToTimeRecord(NowLocal()); }

AnsiString ProcessUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  AnsiString buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_name)
    return pw.pw_name;
  return "";
}
