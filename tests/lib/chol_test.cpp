#include "chol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "errmsg.h"
#include "reals.h"

namespace {

using fc::Real;
using namespace fc::literals;

// A console whose output is collected in file mode, and the solver's reports written to it by ERRMSG, as
// the programs have them written.
struct Bench {
  fc::MemorySource in{""};
  fc::StringSink sink;
  fc::Output out{sink, fc::OutputMode::file};
  fc::Console con{"test", in, out};
  fc::ErrorReport report() { return fc::errmsg_on(con); }
  std::string text() {
    out.flush();
    return sink.data;
  }
};

using fc_test::f;

TEST(Chlsol, OneByOne) {
  Bench b;
  fc::Mat<Real, 1, 1> a;
  fc::Vec<Real, 1> x, rhs;
  a(1, 1) = 4.0_r;
  rhs(1) = 2.0_r;
  fc::CHLSOL(b.report(), a, x, rhs, 1, 1);
  EXPECT_EQ(f(a(1, 1)), 2.0f);
  EXPECT_EQ(f(rhs(1)), 1.0f);
  EXPECT_EQ(f(x(1)), 0.5f);
  EXPECT_EQ(b.text(), "");
}

TEST(Chlsol, Diagonal) {
  Bench b;
  fc::Mat<Real, 2, 2> a;
  fc::Vec<Real, 2> x, rhs;
  a(1, 1) = 4.0_r;
  a(2, 2) = 9.0_r;
  rhs(1) = 8.0_r;
  rhs(2) = 27.0_r;
  fc::CHLSOL(b.report(), a, x, rhs, 2, 2);
  EXPECT_EQ(f(a(1, 1)), 2.0f);
  EXPECT_EQ(f(a(2, 2)), 3.0f);
  EXPECT_EQ(f(a(1, 2)), 0.0f);
  EXPECT_EQ(f(a(2, 1)), 0.0f);
  EXPECT_EQ(f(rhs(1)), 4.0f);
  EXPECT_EQ(f(rhs(2)), 9.0f);
  EXPECT_EQ(f(x(1)), 2.0f);
  EXPECT_EQ(f(x(2)), 3.0f);
}

TEST(Chlsol, FactorHeldInBothTriangles) {
  // [[4, 2], [2, 5]] = L Lt with L = [[2, 0], [1, 2]]; the upper triangle of the input is never read.
  for (float upper : {2.0f, 1234.5f, -7.0f}) {
    Bench b;
    fc::Mat<Real, 2, 2> a;
    fc::Vec<Real, 2> x, rhs;
    a(1, 1) = 4.0_r;
    a(2, 1) = 2.0_r;
    a(1, 2) = Real::from_float(upper);
    a(2, 2) = 5.0_r;
    rhs(1) = 2.0_r;
    rhs(2) = 1.0_r;
    fc::CHLSOL(b.report(), a, x, rhs, 2, 2);
    EXPECT_EQ(f(a(1, 1)), 2.0f);
    EXPECT_EQ(f(a(2, 1)), 1.0f);
    EXPECT_EQ(f(a(1, 2)), 1.0f);
    EXPECT_EQ(f(a(2, 2)), 2.0f);
    EXPECT_EQ(f(rhs(1)), 1.0f);
    EXPECT_EQ(f(rhs(2)), 0.0f);
    EXPECT_EQ(f(x(1)), 0.5f);
    EXPECT_EQ(f(x(2)), 0.0f);
  }
}

TEST(Chlsol, LeadingBlockOfALargerArray) {
  // The 2-by-2 system of the previous case in a 5-by-5 array: nothing outside the block is touched.
  Bench b;
  fc::Mat<Real, 5, 5> a;
  fc::Vec<Real, 5> x, rhs;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) a(i, j) = 7.0_r;
  a(1, 1) = 4.0_r;
  a(2, 1) = 2.0_r;
  a(2, 2) = 5.0_r;
  rhs(1) = 2.0_r;
  rhs(2) = 1.0_r;
  for (int i = 3; i <= 5; ++i) rhs(i) = x(i) = 3.0_r;
  fc::CHLSOL(b.report(), a, x, rhs, 2, 5);
  EXPECT_EQ(f(x(1)), 0.5f);
  EXPECT_EQ(f(x(2)), 0.0f);
  for (int j = 1; j <= 5; ++j) {
    for (int i = 1; i <= 5; ++i) {
      if (i > 2 || j > 2) {
        EXPECT_EQ(f(a(i, j)), 7.0f) << i << "," << j;
      }
    }
  }
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(f(x(i)), 3.0f);
}

