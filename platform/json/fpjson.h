// JSON values with the platform library's class names and text forms:
// TJSONData and its kinds, containers that own their items, paths, the
// enumerator, the writers (AsJSON, FormatJSON) and the parser.
//
// Parsing is strict RFC 8259 with full UTF-8 validation and correctly
// rounded floats (simdjson underneath): an integer goes to the integer
// class when it fits 32 bits, to the 64-bit class when it fits 64, to the
// unsigned 64-bit class when it fits that, else it becomes a float; \u
// escapes (surrogate pairs included) become UTF-8, a lone surrogate is
// refused, U+0000 is kept; nesting deeper than MaxJSONDepth raises the
// parser's exception.  Refused texts raise the platform's exceptions
// (EJSONParser, EScannerError) with its texts and positions.
//
// Ownership: an array or object owns its items and frees them with itself;
// an item belongs to one container at a time (adding an item that another
// container holds moves it), and an item freed on its own leaves its
// container.  Nothing recurses: freeing, cloning, writing and searching work
// on trees of any depth.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variants.h"

class TStream;

VP_EXCEPTION(EJSON, Exception)
VP_EXCEPTION(EJSONParser, EParserError)
VP_EXCEPTION(EScannerError, EParserError)

VP_ENUM(TJSONtype, jtUnknown, jtNumber, jtString, jtBoolean, jtNull, jtArray, jtObject)
VP_ENUM(TJSONInstanceType, jitUnknown, jitNumberInteger, jitNumberInt64, jitNumberQWord, jitNumberFloat, jitString,
        jitBoolean, jitNull, jitArray, jitObject)
VP_ENUM(TFormatOption, foSingleLineArray, foSingleLineObject, foDoNotQuoteMembers, foUseTabchar, foSkipWhiteSpace,
        foSkipWhiteSpaceOnlyLeading)
using TFormatOptions = TSet<TFormatOption>;
VP_SET_TYPE(TFormatOptions, TFormatOption)
VP_ENUM(TJSONNumberType, ntFloat, ntInteger, ntInt64, ntQWord)

// Nesting deeper than this is refused by the parser.
inline constexpr Integer MaxJSONDepth = 1024;

class TBaseJSONEnumerator;
class TJSONContainer;
namespace vp_detail {
void MaterializeJSON(TJSONContainer* AContainer);
}  // namespace vp_detail

class TJSONData : public TObject {
  VP_CLASS(TJSONData, TObject)
 public:
  void BeforeDestruction() override;

  virtual TJSONtype JSONType() const = 0;
  // The number of items of an array or object; 0 for the other kinds.
  virtual Integer Count() const { return 0; }
  // Raises EListError past the items (any index of a value without items).
  virtual TJSONData* Items(Integer AIndex) const;
  // Frees the item there and puts AValue in its place.
  virtual void SetItems(Integer AIndex, TJSONData* AValue);

  // Conversions between kinds, as the platform converts (an array, an
  // object or null raises EJSON "Cannot convert data from/to ... value").
  virtual AnsiString AsString() const;
  virtual void SetAsString(const AnsiString& AValue);
  virtual Double AsFloat() const;
  virtual void SetAsFloat(Double AValue);
  virtual Integer AsInteger() const;
  virtual void SetAsInteger(Integer AValue);
  virtual Int64 AsInt64() const;
  virtual void SetAsInt64(Int64 AValue);
  virtual QWord AsQWord() const;
  virtual void SetAsQWord(QWord AValue);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool AValue);
  virtual bool IsNull() const { return false; }
  // The value as a Variant (null: Null; arrays and objects raise).
  virtual Variant Value() const;

  // The compact text ("{ "a" : 1 }", "[1, 2]").
  AnsiString AsJSON() const;
  AnsiString FormatJSON(TFormatOptions AOptions = {}, Integer AIndentSize = 2) const;
  // The value a path names ("a.b[2].c"), or nil; GetPath raises EJSON for
  // nil.
  TJSONData* FindPath(std::string_view APath) const;
  TJSONData* GetPath(std::string_view APath) const;
  TJSONData* Clone() const;
  // The array or object holding this value, or nil.
  TJSONData* Owner() const { return FOwner; }
  TBaseJSONEnumerator* GetEnumerator();

  // A copy of this value alone (containers: without their items).
  virtual TJSONData* CloneShallow() const = 0;

 protected:
  TJSONData() = default;
  [[noreturn]] void RaiseConvert(bool AFrom) const;
  // The name of the kind in conversion errors ("Null", "array", "object").
  virtual const char* KindName() const { return ""; }

 private:
  friend class TJSONArray;
  friend class TJSONObject;
  friend class TJSONContainer;
  friend void vp_detail::MaterializeJSON(TJSONContainer* AContainer);
  TJSONData* FOwner = nullptr;
};

