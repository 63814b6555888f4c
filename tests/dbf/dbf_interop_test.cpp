// Our tables read by other programs, and theirs read by us: python3-dbfread,
// python3-dbf, the Perl XBase dbf_dump and shapelib.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <utility>

#include "dbf/xdbf.h"
#include "dbf/xdbf_common.h"
#include "dbf/xdbf_dbffile.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"
#include "platform/rtl/codepages.h"

namespace {

// The record lines of dbftool's dump (after its two header lines).
std::string DumpRecords(const std::string& ATable) {
  std::string dump = RunDbfTool({"dump", ATable});
  // The inner search finds the end of line one, the outer the end of line two. Output with fewer
  // than two newlines ends in npos and gives an empty string, so the caller's comparison fails
  // rather than substr throwing.
  std::size_t second = dump.find('\n', dump.find('\n') + 1);
  return second == std::string::npos ? "" : dump.substr(second + 1);
}

std::string Python(const std::vector<std::string>& AArgs) {
  // -B keeps Python from writing bytecode folders beside the scripts.
  std::vector<std::string> argv = {"/usr/bin/python3", "-B"};
  argv.insert(argv.end(), AArgs.begin(), AArgs.end());
  int status = 0;
  std::string out = RunProgram(argv, &status);
  // A failing script marks the test as failed but still returns what it printed. AArgs needs at
  // least one element, as the first one names the run in the message.
  EXPECT_EQ(status, 0) << AArgs[0];
  return out;
}

// Each value is used twice, as the text given to the append command and as the text expected back
// from the readers. So it must already be in canonical form: 12.5, not 12.50, and dates as
// YYYYMMDD.
struct TRow {
  std::string Name, Price, Qty, Born, Flag, Notes;
};

// The rows cover the edges of the field widths: 1234567.89 fills N(10,2) and 99999 fills N(5).
// Empty values must come back empty, the 700-character memo is longer than a 512-byte dBase III
// block, and Ё lies outside the main run of Cyrillic letters in both code pages 866 and 1251.
const std::vector<TRow> Rows = {
    {"Иван Петров", "12.5", "3", "20260315", "T", "Первая строка\nвторая строка"},
    {"Smith", "-3.25", "0", "19991231", "F", "short"},
    {"Ёлка ёж", "0", "-7", "", "", std::string(700, 'x')},
    {"", "1234567.89", "99999", "20000229", "T", ""},
};

std::string Escape(const std::string& S) {
  std::string out;
  // A line break in a memo becomes a backslash and an n, so that a record stays on one line of the
  // listing.
  for (char c : S) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

std::string ExpectedLines() {
  // Every line begins with a blank, the deletion mark of a live record, then the fields follow,
  // each after a tab.
  std::string out;
  for (const TRow& r : Rows)
    out += " \t" + r.Name + "\t" + r.Price + "\t" + r.Qty + "\t" + r.Born + "\t" + r.Flag + "\t" +
           Escape(r.Notes) + "\n";
  return out;
}

// The driver's commands in this process, in the table's folder.
std::string InProcessTool(const std::string& ADir, const std::vector<std::string>& AArgs) {
  int status = 0;
  const std::string out = RunDbfToolHere(ADir, AArgs, &status);
  EXPECT_EQ(status, 0) << AArgs[0] << ": " << out;
  return out;
}

void MakeOurTable(const std::string& ADir, const std::string& AName, const std::string& ALevel,
                  const std::string& ALang) {
  InProcessTool(ADir, {"create", AName, ALevel, "--lang", ALang, "NAME:C:20", "PRICE:N:10:2", "QTY:N:5", "BORN:D",
                  "FLAG:L", "NOTES:M"});
  // Rows are appended in order, since the comparisons expect the records in the order of Rows.
  for (const TRow& r : Rows)
    InProcessTool(ADir, {"append", AName, "NAME=" + r.Name, "PRICE=" + r.Price, "QTY=" + r.Qty, "BORN=" + r.Born,
                    "FLAG=" + r.Flag, "NOTES=" + r.Notes});
}

// A reader's output over several tables, split at its "== TABLE" lines.
std::map<std::string, std::string> ByTable(const std::string& AOutput) {
  std::map<std::string, std::string> tables;
  // Points into the map at the table being collected. It stays valid when more tables are added,
  // because std::map does not move its elements; lines before the first heading are dropped.
  std::string* current = nullptr;
  std::size_t from = 0;
  // Only lines that end in a newline are taken; an unfinished tail is left out.
  for (std::size_t nl; (nl = AOutput.find('\n', from)) != std::string::npos; from = nl + 1) {
    const std::string line = AOutput.substr(from, nl - from + 1);
    // The length drops the three-character prefix and the newline: "== a.dbf\n" has 9 characters,
    // so 9 - 4 = 5 gives "a.dbf".
    if (line.rfind("== ", 0) == 0)
      current = &tables[line.substr(3, line.size() - 4)];
    else if (current)
      *current += line;
  }
  return tables;
}

std::string NumberText(const std::string& AText) {
  // An empty field stays empty and never reaches std::stod, which throws on text without a number.
  if (AText.empty()) return "";
  char buf[64];
  // Six decimals are always printed, so the trimming of zeros stops at the point at the latest:
  // "12.50" gives 12.500000 and then 12.5, while "700" gives 700.000000, then "700." and at last
  // 700.
  std::snprintf(buf, sizeof buf, "%.6f", std::stod(AText));
  std::string s = buf;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  // A negative zero such as "-0.00" would otherwise differ from the plain 0 that is expected.
  return s == "-0" ? "0" : s;
}

// dbf_dump's records (fields separated by 0x1F, records by 0x1E) in the
// canonical form of the fields C, N, N, D, L, M.
std::string DbfDumpRecords(const std::string& ATable, int ACodePage) {
  // Control characters serve as separators because memo text may itself contain line breaks.
  std::string out = RunProgram({"/usr/bin/dbf_dump", "--fs", "\x1F", "--rs", "\x1E", ATable});
  std::string lines;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\x1E', pos);
    if (end == std::string::npos) end = out.size();
    std::vector<std::string> f;
    std::string record = out.substr(pos, end - pos);
    std::size_t from = 0;
    // Empty fields between two separators are kept, and the last field, which has no separator
    // after it, is added after the loop. Five separators thus give six fields.
    for (std::size_t sep; (sep = record.find('\x1F', from)) != std::string::npos; from = sep + 1)
      f.push_back(record.substr(from, sep - from));
    f.push_back(record.substr(from));
    EXPECT_EQ(f.size(), 6u) << record;
    // A record with another number of fields has already been reported above; skipping it avoids
    // reading past the end of the vector.
    if (f.size() == 6) {
      // Logical fields come as 1 or 0; anything else counts as an unset flag.
      std::string flag = f[4] == "1" ? "T" : f[4] == "0" ? "F" : "";
      std::string name = CodePageToUtf8(f[0], ACodePage);
      // On a name of blanks alone the search gives npos, and npos + 1 is 0, so the whole name is
      // erased.
      name.erase(name.find_last_not_of(' ') + 1);
      lines += " \t" + name + "\t" + NumberText(f[1]) + "\t" + NumberText(f[2]) + "\t" + f[3] + "\t" +
               flag + "\t" + Escape(CodePageToUtf8(f[5], ACodePage)) + "\n";
    }
    pos = end + 1;
  }
  return lines;
}

bool HaveDbfDump() { return access("/usr/bin/dbf_dump", X_OK) == 0; }

}  // namespace

