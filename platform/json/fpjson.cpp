#include "platform/json/fpjson.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(EJSON)
VP_IMPLEMENT_CLASS(EJSONParser)
VP_IMPLEMENT_CLASS(EScannerError)
VP_IMPLEMENT_CLASS(TJSONData)
VP_IMPLEMENT_CLASS(TJSONNumber)
VP_IMPLEMENT_CLASS(TJSONFloatNumber)
VP_IMPLEMENT_CLASS(TJSONIntegerNumber)
VP_IMPLEMENT_CLASS(TJSONInt64Number)
VP_IMPLEMENT_CLASS(TJSONQWordNumber)
VP_IMPLEMENT_CLASS(TJSONString)
VP_IMPLEMENT_CLASS(TJSONBoolean)
VP_IMPLEMENT_CLASS(TJSONNull)
VP_IMPLEMENT_CLASS(TJSONContainer)
VP_IMPLEMENT_CLASS(TJSONArray)
VP_IMPLEMENT_CLASS(TJSONObject)
VP_IMPLEMENT_CLASS(TBaseJSONEnumerator)
VP_IMPLEMENT_CLASS(TJSONParser)

namespace {

const char* const SErrInvalidFloat = "Invalid float value : %s";
const char* const SErrCannotConvertFrom = "Cannot convert data from %s value";
const char* const SErrCannotConvertTo = "Cannot convert data to %s value";
const char* const SErrDuplicateName = "Duplicate object member: \"%s\"";
const char* const SErrNonexistentElement = "Unknown object member: \"%s\"";
const char* const SErrPathElementNotFound = "Path \"%s\" invalid: element \"%s\" not found.";
const char* const SErrOddNumber = "%s: number of arguments is not even";
const char* const SErrNameMustBeString = "%s: Arguments must be name,value pairs, got a %s for name %d";
const char* const SErrCircular = "A JSON value cannot hold itself";

// Texts of numbers always use "." whatever the process's settings.
const TFormatSettings& JSONFormatSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings s = DefaultFormatSettings();
    s.DecimalSeparator = '.';
    return s;
  }();
  return settings;
}

Double StrToJSONFloat(const AnsiString& S) {
  Extended value = 0;
  if (!TryStrToFloat(S, value, JSONFormatSettings())) RaiseNew<EConvertError>(Format(SErrInvalidFloat, {S}));
  return value;
}

// Round as the platform rounds a float to an integer (half to even);
// raises EInvalidOp for a value no 64-bit integer holds.
Int64 RoundFloat(Double AValue) {
  if (!(std::fabs(AValue) < 9.2233720368547758e18)) RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp);
  return static_cast<Int64>(std::nearbyint(AValue));
}

TClass& FloatClass() {
  static TClass cls = nullptr;
  return cls;
}

}  // namespace

// --- Values -------------------------------------------------------------------------

void TJSONData::BeforeDestruction() {
  if (FOwner && !FOwner->Destroying()) static_cast<TJSONContainer*>(FOwner)->Forget(this);
}

void TJSONData::RaiseConvert(bool AFrom) const {
  RaiseNew<EJSON>(Format(AFrom ? SErrCannotConvertFrom : SErrCannotConvertTo, {KindName()}));
}

TJSONData* TJSONData::Items(Integer AIndex) const { RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex})); }
void TJSONData::SetItems(Integer AIndex, TJSONData*) { RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex})); }
AnsiString TJSONData::AsString() const { RaiseConvert(true); }
void TJSONData::SetAsString(const AnsiString&) { RaiseConvert(false); }
Double TJSONData::AsFloat() const { RaiseConvert(true); }
void TJSONData::SetAsFloat(Double) { RaiseConvert(false); }
Integer TJSONData::AsInteger() const { RaiseConvert(true); }
void TJSONData::SetAsInteger(Integer) { RaiseConvert(false); }
Int64 TJSONData::AsInt64() const { RaiseConvert(true); }
void TJSONData::SetAsInt64(Int64) { RaiseConvert(false); }
QWord TJSONData::AsQWord() const { RaiseConvert(true); }
void TJSONData::SetAsQWord(QWord) { RaiseConvert(false); }
bool TJSONData::AsBoolean() const { RaiseConvert(true); }
void TJSONData::SetAsBoolean(bool) { RaiseConvert(false); }
Variant TJSONData::Value() const { RaiseConvert(true); }

