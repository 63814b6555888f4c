// TBufDataset: rows, their order, filters and the change log.
#include "platform/bufdataset/bufdataset.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "platform/dbexpr/datasetfilter.h"
#include "platform/rtl/decimal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TIndexDef)
VP_IMPLEMENT_CLASS(TIndexDefs)
VP_IMPLEMENT_CLASS_PUBLISHED(TBufDataset)

namespace {

template <class T>
T GetRawValue(const Byte* P) {
  T v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

// The exact decimal text of an ftFMTBcd slot.
std::string_view DecimalIn(const Byte* P) {
  const char* text = reinterpret_cast<const char*>(P);
  return std::string_view(text, strnlen(text, decimals::kDecimalSlotSize));
}

// A bookmark: the opening of the dataset and the row's id.
struct TRowBookmark {
  std::uint32_t Generation;
  std::uint32_t RowId;
};

std::uint32_t NextGeneration() {
  static std::atomic<std::uint32_t> count{0};
  return ++count;
}

// The slot of a field type (blobs keep their texts apart); -1 for types the
// dataset does not keep.
Integer SlotSize(TFieldType AType, Integer ASize) {
  switch (AType) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideMemo: return 0;
    default: return TInMemoryDataSet::ValueSize(AType, ASize);
  }
}

}  // namespace

// --- Index definitions ------------------------------------------------------------------------

void TIndexDef::Publish(TPublisher& P) {
  P.Property("Name", &TIndexDef::Name, &TIndexDef::SetName);
  P.Property("Expression", &TIndexDef::Expression, &TIndexDef::SetExpression);
  P.Property("Fields", &TIndexDef::Fields, &TIndexDef::SetFields);
  P.Property("CaseInsFields", &TIndexDef::CaseInsFields, &TIndexDef::SetCaseInsFields);
  P.Property("DescFields", &TIndexDef::DescFields, &TIndexDef::SetDescFields);
  P.Property("Options", &TIndexDef::Options, &TIndexDef::SetOptions);
  P.Property("Source", &TIndexDef::Source, &TIndexDef::SetSource);
}

void TIndexDef::Assign(TPersistent* ASource) {
  if (auto* d = dynamic_cast<TIndexDef*>(ASource)) {
    FName = d->FName;
    FExpression = d->FExpression;
    FFields = d->FFields;
    FCaseInsFields = d->FCaseInsFields;
    FDescFields = d->FDescFields;
    FOptions = d->FOptions;
    FSource = d->FSource;
  } else {
    inherited::Assign(ASource);
  }
}

void TIndexDefs::Add(const AnsiString& AName, const AnsiString& AFields, TIndexOptions AOptions) {
  TIndexDef* def = AddIndexDef();
  def->SetName(AName);
  def->SetFields(AFields);
  def->SetOptions(AOptions);
}

TIndexDef* TIndexDefs::Find(const AnsiString& AName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), AName)) return Items(i);
  return nullptr;
}

// --- TBufDataset -----------------------------------------------------------------------------

TBufDataset::TBufDataset(TComponent* AOwner) : TInMemoryDataSet(AOwner), FIndexDefs(new TIndexDefs(this)) {
  SetBookmarkSize(sizeof(TRowBookmark));
  FMaskMarksNull = true;
  FParkAtEnds = true;
  FLocateAsShown = true;
  FBlobWriteIsChange = true;
  FGeneration = NextGeneration();
}

void TBufDataset::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FIndexDefs);
}

void TBufDataset::Publish(TPublisher& P) {
  P.UnitName("BufDataset");
  P.Property("FileName", &TBufDataset::FileName, &TBufDataset::SetFileName);
  P.Property("PacketRecords", &TBufDataset::PacketRecords, &TBufDataset::SetPacketRecords).Default(10);
  P.Field("OnUpdateError", &TBufDataset::OnUpdateError);
  P.Property("IndexDefs", &TBufDataset::IndexDefs, &TBufDataset::SetIndexDefs);
  P.Property("IndexName", &TBufDataset::IndexName, &TBufDataset::SetIndexName);
  P.Property("IndexFieldNames", &TBufDataset::IndexFieldNames, &TBufDataset::SetIndexFieldNames);
  P.Property("UniDirectional", &TBufDataset::UniDirectional, &TBufDataset::SetUniDirectionalValue).Default(false);
  P.Property("MaxIndexesCount", &TBufDataset::MaxIndexesCount, &TBufDataset::SetMaxIndexesCount).Default(2);
  PublishCommon(P);
  P.Property("ReadOnly", &TBufDataset::ReadOnly, &TBufDataset::SetReadOnly).Default(false);
}

void TBufDataset::SetIndexDefs(TIndexDefs* AValue) {
  if (AValue && AValue != FIndexDefs) FIndexDefs->Assign(AValue);
}

// --- Layout and rows --------------------------------------------------------------------------

void TBufDataset::BuildLayout() {
  LayOutSlots([this](TFieldDef* ADef) {
    const Integer size = SlotSize(ADef->DataType(), ADef->Size());
    if (size < 0) DatabaseErrorFmt(DbMsg::SUnknownFieldType, {ADef->Name()}, this);
    TSlot slot;
    slot.Size = size;
    slot.Blob = size == 0;
    return slot;
  });
}

// A fetched row of a few numbers fits the allocator's 48-byte block.
static_assert(sizeof(void*) != 8 || sizeof(TBufDataset::TRow) == 32, "the row's header grew");