TEST(Chlsol, AnEmptySystemTouchesNothing) {
  for (int n : {0, -1}) {
    Bench b;
    fc::Mat<Real, 2, 2> a;
    fc::Vec<Real, 2> x, rhs;
    x(1) = 5.0_r;
    rhs(1) = 6.0_r;
    fc::CHLSOL(b.report(), a, x, rhs, n, 2);
    EXPECT_EQ(f(x(1)), 5.0f);
    EXPECT_EQ(f(rhs(1)), 6.0f);
    EXPECT_EQ(b.text(), "");
  }
}

TEST(Chlsol, AZeroPivotIsReportedThenTheSubstitutionFaults) {
  Bench b;
  fc::Mat<Real, 3, 3> a;
  fc::Vec<Real, 3> x, rhs;
  a(1, 1) = 1.0_r;
  a(3, 3) = 1.0_r;
  rhs(1) = rhs(2) = rhs(3) = 1.0_r;
  try {
    fc::CHLSOL(b.report(), a, x, rhs, 3, 3);
    FAIL() << "the division by the zero pivot must end the run";
  } catch (const fc::Fatal& fatal) {
    EXPECT_EQ(fatal.kind(), fc::FatalKind::arithmetic);
    // The fault names the substitution and the pivot it divided by.
    EXPECT_STREQ(fatal.what(), "arithmetic fault in FWDSUB: division by zero (pivot 2 was 0.0: the matrix is singular)");
  }
  EXPECT_EQ(b.text(), " \r\n Error  in  routine CHLSKY, error number     2\r\n");
}

// What the caller says of the zero pivot follows what the solver says of it.
TEST(Chlsol, TheCallersCauseOfAZeroPivot) {
  Bench b;
  fc::Mat<Real, 2, 2> a;
  fc::Vec<Real, 2> x, rhs;
  a(2, 2) = 4.0_r;
  rhs(1) = rhs(2) = 1.0_r;
  try {
    fc::CHLSOL(b.report(), a, x, rhs, 2, 2, [](std::int32_t j) { return "column " + std::to_string(j) + " is empty"; });
    FAIL() << "the division by the zero pivot must end the run";
  } catch (const fc::Fatal& fatal) {
    EXPECT_STREQ(fatal.what(),
                 "arithmetic fault in FWDSUB: division by zero (pivot 1 was 0.0: the matrix is singular; column 1 is empty)");
  }
}

// The solver knows nothing of the console: each pivot it steps over goes to the report it is given, by
// routine and column, in the order met.
TEST(Chlsol, SteppedOverPivotsGoToTheGivenReport) {
  struct Reports {
    std::vector<std::pair<std::string, std::int32_t>> seen;
  } reports;
  const fc::ErrorReport report(
      [](void* context, std::string_view name, std::int32_t number) {
        static_cast<Reports*>(context)->seen.emplace_back(std::string(name), number);
      },
      &reports);
  // diag(-1, 4, -2): columns 1 and 3 are not positive and stay as they are; no pivot is zero, so the
  // substitutions divide without fault.
  fc::Mat<Real, 3, 3> a;
  fc::Vec<Real, 3> x, rhs;
  a(1, 1) = -1.0_r;
  a(2, 2) = 4.0_r;
  a(3, 3) = -2.0_r;
  rhs(1) = rhs(2) = rhs(3) = 1.0_r;
  const fc::PivotFindings found = fc::CHLSOL(report, a, x, rhs, 3, 3);
  const std::vector<std::pair<std::string, std::int32_t>> expected = {{"CHLSKY", 1}, {"CHLSKY", 3}};
  EXPECT_EQ(reports.seen, expected);
  EXPECT_EQ(found.not_positive, 2);
  EXPECT_EQ(found.first_not_positive, 1);
}

