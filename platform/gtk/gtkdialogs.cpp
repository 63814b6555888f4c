#include "platform/gtk/gtkdialogs.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/app/translations.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace {

// A caption with accelerator marks as GTK's mnemonics.
AnsiString Mnemonic(const char* AText) {
  AnsiString text;
  for (const char* p = AText; *p; ++p) text += *p == '&' && p[1] ? '_' : *p;
  return text;
}

const char* ButtonText(Integer AButton) {
  switch (AButton) {
    case IDOK: return LclStr::rsMbOK;
    case IDCANCEL: return LclStr::rsMbCancel;
    case IDABORT: return LclStr::rsMbAbort;
    case IDRETRY: return LclStr::rsMbRetry;
    case IDIGNORE: return LclStr::rsMbIgnore;
    case IDYES: return LclStr::rsMbYes;
    default: return LclStr::rsMbNo;
  }
}

AnsiString TitleOr(const AnsiString& ATitle, const AnsiString& ADefault) {
  return !ATitle.empty() ? ATitle : !ADefault.empty() ? ADefault : Application ? Application->Title() : AnsiString();
}

// The least width of a message box: room for its title beside the frame's
// icon and buttons (the title's font is the window manager's, about the
// dialog's bold), and never a narrow strip around a short text.
gint MessageBoxWidth(GtkWidget* ADialog, const AnsiString& ATitle) {
  constexpr gint kLeast = 300, kFrameParts = 140;
  PangoLayout* layout = gtk_widget_create_pango_layout(ADialog, ATitle.c_str());
  PangoFontDescription* bold = pango_font_description_copy(ADialog->style->font_desc);
  pango_font_description_set_weight(bold, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, bold);
  gint width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  pango_font_description_free(bold);
  g_object_unref(layout);
  return std::max(kLeast, width + kFrameParts);
}

// The text of a message box whole inside it: wrapped (long words too) at
// its own width, up to 480 pixels (less on a small monitor), the box
// growing with it; beyond three fifths of the monitor's height the text
// scrolls.
void FitMessageText(GtkWidget* ADialog) {
  GtkWidget* label = GTK_MESSAGE_DIALOG(ADialog)->label;
  if (!label || !GTK_IS_LABEL(label)) return;
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_widget_ensure_style(label);
  GdkScreen* screen = gtk_widget_get_screen(ADialog);
  GdkRectangle monitor{};
  gdk_screen_get_monitor_geometry(screen, std::max(0, gdk_screen_get_primary_monitor(screen)), &monitor);
  // Beside the text: the icon, the spacing and the borders of the box; the
  // lines at most as long as a reader's eye takes in.
  constexpr gint kBeside = 110, kLeast = 300, kLongest = 480;
  const gint most = std::min(kLongest, std::max(kLeast, monitor.width * 2 / 3) - kBeside);
  PangoLayout* layout = gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
  gint natural = 0, height = 0;
  pango_layout_get_pixel_size(layout, &natural, &height);
  const gint width = std::clamp(natural, kLeast - kBeside, most);
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_get_pixel_size(layout, nullptr, &height);
  g_object_unref(layout);
  gtk_widget_set_size_request(label, width, -1);
  const gint tallest = monitor.height * 3 / 5;
  if (height <= tallest) return;
  // Too long: the text in a scrolled window of its own, where it was.
  GtkWidget* box = gtk_widget_get_parent(label);
  if (!box || !GTK_IS_BOX(box)) return;
  gint position = 0;
  gtk_container_child_get(GTK_CONTAINER(box), label, "position", &position, nullptr);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_NONE);
  g_object_ref(label);
  gtk_container_remove(GTK_CONTAINER(box), label);
  gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), label);
  g_object_unref(label);
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(scrolled))), GTK_SHADOW_NONE);
  GtkRequisition bar{};
  gtk_widget_size_request(GTK_SCROLLED_WINDOW(scrolled)->vscrollbar, &bar);
  gtk_widget_set_size_request(scrolled, width + bar.width + 4, tallest);
  gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
  gtk_box_reorder_child(GTK_BOX(box), scrolled, position);
  gtk_widget_show_all(scrolled);
}

// A dialog run modally above the active form, then destroyed.
gint Run(GtkWidget* ADialog) {
  const gint response = gtk_dialog_run(GTK_DIALOG(ADialog));
  gtk_widget_destroy(ADialog);
  return response;
}

