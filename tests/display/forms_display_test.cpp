// Forms read from their stored text, shown by the GTK backend on the test's
// X server and driven with real input (xdotool): the main menu as a bar,
// the stored properties on the widgets, the keyboard focus against the
// form's, ProcessMessages, the sizes of windows with a fixed border, and
// the smaller looks (input box, list frame, check box size).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>

#include "controls/grids.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/barstabs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "tests/display/display_support.h"
#include "tests/support/formchurn.h"
#include "tests/support/forms.h"

// Freed memory held back by the address sanitizer (256 MB by default)
// would hide whether memory stays flat: a small quarantine still catches
// uses of what was freed a moment ago.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {

using namespace test_support;

class FormsOnDisplay : public OnDisplay {
 protected:
  FormsOnDisplay()
      : OnDisplay({TEdit::StaticClass(), TMemo::StaticClass(), TComboBox::StaticClass(), TListBox::StaticClass(),
                   TCheckBox::StaticClass(), TRadioGroup::StaticClass(), TButton::StaticClass(),
                   TLabel::StaticClass(), TMainMenu::StaticClass(), TMenuItem::StaticClass(),
                   TValueListEditor::StaticClass()}) {}
};

// The widget of a class inside AWidget (AWidget itself first); nil when none.
GtkWidget* Find(GtkWidget* AWidget, GType AType) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(AWidget, AType)) return AWidget;
  if (!GTK_IS_CONTAINER(AWidget)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(AWidget));
  for (GList* c = children; c && !found; c = c->next) found = Find(GTK_WIDGET(c->data), AType);
  g_list_free(children);
  return found;
}

// Where a widget lies on the screen.
TRect ScreenRect(GtkWidget* AWidget) {
  // A widget without a window of its own lies at its allocation in its
  // parent's window.
  gint x = 0, y = 0;
  gdk_window_get_origin(AWidget->window, &x, &y);
  const GtkAllocation& a = AWidget->allocation;
  if (!gtk_widget_get_has_window(AWidget)) {
    x += a.x;
    y += a.y;
  }
  return {x, y, x + a.width, y + a.height};
}

const char* const kMenuForm = test_support::FormText("forms/menu");

// A main menu is a bar across the top of the window, outside the client
// area; its menus drop down below their items; the bar stays after a menu
// was opened and closed.
TEST_F(FormsOnDisplay, TheMainMenuIsABarThatStays) {
  TForm* form = Show(kMenuForm, false);
  GtkWidget* window = GtkWidgetOf(form);
  GtkWidget* bar = Find(window, GTK_TYPE_MENU_BAR);
  ASSERT_NE(bar, nullptr);
  const GtkAllocation barBefore = bar->allocation;
  EXPECT_EQ(barBefore.x, 0);
  EXPECT_EQ(barBefore.y, 0);
  EXPECT_EQ(barBefore.width, 400);
  EXPECT_GT(barBefore.height, 10);
  GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
  ASSERT_EQ(g_list_length(items), 2u);
  GtkWidget* file = GTK_WIDGET(items->data);
  GtkWidget* edit = GTK_WIDGET(items->next->data);
  g_list_free(items);
  // Side by side, not stacked.
  EXPECT_EQ(edit->allocation.y, file->allocation.y);
  EXPECT_GE(edit->allocation.x, file->allocation.x + file->allocation.width);
  // The window keeps the form's size; the client area is below the bar.
  EXPECT_EQ(window->allocation.height, 300);
  EXPECT_EQ(form->Height(), 300);
  EXPECT_EQ(form->ClientHeight(), 300 - barBefore.height);
  GtkWidget* entry = GtkWidgetOf(Child<TEdit>(form, "Edit1"));
  const Integer entryTop = ScreenRect(entry).Top;
  EXPECT_EQ(entryTop - ScreenRect(window).Top, barBefore.height + 10);

  MapAndFocus(window);
  const TRect fileRect = ScreenRect(file);
  GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(file));
  ASSERT_NE(menu, nullptr);
  GtkWidget* popup = gtk_widget_get_toplevel(menu);
  ASSERT_TRUE(Drive("mousemove " + std::to_string(fileRect.Left + 5) + " " + std::to_string(fileRect.Top + 5) +
                        " click 1",
                    [&] { return gtk_widget_get_mapped(popup); }));
  gint mx = 0, my = 0;
  gdk_window_get_origin(popup->window, &mx, &my);
  EXPECT_NEAR(mx, fileRect.Left, 4);
  EXPECT_GE(my, fileRect.Bottom - 2);
  EXPECT_LE(my, fileRect.Bottom + 6);
  ASSERT_TRUE(Drive("key Escape", [&] { return !gtk_widget_get_mapped(popup); }));
  EXPECT_TRUE(gtk_widget_get_mapped(bar));
  EXPECT_EQ(bar->allocation.height, barBefore.height);
  EXPECT_EQ(bar->allocation.width, barBefore.width);
  EXPECT_EQ(ScreenRect(entry).Top, entryTop);
}

const char* const kAboutForm = test_support::FormText("forms/about");

struct TAboutBox {
  int Closed = 0;
  void Click(TObject*) {
    ShowMessage("Версия 1");
    ++Closed;
  }
};