class TJSONNumber : public TJSONData {
  VP_CLASS(TJSONNumber, TJSONData)
 public:
  TJSONtype JSONType() const override { return jtNumber; }
  virtual TJSONNumberType NumberType() const = 0;

 protected:
  TJSONNumber() = default;
};

class TJSONFloatNumber : public TJSONNumber {
  VP_CLASS(TJSONFloatNumber, TJSONNumber)
 public:
  TJSONFloatNumber() = default;
  explicit TJSONFloatNumber(Double AValue) : FValue(AValue) {}
  TJSONNumberType NumberType() const override { return ntFloat; }
  // "1.5000000000000000E+000" (the text form a descendant may replace).
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& AValue) override;
  Double AsFloat() const override { return FValue; }
  void SetAsFloat(Double AValue) override { FValue = AValue; }
  Integer AsInteger() const override;
  void SetAsInteger(Integer AValue) override { FValue = AValue; }
  Int64 AsInt64() const override;
  void SetAsInt64(Int64 AValue) override { FValue = static_cast<Double>(AValue); }
  QWord AsQWord() const override;
  void SetAsQWord(QWord AValue) override { FValue = static_cast<Double>(AValue); }
  bool AsBoolean() const override { return FValue != 0; }
  void SetAsBoolean(bool AValue) override { FValue = AValue ? 1 : 0; }
  Variant Value() const override { return Variant(FValue); }
  TJSONData* CloneShallow() const override;

 private:
  Double FValue = 0;
};

class TJSONIntegerNumber : public TJSONNumber {
  VP_CLASS(TJSONIntegerNumber, TJSONNumber)
 public:
  explicit TJSONIntegerNumber(Integer AValue = 0) : FValue(AValue) {}
  TJSONNumberType NumberType() const override { return ntInteger; }
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& AValue) override;
  Double AsFloat() const override { return FValue; }
  void SetAsFloat(Double AValue) override;
  Integer AsInteger() const override { return FValue; }
  void SetAsInteger(Integer AValue) override { FValue = AValue; }
  Int64 AsInt64() const override { return FValue; }
  void SetAsInt64(Int64 AValue) override { FValue = static_cast<Integer>(AValue); }
  QWord AsQWord() const override { return static_cast<QWord>(static_cast<Int64>(FValue)); }
  void SetAsQWord(QWord AValue) override { FValue = static_cast<Integer>(AValue); }
  bool AsBoolean() const override { return FValue != 0; }
  void SetAsBoolean(bool AValue) override { FValue = AValue ? 1 : 0; }
  Variant Value() const override { return Variant(FValue); }
  TJSONData* CloneShallow() const override { return new TJSONIntegerNumber(FValue); }

 private:
  Integer FValue;
};

class TJSONInt64Number : public TJSONNumber {
  VP_CLASS(TJSONInt64Number, TJSONNumber)
 public:
  explicit TJSONInt64Number(Int64 AValue = 0) : FValue(AValue) {}
  TJSONNumberType NumberType() const override { return ntInt64; }
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& AValue) override;
  Double AsFloat() const override { return static_cast<Double>(FValue); }
  void SetAsFloat(Double AValue) override;
  Integer AsInteger() const override { return static_cast<Integer>(FValue); }
  void SetAsInteger(Integer AValue) override { FValue = AValue; }
  Int64 AsInt64() const override { return FValue; }
  void SetAsInt64(Int64 AValue) override { FValue = AValue; }
  QWord AsQWord() const override { return static_cast<QWord>(FValue); }
  void SetAsQWord(QWord AValue) override { FValue = static_cast<Int64>(AValue); }
  bool AsBoolean() const override { return FValue != 0; }
  void SetAsBoolean(bool AValue) override { FValue = AValue ? 1 : 0; }
  Variant Value() const override { return Variant(FValue); }
  TJSONData* CloneShallow() const override { return new TJSONInt64Number(FValue); }

 private:
  Int64 FValue;
};