TBufDataset::TRowPtr TBufDataset::TRow::New(std::size_t ADataSize) {
  if (ADataSize > UINT32_MAX) throw std::bad_alloc();
  void* memory = ::operator new(sizeof(TRow) + ADataSize);
  TRow* row = new (memory) TRow();
  row->Data.FSize = static_cast<std::uint32_t>(ADataSize);
  if (ADataSize > 0) std::memset(row->Data.data(), 0, ADataSize);
  return TRowPtr(row);
}

void TBufDataset::TRowFree::operator()(TRow* ARow) const {
  ARow->~TRow();
  ::operator delete(ARow);
}

void TBufDataset::Live(TRow* ARow) {
  if (FById.empty()) FById.push_back(nullptr);  // 0 names no row
  if (FById.size() >= UINT32_MAX) DatabaseError("Too many rows", this);
  ARow->Id = static_cast<std::uint32_t>(FById.size());
  FById.push_back(ARow);
}

void TBufDataset::Gone(const TRow* ARow) {
  if (RowById(ARow->Id) == ARow) FById[ARow->Id] = nullptr;
}

TBufDataset::TRow* TBufDataset::RowOfBookmark(const void* ABookmark, std::size_t ASize) const {
  if (!ABookmark || ASize != sizeof(TRowBookmark)) return nullptr;
  TRowBookmark mark;
  std::memcpy(&mark, ABookmark, sizeof mark);
  return mark.Generation == FGeneration ? RowById(mark.RowId) : nullptr;
}

void TBufDataset::ClearRows() {
  FOrder.clear();
  FById.clear();
  FInexact.clear();
  FGeneration = NextGeneration();
  FRows.clear();
  FStreaming = FStreamEnded = false;
  FStreamCount = 0;
  FStreamRows.clear();
  FStreamFilled = FStreamServed = 0;
  FStreamError = nullptr;
  FNextUpdateOrder = 0;
  FAutoIncValue = 1;
  FCursor = -1;
}

TBufDataset::TRow* TBufDataset::RowOf(TRecordBuffer ABuffer) { return RowById(BufferRowId(ABuffer)); }

void TBufDataset::GetBookmarkData(TRecordBuffer ABuffer, void* AData) {
  const TRowBookmark mark{FGeneration, BufferRowId(ABuffer)};
  std::memcpy(AData, &mark, sizeof mark);
}

void TBufDataset::SetBookmarkData(TRecordBuffer ABuffer, const void* AData) {
  const TRow* row = RowOfBookmark(AData, sizeof(TRowBookmark));
  SetBufferRowId(ABuffer, row ? row->Id : 0);
}

void TBufDataset::ReadRow(const TRow* ARow, TRecordBuffer ABuffer) {
  CopyToBuffer(ARow->Data.data(), ARow->Blobs, ABuffer);
}

void TBufDataset::FillBuffer(Integer APosition, TRecordBuffer ABuffer) {
  const TRow* row = FOrder[static_cast<std::size_t>(APosition)];
  ReadRow(row, ABuffer);
  SetBufferRowId(ABuffer, row->Id);
}

Integer TBufDataset::PositionOf(const TRow* ARow) const {
  auto it = std::find(FOrder.begin(), FOrder.end(), ARow);
  return it == FOrder.end() ? -1 : static_cast<Integer>(it - FOrder.begin());
}

TRecordBuffer TBufDataset::GetActiveRecordBuffer() {
  if (FApplyRow) {
    switch (State()) {
      case dsCalcFields:
      case dsInternalCalc:
      case dsFilter: return TDataSet::GetActiveRecordBuffer();
      case dsOldValue: return FApplyOldBuffer;
      default: return FApplyBuffer;
    }
  }
  if (State() == dsOldValue) return GetOldValueBuffer();
  return TDataSet::GetActiveRecordBuffer();
}

// The active row's values before its first change (the row itself when it
// has none).
TRecordBuffer TBufDataset::GetOldValueBuffer() {
  if (IsEmpty()) return nullptr;
  TRow* row = RowOf(ActiveBuffer());
  if (!row) return ActiveBuffer();
  if (!FOldValueBuffer) FOldValueBuffer = AllocRecordBuffer();
  ReadRow(row->Original ? row->Original.get() : row, FOldValueBuffer);
  return FOldValueBuffer;
}

// --- Order -------------------------------------------------------------------------------------

void TBufDataset::GetSortFields(AnsiString& AFields, AnsiString& ADescFields, AnsiString& ACaseInsFields,
                                TIndexOptions& AOptions) const {
  AFields = FIndexFieldNames;
  if (AFields.empty() && !FIndexName.empty()) {
    if (TIndexDef* def = FIndexDefs->Find(FIndexName)) {
      AFields = def->Fields();
      ADescFields = def->DescFields();
      ACaseInsFields = def->CaseInsFields();
      AOptions = def->Options();
    }
  }
}

std::vector<TBufDataset::TSortKey> TBufDataset::SortKeys() const {
  std::vector<TSortKey> keys;
  AnsiString fields, desc, caseIns;
  TIndexOptions options;
  GetSortFields(fields, desc, caseIns, options);
  auto listed = [](const AnsiString& AList, const AnsiString& AName) {
    std::size_t pos = 0;
    while (pos < AList.size())
      if (AnsiSameText(ExtractFieldName(AList, pos), AName)) return true;
    return false;
  };
  std::size_t pos = 0;
  while (pos < fields.size()) {
    AnsiString name = ExtractFieldName(fields, pos);
    if (name.empty()) continue;
    TFieldDef* def = FieldDefs()->Find(name);
    if (!def) DatabaseErrorFmt(DbMsg::SIndexFieldMissing, {name}, const_cast<TBufDataset*>(this));
    keys.push_back({def->FieldNo() - 1, options.Contains(ixDescending) || listed(desc, name),
                    options.Contains(ixCaseInsensitive) || listed(caseIns, name)});
  }
  return keys;
}

