// The fast path of the arithmetic layer against its exact forms.
//
// The operators compute in hardware doubles and hand ties and range ends to the exact forms
// (fc::detail::exact_sum, exact_product, exact_quotient, round_to_single), which are the layer's
// original integer implementation.  Here both are run on millions of operands, random and constructed:
// exact 32-bit ties, results whose 53-bit rounding lands on a 32-bit tie although the exact result lies
// beside it, ties of the store at 24 bits, subnormal singles and stores, zeros of both signs, and values
// beyond the range of doubles that the fast path holds in parts.  Every result must be the same parts,
// or the same fault.  The square root is compared with the digit-by-digit root it replaced, for every
// significand of a single and both parities of the exponent, and the logarithm with the long double
// logarithm it was, on ten million positive singles.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "arith.h"
#include "fatal.h"

namespace {

using fc::Real;
using fc::Wide;
using fc::detail::Parts;

Wide wide(bool negative, int exponent, std::uint32_t significand) {
  return Wide::from_parts(negative, exponent, significand);
}

Real from_bits(std::uint32_t b) { return Real::from_float(std::bit_cast<float>(b)); }

std::string show(const Parts& p) {
  char s[64];
  std::snprintf(s, sizeof s, "%c0x%08x*2^%d", p.negative ? '-' : '+', p.significand, p.exponent);
  return s;
}

bool same(const Parts& a, const Parts& b) {
  return a.negative == b.negative && a.exponent == b.exponent && a.significand == b.significand;
}

// The result of an operation, or nothing where it faulted.
template <class T>
std::optional<T> attempt(const std::function<T()>& f) {
  try {
    return f();
  } catch (const fc::Fatal&) {
    return std::nullopt;
  }
}

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  std::uint32_t bits32() { return static_cast<std::uint32_t>(rng_()); }
  bool coin() { return pick(2) == 1; }

  // Full 32-bit significands, singles' 24-bit ones and short ones.
  std::uint32_t significand() {
    switch (pick(3)) {
      case 0: return bits32() | 0x80000000u;
      case 1: return (bits32() | 0x80000000u) & 0xFFFFFF00u;
      default: return (bits32() & ((1u << (1 + pick(12))) - 1)) | 1u;
    }
  }

  // Exponents where singles live, near the ends of the fast range and of the double range, and beyond.
  int exponent() {
    switch (pick(6)) {
      case 0: return static_cast<int>(pick(400)) - 230;
      case 1: return -1031 + static_cast<int>(pick(41)) - 20;   // about 2^-1000
      case 2: return 969 + static_cast<int>(pick(41)) - 20;     // about 2^1000
      case 3: return -1053 + static_cast<int>(pick(61)) - 30;   // the smallest normal doubles
      case 4: return 992 + static_cast<int>(pick(61)) - 30;     // the largest doubles
      default: return static_cast<int>(pick(2400)) - 1200;
    }
  }

  Wide any() { return wide(coin(), exponent(), significand()); }

  // An operand for a: near it, far below it, a 32-bit tie of it or just beside one, or anywhere.
  Wide partner(const Wide& a) {
    const Parts p = a.parts();
    const int e = p.exponent;  // a unit of a's last place
    switch (pick(6)) {
      case 0: {
        const std::uint32_t delta = bits32() & ((1u << pick(24)) - 1);
        return wide(coin(), e, coin() ? p.significand - delta : p.significand + delta);
      }
      case 1: return wide(coin(), e - 22 - static_cast<int>(pick(60)), significand());
      case 2: return wide(coin(), e - 1 - 31, 0x80000000u);  // half a unit: the exact sum is a tie
      case 3: {
        // Half a unit and a little: beyond 53 bits the hardware's sum shows the tie itself.
        const std::uint32_t little = 1u + (bits32() & ((1u << pick(31)) - 1));
        return wide(coin(), e - 1 - 31, 0x80000000u + (coin() ? little : -little));
      }
      case 4: return wide(coin(), e + static_cast<int>(pick(5)) - 2, significand());
      default: return any();
    }
  }

  // Factors whose product lies on a 32-bit tie (r = 0) or within 2^10 of one at 64 bits, where the
  // hardware's 53-bit product shows the tie: a b = 2^31 + r modulo 2^32, with a b in [2^63, 2^64).
  std::pair<Wide, Wide> tie_factors() {
    for (;;) {
      const std::uint32_t a = bits32() | 0x80000001u;
      std::uint32_t inverse = a;  // Newton's iteration for the inverse modulo 2^32
      for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
      const std::int32_t r = coin() ? 0 : static_cast<std::int32_t>(pick(2047)) - 1023;
      const std::uint32_t b = (0x80000000u + static_cast<std::uint32_t>(r)) * inverse;
      if (std::bit_width(std::uint64_t{a} * b) != 64) continue;
      const int ea = static_cast<int>(pick(300)) - 150;
      const int eb = static_cast<int>(pick(300)) - 150;
      return {wide(coin(), ea, a), wide(coin(), eb, b)};
    }
  }

