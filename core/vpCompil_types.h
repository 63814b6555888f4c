// Name tables, types and identifiers: TIdentTable, TTypeTable, TVpType,
// TIdentObject (the base of every named script entity and every expression
// node) and the member declarations of host types.
#pragma once

#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/vpCompil_values.h"

// --- Name tables -------------------------------------------------------------------

namespace vp_detail {
// Index of a table's entries by name hash: the entries of one hash in
// insertion order, so that the earliest entry of a name is found first.
// A small table (most: a routine's parameters and locals) is searched
// through its hashes in order; a larger one through chains of the entries
// of each hash, found in an open-addressed table of hashes (no allocation
// per entry).
class TNameIndex {
 public:
  void Clear();
  // Registers the entry appended at index Count() with AHash.
  void Append(Cardinal AHash);
  // The first index with AHash for which AMatch(index) holds, or -1.
  template <class F>
  Integer Find(Cardinal AHash, F AMatch) const {
    if (FChains.empty()) {
      for (std::size_t i = 0; i < FHashes.size(); ++i)
        if (FHashes[i] == AHash && AMatch(static_cast<Integer>(i))) return static_cast<Integer>(i);
      return -1;
    }
    const TChain& chain = FChains[Slot(AHash)];
    for (Integer i = chain.First; i >= 0; i = FNext[i])
      if (AMatch(i)) return i;
    return -1;
  }

 private:
  struct TChain {
    Cardinal Hash = 0;
    // -1: a free place.
    Integer First = -1, Last = -1;
  };
  // Tables up to this size are searched in order.
  static constexpr std::size_t kScanned = 8;
  // The place of AHash's chain in FChains: its own or the free one where it
  // would go.
  std::size_t Slot(Cardinal AHash) const;
  void Chain(Integer AIndex);
  // Makes the chains again for a table of FChains.size() places.
  void Rebuild(std::size_t APlaces);

  std::vector<Cardinal> FHashes;
  // Once the table is larger than kScanned: the next entry of each entry's
  // hash (-1 for none), and the chains (a power of two of places, at most
  // half of them taken).
  std::vector<Integer> FNext;
  std::vector<TChain> FChains;
  std::size_t FTaken = 0;
};

// The lower-cased form and hash of a name (AHash, when not 0, is the hash):
// how every table compares names.
struct TNameKey {
  TNameKey(std::string_view AName, Cardinal AHash);
  AnsiString Key;
  Cardinal Hash;
};
}  // namespace vp_detail

// Identifiers by name; does not own them.  Within one table the earliest
// entry of a name wins.  Entries are indexed under the name they have when
// added.
//
// A table may be filled when first read: SetPendingFill names a procedure
// that adds the entries (a host type's members are read from their
// declarations only when a script first reaches a member), run once before
// the first read or addition.  SetMissHandler names one asked for a name the
// table does not hold, which may add its entry then (host routines are read
// from their declarations when a script first names them).
class TIdentTable : public TObject {
  VP_CLASS(TIdentTable, TObject)
 public:
  using TFillProc = void (*)(void* AData);
  using TMissProc = TIdentObject* (*)(void* AData, std::string_view AKey, Cardinal AHash);
  TIdentTable() = default;
  void Clear();
  Integer Add(TIdentObject* AIdent);
  Integer Count() const {
    Ready();
    return static_cast<Integer>(FItems.size());
  }
  // Raises EListError outside 0 .. Count - 1.
  TIdentObject* Items(Integer AIndex) const;
  const std::vector<TIdentObject*>& List() const {
    Ready();
    return FItems;
  }
  // AHash 0: computed from the name.
  TIdentObject* Find(std::string_view AName, Cardinal AHash) const;
  // AKey is already lower case and AHash its hash.
  TIdentObject* FindKey(std::string_view AKey, Cardinal AHash) const;
  // False when no entry has a name of hash AHash (the miss handler is not
  // asked).
  bool MayHold(Cardinal AHash) const {
    Ready();
    return FIndex.Find(AHash, [](Integer) { return true; }) >= 0;
  }
  // Indexes the entries again under their current names (after an entry
  // was named once it had been added).
  void Rehash();
  void SetPendingFill(TFillProc AFill, void* AData) {
    FFill = AFill;
    FFillData = AData;
  }
  bool FillPending() const { return FFill != nullptr; }
  void SetMissHandler(TMissProc AMiss, void* AData) {
    FMiss = AMiss;
    FMissData = AData;
  }

