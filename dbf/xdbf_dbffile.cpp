#include "dbf/xdbf_dbffile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_langdrv.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_oscalls.h"
#include "platform/dbexpr/exprlists.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/invariant.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TDbfFile)
VP_IMPLEMENT_CLASS(TDbfCursor)

namespace {

constexpr Integer JulianDayDelta = 1721425;  // Julian day of the time-stamp day 0
constexpr QWord SignBit = 0x8000000000000000ull;

[[noreturn]] void RaiseInvalidFile() { RaiseNew<EDbfError>(DbfMsg::SInvalidDbfFile); }

// A double as a 64-bit integer without undefined behaviour for values out of range.
Int64 ClampToInt64(double AValue) {
  if (std::isnan(AValue)) return 0;
  if (AValue >= 9.2233720368547758e18) return std::numeric_limits<Int64>::max();
  if (AValue <= -9.2233720368547758e18) return std::numeric_limits<Int64>::min();
  return static_cast<Int64>(AValue);
}

// Value buffers: the form follows the requested field type.
Int64 ReadIntegerValue(TFieldType AType, const void* ASrc) {
  switch (AType) {
    case ftSmallint:
    case ftBoolean: return GetRaw<SmallInt>(ASrc);
    case ftWord: return GetRaw<Word>(ASrc);
    case ftLargeint: return GetRaw<Int64>(ASrc);
    case ftBCD: return GetRaw<Int64>(ASrc) / Currency::Scale;
    case ftFloat:
    case ftCurrency: return ClampToInt64(std::trunc(GetRaw<double>(ASrc)));
    default: return GetRaw<Integer>(ASrc);
  }
}

double ReadFloatValue(TFieldType AType, const void* ASrc) {
  switch (AType) {
    case ftFloat:
    case ftCurrency: return GetRaw<double>(ASrc);
    case ftBCD: return static_cast<double>(GetRaw<Int64>(ASrc)) / Currency::Scale;
    default: return static_cast<double>(ReadIntegerValue(AType, ASrc));
  }
}

TDateTime ReadDateValue(TFieldType AType, const void* ASrc, bool ANative) {
  if (ANative && AType != ftDateTime) {
    TDbfTimeStamp ts;
    ts.Date = GetRaw<Integer>(ASrc);
    return DbfTimeStampToDateTime(ts);
  }
  return GetRaw<double>(ASrc);
}

Integer ValueSize(TFieldType AType, bool ANative) {
  switch (AType) {
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDateTime: return 8;
    case ftDate: return ANative ? 4 : 8;
    default: return 4;
  }
}

void DeliverInteger(TFieldType AType, Int64 AValue, void* ADst, Integer ACapacity) {
  if (ACapacity < ValueSize(AType, false)) return;
  switch (AType) {
    case ftSmallint: PutRaw(ADst, static_cast<SmallInt>(AValue)); break;
    case ftWord: PutRaw(ADst, static_cast<Word>(AValue)); break;
    case ftBoolean: PutRaw(ADst, static_cast<SmallInt>(AValue != 0)); break;
    case ftLargeint: PutRaw(ADst, AValue); break;
    case ftBCD: PutRaw(ADst, AValue * Currency::Scale); break;
    case ftFloat:
    case ftCurrency: PutRaw(ADst, static_cast<double>(AValue)); break;
    default: PutRaw(ADst, static_cast<Integer>(AValue)); break;
  }
}

void DeliverFloat(TFieldType AType, double AValue, void* ADst, Integer ACapacity) {
  if (AType == ftFloat || AType == ftCurrency) {
    if (ACapacity >= 8) PutRaw(ADst, AValue);
  } else if (AType == ftBCD) {
    if (ACapacity >= 8) PutRaw(ADst, ClampToInt64(std::round(AValue * Currency::Scale)));
  } else {
    DeliverInteger(AType, ClampToInt64(std::trunc(AValue)), ADst, ACapacity);
  }
}

void DeliverDate(TFieldType AType, TDateTime AValue, void* ADst, Integer ACapacity, bool ANative) {
  if (AType != ftDate && AType != ftDateTime) return;
  if (ACapacity < ValueSize(AType, ANative)) return;
  if (ANative && AType != ftDateTime)
    PutRaw(ADst, DateTimeToDbfTimeStamp(AValue).Date);
  else
    PutRaw(ADst, AValue);
}

bool AllBytesAre(const Byte* P, Integer ALength, Byte AValue) {
  return std::all_of(P, P + ALength, [AValue](Byte B) { return B == AValue; });
}

// Memo block numbers kept as 4 binary bytes (FoxPro "M" and "G").
bool IsBinaryBlockField(const TDbfFieldDef* ADef) {
  return (ADef->NativeFieldType() == 'M' || ADef->NativeFieldType() == 'G') && ADef->Size() == 4;
}

// Memo fields whose block numbers are text: numbers in them are padded with 0.
bool IsTextMemoField(const TDbfFieldDef* ADef) {
  char t = ADef->NativeFieldType();
  return (t == 'M' || t == 'G' || t == 'B') && ADef->Size() != 4;
}

}  // namespace

// --- Number text -----------------------------------------------------------------

namespace {
// The decimal text with "." (also "5." and ".5", which from_chars reads, and
// nothing else); False when it is no number.
bool ParseDbfFloat(const char* AText, Integer ALength, double* AValue) {
  *AValue = 0;
  if (!AText || ALength <= 0) return false;
  const char* p = AText;
  const char* end = AText + ALength;
  if (*p == '+') ++p;
  auto [stop, ec] = std::from_chars(p, end, *AValue, std::chars_format::general);
  if (ec == std::errc() && stop == end) return true;
  *AValue = 0;
  return false;
}
}  // namespace

double DbfStrToFloat(const char* AText, Integer ALength) {
  double v;
  ParseDbfFloat(AText, ALength, &v);
  return v;
}

namespace {

// Fixed notation with the decimals, "." as the decimal point.
AnsiString DbfFloatText(double AValue, Integer ADecimals) {
  return FloatToStrF(AValue, ffFixed, 15, std::max(ADecimals, 0), DotSettings());
}

// The text right-aligned and blank-padded in ASize bytes (a longer text
// keeps its first ASize characters).
void PlaceRight(const AnsiString& AText, Integer ASize, char* ADest) {
  auto n = static_cast<Integer>(AText.size());
  if (n >= ASize) {
    std::memcpy(ADest, AText.data(), ASize);
  } else {
    std::memset(ADest, ' ', ASize - n);
    std::memcpy(ADest + ASize - n, AText.data(), n);
  }
}

// Characters of an integer's decimal text, its sign included.
Integer DecimalWidth(Int64 AValue) {
  QWord magnitude = AValue < 0 ? QWord(0) - static_cast<QWord>(AValue) : static_cast<QWord>(AValue);
  Integer width = AValue < 0 ? 2 : 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++width;
  }
  return width;
}

[[noreturn]] void RaiseDoesNotFit(const AnsiString& AValue, const TDbfFieldDef* ADef) {
  RaiseNew<EDbfError>(Format(DbfMsg::SValueDoesNotFit, {AValue, ADef->FieldName()}));
}

}  // namespace

void FloatToDbfStr(double AValue, Integer ASize, Integer ADecimals, char* ADest) {
  if (ASize <= 0) return;
  PlaceRight(DbfFloatText(AValue, ADecimals), ASize, ADest);
}

namespace {
template <class T>
T ParseDecimal(const char* AText, Integer ALength, T ADefault) {
  if (!AText || ALength <= 0) return ADefault;
  const char* p = AText;
  const char* end = AText + ALength;
  if (*p == '+') ++p;
  T v{};
  auto [stop, ec] = std::from_chars(p, end, v);
  return ec == std::errc() && stop == end ? v : ADefault;
}
}  // namespace

Integer GetIntFromStrLength(const char* AText, Integer ALength, Integer ADefault) {
  return ParseDecimal<Integer>(AText, ALength, ADefault);
}

Int64 GetInt64FromStrLength(const char* AText, Integer ALength, Int64 ADefault) {
  return ParseDecimal<Int64>(AText, ALength, ADefault);
}

// --- TDbfFile ----------------------------------------------------------------------

TDbfFile::TDbfFile()
    : FIndexNames(new TStringList()), FIndexFiles(new TList()), FFieldDefs(new TDbfFieldDefs()) {
  FIndexNames->SetCaseSensitive(false);
}

TDbfFile::~TDbfFile() = default;

void TDbfFile::BeforeDestruction() {
  try {
    Close();
  } catch (...) {
    // A failed final write cannot be reported from here; the files are closed.
  }
  for (Integer i = 0; i < FIndexFiles->Count(); ++i) IndexFile(i)->Free();
  FreeAndNil(FIndexFiles);
  FreeAndNil(FIndexNames);
  FreeAndNil(FFieldDefs);
  inherited::BeforeDestruction();
}

bool TDbfFile::IsWritable() const { return Mode() != pmReadOnly && Mode() != pmNone; }

Integer TDbfFile::RecordCount() {
  const Byte* h = Header();
  if (!h) return 0;
  const DWord count = GetLE32(h + DbfHeader::RecordCount);
  return static_cast<Integer>(std::min<DWord>(count, std::numeric_limits<Integer>::max()));
}

void TDbfFile::SetRecordCount(Integer ACount) {
  if (Byte* h = Header()) PutLE32(h + DbfHeader::RecordCount, static_cast<DWord>(std::max(ACount, 0)));
}

AnsiString TDbfFile::GetLanguageStr() {
  if (DbfVersion != xBaseVII || HeaderSize() < DbfHeader::LanguageName + DbfHeader::LanguageNameSize) return "";
  const char* name = reinterpret_cast<const char*>(Header() + DbfHeader::LanguageName);
  return AnsiString(name, strnlen(name, DbfHeader::LanguageNameSize));
}

Byte TDbfFile::GetLanguageId() { return Header() ? Header()[DbfHeader::LanguageId] : 0; }

bool TDbfFile::HasBlob() const {
  for (Integer i = 0; i < FFieldDefs->Count(); ++i)
    if (FFieldDefs->Items(i)->IsBlob()) return true;
  return false;
}

