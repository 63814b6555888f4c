// Data sources and data links: TDataSource, TDataLink and the links of a
// master and its detail.
#pragma once

#include "platform/dataset/dataset.h"

// --- Data sources and data links -------------------------------------------------------

class TDataSource : public TComponent {
  VP_CLASS(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool AValue) { FAutoEdit = AValue; }
  TDataSetState State() const { return FState; }
  // Puts the dataset into edit state when AutoEdit allows it.
  void Edit();
  bool IsLinkedTo(TDataSet* ADataSet);
  const std::vector<TDataLink*>& DataLinks() const { return FDataLinks; }

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

  // --- Used by datasets and links ---
  void ProcessEvent(TDataEvent AEvent, PtrInt AInfo);
  void RegisterDataLink(TDataLink* ALink);
  void UnregisterDataLink(TDataLink* ALink);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  virtual void DoDataChange(TField* AField);
  virtual void DoStateChange();
  virtual void DoUpdateData();

 private:
  void DistributeEvent(TDataEvent AEvent, PtrInt AInfo);

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
};

class TDataLink : public TPersistent {
  VP_CLASS(TDataLink, TPersistent)
 public:
  TDataLink();
  void BeforeDestruction() override;

  bool Active() const { return FActive; }
  Integer ActiveRecord() const;
  void SetActiveRecord(Integer AValue);
  bool Bof() const;
  bool Eof() const;
  Integer BufferCount() const { return FBufferCount; }
  void SetBufferCount(Integer AValue);
  TDataSet* DataSet() const;
  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* AValue);
  bool DataSourceFixed() const { return FDataSourceFixed; }
  void SetDataSourceFixed(bool AValue) { FDataSourceFixed = AValue; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  // Records visible in the link's window.
  Integer RecordCount() const;
  // Puts the dataset into edit state; whether it is now editing.
  bool Edit();
  void UpdateRecord();
  Integer MoveBy(Integer ADistance);

  // --- Used by the data source ---
  virtual void DataEvent(TDataEvent AEvent, PtrInt AInfo);

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer ADistance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField** AField) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* AField) {}
  virtual void UpdateData() {}
  // Keeps the dataset's active record inside the window; the window's move.
  Integer CalcFirstRecord(Integer ADistance);
  // Moves the window into the ring after the records changed.
  void CalcRange();
  void CheckActiveAndEditing();
  void SetActive(bool AValue);

  Integer FFirstRecord = 0;

 private:
  void SetEditing(bool AValue);

  TDataSource* FDataSource = nullptr;
  Integer FBufferCount = 1;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FDataSourceFixed = false;
  bool FUpdatingRecord = false;
};

class TDetailDataLink : public TDataLink {
  VP_CLASS(TDetailDataLink, TDataLink)
 public:
  TDetailDataLink() = default;
  virtual TDataSet* DetailDataSet() const { return nullptr; }
};

// The link of a detail dataset to its master: the master's fields named
// in FieldNames; a change of the master's record calls OnMasterChange, the
// master closing OnMasterDisable.
class TMasterDataLink : public TDetailDataLink {
  VP_CLASS(TMasterDataLink, TDetailDataLink)
 public:
  explicit TMasterDataLink(TDataSet* ADataSet = nullptr);
  TDataSet* DetailDataSet() const override { return FDetailDataSet; }
  const AnsiString& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const AnsiString& AValue);
  const std::vector<TField*>& Fields() const { return FFields; }
  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* AField) override;
  virtual void DoMasterChange();
  virtual void DoMasterDisable();

 private:
  TDataSet* FDetailDataSet;
  AnsiString FFieldNames;
  std::vector<TField*> FFields;
};
