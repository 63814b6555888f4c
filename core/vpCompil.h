// The compiler of the script language and the object tree it builds.
//
// A compilation turns the main program and the units it uses into a tree of
// objects that evaluate and execute themselves: every named thing a script
// mentions and every expression node is a TIdentObject, every type a TVpType,
// every routine, unit and the main program a TVpCustomProc that owns its
// statement block (TVpCode).  TVpCompiler is the component through which the
// host enters: it runs the import phases that give scripts their host types,
// constants, variables, objects and routines, compiles the sources the host
// hands over, runs the result and reports every message through its events.
//
// Values.  Every script value is a Variant.  An object travels as its address
// in a 64-bit integer (0 is nil).  A set is the address of a TVpSetStorage (32
// bytes, element e is bit e mod 8 of byte e div 8), a host record the address
// of a TVpRecordBuffer; both are live-registry objects, and every reader goes
// through SetStorageFromAddress / RecordBufferFromAddress, which raise for an
// address that is no live storage of the right kind and size.  Addresses of
// identifier objects and procedures are read back with ObjectFromAddress.
// So a forged number in a script raises an exception; it never crashes.
//
// Ownership.  Identifier objects made while a compilation runs belong to
// TVpCompiler::IdentObjects and are freed by Clear; tables only refer to
// them.  Types belong to the type table they were added to (the compiler's
// global one or a routine's local one).
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/vpCompilmsg.h"
#include "core/vpUtils.h"
#include "core/vpi_mettyps.h"
#include "core/vplex.h"
#include "platform/classes/classes.h"
#include "platform/rtl/addresstable.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/variants.h"

class TVpCompiler;
class TVpType;
class TIdentObject;
class TIdentTable;
class TVpCustomProc;
class TMoProc;
class TUnitProc;
class TExternalMethod;
class TClassImporter;
class TVpClassData;
class TVpCode;
class TForm;
class TFrame;
class TDataModule;
namespace vp_detail {
class TFieldLayout;
}

using PTypeInfo = const TTypeInfo*;
// Class references of importers and event adapters.
using TClassImpoerterClass = TClass;
using TVpEventHandlerClass = TClass;

VP_ENUM_TYPE(TMoLanguage, slPPlus, slPascal)
VP_ENUM_TYPE(TvpAnsiFunction, af1250, af1251, af1252, af1253, af1254, af1255, af1256, af1257, af1258)
VP_ENUM_TYPE(TvpDOSFunction, df437, df850, df852, df866, df874)

// Identifier kinds (TIdentObject::Kind).
enum : Integer {
  ikConst = 2,           // constant, and every literal
  ikVariable = 3,        // variable, local, temporary, host variable
  ikParam = 4,           // parameter, and the Self and Result identifiers
  ikProc = 5,            // procedure, function, method, procedural variable
  ikNode = 7,            // expression node, or no declared role
  ikField = 8,           // field of a script class or record
  ikComponent = 9,       // component field of a form, frame or data module
  ikHostProp = 10,       // host property
  ikScriptProp = 11,     // property declared in a script class
};

// Member visibility (TIdentObject::Visibility); 0 counts as public.
enum : Integer { visDefault = 0, visPrivate = 1, visProtected = 2, visPublic = 3 };

// --- Accessor and registration shapes ------------------------------------------

// Host property accessors, methods of the importer.  For a host record's
// field, Instance is the record's TVpRecordBuffer.
using TPropGetter = TMethodPtr<Variant(TObject* Instance)>;
using TPropSetter = TMethodPtr<void(TObject* Instance, const Variant& Value)>;
// Accessors of a host variable (TVpCompiler::AddSysVar).
using TSysVarGetter = TMethodPtr<Variant()>;
using TSysVarSetter = TMethodPtr<void(const Variant& Value)>;

using TAddSimpleTypeProc = TMethodPtr<TVpType*(const AnsiString& AName, TmoBaseType ABaseType)>;
using TAddTypeProc = TMethodPtr<TVpType*(PTypeInfo ATypeInfo, const AnsiString& WithName)>;
using TAddClassProc = TMethodPtr<TVpType*(TClass AClass, const AnsiString& AltClassName)>;
using TAddRecordProc = TMethodPtr<TVpType*(const AnsiString& AName, Integer ASize)>;
using TAddConstProc =
    TMethodPtr<void(const AnsiString& ConstName, const AnsiString& ATypeName, const Variant& AValue)>;
using TAddVarProc = TMethodPtr<void(const AnsiString& AName, const AnsiString& ATypeName)>;
using TAddEventHandlerProc =
    TMethodPtr<void(PTypeInfo ATypeInfo, TVpEventHandlerClass AHandlerClass)>;
using TAddObjectProc = TMethodPtr<void(const AnsiString& ObjName, TObject* AObject)>;
using TAddImporterProc = TMethodPtr<void(TClassImpoerterClass AClass)>;

// Events of the compiler.
using TOnExecuteInstruction =
    TMethodPtr<void(const AnsiString& UnitName, LongInt ACol, LongInt ARow)>;
using TVpOnMessage = TMethodPtr<void(const AnsiString& AMessage)>;
using TOnAfterCallProc = TMethodPtr<void(TVpCustomProc* Proc)>;
using TOnAddSimpleType = TMethodPtr<void(TAddSimpleTypeProc AddSimpleType)>;
using TOnAddTypeInfo = TMethodPtr<void(TAddTypeProc AddType)>;
using TOnAddClass = TMethodPtr<void(TAddClassProc AddClass)>;
using TOnAddTypeProp = TMethodPtr<void(TVpType* AType)>;
using TOnAddConst = TMethodPtr<void(TAddConstProc AddConst)>;
using TOnAddObject = TMethodPtr<void(TAddObjectProc AddObject)>;
using TOnGetUnitSource = TMethodPtr<AnsiString(const AnsiString& UnitName)>;
using TVpOnError = TMethodPtr<void(TVpCompilerMessage* AMessage)>;
using TOnCreateDataModule = TMethodPtr<TDataModule*(TComponent* AOwner, TVpType* AType)>;
using TOnCreateForm = TMethodPtr<TForm*(TComponent* AOwner, TVpType* AType)>;
using TOnCreateFrame = TMethodPtr<TFrame*(TComponent* AOwner, TVpType* AType)>;
using TOnAddClassImporter = TMethodPtr<void(TAddImporterProc AddImporter)>;

// --- Checked storage behind set and record addresses ----------------------------

// The 32 bytes of a set.  Element e (0 .. 255) is bit e mod 8 of byte e div 8.
class TVpSetStorage : public TObject {
  VP_CLASS(TVpSetStorage, TObject)
 public:
  static constexpr Integer Size = 32;
  TVpSetStorage() = default;
  Byte Bits[Size] = {};

  bool Has(Integer AElement) const { return (Bits[AElement >> 3] >> (AElement & 7)) & 1; }
  void Include(Integer AElement) { Bits[AElement >> 3] |= Byte(1u << (AElement & 7)); }
  void Clear();
  Int64 Address() const { return ObjectToAddress(this); }
};

// The memory of a host record, zero-initialised.
class TVpRecordBuffer : public TObject {
  VP_CLASS(TVpRecordBuffer, TObject)
 public:
  explicit TVpRecordBuffer(Integer ASize = 0);
  std::vector<Byte> Data;
  Integer Size() const { return static_cast<Integer>(Data.size()); }
  Int64 Address() const { return ObjectToAddress(this); }
};

// The set storage at a script-held address.  Raises EAccessViolation for nil
// or an address that is no live object, EInvalidCast for another object.
TVpSetStorage* SetStorageFromAddress(Int64 AAddress);
// The record buffer at a script-held address, which must hold exactly ASize
// bytes (ASize < 0: any size).  Raises as above, and EInvalidCast for a buffer
// of another size.
TVpRecordBuffer* RecordBufferFromAddress(Int64 AAddress, Integer ASize);

namespace vp_detail {
// The values that calls of running routines put aside: a stack of slots that
// only grows, so that no call allocates once it has grown.  The slots above
// Top are Empty (a restore moves each value out).
class TSavedValues {
 public:
  std::size_t Top = 0;
  // The slot at AIndex, with room for slots up to AIndex + ACount - 1.
  Variant* Room(std::size_t AIndex, std::size_t ACount) {
    if (FSlots.size() < AIndex + ACount) FSlots.resize(std::max(AIndex + ACount, 2 * FSlots.size()));
    return At(AIndex);
  }
  // A slot that exists.
  Variant* At(std::size_t AIndex) { return FSlots.data() + AIndex; }

 private:
  std::vector<Variant> FSlots;
};

// The locals of a routine around one call of it.  When the routine is
// already running, the values of all its locals are saved first (on the
// compiler's SavedLocals stack); then the locals with an initial value are
// reset.  The saved values are put back by End, or when the frame goes,
// whether the call returned or raised.
class TCallFrame {
 public:
  explicit TCallFrame(TVpCustomProc* AProc);
  ~TCallFrame() { End(); }
  TCallFrame(const TCallFrame&) = delete;
  TCallFrame& operator=(const TCallFrame&) = delete;
  // Puts the saved values back now (once).
  void End() {
    if (FSaved == 0) return;
    Restore();
    FSaved = 0;
  }

 private:
  void Save();
  void Restore();
  // The general cases of Save and Restore (locals other than plain
  // variables, or a compilation still running).
  void SaveAll();
  void RestoreAll();
  TVpCustomProc* FProc;
  std::size_t FBase = 0;
  // 0: nothing saved; 1: the plain locals only; 2: the gathered lists; 3:
  // every local in turn (while the compilation runs).
  Byte FSaved = 0;
};

// The argument values of one call: every argument is evaluated before
// anything of the callee is saved, reset or written.  A few are kept in the
// object itself (on the C++ stack of the call), more on the compiler's
// SavedLocals stack; they go when the call ends.
class TStagedValues {
 public:
  TStagedValues(TSavedValues& AStack, std::size_t ACount)
      : FStack(AStack), FBase(AStack.Top), FInline(ACount <= kInline) {}
  ~TStagedValues() {
    if (FInline) {
      for (std::size_t i = 0; i < FCount; ++i) Items()[i].~Variant();
    } else {
      for (std::size_t i = FBase; i < FStack.Top; ++i) FStack.At(i)->Clear();
      FStack.Top = FBase;
    }
  }
  TStagedValues(const TStagedValues&) = delete;
  TStagedValues& operator=(const TStagedValues&) = delete;
  // The next value (on the stack above whatever a call running while it
  // was evaluated put aside).
  void Push(Variant&& AValue) {
    if (FInline) {
      new (Items() + FCount++) Variant(std::move(AValue));
    } else {
      *FStack.Room(FStack.Top, 1) = std::move(AValue);
      ++FStack.Top;
    }
  }
  // Value AIndex (valid until the next Push or call).
  Variant& operator[](std::size_t AIndex) { return FInline ? Items()[AIndex] : *FStack.At(FBase + AIndex); }

 private:
  static constexpr std::size_t kInline = 4;
  Variant* Items() { return reinterpret_cast<Variant*>(FRoom); }
  TSavedValues& FStack;
  std::size_t FBase;
  std::size_t FCount = 0;
  bool FInline;
  alignas(Variant) unsigned char FRoom[kInline * sizeof(Variant)];
};

// True when AClass is the host class named AName or descends from it (for
// the platform classes the core knows by name only: forms, frames, data
// modules).
bool ClassDescendsFrom(TClass AClass, std::string_view AName);

// ObjectFromAddress with a small cache of addresses found live: an entry
// holds while no object has left the registry since it was checked (the
// class is checked at every use).
TObject* CheckedObject(Int64 AAddress, TClass AExpected = nullptr);

// Raises EStackOverflow when the current thread's stack is nearly used up.
// The recursive parts of the compiler and of the object tree call it, so
// that neither deep nesting in a source nor runaway script recursion can
// overflow the stack.
void CheckStackSpace();
}  // namespace vp_detail

