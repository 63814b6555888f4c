// The spreadsheet controls that follow a workbook source beside the
// worksheet grid: the tab control of the worksheets, the edit of the current
// cell's content, the indicator of its address, the inspector of the
// workbook, worksheet or cell, and the combo box of one format item of the
// current cell.
#pragma once

#include <vector>

#include "controls/grids.h"
#include "platform/sheet/fpsheet.h"
#include "platform/ui/barstabs.h"
#include "platform/ui/stdctrls.h"

VP_ENUM(TsInspectorMode, imWorkbook, imWorksheet, imCellValue, imCellProperties, imRow, imColumn)
VP_ENUM(TsCellFormatItem, cfiFontName, cfiFontSize, cfiFontColor, cfiBackgroundColor, cfiBorderColor)

// What every control of a workbook source does alike: keep the source (told
// when it goes) and hear its changes.
class TsSourceLink : public TsSourceListener {
 public:
  TsWorkbookSource* Source() const { return FSource; }
  // The worksheet's current cell (nil: none).
  const TCell* ActiveCell() const;

 protected:
  // AOwner: the control, told to forget the source when it is freed.
  void LinkTo(TComponent* AOwner, TsWorkbookSource* AValue);
  void UnlinkSource(TComponent* AOwner);
  // Called for every change of the source (and with scWorkbook on linking).
  virtual void Refresh(TsSourceChange AChange) = 0;
  void SourceChanged(TsWorkbookSource* ASource, TsSourceChange AChange) override;
  TsWorkbookSource* FSource = nullptr;
};

class TsWorkbookTabControl : public TTabControl, public TsSourceLink {
  VP_CLASS(TsWorkbookTabControl, TTabControl)
 public:
  explicit TsWorkbookTabControl(TComponent* AOwner) : TTabControl(AOwner) {}
  ~TsWorkbookTabControl() override { UnlinkSource(this); }
  static void Publish(TPublisher& P);
  TsWorkbookSource* WorkbookSource() const { return FSource; }
  void SetWorkbookSource(TsWorkbookSource* AValue) { LinkTo(this, AValue); }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Change() override;
  void Refresh(TsSourceChange AChange) override;

 private:
  bool FFilling = false;
};

class TsCellEdit : public TMemo, public TsSourceLink {
  VP_CLASS(TsCellEdit, TMemo)
 public:
  explicit TsCellEdit(TComponent* AOwner) : TMemo(AOwner) {}
  ~TsCellEdit() override { UnlinkSource(this); }
  static void Publish(TPublisher& P);
  TsWorkbookSource* WorkbookSource() const { return FSource; }
  void SetWorkbookSource(TsWorkbookSource* AValue) { LinkTo(this, AValue); }
  // Writes the text to the current cell (a formula after "=").
  void WriteToCell();

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void DoExit() override;
  void Refresh(TsSourceChange AChange) override;

 private:
  AnsiString FShown;
};

class TsCellIndicator : public TCustomEdit, public TsSourceLink {
  VP_CLASS(TsCellIndicator, TCustomEdit)
 public:
  explicit TsCellIndicator(TComponent* AOwner) : TCustomEdit(AOwner) {}
  ~TsCellIndicator() override { UnlinkSource(this); }
  static void Publish(TPublisher& P);
  TsWorkbookSource* WorkbookSource() const { return FSource; }
  void SetWorkbookSource(TsWorkbookSource* AValue) { LinkTo(this, AValue); }
  // The cell the text names ("B3") becomes the current one.
  void GoToText();

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void Refresh(TsSourceChange AChange) override;
};

class TsSpreadsheetInspector : public TValueListEditor, public TsSourceLink {
  VP_CLASS(TsSpreadsheetInspector, TValueListEditor)
 public:
  explicit TsSpreadsheetInspector(TComponent* AOwner) : TValueListEditor(AOwner) {}
  ~TsSpreadsheetInspector() override { UnlinkSource(this); }
  static void Publish(TPublisher& P);
  TsWorkbookSource* WorkbookSource() const { return FSource; }
  void SetWorkbookSource(TsWorkbookSource* AValue) { LinkTo(this, AValue); }
  TsInspectorMode Mode() const { return FMode; }
  void SetMode(TsInspectorMode AValue);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Refresh(TsSourceChange AChange) override;

 private:
  TsInspectorMode FMode = imCellValue;
};

class TsCellCombobox : public TCustomComboBox, public TsSourceLink {
  VP_CLASS(TsCellCombobox, TCustomComboBox)
 public:
  explicit TsCellCombobox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
  ~TsCellCombobox() override { UnlinkSource(this); }
  static void Publish(TPublisher& P);
  TsWorkbookSource* WorkbookSource() const { return FSource; }
  void SetWorkbookSource(TsWorkbookSource* AValue) { LinkTo(this, AValue); }
  TsCellFormatItem CellFormatItem() const { return FItem; }
  void SetCellFormatItem(TsCellFormatItem AValue);
  Integer ColorRectOffset = 2;
  Integer ColorRectWidth = 10;
  // A colour item with its name.
  void AddColor(TsColor AColor, const AnsiString& AColorName);
  // The colour of an item (scNotDefined outside the colour items).
  TsColor ColorOf(Integer AIndex) const;
  // A colour item shows its colour in a rectangle ColorRectWidth pixels
  // wide, ColorRectOffset pixels from the item's left and from its name.
  bool ItemSwatch(Integer AIndex, TColor& AColor, Integer& AOffset, Integer& AWidth) const override;
  // The chosen item applied to the current cell.
  void ApplyToCell();

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void TextChanged() override;
  void Refresh(TsSourceChange AChange) override;

 private:
  void Populate();
  bool FShowing = false;
  TsCellFormatItem FItem = cfiFontName;
  std::vector<TsColor> FColors;
};
