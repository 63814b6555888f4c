// The extended grid's cell editors: choosing, installing, showing, placing,
// filling, validating and hiding them, their key hooks, and the four editors.
#include <algorithm>

#include "controls/WSXgrids.h"
#include "controls/xGrids.h"
#include "platform/app/application.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/forms.h"

// Lets a grid borrow one control at a time as the editor of its current cell. The grid picks the
// control, then talks to it through TxGridMessage records: grid and options first, cell position
// and bounds next, mask and text last, and only then is it made visible. Editors remember the grid
// and cell they were given, so their text returns to that cell even if FCol and FRow have changed
// since. The text and pick-list editors write each change to the grid while visible, and closing
// either validates the cell text or simply stores it. A composite editor relays the same messages
// to its children.
VP_IMPLEMENT_CLASS(TxStringCellEditor)
VP_IMPLEMENT_CLASS(TxButtonCellEditor)
VP_IMPLEMENT_CLASS(TxPickListCellEditor)
VP_IMPLEMENT_CLASS(TxCompositeCellEditor)

void DispatchGridMessage(TWinControl* AEditor, TxGridMessage& AMsg) {
  // A control that is not a TxGridEditorLink leaves the message untouched, so callers fill in
  // beforehand the values they want to read back in that case.
  if (auto* link = dynamic_cast<TxGridEditorLink*>(AEditor)) link->GridMessage(AMsg);
}

// Handles the messages that editors answer alike. True means the message is finished and the
// caller should return; false leaves it to the caller's own switch. AOptions replaces whatever
// AMsg.Options held, so a caller that needs the old bits must save them first.
bool TxGridEditorLink::AnswerCommon(TxGridMessage& AMsg, Integer AOptions) {
  switch (AMsg.Msg) {
    case GM_SETGRID:
      FGrid = AMsg.Grid;
      AMsg.Options = AOptions;
      return true;
    case GM_SETPOS:
      FCol = AMsg.Col;
      FRow = AMsg.Row;
      return true;
    case GM_GETGRID:
      AMsg.Grid = FGrid;
      AMsg.Options = EO_IMPLEMENTED;
      return true;
    default: return false;
  }
}

