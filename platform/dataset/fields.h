// Fields: TField and its kinds by type, TFields, lookup lists, check
// constraints, and the helpers of field lists and of the native record form
// of dates.
#pragma once

#include "platform/dataset/fielddefs.h"

// --- Fields -------------------------------------------------------------------------------

class TField : public TComponent {
  // The pair named here must match the class and its direct base in the line above; each class of
  // this header repeats the pattern with its own two names, so moving a class to another base
  // means changing both places.
  VP_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // --- Values ---
  bool AsBoolean() { return GetAsBoolean(); }
  // The typed setters are plain forwards to protected virtual ...Impl methods, and the typed
  // getters to protected GetAs... methods. A field kind changes a conversion by overriding the
  // protected method; callers keep to the public pair, which is not virtual.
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
  // Not virtual: the hook that a field kind overrides for Variant input is SetVarValue.
  void SetAsVariant(const Variant& AValue);
  // The same call as AsVariant, so the Variant's type is whatever the kind's GetAsVariant gives.
  Variant Value() { return GetAsVariant(); }
  // Goes through SetAsVariant rather than SetVarValue, so both Variant setters take the same path.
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
  // Code that handles a record's fields alike can ask this before it relies on DataSize: blob
  // kinds answer true and leave DataSize at 0.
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
  // Takes the virtual GetDataSize, so it is right for the actual kind even through a TField
  // pointer. It stays 0 for kinds that do not override it, TBlobField among them, and a 0 here
  // does not mean Null.
  Integer DataSize() const { return GetDataSize(); }
  // The declared size, not the bytes in the record. With Size 20 a string field has DataSize 21, a
  // wide string field 42 and a var-bytes field 22.
  Integer Size() const { return FSize; }
  void SetSize(Integer AValue);
  Integer FieldNo() const { return FFieldNo; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind AValue);
  // Calculated and Lookup are both read from the one FFieldKind, so a field cannot be both at once
  // and there is no separate flag to keep in step.
  bool Calculated() const { return FFieldKind == fkCalculated; }
  void SetCalculated(bool AValue);
  bool Lookup() const { return FFieldKind == fkLookup; }
  void SetLookup(bool AValue);
  // Position in the dataset's Fields.
  Integer Index() const;
  void SetIndex(Integer AValue);
  TFieldDef* FieldDef() const;
  // An empty stored label means that the field name is shown. The result is a reference to one of
  // the two members, so copy it before renaming or freeing the field.
  const AnsiString& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  // A label equal to the field name is stored as empty, so it follows a later rename. With the
  // name Qty, setting the label Qty stores nothing; once the name is Amount, DisplayLabel answers
  // Amount. A label such as Quantity is stored and stays.
  void SetDisplayLabel(const AnsiString& AValue) { FDisplayLabel = AValue == FFieldName ? AnsiString() : AValue; }
  AnsiString DisplayName() const { return DisplayLabel(); }
  Integer DisplayWidth() const;
  void SetDisplayWidth(Integer AValue) { FDisplayWidth = AValue; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AValue) { FAlignment = AValue; }
  bool ReadOnly() const { return FReadOnly; }
  // Only stores the flag. The check is a separate step, made by CheckReadOnly when a value is
  // about to be written.
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  bool Required() const { return FRequired; }
  // Only stores the flag: a field that is Null at this moment raises nothing here.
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
  // Looks at the two constraint texts only. A ConstraintErrorMessage or a DefaultExpression on its
  // own does not make the field count as constrained.
  bool HasConstraints() const { return !CustomConstraint.empty() || !FImportedConstraint.empty(); }
  TProviderFlags ProviderFlags() const { return FProviderFlags; }
  void SetProviderFlags(TProviderFlags AValue) { FProviderFlags = AValue; }
  const AnsiString& KeyFields() const { return FKeyFields; }
  // This setter and those of LookupKeyFields and LookupResultField only store the text. A name
  // that no dataset has goes unnoticed here, so the properties may be set in any order and before
  // the datasets are ready.
  void SetKeyFields(const AnsiString& AValue) { FKeyFields = AValue; }
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  // Unlike the setters of the lookup names, this one is not a plain store, so assign the dataset
  // through it and not through FLookupDataSet.
  void SetLookupDataSet(TDataSet* AValue);
  const AnsiString& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const AnsiString& AValue) { FLookupKeyFields = AValue; }
  const AnsiString& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const AnsiString& AValue) { FLookupResultField = AValue; }
  bool LookupCache() const { return FLookupCache; }
  // Only stores the flag; it neither fills nor empties FLookupList. RefreshLookupList is a call of
  // its own.
  void SetLookupCache(bool AValue) { FLookupCache = AValue; }
  TLookupList* LookupList();
  void RefreshLookupList();
  // The field's validation of a character typed into it.
  virtual bool IsValidChar(char AChar) const;

  // Plain public members with no setter, so assigning one tells nobody: neither the dataset nor
  // HasConstraints keeps a copy through this class, and HasConstraints reads the current text each
  // time.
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
  // An empty hook, so it can be called on any field; no kind in this header overrides it.
  virtual void FreeBuffers() {}
  // The name of the value's type in conversion errors ("Boolean").
  [[noreturn]] void AccessError(const AnsiString& ATypeName);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  TPersistent* GetOwner() const override;

  // These are the versions that run for a conversion a kind does not override. TDateTimeField, for
  // one, overrides the date, float, string and Variant readers, so its AsInteger and AsBoolean end
  // here. When adding a kind, check each reader and writer of this list for whether the base
  // version will do.
  virtual bool GetAsBoolean();
  // Only the float, BCD and FMTBCD kinds override this, so string, integer and Variant fields read
  // a Currency through the base version.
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
  // The Variant counterpart of the typed ...Impl writers. It takes the place of an Impl name in
  // the overrides, so do not look for a SetAsVariantImpl.
  virtual void SetVarValue(const Variant& AValue);
  virtual void SetAsBytesImpl(const TBytes& AValue);
  virtual void GetText(AnsiString& AText, bool ADisplayText);
  // Edit text without a kind of its own goes through SetAsString and so reaches the kind's
  // SetAsStringImpl: the parsing and checks of AsString hold for typed text too.
  virtual void SetTextImpl(const AnsiString& AValue) { SetAsString(AValue); }
  // Ten characters for kinds that give no width of their own. String fields answer their Size
  // instead, and the Boolean and date kinds also override it.
  virtual Integer GetDefaultWidth() const { return 10; }
  // The check of a Size for this type. Kinds whose sizes follow other rules override it;
  // TVariantField does so with an empty body and accepts any number.
  virtual void CheckTypeSize(Integer AValue);
  // The lookup field's value from its lookup dataset.
  void CalcLookupValue();
  // TDataSet can use the protected and private members directly, past the setters. Before changing
  // the meaning of a member below, look at how TDataSet uses it.
  friend class TDataSet;

  TDataSet* FDataSet = nullptr;
  AnsiString FFieldName;
  // Blob fields have no second type member: their BlobType is this same value.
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
  // When no validation runs, FValidating is null and this is false. A null pointer alone therefore
  // does not say that the value being validated is Null; this flag does.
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
  // One byte more than Size, for the terminator: Size 20 takes 21 bytes. A buffer handed to
  // GetData must have DataSize bytes, not Size.
  Integer GetDataSize() const override { return FSize + 1; }
  // The text passes through the dataset's Translate (table code page to
  // UTF-8 and back).
  bool Transliterate() const { return FTransliterate; }
  // Only stores the flag; text already in a record is not converted by the change.
  void SetTransliterate(bool AValue) { FTransliterate = AValue; }
  bool FixedChar() const { return FFixedChar; }
  void SetFixedChar(bool AValue);
  // The text, or false for Null.
  virtual bool GetValue(AnsiString& AValue);

 protected:
  // The typed values of a string field are conversions of its text. The list has no Currency pair,
  // so AsCurrency stays with TField's version.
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
  // The width is Size characters, so a column of a Size 200 field is by default twenty times as
  // wide as the base default of 10.
  Integer GetDefaultWidth() const override { return FSize; }
  void CheckTypeSize(Integer AValue) override;
  bool FTransliterate = false;
  bool FFixedChar = false;
};

