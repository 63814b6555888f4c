// The file formats of the spreadsheet model (fpsheet.h): XLSX, ODS, XLS
// (BIFF8), CSV, Excel 2003 XML, HTML and the wiki tables.
//
// Untrusted files are read under these limits; passing one raises
// EFPSpreadsheetReader (or EZipError for the archive) with a text naming it:
// - the archive: every part at most 512 MiB inflated, all parts read at
//   most 1 GiB, at most 100 000 parts (zip bombs stop as they inflate);
// - XML parts: no document type declarations (so no entities), elements
//   nested at most 256 deep;
// - cells: rows 1 to 1 048 576, columns A to XFD, at most 5 000 000 cells
//   and 10 000 worksheets per workbook, and at most 1 GiB of memory for the
//   cells and their texts (a shared string, and the text of a repeated
//   cell, is kept once for all the cells that show it); a shared-string or style index
//   outside the file's lists, or a cell reference that is no reference,
//   is an error, never a guess;
// - ODS repeat counts are honoured only for cells that hold something and
//   within the limits above (a repeat of empty cells just advances);
// - XLS (Excel 97-2003, Excel 5 and Excel 2): the workbook stream at most 512 MiB; records at most 8224 bytes and
//   inside the stream; rows 1 to 65 536, columns A to IV; string, font and
//   cell format indexes inside the file's lists; a string table whose
//   count is more than its bytes can hold is refused;
// - CSV, Excel XML, HTML and wiki tables: at most 100 MiB of text; row and
//   column indexes of Excel XML inside the limits above.
#pragma once

#include <functional>
#include <unordered_map>

#include "platform/sheet/fpsheet.h"

inline constexpr Int64 MaxSheetCells = 5000000;
inline constexpr Int64 MaxSheetBytes = Int64(1) << 30;
inline constexpr Integer MaxWorksheets = 10000;
inline constexpr Int64 MaxCSVBytes = Int64(100) << 20;