GtkWidget* NewDialog(const AnsiString& ATitle) {
  return gtk_dialog_new_with_buttons(ATitle.c_str(), ActiveGtkWindow(), GTK_DIALOG_MODAL,
                                     Mnemonic(Translate(LclStr::rsMbCancel).c_str()).c_str(), GTK_RESPONSE_CANCEL,
                                     Mnemonic(Translate(LclStr::rsMbOK).c_str()).c_str(), GTK_RESPONSE_OK, nullptr);
}

// --- File and folder choosers ------------------------------------------------------------

bool ExecuteFileDialog(TOpenDialog* ADialog) {
  const bool folder = ADialog->Is<TSelectDirectoryDialog>();
  const bool saving = ADialog->Saving();
  const GtkFileChooserAction action = folder   ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                      : saving ? GTK_FILE_CHOOSER_ACTION_SAVE
                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(TitleOr(ADialog->Title, ADialog->DefaultTitle()).c_str(),
                                                  ActiveGtkWindow(), action, GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL,
                                                  saving ? GTK_STOCK_SAVE : GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  std::vector<GtkFileFilter*> filters;
  if (!folder) {
    for (const auto& [name, patterns] : ADialog->FilterParts()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, name.c_str());
      for (const AnsiString& pattern : patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
      gtk_file_chooser_add_filter(chooser, filter);
      filters.push_back(filter);
    }
    if (ADialog->FilterIndex >= 1 && ADialog->FilterIndex <= static_cast<Integer>(filters.size()))
      gtk_file_chooser_set_filter(chooser, filters[static_cast<std::size_t>(ADialog->FilterIndex - 1)]);
  }
  gtk_file_chooser_set_select_multiple(chooser, !saving && ADialog->Options.Contains(ofAllowMultiSelect));
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving && ADialog->Options.Contains(ofOverwritePrompt));
  if (!ADialog->InitialDir.empty()) gtk_file_chooser_set_current_folder(chooser, ADialog->InitialDir.c_str());
  if (!ADialog->FileName.empty()) {
    if (saving && ADialog->FileName.find('/') == AnsiString::npos)
      gtk_file_chooser_set_current_name(chooser, ADialog->FileName.c_str());
    else
      gtk_file_chooser_set_filename(chooser, ADialog->FileName.c_str());
  }
  const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
  if (accepted) {
    ADialog->Files()->Clear();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* n = names; n; n = n->next) {
      ADialog->Files()->Add(static_cast<const char*>(n->data));
      g_free(n->data);
    }
    g_slist_free(names);
    if (ADialog->Files()->Count() > 0) ADialog->FileName = ADialog->Files()->Strings(0);
    GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
    for (std::size_t i = 0; i < filters.size(); ++i)
      if (filters[i] == chosen) ADialog->FilterIndex = static_cast<Integer>(i + 1);
  }
  gtk_widget_destroy(dialog);
  return accepted;
}

// --- Font, colour, calendar ---------------------------------------------------------------

bool ExecuteFontDialog(TFontDialog* ADialog) {
  GtkWidget* dialog = gtk_font_selection_dialog_new(TitleOr(ADialog->Title, "Select a font").c_str());
  gtk_window_set_transient_for(GTK_WINDOW(dialog), ActiveGtkWindow());
  TFont* font = ADialog->Font();
  AnsiString name = font->PangoDescription();
  if (font->Style().Contains(fsBold) || font->Style().Contains(fsItalic)) {
    const std::size_t space = name.rfind(' ');
    name.insert(space, AnsiString(font->Style().Contains(fsBold) ? " Bold" : "") +
                           (font->Style().Contains(fsItalic) ? " Italic" : ""));
  }
  gtk_font_selection_dialog_set_font_name(GTK_FONT_SELECTION_DIALOG(dialog), name.c_str());
  const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  if (accepted) {
    gchar* chosen = gtk_font_selection_dialog_get_font_name(GTK_FONT_SELECTION_DIALOG(dialog));
    PangoFontDescription* desc = pango_font_description_from_string(chosen);
    g_free(chosen);
    font->SetName(pango_font_description_get_family(desc));
    font->SetSize(pango_font_description_get_size(desc) / PANGO_SCALE);
    TFontStyles style = font->Style() - TFontStyles{fsBold, fsItalic};
    if (pango_font_description_get_weight(desc) >= PANGO_WEIGHT_BOLD) style.Include(fsBold);
    if (pango_font_description_get_style(desc) != PANGO_STYLE_NORMAL) style.Include(fsItalic);
    font->SetStyle(style);
    pango_font_description_free(desc);
  }
  gtk_widget_destroy(dialog);
  return accepted;
}

