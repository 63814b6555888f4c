#include "dbf/xdbf.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <exception>
#include <utility>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_oscalls.h"
#include "platform/dbexpr/exprparser.h"
#include "platform/dataset/dbconst.h"
#include "platform/rtl/rtlconsts.h"

VP_IMPLEMENT_CLASS(TDbfIndexDefs)
VP_IMPLEMENT_CLASS(TDbfMasterLink)
VP_IMPLEMENT_CLASS_PUBLISHED(TxDbf)
VP_IMPLEMENT_CLASS(TDbfBlobStream)

namespace {

// The record buffer: three 32-bit header values, then the record image.
constexpr Integer kBookmarkData = 0;
constexpr Integer kBookmarkFlag = 4;
constexpr Integer kSequentialRecNo = 8;
constexpr Integer kImage = 12;
// Room after the calculated fields.
constexpr Integer kBufferTail = 5;
// Search keys: the longest key and a terminating zero.
constexpr std::size_t kKeyBuffer = MaxIndexKeyLength + 1;
using TKeyBuffer = std::array<Byte, kKeyBuffer>;

// The platform's OEM code page (it has none).
constexpr Integer kOemCodePage = 0;

// Runs its action when the scope ends, also after an exception (then an
// exception of the action itself is dropped, the first one goes on).
template <class F>
class TAtScopeEnd {
 public:
  explicit TAtScopeEnd(F AAction) : FAction(std::move(AAction)), FExceptions(std::uncaught_exceptions()) {}
  ~TAtScopeEnd() noexcept(false) {
    if (std::uncaught_exceptions() == FExceptions) {
      FAction();
      return;
    }
    try {
      FAction();
    } catch (...) {
    }
  }
  TAtScopeEnd(const TAtScopeEnd&) = delete;
  TAtScopeEnd& operator=(const TAtScopeEnd&) = delete;

 private:
  F FAction;
  int FExceptions;
};

constexpr const char* kNotEditing = "Dataset not in edit or insert mode";

Integer GetInt(const Byte* P) {
  Integer v;
  std::memcpy(&v, P, 4);
  return v;
}

void PutInt(Byte* P, Integer AValue) { std::memcpy(P, &AValue, 4); }

bool IsDateType(TFieldType AType) { return AType == ftDate || AType == ftTime || AType == ftDateTime; }

// Level codes of the table file for TableLevel numbers and back.
Byte LevelCode(Integer ALevel) {
  switch (ALevel) {
    case 3: return xBaseIII;
    case 7: return xBaseVII;
    case 25: return xFoxPro;
    default: return xBaseIV;
  }
}

// A readable name of a native type letter for error texts.
AnsiString GetCharName(char AChar) {
  const auto code = static_cast<Byte>(AChar);
  AnsiString name = " ";
  if (code == 0)
    name += "NULL";
  else if (code >= 128)
    name += "ASCII " + IntToStr(code);
  else
    name += AnsiString(" \"") + AChar + "\" ";
  return name + "(#" + IntToHex(code, 1) + ") ";
}

// A view of a cached memo stream handed to one caller: reads, writes and
// moves go to the cached stream; freeing the view drops its reference.
class TDbfBlobView : public TStream {
  VP_CLASS(TDbfBlobView, TStream)
 public:
  explicit TDbfBlobView(TDbfBlobStream* ATarget) : FTarget(ATarget) {}
  void BeforeDestruction() override {
    if (FTarget) FTarget->Release();
    FTarget = nullptr;
    inherited::BeforeDestruction();
  }
  Int64 Read(void* ABuffer, Int64 ACount) override { return FTarget->Read(ABuffer, ACount); }
  Int64 Write(const void* ABuffer, Int64 ACount) override { return FTarget->Write(ABuffer, ACount); }
  Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override { return FTarget->Seek(AOffset, AOrigin); }
  using TStream::Seek;
  Int64 Size() override { return FTarget->Size(); }
  void SetSize(Int64 ANewSize) override { FTarget->SetSize(ANewSize); }

 private:
  TDbfBlobStream* FTarget;
};

VP_IMPLEMENT_CLASS(TDbfBlobView)

}  // namespace

// --- TDbfIndexDefs ---------------------------------------------------------------------------

TDbfIndexDefs::TDbfIndexDefs(TxDbf* AOwner) : TOwnedCollection(AOwner, TDbfIndexDef::StaticClass()), FDbf(AOwner) {}

TDbfIndexDef* TDbfIndexDefs::GetIndexByName(const AnsiString& AName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->IndexFile() == AName) return Items(i);
  return nullptr;
}

namespace {
// -1: any definition; 0 and 1: those without or with ixCaseInsensitive.
TDbfIndexDef* FindIndexByField(const TDbfIndexDefs* ADefs, const AnsiString& AName, int ACaseInsensitive) {
  const AnsiString name = UpperCase(Trim(AName));
  if (name.empty()) return nullptr;
  for (Integer i = 0; i < ADefs->Count(); ++i) {
    TDbfIndexDef* def = ADefs->Items(i);
    if (UpperCase(Trim(def->SortField())) == name &&
        (ACaseInsensitive < 0 || def->Options().Contains(ixCaseInsensitive) == (ACaseInsensitive == 1)))
      return def;
  }
  return nullptr;
}
}  // namespace

TDbfIndexDef* TDbfIndexDefs::GetIndexByField(const AnsiString& AName) const {
  return FindIndexByField(this, AName, -1);
}

TDbfIndexDef* TDbfIndexDefs::GetIndexByFieldAndCase(const AnsiString& AName, bool ACaseInsensitive) const {
  return FindIndexByField(this, AName, ACaseInsensitive ? 1 : 0);
}

void TDbfIndexDefs::Update() {
  if (FDbf) FDbf->UpdateIndexDefs();
}

// --- TDbfMasterLink ------------------------------------------------------------------------------

TDbfMasterLink::TDbfMasterLink(TxDbf* ADataSet) : FDetailDataSet(ADataSet), FParser(new TDbfParser(nullptr)) {}

void TDbfMasterLink::BeforeDestruction() {
  FreeAndNil(FParser);
  inherited::BeforeDestruction();
}

void TDbfMasterLink::SetFieldNames(const AnsiString& AValue) {
  if (AValue == FFieldNames) return;
  FFieldNames = AValue;
  ActiveChanged();
}

void TDbfMasterLink::ActiveChanged() {
  if (Active() && !FFieldNames.empty()) {
    FValidExpression = false;
    auto* master = dynamic_cast<TxDbf*>(DataSet());
    if (!master) RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
    FParser->SetTableFile(master->DbfFile());
    FParser->SetExpression(FFieldNames);
    FValidExpression = true;
  } else {
    FParser->ClearCompiled();
    FValidExpression = false;
  }
  if (FDetailDataSet->Active() && !FDetailDataSet->ComponentState().Contains(csDestroying)) {
    if (Active()) {
      if (OnMasterChange) OnMasterChange(this);
    } else if (OnMasterDisable) {
      OnMasterDisable(this);
    }
  }
}

void TDbfMasterLink::CheckBrowseMode() {
  if (FDetailDataSet->Active()) FDetailDataSet->CheckBrowseMode();
}

void TDbfMasterLink::LayoutChanged() { ActiveChanged(); }

void TDbfMasterLink::RecordChanged(TField*) {
  if (DataSource() && DataSource()->State() != dsSetKey && FDetailDataSet->Active() && OnMasterChange)
    OnMasterChange(this);
}

const Byte* TDbfMasterLink::GetFieldsVal() {
  auto* master = dynamic_cast<TxDbf*>(DataSet());
  if (!master || !FValidExpression) return nullptr;
  const Byte* image = master->GetCurrentBuffer();
  return image ? FParser->EvaluateRecord(image) : nullptr;
}

// --- TxDbf: construction and properties ------------------------------------------------------------

TxDbf::TxDbf(TComponent* AOwner) : TDataSet(AOwner) {
  DbfGlobals();
  SetBookmarkSize(4);
  FIndexDefs = new TDbfIndexDefs(this);
  FMasterLink = new TDbfMasterLink(this);
  FMasterLink->OnMasterChange = MakeMethod<&TxDbf::MasterChanged>(this);
  FMasterLink->OnMasterDisable = MakeMethod<&TxDbf::MasterDisabled>(this);
  SetFilePath("");
}

void TxDbf::BeforeDestruction() {
  try {
    SetActive(false);
  } catch (...) {
  }
  inherited::BeforeDestruction();
  for (Integer i = FIndexDefs->Count() - 1; i >= 0; --i) FIndexDefs->Items(i)->Free();
  FreeAndNil(FIndexDefs);
  FreeAndNil(FMasterLink);
  if (FOwnedStream) FreeAndNil(FOwnedStream);
}