  // Any finite single but zero, subnormals included.
  Real single() {
    const std::uint32_t field = pick(255);
    const std::uint32_t mantissa = bits32() & 0x7FFFFFu;
    return from_bits((pick(2) << 31) | (field << 23) | (field == 0 && mantissa == 0 ? 1u : mantissa));
  }

 private:
  std::mt19937_64 rng_;
};

struct Operation {
  const char* name;
  std::function<Wide(const Wide&, const Wide&)> fast;
  std::function<Parts(const Parts&, const Parts&)> exact;
};

void PrintTo(const Operation& operation, std::ostream* os) { *os << operation.name; }

class FastPath : public ::testing::TestWithParam<Operation> {};

// One million random and constructed operand pairs per operation, and a quarter million pairs of
// factors at or beside a product tie.
TEST_P(FastPath, MatchesTheExactForm) {
  const Operation& op = GetParam();
  Operands gen(0x5EED0001u + op.name[0]);
  int failures = 0;
  auto check = [&](const Wide& a, const Wide& b) {
    const auto got = attempt<Parts>([&] { return op.fast(a, b).parts(); });
    const auto want = attempt<Parts>([&] {
      if (std::string(op.name) == "/" && b.is_zero()) fc::detail::arithmetic_fault(fc::Cause::division_by_zero);
      return Wide(op.exact(a.parts(), b.parts())).parts();
    });
    const bool ok = got.has_value() == want.has_value() && (!got || same(*got, *want));
    if (!ok && ++failures <= 10) {
      ADD_FAILURE() << show(a.parts()) << ' ' << op.name << ' ' << show(b.parts()) << " gave "
                    << (got ? show(*got) : "a fault") << ", want " << (want ? show(*want) : "a fault");
    }
  };
  const Wide zero = Real();
  for (int n = 0; n < 1000000; ++n) {
    const Wide a = gen.any();
    const Wide b = gen.partner(a);
    check(a, b);
    check(b, a);
    if (n % 64 == 0) {
      check(a, zero);
      check(zero, a);
      check(a, -a);
    }
  }
  for (int n = 0; n < 250000; ++n) {
    const auto [a, b] = gen.tie_factors();
    check(a, b);
  }
  EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Arith, FastPath,
    ::testing::Values(
        Operation{"+", [](const Wide& a, const Wide& b) { return a + b; },
                  [](const Parts& a, const Parts& b) { return fc::detail::exact_sum(a, b); }},
        Operation{"-", [](const Wide& a, const Wide& b) { return a - b; },
                  [](const Parts& a, const Parts& b) { return fc::detail::exact_sum(a, fc::detail::negated(b)); }},
        Operation{"*", [](const Wide& a, const Wide& b) { return a * b; },
                  [](const Parts& a, const Parts& b) { return fc::detail::exact_product(a, b); }},
        Operation{"/", [](const Wide& a, const Wide& b) { return a / b; },
                  [](const Parts& a, const Parts& b) { return fc::detail::exact_quotient(a, b); }}),
    [](const ::testing::TestParamInfo<Operation>& info) {
      const std::string n = info.param.name;
      return n == "+" ? "Sum" : n == "-" ? "Difference" : n == "*" ? "Product" : "Quotient";
    });

// Storing: the exact rounding to single, or its overflow fault, for intermediates over and beyond the
// single range, with every pattern of the 9 bits at the 24-bit rounding place among them (ties, just
// below and above), and the subnormal range.
TEST(FastPathStore, MatchesTheExactRounding) {
  Operands gen(0x5EED0002u);
  int failures = 0;
  for (int n = 0; n < 2000000; ++n) {
    std::uint32_t significand = gen.significand();
    if (n % 2 == 0) significand = (significand & ~0x1FFu) | (static_cast<std::uint32_t>(n / 2) & 0x1FFu) | 0x80000000u;
    const int exponent = n % 3 == 0 ? gen.exponent() : static_cast<int>(gen.pick(360)) - 220;
    const Wide w = wide(gen.coin(), exponent, significand);
    const Parts p = w.parts();
    const auto got = attempt<std::uint32_t>([&] { return std::bit_cast<std::uint32_t>(Real(w).to_float()); });
    const auto want =
        attempt<std::uint32_t>([&] { return fc::detail::round_to_single(p.negative, p.exponent, p.significand); });
    if ((got.has_value() != want.has_value() || (got && *got != *want)) && ++failures <= 10) {
      ADD_FAILURE() << "storing " << show(p) << " gave " << (got ? std::to_string(*got) : "a fault") << ", want "
                    << (want ? std::to_string(*want) : "a fault");
    }
  }
  EXPECT_EQ(failures, 0);
}

