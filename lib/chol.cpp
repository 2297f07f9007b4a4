#include "chol.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "errmsg.h"
#include "fatal.h"
#include "lanes.h"

namespace fc {

namespace {

// What a substitution's division by zero means: a division by a pivot that CHLSKY stepped over, the
// first that the substitution meets.
struct Pivots {
  RealArray l;
  std::int32_t n;
  std::int32_t ld;
  bool forward;
  PivotCause cause;
};

std::string zero_pivot(const void* context, std::string_view what) {
  const auto& p = *static_cast<const Pivots*>(context);
  if (what != "division by zero") return {};
  for (std::int32_t k = 1; k <= p.n; ++k) {
    const std::int32_t j = p.forward ? k : p.n + 1 - k;
    if (p.l(j, j, p.ld) != 0.0_r) continue;
    std::string reason = "pivot " + std::to_string(j) + " was 0.0: the matrix is singular";
    if (p.cause != nullptr) reason += "; " + p.cause(j);
    return reason;
  }
  return {};
}

}  // namespace

void CHLSOL(Console& con, RealArray a, RealArray x, RealArray b, std::int32_t n, std::int32_t ld, PivotCause cause) {
  // The substitutions start with element 1 and element n unconditionally; an empty system has nothing
  // to solve, so nothing is touched.
  if (n < 1) return;
  {
    const FaultPlace place("CHLSKY");
    CHLSKY(con, a, a, n, ld);
  }
  const Pivots forward{a, n, ld, true, cause};
  {
    const FaultPlace place("FWDSUB", zero_pivot, &forward);
    FWDSUB(a, b, b, n, ld);
  }
  const Pivots backward{a, n, ld, false, cause};
  {
    const FaultPlace place("BAKSUB", zero_pivot, &backward);
    BAKSUB(a, b, x, n, ld);
  }
}

// The elements of a column do not depend on one another, so they take their products side by side, each
// element in ascending k; the diagonal's products l(j, k) l(j, k) are those of the elements below it with
// i = j, so the column is taken from the diagonal down, and the elements below are written only where the
// pivot is positive.  A zero l(j, k) subtracts exact zeros, which change nothing, and is left out.
void CHLSKY(Console& con, RealArray a, RealArray l, std::int32_t n, std::int32_t ld) {
  for (std::int32_t j = 1; j <= n; ++j) {
    const std::int32_t rows = n - j + 1;
    // Columns 1 .. j - 1 from row j down; the first element of each is l(j, k).
    const Columns left = l.columns(j, 1, ld, rows, j - 1);
    const bool positive = side_by_side_chain(
        l.column(j, j, ld, rows), a.column(j, j, ld, rows), 1, j - 1, left, [&](std::int32_t k) { return left(k)[0]; },
        [](auto lij, auto lik, auto ljk) { return decltype(lij)(lij - lik * ljk); },
        [&](std::size_t e) { return e > 0 || l(j, j, ld) > 0.0_r; });
    if (!positive) {
      // The column stays unreduced; later columns use its values as they are.
      ERRMSG(con, "CHLSKY", j);
      continue;
    }
    l(j, j, ld) = sqrt(l(j, j, ld));
    const std::span<Real> below = l.column(j + 1, j, ld, n - j);
    side_by_side(below, [&](auto lij) { return decltype(lij)(lij / l(j, j, ld)); }, below);
    for (std::int32_t i = j + 1; i <= n; ++i) l(j, i, ld) = l(i, j, ld);
  }
}

// The rows go in blocks: the products of a block's rows with the y(j) before the block do not depend on
// one another, so they are taken side by side, each row in ascending j; then each row in turn takes its
// products within the block and its division, so that every statement of a row, and any fault it meets,
// comes after the rows above it.  A zero y(j) subtracts exact zeros, which change nothing, and is left out.
void FWDSUB(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld) {
  constexpr std::int32_t block = 8;
  y(1) = b(1) / l(1, 1, ld);
  for (std::int32_t first = 2; first <= n; first += block) {
    const std::int32_t rows = std::min(block, n - first + 1);
    const std::span<const Real> solved = y.column(1, 1, n, first - 1);
    side_by_side_chain(
        y.column(first, 1, n, rows), b.column(first, 1, n, rows), 1, first - 1, l.columns(first, 1, ld, rows, first - 1),
        [&](std::int32_t j) { return solved[static_cast<std::size_t>(j - 1)]; },
        [](auto yi, auto lij, auto yj) { return decltype(yi)(yi - lij * yj); },
        [&](std::size_t e) {
          const auto i = first + static_cast<std::int32_t>(e);
          for (std::int32_t j = first; j <= i - 1; ++j) {
            if (y(j) != 0.0_r) y(i) = y(i) - l(i, j, ld) * y(j);
          }
          y(i) = y(i) / l(i, i, ld);
          return true;
        });
  }
}

void BAKSUB(RealArray l, RealArray y, RealArray x, std::int32_t n, std::int32_t ld) {
  x(n) = y(n) / l(n, n, ld);
  for (std::int32_t i = n - 1; i >= 1; --i) {
    // Row i right of the diagonal lies ld apart in storage: both its ends are checked.
    const Real* row = &l(i, i + 1, ld);
    l(i, n, ld);
    Real xi = y(i);
    // A zero l(i, j) subtracts an exact zero, which changes nothing.
    for (std::int32_t j = i + 1; j <= n; ++j) {
      const Real lij = row[static_cast<std::ptrdiff_t>(j - i - 1) * ld];
      if (lij != 0.0_r) xi = xi - lij * x(j);
    }
    x(i) = xi / l(i, i, ld);
  }
}

}  // namespace fc
