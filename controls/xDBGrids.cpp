// The data-aware grid: highlight rules, columns, the data link, the bookmark
// list, the grid's construction and layout, and its drawing.
#include "controls/xDBGrids.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtl/unicode.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

// Binds a grid to a dataset: columns turn field names into fields, and rows map onto the records
// that the data link buffers. Dataset events reach the link, which forwards them to handlers
// installed by the grid's constructor; these relink columns, recount rows and repaint. During
// painting the link's active record is moved to the row being drawn, so that fields return its
// values, and is restored afterwards. A nesting counter merges layout requests, and status flags
// keep adding and removing automatic columns apart. A column may carry a second field, shown in
// the lower half of its cells.
VP_IMPLEMENT_CLASS(EInvalidGridOperation)
VP_IMPLEMENT_CLASS_PUBLISHED(TRowsHighLightItem)
VP_IMPLEMENT_CLASS(TRowsHightLightItems)
VP_IMPLEMENT_CLASS(TImagesIndexes)
VP_IMPLEMENT_CLASS(TxColumnTitle)
VP_IMPLEMENT_CLASS_PUBLISHED(TxColumn)
VP_IMPLEMENT_CLASS(TxDBGridColumns)
VP_IMPLEMENT_CLASS(TxComponentDataLink)
VP_IMPLEMENT_CLASS(TxBookmarkList)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomXDBGrid)
VP_IMPLEMENT_CLASS(TxDBGrid)

TApplyDataSetSortHook ApplyDataSetSortHook = nullptr;
// Both sort hooks start out null, so code that calls one has to test it first.
TReadDataSetSortHook ReadDataSetSortHook = nullptr;

namespace {

// Pixel width of grid column 0 while the indicator is shown; ApplyPercentWidths also starts its
// sum of used width from it.
constexpr Integer kIndicatorWidth = 12;
// Pixels kept free between cell content and the cell edge, used for text and for the second line's
// check box.
constexpr Integer kCellPadding = 3;

// The platform's CompareText: only the Latin letters fold.
bool SameLatinText(const AnsiString& A, const AnsiString& B) {
  // Folding keeps the length, so texts of different size cannot match, and the loop below may
  // index B with A's positions.
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    // For example 'q' (113) becomes 'Q' (81). Bytes outside a to z stay as they are, so accented
    // letters that differ in case do not match.
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Ties an option of the data grid to the base grid option that SetDBOptions switches along with
// it.
struct TOptionPair {
  TxDbGridOption Db;
  TxGridOption Base;
};
// Options missing here, such as xdgTitles, xdgIndicator and xdgMultiselect, have no direct partner
// in the base grid; SetDBOptions handles their effects separately.
constexpr TOptionPair kOptionPairs[] = {
    {xdgEditing, xgoEditing},           {xdgColumnResize, xgoColSizing},
    {xdgColumnMove, xgoColMoving},      {xdgColLines, xgoVertLine},
    {xdgRowLines, xgoHorzLine},         {xdgTabs, xgoTabs},
    {xdgAlwaysShowEditor, xgoAlwaysShowEditor}, {xdgRowSelect, xgoRowSelect},
    {xdgHeaderHotTracking, xgoHeaderHotTracking}, {xdgHeaderPushedLook, xgoHeaderPushedLook},
    {xdgCellHints, xgoCellHints},       {xdgTruncCellHints, xgoTruncCellHints},
    {xdgCellEllipsis, xgoCellEllipsis}, {xdgRowHighLight, xgoRowHightLight},
};

}  // namespace

// --- Row-highlight rules ----------------------------------------------------------------------------

void TRowsHighLightItem::Publish(TPublisher& P) {
  P.UnitName("XDBGrids");
  P.Field("FieldName", &TRowsHighLightItem::FieldName);
  P.Field("FieldValue", &TRowsHighLightItem::FieldValue);
  P.Field("Color", &TRowsHighLightItem::Color).Type(&TypeInfoTColor);
  P.Field("FontColor", &TRowsHighLightItem::FontColor).Type(&TypeInfoTColor);
  P.Field("CellOnly", &TRowsHighLightItem::CellOnly).Default(false);
}

void TRowsHighLightItem::Assign(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TRowsHighLightItem*>(ASource)) {
    FieldName = source->FieldName;
    FieldValue = source->FieldValue;
    Color = source->Color;
    return;
  }
  inherited::Assign(ASource);
}

// FGrid is a back pointer and is not owned: the grid creates this collection in its constructor
// and frees it in its destructor.
TRowsHightLightItems::TRowsHightLightItems(TCustomXDBGrid* AGrid)
    : TCollection(TRowsHighLightItem::StaticClass()), FGrid(AGrid) {}

TPersistent* TRowsHightLightItems::GetOwner() const { return FGrid; }

// A changed rule goes through a full layout pass. While the form is loading this is skipped,
// because the grid's Loaded runs one layout at the end.
void TRowsHightLightItems::Update(TCollectionItem*) {
  if (FGrid && !FGrid->ComponentState().Contains(csLoading)) FGrid->LayoutChanged();
}

// --- Columns -----------------------------------------------------------------------------------------

AnsiString TxColumnTitle::GetDefaultCaption() const {
  // The cast relies on the grid building its columns from TxColumn's class, as CreateColumns does.
  auto* c = static_cast<TxColumn*>(Column());
  if (!c || c->FieldName().empty()) return TxGridColumnTitle::GetDefaultCaption();
  // With a linked field the label comes from the dataset; while the dataset is closed there is no
  // linked field, and the bare field name serves as the caption.
  if (c->LinkedField()) return c->LinkedField()->DisplayLabel();
  return c->FieldName();
}

// Unlike the first line there is no general fallback: a column without a second field name gets an
// empty second caption.
AnsiString TxColumnTitle::GetDefaultxCaption() const {
  auto* c = static_cast<TxColumn*>(Column());
  if (!c) return "";
  if (!c->xFieldName().empty() && c->LinkedxField()) return c->LinkedxField()->DisplayLabel();
  return c->xFieldName();
}

void TxColumn::Publish(TPublisher& P) {
  P.UnitName("XDBGrids");
  P.Property("FieldName", &TxColumn::FieldName, &TxColumn::SetFieldName);
  // The getters of both display formats fall back on the field's own format when none was set,
  // hence the Stored predicates that go with them.
  P.Property("DisplayFormat", &TxColumn::DisplayFormat, &TxColumn::SetDisplayFormat)
      .Stored(&TxColumn::IsDisplayFormatStored);
  P.Property("xFieldName", &TxColumn::xFieldName, &TxColumn::SetxFieldName);
  P.Property("xDisplayFormat", &TxColumn::xDisplayFormat, &TxColumn::SetxDisplayFormat)
      .Stored(&TxColumn::IsxDisplayFormatStored);
  P.Property("xAlignment", &TxColumn::xAlignment, &TxColumn::SetxAlignment).Stored(&TxColumn::IsxAlignmentStored);
  P.Property("DrawImage", &TxColumn::DrawImage, &TxColumn::SetDrawImage);
  P.Property("xDrawImage", &TxColumn::xDrawImage, &TxColumn::SetxDrawImage);
  P.Property("WordWrap", &TxColumn::WordWrap, &TxColumn::SetWordWrap);
  P.Property("xWordWrap", &TxColumn::xWordWrap, &TxColumn::SetxWordWrap);
  P.Property("PrcWidth", &TxColumn::PrcWidth, &TxColumn::SetPrcWidth);
  P.Property("ImagesIndexes", &TxColumn::ImagesIndexes, &TxColumn::SetImagesIndexes);
  P.Property("xImagesIndexes", &TxColumn::xImagesIndexes, &TxColumn::SetxImagesIndexes);
  P.Property("Title", &TxColumn::ColumnTitle, &TxColumn::SetColumnTitle);
}

TxColumn::TxColumn(TCollection* ACollection)
    : TxGridColumn(ACollection), FImagesIndexes(new TImagesIndexes()), FxImagesIndexes(new TImagesIndexes()) {
  // During the base constructor a virtual call does not yet reach this class, so the title is
  // created again here, once the column is far enough built.
  TxGridColumnTitle* title = CreateTitle();
  // The settings must be copied before ReplaceTitle, while Title() still returns the earlier
  // object.
  title->Assign(Title());
  ReplaceTitle(title);
  if (auto* columns = dynamic_cast<TxDBGridColumns*>(ACollection)) {
    TCustomXGrid* grid = columns->Grid();
    // Columns read from the form remember their place, say 0, 1, 2. Others get 10000, which lies
    // outside the 0 to 9999 range that HasDesignColumns looks for and sorts behind the designed
    // ones.
    DesignIndex = grid && grid->ComponentState().Contains(csLoading) ? Index() : 10000;
  }
  Title()->SetAlignment(taCenter);
}

TxColumn::~TxColumn() {
  // Both index maps are created in the constructor and belong to the column; the setters copy into
  // them and do not swap the pointers.
  FImagesIndexes->Free();
  FxImagesIndexes->Free();
}

// Null when the column has no grid or the grid is not a data-aware one, so callers test the
// result.
TCustomXDBGrid* TxColumn::DBGrid() const { return dynamic_cast<TCustomXDBGrid*>(Grid()); }

void TxColumn::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TxColumn*>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  // Groups the setters below into one collection update. Both the normal and the failing path call
  // EndUpdate, otherwise the collection would stay locked.
  if (Collection()) Collection()->BeginUpdate();
  try {
    inherited::Assign(ASource);
    // Going through the setter resolves the name in the dataset of this column's own grid; copying
    // the field pointer would tie the column to the source's dataset.
    SetFieldName(source->FieldName());
    SetDisplayFormat(source->DisplayFormat());
    SetValueChecked(source->ValueChecked());
    SetValueUnchecked(source->ValueUnchecked());
  } catch (...) {
    if (Collection()) Collection()->EndUpdate();
    throw;
  }
  if (Collection()) Collection()->EndUpdate();
}

AnsiString TxColumn::GetDisplayName() const {
  return FFieldName.empty() ? TxGridColumn::GetDisplayName() : FFieldName;
}

bool TxColumn::IsDefault() const {
  // An explicit format on either line is enough to make the column count as customised.
  return !FDisplayFormat.Set && !FxDisplayFormat.Set && TxGridColumn::IsDefault();
}

TField* TxColumn::Field() {
  // A field already held is looked up again by name, so the caller gets the dataset's present
  // field object. A column without one stays unlinked here until LinkField runs.
  if (!FFieldName.empty() && FField) LinkField();
  return FField;
}

void TxColumn::SetField(TField* AValue) {
  if (AValue == FField) return;
  FField = AValue;
  // Setting null leaves the name in place, so that a later LinkField can find the field again.
  if (FField) FFieldName = FField->FieldName();
  ColumnChanged();
}

TField* TxColumn::xField() {
  if (!FxFieldName.empty() && FxField) LinkxField();
  return FxField;
}

void TxColumn::SetxField(TField* AValue) {
  if (AValue == FxField) return;
  FxField = AValue;
  if (FxField) FxFieldName = FxField->FieldName();
  ColumnChanged();
}

void TxColumn::SetFieldName(const AnsiString& AValue) {
  if (AValue == FFieldName) return;
  // The name has to be stored before LinkField, which reads it, and ColumnChanged comes last so
  // that whoever reacts sees the new field.
  FFieldName = AValue;
  LinkField();
  ColumnChanged();
}

void TxColumn::SetxFieldName(const AnsiString& AValue) {
  if (AValue == FxFieldName) return;
  FxFieldName = AValue;
  // A second field needs room for two lines. Clearing the name does not shrink the rows again,
  // because the grid's own double-height flag stays set.
  if (!AValue.empty())
    if (TCustomXDBGrid* grid = DBGrid()) grid->SetDoubleRowHeight(true);
  LinkxField();
  ColumnChanged();
}

