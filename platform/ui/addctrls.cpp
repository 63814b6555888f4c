#include "platform/ui/addctrls.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/app/application.h"
#include "platform/rtl/maskutils.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

VP_IMPLEMENT_CLASS(TBitBtn)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomSpeedButton)
VP_IMPLEMENT_CLASS(TSpeedButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TStaticText)
VP_IMPLEMENT_CLASS_PUBLISHED(TShape)
VP_IMPLEMENT_CLASS_PUBLISHED(TBevel)
VP_IMPLEMENT_CLASS_PUBLISHED(TBoundLabel)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomLabeledEdit)
VP_IMPLEMENT_CLASS(TLabeledEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomSplitter)
VP_IMPLEMENT_CLASS(TSplitter)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomMaskEdit)
VP_IMPLEMENT_CLASS(TMaskEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomCheckListBox)
VP_IMPLEMENT_CLASS(TCheckListBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TScrollBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TApplicationProperties)
VP_IMPLEMENT_CLASS_PUBLISHED(TPairSplitterSide)
VP_IMPLEMENT_CLASS_PUBLISHED(TPairSplitter)
VP_IMPLEMENT_CLASS_PUBLISHED(TColorBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TColorListBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomTrayIcon)
VP_IMPLEMENT_CLASS(TTrayIcon)
VP_IMPLEMENT_CLASS(EDBEditError)

// --- Glyphs ---------------------------------------------------------------------------------------

// --- TCustomSpeedButton ------------------------------------------------------------------------------

void TCustomSpeedButton::Publish(TPublisher& P) {
  P.UnitName("Buttons");
  P.Field("AllowAllUp", &TCustomSpeedButton::AllowAllUp).Default(false);
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Property("Down", &TCustomSpeedButton::Down, &TCustomSpeedButton::SetDown).Default(false);
  P.Field("Flat", &TCustomSpeedButton::Flat).Default(false);
  P.Property("Glyph", &TCustomSpeedButton::Glyph, &TCustomSpeedButton::SetGlyph);
  P.Field("GroupIndex", &TCustomSpeedButton::GroupIndex).Default(0);
  P.Field("ImageIndex", &TCustomSpeedButton::ImageIndex).Default(-1);
  P.Field("Images", &TCustomSpeedButton::Images);
  P.Field("Layout", &TCustomSpeedButton::Layout).Default(blGlyphLeft);
  P.Field("Margin", &TCustomSpeedButton::Margin).Default(-1);
  P.Field("NumGlyphs", &TCustomSpeedButton::NumGlyphs).Default(1);
  P.Field("ShowCaption", &TCustomSpeedButton::ShowCaption).Default(true);
  P.Field("Spacing", &TCustomSpeedButton::Spacing).Default(4);
  P.Field("Transparent", &TCustomSpeedButton::Transparent).Default(true);
}

TCustomSpeedButton::TCustomSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(new TBitmap()) {
  SetBounds(0, 0, 23, 22);
}

TCustomSpeedButton::~TCustomSpeedButton() { FGlyph->Free(); }

void TCustomSpeedButton::SetGlyph(TBitmap* AValue) {
  if (AValue)
    FGlyph->Assign(AValue);
  else
    FGlyph->Clear();
  Invalidate();
}

void TCustomSpeedButton::SetDown(bool AValue) {
  if (GroupIndex == 0) AValue = false;
  if (AValue == FDown) return;
  if (!AValue && !AllowAllUp) {
    // The last one down of its group stays down.
    bool other = false;
    if (TWinControl* parent = Parent())
      for (Integer i = 0; i < parent->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TCustomSpeedButton*>(parent->Controls(i)))
          if (b != this && b->GroupIndex == GroupIndex && b->FDown) other = true;
    if (!other) return;
  }
  FDown = AValue;
  if (FDown)
    if (TWinControl* parent = Parent())
      for (Integer i = 0; i < parent->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TCustomSpeedButton*>(parent->Controls(i)))
          if (b != this && b->GroupIndex == GroupIndex && b->FDown) {
            b->FDown = false;
            b->Invalidate();
          }
  Invalidate();
}

void TCustomSpeedButton::Click() {
  if (GroupIndex != 0) {
    if (!FDown)
      SetDown(true);
    else if (AllowAllUp)
      SetDown(false);
  }
  TGraphicControl::Click();
}

void TCustomSpeedButton::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (AButton == mbLeft) {
    FPressed = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(AButton, AShift, X, Y);
}

void TCustomSpeedButton::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (FPressed) {
    FPressed = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(AButton, AShift, X, Y);
}

void TCustomSpeedButton::Notification(TComponent* AComponent, TOperation AOperation) {
  TGraphicControl::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == Images) Images = nullptr;
}

void TCustomSpeedButton::Paint(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  const bool down = FDown || FPressed;
  if (!Flat || down) {
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(down ? clBtnShadow : clBtnFace);
    if (!Transparent || down) ACanvas->FillRect(r);
    DrawBevel(ACanvas, r, !down);
  }
  ACanvas->Font()->Assign(Font());
  DrawButtonContent(ACanvas, r, FGlyph, NumGlyphs, Images, ImageIndex, Layout, Margin, Spacing,
                    ShowCaption ? Caption() : AnsiString(), IsEnabled(), Font()->Color(), down ? 1 : 0);
}

// --- TStaticText ------------------------------------------------------------------------------------

void TStaticText::Publish(TPublisher& P) {
  P.UnitName("StdCtrls");
  P.Field("Alignment", &TStaticText::Alignment).Default(taLeftJustify);
  P.Field("BorderStyle", &TStaticText::BorderStyle).Default(sbsNone);
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Field("FocusControl", &TStaticText::FocusControl);
  P.Field("ShowAccelChar", &TStaticText::ShowAccelChar).Default(true);
  P.Field("Transparent", &TStaticText::Transparent).Default(true);
}

TStaticText::TStaticText(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(false);
  SetBounds(0, 0, 65, 17);
}

void TStaticText::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomControl::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FocusControl) FocusControl = nullptr;
}

