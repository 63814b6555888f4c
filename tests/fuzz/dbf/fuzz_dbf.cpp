// Fuzz target: the DBF engine on a table with its memo and index files.
//
// Input: an option byte, then the table, the memo file, the production
// index and a single-key index, separated by the marker "-=#=-" (missing
// pieces are no file; the memo piece is written under both memo names).
// Option bits: 0 opens the single-key index with the table, 1 repages and
// 2 compacts the production index after the pack, 3 makes the changes on a
// shared open (else an exclusive one).
//
// The table is read (every value of every record, memos included), its
// indexes walked and checked against the records and searched, then a
// record is appended, one edited, one deleted, and the table packed, all in
// a scratch folder under a file-size limit, so that a runaway write is a
// finding rather than a full disk.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxcur.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_memo.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/exceptions.h"
#include "platform/classes/streams.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kFileMarker = "-=#=-";
constexpr std::uint64_t kFileSizeLimit = 64 << 20;
// Records read, keys walked and searches made per index, at most.
constexpr Integer kSearches = 8;

fuzz::TScratchFolder* GFolder = nullptr;
bool GWithNdx = false;

// Frees the table whatever happens.
struct TTable {
  explicit TTable(TDbfFile* AFile) : File(AFile) {}
  ~TTable() { File->Free(); }
  TTable(const TTable&) = delete;
  TTable& operator=(const TTable&) = delete;
  TDbfFile* operator->() const { return File; }
  TDbfFile* File;
};

TDbfFile* OpenTable(TPagedFileMode AMode) {
  auto* file = new TDbfFile();
  file->SetFileName(GFolder->File("t.dbf"));
  file->SetMode(AMode);
  try {
    file->Open();
    if (GWithNdx) file->OpenIndex(GFolder->File("t.ndx"), "", false, {});
  } catch (...) {
    file->Free();
    throw;
  }
  return file;
}

std::string ReadMemo(TDbfFile* ATable, Integer ABlock) {
  auto* stream = new TStringStream();
  try {
    ATable->MemoFile()->ReadMemo(ABlock, stream);
  } catch (...) {
    stream->Free();
    throw;
  }
  std::string bytes = stream->DataString();
  stream->Free();
  return bytes;
}

// Reads every field of the record in the forms the tools ask for.
void ReadValues(TDbfFile* ATable, const Byte* ARecord) {
  TDbfFieldDefs* defs = ATable->FieldDefs();
  for (Integer i = 0; i < defs->Count(); ++i) {
    TDbfFieldDef* def = defs->Items(i);
    std::vector<Byte> value(static_cast<std::size_t>(std::max(def->Size(), 0)) * 4 + 64);
    const auto capacity = static_cast<Integer>(value.size());
    if (!ATable->GetFieldDataFromDef(def, def->FieldType(), ARecord, value.data(), capacity, false)) continue;
    ATable->GetFieldDataFromDef(def, def->FieldType(), ARecord, value.data(), capacity, true);
    if (def->IsBlob()) {
      Integer block = 0;
      ATable->GetFieldDataFromDef(def, ftInteger, ARecord, &block, sizeof block, false);
      if (ATable->MemoFile()) ReadMemo(ATable, block);
    }
    switch (def->NativeFieldType()) {
      case 'C': ATable->GetFieldDataFromDef(def, ftString, ARecord, value.data(), capacity, false); break;
      case 'L': ATable->GetFieldDataFromDef(def, ftBoolean, ARecord, value.data(), capacity, false); break;
      case 'D':
      case 'T':
      case '@': ATable->GetFieldDataFromDef(def, ftDateTime, ARecord, value.data(), capacity, false); break;
      default: ATable->GetFieldDataFromDef(def, ftFloat, ARecord, value.data(), capacity, false); break;
    }
  }
}

TIndexFile* SelectIndex(TDbfFile* ATable, const std::string& AName) {
  TIndexFile* index = ATable->GetIndexByName(AName);
  if (index) index->SelectTagByName(AName);
  return index;
}

// Counts the selected tag's entries, walks it both ways, comparing
// neighbours and rebuilding the key of each record it names.
void WalkIndex(TDbfFile* ATable, TIndexFile* AIndex, std::vector<Byte>& ARecord) {
  const Integer count = ATable->RecordCount();
  std::vector<Byte> key(MaxIndexKeyLength), previous;
  AIndex->GetSequentialRecordCount();
  AIndex->First();
  while (AIndex->Next()) {
    const Byte* entry = AIndex->Leaf()->EntryKey();
    std::vector<Byte> current(entry, entry + AIndex->KeyLen());
    if (!previous.empty()) AIndex->CompareKeys(previous.data(), current.data());
    previous = current;
    const Integer recNo = AIndex->GetPhysicalRecNo();
    if (recNo < 1 || recNo > count) continue;
    ATable->ReadRecord(recNo, ARecord.data());
    AIndex->BuildKey(ARecord.data(), key.data());
    AIndex->CompareKeys(key.data(), current.data());
  }
  AIndex->Last();
  while (AIndex->Prev()) AIndex->GetPhysicalRecNo();
}

