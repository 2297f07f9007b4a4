// The wider integers and the vectors of the arithmetic (wide.h): the plain form against known products
// and identities, and against the compiler's form bit for bit wherever the compiler has one.  A build
// with FC_PORTABLE_ARITH runs the rest of the library's tests on the plain forms.
#include "wide.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

namespace {

using fc::wide::PortableFour;
using fc::wide::PortableUint128;

// Doubles as 2^64 - 1 for the products and as the mask of a true lane in the vector comparisons.
constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// ---------------------------------------------------------------------------------------------------
// The 128-bit integer.

template <class U>
class Uint128Forms : public ::testing::Test {};

#if defined(FC_WIDE_HAS_INT128)
using Forms = ::testing::Types<PortableUint128, fc::wide::NativeUint128>;
#else
using Forms = ::testing::Types<PortableUint128>;
#endif

// googletest calls GetName to label each type, so a failing case reads as Portable or Native
// instead of a bare index.
class FormName {
 public:
  template <class U>
  static std::string GetName(int) {
    return std::is_same_v<U, PortableUint128> ? "Portable" : "Native";
  }
};
TYPED_TEST_SUITE(Uint128Forms, Forms, FormName);

// Uses EXPECT rather than ASSERT, so a wrong high half does not hide the state of the low one.
template <class U>
void expect_halves(const U& u, std::uint64_t high, std::uint64_t low) {
  EXPECT_EQ(u.high(), high);
  EXPECT_EQ(u.low(), low);
}

TYPED_TEST(Uint128Forms, ProductsOfSixtyFourBitValues) {
  using U = TypeParam;
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1.
  expect_halves(U(all_ones) * all_ones, all_ones - 1, 1);
  // (2^32 - 1)^2 = 2^64 - 2^33 + 1, within 64 bits.
  expect_halves(U(0xFFFFFFFFu) * 0xFFFFFFFFu, 0, 0xFFFFFFFE00000001u);
  // Both factors have only their upper 32 bits occupied, so the 2^64 comes from the top partial
  // product alone. In the next line it comes from a cross product: 2^31 in the upper part times 2,
  // moved up by 32 bits.
  expect_halves(U(std::uint64_t{1} << 32) * (std::uint64_t{1} << 32), 1, 0);
  expect_halves(U(std::uint64_t{1} << 63) * 2u, 1, 0);
  // 10^19 squared is 10^38 = 0x4B3B4CA85A86C47A098A224000000000.
  expect_halves(U(10'000'000'000'000'000'000u) * 10'000'000'000'000'000'000u, 0x4B3B4CA85A86C47Au, 0x098A224000000000u);
  // 2^24 * 5^25 = 5 * 10^24, the largest product the writer forms (24-bit significand, 25 factors of 5).
  U digits = 1u << 24;
  // The running product passes 2^64 at the 18th factor (5^17 < 2^40 < 5^18), so the later steps
  // multiply a value that already occupies both halves.
  for (int i = 0; i < 25; ++i) digits *= 5u;
  expect_halves(digits, 0x422CAu, 0x8B0A00A425000000u);
  expect_halves(U(0) * all_ones, 0, 0);
  expect_halves(U(1) * all_ones, 0, all_ones);
}

TYPED_TEST(Uint128Forms, ProductsWrapModulo2To128) {
  using U = TypeParam;
  // 2^127 * 2 and 2^64 * 2^64 are both exactly 2^128, which leaves nothing in either half.
  expect_halves(U::of_halves(std::uint64_t{1} << 63, 0) * 2u, 0, 0);
  expect_halves(U::of_halves(1, 0) * U::of_halves(1, 0), 0, 0);
  // (2^64 + 1)(2^64 - 1) = 2^128 - 1.
  expect_halves(U::of_halves(1, 1) * all_ones, all_ones, all_ones);
  // The high halves count in the low 64 bits of their products.
  expect_halves(U::of_halves(3, 0) * U::of_halves(5, 7), 21, 0);
}

TYPED_TEST(Uint128Forms, Shifts) {
  using U = TypeParam;
  // The sixteen hex digits of each half are distinct and the low half is the complement of the
  // high one, so a shift by 4 moves each digit one place and a digit lost or taken from the wrong
  // half shows at once.
  const U x = U::of_halves(0x0123456789ABCDEFu, 0xFEDCBA9876543210u);
  // Counts 0 and 64 are the delicate ones: a shift put together from n and 64 - n on 64-bit halves
  // would reach a 64-bit shift by 64, which C++ leaves undefined.
  expect_halves(x << 0, 0x0123456789ABCDEFu, 0xFEDCBA9876543210u);
  expect_halves(x >> 0, 0x0123456789ABCDEFu, 0xFEDCBA9876543210u);
  expect_halves(x << 4, 0x123456789ABCDEFFu, 0xEDCBA98765432100u);
  expect_halves(x >> 4, 0x00123456789ABCDEu, 0xFFEDCBA987654321u);
  expect_halves(x << 64, 0xFEDCBA9876543210u, 0);
  expect_halves(x >> 64, 0, 0x0123456789ABCDEFu);
  // Past 64 only one half survives, shifted by the rest: 68 = 64 + 4 puts the low half, moved up
  // one digit, into the high place.
  expect_halves(x << 68, 0xEDCBA98765432100u, 0);
  expect_halves(x >> 68, 0, 0x00123456789ABCDEu);
  expect_halves(U(1) << 127, std::uint64_t{1} << 63, 0);
  expect_halves(U::of_halves(std::uint64_t{1} << 63, 0) >> 127, 0, 1);
}

TYPED_TEST(Uint128Forms, OrderAsNumbers) {
  using U = TypeParam;
  // The smaller number has the larger low half here, so an order that looked at the low halves
  // first would fail.
  EXPECT_LT(U(all_ones), U::of_halves(1, 0));
  EXPECT_LT(U::of_halves(1, all_ones), U::of_halves(2, 0));
  EXPECT_GT(U::of_halves(1, 0), all_ones);
  EXPECT_EQ(U::of_halves(0, 5), U(5));
  // Equal low halves are not enough for equality; 2^64 + 5 is not 5.
  EXPECT_NE(U::of_halves(1, 5), U(5));
  EXPECT_LE(U(7), U(7));
}

// Products, shifts and the order of random values against the laws of arithmetic: a b = b a,
// (a b) c = a (b c), x 2^k = x << k, (x << k) >> k = x where no bit is lost.
TYPED_TEST(Uint128Forms, IdentitiesOnRandomValues) {
  using U = TypeParam;
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937_64 rng(128);
  for (int t = 0; t < 20000; ++t) {
    // The random right shift spreads a and b over all bit lengths; unshifted draws would nearly
    // all be close to 2^64. c stays at full width, so the triple product often exceeds 128 bits
    // and the associative law is tested modulo 2^128.
    const std::uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64), c = rng();
    const int k = static_cast<int>(rng() % 128);
    EXPECT_EQ(U(a) * b, U(b) * a);
    EXPECT_EQ((U(a) * b) * c, U(a) * (U(b) * c));
    EXPECT_EQ((U(a) * b).low(), a * b);
    // Holds for every k up to 127, since both sides drop the same bits above 2^128.
    EXPECT_EQ(U(a) << k, U(a) * (U(1) << k));
    // a is below 2^64, so up to k = 64 its top bit lands at bit 127 at most; at k = 65 it could be
    // lost and the shift back would not restore a.
    if (k <= 64) {
      EXPECT_EQ((U(a) << k) >> k, U(a));
    }
    EXPECT_EQ(U(a) < U(b), a < b);
  }
}