AnsiString TDbfFile::GetMemoExt() const { return DbfVersion == xFoxPro ? ".fpt" : ".dbt"; }

TDbfFieldDef* TDbfFile::GetFieldInfo(std::string_view AFieldName) const {
  AnsiString name = UpperCase(AFieldName);
  for (Integer i = 0; i < FFieldDefs->Count(); ++i)
    if (FFieldDefs->Items(i)->FieldName() == name) return FFieldDefs->Items(i);
  return nullptr;
}

void TDbfFile::SetRecordSize(Integer ASize) {
  ClearKeptRecords();
  // A table opened again keeps its record size but not its buffer.
  if (FPrevBuffer.size() != static_cast<std::size_t>(std::max(ASize, 0)))
    FPrevBuffer.assign(static_cast<std::size_t>(std::max(ASize, 0)), 0);
  inherited::SetRecordSize(ASize);
}

// --- Records kept by exclusive opens -------------------------------------------------

namespace {
// About 256 KB of records, 16 to 1024 of them (a power of two).
constexpr std::size_t kKeptBytes = 256 * 1024;
std::size_t KeptSlots(Integer ARecordSize) {
  std::size_t slots = 16;
  while (slots < 1024 && (slots * 2) * static_cast<std::size_t>(ARecordSize) <= kKeptBytes) slots *= 2;
  return slots;
}
}  // namespace

bool TDbfFile::KeepsRecords() const {
  return Active() && (Mode() == pmExclusiveOpen || Mode() == pmExclusiveCreate) && RecordSize() > 0;
}

void TDbfFile::ClearKeptRecords() {
  FKeptNumbers.clear();
  FKeptImages.clear();
}

Integer TDbfFile::ReadRecord(Integer ARecNo, void* ABuffer) {
  if (!KeepsRecords() || ARecNo <= 0) return inherited::ReadRecord(ARecNo, ABuffer);
  const auto size = static_cast<std::size_t>(RecordSize());
  if (FKeptNumbers.empty()) {
    FKeptNumbers.assign(KeptSlots(RecordSize()), 0);
    FKeptImages.assign(FKeptNumbers.size() * size, 0);
  }
  const std::size_t slot = static_cast<std::size_t>(ARecNo) & (FKeptNumbers.size() - 1);
  Byte* kept = FKeptImages.data() + slot * size;
  if (FKeptNumbers[slot] == ARecNo) {
    std::memcpy(ABuffer, kept, size);
    return RecordSize();
  }
  const Integer read = inherited::ReadRecord(ARecNo, ABuffer);
  if (read == RecordSize()) {
    std::memcpy(kept, ABuffer, size);
    FKeptNumbers[slot] = ARecNo;
  }
  return read;
}

void TDbfFile::WriteRecord(Integer ARecNo, const void* ABuffer) {
  inherited::WriteRecord(ARecNo, ABuffer);
  if (FKeptNumbers.empty() || ARecNo <= 0) return;
  const std::size_t slot = static_cast<std::size_t>(ARecNo) & (FKeptNumbers.size() - 1);
  // A record whose write failed is read from the file again.
  if (!KeepsRecords() || WriteError()) {
    if (FKeptNumbers[slot] == ARecNo) FKeptNumbers[slot] = 0;
    return;
  }
  std::memcpy(FKeptImages.data() + slot * static_cast<std::size_t>(RecordSize()), ABuffer,
              static_cast<std::size_t>(RecordSize()));
  FKeptNumbers[slot] = ARecNo;
}

void TDbfFile::WriteHeader() {
  if (HeaderSize() == 0) return;
  PutHeaderDate(Header() + DbfHeader::UpdateDate, GetLocalTimeRecord());
  inherited::WriteHeader();
  // The end marker goes after the last record only where the count and the
  // file agree: a count the file does not reach would make the file grow
  // by empty records, one below it would cut a record.
  if (RecordCount() != PageCountSeen()) return;
  Seek(RecordOffset(RecordCount() + 1));
  WriteChar(DbfHeader::DataEnd);
}

Integer TDbfFile::PagesInUse(Integer AKnown, Integer APages) {
  Integer records = std::max(AKnown, std::min(RecordCount(), APages));
  const auto size = static_cast<std::size_t>(RecordSize());
  if (records >= APages || size == 0) return records;
  // The slots past the count are read in growing blocks: one slot first
  // (padding ends the look at once), more for a count far below the file's
  // records (an append whose header never got written).
  const Integer perBlock = static_cast<Integer>(std::max<std::size_t>(1, 65536 / size));
  std::vector<Byte> block;
  Integer want = 1;
  while (records < APages) {
    const Integer slots = std::min(want, APages - records);
    want = std::min(want * 2, perBlock);
    block.resize(static_cast<std::size_t>(slots) * size);
    const Integer read = ReadAt(RecordOffset(records + 1), block.data(), static_cast<Integer>(block.size()));
    for (Integer i = 0; i < slots; ++i) {
      if (static_cast<std::size_t>(i) * size >= static_cast<std::size_t>(std::max(read, 0))) return records;
      const Byte flag = block[static_cast<std::size_t>(i) * size];
      if (flag != ' ' && flag != '*') return records;
      ++records;
    }
  }
  return records;
}

void TDbfFile::TryExclusive() {
  ClearKeptRecords();
  inherited::TryExclusive();
  if (IsShared()) return;
  ReadHeader();  // other opens may have changed it before they closed
  for (Integer i = 0; i < FIndexFiles->Count(); ++i) IndexFile(i)->TryExclusive();
  if (FMemoFile) FMemoFile->TryExclusive();
}

void TDbfFile::EndExclusive() {
  // Other opens come back: the indexes are written out and the mark this
  // open kept is cleared first.
  if (!IsShared() && Active()) FlushIndexes();
  ClearKeptRecords();
  for (Integer i = 0; i < FIndexFiles->Count(); ++i) IndexFile(i)->EndExclusive();
  if (FMemoFile) FMemoFile->EndExclusive();
  inherited::EndExclusive();
}

// --- Open ----------------------------------------------------------------------------

void TDbfFile::Open() {
  if (Active()) return;
  if (Mode() != pmMemoryCreate && Mode() != pmMemoryOpen && !IsCreateMode()) FinishTableSwap(FileName());
  OpenFile();
  if (IsCreateMode()) return;
  try {
    SetHeaderSize(DbfHeader::FixedSize);
    const Byte version = Header()[DbfHeader::Version];
    switch (version & DbfVersionByte::LevelBits) {
      case DbfVersionByte::Dbase: DbfVersion = Header()[DbfHeader::LanguageId] == 0 ? xBaseIII : xBaseIV; break;
      case DbfVersionByte::Dbase7: DbfVersion = xBaseVII; break;
      case DbfVersionByte::FoxPro:
      case DbfVersionByte::FoxPro5: DbfVersion = xFoxPro; break;
      default:
        if (version != DbfVersionByte::VisualFoxPro && version != DbfVersionByte::VisualFoxProAutoInc)
          RaiseInvalidFile();
        DbfVersion = xFoxPro;
    }
    FFieldDefs->DbfVersion = DbfVersion;
    const Integer headerSize = GetLE16(Header() + DbfHeader::HeaderSize);
    const Integer recordSize = GetLE16(Header() + DbfHeader::RecordSize);
    // A header without field descriptors or records without field bytes (a
    // file cut short, sizes zeroed) hold no table; a stored count of 2^31 or
    // more is no count of the 32-bit model, so no file can reconcile it.
    if (headerSize <= FixedHeaderSize() || recordSize < 2 ||
        GetLE32(Header() + DbfHeader::RecordCount) > static_cast<DWord>(std::numeric_limits<Integer>::max()))
      RaiseInvalidFile();
    SetRecordSize(recordSize);
    SetHeaderSize(headerSize);
    // The records are the whole ones the file holds, whatever the header
    // says (a writable open corrects the header below).
    const bool countWrong = PageCountNow() != RecordCount();
    FCutShortCount = RecordCount() > PageCountNow() ? RecordCount() : 0;
    FCountLowered = false;
    if (countWrong && !IsWritable()) SetRecordCount(PageCountNow());
    DetermineLanguage();
    ReadFieldDefs();

    const bool blob = HasBlob();
    if (blob) OpenMemoFile(false, 0);
    bool clearMdx = false;
    const bool memory = Mode() == pmMemoryCreate || Mode() == pmMemoryOpen;
    if (DbfVersion == xFoxPro) {
      // A FoxPro header says nothing of an ".mdx" (its byte 28 announces a
      // structural ".cdx", which is not read here and stays as it is): the
      // production index is the ".mdx" of the table's name when there is one.
      // An empty file is one whose making stopped before its header.
      const AnsiString mdx = CompanionFileName(".mdx", true);
      if (!memory && FileExistsAt(mdx) && FileSizeAt(mdx) > 0) OpenProductionIndex();
    } else if (Header()[DbfHeader::ProductionIndex] != 0) {
      if (FileExistsAt(CompanionFileName(".mdx", true))) {
        OpenProductionIndex();
      } else {
        bool deleteLink = true;
        if (OnIndexMissing) OnIndexMissing(deleteLink);
        clearMdx = deleteLink;
      }
    }
    // The index files are checked (NewIndexFile checks the production
    // index) before the header is put right, so that every open of a table
    // cut short sees the damage of its indexes.
    for (Integer i = 0; i < FIndexFiles->Count(); ++i) {
      TIndexFile* index = IndexFile(i);
      if (index->Opened()) continue;
      index->SetMode(Mode());
      index->CodePage = UseCodePage;
      index->OpenIndex();
      CheckIndexAgainstRecords(index);
    }
    if (countWrong || clearMdx || DbfVersion != xFoxPro) RepairHeader(DbfVersion != xFoxPro, clearMdx);
    // Indexes that an interrupted change left behind are rebuilt now (a
    // mark without indexes is one of an index whose making stopped before
    // the table named it).
    FInterruptedAtOpen = false;
    if (IsWritable() && Header()[DbfHeader::ChangeMark] != 0) {
      FInterruptedAtOpen = true;
      LockRecord(0, true);
      try {
        TIndexesLock indexes(this);
        if (LocksNeeded()) ReadHeader();
        if (HasIndexes())
          RecoverIndexes();
        else if (Header()[DbfHeader::ChangeMark] != 0)
          WriteChangeMark(0);
      } catch (...) {
        UnlockRecord(0);
        throw;
      }
      UnlockRecord(0);
    }
  } catch (...) {
    Close();
    throw;
  }
}

