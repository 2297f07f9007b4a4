// CHLSKY runs its rows inside the k loop and skips the products of a zero factor, and the substitutions
// skip theirs too; all three leave out what lies outside the profile of the matrix.  Each element still
// takes its products in ascending order, and a zero product subtracts an exact zero.  Here the solve is
// compared bit for bit, reports and faults included, with the method written literally (element by
// element, every product taken, every element written), on dense, banded, enveloped and singular matrices
// of the suite's orders, the whole array compared, and the decomposition also into an array of its own.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <algorithm>

#include "chol.h"
#include "console.h"
#include "errmsg.h"
#include "fatal.h"
#include "reals.h"

namespace {

using fc::Real;
using namespace fc::literals;

constexpr int ld = 100;
using Matrix = fc::Mat<Real, ld, ld>;

// The decomposition as the method states it.
void literal_chlsky(fc::Console& con, fc::RealArray a, fc::RealArray l, std::int32_t n) {
  for (std::int32_t j = 1; j <= n; ++j) {
    l(j, j, ld) = a(j, j, ld);
    for (std::int32_t k = 1; k <= j - 1; ++k) l(j, j, ld) = l(j, j, ld) - l(j, k, ld) * l(j, k, ld);
    if (l(j, j, ld) <= 0.0_r) {
      fc::ERRMSG(con, "CHLSKY", j);
      continue;
    }
    l(j, j, ld) = fc::sqrt(l(j, j, ld));
    for (std::int32_t i = j + 1; i <= n; ++i) {
      l(i, j, ld) = a(i, j, ld);
      for (std::int32_t k = 1; k <= j - 1; ++k) l(i, j, ld) = l(i, j, ld) - l(i, k, ld) * l(j, k, ld);
      l(i, j, ld) = l(i, j, ld) / l(j, j, ld);
      l(j, i, ld) = l(i, j, ld);
    }
  }
}

// The substitutions as the method states them.
void literal_substitutions(fc::RealArray l, fc::RealArray b, fc::RealArray x, std::int32_t n) {
  b(1) = b(1) / l(1, 1, ld);
  for (std::int32_t i = 2; i <= n; ++i) {
    for (std::int32_t j = 1; j <= i - 1; ++j) b(i) = b(i) - l(i, j, ld) * b(j);
    b(i) = b(i) / l(i, i, ld);
  }
  x(n) = b(n) / l(n, n, ld);
  for (std::int32_t i = n - 1; i >= 1; --i) {
    x(i) = b(i);
    for (std::int32_t j = i + 1; j <= n; ++j) x(i) = x(i) - l(i, j, ld) * x(j);
    x(i) = x(i) / l(i, i, ld);
  }
}

struct Decomposition {
  std::string reports;
  std::unique_ptr<Matrix> a = std::make_unique<Matrix>();
  std::unique_ptr<Matrix> l = std::make_unique<Matrix>();
  fc::Vec<Real, ld> b, x;
  bool fault = false;
};

// The solve of m with a right-hand side of small integers, by the library or literally, with the reports
// it wrote and whether it faulted: in place, as CHLSOL does, or, where `into` is given, decomposed into
// an array of its own that starts as `into` (whose values a stepped-over column leaves in place for the
// later columns to use), then solved with it.
Decomposition decompose(const Matrix& m, std::int32_t n, bool literal, const Matrix* into = nullptr) {
  Decomposition r;
  *r.a = m;
  if (into != nullptr) *r.l = *into;
  fc::RealArray l = into != nullptr ? fc::RealArray(*r.l) : fc::RealArray(*r.a);
  fc::MemorySource in("");
  fc::StringSink sink;
  {
    fc::Output out(sink, fc::OutputMode::file);
    fc::Console con("test", in, out);
    for (std::int32_t i = 1; i <= n; ++i) r.b(i) = fc::real(i % 7) - 2.5_r;
    try {
      if (literal) {
        literal_chlsky(con, *r.a, l, n);
        literal_substitutions(l, r.b, r.x, n);
      } else if (into == nullptr) {
        fc::CHLSOL(fc::errmsg_on(con), *r.a, r.x, r.b, n, ld);
      } else {
        fc::CHLSKY(fc::errmsg_on(con), *r.a, l, n, ld);
        fc::FWDSUB(l, r.b, r.b, n, ld);
        fc::BAKSUB(l, r.b, r.x, n, ld);
      }
    } catch (const fc::Fatal&) {
      r.fault = true;  // a zero pivot divides by zero
    }
    out.flush();
  }
  r.reports = sink.data;
  return r;
}

enum class Kind { dense, banded, singular, envelope, envelope_singular, overflowing };

// A symmetric matrix of order n: dense and diagonally dominant (like the strip's coefficients); banded
// with bandwidth w and scattered zeros inside the band (like an assembled mesh numbered row by row);
// enveloped, each row starting at a column of its own, late or early, in no order (like a mesh whose
// numbering is good in places, with a node here and there joined to a far one); or banded or enveloped
// with a node that belongs to nothing (a zero row and column) and a negative pivot; or banded with every
// pivot positive and a forward substitution that overflows (from order 8 on).  Only the lower triangle is
// read; the upper one holds noise.
std::unique_ptr<Matrix> matrix(Kind kind, std::int32_t n, std::mt19937& rng) {
  auto m = std::make_unique<Matrix>();
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const bool enveloped = kind == Kind::envelope || kind == Kind::envelope_singular;
  const std::int32_t w = kind == Kind::dense ? n : 2 + static_cast<std::int32_t>(rng() % 9);
  for (std::int32_t i = 1; i <= n; ++i) {
    // The first column of row i that may hold a non-zero.
    std::int32_t start = i - w + 1;
    if (enveloped) {
      const auto far = rng() % 8 == 0;
      start = far ? 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(i))
                  : i - static_cast<std::int32_t>(rng() % 6);
    }
    for (std::int32_t j = 1; j <= n; ++j) {
      if (i < j) {
        (*m)(i, j) = Real::from_float(u(rng) * 100.0f);
      } else if (i == j) {
        (*m)(i, j) = Real::from_float(static_cast<float>(enveloped ? n : w) + 1.0f + std::abs(u(rng)));
      } else if (j >= start && (kind == Kind::dense || rng() % 4 != 0)) {
        (*m)(i, j) = Real::from_float(u(rng));
      }
    }
  }
  if (kind == Kind::singular || kind == Kind::envelope_singular) {
    const std::int32_t lonely = 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n));
    for (std::int32_t k = 1; k <= n; ++k) (*m)(lonely, k) = (*m)(k, lonely) = Real();
    const std::int32_t negative = 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n));
    (*m)(negative, negative) = Real::from_float(-1.0f);
  }
  if (kind == Kind::overflowing && n >= 8) {
    // Row r joined to row r + 1 only, by 2, with the diagonal 1.5e-38, whose root 1.22e-19 is the pivot:
    // l(r + 1, r) = 1.63e19, whose square 2.67e38 leaves a positive pivot of the diagonal 3e38 below it.
    // b(r) = 3.5 (r mod 7 = 6) gives y(r) = 2.86e19, and the product 4.7e38 with it overflows the single
    // that y(r + 1) is.
    const std::int32_t r = 6 + 7 * static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>((n - 1) / 7));
    for (std::int32_t k = 1; k <= n; ++k) {
      if (k != r) (*m)(std::max(k, r), std::min(k, r)) = Real();
    }
    (*m)(r, r) = Real::from_float(1.5e-38f);
    (*m)(r + 1, r) = Real::from_float(2.0f);
    (*m)(r + 1, r + 1) = Real::from_float(3e38f);
  }
  return m;
}

