// TMemDataset: the platform's in-memory dataset, with its stream files.
//
// Records are kept in memory in the platform's record layout: a mask of one
// bit per field (set: the field has a value), then the fields in order in
// their slots, then eight bytes of cursor information; SaveToStream writes
// that layout (see memds.cpp), so files of the platform's dataset load here
// and the files written here load there.  Memo and blob contents, which the
// platform's files cannot carry (their slots hold memory addresses), follow
// the platform's end marker in a block of our own that its reader skips.
//
// As on the platform, Insert adds the new record at the end, RecNo and
// Locate move without scroll events, and only OnFilterRecord filters.
#pragma once

#include "platform/dataset/inmemory.h"

VP_EXCEPTION(MDSError, EDatabaseError)

class TMemDataset : public TInMemoryDataSet {
  VP_CLASS(TMemDataset, TInMemoryDataSet)
 public:
  explicit TMemDataset(TComponent* AOwner);
  static void Publish(TPublisher& P);

  // Makes the empty table of the field definitions (or of the fields when
  // there are no definitions); the records go.
  void CreateTable();
  // Bytes of record data held.
  Integer DataSize() const { return (FDataSize + kRecInfoSize) * static_cast<Integer>(FRecords.size()); }
  // Closes the dataset and drops the records (and the definitions and
  // fields with AClearDefs).
  void Clear(bool AClearDefs = true);
  void SaveToFile(const AnsiString& AFileName, bool ASaveData = true);
  void SaveToStream(TStream* AStream, bool ASaveData = true);
  // Replaces definitions and records with the stream's; the dataset is
  // left closed.
  void LoadFromStream(TStream* AStream);
  void LoadFromFile(const AnsiString& AFileName);
  // A copy of another dataset's structure and, with ACopyData, its records.
  void CopyFromDataset(TDataSet* ADataSet, bool ACopyData = true);
  bool FileModified() const { return FFileModified; }
  // A file loaded at open when it exists and saved at close when changed.
  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& AValue) { FFileName = AValue; }

  TRecordBuffer GetActiveRecordBuffer() override;

 protected:
  // Records are stored with the eight bytes of cursor information the
  // platform's files carry.
  Word GetRecordSize() override { return static_cast<Word>(FDataSize + kRecInfoSize); }
  Integer RowCount() const override { return static_cast<Integer>(FRecords.size()); }
  void FillBuffer(Integer APosition, TRecordBuffer ABuffer) override;
  void StoreEdited(TRecordBuffer ABuffer) override;
  void DeleteRow(Integer APosition) override;
  // A new record always goes after the others.
  bool PostAppends(TRecordBuffer) override { return true; }
  void InternalOpen() override;
  void InternalClose() override;
  void InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) override;

 private:
  struct TRecord {
    std::vector<Byte> Data;
    std::vector<AnsiString> Blobs;
  };
  void WriteRecord(TRecord& ARecord, TRecordBuffer ABuffer);
  void CheckCreated() const;
  void ReadFieldDefs(TStream* AStream);
  void WriteFieldDefs(TStream* AStream);

  std::vector<TRecord> FRecords;
  bool FTableIsCreated = false;
  bool FFileModified = false;
  AnsiString FFileName;
};
