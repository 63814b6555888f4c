// The platform's data controls: the field data link, the edit, memo, combo
// and list boxes, radio group, label, check box and navigator.
#include "controls/dbctrls.h"

#include "platform/app/application.h"

VP_IMPLEMENT_CLASS(TFieldDataLink)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBMemo)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBComboBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBListBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBRadioGroup)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBText)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBCheckBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBNavigator)
VP_IMPLEMENT_CLASS(TDBNavButton)

// --- The field data link ---------------------------------------------------------------------------

void TFieldDataLink::SetFieldName(const AnsiString& AValue) {
  if (AValue == FFieldName) return;
  FFieldName = AValue;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  // A name the dataset lacks links no field: the control shows nothing.
  TField* f = Active() && DataSet() && !FFieldName.empty() ? DataSet()->FindField(FFieldName) : nullptr;
  FField = f;
  FModified = false;
  if (OnDataChange) OnDataChange(this);
}

bool TFieldDataLink::CanModify() const {
  return !ReadOnly() && FField && const_cast<TField*>(FField)->CanModify();
}

bool TFieldDataLink::Edit() {
  if (CanModify() && DataSource() && DataSource()->AutoEdit() && DataSet()->State() == dsBrowse) DataSource()->Edit();
  return FEditing;
}

void TFieldDataLink::Reset() {
  FModified = false;
  if (OnDataChange) OnDataChange(this);
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
  const bool editing = TDataLink::Editing() && CanModify();
  if (editing == FEditing) return;
  FEditing = editing;
  FModified = false;
  if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* AField) {
  if (AField && AField != FField) return;
  FModified = false;
  if (OnDataChange) OnDataChange(this);
}

void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField && OnUpdateData) OnUpdateData(this);
  FModified = false;
}

// --- TDBComboBox ---------------------------------------------------------------------------------

TDBComboBox::TDBComboBox(TComponent* AOwner) : TFieldControl(AOwner) {
  FDataLink->OnDataChange = TNotifyEvent::Of<&TDBComboBox::DataChange>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Of<&TDBComboBox::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Of<&TDBComboBox::UpdateDataLink>(this);
}

void TDBComboBox::DataChange(TObject*) {
  FSetting = true;
  TField* f = FDataLink->Field();
  try {
    SetText(f ? f->Text() : AnsiString());
  } catch (...) {
    FSetting = false;
    throw;
  }
  FSetting = false;
}

void TDBComboBox::UpdateDataLink(TObject*) {
  if (TField* f = FDataLink->Field()) f->SetText(Text());
}

void TDBComboBox::TextChanged() {
  if (!FSetting && FDataLink->Field() && !IsLoading() && !FDataLink->Editing()) {
    // Going into edit state shows the record again: the new text comes back
    // after it.  A field that cannot change keeps its text.
    const AnsiString text = Text();
    if (!FDataLink->Edit()) {
      DataChange(this);
      return;
    }
    if (Text() != text) {
      SetText(text);
      return;
    }
  }
  if (!FSetting && FDataLink->Field() && !IsLoading()) FDataLink->Modify();
  inherited::TextChanged();
}

void TDBComboBox::DoExit() {
  if (FDataLink->Modified()) FDataLink->UpdateRecord();
  inherited::DoExit();
}

// --- TDBListBox -----------------------------------------------------------------------------------

TDBListBox::TDBListBox(TComponent* AOwner) : TFieldControl(AOwner) {
  FDataLink->OnDataChange = TNotifyEvent::Of<&TDBListBox::DataChange>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Of<&TDBListBox::DataChange>(this);
}

void TDBListBox::DataChange(TObject*) {
  FSetting = true;
  TField* f = FDataLink->Field();
  try {
    SetItemIndex(f ? Items()->IndexOf(f->Text()) : -1);
  } catch (...) {
    FSetting = false;
    throw;
  }
  FSetting = false;
}

void TDBListBox::SelectionChanged(bool AUser) {
  TField* f = FDataLink->Field();
  if (!FSetting && f && !IsLoading() && ItemIndex() >= 0) {
    // Going into edit state shows the record again: the chosen text is
    // taken first.
    const AnsiString text = Items()->Strings(ItemIndex());
    if (!FDataLink->Editing() && !FDataLink->Edit()) {
      DataChange(this);
      return;
    }
    f->SetText(text);
  }
  inherited::SelectionChanged(AUser);
}

// --- TDBRadioGroup --------------------------------------------------------------------------------

void TDBRadioGroup::Publish(TPublisher& P) {
  PublishFieldControl<TDBRadioGroup>(P);
  P.Property("Values", &TDBRadioGroup::Values, &TDBRadioGroup::SetValues);
}