namespace fpsheet_io {

AnsiString WriteXLSX(const TsWorkbook& ABook);
void ReadXLSX(TsWorkbook& ABook, const AnsiString& AData);
AnsiString WriteODS(const TsWorkbook& ABook);
void ReadODS(TsWorkbook& ABook, const AnsiString& AData);
AnsiString WriteCSV(const TsWorkbook& ABook);
// Excel 97-2003 (BIFF8) in a compound file.
AnsiString WriteXLS(const TsWorkbook& ABook);
void ReadXLS(TsWorkbook& ABook, const AnsiString& AData);
// Excel 5 (BIFF5): values, formulas, formats and comments.
AnsiString WriteXLS5(const TsWorkbook& ABook);
// Excel 2 (BIFF2): a worksheet file of its own (the workbook's first
// worksheet is written).
AnsiString WriteXLS2(const TsWorkbook& ABook);
void ReadXLS2(TsWorkbook& ABook, const AnsiString& AData);
// Excel 2003 XML, HTML tables and the two wiki tables.
AnsiString WriteExcelXML(const TsWorkbook& ABook);
void ReadExcelXML(TsWorkbook& ABook, const AnsiString& AData);
AnsiString WriteHTML(const TsWorkbook& ABook);
void ReadHTML(TsWorkbook& ABook, const AnsiString& AData);
AnsiString WriteWikiPipes(const TsWorkbook& ABook);
void ReadWikiPipes(TsWorkbook& ABook, const AnsiString& AData);
AnsiString WriteWikiMedia(const TsWorkbook& ABook);
void ReadWikiMedia(TsWorkbook& ABook, const AnsiString& AData);
// The "Workbook" stream of a compound file, and a compound file holding one.
AnsiString XlsWorkbookStream(const AnsiString& AFile);
AnsiString XlsCompoundFile(const AnsiString& AStream);
void ReadCSV(TsWorkbook& ABook, const AnsiString& AData);

// Shared helpers of the formats.
// The text for an XML file: a character XML 1.0 cannot hold (a control
// character other than tab and the line breaks, U+FFFE, U+FFFF, a half of a
// surrogate pair) raises EFPSpreadsheet (the writers
// name its cell first with CheckXmlTexts); AHtml: the text of an HTML
// table's cell, as HtmlEscapeTo writes it with tab and the line breaks as
// references (the other characters XML cannot hold as references, or as
// U+FFFD where browsers read them so).
AnsiString XmlEscape(std::string_view AText, bool AHtml = false);
void XmlEscapeTo(AnsiString& AOut, std::string_view AText);
// A workbook whose worksheet names, cell texts, formulas, comments or
// hyperlinks hold a character XML 1.0 cannot hold (a control character
// U+0001-U+001F other than tab, line feed and carriage return, U+FFFE,
// U+FFFF, a half of a surrogate pair) is refused for the XML file AFile
// ("an XLSX file"), naming the worksheet, the cell and the character: the
// "_x0001_" spelling of XLSX is read as those seven characters by the other
// spreadsheet programs.
void CheckXmlTexts(const TsWorkbook& ABook, const char* AFile);
// A worksheet with a date cell, or a number cell in a date format (not a
// formula's), whose format shows a day before 1900-01-01 is refused for the files that keep dates as serial
// numbers of the 1900 date system (AFile: "an XLSX file"), naming the
// worksheet and the cell: 1899-12-31 is serial 0, which openpyxl and Excel
// read as a time of day and Gnumeric and xlrd as 1899-12-31, and the serials
// before it are read a day apart by Gnumeric and openpyxl. Times of day and
// durations (a format without a date) are kept as they are.
void CheckDatesHaveSerials(const TsWorksheet& ASheet, const char* AFile);
AnsiString NumberText(Double AValue);
// The conditions of a number format's sections as ODF writes them
// ("value()<100"), as the sheets pick them (the first section without one
// "value()>0", the second of three "value()<0"); an empty one for the
// section of the rest, after which none counts. None for a format without
// conditions.
std::vector<AnsiString> NumberFormatConditions(const AnsiString& AFormat);
bool ParseNumber(std::string_view AText, Double& AValue);
// Serial numbers of dates in the XLSX and XLS files. In the 1900 date system
// the serials count from 1900-01-01 = 1 and hold Excel's fictitious
// 1900-02-29 (60), so before 1 March 1900 they are one less than the days
// since 1899-12-30; a value under 1 is a time of day and stays. Serial 60
// reads as 1900-02-28 (as openpyxl and xlrd do). The 1904 system counts from
// 1904-01-01 = 0.
Double ExcelSerialOf(TDateTime AValue, bool ADate1904 = false);
TDateTime DateTimeOfExcelSerial(Double ASerial, bool ADate1904 = false);
// The serial a file keeps for a date-time value shown in the format text
// AFormat (a cell's, empty for none), and back: a value whose format shows a
// time without a date (a time of day, a duration "[h]:mm") is a count of days
// and stays as it is in both date systems (1.5 days are 36 hours); a date's
// is ExcelSerialOf's.
Double FileSerialOf(TDateTime AValue, std::string_view AFormat, bool ADate1904 = false);
TDateTime DateTimeOfFileSerial(Double ASerial, std::string_view AFormat, bool ADate1904 = false);
// Whether a file's serial in a date format is no day: 60 (and its times) in
// the 1900 date system, Excel's 1900-02-29.  A reader keeps it as a number
// in its format, so it is written back as it was.
bool SerialIsNoDay(Double ASerial, std::string_view AFormat, bool ADate1904 = false);
// The date-time a serial number shows in a date format: as
// DateTimeOfFileSerial, and a serial under 1 as the day the spreadsheet
// programs show (0 is 1899-12-31, -1 1899-12-30).
TDateTime DateTimeShownBySerial(Double ASerial, std::string_view AFormat);
// An ISO 8601 date, date and time, or time of day ("2024-03-08",
// "2024-03-08T06:30:00.5", "06:30:00"; a zone "Z" or "+03:00" after it is
// taken as the local time written; a month or day of one digit, as
// Gnumeric writes the null date "1904-1-1", is taken too) as a date-time;
// false when it is none.
bool ParseIsoDateTime(std::string_view AText, TDateTime& AValue);
// The number format text of a cell's format (empty when it has none).
std::string_view FormatTextOf(const TsCellFormat& AFormat);
inline bool HasColor(TsColor AColor) { return AColor != scTransparent && AColor != scNotDefined; }
// "RRGGBB" of a colour.
AnsiString HexRGB(TsColor AColor);
// A colour from "RRGGBB", "AARRGGBB" or "#RRGGBB"; false when it is none.
bool ColorFromHex(std::string_view AText, TsColor& AColor);
// The number format an XLSX or ODS format text stands for.
TsNumberFormat NumberFormatOf(const AnsiString& AFormatStr);
[[noreturn]] void ReadFail(const AnsiString& AText);
// The number formats the spreadsheet programs know by id (0 "General" ...),
// shared by the XLSX and XLS files.
const std::unordered_map<Integer, const char*>& BuiltInFormats();
// The id a file may give a format text written: one of the built-in formats
// that show alike in every program and language (General, the number,
// percent, exponent, fraction and text formats); -1 for others, which the
// file keeps as texts of their own (a date's built-in ids show the reader's
// short date: "dd.mm.yyyy" would lose its century).
Integer PortableFormatId(const AnsiString& AFormat);
// What a file's reading has made so far, against the limits: cells, and the
// bytes of memory they and the texts kept for them take (a text that cells
// share counts once).
struct TReadCount {
  Int64 Cells = 0;
  Int64 Bytes = 0;
};
// The memory of a cell of the workbook (the cell and its place).
inline constexpr Int64 CellBytes = sizeof(TCell) + 48;
// Counts a cell (or AMore cells) against the limits, and a text kept.
void CountCell(TReadCount& ACount, Int64 AMore = 1);
void CountBytes(TReadCount& ACount, std::size_t ABytes);
// A file's hyperlink over a range: its first cell (counted by ACount) and
// the range's cells that hold something get it, as spreadsheet programs
// show it (the empty cells stay empty); it costs what the worksheet holds,
// never the range's area.
void LinkRange(TsWorksheet& ASheet, LongWord ARow1, LongWord ACol1, LongWord ARow2, LongWord ACol2,
               const AnsiString& ATarget, const AnsiString& ATooltip, TReadCount& ACount);

// A number format as the files write it: in a date-time format the
// dialect's minutes "n" become "m" and its milliseconds "z" become "0"
// (FormatDateTime's codes, which spreadsheet programs read as text);
// quoted texts, escaped characters and bracketed codes stay.
AnsiString FileNumberFormat(const AnsiString& AFormat);

// The worksheet a file opens on: the first one not hidden.  A file shows
// at least one worksheet, so when all are hidden the first is written as
// shown; WrittenHidden says which are written hidden.
const TsWorksheet* ShownWorksheet(const TsWorkbook& ABook);
bool WrittenHidden(const TsWorkbook& ABook, const TsWorksheet& ASheet);
// Protected panes (soPanesProtection): the files keep the workbook's
// windows locked, for all its worksheets; so one worksheet's option locks
// them, and a file's lock gives every worksheet the option.
bool AnyPanesProtected(const TsWorkbook& ABook);
void ProtectPanes(TsWorkbook& ABook);

// The array formulas of a worksheet, each the range of its first cell.  A
// worksheet whose array formulas overlap, reach past AMaxRow or AMaxCol,
// or cover another cell's formula is refused, naming the worksheet and the
// cells (AFile: the format's name), before anything is written: the file
// would hold them as other formulas than the workbook has.
std::vector<TsCellRange> CheckArrayFormulas(const TsWorksheet& ASheet, const char* AFile, LongWord AMaxRow,
                                            LongWord AMaxCol);

// Copies the quoted text of a formula at AAt (from its quote to the next
// one, or to the end) to AOut; the place after it.
std::size_t CopyQuoted(std::string_view AText, std::size_t AAt, AnsiString& AOut);
// A worksheet's name as a formula writes it before "!": as it is when it
// is plain (letters, digits and "_", not starting with a digit, not to be
// read as a cell of either notation or a truth value), else in single
// quotes, its quotes doubled ("'Итоги 2026'", "'A1'", "'R1C1'", "'TRUE'").
AnsiString SheetNameInFormula(const AnsiString& AName);
// The length of the error value at the start of AText ("#DIV/0!" 7), 0
// for none.
std::size_t ErrorTokenLength(std::string_view AText);
// The length of the reference over several worksheets at the start of
// AText ("Jan:Feb!A1", "'Q 1':Q2!A1:B2"), 0 for none; the first such
// reference of a formula (outside its texts), empty for none.
std::size_t ThreeDReferenceLength(std::string_view AText);
AnsiString ThreeDReferenceIn(std::string_view AFormula);
// Reads a worksheet's name at APos of a formula: in single quotes (doubled
// quotes inside), or plain; APos goes past it.  False, APos unchanged,
// when there is none.
bool ReadSheetName(std::string_view AText, std::size_t& APos, AnsiString& AName);

// How a formula's text is rewritten for a file: quoted texts are copied as
// they are; a word that is a cell reference (and no function name) is given
// to Ref, with the end of its range when JoinRanges makes "A1:B2" one
// reference (else each half alone, ARangeEnd empty), and the worksheet
// named before it ("Sheet!A1", "'Лист 2'!A1:B2"; ASheet empty for none);
// "," becomes ArgSeparator; everything else is copied.  With WholeRanges a
// whole column or row ("A:B", "$1:$2") is given to Ref as the range of its
// cells ("A$1" to "B$1048576", "$A$1" to "$XFD$2"), else copied.
struct TFormulaRewrite {
  bool (*IsWordChar)(char) = nullptr;
  const char* Quotes = "\"";
  char ArgSeparator = ',';
  bool JoinRanges = false;
  bool WholeRanges = false;
  // What separates the rows of an array of constants ("{1,2;3,4}").
  char ArrayRowSeparator = ';';
  std::function<AnsiString(const AnsiString& ARef, const AnsiString& ARangeEnd, const AnsiString& ASheet)> Ref;
};
AnsiString RewriteFormula(const AnsiString& AFormula, const TFormulaRewrite& ARules);
// A range over all the rows ("A$1:B$1048576") or all the columns
// ("$A1:$XFD2") as the whole columns or rows it is ("A:B", "1:2"); empty
// for any other range.
AnsiString WholeRangeText(std::string_view AFirst, std::string_view ALast);
// A formula with its ranges over all the rows or columns as whole columns
// or rows ("SUM(A$1:A$1048576)" as "SUM(A:A)").
AnsiString WholeRangesIn(const AnsiString& AFormula);
// The reference of another worksheet as Excel writes it ("'Лист 2'!A1").
inline AnsiString ExcelReference(const AnsiString& ARef, const AnsiString& ASheet) {
  return ASheet.empty() ? ARef : SheetNameInFormula(ASheet) + "!" + ARef;
}

}  // namespace fpsheet_io
