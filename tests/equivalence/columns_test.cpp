// The statements of the solver and of the quadrilateral's integration, side by side against the same
// statements one element after the other.
//
// A column step computes y[k] = y[k] - u[k] * s, or y[k] + w * u[k] (* v[k]) (* c), for a whole column
// at once in lanes, and hands a lane that leaves the fast path back to the statement on single values.
// Here every step, on both paths (the processor's wide vectors where it has them, and the plain ones), is
// compared bit for bit with the loop of single statements, faults included: the state of the column when
// the fault comes must be the state the loop leaves.  The columns hold random singles of
// every magnitude, zeros, and elements built to sit on or just beside a 32-bit tie of a product or of the
// sum, where only the exact error tells the rounding, and whose 32-bit rounding decides a tie of the
// 24-bit store; factors near the ends of the fast range and a factor held in parts; lengths around the
// block of four and the segment of sixty-four.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <span>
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

Real from_bits(std::uint32_t b) { return Real::from_float(std::bit_cast<float>(b)); }
using fc_test::bits;
Real power_of_two(int e) { return Real(Wide::from_parts(false, e, 1)); }

struct Columns {
  std::vector<Real> y, u, v;
  Wide w = Wide(Real());
  Real s;  // the multiplier of y - u s, and the factor c of the others
  Real t;  // a second multiplier
};

struct Step {
  const char* name;
  bool scaled;  // whether the product is multiplied by s
  // Whether the statements run one after the other over the whole column: a fault then comes at the
  // same statement as in the loop, but with the elements beyond it a statement further on.
  bool several;
  void (*column)(Columns&, LanePath);
  void (*element)(Columns&, std::size_t);
};

// y[k] = f(y[k], u[k], v[k]) for every k, side by side on the given path.
template <class F>
void each(Columns& c, LanePath path, const F& f) {
  fc::detail::side_by_side_on(path, c.y, f, c.y, c.u, c.v);
}

const Step steps[] = {
    {"y - u s", true, false,
     [](Columns& c, LanePath path) {
       each(c, path, [&](auto y, auto u, auto) { return decltype(y)(y - u * c.s); });
     },
     [](Columns& c, std::size_t k) { c.y[k] = c.y[k] - c.u[k] * c.s; }},
    // Three columns in turn, u, v and u again, with the multipliers s, t and s.
    {"y - u s - v t - u s", true, true,
     [](Columns& c, LanePath path) {
       each(c, path, [&](auto y, auto u, auto) { return decltype(y)(y - u * c.s); });
       each(c, path, [&](auto y, auto, auto v) { return decltype(y)(y - v * c.t); });
       each(c, path, [&](auto y, auto u, auto) { return decltype(y)(y - u * c.s); });
     },
     [](Columns& c, std::size_t k) {
       c.y[k] = c.y[k] - c.u[k] * c.s;
       c.y[k] = c.y[k] - c.v[k] * c.t;
       c.y[k] = c.y[k] - c.u[k] * c.s;
     }},
    // Two terms of singles in turn: s u v, then t v u.
    {"y + s u v + t v u", true, true,
     [](Columns& c, LanePath path) {
       each(c, path, [&](auto y, auto u, auto v) { return decltype(y)(y + c.s * u * v); });
       each(c, path, [&](auto y, auto u, auto v) { return decltype(y)(y + c.t * v * u); });
     },
     [](Columns& c, std::size_t k) {
       c.y[k] = c.y[k] + c.s * c.u[k] * c.v[k];
       c.y[k] = c.y[k] + c.t * c.v[k] * c.u[k];
     }},
    {"y / s", true, false,
     [](Columns& c, LanePath path) { each(c, path, [&](auto y, auto, auto) { return decltype(y)(y / c.s); }); },
     [](Columns& c, std::size_t k) { c.y[k] = c.y[k] / c.s; }},
    {"y + w u c", true, false,
     [](Columns& c, LanePath path) {
       each(c, path, [&](auto y, auto u, auto) { return decltype(y)(y + c.w * u * c.s); });
     },
     [](Columns& c, std::size_t k) { c.y[k] = c.y[k] + c.w * c.u[k] * c.s; }},
    {"y + w u v c", true, false,
     [](Columns& c, LanePath path) {
       each(c, path, [&](auto y, auto u, auto v) { return decltype(y)(y + c.w * u * v * c.s); });
     },
     [](Columns& c, std::size_t k) { c.y[k] = c.y[k] + c.w * c.u[k] * c.v[k] * c.s; }},
};

