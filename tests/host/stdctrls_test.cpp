// The standard and further controls in the machine's own process
// (headless): every class made from a script (through its Russian name
// where it has one) and from a stored form text, the published properties
// the text sets read back, the main events fired by the headless backend's
// input, the members scripts reach, the control, mouse and clipboard
// members.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/rtl/unicode.h"
#include "platform/ui/actnlist.h"
#include "platform/ui/menus.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"
#include "tests/bindings/support/registered_types.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

// Runs a main program that makes its controls on a plain form.
std::string RunStdMain(const std::string& AMain, std::deque<TDialogAnswer> AAnswers = {}) {
  // The constructor already runs the main program, so what it shows is complete before the next
  // line. The answers are moved in beforehand, because a dialog the program opens needs its reply
  // while it runs.
  TMachine machine(ProjectXml(AMain), std::move(AAnswers));
  // A check that does not stop, since this function returns a value and an ASSERT can only leave a
  // void one. After a startup error the caller still compares the text shown up to that point.
  EXPECT_EQ(machine.StartupError, "");
  return ShownText(machine);
}

// --- Every class, from a script and from a stored text -------------------------------------

struct TClassCase {
  // Serves twice: as the identifier the script calls Create on and as the ClassName it must report
  // back.
  const char* Name;
  // An empty string means the class has no Russian name. It must not be null, since the loop reads
  // its first character.
  const char* Russian;
};

// The classes of the standard and the further controls that scripts make
// with an owner (the two drag objects are made by the drag machinery).
const TClassCase kStdClasses[] = {
    {"TMenuItem", "ТЭлементМеню"}, {"TMainMenu", "ТГлавноеМеню"}, {"TPopupMenu", "ТВсплывающееМеню"},
    {"TLabel", "ТЛэйбл"},          {"TCustomEdit", ""},           {"TEdit", "ТРедактор"},
    {"TCustomMemo", ""},           {"TMemo", "ТБлокнот"},         {"TCustomButton", ""},
    {"TButton", "ТКнопка"},        {"TCustomCheckBox", ""},       {"TCheckBox", "ТЧекБокс"},
    {"TRadioButton", ""},          {"TCustomListBox", ""},        {"TToggleBox", ""},
    {"TListBox", "ТЛистБокс"},     {"TCustomComboBox", ""},       {"TComboBox", "ТКомбоБокс"},
    {"TScrollBar", ""},            {"TGroupBox", "ТГроупБокс"},   {"TRadioGroup", "ТРадиоГруппа"},
    {"TCheckGroup", ""},           {"TPanel", "ТПанель"},         {"TBasicAction", ""},
    {"TCustomAction", ""},         {"TAction", "ТДействие"},      {"TCustomActionList", ""},
    {"TActionList", "ТСписокДействий"},
    {"TColorButton", ""},          {"TSpinEdit", ""},             {"TFloatSpinEdit", ""},
    {"TArrow", ""},                {"TCalendar", ""},             {"TEditButton", ""},
    {"TFileNameEdit", ""},         {"TDirectoryEdit", ""},        {"TDateEdit", ""},
    {"TCalcEdit", ""},             {"TFileListBox", ""},          {"TFilterComboBox", ""},
    {"TPanelBitBtn", ""},          {"TButtonPanel", ""},          {"TShellTreeView", ""},
    {"TShellListView", ""},
};

// Builds one long program from the table together with the text it should show. A component count
// of 1 after each Create proves two things: the new object joined its owner F, and the one before
// it left F when freed. TLabel, for example, adds "TLabel 1" for its Latin name and "TLabel" for
// its Russian one.
TEST(StdControls, EveryClassIsMadeFromAScriptThroughEachOfItsNames) {
  std::string main = "program p; var F: TForm; C: TComponent;\nbegin\n  F := TForm.Create(nil);\n";
  std::string expected;
  for (const TClassCase& c : kStdClasses) {
    main += std::string("  C := ") + c.Name + ".Create(F); ShowMessage(C.ClassName + ' ' + IntToStr(F.ComponentCount));\n";
    main += "  C.Free;\n";
    expected += std::string(c.Name) + " 1\n";
    if (*c.Russian) {
      // The class is made through its Russian name and Russian constructor, yet ClassName must
      // still give the Latin name, so both names have to lead to one class.
      main += std::string("  C := ") + c.Russian + ".Создать(F); ShowMessage(C.ClassName);\n  C.Free;\n";
      expected += std::string(c.Name) + "\n";
    }
  }
  // A last count of 0 shows that the objects made through Russian names, whose count is not shown
  // above, left the form too.
  main += "  ShowMessage(IntToStr(F.ComponentCount));\nend.";
  EXPECT_EQ(RunStdMain(main), expected + "0\n");
}

// Set while the test program starts and kept as a bare pointer, so the text behind it has to
// outlive the tests that load it.
const char* const kStdText = test_support::FormText("stdctrls/std");

// The part of the form's class declaration that goes into the unit. The stored text finds its
// components and handlers here by name, so a rename has to be made in both. Updates needs no
// setup, as a Pascal object's fields start at zero.
const char* const kStdFields = R"(    Button1: TButton; Edit1: TEdit; Memo1: TMemo; CheckBox1: TCheckBox; RadioButton1: TRadioButton;
    ToggleBox1: TToggleBox; ListBox1: TListBox; ComboBox1: TComboBox; ScrollBar1: TScrollBar;
    GroupBox1: TGroupBox; Label1: TLabel; RadioGroup1: TRadioGroup; CheckGroup1: TCheckGroup; Panel1: TPanel;
    Button2: TButton; MainMenu1: TMainMenu; MenuItem1: TMenuItem; MenuItem2: TMenuItem; PopupMenu1: TPopupMenu;
    MenuItem3: TMenuItem; ActionList1: TActionList; Action1: TAction;
    procedure Button1Click(Sender: TObject);
    procedure Edit1Change(Sender: TObject);
    procedure CheckBox1Click(Sender: TObject);
    procedure ListBox1Click(Sender: TObject);
    procedure ComboBox1Change(Sender: TObject);
    procedure ComboBox1Select(Sender: TObject);
    procedure ScrollBar1Change(Sender: TObject);
    procedure RadioGroup1Click(Sender: TObject);
    procedure MenuItem2Click(Sender: TObject);
    procedure PopupMenu1Popup(Sender: TObject);
    procedure Action1Execute(Sender: TObject);
    procedure Action1Update(Sender: TObject);
  public
    Updates: Integer;)";

