// Every bound class of the machine, from the binding tables its compilation
// registered: each method and property (the rows' and the published ones)
// called on nil and on a freed instance raises EAccessViolation, and a
// script catches it.  New bindings join the sweep by being in a table.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/vpi_binding.h"
#include "tests/support/machine.h"

// The sweep's program is large: compiling it allocates more than the
// sanitizer's default quarantine (256 MB) holds, which would let the freed
// instances' memory be reused before the sweep reaches them.  The host tests
// load the Firebird client too (cached updates, sort hooks): for its
// thread-local blocks the program runs as tests/support/asan_options.cpp
// says, with the sanitizer's interception of them off.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1024:intercept_tls_get_addr=0"; }

namespace {

using namespace test_support;

struct TDeclParam {
  AnsiString Type;  // empty: untyped
  bool ByReference = false;
};

struct TCall {
  AnsiString Label;       // Class.Member
  AnsiString Locals;      // declarations of the procedure making the call
  AnsiString Statement;   // the call on O
  bool NilIsNoOp = false;  // Free: nothing to do on nil
};

AnsiString Trimmed(const AnsiString& AText) {
  const std::size_t first = AText.find_first_not_of(" \t");
  if (first == AnsiString::npos) return "";
  return AText.substr(first, AText.find_last_not_of(" \t") - first + 1);
}

bool StartsWithWord(const AnsiString& AText, const char* AWord) {
  const std::size_t n = std::strlen(AWord);
  return AText.size() > n && AnsiSameText(AText.substr(0, n), AWord) && AText[n] == ' ';
}

// The name and parameters of a method declaration ("function Add(const S:
// String): Integer"); false for constructors and class methods.
bool ParseDeclaration(const AnsiString& ADecl, AnsiString& AName, std::vector<TDeclParam>& AParams) {
  AnsiString text = Trimmed(ADecl);
  if (StartsWithWord(text, "constructor") || StartsWithWord(text, "class")) return false;
  const std::size_t space = text.find(' ');
  if (space == AnsiString::npos) return false;
  text = Trimmed(text.substr(space + 1));
  const std::size_t open = text.find('(');
  const std::size_t nameEnd = std::min({open, text.find(':'), text.find(';'), text.size()});
  AName = Trimmed(text.substr(0, nameEnd));
  if (open == AnsiString::npos || open > nameEnd) return true;
  const std::size_t close = text.rfind(')');
  std::stringstream groups(text.substr(open + 1, close - open - 1));
  for (AnsiString group; std::getline(groups, group, ';');) {
    group = Trimmed(group);
    TDeclParam param;
    for (const char* modifier : {"const", "var", "out", "constref"})
      if (StartsWithWord(group, modifier)) {
        param.ByReference = std::strcmp(modifier, "const") != 0;
        group = Trimmed(group.substr(std::strlen(modifier) + 1));
      }
    const std::size_t colon = group.find(':');
    AnsiString names = colon == AnsiString::npos ? group : group.substr(0, colon);
    if (colon != AnsiString::npos) param.Type = Trimmed(group.substr(colon + 1, group.find('=') - colon - 1));
    for (char c : names)
      if (c == ',') AParams.push_back(param);
    AParams.push_back(param);
  }
  return true;
}

// A call of each member a script may call on an instance of the class row.
class TSweep {
 public:
  explicit TSweep(std::function<bool(const AnsiString&)> AKnownType) : FKnownType(std::move(AKnownType)) {}
  void AddRow(const TClassRow& ARow) {
    const AnsiString cls = ARow.Class()->ClassName;
    if (!FClasses.insert(cls).second) return;
    FClassOrder.push_back(ARow.Class());
    std::set<AnsiString, TTextLess> named;
    for (const TMemberRow& row : ARow.Members) {
      if (row.NoInstance || row.Kind == mrTwin) continue;
      named.insert(row.Text);
      if (row.Kind == mrMethod) {
        AnsiString name;
        std::vector<TDeclParam> params;
        if (!ParseDeclaration(row.Text, name, params)) continue;
        AnsiString locals, args;
        for (std::size_t i = 0; i < params.size(); ++i) {
          const AnsiString arg = "p" + std::to_string(i);
          const AnsiString type = params[i].Type;
          if (!args.empty()) args += ", ";
          if (AnsiLowerCase(type).starts_with("array")) {
            args += "[]";
            continue;
          }
          locals += "  " + arg + ": " + (type.empty() ? AnsiString("Variant") : type) + ";\n";
          args += arg;
        }
        const AnsiString call = "O." + name + (params.empty() ? AnsiString() : "(" + args + ")");
        Add(cls + "." + name, locals, StartsWithWord(Trimmed(row.Text), "function") ? "Value := " + call : call);
      } else if (row.Kind == mrProperty) {
        const AnsiString prop = cls + "." + row.Text;
        if (row.Get) Add(prop + " read", "", "Value := O." + AnsiString(row.Text));
        if (row.Set) Add(prop + " write", "  x: " + AnsiString(row.TypeName) + ";\n", "O." + AnsiString(row.Text) + " := x");
      } else if (row.Kind == mrIndexedProperty) {
        AnsiString locals, indexes;
        std::stringstream types{AnsiString(row.IndexTypes)};
        Integer n = 0;
        for (AnsiString type; std::getline(types, type, ',');) {
          const AnsiString index = "i" + std::to_string(n++);
          locals += "  " + index + ": " + Trimmed(type) + ";\n";
          indexes += (indexes.empty() ? "" : ", ") + index;
        }
        const AnsiString access = "O." + AnsiString(row.Text) + "[" + indexes + "]";
        if (row.Call) Add(cls + "." + row.Text + "[] read", locals, "Value := " + access);
        if (row.IndexedSet)
          Add(cls + "." + row.Text + "[] write", locals + "  x: " + row.TypeName + ";\n", access + " := x");
      }
    }
    // The published properties the rows do not name, of the types scripts
    // can name.
    for (const TPropInfo* prop : GetPropList(ARow.Class())) {
      if (named.count(prop->Name) || !FKnownType(prop->PropType()->Name)) continue;
      const AnsiString label = cls + "." + prop->Name;
      if (prop->IsReadable()) Add(label + " read", "", "Value := O." + prop->Name);
      if (prop->IsWritable() && prop->PropType()->Kind != tkMethod)
        Add(label + " write", "  x: " + prop->PropType()->Name + ";\n", "O." + prop->Name + " := x");
    }
  }

