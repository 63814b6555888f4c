// vprun's own host vocabulary for tests: a routine table in MethodTables()
// and an importer for faulty registrations (the core bindings give TObject,
// Exception, TPoint and the other core classes).  The environment variable VPRUN_FAULTY asks for faulty
// registrations, so that their messages can be tested: "routines" adds
// malformed and duplicate routines to the table, "rows" a row whose
// declaration does not match its stub, "consts" makes the importer register
// a constant twice.
#pragma once

#include "core/vpi_binding.h"

// Routines of the table (registered through MethodTables(), after the
// built-in routine tables; test routines without a counterpart there):
//   procedure Print(V: Variant)        the value's text and a line end
//   function TestTrace(V: Variant): Variant  prints "trace " and the value, returns it
//   function TestTraceInt(V: Integer): Integer, function TestTraceBool(V: Boolean): Boolean
//                                       the same for typed operands
//   function TestZero(): Integer          0 (declared with an empty parameter list)
//   function TestSetText(S: Variant): String  the elements of the set at address S
//   function TestFileText(FileName: String): String  a file's bytes
//   function TestLiveObjects(): Int64   the number of live objects
//   procedure TestPrintQuoted(S: String = ')  "[S]" (its declaration text ends
//                                       in an unclosed string: an empty default)
class TVprunImporter : public TTableImporter {
  VP_CLASS(TVprunImporter, TTableImporter)
 public:
  TVprunImporter() = default;
  const TBindingTable& Table() const override;
  // The table's constants (none), then the faulty ones VPRUN_FAULTY asks for.
  void RegisterConsts(TAddConstProc AddConst) override;
};

// The table's start-up and end: appended to MethodTables() (after the
// built-in tables), and freed.
void InitVprunTable();
void DoneVprunTable();
// True when VPRUN_FAULTY asks for the faulty registrations of AWhat.
bool FaultyRegistrations(const char* AWhat);
// Writes the text and a line end to standard output.
void WriteLine(const AnsiString& AText);