TBaseJSONEnumerator* TJSONData::GetEnumerator() { return new TBaseJSONEnumerator(this); }

AnsiString TJSONFloatNumber::AsString() const {
  // d.ddddddddddddddddE+ddd
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.16E", FValue);
  AnsiString text = buffer;
  const std::size_t e = text.find('E');
  if (e != AnsiString::npos && e + 2 < text.size()) {
    AnsiString digits = text.substr(e + 2);
    while (digits.size() < 3) digits.insert(0, 1, '0');
    text = text.substr(0, e + 2) + digits;
  }
  return text;
}

void TJSONFloatNumber::SetAsString(const AnsiString& AValue) { FValue = StrToJSONFloat(AValue); }
Integer TJSONFloatNumber::AsInteger() const { return static_cast<Integer>(RoundFloat(FValue)); }
Int64 TJSONFloatNumber::AsInt64() const { return RoundFloat(FValue); }
QWord TJSONFloatNumber::AsQWord() const { return static_cast<QWord>(RoundFloat(FValue)); }
TJSONData* TJSONFloatNumber::CloneShallow() const {
  TJSONFloatNumber* copy = NewJSONFloat(FValue);
  if (copy->ClassType() != ClassType()) {
    copy->Free();
    copy = static_cast<TJSONFloatNumber*>(ClassType()->NewInstance());
    copy->FValue = FValue;
  }
  return copy;
}

AnsiString TJSONIntegerNumber::AsString() const { return IntToStr(FValue); }
void TJSONIntegerNumber::SetAsString(const AnsiString& AValue) { FValue = StrToInt(AValue); }
void TJSONIntegerNumber::SetAsFloat(Double AValue) { FValue = static_cast<Integer>(RoundFloat(AValue)); }
AnsiString TJSONInt64Number::AsString() const { return IntToStr(FValue); }
void TJSONInt64Number::SetAsString(const AnsiString& AValue) { FValue = StrToInt64(AValue); }
void TJSONInt64Number::SetAsFloat(Double AValue) { FValue = RoundFloat(AValue); }
AnsiString TJSONQWordNumber::AsString() const { return std::to_string(FValue); }
void TJSONQWordNumber::SetAsString(const AnsiString& AValue) { FValue = StrToQWord(AValue); }
void TJSONQWordNumber::SetAsFloat(Double AValue) { FValue = static_cast<QWord>(RoundFloat(AValue)); }

Double TJSONString::AsFloat() const { return StrToJSONFloat(FValue); }
void TJSONString::SetAsFloat(Double AValue) { FValue = FloatToStr(AValue, JSONFormatSettings()); }
Integer TJSONString::AsInteger() const { return StrToInt(FValue); }
void TJSONString::SetAsInteger(Integer AValue) { FValue = IntToStr(AValue); }
Int64 TJSONString::AsInt64() const { return StrToInt64(FValue); }
void TJSONString::SetAsInt64(Int64 AValue) { FValue = IntToStr(AValue); }
QWord TJSONString::AsQWord() const { return StrToQWord(FValue); }
void TJSONString::SetAsQWord(QWord AValue) { FValue = std::to_string(AValue); }
bool TJSONString::AsBoolean() const { return StrToBool(FValue); }
void TJSONString::SetAsBoolean(bool AValue) { FValue = BoolToStr(AValue); }

void TJSONBoolean::SetAsString(const AnsiString& AValue) { FValue = StrToBool(AValue); }

// --- Containers ------------------------------------------------------------------------

