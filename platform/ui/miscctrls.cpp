/*
 * Implements a set of form controls: colour button, spin edits, arrow, calendar, edits with a
 * dialog button, file list and filter box, picture buttons with their panel, and a linked pair of
 * folder views. Setters store the new value and then repaint, rearrange or rescan; several of them
 * hold back events or folder scans while a form is loading, and the file list and folder views do
 * one scan in Loaded instead. Input handlers go through the same setters, so limits, events and
 * linked controls behave alike for code and user. Controls that refer to other components drop the
 * pointer in Notification when that component is removed.
 */
#include "platform/ui/miscctrls.h"

#include <algorithm>
#include <cmath>

#include "platform/app/translations.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/forms.h"
#include "platform/ui/widgetset.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TColorButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomFloatSpinEdit)
VP_IMPLEMENT_CLASS(TFloatSpinEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomSpinEdit)
VP_IMPLEMENT_CLASS(TSpinEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TArrow)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomCalendar)
VP_IMPLEMENT_CLASS(TCalendar)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomEditButton)
VP_IMPLEMENT_CLASS(TEditButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TFileNameEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TDirectoryEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TDateEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TCalcEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TFileListBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TFilterComboBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomBitBtn)
VP_IMPLEMENT_CLASS(TPanelBitBtn)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomButtonPanel)
VP_IMPLEMENT_CLASS(TButtonPanel)
VP_IMPLEMENT_CLASS_PUBLISHED(TShellView)
VP_IMPLEMENT_CLASS_PUBLISHED(TShellTreeView)
VP_IMPLEMENT_CLASS_PUBLISHED(TShellListView)

namespace {

// The parts of a text between the separator (an empty text has none).
std::vector<AnsiString> SplitText(const AnsiString& AText, char ASeparator) {
  // An empty part is kept, so "a;;b" gives "a", "" and "b", and "a;" gives "a" and "". Only a
  // wholly empty text gives no parts at all, which callers must allow for.
  std::vector<AnsiString> parts;
  if (AText.empty()) return parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = AText.find(ASeparator, from);
    parts.push_back(AText.substr(from, at == AnsiString::npos ? AnsiString::npos : at - from));
    if (at == AnsiString::npos) return parts;
    from = at + 1;
  }
}

// Takes off one slash at most. The size test keeps the root folder whole: "/srv/" becomes "/srv",
// while "/" stays "/".
AnsiString WithoutTrailingDelimiter(const AnsiString& APath) {
  return APath.size() > 1 && APath.back() == '/' ? APath.substr(0, APath.size() - 1) : APath;
}

// Runs a dialog made for the moment; it goes when done.
template <class T>
class TScopedDialog {
 public:
  // The callers here pass a null owner, so the destructor is what releases the dialog, on an early
  // return as well as at the normal end. Copying is deleted because two holders would free the
  // same dialog twice.
  explicit TScopedDialog(TComponent* AOwner) : FDialog(new T(AOwner)) {}
  ~TScopedDialog() { FDialog->Free(); }
  TScopedDialog(const TScopedDialog&) = delete;
  TScopedDialog& operator=(const TScopedDialog&) = delete;
  T* operator->() const { return FDialog; }

 private:
  T* FDialog;
};

}  // namespace

// --- TColorButton -------------------------------------------------------------------------

void TColorButton::Publish(TPublisher& P) {
  P.UnitName("Dialogs");
  P.Field("BorderWidth", &TColorButton::BorderWidth).Default(2);
  P.Property("ButtonColor", &TColorButton::ButtonColor, &TColorButton::SetButtonColor).Type(&TypeInfoTColor);
  P.Field("ButtonColorAutoSize", &TColorButton::ButtonColorAutoSize).Default(true);
  P.Field("ButtonColorSize", &TColorButton::ButtonColorSize).Default(16);
  P.Field("ColorDialog", &TColorButton::ColorDialog);
  P.Field("OnColorChanged", &TColorButton::OnColorChanged);
}

TColorButton::TColorButton(TComponent* AOwner) : TCustomButton(AOwner) {}

// Setting the present colour again does nothing, so a handler that writes the same colour back
// cannot start a loop. A colour read from a stored form repaints the button but raises no event.
void TColorButton::SetButtonColor(TColor AValue) {
  if (AValue == FButtonColor) return;
  FButtonColor = AValue;
  Invalidate();
  if (!IsLoading() && OnColorChanged) OnColorChanged(this);
}

void TColorButton::Click() {
  // The modal dialog and the event handlers can run code that frees this button, so Alive is asked
  // again before the colour is set and before the inherited click.
  TDispatch dispatch(this);
  bool chosen = false;
  TColor color = FButtonColor;
  if (ColorDialog) {
    // An assigned dialog is given the present colour to start from and keeps the picked one
    // afterwards; without one, a dialog is made for this click alone.
    ColorDialog->Color = FButtonColor;
    chosen = ColorDialog->Execute();
    color = ColorDialog->Color;
  } else {
    TScopedDialog<TColorDialog> dialog(nullptr);
    dialog->Color = FButtonColor;
    chosen = dialog->Execute();
    color = dialog->Color;
  }
  if (!dispatch.Alive()) return;
  // The colour is set before the inherited click, so a click handler already reads the new one.
  // The click is passed on after a cancelled dialog too.
  if (chosen) SetButtonColor(color);
  if (dispatch.Alive()) inherited::Click();
}

void TColorButton::PaintWidget(TCanvas* ACanvas) {
  inherited::PaintWidget(ACanvas);
  const TRect r = ClientRect();
  // The automatic size takes the shorter side less the border on both sides and 4 pixels of air,
  // but never goes below 4. A 75 by 25 button with BorderWidth 2 gets 25 - 4 - 4 = 17.
  const Integer size = ButtonColorAutoSize ? std::max(4, std::min(r.Right, r.Bottom) - 2 * BorderWidth - 4)
                                           : ButtonColorSize;
  // Without a caption the swatch is centred; with one it moves to the left edge, at x = 6 for a
  // BorderWidth of 2.
  const Integer x = Caption().empty() ? (r.Right - size) / 2 : 4 + BorderWidth;
  const Integer y = (r.Bottom - size) / 2;
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(IsEnabled() ? FButtonColor : clGrayText);
  ACanvas->Pen()->SetColor(clWindowText);
  ACanvas->Rectangle({x, y, x + size, y + size});
}

void TColorButton::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // With the pointer cleared, Click falls back to its own temporary dialog instead of using one
  // that is gone.
  if (AOperation == opRemove && AComponent == ColorDialog) ColorDialog = nullptr;
}

// --- Spin edits --------------------------------------------------------------------------------

void TCustomFloatSpinEdit::Publish(TPublisher& P) {
  P.UnitName("Spin");
  P.Property("DecimalPlaces", &TCustomFloatSpinEdit::DecimalPlaces, &TCustomFloatSpinEdit::SetDecimalPlaces)
      .Default(2);
  P.Field("EditorEnabled", &TCustomFloatSpinEdit::EditorEnabled).Default(true);
  P.Field("Increment", &TCustomFloatSpinEdit::Increment);
  P.Property("MaxValue", &TCustomFloatSpinEdit::MaxValue, &TCustomFloatSpinEdit::SetMaxValue);
  P.Property("MinValue", &TCustomFloatSpinEdit::MinValue, &TCustomFloatSpinEdit::SetMinValue);
  P.Property("Value", &TCustomFloatSpinEdit::Value, &TCustomFloatSpinEdit::SetValue);
}

TCustomFloatSpinEdit::TCustomFloatSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  // The number lives only in the text, so the text must hold a readable zero from the start.
  SetText(ValueText(0));
}

Double TCustomFloatSpinEdit::Limit(Double AValue) const {
  // Both limits at 0 mean no limit. Otherwise the upper limit is raised to the lower one when it
  // is smaller, because std::clamp requires an ordered range. With 0 and 100, 150 becomes 100;
  // with MinValue 5 and MaxValue still 0, every value becomes 5.
  if (FMaxValue > FMinValue || FMinValue != 0 || FMaxValue != 0) return std::clamp(AValue, FMinValue, std::max(FMinValue, FMaxValue));
  return AValue;
}

