// The formula calculator of the workbook: every formula cell is given the
// value its formula calculates, as the spreadsheet programs compute it.
//
// A formula is read by the formula parser of the Excel files into its
// tokens (reverse Polish) in the calculator's form, which holds references
// as large as a worksheet, and the tokens are run on a stack.  Cells are
// calculated on demand: a formula that reads a formula cell calculates it
// first, a mark on the cells under way finds circular references (they
// give #REF!).  Chains of references deeper than the stack allows are
// calculated from their far end first.
//
// A formula the calculator does not take (a function of the spreadsheet
// programs it does not know how to calculate, array formulas) leaves its
// cell's value as it was; a name no program knows gives #NAME?.  References
// over several worksheets, unions and arrays of constants: fpcalc_refs.h.  Dates are the serials of the 1900 date system (see
// fpcalc_values.h): a date cell's value is its day's serial.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sheet/fpcalc_array.h"
#include "platform/sheet/fpcalc_arrayformulas.h"
#include "platform/sheet/fpcalc_fin.h"
#include "platform/sheet/fpcalc_more.h"
#include "platform/sheet/fpcalc_refs.h"
#include "platform/sheet/fpcalc_stat.h"
#include "platform/sheet/fpcalc_values.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"

namespace {

using namespace fpsheet_io::xls_tokens;
using namespace fpcalc;
using fpcalc_array::CharStarts;
using fpcalc_array::Compare;
using fpcalc_array::TArea;
using fpcalc_array::TMatrix;
using fpcalc_array::ToBool;
using fpcalc_array::ToNumber;
using fpcalc_array::ToText;
using fpcalc_array::TVal;
using fpcalc_arrayformulas::EachArrayOver;
using fpcalc_arrayformulas::IfOfArrays;
using fpcalc_refs::Criterion;
using fpcalc_refs::Matches;
using fpcalc_refs::TCriterion;
using fpcalc_refs::TUnionUse;

// A formula the calculator does not take: its cell keeps its value.
struct TNotCalculated {};
// A chain of references deeper than the calculator goes at once: the cell
// at its end is calculated first.
struct TTooDeep {
  TsWorksheet* Sheet;
  TCell* Cell;
};
constexpr int kMaxDepth = 150;
// The most values an array in SUMPRODUCT's arguments holds one by one; a
// larger one leaves the formula's value as it was.
constexpr Double kMaxArray = 1 << 22;
// The longest text a formula gives (as the programs hold in a cell); a
// longer one is #VALUE!.
constexpr std::size_t kMaxText = 32767;

class TCalculator : public fpcalc_fin::TCalcCells {
 public:
  explicit TCalculator(TsWorkbook& ABook) : FBook(ABook) {}

  void CalcAll() {
    FArrays = fpcalc_arrayformulas::ArrayRanges(FBook);
    FArraysLeft = FArrays.size();
    for (Integer i = 0; i < FBook.GetWorksheetCount(); ++i) {
      TsWorksheet* sheet = FBook.GetWorksheetByIndex(i);
      auto& cells = const_cast<std::map<QWord, TCell>&>(sheet->Cells());
      for (auto& entry : cells)
        if (entry.second.HasFormula()) CalcFromTop(sheet, entry.second);
    }
  }

 private:
  struct TAt {
    TsWorksheet* Sheet = nullptr;
    LongWord Row = 0, Col = 0;
    bool Array = false;  // a cell of an array formula's range, at this place in it:
    LongWord ArrayRow = 0, ArrayCol = 0;
    bool Placed = false;  // (a value was taken by that place)
  };

  // A cell calculated with the chains it starts, those too deep from their far end.
  void CalcFromTop(TsWorksheet* ASheet, TCell& ACell) {
    std::vector<std::pair<TsWorksheet*, TCell*>> work{{ASheet, &ACell}};
    std::unordered_set<const TCell*> started;
    while (!work.empty()) {
      try {
        Calc(work.back().first, *work.back().second);
        work.pop_back();
      } catch (const TTooDeep& deep) {
        for (const TCell* c : FOnWay) FState.erase(c);
        FOnWay.clear();
        FDepth = 0;
        // A chain that comes back to a cell begun before is a circle.
        if (!started.insert(deep.Cell).second) {
          Store(*deep.Cell, TVal::Err(errIllegalRef));
          FState[deep.Cell] = 2;
          continue;
        }
        work.emplace_back(deep.Sheet, deep.Cell);
      }
    }
  }

  // Calculates a formula cell once; false when it is under way (a circle).
  bool Calc(TsWorksheet* ASheet, TCell& ACell) {
    Byte& state = FState[&ACell];
    if (state == 2) return true;
    if (state == 1) return false;
    if (FDepth >= kMaxDepth) throw TTooDeep{ASheet, &ACell};
    state = 1;
    FOnWay.push_back(&ACell);
    ++FDepth;
    const TAt saved = FAt;
    FAt = {ASheet, ACell.Row, ACell.Col};
    bool calculated = true;
    TVal v;
    std::vector<TVal> each;  // an array formula's, one a cell of its range
    try {
      if (ACell.IsArrayFormula()) each = RunArray(ASheet, ACell); else v = Run(ACell.FormulaValue);
    } catch (const TNotCalculated&) {
      calculated = false;
    } catch (const RaisedException&) {
      calculated = false;  // (a value the run-time library refuses to show or convert)
    }
    FAt = saved;
    --FDepth;
    FOnWay.pop_back();
    state = 2;
    if (ACell.IsArrayFormula() && (ACell.ArrayRows > 1 || ACell.ArrayCols > 1)) --FArraysLeft;
    if (calculated) ACell.IsArrayFormula() ? fpcalc_arrayformulas::StoreArrayValues(*ASheet, ACell, each) : Store(ACell, v);
    return true;
  }

  static void Store(TCell& ACell, const TVal& AValue) { fpcalc_array::StoreValue(ACell, AValue); }
  // An array formula's values, one a cell of its range: calculated once
  // when no part of it took a value by the cell's place, else for each.
  std::vector<TVal> RunArray(TsWorksheet* ASheet, const TCell& ACell) {
    if (Double(ACell.ArrayRows) * ACell.ArrayCols > fpcalc_arrayformulas::kMaxArrayFormulaCells) throw TNotCalculated();
    FAt = {ASheet, ACell.Row, ACell.Col, true, 0, 0};
    const TVal whole = Run(ACell.FormulaValue, true);
    const bool once = !FAt.Placed;
    std::vector<TVal> each;
    for (LongWord r = 0; r < ACell.ArrayRows; ++r)
      for (LongWord c = 0; c < ACell.ArrayCols; ++c) {
        FAt = {ASheet, ACell.Row + r, ACell.Col + c, true, r, c};
        each.push_back(once ? OneValue(whole) : Run(ACell.FormulaValue));
      }
    return each;
  }

  // --- Values of cells ------------------------------------------------------

  static TVal ValueOf(const TCell& ACell) { return fpcalc_array::ValueOfCell(ACell); }

  TVal CellVal(TsWorksheet* ASheet, TCell* ACell) {
    if (!ACell) return {};
    if (ACell->HasFormula() && !Calc(ASheet, *ACell)) return TVal::Err(errIllegalRef);
    return ValueOf(*ACell);
  }
  TVal CellVal(TsWorksheet* ASheet, LongWord ARow, LongWord ACol) {
    ArraysOver(ASheet, ARow, ACol, ARow, ACol);
    return CellVal(ASheet, ASheet->FindCell(ARow, ACol));
  }
  void ArraysOver(TsWorksheet* ASheet, LongWord ARow1, LongWord ACol1, LongWord ARow2, LongWord ACol2) {  // (first)
    if (FArraysLeft > 0) EachArrayOver(FArrays, ASheet, ARow1, ACol1, ARow2, ACol2, [&](auto& A) { Calc(A.Sheet, *A.First); });
  }

  // Each cell of the area the worksheet holds, in row order; AFunc(cell's
  // value, row, column) returns false to stop.
  template <class F>
  void EachCell(const TArea& AArea, F AFunc) {
    ArraysOver(AArea.Sheet, AArea.R1, AArea.C1, AArea.R2, AArea.C2);
    auto& cells = const_cast<std::map<QWord, TCell>&>(AArea.Sheet->Cells());
    auto it = cells.lower_bound(TsWorksheet::Key(AArea.R1, AArea.C1));
    const auto end = cells.upper_bound(TsWorksheet::Key(AArea.R2, AArea.C2));
    while (it != end) {
      TCell& cell = it->second;
      // Past the area's columns: on to the next row's first.
      if (cell.Col > AArea.C2) {
        if (cell.Row >= AArea.R2) return;
        it = cells.lower_bound(TsWorksheet::Key(cell.Row + 1, AArea.C1));
        continue;
      }
      if (cell.Col < AArea.C1) {
        it = cells.lower_bound(TsWorksheet::Key(cell.Row, AArea.C1));
        continue;
      }
      if (!AFunc(CellVal(AArea.Sheet, &cell), cell.Row, cell.Col)) return;
      ++it;
    }
  }

  // A value for an operator: a reference's cell (a range's one in the
  // formula's row or column), a name's #NAME?.
  TVal Scalar(const TVal& AValue) {
    if (AValue.Kind == TVal::vName) return TVal::Err(errWrongName);
    if (AValue.Kind == TVal::vMissing) return {};
    // An array of constants as one value is its first, as is a function's
    // array result; a function over an array in SUMPRODUCT's arguments
    // ("ABS(A1:A3-2)") is not taken place by place: the formula is not
    // calculated.
    if (AValue.Kind == TVal::vArray) {
      if (FAt.Array && (FAt.Placed |= AValue.Array->Rows > 1 || AValue.Array->Cols > 1, true))
        return fpcalc_arrayformulas::ElementOf(*AValue.Array, FAt.ArrayRow, FAt.ArrayCol);
      if (AValue.Constant) return AValue.Array->Union ? TVal::Err(errWrongType) : AValue.Array->At(0, 0);
      if (AValue.Array->Whole) return fpcalc_stat::FirstOf(AValue);
      throw TNotCalculated();
    }
    if (AValue.Kind != TVal::vRef) return AValue;
    if (AValue.IsUnion()) return TVal::Err(errWrongType);
    const TArea& a = AValue.Ref;
    if (!a.Sheet) return TVal::Err(errIllegalRef);
    if (LongWord r = FAt.ArrayRow, c = FAt.ArrayCol; FAt.Array && (FAt.Placed |= a.Rows() > 1 || a.Cols() > 1, true))
      return fpcalc_arrayformulas::ElementPlace(a.Rows(), a.Cols(), r, c) ? CellVal(a.Sheet, a.R1 + r, a.C1 + c)
                                                                          : TVal::Err(errArgError);
    if (a.R1 == a.R2 && a.C1 == a.C2) return CellVal(a.Sheet, a.R1, a.C1);
    if (a.C1 == a.C2 && FAt.Row >= a.R1 && FAt.Row <= a.R2) return CellVal(a.Sheet, FAt.Row, a.C1);
    if (a.R1 == a.R2 && FAt.Col >= a.C1 && FAt.Col <= a.C2) return CellVal(a.Sheet, a.R1, FAt.Col);
    return TVal::Err(errWrongType);
  }

  // A worksheet of a name, the case of its letters aside ("лист 1" is "Лист 1").
  TsWorksheet* SheetNamed(const AnsiString& AName) const {
    if (TsWorksheet* exact = FBook.GetWorksheetByName(AName)) return exact;
    for (Integer i = 0; i < FBook.GetWorksheetCount(); ++i)
      if (CompareText(FBook.GetWorksheetByIndex(i)->Name(), AName) == 0) return FBook.GetWorksheetByIndex(i);
    return nullptr;
  }

  // --- Running the tokens ---------------------------------------------------

