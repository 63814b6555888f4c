#include "platform/reportedit/lr_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/app/application.h"
#include "platform/graphics/drawlibs.h"
#include "platform/report/report.h"
#include "platform/reportedit/lr_editors.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/dialogs.h"

VP_IMPLEMENT_CLASS(TfrPreviewView)
VP_IMPLEMENT_CLASS(TfrPreview)
VP_IMPLEMENT_CLASS(TfrFindForm)
VP_IMPLEMENT_CLASS(TfrPrintForm)
VP_IMPLEMENT_CLASS(TfrPreviewForm)

namespace {

constexpr Integer kPageGap = 10;  // grey space around a page
constexpr TCursor kCursorHandPoint = -21;

const char* const kZoomItems[] = {"Page width", "Whole page", "Two pages"};
constexpr double kZoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800, 1000};

TfrPreviewForm* GPreviewForm = nullptr;


}  // namespace

// --- The page area ---

TfrPreviewView::TfrPreviewView(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clGray);
  SetCursor(kCursorHandPoint);
}

void TfrPreviewView::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FReport) FReport = nullptr;
}

void TfrPreviewView::SetReport(TfrReport* AReport) {
  if (FReport) FReport->RemoveFreeNotification(this);
  FReport = AReport;
  if (FReport) FReport->FreeNotification(this);
  FPage = 0;
  FScrollX = FScrollY = 0;
  FFoundPage = FFoundView = -1;
  Changed();
}

Integer TfrPreviewView::PageCount() const { return FReport ? FReport->EMFPages()->Count() : 0; }

void TfrPreviewView::SetPageIndex(Integer AValue) {
  const Integer step = FZoomMode == pzTwoPages ? 2 : 1;
  AValue = std::clamp(AValue, 0, std::max(PageCount() - 1, 0));
  if (step == 2) AValue -= AValue % 2;
  if (AValue == FPage) return;
  FPage = AValue;
  FScrollY = 0;
  Changed();
}

double TfrPreviewView::Zoom() const { return Scale() * 100; }

void TfrPreviewView::SetZoom(double APercent) {
  FZoom = std::clamp(APercent, 10.0, 1000.0);
  FZoomMode = pzPercent;
  Changed();
}

void TfrPreviewView::SetZoomMode(TfrPreviewZoom AMode) {
  if (AMode == pzPercent) FZoom = Zoom();
  FZoomMode = AMode;
  if (AMode == pzTwoPages) FPage -= FPage % 2;
  Changed();
}

TSize TfrPreviewView::PageSize(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= PageCount()) return {794, 1123};
  const TfrPreparedPage& page = FReport->EMFPages()->Pages(AIndex);
  return {std::max(page.Width, 1), std::max(page.Height, 1)};
}

double TfrPreviewView::Scale() const {
  const TSize size = PageSize(FPage);
  const double w = std::max(ClientWidth() - 2 * kPageGap, 20), h = std::max(ClientHeight() - 2 * kPageGap, 20);
  switch (FZoomMode) {
    case pzPageWidth:
      return std::clamp(w / size.cx, 0.1, 10.0);
    case pzOnePage:
      return std::clamp(std::min(w / size.cx, h / size.cy), 0.1, 10.0);
    case pzTwoPages:
      return std::clamp(std::min((w - kPageGap) / (2.0 * size.cx), h / size.cy), 0.1, 10.0);
    default:
      return FZoom / 100;
  }
}

TPoint TfrPreviewView::PageOrigin() const {
  const double s = Scale();
  const Integer pages = FZoomMode == pzTwoPages ? 2 : 1;
  const Integer width = static_cast<Integer>(std::lround(PageSize(FPage).cx * s)) * pages + kPageGap * (pages - 1);
  const Integer left = std::max(kPageGap, (ClientWidth() - width) / 2);
  return {left - FScrollX, kPageGap - FScrollY};
}

void TfrPreviewView::ClampScroll() {
  const double s = Scale();
  const TSize size = PageSize(FPage);
  const Integer pages = FZoomMode == pzTwoPages ? 2 : 1;
  const Integer width = static_cast<Integer>(std::lround(size.cx * s)) * pages + kPageGap * (pages + 1);
  const Integer height = static_cast<Integer>(std::lround(size.cy * s)) + 2 * kPageGap;
  FScrollX = std::clamp(FScrollX, 0, std::max(0, width - ClientWidth()));
  FScrollY = std::clamp(FScrollY, 0, std::max(0, height - ClientHeight()));
}