TDBRadioGroup::TDBRadioGroup(TComponent* AOwner) : TFieldControl(AOwner), FValues(new TStringList()) {
  FDataLink->OnDataChange = TNotifyEvent::Of<&TDBRadioGroup::DataChange>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Of<&TDBRadioGroup::DataChange>(this);
}

TDBRadioGroup::~TDBRadioGroup() { FValues->Free(); }

void TDBRadioGroup::SetValues(TStrings* AValue) {
  FValues->Assign(AValue);
  DataChange(this);
}

AnsiString TDBRadioGroup::ValueOf(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Items()->Count()) return AnsiString();
  return AIndex < FValues->Count() ? FValues->Strings(AIndex) : Items()->Strings(AIndex);
}

AnsiString TDBRadioGroup::Value() const { return ValueOf(ItemIndex()); }

void TDBRadioGroup::DataChange(TObject*) {
  TField* f = FDataLink->Field();
  Integer index = -1;
  if (f) {
    const AnsiString text = f->Text();
    for (Integer i = 0; i < Items()->Count() && index < 0; ++i)
      if (ValueOf(i) == text) index = i;
  }
  FSetting = true;
  try {
    SetItemIndex(index);
  } catch (...) {
    FSetting = false;
    throw;
  }
  FSetting = false;
}

void TDBRadioGroup::Click() {
  TField* f = FDataLink->Field();
  if (!FSetting && f && !IsLoading() && ItemIndex() >= 0) {
    // Going into edit state shows the record again: the chosen value is
    // taken first.
    const AnsiString value = Value();
    if (!FDataLink->Editing() && !FDataLink->Edit()) {
      DataChange(this);
      return;
    }
    f->SetText(value);
  }
  inherited::Click();
}

// --- TDBText ---------------------------------------------------------------------------------------

void TDBText::Publish(TPublisher& P) {
  PublishFieldControl<TDBText>(P);
}

TDBText::TDBText(TComponent* AOwner) : TFieldControl(AOwner) {
  FDataLink->OnDataChange = TNotifyEvent::Of<&TDBText::DataChange>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Of<&TDBText::DataChange>(this);
}


void TDBText::DataChange(TObject*) {
  TField* f = FDataLink->Field();
  SetCaption(f ? f->DisplayText() : (ComponentState().Contains(csDesigning) ? Name() : AnsiString()));
}

// --- TDBCheckBox ----------------------------------------------------------------------------------

void TDBCheckBox::Publish(TPublisher& P) {
  PublishFieldControl<TDBCheckBox>(P);
  P.Field("ValueChecked", &TDBCheckBox::ValueChecked);
  P.Field("ValueUnchecked", &TDBCheckBox::ValueUnchecked);
}

TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TFieldControl(AOwner) {
  FDataLink->OnDataChange = TNotifyEvent::Of<&TDBCheckBox::DataChange>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Of<&TDBCheckBox::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Of<&TDBCheckBox::UpdateDataLink>(this);
}


void TDBCheckBox::DataChange(TObject*) {
  FSetting = true;
  TField* f = FDataLink->Field();
  TCheckBoxState state = cbUnchecked;
  if (f) {
    if (f->IsNull())
      state = cbGrayed;
    else if (f->DataType() == ftBoolean)
      state = f->AsBoolean() ? cbChecked : cbUnchecked;
    else
      state = AnsiSameText(f->Text(), ValueChecked) ? cbChecked
              : AnsiSameText(f->Text(), ValueUnchecked) ? cbUnchecked
                                                         : cbGrayed;
  }
  SetState(state);
  FSetting = false;
}

void TDBCheckBox::StateSet() {
  if (FSetting || !FDataLink->Field()) return;
  if (!FDataLink->Edit() && !FDataLink->Editing()) {
    DataChange(this);
    return;
  }
  FDataLink->Modify();
  FDataLink->UpdateRecord();
}

void TDBCheckBox::UpdateDataLink(TObject*) {
  TField* f = FDataLink->Field();
  if (!f) return;
  if (State() == cbGrayed)
    f->Clear();
  else if (f->DataType() == ftBoolean)
    f->SetAsBoolean(Checked());
  else
    f->SetText(Checked() ? ValueChecked : ValueUnchecked);
}

// --- TDBNavigator ----------------------------------------------------------------------------------

// The navigator's link: every change of the dataset's state updates the buttons.
class TDBNavigator::TNavLink : public TDataLink {
 public:
  explicit TNavLink(TDBNavigator* ANavigator) : FNavigator(ANavigator) {}

 protected:
  void ActiveChanged() override { FNavigator->UpdateButtons(); }
  void DataSetChanged() override { FNavigator->UpdateButtons(); }
  void EditingChanged() override { FNavigator->UpdateButtons(); }