// The number of elements whose bits differ between the two solves: both arrays whole, b and x.
int differing(const Decomposition& got, const Decomposition& want) {
  using fc_test::bits;
  int count = 0;
  for (std::int32_t j = 1; j <= ld; ++j) {
    for (std::int32_t i = 1; i <= ld; ++i) {
      count += bits((*got.a)(i, j)) != bits((*want.a)(i, j));
      count += bits((*got.l)(i, j)) != bits((*want.l)(i, j));
    }
  }
  for (std::int32_t i = 1; i <= ld; ++i) count += bits(got.b(i)) != bits(want.b(i)) || bits(got.x(i)) != bits(want.x(i));
  return count;
}

const struct {
  Kind kind;
  const char* what;
} kinds[] = {{Kind::dense, "dense"},
             {Kind::banded, "banded"},
             {Kind::singular, "singular"},
             {Kind::envelope, "envelope"},
             {Kind::envelope_singular, "singular envelope"},
             {Kind::overflowing, "overflowing"}};

bool singular(Kind kind) { return kind == Kind::singular || kind == Kind::envelope_singular; }

TEST(ChlskyOrder, SameBitsReportsAndFaultsAsTheLiteralSolve) {
  std::mt19937 rng(99);
  for (const auto& k : kinds) {
    for (std::int32_t n : {1, 2, 3, 8, 29, 50, 99, 100}) {
      for (int sample = 0; sample < 3; ++sample) {
        SCOPED_TRACE(std::string(k.what) + " n = " + std::to_string(n));
        const auto m = matrix(k.kind, n, rng);
        const Decomposition got = decompose(*m, n, false);
        const Decomposition want = decompose(*m, n, true);
        EXPECT_EQ(got.reports, want.reports);
        if (singular(k.kind) && n > 1) {
          EXPECT_NE(got.reports, "");
        }
        if (k.kind == Kind::overflowing) {
          EXPECT_EQ(want.reports, "");
          EXPECT_EQ(want.fault, n >= 8);
        }
        EXPECT_EQ(got.fault, want.fault);
        EXPECT_EQ(differing(got, want), 0);
      }
    }
  }
}

