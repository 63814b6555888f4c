// The data-aware grid's keys, mouse and wheel, editing of field values, the
// vertical scroll bar that follows the dataset, sorting by a title click,
// incremental search and the user filter with its form.
#include <algorithm>

#include "controls/forms_internal.h"
#include "controls/xDBGrids.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/encoding.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace {
// The keys the data-aware grid handles beyond the base grid's.
constexpr Word kVkSpace = 32, kVkPrior = 33, kVkNext = 34, kVkInsert = 45, kVkMultiply = 106, kVkAdd = 107,
               kVkSubtract = 109, kVkF4 = 115;
}  // namespace

// --- Predicates -------------------------------------------------------------------------------------------

bool TCustomXDBGrid::HasDataSet() const { return FDataLink->Active() && FDataLink->DataSet(); }

bool TCustomXDBGrid::IsEOF() const { return FDataLink->Active() && FDataLink->DataSet()->Eof(); }

// True for a record that was just inserted and has nothing typed in it. Both flags count: the
// dataset's covers values already set in fields, the link's covers an edit begun in the grid. The
// move, click and exit code cancels such a record instead of leaving a blank one behind.
bool TCustomXDBGrid::IsEmptyInsert() const {
  if (!HasDataSet()) return false;
  TDataSet* ds = FDataLink->DataSet();
  return ds->State() == dsInsert && !ds->Modified() && !FDataLink->Modified;
}

// Active() is tested before DataSet() is dereferenced; keep that order, since DataSet() is not
// checked for null here.
bool TCustomXDBGrid::GridCanModify() {
  return !FReadOnly && FDBOptions.Contains(xdgEditing) && !FDataLink->ReadOnly() && FDataLink->Active() &&
         FDataLink->DataSet()->CanModify();
}

// Deleting does not depend on xdgEditing, so a grid that cannot edit cells can still delete
// records. An empty dataset gives false.
bool TCustomXDBGrid::GridCanDelete() {
  return !FReadOnly && !FDBOptions.Contains(xdgDisableDelete) && !FDataLink->ReadOnly() && FDataLink->Active() &&
         FDataLink->DataSet()->CanModify() && !FDataLink->DataSet()->IsEmpty();
}

bool TCustomXDBGrid::ActionCanSelect() {
  auto* a = SelectAction();
  return a && a->OnExecute && HasDataSet() && !FDataLink->DataSet()->IsEmpty();
}

// --- Editing ------------------------------------------------------------------------------------------------

TWinControl* TCustomXDBGrid::EditorByStyle(TxColumnButtonStyle Style) {
  // An automatic style is resolved from the current column and its field first, so the base class
  // receives a concrete style to pick an editor for.
  if (Style == cbsxAuto) Style = ColumnEditorStyle(Col(), SelectedField());
  return inherited::EditorByStyle(Style);
}

// The base class picks the editor, string fields then limit its length, and OnDBSelectEditor has
// the last word: whatever e holds after the handler becomes the editor. With an inactive link
// there is no editor at all.
void TCustomXDBGrid::SelectEditor() {
  if (!FDataLink->Active()) {
    SetEditor(nullptr);
    return;
  }
  inherited::SelectEditor();
  TWinControl* e = Editor();
  // The editor may be a plain edit or a composite one, so both casts are tried; a null or other
  // editor simply gets no limit.
  if (auto* f = dynamic_cast<TStringField*>(SelectedField())) {
    if (auto* edit = dynamic_cast<TCustomEdit*>(e)) edit->SetMaxLength(f->Size());
    if (auto* composite = dynamic_cast<TxCompositeCellEditor*>(e)) composite->SetMaxLength(f->Size());
  }
  if (OnDBSelectEditor) {
    OnDBSelectEditor(this, SelectedColumn(), e);
    SetEditor(e);
  }
}

void TCustomXDBGrid::DoEditorShow() {
  inherited::DoEditorShow();
  TField* f = SelectedField();
  TxColumn* c = SelectedColumn();
  if (!f && !c) return;
  // Either the field or the column is enough to lock the text. A missing one counts as not
  // read-only.
  const bool readOnly = (f && f->ReadOnly()) || (c && c->ReadOnly());
  TWinControl* e = Editor();
  if (auto* edit = dynamic_cast<TxStringCellEditor*>(e)) edit->SetReadOnly(readOnly);
  if (auto* composite = dynamic_cast<TxCompositeCellEditor*>(e)) composite->SetReadOnly(readOnly);
}

// Backspace passes before any field test. For other keys only the first byte of the UTF-8
// character goes to IsValidChar, and calculated, lookup, auto-increment and blob fields refuse
// typing altogether.
bool TCustomXDBGrid::EditorCanAcceptKey(const TUTF8Char& Ch) {
  if (!FDataLink->Active()) return false;
  if (Ch.size() == 1 && Ch[0] == '\b') return true;
  TField* f = SelectedField();
  if (!f) return false;
  const char c = Ch.empty() ? '\0' : Ch[0];
  return f->IsValidChar(c) && f->FieldKind() == fkData && f->DataType() != ftAutoInc && !f->Lookup() &&
         !f->IsBlob();
}

// This is more than a query. When the cell may be changed, it puts the dataset in edit state,
// records the column in FEditingColumn and sets the link's Modified flag. Call it only where
// starting an edit is acceptable.
bool TCustomXDBGrid::EditorIsReadOnly() {
  bool readOnly = inherited::EditorIsReadOnly();

  if (!readOnly) {
    TField* f = GetFieldFromGridColumn(Col());
    // A two-line cell shows two fields, so the test is made on the one under the cell cursor.
    if (FCellCursorPos == ccpBottom && ColumnHasSecondLine(Col())) f = GetxFieldFromGridColumn(Col());
    readOnly = !f || !f->CanModify();
    // Text chosen in a lookup field is stored through its key fields (see UpdateData), so every
    // key must be modifiable. Without key fields there is nowhere to store the choice, and the
    // cell is read-only.
    if (!readOnly && f->Lookup()) {
      TDataSet* ds = f->DataSet();
      if (f->KeyFields().empty()) readOnly = true;
      else {
        std::vector<TField*> keys;
        ds->GetFieldList(keys, f->KeyFields());
        for (TField* k : keys)
          if (!k->CanModify()) readOnly = true;
      }
    }
    // gsStartEditing is set only while Edit() runs. It is cleared on the exception path too, or
    // the grid would go on looking as if an edit were just starting.
    if (!readOnly && !FDataLink->Editing()) {
      FGridStatus.Include(gsStartEditing);
      try {
        readOnly = !FDataLink->Edit();
      } catch (...) {
        FGridStatus.Exclude(gsStartEditing);
        throw;
      }
      FGridStatus.Exclude(gsStartEditing);
    }
  }
  // FEditingColumn ties the pending text to this column. A value of -1 makes UpdateData write
  // nothing.
  if (!readOnly) {
    FEditingColumn = Col();
    FDataLink->Modified = true;
  } else {
    FEditingColumn = -1;
  }
  return readOnly;
}