void TxDbf::Publish(TPublisher& P) {
  P.UnitName("xdbf");
  P.Property("DateTimeHandling", &TxDbf::DateTimeHandling, &TxDbf::SetDateTimeHandling).Default(dtBDETimeStamp);
  P.Property("Exclusive", &TxDbf::Exclusive, &TxDbf::SetExclusive).Default(false);
  P.Property("FilePath", &TxDbf::FilePath, &TxDbf::SetFilePath);
  P.Property("FilePathFull", &TxDbf::FilePathFull, &TxDbf::SetFilePathFull).Stored(false);
  P.Property("Indexes", &TxDbf::IndexDefs, &TxDbf::SetIndexDefs).Stored(false);
  P.Property("IndexDefs", &TxDbf::IndexDefs, &TxDbf::SetIndexDefs);
  P.Property("IndexFieldNames", &TxDbf::IndexFieldNames, &TxDbf::SetIndexFieldNames).Stored(false);
  P.Property("IndexName", &TxDbf::IndexName, &TxDbf::SetIndexName);
  P.Property("MasterFields", &TxDbf::MasterFields, &TxDbf::SetMasterFields);
  P.Property("MasterSource", &TxDbf::MasterSource, &TxDbf::SetMasterSource);
  P.Property("OpenMode", &TxDbf::OpenMode, &TxDbf::SetOpenMode).Default(omNormal);
  P.Property("ReadOnly", &TxDbf::ReadOnly, &TxDbf::SetReadOnly).Default(false);
  P.Property("ShowDeleted", &TxDbf::ShowDeleted, &TxDbf::SetShowDeleted).Default(false);
  P.Property("Storage", &TxDbf::Storage, &TxDbf::SetStorage).Default(stoFile);
  P.Property("StoreDefs", &TxDbf::StoreDefs, &TxDbf::SetStoreDefs).Default(false);
  P.Property("TableName", &TxDbf::TableName, &TxDbf::SetTableName);
  P.Property("TableLevel", &TxDbf::TableLevel, &TxDbf::SetTableLevel);
  P.Property("Version", &TxDbf::Version, &TxDbf::SetVersion).Stored(false);
  P.Field("BeforeAutoCreate", &TxDbf::BeforeAutoCreate);
  P.Field("OnCompareRecord", &TxDbf::OnCompareRecord);
  P.Field("OnLanguageWarning", &TxDbf::OnLanguageWarning);
  P.Field("OnLocaleError", &TxDbf::OnLocaleError);
  P.Field("OnIndexMissing", &TxDbf::OnIndexMissing);
  P.Field("OnCopyDateTimeAsString", &TxDbf::OnCopyDateTimeAsString);
  P.Field("OnTranslate", &TxDbf::OnTranslate);
  PublishCommon(P);
  P.Property("FieldDefs", &TDataSet::FieldDefs, &TDataSet::SetFieldDefs).Stored(&TxDbf::FieldDefsStored);
}

bool TxDbf::FieldDefsStored() const { return FStoreDefs && FieldDefs()->Count() > 0; }

void TxDbf::SetFilePath(const AnsiString& AValue) {
  CheckInactive();
  FFilePath = AValue.empty() ? AnsiString() : WithTrailingSlash(AValue);
  FFilePathFull = IsAbsolutePath(FFilePath) ? FFilePath : ResolveFolder(DbfBasePath(), FFilePath);
}

void TxDbf::SetTableName(const AnsiString& AValue) {
  FTableName = ExtractFileNamePart(AValue);
  const AnsiString folder = ExtractFilePathPart(AValue);
  if (!folder.empty()) SetFilePath(folder);
}

void TxDbf::SetTableLevel(Integer AValue) {
  if (AValue == FTableLevel || (AValue != 3 && AValue != 4 && AValue != 7 && AValue != 25)) return;
  CheckInactive();
  FTableLevel = AValue;
}

void TxDbf::SetLanguageID(Byte AValue) {
  CheckInactive();
  FLanguageID = AValue;
}

void TxDbf::SetIndexDefs(TDbfIndexDefs* AValue) {
  if (AValue && AValue != FIndexDefs) FIndexDefs->Assign(AValue);
}

void TxDbf::SetMasterSource(TDataSource* AValue) { FMasterLink->SetDataSource(AValue); }

void TxDbf::SetShowDeleted(bool AValue) {
  if (AValue == FShowDeleted) return;
  FShowDeleted = AValue;
  if (Active()) RefreshRecords();
}

// --- Opening, creating and closing -----------------------------------------------------------------

void TxDbf::InitDbfFile(TPagedFileMode AMode) {
  FDbfFile = new TDbfFile();
  if (FStorage == stoFile) {
    FDbfFile->SetFileName(FFilePathFull + FTableName);
    FDbfFile->SetMode(AMode);
  } else {
    if (!FUserStream) {
      FOwnedStream = new TMemoryStream();
      FUserStream = FOwnedStream;
    }
    FDbfFile->SetStream(FUserStream);
    const bool create = AMode == pmExclusiveCreate || AMode == pmSharedCreate || AMode == pmMemoryCreate;
    FDbfFile->SetMode(create ? pmMemoryCreate : pmMemoryOpen);
  }
  FDbfFile->SetCreateIfMissing(false);
  FDbfFile->DateTimeHandling = FDateTimeHandling;
  FDbfFile->OnLocaleError = OnLocaleError;
  FDbfFile->OnIndexMissing = OnIndexMissing;
}

void TxDbf::FreeCursor() {
  if (FCursor) FreeAndNil(FCursor);
}

void TxDbf::InternalOpen() {
  if (FDbfFile) FreeAndNil(FDbfFile);
  bool autoCreate;
  if (FStorage == stoFile)
    autoCreate = !FileExistsAt(FFilePathFull + FTableName) && (FOpenMode == omAutoCreate || FOpenMode == omTemporary);
  else
    autoCreate = FUserStream == nullptr;
  if (autoCreate) {
    bool doCreate = true;
    if (BeforeAutoCreate) BeforeAutoCreate(this, doCreate);
    if (!doCreate) return;
    CreateTable();
  }
  const TPagedFileMode mode = FReadOnly ? pmReadOnly : FExclusive ? pmExclusiveOpen : pmSharedOpen;
  try {
    InitDbfFile(mode);
    FDbfFile->Open();
    FTableLevel = DbfLevelNumber(FDbfFile->DbfVersion);
    FLanguageID = FDbfFile->FileLangId;
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    for (Integer i = 0; i < FieldCount(); ++i) {
      TField* field = Fields()->Fields(i);
      if (auto* s = dynamic_cast<TStringField*>(field)) s->SetTransliterate(true);
      // Memo text is the table's too (the platform's memo fields do not
      // transliterate by themselves).
      if (field->DataType() == ftMemo) static_cast<TBlobField*>(field)->SetTransliterate(true);
      if (auto* f = dynamic_cast<TFloatField*>(field); f && f->Precision() > 0)
        f->SetDisplayFormat("0." + AnsiString(static_cast<std::size_t>(f->Precision()), '0'));
    }
    BindFields(true);
    FBlobStreams.assign(static_cast<std::size_t>(FieldDefs()->Count()), nullptr);
    FTranslationMode = DetermineTranslationMode();
    if (FTranslationMode == tmNoneAvailable) {
      TDbfLanguageAction action = laReadOnly;
      if (OnLanguageWarning) OnLanguageWarning(this, action);
      Integer codePage = FDbfFile->UseCodePage;
      switch (action) {
        case laForceOEM:
          codePage = kOemCodePage;
          FTranslationMode = tmSimple;
          break;
        case laForceANSI:
          codePage = PlatformCodePage;
          FTranslationMode = tmNoneNeeded;
          break;
        case laDefault: codePage = DbfGlobals().DefaultOpenCodePage; break;
        default: break;
      }
      FDbfFile->UseCodePage = codePage;
      for (Integer i = 0; i < FDbfFile->IndexFileCount(); ++i) FDbfFile->IndexFile(i)->CodePage = codePage;
      if (action == laDefault) FTranslationMode = DetermineTranslationMode();
    }
    FTempBuffer = AllocRecordBuffer();
    for (Integer i = 0; i < FIndexDefs->Count(); ++i) {
      TDbfIndexDef* def = FIndexDefs->Items(i);
      FDbfFile->OpenIndex(ParseIndexName(def->IndexFile()), def->SortField(), false, def->Options());
    }
    // A filter naming a field the table lacks fails the open: a dataset
    // that silently shows every record invites changes to all of them.
    ParseFilter(Filter());
    SetIndexName(FIndexName);
    FCursor->First();
  } catch (...) {
    FreeBlobStreams();
    if (FTempBuffer) FreeRecordBuffer(FTempBuffer);
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    if (FParser) FreeAndNil(FParser);
    FreeCursor();
    FIndexFile = nullptr;
    if (FDbfFile) FreeAndNil(FDbfFile);
    throw;
  }
}

