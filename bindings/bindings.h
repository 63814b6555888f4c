// The units of the machine: the one list of them, in start-up order, which
// the machine, vprun and the tests read (as Lua's programs read the one
// list of its libraries): the import units and the control units that
// start something (the frame class of scripts, the forms bar's picture).
// A row gives a unit's importer that is handed over to every compilation
// among the optional ones (in the list's order), its start-up (which puts a
// built-in importer in its place or appends a routine table) and its end; a
// new binding unit is one row here.  The units start before the program's
// own (the host, vprun's routine table) and end in reverse order.
//
// Static initialisers are not used for this: a static library drops an
// object file that nothing refers to, and the order must be fixed.
#pragma once

#include <span>

#include "core/vpi_binding.h"

struct TBindingUnit {
  const char* Name;
  // The optional importer (its StaticClass); nil: the unit has none.
  TClassImpoerterClass (*Importer)() = nullptr;
  // Nil: nothing to start or to undo at the end.
  void (*Init)() = nullptr;
  void (*Done)() = nullptr;
  // A unit of the user interface (controls, forms, drawing, the screen's
  // cursor): the machine starts it, vprun, which makes no application
  // object, leaves it out.
  bool UserInterface = false;
};

// Which units a program starts: all of them (the machine), or those
// without a user interface (vprun).
enum TBindingUnitChoice { bcAll, bcWithoutUserInterface };

std::span<const TBindingUnit> BindingUnits();
// Starts the units chosen (without a choice: all of them), in order.
void InitBindingUnits(TBindingUnitChoice AChoice);
void InitBindingUnits();
// Ends the units chosen that have an end, in reverse order.
void DoneBindingUnits(TBindingUnitChoice AChoice);
void DoneBindingUnits();
// Hands the optional importers of the units chosen over to a compilation,
// in order (a compiler's OnAddClassImporter).
void AddOptionalImporters(TAddImporterProc AddImporter, TBindingUnitChoice AChoice = bcAll);

// How a program holds the list: the units chosen start, then the program's
// own unit (the machine's host, vprun's routine table: its start-up and
// end; its importer is not used), and they end in reverse order when this
// goes.
class TStartedUnits {
 public:
  TStartedUnits(TBindingUnitChoice AChoice, const TBindingUnit& AProgramUnit);
  ~TStartedUnits();
  TStartedUnits(const TStartedUnits&) = delete;
  TStartedUnits& operator=(const TStartedUnits&) = delete;

 private:
  TBindingUnitChoice FChoice;
  TBindingUnit FProgramUnit;
};