// The handlers all write to the same list of shown messages, each with its own leading word, so
// one string comparison checks which events fired and in what order. Action1Update keeps the
// action enabled while Updates is below 2: after the first update 1 < 2 holds, after the second 2
// < 2 does not.
const char* const kStdMethods = R"(procedure TForm1.Button1Click(Sender: TObject); begin ShowMessage('click'); end;
procedure TForm1.Edit1Change(Sender: TObject); begin ShowMessage('change ' + Edit1.Text); end;
procedure TForm1.CheckBox1Click(Sender: TObject); begin ShowMessage('state ' + IntToStr(Ord(CheckBox1.State))); end;
procedure TForm1.ListBox1Click(Sender: TObject); begin ShowMessage('list ' + IntToStr(ListBox1.ItemIndex)); end;
procedure TForm1.ComboBox1Change(Sender: TObject); begin ShowMessage('combo change ' + ComboBox1.Text); end;
procedure TForm1.ComboBox1Select(Sender: TObject); begin ShowMessage('combo select ' + IntToStr(ComboBox1.ItemIndex)); end;
procedure TForm1.ScrollBar1Change(Sender: TObject); begin ShowMessage('scroll ' + IntToStr(ScrollBar1.Position)); end;
procedure TForm1.RadioGroup1Click(Sender: TObject); begin ShowMessage('radio ' + IntToStr(RadioGroup1.ItemIndex)); end;
procedure TForm1.MenuItem2Click(Sender: TObject); begin ShowMessage('menu ' + MenuItem2.Caption); end;
procedure TForm1.PopupMenu1Popup(Sender: TObject); begin ShowMessage('popup'); end;
procedure TForm1.Action1Execute(Sender: TObject); begin ShowMessage('action ' + TComponent(Action1.ActionComponent).Name); end;
procedure TForm1.Action1Update(Sender: TObject);
begin
  Updates := Updates + 1;
  Action1.Enabled := Updates < 2;
end;)";

// Shows the properties as the stored text left them, before any input. F is deliberately not
// freed: the C++ half of the test looks the same form up by name and goes on with it.
const char* const kStdReadBack = R"(program p; uses Unit1; var F: TForm1;
begin
  F := TForm1.Create(nil);
  ShowMessage(F.Caption + ' ' + F.Menu.Name);
  ShowMessage(F.Button1.Caption + ' ' + IntToStr(F.Button1.Left) + ' ' + IntToStr(F.Button1.Width));
  ShowMessage(F.Edit1.Text);
  ShowMessage(F.Memo1.Lines.Text);
  ShowMessage(IntToStr(Ord(F.Memo1.ScrollBars)) + ' ' + IntToStr(Ord(F.CheckBox1.State)));
  if F.CheckBox1.AllowGrayed and F.RadioButton1.Checked and F.ToggleBox1.Checked then ShowMessage('checks');
  ShowMessage(IntToStr(F.ListBox1.ItemIndex) + ' ' + IntToStr(F.ListBox1.ItemHeight) + ' ' + F.ListBox1.Items.CommaText);
  ShowMessage(IntToStr(F.ComboBox1.ItemIndex) + ' ' + F.ComboBox1.Text + ' ' + IntToStr(Ord(F.ComboBox1.Style)));
  ShowMessage(IntToStr(F.ScrollBar1.Position) + ' ' + IntToStr(F.ScrollBar1.Max) + ' ' + IntToStr(F.ScrollBar1.LargeChange));
  ShowMessage(F.GroupBox1.Caption + ' ' + TControl(F.Label1.Parent).Name + ' ' + F.Label1.Caption);
  ShowMessage(IntToStr(F.RadioGroup1.ItemIndex) + ' ' + IntToStr(F.RadioGroup1.Columns) + ' ' + F.RadioGroup1.Items.CommaText);
  ShowMessage(IntToStr(F.CheckGroup1.Items.Count) + ' ' + IntToStr(F.CheckGroup1.Rows));
  ShowMessage(F.Panel1.Caption + ' ' + IntToStr(Ord(F.Panel1.BevelOuter)) + ' ' + F.Panel1.PopupMenu.Name);
  ShowMessage(F.Button2.Caption + ' ' + TComponent(F.Button2.Action).Name);
  ShowMessage(IntToStr(F.MainMenu1.Items.Count) + ' ' + F.MenuItem1.Items[0].Caption + ' ' + IntToStr(F.MenuItem2.ShortCut));
  ShowMessage(IntToStr(F.PopupMenu1.Items.Count) + ' ' + IntToStr(F.ActionList1.ActionCount) + ' ' + F.Action1.Caption);
end.)";

