#include "tools/vprun/test_routines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

VP_IMPLEMENT_CLASS(TVprunImporter)

bool FaultyRegistrations(const char* AWhat) {
  const char* value = std::getenv("VPRUN_FAULTY");
  return value && std::strcmp(value, AWhat) == 0;
}

void WriteLine(const AnsiString& AText) {
  std::fwrite(AText.data(), 1, AText.size(), stdout);
  std::fputc('\n', stdout);
}

namespace {

// Argument AIndex as text, read in place when it is a String (ATemp holds
// the text of any other value).
std::string_view TextParam(const TArgs& A, Integer AIndex, AnsiString& ATemp) {
  const Variant& value = A[AIndex];
  if (value.IsAnsiString()) return value.RawStr();
  ATemp = value.AsString();
  return ATemp;
}

// --- The routine table -----------------------------------------------------------------------

Variant Print(TArgs& A) {
  WriteLine(VarToStr(A[0]));
  return Variant();
}

Variant PrintQuoted(TArgs& A) {
  WriteLine("[" + VarToStr(A[0]) + "]");
  return Variant();
}

Variant Trace(TArgs& A) {
  Variant v = A[0];
  WriteLine("trace " + VarToStr(v));
  return v;
}

Variant IntToText(TArgs& A) { return IntToStr(A.Int64(0)); }
Variant TypeOfVariant(TArgs& A) { return static_cast<Integer>(VarType(A[0])); }
Variant VariantText(TArgs& A) { return VarToStr(A[0]); }
Variant Zero(TArgs&) { return 0; }

Variant Absolute(TArgs& A) {
  ::Int64 v = A.Int64(0);
  return static_cast<Integer>(v < 0 ? -v : v);
}

Variant Length(TArgs& A) {
  AnsiString temp;
  return static_cast<Integer>(TextParam(A, 0, temp).size());
}

Variant Pos(TArgs& A) {
  AnsiString substrTemp, sTemp;
  std::size_t at = TextParam(A, 1, sTemp).find(TextParam(A, 0, substrTemp));
  return at == std::string::npos ? 0 : static_cast<Integer>(at + 1);
}

Variant Copy(TArgs& A) {
  AnsiString temp;
  std::string_view s = TextParam(A, 0, temp);
  ::Int64 index = std::max<::Int64>(A.Int64(1), 1);
  ::Int64 count = A.Int64(2);
  if (count <= 0 || index > static_cast<::Int64>(s.size())) return AnsiString();
  return s.substr(index - 1, count);
}

Variant TextToInt(TArgs& A) {
  AnsiString temp;
  return StrToInt(TextParam(A, 0, temp));
}

Variant SetText(TArgs& A) {
  const TVpSetStorage* set = SetStorageFromAddress(A.Int64(0));
  AnsiString text = "[";
  for (Integer e = 0; e < 256; ++e)
    if (set->Has(e)) {
      if (text.size() > 1) text += ",";
      text += IntToStr(e);
    }
  return text + "]";
}

Variant ExceptionMessage(TArgs& A) { return A.Obj<Exception>(0)->Message(); }
Variant ExceptionClass(TArgs& A) { return AnsiString(A.Obj<Exception>(0)->ClassName()); }
Variant EventAssigned(TArgs& A) { return Assigned(A.Obj<TVpMethodValue>(0)->Method); }
Variant RaiseError(TArgs& A) { RaiseNew<Exception>(A.Str(0)); }

Variant FileExistsNow(TArgs& A) { return static_cast<bool>(std::ifstream(A.Str(0))); }

Variant FileText(TArgs& A) {
  std::ifstream in(A.Str(0), std::ios::binary);
  return AnsiString((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const TMemberRow kRoutines[] = {
    MethodRow<&Print>("procedure Print(V: Variant)", 1),
    MethodRow<&Trace>("function Trace(V: Variant): Variant", 1),
    MethodRow<&Trace>("function TraceInt(V: Integer): Integer", 1),
    MethodRow<&Trace>("function TraceBool(V: Boolean): Boolean", 1),
    MethodRow<&IntToText>("function IntToStr(I: Int64): String", 1),
    MethodRow<&TypeOfVariant>("function VarType(V: Variant): Integer", 1),
    MethodRow<&VariantText>("function VarToStr(V: Variant): String", 1),
    MethodRow<&Zero>("function Zero(): Integer", 0),
    MethodRow<&Absolute>("function Abs(X: Integer): Integer", 1),
    MethodRow<&Length>("function Length(S: String): Integer", 1),
    MethodRow<&Pos>("function Pos(Substr, S: String): Integer", 2),
    MethodRow<&Copy>("function Copy(S: String; Index, Count: Integer): String", 3),
    MethodRow<&TextToInt>("function StrToInt(S: String): Integer", 1),
    MethodRow<&SetText>("function SetText(S: Variant): String", 1),
    MethodRow<&RaiseError>("procedure RaiseError(Msg: String)", 1),
    MethodRow<&RaiseError>("procedure RaiseException(Msg: String)", 1),
    MethodRow<&ExceptionMessage>("function ExceptionMessage(E: Exception): String", 1),
    MethodRow<&ExceptionClass>("function ExceptionClass(E: Exception): String", 1),
    MethodRow<&EventAssigned>("function EventAssigned(E: Variant): Boolean", 1),
    MethodRow<&FileExistsNow>("function FileExists(FileName: String): Boolean", 1),
    MethodRow<&FileText>("function FileText(FileName: String): String", 1),
    // Declaration texts are lenient: the unclosed "')" is an empty string.
    MethodRow<&PrintQuoted>("procedure PrintQuoted(S: String = ')", 1),
};

// A wrong row: the declaration reads two parameters, the stub one.
const TMemberRow kWrongRows[] = {MethodRow<&Print>("procedure Print2(A, B: Variant)", 1)};

class TVprunMethods : public TTableMethods {
  VP_CLASS(TVprunMethods, TTableMethods)
 public:
  TVprunMethods() = default;
  std::span<const TMemberRow> Routines() const override { return kRoutines; }
  // The table's rows, then the faulty ones VPRUN_FAULTY asks for: "rows" a
  // wrong row, "routines" declarations that go to the compiler unchecked so
  // that its own messages show.
  void RegisterFunctions(TAddMethodProc AddMethod) override {
    inherited::RegisterFunctions(AddMethod);
    if (FaultyRegistrations("rows")) RegisterRoutineRows(CompilerOf(AddMethod), AddMethod, kWrongRows, ClassName());
    if (!FaultyRegistrations("routines")) return;
    const TCallHostMethod print(&vp_detail::CallThunk<&Print>, nullptr);
    AddMethod("function NoResultType(A: Integer)", print);
    AddMethod("Print2(V: Variant)", print);
    AddMethod("procedure Print(V: Variant)", print);
  }
};

VP_IMPLEMENT_CLASS(TVprunMethods)

// The table's single instance, in MethodTables() from start-up on.
struct TRegistration {
  TMethodsDef* Table = AppendMethodTable(new TVprunMethods());
  ~TRegistration() { ReleaseMethodTable(Table); }
} registration;

// --- The importer: nothing of its own (the core bindings give TObject,
// Exception and the records), only the faulty constants on request.

const TBindingTable kTable{};

}  // namespace

const TBindingTable& TVprunImporter::Table() const { return kTable; }

void TVprunImporter::RegisterConsts(TAddConstProc AddConst) {
  inherited::RegisterConsts(AddConst);
  if (!FaultyRegistrations("consts")) return;
  AddConst("Answer", "Integer", 42);
  AddConst("Answer", "Integer", 43);
}
