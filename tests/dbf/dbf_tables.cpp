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
  int headerSize = 32 + 32 * static_cast<int>(AFields.size()) + 1 + (AFoxProReserve ? 263 : 0);
  const int builtHeader = headerSize;
  if (AHeaderSize >= 0) headerSize = AHeaderSize;
  std::string h(static_cast<std::size_t>(builtHeader), '\0');
  h[0] = static_cast<char>(AVersion);
  h[1] = 126;
  h[2] = 1;
  h[3] = 2;
  PutLE32(&h[4], static_cast<DWord>(ARecordCount >= 0 ? ARecordCount : ARecords.size()));
  PutLE16(&h[8], static_cast<Word>(headerSize));
  PutLE16(&h[10], static_cast<Word>(recordSize));
  h[29] = static_cast<char>(ALangId);
  for (std::size_t i = 0; i < AFields.size(); ++i) {
    char* d = &h[32 + 32 * i];
    const TDescriptor& f = AFields[i];
    std::copy(f.Name.begin(), f.Name.end(), d);
    d[11] = f.Type;
    d[16] = static_cast<char>(f.Size & 0xFF);
    d[17] = static_cast<char>(f.HighLength >= 0 ? f.HighLength : f.Decimals);
    d[18] = static_cast<char>(f.Flags);
  }
  h[32 + 32 * AFields.size()] = 0x0D;
  h.resize(static_cast<std::size_t>(std::max(headerSize, builtHeader)), '\0');
  for (const std::string& r : ARecords) h += r;
  h += '\x1A';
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