void TfrPreviewView::ScrollBy(Integer DX, Integer DY) {
  FScrollX += DX;
  FScrollY += DY;
  Changed();
}

void TfrPreviewView::Changed() {
  ClampScroll();
  Invalidate();
  if (OnChanged) OnChanged(this);
}

void TfrPreviewView::BoundsChanged(bool AFromLayout) {
  inherited::BoundsChanged(AFromLayout);
  ClampScroll();
}

void TfrPreviewView::Paint(TCanvas* ACanvas) {
  ACanvas->Brush()->SetColor(clGray);
  ACanvas->FillRect(0, 0, ClientWidth(), ClientHeight());
  cairo_t* cr = ACanvas->Handle();
  if (!cr || PageCount() == 0) return;
  const auto& L = DrawLibs();
  const double s = Scale();
  TPoint at = PageOrigin();
  const Integer pages = FZoomMode == pzTwoPages ? 2 : 1;
  for (Integer i = FPage; i < std::min(FPage + pages, PageCount()); ++i) {
    const TfrPreparedPage& page = FReport->EMFPages()->Pages(i);
    const TSize size = PageSize(i);
    const double w = size.cx * s, h = size.cy * s;
    L.cairo_save(cr);
    frSetSourceColor(cr, static_cast<TColor>(0x404040));
    L.cairo_rectangle(cr, at.X + 3, at.Y + 3, w, h);
    L.cairo_fill(cr);
    frSetSourceColor(cr, clWhite);
    L.cairo_rectangle(cr, at.X, at.Y, w, h);
    L.cairo_fill_preserve(cr);
    L.cairo_clip(cr);
    L.cairo_translate(cr, at.X, at.Y);
    L.cairo_scale(cr, s, s);
    vp_detail::frDrawPreparedPage(cr, page);
    if (i == FFoundPage && FFoundView >= 0 && FFoundView < static_cast<Integer>(page.Views.size())) {
      const TfrView* v = page.Views[static_cast<std::size_t>(FFoundView)].get();
      // The view found is framed in blue.
      frSetSourceColor(cr, clBlue);
      L.cairo_set_line_width(cr, 3 / s);
      L.cairo_rectangle(cr, v->x - 2 / s, v->y - 2 / s, v->dx + 4 / s, v->dy + 4 / s);
      L.cairo_stroke(cr);
    }
    L.cairo_restore(cr);
    at.X += static_cast<Integer>(std::lround(w)) + kPageGap;
  }
}

bool TfrPreviewView::ScrollKey(Word AKey, TShiftState AShift) {
  const Integer line = 40;
  switch (AKey) {
    case VK_UP: ScrollBy(0, -line); break;
    case VK_DOWN: ScrollBy(0, line); break;
    case VK_LEFT: ScrollBy(-line, 0); break;
    case VK_RIGHT: ScrollBy(line, 0); break;
    case VK_HOME:
      if (AShift.Contains(ssCtrl)) SetPageIndex(0);
      else ScrollBy(0, -FScrollY);
      break;
    case VK_END:
      if (AShift.Contains(ssCtrl)) SetPageIndex(PageCount() - 1);
      else ScrollBy(0, 1 << 20);
      break;
    default:
      return false;
  }
  return true;
}

bool TfrPreviewView::ZoomKey(const TUTF8Char& AChar) {
  if (AChar == "+" || AChar == "=") {
    SetZoom(Zoom() * 1.25);
  } else if (AChar == "-") {
    SetZoom(Zoom() / 1.25);
  } else {
    return false;
  }
  return true;
}

void TfrPreviewView::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  if (AKey && ScrollKey(AKey, AShift)) AKey = 0;
}

void TfrPreviewView::UTF8KeyPress(TUTF8Char& AChar) {
  inherited::UTF8KeyPress(AChar);
  if (ZoomKey(AChar)) AChar.clear();
}

void TfrPreviewView::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  if (CanFocus() && !Focused()) SetFocus();
  if (AButton != mbLeft) return;
  FDragging = true;
  FDragFrom = {X, Y};
}

void TfrPreviewView::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseMove(AShift, X, Y);
  if (!FDragging) return;
  ScrollBy(FDragFrom.X - X, FDragFrom.Y - Y);
  FDragFrom = {X, Y};
}