void TStaticText::Paint(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  if (BorderStyle == sbsSingle) {
    ACanvas->Brush()->SetColor(SYS_COLOR_BASE + 0x06);
    ACanvas->FrameRect(r);
  } else if (BorderStyle == sbsSunken) {
    DrawBevel(ACanvas, r, false);
  }
  const AnsiString text = ShowAccelChar ? AcceleratorOf(Caption()).Shown : Caption();
  ACanvas->Font()->Assign(Font());
  ACanvas->Brush()->SetStyle(bsClear);
  const Integer w = ACanvas->TextWidth(text), border = BorderStyle == sbsNone ? 0 : 2;
  const Integer x = Alignment == taLeftJustify ? border
                    : Alignment == taRightJustify ? r.Right - w - border
                                                  : (r.Right - w) / 2;
  if (ShowAccelChar)
    DrawAcceleratorText(ACanvas, r, x, border, Caption());
  else
    ACanvas->TextRect(r, x, border, text);
  TCustomControl::Paint(ACanvas);
}

bool TStaticText::AcceleratorTyped(const TUTF8Char& AChar) {
  return ShowAccelChar && FocusForAccelerator(Caption(), FocusControl, AChar);
}

// --- TShape --------------------------------------------------------------------------------------

void TShape::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Property("Brush", &TShape::Brush, &TShape::SetBrush);
  P.Property("Pen", &TShape::Pen, &TShape::SetPen);
  P.Property("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
}

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner), FBrush(new TBrush()), FPen(new TPen()) {
  SetBounds(0, 0, 65, 65);
  FBrush->OnChange = TNotifyEvent::Of<&TShape::StyleChanged>(this);
  FPen->OnChange = TNotifyEvent::Of<&TShape::StyleChanged>(this);
}

TShape::~TShape() {
  FBrush->Free();
  FPen->Free();
}

void TShape::SetShape(TShapeType AValue) {
  if (FShape == AValue) return;
  FShape = AValue;
  Invalidate();
}

void TShape::Paint(TCanvas* ACanvas) {
  ACanvas->Pen()->Assign(FPen);
  ACanvas->Brush()->Assign(FBrush);
  const Integer pw = FPen->Width();
  Integer x = pw / 2, y = pw / 2, w = Width() - pw + 1, h = Height() - pw + 1;
  if (FPen->Width() == 0) --w, --h;
  const bool square = FShape == stSquare || FShape == stRoundSquare || FShape == stCircle ||
                      FShape == stSquaredDiamond;
  if (square) {
    const Integer side = std::min(w, h);
    x += (w - side) / 2, y += (h - side) / 2;
    w = h = side;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare:
      ACanvas->Rectangle(x, y, x + w, y + h);
      break;
    case stRoundRect:
    case stRoundSquare: {
      const Integer radius = std::min(w, h) / 4;
      ACanvas->RoundRect(x, y, x + w, y + h, radius, radius);
      break;
    }
    case stEllipse:
    case stCircle:
      ACanvas->Ellipse(x, y, x + w, y + h);
      break;
    case stSquaredDiamond:
    case stDiamond:
      ACanvas->Polygon({{x + w / 2, y}, {x + w - 1, y + h / 2}, {x + w / 2, y + h - 1}, {x, y + h / 2}});
      break;
    case stTriangle:
      ACanvas->Polygon({{x + w / 2, y}, {x + w - 1, y + h - 1}, {x, y + h - 1}});
      break;
    case stTriangleDown:
      ACanvas->Polygon({{x, y}, {x + w - 1, y}, {x + w / 2, y + h - 1}});
      break;
    case stTriangleLeft:
      ACanvas->Polygon({{x + w - 1, y}, {x + w - 1, y + h - 1}, {x, y + h / 2}});
      break;
    case stTriangleRight:
      ACanvas->Polygon({{x, y}, {x + w - 1, y + h / 2}, {x, y + h - 1}});
      break;
    case stStar:
    case stStarDown: {
      std::vector<TPoint> points;
      const double cx = x + (w - 1) / 2.0, cy = y + (h - 1) / 2.0, sign = FShape == stStar ? -1 : 1;
      for (int i = 0; i < 10; ++i) {
        const double angle = M_PI * i / 5, radius = i % 2 ? 0.38 : 1.0;
        points.push_back({static_cast<Integer>(std::lround(cx + std::sin(angle) * radius * (w - 1) / 2)),
                          static_cast<Integer>(std::lround(cy + sign * std::cos(angle) * radius * (h - 1) / 2))});
      }
      ACanvas->Polygon(points);
      break;
    }
  }
}

// --- TBevel --------------------------------------------------------------------------------------

void TBevel::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Field("Shape", &TBevel::Shape).Default(bsBox);
  P.Field("Style", &TBevel::Style).Default(bsLowered);
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::Paint(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  const TColor first = Style == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = Style == bsLowered ? clBtnHighlight : clBtnShadow;
  auto line = [&](TColor AColor, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    ACanvas->Pen()->SetColor(AColor);
    ACanvas->Pen()->SetWidth(1);
    ACanvas->MoveTo(X1, Y1);
    ACanvas->LineTo(X2, Y2);
  };
  switch (Shape) {
    case bsBox:
      DrawBevel(ACanvas, r, Style == bsRaised);
      break;
    case bsFrame:
      ACanvas->Brush()->SetColor(first);
      ACanvas->FrameRect(r);
      ACanvas->Brush()->SetColor(second);
      ACanvas->FrameRect({r.Left + 1, r.Top + 1, r.Right, r.Bottom});
      break;
    case bsTopLine:
      line(first, 0, 0, r.Right, 0), line(second, 0, 1, r.Right, 1);
      break;
    case bsBottomLine:
      line(first, 0, r.Bottom - 2, r.Right, r.Bottom - 2), line(second, 0, r.Bottom - 1, r.Right, r.Bottom - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, r.Bottom), line(second, 1, 0, 1, r.Bottom);
      break;
    case bsRightLine:
      line(first, r.Right - 2, 0, r.Right - 2, r.Bottom), line(second, r.Right - 1, 0, r.Right - 1, r.Bottom);
      break;
    case bsSpacer:
      break;
  }
}

// --- Labelled edit ---------------------------------------------------------------------------------

void TBoundLabel::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
}

TBoundLabel::TBoundLabel(TComponent* AOwner) : TCustomLabel(AOwner) { SetName("SubLabel"); }

