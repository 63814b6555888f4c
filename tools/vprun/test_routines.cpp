#include "tools/vprun/test_routines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/classes/threads.h"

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

// --- The routine table -----------------------------------------------------------------------

Variant Print(TArgs& A) {
  WriteLine(VarToStr(A[0]));
  return Variant();
}

Variant PrintQuoted(TArgs& A) {
  WriteLine('[' + VarToStr(A[0]) + "]");
  return Variant();
}

Variant Trace(TArgs& A) {
  Variant v = A[0];
  WriteLine("trace " + VarToStr(v));
  return v;
}

Variant Zero(TArgs&) { return 0; }

// The number of live objects (fixtures that show what a run keeps).
Variant LiveObjects(TArgs&) { return static_cast<Int64>(LiveObjectCount()); }

// What the message loop does for calls other threads post: runs them as
// they come, for the given time.
Variant ProcessQueued(TArgs& A) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(A.Int(0));
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    CheckSynchronize(static_cast<Integer>(std::max<long long>(1, left)));
  }
  return Variant();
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

Variant FileText(TArgs& A) {
  std::ifstream in(A.Str(0), std::ios::binary);
  return AnsiString((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Test routines with no counterpart in the built-in library, which every
// script sees too.
const TMemberRow kRoutines[] = {
    MethodRow<&Print>("procedure Print(V: Variant)", 1),
    MethodRow<&Trace>("function TestTrace(V: Variant): Variant", 1),
    MethodRow<&Trace>("function TestTraceInt(V: Integer): Integer", 1),
    MethodRow<&Trace>("function TestTraceBool(V: Boolean): Boolean", 1),
    MethodRow<&Zero>("function TestZero(): Integer", 0),
    MethodRow<&LiveObjects>("function TestLiveObjects(): Int64", 0),
    MethodRow<&ProcessQueued>("procedure TestProcessQueued(Milliseconds: Integer)", 1),
    MethodRow<&SetText>("function TestSetText(S: Variant): String", 1),
    MethodRow<&FileText>("function TestFileText(FileName: String): String", 1),
    // Declaration texts are lenient: the unclosed "')" is an empty string.
    MethodRow<&PrintQuoted>("procedure TestPrintQuoted(S: String = ')", 1),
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

TMethodsDef* Table = nullptr;

// --- The importer: nothing of its own (the core bindings give TObject,
// Exception and the records), only the faulty constants on request.

const TBindingTable kTable{};

}  // namespace

const TBindingTable& TVprunImporter::Table() const { return kTable; }

void InitVprunTable() { Table = AppendMethodTable(new TVprunMethods()); }

void DoneVprunTable() { ReleaseMethodTable(Table); }

void TVprunImporter::RegisterConsts(TAddConstProc AddConst) {
  inherited::RegisterConsts(AddConst);
  if (!FaultyRegistrations("consts")) return;
  AddConst("Answer", "Integer", 42);
  AddConst("Answer", "Integer", 43);
}
