// Times the formula texts that cost the square of their length before:
// many quotes that start no worksheet name, and many "R[" that close no
// reference.  Each shape at three lengths, best of RUNS runs; the seconds
// should grow as the length (twice the length, twice the time).
//   formulabench [RUNS]
// Prints "SHAPE LENGTH<TAB>SECONDS" lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/sheet/fpsheet.h"
#include "platform/zip/zipmem.h"

namespace {

// An XLSX whose cells A1:A100 share one formula (written in A1).
AnsiString SharedFormulaXlsx(const AnsiString& AFormula) {
  const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  TZipMemoryWriter zip;
  zip.Add("[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
  zip.Add("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"" + AnsiString(kRel) +
                             "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  zip.Add("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + AnsiString(kMain) + "\" xmlns:r=\"" + kRel +
                                 "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  zip.Add("xl/_rels/workbook.xml.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" + AnsiString(kRel) + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
  AnsiString sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + AnsiString(kMain) + "\"><sheetData>";
  for (int r = 1; r <= 100; ++r) {
    sheet += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\">";
    sheet += r == 1 ? "<f t=\"shared\" ref=\"A1:A100\" si=\"0\">" + AFormula + "</f>" : AnsiString("<f t=\"shared\" si=\"0\"/>");
    sheet += "<v>0</v></c></row>";
  }
  zip.Add("xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>");
  return zip.Finish();
}

AnsiString Repeated(const char* AText, int ACount) {
  AnsiString s;
  for (int i = 0; i < ACount; ++i) s += AText;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 3;
  using clock = std::chrono::steady_clock;
  auto best = [&](const std::function<void()>& AWork) {
    double t = 1e9;
    for (int i = 0; i < runs; ++i) {
      const auto start = clock::now();
      AWork();
      t = std::min(t, std::chrono::duration<double>(clock::now() - start).count());
    }
    return t;
  };
  // A workbook of the formula in A1 alone, read from a file (WriteFormula
  // refuses such texts).
  auto oneFormula = [](const AnsiString& AFormula) {
    auto book = std::make_unique<TsWorkbook>();
    book->ReadFromBytes(SharedFormulaXlsx(AFormula), sfOOXML);
    for (LongWord r = 1; r < 100; ++r) book->GetFirstWorksheet()->EraseCell(r, 0);
    return book;
  };
  for (int n : {20000, 40000, 80000}) {
    // A shared formula of n quotes ("1+'" ...), read for 100 cells.
    const AnsiString xlsx = SharedFormulaXlsx("1+" + Repeated("'", n));
    std::printf("xlsx read, shared formula of quotes %d\t%.4f\n", n, best([&] {
                  TsWorkbook b;
                  b.ReadFromBytes(xlsx, sfOOXML);
                }));
    const auto quotes = oneFormula("1+" + Repeated("'", n));
    std::printf("ods write, formula of quotes %d\t%.4f\n", n, best([&] { quotes->WriteToBytes(sfOpenDocument); }));
    std::printf("excel xml write, formula of quotes %d\t%.4f\n", n, best([&] { quotes->WriteToBytes(sfExcelXML); }));
    // Excel 2003 XML whose formula holds n "R[" that close nothing.
    const AnsiString xml =
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"S\"><Table><Row><Cell "
        "ss:Formula=\"=1+" + Repeated(" R[", n * 10) + "\"><Data ss:Type=\"Number\">0</Data></Cell></Row></Table></Worksheet></Workbook>";
    std::printf("excel xml read, R[ %d\t%.4f\n", n * 10, best([&] {
                  TsWorkbook b;
                  b.ReadFromBytes(xml, sfExcelXML);
                }));
  }
  return 0;
}