// --- Name tables -------------------------------------------------------------------

namespace vp_detail {
// Index of a table's entries by name hash: the entries of one hash in
// insertion order, so that the earliest entry of a name is found first.
class TNameIndex {
 public:
  void Clear();
  // Registers the entry appended at index Count() with AHash.
  void Append(Cardinal AHash);
  // The first index with AHash for which AMatch(index) holds, or -1.
  template <class F>
  Integer Find(Cardinal AHash, F AMatch) const {
    auto it = FChains.find(AHash);
    if (it == FChains.end()) return -1;
    for (Integer i = it->second.First; i >= 0; i = FNext[i])
      if (AMatch(i)) return i;
    return -1;
  }

 private:
  struct TChain {
    Integer First, Last;
  };
  std::unordered_map<Cardinal, TChain> FChains;
  std::vector<Integer> FNext;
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
class TIdentTable : public TObject {
  VP_CLASS(TIdentTable, TObject)
 public:
  TIdentTable() = default;
  void Clear();
  Integer Add(TIdentObject* AIdent);
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Raises EListError outside 0 .. Count - 1.
  TIdentObject* Items(Integer AIndex) const;
  const std::vector<TIdentObject*>& List() const { return FItems; }
  // AHash 0: computed from the name.
  TIdentObject* Find(std::string_view AName, Cardinal AHash) const;
  // AKey is already lower case and AHash its hash.
  TIdentObject* FindKey(std::string_view AKey, Cardinal AHash) const;
  // Indexes the entries again under their current names (after an entry
  // was named once it had been added).
  void Rehash();

 private:
  std::vector<TIdentObject*> FItems;
  vp_detail::TNameIndex FIndex;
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
  PTypeInfo TypeInfo = nullptr;
  TClassImporter* Importer = nullptr;
  Integer RecordSize = 0;
  bool IsRecord = false;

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
  // Evaluating the object reads its Value and nothing else.
  bool HoldsValue() { return Storage() != skNode; }
  // SetValue, with the plain variables' rules inline; a temporary value is
  // moved in.
  void Store(const Variant& AValue) { StoreValue(AValue); }
  void Store(Variant&& AValue) { StoreValue(std::move(AValue)); }
  // Store of a 32-bit integer.
  void StoreInteger(Integer AValue) {
    if (Storage() == skPlain || Storage() == skInteger)
      Value.SetInteger(AValue);
    else
      SetValue(AValue);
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
  void SetName(std::string_view AName);

  // (The flags first: they fill the room the base object leaves.)
  bool HasInitialValue = false;
  bool Used = false;
  bool ReadOnly = false;
  bool ByRef = false;
  bool IsLiteral = false;
  // A TAdresExpression: a parameter of a pointer type receives an address.
  bool IsAddress = false;

 private:
  // How the object keeps its value, by its class: a plain variable keeps
  // what it is given, an Integer or String variable converts other values
  // in SetValue; any other object is a node (its value is computed).
  enum TStorage : signed char { skUnknown = -1, skNode, skPlain, skInteger, skString };
  TStorage FStorage = skUnknown;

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
  TStorage Storage() {
    if (FStorage == skUnknown) FStorage = StorageOfClass();
    return FStorage;
  }
  template <class V>
  void StoreValue(V&& AValue) {
    switch (Storage()) {
      case skPlain:
        Value = std::forward<V>(AValue);
        return;
      case skInteger:
        // An Integer variable keeps an Integer, or an Int64 that does not fit
        // in 32 bits.
        if (AValue.VType() != varInteger &&
            (AValue.VType() != varInt64 || static_cast<Integer>(AValue.RawInt64()) == AValue.RawInt64()))
          break;
        Value = std::forward<V>(AValue);
        return;
      case skString:
        if (!AValue.IsAnsiString()) break;
        Value = std::forward<V>(AValue);
        return;
      default:
        break;
    }
    SetValue(AValue);
  }
  TStorage StorageOfClass() const;
};

#define VP_IDENT_CLASS(Self, Parent) \
  VP_CLASS(Self, Parent)             \
 public:                             \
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

// --- Value objects -------------------------------------------------------------------

// Integer variable: stores a 32-bit integer when the value fits, else 64-bit.
class TIntegerObject : public TIdentObject {
  VP_IDENT_CLASS(TIntegerObject, TIdentObject)
 public:
  explicit TIntegerObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  // The value such a variable keeps for AValue.
  static Variant Converted(const Variant& AValue);
};

class TStringObject : public TIdentObject {
  VP_IDENT_CLASS(TStringObject, TIdentObject)
 public:
  explicit TStringObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  static Variant Converted(const Variant& AValue);
};

// Host variable read and written through accessors.
class TSysVarObject : public TIdentObject {
  VP_IDENT_CLASS(TSysVarObject, TIdentObject)
 public:
  explicit TSysVarObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  void Evaluate(Variant& AResult) override;
  TSysVarGetter Getter;
  TSysVarSetter Setter;
};

// Enumeration variable: refuses values outside the type's range.
class TEnumObject : public TIdentObject {
  VP_IDENT_CLASS(TEnumObject, TIdentObject)
 public:
  explicit TEnumObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
};

class TArrayObject : public TIdentObject {
  VP_IDENT_CLASS(TArrayObject, TIdentObject)
 public:
  explicit TArrayObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  void Assign(TIdentObject* ASource) override;
  TVpType* ElementType = nullptr;
  Integer DimCount = 0;
  bool IsOpen = false;
};

// A bracketed value list written as an argument: evaluates to a Variant
// array with bounds 0 .. N whose last element is Empty.
class TArrayValueObject : public TArrayObject {
  VP_IDENT_CLASS(TArrayValueObject, TArrayObject)
 public:
  explicit TArrayValueObject(TVpCompiler* ACompiler);
  void Evaluate(Variant& AResult) override;
  std::vector<TIdentObject*> Items;
};

// Set variable (and set constant): owns its 32 bytes; evaluates to their
// address, and assigning an address copies the bytes.
class TSetObject : public TIdentObject {
  VP_IDENT_CLASS(TSetObject, TIdentObject)
 public:
  explicit TSetObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  void Evaluate(Variant& AResult) override;
  const TVpSetStorage& EvaluateSet() override { return Storage; }
  void Assign(TIdentObject* ASource) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  TVpSetStorage Storage;
  TVpType* ElementType = nullptr;
  Integer LowBound = 0;
  Integer HighBound = 255;
};

// A set constructor.  Its constant elements are folded into the storage at
// compile time; the others are evaluated at every run, so the value is built
// afresh each time the node is evaluated.
class TSetConstructor : public TSetObject {
  VP_IDENT_CLASS(TSetConstructor, TSetObject)
 public:
  explicit TSetConstructor(TVpCompiler* ACompiler) : TSetObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  const TVpSetStorage& EvaluateSet() override;
  struct TRange {
    TIdentObject* Low;
    TIdentObject* High;  // nil for a single element
  };
  // The elements that are not constants, evaluated at run time.
  std::vector<TRange> Dynamic;
  // The constant part, folded while compiling.
  TVpSetStorage Folded;
};

// Host record: owns a zero-initialised buffer of the type's record size.
class TRecObject : public TIdentObject {
  VP_IDENT_CLASS(TRecObject, TIdentObject)
 public:
  explicit TRecObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void BeforeDestruction() override;
  void SetType(TVpType* AType) override;
  void SetValue(const Variant& AValue) override;
  void Evaluate(Variant& AResult) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  TVpRecordBuffer* Buffer = nullptr;
  Integer BufferSize = 0;
};

// Record declared in a script: its fields live in a TVpClassData bound to a
// bare object; assignment copies field by field.
class TScriptRecord : public TIdentObject {
  VP_IDENT_CLASS(TScriptRecord, TIdentObject)
 public:
  explicit TScriptRecord(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void BeforeDestruction() override;
  void SetType(TVpType* AType) override;
  void SetValue(const Variant& AValue) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  TObject* Instance = nullptr;
  TVpClassData* Data = nullptr;
};

// One field of a host record, as an expression node: the record's buffer is
// the value of Target.
class TRecFieldObject : public TIdentObject {
  VP_IDENT_CLASS(TRecFieldObject, TIdentObject)
 public:
  explicit TRecFieldObject(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void SetValue(const Variant& AValue) override;
  void Evaluate(Variant& AResult) override;
  TIdentObject* Target = nullptr;
  TPropSetter Setter;
  TPropGetter Getter;

 private:
  TVpRecordBuffer* Record();
};

// --- Expression nodes ------------------------------------------------------------------

// One operand.  As a node of its own it is the as-cast: it returns its
// operand (dereferencing an address node) and passes writes on.
class TSimpleExpression : public TIdentObject {
  VP_IDENT_CLASS(TSimpleExpression, TIdentObject)
 public:
  explicit TSimpleExpression(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  // For the member nodes: the object whose member this node is, the
  // operand's value checked as a live object of the operand type's host
  // class.  nil raises, naming the member.
  TObject* MemberObject();
  // The same for the operand's value AAddress, evaluated already.
  TObject* MemberObject(Int64 AAddress);
  TIdentObject* Operand = nullptr;
};

#define VP_UNARY_NODE(Self)                                                      \
  class Self : public TSimpleExpression {                                        \
    VP_IDENT_CLASS(Self, TSimpleExpression)                                      \
   public:                                                                       \
    explicit Self(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}      \
    void Evaluate(Variant& AResult) override;                                    \
    void SetValue(const Variant& AValue) override { TIdentObject::SetValue(AValue); } \
  };
VP_UNARY_NODE(TBoolNotExpression)
VP_UNARY_NODE(TBitwiseNotExpression)
#undef VP_UNARY_NODE

class TAdaptiveMinusExpression : public TSimpleExpression {
  VP_IDENT_CLASS(TAdaptiveMinusExpression, TSimpleExpression)
 public:
  explicit TAdaptiveMinusExpression(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  void SetValue(const Variant& AValue) override { TIdentObject::SetValue(AValue); }
};

// Two operands.  As a node of its own it is an assignment (the for loop's
// start): Right's value goes to Left, and the result is Left's new value.
class TExpression : public TIdentObject {
  VP_IDENT_CLASS(TExpression, TIdentObject)
 public:
  explicit TExpression(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  TIdentObject* Left = nullptr;
  TIdentObject* Right = nullptr;
};

#define VP_BINARY_NODE(Self)                                               \
  class Self : public TExpression {                                        \
    VP_IDENT_CLASS(Self, TExpression)                                      \
   public:                                                                 \
    explicit Self(TVpCompiler* ACompiler) : TExpression(ACompiler) {}      \
    void Evaluate(Variant& AResult) override;                              \
  };
// Arithmetic nodes compute in EvaluateInt.
#define VP_ARITHMETIC_NODE(Self)                                           \
  class Self : public TExpression {                                        \
    VP_IDENT_CLASS(Self, TExpression)                                      \
   public:                                                                 \
    explicit Self(TVpCompiler* ACompiler) : TExpression(ACompiler) {}      \
    void Evaluate(Variant& AResult) override;                              \
    bool EvaluateInt(Integer& AInt, Variant& AResult) override;            \
  };
// Nodes whose value is a Boolean compute it in EvaluateBoolean.
#define VP_BOOLEAN_NODE(Self)                                                  \
  class Self : public TExpression {                                            \
    VP_IDENT_CLASS(Self, TExpression)                                          \
   public:                                                                     \
    explicit Self(TVpCompiler* ACompiler) : TExpression(ACompiler) {}          \
    void Evaluate(Variant& AResult) override { AResult.SetBoolean(EvaluateBoolean()); }  \
    bool EvaluateBoolean() override;                                           \
  };
VP_ARITHMETIC_NODE(TAddExpression)
VP_ARITHMETIC_NODE(TSubExpression)
VP_ARITHMETIC_NODE(TMulExpression)
VP_BINARY_NODE(TDivExpression)
VP_ARITHMETIC_NODE(TDivIExpression)
VP_ARITHMETIC_NODE(TModExpression)
VP_BOOLEAN_NODE(TEqualExpression)
VP_BOOLEAN_NODE(TNotEqualExpression)
VP_BOOLEAN_NODE(TLessExpression)
VP_BOOLEAN_NODE(TGreatExpression)
VP_BOOLEAN_NODE(TLessEqualExpression)
VP_BOOLEAN_NODE(TGreatEqualExpression)
VP_BOOLEAN_NODE(TLogicAndExpression)
VP_BOOLEAN_NODE(TLogicOrExpression)
VP_BOOLEAN_NODE(TLogicXorExpression)
VP_BINARY_NODE(TBitwiseAndExpression)
VP_BINARY_NODE(TBitwiseOrExpression)
VP_BINARY_NODE(TBitwiseXorExpression)
VP_BINARY_NODE(TShlExpression)
VP_BINARY_NODE(TShrExpression)
VP_BINARY_NODE(TSetEqualExpression)
VP_BINARY_NODE(TSetNotEqualExpression)
VP_BINARY_NODE(TSetLessEqualExpression)
VP_BINARY_NODE(TSetGreatEqualExpression)
VP_BINARY_NODE(TInExpression)
VP_BINARY_NODE(TIsExpression)
#undef VP_BINARY_NODE
#undef VP_ARITHMETIC_NODE
#undef VP_BOOLEAN_NODE

// Set union, difference and intersection: the result lives in the node's own
// storage until the node is evaluated again.
class TSetAddExpression : public TExpression {
  VP_IDENT_CLASS(TSetAddExpression, TExpression)
 public:
  explicit TSetAddExpression(TVpCompiler* ACompiler) : TExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override { AResult = EvaluateSet().Address(); }
  const TVpSetStorage& EvaluateSet() override;
  TVpSetStorage Bits;