TEST(DbfInterop, OutsideReadersReadOurTables) {
  struct Case {
    const char* Level;
    const char* LangId;
    int CodePage;
    bool PyDbf;  // python3-dbf opens dBase III and FoxPro tables, not dBase IV ones
  } cases[] = {{"3", "0", 1251, true},   {"4", "38", 866, false}, {"4", "201", 1251, false},
               {"25", "101", 866, true}, {"25", "201", 1251, true}};
  const bool dbfread = HavePythonModule("dbfread"), pydbf = HavePythonModule("dbf");
  // Every table is made and dumped by the driver's commands in this process;
  // each Python reader reads them all in one run.
  TTempDir dir;
  const std::string expected = ExpectedLines();
  // Element 0 is the script; after it come pairs of table path and code page, one pair for each
  // table.
  std::vector<std::string> dbfreadArgs{kDbfScripts + "read_dbfread.py"}, pydbfArgs{kDbfScripts + "read_pydbf.py"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Level) + " " + c.LangId);
    const std::string name = std::string("ours") + c.Level + "_" + c.LangId + ".dbf", table = dir.File(name);
    MakeOurTable(dir.Path(), name, c.Level, c.LangId);
    const std::string cp = "cp" + std::to_string(c.CodePage);
    const std::string dump = InProcessTool(dir.Path(), {"dump", name});
    const std::size_t second = dump.find('\n', dump.find('\n') + 1);
    EXPECT_EQ(second == std::string::npos ? "" : dump.substr(second + 1), expected);
    dbfreadArgs.insert(dbfreadArgs.end(), {table, cp});
    if (c.PyDbf) pydbfArgs.insert(pydbfArgs.end(), {table, cp});
    if (HaveDbfDump()) {
      EXPECT_EQ(DbfDumpRecords(table, c.CodePage), expected);
    }
  }
  for (const auto& [have, args] : {std::pair{dbfread, dbfreadArgs}, std::pair{pydbf, pydbfArgs}}) {
    if (!have) continue;
    const std::map<std::string, std::string> read = ByTable(Python(args));
    // The loop below checks only the tables that were printed, so the count catches a reader that
    // left some out. Five tables make 11 arguments and (11 - 1) / 2 = 5.
    EXPECT_EQ(read.size(), (args.size() - 1) / 2) << args[0];
    for (const auto& [table, lines] : read) EXPECT_EQ(lines, expected) << args[0] << " " << table;
  }
  // The skip comes last, so that the readers that are installed have already been compared.
  if (!dbfread || !pydbf || !HaveDbfDump())
    GTEST_SKIP() << "needs python3-dbfread, python3-dbf and libdbd-xbase-perl (dbf_dump)";
}

