// Field definitions: TFieldDef and TFieldDefs, the fields a dataset
// offers before it makes its TField objects.
#pragma once

#include "platform/dataset/dbevents.h"

// --- Field definitions ------------------------------------------------------------------

class TFieldDef : public TCollectionItem {
  VP_CLASS(TFieldDef, TCollectionItem)
 public:
  explicit TFieldDef(TCollection* ACollection);
  static void Publish(TPublisher& P);

  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& AValue);
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType AValue);
  Integer Size() const { return FSize; }
  void SetSize(Integer AValue) { FSize = AValue; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer AValue) { FPrecision = AValue; }
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes AValue) { FAttributes = AValue; }
  bool Required() const { return FAttributes.Contains(faRequired); }
  void SetRequired(bool AValue);
  bool InternalCalcField() const { return FInternalCalcField; }
  void SetInternalCalcField(bool AValue) { FInternalCalcField = AValue; }
  // The field's number in the dataset's record, from 1.
  Integer FieldNo() const { return FFieldNo; }
  void SetFieldNo(Integer AValue) { FFieldNo = AValue; }
  // Bytes per character of the field's text (1; 2 for the wide types).
  Word CharSize() const;
  // The field class of the data type.
  TClass FieldClass() const;
  // A new field of FieldClass owned by AOwner and bound to the definitions'
  // dataset.
  TField* CreateField(TComponent* AOwner) { return CreateFieldOf(AOwner, FieldClass()); }
  // The same with a field class of the dataset's own for the type (a
  // descendant of FieldClass).
  TField* CreateFieldOf(TComponent* AOwner, TClass AClass);
  void Assign(TPersistent* ASource) override;

 protected:
  AnsiString GetDisplayName() const override { return FName; }

 private:
  AnsiString FName;
  TFieldType FDataType = ftUnknown;
  Integer FSize = 0;
  Integer FPrecision = -1;
  TFieldAttributes FAttributes;
  bool FInternalCalcField = false;
  Integer FFieldNo = 0;
};

class TFieldDefs : public TOwnedCollection {
  VP_CLASS(TFieldDefs, TOwnedCollection)
 public:
  explicit TFieldDefs(TDataSet* ADataSet);

  TDataSet* DataSet() const { return FDataSet; }
  TFieldDef* Items(Integer AIndex) const;
  void SetItems(Integer AIndex, TFieldDef* AValue);
  // Name, type, then size and required flag; a name already present raises
  // "Duplicate name".
  TFieldDef* Add(const AnsiString& AName, TFieldType ADataType, Integer ASize = 0, bool ARequired = false);
  TFieldDef* AddFieldDef();
  // nil when none (case-insensitive).
  TFieldDef* Find(const AnsiString& AName) const;
  Integer IndexOf(const AnsiString& AName) const;
  // Raises the dataset's "Field not found" for a missing name.
  TFieldDef* FieldDefByName(const AnsiString& AName) const;
  // Fills the definitions from the dataset (its InitFieldDefs).
  void Update();
  using TCollection::Update;
  bool Updated = false;

 private:
  TDataSet* FDataSet;
};
