// Every kind of control that takes the mouse or the keyboard, from one
// stored form on the test's X server under its window manager: each is
// clicked (and typed at, where it takes keys) with xdotool, and its events
// are checked, windowed controls and drawn (windowless) ones alike.
#include <gtest/gtest.h>

#include "controls/xDBControls.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/barstabs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"
#include "tests/display/display_support.h"
#include "tests/support/forms.h"

namespace input_display {

using namespace test_support;

const char* const kInputForm = test_support::FormText("input/input");

// What the controls' events reported: clicks, the buttons of edits and the
// keys typed, by the control's name.
struct TInputLog {
  std::vector<std::string> Lines;
  static std::string Name(TObject* AObject) { return static_cast<TComponent*>(AObject)->Name(); }
  void Click(TObject* Sender) { Lines.push_back(Name(Sender) + " click"); }
  void ButtonClick(TObject* Sender) { Lines.push_back(Name(Sender) + " button"); }
  void Down(TObject* Sender, TMouseButton, TShiftState, LongInt, LongInt) { Lines.push_back(Name(Sender) + " down"); }
  void KeyPress(TObject* Sender, char& AKey) { Lines.push_back(Name(Sender) + " key " + std::string(1, AKey)); }
  std::string Take() {
    const std::string text = Joined(Lines);
    Lines.clear();
    return text;
  }
  static std::string Joined(const std::vector<std::string>& ALines) {
    std::string text;
    for (const std::string& line : ALines) text += line + "\n";
    return text;
  }
};


class InputOnDisplay : public OnDisplay {
 protected:
  InputOnDisplay()
      : OnDisplay({TToolBar::StaticClass(), TToolButton::StaticClass(), TButton::StaticClass(),
                   TBitBtn::StaticClass(), TSpeedButton::StaticClass(), TxSpeedBtn::StaticClass(),
                   TCheckBox::StaticClass(), TRadioButton::StaticClass(), TToggleBox::StaticClass(),
                   TLabel::StaticClass(), TImage::StaticClass(), TShape::StaticClass(), TStaticText::StaticClass(),
                   TPanel::StaticClass(), TEdit::StaticClass(), TMaskEdit::StaticClass(), TSpinEdit::StaticClass(),
                   TComboBox::StaticClass(), TEditButton::StaticClass(), TxEditButton::StaticClass(),
                   TMemo::StaticClass(), TListBox::StaticClass(), TCheckListBox::StaticClass()}) {}
  TForm* FForm = nullptr;
};

// One control's case: where it is clicked (from its client origin; -1: its
// middle), what is typed then (nothing: only the click) and the events.
struct TInputCase {
  const char* Name;
  Integer X, Y;
  const char* Typed;
  const char* Events;
};

const TInputCase kInputCases[] = {
    {"ToolButton1", -1, -1, "", "ToolButton1 click\n"},
    {"ToolButton2", -1, -1, "", "ToolButton2 click\n"},
    {"Button1", -1, -1, "", "Button1 click\n"},
    {"BitBtn1", -1, -1, "", "BitBtn1 click\n"},
    {"SpeedButton1", -1, -1, "", "SpeedButton1 click\n"},
    {"xSpeedBtn1", -1, -1, "", "xSpeedBtn1 click\n"},
    {"SpeedButton1", 3, 3, "", "SpeedButton1 click\n"},
    {"xSpeedBtn1", 96, 24, "", "xSpeedBtn1 click\n"},
    {"CheckBox1", -1, -1, "", "CheckBox1 click\n"},
    {"RadioButton1", -1, -1, "", "RadioButton1 click\n"},
    {"ToggleBox1", -1, -1, "", "ToggleBox1 click\n"},
    {"Label1", -1, -1, "", "Label1 click\n"},
    {"Image1", -1, -1, "", "Image1 click\n"},
    {"Shape1", -1, -1, "", "Shape1 down\nShape1 click\n"},
    {"StaticText1", -1, -1, "", "StaticText1 click\n"},
    {"Panel1", -1, -1, "", "Panel1 click\n"},
    {"Edit1", -1, -1, "ab", "Edit1 click\nEdit1 key a\nEdit1 key b\n"},
    {"MaskEdit1", -1, -1, "ab", "MaskEdit1 click\nMaskEdit1 key a\nMaskEdit1 key b\n"},
    {"SpinEdit1", -1, -1, "7", "SpinEdit1 click\nSpinEdit1 key 7\n"},
    {"ComboBox1", 40, -1, "ab", "ComboBox1 key a\nComboBox1 key b\n"},
    {"EditButton1", 170, -1, "", "EditButton1 button\n"},
    {"EditButton1", 40, -1, "ab", "EditButton1 click\nEditButton1 key a\nEditButton1 key b\n"},
    {"xEditButton1", 160, -1, "", "xEditButton1 button\n"},
    {"xEditButton1", 40, -1, "ab", "xEditButton1 click\nxEditButton1 key a\nxEditButton1 key b\n"},
    {"Memo1", -1, -1, "ab", "Memo1 click\nMemo1 key a\nMemo1 key b\n"},
    {"ListBox1", 40, 8, "", "ListBox1 click\n"},
    {"CheckListBox1", 60, 8, "", "CheckListBox1 click\n"},
};

TEST_F(InputOnDisplay, EachControlTakesClicksAndKeysUnderTheWindowManager) {
  FForm = ReadForm(kInputForm);
  TInputLog log;
  for (Integer i = 0; i < FForm->ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(FForm->Components(i));
    if (!control) continue;
    control->OnClick = TNotifyEvent::Of<&TInputLog::Click>(&log);
    if (auto* shape = dynamic_cast<TShape*>(control)) shape->OnMouseDown = TMouseEvent::Of<&TInputLog::Down>(&log);
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
      windowed->OnKeyPress = TKeyPressEvent::Of<&TInputLog::KeyPress>(&log);
    if (auto* edit = dynamic_cast<TCustomEditButton*>(control))
      edit->OnButtonClick = TNotifyEvent::Of<&TInputLog::ButtonClick>(&log);
    if (auto* edit = dynamic_cast<TxEditButton*>(control))
      edit->OnButtonClick = TNotifyEvent::Of<&TInputLog::ButtonClick>(&log);
  }
  const std::string xid = ShowForm(FForm);
  GtkWidget* window = GtkWidgetOf(FForm);
  ASSERT_FALSE(xid.empty());
  if (cairo_surface_t* picture = Photograph(xid)) {
    SavePicture(picture, "input_form.png");
    // The edit with a button shows its button: the theme's button face at
    // its right end, where the entry's own base is elsewhere.
    auto* editButton = static_cast<TWinControl*>(FForm->FindComponent("EditButton1"));
    GtkStyle* style = gtk_widget_get_style(GtkWidgetOf(editButton));
    const auto rgb = [](const GdkColor& AColor) {
      return TColor((AColor.red >> 8) | (AColor.green & 0xFF00) | ((AColor.blue >> 8) << 16));
    };
    const TPoint origin = FForm->ClientToScreen({0, 0});
    const TPoint face = editButton->ClientToScreen({editButton->Width() - 8, editButton->Height() / 2 + 4});
    const TPoint text = editButton->ClientToScreen({editButton->Width() / 2, editButton->Height() / 2});
    EXPECT_EQ(PixelOf(picture, face.X - origin.X, face.Y - origin.Y), rgb(style->bg[GTK_STATE_NORMAL]));
    EXPECT_EQ(PixelOf(picture, text.X - origin.X, text.Y - origin.Y), rgb(style->base[GTK_STATE_NORMAL]));
    cairo_surface_destroy(picture);
  }

  // The window manager's frame: the client area lies below its title.
  gint clientX = 0, clientY = 0;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(window->window, &frame);
  gdk_window_get_origin(window->window, &clientX, &clientY);
  EXPECT_GT(clientY, frame.y) << "no window manager frames the window";

  for (const TInputCase& c : kInputCases) {
    SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(c.X) + "," + std::to_string(c.Y));
    auto* control = dynamic_cast<TControl*>(FForm->FindComponent(c.Name));
    ASSERT_NE(control, nullptr);
    const TPoint origin = control->ClientToScreen({0, 0});
    const TPoint form = FForm->ClientToScreen({0, 0});
    const Integer x = origin.X - form.X + (c.X < 0 ? control->Width() / 2 : c.X);
    const Integer y = origin.Y - form.Y + (c.Y < 0 ? control->Height() / 2 : c.Y);
    // The click (and, once it gave the control the keyboard, the typing)
    // until its events came.
    const std::string click =
        "mousemove --window " + xid + " " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    const auto eventsCame = [&] { return TInputLog::Joined(log.Lines) == c.Events; };
    if (*c.Typed) {
      XdotoolUntil(click, [&] { return FForm->ActiveControl() == control; });
      XdotoolUntil("type --delay 50 " + std::string(c.Typed), eventsCame);
    } else {
      XdotoolUntil(click, eventsCame);
    }
    EXPECT_EQ(log.Take(), c.Events);
    if (auto* edit = dynamic_cast<TCustomEdit*>(control); edit && *c.Typed) {
      EXPECT_NE(edit->Text().find(c.Typed), std::string::npos) << edit->Text();
    }
  }
  EXPECT_TRUE(dynamic_cast<TToolButton*>(FForm->FindComponent("ToolButton2"))->Down());
  EXPECT_TRUE(dynamic_cast<TCheckBox*>(FForm->FindComponent("CheckBox1"))->Checked());
  EXPECT_TRUE(dynamic_cast<TRadioButton*>(FForm->FindComponent("RadioButton1"))->Checked());
  EXPECT_EQ(dynamic_cast<TListBox*>(FForm->FindComponent("ListBox1"))->ItemIndex(), 0);
  // Space toggles the check list box's selected item, Down and Space the next.
  auto* checks = dynamic_cast<TCheckListBox*>(FForm->FindComponent("CheckListBox1"));
  EXPECT_EQ(checks->ItemIndex(), 0);
  EXPECT_EQ(checks->State(0), cbUnchecked);
  XdotoolUntil("key space", [&] { return checks->State(0) == cbChecked; });
  EXPECT_EQ(checks->State(0), cbChecked);
  XdotoolUntil("key Down space", [&] { return checks->State(1) == cbChecked; });
  EXPECT_EQ(checks->ItemIndex(), 1);
  EXPECT_EQ(checks->State(1), cbChecked);
  XdotoolUntil("key space", [&] { return checks->State(1) == cbUnchecked; });
  EXPECT_EQ(checks->State(1), cbUnchecked);
  log.Take();
  // The selected item in the theme's selection colour, as GTK's lists.
  if (cairo_surface_t* shot = Photograph(xid)) {
    const TRect row = checks->ItemRect(1);
    const TPoint at = checks->ClientToScreen({row.Right - 8, (row.Top + row.Bottom) / 2});
    const TPoint form = FForm->ClientToScreen({0, 0});
    GtkStyle* style = gtk_rc_get_style_by_paths(gtk_settings_get_default(), nullptr, "GtkTreeView", GTK_TYPE_TREE_VIEW);
    if (!style) style = gtk_widget_get_default_style();
    const GdkColor& selected = style->base[GTK_STATE_SELECTED];
    EXPECT_EQ(PixelOf(shot, at.X - form.X, at.Y - form.Y),
              TColor((selected.red >> 8) | (selected.green & 0xFF00) | ((selected.blue >> 8) << 16)));
    // The other system colours are the theme's too: a drawn panel's face is
    // a GTK button's, an edit's base and text the entry's.
    const auto rgb = [](const GdkColor& AColor) {
      return LongInt((AColor.red >> 8) | (AColor.green & 0xFF00) | ((AColor.blue >> 8) << 16));
    };
    GtkStyle* button = gtk_widget_get_style(GtkWidgetOf(static_cast<TWinControl*>(FForm->FindComponent("Button1"))));
    GtkStyle* entry = gtk_widget_get_style(GtkWidgetOf(static_cast<TWinControl*>(FForm->FindComponent("Edit1"))));
    EXPECT_EQ(ColorToRGB(clBtnFace), rgb(button->bg[GTK_STATE_NORMAL]));
    EXPECT_EQ(ColorToRGB(clBtnText), rgb(button->fg[GTK_STATE_NORMAL]));
    EXPECT_EQ(ColorToRGB(clBtnHighlight), rgb(button->light[GTK_STATE_NORMAL]));
    EXPECT_EQ(ColorToRGB(clBtnShadow), rgb(button->dark[GTK_STATE_NORMAL]));
    EXPECT_EQ(ColorToRGB(clGrayText), rgb(button->fg[GTK_STATE_INSENSITIVE]));
    EXPECT_EQ(ColorToRGB(clWindow), rgb(entry->base[GTK_STATE_NORMAL]));
    EXPECT_EQ(ColorToRGB(clWindowText), rgb(entry->text[GTK_STATE_NORMAL]));
    auto* panel = static_cast<TControl*>(FForm->FindComponent("Panel1"));
    const TPoint inPanel = panel->ClientToScreen({6, 6});
    EXPECT_EQ(PixelOf(shot, inPanel.X - form.X, inPanel.Y - form.Y), TColor(rgb(button->bg[GTK_STATE_NORMAL])));
    cairo_surface_destroy(shot);
  }
}

}  // namespace input_display