// The column afterwards, and the fault message if the step faulted.
struct Outcome {
  std::vector<std::uint32_t> y;
  std::optional<std::string> fault;
};

Outcome by_column(const Step& step, Columns c, LanePath path) {
  Outcome r;
  try {
    step.column(c, path);
  } catch (const fc::Fatal& f) {
    r.fault = f.what();
  }
  for (Real x : c.y) r.y.push_back(bits(x));
  return r;
}

Outcome by_elements(const Step& step, Columns c) {
  Outcome r;
  try {
    for (std::size_t k = 0; k < c.y.size(); ++k) step.element(c, k);
  } catch (const fc::Fatal& f) {
    r.fault = f.what();
  }
  for (Real x : c.y) r.y.push_back(bits(x));
  return r;
}

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  bool coin() { return pick(2) == 1; }

  // A single of the magnitudes the programs meet, or of any magnitude, subnormals included; or zero.
  Real single() {
    const std::uint32_t mantissa = static_cast<std::uint32_t>(rng_()) & 0x7FFFFFu;
    const std::uint32_t sign = coin() ? 0x80000000u : 0u;
    switch (pick(8)) {
      case 0: return Real();
      case 1: return from_bits(sign | static_cast<std::uint32_t>(rng_() & 0x7FFFFFu) | 1u);  // subnormal
      case 2: return from_bits(sign | (pick(254) + 1) << 23 | mantissa);
      default: return from_bits(sign | (127 - 20 + pick(40)) << 23 | mantissa);
    }
  }

  // A Wide of 32 significant bits: the product of two singles near 1, scaled by a power of two.
  Wide wide32(int scale) {
    const Real a = from_bits((127u << 23) | static_cast<std::uint32_t>(rng_() & 0x7FFFFFu));
    const Real b = from_bits((127u << 23) | static_cast<std::uint32_t>(rng_() & 0x7FFFFFu));
    return (coin() ? -(a * b) : a * b) * Wide::from_parts(false, scale, 1);
  }

  // A single u such that a u, a having the 32-bit significand sa, lies on a 32-bit tie (r = 0) or r
  // units of its 56 bits away, where the hardware's 53-bit product shows the tie: the 24-bit significand
  // b of u solves sa b = 2^23 + r modulo 2^24, with sa b of 56 bits.  Zero where no r in -3 .. 3 gives one.
  Real tie_partner(std::uint32_t sa, int r) {
    std::uint32_t inverse = sa;  // Newton's iteration for the inverse of an odd sa modulo 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - sa * inverse;
    for (int tries = 0; tries < 7; ++tries, r = r == 3 ? -3 : r + 1) {
      const std::uint32_t b = ((std::uint32_t{1} << 23) + static_cast<std::uint32_t>(r)) * inverse & 0xFFFFFFu;
      if (b < (1u << 23) || std::bit_width(std::uint64_t{sa} * b) != 56) continue;
      return Real(Wide::from_parts(coin(), static_cast<int>(pick(40)) - 20 - 23, b));
    }
    return Real();
  }

  // u such that y + u is a 32-bit tie of y's place, or lies 2^-22 or 2^-23 of half a unit beside it,
  // beyond the 53 bits of the hardware's sum.
  Real sum_tie_partner(Real y) {
    const Wide wy(y);
    if (wy.is_zero()) return single();
    const int half_unit = wy.exponent() - 1;
    std::uint32_t m = 1u << 23;
    if (coin()) m = coin() ? m + (1u << pick(2)) : m - (1u << pick(2));
    return Real(Wide::from_parts(coin(), half_unit - 23, m));
  }

  // A column for a step that multiplies by s or not.
  Columns columns(std::size_t n, bool scaled) {
    Columns c;
    const int kind = static_cast<int>(pick(6));
    switch (kind) {
      case 0: c.w = wide32(static_cast<int>(pick(40)) - 20); break;
      case 1: c.w = Wide(Real::from_float(1.0f)); break;  // with the sums on ties
      case 2: c.w = wide32(coin() ? -990 : 990); break;    // products leave the fast range
      case 3: c.w = Wide::from_parts(coin(), coin() ? 1100 : -1150, 0x9ABCDEF1u); break;  // held in parts
      case 4: c.w = Wide(Real()); break;
      default: c.w = wide32(static_cast<int>(pick(200)) - 100); break;
    }
    c.s = kind == 1 || pick(4) == 0 ? power_of_two(static_cast<int>(pick(20)) - 10) : single();
    if (kind != 1 && pick(10) == 0) c.s = Real();
    c.t = pick(5) == 0 ? Real() : single();
    const std::uint32_t sw = c.w.is_zero() ? 0x80000001u : c.w.significand() | 1u;
    for (std::size_t k = 0; k < n; ++k) {
      Real y = single(), u = single(), v = single();
      switch (pick(6)) {
        case 0: u = tie_partner(sw, static_cast<int>(pick(7)) - 3); break;
        case 1: {
          u = tie_partner(sw, 0);
          const Wide wu = c.w * u;
          v = wu.is_zero() ? single() : tie_partner(wu.significand() | 1u, static_cast<int>(pick(7)) - 3);
          break;
        }
        case 2:
          if (kind == 1 || !scaled) {
            // The product is u itself (w = 1, v = 1), or u s with s a power of two: the sum on a tie.
            v = Real::from_float(1.0f);
            u = sum_tie_partner(y);
            try {
              if (scaled) u = Real(Wide(u) / c.s);
            } catch (const fc::Fatal&) {
              u = Real();  // beyond the single range
            }
          }
          break;
        default: break;
      }
      c.y.push_back(y);
      c.u.push_back(u);
      c.v.push_back(v);
    }
    return c;
  }

  std::size_t length() {
    switch (pick(4)) {
      case 0: return pick(10);
      case 1: return 60 + pick(10);
      case 2: return 124 + pick(10);
      default: return pick(200);
    }
  }

 private:
  std::mt19937_64 rng_;
};

