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

class TDBEdit : public TFieldControl<TCustomEdit> {
  VP_CLASS(TDBEdit, TFieldControl<TCustomEdit>)
 public:
  explicit TDBEdit(TComponent* AOwner);
  static void Publish(TPublisher& P);

 protected:
  void Change() override;
  void UTF8KeyPress(TUTF8Char& AChar) override;
  void DoExit() override;
  void KeyDown(Word& AKey, TShiftState AShift) override;

 private:
  void DataChange(TObject* Sender);
  void UpdateDataLink(TObject* Sender);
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