void TDbfFile::RepairHeader(bool AVersionBits, bool AClearMdxFlag) {
  if (!IsWritable()) return;
  const bool shared = LocksNeeded();
  if (shared) {
    LockRecord(0, true);
    ReadHeader();
  }
  // Under the header lock no append is under way (an append writes its
  // record before it raises the count), so the whole records of the file
  // are the table's: a count above them is damage, one below them an append
  // whose header never got written.
  FCountLowered = FCountLowered || RecordCount() > PageCountNow();
  SetRecordCount(PageCountNow());
  Byte* h = Header();
  Byte& version = h[DbfHeader::Version];
  if (AVersionBits) version = HasBlob() ? MemoVersionByte(version) : (version & ~DbfVersionByte::MemoFlag);
  if (AClearMdxFlag) h[DbfHeader::ProductionIndex] = 0;
  WriteHeader();
  if (shared) UnlockRecord(0);
}

Byte TDbfFile::MemoVersionByte(Byte AVersion) const {
  // dBase III and IV tables say with the byte which memo blocks they keep:
  // 0x83 text with terminators, 0x8B counted blocks.
  namespace V = DbfVersionByte;
  if ((AVersion & V::LevelBits) == V::Dbase)
    return MemoLevel == xBaseIII ? (AVersion & ~V::DbaseIVMemo) | V::MemoFlag : AVersion | V::MemoFlag | V::DbaseIVMemo;
  return AVersion | V::MemoFlag;
}

void TDbfFile::DetermineLanguage() {
  if (DbfVersion != xBaseVII) {
    FileLangId = Header()[DbfHeader::LanguageId];
    FileCodePage = LangIdToCodePage(FileLangId);
  } else {
    AnsiString name = GetLanguageStr();
    auto decimal = [](std::string_view S) {
      Integer v = 0;
      auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), v);
      return ec == std::errc() && end == S.data() + S.size() && !S.empty() ? v : 0;
    };
    std::string_view n = name;
    FileCodePage = 0;
    if (n.substr(0, 2) == "DB") {
      if (n.substr(2, 3) == "WIN" || n.substr(2, 6) == "HEBREW") {
        FileCodePage = PlatformCodePage;
      } else {
        FileCodePage = decimal(n.substr(2, 3));
        if (n.size() > 5 && n[5] >= '0' && n[5] <= '9') FileCodePage = FileCodePage * 10 + (n[5] - '0');
      }
    } else if (n.substr(0, 3) == "FOX") {
      FileCodePage = n.size() > 5 && n.substr(5, 3) == "WIN" ? PlatformCodePage
                                                            : decimal(n.size() > 5 ? n.substr(5, 3) : "");
    }
    FileLangId = ParseLanguageDriverName(name);
  }
  UseCodePage = FileCodePage != 0 ? FileCodePage : DbfGlobals().DefaultOpenCodePage;
}

void TDbfFile::ReadFieldDefs() {
  FFieldDefs->Clear();
  FLockField = FNullField = nullptr;
  AutoIncPresent = false;
  const Integer fixed = FixedHeaderSize();
  const Integer descSize = DescriptorSize();
  const Integer nameSize = DbfVersion == xBaseVII ? Dbf7Descriptor::NameSize : DbfDescriptor::NameSize;
  const Integer headerSize = HeaderSize();
  const Integer columns = (headerSize - fixed) / descSize;
  const Byte* h = Header();
  Integer offset = 1;
  Integer nullBits = 0;
  Integer pos = fixed;
  for (Integer i = 0; i < columns && h[pos] != DbfHeader::Terminator; ++i, pos += descSize) {
    const Byte* d = h + pos;
    AnsiString name = UpperCase(
        std::string_view(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), nameSize)));
    char type;
    Integer size, precision, autoInc = 0;
    Byte flags = 0;
    if (DbfVersion == xBaseVII) {
      type = static_cast<char>(d[Dbf7Descriptor::Type]);
      size = d[Dbf7Descriptor::Length];
      precision = d[Dbf7Descriptor::Decimals];
      autoInc = static_cast<Integer>(GetLE32(d + Dbf7Descriptor::NextAutoInc));
      if (type == '+') AutoIncPresent = true;
    } else {
      type = static_cast<char>(d[DbfDescriptor::Type]);
      size = d[DbfDescriptor::Length];
      precision = d[DbfDescriptor::Decimals];
      flags = d[DbfDescriptor::FoxProFlags];
      if (DbfVersion == xFoxPro && type == 'C') {
        size = d[DbfDescriptor::Decimals] * 256 + d[DbfDescriptor::Length];
        precision = 0;
      }
    }
    TDbfFieldDef* def = FFieldDefs->AddFieldDef();
    def->SetFieldName(name);
    def->SetSize(size);
    def->SetPrecision(precision);
    def->AutoInc = autoInc;
    def->SetNativeFieldType(type);
    def->Offset = offset;
    // The definition must take exactly the bytes its descriptor gives, binary
    // forms their full width, and every field must lie inside the record.
    if (name.empty() || def->FieldType() == ftUnknown || def->Size() != size ||
        (DbfVersion == xFoxPro && def->NativeFieldType() == 'B' && size != 8) ||
        offset + size > RecordSize())
      RaiseInvalidFile();
    if (DbfVersion == xFoxPro && (flags & DbfDescriptor::FlagNullable) && name != "_NULLFLAGS")
      def->SetNullPosition(nullBits++);
    if (name == "_DBASELOCK") {
      FLockField = def;
      def->IsLockField = true;
      LockUserLen = std::max(0, std::min(size - DbaseLockField::UserName, DbfGlobals().UserNameLen));
    } else if (name == "_NULLFLAGS") {
      FNullField = def;
    }
    offset += size;
  }
  if (FNullField && (nullBits + 7) / 8 > FNullField->Size()) RaiseInvalidFile();
  // The descriptors end with the terminator inside the header, and the
  // fields fill the record exactly.
  if (pos >= headerSize || h[pos] != DbfHeader::Terminator || FFieldDefs->Count() == 0 || offset != RecordSize())
    RaiseInvalidFile();
  // Records start right after the terminator; FoxPro headers may carry
  // Visual FoxPro's backlink area (263 bytes) and dBase VII headers a block
  // of standard properties.  Any other length would shift every field.
  const Integer end = pos + 1;
  const bool fits = headerSize == end ||
                    (DbfVersion == xFoxPro && headerSize == end + DbfHeader::FoxProBacklinkSize) ||
                    (DbfVersion == xBaseVII && end + Dbf7Properties::HeaderSize < headerSize);
  if (!fits) RaiseInvalidFile();
  if (DbfVersion == xBaseVII) ReadStandardProperties(end);
}

void TDbfFile::ReadStandardProperties(Integer APosition) {
  namespace P = Dbf7Properties;
  const Integer headerSize = HeaderSize();
  if (APosition + P::HeaderSize >= headerSize) return;
  const Byte* h = Header();
  const Integer count = GetLE16(h + APosition + P::Count);
  const Integer descriptors = APosition + GetLE16(h + APosition + P::Descriptors);
  for (Integer i = 0; i < count; ++i) {
    const Int64 at = descriptors + static_cast<Int64>(P::DescriptorSize) * i;
    if (at + P::DescriptorSize > headerSize) RaiseInvalidFile();
    const Byte* d = h + at;
    const Integer field = GetLE16(d + P::Field);
    const Byte code = d[P::Code];
    const Int64 dataAt = APosition + static_cast<Int64>(GetLE16(d + P::DataOffset));
    const Integer dataLength = GetLE16(d + P::DataLength);
    if (field == 0 || field > FFieldDefs->Count()) continue;
    TDbfFieldDef* def = FFieldDefs->Items(field - 1);
    if (code == P::Required) {
      def->SetRequired(true);
      continue;
    }
    if (code != P::Minimum && code != P::Maximum && code != P::Default) continue;
    if (dataAt + dataLength > headerSize) RaiseInvalidFile();
    def->AllocBuffers();
    Byte* target = code == P::Minimum ? def->MinBuf() : code == P::Maximum ? def->MaxBuf() : def->DefaultBuf();
    if (target) std::memcpy(target, h + dataAt, std::min(dataLength, def->Size()));
    (code == P::Minimum ? def->HasMin : code == P::Maximum ? def->HasMax : def->HasDefault) = true;
  }
}

AnsiString TDbfFile::CompanionFileName(std::string_view AExt, bool AExisting) const {
  return CompanionName(FileName(), AExt, AExisting);
}

void TDbfFile::OpenMemoFile(bool ACreate, Integer ABlockSize) {
  const bool memory = Mode() == pmMemoryCreate || Mode() == pmMemoryOpen;
  AnsiString name = memory ? AnsiString() : CompanionFileName(GetMemoExt(), !ACreate);
  if (ACreate || memory || FileExistsAt(name)) {
    if (DbfVersion == xFoxPro)
      FMemoFile = new TFoxProMemoFile(this);
    else
      FMemoFile = new TDbaseMemoFile(this);
  } else {
    FMemoFile = new TNullMemoFile(this);
  }
  FMemoFile->SetFileName(name);
  FMemoFile->SetMode(Mode());
  FMemoFile->SetCreateIfMissing(ACreate && CreateIfMissing());
  FMemoFile->MemoBlockSize = ABlockSize;
  const bool dbaseIIIorIV = DbfVersion == xBaseIII || DbfVersion == xBaseIV;
  if (!ACreate) {
    // Other writers mark dBase III tables with a language byte too, which
    // makes them dBase IV: the version byte tells the memo blocks apart.
    const Byte version = Header()[DbfHeader::Version];
    MemoLevel = DbfVersion;
    if (dbaseIIIorIV && (version & DbfVersionByte::MemoFlag))
      MemoLevel = (version & DbfVersionByte::DbaseIVMemo) ? xBaseIV : xBaseIII;
  } else if (!dbaseIIIorIV || (MemoLevel != xBaseIII && MemoLevel != xBaseIV)) {
    MemoLevel = DbfVersion;
  }
  FMemoFile->DbfVersion = MemoLevel;
  FMemoFile->OpenMemo();
  // A byte without the memo bit leaves it to the memo file: dBase III
  // writes its version there.
  if (!ACreate && dbaseIIIorIV && !(Header()[DbfHeader::Version] & DbfVersionByte::MemoFlag) &&
      MemoLevel == xBaseIV && FMemoFile->Header() && FMemoFile->HeaderSize() >= MemoHeaderSize &&
      FMemoFile->Header()[DbtHeader::Version] == DbtHeader::Dbase3Version) {
    FMemoFile->CloseMemo();
    MemoLevel = xBaseIII;
    FMemoFile->DbfVersion = MemoLevel;
    FMemoFile->OpenMemo();
  }
}

