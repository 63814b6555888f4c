// TFixedFormatDataSet and TSdfDataSet.
#include "platform/dataset/sdfdata.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TFixedFormatDataSet)
VP_IMPLEMENT_CLASS_PUBLISHED(TSdfDataSet)

namespace {

AnsiString TrimSpaces(const AnsiString& S) {
  std::size_t a = 0, b = S.size();
  while (a < b && S[a] == ' ') ++a;
  while (b > a && S[b - 1] == ' ') --b;
  return S.substr(a, b - a);
}

}  // namespace

TFixedFormatDataSet::TFixedFormatDataSet(TComponent* AOwner)
    : TInMemoryDataSet(AOwner), FSchema(new TStringList()) {}

void TFixedFormatDataSet::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FSchema);
}

void TFixedFormatDataSet::Publish(TPublisher& P) {
  P.UnitName("SdfData");
  P.Property("FileMustExist", &TFixedFormatDataSet::FileMustExist, &TFixedFormatDataSet::SetFileMustExist)
      .Default(true);
  P.Property("ReadOnly", &TFixedFormatDataSet::ReadOnly, &TFixedFormatDataSet::SetReadOnly).Default(false);
  P.Property("FileName", &TFixedFormatDataSet::FileName, &TFixedFormatDataSet::SetFileName);
  P.Property("Schema", &TFixedFormatDataSet::Schema, &TFixedFormatDataSet::SetSchema);
  P.Property("TrimSpace", &TFixedFormatDataSet::TrimSpace, &TFixedFormatDataSet::SetTrimSpace).Default(true);
  P.Property("CodePage", &TFixedFormatDataSet::CodePage, &TFixedFormatDataSet::SetCodePage);
  P.Property("FieldDefs", &TDataSet::FieldDefs, &TDataSet::SetFieldDefs);
  P.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
  P.Property("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields).Default(true);
  P.Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFilteredValue).Default(false);
  PublishScrollEvents(P);
  P.Field("OnCalcFields", &TDataSet::OnCalcFields);
  P.Field("OnDeleteError", &TDataSet::OnDeleteError);
  P.Field("OnEditError", &TDataSet::OnEditError);
  P.Field("OnFilterRecord", &TDataSet::OnFilterRecord);
  P.Field("OnNewRecord", &TDataSet::OnNewRecord);
  P.Field("OnPostError", &TDataSet::OnPostError);
}

void TFixedFormatDataSet::SetSchema(TStringList* AValue) {
  if (AValue && AValue != FSchema) FSchema->Assign(AValue);
}

void TFixedFormatDataSet::SetFileName(const AnsiString& AValue) {
  CheckInactive();
  FFileName = AValue;
  FLoaded = false;
}

// --- Text -----------------------------------------------------------------------------------

bool TFixedFormatDataSet::ReadLine(const AnsiString& AText, std::size_t& APos, AnsiString& ALine) {
  if (APos >= AText.size()) return false;
  std::size_t end = AText.find('\n', APos);
  if (end == std::string::npos) end = AText.size();
  std::size_t stop = end;
  if (stop > APos && AText[stop - 1] == '\r') --stop;
  ALine = AText.substr(APos, stop - APos);
  APos = end + 1;
  return true;
}

std::vector<AnsiString> TFixedFormatDataSet::SplitLine(const AnsiString& ALine) {
  std::vector<AnsiString> values;
  std::size_t pos = 0;
  for (const TColumn& c : FColumns) {
    AnsiString v = pos < ALine.size() ? ALine.substr(pos, static_cast<std::size_t>(c.Width)) : AnsiString();
    pos += static_cast<std::size_t>(c.Width);
    values.push_back(FTrimSpace ? TrimSpaces(v) : v);
  }
  return values;
}

AnsiString TFixedFormatDataSet::JoinLine(const std::vector<AnsiString>& AValues) {
  AnsiString line;
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    AnsiString v = i < AValues.size() ? AValues[i] : AnsiString();
    v.resize(static_cast<std::size_t>(FColumns[i].Width), ' ');
    line += v;
  }
  return line;
}

void TFixedFormatDataSet::ReadSchema(const std::vector<AnsiString>&, std::size_t& AFirstData) {
  AFirstData = 0;
  FColumns.clear();
  for (Integer i = 0; i < FSchema->Count(); ++i) {
    AnsiString line = Trim(FSchema->Strings(i));
    if (line.empty()) continue;
    TColumn c;
    const std::size_t eq = line.find('=');
    c.Name = Trim(line.substr(0, eq));
    c.Width = eq == std::string::npos ? static_cast<Integer>(DefaultRecordLength)
                                      : StrToIntDef(Trim(line.substr(eq + 1)), static_cast<Integer>(DefaultRecordLength));
    if (c.Width < 1) c.Width = 1;
    FColumns.push_back(c);
  }
  if (FColumns.empty()) FColumns.push_back({"Line", static_cast<Integer>(DefaultRecordLength)});
}