 protected:
  // Right first, then Left; then combines each byte pair into Bits.
  template <class F>
  const TVpSetStorage& Combine(F AOp);
};
class TSetSubExpression : public TSetAddExpression {
  VP_IDENT_CLASS(TSetSubExpression, TSetAddExpression)
 public:
  explicit TSetSubExpression(TVpCompiler* ACompiler) : TSetAddExpression(ACompiler) {}
  const TVpSetStorage& EvaluateSet() override;
};
class TSetMulExpression : public TSetAddExpression {
  VP_IDENT_CLASS(TSetMulExpression, TSetAddExpression)
 public:
  explicit TSetMulExpression(TVpCompiler* ACompiler) : TSetAddExpression(ACompiler) {}
  const TVpSetStorage& EvaluateSet() override;
};

// Element of a Variant array variable.
class TArrayExpression : public TIdentObject {
  VP_IDENT_CLASS(TArrayExpression, TIdentObject)
 public:
  explicit TArrayExpression(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  void SetArray(TIdentObject* AArray) { Array = AArray; }
  TIdentObject* Array = nullptr;
  std::vector<TIdentObject*> Indexes;

 private:
  // Evaluates as many index expressions as the array has dimensions into
  // AIndexes (room for Indexes.size()); returns that number.
  Integer ReadIndexes(const Variant& AArray, Integer* AIndexes);
  // The element (in the array, or in ATemp).
  const Variant& Element(Variant& ATemp);
  // Array is a plain variable (its value is read and written in place).
  bool IsPlainArray();
  signed char FPlainArray = -1;
};

// Character of a string (1-based, counted in UTF-8 characters).
class TCharArrayExpression : public TSimpleExpression {
  VP_IDENT_CLASS(TCharArrayExpression, TSimpleExpression)
 public:
  explicit TCharArrayExpression(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  std::vector<TIdentObject*> Indexes;
};

// --- Members of script-class instances ------------------------------------------------
//
// The object is the Operand: its value is the address of the instance, which
// is checked (a live object of the operand type's host class) before the
// member is looked up by name in the instance's class data.  A member of nil,
// or of an object that has no such member, raises an exception naming it.

// What a node found for an instance address the last time, valid while no
// object has left the registry (so the address is the same live object) and
// no class data has changed.
struct TInstanceCache {
  Int64 Address = 0;
  std::uint64_t LiveGeneration = 0;
  std::uint64_t ClassDataVersion = 0;
  bool Holds(TVpCompiler* ACompiler, Int64 AAddress) const;
  void Keep(TVpCompiler* ACompiler, Int64 AAddress, std::uint64_t ALiveGeneration);
};

// A field of a script-class instance (or of a script record).
class TFindClassVar : public TSimpleExpression {
  VP_IDENT_CLASS(TFindClassVar, TSimpleExpression)
 public:
  explicit TFindClassVar(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  bool EvaluateInt(Integer& AInt, Variant& AResult) override;
  void SetValue(const Variant& AValue) override;

 private:
  // The instance's data and the field's slot in it.
  TVpClassData* Field(Integer& ASlot);
  [[gnu::noinline]] TVpClassData* FindField(Int64 AAddress, Integer& ASlot);
  // The data found for the last address: it holds while no class data was
  // made or removed (data goes with its object, so the object is live).
  Int64 FCacheAddress = 0;
  std::uint64_t FCacheVersion = 0;
  TVpClassData* FCachedData = nullptr;
  // The slot of the field in the layout it was last found in.
  const vp_detail::TFieldLayout* FLayout = nullptr;
  Integer FSlot = -1;
};

// A property declared in a script class, read and written through its
// accessors (a field, a component or a method).
class TClassProperty : public TSimpleExpression {
  VP_IDENT_CLASS(TClassProperty, TSimpleExpression)
 public:
  explicit TClassProperty(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  TScriptProp* Prop = nullptr;
};

// A component declared in a script class: the component of that name owned
// by the object (0 when there is none).
class TFindComponent : public TSimpleExpression {
  VP_IDENT_CLASS(TFindComponent, TSimpleExpression)
 public:
  explicit TFindComponent(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override {}
};

// --- Members of host objects ----------------------------------------------------------
//
// As above, the object is the Operand, checked (MemberObject) before any
// property routine or accessor touches it.

// A published property, through the type information: ordinals read as
// numbers; an event reads as the address of the compiler's MethodScratch,
// which then holds its code and data.
class TClassPropObject : public TSimpleExpression {
  VP_IDENT_CLASS(TClassPropObject, TSimpleExpression)
 public:
  explicit TClassPropObject(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  const TPropInfo* PropInfo = nullptr;
};

// A published set property.  The platform's set access reaches elements 0
// to 31: the value goes through the set's text form and the node's storage.
class TClassSetProp : public TClassPropObject {
  VP_IDENT_CLASS(TClassSetProp, TClassPropObject)
 public:
  explicit TClassSetProp(TVpCompiler* ACompiler) : TClassPropObject(ACompiler) {}
  void Evaluate(Variant& AResult) override { AResult = EvaluateSet().Address(); }
  const TVpSetStorage& EvaluateSet() override;
  void SetValue(const Variant& AValue) override;
  TVpSetStorage Storage;
};

// A public host property, through the importer's accessors.  Without a
// getter it reads as Unassigned; without a setter writes do nothing.
class TClassCallProp : public TSimpleExpression {
  VP_IDENT_CLASS(TClassCallProp, TSimpleExpression)
 public:
  explicit TClassCallProp(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  TPropGetter Getter;
  TPropSetter Setter;
  bool NoInstance = false;
};

// A host array property: the getter receives the index values (bounds 0 ..
// k - 1), the setter the index values followed by the new value.  The
// indexes are evaluated before the object.
class TIndexedPropCaller : public TSimpleExpression {
  VP_IDENT_CLASS(TIndexedPropCaller, TSimpleExpression)
 public:
  explicit TIndexedPropCaller(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  std::vector<TIdentObject*> Indexes;
  TCallHostMethod Getter;
  TCallHostMethod Setter;

 private:
  // The index values in an array of AExtra more elements.
  Variant IndexArray(Integer AExtra);
};

// A late-bound member of an object that implements IVpDispatch: a call or
// a read (Evaluate), a write (SetValue).  The node's name is the member's.
class TDispExpression : public TSimpleExpression {
  VP_IDENT_CLASS(TDispExpression, TSimpleExpression)
 public:
  explicit TDispExpression(TVpCompiler* ACompiler) : TSimpleExpression(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  void SetValue(const Variant& AValue) override;
  void AddArg(TIdentObject* AExpr) { Args.push_back(AExpr); }
  std::vector<TIdentObject*> Args;

 private:
  // The argument values in script order (room left for a put's value).
  std::vector<Variant> ArgValues();
  // AArgs: the arguments in script order (the value last for a put).
  void Invoke(Variant& AResult, std::vector<Variant>& AArgs, bool AIsPut);
};

// The code and data of an event value read from a host object; scripts hold
// its address (TVpCompiler::MethodScratch).
class TVpMethodValue : public TObject {
  VP_CLASS(TVpMethodValue, TObject)
 public:
  TVpMethodValue() = default;
  TMethod Method;
  Int64 Address() const { return ObjectToAddress(this); }
};

// --- Procedures and calls ----------------------------------------------------------------

class TVpEventHandler;

class TVpCustomProc : public TIdentObject {
  VP_IDENT_CLASS(TVpCustomProc, TIdentObject)
 public:
  explicit TVpCustomProc(TVpCompiler* ACompiler);
  void BeforeDestruction() override;
  // Runs the routine once; Result receives the Result variable's value.
  void Evaluate(Variant& AResult) override { Execute(AResult); }
  virtual void Execute(Variant& AResult);
  virtual Integer ParamCount();
  // Raises EListError outside the parameter list.
  virtual TIdentObject* GetParam(Integer AIndex);
  // The adapter that binds this procedure to events of type ATypeInfo, made
  // at the first binding from the first registration of that type; nil when
  // no adapter is registered for it.
  TVpEventHandler* GetEventHandler(PTypeInfo ATypeInfo);
  // The code half of that binding (nil without an adapter).
  void* GetEventHandlerCode(PTypeInfo ATypeInfo);
  // The whole binding, code and data (both nil without an adapter).
  TMethod EventMethod(PTypeInfo ATypeInfo);
  // Runs the routine and drops its result.
  virtual void Call();

  void AddLocal(TIdentObject* AIdent, Integer ACol, Integer ARow);
  void AddParam(TIdentObject* AIdent);
  void AddConst(TIdentObject* AIdent);
  void AddImplicitVar(TIdentObject* AIdent);
  void AddProc(TVpCustomProc* AProc);
  void ResetLocals() {
    if (!FLocalsGathered || !FResettable.empty()) ResetAllLocals();
  }

  TIdentTable Locals;
  std::vector<TIdentObject*> Params;
  TIdentTable Procs;
  TIdentTable ImplicitVars;
  std::vector<TIdentObject*> Declarations;
  TVpCode* Code = nullptr;
  TTypeTable* Types;
  TIdentObject* ResultIdent = nullptr;
  Integer Depth = 0;
  TIdentObject* SelfIdent = nullptr;
  bool BreakFlag = false;
  bool ContinueFlag = false;
  bool ExitFlag = false;
  std::vector<TUnitProc*> UsedUnits;
  // The adapters, one per event type; owned.
  std::unordered_map<PTypeInfo, TVpEventHandler*> Handlers;
  bool Implemented = false;
  bool IsConstructor = false;
  bool IsFunction = false;