void TfrPreviewView::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseUp(AButton, AShift, X, Y);
  if (AButton == mbLeft) FDragging = false;
}

bool TfrPreviewView::DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) {
  if (inherited::DoMouseWheel(AShift, AWheelDelta, AMousePos)) return true;
  if (AShift.Contains(ssCtrl)) {
    SetZoom(AWheelDelta > 0 ? Zoom() * 1.25 : Zoom() / 1.25);
    return true;
  }
  const Integer before = FScrollY;
  ScrollBy(0, AWheelDelta > 0 ? -60 : 60);
  if (FScrollY != before) return true;
  // At the top or bottom the wheel turns the page.
  const Integer step = FZoomMode == pzTwoPages ? 2 : 1;
  if (AWheelDelta < 0 && FPage + step < PageCount()) {
    SetPageIndex(FPage + step);
  } else if (AWheelDelta > 0 && FPage > 0) {
    SetPageIndex(FPage - step);
    FScrollY = 1 << 20;
    Changed();
  }
  return true;
}

bool frFindInPages(TfrReport* AReport, const AnsiString& AText, bool ACase, Integer& APage, Integer& AView) {
  if (!AReport || AText.empty()) return false;
  const AnsiString what = ACase ? AText : AnsiLowerCase(AText);
  TfrEMFPages* pages = AReport->EMFPages();
  for (Integer page = std::max(APage, 0), view = std::max(AView, 0); page < pages->Count(); ++page, view = 0) {
    const TfrPreparedPage& p = pages->Pages(page);
    for (; view < static_cast<Integer>(p.Views.size()); ++view) {
      const TfrView* v = p.Views[static_cast<std::size_t>(view)].get();
      if (!v->Visible) continue;
      const AnsiString text = ACase ? v->Memo()->Text() : AnsiLowerCase(v->Memo()->Text());
      if (text.find(what) == AnsiString::npos) continue;
      APage = page;
      AView = view;
      return true;
    }
  }
  return false;
}

bool TfrPreviewView::Find(const AnsiString& AText, bool ACase, bool AFromStart) {
  if (AText.empty() || PageCount() == 0) return false;
  const Integer step = FZoomMode == pzTwoPages ? 2 : 1;
  Integer page = AFromStart ? 0 : FPage, view = 0;
  if (!AFromStart && FFoundPage >= FPage && FFoundPage < FPage + step) {
    page = FFoundPage;
    view = FFoundView + 1;
  }
  if (!frFindInPages(FReport, AText, ACase, page, view)) return false;
  FFoundPage = page;
  FFoundView = view;
  if (page < FPage || page >= FPage + step) FPage = page - page % step;
  const TfrView* v = FReport->EMFPages()->Pages(page).Views[static_cast<std::size_t>(view)].get();
  FScrollY = static_cast<Integer>(v->y * Scale()) - ClientHeight() / 3;
  Changed();
  return true;
}

// --- Dialogs ---

TfrFindForm::TfrFindForm(TComponent* AOwner) : TForm(AOwner) {
  frReadFormText(this, frFormText("find"));
  edFind = frFormPart<TEdit>(this, "edFind");
  cbCase = frFormPart<TCheckBox>(this, "cbCase");
  cbFromStart = frFormPart<TCheckBox>(this, "cbFromStart");
  btnOK = frFormPart<TButton>(this, "btnOK");
  btnCancel = frFormPart<TButton>(this, "btnCancel");
}

TfrPrintForm::TfrPrintForm(TComponent* AOwner) : TForm(AOwner) {
  frReadFormText(this, frFormText("print"));
  cbPrinter = frFormPart<TComboBox>(this, "cbPrinter");
  edPages = frFormPart<TEdit>(this, "edPages");
  edCopies = frFormPart<TEdit>(this, "edCopies");
  btnOK = frFormPart<TButton>(this, "btnOK");
  btnCancel = frFormPart<TButton>(this, "btnCancel");
  cbPrinter->Items()->Assign(Prn()->Printers());
  cbPrinter->SetItemIndex(Prn()->PrinterIndex());
}

// --- The preview form ---