class ColumnSteps : public ::testing::TestWithParam<LanePath> {};

// y[k] = f(y[k], x[k]) for every k, side by side.
template <class F>
void column(LanePath path, std::vector<Real>& y, const std::vector<Real>& x, const F& f) {
  fc::detail::side_by_side_on(path, y, f, y, x);
}

// Tens of thousands of columns per step; every element's result and every fault as the loop gives it,
// and for a single statement the column as the loop leaves it at the fault.
TEST_P(ColumnSteps, MatchTheStatementsElementByElement) {
  Generator g(20261222 + static_cast<int>(GetParam()));
  for (const Step& step : steps) {
    int faults = 0;
    for (int trial = 0; trial < 20000; ++trial) {
      const Columns c = g.columns(g.length(), step.scaled);
      const Outcome expected = by_elements(step, c);
      const Outcome got = by_column(step, c, GetParam());
      faults += expected.fault.has_value();
      ASSERT_EQ(got.fault, expected.fault) << step.name << ", trial " << trial;
      if (!(step.several && expected.fault)) {
        ASSERT_EQ(got.y, expected.y) << step.name << ", trial " << trial;
      }
    }
    EXPECT_GT(faults, 0) << step.name << ": no column reached a fault";
  }
}

// The case that needs the exact error of the sum: 1 - p with p = 2^-25 + 2^-33 + 2^-56 rounds to 53 bits
// as the 32-bit tie 1 - 2^-25 - 2^-33; the exact value lies below it, so its 32-bit rounding is
// 1 - 2^-25 - 2^-32, which stores as 1 - 2^-24, where the tie rounded away would store 1.0.  Each step
// meets it: y + p u 1 with u = -1, and y - x s with singles x and s whose product rounds to p, stored
// and taken on as an intermediate.
TEST_P(ColumnSteps, SettleARoundedTieByTheExactDifference) {
  const Wide p = Wide::from_parts(false, -56, (1u << 31) + (1u << 23) + 1u);
  const float want = 1.0f - 0x1p-24f;
  ASSERT_EQ(Real(Wide(Real::from_float(1.0f)) - p).to_float(), want);

  std::vector<Real> y(9, Real::from_float(1.0f)), minus_one(9, Real::from_float(-1.0f));
  const Real one = Real::from_float(1.0f);
  column(GetParam(), y, minus_one, [&](auto yk, auto u) { return decltype(yk)(yk + p * u * one); });
  for (Real r : y) EXPECT_EQ(r.to_float(), want);

  // Multipliers s in [1, 2) until the single nearest p / s gives p.
  std::mt19937 rng(5);
  Real x, s;
  for (;;) {
    s = Real::from_float(1.0f + static_cast<float>(rng() & 0x7FFFFFu) * 0x1p-23f);
    x = Real::from_float(static_cast<float>(static_cast<double>(p.to_long_double()) / s.to_float()));
    if (Wide(x * s) == p) break;
  }
  std::vector<Real> xs(9, x), ones(9, Real::from_float(1.0f));
  y = ones;
  column(GetParam(), y, xs, [&](auto yk, auto xk) { return decltype(yk)(yk - xk * s); });
  for (Real r : y) EXPECT_EQ(r.to_float(), want);
  y = ones;
  // Taken on as an intermediate, the difference is its 32-bit rounding 1 - 2^-25 - 2^-32, whose distance
  // from 1 - 2^-24 shows it: 2^-25 - 2^-32, where the tie rounded away would give 2^-25.
  const Real r = Real::from_float(1.0f - 0x1p-24f);
  const float beyond = 0x1p-25f - 0x1p-32f;
  ASSERT_EQ(Real((Wide(one) - p) - r).to_float(), beyond);
  y = ones;
  column(GetParam(), y, xs, [&](auto yk, auto xk) { return decltype(yk)((yk - xk * s) - r); });
  for (Real e : y) EXPECT_EQ(e.to_float(), beyond);
  y = ones;
  // A zero multiplier subtracts nothing, then s subtracts p.
  const std::vector<Real> sevens(9, Real::from_float(7.0f));
  const Real zero;
  column(GetParam(), y, sevens, [&](auto yk, auto xk) { return decltype(yk)(yk - xk * zero); });
  column(GetParam(), y, xs, [&](auto yk, auto xk) { return decltype(yk)(yk - xk * s); });
  for (Real r : y) EXPECT_EQ(r.to_float(), want);
  // y + w u v with w = -1, u = x, v = s: the terms of singles.
  y = ones;
  const std::vector<Real> minus_ones(9, Real::from_float(-1.0f)), ss(9, s);
  const Real minus_one_single = Real::from_float(-1.0f);
  fc::detail::side_by_side_on(GetParam(), y, [&](auto yk, auto u, auto v) {
    return decltype(yk)(yk + minus_one_single * u * v);
  }, y, xs, ss);
  for (Real r : y) EXPECT_EQ(r.to_float(), want);
}

