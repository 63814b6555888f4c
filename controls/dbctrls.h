// The platform's data controls on our controls: the field data link and the
// edit, label, check box and navigator that show and change a field of a
// data source's current record.
#pragma once

#include <vector>

#include "platform/dataset/db.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/imglist.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"

VP_ENUM(TDBNavButtonType, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh)
using TDBNavButtonSet = TSet<TDBNavButtonType>;
VP_SET_TYPE(TDBNavButtonSet, TDBNavButtonType)

// The link of a control to one field of its data source's dataset.
class TFieldDataLink : public TDataLink {
  VP_CLASS(TFieldDataLink, TDataLink)
 public:
  TFieldDataLink() = default;
  TField* Field() const { return FField; }
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& AValue);
  bool CanModify() const;
  bool Editing() const { return FEditing; }
  bool Modified() const { return FModified; }
  void Modify() { FModified = true; }
  // Puts the dataset into edit state; whether the control may now edit.
  bool Edit();
  void Reset();
  TComponent* Control = nullptr;
  TNotifyEvent OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* AField) override;
  void UpdateData() override;

 private:
  void UpdateField();
  TField* FField = nullptr;
  AnsiString FFieldName;
  bool FEditing = false;
  bool FModified = false;
};

// What every control that shows one field has: the field data link with its
// DataField and DataSource, freed with the control; a data source that goes
// away leaves the link empty.  The control sets the link's events.
template <class Base>
class TFieldControl : public Base {
 public:
  explicit TFieldControl(TComponent* AOwner) : Base(AOwner), FDataLink(new TFieldDataLink()) {
    FDataLink->Control = this;
  }
  ~TFieldControl() override {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnActiveChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FDataLink->SetDataSource(nullptr);
    FDataLink->Free();
  }
  TField* Field() const { return FDataLink->Field(); }
  const AnsiString& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const AnsiString& AValue) { FDataLink->SetFieldName(AValue); }
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* AValue) {
    FDataLink->SetDataSource(AValue);
    if (AValue) AValue->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    if (AOperation == opRemove && AComponent && AComponent == DataSource()) FDataLink->SetDataSource(nullptr);
    Base::Notification(AComponent, AOperation);
  }
  TFieldDataLink* FDataLink;
};

// The published DataField and DataSource of a field control.
template <class C>
void PublishFieldControl(TPublisher& P) {
  P.UnitName("DBCtrls");
  P.Property("DataField", &C::DataField, &C::SetDataField);
  P.Property("DataSource", &C::DataSource, &C::SetDataSource);
}

// An edit or memo of a field: typing puts the record into edit state (a
// field that cannot change takes no character), Escape brings back the
// field's text, leaving the control writes the text into the field.  The
// whole-text form (the memo) shows and writes the field's value as it is,
// not its display text.
template <class Base>
class TFieldEdit : public TFieldControl<Base> {
 public:
  TFieldEdit(TComponent* AOwner, bool AWholeText) : TFieldControl<Base>(AOwner), FWholeText(AWholeText) {
    this->FDataLink->OnDataChange = TNotifyEvent::Of<&TFieldEdit::DataChange>(this);
    this->FDataLink->OnActiveChange = TNotifyEvent::Of<&TFieldEdit::DataChange>(this);
    this->FDataLink->OnUpdateData = TNotifyEvent::Of<&TFieldEdit::UpdateDataLink>(this);
  }

 protected:
  void Change() override {
    TFieldDataLink* link = this->FDataLink;
    if (!FSetting && link->Field()) {
      if (!link->Editing()) link->Edit();
      link->Modify();
    }
    Base::Change();
  }
  void UTF8KeyPress(TUTF8Char& AChar) override {
    // The record goes into edit state before the character changes the text
    // (the state change shows the record again).
    TFieldDataLink* link = this->FDataLink;
    if (link->Field() && !AChar.empty() && static_cast<unsigned char>(AChar[0]) >= 32 && !link->Editing() &&
        !link->Edit()) {
      AChar.clear();
      return;
    }
    Base::UTF8KeyPress(AChar);
  }
  void DoExit() override {
    if (this->FDataLink->Modified()) this->FDataLink->UpdateRecord();
    Base::DoExit();
  }
  void KeyDown(Word& AKey, TShiftState AShift) override {
    Base::KeyDown(AKey, AShift);
    if (AKey == VK_ESCAPE && this->FDataLink->Modified()) {
      this->FDataLink->Reset();
      this->SelectAll();
      AKey = 0;
    }
  }

