// Process-wide settings of the DBF engine (TDbfGlobals, the base folder of
// relative table paths) and its message texts.
#pragma once

#include <vector>

#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

namespace DbfMsg {
inline constexpr const char* SFileNotFound = "Open: file not found: \"%s\".";
inline constexpr const char* SRecordLocked = "Record locked.";
inline constexpr const char* SWriteError = "Error while writing occurred. (Disk full?)";
inline constexpr const char* SWriteIndexError =
    "Error while writing occurred; indexes probably corrupted. (Disk full?)";
inline constexpr const char* SKeyViolation =
    "Key violation. (Key already present in file).\r\nIndex: %s\r\nRecord=%d Key='%s'.";
inline constexpr const char* SInvalidDbfFile = "Invalid DBF file.";
inline constexpr const char* SInvalidFieldType = "Invalid field type '%s' for field '%s'.";
inline constexpr const char* SFieldTypeNotSupported =
    "Cannot create field \"%s\", VCL field type %x not supported by DBF.";
inline constexpr const char* SIndexOnUnknownField = "Index based on unknown field \"%s\".";
inline constexpr const char* SIndexOnInvalidField =
    "Field \"%s\" is an invalid field type to base index on.";
inline constexpr const char* SIndexResultTooLong =
    "Index result for \"%s\" too long, >100 characters (%d).";
inline constexpr const char* SInvalidIndexType = "Invalid index type: can only be string or float.";
inline constexpr const char* STooManyIndexes = "Can not create index: too many indexes in file.";
// A key expression whose result is empty, and index files whose structure
// cannot be trusted.
inline constexpr const char* SIndexResultEmpty = "Index result for \"%s\" is empty.";
inline constexpr const char* SInvalidIndexFile = "Invalid index file: \"%s\".";
// A memo field whose block number names no memo of the memo file: the
// number as stored, the field, the record.
inline constexpr const char* SInvalidMemoBlock = "Invalid memo block '%s' in field \"%s\" of record %d.";
// A number wider than its field (or beyond the range of its binary form):
// the value, the field.
inline constexpr const char* SValueDoesNotFit = "Value '%s' does not fit in field \"%s\".";
// A memo to be written into the memo file of a table that has none.
inline constexpr const char* SMemoFileMissing = "Memo file missing: \"%s\"; memos cannot be written.";
inline constexpr const char* SNeedExclusiveAccess =
    "Exclusive access is required for this operation.";
// A byte-range lock that the system refused for a reason other than a
// conflicting lock.
inline constexpr const char* SLockFailed = "Byte-range lock failed: %s.";
}  // namespace DbfMsg

// The engine's process-wide defaults.
class TDbfGlobals : public TObject {
  VP_CLASS(TDbfGlobals, TObject)
 public:
  TDbfGlobals();

  // Code pages the platform reports as installed (it reports none here).
  std::vector<Integer> CodePages;
  // "Y" fields appear as BCD values (else as currency).
  bool CurrencyAsBCD = true;
  // Code page of opened tables whose language information names none.
  Integer DefaultOpenCodePage = 0;
  // Language id written into new tables that are given none.
  Byte DefaultCreateLangId = 0;
  // Name stamped into "_DBASELOCK" fields.
  AnsiString UserName;
  Integer UserNameLen = 0;

  bool CodePageInstalled(Integer ACodePage) const;
  // The code page of DefaultCreateLangId.
  Integer GetDefaultCreateCodePage() const;
  // DefaultCreateLangId := the dBase-family language id of the code page and
  // the platform's locale, or of the code page alone.
  void SetDefaultCreateCodePage(Integer ACodePage);
  // UserName := the login name of the process's user (at most 64 characters).
  void InitUserName();
};

// The one TDbfGlobals of the process: nil until DbfGlobals() first runs (the
// dataset's constructor and the table file call it); freed at process end.
extern TDbfGlobals* DBFGlobals;
TDbfGlobals& DbfGlobals();

// The folder against which relative table paths are resolved; by default the
// folder of the program's executable, with a trailing "/".
using TDbfBasePathFunc = AnsiString (*)();
extern TDbfBasePathFunc DbfBasePath;
AnsiString DefaultDbfBasePath();