void TDbfFile::Close() {
  if (!Active() && !FMemoFile) return;
  bool failed = false;
  try {
    FlushIndexes();
  } catch (...) {
    failed = true;
  }
  for (Integer i = 0; i < FIndexFiles->Count(); ++i) IndexFile(i)->CloseIndex();
  if (FMdxFile) {
    TIndexFile* mdx = FMdxFile;
    RemoveIndexFile(mdx);
    mdx->Free();
  }
  CurIndex = -1;
  FreeAndNil(FMemoFile);
  ClearKeptRecords();
  CloseFile();
  failed = failed || WriteError();
  ResetWriteError();
  FPrevBuffer.clear();
  FDefaultBuffer.clear();
  FileLangId = 0;
  if (failed) RaiseNew<EDbfWriteError>(DbfMsg::SWriteError);
}

// --- Create ----------------------------------------------------------------------------

void TDbfFile::FinishCreate(TDbfFieldDefs* AFieldDefs, Integer AMemoBlockSize) {
  if (FileLangId == 0) FileLangId = DbfGlobals().DefaultCreateLangId;
  // dBase III stores no language: its text is in the code page every open
  // will assume.
  if (DbfVersion == xBaseIII) FileLangId = 0;
  FileCodePage = LangIdToCodePage(FileLangId);
  UseCodePage = FileCodePage != 0 ? FileCodePage : DbfGlobals().DefaultOpenCodePage;

  const Integer fixed = FixedHeaderSize();
  const Integer descSize = DescriptorSize();
  const Integer count = AFieldDefs ? AFieldDefs->Count() : 0;
  const Int64 headerSize =
      fixed + static_cast<Int64>(descSize) * count + 1 + (DbfVersion == xFoxPro ? DbfHeader::FoxProBacklinkSize : 0);
  if (headerSize > 0xFFFF) RaiseInvalidFile();
  std::vector<Byte> h(static_cast<std::size_t>(headerSize), 0);
  Byte version = DbfVersion == xBaseVII ? DbfVersionByte::Dbase7
                 : DbfVersion == xFoxPro ? DbfVersionByte::FoxPro
                                         : DbfVersionByte::Dbase;
  if (DbfVersion == xBaseVII) {
    AnsiString name;
    BuildLanguageDriverName(LangIdToCodePage(FileLangId), LangIdToLocale(FileLangId), false, name);
    std::memcpy(&h[DbfHeader::LanguageName], name.data(),
                std::min<std::size_t>(name.size(), DbfHeader::LanguageNameSize - 1));
  } else {
    h[DbfHeader::LanguageId] = FileLangId;
  }

  FFieldDefs->Clear();
  FFieldDefs->DbfVersion = DbfVersion;
  FLockField = FNullField = nullptr;
  AutoIncPresent = false;
  Int64 offset = 1;
  for (Integer i = 0; i < count; ++i) {
    TDbfFieldDef* src = AFieldDefs->Items(i);
    TDbfFieldDef* def = FFieldDefs->AddFieldDef();
    def->Assign(src);
    if (CopyDateTimeAsString && def->FieldType() == ftDateTime) {
      def->SetFieldType(ftString);
      def->SetSize(22);
    }
    def->CheckSizePrecision();  // the limits of this table's level
    const char type = def->NativeFieldType();
    if (type == '\0' || (type == '+' && DbfVersion != xBaseVII))
      RaiseNew<EDbfError>(Format(
          DbfMsg::SFieldTypeNotSupported,
          {def->FieldName(), static_cast<Integer>(type == '+' ? ftAutoInc : def->FieldType())}));
    // FoxPro "B" fields are doubles.
    if (DbfVersion == xFoxPro && type == 'B') def->SetSize(8);
    const Integer nameSize = DbfVersion == xBaseVII ? Dbf7Descriptor::NameSize : DbfDescriptor::NameSize;
    def->SetFieldName(UpperCase(def->FieldName()).substr(0, nameSize - 1));
    def->Offset = static_cast<Integer>(offset);
    def->AutoInc = 0;
    Byte* d = &h[fixed + static_cast<std::size_t>(descSize) * i];
    const AnsiString& name = def->FieldName();
    std::memcpy(d, name.data(), name.size());
    const Integer size = def->Size();
    if (DbfVersion == xBaseVII) {
      d[Dbf7Descriptor::Type] = static_cast<Byte>(type);
      d[Dbf7Descriptor::Length] = static_cast<Byte>(size);
      d[Dbf7Descriptor::Decimals] = static_cast<Byte>(def->Precision());
      if (type == '+') {
        AutoIncPresent = true;
        PutLE32(d + Dbf7Descriptor::NextAutoInc, static_cast<DWord>(src->AutoInc > 0 ? src->AutoInc : 1));
      }
    } else {
      d[DbfDescriptor::Type] = static_cast<Byte>(type);
      if (DbfVersion == xFoxPro) PutLE32(d + DbfDescriptor::FoxProOffset, static_cast<DWord>(offset));
      d[DbfDescriptor::Length] = static_cast<Byte>(size & 0xFF);
      d[DbfDescriptor::Decimals] =
          static_cast<Byte>(DbfVersion == xFoxPro && type == 'C' ? size >> 8 : def->Precision());
      // Binary memo block numbers are a Visual FoxPro form too: a FoxPro 2
      // reader takes memo fields for 10-character texts.
      if (DbfVersion == xFoxPro && (std::strchr("+0OTY", type) || IsBinaryBlockField(def))) {
        if (version == DbfVersionByte::FoxPro) version = DbfVersionByte::VisualFoxPro;
        if (version == DbfVersionByte::VisualFoxPro && type == '+') version = DbfVersionByte::VisualFoxProAutoInc;
      }
    }
    if (name == "_DBASELOCK") {
      FLockField = def;
      def->IsLockField = true;
      LockUserLen = std::max(0, std::min(size - DbaseLockField::UserName, DbfGlobals().UserNameLen));
    }
    offset += size;
    if (offset > 0xFFFF) RaiseInvalidFile();
  }
  h[fixed + static_cast<std::size_t>(descSize) * count] = DbfHeader::Terminator;
  if (HasBlob()) {
    switch (DbfVersion) {
      case xBaseIII:
      case xBaseIV:
        version = MemoLevel == xBaseIII || (MemoLevel != xBaseIV && DbfVersion == xBaseIII)
                      ? DbfVersionByte::Dbase3Memo
                      : DbfVersionByte::Dbase4Memo;
        break;
      case xBaseVII: version = DbfVersionByte::Dbase7Memo; break;
      default:
        if (version == DbfVersionByte::FoxPro) version = DbfVersionByte::FoxProMemo;
    }
  }
  h[DbfHeader::Version] = version;
  PutLE16(&h[DbfHeader::HeaderSize], static_cast<Word>(headerSize));
  PutLE16(&h[DbfHeader::RecordSize], static_cast<Word>(offset));

  SetRecordSize(static_cast<Integer>(offset));
  SetHeaderSize(static_cast<Integer>(headerSize));
  std::memcpy(Header(), h.data(), h.size());
  FDefaultBuffer.clear();
  WriteHeader();
  if (HasBlob() && !FMemoFile) {
    OpenMemoFile(true, AMemoBlockSize);
    FMemoFile->CreateDone();
  }
  CreateDone();
}

void TDbfFile::Zap() {
  RequireExclusive();
  // The indexes keep the records' keys until they are rebuilt: the mark
  // goes first, so an open after a stop at any point rebuilds them.
  if (HasIndexes()) MarkIndexChange();
  ClearKeptRecords();
  SetPageCount(0);
  SetRecordCount(0);
  WriteHeader();
  CheckWriteErrors();
  RegenerateIndexes();
}

// --- Field values --------------------------------------------------------------------