// Writes the column's format into the field object itself, so other users of that field see it
// too. An unset format leaves the field alone, and field types other than numeric and date-time
// are ignored.
void TxColumn::ApplyFormat(TField* AField, const TxOptional<AnsiString>& AFormat) {
  if (!AField || !AFormat.Set) return;
  if (auto* n = dynamic_cast<TNumericField*>(AField))
    n->SetDisplayFormat(AFormat.Value);
  else if (auto* d = dynamic_cast<TDateTimeField*>(AField))
    d->SetDisplayFormat(AFormat.Value);
}

void TxColumn::LinkField() {
  TCustomXDBGrid* grid = DBGrid();
  if (grid && grid->DataLink()->Active() && grid->DataLink()->DataSet()) {
    // FindField yields null for an unknown name, which ApplyFormat accepts; the column then simply
    // has no field.
    FField = grid->DataLink()->DataSet()->FindField(FFieldName);
    ApplyFormat(FField, FDisplayFormat);
  } else {
    // With the link inactive the pointer is dropped, since field objects may not outlive the
    // closing of their dataset.
    FField = nullptr;
  }
}

void TxColumn::LinkxField() {
  TCustomXDBGrid* grid = DBGrid();
  if (grid && grid->DataLink()->Active() && grid->DataLink()->DataSet()) {
    // An empty second name is the normal state of a one-line column, so it is not looked up at
    // all.
    FxField = FxFieldName.empty() ? nullptr : grid->DataLink()->DataSet()->FindField(FxFieldName);
    ApplyFormat(FxField, FxDisplayFormat);
  } else {
    FxField = nullptr;
  }
}

namespace {
// A null field is fine here: both casts then give null and the result is an empty string.
AnsiString FieldFormat(TField* AField) {
  if (auto* n = dynamic_cast<TNumericField*>(AField)) return n->DisplayFormat();
  if (auto* d = dynamic_cast<TDateTimeField*>(AField)) return d->DisplayFormat();
  return "";
}
}  // namespace

AnsiString TxColumn::DisplayFormat() const { return FDisplayFormat.Set ? FDisplayFormat.Value : FieldFormat(FField); }

void TxColumn::SetDisplayFormat(const AnsiString& AValue) {
  if (FDisplayFormat.Set && SameLatinText(AValue, FDisplayFormat.Value)) return;
  FDisplayFormat.Value = AValue;
  // An empty text removes the override, and the getter goes back to the field's format. The field
  // itself receives a new format when LinkField next runs.
  FDisplayFormat.Set = !AValue.empty();
  ColumnChanged();
}

AnsiString TxColumn::xDisplayFormat() const {
  return FxDisplayFormat.Set ? FxDisplayFormat.Value : FieldFormat(FxField);
}

void TxColumn::SetxDisplayFormat(const AnsiString& AValue) {
  if (FxDisplayFormat.Set && SameLatinText(AValue, FxDisplayFormat.Value)) return;
  FxDisplayFormat.Value = AValue;
  FxDisplayFormat.Set = !AValue.empty();
  ColumnChanged();
}

void TxColumn::SetxAlignment(TAlignment AValue) {
  // Choosing the value that is already the default leaves the property unset, so it keeps
  // following the field. Once set, it stays explicit even if it later equals the default.
  if (!FxAlignment.Set && AValue == GetDefaultxAlignment()) return;
  FxAlignment.Set = true;
  FxAlignment.Value = AValue;
  ColumnChanged();
}

// Shared body for boolean properties: AField refers to the member to change, and an unchanged
// value causes no notification.
void TxColumn::SetFlag(bool& AField, bool AValue) {
  if (AField == AValue) return;
  AField = AValue;
  ColumnChanged();
}

void TxColumn::SetPrcWidth(Integer AValue) {
  if (AValue == FPrcWidth) return;
  // The check precedes the store, so a bad value raises and the old one stays. Zero is valid and
  // takes the column out of the percentage sizing.
  if (AValue < 0 || AValue > 100) RaiseNew<Exception>("Invalid Value (procent)");
  FPrcWidth = AValue;
  ColumnChanged();
}

void TxColumn::SetSorted(TxSortOrder AValue) {
  if (AValue == FSorted) return;
  // Clears the marks of the whole grid, both lines of this column included, so one mark at most
  // remains. It must come before the store below or it would wipe out the new value.
  if (auto* columns = dynamic_cast<TxDBGridColumns*>(Collection())) columns->ResetSorted();
  FSorted = AValue;
  TCustomXGrid* grid = Grid();
  // A mark written before any title click brings the sort images too.
  if (auto* db = dynamic_cast<TCustomXDBGrid*>(grid); db && AValue != soxNone) db->CheckSortingImage();
  // Without a sort order the title gets its saved picture back. A column with no grid uses -1,
  // which DrawColumnText treats as no picture. The grid's indexes are read after CheckSortingImage
  // for the same reason the images are brought in there.
  Title()->SetImageIndex(AValue == soxNone        ? Title()->SavedImageIndex
                         : AValue == soxAscending ? (grid ? grid->SortAscImage : -1)
                                                  : (grid ? grid->SortDescImage : -1));
  ColumnChanged();
}

void TxColumn::SetxSorted(TxSortOrder AValue) {
  if (AValue == FxSorted) return;
  // Sorting by the second line also clears a first-line mark, because ResetSorted resets both.
  if (auto* columns = dynamic_cast<TxDBGridColumns*>(Collection())) columns->ResetSorted();
  FxSorted = AValue;
  TCustomXGrid* grid = Grid();
  if (auto* db = dynamic_cast<TCustomXDBGrid*>(grid); db && AValue != soxNone) db->CheckSortingImage();
  Title()->SetxImageIndex(AValue == soxNone        ? Title()->SavedxImageIndex
                          : AValue == soxAscending ? (grid ? grid->SortAscImage : -1)
                                                   : (grid ? grid->SortDescImage : -1));
  ColumnChanged();
}

void TxColumn::SetImagesIndexes(TImagesIndexes* AValue) {
  // The contents are taken over into the column's own map; AValue itself stays with the caller.
  FImagesIndexes->Assign(AValue);
  if (Grid()) Grid()->Invalidate();
}

void TxColumn::SetxImagesIndexes(TImagesIndexes* AValue) {
  FxImagesIndexes->Assign(AValue);
  if (Grid()) Grid()->Invalidate();
}

TAlignment TxColumn::GetDefaultAlignment() const {
  TCustomXDBGrid* grid = DBGrid();
  // Passing -1 makes ColumnEditorStyle skip the column's button style and judge by the field type.
  // A boolean field under an automatic style thus becomes a check box and is centred, provided the
  // grid has dgeCheckboxColumn on.
  const TxColumnButtonStyle style = grid ? grid->ColumnEditorStyle(-1, FField) : ButtonStyle();
  if (ButtonStyle() == cbsxCheckboxColumn || ButtonStyle() == cbsxButtonColumn ||
      (ButtonStyle() == cbsxAuto && style == cbsxCheckboxColumn))
    return taCenter;
  return FField ? FField->Alignment() : taLeftJustify;
}

TAlignment TxColumn::GetDefaultxAlignment() const {
  // The second line follows the same rule as the first but is settled early when there is no
  // second field.
  if (!FxField) return taLeftJustify;
  TCustomXDBGrid* grid = DBGrid();
  const TxColumnButtonStyle style = grid ? grid->ColumnEditorStyle(-1, FxField) : ButtonStyle();
  if (ButtonStyle() == cbsxCheckboxColumn || ButtonStyle() == cbsxButtonColumn ||
      (ButtonStyle() == cbsxAuto && style == cbsxCheckboxColumn))
    return taCenter;
  return FxField->Alignment();
}

bool TxColumn::GetDefaultReadOnly() const {
  TCustomXDBGrid* grid = DBGrid();
  return grid ? grid->ReadOnly() : false;
}

bool TxColumn::GetDefaultVisible() const { return FField ? FField->Visible() : true; }

AnsiString TxColumn::GetDefaultValueChecked() const {
  // FieldCheckState reads boolean fields directly, so in painting this text matters for other
  // field types, where "1" means checked.
  return FField && FField->DataType() == ftBoolean ? "-1" : "1";
}

Integer TxColumn::GetDefaultWidth() const {
  TCustomXDBGrid* grid = DBGrid();
  // 64 pixels stand in when there is no grid to measure with, and also when the field gives no
  // display width.
  if (!grid) return 64;
  if (!FField) return grid->DefaultColWidth();
  if (FField->DisplayWidth() == 0) return 64;
  TCanvas* canvas = grid->Canvas();
  canvas->SetFont(grid->Font());
  // Half the width of two wide capitals serves as the width of one character. If "MX" measures 18
  // pixels, a display width of 10 gives 9 * 10 = 90.
  const Integer charWidth = canvas->TextWidth("MX") / 2;
  const AnsiString title = Title()->Caption();
  Integer width = charWidth * FField->DisplayWidth();
  // Counts characters, not bytes, so a title in a non-Latin script is not taken for longer than it
  // is. With 9 pixels per character, a title of 12 over a display width of 10 raises the width to
  // 108.
  const Integer titleLength = static_cast<Integer>(Utf8Length(title));
  if (titleLength >= FField->DisplayWidth()) width = charWidth * titleLength;
  if (grid->DBOptions().Contains(xdgTitles)) {
    // The title may use another font than the cells, so it is measured again in its own font with
    // 6 pixels added, and the larger result wins.
    canvas->SetFont(Title()->Font());
    width = std::max(width, canvas->TextWidth(title) + 6);
    // The canvas is shared with the grid, and later measuring expects the grid's font on it.
    canvas->SetFont(grid->Font());
  }
  return width;
}

TxColumn* TxDBGridColumns::Add() {
  auto* grid = dynamic_cast<TCustomXDBGrid*>(Grid());
  // A column added by hand replaces the automatic set. While AddAutomaticColumns is running the
  // flag suppresses this, otherwise each new column would delete the ones added just before it.
  if (grid && !grid->FGridStatus.Contains(gsAddingAutoColumns)) RemoveAutoColumns();
  return static_cast<TxColumn*>(TxGridColumns::Add());
}

void TxDBGridColumns::ResetSorted() {
  for (Integer i = 0; i < Count(); ++i) {
    TxColumn* c = Items(i);
    // The members are written directly because SetSorted calls this method and would recurse
    // without end.
    c->FSorted = soxNone;
    c->FxSorted = soxNone;
    c->Title()->SetImageIndex(c->Title()->SavedImageIndex);
    c->Title()->SetxImageIndex(c->Title()->SavedxImageIndex);
  }
}

// Compares first-line fields and returns the leftmost match. A field that appears just as a second
// line is not found, so AddAutomaticColumns still gives it a column.
TxColumn* TxDBGridColumns::ColumnFromField(TField* AField) const {
  if (!AField) return nullptr;
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->LinkedField() == AField) return Items(i);
  return nullptr;
}

bool TxDBGridColumns::HasAutomaticColumns() const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->IsAutomaticColumn) return true;
  return false;
}

bool TxDBGridColumns::HasDesignColumns() const {
  // The 10000 given to columns created at run time falls outside this range.
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->DesignIndex >= 0 && Items(i)->DesignIndex <= 9999) return true;
  return false;
}

void TxDBGridColumns::RemoveAutoColumns() {
  if (!HasAutomaticColumns()) return;
  auto* grid = dynamic_cast<TCustomXDBGrid*>(Grid());
  // Deleting the last column can lead to LayoutChanged, which adds automatic columns to an empty
  // set. This flag makes AddAutomaticColumns refuse, so the columns do not come straight back.
  if (grid) grid->FGridStatus.Include(gsRemovingAutoColumns);
  BeginUpdate();
  try {
    // Runs backwards because a deletion shifts the indexes of the columns after it.
    for (Integer i = Count() - 1; i >= 0; --i)
      if (Items(i)->IsAutomaticColumn) Delete(i);
  } catch (...) {
    EndUpdate();
    if (grid) grid->FGridStatus.Exclude(gsRemovingAutoColumns);
    throw;
  }
  // The update ends before the flag is cleared, since a layout triggered here must still see the
  // removal in progress.
  EndUpdate();
  if (grid) grid->FGridStatus.Exclude(gsRemovingAutoColumns);
}

