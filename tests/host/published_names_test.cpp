// Every published name of the controls that stored forms carry loads: one
// small stored form per {class, name, sample value}, read headless by the
// form reader against the classes a compilation registered.  Values read
// back as written; an event names its handler and is of the event type the
// control publishes.
#include <gtest/gtest.h>

#include "platform/classes/objtext.h"
#include "platform/rtl/rtti.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

struct TStoredName {
  const char* Class;
  // A property, or a path into an object property ("TitleFont.Size").
  const char* Name;
  // The value as a stored form writes it; an identifier starting with "Do"
  // is a handler's name.
  const char* Sample;
  // The value read back (plain properties) or the event's type (events);
  // empty: the form loads, nothing further is asked.
  const char* Expected;
};

// The help properties every control publishes.
const TStoredName kHelpNames[] = {
    {"TButton", "HelpContext", "17", "17"},
    {"TButton", "HelpType", "htKeyword", "htKeyword"},
    {"TButton", "HelpKeyword", "'запуск'", "запуск"},
    {"TEdit", "HelpContext", "-2147483647", "-2147483647"},
    {"TEdit", "HelpKeyword", "'edit'", "edit"},
    {"TLabel", "HelpContext", "3", "3"},
    {"TMemo", "HelpType", "htContext", "htContext"},
    {"TCheckBox", "HelpContext", "4", "4"},
    {"TRadioButton", "HelpKeyword", "'radio'", "radio"},
    {"TListBox", "HelpContext", "5", "5"},
    {"TComboBox", "HelpType", "htKeyword", "htKeyword"},
    {"TGroupBox", "HelpContext", "6", "6"},
    {"TRadioGroup", "HelpKeyword", "'group'", "group"},
    {"TPanel", "HelpContext", "2147483647", "2147483647"},
    {"TScrollBar", "HelpContext", "8", "8"},
    {"TImage", "HelpContext", "9", "9"},
    {"TShape", "HelpKeyword", "'shape'", "shape"},
    {"TBitBtn", "HelpContext", "10", "10"},
    {"TSpeedButton", "HelpType", "htKeyword", "htKeyword"},
    {"TStringGrid", "HelpContext", "11", "11"},
    {"TPageControl", "HelpContext", "12", "12"},
    {"TTreeView", "HelpKeyword", "'tree'", "tree"},
    {"TListView", "HelpContext", "13", "13"},
    {"TProgressBar", "HelpContext", "14", "14"},
    {"TStatusBar", "HelpType", "htKeyword", "htKeyword"},
    {"TxDBGrid", "HelpContext", "15", "15"},
    {"TxDBGrid", "HelpKeyword", "'grid'", "grid"},
    {"TxDBGrid", "HelpType", "htKeyword", "htKeyword"},
    {"TxLabeledEdit", "HelpContext", "16", "16"},
    {"TLabeledDBEdit", "HelpContext", "18", "18"},
    {"TxEditButton", "HelpKeyword", "'button edit'", "button edit"},
    {"TFormsBar", "HelpContext", "19", "19"},
};