class TWideStringField : public TStringField {
  VP_CLASS(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* AOwner);
  // Two bytes for each unit, the terminator included: Size 20 gives (20 + 1) * 2 = 42. Adding the
  // 1 after doubling would leave room for only half of the terminator.
  Integer GetDataSize() const override { return (FSize + 1) * 2; }
  // Overridden together with SetAsStringImpl: callers pass an AnsiString while the record holds
  // two-byte units, so reader and writer must agree on the conversion. Changing one alone would
  // make written text unreadable.
  bool GetValue(AnsiString& AValue) override;

 protected:
  Variant GetAsVariant() override;
  void SetAsStringImpl(const AnsiString& AValue) override;
};

// Stored as the text of a string field, with the inherited data size of Size + 1. Only the size
// check and the Variant form differ.
class TGuidField : public TStringField {
  VP_CLASS(TGuidField, TStringField)
 public:
  explicit TGuidField(TComponent* AOwner);

 protected:
  void CheckTypeSize(Integer AValue) override;
  Variant GetAsVariant() override;
};

// A shared base, not a usable kind by itself: it holds the two formats and the text helpers of
// integer fields but leaves DataSize at 0 and the value conversions to its descendants.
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

// Works on a 32-bit Integer whatever width the record has. Narrower kinds derive from it and
// change GetDataSize; GetValue is not virtual, so the widening of a two-byte value to an Integer
// happens in this class and not in the descendants.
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
  // Takes the full Int64, which is why CheckRange has an Int64 parameter: a value such as
  // 3000000000 must be tested before it is narrowed, or it would wrap round to a negative number
  // that may pass.
  void SetAsLargeIntImpl(Int64 AValue) override;
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void SetAsBooleanImpl(bool AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  // Two tests, both inclusive: first the range of the type, then the user's limits. Min and Max
  // both 0 mean no limits, so 101 passes; with 0 and 100, 100 passes and 101 fails. The limits
  // work as a pair: to set only a lower one, also set MaxValue to the top of the type, since Min
  // 10 with Max left at 0 lets no value through.
  bool CheckRange(Int64 AValue) const { return AValue >= FMinRange && AValue <= FMaxRange && (FMinValue == 0 && FMaxValue == 0 ? true : AValue >= FMinValue && AValue <= FMaxValue); }
  // Stores AValue in the field's width.
  virtual void WriteValue(Integer AValue);
  Integer FMinValue = 0;
  Integer FMaxValue = 0;
  // The range of the type, separate from the user's limits and starting at that of a 32-bit
  // Integer. It is written as -2147483647 - 1 because 2147483648 without its sign does not fit an
  // int. Int64 members let CheckRange compare without narrowing.
  Int64 FMinRange = -2147483647 - 1;
  Int64 FMaxRange = 2147483647;
};