#if defined(FC_WIDE_HAS_INT128)
using fc::wide::NativeUint128;

TEST(Uint128, PlainFormAsTheCompilersOnRandomValues) {
  std::mt19937_64 rng(7);
  const std::uint64_t edges[] = {0, 1, 0xFFFFFFFFu, std::uint64_t{1} << 32, std::uint64_t{1} << 63, all_ones};
  // A quarter of the draws come from the edge values, where carries between halves start or vanish
  // and which random bits would almost never hit.
  auto pick = [&] { return rng() % 4 == 0 ? edges[rng() % std::size(edges)] : rng() >> (rng() % 64); };
  for (int t = 0; t < 100000; ++t) {
    const std::uint64_t ah = pick(), al = pick(), bh = pick(), bl = pick();
    // Kept below 128, because the compiler's 128-bit shift is undefined from the full width on.
    const int n = static_cast<int>(rng() % 128);
    const PortableUint128 pa = PortableUint128::of_halves(ah, al), pb = PortableUint128::of_halves(bh, bl);
    const NativeUint128 na = NativeUint128::of_halves(ah, al), nb = NativeUint128::of_halves(bh, bl);
    const PortableUint128 pp = pa * pb, pl = pa << n, pr = pa >> n;
    const NativeUint128 np = na * nb, nl = na << n, nr = na >> n;
    ASSERT_EQ(pp.high(), np.high()) << t;
    ASSERT_EQ(pp.low(), np.low()) << t;
    ASSERT_EQ(pl.high(), nl.high()) << t;
    ASSERT_EQ(pl.low(), nl.low()) << t;
    ASSERT_EQ(pr.high(), nr.high()) << t;
    ASSERT_EQ(pr.low(), nr.low()) << t;
    // One check covers less, equal and greater.
    ASSERT_EQ(pa <=> pb, na <=> nb) << t;
  }
}
#endif

// ---------------------------------------------------------------------------------------------------
// Four values side by side.

