#include "platform/ui/listview.h"

#include <algorithm>

#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TListItem)
VP_IMPLEMENT_CLASS(TListItems)
VP_IMPLEMENT_CLASS_PUBLISHED(TListColumn)
VP_IMPLEMENT_CLASS(TListColumns)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomListView)
VP_IMPLEMENT_CLASS(TListView)
VP_IMPLEMENT_CLASS(EListViewError)

namespace {

constexpr Integer kIconCellWidth = 80, kIconSize = 32, kSmallCellWidth = 120;

[[noreturn]] void RaiseItemIndex(Integer AIndex) {
  RaiseNew<EListViewError>(Format(RtlMsg::SListIndexError, {AIndex}));
}

}  // namespace

// --- TListItem ------------------------------------------------------------------------------

TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner), FSubItems(new TStringList()) {
  if (!AOwner) RaiseNew<EListViewError>("Элемент списка без коллекции элементов");
  AOwner->FLoose.insert(this);
  FSubItems->OnChange = TNotifyEvent::Of<&TListItem::SubItemsChange>(this);
}

TListItem::~TListItem() { FSubItems->Free(); }

void TListItem::BeforeDestruction() {
  FDeleting = true;
  FOwner->FLoose.erase(this);
  if (FInList) FOwner->Remove(this);
  if (FOwner->FOwner) FOwner->FOwner->ItemGone(this);
  inherited::BeforeDestruction();
}

TPersistent* TListItem::GetOwner() const { return FOwner; }

TCustomListView* TListItem::ListView() const { return FOwner->Owner(); }

void TListItem::Assign(TPersistent* ASource) {
  if (auto* item = dynamic_cast<TListItem*>(ASource)) {
    FCaption = item->FCaption;
    FData = item->FData;
    FImageIndex = item->FImageIndex;
    FStateIndex = item->FStateIndex;
    FChecked = item->FChecked;
    FSubItems->Assign(item->FSubItems);
    FSubItemImages = item->FSubItemImages;
    Changed(ctText);
    return;
  }
  inherited::Assign(ASource);
}

void TListItem::Changed(TItemChange AChange) {
  TCustomListView* view = ListView();
  if (!view || !FInList || FOwner->Updating()) return;
  view->Invalidate();
  if (view->OnChange) view->OnChange(view, this, AChange);
  // A list sorted by text keeps its order as texts change.
  if (AChange == ctText && IsLiveObject(view) && view->KeepsTextOrder()) view->Sort();
}

void TListItem::SubItemsChange(TObject*) { Changed(ctText); }

void TListItem::SetCaption(const AnsiString& AValue) {
  FCaption = AValue;
  Changed(ctText);
}

void TListItem::SetChecked(bool AValue) {
  if (FChecked == AValue) return;
  FChecked = AValue;
  Changed(ctState);
  TCustomListView* view = ListView();
  if (view && FInList && view->OnItemChecked) view->OnItemChecked(view, this);
}

void TListItem::SetState(TListItemState AState, bool AValue) {
  if (FStates.Contains(AState) == AValue) return;
  if (TCustomListView* view = ListView(); view && FInList) {
    view->ItemStateChanged(this, AState, AValue);
    return;
  }
  if (AValue)
    FStates.Include(AState);
  else
    FStates.Exclude(AState);
}

void TListItem::SetImageIndex(Integer AValue) {
  FImageIndex = AValue;
  Changed(ctImage);
}

void TListItem::SetStateIndex(Integer AValue) {
  FStateIndex = AValue;
  Changed(ctImage);
}

void TListItem::SetSubItems(TStrings* AValue) {
  if (AValue)
    FSubItems->Assign(AValue);
  else
    FSubItems->Clear();
}

Integer TListItem::SubItemImages(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= FSubItems->Count()) RaiseItemIndex(AIndex);
  return static_cast<std::size_t>(AIndex) < FSubItemImages.size() ? FSubItemImages[static_cast<std::size_t>(AIndex)]
                                                                  : -1;
}

void TListItem::SetSubItemImages(Integer AIndex, Integer AValue) {
  if (AIndex < 0 || AIndex >= FSubItems->Count()) RaiseItemIndex(AIndex);
  if (FSubItemImages.size() <= static_cast<std::size_t>(AIndex))
    FSubItemImages.resize(static_cast<std::size_t>(AIndex) + 1, -1);
  FSubItemImages[static_cast<std::size_t>(AIndex)] = AValue;
  Changed(ctImage);
}

Integer TListItem::Left() const {
  TCustomListView* view = ListView();
  if (FLeft >= 0 || !view || !FInList) return FLeft;
  return view->CellRect(static_cast<Integer>(FIndex)).Left;
}

void TListItem::SetLeft(Integer AValue) {
  FLeft = AValue;
  Changed(ctState);
}

Integer TListItem::Top() const {
  TCustomListView* view = ListView();
  if (FTop >= 0 || !view || !FInList) return FTop;
  return view->CellRect(static_cast<Integer>(FIndex)).Top;
}

void TListItem::SetTop(Integer AValue) {
  FTop = AValue;
  Changed(ctState);
}

void TListItem::Delete() {
  if (FDeleting) return;
  if (FInList)
    FOwner->Delete(static_cast<Integer>(FIndex));
  else
    Free();
}

void TListItem::MakeVisible(bool PartialOK) {
  TCustomListView* view = ListView();
  if (!view || !FInList) return;
  const Integer line = view->LineOf(static_cast<Integer>(FIndex));
  const Integer lines = view->PageLines();
  (void)PartialOK;
  if (line < view->FirstLine())
    view->ScrollToLine(line);
  else if (line >= view->FirstLine() + lines)
    view->ScrollToLine(line - lines + 1);
}

// --- TListItems -----------------------------------------------------------------------------

TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

TListItems::~TListItems() {
  // Items made for this collection and never put into the list go with it.
  while (!FLoose.empty()) (*FLoose.begin())->Free();
}

