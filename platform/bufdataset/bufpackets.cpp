// The data packets of TBufDataset, as the platform writes them.
//
// Binary packet (integers little-endian; a text is a 32-bit length and its
// bytes):
//   "BinBufDataSet", the version byte 20, the field count (16 bits), per
//   field its name, its display name, its size and type (16 bits each) and
//   a read-only byte; the next auto-increment value (32 bits); then one
//   entry per row: the byte $FE, the row-state byte (bits: 1 original
//   values, 2 deleted, 4 inserted, 8 updated), when that is not 0 the row's
//   place in the change log (32 bits), a mask of one bit per field (set:
//   Null), and the values of the other fields: fixed-size values in their
//   record form, texts, blobs and bytes as texts.  A changed row is written
//   twice, its original values first.
// XML packet: DATAPACKET Version="2.0" with METADATA (FIELDS with one FIELD
//   per field: fieldtype, width, subtype, attrname, fieldname; PARAMS with
//   CHANGE_LOG, triples of row, original row and row state in change-log
//   order, and AUTOINCVALUE) and ROWDATA (one ROW per entry, a field's value
//   in the attribute of its name, RowState when not 0).  Attributes are
//   written in the platform's order (shorter names first).  Values are
//   texts as the platform's conversions give them under the current format
//   settings, blobs and bytes in base64.  In dfXML the platform writes the
//   bytes of a text as if each were a character; dfXMLUTF8 writes the text
//   itself.  Either reads back.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/bufdataset/bufdataset.h"
#include "platform/rtl/decimal.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/xml/xmlread.h"