TfrPreviewForm::TfrPreviewForm(TComponent* AOwner) : TForm(AOwner) {
  RegisterClass(TfrPreviewView::StaticClass());
  frReadFormText(this, frFormText("preview"),
                 {{"FirstClick", TNotifyEvent::Of<&TfrPreviewForm::FirstClick>(this)},
                  {"PrevClick", TNotifyEvent::Of<&TfrPreviewForm::PrevClick>(this)},
                  {"NextClick", TNotifyEvent::Of<&TfrPreviewForm::NextClick>(this)},
                  {"LastClick", TNotifyEvent::Of<&TfrPreviewForm::LastClick>(this)},
                  {"ZoomInClick", TNotifyEvent::Of<&TfrPreviewForm::ZoomInClick>(this)},
                  {"ZoomOutClick", TNotifyEvent::Of<&TfrPreviewForm::ZoomOutClick>(this)},
                  {"ZoomChange", TNotifyEvent::Of<&TfrPreviewForm::ZoomChange>(this)},
                  {"FindClick", TNotifyEvent::Of<&TfrPreviewForm::FindClick>(this)},
                  {"PrintClick", TNotifyEvent::Of<&TfrPreviewForm::PrintClick>(this)},
                  {"ExportClick", TNotifyEvent::Of<&TfrPreviewForm::ExportClick>(this)},
                  {"CloseClick", TNotifyEvent::Of<&TfrPreviewForm::CloseClick>(this)},
                  {"PageKeyDown", TKeyEvent::Of<&TfrPreviewForm::PageKeyDown>(this)},
                  {"FormKeyDown", TKeyEvent::Of<&TfrPreviewForm::FormKeyDown>(this)}});
  pnlTools = frFormPart<TPanel>(this, "pnlTools");
  btnFirst = frFormPart<TButton>(this, "btnFirst");
  btnPrev = frFormPart<TButton>(this, "btnPrev");
  edPage = frFormPart<TEdit>(this, "edPage");
  lblPages = frFormPart<TLabel>(this, "lblPages");
  btnNext = frFormPart<TButton>(this, "btnNext");
  btnLast = frFormPart<TButton>(this, "btnLast");
  btnZoomOut = frFormPart<TButton>(this, "btnZoomOut");
  cbZoom = frFormPart<TComboBox>(this, "cbZoom");
  btnZoomIn = frFormPart<TButton>(this, "btnZoomIn");
  btnFind = frFormPart<TButton>(this, "btnFind");
  btnPrint = frFormPart<TButton>(this, "btnPrint");
  btnExport = frFormPart<TButton>(this, "btnExport");
  btnClose = frFormPart<TButton>(this, "btnClose");
  lblStatus = frFormPart<TLabel>(this, "lblStatus");
  View = frFormPart<TfrPreviewView>(this, "View");
  for (const char* item : kZoomItems) cbZoom->Items()->Add(item);
  for (double step : kZoomSteps) cbZoom->Items()->Add(IntToStr(static_cast<Integer>(step)) + "%");
  View->OnChanged = TNotifyEvent::Of<&TfrPreviewForm::ViewChanged>(this);
  SetActiveControl(View);
}

void TfrPreviewForm::Connect(TfrReport* AReport) {
  if (AReport && !AReport->Title.empty()) SetCaption("Preview - " + AReport->Title);
  View->SetReport(AReport);
}

void TfrPreviewForm::ViewChanged(TObject*) {
  const Integer count = View->PageCount();
  edPage->SetText(count ? IntToStr(View->PageIndex() + 1) : AnsiString("0"));
  lblPages->SetCaption("/ " + IntToStr(count));
  FShowingZoom = true;
  cbZoom->SetItemIndex(ZoomItem());
  FShowingZoom = false;
  lblStatus->SetCaption(Format("Page %d of %d, zoom %d%%",
                               {count ? View->PageIndex() + 1 : 0, count, static_cast<Integer>(std::lround(View->Zoom()))}));
}

Integer TfrPreviewForm::ZoomItem() {
  const std::size_t modes = std::size(kZoomItems);
  switch (View->ZoomMode()) {
    case pzPageWidth: return 0;
    case pzOnePage: return 1;
    case pzTwoPages: return 2;
    default: break;
  }
  TStrings* items = cbZoom->Items();
  const Integer percent = static_cast<Integer>(std::lround(View->Zoom()));
  const AnsiString text = IntToStr(percent) + "%";
  Integer item = items->IndexOf(text);
  if (item >= 0) return item;
  if (FOwnZoomItem >= 0 && FOwnZoomItem < items->Count()) items->Delete(FOwnZoomItem);
  item = static_cast<Integer>(modes);
  while (item < items->Count() && StrToIntDef(items->Strings(item).substr(0, items->Strings(item).size() - 1), 0) < percent)
    ++item;
  items->Insert(item, text);
  FOwnZoomItem = item;
  return item;
}