// The published names of the data-aware grid: those it adds, those of the
// base grid and those of the platform's control and component classes.
const TStoredName kGridNames[] = {
    {"TxDBGrid", "AutoSort", "False", "False"},
    {"TxDBGrid", "DataSource", "DS", ""},
    {"TxDBGrid", "LocateInfoPanel", "P1", ""},
    {"TxDBGrid", "Options", "[xdgEditing, xdgTitles]", "[xdgEditing,xdgTitles]"},
    {"TxDBGrid", "OptionsExtra", "[dgeAutoColumns]", "[dgeAutoColumns]"},
    {"TxDBGrid", "ReadOnly", "True", "True"},
    {"TxDBGrid", "UserAutoFilter", "False", "False"},
    {"TxDBGrid", "DoubleRowHeight", "True", "True"},
    {"TxDBGrid", "xStyle", "xgsClassic", "xgsClassic"},
    {"TxDBGrid", "xLineColor", "clRed", "255"},
    {"TxDBGrid", "IncRowHight", "4", "4"},
    {"TxDBGrid", "MidleLineColor", "clBlue", "16711680"},
    {"TxDBGrid", "DrawMidleLine", "False", "False"},
    {"TxDBGrid", "ThumbTrack", "False", "False"},
    {"TxDBGrid", "InsertAction", "A1", ""},
    {"TxDBGrid", "EditAction", "A1", ""},
    {"TxDBGrid", "SelectAction", "A1", ""},
    {"TxDBGrid", "DeleteAction", "A1", ""},
    {"TxDBGrid", "FixedCols", "2", "2"},
    {"TxDBGrid", "AutoAdvance", "aaDown", "aaDown"},
    {"TxDBGrid", "Scrollbars", "ssVertical", "ssVertical"},
    {"TxDBGrid", "OnCellClick", "DoCellClick", "TxDBGridClickEvent"},
    {"TxDBGrid", "OnTitleClick", "DoTitleClick", "TxDBGridClickEvent"},
    {"TxDBGrid", "OnColEnter", "DoColEnter", "TNotifyEvent"},
    {"TxDBGrid", "OnColExit", "DoColExit", "TNotifyEvent"},
    {"TxDBGrid", "OnColumnMoved", "DoColumnMoved", "TxMovedEvent"},
    {"TxDBGrid", "OnColumnSized", "DoColumnSized", "TNotifyEvent"},
    {"TxDBGrid", "OnDrawColumnCell", "DoDrawColumnCell", "TxDrawColumnCellEvent"},
    {"TxDBGrid", "OnEditButtonClick", "DoEditButtonClick", "TOnEditButtonClick"},
    {"TxDBGrid", "OnFieldEditMask", "DoFieldEditMask", "TxGetDbEditMaskEvent"},
    {"TxDBGrid", "OnGetCellHint", "DoGetCellHint", "TxDbGridCellHintEvent"},
    {"TxDBGrid", "OnPrepareCanvas", "DoPrepareCanvas", "TxPrepareDbGridCanvasEvent"},
    {"TxDBGrid", "OnSelectEditor", "DoSelectEditor", "TxDbGridSelEditorEvent"},
    {"TxDBGrid", "OnUserCheckboxBitmap", "DoUserCheckboxBitmap", "TxDbGridCheckBoxBitmapEvent"},
    {"TxDBGrid", "OnUserCheckboxState", "DoUserCheckboxState", "TxDbGridCheckboxStateEvent"},
    {"TxDBGrid", "OnChangeLocateStr", "DoChangeLocateStr", "TNotifyEvent"},
    {"TxDBGrid", "OnImageIndexFromField", "DoImageIndexFromField", "TOnGetImageIndexFromField"},
    {"TxDBGrid", "Align", "alClient", "alClient"},
    {"TxDBGrid", "AlternateColor", "clYellow", "65535"},
    {"TxDBGrid", "Anchors", "[akLeft, akBottom]", "[akLeft,akBottom]"},
    {"TxDBGrid", "AutoEdit", "False", "False"},
    {"TxDBGrid", "AutoFillColumns", "True", "True"},
    {"TxDBGrid", "BiDiMode", "bdRightToLeft", "bdRightToLeft"},
    {"TxDBGrid", "BorderSpacing.Left", "3", ""},
    {"TxDBGrid", "BorderStyle", "bsNone", "bsNone"},
    {"TxDBGrid", "CellHintPriority", "chpxAll", "chpxAll"},
    {"TxDBGrid", "Color", "clWhite", "16777215"},
    {"TxDBGrid", "Constraints.MinWidth", "50", ""},
    {"TxDBGrid", "DefaultDrawing", "False", "False"},
    {"TxDBGrid", "ImageList", "IL", ""},
    {"TxDBGrid", "TitleImageList", "IL", ""},
    {"TxDBGrid", "DragCursor", "crHandPoint", ""},
    {"TxDBGrid", "DragMode", "dmAutomatic", "dmAutomatic"},
    {"TxDBGrid", "Enabled", "False", "False"},
    {"TxDBGrid", "FixedColor", "clGray", "8421504"},
    {"TxDBGrid", "FixedHotColor", "clAqua", "16776960"},
    {"TxDBGrid", "Flat", "True", "True"},
    {"TxDBGrid", "Font.Height", "-13", ""},
    {"TxDBGrid", "HeaderHotZones", "[xgzNormal]", "[xgzNormal]"},
    {"TxDBGrid", "HeaderPushZones", "[]", "[]"},
    {"TxDBGrid", "ParentBiDiMode", "False", "False"},
    {"TxDBGrid", "ParentColor", "True", "True"},
    {"TxDBGrid", "ParentFont", "False", "False"},
    {"TxDBGrid", "PopupMenu", "PM", ""},
    {"TxDBGrid", "SelectedColor", "clNavy", "8388608"},
    {"TxDBGrid", "SelectedUnfocusedColor", "clSilver", "12632256"},
    {"TxDBGrid", "RowHighLightColor", "clLime", "65280"},
    {"TxDBGrid", "ShowHint", "True", "True"},
    {"TxDBGrid", "TabOrder", "0", "0"},
    {"TxDBGrid", "TabStop", "False", "False"},
    {"TxDBGrid", "TitleFont.Style", "[fsBold]", ""},
    {"TxDBGrid", "TitleStyle", "tsxNative", "tsxNative"},
    {"TxDBGrid", "UseXORFeatures", "True", "True"},
    {"TxDBGrid", "Visible", "False", "False"},
    {"TxDBGrid", "OnContextPopup", "DoContextPopup", "TContextPopupEvent"},
    {"TxDBGrid", "OnDblClick", "DoDblClick", "TNotifyEvent"},
    {"TxDBGrid", "OnDragDrop", "DoDragDrop", "TDragDropEvent"},
    {"TxDBGrid", "OnDragOver", "DoDragOver", "TDragOverEvent"},
    {"TxDBGrid", "OnEditingDone", "DoEditingDone", "TNotifyEvent"},
    {"TxDBGrid", "OnEndDrag", "DoEndDrag", "TEndDragEvent"},
    {"TxDBGrid", "OnEnter", "DoEnter", "TNotifyEvent"},
    {"TxDBGrid", "OnExit", "DoExit", "TNotifyEvent"},
    {"TxDBGrid", "OnKeyDown", "DoKeyDown", "TKeyEvent"},
    {"TxDBGrid", "OnKeyPress", "DoKeyPress", "TKeyPressEvent"},
    {"TxDBGrid", "OnKeyUp", "DoKeyUp", "TKeyEvent"},
    {"TxDBGrid", "OnMouseDown", "DoMouseDown", "TMouseEvent"},
    {"TxDBGrid", "OnMouseEnter", "DoMouseEnter", "TNotifyEvent"},
    {"TxDBGrid", "OnMouseLeave", "DoMouseLeave", "TNotifyEvent"},
    {"TxDBGrid", "OnMouseMove", "DoMouseMove", "TMouseMoveEvent"},
    {"TxDBGrid", "OnMouseUp", "DoMouseUp", "TMouseEvent"},
    {"TxDBGrid", "OnStartDrag", "DoStartDrag", "TStartDragEvent"},
    {"TxDBGrid", "OnUTF8KeyPress", "DoUTF8KeyPress", "TUTF8KeyPressEvent"},
    {"TxDBGrid", "AnchorSideLeft.Control", "P1", ""},
    {"TxDBGrid", "AnchorSideTop.Control", "P1", ""},
    {"TxDBGrid", "AnchorSideRight.Control", "P1", ""},
    {"TxDBGrid", "AnchorSideBottom.Control", "P1", ""},
    {"TxDBGrid", "Cursor", "crCross", ""},
    {"TxDBGrid", "Left", "7", "7"},
    {"TxDBGrid", "Height", "120", "120"},
    {"TxDBGrid", "Hint", "'подсказка'", "подсказка"},
    {"TxDBGrid", "Top", "9", "9"},
    {"TxDBGrid", "Width", "200", "200"},
    {"TxDBGrid", "Tag", "42", "42"},
};

