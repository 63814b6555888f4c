/*
 * Standard controls in code: buttons, edits, memos, check and radio buttons, list and combo boxes,
 * scroll bars, group boxes, panels and labels, with the state they hold, the input they take and a
 * plain drawing of each. The control's own fields hold the state; a setter brings its value into
 * range, stores it, tells the native peer if there is one, and then raises the events. Input
 * arrives as WM... calls or as typed keys, characters and mouse presses, and ends in the same
 * fields. Handlers may free the control, so code that goes on after an event asks a TDispatch
 * whether it is still alive. Lists of items report back through a callback, and a change of one
 * item can be passed on as such instead of as a whole new state.
 */
#include "platform/ui/stdctrls.h"

#include <algorithm>

#include "platform/app/translations.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/actnlist.h"
#include "platform/ui/forms.h"
#include "platform/ui/widgetset.h"

VP_IMPLEMENT_CLASS(TControlStrings)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomButton)
VP_IMPLEMENT_CLASS(TButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomEdit)
VP_IMPLEMENT_CLASS(TEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomMemo)
VP_IMPLEMENT_CLASS(TMemo)
VP_IMPLEMENT_CLASS_PUBLISHED(TButtonControl)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomCheckBox)
VP_IMPLEMENT_CLASS(TCheckBox)
VP_IMPLEMENT_CLASS(TToggleBox)
VP_IMPLEMENT_CLASS(TRadioButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomListBox)
VP_IMPLEMENT_CLASS(TListBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomComboBox)
VP_IMPLEMENT_CLASS(TComboBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomScrollBar)
VP_IMPLEMENT_CLASS(TScrollBar)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomGroupBox)
VP_IMPLEMENT_CLASS(TGroupBox)
VP_IMPLEMENT_CLASS(TButtonGroupBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomRadioGroup)
VP_IMPLEMENT_CLASS(TRadioGroup)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomCheckGroup)
VP_IMPLEMENT_CLASS(TCheckGroup)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomPanel)
VP_IMPLEMENT_CLASS(TPanel)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomLabel)
VP_IMPLEMENT_CLASS(TLabel)

namespace {

// The width of a check box's or radio button's mark, and the space after it.
constexpr Integer kMarkSize = 13;
constexpr Integer kMarkGap = 4;
// The thickness of a scroll bar, the length of its arrows.
constexpr Integer kArrowSize = 16;

// Shared by the range checks of the list box and the button groups. It does not return, so a
// caller may index its vector on the very next line.
[[noreturn]] void RaiseControlListIndex(Integer AIndex) { RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex})); }

// A typed character after CharCase and NumbersOnly (cleared when refused).
void FilterTyped(TUTF8Char& AChar, TEditCharCase ACharCase, bool ANumbersOnly) {
  // Control characters such as Backspace (8) pass untouched; otherwise NumbersOnly would refuse
  // them too.
  if (AChar.empty() || static_cast<unsigned char>(AChar[0]) < 32) return;
  // A digit here is one byte from 0 to 9, so digits of other scripts, which take several bytes in
  // UTF-8, are refused. CharTyped returns at once on the emptied character.
  if (ANumbersOnly && !(AChar.size() == 1 && AChar[0] >= '0' && AChar[0] <= '9')) {
    AChar.clear();
    return;
  }
  if (ACharCase == ecUppercase) AChar = Utf8UpperCase(AChar);
  if (ACharCase == ecLowercase) AChar = Utf8LowerCase(AChar);
}

// StateChanged carries no values, so the control's fields must hold the new state before this is
// called. Without a peer the control is just painted again.
void StatePeer(TWinControl* AControl) {
  if (AControl->Peer()) AControl->Peer()->StateChanged();
  AControl->Invalidate();
}

}  // namespace

// Draws in one stroke from the bottom left corner: up, right, then in the second colour down and
// back left. Right and Bottom lie outside the rectangle, so for {0, 0, 10, 10} the points are
// (0,9), (0,0), (9,0), (9,9), (0,9). The pen keeps the second colour afterwards; a caller that
// goes on drawing lines sets its own.
void DrawBevel(TCanvas* ACanvas, const TRect& ARect, bool ARaised) {
  const TColor topLeft = ARaised ? clBtnHighlight : clBtnShadow;
  const TColor bottomRight = ARaised ? clBtnShadow : clBtnHighlight;
  ACanvas->Pen()->SetColor(topLeft);
  ACanvas->MoveTo(ARect.Left, ARect.Bottom - 1);
  ACanvas->LineTo(ARect.Left, ARect.Top);
  ACanvas->LineTo(ARect.Right - 1, ARect.Top);
  ACanvas->Pen()->SetColor(bottomRight);
  ACanvas->LineTo(ARect.Right - 1, ARect.Bottom - 1);
  ACanvas->LineTo(ARect.Left, ARect.Bottom - 1);
}

// Takes the markers out of a caption and notes which character they mark. "Save && E&xit" gives
// Shown "Save & Exit", At 8 and Length 1: the doubled marker leaves one ampersand, the single one
// marks the x. An ampersand at the very end has nothing to mark and stays as text. At and Length
// count bytes of Shown, not characters.
TAccelerator AcceleratorOf(const AnsiString& ACaption) {
  TAccelerator accel;
  for (std::size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == '&' && i + 1 < ACaption.size()) {
      ++i;
      // The first marked character wins; later single markers are still removed from the text but
      // mark nothing.
      if (ACaption[i] != '&' && accel.Length == 0) {
        accel.At = accel.Shown.size();
        // A character beyond ASCII takes several bytes. The length is capped at what is left of
        // the caption, so a sequence cut short does not reach past the end.
        accel.Length = std::min<std::size_t>(Utf8SeqLen(static_cast<unsigned char>(ACaption[i])), ACaption.size() - i);
      }
    }
    // Adds one byte a round. The further bytes of a longer character come in the next rounds, and
    // none of them can be mistaken for an ampersand, as they are all 0x80 or above.
    accel.Shown += ACaption[i];
  }
  return accel;
}

// Both sides are compared in upper case, so Alt with x or X finds the same caption. A caption
// without a marked character matches nothing.
bool IsAccelerator(const AnsiString& ACaption, const TUTF8Char& AChar) {
  const TAccelerator accel = AcceleratorOf(ACaption);
  return accel.Length > 0 && !AChar.empty() &&
         Utf8UpperCase(std::string_view(accel.Shown).substr(accel.At, accel.Length)) == Utf8UpperCase(AChar);
}

// True means that the character was used up and the focus was asked for. A missing control,
// another character or a control that cannot take the focus gives false and changes nothing.
bool FocusForAccelerator(const AnsiString& ACaption, TWinControl* AFocusControl, const TUTF8Char& AChar) {
  if (!AFocusControl || !IsAccelerator(ACaption, AChar) || !AFocusControl->CanFocus()) return false;
  AFocusControl->SetFocus();
  return true;
}

void DrawAcceleratorText(TCanvas* ACanvas, const TRect& ARect, Integer X, Integer Y, const AnsiString& ACaption) {
  const TAccelerator accel = AcceleratorOf(ACaption);
  if (accel.Length == 0) return ACanvas->TextRect(ARect, X, Y, accel.Shown);
  // Before, the character underlined, after.
  const AnsiString before = accel.Shown.substr(0, accel.At), letter = accel.Shown.substr(accel.At, accel.Length),
                   after = accel.Shown.substr(accel.At + accel.Length);
  // The caption is drawn in three pieces, X moving on by the measured width of each, since the
  // underline belongs to the middle one alone.
  ACanvas->TextRect(ARect, X, Y, before);
  X += ACanvas->TextWidth(before);
  TFont* font = ACanvas->Font();
  const TFontStyles style = font->Style();
  font->SetStyle(style + TFontStyles{fsUnderline});
  ACanvas->TextRect(ARect, X, Y, letter);
  // Measured while the underlined style is still set, so that the width is that of the letter as
  // drawn.
  X += ACanvas->TextWidth(letter);
  // The font belongs to the canvas: without this the tail, and whatever is drawn next, would be
  // underlined too.
  font->SetStyle(style);
  ACanvas->TextRect(ARect, X, Y, after);
}

// Runs ADo with a note of which single item it changes, so that the owner's callback, called from
// within ADo, can ask for it. Nothing is noted while an update is open, since several changes then
// arrive as one. When one noted change calls another inside the list, the outermost note stands.
template <class F>
void TControlStrings::OneItem(TItemEdit AChange, Integer AIndex, F ADo) {
  const bool one = UpdateCount() == 0 && !FOne;
  if (one) {
    FOne = true;
    FChange = AChange;
    FIndex = AIndex;
  }
  // The destructor takes the note back even when ADo throws, and only in the call that made it; a
  // nested call leaves the outer note alone.
  struct TReset {
    TControlStrings* Strings;
    bool One;
    ~TReset() {
      if (One) Strings->FOne = false;
    }
  } reset{this, one};
  ADo();
}

Integer TControlStrings::Add(const AnsiString& S) {
  // Where the item goes, as the list finds it.
  Integer index = Count();
  // The order of the tests matters: Find has to run on a sorted list to set the index, also when
  // duplicates are accepted. A duplicate that is not accepted goes to the base without a note,
  // because the base then decides what becomes of it and no insertion may be promised to the
  // owner.
  if (Sorted() && Find(S, index) && Duplicates() != dupAccept) return inherited::Add(S);
  Integer result = -1;
  OneItem(TItemEdit::Insert, index, [&] { result = inherited::Add(S); });
  return result;
}