// A form shows with the focus on its first control in tab order (not on
// the toolkit's first widget, a radio button here).  After a message box
// opened from the menu closes, the keys typed into an edit just clicked
// land in that edit, every time.
TEST_F(FormsOnDisplay, TheFirstFocusAndKeysAfterAMessageBoxGoWhereTheUserMeans) {
  RegisterClasses({TRadioButton::StaticClass()});
  TForm* form = Show(kAboutForm);
  EXPECT_EQ(form->ActiveControl(), Child<TEdit>(form, "Edit1"));
  EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(GtkWidgetOf(form))), GtkWidgetOf(Child<TEdit>(form, "Edit1")));
  TAboutBox about;
  Child<TMenuItem>(form, "AboutItem")->OnClick = TNotifyEvent::Of<&TAboutBox::Click>(&about);
  auto* edit1 = Child<TEdit>(form, "Edit1");
  auto* edit2 = Child<TEdit>(form, "Edit2");
  GtkWidget* window = GtkWidgetOf(form);
  const std::string xid = XidOf(window);
  GtkWidget* bar = Find(window, GTK_TYPE_MENU_BAR);
  ASSERT_NE(bar, nullptr);
  GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
  GtkWidget* help = GTK_WIDGET(items->data);
  g_list_free(items);
  const TRect helpRect = ScreenRect(help);
  const TPoint origin = form->ClientToScreen({0, 0});
  const auto inEdit = [&](TEdit* AEdit) {
    return " mousemove " + std::to_string(origin.X + AEdit->Left() + 30) + " " +
           std::to_string(origin.Y + AEdit->Top() + 10) + " click 1";
  };
  const std::string menu = " mousemove " + std::to_string(helpRect.Left + 5) + " " +
                           std::to_string(helpRect.Top + 5) + " click 1";
  // The help menu shown, holding the pointer and the keyboard (the menu is
  // built again after a choice).
  const auto popupShown = [&] {
    GList* children = gtk_container_get_children(GTK_CONTAINER(bar));
    GtkWidget* submenu = children ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(children->data)) : nullptr;
    g_list_free(children);
    return submenu && gtk_widget_get_mapped(gtk_widget_get_toplevel(submenu)) && gdk_pointer_is_grabbed();
  };
  const auto endsWith = [](TEdit* AEdit, const std::string& AEnd) {
    const std::string text = AEdit->Text();
    return text.size() >= AEnd.size() && text.compare(text.size() - AEnd.size(), AEnd.size(), AEnd) == 0;
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    edit1->SetText("");
    edit2->SetText("");
    // Tab and typing (the q goes where Tab went).
    TWinControl* before = form->ActiveControl();
    EXPECT_TRUE(Drive("key Tab", [&] { return form->ActiveControl() != before; }));
    Drive("type --delay 40 q");
    // The menu opened and closed, opened again and its item chosen: the
    // item's box runs a loop of its own inside the click, so these steps
    // run from a timer inside it, each once the one before came to its
    // state; the box gets the keyboard, Return closes it.
    ASSERT_TRUE(Drive(menu, popupShown));
    ASSERT_TRUE(Drive("key Escape", [&] { return !popupShown(); }));
    TSteps driver({
        {[&] { return menu; }, popupShown},
        {[] { return std::string("key Down Return"); }, [] { return ShownMessageBox() != nullptr; }},
        {[] { return "windowfocus --sync " + XidOf(ShownMessageBox()); },
         [] { return ShownMessageBox() && gtk_window_has_toplevel_focus(GTK_WINDOW(ShownMessageBox())); }},
        {[] { return std::string("key Return"); }, [&] { return about.Closed == round + 1 && !popupShown(); }},
    });
    driver.Start();
    EXPECT_TRUE(PumpUntil([&] { return driver.Done(); }));
    EXPECT_FALSE(driver.Failed()) << "step " << driver.Step();
    // Then the two edits clicked and at once typed at.
    EXPECT_TRUE(Drive(inEdit(edit1) + " type --delay 30 ab", [&] { return endsWith(edit1, "ab"); }));
    EXPECT_TRUE(Drive(inEdit(edit2) + " type --delay 30 cd", [&] { return endsWith(edit2, "cd"); }));
    // (Tab put the q into one of them.)
    EXPECT_EQ(edit1->Text().substr(edit1->Text().size() - std::min<std::size_t>(2, edit1->Text().size())), "ab")
        << edit1->Text();
    EXPECT_EQ(edit2->Text().substr(edit2->Text().size() - std::min<std::size_t>(2, edit2->Text().size())), "cd")
        << edit2->Text();
    EXPECT_EQ(edit1->Text().find_first_of("cd"), std::string::npos) << edit1->Text();
    EXPECT_EQ(edit2->Text().find_first_of("ab"), std::string::npos) << edit2->Text();
  }
}

const char* const kPropertiesForm = test_support::FormText("forms/properties");

// The text of a control as its widget holds it.
std::string WidgetText(TWinControl* AControl) {
  GtkWidget* widget = GtkWidgetOf(AControl);
  if (GtkWidget* view = Find(widget, GTK_TYPE_TEXT_VIEW)) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    std::string result = text;
    g_free(text);
    return result;
  }
  if (GtkWidget* entry = Find(widget, GTK_TYPE_ENTRY)) return gtk_entry_get_text(GTK_ENTRY(entry));
  if (GTK_IS_COMBO_BOX(widget)) {
    gchar* text = gtk_combo_box_get_active_text(GTK_COMBO_BOX(widget));
    std::string result = text ? text : "";
    g_free(text);
    return result;
  }
  return "";
}