// Into an array of its own that holds noise: the decomposition writes every element that the method
// writes, zeros outside the profile included, and a stepped-over column's noise below it reaches the
// later columns as the method has it.
TEST(ChlskyOrder, IntoAnArrayOfItsOwnAsTheLiteralDecomposition) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const auto& k : kinds) {
    for (std::int32_t n : {1, 2, 8, 50, 100}) {
      for (int sample = 0; sample < 3; ++sample) {
        SCOPED_TRACE(std::string(k.what) + " n = " + std::to_string(n));
        const auto m = matrix(k.kind, n, rng);
        auto noise = std::make_unique<Matrix>();
        for (std::int32_t j = 1; j <= ld; ++j) {
          for (std::int32_t i = 1; i <= ld; ++i) (*noise)(i, j) = Real::from_float(u(rng) / 64.0f);
        }
        const Decomposition got = decompose(*m, n, false, noise.get());
        const Decomposition want = decompose(*m, n, true, noise.get());
        EXPECT_EQ(got.reports, want.reports);
        EXPECT_EQ(got.fault, want.fault);
        EXPECT_EQ(differing(got, want), 0);
      }
    }
  }
}

// Beyond the orders whose profile CHLSOL keeps while it solves, the substitutions find it from the
// values: the five-point Laplacian of a 33 by 33 grid (order 1089, bandwidth 33) with the known solution
// x(k) = 1 + (k mod 5) / 4, whose right-hand side b = A x is exact in single precision (products with 4
// and -1 and their sums of small quarters).  The condition number is 1 / sin^2(pi / 68) = 469, so the
// solution is right to within a small multiple of that times 2^-24 of its largest component, 2.
TEST(ChlsolOrder, AboveTheKeptProfileSolvesTheGrid) {
  constexpr std::int32_t g = 33, order = g * g;
  using Grid = fc::Mat<Real, order, order>;
  auto a = std::make_unique<Grid>();
  auto x = std::make_unique<fc::Vec<Real, order>>();
  auto b = std::make_unique<fc::Vec<Real, order>>();
  const auto known = [](std::int32_t k) { return 1.0 + (k % 5) / 4.0; };
  std::vector<double> product(order + 1, 0.0);
  const auto join = [&](std::int32_t i, std::int32_t j) {  // i > j
    (*a)(i, j) = Real::from_float(-1.0f);
    product[static_cast<std::size_t>(i)] -= known(j);
    product[static_cast<std::size_t>(j)] -= known(i);
  };
  for (std::int32_t k = 1; k <= order; ++k) {
    (*a)(k, k) = Real::from_float(4.0f);
    product[static_cast<std::size_t>(k)] += 4.0 * known(k);
    if (k % g != 0) join(k + 1, k);
    if (k + g <= order) join(k + g, k);
  }
  for (std::int32_t k = 1; k <= order; ++k) {
    (*b)(k) = Real::from_float(static_cast<float>(product[static_cast<std::size_t>(k)]));
    ASSERT_EQ(static_cast<double>((*b)(k).to_float()), product[static_cast<std::size_t>(k)]);
  }
  fc::MemorySource in("");
  fc::StringSink sink;
  fc::Output out(sink, fc::OutputMode::file);
  fc::Console con("test", in, out);
  const fc::PivotFindings findings = fc::CHLSOL(fc::errmsg_on(con), *a, *x, *b, order, order);
  out.flush();
  EXPECT_FALSE(findings.any());
  EXPECT_EQ(sink.data, "");
  double worst = 0.0;
  for (std::int32_t k = 1; k <= order; ++k) {
    worst = std::max(worst, std::abs(static_cast<double>((*x)(k).to_float()) - known(k)));
  }
  EXPECT_LE(worst, 2.0 * 469.0 * std::ldexp(1.0, -24) * 2.0);
}

}  // namespace