void TControlStrings::Insert(Integer AIndex, const AnsiString& S) {
  OneItem(TItemEdit::Insert, AIndex, [&] { inherited::Insert(AIndex, S); });
}

void TControlStrings::Delete(Integer AIndex) {
  OneItem(TItemEdit::Delete, AIndex, [&] { inherited::Delete(AIndex); });
}

void TControlStrings::Put(Integer AIndex, const AnsiString& S) {
  OneItem(TItemEdit::Put, AIndex, [&] { inherited::Put(AIndex, S); });
}

// While an update is open the owner hears nothing, so a long run of changes does not rebuild its
// state item by item.
void TControlStrings::Changed() {
  inherited::Changed();
  if (FOnChange && UpdateCount() == 0) FOnChange();
}

// --- Buttons ------------------------------------------------------------------------------------

void TCustomButton::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Field("Cancel", &TCustomButton::Cancel).Default(false);
  P.Field("Default", &TCustomButton::Default).Default(false);
  P.Field("ModalResult", &TCustomButton::ModalResult).Default(0);
}

TCustomButton::TCustomButton(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TCustomButton::Click() {
  // The result is set before the inherited click, so a click handler finds it on the form already
  // and can still replace it.
  if (ModalResult != 0)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  inherited::Click();
}

// The caption gets 16 pixels more in width and 8 in height, but the button does not go below 75 by
// 25: a caption 40 wide gives 75, one 100 wide gives 116.
bool TCustomButton::PreferredSize(Integer& AWidth, Integer& AHeight) const {
  const TSize extent = WindowCanvas()->TextExtent(StripAccelerators(Caption()));
  AWidth = std::max(75, extent.cx + 16);
  AHeight = std::max(25, extent.cy + 8);
  return true;
}

void TCustomButton::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  DrawBevel(ACanvas, r, true);
  const AnsiString text = StripAccelerators(Caption());
  const TSize extent = ACanvas->TextExtent(text);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  ACanvas->TextOut((r.Right - extent.cx) / 2, (r.Bottom - extent.cy) / 2, text);
}

// --- Edits --------------------------------------------------------------------------------------

void TCustomEdit::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Property("Alignment", &TCustomEdit::Alignment, &TCustomEdit::SetAlignment).Default(taLeftJustify);
  P.Field("AutoSelect", &TCustomEdit::AutoSelect).Default(true);
  P.Property("BorderStyle", &TWinControl::BorderStyle, &TWinControl::SetBorderStyle).Default(TBorderStyle(bsSingle));
  P.Field("CharCase", &TCustomEdit::CharCase).Default(ecNormal);
  P.Property("EchoMode", &TCustomEdit::EchoMode, &TCustomEdit::SetEchoMode).Default(emNormal);
  P.Field("HideSelection", &TCustomEdit::HideSelection).Default(true);
  P.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
  P.Field("NumbersOnly", &TCustomEdit::NumbersOnly).Default(false);
  P.Property("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default(0);
  P.Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
  P.Property("Text", &TCustomEdit::Text, &TCustomEdit::SetText);
  P.Field("TextHint", &TCustomEdit::TextHint);
  P.Field("OnChange", &TCustomEdit::OnChange);
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetParentColor(false);
  SetBorderStyle(TBorderStyle(bsSingle));
  SetBounds(0, 0, 80, 23);
}

// Takes over the text a native widget reports. A text equal to the one held is no edit, which also
// ends the echo of a text the control set itself.
void TCustomEdit::WMTextChanged(const AnsiString& AText) {
  TDispatch dispatch(this);
  if (AText == Text()) return;
  SettleUndo();
  // The text is saved for Undo at the first edit of a run and kept through the next ones, as long
  // as nothing clears FTyping. Typing c and d after "ab" leaves "ab" saved.
  if (!FTyping) {
    FUndoText = Text();
    FCanUndo = true;
    FTyping = true;
  }
  // Tells SetTextBuf to keep the caret and the saved text. It has to be cleared on an exception as
  // well, or the program's next change would count as typing.
  FSettingByUser = true;
  try {
    SetTextBuf(AText);
  } catch (...) {
    FSettingByUser = false;
    throw;
  }
  FSettingByUser = false;
}

void TCustomEdit::SetTextBuf(const AnsiString& AValue) {
  // Has to come before the text is replaced: a pending undo is only a byte count into the present
  // caption.
  SettleUndo();
  if (!FSettingByUser && AValue != Caption()) {
    // A change by the program is one step of Undo of its own.
    FUndoText = Caption();
    // A text that comes in while the form is loading is the starting point, not something to undo.
    FCanUndo = !IsLoading();
    FTyping = false;
  }
  // Selection and length count characters, while the size of the string counts bytes.
  const Integer length = static_cast<Integer>(Utf8Length(AValue));
  // A text set by the program puts the caret at its end. One from the user keeps the selection,
  // cut to the new length: start 5 and length 3 in a text of 6 characters become 5 and 1.
  if (!FSettingByUser) {
    FSelStart = length;
    FSelLength = 0;
  } else {
    FSelStart = std::min(FSelStart, length);
    FSelLength = std::min(FSelLength, length - FSelStart);
  }
  // (Set first: a handler of the change may change the text again.)
  FTextChars = length;
  inherited::SetTextBuf(AValue);
}

// Adds to the text without copying or recounting what is there, which matters to a memo filled
// line by line. Undo keeps just the size of the old text in bytes, and the length is the known
// count plus that of the suffix: 10 characters and "\nab" make 13. The whole is counted when
// FTextChars is -1, that is unknown, or when the suffix begins with a byte of 0x80 or more, which
// could belong to the character before.
void TCustomEdit::AppendTextBuf(const AnsiString& ASuffix) {
  if (ASuffix.empty()) return;
  if (FSettingByUser) return SetTextBuf(Caption() + ASuffix);
  // The text before is what Undo goes back to: the text's first bytes.
  FUndoPrefix = Caption().size();
  // Each append moves the undo point to just before itself, so after several of them Undo takes
  // back the last one.
  FCanUndo = !IsLoading();
  FTyping = false;
  // (A suffix that begins with an ASCII character begins a character of
  // its own: the lengths add up.)
  const bool apart = FTextChars >= 0 && static_cast<unsigned char>(ASuffix[0]) < 0x80;
  const Integer length = apart ? FTextChars + static_cast<Integer>(Utf8Length(ASuffix))
                               : static_cast<Integer>(Utf8Length(Caption() + ASuffix));
  FSelStart = length;
  FSelLength = 0;
  FTextChars = length;
  inherited::AppendTextBuf(ASuffix);
}

// Turns the pending byte count into a real copy of the old text; npos means that nothing is
// pending. It works only while the caption still begins with that old text, so the methods that
// replace the text, or read FUndoText, call it first.
void TCustomEdit::SettleUndo() {
  if (FUndoPrefix == AnsiString::npos) return;
  FUndoText.assign(Caption(), 0, std::min(FUndoPrefix, Caption().size()));
  FUndoPrefix = AnsiString::npos;
}

void TCustomEdit::TextChanged() {
  inherited::TextChanged();
  if (!IsLoading()) Change();
}

void TCustomEdit::DoEnter() {
  inherited::DoEnter();
  // The focus can reach a control whose destruction has begun; its selection is then left alone.
  if (AutoSelect && !ComponentState().Contains(csDestroying)) SelectAll();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// The native widget's own selection comes first when it can tell it, because the user may have
// moved it there. The field answers for a control without a peer.
Integer TCustomEdit::SelStart() const {
  Integer start = 0, length = 0;
  if (Peer() && Peer()->GetSelection(start, length)) return start;
  return FSelStart;
}

Integer TCustomEdit::SelLength() const {
  Integer start = 0, length = 0;
  if (Peer() && Peer()->GetSelection(start, length)) return length;
  return FSelLength;
}

// Setting the start drops the selection, so a caller that wants both sets the start first and the
// length after. The end of the typing run makes the next key a new step of Undo.
void TCustomEdit::SetSelStart(Integer AValue) {
  FSelStart = std::clamp<Integer>(AValue, 0, static_cast<Integer>(Utf8Length(Text())));
  FSelLength = 0;
  FTyping = false;
  if (Peer()) Peer()->SelectionChanged();
}

void TCustomEdit::SetSelLength(Integer AValue) {
  // Read through SelStart, so the start the widget reports is stored before the length is measured
  // from it. In "hello" with start 3, a length of 10 becomes 2.
  const Integer start = SelStart();
  FSelStart = start;
  FSelLength = std::clamp<Integer>(AValue, 0, static_cast<Integer>(Utf8Length(Text())) - start);
  FTyping = false;
  if (Peer()) Peer()->SelectionChanged();
}

AnsiString TCustomEdit::SelText() const {
  // The selection counts from 0, the Utf8 functions count from 1; hence the added 1 here and in
  // the edits below.
  return AnsiString(Utf8Copy(Text(), SelStart() + 1, SelLength()));
}

// Replaces the selection, or inserts at the caret when nothing is selected, as one step of Undo.
// With "abcd", start 1 and length 2, the value "X" gives "aXd" and the caret at 2.
void TCustomEdit::SetSelText(const AnsiString& AValue) {
  const Integer start = SelStart(), length = SelLength();
  const AnsiString text = Utf8Insert(AValue, Utf8Delete(Text(), start + 1, length), start + 1);
  // A pending undo is dropped instead of settled, since the whole text is saved two lines further
  // on.
  FUndoPrefix = AnsiString::npos;
  // The inherited setter used below goes past this class's counting, so the length is marked
  // unknown and the next append counts afresh.
  FTextChars = -1;
  FUndoText = Text();
  FCanUndo = true;
  FTyping = false;
  FSettingByUser = true;
  FSelStart = start + static_cast<Integer>(Utf8Length(AValue));
  FSelLength = 0;
  try {
    // The inherited setter is called directly because this class's own would work on the caret and
    // the undo text that were just set.
    inherited::SetTextBuf(text);
  } catch (...) {
    FSettingByUser = false;
    throw;
  }
  FSettingByUser = false;
  if (Peer()) Peer()->SelectionChanged();
}

void TCustomEdit::SelectAll() {
  FSelStart = 0;
  FSelLength = static_cast<Integer>(Utf8Length(Text()));
  FTyping = false;
  if (Peer()) Peer()->SelectionChanged();
}

// Swaps the text with the saved one, so a second Undo brings the change back: "ab" typed on to
// "abcd" goes to "ab", then to "abcd" again. The caret goes to the end.
void TCustomEdit::Undo() {
  if (!FCanUndo) return;
  SettleUndo();
  FTextChars = -1;
  // A copy is needed, as the next line overwrites FUndoText with the present text.
  const AnsiString previous = FUndoText;
  FUndoText = Text();
  FTyping = false;
  FSettingByUser = true;
  FSelStart = static_cast<Integer>(Utf8Length(previous));
  FSelLength = 0;
  try {
    inherited::SetTextBuf(previous);
  } catch (...) {
    FSettingByUser = false;
    throw;
  }
  FSettingByUser = false;
  if (Peer()) Peer()->SelectionChanged();
}

void TCustomEdit::WMSelectionChanged(Integer AStart, Integer ALength) {
  // A caret found in another place than the one held ends the run of typing; a report that repeats
  // what is held does not.
  if (AStart != FSelStart || ALength != FSelLength) FTyping = false;
  FSelStart = AStart;
  FSelLength = ALength;
}

void TCustomEdit::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  // The inherited call has run already, so a handler that set the key to 0 keeps Undo from
  // happening. Clearing the key afterwards marks it as used. With Shift or Alt held the key is
  // left to others.
  if (AKey == 'Z' && AShift.Contains(ssCtrl) && !AShift.Contains(ssShift) && !AShift.Contains(ssAlt)) {
    Undo();
    AKey = 0;
  }
}

