// TStream and its kinds, and TEncoding.
#include <cstring>

#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Classes_rows.h"
#include "platform/classes/streams.h"
#include "platform/rtl/encoding.h"

namespace {

// --- Read and Write ------------------------------------------------------------------
//
// The kind of the value the Buffer variable holds decides how many bytes
// move: numbers and Booleans their own width (in the machine's byte
// order), text Count bytes.

// The width of a number kind; 0 for any other kind.
std::size_t NumberWidth(TVarType AKind) {
  switch (AKind) {
    case varSmallint:
      return 2;
    case varInteger:
      return 4;
    case varDouble:
      return 8;
    case varBoolean:
    case varShortInt:
    case varByte:
      return 1;
    default:
      return 0;
  }
}

bool IsTextKind(TVarType AKind) { return AKind == varString || AKind == varOleStr || AKind == varUString; }

// The in-memory bytes of a number value (a Boolean as 1 or 0).
void NumberBytes(const Variant& AValue, Byte* ABytes) {
  switch (AValue.VType()) {
    case varDouble: {
      const double d = AValue.RawDouble();
      std::memcpy(ABytes, &d, 8);
      break;
    }
    case varBoolean:
      ABytes[0] = AValue.RawBool() ? 1 : 0;
      break;
    default: {
      const Int64 i = AValue.RawInt64();
      std::memcpy(ABytes, &i, NumberWidth(AValue.VType()));  // little-endian: the low bytes
      break;
    }
  }
}

Variant NumberValue(TVarType AKind, const Byte* ABytes) {
  switch (AKind) {
    case varSmallint: {
      SmallInt v;
      std::memcpy(&v, ABytes, 2);
      return v;
    }
    case varInteger: {
      Integer v;
      std::memcpy(&v, ABytes, 4);
      return v;
    }
    case varDouble: {
      double v;
      std::memcpy(&v, ABytes, 8);
      return v;
    }
    case varBoolean:
      return ABytes[0] != 0;
    case varShortInt:
      return static_cast<ShortInt>(ABytes[0]);
    default:
      return static_cast<Byte>(ABytes[0]);
  }
}

// The Buffer argument: a var parameter of pointer type arrives as the
// address of the script's variable, whose value decides what moves.  The
// variable keeps its value unless Read stores another (the call copies the
// element back).
struct TBuffer {
  explicit TBuffer(TArgs& A) {
    const Variant& argument = A[0];
    Value = argument;
    if (argument.IsInteger()) {
      const Int64 address = argument.AsInt64();
      if (address != 0 && IsLiveObject(reinterpret_cast<const void*>(static_cast<PtrInt>(address))))
        if (auto* variable = dynamic_cast<TIdentObject*>(ObjectFromAddress(address))) variable->Evaluate(Value);
    }
    A.SetOut(0, Value);
    Kind = Value.VType();
    Width = NumberWidth(Kind);
    // A number's in-memory bytes (a Boolean as 1 or 0); for Read the bytes
    // not read keep them.
    if (Width) NumberBytes(Value, Bytes);
  }
  Variant Value;
  TVarType Kind;
  std::size_t Width;
  Byte Bytes[8] = {};
};

Variant Stream_Write(TStream& Self, TArgs& A) {
  TBuffer buffer(A);
  if (buffer.Width) return static_cast<Integer>(Self.Write(buffer.Bytes, static_cast<Int64>(buffer.Width)));
  if (!IsTextKind(buffer.Kind)) return Variant();
  const AnsiString text = buffer.Value.AsString();
  if (text.empty()) return Variant();
  // Never past the text's own bytes.
  const Int64 count = std::min<Int64>(A.Int64(1), static_cast<Int64>(text.size()));
  return static_cast<Integer>(Self.Write(text.data(), count));
}

Variant Stream_Read(TStream& Self, TArgs& A) {
  TBuffer buffer(A);
  if (buffer.Width) {
    const Int64 read = Self.Read(buffer.Bytes, static_cast<Int64>(buffer.Width));
    A.SetOut(0, NumberValue(buffer.Kind, buffer.Bytes));
    return static_cast<Integer>(read);
  }
  if (!IsTextKind(buffer.Kind)) return 0;
  const Int64 count = A.Int64(1);
  if (count < 1) return 0;
  // What a short read leaves are zero bytes.
  AnsiString text(static_cast<std::size_t>(count), '\0');
  const Int64 read = Self.Read(text.data(), count);
  A.SetOut(0, text);
  return static_cast<Integer>(read);
}

// --- TStream ---------------------------------------------------------------------------

Variant Stream_Seek(TStream& Self, TArgs& A) {
  return Self.Seek(A.Int64(0), static_cast<Word>(A.Int64(1)));
}

using TStreamSize = Int64 (TStream::*)();

const TMemberRow kStreamMembers[] = {
    PropertyRow<&MemberGetter<static_cast<TStreamSize>(&TStream::Size)>, &MemberSetter<&TStream::SetSize>>("Size",
                                                                                                          "Int64"),
    MethodRow<&Stream_Seek>("function Seek(Offset: Integer; Origin: Word): Integer", 2),
    MethodRow<&Stream_Write>("function Write(var Buffer: Pointer; Count: Integer): Integer", 2),
    MethodRow<&Stream_Read>("function Read(var Buffer: Pointer; Count: Integer): Integer", 2),
    MethodRow<&MemberStub<&TStream::CopyFrom>>("function CopyFrom(Source: TStream; Count: Int64): Int64", 2),
    MethodRow<&MemberStub<&TStream::ReadAnsiString>>("function ReadAnsiString : String", 0),
    PropertyRow<&MemberGetter<&TStream::Position>, &MemberSetter<&TStream::SetPosition>>("Position", "Integer"),
};

// --- THandleStream, the memory streams, TFileStream -------------------------------------

const TMemberRow kHandleStreamMembers[] = {PropertyRow<&MemberGetter<&THandleStream::Handle>>("Handle", "THandle")};

const TMemberRow kCustomMemoryStreamMembers[] = {
    MethodRow<&MemberStub<&TCustomMemoryStream::SaveToStream>>("procedure SaveToStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TCustomMemoryStream::SaveToFile>>("procedure SaveToFile(const FileName: string)", 1),
};

const TMemberRow kMemoryStreamMembers[] = {
    MethodRow<&MemberStub<&TMemoryStream::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TMemoryStream::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TMemoryStream::LoadFromFile>>("procedure LoadFromFile(const FileName: string)", 1),
};

Variant FileStream_Create(TArgs& A) { return ResultOf(new TFileStream(A.Str(0), static_cast<Word>(A.Int64(1)))); }

const TMemberRow kFileStreamMembers[] = {
    MethodRow<&FileStream_Create>("constructor Create(FileName: string; Mode: Word)", 2),
};

// --- TStringStream ------------------------------------------------------------------------

Variant StringStream_Create(TArgs& A) { return ResultOf(new TStringStream(A.Str(0))); }

Variant StringStream_CreateEncoding(TArgs& A) {
  return ResultOf(new TStringStream(A.Str(0), A.Obj<TEncoding>(1, true), A.Bool(2)));
}

Variant StringStream_CreateCodePage(TArgs& A) {
  TOwned<TEncoding> encoding(TEncoding::GetEncoding(A.Int(1)));
  auto* stream = new TStringStream(A.Str(0), encoding.get(), true);
  encoding.release();
  return ResultOf(stream);
}

const TMemberRow kStringStreamMembers[] = {
    MethodRow<&StringStream_Create>("constructor Create(const AString: string)", 1),
    MethodRow<&StringStream_CreateEncoding>(
        "constructor CreateEncoding(const AString: string; AEncoding: TEncoding; AOwnsEncoding: Boolean = True)", 3),
    MethodRow<&StringStream_CreateCodePage>("constructor CreateCodePage(const AString: string; ACodePage: Integer)",
                                            2),
    MethodRow<&MemberStub<&TStringStream::WriteString>>("procedure WriteString(const AString: string)", 1),
    MethodRow<&MemberStub<&TStringStream::ReadString>>("function ReadString(Count: Longint): string", 1),
    PropertyRow<&MemberGetter<&TStringStream::DataString>>("DataString", "string"),
    PropertyRow<&MemberGetter<&TStringStream::Encoding>>("Encoding", "TEncoding"),
    PropertyRow<&MemberGetter<&TStringStream::OwnsEncoding>>("OwnsEncoding", "Boolean"),
};

// --- TEncoding --------------------------------------------------------------------------

Variant Encoding_EncodingName(TEncoding& Self) { return Utf8ToUtf16(Self.EncodingName()); }

// The standard encodings do not read the instance (they run on nil too).
template <TEncoding* (*Standard)()>
Variant StandardEncoding() {
  return ResultOf(Standard());
}

Variant Encoding_GetEncoding(TArgs& A) { return ResultOf(TEncoding::GetEncoding(A.Int(0))); }
Variant Encoding_GetEncodingOfName(TArgs& A) { return ResultOf(TEncoding::GetEncoding(A.Str(0))); }

const TMemberRow kEncodingMembers[] = {
    PropertyRow<&MemberGetter<&TEncoding::CodePage>>("CodePage", "Cardinal"),
    PropertyRow<&Encoding_EncodingName>("EncodingName", "string"),
    PropertyRow<&MemberGetter<&TEncoding::IsSingleByte>>("IsSingleByte", "Boolean"),
    StaticPropertyRow<&StandardEncoding<&TEncoding::ANSI>>("ANSI", "TEncoding"),
    StaticPropertyRow<&StandardEncoding<&TEncoding::ASCII>>("ASCII", "TEncoding"),
    StaticPropertyRow<&StandardEncoding<&TEncoding::BigEndianUnicode>>("BigEndianUnicode", "TEncoding"),
    StaticPropertyRow<&StandardEncoding<&TEncoding::Default>>("Default", "TEncoding"),
    StaticPropertyRow<&StandardEncoding<&TEncoding::SystemEncoding>>("SystemEncoding", "TEncoding"),
    StaticPropertyRow<&StandardEncoding<&TEncoding::Unicode>>("Unicode", "TEncoding"),
    StaticPropertyRow<&StandardEncoding<&TEncoding::UTF7>>("UTF7", "TEncoding"),
    StaticPropertyRow<&StandardEncoding<&TEncoding::UTF8>>("UTF8", "TEncoding"),
    StaticMethodRow<&Encoding_GetEncoding>("function GetEncoding(CodePage: Integer): TEncoding", 1),
    StaticMethodRow<&Encoding_GetEncodingOfName>("function GetEncodingOfName(const EncodingName: string): TEncoding", 1),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> StreamMembers() { return kStreamMembers; }
std::span<const TMemberRow> HandleStreamMembers() { return kHandleStreamMembers; }
std::span<const TMemberRow> CustomMemoryStreamMembers() { return kCustomMemoryStreamMembers; }
std::span<const TMemberRow> MemoryStreamMembers() { return kMemoryStreamMembers; }
std::span<const TMemberRow> FileStreamMembers() { return kFileStreamMembers; }
std::span<const TMemberRow> StringStreamMembers() { return kStringStreamMembers; }
std::span<const TMemberRow> EncodingMembers() { return kEncodingMembers; }
}  // namespace vp_classes
