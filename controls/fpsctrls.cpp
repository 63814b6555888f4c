#include "controls/fpsctrls.h"

#include <algorithm>
#include <cmath>

#include "platform/app/application.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TsWorkbookTabControl)
VP_IMPLEMENT_CLASS_PUBLISHED(TsCellEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TsCellIndicator)
VP_IMPLEMENT_CLASS_PUBLISHED(TsSpreadsheetInspector)
VP_IMPLEMENT_CLASS_PUBLISHED(TsCellCombobox)

// --- The link to a source ---------------------------------------------------------------------

const TCell* TsSourceLink::ActiveCell() const {
  const TsWorksheet* sheet = FSource ? FSource->Worksheet() : nullptr;
  if (sheet && sheet->Workbook()) sheet->Workbook()->CalcIfChanged();  // the calculated value (boAutoCalc)
  return sheet ? sheet->FindCell(FSource->ActiveRow(), FSource->ActiveCol()) : nullptr;
}

void TsSourceLink::LinkTo(TComponent* AOwner, TsWorkbookSource* AValue) {
  if (AValue == FSource) return;
  UnlinkSource(AOwner);
  FSource = AValue;
  if (!FSource) {
    Refresh(scWorkbook);
    return;
  }
  FSource->AddListener(this);
  FSource->FreeNotification(AOwner);
  Refresh(scWorkbook);
}

void TsSourceLink::UnlinkSource(TComponent* AOwner) {
  if (!FSource) return;
  FSource->RemoveListener(this);
  FSource->RemoveFreeNotification(AOwner);
  FSource = nullptr;
}

void TsSourceLink::SourceChanged(TsWorkbookSource* ASource, TsSourceChange AChange) {
  if (ASource != FSource) return;
  if (AChange == scDestroying) {
    FSource->RemoveListener(this);
    FSource = nullptr;
    Refresh(scWorkbook);
    return;
  }
  Refresh(AChange);
}

// The notification of every control: the source going away.
#define SOURCE_NOTIFICATION(Class, Base)                                                    \
  void Class::Notification(TComponent* AComponent, TOperation AOperation) {                 \
    if (AOperation == opRemove && AComponent && AComponent == FSource) {                  \
      FSource->RemoveListener(this);                                                      \
      FSource = nullptr;                                                                  \
    }                                                                                     \
    Base::Notification(AComponent, AOperation);                                           \
  }

SOURCE_NOTIFICATION(TsWorkbookTabControl, TTabControl)
SOURCE_NOTIFICATION(TsCellEdit, TMemo)
SOURCE_NOTIFICATION(TsCellIndicator, TCustomEdit)
SOURCE_NOTIFICATION(TsSpreadsheetInspector, TValueListEditor)
SOURCE_NOTIFICATION(TsCellCombobox, TCustomComboBox)

#undef SOURCE_NOTIFICATION

// --- The worksheet tabs --------------------------------------------------------------------------

void TsWorkbookTabControl::Publish(TPublisher& P) {
  P.UnitName("fpspreadsheetctrls");
  P.Property("WorkbookSource", &TsWorkbookTabControl::WorkbookSource, &TsWorkbookTabControl::SetWorkbookSource);
}

void TsWorkbookTabControl::Refresh(TsSourceChange AChange) {
  if (AChange != scWorkbook && AChange != scWorksheet) return;
  FFilling = true;
  try {
    const TsWorkbook* book = FSource ? FSource->Workbook() : nullptr;
    if (AChange == scWorkbook) {
      Tabs()->Clear();
      if (book)
        for (const TsWorksheet* sheet = book->GetFirstWorksheet(); sheet; sheet = book->GetNextWorksheet(sheet))
          Tabs()->Add(sheet->Name());
    }
    SetTabIndex(book && FSource->Worksheet() ? book->GetWorksheetIndex(FSource->Worksheet()) : -1);
  } catch (...) {
    FFilling = false;
    throw;
  }
  FFilling = false;
}

void TsWorkbookTabControl::Change() {
  TTabControl::Change();
  if (FFilling || !FSource || !FSource->Workbook()) return;
  TsWorksheet* sheet = TabIndex() >= 0 ? FSource->Workbook()->GetWorksheetByIndex(TabIndex()) : nullptr;
  if (sheet != FSource->Worksheet()) FSource->SelectWorksheet(sheet);
}

// --- The cell's content ----------------------------------------------------------------------------

void TsCellEdit::Publish(TPublisher& P) {
  P.UnitName("fpspreadsheetctrls");
  P.Property("WorkbookSource", &TsCellEdit::WorkbookSource, &TsCellEdit::SetWorkbookSource);
}

