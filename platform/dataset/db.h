// The dataset layer: datasets, fields, field definitions, data sources and
// data links, parameters and connections, with the platform's class, member
// and enumeration names and its split between public operations and the
// hooks a dataset class overrides.
//
// A dataset keeps a ring of record buffers (at least ten, more when a data
// link asks for more): the buffers hold the records around the current one
// in the dataset's own layout, and the dataset class fills them through
// GetRecord (current, next or prior record of its cursor).  Navigation,
// editing and the events (Before/After, OnCalcFields, OnFilterRecord, the
// data links' notifications) are the layer's; storage, cursors, bookmarks
// and field values are the dataset class's.
//
// Field values pass between fields and the dataset as bytes in the field
// type's form (DataSize bytes): integers at their width, Boolean as a 16-bit
// value, floats as Double, BCD as Currency, text zero-terminated, dates in
// the native form of the record (ftDate and ftTime as 32-bit day and
// millisecond numbers, ftDateTime as milliseconds since the start of year 1)
// which GetFieldData/SetFieldData convert to and from TDateTime when the
// field asks for the non-native form.
//
// Errors are EDatabaseError with the platform's texts; those raised for a
// component carry its name: "Tab : Field not found : "X"".
#pragma once

#include <functional>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/dataset/dbconst.h"
#include "platform/dataset/dbtypes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/variants.h"

class TDataSet;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TDataSource;
class TDataLink;
class TLookupList;

VP_EXCEPTION(EUpdateError, EDatabaseError)

// Raises EDatabaseError with AMessage, prefixed by the component's name and
// " : " when a component with a name is given (a field: by its field name).
[[noreturn]] void DatabaseError(const AnsiString& AMessage, TComponent* AComponent = nullptr);
[[noreturn]] void DatabaseErrorFmt(const AnsiString& AFormat, std::initializer_list<TVarRec> AArgs,
                                   TComponent* AComponent = nullptr);

// --- Events -----------------------------------------------------------------------------

// The mark a column title shows after a click sorted its dataset
// (smUnchanged: the dataset kept its order, the mark stays as it was).
enum TSortMark { smUnchanged, smAscending, smDescending };

using TDataSetNotifyEvent = TMethodPtr<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = TMethodPtr<void(TDataSet* DataSet, EDatabaseError* E, TDataAction& DataAction)>;
using TFilterRecordEvent = TMethodPtr<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = TMethodPtr<void(TField* Sender)>;
using TFieldGetTextEvent = TMethodPtr<void(TField* Sender, AnsiString& Text, bool DisplayText)>;
using TFieldSetTextEvent = TMethodPtr<void(TField* Sender, const AnsiString& Text)>;
using TDataChangeEvent = TMethodPtr<void(TObject* Sender, TField* Field)>;
using TLoginEvent = TMethodPtr<void(TObject* Sender, const AnsiString& Username, const AnsiString& Password)>;

VP_METHOD_TYPE(TDataSetNotifyEvent, {"DataSet", "TDataSet", {pfAddress}})
VP_METHOD_TYPE(TDataSetErrorEvent, {"DataSet", "TDataSet", {pfAddress}},
               {"E", "EDatabaseError", {pfAddress}}, {"DataAction", "TDataAction", {pfVar}})
VP_METHOD_TYPE(TFilterRecordEvent, {"DataSet", "TDataSet", {pfAddress}}, {"Accept", "Boolean", {pfVar}})
VP_METHOD_TYPE(TFieldNotifyEvent, {"Sender", "TField", {pfAddress}})
VP_METHOD_TYPE(TFieldGetTextEvent, {"Sender", "TField", {pfAddress}}, {"aText", "AnsiString", {pfVar}},
               {"DisplayText", "Boolean", {}})
VP_METHOD_TYPE(TFieldSetTextEvent, {"Sender", "TField", {pfAddress}}, {"aText", "AnsiString", {pfConst}})
VP_METHOD_TYPE(TDataChangeEvent, {"Sender", "TObject", {pfAddress}}, {"Field", "TField", {pfAddress}})
VP_METHOD_TYPE(TLoginEvent, {"Sender", "TObject", {pfAddress}}, {"Username", "AnsiString", {pfConst}},
               {"Password", "AnsiString", {pfConst}})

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

// --- Fields -------------------------------------------------------------------------------

class TField : public TComponent {
  VP_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // --- Values ---
  bool AsBoolean() { return GetAsBoolean(); }
  void SetAsBoolean(bool AValue) { SetAsBooleanImpl(AValue); }
  Currency AsCurrency() { return GetAsCurrency(); }
  void SetAsCurrency(Currency AValue) { SetAsCurrencyImpl(AValue); }
  TDateTime AsDateTime() { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime AValue) { SetAsDateTimeImpl(AValue); }
  Double AsFloat() { return GetAsFloat(); }
  void SetAsFloat(Double AValue) { SetAsFloatImpl(AValue); }
  Integer AsInteger() { return GetAsInteger(); }
  void SetAsInteger(Integer AValue) { SetAsIntegerImpl(AValue); }
  Int64 AsLargeInt() { return GetAsLargeInt(); }
  void SetAsLargeInt(Int64 AValue) { SetAsLargeIntImpl(AValue); }
  AnsiString AsString() { return GetAsString(); }
  void SetAsString(const AnsiString& AValue) { SetAsStringImpl(AValue); }
  Variant AsVariant() { return GetAsVariant(); }
  void SetAsVariant(const Variant& AValue);
  Variant Value() { return GetAsVariant(); }
  void SetValue(const Variant& AValue) { SetAsVariant(AValue); }
  TBytes AsBytes();
  void SetAsBytes(const TBytes& AValue);
  // The edit text (OnGetText with DisplayText False, or GetText), and its
  // setter (OnSetText, or SetText).
  AnsiString Text();
  void SetText(const AnsiString& AValue);
  // The text to show (OnGetText with DisplayText True, or GetText).
  AnsiString DisplayText();
  bool IsNull();
  // The value before the edit began, and the new value (read through the
  // dataset's old- and new-value states).
  Variant OldValue();
  Variant NewValue();
  void SetNewValue(const Variant& AValue);
  void Clear();
  virtual bool IsBlob() const { return false; }
  void FocusControl();
  // Checks a value about to be written (OnValidate).
  void Validate(const void* ABuffer);
  // OnChange.
  virtual void Change();
  // Copies the value between the field and ABuffer in the form of the
  // field type; GetData answers whether the field has a value.
  bool GetData(void* ABuffer, bool ANativeFormat = true);
  void SetData(const void* ABuffer, bool ANativeFormat = true);
  // The value of another field (Null stays Null).
  void AssignValue(const Variant& AValue);
  void Assign(TPersistent* ASource) override;