// Every property a widget mirrors reaches it from the stored text, and
// again when the program changes it: typed against, each control keeps
// what the property allows.
TEST_F(FormsOnDisplay, StoredPropertiesReachTheWidgets) {
  TForm* form = Show(kPropertiesForm);
  struct TCase {
    const char* Control;
    const char* Typed;  // xdotool's words
    const char* Text;   // the control's text and its widget's afterwards
  };
  const TCase cases[] = {
      {"Password", "type --delay 40 abc", "abc"},
      {"Short", "type --delay 100 абвгд", "абв"},
      {"Locked", "type --delay 40 xyz", "нельзя"},
      {"Upper", "type --delay 40 abc", "ABC"},
      {"Digits", "type --delay 40 a1b2", "12"},
      {"LockedMemo", "type --delay 40 xyz", "нельзя"},
      {"Choice", "type --delay 40 zz", ""},
      {"Choice", "key Down", "один"},
      {"ShortCombo", "type --delay 40 абв", "аб"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Control) + " " + c.Typed);
    auto* control = Child<TWinControl>(form, c.Control);
    control->SetFocus();
    Settle();
    EXPECT_EQ(GtkFocusedControl(form), control);
    Drive(c.Typed);
    EXPECT_EQ(control->Caption(), c.Text);
    EXPECT_EQ(WidgetText(control), c.Text);
  }
  GtkWidget* password = GtkWidgetOf(Child<TEdit>(form, "Password"));
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(password)));
  EXPECT_EQ(gtk_entry_get_invisible_char(GTK_ENTRY(password)), gunichar('*'));
  auto* choice = Child<TComboBox>(form, "Choice");
  EXPECT_EQ(choice->ItemIndex(), 0);
  EXPECT_FALSE(GTK_IS_COMBO_BOX_ENTRY(GtkWidgetOf(choice)));
  auto* unwrapped = Child<TMemo>(form, "Unwrapped");
  GtkWidget* view = Find(GtkWidgetOf(unwrapped), GTK_TYPE_TEXT_VIEW);
  EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)), GTK_WRAP_NONE);
  unwrapped->SetFocus();
  Drive("type --delay 10 'a long line that is wider than the memo'");
  EXPECT_EQ(unwrapped->Lines()->Count(), 1);
  GtkAdjustment* across = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(GtkWidgetOf(unwrapped)));
  EXPECT_GT(gtk_adjustment_get_upper(across), gtk_adjustment_get_page_size(across));

  // The program changes them: the widgets follow.
  Child<TEdit>(form, "Password")->SetPasswordChar(0);
  EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(password)));
  unwrapped->SetWordWrap(true);
  EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)), GTK_WRAP_WORD_CHAR);
  auto* locked = Child<TEdit>(form, "Locked");
  locked->SetReadOnly(false);
  locked->SetFocus();
  Drive("key End type --delay 40 !");
  EXPECT_EQ(locked->Text(), "нельзя!");
  // Another style is another widget, with the items and the focus kept.
  choice->SetFocus();
  choice->SetStyle(csDropDown);
  EXPECT_TRUE(GTK_IS_COMBO_BOX_ENTRY(GtkWidgetOf(choice)));
  Settle();
  EXPECT_EQ(GtkFocusedControl(form), choice);
  Drive("key ctrl+a type --delay 40 свой");
  EXPECT_EQ(choice->Text(), "свой");
  EXPECT_EQ(choice->Items()->Count(), 3);

  // A stored font and colour reach an edit and a memo: the widgets' styles
  // hold them, the picture shows the background and the text's colour.
  auto* styled = Child<TEdit>(form, "Styled");
  GtkWidget* entry = GtkWidgetOf(styled);
  GtkStyle* style = gtk_widget_get_style(entry);
  EXPECT_EQ(style->base[GTK_STATE_NORMAL].red, 0xFFFF);
  EXPECT_EQ(style->base[GTK_STATE_NORMAL].blue, 0);
  EXPECT_EQ(style->text[GTK_STATE_NORMAL].red, 0xFFFF);
  EXPECT_EQ(style->text[GTK_STATE_NORMAL].green, 0);
  EXPECT_EQ(pango_font_description_get_weight(style->font_desc), PANGO_WEIGHT_BOLD);
  GtkStyle* memoStyle = gtk_widget_get_style(Find(GtkWidgetOf(Child<TMemo>(form, "StyledMemo")), GTK_TYPE_TEXT_VIEW));
  EXPECT_EQ(memoStyle->text[GTK_STATE_NORMAL].blue, 0xFFFF);
  EXPECT_EQ(memoStyle->base[GTK_STATE_NORMAL].green, 0xFFFF);
  EXPECT_EQ(pango_font_description_get_style(memoStyle->font_desc), PANGO_STYLE_ITALIC);
  Child<TEdit>(form, "Password")->SetFocus();
  Settle();
  cairo_surface_t* picture = Photograph(XidOf(GtkWidgetOf(form)));
  ASSERT_NE(picture, nullptr);
  SavePicture(picture, "edit-font-and-color.png");
  Integer yellow = 0, red = 0;
  for (Integer x = styled->Left(); x < styled->Left() + styled->Width(); ++x)
    for (Integer y = styled->Top(); y < styled->Top() + styled->Height(); ++y) {
      const TColor pixel = PixelOf(picture, x, y);
      yellow += pixel == clYellow;
      red += (pixel & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) < 0x60 && ((pixel >> 16) & 0xFF) < 0x60;
    }
  cairo_surface_destroy(picture);
  EXPECT_GT(yellow, styled->Width() * styled->Height() / 2);
  EXPECT_GT(red, 20);
  // Changed by the program: the widget follows; back to the default, the
  // theme's colour.
  styled->SetColor(clWindow);
  EXPECT_NE(gtk_widget_get_style(entry)->base[GTK_STATE_NORMAL].blue, 0);
}

