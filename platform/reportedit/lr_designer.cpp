#include "platform/reportedit/lr_designer.h"

#include <algorithm>
#include <tuple>

#include "platform/app/application.h"
#include "platform/graphics/drawlibs.h"
#include "platform/report/report.h"
#include "platform/reportedit/lr_editors.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/dialogs.h"

VP_IMPLEMENT_CLASS(TfrDesignView)
VP_IMPLEMENT_CLASS(TfrMemoEditorForm)
VP_IMPLEMENT_CLASS(TfrDesignerForm)

namespace {

constexpr Integer kDesignGap = 12;  // grey space around the page
constexpr Integer kHandle = 7;      // the resize square
constexpr Integer kBandLabel = 110;  // the band's name is written left of its views
constexpr TCursor kCursorCross = -3, kCursorSizeNWSE = -8;

TfrDesignerForm* GDesigner = nullptr;


bool IsBand(const TfrView* AView) { return AView->AsBand() != nullptr; }

// A cross band: a strip down the page across the other bands.
bool IsCrossBand(const TfrView* AView) {
  const TfrBandView* band = AView->AsBand();
  return band && band->BandType >= btCrossHeader && band->BandType <= btCrossFooter;
}

bool IsCrossType(TfrBandType AType) { return AType >= btCrossHeader && AType <= btCrossFooter; }

// The height of a cross band's name at the top of its strip.
constexpr Integer kCrossLabel = 14;

// The views whose left side lies inside a cross band (they move with it).
std::vector<TfrView*> CrossViews(TfrPage* APage, const TfrView* ABand) {
  std::vector<TfrView*> views;
  for (Integer i = 0; i < APage->Count(); ++i) {
    TfrView* v = APage->Objects(i);
    if (!IsBand(v) && v->x >= ABand->x && v->x < ABand->x + ABand->dx) views.push_back(v);
  }
  return views;
}

// The views whose top lies inside the band (they move with it).
std::vector<TfrView*> BandViews(TfrPage* APage, const TfrView* ABand) {
  std::vector<TfrView*> views;
  for (Integer i = 0; i < APage->Count(); ++i) {
    TfrView* v = APage->Objects(i);
    if (v != ABand && !IsBand(v) && v->y >= ABand->y && v->y < ABand->y + ABand->dy) views.push_back(v);
  }
  return views;
}

// A name for a new object not yet used in the report's pages: the prefix
// and the first free number.
AnsiString NewName(TfrPage* APage, const AnsiString& APrefix) {
  for (Integer n = 1;; ++n) {
    const AnsiString name = APrefix + IntToStr(n);
    if (!APage->FindObject(name)) return name;
  }
}

}  // namespace

// --- The page area ---

TfrDesignView::TfrDesignView(TComponent* AOwner) : TCustomControl(AOwner) { SetColor(clGray); }

void TfrDesignView::SetPage(TfrPage* APage) {
  FPage = APage;
  FSelected = nullptr;
  FDrag = TDrag::None;
  ScrollTo(0, 0);
  Changed();
}

void TfrDesignView::Select(TfrView* AView) {
  FSelected = AView;
  Changed();
}