class TJSONQWordNumber : public TJSONNumber {
  VP_CLASS(TJSONQWordNumber, TJSONNumber)
 public:
  explicit TJSONQWordNumber(QWord AValue = 0) : FValue(AValue) {}
  TJSONNumberType NumberType() const override { return ntQWord; }
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& AValue) override;
  Double AsFloat() const override { return static_cast<Double>(FValue); }
  void SetAsFloat(Double AValue) override;
  Integer AsInteger() const override { return static_cast<Integer>(FValue); }
  void SetAsInteger(Integer AValue) override { FValue = static_cast<QWord>(static_cast<Int64>(AValue)); }
  Int64 AsInt64() const override { return static_cast<Int64>(FValue); }
  void SetAsInt64(Int64 AValue) override { FValue = static_cast<QWord>(AValue); }
  QWord AsQWord() const override { return FValue; }
  void SetAsQWord(QWord AValue) override { FValue = AValue; }
  bool AsBoolean() const override { return FValue != 0; }
  void SetAsBoolean(bool AValue) override { FValue = AValue ? 1 : 0; }
  Variant Value() const override { return Variant(FValue); }
  TJSONData* CloneShallow() const override { return new TJSONQWordNumber(FValue); }

 private:
  QWord FValue;
};

class TJSONString : public TJSONData {
  VP_CLASS(TJSONString, TJSONData)
 public:
  explicit TJSONString(AnsiString AValue = {}) : FValue(std::move(AValue)) {}
  TJSONtype JSONType() const override { return jtString; }
  AnsiString AsString() const override { return FValue; }
  void SetAsString(const AnsiString& AValue) override { FValue = AValue; }
  Double AsFloat() const override;
  void SetAsFloat(Double AValue) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer AValue) override;
  Int64 AsInt64() const override;
  void SetAsInt64(Int64 AValue) override;
  QWord AsQWord() const override;
  void SetAsQWord(QWord AValue) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool AValue) override;
  Variant Value() const override { return Variant(FValue); }
  TJSONData* CloneShallow() const override { return new TJSONString(FValue); }
  const AnsiString& Text() const { return FValue; }

 private:
  AnsiString FValue;
};

class TJSONBoolean : public TJSONData {
  VP_CLASS(TJSONBoolean, TJSONData)
 public:
  explicit TJSONBoolean(bool AValue = false) : FValue(AValue) {}
  TJSONtype JSONType() const override { return jtBoolean; }
  AnsiString AsString() const override { return FValue ? "True" : "False"; }
  void SetAsString(const AnsiString& AValue) override;
  Double AsFloat() const override { return FValue ? 1 : 0; }
  void SetAsFloat(Double AValue) override { FValue = AValue != 0; }
  Integer AsInteger() const override { return FValue ? 1 : 0; }
  void SetAsInteger(Integer AValue) override { FValue = AValue != 0; }
  Int64 AsInt64() const override { return FValue ? 1 : 0; }
  void SetAsInt64(Int64 AValue) override { FValue = AValue != 0; }
  QWord AsQWord() const override { return FValue ? 1 : 0; }
  void SetAsQWord(QWord AValue) override { FValue = AValue != 0; }
  bool AsBoolean() const override { return FValue; }
  void SetAsBoolean(bool AValue) override { FValue = AValue; }
  Variant Value() const override { return Variant(FValue); }
  TJSONData* CloneShallow() const override { return new TJSONBoolean(FValue); }

 private:
  bool FValue;
};

