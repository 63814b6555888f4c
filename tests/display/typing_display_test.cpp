// Typing in the German, French (AZERTY) and Ukrainian layouts on the test's
// X server, keys pressed by their key codes as a keyboard does: dead keys
// compose with the letter after them in every control that puts the
// characters in itself (an upper-case edit, a masked edit, handlers that
// change the key, the first key of a string grid's and of a data grid's
// cell, the table read back once Down posts it) as in a plain edit, and every key runs
// OnKeyDown and OnKeyUp with its code (the umlauts, the dead keys, the
// whole digit row).
#include <gtest/gtest.h>

#include <cstring>

#include "controls/dbgrids.h"
#include "controls/grids.h"
#include "dbf/xdbf.h"
#include "platform/app/application.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/forms.h"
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
      : OnDisplay({TEdit::StaticClass(), TMaskEdit::StaticClass(), TStringGrid::StaticClass(), TDBGrid::StaticClass(),
                   TDataSource::StaticClass()}) {}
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
  std::vector<const char*> Keys;  // by their symbols in the `us` layout
  const char* Text;
  std::vector<Word> Codes;  // OnKeyDown's, in order (OnKeyUp's the same)
};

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
};

TEST_F(TypingOnDisplay, DeadKeysComposeAndEveryKeyHasItsCodeInEveryControl) {
  TForm* form = ReadForm(kTypingForm);
  TTypingLog log;
  form->OnKeyDown = TKeyEvent::Of<&TTypingLog::Down>(&log);
  form->OnKeyUp = TKeyEvent::Of<&TTypingLog::Up>(&log);
  Child<TEdit>(form, "PressEdit")->OnKeyPress = TKeyPressEvent::Of<&TTypingLog::Press>(&log);
  Child<TEdit>(form, "Utf8Edit")->OnUTF8KeyPress = TUTF8KeyPressEvent::Of<&TTypingLog::Upper>(&log);
  auto* strings = Child<TStringGrid>(form, "StringGrid1");
  auto* source = Child<TDataSource>(form, "DS");
  NewTable(source, true);
  ASSERT_FALSE(ShowForm(form).empty());
  // The keys' codes, learnt in the `us` layout.
  const int keyA = FKeyboard.Code("a");
  ASSERT_TRUE(TKeyboard::Layout("us", keyA));
  for (const TTypingCase& c : kTypingCases) FKeyboard.Learn(c.Keys);
  std::string layouts = "us";
  for (const TTypingCase& c : kTypingCases) {
    SCOPED_TRACE(std::string(c.Control) + " in " + c.Layouts);
    if (c.Layouts != layouts) {
      layouts = c.Layouts;
      ASSERT_TRUE(TKeyboard::Layout(layouts, keyA));
    }
    // The control, empty, with the keyboard; a grid at its first cell, not
    // editing, the data grid over a new table in the layout's code page.
    auto* control = Child<TWinControl>(form, c.Control);
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
      edit->SetText("");
      edit->SetSelStart(0);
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
    for (const char* key : c.Keys) {
      const std::size_t before = log.Ups.size();
      FKeyboard.Chord({FKeyboard.Code(key)});
      EXPECT_TRUE(PumpUntil([&] { return log.Ups.size() > before; })) << key;
    }
    Settle();
    EXPECT_EQ(log.Downs, c.Codes);
    EXPECT_EQ(log.Ups, c.Codes);
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
      EXPECT_EQ(edit->Text(), c.Text);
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