// The way of edits made by CharTyped and KeyTyped, where this class works out the new text itself.
// It saves for Undo as WMTextChanged does, but takes the caret from the caller.
void TCustomEdit::UserEdit(const AnsiString& ANewText, Integer ACaret) {
  SettleUndo();
  FTextChars = -1;
  if (!FTyping) {
    FUndoText = Text();
    FCanUndo = true;
    FTyping = true;
  }
  FSelStart = ACaret;
  FSelLength = 0;
  FSettingByUser = true;
  try {
    inherited::SetTextBuf(ANewText);
  } catch (...) {
    FSettingByUser = false;
    throw;
  }
  FSettingByUser = false;
  // The caret was set before the text so that a change handler sees it, and is set again because
  // handlers run in between may have moved it.
  FSelStart = ACaret;
  FSelLength = 0;
}

// Only the height is answered; the width stays what the caller passed. It is measured on a fixed
// sample, so it follows the font and not the text, and an empty edit is as high as a full one.
bool TCustomEdit::PreferredSize(Integer& AWidth, Integer& AHeight) const {
  AHeight = WindowCanvas()->TextExtent("Wg").cy + 8;
  return true;
}

void TCustomEdit::UTF8KeyPress(TUTF8Char& AChar) {
  inherited::UTF8KeyPress(AChar);
  // Comes after the inherited call, so a character that a handler put in place of the typed one is
  // filtered too.
  FilterTyped(AChar, CharCase, NumbersOnly);
}

void TCustomEdit::CharTyped(const TUTF8Char& AChar) {
  // Line feed and tab are let through because a memo sends its Return and Tab keys this way.
  if (ReadOnly || AChar.empty() || (static_cast<unsigned char>(AChar[0]) < 32 && AChar != "\n" && AChar != "\t")) return;
  AnsiString ch = AChar;
  if (CharCase == ecUppercase) ch = Utf8UpperCase(ch);
  if (CharCase == ecLowercase) ch = Utf8LowerCase(ch);
  const Integer length = static_cast<Integer>(Utf8Length(Text()));
  // The selected characters are about to go, so they do not count. With MaxLength 5 and "hello", a
  // character is refused when nothing is selected but taken when two are, as 5 - 2 is below 5. A
  // MaxLength of 0 sets no limit.
  if (MaxLength > 0 && length - FSelLength >= MaxLength) return;
  const AnsiString text = Utf8Insert(ch, Utf8Delete(Text(), FSelStart + 1, FSelLength), FSelStart + 1);
  UserEdit(text, FSelStart + 1);
}

bool TCustomEdit::KeyTyped(Word AKey, TShiftState AShift) {
  const Integer length = static_cast<Integer>(Utf8Length(Text()));
  switch (AKey) {
    case VK_BACK:
    case VK_DELETE: {
      // The key counts as handled even when nothing can be deleted, so it does not go on to other
      // takers.
      if (ReadOnly) return true;
      if (FSelLength > 0) {
        UserEdit(AnsiString(Utf8Delete(Text(), FSelStart + 1, FSelLength)), FSelStart);
      } else if (AKey == VK_BACK && FSelStart > 0) {
        // The character before the caret has, counted from 1, just the number FSelStart, so
        // nothing is added. In "abc" with the caret at 2 this deletes b and leaves the caret at 1.
        UserEdit(AnsiString(Utf8Delete(Text(), FSelStart, 1)), FSelStart - 1);
      } else if (AKey == VK_DELETE && FSelStart < length) {
        UserEdit(AnsiString(Utf8Delete(Text(), FSelStart + 1, 1)), FSelStart);
      }
      return true;
    }
    // With a selection the arrow only folds it to the near end: start 2 and length 3 go to 2 with
    // Left and to 5 with Right. Without one it moves by a character, within the text.
    case VK_LEFT: FSelStart = std::max(0, FSelStart - (FSelLength ? 0 : 1)); break;
    case VK_RIGHT: FSelStart = std::min(length, FSelStart + (FSelLength ? FSelLength : 1)); break;
    case VK_HOME: FSelStart = 0; break;
    case VK_END: FSelStart = length; break;
    default: return false;
  }
  FSelLength = 0;
  FTyping = false;
  return true;
}

AnsiString TCustomEdit::ShownText() const {
  AnsiString shown = Text();
  // One mark for each character, not for each byte. PasswordChar alone is enough to hide the text;
  // emPassword without it falls back to an asterisk.
  if (PasswordChar || EchoMode == emPassword) shown.assign(Utf8Length(shown), PasswordChar ? PasswordChar : '*');
  // Tested last, so emNone shows nothing even when a PasswordChar is set.
  if (EchoMode == emNone) shown.clear();
  return shown;
}

void TCustomEdit::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  DrawBevel(ACanvas, r, false);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  ACanvas->TextRect(r, 4, (r.Bottom - ACanvas->TextHeight("Wg")) / 2, ShownText());
}

// --- Memos --------------------------------------------------------------------------------------

void TCustomMemo::Publish(TPublisher& P) {
  P.Property("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
  P.Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
  P.Field("WantReturns", &TCustomMemo::WantReturns).Default(true);
  P.Field("WantTabs", &TCustomMemo::WantTabs).Default(false);
  P.Property("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
}

// The memo owns its lines and frees them in the destructor. A change to them comes back through
// the callback to LinesChanged, which writes the text.
TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), FLines(new TControlStrings([this] { LinesChanged(); })) {
  SetBounds(0, 0, 150, 90);
}

TCustomMemo::~TCustomMemo() { FLines->Free(); }

// Carries a change from the lines to the text; TextChanged does the opposite. FSyncing marks which
// of the two began, so that the other does not write back, and the small struct clears it even
// when a handler of the text change throws.
void TCustomMemo::LinesChanged() {
  if (FSyncing) return;
  FSyncing = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FSyncing};
  TItemEdit change{};
  Integer at = -1;
  const Integer count = FLines->Count();
  // (A text the user or the program set keeps its own line breaks, which
  // the lines' text would write as plain ones: it is written again whole.)
  if (FJoined && FLines->OneItemChanged(change, at) && change == TItemEdit::Insert && at == count - 1 && count > 1) {
    // A line added at the end: the text grows by it alone.
    const AnsiString& line = FLines->Strings(at);
    // Reached when the text is known to be the lines joined by line feeds and the new line is the
    // last but not the first, which would have no break before it. For lines a and b the text is
    // "a\nb"; adding c appends "\nc".
    AnsiString added;
    added.reserve(1 + line.size());
    added += '\n';
    added += line;
    AppendTextBuf(added);
  } else {
    AnsiString text;
    for (Integer i = 0; i < count; ++i) {
      if (i) text += '\n';
      text += FLines->Strings(i);
    }
    SetText(text);
  }
  // From here on the text is exactly the joined lines, so the next line added at the end can take
  // the short way.
  FJoined = true;
}

void TCustomMemo::TextChanged() {
  if (!FSyncing) {
    // A text set directly may hold other line breaks than a plain line feed, so it no longer
    // counts as the joined lines.
    FJoined = false;
    FSyncing = true;
    try {
      // The lines are filled before the inherited call, which raises OnChange, so a handler finds
      // lines and text in step.
      FLines->SetText(Text());
    } catch (...) {
      FSyncing = false;
      throw;
    }
    FSyncing = false;
  }
  inherited::TextChanged();
}