void TCustomLabeledEdit::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Property("EditLabel", &TCustomLabeledEdit::EditLabel, nullptr);
  P.Property("LabelPosition", &TCustomLabeledEdit::LabelPosition, &TCustomLabeledEdit::SetLabelPosition)
      .Default(lpAbove);
  P.Property("LabelSpacing", &TCustomLabeledEdit::LabelSpacing, &TCustomLabeledEdit::SetLabelSpacing).Default(3);
}

TCustomLabeledEdit::TCustomLabeledEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  // The label belongs to the edit (freed with it) and lies in its parent.
  FEditLabel = new TBoundLabel(this);
  FEditLabel->FreeNotification(this);
  FEditLabel->SetCaption("LabeledEdit");
}

void TCustomLabeledEdit::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomEdit::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FEditLabel) FEditLabel = nullptr;
}

void TCustomLabeledEdit::SetParent(TWinControl* AParent) {
  TCustomEdit::SetParent(AParent);
  if (FEditLabel) {
    FEditLabel->SetParent(AParent);
    PlaceLabel();
  }
}

void TCustomLabeledEdit::SetLabelPosition(TLabelPosition AValue) {
  FLabelPosition = AValue;
  PlaceLabel();
}

void TCustomLabeledEdit::SetLabelSpacing(Integer AValue) {
  FLabelSpacing = AValue;
  PlaceLabel();
}

void TCustomLabeledEdit::BoundsChanged(bool AFromLayout) {
  TCustomEdit::BoundsChanged(AFromLayout);
  PlaceLabel();
}

void TCustomLabeledEdit::VisibleChanged() {
  TCustomEdit::VisibleChanged();
  if (FEditLabel) FEditLabel->SetVisible(Visible());
}

void TCustomLabeledEdit::PlaceLabel() {
  if (!FEditLabel) return;
  const Integer lw = FEditLabel->Width(), lh = FEditLabel->Height();
  switch (FLabelPosition) {
    case lpAbove: FEditLabel->SetBounds(Left(), Top() - lh - FLabelSpacing, lw, lh); break;
    case lpBelow: FEditLabel->SetBounds(Left(), Top() + Height() + FLabelSpacing, lw, lh); break;
    case lpLeft: FEditLabel->SetBounds(Left() - lw - FLabelSpacing, Top() + (Height() - lh) / 2, lw, lh); break;
    case lpRight: FEditLabel->SetBounds(Left() + Width() + FLabelSpacing, Top() + (Height() - lh) / 2, lw, lh); break;
  }
}

// --- TCustomSplitter ---------------------------------------------------------------------------------

void TCustomSplitter::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Field("AutoSnap", &TCustomSplitter::AutoSnap).Default(true);
  P.Field("Beveled", &TCustomSplitter::Beveled).Default(false);
  P.Field("MinSize", &TCustomSplitter::MinSize).Default(30);
  P.Field("ResizeAnchor", &TCustomSplitter::ResizeAnchor).Default(akLeft);
  P.Field("ResizeStyle", &TCustomSplitter::ResizeStyle).Default(rsUpdate);
  P.Field("OnCanResize", &TCustomSplitter::OnCanResize);
  P.Field("OnMoved", &TCustomSplitter::OnMoved);
}

TCustomSplitter::TCustomSplitter(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(false);
  SetBounds(0, 0, 5, 100);
  SetAlign(alLeft);
  SetCursor(-14);  // crHSplit
}

void TCustomSplitter::BoundsChanged(bool AFromLayout) {
  TCustomControl::BoundsChanged(AFromLayout);
  const TCursor cursor = Vertical() ? -14 : -15;  // crHSplit, crVSplit
  if (Cursor() != cursor && (Align() != alNone && Align() != alClient && Align() != alCustom)) SetCursor(cursor);
}

TControl* TCustomSplitter::FindResizeControl() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  const TAlign side = Align();
  TControl* best = nullptr;
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != side) continue;
    bool touches = false;
    switch (side) {
      case alLeft: touches = c->Left() + c->Width() == Left(); break;
      case alRight: touches = c->Left() == Left() + Width(); break;
      case alTop: touches = c->Top() + c->Height() == Top(); break;
      case alBottom: touches = c->Top() == Top() + Height(); break;
      default: break;
    }
    if (touches) best = c;
  }
  return best;
}

Integer TCustomSplitter::GetSplitterPosition() const {
  switch (Align()) {
    case alLeft: case alRight: return Left();
    default: return Top();
  }
}

void TCustomSplitter::SetSplitterPosition(Integer AValue) { MoveSplitter(AValue - GetSplitterPosition()); }

bool TCustomSplitter::MoveSplitter(Integer AOffset) {
  TControl* target = FindResizeControl();
  TWinControl* parent = Parent();
  if (!target || !parent || AOffset == 0) return false;
  const TAlign side = Align();
  const bool grows = side == alLeft || side == alTop;
  const Integer old = Vertical() ? target->Width() : target->Height();
  Integer size = old + (grows ? AOffset : -AOffset);
  // The rest of the parent keeps MinSize too.
  const Integer parentSize = Vertical() ? parent->ClientWidth() : parent->ClientHeight();
  Integer others = 0;
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible() || c == target) continue;
    if (Vertical() && (c->Align() == alLeft || c->Align() == alRight)) others += c->Width();
    if (!Vertical() && (c->Align() == alTop || c->Align() == alBottom)) others += c->Height();
  }
  size = std::min(size, parentSize - others - MinSize);
  if (size < MinSize) size = AutoSnap && size < MinSize / 2 ? 0 : MinSize;
  size = std::max(0, size);
  if (size == old) return false;
  bool accept = true;
  if (OnCanResize) OnCanResize(this, size, accept);
  if (!accept || size == old) return false;
  if (Vertical())
    target->SetWidth(size);
  else
    target->SetHeight(size);
  return true;
}

void TCustomSplitter::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  TCustomControl::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft || ResizeStyle == rsNone) return;
  FDragging = true;
  FMoved = false;
  FDragStart = ClientToScreen({X, Y});
}

void TCustomSplitter::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  TCustomControl::MouseMove(AShift, X, Y);
  if (!FDragging) return;
  const TPoint now = ClientToScreen({X, Y});
  const Integer before = GetSplitterPosition();
  if (MoveSplitter(Vertical() ? now.X - FDragStart.X : now.Y - FDragStart.Y)) {
    FMoved = true;
    const Integer moved = GetSplitterPosition() - before;
    if (Vertical())
      FDragStart.X += moved;
    else
      FDragStart.Y += moved;
  }
}