void TfrPreviewForm::FirstClick(TObject*) { View->SetPageIndex(0); }
void TfrPreviewForm::PrevClick(TObject*) { View->SetPageIndex(View->PageIndex() - (View->ZoomMode() == pzTwoPages ? 2 : 1)); }
void TfrPreviewForm::NextClick(TObject*) { View->SetPageIndex(View->PageIndex() + (View->ZoomMode() == pzTwoPages ? 2 : 1)); }
void TfrPreviewForm::LastClick(TObject*) { View->SetPageIndex(View->PageCount() - 1); }

void TfrPreviewForm::ZoomInClick(TObject*) {
  const double zoom = View->Zoom();
  for (double step : kZoomSteps)
    if (step > zoom + 0.5) return View->SetZoom(step);
}

void TfrPreviewForm::ZoomOutClick(TObject*) {
  const double zoom = View->Zoom();
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < zoom - 0.5) return View->SetZoom(*it);
}

void TfrPreviewForm::ZoomChange(TObject*) {
  const Integer i = cbZoom->ItemIndex();
  if (i < 0 || FShowingZoom) return;
  if (i < 3) {
    View->SetZoomMode(i == 0 ? pzPageWidth : i == 1 ? pzOnePage : pzTwoPages);
  } else {
    const AnsiString text = cbZoom->Items()->Strings(i);
    View->SetZoom(StrToIntDef(text.substr(0, text.size() - 1), 100));
  }
  if (View->CanFocus()) View->SetFocus();
}

bool frAskFindText(AnsiString& AText, bool& ACase, bool& AFromStart) {
  auto form = MakeOwned<TfrFindForm>(nullptr);
  form->edFind->SetText(AText);
  form->cbCase->SetChecked(ACase);
  if (form->ShowModal() != mrOK) return false;
  AText = form->edFind->Text();
  ACase = form->cbCase->Checked();
  AFromStart = form->cbFromStart->Checked();
  return true;
}

void TfrPreviewForm::FindText() {
  bool fromStart = false;
  if (!frAskFindText(FFindWhat, FFindCase, fromStart)) return;
  lblStatus->SetCaption(View->Find(FFindWhat, FFindCase, fromStart) ? AnsiString("Found: " + FFindWhat)
                                                                      : AnsiString("Text not found: " + FFindWhat));
}

void TfrPreviewForm::FindNext() {
  if (FFindWhat.empty()) return FindText();
  lblStatus->SetCaption(View->Find(FFindWhat, FFindCase, false) ? AnsiString("Found: " + FFindWhat)
                                                                : AnsiString("Text not found: " + FFindWhat));
}

void TfrPreviewForm::PrintReport() {
  TfrReport* report = View->Report();
  if (!report || View->PageCount() == 0) return;
  auto form = MakeOwned<TfrPrintForm>(nullptr);
  if (form->ShowModal() != mrOK) return;
  const Integer printer = form->cbPrinter->ItemIndex();
  if (printer >= 0 && printer != Prn()->PrinterIndex()) Prn()->SetPrinterIndex(printer);
  report->PrintPreparedReport(Trim(form->edPages->Text()), std::max(1, StrToIntDef(Trim(form->edCopies->Text()), 1)));
}

void TfrPreviewForm::ExportReport() {
  TfrReport* report = View->Report();
  if (!report || View->PageCount() == 0) return;
  auto dialog = MakeOwned<TSaveDialog>(nullptr);
  const std::vector<TfrExportFilterInfo> filters = frSaveFilters(report);
  AnsiString filter;
  for (const TfrExportFilterInfo& f : filters) filter += (filter.empty() ? "" : "|") + f.Description + "|" + f.Extension;
  dialog->Filter = filter;
  dialog->Options.Include(ofOverwritePrompt);
  if (!dialog->Execute() || dialog->FileName.empty()) return;
  AnsiString name = dialog->FileName;
  const TfrExportFilterInfo* chosen = frFindExportFilter(name, filters);
  if (!chosen) {
    // No known extension: the one of the filter chosen.
    const Integer i = std::clamp(dialog->FilterIndex - 1, 0, static_cast<Integer>(filters.size()) - 1);
    chosen = &filters[static_cast<std::size_t>(i)];
    AnsiString ext = chosen->Extension;
    ext = ext.substr(1, ext.find(';') == AnsiString::npos ? AnsiString::npos : ext.find(';') - 1);
    name += ext;
  }
  chosen->Export(report, name);
  lblStatus->SetCaption("Exported to " + name);
}