bool TCustomMemo::KeyTyped(Word AKey, TShiftState AShift) {
  if (WantsKey(AKey, AShift)) {
    // Sent on as characters, so ReadOnly, MaxLength and Undo apply to a new line as they do to a
    // letter.
    CharTyped(AKey == VK_RETURN ? "\n" : "\t");
    return true;
  }
  if (AKey == VK_UP || AKey == VK_DOWN) return true;
  return inherited::KeyTyped(AKey, AShift);
}

// Ctrl and Alt leave the key to others, and so does Shift with Tab, even when tabs are wanted.
// Shift with Return still makes a new line.
bool TCustomMemo::WantsKey(Word AKey, TShiftState AShift) const {
  if (AShift.Contains(ssCtrl) || AShift.Contains(ssAlt)) return false;
  return (AKey == VK_RETURN && WantReturns) || (AKey == VK_TAB && WantTabs && !AShift.Contains(ssShift));
}

void TCustomMemo::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  DrawBevel(ACanvas, r, false);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  const Integer lineHeight = ACanvas->TextHeight("Wg");
  // Stops at the first line that would begin below the view. With a height of 90 and lines of 16,
  // the line at 2 + 5 * 16 = 82 is still drawn, the next at 98 is not.
  for (Integer i = 0; i < FLines->Count() && 2 + i * lineHeight < r.Bottom; ++i)
    ACanvas->TextRect(r, 3, 2 + i * lineHeight, FLines->Strings(i));
}

// --- Check boxes, toggle boxes, radio buttons ----------------------------------------------------

void TButtonControl::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Field("OnChange", &TButtonControl::OnChange);
}

void TCustomCheckBox::Publish(TPublisher& P) {
  P.Field("Alignment", &TCustomCheckBox::Alignment).Default(taRightJustify);
  P.Field("AllowGrayed", &TCustomCheckBox::AllowGrayed).Default(false);
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Property("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked).Default(false);
  P.Property("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState).Default(cbUnchecked);
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 90, 19);
  SetAutoSize(true);
}

void TCustomCheckBox::SetState(TCheckBoxState AValue) {
  // An unchanged state raises nothing, which also ends the loop when a peer, an action or a
  // sibling button sets the same state back.
  if (AValue == FState) return;
  FState = AValue;
  StatePeer(this);
  // Made before StateSet, as unchecking the sibling radio buttons there runs their handlers, and
  // one of those may free this control.
  TDispatch dispatch(this);
  StateSet();
  if (IsLoading() || !dispatch.Alive()) return;
  if (auto* action = dynamic_cast<TCustomAction*>(Action()); action && action->AutoCheck)
    action->SetChecked(FState == cbChecked);
  if (OnChange) OnChange(this);
  // Click follows each change of state, also one made by the program. Code that sets a button
  // quietly therefore takes its OnClick off first, as the groups below do.
  if (dispatch.Alive()) Click();
}

// Goes from unchecked to checked, then through grayed when AllowGrayed is set, and back to
// unchecked.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(AllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCustomCheckBox::WMStateChanged(TCheckBoxState AState) {
  TDispatch dispatch(this);
  if (AcceptsInput()) SetState(AState);
}

void TCustomCheckBox::ActionChanged() {
  inherited::ActionChanged();
  if (auto* action = dynamic_cast<TCustomAction*>(Action())) SetChecked(action->Checked());
}

bool TCustomCheckBox::PreferredSize(Integer& AWidth, Integer& AHeight) const {
  // A native widget's mark, spacing and caption as its toolkit draws them.
  if (Peer() && Peer()->PreferredSize(AWidth, AHeight)) return true;
  // Without an answer from a peer the size is that of the drawing below: a caption 50 wide gives
  // 13 + 4 + 50 + 2 = 69, and the height is at least 17.
  const TSize extent = WindowCanvas()->TextExtent(StripAccelerators(Caption()));
  AWidth = kMarkSize + kMarkGap + extent.cx + 2;
  AHeight = std::max(kMarkSize + 4, extent.cy + 2);
  return true;
}

void TCustomCheckBox::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  const Integer top = (r.Bottom - kMarkSize) / 2;
  const TRect box{0, top, kMarkSize, top + kMarkSize};
  ACanvas->Brush()->SetColor(IsEnabled() ? clWindow : clBtnFace);
  ACanvas->FillRect(box);
  DrawBevel(ACanvas, box, false);
  ACanvas->Pen()->SetColor(clWindowText);
  if (FState == cbChecked) {
    ACanvas->MoveTo(3, top + 6);
    ACanvas->LineTo(5, top + 9);
    ACanvas->LineTo(10, top + 3);
  } else if (FState == cbGrayed) {
    ACanvas->Brush()->SetColor(clGrayText);
    ACanvas->FillRect({3, top + 3, kMarkSize - 3, top + kMarkSize - 3});
  }
  const AnsiString text = StripAccelerators(Caption());
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  ACanvas->TextOut(kMarkSize + kMarkGap, (r.Bottom - ACanvas->TextHeight(text)) / 2, text);
}

TToggleBox::TToggleBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {
  // The base constructor turned AutoSize on; it goes off before the bounds are set, so that the 75
  // by 25 is not replaced by the caption's size.
  SetAutoSize(false);
  SetBounds(0, 0, 75, 25);
}

void TToggleBox::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  DrawBevel(ACanvas, r, State() != cbChecked);
  const AnsiString text = StripAccelerators(Caption());
  const TSize extent = ACanvas->TextExtent(text);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  ACanvas->TextOut((r.Right - extent.cx) / 2, (r.Bottom - extent.cy) / 2, text);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TCustomCheckBox(AOwner) {}

// Keeps at most one radio button of a parent checked. Unchecking a sibling brings it here as well,
// but it leaves at the first line, so the calls do not go round in circles. The siblings are done
// before this button's own OnChange is raised.
void TRadioButton::StateSet() {
  if (State() != cbChecked || !Parent()) return;
  for (Integer i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this) other->SetChecked(false);
}

void TRadioButton::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  const Integer top = (r.Bottom - kMarkSize) / 2;
  ACanvas->Brush()->SetColor(IsEnabled() ? clWindow : clBtnFace);
  ACanvas->Pen()->SetColor(clBtnShadow);
  ACanvas->Rectangle({0, top, kMarkSize, top + kMarkSize});
  if (Checked()) {
    ACanvas->Brush()->SetColor(clWindowText);
    ACanvas->FillRect({4, top + 4, kMarkSize - 4, top + kMarkSize - 4});
  }
  const AnsiString text = StripAccelerators(Caption());
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  ACanvas->TextOut(kMarkSize + kMarkGap, (r.Bottom - ACanvas->TextHeight(text)) / 2, text);
}

// --- List boxes ---------------------------------------------------------------------------------