void TsCellEdit::Refresh(TsSourceChange AChange) {
  if (AChange == scCell && FSource &&
      (FSource->ChangedRow() != FSource->ActiveRow() || FSource->ChangedCol() != FSource->ActiveCol()))
    return;
  const TCell* cell = ActiveCell();
  AnsiString text;
  if (cell)
    text = cell->HasFormula() ? "=" + cell->FormulaValue
                              : TsWorksheet::ReadAsUTF8Text(*cell, FSource->Workbook());
  FShown = text;
  SetText(text);
}

void TsCellEdit::WriteToCell() {
  if (!FSource || Text() == FShown) return;
  if (!FSource->Workbook()) FSource->CreateNewWorkbook();
  TsWorksheet* sheet = FSource->Worksheet();
  if (!sheet) return;
  const LongWord r = FSource->ActiveRow(), c = FSource->ActiveCol();
  FShown = Text();
  try {
    if (FShown.empty())
      sheet->EraseCell(r, c, true);
    else
      sheet->WriteCellValueAsString(r, c, FShown);
  } catch (const RaisedException&) {
    // A formula the worksheet refuses: the user is told, the cell keeps
    // what it held.
    if (Application) Application->HandleException(this);
    return;
  }
  FSource->CellChanged(r, c);
}

void TsCellEdit::KeyDown(Word& AKey, TShiftState AShift) {
  // Return ends the entry; with Alt it starts a new line.
  if (AKey == VK_RETURN && !AShift.Contains(ssAlt)) {
    AKey = 0;
    WriteToCell();
    return;
  }
  TMemo::KeyDown(AKey, AShift);
}

void TsCellEdit::DoExit() {
  WriteToCell();
  TMemo::DoExit();
}

// --- The cell's address ----------------------------------------------------------------------------

void TsCellIndicator::Publish(TPublisher& P) {
  P.UnitName("fpspreadsheetctrls");
  P.Property("WorkbookSource", &TsCellIndicator::WorkbookSource, &TsCellIndicator::SetWorkbookSource);
}

void TsCellIndicator::Refresh(TsSourceChange AChange) {
  if (AChange == scCell) return;
  SetText(FSource && FSource->Worksheet() ? TsWorksheet::CellPosToText(FSource->ActiveRow(), FSource->ActiveCol())
                                          : AnsiString());
}

void TsCellIndicator::GoToText() {
  LongWord r = 0, c = 0;
  if (FSource && ParseCellString(Trim(Text()), r, c) && r <= MaxSheetRow && c <= MaxSheetCol)
    FSource->SelectCell(r, c);
  else
    Refresh(scSelection);
}

void TsCellIndicator::KeyDown(Word& AKey, TShiftState AShift) {
  if (AKey == VK_RETURN) {
    AKey = 0;
    GoToText();
    return;
  }
  TCustomEdit::KeyDown(AKey, AShift);
}

// --- The inspector ---------------------------------------------------------------------------------

void TsSpreadsheetInspector::Publish(TPublisher& P) {
  P.UnitName("fpspreadsheetctrls");
  P.Property("WorkbookSource", &TsSpreadsheetInspector::WorkbookSource, &TsSpreadsheetInspector::SetWorkbookSource);
  P.Property("Mode", &TsSpreadsheetInspector::Mode, &TsSpreadsheetInspector::SetMode).Default(imCellValue);
}

void TsSpreadsheetInspector::SetMode(TsInspectorMode AValue) {
  FMode = AValue;
  Refresh(scWorkbook);
}

namespace {

AnsiString ContentTypeName(TCellContentType AType) {
  static const char* const kNames[] = {"cctEmpty", "cctFormula", "cctNumber", "cctUTF8String",
                                       "cctDateTime", "cctBool", "cctError"};
  return kNames[AType];
}

AnsiString ColorText(TsColor AColor) {
  if (AColor == scTransparent) return "scTransparent";
  if (AColor == scNotDefined) return "scNotDefined";
  return '$' + IntToHex(static_cast<Int64>(AColor), 8);
}

}  // namespace