// Products of two singles (the operator for singles, which skips every check) and the solver's step
// s - b * c stored, against the exact forms composed; the singles include subnormals, and zeros of both
// signs come from products with zero.
TEST(FastPathSingles, ProductsAndTheSolverStepMatchTheExactForms) {
  Operands gen(0x5EED0003u);
  int failures = 0;
  auto report = [&](const std::string& what) {
    if (++failures <= 10) ADD_FAILURE() << what;
  };
  for (int n = 0; n < 2000000; ++n) {
    const Real s = n % 17 == 0 ? Real() : gen.single();
    const Real b = gen.single();
    const Real c = n % 13 == 0 ? Real() : gen.single();
    const Parts product = fc::detail::exact_product(Wide(b).parts(), Wide(c).parts());
    if (!same((b * c).parts(), product)) report("product of " + show(Wide(b).parts()) + " and " + show(Wide(c).parts()));
    const Parts difference = fc::detail::exact_sum(Wide(s).parts(), fc::detail::negated(product));
    const auto want = attempt<std::uint32_t>([&] {
      return fc::detail::round_to_single(difference.negative, difference.exponent, difference.significand);
    });
    const auto got = attempt<std::uint32_t>([&] {
      const Real r = s - b * c;
      return std::bit_cast<std::uint32_t>(r.to_float());
    });
    if (got.has_value() != want.has_value() || (got && *got != *want)) {
      report("the step " + show(Wide(s).parts()) + " - " + show(Wide(b).parts()) + " * " + show(Wide(c).parts()));
    }
  }
  EXPECT_EQ(failures, 0);
}

// The digit-by-digit integer square root that the layer used before.
std::pair<std::uint64_t, bool> digit_by_digit_sqrt(unsigned __int128 n) {
  unsigned __int128 root = 0;
  unsigned __int128 bit = static_cast<unsigned __int128>(1) << 126;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return {static_cast<std::uint64_t>(root), n != 0};
}

// The logarithm as the layer computed it before its fast path: the long double library logarithm's
// 64-bit significand rounded to 32 bits, then stored.
std::uint32_t long_double_ln(float x) {
  const long double y = std::log(static_cast<long double>(x));
  if (y == 0.0L) return 0;
  int e = 0;
  const long double fraction = std::frexp(std::fabs(y), &e);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const Parts r = fc::detail::round_parts_32(y < 0.0L, e - 64, significand);
  return fc::detail::round_to_single(r.negative, r.exponent, r.significand);
}

// Every 211th positive single, subnormals included, and the singles around 1, where the logarithm is
// smallest.  (bench/ln_check compares all of them: none differs.)
TEST(FastPathLn, MatchesTheLongDoubleLogarithm) {
  int failures = 0;
  auto check = [&](std::uint32_t b) {
    const float x = std::bit_cast<float>(b);
    if (std::bit_cast<std::uint32_t>(fc::ln(Real::from_float(x)).to_float()) != long_double_ln(x) && ++failures <= 10) {
      ADD_FAILURE() << "ln of " << x << " (0x" << std::hex << b << ")";
    }
  };
  for (std::uint32_t b = 1; b <= 0x7F7FFFFFu; b += 211) check(b);
  for (std::uint32_t b = 0x3F800000u - 100000; b <= 0x3F800000u + 100000; ++b) check(b);
  EXPECT_EQ(failures, 0);
}

// The root of a single depends on its significand and on the parity of its exponent only (the root of
// any positive single is a normal single), so the singles in [1, 4) cover every case: all 2^24 of them.
TEST(FastPathSqrt, MatchesTheDigitByDigitRootForEverySignificand) {
  int failures = 0;
  for (std::uint32_t b = 0x3F800000u; b < 0x40800000u; ++b) {
    const Real a = from_bits(b);
    const Parts p = Wide(a).parts();
    const int odd = p.exponent & 1;
    const auto [root, inexact] = digit_by_digit_sqrt(static_cast<unsigned __int128>(p.significand) << (36 + odd));
    const Parts r = fc::detail::round_parts_32(false, (p.exponent - 36 - odd) / 2, root | (inexact ? 1u : 0u));
    const std::uint32_t want = fc::detail::round_to_single(r.negative, r.exponent, r.significand);
    if (std::bit_cast<std::uint32_t>(fc::sqrt(a).to_float()) != want && ++failures <= 10) {
      ADD_FAILURE() << "sqrt of " << a.to_float();
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