// EditorIsReadOnly comes first because it also starts the edit; text for a read-only cell is
// dropped.
void TCustomXDBGrid::EditorTextChanged(Integer aCol, Integer aRow, const AnsiString& aText) {
  if (!EditorIsReadOnly()) SetEditText(aCol, aRow, aText);
}

void TCustomXDBGrid::SetEditText(Integer, Integer, const AnsiString& Value) {
  // The text editor hands its text here at once: the cell becomes the one
  // being edited (the dataset in edit state) unless it is read-only.
  if (FEditingColumn != Col() && !FGridStatus.Contains(gsUpdatingData) && EditorMode() && EditorIsReadOnly()) return;
  // The text only waits here. UpdateData moves it into the field later.
  FTempText = Value;
}

// The row is ignored because a field always gives the value of the dataset's current record. An
// inactive link or a column without a field gives empty text.
AnsiString TCustomXDBGrid::GetEditText(Integer aCol, Integer) {
  if (!FDataLink->Active()) return "";
  TField* f = DoubleRowHeight() && FCellCursorPos == ccpBottom ? GetxFieldFromGridColumn(aCol)
                                                                : GetFieldFromGridColumn(aCol);
  return f ? f->Text() : AnsiString();
}

// UpdateData runs last, so it stores what FTempText holds once the base class has finished with
// the editor.
void TCustomXDBGrid::EditorDoGetValue() {
  inherited::EditorDoGetValue();
  UpdateData();
}

// Returns the field under the cursor only if it is also the field of the column where editing
// began. If the cursor has gone to another column the result is null, and UpdateData leaves the
// data alone.
TField* TCustomXDBGrid::EditedField() {
  TxColumn* c = SelectedColumn();
  if (c && c->LinkedxField() && FCellCursorPos == ccpBottom)
    return c->LinkedxField() == GetxFieldFromGridColumn(FEditingColumn) ? c->LinkedxField() : nullptr;
  TField* f = SelectedField();
  return f && f == GetFieldFromGridColumn(FEditingColumn) ? f : nullptr;
}

// Used in pairs with EndUpdating around a write to the field. While gsUpdatingData is set,
// UpdateData does not enter itself again, MouseDown is ignored and SetEditText does not try to
// start an edit.
void TCustomXDBGrid::StartUpdating() {
  FGridStatus.Include(gsUpdatingData);
  SetGridFlag(gfxEditorUpdateLock, true);
}

void TCustomXDBGrid::EndUpdating() {
  FGridStatus.Exclude(gsUpdatingData);
  SetGridFlag(gfxEditorUpdateLock, false);
}

// Moves FTempText into the edited field. It does nothing during another update, when no column is
// being edited, or when the dataset is not in an edit state, so it can be called at times when
// nothing is pending.
void TCustomXDBGrid::UpdateData() {
  if (FGridStatus.Contains(gsUpdatingData) || FEditingColumn < 0 || !FDataLink->Editing()) return;
  TField* f = EditedField();
  if (!f) return;
  StartUpdating();
  f->SetText(FTempText);
  // For a lookup field the visible text is not enough: its row is found in the lookup dataset by
  // LookupResultField, and that row's LookupKeyFields values go into the record's KeyFields. If no
  // row matches, key stays a default Variant and that is what is stored.
  if (f->Lookup() && f->LookupDataSet()) {
    TDataSet* lookup = f->LookupDataSet();
    // The lookup dataset is left as it was found: a closed one is opened for the search and closed
    // again, an open one returns to its bookmarked row. The catch block does the same before
    // rethrowing.
    const bool opened = !lookup->Active();
    TBookmark bm;
    if (opened)
      lookup->Open();
    else
      bm = lookup->GetBookmark();
    Variant key;
    try {
      if (lookup->Locate(f->LookupResultField(), FTempText, {})) key = lookup->FieldValues(f->LookupKeyFields());
    } catch (...) {
      if (opened) lookup->Close(); else if (!bm.empty()) lookup->GotoBookmark(bm);
      throw;
    }
    if (opened) lookup->Close(); else if (!bm.empty()) lookup->GotoBookmark(bm);
    f->DataSet()->SetFieldValues(f->KeyFields(), key);
  }
  EndUpdating();
  // The text has been delivered; without this reset a later call would write it again.
  FEditingColumn = -1;
}

// FEditingColumn is cleared before the editor is hidden, so an UpdateData call made during hiding
// finds nothing to write and the typed text is discarded.
void TCustomXDBGrid::EditorCancelEditing() {
  FEditingColumn = -1;
  if (EditorMode()) {
    EditorHide();
    if (FDBOptions.Contains(xdgAlwaysShowEditor)) EditorShow(false);
  }
}

// The handler and the base class run first, so EditorDoSetValue works with any value they have
// changed.
void TCustomXDBGrid::DoEditButtonClick(Integer aCol, Integer aRow) {
  if (OnEditButtonClick) OnEditButtonClick(this, SelectedColumn(), FCellCursorPos);
  inherited::DoEditButtonClick(aCol, aRow);
  EditorDoSetValue();
}

// --- Moves -----------------------------------------------------------------------------------------------

void TCustomXDBGrid::BeforeMoveSelection(Integer DCol, Integer DRow) {
  inherited::BeforeMoveSelection(DCol, DRow);
  // OnColExit is raised while Col() is still the old column. OnColEnter has to wait for the new
  // one, so only a flag is set and MoveSelection raises the event. A move between rows alone
  // raises neither.
  if (DCol != Col()) {
    if (OnColExit) OnColExit(this);
    FColEnterPending = true;
  }
}

void TCustomXDBGrid::MoveSelection() {
  inherited::MoveSelection();
  if (FColEnterPending && OnColEnter) OnColEnter(this);
  // Cleared even without a handler, so that one assigned later is not called for an old move.
  FColEnterPending = false;
  UpdateActive();
}

// Persistent marks, and grids without multiselect, keep their selection untouched. FKeyBookmark is
// dropped in either case, so the next Shift move starts its range at the record current then.
void TCustomXDBGrid::ClearSelection(bool ASelCurrent) {
  if (FDBOptions.Contains(xdgMultiselect) && !FDBOptions.Contains(xdgPersistentMultiSelect)) {
    if (FSelectedRows->Count() > 0) FSelectedRows->Clear();
    if (ASelCurrent) SelectRecord(true);
  }
  FKeyBookmark.clear();
}

void TCustomXDBGrid::SelectRecord(bool AValue) {
  if (FDBOptions.Contains(xdgMultiselect) && FDataLink->Active()) FSelectedRows->SetCurrentRowSelected(AValue);
}

void TCustomXDBGrid::ToggleSelectedRecord() {
  if (!FDataLink->Active()) return;
  SelectRecord(!FSelectedRows->CurrentRowSelected());
}