  TVal Run(const AnsiString& AFormula, bool AWhole = false) {
    std::vector<AnsiString> names;
    fpsheet_io::TXlsTokenForm form;
    form.Biff = fpsheet_io::kCalcTokenForm;
    form.SheetRanges = true;
    form.SheetIndex = [this](const AnsiString& AName, Word& AIndex) {
      const TsWorksheet* sheet = SheetNamed(AName);
      AIndex = sheet ? static_cast<Word>(FBook.GetWorksheetIndex(sheet)) : 0xFFFF;
      return true;
    };
    form.FunctionName = [&names](const AnsiString& AName, bool, Word& ASheetIndex, Word& ANameIndex) {
      names.push_back(fpsheet_io::FunctionNameOfFile(AName));
      ASheetIndex = 0;
      ANameIndex = static_cast<Word>(names.size());
    };
    AnsiString tokens, extra, why;
    try {
      if (!fpsheet_io::XlsFormulaTokens(AFormula, tokens, extra, why, form)) throw TNotCalculated();
    } catch (const RaisedException&) {
      throw TNotCalculated();
    }
    const TVal v = Eval(tokens, extra, names);
    return AWhole ? v : OneValue(v);
  }
  TVal OneValue(const TVal& A) {
    return A.Kind == TVal::vRef || A.Kind == TVal::vName || A.Kind == TVal::vMissing || A.Kind == TVal::vArray ? Scalar(A) : A;
  }

  TVal Eval(const AnsiString& ATokens, const AnsiString& AExtra, const std::vector<AnsiString>& ANames) {
    const auto* p = reinterpret_cast<const unsigned char*>(ATokens.data());
    const std::size_t n = ATokens.size();
    std::size_t pos = 0;
    std::vector<TVal> stack;
    auto need = [&](std::size_t ACount) {
      if (pos + ACount > n) throw TNotCalculated();
    };
    auto u16 = [&]() {
      need(2);
      const Word v = static_cast<Word>(p[pos] | (p[pos + 1] << 8));
      pos += 2;
      return v;
    };
    auto u32 = [&]() {
      const LongWord lo = u16();
      return lo | (LongWord(u16()) << 16);
    };
    auto pop = [&]() {
      if (stack.empty()) throw TNotCalculated();
      TVal v = std::move(stack.back());
      stack.pop_back();
      return v;
    };
    const std::vector<bool> arrays = FAt.Array ? std::vector<bool>(ATokens.size() + 1, true) : fpcalc_array::ArrayPlaces(ATokens, ANames);
    std::size_t extraAt = 0;  // the next array of constants' values
    while (pos < n) {
      const bool asArray = arrays[pos];
      const Byte t = p[pos++];
      if (t >= tAdd && t <= tRange) {
        TVal b = pop(), a = pop();
        if (asArray && t < tIsect && (IsArray(a) || IsArray(b)))
          stack.push_back(ArrayOf(a, b, [&](const TVal& x, const TVal& y) { return Binary(t, x, y); }));
        else
          stack.push_back(Binary(t, a, b));
        continue;
      }
      if (asArray && (t == tUminus || t == tPercent) && !stack.empty() && IsArray(stack.back())) {
        const TVal a = pop();
        stack.push_back(ArrayOf(a, TVal::Num(t == tUminus ? -1 : 0.01),
                                [&](const TVal& x, const TVal& y) { return Binary(tMul, x, y); }));
        continue;
      }
      switch (t) {
        case tUplus:
          continue;
        case tUminus:
        case tPercent: {
          const TVal a = Scalar(pop());
          Double x;
          TsErrorValue e = errOK;
          if (!ToNumber(a, x, e))
            stack.push_back(TVal::Err(e));
          else
            stack.push_back(TVal::Num(t == tUminus ? -x : x / 100));
          continue;
        }
        case tParen:
          continue;
        case tMissArg:
          stack.emplace_back().Kind = TVal::vMissing;
          continue;
        case tStr: {
          const LongWord len = u32();
          need(len);
          stack.push_back(TVal::Text(AnsiString(reinterpret_cast<const char*>(p + pos), len)));
          pos += len;
          continue;
        }
        case tErr: {
          need(1);
          const Byte code = p[pos++];
          TsErrorValue e = errArgError;
          for (const auto& entry : fpsheet_io::kErrorCodes)
            if (static_cast<Byte>(entry[0][0]) == code) e = ErrorValueFromText(entry[1]);
          stack.push_back(TVal::Err(e));
          continue;
        }
        case tBool:
          need(1);
          stack.push_back(TVal::Bool(p[pos++] != 0));
          continue;
        case tInt:
          stack.push_back(TVal::Num(u16()));
          continue;
        case tNum: {
          need(8);
          Double v;
          std::memcpy(&v, p + pos, 8);
          pos += 8;
          stack.push_back(TVal::Num(v));
          continue;
        }
        default:
          break;
      }
      if (t < 0x20 || t >= 0x80) throw TNotCalculated();
      switch (t & 0x1F) {
        case tFuncVar: {
          need(1);
          const Byte count = p[pos++];
          const Word id = u16();
          if (stack.size() < count) throw TNotCalculated();
          std::vector<TVal> args(std::make_move_iterator(stack.end() - count), std::make_move_iterator(stack.end()));
          stack.resize(stack.size() - count);
          AnsiString name;
          if (id == fpsheet_io::kNamedFunction) {
            if (args.empty() || args[0].Kind != TVal::vName) throw TNotCalculated();
            const Word index = args[0].Name;
            args.erase(args.begin());
            if (index == 0 || index > ANames.size()) {
              stack.push_back(TVal::Err(errWrongName));
              continue;
            }
            name = UpperCase(ANames[index - 1]);
          } else {
            const char* known = fpsheet_io::XlsFunctionName(id);
            if (!known) throw TNotCalculated();
            name = known;
          }
          stack.push_back(Function(name, args));
          continue;
        }
        case tName: {
          TVal v;
          v.Kind = TVal::vName;
          v.Name = u16();
          u16();
          stack.push_back(v);
          continue;
        }
        case tArray: {
          need(7);
          pos += 7;
          if (!fpcalc_refs::ArrayConstant(AExtra, extraAt, stack.emplace_back())) throw TNotCalculated();
          continue;
        }
        case tSheets: {
          const Word from = u16(), to = u16();
          TArea a;
          a.R1 = u32();
          a.R2 = u32();
          a.C1 = u16() & 0x3FFF;
          a.C2 = u16() & 0x3FFF;
          if (a.R1 > a.R2) std::swap(a.R1, a.R2);
          if (a.C1 > a.C2) std::swap(a.C1, a.C2);
          stack.push_back(fpcalc_refs::SheetsReference(FBook, from, to, a));
          continue;
        }
        case tNameX: {  // an add-in's function (EDATE)
          TVal v;
          v.Kind = TVal::vName;
          u16();
          v.Name = u16();
          u16();
          stack.push_back(v);
          continue;
        }
        case tRef:
        case tRef3d:
        case tArea:
        case tArea3d: {
          const Byte k = t & 0x1F;
          TArea a;
          a.Sheet = FAt.Sheet;
          if (k == tRef3d || k == tArea3d) {
            const Word index = u16();
            a.Sheet = index == 0xFFFF ? nullptr : FBook.GetWorksheetByIndex(index);
          }
          if (k == tRef || k == tRef3d) {
            a.R1 = a.R2 = u32();
            a.C1 = a.C2 = u16() & 0x3FFF;
          } else {
            a.R1 = u32();
            a.R2 = u32();
            a.C1 = u16() & 0x3FFF;
            a.C2 = u16() & 0x3FFF;
            if (a.R1 > a.R2) std::swap(a.R1, a.R2);
            if (a.C1 > a.C2) std::swap(a.C1, a.C2);
          }
          stack.push_back(a.Sheet ? TVal::Area(a) : TVal::Err(errIllegalRef));
          continue;
        }
        default:
          throw TNotCalculated();
      }
    }
    if (stack.size() != 1) throw TNotCalculated();
    return stack[0];
  }

  // --- Arrays (the arguments of SUMPRODUCT) ------------------------------

  static bool IsArray(const TVal& AValue) {
    return AValue.Kind == TVal::vArray ||
           (AValue.Kind == TVal::vRef && (AValue.IsUnion() || AValue.Ref.Rows() > 1 || AValue.Ref.Cols() > 1));
  }
  // A value as an array: a range's cells (those below the worksheet's last
  // row as one empty row), a single value as an array of one; false for a
  // union.
  bool MatrixOf(const TVal& AValue, TMatrix& AOut) {
    if (AValue.Kind == TVal::vArray) {
      AOut = *AValue.Array;
      return true;
    }
    if (AValue.Kind != TVal::vRef || !AValue.Ref.Sheet) {
      AOut.Head = {Scalar(AValue)};
      AOut.Tail = AOut.Head;
      return true;
    }
    if (AValue.IsUnion()) {  // (a column of its areas' values, in SUMPRODUCT's arguments)
      if (AValue.Sheets) return false;
      AOut = *fpcalc_refs::MembersOfUnion(AValue, [this](const TVal& a) { return Scalar(a); }).Array;
      return true;
    }
    const TArea& a = AValue.Ref;
    const LongWord last = a.Sheet->GetLastRowIndex();
    AOut.Rows = a.Rows();
    AOut.Cols = a.Cols();
    AOut.HeadRows = last < a.R1 ? 0 : std::min(AOut.Rows, last - a.R1 + 1);
    if (Double(AOut.HeadRows) * AOut.Cols > kMaxArray) throw TNotCalculated();
    AOut.Head.clear();
    AOut.Head.reserve(std::size_t(AOut.HeadRows) * AOut.Cols);
    for (LongWord r = 0; r < AOut.HeadRows; ++r)
      for (LongWord c = 0; c < AOut.Cols; ++c) AOut.Head.push_back(CellVal(a.Sheet, a.R1 + r, a.C1 + c));
    AOut.Tail.assign(AOut.Cols, TVal());
    return true;
  }
  // An operator taken place by place over two arrays.
  template <class F>
  TVal ArrayOf(const TVal& ALeft, const TVal& ARight, F AOp) {
    TMatrix a, b;
    if (!MatrixOf(ALeft, a) || !MatrixOf(ARight, b)) return TVal::Err(errWrongType);
    auto out = std::make_shared<TMatrix>();
    fpcalc_array::BinarySize(a, b, *out);
    if (Double(out->HeadRows) * out->Cols > kMaxArray) throw TNotCalculated();
    out->Head.reserve(std::size_t(out->HeadRows) * out->Cols);
    for (LongWord r = 0; r < out->HeadRows; ++r)
      for (LongWord c = 0; c < out->Cols; ++c) out->Head.push_back(AOp(a.At(r, c), b.At(r, c)));
    for (LongWord c = 0; c < out->Cols; ++c) out->Tail.push_back(AOp(a.At(out->HeadRows, c), b.At(out->HeadRows, c)));
    TVal v;
    v.Kind = TVal::vArray;
    v.Array = std::move(out);
    return v;
  }

