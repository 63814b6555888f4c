// The built-in routines that reach files, dialogs, other programs and the
// process list, run through vprun in a folder of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "bindings/bindings.h"
#include "bindings/core/vpi_WinApi.h"
#include "core/vpCompil.h"
#include "tests/bindings/support/vprun_script.h"
#include "tests/support/paths.h"

namespace {

using namespace test_support;

// Waits up to thirty seconds for a file to appear (a loaded machine starts
// a sanitized program slowly).
bool AppearsSoon(const std::string& AFileName) {
  // 3000 tries of 10 ms make the thirty seconds, and a file already there returns at once. Only
  // the name is tested: a writer may have created the file and not yet filled it, so callers that
  // read the bytes pause a little first.
  for (int i = 0; i < 3000; ++i) {
    if (std::filesystem::exists(AFileName)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A program file of the folder that writes its arguments, one a line, to
// AOutput.
void WriteRecorder(const TTempDir& ADir, const std::string& AName, const std::string& AOutput) {
  // The quoted "$@" keeps each argument whole, so a name with spaces stays one line and a split
  // name would show as several. AOutput stands between single quotes in the shell text and so must
  // hold none itself.
  const std::string file =
      ADir.Write(AName, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + AOutput + "'\n");
  ::chmod(file.c_str(), 0755);
}

// The three dialogs take their answers from VPRUN_DIALOGS in order: 7 to the first question keeps
// b.txt, 1 closes the "cancelled" message, 6 to the second question replaces it.
TEST(RoutineScripts, CopyFileAsksBeforeReplacing) {
  TTempDir dir;
  dir.Write("a.txt", "new");
  dir.Write("b.txt", "old");
  TOutcome outcome = RunScriptIn(dir, R"(program copying;
begin
  try
    CopyFile('$DIR/none.txt', '$DIR/c.txt', False);
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  Print(FileExists('$DIR/c.txt'));
  Print(CopyFile('$DIR/a.txt', '$DIR/b.txt', True));
  Print(TestFileText('$DIR/b.txt'));
  Print(CopyFile('$DIR/a.txt', '$DIR/b.txt', True));
  Print(TestFileText('$DIR/b.txt'));
  Print(CopyFile('$DIR/a.txt', '$DIR/c.txt', True));
  Print(TestFileText('$DIR/c.txt'));
  Print(CopyFile('b.txt', '', False));
end.
)",
                                 {}, {{"VPRUN_DIALOGS", "7,1,6"}});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const std::string question =
      "MessageBox \"Копирование файла\" \"Файл " + dir.File("b.txt") + " существует, перезаписать?\" 36 -> ";
  // Each dialog leaves its own line before the result of the call that opened it. The failed first
  // copy must not create c.txt, so the later copy to that name finds nothing to replace and asks
  // nothing. The last False is the empty target name.
  EXPECT_EQ(outcome.Out, "Exception: Файл " + dir.File("none.txt") + " не найден\nFalse\n" + question +
                             "7\nMessageBox \"Копирование файла\" \"Операция отменена\" 64 -> 1\nFalse\nold\n" +
                             question + "6\nTrue\nnew\nTrue\nnew\nFalse\n");
}

// Copying a file onto itself, by its name or a link, would empty it.
TEST(RoutineScripts, CopyFileOntoItselfKeepsTheBytes) {
  TTempDir dir;
  dir.Write("a.txt", "bytes");
  // A hard link gives the same bytes a second path, so comparing the two names, even normalised
  // ones, would not find that source and target are one file.
  ASSERT_EQ(::link(dir.File("a.txt").c_str(), dir.File("link.txt").c_str()), 0);
  TOutcome outcome = RunScriptIn(dir, R"(program self;
begin
  Print(CopyFile('$DIR/a.txt', '$DIR/a.txt', False));
  Print(CopyFile('$DIR/a.txt', '$DIR/./a.txt', True));
  Print(CopyFile('$DIR/a.txt', '$DIR/link.txt', False));
end.
)");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  // Three bare results: even the call with True as its last argument is refused before it asks
  // anything, or a dialog line would stand among them.
  EXPECT_EQ(outcome.Out, "False\nFalse\nFalse\n");
  EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), "bytes");
}

TEST(RoutineScripts, FilesAndFolders) {
  TTempDir dir;
  // A dot file and a dot folder lie beside the plain ones because the two listings differ:
  // GetFileList reports .hiddenfile, while GetDirList leaves .hidden out.
  dir.Write("f", "");
  dir.Write(".hiddenfile", "");
  std::filesystem::create_directory(dir.File("a"));
  std::filesystem::create_directory(dir.File(".hidden"));
  TOutcome outcome = RunScriptIn(dir, R"(program files;
var L: TStringList;
begin
  L := TStringList.Create;
  GetDirList('$DIR/', L);
  Print(L.CommaText);
  L.Clear;
  GetFileList('$DIR/', '*', L);
  L.Sort;
  Print(L.CommaText);
  GetFileList('$DIR/', '', L);
  GetDirList('$DIR/none', L);
  Print(L.Count);
  L.Free;
  try
    GetDirList('$DIR/', nil);
  except
    on E: Exception do Print(E.ClassName);
  end;
  Print(BoolToStr(FileExists('$DIR/f')) + BoolToStr(FileExists('$DIR/a')) + BoolToStr(DirectoryExists('$DIR/a')) + BoolToStr(DirectoryExists('$DIR/f')));
  // One call a statement: an expression evaluates its right operand first.
  Print(CreateDir('$DIR/n'));
  Print(CreateDir('$DIR/n'));
  Print(CreateDir('$DIR/x/y'));
  Print(RenameFile('$DIR/f', '$DIR/n/g'));
  Print(FileExists('$DIR/n/g'));
  Print(RemoveDir('$DIR/n'));
  Print(DeleteFile('$DIR/n/g'));
  Print(DeleteFile('$DIR/n/g'));
  Print(RemoveDir('$DIR/n'));
  Print(FilenameToURL('/tmp/x') + ' ' + FilenameToURL('rel/x') + ' [' + FilenameToURL('') + ']');
  Print(ReplaceFileExt('report.txt', 'pdf') + ' ' + ReplaceFileExt('report.txt', '.pdf') + ' ' + ReplaceFileExt('report.txt', '') + ' ' +
    ReplaceFileExt('report', '.') + ' ' + ReplaceFileExt('/home/user/a.b/file', 'txt') + ' ' + ReplaceFileExt('a.b.c', 'd'));
  Print(ExtractFilePath('/a/b.c') + ' ' + ExtractFileDir('/a/b.c') + ' ' + ExtractFileName('/a/b.c') + ' ' + ExtractFileExt('/a/b.c') + ' [' + ExtractFileDrive('/a/b.c') + ']');
  Print(GetUserDir = ExtractFilePath(GetUserDir));
end.
)");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  // BoolToStr gives -1 for True and 0 for False, so "-10-10" reads -1, 0, -1, 0: FileExists is
  // true for the file only, DirectoryExists for the folder only. In the next line of results the
  // second CreateDir fails on the existing folder, the third on its missing parent x, and
  // RemoveDir fails until g is deleted from n. script.pas in the file list is the running script
  // itself.
  EXPECT_EQ(outcome.Out,
            "a\n.hiddenfile,f,script.pas\n3\nEAccessViolation\n-10-10\n"
            "True\nFalse\nFalse\nTrue\nTrue\nFalse\nTrue\nFalse\nTrue\n"
            "file:///tmp/x file:///rel/x []\n"
            "report.pdf report.pdf report report /home/user/a.b/file.txt a.b.d\n"
            "/a/ /a b.c .c []\nTrue\n");
}

TEST(RoutineScripts, ExecuteProcessWaitsAndRaises) {
  TTempDir dir;
  // Were PATH searched, the system's sh would start and no exception would be printed.
  dir.Write("sh", "not a program");
  TOutcome outcome = RunScriptIn(dir, R"(program execute;
begin
  Print(ExecuteProcess('/bin/sh', '-c "exit 3"', 0));
  Print(ExecuteProcess('/bin/sh', '-c "exit 127"', 0));
  Print(ExecuteProcess('/bin/sh', '', 0));
  try
    ExecuteProcess('$DIR/none', '', 0);
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  // No search along PATH: "sh" is a file of the current folder.
  try
    ExecuteProcess('sh', '', 0);
  except
    on E2: Exception do Print(E2.ClassName + ': ' + E2.Message);
  end;
end.
)");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  // The program's own exit code 127 comes back as a plain result, whereas a program that cannot be
  // started raises an EOSError whose text also carries 127. The two cases must stay apart.
  EXPECT_EQ(outcome.Out, "3\n127\n0\nEOSError: Failed to execute \"" + dir.File("none") +
                             "\", error code: 127\nEOSError: Failed to execute \"sh\", error code: 127\n");
}

// Children get the current environment, variables the script set
// included; their words reach them unchanged, with no shell between.
TEST(RoutineScripts, ChildrenSeeTheEnvironmentAndTheirWords) {
  TTempDir dir;
  // ShellExecute does not wait for its child, so that child writes shell.tmp and renames it: once
  // shell.txt exists, its text is complete. Writing shell.txt directly would let the waiting loop
  // read it half made.
  TOutcome outcome = RunScriptIn(dir, R"(program children;
var S: String;
begin
  SetEnvironmentVariable('VPRUN_CHILD_VALUE', 'set by the script');
  Print(ExecuteProcess('/bin/sh', '-c "printenv VPRUN_CHILD_VALUE > $DIR/execute.txt"', 0));
  Print(TestFileText('$DIR/execute.txt'));
  Print(RunCommand('/usr/bin/printenv VPRUN_CHILD_VALUE', S));
  Print(S);
  Print(ShellExecute(0, 'open', '/bin/sh', '-c "printenv VPRUN_CHILD_VALUE > $DIR/shell.tmp; mv $DIR/shell.tmp $DIR/shell.txt"', '', 1));
  while not FileExists('$DIR/shell.txt') do Sleep(10);
  Print(TestFileText('$DIR/shell.txt'));
  Print(RunCommand('/bin/echo a;b $(x)', S));
  Print(S);
  Print(RunCommandInDir('$DIR/.', '/bin/pwd', S));
  Print(S);
  Print(RunCommand('/bin/sh -c "exit 2"', S));
  Print(RunCommand('no-such-program-here', S));
  Print('[' + S + ']');
  try
    ShellExecute(0, '', 'no-such-program-here', '', '', 1);
  except
    on E: Exception do Print(E.ClassName);
  end;
end.
)");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Out << outcome.Err;
  // The blank lines come from the children's own line ends, which the captured text keeps before
  // Print adds another. pwd names the folder without a closing slash, hence the last character cut
  // from Path(). A missing program gives False and an empty S from RunCommand, but an exception
  // from ShellExecute.
  EXPECT_EQ(outcome.Out, "0\nset by the script\n\nTrue\nset by the script\n\n0\nset by the script\n\n"
                         "True\na;b $(x)\n\nTrue\n" + dir.Path().substr(0, dir.Path().size() - 1) +
                             "\n\nFalse\nFalse\n[]\nEProcess\n");
}

// The document's name reaches the desktop's program as one argument.
TEST(RoutineScripts, DesktopProgramsGetTheNameWhole) {
  TTempDir dir, bin;
  WriteRecorder(bin, "xdg-open", dir.File("open.txt"));
  WriteRecorder(bin, "browser", dir.File("browser.txt"));
  // The recorders' folder comes first, so they are found before a real xdg-open or browser of the
  // machine.
  const std::string path = bin.Path() + ":" + std::getenv("PATH");
  TOutcome outcome = RunScriptIn(dir, R"(program desktop;
var B, P: String;
begin
  Print(OpenDocument('$DIR/a b;c $(d).txt'));
  Print(FindDefaultBrowser(B, P));
  Print(ExtractFileName(B) + ' ' + P);
  Print(OpenURL('http://example.com/?a=1;b=$(x)'));
end.
)",
                                 {}, {{"PATH", path}, {"BROWSER", "browser"}});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out, "True\nTrue\nbrowser %s\nTrue\n");
  ASSERT_TRUE(AppearsSoon(dir.File("open.txt")));
  ASSERT_TRUE(AppearsSoon(dir.File("browser.txt")));
  // The shell creates the output file when it opens the redirection, before printf writes to it;
  // the pause lets the words arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The line end inside File() is the one the recorder puts after its only argument, not part of
  // the name.
  EXPECT_EQ(ReadFileBytes(dir.File("open.txt")), dir.File("a b;c $(d).txt\n"));
  EXPECT_EQ(ReadFileBytes(dir.File("browser.txt")), "http://example.com/?a=1;b=$(x)\n");
}