void TCustomListBox::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Field("ClickOnSelChange", &TCustomListBox::ClickOnSelChange).Default(true);
  P.Field("Columns", &TCustomListBox::Columns).Default(0);
  P.Field("ExtendedSelect", &TCustomListBox::ExtendedSelect).Default(true);
  P.Field("IntegralHeight", &TCustomListBox::IntegralHeight).Default(false);
  P.Property("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight);
  P.Property("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex).Default(-1);
  P.Property("Items", &TCustomListBox::Items, &TCustomListBox::SetItems);
  P.Property("BorderStyle", &TWinControl::BorderStyle, &TWinControl::SetBorderStyle).Default(TBorderStyle(bsSingle));
  P.Field("MultiSelect", &TCustomListBox::MultiSelect).Default(false);
  P.Field("Options", &TCustomListBox::Options).Default(TListBoxOptions{lboDrawFocusRect});
  P.Property("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false);
  P.Field("Style", &TCustomListBox::Style).Default(lbStandard);
  P.Property("TopIndex", &TCustomListBox::TopIndex, &TCustomListBox::SetTopIndex).Default(0);
  P.Field("OnSelectionChange", &TCustomListBox::OnSelectionChange);
}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(new TControlStrings([this] { ItemsChanged(); })) {
  SetParentColor(false);
  SetBorderStyle(TBorderStyle(bsSingle));
  SetBounds(0, 0, 100, 100);
}

TCustomListBox::~TCustomListBox() { FItems->Free(); }

// FSelected holds one mark for each item and has to keep the length of the list, since the other
// methods index it by item without a further check.
void TCustomListBox::ItemsChanged() {
  TItemEdit change{};
  Integer at = -1;
  const bool one = FItems->OneItemChanged(change, at) && change != TItemEdit::Put;
  if (one) {
    // The marks of selection and the item index stay with their items.
    const auto place = FSelected.begin() + std::clamp<std::ptrdiff_t>(at, 0, static_cast<std::ptrdiff_t>(FSelected.size()));
    // With marks no, yes, no, an insertion at 1 gives no, no, yes, no: the marked item is now
    // number 2 and still marked.
    if (change == TItemEdit::Insert) FSelected.insert(place, false);
    else if (place != FSelected.end()) FSelected.erase(place);
  }
  FItemIndex = FItems->Followed(FItemIndex);
  // After a change of many items, marks are kept by position, those past the end go and new ones
  // start unset. After a single insertion or deletion the length fits already.
  FSelected.resize(static_cast<std::size_t>(FItems->Count()), false);
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  // The inner max covers the empty list, where Count() - 1 would be -1 and below the lower bound.
  FTopIndex = std::clamp<Integer>(FTopIndex, 0, std::max(0, FItems->Count() - 1));
  // A peer that can be told of the one item keeps the rest of its rows; otherwise it is told that
  // the whole state changed.
  if (FItems->OneItemChanged(change, at) && Peer()) {
    Peer()->ItemChanged(change, at);
    Invalidate();
  } else {
    StatePeer(this);
  }
}

void TCustomListBox::Loaded() {
  // An index read from a form can come before the items it points into and would be out of range
  // then. It was kept by SetItemIndex and is set again here, when the items are there.
  FLoadedIndex.Apply([this](Integer AIndex) { SetItemIndex(AIndex); });
  inherited::Loaded();
}

void TCustomListBox::SetItemIndex(Integer AValue) {
  // Kept as it was given, before the range check below turns it into -1 for want of items.
  FLoadedIndex.Keep(IsLoading(), AValue);
  if (AValue < -1 || AValue >= Count()) AValue = -1;
  // The same index still needs work when its row is not marked: Ctrl with a click can unmark a row
  // and leave the index on it.
  if (AValue == FItemIndex && (AValue < 0 || FSelected[static_cast<std::size_t>(AValue)])) return;
  FItemIndex = AValue;
  // With MultiSelect the marks of the other rows stay, and setting the index only adds one.
  if (!MultiSelect) std::fill(FSelected.begin(), FSelected.end(), false);
  if (AValue >= 0) {
    FSelected[static_cast<std::size_t>(AValue)] = true;
    // The row scrolls into view.
    if (!ItemVisible(AValue)) {
      const Integer rows = std::max(1, ClientHeight() / ItemHeight());
      // A row above the view becomes the first, one below it the last: with 5 rows in view and
      // item 7 wanted, the top goes to 7 - 5 + 1 = 3, which shows 3 to 7.
      FTopIndex = AValue < FTopIndex ? AValue : std::max(0, AValue - rows + 1);
    }
  }
  StatePeer(this);
  SelectionChanged(false);
}

bool TCustomListBox::Selected(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseControlListIndex(AIndex);
  return FSelected[static_cast<std::size_t>(AIndex)];
}

void TCustomListBox::SetSelected(Integer AIndex, bool AValue) {
  if (AIndex < 0 || AIndex >= Count()) RaiseControlListIndex(AIndex);
  // With a single selection the mark and the item index are one thing, so SetItemIndex does the
  // work. Unmarking a row other than the current one has nothing to change.
  if (!MultiSelect) {
    if (AValue) SetItemIndex(AIndex);
    else if (AIndex == FItemIndex) SetItemIndex(-1);
    return;
  }
  if (FSelected[static_cast<std::size_t>(AIndex)] == AValue) return;
  FSelected[static_cast<std::size_t>(AIndex)] = AValue;
  // The index follows a row that gets marked; unmarking one leaves the index where it is.
  if (AValue) FItemIndex = AIndex;
  StatePeer(this);
  SelectionChanged(false);
}

// Without MultiSelect there is no count to give, and the answer is -1, whether or not a row is
// selected.
Integer TCustomListBox::SelCount() const {
  return MultiSelect ? static_cast<Integer>(std::count(FSelected.begin(), FSelected.end(), true)) : -1;
}

void TCustomListBox::SelectAll() {
  if (!MultiSelect) return;
  std::fill(FSelected.begin(), FSelected.end(), true);
  StatePeer(this);
  SelectionChanged(false);
}

void TCustomListBox::ClearSelection() {
  std::fill(FSelected.begin(), FSelected.end(), false);
  FItemIndex = -1;
  StatePeer(this);
  SelectionChanged(false);
}

// AUser tells a handler whether the user or the program made the change. Nothing is raised while
// loading or while FSelectionLock is above 0.
void TCustomListBox::SelectionChanged(bool AUser) {
  if (FSelectionLock > 0 || IsLoading()) return;
  if (OnSelectionChange) OnSelectionChange(this, AUser);
}

Integer TCustomListBox::ItemHeight() const {
  if (FItemHeight > 0) return FItemHeight;
  // The canvas may hold another font from an earlier measurement, so the list's own is set before
  // the text is measured.
  WindowCanvas()->Font()->Assign(Font());
  return WindowCanvas()->TextHeight("Wg") + 4;
}

void TCustomListBox::SetItemHeight(Integer AValue) {
  // 0 or less means that the height follows the font again.
  FItemHeight = std::max(0, AValue);
  StatePeer(this);
}

void TCustomListBox::SetTopIndex(Integer AValue) {
  FTopIndex = std::clamp<Integer>(AValue, 0, std::max(0, Count() - 1));
  StatePeer(this);
}

// Rows run down the first column, then down the next. With two columns in a view of 100 by 100,
// rows of 20 and the top at 0, item 7 is in column 7 / 5 = 1 and row 7 % 5 = 2, so {50, 40, 100,
// 60}. With one column, an item above the top gets negative coordinates.
TRect TCustomListBox::ItemRect(Integer AIndex) const {
  const Integer h = ItemHeight();
  const Integer rows = std::max(1, ClientHeight() / h);
  const Integer columns = std::max(1, Columns);
  const Integer width = ClientWidth() / columns;
  const Integer at = AIndex - FTopIndex;
  const Integer column = Columns > 1 ? at / rows : 0;
  const Integer row = Columns > 1 ? at % rows : at;
  return {column * width, row * h, (column + 1) * width, (row + 1) * h};
}

// The reverse of ItemRect: in the same list the point 60, 45 is column 1 and row 2, so item 0 + 1
// * 5 + 2 = 7. Outside the view or below the last item the answer is -1.
Integer TCustomListBox::GetIndexAtXY(Integer X, Integer Y) const {
  if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) return -1;
  const Integer h = ItemHeight();
  const Integer rows = std::max(1, ClientHeight() / h);
  const Integer columns = std::max(1, Columns);
  const Integer column = Columns > 1 ? X / std::max(1, ClientWidth() / columns) : 0;
  const Integer index = FTopIndex + column * rows + Y / h;
  return index < Count() ? index : -1;
}

// A row that is partly cut off does not count as visible, so selecting it scrolls it fully into
// view.
bool TCustomListBox::ItemVisible(Integer AIndex) const {
  if (AIndex < FTopIndex || AIndex >= Count()) return false;
  const TRect r = ItemRect(AIndex);
  return r.Bottom <= ClientHeight() && r.Right <= ClientWidth();
}

void TCustomListBox::WMSelect(Integer AIndex, TShiftState AShift, bool AClick) {
  TDispatch dispatch(this);
  // A press below the last row arrives here as -1 and changes nothing.
  if (!AcceptsInput() || AIndex < 0 || AIndex >= Count()) return;
  if (MultiSelect && AShift.Contains(ssCtrl)) {
    FSelected[static_cast<std::size_t>(AIndex)] = !FSelected[static_cast<std::size_t>(AIndex)];
    FItemIndex = AIndex;
  } else {
    std::fill(FSelected.begin(), FSelected.end(), false);
    FSelected[static_cast<std::size_t>(AIndex)] = true;
    FItemIndex = AIndex;
  }
  StatePeer(this);
  // Raised for each selection by the user, even of the row that is selected already.
  SelectionChanged(true);
  if (AClick && dispatch.Alive()) Click();
}

void TCustomListBox::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  // A native list reports the row itself.
  if (AButton == mbLeft && !WidgetSet()->NativeLists()) WMSelect(GetIndexAtXY(X, Y), AShift);
  // The row is selected first, so a mouse handler run from here sees the new selection.
  inherited::MouseDown(AButton, AShift, X, Y);
}

bool TCustomListBox::KeyTyped(Word AKey, TShiftState AShift) {
  if (AKey != VK_UP && AKey != VK_DOWN) return false;
  const Integer next = std::clamp<Integer>(FItemIndex + (AKey == VK_UP ? -1 : 1), 0, Count() - 1);
  if (Count() > 0 && next != FItemIndex) {
    WMSelect(next);
    Click();
  }
  return true;
}

void TCustomListBox::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  DrawBevel(ACanvas, r, false);
  ACanvas->Font()->Assign(Font());
  for (Integer i = FTopIndex; i < Count(); ++i) {
    const TRect row = ItemRect(i);
    if (row.Top >= r.Bottom) break;
    const bool selected = FSelected[static_cast<std::size_t>(i)];
    if (selected) {
      ACanvas->Brush()->SetColor(clHighlight);
      ACanvas->FillRect(row);
    }
    // Taken off again after the fill, so that the text is drawn over the highlight without a
    // background of its own.
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(selected ? clHighlightText : Font()->Color());
    ACanvas->TextRect(row, row.Left + 2, row.Top + 2, FItems->Strings(i));
  }
}

// --- Combo boxes --------------------------------------------------------------------------------

