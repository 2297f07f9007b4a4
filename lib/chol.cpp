#include "chol.h"

#include <algorithm>
#include <span>
#include <vector>

#include "errmsg.h"

namespace fc {

void CHLSOL(Console& con, RealArray a, RealArray x, RealArray b, std::int32_t n, std::int32_t ld) {
  // The substitutions start with element 1 and element n unconditionally; an empty system has nothing
  // to solve, so nothing is touched.
  if (n < 1) return;
  CHLSKY(con, a, a, n, ld);
  FWDSUB(a, b, b, n, ld);
  BAKSUB(a, b, x, n, ld);
}

void CHLSKY(Console& con, RealArray a, RealArray l, std::int32_t n, std::int32_t ld) {
  std::vector<Real> row(static_cast<std::size_t>(std::max(n, 1)));
  for (std::int32_t j = 1; j <= n; ++j) {
    l(j, j, ld) = a(j, j, ld);
    for (std::int32_t k = 1; k <= j - 1; ++k) l(j, j, ld) = l(j, j, ld) - l(j, k, ld) * l(j, k, ld);
    if (l(j, j, ld) <= 0.0_r) {
      // The column stays unreduced; later columns use its values as they are.
      ERRMSG(con, "CHLSKY", j);
      continue;
    }
    l(j, j, ld) = sqrt(l(j, j, ld));
    // The elements below the diagonal, each with its products taken in ascending k; the elements do not
    // depend on one another, so they are computed side by side.  Row j's multipliers are gathered first.
    for (std::int32_t i = j + 1; i <= n; ++i) l(i, j, ld) = a(i, j, ld);
    if (j > 1 && j < n) {
      for (std::int32_t k = 1; k <= j - 1; ++k) row.at(static_cast<std::size_t>(k - 1)) = l(j, k, ld);
      subtract_multiples(l.column(j + 1, j, ld, n - j), l.column(j + 1, 1, ld, (j - 2) * ld + (n - j)),
                         static_cast<std::size_t>(ld), std::span<const Real>(row).first(static_cast<std::size_t>(j - 1)));
    }
    for (std::int32_t i = j + 1; i <= n; ++i) {
      l(i, j, ld) = l(i, j, ld) / l(j, j, ld);
      l(j, i, ld) = l(i, j, ld);
    }
  }
}

void FWDSUB(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld) {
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

void BAKSUB(RealArray l, RealArray y, RealArray x, std::int32_t n, std::int32_t ld) {
  x(n) = y(n) / l(n, n, ld);
  for (std::int32_t i = n - 1; i >= 1; --i) {
    x(i) = y(i);
    for (std::int32_t j = i + 1; j <= n; ++j) {
      if (l(i, j, ld) != 0.0_r) x(i) = x(i) - l(i, j, ld) * x(j);
    }
    x(i) = x(i) / l(i, i, ld);
  }
}

}  // namespace fc