 private:
  // Runs the pending fill, once.
  void Ready() const {
    if (FFill) [[unlikely]] {
      TFillProc fill = FFill;
      FFill = nullptr;
      fill(FFillData);
    }
  }
  std::vector<TIdentObject*> FItems;
  vp_detail::TNameIndex FIndex;
  mutable TFillProc FFill = nullptr;
  mutable void* FFillData = nullptr;
  TMissProc FMiss = nullptr;
  void* FMissData = nullptr;
};

// Types by name; owns them.
class TTypeTable : public TObject {
  VP_CLASS(TTypeTable, TObject)
 public:
  explicit TTypeTable(TVpCompiler* ACompiler) : Compiler(ACompiler) {}
  void BeforeDestruction() override;

  TVpCompiler* const Compiler;
  // Frees the types, front to back, and empties the table.
  virtual void Clear();
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TVpType* Items(Integer AIndex) const;
  Integer Add(TVpType* AType);
  // Returns the existing type (after a message) when the name is taken,
  // except that two different event types of one name are both kept.
  TVpType* AddType(const AnsiString& AName, TmoBaseType ABaseType, TClass AHostClass,
                   TVpType* AParent, PTypeInfo ATypeInfo);
  TVpType* AddSimpleType(const AnsiString& AName, TmoBaseType ABaseType);
  // AHash 0: computed from the name.
  TVpType* Find(std::string_view AName, Cardinal AHash) const;
  TVpType* FindKey(std::string_view AKey, Cardinal AHash) const;

 private:
  std::vector<TVpType*> FItems;
  vp_detail::TNameIndex FIndex;
};

// --- Types -------------------------------------------------------------------------

class TVpType : public TObject {
  VP_CLASS(TVpType, TObject)
 public:
  explicit TVpType(TVpCompiler* ACompiler);
  void BeforeDestruction() override;

  Cardinal Hash = 0;
  TmoBaseType BaseType = btVariant;
  AnsiString Key;
  TVpCompiler* const Compiler;
  AnsiString Name;
  TVpType* Parent = nullptr;
  // The constant identifiers of an enumeration's values, in ordinal order.
  std::vector<TIdentObject*> EnumValues;
  Integer MinValue = 0;
  Integer MaxValue = 0;
  // Host class of a class type (for a script class, that of its nearest
  // host ancestor).
  TClass HostClass = nullptr;
  TIdentTable Members;
  AnsiString ModuleName;
  AnsiString UnitName;
  bool IsScriptClass = false;
  // The host's type information of an enumeration, set, event or interface
  // type (nil for classes: their host class gives theirs).
  PTypeInfo TypeInfo = nullptr;
  TClassImporter* Importer = nullptr;
  Integer RecordSize = 0;
  bool IsRecord = false;
  // Currency (and its Russian name): its values are kept exact, as 64-bit
  // integers scaled by 10 000 (varCurrency), never through a Double.
  bool IsCurrency = false;
  // TDateTime (and its Russian name): its values are dates (varDate).
  bool IsDateTime = false;
  // IsWideIntegerType's answer, once asked (-1 until then).
  mutable signed char WideInteger = -1;

  void SetName(std::string_view AName);
  // Persistent host classes are registered with the platform's class
  // registry (and unregistered when the type goes).
  void SetHostClass(TClass AClass);
  void AddMember(TIdentObject* AIdent) { Members.Add(AIdent); }
  // Searches the members of this type (or, with FromParent, of its parent)
  // and then of each ancestor; marks the member found as used.
  TIdentObject* FindMember(std::string_view AName, bool FromParent);
  // The same with the lower-cased name and its hash.
  TIdentObject* FindMemberKey(std::string_view AKey, Cardinal AHash, bool FromParent);
  // Host members, added by importers.
  void AddMethod(const AnsiString& MethodDecl, TCallHostMethod CallProc);
  void AddProperty(const AnsiString& AName, const AnsiString& ATypeName, TPropGetter AGetter,
                   TPropSetter ASetter);
  void AddIndexedProperty(const AnsiString& AName, const AnsiString& ATypeName,
                          const AnsiString& AIndexTypes, TCallHostMethod AGetter,
                          TCallHostMethod ASetter);

 private:
  bool FRegisteredClass = false;
};