Integer TBufDataset::CompareRows(const TRow* A, const TRow* B, const std::vector<TSortKey>& AKeys) const {
  for (const TSortKey& key : AKeys) {
    const TSlot& slot = FSlots[static_cast<std::size_t>(key.Field)];
    const bool nullA = IsNullIn(A->Data.data(), key.Field), nullB = IsNullIn(B->Data.data(), key.Field);
    Integer r = 0;
    if (nullA || nullB) {
      r = nullA == nullB ? 0 : (nullA ? -1 : 1);
    } else if (slot.Blob) {
      // Memos by their texts as strings are sorted; other blobs by their
      // bytes.
      auto text = [&](const TRow* ARow) {
        const std::vector<AnsiString>& texts = ARow->Blobs.Texts();
        const auto i = static_cast<std::size_t>(key.Field);
        return i < texts.size() ? std::string_view(texts[i]) : std::string_view();
      };
      const std::string_view sa = text(A), sb = text(B);
      if (slot.Type == ftMemo || slot.Type == ftFmtMemo || slot.Type == ftWideMemo)
        r = key.CaseInsensitive ? AnsiCompareText(sa, sb) : AnsiCompareStr(sa, sb);
      else
        r = sa.compare(sb) < 0 ? -1 : (sa == sb ? 0 : 1);
    } else {
      const Byte* a = A->Data.data() + slot.Offset;
      const Byte* b = B->Data.data() + slot.Offset;
      auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
      switch (slot.Type) {
        case ftString:
        case ftFixedChar:
        case ftGuid: {
          std::string_view sa(reinterpret_cast<const char*>(a), strnlen(reinterpret_cast<const char*>(a), slot.Size));
          std::string_view sb(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), slot.Size));
          r = key.CaseInsensitive ? AnsiCompareText(sa, sb) : AnsiCompareStr(sa, sb);
          break;
        }
        case ftSmallint: r = cmp(GetRawValue<SmallInt>(a), GetRawValue<SmallInt>(b)); break;
        case ftWord: r = cmp(GetRawValue<Word>(a), GetRawValue<Word>(b)); break;
        case ftBoolean: r = cmp(GetRawValue<SmallInt>(a) != 0, GetRawValue<SmallInt>(b) != 0); break;
        case ftInteger:
        case ftAutoInc: r = cmp(GetRawValue<Integer>(a), GetRawValue<Integer>(b)); break;
        case ftLargeint:
        case ftBCD: r = cmp(GetRawValue<Int64>(a), GetRawValue<Int64>(b)); break;
        case ftFloat:
        case ftCurrency:
        case ftDate:
        case ftTime:
        case ftDateTime: r = cmp(GetRawValue<Double>(a), GetRawValue<Double>(b)); break;
        case ftFMTBcd: r = decimals::Compare(DecimalIn(a), DecimalIn(b)); break;
        default: r = std::memcmp(a, b, static_cast<std::size_t>(slot.Size)); break;
      }
    }
    if (key.Descending) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

void TBufDataset::Reorder() {
  FOrder.clear();
  for (const auto& row : FRows)
    if (RowShown(row.get())) FOrder.push_back(row.get());
  const std::vector<TSortKey> keys = SortKeys();
  if (!keys.empty())
    std::stable_sort(FOrder.begin(), FOrder.end(),
                     [&](const TRow* A, const TRow* B) { return CompareRows(A, B, keys) < 0; });
}

void TBufDataset::RefreshAfterOrder() {
  if (!Active()) return;
  CheckBrowseMode();
  TRow* current = FRecordCount > 0 ? RowOf(ActiveBuffer()) : nullptr;
  Reorder();
  FCursor = current ? PositionOf(current) : -1;
  if (FCursor < 0) {
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    DataEvent(deDataSetChange, 0);
  } else {
    Resync(TResyncMode{});
  }
}

void TBufDataset::SetIndexFieldNames(const AnsiString& AValue) {
  if (AValue == FIndexFieldNames) return;
  const AnsiString old = FIndexFieldNames;
  FIndexFieldNames = AValue;
  if (!AValue.empty()) FIndexName.clear();
  try {
    RefreshAfterOrder();
  } catch (...) {
    FIndexFieldNames = old;
    throw;
  }
}

void TBufDataset::SetIndexName(const AnsiString& AValue) {
  if (AValue == FIndexName) return;
  if (!AValue.empty() && !FIndexDefs->Find(AValue)) DatabaseErrorFmt(DbMsg::SIndexNotFound, {AValue}, this);
  FIndexName = AValue;
  if (!AValue.empty()) FIndexFieldNames.clear();
  RefreshAfterOrder();
}

// --- Filters -----------------------------------------------------------------------------------

void TBufDataset::CompileFilter() {
  FFilterExpression.reset();
  if (Filter().empty()) return;
  FFilterExpression.reset(NewDataSetFilter(this, Filter(), FilterOptions()));
}

bool TBufDataset::RecordAccepted(TRecordBuffer ABuffer) {
  if (!Filtered()) return true;
  if (FFilterExpression) {
    TTempState state(this, dsFilter, FFilterBuffer, ABuffer);
    if (!FFilterExpression->Evaluate()) return false;
  }
  return FilterRecordEvent(ABuffer);
}

void TBufDataset::SetFilterText(const AnsiString& AValue) {
  if (AValue == Filter()) return;
  const AnsiString old = Filter();
  StoreFilterText(AValue);
  if (Active()) {
    try {
      CompileFilter();
    } catch (...) {
      StoreFilterText(old);
      CompileFilter();
      throw;
    }
    if (Filtered()) RefreshAfterOrder();
  }
}

