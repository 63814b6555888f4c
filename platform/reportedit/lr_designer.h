// The report designer (DesignReport, PrepareDsigner): a form showing a
// design page with its bands and views, where bands, memos, shapes and
// lines are added, moved and resized with the mouse; a memo's text, a
// view's frame, font and colours are edited; report files are opened and
// saved.  The form and its memo dialog are made from their stored texts.
//
// On the page: a click selects (a view before the band under it), dragging
// moves the selection (a band takes the views whose top lies in it along),
// dragging the square at the bottom right corner resizes it; with a tool
// chosen (Memo, Shape, Line, Band) a click or a drag makes the object there.
// A double click edits a memo's text, or a barcode object in its editor.  Keys: the arrows move the selection
// by a pixel (with Shift they resize it), Delete removes it, Ctrl+S saves,
// Ctrl+O opens, Escape drops the tool or the selection.
#pragma once

#include "platform/report/report.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

VP_ENUM(TfrDesignTool, dtSelect, dtMemo, dtShape, dtLine, dtBand)

// The area that shows one design page.
class TfrDesignView : public TCustomControl {
  VP_CLASS(TfrDesignView, TCustomControl)
 public:
  explicit TfrDesignView(TComponent* AOwner);
  bool TakesKeyboard() const override { return true; }

  void SetPage(TfrPage* APage);
  TfrPage* Page() const { return FPage; }
  TfrView* Selected() const { return FSelected; }
  void Select(TfrView* AView);
  TfrDesignTool Tool = dtSelect;
  TfrBandType BandType = btMasterData;
  // The scroll of the page in the window (pixels), and the size of all
  // there is to scroll over (the page with the grey space round it).
  Integer ScrollX() const { return FScrollX; }
  Integer ScrollY() const { return FScrollY; }
  TSize Extent() const;
  // Scrolls to X, Y (kept within the extent); OnScrolled follows.
  void ScrollTo(Integer X, Integer Y);
  // Where the page's top left corner lies in the window.
  TPoint PageOrigin() const;
  // The view under window point X, Y (a view before a band); nil for none.
  TfrView* ViewAt(Integer X, Integer Y) const;
  // Adds an object of the tool's kind in the page rectangle ARect (page
  // pixels), selected; the tool goes back to selecting.
  TfrView* AddObject(TfrDesignTool ATool, const TRect& ARect);
  // Removes the selected view (a band with the views it holds).
  void DeleteSelected();
  // Moves the selected view by DX, DY (a band with its views), or resizes it.
  void MoveSelected(Integer DX, Integer DY);
  void ResizeSelected(Integer DX, Integer DY);
  // Something of the page changed (a view added, moved, edited).
  void Modified();
  // Whether the page changed since the report was shown or saved.
  bool IsModified() const { return FModified; }
  void ClearModified() { FModified = false; }
  // The keys of the page: the arrows move the selection (with Shift they
  // resize it), Delete removes it, Escape drops the tool and the selection.
  // True when the key was used.
  bool DesignKey(Word AKey, TShiftState AShift);

  // The selection or the page changed.
  TNotifyEvent OnSelectionChanged;
  // A view (not a band) was double-clicked.
  TNotifyEvent OnEditText;
  // The scroll, the extent or the area's size changed.
  TNotifyEvent OnScrolled;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) override;
  void BoundsChanged(bool AFromLayout) override;

 private:
  enum class TDrag { None, Move, Resize, Create };
  TRect SelectedRect() const;
  bool OnHandle(Integer X, Integer Y) const;
  void Changed();

  TfrPage* FPage = nullptr;
  TfrView* FSelected = nullptr;
  Integer FScrollX = 0, FScrollY = 0;
  bool FModified = false;
  TDrag FDrag = TDrag::None;
  TPoint FDragFrom, FDragStart;
  TfrDesignTool FCreateTool = dtSelect;
};

class TfrMemoEditorForm : public TForm {
  VP_CLASS(TfrMemoEditorForm, TForm)
 public:
  explicit TfrMemoEditorForm(TComponent* AOwner);
  TMemo* Memo1 = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
  // Ctrl+Return closes the dialog as OK does.
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
};

class TfrDesignerForm : public TForm {
  VP_CLASS(TfrDesignerForm, TForm)
 public:
  explicit TfrDesignerForm(TComponent* AOwner);
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  // Shows the report's pages for editing (a report without pages gets one).
  void Connect(TfrReport* AReport);
  TfrReport* Report() const { return FReport; }

  TPanel* pnlTools = nullptr;
  TButton* btnOpen = nullptr;
  TButton* btnSave = nullptr;
  TComboBox* cbPage = nullptr;
  TButton* btnSelect = nullptr;
  TButton* btnMemo = nullptr;
  TButton* btnShape = nullptr;
  TButton* btnLine = nullptr;
  TComboBox* cbBand = nullptr;
  TButton* btnBand = nullptr;
  TButton* btnDelete = nullptr;
  TButton* btnText = nullptr;
  TButton* btnFont = nullptr;
  TButton* btnFill = nullptr;
  TButton* btnFrameColor = nullptr;
  TCheckBox* cbFrameLeft = nullptr;
  TCheckBox* cbFrameTop = nullptr;
  TCheckBox* cbFrameRight = nullptr;
  TCheckBox* cbFrameBottom = nullptr;
  TButton* btnClose = nullptr;
  TLabel* lblStatus = nullptr;
  TScrollBar* sbHorz = nullptr;
  TScrollBar* sbVert = nullptr;
  TfrDesignView* View = nullptr;

  // A page changed since it was shown or saved: asks whether to save it
  // (Yes saves, No drops the changes, Cancel keeps the designer open).
  bool CloseQuery() override;

  // Saves to the report's file (the save dialog when it has none); opens a
  // file the open dialog chose.  Errors go to a message box.
  void SaveReport();
  void OpenReport();
  // The memo dialog for the selected memo.
  void EditText();
  // The font dialog for the selected memo, the colour dialogs for the
  // selected view's fill and frame.
  void EditFont();
  void EditFill();
  void EditFrameColor();

  void OpenClick(TObject* Sender);
  void SaveClick(TObject* Sender);
  void PageChange(TObject* Sender);
  void ToolClick(TObject* Sender);
  void DeleteClick(TObject* Sender);
  void TextClick(TObject* Sender);
  void FontClick(TObject* Sender);
  void FillClick(TObject* Sender);
  void FrameColorClick(TObject* Sender);
  void FrameClick(TObject* Sender);
  void CloseClick(TObject* Sender);
  void ScrollBarChange(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

 private:
  void SelectionChanged(TObject* Sender);
  void EditTextEvent(TObject* Sender);
  void ViewScrolled(TObject* Sender);
  void FillPages();
  TfrReport* FReport = nullptr;
  bool FUpdating = false;
};

// The one designer form of the process: made (not shown) at the first call,
// owned by the application; later calls change nothing.
void frPrepareDesigner();
// The designer form made (nil before frPrepareDesigner, and after it went).
TfrDesignerForm* frDesignerForm();
// Shows the report in the designer, modally.
void frDesignReport(TfrReport* AReport);
// Shows prepared page APageIndex (from 0) in the designer, modally; the
// views left there become the page's.  An index out of range does nothing.
void frEditPreparedReport(TfrReport* AReport, Integer APageIndex);