TEST(RoutineScripts, ProcessList) {
  TTempDir dir;
  TOutcome outcome = RunScriptIn(dir, R"(program processes;
var S: String;
begin
  S := GetListOfProcesses(GetProcessID, 0, '');
  Print(S);
  Print(WordCount(S, LineEnding));
  Print(StrToInt(ExtractWord(1, S, ', ')) = GetProcessID);
  Print(Pos(LineEnding + S, LineEnding + GetListOfProcesses(0, 0, 'VPRUN')) > 0);
  Print(GetListOfProcesses(0, GetProcessID, '') = '');
  Print(GetListOfProcesses(GetProcessID, 0, 'other') = '');
end.
)");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  // The second field is the parent's pid, and vprun is a child of this test process. The list ends
  // with a line end, so Print leaves a blank line before the word count of 1. In the script, the
  // LineEnding put before both texts ties the match to a line's start: pid 12 is not found inside
  // 112. Searching for 'VPRUN' also shows that the name filter ignores case.
  const std::string pid = std::to_string(getpid());
  // "pid, parent, priority, vprun"
  EXPECT_TRUE(outcome.Out.find(", " + pid + ", ") != std::string::npos) << outcome.Out;
  EXPECT_TRUE(outcome.Out.find(", vprun\n\n1\nTrue\nTrue\nTrue\nTrue\n") != std::string::npos) << outcome.Out;
}