void TxDbf::InternalClose() {
  for (Integer i = FIndexDefs->Count() - 1; i >= 0; --i)
    if (FIndexDefs->Items(i)->Temporary) FIndexDefs->Items(i)->Free();
  FreeBlobStreams();
  if (FTempBuffer) FreeRecordBuffer(FTempBuffer);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  if (FParser) FreeAndNil(FParser);
  FreeCursor();
  FIndexFile = nullptr;
  FEditingRecNo = -1;
  if (FDbfFile) FreeAndNil(FDbfFile);
}

void TxDbf::InternalInitFieldDefs() {
  const bool temporary = FDbfFile == nullptr;
  if (temporary) {
    InitDbfFile(pmReadOnly);
    try {
      FDbfFile->Open();
    } catch (...) {
      FreeAndNil(FDbfFile);
      throw;
    }
  }
  TAtScopeEnd done([&] {
    if (temporary) FreeAndNil(FDbfFile);
  });
  {
    FieldDefs()->Clear();
    TDbfFieldDefs* defs = FDbfFile->FieldDefs();
    for (Integer i = 0; i < defs->Count(); ++i) {
      TDbfFieldDef* def = defs->Items(i);
      AnsiString name = def->FieldName();
      if (FieldDefs()->IndexOf(name) >= 0) {
        Integer n = 2;
        while (FieldDefs()->IndexOf(def->FieldName() + IntToStr(n)) >= 0) ++n;
        name = def->FieldName() + IntToStr(n);
        def->SetFieldName(name);
      }
      const TFieldType type = def->FieldType();
      // A BCD field's size is its count of decimals (a currency "Y" field:
      // 4), not the 8 bytes the table gives the value.
      const Integer size = type == ftString || type == ftBytes ? def->Size() : type == ftBCD ? def->Precision() : 0;
      TFieldDef* fieldDef = FieldDefs()->Add(name, type, size, false);
      if (type == ftFloat) fieldDef->SetPrecision(def->Precision());
    }
    if (TIndexFile* mdx = FDbfFile->MdxFile()) {
      TOwned<TStringList> tags(new TStringList());
      mdx->GetTagNames(tags.get());
      for (Integer i = 0; i < tags->Count(); ++i)
        if (!FIndexDefs->GetIndexByName(tags->Strings(i))) mdx->GetIndexInfo(tags->Strings(i), FIndexDefs->Add());
    }
  }
}

void TxDbf::UpdateIndexDefs() { FieldDefs()->Update(); }

void TxDbf::CreateTableEx(TDbfFieldDefs* ADbfFieldDefs) {
  CheckInactive();
  TOwned<TDbfFieldDefs> temporary;
  TDbfFieldDefs* defs = ADbfFieldDefs;
  if (!defs) {
    temporary.reset(new TDbfFieldDefs(nullptr));
    defs = temporary.get();
    defs->DbfVersion = LevelCode(FTableLevel);
    for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
      TFieldDef* fieldDef = FieldDefs()->Items(i);
      TDbfFieldDef* def = defs->AddFieldDef();
      def->SetFieldName(fieldDef->Name());
      def->SetFieldType(fieldDef->DataType());
      if (fieldDef->Size() > 0) {
        def->SetSize(fieldDef->Size());
        def->SetPrecision(std::max(fieldDef->Precision(), 0));
      }
    }
  }
  const AnsiString fileName = FFilePathFull + FTableName;
  const bool existed = FStorage == stoFile && FileExistsAt(fileName);
  bool opened = false;
  try {
    InitDbfFile(pmExclusiveCreate);
    FDbfFile->CopyDateTimeAsString = FInCopyFrom && FCopyDateTimeAsString;
    FDbfFile->DbfVersion = LevelCode(FTableLevel);
    FDbfFile->FileLangId = FLanguageID;
    FDbfFile->Open();
    opened = true;
    FDbfFile->FinishCreate(defs, 512);
    if (FStorage == stoMemory) FUserStream = FDbfFile->Stream();
    for (Integer i = 0; i < FIndexDefs->Count(); ++i) {
      TDbfIndexDef* def = FIndexDefs->Items(i);
      FDbfFile->OpenIndex(ParseIndexName(def->IndexFile()), def->SortField(), true, def->Options());
    }
  } catch (...) {
    if (FDbfFile) FreeAndNil(FDbfFile);
    // Only a file this call made (or emptied) goes; when opening an existing
    // file failed (another process holds it) the file is left alone.
    if (FStorage == stoFile && (!existed || opened)) std::remove(fileName.c_str());
    throw;
  }
  FreeAndNil(FDbfFile);
}

void TxDbf::CheckDbfFieldDefs(TDbfFieldDefs* ADbfFieldDefs) {
  if (!ADbfFieldDefs || (FTableLevel != 3 && FTableLevel != 4)) return;
  for (Integer i = 0; i < ADbfFieldDefs->Count(); ++i) {
    TDbfFieldDef* def = ADbfFieldDefs->Items(i);
    const char type = def->NativeFieldType();
    if (type == '\0' || !std::strchr("CDFLMN", type))
      RaiseNew<EDbfError>(Format(DbfMsg::SInvalidFieldType, {GetCharName(type), def->FieldName()}));
  }
}

void TxDbf::RestructureTable(TDbfFieldDefs* ADbfFieldDefs, bool APack) {
  CheckInactive();
  CheckDbfFieldDefs(ADbfFieldDefs);
  InitDbfFile(pmExclusiveOpen);
  TAtScopeEnd done([this] { FreeAndNil(FDbfFile); });
  FDbfFile->Open();
  FDbfFile->RestructureTable(ADbfFieldDefs, APack);
}

void TxDbf::PackTable() {
  CheckBrowseMode();
  FDbfFile->RequireExclusive();
  const AnsiString saved = FIndexName;
  SetIndexName("");
  TAtScopeEnd back([&] { SetIndexName(saved); });
  FDbfFile->RestructureTable(nullptr, true);
}

void TxDbf::EmptyTable() {
  CheckActive();
  FDbfFile->Zap();
  // The records shown are gone: the dataset shows the empty table.
  FCursor->First();
  CursorPosChanged();
  ReReadRecords();
}

void TxDbf::CopyFrom(TDataSet* ADataSet, const AnsiString& AFileName, bool ADateTimeAsString, Integer ALevel) {
  FInCopyFrom = true;
  TAtScopeEnd done([this] { FInCopyFrom = false; });
  TOwned<TDbfFieldDefs> physical(new TDbfFieldDefs(nullptr));
  TOwned<TDbfFieldDefs> target(new TDbfFieldDefs(nullptr));
  Close();
  SetFilePath(ExtractFilePathPart(AFileName));
  FTableName = ExtractFileNamePart(AFileName);
  FCopyDateTimeAsString = ADateTimeAsString;
  SetTableLevel(ALevel);
  target->DbfVersion = LevelCode(FTableLevel);
  if (!ADataSet->Active()) ADataSet->Open();
  ADataSet->FieldDefs()->Update();
  if (auto* source = dynamic_cast<TxDbf*>(ADataSet)) {
    physical->Assign(source->DbfFieldDefs());
    FIndexDefs->Assign(source->IndexDefs());
  } else {
    physical->DbfVersion = target->DbfVersion;
    for (Integer i = 0; i < ADataSet->FieldDefs()->Count(); ++i) {
      TFieldDef* def = ADataSet->FieldDefs()->Items(i);
      physical->AddFieldDef()->AssignFieldDefValues(def->Name(), def->DataType(), def->Size(),
                                                    std::max(def->Precision(), 0), def->Required());
    }
    FIndexDefs->Clear();
  }
  for (Integer i = 0; i < ADataSet->FieldCount(); ++i) {
    TField* field = ADataSet->Fields()->Fields(i);
    TDbfFieldDef* def = target->AddFieldDef();
    def->SetFieldName(field->Name().empty() ? field->FieldName() : field->Name());
    def->SetFieldType(field->DataType());
    def->SetRequired(field->Required());
    if (field->FieldNo() >= 1 && field->FieldNo() <= physical->Count()) {
      TDbfFieldDef* source = physical->Items(field->FieldNo() - 1);
      def->SetSize(source->Size());
      def->SetPrecision(source->Precision());
    }
  }
  CreateTableEx(target.get());
  Open();
  ADataSet->First();
  while (!ADataSet->Eof()) {
    Append();
    for (Integer i = 0; i < ADataSet->FieldCount() && i < FieldCount(); ++i) {
      TField* source = ADataSet->Fields()->Fields(i);
      TField* dest = Fields()->Fields(i);
      if (source->IsNull()) continue;
      if (source->Is<TDateTimeField>()) {
        if (ADateTimeAsString) {
          dest->SetAsString(source->AsString());
          if (OnCopyDateTimeAsString) OnCopyDateTimeAsString(this, dest, source);
        } else {
          dest->SetAsDateTime(source->AsDateTime());
        }
      } else {
        dest->Assign(source);
      }
    }
    Post();
    ADataSet->Next();
  }
  Close();
}