AnsiString TCustomFloatSpinEdit::ValueText(Double AValue) const {
  // Builds the format from the number of decimals: 2 gives "0.00", so 3.14159 is written as 3.14,
  // and 0 gives plain "0" without a point.
  return FormatFloat('0' + (FDecimalPlaces > 0 ? '.' + AnsiString(static_cast<std::size_t>(FDecimalPlaces), '0') : ""),
                     AValue);
}

// Parses the text at each call, since no number is stored beside it. Text that is no number counts
// as the lower limit. The result is limited but not written back, so what the user is typing stays
// as it is until SetValue runs.
Double TCustomFloatSpinEdit::Value() const {
  Extended value = 0;
  if (!TryStrToFloat(Text(), value)) value = FMinValue;
  return Limit(value);
}

// The comparison is made on formatted text, so values that look alike cause no text change: with
// two decimals, 1.001 and 1.002 are both "1.00". Digits beyond the shown decimals are lost here.
void TCustomFloatSpinEdit::SetValue(Double AValue) {
  const AnsiString text = ValueText(Limit(AValue));
  if (text != Text()) SetText(text);
}

void TCustomFloatSpinEdit::SetMinValue(Double AValue) {
  FMinValue = AValue;
  // While loading, the text is left alone, because the other limit may not have been read yet and
  // half a range could overwrite the stored value. Value applies the limits at reading anyway.
  if (!IsLoading()) SetValue(Value());
}

void TCustomFloatSpinEdit::SetMaxValue(Double AValue) {
  FMaxValue = AValue;
  if (!IsLoading()) SetValue(Value());
}

void TCustomFloatSpinEdit::SetDecimalPlaces(Integer AValue) {
  // The number is carried over and written again in the new format. Fewer decimals round it for
  // good: going from 2 to 0 turns "3.75" into "4", and going back to 2 gives "4.00". A negative
  // count is taken as 0.
  const Double value = Value();
  FDecimalPlaces = std::max(0, AValue);
  SetValue(value);
}

// SetValue applies the limits, so a step past the end stops there: 95 plus ten steps of 1 with a
// MaxValue of 100 gives 100. A read-only or disabled edit ignores steps from keys and arrows
// alike.
void TCustomFloatSpinEdit::Step(Integer ASteps) {
  if (!ReadOnly && IsEnabled()) SetValue(Value() + ASteps * Increment);
}

bool TCustomFloatSpinEdit::KeyCommand(Word AKey, TShiftState AShift) {
  // Combinations with Ctrl or Alt keep their inherited meaning. The four step keys below are
  // reported as handled even when Step changes nothing, as at a limit or in a read-only edit.
  if (AShift.Contains(ssCtrl) || AShift.Contains(ssAlt)) return inherited::KeyCommand(AKey, AShift);
  switch (AKey) {
    case VK_UP: Step(1); return true;
    case VK_DOWN: Step(-1); return true;
    case VK_PRIOR: Step(10); return true;
    case VK_NEXT: Step(-10); return true;
    default: return inherited::KeyCommand(AKey, AShift);
  }
}

void TCustomFloatSpinEdit::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  // The arrows are painted, not child controls, so the press is matched against their strip at the
  // right edge. The upper half steps up and the lower half down; at a height of 24, Y from 0 to 11
  // is up and 12 to 23 is down.
  if (AButton == mbLeft && X >= Width() - kArrowsWidth && X < Width() && Y >= 0 && Y < Height()) {
    // The press is taken out of click handling before the step, since it was meant for an arrow
    // and not for the edit itself.
    CancelClick();
    Step(Y < Height() / 2 ? 1 : -1);
  }
}

void TCustomFloatSpinEdit::PaintWidget(TCanvas* ACanvas) {
  inherited::PaintWidget(ACanvas);
  const TRect r = ClientRect();
  // In a control narrower than the strip, the left edge is held at 0, so the arrows never start
  // outside it.
  const TRect arrows{std::max(0, r.Right - kArrowsWidth), r.Top, r.Right, r.Bottom};
  const Integer middle = (arrows.Top + arrows.Bottom) / 2;
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(clBtnFace);
  ACanvas->FillRect(arrows);
  DrawBevel(ACanvas, {arrows.Left, arrows.Top, arrows.Right, middle}, true);
  DrawBevel(ACanvas, {arrows.Left, middle, arrows.Right, arrows.Bottom}, true);
  const Integer cx = (arrows.Left + arrows.Right) / 2;
  const TColor color = IsEnabled() ? clBtnText : clGrayText;
  ACanvas->Brush()->SetColor(color);
  ACanvas->Pen()->SetColor(color);
  // Each triangle is centred in its own half: for a strip from 0 to 24 the middle is 12, so the
  // centres lie at 6 and 18. The triangles are 8 wide and 4 high.
  const Integer up = (arrows.Top + middle) / 2, down = (middle + arrows.Bottom) / 2;
  ACanvas->Polygon({{cx - 4, up + 2}, {cx + 4, up + 2}, {cx, up - 2}});
  ACanvas->Polygon({{cx - 4, down - 2}, {cx + 4, down - 2}, {cx, down + 2}});
}

void TCustomSpinEdit::Publish(TPublisher& P) {
  // Uses the same four names as the floating point class but goes through integer accessors, so a
  // whole-number edit exchanges whole numbers with its form.
  P.Property("Increment", &TCustomSpinEdit::IntIncrement, &TCustomSpinEdit::SetIntIncrement).Default(1);
  P.Property("MaxValue", &TCustomSpinEdit::IntMaxValue, &TCustomSpinEdit::SetIntMaxValue).Default(100);
  P.Property("MinValue", &TCustomSpinEdit::IntMinValue, &TCustomSpinEdit::SetIntMinValue).Default(0);
  P.Property("Value", &TCustomSpinEdit::IntValue, &TCustomSpinEdit::SetIntValue).Default(0);
}

// With no decimals the inherited formatting writes whole numbers, and the inherited parsing,
// limiting and stepping serve unchanged.
TCustomSpinEdit::TCustomSpinEdit(TComponent* AOwner) : TCustomFloatSpinEdit(AOwner) { SetDecimalPlaces(0); }

// --- TArrow --------------------------------------------------------------------------------------

void TArrow::Publish(TPublisher& P) {
  P.UnitName("Arrow");
  P.Field("ArrowColor", &TArrow::ArrowColor).Type(&TypeInfoTColor).Default(clBlack);
  P.Field("ArrowPointerAngle", &TArrow::ArrowPointerAngle).Default(60);
  P.Field("ArrowType", &TArrow::ArrowType).Default(atLeft);
  P.Field("ShadowColor", &TArrow::ShadowColor).Type(&TypeInfoTColor).Default(clBtnShadow);
  P.Field("ShadowType", &TArrow::ShadowType).Default(stEtchedIn);
}

TArrow::TArrow(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 10, 10); }

// A filled triangle drawn line by line, pointing the arrow's way.
void TArrow::Paint(TCanvas* ACanvas) {
  const Integer w = ClientWidth(), h = ClientHeight();
  // Below two pixels in either direction there is no room for both a tip and a base, so nothing is
  // drawn.
  if (w < 2 || h < 2) return;
  ACanvas->Pen()->SetColor(ArrowColor);
  const bool vertical = ArrowType == atUp || ArrowType == atDown;
  // Length runs from the tip to the base and breadth across it, so one loop serves all directions.
  // An ArrowType other than up, down or left is drawn pointing right.
  const Integer length = vertical ? h : w;
  const Integer breadth = vertical ? w : h;
  for (Integer i = 0; i < length; ++i) {
    // Row i from the tip: half its breadth grows linearly.
    const Integer half = (breadth / 2) * i / std::max(1, length - 1);
    // The extra 1 is there because LineTo leaves out its end pixel. In an 11 by 11 arrow, row 0
    // goes from 5 to 6 and so is one pixel, row 5 goes from 3 to 8, and row 10 fills 0 to 11.
    const Integer from = breadth / 2 - half, to = breadth / 2 + half + 1;
    const bool tipFirst = ArrowType == atUp || ArrowType == atLeft;
    // For down and right the rows are mirrored, so that row 0, the tip, lands on the last line of
    // the control.
    const Integer at = tipFirst ? i : length - 1 - i;
    if (vertical) {
      ACanvas->MoveTo(from, at);
      ACanvas->LineTo(to, at);
    } else {
      ACanvas->MoveTo(at, from);
      ACanvas->LineTo(at, to);
    }
  }
}