// Works in two halves on one form. First the script reads the stored properties back, then the C++
// side sends input and compares the messages from the handlers. The second half depends on the
// stored values, such as the scroll bar starting at 10 with a page of 5.
TEST(StdControls, AStoredTextMakesEveryControlWithItsPropertiesAndEvents) {
  TMachine machine(ProjectXml(kStdReadBack, {FormModule(kStdFields, kStdMethods, kStdText)}));
  ASSERT_EQ(machine.StartupError, "");
  // Lines.Text ends with a line break of its own, hence the empty line after the memo's second
  // line. The shortcut 16467 is 16384 for Ctrl plus 83, the code of the letter S.
  EXPECT_EQ(ShownText(machine),
            "Форма MainMenu1\nКнопка 8 75\nтекст\nстрока 1\nстрока 2\n\n2 2\nchecks\n1 20 a,b,c\n"
            "1 Зелёный 2\n10 50 5\nГруппа GroupBox1 Метка\n2 2 Один,Два,Три\n2 2\nПанель 1 PopupMenu1\n"
            "Действие Action1\n1 Сохранить 16467\n1 1 Действие\n");
  // Drops the messages of the first half, so the comparison further down sees nothing but the
  // events.
  machine.Dialogs.Shown.clear();

  TCustomForm* form = TMachine::Form("Form1");
  // Stops here on a null form, because everything below dereferences it.
  ASSERT_NE(form, nullptr);
  form->Show();
  auto* edit = TMachine::Child<TEdit>(form, "Edit1");
  auto* check = TMachine::Child<TCheckBox>(form, "CheckBox1");
  auto* list = TMachine::Child<TListBox>(form, "ListBox1");
  auto* combo = TMachine::Child<TComboBox>(form, "ComboBox1");
  auto* scroll = TMachine::Child<TScrollBar>(form, "ScrollBar1");
  auto* radio = TMachine::Child<TRadioGroup>(form, "RadioGroup1");
  auto* panel = TMachine::Child<TPanel>(form, "Panel1");
  auto* button2 = TMachine::Child<TButton>(form, "Button2");

  // A button by Click and by a synthetic click.
  TMachine::Child<TButton>(form, "Button1")->Click();
  Headless::Click(TMachine::Child<TButton>(form, "Button1"));
  // Typing at the end of the edit (entered, it selects its text).
  edit->SetFocus();
  // SelStart counts characters, not bytes: "текст" has 5 characters but takes 10 bytes in UTF-8.
  // The call has to come after SetFocus, or the text selected on entry would be replaced by the
  // typed "!".
  edit->SetSelStart(static_cast<Integer>(Utf8Length(edit->Text())));
  Headless::TypeText(form, "!");
  // The check box goes grayed -> unchecked -> checked -> grayed.
  Headless::Click(check);
  Headless::Click(check);
  Headless::Click(check);
  // A click on the third row of the list.
  Headless::Click(list, 10, 2 * 20 + 10);
  // Stands for the user picking the first entry while the second is current. It fires OnSelect
  // before OnChange, and the expected text below fixes that order.
  combo->WMSelect(0);
  // The arrow at the right end, the track before the thumb.
  std::vector<std::pair<TScrollCode, Integer>> codes;
  // An event is bound to an object and one of its methods, so even a simple recorder needs a type.
  // It writes to the test's own vector through a pointer and does not own it.
  struct TScrollLog {
    std::vector<std::pair<TScrollCode, Integer>>* Codes;
    // The position comes by reference because a scroll handler may change it. This one just
    // records it, so the bar moves as it would without a handler.
    void Log(TObject*, TScrollCode ACode, Integer& APos) { Codes->emplace_back(ACode, APos); }
  } log{&codes};
  scroll->OnScroll = TScrollEvent::Of<&TScrollLog::Log>(&log);
  // Four pixels from the right edge falls on the arrow and moves the position by one, from 10 to
  // 11. The next click, at x = 20, is on the track before the thumb and goes back by LargeChange,
  // from 11 to 6.
  Headless::Click(scroll, scroll->Width() - 4, 8);
  Headless::Click(scroll, 20, 8);
  Headless::Click(radio->Button(0));
  // The menu item by Click and by its shortcut (Ctrl+S), the pop-up menu.
  TMachine::Child<TMenuItem>(form, "MenuItem2")->Click();
  // The shortcut is pressed while the edit has the focus, so the key must travel from there to the
  // main menu. The edit must not take it as text: no "change" line stands between the two "menu"
  // lines.
  edit->SetFocus();
  Headless::PressKey(form, 'S', {ssCtrl});
  // The press and release are handed to the panel directly, at (5, 5) in its own coordinates. The
  // checks on PopupComponent and PopupPoint at the end rely on this control and this point.
  panel->WMMouseDown(mbRight, {ssRight}, 5, 5);
  panel->WMMouseUp(mbRight, {}, 5, 5);
  // The action from its button; at idle its update disables the button.
  Headless::Click(button2);
  // Before the first idle run the button is still enabled. That run leaves Updates below 2, so the
  // second click executes the action again; the run after it brings Updates to 2 and disables the
  // action, and with it the button.
  EXPECT_TRUE(button2->Enabled());
  TVirtualClock::RunUntilIdle();
  Headless::Click(button2);
  TVirtualClock::RunUntilIdle();
  EXPECT_FALSE(button2->Enabled());
  // A click on the disabled button must do nothing, which is why the expected text has two "action
  // Button2" lines for three clicks.
  Headless::Click(button2);

  EXPECT_EQ(ShownText(machine),
            "click\nclick\nchange текст!\nstate 0\nstate 1\nstate 2\nlist 2\ncombo select 0\ncombo change Красный\n"
            "scroll 11\nscroll 6\nradio 0\nmenu Сохранить\nmenu Сохранить\npopup\naction Button2\naction Button2\n");
  // One click gives two scroll codes, the movement and then scEndScroll at the same position,
  // while OnChange fires just once for it. That is why "scroll 11" and "scroll 6" appear once each
  // above.
  EXPECT_EQ(codes, (std::vector<std::pair<TScrollCode, Integer>>{
                       {scLineDown, 11}, {scEndScroll, 11}, {scPageUp, 6}, {scEndScroll, 6}}));
  auto* popup = TMachine::Child<TPopupMenu>(form, "PopupMenu1");
  // The menu must remember which control it was opened for, and keep its point in screen
  // coordinates, not in the panel's own.
  EXPECT_EQ(popup->PopupComponent, panel);
  EXPECT_EQ(popup->PopupPoint(), panel->ClientToScreen({5, 5}));
}

TEST(StdControls, TheImportersRegisterTheirMembers) {
  {
  // This machine lives in an inner block so that it is gone before RunStdMain creates its own
  // further down. The compiler pointer taken from it must not be used outside the block either.
  TMachine machine(ProjectXml("program p; begin end."));
  TVpCompiler* compiler = machine.Host->Compiler();
  // 39 methods, 24 properties and 5 array properties in all.
  const std::pair<const char*, const char*> counts[] = {
      {"TCustomEdit", "4/4/0"},    {"TMenuItem", "18/4/1"},       {"TPopupMenu", "1/2/0"},
      {"TCustomButton", "2/1/0"},  {"TBasicAction", "3/1/0"},     {"TCustomAction", "0/2/0"},
      {"TCustomComboBox", "0/2/0"}, {"TCustomListBox", "8/6/1"},  {"TCustomActionList", "0/1/1"},
      {"TCheckGroup", "1/0/2"},    {"TCustomMemo", "2/0/0"},      {"TLabel", "0/1/0"},
      {"TEdit", "0/0/0"},          {"TDateEdit", "0/1/0"},        {"TCustomControl", "0/1/0"},
      {"TMouse", "0/6/0"},         {"TClipboard", "0/2/0"},
  };
  // The string gives methods, properties and array properties in that order, so "8/6/1" for
  // TCustomListBox means 8, 6 and 1. Inherited members are not counted: TEdit has "0/0/0" although
  // scripts reach SelText and Undo through it. Registering one more member for a listed class
  // means changing its row.
  for (const auto& [name, expected] : counts)
    EXPECT_EQ(test_support::MemberCounts(test_support::RegisteredType(compiler, name)), expected) << name;
  }
  // The value names of the enumerations are constants with the platform's
  // ordinals.
  EXPECT_EQ(RunStdMain("program p; begin ShowMessage(IntToStr(Ord(scEndScroll)) + ' ' + IntToStr(Ord(csOwnerDrawFixed)) + "
                    "' ' + IntToStr(Ord(cbGrayed)) + ' ' + IntToStr(Ord(gsmSystem)) + ' ' + IntToStr(Ord(ssAutoBoth)) + "
                    "' ' + IntToStr(Ord(tbLeftButton)) + ' ' + IntToStr(Ord(sbsSunken)) + ' ' + IntToStr(Ord(emPassword)) + "
                    "' ' + IntToStr(Ord(lbVirtual)) + ' ' + IntToStr(Ord(paCenter)) + ' ' + IntToStr(Ord(doYMd)) + "
                    "' ' + IntToStr(Ord(ftNormal)) + ' ' + IntToStr(Ord(boCloseOKCancel))); end."),
            "8 3 2 3 6 1 2 2 3 2 3 6 2\n");
}

