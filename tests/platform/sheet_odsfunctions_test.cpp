// Functions whose meaning or name differs between Excel's formulas and
// OpenFormula's, and the names Gnumeric gives the functions in its files:
// Excel's FLOOR and CEILING go to ODS with OpenFormula's mode that keeps
// their meaning and come back without it; Excel's old statistical
// functions go under "LEGACY." and read back; Gnumeric's XLSX names
// "_xlfngnumeric.IFNA" read as the plain names.  The values are
// Gnumeric's (ssconvert --recalc), kept here.
#include <gtest/gtest.h>

#include <string>

#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"
#include "platform/zip/zipmem.h"
#include "tests/support/paths.h"

namespace {

struct TOdsCase {
  const char* Formula;  // ours
  const char* Ods;      // as it goes into content.xml
  const char* Value;    // Gnumeric's, from the XLSX and the ODS alike
};

const TOdsCase kWritten[] = {
    {"FLOOR(-2.5,-2)", "of:=FLOOR(-2.5;-2;1)", "-2"},
    {"CEILING(-2.5,-2)", "of:=CEILING(-2.5;-2;1)", "-4"},
    {"FLOOR(-7,-2)", "of:=FLOOR(-7;-2;1)", "-6"},
    {"CEILING(-7,-2)", "of:=CEILING(-7;-2;1)", "-8"},
    {"FLOOR(7.5,2)", "of:=FLOOR(7.5;2;1)", "6"},
    {"FLOOR(-2.5)", "of:=FLOOR(-2.5;SIGN(-2.5);1)", "-2"},
    {"CEILING(-2.5)", "of:=CEILING(-2.5;SIGN(-2.5);1)", "-3"},
    {"CEILING(ROUND(7.5,0),FLOOR(2,1))", "of:=CEILING(ROUND(7.5;0);FLOOR(2;1;1);1)", "8"},
    {"CHIDIST(3,2)", "of:=LEGACY.CHIDIST(3;2)", "0.22313016014843"},
    {"FDIST(1,2,3)", "of:=LEGACY.FDIST(1;2;3)", "0.46475800154489"},
    {"NORMSDIST(1)", "of:=LEGACY.NORMSDIST(1)", "0.841344746068543"},
    {"TDIST(1,3,2)", "of:=LEGACY.TDIST(1;3;2)", "0.391002218955771"},
};

}  // namespace

TEST(SheetOdsFunctions, ExcelsMeaningGoesToOdsAndBack) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  for (std::size_t i = 0; i < std::size(kWritten); ++i) s->WriteFormula(LongWord(i), 0, kWritten[i].Formula);
  const auto bytes = book.WriteToBytes(sfOpenDocument);
  TZipMemoryReader zip(bytes);
  const std::string content = zip.Read("content.xml");
  TsWorkbook back;
  back.ReadFromBytes(bytes, sfOpenDocument);
  back.CalcFormulas();
  for (std::size_t i = 0; i < std::size(kWritten); ++i) {
    SCOPED_TRACE(kWritten[i].Formula);
    EXPECT_NE(content.find(std::string("table:formula=\"") + kWritten[i].Ods + "\""), std::string::npos);
    const TCell* cell = back.GetFirstWorksheet()->FindCell(LongWord(i), 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->FormulaValue, kWritten[i].Formula);
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, &back), kWritten[i].Value);
  }
}