// MoveUpLine and MoveDownLine call this around a step of one record: with AStart true on the
// record being left, and with AStart false on the record reached.
void TCustomXDBGrid::SelectNext(bool AStart, bool ADown) {
  if (FDBOptions.Contains(xdgPersistentMultiSelect) || !FDBOptions.Contains(xdgMultiselect)) return;
  // Without Shift the marks follow the current record.
  if (!FShiftMove) {
    ClearSelection(true);
    return;
  }
  // With Shift a range grows from the record where marking started
  // (KeyBookmark) and shrinks again when the cursor turns back.
  TDataSet* ds = FDataLink->DataSet();
  if (!ds) return;
  const TBookmark current = ds->GetBookmark();
  if (FKeyBookmark.empty()) FKeyBookmark = current;
  // The cursor stands on the record where the range began. Leaving it marks it and fixes the
  // direction in FKeySign; coming back sets the sign to 0, so the next step may go either way.
  if (FKeyBookmark == current) {
    if (AStart) {
      SelectRecord(true);
      FKeySign = ADown ? 1 : -1;
      return;
    }
    FKeySign = 0;
  }
  // The index packs direction, move and phase: 4 for a range that does not grow upwards, 2 for a
  // move down, 1 for the call before the step. Shift+Down from record 5 marks 5, then on 6 gives
  // 4+2+0=6 and marks it. Shift+Up from there gives 4+0+1=5 and unmarks 6; back on 5 the index is
  // 4 and its mark stays. Cases 0 and 3 mirror this for ranges that grow upwards.
  switch (4 * (FKeySign >= 0) + 2 * ADown + AStart) {
    case 0:
    case 6: SelectRecord(true); break;
    case 3:
    case 5: SelectRecord(false); break;
    default: break;
  }
}

// In a two-line cell the lower line goes to the upper one within the same record; only from the
// upper line does the dataset move.
void TCustomXDBGrid::MoveUpLine() {
  if (ColumnHasSecondLine(Col()) && FCellCursorPos == ccpBottom) {
    // If the editor's value is not accepted, the cursor stays on its line. SelectEditor follows
    // the change because the other line has a field of its own.
    if (EditorMode() && !EditorGetValue(true)) return;
    FCellCursorPos = ccpTop;
    InvalidateCell(Col(), Row());
    SelectEditor();
    return;
  }
  TDataSet* ds = FDataLink->DataSet();
  // Cancelling an untouched insert is the whole move: no MoveBy follows, and the marks are not
  // changed.
  if (IsEmptyInsert()) {
    ds->Cancel();
  } else {
    SelectNext(true, false);
    FDataLink->MoveBy(-1);
    SelectNext(false, false);
  }
  // The record above is entered from below, hence on its lower line. MoveDownLine enters the next
  // record on the upper one.
  FCellCursorPos = ColumnHasSecondLine(Col()) ? ccpBottom : ccpTop;
}

void TCustomXDBGrid::MoveDownLine() {
  if (ColumnHasSecondLine(Col()) && FCellCursorPos == ccpTop) {
    if (EditorMode() && !EditorGetValue(true)) return;
    FCellCursorPos = ccpBottom;
    InvalidateCell(Col(), Row());
    SelectEditor();
    return;
  }
  TDataSet* ds = FDataLink->DataSet();
  if (IsEmptyInsert()) {
    // An untouched record appended at the end stays when Down is pressed again. One inserted
    // before other records is cancelled.
    if (!ds->Eof()) ds->Cancel();
  } else {
    SelectNext(true, true);
    FDataLink->MoveBy(1);
    // Eof() becomes true only when MoveBy tries to pass the last record, so Down on the last
    // record appends a new one, while merely arriving at it does not.
    if (GridCanModify() && ds->Eof()) {
      if (!FDBOptions.Contains(xdgDisableInsert)) ds->Append();
    } else {
      SelectNext(false, true);
    }
  }
  FCellCursorPos = ccpTop;
}

// Only the sign of DRow counts: 3 moves one line, just as 1 does. With no movement at all, AReset
// takes the editor's value and, if the editor is always shown, shows it again.
void TCustomXDBGrid::MoveSelDB(bool AReset, Integer DCol, Integer DRow) {
  if (DCol != 0 || DRow != 0) {
    if (DRow > 0) MoveDownLine();
    else if (DRow < 0) MoveUpLine();
    if (DCol != 0) {
      SetCol(Col() + DCol);
      FCellCursorPos = ccpTop;
    }
  } else if (AReset) {
    EditorGetValue(true);
    if (EditorAlwaysShown()) EditorShow(true);
  }
}

// Size 0 stands for the default font and there is nothing between 0 and 10: growing from 0 gives
// 10, then 11, and shrinking from 10 gives 9, which becomes 0.
void TCustomXDBGrid::ChangeFontSize(Integer AStep) {
  const Integer size = Font()->Size();
  if (size == 0 && AStep > 0) {
    Font()->SetSize(10);
    return;
  }
  const Integer next = size + AStep;
  Font()->SetSize(next >= 10 ? next : 0);
}

void TCustomXDBGrid::ToggleSelectedCheckbox() {
  if (!GridCanModify()) return;
  TField* f = SelectedField();
  TxColumn* c = SelectedColumn();
  // Edit() is the last test, so the dataset enters edit state only once the field and the column
  // allow the change. The new value is not posted here.
  if (!f || (c && c->ReadOnly()) || !FDataLink->Edit()) return;
  // For a field that is not boolean, whatever differs from ValueChecked, an empty value included,
  // turns into ValueChecked; only a checked value turns into ValueUnchecked.
  if (f->DataType() == ftBoolean)
    f->SetAsBoolean(!f->AsBoolean());
  else if (c)
    f->SetAsString(f->AsString() != c->ValueChecked() ? c->ValueChecked() : c->ValueUnchecked());
  InvalidateCell(Col(), Row());
}

void TCustomXDBGrid::CopyFieldToClipboard() {
  TField* f = SelectedField();
  if (!FDataLink->Active() || !f) return;
  try {
    Clipboard()->SetAsText(Trim(f->AsString()));
  } catch (...) {
    ShowMessage("Не удалось скопировать в буфер");
  }
}