bool TDbfFile::GetFieldDataFromDef(TDbfFieldDef* AFieldDef, TFieldType AFieldType, const Byte* ASrc,
                                   void* ADst, Integer ACapacity, bool ANativeFormat) {
  if (!ASrc || !AFieldDef || AFieldDef->Offset + AFieldDef->Size() > RecordSize()) return false;
  if (FNullField && !ADst && AFieldDef->NullPosition() >= 0) {
    const Integer p = AFieldDef->NullPosition();
    return (ASrc[FNullField->Offset + p / 8] & (1 << (p & 7))) == 0;
  }
  const Byte* field = ASrc + AFieldDef->Offset;
  const Integer size = AFieldDef->Size();
  const char type = AFieldDef->NativeFieldType();
  const bool foxpro = DbfVersion == xFoxPro;
  if (!ADst) ACapacity = 0;

  auto dateValue = [&](TDateTime AValue) {
    if (ADst) DeliverDate(AFieldType, AValue, ADst, ACapacity, ANativeFormat);
    return true;
  };
  switch (type) {
    case '+':
    case 'I': {
      if (foxpro) {
        if (ADst) DeliverInteger(AFieldType, static_cast<Integer>(GetLE32(field)), ADst, ACapacity);
        return true;
      }
      DWord raw = GetBE32(field);
      if (raw == 0) return false;
      if (ADst) DeliverInteger(AFieldType, static_cast<Integer>(raw ^ 0x80000000u), ADst, ACapacity);
      return true;
    }
    case '@': {
      if (GetBE32(field) == 0 || GetBE32(field + 4) == 0) return false;
      double v = std::bit_cast<double>(GetBE64(field));
      return dateValue(DateTimeHandling == dtBDETimeStamp ? MilliStampToDateTime(v) : v);
    }
    case 'T': {
      if (AllBytesAre(field, 8, 0) || AllBytesAre(field, 8, ' ')) return false;
      TDbfTimeStamp ts;
      ts.Date = static_cast<Integer>(
          std::clamp<Int64>(static_cast<Int64>(GetLE32(field)) - JulianDayDelta, -3000000, 3000000));
      ts.Time = static_cast<Integer>(std::min<DWord>(GetLE32(field + 4), MSecsPerDay - 1));
      return dateValue(DbfTimeStampToDateTime(ts));
    }
    case 'O': {
      QWord bits = GetBE64(field);
      if (bits == 0) return false;
      bits = (bits & SignBit) ? bits & ~SignBit : ~bits;
      if (ADst) DeliverFloat(AFieldType, std::bit_cast<double>(bits), ADst, ACapacity);
      return true;
    }
    case 'Y': {
      auto scaled = static_cast<Int64>(GetLE64(field));
      if (!ADst) return true;
      if (AFieldType == ftCurrency || AFieldType == ftFloat) {
        if (ACapacity >= 8) PutRaw(ADst, static_cast<double>(scaled) / Currency::Scale);
      } else if (AFieldType == ftBCD || AFieldType == ftLargeint) {
        if (ACapacity >= 8) PutRaw(ADst, AFieldType == ftBCD ? scaled : scaled / Currency::Scale);
      } else {
        DeliverInteger(AFieldType, scaled / Currency::Scale, ADst, ACapacity);
      }
      return true;
    }
    default: break;
  }
  if (type == 'B' && foxpro) {
    if (ADst) DeliverFloat(AFieldType, std::bit_cast<double>(GetLE64(field)), ADst, ACapacity);
    return true;
  }
  if (IsBinaryBlockField(AFieldDef)) {
    auto block = static_cast<Integer>(GetLE32(field));
    if (ADst) DeliverInteger(AFieldType, block, ADst, ACapacity);
    return block != 0;
  }

  // Text forms.
  const char* text = reinterpret_cast<const char*>(field);
  Integer length = size;
  while (length > 0 && text[length - 1] == ' ') --length;
  if (AFieldType != ftString)
    while (length > 0 && *text == ' ') {
      ++text;
      --length;
    }
  // A logical field holding "?" was never given a value; a number field
  // of asterisks holds none either, nor a date of zeros (other programs'
  // empty values).  A number field whose text is no number ("1a2b3", a
  // damaged record) has no value either, rather than a wrong 0.
  auto allAre = [&](char AChar) {
    return std::all_of(text, text + length, [AChar](char C) { return C == AChar; });
  };
  double number;
  const bool numberField = type == 'N' || type == 'F';
  const bool hasValue = length > 0 && !(type == 'L' && length == 1 && *text == '?') &&
                        !(numberField && (allAre('*') || (AFieldType != ftString &&
                                                          !ParseDbfFloat(text, length, &number)))) &&
                        !(type == 'D' && allAre('0'));
  if (!ADst) return hasValue;
  switch (AFieldType) {
    case ftString:
      if (ACapacity > 0) {
        Integer n = std::min(length, ACapacity - 1);
        std::memcpy(ADst, text, n);
        static_cast<char*>(ADst)[n] = '\0';
      }
      break;
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
      DeliverInteger(AFieldType, GetIntFromStrLength(text, length, 0), ADst, ACapacity);
      break;
    case ftLargeint:
      DeliverInteger(AFieldType, GetInt64FromStrLength(text, length, 0), ADst, ACapacity);
      break;
    case ftBoolean:
      DeliverInteger(ftBoolean, length > 0 && (*text == 'T' || *text == 't' || *text == 'Y' || *text == 'y'), ADst, ACapacity);
      break;
    case ftFloat:
    case ftCurrency:
      if (ACapacity >= 8) PutRaw(ADst, DbfStrToFloat(text, length));
      break;
    case ftDate:
    case ftDateTime: {
      auto part = [&](Integer AFrom, Integer ACount) {
        if (AFrom >= length) return 1;
        return GetIntFromStrLength(text + AFrom, std::min(ACount, length - AFrom), 1);
      };
      Integer y = part(0, 4), m = part(4, 2), d = part(6, 2);
      TDateTime date = 0;
      if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 ||
          !TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date))
        date = 0;
      DeliverDate(AFieldType, date, ADst, ACapacity, ANativeFormat);
      break;
    }
    default: break;
  }
  return hasValue;
}

bool TDbfFile::GetFieldData(Integer AColumn, TFieldType AFieldType, const Byte* ASrc, void* ADst,
                            Integer ACapacity, bool ANativeFormat) {
  return GetFieldDataFromDef(FFieldDefs->Items(AColumn), AFieldType, ASrc, ADst, ACapacity,
                             ANativeFormat);
}

void TDbfFile::SetFieldData(Integer AColumn, TFieldType AFieldType, const void* ASrc, Byte* ADst,
                            bool ANativeFormat) {
  TDbfFieldDef* def = FFieldDefs->Items(AColumn);
  if (!ADst || def->Offset + def->Size() > RecordSize()) return;
  const Integer size = def->Size();
  const char type = def->NativeFieldType();
  const bool foxpro = DbfVersion == xFoxPro;
  const bool binary = std::strchr("+I@TOY", type) != nullptr || (type == 'B' && foxpro) ||
                      IsBinaryBlockField(def);
  // A number the field cannot hold raises before anything of the record
  // changes (it is never cut to fit).
  AnsiString number;
  if (ASrc) {
    if (binary) {
      if (type == '+' || type == 'I') {
        const Int64 v = ReadIntegerValue(AFieldType, ASrc);
        if (v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Integer>::max())
          RaiseDoesNotFit(IntToStr(v), def);
      } else if (type == 'Y' && AFieldType != ftBCD) {
        const double v = ReadFloatValue(AFieldType, ASrc);
        const double scaled = std::round(v * Currency::Scale);
        if (!(scaled > -9.2233720368547758e18 && scaled < 9.2233720368547758e18))
          RaiseDoesNotFit(FloatToStr(v, DotSettings()), def);
      }
    } else {
      switch (AFieldType) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftAutoInc:
        case ftLargeint: {
          const Int64 v = ReadIntegerValue(AFieldType, ASrc);
          if (DecimalWidth(v) > size) RaiseDoesNotFit(IntToStr(v), def);
          break;
        }
        case ftFloat:
        case ftCurrency: {
          const double v = ReadFloatValue(AFieldType, ASrc);
          number = DbfFloatText(v, def->Precision());
          if (!std::isfinite(v) || static_cast<Integer>(number.size()) > size)
            RaiseDoesNotFit(FloatToStr(v, DotSettings()), def);
          break;
        }
        default: break;
      }
    }
  }
  if (FNullField && def->NullPosition() >= 0) UpdateNullField(ADst, def, ASrc == nullptr);
  Byte* field = ADst + def->Offset;
  if (binary) {
    const Integer width = std::min(size, 8);
    if (!ASrc) {
      std::memset(field, 0, width);
      return;
    }
    switch (type) {
      case '+':
      case 'I': {
        auto v = static_cast<Integer>(ReadIntegerValue(AFieldType, ASrc));
        if (foxpro)
          PutLE32(field, static_cast<DWord>(v));
        else
          PutBE32(field, static_cast<DWord>(v) ^ 0x80000000u);
        return;
      }
      case '@': {
        TDateTime dt = ReadDateValue(AFieldType, ASrc, ANativeFormat);
        double stored = DateTimeHandling == dtBDETimeStamp ? DateTimeToMilliStamp(dt) : dt;
        PutBE64(field, std::bit_cast<QWord>(stored));
        return;
      }
      case 'T': {
        TDbfTimeStamp ts = DateTimeToDbfTimeStamp(ReadDateValue(AFieldType, ASrc, ANativeFormat));
        PutLE32(field, static_cast<DWord>(ts.Date + JulianDayDelta));
        PutLE32(field + 4, static_cast<DWord>(ts.Time));
        return;
      }
      case 'O': {
        double v = ReadFloatValue(AFieldType, ASrc);
        QWord bits = std::bit_cast<QWord>(v);
        PutBE64(field, v < 0 ? ~bits : bits | SignBit);
        return;
      }
      case 'Y': {
        Int64 scaled = AFieldType == ftBCD ? GetRaw<Int64>(ASrc)
                                           : ClampToInt64(std::round(ReadFloatValue(AFieldType, ASrc) *
                                                                     Currency::Scale));
        PutLE64(field, static_cast<QWord>(scaled));
        return;
      }
      case 'B':
        PutLE64(field, std::bit_cast<QWord>(ReadFloatValue(AFieldType, ASrc)));
        return;
      default:  // a memo block number
        PutLE32(field, static_cast<DWord>(ReadIntegerValue(AFieldType, ASrc)));
        return;
    }
  }

  // Text forms.
  std::memset(field, ' ', size);
  if (!ASrc) return;
  char* out = reinterpret_cast<char*>(field);
  switch (AFieldType) {
    case ftString: {
      std::size_t n = strnlen(static_cast<const char*>(ASrc), size);
      std::memcpy(out, ASrc, n);
      break;
    }
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
      WriteNumberPadded(static_cast<Integer>(ReadIntegerValue(AFieldType, ASrc)), size, out,
                        IsTextMemoField(def) ? '0' : ' ');
      break;
    case ftLargeint:
      WriteNumberPadded64(ReadIntegerValue(AFieldType, ASrc), size, out, ' ');
      break;
    case ftBoolean:
      if (size > 0) out[0] = ReadIntegerValue(ftBoolean, ASrc) != 0 ? 'T' : 'F';
      break;
    case ftFloat:
    case ftCurrency:
      PlaceRight(number, size, out);
      break;
    case ftDate:
    case ftDateTime: {
      Word y, m, d;
      DecodeDate(ReadDateValue(AFieldType, ASrc, ANativeFormat), y, m, d);
      char text[8];
      WriteNumberPadded(y, 4, text, '0');
      WriteNumberPadded(m, 2, text + 4, '0');
      WriteNumberPadded(d, 2, text + 6, '0');
      std::memcpy(out, text, std::min(size, 8));
      break;
    }
    default: break;
  }
}