 private:
  void DataChange(TObject*) {
    FSetting = true;
    TField* f = this->FDataLink->Field();
    if (!f) {
      this->SetText("");
    } else if (FWholeText) {
      this->SetText(f->AsString());
    } else {
      if (auto* s = dynamic_cast<TStringField*>(f)) this->SetMaxLength(s->Size());
      this->SetText(this->Focused() && this->FDataLink->CanModify() ? f->Text() : f->DisplayText());
    }
    FSetting = false;
  }
  void UpdateDataLink(TObject*) {
    TField* f = this->FDataLink->Field();
    if (!f) return;
    if (FWholeText)
      f->SetAsString(this->Text());
    else
      f->SetText(this->Text());
  }
  bool FWholeText;
  bool FSetting = false;
};

class TDBEdit : public TFieldEdit<TCustomEdit> {
  VP_CLASS(TDBEdit, TFieldEdit<TCustomEdit>)
 public:
  explicit TDBEdit(TComponent* AOwner) : TFieldEdit(AOwner, false) {}
  static void Publish(TPublisher& P) { PublishFieldControl<TDBEdit>(P); }
};

class TDBMemo : public TFieldEdit<TCustomMemo> {
  VP_CLASS(TDBMemo, TFieldEdit<TCustomMemo>)
 public:
  explicit TDBMemo(TComponent* AOwner) : TFieldEdit(AOwner, true) {}
  static void Publish(TPublisher& P) { PublishFieldControl<TDBMemo>(P); }
};

// A combo box of a field: the text is the field's; a changed text puts the
// record into edit state and reaches the field when the box is left or the
// record is posted.
class TDBComboBox : public TFieldControl<TCustomComboBox> {
  VP_CLASS(TDBComboBox, TFieldControl<TCustomComboBox>)
 public:
  explicit TDBComboBox(TComponent* AOwner);
  static void Publish(TPublisher& P) { PublishFieldControl<TDBComboBox>(P); }

 protected:
  void TextChanged() override;
  void DoExit() override;

 private:
  void DataChange(TObject* Sender);
  void UpdateDataLink(TObject* Sender);
  bool FSetting = false;
};

// A list box of a field: the chosen item is the field's text; choosing
// another writes it into the field at once.
class TDBListBox : public TFieldControl<TCustomListBox> {
  VP_CLASS(TDBListBox, TFieldControl<TCustomListBox>)
 public:
  explicit TDBListBox(TComponent* AOwner);
  static void Publish(TPublisher& P) { PublishFieldControl<TDBListBox>(P); }

 protected:
  void SelectionChanged(bool AUser) override;

 private:
  void DataChange(TObject* Sender);
  bool FSetting = false;
};

// A radio group of a field: each button stands for the value of its line in
// Values (its caption where Values has no such line); choosing a button
// writes that value into the field at once, and a field value no button
// stands for checks none.
class TDBRadioGroup : public TFieldControl<TCustomRadioGroup> {
  VP_CLASS(TDBRadioGroup, TFieldControl<TCustomRadioGroup>)
 public:
  explicit TDBRadioGroup(TComponent* AOwner);
  ~TDBRadioGroup() override;
  static void Publish(TPublisher& P);
  TStrings* Values() const { return FValues; }
  void SetValues(TStrings* AValue);
  // The value of the checked button; empty when none is checked.
  AnsiString Value() const;

 protected:
  void Click() override;

 private:
  AnsiString ValueOf(Integer AIndex) const;
  void DataChange(TObject* Sender);
  TStrings* FValues;
  bool FSetting = false;
};

class TDBText : public TFieldControl<TCustomLabel> {
  VP_CLASS(TDBText, TFieldControl<TCustomLabel>)
 public:
  explicit TDBText(TComponent* AOwner);
  static void Publish(TPublisher& P);

 private:
  void DataChange(TObject* Sender);
};

class TDBCheckBox : public TFieldControl<TCustomCheckBox> {
  VP_CLASS(TDBCheckBox, TFieldControl<TCustomCheckBox>)
 public:
  explicit TDBCheckBox(TComponent* AOwner);
  static void Publish(TPublisher& P);
  AnsiString ValueChecked = "True";
  AnsiString ValueUnchecked = "False";

 protected:
  void StateSet() override;

 private:
  void DataChange(TObject* Sender);
  void UpdateDataLink(TObject* Sender);
  bool FSetting = false;
};

