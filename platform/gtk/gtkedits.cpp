#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "platform/gtk/gtkpeer_internal.h"
#include "platform/rtl/invariant.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"

namespace gtk_backend {

namespace {

class TGtkEntryPeer : public TGtkPeer {
 public:
  explicit TGtkEntryPeer(TWinControl* AControl) : TGtkPeer(AControl, gtk_entry_new(), nullptr) {
    PropertiesChanged();
    TextChanged();
    Connect(Widget(), "changed", G_CALLBACK(&TGtkEntryPeer::OnChanged));
    ConnectMouse(Widget(), true);
  }
  void PropertiesChanged() override {
    auto* edit = static_cast<TCustomEdit*>(Control());
    GtkEntry* entry = GTK_ENTRY(Widget());
    const bool hidden = edit->PasswordChar || edit->EchoMode != emNormal;
    gtk_entry_set_visibility(entry, !hidden);
    if (hidden) gtk_entry_set_invisible_char(entry, edit->EchoMode == emNone ? 0 : edit->PasswordChar ? edit->PasswordChar : '*');
    gtk_entry_set_max_length(entry, std::max(0, edit->MaxLength));
    gtk_editable_set_editable(GTK_EDITABLE(entry), !edit->ReadOnly);
    gtk_entry_set_alignment(entry, AlignmentX(edit->Alignment));
    gtk_entry_set_has_frame(entry, edit->BorderStyle() != TBorderStyle(bsNone));
    ShowFontAndColors(Widget());
    ShowEditButton();
  }
  // The button's (the arrows') picture follows the edit's height.
  void BoundsChanged() override {
    TGtkPeer::BoundsChanged();
    if (Control()->Height() != FShownHeight) ShowEditButton();
  }
  // An edit with a button shows the button at its right end, inside the
  // entry (its text stops before it); a press there is the button's.
  void ShowEditButton() {
    FShownHeight = Control()->Height();
    if (dynamic_cast<TCustomFloatSpinEdit*>(Control())) return ShowSpinArrows();
    auto* edit = dynamic_cast<TCustomEditButton*>(Control());
    if (!edit) return;
    GtkEntry* entry = GTK_ENTRY(Widget());
    GtkStyle* style = gtk_widget_get_style(Widget());
    const int w = std::max(8, edit->ButtonWidth - 4), h = std::max(8, edit->Height() - 8);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const auto colour = [&](const GdkColor& AColor) {
      cairo_set_source_rgb(cr, AColor.red / 65535.0, AColor.green / 65535.0, AColor.blue / 65535.0);
    };
    // The face and edges of a raised button in the theme's colours.
    colour(style->bg[GTK_STATE_NORMAL]);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    colour(style->light[GTK_STATE_NORMAL]);
    cairo_move_to(cr, 0.5, h - 0.5);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, w - 0.5, 0.5);
    cairo_stroke(cr);
    colour(style->dark[GTK_STATE_NORMAL]);
    cairo_move_to(cr, w - 0.5, 0.5);
    cairo_line_to(cr, w - 0.5, h - 0.5);
    cairo_line_to(cr, 0.5, h - 0.5);
    cairo_stroke(cr);
    const AnsiString caption = edit->ButtonCaption.empty() ? AnsiString("...") : edit->ButtonCaption;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, style->font_desc);
    pango_layout_set_text(layout, caption.c_str(), -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    colour(style->fg[edit->IsEnabled() ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE]);
    cairo_move_to(cr, (w - tw) / 2.0, (h - th) / 2.0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = PixbufOfSurface(surface);
    cairo_surface_destroy(surface);
    gtk_entry_set_icon_from_pixbuf(entry, GTK_ENTRY_ICON_SECONDARY, pixbuf);
    if (pixbuf) g_object_unref(pixbuf);
    if (!edit->ButtonHint.empty()) gtk_entry_set_icon_tooltip_text(entry, GTK_ENTRY_ICON_SECONDARY, edit->ButtonHint.c_str());
  }
  // A spin edit shows its two arrows at its right end, inside the entry,
  // in the theme's colours: a press on the upper one steps up, on the
  // lower one down (the control's own mouse handling).
  void ShowSpinArrows() {
    auto* spin = static_cast<TCustomFloatSpinEdit*>(Control());
    GtkStyle* style = gtk_widget_get_style(Widget());
    const int w = TCustomFloatSpinEdit::kArrowsWidth - 4, h = std::max(10, spin->Height() - 6);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const auto colour = [&](const GdkColor& AColor) {
      cairo_set_source_rgb(cr, AColor.red / 65535.0, AColor.green / 65535.0, AColor.blue / 65535.0);
    };
    const double middle = h / 2.0;
    for (int half = 0; half < 2; ++half) {
      const double top = half == 0 ? 0 : middle, bottom = half == 0 ? middle : h;
      colour(style->bg[GTK_STATE_NORMAL]);
      cairo_rectangle(cr, 0, top, w, bottom - top);
      cairo_fill(cr);
      cairo_set_line_width(cr, 1);
      colour(style->light[GTK_STATE_NORMAL]);
      cairo_move_to(cr, 0.5, bottom - 0.5);
      cairo_line_to(cr, 0.5, top + 0.5);
      cairo_line_to(cr, w - 0.5, top + 0.5);
      cairo_stroke(cr);
      colour(style->dark[GTK_STATE_NORMAL]);
      cairo_move_to(cr, w - 0.5, top + 0.5);
      cairo_line_to(cr, w - 0.5, bottom - 0.5);
      cairo_line_to(cr, 0.5, bottom - 0.5);
      cairo_stroke(cr);
      // The arrow: up in the upper half, down in the lower.
      colour(style->fg[spin->IsEnabled() ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE]);
      const double cx = w / 2.0, cy = (top + bottom) / 2.0, dx = std::min(4.0, w / 2.0 - 2), dy = std::min(2.5, (bottom - top) / 2 - 1);
      cairo_move_to(cr, cx - dx, half == 0 ? cy + dy : cy - dy);
      cairo_line_to(cr, cx + dx, half == 0 ? cy + dy : cy - dy);
      cairo_line_to(cr, cx, half == 0 ? cy - dy : cy + dy);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = PixbufOfSurface(surface);
    cairo_surface_destroy(surface);
    gtk_entry_set_icon_from_pixbuf(GTK_ENTRY(Widget()), GTK_ENTRY_ICON_SECONDARY, pixbuf);
    if (pixbuf) g_object_unref(pixbuf);
  }
  bool TypesItself() const override { return FTyped.Hooked() && gtk_editable_get_editable(GTK_EDITABLE(Widget())); }
  bool InsertTyped(const AnsiString& AText) override {
    if (!gtk_editable_get_editable(GTK_EDITABLE(Widget()))) return true;
    Insert(AText);
    return true;
  }
  void TextChanged() override {
    const AnsiString& text = Control()->Caption();
    if (text == gtk_entry_get_text(GTK_ENTRY(Widget()))) return;
    FSetting = true;
    gtk_entry_set_text(GTK_ENTRY(Widget()), text.c_str());
    FSetting = false;
  }
  bool GetSelection(Integer& AStart, Integer& ALength) const override {
    gint start = 0, end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(Widget()), &start, &end))
      start = end = gtk_editable_get_position(GTK_EDITABLE(Widget()));
    AStart = start;
    ALength = end - start;
    return true;
  }
  void SelectionChanged() override {
    auto* edit = static_cast<TCustomEdit*>(Control());
    gtk_editable_select_region(GTK_EDITABLE(Widget()), edit->KeptSelStart(),
                               edit->KeptSelStart() + edit->KeptSelLength());
  }
  // A character the handlers changed goes in where the cursor is.
  void Insert(const AnsiString& AText) {
    gint at = gtk_editable_get_position(GTK_EDITABLE(Widget()));
    gtk_editable_insert_text(GTK_EDITABLE(Widget()), AText.data(), static_cast<gint>(AText.size()), &at);
    gtk_editable_set_position(GTK_EDITABLE(Widget()), at);
  }