class TJSONNull : public TJSONData {
  VP_CLASS(TJSONNull, TJSONData)
 public:
  TJSONNull() = default;
  TJSONtype JSONType() const override { return jtNull; }
  bool IsNull() const override { return true; }
  void SetAsString(const AnsiString&) override { RaiseConvert(true); }
  Variant Value() const override { return Variant::Null(); }
  TJSONData* CloneShallow() const override { return new TJSONNull(); }

 protected:
  const char* KindName() const override { return "Null"; }
};

// What the platform's array-of-const constructors take: one value each.
struct TJSONConstItem {
  enum TKind { ckInteger, ckInt64, ckFloat, ckString, ckBoolean, ckNull, ckData } Kind = ckNull;
  Int64 Int = 0;
  Double Float = 0;
  AnsiString Text;
  TJSONData* Data = nullptr;
};

class TJSONContainer;
namespace vp_detail {
// The part of a parsed text an array or object has not made objects of yet.
struct TJSONLazy;
void MaterializeJSON(TJSONContainer* AContainer);
Integer LazyCount(const TJSONLazy& ALazy);
}  // namespace vp_detail

// The shared part of arrays and objects: owned items.  A container the
// parser made makes the objects of its items when they are first needed.
class TJSONContainer : public TJSONData {
  VP_CLASS(TJSONContainer, TJSONData)
 public:
  void BeforeDestruction() override;
  Integer Count() const override {
    return FLazy ? vp_detail::LazyCount(*FLazy) : static_cast<Integer>(FItems.size());
  }
  // The parsed text behind a container that has not made its items (nil
  // once it has).
  const std::shared_ptr<vp_detail::TJSONLazy>& Lazy() const { return FLazy; }
  void SetLazy(std::shared_ptr<vp_detail::TJSONLazy> ALazy) { FLazy = std::move(ALazy); }
  TJSONData* Items(Integer AIndex) const override;
  void SetItems(Integer AIndex, TJSONData* AValue) override;
  Integer IndexOf(const TJSONData* AItem) const;

 protected:
  TJSONContainer() = default;
  [[noreturn]] static void RaiseIndex(Integer AIndex);
  void CheckIndex(Integer AIndex) const;
  // Takes AItem (moving it out of another container); refuses itself and
  // its ancestors.
  void Adopt(TJSONData* AItem);
  // Gives up the item at AIndex without freeing it.
  TJSONData* Release(Integer AIndex);
  // Called by an item freed on its own.
  virtual void Forget(TJSONData* AItem);
  // The items, made from the parsed text first where needed.
  std::vector<TJSONData*>& List() const {
    if (FLazy) vp_detail::MaterializeJSON(const_cast<TJSONContainer*>(this));
    return FItems;
  }

 private:
  friend class TJSONData;
  friend class TJSONObject;
  friend void vp_detail::MaterializeJSON(TJSONContainer* AContainer);
  mutable std::vector<TJSONData*> FItems;
  std::shared_ptr<vp_detail::TJSONLazy> FLazy;
};

class TJSONArray : public TJSONContainer {
  VP_CLASS(TJSONArray, TJSONContainer)
 public:
  TJSONArray() = default;
  TJSONtype JSONType() const override { return jtArray; }
  TJSONData* CloneShallow() const override { return new TJSONArray(); }
  // Index of the new item.
  Integer Add(TJSONData* AItem);
  Integer AddNull() { return Add(new TJSONNull()); }
  void Insert(Integer AIndex, TJSONData* AItem);
  void Delete(Integer AIndex);
  void Exchange(Integer AIndex1, Integer AIndex2);
  TJSONData* Extract(Integer AIndex);
  // Nil when AItem is not an item.
  TJSONData* Extract(TJSONData* AItem);
  void Move(Integer ACurIndex, Integer ANewIndex);
  void Remove(TJSONData* AItem);
  void AddConst(const TJSONConstItem& AItem);

 protected:
  const char* KindName() const override { return "array"; }
};