void TCustomSplitter::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  const bool dragged = FDragging;
  if (dragged) MouseMove(AShift, X, Y);
  FDragging = false;
  TCustomControl::MouseUp(AButton, AShift, X, Y);
  if (dragged && FMoved && OnMoved) OnMoved(this);
}

void TCustomSplitter::Paint(TCanvas* ACanvas) {
  if (Beveled) DrawBevel(ACanvas, ClientRect(), true);
  TCustomControl::Paint(ACanvas);
}

// --- TCustomMaskEdit ----------------------------------------------------------------------------------

void TCustomMaskEdit::Publish(TPublisher& P) {
  P.UnitName("MaskEdit");
  P.Property("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask);
}

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const AnsiString& AValue) {
  if (FEditMask == AValue) return;
  const AnsiString typed = IsMasked() ? MaskedText() : Text();
  FEditMask = AValue;
  ParseMask();
  SetText(FormatMaskText(FEditMask, IsMasked() ? AnsiString() : typed));
}

void TCustomMaskEdit::ParseMask() {
  FPlaces.clear();
  FSaveLiterals = true;
  FBlank = "_";
  if (FEditMask.empty()) return;
  // The fields after the mask: the literals flag and the blank character.
  std::vector<AnsiString> fields(1);
  for (std::size_t i = 0; i < FEditMask.size(); ++i) {
    if (FEditMask[i] == '\\' && i + 1 < FEditMask.size() && fields.size() == 1) {
      fields.back() += FEditMask.substr(i, 2);
      ++i;
    } else if (FEditMask[i] == ';' && fields.size() < 3) {
      fields.emplace_back();
    } else {
      fields.back() += FEditMask[i];
    }
  }
  if (fields.size() > 1) FSaveLiterals = fields[1] != "0";
  if (fields.size() > 2 && !fields[2].empty()) FBlank = fields[2].substr(0, 1);
  const AnsiString& mask = fields[0];
  const TFormatSettings& fs = FormatSettings();
  int kase = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    const std::size_t len = static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(mask[i])]);
    if (c == '\\' && i + 1 < mask.size()) {
      const std::size_t l = static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(mask[i + 1])]);
      FPlaces.push_back({0, mask.substr(i + 1, l), 0});
      i += l;
    } else if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>') {
      kase = 0;
      ++i;
    } else if (c == '>') {
      kase = 1;
    } else if (c == '<') {
      kase = -1;
    } else if (c == '!') {
    } else if (std::strchr("LlAaCc09#", c) && c) {
      FPlaces.push_back({c, "", kase});
    } else if (c == ':') {
      FPlaces.push_back({0, AnsiString(1, fs.TimeSeparator), 0});
    } else if (c == '/') {
      FPlaces.push_back({0, AnsiString(1, fs.DateSeparator), 0});
    } else if (c == '_') {
      FPlaces.push_back({0, " ", 0});
    } else {
      FPlaces.push_back({0, mask.substr(i, len), 0});
      i += len - 1;
    }
  }
}

bool TCustomMaskEdit::Accepts(const TPlace& APlace, const AnsiString& AChar) const {
  const gunichar u = g_utf8_get_char_validated(AChar.c_str(), static_cast<gssize>(AChar.size()));
  if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) return false;
  switch (APlace.Kind) {
    case 'L': case 'l': return g_unichar_isalpha(u);
    case 'A': case 'a': return g_unichar_isalnum(u);
    case 'C': case 'c': return u >= 32;
    case '0': case '9': return u >= '0' && u <= '9';
    case '#': return (u >= '0' && u <= '9') || u == '+' || u == '-';
    default: return false;
  }
}

bool TCustomMaskEdit::TypeChar(const AnsiString& AChar) {
  if (!IsMasked() || ReadOnly) return false;
  Integer pos = SelStart();
  while (pos < static_cast<Integer>(FPlaces.size()) && FPlaces[static_cast<std::size_t>(pos)].Kind == 0) ++pos;
  if (pos >= static_cast<Integer>(FPlaces.size())) return false;
  const TPlace& place = FPlaces[static_cast<std::size_t>(pos)];
  if (!Accepts(place, AChar)) return false;
  AnsiString ch = AChar;
  if (place.Case > 0) ch = Utf8UpperCase(ch);
  if (place.Case < 0) ch = Utf8LowerCase(ch);
  const AnsiString text = Utf8Insert(ch, Utf8Delete(Text(), pos + 1, 1), pos + 1);
  SetText(text);
  Integer next = pos + 1;
  while (next < static_cast<Integer>(FPlaces.size()) && FPlaces[static_cast<std::size_t>(next)].Kind == 0) ++next;
  SetSelStart(next);
  SetSelLength(0);
  return true;
}

void TCustomMaskEdit::UTF8KeyPress(TUTF8Char& AChar) {
  TCustomEdit::UTF8KeyPress(AChar);
  if (!IsMasked() || AChar.empty() || static_cast<unsigned char>(AChar[0]) < 32) return;
  // The mask edits the text itself: the widget inserts nothing.
  TypeChar(AChar);
  AChar.clear();
}

void TCustomMaskEdit::KeyDown(Word& AKey, TShiftState AShift) {
  TCustomEdit::KeyDown(AKey, AShift);
  if (!IsMasked() || ReadOnly || (AKey != VK_BACK && AKey != VK_DELETE)) return;
  // Backspace and Delete blank a place instead of removing it.
  Integer pos = SelStart() - (AKey == VK_BACK ? 1 : 0);
  while (pos >= 0 && pos < static_cast<Integer>(FPlaces.size()) && FPlaces[static_cast<std::size_t>(pos)].Kind == 0)
    pos += AKey == VK_BACK ? -1 : 1;
  if (pos >= 0 && pos < static_cast<Integer>(FPlaces.size())) {
    SetText(Utf8Insert(FBlank, Utf8Delete(Text(), pos + 1, 1), pos + 1));
    SetSelStart(AKey == VK_BACK ? pos : pos + 1);
  }
  AKey = 0;
}