// Overrides nothing, so its four-byte storage and conversions are those of TLongintField.
class TIntegerField : public TLongintField {
  VP_CLASS(TIntegerField, TLongintField)
 public:
  explicit TIntegerField(TComponent* AOwner);
};

class TSmallintField : public TLongintField {
  VP_CLASS(TSmallintField, TLongintField)
 public:
  explicit TSmallintField(TComponent* AOwner);
  // Shares its two-byte width with TWordField, so the width alone does not tell how to read a
  // value: the bits FFFF are -1 in a signed field and 65535 in an unsigned one.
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
  // The only writer this kind changes. The string, float, Int64 and Variant writers are inherited,
  // so a rule added here holds for them only where they go through the Integer setter.
  void SetAsIntegerImpl(Integer AValue) override;
};

// A sibling of TLongintField and not a descendant, so a cast or class test for TLongintField does
// not cover it. Code that treats all integer fields alike must handle both.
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
  // An Integer cannot hold the whole range of this field: 5000000000 is a valid value but lies
  // past 2147483647. Use AsLargeInt where such values may occur.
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
  // Limits of the field in its full width. This class has no CheckRange of its own and, not being
  // a TLongintField, does not inherit that one.
  Int64 FMinValue = 0;
  Int64 FMaxValue = 0;
};

class TFloatField : public TNumericField {
  VP_CLASS(TFloatField, TNumericField)
 public:
  explicit TFloatField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override { return 8; }
  // This method hides the type of the same name inside the class, so the value type has to be
  // written ::Currency in the declarations below. TBCDField and TFMTBCDField do the same for the
  // same reason.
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
  // Of the numeric kinds, only the float fields override the date conversions, so AsDateTime on an
  // integer or BCD field runs TField's version.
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
  // Fifteen is the number of decimal digits a Double carries reliably; a higher precision can show
  // digits that come from binary rounding.
  Integer FPrecision = 15;
};

// Still a float field: the value is stored as an eight-byte Double, with its binary rounding, and
// MinValue and MaxValue are Doubles too. The kinds with exact decimals are TBCDField and
// TFMTBCDField.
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
  // Eight bytes whatever Size and Precision say; neither widens the stored value.
  Integer GetDataSize() const override { return 8; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer AValue) { FPrecision = AValue; }
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool AValue) { FCurrency = AValue; }
  ::Currency MinValue() const { return FMinValue; }
  // Limits are ::Currency and not Double, so a bound such as 0.1 is held exactly.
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

