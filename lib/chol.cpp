#include "chol.h"

#include <span>

#include "errmsg.h"
#include "lanes.h"

namespace fc {

void CHLSOL(Console& con, RealArray a, RealArray x, RealArray b, std::int32_t n, std::int32_t ld) {
  // The substitutions start with element 1 and element n unconditionally; an empty system has nothing
  // to solve, so nothing is touched.
  if (n < 1) return;
  CHLSKY(con, a, a, n, ld);
  FWDSUB(a, b, b, n, ld);
  BAKSUB(a, b, x, n, ld);
}

// The elements of a column below the diagonal do not depend on one another, so they take the products of
// step 2 side by side, each element in ascending k.  On the diagonal a zero l(j, k) subtracts an exact
// zero, which changes nothing, and is left out.
void CHLSKY(Console& con, RealArray a, RealArray l, std::int32_t n, std::int32_t ld) {
  for (std::int32_t j = 1; j <= n; ++j) {
    l(j, j, ld) = a(j, j, ld);
    for (std::int32_t k = 1; k <= j - 1; ++k) {
      if (l(j, k, ld) != 0.0_r) l(j, j, ld) = l(j, j, ld) - l(j, k, ld) * l(j, k, ld);
    }
    if (l(j, j, ld) <= 0.0_r) {
      // The column stays unreduced; later columns use its values as they are.
      ERRMSG(con, "CHLSKY", j);
      continue;
    }
    l(j, j, ld) = sqrt(l(j, j, ld));
    const std::span<Real> below = l.column(j + 1, j, ld, n - j);
    for (std::int32_t i = j + 1; i <= n; ++i) l(i, j, ld) = a(i, j, ld);
    side_by_side_chain(below, 1, j - 1, [&](std::int32_t k) { return l.column(j + 1, k, ld, n - j); },
                       [&](std::int32_t k) { return l(j, k, ld); },
                       [](auto lij, auto lik, Real ljk) { return decltype(lij)(lij - lik * ljk); });
    side_by_side(below, [&](auto lij) { return decltype(lij)(lij / l(j, j, ld)); }, below);
    for (std::int32_t i = j + 1; i <= n; ++i) l(j, i, ld) = l(i, j, ld);
  }
}

void FWDSUB(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld) {
  y(1) = b(1) / l(1, 1, ld);
  for (std::int32_t i = 2; i <= n; ++i) {
    y(i) = b(i);
    // A zero l(i, j) subtracts an exact zero, which changes nothing.
    for (std::int32_t j = 1; j <= i - 1; ++j) {
      if (l(i, j, ld) != 0.0_r) y(i) = y(i) - l(i, j, ld) * y(j);
    }
    y(i) = y(i) / l(i, i, ld);
  }
}

void BAKSUB(RealArray l, RealArray y, RealArray x, std::int32_t n, std::int32_t ld) {
  x(n) = y(n) / l(n, n, ld);
  for (std::int32_t i = n - 1; i >= 1; --i) {
    x(i) = y(i);
    // A zero l(i, j) subtracts an exact zero, which changes nothing.
    for (std::int32_t j = i + 1; j <= n; ++j) {
      if (l(i, j, ld) != 0.0_r) x(i) = x(i) - l(i, j, ld) * x(j);
    }
    x(i) = x(i) / l(i, i, ld);
  }
}

}  // namespace fc
