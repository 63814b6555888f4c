/*
 * Builds the modal dialogs that edit barcode views and keeps one editor form per view class in a
 * shared map. Each form's constructor reads its stored text through frReadFormText, then looks up
 * its controls by name. frInitBarcodeEditors fills the map and frAddInEditor reads it; a watcher
 * component drops an entry when its form is destroyed. ShowEditor copies a view's data into the
 * controls and writes it back only on mrOK, so the same form serves one view after another.
 */
#include "platform/reportedit/lr_editors.h"

#include <map>
#include <vector>

#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/dataset/db.h"
#include "platform/graphics/drawlibs.h"
#include "platform/reportbarcodes/lr_barcodes2d.h"
#include "platform/reportbarcodes/lr_pdf417.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrObjEditorForm)
VP_IMPLEMENT_CLASS(TfrFieldsForm)
VP_IMPLEMENT_CLASS(TPDF417Form)
VP_IMPLEMENT_CLASS(TBarCode2dForm)

namespace {

template <class T>
T* Part(TForm* AForm, const char* AName) {
  return frFormPart<T>(AForm, AName);
}

TfrFieldsForm* GLastFieldsForm = nullptr;

// The field chooser run modally: "[" + field + "]" into AMemo on OK with a
// field chosen.
void ChooseField(TMemo* AMemo) {
  // The form has no owner, so the guard alone frees it, on return or on an exception.
  auto* form = new TfrFieldsForm(nullptr);
  TFreeGuard formGuard(form);
  GLastFieldsForm = form;
  try {
    // SetText replaces the whole memo: choosing Sales.Total leaves just [Sales.Total], whatever
    // was there before.
    if (form->ShowModal() == mrOK && !form->DBField().empty()) AMemo->SetText('[' + form->DBField() + ']');
  } catch (...) {
    // Cleared before the guard frees the form during unwinding, otherwise frLastFieldsForm would
    // return a dangling pointer.
    GLastFieldsForm = nullptr;
    throw;
  }
  GLastFieldsForm = nullptr;
}

std::map<TClass, TfrObjEditorForm*>& Editors() {
  static std::map<TClass, TfrObjEditorForm*> editors;
  return editors;
}

// Forgets an editor form when it goes (with its owner, the application).
class TEditorWatch : public TComponent {
  VP_CLASS(TEditorWatch, TComponent)
 public:
  using TComponent::TComponent;
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    inherited::Notification(AComponent, AOperation);
    if (AOperation != opRemove) return;
    auto& editors = Editors();
    // Entries are keyed by class, so the dying component is searched for by value; erase returns
    // the next valid iterator.
    for (auto it = editors.begin(); it != editors.end();)
      it = it->second == AComponent ? editors.erase(it) : std::next(it);
  }
};

}  // namespace

VP_IMPLEMENT_CLASS(TEditorWatch)

void frReadFormText(TForm* AForm, const char* AText, const std::map<AnsiString, TMethod>& AMethods) {
  RegisterClasses({TListBox::StaticClass(), TButton::StaticClass(), TMemo::StaticClass(), TComboBox::StaticClass(),
                   TImage::StaticClass(), TPanel::StaticClass(), TLabel::StaticClass(), TEdit::StaticClass(),
                   TCheckBox::StaticClass()});
  // Entries at the same index in both lists belong together. They are applied only after the whole
  // form is read, so none of these handlers is attached while properties are still being set.
  std::vector<std::pair<TPersistent*, const TPropInfo*>> events;
  std::vector<TMethod> methods;
  auto reader = MakeOwned<TReader>(AText);
  reader->OnSetMethodProperty = [&](TReader*, TPersistent* AInstance, const TPropInfo* AProp,
                                    const AnsiString& AMethod, bool& AHandled) {
    if (const auto it = AMethods.find(AMethod); it != AMethods.end()) {
      events.emplace_back(AInstance, AProp);
      methods.push_back(it->second);
    }
    // Set for unknown names too, so that the reader does not try to resolve the method itself.
    AHandled = true;
  };
  reader->ReadRootComponent(AForm);
  for (std::size_t i = 0; i < events.size(); ++i) SetMethodProp(events[i].first, events[i].second, methods[i]);
}

void frSetSourceColor(cairo_t* ACairo, TColor AColor) {
  const LongInt rgb = ColorToRGB(AColor, 0);
  // Red is in the lowest byte: 0xFF8000 gives red 0, green 128/255 (about 0.5) and blue 1.
  DrawLibs().cairo_set_source_rgb(ACairo, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
}

TfrFieldsForm* frLastFieldsForm() { return GLastFieldsForm; }

TfrFieldsForm::TfrFieldsForm(TComponent* AOwner) : TForm(AOwner) {
  frReadFormText(this, frFormText("fields"));
  lbFields = Part<TListBox>(this, "lbFields");
  Button1 = Part<TButton>(this, "Button1");
  Button2 = Part<TButton>(this, "Button2");
  for (TfrDataset* d : vp_detail::frLiveDatasets()) {
    auto* db = dynamic_cast<TfrDBDataSet*>(d);
    // Entries begin with the component's name, so a dataset without one cannot be listed.
    if (!db || !db->DataSet() || db->Name().empty()) continue;
    TDataSet* ds = db->DataSet();
    for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i)
      lbFields->Items()->Add(db->Name() + "." + ds->FieldDefs()->Items(i)->Name());
  }
}