void TBufDataset::SetFilterOptions(TFilterOptions AValue) {
  if (AValue == FilterOptions()) return;
  TDataSet::SetFilterOptions(AValue);
  if (Active()) {
    CompileFilter();
    if (Filtered()) RefreshAfterOrder();
  }
}

void TBufDataset::SetFiltered(bool AValue) {
  if (AValue == Filtered()) return;
  TDataSet::SetFiltered(AValue);
  if (Active()) {
    CheckBrowseMode();
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    DataEvent(deDataSetChange, 0);
  }
}

// --- The record protocol -------------------------------------------------------------------------

TGetResult TBufDataset::GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) {
  if (FStreaming) return GetStreamedRecord(ABuffer, AGetMode);
  return inherited::GetRecord(ABuffer, AGetMode, ADoCheck);
}

Integer TBufDataset::GetRecordCount() {
  CheckActive();
  if (FStreaming) return FStreamCount;
  return RowCount();
}

void TBufDataset::InternalGotoBookmark(const void* ABookmark) {
  TRow* row = RowOfBookmark(ABookmark, sizeof(TRowBookmark));
  if (!row || row->Status == usDeleted) DatabaseError(DbMsg::SInvalidBookmark, this);
  FCursor = PositionOf(row);
}

void TBufDataset::InternalSetToRecord(TRecordBuffer ABuffer) {
  if (TRow* row = RowOf(ABuffer)) FCursor = PositionOf(row);
}

bool TBufDataset::BookmarkValid(const TBookmark& ABookmark) {
  const TRow* row = RowOfBookmark(ABookmark.data(), ABookmark.size());
  return row && row->Status != usDeleted;
}

Integer TBufDataset::CompareBookmarks(const TBookmark& A, const TBookmark& B) {
  if (A.empty() && B.empty()) return 0;
  if (A.empty()) return 1;
  if (B.empty()) return -1;
  const Integer pa = PositionOf(RowOfBookmark(A.data(), A.size())),
                pb = PositionOf(RowOfBookmark(B.data(), B.size()));
  return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// --- Opening ----------------------------------------------------------------------------------------

void TBufDataset::CreateDataset() {
  CheckInactive();
  if (FieldDefs()->Count() == 0) InitFieldDefsFromFields();
  if (FieldDefs()->Count() == 0) DatabaseError(DbMsg::SErrNoFieldsDefined, this);
  BuildLayout();
  ClearRows();
  FCreated = true;
  const AnsiString fileName = FFileName;
  FFileName.clear();
  try {
    Open();
  } catch (...) {
    FFileName = fileName;
    throw;
  }
  FFileName = fileName;
}

void TBufDataset::InternalOpen() {
  if (!FLoading && !FFileName.empty()) {
    // The rows come from the file (which must exist).
    TOwned<TFileStream> file(new TFileStream(FFileName, fmOpenRead | fmShareDenyWrite));
    TBufPacketIO::Read(this, file.get(), dfAny);
  }
  if (!FCreated) DatabaseError(DbMsg::SErrNoDataset, this);
  OpenFields();
  Reorder();
  FCursor = -1;
  CompileFilter();
  FIsOpen = true;
}

void TBufDataset::InternalClose() {
  FIsOpen = false;
  FreeRecordBuffer(FOldValueBuffer);
  if (!FFileName.empty() && !FLoading) {
    try {
      TOwned<TFileStream> file(new TFileStream(FFileName, fmCreate));
      TBufPacketIO::Write(this, file.get(), dfBinary);
    } catch (...) {
      ClearRows();
      FCreated = false;
      CloseFields();
      throw;
    }
  }
  FFilterExpression.reset();
  CloseFields();
  ClearRows();
  FCreated = !FLoading && FieldDefs()->Count() > 0 && FFileName.empty();
  if (FCreated) BuildLayout();
}

bool TBufDataset::GetCanModify() { return !FReadOnly && TDataSet::GetCanModify(); }

// --- Editing -----------------------------------------------------------------------------------------

void TBufDataset::NoteChange(TRow* ARow, TUpdateStatus AStatus) {
  switch (AStatus) {
    case usInserted:
      ARow->Status = usInserted;
      ARow->UpdateOrder = FNextUpdateOrder++;
      break;
    case usModified:
    case usDeleted:
      if (ARow->Status == usUnmodified) {
        ARow->Original = NewRow();
        ARow->Original->Data = ARow->Data;
        ARow->Original->Blobs = ARow->Blobs;
        ARow->UpdateOrder = FNextUpdateOrder++;
      }
      if (AStatus == usDeleted || ARow->Status == usUnmodified) ARow->Status = AStatus;
      break;
    default:
      break;
  }
}

void TBufDataset::InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) {
  TRowPtr row = NewRow();
  row->Data.assign(ABuffer, ABuffer + FDataSize);
  if (HasBlobs()) row->Blobs = BufferBlobs(ABuffer);
  for (Integer i = 0; i < static_cast<Integer>(FSlots.size()); ++i)
    if (FSlots[static_cast<std::size_t>(i)].Type == ftAutoInc && IsNullIn(row->Data.data(), i)) {
      std::memcpy(row->Data.data() + FSlots[static_cast<std::size_t>(i)].Offset, &FAutoIncValue, 4);
      SetNull(row->Data.data(), i, false);
    }
  for (const TSlot& slot : FSlots)
    if (slot.Type == ftAutoInc) {
      ++FAutoIncValue;
      break;
    }
  TRow* added = row.get();
  NoteChange(added, usInserted);
  // A row inserted before another goes before it in the table's own order.
  TRow* before = AAppend ? nullptr : RowOf(ABuffer);
  auto at = std::find_if(FRows.begin(), FRows.end(), [&](const auto& R) { return R.get() == before; });
  FRows.insert(at, std::move(row));
  Live(added);
  Reorder();
  FCursor = PositionOf(added);
}