// Order 0 restores the designed order and order 1 follows the fields of the dataset; other values
// change nothing.
void TxDBGridColumns::ResetColumnsOrder(Integer AOrder) {
  std::vector<TxColumn*> list;
  // Works on a copy of the sequence, because SetIndex rearranges the collection while the new
  // order is being applied.
  for (Integer i = 0; i < Count(); ++i) list.push_back(Items(i));
  if (AOrder == 0) {
    if (!HasDesignColumns()) return;
    // The sort is stable since columns made at run time share the index 10000 and should keep
    // their order among themselves.
    std::stable_sort(list.begin(), list.end(),
                     [](TxColumn* a, TxColumn* b) { return a->DesignIndex < b->DesignIndex; });
  } else if (AOrder == 1) {
    // Columns without a field go to the end, and two of them count as equal, as a sort predicate
    // requires. Field indexes 2, none, 0 come out as 0, 2, none.
    std::stable_sort(list.begin(), list.end(), [](TxColumn* a, TxColumn* b) {
      if (a == b) return false;
      if (!a->LinkedField()) return false;
      if (!b->LinkedField()) return true;
      return a->LinkedField()->Index() < b->LinkedField()->Index();
    });
  } else {
    return;
  }
  // Placed from the front, so the positions below i are already final and moving a column to i
  // shifts just the later ones.
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->SetIndex(static_cast<Integer>(i));
}

void TxDBGridColumns::LinkFields() {
  auto* grid = dynamic_cast<TCustomXDBGrid*>(Grid());
  // Holds back layout requests made while linking. Called from within LayoutChanged the counter
  // merely goes from 1 to 2 and back, and the layout runs at the outer EndLayout.
  if (grid) grid->BeginLayout();
  for (Integer i = 0; i < Count(); ++i) {
    Items(i)->LinkField();
    Items(i)->LinkxField();
  }
  if (grid) grid->EndLayout();
}

void TxDBGridColumns::Update(TCollectionItem* AItem) {
  TxGridColumns::Update(AItem);
  auto* grid = dynamic_cast<TCustomXDBGrid*>(Grid());
  // During loading the layout is left to the grid's Loaded.
  if (grid && !grid->ComponentState().Contains(csLoading)) grid->LayoutChanged();
}

// --- The data link -----------------------------------------------------------------------------------

void TxComponentDataLink::ActiveChanged() {
  if (Active()) {
    FDataSet = DataSet();
    // Datasets are told apart by name: a different name reports a new dataset, the same name a
    // reopening. The grid connects both events to the same handler.
    const AnsiString name = FDataSet ? FDataSet->Name() : FDataSetName;
    if (name != FDataSetName) {
      FDataSetName = name;
      if (OnNewDataSet) OnNewDataSet(FDataSet);
    } else if (OnDataSetOpen) {
      OnDataSetOpen(FDataSet);
    }
    return;
  }
  // On every inactive path the record buffers are let go before the cause is worked out.
  SetBufferCount(0);
  if (!DataSource()) {
    // The member is cleared before the event fires, so the handler gets the former dataset as its
    // argument while the link no longer holds it.
    TDataSet* last = FDataSet;
    FDataSet = nullptr;
    // Brackets and question marks cannot occur in a component name, so the next dataset to open is
    // reported as a new one.
    FDataSetName = "[???]";
    // A source whose dataset is being destroyed is treated like a source without one.
    if (OnInvalidDataSource) OnInvalidDataSource(last);
  } else if (!DataSource()->DataSet() || DataSource()->DataSet()->ComponentState().Contains(csDestroying)) {
    TDataSet* last = FDataSet;
    FDataSet = nullptr;
    FDataSetName = "[???]";
    if (OnInvalidDataSet) OnInvalidDataSet(last);
  } else {
    // An ordinary close: the dataset still exists and its name is remembered, so opening it again
    // takes the OnDataSetOpen branch.
    if (OnDataSetClose) OnDataSetClose(DataSet());
    FDataSetName = DataSet()->Name();
  }
}

void TxComponentDataLink::DataSetChanged() {
  // This and the forwarders below turn the link's notifications into events, and an unset event is
  // ignored. The grid's BeforeDestruction depends on that when it clears handlers and then
  // detaches the source.
  if (OnDataSetChanged) OnDataSetChanged(DataSet());
}

void TxComponentDataLink::DataSetScrolled(Integer ADistance) {
  if (OnDataSetScrolled) OnDataSetScrolled(DataSet(), ADistance);
}

void TxComponentDataLink::EditingChanged() {
  if (OnEditingChanged) OnEditingChanged(DataSet());
}

void TxComponentDataLink::LayoutChanged() {
  if (OnLayoutChanged) OnLayoutChanged(DataSet());
}

void TxComponentDataLink::RecordChanged(TField* AField) {
  if (OnRecordChanged) OnRecordChanged(AField);
}

void TxComponentDataLink::UpdateData() {
  if (OnUpdateData) OnUpdateData(DataSet());
}

// --- The marked records ------------------------------------------------------------------------------

TDataSet* TxBookmarkList::CheckActive() {
  // Marking needs the bookmark of the current record, so a closed dataset is answered with an
  // exception.
  if (!FGrid->DataLink()->Active()) RaiseNew<EInvalidGridOperation>("Dataset Inactive");
  TDataSet* ds = FGrid->DataSource()->DataSet();
  if (ds != FDataSet) {
    FDataSet = ds;
    const AnsiString name = ds->ClassName();
    // For datasets of exactly these classes Find scans the list and does not rely on the ordering
    // given by CompareBookmarks. The test runs once per dataset and is kept until another one
    // appears.
    FCanBinarySearch =
        name != "TSQLQuery" && name != "TBufDataset" && name != "TCustomSQLQuery" && name != "TCustomBufDataset";
  }
  return ds;
}

Integer TxBookmarkList::Compare(const TBookmark& A, const TBookmark& B) const {
  // The dataset knows how its bookmarks are ordered, so it decides as soon as CheckActive has
  // stored one. The byte comparison below is for the time before, with an empty bookmark sorting
  // first.
  if (FDataSet) return FDataSet->CompareBookmarks(A, B);
  if (A.empty()) return B.empty() ? 0 : -1;
  if (B.empty()) return 1;
  const std::size_t n = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < n; ++i)
    if (A[i] != B[i]) return Integer(A[i]) - Integer(B[i]);
  return 0;
}

// On success AIndex is the position of the bookmark, on failure the position at which to insert
// it. An empty bookmark returns false and leaves AIndex untouched.
bool TxBookmarkList::Find(const TBookmark& ABookmark, Integer& AIndex) {
  if (ABookmark.empty()) return false;
  if (FCanBinarySearch) {
    Integer l = 0, r = Count() - 1;
    bool found = false;
    while (l <= r) {
      const Integer m = l + (r - l) / 2;
      const Integer c = Compare(ABookmark, FList[static_cast<std::size_t>(m)]);
      // Looking for 25 in 10, 20, 30: the middle is 20, so l becomes 2; then 30 is too large, r
      // becomes 1 and the loop ends with l = 2, the place before 30. On a hit l is set to m, which
      // is above r and ends the loop too.
      if (c <= 0) {
        r = m - 1;
        if (c == 0) {
          found = true;
          l = m;
        }
      } else {
        l = m + 1;
      }
    }
    AIndex = l;
    return found;
  }
  // In the unordered case a missing bookmark is given the end of the list as its insert position.
  for (Integer i = 0; i < Count(); ++i)
    if (Compare(ABookmark, FList[static_cast<std::size_t>(i)]) == 0) {
      AIndex = i;
      return true;
    }
  AIndex = Count();
  return false;
}

bool TxBookmarkList::CurrentRowSelected() {
  TDataSet* ds = CheckActive();
  // The bookmark is that of the link's active record, which is why DrawRow moves that record
  // before it asks.
  TBookmark bm = ds->GetBookmark();
  Integer index = 0;
  return Find(bm, index);
}

void TxBookmarkList::SetCurrentRowSelected(bool AValue) {
  TDataSet* ds = CheckActive();
  TBookmark bm = ds->GetBookmark();
  // Without a bookmark the record cannot be recognised again, so it is not marked.
  if (bm.empty()) return;
  Integer index = 0;
  if (Find(bm, index)) {
    if (!AValue) {
      FList.erase(FList.begin() + index);
      FGrid->Invalidate();
    }
  } else if (AValue) {
    // Inserting at the index from Find keeps the list sorted, which the binary search depends on.
    FList.insert(FList.begin() + index, std::move(bm));
    FGrid->Invalidate();
  }
}

Integer TxBookmarkList::IndexOf(const TBookmark& ABookmark) {
  // Find also writes an insert position when it fails, so its result decides and not the index
  // alone.
  Integer index = -1;
  return Find(ABookmark, index) ? index : -1;
}

void TxBookmarkList::Clear() {
  FList.clear();
  FGrid->Invalidate();
}

// --- The grid: construction and properties -----------------------------------------------------------

void TCustomXDBGrid::Publish(TPublisher& P) {
  // Entries published as properties run a setter when written, which relinks, resizes or repaints
  // as needed; entries published as fields are stored with no side effect.
  P.UnitName("XDBGrids");
  P.Field("AutoSort", &TCustomXDBGrid::AutoSort);
  P.Property("Columns", &TCustomXDBGrid::DBColumns, &TCustomXDBGrid::SetDBColumns);
  P.Property("DataSource", &TCustomXDBGrid::DataSource, &TCustomXDBGrid::SetDataSource);
  P.Property("LocateInfoPanel", &TCustomXDBGrid::LocateInfoPanel, &TCustomXDBGrid::SetLocateInfoPanel);
  P.Property("Options", &TCustomXDBGrid::DBOptions, &TCustomXDBGrid::SetDBOptions)
      .Default(TxDbGridOptions{xdgEditing, xdgTitles, xdgIndicator, xdgColumnResize, xdgColumnMove, xdgColLines,
                               xdgRowLines, xdgTabs, xdgAlwaysShowSelection, xdgConfirmDelete, xdgCancelOnExit});
  P.Property("OptionsExtra", &TCustomXDBGrid::OptionsExtra, &TCustomXDBGrid::SetOptionsExtra)
      .Default(TxDbGridExtraOptions{dgeAutoColumns, dgeCheckboxColumn});
  P.Property("ReadOnly", &TCustomXDBGrid::ReadOnly, &TCustomXDBGrid::SetReadOnly).Default(false);
  P.Field("UserAutoFilter", &TCustomXDBGrid::UserAutoFilter).Default(true);
  P.Property("DoubleRowHeight", &TCustomXDBGrid::DoubleRowHeight, &TCustomXDBGrid::SetDoubleRowHeight);
  P.Property("xStyle", &TCustomXDBGrid::xStyle, &TCustomXDBGrid::SetxStyle);
  P.Property("xLineColor", &TCustomXDBGrid::xLineColor, &TCustomXDBGrid::SetxLineColor).Type(&TypeInfoTColor);
  P.Property("IncRowHight", &TCustomXDBGrid::IncRowHight, &TCustomXDBGrid::SetIncRowHight);
  P.Property("MidleLineColor", &TCustomXDBGrid::MidleLineColor, &TCustomXDBGrid::SetMidleLineColor)
      .Type(&TypeInfoTColor);
  P.Property("DrawMidleLine", &TCustomXDBGrid::DrawMidleLine, &TCustomXDBGrid::SetDrawMidleLine);
  P.Field("ThumbTrack", &TCustomXDBGrid::ThumbTrack);
  P.Property("InsertAction", &TCustomXDBGrid::InsertAction, &TCustomXDBGrid::SetInsertAction);
  P.Property("EditAction", &TCustomXDBGrid::EditAction, &TCustomXDBGrid::SetEditAction);
  P.Property("SelectAction", &TCustomXDBGrid::SelectAction, &TCustomXDBGrid::SetSelectAction);
  P.Property("DeleteAction", &TCustomXDBGrid::DeleteAction, &TCustomXDBGrid::SetDeleteAction);
  P.Property("RowsHighLights", &TCustomXDBGrid::RowsHighLights, &TCustomXDBGrid::SetRowsHighLights)
      .Stored(&TCustomXDBGrid::IsRowsHighLightsStored);
  P.Field("SelectedFontColor", &TCustomXDBGrid::SelectedFontColor).Type(&TypeInfoTColor);
  P.Field("OnCellClick", &TCustomXDBGrid::OnCellClick);
  P.Field("OnTitleClick", &TCustomXDBGrid::OnTitleClick);
  P.Field("OnColEnter", &TCustomXDBGrid::OnColEnter);
  P.Field("OnColExit", &TCustomXDBGrid::OnColExit);
  P.Field("OnColumnMoved", &TCustomXDBGrid::OnColumnMoved);
  P.Field("OnColumnSized", &TCustomXDBGrid::OnColumnSized);
  P.Field("OnDrawColumnCell", &TCustomXDBGrid::OnDrawColumnCell);
  P.Field("OnEditButtonClick", &TCustomXDBGrid::OnEditButtonClick);
  P.Field("OnFieldEditMask", &TCustomXDBGrid::OnFieldEditMask);
  P.Field("OnGetCellHint", &TCustomXDBGrid::OnDBGetCellHint);
  P.Field("OnPrepareCanvas", &TCustomXDBGrid::OnDBPrepareCanvas);
  P.Field("OnSelectEditor", &TCustomXDBGrid::OnDBSelectEditor);
  P.Field("OnUserCheckboxBitmap", &TCustomXDBGrid::OnDBUserCheckboxBitmap);
  P.Field("OnUserCheckboxState", &TCustomXDBGrid::OnUserCheckboxState);
  P.Field("OnChangeLocateStr", &TCustomXDBGrid::OnChangeLocateStr);
  P.Field("OnImageIndexFromField", &TCustomXDBGrid::OnImageIndexFromField);
}

