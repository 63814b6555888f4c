// The data-aware grid's sort hooks: each dataset answers for itself.
#include "host/datasetsort.h"

void ReadDataSetSort(TDataSet* DataSet, AnsiString& FieldName, bool& Descending) {
  FieldName.clear();
  Descending = false;
  if (DataSet) DataSet->ReadSortField(FieldName, Descending);
}

void ApplyDataSetSort(TDataSet* DataSet, TxColumn* Column, bool SecondLine) {
  if (!DataSet || !Column) return;
  const AnsiString field = SecondLine ? Column->xFieldName() : Column->FieldName();
  const TxSortOrder state = SecondLine ? Column->xSorted() : Column->Sorted();
  const TSortMark mark = DataSet->SortByColumn(field, SecondLine, state == soxAscending);
  if (mark == smUnchanged) return;
  const TxSortOrder order = mark == smAscending ? soxAscending : soxDescending;
  if (SecondLine)
    Column->SetxSorted(order);
  else
    Column->SetSorted(order);
}

void InstallDataSetSortHooks() {
  ApplyDataSetSortHook = &ApplyDataSetSort;
  ReadDataSetSortHook = &ReadDataSetSort;
}