Integer TDbfFile::GetMemoBlock(TDbfFieldDef* AFieldDef, const Byte* ARecord, Integer ARecNo) {
  if (!AFieldDef->IsBlob() || !FMemoFile || dynamic_cast<TNullMemoFile*>(FMemoFile) ||
      AFieldDef->Offset + AFieldDef->Size() > RecordSize())
    return 0;
  const Byte* field = ARecord + AFieldDef->Offset;
  Int64 block = 0;
  AnsiString stored;
  if (IsBinaryBlockField(AFieldDef)) {
    block = static_cast<Integer>(GetLE32(field));
    stored = IntToStr(block);
  } else {
    std::string_view text(reinterpret_cast<const char*>(field), static_cast<std::size_t>(AFieldDef->Size()));
    const std::size_t from = text.find_first_not_of(' ');
    text = from == std::string_view::npos ? std::string_view()
                                          : text.substr(from, text.find_last_not_of(' ') + 1 - from);
    stored = AnsiString(text);
    // Digits only: a sign or any other character makes no block number.
    if (!text.empty() &&
        (text.size() > 10 ||
         !std::all_of(text.begin(), text.end(), [](char C) { return C >= '0' && C <= '9'; }) ||
         std::from_chars(text.data(), text.data() + text.size(), block).ec != std::errc()))
      block = -1;
  }
  if (block == 0) return 0;
  if (block < 0 || block > std::numeric_limits<Integer>::max() ||
      !FMemoFile->IsDataBlock(static_cast<Integer>(block)))
    RaiseNew<EDbfError>(Format(DbfMsg::SInvalidMemoBlock, {stored, AFieldDef->FieldName(), ARecNo}));
  return static_cast<Integer>(block);
}

void TDbfFile::UpdateNullField(Byte* ABuffer, TDbfFieldDef* AFieldDef, bool ASetNull) {
  if (!FNullField || !ABuffer || AFieldDef->NullPosition() < 0) return;
  const Integer p = AFieldDef->NullPosition();
  Byte& flags = ABuffer[FNullField->Offset + p / 8];
  const Byte bit = static_cast<Byte>(1 << (p & 7));
  flags = ASetNull ? (flags | bit) : (flags & ~bit);
}

void TDbfFile::InitDefaultBuffer() {
  const Integer size = RecordSize();
  FDefaultBuffer.assign(static_cast<std::size_t>(size) + 1, 0);
  std::memset(FDefaultBuffer.data(), ' ', size);
  if (FNullField) std::memset(&FDefaultBuffer[FNullField->Offset], 0xFF, FNullField->Size());
  for (Integer i = 0; i < FFieldDefs->Count(); ++i) {
    TDbfFieldDef* def = FFieldDefs->Items(i);
    const char type = def->NativeFieldType();
    // Binary forms start as zeros ("T" stays blank, which reads as empty).
    if (std::strchr("+0@IOY", type) || IsBinaryBlockField(def) || (type == 'B' && DbfVersion == xFoxPro))
      if (def != FNullField) std::memset(&FDefaultBuffer[def->Offset], 0, def->Size());
    if (def->HasDefault && def->DefaultBuf()) {
      std::memcpy(&FDefaultBuffer[def->Offset], def->DefaultBuf(), def->Size());
      UpdateNullField(FDefaultBuffer.data(), def, false);
    }
  }
}

void TDbfFile::InitRecord(Byte* ADest) {
  if (FDefaultBuffer.empty()) InitDefaultBuffer();
  std::memcpy(ADest, FDefaultBuffer.data(), RecordSize());
}

void TDbfFile::ApplyAutoIncToBuffer(Byte* ADest) {
  if (!AutoIncPresent) return;
  Byte* h = Header();
  const bool shared = LocksNeeded();
  for (Integer i = 0; i < FFieldDefs->Count(); ++i) {
    TDbfFieldDef* def = FFieldDefs->Items(i);
    const Int64 at =
        DbfHeader::FixedSize7 + static_cast<Int64>(Dbf7Descriptor::Size) * i + Dbf7Descriptor::NextAutoInc;
    if (def->NativeFieldType() != '+' || at + 4 > HeaderSize()) continue;
    Integer next = shared ? static_cast<Integer>(GetLE32(h + at)) : def->AutoInc;
    PutBE32(ADest + def->Offset, static_cast<DWord>(next) ^ 0x80000000u);
    def->AutoInc = static_cast<Integer>(static_cast<DWord>(next) + 1);
    PutLE32(h + at, static_cast<DWord>(def->AutoInc));
  }
}

// --- Records ---------------------------------------------------------------------------

void TDbfFile::UpdateLock(Byte* ABuffer) {
  namespace L = DbaseLockField;
  if (!FLockField || FLockField->Size() < L::UserName) return;
  Byte* field = ABuffer + FLockField->Offset;
  PutLE16(field + L::Count, static_cast<Word>(GetLE16(field + L::Count) + 1));
  TDbfTimeRecord now = GetLocalTimeRecord();
  field[L::Time] = static_cast<Byte>(now.Hour);
  field[L::Time + 1] = static_cast<Byte>(now.Minute);
  field[L::Time + 2] = static_cast<Byte>(now.Second);
  PutHeaderDate(field + L::Date, now);
  std::memset(field + L::UserName, ' ', FLockField->Size() - L::UserName);
  std::memcpy(field + L::UserName, DbfGlobals().UserName.data(), LockUserLen);
}

Integer TDbfFile::Insert(Byte* ABuffer) {
  // The header lock is held from picking the record number to raising the
  // record count, so appending opens take numbers one after the other; the
  // keys go in before the record is written, so a refused key leaves the
  // table as it was.
  const bool shared = LocksNeeded();
  LockRecord(0, true);
  Integer recNo = 0;
  try {
    if (shared) ReadHeader();
    // The record goes right after the last whole record of the file,
    // whatever the header's count says.
    for (;;) {
      const Int64 next = static_cast<Int64>(PageCountNow()) + 1;
      // No record (nor the end marker after it) may reach the end of the
      // 32-bit file model.
      if (next >= std::numeric_limits<Integer>::max() ||
          RecordOffset(static_cast<Integer>(next)) + RecordSize() >= std::numeric_limits<Integer>::max())
        RaiseNew<EDbfWriteError>(DbfMsg::SWriteError);
      recNo = static_cast<Integer>(next);
      if (LockRecord(recNo, false)) break;
      // Another open holds this number (an outside program filling it):
      // wait for it, and take the next one if it wrote the record.
      LockRecord(recNo, true);
      if (PageCountNow() < recNo) break;
      UnlockRecord(recNo);
    }
  } catch (...) {
    UnlockRecord(0);
    throw;
  }
  try {
    TIndexesLock indexes(this);
    BeginIndexChange();
    ApplyAutoIncToBuffer(ABuffer);
    for (Integer i = 0; i < FIndexFiles->Count(); ++i) {
      TIndexFile* index = IndexFile(i);
      const bool inserted = index->InsertKey(recNo, ABuffer);
      const bool failed = IndexWriteFailed();
      if (inserted && !failed) continue;
      RemoveKeys(recNo, ABuffer, inserted ? i + 1 : i);
      ResetWriteError();
      // After a failed index write the mark stays: the indexes are rebuilt
      // by the next change or open.
      if (failed) RaiseNew<EDbfWriteError>(DbfMsg::SWriteIndexError);
      EndIndexChange();
      index->RaiseKeyViolation();
    }
    UpdateLock(ABuffer);
    WriteRecord(recNo, ABuffer);
    if (!WriteError()) {
      SetRecordCount(recNo);
      WriteHeader();
      if (WriteError()) SetRecordCount(recNo - 1);
    }
    if (WriteError()) {
      // The record may be in the file though its header or end marker is
      // not: it goes too (it is the last one, and no other append is under
      // way), so the table holds no record without its keys.
      if (PageCountNow() >= recNo) SetPageCount(recNo - 1);
      RemoveKeys(recNo, ABuffer, -1);
      EndIndexChange();
      CheckWriteErrors();
    }
    EndIndexChange();
  } catch (...) {
    UnlockRecord(recNo);
    UnlockRecord(0);
    throw;
  }
  UnlockRecord(recNo);
  UnlockRecord(0);
  return recNo;
}

bool TDbfFile::IndexWriteFailed() {
  bool failed = false;
  for (Integer i = 0; i < FIndexFiles->Count(); ++i) {
    TIndexFile* index = IndexFile(i);
    if (!index->WriteError()) continue;
    index->ResetWriteError();
    failed = true;
  }
  FIndexesSuspect = FIndexesSuspect || failed;
  return failed;
}

void TDbfFile::RemoveKeys(Integer ARecNo, const Byte* ABuffer, Integer ACount) {
  const Integer count = ACount < 0 ? FIndexFiles->Count() : ACount;
  for (Integer i = 0; i < count; ++i) IndexFile(i)->DeleteKey(ARecNo, ABuffer);
}

void TDbfFile::CheckWriteErrors() {
  bool failed = WriteError();
  ResetWriteError();
  if (FMemoFile && FMemoFile->WriteError()) {
    failed = true;
    FMemoFile->ResetWriteError();
  }
  if (failed) RaiseNew<EDbfWriteError>(DbfMsg::SWriteError);
}

void TDbfFile::LockRecordForEdit(Integer ARecNo, Byte* ABuffer) {
  if (!LockRecord(ARecNo, false)) RaiseNew<EDbfError>(DbfMsg::SRecordLocked);
  try {
    ReadRecord(ARecNo, ABuffer);
    std::memcpy(FPrevBuffer.data(), ABuffer, std::min<std::size_t>(FPrevBuffer.size(), RecordSize()));
    if (FLockField) {
      UpdateLock(ABuffer);
      WriteRecord(ARecNo, ABuffer);
      CheckWriteErrors();
    }
  } catch (...) {
    UnlockRecord(ARecNo);
    throw;
  }
}