TEST(RoutineScripts, MD5StringAgreesWithMd5sum) {
  TTempDir dir;
  const std::string texts[] = {"", "abc", "Привет, мир", std::string(1000, 'x')};
  std::string script = "program md5;\nbegin\n";
  std::string expected;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::string file = dir.Write("t" + std::to_string(i), texts[i]);
    // The script reads each text from the file md5sum reads, so both digest the same bytes and no
    // text has to pass through a Pascal literal.
    script += "  Print(MD5String(TestFileText('" + file + "')));\n";
    TOutcome sum = RunProcess({"/usr/bin/md5sum", file});
    ASSERT_EQ(sum.ExitCode, 0);
    // md5sum prints 32 hexadecimal digits and then the file name; only the digits are compared.
    expected += sum.Out.substr(0, 32) + "\n";
  }
  TOutcome outcome = RunScriptIn(dir, script + "end.\n");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out, expected);
}

// Sorting a string list compares through the collation of the user's
// locale, as the platform's wide-string manager does: under ru_RU.UTF-8 "ё"
// sorts with "е", before "ж"; under C.UTF-8 by the lower-case forms' code
// points (ё after я).  The Russian locale is made for the test (localedef
// into a folder of its own, read through LOCPATH).
TEST(RoutineScripts, StringListsSortByTheUsersCollation) {
  TTempDir dir;
  int status = 0;
  // The folder carries the locale's own name because LOCPATH points at its parent, where LC_ALL's
  // value is looked up.
  RunCommand("/usr/bin/localedef -i ru_RU -f UTF-8 " + ShellQuote(dir.File("ru_RU.UTF-8")) + " >/dev/null 2>&1",
             &status);
  if (status != 0 || !std::filesystem::exists(dir.File("ru_RU.UTF-8"))) GTEST_SKIP() << "no localedef data for ru_RU";
  const std::string script = R"(program collation;
var L: TStringList;
begin
  L := TStringList.Create;
  L.CommaText := 'жук,ёлка,ель,Яма,абв,Ёж,Ели';
  L.Sort;
  Print(L.CommaText);
  Print(L.IndexOf('ЁЛКА'));
  L.Free;
end.
)";
  TOutcome russian = RunScriptIn(dir, script, {}, {{"LOCPATH", dir.Path()}, {"LC_ALL", "ru_RU.UTF-8"}});
  ASSERT_EQ(russian.ExitCode, 0) << russian.Err;
  // With ё taken as е the words compare as еж, ели, елка, ель: ж, then л with и, к, ь. IndexOf
  // ignores case and counts from 0, so 'ЁЛКА' is found at 3.
  EXPECT_EQ(russian.Out, "абв,Ёж,Ели,ёлка,ель,жук,Яма\n3\n");
  TOutcome plain = RunScriptIn(dir, script, {}, {{"LC_ALL", "C.UTF-8"}});
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  // Here ё (U+0451) comes after я (U+044F), so both words with it go last and ёлка moves to 6.
  EXPECT_EQ(plain.Out, "абв,Ели,ель,жук,Яма,Ёж,ёлка\n6\n");
}