  TVal Binary(Byte AOp, const TVal& ALeft, const TVal& ARight) {
    if (AOp == tIsect) {
      if (ALeft.Kind != TVal::vRef || ARight.Kind != TVal::vRef || ALeft.IsUnion() || ARight.IsUnion())
        return TVal::Err(errWrongType);
      const TArea &x = ALeft.Ref, &y = ARight.Ref;
      TArea r{x.Sheet, std::max(x.R1, y.R1), std::max(x.C1, y.C1), std::min(x.R2, y.R2), std::min(x.C2, y.C2)};
      if (x.Sheet != y.Sheet || r.R1 > r.R2 || r.C1 > r.C2) return TVal::Err(errEmptyIntersection);
      return TVal::Area(r);
    }
    if (AOp == tUnion) {
      if (ALeft.IsErr()) return ALeft;
      if (ARight.IsErr()) return ARight;
      if (ALeft.Kind != TVal::vRef || ARight.Kind != TVal::vRef) return TVal::Err(errWrongType);
      TVal u = ALeft;
      const std::vector<TArea> more = ARight.Areas();
      u.More.insert(u.More.end(), more.begin(), more.end());
      return u;
    }
    if (AOp == tRange) {
      // The smallest range holding both sides' cells (A1:A2:D1 is A1:D2).
      if (ALeft.IsErr()) return ALeft;
      if (ARight.IsErr()) return ARight;
      if (ALeft.Kind != TVal::vRef || ARight.Kind != TVal::vRef) return TVal::Err(errWrongType);
      TArea r = ALeft.Ref;
      for (const TVal* side : {&ALeft, &ARight})
        for (const TArea& x : side->Areas()) {
          if (x.Sheet != r.Sheet) return TVal::Err(errWrongType);
          r = TArea{r.Sheet, std::min(r.R1, x.R1), std::min(r.C1, x.C1), std::max(r.R2, x.R2), std::max(r.C2, x.C2)};
        }
      return TVal::Area(r);
    }
    const TVal a = Scalar(ALeft), b = Scalar(ARight);
    if (a.IsErr()) return a;
    if (b.IsErr()) return b;
    if (AOp == tConcat) return TVal::Text(ToText(a) + ToText(b));
    if (AOp >= tLT && AOp <= tNE) {
      const int c = Compare(a, b);
      switch (AOp) {
        case tLT:
          return TVal::Bool(c < 0);
        case tLE:
          return TVal::Bool(c <= 0);
        case tEQ:
          return TVal::Bool(c == 0);
        case tGE:
          return TVal::Bool(c >= 0);
        case tGT:
          return TVal::Bool(c > 0);
        default:
          return TVal::Bool(c != 0);
      }
    }
    Double x, y;
    TsErrorValue e = errOK;
    if (!ToNumber(a, x, e) || !ToNumber(b, y, e)) return TVal::Err(e);
    Double r = 0;
    bool date = false;
    switch (AOp) {
      case tAdd:
        r = x + y;
        date = a.Date != b.Date;
        break;
      case tSub: {
        r = x - y;
        // A date less a date (a text of one too) is a count of days.
        bool textDate = false;
        Double ignored;
        if (b.Kind == TVal::vText) TextNumber(b.S, ignored, &textDate);
        date = a.Date && !b.Date && !textDate;
        break;
      }
      case tMul:
        r = x * y;
        break;
      case tDiv:
        if (y == 0) return TVal::Err(errDivideByZero);
        r = x / y;
        break;
      case tPower:
        if (x == 0 && y == 0) return TVal::Err(errOverflow);
        if (x == 0 && y < 0) return TVal::Err(errDivideByZero);
        r = std::pow(x, y);
        break;
      default:
        throw TNotCalculated();
    }
    return Number(r, date);
  }

  static TVal Number(Double AValue, bool ADate = false) { return fpcalc_array::FiniteNum(AValue, ADate); }

  // --- Functions ------------------------------------------------------------

  // The numbers of the arguments as SUM takes them: numbers, Booleans and
  // numeric texts given directly, the numbers of the cells referred to.
  // ACounting (COUNT): texts and errors are passed over.
  using TNumbers = fpcalc_array::TListNumbers;
  // AReadTexts: a text or boolean given as it is is read as a number (or
  // is the error), as NETWORKDAYS reads its holidays.
  TsErrorValue Numbers(const std::vector<TVal>& AArgs, TNumbers& AOut, bool ACounting, bool AReadTexts = false) {
    TsErrorValue error = errOK;
    for (const TVal& arg : AArgs) {
      if (arg.Kind == TVal::vArray) {
        // The numbers of an array (SUM(MMULT(...)), LARGE(A1:A9*2;2)).
        for (const TVal& v : arg.Array->Head)
          if (v.Kind == TVal::vNumber)
            AOut.Add(v.N);
          else if (v.IsErr() && !ACounting)
            return v.E;
        continue;
      }
      if (arg.Kind == TVal::vRef) {
        for (const TArea& area : arg.Areas()) {
          EachCell(area, [&](const TVal& v, LongWord, LongWord) {
            if (v.Kind == TVal::vNumber)
              AOut.Add(v.N);
            else if (v.IsErr() && !ACounting)
              error = v.E;
            return error == errOK;
          });
          if (error != errOK) return error;
        }
        continue;
      }
      if (arg.Kind == TVal::vArray && arg.Constant) {  // as cells
        for (const TVal& v : arg.Array->Head)
          if (v.Kind == TVal::vNumber)
            AOut.Add(v.N);
          else if (v.IsErr() && !ACounting)
            return v.E;
        continue;
      }
      // A text or a boolean given as it is (not in a cell) is passed
      // over as it is in a cell, as Gnumeric does; an error is the result.
      const TVal v = Scalar(arg);
      Double x;
      TsErrorValue e = errOK;
      if (v.Kind == TVal::vNumber)
        AOut.Add(v.N);
      else if (v.IsErr() && !ACounting)
        return v.E;
      else if (AReadTexts && v.Kind != TVal::vMissing) {
        if (!ToNumber(v, x, e)) return e;
        AOut.Add(x);
      }
    }
    return errOK;
  }

  // SUMIF (0), COUNTIF (1), AVERAGEIF (2).
  TVal IfAggregate(int AKind, const std::vector<TVal>& AArgs) {
    if (AArgs.size() < 2 || AArgs.size() > (AKind == 1 ? 2u : 3u)) return TVal::Err(errWrongType);
    if (TMatrix a, t; AArgs[0].Kind == TVal::vArray && MatrixOf(AArgs[0], a)) {  // an array's values
      const TVal critValue = Scalar(AArgs[1]);
      const bool target = AArgs.size() == 3 && AArgs[2].Kind != TVal::vMissing;
      if (critValue.IsErr()) return critValue;
      // (Values to add up of another size are #VALUE!, as Gnumeric takes them.)
      if (target && (!MatrixOf(AArgs[2], t) || t.Rows != a.Rows || t.Cols != a.Cols)) return TVal::Err(errWrongType);
      return fpcalc_refs::IfAggregateOfArray(AKind, a, Criterion(critValue), target ? &t : nullptr);
    }
    if (AArgs[0].Kind != TVal::vRef) return TVal::Err(errWrongType);
    const TArea& range = AArgs[0].Ref;
    const TVal critValue = Scalar(AArgs[1]);
    if (critValue.IsErr()) return critValue;
    const TCriterion crit = Criterion(critValue);
    TArea target = range;
    if (AArgs.size() == 3 && AArgs[2].Kind != TVal::vMissing) {
      // (A union to add up is #VALUE!; one to test matches no cell, as Gnumeric takes them.)
      if (AArgs[2].Kind != TVal::vRef || AArgs[2].IsUnion()) return TVal::Err(errWrongType);
      // The cells to add up: as many as the range, from the given one's corner.
      target = AArgs[2].Ref;
      target.R2 = std::min<LongWord>(target.R1 + range.Rows() - 1, MaxSheetRow);
      target.C2 = std::min<LongWord>(target.C1 + range.Cols() - 1, MaxSheetCol);
    }
    Double sum = 0, scaled = 0;  // (scaled: by 2^-64, where the sum overflows)
    Double count = 0, held = 0;
    if (AArgs[0].IsUnion()) return AKind == 2 ? TVal::Err(errDivideByZero) : TVal::Num(0);
    EachCell(range, [&](const TVal& v, LongWord r, LongWord c) {
      ++held;
      if (!Matches(crit, v)) return true;
      if (AKind == 1) {
        ++count;
        return true;
      }
      const TVal t = CellVal(target.Sheet, target.R1 + (r - range.R1), target.C1 + (c - range.C1));
      if (t.Kind == TVal::vNumber) {
        sum += t.N;
        scaled += std::ldexp(t.N, -64);
        ++count;
      }
      return true;
    });
    if (AKind == 1) {
      // The cells the worksheet does not hold are empty.
      if (Matches(crit, TVal())) count += Double(range.Rows()) * Double(range.Cols()) - held;
      return TVal::Num(count);
    }
    if (AKind == 0) return Number(sum);
    if (count && !std::isfinite(sum)) return Number(std::ldexp(scaled / count, 64));
    return count == 0 ? TVal::Err(errDivideByZero) : Number(sum / count);
  }

  // SUMIFS (0), COUNTIFS (1), AVERAGEIFS (2), MAXIFS (3), MINIFS (4): the
  // cells where every range meets its criterion; the ranges are all of one
  // size.
  TVal IfsAggregate(int AKind, const std::vector<TVal>& AArgs) {
    const std::size_t first = AKind == 1 ? 0 : 1;
    if (AArgs.size() < first + 2 || (AArgs.size() - first) % 2) throw TNotCalculated();
    auto scalar = [&](const TVal& A) { return Scalar(A); };  // (COUNTIFS of arrays of constants)
    if (TVal v; const int done = AKind == 1 ? fpcalc_refs::CountIfsOfArrays(AArgs, scalar, v) : 0)
      return done > 0 ? v : throw TNotCalculated();
    std::vector<std::pair<TArea, TCriterion>> tests;
    for (std::size_t i = first; i < AArgs.size(); i += 2) {
      if (AArgs[i].Kind != TVal::vRef) return TVal::Err(errWrongType);
      const TVal critValue = Scalar(AArgs[i + 1]);
      if (critValue.IsErr()) return critValue;
      tests.emplace_back(AArgs[i].Ref, Criterion(critValue));
    }
    const TArea& shape = AKind == 1 ? tests[0].first : AArgs[0].Ref;
    if (AKind != 1 && (AArgs[0].Kind != TVal::vRef || AArgs[0].IsUnion())) return TVal::Err(errWrongType);
    // A union to test meets no cell, as Gnumeric takes it.
    for (std::size_t i = first; i < AArgs.size(); i += 2)
      if (AArgs[i].IsUnion()) return AKind <= 1 ? TVal::Num(0) : TVal::Err(errDivideByZero);
    for (const auto& test : tests)
      if (test.first.Rows() != shape.Rows() || test.first.Cols() != shape.Cols()) return TVal::Err(errWrongType);
    auto meets = [&](LongWord ARow, LongWord ACol) {
      for (const auto& [area, crit] : tests)
        if (!Matches(crit, CellVal(area.Sheet, area.R1 + ARow, area.C1 + ACol))) return false;
      return true;
    };
    Double sum = 0, scaled = 0, count = 0, most = 0;
    if (AKind != 1) {
      // Only numbers are added up: the cells the range to add holds.
      EachCell(shape, [&](const TVal& v, LongWord r, LongWord c) {
        if (v.Kind == TVal::vNumber && meets(r - shape.R1, c - shape.C1)) {
          sum += v.N;
          scaled += std::ldexp(v.N, -64);
          most = count == 0 ? v.N : AKind == 3 ? std::max(most, v.N) : std::min(most, v.N);
          ++count;
        }
        return true;
      });
      if (AKind == 0) return Number(sum);
      // MAXIFS, MINIFS: none met is #DIV/0!, as Gnumeric gives it.
      if (AKind >= 3) return count == 0 ? TVal::Err(errDivideByZero) : TVal::Num(most);
      if (count && !std::isfinite(sum)) return Number(std::ldexp(scaled / count, 64));
      return count == 0 ? TVal::Err(errDivideByZero) : Number(sum / count);
    }
    // The places some range holds a cell at, then the others, all empty.
    std::set<std::pair<LongWord, LongWord>> held;
    for (const auto& test : tests)
      EachCell(test.first, [&](const TVal&, LongWord r, LongWord c) {
        held.emplace(r - test.first.R1, c - test.first.C1);
        return true;
      });
    for (const auto& [r, c] : held)
      if (meets(r, c)) ++count;
    bool emptyMeets = true;
    for (const auto& test : tests) emptyMeets = emptyMeets && Matches(test.second, TVal());
    if (emptyMeets) count += Double(shape.Rows()) * Double(shape.Cols()) - Double(held.size());
    return TVal::Num(count);
  }