namespace {

constexpr char kBinaryIdent[] = "BinBufDataSet";
constexpr Byte kBinaryVersion = 20;
constexpr Byte kRowMarker = 0xFE;
enum : Byte { rsOriginal = 1, rsDeleted = 2, rsInserted = 4, rsUpdated = 8 };

using TRow = TBufDataset::TRow;
using TSlot = TBufDataset::TSlot;

[[noreturn]] void NotRecognised() { DatabaseError(DbMsg::SStreamNotRecognised); }

// --- Base64 ---------------------------------------------------------------------------------

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

AnsiString Base64Encode(std::string_view AData) {
  AnsiString out;
  std::size_t i = 0;
  for (; i + 2 < AData.size(); i += 3) {
    const unsigned v = (static_cast<Byte>(AData[i]) << 16) | (static_cast<Byte>(AData[i + 1]) << 8) |
                       static_cast<Byte>(AData[i + 2]);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  if (i < AData.size()) {
    unsigned v = static_cast<Byte>(AData[i]) << 16;
    if (i + 1 < AData.size()) v |= static_cast<Byte>(AData[i + 1]) << 8;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < AData.size() ? kB64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

AnsiString Base64Decode(std::string_view AText) {
  AnsiString out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : AText) {
    const char* p = std::strchr(kB64, c);
    if (c == '\0' || !p) continue;  // padding and white space
    acc = (acc << 6) | static_cast<unsigned>(p - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// --- Text in dfXML: each byte a character ---------------------------------------------------

AnsiString WidenBytes(std::string_view ABytes) {
  AnsiString out;
  for (char c : ABytes) Utf8Append(out, static_cast<Byte>(c));
  return out;
}

// The platform's packets hold UTF-8 bytes written as characters; a text
// whose characters all lie below 256 and whose bytes then form UTF-8 is such
// a text.  Anything else is taken as written.
AnsiString NarrowText(const AnsiString& AText) {
  AnsiString bytes;
  bool narrow = true;
  for (const char *p = AText.data(), *end = p + AText.size(); p < end;) {
    char32_t c = Utf8Decode(p, end);
    if (c > 0xFF) {
      narrow = false;
      break;
    }
    bytes += static_cast<char>(c);
  }
  if (narrow && IsValidUtf8(bytes)) return bytes;
  return AText;
}

// --- Binary helpers ------------------------------------------------------------------------------

void WriteText(TStream* S, std::string_view AText) {
  const auto n = static_cast<Integer>(AText.size());
  S->WriteBuffer(&n, 4);
  if (n > 0) S->WriteBuffer(AText.data(), n);
}

AnsiString ReadText(TStream* S) {
  Integer n;
  S->ReadBuffer(&n, 4);
  if (n < 0 || n > S->Size() - S->Position()) NotRecognised();
  AnsiString text(static_cast<std::size_t>(n), '\0');
  if (n > 0) S->ReadBuffer(text.data(), n);
  return text;
}

bool IsStringType(TFieldType AType) {
  return AType == ftString || AType == ftFixedChar || AType == ftGuid;
}
bool IsWideType(TFieldType AType) { return AType == ftWideString || AType == ftFixedWideChar; }

// The value of a slot as the binary packet carries it: texts and bytes with
// their length, the rest as it lies in the record.
AnsiString SlotText(const TRow& ARow, const TSlot& ASlot, Integer AIndex) {
  const Byte* p = ARow.Data.data() + ASlot.Offset;
  if (ASlot.Blob) return ARow.Blobs[static_cast<std::size_t>(AIndex)];
  if (IsStringType(ASlot.Type))
    return AnsiString(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), ASlot.Size));
  if (IsWideType(ASlot.Type)) {
    const auto* w = reinterpret_cast<const char16_t*>(p);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(ASlot.Size / 2) && w[n] != 0) ++n;
    return Utf16ToUtf8(std::u16string_view(w, n));
  }
  if (ASlot.Type == ftBytes) return AnsiString(reinterpret_cast<const char*>(p), static_cast<std::size_t>(ASlot.Size));
  if (ASlot.Type == ftVarBytes) {
    Word n;
    std::memcpy(&n, p, 2);
    n = std::min<Word>(n, static_cast<Word>(ASlot.Size - 2));
    return AnsiString(reinterpret_cast<const char*>(p + 2), n);
  }
  return AnsiString(reinterpret_cast<const char*>(p), static_cast<std::size_t>(ASlot.Size));
}

void SetSlotText(TRow& ARow, const TSlot& ASlot, Integer AIndex, const AnsiString& AValue) {
  Byte* p = ARow.Data.data() + ASlot.Offset;
  if (ASlot.Blob) {
    ARow.Blobs[static_cast<std::size_t>(AIndex)] = AValue;
    return;
  }
  std::memset(p, 0, static_cast<std::size_t>(ASlot.Size));
  if (IsStringType(ASlot.Type)) {
    std::memcpy(p, AValue.data(), std::min<std::size_t>(AValue.size(), static_cast<std::size_t>(ASlot.Size - 1)));
  } else if (IsWideType(ASlot.Type)) {
    UnicodeString w = Utf8ToUtf16(AValue);
    std::memcpy(p, w.data(), std::min<std::size_t>(w.size() * 2, static_cast<std::size_t>(ASlot.Size - 2)));
  } else if (ASlot.Type == ftVarBytes) {
    const Word n = static_cast<Word>(std::min<std::size_t>(AValue.size(), static_cast<std::size_t>(ASlot.Size - 2)));
    std::memcpy(p, &n, 2);
    std::memcpy(p + 2, AValue.data(), n);
  } else {
    std::memcpy(p, AValue.data(), std::min<std::size_t>(AValue.size(), static_cast<std::size_t>(ASlot.Size)));
  }
}

bool IsVarLength(const TSlot& ASlot) {
  return ASlot.Blob || IsStringType(ASlot.Type) || IsWideType(ASlot.Type) || ASlot.Type == ftBytes ||
         ASlot.Type == ftVarBytes;
}

bool IsNull(const TRow& ARow, Integer AIndex) {
  return (ARow.Data[static_cast<std::size_t>(AIndex / 8)] & (1 << (AIndex % 8))) != 0;
}

void SetNull(TRow& ARow, Integer AIndex, bool ANull) {
  Byte& b = ARow.Data[static_cast<std::size_t>(AIndex / 8)];
  b = static_cast<Byte>(ANull ? b | (1 << (AIndex % 8)) : b & ~(1 << (AIndex % 8)));
}

// The entries a row makes in a packet: the row state and the values.
struct TEntry {
  const TRow* Values;
  Byte State;
  Integer Order;
};

std::vector<TEntry> EntriesOf(const std::vector<TBufDataset::TRowPtr>& ARows) {
  std::vector<TEntry> entries;
  for (const auto& row : ARows) {
    switch (row->Status) {
      case usModified:
        entries.push_back({row->Original.get(), rsOriginal, row->UpdateOrder});
        entries.push_back({row.get(), rsUpdated, row->UpdateOrder});
        break;
      case usDeleted:
        entries.push_back({row->Original ? row->Original.get() : row.get(), rsDeleted, row->UpdateOrder});
        break;
      case usInserted:
        entries.push_back({row.get(), rsInserted, row->UpdateOrder});
        break;
      default:
        entries.push_back({row.get(), 0, -1});
        break;
    }
  }
  return entries;
}

// Rebuilds rows from packet entries in order (an original entry waits for
// its updated one).
class TRowBuilder {
 public:
  // Rows of AMaskAndData bytes; with AHasBlobs a blob text for each of
  // ASlots fields.
  TRowBuilder(Integer AMaskAndData, std::size_t ASlots, bool AHasBlobs)
      : FDataSize(AMaskAndData), FSlots(AHasBlobs ? ASlots : 0) {}
  TBufDataset::TRowPtr NewValues() {
    TBufDataset::TRowPtr row = TRow::New(static_cast<std::size_t>(FDataSize));
    if (FSlots > 0) row->Blobs.assign(FSlots, AnsiString());
    return row;
  }
  void Add(TBufDataset::TRowPtr AValues, Byte AState, Integer AOrder, std::vector<TBufDataset::TRowPtr>& ARows) {
    AValues->UpdateOrder = AState ? AOrder : -1;
    if (AState & rsDeleted) {
      AValues->Status = usDeleted;
      TBufDataset::TRowPtr original = TRow::New(static_cast<std::size_t>(FDataSize));
      original->Data = AValues->Data;
      original->Blobs = AValues->Blobs;
      AValues->Original = std::move(original);
      ARows.push_back(std::move(AValues));
    } else if (AState & rsOriginal) {
      FPending = std::move(AValues);
    } else if (AState & rsUpdated) {
      AValues->Status = usModified;
      AValues->Original = std::move(FPending);
      if (!AValues->Original) {
        AValues->Original = TRow::New(static_cast<std::size_t>(FDataSize));
        AValues->Original->Data = AValues->Data;
        AValues->Original->Blobs = AValues->Blobs;
      }
      ARows.push_back(std::move(AValues));
    } else {
      AValues->Status = AState & rsInserted ? usInserted : usUnmodified;
      ARows.push_back(std::move(AValues));
    }
    if (AState) FMaxOrder = std::max(FMaxOrder, AOrder);
  }
  Integer NextOrder() const { return FMaxOrder + 1; }

 private:
  Integer FDataSize;
  std::size_t FSlots;
  TBufDataset::TRowPtr FPending;
  Integer FMaxOrder = -1;
};

// --- XML -------------------------------------------------------------------------------------------

struct TXmlType {
  TFieldType Type;
  const char* FieldType;
  const char* SubType;
};

// The platform's names, in the order they are looked up when reading.
constexpr TXmlType kXmlTypes[] = {
    {ftGuid, "string", "Guid"},         {ftString, "string", ""},
    {ftFixedChar, "string", ""},        {ftWideString, "string.uni", ""},
    {ftFixedWideChar, "string.uni", ""}, {ftSmallint, "i2", ""},
    {ftAutoInc, "i4", "Autoinc"},       {ftInteger, "i4", ""},
    {ftWord, "i4", ""},                 {ftLargeint, "i8", ""},
    {ftBoolean, "boolean", ""},         {ftCurrency, "r8", "Money"},
    {ftFloat, "r8", ""},                {ftBCD, "fixed", ""},
    {ftFMTBcd, "fixedFMT", ""},         {ftDate, "date", ""},
    {ftTime, "time", ""},               {ftDateTime, "datetime", ""},
    {ftBlob, "bin.hex", "Binary"},      {ftMemo, "bin.hex", "Text"},
    {ftGraphic, "bin.hex", "Graphics"}, {ftFmtMemo, "bin.hex", "Formatte"},
    {ftParadoxOle, "bin.hex", "Ole"},   {ftDBaseOle, "bin.hex", "Ole"},
    {ftTypedBinary, "bin.hex", "Graphics"}, {ftWideMemo, "bin.hex", "WideText"},
    {ftBytes, "bin.hex", ""},           {ftVarBytes, "bin.hex", ""},
};

const TXmlType* XmlTypeOf(TFieldType AType) {
  for (const TXmlType& t : kXmlTypes)
    if (t.Type == AType) return &t;
  return nullptr;
}

AnsiString EscapeAttribute(std::string_view AText) {
  AnsiString out;
  for (char c : AText) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#x9;"; break;
      case '\r': out += "&#xD;"; break;
      case '\n': out += "&#xA;"; break;
      default: out += c; break;
    }
  }
  return out;
}

using TAttributes = std::vector<std::pair<AnsiString, AnsiString>>;

// An element with its attributes in the platform's order: shorter names
// first, names of one length in byte order.
AnsiString Element(const AnsiString& AIndent, const AnsiString& AName, TAttributes AAttributes) {
  std::stable_sort(AAttributes.begin(), AAttributes.end(), [](const auto& A, const auto& B) {
    if (A.first.size() != B.first.size()) return A.first.size() < B.first.size();
    return A.first < B.first;
  });
  AnsiString out = AIndent + "<" + AName;
  for (const auto& [name, value] : AAttributes) out += " " + name + "=\"" + EscapeAttribute(value) + "\"";
  return out + "/>\n";
}

// A value as the XML packet writes it.
AnsiString XmlValue(const TRow& ARow, const TSlot& ASlot, Integer AIndex, bool AUtf8) {
  const Byte* p = ARow.Data.data() + ASlot.Offset;
  auto text = [&](const AnsiString& S) { return AUtf8 ? S : WidenBytes(S); };
  auto raw = [&](auto AType) {
    decltype(AType) v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  switch (ASlot.Type) {
    case ftString:
    case ftFixedChar:
    case ftGuid:
    case ftWideString:
    case ftFixedWideChar:
      return text(SlotText(ARow, ASlot, AIndex));
    case ftMemo:
    case ftFmtMemo:
      return text(ARow.Blobs[static_cast<std::size_t>(AIndex)]);
    case ftWideMemo: {
      const AnsiString& b = ARow.Blobs[static_cast<std::size_t>(AIndex)];
      UnicodeString w(b.size() / 2, u'\0');
      std::memcpy(w.data(), b.data(), w.size() * 2);
      return text(Utf16ToUtf8(w));
    }
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes:
      return Base64Encode(SlotText(ARow, ASlot, AIndex));
    case ftSmallint: return IntToStr(raw(SmallInt{}));
    case ftWord: return IntToStr(raw(Word{}));
    case ftInteger:
    case ftAutoInc: return IntToStr(raw(Integer{}));
    case ftLargeint: return IntToStr(raw(Int64{}));
    case ftBoolean: return raw(SmallInt{}) != 0 ? "True" : "False";
    case ftFloat:
    case ftCurrency: return FloatToStr(raw(Double{}));
    case ftBCD: return CurrToStr(::Currency{raw(Int64{})});
    case ftFMTBcd: {
      const char* text = reinterpret_cast<const char*>(ARow.Data.data() + ASlot.Offset);
      return decimals::WithSeparator(std::string_view(text, strnlen(text, decimals::kDecimalSlotSize)),
                                     FormatSettings().DecimalSeparator);
    }
    case ftDate: return DateToStr(raw(Double{}));
    case ftTime: return TimeToStr(raw(Double{}));
    case ftDateTime: return DateTimeToStr(raw(Double{}));
    default: return "";
  }
}

double ReadFloatText(const AnsiString& AText) {
  Extended v;
  if (TryStrToFloat(AText, v)) return v;
  TFormatSettings fs = FormatSettings();
  fs.DecimalSeparator = '.';
  if (TryStrToFloat(AText, v, fs)) return v;
  fs.DecimalSeparator = ',';
  if (TryStrToFloat(AText, v, fs)) return v;
  RaiseConvertError(Format(RtlMsg::SInvalidFloat, {AText}));
}

void SetXmlValue(TRow& ARow, const TSlot& ASlot, Integer AIndex, const AnsiString& AText) {
  Byte* p = ARow.Data.data() + ASlot.Offset;
  auto put = [&](auto AValue) { std::memcpy(p, &AValue, sizeof AValue); };
  switch (ASlot.Type) {
    case ftString:
    case ftFixedChar:
    case ftGuid:
    case ftWideString:
    case ftFixedWideChar:
      SetSlotText(ARow, ASlot, AIndex, NarrowText(AText));
      break;
    case ftMemo:
    case ftFmtMemo:
      ARow.Blobs[static_cast<std::size_t>(AIndex)] = NarrowText(AText);
      break;
    case ftWideMemo: {
      UnicodeString w = Utf8ToUtf16(NarrowText(AText));
      ARow.Blobs[static_cast<std::size_t>(AIndex)].assign(reinterpret_cast<const char*>(w.data()), w.size() * 2);
      break;
    }
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes:
      SetSlotText(ARow, ASlot, AIndex, Base64Decode(AText));
      break;
    case ftSmallint: put(static_cast<SmallInt>(StrToInt(AText))); break;
    case ftWord: put(static_cast<Word>(StrToInt(AText))); break;
    case ftInteger:
    case ftAutoInc: put(static_cast<Integer>(StrToInt(AText))); break;
    case ftLargeint: put(StrToInt64(AText)); break;
    case ftBoolean: put(static_cast<SmallInt>(StrToBool(AText) ? 1 : 0)); break;
    case ftFloat:
    case ftCurrency: put(ReadFloatText(AText)); break;
    case ftFMTBcd: {
      std::string value;
      if (!decimals::Parse(AText, FormatSettings().DecimalSeparator, true, value))
        DatabaseErrorFmt(DbMsg::SNotAFloat, {AText});
      SetSlotText(ARow, ASlot, AIndex, value);
      break;
    }
    case ftBCD: {
      ::Currency c;
      if (!TryStrToCurr(AText, c)) c = FloatToCurr(ReadFloatText(AText));
      put(c.Value);
      break;
    }
    case ftDate: put(StrToDate(AText)); break;
    case ftTime: put(StrToTime(AText)); break;
    case ftDateTime: put(StrToDateTime(AText)); break;
    default: break;
  }
  SetNull(ARow, AIndex, false);
}

}  // namespace

// --- Writing ---------------------------------------------------------------------------------------

void TBufPacketIO::Write(TBufDataset* ADataSet, TStream* AStream, TDataPacketFormat AFormat) {
  const std::vector<TSlot>& slots = ADataSet->FSlots;
  TFieldDefs* defs = ADataSet->FieldDefs();
  const std::vector<TEntry> entries = EntriesOf(ADataSet->FRows);
  if (AFormat == dfXML || AFormat == dfXMLUTF8) {
    const bool utf8 = AFormat == dfXMLUTF8;
    AnsiString out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATAPACKET Version=\"2.0\">\n  <METADATA>\n    <FIELDS>\n";
    for (Integer i = 0; i < defs->Count(); ++i) {
      TFieldDef* def = defs->Items(i);
      const TXmlType* type = XmlTypeOf(def->DataType());
      TAttributes attrs = {{"attrname", def->Name()}, {"fieldname", def->Name()},
                           {"fieldtype", type ? type->FieldType : ""}};
      if (type && *type->SubType) attrs.emplace_back("subtype", type->SubType);
      if (def->Size() > 0) attrs.emplace_back("width", IntToStr(def->Size()));
      out += Element("      ", "FIELD", attrs);
    }
    out += "    </FIELDS>\n";
    // The change log: each change with its row and its original row.
    std::map<Integer, AnsiString> log;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      const TEntry& entry = entries[e];
      const auto row = static_cast<Integer>(e) + 1;
      if (entry.State == rsUpdated)
        log[entry.Order] = IntToStr(row) + " " + IntToStr(row - 1) + " " + IntToStr(entry.State);
      else if (entry.State == rsDeleted)
        log[entry.Order] = IntToStr(row) + " " + IntToStr(row) + " " + IntToStr(entry.State);
      else if (entry.State == rsInserted)
        log[entry.Order] = IntToStr(row) + " 0 " + IntToStr(entry.State);
    }
    TAttributes params = {{"AUTOINCVALUE", IntToStr(ADataSet->FAutoIncValue)}};
    if (!log.empty()) {
      AnsiString text;
      for (const auto& [order, triple] : log) text += (text.empty() ? "" : " ") + triple;
      params.emplace_back("CHANGE_LOG", text);
    }
    out += Element("    ", "PARAMS", params);
    out += "  </METADATA>\n  <ROWDATA>\n";
    for (const TEntry& entry : entries) {
      TAttributes attrs;
      for (Integer i = 0; i < static_cast<Integer>(slots.size()); ++i)
        if (!IsNull(*entry.Values, i))
          attrs.emplace_back(defs->Items(i)->Name(),
                             XmlValue(*entry.Values, slots[static_cast<std::size_t>(i)], i, utf8));
      if (entry.State) attrs.emplace_back("RowState", IntToStr(entry.State));
      out += Element("    ", "ROW", attrs);
    }
    out += "  </ROWDATA>\n</DATAPACKET>\n";
    AStream->WriteBuffer(out.data(), static_cast<Int64>(out.size()));
    return;
  }
  AStream->WriteBuffer(kBinaryIdent, sizeof kBinaryIdent - 1);
  AStream->WriteByte(kBinaryVersion);
  AStream->WriteWord(static_cast<Word>(defs->Count()));
  for (Integer i = 0; i < defs->Count(); ++i) {
    TFieldDef* def = defs->Items(i);
    WriteText(AStream, def->Name());
    WriteText(AStream, def->Name());
    AStream->WriteWord(static_cast<Word>(def->Size()));
    AStream->WriteWord(static_cast<Word>(def->DataType()));
    AStream->WriteByte(def->Attributes().Contains(faReadonly) ? 1 : 0);
  }
  AStream->WriteDWord(static_cast<DWord>(ADataSet->FAutoIncValue));
  const auto maskSize = static_cast<std::size_t>(ADataSet->FMaskSize);
  for (const TEntry& entry : entries) {
    AStream->WriteByte(kRowMarker);
    AStream->WriteByte(entry.State);
    if (entry.State) AStream->WriteDWord(static_cast<DWord>(entry.Order));
    AStream->WriteBuffer(entry.Values->Data.data(), static_cast<Int64>(maskSize));
    for (Integer i = 0; i < static_cast<Integer>(slots.size()); ++i) {
      if (IsNull(*entry.Values, i)) continue;
      const TSlot& slot = slots[static_cast<std::size_t>(i)];
      AnsiString value = SlotText(*entry.Values, slot, i);
      if (IsVarLength(slot))
        WriteText(AStream, value);
      else
        AStream->WriteBuffer(value.data(), static_cast<Int64>(value.size()));
    }
  }
}