// A case that handles its key returns and so bypasses the base class; a break passes the key on to
// it. Handled cases raise OnKeyDown themselves before acting, and mostly set AKey to 0 to mark the
// key as used.
void TCustomXDBGrid::KeyDown(Word& AKey, TShiftState AShift) {
  const bool ctrl = AShift.Contains(ssCtrl);
  const bool onlyCtrl = AShift == TShiftState{ssCtrl};
  // Returns false when the handler has set AKey to 0, which is how a program suppresses the grid's
  // own action.
  auto doOnKeyDown = [&]() {
    if (OnKeyDown) OnKeyDown(this, AKey, AShift);
    return AKey != 0;
  };
  // Null while the link is inactive. Each case that uses ds must first pass a test that implies an
  // active link.
  TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  switch (AKey) {
    case VK_BACK:
      // During incremental search Backspace shortens the search string by one character, not one
      // byte: a two-byte Cyrillic letter goes as a whole. The current record does not move, as
      // DoLocate is not called.
      if (FDBOptions.Contains(xdgAutoLocate) && FDBOptions.Contains(xdgRowSelect) && !FLocateStr.empty()) {
        if (!doOnKeyDown()) return;
        const std::size_t n = Utf8Length(FLocateStr);
        SetLocateStr(AnsiString(Utf8Copy(FLocateStr, 1, static_cast<Int64>(n) - 1)));
        return;
      }
      break;
    case VK_RETURN:
      if (HasDataSet()) {
        if (!doOnKeyDown()) return;
        AKey = 0;
        // Enter first opens the editor. With the editor open, or with editing off, the select
        // action comes first, then the lower line of a two-line cell, then the next cell.
        // Ctrl+Enter in that state presses the column's button instead.
        if (FDBOptions.Contains(xdgEditing) && !EditorMode()) {
          EditorShow(false);
        } else if (!ctrl) {
          if (ActionCanSelect()) {
            SelectAction()->Execute();
          } else if (EditorMode()) {
            if (ColumnHasSecondLine(Col()) && FCellCursorPos == ccpTop) {
              if (EditorGetValue(true)) {
                FCellCursorPos = ccpBottom;
                SelectEditor();
                InvalidateCell(Col(), Row());
              }
            } else {
              Integer dc = 0, dr = 0;
              GetDeltaMoveNext(AShift.Contains(ssShift), dc, dr);
              MoveSelDB(true, dc, dr);
            }
          }
        } else if (TxColumn* c = SelectedColumn()) {
          if (c->ButtonStyle() == cbsxEllipsis || c->ButtonStyle() == cbsxButton) DoEditButtonClick(Col(), Row());
        }
        return;
      }
      break;
    case VK_ESCAPE:
      if (HasDataSet()) {
        if (!doOnKeyDown()) return;
        // The first Escape drops only the cell's text; a second one, with the editor closed,
        // cancels the whole record.
        if (EditorMode()) {
          EditorCancelEditing();
          // If nothing has reached the record, the link's flag is cleared as well, which lets
          // IsEmptyInsert recognise an untouched insert again.
          if (!ds->Modified()) FDataLink->Modified = false;
          AKey = 0;
        } else {
          ds->Cancel();
        }
        return;
      }
      break;
    case kVkSpace:
      if (HasDataSet() && GridCanModify() && ColumnEditorStyle(Col(), SelectedField()) == cbsxCheckboxColumn) {
        if (!doOnKeyDown()) return;
        ToggleSelectedCheckbox();
        AKey = 0;
        return;
      }
      break;
    case kVkPrior:
    case kVkNext:
      if (HasDataSet()) {
        if (!doOnKeyDown()) return;
        // The lower bound of 1 makes the page keys move even when no full row is visible.
        const Integer rows = std::max(VisibleRowCount(), 1);
        FDataLink->MoveBy(AKey == kVkPrior ? -rows : rows);
        ClearSelection(true);
        AKey = 0;
        return;
      }
      break;
    case VK_END:
    case VK_HOME:
      if (FDataLink->Active()) {
        if (!doOnKeyDown()) return;
        // With Ctrl the keys go to the first or last record; without it they move to the first or
        // last column of the same row.
        if (ctrl) {
          if (AKey == VK_END) ds->Last(); else ds->First();
        } else {
          MoveNextSelectable(false, AKey == VK_END ? ColCount() - 1 : FixedCols(), Row());
        }
        ClearSelection(true);
        AKey = 0;
        return;
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
      // The key goes on to the base class, and the cell it leads to is entered on its upper line.
      FCellCursorPos = ccpTop;
      break;
    case VK_UP:
    case VK_DOWN:
      if (HasDataSet()) {
        if (!doOnKeyDown()) return;
        // SelectNext reads this flag during the step. It has to be reset on an exception too, or a
        // later plain move would extend the range as if Shift were held.
        FShiftMove = AShift.Contains(ssShift);
        try {
          if (AKey == VK_UP) MoveUpLine(); else MoveDownLine();
        } catch (...) {
          FShiftMove = false;
          throw;
        }
        FShiftMove = false;
        AKey = 0;
        return;
      }
      break;
    case kVkInsert:
      if (AShift.Empty()) {
        // InsertAction takes precedence over a direct Insert, and on this path OnKeyDown is not
        // raised here.
        if (InsertAction() && HasDataSet()) {
          AKey = 0;
          InsertAction()->Execute();
          return;
        }
        if (!FDBOptions.Contains(xdgDisableInsert) && GridCanModify()) {
          if (!doOnKeyDown()) return;
          ds->Insert();
          AKey = 0;
          return;
        }
      }
      break;
    case VK_DELETE:
      // Only Ctrl+Delete removes a record; Delete without Ctrl goes to the base class. A
      // DeleteAction replaces both the question and the deletion, so any confirmation is up to the
      // action.
      if (ctrl && GridCanDelete()) {
        if (!doOnKeyDown()) return;
        if (DeleteAction()) {
          DeleteAction()->Execute();
        } else {
          if (FDBOptions.Contains(xdgConfirmDelete) &&
              Application->MessageBox("Delete record?", Application->Title(), MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
            return;
          ds->Delete();
        }
        AKey = 0;
        return;
      }
      break;
    case 'A':
    case 'F':
      if (UserAutoFilter && onlyCtrl && !EditorMode()) {
        if (!doOnKeyDown()) return;
        ShowFilterForm(nullptr, "", "");
        AKey = 0;
        return;
      }
      break;
    case 'C':
    case 'S':
      // While the editor is open these keys are left to it, so that its own copying of selected
      // text is not replaced by the whole field.
      if (onlyCtrl && !EditorMode()) {
        if (!doOnKeyDown()) return;
        AKey = 0;
        CopyFieldToClipboard();
        return;
      }
      break;
    case kVkMultiply:
      if (HasDataSet() && ctrl) {
        if (!doOnKeyDown()) return;
        ToggleSelectedRecord();
        return;
      }
      break;
    case kVkAdd:
      if (ctrl) {
        if (!doOnKeyDown()) return;
        ChangeFontSize(1);
        return;
      }
      break;
    case kVkSubtract:
      if (ctrl && Font()->Size() >= 1) {
        if (!doOnKeyDown()) return;
        ChangeFontSize(-1);
        return;
      }
      break;
    case kVkF4:
      if (AShift.Empty() && EditAction() && HasDataSet()) {
        if (!doOnKeyDown()) return;
        EditAction()->Execute();
        return;
      }
      break;
    default:
      break;
  }
  inherited::KeyDown(AKey, AShift);
  // If an editor is open once the base class has handled the key, the record must be in edit
  // state. In dsBrowse EditorIsReadOnly decides, and may already have started the edit itself; in
  // other states Edit() is called directly.
  if (EditorMode() && HasDataSet() && !FReadOnly) {
    if (!(ds->State() == dsBrowse && EditorIsReadOnly())) ds->Edit();
  }
}

void TCustomXDBGrid::UTF8KeyPress(TUTF8Char& AChar) {
  inherited::UTF8KeyPress(AChar);
  if (!FDBOptions.Contains(xdgAutoLocate) || !FDBOptions.Contains(xdgRowSelect) || AChar.empty()) return;
  // One byte is enough for the test: control characters are single bytes below 32 or equal to 127,
  // and multi-byte UTF-8 characters begin at 128 or above.
  const unsigned char b = static_cast<unsigned char>(AChar[0]);
  // Every printable character is taken: Latin and Cyrillic letters, digits,
  // signs and the space.
  if (b < 32 || b == 127) return;
  SetLocateStr(FLocateStr + AChar);
  DoLocate();
}

// Searches the field the grid is sorted by, or, without a sort, the field under the cell cursor.
// The match is on the beginning of the value regardless of case, so "iv" finds "Ivanov". The
// result of Locate is ignored: the string keeps growing even when nothing matches.
void TCustomXDBGrid::DoLocate() {
  if (!HasDataSet()) return;
  AnsiString name = SortedField();
  if (name.empty()) {
    if (TxColumn* c = SelectedColumn()) name = FCellCursorPos == ccpBottom ? c->xFieldName() : c->FieldName();
  }
  if (name.empty() || FLocateStr.empty()) return;
  FDataLink->DataSet()->Locate(name, FLocateStr, {loCaseInsensitive, loPartialKey});
}

void TCustomXDBGrid::SetLocateStr(const AnsiString& AValue) {
  // An unchanged string causes neither a caption update nor an event.
  if (AValue == FLocateStr) return;
  FLocateStr = AValue;
  if (FLocateInfoPanel) FLocateInfoPanel->SetCaption(AValue);
  if (OnChangeLocateStr) OnChangeLocateStr(this);
}

// --- Mouse ---------------------------------------------------------------------------------------------

void TCustomXDBGrid::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (IsDesigning() || FGridStatus.Contains(gsUpdatingData)) return;
  FDblClickPending = false;
  if (!MouseButtonAllowed(AButton)) {
    inherited::MouseDown(AButton, AShift, X, Y);
    return;
  }
  const TxGridZone zone = MouseToGridZone(X, Y);
  // Titles, fixed cells and points outside the grid belong to the base class; what follows deals
  // with data rows only.
  if (zone == xgzFixedCols || zone == xgzFixedCells || zone == xgzInvalid) {
    inherited::MouseDown(AButton, AShift, X, Y);
    return;
  }
  FKeyBookmark.clear();
  if (CanFocus()) SetFocus();
  TPoint cell = MouseToCell({X, Y});
  TCellCursorPos line = FCellCursorPos;
  if (zone == xgzNormal) {
    if (AShift.Contains(ssDouble)) FDblClickPending = true;
    if (ColumnHasSecondLine(cell.X)) {
      const TRect r = inherited::CellRect(cell.X, cell.Y);
      // The lower line begins one pixel above the middle. For a cell with top 100 and bottom 140
      // that is Y = 119.
      line = Y >= r.Top + (r.Bottom - r.Top) / 2 - 1 ? ccpBottom : ccpTop;
    } else {
      line = ccpTop;
    }
    // A click on the other line of the current cell changes only the line; neither the dataset nor
    // the column moves. An editor value that is not accepted keeps the cursor where it was.
    if (cell.X == Col() && cell.Y == Row() && line != FCellCursorPos) {
      if (EditorMode() && !EditorGetValue(true)) return;
      FCellCursorPos = line;
      InvalidateCell(Col(), Row());
      return;
    }
  } else {
    cell.X = Col();
  }
  // The record stays the same, so the base class can do the rest. With Ctrl it is bypassed, which
  // is why OnMouseDown is raised by hand before the mark is toggled.
  if (cell.Y == Row() || zone == xgzFixedRows) {
    if (!AShift.Contains(ssCtrl)) {
      if (AButton == mbLeft) ClearSelection(true);
      inherited::MouseDown(AButton, AShift, X, Y);
    } else {
      if (OnMouseDown) OnMouseDown(this, AButton, AShift, X, Y);
      ToggleSelectedRecord();
    }
  } else {
    if (OnMouseDown) OnMouseDown(this, AButton, AShift, X, Y);
    if (HasDataSet()) {
      // An untouched record appended at the end is dropped before moving away, and the editor is
      // cancelled first so that its text is not written into it.
      if (IsEmptyInsert() && IsEOF()) {
        EditorCancelEditing();
        FDataLink->DataSet()->Cancel();
      }
      // The dataset moves by the distance between rows: a click on row 7 with row 4 current moves
      // it by 3 records.
      FDataLink->MoveBy(cell.Y - Row());
    }
    if (!AShift.Contains(ssCtrl)) {
      if (AButton == mbLeft) ClearSelection(true);
      if (cell.X >= FixedCols() && cell.X < ColCount()) SetCol(cell.X);
    } else {
      ToggleSelectedRecord();
    }
  }
  if (line != FCellCursorPos) FCellCursorPos = line;
}

void TCustomXDBGrid::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  // The base class gets no moves while selecting, so dragging does not pull the cell cursor along;
  // the current row has to follow the dataset.
  if (GridState() == xgsSelecting) return;
  inherited::MouseMove(AShift, X, Y);
}

// The double click noted in MouseDown acts only here, once the button is up. The flag is cleared
// before Execute, so mouse events that arrive while the action runs cannot start it again.
void TCustomXDBGrid::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseUp(AButton, AShift, X, Y);
  if (!FDblClickPending) return;
  FDblClickPending = false;
  if (ActionCanSelect())
    SelectAction()->Execute();
  else if (EditAction() && HasDataSet())
    EditAction()->Execute();
}