  // SUMPRODUCT: arrays of one size multiplied cell by cell and added up;
  // what is not a number counts 0, an error is the result.
  TVal SumProduct(const std::vector<TVal>& AArgs) {
    if (AArgs.empty()) throw TNotCalculated();
    if (std::any_of(AArgs.begin(), AArgs.end(), [](const TVal& v) { return v.Kind == TVal::vArray; })) {
      std::vector<TMatrix> arrays(AArgs.size());
      for (std::size_t i = 0; i < AArgs.size(); ++i)
        if (!MatrixOf(AArgs[i], arrays[i]) || arrays[i].Rows != arrays[0].Rows || arrays[i].Cols != arrays[0].Cols)
          return TVal::Err(errWrongType);
      return fpcalc_array::SumProductOf(arrays);
    }
    std::vector<TVal> args;
    for (const TVal& arg : AArgs) {
      if (arg.Kind == TVal::vRef) {
        if (arg.Ref.Rows() != AArgs[0].Ref.Rows() || arg.Ref.Cols() != AArgs[0].Ref.Cols() ||
            AArgs[0].Kind != TVal::vRef)
          return TVal::Err(errWrongType);
        TsErrorValue error = errOK;
        EachCell(arg.Ref, [&](const TVal& v, LongWord, LongWord) {
          if (v.IsErr()) error = v.E;
          return error == errOK;
        });
        if (error != errOK) return TVal::Err(error);
        args.push_back(arg);
        continue;
      }
      // A single value: an array of one.
      const TVal v = Scalar(arg);
      if (v.IsErr()) return v;
      if (AArgs[0].Kind == TVal::vRef && (AArgs[0].Ref.Rows() != 1 || AArgs[0].Ref.Cols() != 1))
        return TVal::Err(errWrongType);
      args.push_back(v);
    }
    auto at = [&](const TVal& AArg, LongWord ARow, LongWord ACol) {
      if (AArg.Kind != TVal::vRef) {
        // A text or a boolean given as it is counts 0, as Gnumeric takes it.
        return AArg.Kind == TVal::vNumber ? AArg.N : 0.0;
      }
      const TVal v = CellVal(AArg.Ref.Sheet, AArg.Ref.R1 + ARow, AArg.Ref.C1 + ACol);
      return v.Kind == TVal::vNumber ? v.N : 0.0;
    };
    if (args[0].Kind != TVal::vRef) {
      Double product = 1;
      for (const TVal& arg : args) product *= at(arg, 0, 0);
      return Number(product);
    }
    // A product is 0 where the first array holds no number.
    const TArea& a = args[0].Ref;
    Double sum = 0;
    EachCell(a, [&](const TVal& v, LongWord r, LongWord c) {
      if (v.Kind != TVal::vNumber) return true;
      Double product = v.N;
      for (std::size_t i = 1; i < args.size() && product != 0; ++i) product *= at(args[i], r - a.R1, c - a.C1);
      sum += product;
      return true;
    });
    return Number(sum);
  }

  // The rows and columns of an area up to the worksheet's last cell (a
  // lookup in "A:B" looks at the rows that hold something).
  LongWord HeldRows(const TArea& AArea) { return fpcalc_array::HeldRowsOf(AArea); }
  LongWord HeldCols(const TArea& AArea) {
    auto found = FLastCols.find(AArea.Sheet);
    if (found == FLastCols.end()) {
      LongWord lastCol = 0;
      for (const auto& entry : AArea.Sheet->Cells()) lastCol = std::max(lastCol, entry.second.Col);
      found = FLastCols.emplace(AArea.Sheet, lastCol).first;
    }
    const LongWord last = found->second;
    return last < AArea.C1 ? 0 : std::min(AArea.C2, last) - AArea.C1 + 1;
  }

  // Whether two values are equal as an exact lookup takes them.
  static bool LookupEqual(const TVal& AWant, const TVal& AValue) { return fpcalc_array::LookupEqual(AWant, AValue); }
  // The 0-based place of a value among ACount values (AAt(i)); AMode 0
  // exact, 1 the greatest not above it (ascending), -1 the least not below
  // it (descending); -1 when none.
  template <class F>
  Int64 Lookup(const TVal& AWant, LongWord ACount, int AMode, F AAt) {
    Int64 found = -1;
    for (LongWord i = 0; i < ACount; ++i) {
      const TVal v = AAt(i);
      if (AMode == 0) {
        if (LookupEqual(AWant, v)) return i;
        continue;
      }
      const bool sameKind = (v.Kind == TVal::vNumber && AWant.Kind == TVal::vNumber) ||
                            (v.Kind == TVal::vText && AWant.Kind == TVal::vText) ||
                            (v.Kind == TVal::vBool && AWant.Kind == TVal::vBool);
      if (!sameKind) continue;
      const int c = Compare(v, AWant);
      if (AMode > 0) {
        if (c > 0) break;
        found = i;
      } else {
        if (c < 0) break;
        found = i;
      }
    }
    return found;
  }

  // --- References made by formulas, ranks, working days, subtotals --------

  // A reference a text spells, from the formula's cell (fpcalc_refs.h).
  bool RefOfText(const AnsiString& AText, bool AA1, TArea& AArea) {
    return fpcalc_refs::RefOfText(AText, AA1, FAt.Sheet, FAt.Row, FAt.Col,
                                  [this](const AnsiString& AName) { return SheetNamed(AName); }, AArea);
  }

  // Whether a cell's formula is a subtotal (which SUBTOTAL passes over).
  static bool IsSubtotal(const TCell* ACell) { return fpcalc_array::IsSubtotalCell(ACell); }

  // The functions of references made by formulas, ranks, working days and
  // subtotals; false for another name.
  bool MoreFunction(const std::string& AName, const std::vector<TVal>& AArgs, TVal& AResult) {
    const std::size_t argc = AArgs.size();
    auto arity = [&](std::size_t AMin, std::size_t AMax) {
      if (argc < AMin || argc > AMax) throw TNotCalculated();
    };
    TsErrorValue err = errOK;
    auto given = [&](std::size_t i) { return i < argc && AArgs[i].Kind != TVal::vMissing; };
    auto number = [&](std::size_t i, Double& AOut) { return ToNumber(Scalar(AArgs[i]), AOut, err); };
    if (AName == "OFFSET") {
      arity(3, 5);
      if (AArgs[0].Kind != TVal::vRef || AArgs[0].IsUnion()) {
        AResult = AArgs[0].IsErr() ? AArgs[0] : TVal::Err(errWrongType);
        return true;
      }
      const TArea& a = AArgs[0].Ref;
      Double rows, cols, height = a.Rows(), width = a.Cols();
      if (!number(1, rows) || !number(2, cols) || (given(3) && !number(3, height)) || (given(4) && !number(4, width))) {
        AResult = TVal::Err(err);
        return true;
      }
      const Double r1 = Double(a.R1) + std::trunc(rows), c1 = Double(a.C1) + std::trunc(cols);
      height = std::trunc(height);
      width = std::trunc(width);
      if (height < 1 || width < 1) {
        AResult = TVal::Err(errWrongType);
        return true;
      }
      if (r1 < 0 || c1 < 0 || r1 + height - 1 > MaxSheetRow || c1 + width - 1 > MaxSheetCol) {
        AResult = TVal::Err(errIllegalRef);
        return true;
      }
      AResult = TVal::Area({a.Sheet, LongWord(r1), LongWord(c1), LongWord(r1 + height - 1), LongWord(c1 + width - 1)});
      return true;
    }
    if (AName == "ROW" || AName == "COLUMN") {
      arity(0, 1);
      // The formula's own cell, or a reference's first.
      const bool row = AName == "ROW";
      FAt.Placed |= FAt.Array;
      if (AArgs.empty())
        AResult = TVal::Num(Double((row ? FAt.Row : FAt.Col) + 1));
      else if (LongWord r = FAt.ArrayRow, c = FAt.ArrayCol; AArgs[0].Kind == TVal::vRef && FAt.Array)  // (an array's: each)
        AResult = fpcalc_arrayformulas::ElementPlace(row ? AArgs[0].Ref.Rows() : 1, row ? 1 : AArgs[0].Ref.Cols(), r, c)
                      ? TVal::Num(Double((row ? AArgs[0].Ref.R1 + r : AArgs[0].Ref.C1 + c) + 1))
                      : TVal::Err(errArgError);
      else if (AArgs[0].Kind == TVal::vRef)  // (of several rows or columns: their numbers, an array)
        AResult = fpcalc_refs::RowsOrColumnsOf(AArgs[0].Ref, row);
      else
        AResult = AArgs[0].IsErr() ? AArgs[0] : TVal::Err(errWrongType);
      return true;
    }
    if (AName == "ROWS" || AName == "COLUMNS") {
      arity(1, 1);
      // A single value is an array of one; an array of constants or a
      // function's array has its size.
      if (AArgs[0].Kind == TVal::vArray)
        AResult = TVal::Num(Double(AName == "ROWS" ? AArgs[0].Array->Rows : AArgs[0].Array->Cols));
      else if (AArgs[0].Kind != TVal::vRef || (AArgs[0].IsUnion() && !AArgs[0].Sheets))
        AResult = AArgs[0].IsErr() ? AArgs[0] : AArgs[0].IsUnion() ? TVal::Err(errWrongType) : TVal::Num(1);
      else
        AResult = TVal::Num(Double(AName == "ROWS" ? AArgs[0].Ref.Rows() : AArgs[0].Ref.Cols()));
      return true;
    }
    if (AName == "INDIRECT") {
      arity(1, 2);
      const TVal v = Scalar(AArgs[0]);
      bool a1 = true;
      if (v.IsErr()) {
        AResult = v;
        return true;
      }
      if (given(1) && !ToBool(Scalar(AArgs[1]), a1, err)) {
        AResult = TVal::Err(err);
        return true;
      }
      TArea a;
      AResult = RefOfText(ToText(v), a1, a) ? TVal::Area(a) : TVal::Err(errIllegalRef);
      return true;
    }
    if (AName == "RANK" || AName == "RANK.EQ" || AName == "RANK.AVG") {
      arity(2, 3);
      Double x, order = 0;
      if (!number(0, x) || (given(2) && !number(2, order))) {
        AResult = TVal::Err(err);
        return true;
      }
      if (AArgs[1].Kind != TVal::vRef && AArgs[1].Kind != TVal::vArray) {
        AResult = TVal::Err(errWrongType);
        return true;
      }
      TNumbers nums;
      std::vector<Double> all;
      nums.All = &all;
      const TsErrorValue e = Numbers({AArgs[1]}, nums, false);
      if (e != errOK) {
        AResult = TVal::Err(e);
        return true;
      }
      Double before = 0, ties = 0;
      for (Double y : all) {
        if (y == x)
          ++ties;
        else if (order == 0 ? y > x : y < x)
          ++before;
      }
      AResult = TVal::Num(AName == "RANK.AVG" && ties > 1 ? before + (ties + 1) / 2 : before + 1);
      return true;
    }
    if (AName == "NETWORKDAYS") {
      arity(2, 3);
      Double a, b;
      Int64 from, to;
      if (!number(0, a) || !number(1, b)) {
        AResult = TVal::Err(err);
        return true;
      }
      if (a < 1 || b < 1 || !DayOfSerial(a, from) || !DayOfSerial(b, to)) {
        AResult = TVal::Err(errOverflow);
        return true;
      }
      if (from > to) std::swap(from, to);
      auto weekday = [](Int64 ADay) { return ((ADay + 2) % 7 + 7) % 7 < 5; };  // Monday to Friday
      // Whole weeks of five working days, then the days left.
      Int64 count = (to - from + 1) / 7 * 5;
      for (Int64 d = from + (to - from + 1) / 7 * 7; d <= to; ++d) count += weekday(d);
      if (given(2)) {
        std::set<Int64> holidays;
        TNumbers nums;
        std::vector<Double> all;
        nums.All = &all;
        const TsErrorValue e = Numbers({AArgs[2]}, nums, false, true);
        if (e != errOK) {
          AResult = TVal::Err(e);
          return true;
        }
        for (Double h : all) {
          Int64 day;
          if (!DayOfSerial(h, day)) {
            AResult = TVal::Err(errOverflow);
            return true;
          }
          if (day >= from && day <= to && weekday(day)) holidays.insert(day);
        }
        count -= Int64(holidays.size());
      }
      AResult = TVal::Num(Double(count));
      return true;
    }
    if (AName == "SUBTOTAL") {
      if (argc < 2) throw TNotCalculated();
      Double kind;
      if (!number(0, kind)) {
        AResult = TVal::Err(err);
        return true;
      }
      kind = std::trunc(kind);
      // 101 to 111: the same, without the hidden rows.
      const bool visibleOnly = kind > 100;
      if (!((kind >= 1 && kind <= 11) || (kind >= 101 && kind <= 111))) {
        AResult = TVal::Err(errOverflow);
        return true;
      }
      const int f = int(visibleOnly ? kind - 100 : kind);
      std::vector<Double> all;
      Double filled = 0;
      for (std::size_t i = 1; i < argc && err == errOK; ++i) {
        if (AArgs[i].Kind == TVal::vArray && AArgs[i].Constant) {  // an array's values as cells
          for (const TVal& v : AArgs[i].Array->Head) {
            filled += v.Kind != TVal::vEmpty;
            if (v.Kind == TVal::vNumber) all.push_back(v.N);
            if (v.IsErr() && f != 2 && f != 3) err = v.E;
          }
          continue;
        }
        if (AArgs[i].Kind != TVal::vRef) {
          // A value given itself counts as SUM takes it.
          const TVal v = Scalar(AArgs[i]);
          Double x;
          if (v.Kind == TVal::vMissing) continue;
          if (!ToNumber(v, x, err)) break;
          all.push_back(x);
          ++filled;
          continue;
        }
        for (const TArea& area : AArgs[i].Areas()) {
          const auto& hidden = area.Sheet->HiddenRows();
          EachCell(area, [&](const TVal& v, LongWord r, LongWord c) {
            if ((visibleOnly && hidden.count(r)) || IsSubtotal(area.Sheet->FindCell(r, c))) return true;
            if (v.Kind != TVal::vEmpty) ++filled;
            if (v.Kind == TVal::vNumber)
              all.push_back(v.N);
            else if (v.IsErr() && f != 2 && f != 3)
              err = v.E;
            return err == errOK;
          });
        }
      }
      if (err != errOK) {
        AResult = TVal::Err(err);
        return true;
      }
      const Double n = Double(all.size());
      Double sum = 0, product = 1;
      for (Double x : all) {
        sum += x;
        product *= x;
      }
      // (Squares by a power of two, the mean by 2^-64 past the Double's limit.)
      Double scale = 1, scaled = 0;
      const Double q = n ? fpcalc_stat::ScaledSquares(all, scale) : 0;
      for (Double x : all) scaled += std::ldexp(x, -64);
      auto squares = [&]() { return q * scale * scale; };
      switch (f) {
        case 1:
          AResult = n ? Number(std::isfinite(sum) ? sum / n : std::ldexp(scaled / n, 64)) : TVal::Err(errDivideByZero);
          break;
        case 2:
          AResult = TVal::Num(n);
          break;
        case 3:
          AResult = TVal::Num(filled);
          break;
        case 4:
          AResult = TVal::Num(n ? *std::max_element(all.begin(), all.end()) : 0);
          break;
        case 5:
          AResult = TVal::Num(n ? *std::min_element(all.begin(), all.end()) : 0);
          break;
        case 6:
          AResult = Number(product);
          break;
        case 7:
          AResult = n > 1 ? Number(scale * std::sqrt(q / (n - 1))) : TVal::Err(errDivideByZero);
          break;
        case 8:
          AResult = n > 0 ? Number(scale * std::sqrt(q / n)) : TVal::Err(errDivideByZero);
          break;
        case 9:
          AResult = Number(sum);
          break;
        case 10:
          AResult = n > 1 ? Number(squares() / (n - 1)) : TVal::Err(errDivideByZero);
          break;
        default:
          AResult = n > 0 ? Number(squares() / n) : TVal::Err(errDivideByZero);
          break;
      }
      return true;
    }
    if (AName == "REPLACE") {
      arity(4, 4);
      Double start, count;
      const TVal s = Scalar(AArgs[0]), with = Scalar(AArgs[3]);
      if (s.IsErr() || with.IsErr()) {
        AResult = s.IsErr() ? s : with;
        return true;
      }
      if (!number(1, start) || !number(2, count)) {
        AResult = TVal::Err(err);
        return true;
      }
      start = std::trunc(start);
      count = std::trunc(count);
      if (start < 1 || count < 0) {
        AResult = TVal::Err(errWrongType);
        return true;
      }
      // Counted in characters.
      const AnsiString text = ToText(s);
      const std::vector<std::size_t> at = CharStarts(text);
      const Double chars = Double(at.size() - 1);
      const std::size_t from = std::size_t(std::min(start - 1, chars)),
                        to = std::size_t(std::min(start - 1 + count, chars));
      const AnsiString out = text.substr(0, at[from]) + ToText(with) + text.substr(at[to]);
      AResult = CharCount(out) > kMaxText ? TVal::Err(errWrongType) : TVal::Text(out);
      return true;
    }
    return false;
  }