// The picture of a blob field.  The field holds the picture's file bytes,
// after a header (a length byte and the format's extension, "png") when
// WriteHeader is on; a field without a header is read by its first bytes.
// Bytes that are no picture show nothing.  Setting Picture puts the record
// into edit state; the picture reaches the field when the record is posted.
class TDBImage : public TFieldControl<TImage> {
  VP_CLASS(TDBImage, TFieldControl<TImage>)
 public:
  explicit TDBImage(TComponent* AOwner);
  static void Publish(TPublisher& P);
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool AValue) { FDataLink->SetReadOnly(AValue); }
  bool AutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(bool AValue);
  // Shows the field's picture (what a script calls when AutoDisplay is off).
  void LoadPicture();
  bool QuickDraw = true;
  bool WriteHeader = true;

 protected:
  void PictureChanged() override;

 private:
  void DataChange(TObject* Sender);
  void UpdateDataLink(TObject* Sender);
  bool FAutoDisplay = true;
  bool FSetting = false;
};

// A calendar of a date field: it shows the field's date (today while the
// field is empty or not linked); picking a day writes it into the field at
// once.
class TDBCalendar : public TFieldControl<TCustomCalendar> {
  VP_CLASS(TDBCalendar, TFieldControl<TCustomCalendar>)
 public:
  explicit TDBCalendar(TComponent* AOwner);
  static void Publish(TPublisher& P);
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool AValue) { FDataLink->SetReadOnly(AValue); }

 protected:
  void DateTimeChanged() override;

 private:
  void DataChange(TObject* Sender);
  bool FSetting = false;
};

