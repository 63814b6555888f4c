#include "tools/vprun/test_routines.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

VP_IMPLEMENT_CLASS(TVprunImporter)

bool FaultyRegistrations(const char* AWhat) {
  const char* value = std::getenv("VPRUN_FAULTY");
  return value && std::strcmp(value, AWhat) == 0;
}

namespace {

void WriteLine(const AnsiString& AText) {
  std::fwrite(AText.data(), 1, AText.size(), stdout);
  std::fputc('\n', stdout);
}

// Element AIndex of a parameter array as text, read in place when it is a
// String (ATemp holds the text of any other value).
std::string_view TextParam(const Variant& AParams, Integer AIndex, AnsiString& ATemp) {
  const Variant& value = AParams.ElementRef(AIndex);
  if (value.IsAnsiString()) return value.RawStr();
  ATemp = value.AsString();
  return ATemp;
}

// The host record of the tests: TPoint, two 32-bit fields X and Y.
constexpr Integer kPointSize = 8;

Integer ReadField(TObject* AInstance, Integer AOffset) {
  auto* buffer = static_cast<TVpRecordBuffer*>(AInstance);
  Integer v;
  std::memcpy(&v, buffer->Data.data() + AOffset, sizeof v);
  return v;
}

void WriteField(TObject* AInstance, Integer AOffset, const Variant& AValue) {
  auto* buffer = static_cast<TVpRecordBuffer*>(AInstance);
  Integer v = AValue.AsInteger();
  std::memcpy(buffer->Data.data() + AOffset, &v, sizeof v);
}

class TVprunMethods : public TMethodsDef {
  VP_CLASS(TVprunMethods, TMethodsDef)
 public:
  TVprunMethods() = default;

  void RegisterFunctions(TAddMethodProc AddMethod) override {
    AddMethod("procedure Print(V: Variant)", Stub<&TVprunMethods::CallPrint>());
    AddMethod("function Trace(V: Variant): Variant", Stub<&TVprunMethods::CallTrace>());
    AddMethod("function TraceInt(V: Integer): Integer", Stub<&TVprunMethods::CallTrace>());
    AddMethod("function TraceBool(V: Boolean): Boolean", Stub<&TVprunMethods::CallTrace>());
    AddMethod("function IntToStr(I: Int64): String", Stub<&TVprunMethods::CallIntToStr>());
    AddMethod("function VarType(V: Variant): Integer", Stub<&TVprunMethods::CallVarType>());
    AddMethod("function VarToStr(V: Variant): String", Stub<&TVprunMethods::CallVarToStr>());
    AddMethod("function Zero(): Integer", Stub<&TVprunMethods::CallZero>());
    AddMethod("function Abs(X: Integer): Integer", Stub<&TVprunMethods::CallAbs>());
    AddMethod("function Length(S: String): Integer", Stub<&TVprunMethods::CallLength>());
    AddMethod("function Pos(Substr, S: String): Integer", Stub<&TVprunMethods::CallPos>());
    AddMethod("function Copy(S: String; Index, Count: Integer): String", Stub<&TVprunMethods::CallCopy>());
    AddMethod("function StrToInt(S: String): Integer", Stub<&TVprunMethods::CallStrToInt>());
    AddMethod("function SetText(S: Variant): String", Stub<&TVprunMethods::CallSetText>());
    AddMethod("procedure RaiseError(Msg: String)", Stub<&TVprunMethods::CallRaiseError>());
    AddMethod("procedure RaiseException(Msg: String)", Stub<&TVprunMethods::CallRaiseError>());
    AddMethod("function ExceptionMessage(E: Exception): String", Stub<&TVprunMethods::CallExceptionMessage>());
    AddMethod("function ExceptionClass(E: Exception): String", Stub<&TVprunMethods::CallExceptionClass>());
    AddMethod("function EventAssigned(E: Variant): Boolean", Stub<&TVprunMethods::CallEventAssigned>());
    // Declaration texts are lenient: the unclosed "')" is an empty string.
    AddMethod("procedure PrintQuoted(S: String = ')", Stub<&TVprunMethods::CallPrintQuoted>());
    if (!FaultyRegistrations("routines")) return;
    AddMethod("function NoResultType(A: Integer)", Stub<&TVprunMethods::CallPrint>());
    AddMethod("Print2(V: Variant)", Stub<&TVprunMethods::CallPrint>());
    AddMethod("procedure Print(V: Variant)", Stub<&TVprunMethods::CallPrint>());
  }

