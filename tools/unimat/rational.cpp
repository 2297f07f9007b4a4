/*
 * Computes with exact fractions and turns them into rounded binary and decimal forms. The
 * operators build their results through the two-argument constructor, which reduces them and fixes
 * the sign. expand does the long division for both nearest_double and round_decimal, which then
 * round its digits with rounds_up. double_text joins the two: it lengthens the decimal until value
 * and nearest_double lead back to the same double.
 */
#include "rational.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace unimat {

namespace {

Int checked_add(Int a, Int b) {
  Int r;
  if (__builtin_add_overflow(a, b, &r)) throw std::overflow_error("rational arithmetic: sum beyond 128 bits");
  return r;
}

Int checked_mul(Int a, Int b) {
  Int r;
  if (__builtin_mul_overflow(a, b, &r)) throw std::overflow_error("rational arithmetic: product beyond 128 bits");
  return r;
}

// Multiplying catches the one value whose negation does not fit, the most negative Int.
Int checked_neg(Int a) { return checked_mul(a, -1); }

Int magnitude(Int a) { return a < 0 ? checked_neg(a) : a; }

Int gcd(Int a, Int b) {
  while (b != 0) {
    Int r = a % b;
    a = b;
    b = r;
  }
  return a;
}

Int power(Int base, int exponent) {
  Int r = 1;
  for (int k = 0; k < exponent; ++k) r = checked_mul(r, base);
  return r;
}

// Round to nearest, ties to even, given the digits kept and how the rest compares with half a unit.
bool rounds_up(const Expansion& e) { return e.tail > 0 || (e.tail == 0 && e.digits.back() % 2 == 1); }

}  // namespace

Rational::Rational(Int num, Int den) {
  if (den == 0) throw std::domain_error("rational arithmetic: zero denominator");
  if (den < 0) {
    num = checked_neg(num);
    den = checked_neg(den);
  }
  // gcd(0, den) is den, so every zero becomes 0/1 and compares equal to any other.
  Int g = gcd(magnitude(num), den);
  num_ = num / g;
  den_ = den / g;
}

Rational operator+(const Rational& x, const Rational& y) {
  // Uses the least common denominator to delay overflow: 1/6 + 1/4 has g = 2 and gives (1*2 + 1*3)
  // / (6*2) = 5/12.
  Int g = gcd(x.den_, y.den_);
  return Rational(checked_add(checked_mul(x.num_, y.den_ / g), checked_mul(y.num_, x.den_ / g)),
                  checked_mul(x.den_, y.den_ / g));
}

Rational operator-(const Rational& x) { return Rational(checked_neg(x.num_), x.den_); }

Rational operator-(const Rational& x, const Rational& y) { return x + (-y); }

Rational operator*(const Rational& x, const Rational& y) {
  // Cancelling crosswise first keeps the products as small as the result allows.
  Int g1 = gcd(magnitude(x.num_), y.den_);
  Int g2 = gcd(magnitude(y.num_), x.den_);
  return Rational(checked_mul(x.num_ / g1, y.num_ / g2), checked_mul(x.den_ / g2, y.den_ / g1));
}

Rational operator/(const Rational& x, const Rational& y) {
  if (y.num_ == 0) throw std::domain_error("rational arithmetic: division by zero");
  // The reciprocal of a negative value has a negative denominator, which the constructor turns
  // round.
  return x * Rational(y.den_, y.num_);
}