const char* const kDialogForm = test_support::FormText("forms/dialog");

// A dialog with a memo, an edit, a default and a cancel button, driven by
// the keyboard: the Returns typed into the memo stay there; Return on a
// button clicks that button, in the edit the default one; Escape in every
// control clicks the cancel button.  Nothing typed reaches the form below.
TEST_F(FormsOnDisplay, ReturnAndEscapeReachTheControlsThatTakeThem) {
  TForm* main = Show("object MainWin: TForm\n  Left = 40\n  Top = 40\n  Width = 400\n  Height = 200\n"
                     "  Caption = 'Главная'\n  object Below: TEdit\n    Left = 10\n    Top = 10\n"
                     "    Width = 200\n    Height = 25\n  end\nend\n");
  struct TCase {
    const char* Keys;  // xdotool's commands, in the dialog
    TModalResult Result;
    const char* Memo;
  };
  const TCase cases[] = {
      {"type --delay 60 один; xdotool key Return; xdotool type --delay 60 два; xdotool key Escape", mrCancel,
       "один\nдва"},
      {"key Tab Return", mrOK, ""},
      {"key Tab Escape", mrCancel, ""},
      {"key Tab Tab Return", mrOK, ""},
      {"key Tab Tab Escape", mrCancel, ""},
      {"key Tab Tab Tab Return", mrCancel, ""},
      {"key Tab Tab Tab Escape", mrCancel, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    TForm* dialog = ReadForm(kDialogForm);
    // The dialog runs a loop of its own: the steps run from a timer inside
    // it (shown, with the keyboard, then the keys until it closes).
    GtkWidget* window = GtkWidgetOf(dialog);
    TSteps driver({
        {nullptr, [&] { return dialog->Visible() && gtk_widget_get_mapped(window); }},
        {[&] { return "windowfocus --sync " + XidOf(window); },
         [&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window)) != FALSE; }},
        {[&] { return std::string(c.Keys); }, [&] { return dialog->ModalResult() != mrNone; }},
    });
    driver.Start();
    EXPECT_EQ(dialog->ShowModal(), c.Result);
    EXPECT_FALSE(driver.Failed()) << "step " << driver.Step();
    EXPECT_EQ(Child<TMemo>(dialog, "Note")->Text(), c.Memo);
    dialog->Free();
  }
  // The keys that closed the dialogs were its last: the form below has
  // its own text still a while after all of them came.
  EXPECT_TRUE(HoldsFor(300, [&] { return Child<TEdit>(main, "Below")->Text() == ""; }));
}

// Hints over a tool button, a button and a grid's cell whose text is cut:
// the hint window (the pop-up the window manager leaves alone) shows the
// hint's short part just below the pointer once the pointer rests, and the
// next one at once as the pointer moves on.
TEST_F(FormsOnDisplay, HintsShowOverToolButtonsButtonsAndGridCells) {
  RegisterClasses({TToolBar::StaticClass(), TToolButton::StaticClass(), TStringGrid::StaticClass()});
  FApplication->HintPause = 300;
  FApplication->HintHidePause = 30000;
  TForm* form = Show(test_support::FormText("forms/hints"));
  auto* grid = Child<TStringGrid>(form, "Grid");
  grid->SetCells(1, 1, "коротко");
  grid->SetCells(2, 2, "очень длинный текст ячейки, который в ней не помещается");
  const TRect cell = grid->CellRect(2, 2);
  struct TCase {
    TControl* Control;
    TPoint At;
    const char* Hint;
    const char* Picture;
  };
  const TCase cases[] = {
      {Child<TToolButton>(form, "SaveButton"), {20, 10}, "Сохранить документ на диск", "hint-tool-button.png"},
      {Child<TButton>(form, "OpenButton"), {30, 12}, "Открыть файл", "hint-button.png"},
      {grid, {cell.Left + 10, cell.Top + 5}, "очень длинный текст ячейки, который в ней не помещается",
       "hint-grid-cell.png"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Hint);
    const TPoint pointer = c.Control->ClientToScreen(c.At);
    X("xdotool mousemove " + std::to_string(pointer.X) + " " + std::to_string(pointer.Y));
    const auto shown = [&] {
      THintWindow* window = HintWindow();
      GtkWidget* widget = window ? GtkWidgetOf(window) : nullptr;
      return widget && window->Visible() && window->Caption() == c.Hint && gtk_widget_get_mapped(widget);
    };
    ASSERT_TRUE(PumpUntil(shown)) << (HintWindow() ? HintWindow()->Caption() : AnsiString("(no hint window)"));
    THintWindow* window = HintWindow();
    // Just below the pointer, the window where the control says.
    EXPECT_EQ(window->Left(), pointer.X);
    EXPECT_EQ(window->Top(), pointer.Y + 20);
    gint x = 0, y = 0;
    gdk_window_get_origin(GtkWidgetOf(window)->window, &x, &y);
    EXPECT_EQ(x, window->Left());
    EXPECT_EQ(y, window->Top());
    EXPECT_GE(window->Width(), window->WindowCanvas()->TextWidth(c.Hint) + 8);
    EXPECT_EQ(Application->Hint(), GetLongHint(c.Control == grid ? AnsiString(c.Hint) : c.Control->Hint()));
    const TPoint origin = form->ClientToScreen({0, 0});
    SaveScreenArea({origin.X, origin.Y, std::max(window->Left() + window->Width(), origin.X + form->Width()) + 10,
                    window->Top() + window->Height() + 10},
                   c.Picture);
  }
  // A click takes the hint away.
  X("xdotool click 1");
  EXPECT_TRUE(PumpUntil([] { return !HintWindow()->Visible() && !gtk_widget_get_mapped(GtkWidgetOf(HintWindow())); }));
}