void TsSpreadsheetInspector::Refresh(TsSourceChange) {
  TStringList* lines = new TStringList();
  TFreeGuard linesGuard(lines);
  const TsWorkbook* book = FSource ? FSource->Workbook() : nullptr;
  const TsWorksheet* sheet = FSource ? FSource->Worksheet() : nullptr;
  const LongWord r = FSource ? FSource->ActiveRow() : 0, c = FSource ? FSource->ActiveCol() : 0;
  const TCell* cell = ActiveCell();
  switch (FMode) {
    case imWorkbook:
      if (book) {
        lines->Add("WorksheetCount=" + IntToStr(book->GetWorksheetCount()));
        lines->Add("FontCount=" + IntToStr(book->GetFontCount()));
        if (const TsFont* font = book->GetDefaultFont())
          lines->Add("DefaultFont=" + font->FontName + ", " + FloatToStr(font->Size));
      }
      break;
    case imWorksheet:
      if (sheet) {
        lines->Add("Name=" + sheet->Name());
        lines->Add("CellCount=" + IntToStr(sheet->GetCellCount()));
        lines->Add("LastRowIndex=" + IntToStr(sheet->GetLastRowIndex()));
        lines->Add("LastColIndex=" + IntToStr(sheet->GetLastColIndex()));
        lines->Add("DefaultColWidth=" + FloatToStr(sheet->DefaultColWidth));
        lines->Add("DefaultRowHeight=" + FloatToStr(sheet->DefaultRowHeight));
      }
      break;
    case imCellValue:
      if (sheet) {
        lines->Add("Row=" + IntToStr(r));
        lines->Add("Col=" + IntToStr(c));
        lines->Add("ContentType=" + ContentTypeName(cell ? cell->ContentType : cctEmpty));
        lines->Add("Value=" + (cell ? TsWorksheet::ReadAsUTF8Text(*cell, book) : AnsiString()));
        lines->Add("Formula=" + (cell && cell->HasFormula() ? "=" + cell->FormulaValue : AnsiString()));
        lines->Add("Comment=" + sheet->ReadComment(r, c));
        lines->Add("Hyperlink=" + sheet->ReadHyperlink(r, c).Target);
      }
      break;
    case imCellProperties:
      if (sheet && cell) {
        const TsCellFormat& f = cell->Format;
        if (const TsFont* font = sheet->ReadCellFont(*cell))
          lines->Add("Font=" + font->FontName + ", " + FloatToStr(font->Size) + ", " + ColorText(font->Color));
        lines->Add("NumberFormat=" + f.NumberFormatStr);
        lines->Add("HorAlignment=" + IntToStr(static_cast<Integer>(f.HorAlignment)));
        lines->Add("VertAlignment=" + IntToStr(static_cast<Integer>(f.VertAlignment)));
        lines->Add("Wordwrap=" + AnsiString(f.UsedFormattingFields.Contains(uffWordWrap) ? "True" : "False"));
        lines->Add("Background=" + ColorText(sheet->ReadBackgroundColor(*cell)));
        lines->Add("Borders=" + IntToStr(static_cast<Int64>(f.Border.Bits())));
      }
      break;
    case imRow:
      if (sheet) {
        lines->Add("Row=" + IntToStr(r));
        lines->Add("Height=" + FloatToStr(sheet->GetRowHeight(r)));
        lines->Add("CellCount=" + IntToStr(sheet->GetCellCountInRow(r)));
      }
      break;
    case imColumn:
      if (sheet) {
        lines->Add("Col=" + IntToStr(c));
        lines->Add("Width=" + FloatToStr(sheet->GetColWidth(c)));
        lines->Add("CellCount=" + IntToStr(sheet->GetCellCountInCol(c)));
      }
      break;
  }
  SetStrings(lines);
}

// --- The format combo box --------------------------------------------------------------------------

void TsCellCombobox::Publish(TPublisher& P) {
  P.UnitName("fpspreadsheetctrls");
  P.Property("WorkbookSource", &TsCellCombobox::WorkbookSource, &TsCellCombobox::SetWorkbookSource);
  P.Property("CellFormatItem", &TsCellCombobox::CellFormatItem, &TsCellCombobox::SetCellFormatItem)
      .Default(cfiFontName);
  P.Field("ColorRectOffset", &TsCellCombobox::ColorRectOffset).Default(2);
  P.Field("ColorRectWidth", &TsCellCombobox::ColorRectWidth).Default(10);
}

void TsCellCombobox::SetCellFormatItem(TsCellFormatItem AValue) {
  if (FItem == AValue) return;
  FItem = AValue;
  if (!ComponentState().Contains(csLoading)) Populate();
}

void TsCellCombobox::Loaded() {
  TCustomComboBox::Loaded();
  if (Items()->Count() == 0) Populate();
}

void TsCellCombobox::AddColor(TsColor AColor, const AnsiString& AColorName) {
  // The colour first: the widget draws the item as it is added.
  FColors.resize(static_cast<std::size_t>(Items()->Count()) + 1, scNotDefined);
  FColors.back() = AColor;
  Items()->Add(AColorName);
}

bool TsCellCombobox::ItemSwatch(Integer AIndex, TColor& AColor, Integer& AOffset, Integer& AWidth) const {
  if (FItem != cfiFontColor && FItem != cfiBackgroundColor && FItem != cfiBorderColor) return false;
  // Items without a colour ("(none)") keep the room, so that the names line up.
  const TsColor color = ColorOf(AIndex);
  AColor = color == scTransparent || color == scNotDefined ? clNone : static_cast<TColor>(color & 0xFFFFFF);
  AOffset = std::max<Integer>(ColorRectOffset, 0);
  AWidth = std::max<Integer>(ColorRectWidth, 0);
  return AWidth > 0;
}