  // The program: a procedure per call, run on nil and on the freed
  // instance of its class at the address AFreed gives.
  // The calls AFrom .. ATo - 1 alone (all of them by default).
  AnsiString Program(const std::map<AnsiString, Int64>& AFreed, std::size_t AFrom = 0,
                     std::size_t ATo = static_cast<std::size_t>(-1)) const {
    ATo = std::min(ATo, FCalls.size());
    AnsiString text =
        "program Sweep;\nvar Value: Variant; Calls: Integer; Faults: TStringList;\n"
        "procedure Check(const ALabel: string; E: Exception; ANoneWanted: Boolean);\nbegin\n  Calls := Calls + 1;\n"
        "  if (E = nil) and ANoneWanted then Exit;\n"
        "  if E = nil then Faults.Add(ALabel + ': no exception')\n"
        "  else if ANoneWanted then Faults.Add(ALabel + ': ' + E.ClassName + ': ' + E.Message)\n"
        "  else if E.ClassName <> 'EAccessViolation' then Faults.Add(ALabel + ': ' + E.ClassName + ': ' + E.Message);\n"
        "end;\n";
    for (std::size_t i = AFrom; i < ATo; ++i) {
      const TCall& call = FCalls[i];
      text += "procedure Sweep" + std::to_string(i) + "(O: " + FCallClass[i] + "; const AHow: string; ANoneWanted: Boolean);\n";
      if (!call.Locals.empty()) text += "var\n" + call.Locals;
      text += "begin\n  try\n    " + call.Statement + ";\n    Check('" + call.Label +
              " on ' + AHow, nil, ANoneWanted);\n  except\n    on E: Exception do Check('" + call.Label +
              " on ' + AHow, E, ANoneWanted);\n  end;\nend;\n";
    }
    text += "begin\n  Faults := TStringList.Create;\n";
    for (std::size_t i = AFrom; i < ATo; ++i) {
      const AnsiString n = std::to_string(i);
      text += "  Sweep" + n + "(nil, 'nil', " + (FCalls[i].NilIsNoOp ? "True" : "False") + ");\n";
      text += "  Sweep" + n + "(" + FCallClass[i] + "(" + std::to_string(AFreed.at(FCallClass[i])) + "), 'freed', False);\n";
    }
    text += "  ShowMessage(IntToStr(Calls));\n  ShowMessage(Faults.Text);\n  Faults.Free;\nend.\n";
    return text;
  }

  const std::vector<TClass>& Classes() const { return FClassOrder; }
  const AnsiString& CallClass(std::size_t AIndex) const { return FCallClass[AIndex]; }
  std::size_t Count() const { return FCalls.size(); }

