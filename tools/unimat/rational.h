// Exact rational numbers on 128-bit integers, and their correctly rounded decimal and binary forms.
//
// A value is kept as num/den in lowest terms with den > 0, so two equal values have equal fields.
// Every operation is exact: an intermediate result that does not fit in 128 bits throws
// std::overflow_error instead of wrapping, so a value that comes out is always the true one.
//
// Rounding happens in one place: a value is expanded digit by digit in a base (long division, exact),
// and the expansion is rounded to nearest, ties to even, by the caller of `expand`.
#pragma once

#include <string>
#include <vector>

namespace unimat {

using Int = __int128;

class Rational {
 public:
  Rational() = default;
  Rational(long long n) : num_(n) {}  // NOLINT: integers convert implicitly, as in exact arithmetic
  Rational(Int num, Int den);         // num/den in lowest terms; den = 0 throws std::domain_error

  Int num() const { return num_; }
  Int den() const { return den_; }
  int sign() const { return num_ > 0 ? 1 : num_ < 0 ? -1 : 0; }

  friend Rational operator+(const Rational& x, const Rational& y);
  friend Rational operator-(const Rational& x, const Rational& y);
  friend Rational operator*(const Rational& x, const Rational& y);
  friend Rational operator/(const Rational& x, const Rational& y);
  friend Rational operator-(const Rational& x);
  Rational& operator+=(const Rational& y) { return *this = *this + y; }
  bool operator==(const Rational&) const = default;

 private:
  Int num_ = 0;
  Int den_ = 1;
};

// The first `count` digits of |x| > 0 in the given base, most significant first, with
// |x| = (d0 + d1/base + ...) * base^exponent exactly up to the remainder; `tail` compares that remainder
// with half a unit of the last digit: -1 below, 0 equal, +1 above.
struct Expansion {
  int exponent = 0;
  std::vector<int> digits;
  int tail = 0;
};
Expansion expand(const Rational& x, int base, int count);

// The double nearest to x, ties to even.  Every value of 128-bit numerator and denominator lies well
// inside the normal range of double, so no subnormal or overflow case arises.
double nearest_double(const Rational& x);

// x rounded to `count` significant decimal digits, nearest, ties to even.
struct Decimal {
  int sign = 0;         // -1, 0 or +1
  std::string digits;   // `count` digits, the first non-zero unless the value is zero
  int exponent = 0;     // of the first digit
};
Decimal round_decimal(const Rational& x, int count);
Rational value(const Decimal& d);
// d.ddd...E+xx, a minus sign in front of negative values, the exponent with at least two digits.
std::string scientific(const Decimal& d);

// The text of x with the fewest significant digits, and at least 17, that a correctly rounding reader
// turns into nearest_double(x).  Seventeen digits always identify a double; more are needed only when x
// lies so close to the midpoint between two doubles that the 17-digit decimal falls on its far side.
std::string double_text(const Rational& x);

}  // namespace unimat