TsColor TsCellCombobox::ColorOf(Integer AIndex) const {
  if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= FColors.size()) return scNotDefined;
  return FColors[static_cast<std::size_t>(AIndex)];
}

void TsCellCombobox::Populate() {
  FShowing = true;
  try {
    Items()->Clear();
    FColors.clear();
    switch (FItem) {
      case cfiFontName:
        for (const char* name : {"Arial", "Courier New", "DejaVu Sans", "DejaVu Serif", "Liberation Sans",
                                 "Liberation Serif", "Times New Roman"})
          Items()->Add(name);
        break;
      case cfiFontSize:
        for (Integer size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72}) Items()->Add(IntToStr(size));
        break;
      default: {
        static const struct {
          TsColor Color;
          const char* Name;
        } kColors[] = {{0x000000, "black"},   {0xFFFFFF, "white"}, {0x0000FF, "red"},    {0x00FF00, "green"},
                       {0xFF0000, "blue"},    {0x00FFFF, "yellow"}, {0xFF00FF, "magenta"}, {0xFFFF00, "cyan"},
                       {0x000080, "dark red"}, {0x008000, "dark green"}, {0x800000, "dark blue"},
                       {0xC0C0C0, "silver"},  {0x808080, "gray"}};
        if (FItem == cfiBackgroundColor) AddColor(scTransparent, "(none)");
        for (const auto& c : kColors) AddColor(c.Color, c.Name);
        break;
      }
    }
  } catch (...) {
    FShowing = false;
    throw;
  }
  FShowing = false;
  Refresh(scSelection);
}

void TsCellCombobox::Refresh(TsSourceChange AChange) {
  if (AChange == scWorksheet || AChange == scWorkbook || AChange == scSelection || AChange == scCell) {
    const TCell* cell = ActiveCell();
    const TsWorksheet* sheet = FSource ? FSource->Worksheet() : nullptr;
    const TsFont* font = sheet && sheet->Workbook()
                             ? (cell ? sheet->ReadCellFont(*cell) : sheet->Workbook()->GetDefaultFont())
                             : nullptr;
    Integer index = -1;
    switch (FItem) {
      case cfiFontName:
        if (font) index = Items()->IndexOf(font->FontName);
        break;
      case cfiFontSize:
        if (font) index = Items()->IndexOf(IntToStr(static_cast<Integer>(std::lround(font->Size))));
        break;
      case cfiFontColor:
      case cfiBackgroundColor:
      case cfiBorderColor: {
        TsColor colour = scNotDefined;
        if (FItem == cfiFontColor && font) colour = font->Color;
        if (FItem == cfiBackgroundColor) colour = cell ? sheet->ReadBackgroundColor(*cell) : scTransparent;
        if (FItem == cfiBorderColor && cell) colour = cell->Format.BorderStyles[cbNorth].Color;
        for (std::size_t i = 0; i < FColors.size(); ++i)
          if (FColors[i] == colour) index = static_cast<Integer>(i);
        break;
      }
    }
    FShowing = true;
    try {
      SetItemIndex(index);
    } catch (...) {
      FShowing = false;
      throw;
    }
    FShowing = false;
  }
}

void TsCellCombobox::TextChanged() {
  TCustomComboBox::TextChanged();
  if (!FShowing && !ComponentState().Contains(csLoading)) ApplyToCell();
}

void TsCellCombobox::ApplyToCell() {
  if (!FSource || !FSource->Worksheet()) return;
  const Integer index = Items()->IndexOf(Text());
  if (index < 0) return;
  TsWorksheet* sheet = FSource->Worksheet();
  const LongWord r = FSource->ActiveRow(), c = FSource->ActiveCol();
  switch (FItem) {
    case cfiFontName:
      sheet->WriteFontName(r, c, Text());
      break;
    case cfiFontSize:
      sheet->WriteFontSize(r, c, static_cast<Single>(StrToFloat(Text())));
      break;
    case cfiFontColor:
      sheet->WriteFontColor(r, c, ColorOf(index));
      break;
    case cfiBackgroundColor:
      sheet->WriteBackgroundColor(r, c, ColorOf(index));
      break;
    case cfiBorderColor:
      for (Integer b = cbNorth; b <= cbDiagDown; ++b)
        sheet->WriteBorderColor(r, c, static_cast<TsCellBorder>(b), ColorOf(index));
      break;
  }
  FSource->CellChanged(r, c);
}