namespace {

TxGridMessage EditorMessage(Cardinal AMsg, TCustomXGrid* AGrid, Integer ACol, Integer ARow) {
  TxGridMessage m;
  m.Msg = AMsg;
  m.Grid = AGrid;
  m.Col = ACol;
  m.Row = ARow;
  return m;
}

// Keeps a value while a block runs and puts it back after (also on
// exceptions) when the block left it as it found it.
template <class F>
void WithCell(Integer& ACol, Integer& ARow, Integer aCol, Integer aRow, F&& ABody) {
  const Integer savedCol = ACol, savedRow = ARow;
  ACol = aCol;
  ARow = aRow;
  auto restore = [&] {
    // Putting the old cell back unconditionally would undo a move made by the body. If the cell
    // was 2,3, the body ran at 5,1 and moved on to 6,1, then 6,1 stays.
    if (ACol == aCol && ARow == aRow) {
      ACol = savedCol;
      ARow = savedRow;
    }
  };
  try {
    ABody();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace

// --- Choosing and installing ------------------------------------------------------------------------

bool TCustomXGrid::EditingAllowed(Integer aCol) const {
  // Read-only columns are not refused here: their editor may open, and EditorIsReadOnly blocks
  // changes separately.
  if (!FOptions.Contains(xgoEditing) || aCol < 0 || aCol >= ColCount()) return false;
  if (FColumns->Enabled()) {
    const TxGridColumn* c = ColumnFromGridColumn(aCol);
    // With custom columns enabled, a grid column that maps to no column object cannot be edited.
    return c && c->CanShowEditor;
  }
  return true;
}

bool TCustomXGrid::EditorAlwaysShown() const {
  return EditingAllowed(FCol) && FOptions.Contains(xgoAlwaysShowEditor) && !FixedGrid();
}

bool TCustomXGrid::CanEditShow() { return EditingAllowed(FCol) && !IsDesigning() && CanFocus(); }

bool TCustomXGrid::EditorIsReadOnly() { return GetColumnReadonly(FCol); }

TWinControl* TCustomXGrid::EditorByStyle(TxColumnButtonStyle Style) {
  switch (Style) {
    case cbsxAuto: return FStringEditor;
    case cbsxEllipsis: return FButtonTextEditor;
    case cbsxPickList: return FPickListEditor;
    case cbsxButton: return FButtonEditor;
    default: return nullptr;
  }
}

TWinControl* TCustomXGrid::GetDefaultEditor(Integer Column) {
  if (!EditingAllowed(FCol)) return nullptr;
  TxGridColumn* c = ColumnFromGridColumn(Column);
  TxColumnButtonStyle style = c ? c->ButtonStyle() : cbsxAuto;
  // An automatic column that has pick-list entries gets the pick-list editor; any explicit style
  // is kept as set.
  if (style == cbsxAuto && c && c->PickList()->Count() > 0) style = cbsxPickList;
  TWinControl* e = EditorByStyle(style);
  if (style == cbsxPickList && c && e == FPickListEditor) {
    // One pick-list editor serves all columns, so its items and drop-down size are reloaded from
    // the column each time it is chosen.
    FPickListEditor->Items()->Assign(c->PickList());
    FPickListEditor->DropDownCount = c->DropDownRows;
  }
  return e;
}

void TCustomXGrid::SelectEditor() {
  TWinControl* e = GetDefaultEditor(FCol);
  if (EditingAllowed(FCol) && OnSelectEditor) {
    // When SelectCell refuses the cell the handler starts from null, but it receives the variable
    // itself and may still supply an editor. What it leaves there is installed, null included.
    if (!SelectCell(FCol, FRow)) e = nullptr;
    OnSelectEditor(this, FCol, FRow, e);
  }
  if (e != FEditor) SetEditor(e);
}

void TCustomXGrid::SetEditor(TWinControl* AValue) {
  if (AValue == FEditor) return;
  // Must run while FEditor still names the old control, because EditorHide works on that field.
  if (FEditor && FEditor->Visible()) EditorHide();
  FEditor = AValue;
  if (!FEditor) return;
  // Hidden before it gets a parent, so that it does not appear in the grid before it has been
  // placed and filled.
  if (!FEditor->Parent()) FEditor->SetVisible(false);
  // A control last used inside a composite editor is taken back by the grid here.
  if (FEditor->Parent() != this) FEditor->SetParent(this);
  TxGridMessage m = EditorMessage(GM_SETGRID, this, 0, 0);
  DispatchGridMessage(FEditor, m);
  // Makes the stored options differ from the new ones, since SetEditorOptions returns early on
  // equal values. If the editor answers 6, FEditorOptions becomes 7 and the call with 6 goes
  // through and attaches the hooks.
  FEditorOptions = m.Options + 1;
  SetEditorOptions(m.Options);
}

void TCustomXGrid::SetEditorOptions(Integer AValue) {
  if (AValue == FEditorOptions || !FEditor) return;
  FEditorOptions = AValue;
  if (AValue & EO_HOOKKEYDOWN) FEditor->OnKeyDown = TKeyEvent::Of<&TCustomXGrid::EditorKeyDown>(this);
  if (AValue & EO_HOOKKEYPRESS) FEditor->OnKeyPress = TKeyPressEvent::Of<&TCustomXGrid::EditorKeyPress>(this);
  if (AValue & EO_HOOKKEYUP) FEditor->OnKeyUp = TKeyEvent::Of<&TCustomXGrid::EditorKeyUp>(this);
}

// --- Showing and hiding ---------------------------------------------------------------------------------

void TCustomXGrid::EditorShow(bool SelAll) {
  // Without a window handle, or while loading, destroying, disabled or hidden, the request is
  // dropped silently. Callers such as EditorShowChar therefore test the editor's visibility
  // afterwards.
  if (IsLoading() || IsDestroying() || IsDesigning() || !IsEnabled() || !IsVisible() || !Peer()) return;
  if (!EditingAllowed(FCol) || !CanEditShow() || FEditorShowing) return;
  if (!FEditor || FEditor->Visible()) return;
  FEditorMode = true;
  // Taken before any typing reaches the cell, because editors write through as the user types.
  // ValidateEntry later passes it on as the old value.
  FEditorOldValue = GetCells(FCol, FRow);
  // Blocks a nested EditorShow and mutes EditingDone while the editor is being placed and filled.
  // It is cleared on exceptions too, or no editor could be shown again.
  FEditorShowing = true;
  try {
    DoEditorShow();
  } catch (...) {
    FEditorShowing = false;
    throw;
  }
  FEditorShowing = false;
  if (SelAll) EditorSelectAll();
  FGridState = xgsNormal;
}

void TCustomXGrid::DoEditorShow() {
  // Scrolling comes first because EditorPos reads the cell's rectangle, which depends on the
  // scroll position.
  ScrollToCell(FCol, FRow, true);
  if (!IsDesigning()) {
    EditorPos();
    // The text is set while the editor is still hidden. The editors' change handlers ignore
    // changes when not visible, so loading the value does not write it straight back to the cell.
    EditorDoSetValue();
  }
  FEditor->SetVisible(true);
  if (Focused() && FEditor->CanFocus()) FEditor->SetFocus();
  InvalidateCell(FCol, FRow);
}

void TCustomXGrid::EditorPos() {
  if (!FEditor) return;
  TxGridMessage pos = EditorMessage(GM_SETPOS, this, FCol, FRow);
  DispatchGridMessage(FEditor, pos);
  TRect r = CellRect(FCol, FRow);
  // A cell partly under the fixed rows or columns is mirrored to negative coordinates, which moves
  // the editor out of sight but keeps its size. With FixedHeight 20, the rectangle 10,5,60,25
  // becomes -60,-25,-10,-5, still 50 by 20.
  if (r.Top < FGCache.FixedHeight || r.Left < FGCache.FixedWidth) r = {-r.Right, -r.Bottom, -r.Left, -r.Top};
  if (FEditorOptions & EO_AUTOSIZE) {
    // The string editor's border style decides for the pick list as well. Borderless editors are
    // inset by one pixel on each side.
    const bool noBorder = (FEditor == FStringEditor || FEditor == FPickListEditor) &&
                          FStringEditor->BorderStyle() == TBorderStyle(bsNone);
    if (noBorder) r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    FEditor->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  } else {
    // Editors without EO_AUTOSIZE receive the rectangle and place themselves, as the button editor
    // does at the cell's right edge.
    TxGridMessage bounds = EditorMessage(GM_SETBOUNDS, this, FCol, FRow);
    bounds.CellRect = r;
    DispatchGridMessage(FEditor, bounds);
  }
}

void TCustomXGrid::EditorDoSetValue() {
  if (!FEditor) return;
  // The mask goes out before the value, so an editor already knows it when the text arrives.
  TxGridMessage mask = EditorMessage(GM_SETMASK, this, FCol, FRow);
  mask.Value = GetEditMask(FCol, FRow);
  DispatchGridMessage(FEditor, mask);
  TxGridMessage value = EditorMessage(GM_SETVALUE, this, FCol, FRow);
  value.Value = GetEditText(FCol, FRow);
  DispatchGridMessage(FEditor, value);
}

void TCustomXGrid::EditorDoGetValue() {
  if (!FEditor || !FEditor->Visible()) return;
  TxGridMessage m = EditorMessage(GM_GETVALUE, this, FCol, FRow);
  // Preloads the current cell text, so an editor that does not answer writes back what was there.
  // The composite editor also uses it to tell which child holds a different value.
  m.Value = GetCells(FCol, FRow);
  DispatchGridMessage(FEditor, m);
  // Uses the column and row from the reply, since an editor may report its own cell instead of
  // FCol and FRow.
  SetEditText(m.Col, m.Row, m.Value);
}

// Closes the editor, with or without validation. False means the entry was rejected and the editor
// stays open. With no visible editor it returns true and does not call EditingDone.
bool TCustomXGrid::EditorGetValue(bool Validate) {
  bool result = true;
  if (IsDesigning() || !FEditor || !FEditor->Visible()) return result;
  if (!Validate) {
    EditorDoGetValue();
    EditorHide();
    EditingDone();
    return result;
  }
  // The new value offered for validation is the cell's text, not a fresh read of the editor; this
  // relies on editors writing changes through as they happen.
  const AnsiString cur = GetCells(FCol, FRow);
  AnsiString next = cur;
  result = ValidateEntry(FCol, FRow, FEditorOldValue, next);
  // The handler replaced the text. Suppose the cell holds 12 and the handler makes it 10: 10 is
  // stored, then the editor is hidden if the entry was accepted, or reloaded with 10 if not. The
  // editor is not read here, as its 12 would overwrite the correction.
  if (next != cur) {
    SetEditText(FCol, FRow, next);
    if (result)
      EditorHide();
    else
      EditorDoSetValue();
  } else if (result) {
    EditorDoGetValue();
    EditorHide();
  }
  if (result) EditingDone();
  return result;
}

void TCustomXGrid::EditorHide() {
  if (FEditorHidingCount > 0 || !FEditor || !FEditor->Visible()) return;
  FEditorMode = false;
  // Hiding can move the focus and lead back here; the counter turns such a nested call into a
  // no-op. It must be lowered on every way out, or later hides would be ignored.
  ++FEditorHidingCount;
  try {
    // Asked before hiding, while the focus is still there to be seen. For the button-with-text
    // editor the focus may sit in the string editor, so that one is checked too.
    const bool hadFocus = FEditor->Focused() || (FEditor == FButtonTextEditor && FStringEditor->Focused());
    DoEditorHide();
    if (hadFocus && CanFocus()) SetFocus();
  } catch (...) {
    --FEditorHidingCount;
    throw;
  }
  --FEditorHidingCount;
  InvalidateCell(FCol, FRow);
}

void TCustomXGrid::DoEditorHide() {
  // EditorKeyDown sets this flag while it handles Return. The grid then becomes the form's active
  // control before the editor disappears.
  if (FGridFlags.Contains(gfxEditingDone))
    if (TCustomForm* form = GetParentForm(this)) form->SetActiveControl(this);
  FEditor->SetVisible(false);
}

void TCustomXGrid::EditorSelectAll() {
  if (!FEditor || !(FEditorOptions & EO_SELECTALL)) return;
  TxGridMessage m = EditorMessage(GM_SELECTALL, this, FCol, FRow);
  DispatchGridMessage(FEditor, m);
}

void TCustomXGrid::EditorShowChar(const TUTF8Char& Ch) {
  SelectEditor();
  if (!FEditor || !EditorCanAcceptKey(Ch) || EditorIsReadOnly()) return;
  // Selects the old text where the editor supports it, before the character is sent. If the editor
  // could not be shown, the character is dropped.
  EditorShow(true);
  if (FEditor->Visible()) WSCustomXGrid()->SendCharToEditor(FEditor, Ch);
}

void TCustomXGrid::EditorShowInCell(Integer aCol, Integer aRow) {
  // Stores and closes an editor still open on the current cell, without validation. This has to
  // precede the swap of FCol and FRow below.
  EditorGetValue(false);
  // FCol and FRow return to the former cell afterwards, while the editor keeps the position it got
  // through GM_SETPOS and goes on writing to aCol, aRow.
  WithCell(FCol, FRow, aCol, aRow, [&] {
    SelectEditor();
    EditorShow(true);
  });
}

void TCustomXGrid::EditorTextChanged(Integer aCol, Integer aRow, const AnsiString& aText) {
  SetEditText(aCol, aRow, aText);
}

bool TCustomXGrid::ValidateEntry(Integer aCol, Integer aRow, const AnsiString& OldValue, AnsiString& NewValue) {
  if (!OnValidateEntry) return true;
  try {
    OnValidateEntry(this, aCol, aRow, OldValue, NewValue);
  } catch (...) {
    if (FGridState == xgsSelecting) FGridState = xgsNormal;
    if (Application) Application->HandleException(this);
    return false;
  }
  return true;
}

void TCustomXGrid::DoEditButtonClick(Integer aCol, Integer aRow) {
  // During the handler the clicked cell is the grid's current cell; a handler that moves elsewhere
  // keeps its move.
  WithCell(FCol, FRow, aCol, aRow, [&] {
    if (OnButtonClick) OnButtonClick(this, aCol, aRow);
  });
}

void TCustomXGrid::EditButtonClicked(TObject* Sender) {
  // The button-with-text editor knows its own cell, which may differ from the grid's current one
  // after EditorShowInCell.
  if (Sender == FButtonTextEditor)
    DoEditButtonClick(FButtonTextEditor->Col(), FButtonTextEditor->Row());
  else
    DoEditButtonClick(FCol, FRow);
}

void TCustomXGrid::PickListItemSelected(TObject*) {
  if (OnPickListSelect) OnPickListSelect(this);
}

void TCustomXGrid::EditingDone() {
  // Stays quiet while an editor is being shown, so setup is not taken for the end of an edit.
  if (!FEditorShowing) DoEditingDone();
}

// --- The editor key hooks ------------------------------------------------------------------------------------

void TCustomXGrid::EditorKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  FEditorKey = true;
  try {
    KeyDown(Key, Shift);
    // Tested after the grid's KeyDown, which may have changed or cleared the key. A Return cleared
    // there neither moves nor ends the edit.
    if (Key == VK_RETURN) {
      Key = 0;
      FGridFlags.Include(gfxEditingDone);
      // Shift reverses the direction. If the move does not happen, the entry is validated here,
      // and a grid that keeps its editor shown opens it again; after a rejection it is still
      // visible and EditorShow does nothing.
      if (!MoveNextAuto(Shift.Contains(ssShift))) {
        EditorGetValue(true);
        if (EditorAlwaysShown()) EditorShow(true);
      }
      FGridFlags.Exclude(gfxEditingDone);
    }
  } catch (...) {
    FEditorKey = false;
    FGridFlags.Exclude(gfxEditingDone);
    throw;
  }
  FEditorKey = false;
}

void TCustomXGrid::EditorKeyPress(TObject* Sender, char& Key) {
  FEditorKey = true;
  KeyPress(Key);
  FEditorKey = false;
  // These codes go on to the control even in a read-only column, past the check below.
  if (Key == 3 || Key == 22 || Key == 24) return;
  if (Key == 13 || Key == 27) {
    // The grid has already seen the key through KeyPress; clearing it keeps it from the control.
    Key = 0;
    return;
  }
  // Judges the key as the grid's KeyPress left it. It survives when the column accepts the
  // character and is writable.
  if (Key != 0 && !(EditorCanAcceptKey(AnsiString(1, Key)) && !EditorIsReadOnly())) Key = 0;
}

void TCustomXGrid::EditorKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
  FEditorKey = true;
  KeyUp(Key, Shift);
  FEditorKey = false;
}

// --- The text editor ---------------------------------------------------------------------------------------------

TxStringCellEditor::TxStringCellEditor(TComponent* AOwner) : TCustomEdit(AOwner) { SetAutoSize(false); }

namespace {
// The text editor's and the pick list's answer to GM_SETGRID: the grid sizes
// them, selects their text and hooks key presses and releases.
constexpr Integer kTextEditorOptions = EO_AUTOSIZE | EO_SELECTALL | EO_HOOKKEYPRESS | EO_HOOKKEYUP;
}  // namespace

void TxStringCellEditor::GridMessage(TxGridMessage& AMsg) {
  if (AnswerCommon(AMsg, kTextEditorOptions)) return;
  switch (AMsg.Msg) {
    case GM_SETVALUE:
      SetText(AMsg.Value);
      // Puts the caret behind the text, using Utf8Length because the byte count is larger for
      // non-ASCII text.
      SetSelStart(static_cast<Integer>(Utf8Length(Text())));
      break;
    case GM_GETVALUE:
      AMsg.Col = FCol;
      AMsg.Row = FRow;
      AMsg.Value = Text();
      break;
    case GM_SELECTALL: SelectAll(); break;
    case GM_SETMASK: FEditMask = AMsg.Value; break;
    default: break;
  }
}

bool TxStringCellEditor::ReadOnlyCell() const { return FGrid && FGrid->EditorIsReadOnly(); }

void TxStringCellEditor::CutToClipboard() {
  if (!ReadOnlyCell()) SetSelText("");
}

void TxStringCellEditor::PasteFromClipboard() {
  if (ReadOnlyCell()) return;
  AnsiString text;
  if (WidgetSet()->ClipboardText(text)) SetSelText(text);
}

void TxStringCellEditor::ClearText() {
  if (!ReadOnlyCell()) SetText("");
}

void TxStringCellEditor::Change() {
  inherited::Change();
  // Writes every edit to the cell at once. The visibility test keeps the text loaded by
  // GM_SETVALUE before showing from counting as an edit.
  if (Visible() && FGrid) FGrid->SetEditText(FCol, FRow, Text());
}

namespace {
// The F2 and the fast-editing arrow keys of the text and pick-list editors:
// true when the key goes on to the grid.
bool CellEditorArrowKey(TCustomXGrid* AGrid, Word& AKey, Integer ASelStart, Integer ASelLength, Integer ALength) {
  switch (AKey) {
    case VK_LEFT:
    case VK_RIGHT: {
      if (!AGrid || !AGrid->FastEditing) return false;
      // Never true for an empty text, so selecting nothing does not count as selecting all.
      const bool all = ASelLength > 0 && ASelLength == ALength;
      if (AKey == VK_LEFT) return ASelStart == 0 && ASelLength == 0;
      // With four characters, Right leaves the cell at caret position 4, as 5 exceeds 4, or when
      // all four are selected; at position 3 it stays in the text. Left leaves only from position
      // 0 with no selection.
      return ASelStart + 1 > ALength || all;
    }
    default: return false;
  }
}

// Left and Right (to the grid at the text's ends with fast editing), Home
// and End (they stay in the editor), and any other key (to the grid's hook).
void CellEditorOtherKey(TCustomXGrid* AGrid, TObject* AEditor, Word& AKey, TShiftState AShift, Integer ASelStart,
                        Integer ASelLength, Integer ALength) {
  switch (AKey) {
    case VK_LEFT:
    case VK_RIGHT:
      if (CellEditorArrowKey(AGrid, AKey, ASelStart, ASelLength, ALength)) AGrid->GridKeyDown(AKey, AShift);
      break;
    case VK_HOME:
    case VK_END: break;
    default:
      if (AGrid) AGrid->EditorKeyDown(AEditor, AKey, AShift);
      break;
  }
}
}  // namespace

void TxStringCellEditor::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  const Integer length = static_cast<Integer>(Utf8Length(Text()));
  switch (AKey) {
    case 0: return;
    case VK_F2:
      // F2 turns a full selection into a caret at the end, so typing extends the text instead of
      // replacing it. A partial selection is left alone.
      if (SelLength() > 0 && SelLength() == length) {
        SetSelLength(0);
        SetSelStart(length);
      }
      break;
    case VK_DELETE:
    case VK_BACK:
      // Clearing the key stops the deletion in a read-only column, or when no grid is attached.
      if (!FGrid || FGrid->EditorIsReadOnly()) AKey = 0;
      break;
    case VK_UP:
    case VK_DOWN:
      // Up and Down go straight to the grid's key handling, without the Return logic of
      // EditorKeyDown.
      if (FGrid) FGrid->GridKeyDown(AKey, AShift);
      break;
    default: CellEditorOtherKey(FGrid, this, AKey, AShift, SelStart(), SelLength(), length); break;
  }
}

