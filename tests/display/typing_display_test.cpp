// Typing in the German, French (AZERTY), Ukrainian and other Latin, Greek,
// Hebrew and Cyrillic layouts on the test's X server, keys pressed by their
// key codes as a keyboard does: dead keys compose with the letter after
// them in every control that puts the characters in itself (an upper-case
// edit, masked edits, one with Cyrillic literals, handlers that change the
// key, the first key of a string grid's and of a data grid's cell, the
// table read back once Down posts it, a worksheet grid's cell editor, the
// worksheet's cell once Return commits it) as in a plain edit, a memo, a combo
// box and a spin edit, AltGr types its characters, an edit's own Ctrl keys
// run where no layout is Latin, and every key runs OnKeyDown and OnKeyUp
// with its code (the umlauts, the dead keys, the whole digit row, AltGr's
// keys, the Greek Q key).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "controls/dbgrids.h"
#include "controls/fpsgrid.h"
#include "controls/grids.h"
#include "dbf/xdbf.h"
#include "platform/app/application.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"
#include "tests/display/display_support.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"

namespace typing_display {

using namespace test_support;

const char* const kTypingForm = test_support::FormText("typing/typing");

// The form's keys (it previews them all) and the edits' handlers.
struct TTypingLog {
  std::vector<Word> Downs, Ups;
  void Down(TObject*, Word& Key, TShiftState) { Downs.push_back(Key); }
  void Up(TObject*, Word& Key, TShiftState) { Ups.push_back(Key); }
  // PressEdit's OnKeyPress: letters in capitals, '^' a tilde.
  void Press(TObject*, char& AKey) {
    if (AKey >= 'a' && AKey <= 'z') AKey = static_cast<char>(AKey - 'a' + 'A');
    if (AKey == '^') AKey = '~';
  }
  // Utf8Edit's OnUTF8KeyPress: every character in capitals.
  void Upper(TObject*, TUTF8Char& AKey) { AKey = Utf8UpperCase(AKey); }
};

class TypingOnDisplay : public OnDisplay {
 protected:
  TypingOnDisplay()
      : OnDisplay({TEdit::StaticClass(), TMaskEdit::StaticClass(), TMemo::StaticClass(), TComboBox::StaticClass(),
                   TFloatSpinEdit::StaticClass(), TStringGrid::StaticClass(), TDBGrid::StaticClass(),
                   TDataSource::StaticClass(), TsWorksheetGrid::StaticClass()}) {}
  void SetUp() override {
    OnDisplay::SetUp();
    if (IsSkipped()) return;
    if (!FKeyboard.Ready()) GTEST_SKIP() << "the XTEST extension's library is not installed";
  }
  void TearDown() override {
    FTable.reset();
    OnDisplay::TearDown();
  }
  // A new table of one text field (code page 1251), two records, open in
  // the data grid at its first.  With AAsTyped its text is kept as typed
  // (the letters of the Latin layouts have no place in its code page).
  void NewTable(TDataSource* ASource, bool AAsTyped) {
    ASource->SetDataSet(nullptr);
    FTable.reset();
    FAsTyped = AAsTyped;
    {
      TOwned<TxDbf> table(OpenTable(false));
      for (const char* name : {"1", "2"}) {
        table->Append();
        table->FieldByName("NAME")->SetAsString(name);
        table->Post();
      }
    }
    FTable.reset(OpenTable(true));
    ASource->SetDataSet(FTable.get());
  }
  // The first record's name, read from the file by a table of its own.
  AnsiString StoredName() {
    TOwned<TxDbf> table(OpenTable(true));
    return table->FieldByName("NAME")->AsString();
  }
  TxDbf* OpenTable(bool AExisting) {
    auto* table = new TxDbf(nullptr);
    table->SetFilePath(FFolder.Path());
    table->SetTableName("typed.dbf");
    if (FAsTyped) table->OnTranslate = TTranslateEvent::Of<&TypingOnDisplay::AsTyped>(this);
    if (!AExisting) {
      table->FieldDefs()->Add("NAME", ftString, 20);
      table->SetLanguageID(201);
      table->CreateTable();
    }
    table->Open();
    return table;
  }
  Integer AsTyped(TxDbf*, const char* ASrc, char* ADest, bool) {
    if (ADest != ASrc) std::memmove(ADest, ASrc, std::strlen(ASrc) + 1);
    return -1;
  }
  TKeyboard FKeyboard;
  TTempDir FFolder;
  TOwned<TxDbf> FTable;
  bool FAsTyped = false;
};

struct TTypingCase {
  const char* Control;
  const char* Layouts;
  // By their symbols in the `us` layout; "Shift_L+apostrophe" a chord
  // (pressed in order, let go in the reverse order).
  std::vector<const char*> Keys;
  const char* Text;
  std::vector<Word> Codes;  // OnKeyDown's, in order (OnKeyUp's in the order the keys are let go)
  // The worksheet grid's cell that gets the text (from A1, the keys move).
  const char* Cell = "A1";
};

// The keys of a chord ("ISO_Level3_Shift+e": AltGr with E).
std::vector<std::string> ChordKeys(const char* AKeys) {
  std::vector<std::string> keys;
  std::string rest = AKeys;
  for (std::size_t plus; (plus = rest.find('+', 1)) != std::string::npos; rest.erase(0, plus + 1))
    keys.push_back(rest.substr(0, plus));
  keys.push_back(rest);
  return keys;
}

// The keys by their places: in `de` equal is the dead acute, grave the dead
// circumflex, apostrophe ä, semicolon ö, bracketleft ü, minus ß; in `fr`
// bracketleft is the dead circumflex, q types a, the digit row é, è, ç, à
// unshifted; in `ua` bracketright is ї, backslash ґ, apostrophe є, s і, e у.
const TTypingCase kTypingCases[] = {
    {"Edit1", "de", {"a", "equal", "e", "apostrophe", "grave", "o"}, "aéäô", {VK_A, VK_OEM_PLUS, VK_E, VK_OEM_7, VK_OEM_3, VK_O}},
    {"UpperEdit", "de", {"equal", "e", "grave", "e", "semicolon"}, "ÉÊÖ", {VK_OEM_PLUS, VK_E, VK_OEM_3, VK_E, VK_OEM_1}},
    {"MaskEdit1", "de", {"a", "equal", "e", "apostrophe", "grave", "o"}, "aéäô", {VK_A, VK_OEM_PLUS, VK_E, VK_OEM_7, VK_OEM_3, VK_O}},
    {"PressEdit", "de", {"e", "equal", "e", "grave", "space"}, "Eé~", {VK_E, VK_OEM_PLUS, VK_E, VK_OEM_3, VK_SPACE}},
    {"Utf8Edit", "de", {"equal", "e", "bracketleft"}, "ÉÜ", {VK_OEM_PLUS, VK_E, VK_OEM_4}},
    {"StringGrid1", "de", {"equal", "e", "x", "Tab"}, "éx", {VK_OEM_PLUS, VK_E, VK_X, VK_TAB}},
    {"DBGrid1", "de", {"equal", "e", "x", "Down"}, "éx", {VK_OEM_PLUS, VK_E, VK_X, VK_DOWN}},
    {"SheetGrid1", "de", {"equal", "e", "apostrophe", "minus", "grave", "o", "Return"}, "éäßô",
     {VK_OEM_PLUS, VK_E, VK_OEM_7, VK_OEM_2, VK_OEM_3, VK_O, VK_RETURN}},
    {"SheetGrid1", "de", {"Right", "Down", "F4", "equal", "e", "Return"}, "é",
     {VK_RIGHT, VK_DOWN, VK_F4, VK_OEM_PLUS, VK_E, VK_RETURN}, "B2"},
    {"SheetGrid1", "de", {"Down", "Down", "Up", "y", "Tab"}, "z", {VK_DOWN, VK_DOWN, VK_UP, VK_Z, VK_TAB}, "A2"},
    {"Edit1", "de", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, "1234567890",
     {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}},
    {"Edit1", "de", {"apostrophe", "semicolon", "bracketleft", "minus", "grave", "space", "grave", "o"}, "äöüß^ô",
     {VK_OEM_7, VK_OEM_1, VK_OEM_4, VK_OEM_2, VK_OEM_3, VK_SPACE, VK_OEM_3, VK_O}},
    {"Edit1", "fr", {"bracketleft", "e", "2", "7", "bracketleft", "q"}, "êéèâ", {VK_OEM_4, VK_E, '2', '7', VK_OEM_4, VK_A}},
    {"UpperEdit", "fr", {"bracketleft", "e", "2", "9"}, "ÊÉÇ", {VK_OEM_4, VK_E, '2', '9'}},
    {"MaskEdit1", "fr", {"q", "bracketleft", "e", "2", "0"}, "aêéà", {VK_A, VK_OEM_4, VK_E, '2', '0'}},
    {"PressEdit", "fr", {"e", "bracketleft", "e", "bracketleft", "space"}, "Eê~", {VK_E, VK_OEM_4, VK_E, VK_OEM_4, VK_SPACE}},
    {"Utf8Edit", "fr", {"bracketleft", "o", "7"}, "ÔÈ", {VK_OEM_4, VK_O, '7'}},
    {"StringGrid1", "fr", {"bracketleft", "o", "x", "Tab"}, "ôx", {VK_OEM_4, VK_O, VK_X, VK_TAB}},
    {"DBGrid1", "fr", {"bracketleft", "e", "x", "Down"}, "êx", {VK_OEM_4, VK_E, VK_X, VK_DOWN}},
    {"SheetGrid1", "fr", {"bracketleft", "e", "2", "7", "q", "Return"}, "êéèa", {VK_OEM_4, VK_E, '2', '7', VK_A, VK_RETURN}},
    {"SheetGrid1", "fr", {"Right", "Right", "Home", "q", "Return"}, "a", {VK_RIGHT, VK_RIGHT, VK_HOME, VK_A, VK_RETURN}},
    {"SheetGrid1", "fr", {"Right", "End", "Home", "w", "bracketleft", "q", "Return"}, "zâ",
     {VK_RIGHT, VK_END, VK_HOME, VK_Z, VK_OEM_4, VK_A, VK_RETURN}},
    {"Edit1", "fr", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, "&é\"'(-è_çà",
     {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}},
    {"Edit1", "ua", {"bracketright", "backslash", "apostrophe", "s", "grave"}, "їґєі'",
     {VK_OEM_6, VK_OEM_5, VK_OEM_7, VK_S, VK_OEM_7}},
    {"UpperEdit", "ua", {"bracketright", "backslash", "apostrophe", "s"}, "ЇҐЄІ", {VK_OEM_6, VK_OEM_5, VK_OEM_7, VK_S}},
    {"MaskEdit1", "ua", {"bracketright", "backslash", "apostrophe", "s"}, "їґєі", {VK_OEM_6, VK_OEM_5, VK_OEM_7, VK_S}},
    {"PressEdit", "ua", {"e", "bracketright", "slash"}, "уї.", {VK_E, VK_OEM_6, VK_OEM_PERIOD}},
    {"Utf8Edit", "ua", {"bracketright", "e"}, "ЇУ", {VK_OEM_6, VK_E}},
    {"StringGrid1", "ua", {"bracketright", "e", "Tab"}, "їу", {VK_OEM_6, VK_E, VK_TAB}},
    {"DBGrid1", "ua", {"bracketright", "e", "Down"}, "їу", {VK_OEM_6, VK_E, VK_DOWN}},
    {"MaskEdit2", "ua", {"bracketright", "e", "s"}, "№ ЇУі-Т", {VK_OEM_6, VK_E, VK_S}},
    // A memo, a combo box's edit, a spin edit and a mask with Cyrillic
    // literals; AltGr's characters.
    {"Memo1", "de", {"equal", "e", "grave", "o", "apostrophe"}, "éôä", {VK_OEM_PLUS, VK_E, VK_OEM_3, VK_O, VK_OEM_7}},
    {"ComboBox1", "de", {"equal", "e", "x", "grave", "a"}, "éxâ", {VK_OEM_PLUS, VK_E, VK_X, VK_OEM_3, VK_A}},
    {"FloatSpinEdit1", "de", {"1", "comma", "5"}, "1,5", {'1', VK_OEM_COMMA, '5'}},
    {"MaskEdit2", "de", {"equal", "e", "apostrophe", "grave", "o"}, "№ ÉÄô-Т", {VK_OEM_PLUS, VK_E, VK_OEM_7, VK_OEM_3, VK_O}},
    {"Edit1", "de", {"ISO_Level3_Shift+e", "ISO_Level3_Shift+q", "ISO_Level3_Shift+8"}, "€@[",
     {VK_MENU, VK_E, VK_MENU, VK_Q, VK_MENU, '8'}},
    {"StringGrid1", "de", {"ISO_Level3_Shift+e", "x", "Tab"}, "€x", {VK_MENU, VK_E, VK_X, VK_TAB}},
    // The international US layout's dead keys.
    {"Edit1", "us(intl)", {"apostrophe", "e", "grave", "a", "Shift_L+apostrophe", "u", "apostrophe", "space"}, "éàü'",
     {VK_OEM_7, VK_E, VK_OEM_3, VK_A, VK_SHIFT, VK_OEM_7, VK_U, VK_OEM_7, VK_SPACE}},
    {"UpperEdit", "us(intl)", {"apostrophe", "e", "Shift_L+grave", "n"}, "ÉÑ", {VK_OEM_7, VK_E, VK_SHIFT, VK_OEM_3, VK_N}},
    {"MaskEdit1", "us(intl)", {"apostrophe", "e", "grave", "a", "Shift_L+grave", "n", "x"}, "éàñx",
     {VK_OEM_7, VK_E, VK_OEM_3, VK_A, VK_SHIFT, VK_OEM_3, VK_N, VK_X}},
    {"PressEdit", "us(intl)", {"apostrophe", "e", "Shift_L+6", "space"}, "é~", {VK_OEM_7, VK_E, VK_SHIFT, '6', VK_SPACE}},
    {"Memo1", "us(intl)", {"grave", "e", "apostrophe", "o"}, "èó", {VK_OEM_3, VK_E, VK_OEM_7, VK_O}},
    {"ComboBox1", "us(intl)", {"apostrophe", "a"}, "á", {VK_OEM_7, VK_A}},
    {"StringGrid1", "us(intl)", {"apostrophe", "e", "x", "Tab"}, "éx", {VK_OEM_7, VK_E, VK_X, VK_TAB}},
    {"DBGrid1", "us(intl)", {"Shift_L+apostrophe", "u", "Down"}, "ü", {VK_SHIFT, VK_OEM_7, VK_U, VK_DOWN}},
    {"SheetGrid1", "us(intl)", {"apostrophe", "e", "Shift_L+apostrophe", "u", "Return"}, "éü",
     {VK_OEM_7, VK_E, VK_SHIFT, VK_OEM_7, VK_U, VK_RETURN}},
    // The Compose key on the right Alt.
    {"Edit1", "us;compose:ralt", {"Alt_R", "apostrophe", "e", "Alt_R", "o", "c"}, "é©",
     {VK_MENU, VK_OEM_7, VK_E, VK_MENU, VK_O, VK_C}},
    {"StringGrid1", "us;compose:ralt", {"Alt_R", "apostrophe", "e", "x", "Tab"}, "éx",
     {VK_MENU, VK_OEM_7, VK_E, VK_X, VK_TAB}},
    // Other Latin layouts: AltGr's letters, accented letters on the digit
    // row, the dotless i.
    {"Edit1", "gb", {"Shift_L+3", "Shift_L+apostrophe", "ISO_Level3_Shift+4"}, "£@€",
     {VK_SHIFT, '3', VK_SHIFT, VK_OEM_7, VK_MENU, '4'}},
    {"Edit1", "es", {"semicolon", "apostrophe", "a", "bracketleft", "e", "ISO_Level3_Shift+apostrophe"}, "ñáè{",
     {VK_OEM_1, VK_OEM_7, VK_A, VK_OEM_4, VK_E, VK_MENU, VK_OEM_7}},
    {"Edit1", "it", {"bracketleft", "Shift_L+bracketleft", "equal", "ISO_Level3_Shift+equal"}, "èéì~",
     {VK_OEM_4, VK_SHIFT, VK_OEM_4, VK_OEM_PLUS, VK_MENU, VK_OEM_PLUS}},
    {"Edit1", "pl", {"ISO_Level3_Shift+l", "ISO_Level3_Shift+a", "ISO_Level3_Shift+e"}, "łąę",
     {VK_MENU, VK_L, VK_MENU, VK_A, VK_MENU, VK_E}},
    {"UpperEdit", "pl", {"ISO_Level3_Shift+l", "ISO_Level3_Shift+s"}, "ŁŚ", {VK_MENU, VK_L, VK_MENU, VK_S}},
    {"DBGrid1", "pl", {"ISO_Level3_Shift+l", "o", "Down"}, "ło", {VK_MENU, VK_L, VK_O, VK_DOWN}},
    {"Edit1", "cz", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, "+ěščřžýáíé",
     {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}},
    {"MaskEdit1", "cz", {"2", "equal", "o", "Shift_L+2", "4"}, "ěó2č", {'2', VK_OEM_PLUS, VK_O, VK_SHIFT, '2', '4'}},
    {"StringGrid1", "cz", {"2", "Tab"}, "ě", {'2', VK_TAB}},
    {"FloatSpinEdit1", "cz", {"Shift_L+1", "period", "Shift_L+5"}, "1.5", {VK_SHIFT, '1', VK_OEM_PERIOD, VK_SHIFT, '5'}},
    {"Edit1", "tr", {"i", "apostrophe", "bracketleft"}, "ıiğ", {VK_I, VK_I, VK_OEM_4}},
    {"Edit1", "de(nodeadkeys)", {"apostrophe", "grave", "minus"}, "ä^ß", {VK_OEM_7, VK_OEM_3, VK_OEM_2}},
    // Greek, Hebrew and Cyrillic layouts: letters by their places, the
    // Greek Q key (a semicolon) VK_Q.
    {"Edit1", "gr", {"a", "w", "q", "semicolon", "a"}, "ας;ά", {VK_A, VK_W, VK_Q, VK_OEM_1, VK_A}},
    {"Utf8Edit", "gr", {"a", "w", "q"}, "ΑΣ;", {VK_A, VK_W, VK_Q}},
    {"PressEdit", "gr", {"b", "q"}, "β;", {VK_B, VK_Q}},
    {"Memo1", "gr", {"p", "i"}, "πι", {VK_P, VK_I}},
    {"DBGrid1", "gr", {"a", "b", "Down"}, "αβ", {VK_A, VK_B, VK_DOWN}},
    // The edits' own Ctrl keys (select all, copy, paste) where no key types
    // a Latin letter.
    {"Edit1", "gr", {"a", "b", "Control_L+a", "Control_L+c", "End", "Control_L+v"}, "αβαβ",
     {VK_A, VK_B, VK_CONTROL, VK_A, VK_CONTROL, VK_C, VK_END, VK_CONTROL, VK_V}},
    {"Memo1", "gr", {"a", "Control_L+a", "Control_L+x", "Control_L+v", "Control_L+v"}, "αα",
     {VK_A, VK_CONTROL, VK_A, VK_CONTROL, VK_X, VK_CONTROL, VK_V, VK_CONTROL, VK_V}},
    {"Edit1", "il", {"a", "q", "w"}, "ש/'", {VK_A, VK_Q, VK_W}},
    {"Edit1", "ru(phonetic)", {"q", "equal", "grave", "3"}, "ячю3", {VK_Q, VK_OEM_PLUS, VK_OEM_3, '3'}},
    {"SheetGrid1", "ru", {"Shift_L+a", "s", "d", "bracketleft", "Return"}, "Фывх", {VK_SHIFT, VK_A, VK_S, VK_D, VK_OEM_4, VK_RETURN}},
    {"SheetGrid1", "ru", {"Next", "Prior", "Down", "a", "Escape", "s", "Return"}, "ы",
     {VK_NEXT, VK_PRIOR, VK_DOWN, VK_A, VK_ESCAPE, VK_S, VK_RETURN}, "A2"},
    {"SheetGrid1", "ru", {"a", "s", "Left", "d", "Return"}, "фвы", {VK_A, VK_S, VK_LEFT, VK_D, VK_RETURN}},
    // Return opens the editor over a cell's text with all of it chosen: F2
    // lets it go, so that what is typed goes after it.
    {"SheetGrid1", "ru", {"a", "s", "Return", "Left", "Return", "F2", "d", "Return"}, "фыв",
     {VK_A, VK_S, VK_RETURN, VK_LEFT, VK_RETURN, VK_F2, VK_D, VK_RETURN}},
    {"SheetGrid1", "ru", {"a", "s", "Return", "Left", "Return", "d", "Return"}, "в",
     {VK_A, VK_S, VK_RETURN, VK_LEFT, VK_RETURN, VK_D, VK_RETURN}},
    {"MaskEdit2", "ru", {"a", "s", "d"}, "№ ФЫв-Т", {VK_A, VK_S, VK_D}},
    {"MaskEdit2", "ru", {"1", "a", "Shift_L+1"}, "№ Ф__-Т", {'1', VK_A, VK_SHIFT, '1'}},
    {"MaskEdit2", "ru", {"a", "s", "d", "BackSpace", "BackSpace", "f"}, "№ ФА_-Т",
     {VK_A, VK_S, VK_D, VK_BACK, VK_BACK, VK_F}},
    {"Edit1", "ru", {"a", "b", "Control_L+a", "Control_L+c", "End", "Control_L+v"}, "фифи",
     {VK_A, VK_B, VK_CONTROL, VK_A, VK_CONTROL, VK_C, VK_END, VK_CONTROL, VK_V}},
    {"Edit1", "ru,us", {"a", "b", "Control_L+a", "Control_L+c", "End", "Control_L+v"}, "фифи",
     {VK_A, VK_B, VK_CONTROL, VK_A, VK_CONTROL, VK_C, VK_END, VK_CONTROL, VK_V}},
    {"UpperEdit", "by", {"o", "b"}, "ЎІ", {VK_O, VK_B}},
};

TEST_F(TypingOnDisplay, DeadKeysComposeAndEveryKeyHasItsCodeInEveryControl) {
  TForm* form = ReadForm(kTypingForm);
  TTypingLog log;
  form->OnKeyDown = TKeyEvent::Of<&TTypingLog::Down>(&log);
  form->OnKeyUp = TKeyEvent::Of<&TTypingLog::Up>(&log);
  Child<TEdit>(form, "PressEdit")->OnKeyPress = TKeyPressEvent::Of<&TTypingLog::Press>(&log);
  Child<TEdit>(form, "Utf8Edit")->OnUTF8KeyPress = TUTF8KeyPressEvent::Of<&TTypingLog::Upper>(&log);
  auto* strings = Child<TStringGrid>(form, "StringGrid1");
  auto* sheetGrid = Child<TsWorksheetGrid>(form, "SheetGrid1");
  auto* source = Child<TDataSource>(form, "DS");
  NewTable(source, true);
  ASSERT_FALSE(ShowForm(form).empty());
  // The keys' codes, learnt in the `us` layout.
  const int keyA = FKeyboard.Code("a");
  ASSERT_TRUE(TKeyboard::Layout("us", keyA));
  for (const TTypingCase& c : kTypingCases)
    for (const char* chord : c.Keys)
      for (const std::string& key : ChordKeys(chord)) FKeyboard.Code(key);
  std::string layouts = "us";
  int row = 0;
  for (const TTypingCase& c : kTypingCases) {
    ++row;
    SCOPED_TRACE(std::string(c.Control) + " in " + c.Layouts);
    if (c.Layouts != layouts) {
      layouts = c.Layouts;
      ASSERT_TRUE(TKeyboard::Layout(layouts, keyA));
    }
    // The control, empty, with the keyboard; a grid at its first cell, not
    // editing, the data grid over a new table in the layout's code page.
    auto* control = Child<TWinControl>(form, c.Control);
    auto* combo = dynamic_cast<TCustomComboBox*>(control);
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
      // A masked edit shows its blank mask.
      auto* masked = dynamic_cast<TCustomMaskEdit*>(control);
      const AnsiString mask = masked ? masked->EditMask() : AnsiString();
      if (masked) masked->SetEditMask("");
      edit->SetText("");
      if (masked) masked->SetEditMask(mask);
      edit->SetSelStart(0);
    } else if (combo) {
      combo->SetText("");
    } else if (control == sheetGrid) {
      sheetGrid->SetEditorMode(false);
      sheetGrid->SetCol(1);
      sheetGrid->SetRow(1);
      if (TsWorksheet* sheet = sheetGrid->Worksheet())
        for (LongWord r = 0; r < 3; ++r)
          for (LongWord c = 0; c < 3; ++c) sheet->EraseCell(r, c);
    } else if (control == strings) {
      strings->SetEditorMode(false);
      strings->SetCells(1, 1, "");
      strings->SetCol(1);
      strings->SetRow(1);
    } else {
      NewTable(source, std::string(c.Layouts) != "ua");
    }
    control->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return GtkFocusedControl(form) == control; }));
    Settle();
    log.Downs.clear();
    log.Ups.clear();
    // The keys let go: each chord's in the reverse order.
    std::vector<Word> ups;
    for (const char* chord : c.Keys) {
      const std::size_t before = log.Ups.size();
      std::vector<int> codes;
      for (const std::string& key : ChordKeys(chord)) codes.push_back(FKeyboard.Code(key));
      FKeyboard.Chord(codes);
      EXPECT_TRUE(PumpUntil([&] { return log.Ups.size() >= before + codes.size(); })) << chord;
      const std::size_t from = ups.size();
      for (std::size_t i = 0; i < codes.size() && from + i < c.Codes.size(); ++i) ups.push_back(c.Codes[from + i]);
      std::reverse(ups.begin() + static_cast<std::ptrdiff_t>(from), ups.end());
    }
    Settle();
    SaveFramedPicture(GtkWidgetOf(form), "typing-" + std::to_string(row) + ".png");
    EXPECT_EQ(log.Downs, c.Codes);
    EXPECT_EQ(log.Ups, ups);
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
      EXPECT_EQ(edit->Text(), c.Text);
    } else if (combo) {
      EXPECT_EQ(combo->Text(), c.Text);
    } else if (control == sheetGrid) {
      // Return committed the editor's text to the worksheet's cell A1.
      EXPECT_FALSE(sheetGrid->EditorMode());
      ASSERT_NE(sheetGrid->Worksheet(), nullptr);
      LongWord r = 0, col = 0;
      ASSERT_TRUE(ParseCellString(c.Cell, r, col));
      EXPECT_EQ(sheetGrid->Worksheet()->ReadAsUTF8Text(r, col), c.Text);
    } else if (control == strings) {
      EXPECT_EQ(strings->Cells(1, 1), c.Text);
    } else {
      EXPECT_TRUE(PumpUntil([&] { return FTable->State() == dsBrowse; }));
      EXPECT_EQ(StoredName(), c.Text);
    }
  }
  X("setxkbmap -layout us");
  source->SetDataSet(nullptr);
}

}  // namespace typing_display
