// Script fixtures of the dataset bindings: every scripts/data/NAME.pas runs
// through vprun in a temporary folder ("$DIR/" in the source is that
// folder, "$FIXTURES/" the platform-made data files of
// tests/oracle/dataset/files) and prints NAME.out.  The DBF script's index
// is read back by an outside program, its currency table by two, which
// also write one for a script to read; two scripts share one table from
// two processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/bindings/support/vprun_script.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const fs::path kRoot = fs::path(TestDir()) / "bindings" / "scripts" / "data";
const std::string kFixtures = (fs::path(TestDir()) / "oracle" / "dataset" / "files").string() + "/";

std::string Source(const std::string& AName) {
  std::string source = ReadFileBytes((kRoot / (AName + ".pas")).string());
  for (std::size_t at; (at = source.find("$FIXTURES/")) != std::string::npos;) source.replace(at, 10, kFixtures);
  return source;
}

TOutcome RunFixture(const TTempDir& ADir, const std::string& AName) { return RunScriptIn(ADir, Source(AName)); }

std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kRoot))
    if (entry.path().extension() == ".out") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DataScript : public testing::TestWithParam<std::string> {};

TEST_P(DataScript, GivesExpectedOutput) {
  TTempDir dir;
  TOutcome outcome = RunFixture(dir, GetParam());
  EXPECT_EQ(outcome.Err, "");
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Out, ReadFileBytes((kRoot / (GetParam() + ".out")).string()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DataScript, testing::ValuesIn(Fixtures()));

// The names of the last line the DBF script prints ("by name again: ...")
// are the NAME tag of its ".mdx" as index_dump lists it.
TEST(DataScripts, IndexAgreesWithAnOutsideReader) {
  if (!HaveProgram("/usr/bin/index_dump")) GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is not installed";
  if (!HaveProgram("iconv")) GTEST_SKIP() << "iconv missing";
  TTempDir dir;
  TOutcome outcome = RunFixture(dir, "dbf");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  std::string last = outcome.Out.substr(0, outcome.Out.size() - 1);
  last = last.substr(last.rfind('\n') + 1);
  ASSERT_EQ(last.rfind("by name again:", 0), 0u) << last;
  const std::string listing =
      RunCommand("/usr/bin/index_dump " + ShellQuote(dir.File("people.mdx")) + " NAME | iconv -f CP1251 -t UTF-8");
  std::string names = "by name again:";
  std::size_t pos = 0;
  while (pos < listing.size()) {
    std::size_t end = listing.find('\n', pos);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(pos, end - pos);
    line = line.substr(0, line.find_last_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    names += " " + line;
    pos = end + 1;
  }
  EXPECT_EQ(names, last);
}

// Amounts of FoxPro currency fields pass exactly between scripts and
// python3-dbf and dbfread, both ways.
TEST(DataScripts, CurrencyAmountsTravelExactly) {
  if (!HavePythonModule("dbf") || !HavePythonModule("dbfread")) GTEST_SKIP() << "python3-dbf or dbfread missing";
  TTempDir dir;
  ASSERT_EQ(RunFixture(dir, "dbfcurrency").ExitCode, 0);
  const std::string money = dir.File("money.dbf");
  const std::string expected =
      "tiny 0.0001\nprice 12.3457\ndebt -12.3456\nbig 300000\nmax 922337203685477.5807\n"
      "min -922337203685477.5808\nfloat 1.5\nnone 0\n";
  // Both give Decimal amounts; python3-dbf keeps four decimals.
  EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import dbf, sys\n"
                        "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)\n"
                        "for r in t: print(r['name'].strip(), format(r['price'].normalize(), 'f'))\n",
                        money}),
            expected);
  EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import dbfread, sys\n"
                        "for r in dbfread.DBF(sys.argv[1]): print(r['NAME'], r['PRICE'])\n",
                        money}),
            expected);
  // A table python3-dbf wrote (Visual FoxPro level) opens with its amounts.
  RunProgram({"/usr/bin/python3", "-c",
              "import dbf, sys\n"
              "from decimal import Decimal\n"
              "t = dbf.Table(sys.argv[1], 'name C(10); price Y', dbf_type='vfp'); t.open(dbf.READ_WRITE)\n"
              "for n, v in (('a', '1.5'), ('b', '-12.3456'), ('max', '922337203685477.5807'),\n"
              "             ('min', '-922337203685477.5807')): t.append((n, Decimal(v)))\n"
              "t.close()\n",
              dir.File("vfp.dbf")});
  const TOutcome read = RunScriptIn(dir, R"(program readvfp;
var D: TxDbf;
begin
  D := TxDbf.Create(nil);
  D.TableName := '$DIR/vfp.dbf';
  D.Open;
  while not D.Eof do
  begin
    Print(D.FieldByName('NAME').AsString + ' ' + D.FieldByName('PRICE').AsString);
    D.Next;
  end;
  D.Free;
end.
)");
  EXPECT_EQ(read.Err, "");
  EXPECT_EQ(read.Out, "a 1.5\nb -12.3456\nmax 922337203685477.5807\nmin -922337203685477.5807\n");
}

}  // namespace