// What the lookup list box and combo box share: the list of a list
// dataset's records (ListSource, KeyField, ListField; by default those of
// the data field when it is a lookup field) shown as items, and the data
// field's key (a lookup field's key field) choosing the item.  Choosing an
// item writes its key into the data field at once.  A list source without
// an open dataset shows no items; a key or list field the list dataset
// lacks raises "Field not found".
template <class Base>
class TLookupControl : public TFieldControl<Base> {
 public:
  explicit TLookupControl(TComponent* AOwner)
      : TFieldControl<Base>(AOwner), FListLink(new TListLink(this)), FLookupSource(new TDataSource(nullptr)) {
    this->FDataLink->OnDataChange = TNotifyEvent::Of<&TLookupControl::DataChange>(this);
    this->FDataLink->OnActiveChange = TNotifyEvent::Of<&TLookupControl::ActiveChange>(this);
  }
  ~TLookupControl() override {
    FDestroying = true;
    this->FDataLink->OnDataChange = nullptr;
    this->FDataLink->OnActiveChange = nullptr;
    FListLink->SetDataSource(nullptr);
    FListLink->Free();
    FLookupSource->Free();
  }
  TDataSource* ListSource() const { return FListSource; }
  void SetListSource(TDataSource* AValue) {
    FListSource = AValue;
    if (AValue) AValue->FreeNotification(this);
    ListChanged();
  }
  const AnsiString& KeyField() const { return FKeyField; }
  void SetKeyField(const AnsiString& AValue) {
    FKeyField = AValue;
    ListChanged();
  }
  const AnsiString& ListField() const { return FListField; }
  void SetListField(const AnsiString& AValue) {
    FListField = AValue;
    ListChanged();
  }
  Integer ListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(Integer AValue) {
    FListFieldIndex = AValue;
    ListChanged();
  }
  bool ReadOnly() const { return this->FDataLink->ReadOnly(); }
  void SetReadOnly(bool AValue) { this->FDataLink->SetReadOnly(AValue); }
  // The key of the chosen item (Null when none); setting it chooses the
  // item of that key.
  Variant KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& AValue) {
    const Integer index = IndexOfKey(AValue);
    if (index >= 0) {
      ChooseIndex(index);
      return;
    }
    FKeyValue = AValue;
    ShowKey();
  }
  // The list again from the list dataset.
  void ListChanged() {
    if (FFilling || FDestroying || this->IsLoading()) return;
    FFilling = true;
    try {
      // The list follows the list source, else the lookup field's dataset.
      TField* lookup = LookupField();
      FLookupSource->SetDataSet(!FListSource && lookup ? lookup->LookupDataSet() : nullptr);
      TDataSource* source = FListSource ? FListSource : FLookupSource;
      if (FListLink->DataSource() != source) FListLink->SetDataSource(source);
      Fill();
    } catch (...) {
      FFilling = false;
      throw;
    }
    FFilling = false;
    DataChange(this);
  }

 protected:
  void Loaded() override {
    TFieldControl<Base>::Loaded();
    ListChanged();
  }
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    if (AOperation == opRemove && AComponent && AComponent == FListSource) {
      FListSource = nullptr;
      FListLink->SetDataSource(nullptr);
      FKeys.clear();
      FSetting = true;
      this->Items()->Clear();
      FSetting = false;
    }
    TFieldControl<Base>::Notification(AComponent, AOperation);
  }
  // The item the control shows (-1: none).
  virtual void ShowIndex(Integer AIndex) = 0;
  // The user or a script chose the item: its key goes into the data field.
  void Choose(Integer AIndex) {
    if (FSetting || this->IsLoading() || AIndex < 0 || AIndex >= static_cast<Integer>(FKeys.size())) return;
    TField* key = KeyDataField();
    if (!key) {
      FKeyValue = FKeys[static_cast<std::size_t>(AIndex)];
      return;
    }
    const Variant value = FKeys[static_cast<std::size_t>(AIndex)];
    if (!this->FDataLink->Editing()) {
      // Going into edit state shows the record again: the choice is kept.
      FSetting = true;
      const bool editing = this->FDataLink->Edit();
      FSetting = false;
      if (!editing) {
        DataChange(this);
        return;
      }
    }
    FKeyValue = value;
    key->SetAsVariant(value);
  }
  bool FSetting = false;

 private:
  class TListLink : public TDataLink {
   public:
    explicit TListLink(TLookupControl* AControl) : FControl(AControl) {}

   protected:
    void ActiveChanged() override { FControl->ListChanged(); }
    void DataSetChanged() override {
      // Walking the list shows no change.
      if (!FControl->FFilling) FControl->ListChanged();
    }

   private:
    TLookupControl* FControl;
  };
  void ChooseIndex(Integer AIndex) {
    ShowIndex(AIndex);
    Choose(AIndex);
  }
  // The data field's lookup (when it is a lookup field).
  TField* LookupField() const {
    TField* f = this->FDataLink->Field();
    return f && f->Lookup() ? f : nullptr;
  }
  // The field the key is read from and written to.
  TField* KeyDataField() const {
    TField* f = this->FDataLink->Field();
    if (!f || !f->Lookup()) return f;
    return f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
  }
  TDataSet* ListDataSet() const {
    if (FListSource) return FListSource->DataSet();
    TField* f = LookupField();
    return f ? f->LookupDataSet() : nullptr;
  }
  void Fill() {
    // A list dataset being edited keeps the list: walking it would post.
    TDataSet* list = ListDataSet();
    if (list && list->Active() && list->State() != dsBrowse) return;
    FKeys.clear();
    TStrings* items = this->Items();
    FSetting = true;
    items->BeginUpdate();
    try {
      items->Clear();
      TDataSet* ds = ListDataSet();
      TField* lookup = LookupField();
      const AnsiString keyName = !FKeyField.empty() || ListSource() || !lookup ? FKeyField : lookup->LookupKeyFields();
      AnsiString listNames = !FListField.empty() || ListSource() || !lookup ? FListField : lookup->LookupResultField();
      if (listNames.empty()) listNames = keyName;
      if (ds && ds->Active() && !keyName.empty()) {
        TField* keyField = ds->FieldByName(keyName);
        std::vector<AnsiString> names;
        for (std::size_t at = 0;;) {
          const std::size_t semi = listNames.find(';', at);
          names.push_back(Trim(listNames.substr(at, semi == AnsiString::npos ? AnsiString::npos : semi - at)));
          if (semi == AnsiString::npos) break;
          at = semi + 1;
        }
        const std::size_t which = FListFieldIndex > 0 && static_cast<std::size_t>(FListFieldIndex) < names.size()
                                      ? static_cast<std::size_t>(FListFieldIndex)
                                      : 0;
        TField* listField = ds->FieldByName(names[which]);
        const TBookmark mark = ds->Bookmark();
        ds->DisableControls();
        try {
          for (ds->First(); !ds->Eof(); ds->Next()) {
            FKeys.push_back(keyField->AsVariant());
            items->Add(listField->DisplayText());
          }
          if (!mark.empty()) ds->SetBookmark(mark);
        } catch (...) {
          ds->EnableControls();
          throw;
        }
        ds->EnableControls();
      }
    } catch (...) {
      items->EndUpdate();
      FSetting = false;
      throw;
    }
    items->EndUpdate();
    FSetting = false;
  }
  Integer IndexOfKey(const Variant& AKey) const {
    if (VarIsNull(AKey) || VarIsEmpty(AKey)) return -1;
    for (std::size_t i = 0; i < FKeys.size(); ++i)
      if (!VarIsNull(FKeys[i]) && VarToStr(FKeys[i]) == VarToStr(AKey)) return static_cast<Integer>(i);
    return -1;
  }
  void ShowKey() {
    FSetting = true;
    try {
      ShowIndex(IndexOfKey(FKeyValue));
    } catch (...) {
      FSetting = false;
      throw;
    }
    FSetting = false;
  }
  void DataChange(TObject*) {
    if (FSetting) return;
    TField* key = KeyDataField();
    FKeyValue = key ? key->AsVariant() : Variant::Null();
    ShowKey();
  }
  void ActiveChange(TObject* Sender) {
    // A lookup field's list comes with its dataset.
    if (!ListSource() && !FFilling) {
      ListChanged();
      return;
    }
    DataChange(Sender);
  }
  TListLink* FListLink;
  TDataSource* FListSource = nullptr;
  // The source of a lookup field's dataset.
  TDataSource* FLookupSource;
  bool FDestroying = false;
  AnsiString FKeyField, FListField;
  Integer FListFieldIndex = 0;
  Variant FKeyValue;
  std::vector<Variant> FKeys;
  bool FFilling = false;
};