 private:
  friend class vp_detail::TCallFrame;
  // Gathered at the first call after the compilation: the locals that
  // ResetLocals changes (those with an initial value); the locals whose
  // value is their whole state (plain variables of the value classes), which
  // a call saves and restores directly, and the others.
  bool GatherLocals() { return FLocalsGathered || GatherLocalsOnce(); }
  bool GatherLocalsOnce();
  void ResetAllLocals();
  std::vector<TIdentObject*> FResettable;
  std::vector<TIdentObject*> FPlainLocals;
  std::vector<TIdentObject*> FOtherLocals;
  bool FLocalsGathered = false;
};

// A routine written in a script; owns its statement block.
class TMoProc : public TVpCustomProc {
  VP_IDENT_CLASS(TMoProc, TVpCustomProc)
 public:
  explicit TMoProc(TVpCompiler* ACompiler);
  void BeforeDestruction() override;
  // The class being constructed, written by the constructor call.
  TVpType* ConstructedType = nullptr;
};

// A script method bound to one instance (a method named in a form text, or
// an object's method passed as a callback).  OwnerProc is the target method.
class TRefProc : public TMoProc {
  VP_IDENT_CLASS(TRefProc, TMoProc)
 public:
  explicit TRefProc(TVpCompiler* ACompiler);
  void BeforeDestruction() override;
  // Binds to the target method and takes its name and type.
  void SetOwnerProc(TVpCustomProc* AProc) override;
  void SetValue(const Variant& AValue) override {}
  // Sets the target's Self, resets its variables and runs it.
  void Execute(Variant& AResult) override;
  Integer ParamCount() override;
  TIdentObject* GetParam(Integer AIndex) override;
  // Holds the instance as a 64-bit integer.
  TIdentObject* const InstanceHolder;

 private:
  TVpCustomProc* Target() const { return OwnerProc; }
};

// The value of a variable or parameter of a procedural type.
class TPointerProc : public TMoProc {
  VP_IDENT_CLASS(TPointerProc, TMoProc)
 public:
  explicit TPointerProc(TVpCompiler* ACompiler) : TMoProc(ACompiler) {}
  // Takes the routine the address designates; a method reference (the
  // address of an object's method) gives its method and object.
  void SetValue(const Variant& AValue) override;
  void SetType(TVpType* AType) override;
  void Execute(Variant& AResult) override;
  Integer ParamCount() override;
  TIdentObject* GetParam(Integer AIndex) override;
  void SaveValue(Variant& ASaved) override;
  void RestoreValue(const Variant& ASaved) override;
  TVpCustomProc* Target = nullptr;
  TVpCustomProc* Template = nullptr;
  // Bound: the target is a method that runs on the object whose address
  // Instance holds (0: nil).
  bool Bound = false;
  Int64 Instance = 0;

 private:
  TVpCustomProc* Describer();
};

// A unit or the main program.  Executing it runs the used units' blocks once
// each, then its own block; a program runs once per compilation.
class TUnitProc : public TMoProc {
  VP_IDENT_CLASS(TUnitProc, TMoProc)
 public:
  explicit TUnitProc(TVpCompiler* ACompiler) : TMoProc(ACompiler) {}
  void BeforeDestruction() override;
  void Reset() override;
  void Execute(Variant& AResult) override;
  bool Initialized = false;
  // The unit's token list, from the uses clause that loaded it until its
  // implementation is compiled.
  TTokensList* TokenList = nullptr;
  bool BodyCompiled = false;
};

// A host routine or method: packs the parameters into a Variant array and
// calls the stub.
class TExternalMethod : public TMoProc {
  VP_IDENT_CLASS(TExternalMethod, TMoProc)
 public:
  explicit TExternalMethod(TVpCompiler* ACompiler) : TMoProc(ACompiler) {}
  // A method called on nil raises (naming it) before its stub runs, unless
  // the method accepts nil by contract (Free does).
  void Execute(Variant& AResult) override;
  // A call whose arguments give every parameter (none by reference nor an
  // address): each argument is read in turn, converted by its parameter and
  // handed on at once, so that a later argument that calls this method
  // again changes nothing already read.  The object of a method is
  // AInstance, or else AInstanceExpr's value read after the arguments.
  void ExecuteWith(std::span<TIdentObject* const> AArgs, TIdentObject* AInstanceExpr, const Variant* AInstance,
                   Variant& AResult);
  // Whether calls with ACount arguments may use ExecuteWith.
  bool TakesValues(std::size_t ACount);
  TCallHostMethod OnCallMethod;
  bool NilSafe = false;
  // The method uses no instance: the stub gets nil, also when the method
  // is named after its class (TThread.CurrentThread).
  bool NoInstance = false;

 private:
  // Runs the stub with the values AFill(items, instance) writes into the
  // first elements of the parameter array, on the object it gives.
  template <class FFill>
  void CallStub(FFill&& AFill, Variant& AResult);
  TObject* InstanceOf(Int64 AAddress);
  // The parameter array of the last call, reused while no stub keeps it and
  // no call of this method is running, and its elements.
  Variant FParams;
  std::span<Variant> FItems;
  bool FBusy = false;
  // Element N of a routine's array (its result type's name), made once.
  Variant FTypeName;
};

// The address of a routine or of an object's method; also the identifier
// class of variables and parameters of pointer types.
class TAdresExpression : public TIdentObject {
  VP_IDENT_CLASS(TAdresExpression, TIdentObject)
 public:
  explicit TAdresExpression(TVpCompiler* ACompiler);
  void BeforeDestruction() override;
  // With InstanceExpr: the address of a method reference bound to the
  // object (kept in its class data; the node's own for an object without
  // class data or nil).  A freed or forged object raises.
  void Evaluate(Variant& AResult) override;
  bool IsAssigned() const;
  TIdentObject* InstanceExpr = nullptr;

 private:
  TRefProc* FBinding = nullptr;
};

// A call of a script or host routine.
class TProcCaller : public TIdentObject {
  VP_IDENT_CLASS(TProcCaller, TIdentObject)
 public:
  explicit TProcCaller(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  // Writing into a call (an assignment whose target is a call) does nothing.
  void SetValue(const Variant& AValue) override {}
  TVpCustomProc* Callee = nullptr;
  std::vector<TIdentObject*> Args;
  TIdentObject* InstanceExpr = nullptr;
  bool Inherited = false;

 protected:
  // Evaluates the arguments for P's parameters into AValues; true when a
  // parameter is by reference.  A parameter of a pointer type receives the
  // address of the argument's object, or the address the argument holds.
  bool StageArguments(TVpCustomProc* P, vp_detail::TStagedValues& AValues);
  // Writes the staged values into P's parameters.
  void PassArguments(TVpCustomProc* P, vp_detail::TStagedValues& AValues);
  // Writes the arguments straight into P's parameters (ArgumentsDirect).
  void PassDirect(TVpCustomProc* P);
  // True when the arguments may be written straight into the callee's
  // parameters after its frame began: they run no code and read nothing of
  // the callee that the frame or an earlier argument changes.
  bool ArgumentsDirect() { return FDirect < 0 ? FindArgumentsDirect() : FDirect != 0; }
  bool FindArgumentsDirect();
  // Runs P with the arguments passed; by-reference values are written back
  // after P's saved locals are restored (also when P raises).
  void Run(TVpCustomProc* P, vp_detail::TCallFrame& AFrame, vp_detail::TStagedValues& AValues, bool AByRef,
           Variant& AResult);

 private:
  // The call of P with staged arguments (AInstance: the object evaluated
  // for the call, when AHaveInstance).
  void CallStaged(TVpCustomProc* P, Variant& AInstance, bool AHaveInstance, Variant& AResult);
  // The method that dispatch by name chooses for the object at AAddress.
  TVpCustomProc* Dispatch(Int64 AAddress);
  // The call of P (the callee or the method dispatch chose).
  void Call(TVpCustomProc* P, Variant& AInstance, bool AHaveInstance, Variant& AResult);
  // The call of a host callee (FHost).
  void CallHost(Variant& AResult);

 private:
  // The callee as a procedural variable (its target runs), found at the
  // first call.
  TPointerProc* FPointer = nullptr;
  // The callee (and the method dispatch chose) as a host routine that takes
  // the arguments as they are read (TExternalMethod::ExecuteWith).
  TExternalMethod* HostOf(TVpCustomProc* P);
  TExternalMethod* FHost = nullptr;

 protected:
  bool FCalleeKnown = false;

 private:
  signed char FDirect = -1;
  // The method that dispatch by name chose for the last instance.
  TInstanceCache FDispatch;
  TVpCustomProc* FDispatched = nullptr;
  // The last method other than the callee that dispatch chose for a host
  // callee, and it as a host routine that takes values.
  TVpCustomProc* FOverrider = nullptr;
  TExternalMethod* FOverriderHost = nullptr;
};

// A constructor call: binds the new instance to the script class being
// constructed.
class TConstrCaller : public TProcCaller {
  VP_IDENT_CLASS(TConstrCaller, TProcCaller)
 public:
  explicit TConstrCaller(TVpCompiler* ACompiler) : TProcCaller(ACompiler) {}
  void Evaluate(Variant& AResult) override;
  TVpType* DeclaringType = nullptr;

 private:
  // A form or data module runs its OnCreate (bound by its stored text while
  // the constructor made it) once the outermost constructor is done.
  void RunCreateHandler(TObject* AInstance);
  std::pair<TClass, bool> FModuleClass{nullptr, false};
  // The callee as a script routine, found at the first call.
  TMoProc* FConstructor = nullptr;
};

// --- Statements ----------------------------------------------------------------------------

struct TDebugInfo {
  Integer Col = 0;
  Integer Row = 0;
  AnsiString UnitName;
};

// A statement block: runs its statements in order.  Every statement class
// derives from it; a statement that holds statements (a branch, a loop body,
// a protected part) keeps them in its own list.
class TVpCode : public TObjectList {
  VP_CLASS(TVpCode, TObjectList)
 public:
  TVpCode(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  ~TVpCode() override;
  void Clear() override;
  Integer Add(TObject* AStatement) override;
  // Runs the statement; a plain block runs its list, stopping before a
  // statement once the routine's break or exit flag is set.
  virtual void Execute();
  // Calls OnExecuteInstruction with the statement's position (debug mode).
  void TellDebugger() {
    if (DebugInfo) TellDebuggerAt(*DebugInfo);
  }
  // Runs the list as a block (what Execute does for a plain block).
  void ExecuteList();

  TVpCustomProc* const Proc;
  TVpCode* Parent = nullptr;
  TVpCompiler* const Compiler;
  TDebugInfo* DebugInfo = nullptr;

 private:
  void TellDebuggerAt(const TDebugInfo& AInfo);
};

class TIfInstruction : public TVpCode {
  VP_CLASS(TIfInstruction, TVpCode)
 public:
  TIfInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  ~TIfInstruction() override;
  void Execute() override;
  TIdentObject* Condition = nullptr;
  // The else branch (its parent is the if statement).
  TVpCode* const ElseCode;
};

// One branch of a case statement: its labels and its statement.
class TCaseCode : public TVpCode {
  VP_CLASS(TCaseCode, TVpCode)
 public:
  using TVpCode::TVpCode;
  void AddValue(const Variant& AValue) { Values.push_back(AValue); }
  // True when a label equals AValue (Variant equality, labels in order).
  bool Matches(const Variant& AValue) const;
  std::vector<Variant> Values;
};

class TCaseInstruction : public TVpCode {
  VP_CLASS(TCaseInstruction, TVpCode)
 public:
  TCaseInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  ~TCaseInstruction() override;
  void Execute() override;
  TIdentObject* Selector = nullptr;
  TVpCode* const ElseCode;
};

// Loops clear the routine's break and continue flags: break stops the loop,
// continue goes on with the next pass; exit stops every loop of the routine.
class TWhileInstruction : public TVpCode {
  VP_CLASS(TWhileInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Condition = nullptr;
};

class TRepeatInstruction : public TVpCode {
  VP_CLASS(TRepeatInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Condition = nullptr;
};

// The end value is evaluated once, before the start value; a 32-bit counter,
// not the variable, steers the loop.
class TForInstruction : public TVpCode {
  VP_CLASS(TForInstruction, TVpCode)
 public:
  TForInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  void Execute() override;
  // Left: the loop variable; Right: the start expression.
  TExpression* const Init;
  TIdentObject* Limit = nullptr;
  bool DownTo = false;
};

// The with objects served the parser's name lookups; the body runs as a
// plain block.
class TWithInstruction : public TVpCode {
  VP_CLASS(TWithInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  std::vector<TIdentObject*> Objects;
};

// try..except (IsExcept) or try..finally; the handler's parent is the try
// statement.
class TTryInstruction : public TVpCode {
  VP_CLASS(TTryInstruction, TVpCode)
 public:
  TTryInstruction(TVpCustomProc* AProc, Integer ACol, Integer ARow);
  ~TTryInstruction() override;
  void Execute() override;
  TVpCode* const Handler;
  bool IsExcept = false;
  TIdentObject* ExceptVar = nullptr;