// --- TCustomCalendar --------------------------------------------------------------------------------

void TCustomCalendar::Publish(TPublisher& P) {
  P.UnitName("Calendar");
  P.Property("DateTime", &TCustomCalendar::DateTime, &TCustomCalendar::SetDateTime);
  P.Field("DisplaySettings", &TCustomCalendar::DisplaySettings)
      .Default(TDisplaySettings{dsShowHeadings, dsShowDayNames});
  P.Field("OnChange", &TCustomCalendar::OnChange);
  P.Field("OnDayChanged", &TCustomCalendar::OnDayChanged);
  P.Field("OnMonthChanged", &TCustomCalendar::OnMonthChanged);
  P.Field("OnYearChanged", &TCustomCalendar::OnYearChanged);
}

// The whole part of a TDateTime is the day and the fraction is the time, so rounding down starts
// the calendar at today without a time.
TCustomCalendar::TCustomCalendar(TComponent* AOwner) : TWinControl(AOwner), FDateTime(std::floor(Now())) {
  SetBounds(0, 0, 220, 190);
}

void TCustomCalendar::SetDateTime(TDateTime AValue) {
  if (AValue == FDateTime) return;
  Word y0, m0, d0, y1, m1, d1;
  // The old date must be split before FDateTime is overwritten, as the events below depend on
  // comparing both.
  DecodeDate(FDateTime, y0, m0, d0);
  DecodeDate(AValue, y1, m1, d1);
  // The new date is stored before any event, so handlers read the new value.
  FDateTime = AValue;
  Invalidate();
  if (IsLoading()) return;
  // Each part is compared by itself: going from 15 January to 15 February raises the month event
  // but not the day event, and a change of the time alone raises only OnChange. The order is year,
  // month, day, then the general event and DateTimeChanged.
  if (y0 != y1 && OnYearChanged) OnYearChanged(this);
  if (m0 != m1 && OnMonthChanged) OnMonthChanged(this);
  if (d0 != d1 && OnDayChanged) OnDayChanged(this);
  if (OnChange) OnChange(this);
  DateTimeChanged();
}

AnsiString TCustomCalendar::Date() const { return DateToStr(FDateTime); }

// Goes through SetDateTime, so a date given as text repaints the calendar and raises the same
// events as any other change.
void TCustomCalendar::SetDate(const AnsiString& AValue) { SetDateTime(StrToDate(AValue)); }

namespace {
// The calendar's grid: a title row, a row of day names, six weeks.
constexpr Integer kCalendarRows = 8;
}  // namespace

TCalendarPart TCustomCalendar::HitTest(Integer X, Integer Y) const {
  if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) return cpNoWhere;
  // A height of 190 gives rows of 23 pixels: the title takes Y 0 to 22, the day names 23 to 45,
  // and the days begin at 46. The lower bound of 1 avoids a division by zero in a very low
  // control. Pixels left over under the last row still count as dates.
  const Integer rowHeight = std::max(1, ClientHeight() / kCalendarRows);
  const Integer row = Y / rowHeight;
  // The outer 20 pixels at each end of the title row are reported as buttons, the rest as the
  // title.
  if (row == 0) return X < 20 || X >= ClientWidth() - 20 ? cpTitleBtn : cpTitle;
  if (row == 1) return cpNoWhere;
  return cpDate;
}

void TCustomCalendar::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  // Only a left press on the days goes on, so the row is at least 2 and the cell computed below is
  // never negative.
  if (AButton != mbLeft || HitTest(X, Y) != cpDate) return;
  Word year, month, day;
  DecodeDate(FDateTime, year, month, day);
  const TDateTime first = EncodeDate(year, month, 1);
  // Weeks begin on Monday.
  const Integer lead = (DayOfWeek(first) + 5) % 7;
  const Integer rowHeight = std::max(1, ClientHeight() / kCalendarRows);
  // Cells are numbered from 0 at the top left, seven to a week. At 220 by 190, a press at X 100, Y
  // 50 falls in row 50 / 23 = 2, the first week, and column 700 / 220 = 3, so it is cell 3, a
  // Thursday.
  const Integer cell = (Y / rowHeight - 2) * 7 + X * 7 / std::max(1, ClientWidth());
  // If the month begins on a Wednesday, lead is 2 and cell 3 is the first day plus 1, the 2nd.
  // Cells before the first or after the last day reach into the neighbouring month, which then
  // becomes the shown one. The fraction added at the end keeps the time of day.
  SetDateTime(first + (cell - lead) + (FDateTime - std::floor(FDateTime)));
}

void TCustomCalendar::Paint(TCanvas* ACanvas) {
  const Integer w = ClientWidth(), rowHeight = std::max(1, ClientHeight() / kCalendarRows);
  Word year, month, day;
  DecodeDate(FDateTime, year, month, day);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(Font()->Color());
  const AnsiString title = FormatSettings().LongMonthNames[month - 1] + " " + IntToStr(year);
  ACanvas->TextOut((w - ACanvas->TextWidth(title)) / 2, 2, title);
  // ShortDayNames starts with Sunday while the grid starts with Monday, so column 0 reads name 1
  // and column 6 wraps round to name 0.
  if (DisplaySettings.Contains(dsShowDayNames))
    for (Integer d = 0; d < 7; ++d)
      ACanvas->TextOut(d * w / 7 + 2, rowHeight, FormatSettings().ShortDayNames[(d + 1) % 7]);
  const TDateTime first = EncodeDate(year, month, 1);
  // DayOfWeek counts from 1 for Sunday. Monday gives (2 + 5) % 7 = 0 empty cells before the first
  // day and Sunday gives (1 + 5) % 7 = 6. MouseDown uses the same formula, and both must agree or
  // a press would pick another day than the one drawn.
  const Integer lead = (DayOfWeek(first) + 5) % 7;
  const Integer days = DaysInAMonth(year, month);
  for (Integer d = 1; d <= days; ++d) {
    const Integer cell = lead + d - 1;
    // Both edges are computed from the full width, so rounding leaves no gaps: at a width of 220
    // the first cell is 0 to 31 and the second starts at 31. With a lead of 2, the 15th is cell
    // 16, which is column 2 of the third week.
    const TRect r{(cell % 7) * w / 7, (2 + cell / 7) * rowHeight, (cell % 7 + 1) * w / 7, (3 + cell / 7) * rowHeight};
    if (d == day) {
      ACanvas->Brush()->SetColor(clHighlight);
      ACanvas->FillRect(r);
      // The brush goes back to clear so that the following day numbers are written without a
      // filled background.
      ACanvas->Brush()->SetStyle(bsClear);
    }
    ACanvas->Font()->SetColor(d == day ? clHighlightText : Font()->Color());
    ACanvas->TextOut(r.Left + 2, r.Top + 1, IntToStr(d));
  }
}

// --- Edits with a button ---------------------------------------------------------------------------

void TCustomEditButton::Publish(TPublisher& P) {
  P.UnitName("EditBtn");
  P.Field("ButtonCaption", &TCustomEditButton::ButtonCaption);
  P.Field("ButtonHint", &TCustomEditButton::ButtonHint);
  P.Field("ButtonWidth", &TCustomEditButton::ButtonWidth).Default(23);
  P.Field("DirectInput", &TCustomEditButton::DirectInput).Default(true);
  P.Field("Flat", &TCustomEditButton::Flat).Default(false);
  P.Field("OnButtonClick", &TCustomEditButton::OnButtonClick);
}

TCustomEditButton::TCustomEditButton(TComponent* AOwner) : TCustomEdit(AOwner) { SetBounds(0, 0, 103, 23); }