 private:
  static void OnChanged(GtkEditable* AEditable, TGtkEntryPeer* APeer) {
    if (APeer->FSetting) return;
    Guard([&] { static_cast<TCustomEdit*>(APeer->Control())->WMTextChanged(gtk_entry_get_text(GTK_ENTRY(AEditable))); });
  }
  bool FSetting = false;
  Integer FShownHeight = -1;  // the height the button's picture was made for
  TTypedText FTyped{this, GTK_ENTRY(Widget())->im_context, Widget()};
};

class TGtkMemoPeer : public TGtkPeer {
 public:
  explicit TGtkMemoPeer(TWinControl* AControl)
      : TGtkPeer(AControl, Scrolled(gtk_text_view_new()), nullptr),
        FView(gtk_bin_get_child(GTK_BIN(Widget()))),
        FBuffer(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FView))) {
    PropertiesChanged();
    TextChanged();
    g_signal_connect(FBuffer, "changed", G_CALLBACK(&TGtkMemoPeer::OnChanged), this);
    ConnectMouse(FView, true);
  }
  void PropertiesChanged() override {
    auto* memo = static_cast<TCustomMemo*>(Control());
    GtkTextView* view = GTK_TEXT_VIEW(FView);
    gtk_text_view_set_wrap_mode(view, memo->WordWrap ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    gtk_text_view_set_editable(view, !memo->ReadOnly);
    gtk_text_view_set_justification(view, memo->Alignment == taRightJustify ? GTK_JUSTIFY_RIGHT
                                          : memo->Alignment == taCenter     ? GTK_JUSTIFY_CENTER
                                                                            : GTK_JUSTIFY_LEFT);
    // The scroll bars asked for; a word-wrapped text never scrolls sideways.
    auto policy = [](bool AShown, bool AAuto) {
      return AShown ? (AAuto ? GTK_POLICY_AUTOMATIC : GTK_POLICY_ALWAYS) : GTK_POLICY_NEVER;
    };
    const TScrollStyle bars = memo->ScrollBars;
    const bool automatic = bars == ssAutoBoth || bars == ssAutoHorizontal || bars == ssAutoVertical;
    const bool horizontal = bars == ssBoth || bars == ssHorizontal || bars == ssAutoBoth || bars == ssAutoHorizontal;
    const bool vertical = bars == ssBoth || bars == ssVertical || bars == ssAutoBoth || bars == ssAutoVertical;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Widget()), policy(horizontal && !memo->WordWrap, automatic),
                                   policy(vertical, automatic));
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Widget()),
                                        memo->BorderStyle() == TBorderStyle(bsNone) ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
    ShowFontAndColors(FView);
  }
  GtkWidget* FocusWidget() const override { return FView; }
  bool TypesItself() const override { return FTyped.Hooked() && gtk_text_view_get_editable(GTK_TEXT_VIEW(FView)); }
  bool InsertTyped(const AnsiString& AText) override {
    if (!gtk_text_view_get_editable(GTK_TEXT_VIEW(FView))) return true;
    gtk_text_buffer_insert_at_cursor(FBuffer, AText.data(), static_cast<gint>(AText.size()));
    return true;
  }
  ~TGtkMemoPeer() override {
    g_signal_handlers_disconnect_matched(FBuffer, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_signal_handlers_disconnect_matched(FView, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  }
  // Text added at the end (a line added): inserted at the buffer's end,
  // without a look at the text before it.
  void TextAppended(std::size_t AFrom) override {
    const AnsiString& text = Control()->Caption();
    VP_INVARIANT(!FShownValid || AFrom != FShown.size() || text.compare(0, AFrom, FShown) == 0,
                 "the memo's buffer holds the text before the part added");
    const char* added = text.data() + AFrom;
    const auto addedSize = static_cast<gssize>(text.size() - std::min(AFrom, text.size()));
    if (!FShownValid || AFrom != FShown.size() || addedSize == 0 || (static_cast<unsigned char>(*added) & 0xC0) == 0x80 ||
        !g_utf8_validate(added, addedSize, nullptr))
      return TextChanged();
    FSetting = true;
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(FBuffer, &end);
    gtk_text_buffer_insert(FBuffer, &end, added, static_cast<gint>(addedSize));
    FShown.append(added, static_cast<std::size_t>(addedSize));
    VP_INVARIANT(Text() == FShown, "the memo's buffer holds the control's text");
    FSetting = false;
  }
  // The buffer changes where the text did (a line added changes that
  // line alone, not the whole layout of the text).
  void TextChanged() override {
    const AnsiString& text = Control()->Caption();
    if (text == FShown) return;
    FSetting = true;
    // Text added at the end (a line added): inserted at the buffer's end.
    if (FShownValid && text.size() > FShown.size() && text.compare(0, FShown.size(), FShown) == 0 &&
        !((static_cast<unsigned char>(text[FShown.size()]) & 0xC0) == 0x80)) {
      const char* added = text.data() + FShown.size();
      const auto addedSize = static_cast<gssize>(text.size() - FShown.size());
      if (g_utf8_validate(added, addedSize, nullptr)) {
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(FBuffer, &end);
        gtk_text_buffer_insert(FBuffer, &end, added, static_cast<gint>(addedSize));
        FShown = text;
        VP_INVARIANT(Text() == FShown, "the memo's buffer holds the control's text");
        FSetting = false;
        return;
      }
    }
    const auto continuation = [](const AnsiString& AText, std::size_t AAt) {
      return AAt < AText.size() && (static_cast<unsigned char>(AText[AAt]) & 0xC0) == 0x80;
    };
    const std::size_t shortest = std::min(text.size(), FShown.size());
    std::size_t prefix = 0;
    while (prefix < shortest && text[prefix] == FShown[prefix]) ++prefix;
    while (prefix > 0 && (continuation(text, prefix) || continuation(FShown, prefix))) --prefix;
    std::size_t suffix = 0;
    while (suffix < shortest - prefix && text[text.size() - 1 - suffix] == FShown[FShown.size() - 1 - suffix]) ++suffix;
    while (suffix > 0 && (continuation(text, text.size() - suffix) || continuation(FShown, FShown.size() - suffix)))
      --suffix;
    const char* inserted = text.data() + prefix;
    const std::size_t insertedSize = text.size() - suffix - prefix;
    if (FShownValid &&
        g_utf8_validate(inserted, static_cast<gssize>(insertedSize), nullptr)) {
      GtkTextIter start, end;
      const glong from = g_utf8_strlen(FShown.data(), static_cast<gssize>(prefix));
      const glong to = from + g_utf8_strlen(FShown.data() + prefix, static_cast<gssize>(FShown.size() - suffix - prefix));
      gtk_text_buffer_get_iter_at_offset(FBuffer, &start, static_cast<gint>(from));
      gtk_text_buffer_get_iter_at_offset(FBuffer, &end, static_cast<gint>(to));
      if (to > from) gtk_text_buffer_delete(FBuffer, &start, &end);
      if (insertedSize > 0) gtk_text_buffer_insert(FBuffer, &start, inserted, static_cast<gint>(insertedSize));
    } else {
      gtk_text_buffer_set_text(FBuffer, text.data(), static_cast<gint>(text.size()));
    }
    FShown = text;
    FShownValid = g_utf8_validate(FShown.data(), static_cast<gssize>(FShown.size()), nullptr);
    VP_INVARIANT(Text() == FShown || !FShownValid, "the memo's buffer holds the control's text");
    FSetting = false;
  }
  bool GetSelection(Integer& AStart, Integer& ALength) const override {
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(FBuffer, &start, &end);
    AStart = gtk_text_iter_get_offset(&start);
    ALength = gtk_text_iter_get_offset(&end) - AStart;
    return true;
  }
  void SelectionChanged() override {
    auto* memo = static_cast<TCustomEdit*>(Control());
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(FBuffer, &start, memo->KeptSelStart());
    gtk_text_buffer_get_iter_at_offset(FBuffer, &end, memo->KeptSelStart() + memo->KeptSelLength());
    gtk_text_buffer_select_range(FBuffer, &start, &end);
  }

 private:
  AnsiString Text() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(FBuffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(FBuffer, &start, &end, FALSE);
    AnsiString result = text;
    g_free(text);
    return result;
  }
  static void OnChanged(GtkTextBuffer*, TGtkMemoPeer* APeer) {
    if (APeer->FSetting) return;
    APeer->FShown = APeer->Text();
    APeer->FShownValid = true;
    Guard([&] { static_cast<TCustomEdit*>(APeer->Control())->WMTextChanged(APeer->FShown); });
  }
  GtkWidget* FView;
  GtkTextBuffer* FBuffer;
  AnsiString FShown;  // the text the buffer holds
  bool FShownValid = true;  // it is valid UTF-8 (the buffer holds it as it is)
  bool FSetting = false;
  TTypedText FTyped{this, GTK_TEXT_VIEW(FView)->im_context, FView};
};

}  // namespace