TEST(Chlsol, ANegativePivotIsReportedAndTheSolveGoesOn) {
  // [[1, 2], [2, 1]]: the reduced second pivot is 1 - 4 = -3; the substitution divides by it without fault.
  Bench b;
  fc::Mat<Real, 2, 2> a;
  fc::Vec<Real, 2> x, rhs;
  a(1, 1) = 1.0_r;
  a(2, 1) = 2.0_r;
  a(2, 2) = 1.0_r;
  rhs(1) = 1.0_r;
  rhs(2) = 1.0_r;
  fc::CHLSOL(b.report(), a, x, rhs, 2, 2);
  EXPECT_EQ(b.text(), " \r\n Error  in  routine CHLSKY, error number     2\r\n");
  EXPECT_EQ(f(a(2, 2)), -3.0f);
  EXPECT_EQ(f(a(2, 1)), 2.0f);  // the column below an unreduced pivot keeps its input
  // y = (1, (1 - 2*1) / -3), x2 = y2 / -3, x1 = 1 - 2 * x2.
  EXPECT_FLOAT_EQ(f(rhs(2)), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(f(x(2)), -1.0f / 9.0f);
  EXPECT_FLOAT_EQ(f(x(1)), 11.0f / 9.0f);
}

// The pivots that make a solution untrustworthy, as the solve tells its caller: those stepped over (the
// first and the count) and the positive ones that lost all their digits.  [[1, 1], [1, d]] has the second
// pivot d - 1, exact in single precision: for d = 1 + 2^-23 it is 2^-23, below epsilon times d, a rounding
// residue; for d = 1 + 2^-22 it is 2^-22, two units of d's last place, which is kept.  Scaled by 2^-100
// the same holds: the test is relative to the diagonal.
TEST(Chlsol, ThePivotsNotToBeTrustedAreTold) {
  const float eps = std::numeric_limits<float>::epsilon();
  const struct Case {
    const char* what;
    std::vector<float> lower;  // a(1,1), a(2,1), a(2,2), a(3,1), a(3,2), a(3,3)
    std::int32_t n;
    fc::PivotFindings expected;
  } cases[] = {
      {"positive definite", {4.0f, 2.0f, 5.0f}, 2, {0, 0, 0, 0}},
      {"one unit of the last place left", {1.0f, 1.0f, 1.0f + eps}, 2, {0, 0, 1, 2}},
      {"two units left", {1.0f, 1.0f, 1.0f + 2.0f * eps}, 2, {0, 0, 0, 0}},
      {"one unit, scaled", {0x1p-100f, 0x1p-100f, (1.0f + eps) * 0x1p-100f}, 2, {0, 0, 1, 2}},
      {"two units, scaled", {0x1p-100f, 0x1p-100f, (1.0f + 2.0f * eps) * 0x1p-100f}, 2, {0, 0, 0, 0}},
      // [[1, 2, 0], [2, 1, 0], [0, 0, -1]]: pivots 1, -3 and -1, both stepped over.
      {"two negative pivots", {1.0f, 2.0f, 1.0f, 0.0f, 0.0f, -1.0f}, 3, {2, 2, 0, 0}},
      // [[-1, 0, 0], [0, 1, 1], [0, 1, 1 + eps]]: one of each.
      {"one of each", {-1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f + eps}, 3, {1, 1, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    fc::Mat<Real, 3, 3> a;
    fc::Vec<Real, 3> x, rhs;
    const std::int32_t rows[] = {1, 2, 2, 3, 3, 3}, columns[] = {1, 1, 2, 1, 2, 3};
    for (std::size_t k = 0; k < c.lower.size(); ++k) a(rows[k], columns[k]) = Real::from_float(c.lower[k]);
    rhs(1) = rhs(2) = rhs(3) = 1.0_r;
    const fc::PivotFindings found = fc::CHLSOL(b.report(), a, x, rhs, c.n, 3);
    EXPECT_EQ(found.not_positive, c.expected.not_positive);
    EXPECT_EQ(found.first_not_positive, c.expected.first_not_positive);
    EXPECT_EQ(found.lost_digits, c.expected.lost_digits);
    EXPECT_EQ(found.first_lost_digits, c.expected.first_lost_digits);
    EXPECT_EQ(found.any(), c.expected.not_positive + c.expected.lost_digits > 0);
    // Only the pivots stepped over are reported on the console.
    EXPECT_EQ(b.text().find("CHLSKY") != std::string::npos, c.expected.not_positive > 0) << b.text();
  }
}

// The residue is taken as the method takes it: the solve goes on with its root.
TEST(Chlsol, APivotThatLostItsDigitsIsStillTheMethods) {
  Bench b;
  fc::Mat<Real, 2, 2> a;
  fc::Vec<Real, 2> x, rhs;
  a(1, 1) = 1.0_r;
  a(2, 1) = 1.0_r;
  a(2, 2) = Real::from_float(1.0f + std::numeric_limits<float>::epsilon());
  rhs(1) = 1.0_r;
  rhs(2) = 2.0_r;
  fc::CHLSOL(b.report(), a, x, rhs, 2, 2);
  EXPECT_EQ(f(a(2, 2)), std::sqrt(0x1p-23f));
  // y2 = (2 - 1) / l22 and x2 = y2 / l22: the reciprocal of the residue, 2^23; x1 = 1 - x2.
  EXPECT_FLOAT_EQ(f(x(2)), 0x1p23f);
  EXPECT_FLOAT_EQ(f(x(1)), 1.0f - 0x1p23f);
  EXPECT_EQ(b.text(), "");
}

TEST(Chlsol, ABlockHeldInTheFirstElementsSolvesAsInItsColumns) {
  // The same system of order 23 in a 40-by-40 array, once in its columns 40 apart and once held in the
  // first elements of an uncleared matrix (columns 23 apart): the same factor, y, x and reports, bit for
  // bit.  A band of width 4 with random values, so that the profile leaves zeros on both sides; with a
  // negative diagonal element the column is stepped over, and the back substitution reads the input's
  // upper triangle there.
  constexpr int ld = 40, n = 23;
  for (const int negative : {0, 7}) {
    Bench plain_b, held_b;
    auto plain = std::make_unique<fc::Mat<Real, ld, ld>>();
    auto held = std::make_unique<fc::Mat<Real, ld, ld, fc::Made::uncleared>>();
    fc::clear_leading(*held, n, ld);
    ASSERT_EQ(held->stride(), n);
    fc::Vec<Real, ld> x1, x2, b1, b2;
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int j = 1; j <= n; ++j) {
      for (int i = j; i <= std::min(n, j + 4); ++i) {
        const Real v = i == j ? Real::from_float(j == negative ? -2.0f : 6.0f) : Real::from_float(u(gen));
        (*plain)(i, j) = (*plain)(j, i) = (*held)(i, j) = (*held)(j, i) = v;
      }
      b1(j) = b2(j) = Real::from_float(u(gen));
    }
    fc::CHLSOL(plain_b.report(), *plain, x1, b1, n, ld);
    fc::CHLSOL(held_b.report(), *held, x2, b2, n, ld);
    EXPECT_EQ(held_b.text(), plain_b.text());
    EXPECT_EQ(plain_b.text().empty(), negative == 0);
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(fc_test::bits(x2(j)), fc_test::bits(x1(j))) << j;
      EXPECT_EQ(fc_test::bits(b2(j)), fc_test::bits(b1(j))) << j;
      for (int i = 1; i <= n; ++i) ASSERT_EQ(fc_test::bits((*held)(i, j)), fc_test::bits((*plain)(i, j))) << i << "," << j;
    }
  }
}

TEST(Chlsol, SolvesLargeSystemsToSinglePrecision) {
  // A diagonally dominant symmetric matrix: the residual of the computed solution is at rounding level.
  for (int n : {50, 100}) {
    Bench b;
    auto a = std::make_unique<fc::Mat<Real, 100, 100>>();
    auto x = std::make_unique<fc::Vec<Real, 100>>();
    auto rhs = std::make_unique<fc::Vec<Real, 100>>();
    std::mt19937 gen(17);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<double> am(n * n), xs(n), bs(n, 0.0);
    for (int j = 0; j < n; ++j)
      for (int i = j; i < n; ++i) am[i + n * j] = am[j + n * i] = (i == j) ? n + 1.0 : u(gen);
    for (int i = 0; i < n; ++i) xs[i] = u(gen);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) bs[i] += am[i + n * j] * xs[j];
    }
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) (*a)(i, j) = Real::from_float(static_cast<float>(am[(i - 1) + n * (j - 1)]));
    for (int i = 1; i <= n; ++i) (*rhs)(i) = Real::from_float(static_cast<float>(bs[i - 1]));
    fc::CHLSOL(b.report(), *a, *x, *rhs, n, 100);
    EXPECT_EQ(b.text(), "");
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(f((*x)(i)), xs[i - 1], 1e-5) << "n=" << n << " i=" << i;
  }
}

}  // namespace