void TCustomEditButton::ButtonClick() {
  // RunDialog is modal and may outlive this control, so Alive is checked before the event handler
  // is read from it.
  TDispatch dispatch(this);
  if (!IsEnabled()) return;
  RunDialog();
  // The event follows a cancelled dialog as well, because RunDialog does not report how it ended.
  if (dispatch.Alive() && OnButtonClick) OnButtonClick(this);
}

void TCustomEditButton::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  // The button is a painted strip and not a child control. With a width of 103 and a ButtonWidth
  // of 23 it covers X from 80 to 102.
  if (AButton == mbLeft && X >= Width() - ButtonWidth && X < Width()) {
    // The click must be withdrawn first, since ButtonClick may stay in a modal dialog and the
    // control may be gone when it returns.
    CancelClick();
    ButtonClick();
  }
}

void TCustomEditButton::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  // The left edge is held at 0 when the control is narrower than its button; the text area then
  // has no width.
  const TRect button{std::max(0, r.Right - ButtonWidth), r.Top, r.Right, r.Bottom};
  DrawBevel(ACanvas, {r.Left, r.Top, button.Left, r.Bottom}, false);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
  // The height of the fixed sample "Wg" is used instead of that of the text, so the line keeps its
  // place whatever the text is, even when it is empty.
  ACanvas->TextRect({r.Left, r.Top, button.Left, r.Bottom}, 4, (r.Bottom - ACanvas->TextHeight("Wg")) / 2,
                    ShownText());
  ACanvas->Brush()->SetColor(clBtnFace);
  ACanvas->FillRect(button);
  DrawBevel(ACanvas, button, true);
  const AnsiString caption = ButtonCaption.empty() ? AnsiString("...") : ButtonCaption;
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->TextOut(button.Left + (ButtonWidth - ACanvas->TextWidth(caption)) / 2,
                   (r.Bottom - ACanvas->TextHeight(caption)) / 2, caption);
}

void TFileNameEdit::Publish(TPublisher& P) {
  P.Field("DefaultExt", &TFileNameEdit::DefaultExt);
  P.Field("DialogKind", &TFileNameEdit::DialogKind).Default(dkOpen);
  P.Field("DialogOptions", &TFileNameEdit::DialogOptions).Default(TOpenOptions{ofEnableSizing, ofViewDetail});
  P.Field("DialogTitle", &TFileNameEdit::DialogTitle);
  P.Property("FileName", &TFileNameEdit::FileName, &TFileNameEdit::SetFileName);
  P.Field("Filter", &TFileNameEdit::Filter);
  P.Field("FilterIndex", &TFileNameEdit::FilterIndex).Default(0);
  P.Field("HideDirectories", &TFileNameEdit::HideDirectories).Default(false);
  P.Field("InitialDir", &TFileNameEdit::InitialDir);
}

void TFileNameEdit::RunDialog() {
  // The save and picture dialogs are handled through a TOpenDialog pointer, so a single set of
  // assignments below serves every kind. An unlisted kind gets the plain open dialog.
  TOpenDialog* dialog = nullptr;
  switch (DialogKind) {
    case dkSave: dialog = new TSaveDialog(nullptr); break;
    case dkPictureOpen: dialog = new TOpenPictureDialog(nullptr); break;
    case dkPictureSave: dialog = new TSavePictureDialog(nullptr); break;
    default: dialog = new TOpenDialog(nullptr); break;
  }
  // From here the dialog is released on every way out, including the return after a cancel.
  TOwned<TOpenDialog> owned(dialog);
  dialog->Title = DialogTitle;
  dialog->DefaultExt = DefaultExt;
  dialog->Filter = Filter;
  dialog->FilterIndex = FilterIndex;
  dialog->Options = DialogOptions;
  // Without a fixed starting folder, the dialog opens where the present file lies: "/srv/a.txt"
  // starts it in "/srv/".
  dialog->InitialDir = InitialDir.empty() ? ExtractFilePath(FileName()) : InitialDir;
  dialog->FileName = FileName();
  if (!dialog->Execute()) return;
  // The chosen filter is kept, so the next dialog opens with it. A cancelled dialog has already
  // returned and changes neither the filter nor the file name.
  FilterIndex = dialog->FilterIndex;
  SetFileName(dialog->FileName);
}

void TDirectoryEdit::Publish(TPublisher& P) {
  P.Property("Directory", &TDirectoryEdit::Directory, &TDirectoryEdit::SetDirectory);
  P.Field("DialogTitle", &TDirectoryEdit::DialogTitle);
  P.Field("RootDir", &TDirectoryEdit::RootDir);
  P.Field("ShowHidden", &TDirectoryEdit::ShowHidden).Default(false);
}

void TDirectoryEdit::RunDialog() {
  TScopedDialog<TSelectDirectoryDialog> dialog(nullptr);
  dialog->Title = DialogTitle;
  // RootDir serves only as the starting folder while the edit is empty; a folder already entered
  // takes precedence.
  dialog->InitialDir = Directory().empty() ? RootDir : Directory();
  dialog->FileName = Directory();
  if (ShowHidden) dialog->Options.Include(ofForceShowHidden);
  // The directory dialog hands back the chosen folder in FileName, the same field that was preset
  // above.
  if (dialog->Execute()) SetDirectory(dialog->FileName);
}

void TDateEdit::Publish(TPublisher& P) {
  P.Field("CalendarDisplaySettings", &TDateEdit::CalendarDisplaySettings)
      .Default(TDisplaySettings{dsShowHeadings, dsShowDayNames});
  P.Field("CancelCaption", &TDateEdit::CancelCaption);
  P.Field("DateFormat", &TDateEdit::DateFormat);
  P.Field("DateOrder", &TDateEdit::DateOrder).Default(doNone);
  P.Field("DefaultToday", &TDateEdit::DefaultToday).Default(false);
  P.Field("DialogTitle", &TDateEdit::DialogTitle);
  P.Field("OKCaption", &TDateEdit::OKCaption);
}

TDateEdit::TDateEdit(TComponent* AOwner) : TCustomEditButton(AOwner) {}

AnsiString TDateEdit::EffectiveDateFormat() const {
  // An explicit DateFormat wins over DateOrder, and without either the system's short format
  // applies. Date and SetDate both use this result, so text written by one is read back by the
  // other in the same order of day, month and year.
  if (!DateFormat.empty()) return DateFormat;
  switch (DateOrder) {
    case doDMY: return "dd/mm/yyyy";
    case doMDY: return "mm/dd/yyyy";
    case doYMd: return "yyyy/mm/dd";
    default: return FormatSettings().ShortDateFormat;
  }
}

TDateTime TDateEdit::Date() const {
  const AnsiString text(Utf8Trim(Text()));
  // 0 stands for "no date" and is returned both for blank text and for text that does not parse,
  // so a caller cannot tell the two apart by it.
  if (text.empty()) return 0;
  // The settings are copied before the format is replaced, so the program-wide ones stay as they
  // are.
  TFormatSettings fs = FormatSettings();
  fs.ShortDateFormat = EffectiveDateFormat();
  TDateTime date = 0;
  return TryStrToDate(text, date, fs) ? date : 0;
}

void TDateEdit::SetDate(TDateTime AValue) {
  // The counterpart to Date: 0 empties the edit instead of showing day 0.
  SetText(AValue == 0 ? AnsiString() : FormatDateTime(EffectiveDateFormat(), AValue));
}

void TDateEdit::RunDialog() {
  TScopedDialog<TCalendarDialog> dialog(nullptr);
  dialog->Title = DialogTitle;
  dialog->OKCaption = OKCaption;
  dialog->CancelCaption = CancelCaption;
  const TDateTime date = Date();
  // An empty or unreadable date opens the calendar at today, but the edit receives a date only
  // when the dialog is confirmed.
  dialog->Date = date != 0 ? date : std::floor(Now());
  if (dialog->Execute()) SetDate(dialog->Date);
}

void TCalcEdit::Publish(TPublisher& P) {
  P.Property("AsFloat", &TCalcEdit::AsFloat, &TCalcEdit::SetAsFloat);
  P.Property("AsInteger", &TCalcEdit::AsInteger, &TCalcEdit::SetAsInteger);
  P.Field("CalculatorPrecision", &TCalcEdit::CalculatorPrecision).Default(15);
  P.Field("DialogTitle", &TCalcEdit::DialogTitle);
}

