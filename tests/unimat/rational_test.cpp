// The exact rational type and its two roundings: to the nearest double, and to a decimal text that a
// correctly rounding reader turns back into that double.
#include "rational.h"

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using unimat::Int;
using unimat::Rational;

// The shift stays positive up to k = 126, the highest value bit of the signed 128-bit Int; the
// tests go no higher than 120.
Int pow2(int k) { return Int{1} << k; }

// Exact up to k = 38, the largest power of ten below 2^127. The 10^20 used below would already
// overflow 64 bits.
Int pow10(int k) {
  Int r = 1;
  for (int i = 0; i < k; ++i) r *= 10;
  return r;
}

// All 128 bits set, shifted right by one, clears the sign bit and leaves 2^127 - 1.
constexpr Int int_max = static_cast<Int>(~static_cast<unsigned __int128>(0) >> 1);
// Reached by subtraction because its magnitude, 2^127, has no positive Int to negate.
constexpr Int int_min = -int_max - 1;

// The standard streams have no inserter for 128-bit integers, so numerators and denominators are
// compared as decimal strings, which a failed expectation can print.
std::string text(Int v) {
  // The digit loop below runs zero times for 0 and would give an empty string.
  if (v == 0) return "0";
  std::string digits;
  bool negative = v < 0;
  // Converting before negating keeps the arithmetic modulo 2^128, so even int_min yields its
  // magnitude 2^127; negating it as an Int would overflow.
  auto u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  // Digits emerge lowest first, so each goes in at the front: 12 gives "2", then "12".
  for (; u != 0; u /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
  return negative ? "-" + digits : digits;
}

// Text left over after the number counts as a failure too. The expectation is not fatal, so the
// caller still gets v and goes on to its own comparison.
double read_double(const std::string& s) {
  double v = 0;
  auto [end, ec] = fast_float::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(ec == std::errc{} && end == s.data() + s.size()) << "not a complete number: " << s;
  return v;
}

// The two parts are held apart from the value so that each is checked by itself: 2/4 or 1/-2 would
// be caught even if Rational's own equality treated it as equal to the reduced form.
struct FieldCase {
  const char* what;
  Rational value;
  Int num;
  Int den;
};

TEST(UnimatRational, ResultsAreInLowestTermsWithPositiveDenominator) {
  // The arithmetic runs while this table is built, so an overflow thrown there fails the test
  // before any case is compared. For 1/2^100 + 1/2^100, multiplying the denominators would need
  // 2^200, while the shared denominator gives 2/2^100 = 1/2^99.
  const FieldCase cases[] = {
      {"2/4 reduces", Rational(2, 4), 1, 2},
      {"the sign moves to the numerator", Rational(3, -6), -1, 2},
      {"zero is 0/1 whatever its denominator", Rational(0, -5), 0, 1},
      {"sum over the least common denominator", Rational(1, 2) + Rational(1, 3), 5, 6},
      {"sum that reduces", Rational(1, 6) + Rational(1, 3), 1, 2},
      {"difference that cancels", Rational(1, 6) - Rational(1, 6), 0, 1},
      {"difference below zero", Rational(1, 4) - Rational(1, 3), -1, 12},
      {"product cancelling crosswise", Rational(4, 9) * Rational(3, 8), 1, 6},
      {"quotient by a negative", Rational(1, 2) / Rational(-1, 4), -2, 1},
      {"negation", -Rational(3, 7), -3, 7},
      {"a common denominator of 2^100 does not square it", Rational(1, pow2(100)) + Rational(1, pow2(100)), 1,
       pow2(99)},
      {"crosswise cancelling keeps a product of huge factors representable",
       Rational(pow2(100), 3) * Rational(3, pow2(100)), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text(c.value.num()), text(c.num));
    EXPECT_EQ(text(c.value.den()), text(c.den));
  }
}

TEST(UnimatRational, ResultsBeyond128BitsThrowInsteadOfWrapping) {
  EXPECT_THROW(Rational(int_max, 1) + Rational(1), std::overflow_error);
  EXPECT_THROW(Rational(int_max, 1) * Rational(2), std::overflow_error);
  EXPECT_THROW(Rational(1, int_max) * Rational(1, 2), std::overflow_error);
  // Consecutive integers have no common factor, so the denominator of this sum is their full
  // product, near 2^200, and no reduction can bring it into range.
  EXPECT_THROW(Rational(1, pow2(100)) + Rational(1, pow2(100) - 1), std::overflow_error);
  // int_min is itself a valid Int, but it is refused in either position: its magnitude does not
  // fit, and as a denominator it would have to become +2^127 once the sign moved to the numerator.
  EXPECT_THROW(Rational(int_min, 1), std::overflow_error);
  EXPECT_THROW(Rational(1, int_min), std::overflow_error);
}

TEST(UnimatRational, ZeroDenominatorIsRefused) {
  EXPECT_THROW(Rational(1, 0), std::domain_error);
  EXPECT_THROW(Rational(1) / Rational(0), std::domain_error);
}

// IEEE division of two doubles that hold p and q exactly is correctly rounded, ties to even: an
// independent oracle for every rational whose parts have at most 53 bits.
TEST(UnimatNearestDouble, AgreesWithCorrectlyRoundedDivision) {
  // The sweep takes in zero, both signs and unreduced pairs such as 2/4.
  for (int p = -150; p <= 150; ++p)
    for (int q = 1; q <= 150; ++q)
      ASSERT_EQ(unimat::nearest_double(Rational(p, q)), static_cast<double>(p) / q) << p << "/" << q;
  // Each part stays below 2^53, so both conversions to double are exact and the division is the
  // only rounding. A larger part could be rounded twice and spoil the oracle.
  const long long wide[][2] = {{(1LL << 53) - 1, 3}, {(1LL << 53) - 1, (1LL << 52) + 7}, {987654321987LL, 123456789LL},
                               {1, (1LL << 53) - 1}, {-355, 113}};
  for (const auto& w : wide)
    EXPECT_EQ(unimat::nearest_double(Rational(w[0], w[1])), static_cast<double>(w[0]) / static_cast<double>(w[1]))
        << w[0] << "/" << w[1];
}

struct BinaryCase {
  const char* what;
  Rational value;
  double expected;
};

TEST(UnimatNearestDouble, RoundsTheFiftyFourthBitAndBeyondToNearestTiesToEven) {
  // Doubles just above 1 are 2^-52 apart, so the midpoint is 1 + 2^-53 = (2^60 + 2^7)/2^60. One
  // more or less in the numerator moves the value by only 2^-60, which tells a true tie from a
  // near one. Above 2^53 the spacing is 2, which puts odd integers midway.
  const BinaryCase cases[] = {
      {"just above the midpoint between 1 and 1 + 2^-52 rounds up", Rational(pow2(60) + pow2(7) + 1, pow2(60)),
       1.0 + 0x1p-52},
      {"that midpoint itself goes to the even 1", Rational(pow2(60) + pow2(7), pow2(60)), 1.0},
      {"just below it rounds down", Rational(pow2(60) + pow2(7) - 1, pow2(60)), 1.0},
      {"2^53 + 1 lies midway and goes to the even 2^53", Rational(pow2(53) + 1, 1), 0x1p53},
      {"2^53 + 3 lies midway and goes to the even 2^53 + 4", Rational(pow2(53) + 3, 1), 0x1p53 + 4},
      {"2^54 - 1 carries into the next power of two", Rational(pow2(54) - 1, 1), 0x1p54},
      {"a negative value rounds by its magnitude", Rational(-(pow2(60) + pow2(7) + 1), pow2(60)), -(1.0 + 0x1p-52)},
      {"a tiny value keeps its exponent", Rational(1, pow2(120)), 0x1p-120},
      {"zero", Rational(0), 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Equality is exact on purpose: a tolerance would hide an error of one unit in the last place.
    EXPECT_EQ(unimat::nearest_double(c.value), c.expected);
  }
}

// The digits field counts significant digits, the one before the point included. The double_text
// cases set it to 0 and do not read it.
struct TextCase {
  const char* what;
  Rational value;
  int digits;
  const char* expected;
};

TEST(UnimatScientific, RoundsTheExactValueToNearestTiesToEven) {
  // At two digits 0.125 is 1.25E-01 and 0.135 is 1.35E-01, both exact ties. No double holds 0.135
  // exactly, so that tie can be seen only in the rational.
  const TextCase cases[] = {
      {"1/6 rounds up", Rational(1, 6), 17, "1.6666666666666667E-01"},
      {"1/12 from its exact value, not from a double", Rational(1, 12), 17, "8.3333333333333333E-02"},
      {"1/7", Rational(1, 7), 17, "1.4285714285714286E-01"},
      {"1000/7 has a positive exponent", Rational(1000, 7), 17, "1.4285714285714286E+02"},
      {"a negative value", Rational(-1, 2), 17, "-5.0000000000000000E-01"},
      {"zero", Rational(0), 17, "0.0000000000000000E+00"},
      {"one", Rational(1), 17, "1.0000000000000000E+00"},
      {"all nines carry into the exponent", Rational(pow10(20) - 1, pow10(20)), 17, "1.0000000000000000E+00"},
      {"a tie keeps the even 2", Rational(125, 1000), 2, "1.2E-01"},
      {"a tie raises the odd 3", Rational(135, 1000), 2, "1.4E-01"},
      {"more than half rounds up", Rational(1, 1024), 3, "9.77E-04"},
      {"a two-digit exponent", Rational(3, pow10(12)), 3, "3.00E-12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unimat::scientific(unimat::round_decimal(c.value, c.digits)), c.expected);
  }
}

TEST(UnimatDoubleText, TakesMoreThanSeventeenDigitsOnlyWhenTheDoubleNeedsThem) {
  // The digits printed are those of the exact value, not of the nearest double: the midpoint case
  // is about 1.00000000000000011189, while the double it must read back as is about
  // 1.00000000000000022.
  const TextCase cases[] = {
      {"seventeen digits suffice for 1/6", Rational(1, 6), 0, "1.6666666666666667E-01"},
      {"zero", Rational(0), 0, "0.0000000000000000E+00"},
      // 1.0000000000000001 and 1.00000000000000011 still lie below the midpoint 1 + 2^-53.
      {"a value just above a midpoint needs nineteen", Rational(pow2(60) + pow2(7) + 1, pow2(60)), 0,
       "1.000000000000000112E+00"},
      // 2.0089285714285714E-02 reads as the double below the nearest one.
      {"9/448 needs eighteen", Rational(9, 448), 0, "2.00892857142857143E-02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unimat::double_text(c.value), c.expected);
  }
}

// Checks the whole round trip against the same division oracle, whatever number of digits
// double_text settles on.
TEST(UnimatDoubleText, ReadsBackAsTheCorrectlyRoundedQuotient) {
  for (int p = -150; p <= 150; ++p)
    for (int q = 1; q <= 150; ++q)
      ASSERT_EQ(read_double(unimat::double_text(Rational(p, q))), static_cast<double>(p) / q) << p << "/" << q;
}

}  // namespace