// The published names of the extra controls: the labelled edits and combos,
// the data-aware check box, the forms bar, the barcode hook, the embedded
// speed button, the edits with an embedded button and the frame class.
const TStoredName kExtraNames[] = {
    {"TxLabeledEdit", "LabelAlignment", "taRightJustify", "taRightJustify"},
    {"TxLabeledEdit", "LabelCaption", "'Фамилия'", "Фамилия"},
    {"TxLabeledEdit", "LabelVisible", "False", "False"},
    {"TxLabeledEdit", "LabelAncorCompanion", "akLeft", "akLeft"},
    {"TxLabeledCombo", "LabelAlignment", "taRightJustify", "taRightJustify"},
    {"TxLabeledCombo", "LabelCaption", "'Фамилия'", "Фамилия"},
    {"TxLabeledCombo", "LabelVisible", "False", "False"},
    {"TxLabeledCombo", "LabelAncorCompanion", "akLeft", "akLeft"},
    {"TLabeledDBEdit", "LabelAlignment", "taRightJustify", "taRightJustify"},
    {"TLabeledDBEdit", "LabelCaption", "'Фамилия'", "Фамилия"},
    {"TLabeledDBEdit", "LabelVisible", "False", "False"},
    {"TLabeledDBEdit", "LabelAncorCompanion", "akLeft", "akLeft"},
    {"TLabeledDBCombo", "LabelAlignment", "taRightJustify", "taRightJustify"},
    {"TLabeledDBCombo", "LabelCaption", "'Фамилия'", "Фамилия"},
    {"TLabeledDBCombo", "LabelVisible", "False", "False"},
    {"TLabeledDBCombo", "LabelAncorCompanion", "akLeft", "akLeft"},
    {"TLabeledDBLookupCombo", "LabelAlignment", "taRightJustify", "taRightJustify"},
    {"TLabeledDBLookupCombo", "LabelCaption", "'Фамилия'", "Фамилия"},
    {"TLabeledDBLookupCombo", "LabelVisible", "False", "False"},
    {"TLabeledDBLookupCombo", "LabelAncorCompanion", "akLeft", "akLeft"},
    {"TxDBCheckBox", "OnKeyDown", "DoKeyDown", "TKeyEvent"},
    {"TxDBCheckBox", "OnKeyPress", "DoKeyPress", "TKeyPressEvent"},
    {"TxDBCheckBox", "OnKeyUp", "DoKeyUp", "TKeyEvent"},
    {"TxDBCheckBox", "TabStop", "False", "False"},
    {"TFormsBar", "Align", "alTop", "alTop"},
    {"TFormsBar", "Color", "clYellow", "65535"},
    {"TFormsBar", "Font.Size", "11", ""},
    {"TFormsBar", "ParentColor", "False", "False"},
    {"TFormsBar", "ParentFont", "False", "False"},
    {"TFormsBar", "HighLightFont.Size", "12", ""},
    {"TFormsBar", "CloseBtn", "True", "True"},
    {"TFormsBar", "OnCloseBtnDown", "DoCloseBtnDown", ""},
    {"TFormsBar", "ItemDefaultWidth", "150", "150"},
    {"TFormsBar", "MildeLineColor", "clGray", "8421504"},
    {"TFormsBar", "MildeLineColor", "$00C0C0C0", "12632256"},
    {"TFormsBar", "ImageList", "IL", ""},
    {"TFormsBar", "WrapText", "True", "True"},
    {"TFormsBar", "HomeButton", "True", "True"},
    {"TFormsBar", "OnHomeButtonClick", "DoHomeButtonClick", ""},
    {"TFormsBar", "TabStop", "True", "True"},
    {"TFormsBar", "TabOrder", "1", "1"},
    {"TFormsBar", "HomeIconIndex", "1", "1"},
    {"TFormsBar", "HomeAction", "A1", ""},
    {"TFormsBar", "FormsBarBorders", "[]", "[]"},
    {"TFormsBar", "Native", "True", "True"},
    {"TFormsBar", "SysButton", "True", "True"},
    {"TFormsBar", "SysIconIndex", "2", "2"},
    {"TFormsBar", "OnSysButtonClick", "DoSysButtonClick", ""},
    {"TFormsBar", "FormsParent", "P1", ""},
    {"TFormsBar", "DropDownMenu", "PM", ""},
    {"TBarCodeHook", "DelayTime", "70", "70"},
    {"TBarCodeHook", "OnBarcode", "DoBarcode", ""},
    {"TBarCodeHook", "ClearKey", "True", "True"},
    {"TBarCodeHook", "Active", "True", "True"},
    {"TBarCodeHook", "CompletingKey", "#9", ""},
    {"TxSpeedBtn", "ImageList", "IL", ""},
    {"TxSpeedBtn", "ImageIndex", "1", "1"},
    {"TxSpeedBtn", "DownImageIndex", "2", "2"},
    {"TxSpeedBtn", "Action", "A1", ""},
    {"TxSpeedBtn", "Align", "alLeft", "alLeft"},
    {"TxSpeedBtn", "AllowAllUp", "True", "True"},
    {"TxSpeedBtn", "Anchors", "[akTop, akRight]", "[akTop,akRight]"},
    {"TxSpeedBtn", "AutoSize", "True", "True"},
    {"TxSpeedBtn", "BidiMode", "bdRightToLeft", "bdRightToLeft"},
    {"TxSpeedBtn", "BorderSpacing.Around", "2", ""},
    {"TxSpeedBtn", "Constraints.MaxWidth", "90", ""},
    {"TxSpeedBtn", "Caption", "'Пуск'", "Пуск"},
    {"TxSpeedBtn", "Color", "clRed", "255"},
    // (An ungrouped button does not stay down.)
    {"TxSpeedBtn", "Down", "True", ""},
    {"TxSpeedBtn", "Enabled", "False", "False"},
    {"TxSpeedBtn", "Flat", "True", "True"},
    {"TxSpeedBtn", "Font.Style", "[fsItalic]", ""},
    {"TxSpeedBtn", "GroupIndex", "3", "3"},
    {"TxSpeedBtn", "Layout", "blGlyphTop", "blGlyphTop"},
    {"TxSpeedBtn", "Margin", "4", "4"},
    {"TxSpeedBtn", "Spacing", "6", "6"},
    {"TxSpeedBtn", "Visible", "False", "False"},
    {"TxSpeedBtn", "OnClick", "DoClick", "TNotifyEvent"},
    {"TxSpeedBtn", "OnDblClick", "DoDblClick", "TNotifyEvent"},
    {"TxSpeedBtn", "OnMouseDown", "DoMouseDown", "TMouseEvent"},
    {"TxSpeedBtn", "OnMouseEnter", "DoMouseEnter", "TNotifyEvent"},
    {"TxSpeedBtn", "OnMouseLeave", "DoMouseLeave", "TNotifyEvent"},
    {"TxSpeedBtn", "OnMouseMove", "DoMouseMove", "TMouseMoveEvent"},
    {"TxSpeedBtn", "OnMouseUp", "DoMouseUp", "TMouseEvent"},
    {"TxSpeedBtn", "OnPaint", "DoPaint", "TNotifyEvent"},
    {"TxSpeedBtn", "OnResize", "DoResize", "TNotifyEvent"},
    {"TxSpeedBtn", "OnChangeBounds", "DoChangeBounds", "TNotifyEvent"},
    {"TxSpeedBtn", "ShowCaption", "False", "False"},
    {"TxSpeedBtn", "ShowHint", "True", "True"},
    {"TxSpeedBtn", "ParentBidiMode", "False", "False"},
    {"TxSpeedBtn", "ParentFont", "False", "False"},
    {"TxSpeedBtn", "ParentShowHint", "False", "False"},
    {"TxSpeedBtn", "PopupMenu", "PM", ""},
    {"TxEditButton", "ButtonOnlyWhenFocused", "True", "True"},
    {"TxEditButton", "ButtonWidth", "30", "30"},
    {"TxEditButton", "ButtonHint", "'Выбрать'", "Выбрать"},
    {"TxEditButton", "ButtonSpacing", "3", "3"},
    {"TxEditButton", "ButtonLayot", "blGlyphRight", "blGlyphRight"},
    {"TxEditButton", "CanceledFlat", "True", "True"},
    {"TxEditButton", "ButtonCaption", "'...'", "..."},
    {"TxEditButton", "Flat", "True", "True"},
    {"TxEditButton", "ImageList", "IL", ""},
    {"TxEditButton", "ImageIndex", "1", "1"},
    {"TxEditButton", "DownImageIndex", "0", "0"},
    {"TxEditButton", "LabelAlignment", "taCenter", "taCenter"},
    {"TxEditButton", "LabelCaption", "'Файл'", "Файл"},
    {"TxEditButton", "LabelVisible", "False", "False"},
    {"TxEditButton", "LabelAncorCompanion", "akRight", "akRight"},
    {"TxEditButton", "OnButtonClick", "DoButtonClick", ""},
    {"TDBEditButton", "ButtonOnlyWhenFocused", "True", "True"},
    {"TDBEditButton", "ButtonWidth", "30", "30"},
    {"TDBEditButton", "ButtonHint", "'Выбрать'", "Выбрать"},
    {"TDBEditButton", "ButtonSpacing", "3", "3"},
    {"TDBEditButton", "ButtonLayot", "blGlyphRight", "blGlyphRight"},
    {"TDBEditButton", "CanceledFlat", "True", "True"},
    {"TDBEditButton", "ButtonCaption", "'...'", "..."},
    {"TDBEditButton", "Flat", "True", "True"},
    {"TDBEditButton", "ImageList", "IL", ""},
    {"TDBEditButton", "ImageIndex", "1", "1"},
    {"TDBEditButton", "DownImageIndex", "0", "0"},
    {"TDBEditButton", "LabelAlignment", "taCenter", "taCenter"},
    {"TDBEditButton", "LabelCaption", "'Файл'", "Файл"},
    {"TDBEditButton", "LabelVisible", "False", "False"},
    {"TDBEditButton", "LabelAncorCompanion", "akRight", "akRight"},
    {"TDBEditButton", "OnButtonClick", "DoButtonClick", ""},
    {"TDBEditButton", "ButtonShowHint", "True", "True"},
    {"TMoFrame", "VirtualClassName", "'TFrame1'", "TFrame1"},
    {"TMoFrame", "Caption", "'Рамка'", "Рамка"},
};

