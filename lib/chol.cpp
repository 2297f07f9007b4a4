#include "chol.h"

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
  for (std::int32_t j = 1; j <= n; ++j) {
    l(j, j, ld) = a(j, j, ld);
    for (std::int32_t k = 1; k <= j - 1; ++k) l(j, j, ld) = l(j, j, ld) - l(j, k, ld) * l(j, k, ld);
    if (l(j, j, ld) <= 0.0_r) {
      // The column stays unreduced; later columns use its values as they are.
      ERRMSG(con, "CHLSKY", j);
      continue;
    }
    l(j, j, ld) = sqrt(l(j, j, ld));
    // The elements below the diagonal, each with its products taken in ascending k.  The rows run inside
    // the k loop, a column at a time, so that elements that do not depend on one another are computed
    // together; a zero l(j, k) would subtract exact zeros, which changes nothing.
    for (std::int32_t i = j + 1; i <= n; ++i) l(i, j, ld) = a(i, j, ld);
    const std::span<Real> lj = l.column(j + 1, j, ld, n - j);
    for (std::int32_t k = 1; k <= j - 1; ++k) {
      const Real ljk = l(j, k, ld);
      if (ljk == 0.0_r) continue;
      subtract_multiple(lj, l.column(j + 1, k, ld, n - j), ljk);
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