void TFixedFormatDataSet::ReadText(const AnsiString& AText) {
  std::vector<AnsiString> lines;
  std::size_t pos = 0;
  AnsiString line;
  while (ReadLine(AText, pos, line)) lines.push_back(line);
  std::size_t first = 0;
  ReadSchema(lines, first);
  FRecords.clear();
  for (std::size_t i = first; i < lines.size(); ++i) FRecords.push_back(SplitLine(lines[i]));
}

AnsiString TFixedFormatDataSet::WriteText() {
  AnsiString out;
  WriteHeader(out);
  for (const auto& rec : FRecords) out += JoinLine(rec) + "\n";
  return out;
}

void TFixedFormatDataSet::LoadFile() {
  FRecords.clear();
  AnsiString text;
  std::error_code error;
  const bool exists = !FFileName.empty() && std::filesystem::is_regular_file(FFileName, error);
  if (exists) {
    TOwned<TFileStream> file(new TFileStream(FFileName, fmOpenRead | fmShareDenyWrite));
    text.assign(static_cast<std::size_t>(file->Size()), '\0');
    if (!text.empty()) file->ReadBuffer(text.data(), static_cast<Int64>(text.size()));
  } else if (FFileMustExist) {
    TOwned<TFileStream> file(new TFileStream(FFileName, fmOpenRead));  // raises the platform's error
  }
  ReadText(text);
  FLoaded = true;
  FModified = false;
}

void TFixedFormatDataSet::LoadFromStream(TStream* AStream) {
  Close();
  AnsiString text(static_cast<std::size_t>(std::max<Int64>(AStream->Size() - AStream->Position(), 0)), '\0');
  if (!text.empty()) AStream->ReadBuffer(text.data(), static_cast<Int64>(text.size()));
  ReadText(text);
  FLoaded = true;
  FModified = false;
  Open();
}

void TFixedFormatDataSet::SavetoStream(TStream* AStream) {
  if (Active()) CheckBrowseMode();
  AnsiString text = WriteText();
  if (!text.empty()) AStream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
}

void TFixedFormatDataSet::SaveFileAs(const AnsiString& AFileName) {
  TOwned<TFileStream> file(new TFileStream(AFileName, fmCreate));
  SavetoStream(file.get());
  FFileName = AFileName;
  FModified = false;
}

void TFixedFormatDataSet::RemoveBlankRecords() {
  if (Active()) CheckBrowseMode();
  const std::size_t before = FRecords.size();
  std::erase_if(FRecords, [](const std::vector<AnsiString>& R) {
    return std::all_of(R.begin(), R.end(), [](const AnsiString& V) { return Trim(V).empty(); });
  });
  if (FRecords.size() != before) {
    FModified = true;
    if (Active()) First();
  }
}

void TFixedFormatDataSet::RemoveExtraColumns() {
  if (Active()) CheckBrowseMode();
  for (auto& rec : FRecords)
    if (rec.size() > FColumns.size()) {
      rec.resize(FColumns.size());
      FModified = true;
    }
}

// --- The record protocol -----------------------------------------------------------------------

AnsiString TFixedFormatDataSet::SlotText(const Byte* ABuffer, Integer AField) const {
  const Byte* slot = ABuffer + SlotOffset(AField);
  return slot[0] ? reinterpret_cast<const char*>(slot + 1) : "";
}

void TFixedFormatDataSet::FillBuffer(Integer APosition, TRecordBuffer ABuffer) {
  const std::vector<AnsiString>& rec = FRecords[static_cast<std::size_t>(APosition)];
  std::memset(ABuffer, 0, static_cast<std::size_t>(FDataSize));
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const AnsiString v = i < rec.size() ? rec[i] : AnsiString();
    Byte* slot = ABuffer + SlotOffset(static_cast<Integer>(i));
    slot[0] = v.empty() ? 0 : 1;
    std::memcpy(slot + 1, v.data(), std::min<std::size_t>(v.size(), static_cast<std::size_t>(FColumns[i].Width)));
  }
  SetBookmarkData(ABuffer, &APosition);
}

bool TFixedFormatDataSet::GetCanModify() { return !FReadOnly && TDataSet::GetCanModify(); }

void TFixedFormatDataSet::InternalInitFieldDefs() {
  if (!FLoaded) LoadFile();
  FieldDefs()->Clear();
  for (const TColumn& c : FColumns) FieldDefs()->Add(c.Name, ftString, c.Width);
}

