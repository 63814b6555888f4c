// The values of the formula calculator's stack, and arrays: the values
// of a range or of an operator over ranges taken cell by cell, as the
// arguments of SUMPRODUCT are calculated.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/sheet/fpsheet.h"

namespace fpcalc_array {

struct TMatrix;

// The cells of a rectangle of a worksheet.
struct TArea {
  TsWorksheet* Sheet = nullptr;
  LongWord R1 = 0, C1 = 0, R2 = 0, C2 = 0;
  LongWord Rows() const { return R2 - R1 + 1; }
  LongWord Cols() const { return C2 - C1 + 1; }
};

// A value on the calculator's stack.
struct TVal {
  enum TKind : Byte { vEmpty, vNumber, vText, vBool, vError, vRef, vMissing, vName, vArray };
  TKind Kind = vEmpty;
  Double N = 0;
  AnsiString S;
  TsErrorValue E = errOK;
  TArea Ref;
  std::vector<TArea> More;  // vRef: the other areas of a union ("(A1:A2,C1:C2)")
  bool Sheets = false;      // vRef: over several worksheets, More the cells of the others ("Jan:Mar!A1")
  bool Constant = false;    // vArray: an array of constants written in the formula ("{1,2}")
  bool Date = false;        // a date or time: a date cell's, or DATE's, TODAY's, NOW's
  Word Name = 0;            // vName: the 1-based number of a function's name (0: a name no workbook defines)
  std::shared_ptr<const TMatrix> Array;  // vArray

  static TVal Num(Double AValue, bool ADate = false) {
    TVal v;
    v.Kind = vNumber;
    v.N = AValue;
    v.Date = ADate;
    return v;
  }
  static TVal Text(AnsiString AText) {
    TVal v;
    v.Kind = vText;
    v.S = std::move(AText);
    return v;
  }
  static TVal Bool(bool AValue) {
    TVal v;
    v.Kind = vBool;
    v.N = AValue ? 1 : 0;
    return v;
  }
  static TVal Err(TsErrorValue AError) {
    TVal v;
    v.Kind = vError;
    v.E = AError;
    return v;
  }
  static TVal Area(const TArea& AArea) {
    TVal v;
    v.Kind = vRef;
    v.Ref = AArea;
    return v;
  }
  bool IsErr() const { return Kind == vError; }
  bool IsUnion() const { return Kind == vRef && !More.empty(); }
  // The areas of a reference: one, or a union's.
  std::vector<TArea> Areas() const {
    std::vector<TArea> areas{Ref};
    areas.insert(areas.end(), More.begin(), More.end());
    return areas;
  }
};

// An array of values.  Rows past HeadRows hold the values of Tail (one a
// column): the empty cells below a worksheet's last row, and what an
// operator makes of them, are not held one by one.
struct TMatrix {
  LongWord Rows = 1, Cols = 1, HeadRows = 1;
  std::vector<TVal> Head;  // HeadRows * Cols values, in row order
  std::vector<TVal> Tail;  // Cols values
  bool Whole = false;      // a function's result (MMULT): its first value where one value is wanted
  bool Union = false;      // a union's areas' values: #VALUE! where one value is wanted
  // The value at a place; a row or column of one stands for each row or
  // column; a place past the array is empty (as Gnumeric takes it).
  TVal At(LongWord ARow, LongWord ACol) const;
};

// The result of a formula into its cell, beside the formula: a date as a
// date where the cell's format (or the value) tells one.
void StoreValue(TCell& ACell, const TVal& AValue);

// A value as a number (a text read as one, "TRUE" and "FALSE" 1 and 0, an
// empty value 0), as a text, as a Boolean; false with the error.
bool ToNumber(const TVal& AValue, Double& ANumber, TsErrorValue& AError);
AnsiString ToText(const TVal& AValue);
// The numbers of a list as SUM takes them (fpcalc.cpp's Numbers).
struct TListNumbers {
  Double Sum = 0, Min = 0, Max = 0;
  Double Scaled = 0;  // the sum by 2^-64: AVERAGE's where Sum overflows
  LongWord Count = 0;
  std::vector<Double>* All = nullptr;  // each number, when given
  void Add(Double AValue) {
    if (All) All->push_back(AValue);
    Sum += AValue;
    Scaled += std::ldexp(AValue, -64);
    Min = Count ? std::min(Min, AValue) : AValue;
    Max = Count ? std::max(Max, AValue) : AValue;
    ++Count;
  }
};
// A number, or #NUM! where it is no finite number.
TVal FiniteNum(Double AValue, bool ADate = false);
// A cell's value as formulas read it (a number in a date format, and a
// date-time, is a date serial).
TVal ValueOfCell(const TCell& ACell);
// Whether a value sought by the lookup functions meets a value: texts
// without case and with wildcards, other kinds alike only.
bool LookupEqual(const TVal& AWant, const TVal& AValue);
// The rows of an area up to its worksheet's last row that holds a cell.
LongWord HeldRowsOf(const TArea& AArea);
// Whether a cell's formula calls SUBTOTAL (which SUBTOTAL passes over).
bool IsSubtotalCell(const TCell* ACell);
// The code points' starts of a UTF-8 text (and its end).
std::vector<std::size_t> CharStarts(const AnsiString& AText);
bool ToBool(const TVal& AValue, bool& AResult, TsErrorValue& AError);
// Two values in the programs' order: numbers, then texts (without case),
// then FALSE and TRUE; an empty value is the other's zero, "" or FALSE.
int Compare(TVal A, TVal B);

// The places (offsets of the tokens) calculated as arrays: the arguments
// of SUMPRODUCT (and of the statistical functions of lists).  Tokens in
// the calculator's form; ANames the names of its named functions, by
// their numbers from 1.
std::vector<bool> ArrayPlaces(const AnsiString& ATokens, const std::vector<AnsiString>& ANames = {});

// The size of the array an operator makes of two: the larger rows and
// columns; HeadRows as far as either side's values differ row by row.
void BinarySize(const TMatrix& A, const TMatrix& B, TMatrix& AOut);

// SUMPRODUCT of arrays of one size (the caller checks): the sum of the
// products of the values at each place, a value no number counting 0; the
// first error of the arrays is the result.
TVal SumProductOf(const std::vector<TMatrix>& AArrays);

}  // namespace fpcalc_array
