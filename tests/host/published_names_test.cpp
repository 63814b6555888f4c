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

// The further names the controls gained: the list view's column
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

TEST_F(PublishedNames, TheEventsOfTheListViewAndTheEmbeddedButtonLoad) {
  for (const TStoredName& row : kOtherNames) Check(row);
}

}  // namespace