void TCustomXDBGrid::CellClick(Integer aCol, Integer aRow, TMouseButton Button, const TPoint& MousePos) {
  if (Button != mbLeft) return;
  if (aCol >= FirstGridColumn() && aRow >= FixedRows() &&
      ColumnEditorStyle(aCol, SelectedField()) == cbsxCheckboxColumn && !EditorMode())
    ToggleSelectedCheckbox();
  if (!OnCellClick) return;
  auto* c = static_cast<TxColumn*>(ColumnFromGridColumn(aCol));
  if (!c) return;
  TCellCursorPos pos = ccpTop;
  if (!c->xFieldName().empty()) {
    const TRect r = inherited::CellRect(aCol, aRow);
    if (MousePos.Y >= r.Top + (r.Bottom - r.Top) / 2 && MousePos.Y < r.Bottom) pos = ccpBottom;
  }
  OnCellClick(c, pos);
}

// Ctrl with the wheel changes the font and never reaches OnMouseWheel. Otherwise the handler may
// claim the event, and failing that the dataset moves one record, whatever the size of the delta.
bool TCustomXDBGrid::DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) {
  if (AShift.Contains(ssCtrl)) {
    ChangeFontSize(AWheelDelta < 0 ? -1 : 1);
    return true;
  }
  if (OnMouseWheel) {
    bool handled = false;
    OnMouseWheel(this, AShift, AWheelDelta, AMousePos, handled);
    if (handled) return true;
  }
  if (FDataLink->Active()) {
    FDataLink->MoveBy(AWheelDelta < 0 ? 1 : -1);
    return true;
  }
  return false;
}