  // --- Properties ---
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* AValue);
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& AValue);
  TFieldType DataType() const { return FDataType; }
  // Bytes of the value in a record buffer.
  virtual Integer GetDataSize() const { return 0; }
  Integer DataSize() const { return GetDataSize(); }
  Integer Size() const { return FSize; }
  void SetSize(Integer AValue);
  Integer FieldNo() const { return FFieldNo; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind AValue);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  void SetCalculated(bool AValue);
  bool Lookup() const { return FFieldKind == fkLookup; }
  void SetLookup(bool AValue);
  // Position in the dataset's Fields.
  Integer Index() const;
  void SetIndex(Integer AValue);
  TFieldDef* FieldDef() const;
  const AnsiString& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const AnsiString& AValue) { FDisplayLabel = AValue == FFieldName ? AnsiString() : AValue; }
  AnsiString DisplayName() const { return DisplayLabel(); }
  Integer DisplayWidth() const;
  void SetDisplayWidth(Integer AValue) { FDisplayWidth = AValue; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AValue) { FAlignment = AValue; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  bool Required() const { return FRequired; }
  void SetRequired(bool AValue) { FRequired = AValue; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }
  const AnsiString& EditMask() const { return FEditMask; }
  void SetEditMask(const AnsiString& AValue) { FEditMask = AValue; }
  bool CanModify();
  bool IsIndexField() const { return FIsIndexField; }
  void SetIsIndexField(bool AValue) { FIsIndexField = AValue; }
  // Offset of the value in the calculated-fields area of a buffer.
  Integer Offset() const { return FOffset; }
  void SetOffset(Integer AValue) { FOffset = AValue; }
  bool HasConstraints() const { return !CustomConstraint.empty() || !FImportedConstraint.empty(); }
  TProviderFlags ProviderFlags() const { return FProviderFlags; }
  void SetProviderFlags(TProviderFlags AValue) { FProviderFlags = AValue; }
  const AnsiString& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const AnsiString& AValue) { FKeyFields = AValue; }
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* AValue);
  const AnsiString& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const AnsiString& AValue) { FLookupKeyFields = AValue; }
  const AnsiString& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const AnsiString& AValue) { FLookupResultField = AValue; }
  bool LookupCache() const { return FLookupCache; }
  void SetLookupCache(bool AValue) { FLookupCache = AValue; }
  TLookupList* LookupList();
  void RefreshLookupList();
  // The field's validation of a character typed into it.
  virtual bool IsValidChar(char AChar) const;

  AnsiString CustomConstraint;
  AnsiString ConstraintErrorMessage;
  AnsiString DefaultExpression;
  AnsiString ImportedConstraint() const { return FImportedConstraint; }
  void SetImportedConstraint(const AnsiString& AValue) { FImportedConstraint = AValue; }
  AnsiString Origin;

  TFieldNotifyEvent OnChange;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;
  TFieldNotifyEvent OnValidate;

  // --- Used by the dataset ---
  void SetFieldNoInternal(Integer AValue) { FFieldNo = AValue; }
  void SetFieldType(TFieldType AValue);
  // Checks that a value may be written now (edit state, not read-only).
  void CheckReadOnly();
  virtual void FreeBuffers() {}
  // The name of the value's type in conversion errors ("Boolean").
  [[noreturn]] void AccessError(const AnsiString& ATypeName);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  TPersistent* GetOwner() const override;

  virtual bool GetAsBoolean();
  virtual Currency GetAsCurrency();
  virtual TDateTime GetAsDateTime();
  virtual Double GetAsFloat();
  virtual Integer GetAsInteger();
  virtual Int64 GetAsLargeInt();
  virtual AnsiString GetAsString();
  virtual Variant GetAsVariant();
  virtual TBytes GetAsBytes();
  virtual void SetAsBooleanImpl(bool AValue);
  virtual void SetAsCurrencyImpl(Currency AValue);
  virtual void SetAsDateTimeImpl(TDateTime AValue);
  virtual void SetAsFloatImpl(Double AValue);
  virtual void SetAsIntegerImpl(Integer AValue);
  virtual void SetAsLargeIntImpl(Int64 AValue);
  virtual void SetAsStringImpl(const AnsiString& AValue);
  virtual void SetVarValue(const Variant& AValue);
  virtual void SetAsBytesImpl(const TBytes& AValue);
  virtual void GetText(AnsiString& AText, bool ADisplayText);
  virtual void SetTextImpl(const AnsiString& AValue) { SetAsString(AValue); }
  virtual Integer GetDefaultWidth() const { return 10; }
  virtual void CheckTypeSize(Integer AValue);
  // The lookup field's value from its lookup dataset.
  void CalcLookupValue();
  friend class TDataSet;

  TDataSet* FDataSet = nullptr;
  AnsiString FFieldName;
  TFieldType FDataType = ftUnknown;
  Integer FSize = 0;
  Integer FFieldNo = 0;
  TFieldKind FFieldKind = fkData;
  Integer FOffset = 0;
  AnsiString FDisplayLabel;
  Integer FDisplayWidth = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FReadOnly = false;
  bool FRequired = false;
  bool FVisible = true;
  bool FIsIndexField = false;
  bool FLookupCache = false;
  AnsiString FEditMask;
  AnsiString FImportedConstraint;
  TProviderFlags FProviderFlags{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere};
  AnsiString FKeyFields;
  TDataSet* FLookupDataSet = nullptr;
  AnsiString FLookupKeyFields;
  AnsiString FLookupResultField;
  TLookupList* FLookupList = nullptr;
  // The value being validated (OnValidate reads it through the field).
  const void* FValidating = nullptr;
  bool FValidatingNull = false;

 private:
  void SetAsBytesValue(const TBytes& AValue);
  Integer FieldCount() const;
};

class TStringField : public TField {
  VP_CLASS(TStringField, TField)
 public:
  explicit TStringField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override { return FSize + 1; }
  // The text passes through the dataset's Translate (table code page to
  // UTF-8 and back).
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool AValue) { FTransliterate = AValue; }
  bool FixedChar() const { return FFixedChar; }
  void SetFixedChar(bool AValue);
  // The text, or false for Null.
  virtual bool GetValue(AnsiString& AValue);

 protected:
  bool GetAsBoolean() override;
  TDateTime GetAsDateTime() override;
  Double GetAsFloat() override;
  Integer GetAsInteger() override;
  Int64 GetAsLargeInt() override;
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  void SetAsBooleanImpl(bool AValue) override;
  void SetAsDateTimeImpl(TDateTime AValue) override;
  void SetAsFloatImpl(Double AValue) override;
  void SetAsIntegerImpl(Integer AValue) override;
  void SetAsLargeIntImpl(Int64 AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  Integer GetDefaultWidth() const override { return FSize; }
  void CheckTypeSize(Integer AValue) override;
  bool FTransliterate = false;
  bool FFixedChar = false;
};