// True for the integer types whose values need 64 bits (Int64, QWord,
// Cardinal, LongWord, DWord... and aliases of them); false for nil.
bool IsWideIntegerType(const TVpType* AType);
// The kind of Variant a value of the wide integer type AType becomes (an
// Int64 a varInt64, a QWord a varQWord, a Cardinal a varLongWord), also
// when the value fits in 32 bits; varInteger for another type.
TVarType WideIntegerVarType(const TVpType* AType);
// True for Currency and the types declared as it; false for nil.
inline bool IsCurrencyType(const TVpType* AType) {
  for (const TVpType* t = AType; t && t->BaseType == btFloat; t = t->Parent)
    if (t->IsCurrency) return true;
  return false;
}
// True for TDateTime, TDate and the types declared as them; false for nil.
// (On the platform a TDate given to a Variant is a Double; here it stays a
// date, as the dates scripts keep in TDate variables always have.)
inline bool IsDateTimeType(const TVpType* AType) {
  for (const TVpType* t = AType; t && t->BaseType == btFloat; t = t->Parent)
    if (t->IsDateTime) return true;
  return false;
}
// True for a record declared in a script (its values are copied field by
// field); false for nil.
inline bool IsScriptRecordType(const TVpType* AType) {
  return AType && AType->BaseType == btClass && AType->IsRecord;
}

// --- Identifiers -------------------------------------------------------------------

// Base of every named script entity and every expression node.
class TIdentObject : public TObject {
  VP_CLASS(TIdentObject, TObject)
 public:
  // While the compiler is compiling, the new object joins its IdentObjects.
  explicit TIdentObject(TVpCompiler* ACompiler);
  // A new object of this object's class (the "virtual constructor" that
  // copies of fields are made with).
  virtual TIdentObject* NewLike(TVpCompiler* ACompiler) const;

  virtual void SetValue(const Variant& AValue);
  // Gives an unassigned value the default of the type's base type.
  virtual void SetType(TVpType* AType);
  virtual void Evaluate(Variant& AResult);
  // The value without a copy when the object holds it as its own Value
  // (plain variables and constants of the value classes); otherwise it is
  // evaluated into ATemp.  The reference is read at once, before anything
  // else is evaluated.
  const Variant& Read(Variant& ATemp) {
    if (HoldsValue()) return Value;
    Evaluate(ATemp);
    return ATemp;
  }
  // The value when it is a 32-bit Integer: true, with AInt set, and no
  // Variant made (AResult may have served as scratch).  Otherwise false, and
  // AResult holds the value.  Arithmetic nodes compute integers this way
  // without Variants between them.
  virtual bool EvaluateInt(Integer& AInt, Variant& AResult);
  // EvaluateInt, reading an object that holds its value in place: when the
  // value is no 32-bit Integer, AValue points to it (Value itself, read at
  // once as with Read, or ATemp).
  [[gnu::always_inline]] bool ReadInt(Integer& AInt, const Variant*& AValue, Variant& ATemp) {
    if (HoldsValue()) {
      if (Value.VType() == varInteger) {
        AInt = static_cast<Integer>(Value.RawInt64());
        return true;
      }
      AValue = &Value;
      return false;
    }
    AValue = &ATemp;
    return EvaluateInt(AInt, ATemp);
  }
  // The value when it is a Double: true, with ADouble set (AResult may have
  // served as scratch).  Otherwise false, and AResult holds the value.
  // Float arithmetic computes this way without Variants between its nodes.
  virtual bool EvaluateDouble(double& ADouble, Variant& AResult);
  // EvaluateDouble, reading an object that holds its value in place: when
  // the value is no Double, AValue points to it (Value itself, read at once
  // as with Read, or ATemp).
  [[gnu::always_inline]] bool ReadDouble(double& ADouble, const Variant*& AValue, Variant& ATemp) {
    if (HoldsValue()) {
      if (Value.VType() == varDouble) {
        ADouble = Value.RawDouble();
        return true;
      }
      AValue = &Value;
      return false;
    }
    AValue = &ATemp;
    return EvaluateDouble(ADouble, ATemp);
  }
  // Evaluating the object reads its Value and nothing else.
  bool HoldsValue() { return Storage() != skNode; }
  // SetValue, with the plain variables' rules inline; a temporary value is
  // moved in.
  void Store(const Variant& AValue) { StoreValue(AValue); }
  void Store(Variant&& AValue) { StoreValue(std::move(AValue)); }
  // Store of a 32-bit integer.
  void StoreInteger(Integer AValue) {
    if (Storage() & kKeepsInteger)
      Value.SetInteger(AValue);
    else if (Storage() == skDouble)
      Value.SetDouble(AValue);
    else
      SetValue(AValue);
  }
  // Store of a Double.
  void StoreDouble(double AValue) {
    if (Storage() & kKeepsDouble)
      Value.SetDouble(AValue);
    else
      StoreDoubleOfAny(AValue);
  }
  // Store of AArg's value (an Integer without a Variant between); ATemp is
  // scratch.
  void StoreFrom(TIdentObject* AArg, Variant& ATemp) {
    const Variant* value;
    Integer n;
    if (AArg->ReadInt(n, value, ATemp))
      StoreInteger(n);
    else if (value == &ATemp)
      Store(std::move(ATemp));
    else
      Store(*value);
  }
  // The value as a Boolean (conditions); comparisons and logical nodes
  // answer without making a Variant.
  virtual bool EvaluateBoolean() {
    Variant v;
    Evaluate(v);
    return v.AsBoolean();
  }
  // The value as a set: evaluates and reads the set storage the address
  // designates (set nodes give their own storage directly).
  virtual const TVpSetStorage& EvaluateSet();
  // The Variant that holds the node's value when that value is an array
  // kept in place (a field of an object or record), to write one element
  // without copying the array; nil otherwise.  Evaluates what leads to it.
  virtual Variant* ArrayStorage() { return nullptr; }
  // The Variant that holds the node's value when that value is a UTF-8
  // text kept in place (a field of an object or record, an element of an
  // array) and nothing else shares that place, to append to it without
  // copying the text; nil otherwise.  Evaluates what leads to it.
  virtual Variant* TextStorage() { return nullptr; }
  // Copies key, owner, type and hash (not name and value).
  virtual void Assign(TIdentObject* ASource);
  virtual void SetOwnerProc(TVpCustomProc* AProc);
  // Restores the initial value when there is one (constants excepted).
  virtual void Reset();
  // A snapshot of the value, and the value put back from it: a call of a
  // routine that is already running keeps its locals' values this way.
  // Objects whose value is the address of their own storage (sets, records)
  // copy the storage.
  virtual void SaveValue(Variant& ASaved) { Evaluate(ASaved); }
  virtual void RestoreValue(const Variant& ASaved) { SetValue(ASaved); }
  // An argument for this parameter, read before the call's frame begins.
  // Sets and host records are passed as the address of their storage, which
  // a later argument may overwrite (two results of one function): they keep
  // a snapshot of the bytes instead, which SetValue takes as RestoreValue.
  virtual void KeepArgument(Variant& AValue) {}
  void SetName(std::string_view AName);