namespace {

// Writes the script (with "$DIR/" put in) as ADir/AName and runs it.
TOutcome RunNamedScript(const TTempDir& ADir, const std::string& AName, std::string ASource) {
  for (std::size_t at; (at = ASource.find("$DIR/")) != std::string::npos;) ASource.replace(at, 5, ADir.Path());
  return RunProcess({std::string(BinDir()) + "/vprun", ADir.Write(AName, ASource)});
}

void MakeCounterTable(const TTempDir& ADir) {
  TOutcome made = RunNamedScript(ADir, "make.pas", R"(program make;
var D: TxDbf;
begin
  D := TxDbf.Create(nil); D.FilePath := '$DIR/'; D.TableName := 'counter.dbf';
  D.FieldDefs.AddSize('NAME', ftString, 10);
  D.FieldDefs.Add('CNT', ftInteger);
  D.CreateTable;
  D.Open;
  D.Append;
  D.FieldByName('NAME').AsString := 'first';
  D.FieldByName('CNT').AsInteger := 0;
  D.Post;
  D.Free;
end.)");
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
}

// The records of the table as "NAME=CNT" lines.
std::string Records(const TTempDir& ADir) {
  TOutcome listed = RunNamedScript(ADir, "list.pas", R"(program list;
var D: TxDbf;
begin
  D := TxDbf.Create(nil); D.FilePath := '$DIR/'; D.TableName := 'counter.dbf';
  D.Open;
  while not D.Eof do
  begin
    Print(D.FieldByName('NAME').AsString + '=' + D.FieldByName('CNT').AsString);
    D.Next;
  end;
  D.Free;
end.)");
  EXPECT_EQ(listed.ExitCode, 0) << listed.Err;
  return listed.Out;
}

const char* const kIncrement = R"(program increment;
// 500 increments of record 1, each retried while another process holds the
// record.
var D: TxDbf; I, Waits: Integer; Done: Boolean;
begin
  D := TxDbf.Create(nil); D.FilePath := '$DIR/'; D.TableName := 'counter.dbf';
  D.Open;
  Waits := 0;
  for I := 1 to 500 do
  begin
    Done := False;
    while not Done do
      try
        D.Edit;
        Done := True;
      except
        on E: Exception do
          if E.Message = 'Record locked.' then Waits := Waits + 1
          else RaiseException(E.Message);
      end;
    D.FieldByName('CNT').AsInteger := D.FieldByName('CNT').AsInteger + 1;
    D.Post;
  end;
  D.Free;
  Print('done');
end.)";

}  // namespace

TEST(DataScripts, TwoProcessesIncrementOneRecord) {
  TTempDir dir;
  MakeCounterTable(dir);
  TOutcome first, second;
  std::thread a([&] { first = RunNamedScript(dir, "a.pas", kIncrement); });
  std::thread b([&] { second = RunNamedScript(dir, "b.pas", kIncrement); });
  a.join();
  b.join();
  EXPECT_EQ(first.Out, "done\n") << first.Err;
  EXPECT_EQ(second.Out, "done\n") << second.Err;
  EXPECT_EQ(Records(dir), "first=1000\n");
}

TEST(DataScripts, AppendWaitsForTheTableLock) {
  TTempDir dir;
  MakeCounterTable(dir);
  TOutcome holder, appender;
  std::thread h([&] {
    holder = RunNamedScript(dir, "hold.pas", R"(program hold;
var D: TxDbf; L: TStringList;
begin
  D := TxDbf.Create(nil); D.FilePath := '$DIR/'; D.TableName := 'counter.dbf';
  D.Open;
  Print(D.LockTable(False));
  L := TStringList.Create;
  L.SaveToFile('$DIR/locked.flag');
  while not FileExists('$DIR/release.flag') do ;
  D.UnlockTable;
  L.Free;
  D.Free;
end.)");
  });
  const std::string locked = dir.File("locked.flag"), appended = dir.File("appended.flag");
  for (int i = 0; i < 3000 && !fs::exists(locked); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(locked));
  std::thread a([&] {
    appender = RunNamedScript(dir, "append.pas", R"(program append;
var D: TxDbf; L: TStringList;
begin
  D := TxDbf.Create(nil); D.FilePath := '$DIR/'; D.TableName := 'counter.dbf';
  D.Open;
  D.Append;
  D.FieldByName('NAME').AsString := 'second';
  D.FieldByName('CNT').AsInteger := 2;
  D.Post;
  L := TStringList.Create;
  L.SaveToFile('$DIR/appended.flag');
  L.Free;
  D.Free;
end.)");
  });
  // The appender waits while the table is locked.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(fs::exists(appended));
  dir.Write("release.flag", "");
  h.join();
  a.join();
  EXPECT_EQ(holder.Out, "True\n") << holder.Err;
  EXPECT_EQ(appender.ExitCode, 0) << appender.Err;
  EXPECT_TRUE(fs::exists(appended));
  EXPECT_EQ(Records(dir), "first=0\nsecond=2\n");
}