bool TxStringCellEditor::WantsKey(Word AKey, TShiftState) const {
  return FGrid && (AKey == VK_RETURN || AKey == VK_ESCAPE);
}

// --- The button editor -----------------------------------------------------------------------------------------------

void TxButtonCellEditor::GridMessage(TxGridMessage& AMsg) {
  if (AnswerCommon(AMsg, EO_HOOKKEYDOWN | EO_HOOKKEYPRESS | EO_HOOKKEYUP)) return;
  switch (AMsg.Msg) {
    case GM_SETBOUNDS: {
      TRect& r = AMsg.CellRect;
      // At most 25 wide and aligned to the right: a cell from 100 to 180 gives a button from 155
      // to 180, and a narrower cell is filled completely.
      if (r.Right - r.Left > 25) r.Left = r.Right - 25;
      SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      break;
    }
    // Sent by a composite editor after it has aligned its children, so this width is applied last.
    case GM_READY: SetWidth(25); break;
    default: break;
  }
}

// --- The pick-list editor -----------------------------------------------------------------------------------------------

TxPickListCellEditor::TxPickListCellEditor(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetAutoSize(false);
  OnChange = TNotifyEvent::Of<&TxPickListCellEditor::Changed>(this);
  OnSelect = TNotifyEvent::Of<&TxPickListCellEditor::Selected>(this);
}