bool ExecuteColorDialog(TColorDialog* ADialog) {
  GtkWidget* dialog = gtk_color_selection_dialog_new(TitleOr(ADialog->Title, "Select color").c_str());
  gtk_window_set_transient_for(GTK_WINDOW(dialog), ActiveGtkWindow());
  GtkColorSelection* selection =
      GTK_COLOR_SELECTION(gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog)));
  const LongInt rgb = ColorToRGB(ADialog->Color, 0);
  GdkColor color{0, static_cast<guint16>((rgb & 0xFF) * 257), static_cast<guint16>(((rgb >> 8) & 0xFF) * 257),
                 static_cast<guint16>(((rgb >> 16) & 0xFF) * 257)};
  gtk_color_selection_set_current_color(selection, &color);
  const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  if (accepted) {
    gtk_color_selection_get_current_color(selection, &color);
    ADialog->Color = (color.red / 257) | ((color.green / 257) << 8) | ((color.blue / 257) << 16);
  }
  gtk_widget_destroy(dialog);
  return accepted;
}

bool ExecuteCalendarDialog(TCalendarDialog* ADialog) {
  GtkWidget* dialog = NewDialog(TitleOr(ADialog->Title, ADialog->DefaultTitle()));
  GtkWidget* calendar = gtk_calendar_new();
  Word year = 0, month = 0, day = 0;
  DecodeDate(ADialog->Date, year, month, day);
  gtk_calendar_select_month(GTK_CALENDAR(calendar), month - 1u, year);
  gtk_calendar_select_day(GTK_CALENDAR(calendar), day);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), calendar, TRUE, TRUE, 4);
  gtk_widget_show(calendar);
  const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  if (accepted) {
    guint y = 0, m = 0, d = 0;
    gtk_calendar_get_date(GTK_CALENDAR(calendar), &y, &m, &d);
    ADialog->Date = EncodeDate(static_cast<Word>(y), static_cast<Word>(m + 1), static_cast<Word>(d));
  }
  gtk_widget_destroy(dialog);
  return accepted;
}

// --- Our own forms ----------------------------------------------------------------------------

TButton* AddButton(TCustomForm* AForm, const AnsiString& ACaption, Integer ALeft, Integer ATop, Integer AWidth) {
  auto* button = new TButton(AForm);
  button->SetParent(AForm);
  button->SetCaption(ACaption);
  button->SetBounds(ALeft, ATop, AWidth, 27);
  return button;
}

TEdit* AddEdit(TCustomForm* AForm, Integer ALeft, Integer ATop, Integer AWidth) {
  auto* edit = new TEdit(AForm);
  edit->SetParent(AForm);
  edit->SetBounds(ALeft, ATop, AWidth, 25);
  return edit;
}

void AddLabel(TCustomForm* AForm, const AnsiString& ACaption, Integer ALeft, Integer ATop) {
  auto* label = new TLabel(AForm);
  label->SetParent(AForm);
  label->SetCaption(ACaption);
  label->SetBounds(ALeft, ATop, 120, 17);
}

// The find (and replace) window of a dialog: not modal, owned by the
// dialog, so it goes with it.
class TFindForm : public TForm {
  VP_CLASS(TFindForm, TForm)
 public:
  explicit TFindForm(TFindDialog* ADialog) : TForm(ADialog), FDialog(ADialog) {
    auto* replace = dynamic_cast<TReplaceDialog*>(ADialog);
    SetCaption(TitleOr(ADialog->Title, Translate(replace ? LclStr::rsReplace : LclStr::rsFind)));
    FormStyleAbove();
    SetClientWidth(420);
    SetClientHeight(replace ? 110 : 76);
    AddLabel(this, Translate(LclStr::rsTextToFind), 8, 12);
    FFind = AddEdit(this, 130, 8, 180);
    FFind->SetText(ADialog->FindText);
    TButton* findMore = AddButton(this, Translate(LclStr::rsFindMore), 318, 8, 94);
    findMore->Default = true;
    findMore->OnClick = TNotifyEvent::Of<&TFindForm::FindClick>(this);
    if (replace) {
      AddLabel(this, Translate(LclStr::rsReplaceWith), 8, 46);
      FReplace = AddEdit(this, 130, 42, 180);
      FReplace->SetText(replace->ReplaceText);
      AddButton(this, Translate(LclStr::rsReplace), 318, 42, 94)->OnClick =
          TNotifyEvent::Of<&TFindForm::ReplaceClick>(this);
      AddButton(this, Translate(LclStr::rsReplaceAll), 214, 76, 96)->OnClick =
          TNotifyEvent::Of<&TFindForm::ReplaceAllClick>(this);
    }
    TButton* cancel = AddButton(this, StripAccelerators(Translate(LclStr::rsMbCancel)), 318, replace ? 76 : 42, 94);
    cancel->Cancel = true;
    cancel->OnClick = TNotifyEvent::Of<&TFindForm::CancelClick>(this);
    Position = poMainFormCenter;
  }