TCustomXDBGrid::TCustomXDBGrid(TComponent* AOwner) : TCustomXGrid(AOwner) {
  // The base constructor cannot reach this class's CreateColumns, so the column collection is
  // exchanged here, before anything below asks for DBColumns.
  ReplaceColumns(CreateColumns());
  FDataLink = new TxComponentDataLink();
  // Opening and a new dataset share one handler, and so do closing, a lost dataset and a lost
  // source; the grid does not need to tell them apart.
  FDataLink->OnDataSetChanged = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnDataSetChangedLink>(this);
  FDataLink->OnDataSetOpen = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnDataSetOpenLink>(this);
  FDataLink->OnNewDataSet = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnDataSetOpenLink>(this);
  FDataLink->OnDataSetClose = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnDataSetCloseLink>(this);
  FDataLink->OnInvalidDataSet = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnDataSetCloseLink>(this);
  FDataLink->OnInvalidDataSource = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnDataSetCloseLink>(this);
  FDataLink->OnDataSetScrolled = TxDataSetScrolledEvent::Of<&TCustomXDBGrid::OnDataSetScrolledLink>(this);
  FDataLink->OnEditingChanged = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnEditingChangedLink>(this);
  FDataLink->OnLayoutChanged = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnLayoutChangedLink>(this);
  FDataLink->OnRecordChanged = TxRecordChangedEvent::Of<&TCustomXDBGrid::OnRecordChangedLink>(this);
  FDataLink->OnUpdateData = TDataSetNotifyEvent::Of<&TCustomXDBGrid::OnUpdateDataLink>(this);
  FRowsHighLights = new TRowsHightLightItems(this);
  FSelectedRows = new TxBookmarkList(this);
  // Assigned directly, without SetDBOptions, so the matching base grid options are set by hand
  // just below. A change to one list may call for the same change in the other.
  FDBOptions = {xdgEditing,         xdgTitles,          xdgIndicator,          xdgColumnResize,
                xdgColumnMove,      xdgColLines,        xdgRowLines,           xdgAlwaysShowSelection,
                xdgConfirmDelete,   xdgAutoSizeColumns, xdgAnyButtonCanSelect, xdgAutoLocate};
  SetOptions({xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, xgoHorzLine, xgoDrawFocusSelected, xgoColSizing,
              xgoColMoving, xgoEditing, xgoSmoothScroll});
  AutoAdvance = aaRightDown;
  SetScrollbars(ssBoth);
  SetSelectedColor(0xF0CAA6);
  // Uses this class's height rule, which walks the columns through DoubleRowHeight, so the
  // collection must already be in place.
  SetDefaultRowHeight(GetDefaultRowHeight());
  SetColWidths(0, kIndicatorWidth);
}

TCustomXDBGrid::~TCustomXDBGrid() {
  FSelectedRows->Free();
  FDataLink->Free();
  FRowsHighLights->Free();
}

void TCustomXDBGrid::BeforeDestruction() {
  // Detaching the source below makes the link report an invalid source. With the handlers gone,
  // that report cannot start a layout on a grid that is being destroyed.
  FDataLink->OnDataSetChanged = nullptr;
  FDataLink->OnRecordChanged = nullptr;
  FDataLink->OnDataSetClose = nullptr;
  FDataLink->OnInvalidDataSet = nullptr;
  FDataLink->OnInvalidDataSource = nullptr;
  FDataLink->SetDataSource(nullptr);
  inherited::BeforeDestruction();
}

void TCustomXDBGrid::AssignTo(TPersistent* ADest) {
  if (dynamic_cast<TCustomXDBGrid*>(ADest)) return;
  inherited::AssignTo(ADest);
}

TxGridColumns* TCustomXDBGrid::CreateColumns() { return new TxDBGridColumns(this, TxColumn::StaticClass()); }

void TCustomXDBGrid::Loaded() {
  // Makes up for the layouts that columns and highlight rules skipped while the form was loading.
  LayoutChanged();
  inherited::Loaded();
}

void TCustomXDBGrid::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove) {
    // Counterpart of the FreeNotification calls in the setters: when a referenced component goes
    // away, the grid drops its pointer before it can dangle. The comparison uses addresses alone.
    for (TBasicAction*& a : FActions)
      if (AComponent && a == static_cast<void*>(AComponent)) a = nullptr;
    if (AComponent && static_cast<void*>(AComponent) == FLocateInfoPanel) FLocateInfoPanel = nullptr;
    if (AComponent && DataSource() == AComponent) FDataLink->SetDataSource(nullptr);
  }
  inherited::Notification(AComponent, AOperation);
}

void TCustomXDBGrid::SetAction(Integer AIndex, TBasicAction* AValue) {
  FActions[AIndex] = AValue;
  if (AValue) reinterpret_cast<TComponent*>(AValue)->FreeNotification(this);
}

void TCustomXDBGrid::SetLocateInfoPanel(TPanel* AValue) {
  FLocateInfoPanel = AValue;
  if (AValue) reinterpret_cast<TComponent*>(AValue)->FreeNotification(this);
}

void TCustomXDBGrid::SetDataSource(TDataSource* AValue) {
  if (AValue == DataSource()) return;
  // Both sizing flags are set before the source is switched, because the switch can report an open
  // dataset at once and the layout that follows reads them.
  FSizingPending = true;
  FGridStatus.Exclude(gsAutoSized);
  FDataLink->SetDataSource(AValue);
  // Asks to be told when the source is freed, so that Notification can detach the link.
  if (AValue) AValue->FreeNotification(this);
  UpdateActive();
}

void TCustomXDBGrid::SetDBOptions(TxDbGridOptions AValue) {
  if (AValue == FDBOptions) return;
  const TxDbGridOptions old = FDBOptions;
  // Selecting whole rows rules out cell editing. The options are corrected before they are stored,
  // so FDBOptions does not hold the conflicting set.
  if (AValue.Contains(xdgRowSelect)) {
    AValue.Exclude(xdgEditing);
    AValue.Exclude(xdgAlwaysShowEditor);
  }
  FDBOptions = AValue;
  // The changes below would each ask for a layout; the counter turns them into one at EndLayout.
  BeginLayout();
  // Starts from the current base options, so that those without a partner in the table, such as
  // xgoSmoothScroll, are kept.
  TxGridOptions base = Options();
  for (const TOptionPair& p : kOptionPairs) {
    if (AValue.Contains(p.Db))
      base.Include(p.Base);
    else
      base.Exclude(p.Base);
  }
  if (AValue.Contains(xdgRowSelect))
    base.Include(xgoRelaxedRowSelect);
  else
    base.Exclude(xgoRelaxedRowSelect);
  // The indicator is one more fixed column, so switching it changes the count by one either way:
  // from 1 to 0 when it is removed, and not below zero.
  if (old.Contains(xdgIndicator) != AValue.Contains(xdgIndicator))
    TCustomXGrid::SetFixedCols(std::max(0, FixedCols() + (AValue.Contains(xdgIndicator) ? 1 : -1)));
  if (old.Contains(xdgTitles) != AValue.Contains(xdgTitles))
    SetFixedRows(std::max(0, FixedRows() + (AValue.Contains(xdgTitles) ? 1 : -1)));
  // ApplyPercentWidths returns at once while this flag is set, so it is cleared when automatic
  // sizing is switched.
  if (old.Contains(xdgAutoSizeColumns) != AValue.Contains(xdgAutoSizeColumns)) FGridStatus.Exclude(gsAutoSized);
  SetOptions(base);
  // Leaving multiselect forgets the marks, which would otherwise show up again if the option were
  // turned back on.
  if (old.Contains(xdgMultiselect) && !AValue.Contains(xdgMultiselect)) {
    FSelectedRows->Clear();
    FKeyBookmark.clear();
  }
  EndLayout();
}

void TCustomXDBGrid::SetOptionsExtra(TxDbGridExtraOptions AValue) {
  if (AValue == FOptionsExtra) return;
  const TxDbGridExtraOptions old = FOptionsExtra;
  // Stored before the branches below, since AddAutomaticColumns tests the new value and would
  // refuse under the old one.
  FOptionsExtra = AValue;
  if (old.Contains(dgeCheckboxColumn) != AValue.Contains(dgeCheckboxColumn)) Invalidate();
  if (old.Contains(dgeAutoColumns) != AValue.Contains(dgeAutoColumns)) {
    if (AValue.Contains(dgeAutoColumns))
      AddAutomaticColumns();
    else if (DBColumns()->HasAutomaticColumns())
      RemoveAutomaticColumns();
  }
  UpdateActive();
}

void TCustomXDBGrid::SetReadOnly(bool AValue) {
  if (AValue == FReadOnly) return;
  FReadOnly = AValue;
  Invalidate();
}

bool TCustomXDBGrid::DoubleRowHeight() const {
  // A column with a second field is enough to double the rows, whatever the flag says.
  if (FDoubleRowHeight) return true;
  for (Integer i = 0; i < DBColumns()->Count(); ++i)
    if (!DBColumns()->Items(i)->xFieldName().empty()) return true;
  return false;
}

void TCustomXDBGrid::SetDoubleRowHeight(bool AValue) {
  bool anyx = false;
  for (Integer i = 0; i < DBColumns()->Count(); ++i)
    if (!DBColumns()->Items(i)->xFieldName().empty()) anyx = true;
  // A request for single height is overruled while some column still names a second field.
  FDoubleRowHeight = anyx ? true : AValue;
  SetDefaultRowHeight(GetDefaultRowHeight());
  VisualChange();
}

void TCustomXDBGrid::SetIncRowHight(Integer AValue) {
  FIncRowHight = AValue;
  SetDefaultRowHeight(GetDefaultRowHeight());
  VisualChange();
}

void TCustomXDBGrid::SetxStyle(TxGridStyle AValue) {
  if (AValue == FxStyle) return;
  FxStyle = AValue;
  Invalidate();
}