void TxPickListCellEditor::GridMessage(TxGridMessage& AMsg) {
  if (AnswerCommon(AMsg, kTextEditorOptions)) return;
  if (AMsg.Msg == GM_SETVALUE) {
    SetText(AMsg.Value);
  } else if (AMsg.Msg == GM_GETVALUE) {
    AMsg.Col = FCol;
    AMsg.Row = FRow;
    AMsg.Value = Text();
  }
}

void TxPickListCellEditor::Changed(TObject*) {
  if (FGrid && Visible()) FGrid->EditorTextChanged(FCol, FRow, Text());
}

void TxPickListCellEditor::Selected(TObject*) {
  if (!FGrid) return;
  // The cell is updated before the event fires, so an OnPickListSelect handler finds the new text
  // in the grid.
  FGrid->EditorTextChanged(FCol, FRow, Text());
  FGrid->PickListItemSelected(this);
}

void TxPickListCellEditor::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  const Integer length = static_cast<Integer>(Utf8Length(Text()));
  switch (AKey) {
    case 0: return;
    case VK_RETURN:
      if (DroppedDown()) {
        // With the list open in a read-only column, Return just closes the list; the cleared key
        // skips the end of the edit below.
        if (FGrid && FGrid->EditorIsReadOnly()) AKey = 0;
        SetDroppedDown(false);
        if (AKey != 0 && FGrid) {
          FGrid->EditorKeyDown(this, AKey, AShift);
          AKey = 0;
        }
      } else if (FGrid) {
        FGrid->EditorKeyDown(this, AKey, AShift);
      }
      break;
    case VK_DELETE:
      if (!FGrid || FGrid->EditorIsReadOnly()) AKey = 0;
      break;
    case VK_UP:
    case VK_DOWN:
      // While the list is open, Up and Down stay with it; when it is closed they move the grid's
      // cell.
      if (!DroppedDown() && FGrid) FGrid->GridKeyDown(AKey, AShift);
      break;
    // Passes the caret as standing at the end with no selection. With fast editing Right therefore
    // goes to the grid, and Left does so only when the text is empty.
    default: CellEditorOtherKey(FGrid, this, AKey, AShift, length, 0, length); break;
  }
}

