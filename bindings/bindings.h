// The import units of the machine, in start-up order: the one place a new
// binding unit is added (a row with its start-up and end).  The main program
// starts them before the host unit and ends them in reverse order; tests
// that compile against every binding do the same.
//
// Static initialisers are not used for this: a static library drops an
// object file that nothing refers to, and the order must be fixed.
#pragma once

#include <span>

struct TBindingUnit {
  const char* Name;
  void (*Init)();
  // Nil: nothing to undo at the end.
  void (*Done)();
};

std::span<const TBindingUnit> BindingUnits();
// Starts every unit, in order.
void InitBindingUnits();
// Ends every unit that has an end, in reverse order.
void DoneBindingUnits();
