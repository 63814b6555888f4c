// The platform's data controls: the field data link, the edit, memo, combo
// and list boxes, radio group, label, check box and navigator.
#include "controls/dbctrls.h"

#include <cmath>

#include "platform/app/application.h"
#include "platform/classes/streams.h"
#include "platform/rtl/dateutils.h"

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
VP_IMPLEMENT_CLASS_PUBLISHED(TDBImage)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBCalendar)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBLookupListBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBLookupComboBox)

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
  // A lookup field changes with its key fields.
  if (AField && AField != FField && !(FField && FField->Lookup())) return;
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

// --- TDBImage --------------------------------------------------------------------------------------

void TDBImage::Publish(TPublisher& P) {
  PublishFieldControl<TDBImage>(P);
  P.Property("AutoDisplay", &TDBImage::AutoDisplay, &TDBImage::SetAutoDisplay).Default(true);
  P.Field("QuickDraw", &TDBImage::QuickDraw).Default(true);
  P.Property("ReadOnly", &TDBImage::ReadOnly, &TDBImage::SetReadOnly).Default(false);
  P.Field("WriteHeader", &TDBImage::WriteHeader).Default(true);
}

TDBImage::TDBImage(TComponent* AOwner) : TFieldControl(AOwner) {
  SetBounds(Left(), Top(), 105, 105);
  FDataLink->OnDataChange = TNotifyEvent::Of<&TDBImage::DataChange>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Of<&TDBImage::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Of<&TDBImage::UpdateDataLink>(this);
}

void TDBImage::SetAutoDisplay(bool AValue) {
  if (AValue == FAutoDisplay) return;
  FAutoDisplay = AValue;
  if (AValue) LoadPicture();
}

void TDBImage::DataChange(TObject*) {
  if (FSetting) return;
  if (FAutoDisplay) {
    LoadPicture();
    return;
  }
  FSetting = true;
  Picture()->Clear();
  FSetting = false;
  Invalidate();
}

void TDBImage::LoadPicture() {
  auto* f = dynamic_cast<TBlobField*>(FDataLink->Field());
  AnsiString bytes = f && !f->IsNull() ? f->BlobBytes() : AnsiString();
  // A header names the format: a length byte and an extension.
  AnsiString ext;
  const auto n = bytes.empty() ? 0u : static_cast<unsigned char>(bytes[0]);
  if (n > 0 && n <= 8 && bytes.size() > n + 1u && GraphicClassOfExtension(bytes.substr(1, n))) {
    ext = bytes.substr(1, n);
    bytes.erase(0, n + 1u);
  }
  FSetting = true;
  Picture()->Clear();
  if (!bytes.empty()) {
    auto* stream = new TMemoryStream();
    TFreeGuard streamGuard(stream);
    try {
      stream->Write(bytes.data(), static_cast<Int64>(bytes.size()));
      stream->SetPosition(0);
      if (ext.empty())
        Picture()->LoadFromStream(stream);
      else
        Picture()->LoadFromStreamWithFileExt(stream, ext);
    } catch (const RaisedException& e) {
      // Bytes that are no picture: nothing is shown.
      if (!dynamic_cast<EInvalidGraphic*>(e.Object())) {
        FSetting = false;
        throw;
      }
      Picture()->Clear();
    } catch (...) {
      FSetting = false;
      throw;
    }
  }
  FSetting = false;
  AdjustSize();
  Invalidate();
}

void TDBImage::PictureChanged() {
  if (FSetting || !FDataLink->Field()) return;
  if (!FDataLink->Editing()) {
    // Going into edit state shows the record again: the new picture stays.
    FSetting = true;
    const bool editing = FDataLink->Edit();
    FSetting = false;
    if (!editing) {
      LoadPicture();
      return;
    }
  }
  FDataLink->Modify();
}

void TDBImage::UpdateDataLink(TObject*) {
  auto* f = dynamic_cast<TBlobField*>(FDataLink->Field());
  if (!f) return;
  TGraphic* graphic = Picture()->Graphic();
  if (!graphic || graphic->Empty()) {
    f->Clear();
    return;
  }
  auto* stream = new TMemoryStream();
  TFreeGuard streamGuard(stream);
  const AnsiString ext = graphic->DefaultExtension();
  if (WriteHeader && !ext.empty()) {
    const char length = static_cast<char>(ext.size());
    stream->Write(&length, 1);
    stream->Write(ext.data(), static_cast<Int64>(ext.size()));
  }
  graphic->SaveToStream(stream);
  stream->SetPosition(0);
  f->LoadFromStream(stream);
}

// --- TDBCalendar ------------------------------------------------------------------------------------

void TDBCalendar::Publish(TPublisher& P) {
  PublishFieldControl<TDBCalendar>(P);
  P.Property("ReadOnly", &TDBCalendar::ReadOnly, &TDBCalendar::SetReadOnly).Default(false);
}