class TWideStringField : public TStringField {
  VP_CLASS(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* AOwner);
  Integer GetDataSize() const override { return (FSize + 1) * 2; }
  bool GetValue(AnsiString& AValue) override;

 protected:
  Variant GetAsVariant() override;
  void SetAsStringImpl(const AnsiString& AValue) override;
};

class TGuidField : public TStringField {
  VP_CLASS(TGuidField, TStringField)
 public:
  explicit TGuidField(TComponent* AOwner);

 protected:
  void CheckTypeSize(Integer AValue) override;
  Variant GetAsVariant() override;
};

class TNumericField : public TField {
  VP_CLASS(TNumericField, TField)
 public:
  explicit TNumericField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& AValue) { FDisplayFormat = AValue; }
  const AnsiString& EditFormat() const { return FEditFormat; }
  void SetEditFormat(const AnsiString& AValue) { FEditFormat = AValue; }
  bool IsValidChar(char AChar) const override;

 protected:
  // The text of an integer field's value: the display format (or, when
  // editing, the edit format if any) applied, or the plain digits.
  void IntegerText(Int64 AValue, AnsiString& AText, bool ADisplayText) const;
  // An integer field's text written: empty clears the field, anything but
  // an integer raises.
  void SetIntegerString(const AnsiString& AValue);
  AnsiString FDisplayFormat;
  AnsiString FEditFormat;
};

class TLongintField : public TNumericField {
  VP_CLASS(TLongintField, TNumericField)
 public:
  explicit TLongintField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override { return 4; }
  Integer MinValue() const { return FMinValue; }
  void SetMinValue(Integer AValue) { FMinValue = AValue; }
  Integer MaxValue() const { return FMaxValue; }
  void SetMaxValue(Integer AValue) { FMaxValue = AValue; }
  // The value, or false for Null.
  bool GetValue(Integer& AValue);

