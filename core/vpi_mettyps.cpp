#include "core/vpi_mettyps.h"

VP_IMPLEMENT_CLASS(TMethodsDef)

TList& MethodTables() {
  // Never destroyed: routine tables may still leave it while the process ends.
  static TList* const tables = new TList();
  return *tables;
}

TMethodsDef* AppendMethodTable(TMethodsDef* ATable) {
  MethodTables().Add(ATable);
  return ATable;
}

void ReleaseMethodTable(TMethodsDef*& ATable) {
  MethodTables().Remove(ATable);
  FreeAndNil(ATable);
}
