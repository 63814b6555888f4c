// TIniFile against the output of tests/oracle/inifiles/inifile.pas (the
// same steps in a fresh temporary folder), and against Python's
// configparser.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/classes/inifiles.h"
#include "platform/classes/lists.h"
#include "tests/platform/oracle_lines.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace oracle_lines;

namespace {

// Tests run in a fresh temporary folder, made the current one.
using TempFolder = test_support::TTempCurrentDir;

std::string BracketedItems(TStrings* L) {
  std::string r;
  for (Integer i = 0; i < L->Count(); ++i) r += "[" + L->Strings(i) + "]";
  return r;
}

std::string FileText(const std::string& AName) {
  if (!std::filesystem::exists(AName)) return "(no file)";
  std::string text = test_support::ReadFileBytes(AName);
  for (char& c : text)
    if (c == '\n') c = '|';
  return text;
}

std::string Bars(std::string AText) {
  for (char& c : AText)
    if (c == '\n') c = '|';
  return AText;
}

TEST(IniFilesOracle, StepByStep) {
  TempFolder folder;
  std::vector<std::string> got;
  auto say = [&](const std::string& AStep, const std::string& AResult) { got.push_back(AStep + "\t=>\t" + AResult); };
  auto bools = [](bool B) { return std::string(B ? "True" : "False"); };
  test_support::WriteFileBytes(
      "in.ini", "; top comment\n[Main]\nKey1=Value1\n  Key2 = Value 2  \n; comment in main\nKey3=\"quoted\"\n# hash\n"
                "NoEquals\n\n[Other]\na=1\n[main]\ndup=2\nKey1=again\n[ Spaced ]\nx = y\n");
  auto L = MakeOwned<TStringList>();
  auto ini = MakeOwned<TIniFile>("in.ini");
  say("read Key1", ini->ReadString("Main", "Key1", "def"));
  say("read key1 other case", ini->ReadString("MAIN", "KEY1", "def"));
  say("read Key2 spaced", "<" + ini->ReadString("Main", "Key2", "def") + ">");
  say("read Key3 quoted", ini->ReadString("Main", "Key3", "def"));
  say("read missing", ini->ReadString("Main", "Nope", "def"));
  say("read NoEquals", ini->ReadString("Main", "NoEquals", "def"));
  say("read dup", ini->ReadString("Main", "dup", "def"));
  say("read spaced section", ini->ReadString("Spaced", "x", "def"));
  ini->ReadSections(L.get());
  say("sections", BracketedItems(L.get()));
  ini->ReadSection("Main", L.get());
  say("section Main", BracketedItems(L.get()));
  ini->ReadSectionRaw("Main", L.get());
  say("raw Main", BracketedItems(L.get()));
  ini->ReadSectionValues("Main", L.get());
  say("values Main", BracketedItems(L.get()));
  say("exists MAIN", bools(ini->SectionExists("MAIN")));
  say("exists Nope", bools(ini->SectionExists("Nope")));
  say("value exists", bools(ini->ValueExists("Other", "A")));
  say("value missing", bools(ini->ValueExists("Other", "b")));
  ini->StripQuotes = false;
  say("read Key3 not stripped", ini->ReadString("Main", "Key3", "def"));
  ini->WriteString("Main", "Key2", "changed");
  ini->WriteString("Other", "b", "2");
  ini->WriteString("Added", "k", "v");
  ini->WriteString("", "k", "v");
  ini->WriteString("Added", "", "v");
  say("after writes", FileText("in.ini"));
  ini->DeleteKey("Main", "Key1");
  ini->EraseSection("Other");
  say("after erase", FileText("in.ini"));

  ini = MakeOwned<TIniFile>("new.ini");
  say("missing file reads default", ini->ReadString("S", "k", "def"));
  say("missing file before write", FileText("new.ini"));
  ini->WriteString("S", "k", "v");
  say("missing file after write", FileText("new.ini"));
  ini->SetCacheUpdates(true);
  ini->WriteString("S", "k2", "v2");
  say("cached write", FileText("new.ini"));
  ini->UpdateFile();
  say("after UpdateFile", FileText("new.ini"));

  ini = MakeOwned<TIniFile>("esc.ini", true);
  ini->WriteString("S", "multi", "one\ntwo");
  say("escaped file", FileText("esc.ini"));
  say("escaped read", Bars(ini->ReadString("S", "multi", "")));
  ini = MakeOwned<TIniFile>("esc.ini", true);
  say("escaped reread", Bars(ini->ReadString("S", "multi", "")));
  ini = MakeOwned<TIniFile>("esc.ini");
  say("unescaped reread", Bars(ini->ReadString("S", "multi", "")));

  ini = MakeOwned<TIniFile>("case.ini");
  ini->CaseSensitive = true;
  ini->WriteString("S", "Key", "1");
  ini->WriteString("s", "key", "2");
  say("case sensitive", FileText("case.ini"));
  say("case read", ini->ReadString("S", "key", "def") + " " + ini->ReadString("s", "key", "def"));

  // Where we differ on purpose: a comment reads as the line itself, a line
  // without "=" is written back as it was, and line breaks of a value are
  // written as continued lines (which read back joined, as the platform
  // reads them).
  const std::map<std::string, std::string> deviations = {
      {"raw Main", "[Key1=Value1][Key2=Value 2][; comment in main][Key3=\"quoted\"][# hash][NoEquals]"},
      {"after writes",
       "; top comment|[Main]|Key1=Value1|Key2=changed|; comment in main|Key3=\"quoted\"|# hash|NoEquals||[Other]|a=1|"
       "b=2||[main]|dup=2|Key1=again||[ Spaced ]|x=y||[Added]|k=v|"},
      {"after erase",
       "; top comment|[Main]|Key2=changed|; comment in main|Key3=\"quoted\"|# hash|NoEquals||[main]|dup=2|Key1=again||"
       "[ Spaced ]|x=y||[Added]|k=v|"},
      {"escaped file", "[S]|multi=one\\|two|"},
      {"escaped reread", "onetwo"},
      {"unescaped reread", "one\\"},
  };
  auto lines = ReadLines("inifiles/inifile.out");
  ASSERT_EQ(got.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string step = lines[i].substr(0, lines[i].find('\t'));
    auto dev = deviations.find(step);
    EXPECT_EQ(got[i], dev != deviations.end() ? step + "\t=>\t" + dev->second : lines[i]);
  }
}

// What TIniFile writes, Python's configparser reads the same.
TEST(IniFiles, ConfigParserReadsWhatWeWrite) {
  if (!test_support::HavePythonModule("configparser")) GTEST_SKIP() << "python3 missing";
  test_support::TTempDir dir;
  const std::string file = dir.File("out.ini");
  {
    auto ini = MakeOwned<TIniFile>(file);
    ini->WriteString("Server", "Host", "example.org");
    ini->WriteString("Server", "Port", "8080");
    ini->WriteString("Пути", "Каталог", "/home/пользователь");
    ini->WriteString("Server", "Port", "8081");
    ini->DeleteKey("Server", "Host");
  }
  const std::string read = test_support::RunCommand(
      "/usr/bin/python3 -c " +
      test_support::ShellQuote("import sys, configparser\n"
                               "c = configparser.ConfigParser()\n"
                               "c.read(sys.argv[1], encoding='utf-8')\n"
                               "for s in c.sections():\n"
                               "  for k, v in c[s].items(): print(s, k, v)") +
      " " + test_support::ShellQuote(file));
  EXPECT_EQ(read, "Server port 8081\nПути каталог /home/пользователь\n");
}

TEST(IniFiles, StreamsAreReadAndWritten) {
  auto stream = MakeOwned<TStringStream>("[A]\nx=1\n");
  auto ini = MakeOwned<TIniFile>(stream.get());
  EXPECT_EQ(ini->ReadString("A", "x", ""), "1");
  ini->WriteString("A", "y", "2");
  EXPECT_EQ(stream->DataString(), "[A]\nx=1\ny=2\n");
}

}  // namespace