void TfrDesignView::Changed() {
  Invalidate();
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TfrDesignView::Modified() {
  FModified = true;
  Changed();
}

TPoint TfrDesignView::PageOrigin() const { return {kDesignGap + kBandLabel - FScrollX, kDesignGap - FScrollY}; }

TSize TfrDesignView::Extent() const {
  if (!FPage) return {0, 0};
  return {kDesignGap + kBandLabel + FPage->Width + kDesignGap, FPage->Height + 2 * kDesignGap};
}

void TfrDesignView::ScrollTo(Integer X, Integer Y) {
  const TSize extent = Extent();
  FScrollX = std::clamp(X, 0, std::max(0, extent.cx - ClientWidth()));
  FScrollY = std::clamp(Y, 0, std::max(0, extent.cy - ClientHeight()));
  Invalidate();
  if (OnScrolled) OnScrolled(this);
}

void TfrDesignView::BoundsChanged(bool AFromLayout) {
  TCustomControl::BoundsChanged(AFromLayout);
  ScrollTo(FScrollX, FScrollY);
}

TRect TfrDesignView::SelectedRect() const {
  if (!FSelected) return {};
  const TPoint o = PageOrigin();
  return {o.X + FSelected->x, o.Y + FSelected->y, o.X + FSelected->x + FSelected->dx,
          o.Y + FSelected->y + FSelected->dy};
}

bool TfrDesignView::OnHandle(Integer X, Integer Y) const {
  if (!FSelected) return false;
  const TRect r = SelectedRect();
  return std::abs(X - r.Right) <= kHandle && std::abs(Y - r.Bottom) <= kHandle;
}

TfrView* TfrDesignView::ViewAt(Integer X, Integer Y) const {
  if (!FPage) return nullptr;
  const TPoint o = PageOrigin();
  const Integer px = X - o.X, py = Y - o.Y;
  auto inside = [&](const TfrView* v) {
    // A line is hit within a few pixels of its box.
    const Integer slack = v->Thin() ? 3 : 0;
    return px >= v->x - slack && px <= v->x + v->dx + slack && py >= v->y - slack && py <= v->y + v->dy + slack;
  };
  for (Integer i = FPage->Count() - 1; i >= 0; --i)
    if (TfrView* v = FPage->Objects(i); !IsBand(v) && inside(v)) return v;
  // A cross band is hit on its name, at the top of its strip.
  for (Integer i = FPage->Count() - 1; i >= 0; --i)
    if (TfrView* v = FPage->Objects(i);
        IsCrossBand(v) && px >= v->x && px < v->x + v->dx && py >= v->y && py < v->y + kCrossLabel)
      return v;
  // A band is also hit on its name, left of the page.
  for (Integer i = FPage->Count() - 1; i >= 0; --i)
    if (TfrView* v = FPage->Objects(i); IsBand(v) && !IsCrossBand(v) && py >= v->y && py < v->y + v->dy &&
                                        px >= -kBandLabel && px <= v->x + v->dx)
      return v;
  for (Integer i = FPage->Count() - 1; i >= 0; --i)
    if (TfrView* v = FPage->Objects(i); IsCrossBand(v) && inside(v)) return v;
  return nullptr;
}

TfrView* TfrDesignView::AddObject(TfrDesignTool ATool, const TRect& ARect) {
  if (!FPage) return nullptr;
  TfrView* view = nullptr;
  TRect r = ARect;
  switch (ATool) {
    case dtMemo: {
      auto* memo = new TfrMemoView(FPage);
      memo->Name = NewName(FPage, "Memo");
      if (r.Right - r.Left < 8) r.Right = r.Left + 120;
      if (r.Bottom - r.Top < 8) r.Bottom = r.Top + 20;
      view = memo;
      break;
    }
    case dtShape: {
      auto* shape = new TfrShapeView(FPage);
      shape->Name = NewName(FPage, "Shape");
      if (r.Right - r.Left < 8) r.Right = r.Left + 60;
      if (r.Bottom - r.Top < 8) r.Bottom = r.Top + 40;
      view = shape;
      break;
    }
    case dtLine: {
      auto* line = new TfrLineView(FPage);
      line->Name = NewName(FPage, "Line");
      if (r.Right - r.Left < 8 && r.Bottom - r.Top < 8) r.Right = r.Left + 100;
      // A line is horizontal or vertical, whichever the drag was more.
      if (r.Right - r.Left >= r.Bottom - r.Top)
        r.Bottom = r.Top;
      else
        r.Right = r.Left;
      view = line;
      break;
    }
    case dtBand: {
      auto* band = new TfrBandView(FPage);
      band->BandType = BandType;
      AnsiString prefix = BandTypeName(BandType);
      if (prefix.rfind("bt", 0) == 0) prefix = prefix.substr(2);
      band->Name = NewName(FPage, prefix);
      if (IsCrossType(BandType)) {
        // Down the whole page, as wide as dragged.
        r.Top = FPage->TopMargin();
        r.Bottom = FPage->BottomMargin();
        if (r.Right - r.Left < 8) r.Right = r.Left + 100;
      } else {
        r.Left = FPage->LeftMargin();
        r.Right = FPage->RightMargin();
        if (r.Bottom - r.Top < 8) r.Bottom = r.Top + 40;
      }
      view = band;
      break;
    }
    default:
      return nullptr;
  }
  view->x = r.Left;
  view->y = r.Top;
  view->dx = r.Right - r.Left;
  view->dy = r.Bottom - r.Top;
  Tool = dtSelect;
  FSelected = view;
  Modified();
  return view;
}

void TfrDesignView::DeleteSelected() {
  if (!FPage || !FSelected) return;
  std::vector<TfrView*> gone{FSelected};
  if (IsBand(FSelected) && !IsCrossBand(FSelected))
    for (TfrView* v : BandViews(FPage, FSelected)) gone.push_back(v);
  for (TfrView* v : gone)
    for (Integer i = 0; i < FPage->Count(); ++i)
      if (FPage->Objects(i) == v) {
        FPage->Delete(i);
        break;
      }
  FSelected = nullptr;
  Modified();
}

void TfrDesignView::MoveSelected(Integer DX, Integer DY) {
  if (!FSelected || (DX == 0 && DY == 0)) return;
  std::vector<TfrView*> moved{FSelected};
  if (IsCrossBand(FSelected)) {
    DY = 0;  // cross bands span the page from top to bottom
    for (TfrView* v : CrossViews(FPage, FSelected)) moved.push_back(v);
  } else if (IsBand(FSelected)) {
    DX = 0;  // bands span the page
    for (TfrView* v : BandViews(FPage, FSelected)) moved.push_back(v);
  }
  for (TfrView* v : moved) {
    v->x += DX;
    v->y += DY;
  }
  Modified();
}

void TfrDesignView::ResizeSelected(Integer DX, Integer DY) {
  if (!FSelected) return;
  const bool line = FSelected->Thin();
  if (!IsBand(FSelected) || IsCrossBand(FSelected)) FSelected->dx = std::max(line ? 0 : 4, FSelected->dx + DX);
  if (!IsCrossBand(FSelected)) FSelected->dy = std::max(line ? 0 : 4, FSelected->dy + DY);
  Modified();
}

void TfrDesignView::Paint(TCanvas* ACanvas) {
  ACanvas->Brush()->SetColor(clGray);
  ACanvas->FillRect(0, 0, ClientWidth(), ClientHeight());
  cairo_t* cr = ACanvas->Handle();
  if (!cr || !FPage) return;
  const auto& L = DrawLibs();
  const TPoint o = PageOrigin();
  L.cairo_save(cr);
  L.cairo_translate(cr, o.X, o.Y);
  // The sheet and its margins.
  frSetSourceColor(cr, clWhite);
  L.cairo_rectangle(cr, 0, 0, FPage->Width, FPage->Height);
  L.cairo_fill(cr);
  frSetSourceColor(cr, clSilver);
  L.cairo_set_line_width(cr, 1);
  L.cairo_rectangle(cr, FPage->LeftMargin() + 0.5, FPage->TopMargin() + 0.5,
                    FPage->RightMargin() - FPage->LeftMargin() - 1, FPage->BottomMargin() - FPage->TopMargin() - 1);
  L.cairo_stroke(cr);
  // Bands first, with their names left of the sheet.
  for (Integer i = 0; i < FPage->Count(); ++i) {
    const TfrBandView* band = FPage->Objects(i)->AsBand();
    if (!band || IsCrossBand(band)) continue;
    frSetSourceColor(cr, static_cast<TColor>(0xF4EEE8));
    L.cairo_rectangle(cr, band->x, band->y, band->dx, band->dy);
    L.cairo_fill(cr);
    frSetSourceColor(cr, static_cast<TColor>(0xB0A090));
    L.cairo_rectangle(cr, band->x + 0.5, band->y + 0.5, band->dx - 1, band->dy - 1);
    L.cairo_stroke(cr);
  }
  // Cross bands over them, dashed, their names on top.
  for (Integer i = 0; i < FPage->Count(); ++i) {
    const TfrView* band = FPage->Objects(i);
    if (!IsCrossBand(band)) continue;
    const double dash[2] = {4, 2};
    frSetSourceColor(cr, static_cast<TColor>(0x70A070));
    L.cairo_set_dash(cr, dash, 2, 0);
    L.cairo_rectangle(cr, band->x + 0.5, band->y + 0.5, band->dx - 1, band->dy - 1);
    L.cairo_stroke(cr);
    L.cairo_set_dash(cr, nullptr, 0, 0);
    L.cairo_rectangle(cr, band->x, band->y, band->dx, kCrossLabel);
    L.cairo_fill(cr);
  }
  for (Integer i = 0; i < FPage->Count(); ++i) {
    const TfrView* v = FPage->Objects(i);
    if (IsBand(v)) continue;
    vp_detail::frDrawView(cr, v);
    // A view without a frame shows its box dotted.
    if (v->Frames.Bits() == 0 && !v->Outlined()) {
      const double dash[2] = {2, 2};
      frSetSourceColor(cr, clGray);
      L.cairo_set_line_width(cr, 1);
      L.cairo_set_dash(cr, dash, 2, 0);
      L.cairo_rectangle(cr, v->x + 0.5, v->y + 0.5, v->dx - 1, v->dy - 1);
      L.cairo_stroke(cr);
      L.cairo_set_dash(cr, nullptr, 0, 0);
    }
  }
  L.cairo_restore(cr);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetSize(8);
  ACanvas->Font()->SetColor(clWhite);
  for (Integer i = 0; i < FPage->Count(); ++i)
    if (const TfrBandView* band = FPage->Objects(i)->AsBand()) {
      AnsiString name = BandTypeName(band->BandType);
      if (name.rfind("bt", 0) == 0) name = name.substr(2);
      if (IsCrossBand(band))
        ACanvas->TextOut(o.X + band->x + 2, o.Y + band->y + 1, name);
      else
        ACanvas->TextOut(o.X - kBandLabel, o.Y + band->y + 2, name);
    }
  ACanvas->Brush()->SetStyle(bsSolid);
  if (FSelected) {
    const TRect r = SelectedRect();
    ACanvas->Brush()->SetColor(clBlue);
    ACanvas->FrameRect({r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
    for (const TPoint& p : {TPoint{r.Left, r.Top}, TPoint{r.Right, r.Top}, TPoint{r.Left, r.Bottom}})
      ACanvas->FillRect(p.X - 2, p.Y - 2, p.X + 3, p.Y + 3);
    ACanvas->Brush()->SetColor(clBlack);
    ACanvas->FillRect(r.Right - 3, r.Bottom - 3, r.Right + 4, r.Bottom + 4);
  }
}

bool TfrDesignView::DesignKey(Word AKey, TShiftState AShift) {
  const bool resize = AShift.Contains(ssShift);
  auto step = [&](Integer DX, Integer DY) { resize ? ResizeSelected(DX, DY) : MoveSelected(DX, DY); };
  switch (AKey) {
    case VK_LEFT: step(-1, 0); break;
    case VK_RIGHT: step(1, 0); break;
    case VK_UP: step(0, -1); break;
    case VK_DOWN: step(0, 1); break;
    case VK_DELETE: DeleteSelected(); break;
    case VK_ESCAPE:
      if (Tool == dtSelect && !FSelected) return false;
      Tool = dtSelect;
      Select(nullptr);
      break;
    default:
      return false;
  }
  return true;
}

void TfrDesignView::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  if (AKey && DesignKey(AKey, AShift)) AKey = 0;
}

void TfrDesignView::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  if (CanFocus() && !Focused()) SetFocus();
  if (AButton != mbLeft || !FPage) return;
  FDragFrom = FDragStart = {X, Y};
  if (Tool != dtSelect) {
    FCreateTool = Tool;
    FDrag = TDrag::Create;
    return;
  }
  if (OnHandle(X, Y)) {
    FDrag = TDrag::Resize;
    return;
  }
  TfrView* hit = ViewAt(X, Y);
  if (hit != FSelected) Select(hit);
  FDrag = hit ? TDrag::Move : TDrag::None;
}

void TfrDesignView::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseMove(AShift, X, Y);
  if (FDrag == TDrag::None) {
    SetCursor(Tool != dtSelect ? kCursorCross : OnHandle(X, Y) ? kCursorSizeNWSE : crDefault);
    return;
  }
  const Integer dx = X - FDragFrom.X, dy = Y - FDragFrom.Y;
  if (FDrag == TDrag::Move) {
    MoveSelected(dx, dy);
  } else if (FDrag == TDrag::Resize) {
    ResizeSelected(dx, dy);
  } else {
    return;  // the new object's box is taken at the button's release
  }
  FDragFrom = {X, Y};
}