TDBCalendar::TDBCalendar(TComponent* AOwner) : TFieldControl(AOwner) {
  FDataLink->OnDataChange = TNotifyEvent::Of<&TDBCalendar::DataChange>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Of<&TDBCalendar::DataChange>(this);
}

void TDBCalendar::DataChange(TObject*) {
  if (FSetting) return;
  TField* f = FDataLink->Field();
  TDateTime date = std::floor(Now());
  if (f && !f->IsNull()) {
    try {
      date = f->AsDateTime();
    } catch (const RaisedException& e) {
      // A text that is no date: today.
      if (!dynamic_cast<EConvertError*>(e.Object())) throw;
    }
  }
  FSetting = true;
  SetDateTime(date);
  FSetting = false;
}

void TDBCalendar::DateTimeChanged() {
  TField* f = FDataLink->Field();
  if (FSetting || !f) return;
  const TDateTime date = DateTime();
  if (!FDataLink->Editing()) {
    // Going into edit state shows the record again: the picked day is
    // kept.
    FSetting = true;
    const bool editing = FDataLink->Edit();
    FSetting = false;
    if (!editing) {
      DataChange(this);
      return;
    }
  }
  FSetting = true;
  try {
    f->SetAsDateTime(date);
  } catch (...) {
    FSetting = false;
    throw;
  }
  FSetting = false;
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

// The pictures of the navigator's buttons, 16 by 16 on the mask colour:
// first, prior, next, last, insert, delete, edit, post, cancel, refresh.
void DrawNavPicture(TCanvas* ACanvas, TDBNavButtonType AIndex) {
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(clFuchsia);
  ACanvas->FillRect(0, 0, 16, 16);
  ACanvas->Pen()->SetStyle(psSolid);
  ACanvas->Pen()->SetWidth(1);
  const auto ink = [&](TColor AColor) {
    ACanvas->Pen()->SetColor(AColor);
    ACanvas->Brush()->SetColor(AColor);
  };
  ink(clBlack);
  const auto left = [&](Integer X) { ACanvas->Polygon({{X + 6, 3}, {X + 6, 12}, {X + 1, 7}, {X + 1, 8}}); };
  const auto right = [&](Integer X) { ACanvas->Polygon({{X, 3}, {X, 12}, {X + 5, 8}, {X + 5, 7}}); };
  switch (AIndex) {
    case nbFirst:
      ACanvas->FillRect(3, 3, 5, 13);
      left(5);
      break;
    case nbPrior: left(4); break;
    case nbNext: right(6); break;
    case nbLast:
      right(5);
      ACanvas->FillRect(11, 3, 13, 13);
      break;
    case nbInsert:
      ACanvas->FillRect(7, 3, 9, 13);
      ACanvas->FillRect(3, 7, 13, 9);
      break;
    case nbDelete: ACanvas->FillRect(3, 7, 13, 9); break;
    case nbEdit: ACanvas->Polygon({{3, 11}, {12, 11}, {8, 4}, {7, 4}}); break;
    case nbPost:
      ink(clGreen);
      ACanvas->Pen()->SetWidth(2);
      ACanvas->Polyline({{3, 8}, {6, 11}, {12, 4}});
      break;
    case nbCancel:
      ink(clMaroon);
      ACanvas->Pen()->SetWidth(2);
      ACanvas->MoveTo(4, 4);
      ACanvas->LineTo(12, 12);
      ACanvas->MoveTo(12, 4);
      ACanvas->LineTo(4, 12);
      break;
    case nbRefresh:
      ink(clNavy);
      ACanvas->Pen()->SetWidth(2);
      // Most of a circle, its open end an arrow's head.
      ACanvas->Arc(3, 3, 14, 14, 12, 3, 14, 9);
      ACanvas->Pen()->SetWidth(1);
      ACanvas->Polygon({{10, 8}, {15, 8}, {13, 4}, {12, 4}});
      break;
  }
}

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
  FPictures = new TImageList(this);
  for (Integer i = 0; i < 10; ++i) {
    auto picture = MakeOwned<TBitmap>();
    picture->SetSize(16, 16);
    DrawNavPicture(picture->Canvas(), static_cast<TDBNavButtonType>(i));
    FPictures->AddMasked(picture.get(), clFuchsia);
  }
  for (Integer i = 0; i < 10; ++i) {
    auto* b = new TDBNavButton(this);
    b->Index = static_cast<TDBNavButtonType>(i);
    b->SetImages(FPictures);
    b->SetImageIndex(i);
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
  for (TDBNavButton*& b : FButtons) b = nullptr;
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
    TDBNavButton* b = FButtons[i];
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
  if (auto* b = dynamic_cast<TDBNavButton*>(Sender)) BtnClick(b->Index);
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
