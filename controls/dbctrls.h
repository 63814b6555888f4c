// The platform's data controls on our controls: the field data link and the
// edit, label, check box and navigator that show and change a field of a
// data source's current record.
#pragma once

#include "platform/dataset/db.h"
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

// One button of a navigator: Index is what it does.
class TDBNavButton : public TButton {
  VP_CLASS(TDBNavButton, TButton)
 public:
  explicit TDBNavButton(TComponent* AOwner) : TButton(AOwner) {}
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
  TButton* Buttons(TDBNavButtonType AIndex) const { return FButtons[AIndex]; }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void BoundsChanged(bool AFromLayout) override;

 private:
  class TNavLink;
  void UpdateButtons();
  void ButtonClicked(TObject* Sender);
  void PlaceButtons();
  TDataLink* FDataLink;
  TButton* FButtons[10] = {};
  TDBNavButtonSet FVisibleButtons{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                                  nbRefresh};
};
