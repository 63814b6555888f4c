// The extended grid's layout file: counts, sizes, options, columns, position
// and selection written to and read from an XML configuration.
#include "controls/xGrids.h"
#include "platform/xml/xmlconf.h"

namespace {

// The option keys of the layout file, in the order they are written.
struct TLayoutOption {
  const char* Key;
  TxGridOption Option;
};
// The keys are part of the file format and must keep their spelling even where the enumerator is
// spelt differently, as with goRowHighLight and xgoRowHightLight. Saving and loading both walk
// this table, so a new row covers both directions.
const TLayoutOption kLayoutOptions[] = {
    {"goFixedVertLine", xgoFixedVertLine},   {"goFixedHorzLine", xgoFixedHorzLine},
    {"goVertLine", xgoVertLine},             {"goHorzLine", xgoHorzLine},
    {"goRangeSelect", xgoRangeSelect},       {"goDrawFocusSelected", xgoDrawFocusSelected},
    {"goRowSizing", xgoRowSizing},           {"goColSizing", xgoColSizing},
    {"goRowMoving", xgoRowMoving},           {"goColMoving", xgoColMoving},
    {"goEditing", xgoEditing},               {"goAutoAddRows", xgoAutoAddRows},
    {"goTabs", xgoTabs},                     {"goRowSelect", xgoRowSelect},
    {"goAlwaysShowEditor", xgoAlwaysShowEditor}, {"goThumbTracking", xgoThumbTracking},
    {"goColSpanning", xgoColSpanning},       {"goRelaxedRowSelect", xgoRelaxedRowSelect},
    {"goDblClickAutoSize", xgoDblClickAutoSize}, {"goSmoothScroll", xgoSmoothScroll},
    {"goRowHighLight", xgoRowHightLight},
};

// Gives the colour's identifier when ColorToIdent knows one, else "$" and eight hexadecimal
// digits, so the value 0x00123456 becomes "$00123456". TextColor accepts both forms.
AnsiString ColorText(TColor AColor) {
  AnsiString ident;
  if (ColorToIdent(AColor, ident)) return ident;
  return '$' + IntToHex(static_cast<LongWord>(AColor), 8);
}

// A colour from its text: a name or a number ("$" hexadecimal); anything
// else raises the conversion error.
TColor TextColor(const AnsiString& AText) {
  LongInt colour = 0;
  // Names are tried first, since StrToInt would raise on them.
  if (IdentToColor(AText, colour)) return colour;
  return StrToInt(AText);
}

// The style set goes out as its bit mask in one integer, which LoadFont turns back with FromBits,
// so the bit order of the styles is part of the file format.
void SaveFont(TXMLConfig* cfg, const AnsiString& APath, const TFont* AFont) {
  cfg->SetValue(APath + "/name/value", AFont->Name());
  cfg->SetValue(APath + "/size/value", AFont->Size());
  cfg->SetValue(APath + "/color/value", ColorText(AFont->Color()));
  cfg->SetValue(APath + "/style/value", static_cast<Integer>(AFont->Style().Bits()));
}

// Sets all four attributes, each from its own fallback when its key is absent. The callers
// therefore look for the name key first: without it they leave the font alone instead of setting
// it to these fallbacks.
void LoadFont(TXMLConfig* cfg, const AnsiString& APath, TFont* AFont) {
  AFont->SetName(cfg->GetValue(APath + "/name/value", "default"));
  AFont->SetSize(cfg->GetValue(APath + "/size/value", 0));
  AFont->SetColor(TextColor(cfg->GetValue(APath + "/color/value", "clWindowText")));
  AFont->SetStyle(TFontStyles::FromBits(static_cast<QWord>(cfg->GetValue(APath + "/style/value", 0))));
}

// A list of own sizes (entries of 0 or more that differ from the default):
// PATH/COUNTKEY, then PATH/ITEM + j + "/index" and "/" + SIZEKEY, j from 1.
struct TSizeListKeys {
  const char* Path;
  const char* CountKey;
  const char* Item;
  const char* SizeKey;
};
// These entries share their path and item name with TxGridColumns::SaveLayout, but count from 1
// and keep the value in "/index", not "/index/value". A save writes one form or the other,
// depending on whether the column objects are enabled.
const TSizeListKeys kColumnSizes{"grid/design/columns/", "columncount", "column", "width"};
const TSizeListKeys kRowSizes{"grid/design/rows/", "rowcount", "row", "height"};

// The entries are numbered by j without gaps while i runs over the whole vector. With a default of
// 64 and sizes -1, 80, 64, 100, entry 1 holds index 1 and size 80, entry 2 holds index 3 and size
// 100, and the count ends as 2.
void SaveSizeList(TXMLConfig* cfg, const TSizeListKeys& AKeys, const std::vector<Integer>& ASizes, Integer ADefault) {
  Integer j = 0;
  for (Integer i = 0; i < static_cast<Integer>(ASizes.size()); ++i) {
    if (ASizes[i] < 0 || ASizes[i] == ADefault) continue;
    const AnsiString item = AnsiString(AKeys.Path) + AKeys.Item + IntToStr(++j);
    // The count is rewritten with each entry and so ends at the last j. When no size qualifies, no
    // count is written, and LoadSizeList takes a missing count as 0.
    cfg->SetValue(AnsiString(AKeys.Path) + AKeys.CountKey, j);
    cfg->SetValue(item + "/index", i);
    cfg->SetValue(item + "/" + AKeys.SizeKey, ASizes[i]);
  }
}

// Each entry whose index lies in 0 .. ACount - 1 sets that size.
template <class F>
void LoadSizeList(TXMLConfig* cfg, const TSizeListKeys& AKeys, Integer ACount, F ASetSize) {
  const Integer count = cfg->GetValue(AnsiString(AKeys.Path) + AKeys.CountKey, 0);
  for (Integer j = 1; j <= count; ++j) {
    const AnsiString item = AnsiString(AKeys.Path) + AKeys.Item + IntToStr(j);
    // A missing index reads as -1 and fails the range check, as does an index past the columns or
    // rows the grid now has.
    const Integer index = cfg->GetValue(item + "/index", -1);
    if (index < 0 || index >= ACount) continue;
    ASetSize(index, cfg->GetValue(item + "/" + AKeys.SizeKey, -1));
  }
}

}  // namespace

