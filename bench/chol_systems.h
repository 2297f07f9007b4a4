// The systems on which the solver's cost is measured at scale, in arrays with the leading dimension of
// the large build's global matrix: the grid Laplacian, whose profile is a band, and a dense matrix.
#pragma once

#include "arith.h"
#include "matrix.h"

namespace fc::bench {

using namespace fc::literals;

constexpr int large_ld = 999;
using LargeMatrix = Mat<Real, large_ld, large_ld>;
using LargeVector = Vec<Real, large_ld>;

// The five-point Laplacian of a g-by-g grid whose nodes are numbered row by row: 4 on the diagonal, -1
// for each neighbour along the row and across it, so the bandwidth is g.  Only the lower triangle is set,
// all the solver reads; the rest of the first g * g columns is zero.
inline void grid_laplacian(LargeMatrix& a, int g) {
  const int n = g * g;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) a(i, j) = 0.0_r;
  }
  for (int k = 1; k <= n; ++k) {
    a(k, k) = 4.0_r;
    if (k % g != 0) a(k + 1, k) = Real(-1.0_r);  // the next node of the same row
    if (k + g <= n) a(k + g, k) = Real(-1.0_r);  // the node above
  }
}

// A symmetric positive-definite matrix of order n with no zero: 1 / (i + j) off the diagonal and n + 1,
// more than the sum of a row's other elements, on it.
inline void dense_matrix(LargeMatrix& a, int n) {
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) a(i, j) = i == j ? real(n + 1) : Real(1.0_r / real(i + j));
  }
}

}  // namespace fc::bench