// The published properties of a lookup control.
template <class C>
void PublishLookupControl(TPublisher& P) {
  PublishFieldControl<C>(P);
  P.Property("KeyField", &C::KeyField, &C::SetKeyField);
  P.Property("ListField", &C::ListField, &C::SetListField);
  P.Property("ListFieldIndex", &C::ListFieldIndex, &C::SetListFieldIndex).Default(0);
  P.Property("ListSource", &C::ListSource, &C::SetListSource);
  P.Property("ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(false);
}

// A list box of a lookup: not a TDBListBox (it has no Field of its own for
// scripts).
class TDBLookupListBox : public TLookupControl<TCustomListBox> {
  VP_CLASS(TDBLookupListBox, TLookupControl<TCustomListBox>)
 public:
  explicit TDBLookupListBox(TComponent* AOwner) : TLookupControl(AOwner) {}
  static void Publish(TPublisher& P) { PublishLookupControl<TDBLookupListBox>(P); }

 protected:
  void ShowIndex(Integer AIndex) override { SetItemIndex(AIndex); }
  void SelectionChanged(bool AUser) override {
    Choose(ItemIndex());
    inherited::SelectionChanged(AUser);
  }
};

// A combo box of a lookup (a drop-down list): not a TDBComboBox.
class TDBLookupComboBox : public TLookupControl<TCustomComboBox> {
  VP_CLASS(TDBLookupComboBox, TLookupControl<TCustomComboBox>)
 public:
  explicit TDBLookupComboBox(TComponent* AOwner) : TLookupControl(AOwner) { SetStyle(csDropDownList); }
  static void Publish(TPublisher& P) { PublishLookupControl<TDBLookupComboBox>(P); }

 protected:
  void ShowIndex(Integer AIndex) override { SetItemIndex(AIndex); }
  void TextChanged() override {
    inherited::TextChanged();
    Choose(ItemIndex());
  }
};

// One button of a navigator: Index is what it does; it shows its picture.
class TDBNavButton : public TCustomBitBtn {
  VP_CLASS(TDBNavButton, TCustomBitBtn)
 public:
  explicit TDBNavButton(TComponent* AOwner) : TCustomBitBtn(AOwner) {}
  TDBNavButtonType Index = nbFirst;
};

class TDBNavigator : public TCustomPanel {
  VP_CLASS(TDBNavigator, TCustomPanel)
 public:
  explicit TDBNavigator(TComponent* AOwner);
  ~TDBNavigator() override;
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* AValue);
  TDBNavButtonSet VisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TDBNavButtonSet AValue);
  bool ConfirmDelete = true;
  // What a button does; a button that is not enabled does nothing.
  void BtnClick(TDBNavButtonType AIndex);
  // Whether the button is enabled for the dataset's state.
  bool ButtonEnabled(TDBNavButtonType AIndex) const;
  TDBNavButton* Buttons(TDBNavButtonType AIndex) const { return FButtons[AIndex]; }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void BoundsChanged(bool AFromLayout) override;

 private:
  class TNavLink;
  void UpdateButtons();
  void ButtonClicked(TObject* Sender);
  void PlaceButtons();
  TDataLink* FDataLink;
  TDBNavButton* FButtons[10] = {};
  TImageList* FPictures = nullptr;  // the buttons' pictures, in their order
  TDBNavButtonSet FVisibleButtons{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                                  nbRefresh};
};