 private:
  void FormStyleAbove() { SetFormBorderStyle(bsDialog); }
  void Take() {
    FDialog->FindText = FFind->Text();
    if (auto* replace = dynamic_cast<TReplaceDialog*>(FDialog); replace && FReplace)
      replace->ReplaceText = FReplace->Text();
  }
  void FindClick(TObject*) {
    Take();
    FDialog->Options.Include(frFindNext);
    FDialog->Find();
  }
  void ReplaceClick(TObject*) {
    Take();
    FDialog->Options.Include(frReplace);
    FDialog->Options.Exclude(frReplaceAll);
    static_cast<TReplaceDialog*>(FDialog)->Replace();
  }
  void ReplaceAllClick(TObject*) {
    Take();
    FDialog->Options.Include(frReplaceAll);
    static_cast<TReplaceDialog*>(FDialog)->Replace();
  }
  void CancelClick(TObject*) {
    Hide();
    FDialog->CloseDialog();
  }

  TFindDialog* FDialog;
  TEdit* FFind = nullptr;
  TEdit* FReplace = nullptr;
};
VP_IMPLEMENT_CLASS(TFindForm)

bool ExecuteFindDialog(TFindDialog* ADialog) {
  TFindForm* form = nullptr;
  for (Integer i = 0; i < ADialog->ComponentCount() && !form; ++i) form = dynamic_cast<TFindForm*>(ADialog->Components(i));
  if (!form) form = new TFindForm(ADialog);
  form->Show();
  return true;
}

// The calculator: a value and the keys of a pocket calculator.
class TCalculatorForm : public TForm {
  VP_CLASS(TCalculatorForm, TForm)
 public:
  explicit TCalculatorForm(TCalculatorDialog* ADialog) : TForm(nullptr), FDialog(ADialog) {
    SetCaption(TitleOr(ADialog->Title, ADialog->DefaultTitle()));
    SetFormBorderStyle(bsDialog);
    SetClientWidth(4 * 50 + 12);
    SetClientHeight(6 * 34 + 12);
    Position = poMainFormCenter;
    FDisplay = AddEdit(this, 6, 6, 4 * 50);
    FDisplay->ReadOnly = true;
    FValue = ADialog->Value;
    Show(FValue);
    static const char* const keys[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-",
                                       "0", ",", "=", "+", "C", "±", "OK", "X"};
    for (Integer i = 0; i < 20; ++i) {
      TButton* key = AddButton(this, keys[i], 6 + (i % 4) * 50, 40 + (i / 4) * 34, 46);
      key->SetTag(i);
      key->OnClick = TNotifyEvent::Of<&TCalculatorForm::KeyClick>(this);
      if (AnsiString(keys[i]) == "OK") key->ModalResult = mrOK;
      if (AnsiString(keys[i]) == "X") key->ModalResult = mrCancel;
    }
  }

  Double Value() const { return FValue; }

 private:
  void Show(Double AValue) {
    FValue = AValue;
    FDisplay->SetText(FloatToStrF(AValue, ffGeneral, FDialog->Precision, 0));
    FEntry.clear();
  }
  void Apply() {
    const Double operand = FEntry.empty() ? FValue : StrToFloatDef(FEntry, FValue);
    Double result = operand;
    switch (FPending) {
      case '+': result = FAccumulator + operand; break;
      case '-': result = FAccumulator - operand; break;
      case '*': result = FAccumulator * operand; break;
      case '/': result = operand == 0 ? FAccumulator : FAccumulator / operand; break;
      default: break;
    }
    FPending = 0;
    Show(result);
  }
  void KeyClick(TObject* Sender) {
    const AnsiString key = static_cast<TButton*>(Sender)->Caption();
    if ((key[0] >= '0' && key[0] <= '9') || key == ",") {
      FEntry += key == "," ? AnsiString(1, FormatSettings().DecimalSeparator) : key;
      FDisplay->SetText(FEntry);
    } else if (key == "C") {
      FPending = 0;
      Show(0);
    } else if (key == "±") {
      Show(-(FEntry.empty() ? FValue : StrToFloatDef(FEntry, FValue)));
    } else if (key == "=" || key == "OK") {
      Apply();
    } else if (key != "X") {
      Apply();
      FAccumulator = FValue;
      FPending = key[0];
    }
  }