void TfrDesignView::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseUp(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  const TDrag drag = FDrag;
  FDrag = TDrag::None;
  if (drag == TDrag::Create) {
    const TPoint o = PageOrigin();
    const TRect r{std::min(FDragStart.X, X) - o.X, std::min(FDragStart.Y, Y) - o.Y, std::max(FDragStart.X, X) - o.X,
                  std::max(FDragStart.Y, Y) - o.Y};
    AddObject(FCreateTool, r);
  }
}

void TfrDesignView::DblClick() {
  inherited::DblClick();
  FDrag = TDrag::None;
  if (FSelected && !IsBand(FSelected) && OnEditText) OnEditText(this);
}

bool TfrDesignView::DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) {
  if (inherited::DoMouseWheel(AShift, AWheelDelta, AMousePos)) return true;
  const Integer step = AWheelDelta > 0 ? -60 : 60;
  if (AShift.Contains(ssShift))
    ScrollTo(FScrollX + step, FScrollY);
  else
    ScrollTo(FScrollX, FScrollY + step);
  return true;
}

// --- The memo dialog ---

TfrMemoEditorForm::TfrMemoEditorForm(TComponent* AOwner) : TForm(AOwner) {
  frReadFormText(this, frFormText("memo_editor"),
                 {{"FormKeyDown", TKeyEvent::Of<&TfrMemoEditorForm::FormKeyDown>(this)}});
  Memo1 = frFormPart<TMemo>(this, "Memo1");
  btnOK = frFormPart<TButton>(this, "btnOK");
  btnCancel = frFormPart<TButton>(this, "btnCancel");
}

void TfrMemoEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key != VK_RETURN || !Shift.Contains(ssCtrl)) return;
  Key = 0;
  SetModalResult(mrOK);
}

// --- The designer form ---

TfrDesignerForm::TfrDesignerForm(TComponent* AOwner) : TForm(AOwner) {
  RegisterClasses({TfrDesignView::StaticClass(), TCheckBox::StaticClass(), TScrollBar::StaticClass()});
  frReadFormText(this, frFormText("designer"),
                 {{"OpenClick", TNotifyEvent::Of<&TfrDesignerForm::OpenClick>(this)},
                  {"SaveClick", TNotifyEvent::Of<&TfrDesignerForm::SaveClick>(this)},
                  {"PageChange", TNotifyEvent::Of<&TfrDesignerForm::PageChange>(this)},
                  {"ToolClick", TNotifyEvent::Of<&TfrDesignerForm::ToolClick>(this)},
                  {"DeleteClick", TNotifyEvent::Of<&TfrDesignerForm::DeleteClick>(this)},
                  {"TextClick", TNotifyEvent::Of<&TfrDesignerForm::TextClick>(this)},
                  {"FontClick", TNotifyEvent::Of<&TfrDesignerForm::FontClick>(this)},
                  {"FillClick", TNotifyEvent::Of<&TfrDesignerForm::FillClick>(this)},
                  {"FrameColorClick", TNotifyEvent::Of<&TfrDesignerForm::FrameColorClick>(this)},
                  {"FrameClick", TNotifyEvent::Of<&TfrDesignerForm::FrameClick>(this)},
                  {"CloseClick", TNotifyEvent::Of<&TfrDesignerForm::CloseClick>(this)},
                  {"ScrollBarChange", TNotifyEvent::Of<&TfrDesignerForm::ScrollBarChange>(this)},
                  {"FormKeyDown", TKeyEvent::Of<&TfrDesignerForm::FormKeyDown>(this)}});
  pnlTools = frFormPart<TPanel>(this, "pnlTools");
  btnOpen = frFormPart<TButton>(this, "btnOpen");
  btnSave = frFormPart<TButton>(this, "btnSave");
  cbPage = frFormPart<TComboBox>(this, "cbPage");
  btnSelect = frFormPart<TButton>(this, "btnSelect");
  btnMemo = frFormPart<TButton>(this, "btnMemo");
  btnShape = frFormPart<TButton>(this, "btnShape");
  btnLine = frFormPart<TButton>(this, "btnLine");
  cbBand = frFormPart<TComboBox>(this, "cbBand");
  btnBand = frFormPart<TButton>(this, "btnBand");
  btnDelete = frFormPart<TButton>(this, "btnDelete");
  btnText = frFormPart<TButton>(this, "btnText");
  btnFont = frFormPart<TButton>(this, "btnFont");
  btnFill = frFormPart<TButton>(this, "btnFill");
  btnFrameColor = frFormPart<TButton>(this, "btnFrameColor");
  cbFrameLeft = frFormPart<TCheckBox>(this, "cbFrameLeft");
  cbFrameTop = frFormPart<TCheckBox>(this, "cbFrameTop");
  cbFrameRight = frFormPart<TCheckBox>(this, "cbFrameRight");
  cbFrameBottom = frFormPart<TCheckBox>(this, "cbFrameBottom");
  btnClose = frFormPart<TButton>(this, "btnClose");
  lblStatus = frFormPart<TLabel>(this, "lblStatus");
  sbHorz = frFormPart<TScrollBar>(this, "sbHorz");
  sbVert = frFormPart<TScrollBar>(this, "sbVert");
  View = frFormPart<TfrDesignView>(this, "View");
  // Every band type but btNone.
  for (Integer t = btReportTitle; t <= btChild; ++t) {
    AnsiString name = BandTypeName(static_cast<TfrBandType>(t));
    cbBand->Items()->AddObject(name.substr(2), reinterpret_cast<TObject*>(static_cast<PtrInt>(t)));
  }
  cbBand->SetItemIndex(btMasterData);
  frInitBarcodeEditors();
  View->OnSelectionChanged = TNotifyEvent::Of<&TfrDesignerForm::SelectionChanged>(this);
  View->OnEditText = TNotifyEvent::Of<&TfrDesignerForm::EditTextEvent>(this);
  View->OnScrolled = TNotifyEvent::Of<&TfrDesignerForm::ViewScrolled>(this);
  ViewScrolled(View);
  SetActiveControl(View);
}