void TJSONContainer::BeforeDestruction() {
  TJSONData::BeforeDestruction();
  // Free the whole tree below without recursion.
  // What was never read from the parsed text has no objects to free.
  FLazy.reset();
  std::vector<TJSONData*> pending;
  pending.swap(FItems);
  while (!pending.empty()) {
    TJSONData* item = pending.back();
    pending.pop_back();
    item->FOwner = nullptr;
    // Arrays and objects are the containers (a type test, not a cast
    // through the class tree, for every value of a large document).
    if (const TJSONtype type = item->JSONType(); type == jtArray || type == jtObject) {
      auto* container = static_cast<TJSONContainer*>(item);
      container->FLazy.reset();
      pending.insert(pending.end(), container->FItems.begin(), container->FItems.end());
      container->FItems.clear();
    }
    item->Free();
  }
}

void TJSONContainer::RaiseIndex(Integer AIndex) { RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex})); }

void TJSONContainer::CheckIndex(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseIndex(AIndex);
}

TJSONData* TJSONContainer::Items(Integer AIndex) const {
  CheckIndex(AIndex);
  return List()[static_cast<std::size_t>(AIndex)];
}

void TJSONContainer::SetItems(Integer AIndex, TJSONData* AValue) {
  CheckIndex(AIndex);
  TJSONData* old = List()[static_cast<std::size_t>(AIndex)];
  if (old == AValue) return;
  Adopt(AValue);
  // Adopting may have moved an earlier item of this container.
  const Integer index = IndexOf(old);
  List()[static_cast<std::size_t>(index)] = AValue;
  old->FOwner = nullptr;
  old->Free();
}

Integer TJSONContainer::IndexOf(const TJSONData* AItem) const {
  auto it = std::find(List().begin(), List().end(), AItem);
  return it == List().end() ? -1 : static_cast<Integer>(it - List().begin());
}

void TJSONContainer::Adopt(TJSONData* AItem) {
  if (!AItem) RaiseNew<EJSON>(Format(SErrCannotConvertFrom, {"Null"}));
  // Only a value with items can be an ancestor.
  if (AItem == this || AItem->Count() > 0)
    for (const TJSONData* up = this; up; up = up->FOwner)
      if (up == AItem) RaiseNew<EJSON>(SErrCircular);
  if (TJSONData* owner = AItem->FOwner) static_cast<TJSONContainer*>(owner)->Forget(AItem);
  AItem->FOwner = this;
}

TJSONData* TJSONContainer::Release(Integer AIndex) {
  CheckIndex(AIndex);
  TJSONData* item = List()[static_cast<std::size_t>(AIndex)];
  List().erase(List().begin() + AIndex);
  item->FOwner = nullptr;
  return item;
}

void TJSONContainer::Forget(TJSONData* AItem) {
  const Integer index = IndexOf(AItem);
  if (index >= 0) List().erase(List().begin() + index);
  AItem->FOwner = nullptr;
}

Integer TJSONArray::Add(TJSONData* AItem) {
  Adopt(AItem);
  List().push_back(AItem);
  return Count() - 1;
}

void TJSONArray::Insert(Integer AIndex, TJSONData* AItem) {
  if (AIndex < 0 || AIndex > Count()) RaiseIndex(AIndex);
  Adopt(AItem);
  List().insert(List().begin() + std::min(AIndex, Count()), AItem);
}

void TJSONArray::Delete(Integer AIndex) { Release(AIndex)->Free(); }

void TJSONArray::Exchange(Integer AIndex1, Integer AIndex2) {
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  std::swap(List()[static_cast<std::size_t>(AIndex1)], List()[static_cast<std::size_t>(AIndex2)]);
}

TJSONData* TJSONArray::Extract(Integer AIndex) { return Release(AIndex); }

TJSONData* TJSONArray::Extract(TJSONData* AItem) {
  const Integer index = IndexOf(AItem);
  return index < 0 ? nullptr : Release(index);
}

void TJSONArray::Move(Integer ACurIndex, Integer ANewIndex) {
  CheckIndex(ACurIndex);
  CheckIndex(ANewIndex);
  TJSONData* item = List()[static_cast<std::size_t>(ACurIndex)];
  List().erase(List().begin() + ACurIndex);
  List().insert(List().begin() + ANewIndex, item);
}

void TJSONArray::Remove(TJSONData* AItem) {
  const Integer index = IndexOf(AItem);
  if (index >= 0) Delete(index);
}

