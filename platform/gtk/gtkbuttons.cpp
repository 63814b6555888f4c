#include <gtk/gtk.h>

#include "platform/gtk/gtkpeer_internal.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/stdctrls.h"

namespace gtk_backend {

namespace {

class TGtkButtonPeer : public TGtkPeer {
 public:
  explicit TGtkButtonPeer(TWinControl* AControl) : TGtkPeer(AControl, gtk_button_new(), nullptr) {
    gtk_button_set_use_underline(GTK_BUTTON(Widget()), TRUE);
    TextChanged();
    PropertiesChanged();
    Connect(Widget(), "clicked", G_CALLBACK(&TGtkButtonPeer::OnClicked));
    ConnectMouse(Widget());
  }
  void TextChanged() override {
    if (FLabel)
      gtk_label_set_text_with_mnemonic(GTK_LABEL(FLabel), Mnemonic(Control()->Caption()).c_str());
    else
      gtk_button_set_label(GTK_BUTTON(Widget()), Mnemonic(Control()->Caption()).c_str());
  }
  // A bit button's picture (its image or glyph) beside its caption, placed
  // by its layout, in a box of the button's own (GTK's own button image
  // follows a desktop setting that may hide it).
  void PropertiesChanged() override {
    auto* bit = dynamic_cast<TCustomBitBtn*>(Control());
    if (!bit) return;
    GtkButton* button = GTK_BUTTON(Widget());
    auto picture = MakeOwned<TBitmap>();
    GdkPixbuf* pixbuf = bit->ShownPicture(picture.get()) ? PixbufOf(picture.get()) : nullptr;
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(button)); child && (pixbuf || FLabel))
      gtk_container_remove(GTK_CONTAINER(button), child);
    FLabel = nullptr;
    if (!pixbuf) {
      TextChanged();
      return;
    }
    const bool across = bit->Layout == blGlyphLeft || bit->Layout == blGlyphRight;
    const gint spacing = std::max(bit->Spacing, 0);
    GtkWidget* box = across ? gtk_hbox_new(FALSE, spacing) : gtk_vbox_new(FALSE, spacing);
    GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    FLabel = gtk_label_new_with_mnemonic(Mnemonic(bit->Caption()).c_str());
    const bool imageFirst = bit->Layout == blGlyphLeft || bit->Layout == blGlyphTop;
    gtk_box_pack_start(GTK_BOX(box), imageFirst ? image : FLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), imageFirst ? FLabel : image, FALSE, FALSE, 0);
    GtkWidget* align = gtk_alignment_new(0.5f, 0.5f, 0.0f, 0.0f);
    gtk_container_add(GTK_CONTAINER(align), box);
    gtk_container_add(GTK_CONTAINER(button), align);
    gtk_widget_show_all(align);
  }

 private:
  static void OnClicked(GtkButton*, TGtkButtonPeer* APeer) {
    Guard([&] { APeer->Control()->WMClick(); });
  }
  GtkWidget* FLabel = nullptr;  // the caption beside a picture
};

// Check boxes, radio buttons and toggle boxes: a click asks the control,
// which decides the next state (grayed included) and shows it.
class TGtkCheckPeer : public TGtkPeer {
 public:
  TGtkCheckPeer(TWinControl* AControl, GtkWidget* AWidget) : TGtkPeer(AControl, AWidget, nullptr) {
    gtk_button_set_use_underline(GTK_BUTTON(Widget()), TRUE);
    TextChanged();
    StateChanged();
    Connect(Widget(), "toggled", G_CALLBACK(&TGtkCheckPeer::OnToggled));
    ConnectMouse(Widget());
  }
  void TextChanged() override { gtk_button_set_label(GTK_BUTTON(Widget()), Mnemonic(Control()->Caption()).c_str()); }
  void StateChanged() override {
    auto* box = static_cast<TCustomCheckBox*>(Control());
    FSetting = true;
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(Widget()), box->State() == cbGrayed);
    SetActive(box->State() == cbChecked);
    FSetting = false;
  }

 protected:
  virtual void SetActive(bool AActive) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget()), AActive); }

 private:
  static void OnToggled(GtkToggleButton*, TGtkCheckPeer* APeer) {
    if (APeer->FSetting) return;
    Guard([&] {
      std::shared_ptr<TControl*> ref = APeer->Control()->Ref();
      APeer->Control()->WMClick();
      // The widget shows the control's state, whatever GTK toggled.
      if (*ref) APeer->StateChanged();
    });
  }
  bool FSetting = false;
};

// A radio button: the control unchecks its siblings itself, so each widget
// is alone in its group with a partner that is never shown and takes the
// check when the control's goes off.
class TGtkRadioPeer : public TGtkCheckPeer {
 public:
  explicit TGtkRadioPeer(TWinControl* AControl) : TGtkRadioPeer(AControl, gtk_radio_button_new(nullptr)) {}
  ~TGtkRadioPeer() override {
    gtk_widget_destroy(FPartner);
    g_object_unref(FPartner);
  }

 protected:
  void SetActive(bool AActive) override {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(AActive ? Widget() : FPartner), TRUE);
  }

 private:
  TGtkRadioPeer(TWinControl* AControl, GtkWidget* APartner)
      : TGtkCheckPeer(AControl, gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(APartner))), FPartner(APartner) {
    g_object_ref_sink(FPartner);
    StateChanged();
  }
  GtkWidget* FPartner;
};

}  // namespace

TGtkPeer* NewButtonPeer(TWinControl* AControl) { return new TGtkButtonPeer(AControl); }
TGtkPeer* NewCheckPeer(TWinControl* AControl, GtkWidget* AWidget) { return new TGtkCheckPeer(AControl, AWidget); }
TGtkPeer* NewRadioPeer(TWinControl* AControl) { return new TGtkRadioPeer(AControl); }

}  // namespace gtk_backend