void TBufDataset::StoreEdited(TRecordBuffer ABuffer) {
  TRow* row = FOrder[static_cast<std::size_t>(FCursor)];
  NoteChange(row, usModified);
  row->Data.assign(ABuffer, ABuffer + FDataSize);
  if (HasBlobs()) row->Blobs = BufferBlobs(ABuffer);
  Reorder();
  FCursor = PositionOf(row);
}

bool TBufDataset::PostAppends(TRecordBuffer ABuffer) { return GetBookmarkFlag(ABuffer) == bfEOF || !RowOf(ABuffer); }

void TBufDataset::InternalCancel() {}

void TBufDataset::DeleteRow(Integer APosition) {
  TRow* row = FOrder[static_cast<std::size_t>(APosition)];
  if (row->Status == usInserted) Uninsert(row);
  else NoteChange(row, usDeleted);
  Reorder();
}

// --- The change log ------------------------------------------------------------------------------------

bool TBufDataset::Uninsert(TRow* ARow) {
  if (KeepsUninserted()) {
    ARow->Status = usDeleted;
    ARow->Uninserted = true;
    ARow->UpdateOrder = -1;
    return true;
  }
  Gone(ARow);
  std::erase_if(FRows, [ARow](const auto& R) { return R.get() == ARow; });
  return false;
}

Integer TBufDataset::ChangeCount() const {
  Integer n = 0;
  for (const auto& row : FRows)
    if (row->Status != usUnmodified && !row->Uninserted) ++n;
  return n;
}

void TBufDataset::MergeChangeLog() {
  if (Active()) CheckBrowseMode();
  bool shownGone = false;
  std::erase_if(FRows, [&](const auto& R) {
    if (R->Status != usDeleted) return false;
    if (PositionOf(R.get()) >= 0) shownGone = true;
    Gone(R.get());
    return true;
  });
  for (const auto& row : FRows) {
    row->Status = usUnmodified;
    row->Original.reset();
    row->UpdateOrder = -1;
  }
  FNextUpdateOrder = 0;
  // Deleted rows that were shown are gone from the order too.
  if (shownGone) {
    if (Active()) RefreshAfterOrder();
    else Reorder();
  }
}

void TBufDataset::CancelUpdates() {
  if (Active()) CheckBrowseMode();
  const bool keep = KeepsUninserted();
  std::erase_if(FRows, [this, keep](const auto& R) {
    if (keep || (R->Status != usInserted && !R->Uninserted)) return false;
    Gone(R.get());
    return true;
  });
  for (const auto& row : FRows) {
    if (row->Status == usInserted || row->Uninserted) {
      Uninsert(row.get());
      continue;
    }
    if (row->Original) {
      row->Data = row->Original->Data;
      row->Blobs = row->Original->Blobs;
      row->Original.reset();
    }
    row->Status = usUnmodified;
    row->UpdateOrder = -1;
  }
  FNextUpdateOrder = 0;
  if (Active()) {
    Reorder();
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    DataEvent(deDataSetChange, 0);
  }
}

bool TBufDataset::ApplyRecUpdate(TRow*, TUpdateKind) { DatabaseError(DbMsg::SApplyRecNotSupported, this); }

void TBufDataset::ApplyUpdates() {
  CheckBrowseMode();
  std::vector<TRow*> changed;
  for (const auto& row : FRows)
    if (row->Status != usUnmodified && !row->Uninserted) changed.push_back(row.get());
  std::stable_sort(changed.begin(), changed.end(),
                   [](const TRow* A, const TRow* B) { return A->UpdateOrder < B->UpdateOrder; });
  // The cursor on the current row, which it stays on.
  if (Active() && !IsEmpty()) {
    CursorPosChanged();
    UpdateCursorPos();
  }
  ApplyRows(changed);
  if (Active() && !IsEmpty()) Resync(TResyncMode{});
}

void TBufDataset::ApplyRows(const std::vector<TRow*>& ARows) {
  const std::vector<TRow*>& changed = ARows;
  TScratchBuffer current(this), original(this);
  std::vector<TRow*> applied;
  {
    struct TShow {
      TBufDataset* Self;
      ~TShow() {
        Self->FApplyRow = nullptr;
        Self->FApplyBuffer = Self->FApplyOldBuffer = nullptr;
      }
    } show{this};
    for (TRow* row : changed) {
      const TUpdateKind kind =
          row->Status == usInserted ? ukInsert : (row->Status == usDeleted ? ukDelete : ukModify);
      ReadRow(row, current.Get());
      ReadRow(row->Original ? row->Original.get() : row, original.Get());
      FApplyRow = row;
      FApplyBuffer = current.Get();
      FApplyOldBuffer = original.Get();
      if (ApplyRecUpdate(row, kind)) applied.push_back(row);
    }
  }
  ChangesApplied();
  // Every change went through: the applied ones leave the log.
  for (TRow* row : applied) {
    if (row->Status == usDeleted) {
      // A deleted row may be shown (RowShown): it leaves the order too.
      if (const Integer at = PositionOf(row); at >= 0) {
        FOrder.erase(FOrder.begin() + at);
        if (FCursor > at || FCursor >= static_cast<Integer>(FOrder.size())) --FCursor;
      }
      Gone(row);
      std::erase_if(FRows, [row](const auto& R) { return R.get() == row; });
    } else {
      row->Status = usUnmodified;
      row->Original.reset();
      row->UpdateOrder = -1;
    }
  }
  if (ChangeCount() == 0) FNextUpdateOrder = 0;
}

