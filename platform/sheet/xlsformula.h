// Formulas of Excel files (Excel 97-2003, Excel 5 and Excel 2): their
// parsed tokens (reverse Polish) as formula texts, and formula texts as
// tokens.  The versions differ in the sizes of references, function numbers
// and jumps, and in their texts (UTF-16, or 8-bit in the file's code page).
//
// Known: numbers, texts, Booleans, errors, arrays of constants (Excel 97),
// cell references and ranges (relative and absolute, whole columns "A:B" and
// rows "1:2"), references into other worksheets, the operators + - * / ^ &
// = <> < <= > >= %, the range ":", intersection " " and union "," (in
// parentheses) of references, parentheses, missing arguments, the
// worksheet functions the files number (FormulaFunctions), and in Excel 97
// the others as the spreadsheet programs keep them: those of the Analysis
// ToolPak (EOMONTH, NETWORKDAYS...) as names of an add-in, the later ones
// (IFERROR, SUMIFS, COUNTIFS, AVERAGEIF, AVERAGEIFS) as names "_xlfn.NAME",
// any other function as the name of a user's function.  Reading also takes
// defined names (their formulas put in their place), shared formulas and
// the formula of an array's first cell.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/encoding.h"
#include "platform/sheet/fpsheet.h"

namespace fpsheet_io {

// Token numbers (the class bits of operand tokens apart).
namespace xls_tokens {
enum : Byte {
  tExp = 0x01, tAdd = 0x03, tSub, tMul, tDiv, tPower, tConcat, tLT, tLE, tEQ, tGE, tGT, tNE, tIsect, tUnion, tRange,
  tUplus = 0x12, tUminus, tPercent, tParen, tMissArg, tStr, tAttr = 0x19, tErr = 0x1C, tBool, tInt, tNum,
  tArray = 0x00, tFunc = 0x01, tFuncVar = 0x02, tName = 0x03, tRef = 0x04, tArea = 0x05, tMemArea = 0x06,
  tMemErr = 0x07, tMemNoMem = 0x08, tMemFunc = 0x09, tRefErr = 0x0A, tAreaErr = 0x0B, tRefN = 0x0C, tAreaN = 0x0D,
  tMemAreaN = 0x0E, tMemNoMemN = 0x0F, tNameX = 0x19, tRef3d = 0x1A, tArea3d = 0x1B, tRefErr3d = 0x1C,
  tAreaErr3d = 0x1D,
  // The calculator's form alone: a range of worksheets' cell or range
  // ("Jan:Mar!A1:B2"): the first and last worksheet's index, then the cells
  // as tArea's.
  tSheets = 0x10
};
}  // namespace xls_tokens
// The error codes of the files and their texts ({code, "#DIV/0!"}).
extern const char* const kErrorCodes[7][2];
// The number of a function called through a name.
inline constexpr Word kNamedFunction = 0x00FF;

// The form of the tokens the formula calculator runs (Biff = kCalcTokenForm):
// those of Excel 97 with references as large as a worksheet (a row in 4
// bytes, a column in 2 with the relative flags), texts as a 4-byte count of
// UTF-8 bytes, every function as tFuncVar with its count of arguments, and
// a name no workbook defines as the name token of number 0.
inline constexpr int kCalcTokenForm = 12;
// The name of a function of the files' numbers (nullptr: none).
const char* XlsFunctionName(Word AId);
// Whether the spreadsheet programs have a function of the name: one of the
// files' tables, of the later versions of Excel, or any name with a prefix
// a program gives the functions it keeps ("_xlfn.", "COM.MICROSOFT.").
bool IsKnownFunction(std::string_view AName);
// A function's name without those prefixes ("_xlfn.STDEV.S": "STDEV.S").
AnsiString FunctionWithoutPrefix(std::string_view AName);

// The token form of a file: its version (2, 5 or 8) and, before 8, the code
// page of its texts (none: Latin-1).
struct TXlsTokenForm {
  int Biff = 8;
  const TEncoding* CodePage = nullptr;
  // Writing: the EXTERNSHEET index (Excel 97) of a worksheet by its name;
  // false, or none given, and a reference into it cannot be written.
  std::function<bool(const AnsiString& AName, Word& AIndex)> SheetIndex;
  // Writing, Excel 97: a function the file has no number for, called
  // through a name: an add-in's (AAddIn: the EXTERNSHEET index of the add-in
  // book and the 1-based number of its EXTERNNAME) or the workbook's own
  // (the 1-based number of its NAME record); the name is the file's
  // ("_xlfn.IFERROR").  None given: such a function cannot be written.
  std::function<void(const AnsiString& AName, bool AAddIn, Word& ASheetIndex, Word& ANameIndex)> FunctionName;
  // The calculator's form: the number a name no workbook defines is
  // written with (none given: 0).
  std::function<Word(const AnsiString& AName)> NameNumber;
  // The calculator's form: references over several worksheets are read
  // (tSheets); without it they are refused.
  bool SheetRanges = false;
  // Writing, Excel 97: the EXTERNSHEET index of the worksheets from AFirst
  // to ALast ("Jan:Mar!B2"); false, or none given, and such a reference
  // cannot be written.
  std::function<bool(const AnsiString& AFirst, const AnsiString& ALast, Word& AIndex)> SheetSpanIndex = nullptr;
};

// What reading a formula's tokens needs beyond them.
struct TXlsFormulaSource {
  // The worksheet an EXTERNSHEET index (Excel 97) or a worksheet index of
  // the workbook (Excel 5) stands for (false: none).
  std::function<bool(Word AIndex, AnsiString& AName)> SheetOf;
  // The text a NAME record (1-based) stands for: a function's name, or a
  // defined name's formula (in parentheses unless it is one reference).
  std::function<bool(Word AIndex, AnsiString& AText)> NameText;
  // The name of an add-in function: an EXTERNSHEET index and the 1-based
  // number of an EXTERNNAME of its book.
  std::function<bool(Word ASheetIndex, Word AIndex, AnsiString& AName)> ExternName;
  // The cell the formula is in: the relative references of a shared
  // formula count from it.
  LongWord Row = 0, Col = 0;
  // The data after the tokens (the values of arrays of constants).
  std::string_view Extra;
  // The calculator's form: moves each reference (ASheet: the worksheet it
  // names, empty for the formula's own; its rows and columns without the
  // relative flags, a cell's twice); false: its cells are gone (#REF!).
  std::function<bool(const AnsiString& ASheet, bool AArea, LongWord& ARow1, LongWord& ARow2, LongWord& ACol1,
                     LongWord& ACol2)>
      MoveRef;
  // The calculator's form: the rows and columns by which the relative
  // parts of every reference move (a formula copied that far); a part
  // moved off the worksheet makes the reference #REF!.
  Int64 ShiftRows = 0, ShiftCols = 0;
  // Set when a reference's relative part moved so.
  mutable bool Shifted = false;
  // The calculator's form: when given, the tokens' references are written
  // into this copy of them as they were moved (one gone becomes an error
  // reference of the same size).
  AnsiString* Patch = nullptr;
};

// A formula read into the calculator's tokens once, kept with its cell
// (TCell::Parsed) so that rows and columns that come and go move its
// references in the tokens rather than reading its text again.
struct TParsedFormula {
  TsText Text;  // the text the tokens say (the cell's, shared)
  bool Readable = false;  // false: the calculator does not read it
  AnsiString Tokens, Extra;
  std::vector<AnsiString> Sheets, Names;  // numbered for the tokens
  // The largest row and column the references into a worksheet reach
  // (Sheet empty: the formula's own); a formula no reference of which
  // reaches a row (column) that comes or goes stays as it is.
  struct TReach {
    AnsiString Sheet;
    LongWord Row = 0, Col = 0;
  };
  std::vector<TReach> Reach;
};
std::shared_ptr<TParsedFormula> ParseFormula(std::string_view AText);
// Whether a row (ARows) or column at AAt of worksheet ASheet (AOwn: the
// formula's own) may move one of the formula's references.
bool MayMove(const TParsedFormula& AParsed, bool AOwn, const AnsiString& ASheet, bool ARows, LongWord AAt);
// MoveFormulaReferences over a parsed formula: its new text and its new
// parsed form (none when a reference became #REF!: the text is read
// again), or false when none moves.

// The text (without "=") of a formula's tokens; false for tokens it cannot
// say (the cell keeps its value alone).
bool XlsFormulaText(std::string_view ATokens, const TXlsFormulaSource& ASource, AnsiString& AText,
                    const TXlsTokenForm& AForm = {});
// Excel's levels of functions in the arguments of functions, and the
// levels of parentheses the parser takes (neither Excel nor the files
// bound them; this bound keeps the parser, which recurses for each, within
// a thread's stack).
inline constexpr int kMaxFormulaNesting = 64;
inline constexpr int kMaxFormulaParentheses = 256;
// The tokens of a formula text (with or without "="), and the data after
// them (arrays of constants); false, with AWhy saying what the file cannot
// hold ("a text of 300 characters (the file holds 255)"), for a formula it
// cannot keep.  A formula whose functions are nested more than
// kMaxFormulaNesting levels deep, or its parentheses more than
// kMaxFormulaParentheses, raises EFPSpreadsheet.
bool XlsFormulaTokens(std::string_view AFormula, AnsiString& ATokens, AnsiString& AExtra, AnsiString& AWhy,
                      const TXlsTokenForm& AForm = {});
// A formula text (without "=") whose references AMove moves as rows or
// columns come or go (see TXlsFormulaSource::MoveRef).  False when none
// moves or the formula is not one the calculator reads: it stays as it is.
bool MoveFormulaReferences(std::string_view AFormula, const decltype(TXlsFormulaSource::MoveRef)& AMove,
                           AnsiString& AText);
bool MoveParsedFormula(const TParsedFormula& AParsed, const decltype(TXlsFormulaSource::MoveRef)& AMove,
                       AnsiString& AText, std::shared_ptr<TParsedFormula>& AMoved);
// A formula text (without "=") copied ARows rows down and ACols columns to
// the right, as a spreadsheet's paste moves it: the relative parts of its
// references move with it, the absolute ones ("$A$1", the "$" parts of
// "$A1" and "A$1") stay, and a reference moved off the worksheet becomes
// #REF!.  False when none moves or the formula is not one the calculator
// reads: it stays as it is.
bool CopyFormulaReferences(std::string_view AFormula, Int64 ARows, Int64 ACols, AnsiString& AText);
// The function names of the Analysis ToolPak, which Excel 97 files call as
// an add-in's, and of the later ones they keep as "_xlfn." names; the name
// a file gives the later ones, and back.
bool IsAddInFunction(std::string_view AName);
// A formula text with each function's name as ARename gives it (texts in
// quotes and quoted worksheet names as they are).
AnsiString RenameFunctions(std::string_view AFormula, const std::function<AnsiString(const AnsiString&)>& ARename);
// The functions in the formula texts of XLSX files: those later than Excel
// 2007 under their prefix ("STDEV.S(A1:A5)": "_xlfn.STDEV.S(A1:A5)"), and
// back (any known one without it); references over several worksheets as
// XlsxSheetSpans writes them, and back.
AnsiString XlsxFormulaText(std::string_view AFormula);
AnsiString FormulaOfXlsxText(std::string_view AText);
// A formula text with the later functions OpenFormula lacks under their
// names of ODS files ("STDEV.S(A1:A5)": "COM.MICROSOFT.STDEV.S(A1:A5)"),
// as LibreOffice writes and reads them (Gnumeric reads either).
AnsiString OdsFunctionNames(std::string_view AFormula);
// A formula text of an ODS file with the functions of Excel it names under
// "COM.MICROSOFT." (as OpenFormula names those its own list lacks) or
// "ORG.GNUMERIC." by their names alone.
AnsiString WithoutOdsFunctionPrefixes(std::string_view AFormula);
AnsiString FileFunctionName(std::string_view AName);
AnsiString FunctionNameOfFile(std::string_view AName);

}  // namespace fpsheet_io