 protected:
  Double GetAsFloat() override;
  Integer GetAsInteger() override;
  Int64 GetAsLargeInt() override;
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  bool GetAsBoolean() override;
  void SetAsFloatImpl(Double AValue) override;
  void SetAsIntegerImpl(Integer AValue) override;
  void SetAsLargeIntImpl(Int64 AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void SetAsBooleanImpl(bool AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  bool CheckRange(Int64 AValue) const { return AValue >= FMinRange && AValue <= FMaxRange && (FMinValue == 0 && FMaxValue == 0 ? true : AValue >= FMinValue && AValue <= FMaxValue); }
  // Stores AValue in the field's width.
  virtual void WriteValue(Integer AValue);
  Integer FMinValue = 0;
  Integer FMaxValue = 0;
  Int64 FMinRange = -2147483647 - 1;
  Int64 FMaxRange = 2147483647;
};

class TIntegerField : public TLongintField {
  VP_CLASS(TIntegerField, TLongintField)
 public:
  explicit TIntegerField(TComponent* AOwner);
};

class TSmallintField : public TLongintField {
  VP_CLASS(TSmallintField, TLongintField)
 public:
  explicit TSmallintField(TComponent* AOwner);
  Integer GetDataSize() const override { return 2; }
};

class TWordField : public TLongintField {
  VP_CLASS(TWordField, TLongintField)
 public:
  explicit TWordField(TComponent* AOwner);
  Integer GetDataSize() const override { return 2; }
};

class TAutoIncField : public TLongintField {
  VP_CLASS(TAutoIncField, TLongintField)
 public:
  explicit TAutoIncField(TComponent* AOwner);

 protected:
  void SetAsIntegerImpl(Integer AValue) override;
};

class TLargeintField : public TNumericField {
  VP_CLASS(TLargeintField, TNumericField)
 public:
  explicit TLargeintField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override { return 8; }
  Int64 MinValue() const { return FMinValue; }
  void SetMinValue(Int64 AValue) { FMinValue = AValue; }
  Int64 MaxValue() const { return FMaxValue; }
  void SetMaxValue(Int64 AValue) { FMaxValue = AValue; }
  bool GetValue(Int64& AValue);

 protected:
  Double GetAsFloat() override;
  Integer GetAsInteger() override;
  Int64 GetAsLargeInt() override;
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  bool GetAsBoolean() override;
  void SetAsFloatImpl(Double AValue) override;
  void SetAsIntegerImpl(Integer AValue) override;
  void SetAsLargeIntImpl(Int64 AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void SetAsBooleanImpl(bool AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  Int64 FMinValue = 0;
  Int64 FMaxValue = 0;
};

class TFloatField : public TNumericField {
  VP_CLASS(TFloatField, TNumericField)
 public:
  explicit TFloatField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override { return 8; }
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool AValue) { FCurrency = AValue; }
  Double MinValue() const { return FMinValue; }
  void SetMinValue(Double AValue) { FMinValue = AValue; }
  Double MaxValue() const { return FMaxValue; }
  void SetMaxValue(Double AValue) { FMaxValue = AValue; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer AValue);

 protected:
  ::Currency GetAsCurrency() override;
  Double GetAsFloat() override;
  Integer GetAsInteger() override;
  Int64 GetAsLargeInt() override;
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  TDateTime GetAsDateTime() override;
  bool GetAsBoolean() override;
  void SetAsCurrencyImpl(::Currency AValue) override;
  void SetAsFloatImpl(Double AValue) override;
  void SetAsIntegerImpl(Integer AValue) override;
  void SetAsLargeIntImpl(Int64 AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void SetAsDateTimeImpl(TDateTime AValue) override;
  void SetAsBooleanImpl(bool AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  bool FCurrency = false;
  Double FMinValue = 0;
  Double FMaxValue = 0;
  Integer FPrecision = 15;
};

class TCurrencyField : public TFloatField {
  VP_CLASS(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* AOwner);
};

class TBCDField : public TNumericField {
  VP_CLASS(TBCDField, TNumericField)
 public:
  explicit TBCDField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override { return 8; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer AValue) { FPrecision = AValue; }
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool AValue) { FCurrency = AValue; }
  ::Currency MinValue() const { return FMinValue; }
  void SetMinValue(::Currency AValue) { FMinValue = AValue; }
  ::Currency MaxValue() const { return FMaxValue; }
  void SetMaxValue(::Currency AValue) { FMaxValue = AValue; }

 protected:
  ::Currency GetAsCurrency() override;
  Double GetAsFloat() override;
  Integer GetAsInteger() override;
  Int64 GetAsLargeInt() override;
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  bool GetAsBoolean() override;
  void SetAsCurrencyImpl(::Currency AValue) override;
  void SetAsFloatImpl(Double AValue) override;
  void SetAsIntegerImpl(Integer AValue) override;
  void SetAsLargeIntImpl(Int64 AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void SetAsBooleanImpl(bool AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  void CheckTypeSize(Integer AValue) override;
  Integer FPrecision = 15;
  bool FCurrency = false;
  ::Currency FMinValue;
  ::Currency FMaxValue;
};

class TBooleanField : public TField {
  VP_CLASS(TBooleanField, TField)
 public:
  explicit TBooleanField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override { return 2; }
  const AnsiString& DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const AnsiString& AValue);

 protected:
  bool GetAsBoolean() override;
  Integer GetAsInteger() override;
  Int64 GetAsLargeInt() override;
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  void SetAsBooleanImpl(bool AValue) override;
  void SetAsIntegerImpl(Integer AValue) override;
  void SetAsLargeIntImpl(Int64 AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  Integer GetDefaultWidth() const override;
  AnsiString FDisplayValues;
  AnsiString FDisplays[2][2];  // [upper case][value]
};

class TDateTimeField : public TField {
  VP_CLASS(TDateTimeField, TField)
 public:
  explicit TDateTimeField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override { return 8; }
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& AValue) { FDisplayFormat = AValue; }

 protected:
  TDateTime GetAsDateTime() override;
  Double GetAsFloat() override;
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  void SetAsDateTimeImpl(TDateTime AValue) override;
  void SetAsFloatImpl(Double AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  Integer GetDefaultWidth() const override;
  // The text of a value with no display format.
  virtual AnsiString DefaultText(TDateTime AValue) const;
  virtual TDateTime ParseText(const AnsiString& AValue) const;
  AnsiString FDisplayFormat;
};

class TDateField : public TDateTimeField {
  VP_CLASS(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* AOwner);

 protected:
  AnsiString DefaultText(TDateTime AValue) const override;
  TDateTime ParseText(const AnsiString& AValue) const override;
};

class TTimeField : public TDateTimeField {
  VP_CLASS(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* AOwner);

 protected:
  AnsiString DefaultText(TDateTime AValue) const override;
  TDateTime ParseText(const AnsiString& AValue) const override;
  void SetAsStringImpl(const AnsiString& AValue) override;
};

class TBinaryField : public TField {
  VP_CLASS(TBinaryField, TField)
 public:
  explicit TBinaryField(TComponent* AOwner);
  static void Publish(TPublisher& P);

 protected:
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  TBytes GetAsBytes() override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void SetAsBytesImpl(const TBytes& AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  void CheckTypeSize(Integer AValue) override;
};

class TBytesField : public TBinaryField {
  VP_CLASS(TBytesField, TBinaryField)
 public:
  explicit TBytesField(TComponent* AOwner);
  Integer GetDataSize() const override { return FSize; }
};

class TVarBytesField : public TBytesField {
  VP_CLASS(TVarBytesField, TBytesField)
 public:
  explicit TVarBytesField(TComponent* AOwner);
  Integer GetDataSize() const override { return FSize + 2; }

 protected:
  TBytes GetAsBytes() override;
  void SetAsBytesImpl(const TBytes& AValue) override;
};

class TBlobField : public TField {
  VP_CLASS(TBlobField, TField)
 public:
  explicit TBlobField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  bool IsBlob() const override { return true; }
  TBlobType BlobType() const { return FDataType; }
  void SetBlobType(TBlobType AValue) { SetFieldType(AValue); }
  Integer BlobSize();
  bool Modified() const { return FModified; }
  void SetModified(bool AValue) { FModified = AValue; }
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool AValue) { FTransliterate = AValue; }
  void LoadFromFile(const AnsiString& AFileName);
  void LoadFromStream(TStream* AStream);
  void SaveToFile(const AnsiString& AFileName);
  void SaveToStream(TStream* AStream);
  // The contents as bytes (the blob's own bytes, untranslated).
  AnsiString BlobBytes();
  // The dataset's blob stream of the field (an error for a field without
  // a dataset; nil when the dataset gives none).
  TStream* OpenBlob(TBlobStreamMode AMode);

 protected:
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  TBytes GetAsBytes() override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void SetAsBytesImpl(const TBytes& AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  void CheckTypeSize(Integer AValue) override;
  bool FModified = false;
  bool FTransliterate = false;
};

class TMemoField : public TBlobField {
  VP_CLASS(TMemoField, TBlobField)
 public:
  explicit TMemoField(TComponent* AOwner);
  static void Publish(TPublisher& P);
};

class TWideMemoField : public TBlobField {
  VP_CLASS(TWideMemoField, TBlobField)
 public:
  explicit TWideMemoField(TComponent* AOwner);

 protected:
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  void SetAsStringImpl(const AnsiString& AValue) override;
};

class TGraphicField : public TBlobField {
  VP_CLASS(TGraphicField, TBlobField)
 public:
  explicit TGraphicField(TComponent* AOwner);
};

class TVariantField : public TField {
  VP_CLASS(TVariantField, TField)
 public:
  explicit TVariantField(TComponent* AOwner);
  Integer GetDataSize() const override { return static_cast<Integer>(sizeof(Variant)); }

 protected:
  bool GetAsBoolean() override;
  TDateTime GetAsDateTime() override;
  Double GetAsFloat() override;
  Integer GetAsInteger() override;
  Int64 GetAsLargeInt() override;
  AnsiString GetAsString() override;
  Variant GetAsVariant() override;
  void SetAsBooleanImpl(bool AValue) override;
  void SetAsDateTimeImpl(TDateTime AValue) override;
  void SetAsFloatImpl(Double AValue) override;
  void SetAsIntegerImpl(Integer AValue) override;
  void SetAsLargeIntImpl(Int64 AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void CheckTypeSize(Integer) override {}
};

// The field class of a field type (nil for the types without one).
TClass DefaultFieldClass(TFieldType AType);

// The fields of a dataset, in order.
class TFields : public TObject {
  VP_CLASS(TFields, TObject)
 public:
  explicit TFields(TDataSet* ADataSet);
  void BeforeDestruction() override;

  TDataSet* DataSet() const { return FDataSet; }
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  TField* Fields(Integer AIndex) const;
  void SetFields(Integer AIndex, TField* AValue);
  void Add(TField* AField);
  void Remove(TField* AField);
  void Clear();
  TField* FindField(const AnsiString& AFieldName) const;
  TField* FieldByName(const AnsiString& AFieldName) const;
  TField* FieldByNumber(Integer AFieldNo) const;
  void GetFieldNames(TStrings* AList) const;
  Integer IndexOf(TField* AField) const;
  void SetFieldIndex(TField* AField, Integer AValue);
  // Raised for a missing name: the dataset's or this list's "Field not found".
  [[noreturn]] void RaiseNotFound(const AnsiString& AFieldName) const;

 private:
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

// Keys and values of a lookup field's cache.
class TLookupList : public TObject {
  VP_CLASS(TLookupList, TObject)
 public:
  void Add(const Variant& AKey, const Variant& AValue);
  void Clear();
  Variant FirstKeyByValue(const Variant& AValue) const;
  Variant ValueOfKey(const Variant& AKey) const;
  void ValuesToStrings(TStrings* AStrings) const;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }

 private:
  std::vector<std::pair<Variant, Variant>> FItems;
};

// Key values compared as lookups and Lookup compare them: exactly, element
// by element for arrays, Null equal only to Null.
bool SameKeyValue(const Variant& A, const Variant& B);

// --- Check constraints ------------------------------------------------------------------

class TCheckConstraint : public TCollectionItem {
  VP_CLASS(TCheckConstraint, TCollectionItem)
 public:
  explicit TCheckConstraint(TCollection* ACollection) : TCollectionItem(ACollection) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  AnsiString CustomConstraint;
  AnsiString ErrorMessage;
  bool FromDictionary = false;
  AnsiString ImportedConstraint;
};

class TCheckConstraints : public TCollection {
  VP_CLASS(TCheckConstraints, TCollection)
 public:
  explicit TCheckConstraints(TPersistent* AOwner)
      : TCollection(TCheckConstraint::StaticClass()), FOwner(AOwner) {}
  TCheckConstraint* Add() { return static_cast<TCheckConstraint*>(TCollection::Add()); }
  TCheckConstraint* Items(Integer AIndex) const { return static_cast<TCheckConstraint*>(TCollection::Items(AIndex)); }

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

// --- The dataset ---------------------------------------------------------------------------

class TDataSet : public TComponent {
  VP_CLASS(TDataSet, TComponent)
  friend class TFieldDefs;
 public:
  explicit TDataSet(TComponent* AOwner);
  void BeforeDestruction() override;
  // Name and Tag; a dataset class publishes the properties below that it
  // offers (PublishCommon gives the usual set).
  static void Publish(TPublisher& P);

  // --- Opening and closing ---
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  void SetActive(bool AValue);
  TDataSetState State() const { return FState; }
  // Raise "Operation cannot be performed on an (in)active dataset".
  void CheckActive() const;
  void CheckInactive() const;
  bool DefaultFields() const { return FDefaultFields; }

  // --- Navigation ---
  void First();
  void Last();
  void Next();
  void Prior();
  Integer MoveBy(Integer ADistance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const;
  void Refresh();
  virtual void Resync(TResyncMode AMode);
  void UpdateCursorPos();
  void CursorPosChanged() { FCurrentRecord = -1; }
  Integer RecordCount() { return GetRecordCount(); }
  Integer RecNo() { return GetRecNo(); }
  void SetRecNoValue(Integer AValue) { SetRecNo(AValue); }
  virtual bool IsSequenced() { return true; }
  bool IsUniDirectional() const { return FIsUniDirectional; }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return FFound; }
  virtual bool Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions);
  virtual Variant Lookup(const AnsiString& AKeyFields, const Variant& AKeyValues, const AnsiString& AResultFields);

  // --- Editing ---
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();
  void UpdateRecord();
  void ClearFields();
  bool Modified() const { return FModified; }
  bool CanModify() { return GetCanModify(); }
  void InsertRecord(const std::vector<Variant>& AValues);
  void AppendRecord(const std::vector<Variant>& AValues);
  void SetFields(const std::vector<Variant>& AValues);
  virtual TUpdateStatus UpdateStatus() { return usUnmodified; }

  // --- Bookmarks ---
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& ABookmark);
  void FreeBookmark(TBookmark& ABookmark) { ABookmark.clear(); }
  virtual bool BookmarkValid(const TBookmark& ABookmark);
  virtual Integer CompareBookmarks(const TBookmark& A, const TBookmark& B);
  TBookmark Bookmark() { return GetBookmark(); }
  void SetBookmark(const TBookmark& AValue) { GotoBookmark(AValue); }
  bool BookmarkAvailable() const;

  // --- Fields ---
  TFields* Fields() const { return FFieldList; }
  Integer FieldCount() const { return FFieldList->Count(); }
  TFieldDefs* FieldDefs() const { return FFieldDefs; }
  void SetFieldDefs(TFieldDefs* AValue);
  TField* FieldByName(const AnsiString& AFieldName) const;
  TField* FindField(const AnsiString& AFieldName) const;
  TField* FieldByNumber(Integer AFieldNo) const;
  Variant FieldValues(const AnsiString& AFieldNames);
  void SetFieldValues(const AnsiString& AFieldNames, const Variant& AValue);
  void GetFieldNames(TStrings* AList) const;
  void GetFieldList(TList* AList, const AnsiString& AFieldNames) const;
  void GetFieldList(std::vector<TField*>& AList, const AnsiString& AFieldNames) const;
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool AValue) { FAutoCalcFields = AValue; }

  // --- Field values (the dataset class stores them) ---
  // Whether the field has a value in the current record; ABuffer receives
  // it in the field type's form (nil: just the answer).
  virtual bool GetFieldData(TField* AField, void* ABuffer);
  virtual bool GetFieldData(TField* AField, void* ABuffer, bool ANativeFormat);
  virtual void SetFieldData(TField* AField, const void* ABuffer);
  virtual void SetFieldData(TField* AField, const void* ABuffer, bool ANativeFormat);
  virtual TStream* CreateBlobStream(TField* AField, TBlobStreamMode AMode);
  // Converts text between the application's UTF-8 and the dataset's own
  // code page (AToOem: towards the dataset) into at most ADestCapacity
  // bytes with the terminating zero; the length written.  The base copies.
  virtual Integer Translate(const char* ASrc, char* ADest, Integer ADestCapacity, bool AToOem);
  bool GetCurrentRecord(TRecordBuffer ABuffer);

  // --- Sorting by a data-aware grid's column title ---
  // The field the dataset is sorted by and the direction; the caller
  // clears both first, and a dataset with no order of its own leaves them.
  virtual void ReadSortField(AnsiString& AFieldName, bool& ADescending);
  // A click on a column title: sorts by AFieldName (on the title's second
  // line, of a table with named indexes, the name of one), the other way
  // round when AWasAscending (the column's mark showed ascending); answers
  // the mark the column shows now.  The base cannot sort.
  virtual TSortMark SortByColumn(const AnsiString& AFieldName, bool ASecondLine, bool AWasAscending);

  // --- Filters ---
  const AnsiString& Filter() const { return FFilterText; }
  void SetFilter(const AnsiString& AValue) { SetFilterText(AValue); }
  bool Filtered() const { return FFiltered; }
  void SetFilteredValue(bool AValue) { SetFiltered(AValue); }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  void SetFilterOptionsValue(TFilterOptions AValue) { SetFilterOptions(AValue); }

  // --- Controls ---
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableControlsCount > 0; }
  bool IsLinkedTo(TDataSource* ADataSource);
  // The data source this dataset follows (a detail's master); nil here.
  virtual TDataSource* GetDataSource() { return nullptr; }
  // The data sources attached to the dataset.
  const std::vector<TDataSource*>& DataSources() const { return FDataSources; }
  // Notifies the data sources (and the dataset's own bookkeeping).
  virtual void DataEvent(TDataEvent AEvent, PtrInt AInfo);

  // --- The record buffers ---
  TRecordBuffer ActiveBuffer() const;
  Integer ActiveRecordIndex() const { return FActiveRecord; }
  Integer BufferCount() const { return FBufferCount; }
  Integer BufferRecordCount() const { return FRecordCount; }
  TRecordBuffer Buffer(Integer AIndex) const { return FBuffers[static_cast<std::size_t>(AIndex)]; }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  Integer CalcFieldsSize() const { return FCalcFieldsSize; }
  // Makes the data links' record the active one (a link reads its window).
  void SetActiveRecordIndex(Integer AValue);
  // Recomputes the number of buffers from the data links.
  void RecalcBufListSize();
  Integer BlockReadSize() const { return FBlockReadSize; }
  void SetBlockReadSize(Integer AValue);

  // --- Events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;
  TFilterRecordEvent OnFilterRecord;

  // --- Used by fields and data links ---
  void AddDataSource(TDataSource* ADataSource);
  void RemoveDataSource(TDataSource* ADataSource);
  void AddField(TField* AField);
  void RemoveField(TField* AField);
  // The calculated and lookup fields were changed.
  void CalcFieldsChanged();
  bool InternalCalcFields() const { return FInternalCalcFields; }
  void SetModifiedFlag(bool AValue) { FModified = AValue; }
  // The field-change data event, except in the calculated-fields, filter
  // and new-value states (a value written there changes no record shown).
  void NotifyFieldChange(TField* AField);
  // The value of a calculated field in a buffer's calculated-fields area
  // (ACalcArea): a presence byte, then DataSize bytes.
  bool GetCalcFieldData(TField* AField, const Byte* ACalcArea, void* ABuffer) const;
  void SetCalcFieldData(TField* AField, Byte* ACalcArea, const void* ABuffer) const;
  // Converts a field value between its native record form and the form
  // fields read and write (dates as TDateTime).
  virtual void DataConvert(TField* AField, const void* ASource, void* ADest, bool AToNative);
  // The dataset's state, set for a stretch of code (calculations, filters).
  TDataSetState SetTempState(TDataSetState AValue);
  void RestoreState(TDataSetState AValue);
  // The buffer the fields read now (by state).
  virtual TRecordBuffer GetActiveRecordBuffer();
  void CheckBiDirectional() const;

 protected:
  // Publishes the usual properties and events of a dataset class.
  static void PublishCommon(TPublisher& P);
  // The Before and After events of opening, closing, inserting, editing,
  // posting, cancelling, deleting and scrolling, in that order.
  static void PublishScrollEvents(TPublisher& P);

  // --- Hooks of the dataset class ---
  virtual TRecordBuffer AllocRecordBuffer();
  virtual void FreeRecordBuffer(TRecordBuffer& ABuffer);
  virtual void GetBookmarkData(TRecordBuffer ABuffer, void* AData);
  virtual void SetBookmarkData(TRecordBuffer ABuffer, const void* AData);
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer ABuffer);
  virtual void SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue);
  Integer BookmarkSize() const { return FBookmarkSize; }
  void SetBookmarkSize(Integer AValue) { FBookmarkSize = AValue; }
  virtual TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) = 0;
  // One step of GetRecord for a dataset whose records are numbered 0 to
  // ACount - 1: grOK with ACursor on the record to read, or the end met
  // (grEOF for no records at all).  With AParkAtEnds a cursor that runs off
  // an end rests just past it (ACount or -1); otherwise it stays.
  static TGetResult StepCursor(Integer& ACursor, Integer ACount, TGetMode AGetMode, bool AParkAtEnds);
  virtual Word GetRecordSize() { return 0; }
  virtual Integer GetRecordCount() { return -1; }
  virtual Integer GetRecNo() { return -1; }
  virtual void SetRecNo(Integer AValue) {}
  virtual bool GetCanModify();
  virtual bool IsCursorOpen() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalInitRecord(TRecordBuffer ABuffer) = 0;
  virtual void InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalGotoBookmark(const void* ABookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer ABuffer) = 0;
  virtual void InternalPost();
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void InternalHandleException();
  virtual void ClearCalcFields(TRecordBuffer ABuffer) {}
  virtual void InitFieldDefs();
  void InitFieldDefsFromFields();
  virtual void CreateFields();
  virtual void DestroyFields();
  void BindFields(bool ABinding);
  virtual void OpenCursor(bool AInfoQuery);
  virtual void CloseCursor();
  virtual void DoInternalOpen();
  virtual void SetFiltered(bool AValue);
  virtual void SetFilterText(const AnsiString& AValue);
  virtual void SetFilterOptions(TFilterOptions AValue);
  virtual bool FindRecord(bool ARestart, bool AGoForward) { return false; }
  virtual void SetBufListSize(Integer AValue);
  virtual void CheckFieldCompatibility(TField* AField, TFieldDef* AFieldDef);
  virtual void CalculateFields(TRecordBuffer ABuffer);
  void DoOnCalcFields();
  // Fills the calculated fields of a buffer just read (OnCalcFields in the
  // calculated-fields state).
  void GetCalcFields(TRecordBuffer ABuffer);
  virtual void SetFieldValuesFromVariant(const std::vector<Variant>& AValues);
  virtual void UpdateIndexDefs() {}
  virtual void DoOnNewRecord();

  // --- Events, in their order of use ---
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
  virtual void DoAfterRefresh() { Fire(AfterRefresh); }
  void Fire(const TDataSetNotifyEvent& AEvent) {
    if (AEvent) AEvent(this);
  }

  // --- Buffer handling for the dataset class ---
  void SetState(TDataSetState AValue);
  void ClearBuffers();
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void SetCurrentRecord(Integer AIndex);
  void DoInsertAppend(bool AAppend);
  // Runs an editing step under the dataset's error event: AError is asked
  // what to do after an EDatabaseError (retry, abort or fail).
  void RunWithErrorEvent(const std::function<void()>& AStep, const TDataSetErrorEvent& AError);
  // The key fields and values of a Locate or Lookup: one value for one
  // field, else an array with an element for each field (more are ignored);
  // false when they do not fit.
  bool LocateKeys(const AnsiString& AKeyFields, const Variant& AKeyValues, std::vector<TField*>& AFields,
                  std::vector<Variant>& AKeys) const;
  // Whether the field's value matches a key: Null (or Empty) only Null;
  // text exactly or ignoring case, with APartial as a prefix; other values
  // equal.
  static bool LocateKeyMatches(TField* AField, const Variant& AKey, bool APartial, TLocateOptions AOptions);
  // The text comparison of LocateKeyMatches.
  static bool LocateTextMatches(AnsiString AValue, const AnsiString& AKey, bool APartial, TLocateOptions AOptions);
  static bool IsLocateTextType(TFieldType AType);
  // A record buffer of the dataset for a scope.
  class TScratchBuffer {
   public:
    explicit TScratchBuffer(TDataSet* ADataSet) : FDataSet(ADataSet), FBuffer(ADataSet->AllocRecordBuffer()) {}
    ~TScratchBuffer() { FDataSet->FreeRecordBuffer(FBuffer); }
    TScratchBuffer(const TScratchBuffer&) = delete;
    TScratchBuffer& operator=(const TScratchBuffer&) = delete;
    TRecordBuffer Get() const { return FBuffer; }

   private:
    TDataSet* FDataSet;
    TRecordBuffer FBuffer;
  };
  void CheckRequiredFields();
  void SetModified(bool AValue) { FModified = AValue; }
  void SetUniDirectional(bool AValue) { FIsUniDirectional = AValue; }
  TRecordBuffer TempBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[static_cast<std::size_t>(FRecordCount)]; }
  void SetFound(bool AValue) { FFound = AValue; }
  // The filter text and flag as stored (the dataset class applies them).
  void StoreFilterText(const AnsiString& AValue) { FFilterText = AValue; }
  void StoreFiltered(bool AValue) { FFiltered = AValue; }
  void StoreFilterOptions(TFilterOptions AValue) { FFilterOptions = AValue; }
  bool FieldsDefined() const;
  // Whether OnFilterRecord accepts the record in ABuffer (filter state).
  bool FilterRecordEvent(TRecordBuffer ABuffer);

  std::vector<TRecordBuffer> FBuffers;
  Integer FBufferCount = 0;
  Integer FRecordCount = 0;
  Integer FActiveRecord = 0;
  Integer FCurrentRecord = -1;
  TRecordBuffer FCalcBuffer = nullptr;
  // The record OnFilterRecord and a search read (state dsFilter).
  TRecordBuffer FFilterBuffer = nullptr;
  Integer FCalcFieldsSize = 0;
  bool FBOF = true;
  bool FEOF = true;
  bool FInternalOpenComplete = false;

 private:
  void DoClose();
  void DoDataEventToSources(TDataEvent AEvent, PtrInt AInfo);
  void FreeFieldBuffers();
  // Moves the active record (AMoved: the records moved, negative backwards);
  // the buffers scrolled.
  Integer MoveByImpl(Integer ADistance, Integer& AMoved);
  void EnsureBuffers();
  void FreeBuffers();
  void SetBookmarkImpl(const TBookmark& ABookmark);

  TDataSetState FState = dsInactive;
  TFields* FFieldList;
  TFieldDefs* FFieldDefs;
  std::vector<TDataSource*> FDataSources;
  bool FDefaultFields = false;
  bool FModified = false;
  bool FFound = false;
  bool FIsUniDirectional = false;
  bool FAutoCalcFields = true;
  bool FInternalCalcFields = false;
  bool FFiltered = false;
  AnsiString FFilterText;
  TFilterOptions FFilterOptions;
  Integer FDisableControlsCount = 0;
  TDataSetState FDisableControlsState = dsInactive;
  TDataEvent FEnableControlsEvent = deDataSetChange;
  Integer FBookmarkSize = 0;
  Integer FBlockReadSize = 0;
  Integer FCalcFieldsCount = 0;
};

// The dataset in a temporary state for a scope (calculations, filters, old
// and new values) and back in its own state when the scope ends, also after
// an exception; given a buffer slot of the dataset (its filter or
// calculation buffer), the slot holds ABuffer for the scope too.
class TTempState {
 public:
  TTempState(TDataSet* ADataSet, TDataSetState AState)
      : FDataSet(ADataSet), FSaved(ADataSet->SetTempState(AState)) {}
  TTempState(TDataSet* ADataSet, TDataSetState AState, TRecordBuffer& ASlot, TRecordBuffer ABuffer)
      : TTempState(ADataSet, AState) {
    FSlot = &ASlot;
    FSavedBuffer = ASlot;
    ASlot = ABuffer;
  }
  ~TTempState() {
    if (FSlot) *FSlot = FSavedBuffer;
    FDataSet->RestoreState(FSaved);
  }
  TTempState(const TTempState&) = delete;
  TTempState& operator=(const TTempState&) = delete;