bool TxDbf::LockTable(bool AWait) {
  CheckActive();
  return FDbfFile->LockWholeFile(AWait);
}

void TxDbf::UnlockTable() {
  CheckActive();
  FDbfFile->UnlockWholeFile();
}

void TxDbf::TryExclusive() {
  if (Active() && FDbfFile) {
    FDbfFile->TryExclusive();
    FExclusive = !FDbfFile->IsShared();
    FReadOnly = FDbfFile->Mode() == pmReadOnly;
  } else {
    FExclusive = true;
    FReadOnly = false;
  }
}

void TxDbf::EndExclusive() {
  if (Active() && FDbfFile) {
    FDbfFile->EndExclusive();
    FExclusive = !FDbfFile->IsShared();
    FReadOnly = FDbfFile->Mode() == pmReadOnly;
  } else {
    FExclusive = false;
  }
}

void TxDbf::GetFileNames(TStrings* AStrings, TDbfFileNames AFiles) {
  AStrings->Clear();
  if (FDbfFile) {
    if (AFiles.Contains(dfDbf)) AStrings->Add(FDbfFile->FileName());
    if (AFiles.Contains(dfMemo) && FDbfFile->MemoFile()) AStrings->Add(FDbfFile->MemoFile()->FileName());
    if (AFiles.Contains(dfIndex))
      for (Integer i = 0; i < FDbfFile->IndexFileCount(); ++i) AStrings->Add(FDbfFile->IndexFile(i)->FileName());
  } else {
    AStrings->Add(FFilePathFull + FTableName);
  }
}

Integer TxDbf::ExactRecordCount() {
  if (!FCursor) return 0;
  const Integer saved = FCursor->GetSequentialRecNo();
  TAtScopeEnd back([&] { FCursor->SetSequentialRecNo(saved); });
  FCursor->First();
  Integer count = 0;
  while (GetRecord(FTempBuffer, gmNext, false) == grOK) ++count;
  return count;
}

// --- Text translation ---------------------------------------------------------------------------

TDbfTranslationMode TxDbf::DetermineTranslationMode() {
  const Integer codePage = FDbfFile->UseCodePage;
  if (codePage == 866 || codePage == 1251) return tmAdvanced;
  if (codePage == PlatformCodePage) return tmNoneNeeded;
  if (kOemCodePage != 0 && codePage == kOemCodePage) return tmSimple;
  if (DbfGlobals().CodePageInstalled(codePage)) return tmAdvanced;
  return tmNoneAvailable;
}

Integer TxDbf::TranslateText(const char* ASrc, char* ADest, Integer ADestCapacity, bool AToOem) {
  if (!ASrc || !ADest) return 0;
  if (OnTranslate) {
    const Integer result = OnTranslate(this, ASrc, ADest, AToOem);
    return result == -1 ? static_cast<Integer>(std::strlen(ADest)) : result;
  }
  return TranslateBytes(ASrc, static_cast<Integer>(std::strlen(ASrc)), ADest, ADestCapacity, AToOem);
}

Integer TxDbf::TranslateBytes(const char* ASrc, Integer ALength, char* ADest, Integer ADestCapacity, bool AToOem) {
  if (!ASrc || !ADest || ADestCapacity <= 0) return 0;
  // The source is copied first: the destination may be the source.
  const std::string source(ASrc, static_cast<std::size_t>(std::max(ALength, 0)));
  const Integer codePage = FDbfFile ? FDbfFile->UseCodePage : 0;
  return RecodeTableTextLen(codePage, source.data(), ADest, ADestCapacity, AToOem,
                            static_cast<Integer>(source.size()));
}

bool TxDbf::GetCanModify() {
  if (FReadOnly || ComponentState().Contains(csDesigning)) return false;
  return FTranslationMode != tmNoneAvailable;
}

// --- Record buffers ---------------------------------------------------------------------------------

TRecordBuffer TxDbf::AllocRecordBuffer() {
  const auto size = static_cast<std::size_t>(kImage + GetRecordSize() + CalcFieldsSize() + kBufferTail);
  return new Byte[size]();
}

void TxDbf::FreeRecordBuffer(TRecordBuffer& ABuffer) {
  delete[] ABuffer;
  ABuffer = nullptr;
}

void TxDbf::GetBookmarkData(TRecordBuffer ABuffer, void* AData) { std::memcpy(AData, ABuffer + kBookmarkData, 4); }

void TxDbf::SetBookmarkData(TRecordBuffer ABuffer, const void* AData) {
  std::memcpy(ABuffer + kBookmarkData, AData, 4);
}

TBookmarkFlag TxDbf::GetBookmarkFlag(TRecordBuffer ABuffer) {
  return static_cast<TBookmarkFlag>(GetInt(ABuffer + kBookmarkFlag));
}

void TxDbf::SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue) { PutInt(ABuffer + kBookmarkFlag, AValue); }

Word TxDbf::GetRecordSize() { return FDbfFile ? static_cast<Word>(FDbfFile->RecordSize()) : 0; }

void TxDbf::ClearCalcFields(TRecordBuffer ABuffer) {
  if (CalcFieldsSize() > 0)
    std::memset(ABuffer + kImage + GetRecordSize(), 0, static_cast<std::size_t>(CalcFieldsSize()));
}

TRecordBuffer TxDbf::GetActiveRecordBuffer() { return TDataSet::GetActiveRecordBuffer(); }

Byte* TxDbf::GetCurrentBuffer() {
  TRecordBuffer buffer = GetActiveRecordBuffer();
  return buffer ? buffer + kImage : nullptr;
}

// --- Reading records -----------------------------------------------------------------------------------

TGetResult TxDbf::ReadCurrentRecord(TVirtualCursor* ACursor, TRecordBuffer ABuffer, bool& AAcceptable) {
  AAcceptable = false;
  const Integer recNo = ACursor->GetPhysicalRecNo();
  Byte* image = ABuffer + kImage;
  if (recNo <= 0 || !FDbfFile->HasPage(recNo) || FDbfFile->ReadRecord(recNo, image) < FDbfFile->RecordSize())
    return grError;
  AAcceptable = FShowDeleted || image[0] != '*';
  return grOK;
}

TGetResult TxDbf::GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool) {
  if (!FCursor) return grEOF;
  TGetResult result;
  bool acceptable = false;
  do {
    result = grOK;
    switch (AGetMode) {
      case gmNext:
        if (!FCursor->Next()) result = grEOF;
        break;
      case gmPrior:
        if (!FCursor->Prev()) result = grBOF;
        break;
      case gmCurrent: break;
    }
    if (result == grOK) {
      result = ReadCurrentRecord(FCursor, ABuffer, acceptable);
      if (result == grOK && acceptable) {
        PutInt(ABuffer + kBookmarkData, FCursor->GetPhysicalRecNo());
        PutInt(ABuffer + kBookmarkFlag, bfCurrent);
        PutInt(ABuffer + kSequentialRecNo, FCursor->GetSequentialRecNo());
        GetCalcFields(ABuffer);
        if (Filtered() || FFindRecordFilter) acceptable = DoFilter(ABuffer);
      }
      if (result == grOK && AGetMode == gmCurrent && !acceptable) result = grError;
    }
  } while (result == grOK && !acceptable);
  if (result != grOK) PutInt(ABuffer + kBookmarkData, -1);
  return result;
}

bool TxDbf::DoFilter(TRecordBuffer ABuffer) {
  TTempState state(this, dsFilter, FFilterBuffer, ABuffer);
  bool accept = true;
  if (FParser && !Filter().empty()) {
    FParser->SetRecNo(GetInt(ABuffer + kBookmarkData));
    accept = *FParser->EvaluateRecord(ABuffer + kImage) != 0;
  }
  if (accept && OnFilterRecord) OnFilterRecord(this, accept);
  return accept;
}