  TCalculatorDialog* FDialog;
  TEdit* FDisplay;
  Double FValue = 0;
  Double FAccumulator = 0;
  char FPending = 0;
  AnsiString FEntry;
};
VP_IMPLEMENT_CLASS(TCalculatorForm)

bool ExecuteCalculatorDialog(TCalculatorDialog* ADialog) {
  TOwned<TCalculatorForm> form(new TCalculatorForm(ADialog));
  const bool accepted = form->ShowModal() == mrOK;
  if (accepted) ADialog->Value = form->Value();
  return accepted;
}

// --- The provider ----------------------------------------------------------------------------

class TGtkDialogProvider : public TDialogProvider {
 public:
  void ShowMessage(const AnsiString& AText) override { MessageBox(AText, AnsiString(), MB_OK | MB_ICONINFORMATION); }

  Integer MessageBox(const AnsiString& AText, const AnsiString& ACaption, Integer AFlags) override {
    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (AFlags & 0xF0) {
      case MB_ICONERROR: type = GTK_MESSAGE_ERROR; break;
      case MB_ICONQUESTION: type = GTK_MESSAGE_QUESTION; break;
      case MB_ICONWARNING: type = GTK_MESSAGE_WARNING; break;
      case MB_ICONINFORMATION: type = GTK_MESSAGE_INFO; break;
      default: break;
    }
    GtkWidget* dialog =
        gtk_message_dialog_new(ActiveGtkWindow(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", AText.c_str());
    const AnsiString title = TitleOr(ACaption, AnsiString());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    FitMessageText(dialog);
    const std::vector<Integer> buttons = MessageBoxButtons(AFlags);
    for (Integer button : buttons)
      gtk_dialog_add_button(GTK_DIALOG(dialog), Mnemonic(Translate(ButtonText(button)).c_str()).c_str(), button);
    // A window's size request is its size (not a least one): what its
    // content asks, and room for the title.
    GtkRequisition content{};
    gtk_widget_size_request(dialog, &content);
    gtk_widget_set_size_request(dialog, std::max(MessageBoxWidth(dialog, title), content.width), -1);
    const std::size_t defaultButton = static_cast<std::size_t>((AFlags >> 8) & 3);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons[defaultButton < buttons.size() ? defaultButton : 0]);
    const gint response = Run(dialog);
    return response > 0 ? response : NeutralAnswer(AFlags);
  }

  bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& AValue) override {
    GtkWidget* dialog = NewDialog(TitleOr(ACaption, AnsiString()));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* label = gtk_label_new(APrompt.c_str());
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), AValue.c_str());
    // The default comes selected: typing replaces it.
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    // The prompt and the entry with space around them, as dialogs have.
    GtkWidget* content = gtk_vbox_new(FALSE, 6);
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), content, TRUE, TRUE, 0);
    gtk_widget_show_all(content);
    const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (accepted) AValue = gtk_entry_get_text(GTK_ENTRY(entry));
    gtk_widget_destroy(dialog);
    return accepted;
  }

  bool ExecuteDialog(TComponent* ADialog) override {
    if (auto* file = dynamic_cast<TOpenDialog*>(ADialog)) return ExecuteFileDialog(file);
    if (auto* font = dynamic_cast<TFontDialog*>(ADialog)) return ExecuteFontDialog(font);
    if (auto* color = dynamic_cast<TColorDialog*>(ADialog)) return ExecuteColorDialog(color);
    if (auto* find = dynamic_cast<TFindDialog*>(ADialog)) return ExecuteFindDialog(find);
    if (auto* calendar = dynamic_cast<TCalendarDialog*>(ADialog)) return ExecuteCalendarDialog(calendar);
    if (auto* calculator = dynamic_cast<TCalculatorDialog*>(ADialog)) return ExecuteCalculatorDialog(calculator);
    return false;
  }
};

}  // namespace

TDialogProvider* GtkDialogs() {
  static TGtkDialogProvider* const provider = new TGtkDialogProvider();
  return provider;
}