AnsiString TCustomMaskEdit::MaskedText() const {
  if (!IsMasked()) return Text();
  AnsiString result;
  const AnsiString& text = Text();
  for (std::size_t i = 0; i < FPlaces.size(); ++i) {
    const AnsiString ch(Utf8Copy(text, static_cast<Int64>(i) + 1, 1));
    if (FPlaces[i].Kind == 0) {
      if (FSaveLiterals) result += ch;
    } else if (ch != FBlank) {
      result += ch;
    } else if (FSaveLiterals) {
      result += " ";
    }
  }
  return result;
}

bool TCustomMaskEdit::Validate() const {
  const AnsiString& text = Text();
  for (std::size_t i = 0; i < FPlaces.size(); ++i) {
    const char kind = FPlaces[i].Kind;
    if (kind == 'L' || kind == 'A' || kind == 'C' || kind == '0')
      if (AnsiString(Utf8Copy(text, static_cast<Int64>(i) + 1, 1)) == FBlank) return false;
  }
  return true;
}

void TCustomMaskEdit::ValidateEdit() const {
  if (!Validate()) RaiseNew<EDBEditError>("Invalid input value");
}

// --- TCustomCheckListBox --------------------------------------------------------------------------------

namespace {
constexpr Integer kCheckSize = 13;
}

void TCustomCheckListBox::Publish(TPublisher& P) {
  P.UnitName("CheckLst");
  P.Field("AllowGrayed", &TCustomCheckListBox::AllowGrayed).Default(false);
  P.Field("OnClickCheck", &TCustomCheckListBox::OnClickCheck);
  P.Field("OnItemClick", &TCustomCheckListBox::OnItemClick);
}

TCustomCheckListBox::TCustomCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

void TCustomCheckListBox::Fit() const {
  const std::size_t n = static_cast<std::size_t>(Count());
  FStates.resize(n, cbUnchecked);
  FEnabled.resize(n, true);
}

void TCustomCheckListBox::CheckIndex(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseNew<EListError>("List index (" + IntToStr(AIndex) + ") out of bounds");
  Fit();
}

TCheckBoxState TCustomCheckListBox::State(Integer AIndex) const {
  CheckIndex(AIndex);
  return FStates[static_cast<std::size_t>(AIndex)];
}

void TCustomCheckListBox::SetState(Integer AIndex, TCheckBoxState AValue) {
  CheckIndex(AIndex);
  if (FStates[static_cast<std::size_t>(AIndex)] == AValue) return;
  FStates[static_cast<std::size_t>(AIndex)] = AValue;
  Invalidate();
}

bool TCustomCheckListBox::ItemEnabled(Integer AIndex) const {
  CheckIndex(AIndex);
  return FEnabled[static_cast<std::size_t>(AIndex)];
}

void TCustomCheckListBox::SetItemEnabled(Integer AIndex, bool AValue) {
  CheckIndex(AIndex);
  FEnabled[static_cast<std::size_t>(AIndex)] = AValue;
  Invalidate();
}

void TCustomCheckListBox::CheckAll(TCheckBoxState AState, bool AAllowGrayed, bool AAllowDisabled) {
  Fit();
  for (Integer i = 0; i < Count(); ++i) {
    if (!AAllowDisabled && !FEnabled[static_cast<std::size_t>(i)]) continue;
    if (!AAllowGrayed && FStates[static_cast<std::size_t>(i)] == cbGrayed) continue;
    FStates[static_cast<std::size_t>(i)] = AState;
  }
  Invalidate();
}

void TCustomCheckListBox::Toggle(Integer AIndex) {
  const TCheckBoxState state = State(AIndex);
  TCheckBoxState next = cbUnchecked;
  switch (state) {
    case cbUnchecked: next = AllowGrayed ? cbGrayed : cbChecked; break;
    case cbGrayed: next = cbChecked; break;
    case cbChecked: next = cbUnchecked; break;
  }
  SetState(AIndex, next);
}

void TCustomCheckListBox::ClickCheck(Integer AIndex) {
  if (!ItemEnabled(AIndex)) return;
  Toggle(AIndex);
  if (OnItemClick) OnItemClick(this, AIndex);
  if (OnClickCheck) OnClickCheck(this);
}

void TCustomCheckListBox::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  const Integer index = GetIndexAtXY(X, Y);
  if (AButton == mbLeft) {
    WMSelect(index, AShift);
    if (index >= 0) {
      const TRect row = ItemRect(index);
      if (X < row.Left + kCheckSize + 4) ClickCheck(index);
    }
  }
  TWinControl::MouseDown(AButton, AShift, X, Y);
}

bool TCustomCheckListBox::KeyTyped(Word AKey, TShiftState AShift) {
  if (AKey == VK_SPACE && ItemIndex() >= 0) {
    ClickCheck(ItemIndex());
    return true;
  }
  return TCustomListBox::KeyTyped(AKey, AShift);
}

void TCustomCheckListBox::Paint(TCanvas* ACanvas) {
  Fit();
  const TRect r = ClientRect();
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(Color() == clDefault ? clWindow : Color());
  ACanvas->FillRect(r);
  DrawBevel(ACanvas, r, false);
  ACanvas->Font()->Assign(Font());
  for (Integer i = TopIndex(); i < Count(); ++i) {
    const TRect row = ItemRect(i);
    if (row.Top >= r.Bottom) break;
    const bool selected = IsSelectedKept(i);
    const Integer boxX = row.Left + 2, boxY = row.Top + (row.Bottom - row.Top - kCheckSize) / 2;
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(FEnabled[static_cast<std::size_t>(i)] ? clWindow : clBtnFace);
    ACanvas->Pen()->SetColor(clBtnShadow);
    ACanvas->Pen()->SetWidth(1);
    ACanvas->Rectangle(boxX, boxY, boxX + kCheckSize, boxY + kCheckSize);
    const TCheckBoxState state = FStates[static_cast<std::size_t>(i)];
    if (state == cbGrayed) {
      ACanvas->Brush()->SetColor(clBtnShadow);
      ACanvas->FillRect({boxX + 3, boxY + 3, boxX + kCheckSize - 3, boxY + kCheckSize - 3});
    } else if (state == cbChecked) {
      ACanvas->Pen()->SetColor(clWindowText);
      ACanvas->Pen()->SetWidth(2);
      ACanvas->MoveTo(boxX + 3, boxY + 6);
      ACanvas->LineTo(boxX + 5, boxY + 9);
      ACanvas->LineTo(boxX + 10, boxY + 3);
      ACanvas->Pen()->SetWidth(1);
    }
    const TRect text{boxX + kCheckSize + 4, row.Top, row.Right, row.Bottom};
    if (selected) {
      ACanvas->Brush()->SetColor(clHighlight);
      ACanvas->FillRect(text);
    }
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(selected ? clHighlightText : Font()->Color());
    ACanvas->TextRect(text, text.Left + 2, row.Top + 2, Items()->Strings(i));
  }
}

