// Restructuring a table (fields added, dropped, retyped, records packed)
// and putting a table in place of another (Rename).

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxfile.h"
#include "dbf/xdbf_messages.h"
#include "dbf/xdbf_oscalls.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

// --- Restructuring, packing, putting a table in place ----------------------------------

namespace {

bool IsNumberText(char AType) { return AType == 'N' || AType == 'F'; }

bool IsIntegral(TFieldType AType) {
  return AType == ftSmallint || AType == ftInteger || AType == ftWord || AType == ftLargeint ||
         AType == ftAutoInc;
}

// The value form in which a field's value moves to a field of another type:
// whole numbers as 64-bit integers, other numbers as doubles.
TFieldType TransferType(TFieldType AFrom, TFieldType ATo) {
  if (IsIntegral(ATo) && IsIntegral(AFrom)) return ftLargeint;
  if (IsIntegral(ATo) || ATo == ftFloat || ATo == ftCurrency || ATo == ftBCD) return ftFloat;
  return ATo;
}

// Keeps the previous file under the backup name: a second name for the same
// file (a copy where the file system has no links), so the original name can
// be replaced in one step.
bool KeepAsBackup(const AnsiString& AFileName, const AnsiString& ABackupName) {
  if (::link(AFileName.c_str(), ABackupName.c_str()) == 0) return true;
  auto* source = new TFileStream(AFileName, fmOpenRead | fmShareDenyNone);
  TFreeGuard sourceGuard(source);
  try {
    auto* target = new TFileStream(ABackupName, fmCreate);
    TFreeGuard targetGuard(target);
    target->CopyFrom(source, 0);
  } catch (...) {
    std::remove(ABackupName.c_str());
    throw;
  }
  return true;
}

void ReplaceFile(const AnsiString& ASource, const AnsiString& ADest) {
  if (std::rename(ASource.c_str(), ADest.c_str()) != 0) RaiseNew<EDbfWriteError>(DbfMsg::SWriteError);
}

// The journal of a swap: "R" with a file and the name it takes, "D" with a
// file that goes, then "E"; fields end with a zero byte.  Files beside the
// table are named without their folder, so the journal holds when the
// folder is moved or copied.
AnsiString SwapJournalName(const AnsiString& ATable) { return ATable + ".swap"; }

struct TSwapStep {
  char Kind;  // 'R' rename, 'D' delete
  AnsiString From, To;
};

void WriteSwapJournal(const AnsiString& ATable, const std::vector<TSwapStep>& ASteps) {
  const AnsiString folder = ExtractFilePathPart(ATable);
  auto field = [&folder](const AnsiString& AFile) {
    return !folder.empty() && AFile.rfind(folder, 0) == 0 && AFile.find('/', folder.size()) == AnsiString::npos
               ? AFile.substr(folder.size())
               : AFile;
  };
  AnsiString text;
  for (const TSwapStep& step : ASteps) {
    text += step.Kind;
    text += '\0';
    text += field(step.From);
    text += '\0';
    if (step.Kind == 'R') {
      text += field(step.To);
      text += '\0';
    }
  }
  text += "E";
  text += '\0';
  // The journal appears whole or not at all.
  const AnsiString journal = SwapJournalName(ATable);
  const AnsiString temp = journal + ".new";
  {
    auto* stream = new TFileStream(temp, fmCreate);
    TFreeGuard streamGuard(stream);
    stream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  }
  ReplaceFile(temp, journal);
}

}  // namespace