void TBufDataset::DropRows() {
  ClearRows();
  if (Active()) {
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    DataEvent(deDataSetChange, 0);
  }
}

void TBufDataset::ApplyRowNow(TRow* ARow) {
  // The row is looked up again after a failure: the events of the apply
  // may have dropped it.
  const std::uint32_t id = ARow->Id;
  try {
    ApplyRows({ARow});
  } catch (...) {
    if (TRow* row = RowById(id)) RevertRow(row);
    throw;
  }
}

void TBufDataset::RevertRow(TRow* ARow) {
  if (!ARow || RowById(ARow->Id) != ARow || ARow->Uninserted) return;
  if (ARow->Status == usInserted) {
    Uninsert(ARow);
  } else {
    if (ARow->Original) {
      ARow->Data = ARow->Original->Data;
      ARow->Blobs = ARow->Original->Blobs;
      ARow->Original.reset();
    }
    ARow->Status = usUnmodified;
    ARow->UpdateOrder = -1;
  }
  Reorder();
  if (FCursor >= static_cast<Integer>(FOrder.size())) FCursor = static_cast<Integer>(FOrder.size()) - 1;
}

void TBufDataset::UndeleteRow(TRow* ARow) {
  if (!ARow || RowById(ARow->Id) != ARow || ARow->Status != usDeleted) return;
  if (ARow->Uninserted) {
    ARow->Uninserted = false;
    NoteChange(ARow, usInserted);
  } else if (ARow->Original && (ARow->Data != ARow->Original->Data || ARow->Blobs != ARow->Original->Blobs)) {
    ARow->Status = usModified;
  } else {
    ARow->Status = usUnmodified;
    ARow->Original.reset();
    ARow->UpdateOrder = -1;
  }
  Reorder();
  const Integer at = PositionOf(ARow);
  if (at >= 0) FCursor = at;
  else if (FCursor >= static_cast<Integer>(FOrder.size())) FCursor = static_cast<Integer>(FOrder.size()) - 1;
}

TBufDataset::TRow* TBufDataset::ActiveRow() {
  if (!Active() || IsEmpty()) return nullptr;
  return RowOf(ActiveBuffer());
}

// --- Rows of datasets fed by statements ---------------------------------------------------------

void TBufDataset::PrepareRows() {
  BuildLayout();
  ClearRows();
  FCreated = true;
}

TBufDataset::TRow* TBufDataset::AppendFetchedRow() {
  TRowPtr row = NewRow();
  SetAllNull(row->Data.data());
  // Rows of a layout without blobs keep no blob texts (a fetched row stays
  // small).
  if (HasBlobs()) row->Blobs.assign(FSlots.size(), AnsiString());
  TRow* added = row.get();
  FRows.push_back(std::move(row));
  Live(added);
  return added;
}

void TBufDataset::StartStreaming() {
  FStreaming = true;
  FStreamEnded = false;
  FStreamCount = 0;
  FStreamRows.clear();
  for (std::size_t i = 0; i < kStreamBatch; ++i) {
    FStreamRows.push_back(NewRow());
    if (HasBlobs()) FStreamRows.back()->Blobs.assign(FSlots.size(), AnsiString());
    Live(FStreamRows.back().get());
  }
  FStreamFilled = FStreamServed = 0;
  FStreamError = nullptr;
}

bool TBufDataset::ReadStreamedRow(TRow*) { return false; }

void TBufDataset::ReadStreamBatch() {
  FStreamFilled = FStreamServed = 0;
  while (!FStreamEnded && FStreamFilled < FStreamRows.size()) {
    TRow* row = FStreamRows[FStreamFilled].get();
    row->Data.assign(static_cast<std::size_t>(FDataSize), 0);
    SetAllNull(row->Data.data());
    if (HasBlobs()) row->Blobs.assign(FSlots.size(), AnsiString());
    try {
      if (ReadStreamedRow(row)) {
        ++FStreamFilled;
        continue;
      }
    } catch (...) {
      FStreamError = std::current_exception();
    }
    FStreamEnded = true;
  }
}

TGetResult TBufDataset::GetStreamedRecord(TRecordBuffer ABuffer, TGetMode AGetMode) {
  TRow* row = nullptr;
  switch (AGetMode) {
    case gmNext: {
      if (FStreamServed == FStreamFilled) {
        if (!FStreamEnded) ReadStreamBatch();
        if (FStreamServed == FStreamFilled) {
          // Past the last row read (no current row any more): the error
          // that ended the reading, once.
          FStreamServed = FStreamFilled = 0;
          if (FStreamError) std::rethrow_exception(std::exchange(FStreamError, nullptr));
          return grEOF;
        }
      }
      row = FStreamRows[FStreamServed++].get();
      ++FStreamCount;
      break;
    }
    case gmCurrent:
      if (FStreamServed == 0) return grError;
      row = FStreamRows[FStreamServed - 1].get();
      break;
    default: return grBOF;
  }
  ReadRow(row, ABuffer);
  SetBufferRowId(ABuffer, row->Id);
  SetBookmarkFlag(ABuffer, bfCurrent);
  GetCalcFields(ABuffer);
  return grOK;
}

