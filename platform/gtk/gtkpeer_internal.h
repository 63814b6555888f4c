// What the files of the GTK backend share: the peer of a windowed control
// (its widget, its place in the parent's fixed area, the painted area of
// containers with its backing image, the mouse), the small conversions
// between the toolkit's values and ours, and the makers of each kind of
// peer (gtkedits.cpp: entries and memos with their typed text; gtkbuttons:
// buttons, check and radio boxes; gtkcombo: the combo box; gtklists: the
// list box and the scroll bar; gtkmenus: menus; gtkform: forms, the hint
// window and panels, with the keyboard; gtkwidgetset: the widget set).
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/app/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/widgetset.h"

namespace gtk_backend {

// No exception crosses into GTK: the application's handler gets it.
template <class F>
void Guard(F&& ABody) {
  try {
    ABody();
  } catch (...) {
    HandleApplicationException();
  }
}

TShiftState ShiftOf(guint AState);
TMouseButton ButtonOf(guint AButton);
// A caption with accelerator marks as GTK's mnemonics ("&Save" is "_Save").
AnsiString Mnemonic(const AnsiString& ACaption);
// A text's horizontal alignment as GTK's fraction.
gfloat AlignmentX(TAlignment AAlignment);
// The pixels of a decoded graphic as a pixbuf (nil without an image).
GdkPixbuf* PixbufOf(const TGraphic* AGraphic);
GdkCursorType CursorTypeOf(TCursor ACursor);
// A widget inside a scrolled window (the memo's text view, the list's tree
// view): the scrolled window is placed, the inner widget takes the input.
GtkWidget* Scrolled(GtkWidget* AInner, GtkShadowType AShadow = GTK_SHADOW_IN);

// One windowed control's widget.  Containers (forms included) have a
// GtkFixed with a window of their own where their children are placed and
// which they paint through the canvas, from a backing surface.
class TGtkPeer : public TWinPeer {
 public:
  // AFixed: the fixed area inside AWidget (a form's), AWidget itself (a
  // panel's), or nil (a native widget has none).
  TGtkPeer(TWinControl* AControl, GtkWidget* AWidget, GtkWidget* AFixed);
  ~TGtkPeer() override;

  GtkWidget* Widget() const { return FWidget; }
  GtkWidget* Fixed() const { return FFixed; }
  // The widget's place in its parent's area: its bounds from the parent's
  // client offset.
  TPoint PlaceInParent() const;
  // A child widget goes into the parent's fixed area at its place.
  void Place();

  void BoundsChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void TextChanged() override { Invalidate(); }
  void Invalidate() override;
  void CursorChanged() override;
  // A painted area repaints only the damaged part of its backing image.
  void InvalidateRect(const TRect& ARect) override;
  void FocusControl() override;
  // The widget that takes the keyboard focus for the control.
  virtual GtkWidget* FocusWidget() const { return FWidget; }
  // Whether the widget takes typed text from an input method of its own
  // (an editable entry or text view), whose characters reach the control
  // first (TTypedText): the keys go on to the widget.
  virtual bool TypesItself() const { return false; }
  // A character the handlers changed goes in where the cursor is (false:
  // the widget takes no text).
  virtual bool InsertTyped(const AnsiString& AText) { return false; }
  // The widget's own size for its content, whatever size it was given.
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;
  cairo_surface_t* BackingSurface(TPoint& AOrigin) override;
  // The backing image is shown again as it is.
  void BackingChanged() override;

 protected:
  void Connect(GtkWidget* AWidget, const char* ASignal, GCallback AHandler, bool AAfter = false);
  virtual void SizeWidget();
  // Puts AChild into the fixed area at AAt, as the fixed area's put does but
  // at the remembered end of its list (the put walks the whole list, which
  // made building a form quadratic).  Returns the child's link in the list.
  GList* Append(GtkWidget* AChild, TPoint AAt);
  // The control's own font and colours on a text widget (its font, the
  // font's colour for the text, its Color behind the text); the theme's
  // where the control keeps the defaults.
  void ShowFontAndColors(GtkWidget* AWidget);
  // Mouse input on a native widget (buttons, pointer movement); its clicks
  // come from the widget, or with AClicks from the buttons (a text widget
  // has no click of its own, and keeps its button release when it handled
  // the press).
  void ConnectMouse(GtkWidget* AWidget, bool AClicks = false);
  // The event's place in the control's client coordinates (a native
  // widget's events come from windows of its own inside it).
  static TPoint ClientPoint(TControl* AControl, gdouble AXRoot, gdouble AYRoot);

