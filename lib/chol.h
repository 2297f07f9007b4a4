// Solution of a symmetric positive-definite system a x = b by the Cholesky method, in place.
// Only the lower triangle of a is read.  A non-positive pivot is reported (routine "CHLSKY", the column
// number) and stepped over; a zero pivot then makes a substitution divide by zero, an arithmetic fault.
// The solve tells its caller which pivots make its solution untrustworthy, so that the program can say so
// at its end.
// The work follows the profile of the matrix (the zeros before the first non-zero of each row stay zeros
// in the factor): for a mesh numbered so that neighbours have near numbers it is of the order of the sum
// of the squared row lengths, and the results are bit for bit those of the method's dense loops.
#pragma once

#include <cstdint>
#include <string>

#include "matrix.h"
#include "report.h"

namespace fc {

// The pivots of a decomposition that make its solution untrustworthy: those it stepped over (not
// positive, each reported) and those that lost all their significant digits (positive, but no larger than
// the single precision's epsilon times the diagonal element they came from: the matrix is singular to
// working precision, and the pivot is what the rounding left of a zero).  For each, how many and the
// column of the first (0 for none).
struct PivotFindings {
  std::int32_t not_positive = 0;
  std::int32_t first_not_positive = 0;
  std::int32_t lost_digits = 0;
  std::int32_t first_lost_digits = 0;
  bool any() const { return not_positive > 0 || lost_digits > 0; }
};

// What a program can say of a zero pivot j, for the diagnostic of the division by it ("node 12 may belong
// to no element").
using PivotCause = std::string (*)(std::int32_t j);

// CHLSKY(a, a), FWDSUB(a, b, b), BAKSUB(a, b, x): afterwards a holds L and its transpose, b holds y.
// An order below 1 solves nothing.  An arithmetic fault names the step in which it struck and, for a
// division by a zero pivot, the pivot and what `cause` says of it.
// The findings are CHLSKY's, which reports each pivot it steps over to `report` (routine "CHLSKY", the
// column).
PivotFindings CHLSOL(ErrorReport report, RealArray a, RealArray x, RealArray b, std::int32_t n, std::int32_t ld,
                     PivotCause cause = nullptr);
PivotFindings CHLSKY(ErrorReport report, RealArray a, RealArray l, std::int32_t n, std::int32_t ld);
void FWDSUB(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld);
void BAKSUB(RealArray l, RealArray y, RealArray x, std::int32_t n, std::int32_t ld);

}  // namespace fc