// Text that is no number counts as 0, so the calculator always has a value to start from.
Double TCalcEdit::AsFloat() const {
  Extended value = 0;
  return TryStrToFloat(Text(), value) ? value : 0;
}

void TCalcEdit::SetAsFloat(Double AValue) { SetText(FloatToStr(AValue)); }

void TCalcEdit::RunDialog() {
  TScopedDialog<TCalculatorDialog> dialog(nullptr);
  dialog->Title = DialogTitle;
  dialog->Precision = CalculatorPrecision;
  dialog->Value = AsFloat();
  // The text is rewritten only on confirmation, so cancelling keeps even text that AsFloat could
  // not read.
  if (dialog->Execute()) SetAsFloat(dialog->Value);
}

// --- TFileListBox ----------------------------------------------------------------------------------

void TFileListBox::Publish(TPublisher& P) {
  P.UnitName("FileCtrl");
  P.Property("Directory", &TFileListBox::Directory, &TFileListBox::SetDirectory);
  P.Property("FileType", &TFileListBox::FileType, &TFileListBox::SetFileType).Default(TFileType{ftNormal});
  P.Property("Mask", &TFileListBox::Mask, &TFileListBox::SetMask);
  P.Field("ShowGlyphs", &TFileListBox::ShowGlyphs).Default(false);
  P.Field("OnChange", &TFileListBox::OnChange);
}

TFileListBox::TFileListBox(TComponent* AOwner) : TCustomListBox(AOwner), FDirectory(GetCurrentDir()) {
  // Fills the list at once with the current folder, so a list made in code shows files before any
  // property is set.
  UpdateFileList();
}

void TFileListBox::SetDirectory(const AnsiString& AValue) {
  FDirectory = AValue;
  // Rescans even when the folder is the same, so assigning it again works as a refresh. While
  // loading, the scan waits for Loaded; otherwise a form that sets folder, mask and type would
  // read the disk three times.
  if (!IsLoading()) UpdateFileList();
}

void TFileListBox::SetMask(const AnsiString& AValue) {
  // An empty mask must become "*": SplitText returns no parts for an empty text, and a file that
  // has no mask to match is left out.
  FMask = AValue.empty() ? AnsiString("*") : AValue;
  if (!IsLoading()) UpdateFileList();
}

void TFileListBox::SetFileType(TFileType AValue) {
  FFileType = AValue;
  if (!IsLoading()) UpdateFileList();
}

void TFileListBox::Loaded() {
  inherited::Loaded();
  UpdateFileList();
}

void TFileListBox::UpdateFileList() {
  Integer attr = 0;
  if (FFileType.Contains(ftHidden)) attr |= faHidden;
  if (FFileType.Contains(ftDirectory)) attr |= faDirectory;
  if (FFileType.Contains(ftSystem)) attr |= faSysFile;
  // Asks for every name and applies the masks below, because there may be several masks and
  // folders are listed whatever the masks say.
  const std::vector<TSearchEntry> entries = FindEntries(IncludeTrailingPathDelimiter(FDirectory) + "*", attr);
  std::vector<AnsiString> folders, files;
  const std::vector<AnsiString> masks = SplitText(FMask, ';');
  for (const TSearchEntry& e : entries) {
    if (e.Name == "." || e.Name == "..") {
      // The entry for the folder itself is dropped; the one for the parent is offered as "[..]"
      // when folders are wanted.
      if (e.Name == ".." && FFileType.Contains(ftDirectory)) folders.push_back("[..]");
      continue;
    }
    if (e.Attr & faDirectory) {
      // The brackets set folders apart from files in the list, so the item text of a folder is not
      // its bare name.
      if (FFileType.Contains(ftDirectory)) folders.push_back("[" + e.Name + "]");
      continue;
    }
    const bool readOnly = (e.Attr & faReadOnly) != 0;
    // With ftNormal, every file the search returned may pass, read-only ones included. Without it
    // only read-only files do, and only if ftReadOnly is set.
    if (!(FFileType.Contains(ftNormal) || (readOnly && FFileType.Contains(ftReadOnly)))) continue;
    // One matching mask is enough, and a file that fits several is still added once. Blanks round
    // a mask are trimmed, so "*.cpp; *.h" works as two masks.
    if (std::any_of(masks.begin(), masks.end(),
                    [&](const AnsiString& m) { return MatchesFileMask(e.Name, AnsiString(Utf8Trim(m))); }))
      files.push_back(e.Name);
  }
  // Folders and files are sorted apart and added one after the other, so folders come first
  // whatever their names.
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  // The whole refill is bracketed as a single update of the items, and OnChange is raised after
  // it, when the list is complete.
  Items()->BeginUpdate();
  Items()->Clear();
  for (const AnsiString& f : folders) Items()->Add(f);
  for (const AnsiString& f : files) Items()->Add(f);
  Items()->EndUpdate();
  if (!IsLoading() && OnChange) OnChange(this);
}

AnsiString TFileListBox::FileName() const {
  // Without a selected item there is no name to join, and the result is empty instead of the bare
  // folder.
  if (ItemIndex() < 0) return AnsiString();
  return IncludeTrailingPathDelimiter(FDirectory) + Items()->Strings(ItemIndex());
}

// --- TFilterComboBox -------------------------------------------------------------------------------

void TFilterComboBox::Publish(TPublisher& P) {
  P.UnitName("FileCtrl");
  P.Field("FileList", &TFilterComboBox::FileList);
  P.Property("Filter", &TFilterComboBox::Filter, &TFilterComboBox::SetFilter);
}

TFilterComboBox::TFilterComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  // The user can only pick from the list, because a typed text would have no mask belonging to it.
  Style = csDropDownList;
  SetFilter("All files (*.*)|*.*");
}

void TFilterComboBox::SetFilter(const AnsiString& AValue) {
  FFilter = AValue;
  const std::vector<AnsiString> parts = SplitText(AValue, '|');
  FMasks.clear();
  Items()->BeginUpdate();
  Items()->Clear();
  // The parts come in pairs of description and mask. "Text|*.txt|All|*" gives two items with the
  // masks "*.txt" and "*". A last description without a mask gets "*". Item n must always belong
  // to FMasks[n], as Mask looks it up by the item index.
  for (std::size_t i = 0; i + 1 < parts.size() || i < parts.size(); i += 2) {
    Items()->Add(parts[i]);
    FMasks.push_back(i + 1 < parts.size() ? parts[i + 1] : AnsiString("*"));
  }
  Items()->EndUpdate();
  if (Items()->Count() > 0) SetItemIndex(0);
}

AnsiString TFilterComboBox::Mask() const {
  const Integer at = ItemIndex();
  // The range check also covers the moment in SetFilter when an item has been added but its mask
  // has not, and the state with nothing selected; "*" is the answer in both.
  return at >= 0 && at < static_cast<Integer>(FMasks.size()) ? FMasks[static_cast<std::size_t>(at)] : AnsiString("*");
}

void TFilterComboBox::TextChanged() {
  inherited::TextChanged();
  // A mask may hold several patterns, such as "*.c;*.h"; it is passed on whole and the file list
  // splits it.
  if (FileList && !IsLoading()) FileList->SetMask(Mask());
}

void TFilterComboBox::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FileList) FileList = nullptr;
}

// --- Bit buttons and the button panel ----------------------------------------------------------------

namespace {

// SetKind and SetDefaultCaption use the button kind as the index into the table of these, so its
// rows must stay in the order of TBitBtnKind. Both leave out bkCustom before the lookup. The
// ampersand in a caption marks the accelerator key.
struct TKindInfo {
  const char* Caption;
  Integer ModalResult;
};

// The captions and modal results of the kinds.
const TKindInfo kKinds[] = {
    {"", 0},           {"&OK", 1},     {"Cancel", 2},       {"&Help", 0},        {"&Yes", 6},
    {"&No", 7},        {"&Close", 11}, {"Abort", 3},        {"&Retry", 4},       {"&Ignore", 5},
    {"&All", 12},      {"No to all", 13}, {"Yes to &All", 10},
};

}  // namespace

