// How script values are represented: every value is a Variant; an object
// travels as its address in a 64-bit integer (0 is nil); a set is the
// address of a TVpSetStorage, a host record that of a TVpRecordBuffer, an
// event value that of a TVpMethodValue, and every reader goes through a
// checked lookup of the address.  Also the shapes of host accessors and
// registration procedures and the compiler's event types.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/vpUtils.h"
#include "core/vpi_mettyps.h"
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
class TTokensList;
class TVpCompilerMessage;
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

// The code and data of an event value read from a host object; scripts hold
// its address (TVpCompiler::MethodScratch).
class TVpMethodValue : public TObject {
  VP_CLASS(TVpMethodValue, TObject)
 public:
  TVpMethodValue() = default;
  TMethod Method;
  Int64 Address() const { return ObjectToAddress(this); }
};

namespace vp_detail {
// True when AClass is the host class named AName or descends from it (for
// the platform classes the core knows by name only: forms, frames, data
// modules).
bool ClassDescendsFrom(TClass AClass, std::string_view AName);

// ObjectFromAddress with a small cache of addresses found live: an entry
// holds while no object has left the registry since it was checked (the
// class is checked at every use).
TObject* CheckedObject(Int64 AAddress, TClass AExpected = nullptr);

// A snapshot of raw bytes (a set's, a host record's): a Variant array of
// Bytes, which survives being an element of an array of Variants (a string
// would not); Empty for no bytes.  RestoreSnapshot writes back at most
// ACount bytes of it and leaves ABytes as they are for anything else.
Variant SnapshotOf(const Byte* ABytes, Integer ACount);
void RestoreSnapshot(const Variant& ASnapshot, Byte* ABytes, Integer ACount);
// The snapshot of the set at a script-held address, and of the record
// buffer of ASize bytes at one (raising as SetStorageFromAddress and
// RecordBufferFromAddress do).
Variant SnapshotOfSet(Int64 AAddress);
Variant SnapshotOfRecord(Int64 AAddress, Integer ASize);

// The integer an operator takes of AValue (div, mod, in, the bitwise
// operators, an index): an integer as it is, a float or date rounded as the
// Variant conversion rounds it, anything else converted as the Variant
// conversion converts it.  A float that no 64-bit integer holds (NaN, an
// infinity, a value past either edge, such as an integer result that
// overflowed into a Double) raises EInvalidOp instead of becoming the
// lowest value.
Int64 CheckedFloatOperand(const Variant& AValue);
[[gnu::always_inline]] inline Int64 IntegerOperand(const Variant& AValue) {
  if (AValue.IsInt64Exact()) return AValue.RawInt64();
  if (AValue.IsFloat() || AValue.VType() == varDate) return CheckedFloatOperand(AValue);
  return AValue.AsInt64();
}
// Raises as IntegerOperand does, for an operand that the Variant operation
// converts itself.
void CheckIntegerOperand(const Variant& AValue);
// A Currency value scaled by 10 000, rounded to even into its 64-bit
// integer; past the Currency range (or NaN) raises EInvalidOp, as the
// platform's compiled Currency arithmetic does, never wrapping around to
// the lowest value.
Int64 CheckedCurrency(long double AScaled);

// Raises EStackOverflow when the current thread's stack is nearly used up.
// The recursive parts of the compiler and of the object tree call it, so
// that neither deep nesting in a source nor runaway script recursion can
// overflow the stack.
void CheckStackSpace();
// The same inline: every call of a script routine checks.
extern constinit thread_local std::uintptr_t StackLimitOfThread;
// The room left may be short: CheckStackSpace then looks (and raises
// when it is); the integer form of a function gives its run up.
[[gnu::always_inline]] inline bool StackMayBeShort() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < StackLimitOfThread;
}
[[gnu::always_inline]] inline void CheckStackSpaceInline() {
  if (StackMayBeShort()) CheckStackSpace();
}
// The room left is short (where CheckStackSpace would raise): for work that
// can be left undone instead.
bool StackIsShort();
}  // namespace vp_detail