// --- Reading ---------------------------------------------------------------------------------------

void TBufPacketIO::Read(TBufDataset* ADataSet, TStream* AStream, TDataPacketFormat AFormat) {
  const Int64 start = AStream->Position();
  char ident[sizeof kBinaryIdent - 1] = {};
  const bool binary = AStream->Read(ident, sizeof ident) == sizeof ident &&
                      std::memcmp(ident, kBinaryIdent, sizeof ident) == 0;
  if (AFormat == dfBinary && !binary) NotRecognised();
  TFieldDefs* defs = ADataSet->FieldDefs();
  std::vector<TBufDataset::TRowPtr> rows;
  Integer autoInc = 1;
  Integer nextOrder = 0;
  if (binary) {
    if (AStream->ReadByte() != kBinaryVersion) NotRecognised();
    const Word count = AStream->ReadWord();
    defs->Clear();
    for (Word i = 0; i < count; ++i) {
      const AnsiString name = ReadText(AStream);
      ReadText(AStream);
      const Word size = AStream->ReadWord();
      const Word type = AStream->ReadWord();
      const Byte readOnly = AStream->ReadByte();
      if (type > ftWideMemo) NotRecognised();
      TFieldDef* def = defs->Add(name, static_cast<TFieldType>(type));
      def->SetSize(size);
      if (readOnly) def->SetAttributes(def->Attributes() + TFieldAttributes{faReadonly});
    }
    ADataSet->BuildLayout();
    autoInc = static_cast<Integer>(AStream->ReadDWord());
    const std::vector<TSlot>& slots = ADataSet->FSlots;
    TRowBuilder builder(ADataSet->FDataSize, slots.size(), ADataSet->HasBlobs());
    while (AStream->Position() < AStream->Size()) {
      if (AStream->ReadByte() != kRowMarker) NotRecognised();
      const Byte state = AStream->ReadByte();
      const Integer order = state ? static_cast<Integer>(AStream->ReadDWord()) : -1;
      TBufDataset::TRowPtr values = builder.NewValues();
      AStream->ReadBuffer(values->Data.data(), ADataSet->FMaskSize);
      for (Integer i = 0; i < static_cast<Integer>(slots.size()); ++i) {
        if (IsNull(*values, i)) continue;
        const TSlot& slot = slots[static_cast<std::size_t>(i)];
        AnsiString value;
        if (IsVarLength(slot)) {
          value = ReadText(AStream);
        } else {
          value.assign(static_cast<std::size_t>(slot.Size), '\0');
          AStream->ReadBuffer(value.data(), slot.Size);
        }
        SetSlotText(*values, slot, i, value);
      }
      builder.Add(std::move(values), state, order, rows);
    }
    nextOrder = builder.NextOrder();
  } else {
    if (AFormat == dfBinary) NotRecognised();
    AStream->SetPosition(start);
    TXMLDocument* doc = nullptr;
    try {
      ReadXMLFile(doc, AStream);
    } catch (const RaisedException&) {
      NotRecognised();
    }
    TOwned<TXMLDocument> owned(doc);
    TDOMElement* root = doc->DocumentElement();
    if (!root || root->TagName() != "DATAPACKET") NotRecognised();
    TDOMNode* meta = root->FindNode("METADATA");
    TDOMNode* fields = meta ? meta->FindNode("FIELDS") : nullptr;
    if (!fields) NotRecognised();
    defs->Clear();
    for (TDOMNode* n = fields->FirstChild(); n; n = n->NextSibling()) {
      auto* field = dynamic_cast<TDOMElement*>(n);
      if (!field || field->TagName() != "FIELD") continue;
      const AnsiString fieldType = field->GetAttribute("fieldtype");
      const AnsiString subType = field->GetAttribute("subtype");
      const TXmlType* type = nullptr;
      for (const TXmlType& t : kXmlTypes)
        if (fieldType == t.FieldType && (subType == t.SubType || (!*t.SubType && subType.empty()))) {
          type = &t;
          break;
        }
      AnsiString name = field->GetAttribute("fieldname");
      if (name.empty()) name = field->GetAttribute("attrname");
      if (!type) DatabaseErrorFmt(DbMsg::SUnknownFieldType, {name});
      TFieldDef* def = defs->Add(name, type->Type);
      const AnsiString width = field->GetAttribute("width");
      if (!width.empty()) def->SetSize(StrToInt(width));
    }
    ADataSet->BuildLayout();
    TDOMElement* params = meta ? dynamic_cast<TDOMElement*>(meta->FindNode("PARAMS")) : nullptr;
    std::map<Integer, Integer> orders;  // row number -> change-log place
    if (params) {
      const AnsiString value = params->GetAttribute("AUTOINCVALUE");
      if (!value.empty()) autoInc = StrToIntDef(value, 1);
      std::vector<Integer> numbers;
      const AnsiString log = params->GetAttribute("CHANGE_LOG");
      for (std::size_t pos = 0; pos < log.size();) {
        while (pos < log.size() && log[pos] == ' ') ++pos;
        std::size_t end = log.find(' ', pos);
        if (end == std::string::npos) end = log.size();
        if (end > pos) numbers.push_back(StrToIntDef(log.substr(pos, end - pos), 0));
        pos = end;
      }
      for (std::size_t i = 0; i + 2 < numbers.size(); i += 3) orders[numbers[i]] = static_cast<Integer>(i / 3);
      for (std::size_t i = 0; i + 2 < numbers.size(); i += 3)
        if (numbers[i + 1] > 0 && numbers[i + 1] != numbers[i]) orders[numbers[i + 1]] = static_cast<Integer>(i / 3);
    }
    TDOMNode* rowData = root->FindNode("ROWDATA");
    const std::vector<TSlot>& slots = ADataSet->FSlots;
    TRowBuilder builder(ADataSet->FDataSize, slots.size(), ADataSet->HasBlobs());
    Integer number = 0;
    for (TDOMNode* n = rowData ? rowData->FirstChild() : nullptr; n; n = n->NextSibling()) {
      auto* row = dynamic_cast<TDOMElement*>(n);
      if (!row || row->TagName() != "ROW") continue;
      ++number;
      TBufDataset::TRowPtr values = builder.NewValues();
      for (Integer i = 0; i < static_cast<Integer>(slots.size()); ++i) SetNull(*values, i, true);
      for (Integer i = 0; i < static_cast<Integer>(slots.size()); ++i) {
        const AnsiString& name = defs->Items(i)->Name();
        if (row->HasAttribute(name)) SetXmlValue(*values, slots[static_cast<std::size_t>(i)], i, row->GetAttribute(name));
      }
      const Byte state = static_cast<Byte>(StrToIntDef(row->GetAttribute("RowState"), 0));
      auto order = orders.find(number);
      builder.Add(std::move(values), state, order == orders.end() ? nextOrder : order->second, rows);
    }
    nextOrder = builder.NextOrder();
  }
  ADataSet->ClearRows();
  ADataSet->FRows = std::move(rows);
  for (const auto& row : ADataSet->FRows) ADataSet->Live(row.get());
  ADataSet->FAutoIncValue = autoInc;
  ADataSet->FNextUpdateOrder = nextOrder;
  ADataSet->FCreated = true;
}