// ShowMessage's box and the box of an exception nothing caught show their
// whole text: wrapped inside the box, which grows with it up to two thirds
// of the screen's width; a text taller than three fifths of the screen
// scrolls.
TEST_F(FormsOnDisplay, MessageBoxesShowTheirWholeText) {
  std::string tall;
  for (int i = 1; i <= 120; ++i) tall += "Строка " + std::to_string(i) + " отчёта об ошибке\n";
  struct TCase {
    std::string Text;
    bool Error;
    bool Scrolls;
    const char* Picture;
  };
  const TCase cases[] = {
      {"Не удалось сохранить документ: файл занят другим процессом, повторите попытку позже", false, false,
       "message-long.png"},
      {"Access violation: member Caption of an object that was freed before the event handler ran, reading the "
       "address $00007F3A1C2B4D60 in module varnel",
       true, false, "exception-long.png"},
      {"Путь_без_пробелов:/home/user/Документы/Отчёты/2024/квартал_четвёртый/очень_длинное_имя_файла_отчёта.xlsx", false,
       false, "message-long-word.png"},
      {tall, false, true, "message-tall.png"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Picture);
    struct TProbe {
      const TCase* Case = nullptr;
      TDrawWatch Watch;
      bool Seen = false, Whole = false, Inside = false, Scrolled = false;
      gint Width = 0, Height = 0;
      static gboolean Look(gpointer AProbe) {
        auto* probe = static_cast<TProbe*>(AProbe);
        GtkWidget* box = ShownMessageBox();
        // Looked at once its text is drawn.
        if (!box || !probe->Watch.Drawn(GTK_MESSAGE_DIALOG(box)->label)) return G_SOURCE_CONTINUE;
        probe->Seen = true;
        probe->Width = box->allocation.width;
        probe->Height = box->allocation.height;
        GtkWidget* label = GTK_MESSAGE_DIALOG(box)->label;
        // What the text needs at the width the label has: all of it fits.
        PangoLayout* layout = gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
        pango_layout_set_width(layout, label->allocation.width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        gint needW = 0, needH = 0;
        pango_layout_get_pixel_size(layout, &needW, &needH);
        g_object_unref(layout);
        probe->Whole = needW <= label->allocation.width && needH <= label->allocation.height;
        // The part shown (the label, or the scrolled window it lies in)
        // lies inside the box.
        GtkWidget* shown = label;
        for (GtkWidget* w = label; w && w != box; w = gtk_widget_get_parent(w))
          if (GTK_IS_SCROLLED_WINDOW(w)) shown = w;
        probe->Scrolled = shown != label;
        gint x = 0, y = 0;
        gtk_widget_translate_coordinates(shown, box, 0, 0, &x, &y);
        probe->Inside = x >= 0 && y >= 0 && x + shown->allocation.width <= box->allocation.width &&
                        y + shown->allocation.height <= box->allocation.height;
        SaveFramedPicture(box, probe->Case->Picture);
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      }
    } probe;
    probe.Case = &c;
    g_timeout_add(50, &TProbe::Look, &probe);
    if (c.Error) {
      TOwned<Exception> error(new EAccessViolation(c.Text));
      Application->ShowException(error.get());
    } else {
      ShowMessage(c.Text);
    }
    ASSERT_TRUE(probe.Seen);
    EXPECT_TRUE(probe.Whole);
    EXPECT_TRUE(probe.Inside);
    EXPECT_EQ(probe.Scrolled, c.Scrolls);
    EXPECT_GE(probe.Width, 300);
    EXPECT_LE(probe.Width, 1280 * 2 / 3 + 40);
    EXPECT_LE(probe.Height, 1024 * 3 / 5 + 160);
    if (c.Text.size() > 150 && !c.Scrolls) {
      EXPECT_GT(probe.Width, 400);
    }
  }
}

// A label's accelerator, a Cyrillic one too, moves the focus to its
// FocusControl from wherever the caret is, and the typing follows it; the
// label draws its accelerator underlined.
TEST_F(FormsOnDisplay, ALabelsAcceleratorMovesTheFocus) {
  TForm* form = Show(test_support::FormText("forms/accelerators"));
  auto* city = Child<TEdit>(form, "CityEdit");
  auto* street = Child<TEdit>(form, "StreetEdit");
  EXPECT_EQ(form->ActiveControl(), Child<TEdit>(form, "NoteEdit"));
  struct TCase {
    const char* Keys;
    TEdit* Focused;
  };
  const TCase cases[] = {{"alt+Cyrillic_ghe", city}, {"alt+s", street}, {"alt+shift+Cyrillic_ghe", city}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    Drive(std::string("key ") + c.Keys, [&] { return form->ActiveControl() == c.Focused; });
    EXPECT_EQ(form->ActiveControl(), c.Focused);
    EXPECT_EQ(GtkFocusedControl(form), c.Focused);
  }
  Drive("type --delay 60 Омск", [&] { return city->Text() == "Омск"; });
  EXPECT_EQ(city->Text(), "Омск");
  EXPECT_EQ(Child<TEdit>(form, "NoteEdit")->Text(), "");
  // The labels with and without the accelerator differ below its letter
  // alone.
  auto* accelerated = Child<TLabel>(form, "CityLabel");
  auto* plain = Child<TLabel>(form, "PlainLabel");
  cairo_surface_t* picture = Photograph(XidOf(GtkWidgetOf(form)));
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  SavePicture(picture, "label-accelerator.png");
  const Integer letter = form->WindowCanvas()->TextWidth("Г");
  Integer under = 0, beside = 0;
  for (Integer y = 0; y < accelerated->Height(); ++y)
    for (Integer x = 0; x < accelerated->Width(); ++x)
      (x < letter ? under : beside) +=
          PixelOf(picture, accelerated->Left() + x, accelerated->Top() + y) != PixelOf(picture, plain->Left() + x, plain->Top() + y);
  cairo_surface_destroy(picture);
  EXPECT_GE(under, letter - 2);
  EXPECT_EQ(beside, 0);
}

// An edit that has not been entered shows its text unselected, in its own
// font and colours; entered by the keyboard it selects the text when
// AutoSelect says so.
TEST_F(FormsOnDisplay, AnEditShowsItsTextUnselectedUntilEntered) {
  TForm* form = Show(test_support::FormText("forms/selection"));
  auto* styled = Child<TEdit>(form, "Styled");
  auto* plain = Child<TEdit>(form, "Plain");
  EXPECT_EQ(form->ActiveControl(), Child<TButton>(form, "First"));
  auto selection = [](TEdit* AEdit) {
    gint start = 0, end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(GtkWidgetOf(AEdit)), &start, &end)) return std::string("-");
    return std::to_string(start) + ".." + std::to_string(end);
  };
  EXPECT_EQ(selection(styled), "-");
  EXPECT_EQ(selection(plain), "-");
  cairo_surface_t* picture = Photograph(XidOf(GtkWidgetOf(form)));
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  SavePicture(picture, "edit-not-entered.png");
  Integer red = 0;
  for (Integer x = styled->Left(); x < styled->Left() + styled->Width(); ++x)
    for (Integer y = styled->Top(); y < styled->Top() + styled->Height(); ++y) {
      const TColor pixel = PixelOf(picture, x, y);
      red += (pixel & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) < 0x60 && ((pixel >> 16) & 0xFF) < 0x60;
    }
  cairo_surface_destroy(picture);
  EXPECT_GT(red, 20);
  Drive("key Tab", [&] { return form->ActiveControl() == styled; });
  EXPECT_EQ(selection(styled), "0..3");
  Drive("key Tab", [&] { return form->ActiveControl() == plain; });
  EXPECT_EQ(selection(plain), "-");
}

