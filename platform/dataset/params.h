// Parameters of statements and procedures: TParam and TParams.
#pragma once

#include "platform/dataset/dataset.h"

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