  // (The flags first: they fill the room the base object leaves.)
  bool HasInitialValue = false;
  bool Used = false;
  bool ReadOnly = false;
  bool ByRef = false;
  // An out parameter of a script routine whose value starts empty at each
  // call (a String, a Variant), whatever the caller's variable holds.
  bool StartsEmpty = false;
  // An out record parameter of a script routine: its String and Variant
  // fields (in records and arrays among its fields too) start empty at each
  // call, its other fields keep the caller's values.
  bool EmptiesFields = false;
  bool IsLiteral = false;
  // A TAdresExpression: a parameter of a pointer type receives an address.
  bool IsAddress = false;

 private:
  // How the object keeps its value, by its class: a plain variable keeps
  // what it is given; an Integer, String, float (a Double) or TDateTime (a
  // date) variable converts other values in SetValue; any other object is a
  // node (its value is computed).
  // (Bit 0 marks the kinds that keep a 32-bit Integer as it is, bit 1 those
  // that keep a Double: each store tests one bit.)
  enum TStorage : signed char { skNode = 0, skInteger = 1, skDouble = 2, skPlain = 3, skString = 4, skDate = 8 };
  static constexpr signed char kKeepsInteger = 1, kKeepsDouble = 2;
  // Set by the mark of each class (VP_IDENT_CLASS), the most derived last;
  // a node until then, which is always safe (its value is computed).
  TStorage FStorage = skNode;

 protected:
  // An empty member of every identifier class: its initialiser runs after
  // the class's bases are made, so that the object's storage is that of its
  // own class.
  template <class Self>
  struct TStorageMark {
    explicit TStorageMark(TIdentObject* AObject) { AObject->FStorage = StorageOf<Self>(); }
  };
  template <class Self>
  static constexpr TStorage StorageOf();
  [[no_unique_address]] TStorageMark<TIdentObject> FStorageMark{this};

