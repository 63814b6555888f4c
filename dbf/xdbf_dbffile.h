// TDbfFile: one DBF table file of level dBase III, IV, VII or FoxPro with its
// memo file; the file format, opening and creating, the header, the table's
// language, the reading and writing of field values in record images, and
// appending and editing records on shared tables.  TDbfCursor walks the
// records in physical order.
#pragma once

#include <string_view>
#include <vector>

#include "dbf/xdbf_cursor.h"
#include "dbf/xdbf_fields.h"
#include "dbf/xdbf_memo.h"
#include "dbf/xdbf_pgfile.h"
#include "platform/methods.h"

// How "@" fields hold their value: the date-time itself, or the milliseconds
// of the time-stamp form (the default).
enum TDateTimeHandling : Byte { dtDateTime, dtBDETimeStamp };

// Asked when the table names a production index file that is missing;
// DeleteLink (True on entry) clears the table's index flag.
using TDbfIndexMissingEvent = TMethodPtr<void(bool& ADeleteLink)>;

class TDbfFile : public TPagedFile {
  VP_CLASS(TDbfFile, TPagedFile)
 public:
  TDbfFile();
  ~TDbfFile() override;
  // Closes the table.
  void BeforeDestruction() override;

  // --- Opening, creating, closing ---
  // Opens the file and reads its header and fields (nothing is read in a
  // create mode: FinishCreate follows).  "Invalid DBF file." for a header or
  // field descriptor that cannot be trusted.
  void Open();
  // Writes the structure of a new table (a file opened in a create mode)
  // from the definitions, and makes its memo file when it has memo fields.
  void FinishCreate(TDbfFieldDefs* AFieldDefs, Integer AMemoBlockSize);
  void Close();
  // Removes every record.
  void Zap();

  // --- The header ---
  // Stores today's date, writes the header and the end-of-data byte 0x1A.
  void WriteHeader() override;
  void SetRecordSize(Integer ASize) override;
  void TryExclusive() override;
  void EndExclusive() override;
  Integer RecordCount();
  void SetRecordCount(Integer ACount);
  // dBase VII: the language-driver name at 32; empty below.
  AnsiString GetLanguageStr();
  Byte GetLanguageId();
  bool HasBlob() const;
  AnsiString GetMemoExt() const;
  // False in the read-only modes: then nothing is ever written.
  bool IsWritable() const;

  TDbfFieldDefs* FieldDefs() const { return FFieldDefs; }
  TMemoFile* MemoFile() const { return FMemoFile; }
  TDbfFieldDef* LockField() const { return FLockField; }
  TDbfFieldDef* NullField() const { return FNullField; }
  // The definition whose name equals the upper-cased name; nil when none.
  TDbfFieldDef* GetFieldInfo(std::string_view AFieldName) const;

  // Level code (xBaseIII, xBaseIV, xFoxPro, xBaseVII).
  Byte DbfVersion = xBaseIV;
  // Code page named by the file's language information (0: none), the one
  // in force for the table's text, and the table's language id.
  Integer FileCodePage = 0;
  Integer UseCodePage = 0;
  Byte FileLangId = 0;
  // The table has an empty structure.
  bool ForceClose = false;
  // A dBase VII "+" field exists.
  bool AutoIncPresent = false;
  // On create, date-time fields become 22-character text fields.
  bool CopyDateTimeAsString = false;
  TDateTimeHandling DateTimeHandling = dtBDETimeStamp;
  // User-name bytes stamped into "_DBASELOCK".
  Integer LockUserLen = 0;
  TDbfIndexMissingEvent OnIndexMissing;

  // --- Field values (record images of RecordSize bytes) ---
  // True when the field has a value; with a value buffer (of ACapacity
  // bytes, in the form of the requested type) the value is delivered.
  bool GetFieldDataFromDef(TDbfFieldDef* AFieldDef, TFieldType AFieldType, const Byte* ASrc,
                           void* ADst, Integer ACapacity, bool ANativeFormat);
  bool GetFieldData(Integer AColumn, TFieldType AFieldType, const Byte* ASrc, void* ADst,
                    Integer ACapacity, bool ANativeFormat);
  // Writes the value (nil: the empty value, and the null flag).
  void SetFieldData(Integer AColumn, TFieldType AFieldType, const void* ASrc, Byte* ADst,
                    bool ANativeFormat);
  // Copies the blank record into ADest.
  void InitRecord(Byte* ADest);
  // Sets (null) or clears the field's bit in "_NULLFLAGS".
  void UpdateNullField(Byte* ABuffer, TDbfFieldDef* AFieldDef, bool ASetNull);