// An exact decimal of any scale (ftFMTBcd): the decimal text of the value
// in the record (platform/rtl/decimal.h), so it sorts, compares and
// converts as a number whatever the decimal separator, and a value past
// Currency's digits keeps every one of them.  Size is the scale; a value
// written with more decimals is rounded to it.
class TFMTBCDField : public TNumericField {
  VP_CLASS(TFMTBCDField, TNumericField)
 public:
  explicit TFMTBCDField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer GetDataSize() const override;
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer AValue) { FPrecision = AValue; }
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool AValue) { FCurrency = AValue; }
  // The exact value as its canonical text ("-100.000001"), false for Null.
  bool GetDecimal(std::string& AValue);
  // Writes a canonical decimal text (rounded to the scale).
  void SetDecimal(const std::string& AValue);
  // Whether the value equals a key given as a Variant (a number, or a text
  // with "." or the decimal separator), compared exactly.
  bool SameValueAs(const Variant& AKey);

 protected:
  ::Currency GetAsCurrency() override;
  // Float and Currency hold fewer digits than this field can, so a value read and written back
  // through them may change. Code that copies or compares exactly should use GetDecimal,
  // SetDecimal and SameValueAs.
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
  // Rounding to the scale happens on writing, so the value read back can differ from the one
  // given: with Size 2, 1.239 is kept as 1.24.
  void SetAsStringImpl(const AnsiString& AValue) override;
  void SetVarValue(const Variant& AValue) override;
  void SetAsBooleanImpl(bool AValue) override;
  void GetText(AnsiString& AText, bool ADisplayText) override;
  void CheckTypeSize(Integer AValue) override;
  Integer FPrecision = 15;
  bool FCurrency = false;
};

// The exact decimal of a Variant (Null, numbers, Currency, a text with "."
// or ASeparator); false when it is none.
bool VariantToDecimal(const Variant& AValue, char ASeparator, std::string& AOut);

class TBooleanField : public TField {
  VP_CLASS(TBooleanField, TField)
 public:
  explicit TBooleanField(TComponent* AOwner);
  static void Publish(TPublisher& P);
  // Two bytes in the record, not the size of a C++ bool. A buffer passed to GetData or SetData
  // must have both, or the copy runs past its end.
  Integer GetDataSize() const override { return 2; }
  const AnsiString& DisplayValues() const { return FDisplayValues; }
  // Change the texts through this setter: FDisplays holds the separate forms made from them, and
  // assigning FDisplayValues directly would leave those at the old texts.
  void SetDisplayValues(const AnsiString& AValue);

 protected:
  bool GetAsBoolean() override;
  // Besides text and Boolean, only the integer conversions are overridden; float, Currency and
  // date access stay with TField.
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
  // The second index is the Boolean itself, 0 for False and 1 for True. With the texts Yes and No,
  // FDisplays[0][1] is Yes and FDisplays[1][0] is NO.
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
  // A date can be read and written as a float but not as an integer in this class: AsInteger is
  // left to TField's version.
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
  // The reverse of DefaultText. Date and time fields override the two as a pair; keep them
  // matched, so that text shown without a display format can be typed back in.
  virtual TDateTime ParseText(const AnsiString& AValue) const;
  AnsiString FDisplayFormat;
};

// Only the text forms differ from a date-time field. The data size is inherited, so a date takes
// eight bytes here as well.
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
  // Time fields have a string writer of their own, which date fields do not. A change to
  // TDateTimeField's writer therefore reaches TDateField but not this class.
  void SetAsStringImpl(const AnsiString& AValue) override;
};

// The common conversions of the byte kinds. It gives no data size, which is left to TBytesField
// and TVarBytesField.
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
  // Exactly Size bytes, with no terminator and no length, so the record alone does not tell how
  // many of them were meant: a short value looks like a full one.
  Integer GetDataSize() const override { return FSize; }
};