// --- TScrollBox ------------------------------------------------------------------------------------------

void TScrollBox::Publish(TPublisher& P) {
  P.UnitName("Forms");
  P.Property("BorderStyle", &TWinControl::BorderStyle, &TWinControl::SetBorderStyle)
      .Default(TBorderStyle(bsSingle));
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetBounds(0, 0, 150, 150);
  SetBorderStyle(TBorderStyle(bsSingle));
  AutoScroll = true;
}

// --- TApplicationProperties ------------------------------------------------------------------------------

void TApplicationProperties::Publish(TPublisher& P) {
  P.UnitName("Forms");
  P.Field("CaptureExceptions", &TApplicationProperties::CaptureExceptions).Default(true);
  P.Property("HintColor", &TApplicationProperties::HintColor, &TApplicationProperties::SetHintColor)
      .Type(&TypeInfoTColor)
      .Default(clInfoBk);
  P.Property("HintHidePause", &TApplicationProperties::HintHidePause, &TApplicationProperties::SetHintHidePause)
      .Default(2500);
  P.Property("HintPause", &TApplicationProperties::HintPause, &TApplicationProperties::SetHintPause).Default(500);
  P.Property("HintShortPause", &TApplicationProperties::HintShortPause, &TApplicationProperties::SetHintShortPause)
      .Default(0);
  P.Property("ShowHint", &TApplicationProperties::ShowHint, &TApplicationProperties::SetShowHint).Default(true);
  P.Field("ShowMainForm", &TApplicationProperties::ShowMainForm).Default(true);
  P.Property("Title", &TApplicationProperties::Title, &TApplicationProperties::SetTitle);
  P.Field("OnActivate", &TApplicationProperties::OnActivate);
  P.Field("OnDeactivate", &TApplicationProperties::OnDeactivate);
  P.Field("OnHint", &TApplicationProperties::OnHint);
  P.Field("OnIdle", &TApplicationProperties::OnIdle);
}

TApplicationProperties::TApplicationProperties(TComponent* AOwner) : TComponent(AOwner) {
  if (Application) Application->AddOnHintHandler(TNotifyEvent::Of<&TApplicationProperties::HintChanged>(this));
}

void TApplicationProperties::BeforeDestruction() {
  if (Application) Application->RemoveOnHintHandler(TNotifyEvent::Of<&TApplicationProperties::HintChanged>(this));
  inherited::BeforeDestruction();
}

void TApplicationProperties::HintChanged(TObject* Sender) {
  if (OnHint) OnHint(Sender);
}

void TApplicationProperties::SetTitle(const AnsiString& AValue) {
  FTitle = AValue;
  if (Application && !ComponentState().Contains(csDesigning)) Application->SetTitle(AValue);
}

void TApplicationProperties::Loaded() {
  inherited::Loaded();
  ApplyHints();
}

void TApplicationProperties::ApplyHints() {
  if (!Application || ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
  Application->HintColor = FHintColor;
  Application->HintHidePause = FHintHidePause;
  Application->HintPause = FHintPause;
  Application->HintShortPause = FHintShortPause;
  Application->ShowHint = FShowHint;
}

void TApplicationProperties::SetHintColor(TColor AValue) {
  FHintColor = AValue;
  ApplyHints();
}
void TApplicationProperties::SetHintHidePause(Integer AValue) {
  FHintHidePause = AValue;
  ApplyHints();
}
void TApplicationProperties::SetHintPause(Integer AValue) {
  FHintPause = AValue;
  ApplyHints();
}
void TApplicationProperties::SetHintShortPause(Integer AValue) {
  FHintShortPause = AValue;
  ApplyHints();
}
void TApplicationProperties::SetShowHint(bool AValue) {
  FShowHint = AValue;
  ApplyHints();
}

// --- TPairSplitter ---------------------------------------------------------------------------------------

namespace {
constexpr Integer kPairBar = 5;
}

void TPairSplitterSide::Publish(TPublisher& P) { P.UnitName("PairSplitter"); }

TPairSplitterSide::TPairSplitterSide(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(false); }

void TPairSplitter::Publish(TPublisher& P) {
  P.UnitName("PairSplitter");
  P.Property("Position", &TPairSplitter::Position, &TPairSplitter::SetPosition);
  P.Property("SplitterType", &TPairSplitter::SplitterType, &TPairSplitter::SetSplitterType).Default(pstHorizontal);
}

TPairSplitter::TPairSplitter(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(false);
  SetBounds(0, 0, 90, 90);
  SetCursor(-14);
  // A splitter made by a program gets its two sides; a stored one reads
  // them.
  if (!AOwner || !AOwner->ComponentState().Contains(csLoading))
    for (auto*& side : FSides) {
      side = new TPairSplitterSide(this);
      side->SetParent(this);
    }
  PlaceSides();
}

TPairSplitterSide* TPairSplitter::Sides(Integer AIndex) const {
  if (AIndex < 0 || AIndex > 1) RaiseNew<EListError>("List index (" + IntToStr(AIndex) + ") out of bounds");
  return FSides[AIndex];
}

void TPairSplitter::InsertSide(TPairSplitterSide* ASide) {
  for (auto*& side : FSides)
    if (side == ASide) return;
  for (auto*& side : FSides)
    if (!side) {
      side = ASide;
      break;
    }
  PlaceSides();
}

void TPairSplitter::RemoveSide(TPairSplitterSide* ASide) {
  for (auto*& side : FSides)
    if (side == ASide) side = nullptr;
}

void TPairSplitter::Loaded() {
  TCustomControl::Loaded();
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* side = dynamic_cast<TPairSplitterSide*>(Controls(i))) InsertSide(side);
  PlaceSides();
}

