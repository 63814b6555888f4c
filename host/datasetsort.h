// The data-aware grid's sort hooks: which field a dataset is sorted by, and
// sorting it by a grid column's line (each kind of dataset answers through
// TDataSet's ReadSortField and SortByColumn).
#pragma once

#include "controls/xDBGrids.h"

// The field the dataset is sorted by (empty when none or unknown) and the
// direction.
void ReadDataSetSort(TDataSet* DataSet, AnsiString& FieldName, bool& Descending);
// Sorts the dataset by the column's first or second line and marks the line.
void ApplyDataSetSort(TDataSet* DataSet, TxColumn* Column, bool SecondLine);
// Puts the two into the grid's hooks (the host's start-up does).
void InstallDataSetSortHooks();