// --- The members of the standard controls --------------------------------------------------------

TEST(StdControls, EditSelectionUndoAndTheRussianText) {
  // Positions count characters from zero: start 7 skips "Привет " and length 3 takes "мир".
  // Replacing that with the four letters of "всем" leaves the caret at 7 + 4 = 11 with nothing
  // selected. Undo holds a single step, so a second Undo brings back what the first took away.
  // Text and Текст are read and written in turn to show that they are one property.
  EXPECT_EQ(RunStdMain(R"(program p; var F: TForm; E: TEdit;
begin
  F := TForm.Create(nil);
  E := TEdit.Create(F); E.Parent := F;
  E.Text := 'Привет мир';
  E.SelStart := 7; E.SelLength := 3;
  ShowMessage(E.SelText);
  E.SelText := 'всем';
  ShowMessage(E.Text + ' ' + IntToStr(E.SelStart) + ' ' + IntToStr(E.SelLength));
  E.Undo;
  ShowMessage(E.Текст);
  E.Undo;
  ShowMessage(E.Текст);
  E.Текст := 'abc';
  E.SelectAll;
  ShowMessage(IntToStr(E.SelLength));
  E.ClearSelection;
  ShowMessage('[' + E.Text + ']');
  E.Undo;
  ShowMessage(E.Text);
  E.Clear;
  ShowMessage('[' + E.Text + ']');
end.)"),
            "мир\nПривет всем 11 0\nПривет мир\nПривет всем\n3\n[]\nabc\n[]\n");
}

// The text goes from "ab" to "abcd", the caret steps back before the "d", and "Я" makes it
// "abcЯd". The first Undo must take back "Я" alone and keep the "cd" typed before the caret moved.
// The second Undo reverses the first.
TEST(StdControls, TypingIsOneStepOfUndo) {
  // The form and the edit get names in the script because the C++ side can find them only by name.
  TMachine machine(ProjectXml("program p; var F: TForm; E: TEdit; begin F := TForm.Create(nil); F.Name := 'F'; "
                              "E := TEdit.Create(F); E.Name := 'E'; E.Parent := F; E.Text := 'ab'; end."));
  TCustomForm* form = TMachine::Form("F");
  auto* edit = TMachine::Child<TEdit>(form, "E");
  form->Show();
  edit->SetFocus();
  // Puts the caret after "ab". Entering the edit selects its text, and without this line "cd"
  // would replace it.
  edit->SetSelStart(2);
  Headless::TypeText(form, "cd");
  Headless::PressKey(form, 37);  // Left
  Headless::TypeText(form, "Я");
  EXPECT_EQ(edit->Text(), "abcЯd");
  edit->Undo();
  EXPECT_EQ(edit->Text(), "abcd");
  edit->Undo();
  EXPECT_EQ(edit->Text(), "abcЯd");
}

TEST(StdControls, MemoSavesAndLoadsCyrillicLines) {
  TTempDir dir;
  const std::string file = dir.Path() + "/memo.txt";
  // The path is spliced into the script's quoted literals. The third use adds ".none" to name a
  // file that does not exist, so loading it must raise EFOpenError, which the script catches and
  // shows by class name.
  EXPECT_EQ(RunStdMain(R"(program p; var F: TForm; M: TMemo;
begin
  F := TForm.Create(nil);
  M := TMemo.Create(F); M.Parent := F;
  M.Lines.Add('Первая строка');
  M.Lines.Add('Вторая');
  M.SaveToFile(')" + file + R"(');
  M.Clear;
  ShowMessage(IntToStr(M.Lines.Count));
  M.LoadFromFile(')" + file + R"(');
  ShowMessage(IntToStr(M.Lines.Count) + ' ' + M.Lines.Strings[1]);
  ShowMessage(M.Text);
  try
    M.LoadFromFile(')" + file + R"(.none');
  except
    on X: Exception do ShowMessage(X.ClassName);
  end;
end.)"),
            "0\n2 Вторая\nПервая строка\nВторая\nEFOpenError\n");
  // On disk both lines end with a break, the last one too, while the memo's Text shown above has
  // none after "Вторая". The bytes are compared exactly, so a byte order mark or a CR would fail
  // here.
  EXPECT_EQ(ReadFileBytes(file), "Первая строка\nВторая\n");
}