  TVal Function(const AnsiString& AName, std::vector<TVal>& AArgs) {
    std::size_t argc = AArgs.size();
    auto arity = [&](std::size_t AMin, std::size_t AMax) {
      if (argc < AMin || argc > AMax) throw TNotCalculated();
    };
    // The arguments as scalars, numbers, texts.
    auto scalar = [&](std::size_t i) { return i < argc ? Scalar(AArgs[i]) : TVal(); };
    TsErrorValue err = errOK;
    auto number = [&](std::size_t i, Double& AOut) {
      const TVal v = scalar(i);
      return ToNumber(v, AOut, err);
    };
    auto text = [&](std::size_t i, AnsiString& AOut) {
      const TVal v = scalar(i);
      if (v.IsErr()) {
        err = v.E;
        return false;
      }
      AOut = ToText(v);
      return true;
    };
    // The later functions under the names the files give them
    // ("_xlfn.CONCAT", "COM.MICROSOFT.TEXTJOIN").
    std::string name = UpperCase(fpsheet_io::FunctionWithoutPrefix(AName));
    if (name == "STDEV.S") name = "STDEV";
    if (name == "STDEV.P") name = "STDEVP";
    if (name == "VAR.S") name = "VAR";
    if (name == "VAR.P") name = "VARP";
    // A union of ranges: so many arguments, or a column of its areas' values.
    fpcalc_refs::TakeUnions(name, AArgs, [this](const TVal& a) { return Scalar(a); });
    argc = AArgs.size();
    // An array of constants: the functions that take ranges read its values,
    // a few refuse it, and the others take its first value (fpcalc_refs.h);
    // those of the other files get it as given (a list its values, a single
    // value its first, as Gnumeric takes them).  A reference over several
    // worksheets is taken only by the functions over lists.
    const fpcalc_refs::TArrayUse arrays = fpcalc_refs::ArrayUse(name);
    bool firsts = false;
    std::vector<TVal> given;  // (the functions of the other files take the arrays as given)
    for (TVal& arg : AArgs) {
      if (arg.Kind == TVal::vArray && arg.Constant && arrays != fpcalc_refs::TArrayUse::Taken) {
        if (arrays == fpcalc_refs::TArrayUse::Refused) throw TNotCalculated();
        if (arrays == fpcalc_refs::TArrayUse::Error) return TVal::Err(fpcalc_refs::ArrayError(name));
        if (!firsts) given = AArgs;
        arg = Scalar(arg);
        firsts = true;
      }
      if (TsErrorValue e = errOK;
          arg.IsUnion() && arg.Sheets && fpcalc_refs::UnionUse(name, arg, e) == TUnionUse::Refused)
        return TVal::Err(e);
    }
    if (TVal v; fpcalc_fin::Function(*this, name, firsts ? given : AArgs, v)) return v;
    // A union of references is taken by the functions over lists of values
    // (fpcalc_refs.h).
    for (const TVal& arg : AArgs)
      if (TsErrorValue e = errOK; arg.IsUnion() && fpcalc_refs::UnionUse(name, arg, e) == TUnionUse::Refused)
        return TVal::Err(e);
    if (TVal v; MoreFunction(name, AArgs, v)) return v;
    // The distributions, tests, regressions and matrices.
    struct THost final : fpcalc_stat::TStatHost {
      explicit THost(TCalculator& ACalc) : Calc(ACalc) {}
      TVal Scalar(const TVal& AValue) override { return Calc.Scalar(AValue); }
      bool Matrix(const TVal& AValue, TMatrix& AOut) override { return Calc.MatrixOf(AValue, AOut); }
      TCalculator& Calc;
    } host(*this);
    if (TVal v;
        fpcalc_stat::StatFunction(name, firsts ? given : AArgs, host, v) != fpcalc_stat::TStatOutcome::NotStatistical) {
      if (v.Kind == TVal::vEmpty) throw TNotCalculated();
      return v;
    }

    if (const fpcalc_more::TNumberFunction* f = fpcalc_more::NumberFunction(name)) {
      arity(std::size_t(f->MinArgs), std::size_t(f->MaxArgs));
      Double x, y = f->Second;
      if (!number(0, x) || (argc > 1 && AArgs[1].Kind != TVal::vMissing && !number(1, y))) return TVal::Err(err);
      return fpcalc_more::CalcNumber(name, x, y);
    }
    if (TVal v;
        fpcalc_more::IsValueFunction(name) && (arity(1, 1), fpcalc_more::ValueFunction(name, AArgs[0], scalar(0), v)))
      return v;
    if (name == "DAYS360") {
      arity(2, 3);
      Double from, to;
      bool european = false;
      if (!number(0, from) || !number(1, to) || (argc > 2 && !ToBool(scalar(2), european, err))) return TVal::Err(err);
      return fpcalc_more::Days360(from, to, european);
    }
    if (bool takesK; fpcalc_more::IsListFunction(name, takesK)) {
      if (argc < (takesK ? 2u : 1u) || (takesK && argc > 2)) throw TNotCalculated();
      TNumbers nums;
      std::vector<Double> all;
      nums.All = &all;
      Double k = 0;
      if (takesK && !number(1, k)) return TVal::Err(err);
      const TsErrorValue e = Numbers(takesK ? std::vector<TVal>{AArgs[0]} : AArgs, nums, false);
      if (e != errOK) return TVal::Err(e);
      return fpcalc_more::CalcList(name, std::move(all), k);
    }
    if (name == "AVERAGEA" || name == "MAXA" || name == "MINA") {
      // Texts count 0 and booleans 1 or 0, in cells and given as they are.
      if (argc == 0) throw TNotCalculated();
      Double sum = 0, scaled = 0, count = 0, most = 0;
      auto add = [&](const TVal& v) {
        if (v.IsErr()) err = v.E;
        if (v.IsErr() || v.Kind == TVal::vEmpty || v.Kind == TVal::vMissing) return err == errOK;
        const Double x = v.Kind == TVal::vText ? 0 : v.N;
        most = count == 0 ? x : name == "MAXA" ? std::max(most, x) : std::min(most, x);
        sum += x;
        scaled += std::ldexp(x, -64);
        ++count;
        return true;
      };
      for (const TVal& arg : AArgs) {
        if (arg.Kind == TVal::vRef)
          for (const TArea& area : arg.Areas()) EachCell(area, [&](const TVal& v, LongWord, LongWord) { return add(v); });
        else if (arg.Kind == TVal::vArray && arg.Constant)  // an array's values as cells
          (void)std::all_of(arg.Array->Head.begin(), arg.Array->Head.end(), add);
        else
          add(Scalar(arg));
        if (err != errOK) return TVal::Err(err);
      }
      if (name != "AVERAGEA") return TVal::Num(most);
      if (count && !std::isfinite(sum)) return Number(std::ldexp(scaled / count, 64));
      return count ? Number(sum / count) : TVal::Err(errDivideByZero);
    }
    if (name == "PRODUCT" || name == "SUMSQ") {
      TNumbers nums;
      std::vector<Double> all;
      nums.All = &all;
      const TsErrorValue e = Numbers(AArgs, nums, false);
      if (e != errOK) return TVal::Err(e);
      Double r = name == "PRODUCT" ? (all.empty() ? 0 : 1) : 0;
      for (Double x : all) r = name == "PRODUCT" ? r * x : r + x * x;
      return Number(r);
    }
    if (name == "SUM" || name == "AVERAGE" || name == "MIN" || name == "MAX" || name == "COUNT") {
      TNumbers nums;
      const TsErrorValue e = Numbers(AArgs, nums, name == "COUNT");
      if (e != errOK) return TVal::Err(e);
      if (name == "SUM") return Number(nums.Sum);
      if (name == "COUNT") return TVal::Num(nums.Count);
      if (name == "AVERAGE" && nums.Count && !std::isfinite(nums.Sum))
        return Number(std::ldexp(nums.Scaled / nums.Count, 64));
      if (name == "AVERAGE") return nums.Count ? Number(nums.Sum / nums.Count) : TVal::Err(errDivideByZero);
      return TVal::Num(nums.Count ? (name == "MIN" ? nums.Min : nums.Max) : 0);
    }
    if (name == "COUNTA") {
      Double count = 0;
      for (const TVal& arg : AArgs) {
        if (arg.Kind == TVal::vRef)
          for (const TArea& area : arg.Areas())
            EachCell(area, [&](const TVal& v, LongWord, LongWord) {
              if (v.Kind != TVal::vEmpty) ++count;
              return true;
            });
        else if (arg.Kind == TVal::vArray && arg.Constant)
          count += Double(arg.Array->Head.size());
        else if (arg.Kind != TVal::vMissing)
          ++count;
      }
      return TVal::Num(count);
    }
    if (name == "COUNTBLANK") {
      arity(1, 1);
      if (AArgs[0].Kind == TVal::vArray && AArgs[0].Constant)  // (an array's empty values and texts "")
        return TVal::Num(
            Double(std::count_if(AArgs[0].Array->Head.begin(), AArgs[0].Array->Head.end(), [](const TVal& v) {
              return v.Kind == TVal::vEmpty || (v.Kind == TVal::vText && v.S.empty());
            })));
      if (AArgs[0].Kind != TVal::vRef) return TVal::Err(errWrongType);
      // Those of each worksheet of a reference over several; a union has
      // none, as Gnumeric counts.
      if (AArgs[0].IsUnion() && !AArgs[0].Sheets) return TVal::Num(0);
      Double blank = 0;
      for (const TArea& a : AArgs[0].Areas()) {
        blank += Double(a.Rows()) * Double(a.Cols());
        EachCell(a, [&](const TVal& v, LongWord, LongWord) {
          if (v.Kind != TVal::vEmpty && !(v.Kind == TVal::vText && v.S.empty())) --blank;
          return true;
        });
      }
      return TVal::Num(blank);
    }
    if (name == "IF") {
      arity(1, 3);
      if (TMatrix m; FAt.Array && IsArray(AArgs[0]) && MatrixOf(AArgs[0], m)) {  // (an array formula's: place by place)
        auto matrixOf = [&](const TVal& A, TMatrix& M) { return MatrixOf(A, M); };
        if (TVal out; IfOfArrays(m, argc < 2 ? TVal::Bool(true) : AArgs[1], argc < 3 ? TVal::Bool(false) : AArgs[2], matrixOf, out))
          return out;
        throw TNotCalculated();
      }
      bool cond;
      if (!ToBool(scalar(0), cond, err)) return TVal::Err(err);
      if (cond) return argc < 2 ? TVal::Bool(true) : AArgs[1].Kind == TVal::vMissing ? TVal::Num(0) : AArgs[1];
      return argc < 3 ? TVal::Bool(false) : AArgs[2].Kind == TVal::vMissing ? TVal::Num(0) : AArgs[2];
    }
    if (name == "AND" || name == "OR" || name == "XOR") {
      if (argc == 0) throw TNotCalculated();
      const bool isAnd = name == "AND", isXor = name == "XOR";
      bool result = isAnd, any = false;
      auto with = [&](bool AValue) { return isXor ? result != AValue : isAnd ? result && AValue : result || AValue; };
      auto cell = [&](const TVal& v, LongWord = 0, LongWord = 0) {
        if (v.IsErr())
          err = v.E;
        else if (v.Kind == TVal::vNumber || v.Kind == TVal::vBool) {
          any = true;
          result = with(v.N != 0);
        }
        return err == errOK;
      };
      for (const TVal& arg : AArgs) {
        if (arg.Kind == TVal::vRef || (arg.Kind == TVal::vArray && arg.Constant)) {  // an array's values as cells
          if (arg.Kind == TVal::vRef) EachCell(arg.Ref, cell);
          for (std::size_t i = 0; arg.Kind == TVal::vArray && i < arg.Array->Head.size() && cell(arg.Array->Head[i]);
               ++i) {
          }
          if (err != errOK) return TVal::Err(err);
          continue;
        }
        // A text given as it is is passed over, as Gnumeric does.
        bool b;
        const TVal v = arg.Kind == TVal::vMissing ? arg : Scalar(arg);
        if (v.Kind == TVal::vMissing || v.Kind == TVal::vText) continue;
        if (!ToBool(v, b, err)) return TVal::Err(err);
        any = true;
        result = with(b);
      }
      return any ? TVal::Bool(result) : TVal::Err(errWrongType);
    }
    if (name == "NOT") {
      arity(1, 1);
      bool b;
      if (!ToBool(scalar(0), b, err)) return TVal::Err(err);
      return TVal::Bool(!b);
    }
    if (name == "TRUE" || name == "FALSE") {
      arity(0, 0);
      return TVal::Bool(name == "TRUE");
    }
    if (name == "IFERROR" || name == "IFNA") {
      arity(2, 2);
      const TVal v = scalar(0);
      return v.IsErr() && (name == "IFERROR" || v.E == errArgError)
                 ? (AArgs[1].Kind == TVal::vMissing ? TVal::Num(0) : AArgs[1])
                 : AArgs[0];
    }
    if (name == "ROUND" || name == "ROUNDUP" || name == "ROUNDDOWN") {
      arity(2, 2);
      Double x, places;
      if (!number(0, x) || !number(1, places)) return TVal::Err(err);
      return Number(RoundTo(x, places, name == "ROUND" ? 0 : name == "ROUNDUP" ? 1 : -1));
    }
    if (name == "INT" || name == "ABS" || name == "SQRT") {
      arity(1, 1);
      Double x;
      if (!number(0, x)) return TVal::Err(err);
      if (name == "INT") return TVal::Num(std::floor(x));
      if (name == "ABS") return TVal::Num(std::fabs(x));
      return x < 0 ? TVal::Err(errOverflow) : TVal::Num(std::sqrt(x));
    }
    if (name == "MOD") {
      arity(2, 2);
      Double x, y;
      if (!number(0, x) || !number(1, y)) return TVal::Err(err);
      if (y == 0) return TVal::Err(errDivideByZero);
      return Number(x - y * std::floor(x / y));
    }
    if (name == "POWER") {
      arity(2, 2);
      return Binary(tPower, scalar(0), scalar(1));
    }
    if (name == "PI") {
      arity(0, 0);
      return TVal::Num(3.14159265358979323846);
    }
    if (name == "LEN" || name == "UPPER" || name == "LOWER" || name == "TRIM") {
      arity(1, 1);
      AnsiString s;
      if (!text(0, s)) return TVal::Err(err);
      if (name == "LEN") return TVal::Num(Double(CharStarts(s).size() - 1));
      if (name == "UPPER") return TVal::Text(Utf8UpperCase(s));
      if (name == "LOWER") return TVal::Text(Utf8LowerCase(s));
      AnsiString out;
      for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
      }
      if (!out.empty() && out.back() == ' ') out.pop_back();
      return TVal::Text(out);
    }
    if (name == "LEFT" || name == "RIGHT" || name == "MID") {
      const bool mid = name == "MID";
      arity(mid ? 3 : 1, mid ? 3 : 2);
      AnsiString s;
      if (!text(0, s)) return TVal::Err(err);
      Double start = 1, count = 1;
      if (mid && (!number(1, start) || !number(2, count))) return TVal::Err(err);
      if (!mid && argc > 1 && AArgs[1].Kind != TVal::vMissing && !number(1, count)) return TVal::Err(err);
      start = std::trunc(start);
      count = std::trunc(count);
      if (count < 0 || start < 1) return TVal::Err(errWrongType);
      const std::vector<std::size_t> at = CharStarts(s);
      const Double chars = Double(at.size() - 1);
      Double from = mid ? start - 1 : name == "LEFT" ? 0 : std::max(0.0, chars - count);
      from = std::min(from, chars);
      const Double to = std::min(chars, from + count);
      return TVal::Text(s.substr(at[std::size_t(from)], at[std::size_t(to)] - at[std::size_t(from)]));
    }
    if (name == "CONCATENATE") {
      AnsiString out;
      for (std::size_t i = 0; i < argc; ++i) {
        AnsiString s;
        if (AArgs[i].Kind == TVal::vArray && AArgs[i].Constant) {  // each value of an array
          for (const TVal& v : AArgs[i].Array->Head)
            if (v.IsErr())
              return v;
            else
              out += ToText(v);
          continue;
        }
        if (AArgs[i].Kind == TVal::vRef && !AArgs[i].Sheets) {  // each cell of a range, as Gnumeric joins them
          TVal bad;
          EachCell(AArgs[i].Ref, [&](const TVal& v, LongWord, LongWord) {
            return v.IsErr() ? (bad = v, false) : (out += ToText(v), true);
          });
          if (bad.IsErr()) return bad;
          continue;
        }
        if (!text(i, s)) return TVal::Err(err);
        out += s;
      }
      return TVal::Text(out);
    }
    if (name == "TEXT") {
      arity(2, 2);
      const TVal v = scalar(0);
      AnsiString format;
      if (v.IsErr()) return v;
      if (!text(1, format)) return TVal::Err(err);
      Double x;
      // A logical value shows its name; a text that is no number goes
      // through the format's text section ("@@" shows it twice).
      if (v.Kind == TVal::vBool) return TVal::Text(v.N != 0 ? "TRUE" : "FALSE");
      if (v.Kind == TVal::vText && !TextNumber(v.S, x)) {
        AnsiString shown;
        return FormatTextWithFormat(format, v.S, shown) ? TVal::Text(shown) : v;
      }
      if (!ToNumber(v, x, err)) return TVal::Err(err);
      // The serial 60 is no day to show.
      if (IsDateTimeFormat(format) && !IsTimeOnlyFormat(format) && (std::floor(x) == 60 || x < kFirstSerial))
        return TVal::Err(errWrongType);
      // A number format writes "General" with TEXT's digits.
      if (AnsiString shown; !format.empty() && !IsDateTimeFormat(format))
        return TVal::Text(FormatNumberText(format, x, shown, true) ? shown : GeneralNumberText(x, true));
      TCell cell;
      cell.ContentType = cctNumber;
      cell.NumberValue = x;
      cell.Format.UsedFormattingFields.Include(uffNumberFormat);
      cell.Format.NumberFormat = nfCustom;
      cell.Format.NumberFormatStr = format;
      return TVal::Text(format.empty() ? AnsiString() : TsWorksheet::ReadAsUTF8Text(cell, &FBook));
    }
    if (name == "VALUE") {
      arity(1, 1);
      const TVal v = scalar(0);
      Double x;
      if (v.IsErr()) return v;
      bool date = false;
      if (v.Kind == TVal::vText && !TextNumber(v.S, x, &date))
        return SameText(v.S, "TRUE") || SameText(v.S, "FALSE") ? TVal::Bool(SameText(v.S, "TRUE"))
                                                               : TVal::Err(errWrongType);
      if (v.Kind == TVal::vText) return TVal::Num(x, date);
      if (!ToNumber(v, x, err)) return TVal::Err(err);
      return TVal::Num(x);
    }
    if (name == "DATEVALUE" || name == "TIMEVALUE") {
      arity(1, 1);
      const TVal v = scalar(0);
      if (v.IsErr()) return v;
      Double x;
      bool date = v.Kind != TVal::vText;
      if (date ? !ToNumber(v, x, err) : !TextNumber(v.S, x, &date) || !date) return TVal::Err(errWrongType);
      return TVal::Num(name == "DATEVALUE" ? std::floor(x) : x - std::floor(x));
    }
    if (name == "TIME") {
      arity(3, 3);
      Double h, m, sec;
      if (!number(0, h) || !number(1, m) || !number(2, sec)) return TVal::Err(err);
      // Parts of an hour or minute count; a day and more wraps round.
      if (!(h >= 0 && m >= 0 && sec >= 0)) return TVal::Err(errOverflow);
      const Double total = h * 3600 + m * 60 + sec;
      if (total > 1e15) return TVal::Err(errOverflow);
      return TVal::Num(std::fmod(total, 86400.0) / 86400, true);
    }
    if (name == "DATEDIF") {
      arity(3, 3);
      Double a, b, days;
      AnsiString unit;
      if (!number(0, a) || !number(1, b) || !text(2, unit)) return TVal::Err(err);
      const int e = DateDifference(a, b, unit, days);
      return e == 0 ? TVal::Num(days) : TVal::Err(e == 1 ? errOverflow : errWrongType);
    }
    if (name == "DATE") {
      arity(3, 3);
      Double y, m, d;
      if (!number(0, y) || !number(1, m) || !number(2, d)) return TVal::Err(err);
      if (std::fabs(y) > 1e6 || std::fabs(m) > 1e6 || std::fabs(d) > 1e8) return TVal::Err(errOverflow);
      Int64 year = Int64(std::trunc(y)), month = Int64(std::trunc(m)), day = Int64(std::trunc(d));
      // Years under 1000 count from 1900; the calendar starts in 1582.
      if (year >= 0 && year < 1000) year += 1900;
      if (year < 1582 || year > 9999 || std::fabs(m) > 1e6 || std::fabs(d) > 1e8) return TVal::Err(errOverflow);
      month -= 1;
      year += month >= 0 ? month / 12 : -((11 - month) / 12);
      month = ((month % 12) + 12) % 12 + 1;
      Double serial;
      if (!SerialOfDay(DaysFromCivil(year, month, 1) + day - 1, serial)) return TVal::Err(errOverflow);
      return TVal::Num(serial, true);
    }
    if (name == "YEAR" || name == "MONTH" || name == "DAY") {
      arity(1, 1);
      Double x;
      if (!number(0, x)) return TVal::Err(err);
      Int64 day, y, m, d;
      if (!DayOfSerial(x, day)) return TVal::Err(errOverflow);
      CivilFromDays(day, y, m, d);
      return TVal::Num(Double(name == "YEAR" ? y : name == "MONTH" ? m : d));
    }
    if (name == "TODAY" || name == "NOW") {
      arity(0, 0);
      const TDateTime now = Now();
      return TVal::Num(name == "TODAY" ? std::floor(now) : now, true);
    }
    if (name == "SUMIF") return IfAggregate(0, AArgs);
    if (name == "COUNTIF") return IfAggregate(1, AArgs);
    if (name == "AVERAGEIF") return IfAggregate(2, AArgs);
    if (name == "VLOOKUP" || name == "HLOOKUP") {
      arity(3, 4);
      const bool vertical = name == "VLOOKUP";
      const TVal want = scalar(0);
      if (want.IsErr()) return TVal::Err(errArgError);  // (an error sought finds nothing, as in Gnumeric)
      if (AArgs[1].Kind != TVal::vRef && AArgs[1].Kind != TVal::vArray) return TVal::Err(errWrongType);
      const TArea& t = AArgs[1].Ref;
      const TMatrix* m = AArgs[1].Kind == TVal::vArray ? AArgs[1].Array.get() : nullptr;  // an array's values
      auto cell = [&](LongWord r, LongWord c) { return m ? m->At(r, c) : CellVal(t.Sheet, t.R1 + r, t.C1 + c); };
      Double index;
      if (!number(2, index)) return TVal::Err(err);
      bool approx = true;
      if (argc > 3 && AArgs[3].Kind != TVal::vMissing && !ToBool(scalar(3), approx, err)) return TVal::Err(err);
      index = std::trunc(index);
      if (index < 1) return TVal::Err(errWrongType);
      if (index > (vertical ? (m ? m->Cols : t.Cols()) : (m ? m->Rows : t.Rows()))) return TVal::Err(errIllegalRef);
      const LongWord held = m ? (vertical ? m->Rows : m->Cols) : vertical ? HeldRows(t) : HeldCols(t);
      const Int64 at =
          Lookup(want, held, approx ? 1 : 0, [&](LongWord i) { return vertical ? cell(i, 0) : cell(0, i); });
      if (at < 0) return TVal::Err(errArgError);
      const LongWord k = LongWord(index) - 1;
      return vertical ? cell(LongWord(at), k) : cell(k, LongWord(at));
    }
    if (name == "MATCH") {
      arity(2, 3);
      const TVal want = scalar(0);
      if (want.IsErr()) return TVal::Err(errArgError);
      if (AArgs[1].Kind != TVal::vRef && AArgs[1].Kind != TVal::vArray) return TVal::Err(errArgError);
      const TArea& t = AArgs[1].Ref;
      const TMatrix* m = AArgs[1].Kind == TVal::vArray ? AArgs[1].Array.get() : nullptr;  // an array's values
      if (m && m->Rows != 1 && m->Cols != 1) return TVal::Err(errArgError);
      if (!m && t.Rows() != 1 && t.Cols() != 1) return TVal::Err(errArgError);
      Double mode = 1;
      if (argc > 2 && AArgs[2].Kind != TVal::vMissing && !number(2, mode)) return TVal::Err(err);
      const bool column = m ? m->Cols == 1 : t.Cols() == 1;
      const Int64 at = Lookup(want,
                              m        ? std::max(m->Rows, m->Cols)
                              : column ? HeldRows(t)
                                       : HeldCols(t),
                              mode > 0   ? 1
                              : mode < 0 ? -1
                                         : 0,
                              [&](LongWord i) {
                                if (m) return m->At(column ? i : 0, column ? 0 : i);
                                return column ? CellVal(t.Sheet, t.R1 + i, t.C1) : CellVal(t.Sheet, t.R1, t.C1 + i);
                              });
      return at < 0 ? TVal::Err(errArgError) : TVal::Num(Double(at + 1));
    }
    if (name == "INDEX") {
      arity(2, 3);
      if (AArgs[0].Kind == TVal::vArray && !AArgs[0].Constant) {
        Double r = 0, c = 0;
        if (!number(1, r) || (argc > 2 && AArgs[2].Kind != TVal::vMissing && !number(2, c))) return TVal::Err(err);
        return fpcalc_stat::IndexOf(AArgs[0], r, c, argc > 2 && AArgs[2].Kind != TVal::vMissing);
      }
      Double r = 0, c = 0;
      if (!number(1, r)) return TVal::Err(err);
      if (argc > 2 && AArgs[2].Kind != TVal::vMissing && !number(2, c)) return TVal::Err(err);
      r = std::trunc(r);
      c = std::trunc(c);
      if (AArgs[0].Kind == TVal::vArray && AArgs[0].Constant) return fpcalc_refs::IndexOfArray(*AArgs[0].Array, r, c, argc > 2);
      if (AArgs[0].Kind != TVal::vRef) return TVal::Err(errWrongType);
      const TArea& t = AArgs[0].Ref;
      // One row: the number given is the column.
      if (argc == 2 && t.Rows() == 1 && t.Cols() > 1) std::swap(r, c);
      if (argc == 2 && t.Cols() == 1 && c == 0) c = 1;
      if (r < 0 || c < 0 || r > t.Rows() || c > t.Cols()) return TVal::Err(errIllegalRef);
      TArea a = t;
      if (r > 0) a.R1 = a.R2 = t.R1 + LongWord(r) - 1;
      if (c > 0) a.C1 = a.C2 = t.C1 + LongWord(c) - 1;
      return TVal::Area(a);
    }
    if (name == "ISBLANK" || name == "ISNUMBER" || name == "ISTEXT" || name == "ISERROR") {
      arity(1, 1);
      const TVal v = scalar(0);
      if (name == "ISBLANK") return TVal::Bool(v.Kind == TVal::vEmpty);
      if (name == "ISNUMBER") return TVal::Bool(v.Kind == TVal::vNumber);
      if (name == "ISTEXT") return TVal::Bool(v.Kind == TVal::vText);
      return TVal::Bool(v.IsErr());
    }
    if (name == "NA") {
      arity(0, 0);
      return TVal::Err(errArgError);
    }
    if (name == "SUBSTITUTE") {
      arity(3, 4);
      AnsiString s, from, to;
      if (!text(0, s) || !text(1, from) || !text(2, to)) return TVal::Err(err);
      Double which = 0;
      if (argc > 3 && AArgs[3].Kind != TVal::vMissing) {
        if (!number(3, which)) return TVal::Err(err);
        which = std::trunc(which);
        if (which < 1) return TVal::Err(errWrongType);
      }
      if (from.empty()) return TVal::Text(s);
      AnsiString out;
      std::size_t at = 0;
      Double seen = 0;
      for (std::size_t found; (found = s.find(from, at)) != AnsiString::npos;) {
        ++seen;
        out.append(s, at, found - at);
        out += which == 0 || seen == which ? to : from;
        at = found + from.size();
        if (out.size() > 4 * kMaxText) return TVal::Err(errWrongType);
      }
      out.append(s, at, AnsiString::npos);
      return CharCount(out) > kMaxText ? TVal::Err(errWrongType) : TVal::Text(out);
    }
    if (name == "FIND" || name == "SEARCH") {
      arity(2, 3);
      AnsiString what, within;
      if (!text(0, what) || !text(1, within)) return TVal::Err(err);
      Double start = 1;
      if (argc > 2 && AArgs[2].Kind != TVal::vMissing && !number(2, start)) return TVal::Err(err);
      start = std::trunc(start);
      const bool search = name == "SEARCH";
      // Counted in characters, as LEN and MID count them.
      const std::u32string w = CodePoints(what), t = search ? UpperCodePoints(within) : CodePoints(within);
      if (start < 1 || start > Double(t.size()) + 1) return TVal::Err(errWrongType);
      if (!search) {
        const std::size_t at = t.find(w, std::size_t(start) - 1);
        return at == std::u32string::npos ? TVal::Err(errWrongType) : TVal::Num(Double(at + 1));
      }
      // What is sought starts at the place: the pattern with anything after it.
      const std::u32string p = UpperCodePoints(what) + U"*";
      for (std::size_t i = std::size_t(start) - 1; i <= t.size(); ++i)
        if (WildMatch(p, 0, t, i)) return TVal::Num(Double(i + 1));
      return TVal::Err(errWrongType);
    }
    if (name == "REPT") {
      arity(2, 2);
      AnsiString s;
      Double times;
      if (!text(0, s) || !number(1, times)) return TVal::Err(err);
      times = std::trunc(times);
      if (times < 0 || times * Double(CharCount(s)) > kMaxText) return TVal::Err(errWrongType);
      AnsiString out;
      for (Double i = 0; i < times && !s.empty(); ++i) out += s;
      return TVal::Text(out);
    }
    if (name == "EXACT") {
      arity(2, 2);
      AnsiString a, b;
      if (!text(0, a) || !text(1, b)) return TVal::Err(err);
      return TVal::Bool(a == b);
    }
    if (name == "WEEKDAY") {
      arity(1, 2);
      Double x, kind = 1;
      if (!number(0, x)) return TVal::Err(err);
      if (argc > 1 && AArgs[1].Kind != TVal::vMissing && !number(1, kind)) return TVal::Err(err);
      // 0 Monday .. 6 Sunday (the calendar's day 0, 0000-03-01, was a Wednesday).
      Int64 days;
      if (!DayOfSerial(x, days)) return TVal::Err(errOverflow);
      const Int64 monday0 = ((days + 2) % 7 + 7) % 7;
      kind = std::trunc(kind);
      if (kind == 1 || kind == 17) return TVal::Num(Double((monday0 + 1) % 7 + 1));
      if (kind == 2 || kind == 11) return TVal::Num(Double(monday0 + 1));
      if (kind == 3) return TVal::Num(Double(monday0));
      if (kind >= 12 && kind <= 16) return TVal::Num(Double((monday0 - Int64(kind - 11) + 7) % 7 + 1));
      return TVal::Err(errOverflow);
    }
    if (name == "HOUR" || name == "MINUTE" || name == "SECOND") {
      arity(1, 1);
      Double x;
      if (!number(0, x)) return TVal::Err(err);
      if (x < kFirstSerial || x > 2958466) return TVal::Err(errOverflow);
      // To the nearest second of the day (counted down in a negative serial).
      const Int64 secs = Int64(std::floor((x - std::floor(x)) * 86400 + 0.5)) % 86400;
      return TVal::Num(Double(name == "HOUR" ? secs / 3600 : name == "MINUTE" ? secs / 60 % 60 : secs % 60));
    }
    if (name == "EDATE" || name == "EOMONTH") {
      arity(2, 2);
      Double x, months;
      if (!number(0, x) || !number(1, months)) return TVal::Err(err);
      Int64 start, y, m, d;
      // EDATE starts from 1899-12-31 on, EOMONTH from any day; 60 is no day
      // to EOMONTH.  Neither gives a day before 1900.
      if (name == "EOMONTH" && std::floor(x) == 60) return TVal::Err(errWrongType);
      if ((name == "EDATE" && x < 0) || !DayOfSerial(x, start) || std::fabs(months) > 120000)
        return TVal::Err(errOverflow);
      CivilFromDays(start, y, m, d);
      Int64 month = y * 12 + (m - 1) + Int64(std::trunc(months));
      y = month >= 0 ? month / 12 : -((11 - month) / 12);
      m = month - y * 12 + 1;
      const Int64 first = DaysFromCivil(y, m, 1);
      const Int64 length = DaysFromCivil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - first;
      const Int64 day = name == "EOMONTH" ? length : std::min(d, length);
      Double serial;
      if (!SerialOfDay(first + day - 1, serial) || serial < 1) return TVal::Err(errOverflow);
      return TVal::Num(serial, true);
    }
    if (name == "SUMPRODUCT") return SumProduct(AArgs);
    if (name == "CHOOSE") {
      if (argc < 2) throw TNotCalculated();
      Double which;
      if (!number(0, which)) return TVal::Err(err);
      which = std::trunc(which);
      if (which < 1 || which > Double(argc - 1)) return TVal::Err(errWrongType);
      const TVal& v = AArgs[std::size_t(which)];
      return v.Kind == TVal::vMissing ? TVal::Num(0) : v;
    }
    const bool spread = name == "STDEV" || name == "STDEVP" || name == "VAR" || name == "VARP";
    if (name == "LARGE" || name == "SMALL" || name == "MEDIAN" || spread) {
      const bool ranked = name == "LARGE" || name == "SMALL";
      if (ranked) arity(2, 2);
      if (argc == 0) throw TNotCalculated();
      TNumbers nums;
      std::vector<Double> all;
      nums.All = &all;
      Double k = 0;
      if (ranked && !number(1, k)) return TVal::Err(err);
      const std::vector<TVal> values(AArgs.begin(), ranked ? AArgs.begin() + 1 : AArgs.end());
      const TsErrorValue e = Numbers(values, nums, false);
      if (e != errOK) return TVal::Err(e);
      if (spread) {
        // Of a sample (STDEV, VAR) or of the whole (STDEVP, VARP).
        const bool sample = name == "STDEV" || name == "VAR";
        if (all.size() < (sample ? 2u : 1u)) return TVal::Err(errDivideByZero);
        Double scale;
        const Double v = fpcalc_stat::ScaledSquares(all, scale) / Double(all.size() - (sample ? 1 : 0));
        return Number(name[0] == 'V' ? v * scale * scale : scale * std::sqrt(v));
      }
      std::sort(all.begin(), all.end());
      if (name == "MEDIAN") {
        if (all.empty()) return TVal::Err(errOverflow);
        const std::size_t half = all.size() / 2;
        const Double middle = (all[half - 1] + all[half]) / 2;
        if (all.size() % 2 == 0 && !std::isfinite(middle)) return Number(all[half - 1] / 2 + all[half] / 2);
        return Number(all.size() % 2 ? all[half] : middle);
      }
      if (k < 1) return TVal::Err(errOverflow);  // (a place below 1 is none before it is rounded up)
      k = std::ceil(k);
      if (k > Double(all.size())) return TVal::Err(errOverflow);
      return TVal::Num(name == "SMALL" ? all[std::size_t(k) - 1] : all[all.size() - std::size_t(k)]);
    }
    if (name == "SUMIFS") return IfsAggregate(0, AArgs);
    if (name == "COUNTIFS") return IfsAggregate(1, AArgs);
    if (name == "AVERAGEIFS") return IfsAggregate(2, AArgs);
    if (name == "MAXIFS" || name == "MINIFS") return IfsAggregate(name == "MAXIFS" ? 3 : 4, AArgs);
    if (name == "CONCAT" || name == "TEXTJOIN") {
      const bool join = name == "TEXTJOIN";
      if (argc < (join ? 3u : 1u)) throw TNotCalculated();
      AnsiString delimiter;
      bool skipEmpty = false;
      if (join && (!text(0, delimiter) || !ToBool(scalar(1), skipEmpty, err))) return TVal::Err(err);
      AnsiString out;
      std::size_t chars = 0;
      const std::size_t delimiterChars = CharCount(delimiter);
      bool first = true, tooLong = false;
      auto add = [&](const AnsiString& AItem) {
        if (AItem.empty() && skipEmpty) return;
        if (!first) {
          out += delimiter;
          chars += delimiterChars;
        }
        first = false;
        out += AItem;
        chars += CharCount(AItem);
        tooLong = tooLong || chars > kMaxText;
      };
      for (std::size_t i = join ? 2 : 0; i < argc && !tooLong; ++i) {
        const TVal& arg = AArgs[i];
        if (arg.Kind == TVal::vArray && arg.Constant) {  // each value of an array
          for (const TVal& v : arg.Array->Head) {
            if (v.IsErr()) return v;
            add(ToText(v));
          }
          continue;
        }
        if (arg.Kind != TVal::vRef) {
          const TVal v = Scalar(arg);
          if (v.IsErr()) return v;
          add(ToText(v));
          continue;
        }
        // The cells of the range in row order; those not held are empty.
        const TArea& a = arg.Ref;
        Double next = 0;  // the place after the last cell seen, counted along the rows
        auto gap = [&](Double AUpTo) {
          if (!join || skipEmpty) return;
          if (!delimiterChars) {
            // Empty cells and no delimiter: nothing to add.
            first = first && AUpTo <= next;
            next = std::max(next, AUpTo);
            return;
          }
          if ((AUpTo - next) * Double(delimiterChars) > kMaxText) {
            tooLong = true;
            return;
          }
          for (; next < AUpTo && !tooLong; ++next) add("");
        };
        EachCell(a, [&](const TVal& v, LongWord r, LongWord c) {
          const Double at = Double(r - a.R1) * Double(a.Cols()) + Double(c - a.C1);
          gap(at);
          next = at + 1;
          if (v.IsErr())
            err = v.E;
          else
            add(ToText(v));
          return err == errOK && !tooLong;
        });
        if (err != errOK) return TVal::Err(err);
        gap(Double(a.Rows()) * Double(a.Cols()));
      }
      return tooLong ? TVal::Err(errWrongType) : TVal::Text(out);
    }
    if (name == "IFS") {
      if (argc == 0 || argc % 2) throw TNotCalculated();
      for (std::size_t i = 0; i < argc; i += 2) {
        bool cond;
        if (!ToBool(scalar(i), cond, err)) return TVal::Err(err);
        if (cond) return AArgs[i + 1].Kind == TVal::vMissing ? TVal::Num(0) : AArgs[i + 1];
      }
      return TVal::Err(errArgError);
    }
    // A function the programs have that is not calculated here keeps its
    // cell's value; a name they do not have is #NAME?.
    if (fpsheet_io::IsKnownFunction(AName)) throw TNotCalculated();
    return TVal::Err(errWrongName);
  }