void TCustomComboBox::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Field("AutoComplete", &TCustomComboBox::AutoComplete).Default(true);
  P.Field("AutoDropDown", &TCustomComboBox::AutoDropDown).Default(false);
  P.Field("AutoSelect", &TCustomComboBox::AutoSelect).Default(true);
  P.Field("CharCase", &TCustomComboBox::CharCase).Default(ecNormal);
  P.Field("DropDownCount", &TCustomComboBox::DropDownCount).Default(8);
  P.Field("ItemHeight", &TCustomComboBox::ItemHeight).Default(0);
  P.Property("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1);
  P.Property("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
  P.Field("ItemWidth", &TCustomComboBox::ItemWidth).Default(0);
  P.Property("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength).Default(0);
  P.Property("ReadOnly", &TCustomComboBox::ReadOnly, &TCustomComboBox::SetReadOnly).Default(false);
  P.Property("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted).Default(false);
  P.Property("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown);
  P.Property("Text", &TCustomComboBox::Text, &TCustomComboBox::SetText);
  P.Field("OnChange", &TCustomComboBox::OnChange);
  P.Field("OnCloseUp", &TCustomComboBox::OnCloseUp);
  P.Field("OnDropDown", &TCustomComboBox::OnDropDown);
  P.Field("OnSelect", &TCustomComboBox::OnSelect);
}

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(new TControlStrings([this] { ItemsChanged(); })) {
  SetParentColor(false);
  SetBounds(0, 0, 100, 23);
}

TCustomComboBox::~TCustomComboBox() { FItems->Free(); }

void TCustomComboBox::ItemsChanged() {
  // The item index stays with its item, the text with it (GTK's active
  // row moves with its row the same way).
  FItemIndex = FItems->Followed(FItemIndex);
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  TItemEdit change{};
  Integer at = -1;
  if (FItems->OneItemChanged(change, at) && Peer()) {
    Peer()->ItemChanged(change, at);
    Invalidate();
  } else {
    StatePeer(this);
  }
}

void TCustomComboBox::Loaded() {
  FLoadedIndex.Apply([this](Integer AIndex) { SetItemIndex(AIndex); });
  inherited::Loaded();
}

void TCustomComboBox::SetItemIndex(Integer AValue) {
  FLoadedIndex.Keep(IsLoading(), AValue);
  if (AValue < -1 || AValue >= FItems->Count()) AValue = -1;
  FItemIndex = AValue;
  // Stops TextChanged from looking the index up by the text. With two equal items, choosing the
  // second would otherwise end at the first.
  FSelecting = true;
  try {
    // An index of -1 empties the text. OnChange comes from TextChanged, not from here.
    SetText(AValue >= 0 ? FItems->Strings(AValue) : AnsiString());
  } catch (...) {
    FSelecting = false;
    throw;
  }
  FSelecting = false;
  StatePeer(this);
}

void TCustomComboBox::TextChanged() {
  inherited::TextChanged();
  // A text that was typed or set by the program selects the first item equal to it, or none.
  if (!FSelecting) FItemIndex = FItems->IndexOf(Text());
  if (!IsLoading() && OnChange) OnChange(this);
}

void TCustomComboBox::SetDroppedDown(bool AValue) {
  // A report of the state that is already held raises no second event, as when the program opened
  // the list and the widget then tells of it.
  if (AValue == FDroppedDown) return;
  FDroppedDown = AValue;
  StatePeer(this);
  if (AValue ? OnDropDown : OnCloseUp) (AValue ? OnDropDown : OnCloseUp)(this);
}

void TCustomComboBox::Clear() {
  FItems->Clear();
  // Emptying the items does not touch the text, so it is cleared on its own.
  SetText("");
}

void TCustomComboBox::WMSelect(Integer AIndex) {
  TDispatch dispatch(this);
  if (!AcceptsInput() || AIndex < 0 || AIndex >= FItems->Count()) return;
  FItemIndex = AIndex;
  // OnSelect comes before the text is set: its handler sees the new ItemIndex beside the old text,
  // and OnChange follows with the new one. A handler that frees the control ends it here.
  if (OnSelect) OnSelect(this);
  if (!dispatch.Alive()) return;
  FSelecting = true;
  try {
    SetText(FItems->Strings(AIndex));
  } catch (...) {
    FSelecting = false;
    throw;
  }
  FSelecting = false;
  StatePeer(this);
}

void TCustomComboBox::WMTextChanged(const AnsiString& AText) {
  TDispatch dispatch(this);
  if (AText != Text()) SetText(AText);
}

void TCustomComboBox::WMDropDown(bool AOpen) {
  TDispatch dispatch(this);
  SetDroppedDown(AOpen);
}

void TCustomComboBox::UTF8KeyPress(TUTF8Char& AChar) {
  inherited::UTF8KeyPress(AChar);
  FilterTyped(AChar, CharCase, false);
}

void TCustomComboBox::CharTyped(const TUTF8Char& AChar) {
  if (ReadOnly || Style == csDropDownList || AChar.empty() || static_cast<unsigned char>(AChar[0]) < 32) return;
  if (MaxLength > 0 && static_cast<Integer>(Utf8Length(Text())) >= MaxLength) return;
  // There is no caret in this drawing of a combo box, so characters go to the end of the text, and
  // Backspace below takes them from there.
  SetText(Text() + AChar);
}

bool TCustomComboBox::KeyTyped(Word AKey, TShiftState AShift) {
  if (AKey == VK_UP || AKey == VK_DOWN) {
    const Integer next = std::clamp<Integer>(FItemIndex + (AKey == VK_UP ? -1 : 1), 0, FItems->Count() - 1);
    if (FItems->Count() > 0 && next != FItemIndex) WMSelect(next);
    return true;
  }
  if (AKey != VK_BACK || ReadOnly || Style == csDropDownList) return false;
  // The number of the last character, counted from 1, is the length itself, so one whole character
  // goes, however many bytes it takes.
  if (!Text().empty()) SetText(Utf8Delete(Text(), static_cast<Int64>(Utf8Length(Text())), 1));
  return true;
}

bool TCustomComboBox::PreferredSize(Integer& AWidth, Integer& AHeight) const {
  AHeight = WindowCanvas()->TextExtent("Wg").cy + 8;
  return true;
}

void TCustomComboBox::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  DrawBevel(ACanvas, r, false);
  const TRect button{r.Right - kArrowSize, r.Top, r.Right, r.Bottom};
  ACanvas->Brush()->SetColor(clBtnFace);
  ACanvas->FillRect(button);
  DrawBevel(ACanvas, button, true);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  ACanvas->TextRect({r.Left, r.Top, button.Left, r.Bottom}, 4, (r.Bottom - ACanvas->TextHeight("Wg")) / 2, Text());
}

// --- Scroll bars --------------------------------------------------------------------------------

void TCustomScrollBar::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Property("Kind", &TCustomScrollBar::Kind, &TCustomScrollBar::SetKind).Default(sbHorizontal);
  P.Field("LargeChange", &TCustomScrollBar::LargeChange).Default(1);
  P.Property("Max", &TCustomScrollBar::Max, &TCustomScrollBar::SetMax).Default(100);
  P.Property("Min", &TCustomScrollBar::Min, &TCustomScrollBar::SetMin).Default(0);
  P.Property("PageSize", &TCustomScrollBar::PageSize, &TCustomScrollBar::SetPageSize).Default(0);
  P.Property("Position", &TCustomScrollBar::Position, &TCustomScrollBar::SetPosition).Default(0);
  P.Field("SmallChange", &TCustomScrollBar::SmallChange).Default(1);
  P.Field("OnChange", &TCustomScrollBar::OnChange);
  P.Field("OnScroll", &TCustomScrollBar::OnScroll);
}

TCustomScrollBar::TCustomScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 17);
  SetTabStop(false);
}

void TCustomScrollBar::SetKind(TScrollBarKind AValue) {
  if (AValue == FKind) return;
  FKind = AValue;
  // Turning the bar swaps its sides, 121 by 17 becoming 17 by 121. While loading the bounds come
  // from the form and must not be swapped.
  if (!IsLoading()) SetBounds(Left(), Top(), Height(), Width());
  PeerPropertiesChanged();
  StatePeer(this);
}

// Keeps Min <= Position <= the last position for a page, whatever is asked for. A maximum below
// the minimum is raised to it.
void TCustomScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
  if (AMax < AMin) AMax = AMin;
  // The last position still shows a full page: from 0 to 100 with a page of 10 it is 91, as 91 to
  // 100 are ten. With a page of 0 it is the maximum itself.
  const Integer last = std::max(AMin, AMax - std::max(0, FPageSize - 1));
  APosition = std::clamp(APosition, AMin, last);
  const bool moved = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  StatePeer(this);
  // Range and position are stored by now, so a handler reads the new values and may call in here
  // again.
  if (moved && !IsLoading() && OnChange) OnChange(this);
}

void TCustomScrollBar::SetPageSize(Integer AValue) {
  FPageSize = std::max(0, AValue);
  // A larger page lowers the last position and so can move the bar: at 100 of 0 to 100, a page of
  // 10 takes it to 91 and raises OnChange.
  SetParams(FPosition, FMin, FMax);
}

void TCustomScrollBar::WMScroll(TScrollCode ACode, Integer APosition) {
  TDispatch dispatch(this);
  if (!AcceptsInput()) return;
  Integer pos = FPosition;
  switch (ACode) {
    case scLineUp: pos -= SmallChange; break;
    case scLineDown: pos += SmallChange; break;
    case scPageUp: pos -= LargeChange; break;
    case scPageDown: pos += LargeChange; break;
    case scPosition:
    case scTrack: pos = APosition; break;
    case scTop: pos = FMin; break;
    case scBottom: pos = FMax; break;
    case scEndScroll: break;
  }
  // Brought into range before OnScroll, so a handler sees a position that can be reached;
  // scBottom, for one, gives the start of the last page.
  pos = std::clamp(pos, FMin, std::max(FMin, FMax - std::max(0, FPageSize - 1)));
  // The handler gets the position by reference and may change it; what it leaves is what is set
  // below.
  if (OnScroll) OnScroll(this, ACode, pos);
  if (!dispatch.Alive()) return;
  SetPosition(pos);
  // A single step is followed by its own end of scrolling. Tracking is not, as more of it may
  // come. The position goes in a local copy, so what a handler writes there has no effect.
  if (ACode != scEndScroll && ACode != scTrack && dispatch.Alive() && OnScroll) {
    Integer end = FPosition;
    OnScroll(this, scEndScroll, end);
  }
}