// The bars show the part of the page the area shows.
void TfrDesignerForm::ViewScrolled(TObject*) {
  if (FUpdating || !sbHorz || !sbVert) return;
  FUpdating = true;
  const TSize extent = View->Extent();
  for (auto [bar, size, client, position] :
       {std::tuple{sbHorz, extent.cx, View->ClientWidth(), View->ScrollX()},
        std::tuple{sbVert, extent.cy, View->ClientHeight(), View->ScrollY()}}) {
    const Integer page = std::max(1, client);
    bar->SetPageSize(0);
    bar->SetParams(0, 0, std::max(size, page) - 1);
    bar->SetPageSize(page);
    bar->SetPosition(position);
    bar->SmallChange = 20;
    bar->LargeChange = std::max(1, page - 20);
  }
  FUpdating = false;
}

void TfrDesignerForm::ScrollBarChange(TObject*) {
  if (!FUpdating) View->ScrollTo(sbHorz->Position(), sbVert->Position());
}

void TfrDesignerForm::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FReport) {
    FReport = nullptr;
    if (View) View->SetPage(nullptr);
  }
}

void TfrDesignerForm::FillPages() {
  FUpdating = true;
  cbPage->Items()->Clear();
  const Integer count = FReport ? FReport->Pages()->Count() : 0;
  for (Integer i = 0; i < count; ++i) cbPage->Items()->Add("Page " + IntToStr(i + 1));
  cbPage->SetItemIndex(count ? 0 : -1);
  FUpdating = false;
  View->SetPage(count ? FReport->Pages()->Pages(0) : nullptr);
}

