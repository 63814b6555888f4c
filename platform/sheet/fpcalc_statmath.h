// The special functions under the statistical functions of the formula
// calculator: the logarithm of the gamma function (Lanczos' sum), the
// normal distribution and its inverse (Acklam's start, polished with
// Halley's step), the incomplete gamma and beta functions (series and
// continued fractions), the binomial and Poisson probabilities (Loader's
// saddle point form), and a root finder for the inverses.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

namespace fpcalc_statmath {

Double LogGamma(Double X);
// The gamma function itself (negative non-integers too); NaN at a pole.
Double Gamma(Double X);
Double LogBeta(Double A, Double B);

// The standard normal distribution: its density, the part below X and the
// part above it; the inverse of the part below.
Double NormalPdf(Double X);
Double NormalCdf(Double X);
Double NormalUpper(Double X);
Double NormalQuantile(Double P);

// The regularized incomplete gamma function: P(A, X) (AUpper: Q = 1 - P,
// each calculated on its own).
Double GammaP(Double A, Double X, bool AUpper);
// The regularized incomplete beta function I_X(A, B) given X and 1 - X
// (AUpper: 1 - I, calculated on its own).
Double BetaI(Double X, Double Y, Double A, Double B, bool AUpper);

// The probability of X successes in N trials of probability P (Q = 1 - P),
// and of X events where LAMBDA are expected; X and N need not be whole
// (the densities of the gamma and beta distributions use them so).
Double BinomialPmf(Double X, Double N, Double P, Double Q);
Double PoissonPmf(Double X, Double Lambda);

// The densities of the distributions the inverses need.
Double GammaPdf(Double X, Double Shape);  // scale 1
Double BetaPdf(Double X, Double A, Double B);

// The point where a continuous distribution's part below (or above, for
// AUpper) is P: ACdf(x, AUpper) increasing (decreasing) in x over [ALow,
// AHigh) (AHigh may be infinite).  NaN when not found.
Double Quantile(const std::function<Double(Double, bool)>& ACdf, Double P, bool AUpper, Double ALow, Double AHigh);

}  // namespace fpcalc_statmath