void TPairSplitter::SetPosition(Integer AValue) {
  const Integer extent = (FType == pstHorizontal ? Width() : Height()) - kPairBar;
  FPosition = std::max(0, std::min(AValue, std::max(0, extent)));
  if (IsLoading()) FPosition = std::max(0, AValue);
  PlaceSides();
}

void TPairSplitter::SetSplitterType(TPairSplitterType AValue) {
  FType = AValue;
  SetCursor(FType == pstHorizontal ? -14 : -15);
  PlaceSides();
}

void TPairSplitter::BoundsChanged(bool AFromLayout) {
  TCustomControl::BoundsChanged(AFromLayout);
  PlaceSides();
}

void TPairSplitter::PlaceSides() {
  // Sides a stored text names are picked up as they arrive.
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* side = dynamic_cast<TPairSplitterSide*>(Controls(i)))
      if (side != FSides[0] && side != FSides[1] && (!FSides[0] || !FSides[1])) (FSides[0] ? FSides[1] : FSides[0]) = side;
  for (auto*& side : FSides)
    if (side && side->Parent() != this) side = nullptr;
  const Integer w = Width(), h = Height();
  if (FSides[0]) {
    if (FType == pstHorizontal)
      FSides[0]->SetBounds(0, 0, FPosition, h);
    else
      FSides[0]->SetBounds(0, 0, w, FPosition);
  }
  if (FSides[1]) {
    const Integer start = FPosition + kPairBar;
    if (FType == pstHorizontal)
      FSides[1]->SetBounds(start, 0, std::max(0, w - start), h);
    else
      FSides[1]->SetBounds(0, start, w, std::max(0, h - start));
  }
}

void TPairSplitter::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  TCustomControl::MouseDown(AButton, AShift, X, Y);
  if (AButton == mbLeft) FDragging = true;
}

void TPairSplitter::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  TCustomControl::MouseMove(AShift, X, Y);
  if (FDragging) SetPosition((FType == pstHorizontal ? X : Y) - kPairBar / 2);
}

void TPairSplitter::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (FDragging) MouseMove(AShift, X, Y);
  FDragging = false;
  TCustomControl::MouseUp(AButton, AShift, X, Y);
}

// --- Colour boxes ---------------------------------------------------------------------------------------

std::vector<std::pair<AnsiString, TColor>> ColorBoxColors(TColorBoxStyle AStyle) {
  static const std::pair<const char*, TColor> kStandard[] = {
      {"clBlack", clBlack},   {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
      {"clNavy", clNavy},     {"clPurple", clPurple}, {"clTeal", clTeal},   {"clGray", clGray},
      {"clSilver", clSilver}, {"clRed", clRed},       {"clLime", clLime},   {"clYellow", clYellow},
      {"clBlue", clBlue},     {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite}};
  static const std::pair<const char*, TColor> kExtended[] = {
      {"clMoneyGreen", TColor(0xC0DCC0)}, {"clSkyBlue", TColor(0xF0CAA6)}, {"clCream", TColor(0xF0FBFF)}, {"clMedGray", TColor(0xA4A0A0)}};
  static const std::pair<const char*, TColor> kSystem[] = {
      {"clScrollBar", clScrollBar},       {"clBackground", SYS_COLOR_BASE + 0x01},
      {"clActiveCaption", SYS_COLOR_BASE + 0x02}, {"clInactiveCaption", SYS_COLOR_BASE + 0x03},
      {"clMenu", SYS_COLOR_BASE + 0x04},                 {"clWindow", clWindow},
      {"clWindowFrame", SYS_COLOR_BASE + 0x06},   {"clMenuText", SYS_COLOR_BASE + 0x07},
      {"clWindowText", clWindowText},     {"clCaptionText", SYS_COLOR_BASE + 0x09},
      {"clActiveBorder", SYS_COLOR_BASE + 0x0A}, {"clInactiveBorder", SYS_COLOR_BASE + 0x0B},
      {"clAppWorkspace", SYS_COLOR_BASE + 0x0C}, {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace},
      {"clBtnShadow", clBtnShadow},       {"clGrayText", clGrayText},
      {"clBtnText", clBtnText},           {"clInactiveCaptionText", SYS_COLOR_BASE + 0x13},
      {"clBtnHighlight", clBtnHighlight}, {"cl3DDkShadow", SYS_COLOR_BASE + 0x15},
      {"cl3DLight", SYS_COLOR_BASE + 0x16},           {"clInfoText", clInfoText},
      {"clInfoBk", clInfoBk}};
  std::vector<std::pair<AnsiString, TColor>> colors;
  const bool pretty = AStyle.Contains(cbPrettyNames);
  auto add = [&](const char* AName, TColor AColor) {
    colors.emplace_back(pretty && AName[0] == 'c' && AName[1] == 'l' ? AnsiString(AName + 2) : AnsiString(AName),
                        AColor);
  };
  if (AStyle.Contains(cbCustomColor)) add("Custom...", clBlack);
  if (AStyle.Contains(cbIncludeNone)) add("clNone", clNone);
  if (AStyle.Contains(cbIncludeDefault)) add("clDefault", clDefault);
  if (AStyle.Contains(cbStandardColors))
    for (const auto& [name, color] : kStandard) add(name, color);
  if (AStyle.Contains(cbExtendedColors))
    for (const auto& [name, color] : kExtended) add(name, color);
  if (AStyle.Contains(cbSystemColors))
    for (const auto& [name, color] : kSystem) add(name, color);
  return colors;
}

void TColorRows::Fill(TStrings* AItems) {
  AItems->BeginUpdate();
  AItems->Clear();
  FColors.clear();
  for (const auto& [name, color] : ColorBoxColors(Style)) {
    AItems->Add(name);
    FColors.push_back(color);
  }
  AItems->EndUpdate();
}

TColor TColorRows::At(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FColors.size()))
    RaiseNew<EListError>("List index (" + IntToStr(AIndex) + ") out of bounds");
  return FColors[static_cast<std::size_t>(AIndex)];
}

TColor TColorRows::Chosen(Integer AItemIndex) const {
  return AItemIndex >= 0 && AItemIndex < static_cast<Integer>(FColors.size())
             ? FColors[static_cast<std::size_t>(AItemIndex)]
             : clBlack;
}

Integer TColorRows::IndexOf(TColor AColor) const {
  for (std::size_t i = 0; i < FColors.size(); ++i)
    if (FColors[i] == AColor) return static_cast<Integer>(i);
  return -1;
}

