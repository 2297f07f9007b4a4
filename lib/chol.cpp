#include "chol.h"

#include <algorithm>
#include <span>
#include <vector>

#include "errmsg.h"
#include "fatal.h"
#include "fault.h"

namespace fc {

namespace {

// A fault of a substitution, named: a division by zero there is a division by a pivot that CHLSKY stepped
// over, the first that the substitution meets.
[[noreturn]] void substitution_fault(const Fatal& fault, std::string_view routine, RealArray l, std::int32_t n,
                                     std::int32_t ld, bool forward, PivotCause cause) {
  std::string reason;
  for (std::int32_t k = 1; k <= n && is_division_by_zero(fault); ++k) {
    const std::int32_t j = forward ? k : n + 1 - k;
    if (l(j, j, ld) != 0.0_r) continue;
    reason = "pivot " + std::to_string(j) + " was 0.0: the matrix is singular";
    if (cause != nullptr) reason += "; " + cause(j);
    break;
  }
  name_fault(fault, routine, "", reason);
}

}  // namespace

void CHLSOL(Console& con, RealArray a, RealArray x, RealArray b, std::int32_t n, std::int32_t ld, PivotCause cause) {
  // The substitutions start with element 1 and element n unconditionally; an empty system has nothing
  // to solve, so nothing is touched.
  if (n < 1) return;
  try {
    CHLSKY(con, a, a, n, ld);
  } catch (const Fatal& fault) {
    name_fault(fault, "CHLSKY", "", "");
  }
  try {
    FWDSUB(a, b, b, n, ld);
  } catch (const Fatal& fault) {
    substitution_fault(fault, "FWDSUB", a, n, ld, true, cause);
  }
  try {
    BAKSUB(a, b, x, n, ld);
  } catch (const Fatal& fault) {
    substitution_fault(fault, "BAKSUB", a, n, ld, false, cause);
  }
}

namespace {

// Column j from the diagonal down as the method states it: the diagonal's products, the pivot test, then
// the elements below; false where the pivot is not positive and the column stays as it was below it.
bool column_by_statements(RealArray a, RealArray l, std::int32_t j, std::int32_t n, std::int32_t ld,
                          std::span<const Real> row) {
  Real ljj = a(j, j, ld);
  for (const Real ljk : row) {
    if (ljk != 0.0_r) ljj = ljj - ljk * ljk;
  }
  l(j, j, ld) = ljj;
  if (l(j, j, ld) <= 0.0_r) return false;
  if (j == n) return true;
  const std::span<Real> below = l.column(j + 1, j, ld, n - j);
  const std::span<Real> given = a.column(j + 1, j, ld, n - j);
  std::copy(given.begin(), given.end(), below.begin());
  if (j > 1) {
    subtract_multiples(below, l.column(j + 1, 1, ld, (j - 2) * ld + (n - j)), static_cast<std::size_t>(ld), row);
  }
  return true;
}

}  // namespace

void CHLSKY(Console& con, RealArray a, RealArray l, std::int32_t n, std::int32_t ld) {
  std::vector<Real> row(static_cast<std::size_t>(std::max(n, 1)));
  std::vector<Real> before(static_cast<std::size_t>(std::max(n, 1)));
  for (std::int32_t j = 1; j <= n; ++j) {
    // Row j left of the diagonal is final: its columns are done.  A zero l(j, k) subtracts an exact zero.
    for (std::int32_t k = 1; k <= j - 1; ++k) row.at(static_cast<std::size_t>(k - 1)) = l(j, k, ld);
    const std::span<const Real> multipliers = std::span<const Real>(row).first(static_cast<std::size_t>(j - 1));
    // The diagonal takes the same products as the elements below it, l(j, k) l(j, k), so the whole column
    // from the diagonal down is computed side by side; where its pivot is not positive, or the column
    // meets a fault, it is put back and computed statement by statement, as the method orders it.
    const std::span<Real> column = l.column(j, j, ld, n - j + 1);
    const std::span<Real> given = a.column(j, j, ld, n - j + 1);
    std::copy(column.begin(), column.end(), before.begin());
    bool positive = false;
    try {
      std::copy(given.begin(), given.end(), column.begin());
      if (j > 1) subtract_multiples(column, l.column(j, 1, ld, (j - 2) * ld + (n - j + 1)), static_cast<std::size_t>(ld), multipliers);
      positive = l(j, j, ld) > 0.0_r;
    } catch (const Fatal&) {
    }
    if (!positive) {
      std::copy(before.begin(), before.begin() + (n - j + 1), column.begin());
      positive = column_by_statements(a, l, j, n, ld, multipliers);
    }
    if (!positive) {
      // The column stays unreduced; later columns use its values as they are.
      ERRMSG(con, "CHLSKY", j);
      continue;
    }
    l(j, j, ld) = sqrt(l(j, j, ld));
    if (j == n) break;
    const std::span<Real> below = l.column(j + 1, j, ld, n - j);
    divide(below, l(j, j, ld));
    for (std::int32_t i = j + 1; i <= n; ++i) l(j, i, ld) = l(i, j, ld);
  }
}

namespace {

// The forward substitution as it is defined: row after row, each taking its products in ascending j.
void forward_by_rows(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld) {
  y(1) = b(1) / l(1, 1, ld);
  for (std::int32_t i = 2; i <= n; ++i) {
    y(i) = b(i);
    // A zero l(i, j) would subtract an exact zero, which changes nothing.
    for (std::int32_t j = 1; j <= i - 1; ++j) {
      if (l(i, j, ld) != 0.0_r) y(i) = y(i) - l(i, j, ld) * y(j);
    }
    y(i) = y(i) / l(i, i, ld);
  }
}

}  // namespace

// Each element takes its products in ascending j whether the rows or the columns run outside, so the
// substitution goes by columns, whose elements are computed side by side.  Where that meets a fault, the
// rows run again from the start, so that the fault is the one the rows meet first.
void FWDSUB(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld) {
  if (n < 1) {
    forward_by_rows(l, b, y, n, ld);  // touches element 1 only, as defined
    return;
  }
  const std::span<Real> bn = b.column(1, 1, n, n);
  const std::vector<Real> given(bn.begin(), bn.end());  // b and y may be one array
  try {
    for (std::int32_t i = 1; i <= n; ++i) y(i) = b(i);
    for (std::int32_t j = 1; j <= n; ++j) {
      y(j) = y(j) / l(j, j, ld);
      if (j < n && y(j) != 0.0_r) subtract_multiple(y.column(j + 1, 1, n, n - j), l.column(j + 1, j, ld, n - j), y(j));
    }
  } catch (const Fatal&) {
    std::copy(given.begin(), given.end(), bn.begin());
    forward_by_rows(l, b, y, n, ld);
  }
}

void BAKSUB(RealArray l, RealArray y, RealArray x, std::int32_t n, std::int32_t ld) {
  x(n) = y(n) / l(n, n, ld);
  for (std::int32_t i = n - 1; i >= 1; --i) {
    // Row i right of the diagonal lies ld apart in storage: both its ends are checked.
    const Real* row = &l(i, i + 1, ld);
    l(i, n, ld);
    const std::span<const Real> solved = x.column(i + 1, 1, n, n - i);
    Real xi = y(i);
    // A zero l(i, j) would subtract an exact zero, which changes nothing.
    for (std::size_t k = 0; k < solved.size(); ++k) {
      const Real lij = row[k * static_cast<std::size_t>(ld)];
      if (lij != 0.0_r) xi = xi - lij * solved[k];
    }
    x(i) = xi / l(i, i, ld);
  }
}

}  // namespace fc