void TFixedFormatDataSet::InternalOpen() {
  if (!FLoaded) LoadFile();
  OpenFields();
  // A slot of a field holds its mark, its text and the text's end.
  LayOutSlots([](TFieldDef* ADef) {
    TSlot slot;
    slot.Size = ADef->Size() + 2;
    return slot;
  });
  FCursor = -1;
  FIsOpen = true;
}

void TFixedFormatDataSet::InternalClose() {
  FIsOpen = false;
  if (FModified && !FFileName.empty() && !FReadOnly) {
    TOwned<TFileStream> file(new TFileStream(FFileName, fmCreate));
    AnsiString text = WriteText();
    if (!text.empty()) file->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  }
  FModified = false;
  FLoaded = false;
  FRecords.clear();
  CloseFields();
}

void TFixedFormatDataSet::InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) {
  std::vector<AnsiString> rec;
  for (std::size_t i = 0; i < FColumns.size(); ++i) rec.push_back(SlotText(ABuffer, static_cast<Integer>(i)));
  Integer at = static_cast<Integer>(FRecords.size());
  if (!AAppend) {
    Integer before;
    GetBookmarkData(ABuffer, &before);
    if (before >= 0 && before < at) at = before;
  }
  FRecords.insert(FRecords.begin() + at, std::move(rec));
  FCursor = at;
  FModified = true;
}

void TFixedFormatDataSet::StoreEdited(TRecordBuffer ABuffer) {
  std::vector<AnsiString>& rec = FRecords[static_cast<std::size_t>(FCursor)];
  rec.resize(std::max(rec.size(), FColumns.size()));
  for (std::size_t i = 0; i < FColumns.size(); ++i) rec[i] = SlotText(ABuffer, static_cast<Integer>(i));
  FModified = true;
}

void TFixedFormatDataSet::DeleteRow(Integer APosition) {
  FRecords.erase(FRecords.begin() + APosition);
  FModified = true;
}

bool TFixedFormatDataSet::ReadSlot(const Byte* ABuffer, Integer AIndex, TField* AField, void* AValue) {
  const Byte* slot = ABuffer + SlotOffset(AIndex);
  if (!slot[0]) return false;
  if (AValue) {
    const auto n = static_cast<std::size_t>(std::min(AField->DataSize(), FColumns[static_cast<std::size_t>(AIndex)].Width + 1));
    std::memcpy(AValue, slot + 1, n);
    static_cast<char*>(AValue)[n - 1] = '\0';
  }
  return true;
}

void TFixedFormatDataSet::WriteSlot(TRecordBuffer ABuffer, Integer AIndex, TField*, const void* AValue) {
  Byte* slot = ABuffer + SlotOffset(AIndex);
  const Integer width = FColumns[static_cast<std::size_t>(AIndex)].Width;
  std::memset(slot, 0, static_cast<std::size_t>(width) + 2);
  if (AValue) {
    const char* text = static_cast<const char*>(AValue);
    const std::size_t n = strnlen(text, static_cast<std::size_t>(width));
    std::memcpy(slot + 1, text, n);
    slot[0] = n > 0 ? 1 : 0;
  }
}

bool TFixedFormatDataSet::Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  CheckBrowseMode();
  std::vector<TField*> fields;
  GetFieldList(fields, AKeyFields);
  std::vector<AnsiString> keys;
  if (fields.size() == 1 && !AKeyValues.IsArray()) {
    keys.push_back(VarToStr(AKeyValues));
  } else if (AKeyValues.IsArray()) {
    for (Integer i = VarArrayLowBound(AKeyValues, 1); i <= VarArrayHighBound(AKeyValues, 1); ++i)
      keys.push_back(VarToStr(VarArrayGet(AKeyValues, {i})));
  }
  if (fields.empty() || keys.size() < fields.size()) return false;
  for (Integer r = 0; r < static_cast<Integer>(FRecords.size()); ++r) {
    bool match = true;
    for (std::size_t k = 0; k < fields.size() && match; ++k) {
      const auto col = static_cast<std::size_t>(fields[k]->FieldNo() - 1);
      AnsiString v = col < FRecords[static_cast<std::size_t>(r)].size() ? FRecords[static_cast<std::size_t>(r)][col] : "";
      if (AOptions.Contains(loPartialKey) && keys[k].size() < v.size()) v.resize(keys[k].size());
      match = AOptions.Contains(loCaseInsensitive) ? AnsiSameText(v, keys[k]) : v == keys[k];
    }
    if (match) {
      DoBeforeScroll();
      FCursor = r;
      Resync(TResyncMode{rmCenter});
      DoAfterScroll();
      return true;
    }
  }
  return false;
}

