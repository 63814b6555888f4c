// The preview window of a report's prepared pages (ShowReport,
// ShowPreparedReport): the pages drawn through the canvas at a zoom, paging,
// finding a text, printing and exporting.  The form and its dialogs (find,
// print) are made from their stored texts.
//
// Keys on the page area: Page Down / Page Up the next and previous page,
// Ctrl+Home / Ctrl+End the first and last, the arrows scroll, "+" and "-"
// zoom in and out, Ctrl+F finds a text, F3 finds it again, Ctrl+P prints,
// Escape closes.  The mouse: the wheel scrolls (and turns the page at the
// top or bottom), Ctrl with the wheel zooms, dragging with the left button
// moves the page.
#pragma once

#include "platform/report/report.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

// The zoom modes of the page area.
VP_ENUM(TfrPreviewZoom, pzPercent, pzPageWidth, pzOnePage, pzTwoPages)

// The area that shows the prepared pages.
class TfrPreviewView : public TCustomControl {
  VP_CLASS(TfrPreviewView, TCustomControl)
 public:
  explicit TfrPreviewView(TComponent* AOwner);
  bool TakesKeyboard() const override { return true; }
  void Notification(TComponent* AComponent, TOperation AOperation) override;

  void SetReport(TfrReport* AReport);
  TfrReport* Report() const { return FReport; }
  Integer PageCount() const;
  // The current page, from 0.
  Integer PageIndex() const { return FPage; }
  void SetPageIndex(Integer AValue);
  // The scale in percent (10 .. 1000) and how it follows the window.
  double Zoom() const;
  void SetZoom(double APercent);
  TfrPreviewZoom ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TfrPreviewZoom AMode);
  // The vertical and horizontal scroll of the page (pixels of the window).
  Integer ScrollY() const { return FScrollY; }
  Integer ScrollX() const { return FScrollX; }
  void ScrollBy(Integer DX, Integer DY);

  // Finds AText (ignoring case unless ACase) in the views' texts, after the
  // last one found (from the first page when AFromStart): that page
  // becomes current, the view is shown marked.  False when there is none.
  bool Find(const AnsiString& AText, bool ACase, bool AFromStart);
  // The page and view of the last text found (-1 when none).
  Integer FoundPage() const { return FFoundPage; }
  Integer FoundView() const { return FFoundView; }

  // The keys of the page area: the arrows, Home and End (with Ctrl: the
  // first and last page); "+" and "-".  True when the key was used.
  bool ScrollKey(Word AKey, TShiftState AShift);
  bool ZoomKey(const TUTF8Char& AChar);

  // The page, zoom or scroll changed.
  TNotifyEvent OnChanged;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void UTF8KeyPress(TUTF8Char& AChar) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) override;
  void BoundsChanged(bool AFromLayout) override;

 private:
  // The scale as a factor, the size of the page at it, the place of the
  // page's top left corner in the window.
  double Scale() const;
  TSize PageSize(Integer AIndex) const;
  TPoint PageOrigin() const;
  void ClampScroll();
  void Changed();

  TfrReport* FReport = nullptr;
  Integer FPage = 0;
  double FZoom = 100;
  TfrPreviewZoom FZoomMode = pzPageWidth;
  Integer FScrollX = 0, FScrollY = 0;
  Integer FFoundPage = -1, FFoundView = -1;
  bool FDragging = false;
  TPoint FDragFrom;
};

// The preview control a form holds, a panel with the page area inside: the
// prepared pages of the report it is connected to (or of a report whose
// Preview it is, when that report is shown), with paging and the zoom
// modes; pages counted from 1, the zoom first at 100%.
class TfrPreview : public TCustomPanel {
  VP_CLASS(TfrPreview, TCustomPanel)
 public:
  explicit TfrPreview(TComponent* AOwner);
  TfrPreviewView* View() const { return FView; }
  void Connect(TfrReport* ADoc) { FView->SetReport(ADoc); }
  TfrReport* Report() const { return FView->Report(); }
  Integer AllPages() const { return FView->PageCount(); }
  // The current page, from 1 (0 without pages).
  Integer Page() const { return AllPages() > 0 ? FView->PageIndex() + 1 : 0; }
  void SetPage(Integer AValue) { FView->SetPageIndex(AValue - 1); }
  double Zoom() const { return FView->Zoom(); }
  void SetZoom(double AValue) { FView->SetZoom(AValue); }
  void First() { SetPage(1); }
  void Next() { SetPage(Page() + PageStep()); }
  void Prev() { SetPage(Page() - PageStep()); }
  void Last() { SetPage(AllPages()); }
  // A whole page, two pages side by side, or the page as wide as the control.
  void OnePage() { FView->SetZoomMode(pzOnePage); }
  void TwoPages() { FView->SetZoomMode(pzTwoPages); }
  void PageWidth() { FView->SetZoomMode(pzPageWidth); }
  bool Find(const AnsiString& AText, bool ACase, bool AFromStart) { return FView->Find(AText, ACase, AFromStart); }
  // The pages through the export of the file's extension; false without pages.
  bool ExportTo(const AnsiString& AFileName);

