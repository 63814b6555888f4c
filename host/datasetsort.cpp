// The data-aware grid's sort hooks for the machine's datasets.
#include "host/datasetsort.h"

#include "dbf/xdbf.h"
#include "platform/bufdataset/bufdataset.h"
#include "platform/ibx/ibxdataset.h"
#include "platform/sql/zdataset.h"

void ReadDataSetSort(TDataSet* DataSet, AnsiString& FieldName, bool& Descending) {
  FieldName.clear();
  Descending = false;
  if (!DataSet) return;
  if (ReadIBXDataSetSort(DataSet, FieldName, Descending)) return;
  if (ReadZeosDataSetSort(DataSet, FieldName, Descending)) return;
  if (auto* dbf = dynamic_cast<TxDbf*>(DataSet)) {
    if (dbf->IndexName().empty()) return;
    TDbfIndexDefs* defs = dbf->IndexDefs();
    for (Integer i = 0; i < defs->Count(); ++i) {
      TDbfIndexDef* def = defs->Items(i);
      if (def->IndexFile() == dbf->IndexName()) {
        FieldName = def->SortField();
        Descending = def->Options().Contains(ixDescending);
        return;
      }
    }
  }
}

void ApplyDataSetSort(TDataSet* DataSet, TxColumn* Column, bool SecondLine) {
  if (!DataSet || !Column) return;
  const AnsiString field = SecondLine ? Column->xFieldName() : Column->FieldName();
  const TxSortOrder state = SecondLine ? Column->xSorted() : Column->Sorted();
  auto mark = [&](TxSortOrder AOrder) {
    if (SecondLine)
      Column->SetxSorted(AOrder);
    else
      Column->SetSorted(AOrder);
  };
  bool ascendingAfter = false;
  if (ApplyIBXDataSetSort(DataSet, field, state == soxAscending, ascendingAfter)) {
    mark(ascendingAfter ? soxAscending : soxDescending);
    return;
  }
  if (ApplyZeosDataSetSort(DataSet, field, state == soxAscending, ascendingAfter)) {
    mark(ascendingAfter ? soxAscending : soxDescending);
    return;
  }
  if (auto* dbf = dynamic_cast<TxDbf*>(DataSet)) {
    if (SecondLine) {
      dbf->SetIndexName(Column->xFieldName());
      Column->SetxSorted(soxAscending);
      return;
    }
    if (!dbf->IndexDefs()->GetIndexByField(Column->FieldName()))
      dbf->AddIndex(Column->FieldName(), Column->FieldName(), {ixCaseInsensitive});
    dbf->SetIndexFieldNames(Column->FieldName());
    if (!dbf->IndexName().empty()) Column->SetSorted(soxAscending);
    return;
  }
  if (auto* buf = dynamic_cast<TBufDataset*>(DataSet)) {
    buf->SetIndexFieldNames(field);
    mark(soxAscending);
  }
}

void InstallDataSetSortHooks() {
  ApplyDataSetSortHook = &ApplyDataSetSort;
  ReadDataSetSortHook = &ReadDataSetSort;
}