// A name is held while its process lives, by this process too, and goes
// with it; long names do not share a socket.
TEST(RoutineScripts, InstanceRunningAcrossProcesses) {
  TTempDir dir;
  // The pid in the name keeps test runs going on at the same time from holding each other's name.
  const std::string name = "vprun-test-" + std::to_string(getpid());
  // The holder asks twice: the first call takes the name (0, False), the second finds it held by
  // the same process (-1, True). Saving held.txt tells the test that the name is taken; the holder
  // then lives until the file stop appears.
  const std::string holder = dir.Write("holder.pas", R"(program holder;
var L: TStringList;
begin
  L := TStringList.Create;
  L.Add(BoolToStr(InstanceRunning(')" + name + R"(')));
  L.Add(BoolToStr(InstanceRunning(')" + name + R"(')));
  L.SaveToFile(')" + dir.File("held.txt") + R"(');
  L.Free;
  while not FileExists(')" + dir.File("stop") + R"(') do Sleep(10);
end.
)");
  const std::string checker = dir.Write("checker.pas", "program checker;\nbegin\n  Print(InstanceRunning('" + name +
                                                             "', True));\nend.\n");
  const std::string vprun = std::string(BinDir()) + "/vprun";
  {
    TChildProcess first({vprun, holder});
    ASSERT_TRUE(AppearsSoon(dir.File("held.txt")));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFileBytes(dir.File("held.txt")), "0\n-1\n");
    EXPECT_EQ(RunProcess({vprun, checker}).Out, "True\n");
    dir.Write("stop", "");
    // Finish waits for the holder's end, so the next check runs when the name is surely released.
    EXPECT_EQ(first.Finish(), 0);
  }
  EXPECT_EQ(RunProcess({vprun, checker}).Out, "False\n");

  // The names are 300 characters long and differ only in the last one, far beyond what a Unix
  // socket address can hold. If they were cut to fit, the call for "b" would already answer True.
  const std::string prefix(299, 'n');
  TOutcome outcome = RunScriptIn(dir, "program names;\nbegin\n  Print(InstanceRunning('" + prefix + "a'));\n  Print(InstanceRunning('" +
                                          prefix + "b'));\n  Print(InstanceRunning('" + prefix + "a'));\nend.\n");
  EXPECT_EQ(outcome.Out, "False\nFalse\nTrue\n");
}

