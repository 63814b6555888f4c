// The platform's data grid on the data-aware grid's engine: TDBGrid with its
// columns TColumn (title TColumnTitle) and TDBGridColumns.  They publish the
// platform's names (Options of TDBGridOptions, ButtonStyle, Title, the
// column-click events of TDBGridClickEvent), so stored forms load; the
// options map onto the engine's.  The engine's own additions (sorting on a
// title click, the filter form, its own cell lines) are off.  Two options
// are the platform's own: dgDblClickAutoSize (a double click on a title's
// sizing edge fits the column to its title and the rows shown) and
// dgDisplayMemoText (memo fields show their text instead of "(MEMO)").
#pragma once

#include "controls/grids.h"
#include "controls/xDBGrids.h"

VP_ENUM(TDBGridOption, dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColumnMove, dgColLines, dgRowLines,
        dgTabs, dgAlwaysShowEditor, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit,
        dgMultiselect, dgHeaderHotTracking, dgHeaderPushedLook, dgPersistentMultiSelect, dgAutoSizeColumns,
        dgAnyButtonCanSelect, dgDisableDelete, dgDisableInsert, dgCellHints, dgTruncCellHints, dgCellEllipsis,
        dgRowHighlight, dgThumbTracking, dgDblClickAutoSize, dgDisplayMemoText)
using TDBGridOptions = TSet<TDBGridOption>;
VP_SET_TYPE(TDBGridOptions, TDBGridOption)

class TColumn;

using TDBGridClickEvent = TMethodPtr<void(TColumn* Column)>;
VP_METHOD_TYPE(TDBGridClickEvent, {"Column", "TColumn", {pfAddress}})

class TColumnTitle : public TxColumnTitle {
  VP_CLASS(TColumnTitle, TxColumnTitle)
 public:
  explicit TColumnTitle(TxGridColumn* TheColumn) : TxColumnTitle(TheColumn) {}
  static void Publish(TPublisher& P);
  TPrefixOption GridPrefixOption() const { return static_cast<TPrefixOption>(PrefixOption()); }
  void SetGridPrefixOption(TPrefixOption AValue) { SetPrefixOption(static_cast<TxPrefixOption>(AValue)); }
};

class TColumn : public TxColumn {
  VP_CLASS(TColumn, TxColumn)
 public:
  explicit TColumn(TCollection* ACollection);
  static void Publish(TPublisher& P);
  TColumnButtonStyle GridButtonStyle() const { return static_cast<TColumnButtonStyle>(ButtonStyle()); }
  void SetGridButtonStyle(TColumnButtonStyle AValue) { SetButtonStyle(static_cast<TxColumnButtonStyle>(AValue)); }
  TColumnTitle* GridTitle() const { return static_cast<TColumnTitle*>(Title()); }
  void SetGridTitle(TColumnTitle* AValue) { SetTitle(AValue); }

 protected:
  TxGridColumnTitle* CreateTitle() override { return new TColumnTitle(this); }
};

class TDBGridColumns : public TxDBGridColumns {
  VP_CLASS(TDBGridColumns, TxDBGridColumns)
 public:
  TDBGridColumns(TCustomXGrid* AGrid, TClass AItemClass) : TxDBGridColumns(AGrid, AItemClass) {}
  TColumn* Add() { return static_cast<TColumn*>(TxDBGridColumns::Add()); }
  TColumn* Items(Integer AIndex) const { return static_cast<TColumn*>(TxDBGridColumns::Items(AIndex)); }
};

class TDBGrid : public TCustomXDBGrid {
  VP_CLASS(TDBGrid, TCustomXDBGrid)
 public:
  explicit TDBGrid(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TDBGridOptions GridOptions() const;
  void SetGridOptions(TDBGridOptions AValue);
  TDBGridColumns* GridColumns() const { return static_cast<TDBGridColumns*>(Columns()); }
  void SetGridColumns(TDBGridColumns* AValue) { Columns()->Assign(AValue); }
  // The platform's column clicks (the engine's carry the line clicked).
  TDBGridClickEvent OnColumnCellClick, OnColumnTitleClick;
  // Fits a grid column to the widest of its title and the cells of the
  // records shown (only those are read).
  void AutoAdjustColumn(Integer aCol) override;

 protected:
  TxGridColumns* CreateColumns() override;
  AnsiString FieldText(TField* AField) const override;

 private:
  void CellClicked(TxColumn* AColumn, TCellCursorPos APos);
  void TitleClicked(TxColumn* AColumn, TCellCursorPos APos);
  bool FDblClickAutoSize = false;
  bool FDisplayMemoText = false;
};