namespace {

TJSONData* ConstValue(const TJSONConstItem& AItem) {
  switch (AItem.Kind) {
    case TJSONConstItem::ckInteger: return new TJSONIntegerNumber(static_cast<Integer>(AItem.Int));
    case TJSONConstItem::ckInt64: return new TJSONInt64Number(AItem.Int);
    case TJSONConstItem::ckFloat: return NewJSONFloat(AItem.Float);
    case TJSONConstItem::ckString: return new TJSONString(AItem.Text);
    case TJSONConstItem::ckBoolean: return new TJSONBoolean(AItem.Int != 0);
    case TJSONConstItem::ckData: return AItem.Data ? AItem.Data : new TJSONNull();
    case TJSONConstItem::ckNull: break;
  }
  return new TJSONNull();
}

}  // namespace

void TJSONArray::AddConst(const TJSONConstItem& AItem) {
  TJSONData* value = ConstValue(AItem);
  TFreeGuard made(value != AItem.Data ? value : nullptr);
  Add(value);
  made.Release();
}

// --- Objects ---------------------------------------------------------------------------------

namespace {
// Objects up to this size are searched by scanning their names.
constexpr std::size_t ScanLimit = 16;
}  // namespace

void TJSONObject::Reindex() const {
  FIndex.clear();
  FIndex.reserve(NameList().size());
  for (std::size_t i = 0; i < NameList().size(); ++i) FIndex.emplace(NameList()[i], static_cast<Integer>(i));
  FIndexed = true;
}

const AnsiString& TJSONObject::Names(Integer AIndex) const {
  CheckIndex(AIndex);
  return NameList()[static_cast<std::size_t>(AIndex)];
}

Integer TJSONObject::IndexOfName(std::string_view AName, bool ACaseInsensitive) const {
  if (ACaseInsensitive) {
    for (std::size_t i = 0; i < NameList().size(); ++i)
      if (SameText(NameList()[i], AName)) return static_cast<Integer>(i);
    return -1;
  }
  if (NameList().size() <= ScanLimit) {
    for (std::size_t i = 0; i < NameList().size(); ++i)
      if (NameList()[i] == AName) return static_cast<Integer>(i);
    return -1;
  }
  if (!FIndexed) Reindex();
  auto it = FIndex.find(AnsiString(AName));
  return it == FIndex.end() ? -1 : it->second;
}

TJSONData* TJSONObject::Find(std::string_view AName) const {
  const Integer index = IndexOfName(AName);
  return index < 0 ? nullptr : List()[static_cast<std::size_t>(index)];
}

TJSONData* TJSONObject::Find(std::string_view AName, TJSONtype AType) const {
  TJSONData* value = Find(AName);
  return value && value->JSONType() == AType ? value : nullptr;
}

TJSONData* TJSONObject::Elements(std::string_view AName) const {
  TJSONData* value = Find(AName);
  if (!value) RaiseNew<EJSON>(Format(SErrNonexistentElement, {AName}));
  return value;
}

void TJSONObject::SetElements(const AnsiString& AName, TJSONData* AValue) {
  const Integer index = IndexOfName(AName);
  if (index < 0)
    Add(AName, AValue);
  else
    SetItems(index, AValue);
}

Integer TJSONObject::Add(const AnsiString& AName, TJSONData* AValue) {
  if (IndexOfName(AName) >= 0) RaiseNew<EJSON>(Format(SErrDuplicateName, {AName}));
  Adopt(AValue);
  List().push_back(AValue);
  NameList().push_back(AName);
  const auto index = static_cast<Integer>(List().size() - 1);
  if (FIndexed) FIndex.emplace(AName, index);
  return index;
}

void TJSONObject::Delete(Integer AIndex) { Extract(AIndex)->Free(); }

void TJSONObject::Delete(std::string_view AName) {
  const Integer index = IndexOfName(AName);
  if (index >= 0) Delete(index);
}

void TJSONObject::Remove(TJSONData* AItem) {
  const Integer index = IndexOf(AItem);
  if (index >= 0) Delete(index);
}

TJSONData* TJSONObject::Extract(std::string_view AName) {
  const Integer index = IndexOfName(AName);
  return index < 0 ? nullptr : Extract(index);
}