namespace {
template <class T>
void PutRaw(Byte* P, T AValue) {
  std::memcpy(P, &AValue, sizeof AValue);
}

// A text into a string slot: false when it is longer than the field.
bool PutText(Byte* P, const TInMemoryDataSet::TSlot& ASlot, std::string_view AText) {
  const auto room = static_cast<std::size_t>(ASlot.Size - 1);
  if (AText.size() > room) return false;
  std::memcpy(P, AText.data(), AText.size());
  std::memset(P + AText.size(), 0, room + 1 - AText.size());
  return true;
}
}  // namespace

void TBufDataset::SetFetchedValue(TRow* ARow, Integer AFieldIndex, const Variant& AValue) {
  const TFieldDef* def = FieldDefs()->Items(AFieldIndex);
  auto refuse = [&] {
    DatabaseErrorFmt("The value %s of field \"%s\" is out of the range of its type (%s)",
                     {VarToStr(AValue), def->Name(), FieldTypeName(def->DataType()).substr(2)}, this);
  };
  const TSlot& slot = FSlots.at(static_cast<std::size_t>(AFieldIndex));
  try {
    if (!AValue.IsNull() && !AValue.IsEmpty()) switch (slot.Type) {
        // A text past Currency's range would turn into its smallest value.
        case ftBCD:
          if (AValue.IsString()) {
            Currency value;
            bool inRange = false;
            if (VarTextToCurrency(AValue.AsString(), value, inRange) && !inRange) refuse();
          }
          break;
        // Neither a text longer than the field nor an integer past its
        // range is cut.
        case ftString:
        case ftFixedChar:
          if ((AValue.VType() == varString ? AValue.RawStr().size() : AValue.AsString().size()) >
              static_cast<std::size_t>(slot.Size - 1))
            refuse();
          break;
        case ftInteger:
        case ftSmallint: {
          const Int64 v = AValue.AsInt64();
          if (slot.Type == ftInteger ? v != static_cast<Integer>(v) : v != static_cast<SmallInt>(v)) refuse();
          break;
        }
        default: break;
      }
    SetRowValue(ARow, AFieldIndex, AValue);
  } catch (const RaisedException&) {
    refuse();
  }
}

bool TBufDataset::PutFetched(TRow* ARow, Integer AFieldIndex, Int64 AValue) {
  const TSlot& slot = FSlots[static_cast<std::size_t>(AFieldIndex)];
  Byte* data = ARow->Data.data();
  Byte* p = data + slot.Offset;
  switch (slot.Type) {
    case ftLargeint: PutRaw<Int64>(p, AValue); break;
    case ftInteger:
      if (AValue != static_cast<Integer>(AValue)) return false;
      PutRaw<Integer>(p, static_cast<Integer>(AValue));
      break;
    case ftFloat: PutRaw<Double>(p, static_cast<Double>(AValue)); break;
    case ftBCD:
      if (AValue <= -922337203685477 || AValue >= 922337203685477) return false;
      PutRaw<Int64>(p, AValue * Currency::Scale);
      break;
    default: return false;
  }
  SetNull(data, AFieldIndex, false);
  return true;
}

bool TBufDataset::PutFetched(TRow* ARow, Integer AFieldIndex, Double AValue) {
  const TSlot& slot = FSlots[static_cast<std::size_t>(AFieldIndex)];
  Byte* data = ARow->Data.data();
  Byte* p = data + slot.Offset;
  switch (slot.Type) {
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime: PutRaw<Double>(p, AValue); break;
    case ftBCD:
      // Within Currency's range: rounded to four places as the Variant
      // rounds it.
      if (!(AValue > -922337203685477.0 && AValue < 922337203685477.0)) return false;
      PutRaw<Int64>(p, Variant(AValue).AsCurrency().Value);
      break;
    default: return false;
  }
  SetNull(data, AFieldIndex, false);
  return true;
}

bool TBufDataset::PutFetched(TRow* ARow, Integer AFieldIndex, std::string_view AText) {
  const TSlot& slot = FSlots[static_cast<std::size_t>(AFieldIndex)];
  Byte* data = ARow->Data.data();
  if (slot.Blob) {
    ARow->Blobs[static_cast<std::size_t>(AFieldIndex)].assign(AText);
  } else if (slot.Type == ftString || slot.Type == ftFixedChar) {
    if (!PutText(data + slot.Offset, slot, AText)) return false;
  } else {
    return false;
  }
  SetNull(data, AFieldIndex, false);
  return true;
}