bool TxPickListCellEditor::WantsKey(Word AKey, TShiftState) const {
  return FGrid && (AKey == VK_RETURN || AKey == VK_ESCAPE);
}

// --- The composite editor -----------------------------------------------------------------------------------------------

void TxCompositeCellEditor::AddEditor(TWinControl* aEditor, TAlign aAlign, bool ActiveCtrl) {
  FEditors.push_back({aEditor, aAlign, ActiveCtrl});
}

TWinControl* TxCompositeCellEditor::ActiveControl() const {
  // The first entry marked active wins; later marks have no effect. Null means no entry is marked
  // or that entry has no control.
  for (const TxEditorItem& item : FEditors)
    if (item.ActiveControl) return item.Editor;
  return nullptr;
}

void TxCompositeCellEditor::SetMaxLength(Integer AValue) {
  if (auto* edit = dynamic_cast<TCustomEdit*>(ActiveControl())) edit->SetMaxLength(AValue);
}

void TxCompositeCellEditor::SetReadOnly(bool AValue) {
  if (AValue == FReadOnly) return;
  FReadOnly = AValue;
  for (const TxEditorItem& item : FEditors)
    if (auto* edit = dynamic_cast<TxStringCellEditor*>(item.Editor)) edit->SetReadOnly(AValue);
}