bool FinishTableSwap(const AnsiString& ATable) {
  const AnsiString journal = SwapJournalName(ATable);
  if (!FileExistsAt(journal)) return false;
  AnsiString text;
  {
    auto* stream = new TFileStream(journal, fmOpenRead | fmShareDenyNone);
    TFreeGuard streamGuard(stream);
    text.resize(static_cast<std::size_t>(stream->Size()));
    if (!text.empty()) stream->ReadBuffer(text.data(), static_cast<Int64>(text.size()));
  }
  std::vector<AnsiString> fields;
  for (std::size_t from = 0, zero; (zero = text.find('\0', from)) != AnsiString::npos; from = zero + 1)
    fields.push_back(text.substr(from, zero - from));
  const AnsiString folder = ExtractFilePathPart(ATable);
  auto path = [&folder](const AnsiString& AField) {
    return AField.find('/') == AnsiString::npos ? folder + AField : AField;
  };
  // A journal without its end is none (it is written beside and renamed).
  if (fields.empty() || fields.back() != "E") {
    std::remove(journal.c_str());
    return false;
  }
  // Each step done before a stop (or by another open finishing the same
  // swap) finds its file gone and is passed.
  for (std::size_t i = 0; i + 1 < fields.size();) {
    if (fields[i] == "R" && i + 2 < fields.size()) {
      const AnsiString from = path(fields[i + 1]), to = path(fields[i + 2]);
      if (FileExistsAt(from)) std::rename(from.c_str(), to.c_str());
      i += 3;
    } else if (fields[i] == "D") {
      std::remove(path(fields[i + 1]).c_str());
      i += 2;
    } else {
      break;
    }
  }
  std::remove(journal.c_str());
  return true;
}

void TDbfFile::CopyFieldValue(TDbfFieldDef* AOldDef, const Byte* AOldRecord, TDbfFile* ANewTable,
                              TDbfFieldDef* ANewDef, Byte* ANewRecord) {
  const char oldType = AOldDef->NativeFieldType();
  const char newType = ANewDef->NativeFieldType();
  // The same stored form moves as bytes (texts cut or padded by the blank
  // record); numbers and other types move through their values, so decimals
  // stay aligned and a changed type is converted.
  if (oldType == newType && !IsNumberText(newType)) {
    std::memcpy(ANewRecord + ANewDef->Offset, AOldRecord + AOldDef->Offset,
                static_cast<std::size_t>(std::min(AOldDef->Size(), ANewDef->Size())));
    return;
  }
  const Integer column = ANewDef->Index();
  TFieldType type = TransferType(AOldDef->FieldType(), ANewDef->FieldType());
  std::array<Byte, 512> value{};
  const bool textFromBinary = type == ftString && AOldDef->FieldType() != ftString && !IsNumberText(oldType) &&
                              oldType != 'L' && oldType != 'D';
  if (type == ftString && (IsNumberText(oldType) || oldType == 'L' || oldType == 'D' || oldType == 'C')) {
    // Text forms read as text.
  } else if (textFromBinary) {
    const bool date = std::strchr("@T", oldType) != nullptr;
    double number = 0;
    if (!GetFieldDataFromDef(AOldDef, date ? ftDateTime : ftFloat, AOldRecord, &number, sizeof number, false)) {
      ANewTable->SetFieldData(column, type, nullptr, ANewRecord, false);
      return;
    }
    AnsiString text = date ? FormatDateTime("yyyymmdd hh:nn:ss", number) : FloatToStr(number, DotSettings());
    ANewTable->SetFieldData(column, ftString, text.c_str(), ANewRecord, false);
    return;
  }
  if (GetFieldDataFromDef(AOldDef, type, AOldRecord, value.data(), static_cast<Integer>(value.size() - 1), false))
    ANewTable->SetFieldData(column, type, value.data(), ANewRecord, false);
  else
    ANewTable->SetFieldData(column, type, nullptr, ANewRecord, false);
}