TJSONData* TJSONObject::Extract(Integer AIndex) {
  TJSONData* item = Release(AIndex);
  NameList().erase(NameList().begin() + AIndex);
  FIndexed = false;
  return item;
}

void TJSONObject::Forget(TJSONData* AItem) {
  const Integer index = IndexOf(AItem);
  if (index >= 0) {
    List().erase(List().begin() + index);
    NameList().erase(NameList().begin() + index);
    FIndexed = false;
  }
  AItem->FOwner = nullptr;
}

void TJSONObject::AddConsts(const std::vector<TJSONConstItem>& AItems) {
  if (AItems.size() % 2 != 0) RaiseNew<EJSON>(Format(SErrOddNumber, {ClassName()}));
  for (std::size_t i = 0; i < AItems.size(); i += 2) {
    const TJSONConstItem& name = AItems[i];
    if (name.Kind != TJSONConstItem::ckString)
      RaiseNew<EJSON>(Format(SErrNameMustBeString, {ClassName(), "value", static_cast<Int64>(i + 1)}));
    TJSONData* value = ConstValue(AItems[i + 1]);
    TFreeGuard made(value != AItems[i + 1].Data ? value : nullptr);
    Add(name.Text, value);
    made.Release();
  }
}

// --- Enumerator --------------------------------------------------------------------------------

bool TBaseJSONEnumerator::MoveNext() {
  const Integer count = FData->JSONType() == jtArray || FData->JSONType() == jtObject ? FData->Count() : 1;
  if (FIndex >= count) return false;
  ++FIndex;
  return FIndex < count;
}

TJSONEnum TBaseJSONEnumerator::Current() const {
  TJSONEnum entry;
  entry.KeyNum = FIndex;
  switch (FData->JSONType()) {
    case jtArray:
      entry.Value = FData->Items(FIndex);
      entry.Key = IntToStr(FIndex);
      break;
    case jtObject:
      entry.Value = FData->Items(FIndex);
      entry.Key = static_cast<TJSONObject*>(FData)->Names(FIndex);
      break;
    default:
      if (FIndex != 0) RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {FIndex}));
      entry.Value = FData;
  }
  return entry;
}

// --- Text ---------------------------------------------------------------------------------------