void TCustomScrollBar::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft || WidgetSet()->NativeLists()) return;
  const Integer at = FKind == sbHorizontal ? X : Y;
  const Integer length = FKind == sbHorizontal ? Width() : Height();
  if (at < kArrowSize) return WMScroll(scLineUp);
  if (at >= length - kArrowSize) return WMScroll(scLineDown);
  const Integer track = std::max(1, length - 2 * kArrowSize);
  const Integer range = std::max(1, FMax - FMin);
  // Where the thumb begins along the bar. For a bar 132 long the track is 100; with a range of 100
  // and position 30 the thumb starts at 46, so a press at 40 pages up and one at 60 pages down.
  const Integer thumb = kArrowSize + (FPosition - FMin) * track / range;
  WMScroll(at < thumb ? scPageUp : scPageDown);
}

void TCustomScrollBar::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  ACanvas->Brush()->SetColor(clScrollBar);
  ACanvas->FillRect(r);
  const bool horizontal = FKind == sbHorizontal;
  const TRect first = horizontal ? TRect{0, 0, kArrowSize, r.Bottom} : TRect{0, 0, r.Right, kArrowSize};
  const TRect last = horizontal ? TRect{r.Right - kArrowSize, 0, r.Right, r.Bottom}
                                : TRect{0, r.Bottom - kArrowSize, r.Right, r.Bottom};
  const Integer length = horizontal ? r.Right : r.Bottom;
  const Integer track = std::max(1, length - 2 * kArrowSize);
  const Integer range = std::max(1, FMax - FMin);
  const Integer thumbAt = kArrowSize + (FPosition - FMin) * track / range;
  // The page's share of the track, at least 8 pixels. With a track of 100, a range of 0 to 100 and
  // a page of 20 it is 2000 / 101 = 19; at the last position, 81, the thumb runs from 97 to 116,
  // where the arrow of a bar 132 long begins.
  const Integer thumbLength = std::max(8, FPageSize > 0 ? FPageSize * track / (range + 1) : 8);
  // Cut off at the last arrow, because the minimum length could otherwise reach over it.
  const TRect thumb = horizontal ? TRect{thumbAt, 0, std::min(thumbAt + thumbLength, r.Right - kArrowSize), r.Bottom}
                                 : TRect{0, thumbAt, r.Right, std::min(thumbAt + thumbLength, r.Bottom - kArrowSize)};
  ACanvas->Brush()->SetColor(clBtnFace);
  for (const TRect& part : {first, last, thumb}) {
    ACanvas->FillRect(part);
    DrawBevel(ACanvas, part, true);
  }
}

// --- Group boxes --------------------------------------------------------------------------------

void TCustomGroupBox::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
}

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(false);
}

// Children begin below the caption, whose height depends on the font, so the font is set on the
// canvas before it is measured.
TPoint TCustomGroupBox::ClientOffset() const {
  WindowCanvas()->Font()->Assign(Font());
  return {2, WindowCanvas()->TextHeight("Wg") + 2};
}

Integer TCustomGroupBox::ClientWidth() const { return std::max(0, Width() - 4); }

// The offset at the top and 2 pixels at the bottom: with a text height of 15, a box 105 high
// leaves 105 - 17 - 2 = 86.
Integer TCustomGroupBox::ClientHeight() const { return std::max(0, Height() - ClientOffset().Y - 2); }

void TCustomGroupBox::Paint(TCanvas* ACanvas) {
  const Integer captionHeight = ACanvas->TextHeight("Wg");
  // The frame starts at half the height of the caption, so its top line runs through the middle of
  // the text.
  const TRect frame{0, captionHeight / 2, Width(), Height()};
  DrawBevel(ACanvas, frame, false);
  // A raised bevel one pixel inside the sunken one turns the two into a groove.
  DrawBevel(ACanvas, {frame.Left + 1, frame.Top + 1, frame.Right, frame.Bottom}, true);
  const AnsiString text = StripAccelerators(Caption());
  if (text.empty()) return;
  const TSize extent = ACanvas->TextExtent(text);
  ACanvas->Brush()->SetColor(PaintColor());
  // Wipes the frame behind the caption, with 2 pixels on either side of the text that starts at 8.
  ACanvas->FillRect({6, 0, 10 + extent.cx, extent.cy});
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  ACanvas->TextOut(8, 0, text);
}

// --- Radio and check groups ---------------------------------------------------------------------

TButtonGroupBox::TButtonGroupBox(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(new TControlStrings([this] { ItemsChanged(); })) {}

TButtonGroupBox::~TButtonGroupBox() { FItems->Free(); }

void TButtonGroupBox::SetColumns(Integer AValue) {
  // At least 1, because Rows and ArrangeButtons divide by it.
  FColumns = std::max(1, AValue);
  ArrangeButtons();
}

Integer TButtonGroupBox::Rows() const {
  const Integer count = FItems->Count();
  // Rounded up: 5 items in 2 columns need (5 + 1) / 2 = 3 rows.
  return count == 0 ? 0 : (count + FColumns - 1) / FColumns;
}

TCustomCheckBox* TButtonGroupBox::Button(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ButtonCount()) RaiseControlListIndex(AIndex);
  return FButtons[static_cast<std::size_t>(AIndex)];
}

void TButtonGroupBox::ItemsChanged() {
  // One button per item: the extra ones go, the missing ones are made.
  while (ButtonCount() > FItems->Count()) {
    TCustomCheckBox* button = FButtons.back();
    // Taken out of the vector before it is freed, so nothing that runs during the freeing finds it
    // there.
    FButtons.pop_back();
    button->Free();
  }
  while (ButtonCount() < FItems->Count()) {
    TCustomCheckBox* button = NewButton();
    // ArrangeButtons gives the buttons their size, which AutoSize would change again.
    button->SetAutoSize(false);
    button->OnClick = TNotifyEvent::Of<&TButtonGroupBox::OnButtonClick>(this);
    button->SetParent(this);
    FButtons.push_back(button);
  }
  // Buttons belong to places, not to items: when an item goes, the last button is freed and the
  // captions move up over the rest.
  for (Integer i = 0; i < ButtonCount(); ++i) FButtons[static_cast<std::size_t>(i)]->SetCaption(FItems->Strings(i));
  ButtonsMade();
  ArrangeButtons();
}

void TButtonGroupBox::ArrangeButtons() {
  const Integer rows = Rows();
  // Without items there is no row to divide the height by.
  if (rows == 0) return;
  const TRect inner = ClientRect();
  const Integer width = std::max(1, (inner.Right - inner.Left) / FColumns);
  const Integer height = std::max(1, (inner.Bottom - inner.Top) / rows);
  for (Integer i = 0; i < ButtonCount(); ++i) {
    // With 5 items in 2 columns, and so 3 rows, item 3 is in column 1 of row 1 when filled across,
    // and in column 1 of row 0 when filled downwards.
    const Integer column = ColumnLayout == clHorizontalThenVertical ? i % FColumns : i / rows;
    const Integer row = ColumnLayout == clHorizontalThenVertical ? i / FColumns : i % rows;
    FButtons[static_cast<std::size_t>(i)]->SetBounds(inner.Left + 4 + column * width, inner.Top + row * height,
                                                     std::max(1, width - 4), std::min(height, 20));
  }
}

void TButtonGroupBox::BoundsChanged(bool AFromLayout) {
  inherited::BoundsChanged(AFromLayout);
  ArrangeButtons();
}

void TButtonGroupBox::Loaded() {
  inherited::Loaded();
  // ColumnLayout is a plain field and arranges nothing when it is set, so the buttons are placed
  // once more when loading is done.
  ArrangeButtons();
}

void TButtonGroupBox::OnButtonClick(TObject* Sender) {
  const auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it != FButtons.end()) ButtonClicked(static_cast<Integer>(it - FButtons.begin()));
}