 private:
  TDBNavigator* FNavigator;
};

namespace {
const char* const kNavCaptions[10] = {"|<", "<", ">", ">|", "+", "-", "^", "v", "x", "@"};
}  // namespace

void TDBNavigator::Publish(TPublisher& P) {
  P.UnitName("DBCtrls");
  P.Property("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
  P.Property("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons)
      .Default(TDBNavButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                               nbRefresh});
  P.Field("ConfirmDelete", &TDBNavigator::ConfirmDelete).Default(true);
}

TDBNavigator::TDBNavigator(TComponent* AOwner) : TCustomPanel(AOwner), FDataLink(new TNavLink(this)) {
  BevelOuter = bvNone;
  for (Integer i = 0; i < 10; ++i) {
    auto* b = new TDBNavButton(this);
    b->Index = static_cast<TDBNavButtonType>(i);
    b->SetCaption(kNavCaptions[i]);
    b->SetTag(i);
    b->OnClick = TNotifyEvent::Of<&TDBNavigator::ButtonClicked>(this);
    b->SetParent(this);
    FButtons[i] = b;
  }
  SetBounds(0, 0, 241, 25);
  PlaceButtons();
  UpdateButtons();
}

void TDBNavigator::BeforeDestruction() {
  // The buttons go with the children: the link must not reach them.
  FDataLink->SetDataSource(nullptr);
  for (TButton*& b : FButtons) b = nullptr;
  inherited::BeforeDestruction();
}

TDBNavigator::~TDBNavigator() { FDataLink->Free(); }

void TDBNavigator::SetDataSource(TDataSource* AValue) {
  FDataLink->SetDataSource(AValue);
  if (AValue) AValue->FreeNotification(this);
  UpdateButtons();
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove && FDataLink && AComponent && AComponent == DataSource()) {
    FDataLink->SetDataSource(nullptr);
    UpdateButtons();
  }
  inherited::Notification(AComponent, AOperation);
}

void TDBNavigator::SetVisibleButtons(TDBNavButtonSet AValue) {
  FVisibleButtons = AValue;
  PlaceButtons();
}

void TDBNavigator::BoundsChanged(bool AFromLayout) {
  inherited::BoundsChanged(AFromLayout);
  PlaceButtons();
}

void TDBNavigator::PlaceButtons() {
  Integer count = 0;
  for (Integer i = 0; i < 10; ++i)
    if (FVisibleButtons.Contains(static_cast<TDBNavButtonType>(i))) ++count;
  const Integer w = count ? ClientWidth() / count : 0;
  Integer x = 0;
  for (Integer i = 0; i < 10; ++i) {
    TButton* b = FButtons[i];
    if (!b) continue;
    const bool shown = FVisibleButtons.Contains(static_cast<TDBNavButtonType>(i));
    b->SetVisible(shown);
    if (shown) {
      b->SetBounds(x, 0, w, ClientHeight());
      x += w;
    }
  }
}

bool TDBNavigator::ButtonEnabled(TDBNavButtonType AIndex) const {
  if (!FDataLink->Active()) return false;
  TDataSet* ds = FDataLink->DataSet();
  const bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
  const bool canModify = const_cast<TDataSet*>(ds)->CanModify() && !FDataLink->ReadOnly();
  switch (AIndex) {
    case nbFirst:
    case nbPrior: return !ds->Bof();
    case nbNext:
    case nbLast: return !ds->Eof();
    case nbInsert: return canModify;
    case nbDelete: return canModify && !ds->IsEmpty();
    case nbEdit: return canModify && !editing;
    case nbPost:
    case nbCancel: return editing;
    case nbRefresh: return true;
  }
  return false;
}

void TDBNavigator::UpdateButtons() {
  for (Integer i = 0; i < 10; ++i)
    if (FButtons[i]) FButtons[i]->SetEnabled(ButtonEnabled(static_cast<TDBNavButtonType>(i)));
}

void TDBNavigator::ButtonClicked(TObject* Sender) {
  BtnClick(static_cast<TDBNavButtonType>(static_cast<TButton*>(Sender)->Tag()));
}

void TDBNavigator::BtnClick(TDBNavButtonType AIndex) {
  if (!ButtonEnabled(AIndex)) return;
  TDataSet* ds = FDataLink->DataSet();
  switch (AIndex) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbDelete:
      if (ConfirmDelete &&
          Application->MessageBox("Delete record?", Application->Title(), MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
        return;
      ds->Delete();
      break;
    case nbEdit: ds->Edit(); break;
    case nbPost: ds->Post(); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
  }
  UpdateButtons();
}