class TJSONObject : public TJSONContainer {
  VP_CLASS(TJSONObject, TJSONContainer)
 public:
  TJSONObject() = default;
  TJSONtype JSONType() const override { return jtObject; }
  TJSONData* CloneShallow() const override { return new TJSONObject(); }
  const AnsiString& Names(Integer AIndex) const;
  Integer IndexOfName(std::string_view AName, bool ACaseInsensitive = false) const;
  // Nil when there is no such member.
  TJSONData* Find(std::string_view AName) const;
  TJSONData* Find(std::string_view AName, TJSONtype AType) const;
  // Raises EJSON "Unknown object member" when absent.
  TJSONData* Elements(std::string_view AName) const;
  // Adds or replaces (freeing the old value).
  void SetElements(const AnsiString& AName, TJSONData* AValue);
  // Raises EJSON "Duplicate object member" for a name already there.
  Integer Add(const AnsiString& AName, TJSONData* AValue);
  void Delete(Integer AIndex);
  // Does nothing for an unknown name.
  void Delete(std::string_view AName);
  void Remove(TJSONData* AItem);
  // Nil for an unknown name.
  TJSONData* Extract(std::string_view AName);
  TJSONData* Extract(Integer AIndex);
  // Name, value, name, value...; raises EJSON for an odd count or a name
  // that is not a text.
  void AddConsts(const std::vector<TJSONConstItem>& AItems);

 protected:
  const char* KindName() const override { return "object"; }
  void Forget(TJSONData* AItem) override;

 private:
  friend void vp_detail::MaterializeJSON(TJSONContainer* AContainer);
  void Reindex() const;
  std::vector<AnsiString>& NameList() const {
    List();
    return FNames;
  }
  mutable std::vector<AnsiString> FNames;
  // Name to index, built for large objects on the first look-up.
  mutable std::unordered_map<AnsiString, Integer> FIndex;
  mutable bool FIndexed = false;
};

// One entry of an enumeration: the member's name (an array item's index
// as text; empty for a value without items), its index and its value.
struct TJSONEnum {
  AnsiString Key;
  Integer KeyNum = 0;
  TJSONData* Value = nullptr;
};

class TBaseJSONEnumerator : public TObject {
  VP_CLASS(TBaseJSONEnumerator, TObject)
 public:
  explicit TBaseJSONEnumerator(TJSONData* AData) : FData(AData) {}
  bool MoveNext();
  // Raises EListError before the first MoveNext or after the last entry.
  TJSONEnum Current() const;

 private:
  TJSONData* FData;
  Integer FIndex = -1;
};

class TJSONParser : public TObject {
  VP_CLASS(TJSONParser, TObject)
 public:
  explicit TJSONParser(AnsiString ASource) : FSource(std::move(ASource)) {}
  // The rest of the stream from its position.
  TJSONParser(TStream* ASource, bool AUseUTF8);
  TJSONData* Parse();

 private:
  AnsiString FSource;
};

// The float class the parser and CreateJSON make (a TJSONFloatNumber
// descendant made with its plain constructor; nil: TJSONFloatNumber).
void SetJSONFloatClass(TClass AClass);
TJSONFloatNumber* NewJSONFloat(Double AValue);
// Parses a whole text (UTF-8 either way: text is UTF-8 everywhere here).
TJSONData* GetJSON(std::string_view AText, bool AUseUTF8 = true);
TJSONData* GetJSONFromStream(TStream* AStream, bool AUseUTF8 = true);
// "jtNumber"...
AnsiString JSONTypeName(TJSONtype AType);
// The JSON text of a string value, with its quotes.
AnsiString JSONStringText(std::string_view AText);

namespace vp_detail {
// How the writers lay a value out (AsJSON: the defaults).
struct TJSONLayout {
  bool SingleArray = true;
  bool SingleObject = true;
  bool QuoteNames = true;
  char IndentChar = ' ';
  Integer IndentSize = 0;
  const char* ItemSeparator = ", ";
  const char* NameSeparator = " : ";
  // Inside the braces of a one-line object.
  const char* ObjectPadding = " ";
};
// Appends AValue's text, without recursion.
void WriteJSON(AnsiString& AOut, const TJSONData* AValue, const TJSONLayout& ALayout);
}  // namespace vp_detail