void TfrDesignerForm::Connect(TfrReport* AReport) {
  if (FReport) FReport->RemoveFreeNotification(this);
  FReport = AReport;
  if (FReport) {
    FReport->FreeNotification(this);
    if (FReport->Pages()->Count() == 0) FReport->Pages()->Add();
  }
  SetCaption(FReport && !FReport->FileName.empty() ? "Report designer - " + FReport->FileName
                                                   : AnsiString("Report designer"));
  FillPages();
  View->ClearModified();
}

void TfrDesignerForm::SelectionChanged(TObject*) {
  TfrView* v = View->Selected();
  FUpdating = true;
  for (auto [box, border] : {std::pair{cbFrameLeft, frbLeft}, std::pair{cbFrameTop, frbTop},
                             std::pair{cbFrameRight, frbRight}, std::pair{cbFrameBottom, frbBottom}}) {
    box->SetChecked(v && v->Frames.Contains(border));
    box->SetEnabled(v != nullptr);
  }
  FUpdating = false;
  const bool memo = v && v->TextFont();
  btnText->SetEnabled(memo);
  btnFont->SetEnabled(memo);
  btnFill->SetEnabled(v != nullptr);
  btnFrameColor->SetEnabled(v != nullptr);
  btnDelete->SetEnabled(v != nullptr);
  if (!v) {
    lblStatus->SetCaption(View->Tool == dtSelect ? AnsiString() : AnsiString("Click on the page to place the object"));
    return;
  }
  lblStatus->SetCaption(Format("%s (%s): %d, %d, %d x %d",
                               {v->Name, AnsiString(v->ClassName()), v->x, v->y, v->dx, v->dy}));
}

// A memo's text in the memo dialog; an add-in object (a barcode) in its
// own editor.
void TfrDesignerForm::EditTextEvent(TObject*) {
  TfrView* v = View->Selected();
  if (!v) return;
  if (TfrObjEditorForm* editor = frAddInEditor(v->ClassType())) {
    editor->ShowEditor(v);
    View->Modified();
    return;
  }
  EditText();
}

void TfrDesignerForm::EditText() {
  TfrView* v = View->Selected();
  if (!v || !v->TextFont()) return;
  auto form = MakeOwned<TfrMemoEditorForm>(nullptr);
  form->Memo1->Lines()->Assign(v->Memo());
  if (form->ShowModal() != mrOK) return;
  v->Memo()->Assign(form->Memo1->Lines());
  View->Modified();
}