void TxDbf::ParseFilter(const AnsiString& AText) {
  if (AText.empty() || !FDbfFile) return;
  // A text of blanks filters nothing.
  if (AText.find_first_not_of(" \t\r\n") == AnsiString::npos) {
    if (FParser) FParser->Free();
    FParser = nullptr;
    return;
  }
  auto* parser = new TDbfParser(FDbfFile);
  TFreeGuard parserGuard(parser);
  parser->SetForFilter(true);
  parser->SetTextMode(txTrimmed);
  parser->SetIgnoreCase(FilterOptions().Contains(foCaseInsensitive));
  parser->SetWildcardMatch(!FilterOptions().Contains(foNoPartialCompare));
  parser->SetExpression(AText);
  parser->CheckCondition(AText);
  parserGuard.Release();
  if (FParser) FParser->Free();
  FParser = parser;
}

void TxDbf::RefreshRecords() {
  if (Active() && FCursor) Refresh();
}

void TxDbf::ReReadRecords() {
  if (Active() && State() == dsBrowse) Resync(TResyncMode{});
}

void TxDbf::SetFiltered(bool AValue) {
  if (AValue == Filtered()) return;
  TDataSet::SetFiltered(AValue);
  if (FCursor) RefreshRecords();
}

void TxDbf::SetFilterText(const AnsiString& AValue) {
  if (AValue == Filter()) return;
  ParseFilter(AValue);
  TDataSet::SetFilterText(AValue);
  if (Active() && Filtered()) RefreshRecords();
}

void TxDbf::SetFilterOptions(TFilterOptions AValue) {
  if (AValue == FilterOptions()) return;
  TDataSet::SetFilterOptions(AValue);
  if (FParser) {
    FParser->SetIgnoreCase(AValue.Contains(foCaseInsensitive));
    FParser->SetWildcardMatch(!AValue.Contains(foNoPartialCompare));
  }
  if (Active() && Filtered()) RefreshRecords();
}

Integer TxDbf::GetRecordCount() { return FCursor ? FCursor->GetSequentialRecordCount() : 0; }

Integer TxDbf::GetRecNo() {
  if (!FCursor) return 0;
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  return buffer ? GetInt(buffer + kSequentialRecNo) : 0;
}

void TxDbf::SetRecNo(Integer AValue) {
  CheckBrowseMode();
  if (AValue == GetRecNo()) return;
  MoveCursor([&] { FCursor->SetSequentialRecNo(AValue); });
}

void TxDbf::MoveCursor(const std::function<void()>& AMove) {
  DoBeforeScroll();
  AMove();
  CursorPosChanged();
  Resync(TResyncMode{});
  DoAfterScroll();
}

Integer TxDbf::PhysicalRecNo() {
  if (!FCursor || State() == dsInsert) return -1;
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  return buffer ? GetInt(buffer + kBookmarkData) : -1;
}

void TxDbf::SetPhysicalRecNo(Integer AValue) {
  CheckBrowseMode();
  MoveCursor([&] { FCursor->SetPhysicalRecNo(AValue); });
}

void TxDbf::InternalFirst() { FCursor->First(); }

void TxDbf::InternalLast() { FCursor->Last(); }

void TxDbf::InternalGotoBookmark(const void* ABookmark) {
  Integer recNo;
  std::memcpy(&recNo, ABookmark, 4);
  if (recNo == 0) {
    First();
  } else if (recNo == std::numeric_limits<Integer>::max()) {
    Last();
  } else if (FCursor->GetPhysicalRecNo() != recNo) {
    FCursor->SetPhysicalRecNo(recNo);
  }
}

void TxDbf::InternalSetToRecord(TRecordBuffer ABuffer) {
  if (GetBookmarkFlag(ABuffer) != bfInserted) FCursor->SetPhysicalRecNo(GetInt(ABuffer + kBookmarkData));
}

Integer TxDbf::CompareBookmarks(const TBookmark& A, const TBookmark& B) {
  return CompareNumberBookmarks(A, B, true);
}

bool TxDbf::BookmarkValid(const TBookmark& ABookmark) {
  if (!FDbfFile || !FTempBuffer || ABookmark.size() < 4) return false;
  const Integer recNo = GetInt(ABookmark.data());
  if (recNo <= 0 || !FDbfFile->HasPage(recNo)) return false;
  // A record deleted since is no place to go back to unless deleted records
  // show.
  Byte* image = FTempBuffer + kImage;
  return FDbfFile->ReadRecord(recNo, image) >= FDbfFile->RecordSize() && (FShowDeleted || image[0] != '*');
}

void TxDbf::Resync(TResyncMode AMode) {
  const bool posted = FPosting;
  FPosting = false;
  if (!posted) {
    TDataSet::Resync(AMode);
    return;
  }
  if (FDisableResyncOnPost) return;
  // The post is done when its record is written: what reading the records
  // again meets is no failure of the post, which a caller would repeat.
  // The window is left empty then, and the next move reads it.
  try {
    TDataSet::Resync(AMode);
  } catch (...) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
  }
}

// --- Editing ---------------------------------------------------------------------------------------------

void TxDbf::InternalInitRecord(TRecordBuffer ABuffer) {
  std::memset(ABuffer, 0, kImage);
  FDbfFile->InitRecord(ABuffer + kImage);
}

void TxDbf::InternalAddRecord(TRecordBuffer ABuffer, bool) {
  AppendImage(ABuffer + kImage);
}

void TxDbf::AppendImage(Byte* AImage) {
  const Integer recNo = FDbfFile->Insert(AImage);
  FPosting = true;
  // The record is written: a cursor that cannot go to it (its index
  // damaged meanwhile) is left to the re-reading after the post.
  try {
    if (recNo > 0) FCursor->SetPhysicalRecNo(recNo);
  } catch (...) {
  }
}

void TxDbf::InternalEdit() {
  FEditingRecNo = FCursor->GetPhysicalRecNo();
  CancelBlobStreams();
  try {
    FDbfFile->LockRecordForEdit(FEditingRecNo, ActiveBuffer() + kImage);
  } catch (...) {
    FEditingRecNo = -1;
    throw;
  }
}

void TxDbf::InternalPost() {
  TDataSet::InternalPost();
  PostRecord();
}

void TxDbf::PostRecord() {
  CommitBlobStreams();
  Byte* image = ActiveBuffer() + kImage;
  if (State() == dsEdit) {
    FDbfFile->WriteEditedRecord(FEditingRecNo, image);
    FEditingRecNo = -1;
    FPosting = true;
  } else {
    AppendImage(image);
  }
}

void TxDbf::InternalCancel() {
  CancelBlobStreams();
  if (FEditingRecNo >= 0) {
    FDbfFile->CancelEdit(FEditingRecNo);
    FEditingRecNo = -1;
  }
}

void TxDbf::InternalDelete() {
  InternalEdit();
  SetState(dsEdit);
  Byte* image = ActiveBuffer() + kImage;
  image[0] = '*';
  FDbfFile->RecordDeleted(FEditingRecNo, image);
  PostRecord();
}

bool TxDbf::IsDeleted() {
  const Byte* image = GetCurrentBuffer();
  return !image || image[0] == '*';
}

void TxDbf::Undelete() {
  if (State() != dsEdit) Edit();
  Byte* image = GetCurrentBuffer();
  if (!image || image[0] != '*') return;
  FDbfFile->RecordRecalled(FEditingRecNo, image);
  image[0] = ' ';
  FDbfFile->WriteRecord(FEditingRecNo, image);
  FDbfFile->CheckWriteErrors();
  // The edit goes on from the recalled record (its keys are in place).
  FDbfFile->LockRecordForEdit(FEditingRecNo, image);
}

// --- Field values -----------------------------------------------------------------------------------------

bool TxDbf::GetFieldData(TField* AField, void* ABuffer) { return GetFieldData(AField, ABuffer, true); }

bool TxDbf::GetFieldData(TField* AField, void* ABuffer, bool ANativeFormat) {
  Byte* image = GetCurrentBuffer();
  if (!image) return false;
  if (AField->FieldNo() > 0) {
    Integer capacity = 0;
    if (ABuffer) {
      capacity = AField->DataSize();
      if (!IsLocateTextType(AField->DataType()) && AField->DataType() != ftBytes && AField->DataType() != ftVarBytes)
        capacity = std::max(capacity, 8);
    }
    return FDbfFile->GetFieldData(AField->FieldNo() - 1, AField->DataType(), image, ABuffer, capacity, ANativeFormat);
  }
  return GetCalcFieldData(AField, image + GetRecordSize(), ABuffer);
}

void TxDbf::SetFieldData(TField* AField, const void* ABuffer) { SetFieldData(AField, ABuffer, true); }