const char* const kFocusForm = test_support::FormText("forms/focus");

// Tab, Shift+Tab, clicks and SetFocus move the keyboard's focus and the
// form's together, over every control class; a container entered gets
// OnEnter.
TEST_F(FormsOnDisplay, KeyboardFocusAndTheFormsFocusAgree) {
  TForm* form = Show(kFocusForm);
  struct TLog {
    std::vector<std::string> Lines;
    void Entered(TObject* Sender) { Lines.push_back("enter " + static_cast<TComponent*>(Sender)->Name()); }
  } log;
  auto* radio = Child<TRadioGroup>(form, "Radio1");
  radio->OnEnter = TNotifyEvent::Of<&TLog::Entered>(&log);
  Child<TEdit>(form, "Edit1")->SetFocus();
  Settle();
  const std::vector<std::string> order = {"Combo1", "Combo2", "Memo1",  "Check1", "Radio1",
                                          "List1",  "Button1", "Edit2", "Edit1"};
  auto nameOf = [&](TWinControl* AControl) -> std::string {
    if (!AControl) return "(none)";
    // A radio group's button stands for the group.
    if (AControl->Parent() == radio) return "Radio1";
    return AControl->Name();
  };
  for (const std::string& expected : order) {
    SCOPED_TRACE("Tab to " + expected);
    Drive("key Tab", [&] { return nameOf(form->ActiveControl()) == expected; });
    EXPECT_EQ(nameOf(form->ActiveControl()), expected);
    EXPECT_EQ(nameOf(GtkFocusedControl(form)), expected);
  }
  EXPECT_EQ(log.Lines, std::vector<std::string>{"enter Radio1"});
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    SCOPED_TRACE("Shift+Tab to " + *it);
    Drive("key shift+Tab", [&] { return nameOf(form->ActiveControl()) == *it; });
    EXPECT_EQ(nameOf(form->ActiveControl()), *it);
    EXPECT_EQ(nameOf(GtkFocusedControl(form)), *it);
  }
  // Typing after Tab lands in the control Tab reached.
  Child<TEdit>(form, "Edit1")->SetFocus();
  Settle();
  Drive("key Tab type --delay 40 xyz", [&] { return Child<TComboBox>(form, "Combo1")->Text() == "xyz"; });
  EXPECT_EQ(Child<TComboBox>(form, "Combo1")->Text(), "xyz");
  EXPECT_EQ(Child<TEdit>(form, "Edit1")->Text(), "");
  // A click on a radio button focuses it in both.
  TWinControl* second = static_cast<TWinControl*>(radio->Controls(1));
  const TRect r = ScreenRect(GtkWidgetOf(second));
  Drive("mousemove " + std::to_string(r.Left + 6) + " " + std::to_string((r.Top + r.Bottom) / 2) + " click 1",
        [&] { return form->ActiveControl() == second; });
  EXPECT_EQ(form->ActiveControl(), second);
  EXPECT_EQ(GtkFocusedControl(form), second);
  EXPECT_EQ(radio->ItemIndex(), 1);
  // SetFocus on each class.
  for (const char* name : {"Memo1", "List1", "Combo2", "Check1", "Button1", "Combo1"}) {
    SCOPED_TRACE(std::string("SetFocus ") + name);
    auto* control = Child<TWinControl>(form, name);
    control->SetFocus();
    Settle();
    EXPECT_EQ(form->ActiveControl(), control);
    EXPECT_EQ(GtkFocusedControl(form), control);
  }
}