// Lines added to a memo one at a time (the text grows by each alone, with
// no widget): the text, the caret after it (in characters), Undo back to the
// text before the last line and Undo of that Undo, the OnChange count, after
// each way the text may have been set before.
TEST(StdControls, LinesAddedToAMemoGrowItsTextAsTheWholeTextWould) {
  // One way of setting a memo up, the lines then added to it, and what must come out. Before may
  // be empty, which means the memo starts as created.
  struct TCase {
    const char* Name;
    std::function<void(TMemo*)> Before;  // before OnChange counts
    std::vector<const char*> Added;
    bool Update;  // the lines added inside BeginUpdate/EndUpdate
    const char* Text;
    // For "один\nдва\nтри" this is 4 + 3 + 3 letters and 2 breaks, so 12. Counted in UTF-8 bytes
    // it would be 22.
    Integer Caret;
    // The text after one Undo. Normally that takes back the last line alone, but lines added
    // inside one update go together, so there the text returns to empty.
    const char* Undone;
    // Counts the additions alone: one for each line, or a single one for a whole update however
    // many lines it adds.
    Integer Changes;
  };
  // The rows differ in what state the added line meets. CR LF in the old text becomes a plain LF.
  // A text ending in a break gets the new line straight after it, so "x\n" and "y" give "x\ny",
  // not an empty line between them. An empty first line still counts, so "z" after it gives "\nz".
  const TCase cases[] = {
      {"fresh", nullptr, {"один", "два", "три"}, false, "один\nдва\nтри", 12, "один\nдва", 3},
      {"in an update", nullptr, {"один", "два", "три"}, true, "один\nдва\nтри", 12, "", 1},
      {"set with CR LF", [](TMemo* M) { M->SetText("а\r\nб"); }, {"ё", "ж"}, false, "а\nб\nё\nж", 7, "а\nб\nё", 2},
      {"set ending in a break", [](TMemo* M) { M->SetText("x\n"); }, {"y"}, false, "x\ny", 3, "x\n", 1},
      {"an empty line first", nullptr, {"", "z", "щ"}, false, "\nz\nщ", 4, "\nz", 2},
      {"after Undo", [](TMemo* M) { M->Lines()->Add("a"); M->Lines()->Add("b"); M->Undo(); }, {"c"}, false, "a\nc", 3, "a", 1},
      {"after a replaced line", [](TMemo* M) { M->Lines()->Add("a"); M->Lines()->Add("b"); M->Lines()->SetStrings(0, "Я"); },
       {"c"}, false, "Я\nb\nc", 5, "Я\nb", 1},
  };
  TMachine machine(ProjectXml("program p; var F: TForm; begin F := TForm.Create(nil); F.Name := 'F'; end."));
  TCustomForm* form = TMachine::Form("F");
  struct TCounter {
    Integer Count = 0;
    void Changed(TObject*) { ++Count; }
  };
  for (const TCase& c : cases) {
    // Puts the row's name into the failure messages, since all rows share the same checks.
    SCOPED_TRACE(c.Name);
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    // An empty std::function tests as false, and calling one would throw, so the rows with nullptr
    // skip this step.
    if (c.Before) c.Before(memo);
    TCounter counter;
    // Attached after the setup step so that the changes made there are not counted. The counter is
    // new for each row and starts from zero.
    memo->OnChange = TNotifyEvent::Of<&TCounter::Changed>(&counter);
    if (c.Update) memo->Lines()->BeginUpdate();
    for (const char* line : c.Added) memo->Lines()->Add(line);
    if (c.Update) memo->Lines()->EndUpdate();
    EXPECT_EQ(memo->Text(), c.Text);
    EXPECT_EQ(memo->SelStart(), c.Caret);
    EXPECT_EQ(memo->SelLength(), 0);
    EXPECT_EQ(counter.Count, c.Changes);
    memo->Undo();
    EXPECT_EQ(memo->Text(), c.Undone);
    // The second Undo has to restore the full text, which shows that the quick way of adding a
    // line still records a proper undo step.
    memo->Undo();
    EXPECT_EQ(memo->Text(), c.Text);
    // Frees the memo before its row ends, because OnChange points at a counter that goes away with
    // the loop body. Otherwise the form would keep the memo until later.
    memo->Free();
  }
}

TEST(StdControls, ListBoxSelectionCountItemsAndGeometry) {
  // The row height is read from the list, so the points hold for any font: 3.5 rows down is index
  // 3, and just below the fifth row is -1. Assigning the items copies them: the "z" added to S
  // afterwards does not reach the list, which is also why the script frees S itself. The
  // assignment resets ItemIndex to -1 as well, and after clearing, even index 0 is out of bounds.
  EXPECT_EQ(RunStdMain(R"(program p; var F: TForm; L: TListBox; S: TStringList; H: Integer;
begin
  F := TForm.Create(nil);
  L := TListBox.Create(F); L.Parent := F; L.SetBounds(0, 0, 100, 200);
  L.Items.Add('a'); L.Items.Add('b'); L.Items.Add('c'); L.Items.Add('d'); L.Items.Add('e');
  ShowMessage(IntToStr(L.Count) + ' ' + IntToStr(L.Количество));
  H := L.ItemHeight;
  ShowMessage(IntToStr(L.GetIndexAtXY(5, 3 * H + H div 2)) + ' ' + IntToStr(L.GetIndexAtXY(5, 5 * H + 1)));
  if L.ItemVisible(4) and not L.ItemVisible(7) then ShowMessage('visible');
  L.MultiSelect := True;
  L.Selected[1] := True; L.Selected[3] := True;
  if L.Selected[3] and not L.Selected[2] then ShowMessage(IntToStr(L.SelCount));
  L.ИндексЭлемента := 4;
  ShowMessage(IntToStr(L.ItemIndex));
  S := TStringList.Create; S.Add('x'); S.Add('y');
  L.Элементы := S;
  S.Add('z');
  ShowMessage(IntToStr(L.Count) + ' ' + L.Items.CommaText + ' ' + IntToStr(L.ItemIndex));
  L.AddItem('w', nil);
  L.Очистить;
  ShowMessage(IntToStr(L.Количество));
  try
    L.Selected[0] := True;
  except
    on X: Exception do ShowMessage(X.Message);
  end;
  S.Free;
end.)"),
            "5 5\n3 -1\nvisible\n2\n4\n2 x,y -1\n0\nList index (0) out of bounds\n");
}

TEST(StdControls, TheListGeometryFollowsThePinnedFont) {
  TMachine machine(ProjectXml("program p; begin end."));
  // The form has no owner, so this holder frees it, and the form in turn frees the list box made
  // with a plain new.
  TOwned<TForm> form = MakeOwned<TForm>(nullptr);
  auto* list = new TListBox(form.get());
  list->SetParent(form.get());
  list->SetBounds(0, 0, 100, 100);
  for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h"}) list->Items()->Add(s);
  // DejaVu Sans at the default size: 15 pixels a line, with the margin 19.
  EXPECT_EQ(list->ItemHeight(), 19);
  // 3 * 19 + 9 = 66 lies in the middle of row 3, which covers 57 to 75.
  EXPECT_EQ(list->GetIndexAtXY(5, 3 * 19 + 9), 3);
  EXPECT_TRUE(list->ItemVisible(4));
  // Five rows end at 95 and fit into the height of 100. Row 5 would reach down to 114, so it is
  // cut off at the bottom, and a row partly in view does not count as visible.
  EXPECT_FALSE(list->ItemVisible(5));
}