TPersistent* TListItems::GetOwner() const { return FOwner; }

void TListItems::Assign(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TListItems*>(ASource)) {
    if (source == this) return;
    BeginUpdate();
    Clear();
    for (TListItem* item : source->FItems) Add()->Assign(item);
    EndUpdate();
    return;
  }
  inherited::Assign(ASource);
}

void TListItems::CheckOwn(const TListItem* AItem, bool AAllowNil) const {
  if (!AItem) {
    if (!AAllowNil) RaiseNew<EListViewError>("Элемент списка не задан (nil)");
    return;
  }
  if (AItem->FOwner != this)
    RaiseNew<EListViewError>("Элемент \"" + AItem->Caption() + "\" принадлежит другому списку");
}

void TListItems::CheckIndex(Integer AIndex, Integer ALimit) const {
  if (AIndex < 0 || AIndex > ALimit) RaiseItemIndex(AIndex);
}

void TListItems::Renumber(std::size_t AFrom) {
  for (std::size_t i = AFrom; i < FItems.size(); ++i) FItems[i]->FIndex = i;
}

void TListItems::Changed() {
  if (FOwner) FOwner->ItemsChanged();
}

TListItem* TListItems::Item(Integer AIndex) const {
  CheckIndex(AIndex, Count() - 1);
  return FItems[static_cast<std::size_t>(AIndex)];
}

void TListItems::SetItem(Integer AIndex, TListItem* AValue) {
  TListItem* target = Item(AIndex);
  if (AValue) target->Assign(AValue);
}

