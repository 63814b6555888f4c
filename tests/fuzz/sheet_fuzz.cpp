#include "tests/fuzz/sheet_fuzz.h"

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/zip/zipmem.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

// Shows what was read: texts of the first cells, formulas, fonts, comments.
void Exercise(TsWorkbook& ABook) {
  Int64 cells = 0;
  for (Integer i = 0; i < ABook.GetWorksheetCount(); ++i) {
    TsWorksheet* sheet = ABook.GetWorksheetByIndex(i);
    for (const auto& [key, cell] : sheet->Cells()) {
      if (++cells > 2000) return;
      (void)TsWorksheet::ReadAsUTF8Text(cell, &ABook);
      (void)sheet->ReadAsNumber(cell.Row, cell.Col);
      (void)sheet->ReadCellFont(cell);
      (void)sheet->ReadComment(cell.Row, cell.Col);
    }
  }
}

// The archive of parts given as text: each part a name on a line, then its
// bytes, the parts apart by lines "-=#=-" (so the fuzzer changes the XML
// itself, which it cannot through deflated data and checksums).
AnsiString ArchiveOfParts(std::string_view AText) {
  TZipMemoryWriter zip;
  for (std::string_view part : SplitAtMarker(AText, "\n-=#=-\n", 64)) {
    const std::size_t line = part.find('\n');
    if (line == std::string_view::npos || line == 0) continue;
    zip.Add(AnsiString(part.substr(0, line)), AnsiString(part.substr(line + 1)), true);
  }
  return zip.Finish();
}

}  // namespace

int ReadSheetInput(const std::uint8_t* AData, std::size_t ASize, TsSpreadsheetFormat AFormat) {
  const TOptionsAndText input = SplitOptions(AData, ASize);
  // XLSX and ODS: bit 0 gives the archive's parts as text.
  const bool parts = (AFormat == sfOOXML || AFormat == sfOpenDocument) && (input.Options & 1);
  AnsiString bytes;
  try {
    bytes = parts ? ArchiveOfParts(input.Text) : AnsiString(input.Text);
  } catch (const RaisedException&) {
    Explain("archive");
    return 0;
  }
  TsWorkbook book;
  // Excel files: bit 0 reads the worksheet file of Excel 2 instead. CSV:
  // bit 0 a comma between fields (else a semicolon), bit 1 decimal points
  // only (else commas too), bit 2 the code page cp866 (else UTF-8 or
  // Windows-1251 as found).
  if (AFormat == sfExcel8 && (input.Options & 1)) AFormat = sfExcel2;
  if (AFormat == sfCSV) {
    book.CSVDelimiter = (input.Options & 1) ? ',' : ';';
    book.CSVDecimalSeparator = (input.Options & 2) ? '.' : '\0';
    if (input.Options & 4) book.CSVEncoding = "cp866";
  }
  try {
    book.ReadFromBytes(bytes, AFormat);
  } catch (const RaisedException&) {
    Explain("read");
    return 0;
  }
  Exercise(book);
  // Written again, in every format (small workbooks only: the writers are
  // not what is fuzzed, their formula compiler is).
  Int64 cells = 0;
  for (Integer i = 0; i < book.GetWorksheetCount(); ++i) cells += static_cast<Int64>(book.GetWorksheetByIndex(i)->Cells().size());
  if (cells > 5000 || book.GetWorksheetCount() > 50) return 0;
  for (TsSpreadsheetFormat to : {sfOOXML, sfOpenDocument, sfExcel8, sfExcel5, sfExcel2, sfExcelXML, sfCSV}) {
    try {
      const AnsiString again = book.WriteToBytes(to);
      if (to == AFormat) {
        TsWorkbook back;
        back.ReadFromBytes(again, to);
      }
    } catch (const RaisedException&) {
      Explain("write");
    }
  }
  return 0;
}

}  // namespace fuzz