// ItemIndex is negative when nothing is selected; the empty result makes ChooseField leave the
// memo alone.
AnsiString TfrFieldsForm::DBField() const {
  const Integer i = lbFields->ItemIndex();
  return i >= 0 && i < lbFields->Items()->Count() ? lbFields->Items()->Strings(i) : AnsiString();
}

TPDF417Form::TPDF417Form(TComponent* AOwner) : TfrObjEditorForm(AOwner) {
  frReadFormText(this, frFormText("pdf417"), {{"Button3Click", TNotifyEvent::Of<&TPDF417Form::Button3Click>(this)}});
  Memo1 = Part<TMemo>(this, "Memo1");
  Button1 = Part<TButton>(this, "Button1");
  Button2 = Part<TButton>(this, "Button2");
  Button3 = Part<TButton>(this, "Button3");
  Image1 = Part<TImage>(this, "Image1");
}

void TPDF417Form::ShowEditor(TfrView* AView) {
  if (!AView) return;
  Memo1->Lines()->Assign(AView->Memo());
  if (ShowModal() == mrOK) AView->Memo()->Assign(Memo1->Lines());
}

void TPDF417Form::Button3Click(TObject*) { ChooseField(Memo1); }

TBarCode2dForm::TBarCode2dForm(TComponent* AOwner) : TfrObjEditorForm(AOwner) {
  frReadFormText(this, frFormText("barcode2d"),
                 {{"Button3Click", TNotifyEvent::Of<&TBarCode2dForm::Button3Click>(this)}});
  cbType = Part<TComboBox>(this, "cbType");
  Memo1 = Part<TMemo>(this, "Memo1");
  Button1 = Part<TButton>(this, "Button1");
  Button2 = Part<TButton>(this, "Button2");
  Button3 = Part<TButton>(this, "Button3");
  Image1 = Part<TImage>(this, "Image1");
  // The order must match the ordinals of BarType, because ShowEditor uses the item index as the
  // property value and back.
  for (const char* item : {"Barcode_QR", "Barcode_MicroQR", "Barcode_Aztec", "Barcode_AztecRune", "Barcode_DataMatrix"})
    cbType->Items()->Add(item);
}

// The object's published BarType (the 2-D barcode object's) and its text.
void TBarCode2dForm::ShowEditor(TfrView* AView) {
  // The property is found by its name at run time, so no cast to the view's class is needed; a
  // null view or one without BarType shows no dialog.
  const TPropInfo* type = AView ? GetPropInfo(AView, "BarType") : nullptr;
  if (!type) return;
  cbType->SetItemIndex(static_cast<Integer>(GetOrdProp(AView, type)));
  Memo1->Lines()->Assign(AView->Memo());
  if (ShowModal() != mrOK) return;
  const Integer i = cbType->ItemIndex();
  // An index outside this range keeps the old type, while the text below is still written.
  if (i >= bcQR && i <= bcDataMatrix) SetOrdProp(AView, type, i);
  AView->Memo()->Assign(Memo1->Lines());
}

void TBarCode2dForm::Button3Click(TObject*) { ChooseField(Memo1); }

void frInitBarcodeEditors() {
  auto& editors = Editors();
  static TEditorWatch* watch = nullptr;
  if (!watch) {
    watch = new TEditorWatch(nullptr);
    watch->SetOwnedElsewhere(true);
  }
  auto add = [&](TClass AClass, auto* AForm) {
    // The form already exists here, so a duplicate is freed and the entered one stays.
    if (editors.count(AClass)) {
      AForm->Free();
      return;
    }
    editors[AClass] = AForm;
    // This is what gets the watcher's Notification called when the form is destroyed; without it
    // the map would keep a dead pointer.
    AForm->FreeNotification(watch);
  };
  if (!editors.count(TfrPDF417View::StaticClass())) add(TfrPDF417View::StaticClass(), new TPDF417Form(Application));
  if (!editors.count(TfrBarCode2dView::StaticClass()))
    add(TfrBarCode2dView::StaticClass(), new TBarCode2dForm(Application));
}

TfrObjEditorForm* frAddInEditor(TClass AClass) {
  // Uses find because operator[] would insert a null entry, and frInitBarcodeEditors would then
  // take the class as done. Only the exact class matches; a descendant gets nil.
  const auto it = Editors().find(AClass);
  return it == Editors().end() ? nullptr : it->second;
}