void TxDbf::SetFieldData(TField* AField, const void* ABuffer, bool ANativeFormat) {
  Byte* image = GetCurrentBuffer();
  if (!image) return;
  const TDataSetState state = State();
  if (AField->FieldNo() < 0) {
    SetCalcFieldData(AField, image + GetRecordSize(), ABuffer);
  } else if (AField->FieldNo() > 0) {
    const void* value = ABuffer;
    bool native = ANativeFormat;
    std::array<Byte, 16> converted{};
    if (state == dsEdit || state == dsInsert || state == dsNewValue) {
      // The validation event reads the value in the record's own form.
      if (ABuffer && !ANativeFormat && IsDateType(AField->DataType())) {
        DataConvert(AField, ABuffer, converted.data(), true);
        value = converted.data();
        native = true;
      }
      AField->Validate(value);
    }
    FDbfFile->SetFieldData(AField->FieldNo() - 1, AField->DataType(), value, image, native);
  }
  NotifyFieldChange(AField);
}

void TxDbf::DataConvert(TField* AField, const void* ASource, void* ADest, bool AToNative) {
  if (AField->DataType() == ftDateTime) {
    std::memcpy(ADest, ASource, sizeof(TDateTime));
    return;
  }
  TDataSet::DataConvert(AField, ASource, ADest, AToNative);
}

// --- Finding, locating and looking up ---------------------------------------------------------------------

bool TxDbf::FindRecord(bool ARestart, bool AGoForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  bool found = false;
  UpdateCursorPos();
  CursorPosChanged();
  if (!FCursor) return false;
  const Integer saved = FCursor->GetSequentialRecNo();
  {
    FFindRecordFilter = true;
    TAtScopeEnd done([this] { FFindRecordFilter = false; });
    if (AGoForward) {
      if (ARestart) FCursor->First();
      found = GetRecord(FTempBuffer, gmNext, false) == grOK;
    } else {
      if (ARestart) FCursor->Last();
      found = GetRecord(FTempBuffer, gmPrior, false) == grOK;
    }
  }
  if (found) {
    CursorPosChanged();
    Resync(TResyncMode{});
    DoAfterScroll();
  } else {
    FCursor->SetSequentialRecNo(saved);
  }
  SetFound(found);
  return found;
}

bool TxDbf::Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  if (!FCursor) {
    CheckActive();
    return false;
  }
  DoBeforeScroll();
  const Integer saved = FCursor->GetSequentialRecNo();
  FLocateRecNo = -1;
  bool found;
  try {
    found = LocateRecord(AKeyFields, AKeyValues, AOptions);
  } catch (...) {
    FCursor->SetSequentialRecNo(saved);
    CursorPosChanged();
    throw;
  }
  CursorPosChanged();
  if (!found) {
    FCursor->SetSequentialRecNo(saved);
    return false;
  }
  if (FLocateRecNo != -1) FCursor->SetPhysicalRecNo(FLocateRecNo);
  Resync(TResyncMode{});
  DoAfterScroll();
  return true;
}

void TxDbf::ReadSortField(AnsiString& AFieldName, bool& ADescending) {
  if (IndexName().empty()) return;
  TDbfIndexDefs* defs = IndexDefs();
  for (Integer i = 0; i < defs->Count(); ++i) {
    TDbfIndexDef* def = defs->Items(i);
    if (def->IndexFile() == IndexName()) {
      AFieldName = def->SortField();
      ADescending = def->Options().Contains(ixDescending);
      return;
    }
  }
}

TSortMark TxDbf::SortByColumn(const AnsiString& AFieldName, bool ASecondLine, bool) {
  if (ASecondLine) {
    SetIndexName(AFieldName);
    return smAscending;
  }
  if (!IndexDefs()->GetIndexByField(AFieldName)) AddIndex(AFieldName, AFieldName, {ixCaseInsensitive});
  SetIndexFieldNames(AFieldName);
  return IndexName().empty() ? smUnchanged : smAscending;
}

Variant TxDbf::Lookup(const AnsiString& AKeyFields, const Variant& AKeyValues, const AnsiString& AResultFields) {
  if (!FCursor || AKeyValues.IsNull()) return Variant::Null();
  // The cursor goes back where it was in every case.
  const Integer saved = FCursor->GetSequentialRecNo();
  TAtScopeEnd back([&] { FCursor->SetSequentialRecNo(saved); });
  FLocateRecNo = -1;
  if (!LocateRecord(AKeyFields, AKeyValues, TLocateOptions{})) return Variant::Null();
  TRecordBuffer buffer = FFilterBuffer;
  GetCalcFields(buffer);
  TTempState state(this, dsCalcFields, FCalcBuffer, buffer);
  if (!SameKeyValue(FieldValues(AKeyFields), AKeyValues)) return Variant::Null();
  return FieldValues(AResultFields);
}

bool TxDbf::LocateRecord(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  // An index serves a search whose case rule is its own: a case-insensitive
  // tag (UPPER of the field) a search ignoring case, any other tag on the
  // field an exact one; else the search scans.
  const bool ignoreCase = AOptions.Contains(loCaseInsensitive);
  auto* active = dynamic_cast<TIndexCursor*>(FCursor);
  if (active) {
    const AnsiString expression = active->IndexFile()->GetExpression();
    const AnsiString folded = UnwrapCaseInsensitiveKey(expression);
    if (ignoreCase ? !folded.empty() && folded == AKeyFields : expression == AKeyFields)
      return LocateRecordIndex(AKeyValues, AOptions, active);
  }
  if (TDbfIndexDef* def = FIndexDefs->GetIndexByFieldAndCase(AKeyFields, ignoreCase)) {
    const AnsiString name = ParseIndexName(def->IndexFile());
    if (TIndexFile* file = FDbfFile->GetIndexByName(name)) {
      Integer recNo = -1;
      {
        const Integer previous = file->SelectedTag();
        TIndexFile* previousFile = FIndexFile;
        TOwned<TIndexCursor> cursor(new TIndexCursor(file));
        TAtScopeEnd back([&] {
          file->SelectTag(previous);
          FIndexFile = previousFile;
        });
        file->SelectTagByName(name);
        if (!LocateRecordIndex(AKeyValues, AOptions, cursor.get())) return false;
        recNo = cursor->GetPhysicalRecNo();
      }
      // A record the view does not show (the active tag leaves it out or its
      // range excludes it) is no answer: the view is scanned instead.
      if (InView(recNo)) {
        FLocateRecNo = recNo;
        return true;
      }
    }
  }
  return LocateRecordLinear(AKeyFields, AKeyValues, AOptions);
}

bool TxDbf::InView(Integer ARecNo) {
  if (!dynamic_cast<TIndexCursor*>(FCursor)) return true;
  FCursor->SetPhysicalRecNo(ARecNo);
  return FCursor->GetPhysicalRecNo() == ARecNo;
}

bool TxDbf::LocateRecordIndex(const Variant& AKeyValues, TLocateOptions AOptions, TIndexCursor* ACursor) {
  TIndexFile* file = ACursor->IndexFile();
  Variant value = AKeyValues;
  if (value.IsArray()) {
    const Integer lo = VarArrayLowBound(value, 1), hi = VarArrayHighBound(value, 1);
    if (lo != hi) return false;
    value = VarArrayGet(value, {lo});
  }
  if (value.IsNull()) return false;
  TKeyBuffer key{};
  Integer textLength = 0;
  const bool text = ACursor->VariantToKey(value, key.data(), &textLength) == 1;
  const bool partial = AOptions.Contains(loPartialKey);
  if (!file->SearchKey(key.data(), partial ? stGreaterEqual : stEqual)) return false;
  // The key at the position must still match: all of it, or for a partial
  // text key its leading bytes.
  auto matches = [&] {
    TIndexPage* leaf = file->Leaf();
    if (!leaf || leaf->BeforeFirst() || leaf->AfterLast()) return false;
    if (partial && text) return std::memcmp(leaf->EntryKey(), key.data(), static_cast<std::size_t>(textLength)) == 0;
    return MatchKey(file, key.data()) == 0;
  };
  // The records under the key are looked at in turn: deleted ones and those
  // the filter refuses are not found.
  TRecordBuffer buffer = TempBuffer();
  FFilterBuffer = buffer;
  TTempState state(this, dsFilter);
  for (;;) {
    if (!matches()) return false;
    bool acceptable;
    if (ReadCurrentRecord(ACursor, buffer, acceptable) != grOK) return false;
    if (acceptable) {
      GetCalcFields(buffer);
      if (!Filtered() || DoFilter(buffer)) break;
    }
    if (!ACursor->Next()) return false;
  }
  FFilterBuffer = buffer;
  return true;
}

// Text compares as text (Null as empty text), other values for equality.
bool TxDbf::FieldMatches(TField* AField, const Variant& AKey, bool APartial, TLocateOptions AOptions) {
  if (IsLocateTextType(AField->DataType()))
    return LocateTextMatches(AField->AsString(), VarToStr(AKey), APartial, AOptions);
  return LocateKeyMatches(AField, AKey, APartial, AOptions);
}