// Searches the selected tag for the keys of the first records and for a
// text and a number, and walks a range.
void SearchIndex(TDbfFile* ATable, TIndexFile* AIndex, std::vector<Byte>& ARecord) {
  std::vector<Byte> key(MaxIndexKeyLength), high(MaxIndexKeyLength);
  const Integer count = std::min(ATable->RecordCount(), kSearches);
  for (Integer recNo = 1; recNo <= count; ++recNo) {
    ATable->ReadRecord(recNo, ARecord.data());
    AIndex->BuildKey(ARecord.data(), key.data());
    for (TSearchKeyType type : {stEqual, stGreaterEqual, stGreater}) {
      AIndex->SearchKey(key.data(), type);
      AIndex->GetPhysicalRecNo();
    }
  }
  auto* cursor = new TIndexCursor(AIndex);
  cursor->TextToKey("A", key.data());
  cursor->NumberToKey(1, high.data());
  cursor->Free();
  AIndex->SearchKey(key.data(), stGreaterEqual);
  AIndex->SearchKey(high.data(), stGreaterEqual);
  if (AIndex->CompareKeys(key.data(), high.data()) > 0) std::swap(key, high);
  AIndex->SetRange(key.data(), high.data());
  AIndex->GetSequentialRecordCount();
  AIndex->First();
  for (Integer i = 0; i < kSearches && AIndex->Next(); ++i) AIndex->GetPhysicalRecNo();
  AIndex->CancelRange();
}

void ReadTable() {
  TTable table(OpenTable(pmReadOnly));
  std::vector<Byte> record(static_cast<std::size_t>(table->RecordSize()) + 1);
  auto* cursor = new TDbfCursor(table.File);
  try {
    while (cursor->Next()) {
      if (table->ReadRecord(cursor->GetPhysicalRecNo(), record.data()) < table->RecordSize()) break;
      ReadValues(table.File, record.data());
    }
  } catch (...) {
    cursor->Free();
    throw;
  }
  cursor->Free();
  TStringList* names = table->IndexNames();
  for (Integer n = 0; n < names->Count(); ++n) {
    TIndexFile* index = SelectIndex(table.File, names->Strings(n));
    if (!index) continue;
    WalkIndex(table.File, index, record);
    SearchIndex(table.File, index, record);
  }
}

// Gives every field of the record a value of its type; AVariant picks
// which.
void FillRecord(TDbfFile* ATable, Byte* ARecord, int AVariant) {
  TDbfFieldDefs* defs = ATable->FieldDefs();
  for (Integer i = 0; i < defs->Count(); ++i) {
    TDbfFieldDef* def = defs->Items(i);
    if (def == ATable->NullField() || def == ATable->LockField()) continue;
    const Integer column = def->Index();
    switch (def->NativeFieldType()) {
      case 'C': ATable->SetFieldData(column, ftString, AVariant ? "edited" : "fuzz", ARecord, false); break;
      case 'M':
      case 'G':
      case 'B':
        if (def->IsBlob() && ATable->MemoFile()) {
          auto* stream = new TStringStream(AVariant ? "an edited memo" : "a memo");
          Integer block = 0;
          try {
            ATable->MemoFile()->WriteMemo(block, 0, stream);
          } catch (...) {
            stream->Free();
            throw;
          }
          stream->Free();
          ATable->SetFieldData(column, ftInteger, &block, ARecord, false);
        }
        break;
      case 'L': {
        SmallInt v = static_cast<SmallInt>(AVariant);
        ATable->SetFieldData(column, ftBoolean, &v, ARecord, false);
        break;
      }
      case 'I':
      case '+': {
        Integer v = 7 + AVariant;
        ATable->SetFieldData(column, ftInteger, &v, ARecord, false);
        break;
      }
      case 'D':
      case 'T':
      case '@': {
        TDateTime v = EncodeDate(2024, 2, 29) + AVariant;
        ATable->SetFieldData(column, ftDateTime, &v, ARecord, false);
        break;
      }
      default: {
        double v = AVariant ? -3.25 : 12.5;
        ATable->SetFieldData(column, ftFloat, &v, ARecord, false);
        break;
      }
    }
  }
}

void ChangeTable(bool AShared) {
  TTable table(OpenTable(AShared ? pmSharedOpen : pmExclusiveOpen));
  std::vector<Byte> record(static_cast<std::size_t>(table->RecordSize()) + 1);
  table->InitRecord(record.data());
  FillRecord(table.File, record.data(), 0);
  table->Insert(record.data());
  table->LockRecordForEdit(1, record.data());
  FillRecord(table.File, record.data(), 1);
  table->WriteEditedRecord(1, record.data());
  const Integer last = table->RecordCount();
  table->LockRecordForEdit(last, record.data());
  record[0] = '*';
  table->WriteEditedRecord(last, record.data());
}

void MaintainTable(std::uint8_t AOptions) {
  TTable table(OpenTable(pmExclusiveOpen));
  table->RestructureTable(nullptr, true);
  if (AOptions & 2) table->RepageIndex("");
  if (AOptions & 4) table->CompactIndex("");
}

// Runs one step; the engine's errors are answers, not findings.
template <class F>
void Step(const char* AName, F AStep) {
  try {
    AStep();
  } catch (const RaisedException&) {
    fuzz::Explain(AName);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz::TScratchFolder folder;
  GFolder = &folder;
  fuzz::LimitFileSize(kFileSizeLimit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  fuzz::TOptionsAndText input = fuzz::SplitOptions(AData, ASize);
  std::vector<std::string_view> pieces = fuzz::SplitAtMarker(input.Text, kFileMarker, 4);
  pieces.resize(4);
  GFolder->Clear();
  GFolder->Write("t.dbf", pieces[0]);
  if (!pieces[1].empty()) {
    GFolder->Write("t.dbt", pieces[1]);
    GFolder->Write("t.fpt", pieces[1]);
  }
  if (!pieces[2].empty()) GFolder->Write("t.mdx", pieces[2]);
  GWithNdx = (input.Options & 1) && !pieces[3].empty();
  if (GWithNdx) GFolder->Write("t.ndx", pieces[3]);
  Step("read", ReadTable);
  Step("change", [&] { ChangeTable((input.Options & 8) != 0); });
  Step("maintain", [&] { MaintainTable(input.Options); });
  return 0;
}