  // What the functions of fpcalc_fin read of the workbook (Scalar, CellVal,
  // HeldRows and HeldCols above are the others).
  void EachCell(const TArea& AArea, const std::function<bool(const TVal&, LongWord, LongWord)>& AFunc) override {
    EachCell(AArea, [&](const TVal& v, LongWord r, LongWord c) { return AFunc(v, r, c); });
  }
  bool MeetsCriterion(const TVal& ACriterion, const TVal& AValue) override {
    return Matches(Criterion(ACriterion), AValue);
  }
  Integer SheetCount() override { return FBook.GetWorksheetCount(); }
  Integer SheetNumber(const TsWorksheet* ASheet) override {
    return FBook.GetWorksheetIndex(ASheet ? ASheet : FAt.Sheet) + 1;
  }
  Integer SheetNumberNamed(const AnsiString& AName) override {
    const TsWorksheet* sheet = SheetNamed(AName);
    return sheet ? FBook.GetWorksheetIndex(sheet) + 1 : 0;
  }
  [[noreturn]] void NotCalculated() override { throw TNotCalculated(); }

  TsWorkbook& FBook;
  std::unordered_map<const TCell*, Byte> FState;  // 1: under way, 2: done
  std::vector<const TCell*> FOnWay;
  std::unordered_map<const TsWorksheet*, LongWord> FLastCols;
  int FDepth = 0;
  TAt FAt;
  std::vector<fpcalc_arrayformulas::TArrayRange> FArrays;  // those over more than one cell
  std::size_t FArraysLeft = 0;                              // (not calculated yet)
};

}  // namespace

void TsWorkbook::CalcFormulas() {
  Calculate();
  FormulasCalculated();
}

void TsWorkbook::Calculate() {
  if (FCalculating) return;
  FCalculating = true;
  FCalcChanged = false;
  try {
    TCalculator(*this).CalcAll();
  } catch (...) {
    FCalculating = false;
    throw;
  }
  FCalculating = false;
}

void TsWorkbook::CalcIfChanged() {
  if (FCalcChanged && AutoCalc()) Calculate();  // (a value is being read: the controls show it then)
}