// OpenFormula's FLOOR and CEILING without a mode (or with 0) round toward
// minus or plus infinity whatever the step's sign: read as Excel's CEILING
// or FLOOR that goes so for the number's sign (chosen by IF for a number
// not written out).  The values are Gnumeric's of each ODS formula where
// the step has the number's sign; against it Gnumeric gives #NUM! where
// OpenFormula (and LibreOffice) round by the step's magnitude, as here.
TEST(SheetOdsFunctions, OpenFormulasFloorAndCeilingReadWithTheirMeaning) {
  const struct {
    const char* Ods;
    const char* Formula;
    const char* Value;
  } cases[] = {
      {"of:=FLOOR(-2.5;-2)", "CEILING(-2.5,-2)", "-4"},
      {"of:=CEILING(-2.5;-2)", "FLOOR(-2.5,-2)", "-2"},
      {"of:=FLOOR(-7;2;0)", "CEILING(-7,-2)", "-8"},
      {"of:=ceiling(-7;-2)", "FLOOR(-7,-2)", "-6"},
      {"of:=FLOOR(7.5;-2)", "FLOOR(7.5,2)", "6"},
      {"of:=CEILING(7.5;2)", "CEILING(7.5,2)", "8"},
      {"of:=FLOOR(-2.5)", "CEILING(-2.5,-1)", "-3"},
      {"of:=CEILING(2.5)", "CEILING(2.5,1)", "3"},
      {"of:=CEILING(-7;[.B1])", "FLOOR(-7,-ABS(B1))", "-6"},
      {"of:=FLOOR([.B1]-9.5;2)", "IF((B1-9.5)<0,CEILING(B1-9.5,-2),FLOOR(B1-9.5,2))", "-8"},
      {"of:=CEILING([.B1]*3.5;-2;0)", "IF((B1*3.5)<0,FLOOR(B1*3.5,-2),CEILING(B1*3.5,2))", "8"},
      {"of:=FLOOR(-[.B1];[.B1])", "IF((-B1)<0,CEILING(-B1,-ABS(B1)),FLOOR(-B1,ABS(B1)))", "-2"},
      {"of:=floor(-7;-2;1)", "FLOOR(-7,-2)", "-6"},
      {"of:=FLOOR(7.5;2)", "FLOOR(7.5,2)", "6"},
      {"of:=CEILING(-2.5;-2;TRUE())", "CEILING(-2.5,-2)", "-4"},
      {"of:=LEGACY.CHIINV(0.5;2)", "CHIINV(0.5,2)", "1.38629436111989"},
      {"of:=LEGACY.FINV(0.5;2;3)", "FINV(0.5,2,3)", "0.881101577952299"},
      {"of:=LEGACY.NORMSINV(0.75)", "NORMSINV(0.75)", "0.674489750196082"},
  };
  // Our ODS of placeholders "ROUND(i,0)", each replaced by a case's text.
  TsWorkbook made;
  TsWorksheet* m = made.AddWorksheet("S");
  for (std::size_t i = 0; i < std::size(cases); ++i) m->WriteFormula(LongWord(i), 0, "ROUND(" + std::to_string(i) + ",0)");
  m->WriteNumber(0, 1, 2);
  TZipMemoryReader zip(made.WriteToBytes(sfOpenDocument));
  TZipMemoryWriter out;
  for (const AnsiString& name : zip.Names()) {
    AnsiString data = zip.Read(name);
    if (name == "content.xml") {
      for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string placeholder = "\"of:=ROUND(" + std::to_string(i) + ";0)\"";
        const std::size_t at = data.find(placeholder);
        ASSERT_NE(at, std::string::npos) << placeholder;
        data.replace(at, placeholder.size(), std::string("\"") + cases[i].Ods + "\"");
      }
    }
    out.Add(name, data, name == "mimetype");
  }
  TsWorkbook book;
  book.ReadFromBytes(out.Finish(), sfOpenDocument);
  book.CalcFormulas();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Ods);
    const TCell* cell = book.GetFirstWorksheet()->FindCell(LongWord(i), 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->FormulaValue, cases[i].Formula);
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, &book), cases[i].Value);
  }
}

// Gnumeric's own files: its ODS (Excel's FLOOR and CEILING with the mode,
// the old functions under "LEGACY.") and its XLSX ("_xlfngnumeric.").
TEST(SheetOdsFunctions, GnumericsFilesReadAsTheirFunctions) {
  const struct {
    const char* Formula;
    const char* Value;
  } ods[] = {
      {"FLOOR(-2.5,-2)", "-2"},       {"CEILING(-2.5,-2)", "-4"},          {"FLOOR(-7,-2)", "-6"},
      {"CEILING(-7,-2)", "-8"},       {"FLOOR(7.5,2)", "6"},               {"CEILING(7.5,2)", "8"},
      {"CHIDIST(3,2)", "0.22313016014843"}, {"CHIINV(0.5,2)", "1.38629436111989"},
      {"CHITEST(B1:B2,C1:C2)", "0.317310507862914"}, {"FDIST(1,2,3)", "0.46475800154489"},
      {"FINV(0.5,2,3)", "0.881101577952299"}, {"NORMSDIST(1)", "0.841344746068543"},
      {"NORMSINV(0.75)", "0.674489750196082"}, {"TDIST(1,3,2)", "0.391002218955771"},
  };
  TsWorkbook book;
  book.ReadFromFile(std::string(TestDir()) + "/platform/sheet/odsfunctions.gnumeric.ods");
  book.CalcFormulas();
  for (std::size_t i = 0; i < std::size(ods); ++i) {
    SCOPED_TRACE(ods[i].Formula);
    const TCell* cell = book.GetFirstWorksheet()->FindCell(LongWord(i), 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->FormulaValue, ods[i].Formula);
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, &book), ods[i].Value);
  }
  const char* const xlsx[] = {"IFNA(NA(),1)", "XOR(TRUE,FALSE)", "DAYS(45000,44000)", "UNICHAR(1071)",
                              "ISOWEEKNUM(45000)", "BASE(10,2)", "SHEET()", "NUMBERVALUE(\"1.5\")"};
  TsWorkbook gn;
  gn.ReadFromFile(std::string(TestDir()) + "/platform/sheet/prefixes.gnumeric.xlsx");
  for (std::size_t i = 0; i < std::size(xlsx); ++i) {
    const TCell* cell = gn.GetFirstWorksheet()->FindCell(LongWord(i), 0);
    ASSERT_NE(cell, nullptr) << xlsx[i];
    EXPECT_EQ(cell->FormulaValue, xlsx[i]);
  }
}