TTypedText::TTypedText(TGtkPeer* APeer, GtkIMContext* AContext, GtkWidget* AWidget)
    : FPeer(APeer), FContext(AContext) {
  if (!AContext) return;
  const guint commit = g_signal_lookup("commit", GTK_TYPE_IM_CONTEXT);
  FOwn = g_signal_handler_find(AContext, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), commit, 0,
                               nullptr, nullptr, AWidget);
  if (!FOwn) return;
  g_signal_handler_block(AContext, FOwn);
  FHook = g_signal_connect(AContext, "commit", G_CALLBACK(&TTypedText::OnCommit), this);
}

TTypedText::~TTypedText() {
  if (!FOwn) return;
  g_signal_handler_disconnect(FContext, FHook);
  g_signal_handler_unblock(FContext, FOwn);
}

void TTypedText::Put(const AnsiString& AText) {
  if (!FOwn || AText.empty() || !g_utf8_validate(AText.data(), static_cast<gssize>(AText.size()), nullptr)) return;
  g_signal_handler_block(FContext, FHook);
  g_signal_handler_unblock(FContext, FOwn);
  g_signal_emit_by_name(FContext, "commit", AText.c_str());
  g_signal_handler_block(FContext, FOwn);
  g_signal_handler_unblock(FContext, FHook);
}

void TTypedText::OnCommit(GtkIMContext*, const gchar* AText, TTypedText* ATyped) {
  Guard([&] {
    TGtkPeer* peer = ATyped->FPeer;
    TWinControl* control = peer->Control();
    std::shared_ptr<TControl*> ref = control->Ref();
    AnsiString kept;
    for (const gchar* c = AText; *c; c = g_utf8_next_char(c)) {
      TUTF8Char typed(c, static_cast<std::size_t>(g_utf8_next_char(c) - c));
      if (control->WMChar(typed, false)) continue;
      if (!*ref) return;
      kept += typed;
    }
    // (A handler may have freed the control, or made it a peer anew.)
    if (*ref && control->Peer() == peer) ATyped->Put(kept);
  });
}

TGtkPeer* NewEntryPeer(TWinControl* AControl) { return new TGtkEntryPeer(AControl); }
TGtkPeer* NewMemoPeer(TWinControl* AControl) { return new TGtkMemoPeer(AControl); }

}  // namespace gtk_backend