 private:
  void ExecuteExcept();
  void ExecuteFinally();
};

class TAssignInstruction : public TVpCode {
  VP_CLASS(TAssignInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Target = nullptr;
  TIdentObject* Value = nullptr;
};

// An assignment to an array element (the debugger is not told).
class TArrayAssignInstruction : public TAssignInstruction {
  VP_CLASS(TArrayAssignInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
};

// An assignment to a pointer: a routine named as the value gives the
// address of the routine's object.
class TSetAdresInstruction : public TAssignInstruction {
  VP_CLASS(TSetAdresInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
};

// S := S + A + B ... on a string variable: the pieces are evaluated in the
// order the additions evaluate them (the last first) and appended to the
// variable's own buffer, so that building a string piece by piece takes
// linear time.  Values other than strings take the general road (Variant
// addition, left to right), which gives what the additions give.
class TAppendInstruction : public TAssignInstruction {
  VP_CLASS(TAppendInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
  // Chains of more additions are left to the general assignment.
  static constexpr std::size_t kMaxPieces = 8;
  // The right operands of the additions, left to right.
  std::vector<TIdentObject*> Pieces;
};

class TIncInstruction : public TVpCode {
  VP_CLASS(TIncInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Target = nullptr;
  Variant Step;
};

class TIncAssignInstruction : public TVpCode {
  VP_CLASS(TIncAssignInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Target = nullptr;
  TIdentObject* Value = nullptr;
  bool IsAdd = true;
  // The target is a plain variable: "+=" of two strings appends in place.
  bool InPlace = false;
};

class TCallInstrcution : public TVpCode {
  VP_CLASS(TCallInstrcution, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
  TIdentObject* Call = nullptr;
};

// A late-bound call as a statement (its result is dropped).
class TDispInstruction : public TCallInstrcution {
  VP_CLASS(TDispInstruction, TCallInstrcution)
 public:
  using TCallInstrcution::TCallInstrcution;
};

// Binds an event of a host object: Target is a published event property;
// Value the address of a routine (or of an object's method, whose Self
// becomes that object now), a script routine, another object's event
// property (whose value is copied), or anything else, which clears the
// event.  A target of a pointer type receives the address of the value node.
class TMethodAssignInstruction : public TAssignInstruction {
  VP_CLASS(TMethodAssignInstruction, TAssignInstruction)
 public:
  using TAssignInstruction::TAssignInstruction;
  void Execute() override;
};

class TBreakInstruction : public TVpCode {
  VP_CLASS(TBreakInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
};

class TContinueInstruction : public TVpCode {
  VP_CLASS(TContinueInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
};

class TExitInstruction : public TVpCode {
  VP_CLASS(TExitInstruction, TVpCode)
 public:
  using TVpCode::TVpCode;
  void Execute() override;
};

// --- Script-class data ---------------------------------------------------------------------

namespace vp_detail {
// Where the script fields of the instances bound to one sequence of script
// classes lie in their class data: the field declarations in slot order
// (those of the most derived class first, then each script ancestor's; a
// later binding to a derived class appends the fields it adds), found by
// name.  A layout is made once for each sequence and shared by its
// instances; the compiler owns them.
class TFieldLayout {
 public:
  // What a slot holds: the value itself, kept with the rules of a plain
  // variable, of an Integer or of a String variable; or an identifier object
  // of the field's own class (sets, records, arrays, enumerations...), which
  // the data owns.
  enum TSlotKind : Byte { skValue, skInteger, skString, skObject };
  struct TSlot {
    TIdentObject* Member;
    TSlotKind Kind;
    Variant Initial;  // the value of a new field (not for skObject)
  };
  // The layout of data without a script class (ABase nil), or of ABase's
  // data bound further to AType.
  TFieldLayout(TVpCompiler* ACompiler, TFieldLayout* ABase, TVpType* AType);
  TFieldLayout(const TFieldLayout&) = delete;
  TFieldLayout& operator=(const TFieldLayout&) = delete;
  // The slot of the field named AKey (lower case, hash AHash); -1 for none.
  Integer Find(std::string_view AKey, Cardinal AHash) const;
  // The layout of this layout's data bound to AType (this one for its own
  // type), made at the first use.
  TFieldLayout* Extended(TVpType* AType) {
    if (AType == Type) return this;
    if (AType == FLastExtension.first) return FLastExtension.second;
    return MakeExtended(AType);
  }
  // The member Destroy of Type or an ancestor (host classes included), nil
  // when there is none; looked up at the first use.
  TVpCustomProc* Destructor();

  TVpCompiler* const Compiler;
  // The script class the data is bound to; nil before a binding.
  TVpType* const Type;
  std::vector<TSlot> Slots;
  bool HasObjects = false;

 private:
  TFieldLayout* MakeExtended(TVpType* AType);
  TNameIndex FIndex;
  std::unordered_map<TVpType*, std::unique_ptr<TFieldLayout>> FExtensions;
  std::vector<std::unique_ptr<TFieldLayout>> FTransient;
  std::pair<TVpType*, TFieldLayout*> FLastExtension{nullptr, nullptr};
  TVpCustomProc* FDestructor = nullptr;
  bool FDestructorKnown = false;
};

}  // namespace vp_detail

// The script fields of one host object that belongs to a script class (or
// of a script record), plus the method references bound to it.  A field is
// a slot of the data's layout: its value, or (for the kinds that keep more
// than a value) an identifier object of its own.
class TVpClassData {
 public:
  // New data of AInstance laid out by ALayout, its fields at their initial
  // values (made by the compiler, which keeps it in ClassDataList).
  static TVpClassData* Create(TVpCompiler* ACompiler, TObject* AInstance, vp_detail::TFieldLayout* ALayout);
  // Frees the fields and the method references, then the data.
  void Free();
  // Runs the member Destroy of the script type or an ancestor (host classes
  // included), with Self set to the instance.  The compiler calls it before
  // it frees the data.
  void RunScriptDestructor();
  // Binds the data to AType, a class derived from its script class: the
  // fields AType adds join at their initial values.
  void BindType(TVpCompiler* ACompiler, TVpType* AType);
  TVpType* ScriptType() const { return FLayout->Type; }
  const vp_detail::TFieldLayout* Layout() const { return FLayout; }

  // --- Fields, by slot
  Integer FieldCount() const { return static_cast<Integer>(FLayout->Slots.size()); }
  // The declaration of field AIndex (its name, type and class).
  TIdentObject* FieldDeclaration(Integer AIndex) const { return FLayout->Slots[AIndex].Member; }
  // The slot of the field named AKey (lower case, hash AHash), -1 for none.
  Integer FindFieldIndex(std::string_view AKey, Cardinal AHash) const { return FLayout->Find(AKey, AHash); }
  Integer FindFieldIndex(std::string_view AName) const;
  // The field's own identifier object, nil for a field kept as a value.
  TIdentObject* FieldObject(Integer AIndex) const {
    return FLayout->Slots[AIndex].Kind == vp_detail::TFieldLayout::skObject ? ObjectAt(AIndex) : nullptr;
  }
  // Reads and writes as the field's identifier would (Evaluate, ReadInt,
  // SetValue, SaveValue, RestoreValue).
  void ReadField(Integer AIndex, Variant& AResult) const;
  bool ReadFieldInt(Integer AIndex, Integer& AInt, const Variant*& AValue, Variant& ATemp) const {
    if (FLayout->Slots[AIndex].Kind == vp_detail::TFieldLayout::skObject)
      return ObjectAt(AIndex)->ReadInt(AInt, AValue, ATemp);
    const Variant& value = FValues[AIndex];
    if (value.VType() == varInteger) {
      AInt = static_cast<Integer>(value.RawInt64());
      return true;
    }
    AValue = &value;
    return false;
  }
  void WriteField(Integer AIndex, const Variant& AValue) {
    // A value of the kind the slot keeps goes in as it is.
    vp_detail::TFieldLayout::TSlotKind kind = FLayout->Slots[AIndex].Kind;
    if (kind == vp_detail::TFieldLayout::skValue || (kind == vp_detail::TFieldLayout::skInteger && AValue.VType() == varInteger))
      FValues[AIndex] = AValue;
    else
      WriteConverted(AIndex, AValue);
  }
  void SaveField(Integer AIndex, Variant& ASaved) const;
  void RestoreField(Integer AIndex, const Variant& ASaved);

  // --- Method references
  // A new method reference that runs AMethod with AInstance (an object's
  // address) as Self; the data keeps it and owns it.  The address of an
  // object's method makes them, and the host for each method a form text
  // names.
  TRefProc* AddMethodReference(TVpCustomProc* AMethod, const Variant& AInstance);
  // The method reference named AKey (lower case, hash AHash), or nil.
  TRefProc* FindMethodReference(std::string_view AKey, Cardinal AHash) const;
  TRefProc* FindMethodReference(std::string_view AName) const;

  TVpCompiler* const Compiler;
  TObject* const Instance;
  // Set while the data is being freed (its script destructor runs).
  bool Destroying = false;
  // The next data of the same instance (of another compiler, as a rule).
  TVpClassData* NextOfInstance() const { return FNextOfInstance; }

 private:
  friend class TVpCompiler;
  TVpClassData(TVpCompiler* ACompiler, TObject* AInstance, vp_detail::TFieldLayout* ALayout, Variant* AValues);
  ~TVpClassData();
  TIdentObject* ObjectAt(Integer AIndex) const {
    return reinterpret_cast<TIdentObject*>(static_cast<PtrInt>(FValues[AIndex].RawInt64()));
  }
  // Gives the slots from AFirst on their initial values (their objects).
  void InitFields(std::size_t AFirst);
  void WriteConverted(Integer AIndex, const Variant& AValue);
  vp_detail::TFieldLayout* FLayout;
  // The slots' values: right after the data, or (after a binding added
  // fields) in an array of their own.
  Variant* FValues;
  std::vector<TRefProc*>* FReferences = nullptr;
  // The entry's place in the compiler's ClassDataList.
  std::uint32_t FListIndex = 0;
  // The next data of the same instance (of another compiler, as a rule):
  // the instance's ScriptData begins the chain.
  TVpClassData* FNextOfInstance = nullptr;
  // The number of values the data's own memory holds.
  std::uint16_t FBlockSlots = 0;
  bool FOwnValues = false;
};

// --- Import protocol ---------------------------------------------------------------------

// Base of every importer: one per import unit, made afresh for every
// compilation with its plain constructor.
class TClassImporter : public TObject {
  VP_CLASS(TClassImporter, TObject)
 public:
  TClassImporter() = default;
  TVpCompiler* Compiler = nullptr;