// Writes two independent parts, design and position. Each is preceded by a flag under
// grid/saveoptions, written even when false, which tells LoadLayout whether the part follows.
void TCustomXGrid::SaveLayout(TXMLConfig* cfg) {
  if (!cfg) return;
  cfg->SetValue("grid/version", 3);
  cfg->SetValue("grid/saveoptions/create", SaveOptions.Contains(soxDesign));
  if (SaveOptions.Contains(soxDesign)) {
    cfg->SetValue("grid/design/columncount", ColCount());
    cfg->SetValue("grid/design/rowcount", RowCount());
    cfg->SetValue("grid/design/fixedcols", FFixedCols);
    cfg->SetValue("grid/design/fixedrows", FFixedRows);
    cfg->SetValue("grid/design/defaultcolwidth", FDefColWidth);
    // The value is 1 when the default row height was changed, whatever the key's name suggests; on
    // 0 LoadLayout skips the stored height.
    cfg->SetValue("grid/design/isdefaultrowheight", FGridFlags.Contains(gfxDefRowHeightChanged) ? 1 : 0);
    cfg->SetValue("grid/design/defaultrowheight", FDefRowHeight);
    if (FColumns->Enabled())
      FColumns->SaveLayout(cfg);
    else
      SaveSizeList(cfg, kColumnSizes, FCols, FDefColWidth);
    SaveSizeList(cfg, kRowSizes, FRows, FDefRowHeight);
    for (const TLayoutOption& o : kLayoutOptions)
      cfg->SetValue(AnsiString("grid/design/options/") + o.Key + "/value", FOptions.Contains(o.Option));
  }
  cfg->SetValue("grid/saveoptions/position", SaveOptions.Contains(soxPosition));
  if (SaveOptions.Contains(soxPosition)) {
    cfg->SetValue("grid/position/topleftcol", LeftCol());
    cfg->SetValue("grid/position/topleftrow", TopRow());
    cfg->SetValue("grid/position/col", FCol);
    cfg->SetValue("grid/position/row", FRow);
    if (FOptions.Contains(xgoRangeSelect)) {
      cfg->SetValue("grid/position/selection/left", FRange.Left);
      cfg->SetValue("grid/position/selection/top", FRange.Top);
      cfg->SetValue("grid/position/selection/right", FRange.Right);
      cfg->SetValue("grid/position/selection/bottom", FRange.Bottom);
    }
  }
}