Expansion expand(const Rational& x, int base, int count) {
  if (x.sign() == 0) throw std::domain_error("expand: zero has no leading digit");
  // Scale numerator or denominator by powers of the base until num/den lies in [1, base).
  Int num = magnitude(x.num());
  Int den = x.den();
  Expansion e;
  // At most one of the two loops runs. For 1/8 in base 10 the second makes num 10 and the exponent
  // -1.
  while (num / den >= base) {
    den = checked_mul(den, base);
    ++e.exponent;
  }
  while (num < den) {
    num = checked_mul(num, base);
    --e.exponent;
  }
  for (int k = 0; k < count; ++k) {
    e.digits.push_back(static_cast<int>(num / den));
    num %= den;
    // Not scaled after the last digit, so the remainder stays in units of that digit and can be
    // compared with one half.
    if (k + 1 < count) num = checked_mul(num, base);
  }
  Int twice = checked_mul(num, 2);
  // With two digits, 1/8 and 3/8 both leave 4/8, a tie: 12 is even and stays, 37 is odd and
  // becomes 38.
  e.tail = twice < den ? -1 : twice == den ? 0 : 1;
  return e;
}

double nearest_double(const Rational& x) {
  if (x.sign() == 0) return 0.0;
  Expansion e = expand(x, 2, 53);
  std::uint64_t significand = 0;
  for (int bit : e.digits) significand = significand * 2 + static_cast<std::uint64_t>(bit);
  int exponent = e.exponent;
  if (rounds_up(e)) ++significand;
  // Rounding up 53 one bits gives 2^53, one bit too many; halving it is exact and the exponent
  // makes up for it.
  if (significand == std::uint64_t{1} << 53) {
    significand >>= 1;
    ++exponent;
  }
  // The significand has at most 53 bits, so the conversion and the scaling are exact.
  return x.sign() * std::ldexp(static_cast<double>(significand), exponent - 52);
}

Decimal round_decimal(const Rational& x, int count) {
  Decimal d;
  d.sign = x.sign();
  if (d.sign == 0) {
    d.digits.assign(static_cast<std::size_t>(count), '0');
    return d;
  }
  Expansion e = expand(x, 10, count);
  d.exponent = e.exponent;
  for (int digit : e.digits) d.digits.push_back(static_cast<char>('0' + digit));
  if (rounds_up(e)) {
    auto k = d.digits.size();
    while (k > 0 && d.digits[k - 1] == '9') d.digits[--k] = '0';
    if (k > 0) {
      // The nines behind this digit are already zeros: 199 rounded up becomes 200.
      ++d.digits[k - 1];
    } else {
      // 9.99...9 carried over into 10.00...0: one digit more on the left, the last one dropped.
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      ++d.exponent;
    }
  }
  return d;
}

Rational value(const Decimal& d) {
  Int integer = 0;
  for (char c : d.digits) integer = checked_add(checked_mul(integer, 10), c - '0');
  if (d.sign < 0) integer = -integer;
  // The exponent belongs to the first digit, while the integer counts units of the last: digits
  // 125 with exponent -1 give scale -3, so 125/1000 = 1/8.
  int scale = d.exponent - (static_cast<int>(d.digits.size()) - 1);
  return scale >= 0 ? Rational(checked_mul(integer, power(10, scale)), 1) : Rational(integer, power(10, -scale));
}

std::string scientific(const Decimal& d) {
  std::string text = d.sign < 0 ? "-" : "";
  text += d.digits[0];
  text += '.';
  // Appends the digits from the second on.
  text.append(d.digits, 1);
  text += d.exponent < 0 ? "E-" : "E+";
  int e = d.exponent < 0 ? -d.exponent : d.exponent;
  if (e < 10) text += '0';
  text += std::to_string(e);
  return text;
}

std::string double_text(const Rational& x) {
  const double target = nearest_double(x);
  // Beyond 36 digits the decimal's integer no longer fits in 128 bits; no value of ours comes near it.
  for (int count = 17; count <= 36; ++count) {
    Decimal d = round_decimal(x, count);
    // Both sides are rounded from exact fractions, so the comparison does not depend on the
    // platform's number parsing.
    if (nearest_double(value(d)) == target) return scientific(d);
  }
  throw std::runtime_error("double_text: no decimal of up to 36 digits rounds to the nearest double");
}

}  // namespace unimat