  virtual TObject* CreateInstance(TClass AClass) { return nullptr; }
  virtual void RegisterMembers(TVpType* AType) {}
  virtual void RegisterTypes(TAddTypeProc AddType) {}
  virtual void RegisterClasses(TAddClassProc AddClass, TAddRecordProc AddRecord) {}
  virtual void RegisterTypeAliases(TAddSimpleTypeProc AddSimpleType) {}
  virtual void RegisterConsts(TAddConstProc AddConst) {}
  virtual void RegisterEvents(TAddEventHandlerProc AddEventHandler) {}
  virtual void RegisterVars(TAddVarProc AddVar) {}
  virtual void RegisterFunctions(TAddMethodProc AddMethod) {}
  virtual void RegisterObjects(TAddObjectProc AddObject) {}
};

// --- Event adapters ---------------------------------------------------------------------
//
// An adapter binds a script procedure to host events of one signature.  A
// bound event's value is the pair (code: the adapter's handler, a thunk of
// the event's exact TMethodPtr signature; data: the adapter).  When the
// event fires, the handler writes the arguments into the procedure's
// parameters, runs the procedure and copies var arguments back.  Each
// procedure keeps one adapter per event type (TVpCustomProc::
// GetEventHandler), so that no adapter is ever called through an event of
// another signature.
//
// Arguments travel as script values: an object as its address (and back,
// checked against the parameter's class), an enumeration as its ordinal
// (back: checked against the type's range), LongInt, Word and the other
// integers as themselves, Boolean, Char as a one-character string (back:
// its first character, #0 when empty), strings, floats as Double, a set into
// the parameter's own set storage (its first 32 elements), a record as the
// address of a copy that lives while the handler runs (a var record's bytes
// are copied back).  A function event's result converts like a var
// argument.
//
// Exceptions: when script code is running (the event was fired by what a
// script did), an exception that leaves the procedure goes back to the code
// that fired the event, so the script can catch it.  Fired from outside any
// script code (the message loop, a timer, a C library callback), it goes to
// the application object (HandleApplicationException: its OnException,
// which the host sets) and the handler returns without copying anything
// back.

class TVpEventHandler : public TObject {
  VP_CLASS(TVpEventHandler, TObject)
 public:
  TVpEventHandler() = default;
  // A new adapter of class AClass (a descendant of TVpEventHandler) that
  // runs AProc.
  static TVpEventHandler* Create(TVpEventHandlerClass AClass, TVpCustomProc* AProc);
  // The code half of a binding: the handler, of the event's signature.
  virtual void* GetHandlerAddress() { return nullptr; }
  TVpCustomProc* Proc = nullptr;