// A product w u v of singles whose 32-bit rounding of w u times v lies beside a 32-bit tie, in the 3 bits
// below the hardware's 53, with 0x7F in the 8 bits that the store drops: only the exact side of the tie
// tells the stored single.  v's significand b solves sa b = 0x7F 2^24 + 2^23 + r modulo 2^32, sa the odd
// 32-bit significand of w u.
TEST_P(ColumnSteps, TermsOfSinglesAtProductTies) {
  std::mt19937 rng(17);
  auto single_in_1_2 = [&] { return Real::from_float(1.0f + static_cast<float>(rng() & 0x7FFFFFu) * 0x1p-23f); };
  for (int found = 0; found < 8;) {
    const Real w = single_in_1_2(), u = single_in_1_2();
    const Wide wu = w * u;
    const std::uint32_t sa = wu.significand();
    if ((sa & 1u) == 0) continue;
    std::uint32_t inverse = sa;
    for (int i = 0; i < 5; ++i) inverse *= 2u - sa * inverse;
    const int r = found % 2 == 0 ? -1 - found % 3 : 1 + found % 3;
    const std::uint32_t b = ((0x7Fu << 24) + (1u << 23) + static_cast<std::uint32_t>(r)) * inverse;
    if (b >> 23 != 1 || std::bit_width(std::uint64_t{sa} * b) != 56) continue;
    const Real v = Real(Wide::from_parts(false, -23, b));
    std::vector<Real> y(6, Real()), us(6, u), vs(6, v);
    const Real expected = Real(Wide(Real()) + w * u * v);
    fc::detail::side_by_side_on(GetParam(), y, [&](auto yk, auto uk, auto vk) {
      return decltype(yk)(yk + w * uk * vk);
    }, y, us, vs);
    for (Real e : y) EXPECT_EQ(bits(e), bits(expected)) << "case " << found;
    ++found;
  }
}