void TCustomXDBGrid::DoExit() {
  if (FDBOptions.Contains(xdgCancelOnExit) && HasDataSet() && IsEmptyInsert()) {
    FDataLink->DataSet()->Cancel();
    FEditingColumn = -1;
  }
  inherited::DoExit();
}

void TCustomXDBGrid::HeaderSized(bool IsColumn, Integer Index) {
  if (!IsColumn) return;
  // The width set by dragging is copied into the column object, so that the column and the grid
  // agree.
  if (TxGridColumn* c = ColumnFromGridColumn(Index)) c->SetWidth(ColWidths(Index));
  FSizingPending = false;
  if (OnColumnSized) OnColumnSized(this);
}

void TCustomXDBGrid::ColRowMoved(bool IsColumn, Integer FromIndex, Integer ToIndex) {
  if (!IsColumn) return;
  // Without defined columns the grid shows the dataset's fields in their own order, so moving a
  // column changes the field's index. With FirstGridColumn() equal to 1, a move from 3 to 1 takes
  // visible field 2 to index 0.
  if (DBColumns()->Count() == 0 && HasDataSet()) {
    if (TField* f = VisibleField(FromIndex - FirstGridColumn())) f->SetIndex(ToIndex - FirstGridColumn());
  }
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

// --- The vertical scroll bar ----------------------------------------------------------------------------

void TCustomXDBGrid::GetScrollbarParams(Integer& ARange, Integer& APage, Integer& APos) {
  ARange = APage = APos = 0;
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  // A dataset without record numbers can only tell its start, its end and somewhere between, so
  // the thumb has three places: 0, 2 and 4. The last is the range less the page, 6 - 2.
  if (!ds->IsSequenced()) {
    ARange = 6;
    APage = 2;
    APos = ds->Eof() ? 4 : (ds->Bof() ? 0 : 2);
    return;
  }
  const Integer rows = std::max(VisibleRowCount(), 1);
  // The range is enlarged so that the highest thumb position is the last record: 100 records in 10
  // rows give a range of 109 and a page of 10, hence positions 0 to 99. At Eof the position equals
  // the range, and the callers cut it down to 99.
  ARange = ds->RecordCount() + rows - 1;
  APage = rows;
  APos = ds->Eof() ? ARange : (ds->Bof() ? 0 : std::max(ds->RecNo() - 1, 0));
}

void TCustomXDBGrid::GetSBRanges(bool HsbVisible, bool VsbVisible, Integer& HsbRange, Integer& VsbRange,
                                 Integer& HsbPage, Integer& VsbPage, Integer& HsbPos, Integer& VsbPos) {
  inherited::GetSBRanges(HsbVisible, VsbVisible, HsbRange, VsbRange, HsbPage, VsbPage, HsbPos, VsbPos);
  if (VsbVisible) {
    GetScrollbarParams(VsbRange, VsbPage, VsbPos);
    VsbPos = std::min(VsbPos, std::max(VsbRange - VsbPage, 0));
    // Remembered so that ScrollMessage can tell a real thumb movement from a repeated position.
    FLastScrollPos = VsbPos;
  } else {
    VsbRange = VsbPage = VsbPos = 0;
  }
}

void TCustomXDBGrid::UpdateScrollbarRange() {
  if (!VertBar()) return;
  Integer range = 0, page = 0, pos = 0;
  GetScrollbarParams(range, page, pos);
  pos = std::min(pos, std::max(range - page, 0));
  // The automatic styles show the bar only when the range exceeds the page. A single record in 10
  // rows gives a range of 10 and a page of 10, so the bar is hidden.
  const bool visible = Scrollbars() == ssVertical || Scrollbars() == ssBoth ||
                       ((Scrollbars() == ssAutoVertical || Scrollbars() == ssAutoBoth) && page < range);
  UpdateVertScrollBar(visible, range, page, pos);
  FLastScrollPos = pos;
}

void TCustomXDBGrid::ScrollMessage(bool AHorizontal, TScrollCode ACode, Integer APosition) {
  if (AHorizontal) {
    inherited::ScrollMessage(AHorizontal, ACode, APosition);
    return;
  }
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  const Integer rows = std::max(VisibleRowCount(), 1);
  switch (ACode) {
    case scLineUp: FDataLink->MoveBy(-1); break;
    case scLineDown: FDataLink->MoveBy(1); break;
    case scPageUp: FDataLink->MoveBy(-rows); break;
    case scPageDown: FDataLink->MoveBy(rows); break;
    case scTop: ds->First(); break;
    case scBottom: ds->Last(); break;
    case scPosition:
    case scTrack: {
      // Unless ThumbTrack is on, positions reported during dragging are ignored and the dataset
      // moves on scPosition alone.
      if (ACode == scTrack && !ThumbTrack) return;
      if (APosition == FLastScrollPos) return;
      // The highest position GetScrollbarParams yields: the last record's index counted from 0, or
      // 4 for a dataset without record numbers.
      const Integer max = ds->IsSequenced() ? ds->RecordCount() - 1 : 4;
      if (APosition >= max) {
        ds->Last();
      } else if (APosition <= 0) {
        ds->First();
      } else if (ds->IsSequenced()) {
        // Thumb positions count from 0 and record numbers from 1, so position 41 is record 42.
        ds->SetRecNoValue(APosition + 1);
      } else {
        // Without record numbers only the thumb's shift is known: one unit moves one record, more
        // moves a page. From 4 to 2 is -2, a page up.
        const Integer d = APosition - FLastScrollPos;
        FDataLink->MoveBy(d < -1 ? -rows : (d > 1 ? rows : d));
      }
      break;
    }
    default: return;
  }
  // An open editor is hidden and shown again after the move, so that it does not stay open over
  // the previous record's value.
  const bool shown = EditorMode();
  UpdateScrollbarRange();
  if (shown) {
    EditorHide();
    EditorShow(false);
  }
}

// --- Sorting ----------------------------------------------------------------------------------------------

AnsiString TCustomXDBGrid::SortedField() const {
  // The first column with a sort mark wins, and within a column the first line goes before the
  // second. An empty result means no sort, which sends DoLocate to the current column.
  for (Integer i = 0; i < DBColumns()->Count(); ++i) {
    TxColumn* c = DBColumns()->Items(i);
    if (c->Sorted() != soxNone) return c->FieldName();
    if (c->xSorted() != soxNone) return c->xFieldName();
  }
  return "";
}

namespace {

// The 16 x 16 sort images "sortasc" and "sortdesc": a green triangle over
// the full width, pointing up at the bottom or down.
Integer AddSortImage(TImageList* AList, bool AAscending) {
  TOwned<TBitmap> image = MakeOwned<TBitmap>();
  image->SetSize(16, 16);
  TCanvas* canvas = image->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  // Fuchsia is the mask colour given to AddMasked below, so the background becomes transparent and
  // only the triangle is drawn.
  canvas->Brush()->SetColor(clFuchsia);
  canvas->FillRect(0, 0, 16, 16);
  canvas->Brush()->SetColor(clGreen);
  canvas->Pen()->SetColor(clGreen);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  if (AAscending)
    canvas->Polygon({{0, 15}, {15, 15}, {8, 7}, {7, 7}});
  else
    canvas->Polygon({{0, 7}, {15, 7}, {8, 15}, {7, 15}});
  return AList->AddMasked(image.get(), clFuchsia);
}

}  // namespace

void TCustomXDBGrid::CheckSortingImage() {
  if (!TitleImageList()) SetTitleImageList(new TImageList(this));
  // A negative index means the images have not been added yet; testing it keeps repeated calls
  // from adding them again.
  if (SortAscImage < 0) {
    SortAscImage = AddSortImage(TitleImageList(), true);
    SortDescImage = AddSortImage(TitleImageList(), false);
  }
}

void TCustomXDBGrid::HeaderClick(bool IsColumn, Integer Index, const TPoint& MousePos) {
  if (!IsColumn) return;
  if (!OnTitleClick && !(AutoSort && ApplyDataSetSortHook)) return;
  auto* c = static_cast<TxColumn*>(ColumnFromGridColumn(Index));
  if (!c) return;
  bool second = false;
  if (!c->xFieldName().empty()) {
    // Row 0 holds the titles. In a column with a second field, the lower half of the title stands
    // for that field.
    const TRect r = inherited::CellRect(Index, 0);
    second = MousePos.X >= r.Left && MousePos.X < r.Right && MousePos.Y >= r.Top + (r.Bottom - r.Top) / 2 &&
             MousePos.Y < r.Bottom;
  }
  // The program's handler runs before the automatic sort.
  if (OnTitleClick) OnTitleClick(c, second ? ccpBottom : ccpTop);
  if (AutoSort) SortByColumn(c, second);
}

void TCustomXDBGrid::SortByColumn(TxColumn* AColumn, bool IsSecondLine) {
  if (!ApplyDataSetSortHook || !DataSource() || !DataSource()->DataSet() || IsDesigning()) return;
  // A record in edit is posted first (its editor's text with it): the new
  // order takes it in.  A post that fails leaves the order and the arrows.
  TDataSet* ds = DataSource()->DataSet();
  if (ds->Active()) ds->CheckBrowseMode();
  // The images are made before the hook runs, so that a column it marks as sorted already has an
  // arrow to show.
  CheckSortingImage();
  ApplyDataSetSortHook(DataSource()->DataSet(), AColumn, IsSecondLine);
  Invalidate();
}

// Takes the order the dataset already has and marks the first column showing that field, on
// whichever line it appears. Marks on other columns are not cleared here.
void TCustomXDBGrid::ShowSortFromDataSet() {
  if (!FDBOptions.Contains(xdgAutoSortIcon) || !HasDataSet() || !ReadDataSetSortHook) return;
  AnsiString name;
  bool descending = false;
  ReadDataSetSortHook(FDataLink->DataSet(), name, descending);
  if (name.empty()) return;
  CheckSortingImage();
  const TxSortOrder order = descending ? soxDescending : soxAscending;
  for (Integer i = 0; i < DBColumns()->Count(); ++i) {
    TxColumn* c = DBColumns()->Items(i);
    if (c->FieldName() == name) {
      c->SetSorted(order);
      return;
    }
    if (c->xFieldName() == name) {
      c->SetxSorted(order);
      return;
    }
  }
}

// --- The user filter ------------------------------------------------------------------------------------

void TCustomXDBGrid::ActivateFilter(const AnsiString& AFieldName, const AnsiString& AValue,
                                    bool IsCaseInsensitive, bool ContainingValue) {
  if (!FDataLink->DataSet()) return;
  TDataSet* ds = FDataLink->DataSet();
  // Mind the sense of the argument: true makes the comparison case-sensitive and keeps the value
  // as typed, false lower-cases both the value and the field's text.
  FFilterCaseSensitive = IsCaseInsensitive;
  FFilterContaining = ContainingValue;
  FFilterValue = IsCaseInsensitive ? AValue : Utf8LowerCase(AValue);
  FFilterFieldName = AFieldName;
  // The dataset's own handler is kept once: a second activation does not
  // take the grid's hook for it.
  const TFilterRecordEvent hook = TFilterRecordEvent::Of<&TCustomXDBGrid::FilterRecordHook>(this);
  if (!(ds->OnFilterRecord == hook)) FSavedOnFilterRecord = ds->OnFilterRecord;
  ds->OnFilterRecord = hook;
  // Filtering that is already on would not notice the new value, so the dataset is refreshed;
  // otherwise switching it on applies the filter.
  if (ds->Filtered())
    ds->Refresh();
  else
    ds->SetFilteredValue(true);
}

// An empty filter value accepts only records whose field is empty. With case ignored, "an" accepts
// "Ivan" and "Anna" when containing is enough, but only "Anna" when the text must begin with it.
// The handler saved in FSavedOnFilterRecord is not consulted.
void TCustomXDBGrid::FilterRecordHook(TDataSet* ADataSet, bool& Accept) {
  AnsiString s = ADataSet->FieldByName(FFilterFieldName)->AsString();
  if (!FFilterCaseSensitive) s = Utf8LowerCase(s);
  if (FFilterValue.empty())
    Accept = s.empty();
  else if (FFilterContaining)
    Accept = s.find(FFilterValue) != AnsiString::npos;
  else
    Accept = s.compare(0, FFilterValue.size(), FFilterValue) == 0;
}

void TCustomXDBGrid::ResetFilter() {
  if (!DataSource() || !DataSource()->DataSet()) return;
  TDataSet* ds = DataSource()->DataSet();
  ds->SetFilteredValue(false);
  // Only the grid's own hook is taken away: a handler the program put in
  // place since stays.
  if (ds->OnFilterRecord == TFilterRecordEvent::Of<&TCustomXDBGrid::FilterRecordHook>(this)) {
    ds->OnFilterRecord = FSavedOnFilterRecord;
    // Cleared once handed back, so that a later reset cannot put an outdated handler in place.
    FSavedOnFilterRecord = nullptr;
  }
}

// --- The filter form ------------------------------------------------------------------------------------

VP_IMPLEMENT_CLASS(TGridFilterForm)

namespace {
// The filter form created last. It does not own the form, and FormDestroy clears it so that it
// never points to a destroyed one.
TGridFilterForm* GLastFilterForm = nullptr;
}  // namespace

TForm* TCustomXDBGrid::LastFilterForm() { return GLastFilterForm; }

// The grid is the form's owner, set in ShowFilterForm; with any other owner the result is null and
// the buttons do nothing.
TCustomXDBGrid* TGridFilterForm::Grid() const { return dynamic_cast<TCustomXDBGrid*>(Owner()); }

// Builds the form from its stored text. The classes are registered first because the reader
// creates the controls by class name, and the handlers are attached after reading.
void TGridFilterForm::LoadFromText() {
  RegisterClasses({TPanel::StaticClass(), TRadioButton::StaticClass(), TEdit::StaticClass(),
                   TCheckBox::StaticClass(), TButton::StaticClass()});
  // The handlers the text names are this form's own.
  struct TBinding {
    TPersistent* Instance;
    AnsiString Property, Method;
  };
  std::vector<TBinding> bindings;
  auto reader = MakeOwned<TReader>(ControlsFormText("grid_filter"));
  reader->OnSetMethodProperty = [&](TReader*, TPersistent* AInstance, const TPropInfo* APropInfo,
                                    const AnsiString& AMethodName, bool& AHandled) {
    bindings.push_back({AInstance, APropInfo->Name, AMethodName});
    // Tells the reader that the method name has been dealt with, so it does not look for the
    // method itself.
    AHandled = true;
  };
  reader->ReadRootComponent(this);
  Button1 = dynamic_cast<TButton*>(FindComponent("Button1"));
  Button2 = dynamic_cast<TButton*>(FindComponent("Button2"));
  CheckBox1 = dynamic_cast<TCheckBox*>(FindComponent("CheckBox1"));
  Edit1 = dynamic_cast<TEdit*>(FindComponent("Edit1"));
  Panel1 = dynamic_cast<TPanel*>(FindComponent("Panel1"));
  RadioButton1 = dynamic_cast<TRadioButton*>(FindComponent("RadioButton1"));
  RadioButton2 = dynamic_cast<TRadioButton*>(FindComponent("RadioButton2"));
  // OnClick needs a TControl, the key and focus events a TWinControl, hence two casts. A method
  // name not listed here is ignored, and the close and destroy handlers go to the form itself
  // whichever component names them.
  for (const TBinding& b : bindings) {
    auto* control = dynamic_cast<TControl*>(b.Instance);
    auto* win = dynamic_cast<TWinControl*>(b.Instance);
    if (b.Method == "Button1Click" && control)
      control->OnClick = TNotifyEvent::Of<&TGridFilterForm::Button1Click>(this);
    else if (b.Method == "Button2Click" && control)
      control->OnClick = TNotifyEvent::Of<&TGridFilterForm::Button2Click>(this);
    else if (b.Method == "Edit1KeyDown" && win)
      win->OnKeyDown = TKeyEvent::Of<&TGridFilterForm::Edit1KeyDown>(this);
    else if (b.Method == "Button1KeyDown" && win)
      win->OnKeyDown = TKeyEvent::Of<&TGridFilterForm::Button1KeyDown>(this);
    else if (b.Method == "Edit1Enter" && win)
      win->OnEnter = TNotifyEvent::Of<&TGridFilterForm::Edit1Enter>(this);
    else if (b.Method == "FormClose")
      OnClose = TCloseEvent::Of<&TGridFilterForm::FormClose>(this);
    else if (b.Method == "FormDestroy")
      OnDestroy = TNotifyEvent::Of<&TGridFilterForm::FormDestroy>(this);
  }
}

void TGridFilterForm::Button1Click(TObject*) {
  TCustomXDBGrid* grid = Grid();
  if (!grid || !Field) return;
  // The old filter is removed first, which also gives the dataset its own handler back before
  // ActivateFilter saves it again.
  grid->ResetFilter();
  grid->ActivateFilter(Field->FieldName(), Edit1->Text(), CheckBox1->Checked(), RadioButton1->Checked());
}

void TGridFilterForm::Button2Click(TObject*) {
  if (TCustomXDBGrid* grid = Grid()) grid->ResetFilter();
}

// Enter applies the filter and leaves the form open, Ctrl+Enter applies it and closes. Escape only
// closes; a filter already applied stays.
void TGridFilterForm::Edit1KeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_RETURN) {
    Button1->Click();
    if (Shift == TShiftState{ssCtrl}) Close();
  } else if (Key == VK_ESCAPE) {
    Close();
  }
}