void TCustomXDBGrid::SetxLineColor(TColor AValue) {
  if (AValue == FxLineColor) return;
  FxLineColor = AValue;
  // The classic style returns from DrawCellGrid before this colour is used, so it needs no
  // repaint.
  if (FxStyle == TxGridStyle::xgsNormal) Invalidate();
}

void TCustomXDBGrid::SetMidleLineColor(TColor AValue) {
  if (AValue == FMidleLineColor) return;
  FMidleLineColor = AValue;
  Invalidate();
}

void TCustomXDBGrid::SetDrawMidleLine(bool AValue) {
  if (AValue == FDrawMidleLine) return;
  FDrawMidleLine = AValue;
  Invalidate();
}

Integer TCustomXDBGrid::GetDefaultRowHeight() {
  // The extra height is added before doubling, so both lines get it: a base of 20 with an
  // increment of 2 gives 22, or 44 for two lines.
  const Integer h = TCustomXGrid::GetDefaultRowHeight() + FIncRowHight;
  return DoubleRowHeight() ? h * 2 : h;
}

void TCustomXDBGrid::FontChanged() {
  inherited::FontChanged();
  SetDefaultRowHeight(GetDefaultRowHeight());
}

void TCustomXDBGrid::BoundsChanged(bool AFromLayout) {
  // Resizing and the layout that follows are shown as one change. The layout is needed since the
  // new height alters how many records the link should buffer.
  BeginUpdate();
  try {
    inherited::BoundsChanged(AFromLayout);
    LayoutChanged();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCustomXDBGrid::SetFixedCols(Integer AValue) {
  // The indicator column must stay fixed, so a count below FirstGridColumn is ignored.
  if (AValue == FixedCols() || AValue < FirstGridColumn()) return;
  inherited::SetFixedCols(AValue);
}

// Offset between grid columns and data columns: 1 with the indicator, 0 without.
Integer TCustomXDBGrid::FirstGridColumn() const { return FDBOptions.Contains(xdgIndicator) ? 1 : 0; }

// --- Fields of grid columns ---------------------------------------------------------------------------

TField* TCustomXDBGrid::VisibleField(Integer AIndex) const {
  if (!FDataLink->Active() || !FDataLink->DataSet() || AIndex < 0) return nullptr;
  TFields* fields = FDataLink->DataSet()->Fields();
  for (Integer i = 0; i < fields->Count(); ++i) {
    TField* f = fields->Fields(i);
    // Hidden fields do not use up an index. With A visible, B hidden and C visible, index 1 gives
    // C. An index past the end gives null, which UpdateGridCounts uses to stop counting.
    if (!f->Visible()) continue;
    if (AIndex-- == 0) return f;
  }
  return nullptr;
}

TField* TCustomXDBGrid::GetFieldFromGridColumn(Integer aCol) const {
  if (DBColumns()->Enabled()) {
    auto* c = static_cast<TxColumn*>(ColumnFromGridColumn(aCol));
    return c ? c->LinkedField() : nullptr;
  }
  // Without columns, grid columns stand for the visible fields in order. With the indicator on,
  // column 1 is field 0, and column 0 turns into -1 and yields null.
  return VisibleField(aCol - FirstGridColumn());
}

TField* TCustomXDBGrid::GetxFieldFromGridColumn(Integer aCol) const {
  // A second line exists in column objects, so a grid that shows plain fields has none.
  if (!DBColumns()->Enabled()) return nullptr;
  auto* c = static_cast<TxColumn*>(ColumnFromGridColumn(aCol));
  return c ? c->LinkedxField() : nullptr;
}

bool TCustomXDBGrid::ColumnHasSecondLine(Integer aCol) const {
  auto* c = static_cast<TxColumn*>(ColumnFromGridColumn(aCol));
  return c && !c->xFieldName().empty();
}

Integer TCustomXDBGrid::FieldIndexFromGridColumn(Integer aCol) const {
  TField* f = GetFieldFromGridColumn(aCol);
  if (DBColumns()->Enabled() && f && !f->Visible()) return -1;
  return f ? f->Index() : -1;
}

Integer TCustomXDBGrid::GetGridColumnFromField(TField* AField) const {
  if (!AField) return -1;
  // Searches first-line fields from the left. A field shown just as a second line gives -1, and
  // OnRecordChangedLink then refreshes the whole active row.
  for (Integer c = FirstGridColumn(); c < ColCount(); ++c)
    if (GetFieldFromGridColumn(c) == AField) return c;
  return -1;
}

TxColumnButtonStyle TCustomXDBGrid::ColumnEditorStyle(Integer aCol, TField* F) const {
  TxColumnButtonStyle style = cbsxAuto;
  // A negative column means that no column style should count, as the default alignments ask for.
  if (aCol >= 0)
    if (TxGridColumn* c = ColumnFromGridColumn(aCol)) style = c->ButtonStyle();
  // The field type is consulted just for the automatic style; the next line then turns check boxes
  // off altogether when dgeCheckboxColumn is missing, even for a column that asked for one.
  if (style == cbsxAuto && F && F->DataType() == ftBoolean) style = cbsxCheckboxColumn;
  if (style == cbsxCheckboxColumn && !FOptionsExtra.Contains(dgeCheckboxColumn)) style = cbsxAuto;
  return style;
}

TField* TCustomXDBGrid::SelectedField() {
  if (DBColumns()->Enabled()) {
    auto* c = static_cast<TxColumn*>(ColumnFromGridColumn(Col()));
    if (!c) return nullptr;
    // In a two-line cell the field depends on which half the cell cursor is in.
    return FCellCursorPos == ccpBottom ? c->LinkedxField() : c->LinkedField();
  }
  return GetFieldFromGridColumn(Col());
}

void TCustomXDBGrid::SetSelectedField(TField* AValue) {
  if (!AValue || AValue == SelectedField()) return;
  const Integer c = GetGridColumnFromField(AValue);
  // Columns in the fixed area cannot take the selection, so a field shown there leaves the cursor
  // where it is.
  if (c >= FirstGridColumn() && c >= FixedCols()) SetCol(c);
}

Integer TCustomXDBGrid::SelectedIndex() const {
  if (DBColumns()->Enabled()) return ColumnIndexFromGridColumn(Col());
  return FieldIndexFromGridColumn(Col());
}

void TCustomXDBGrid::SetSelectedIndex(Integer AValue) {
  // Computed wide so that an index near MaxInt stays past the last column
  // (where the grid's own range rules apply) rather than wrapping round.
  const Int64 col = static_cast<Int64>(AValue) + FirstGridColumn();
  SetCol(static_cast<Integer>(std::clamp<Int64>(col, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max())));
}

TxColumn* TCustomXDBGrid::SelectedColumn() const {
  return static_cast<TxColumn*>(ColumnFromGridColumn(Col()));
}

TAlignment TCustomXDBGrid::GetDefaultColumnAlignment(Integer Column) const {
  TField* f = GetFieldFromGridColumn(Column);
  return f ? f->Alignment() : taLeftJustify;
}

Integer TCustomXDBGrid::GetDefaultColumnWidth(Integer Column) const {
  TField* f = GetFieldFromGridColumn(Column);
  if (!f) return DefaultColWidth();
  if (f->DisplayWidth() > 0) {
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    return f->DisplayWidth() * (canvas->TextWidth("MX") / 2);
  }
  // A field without a display width is sized by its label.
  return Canvas()->TextWidth(f->DisplayLabel()) + 3;
}

bool TCustomXDBGrid::GetDefaultColumnReadOnly(Integer Column) const {
  if (FReadOnly) return true;
  TField* f = GetFieldFromGridColumn(Column);
  // A column is writable when the link is active and not read-only and the field exists and is not
  // read-only; failing one of these makes it read-only.
  return !(FDataLink->Active() && !FDataLink->ReadOnly() && f && !f->ReadOnly());
}

AnsiString TCustomXDBGrid::GetDefaultColumnTitle(Integer Column) const {
  TField* f = GetFieldFromGridColumn(Column);
  return f ? f->DisplayLabel() : AnsiString();
}

bool TCustomXDBGrid::GetIsCellTitle(Integer aCol, Integer aRow) const {
  if (FixedRows() == 0 || aRow != 0) return false;
  // With column objects, the corner above the indicator does not count as a title.
  return !DBColumns()->Enabled() || aCol >= FirstGridColumn();
}

bool TCustomXDBGrid::GetIsCellSelected(Integer aCol, Integer aRow) const {
  // A marked record counts as selected over its whole width. The flag is set by DrawRow and
  // describes the row being painted.
  return inherited::GetIsCellSelected(aCol, aRow) || FDrawingMultiSelRecord;
}

void TCustomXDBGrid::GetSelectedState(TxGridDrawState AState, bool& IsSelected) const {
  inherited::GetSelectedState(AState, IsSelected);
  // Without focus the selection is hidden unless xdgAlwaysShowSelection asks to keep it.
  if (IsSelected && !Focused() && !FDBOptions.Contains(xdgAlwaysShowSelection)) IsSelected = false;
}

bool TCustomXDBGrid::MouseButtonAllowed(TMouseButton Button) const {
  return Button == mbLeft || FDBOptions.Contains(xdgAnyButtonCanSelect);
}

// A column or row of size zero is hidden, so the cursor may not land there.
bool TCustomXDBGrid::SelectCell(Integer aCol, Integer aRow) { return ColWidths(aCol) > 0 && RowHeights(aRow) > 0; }

// --- Layout ---------------------------------------------------------------------------------------------

void TCustomXDBGrid::EndLayout() {
  // The layout runs when the outermost level closes. A call without a matching BeginLayout brings
  // the counter to -1, which starts no layout and is put back to 0.
  if (--FLayoutCount == 0) DoLayoutChanged();
  if (FLayoutCount < 0) FLayoutCount = 0;
}

void TCustomXDBGrid::LayoutChanged() {
  // A request made during a layout pass is dropped without loss, because the outer EndLayout
  // recounts the grid anyway. This also stops column updates made below from recursing.
  if (IsDestroying() || FLayoutCount > 0) return;
  BeginLayout();
  try {
    // Existing columns are linked again. With none, an active dataset gets automatic columns, and
    // an inactive one releases its buffers.
    if (DBColumns()->Count() > 0)
      DBColumns()->LinkFields();
    else if (FDataLink->Active())
      AddAutomaticColumns();
    else
      FDataLink->SetBufferCount(0);
  } catch (...) {
    EndLayout();
    throw;
  }
  EndLayout();
}

void TCustomXDBGrid::DoLayoutChanged() {
  if (IsDestroying()) return;
  BeginUpdate();
  try {
    // Zero data columns means there is nothing to show. The scroll range is computed afterwards,
    // when the row count is settled.
    if (UpdateGridCounts() == 0) EmptyGrid();
    UpdateScrollbarRange();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Integer TCustomXDBGrid::UpdateGridCounts() {
  Integer dataCols = 0;
  if (DBColumns()->Count() > 0) {
    dataCols = DBColumns()->Count();
  } else if (FOptionsExtra.Contains(dgeAutoColumns) && FDataLink->Active()) {
    // Used when the grid shows plain fields: counts visible ones until VisibleField returns null.
    for (Integer i = 0; VisibleField(i); ++i) ++dataCols;
  }
  if (dataCols > 0) {
    const bool titles = FDBOptions.Contains(xdgTitles), indicator = FDBOptions.Contains(xdgIndicator);
    if (!DBColumns()->Enabled()) SetColCount(dataCols + (indicator ? 1 : 0));
    if (FDataLink->Active()) {
      // Must come before the row count, because the link's RecordCount is limited by the number of
      // buffers.
      UpdateBufferCount();
      // An open but empty dataset still gets one data row: 0 records with titles makes 2 rows.
      SetRowCount(std::max(FDataLink->RecordCount(), 1) + (titles ? 1 : 0));
    } else {
      SetRowCount(titles ? 1 : (indicator ? 1 : 0));
    }
    SetFixedRows(titles ? 1 : 0);
    UpdateAutoSizeColumns();
    // ActiveRecord counts from the first buffered record, so adding the fixed rows gives the grid
    // row on which an editor belongs.
    if (FDataLink->Active() && FDataLink->ActiveRecord() >= 0)
      AdjustEditorBounds(std::max(Col(), FixedCols()), FDataLink->ActiveRecord() + FixedRows());
  }
  return dataCols;
}

void TCustomXDBGrid::EmptyGrid() {
  // The fixed counts are read before Clear and restored once there is one more row and column than
  // they need, which leaves a single blank cell.
  const Integer fc = FixedCols(), fr = FixedRows();
  Clear();
  SetRowCount(fr + 1);
  SetColCount(fc + 1);
  SetFixedCols(fc);
  SetFixedRows(fr);
  if (FDBOptions.Contains(xdgIndicator)) SetColWidths(0, kIndicatorWidth);
}

void TCustomXDBGrid::UpdateBufferCount() {
  if (!FDataLink->Active()) return;
  // The inner height can still be zero before the grid has been laid out; the control's client
  // height is used then.
  Integer height = GridClientHeight() > 0 ? GridClientHeight() : ClientHeight();
  // Guards the division below against a row height of zero.
  const Integer rowHeight = std::max(DefaultRowHeight(), 1);
  // With 210 pixels and rows of 20, 10 rows fit, and the title takes one of them, leaving 9
  // records. At least one buffer is kept however small the grid is.
  Integer n = height / rowHeight;
  if (FDBOptions.Contains(xdgTitles)) --n;
  FDataLink->SetBufferCount(std::max(n, 1));
}

void TCustomXDBGrid::UpdateAutoSizeColumns() {
  // Opening a dataset or changing the source requests sizing; without such a request the widths
  // stay as they are.
  if (!FSizingPending) return;
  if (FDBOptions.Contains(xdgIndicator)) SetColWidths(0, kIndicatorWidth);
  if (FDBOptions.Contains(xdgAutoSizeColumns)) {
    ApplyPercentWidths();
  } else {
    for (Integer c = FirstGridColumn(); c < ColCount(); ++c) SetColWidths(c, GetColumnWidth(c));
  }
}

void TCustomXDBGrid::ApplyPercentWidths() {
  if (FGridStatus.Contains(gsAutoSized)) return;
  // The width between the borders less a shown vertical bar's.
  const Integer w = GridClientWidth() > 0 ? GridClientWidth() : ClientWidth();
  // The indicator takes its share of the width first, so the last column can be fitted to what is
  // really left.
  Integer sum = FDBOptions.Contains(xdgIndicator) ? kIndicatorWidth : 0;
  TxDBGridColumns* columns = DBColumns();
  for (Integer i = 0; i < columns->Count(); ++i) {
    TxColumn* c = columns->Items(i);
    // Columns without a percentage keep their width, and that width is not counted in the sum.
    if (c->PrcWidth() <= 0) continue;
    // The last column takes the remainder, which absorbs rounding and the indicator. With 412
    // pixels and two columns of 50 percent, the first gets 206 and the last 412 - 12 - 206 = 194.
    if (i == columns->Count() - 1 && w > sum) {
      c->SetWidth(w - sum);
    } else {
      // Under the default rounding mode halves go to the even number: 10 percent of 125 is 12.5
      // and gives 12.
      const Integer width = static_cast<Integer>(std::nearbyint(double(w) / 100.0 * c->PrcWidth()));
      c->SetWidth(width);
      sum += width;
    }
  }
}

void TCustomXDBGrid::AddAutomaticColumns() {
  // Refused at design time, without open data, when the option is off, and while automatic columns
  // are being removed.
  if (IsDesigning() || !FDataLink->Active() || FGridStatus.Contains(gsRemovingAutoColumns) ||
      !FOptionsExtra.Contains(dgeAutoColumns))
    return;
  TDataSet* ds = FDataLink->DataSet();
  // Tells Add not to remove automatic columns during this loop. It is cleared on failure too, or
  // later additions by hand would leave the automatic set in place.
  FGridStatus.Include(gsAddingAutoColumns);
  try {
    TFields* fields = ds->Fields();
    for (Integer i = 0; i < fields->Count(); ++i) {
      TField* f = fields->Fields(i);
      // Fields that already have a column are passed over, so the method can also complete a
      // partly defined set.
      if (DBColumns()->ColumnFromField(f)) continue;
      TxColumn* c = DBColumns()->Add();
      c->IsAutomaticColumn = true;
      // The field is at hand, so it is stored directly; the setter would look it up again by name
      // and raise a change for the column.
      c->FField = f;
      c->FFieldName = f->FieldName();
      // A hidden field gets a column as well, but a hidden one.
      c->SetVisible(f->Visible());
    }
    // New columns were appended behind existing ones, so the set is put into field order at the
    // end.
    DBColumns()->ResetColumnsOrder(1);
  } catch (...) {
    FGridStatus.Exclude(gsAddingAutoColumns);
    throw;
  }
  FGridStatus.Exclude(gsAddingAutoColumns);
}

void TCustomXDBGrid::RemoveAutomaticColumns() {
  if (!IsDesigning()) DBColumns()->RemoveAutoColumns();
}

void TCustomXDBGrid::ResetSizes() {
  LayoutChanged();
  inherited::ResetSizes();
}

void TCustomXDBGrid::LinkActive(bool Value) {
  if (!Value) {
    // The bookmarks belong to the dataset being closed. The automatic columns must go before
    // LayoutChanged, which would merely relink them if they were still there.
    FSelectedRows->Clear();
    RemoveAutomaticColumns();
  }
  LayoutChanged();
}

void TCustomXDBGrid::UpdateActive() {
  if (IsDestroying() || !FDataLink->Active() || FDataLink->ActiveRecord() < 0) return;
  const Integer row = FDataLink->ActiveRecord() + FixedRows();
  // The row count may lag behind the link until the next layout, so a row beyond it is ignored.
  if (row >= RowCount()) return;
  const Integer old = Row();
  if (row != old) {
    // The row being left is repainted too, since its indicator and highlight move to the new row.
    if (old >= FixedRows() && old < RowCount()) InvalidateRow(old);
    SetRow(row);
  }
  InvalidateRow(row);
}

// --- Data link events -------------------------------------------------------------------------------------

void TCustomXDBGrid::OnDataSetChangedLink(TDataSet*) {
  // While an edit is being started, the editor on screen is kept and no layout is run; the cursor
  // and the picture are still refreshed.
  if (!FGridStatus.Contains(gsStartEditing)) {
    if (EditorMode()) EditorHide();
    LayoutChanged();
  }
  UpdateActive();
  if (!FGridStatus.Contains(gsStartEditing)) {
    SelectEditor();
    if (FDBOptions.Contains(xdgAlwaysShowEditor) && !EditorMode()) EditorShow(false);
  }
  Invalidate();
}

void TCustomXDBGrid::OnDataSetOpenLink(TDataSet*) {
  // Set before LinkActive, because the layout it starts is what consumes the sizing request.
  FSizingPending = true;
  FGridStatus.Exclude(gsAutoSized);
  LinkActive(true);
  UpdateActive();
  SelectEditor();
  // Comes after LinkActive, when the columns that may show a sort mark exist.
  ShowSortFromDataSet();
  Invalidate();
}

void TCustomXDBGrid::OnDataSetCloseLink(TDataSet*) {
  if (IsDestroying()) return;
  LinkActive(false);
  Invalidate();
}

void TCustomXDBGrid::OnDataSetScrolledLink(TDataSet*, Integer ADistance) {
  UpdateScrollbarRange();
  const bool shown = EditorMode();
  // The editor is hidden before the cursor moves so that it does not stay over another record, and
  // comes back just under xdgAlwaysShowEditor.
  if (shown) EditorHide();
  // A distance means the buffered records have shifted, so the whole grid is repainted. With zero,
  // just the active record moved within the window.
  if (ADistance != 0) {
    const Integer row = FDataLink->ActiveRecord() + FixedRows();
    if (row >= FixedRows() && row < RowCount()) SetRow(row);
    Invalidate();
  } else {
    UpdateActive();
  }
  if (shown && FDBOptions.Contains(xdgAlwaysShowEditor)) EditorShow(false);
}

void TCustomXDBGrid::OnEditingChangedLink(TDataSet*) {
  FDataLink->Modified = false;
  UpdateActive();
}

void TCustomXDBGrid::OnLayoutChangedLink(TDataSet*) { LayoutChanged(); }

void TCustomXDBGrid::OnRecordChangedLink(TField* AField) {
  // A null field stands for a change to the whole record.
  if (!AField) {
    UpdateActive();
    return;
  }
  const Integer c = GetGridColumnFromField(AField);
  // Column 0 and fields without a column (-1) fall through to UpdateActive, which repaints the
  // full row.
  if (c >= 1)
    InvalidateCell(c, Row());
  else
    UpdateActive();
}

void TCustomXDBGrid::OnUpdateDataLink(TDataSet*) { UpdateData(); }

// --- Drawing ----------------------------------------------------------------------------------------------

void TCustomXDBGrid::DrawAllRows() {
  // Painting walks the link through the buffered records; the position is restored on both exits,
  // or the link would be left on the last row drawn.
  const Integer saved = FDataLink->Active() ? FDataLink->ActiveRecord() : 0;
  // DefaultDrawCell reads this flag and then paints the background without content.
  FDrawingEmptyDataset = !FDataLink->Active() || !FDataLink->DataSet() || FDataLink->DataSet()->IsEmpty();
  try {
    inherited::DrawAllRows();
  } catch (...) {
    if (FDataLink->Active()) FDataLink->SetActiveRecord(saved);
    throw;
  }
  if (FDataLink->Active()) FDataLink->SetActiveRecord(saved);
}

void TCustomXDBGrid::DrawRow(Integer aRow) {
  FDrawingActiveRecord = false;
  FDrawingMultiSelRecord = false;
  if (aRow >= FixedRows() && FDataLink->Active()) {
    const Integer record = aRow - FixedRows();
    // Rows beyond the buffered records have nothing to show and are left out.
    if (record >= FDataLink->RecordCount()) return;
    // From here the field objects return this row's values. The marked test below depends on it,
    // and DrawAllRows undoes it after the last row.
    FDataLink->SetActiveRecord(record);
    FDrawingActiveRecord = aRow == Row();
    FDrawingMultiSelRecord = FDBOptions.Contains(xdgMultiselect) && FSelectedRows->CurrentRowSelected();
  }
  inherited::DrawRow(aRow);
}

AnsiString TCustomXDBGrid::GetCells(Integer aCol, Integer aRow) const {
  if (!FDataLink->Active() || aRow < FixedRows()) return "";
  TField* f = GetFieldFromGridColumn(aCol);
  if (!f) return "";
  // Reading another row means moving the active record for a moment. It is put back even if
  // formatting the text fails, so callers do not notice.
  const Integer saved = FDataLink->ActiveRecord();
  const Integer record = aRow - FixedRows();
  if (record >= FDataLink->RecordCount()) return "";
  FDataLink->SetActiveRecord(record);
  AnsiString text;
  try {
    text = FieldText(f);
  } catch (...) {
    FDataLink->SetActiveRecord(saved);
    throw;
  }
  FDataLink->SetActiveRecord(saved);
  return text;
}

void TCustomXDBGrid::PrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) {
  inherited::PrepareCanvas(aCol, aRow, aState);
  if (!aState.Contains(xgdFixed)) {
    // With no open data a selected cell keeps the plain background, so no highlight appears in an
    // empty grid.
    if (!FDataLink->Active() && (aState.Contains(xgdSelected) || aState.Contains(xgdFocused)))
      GridCanvas()->Brush()->SetColor(Color());
    return;
  }
  TCanvas* canvas = GridCanvas();
  const bool indicator = aCol == 0 && FDBOptions.Contains(xdgIndicator);
  // Title and indicator cells use the fixed colours. Other fixed cells are data cells in fixed
  // columns, and the branch below colours them like data, with the current row highlighted.
  if (indicator || aRow == 0) {
    canvas->Brush()->SetColor(aState.Contains(xgdHot) ? FixedHotColor : GetColumnColor(aCol, true));
  } else {
    SetCanvasFont(GetColumnFont(aCol, false));
    if (aRow != Row()) {
      canvas->Brush()->SetColor(GetColumnColor(aCol, false));
    } else if (Focused()) {
      canvas->Brush()->SetColor(SelectedColor());
      canvas->Font()->SetColor(SelectedFontColor);
    } else {
      canvas->Brush()->SetColor(SelectedUnfocusedColor);
      canvas->Font()->SetColor(clBlack);
    }
    CanvasTextStyle().Alignment = GetColumnAlignment(aCol, false);
    CanvasTextStyle().Layout = GetColumnLayout(aCol, false);
  }
  if (!FDataLink->Active() && (aState.Contains(xgdSelected) || aState.Contains(xgdFocused)))
    canvas->Brush()->SetColor(Color());
}

void TCustomXDBGrid::DoPrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) {
  inherited::DoPrepareCanvas(aCol, aRow, aState);
  if (!OnDBPrepareCanvas || aRow < FixedRows()) return;
  auto* c = static_cast<TxColumn*>(ColumnFromGridColumn(aCol));
  // Handlers get the index within the column collection, which differs from the grid column when
  // the indicator is shown.
  if (c) OnDBPrepareCanvas(this, c->Index(), c, aState);
}

void TCustomXDBGrid::PrepareRowHighlight(Integer aCol, Integer aRow, TxGridDrawState) {
  if (!FDataLink->Active() || FRowsHighLights->Count() == 0 || aRow < FixedRows()) return;
  TDataSet* ds = FDataLink->DataSet();
  TField* field = GetFieldFromGridColumn(aCol);
  TField* xfield = GetxFieldFromGridColumn(aCol);
  TCanvas* canvas = GridCanvas();
  auto apply = [&](TRowsHighLightItem* rule) {
    // clNone means the rule does not touch this colour, so one rule may set the background and
    // another the font.
    if (rule->Color != clNone) canvas->Brush()->SetColor(rule->Color);
    if (rule->FontColor != clNone) canvas->Font()->SetColor(rule->FontColor);
  };
  // Row rules go first and cell rules second, so a cell rule wins over a row rule. Within a pass a
  // later match overwrites an earlier one: with red and then green both matching, the cell turns
  // green.
  for (Integer pass = 1; pass <= 2; ++pass) {
    for (Integer i = 0; i < FRowsHighLights->Count(); ++i) {
      TRowsHighLightItem* rule = FRowsHighLights->Items(i);
      if (rule->CellOnly != (pass == 2)) continue;
      TField* f = nullptr;
      // A row rule may test any field of the dataset, shown or not; a cell rule applies just when
      // this cell's first or second field is the one it names.
      if (pass == 1) {
        f = ds->FindField(rule->FieldName);
      } else if (field && SameLatinText(field->FieldName(), rule->FieldName)) {
        f = field;
      } else if (field && xfield && SameLatinText(xfield->FieldName(), rule->FieldName)) {
        f = xfield;
      }
      if (!f) continue;
      bool match;
      // The value NULL, written in capitals, matches a field without a value. For cell rules it
      // also matches a field whose text reads null.
      if (rule->FieldValue == "NULL")
        match = f->IsNull() || (pass == 2 && SameLatinText(f->AsString(), "NULL"));
      else
        match = SameLatinText(f->AsString(), rule->FieldValue);
      if (match) apply(rule);
    }
  }
}

void TCustomXDBGrid::DrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  PrepareCanvas(aCol, aRow, aState);
  if (aState.Contains(xgdSelected)) GridCanvas()->Font()->SetColor(Focused() ? SelectedFontColor : clBlack);
  // The event runs after the canvas is prepared and before the default drawing. While
  // DefaultDrawing is on, the default fill then covers what the handler painted, though colours it
  // set on the canvas still count.
  if (aRow >= FixedRows() && OnDrawColumnCell && !IsDesigning())
    if (auto* c = static_cast<TxColumn*>(ColumnFromGridColumn(aCol)))
      OnDrawColumnCell(this, aRect, c->Index(), c, aState);
  if (aState.Contains(xgdFixed) || DefaultDrawing()) DefaultDrawCell(aCol, aRow, aRect, aState);
  // Lines come last, since the fill before them would paint over them.
  DrawCellGrid(aCol, aRow, aRect, aState);
}

void TCustomXDBGrid::DrawCellTextEx(TRect R, const AnsiString& AText, bool AWordWrap) {
  TTextStyle style = CanvasTextStyle();
  // A cell from 0 to 60 leaves 3 to 57 for left-aligned text; right-aligned text ends at 56.
  R.Right -= kCellPadding;
  if (style.Alignment == taLeftJustify)
    R.Left += kCellPadding;
  else if (style.Alignment == taRightJustify)
    R.Right -= 1;
  if (style.Layout == tlTop)
    R.Top += kCellPadding;
  else if (style.Layout == tlBottom)
    R.Bottom -= kCellPadding;
  // In a very narrow or low cell the padding can push the edges past each other, so the box is
  // closed to zero size and the last line skips the text.
  if (R.Right < R.Left) R.Right = R.Left;
  if (R.Bottom < R.Top) R.Bottom = R.Top;
  // The vertical layout has already been turned into padding above, so the text is centred within
  // the box that remains.
  style.Layout = tlCenter;
  style.SingleLine = !AWordWrap;
  style.Wordbreak = true;
  style.EndEllipsis = false;
  if (R.Right > R.Left && R.Bottom > R.Top) DrawStyledText(GridCanvas(), R, AText, style);
}

TCheckBoxState TCustomXDBGrid::FieldCheckState(TxColumn* AColumn, TField* F) {
  TCheckBoxState state = cbGrayed;
  if (F) {
    if (F->DataType() == ftBoolean) {
      // A field without a value shows the grey state, which neither checked nor unchecked would
      // express.
      state = F->IsNull() ? cbGrayed : (F->AsBoolean() ? cbChecked : cbUnchecked);
    } else {
      const AnsiString s = F->AsString();
      const AnsiString checked = AColumn ? AColumn->ValueChecked() : "1";
      const AnsiString unchecked = AColumn ? AColumn->ValueUnchecked() : "0";
      // Other types are compared by exact text. With the values "1" and "0", a field holding "2"
      // shows grey.
      state = s == checked ? cbChecked : (s == unchecked ? cbUnchecked : cbGrayed);
    }
  }
  // The event runs last and so has the final say. It may receive a null column when the grid shows
  // plain fields.
  if (OnUserCheckboxState) OnUserCheckboxState(this, AColumn, state);
  return state;
}

TBitmap* TCustomXDBGrid::GetImageForCheckBox(Integer aCol, Integer aRow, TCheckBoxState CheckedState) {
  TBitmap* bitmap = TCustomXGrid::GetImageForCheckBox(aCol, aRow, CheckedState);
  if (OnDBUserCheckboxBitmap) OnDBUserCheckboxBitmap(this, CheckedState, bitmap);
  return bitmap;
}

void TCustomXDBGrid::DrawCheckLine(Integer aCol, TxColumn* AColumn, TField* F, const TRect& R, bool ASecond) {
  const TCheckBoxState state = FieldCheckState(AColumn, F);
  if (!ASecond) {
    // The open editor stands on this cell, so the check box beneath it is not painted.
    if (aCol == Col() && FDrawingActiveRecord && EditorMode()) return;
    DrawCheckboxBitmap(aCol, Row(), R, state);
    return;
  }
  // The second line is placed here by its own alignment. A 13-pixel bitmap in a cell from 0 to 100
  // starts at 3 on the left, at 83 on the right, or at 43 in the centre.
  TBitmap* bitmap = GetImageForCheckBox(aCol, Row(), state);
  if (!bitmap) return;
  const Integer w = bitmap->Width(), h = bitmap->Height();
  const TAlignment a = AColumn ? AColumn->xAlignment() : taCenter;
  const Integer x = a == taLeftJustify    ? R.Left + kCellPadding
                    : a == taRightJustify ? R.Right - w - kCellPadding - 1
                                          : (R.Left + R.Right - w) / 2;
  GridCanvas()->Draw(x, (R.Top + R.Bottom - h) / 2, bitmap);
}

void TCustomXDBGrid::DrawFieldImage(const TRect& R, TxColumn* C, TField* F, TImagesIndexes* AMap) {
  TImageList* images = ImageList();
  if (!images || !F) return;
  Integer index = -1;
  // The event goes first, then the column's value map, then the number held by the field itself.
  // Other fields without a map show no picture.
  if (OnImageIndexFromField) {
    index = OnImageIndexFromField(F, C ? C->Index() : -1);
  } else if (AMap && AMap->Count() > 0) {
    const AnsiString value = AMap->Values(F->AsString());
    // A value missing from the map means no picture; an entry that is not a whole number makes
    // StrToInt raise.
    index = value.empty() ? -1 : StrToInt(value);
  } else if (dynamic_cast<TNumericField*>(F)) {
    index = F->AsInteger();
  }
  // Indexes outside the image list are skipped, so field data cannot select a picture that does
  // not exist.
  if (index < 0 || index > images->Count() - 1) return;
  Integer x = R.Left + (R.Right - R.Left - images->Width()) / 2;
  Integer y = R.Top + (R.Bottom - R.Top - images->Height()) / 2;
  // A picture larger than the cell would start outside it when centred, so it is anchored one
  // pixel inside the left or top edge.
  if (x < R.Left) x = R.Left + 1;
  if (y < R.Top) y = R.Top + 1;
  images->Draw(GridCanvas(), x, y, index, true);
}

void TCustomXDBGrid::DefaultDrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  TCanvas* canvas = GridCanvas();
  // In the normal style the leftmost pixel is kept out of the fill; DrawCellGrid paints it
  // separately.
  if (FxStyle == TxGridStyle::xgsNormal && aCol > 0) aRect.Left += 1;
  const bool indicator = aCol == 0 && FDBOptions.Contains(xdgIndicator);
  const bool headerCell = aState.Contains(xgdFixed) && (indicator || aRow < FixedRows());
  if (headerCell && TitleStyle() == tsxNative) {
    TRect r = aRect;
    if (FxStyle == TxGridStyle::xgsNormal) r.Right += 1;
    DrawThemedHeaderCell(aCol, aRow, r, aState);
  } else {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(aRect);
  }
  if (headerCell) {
    if (indicator && aRow >= FixedRows()) {
      // The current row shows the state of the dataset, while other rows show something just when
      // they are marked.
      if (FDrawingActiveRecord)
        DrawIndicator(canvas, aRect,
                      FDataLink->Active() && FDataLink->DataSet() ? FDataLink->DataSet()->State() : dsInactive,
                      FDrawingMultiSelRecord);
      else if (FDrawingMultiSelRecord)
        DrawIndicator(canvas, aRect, TDataSetState(9), true);
    } else {
      DrawColumnText(aCol, aRow, aRect, aState);
    }
    return;
  }
  // An open but empty dataset and a closed one get their background and no content.
  if (FDrawingEmptyDataset) return;
  auto* column = static_cast<TxColumn*>(ColumnFromGridColumn(aCol));
  TField* field = column ? column->LinkedField() : GetFieldFromGridColumn(aCol);
  TField* xfield = column ? column->LinkedxField() : nullptr;
  const bool wordWrap = column && column->WordWrap();
  const bool drawImage = column && column->DrawImage();
  const bool xDrawImage = column && column->xDrawImage();
  TRect first = aRect, second = aRect;
  if (xfield) {
    // With a second field the cell is halved: from 0 to 40, the first line gets 0 to 20 and the
    // second 20 to 40.
    const Integer m = aRect.Top + (aRect.Bottom - aRect.Top) / 2;
    first.Bottom = m;
    second.Top = m;
  }
  auto text = [this](TField* f) { return FieldText(f); };
  if (!drawImage && !xDrawImage) {
    const TxColumnButtonStyle style = ColumnEditorStyle(aCol, field);
    if (style == cbsxCheckboxColumn) {
      DrawCheckLine(aCol, column, field, first, false);
    } else {
      if (style == cbsxButtonColumn) DrawButtonCell(aCol, aRow, first, aState);
      DrawCellTextEx(first, field ? text(field) : AnsiString(), wordWrap);
    }
  } else {
    if (drawImage) DrawFieldImage(first, column, field, column->ImagesIndexes());
    if (xDrawImage && xfield) DrawFieldImage(second, column, xfield, column->xImagesIndexes());
  }
  if (xfield && !xDrawImage) {
    const TxColumnButtonStyle style2 = ColumnEditorStyle(aCol, xfield);
    if (style2 == cbsxCheckboxColumn) {
      DrawCheckLine(aCol, column, xfield, second, true);
    } else {
      if (style2 == cbsxButtonColumn) DrawButtonCell(aCol, aRow, second, aState);
      // The text style is shared with the first line, so the second line's alignment is set after
      // the first has been drawn.
      CanvasTextStyle().Alignment = column->xAlignment();
      DrawCellTextEx(second, text(xfield), column->xWordWrap());
    }
  }
}