// Quotients whose 53-bit rounding shows a 32-bit tie (found by search: about one in 2^21 quotients),
// among ordinary ones, and zeros divided by a negative divisor, which give +0.0; then quotients where the
// exact quotient's side of that tie decides the stored single.
TEST_P(ColumnSteps, DivideAtQuotientTies) {
  std::mt19937 rng(11);
  auto single_near_1 = [&] { return Real::from_float(1.0f + static_cast<float>(rng() & 0x7FFFFFu) * 0x1p-23f); };
  for (int round = 0; round < 4; ++round) {
    const Real d = round % 2 == 0 ? single_near_1() : Real(-Wide(single_near_1()));
    std::vector<Real> y;
    while (y.size() < 4) {
      const Real candidate = single_near_1();
      const double q = static_cast<double>(candidate.to_float()) / d.to_float();
      if ((std::bit_cast<std::uint64_t>(q) & 0x1FFFFFu) == 0x100000u) y.push_back(candidate);
    }
    for (int k = 0; k < 5; ++k) y.push_back(k % 2 == 0 ? Real() : single_near_1());
    std::vector<Real> expected = y;
    for (Real& e : expected) e = e / d;
    column(GetParam(), y, y, [&](auto yk, auto) { return decltype(yk)(yk / d); });
    for (std::size_t k = 0; k < y.size(); ++k) EXPECT_EQ(bits(y[k]), bits(expected[k])) << "element " << k;
  }
  // Quotients y / d whose 53-bit rounding shows a 32-bit tie whose two neighbours store differently, one
  // of them being a tie of the store (found by a search over singles in [1, 2): about one in 2^29).
  const std::uint32_t cases[][2] = {
      {0x3fb220c3, 0x3fbfc6ff}, {0x3fe87ccb, 0x3fbe9c04}, {0x3f99bc5a, 0x3fc20efb}, {0x3fc6a0a0, 0x3fe99bfc},
      {0x3fa26bd8, 0x3f8dee02}, {0x3fe658d1, 0x3fd290ff}, {0x3fca4d83, 0x3fa53602}, {0x3fc3586e, 0x3fcbf1fe},
      {0x3fe8b37e, 0x3fc636fd}, {0x3ff96065, 0x3ff2b103}, {0x3f9ed2f3, 0x3febabfc}, {0x3fdb9036, 0x3f832a02}};
  for (const auto& c : cases) {
    std::vector<Real> y(6, from_bits(c[0]));
    const Real d = from_bits(c[1]);
    const Real expected = y[0] / d;
    column(GetParam(), y, y, [&](auto yk, auto) { return decltype(yk)(yk / d); });
    for (Real r : y) EXPECT_EQ(bits(r), bits(expected)) << std::hex << c[0] << " / " << c[1];
  }
}

// A chain y = y - x_k s_k for k in turn, the elements starting from another column, every element
// followed by a step that stops the chain at a chosen element: lengths around every grouping of the
// lanes, steps with zero multipliers, products and differences at ties, and faults; the column as the
// statements leave it, at the end, at the stop, or at the fault (the element that faults holding the
// result of its last statement before the fault).  In half the trials step k's column is zero from an
// element z_k on (z_k not decreasing with k, as the reach of a profile), and the chain is told the first
// step whose column is not zero from element i on.
TEST_P(ColumnSteps, ChainsMatchTheStatementsElementByElement) {
  Generator g(20261225 + static_cast<int>(GetParam()));
  int faults = 0, stops = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const std::size_t n = trial < 200 ? static_cast<std::size_t>(trial % 50) : g.length();
    const int steps = static_cast<int>(g.pick(7));
    std::vector<std::vector<Real>> x;
    std::vector<Real> s;
    const Columns first = g.columns(n, true);
    std::vector<std::size_t> zero_from;
    const bool profile = trial % 2 == 1;
    for (int k = 0; k < steps; ++k) {
      const Columns c = g.columns(n, true);
      x.push_back(c.u);
      s.push_back(c.s);
      if (!profile) continue;
      const std::size_t z =
          std::max<std::size_t>(zero_from.empty() ? 0 : zero_from.back(), g.pick(static_cast<std::uint32_t>(n + 1)));
      zero_from.push_back(z);
      std::fill(x.back().begin() + static_cast<std::ptrdiff_t>(z), x.back().end(), Real());
    }
    const auto start = [&](std::size_t e) {
      std::int32_t k = 1;
      while (profile && k <= steps && zero_from[static_cast<std::size_t>(k - 1)] <= e) ++k;
      return k;
    };
    const std::size_t stop = g.pick(3) == 0 ? g.pick(static_cast<std::uint32_t>(n + 1)) : n;
    const auto f = [](auto y, auto xk, auto sk) { return decltype(y)(y - xk * sk); };
    Outcome expected, got;
    std::vector<Real> want(n), out(n);
    try {
      for (std::size_t e = 0; e < n && e <= stop; ++e) {
        // Each statement stores into the element, as the solver's statements do.
        want[e] = first.y[e];
        for (int k = 0; k < steps; ++k) {
          if (!(s[static_cast<std::size_t>(k)] == Real())) {
            want[e] = f(want[e], x[static_cast<std::size_t>(k)][e], s[static_cast<std::size_t>(k)]);
          }
        }
      }
    } catch (const fc::Fatal& fault) {
      expected.fault = fault.what();
    }
    try {
      fc::detail::side_by_side_chain_on(
          GetParam(), std::span<Real>(out), std::span<const Real>(first.y), 1, steps,
          [&](std::int32_t k) { return std::span<const Real>(x[static_cast<std::size_t>(k - 1)]); },
          [&](std::int32_t k) { return s[static_cast<std::size_t>(k - 1)]; }, f, [&](std::size_t e) { return e != stop; },
          start);
    } catch (const fc::Fatal& fault) {
      got.fault = fault.what();
    }
    faults += expected.fault.has_value();
    stops += stop < n;
    ASSERT_EQ(got.fault, expected.fault) << "trial " << trial;
    for (Real r : want) expected.y.push_back(bits(r));
    for (Real r : out) got.y.push_back(bits(r));
    ASSERT_EQ(got.y, expected.y) << "trial " << trial << ", " << n << " elements, " << steps << " steps";
  }
  EXPECT_GT(faults, 0);
  EXPECT_GT(stops, 0);
}