AnsiString JSONStringText(std::string_view AText) {
  static const char digits[] = "0123456789ABCDEF";
  // JSON text is UTF-8: a byte that is no part of it is written as "?", so
  // that what is written reads back.
  AnsiString sanitized;
  if (!IsValidUtf8(AText)) {
    sanitized = Utf8Sanitized(AText);
    AText = sanitized;
  }
  AnsiString out;
  out.reserve(AText.size() + 2);
  out += '"';
  for (const char c : AText) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += digits[(c >> 4) & 15];
          out += digits[c & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

AnsiString TJSONData::AsJSON() const {
  AnsiString out;
  vp_detail::WriteJSON(out, this, vp_detail::TJSONLayout{});
  return out;
}

AnsiString TJSONData::FormatJSON(TFormatOptions AOptions, Integer AIndentSize) const {
  vp_detail::TJSONLayout layout;
  layout.SingleArray = AOptions.Contains(foSingleLineArray);
  layout.SingleObject = AOptions.Contains(foSingleLineObject);
  layout.QuoteNames = !AOptions.Contains(foDoNotQuoteMembers);
  layout.IndentChar = AOptions.Contains(foUseTabchar) ? '\t' : ' ';
  layout.IndentSize = AIndentSize;
  if (AOptions.Contains(foSkipWhiteSpace)) {
    layout.ItemSeparator = ",";
    layout.NameSeparator = AOptions.Contains(foSkipWhiteSpaceOnlyLeading) ? ": " : ":";
    layout.ObjectPadding = "";
  }
  AnsiString out;
  vp_detail::WriteJSON(out, this, layout);
  return out;
}

// --- Paths ------------------------------------------------------------------------------------------

namespace {

// Follows APath from AData; on failure, ANotFound is the step that failed.
TJSONData* FollowPath(TJSONData* AData, std::string_view APath, std::string_view& ANotFound) {
  for (;;) {
    if (APath.empty()) return AData;
    switch (AData->JSONType()) {
      case jtObject: {
        while (!APath.empty() && APath.front() == '.') APath.remove_prefix(1);
        if (APath.empty() || APath.front() == '[') return AData;
        const std::size_t end = APath.find_first_of(".[");
        const std::string_view name = APath.substr(0, end);
        TJSONData* member = static_cast<TJSONObject*>(AData)->Find(name);
        if (!member) {
          ANotFound = APath.substr(0, end == std::string_view::npos ? end : end + 1);
          return nullptr;
        }
        AData = member;
        APath = end == std::string_view::npos ? std::string_view() : APath.substr(end);
        break;
      }
      case jtArray: {
        const std::size_t close = APath.find(']');
        Integer index = -1;
        if (APath.front() != '[' || close == std::string_view::npos ||
            !TryStrToInt(APath.substr(1, close - 1), index) || index < 0 || index >= AData->Count()) {
          ANotFound = APath.front() == '[' && close != std::string_view::npos ? APath.substr(0, close + 1) : APath;
          return nullptr;
        }
        AData = AData->Items(index);
        APath.remove_prefix(close + 1);
        break;
      }
      default:
        ANotFound = APath;
        return nullptr;
    }
  }
}

}  // namespace

TJSONData* TJSONData::FindPath(std::string_view APath) const {
  std::string_view notFound;
  return FollowPath(const_cast<TJSONData*>(this), APath, notFound);
}

TJSONData* TJSONData::GetPath(std::string_view APath) const {
  std::string_view notFound;
  TJSONData* result = FollowPath(const_cast<TJSONData*>(this), APath, notFound);
  if (!result) RaiseNew<EJSON>(Format(SErrPathElementNotFound, {APath, notFound}));
  return result;
}

namespace {
// The parsed text behind an unread container, shared by its copies.
bool ShareLazy(const TJSONData* ASource, TJSONData* ACopy) {
  const auto* container = dynamic_cast<const TJSONContainer*>(ASource);
  if (!container || !container->Lazy()) return false;
  static_cast<TJSONContainer*>(ACopy)->SetLazy(container->Lazy());
  return true;
}
}  // namespace

TJSONData* TJSONData::Clone() const {
  TJSONData* root = CloneShallow();
  std::vector<std::pair<const TJSONData*, TJSONData*>> pending;
  if (!ShareLazy(this, root) && Count() > 0) pending.emplace_back(this, root);
  TFreeGuard rootGuard(root);
  while (!pending.empty()) {
    auto [source, copy] = pending.back();
    pending.pop_back();
    auto* target = static_cast<TJSONContainer*>(copy);
    const bool object = source->JSONType() == jtObject;
    for (Integer i = 0; i < source->Count(); ++i) {
      const TJSONData* item = source->Items(i);
      TJSONData* itemCopy = item->CloneShallow();
      if (object)
        static_cast<TJSONObject*>(target)->Add(static_cast<const TJSONObject*>(source)->Names(i), itemCopy);
      else
        static_cast<TJSONArray*>(target)->Add(itemCopy);
      if (!ShareLazy(item, itemCopy) && item->Count() > 0) pending.emplace_back(item, itemCopy);
    }
  }
  rootGuard.Release();
  return root;
}

// --- Module functions ------------------------------------------------------------------------------

void SetJSONFloatClass(TClass AClass) { FloatClass() = AClass; }

TJSONFloatNumber* NewJSONFloat(Double AValue) {
  TClass cls = FloatClass();
  TJSONFloatNumber* value = nullptr;
  if (cls && cls->NewInstance && cls->InheritsFrom(TJSONFloatNumber::StaticClass()))
    value = static_cast<TJSONFloatNumber*>(cls->NewInstance());
  else
    value = new TJSONFloatNumber();
  value->SetAsFloat(AValue);
  return value;
}

AnsiString JSONTypeName(TJSONtype AType) {
  static const char* const names[] = {"jtUnknown", "jtNumber", "jtString", "jtBoolean", "jtNull", "jtArray", "jtObject"};
  const auto index = static_cast<std::size_t>(AType);
  return index < std::size(names) ? names[index] : "";
}