 public:
  TVpCompiler* Compiler;
  TVpCustomProc* OwnerProc = nullptr;
  TName Key;
  TName Name;
  Cardinal Hash = 0;
  Integer Kind = ikNode;
  TName UnitName;
  Integer DeclColumn = 0;
  Integer DeclRow = 0;
  TVpType* ValueType = nullptr;
  Variant Value;
  Variant InitialValue;
  Integer NodeIndex = -1;
  Integer Visibility = visPublic;
  TVpType* OwnerType = nullptr;

  TmoBaseType BaseType() const { return ValueType ? ValueType->BaseType : btVariant; }

 private:
  TStorage Storage() const {
#ifndef NDEBUG
    if (FStorage != StorageOfClass()) std::abort();
#endif
    return FStorage;
  }
  template <class V>
  void StoreValue(V&& AValue) {
    // (Tested in the order of how common the kinds are.)
    const TStorage storage = Storage();
    bool kept;
    if (storage == skPlain)
      kept = true;
    else if (storage == skString)
      kept = AValue.IsAnsiString();
    else if (storage == skInteger)
      // An Integer variable keeps an Integer, or an Int64 that does not fit
      // in 32 bits.
      kept = AValue.VType() == varInteger ||
             (AValue.VType() == varInt64 && static_cast<Integer>(AValue.RawInt64()) != AValue.RawInt64());
    else if (storage == skDouble)
      kept = AValue.VType() == varDouble;
    else
      kept = storage == skDate && AValue.VType() == varDate;
    if (kept)
      Value = std::forward<V>(AValue);
    else
      SetValue(AValue);
  }
  TStorage StorageOfClass() const;
  // StoreDouble past the kinds that keep a Double (out of line: the common
  // store stays a test and a write).
  void StoreDoubleOfAny(double AValue);
};

class TIntegerObject;
class TStringObject;
class TFloatObject;
class TDateObject;

// Plain variables keep what they are given; Integer, String, float and
// TDateTime variables convert in SetValue; every other class computes its
// value.
template <class Self>
constexpr TIdentObject::TStorage TIdentObject::StorageOf() {
  if constexpr (std::is_same_v<Self, TIdentObject>) return skPlain;
  if constexpr (std::is_same_v<Self, TIntegerObject>) return skInteger;
  if constexpr (std::is_same_v<Self, TStringObject>) return skString;
  if constexpr (std::is_same_v<Self, TFloatObject>) return skDouble;
  if constexpr (std::is_same_v<Self, TDateObject>) return skDate;
  return skNode;
}

#define VP_IDENT_CLASS(Self, Parent)                                                            \
  VP_CLASS(Self, Parent)                                                                        \
 private:                                                                                       \
  [[no_unique_address]] TIdentObject::TStorageMark<Self> FStorageMark_##Self{this};             \
                                                                                                \
 public:                                                                                        \
  TIdentObject* NewLike(TVpCompiler* ACompiler) const override { return new Self(ACompiler); }

// Member declarations of host types (the nodes of the designator act on them).
class TClassPublicProp : public TIdentObject {
  VP_IDENT_CLASS(TClassPublicProp, TIdentObject)
 public:
  explicit TClassPublicProp(TVpCompiler* ACompiler);
  void Assign(TIdentObject* ASource) override;
  TPropGetter Getter;
  TPropSetter Setter;
  // The accessors use no instance (they get nil); the property may follow
  // its class's name.
  bool NoInstance = false;
};

class TClassPublishedProp : public TIdentObject {
  VP_IDENT_CLASS(TClassPublishedProp, TIdentObject)
 public:
  explicit TClassPublishedProp(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Assign(TIdentObject* ASource) override;
  const TPropInfo* PropInfo = nullptr;
};

class TClassIndexedProp : public TIdentObject {
  VP_IDENT_CLASS(TClassIndexedProp, TIdentObject)
 public:
  explicit TClassIndexedProp(TVpCompiler* ACompiler);
  void Assign(TIdentObject* ASource) override;
  TCallHostMethod Getter;
  TCallHostMethod Setter;
  std::vector<TVpType*> IndexTypes;
};

class TScriptProp : public TIdentObject {
  VP_IDENT_CLASS(TScriptProp, TIdentObject)
 public:
  explicit TScriptProp(TVpCompiler* ACompiler);
  TIdentObject* ReadAccessor = nullptr;
  TIdentObject* WriteAccessor = nullptr;
};

using vp_detail::TNameKey;