void TCustomXDBGrid::DrawColumnText(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  auto* column = static_cast<TxColumn*>(ColumnFromGridColumn(aCol));
  // A title line's picture (a sort mark among them) from the title image
  // list, which narrows what is left for the caption.
  auto titleImage = [&](TRect& r, Integer AIndex) {
    if (AIndex >= 0 && TitleImageList()) DrawColumnTitleImage(r, aCol, AIndex);
  };
  if (!column) {
    if (GetIsCellTitle(aCol, aRow)) {
      // Without a column object a title is left to the base grid, and other fixed cells show the
      // text of their field.
      inherited::DrawColumnText(aCol, aRow, aRect, aState);
    } else if (TField* f = GetFieldFromGridColumn(aCol)) {
      DrawCellTextEx(aRect, f->DisplayText(), false);
    }
    return;
  }
  if (GetIsCellTitle(aCol, aRow)) {
    if (!column->xFieldName().empty()) {
      // One pixel is left between the halves for the middle line. A cell from 0 to 40 gives 0 to
      // 19 above and 20 to 40 below, and DrawCellGrid draws its line at 19.
      const Integer m = aRect.Top + (aRect.Bottom - aRect.Top) / 2 - 1;
      TRect upper{aRect.Left, aRect.Top, aRect.Right, m}, lower{aRect.Left, m + 1, aRect.Right, aRect.Bottom};
      // The picture is drawn before the caption, because it narrows the rectangle that the caption
      // then uses.
      titleImage(upper, column->Title()->ImageIndex());
      DrawCellTextEx(upper, column->Title()->Caption(), column->Title()->WordWrap());
      titleImage(lower, column->Title()->xImageIndex());
      DrawCellTextEx(lower, column->Title()->xCaption(), column->Title()->xWordWrap());
    } else {
      TRect r = aRect;
      titleImage(r, column->Title()->ImageIndex());
      DrawCellTextEx(r, GetColumnTitle(aCol), column->Title()->WordWrap());
    }
    return;
  }
  TField* f = column->LinkedField();
  TField* xf = column->LinkedxField();
  if (xf) {
    const Integer m = aRect.Top + (aRect.Bottom - aRect.Top) / 2 - 1;
    // The first field may be missing while the second is linked; the upper half then stays blank.
    if (f) DrawCellTextEx({aRect.Left, aRect.Top, aRect.Right, m}, f->DisplayText(), column->WordWrap());
    DrawCellTextEx({aRect.Left, m + 1, aRect.Right, aRect.Bottom}, xf->DisplayText(), column->xWordWrap());
  } else if (f) {
    DrawCellTextEx(aRect, f->DisplayText(), column->WordWrap());
  }
}