void TListItems::SetCount(Integer AValue) {
  if (AValue < 0) RaiseItemIndex(AValue);
  // A count no list can hold, or more items than memory can take, is
  // refused before the first one is made.
  if (AValue > MaxListSize) RaiseNew<EListViewError>(Format(RtlMsg::SListCountError, {AValue}));
  if (AValue > Count()) CheckMemoryRequest(static_cast<long double>(AValue - Count()) * sizeof(TListItem));
  BeginUpdate();
  try {
    while (Count() > AValue) Delete(Count() - 1);
    while (Count() < AValue) Add();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(Integer AIndex) {
  CheckIndex(AIndex, Count());
  auto* item = new TListItem(this);
  InsertItem(item, AIndex);
  return item;
}

void TListItems::AddItem(TListItem* AItem) { InsertItem(AItem, Count()); }

void TListItems::InsertItem(TListItem* AItem, Integer AIndex) {
  CheckOwn(AItem, false);
  if (AItem->FInList) RaiseNew<EListViewError>("Элемент \"" + AItem->Caption() + "\" уже в списке");
  CheckIndex(AIndex, Count());
  FItems.insert(FItems.begin() + AIndex, AItem);
  AItem->FInList = true;
  FLoose.erase(AItem);
  Renumber(static_cast<std::size_t>(AIndex));
  Changed();
  if (FOwner && FOwner->OnInsert) FOwner->OnInsert(FOwner, AItem);
}

void TListItems::Remove(TListItem* AItem) {
  const std::size_t at = AItem->FIndex;
  if (at < FItems.size() && FItems[at] == AItem) {
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(at));
    Renumber(at);
  }
  AItem->FInList = false;
  Changed();
}

void TListItems::Delete(Integer AIndex) {
  TListItem* item = Item(AIndex);
  if (FOwner && FOwner->OnDeletion) FOwner->OnDeletion(FOwner, item);
  if (IsLiveObject(item) && item->FInList) item->Free();
}

void TListItems::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  try {
    if (FOwner && FOwner->OnDeletion)
      for (TListItem* item : std::vector<TListItem*>(FItems))
        if (IsLiveObject(item)) FOwner->OnDeletion(FOwner, item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  std::vector<TListItem*> items;
  items.swap(FItems);
  for (TListItem* item : items) {
    if (!IsLiveObject(item)) continue;
    item->FInList = false;
    item->Free();
  }
  Changed();
  EndUpdate();
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

void TListItems::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) {
    if (FOwner && FOwner->KeepsTextOrder()) FOwner->Sort();
    Changed();
  }
}

void TListItems::Exchange(Integer AIndex1, Integer AIndex2) {
  CheckIndex(AIndex1, Count() - 1);
  CheckIndex(AIndex2, Count() - 1);
  std::swap(FItems[static_cast<std::size_t>(AIndex1)], FItems[static_cast<std::size_t>(AIndex2)]);
  FItems[static_cast<std::size_t>(AIndex1)]->FIndex = static_cast<std::size_t>(AIndex1);
  FItems[static_cast<std::size_t>(AIndex2)]->FIndex = static_cast<std::size_t>(AIndex2);
  Changed();
}

void TListItems::Move(Integer AFromIndex, Integer AToIndex) {
  CheckIndex(AFromIndex, Count() - 1);
  CheckIndex(AToIndex, Count() - 1);
  TListItem* item = FItems[static_cast<std::size_t>(AFromIndex)];
  FItems.erase(FItems.begin() + AFromIndex);
  FItems.insert(FItems.begin() + AToIndex, item);
  Renumber(static_cast<std::size_t>(std::min(AFromIndex, AToIndex)));
  Changed();
}

TListItem* TListItems::FindCaption(Integer StartIndex, const AnsiString& Value, bool Partial, bool Inclusive,
                                   bool Wrap, bool PartStart) const {
  const Integer count = Count();
  if (count == 0 || StartIndex < 0 || StartIndex >= count) return nullptr;
  auto matches = [&](const TListItem* AItem) {
    if (!Partial) return AItem->Caption() == Value;
    const std::size_t at = AItem->Caption().find(Value);
    return PartStart ? at == 0 : at != AnsiString::npos;
  };
  Integer i = Inclusive ? StartIndex : StartIndex + 1;
  // Each item is looked at once at most, from the start onwards (and round
  // to the start when wrapping).
  for (Integer seen = Inclusive ? 0 : 1; seen < count + (Inclusive ? 0 : 1); ++seen, ++i) {
    if (i >= count) {
      if (!Wrap) return nullptr;
      i = 0;
    }
    if (!Inclusive && i == StartIndex) return nullptr;
    if (matches(FItems[static_cast<std::size_t>(i)])) return FItems[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

TListItem* TListItems::FindData(Int64 AData) const {
  for (TListItem* item : FItems)
    if (item->FData == AData) return item;
  return nullptr;
}

Integer TListItems::IndexOf(const TListItem* AItem) const {
  if (!AItem || AItem->FOwner != this || !AItem->FInList) return -1;
  return static_cast<Integer>(AItem->FIndex);
}

// --- Columns -------------------------------------------------------------------------------------

void TListColumn::Publish(TPublisher& P) {
  P.Property("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify);
  P.Field("AutoSize", &TListColumn::AutoSize).Default(false);
  P.Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  P.Field("ImageIndex", &TListColumn::ImageIndex).Default(-1);
  P.Field("MaxWidth", &TListColumn::MaxWidth).Default(0);
  P.Field("MinWidth", &TListColumn::MinWidth).Default(0);
  P.Field("Tag", &TListColumn::Tag).Default(0);
  P.Property("Visible", &TListColumn::Visible, &TListColumn::SetVisible).Default(true);
  P.Property("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50);
  P.Field("SortIndicator", &TListColumn::SortIndicator).Default(sdAscending);
}

TListColumn::TListColumn(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TListColumn::Assign(TPersistent* ASource) {
  if (auto* column = dynamic_cast<TListColumn*>(ASource)) {
    FCaption = column->FCaption;
    FWidth = column->FWidth;
    FAlignment = column->FAlignment;
    FVisible = column->FVisible;
    AutoSize = column->AutoSize;
    ImageIndex = column->ImageIndex;
    MaxWidth = column->MaxWidth;
    MinWidth = column->MinWidth;
    Tag = column->Tag;
    Changed(false);
    return;
  }
  inherited::Assign(ASource);
}

AnsiString TListColumn::GetDisplayName() const { return FCaption.empty() ? inherited::GetDisplayName() : FCaption; }

void TListColumn::SetCaption(const AnsiString& AValue) {
  FCaption = AValue;
  Changed(false);
}

void TListColumn::SetWidth(Integer AValue) {
  FWidth = std::max(AValue, 0);
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment AValue) {
  FAlignment = AValue;
  Changed(false);
}

void TListColumn::SetVisible(bool AValue) {
  FVisible = AValue;
  Changed(false);
}

TListColumns::TListColumns(TCustomListView* AOwner)
    : TCollection(TListColumn::StaticClass()), FOwner(AOwner) {}

TPersistent* TListColumns::GetOwner() const { return FOwner; }

void TListColumns::Update(TCollectionItem*) {
  if (FOwner) FOwner->Invalidate();
}

// --- TCustomListView -------------------------------------------------------------------------

void TCustomListView::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Field("AutoSort", &TCustomListView::AutoSort).Default(true);
  P.Field("AutoSortIndicator", &TCustomListView::AutoSortIndicator).Default(false);
  P.Field("AutoWidthLastColumn", &TCustomListView::AutoWidthLastColumn).Default(false);
  P.Property("Checkboxes", &TCustomListView::Checkboxes, &TCustomListView::SetCheckboxes).Default(false);
  P.Property("Columns", &TCustomListView::Columns, &TCustomListView::SetColumns);
  P.Field("ColumnClick", &TCustomListView::ColumnClick).Default(true);
  P.Field("FlatScrollBars", &TCustomListView::FlatScrollBars).Default(false);
  P.Field("FullDrag", &TCustomListView::FullDrag).Default(false);
  P.Property("GridLines", &TCustomListView::GridLines, &TCustomListView::SetGridLines).Default(false);
  P.Field("HideSelection", &TCustomListView::HideSelection).Default(true);
  P.Field("HotTrack", &TCustomListView::HotTrack).Default(false);
  P.Property("Items", &TCustomListView::Items, &TCustomListView::SetItems);
  P.Property("LargeImages", &TCustomListView::LargeImages, &TCustomListView::SetLargeImages);
  P.Property("MultiSelect", &TCustomListView::MultiSelect, &TCustomListView::SetMultiSelect).Default(false);
  P.Field("OwnerData", &TCustomListView::OwnerData).Default(false);
  P.Field("ReadOnly", &TCustomListView::ReadOnly).Default(false);
  P.Property("RowSelect", &TCustomListView::RowSelect, &TCustomListView::SetRowSelect).Default(false);
  P.Property("ScrollBars", &TCustomListView::ScrollBars, &TCustomListView::SetScrollBars).Default(ssBoth);
  P.Property("ShowColumnHeader", &TCustomListView::ShowColumnHeader, &TCustomListView::SetShowColumnHeader)
      .Default(true);
  P.Property("SortColumn", &TCustomListView::SortColumn, &TCustomListView::SetSortColumn).Default(0);
  P.Property("SortDirection", &TCustomListView::SortDirection, &TCustomListView::SetSortDirection)
      .Default(sdAscending);
  P.Property("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages);
  P.Property("SortType", &TCustomListView::SortType, &TCustomListView::SetSortType).Default(vstNone);
  P.Property("StateImages", &TCustomListView::StateImages, &TCustomListView::SetStateImages);
  P.Field("ToolTips", &TCustomListView::ToolTips).Default(true);
  P.Property("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle).Default(vsIcon);
  P.Field("OnChange", &TCustomListView::OnChange);
  P.Field("OnColumnClick", &TCustomListView::OnColumnClick);
  P.Field("OnColumnRClick", &TCustomListView::OnColumnRClick);
  P.Field("OnCompare", &TCustomListView::OnCompare);
  P.Field("OnDeletion", &TCustomListView::OnDeletion);
  P.Field("OnEdited", &TCustomListView::OnEdited);
  P.Field("OnEditing", &TCustomListView::OnEditing);
  P.Field("OnInsert", &TCustomListView::OnInsert);
  P.Field("OnItemChecked", &TCustomListView::OnItemChecked);
  P.Field("OnSelectItem", &TCustomListView::OnSelectItem);
}

TCustomListView::TCustomListView(TComponent* AOwner)
    : TCustomRowView(AOwner), FItems(new TListItems(this)), FColumns(new TListColumns(this)) {
  SetBounds(0, 0, 250, 150);
}

TCustomListView::~TCustomListView() {
  FFocused = FLastSelected = nullptr;
  FItems->FOwner = nullptr;  // the items go without events
  FItems->Clear();
  FItems->Free();
  FColumns->Free();
}

void TCustomListView::SetViewStyle(TViewStyle AValue) {
  FViewStyle = AValue;
  ResetScroll();
  ItemsChanged();
}
void TCustomListView::SetCheckboxes(bool AValue) {
  FCheckboxes = AValue;
  Invalidate();
}
void TCustomListView::SetMultiSelect(bool AValue) { FMultiSelect = AValue; }
void TCustomListView::SetRowSelect(bool AValue) {
  FRowSelect = AValue;
  Invalidate();
}
void TCustomListView::SetGridLines(bool AValue) {
  FGridLines = AValue;
  Invalidate();
}
void TCustomListView::SetShowColumnHeader(bool AValue) {
  FShowColumnHeader = AValue;
  ItemsChanged();
}
void TCustomListView::SetSortType(TViewSortType AValue) {
  FSortType = AValue;
  if (AValue != vstNone && !IsLoading()) Sort();
}
void TCustomListView::SetSortColumn(Integer AValue) {
  FSortColumn = AValue;
  if (FSortType != vstNone && !IsLoading()) Sort();
}
void TCustomListView::SetSortDirection(TSortDirection AValue) {
  FSortDirection = AValue;
  if (FSortType != vstNone && !IsLoading()) Sort();
}

void TCustomListView::Loaded() {
  inherited::Loaded();
  if (FSortType != vstNone) Sort();
  ItemsChanged();
}

void TCustomListView::ItemsChanged() {
  if (FItems->Updating()) return;
  UpdateScrollBars();
  Invalidate();
}

void TCustomListView::ItemGone(TListItem* AItem) {
  if (FFocused == AItem) FFocused = nullptr;
  if (FLastSelected == AItem) FLastSelected = nullptr;
  EditedObjectGone(AItem);
}

void TCustomListView::ItemStateChanged(TListItem* AItem, TListItemState AState, bool AValue) {
  if (AState == lisSelected && AValue && !FMultiSelect)
    for (TListItem* other : FItems->FItems)
      if (other != AItem && other->FStates.Contains(lisSelected)) {
        other->FStates.Exclude(lisSelected);
        if (OnSelectItem) OnSelectItem(this, other, false);
      }
  if (AValue)
    AItem->FStates.Include(AState);
  else
    AItem->FStates.Exclude(AState);
  if (AState == lisFocused) {
    if (AValue) {
      if (FFocused && FFocused != AItem) FFocused->FStates.Exclude(lisFocused);
      FFocused = AItem;
    } else if (FFocused == AItem) {
      FFocused = nullptr;
    }
  }
  if (AState == lisSelected) {
    if (AValue) FLastSelected = AItem;
    if (!AValue && FLastSelected == AItem) FLastSelected = nullptr;
  }
  Invalidate();
  if (OnChange && !FItems->Updating()) OnChange(this, AItem, ctState);
  if (AState == lisSelected && OnSelectItem && IsLiveObject(AItem)) OnSelectItem(this, AItem, AValue);
}

TListItem* TCustomListView::Selected() const {
  for (TListItem* item : FItems->FItems)
    if (item->FStates.Contains(lisSelected)) return item;
  return nullptr;
}

void TCustomListView::SetSelected(TListItem* AValue) {
  FItems->CheckOwn(AValue, true);
  if (!AValue) {
    ClearSelection();
    return;
  }
  if (FMultiSelect) ClearSelection();
  AValue->SetState(lisSelected, true);
  AValue->SetState(lisFocused, true);
}

void TCustomListView::SetItemFocused(TListItem* AValue) {
  FItems->CheckOwn(AValue, true);
  if (AValue)
    AValue->SetState(lisFocused, true);
  else if (FFocused)
    FFocused->SetState(lisFocused, false);
}

Integer TCustomListView::ItemIndex() const {
  TListItem* item = Selected();
  return item ? item->Index() : -1;
}

void TCustomListView::SetItemIndex(Integer AValue) {
  if (AValue == -1) {
    ClearSelection();
    return;
  }
  SetSelected(FItems->Item(AValue));
}

Integer TCustomListView::SelCount() const {
  Integer count = 0;
  for (TListItem* item : FItems->FItems)
    if (item->FStates.Contains(lisSelected)) ++count;
  return count;
}

TListItem* TCustomListView::DropTarget() const {
  for (TListItem* item : FItems->FItems)
    if (item->FStates.Contains(lisDropTarget)) return item;
  return nullptr;
}

void TCustomListView::SetDropTarget(TListItem* AValue) {
  FItems->CheckOwn(AValue, true);
  for (TListItem* item : FItems->FItems)
    if (item != AValue && item->FStates.Contains(lisDropTarget)) item->SetState(lisDropTarget, false);
  if (AValue) AValue->SetState(lisDropTarget, true);
}

TListItem* TCustomListView::TopItem() const {
  if (FItems->FItems.empty()) return nullptr;
  const Integer index = std::min<Integer>(FirstLine() * (FViewStyle == vsReport ? 1 : PerLine()), FItems->Count() - 1);
  return FItems->FItems[static_cast<std::size_t>(index)];
}

void TCustomListView::ClearSelection() {
  for (TListItem* item : std::vector<TListItem*>(FItems->FItems))
    if (IsLiveObject(item) && item->FStates.Contains(lisSelected)) item->SetState(lisSelected, false);
}

void TCustomListView::SelectAll() {
  if (!FMultiSelect) return;
  for (TListItem* item : std::vector<TListItem*>(FItems->FItems))
    if (IsLiveObject(item)) item->SetState(lisSelected, true);
}

void TCustomListView::AddItem(const AnsiString& Item, TObject* AObject) {
  TListItem* item = FItems->Add();
  item->SetCaption(Item);
  item->SetData(static_cast<Int64>(reinterpret_cast<std::uintptr_t>(AObject)));
}

Integer TCustomListView::DefaultCompare(TListItem* Item1, TListItem* Item2) {
  if (OnCompare) {
    LongInt result = 0;
    OnCompare(this, Item1, Item2, 0, result);
    return result;
  }
  Integer result;
  if (FSortType == vstData) {
    result = Item1->Data() < Item2->Data() ? -1 : (Item1->Data() > Item2->Data() ? 1 : 0);
  } else if (FSortColumn <= 0) {
    result = AnsiCompareText(Item1->Caption(), Item2->Caption());
  } else {
    const Integer sub = FSortColumn - 1;
    const AnsiString a = sub < Item1->SubItems()->Count() ? Item1->SubItems()->Strings(sub) : AnsiString();
    const AnsiString b = sub < Item2->SubItems()->Count() ? Item2->SubItems()->Strings(sub) : AnsiString();
    result = AnsiCompareText(a, b);
  }
  return FSortDirection == sdDescending ? -result : result;
}

bool TCustomListView::CustomSort(const std::function<Integer(TListItem*, TListItem*)>& ACompare) {
  // Sorted in a copy: a comparison that raises leaves the order as it was.
  std::vector<TListItem*> sorted = FItems->FItems;
  std::stable_sort(sorted.begin(), sorted.end(), [&](TListItem* A, TListItem* B) { return ACompare(A, B) < 0; });
  FItems->FItems = std::move(sorted);
  FItems->Renumber(0);
  ItemsChanged();
  return true;
}

bool TCustomListView::AlphaSort() {
  return CustomSort([this](TListItem* A, TListItem* B) { return DefaultCompare(A, B); });
}

void TCustomListView::Sort() { AlphaSort(); }

void TCustomListView::ColRightClick(TListColumn* AColumn, const TPoint& APoint) {
  if (OnColumnRClick) OnColumnRClick(this, AColumn, APoint);
}

void TCustomListView::ColClick(TListColumn* AColumn) {
  if (OnColumnClick) OnColumnClick(this, AColumn);
  if (!IsLiveObject(AColumn) || !AutoSort || FSortType == vstNone) return;
  if (FSortColumn == AColumn->Index()) {
    FSortDirection = FSortDirection == sdAscending ? sdDescending : sdAscending;
  } else {
    FSortColumn = AColumn->Index();
    FSortDirection = sdAscending;
  }
  if (AutoSortIndicator) AColumn->SortIndicator = FSortDirection;
  Sort();
}

// --- Geometry ---------------------------------------------------------------------------------

Integer TCustomListView::RowHeight() const { return WindowCanvas()->TextHeight("Wg") + 4; }

Integer TCustomListView::HeaderHeight() const {
  return FViewStyle == vsReport && FShowColumnHeader ? WindowCanvas()->TextHeight("Wg") + 8 : 0;
}

Integer TCustomListView::CellWidth() const {
  switch (FViewStyle) {
    case vsIcon: return kIconCellWidth;
    case vsSmallIcon:
    case vsList: return kSmallCellWidth;
    case vsReport: break;
  }
  return std::max(ClientWidth(), 1);
}

Integer TCustomListView::CellHeight() const {
  return FViewStyle == vsIcon ? kIconSize + 2 * WindowCanvas()->TextHeight("Wg") + 8 : RowHeight();
}

Integer TCustomListView::PerLine() const {
  if (FViewStyle == vsReport) return 1;
  if (FViewStyle == vsList) return std::max((ClientHeight() - HeaderHeight()) / CellHeight(), 1);
  const Integer width = ViewWidth();
  return std::max(width / CellWidth(), 1);
}

Integer TCustomListView::LineOf(Integer AIndex) const { return AIndex / PerLine(); }

Integer TCustomListView::LineCount() const {
  const Integer per = PerLine();
  return (FItems->Count() + per - 1) / per;
}

Integer TCustomListView::PageLines() const {
  if (FViewStyle == vsList) return std::max(ClientWidth() / CellWidth(), 1);
  return std::max((ClientHeight() - HeaderHeight()) / CellHeight(), 1);
}

TRect TCustomListView::CellRect(Integer AIndex) const {
  const Integer per = PerLine(), line = AIndex / per - FirstLine(), place = AIndex % per;
  const Integer w = CellWidth(), h = CellHeight(), top = HeaderHeight();
  if (FViewStyle == vsList) return {line * w, top + place * h, (line + 1) * w, top + (place + 1) * h};
  if (FViewStyle == vsReport) return {0, top + line * h, ClientWidth(), top + (line + 1) * h};
  return {place * w, top + line * h, (place + 1) * w, top + (line + 1) * h};
}

TRect TCustomListView::ItemRect(const TListItem* AItem) const {
  if (!AItem || AItem->FOwner != FItems || !AItem->FInList) return {};
  return CellRect(static_cast<Integer>(AItem->FIndex));
}

Integer TCustomListView::ColumnAt(Integer X) const {
  Integer left = -ScrolledLeft();
  for (Integer c = 0; c < FColumns->Count(); ++c) {
    TListColumn* column = FColumns->Items(c);
    if (!column->Visible()) continue;
    if (X >= left && X < left + column->Width()) return c;
    left += column->Width();
  }
  return -1;
}

TListItem* TCustomListView::GetItemAt(Integer X, Integer Y) const {
  const Integer top = HeaderHeight();
  if (X < 0 || Y < top || X >= ClientWidth() || Y >= ClientHeight()) return nullptr;
  const Integer w = CellWidth(), h = CellHeight(), per = PerLine();
  Integer index;
  if (FViewStyle == vsReport) {
    index = FirstLine() + (Y - top) / h;
  } else if (FViewStyle == vsList) {
    const Integer place = (Y - top) / h;
    if (place >= per) return nullptr;
    index = (FirstLine() + X / w) * per + place;
  } else {
    const Integer place = X / w;
    if (place >= per) return nullptr;
    index = (FirstLine() + (Y - top) / h) * per + place;
  }
  if (index < 0 || index >= FItems->Count()) return nullptr;
  return FItems->FItems[static_cast<std::size_t>(index)];
}

TListItem* TCustomListView::GetNearestItem(TPoint APoint, TSearchDirection Direction) const {
  if (FItems->FItems.empty()) return nullptr;
  if (TListItem* item = GetItemAt(APoint.X, APoint.Y)) return item;
  const Integer top = HeaderHeight();
  const Integer y = std::clamp(APoint.Y, top, std::max(ClientHeight() - 1, top));
  const Integer x = std::clamp(APoint.X, 0, std::max(ClientWidth() - 1, 0));
  if (TListItem* item = GetItemAt(x, y)) return item;
  // Past the last item: the last one lies above and to the left of the point.
  if (Direction == sdBelow || Direction == sdRight) return nullptr;
  return FItems->FItems.back();
}

TListItem* TCustomListView::GetNextItem(TListItem* StartItem, TSearchDirection Direction,
                                        TListItemStates States) const {
  FItems->CheckOwn(StartItem, true);
  const Integer count = FItems->Count();
  const bool backwards = Direction == sdAbove || Direction == sdLeft;
  Integer i = StartItem ? StartItem->Index() : (backwards ? count : -1);
  while (true) {
    i += backwards ? -1 : 1;
    if (i < 0 || i >= count) return nullptr;
    TListItem* item = FItems->FItems[static_cast<std::size_t>(i)];
    if ((item->FStates * States) == States) return item;
  }
}

Integer TCustomListView::ContentWidth() const {
  if (FViewStyle != vsReport) return 0;
  Integer width = 0;
  for (Integer c = 0; c < FColumns->Count(); ++c)
    if (FColumns->Items(c)->Visible()) width += FColumns->Items(c)->Width();
  return width;
}

void TCustomListView::SetSmallImages(TCustomImageList* AValue) {
  SetImageList(FSmallImages, AValue);
  ItemsChanged();
}
void TCustomListView::SetLargeImages(TCustomImageList* AValue) {
  SetImageList(FLargeImages, AValue);
  ItemsChanged();
}
void TCustomListView::SetStateImages(TCustomImageList* AValue) { SetImageList(FStateImages, AValue); }

void TCustomListView::ImageListGone(TCustomImageList* AList) {
  if (FSmallImages == AList) FSmallImages = nullptr;
  if (FLargeImages == AList) FLargeImages = nullptr;
  if (FStateImages == AList) FStateImages = nullptr;
  ItemsChanged();
}

// --- Editing in place -----------------------------------------------------------------------

void TCustomListView::BeginEditing(TListItem* AItem) {
  FItems->CheckOwn(AItem, false);
  if (!ReadOnly && AItem->FInList) EditInPlace(AItem);
}

bool TCustomListView::CanEdit(TObject* AObject) {
  bool allow = true;
  if (OnEditing) OnEditing(this, static_cast<TListItem*>(AObject), allow);
  return allow;
}

TRect TCustomListView::EditorBounds(TObject* AObject) {
  auto* item = static_cast<TListItem*>(AObject);
  item->MakeVisible(false);
  TRect r = ItemRect(item);
  if (FViewStyle == vsReport && FColumns->Count() > 0) r.Right = std::min(r.Right, FColumns->Items(0)->Width());
  const Integer left = r.Left + (FCheckboxes ? 18 : 0);
  return {left, r.Top, left + std::max<Integer>(r.Right - left, 60), r.Bottom + 2};
}

AnsiString TCustomListView::EditedText(TObject* AObject) const { return static_cast<TListItem*>(AObject)->Caption(); }

void TCustomListView::Edited(TObject* AObject, AnsiString& AText) {
  if (OnEdited) OnEdited(this, static_cast<TListItem*>(AObject), AText);
}

void TCustomListView::SetEditedText(TObject* AObject, const AnsiString& AText) {
  static_cast<TListItem*>(AObject)->SetCaption(AText);
}

// --- Input --------------------------------------------------------------------------------------

void TCustomListView::FocusItem(TListItem* AItem, TShiftState AShift) {
  if (!AItem) return;
  if (FMultiSelect && AShift.Contains(ssCtrl)) {
    AItem->SetState(lisSelected, !AItem->State(lisSelected));
    AItem->SetState(lisFocused, true);
  } else if (FMultiSelect && AShift.Contains(ssShift) && FFocused) {
    const Integer a = std::min(FFocused->Index(), AItem->Index()), b = std::max(FFocused->Index(), AItem->Index());
    for (Integer i = a; i <= b; ++i) FItems->Item(i)->SetState(lisSelected, true);
    AItem->SetState(lisFocused, true);
  } else {
    SetSelected(AItem);
  }
  if (IsLiveObject(AItem)) AItem->MakeVisible(false);
}

void TCustomListView::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (CanFocus() && !Focused()) SetFocus();
  EndEditing(false);
  inherited::MouseDown(AButton, AShift, X, Y);
  if (AButton == mbRight && Y < HeaderHeight()) {
    const Integer column = ColumnAt(X);
    if (column >= 0) ColRightClick(FColumns->Items(column), TPoint{X, Y});
    return;
  }
  if (AButton != mbLeft) return;
  if (Y < HeaderHeight()) {
    const Integer column = ColumnAt(X);
    if (column >= 0 && ColumnClick) ColClick(FColumns->Items(column));
    return;
  }
  TListItem* item = GetItemAt(X, Y);
  if (!item) return;
  if (FCheckboxes) {
    const TRect r = ItemRect(item);
    if (X >= r.Left && X < r.Left + 18) {
      item->SetChecked(!item->Checked());
      return;
    }
  }
  FocusItem(item, AShift);
}

void TCustomListView::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  if (AKey == 0 || FItems->FItems.empty()) return;
  const Integer count = FItems->Count();
  const Integer at = FFocused ? FFocused->Index() : -1;
  const Integer per = PerLine();
  const bool across = FViewStyle == vsIcon || FViewStyle == vsSmallIcon;
  Integer next = at;
  switch (AKey) {
    case VK_DOWN: next = at < 0 ? 0 : at + (across ? per : 1); break;
    case VK_UP: next = at - (across ? per : 1); break;
    case VK_RIGHT:
      if (FViewStyle == vsReport) return;
      next = at + (across ? 1 : per);
      break;
    case VK_LEFT:
      if (FViewStyle == vsReport) return;
      next = at - (across ? 1 : per);
      break;
    case VK_HOME: next = 0; break;
    case VK_END: next = count - 1; break;
    case VK_NEXT:
      next = at + PageLines() * (FViewStyle == vsReport ? 1 : per) - 1;
      break;
    case VK_PRIOR:
      next = at - PageLines() * (FViewStyle == vsReport ? 1 : per) + 1;
      break;
    case VK_SPACE:
      if (FCheckboxes && FFocused) FFocused->SetChecked(!FFocused->Checked());
      AKey = 0;
      return;
    case VK_F2:
      if (FFocused) BeginEditing(FFocused);
      AKey = 0;
      return;
    default: return;
  }
  next = std::clamp(next, 0, count - 1);
  FocusItem(FItems->FItems[static_cast<std::size_t>(next)], AShift);
  AKey = 0;
}

// --- Painting -----------------------------------------------------------------------------------

namespace {

void DrawCheck(TCanvas* ACanvas, const TRect& ABox, bool AChecked) {
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(clWindow);
  ACanvas->Pen()->SetColor(clBtnShadow);
  ACanvas->Rectangle(ABox);
  if (!AChecked) return;
  ACanvas->Pen()->SetColor(clWindowText);
  const Integer x = ABox.Left + 3, y = ABox.Top + (ABox.Bottom - ABox.Top) / 2;
  for (Integer d = 0; d < 2; ++d) {
    ACanvas->MoveTo(x, y - 1 + d);
    ACanvas->LineTo(x + 2, y + 1 + d);
    ACanvas->LineTo(x + 7, y - 4 + d);
  }
}

}  // namespace

void TCustomListView::Paint(TCanvas* ACanvas) {
  const TRect client = ClientRect();
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(Color() == clDefault ? clWindow : Color());
  ACanvas->FillRect(client);
  ACanvas->Font()->Assign(Font());
  const bool focused = FocusedOrEditing();
  const Integer textHeight = ACanvas->TextHeight("Wg");
  const Integer right = ViewWidth(), bottom = ViewHeight();
  const Integer scrolled = ScrolledLeft();
  // The header: one button a column, with the sort arrow.
  const Integer headerHeight = HeaderHeight();
  if (headerHeight > 0) {
    Integer left = -scrolled;
    for (Integer c = 0; c < FColumns->Count(); ++c) {
      TListColumn* column = FColumns->Items(c);
      if (!column->Visible()) continue;
      const TRect cell{left, 0, left + column->Width(), headerHeight};
      ACanvas->Brush()->SetColor(clBtnFace);
      ACanvas->FillRect(cell);
      ACanvas->Pen()->SetColor(clBtnShadow);
      ACanvas->MoveTo(cell.Right - 1, cell.Top + 2);
      ACanvas->LineTo(cell.Right - 1, cell.Bottom - 2);
      ACanvas->MoveTo(cell.Left, cell.Bottom - 1);
      ACanvas->LineTo(cell.Right, cell.Bottom - 1);
      ACanvas->Brush()->SetStyle(bsClear);
      ACanvas->Font()->SetColor(Font()->Color());
      Integer captionLeft = cell.Left + 4;
      if (FSmallImages && column->ImageIndex >= 0)
        captionLeft += DrawListImage(ACanvas, FSmallImages, column->ImageIndex, captionLeft,
                                     (headerHeight - FSmallImages->Height()) / 2);
      ACanvas->Brush()->SetStyle(bsClear);
      ACanvas->TextRect({captionLeft, cell.Top, cell.Right - 14, cell.Bottom}, captionLeft,
                        (headerHeight - textHeight) / 2, column->Caption());
      ACanvas->Brush()->SetStyle(bsSolid);
      if (FSortType != vstNone && c == FSortColumn) {
        const Integer ax = cell.Right - 10, ay = headerHeight / 2;
        ACanvas->Brush()->SetColor(clBtnShadow);
        if (FSortDirection == sdAscending)
          ACanvas->Polygon({{ax - 3, ay + 2}, {ax + 3, ay + 2}, {ax, ay - 2}});
        else
          ACanvas->Polygon({{ax - 3, ay - 2}, {ax + 3, ay - 2}, {ax, ay + 2}});
      }
      left = cell.Right;
    }
    if (left < client.Right) {
      ACanvas->Brush()->SetColor(clBtnFace);
      ACanvas->FillRect({left, 0, client.Right, headerHeight});
    }
  }
  // The items in view.
  FRowsPainted = 0;
  const Integer per = PerLine(), lines = PageLines() + 1;
  const Integer first = FirstLine() * per, last = std::min<Integer>((FirstLine() + lines) * per, FItems->Count());
  for (Integer i = first; i < last; ++i) {
    TListItem* item = FItems->FItems[static_cast<std::size_t>(i)];
    TRect cell = CellRect(i);
    if (cell.Top >= bottom) break;
    if (FViewStyle == vsReport) cell.Left -= scrolled;
    ++FRowsPainted;
    const bool selected = item->FStates.Contains(lisSelected) || item->FStates.Contains(lisDropTarget);
    const bool showSelection = selected && (focused || !HideSelection);
    const TColor selColor = focused ? clHighlight : clBtnShadow;
    Integer textLeft = cell.Left + 4;
    if (FCheckboxes) {
      const Integer boxTop = cell.Top + (cell.Bottom - cell.Top - 13) / 2;
      DrawCheck(ACanvas, {cell.Left + 3, boxTop, cell.Left + 16, boxTop + 13}, item->Checked());
      textLeft += 18;
    }
    // The state image, then the item's image: small beside the caption,
    // large above it in the icon style.
    const bool big = FViewStyle == vsIcon;
    const Integer imageTop = big ? cell.Top + 4 : cell.Top + (cell.Bottom - cell.Top - (FSmallImages ? FSmallImages->Height() : 0)) / 2;
    if (FStateImages && item->StateIndex() >= 0)
      textLeft += DrawListImage(ACanvas, FStateImages, item->StateIndex(), textLeft - 2,
                                cell.Top + (cell.Bottom - cell.Top - FStateImages->Height()) / 2);
    if (big) {
      if (FLargeImages)
        DrawListImage(ACanvas, FLargeImages, item->ImageIndex(), cell.Left + (cell.Right - cell.Left - FLargeImages->Width()) / 2,
                      imageTop);
    } else {
      textLeft += DrawListImage(ACanvas, FSmallImages, item->ImageIndex(), textLeft - 2, imageTop);
    }
    if (FViewStyle == vsReport) {
      Integer left = -scrolled;
      const Integer firstWidth = FColumns->Count() > 0 ? FColumns->Items(0)->Width() : right;
      TRect selRect{textLeft - 2, cell.Top, FRowSelect ? right : left + firstWidth, cell.Bottom};
      if (showSelection) {
        ACanvas->Brush()->SetStyle(bsSolid);
        ACanvas->Brush()->SetColor(selColor);
        ACanvas->FillRect(selRect);
      }
      const Integer y = cell.Top + (cell.Bottom - cell.Top - textHeight) / 2;
      const Integer columns = std::max(FColumns->Count(), 1);
      for (Integer c = 0; c < columns; ++c) {
        TListColumn* column = FColumns->Count() > 0 ? FColumns->Items(c) : nullptr;
        if (column && !column->Visible()) continue;
        const Integer width = column ? column->Width() : right;
        const AnsiString text = c == 0 ? item->Caption()
                                       : (c - 1 < item->SubItems()->Count() ? item->SubItems()->Strings(c - 1)
                                                                            : AnsiString());
        Integer cellLeft = c == 0 ? textLeft : left + 4;
        if (c > 0 && FSmallImages && c - 1 < item->SubItems()->Count() && item->SubItemImages(c - 1) >= 0)
          cellLeft += DrawListImage(ACanvas, FSmallImages, item->SubItemImages(c - 1), cellLeft - 2, imageTop);
        const bool inSelection = showSelection && (c == 0 || FRowSelect);
        ACanvas->Brush()->SetStyle(bsClear);
        ACanvas->Font()->SetColor(inSelection ? clHighlightText : Font()->Color());
        Integer x = cellLeft;
        if (column && column->Alignment() != taLeftJustify) {
          const Integer tw = ACanvas->TextWidth(text);
          x = column->Alignment() == taRightJustify ? left + width - 4 - tw : left + (width - tw) / 2;
        }
        if (!(c == 0 && item == EditedObject()))
          ACanvas->TextRect({cellLeft, cell.Top, std::min(left + width - 2, right), cell.Bottom}, x, y, text);
        left += width;
        if (FGridLines) {
          ACanvas->Pen()->SetColor(clBtnFace);
          ACanvas->MoveTo(left - 1, cell.Top);
          ACanvas->LineTo(left - 1, cell.Bottom);
        }
      }
      if (FGridLines) {
        ACanvas->Pen()->SetColor(clBtnFace);
        ACanvas->MoveTo(0, cell.Bottom - 1);
        ACanvas->LineTo(right, cell.Bottom - 1);
      }
      if (item == FFocused && focused) ACanvas->DrawFocusRect(selRect);
    } else {
      // Icon styles and the list: the (empty) image place, then the caption
      // beside it or under it.
      const Integer textWidth = std::min(ACanvas->TextWidth(item->Caption()), cell.Right - textLeft - 2);
      TRect textRect = big ? TRect{cell.Left + (cell.Right - cell.Left - textWidth) / 2 - 2, cell.Top + kIconSize + 6,
                                   cell.Left + (cell.Right - cell.Left + textWidth) / 2 + 2,
                                   cell.Top + kIconSize + 8 + textHeight}
                           : TRect{textLeft - 2, cell.Top, textLeft + textWidth + 2, cell.Bottom};
      if (showSelection) {
        ACanvas->Brush()->SetStyle(bsSolid);
        ACanvas->Brush()->SetColor(selColor);
        ACanvas->FillRect(textRect);
      }
      ACanvas->Brush()->SetStyle(bsClear);
      ACanvas->Font()->SetColor(showSelection ? clHighlightText : Font()->Color());
      if (item != EditedObject())
        ACanvas->TextRect(textRect, textRect.Left + 2, textRect.Top + (big ? 1 : (cell.Bottom - cell.Top - textHeight) / 2),
                          item->Caption());
      if (item == FFocused && focused) ACanvas->DrawFocusRect(textRect);
    }
  }
  ACanvas->Brush()->SetStyle(bsSolid);
  if (OnPaint) OnPaint(this);
}