 private:
  Integer PageStep() const { return FView->ZoomMode() == pzTwoPages ? 2 : 1; }
  TfrPreviewView* FView;
};

class TfrFindForm : public TForm {
  VP_CLASS(TfrFindForm, TForm)
 public:
  explicit TfrFindForm(TComponent* AOwner);
  TEdit* edFind = nullptr;
  TCheckBox* cbCase = nullptr;
  TCheckBox* cbFromStart = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
};

class TfrPrintForm : public TForm {
  VP_CLASS(TfrPrintForm, TForm)
 public:
  explicit TfrPrintForm(TComponent* AOwner);
  TComboBox* cbPrinter = nullptr;
  TEdit* edPages = nullptr;
  TEdit* edCopies = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
};

class TfrPreviewForm : public TForm {
  VP_CLASS(TfrPreviewForm, TForm)
 public:
  explicit TfrPreviewForm(TComponent* AOwner);
  void Connect(TfrReport* AReport);

  TPanel* pnlTools = nullptr;
  TButton* btnFirst = nullptr;
  TButton* btnPrev = nullptr;
  TEdit* edPage = nullptr;
  TLabel* lblPages = nullptr;
  TButton* btnNext = nullptr;
  TButton* btnLast = nullptr;
  TButton* btnZoomOut = nullptr;
  TComboBox* cbZoom = nullptr;
  TButton* btnZoomIn = nullptr;
  TButton* btnFind = nullptr;
  TButton* btnPrint = nullptr;
  TButton* btnExport = nullptr;
  TButton* btnClose = nullptr;
  TLabel* lblStatus = nullptr;
  TfrPreviewView* View = nullptr;

  // The find dialog, then the search; F3 and FindNext search again.
  void FindText();
  void FindNext();
  // The print dialog, then printing the pages it names on the printer chosen.
  void PrintReport();
  // A file chosen in the save dialog, written by the export of its extension.
  void ExportReport();
  // The last text searched for.
  const AnsiString& FindWhat() const { return FFindWhat; }

  void FirstClick(TObject* Sender);
  void PrevClick(TObject* Sender);
  void NextClick(TObject* Sender);
  void LastClick(TObject* Sender);
  void ZoomInClick(TObject* Sender);
  void ZoomOutClick(TObject* Sender);
  void ZoomChange(TObject* Sender);
  void FindClick(TObject* Sender);
  void PrintClick(TObject* Sender);
  void ExportClick(TObject* Sender);
  void CloseClick(TObject* Sender);
  void PageKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

 protected:
  // "+" and "-" zoom wherever the focus is but in the page number.
  void UTF8KeyPress(TUTF8Char& AChar) override;

 private:
  void ViewChanged(TObject* Sender);
  // The zoom box's entry for the view's zoom: a mode, a step of the list,
  // or a zoom between the steps put among them (one such at a time).
  Integer ZoomItem();
  AnsiString FFindWhat;
  Integer FOwnZoomItem = -1;
  bool FShowingZoom = false;  // the zoom box is being set to the view's zoom
  bool FFindCase = false;
};

// The preview form showing now (nil when none).
TfrPreviewForm* frPreviewForm();

// Prepares the report and shows its pages (nothing is shown when preparing
// was terminated).
void frShowReport(TfrReport* AReport);
// Shows the report's prepared pages in the preview window, modally.
void frShowPreparedReport(TfrReport* AReport);

// The views' texts of the prepared pages searched for AText (ignoring case
// unless ACase) from view AView of page APage on: true and the place found
// in APage and AView, or false.
bool frFindInPages(TfrReport* AReport, const AnsiString& AText, bool ACase, Integer& APage, Integer& AView);
// The find dialog with AText and ACase first; true and what was chosen, or
// false when it was cancelled.
bool frAskFindText(AnsiString& AText, bool& ACase, bool& AFromStart);

// What the preview component (TfrPreview) does through dialogs: finds a
// text from its current page (that page becomes current; false when there
// is none), saves its prepared pages to a file and reads them from one.
bool frPreviewFind(TfrPreview* APreview);
void frPreviewSaveToFile(TfrPreview* APreview);
void frPreviewLoadFromFile(TfrPreview* APreview);