TEST(StdControls, AGroupBoxPlacesItsChildrenUnderItsCaption) {
  TMachine machine(ProjectXml("program p; begin end."));
  TOwned<TForm> form = MakeOwned<TForm>(nullptr);
  form->SetBounds(0, 0, 300, 200);
  auto* box = new TGroupBox(form.get());
  box->SetCaption("Группа");
  box->SetBounds(20, 30, 150, 100);
  box->SetParent(form.get());
  auto* panel = new TPanel(form.get());
  panel->SetBounds(0, 0, 40, 20);
  // Without a bevel the panel's colour reaches its very edge, so the pixel read one step inside
  // its corner below is red and not part of a frame.
  panel->BevelOuter = bvNone;
  panel->SetColor(clRed);
  panel->SetParent(box);
  form->Show();
  // The distance from the box's corner to the corner of the area its children use. It is read from
  // the box because its height depends on the caption's font; the checks below are built on it.
  const TPoint offset = box->ClientOffset();
  EXPECT_GT(offset.Y, 10);
  // What is left of the height of 100 after the caption strip at the top and 2 pixels of border at
  // the bottom.
  EXPECT_EQ(box->ClientHeight(), 100 - offset.Y - 2);
  EXPECT_EQ(panel->ClientToScreen({0, 0}), form->ClientToScreen({20 + offset.X, 30 + offset.Y}));
  EXPECT_EQ(Headless::Pixel(form.get(), 20 + offset.X + 1, 30 + offset.Y + 1), clRed);
  // In the same column but one pixel below the box's top edge, inside the caption strip. Red here
  // would mean the panel was placed from the box's corner and not from under its caption.
  EXPECT_NE(Headless::Pixel(form.get(), 20 + offset.X + 1, 30 + 1), clRed);
}

TEST(StdControls, MenuItemsFindInsertRemoveAndDelete) {
  // Find ignores both case and the "&" mark, so 'сохранить' finds '&Сохранить'. Inserting at 0
  // moves that item from index 1 to 2. Remove only takes an item out and does not free it: A is
  // still used near the end. Once B is hidden, the separator at index 2 is the second visible
  // item, so its visible index is 1. B.Menu is reached through its parent item, since B is not in
  // the menu's top level.
  EXPECT_EQ(RunStdMain(R"(program p; var F: TForm; M: TMainMenu; Fl, A, B, C: TMenuItem;
begin
  F := TForm.Create(nil);
  M := TMainMenu.Create(F);
  Fl := TMenuItem.Create(F); Fl.Caption := '&Файл'; M.Items.Add(Fl);
  A := TMenuItem.Create(F); A.Caption := 'Открыть'; Fl.Add(A);
  B := TMenuItem.Create(F); B.Caption := '&Сохранить'; Fl.Add(B);
  Fl.AddSeparator;
  ShowMessage(Fl.Find('сохранить').Caption + ' ' + IntToStr(Fl.IndexOfCaption('Сохранить')));
  C := TMenuItem.Create(F); C.Caption := 'Новый'; Fl.Insert(0, C);
  ShowMessage(IntToStr(Fl.Count) + ' ' + Fl.Items[0].Caption + ' ' + IntToStr(B.MenuIndex));
  if Fl.Items[3].IsLine and Fl.IsInMenuBar and not A.IsInMenuBar and A.HasParent then ShowMessage('kinds');
  Fl.Remove(A);
  ShowMessage(IntToStr(Fl.Count) + ' ' + IntToStr(Fl.IndexOf(A)) + ' ' + TComponent(B.Parent).ClassName);
  B.Visible := False;
  ShowMessage(IntToStr(Fl.VisibleIndexOf(Fl.Items[2])));
  try
    Fl.Delete(5);
  except
    on X: Exception do ShowMessage(X.ClassName + ': ' + X.Message);
  end;
  A.RadioItem := True;
  if A.IsCheckItem and not B.IsCheckItem then ShowMessage('check');
  if TComponent(B.Menu) = M then ShowMessage('menu');
end.)"),
            "&Сохранить 1\n4 Новый 2\nkinds\n3 -1 TMenuItem\n1\nEListError: List index (5) out of bounds\ncheck\n"
            "menu\n");
}

TEST(StdControls, CheckGroupCheckedCheckEnabledAndRows) {
  // Three items in two columns need two rows, so Rows rounds up. Checked and CheckEnabled are kept
  // apart for each item and count from zero, which makes index 3 the first one out of bounds.
  EXPECT_EQ(RunStdMain(R"(program p; var F: TForm; G: TCheckGroup;
begin
  F := TForm.Create(nil);
  G := TCheckGroup.Create(F); G.Parent := F;
  G.Items.Add('a'); G.Items.Add('b'); G.Items.Add('c');
  G.Columns := 2;
  ShowMessage(IntToStr(G.Rows));
  G.Checked[1] := True;
  G.CheckEnabled[2] := False;
  if G.Checked[1] and not G.Checked[0] and not G.CheckEnabled[2] and G.CheckEnabled[0] then ShowMessage('ok');
  try
    G.Checked[3] := True;
  except
    on X: Exception do ShowMessage(X.Message);
  end;
end.)"),
            "2\nok\nList index (3) out of bounds\n");
}

TEST(StdControls, PopupPointIsOneRecordThatFollowsPopupAndDiesWithTheMenu) {
  // PopupPoint is read once before Popup, so the second read shows that an earlier value is not
  // handed out again. Giving the button an action copies the caption 'Пуск' to it. The spelling
  // ACtionComponent works because Pascal names ignore case.
  EXPECT_EQ(RunStdMain(R"(program p; var F: TForm; M: TPopupMenu; P1, P2: TPoint; B: TButton; A: TAction;
begin
  F := TForm.Create(nil);
  M := TPopupMenu.Create(F);
  P1 := M.PopupPoint;
  M.Popup(30, 40);
  P2 := M.PopupPoint;
  ShowMessage(IntToStr(P2.X) + ' ' + IntToStr(P2.Y));
  M.PopupComponent := F;
  if M.PopupComponent = F then ShowMessage('component');
  B := TButton.Create(F);
  A := TAction.Create(F);
  A.Надпись := 'Пуск';
  B.Action := A;
  ShowMessage(B.Надпись + ' ' + A.Caption);
  A.ACtionComponent := B;
  if A.ACtionComponent = B then ShowMessage('action component');
end.)"),
            "30 40\ncomponent\nПуск Пуск\naction component\n");
}

