#include "dbf_tables.h"

#include <algorithm>

#include "dbf/xdbf_common.h"

TDbfFieldDefs* MakeDefs(Byte ALevel, const std::vector<TFieldSpec>& AFields) {
  auto* defs = new TDbfFieldDefs();
  defs->DbfVersion = ALevel;
  for (const TFieldSpec& f : AFields) {
    TDbfFieldDef* d = defs->AddFieldDef();
    d->SetFieldName(f.Name);
    d->SetSize(f.Size);
    d->SetPrecision(f.Decimals);
    d->SetNativeFieldType(f.Type);
  }
  return defs;
}

namespace {
void Finish(TDbfFile* AFile, Byte ALevel, const std::vector<TFieldSpec>& AFields, Byte ALangId,
            Integer AMemoBlockSize) {
  TDbfFieldDefs* defs = MakeDefs(ALevel, AFields);
  try {
    AFile->DbfVersion = ALevel;
    AFile->FileLangId = ALangId;
    AFile->Open();
    AFile->FinishCreate(defs, AMemoBlockSize);
  } catch (...) {
    defs->Free();
    AFile->Free();
    throw;
  }
  defs->Free();
}
}  // namespace

void CreateTable(const std::string& AFileName, Byte ALevel, const std::vector<TFieldSpec>& AFields,
                 Byte ALangId, Integer AMemoBlockSize) {
  auto* file = new TDbfFile();
  file->SetFileName(AFileName);
  file->SetMode(pmExclusiveCreate);
  file->SetCreateIfMissing(true);
  Finish(file, ALevel, AFields, ALangId, AMemoBlockSize);
  file->Free();
}

TDbfFile* CreateMemoryTable(Byte ALevel, const std::vector<TFieldSpec>& AFields, Byte ALangId) {
  auto* file = new TDbfFile();
  file->SetMode(pmMemoryCreate);
  Finish(file, ALevel, AFields, ALangId, 512);
  return file;
}

TDbfFile* OpenTableFile(const std::string& AFileName, TPagedFileMode AMode) {
  auto* file = new TDbfFile();
  file->SetFileName(AFileName);
  file->SetMode(AMode);
  try {
    file->Open();
  } catch (...) {
    file->Free();
    throw;
  }
  return file;
}

std::string MakeDbfImage(Byte AVersion, Byte ALangId, const std::vector<TDescriptor>& AFields,
                         const std::vector<std::string>& ARecords, bool AFoxProReserve,
                         int AHeaderSize, int ARecordSize, int ARecordCount) {
  int recordSize = 1;
  for (const TDescriptor& f : AFields) recordSize += f.Size;
  if (ARecordSize >= 0) recordSize = ARecordSize;
  int headerSize = DbfHeader::FixedSize + DbfDescriptor::Size * static_cast<int>(AFields.size()) + 1 +
                   (AFoxProReserve ? DbfHeader::FoxProBacklinkSize : 0);
  const int builtHeader = headerSize;
  if (AHeaderSize >= 0) headerSize = AHeaderSize;
  std::string h(static_cast<std::size_t>(builtHeader), '\0');
  h[DbfHeader::Version] = static_cast<char>(AVersion);
  h[DbfHeader::UpdateDate] = 126;
  h[DbfHeader::UpdateDate + 1] = 1;
  h[DbfHeader::UpdateDate + 2] = 2;
  PutLE32(&h[DbfHeader::RecordCount], static_cast<DWord>(ARecordCount >= 0 ? ARecordCount : ARecords.size()));
  PutLE16(&h[DbfHeader::HeaderSize], static_cast<Word>(headerSize));
  PutLE16(&h[DbfHeader::RecordSize], static_cast<Word>(recordSize));
  h[DbfHeader::LanguageId] = static_cast<char>(ALangId);
  for (std::size_t i = 0; i < AFields.size(); ++i) {
    char* d = &h[DbfHeader::FixedSize + DbfDescriptor::Size * i];
    const TDescriptor& f = AFields[i];
    std::copy(f.Name.begin(), f.Name.end(), d + DbfDescriptor::Name);
    d[DbfDescriptor::Type] = f.Type;
    d[DbfDescriptor::Length] = static_cast<char>(f.Size & 0xFF);
    d[DbfDescriptor::Decimals] = static_cast<char>(f.HighLength >= 0 ? f.HighLength : f.Decimals);
    d[DbfDescriptor::FoxProFlags] = static_cast<char>(f.Flags);
  }
  h[DbfHeader::FixedSize + DbfDescriptor::Size * AFields.size()] = DbfHeader::Terminator;
  h.resize(static_cast<std::size_t>(std::max(headerSize, builtHeader)), '\0');
  for (const std::string& r : ARecords) h += r;
  h += static_cast<char>(DbfHeader::DataEnd);
  return h;
}

std::string Raised(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const RaisedException& e) {
    return std::string(e.Object()->ClassName()) + ": " + e.Object()->Message();
  }
  return "";
}