// Further events: the list view's column
// right click, the embedded speed button's paint.
const TStoredName kOtherNames[] = {
    {"TListView", "OnColumnRClick", "DoColumnRClick", "TLVColumnRClickEvent"},
    {"TxSpeedBtn", "OnPaint", "DoPaint", "TNotifyEvent"},
};

class PublishedNames : public testing::Test {
 protected:
  static void SetUpTestSuite() { Machine = new TMachine(ProjectXml("program p; begin end.")); }
  static void TearDownTestSuite() {
    delete Machine;
    Machine = nullptr;
  }

  // Reads one control of AClass with the property into a form beside the
  // components values name; answers the error, or checks the value.
  static void Check(const TStoredName& ARow) {
    SCOPED_TRACE(std::string(ARow.Class) + "." + ARow.Name + " = " + ARow.Sample);
    ASSERT_EQ(Machine->StartupError, "");
    const std::string text = std::string("object Form1: TForm\n") +
                             "  object DS: TDataSource\n  end\n"
                             "  object P1: TPanel\n  end\n"
                             "  object AL: TActionList\n    object A1: TAction\n    end\n  end\n"
                             "  object IL: TImageList\n  end\n"
                             "  object PM: TPopupMenu\n  end\n"
                             "  object C: " +
                             ARow.Class + "\n    " + ARow.Name + " = " + ARow.Sample + "\n  end\nend\n";
    TOwned<TForm> form(static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr)));
    auto reader = MakeOwned<TReader>(text);
    AnsiString eventType;
    AnsiString handler;
    reader->OnSetMethodProperty = [&](TReader*, TPersistent*, const TPropInfo* AInfo, const AnsiString& AName,
                                      bool& AHandled) {
      eventType = AInfo->PropType()->Name;
      handler = AName;
      AHandled = true;
    };
    try {
      reader->ReadRootComponent(form.get());
    } catch (const RaisedException& e) {
      ADD_FAILURE() << e.Object()->ClassName() << ": " << e.Object()->Message();
      return;
    }
    TComponent* control = form->FindComponent("C");
    ASSERT_NE(control, nullptr);
    if (!*ARow.Expected) return;
    if (!handler.empty()) {
      EXPECT_EQ(handler, ARow.Sample);
      EXPECT_EQ(eventType, ARow.Expected);
      return;
    }
    const TPropInfo* info = GetPropInfo(control, ARow.Name);
    ASSERT_NE(info, nullptr);
    AnsiString value;
    if (info->PropType()->Kind == tkSet)
      value = "[" + GetSetProp(control, info) + "]";
    else if (info->PropType()->Kind == tkBool)
      value = GetOrdProp(control, info) ? "True" : "False";
    else
      value = GetPropValue(control, info).AsString();
    EXPECT_EQ(value, ARow.Expected);
  }

  static TMachine* Machine;
};
TMachine* PublishedNames::Machine = nullptr;

TEST_F(PublishedNames, TheHelpPropertiesOfEveryControlLoadAndReadBack) {
  for (const TStoredName& row : kHelpNames) Check(row);
}

TEST_F(PublishedNames, EveryPublishedNameOfTheDataAwareGridLoads) {
  for (const TStoredName& row : kGridNames) Check(row);
}

TEST_F(PublishedNames, EveryPublishedNameOfTheExtraControlsLoads) {
  for (const TStoredName& row : kExtraNames) Check(row);
}

TEST_F(PublishedNames, TheEventsOfTheListViewAndTheEmbeddedButtonLoad) {
  for (const TStoredName& row : kOtherNames) Check(row);
}

}  // namespace
