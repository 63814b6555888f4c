// The platform's text-file datasets: TFixedFormatDataSet (one record per
// line, each field in the columns its width gives) and TSdfDataSet (fields
// separated by a delimiter, quoted with double quotes where the text holds
// the delimiter, a quote or a line break).  Every field is a string field;
// an empty value is Null.  The file is read when the dataset opens and
// written back when a changed dataset closes.
#pragma once

#include "platform/dataset/inmemory.h"

class TFixedFormatDataSet : public TInMemoryDataSet {
  VP_CLASS(TFixedFormatDataSet, TInMemoryDataSet)
 public:
  explicit TFixedFormatDataSet(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // Lines "NAME=WIDTH" (a name alone takes the default width).
  TStringList* Schema() const { return FSchema; }
  void SetSchema(TStringList* AValue);
  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& AValue);
  bool FileMustExist() const { return FFileMustExist; }
  void SetFileMustExist(bool AValue) { FFileMustExist = AValue; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  bool TrimSpace() const { return FTrimSpace; }
  void SetTrimSpace(bool AValue) { FTrimSpace = AValue; }
  const AnsiString& CodePage() const { return FCodePage; }
  void SetCodePage(const AnsiString& AValue) { FCodePage = AValue; }
  Cardinal DefaultRecordLength = 250;

  void RemoveBlankRecords();
  void RemoveExtraColumns();
  void SaveFileAs(const AnsiString& AFileName);
  void LoadFromStream(TStream* AStream);
  void SavetoStream(TStream* AStream);

  // Compares the texts of the records.
  bool Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) override;

 protected:
  // Each field's slot holds a mark (the field has a value), its text and
  // the text's end; an empty text is Null.
  bool ReadSlot(const Byte* ABuffer, Integer AIndex, TField* AField, void* AValue) override;
  void WriteSlot(TRecordBuffer ABuffer, Integer AIndex, TField* AField, const void* AValue) override;
  Integer RowCount() const override { return static_cast<Integer>(FRecords.size()); }
  void FillBuffer(Integer APosition, TRecordBuffer ABuffer) override;
  void StoreEdited(TRecordBuffer ABuffer) override;
  void DeleteRow(Integer APosition) override;
  bool GetCanModify() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  void InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) override;

  // One line of the file into field values, and back.
  virtual std::vector<AnsiString> SplitLine(const AnsiString& ALine);
  virtual AnsiString JoinLine(const std::vector<AnsiString>& AValues);
  // Reads the next line (several for a quoted line break, where allowed).
  virtual bool ReadLine(const AnsiString& AText, std::size_t& APos, AnsiString& ALine);
  // The field names and widths the schema (or the file) gives.
  virtual void ReadSchema(const std::vector<AnsiString>& ALines, std::size_t& AFirstData);
  virtual void WriteHeader(AnsiString& AOut) {}

  struct TColumn {
    AnsiString Name;
    Integer Width = 0;
  };
  std::vector<TColumn> FColumns;
  std::vector<std::vector<AnsiString>> FRecords;

 private:
  void ReadText(const AnsiString& AText);
  AnsiString WriteText();
  void LoadFile();
  Integer SlotOffset(Integer AField) const { return FSlots[static_cast<std::size_t>(AField)].Offset; }
  // The text of a record's field in a buffer.
  AnsiString SlotText(const Byte* ABuffer, Integer AField) const;

  TStringList* FSchema;
  AnsiString FFileName;
  AnsiString FCodePage;
  bool FFileMustExist = true;
  bool FReadOnly = false;
  bool FTrimSpace = true;
  bool FModified = false;
  bool FLoaded = false;
};

class TSdfDataSet : public TFixedFormatDataSet {
  VP_CLASS(TSdfDataSet, TFixedFormatDataSet)
 public:
  explicit TSdfDataSet(TComponent* AOwner);
  static void Publish(TPublisher& P);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char AValue) { FDelimiter = AValue; }
  bool FirstLineAsSchema() const { return FFirstLineAsSchema; }
  void SetFirstLineAsSchema(bool AValue) { FFirstLineAsSchema = AValue; }
  bool StripTrailingDelimiters() const { return FStripTrailingDelimiters; }
  void SetStripTrailingDelimiters(bool AValue) { FStripTrailingDelimiters = AValue; }
  bool AllowMultiLine() const { return FAllowMultiLine; }
  void SetAllowMultiLine(bool AValue) { FAllowMultiLine = AValue; }

 protected:
  std::vector<AnsiString> SplitLine(const AnsiString& ALine) override;
  AnsiString JoinLine(const std::vector<AnsiString>& AValues) override;
  bool ReadLine(const AnsiString& AText, std::size_t& APos, AnsiString& ALine) override;
  void ReadSchema(const std::vector<AnsiString>& ALines, std::size_t& AFirstData) override;
  void WriteHeader(AnsiString& AOut) override;

 private:
  char FDelimiter = ',';
  bool FFirstLineAsSchema = false;
  bool FStripTrailingDelimiters = false;
  bool FAllowMultiLine = false;
};
