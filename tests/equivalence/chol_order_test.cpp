// CHLSKY runs its rows inside the k loop and skips the products of a zero factor, and the substitutions
// skip theirs too: each element still takes its products in ascending order, and a zero product
// subtracts an exact zero.  Here the solve is compared bit for bit, reports and faults included, with the
// method written literally (element by element, every product taken), on dense, banded and singular
// matrices of the suite's orders.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "chol.h"
#include "console.h"
#include "errmsg.h"
#include "fatal.h"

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
  fc::Vec<Real, ld> b, x;
  bool fault = false;
};

// The solve of m with a right-hand side of small integers, by the library or literally, with the reports
// it wrote and whether it faulted.
Decomposition decompose(const Matrix& m, std::int32_t n, bool literal) {
  Decomposition r;
  *r.a = m;
  fc::MemorySource in("");
  fc::StringSink sink;
  {
    fc::Output out(sink, fc::OutputMode::file);
    fc::Console con("test", in, out);
    for (std::int32_t i = 1; i <= n; ++i) r.b(i) = fc::real(i % 7) - 2.5_r;
    try {
      if (literal) {
        literal_chlsky(con, *r.a, *r.a, n);
        literal_substitutions(*r.a, r.b, r.x, n);
      } else {
        fc::CHLSOL(con, *r.a, r.x, r.b, n, ld);
      }
    } catch (const fc::Fatal&) {
      r.fault = true;  // a zero pivot divides by zero
    }
    out.flush();
  }
  r.reports = sink.data;
  return r;
}

enum class Kind { dense, banded, singular };

// A symmetric matrix of order n: dense and diagonally dominant (like the strip's coefficients); banded
// with bandwidth w and scattered zeros inside the band (like an assembled mesh); or banded with a node
// that belongs to nothing (a zero row and column) and a negative pivot.  Only the lower triangle is
// read; the upper one holds noise.
std::unique_ptr<Matrix> matrix(Kind kind, std::int32_t n, std::mt19937& rng) {
  auto m = std::make_unique<Matrix>();
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const std::int32_t w = kind == Kind::dense ? n : 2 + static_cast<std::int32_t>(rng() % 9);
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = 1; i <= n; ++i) {
      if (i < j) {
        (*m)(i, j) = Real::from_float(u(rng) * 100.0f);
      } else if (i == j) {
        (*m)(i, j) = Real::from_float(static_cast<float>(w) + 1.0f + std::abs(u(rng)));
      } else if (i - j < w && (kind == Kind::dense || rng() % 4 != 0)) {
        (*m)(i, j) = Real::from_float(u(rng));
      }
    }
  }
  if (kind == Kind::singular) {
    const std::int32_t lonely = 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n));
    for (std::int32_t k = 1; k <= n; ++k) (*m)(lonely, k) = (*m)(k, lonely) = Real();
    const std::int32_t negative = 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n));
    (*m)(negative, negative) = Real::from_float(-1.0f);
  }
  return m;
}

TEST(ChlskyOrder, SameBitsReportsAndFaultsAsTheLiteralSolve) {
  std::mt19937 rng(99);
  const struct {
    Kind kind;
    const char* what;
  } kinds[] = {{Kind::dense, "dense"}, {Kind::banded, "banded"}, {Kind::singular, "singular"}};
  for (const auto& k : kinds) {
    for (std::int32_t n : {1, 2, 3, 8, 29, 50, 99, 100}) {
      for (int sample = 0; sample < 3; ++sample) {
        SCOPED_TRACE(std::string(k.what) + " n = " + std::to_string(n));
        const auto m = matrix(k.kind, n, rng);
        const Decomposition got = decompose(*m, n, false);
        const Decomposition want = decompose(*m, n, true);
        EXPECT_EQ(got.reports, want.reports);
        if (k.kind == Kind::singular && n > 1) {
          EXPECT_NE(got.reports, "");
        }
        int differing = 0;
        for (std::int32_t j = 1; j <= ld; ++j) {
          for (std::int32_t i = 1; i <= ld; ++i) {
            if (std::bit_cast<std::uint32_t>((*got.a)(i, j).to_float()) !=
                std::bit_cast<std::uint32_t>((*want.a)(i, j).to_float())) {
              ++differing;
            }
          }
        }
        EXPECT_EQ(got.fault, want.fault);
        for (std::int32_t i = 1; i <= ld; ++i) {
          if (std::bit_cast<std::uint32_t>(got.b(i).to_float()) != std::bit_cast<std::uint32_t>(want.b(i).to_float()) ||
              std::bit_cast<std::uint32_t>(got.x(i).to_float()) != std::bit_cast<std::uint32_t>(want.x(i).to_float())) {
            ++differing;
          }
        }
        EXPECT_EQ(differing, 0);
      }
    }
  }
}

}  // namespace
