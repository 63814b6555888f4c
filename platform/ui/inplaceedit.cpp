#include "platform/ui/inplaceedit.h"

VP_IMPLEMENT_CLASS(TInPlaceEdit)

TInPlaceEdit::TInPlaceEdit(TWinControl* AView, const AnsiString& AName, TInPlaceDoneEvent AOnDone)
    : TEdit(nullptr), FView(AView), FOnDone(AOnDone) {
  SetName(AName);
  OnKeyDown = TKeyEvent::Of<&TInPlaceEdit::EditorKeyDown>(this);
  OnExit = TNotifyEvent::Of<&TInPlaceEdit::EditorExit>(this);
  SetParent(AView);
}

void TInPlaceEdit::Open(const AnsiString& AText, const TRect& ABounds) {
  SetText(AText);
  SetBounds(ABounds.Left, ABounds.Top, ABounds.Right - ABounds.Left, ABounds.Bottom - ABounds.Top);
  SetVisible(true);
  SelectAll();
  if (FView->Focused() || FView->CanFocus()) SetFocus();
}

AnsiString TInPlaceEdit::Close() {
  AnsiString text = Text();
  const bool hadFocus = Focused();
  SetVisible(false);
  if (hadFocus && FView->CanFocus()) FView->SetFocus();
  return text;
}

void TInPlaceEdit::EditorKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN && Key != VK_ESCAPE) return;
  const bool cancel = Key == VK_ESCAPE;
  Key = 0;
  if (FOnDone) FOnDone(this, cancel);
}

void TInPlaceEdit::EditorExit(TObject*) {
  if (FOnDone) FOnDone(this, false);
}