void TDbfFile::RestructureTable(TDbfFieldDefs* AFieldDefs, bool APack) {
  if (RecordSize() == 0 || (!AFieldDefs && !APack)) return;
  RequireExclusive();
  CheckWriteErrors();
  Integer counter = 0;
  const AnsiString tempName = UniqueTempName(FileName(), counter);
  TDbfFieldDefs* defs = AFieldDefs ? AFieldDefs : FFieldDefs;
  if (AFieldDefs)
    for (Integer i = 0; i < AFieldDefs->Count(); ++i) {
      TDbfFieldDef* def = AFieldDefs->Items(i);
      if (def->CopyFrom >= 0 && def->CopyFrom < FFieldDefs->Count())
        def->AutoInc = FFieldDefs->Items(def->CopyFrom)->AutoInc;
    }
  auto* target = new TDbfFile();
  auto* destIndexNames = new TStringList();
  bool placed = false;
  try {
    target->SetFileName(tempName);
    target->SetMode(pmExclusiveCreate);
    target->SetCreateIfMissing(true);
    target->OnIndexMissing = OnIndexMissing;
    target->OnLocaleError = OnLocaleError;
    target->DbfVersion = DbfVersion;
    target->MemoLevel = MemoLevel;
    target->FileLangId = FileLangId;
    target->DateTimeHandling = DateTimeHandling;
    target->Open();
    const bool realMemo = FMemoFile && !dynamic_cast<TNullMemoFile*>(FMemoFile);
    target->FinishCreate(defs, realMemo && FMemoFile->RecordSize() > 0 ? FMemoFile->RecordSize() : 512);

    std::vector<Byte> oldRecord(static_cast<std::size_t>(RecordSize()));
    std::vector<Byte> newRecord(static_cast<std::size_t>(target->RecordSize()));
    TDbfFieldDefs* newDefs = target->FieldDefs();
    auto* memo = new TMemoryStream();
    Integer written = 0;
    TFreeGuard memoGuard(memo);
    const Integer count = RecordCount();
    for (Integer recNo = 1; recNo <= count; ++recNo) {
      if (ReadRecord(recNo, oldRecord.data()) < RecordSize()) break;
      if (APack && oldRecord[0] == '*') continue;
      if (AFieldDefs) {
        target->InitRecord(newRecord.data());
        newRecord[0] = oldRecord[0];
      } else {
        // The new record holds the fields only: a stored record length
        // beyond them is not carried over.
        std::memcpy(newRecord.data(), oldRecord.data(), std::min(oldRecord.size(), newRecord.size()));
      }
      for (Integer i = 0; i < newDefs->Count() && (AFieldDefs || realMemo); ++i) {
        TDbfFieldDef* def = newDefs->Items(i);
        TDbfFieldDef* source = !AFieldDefs ? FFieldDefs->Items(i)
                               : def->CopyFrom >= 0 && def->CopyFrom < FFieldDefs->Count()
                                   ? FFieldDefs->Items(def->CopyFrom)
                                   : nullptr;
        if (!source || def == target->NullField()) continue;
        if (def->IsBlob()) {
          // Memos are written anew: each gets its block in the new memo file.
          const Integer block = source->IsBlob() && realMemo ? GetMemoBlock(source, oldRecord.data(), recNo) : 0;
          Integer newBlock = 0;
          if (block > 0) {
            memo->Clear();
            FMemoFile->ReadMemo(block, memo);
            target->MemoFile()->WriteMemo(newBlock, 0, memo);
          }
          target->SetFieldData(i, ftInteger, newBlock > 0 ? &newBlock : nullptr, newRecord.data(), false);
        } else if (AFieldDefs) {
          CopyFieldValue(source, oldRecord.data(), target, def, newRecord.data());
        }
      }
      target->WriteRecord(++written, newRecord.data());
    }
    target->SetRecordCount(written);
    target->WriteHeader();
    target->CheckWriteErrors();

    // The indexes of the new table, built from its records; an index whose
    // key no longer fits the fields is left out.
    std::map<AnsiString, TIndexFile*> madeFrom;  // new single-key file -> the old one
    for (Integer i = 0; i < FIndexNames->Count(); ++i) {
      const AnsiString name = FIndexNames->Strings(i);
      auto* index = static_cast<TIndexFile*>(FIndexNames->Objects(i));
      auto* info = new TDbfIndexDef(nullptr);
      TFreeGuard infoGuard(info);
      index->GetIndexInfo(name, info);
      const bool singleFile = index != FMdxFile;
      Integer fileCounter = 0;
      const AnsiString newName = singleFile ? UniqueTempName(index->FileName(), fileCounter) : name;
      try {
        target->OpenIndex(newName, info->SortField(), true, info->Options() - TIndexOptions{ixExpression});
        if (singleFile) madeFrom[newName] = index;
      } catch (const RaisedException& e) {
        if (!e.Object()->Is<EDbfError>() || e.Object()->Is<EDbfWriteError>()) throw;
      }
    }
    for (Integer i = 0; i < target->IndexFileCount(); ++i) {
      TIndexFile* index = target->IndexFile(i);
      destIndexNames->Add(index == target->MdxFile() ? CompanionFileName(".mdx", false)
                                                     : madeFrom[index->FileName()]->FileName());
    }
    // Single-key files that were not rebuilt no longer belong to the table.
    for (Integer j = FIndexFiles->Count() - 1; j >= 0; --j) {
      TIndexFile* old = IndexFile(j);
      if (old == FMdxFile) continue;
      bool kept = false;
      for (const auto& [made, from] : madeFrom) kept = kept || from == old;
      if (!kept) {
        RemoveIndexFile(old);
        old->Free();
      }
    }
    const AnsiString dest = FileName();
    Close();
    target->Rename(dest, destIndexNames, AFieldDefs == nullptr);
    placed = true;
    target->Free();
    target = nullptr;
    Open();
  } catch (...) {
    if (target) {
      // The previous table stays as it was; the new files go.
      std::vector<AnsiString> files = {target->FileName()};
      if (target->MemoFile() && !dynamic_cast<TNullMemoFile*>(target->MemoFile()))
        files.push_back(target->MemoFile()->FileName());
      for (Integer i = 0; i < target->IndexFileCount(); ++i) files.push_back(target->IndexFile(i)->FileName());
      target->Free();
      if (!placed)
        for (const AnsiString& f : files) std::remove(f.c_str());
    }
    destIndexNames->Free();
    if (!Active()) Open();
    throw;
  }
  destIndexNames->Free();
}