void TBufDataset::SetRowValue(TRow* ARow, Integer AFieldIndex, const Variant& AValue) {
  const TSlot& slot = FSlots.at(static_cast<std::size_t>(AFieldIndex));
  Byte* data = ARow->Data.data();
  if (AValue.IsNull() || AValue.IsEmpty()) {
    SetNull(data, AFieldIndex, true);
    if (slot.Blob) ARow->Blobs[static_cast<std::size_t>(AFieldIndex)].clear();
    else std::memset(data + slot.Offset, 0, static_cast<std::size_t>(slot.Size));
    return;
  }
  Byte* p = data + slot.Offset;
  switch (slot.Type) {
    case ftString:
    case ftFixedChar:
    case ftGuid: {
      AnsiString owned;
      std::string_view text;
      if (AValue.VType() == varString) {
        text = AValue.RawStr();
      } else {
        owned = AValue.AsString();
        text = owned;
      }
      PutText(p, slot, text.substr(0, static_cast<std::size_t>(slot.Size - 1)));
      break;
    }
    case ftSmallint: PutRaw<SmallInt>(p, static_cast<SmallInt>(AValue.AsInt64())); break;
    case ftWord: PutRaw<Word>(p, static_cast<Word>(AValue.AsInt64())); break;
    case ftBoolean: PutRaw<SmallInt>(p, AValue.AsBoolean() ? 1 : 0); break;
    case ftInteger:
    case ftAutoInc: PutRaw<Integer>(p, static_cast<Integer>(AValue.AsInt64())); break;
    case ftLargeint: PutRaw<Int64>(p, AValue.AsInt64()); break;
    case ftBCD: PutRaw<Int64>(p, AValue.AsCurrency().Value); break;
    case ftFMTBcd: {
      std::string value;
      if (!VariantToDecimal(AValue, '.', value))
        DatabaseErrorFmt(DbMsg::SNotAFloat, {VarToStr(AValue)}, this);
      const std::size_t n = static_cast<std::size_t>(slot.Size);
      std::memset(p, 0, n);
      std::memcpy(p, value.data(), std::min(value.size(), n - 1));
      break;
    }
    case ftFloat:
    case ftCurrency: PutRaw<Double>(p, AValue.AsDouble()); break;
    case ftDate:
    case ftTime:
    case ftDateTime: PutRaw<Double>(p, AValue.AsDate()); break;
    case ftBytes:
    case ftVarBytes: {
      const AnsiString bytes = AValue.AsString();
      std::memset(p, 0, static_cast<std::size_t>(slot.Size));
      if (slot.Type == ftVarBytes) {
        const Word n = static_cast<Word>(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(slot.Size - 2)));
        PutRaw<Word>(p, n);
        std::memcpy(p + 2, bytes.data(), n);
      } else {
        std::memcpy(p, bytes.data(), std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(slot.Size)));
      }
      break;
    }
    default:
      if (!slot.Blob) DatabaseErrorFmt(DbMsg::SUnknownFieldType, {FieldDefs()->Items(AFieldIndex)->Name()}, this);
      ARow->Blobs[static_cast<std::size_t>(AFieldIndex)] = AValue.AsString();
      break;
  }
  SetNull(data, AFieldIndex, false);
}

Variant TBufDataset::RowValue(const TRow* ARow, Integer AFieldIndex) const {
  const TSlot& slot = FSlots.at(static_cast<std::size_t>(AFieldIndex));
  const Byte* data = ARow->Data.data();
  if (IsNullIn(data, AFieldIndex)) return Variant::Null();
  const Byte* p = data + slot.Offset;
  switch (slot.Type) {
    case ftString:
    case ftFixedChar:
    case ftGuid:
      return AnsiString(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), slot.Size));
    case ftSmallint: return GetRawValue<SmallInt>(p);
    case ftWord: return GetRawValue<Word>(p);
    case ftBoolean: return GetRawValue<SmallInt>(p) != 0;
    case ftInteger:
    case ftAutoInc: return GetRawValue<Integer>(p);
    case ftLargeint: return GetRawValue<Int64>(p);
    case ftBCD: return Currency{GetRawValue<Int64>(p)};
    case ftFMTBcd: return AnsiString(DecimalIn(p));
    case ftFloat:
    case ftCurrency: return GetRawValue<Double>(p);
    case ftDate:
    case ftTime:
    case ftDateTime: return Variant::FromDate(GetRawValue<Double>(p));
    case ftBytes: return AnsiString(reinterpret_cast<const char*>(p), static_cast<std::size_t>(slot.Size));
    case ftVarBytes: {
      const Word n = std::min<Word>(GetRawValue<Word>(p), static_cast<Word>(slot.Size - 2));
      return AnsiString(reinterpret_cast<const char*>(p + 2), n);
    }
    default:
      if (slot.Blob) return ARow->Blobs[static_cast<std::size_t>(AFieldIndex)];
      return Variant::Null();
  }
}

TUpdateStatus TBufDataset::UpdateStatus() {
  if (!Active() || IsEmpty()) return usUnmodified;
  if (State() == dsInsert) return usInserted;
  const TRow* row = RowOf(ActiveBuffer());
  return row ? row->Status : usUnmodified;
}

// --- Field values ---------------------------------------------------------------------------------------

bool TBufDataset::GetFieldData(TField* AField, void* ABuffer, bool) { return GetFieldData(AField, ABuffer); }

void TBufDataset::SetFieldData(TField* AField, const void* ABuffer, bool) { SetFieldData(AField, ABuffer); }

// --- Sorting ---------------------------------------------------------------------------------------------

TSortMark TBufDataset::SortByColumn(const AnsiString& AFieldName, bool, bool) {
  SetIndexFieldNames(AFieldName);
  return smAscending;
}

// --- Files ---------------------------------------------------------------------------------------------------

void TBufDataset::LoadFromStream(TStream* AStream, TDataPacketFormat AFormat) {
  Close();
  FLoading = true;
  try {
    TBufPacketIO::Read(this, AStream, AFormat);
    Open();
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
}

void TBufDataset::SaveToStream(TStream* AStream, TDataPacketFormat AFormat) {
  if (Active()) CheckBrowseMode();
  TBufPacketIO::Write(this, AStream, AFormat);
}

void TBufDataset::LoadFromFile(const AnsiString& AFileName, TDataPacketFormat AFormat) {
  const AnsiString name = AFileName.empty() ? FFileName : AFileName;
  TOwned<TFileStream> file(new TFileStream(name, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(file.get(), AFormat);
}

void TBufDataset::SaveToFile(const AnsiString& AFileName, TDataPacketFormat AFormat) {
  const AnsiString name = AFileName.empty() ? FFileName : AFileName;
  TOwned<TFileStream> file(new TFileStream(name, fmCreate));
  SaveToStream(file.get(), AFormat);
}