// Whole numbers of 18 digits pass exactly through the driver and the
// dataset, as dbfread reads them; a number field holding no number
// ("1a2b3", which dbfread and python3-dbf refuse to read) is empty, not 0;
// the driver names each table's level as the dataset's TableLevel does.
TEST(DbfInterop, WholeNumbersExactAndDamagedNumbersEmpty) {
  TTempDir dir;
  for (const char* level : {"3", "4", "7", "25"}) {
    SCOPED_TRACE(level);
    // dbfread reads no dBase VII tables.
    const bool dbfread = HavePythonModule("dbfread") && std::string(level) != "7";
    const std::string name = std::string("n") + level + ".dbf";
    InProcessTool(dir.Path(), {"create", name, level, "QTY:N:5:0", "BIG:N:18:0", "AMOUNT:N:10:2"});
    // A double cannot hold this number: it would come back as 123456789012345680. The test
    // therefore fails if the value passes through floating point anywhere on its way.
    InProcessTool(dir.Path(), {"append", name, "QTY=12", "BIG=123456789012345678", "AMOUNT=1.5"});
    InProcessTool(dir.Path(), {"append", name, "QTY=-3", "BIG=-99999999999999999", "AMOUNT=-0.25"});
    const std::string dump = InProcessTool(dir.Path(), {"dump", name});
    // The dump's first line starts with the level, which ends at the first blank.
    EXPECT_EQ(dump.substr(0, dump.find(' ')), std::string("level=") + level);
    EXPECT_EQ(dump.substr(dump.find('\n', dump.find('\n') + 1) + 1),
              " \t12\t123456789012345678\t1.5\n \t-3\t-99999999999999999\t-0.25\n");
    if (dbfread) {
      EXPECT_EQ(Python({"-c",
                        "import dbfread,sys\n"
                        "for r in dbfread.DBF(sys.argv[1]): print(r['QTY'], r['BIG'])",
                        dir.File(name)}),
                "12 123456789012345678\n-3 -99999999999999999\n");
    }
    // Damage: record 1's QTY and AMOUNT hold no number.
    std::string bytes = ReadFileBytes(dir.File(name));
    // The header's own size, a little-endian 16-bit number, is also the offset of the first
    // record.
    const std::size_t record = GetLE16(bytes.data() + DbfHeader::HeaderSize);
    // The 1 skips the deletion mark. Both replacements are exactly as wide as their fields, 5 and
    // 10 bytes, so BIG and the second record stay where they are.
    bytes.replace(record + 1, 5, "1a2b3");
    // AMOUNT lies behind the mark, QTY and BIG: 1 + 5 + 18 = 24 bytes into the record.
    bytes.replace(record + 1 + 5 + 18, 10, "  12,50 xy");
    WriteFileBytes(dir.File(name), bytes);
    const std::string damaged = InProcessTool(dir.Path(), {"dump", name});
    EXPECT_EQ(damaged.substr(damaged.find('\n', damaged.find('\n') + 1) + 1),
              " \t\t123456789012345678\t\n \t-3\t-99999999999999999\t-0.25\n");
    TOwned<TxDbf> d(new TxDbf(nullptr));
    d->SetFilePath(dir.Path());
    d->SetTableName(name);
    d->Open();
    EXPECT_EQ(d->TableLevel(), std::stoi(level));
    EXPECT_TRUE(d->FieldByName("QTY")->IsNull());
    EXPECT_TRUE(d->FieldByName("AMOUNT")->IsNull());
    EXPECT_EQ(d->FieldByName("BIG")->AsString(), "123456789012345678");
    // The second record was not damaged and must read as before.
    d->Next();
    EXPECT_EQ(d->FieldByName("QTY")->AsInteger(), -3);
    EXPECT_EQ(d->FieldByName("BIG")->AsString(), "-99999999999999999");
    EXPECT_FALSE(d->FieldByName("AMOUNT")->IsNull());
    d->Close();
    if (dbfread) {
      // DBF reads its records lazily, so list() is needed to make it parse the damaged field.
      EXPECT_EQ(Python({"-c",
                        "import dbfread,sys\n"
                        "try:\n  list(dbfread.DBF(sys.argv[1])); print('read')\n"
                        "except ValueError: print('refused')",
                        dir.File(name)}),
                "refused\n");
    }
  }
}