 private:
  TDataSet* FDataSet;
  TDataSetState FSaved;
  TRecordBuffer* FSlot = nullptr;
  TRecordBuffer FSavedBuffer = nullptr;
};

// The blob of a field of one record buffer as a stream, for datasets that
// keep blobs beside their buffers (ABlob gives the blob's bytes, nil when
// there is no buffer; ASetNull sets the field's null flag).  It starts with
// the blob unless opened for writing; freed after a change in a writing
// mode, it stores its bytes back, sets the null flag by whether they are
// empty and sends the field-change event.  With AWriteIsChange, opening for
// writing alone counts as a change.
class TBufferBlobStream : public TMemoryStream {
  VP_CLASS(TBufferBlobStream, TMemoryStream)
 public:
  TBufferBlobStream(TDataSet* ADataSet, TField* AField, TBlobStreamMode AMode, bool AWriteIsChange,
                    std::function<AnsiString&()> ABlob, std::function<void(bool)> ASetNull);
  void BeforeDestruction() override;
  Int64 Write(const void* ABuffer, Int64 ACount) override;
  void SetSize(Int64 ANewSize) override;

 private:
  TDataSet* FDataSet;
  TField* FField;
  TBlobStreamMode FMode;
  std::function<AnsiString&()> FBlob;
  std::function<void(bool)> FSetNull;
  bool FModified = false;
};

// Bookmarks of datasets that number their records: the number held (-1
// for a bookmark too short), and the order of two (an empty one after any
// other, two empty ones equal; else the difference of the numbers, or its
// sign with ASign).
Integer BookmarkNumber(const TBookmark& ABookmark);
Integer CompareNumberBookmarks(const TBookmark& A, const TBookmark& B, bool ASign);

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

// --- Parameters ----------------------------------------------------------------------------

class TParams;

class TParam : public TCollectionItem {
  VP_CLASS(TParam, TCollectionItem)
 public:
  explicit TParam(TCollection* ACollection);
  static void Publish(TPublisher& P);

  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& AValue) { FName = AValue; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType AValue);
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType AValue) { FParamType = AValue; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer AValue) { FPrecision = AValue; }
  Integer NumericScale() const { return FNumericScale; }
  void SetNumericScale(Integer AValue) { FNumericScale = AValue; }
  Integer Size() const { return FSize; }
  void SetSize(Integer AValue) { FSize = AValue; }
  bool Bound() const { return FBound; }
  void SetBound(bool AValue) { FBound = AValue; }

  Variant Value() const { return FValue; }
  // Sets the value; an unknown data type follows the value's kind.
  void SetValue(const Variant& AValue);
  bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
  void Clear();
  bool AsBoolean() const;
  void SetAsBoolean(bool AValue);
  ::Currency AsCurrency() const;
  void SetAsCurrency(::Currency AValue);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime AValue);
  void SetAsDate(TDateTime AValue);
  void SetAsTime(TDateTime AValue);
  Double AsFloat() const;
  void SetAsFloat(Double AValue);
  Integer AsInteger() const;
  void SetAsInteger(Integer AValue);
  Int64 AsLargeInt() const;
  void SetAsLargeInt(Int64 AValue);
  AnsiString AsString() const;
  void SetAsString(const AnsiString& AValue);
  AnsiString Text() const { return AsString(); }
  void SetText(const AnsiString& AValue) { SetAsString(AValue); }
  // The blob as bytes.
  TBytes AsBlob() const;
  void SetAsBlob(const TBytes& AValue);
  void AssignField(TField* AField);
  void Assign(TPersistent* ASource) override;

 protected:
  AnsiString GetDisplayName() const override { return FName; }

 private:
  AnsiString FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  Integer FPrecision = 0;
  Integer FNumericScale = 0;
  Integer FSize = 0;
  bool FBound = false;
  Variant FValue;
};