 private:
  struct TTextLess {
    bool operator()(const AnsiString& A, const AnsiString& B) const { return AnsiCompareText(A, B) < 0; }
  };
  void Add(const AnsiString& ALabel, const AnsiString& ALocals, const AnsiString& AStatement) {
    FCalls.push_back({ALabel, ALocals, AStatement, AStatement == "O.Free"});
    FCallClass.push_back(FClassOrder.back()->ClassName);
  }
  std::function<bool(const AnsiString&)> FKnownType;
  std::set<AnsiString, TTextLess> FClasses;
  std::vector<TClass> FClassOrder;
  std::vector<TCall> FCalls;
  std::vector<AnsiString> FCallClass;
};

// An instance of the class made and freed (a plain TObject's when the
// class has no constructor a metaclass can call): its address is no live
// object any more.  The sanitizer build keeps freed memory from reuse, so
// the address stays dead while the sweep runs.
Int64 FreedInstance(TClass AClass, TTableImporter* AImporter) {
  TObject* object = nullptr;
  try {
    object = AImporter->CreateInstance(AClass);
    if (!object && AClass->NewComponent) object = AClass->NewComponent(nullptr);
    if (!object && AClass->NewInstance) object = AClass->NewInstance();
  } catch (const RaisedException&) {
    object = nullptr;
  }
  if (!object) object = new TObject();
  const Int64 address = ObjectToAddress(object);
  object->Free();
  return address;
}

// The instances of the classes named, made and freed in a compilation of
// their own.
std::map<AnsiString, Int64> FreedInstances(const std::set<AnsiString>& AClasses) {
  std::map<AnsiString, Int64> freed;
  TMachine machine(ProjectXml("program Main; begin end."));
  TObjectList* importers = machine.Host->Compiler()->Importers;
  for (Integer i = 0; i < importers->Count(); ++i) {
    auto* importer = dynamic_cast<TTableImporter*>(importers->Items(i));
    if (!importer) continue;
    for (const TClassRow& row : importer->Table().Classes)
      if (AClasses.count(row.Class()->ClassName) && !freed.count(row.Class()->ClassName))
        freed[row.Class()->ClassName] = FreedInstance(row.Class(), importer);
  }
  return freed;
}

TEST(BoundClasses, EveryMemberOnNilOrAFreedInstanceRaisesAccessViolation) {
  std::set<AnsiString> known;
  auto knownType = [&](const AnsiString& AName) { return known.count(AnsiLowerCase(AName)) > 0; };
  TSweep sweep(knownType);
  {
    TMachine machine(ProjectXml("program Main; begin end."));
    ASSERT_EQ(machine.StartupError, "");
    TTypeTable* types = machine.Host->Compiler()->Types;
    for (Integer i = 0; i < types->Count(); ++i) known.insert(AnsiLowerCase(types->Items(i)->Name));
    TObjectList* importers = machine.Host->Compiler()->Importers;
    for (Integer i = 0; i < importers->Count(); ++i) {
      auto* importer = dynamic_cast<TTableImporter*>(importers->Items(i));
      if (!importer) continue;
      for (const TClassRow& row : importer->Table().Classes) sweep.AddRow(row);
    }
  }
  // The user-interface, data, document and network units are all there.
  std::set<AnsiString> names;
  for (TClass c : sweep.Classes()) names.insert(c->ClassName);
  for (const char* expected : {"TForm", "TButton", "TStringList", "TDataSet", "TJSONObject", "TTCPBlockSocket"})
    EXPECT_TRUE(names.count(expected)) << expected;
  // In parts, each with instances freed just before it: the sanitizer
  // keeps freed memory from reuse only for so many bytes, and one
  // compilation of every call allocates more.
  constexpr std::size_t kPart = 1500;
  std::size_t calls = 0;
  for (std::size_t from = 0; from < sweep.Count(); from += kPart) {
    const std::size_t to = std::min(sweep.Count(), from + kPart);
    std::set<AnsiString> classes;
    for (std::size_t i = from; i < to; ++i) classes.insert(sweep.CallClass(i));
    const std::map<AnsiString, Int64> freed = FreedInstances(classes);
    if (const char* dump = std::getenv("SWEEP_DUMP")) WriteFileBytes(dump, sweep.Program(freed, from, to));
    TMachine machine(ProjectXml(sweep.Program(freed, from, to)));
    ASSERT_EQ(machine.StartupError, "");
    ASSERT_EQ(machine.Dialogs.Shown.size(), 2u);
    EXPECT_EQ(machine.Dialogs.Shown[0], std::to_string(2 * (to - from)));
    EXPECT_EQ(machine.Dialogs.Shown[1], "");
    calls += 2 * (to - from);
  }
  EXPECT_EQ(calls, 2 * sweep.Count());
  RecordProperty("classes", static_cast<int>(sweep.Classes().size()));
  RecordProperty("calls", static_cast<int>(2 * sweep.Count()));
}

}  // namespace