TColorBox::TColorBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  TCustomComboBox::Style = csDropDownList;
  FRows.Fill(Items());
}

void TColorBox::SetStyle(TColorBoxStyle AValue) {
  const TColor selected = Selected();
  FRows.Style = AValue;
  FRows.Fill(Items());
  SetSelected(selected);
}

AnsiString TColorBox::ColorNames(Integer AIndex) const {
  Colors(AIndex);
  return Items()->Strings(AIndex);
}

TColorListBox::TColorListBox(TComponent* AOwner) : TCustomListBox(AOwner) { FRows.Fill(Items()); }

void TColorListBox::SetStyle(TColorBoxStyle AValue) {
  const TColor selected = Selected();
  FRows.Style = AValue;
  FRows.Fill(Items());
  SetSelected(selected);
}

// --- Tray icon -------------------------------------------------------------------------------------------

namespace {
TTrayPeerFactory gTrayPeerFactory = nullptr;
}

void SetTrayPeerFactory(TTrayPeerFactory AFactory) { gTrayPeerFactory = AFactory; }

void TCustomTrayIcon::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Field("BalloonFlags", &TCustomTrayIcon::BalloonFlags).Default(bfNone);
  P.Field("BalloonHint", &TCustomTrayIcon::BalloonHint);
  P.Field("BalloonTimeout", &TCustomTrayIcon::BalloonTimeout).Default(3000);
  P.Field("BalloonTitle", &TCustomTrayIcon::BalloonTitle);
  P.Property("Hint", &TCustomTrayIcon::Hint, &TCustomTrayIcon::SetHint);
  P.Property("Icon", &TCustomTrayIcon::Icon, &TCustomTrayIcon::SetIcon);
  P.Field("PopUpMenu", &TCustomTrayIcon::PopUpMenu);
  P.Property("Visible", &TCustomTrayIcon::Visible, &TCustomTrayIcon::SetVisible).Default(false);
  P.Field("OnClick", &TCustomTrayIcon::OnClick);
  P.Field("OnDblClick", &TCustomTrayIcon::OnDblClick);
  P.Field("OnMouseDown", &TCustomTrayIcon::OnMouseDown);
  P.Field("OnMouseUp", &TCustomTrayIcon::OnMouseUp);
}

TCustomTrayIcon::TCustomTrayIcon(TComponent* AOwner) : TComponent(AOwner), FIcon(new TIcon()) {}

TCustomTrayIcon::~TCustomTrayIcon() {
  FPeer.reset();
  if (FTimer) FTimer->Free();
  FIcon->Free();
}

void TCustomTrayIcon::SetAnimate(bool AValue) {
  FAnimate = AValue;
  UpdateAnimation();
}

void TCustomTrayIcon::SetAnimateInterval(Cardinal AValue) {
  FAnimateInterval = AValue;
  UpdateAnimation();
}

void TCustomTrayIcon::SetIcons(TCustomImageList* AValue) {
  if (SetImageListReference(this, FIcons, AValue)) UpdateAnimation();
}

const TRasterImage* TCustomTrayIcon::ShownImage() const {
  if (const TBitmap* frame = FIcons && FFrame >= 0 ? FIcons->Image(FFrame) : nullptr) return frame;
  return FIcon;
}

// The timer runs while there is something to animate; the frames start
// again from the first.
void TCustomTrayIcon::UpdateAnimation() {
  const bool run = FAnimate && FVisible && FIcons && FIcons->Count() > 0 && FAnimateInterval > 0 &&
                   !ComponentState().Contains(csLoading);
  if (!run) {
    if (FTimer) FTimer->SetEnabled(false);
    if (FFrame >= 0) {
      FFrame = -1;
      Changed();
    }
    return;
  }
  if (!FTimer) {
    FTimer = new TTimer(nullptr);
    FTimer->SetOnTimer(TNotifyEvent::Of<&TCustomTrayIcon::NextFrame>(this));
  }
  FTimer->SetInterval(FAnimateInterval);
  FTimer->SetEnabled(true);
  if (FFrame < 0) {
    FFrame = 0;
    Changed();
  }
}

void TCustomTrayIcon::NextFrame(TObject*) {
  if (!FIcons || FIcons->Count() == 0) {
    UpdateAnimation();
    return;
  }
  FFrame = (FFrame + 1) % FIcons->Count();
  Changed();
}

void TCustomTrayIcon::Changed() {
  if (ComponentState().Contains(csLoading)) return;
  if (FVisible && ShowIcon && !FPeer && gTrayPeerFactory) FPeer.reset(gTrayPeerFactory(this));
  if (FPeer) FPeer->Update();
}

void TCustomTrayIcon::Loaded() {
  TComponent::Loaded();
  Changed();
  UpdateAnimation();
}

bool TCustomTrayIcon::Show() {
  SetVisible(true);
  return FVisible;
}

bool TCustomTrayIcon::Hide() {
  SetVisible(false);
  return !FVisible;
}

void TCustomTrayIcon::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  Changed();
  UpdateAnimation();
}

void TCustomTrayIcon::SetIcon(TIcon* AValue) {
  if (AValue)
    FIcon->Assign(AValue);
  else
    FIcon->Clear();
  Changed();
}

void TCustomTrayIcon::SetHint(const AnsiString& AValue) {
  FHint = AValue;
  Changed();
}

void TCustomTrayIcon::ShowBalloonHint() {
  ++FBalloonsShown;
  if (FPeer) FPeer->ShowBalloon();
}

void TCustomTrayIcon::WMClick(TMouseButton AButton) {
  if (OnMouseDown) OnMouseDown(this, AButton, {}, 0, 0);
  if (OnMouseUp) OnMouseUp(this, AButton, {}, 0, 0);
  if (AButton == mbLeft && OnClick) OnClick(this);
  if (AButton == mbRight && PopUpMenu) {
    const TPoint p = Mouse()->CursorPos();
    PopUpMenu->PopupComponent = this;
    PopUpMenu->Popup(p.X, p.Y);
  }
}

void TCustomTrayIcon::Notification(TComponent* AComponent, TOperation AOperation) {
  TComponent::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FIcons) {
    FIcons = nullptr;
    UpdateAnimation();
  }
  if (AComponent == PopUpMenu) PopUpMenu = nullptr;
}