TEST(DbfInterop, WeReadTablesOfPythonDbf) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  for (const char* kind : {"db3", "fp", "vfp"}) {
    for (const char* cp : {"cp866", "cp1251"}) {
      SCOPED_TRACE(std::string(kind) + " " + cp);
      // The table has the same name in each round, so each round gets its own folder.
      TTempDir dir;
      std::string table = dir.File("theirs.dbf");
      std::string expected = Python({kDbfScripts + "write_pydbf.py", table, kind, cp});
      // Without this, a script that printed nothing would agree with an empty dump.
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(DumpRecords(table), expected);
    }
  }
}

TEST(DbfInterop, WeReadTablesOfShapelib) {
  if (!HaveProgram("dbfcreate") || !HaveProgram("dbfadd")) GTEST_SKIP() << "shapelib is not installed";
  TTempDir dir;
  std::string table = dir.File("shape.dbf");
  int status = 0;
  RunCommand("dbfcreate " + ShellQuote(table) + " -s NAME 20 -n PRICE 10 2 -n QTY 5 0", &status);
  ASSERT_EQ(status, 0);
  // The rows pass through the shell: the quotes keep "Hello world" one argument and let empty
  // values through as arguments of their own.
  for (const char* row : {"'Hello world' 12.5 3", "Smith -3.25 -7", "'' '' ''"})
    RunCommand("dbfadd " + ShellQuote(table) + " " + row);
  EXPECT_EQ(DumpRecords(table), " \tHello world\t12.5\t3\n \tSmith\t-3.25\t-7\n \t\t\t\n");
}