void TDbfFile::WriteEditedRecord(Integer ARecNo, Byte* ABuffer) {
  const bool indexed = HasIndexes();
  const bool shared = LocksNeeded();
  if (indexed) {
    LockRecord(0, true);
    try {
      LockIndexes();
    } catch (...) {
      UnlockRecord(0);
      throw;
    }
  }
  try {
    if (indexed && shared) ReadHeader();
    if (indexed) BeginIndexChange();
    const Byte* previous = PrevBuffer();
    for (Integer i = 0; indexed && i < FIndexFiles->Count(); ++i) {
      const bool updated = IndexFile(i)->UpdateKey(ARecNo, previous, ABuffer);
      const bool failed = IndexWriteFailed();
      if (updated && !failed) continue;
      for (Integer j = updated ? i : i - 1; j >= 0; --j) IndexFile(j)->UpdateKey(ARecNo, ABuffer, previous);
      if (failed) RaiseNew<EDbfWriteError>(DbfMsg::SWriteIndexError);
      EndIndexChange();
      IndexFile(i)->RaiseKeyViolation();
    }
    WriteRecord(ARecNo, ABuffer);
    if (WriteError()) {
      for (Integer i = 0; indexed && i < FIndexFiles->Count(); ++i)
        IndexFile(i)->UpdateKey(ARecNo, ABuffer, previous);
      EndIndexChange();
      CheckWriteErrors();
    }
    EndIndexChange();
  } catch (...) {
    if (indexed) {
      UnlockIndexes();
      UnlockRecord(0);
    }
    throw;
  }
  if (indexed) {
    UnlockIndexes();
    UnlockRecord(0);
  }
  UnlockRecord(ARecNo);
}

void TDbfFile::RecordDeleted(Integer ARecNo, const Byte* ABuffer) {
  if (!HasIndexes()) return;
  LockRecord(0, true);
  try {
    TIndexesLock indexes(this);
    if (LocksNeeded()) ReadHeader();
    BeginIndexChange();
    for (Integer i = 0; i < FIndexFiles->Count(); ++i) IndexFile(i)->DeleteFromPrimaryTags(ARecNo, ABuffer);
    if (IndexWriteFailed()) RaiseNew<EDbfWriteError>(DbfMsg::SWriteIndexError);
    EndIndexChange();
  } catch (...) {
    UnlockRecord(0);
    throw;
  }
  UnlockRecord(0);
}

void TDbfFile::RecordRecalled(Integer ARecNo, const Byte* ABuffer) {
  if (!HasIndexes()) return;
  LockRecord(0, true);
  try {
    TIndexesLock indexes(this);
    if (LocksNeeded()) ReadHeader();
    BeginIndexChange();
    for (Integer i = 0; i < FIndexFiles->Count(); ++i) {
      const bool inserted = IndexFile(i)->InsertIntoPrimaryTags(ARecNo, ABuffer);
      const bool failed = IndexWriteFailed();
      if (inserted && !failed) continue;
      for (Integer j = inserted ? i : i - 1; j >= 0; --j) IndexFile(j)->DeleteFromPrimaryTags(ARecNo, ABuffer);
      if (failed) RaiseNew<EDbfWriteError>(DbfMsg::SWriteIndexError);
      EndIndexChange();
      IndexFile(i)->RaiseKeyViolation();
    }
    EndIndexChange();
  } catch (...) {
    UnlockRecord(0);
    throw;
  }
  UnlockRecord(0);
}

// --- Indexes ---------------------------------------------------------------------------

void TDbfFile::LockIndexes() {
  VP_INVARIANT(!LocksNeeded() || FileLocked() || HoldsRecord(0),
               "index header locks are taken under the table's header lock (one lock order for every open)");
  Integer locked = 0;
  try {
    for (; locked < FIndexFiles->Count(); ++locked) IndexFile(locked)->LockHeader();
  } catch (...) {
    while (locked > 0) IndexFile(--locked)->UnlockHeader();
    throw;
  }
}

void TDbfFile::UnlockIndexes() {
  for (Integer i = FIndexFiles->Count(); i > 0; --i) IndexFile(i - 1)->UnlockHeader();
}

bool TDbfFile::HasIndexes() const {
  for (Integer i = 0; i < FIndexFiles->Count(); ++i)
    if (IndexFile(i)->Opened() && IndexFile(i)->TagCount() > 0) return true;
  return false;
}

bool TDbfFile::IndexChangeInterrupted() {
  if (!LocksNeeded() || !Active()) return false;
  Byte mark = 0;
  return ReadAt(DbfHeader::ChangeMark, &mark, 1) == 1 && mark != 0;
}

void TDbfFile::WriteChangeMark(Byte AValue) {
  Header()[DbfHeader::ChangeMark] = AValue;
  Seek(DbfHeader::ChangeMark);
  WriteChar(AValue);
}

void TDbfFile::RecoverIndexes() {
  if (Header()[DbfHeader::ChangeMark] == 0 || (FChangeMarked && !LocksNeeded())) return;
  RegenerateIndexes();
}

void TDbfFile::MarkIndexChange() {
  if (FChangeMarked && Header()[DbfHeader::ChangeMark] != 0) return;
  WriteChangeMark(1);
  CheckWriteErrors();
  FChangeMarked = true;
}

void TDbfFile::BeginIndexChange() {
  if (!HasIndexes()) return;
  RecoverIndexes();
  if (FChangeMarked) return;  // an exclusive open keeps its mark until the indexes are flushed
  WriteChangeMark(1);
  CheckWriteErrors();
  FChangeMarked = true;
}

void TDbfFile::EndIndexChange() {
  if (!FChangeMarked || !LocksNeeded()) return;
  // A mark that cannot be cleared only makes the next change rebuild the
  // indexes; an earlier write error stays for the caller to report.
  const bool failedBefore = WriteError();
  WriteChangeMark(0);
  if (!failedBefore) ResetWriteError();
  FChangeMarked = false;
}

void TDbfFile::FlushIndexes() {
  for (Integer i = 0; i < FIndexFiles->Count(); ++i)
    if (IndexFile(i)->Opened() && IndexFile(i)->Active()) IndexFile(i)->Flush();
  // Indexes that failed a write keep the mark, so the next open rebuilds them.
  if (IndexWriteFailed() || FIndexesSuspect) return;
  if (FChangeMarked && Active()) {
    FChangeMarked = false;
    WriteChangeMark(0);
  }
}

void TDbfFile::CheckIndexAgainstRecords(TIndexFile* AIndexFile) {
  // An interrupted index change that a writable open rebuilds repairs them
  // too.
  if (FCutShortCount == 0 || (IsWritable() && Header()[DbfHeader::ChangeMark] != 0)) return;
  if (!AIndexFile->Opened() || !AIndexFile->HoldsRecordsPast(PageCountNow())) return;
  RestoreCutShortCount();
  vp_detail::RaiseInvalidIndex(AIndexFile->FileName());
}

void TDbfFile::RestoreCutShortCount() {
  if (!FCountLowered || !IsWritable()) return;
  const bool shared = LocksNeeded();
  if (shared) {
    LockRecord(0, true);
    ReadHeader();
  }
  // Only a header as this open left it (no append since) goes back.
  const Integer records = PageCountNow();
  if (RecordCount() == records) {
    SetRecordCount(FCutShortCount);
    TPagedFile::WriteHeader();
    FlushHeader();
    SetRecordCount(records);
    FCountLowered = false;
  }
  if (shared) UnlockRecord(0);
}

TIndexFile* TDbfFile::NewIndexFile(const AnsiString& AFileName, TPagedFileMode AMode, bool ACreate) {
  auto index = MakeOwned<TIndexFile>(this);
  index->SetFileName(AFileName);
  index->SetMode(AMode);
  index->SetCreateIfMissing(ACreate);
  index->CodePage = UseCodePage;
  index->OnLocaleError = OnLocaleError;
  index->OpenIndex();
  if (!index->IsCreateMode()) CheckIndexAgainstRecords(index.get());
  return index.release();
}

void TDbfFile::AddIndexFile(TIndexFile* AFile) {
  if (FIndexFiles->IndexOf(AFile) < 0) FIndexFiles->Add(AFile);
}

void TDbfFile::RemoveIndexFile(TIndexFile* AFile) {
  FIndexFiles->Remove(AFile);
  for (Integer i = FIndexNames->Count() - 1; i >= 0; --i)
    if (FIndexNames->Objects(i) == AFile) FIndexNames->Delete(i);
  if (FMdxFile == AFile) FMdxFile = nullptr;
  CurIndex = -1;
}

void TDbfFile::OpenProductionIndex() {
  const bool memory = Mode() == pmMemoryCreate || Mode() == pmMemoryOpen;
  TIndexFile* index = NewIndexFile(memory ? AnsiString(".mdx") : CompanionFileName(".mdx", true), Mode(), false);
  if (index->ForceClose()) {
    index->Free();
    return;
  }
  AddIndexFile(index);
  FMdxFile = index;
  index->GetTagNames(FIndexNames);
}

TIndexFile* TDbfFile::GetIndexByName(std::string_view AIndexName) const {
  const Integer at = FIndexNames->IndexOf(AnsiString(AIndexName));
  return at >= 0 ? static_cast<TIndexFile*>(FIndexNames->Objects(at)) : nullptr;
}

namespace {
// The mode of an index file opened with a table of the given mode.
TPagedFileMode IndexMode(TPagedFileMode ATableMode, bool ACreate) {
  switch (ATableMode) {
    case pmMemoryCreate:
    case pmMemoryOpen: return ACreate ? pmMemoryCreate : pmMemoryOpen;
    case pmExclusiveCreate:
    case pmExclusiveOpen: return ACreate ? pmExclusiveCreate : pmExclusiveOpen;
    case pmSharedCreate:
    case pmSharedOpen: return ACreate ? pmSharedCreate : pmSharedOpen;
    default: return pmReadOnly;
  }
}
}  // namespace

