// The editor dialogs of the report's barcode objects and what they share:
// the base of add-in editors (TfrObjEditorForm), the field chooser
// (TfrFieldsForm: the fields of the report datasets alive now), the PDF417
// editor (TPDF417Form) and the 2-D barcode editor (TBarCode2dForm).  Each form
// is made from its stored text.
//
// frInitBarcodeEditors runs once: it makes the two editor forms and enters
// them as the editors of their add-in classes (frAddInEditor).  The designer
// shows the editor of an object through ShowEditor: the dialog runs modally
// and, closed with OK, writes back what it edits.
#pragma once

#include <map>
#include <string_view>

#include "platform/report/addin.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

// Reads a stored form text into AForm.  An event property that names a
// method gets the method of that name from AMethods (a method pointer of
// the event's own type); a name not there leaves the event empty.
void frReadFormText(TForm* AForm, const char* AText, const std::map<AnsiString, TMethod>& AMethods = {});

// The stored form text of the editors' form AName: the form file
// forms/AName.lfm of this folder, built into the library.
const char* frFormText(std::string_view AName);

// The component of that name on AForm as a T (nil when none or another class).
template <class T>
T* frFormPart(TForm* AForm, const char* AName) {
  return dynamic_cast<T*>(AForm->FindComponent(AName));
}

// Makes AColor the source of a Cairo context (through the drawing libraries).
void frSetSourceColor(cairo_t* ACairo, TColor AColor);

class TfrObjEditorForm : public TForm {
  VP_CLASS(TfrObjEditorForm, TForm)
 public:
  explicit TfrObjEditorForm(TComponent* AOwner) : TForm(AOwner) {}
  virtual void ShowEditor(TfrView* AView) {}
};

// The field chooser: "Dataset.Field" for every field of the datasets of the
// report dataset components.
class TfrFieldsForm : public TForm {
  VP_CLASS(TfrFieldsForm, TForm)
 public:
  explicit TfrFieldsForm(TComponent* AOwner);
  TListBox* lbFields = nullptr;
  TButton* Button1 = nullptr;  // OK
  TButton* Button2 = nullptr;  // Cancel
  // The chosen entry after OK ("" for none).
  AnsiString DBField() const;
};

// The form the last field chooser made while it is up (nil otherwise).
TfrFieldsForm* frLastFieldsForm();

class TPDF417Form : public TfrObjEditorForm {
  VP_CLASS(TPDF417Form, TfrObjEditorForm)
 public:
  explicit TPDF417Form(TComponent* AOwner);
  TMemo* Memo1 = nullptr;
  TButton* Button1 = nullptr;  // OK
  TButton* Button2 = nullptr;  // Cancel
  TButton* Button3 = nullptr;  // DB Data
  TImage* Image1 = nullptr;
  void ShowEditor(TfrView* AView) override;
  void Button3Click(TObject* Sender);
};

class TBarCode2dForm : public TfrObjEditorForm {
  VP_CLASS(TBarCode2dForm, TfrObjEditorForm)
 public:
  explicit TBarCode2dForm(TComponent* AOwner);
  TComboBox* cbType = nullptr;
  TMemo* Memo1 = nullptr;
  TButton* Button1 = nullptr;  // OK
  TButton* Button2 = nullptr;  // Cancel
  TButton* Button3 = nullptr;  // DB Data
  TImage* Image1 = nullptr;
  void ShowEditor(TfrView* AView) override;
  void Button3Click(TObject* Sender);
};

// Makes the editor forms once (again: nothing) and enters them as the
// editors of TfrPDF417View and TfrBarCode2dView; the application owns them.
void frInitBarcodeEditors();
// The editor of an add-in class (nil for none).
TfrObjEditorForm* frAddInEditor(TClass AClass);