void TCustomRadioGroup::Publish(TPublisher& P) {
  P.Field("ColumnLayout", &TCustomRadioGroup::ColumnLayout).Default(clHorizontalThenVertical);
  P.Property("Columns", &TButtonGroupBox::Columns, &TButtonGroupBox::SetColumns).Default(1);
  P.Property("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1);
  P.Property("Items", &TButtonGroupBox::Items, &TButtonGroupBox::SetItems);
  P.Field("OnSelectionChanged", &TCustomRadioGroup::OnSelectionChanged);
}

TCustomCheckBox* TCustomRadioGroup::NewButton() { return new TRadioButton(this); }

void TCustomRadioGroup::ButtonsMade() {
  if (FItemIndex >= Items()->Count()) FItemIndex = -1;
  for (Integer i = 0; i < ButtonCount(); ++i) {
    TCustomCheckBox* button = Button(i);
    // Setting a button's state clicks it, and the click would come back through ButtonClicked to
    // SetItemIndex. The handler is therefore taken off for the change and put back after it.
    const TNotifyEvent onClick = std::exchange(button->OnClick, TNotifyEvent());
    button->SetChecked(i == FItemIndex);
    button->OnClick = onClick;
    // Tab enters the group at its checked button, at the first when none
    // is checked.
    button->SetTabStop(i == std::max<Integer>(FItemIndex, 0));
  }
}

void TCustomRadioGroup::Loaded() {
  FLoadedIndex.Apply([this](Integer AIndex) { SetItemIndex(AIndex); });
  inherited::Loaded();
}

void TCustomRadioGroup::SetItemIndex(Integer AValue) {
  FLoadedIndex.Keep(IsLoading(), AValue);
  if (AValue < -1 || AValue >= Items()->Count()) AValue = -1;
  if (AValue == FItemIndex) return;
  FItemIndex = AValue;
  // Brings the buttons in line with the new index before the events, so a handler finds the right
  // one checked. After a user's click it already is, and only the tab stops move.
  ButtonsMade();
  if (IsLoading()) return;
  TDispatch dispatch(this);
  if (OnSelectionChanged) OnSelectionChanged(this);
  if (dispatch.Alive()) Click();
}

// Moves the choice to the next button that can take the focus, going round at the ends. False
// means that the key is no arrow or the button is not of this group, and the caller handles it
// further.
bool TCustomRadioGroup::ArrowKey(TCustomCheckBox* AButton, Word AKey) {
  Integer step = 0;
  if (AKey == VK_DOWN || AKey == VK_RIGHT) step = 1;
  if (AKey == VK_UP || AKey == VK_LEFT) step = -1;
  const Integer count = ButtonCount();
  Integer at = -1;
  for (Integer i = 0; i < count; ++i)
    if (Button(i) == AButton) at = i;
  if (step == 0 || at < 0) return false;
  for (Integer n = 1; n < count; ++n) {
    // The remainder of a negative number is negative in C++, so the count is added: from 0 a step
    // of -1 among 4 gives -1, then 3. From 3 a step of 1 gives 0.
    const Integer i = ((at + step * n) % count + count) % count;
    TCustomCheckBox* button = Button(i);
    if (!button->CanFocus()) continue;
    TDispatch dispatch(this);
    SetItemIndex(i);
    // The selection handler may have freed the group or changed its items, so the button is looked
    // up anew before it gets the focus.
    if (dispatch.Alive() && i < ButtonCount() && Button(i)->CanFocus()) Button(i)->SetFocus();
    return true;
  }
  // With no other button to go to, the arrow is still used up, so it does not carry the focus out
  // of the group.
  return true;
}

bool TRadioButton::KeyCommand(Word AKey, TShiftState AShift) {
  // The arrows move the choice only inside a radio group; elsewhere, or with Ctrl or Alt held, the
  // inherited handling gets the key.
  if (auto* group = dynamic_cast<TCustomRadioGroup*>(Parent());
      group && !AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt) && group->ArrowKey(this, AKey))
    return true;
  return inherited::KeyCommand(AKey, AShift);
}

void TCustomRadioGroup::ButtonClicked(Integer AIndex) {
  // The button that loses its mark is clicked as well, through its change of state; only the one
  // that is now checked sets the index.
  if (Button(AIndex)->Checked()) SetItemIndex(AIndex);
}

void TCustomCheckGroup::Publish(TPublisher& P) {
  P.Field("ColumnLayout", &TCustomCheckGroup::ColumnLayout).Default(clHorizontalThenVertical);
  P.Property("Columns", &TButtonGroupBox::Columns, &TButtonGroupBox::SetColumns).Default(1);
  P.Property("Items", &TButtonGroupBox::Items, &TButtonGroupBox::SetItems);
  P.Field("OnItemClick", &TCustomCheckGroup::OnItemClick);
}

TCustomCheckBox* TCustomCheckGroup::NewButton() { return new TCheckBox(this); }

bool TCustomCheckGroup::Checked(Integer AIndex) const { return Button(AIndex)->Checked(); }

void TCustomCheckGroup::SetChecked(Integer AIndex, bool AValue) {
  TCustomCheckBox* button = Button(AIndex);
  // OnItemClick is for the user's clicks. Without taking the handler off, a change by the program
  // would raise it as well.
  const TNotifyEvent onClick = std::exchange(button->OnClick, TNotifyEvent());
  button->SetChecked(AValue);
  button->OnClick = onClick;
}

bool TCustomCheckGroup::CheckEnabled(Integer AIndex) const { return Button(AIndex)->Enabled(); }

void TCustomCheckGroup::SetCheckEnabled(Integer AIndex, bool AValue) { Button(AIndex)->SetEnabled(AValue); }

void TCustomCheckGroup::ButtonClicked(Integer AIndex) {
  if (OnItemClick) OnItemClick(this, AIndex);
}

// --- Panels --------------------------------------------------------------------------------------

void TCustomPanel::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Field("Alignment", &TCustomPanel::Alignment).Default(taCenter);
  P.Field("BevelInner", &TCustomPanel::BevelInner).Default(bvNone);
  P.Field("BevelOuter", &TCustomPanel::BevelOuter).Default(bvRaised);
  P.Field("BevelWidth", &TCustomPanel::BevelWidth).Default(1);
  P.Property("BorderStyle", &TWinControl::BorderStyle, &TWinControl::SetBorderStyle);
  P.Field("BorderWidth", &TCustomPanel::BorderWidth).Default(0);
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Field("FullRepaint", &TCustomPanel::FullRepaint).Default(true);
  P.Field("ParentBackground", &TCustomPanel::ParentBackground).Default(true);
  P.Field("VerticalAlignment", &TCustomPanel::VerticalAlignment).Default(taVerticalCenter);
  P.Field("Wordwrap", &TCustomPanel::Wordwrap).Default(false);
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 170, 50);
  SetTabStop(false);
}

void TCustomPanel::Paint(TCanvas* ACanvas) {
  TRect r = ClientRect();
  // Draws one bevel and shrinks r by its width, so what follows lies inside it. bvSpace takes the
  // room without drawing, bvNone takes none, and a width below 1 counts as 1.
  auto bevel = [&](TGraphicsBevelCut ACut) {
    if (ACut == bvNone) return;
    for (Integer i = 0; i < std::max(1, BevelWidth); ++i) {
      if (ACut != bvSpace) DrawBevel(ACanvas, r, ACut == bvRaised);
      r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
  };
  bevel(BevelOuter);
  // For a panel of 170 by 50 with an outer bevel of 1, a border of 2 and an inner bevel, r goes
  // from {1, 1, 169, 49} to {3, 3, 167, 47} and then {4, 4, 166, 46}, where the caption is
  // aligned.
  r = {r.Left + BorderWidth, r.Top + BorderWidth, r.Right - BorderWidth, r.Bottom - BorderWidth};
  bevel(BevelInner);
  const AnsiString text = StripAccelerators(Caption());
  if (text.empty()) return;
  const TSize extent = ACanvas->TextExtent(text);
  Integer x = r.Left, y = r.Top;
  if (Alignment == taCenter) x = (r.Left + r.Right - extent.cx) / 2;
  if (Alignment == taRightJustify) x = r.Right - extent.cx;
  if (VerticalAlignment == taVerticalCenter) y = (r.Top + r.Bottom - extent.cy) / 2;
  if (VerticalAlignment == taAlignBottom) y = r.Bottom - extent.cy;
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  ACanvas->TextRect(r, x, y, text);
}

// --- Labels ---------------------------------------------------------------------------------------

void TCustomLabel::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Field("Alignment", &TCustomLabel::Alignment).Default(taLeftJustify);
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Field("FocusControl", &TCustomLabel::FocusControl);
  P.Field("Layout", &TCustomLabel::Layout).Default(tlTop);
  P.Field("OptimalFill", &TCustomLabel::OptimalFill).Default(false);
  P.Field("ShowAccelChar", &TCustomLabel::ShowAccelChar).Default(true);
  P.Field("Transparent", &TCustomLabel::Transparent).Default(true);
  P.Field("WordWrap", &TCustomLabel::WordWrap).Default(false);
}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetParentColor(true);
  SetAutoSize(true);
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // The label does not own the control it points to, so it has to forget it when that control
  // goes.
  if (AOperation == opRemove && AComponent == FocusControl) FocusControl = nullptr;
}

bool TCustomLabel::PreferredSize(Integer& AWidth, Integer& AHeight) const {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  // With ShowAccelChar off an ampersand is ordinary text and counts in the width.
  const TSize extent = canvas->TextExtent(ShowAccelChar ? StripAccelerators(Caption()) : Caption());
  AWidth = extent.cx;
  AHeight = extent.cy;
  return true;
}

void TCustomLabel::Paint(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  // A label with a colour of its own is filled even when it is marked transparent.
  if (!Transparent || !ParentColor()) ACanvas->FillRect(r);
  const AnsiString text = ShowAccelChar ? StripAccelerators(Caption()) : Caption();
  const TSize extent = ACanvas->TextExtent(text);
  Integer x = 0, y = 0;
  if (Alignment == taRightJustify) x = r.Right - extent.cx;
  if (Alignment == taCenter) x = (r.Right - extent.cx) / 2;
  if (Layout == tlCenter) y = (r.Bottom - extent.cy) / 2;
  if (Layout == tlBottom) y = r.Bottom - extent.cy;
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  // The rectangle grows to the text where the label is smaller, so the text is not cut at the
  // label's edge. The raw caption goes in, as DrawAcceleratorText takes the markers out itself.
  if (ShowAccelChar)
    DrawAcceleratorText(ACanvas, {x, y, std::max(r.Right, x + extent.cx), std::max(r.Bottom, y + extent.cy)}, x, y,
                        Caption());
  else
    ACanvas->TextOut(x, y, text);
}

// A label takes no focus; its marked character passes it to FocusControl. Without such a control
// the character is left to others.
bool TCustomLabel::AcceleratorTyped(const TUTF8Char& AChar) {
  return ShowAccelChar && FocusForAccelerator(Caption(), FocusControl, AChar);
}