 private:
  static void OnRealizeCursor(GtkWidget*, TGtkPeer* APeer);
  // Any child leaving the fixed area makes the remembered end unknown.
  static void OnChildRemoved(GtkContainer*, GtkWidget*, TGtkPeer* APeer) { APeer->FLastChild = nullptr; }
  static gboolean OnWidgetMotion(GtkWidget*, GdkEventMotion* AEvent, TGtkPeer* APeer);
  static gboolean OnWidgetEnter(GtkWidget*, GdkEventCrossing*, TGtkPeer* APeer);
  static gboolean OnWidgetPress(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer);
  static gboolean OnWidgetRelease(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer);
  // The control that takes the mouse at a point of the area: a graphic
  // child there, else the container; APoint becomes its client point.
  TControl* MouseTarget(TPoint& APoint) const;
  static gboolean OnExpose(GtkWidget* AWidget, GdkEventExpose* AEvent, TGtkPeer* APeer);
  // The backing image at the area's size, painted when out of date.
  void UpdateBacking(GtkWidget* AWidget);
  void PaintArea(GtkWidget* AWidget, GdkEventExpose* AEvent);
  // Whether an event of the drawing area came from its own window: a
  // child's events that GTK hands on to the parents are the child's.
  bool OwnEvent(GdkWindow* AWindow) const { return AWindow == gtk_widget_get_window(FFixed); }
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer);
  static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer);
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* AEvent, TGtkPeer* APeer);
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* AEvent, TGtkPeer* APeer);
  // The pointer came onto the area: where it is counts as a movement (a
  // jump of the pointer brings none over the area).
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* AEvent, TGtkPeer* APeer);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* AEvent, TGtkPeer* APeer);

  GtkWidget* FWidget;
  GtkWidget* FFixed;
  GList* FPlace = nullptr;      // the widget's link in the parent's list of children
  GList* FLastChild = nullptr;  // the last link of FFixed's children, when known
  cairo_surface_t* FBacking = nullptr;
  bool FDirty = true;
  TRect FDamage{};  // the part of the backing image out of date, when not all of it
  std::shared_ptr<TControl*> FMouseTarget;
  bool FWidgetClicks = false;  // the native widget's buttons make its clicks
};

// The peer of a widget or of the nearest of its parents that has one; nil
// when none.
TGtkPeer* PeerOf(GtkWidget* AWidget);

// The peers of each kind, made (not yet placed).
TGtkPeer* NewButtonPeer(TWinControl* AControl);
TGtkPeer* NewCheckPeer(TWinControl* AControl, GtkWidget* AWidget);
TGtkPeer* NewRadioPeer(TWinControl* AControl);
TGtkPeer* NewEntryPeer(TWinControl* AControl);
TGtkPeer* NewMemoPeer(TWinControl* AControl);
TGtkPeer* NewComboPeer(TWinControl* AControl);
TGtkPeer* NewListPeer(TWinControl* AControl);
TGtkPeer* NewScrollBarPeer(TWinControl* AControl);
TGtkPeer* NewFormPeer(TWinControl* AControl);
TGtkPeer* NewHintPeer(TWinControl* AControl);
TGtkPeer* NewPanelPeer(TWinControl* AControl);

std::unique_ptr<TMenuPeer> MakeMenuPeer(TMenu* AMenu);
// The menu bar or pop-up menu of a menu's peer (nil without a peer).
GtkWidget* MenuShell(TMenu* AMenu);

// The characters an input method commits to a native text widget (an
// entry's, a text view's) reach its control first, as typed characters
// (its key-press handlers, CharCase, a mask); what they leave goes into
// the widget as the widget's own handling of the input method puts it
// (over the selection, in overwrite mode...).  Without a handler of the
// widget's own to hand the text on to, nothing is hooked (Hooked()).
class TTypedText {
 public:
  TTypedText(TGtkPeer* APeer, GtkIMContext* AContext, GtkWidget* AWidget);
  ~TTypedText();
  TTypedText(const TTypedText&) = delete;
  TTypedText& operator=(const TTypedText&) = delete;
  bool Hooked() const { return FOwn != 0; }
  // Puts the text into the widget as its input method's commit does.
  void Put(const AnsiString& AText);

 private:
  static void OnCommit(GtkIMContext*, const gchar* AText, TTypedText* ATyped);
  TGtkPeer* FPeer;
  GtkIMContext* FContext;
  gulong FOwn = 0;   // the widget's own handler of the commits
  gulong FHook = 0;  // ours
};

}  // namespace gtk_backend