// The design part is loaded first because the position part is checked against the fixed counts,
// totals and options it sets.
void TCustomXGrid::LoadLayout(TXMLConfig* cfg, Integer Version) {
  if (!cfg || !SaveOptions.Contains(soxDesign)) return;
  if (cfg->GetValue("grid/saveoptions/create", false)) {
    Clear();
    FColumns->Clear();
    // No fixed count of the old layout stays in force while the new totals are set.
    SetFixedCols(0);
    SetFixedRows(0);
    // Only TxGridColumns::SaveLayout writes this key, so its absence means plain columns, whose
    // number comes from columncount.
    if (cfg->GetValue("grid/design/columns/columnsenabled", false))
      FColumns->LoadLayout(cfg, Version);
    else
      SetColCount(cfg->GetValue("grid/design/columncount", 5));
    SetRowCount(cfg->GetValue("grid/design/rowcount", 5));
    // The fixed counts follow the totals they are part of. The fallbacks, 5 by 5 cells with one
    // fixed column and row, apply key by key.
    SetFixedCols(cfg->GetValue("grid/design/fixedcols", 1));
    SetFixedRows(cfg->GetValue("grid/design/fixedrows", 1));
    // Only a stored 0 skips the height. A file without the flag reads as -1 and still applies
    // defaultrowheight, or 20 if that is missing too.
    if (cfg->GetValue("grid/design/isdefaultrowheight", -1) != 0)
      SetDefaultRowHeight(cfg->GetValue("grid/design/defaultrowheight", 20));
    SetDefaultColWidth(cfg->GetValue("grid/design/defaultcolwidth", 64));
    // Own sizes come after both defaults, so that they have the last word. Width entries are read
    // for plain columns only, as column objects load their own widths.
    if (!FColumns->Enabled())
      LoadSizeList(cfg, kColumnSizes, ColCount(), [&](Integer i, Integer w) { SetColWidths(i, w); });
    LoadSizeList(cfg, kRowSizes, RowCount(), [&](Integer i, Integer h) { SetRowHeights(i, h); });
    // The set is built from empty and handed over as a whole, so a key that is missing or false
    // leaves its option out.
    TxGridOptions options;
    for (const TLayoutOption& o : kLayoutOptions) {
      // A file of version 1 or lower does not turn smooth scrolling on, even if it has the key.
      if (o.Option == xgoSmoothScroll && Version <= 1) continue;
      if (cfg->GetValue(AnsiString("grid/design/options/") + o.Key + "/value", false)) options.Include(o.Option);
    }
    SetOptions(options);
  }
  if (cfg->GetValue("grid/saveoptions/position", false)) {
    const Integer left = cfg->GetValue("grid/position/topleftcol", -1);
    const Integer top = cfg->GetValue("grid/position/topleftrow", -1);
    // Missing keys read as -1 and fail this test, so scrolling needs both coordinates.
    if (left >= FFixedCols && top >= FFixedRows) TryScrollTo(left, top);
    const Integer col = cfg->GetValue("grid/position/col", -1);
    const Integer row = cfg->GetValue("grid/position/row", -1);
    // The cell must lie outside the fixed part and inside the grid: with 1 fixed column and 5
    // columns, col may be 1 to 4.
    if (col >= FFixedCols && col < ColCount() && row >= FFixedRows && row < RowCount()) MoveExtend(false, col, row);
    if (FOptions.Contains(xgoRangeSelect)) {
      TRect r;
      // A missing edge falls back to the current cell, read after the move above, so a file
      // without selection keys selects just that cell.
      r.Left = cfg->GetValue("grid/position/selection/left", FCol);
      r.Top = cfg->GetValue("grid/position/selection/top", FRow);
      r.Right = cfg->GetValue("grid/position/selection/right", FCol);
      r.Bottom = cfg->GetValue("grid/position/selection/bottom", FRow);
      SetSelection(r);
    }
  }
}