class TParams : public TCollection {
  VP_CLASS(TParams, TCollection)
 public:
  explicit TParams(TPersistent* AOwner = nullptr);
  TParam* Items(Integer AIndex) const { return static_cast<TParam*>(TCollection::Items(AIndex)); }
  void SetItems(Integer AIndex, TParam* AValue) { TCollection::SetItems(AIndex, AValue); }
  void AssignValues(TParams* AValue);
  void AddParam(TParam* AValue);
  void RemoveParam(TParam* AValue);
  TParam* CreateParam(TFieldType AFldType, const AnsiString& AParamName, TParamType AParamType);
  void GetParamList(TList* AList, const AnsiString& AParamNames);
  bool IsEqual(TParams* AValue) const;
  // Raises "Parameter "X" not found".
  TParam* ParamByName(const AnsiString& AValue) const;
  TParam* FindParam(const AnsiString& AValue) const;
  Variant ParamValues(const AnsiString& AParamName) const;
  void SetParamValues(const AnsiString& AParamName, const Variant& AValue);

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

// --- Connections -----------------------------------------------------------------------------

class TCustomConnection : public TComponent {
  VP_CLASS(TCustomConnection, TComponent)
 public:
  explicit TCustomConnection(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  void Open() { SetConnected(true); }
  void Close(bool AForceClose = false);
  bool Connected() { return GetConnected(); }
  void SetConnected(bool AValue);
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool AValue) { FLoginPrompt = AValue; }
  virtual Integer DataSetCount() { return 0; }
  virtual TDataSet* DataSets(Integer AIndex);