// --- Button pictures ----------------------------------------------------------------------------

void DrawGlyph(TCanvas* ACanvas, Integer X, Integer Y, const TBitmap* AGlyph, Integer ANumGlyphs, bool AEnabled) {
  if (!AGlyph || AGlyph->Width() <= 0) return;
  // A glyph may hold several pictures side by side: a 32 by 16 bitmap with ANumGlyphs 2 is two of
  // 16 by 16. A count below 1 is taken as 1, which also avoids a division by zero.
  const Integer parts = std::max(1, ANumGlyphs);
  const Integer w = AGlyph->Width() / parts, h = AGlyph->Height();
  auto list = MakeOwned<TCustomImageList>(nullptr);
  list->SetWidth(std::max(1, w));
  list->SetHeight(std::max(1, h));
  // The image list has the size of one picture, so adding the strip may yield several images. A
  // disabled button shows the second with the enabled flag set, as it is already drawn for that
  // state; without a second image the first is drawn with the disabled flag.
  list->Add(const_cast<TBitmap*>(AGlyph));
  // The second image is the platform's disabled one, when given.
  if (!AEnabled && list->Count() > 1)
    list->Draw(ACanvas, X, Y, 1, true);
  else
    list->Draw(ACanvas, X, Y, 0, AEnabled);
}

namespace {

// The width and height of the picture a button shows (glyph or image).
TSize GlyphSize(const TBitmap* AGlyph, Integer ANumGlyphs, TCustomImageList* AImages, Integer AIndex) {
  // A valid image index takes precedence over the glyph. DrawButtonContent chooses the picture by
  // the same test, and both must agree or the space measured would not fit what is drawn.
  if (AImages && AIndex >= 0 && AIndex < AImages->Count()) return {AImages->Width(), AImages->Height()};
  if (AGlyph && AGlyph->Width() > 0) return {AGlyph->Width() / std::max(1, ANumGlyphs), AGlyph->Height()};
  return {0, 0};
}

}  // namespace

void DrawButtonContent(TCanvas* ACanvas, const TRect& ARect, const TBitmap* AGlyph, Integer ANumGlyphs,
                       TCustomImageList* AImages, Integer AIndex, TButtonLayout ALayout, Integer AMargin,
                       Integer ASpacing, const AnsiString& ACaption, bool AEnabled, TColor AFontColor, Integer AShift) {
  const TRect& r = ARect;
  const TSize glyph = GlyphSize(AGlyph, ANumGlyphs, AImages, AIndex);
  const TSize text = ACaption.empty() ? TSize{0, 0} : ACanvas->TextExtent(ACaption);
  // Spacing counts only between two things, so a picture or a caption alone is centred exactly.
  const Integer gap = glyph.cx > 0 && text.cx > 0 ? ASpacing : 0;
  const bool across = ALayout == blGlyphLeft || ALayout == blGlyphRight;
  const Integer total = across ? glyph.cx + gap + text.cx : glyph.cy + gap + text.cy;
  // A negative margin centres picture and caption as one block. In a width of 100, a 16 pixel
  // glyph, a gap of 4 and a 40 pixel text take 60, so start is 20. With the glyph on the left it
  // is drawn at 20 and the text at 40; on the right, the text is at 20 and the glyph at 64.
  const Integer start = AMargin >= 0 ? AMargin
                                     : (across ? r.Left + (r.Right - r.Left - total) / 2
                                               : r.Top + (r.Bottom - r.Top - total) / 2);
  const Integer midY = r.Top + (r.Bottom - r.Top) / 2, midX = r.Left + (r.Right - r.Left) / 2;
  TPoint g{}, t{};
  if (across) {
    const bool glyphFirst = ALayout == blGlyphLeft;
    // Along the layout's direction the second item starts after the first and the gap; in the
    // other direction each is centred by its own size.
    g = {glyphFirst ? start : start + text.cx + gap, midY - glyph.cy / 2};
    t = {glyphFirst ? start + glyph.cx + gap : start, midY - text.cy / 2};
  } else {
    const bool glyphFirst = ALayout == blGlyphTop;
    g = {midX - glyph.cx / 2, glyphFirst ? start : start + text.cy + gap};
    t = {midX - text.cx / 2, glyphFirst ? start + glyph.cy + gap : start};
  }
  if (AImages && AIndex >= 0 && AIndex < AImages->Count())
    AImages->Draw(ACanvas, g.X + AShift, g.Y + AShift, AIndex, AEnabled);
  else
    DrawGlyph(ACanvas, g.X + AShift, g.Y + AShift, AGlyph, ANumGlyphs, AEnabled);
  if (!ACaption.empty()) {
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(AEnabled ? AFontColor : clGrayText);
    // AShift moves caption and picture by the same amount to the right and down, so their distance
    // stays the same.
    ACanvas->TextOut(t.X + AShift, t.Y + AShift, ACaption);
  }
}

void TCustomBitBtn::Publish(TPublisher& P) {
  P.UnitName("Buttons");
  P.Property("DefaultCaption", &TCustomBitBtn::DefaultCaption, &TCustomBitBtn::SetDefaultCaption).Default(false);
  P.Property("Glyph", &TCustomBitBtn::Glyph, &TCustomBitBtn::SetGlyph);
  P.Field("GlyphShowMode", &TCustomBitBtn::GlyphShowMode).Default(gsmApplication);
  P.Property("ImageIndex", &TCustomBitBtn::ImageIndex, &TCustomBitBtn::SetImageIndex).Default(-1);
  P.Property("Images", &TCustomBitBtn::Images, &TCustomBitBtn::SetImages);
  P.Property("Kind", &TCustomBitBtn::Kind, &TCustomBitBtn::SetKind).Default(bkCustom);
  P.Field("Layout", &TCustomBitBtn::Layout).Default(blGlyphLeft);
  P.Field("Margin", &TCustomBitBtn::Margin).Default(-1);
  P.Field("NumGlyphs", &TCustomBitBtn::NumGlyphs).Default(1);
  P.Field("Spacing", &TCustomBitBtn::Spacing).Default(4);
}

// FGlyph exists for the button's whole life, which is why painting and ShownPicture use it without
// a null test. An empty bitmap stands for "no glyph".
TCustomBitBtn::TCustomBitBtn(TComponent* AOwner) : TCustomButton(AOwner), FGlyph(new TBitmap()) {}

TCustomBitBtn::~TCustomBitBtn() { FGlyph->Free(); }

void TCustomBitBtn::SetGlyph(TBitmap* AValue) {
  if (AValue) {
    // The picture is copied into the button's own bitmap, so the caller keeps AValue. Null does
    // not leave a null pointer but puts a fresh empty bitmap in place of the old one.
    FGlyph->Assign(AValue);
  } else {
    FGlyph->Free();
    FGlyph = new TBitmap();
  }
  PictureChanged();
}

void TCustomBitBtn::SetImages(TCustomImageList* AValue) {
  if (SetImageListReference(this, FImages, AValue)) PictureChanged();
}

void TCustomBitBtn::SetImageIndex(Integer AValue) {
  if (AValue == FImageIndex) return;
  FImageIndex = AValue;
  PictureChanged();
}

void TCustomBitBtn::PictureChanged() {
  // Repaints the button's own drawing and also tells the peer, which is left alone while the form
  // is still loading.
  Invalidate();
  if (!IsLoading()) PeerPropertiesChanged();
}

void TCustomBitBtn::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FImages) {
    // The pointer is cleared before the refresh, so the picture is worked out again without the
    // removed list and falls back to the glyph.
    FImages = nullptr;
    PictureChanged();
  }
}

