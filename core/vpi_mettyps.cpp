#include "core/vpi_mettyps.h"

VP_IMPLEMENT_CLASS(TMethodsDef)

TList& MethodTables() {
  // Never destroyed: routine tables may still leave it while the process ends.
  static TList* const tables = new TList();
  return *tables;
}
