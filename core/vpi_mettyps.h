// The routine-table base: the stub shape of every host routine, method,
// constructor and indexed-property accessor, the registration procedure that
// hands such a stub to the compiler, and the global list of routine tables
// that every compilation asks to register their routines.
#pragma once

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/variants.h"

// function(Instance: TObject; var Params: Variant): Variant of object.
// Params is a one-dimensional Variant array with bounds 0 .. N + 1 for a
// routine of N parameters: the parameter values, then (element N) the address
// of the type being constructed for a constructor or the name of the result
// type otherwise; element N + 1 is never read.  The stub writes new values of
// var and out parameters into their elements.  Instance is nil for a global
// routine.
using TCallHostMethod = TMethodPtr<Variant(TObject* Instance, Variant& Params)>;

// procedure(MethodDecl: AnsiString; CallProc: TCallHostMethod) of object:
// registers a routine declared by its Pascal header text.
using TAddMethodProc = TMethodPtr<void(const AnsiString& MethodDecl, TCallHostMethod CallProc)>;
using TOnAddMethod = TMethodPtr<void(TAddMethodProc AddMethod)>;

// Base of the built-in routine tables; each table unit appends its single
// instance to MethodTables() when it initialises.
class TMethodsDef : public TPersistent {
  VP_CLASS(TMethodsDef, TPersistent)
 public:
  TMethodsDef() = default;
  virtual void RegisterFunctions(TAddMethodProc AddMethod) {}
};

// The routine tables, in registration order (a list of TMethodsDef).  The
// list does not own the tables.
TList& MethodTables();
// A table unit's start-up: appends its one table to MethodTables() and
// returns it.
TMethodsDef* AppendMethodTable(TMethodsDef* ATable);
// A table unit's end: takes the table out of MethodTables() and frees it.
void ReleaseMethodTable(TMethodsDef*& ATable);