bool TxDbf::LocateRecordLinear(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  std::vector<TField*> fields;
  GetFieldList(fields, AKeyFields);
  std::vector<Variant> keys;
  if (fields.size() == 1) {
    if (AKeyValues.IsArray()) return false;
    keys.push_back(AKeyValues);
  } else {
    if (fields.empty() || !AKeyValues.IsArray() || VarArrayDimCount(AKeyValues) != 1) return false;
    const Integer lo = VarArrayLowBound(AKeyValues, 1), hi = VarArrayHighBound(AKeyValues, 1);
    if (hi - lo + 1 != static_cast<Integer>(fields.size())) return false;
    for (Integer i = lo; i <= hi; ++i) keys.push_back(VarArrayGet(AKeyValues, {i}));
  }
  TRecordBuffer buffer = TempBuffer();
  FFilterBuffer = buffer;
  TTempState state(this, dsFilter);
  auto scan = [&](TVirtualCursor* ACursor, TIndexFile* ARange) {
    ACursor->First();
    while (ACursor->Next()) {
      bool acceptable;
      if (ReadCurrentRecord(ACursor, buffer, acceptable) != grOK || !acceptable) continue;
      if (ARange && !ARange->InRange(buffer + kImage)) continue;
      GetCalcFields(buffer);
      if (Filtered() && !DoFilter(buffer)) continue;
      bool found = true;
      for (std::size_t i = 0; i < fields.size() && found; ++i)
        found = FieldMatches(fields[i], keys[i], AOptions.Contains(loPartialKey) && i + 1 == fields.size(), AOptions);
      // A record found in physical order counts only where the index shows
      // it (a unique tag keeps one record of a key, a damaged one may miss
      // records): the cursor must be able to stand on it.
      if (found && ARange && !InView(ACursor->GetPhysicalRecNo())) continue;
      if (found) return true;
    }
    return false;
  };
  if (scan(FCursor, nullptr)) return true;
  // Along an index of a shared table another open may move a record's key
  // from ahead of the scan to behind it: the records of the index's range
  // are looked at again in their physical order, where none moves.
  auto* index = dynamic_cast<TIndexCursor*>(FCursor);
  if (!index || !index->IndexFile()->IsShared()) return false;
  TOwned<TDbfCursor> physical(new TDbfCursor(FDbfFile));
  if (!scan(physical.get(), index->IndexFile())) return false;
  FLocateRecNo = physical->GetPhysicalRecNo();
  return true;
}

// --- Indexes -------------------------------------------------------------------------------------------------

AnsiString TxDbf::ParseIndexName(const AnsiString& AName) const {
  if (ExtractFileExtPart(AName).empty()) return AName;
  return ResolveFileName(FFilePathFull, AName);
}

void TxDbf::SetIndexName(const AnsiString& AValue) {
  FIndexName = AValue;
  if (!FDbfFile) return;
  const AnsiString name = ParseIndexName(Trim(AValue));
  FIndexFile = name.empty() ? nullptr : FDbfFile->GetIndexByName(name);
  Integer keep = 1;
  if (FCursor) {
    if (Active()) UpdateCursorPos();
    keep = FCursor->GetPhysicalRecNo();
  }
  FreeCursor();
  if (FIndexFile) {
    FCursor = new TIndexCursor(FIndexFile);
    FIndexFile->SelectTagByName(name);
    CheckMasterRange();
  } else {
    FCursor = new TDbfCursor(FDbfFile);
    FIndexName.clear();
  }
  FCursor->SetPhysicalRecNo(keep);
  ReReadRecords();
}

void TxDbf::ReselectIndex() {
  if (!FIndexFile) return;
  FIndexFile->SelectTagByName(ParseIndexName(Trim(FIndexName)));
  CursorPosChanged();
}

AnsiString TxDbf::IndexFieldNames() const {
  TDbfIndexDef* def = FIndexDefs->GetIndexByName(FIndexName);
  return def ? def->SortField() : AnsiString();
}

void TxDbf::SetIndexFieldNames(const AnsiString& AValue) {
  TDbfIndexDef* def = FIndexDefs->GetIndexByField(AValue);
  SetIndexName(def ? def->IndexFile() : AnsiString());
}

void TxDbf::AddIndex(const AnsiString& AIndexName, const AnsiString& AFields, TIndexOptions AOptions,
                     const AnsiString&) {
  CheckActive();
  FDbfFile->OpenIndex(ParseIndexName(AIndexName), AFields, true, AOptions);
  ReselectIndex();
  InternalInitFieldDefs();
}

void TxDbf::DeleteIndex(const AnsiString& AIndexName) {
  CheckActive();
  const AnsiString name = ParseIndexName(AIndexName);
  if (FIndexFile && AnsiSameText(name, ParseIndexName(Trim(FIndexName)))) SetIndexName("");
  FDbfFile->DeleteIndex(name);
  // Its definition goes too, so that the next open does not build it again.
  for (Integer i = FIndexDefs->Count() - 1; i >= 0; --i)
    if (AnsiSameText(ParseIndexName(FIndexDefs->Items(i)->IndexFile()), name)) FIndexDefs->Items(i)->Free();
  ReselectIndex();
  InternalInitFieldDefs();
}

void TxDbf::OpenIndexFile(const AnsiString& AIndexFile) {
  CheckActive();
  FDbfFile->OpenIndex(ResolveFileName(FFilePathFull, AIndexFile), "", false, TIndexOptions{});
}

void TxDbf::CloseIndexFile(const AnsiString& AIndexName) {
  CheckActive();
  const AnsiString name = ResolveFileName(FFilePathFull, AIndexName);
  if (FIndexFile && FIndexFile == FDbfFile->GetIndexByName(name) && FIndexFile != FDbfFile->MdxFile())
    SetIndexName("");
  FDbfFile->CloseIndex(name);
}

void TxDbf::RepageIndexFile(const AnsiString& AIndexFile) {
  if (!FDbfFile) return;
  FDbfFile->RepageIndex(AIndexFile.empty() ? AnsiString() : ParseIndexName(AIndexFile));
  ReselectIndex();
}

void TxDbf::CompactIndexFile(const AnsiString& AIndexFile) {
  if (!FDbfFile) return;
  FDbfFile->CompactIndex(AIndexFile.empty() ? AnsiString() : ParseIndexName(AIndexFile));
  ReselectIndex();
}

void TxDbf::RegenerateIndexes() {
  CheckBrowseMode();
  FDbfFile->RegenerateIndexes();
  ReselectIndex();
  ReReadRecords();
}

void TxDbf::GetIndexNames(TStrings* AStrings) {
  CheckActive();
  AStrings->Assign(FDbfFile->IndexNames());
}

void TxDbf::GetAllIndexFiles(TStrings* AStrings) {
  CheckActive();
  AStrings->Clear();
  std::vector<AnsiString> names;
  std::error_code error;
  const AnsiString folder = ExtractFilePathPart(FDbfFile->FileName());
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder.c_str(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".NDX") == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const AnsiString& name : names) AStrings->Add(name);
}

Integer TxDbf::KeySize() const {
  auto* cursor = dynamic_cast<TIndexCursor*>(FCursor);
  return cursor ? cursor->IndexFile()->KeyLen() : 0;
}

Integer TxDbf::MatchKey(TIndexFile* AIndexFile, const Byte* AKey) {
  TIndexPage* leaf = AIndexFile->Leaf();
  if (!leaf || leaf->AfterLast()) return 1;
  if (leaf->BeforeFirst()) return -1;
  return AIndexFile->CompareKeys(AKey, leaf->EntryKey());
}

bool TxDbf::SearchKey(const Variant& AKey, TSearchKeyType ASearchType, bool) {
  auto* cursor = dynamic_cast<TIndexCursor*>(FCursor);
  if (!FIndexFile || !cursor || AKey.IsNull()) return false;
  TKeyBuffer key{};
  cursor->VariantToKey(AKey, key.data());
  return SearchKeyBuffer(key.data(), ASearchType);
}

bool TxDbf::SearchKeyBuffer(const Byte* AKey, TSearchKeyType ASearchType) {
  if (!FIndexFile) return false;
  CheckBrowseMode();
  if (!FIndexFile->SearchKey(AKey, ASearchType)) return false;
  CursorPosChanged();
  Resync(TResyncMode{});
  UpdateCursorPos();
  const Integer match = MatchKey(FIndexFile, AKey);
  TIndexPage* leaf = FIndexFile->Leaf();
  const bool atEnd = !leaf || leaf->AfterLast();
  switch (ASearchType) {
    case stEqual: return match == 0;
    case stGreaterEqual: return !atEnd && match <= 0;
    case stGreater: return !atEnd && match < 0;
  }
  return false;
}