TEST(StdControls, TwoReadsOfPopupPointGiveOneAddress) {
  TMachine machine(ProjectXml("program p; begin end."));
  TVpType* type = machine.Host->Compiler()->FindType("TPopupMenu", nullptr, false);
  // The cast gives null both when the member is missing and when it is another kind of member, so
  // the check below covers the two cases before Getter is used.
  auto* prop = dynamic_cast<TClassPublicProp*>(type->FindMember("PopupPoint", false));
  ASSERT_NE(prop, nullptr);
  auto* menu = new TPopupMenu(nullptr);
  // The getter gives a script the address of a record, carried as an integer. The menu moves
  // between the two reads, so equal addresses mean that the record is filled again in place and
  // not allocated anew.
  const Int64 first = prop->Getter(menu).AsInt64();
  menu->Popup(7, 9);
  const Int64 second = prop->Getter(menu).AsInt64();
  EXPECT_EQ(first, second);
  TPoint p;
  // Turns the address back into its buffer. The size of 8 is the two 4-byte coordinates of a
  // TPoint and has to match the record behind the address.
  std::memcpy(&p, RecordBufferFromAddress(first, 8)->Data.data(), 8);
  EXPECT_EQ(p, (TPoint{7, 9}));
  // A write to the record changes the menu's point alone.
  const TPoint moved{1, 2};
  std::memcpy(RecordBufferFromAddress(first, 8)->Data.data(), &moved, 8);
  EXPECT_EQ(menu->PopupPoint(), moved);
  menu->Free();
  // Freeing the menu ends the record's life too. A stale address must raise an error instead of
  // giving access to released memory.
  EXPECT_THROW(RecordBufferFromAddress(first, 8), RaisedException);
}

// --- The further controls ---------------------------------------------------------------------------

const char* const kMiscText = test_support::FormText("stdctrls/misc");

// Loads the further controls from a stored text and then works their dialogs. The shell tree and
// the shell list name each other in it, so one of the two links points to a control that does not
// exist yet when it is read. An empty date text must read back as date 0.
TEST(MiscControls, AStoredTextNamingThemLoadsWithTheOptionalImporter) {
  TMachine machine(
      ProjectXml(R"(program p; uses Unit1; var F: TForm1; D: TDateTime;
begin
  F := TForm1.Create(nil);
  ShowMessage(IntToStr(F.SpinEdit1.Value) + ' ' + IntToStr(F.SpinEdit1.MaxValue) + ' ' + F.SpinEdit1.Text);
  ShowMessage(FloatToStr(F.FloatSpinEdit1.Value) + ' ' + F.FloatSpinEdit1.Text);
  ShowMessage(F.ShellTreeView1.Root + ' ' + TComponent(F.ShellTreeView1.ShellListView).Name + ' ' +
    TComponent(F.ShellListView1.ShellTreeView).Name + ' ' + F.ShellListView1.Mask);
  ShowMessage(IntToStr(Ord(F.Arrow1.ArrowType)) + ' ' + IntToStr(Ord(atLeft)) + ' ' + IntToStr(Ord(pbOK)) + ' ' +
    IntToStr(Ord(pbHelp)) + ' ' + IntToStr(F.ColorButton1.ButtonColor));
  D := EncodeDate(2024, 2, 29);
  F.DateEdit1.Date := D;
  ShowMessage(F.DateEdit1.Text);
  if F.DateEdit1.Date = D then ShowMessage('same date');
  F.DateEdit1.Text := '';
  if F.DateEdit1.Date = 0 then ShowMessage('null date');
  ShowMessage(F.ButtonPanel1.OKButton.Caption + ' ' + F.ButtonPanel1.CancelButton.Caption + ' ' +
    IntToStr(F.ButtonPanel1.OKButton.ModalResult));
  if F.ButtonPanel1.CloseButton.Visible then ShowMessage('close shown') else ShowMessage('close hidden');
  ShowMessage(FloatToStr(F.Calendar1.DateTime));
end.)",
                 {FormModule("    SpinEdit1: TSpinEdit; FloatSpinEdit1: TFloatSpinEdit; ShellTreeView1: TShellTreeView;\n"
                             "    ShellListView1: TShellListView; Arrow1: TArrow; ColorButton1: TColorButton;\n"
                             "    DateEdit1: TDateEdit; FileNameEdit1: TFileNameEdit; ButtonPanel1: TButtonPanel;\n"
                             "    Calendar1: TCalendar;",
                             "", kMiscText)}),
      {TDialogAnswer::Choose({"/tmp/выбор.txt"})});
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine),
            "7 10 7\n1.5 1.5\n/ ShellListView1 ShellTreeView1 *.txt\n0 2 0 3 255\n29.02.2024\nsame date\nnull date\n"
            "&OK Cancel 1\nclose hidden\n45000\n");
  // The file name edit's button opens a file dialog; its answer is the text.
  TCustomForm* form = TMachine::Form("Form1");
  auto* fileEdit = TMachine::Child<TFileNameEdit>(form, "FileNameEdit1");
  form->Show();
  // Five pixels from the right edge is the button, not the text. The dialog it opens takes the
  // answer queued when the machine was made, which has waited unused because the script opens no
  // file dialog.
  Headless::Click(fileEdit, fileEdit->Width() - 5, 10);
  EXPECT_EQ(fileEdit->FileName(), "/tmp/выбор.txt");
  EXPECT_EQ(machine.Dialogs.Shown.back(), "TOpenDialog Open existing file");
  // The other button edits and the colour button open their dialogs.
  machine.Dialogs.Answers = {TDialogAnswer(), TDialogAnswer(), TDialogAnswer(), TDialogAnswer()};
  // Remembers where the list of dialogs stands, so the comparison below sees just the four opened
  // from here on.
  const std::size_t shown = machine.Dialogs.Shown.size();
  TMachine::Child<TColorButton>(form, "ColorButton1")->Click();
  TMachine::Child<TDateEdit>(form, "DateEdit1")->ButtonClick();
  (new TDirectoryEdit(form))->ButtonClick();
  (new TCalcEdit(form))->ButtonClick();
  // An entry is the dialog's class, a space and its title. The colour dialog has no title, which
  // leaves the space at the end of its entry.
  EXPECT_EQ(std::vector<AnsiString>(machine.Dialogs.Shown.begin() + static_cast<std::ptrdiff_t>(shown),
                                    machine.Dialogs.Shown.end()),
            (std::vector<AnsiString>{"TColorDialog ", "TCalendarDialog Select a date",
                                     "TSelectDirectoryDialog Select Directory", "TCalculatorDialog Calculator"}));
  // The tree shows the folders of its root; the list follows its selection.
  auto* tree = TMachine::Child<TShellTreeView>(form, "ShellTreeView1");
  ASSERT_FALSE(tree->Entries().empty());
  // The tree's root is "/", so the entries are real folders of the machine running the test, and
  // it needs a /tmp to be there.
  const auto tmp = std::find(tree->Entries().begin(), tree->Entries().end(), "tmp");
  ASSERT_NE(tmp, tree->Entries().end());
  // The distance from the first entry is the index to select. The tree then passes its root joined
  // with the entry's name to the linked list, which gives "/tmp".
  tree->SetSelected(static_cast<Integer>(tmp - tree->Entries().begin()));
  EXPECT_EQ(TMachine::Child<TShellListView>(form, "ShellListView1")->Root(), "/tmp");
}

