// The caption editor that a view (tree view, list view) shows over one of
// its items.  Enter keeps the text, Escape drops it, leaving the editor
// keeps it; either way the view hears of it through OnDone and then calls
// Close, which hides the editor and gives the focus back to the view.
#pragma once

#include "platform/ui/stdctrls.h"

// Sender is the editor; ACancel is true when the user dropped the text.
using TInPlaceDoneEvent = TMethodPtr<void(TObject* Sender, bool ACancel)>;

class TInPlaceEdit : public TEdit {
  VP_CLASS(TInPlaceEdit, TEdit)
 public:
  // The editor lives inside AView (its parent) under the name AName.
  TInPlaceEdit(TWinControl* AView, const AnsiString& AName, TInPlaceDoneEvent AOnDone);
  // Shows the editor over ABounds with AText selected, focused when the view can be.
  void Open(const AnsiString& AText, const TRect& ABounds);
  // Hides the editor and returns its text; the focus goes back to the view
  // when the editor had it.
  AnsiString Close();
  // The text is as large as the view's drawn items'.
  bool DrawnFont() const override { return true; }

 protected:
  // Return and Escape end the editing (not the form's default and cancel
  // buttons).
  bool WantsKey(Word AKey, TShiftState) const override { return AKey == VK_RETURN || AKey == VK_ESCAPE; }

 private:
  void EditorKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void EditorExit(TObject* Sender);
  TWinControl* FView;
  TInPlaceDoneEvent FOnDone;
};