void TDbfFile::OpenIndex(const AnsiString& AIndexName, const AnsiString& AExpression, bool ACreate,
                         TIndexOptions AOptions) {
  if (AIndexName.empty()) return;
  const bool singleFile = !ExtractFileExtPart(AIndexName).empty();
  const AnsiString tagName = singleFile ? AnsiString() : UpperCase(AIndexName);
  TIndexFile* index = GetIndexByName(AIndexName);
  bool madeFile = false;
  if (!index && !singleFile && FMdxFile) index = FMdxFile;
  if (!index) {
    const bool memory = Mode() == pmMemoryCreate || Mode() == pmMemoryOpen;
    const AnsiString fileName = singleFile ? ResolveFileName(ExtractFilePathPart(FileName()), AIndexName)
                                : memory   ? AnsiString(".mdx")
                                           : CompanionFileName(".mdx", false);
    index = NewIndexFile(fileName, IndexMode(Mode(), ACreate), ACreate || !AExpression.empty());
    if (index->ForceClose()) {
      index->Free();
      return;
    }
    madeFile = index->IsCreateMode();
    index->CreateDone();
    if (madeFile && AExpression.empty()) {  // nothing to build
      index->CloseIndex();
      index->DeleteFile();
      index->Free();
      return;
    }
    AddIndexFile(index);
    if (singleFile) {
      FIndexNames->AddObject(AIndexName, index);
    } else {
      FMdxFile = index;
      index->GetTagNames(FIndexNames);
    }
    // The mark this open found was cleared once the indexes open then were
    // rebuilt; a single-key file the stopped change was writing may hold a
    // key its record does not (a search would miss the record): it is
    // rebuilt too.
    if (singleFile && !madeFile && FInterruptedAtOpen && IsWritable() && index->TagCount() > 0) {
      try {
        RegenerateSingleFile(index);
      } catch (...) {
        RemoveIndexFile(index);
        index->Free();
        throw;
      }
    }
  }
  const bool missingTag = !singleFile && index->IndexOfTag(tagName) < 0;
  if ((!ACreate && !madeFile && !missingTag) || AExpression.empty()) return;

  // Building needs exclusive access for the duration.
  const bool readOnly = Mode() == pmReadOnly;
  const bool switched = IsShared();
  if (switched) TryExclusive();
  try {
    RequireExclusive();
    // The mark goes first: an open after a stop at any point of the build
    // rebuilds the indexes (the tag is whole or not in the file at all).
    if (!readOnly) MarkIndexChange();
    if (!missingTag && !singleFile) {
      index->DeleteTag(tagName);
      RemoveIndexFile(index);
      AddIndexFile(index);
      FMdxFile = index;
      index->GetTagNames(FIndexNames);
    }
    const AnsiString expression = UpperCase(AExpression);
    index->CreateTag(AOptions.Contains(ixCaseInsensitive) ? CaseInsensitiveKey(expression) : expression, tagName,
                     AOptions);
    if (!singleFile) FIndexNames->AddObject(tagName, index);
    RegenerateIndex(index, tagName);
    // The production flag tells readers that the ".mdx" belongs to the table
    // (not in FoxPro headers, where it would announce a structural ".cdx").
    if (index == FMdxFile && DbfVersion != xFoxPro && Header()[DbfHeader::ProductionIndex] == 0) {
      Header()[DbfHeader::ProductionIndex] = 1;
      WriteHeader();
      CheckWriteErrors();
    }
    if (!readOnly) FlushIndexes();
  } catch (const RaisedException& e) {
    if (e.Object()->Is<EDbfError>()) {
      if (madeFile) {
        RemoveIndexFile(index);
        index->CloseIndex();
        index->DeleteFile();
        index->Free();
      } else if (!singleFile && index->IndexOfTag(tagName) >= 0 && !index->IsShared()) {
        index->DeleteTag(tagName);
        RemoveIndexFile(index);
        AddIndexFile(index);
        FMdxFile = index;
        index->GetTagNames(FIndexNames);
      }
    }
    if (switched) EndExclusive();
    throw;
  }
  if (switched) EndExclusive();
  if (readOnly && index->Mode() != pmReadOnly) {
    index->CloseIndex();
    index->SetMode(pmReadOnly);
    index->OpenIndex();
  }
}

void TDbfFile::AttachIndexFile(TIndexFile* AIndexFile) {
  AddIndexFile(AIndexFile);
  if (AIndexFile->IsMdx() && !FMdxFile) FMdxFile = AIndexFile;
  AIndexFile->GetTagNames(FIndexNames);
}

void TDbfFile::CloseIndex(std::string_view AIndexName) {
  TIndexFile* index = GetIndexByName(AIndexName);
  if (!index || index == FMdxFile) return;
  RemoveIndexFile(index);
  index->Free();
}

bool TDbfFile::DeleteIndex(std::string_view AIndexName) {
  TIndexFile* index = GetIndexByName(AIndexName);
  if (!index) return false;
  if (index == FMdxFile) {
    index->DeleteTag(AnsiString(AIndexName));
    RemoveIndexFile(index);
    if (index->TagCount() == 0) {
      const AnsiString name = index->FileName();
      index->Free();
      std::remove(name.c_str());
      if (DbfVersion != xFoxPro) {
        Header()[DbfHeader::ProductionIndex] = 0;
        WriteHeader();
        CheckWriteErrors();
      }
    } else {
      AddIndexFile(index);
      FMdxFile = index;
      index->GetTagNames(FIndexNames);
    }
    return true;
  }
  index->RequireExclusive();
  const AnsiString name = index->FileName();
  RemoveIndexFile(index);
  index->Free();
  std::remove(name.c_str());
  return true;
}

namespace {
TIndexFile* IndexFileNamed(TDbfFile* ATable, std::string_view AFileName) {
  if (AFileName.empty()) return ATable->MdxFile();
  return ATable->GetIndexByName(AFileName);
}
}  // namespace

void TDbfFile::RepageIndex(std::string_view AIndexFileName) {
  if (TIndexFile* index = IndexFileNamed(this, AIndexFileName)) index->RepageFile();
}

void TDbfFile::CompactIndex(std::string_view AIndexFileName) {
  if (TIndexFile* index = IndexFileNamed(this, AIndexFileName)) index->CompactFile();
}

void TDbfFile::RegenerateIndex(TIndexFile* AIndexFile, const AnsiString& ATagName) {
  const bool updateMode = AIndexFile->UpdateMode();
  AIndexFile->SetUpdateMode(true);
  try {
    AIndexFile->Rebuild(ATagName);
  } catch (...) {
    AIndexFile->SetUpdateMode(updateMode);
    throw;
  }
  AIndexFile->SetUpdateMode(updateMode);
}

namespace {
// The table's header lock for a rebuild, taken for a scope unless this open
// holds it already.
class TRebuildHeaderLock {
 public:
  explicit TRebuildHeaderLock(TDbfFile& AFile) : FFile(AFile), FTaken(AFile.LocksNeeded() && !AFile.HoldsRecord(0)) {
    if (FTaken) FFile.LockRecord(0, true);
  }
  ~TRebuildHeaderLock() {
    if (FTaken) FFile.UnlockRecord(0);
  }
  TRebuildHeaderLock(const TRebuildHeaderLock&) = delete;
  TRebuildHeaderLock& operator=(const TRebuildHeaderLock&) = delete;

 private:
  TDbfFile& FFile;
  const bool FTaken;
};
}  // namespace

void TDbfFile::RegenerateSingleFile(TIndexFile* AIndexFile) {
  // As RegenerateIndexes, for one file: under the table's header lock and
  // the index locks, with the mark set until the file is written whole.
  TRebuildHeaderLock header(*this);
  if (LocksNeeded()) ReadHeader();
  TIndexesLock indexes(this);
  // An exclusive open's own unflushed changes keep their mark.
  const bool markedBefore = FChangeMarked && Header()[DbfHeader::ChangeMark] != 0;
  MarkIndexChange();
  RegenerateIndex(AIndexFile, "");
  if (AIndexFile->Active()) AIndexFile->Flush();
  if (IndexWriteFailed()) RaiseNew<EDbfWriteError>(DbfMsg::SWriteIndexError);
  if (!markedBefore) {
    FChangeMarked = false;
    WriteChangeMark(0);
    CheckWriteErrors();
  }
}

void TDbfFile::RegenerateIndexes() {
  // On a shared table the rebuild runs under the table's header lock, so no
  // append is under way and appenders wait: the records are the whole ones
  // the file holds now, not those of this open's last look at the header.
  // Readers see the old trees or the new ones.
  TRebuildHeaderLock header(*this);
  if (LocksNeeded()) ReadHeader();
  TIndexesLock indexes(this);
  // The mark is in the file before any tree changes and leaves it once
  // every index is written whole: a rebuild stopped midway is done again
  // by the next open or change, and no reader trusts it meanwhile.
  const bool indexed = HasIndexes();
  if (indexed) MarkIndexChange();
  for (Integer i = 0; i < FIndexFiles->Count(); ++i)
    if (IndexFile(i)->Opened()) RegenerateIndex(IndexFile(i), "");
  for (Integer i = 0; i < FIndexFiles->Count(); ++i)
    if (IndexFile(i)->Opened() && IndexFile(i)->Active()) IndexFile(i)->Flush();
  if (IndexWriteFailed()) RaiseNew<EDbfWriteError>(DbfMsg::SWriteIndexError);
  if (indexed) {
    FIndexesSuspect = false;
    FChangeMarked = false;
    WriteChangeMark(0);
    CheckWriteErrors();
  }
}

// --- TDbfCursor ------------------------------------------------------------------------

bool TDbfCursor::Next() {
  if (File()->HasPage(FPhysicalRecNo)) {
    ++FPhysicalRecNo;
    return File()->HasPage(FPhysicalRecNo);
  }
  FPhysicalRecNo = File()->CachedRecordCount() + 1;
  return false;
}

bool TDbfCursor::Prev() {
  if (FPhysicalRecNo > 0) --FPhysicalRecNo;
  return FPhysicalRecNo > 0;
}

void TDbfCursor::Last() {
  Integer count = File()->PageCountNow();
  FPhysicalRecNo = count > 0 ? count + 1 : 0;
}
