// Statements side by side against the same statements one after the other.
//
// fc::side_by_side computes a statement for four arguments at a time in lanes and hands a lane that leaves
// the fast path back to the statement on single values.  Here several statements, the strip program's
// coefficient among them, are computed both ways on both paths, over arguments of every magnitude, zeros,
// negative numbers (the root and the logarithm fault), values that overflow or underflow, products and
// sums built to sit on a 32-bit tie, and constants held in parts; every result, and the fault with the
// elements written before it, must be the same.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "arith.h"
#include "fatal.h"
#include "lanes.h"
#include "reals.h"

namespace {

using fc::Real;
using fc::Wide;
using fc::detail::LanePath;
using namespace fc::literals;

Real from_bits(std::uint32_t b) { return Real::from_float(std::bit_cast<float>(b)); }
using fc_test::bits;

struct Outcome {
  std::vector<std::uint32_t> out;
  std::optional<std::string> fault;
};

template <class F>
Outcome side_by_side(LanePath path, const std::vector<Real>& in, const F& f) {
  std::vector<Real> out(in.size(), from_bits(0x7F7FFFFFu));
  Outcome r;
  try {
    fc::detail::side_by_side_on(path, out, f, in);
  } catch (const fc::Fatal& e) {
    r.fault = e.what();
  }
  for (Real x : out) r.out.push_back(bits(x));
  return r;
}

template <class F>
Outcome one_after_the_other(const std::vector<Real>& in, const F& f) {
  std::vector<Real> out(in.size(), from_bits(0x7F7FFFFFu));
  Outcome r;
  try {
    for (std::size_t k = 0; k < in.size(); ++k) out[k] = f(in[k]);
  } catch (const fc::Fatal& e) {
    r.fault = e.what();
  }
  for (Real x : out) r.out.push_back(bits(x));
  return r;
}

class Arguments {
 public:
  explicit Arguments(std::uint64_t seed) : rng_(seed) {}
  std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  Real single() {
    const std::uint32_t mantissa = static_cast<std::uint32_t>(rng_()) & 0x7FFFFFu;
    const std::uint32_t sign = pick(6) == 0 ? 0x80000000u : 0u;
    switch (pick(10)) {
      case 0: return Real();
      case 1: return from_bits(sign | (static_cast<std::uint32_t>(rng_()) & 0x7FFFFFu) | 1u);  // subnormal
      case 2: return from_bits(sign | (pick(254) + 1) << 23 | mantissa);
      case 3: return from_bits(sign | 127u << 23 | (mantissa & 0x7FFF00u));  // short significands near 1
      default: return from_bits(sign | (127 - 12 + pick(24)) << 23 | mantissa);
    }
  }

  std::vector<Real> column() {
    const std::size_t n = pick(3) == 0 ? pick(9) : pick(70);
    std::vector<Real> v;
    for (std::size_t k = 0; k < n; ++k) v.push_back(single());
    return v;
  }

 private:
  std::mt19937_64 rng_;
};

class SideBySide : public ::testing::TestWithParam<LanePath> {
 protected:

  // The number of columns that faulted.
  template <class F>
  int compare(const char* name, const F& f, int trials) {
    Arguments g(7 + static_cast<int>(GetParam()));
    int faults = 0, results = 0;
    for (int t = 0; t < trials; ++t) {
      const std::vector<Real> in = g.column();
      const Outcome expected = one_after_the_other(in, f);
      const Outcome got = side_by_side(GetParam(), in, f);
      faults += expected.fault.has_value();
      results += static_cast<int>(in.size());
      EXPECT_EQ(got.fault, expected.fault) << name << ", trial " << t;
      EXPECT_EQ(got.out, expected.out) << name << ", trial " << t;
      if (got.fault != expected.fault || got.out != expected.out) break;
    }
    EXPECT_GT(results, 0) << name;
    return faults;
  }
};

TEST_P(SideBySide, TheStripCoefficient) {
  Arguments g(99);
  int faults = 0;
  for (int round = 0; round < 40; ++round) {
    const Real mi = g.single();
    const Real height = g.single();
    const Wide image_distance2 = (height * 2.0_r) * (height * 2.0_r);
    faults += compare(
        "coefficient",
        [&](auto mj) {
          using R = decltype(mj);
          const auto mi_mj = mi - mj;
          const R d = fc::abs(R(mi_mj));
          const R s = mj + mi;
          const R r1 = fc::sqrt(s * s + image_distance2);
          const R r2 = fc::sqrt(mi_mj * mi_mj + image_distance2);
          return R(fc::ln((s * d) / (r2 * r1)) / -6.283192_r);
        },
        500);
  }
  EXPECT_GT(faults, 0);  // zero and negative arguments of the logarithm
}

TEST_P(SideBySide, SumsProductsAndQuotients) {
  const Real k = Real::from_float(3.0f);
  compare("x x / (x + 3) - x", [&](auto x) { using R = decltype(x); return R(x * x / (x + k) - x); }, 5000);
  EXPECT_GT(compare("1 / x", [&](auto x) { using R = decltype(x); return R(1.0_r / x); }, 5000), 0);
  compare("-(x - 1) (x + 1)", [&](auto x) { using R = decltype(x); return R(-((x - 1.0_r) * (x + 1.0_r))); }, 5000);
  // Near 1 the sum of x and -1 has few bits and x squared lies on ties often.
  compare("x x - 1", [&](auto x) { using R = decltype(x); return R(x * x - 1.0_r); }, 5000);
}

TEST_P(SideBySide, RootsAndLogarithms) {
  EXPECT_GT(compare("sqrt x", [](auto x) { using R = decltype(x); return R(fc::sqrt(x)); }, 5000), 0);
  EXPECT_GT(compare("ln x", [](auto x) { using R = decltype(x); return R(fc::ln(x)); }, 5000), 0);
  compare("ln (x x) / 2", [](auto x) { using R = decltype(x); return R(fc::ln(R(x * x)) / 2.0_r); }, 5000);
}

TEST_P(SideBySide, AConstantHeldInParts) {
  const Wide huge = Wide::from_parts(false, 1100, 0x80000001u);
  const Wide tiny = Wide::from_parts(false, -1180, 0x80000001u);
  compare("x huge tiny", [&](auto x) { using R = decltype(x); return R(x * huge * tiny); }, 2000);
}

// The cases in which the exact side of a 32-bit tie decides the stored single: a hardware result at the
// tie whose two 32-bit neighbours store differently.  Each is found or built, and then computed side by
// side among ordinary arguments, against the statements one after the other.
TEST_P(SideBySide, TiesThatDecideTheStore) {
  const std::vector<Real> ordinary = {Real::from_float(1.5f), Real::from_float(-2.25f), Real::from_float(0.75f)};
  auto check = [&](const char* name, const std::vector<Real>& args, const auto& f) {
    std::vector<Real> in = ordinary;
    in.insert(in.end(), args.begin(), args.end());
    const Outcome got = side_by_side(GetParam(), in, f);
    const Outcome expected = one_after_the_other(in, f);
    EXPECT_EQ(got.fault, expected.fault) << name;
    EXPECT_EQ(got.out, expected.out) << name;
  };

  // The sum: 1 - p with p = 2^-25 + 2^-33 + 2^-56 (see the column steps' test).
  const Wide p = Wide::from_parts(false, -56, (1u << 31) + (1u << 23) + 1u);
  check("1 - p", std::vector<Real>(5, Real::from_float(1.0f)), [&](auto x) { using R = decltype(x); return R(x - p); });

  // The product of a 32-bit w and a single x whose 56-bit product has 0x7F in the 8 bits the store
  // drops and lies r / 2^24 of a unit beside the 32-bit tie below them: x's significand b solves
  // w b = 0x7F 2^24 + 2^23 + r modulo 2^32.
  std::mt19937 rng(3);
  for (int found = 0; found < 6;) {
    const std::uint32_t sa = static_cast<std::uint32_t>(rng()) | 0x80000001u;
    std::uint32_t inverse = sa;
    for (int i = 0; i < 5; ++i) inverse *= 2u - sa * inverse;
    const int r = static_cast<int>(rng() % 6) - 3 + (rng() % 2 == 0 ? 0 : 1);
    if (r == 0) continue;
    const std::uint32_t b = ((0x7Fu << 24) + (1u << 23) + static_cast<std::uint32_t>(r)) * inverse;
    if (b >> 23 != 1 || std::bit_width(std::uint64_t{sa} * b) != 56) continue;
    const Wide w = Wide::from_parts(false, -31, sa);
    check("w x", {Real(Wide::from_parts(false, -23, b))}, [&](auto x) { using R = decltype(x); return R(w * x); });
    ++found;
  }

  // Quotients y / d (found by a search over singles in [1, 2): about one in 2^29).
  const std::uint32_t quotients[][2] = {{0x3fb220c3, 0x3fbfc6ff}, {0x3fe87ccb, 0x3fbe9c04}, {0x3f99bc5a, 0x3fc20efb},
                                        {0x3fc6a0a0, 0x3fe99bfc}, {0x3fa26bd8, 0x3f8dee02}, {0x3fe658d1, 0x3fd290ff}};
  for (const auto& q : quotients) {
    const Real d = from_bits(q[1]);
    check("y / d", {from_bits(q[0])}, [&](auto x) { using R = decltype(x); return R(x / d); });
  }

  // A store beyond the single range faults.
  check("x x", {Real::from_float(3e19f), Real::from_float(1e20f)}, [](auto x) { using R = decltype(x); return R(x * x); });
}

std::string path_name(const ::testing::TestParamInfo<LanePath>& info) {
  return info.param == LanePath::wide_vectors ? "WideVectors" : "Plain";
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SideBySide, ::testing::Values(LanePath::wide_vectors, LanePath::plain),
                         path_name);

TEST(SideBySide, RefusesColumnsOfDifferentLengths) {
  std::vector<Real> out(3), in(4);
  EXPECT_THROW(fc::side_by_side(out, [](auto x) { return x; }, in), std::invalid_argument);
}

}  // namespace