void TGridFilterForm::Button1KeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

// Puts the caret after the text with nothing selected, so that typing continues a text passed in
// by ShowFilterForm instead of replacing it.
void TGridFilterForm::Edit1Enter(TObject*) {
  Edit1->SetSelStart(static_cast<Integer>(Utf8Length(Edit1->Text())));
  Edit1->SetSelLength(0);
}

// Closing the form also frees it, so ShowFilterForm does not delete it.
void TGridFilterForm::FormClose(TObject*, TCloseAction& CloseAction) { CloseAction = caFree; }

void TGridFilterForm::FormDestroy(TObject*) {
  // The comparison matters if a newer form has been created meanwhile: its pointer must not be
  // lost when an older one goes.
  if (GLastFilterForm == this) GLastFilterForm = nullptr;
  TCustomXDBGrid* grid = Grid();
  if (grid && grid->CanFocus()) grid->SetFocus();
}

// Without a field, the one under the cell cursor is used and its title replaces ACaption; a column
// with no field on that line opens nothing. With a field given, the caller's caption stands.
void TCustomXDBGrid::ShowFilterForm(TField* F, AnsiString ACaption, const AnsiString& InputStr) {
  if (!F) {
    TxColumn* c = SelectedColumn();
    if (!c) return;
    if (FCellCursorPos == ccpBottom) {
      F = c->LinkedxField();
      ACaption = c->Title()->xCaption();
    } else {
      F = c->LinkedField();
      ACaption = c->Title()->Caption();
    }
    if (!F) return;
  }
  auto* form = new TGridFilterForm(this);
  GLastFilterForm = form;
  // Must come before the lines below: Panel1 and Edit1 are found only while the text is loaded.
  form->LoadFromText();
  form->Font()->Assign(Font());
  form->Font()->SetColor(clBlack);
  form->Panel1->Font()->SetStyle({fsBold});
  form->Panel1->SetCaption(ACaption);
  form->Field = F;
  form->Edit1->SetText(InputStr);
  // The form may be gone once this returns, as closing frees it, so nothing may touch it
  // afterwards.
  form->ShowModal();
}