  TNotifyEvent AfterConnect, AfterDisconnect, BeforeConnect, BeforeDisconnect;
  TLoginEvent OnLogin;

 protected:
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  virtual bool GetConnected() { return false; }

 private:
  bool FLoginPrompt = false;
};

// --- Helpers -------------------------------------------------------------------------------------

// The next name of a ";"-separated field list from APos (moved past it),
// trimmed; empty at the end.
AnsiString ExtractFieldName(const AnsiString& AFields, std::size_t& APos);
// The native record form of dates: day numbers and milliseconds.
struct TDateTimeRec {
  Integer Date = 0;  // days since 1 January of year 1, plus one
  Integer Time = 0;  // milliseconds of the day
};
TDateTimeRec DateTimeToDateTimeRec(TDateTime AValue);
TDateTime DateTimeRecToDateTime(const TDateTimeRec& AValue);

// --- Filter expressions ----------------------------------------------------------------------

// A compiled filter text over a dataset's fields; Evaluate reads the fields
// of the record the dataset shows in its filter state.  Datasets that keep
// their own rows compile their filters through the factory a database
// engine installs (nil until then).
class TDataSetExpression : public TObject {
  VP_CLASS(TDataSetExpression, TObject)
 public:
  virtual bool Evaluate() = 0;
};
using TDataSetExpressionFactory = TDataSetExpression* (*)(TDataSet* ADataSet, const AnsiString& AText,
                                                          TFilterOptions AOptions);
void SetDataSetExpressionFactory(TDataSetExpressionFactory AFactory);
TDataSetExpressionFactory DataSetExpressionFactory();
