// The statistical functions whose results are arrays: the regressions
// (LINEST, LOGEST, TREND, GROWTH), the matrices (MMULT, MINVERSE, MDETERM,
// TRANSPOSE, MUNIT) and FREQUENCY; and INDEX over an array.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "platform/sheet/fpcalc_stat.h"

namespace fpcalc_stat {

namespace {

using fpcalc_array::ToBool;

// The most values a matrix function takes (a larger matrix leaves the
// formula's value as it was).
constexpr Double kMaxCells = 1 << 16;

// A matrix of numbers, in row order.
struct TNumbers {
  LongWord Rows = 0, Cols = 0;
  std::vector<Double> V;
  Double& operator()(LongWord r, LongWord c) { return V[std::size_t(r) * Cols + c]; }
  Double operator()(LongWord r, LongWord c) const { return V[std::size_t(r) * Cols + c]; }
};

TVal ArrayOf(const TNumbers& AM) {
  std::vector<TVal> values;
  values.reserve(AM.V.size());
  for (Double x : AM.V) {
    if (!std::isfinite(x)) return TVal::Err(errOverflow);
    values.push_back(TVal::Num(x));
  }
  return ArrayValue(AM.Rows, AM.Cols, std::move(values));
}

// An argument as a matrix of numbers: a place without a number counts 0,
// an error is the result (AStrict: either is #VALUE!, as in the
// regressions of Gnumeric).
// 0: not taken (too large).
int NumbersOf(TStatHost& AHost, const TVal& AArg, TNumbers& AOut, TsErrorValue& AError, bool AStrict = false) {
  TMatrix m;
  if (!AHost.Matrix(AArg, m)) {
    AError = errWrongType;
    return -1;
  }
  if (Double(m.Rows) * m.Cols > kMaxCells) return 0;
  AOut.Rows = m.Rows;
  AOut.Cols = m.Cols;
  AOut.V.clear();
  for (LongWord r = 0; r < m.Rows; ++r)
    for (LongWord c = 0; c < m.Cols; ++c) {
      const TVal v = m.At(r, c);
      if (v.IsErr() || (AStrict && v.Kind != TVal::vNumber)) {
        AError = v.IsErr() && !AStrict ? v.E : errWrongType;
        return -1;
      }
      AOut.V.push_back(v.Kind == TVal::vNumber ? v.N : 0);
    }
  return 1;
}

// Solves A X = B in place by Gauss-Jordan elimination with the largest
// pivot of each column; A's determinant.  False when A is singular.
bool Solve(TNumbers& A, TNumbers& B, Double& ADet) {
  const LongWord n = A.Rows;
  ADet = 1;
  for (LongWord col = 0; col < n; ++col) {
    LongWord pivot = col;
    for (LongWord r = col + 1; r < n; ++r)
      if (std::fabs(A(r, col)) > std::fabs(A(pivot, col))) pivot = r;
    if (A(pivot, col) == 0) {
      ADet = 0;
      return false;
    }
    if (pivot != col) {
      ADet = -ADet;
      for (LongWord c = 0; c < n; ++c) std::swap(A(pivot, c), A(col, c));
      for (LongWord c = 0; c < B.Cols; ++c) std::swap(B(pivot, c), B(col, c));
    }
    const Double p = A(col, col);
    ADet *= p;
    for (LongWord c = 0; c < n; ++c) A(col, c) /= p;
    for (LongWord c = 0; c < B.Cols; ++c) B(col, c) /= p;
    for (LongWord r = 0; r < n; ++r) {
      if (r == col || A(r, col) == 0) continue;
      const Double f = A(r, col);
      for (LongWord c = 0; c < n; ++c) A(r, c) -= f * A(col, c);
      for (LongWord c = 0; c < B.Cols; ++c) B(r, c) -= f * B(col, c);
    }
  }
  return true;
}
TNumbers Identity(LongWord N) {
  TNumbers m{N, N, std::vector<Double>(std::size_t(N) * N, 0.0)};
  for (LongWord i = 0; i < N; ++i) m(i, i) = 1;
  return m;
}

// A least squares fit of Y on the columns of X (one observation a row),
// with a constant or through 0.
struct TFit {
  std::vector<Double> Coef;  // one for each column of X
  Double B = 0;              // the constant
  std::vector<Double> SeCoef;
  Double SeB = 0, R2 = 0, SeY = 0, F = 0, Df = 0, SsReg = 0, SsResid = 0;
  // The means the fit was made about (0 through 0): a value is fitted from
  // them, which keeps its digits where X are far from 0.
  std::vector<Double> Mx;
  Double My = 0;
  Double At(const TNumbers& X, LongWord ARow) const {
    Double v = My;
    for (LongWord j = 0; j < X.Cols; ++j) v += Coef[j] * (X(ARow, j) - Mx[j]);
    return v;
  }
};
bool FitLine(const TNumbers& X, const std::vector<Double>& Y, bool AConst, TFit& AFit) {
  const LongWord n = X.Rows, k = X.Cols;
  std::vector<Double> mx(k, 0.0);
  Double my = 0;
  if (AConst) {
    for (LongWord i = 0; i < n; ++i) {
      my += Y[i];
      for (LongWord j = 0; j < k; ++j) mx[j] += X(i, j);
    }
    my /= n;
    for (Double& m : mx) m /= n;
  }
  // The normal equations of the centred values.
  TNumbers a{k, k, std::vector<Double>(std::size_t(k) * k, 0.0)}, b{k, 1, std::vector<Double>(k, 0.0)};
  for (LongWord i = 0; i < n; ++i)
    for (LongWord j = 0; j < k; ++j) {
      const Double xj = X(i, j) - mx[j];
      b(j, 0) += xj * (Y[i] - my);
      for (LongWord l = 0; l < k; ++l) a(j, l) += xj * (X(i, l) - mx[l]);
    }
  TNumbers inverse = Identity(k), coef = b, work = a;
  Double det;
  if (!Solve(work, coef, det)) return false;
  work = a;
  Solve(work, inverse, det);
  AFit.Coef.assign(k, 0.0);
  for (LongWord j = 0; j < k; ++j) AFit.Coef[j] = coef(j, 0);
  AFit.B = my;
  for (LongWord j = 0; j < k; ++j) AFit.B -= AFit.Coef[j] * mx[j];
  AFit.Mx = mx;
  AFit.My = my;
  Double ssTotal = 0, ssResid = 0;
  for (LongWord i = 0; i < n; ++i) {
    const Double fitted = AFit.At(X, i);
    ssResid += (Y[i] - fitted) * (Y[i] - fitted);
    ssTotal += (Y[i] - my) * (Y[i] - my);
  }
  AFit.Df = Double(n) - Double(k) - (AConst ? 1 : 0);
  if (AFit.Df < 0) return false;
  AFit.SsResid = ssResid;
  AFit.SsReg = ssTotal - ssResid;
  AFit.R2 = ssTotal == 0 ? 1 : AFit.SsReg / ssTotal;
  const Double s2 = AFit.Df > 0 ? ssResid / AFit.Df : 0;
  AFit.SeY = std::sqrt(s2);
  AFit.F = AFit.Df > 0 && ssResid > 0 ? (AFit.SsReg / Double(k)) / s2 : 0;
  AFit.SeCoef.assign(k, 0.0);
  for (LongWord j = 0; j < k; ++j) AFit.SeCoef[j] = std::sqrt(s2 * inverse(j, j));
  if (AConst) {
    Double v = 1.0 / n;
    for (LongWord j = 0; j < k; ++j)
      for (LongWord l = 0; l < k; ++l) v += mx[j] * inverse(j, l) * mx[l];
    AFit.SeB = std::sqrt(s2 * v);
  }
  return true;
}

// The observations of a regression: known Y (a column or a row), known X
// (as many rows, or columns, as Y; 1, 2, 3... when not given); AByRows:
// the observations are rows.
struct TRegression {
  std::vector<Double> Y;
  TNumbers X;  // one observation a row
  bool ByRows = true;
};
TsErrorValue ReadRegression(TStatHost& AHost, const std::vector<TVal>& AArgs, bool ALog, TRegression& AOut,
                            bool& ATaken) {
  ATaken = true;
  TsErrorValue e = errOK;
  TNumbers y;
  int r = NumbersOf(AHost, AArgs[0], y, e, true);
  if (r <= 0) return ATaken = r < 0, e;
  AOut.ByRows = y.Cols == 1;
  if (y.Rows != 1 && y.Cols != 1) return errIllegalRef;
  AOut.Y = y.V;
  if (ALog)
    for (Double& v : AOut.Y) {
      if (v <= 0) return errOverflow;
      v = std::log(v);
    }
  const LongWord n = LongWord(AOut.Y.size());
  if (AArgs.size() > 1 && AArgs[1].Kind != TVal::vMissing) {
    TNumbers x;
    r = NumbersOf(AHost, AArgs[1], x, e, true);
    if (r <= 0) return ATaken = r < 0, e;
    // Each observation a row of X: as the Y go down, or across (then X is turned).
    if (AOut.ByRows ? x.Rows != n : x.Cols != n) {
      if (!(x.Rows * x.Cols == n)) return errIllegalRef;
      x = TNumbers{n, 1, x.V};
    } else if (!AOut.ByRows) {
      TNumbers t{x.Cols, x.Rows, std::vector<Double>(x.V.size())};
      for (LongWord i = 0; i < x.Rows; ++i)
        for (LongWord j = 0; j < x.Cols; ++j) t(j, i) = x(i, j);
      x = t;
    }
    AOut.X = x;
  } else {
    AOut.X = TNumbers{n, 1, std::vector<Double>(n)};
    std::iota(AOut.X.V.begin(), AOut.X.V.end(), 1.0);
  }
  return errOK;
}

TStatOutcome Regression(const std::string& AName, const std::vector<TVal>& AArgs, TStatHost& AHost, TVal& AResult) {
  const bool estimates = AName == "LINEST" || AName == "LOGEST";
  const bool log = AName == "LOGEST" || AName == "GROWTH";
  if (AArgs.empty() || AArgs.size() > 4) return TStatOutcome::NotCalculated;
  // LINEST(y, x, const, stats); TREND(y, x, new x, const).
  const std::size_t constAt = estimates ? 2 : 3;
  bool withConst = true, stats = false;
  TsErrorValue e = errOK;
  auto flag = [&](std::size_t i, bool& AOut) {
    return i >= AArgs.size() || AArgs[i].Kind == TVal::vMissing || ToBool(AHost.Scalar(AArgs[i]), AOut, e);
  };
  if (!flag(constAt, withConst) || (estimates && !flag(3, stats))) {
    AResult = TVal::Err(e);
    return TStatOutcome::Done;
  }
  TRegression reg;
  bool taken;
  e = ReadRegression(AHost, AArgs, log, reg, taken);
  if (!taken) return TStatOutcome::NotCalculated;
  TFit fit;
  if (e == errOK && !FitLine(reg.X, reg.Y, withConst, fit)) e = errOverflow;
  if (e != errOK) {
    AResult = TVal::Err(e);
    return TStatOutcome::Done;
  }
  const LongWord k = reg.X.Cols;
  auto out = [&](Double v) { return log ? std::exp(v) : v; };
  if (estimates) {
    // m_k ... m_1, b; then their errors, R2 and the error of y, F and the
    // degrees of freedom, the sums of squares.
    const LongWord rows = stats ? 5 : 1;
    std::vector<TVal> values(std::size_t(rows) * (k + 1), TVal::Err(errArgError));
    for (LongWord j = 0; j < k; ++j) values[j] = TVal::Num(out(fit.Coef[k - 1 - j]));
    values[k] = TVal::Num(out(withConst ? fit.B : 0));
    if (stats) {
      auto at = [&](LongWord r, LongWord c) -> TVal& { return values[std::size_t(r) * (k + 1) + c]; };
      for (LongWord j = 0; j < k; ++j) at(1, j) = TVal::Num(fit.SeCoef[k - 1 - j]);
      at(1, k) = withConst ? TVal::Num(fit.SeB) : TVal::Err(errArgError);
      at(2, 0) = TVal::Num(fit.R2);
      at(2, 1) = TVal::Num(fit.SeY);
      // (No degrees of freedom left: no F, as Gnumeric gives it.)
      at(3, 0) = fit.Df > 0 ? TVal::Num(fit.F) : TVal::Err(errOverflow);
      at(3, 1) = TVal::Num(fit.Df);
      at(4, 0) = TVal::Num(fit.SsReg);
      at(4, 1) = TVal::Num(fit.SsResid);
      if (k == 0) values.resize(5);
    }
    for (const TVal& v : values)
      if (v.Kind == TVal::vNumber && !std::isfinite(v.N)) {
        AResult = TVal::Err(errOverflow);
        return TStatOutcome::Done;
      }
    AResult = ArrayValue(rows, k + 1, std::move(values));
    return TStatOutcome::Done;
  }
  // TREND, GROWTH: the fitted values at the new X (the known X when not given).
  TNumbers x = reg.X;
  LongWord outRows = reg.ByRows ? reg.X.Rows : 1, outCols = reg.ByRows ? 1 : reg.X.Rows;
  if (AArgs.size() > 2 && AArgs[2].Kind != TVal::vMissing) {
    TNumbers nx;
    const int r = NumbersOf(AHost, AArgs[2], nx, e, true);
    if (r == 0) return TStatOutcome::NotCalculated;
    if (r < 0) {
      AResult = TVal::Err(e);
      return TStatOutcome::Done;
    }
    if (k == 1) {
      // One X: each value an observation, in the shape given.
      x = TNumbers{LongWord(nx.V.size()), 1, nx.V};
      outRows = nx.Rows;
      outCols = nx.Cols;
    } else if (reg.ByRows && nx.Cols == k) {
      x = nx;
      outRows = nx.Rows;
      outCols = 1;
    } else if (!reg.ByRows && nx.Rows == k) {
      x = TNumbers{nx.Cols, k, std::vector<Double>(nx.V.size())};
      for (LongWord i = 0; i < nx.Rows; ++i)
        for (LongWord j = 0; j < nx.Cols; ++j) x(j, i) = nx(i, j);
      outRows = 1;
      outCols = nx.Cols;
    } else {
      AResult = TVal::Err(errIllegalRef);
      return TStatOutcome::Done;
    }
  }
  TNumbers result{outRows, outCols, {}};
  for (LongWord i = 0; i < x.Rows; ++i) result.V.push_back(out(fit.At(x, i)));
  AResult = ArrayOf(result);
  return TStatOutcome::Done;
}

}  // namespace

TStatOutcome ArrayFunction(const std::string& AName, const std::vector<TVal>& AArgs, TStatHost& AHost, TVal& AResult) {
  const std::size_t argc = AArgs.size();
  if (AName == "LINEST" || AName == "LOGEST" || AName == "TREND" || AName == "GROWTH")
    return Regression(AName, AArgs, AHost, AResult);
  TsErrorValue e = errOK;
  // The arguments as matrices of numbers: false with the result set, or
  // with the outcome NotCalculated.
  TStatOutcome outcome = TStatOutcome::Done;
  auto numbers = [&](std::size_t i, TNumbers& AOut) {
    const int r = NumbersOf(AHost, AArgs[i], AOut, e);
    if (r == 0) outcome = TStatOutcome::NotCalculated;
    if (r < 0) AResult = TVal::Err(e);
    return r > 0;
  };
  if (AName == "MMULT") {
    if (argc != 2) return TStatOutcome::NotCalculated;
    TNumbers a, b;
    if (!numbers(0, a) || !numbers(1, b)) return outcome;
    if (a.Cols != b.Rows) {
      AResult = TVal::Err(errWrongType);
      return outcome;
    }
    TNumbers p{a.Rows, b.Cols, std::vector<Double>(std::size_t(a.Rows) * b.Cols, 0.0)};
    for (LongWord i = 0; i < a.Rows; ++i)
      for (LongWord j = 0; j < b.Cols; ++j)
        for (LongWord l = 0; l < a.Cols; ++l) p(i, j) += a(i, l) * b(l, j);
    AResult = ArrayOf(p);
    return outcome;
  }
  if (AName == "MINVERSE" || AName == "MDETERM") {
    if (argc != 1) return TStatOutcome::NotCalculated;
    TNumbers a;
    if (!numbers(0, a)) return outcome;
    if (a.Rows != a.Cols) {
      AResult = TVal::Err(errWrongType);
      return outcome;
    }
    TNumbers inverse = Identity(a.Rows);
    Double det;
    const bool regular = Solve(a, inverse, det);
    if (AName == "MDETERM")
      AResult = std::isfinite(det) ? TVal::Num(det) : TVal::Err(errOverflow);
    else
      AResult = regular ? ArrayOf(inverse) : TVal::Err(errOverflow);
    return outcome;
  }
  if (AName == "MUNIT") {
    if (argc != 1) return TStatOutcome::NotCalculated;
    Double n;
    if (!fpcalc_array::ToNumber(AHost.Scalar(AArgs[0]), n, e)) {
      AResult = TVal::Err(e);
      return outcome;
    }
    n = std::trunc(n);
    if (n < 1 || n * n > kMaxCells) {
      AResult = TVal::Err(n < 1 ? errOverflow : errWrongType);
      return outcome;
    }
    AResult = ArrayOf(Identity(LongWord(n)));
    return outcome;
  }
  if (AName == "TRANSPOSE") {
    if (argc != 1) return TStatOutcome::NotCalculated;
    TMatrix m;
    if (!AHost.Matrix(AArgs[0], m)) {
      AResult = TVal::Err(errWrongType);
      return outcome;
    }
    if (Double(m.Rows) * m.Cols > kMaxCells) return TStatOutcome::NotCalculated;
    std::vector<TVal> values;
    for (LongWord c = 0; c < m.Cols; ++c)
      for (LongWord r = 0; r < m.Rows; ++r) {
        TVal v = m.At(r, c);
        values.push_back(v.Kind == TVal::vEmpty ? TVal::Num(0) : v);
      }
    AResult = ArrayValue(m.Cols, m.Rows, std::move(values));
    return outcome;
  }
  if (AName == "FREQUENCY") {
    if (argc != 2) return TStatOutcome::NotCalculated;
    // The numbers of the data and of the bins (other values passed over).
    std::vector<Double> lists[2];
    for (int i = 0; i < 2; ++i) {
      TMatrix m;
      if (!AHost.Matrix(AArgs[std::size_t(i)], m)) {
        AResult = TVal::Err(errWrongType);
        return outcome;
      }
      for (const TVal& v : m.Head) {
        if (v.IsErr()) {
          AResult = v;
          return outcome;
        }
        if (v.Kind == TVal::vNumber) lists[i].push_back(v.N);
      }
    }
    // Each value counts in the least bin not below it; the counts go in
    // the bins' order from the least, as Gnumeric gives them (Excel: in the
    // order the bins are given).
    std::vector<Double>& bins = lists[1];
    std::sort(bins.begin(), bins.end());
    std::vector<Double> counts(bins.size() + 1, 0.0);
    for (Double x : lists[0]) ++counts[std::size_t(std::lower_bound(bins.begin(), bins.end(), x) - bins.begin())];
    AResult = ArrayOf(TNumbers{LongWord(counts.size()), 1, counts});
    return outcome;
  }
  return TStatOutcome::NotStatistical;
}

TVal IndexOf(const TVal& AArray, Double ARow, Double ACol, bool AColGiven) {
  const TMatrix& m = *AArray.Array;
  Double r = std::trunc(ARow), c = std::trunc(ACol);
  // One row: the number given is the column.
  if (!AColGiven && m.Rows == 1 && m.Cols > 1) std::swap(r, c);
  if (!AColGiven && m.Cols == 1 && c == 0) c = 1;
  if (r < 0 || c < 0 || r > m.Rows || c > m.Cols) return TVal::Err(errIllegalRef);
  if (r > 0 && c > 0) return m.At(LongWord(r) - 1, LongWord(c) - 1);
  // A whole row or column of the array.
  std::vector<TVal> values;
  if (r > 0) {
    for (LongWord j = 0; j < m.Cols; ++j) values.push_back(m.At(LongWord(r) - 1, j));
    return ArrayValue(1, m.Cols, std::move(values));
  }
  if (c > 0) {
    for (LongWord i = 0; i < m.Rows; ++i) values.push_back(m.At(i, LongWord(c) - 1));
    return ArrayValue(m.Rows, 1, std::move(values));
  }
  return AArray;
}

TVal ArrayValue(LongWord ARows, LongWord ACols, std::vector<TVal> AValues) {
  auto m = std::make_shared<TMatrix>();
  m->Rows = ARows;
  m->Cols = ACols;
  m->HeadRows = ARows;
  m->Head = std::move(AValues);
  m->Tail.assign(ACols, TVal());
  m->Whole = true;
  TVal v;
  v.Kind = TVal::vArray;
  v.Array = std::move(m);
  return v;
}

}  // namespace fpcalc_stat