 private:
  template <auto AMethod>
  TCallHostMethod Stub() {
    return TCallHostMethod::Of<AMethod>(this);
  }
  Variant CallPrint(TObject*, Variant& AParams) {
    WriteLine(VarToStr(AParams.GetElement(0)));
    return Variant();
  }
  Variant CallPrintQuoted(TObject*, Variant& AParams) {
    WriteLine("[" + VarToStr(AParams.GetElement(0)) + "]");
    return Variant();
  }
  Variant CallTrace(TObject*, Variant& AParams) {
    Variant v = AParams.GetElement(0);
    WriteLine("trace " + VarToStr(v));
    return v;
  }
  Variant CallIntToStr(TObject*, Variant& AParams) { return IntToStr(AParams.ElementRef(0).AsInt64()); }
  Variant CallVarType(TObject*, Variant& AParams) {
    return static_cast<Integer>(VarType(AParams.GetElement(0)));
  }
  Variant CallVarToStr(TObject*, Variant& AParams) { return VarToStr(AParams.GetElement(0)); }
  Variant CallZero(TObject*, Variant&) { return 0; }
  Variant CallAbs(TObject*, Variant& AParams) {
    Int64 v = AParams.ElementRef(0).AsInt64();
    return static_cast<Integer>(v < 0 ? -v : v);
  }
  Variant CallLength(TObject*, Variant& AParams) {
    AnsiString temp;
    return static_cast<Integer>(TextParam(AParams, 0, temp).size());
  }
  Variant CallPos(TObject*, Variant& AParams) {
    AnsiString substrTemp, sTemp;
    std::size_t at = TextParam(AParams, 1, sTemp).find(TextParam(AParams, 0, substrTemp));
    return at == std::string::npos ? 0 : static_cast<Integer>(at + 1);
  }
  Variant CallCopy(TObject*, Variant& AParams) {
    AnsiString temp;
    std::string_view s = TextParam(AParams, 0, temp);
    Int64 index = std::max<Int64>(AParams.ElementRef(1).AsInt64(), 1);
    Int64 count = AParams.ElementRef(2).AsInt64();
    if (count <= 0 || index > static_cast<Int64>(s.size())) return AnsiString();
    return s.substr(index - 1, count);
  }
  Variant CallStrToInt(TObject*, Variant& AParams) {
    AnsiString temp;
    return StrToInt(TextParam(AParams, 0, temp));
  }
  Variant CallSetText(TObject*, Variant& AParams) {
    const TVpSetStorage* set = SetStorageFromAddress(AParams.GetElement(0).AsInt64());
    AnsiString text = "[";
    for (Integer e = 0; e < 256; ++e)
      if (set->Has(e)) {
        if (text.size() > 1) text += ",";
        text += IntToStr(e);
      }
    return text + "]";
  }
  Variant CallExceptionMessage(TObject*, Variant& AParams) {
    return ObjectFromAddressAs<Exception>(AParams.GetElement(0).AsInt64())->Message();
  }
  Variant CallExceptionClass(TObject*, Variant& AParams) {
    return AnsiString(ObjectFromAddressAs<Exception>(AParams.GetElement(0).AsInt64())->ClassName());
  }
  Variant CallEventAssigned(TObject*, Variant& AParams) {
    return Assigned(ObjectFromAddressAs<TVpMethodValue>(AParams.GetElement(0).AsInt64())->Method);
  }
  Variant CallRaiseError(TObject*, Variant& AParams) {
    RaiseNew<Exception>(AParams.GetElement(0).AsString());
  }
};

VP_IMPLEMENT_CLASS(TVprunMethods)

// The table's single instance, in MethodTables() from start-up on.
struct TRegistration {
  TMethodsDef* Table = AppendMethodTable(new TVprunMethods());
  ~TRegistration() { ReleaseMethodTable(Table); }
} registration;

}  // namespace

void TVprunImporter::RegisterClasses(TAddClassProc AddClass, TAddRecordProc AddRecord) {
  AddClass(TObject::StaticClass(), "")->Importer = this;
  AddClass(Exception::StaticClass(), "");
  AddRecord("TPoint", kPointSize)->Importer = this;
}

void TVprunImporter::RegisterConsts(TAddConstProc AddConst) {
  if (!FaultyRegistrations("consts")) return;
  AddConst("Answer", "Integer", 42);
  AddConst("Answer", "Integer", 43);
}

void TVprunImporter::RegisterMembers(TVpType* AType) {
  if (AType->Key == "tobject") {
    AType->AddMethod("constructor Create", TCallHostMethod::Of<&TVprunImporter::CallCreate>(this));
    AType->AddMethod("procedure Free", TCallHostMethod::Of<&TVprunImporter::CallFree>(this));
    AType->AddMethod("function ClassName: String", TCallHostMethod::Of<&TVprunImporter::CallClassName>(this));
  } else if (AType->Key == "tpoint") {
    AType->AddProperty("X", "Integer", TPropGetter::Of<&TVprunImporter::GetX>(this),
                       TPropSetter::Of<&TVprunImporter::SetX>(this));
    AType->AddProperty("Y", "Integer", TPropGetter::Of<&TVprunImporter::GetY>(this),
                       TPropSetter::Of<&TVprunImporter::SetY>(this));
  }
}

Variant TVprunImporter::CallCreate(TObject*, Variant& AParams) {
  // Element N (here 0) holds the type being constructed.
  auto* type = static_cast<TVpType*>(vp_detail::CheckedObject(AParams.GetElement(0).AsInt64(), TVpType::StaticClass()));
  if (!type) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  TClass host = type->HostClass ? type->HostClass : TObject::StaticClass();
  if (!host->NewInstance) RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
  return ObjectToAddress(host->NewInstance());
}

Variant TVprunImporter::CallFree(TObject* AInstance, Variant&) {
  if (!AInstance) return Variant();
  // The object goes also when its script destructor raises.
  struct TRelease {
    TObject* Instance;
    ~TRelease() { Instance->Free(); }
  } release{AInstance};
  Compiler->FreeClassData(AInstance);
  return Variant();
}

Variant TVprunImporter::CallClassName(TObject* AInstance, Variant&) { return AnsiString(AInstance->ClassName()); }

Variant TVprunImporter::GetX(TObject* AInstance) { return ReadField(AInstance, 0); }
void TVprunImporter::SetX(TObject* AInstance, const Variant& AValue) { WriteField(AInstance, 0, AValue); }
Variant TVprunImporter::GetY(TObject* AInstance) { return ReadField(AInstance, 4); }
void TVprunImporter::SetY(TObject* AInstance, const Variant& AValue) { WriteField(AInstance, 4, AValue); }