void TCustomXDBGrid::DrawIndicator(TCanvas* ACanvas, const TRect& R, TDataSetState AState, bool AMultiSel) {
  const Integer cx = R.Left + (R.Right - R.Left) / 2, cy = R.Top + (R.Bottom - R.Top) / 2;
  TPen* pen = ACanvas->Pen();
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  auto line = [&](Integer x1, Integer y1, Integer x2, Integer y2) {
    ACanvas->MoveTo(x1, y1);
    ACanvas->LineTo(x2, y2);
  };
  const Integer x = R.Left + 3;
  // The current record in browse state is a filled triangle; if it is also marked, the branch
  // below draws an outlined arrow with a dot.
  if (AState == dsBrowse && !AMultiSel) {
    ACanvas->Brush()->SetColor(clBlack);
    ACanvas->Brush()->SetStyle(bsSolid);
    pen->SetColor(clBlack);
    ACanvas->Polygon({{x, cy - 6}, {x + 6, cy}, {x, cy + 6}});
  } else if (AState == dsBrowse) {
    pen->SetColor(clBlack);
    ACanvas->Polyline({{x, cy - 6}, {x + 6, cy}, {x, cy + 6}});
    ACanvas->Polyline({{x, cy - 5}, {x + 5, cy}, {x, cy + 5}});
    // A clear brush leaves the dot hollow. The solid style is restored because later fills on this
    // canvas expect it.
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Ellipse(cx - 5, cy - 2, cx - 1, cy + 2);
    ACanvas->Brush()->SetStyle(bsSolid);
  } else if (AState == dsEdit || AState == dsInsert) {
    // The text-cursor shape is black for editing and green for inserting, as the colour's middle
    // byte is green.
    pen->SetColor(AState == dsEdit ? clBlack : TColor(0x008000));
    // LineTo leaves out its end point, so ending at cx + 3 makes the bar run from cx - 2 to cx +
    // 2, centred on the stem.
    line(cx - 2, cy - 6, cx + 3, cy - 6);
    line(cx, cy - 6, cx, cy + 6);
    line(cx - 2, cy + 6, cx + 3, cy + 6);
  } else if (AMultiSel) {
    ACanvas->Brush()->SetColor(clBlack);
    ACanvas->Brush()->SetStyle(bsSolid);
    pen->SetColor(clBlack);
    ACanvas->Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
  }
}