// Returns 1 when the character was handed to the active child, and 0 when there is no such child
// or it has no window handle yet.
Integer TxCompositeCellEditor::SendChar(const TUTF8Char& AChar) {
  TWinControl* active = ActiveControl();
  if (!active || !active->Peer()) return 0;
  WSCustomXGrid()->SendCharToEditor(active, AChar);
  return 1;
}

void TxCompositeCellEditor::DispatchMsg(TxGridMessage& AMsg) {
  for (const TxEditorItem& item : FEditors) {
    if (!item.Editor) continue;
    // Each child works on its own copy, so one child's reply reaches neither its siblings nor the
    // caller.
    TxGridMessage copy = AMsg;
    DispatchGridMessage(item.Editor, copy);
  }
}

void TxCompositeCellEditor::GridMessage(TxGridMessage& AMsg) {
  switch (AMsg.Msg) {
    case GM_SETVALUE:
    case GM_SELECTALL:
    case GM_SETMASK: DispatchMsg(AMsg); break;
    case GM_GETVALUE: {
      AMsg.Col = FCol;
      AMsg.Row = FRow;
      const AnsiString fallback = AMsg.Value;
      for (const TxEditorItem& item : FEditors) {
        if (!item.Editor) continue;
        TxGridMessage copy = AMsg;
        DispatchGridMessage(item.Editor, copy);
        // The first child whose text differs from the cell's, ignoring case, supplies the value.
        // If the cell holds red, a button child leaves red untouched and is passed over, while a
        // text child answering blue ends the search. With no difference the cell's text is
        // returned.
        if (Utf8LowerCase(copy.Value) != Utf8LowerCase(fallback)) {
          AMsg.Value = copy.Value;
          return;
        }
      }
      break;
    }
    case GM_SETGRID: {
      // Saved first because AnswerCommon overwrites the options with 0.
      const Integer incoming = AMsg.Options;
      AnswerCommon(AMsg, 0);
      Integer options = incoming;
      for (const TxEditorItem& item : FEditors) {
        if (!item.Editor) continue;
        TxGridMessage copy = AMsg;
        DispatchGridMessage(item.Editor, copy);
        // EO_AUTOSIZE is not taken over from the children: a text child asks for it, but here the
        // composite is sized through GM_SETBOUNDS and aligns the children inside itself.
        options |= copy.Options & (EO_SELECTALL | EO_HOOKKEYDOWN | EO_HOOKKEYPRESS | EO_HOOKKEYUP);
      }
      AMsg.Options = options;
      break;
    }
    case GM_SETBOUNDS:
      SetBounds(AMsg.CellRect.Left, AMsg.CellRect.Top, AMsg.CellRect.Right - AMsg.CellRect.Left,
                AMsg.CellRect.Bottom - AMsg.CellRect.Top);
      break;
    case GM_SETPOS:
      AnswerCommon(AMsg, 0);
      // Children need the position as well, because a text child writes its changes to the cell it
      // has stored itself.
      DispatchMsg(AMsg);
      break;
    default: AnswerCommon(AMsg, 0); break;
  }
}