void TfrDesignerForm::EditFont() {
  TfrView* v = View->Selected();
  TfrFont* text = v ? v->TextFont() : nullptr;
  if (!text) return;
  auto dialog = MakeOwned<TFontDialog>(nullptr);
  TFont* font = dialog->Font();
  font->SetName(text->Name);
  font->SetSize(text->Size);
  font->SetColor(text->Color);
  TFontStyles style;
  if (text->Bold) style.Include(fsBold);
  if (text->Italic) style.Include(fsItalic);
  if (text->Underline) style.Include(fsUnderline);
  font->SetStyle(style);
  if (!dialog->Execute()) return;
  text->Name = font->Name();
  text->Size = font->Size();
  text->Color = font->Color();
  text->Bold = font->Style().Contains(fsBold);
  text->Italic = font->Style().Contains(fsItalic);
  text->Underline = font->Style().Contains(fsUnderline);
  View->Modified();
}

void TfrDesignerForm::EditFill() {
  TfrView* v = View->Selected();
  if (!v) return;
  auto dialog = MakeOwned<TColorDialog>(nullptr);
  dialog->Color = v->FillColor == clNone ? clWhite : v->FillColor;
  if (!dialog->Execute()) return;
  v->FillColor = dialog->Color;
  View->Modified();
}

void TfrDesignerForm::EditFrameColor() {
  TfrView* v = View->Selected();
  if (!v) return;
  auto dialog = MakeOwned<TColorDialog>(nullptr);
  dialog->Color = v->FrameColor;
  if (!dialog->Execute()) return;
  v->FrameColor = dialog->Color;
  View->Modified();
}

void TfrDesignerForm::SaveReport() {
  if (!FReport) return;
  AnsiString name = FReport->FileName;
  if (name.empty()) {
    auto dialog = MakeOwned<TSaveDialog>(nullptr);
    dialog->Filter = "Report file (*.lrf)|*.lrf";
    dialog->DefaultExt = "lrf";
    dialog->Options.Include(ofOverwritePrompt);
    if (!dialog->Execute() || dialog->FileName.empty()) return;
    name = dialog->FileName;
    if (ExtractFileExt(name).empty()) name += ".lrf";
  }
  try {
    FReport->SaveToFile(name);
  } catch (RaisedException& e) {
    DialogProvider().ShowMessage(e.Object()->Message());
    return;
  }
  FReport->FileName = name;
  View->ClearModified();
  SetCaption("Report designer - " + name);
  lblStatus->SetCaption("Saved to " + name);
}

void TfrDesignerForm::OpenReport() {
  if (!FReport) return;
  auto dialog = MakeOwned<TOpenDialog>(nullptr);
  dialog->Filter = "Report file (*.lrf)|*.lrf|All files|*";
  if (!dialog->Execute() || dialog->FileName.empty()) return;
  // A file that cannot be read leaves the report as it was: it is read
  // on its own first.
  try {
    MakeOwned<TfrReport>(nullptr)->LoadFromFile(dialog->FileName);
  } catch (RaisedException& e) {
    DialogProvider().ShowMessage(e.Object()->Message());
    return;
  }
  View->SetPage(nullptr);
  FReport->LoadFromFile(dialog->FileName);
  FReport->FileName = dialog->FileName;
  Connect(FReport);
}

void TfrDesignerForm::OpenClick(TObject*) { OpenReport(); }
void TfrDesignerForm::SaveClick(TObject*) { SaveReport(); }

void TfrDesignerForm::PageChange(TObject*) {
  if (FUpdating || !FReport) return;
  const Integer i = cbPage->ItemIndex();
  View->SetPage(i >= 0 && i < FReport->Pages()->Count() ? FReport->Pages()->Pages(i) : nullptr);
}

void TfrDesignerForm::ToolClick(TObject* Sender) {
  View->Tool = Sender == btnMemo ? dtMemo : Sender == btnShape ? dtShape : Sender == btnLine ? dtLine
               : Sender == btnBand ? dtBand : dtSelect;
  if (View->Tool == dtBand) {
    const Integer i = cbBand->ItemIndex();
    if (i >= 0)
      View->BandType = static_cast<TfrBandType>(reinterpret_cast<PtrInt>(cbBand->Items()->Objects(i)));
  }
  if (View->Tool != dtSelect) View->Select(nullptr);
  SelectionChanged(View);
  if (View->CanFocus()) View->SetFocus();
}