// --- Control, mouse and clipboard members ------------------------------------------------------------

TEST(ControlMembers, BoundsClientPointsChildrenAndAddControl) {
  // R1 keeps its own left of 10 after R2 is read, so assigning BoundsRect copies the record. The
  // screen point adds up the offsets: 100 + 10 + 5 = 115 and 50 + 20 + 6 = 76. A control added
  // through the panel is owned by the form, with the panel as its parent. FindChildControl ignores
  // case and also looks inside the panel. The final count of 5 is P, B, E1, L1 and the edit whose
  // duplicate name was refused, which stays with the form.
  EXPECT_EQ(RunStdMain(R"(program p; var F: TForm; P: TPanel; B: TButton; R1, R2: TRect; Pt, Back: TPoint;
  C: TControl; Q: TRect;
begin
  F := TForm.Create(nil); F.Name := 'F'; F.SetBounds(100, 50, 400, 300);
  P := TPanel.Create(F); P.Name := 'P'; P.Parent := F; P.SetBounds(10, 20, 100, 50);
  B := TButton.Create(F); B.Name := 'B'; B.Parent := F; B.SetBounds(200, 10, 80, 25);
  R1 := P.BoundsRect;
  R2 := B.BoundsRect;
  ShowMessage(IntToStr(R1.Left) + ' ' + IntToStr(R2.Left) + ' ' + IntToStr(R2.Right));
  ShowMessage(IntToStr(P.Width) + 'x' + IntToStr(P.Height) + ' at ' + IntToStr(P.Left) + ',' + IntToStr(P.Top));
  Pt.X := 5; Pt.Y := 6;
  Pt := P.ClientToScreen(Pt);
  ShowMessage(IntToStr(Pt.X) + ' ' + IntToStr(Pt.Y));
  Back := P.ScreenToClient(Pt);
  ShowMessage(IntToStr(Back.X) + ' ' + IntToStr(Back.Y));
  Q := Rect(1, 2, 41, 22);
  C := P.AddControl('TEdit', 'E1', Q);
  ShowMessage(C.Name + ' ' + TComponent(C.Owner).Name + ' ' + TComponent(C.Parent).Name + ' ' + IntToStr(C.Width));
  C := F.AddControl('TLabel', 'L1', Q);
  ShowMessage(TComponent(C.Owner).Name + ' ' + TComponent(C.Parent).Name);
  ShowMessage(IntToStr(F.ControlCount) + ' ' + F.Controls[1].Name + ' ' + F.FindChildControl('e1').Name);
  try
    F.AddControl('TНетТакого', 'X', Q);
  except
    on X: Exception do ShowMessage(X.Message);
  end;
  try
    F.AddControl('TStringList', 'X', Q);
  except
    on X: Exception do ShowMessage(X.Message);
  end;
  try
    F.AddControl('TEdit', 'L1', Q);
  except
    on X: Exception do ShowMessage(X.ClassName);
  end;
  ShowMessage(IntToStr(F.ComponentCount));
  try
    C := F.Controls[10];
  except
    on X: Exception do ShowMessage(X.Message);
  end;
end.)"),
            "10 200 280\n100x50 at 10,20\n115 76\n5 6\nE1 F P 40\nF F\n3 B E1\n"
            "Класс TНетТакого не является элементом управления\n"
            "Класс TStringList не является элементом управления\nEComponentError\n5\n"
            "List index (10) out of bounds\n");
}

// The record belongs to the property and not to the object, so reading it for a second button
// overwrites what the first read gave. Code that keeps the address must copy the values before the
// next read.
TEST(ControlMembers, TwoReadsOfBoundsRectGiveOneAddressHoldingTheLast) {
  TMachine machine(ProjectXml("program p; begin end."));
  TVpType* type = machine.Host->Compiler()->FindType("TControl", nullptr, false);
  auto* prop = dynamic_cast<TClassPublicProp*>(type->FindMember("BoundsRect", false));
  ASSERT_NE(prop, nullptr);
  TOwned<TForm> form = MakeOwned<TForm>(nullptr);
  auto* a = new TButton(form.get());
  a->SetBounds(1, 2, 3, 4);
  auto* b = new TButton(form.get());
  b->SetBounds(10, 20, 30, 40);
  const Int64 first = prop->Getter(a).AsInt64();
  const Int64 second = prop->Getter(b).AsInt64();
  EXPECT_EQ(first, second);
  TRect r;
  std::memcpy(&r, RecordBufferFromAddress(first, 16)->Data.data(), 16);
  // The record holds edges, not sizes: right is 10 + 30 = 40 and bottom is 20 + 40 = 60.
  EXPECT_EQ(r, (TRect{10, 20, 40, 60}));
}

TEST(ControlMembers, MouseAndClipboard) {
  // Capture takes a window handle: the form's own is accepted and read back, 0 releases it, and a
  // number that is no window's handle raises EInvalidOperation. The text is written through
  // Clipboard and read through БуферОбмена, and the last comparison shows that both names give the
  // same object.
  EXPECT_EQ(RunStdMain(R"(program p; var P, Q: TPoint; H: Int64; F: TForm;
begin
  P.X := 321; P.Y := 123;
  Mouse.CursorPos := P;
  Q := Mouse.CursorPos;
  ShowMessage(IntToStr(Q.X) + ' ' + IntToStr(Q.Y));
  ShowMessage(IntToStr(Mouse.WheelScrollLines) + ' ' + IntToStr(Mouse.DragThreshold));
  Mouse.DragThreshold := 8;
  if Mouse.DragImmediate and not Mouse.IsDragging then ShowMessage(IntToStr(Mouse.DragThreshold));
  F := TForm.Create(nil);
  Mouse.Capture := F.Handle;
  if Mouse.Capture = F.Handle then ShowMessage('captured');
  Mouse.Capture := 0;
  try
    Mouse.Capture := 12345;
  except
    on X: Exception do ShowMessage(X.ClassName);
  end;
  Clipboard.AsText := 'Текст для буфера';
  ShowMessage(БуферОбмена.КакТекст);
  if Clipboard = БуферОбмена then ShowMessage('one clipboard');
end.)"),
            "321 123\n3 5\n8\ncaptured\nEInvalidOperation\nТекст для буфера\none clipboard\n");
}

}  // namespace