  // What handlers use: the procedure's parameter AIndex (an index outside
  // its parameters raises EListError), and the run of ABody (which writes
  // the parameters, runs the procedure and copies back) under the exception
  // rule above; false when the exception went to the application-wide
  // handler.
  TIdentObject* Param(Integer AIndex) { return Proc->GetParam(AIndex); }
  template <class F>
  bool Fire(F&& ABody);
};

class TVpEventHandlerReg : public TObject {
  VP_CLASS(TVpEventHandlerReg, TObject)
 public:
  TVpEventHandlerReg(PTypeInfo AEventType, TVpEventHandlerClass AHandlerClass)
      : EventType(AEventType), HandlerClass(AHandlerClass) {}
  PTypeInfo EventType;
  TVpEventHandlerClass HandlerClass;
};

// The importers that every compilation creates before the host's, in this
// order.  A binding unit that defines one puts its class in its place when it
// initialises (nil takes it out again); empty places are skipped.
enum TBuiltInImporterPlace {
  biRecords, biGraphics, biClasses, biStd, biAdditional, biCommon, biForms, biData, biDC,
  biDialog, biDataAcc
};
void SetBuiltInImporter(TBuiltInImporterPlace APlace, TClassImpoerterClass AClass);

// --- The compiler ----------------------------------------------------------------------------

class TVpCompiler : public TComponent {
  VP_CLASS(TVpCompiler, TComponent)
 public:
  explicit TVpCompiler(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // --- Published properties (values after Create: slPascal, af1251, df866)
  TMoLanguage MoLanguage = slPascal;
  TvpAnsiFunction GetAsniFunciton() const { return CurrentAnsiFunction; }
  void SetAsniFunciton(TvpAnsiFunction AValue) { CurrentAnsiFunction = AValue; }
  TvpDOSFunction GetDosFunction() const { return CurrentDosFunction; }
  void SetDosFunction(TvpDOSFunction AValue) { CurrentDosFunction = AValue; }

  // --- Published events
  TOnExecuteInstruction OnExecuteInstruction;
  TVpOnMessage OnCompilerMessage;
  TOnAfterCallProc OnAfterCallProc;
  TOnAddSimpleType OnAddSimpleType;
  TOnAddTypeInfo OnAddTypeInfo;
  TOnAddClass OnAddClass;
  TOnAddTypeProp OnAddTypeProp;
  TOnAddConst OnAddConst;
  TOnAddObject OnAddObject;
  TOnAddMethod OnAddMethod;
  TOnGetUnitSource OnGetUnitSource;
  TVpOnError OnError;
  TOnCreateDataModule OnCreateDataModule;
  TOnCreateForm OnCreateForm;
  TOnCreateFrame OnCreateFrame;
  TOnAddClassImporter OnAddClassImporter;

  // --- State
  bool HasErrors = false;
  TUnitProc* MainProgram = nullptr;
  TObjectList* const Messages;
  // In creation order; lookups by instance take the first entry (through the
  // instance's ScriptData chain).  A removed entry leaves a nil that a later
  // removal compacts away.
  std::vector<TVpClassData*> ClassDataList;
  bool Compiled = false;
  bool RussianKeywords = false;
  TTypeTable* const Types;
  std::vector<TVpType*> ModuleClasses;
  TObjectList* const Importers;
  TTokensList* Tokens = nullptr;
  TIdentTable Units;
  TObjectList* const IdentObjects;
  TObjectList* const HandlerRegs;
  TVpType* VariantType = nullptr;
  TVpType* IntegerType = nullptr;
  TVpType* Int64Type = nullptr;
  TVpType* BooleanType = nullptr;
  TVpType* ExtendedType = nullptr;
  TVpType* ArrayType = nullptr;
  TVpType* DispatchType = nullptr;
  // The innermost with object while a with statement's body is parsed
  // (nil outside one), and all of them, outermost first.
  TIdentObject* WithTarget = nullptr;
  std::vector<TIdentObject*> WithTargets;
  Integer LineCount = 0;
  bool DebugMode = false;
  TIdentTable Globals;
  // Result buffers of host stubs that return a TRect (16 bytes) or a TPoint
  // (8 bytes) by address.
  TVpRecordBuffer RectBuffer{16};
  TVpRecordBuffer PointBuffer{8};
  // The last event value read from a host object.
  TVpMethodValue MethodScratch;
  // The saved locals of the calls that are running (TCallFrame).
  vp_detail::TSavedValues SavedLocals;

  // A run of script code: the main program (Run) or an event handler.
  class TScriptRun {
   public:
    explicit TScriptRun(TVpCompiler* ACompiler) : FCompiler(ACompiler) { ++FCompiler->FScriptRuns; }
    ~TScriptRun() { --FCompiler->FScriptRuns; }
    TScriptRun(const TScriptRun&) = delete;
    TScriptRun& operator=(const TScriptRun&) = delete;

   private:
    TVpCompiler* FCompiler;
  };
  bool ScriptRunning() const { return FScriptRuns > 0; }

  // --- Driver
  // Forgets the last compilation: class data, types, messages, identifiers,
  // importers.
  void Clear();
  // True when the compilation made no error (False without OnGetUnitSource:
  // nothing was compiled).
  bool Compile();
  // Runs the main program (once per compilation); nothing without one.
  void Run();

  // --- Lookups (AHash 0: computed from the name)
  TVpType* FindType(std::string_view AName, TVpCustomProc* AScope, bool AReport);
  bool TypeExists(std::string_view AName, TVpCustomProc* AScope);
  TIdentObject* FindIdent(std::string_view AName, Cardinal AHash, TVpCustomProc* AScope);
  bool IsDefined(std::string_view AName, Cardinal AHash, TVpCustomProc* AScope);
  TVpEventHandlerClass FindHandlerReg(PTypeInfo ATypeInfo) const;

  // --- Messages
  TVpCompilerMessage* Error(const AnsiString& AUnitName, Integer ACode, const AnsiString& AText);
  void ReportAt(const AnsiString& AUnitName, const AnsiString& AText, Integer ACol, Integer ARow,
                Integer AKind);
  void Progress(const AnsiString& AUnitName, const AnsiString& AText);
  void Message(const AnsiString& AText);

  // --- Registration procedures
  TVpType* AddSimpleType(const AnsiString& AName, TmoBaseType ABaseType);
  TVpType* AddType(PTypeInfo ATypeInfo, const AnsiString& WithName);
  TVpType* AddClass(TClass AClass, const AnsiString& AltClassName);
  TVpType* AddRecord(const AnsiString& AName, Integer ASize);
  void AddConst(const AnsiString& ConstName, const AnsiString& ATypeName, const Variant& AValue);
  void AddVar(const AnsiString& AName, const AnsiString& ATypeName);
  void AddSysVar(const AnsiString& AName, const AnsiString& ATypeName, TSysVarGetter AGetter,
                 TSysVarSetter ASetter);
  void AddEventHandler(PTypeInfo ATypeInfo, TVpEventHandlerClass AHandlerClass);
  void AddMethod(const AnsiString& MethodDecl, TCallHostMethod CallProc);
  void AddObject(const AnsiString& ObjName, TObject* AObject);
  void AddImporter(TClassImpoerterClass AClass);

  // --- Built-in vocabulary
  Variant DefaultValue(TVpType* AType) const;
  // A new value object of the class for the type's base type.
  TIdentObject* CreateIdent(TVpType* AType);
  // Element type code of a declared array's Variant array.
  static TVarType VarTypeOfBaseType(TmoBaseType ABaseType);

  // --- Declaration texts and formal parameters
  TExternalMethod* ParseMethodDecl(const AnsiString& MethodDecl, TCallHostMethod CallProc);
  bool ParseFormalParams(TVpCustomProc* AProc);
  bool ParseArrayBounds(TVpCustomProc* AProc, std::vector<AnsiString>& ABounds,
                        TVpType*& AElementType);

  // --- Program and unit structure
  void ParseProgram();
  bool ParseBlock(TVpCustomProc* AProc);
  bool ParseUses(TVpCustomProc* AScope);
  bool UseUnit(TVpCustomProc* AScope);
  bool ParseUnitInterface(TUnitProc* AUnit);
  bool CompileUsedUnits(TVpCustomProc* AScope);
  bool CompileUsedUnit(TUnitProc* AUnit);
  bool ParseUnitImplementation(TUnitProc* AUnit);
  bool ParseTypeSection(TVpCustomProc* AScope);
  void CheckDeclarations();

  // --- Declarations
  bool ParseVarSection(TVpCustomProc* AScope);
  bool ParseConstSection(TVpCustomProc* AScope);
  bool ParseRoutine(TVpCustomProc* AScope);
  bool ParseEnumValues(TVpCustomProc* AScope, TVpType* AType);
  bool ParseSetOf(Integer& ALow, Integer& AHigh, TVpType*& AElementType, TVpCustomProc* AScope);
  bool CheckRedeclaredParams(TVpCustomProc* ARoutine);

  // --- Expressions
  TIdentObject* ParseExpression(TVpCustomProc* AScope, bool AAddress);
  TIdentObject* ParseSimpleExpression(TVpCustomProc* AScope, bool AAddress);
  TIdentObject* ParseTerm(TVpCustomProc* AScope, bool AAddress);
  TIdentObject* ParseFactor(TVpCustomProc* AScope, bool AAddress);
  TIdentObject* ParseSetConstructor(TVpCustomProc* AScope);
  TIdentObject* AddTemp(TVpCustomProc* AScope);

  // --- Designators and calls
  TIdentObject* MakeCall(TVpCustomProc* AScope, TVpCustomProc* AProc, TIdentObject* AInstance,
                         bool AInherited);
  bool ParseCallArgs(TVpCustomProc* AScope, TVpCustomProc* AProc, std::vector<TIdentObject*>& AArgs);
  TIdentObject* ParseIndex(TVpCustomProc* AScope, TIdentObject* AIdent);
  TIdentObject* ParseTypeCast(TVpCustomProc* AScope, TVpType* AType, bool AReport);
  TIdentObject* ParseArrayLiteral(TVpCustomProc* AScope);
  TIdentObject* ParseRecordField(TIdentObject* ARecord, TVpCustomProc* AScope);
  TVpType* OperationType(TVpType* ALeft, TVpType* ARight, Integer AOp);
  // Members of a class type that the scope may see (visibility rules);
  // nil for other types.
  TIdentObject* FindMemberVar(std::string_view AName, Cardinal AHash, TVpType* AType, TVpCustomProc* AScope);
  TVpCustomProc* FindMemberMethod(std::string_view AName, Cardinal AHash, TVpType* AType,
                                  TVpCustomProc* AScope);

  // --- Statements
  bool ParseStatementList(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseStatement(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseSimpleStatement(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseIf(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseCase(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseWhile(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseRepeat(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseFor(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseWith(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseTry(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseBreak(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseContinue(TVpCustomProc* AProc, TVpCode* ABlock);
  bool ParseExit(TVpCustomProc* AProc, TVpCode* ABlock);

  // --- Type compatibility
  bool TypesCompatible(TVpType* ALeft, TVpType* ARight, Integer AOperator);
  bool ScriptClassInherits(TVpType* ALeft, TVpType* ARight);
  static bool HostClassInherits(TClass ALeftHost, TClass ARightHost);

  // --- Script-class data
  // Changes whenever class data is made, removed or bound to another type
  // (for caches of what a lookup by instance found).
  std::uint64_t ClassDataVersion() const { return FClassDataVersion; }
  void ClassDataChanged() { ++FClassDataVersion; }
  TVpClassData* CreateClassData(TObject* AInstance);
  TVpClassData* GetClassData(TObject* AInstance, TVpType* AType);
  TVpClassData* FindClassData(TObject* AInstance) const;
  TVpClassData* FindClassData(Int64 AAddress) const;
  // Without ARunDestructor the script destructor does not run (the object
  // is no longer whole).
  void FreeClassData(TObject* AInstance, bool ARunDestructor = true);
  void FreeAllClassData();
  TVpType* FindScriptTypeOf(TObject* AInstance) const;
  // The object at a script-held address, as vp_detail::CheckedObject gives
  // it; an object found with class data is live (the data goes with it).
  TObject* CheckedInstance(Int64 AAddress, TClass AExpected) const {
    TVpClassData* data = FindClassData(AAddress);
    if (!data) return vp_detail::CheckedObject(AAddress, AExpected);
    if (AExpected && !data->Instance->InheritsFrom(AExpected))
      vp_detail::RaiseInvalidCast(data->Instance->ClassType(), AExpected);
    return data->Instance;
  }

  // A script form, frame or data-module class by name (AHash 0: computed).
  TVpType* FindModuleClass(std::string_view AName, Cardinal AHash) const;
  // A method declared in a script module class itself (not inherited).
  TVpCustomProc* FindScriptMethod(std::string_view AClassName, std::string_view AMethodName) const;
  // The first component of AOwner whose name equals AName ignoring case
  // (Cyrillic letters included).
  TComponent* FindOwnedComponent(TComponent* AOwner, std::string_view AName) const;

  // While a guard lives, new identifier objects stay out of IdentObjects
  // (their maker owns them: fields of class data, bound method references).
  class TOwnedByMaker {
   public:
    explicit TOwnedByMaker(TVpCompiler* ACompiler) : FCompiler(ACompiler) { ++FCompiler->FOwnedByMaker; }
    ~TOwnedByMaker() { --FCompiler->FOwnedByMaker; }
    TOwnedByMaker(const TOwnedByMaker&) = delete;
    TOwnedByMaker& operator=(const TOwnedByMaker&) = delete;

   private:
    TVpCompiler* FCompiler;
  };
  // Called by the TIdentObject constructor.
  void RegisterIdent(TIdentObject* AIdent);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  // Token cursor helpers.
  const TTokenRec& Tok() const { return Tokens->Current(); }
  Integer TokKind() const { return Tokens->Current().Kind; }
  // The kind of the token after the current one (end of text at the end).
  Integer PeekKind() const;
  void Next() { Tokens->Next(); }
  void Back() { Tokens->Back(); }
  // True when the current token is of AKind; otherwise reports error ACode
  // in AUnitName at it (the token stays current).
  bool ExpectToken(Integer AKind, const AnsiString& AUnitName, Integer ACode);
  // The value AConvert gives for the text of the current token (a literal).
  // A text that does not convert is reported at the token with the
  // conversion's message, and the value is T().
  template <class T, class F>
  T LiteralValue(const AnsiString& AUnitName, F AConvert) {
    try {
      return AConvert(Tok().Text);
    } catch (const RaisedException& error) {
      Error(AUnitName, TVpCompilerMessage::ecGivenText, error.Object()->Message());
      return T();
    }
  }
  bool IsAssignToken(Integer AKind) const;

  // Import phases.
  bool ImportTypes();
  bool ImportTypeMembers();
  bool ImportConsts();
  bool ImportVars();
  bool ImportObjects();
  bool ImportMethods();
  void RegisterSimpleTypes();
  Variant GetDecimalSeparator();
  void SetDecimalSeparator(const Variant& AValue);

  // Makes Tokens the list of AText (tokenised in the compiler's syntax).
  TTokensList* Tokenize(AnsiString AText);
  void ReportUnterminatedString(const AnsiString& AUnitName);
  // Error, reported at token AIndex of the current list.
  void ErrorAtToken(Integer AIndex, const AnsiString& AUnitName, Integer ACode, const AnsiString& AText);
  bool IsDefinedIn(TVpCustomProc* AScope, std::string_view AKey, Cardinal AHash);
  TVpCustomProc* OutermostWithUnits(TVpCustomProc* AScope) const;
  TIdentObject* FindInUnit(TUnitProc* AUnit, std::string_view AKey, Cardinal AHash);
  // Reports error 14 with the two type names.
  void ReportIncompatible(TVpCustomProc* AScope, TVpType* ALeft, TVpType* ARight);
  TIdentObject* MakeLiteral(TIdentObject* ANode, const Variant& AValue, TVpType* AType,
                            std::string_view AName);
  // The literal of kind AKind, type AType and text AText, made by AMake the
  // first time (literals are shared; ParseConstSection copies one).
  TIdentObject* SharedLiteral(Integer AKind, TVpType* AType, std::string_view AText,
                              const std::function<TIdentObject*()>& AMake);
  std::unordered_map<AnsiString, TIdentObject*> FLiterals;
  TIdentObject* MakeBinary(Integer AOp, TIdentObject* ALeft, TIdentObject* ARight,
                           TVpCustomProc* AScope);
  // The state of one designator chain: the scope, whether the chain follows
  // the address operator (a method found is then taken as an address), the
  // node whose members are selected next (nil: members of a type), and
  // whether the chain was written after inherited.
  struct TDesignator {
    TVpCustomProc* Scope;
    bool Address;
    TIdentObject* Object;
    bool Inherited;
  };
  // Each of these starts at a name and returns with the token after what it
  // read current.
  TIdentObject* ParseDesignatorName(TVpCustomProc* AScope, bool AAddress, bool AInherited);
  // A name that is a type: a class member, a cast, or the type as a value.
  TIdentObject* ParseTypeDesignator(TVpCustomProc* AScope, TVpType* AType);
  // The member of a with object of that name; nil (nothing read) when no
  // with object has one.
  TIdentObject* ParseWithMember(TVpCustomProc* AScope, bool AAddress);
  // A member of Self's class (from its parent with AInherited).
  TIdentObject* ParseSelfMember(TVpCustomProc* AScope, bool AAddress, bool AInherited);
  // The member named by the current token of AType, selected on the
  // context's object.
  TIdentObject* ParseMember(TDesignator& AContext, TVpType* AType);
  // The node that reads or writes AMember of the context's object, named
  // AName (as written).
  TIdentObject* MemberNode(TDesignator& AContext, TIdentObject* AMember, const AnsiString& AName);
  // The published property AName of a class type's host class, or nil.
  const TPropInfo* PublishedProperty(TVpType* AType, std::string_view AName) const;
  TIdentObject* PublishedNode(TDesignator& AContext, const TPropInfo* AInfo, const AnsiString& AName);
  // The index list of an array property ("[" current) and the node that
  // calls its accessors; the token after "]" is current afterwards.
  TIdentObject* ParseIndexedProperty(TDesignator& AContext, TClassIndexedProp* AProp, const AnsiString& AName);
  // Late-bound members after an IDispatch value ("." current).
  TIdentObject* ParseDispatchChain(TIdentObject* AObject, TVpCustomProc* AScope);
  // Set while a statement's target is parsed (not its operands): an array
  // property without a getter may be the last member of such a target only.
  class TTargetParse {
   public:
    TTargetParse(TVpCompiler* ACompiler, bool AValue) : FCompiler(ACompiler), FSaved(ACompiler->FParsingTarget) {
      FCompiler->FParsingTarget = AValue;
    }
    ~TTargetParse() { FCompiler->FParsingTarget = FSaved; }
    TTargetParse(const TTargetParse&) = delete;
    TTargetParse& operator=(const TTargetParse&) = delete;

   private:
    TVpCompiler* FCompiler;
    bool FSaved;
  };
  bool FParsingTarget = false;
  // The selections after a value ("." member, "[" index), the token after
  // the value being current.
  TIdentObject* ParseSelectors(TVpCustomProc* AScope, TIdentObject* ANode, bool AAddress);
  // The body of while, for and with (the do is current): one statement in
  // the Pascal syntax, a list closed by end in the other.
  bool ParseBody(TVpCustomProc* AProc, TVpCode* AStatement);
  // The hint for a begin right after then or do in the second syntax (the
  // begin is current).
  void ReportMisplacedBegin(TVpCustomProc* AProc);
  // The target of a statement that begins with a name (current), or nil
  // after the error that ends the statement.  Builds the statement itself
  // for an inherited constructor call (ADone).
  TIdentObject* ParseStatementTarget(TVpCustomProc* AProc, TVpCode* ABlock, bool AInherited, Integer ACol,
                                     Integer ARow, bool& ADone);
  bool ParseAssignment(TVpCustomProc* AProc, TVpCode* ABlock, TIdentObject* ATarget, Integer ACol, Integer ARow);
  // The procedure-variable checks of an assignment of a routine's address.
  void CheckProcAssignment(TVpCustomProc* AProc, TPointerProc* ATarget, TAdresExpression* AValue);
  bool ParseSetElement(TVpCustomProc* AScope, TIdentObject*& AElement, Integer& AValue);
  TVpType* ParseProcType(TVpCustomProc* AScope, const AnsiString& AName);
  TVpType* ParseSetType(TVpCustomProc* AScope, const AnsiString& AName);
  TVpType* ParseClassBody(TVpCustomProc* AScope, const AnsiString& AName);
  bool ParseFields(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility);
  bool ParseProperty(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility);
  bool ParseMethodHeading(TVpCustomProc* AScope, TVpType* AClass, Integer AVisibility);
  // The result type after a routine heading's ":" (the type name is
  // current): makes the routine a function with a Result variable.  The type
  // is looked up from ATypeScope (nil: the global types).
  bool ParseResultType(TVpCustomProc* ARoutine, TVpCustomProc* ATypeScope);
  bool CheckImplementationHeading(TVpCustomProc* AScope, TVpCustomProc* ARoutine);
  // Bounds that make no array are reported in AUnitName.
  TIdentObject* MakeArrayObject(const std::vector<AnsiString>& ABounds, TVpType* AElementType,
                                const AnsiString& AUnitName);
  TSetObject* MakeSetObject(TVpCustomProc* AScope, TVpType* AElementType);
  bool ParseSections(TVpCustomProc* AProc);

  void AddClassData(TVpClassData* AData);
  void RemoveClassData(TVpClassData* AData);
  // The memory of class data with ASlots values, and its release: blocks of
  // few values are kept for the next data of their size.
  friend class TVpClassData;
  void* ClassDataBlock(std::size_t ASlots);
  void ReleaseClassDataBlock(void* ABlock, std::size_t ASlots);
  void FreeClassDataBlocks();
  static constexpr std::size_t kPooledSlots = 8;
  std::vector<void*> FClassDataBlocks[kPooledSlots];

  Integer FOwnedByMaker = 0;
  Integer FScriptRuns = 0;
  // The nil entries of ClassDataList; set while FreeAllClassData runs.
  std::size_t FRemovedClassData = 0;
  bool FFreeingClassData = false;
  // The data found last for script-held addresses, a slot for each value of
  // some address bits; a slot is emptied when its data goes (and the data
  // goes with its object), so that an address found here is a live object.
  struct TRecentData {
    const TObject* Instance = nullptr;
    TVpClassData* Data = nullptr;
  };
  static constexpr std::size_t kRecentData = 1024;
  mutable TRecentData FRecentData[kRecentData];
  static std::size_t RecentSlot(const void* AInstance) {
    return (reinterpret_cast<std::uintptr_t>(AInstance) >> 5) & (kRecentData - 1);
  }
  // The layout of class data without a script class, and (through it) the
  // layouts of every binding.
  std::unique_ptr<vp_detail::TFieldLayout> FRootLayout;
  // The last lookup (instance and its data or nil), forgotten whenever the
  // list changes.
  std::uint64_t FClassDataVersion = 0;
};

using vp_detail::TNameKey;

// --- Call frames (inline: every call enters one) ---------------------------------------------

inline vp_detail::TCallFrame::TCallFrame(TVpCustomProc* AProc) : FProc(AProc) {
  if (AProc->Depth >= 1) Save();
  AProc->ResetLocals();
}

// A routine whose locals are all plain variables (the common case) saves and
// restores their values directly.
inline void vp_detail::TCallFrame::Save() {
  if (!FProc->FLocalsGathered || !FProc->FOtherLocals.empty()) return SaveAll();
  TSavedValues& stack = FProc->Compiler->SavedLocals;
  FBase = stack.Top;
  FSaved = 1;
  const std::vector<TIdentObject*>& plain = FProc->FPlainLocals;
  Variant* slot = stack.Room(FBase, plain.size());
  for (TIdentObject* local : plain) *slot++ = local->Value;
  stack.Top = FBase + plain.size();
}

inline void vp_detail::TCallFrame::Restore() {
  if (FSaved != 1) return RestoreAll();
  TSavedValues& stack = FProc->Compiler->SavedLocals;
  Variant* saved = stack.At(FBase);
  for (TIdentObject* local : FProc->FPlainLocals) local->Value = std::move(*saved++);
  stack.Top = FBase;
}

// --- Declaring event adapters ----------------------------------------------------------------
//
// VP_EVENT_ADAPTER(TMoNotifyHandler, TNotifyEvent) declares the adapter of
// an event type whose arguments follow the conventions of TVpEventHandler;
// VP_IMPLEMENT_CLASS(TMoNotifyHandler) goes into one .cpp, and an importer
// pairs the two with AddEventHandler(TypeInfoOf<TNotifyEvent>(),
// TMoNotifyHandler::StaticClass()).

namespace vp_detail {
bool OnMainThread();
// Runs ACall on the main thread and waits for it; its exception is raised
// in the calling thread.
void RunOnMainThread(const std::function<void()>& ACall);
}  // namespace vp_detail

template <class F>
bool TVpEventHandler::Fire(F&& ABody) {
  TVpCompiler* compiler = Proc->Compiler;
  // Script code runs on the main thread only: an event fired by another
  // thread hands its call over and waits for it.
  if (!vp_detail::OnMainThread()) {
    vp_detail::RunOnMainThread([&] {
      TVpCompiler::TScriptRun run(compiler);
      ABody();
    });
    return true;
  }
  if (compiler->ScriptRunning()) {
    TVpCompiler::TScriptRun run(compiler);
    ABody();
    return true;
  }
  try {
    TVpCompiler::TScriptRun run(compiler);
    ABody();
    return true;
  } catch (...) {
    HandleApplicationException();
    return false;
  }
}

namespace vp_detail {

// The buffers of the record arguments of one event, freed when it ends.
class TEventRecords {
 public:
  TEventRecords() = default;
  ~TEventRecords();
  TEventRecords(const TEventRecords&) = delete;
  TEventRecords& operator=(const TEventRecords&) = delete;
  // The address of a new buffer holding a copy of the record.
  Int64 Copy(const void* AData, Integer ASize);

 private:
  std::vector<TVpRecordBuffer*> FBuffers;
};

template <class T>
inline constexpr bool IsObjectArg = std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>;
template <class T>
inline constexpr bool IsRecordArg = std::is_class_v<T> && std::is_trivially_copyable_v<T> && !IsSet<T>::value;

// The first 32 elements of a set into the set storage that AParam holds.
void WriteEventSet(TIdentObject* AParam, QWord ABits);
// The ordinal checked against the enumeration's range (ERangeError).
Int64 CheckedEnumOrdinal(const TTypeInfo* AType, Int64 AValue);
// The first character of the value's text, #0 when it is empty.
char FirstCharOf(const Variant& AValue);
// The adapter a bound event's data word designates; nil when that adapter
// is gone (its procedure went with a later compilation), so that a host
// object that outlives the compilation fires nothing.
TVpEventHandler* LiveEventHandler(void* AData);

// The script value of a host value (an event's argument, a stub's result):
// an object as its address, an enumeration as its ordinal, a float as a
// Double, anything else as the Variant of its own type (so each integer type
// keeps its exact Variant kind).  Sets and records have their own roads.
template <class T>
Variant ToScriptValue(const T& AValue) {
  if constexpr (IsObjectArg<T>)
    return ObjectToAddress(AValue);
  else if constexpr (std::is_enum_v<T>)
    return static_cast<Int64>(AValue);
  else if constexpr (std::is_floating_point_v<T>)
    return static_cast<double>(AValue);
  else
    return Variant(AValue);
}

template <class T>
void WriteEventArg(TVpEventHandler* AHandler, Integer AIndex, const T& AArg, TEventRecords& ARecords) {
  TIdentObject* param = AHandler->Param(AIndex);
  if constexpr (IsSet<T>::value)
    WriteEventSet(param, AArg.Bits());
  else if constexpr (IsRecordArg<T>)
    param->SetValue(ARecords.Copy(&AArg, static_cast<Integer>(sizeof(T))));
  else
    param->SetValue(ToScriptValue(AArg));
}

// A script value converted to a host type (an event's argument or result, a
// stub's argument).
template <class T>
void FromScriptValue(T& ATarget, const Variant& AValue) {
  if constexpr (IsObjectArg<T>)
    ATarget = static_cast<T>(ObjectFromAddress(AValue.AsInt64(), std::remove_pointer_t<T>::StaticClass()));
  else if constexpr (std::is_enum_v<T>)
    ATarget = static_cast<T>(CheckedEnumOrdinal(TypeInfoOf<T>(), AValue.AsInt64()));
  else if constexpr (std::is_same_v<T, bool>)
    ATarget = AValue.AsBoolean();
  else if constexpr (std::is_same_v<T, char>)
    ATarget = FirstCharOf(AValue);
  else if constexpr (std::is_integral_v<T>)
    ATarget = static_cast<T>(AValue.AsInt64());
  else if constexpr (std::is_floating_point_v<T>)
    ATarget = static_cast<T>(AValue.AsDouble());
  else if constexpr (std::is_same_v<T, AnsiString>)
    ATarget = VarToStr(AValue);
  else if constexpr (IsRecordArg<T>)
    std::memcpy(&ATarget, RecordBufferFromAddress(AValue.AsInt64(), sizeof(T))->Data.data(), sizeof(T));
  else
    static_assert(IsRecordArg<T>, "no script value converts to this argument type");
}

// Copies a var argument back from its parameter.
template <class TDeclared, class T>
void CopyEventArgBack(TVpEventHandler* AHandler, Integer AIndex, T& AArg) {
  if constexpr (std::is_lvalue_reference_v<TDeclared> && !std::is_const_v<std::remove_reference_t<TDeclared>>) {
    Variant v;
    AHandler->Param(AIndex)->Evaluate(v);
    FromScriptValue(AArg, v);
  }
}

template <class TEvent>
struct TEventThunk;
template <class R, class... Args, class Tag>
struct TEventThunk<TMethodPtr<R(Args...), Tag>> {
  // The handler: the data word is the adapter.
  static R CallHandler(void* AData, Args... AArgs) {
    TVpEventHandler* handler = LiveEventHandler(AData);
    if constexpr (std::is_void_v<R>) {
      if (handler) handler->Fire([&] { Run(handler, nullptr, AArgs...); });
    } else {
      R result{};
      if (handler)
        handler->Fire([&] {
          Variant value;
          Run(handler, &value, AArgs...);
          FromScriptValue(result, value);
        });
      return result;
    }
  }

 private:
  static void Run(TVpEventHandler* AHandler, Variant* AResult, Args... AArgs) {
    TEventRecords records;
    Integer index = 0;
    (WriteEventArg(AHandler, index++, AArgs, records), ...);
    Variant result;
    AHandler->Proc->Execute(result);
    index = 0;
    (CopyEventArgBack<Args>(AHandler, index++, AArgs), ...);
    if (AResult) *AResult = std::move(result);
  }
};
}  // namespace vp_detail

#define VP_EVENT_ADAPTER(Self, Event)                                                      \
  class Self : public TVpEventHandler {                                                    \
    VP_CLASS(Self, TVpEventHandler)                                                        \
   public:                                                                                 \
    Self() = default;                                                                      \
    void* GetHandlerAddress() override {                                                   \
      return reinterpret_cast<void*>(&vp_detail::TEventThunk<Event>::CallHandler);         \
    }                                                                                      \
  };

// The adapter of TNotifyEvent (the Sender).
VP_EVENT_ADAPTER(TMoNotifyHandler, TNotifyEvent)