void TfrDesignerForm::DeleteClick(TObject*) { View->DeleteSelected(); }
void TfrDesignerForm::TextClick(TObject*) { EditText(); }
void TfrDesignerForm::FontClick(TObject*) { EditFont(); }
void TfrDesignerForm::FillClick(TObject*) { EditFill(); }
void TfrDesignerForm::FrameColorClick(TObject*) { EditFrameColor(); }

void TfrDesignerForm::FrameClick(TObject*) {
  TfrView* v = View->Selected();
  if (FUpdating || !v) return;
  TfrFrameBorders frames;
  if (cbFrameLeft->Checked()) frames.Include(frbLeft);
  if (cbFrameTop->Checked()) frames.Include(frbTop);
  if (cbFrameRight->Checked()) frames.Include(frbRight);
  if (cbFrameBottom->Checked()) frames.Include(frbBottom);
  v->Frames = frames;
  View->Modified();
}

void TfrDesignerForm::CloseClick(TObject*) { Close(); }

bool TfrDesignerForm::CloseQuery() {
  if (FReport && View->IsModified()) {
    const AnsiString name = FReport->FileName.empty() ? AnsiString("the report") : ExtractFileName(FReport->FileName);
    switch (Application->MessageBox("Save changes to " + name + "?", "Report designer",
                                    MB_YESNOCANCEL | MB_ICONQUESTION)) {
      case IDYES:
        SaveReport();
        if (View->IsModified()) return false;  // not saved
        break;
      case IDCANCEL: return false;
      default: View->ClearModified(); break;
    }
  }
  return inherited::CloseQuery();
}

void TfrDesignerForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl);
  if (ctrl && Key == 'S') {
    SaveReport();
  } else if (ctrl && Key == 'O') {
    OpenReport();
  } else if (dynamic_cast<TCustomComboBox*>(ActiveControl()) || !View->DesignKey(Key, Shift)) {
    return;
  }
  Key = 0;
}

namespace {
// Forgets the designer form when it goes (with the application).
class TDesignerWatch : public TComponent {
  VP_CLASS(TDesignerWatch, TComponent)
 public:
  using TComponent::TComponent;
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    inherited::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == GDesigner) GDesigner = nullptr;
  }
};
}  // namespace

VP_IMPLEMENT_CLASS(TDesignerWatch)

void frPrepareDesigner() {
  if (GDesigner) return;
  static TDesignerWatch* watch = nullptr;
  if (!watch) {
    watch = new TDesignerWatch(nullptr);
    watch->SetOwnedElsewhere(true);
  }
  GDesigner = new TfrDesignerForm(Application);
  GDesigner->FreeNotification(watch);
}

TfrDesignerForm* frDesignerForm() { return GDesigner; }

void frDesignReport(TfrReport* AReport) {
  if (!AReport) return;
  frPrepareDesigner();
  TfrDesignerForm* form = GDesigner;
  // One report at a time: the designer showing keeps its own.
  if (form->Visible()) RaiseNew<EInvalidOperation>("The report designer is open already");
  form->Connect(AReport);
  try {
    form->ShowModal();
  } catch (...) {
    if (GDesigner == form) form->Connect(nullptr);
    throw;
  }
  if (GDesigner == form) form->Connect(nullptr);
}

void frEditPreparedReport(TfrReport* AReport, Integer APageIndex) {
  if (!AReport || APageIndex < 0 || APageIndex >= AReport->EMFPages()->Count()) return;
  if (vp_detail::frPreparing()) RaiseNew<EfrError>("The prepared pages cannot change while a report is prepared");
  // The prepared page's views go onto a design page of a report of its
  // own; what the designer leaves there becomes the prepared page.
  auto sheet = MakeOwned<TfrReport>(nullptr);
  sheet->Pages()->Add();
  TfrPage* page = sheet->Pages()->Pages(0);
  {
    const TfrPreparedPage& prepared = AReport->EMFPages()->Pages(APageIndex);
    page->Width = prepared.Width;
    page->Height = prepared.Height;
    page->Orientation = prepared.Orientation;
    for (const auto& v : prepared.Views)
      page->Add(v->CreateCopy());
  }
  frDesignReport(sheet.get());
  if (APageIndex >= AReport->EMFPages()->Count()) return;
  TfrPreparedPage& prepared = AReport->EMFPages()->Pages(APageIndex);
  prepared.Views.clear();
  for (Integer i = 0; i < page->Count(); ++i)
    prepared.Views.emplace_back(page->Objects(i)->CreateCopy(), [](TfrView* AView) { AView->Free(); });
}