void TxCompositeCellEditor::VisibleChanged() {
  inherited::VisibleChanged();
  for (const TxEditorItem& item : FEditors) {
    if (!item.Editor) continue;
    if (!Visible()) {
      item.Editor->SetVisible(false);
      continue;
    }
    // A child may still belong to the grid from being used as an editor on its own, so it is
    // claimed again on each showing.
    if (item.Editor->Parent() != this) item.Editor->SetParent(this);
    item.Editor->SetVisible(true);
    item.Editor->SetAlign(item.Align);
    // Comes after the alignment, so a child can make its final size adjustments, as the button
    // does with its width.
    TxGridMessage ready = EditorMessage(GM_READY, FGrid, FCol, FRow);
    DispatchGridMessage(item.Editor, ready);
  }
}

void TxCompositeCellEditor::SetFocus() {
  if (!Visible()) return;
  if (TWinControl* active = ActiveControl()) {
    active->SetVisible(true);
    if (active->CanFocus()) active->SetFocus();
  } else {
    inherited::SetFocus();
  }
}

void TxCompositeCellEditor::UTF8KeyPress(TUTF8Char& AChar) {
  inherited::UTF8KeyPress(AChar);
  // A character passed to the active child is cleared here, so it is not processed a second time;
  // otherwise it stays with this control.
  if (!AChar.empty() && SendChar(AChar) == 1) AChar.clear();
}

void TxCompositeCellEditor::BeforeDestruction() {
  // Children are detached before the inherited teardown, so none keeps a destroyed parent. Those
  // already moved to another parent are left where they are.
  for (const TxEditorItem& item : FEditors)
    if (item.Editor && item.Editor->Parent() == this) item.Editor->SetParent(nullptr);
  FEditors.clear();
  inherited::BeforeDestruction();
}