void TCustomXDBGrid::DrawCellGrid(Integer aCol, Integer aRow, const TRect& aRect, TxGridDrawState aState) {
  TCanvas* canvas = GridCanvas();
  const bool midWanted = ColumnHasSecondLine(aCol) && FDrawMidleLine;
  const Integer my = aRect.Top + (aRect.Bottom - aRect.Top) / 2 - 1;
  auto midLine = [&](Integer x1, Integer x2) {
    if (!midWanted) return;
    // White keeps the line visible on the selection colour.
    canvas->Pen()->SetColor(aState.Contains(xgdSelected) ? clWhite : FMidleLineColor);
    canvas->MoveTo(x1, my);
    canvas->LineTo(x2, my);
  };
  if (FxStyle == TxGridStyle::xgsClassic) {
    inherited::DrawCellGrid(aCol, aRow, aRect, aState);
    // Drawn after the inherited lines, and two pixels short of either side so that it does not
    // touch them.
    midLine(aRect.Left + 2, aRect.Right - 2);
    return;
  }
  TPen* pen = canvas->Pen();
  pen->SetStyle(GridLineStyle());
  pen->SetColor(FxLineColor);
  pen->SetWidth(GridLineWidth());
  Integer x;
  // The first grid column gets no line on its left, and its bottom line starts one pixel further
  // out.
  if (aCol < 1) {
    x = aRect.Left - 1;
  } else {
    x = aRect.Left + 1;
    canvas->MoveTo(x, aRect.Top);
    canvas->LineTo(x, aRect.Bottom);
    // The cell's own left pixel is painted in the window colour, which sets the vertical line off
    // from the line of the cell before it. The line colour is then restored for the remaining
    // edges.
    pen->SetColor(clWindow);
    canvas->MoveTo(aRect.Left, aRect.Top);
    canvas->LineTo(aRect.Left, aRect.Bottom);
    pen->SetColor(FxLineColor);
  }
  canvas->MoveTo(x, aRect.Bottom - 1);
  canvas->LineTo(aRect.Right, aRect.Bottom - 1);
  canvas->MoveTo(aRect.Right - 1, aRect.Top);
  canvas->LineTo(aRect.Right - 1, aRect.Bottom);
  midLine(x + 2, aRect.Right - 2);
}

void TCustomXDBGrid::DrawFocusRect(Integer aCol, Integer, const TRect& ARect) {
  if (!Focused() || !FDBOptions.Contains(xdgAlwaysShowSelection) || !FDataLink->Active() || !DefaultDrawing())
    return;
  TRect r = ARect;
  r.Bottom -= 1;
  if (FxStyle == TxGridStyle::xgsClassic) r.Left -= 2;
  if (ColumnHasSecondLine(aCol)) {
    // Frames just the half that holds the cell cursor. From a cell of 0 to 40, first cut to 39,
    // the upper frame ends at 18 and the lower one starts at 20.
    if (FCellCursorPos == ccpTop)
      r.Bottom = r.Top + (r.Bottom - r.Top) / 2 - 1;
    else
      r.Top = r.Top + (r.Bottom - r.Top) / 2 + 1;
  }
  if (aCol > 0) r.Left += 2;
  r.Right -= 1;
  DrawRubberRect(GridCanvas(), r, FocusColor());
}

TRect TCustomXDBGrid::CellRect(Integer aCol, Integer aRow) const {
  TRect r = inherited::CellRect(aCol, aRow);
  if (FxStyle == TxGridStyle::xgsNormal) r.Left += 1;
  if (ColumnHasSecondLine(aCol)) {
    // For a two-line column callers get the half under the cell cursor, not the whole cell: from 0
    // to 40, the upper half is 0 to 21 and the lower 19 to 40.
    const Integer m = r.Top + (r.Bottom - r.Top) / 2;
    if (FCellCursorPos == ccpBottom)
      r.Top = m - 1;
    else
      r.Bottom = m + 1;
  }
  if (TxGridColumn* c = ColumnFromGridColumn(aCol))
    if (c->ButtonStyle() == cbsxEllipsis) r.Bottom -= 1;
  return r;
}

void TCustomXDBGrid::PrepareCellHints(Integer aCol, Integer aRow) {
  if (!FDataLink->Active()) return;
  // Saved before the row is checked, so UnprepareCellHints has a valid position to restore even
  // when the row holds no record. The two calls belong together.
  FSavedActiveRecord = FDataLink->ActiveRecord();
  if (aRow - FixedRows() >= 0 && aRow - FixedRows() < FDataLink->RecordCount())
    FDataLink->SetActiveRecord(aRow - FixedRows());
}

void TCustomXDBGrid::UnprepareCellHints() {
  if (FDataLink->Active()) FDataLink->SetActiveRecord(FSavedActiveRecord);
}

AnsiString TCustomXDBGrid::GetCellHintText(Integer aCol, Integer aRow) {
  if (aRow < FixedRows() || !OnDBGetCellHint) return "";
  AnsiString text;
  OnDBGetCellHint(this, static_cast<TxColumn*>(ColumnFromGridColumn(aCol)), text);
  return text;
}

AnsiString TCustomXDBGrid::GetTruncCellHintText(Integer aCol, Integer aRow) {
  if (aRow < FixedRows()) return "";
  // Reads the field as it stands, so PrepareCellHints must have moved the active record to this
  // row beforehand.
  TField* f = GetFieldFromGridColumn(aCol);
  if (!f) return "";
  return FieldText(f);
}

AnsiString TCustomXDBGrid::FieldText(TField* AField) const {
  // Blob fields show a fixed marker in place of their content. AField must not be null; callers
  // test it first.
  return AField->DataType() == ftBlob ? AnsiString("(blob)") : AField->DisplayText();
}