// A step y - x s whose difference, rounded to 32 bits, lands on the tie between two singles (or on a
// range's end), where rounding the 53-bit difference to 24 bits at once would store the other neighbour.
// With x = 1 + 2^-15 and s = 2^-25, 1 - x s = 1 - 2^-25 - 2^-40 is within half a 32-bit unit (2^-33) of
// the tie 1 - 2^-25, so it stores as 1 (away from zero), not as 1 - 2^-24.  Near 2^-126 the difference
// 2^-126 - 2^-156 is a subnormal 32-bit value whose store is 2^-126; at the top, the largest single plus
// half its unit is the tie to 2^128, and the store faults.
TEST_P(ColumnSteps, AStepRoundsTo32BitsBeforeTheStore) {
  const std::uint32_t x_tie = 0x3F800100u;  // 1 + 2^-15
  struct Case {
    std::uint32_t y, x, s;
    std::optional<std::uint32_t> stored;  // none: the store overflows
  };
  const Case cases[] = {
      {0x3F800000u, x_tie, 0x33000000u, 0x3F800000u},                // 1 - (1 + 2^-15) 2^-25
      {0xBF800000u, x_tie | 0x80000000u, 0x33000000u, 0xBF800000u},  // the same, negated
      {0x00800100u, x_tie, 0x00000100u, 0x00800000u},                // 2^-126 (1 + 2^-15) - (1 + 2^-15) 2^-141
      {0x7F7FFFFFu, 0xBF800000u, 0x73000000u, std::nullopt},         // the largest single + 2^103
  };
  for (const Case& c : cases) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{9}}) {
      std::vector<Real> y(n, from_bits(c.y)), x(n, from_bits(c.x)), out(n);
      std::optional<std::string> fault;
      try {
        fc::detail::side_by_side_chain_on(
            GetParam(), std::span<Real>(out), std::span<const Real>(y), 1, 1,
            [&](std::int32_t) { return std::span<const Real>(x); }, [&](std::int32_t) { return from_bits(c.s); },
            [](auto yk, auto xk, auto sk) { return decltype(yk)(yk - xk * sk); }, [](std::size_t) { return true; },
            [](std::size_t) { return 1; });
      } catch (const fc::Fatal& e) {
        fault = e.what();
      }
      EXPECT_EQ(fault.has_value(), !c.stored.has_value()) << std::hex << c.y;
      if (c.stored) {
        for (Real r : out) EXPECT_EQ(bits(r), *c.stored) << std::hex << c.y << " - " << c.x << " * " << c.s;
      }
    }
  }
}

std::string path_name(const ::testing::TestParamInfo<LanePath>& info) {
  return info.param == LanePath::wide_vectors ? "WideVectors" : "Plain";
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ColumnSteps, ::testing::Values(LanePath::wide_vectors, LanePath::plain),
                         path_name);

TEST(ColumnSteps, RefuseColumnsOfDifferentLengths) {
  std::vector<Real> y(5), x(4);
  EXPECT_THROW(column(LanePath::plain, y, x, [](auto yk, auto xk) { return decltype(yk)(yk - xk); }), std::invalid_argument);
  EXPECT_THROW(column(LanePath::wide_vectors, y, x, [](auto yk, auto) { return yk; }), std::invalid_argument);
}

}  // namespace
