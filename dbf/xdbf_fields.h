// DBF field definitions: the table's own terms for a field (a one-letter
// native type, a size and a decimal count) beside the platform field type
// through which the dataset presents it, with the mappings between the two,
// the default sizes and the size limits of each native type.
#pragma once

#include <vector>

#include "platform/classes/classes.h"
#include "platform/dataset/dbtypes.h"
#include "platform/rtl/types.h"

// Level codes of a table (DbfVersion).
enum : Byte { xBaseIII = 2, xBaseIV = 3, xFoxPro = 5, xBaseVII = 6 };
// The dataset's TableLevel of a level code: 3, 4, 7 or 25 (FoxPro).
inline Integer DbfLevelNumber(Byte ACode) {
  switch (ACode) {
    case xBaseIII: return 3;
    case xBaseVII: return 7;
    case xFoxPro: return 25;
    default: return 4;
  }
}

class TDbfFieldDefs;

class TDbfFieldDef : public TCollectionItem {
  VP_CLASS(TDbfFieldDef, TCollectionItem)
 public:
  explicit TDbfFieldDef(TCollection* ACollection);
  // FieldName, FieldType, NativeFieldType, Size, Precision and Required.
  static void Publish(TPublisher& P);

  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& AValue) { FFieldName = AValue; }
  TFieldType FieldType() const { return FFieldType; }
  // Stores the type, picks the native type of the level (EDbfError "Cannot
  // create field ..." when it has none) and the default size.
  void SetFieldType(TFieldType AValue);
  char NativeFieldType() const { return FNativeFieldType; }
  // Upper-cases a letter, stores it, derives the field type and checks the
  // size and decimal count.
  void SetNativeFieldType(char AValue);
  Integer Size() const { return FSize; }
  void SetSize(Integer AValue);
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer AValue);
  bool Required() const { return FRequired; }
  void SetRequired(bool AValue) { FRequired = AValue; }
  Integer NullPosition() const { return FNullPosition; }
  void SetNullPosition(Integer AValue) { FNullPosition = AValue; }

  // Default, minimum and maximum value images (dBase VII properties): one
  // block of 3 x Size bytes; nil while no buffers are allocated.
  Byte* DefaultBuf() { return FBuffers.empty() ? nullptr : FBuffers.data(); }
  Byte* MinBuf() { return FBuffers.empty() ? nullptr : FBuffers.data() + FAllocSize; }
  Byte* MaxBuf() { return FBuffers.empty() ? nullptr : FBuffers.data() + 2 * FAllocSize; }
  Integer AllocSize() const { return FAllocSize; }
  void AllocBuffers();
  void FreeBuffers();
  bool HasDefault = false;
  bool HasMin = false;
  bool HasMax = false;

  // Position of the source field in the old table when restructuring, -1 for
  // a new field.
  Integer CopyFrom = -1;
  // Byte offset in the record (the deletion flag is offset 0).
  Integer Offset = 0;
  // Next auto-increment value (dBase VII).
  Integer AutoInc = 0;
  // The field is the "_DBASELOCK" field.
  bool IsLockField = false;

  // "M" and "G", and "B" except at FoxPro level (where it is a number).
  bool IsBlob() const;
  // The level code of the owning collection (dBase IV without one).
  Byte DbfVersion() const;

  // From another TDbfFieldDef: every property, the value buffers, and
  // CopyFrom := the source's position in its collection.
  void Assign(TPersistent* ASource) override;
  // From the values of a platform field definition: the native type follows
  // the field type, the size is checked (or the default taken when 0), and
  // the properties that only DBF files carry are cleared.
  void AssignFieldDefValues(const AnsiString& AName, TFieldType AType, Integer ASize,
                            Integer APrecision, bool ARequired);

  void FieldTypeToNative();
  void NativeToFieldType();
  void SetDefaultSize();
  void CheckSizePrecision();

 protected:
  AnsiString GetDisplayName() const override { return FFieldName; }

 private:
  AnsiString FFieldName;
  TFieldType FFieldType = ftUnknown;
  char FNativeFieldType = '\0';
  std::vector<Byte> FBuffers;
  Integer FSize = 0;
  Integer FPrecision = 0;
  Integer FAllocSize = 0;
  bool FRequired = false;
  Integer FNullPosition = -1;
};

class TDbfFieldDefs : public TOwnedCollection {
  VP_CLASS(TDbfFieldDefs, TOwnedCollection)
 public:
  explicit TDbfFieldDefs(TPersistent* AOwner = nullptr);

  TDbfFieldDef* AddFieldDef();
  // Adds a definition: name, then field type (native type and default
  // size), then the size when not 0, then Required.
  TDbfFieldDef* Add(const AnsiString& AName, TFieldType ADataType, Integer ASize = 0,
                    bool ARequired = false);
  TDbfFieldDef* Items(Integer AIndex) const;

  // The level code: 2 dBase III, 3 dBase IV, 5 FoxPro, 6 dBase VII.
  Byte DbfVersion = xBaseIV;
};