template <class V>
std::array<std::uint64_t, 4> lanes_of(const V& v) {
  // Guarantees that the copy below reads the whole vector and nothing beyond it.
  static_assert(sizeof(V) == 32);
  std::array<std::uint64_t, 4> r;
  // Comparing bits instead of doubles tells -0.0 from 0.0 and lets a NaN equal itself.
  std::memcpy(r.data(), &v, sizeof r);
  return r;
}

TEST(PortableFour, ComparisonsMarkAllOnesOrZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const PortableFour<double> x{1.0, -2.0, nan, 0.0};
  EXPECT_EQ(lanes_of(x == 1.0), (std::array<std::uint64_t, 4>{all_ones, 0, 0, 0}));
  // NaN is unequal to everything, so its lane is set here and in none of the other comparisons of
  // x.
  EXPECT_EQ(lanes_of(x != 1.0), (std::array<std::uint64_t, 4>{0, all_ones, all_ones, all_ones}));
  EXPECT_EQ(lanes_of(x < 0.5), (std::array<std::uint64_t, 4>{0, all_ones, 0, all_ones}));
  EXPECT_EQ(lanes_of(x == -0.0), (std::array<std::uint64_t, 4>{0, 0, 0, all_ones}));
  const PortableFour<std::uint64_t> b{0, 1, all_ones, std::uint64_t{1} << 63};
  // Only an unsigned comparison passes: read as signed, 2^63 would be the least value and all four
  // lanes would be marked.
  EXPECT_EQ(lanes_of(b >= std::uint64_t{1} << 63), (std::array<std::uint64_t, 4>{0, 0, all_ones, all_ones}));
  EXPECT_EQ(lanes_of(b <= 1u), (std::array<std::uint64_t, 4>{all_ones, all_ones, 0, 0}));
}

