// The solver at the large build's scale: the grid Laplacian of up to 961 nodes solved right, and its cost
// following the band rather than the order of the matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "chol.h"
#include "chol_systems.h"
#include "console.h"
#include "errmsg.h"

namespace {

using fc::Real;
using fc::bench::LargeMatrix;
using fc::bench::LargeVector;
using namespace fc::literals;

struct Solver {
  fc::MemorySource in{""};
  fc::StringSink sink;
  fc::Output out{sink, fc::OutputMode::file};
  fc::Console con{"test", in, out};
  std::unique_ptr<LargeMatrix> a = std::make_unique<LargeMatrix>();
  std::unique_ptr<LargeVector> x = std::make_unique<LargeVector>();
  std::unique_ptr<LargeVector> b = std::make_unique<LargeVector>();

  // The least wall time of `runs` solves of system a x = 1, the copy of the system left out.
  double least_seconds(const LargeMatrix& system, int n, int runs) {
    double least = 1e30;
    for (int r = 0; r < runs; ++r) {
      *a = system;
      for (int i = 1; i <= n; ++i) (*b)(i) = 1.0_r;
      const auto start = std::chrono::steady_clock::now();
      fc::CHLSOL(fc::errmsg_on(con), *a, *x, *b, n, fc::bench::large_ld);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      least = std::min(least, took.count());
    }
    return least;
  }
};

double value(Real r) { return static_cast<double>(r.to_float()); }

// x(k) = 1 + (k mod 5) / 4: every product with the matrix's 4 and -1, and every sum of a row, is exact in
// single precision, so b = A x is the exact right-hand side of the known solution.
Real known(int k) { return Real(1.0_r + fc::real(k % 5) / 4.0_r); }

class GridSolve : public testing::TestWithParam<int> {};

TEST_P(GridSolve, GivesBackTheVectorWhoseProductItWasGiven) {
  const int g = GetParam();
  const int n = g * g;
  Solver s;
  fc::bench::grid_laplacian(*s.a, g);
  for (int i = 1; i <= n; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= n; ++j) {
      const Real aij = i >= j ? (*s.a)(i, j) : (*s.a)(j, i);
      sum += value(aij) * value(known(j));
    }
    (*s.b)(i) = Real::nearest(sum);
    ASSERT_EQ(value((*s.b)(i)), sum) << "row " << i;
  }
  fc::CHLSOL(fc::errmsg_on(s.con), *s.a, *s.x, *s.b, n, fc::bench::large_ld);
  s.out.flush();
  EXPECT_EQ(s.sink.data, "") << "no pivot may be reported";
  // The matrix's eigenvalues lie in 8 sin^2(pi / (2 (g + 1))) .. 8, so its condition number is
  // 1 / sin^2(pi / (2 (g + 1))), 59 for g = 11 and 416 for g = 31: a solution right to single precision
  // is within a small multiple of that times the unit roundoff 2^-24 of the largest component, 2.
  const double pi = std::acos(-1.0);
  const double condition = 1.0 / std::pow(std::sin(pi / (2.0 * (g + 1))), 2);
  double worst = 0.0;
  for (int k = 1; k <= n; ++k) worst = std::max(worst, std::abs(value((*s.x)(k)) - value(known(k))));
  EXPECT_LE(worst, 2.0 * condition * std::ldexp(1.0, -24) * 2.0) << "largest error of the solution";
}

INSTANTIATE_TEST_SUITE_P(Grids, GridSolve, testing::Values(11, 21, 31));

// The least of several runs of each, so that a moment of load on the machine does not decide: the grid
// Laplacian of 961 nodes (bandwidth 31) takes at most 5 % of a dense matrix of the same order, and from
// 441 to 961 nodes its time grows by at most 6 (n b^2 grows by 4.9).
TEST(SolverCost, FollowsTheBand) {
#ifndef FC_TIMED_BUILD
  GTEST_SKIP() << "timed in a Release build without sanitizers only";
#endif
  Solver s;
  auto system = std::make_unique<LargeMatrix>();
  fc::bench::grid_laplacian(*system, 21);
  const double grid441 = s.least_seconds(*system, 441, 20);
  fc::bench::grid_laplacian(*system, 31);
  const double grid961 = s.least_seconds(*system, 961, 10);
  fc::bench::dense_matrix(*system, 961);
  const double dense961 = s.least_seconds(*system, 961, 3);
  RecordProperty("grid441_us", static_cast<int>(grid441 * 1e6));
  RecordProperty("grid961_us", static_cast<int>(grid961 * 1e6));
  RecordProperty("dense961_us", static_cast<int>(dense961 * 1e6));
  std::printf("CHLSOL: grid 441 %.0f us, grid 961 %.0f us, dense 961 %.0f us; grid 961 / dense %.3f, "
              "grid 961 / grid 441 %.2f\n",
              grid441 * 1e6, grid961 * 1e6, dense961 * 1e6, grid961 / dense961, grid961 / grid441);
  EXPECT_LE(grid961, 0.05 * dense961);
  EXPECT_LE(grid961, 6.0 * grid441);
}

}  // namespace