// The routine tables and the emulated Windows calls register at every
// compilation, with the Russian keywords on and off, and an empty program
// compiles without a message (a row that fails to register fails the
// compilation).
class RoutineTables : public testing::Test {
 protected:
  void SetUp() override {
    // The units are set up before the compiler is made, and TearDown goes the other way round: the
    // compiler is freed while the units still stand. The handlers are bound to this fixture, so
    // the compiler must not outlive it.
    InitBindingUnits();
    Compiler = new TVpCompiler(nullptr);
    Compiler->OnGetUnitSource = TOnGetUnitSource::Of<&RoutineTables::Source>(this);
    Compiler->OnError = TVpOnError::Of<&RoutineTables::OnError>(this);
    Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&RoutineTables::AddImporters>(this);
  }
  void TearDown() override {
    Compiler->Free();
    DoneBindingUnits();
  }
  // Whatever unit name is asked for, the answer is the same empty program, so a message can only
  // come from the registration.
  AnsiString Source(const AnsiString&) { return "program p;\nbegin\nend.\n"; }
  // The text is taken out at once, so nothing here depends on how long the message object lives.
  void OnError(TVpCompilerMessage* AMessage) { Messages.push_back(AMessage->GetMessageText()); }
  void AddImporters(TAddImporterProc AddImporter) { AddImporter(TWinApiImport::StaticClass()); }

  TVpCompiler* Compiler = nullptr;
  std::vector<AnsiString> Messages;
};

TEST_F(RoutineTables, RegisterWithoutAMessage) {
  // One compiler goes through both modes twice. The later passes register over what the earlier
  // ones left, so a row that works only the first time, or only before the keywords change, is
  // caught.
  for (bool russian : {false, true, false, true}) {
    SCOPED_TRACE(russian);
    // Messages gathers across compilations; without the clearing, one pass's messages would be
    // reported again under the next.
    Messages.clear();
    Compiler->RussianKeywords = russian;
    EXPECT_TRUE(Compiler->Compile());
    for (const AnsiString& message : Messages) ADD_FAILURE() << message;
  }
}

}  // namespace