bool TCustomBitBtn::ShownPicture(TBitmap* ABitmap) const {
  // Follows the same precedence as painting: a valid image from the list, then the glyph. False
  // means there is no picture to show.
  if (FImages && FImageIndex >= 0 && FImageIndex < FImages->Count()) return FImages->GetBitmap(FImageIndex, ABitmap);
  if (FGlyph->Width() <= 0 || FGlyph->Height() <= 0) return false;
  const Integer w = FGlyph->Width() / std::max(1, NumGlyphs);
  // The target is sized to one picture and not to the whole strip, so a 32 pixel glyph with
  // NumGlyphs 2 gives a bitmap 16 wide holding the enabled state.
  ABitmap->SetSize(std::max(w, 1), FGlyph->Height());
  DrawGlyph(ABitmap->Canvas(), 0, 0, FGlyph, NumGlyphs, true);
  return true;
}

void TCustomBitBtn::PaintWidget(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  DrawBevel(ACanvas, r, true);
  // The accelerator mark is removed because the caption is drawn as plain text, where "&OK" would
  // show its ampersand.
  DrawButtonContent(ACanvas, r, FGlyph, NumGlyphs, FImages, FImageIndex, Layout, Margin, Spacing,
                    StripAccelerators(Caption()), IsEnabled(), Font()->Color(), 0);
}

void TCustomBitBtn::SetKind(TBitBtnKind AValue) {
  FKind = AValue;
  // bkCustom leaves the caption and modal result as they are, so switching to it does not undo
  // what an earlier kind has set.
  if (AValue == bkCustom) return;
  ModalResult = kKinds[AValue].ModalResult;
  // A caption given by the user survives a change of kind unless DefaultCaption is on, while the
  // modal result follows the kind regardless.
  if (FDefaultCaption || Caption().empty()) SetCaption(Translate(kKinds[AValue].Caption));
}

void TCustomBitBtn::SetDefaultCaption(bool AValue) {
  FDefaultCaption = AValue;
  // Turning this on replaces the caption at once; turning it off keeps the present text and merely
  // stops later kinds from overwriting it.
  if (AValue && FKind != bkCustom) SetCaption(Translate(kKinds[FKind].Caption));
}

void TCustomButtonPanel::Publish(TPublisher& P) {
  P.UnitName("ButtonPanel");
  P.Property("ButtonOrder", &TCustomButtonPanel::ButtonOrder, &TCustomButtonPanel::SetButtonOrder)
      .Default(boDefault);
  // These four have no setter: the panel makes the buttons itself, and a form can change their
  // properties but not put other buttons in their place.
  P.Property("CancelButton", &TCustomButtonPanel::CancelButton, nullptr);
  P.Property("CloseButton", &TCustomButtonPanel::CloseButton, nullptr);
  P.Property("DefaultButton", &TCustomButtonPanel::DefaultButton, &TCustomButtonPanel::SetDefaultButton)
      .Default(pbOK);
  P.Property("HelpButton", &TCustomButtonPanel::HelpButton, nullptr);
  P.Property("OKButton", &TCustomButtonPanel::OKButton, nullptr);
  P.Field("ShowBevel", &TCustomButtonPanel::ShowBevel).Default(true);
  P.Property("ShowButtons", &TCustomButtonPanel::ShowButtons, &TCustomButtonPanel::SetShowButtons)
      .Default(TPanelButtons{pbOK, pbCancel, pbClose, pbHelp});
  P.Field("ShowGlyphs", &TCustomButtonPanel::ShowGlyphs).Default(TPanelButtons{pbOK, pbCancel, pbClose, pbHelp});
  P.Property("Spacing", &TCustomButtonPanel::Spacing, &TCustomButtonPanel::SetSpacing).Default(6);
}

TCustomButtonPanel::TCustomButtonPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  // The loop index is also the position in FButtons, which is read elsewhere by TPanelButton, so
  // both arrays must keep the order of that type.
  const TBitBtnKind kinds[] = {bkOK, bkCancel, bkClose, bkHelp};
  const char* names[] = {"OKButton", "CancelButton", "CloseButton", "HelpButton"};
  for (Integer i = 0; i < 4; ++i) {
    // The buttons belong to the panel; a stored form names them through
    // the panel's properties.
    auto* button = new TPanelBitBtn(this);
    button->SetName(names[i]);
    // Set before the kind, so that SetKind then fills in the caption belonging to it.
    button->SetDefaultCaption(true);
    button->SetKind(kinds[i]);
    button->SetParent(this);
    FButtons[i] = button;
  }
  FButtons[pbOK]->Default = true;
  FButtons[pbCancel]->Cancel = true;
  BevelOuter = bvNone;
  // The alignment and bounds come after the loop, because a change of bounds leads to Arrange,
  // which uses all four buttons without a null test.
  SetAlign(alBottom);
  SetBounds(0, 0, 200, 34);
  Arrange();
}

void TCustomButtonPanel::SetShowButtons(TPanelButtons AValue) {
  FShowButtons = AValue;
  Arrange();
}

void TCustomButtonPanel::SetButtonOrder(TButtonOrder AValue) {
  FButtonOrder = AValue;
  Arrange();
}

void TCustomButtonPanel::SetDefaultButton(TPanelButton AValue) {
  FDefaultButton = AValue;
  // Sets the flag on every button, so the former default loses it and two can never hold it
  // together.
  for (Integer i = 0; i < 4; ++i) FButtons[i]->Default = i == AValue;
}

void TCustomButtonPanel::SetSpacing(Integer AValue) {
  FSpacing = AValue;
  Arrange();
}

void TCustomButtonPanel::BoundsChanged(bool AFromLayout) {
  inherited::BoundsChanged(AFromLayout);
  // The buttons are placed from the right edge and take their height from the panel, so each
  // change of size needs a new arrangement.
  Arrange();
}

void TCustomButtonPanel::Arrange() {
  // From the right edge leftwards.
  std::vector<TPanelButton> right;
  // The lists are read from the right edge, so they run opposite to what is seen: Cancel, OK,
  // Close here appears as Close, OK, Cancel from left to right.
  switch (FButtonOrder) {
    case boCloseOKCancel: right = {pbCancel, pbOK, pbClose}; break;
    default: right = {pbOK, pbCancel, pbClose}; break;
  }
  // With the default height of 34 and a spacing of 6 this gives 22; in a panel too low for its
  // spacing it stays at 1 instead of turning negative.
  const Integer height = std::max(1, Height() - 2 * FSpacing);
  Integer x = Width() - FSpacing;
  for (TPanelButton b : right) {
    TPanelBitBtn* button = FButtons[b];
    button->SetVisible(FShowButtons.Contains(b));
    // A hidden button takes no room, and the next one moves up to the edge. With a panel width of
    // 200, a spacing of 6 and buttons 75 wide, OK starts at 119 and Cancel at 38.
    if (!FShowButtons.Contains(b)) continue;
    x -= button->Width();
    button->SetBounds(x, FSpacing, button->Width(), height);
    x -= FSpacing;
  }
  // Help stands apart at the left edge and is not part of the chain from the right.
  TPanelBitBtn* help = FButtons[pbHelp];
  help->SetVisible(FShowButtons.Contains(pbHelp));
  help->SetBounds(FSpacing, FSpacing, help->Width(), height);
}

// --- Shell views -------------------------------------------------------------------------------------

void TShellView::Publish(TPublisher& P) {
  P.UnitName("ShellCtrls");
  P.Property("FileSortType", &TShellView::FileSortType, &TShellView::SetFileSortType).Default(fstNone);
  P.Property("ObjectTypes", &TShellView::ObjectTypes, &TShellView::SetObjectTypes);
  P.Property("Root", &TShellView::Root, &TShellView::SetRoot);
}

TShellView::TShellView(TComponent* AOwner) : TCustomControl(AOwner) {
  SetParentColor(false);
  SetBounds(0, 0, 150, 100);
}

void TShellView::SetRoot(const AnsiString& AValue) {
  FRoot = AValue;
  // The three setters rescan the folder at once, except while loading, when Loaded does it a
  // single time with all properties known.
  if (!IsLoading()) Refill();
}

void TShellView::SetObjectTypes(TObjectTypes AValue) {
  FObjectTypes = AValue;
  if (!IsLoading()) Refill();
}

void TShellView::SetFileSortType(TFileSortType AValue) {
  FFileSortType = AValue;
  if (!IsLoading()) Refill();
}

void TShellView::Loaded() {
  inherited::Loaded();
  Refill();
}