  // --- Records on shared tables ---
  // Appends the record (numbering its auto-increment fields); its number.
  Integer Insert(Byte* ABuffer);
  // Locks the record (EDbfError "Record locked." when another open holds
  // it), reads it into ABuffer and stamps it.
  void LockRecordForEdit(Integer ARecNo, Byte* ABuffer);
  // Writes the edited record and releases its lock.
  void WriteEditedRecord(Integer ARecNo, Byte* ABuffer);
  // The record as it was when its edit began.
  const Byte* PrevBuffer() const { return FPrevBuffer.empty() ? nullptr : FPrevBuffer.data(); }
  // Advances the "_DBASELOCK" stamp of the record.
  void UpdateLock(Byte* ABuffer);

 private:
  void WriteHeaderAndEnd(bool AEndMarker);
  // Numbers the auto-increment fields of a new record from the counters of
  // the header (shared) or of the definitions; the caller holds the header
  // lock.
  void ApplyAutoIncToBuffer(Byte* ADest);
  void ReadFieldDefs();
  void ReadStandardProperties(Integer APosition);
  void DetermineLanguage();
  void OpenMemoFile(bool ACreate, Integer ABlockSize);
  void InitDefaultBuffer();
  // Applies the open-time header repairs; in a shared mode under the header
  // lock on a freshly read header.
  void RepairHeader(bool AVersionBits, bool AClearMdxFlag);
  // The table's name with another extension.
  AnsiString CompanionFileName(std::string_view AExt, bool AExisting) const;
  Integer FixedHeaderSize() const { return DbfVersion == xBaseVII ? 68 : 32; }
  Integer DescriptorSize() const { return DbfVersion == xBaseVII ? 48 : 32; }

  TMemoFile* FMemoFile = nullptr;
  TDbfFieldDefs* FFieldDefs;
  std::vector<Byte> FPrevBuffer;
  std::vector<Byte> FDefaultBuffer;
  TDbfFieldDef* FLockField = nullptr;
  TDbfFieldDef* FNullField = nullptr;
};

// Walks the records of a table in physical order (0: before the first).
class TDbfCursor : public TVirtualCursor {
  VP_CLASS(TDbfCursor, TVirtualCursor)
 public:
  explicit TDbfCursor(TDbfFile* ADbfFile) : TVirtualCursor(ADbfFile) {}
  Integer GetPhysicalRecNo() override { return FPhysicalRecNo; }
  Integer GetSequentialRecNo() override { return FPhysicalRecNo; }
  Integer GetSequentialRecordCount() override { return File()->PageCountNow(); }
  void SetPhysicalRecNo(Integer ARecNo) override { FPhysicalRecNo = ARecNo; }
  void SetSequentialRecNo(Integer ARecNo) override { FPhysicalRecNo = ARecNo; }
  bool Next() override;
  bool Prev() override;
  void First() override { FPhysicalRecNo = 0; }
  void Last() override;

 private:
  Integer FPhysicalRecNo = 0;
};

// Number text of records: "." as decimal point whatever the settings.
// The decimal value, 0 when the text is no number.
double DbfStrToFloat(const char* AText, Integer ALength);
// Fixed notation with ADecimals decimals, right-aligned and blank-padded in
// ASize bytes; a longer text keeps its first ASize characters.
void FloatToDbfStr(double AValue, Integer ASize, Integer ADecimals, char* ADest);
// The decimal integer of the text, or ADefault when it is none.
Integer GetIntFromStrLength(const char* AText, Integer ALength, Integer ADefault);
Int64 GetInt64FromStrLength(const char* AText, Integer ALength, Int64 ADefault);
