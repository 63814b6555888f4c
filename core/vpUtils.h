// What the compiler, the bindings and the host share below the language
// itself: the enumerations that configure the compiler, the base types of
// script types, the core's owning object list, the conversion of a script
// array into an argument list, and the code-page conversions chosen by the
// compiler's AsniFunciton and DosFunction properties.
#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "platform/rtl/objects.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/types.h"

class Variant;

// The two syntaxes of the language.
enum TMoLanguage : Byte {
  slPPlus = 0,   // "=" assigns, "==" compares
  slPascal = 1,  // ":=" assigns, "=" compares
};

// Windows code pages 1250 to 1258.
enum TvpAnsiFunction : Byte { af1250, af1251, af1252, af1253, af1254, af1255, af1256, af1257, af1258 };
// DOS code pages 437, 850, 852, 866, 874.
enum TvpDOSFunction : Byte { df437, df850, df852, df866, df874 };

// The base type of every script type.
enum TmoBaseType : Byte {
  btInt, btBool, btFloat, btChar, btString, btClass, btArray, btVariant, btEnum, btSet,
  btEvent, btRecord, btPointer, btIntf, btDisp, btOrdinal, btPointerProc
};

// A name kept once for the whole process: equal texts share one string that
// lives as long as the process, so that an identifier carries a pointer per
// name and names compare by that pointer.  It reads as a string.
class TName {
 public:
  TName() = default;
  TName(std::string_view AText);
  TName(const AnsiString& AText) : TName(std::string_view(AText)) {}
  TName(const char* AText) : TName(std::string_view(AText)) {}
  const AnsiString& str() const { return *FText; }
  operator const AnsiString&() const { return *FText; }
  operator std::string_view() const { return *FText; }
  bool empty() const { return FText->empty(); }
  std::size_t size() const { return FText->size(); }
  const char* data() const { return FText->data(); }
  const char* c_str() const { return FText->c_str(); }
  friend bool operator==(const TName& A, const TName& B) { return A.FText == B.FText; }
  friend bool operator==(const TName& A, std::string_view B) { return *A.FText == B; }
  friend bool operator==(const TName& A, const AnsiString& B) { return *A.FText == B; }
  friend bool operator==(const TName& A, const char* B) { return *A.FText == B; }
  friend AnsiString operator+(const TName& A, std::string_view B) { return AnsiString(*A.FText).append(B); }
  friend AnsiString operator+(const TName& A, const AnsiString& B) { return *A.FText + B; }
  friend AnsiString operator+(const TName& A, const char* B) { return *A.FText + B; }
  friend AnsiString operator+(const TName& A, char B) { return *A.FText + B; }
  friend AnsiString operator+(const AnsiString& A, const TName& B) { return A + *B.FText; }
  friend AnsiString operator+(const char* A, const TName& B) { return A + *B.FText; }

 private:
  static const AnsiString kEmpty;
  const AnsiString* FText = &kEmpty;
};
std::ostream& operator<<(std::ostream& AStream, const TName& AName);

// The process-wide code-page choices of the conversions below; the compiler
// sets them when it is created and through its properties.  A value outside
// the enumeration makes the conversions return the text unchanged.
inline TvpAnsiFunction CurrentAnsiFunction = af1251;
inline TvpDOSFunction CurrentDosFunction = df866;

// UTF-8 to and from the Windows code page of CurrentAnsiFunction.
AnsiString ConvertUTF8ToAnsi(std::string_view S);
AnsiString ConvertAnsiToUTF8(std::string_view S);
// UTF-8 to and from the DOS code page of CurrentDosFunction.
AnsiString ConvertUTF8ToDOS(std::string_view S);
AnsiString ConvertDOSToUTF8(std::string_view S);

// The core's own owning list of objects.  Clear (and destruction) frees the
// items front to back; Delete hands an item back to the caller's care.
class TObjectList : public TObject {
  VP_CLASS(TObjectList, TObject)
 public:
  TObjectList() = default;
  void BeforeDestruction() override;

  // Frees every item, the first one first; each item leaves the list just
  // before it is freed, so its destructor still sees the later items.
  virtual void Clear();
  // Appends AObject and returns its index.
  virtual Integer Add(TObject* AObject);
  // Removes the entry without freeing the object.
  void Delete(Integer AIndex);
  Integer Count() const { return static_cast<Integer>(FItems.size() - FFirst); }
  // Raises EListError for an index outside 0 .. Count - 1.
  TObject* Items(Integer AIndex) const;

 protected:
  // Empties the list without freeing the items, which are appended to
  // AItems in list order.
  void TakeItems(std::vector<TObject*>& AItems);
  // The items in order, for a list that no Clear is emptying (valid until
  // the list changes).
  const std::vector<TObject*>& ItemVector() const { return FItems; }

 private:
  void CheckIndex(Integer AIndex) const;
  // The items are FItems[FFirst ..]: Clear lets them leave from the front.
  // (A vector: most lists are short, and an empty one allocates nothing.)
  std::vector<TObject*> FItems;
  std::size_t FFirst = 0;
};

// The argument list of a host routine taking an open argument list, made from
// a script array V: one entry for each index 0 .. H - 1, H being the high
// bound of V's first dimension (the element at H is the slot after the
// arguments in a host-call parameter array and is not converted).
//   every integer type   -> vtInt64 (QWord: vtQWord)
//   Single, Double, Currency, Date -> vtExtended
//   string, OleStr       -> vtAnsiString (UTF-8)
//   UnicodeString        -> vtUnicodeString
//   Boolean              -> vtBoolean
//   Empty, Null          -> vtVariant holding Null (a "null" argument)
//   anything else        -> vtInteger 0
// Raises EVariantError when V is no array or an index is outside its bounds.
void VarArrayToConstArray(const Variant& V, TConstArray& A);
// Releases what VarArrayToConstArray made (the entries own their values).
void FreeConstArray(TConstArray& A);
