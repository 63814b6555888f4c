// vprun's own host vocabulary for tests: a routine table in MethodTables()
// and an importer for faulty registrations (the core bindings give TObject,
// Exception, TPoint and the other core classes).  The environment variable VPRUN_FAULTY asks for faulty
// registrations, so that their messages can be tested: "routines" adds
// malformed and duplicate routines to the table, "rows" a row whose
// declaration does not match its stub, "consts" makes the importer register
// a constant twice.
#pragma once

#include "core/vpi_binding.h"

// Routines of the table (registered through MethodTables()):
//   procedure Print(V: Variant)        the value's text and a line end
//   function Trace(V: Variant): Variant  prints "trace " and the value, returns it
//   function TraceInt(V: Integer): Integer, function TraceBool(V: Boolean): Boolean
//                                       the same for typed operands
//   function IntToStr(I: Int64): String
//   function VarType(V: Variant): Integer
//   function VarToStr(V: Variant): String
//   function Zero(): Integer              0 (declared with an empty parameter list)
//   function Abs(X: Integer): Integer
//   function Length(S: String): Integer   in bytes
//   function Pos(Substr, S: String): Integer  1-based byte position, 0 when absent
//   function Copy(S: String; Index, Count: Integer): String  bytes Index .. Index + Count - 1
//   function StrToInt(S: String): Integer
//   function SetText(S: Variant): String  the elements of the set at address S
//   procedure RaiseError(Msg: String)  raises Exception with the text
//   procedure RaiseException(Msg: String)  the same (the library's name)
//   function ExceptionMessage(E: Exception): String  the message of a live
//                                       exception object
//   function ExceptionClass(E: Exception): String  its class name
//   function FileExists(FileName: String): Boolean, function FileText(FileName:
//                                       String): String  a file's presence, its bytes
//   function EventAssigned(E: Variant): Boolean  whether the event value read
//                                       from a host object (the address of
//                                       its method value) has code
//   procedure PrintQuoted(S: String = ')  "[S]" (its declaration text ends
//                                       in an unclosed string: an empty default)
class TVprunImporter : public TTableImporter {
  VP_CLASS(TVprunImporter, TTableImporter)
 public:
  TVprunImporter() = default;
  const TBindingTable& Table() const override;
  // The table's constants (none), then the faulty ones VPRUN_FAULTY asks for.
  void RegisterConsts(TAddConstProc AddConst) override;
};

// True when VPRUN_FAULTY asks for the faulty registrations of AWhat.
bool FaultyRegistrations(const char* AWhat);
// Writes the text and a line end to standard output.
void WriteLine(const AnsiString& AText);