// python3-dbf marks its dBase III tables with a language byte, which makes
// them dBase IV by level; their memos stay in the dBase III layout when we
// append and edit, so every reader still reads them.
TEST(DbfInterop, DbaseIIIMemosOfPythonDbfStayReadable) {
  if (!HavePythonModule("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TTempDir dir;
  const std::string table = dir.File("p3.dbf");
  RunProgram({"/usr/bin/python3", "-c",
              "import dbf, sys; t = dbf.Table(sys.argv[1], 'name C(10); notes M', dbf_type='db3', "
              "codepage='cp866'); t.open(dbf.READ_WRITE); t.append(('Иван', 'первая')); t.close()",
              table});
  // 0x83 marks a dBase III table with a memo file. The test makes sense only if python3-dbf wrote
  // that, and the same byte must still be there after our edits.
  ASSERT_EQ(Byte(ReadFileBytes(table)[DbfHeader::Version]), 0x83);
  const std::string longText(600, 'x');  // longer than a block: moves to new blocks
  RunDbfTool({"append", table, "NAME=Пётр", "NOTES=вторая запись"});
  RunDbfTool({"append", table, "NAME=c", "NOTES=third"});
  RunDbfTool({"edit", table, "1", "NOTES=" + longText});
  RunDbfTool({"edit", table, "3", "NOTES=3rd"});  // shorter: rewritten in place
  const std::string expected = " \tИван\t" + longText + "\n \tПётр\tвторая запись\n \tc\t3rd\n";
  EXPECT_EQ(DumpRecords(table), expected);
  const std::string bytes = ReadFileBytes(table);
  EXPECT_EQ(Byte(bytes[DbfHeader::Version]), 0x83);
  EXPECT_EQ(Byte(bytes[DbfHeader::LanguageId]), 38);
  // Text with two terminators, no dBase IV block headers.
  EXPECT_EQ(ReadFileBytes(dir.File("p3.dbt")).find("\xFF\xFF\x08\x00"), std::string::npos);
  EXPECT_EQ(Python({kDbfScripts + "read_pydbf.py", table, "cp866"}), expected);
  if (HavePythonModule("dbfread")) {
    EXPECT_EQ(Python({kDbfScripts + "read_dbfread.py", table, "cp866"}), expected);
  }
  if (HaveDbfDump()) {
    std::string out = RunProgram({"/usr/bin/dbf_dump", "--fs", "\x1F", "--rs", "\x1E", table});
    std::string lines;
    for (std::size_t pos = 0, end; pos < out.size(); pos = end + 1) {
      // With no further separator find gives npos, the largest value, and std::min turns it into
      // the end of the output.
      end = std::min(out.find('\x1E', pos), out.size());
      // The record is converted before it is split, which works as long as the conversion leaves
      // the separator 0x1F as it is.
      const std::string record = CodePageToUtf8(out.substr(pos, end - pos), 866);
      const std::size_t sep = record.find('\x1F');
      std::string name = record.substr(0, sep);
      name.erase(name.find_last_not_of(' ') + 1);
      lines += " \t" + name + "\t" + record.substr(sep + 1) + "\n";
    }
    EXPECT_EQ(lines, expected);
  }
}
