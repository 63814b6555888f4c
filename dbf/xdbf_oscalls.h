// The few operating-system services the DBF engine is written against:
// byte-range locks, local time and the platform's code-page answers.
#pragma once

#include "platform/rtl/types.h"

// Byte-range locks on an open file descriptor.  They are Linux
// open-file-description locks: they belong to the descriptor's open file, so
// two opens of one file in the same process exclude each other like two
// processes, and closing another descriptor of the file drops nothing.
enum class TLockResult { Locked, Conflict };
// Takes the lock on [AOffset, AOffset + ALength); with AWait blocks until it
// is free.  A conflict with a lock held elsewhere answers Conflict; any other
// failure raises EDbfError.  A write lock excludes every other lock of the
// range; a lock for reading (AShared) only write locks, so readers share it.
// A lock taken on a range this descriptor holds replaces that lock.
TLockResult LockFileRange(int AHandle, Int64 AOffset, Int64 ALength, bool AWait, bool AShared = false);
// Releases the range; false when the system refused.
bool UnlockFileRange(int AHandle, Int64 AOffset, Int64 ALength);
// True when a write lock on the range could be taken through this descriptor
// (the lock is not kept); used to probe locks held elsewhere.
bool RangeLockable(int AHandle, Int64 AOffset, Int64 ALength);

// Reads up to ACount bytes at AOffset of an open file without moving its
// position (one system call); the count read, 0 at the end or on an error.
Integer ReadFileAt(int AHandle, Int64 AOffset, void* ABuffer, Integer ACount);
// The size of an open file (one system call); -1 when the system cannot tell.
Int64 OpenFileSize(int AHandle);
// The size and the time of the last change (nanoseconds) of an open file,
// in one system call; false when the system cannot tell.
bool OpenFileSizeAndTime(int AHandle, Int64* ASize, Int64* ATime);

// Local date and time split into parts; DayOfWeek 0 is Sunday.
struct TDbfTimeRecord {
  Word Year = 0, Month = 0, DayOfWeek = 0, Day = 0, Hour = 0, Minute = 0, Second = 0,
       MilliSecond = 0;
};
TDbfTimeRecord DateTimeToTimeRecord(TDateTime AValue);
TDbfTimeRecord GetLocalTimeRecord();
// The three-byte date of file headers: year - 1900, month, day.
inline void PutHeaderDate(Byte* ADest, const TDbfTimeRecord& ATime) {
  ADest[0] = static_cast<Byte>(ATime.Year - 1900);
  ADest[1] = static_cast<Byte>(ATime.Month);
  ADest[2] = static_cast<Byte>(ATime.Day);
}

// The platform's answers: the ANSI code page is 1251 and the user's locale
// is 2057.
inline constexpr Integer PlatformCodePage = 1251;
inline constexpr Cardinal UserLocaleId = 2057;

// Login name of the process's user (empty when it cannot be found).
AnsiString ProcessUserName();