void TDbfFile::Rename(const AnsiString& ADestFileName, TStrings* ADestIndexNames, bool ADeletePrevious) {
  for (Integer i = 0; i < FIndexFiles->Count(); ++i)
    if (IndexFile(i)->Opened() && IndexFile(i)->IsMdx()) IndexFile(i)->SetDbfName(ExtractFileNamePart(ADestFileName));
  const AnsiString table = FileName();
  const bool ownMemo = FMemoFile && !dynamic_cast<TNullMemoFile*>(FMemoFile);
  const AnsiString memo = ownMemo ? FMemoFile->FileName() : AnsiString();
  std::vector<AnsiString> indexes;
  for (Integer i = 0; i < FIndexFiles->Count(); ++i) indexes.push_back(IndexFile(i)->FileName());
  const bool ownMdx = FMdxFile != nullptr;
  const AnsiString memoExt = GetMemoExt();
  Close();
  const AnsiString destMemo = CompanionName(ADestFileName, memoExt, true);
  // The previous table under a numbered name, beside its memo file.
  if (!ADeletePrevious && FileExistsAt(ADestFileName)) {
    Integer counter = 0;
    const AnsiString backup = UniqueTempName(ADestFileName, counter);
    KeepAsBackup(ADestFileName, backup);
    if (FileExistsAt(destMemo)) KeepAsBackup(destMemo, CompanionName(backup, memoExt, false));
  }
  // Each file replaces its destination in one step, so no moment leaves the
  // table without a file; but a stop between two steps would pair the new
  // table with the old memo file or the old one with the new: the steps go
  // into a journal first, and the next open finishes them (FinishTableSwap).
  std::vector<TSwapStep> steps;
  if (ownMemo) steps.push_back({'R', memo, destMemo});
  steps.push_back({'R', table, ADestFileName});
  if (!ownMemo) steps.push_back({'D', destMemo, {}});
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (static_cast<Integer>(i) < ADestIndexNames->Count())
      steps.push_back({'R', indexes[i], ADestIndexNames->Strings(static_cast<Integer>(i))});
    else
      steps.push_back({'D', indexes[i], {}});
  }
  // A production index of the old table that the new one has not would be
  // taken for the new table's.
  if (!ownMdx) steps.push_back({'D', CompanionName(ADestFileName, ".mdx", true), {}});
  WriteSwapJournal(ADestFileName, steps);
  FinishTableSwap(ADestFileName);
}