// ProcessMessages handles everything pending: a label changed in a loop
// shows each state, and nothing waits afterwards.
TEST_F(FormsOnDisplay, ProcessMessagesHandlesEverythingPending) {
  TForm* form = Show(test_support::FormText("forms/counter"));
  auto* label = Child<TLabel>(form, "Count");
  const std::string window = XidOf(GtkWidgetOf(form));
  int pendingAfter = 0;
  cairo_surface_t* early = nullptr;
  cairo_surface_t* later = nullptr;
  for (int i = 1; i <= 400; ++i) {
    label->SetCaption("Обработано: " + std::to_string(i));
    Application->ProcessMessages();
    if (gtk_events_pending()) ++pendingAfter;
    if (i == 100) early = Photograph(window);
    if (i == 300) later = Photograph(window);
  }
  EXPECT_EQ(pendingAfter, 0);
  ASSERT_EQ(cairo_surface_status(early), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_surface_status(later), CAIRO_STATUS_SUCCESS);
  EXPECT_TRUE(Differ(early, later, {10, 10, 210, 30}));
  cairo_surface_destroy(early);
  cairo_surface_destroy(later);
}

// Forms made, shown and freed with ProcessMessages between them: memory
// stops growing after the first two hundred.
TEST_F(FormsOnDisplay, FormsComeAndGoInFlatMemory) {
  auto process = [] { Application->ProcessMessages(); };
  ChurnForms(200, process);
  const long first = ResidentKilobytes();
  ChurnForms(1800, process);
  const long last = ResidentKilobytes();
  EXPECT_LE(last, first + first / 20) << first << " KB after 200 forms, " << last << " KB after 2000";
}

// A stored form keeps its size whatever its border; a dialog's window is a
// dialog without minimise and maximise, and a dialog or a tool window
// belongs to the form it was opened from: the window manager keeps it
// above that form, offers no maximising for it and minimises the two
// together (window managers offer minimising for every window, the
// toolkit's own dialogs too).
TEST_F(FormsOnDisplay, WindowsKeepTheStoredSizeUnderEveryBorder) {
  struct TCase {
    const char* Border;
    bool Resizable;
    GdkWindowTypeHint Hint;
    bool Minimise;  // the frame offers minimising and maximising
    bool Owned;     // the window belongs to the form it was opened from
    bool Maximise;  // the window manager offers maximising (any resizable window)
  };
  const TCase cases[] = {
      {"bsSizeable", true, GDK_WINDOW_TYPE_HINT_NORMAL, true, false, true},
      {"bsSingle", false, GDK_WINDOW_TYPE_HINT_NORMAL, true, false, false},
      {"bsDialog", false, GDK_WINDOW_TYPE_HINT_DIALOG, false, true, false},
      {"bsToolWindow", false, GDK_WINDOW_TYPE_HINT_UTILITY, false, true, false},
      {"bsSizeToolWin", true, GDK_WINDOW_TYPE_HINT_UTILITY, false, true, true},
      {"bsNone", false, GDK_WINDOW_TYPE_HINT_NORMAL, true, false, false},
  };
  TForm* main = Show("object MainWin: TForm\n  Left = 40\n  Top = 40\n  Width = 500\n  Height = 400\n"
                     "  Caption = 'Главная'\nend\n");
  GtkWidget* mainWindow = GtkWidgetOf(main);
  auto iconified = [](GtkWidget* AWindow) {
    return (gdk_window_get_state(AWindow->window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Border);
    TForm* form = Show(std::string("object Bordered: TForm\n  Left = 200\n  Top = 150\n  Width = 320\n"
                                   "  Height = 200\n  BorderStyle = ") +
                       c.Border +
                       "\n  Caption = 'Рамка'\n  object OK: TButton\n    Left = 10\n    Top = 10\n"
                       "    Width = 75\n    Height = 25\n    Caption = 'OK'\n  end\nend\n",
                       false);
    GtkWidget* window = GtkWidgetOf(form);
    EXPECT_EQ(window->allocation.width, 320);
    EXPECT_EQ(window->allocation.height, 200);
    EXPECT_EQ(form->Width(), 320);
    EXPECT_EQ(form->Height(), 200);
    EXPECT_EQ(form->ClientWidth(), 320);
    EXPECT_EQ(form->ClientHeight(), 200);
    EXPECT_EQ(gtk_window_get_resizable(GTK_WINDOW(window)), c.Resizable);
    EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(window)), c.Hint);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(window)) == GTK_WINDOW(mainWindow), c.Owned);
    // The Motif hints the window manager reads: flags, functions,
    // decorations (minimise 8 and maximise 16 among the functions).
    const std::string hints = X("xprop -id " + XidOf(window) + " _MOTIF_WM_HINTS");
    const std::size_t at = hints.find("= ");
    if (std::string(c.Border) != "bsNone") {
      ASSERT_NE(at, std::string::npos) << hints;
      const unsigned long functions = std::stoul(hints.substr(hints.find(", ", at) + 2), nullptr, 16);
      EXPECT_EQ((functions & 24) == 24, c.Minimise) << hints;
    }
    // What the window manager (when one runs) then offers.
    const std::string actions = X("xprop -id " + XidOf(window) + " _NET_WM_ALLOWED_ACTIONS");
    if (actions.find("= ") != std::string::npos) {
      EXPECT_EQ(actions.find("MAXIMIZE") != std::string::npos, c.Maximise) << actions;
      if (std::string(c.Border) == "bsDialog") {
        SaveFramedPicture(window, "dialog-form.png");
        X("xdotool windowminimize --sync " + XidOf(window));
        EXPECT_TRUE(PumpUntil([&] { return iconified(window) && iconified(mainWindow); }));
        gtk_window_present(GTK_WINDOW(mainWindow));
        EXPECT_TRUE(PumpUntil([&] { return !iconified(window) && !iconified(mainWindow); }));
      }
    }
    // The main form has the keyboard again (and is the active form) before
    // the next is shown for it.
    form->Free();
    MapAndFocus(mainWindow);
    EXPECT_TRUE(PumpUntil([&] { return Screen()->ActiveCustomForm() == main; }));
  }
}