class TVarBytesField : public TBytesField {
  VP_CLASS(TVarBytesField, TBytesField)
 public:
  explicit TVarBytesField(TComponent* AOwner);
  // Two bytes more than Size, for the actual length: Size 10 takes 12 bytes. That is why the two
  // byte conversions below are overridden, as the inherited ones take the whole area for data.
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
  // The length has to be asked for here: a blob field's DataSize is the inherited 0, whatever its
  // contents.
  Integer BlobSize();
  bool Modified() const { return FModified; }
  // A bare flag: setting it neither writes nor discards any contents.
  void SetModified(bool AValue) { FModified = AValue; }
  bool Transliterate() const { return FTransliterate; }
  // Only stores the flag. BlobBytes gives the blob's own bytes whether it is set or not.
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

// Text and Variant access are overridden for wide contents, but the byte conversions are inherited
// from TBlobField.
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
  // The slot has the size of the Variant class itself, so it follows that class and is not a fixed
  // width as with the other kinds. Do not count on it as a storage format.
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
  // Size has no bearing on this kind's data size, so every number is accepted.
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
  // The cast is for callers that count with a signed Integer; with an empty list, a loop up to
  // Count() - 1 then ends at -1 and not at a huge unsigned number.
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  TField* Fields(Integer AIndex) const;
  void SetFields(Integer AIndex, TField* AValue);
  void Add(TField* AField);
  void Remove(TField* AField);
  void Clear();
  TField* FindField(const AnsiString& AFieldName) const;
  // For names that must exist: a missing one is raised through RaiseNotFound, which does not
  // return. Use FindField where a name may be absent.
  TField* FieldByName(const AnsiString& AFieldName) const;
  TField* FieldByNumber(Integer AFieldNo) const;
  void GetFieldNames(TStrings* AList) const;
  Integer IndexOf(TField* AField) const;
  void SetFieldIndex(TField* AField, Integer AValue);
  // Raised for a missing name: the dataset's or this list's "Field not found".
  [[noreturn]] void RaiseNotFound(const AnsiString& AFieldName) const;

 private:
  TDataSet* FDataSet;
  // The order here is the order of the fields, and a place in it is what a field's Index stands
  // for. Adding, removing or moving one field can shift the Index of others, so do not keep an
  // Index across such a change.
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
  // Pairs in a plain vector: the order of adding is kept, nothing in the type rules out a repeated
  // key or value, and finding an entry means walking the pairs. A large lookup dataset makes each
  // search longer.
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
  // A member added to this class must be copied here as well, or assigned constraints would lose
  // it.
  void Assign(TPersistent* ASource) override;
  AnsiString CustomConstraint;
  AnsiString ErrorMessage;
  bool FromDictionary = false;
  AnsiString ImportedConstraint;
};

class TCheckConstraints : public TCollection {
  VP_CLASS(TCheckConstraints, TCollection)
 public:
  // Giving the collection the class TCheckConstraint makes it create items of that class, and the
  // unchecked casts in Add and Items rest on this.
  explicit TCheckConstraints(TPersistent* AOwner)
      : TCollection(TCheckConstraint::StaticClass()), FOwner(AOwner) {}
  // The qualified call is needed: a plain Add() would call this method again without end. It only
  // narrows the result type, as does Items.
  TCheckConstraint* Add() { return static_cast<TCheckConstraint*>(TCollection::Add()); }
  TCheckConstraint* Items(Integer AIndex) const { return static_cast<TCheckConstraint*>(TCollection::Items(AIndex)); }

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  // A plain back pointer for GetOwner. The class declares no destructor that would free it, so the
  // owner must outlive the collection.
  TPersistent* FOwner;
};

// --- Helpers -------------------------------------------------------------------------------------

// The next name of a ";"-separated field list from APos (moved past it),
// trimmed; empty at the end.
AnsiString ExtractFieldName(const AnsiString& AFields, std::size_t& APos);
// The native record form of dates: day numbers and milliseconds.
struct TDateTimeRec {
  // Counting starts at 1 for 1 January of year 1, so 31 January of that year is 31 and the default
  // 0 lies before the first day.
  Integer Date = 0;  // days since 1 January of year 1, plus one
  // Runs from 0 at midnight to 86399999, the last millisecond of the day; 06:00 is 6 * 3600000 =
  // 21600000.
  Integer Time = 0;  // milliseconds of the day
};
// TDateTime counts days from 30 December 1899, which is day 693594 in the record form. The value
// 1.25, 06:00 on the following day, thus becomes Date 693595 and Time 21600000.
TDateTimeRec DateTimeToDateTimeRec(TDateTime AValue);
// The way back. The record form knows whole milliseconds only, so a finer fraction of a TDateTime
// does not survive the round trip; do not compare the result with the original for exact equality.
TDateTime DateTimeRecToDateTime(const TDateTimeRec& AValue);