void TxDbf::SetRange(const Variant& ALowRange, const Variant& AHighRange, bool) {
  auto* cursor = dynamic_cast<TIndexCursor*>(FCursor);
  if (!FIndexFile || !cursor || ALowRange.IsNull() || AHighRange.IsNull()) return;
  TKeyBuffer low{}, high{};
  cursor->VariantToKey(ALowRange, low.data());
  cursor->VariantToKey(AHighRange, high.data());
  SetRangeBuffer(low.data(), high.data());
}

void TxDbf::SetRangeBuffer(const Byte* ALow, const Byte* AHigh) {
  FIndexFile->SetRange(ALow, AHigh);
  if (Active()) First();
}

void TxDbf::CancelRange() {
  if (!FIndexFile) return;
  FIndexFile->CancelRange();
  ReReadRecords();
}

void TxDbf::CheckMasterRange() {
  if (FMasterLink->Active() && FMasterLink->ValidExpression() && FIndexFile) UpdateRange();
}

void TxDbf::MasterChanged(TObject*) {
  CheckBrowseMode();
  CheckMasterRange();
}

void TxDbf::MasterDisabled(TObject*) { CancelRange(); }

void TxDbf::UpdateRange() {
  TKeyBuffer key{};
  const Integer keyLength = FIndexFile->KeyLen();
  const Byte* value = FMasterLink->GetFieldsVal();
  if (!value) {
    // A master without records: a range that holds no key.
    TKeyBuffer high{};
    key.fill(0xFF);
    SetRangeBuffer(key.data(), high.data());
    return;
  }
  TDbfParser* parser = FMasterLink->Parser();
  const TExprValueType type = parser->ResultType();
  if (type == xtString) {
    const auto* text = reinterpret_cast<const char*>(value);
    const Integer fixed = parser->ResultLength();
    const Integer length = fixed >= 0 ? fixed : static_cast<Integer>(std::strlen(text));
    std::string bytes(text, static_cast<std::size_t>(length));
    auto* master = static_cast<TxDbf*>(FMasterLink->DataSet());
    if (master->DbfFile() && master->DbfFile()->UseCodePage != FDbfFile->UseCodePage) {
      std::vector<char> app(bytes.size() * 3 + 1);
      const Integer n = master->TranslateBytes(bytes.data(), length, app.data(), static_cast<Integer>(app.size()),
                                               false);
      std::vector<char> own(static_cast<std::size_t>(n) * 3 + 1);
      const Integer m = TranslateBytes(app.data(), n, own.data(), static_cast<Integer>(own.size()), true);
      bytes.assign(own.data(), static_cast<std::size_t>(m));
    }
    if (const Integer fold = FIndexFile->KeyFold()) {
      // A tag that folds its keys is ranged over the master's value folded alike.
      std::vector<char> app(bytes.size() * 3 + 1);
      const Integer n = TranslateBytes(bytes.data(), static_cast<Integer>(bytes.size()), app.data(),
                                       static_cast<Integer>(app.size()), false);
      const AnsiString folded = FoldExprText(std::string_view(app.data(), static_cast<std::size_t>(n)), fold > 0);
      std::vector<char> own(folded.size() * 3 + 1);
      const Integer m = TranslateBytes(folded.data(), static_cast<Integer>(folded.size()), own.data(),
                                       static_cast<Integer>(own.size()), true);
      bytes.assign(own.data(), static_cast<std::size_t>(m));
    }
    const std::size_t used = std::min(bytes.size(), static_cast<std::size_t>(keyLength));
    std::memcpy(key.data(), bytes.data(), used);
    std::memset(key.data() + used, ' ', static_cast<std::size_t>(keyLength) - used);
  } else {
    FIndexFile->EncodeNumericKey(value, type, key.data());
  }
  SetRangeBuffer(key.data(), key.data());
}

// --- Memo streams -------------------------------------------------------------------------------------------

TStream* TxDbf::CreateBlobStream(TField* AField, TBlobStreamMode AMode) {
  if (AMode != bmRead && State() != dsEdit && State() != dsInsert) DatabaseError(kNotEditing, this);
  const Integer index = AField->FieldNo() - 1;
  if (index < 0 || index >= static_cast<Integer>(FBlobStreams.size())) return nullptr;
  Integer block = 0;
  if (const Byte* image = GetCurrentBuffer()) {
    if (AMode == bmWrite) {
      // The text is replaced whatever the field held (a memo written repairs
      // a broken block number).
      FDbfFile->GetFieldData(index, ftInteger, image, &block, 4, true);
    } else {
      // A block number that names no memo raises, as the engine's readers do.
      const Integer recNo = GetInt(image - kImage + kBookmarkData);
      block = FDbfFile->GetMemoBlock(FDbfFile->FieldDefs()->Items(index), image, recNo);
    }
  }
  TDbfBlobStream*& cached = FBlobStreams[static_cast<std::size_t>(index)];
  if (!cached) cached = new TDbfBlobStream(AField, this);
  TDbfBlobStream* stream = cached;
  if (block != 0) {
    if (AMode == bmWrite) {
      stream->Clear();
      stream->ReadSize = 0;
    } else if (stream->MemoRecNo != block) {
      stream->Clear();
      if (FDbfFile->MemoFile()) FDbfFile->MemoFile()->ReadMemo(block, stream);
      stream->ReadSize = static_cast<Integer>(stream->Size());
      stream->Translate(false);
    }
    stream->MemoRecNo = block;
  } else if (!stream->Dirty() || AMode == bmWrite) {
    stream->Clear();
    stream->ReadSize = 0;
    stream->MemoRecNo = 0;
  }
  stream->SetMode(AMode);
  stream->SetPosition(0);
  // The caller's reference, taken once nothing more can fail.
  return new TDbfBlobView(stream->AddReference());
}

void TxDbf::FreeBlobStreams() {
  std::vector<TDbfBlobStream*> streams;
  streams.swap(FBlobStreams);
  for (TDbfBlobStream* stream : streams)
    if (stream) {
      stream->SetDataSet(nullptr);
      stream->Release();
    }
}

void TxDbf::CancelBlobStreams() {
  for (TDbfBlobStream* stream : FBlobStreams)
    if (stream) stream->Cancel();
}

void TxDbf::CommitBlobStreams() {
  for (TDbfBlobStream* stream : FBlobStreams)
    if (stream) stream->Commit();
}

TDbfBlobStream::TDbfBlobStream(TField* AField, TxDbf* ADataSet) : FBlobField(AField), FDataSet(ADataSet) {
  if (!AField->Is<TBlobField>()) RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
}

void TDbfBlobStream::SetMode(TBlobStreamMode AMode) {
  FMode = AMode;
  if (AMode == bmWrite || AMode == bmReadWrite) FDirty = true;
}

void TDbfBlobStream::Release() {
  if (FRefCount == 1) {
    Clear();
  } else if (FDirty && FRefCount == 2 && FDataSet) {
    FDataSet->NotifyFieldChange(FBlobField);
  }
  if (--FRefCount == 0) Free();
}

void TDbfBlobStream::Cancel() {
  FDirty = false;
  MemoRecNo = -1;
}

void TDbfBlobStream::Translate(bool AToTable) {
  auto* field = static_cast<TBlobField*>(FBlobField);
  if (!FDataSet || !field->Transliterate() || Size() == 0) return;
  const auto length = static_cast<Integer>(Size());
  std::vector<char> out(static_cast<std::size_t>(length) * 3 + 1);
  const Integer n = FDataSet->TranslateBytes(static_cast<const char*>(Memory()), length, out.data(),
                                             static_cast<Integer>(out.size()), AToTable);
  Clear();
  if (n > 0) WriteBuffer(out.data(), n);
}

void TDbfBlobStream::Commit() {
  if (!FDirty || !FDataSet) return;
  TDbfFile* table = FDataSet->DbfFile();
  SetSize(Position());
  // The cache keeps the application's text; the memo file gets the table's.
  const AnsiString text(static_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
  Translate(true);
  const auto written = static_cast<Integer>(Size());
  Integer block = MemoRecNo > 0 ? MemoRecNo : 0;
  if (table->MemoFile()) {
    SetPosition(0);
    table->MemoFile()->WriteMemo(block, ReadSize, this);
  }
  ReadSize = block == MemoRecNo ? std::max(ReadSize, written) : written;
  MemoRecNo = block;
  Clear();
  if (!text.empty()) WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  if (Byte* image = FDataSet->GetCurrentBuffer())
    table->SetFieldData(FBlobField->FieldNo() - 1, ftInteger, &block, image, true);
  FDirty = false;
}