void TxGridColumns::SaveLayout(TXMLConfig* cfg) {
  const AnsiString prefix = "grid/design/columns/";
  cfg->SetValue(prefix + "columnsenabled", true);
  cfg->SetValue(prefix + "columncount", Count());
  for (Integer i = 0; i < Count(); ++i) {
    TxGridColumn* c = Items(i);
    const AnsiString path = prefix + "column" + IntToStr(i);
    cfg->SetValue(path + "/index/value", c->Index());
    // Values that are not stored get no key at all, and LoadLayout then leaves the new column's
    // own value alone.
    if (c->IsWidthStored()) cfg->SetValue(path + "/width/value", c->Width());
    if (c->IsAlignmentStored()) cfg->SetValue(path + "/alignment/value", static_cast<Integer>(c->Alignment()));
    if (c->IsLayoutStored()) cfg->SetValue(path + "/layout/value", static_cast<Integer>(c->Layout()));
    cfg->SetValue(path + "/buttonstyle/value", static_cast<Integer>(c->ButtonStyle()));
    if (c->IsColorStored()) cfg->SetValue(path + "/color/value", ColorText(c->Color()));
    if (c->IsValueCheckedStored()) cfg->SetValue(path + "/valuechecked/value", c->ValueChecked());
    if (c->IsValueUncheckedStored()) cfg->SetValue(path + "/valueunchecked/value", c->ValueUnchecked());
    // CommaText folds the list into one string and quotes items where needed, so an item
    // containing a comma comes back whole.
    if (c->PickList()->Count() > 0) cfg->SetValue(path + "/picklist/value", c->PickList()->CommaText());
    if (c->IsSizePriorityStored()) cfg->SetValue(path + "/sizepriority/value", c->SizePriority());
    if (!c->IsDefaultFont()) SaveFont(cfg, path + "/font", c->Font());
    cfg->SetValue(path + "/title/caption/value", c->Title()->Caption());
    if (!c->Title()->IsDefaultTitleFont()) SaveFont(cfg, path + "/title/font", c->Title()->Font());
  }
}

void TxGridColumns::LoadLayout(TXMLConfig* cfg, Integer Version) {
  const AnsiString prefix = "grid/design/columns/";
  const Integer count = cfg->GetValue(prefix + "columncount", 0);
  BeginUpdate();
  try {
    for (Integer i = 0; i < count; ++i) Add();
  } catch (...) {
    // BeginUpdate must be matched on this path too, or a failing Add would leave the columns
    // locked in an update.
    EndUpdate();
    throw;
  }
  EndUpdate();
  // The pointers are copied because SetIndex below can reorder Items. Group i of the file must
  // stay with the same column object wherever that has moved. The groups match the positions from
  // 0 because the grid clears the columns before calling this.
  std::vector<TxGridColumn*> columns;
  for (Integer i = 0; i < Count(); ++i) columns.push_back(Items(i));
  for (Integer i = 0; i < static_cast<Integer>(columns.size()); ++i) {
    TxGridColumn* c = columns[i];
    const AnsiString path = prefix + "column" + IntToStr(i);
    const Integer index = cfg->GetValue(path + "/index/value", i);
    if (index >= 0 && index < Count()) c->SetIndex(index);
    if (cfg->HasValue(path + "/width/value"))
      c->SetWidth(StrToIntDef(cfg->GetValue(path + "/width/value", ""), 64));
    if (cfg->HasValue(path + "/alignment/value"))
      c->SetAlignment(static_cast<TAlignment>(std::clamp(StrToIntDef(cfg->GetValue(path + "/alignment/value", ""), 0), 0, 2)));
    if (cfg->HasValue(path + "/layout/value"))
      c->SetLayout(static_cast<TTextLayout>(std::clamp(StrToIntDef(cfg->GetValue(path + "/layout/value", ""), 0), 0, 2)));
    // The button style is saved for every column, hence no HasValue test; a missing key counts as
    // 0.
    const Integer style = StrToInt(cfg->GetValue(path + "/buttonstyle/value", "0"));
    c->SetButtonStyle(static_cast<TxColumnButtonStyle>(std::clamp(style, 0, 6)));
    if (cfg->HasValue(path + "/color/value")) c->SetColor(TextColor(cfg->GetValue(path + "/color/value", "")));
    if (cfg->HasValue(path + "/valuechecked/value")) c->SetValueChecked(cfg->GetValue(path + "/valuechecked/value", ""));
    if (cfg->HasValue(path + "/valueunchecked/value"))
      c->SetValueUnchecked(cfg->GetValue(path + "/valueunchecked/value", ""));
    if (cfg->HasValue(path + "/picklist/value")) c->PickList()->SetCommaText(cfg->GetValue(path + "/picklist/value", ""));
    if (cfg->HasValue(path + "/sizepriority/value"))
      c->SetSizePriority(StrToIntDef(cfg->GetValue(path + "/sizepriority/value", ""), 0));
    // The fallback caption uses the group number, so the first column without one becomes "title
    // 0".
    c->Title()->SetCaption(cfg->GetValue(path + "/title/caption/value", "title " + IntToStr(i)));
    if (cfg->HasValue(path + "/font/name/value")) LoadFont(cfg, path + "/font", c->Font());
    if (cfg->HasValue(path + "/title/font/name/value")) LoadFont(cfg, path + "/title/font", c->Title()->Font());
  }
}