void TfrPreviewForm::FindClick(TObject*) { FindText(); }
void TfrPreviewForm::PrintClick(TObject*) { PrintReport(); }
void TfrPreviewForm::ExportClick(TObject*) { ExportReport(); }
void TfrPreviewForm::CloseClick(TObject*) { Close(); }

void TfrPreviewForm::PageKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  View->SetPageIndex(StrToIntDef(Trim(edPage->Text()), View->PageIndex() + 1) - 1);
  ViewChanged(View);
  Key = 0;
}

void TfrPreviewForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl);
  if (Key == VK_ESCAPE) {
    Close();
  } else if (Key == VK_NEXT) {
    NextClick(this);
  } else if (Key == VK_PRIOR) {
    PrevClick(this);
  } else if (Key == VK_F3) {
    FindNext();
  } else if (ctrl && Key == 'F') {
    FindText();
  } else if (ctrl && Key == 'P') {
    PrintReport();
  } else if (ctrl && Key == 'E') {
    ExportReport();
  } else if (ActiveControl() == edPage || !View->ScrollKey(Key, Shift)) {
    return;
  }
  Key = 0;
}

void TfrPreviewForm::UTF8KeyPress(TUTF8Char& AChar) {
  inherited::UTF8KeyPress(AChar);
  if (ActiveControl() != edPage && View->ZoomKey(AChar)) AChar.clear();
}

TfrPreviewForm* frPreviewForm() { return GPreviewForm; }

void frShowPreparedReport(TfrReport* AReport) {
  if (!AReport) return;
  // A report with a preview control shows its pages there.
  if (auto* preview = dynamic_cast<TfrPreview*>(AReport->Preview())) {
    preview->Connect(AReport);
    return;
  }
  auto* form = new TfrPreviewForm(nullptr);
  TFreeGuard formGuard(form);
  TfrPreviewForm* const outer = GPreviewForm;
  GPreviewForm = form;
  try {
    form->Connect(AReport);
    form->ShowModal();
  } catch (...) {
    GPreviewForm = outer;
    throw;
  }
  GPreviewForm = outer;
}

void frShowReport(TfrReport* AReport) {
  if (AReport && AReport->PrepareReport()) frShowPreparedReport(AReport);
}

// --- The preview control ---

TfrPreview::TfrPreview(TComponent* AOwner) : TCustomPanel(AOwner), FView(new TfrPreviewView(this)) {
  BevelOuter = bvLowered;
  SetBounds(0, 0, 320, 240);
  FView->SetZoom(100);
  FView->SetAlign(alClient);
  FView->SetParent(this);
}

bool TfrPreview::ExportTo(const AnsiString& AFileName) {
  if (!Report() || AllPages() == 0) return false;
  Report()->ExportTo(AFileName);
  return true;
}

bool frPreviewFind(TfrPreview* APreview) {
  if (!APreview || !APreview->Report() || APreview->AllPages() == 0) return false;
  AnsiString text;
  bool matchCase = false, fromStart = false;
  if (!frAskFindText(text, matchCase, fromStart)) return false;
  return APreview->Find(text, matchCase, fromStart);
}

void frPreviewSaveToFile(TfrPreview* APreview) {
  if (!APreview || !APreview->Report() || APreview->AllPages() == 0) return;
  auto dialog = MakeOwned<TSaveDialog>(nullptr);
  dialog->Filter = "Prepared report (*.frp)|*.frp";
  dialog->DefaultExt = "frp";
  dialog->Options.Include(ofOverwritePrompt);
  if (!dialog->Execute() || dialog->FileName.empty()) return;
  AnsiString name = dialog->FileName;
  if (ExtractFileExt(name).empty()) name += ".frp";
  APreview->Report()->SavePreparedReport(name);
}

void frPreviewLoadFromFile(TfrPreview* APreview) {
  if (!APreview || !APreview->Report()) return;
  auto dialog = MakeOwned<TOpenDialog>(nullptr);
  dialog->Filter = "Prepared report (*.frp)|*.frp|All files|*";
  if (!dialog->Execute() || dialog->FileName.empty()) return;
  APreview->Report()->LoadPreparedReport(dialog->FileName);
  APreview->First();
}