void TShellView::Refill() {
  // An empty root means the current folder, looked up at each refill. SelectedPath resolves it in
  // the same way.
  const AnsiString folder = FRoot.empty() ? GetCurrentDir() : FRoot;
  const Integer attr = (FObjectTypes.Contains(otFolders) ? faDirectory : 0) | (FObjectTypes.Contains(otHidden) ? faHidden : 0);
  std::vector<AnsiString> folders, files;
  for (const TSearchEntry& e : FindEntries(IncludeTrailingPathDelimiter(folder) + "*", attr)) {
    if (e.Name == "." || e.Name == "..") continue;
    // The mask is applied to files alone; folders are shown whatever their names if otFolders is
    // set.
    if (e.Attr & faDirectory) {
      if (FObjectTypes.Contains(otFolders)) folders.push_back(e.Name);
    } else if (FObjectTypes.Contains(otNonFolders) && MatchesFileMask(e.Name, Mask())) {
      files.push_back(e.Name);
    }
  }
  FEntries.clear();
  // The first scan has split the names into two lists and so lost their order. Here the folder is
  // read again and the names that passed are taken in the order found; an entry that appeared
  // between the two scans is not in the lists and is left out.
  if (FFileSortType == fstNone) {
    // The folder's own order, folders and files mixed as found.
    for (const TSearchEntry& e : FindEntries(IncludeTrailingPathDelimiter(folder) + "*", attr)) {
      const bool isFolder = (e.Attr & faDirectory) != 0;
      if ((isFolder && std::find(folders.begin(), folders.end(), e.Name) != folders.end()) ||
          (!isFolder && std::find(files.begin(), files.end(), e.Name) != files.end()))
        FEntries.push_back(e.Name);
    }
  } else {
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    FEntries = folders;
    FEntries.insert(FEntries.end(), files.begin(), files.end());
    // Alphabetical order mixes folders and files, while the other sorted order keeps folders
    // first. A folder "b" with files "a" and "c" gives a, b, c in the first case and b, a, c in
    // the second.
    if (FFileSortType == fstAlphabet) std::sort(FEntries.begin(), FEntries.end());
  }
  // The old index would point to some other entry now. It is reset directly and not through
  // SetSelected, so SelectionChanged does not run here.
  FSelected = -1;
  Invalidate();
}

void TShellView::SetSelected(Integer AValue) {
  // Keeps FSelected at -1 or a valid index into FEntries, which SelectedPath relies on when it
  // reads the entry. An index outside the list clears the selection.
  if (AValue < -1 || AValue >= static_cast<Integer>(FEntries.size())) AValue = -1;
  if (AValue == FSelected) return;
  FSelected = AValue;
  Invalidate();
  SelectionChanged();
}

AnsiString TShellView::SelectedPath() const {
  if (FSelected < 0) return AnsiString();
  return IncludeTrailingPathDelimiter(FRoot.empty() ? GetCurrentDir() : FRoot) + FEntries[static_cast<std::size_t>(FSelected)];
}

void TShellView::Paint(TCanvas* ACanvas) {
  // MouseDown computes the row height with the same sample text and the same 2 pixels; both must
  // change together or presses would select the wrong row.
  const Integer rowHeight = ACanvas->TextHeight("Wg") + 2;
  // Stops at the first row that would begin below the visible area, so a long folder costs no more
  // than what can be seen.
  for (std::size_t i = 0; i < FEntries.size() && static_cast<Integer>(i) * rowHeight < ClientHeight(); ++i) {
    const TRect row{0, static_cast<Integer>(i) * rowHeight, ClientWidth(), static_cast<Integer>(i + 1) * rowHeight};
    const bool selected = static_cast<Integer>(i) == FSelected;
    if (selected) {
      ACanvas->Brush()->SetColor(clHighlight);
      ACanvas->FillRect(row);
    }
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(selected ? clHighlightText : Font()->Color());
    ACanvas->TextRect(row, 2, row.Top + 1, FEntries[i]);
  }
}

void TShellView::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  // With a text height of 16 the rows are 18 high, and a press at Y 40 selects entry 2. A press
  // under the last entry gives an index past the end, which SetSelected turns into no selection.
  if (AButton == mbLeft) SetSelected(Y / std::max(1, WindowCanvas()->TextHeight("Wg") + 2));
}

void TShellTreeView::Publish(TPublisher& P) {
  P.Property("ShellListView", &TShellTreeView::ShellListView, &TShellTreeView::SetShellListView);
}

// Shows folders only. The setter also does the first scan, so the view has entries as soon as it
// is made.
TShellTreeView::TShellTreeView(TComponent* AOwner) : TShellView(AOwner) { SetObjectTypes({otFolders}); }

AnsiString TShellTreeView::Path() const {
  const AnsiString selected = SelectedPath();
  // With nothing selected the root stands in, so a linked list view has a folder to show in that
  // case too.
  return selected.empty() ? (Root().empty() ? GetCurrentDir() : Root()) : selected;
}

void TShellTreeView::SetPath(const AnsiString& AValue) {
  // The trailing slash has to go first, because the file name part of "/srv/data/" would be empty
  // instead of "data". If an entry has that name it is selected; otherwise the whole path becomes
  // the new root.
  const AnsiString name = ExtractFileName(WithoutTrailingDelimiter(AValue));
  const auto it = std::find(Entries().begin(), Entries().end(), name);
  if (it != Entries().end())
    SetSelected(static_cast<Integer>(it - Entries().begin()));
  else
    SetRoot(AValue);
}

void TShellTreeView::SetShellListView(TShellListView* AValue) {
  // Ends the mutual linking: each side's setter calls the other's, and the call that comes back
  // finds the link already in place and returns.
  if (AValue == FShellListView) return;
  // The field is replaced before any call to the other side. When the old view clears its own link
  // it looks back here, no longer finds itself, and does not call again.
  TShellListView* old = std::exchange(FShellListView, AValue);
  if (old) {
    old->RemoveFreeNotification(this);
    if (old->ShellTreeView() == this) old->SetShellTreeView(nullptr);
  }
  if (AValue) {
    // Asks to be told when the list view is freed, so that Notification can clear the pointer. The
    // list view's setter does the same for this view, which covers either being destroyed first.
    AValue->FreeNotification(this);
    AValue->SetShellTreeView(this);
    // Fills the newly linked view at once with the present folder instead of waiting for the next
    // selection.
    SelectionChanged();
  }
}

void TShellTreeView::SelectionChanged() {
  // A selected folder becomes the root of the list view, which rescans it. Nothing is passed on
  // while this view is still loading.
  if (FShellListView && !IsLoading()) FShellListView->SetRoot(Path());
}

void TShellTreeView::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FShellListView) FShellListView = nullptr;
}

void TShellListView::Publish(TPublisher& P) {
  P.Property("Mask", &TShellListView::MaskText, &TShellListView::SetMaskText);
  P.Property("ShellTreeView", &TShellListView::ShellTreeView, &TShellListView::SetShellTreeView);
}

TShellListView::TShellListView(TComponent* AOwner) : TShellView(AOwner) {
  SetObjectTypes({otFolders, otNonFolders});
}

void TShellListView::SetMaskText(const AnsiString& AValue) {
  // An empty mask stands for all files. Folders in the list are not affected by it, as Refill
  // tests files only.
  FMask = AValue.empty() ? AnsiString("*") : AValue;
  if (!IsLoading()) Refill();
}

void TShellListView::SetShellTreeView(TShellTreeView* AValue) {
  if (AValue == FShellTreeView) return;
  // Mirrors SetShellListView on the tree view: the field changes first and the old partner is
  // released before the new one is linked.
  TShellTreeView* old = std::exchange(FShellTreeView, AValue);
  if (old) {
    old->RemoveFreeNotification(this);
    if (old->ShellListView() == this) old->SetShellListView(nullptr);
  }
  if (AValue) {
    AValue->FreeNotification(this);
    // Linking may start from either side. The tree view's setter completes the pair and then sets
    // this view's root through SelectionChanged, so no refill is needed here.
    AValue->SetShellListView(this);
  }
}

void TShellListView::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FShellTreeView) FShellTreeView = nullptr;
}