// The smaller looks: the input box's prompt has space around it, a list
// box has a frame as a memo has, a check box grows to its caption.
TEST_F(FormsOnDisplay, InputBoxListFrameAndCheckBoxSize) {
  TForm* form = Show(test_support::FormText("forms/looks"));
  EXPECT_EQ(gtk_scrolled_window_get_shadow_type(GTK_SCROLLED_WINDOW(GtkWidgetOf(Child<TListBox>(form, "List1")))),
            GTK_SHADOW_IN);
  EXPECT_EQ(gtk_scrolled_window_get_shadow_type(GTK_SCROLLED_WINDOW(GtkWidgetOf(Child<TMemo>(form, "Memo1")))),
            GTK_SHADOW_IN);
  auto* check = Child<TCheckBox>(form, "Check1");
  GtkWidget* box = GtkWidgetOf(check);
  gtk_widget_set_size_request(box, -1, -1);
  GtkRequisition wanted{};
  gtk_widget_size_request(box, &wanted);
  gtk_widget_set_size_request(box, check->Width(), check->Height());
  EXPECT_GE(check->Width(), wanted.width);
  EXPECT_GE(check->Height(), wanted.height);

  // The input box: the prompt stands clear of the dialog's edges.
  struct TProbe {
    gint PromptX = -1, PromptY = -1;
    static gboolean Look(gpointer AProbe) {
      auto* probe = static_cast<TProbe*>(AProbe);
      GList* toplevels = gtk_window_list_toplevels();
      for (GList* w = toplevels; w; w = w->next)
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
          if (GtkWidget* label = Find(GTK_WIDGET(w->data), GTK_TYPE_LABEL)) {
            probe->PromptX = label->allocation.x;
            probe->PromptY = label->allocation.y;
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
            g_list_free(toplevels);
            return G_SOURCE_REMOVE;
          }
      g_list_free(toplevels);
      return G_SOURCE_CONTINUE;
    }
  } probe;
  g_timeout_add(100, &TProbe::Look, &probe);
  AnsiString value = "что-то";
  EXPECT_FALSE(DialogProvider().InputQuery("Ввод", "Подсказка", value));
  EXPECT_GE(probe.PromptX, 12);
  EXPECT_GE(probe.PromptY, 12);
}

// A value list editor's columns fill the control, as the platform's do: the
// key column keeps its width, the value column takes the rest, also after
// the window grows.
TEST_F(FormsOnDisplay, AValueListEditorFillsItsWidth) {
  TForm* form = Show(test_support::FormText("forms/value_list"));
  auto* editor = Child<TValueListEditor>(form, "Values");
  auto filled = [&] {
    const TRect last = editor->CellRect(1, 1);
    return editor->ColWidths(0) == 64 && last.Right >= editor->ClientWidth() - 4 && last.Right <= editor->ClientWidth();
  };
  EXPECT_TRUE(PumpUntil(filled)) << editor->ColWidths(0) << " " << editor->ColWidths(1) << " of "
                                 << editor->ClientWidth();
  Settle();
  cairo_surface_t* picture = Photograph(XidOf(GtkWidgetOf(form)));
  ASSERT_NE(picture, nullptr);
  SavePicture(picture, "value-list-editor.png");
  // No column ends where two default widths would (the line there is gone),
  // and the value column's line is at the right edge.
  const TRect value = editor->CellRect(1, 1);
  EXPECT_EQ(PixelOf(picture, editor->Left() + 2 * 64 - 1, editor->Top() + value.Top + 3), clWhite);
  EXPECT_NE(PixelOf(picture, editor->Left() + value.Right - 1, editor->Top() + value.Top + 3), clWhite);
  cairo_surface_destroy(picture);
  gtk_window_resize(GTK_WINDOW(GtkWidgetOf(form)), 520, 200);
  EXPECT_TRUE(PumpUntil([&] { return form->Width() == 520 && filled(); }))
      << editor->ColWidths(1) << " of " << editor->ClientWidth();
}

}  // namespace