TEST(PortableFour, ArithmeticAndBitsLaneByLane) {
  const double infinity = std::numeric_limits<double>::infinity();
  const PortableFour<double> x{1.5, -2.0, 1e300, 3.0}, y{0.5, 4.0, 1e300, -0.0};
  EXPECT_EQ(lanes_of(x + y), lanes_of(PortableFour<double>{2.0, 2.0, 2e300, 3.0}));
  EXPECT_EQ(lanes_of(x - y), lanes_of(PortableFour<double>{1.0, -6.0, 0.0, 3.0}));
  // 1e300 squared overflows to infinity, and 3.0 * -0.0 keeps the sign of the zero, which the
  // bitwise comparison sees.
  EXPECT_EQ(lanes_of(x * y), lanes_of(PortableFour<double>{0.75, -8.0, infinity, -0.0}));
  EXPECT_EQ(lanes_of(x / y), lanes_of(PortableFour<double>{3.0, -0.5, 1.0, -infinity}));
  const PortableFour<std::uint64_t> b{0x0F, all_ones, 1, std::uint64_t{1} << 63};
  EXPECT_EQ(lanes_of(~b), (std::array<std::uint64_t, 4>{~std::uint64_t{0x0F}, 0, all_ones - 1, all_ones >> 1}));
  EXPECT_EQ(lanes_of(b << 4), (std::array<std::uint64_t, 4>{0xF0, all_ones << 4, 0x10, 0}));
  EXPECT_EQ(lanes_of(b >> 63), (std::array<std::uint64_t, 4>{0, 1, 0, 1}));
  // The all-ones lane wraps to 0 without carrying into its neighbour, which is 2 and not 3.
  EXPECT_EQ(lanes_of(b + 1u), (std::array<std::uint64_t, 4>{0x10, 0, 2, (std::uint64_t{1} << 63) + 1}));
  EXPECT_EQ(lanes_of(b - 1u), (std::array<std::uint64_t, 4>{0x0E, all_ones - 1, 0, all_ones >> 1}));
  EXPECT_EQ(lanes_of(b ^ b), (std::array<std::uint64_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(lanes_of(b & 3u), (std::array<std::uint64_t, 4>{3, 3, 1, 0}));
}

#if defined(FC_WIDE_HAS_VECTORS)
using fc::wide::NativeFour;

template <class T>
struct Pair {
  PortableFour<T> p;
  NativeFour<T> n;
};

// T has to be named by the caller. Copying raw bits gives both forms identical lanes, NaN patterns
// included.
template <class T>
Pair<T> pair_of(const std::array<std::uint64_t, 4>& bits) {
  Pair<T> r;
  std::memcpy(&r.p, bits.data(), 32);
  std::memcpy(&r.n, bits.data(), 32);
  return r;
}

// Random doubles of every magnitude, finite (the fast path computes on finite values only), and bit
// patterns with NaNs and infinities among them for the comparisons.
std::array<std::uint64_t, 4> random_lanes(std::mt19937_64& rng, bool finite) {
  std::array<std::uint64_t, 4> r;
  for (auto& b : r) {
    b = rng();
    if (rng() % 5 == 0) b &= 0x800FFFFFFFFFFFFFu;              // zero or subnormal
    // An exponent field of 0x7FF means infinity or NaN; flipping its top bit makes it 0x3FF, a
    // finite value of magnitude from 1 up to 2.
    if (finite && ((b >> 52) & 0x7FFu) == 0x7FFu) b ^= std::uint64_t{1} << 62;
  }
  return r;
}

TEST(Four, PlainFormAsTheCompilersOnRandomValues) {
  std::mt19937_64 rng(4);
  for (int t = 0; t < 50000; ++t) {
    // Finite operands keep NaNs out of the arithmetic, whose bits IEEE 754 does not fix fully;
    // overflow to infinity still occurs and must agree.
    const auto x = pair_of<double>(random_lanes(rng, true)), y = pair_of<double>(random_lanes(rng, true));
    const double s = std::bit_cast<double>(random_lanes(rng, true)[0]);
    ASSERT_EQ(lanes_of(x.p + y.p), lanes_of(x.n + y.n)) << t;
    ASSERT_EQ(lanes_of(x.p - y.p), lanes_of(x.n - y.n)) << t;
    ASSERT_EQ(lanes_of(x.p * y.p), lanes_of(x.n * y.n)) << t;
    ASSERT_EQ(lanes_of(x.p / y.p), lanes_of(x.n / y.n)) << t;
    // Here NaNs and infinities may appear, since a comparison yields only a mask of ones or zeros.
    const auto c = pair_of<double>(random_lanes(rng, false)), d = pair_of<double>(random_lanes(rng, false));
    ASSERT_EQ(lanes_of(c.p == d.p), lanes_of(c.n == d.n)) << t;
    ASSERT_EQ(lanes_of(c.p != d.p), lanes_of(c.n != d.n)) << t;
    ASSERT_EQ(lanes_of(c.p < d.p), lanes_of(c.n < d.n)) << t;
    ASSERT_EQ(lanes_of(c.p <= d.p), lanes_of(c.n <= d.n)) << t;
    ASSERT_EQ(lanes_of(c.p == s), lanes_of(c.n == s)) << t;
    ASSERT_EQ(lanes_of(c.p != 0.0), lanes_of(c.n != 0.0)) << t;
    ASSERT_EQ(lanes_of(c.p < s), lanes_of(c.n < s)) << t;
    ASSERT_EQ(lanes_of(c.p <= s), lanes_of(c.n <= s)) << t;

    const auto a = pair_of<std::uint64_t>(random_lanes(rng, false)), b = pair_of<std::uint64_t>(random_lanes(rng, false));
    const std::uint64_t u = rng() >> (rng() % 64);
    // Shifting a 64-bit lane by 64 or more would be undefined.
    const int k = static_cast<int>(rng() % 64);
    ASSERT_EQ(lanes_of(a.p & b.p), lanes_of(a.n & b.n)) << t;
    ASSERT_EQ(lanes_of(a.p | b.p), lanes_of(a.n | b.n)) << t;
    ASSERT_EQ(lanes_of(a.p ^ b.p), lanes_of(a.n ^ b.n)) << t;
    ASSERT_EQ(lanes_of(~a.p), lanes_of(~a.n)) << t;
    ASSERT_EQ(lanes_of(a.p << k), lanes_of(a.n << k)) << t;
    ASSERT_EQ(lanes_of(a.p >> k), lanes_of(a.n >> k)) << t;
    ASSERT_EQ(lanes_of(a.p + u), lanes_of(a.n + u)) << t;
    ASSERT_EQ(lanes_of(a.p - u), lanes_of(a.n - u)) << t;
    ASSERT_EQ(lanes_of(a.p & u), lanes_of(a.n & u)) << t;
    ASSERT_EQ(lanes_of(a.p ^ u), lanes_of(a.n ^ u)) << t;
    ASSERT_EQ(lanes_of(a.p == u), lanes_of(a.n == u)) << t;
    ASSERT_EQ(lanes_of(a.p >= u), lanes_of(a.n >= u)) << t;
    ASSERT_EQ(lanes_of(a.p <= u), lanes_of(a.n <= u)) << t;

    // Signed lanes get only the bitwise operators, those used to combine masks.
    const auto m = pair_of<std::int64_t>(random_lanes(rng, false)), n = pair_of<std::int64_t>(random_lanes(rng, false));
    ASSERT_EQ(lanes_of(m.p | n.p), lanes_of(m.n | n.n)) << t;
    ASSERT_EQ(lanes_of(m.p & n.p), lanes_of(m.n & n.n)) << t;
    ASSERT_EQ(lanes_of(~m.p), lanes_of(~m.n)) << t;
  }
}
#endif

}  // namespace