// --- TSdfDataSet ---------------------------------------------------------------------------------

TSdfDataSet::TSdfDataSet(TComponent* AOwner) : TFixedFormatDataSet(AOwner) {}

void TSdfDataSet::Publish(TPublisher& P) {
  P.Property("AllowMultiLine", &TSdfDataSet::AllowMultiLine, &TSdfDataSet::SetAllowMultiLine).Default(false);
  P.Property("Delimiter", &TSdfDataSet::Delimiter, &TSdfDataSet::SetDelimiter);
  P.Property("FirstLineAsSchema", &TSdfDataSet::FirstLineAsSchema, &TSdfDataSet::SetFirstLineAsSchema)
      .Default(false);
  P.Property("StripTrailingDelimiters", &TSdfDataSet::StripTrailingDelimiters,
             &TSdfDataSet::SetStripTrailingDelimiters)
      .Default(false);
}

bool TSdfDataSet::ReadLine(const AnsiString& AText, std::size_t& APos, AnsiString& ALine) {
  if (APos >= AText.size()) return false;
  if (!FAllowMultiLine) return TFixedFormatDataSet::ReadLine(AText, APos, ALine);
  // A quoted value may hold line breaks.
  bool quoted = false;
  std::size_t i = APos;
  for (; i < AText.size(); ++i) {
    if (AText[i] == '"') quoted = !quoted;
    if (AText[i] == '\n' && !quoted) break;
  }
  std::size_t stop = i;
  if (stop > APos && AText[stop - 1] == '\r') --stop;
  ALine = AText.substr(APos, stop - APos);
  APos = i + 1;
  return true;
}

std::vector<AnsiString> TSdfDataSet::SplitLine(const AnsiString& ALine) {
  std::vector<AnsiString> values;
  std::size_t i = 0;
  for (;;) {
    AnsiString v;
    bool quoted = false;
    while (i < ALine.size() && ALine[i] == ' ' && TrimSpace()) ++i;
    if (i < ALine.size() && ALine[i] == '"') {
      quoted = true;
      ++i;
      while (i < ALine.size()) {
        if (ALine[i] == '"') {
          if (i + 1 < ALine.size() && ALine[i + 1] == '"') {
            v += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        v += ALine[i++];
      }
    }
    while (i < ALine.size() && ALine[i] != FDelimiter) v += ALine[i++];
    values.push_back(quoted || !TrimSpace() ? v : TrimSpaces(v));
    if (i >= ALine.size()) break;
    ++i;  // the delimiter
  }
  return values;
}

AnsiString TSdfDataSet::JoinLine(const std::vector<AnsiString>& AValues) {
  AnsiString line;
  const std::size_t n = std::max(AValues.size(), FColumns.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) line += FDelimiter;
    const AnsiString v = i < AValues.size() ? AValues[i] : AnsiString();
    if (v.find_first_of(AnsiString(1, FDelimiter) + "\"\r\n") != std::string::npos) {
      line += '"';
      for (char c : v) {
        if (c == '"') line += '"';
        line += c;
      }
      line += '"';
    } else {
      line += v;
    }
  }
  if (FStripTrailingDelimiters)
    while (!line.empty() && line.back() == FDelimiter) line.pop_back();
  return line;
}

void TSdfDataSet::ReadSchema(const std::vector<AnsiString>& ALines, std::size_t& AFirstData) {
  AFirstData = 0;
  // Without widths every field is as wide as the longest line.
  Integer width = 0;
  for (const AnsiString& line : ALines) width = std::max(width, static_cast<Integer>(line.size()));
  if (width == 0) width = static_cast<Integer>(DefaultRecordLength);
  FColumns.clear();
  if (FFirstLineAsSchema && !ALines.empty()) {
    AFirstData = 1;
    Schema()->Clear();
    for (const AnsiString& name : SplitLine(ALines[0])) {
      FColumns.push_back({name, width});
      Schema()->Add(name);
    }
    return;
  }
  for (Integer i = 0; i < Schema()->Count(); ++i) {
    AnsiString line = Trim(Schema()->Strings(i));
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    TColumn c{Trim(line.substr(0, eq)), width};
    if (eq != std::string::npos) c.Width = std::max(1, StrToIntDef(Trim(line.substr(eq + 1)), width));
    FColumns.push_back(c);
  }
  if (FColumns.empty()) FColumns.push_back({"Line", width});
}

void TSdfDataSet::WriteHeader(AnsiString& AOut) {
  if (!FFirstLineAsSchema) return;
  std::vector<AnsiString> names;
  for (const TColumn& c : FColumns) names.push_back(c.Name);
  AOut += JoinLine(names) + "\n";
}
