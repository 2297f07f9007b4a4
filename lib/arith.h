// The suite's real arithmetic.
//
// A real is stored in IEEE single precision.  Within one expression every intermediate result carries a
// 32-bit significand: each +, -, *, / yields its exact result rounded once to 32 significant bits, and the
// value is rounded to single precision only when it is stored.  Both roundings are to nearest with halves
// away from zero.  A statement of an algorithm is one expression assigned to a stored real:
//
//     Real c = ((x(k) - x(i)) * (x(j) - x(i)) + (y(k) - y(i)) * (y(j) - y(i))) / (area * 2.0_r);
//
// `Real` is the stored type and `Wide` the intermediate type; their conversions do the rounding.
// Arithmetic faults (division by zero, a stored value beyond the single range, a bad square root,
// logarithm or exponential) throw fc::Fatal of kind arithmetic.  Zero carries no sign.
//
// Every operation has the same shape: unpack sign, exponent and integer significand; form the exact
// result in a wider integer, shifting out low bits only with a "jam" that keeps a sticky bit for them;
// hand it to round_to_32, the one place where an intermediate is rounded.  round_to_single is the one
// place where a value is rounded for storing.  The hot path (unpack, +, -, *, store) lives here inline.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <string_view>

namespace fc {

class Wide;

class Real {
 public:
  constexpr Real() = default;   // 0.0
  constexpr Real(const Wide& w);  // stores: rounds to single, halves away from zero  // NOLINT: implicit by design
  static Real from_float(float f);  // exact; f must be finite; -0.0 becomes 0.0
  float to_float() const { return v_; }

 private:
  float v_ = 0.0f;
};

namespace detail {

// Throws fc::Fatal of kind arithmetic with the message "arithmetic fault: " followed by what.
[[noreturn]] void arithmetic_fault(const char* what);

// The intermediate (-1)^negative * significand * 2^exponent rounded to 32 significant bits.  Bit 0 of
// the significand may be a sticky bit standing for bits shifted out below it, provided that the
// significand has at least 34 significant bits whenever it is.
constexpr Wide round_to_32(bool negative, std::int32_t exponent, std::uint64_t significand);

// The IEEE single nearest to (-1)^negative * significand * 2^exponent, as its bit pattern; halves go
// away from zero, the subnormal range is rounded to its spacing 2^-149, and zero is +0.0.
constexpr std::uint32_t round_to_single(bool negative, std::int32_t exponent, std::uint32_t significand);

}  // namespace detail

class Wide {
 public:
  Wide(Real r);  // exact  // NOLINT: implicit by design

  // value = (negative ? -1 : 1) * significand * 2^exponent; significand has its top bit set, or is 0 for zero.
  // from_parts accepts any significand and normalises it; zero is always +0 with exponent 0.  Exponents
  // stay far inside 32 bits: a single unpacks to one in -180 .. 96, and an expression combines a handful.
  static constexpr Wide from_parts(bool negative, std::int32_t exponent, std::uint32_t significand);
  constexpr bool negative() const { return neg_; }
  constexpr std::int32_t exponent() const { return exp_; }
  constexpr std::uint32_t significand() const { return sig_; }
  constexpr bool is_zero() const { return sig_ == 0; }
  long double to_long_double() const;  // for tests and diagnostics

  friend Wide operator+(const Wide& a, const Wide& b);
  friend Wide operator-(const Wide& a, const Wide& b);
  friend Wide operator*(const Wide& a, const Wide& b);
  friend Wide operator/(const Wide& a, const Wide& b);
  friend Wide operator-(const Wide& a);
  friend bool operator==(const Wide& a, const Wide& b);
  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b);

 private:
  constexpr Wide(bool neg, std::int32_t exp, std::uint32_t sig) : neg_(neg), exp_(exp), sig_(sig) {}
  friend constexpr Wide detail::round_to_32(bool negative, std::int32_t exponent, std::uint64_t significand);
  bool neg_ = false;
  std::int32_t exp_ = 0;
  std::uint32_t sig_ = 0;
};

// Declared at namespace scope too, so that operands of type Real (which convert to Wide) find them.
Wide operator+(const Wide& a, const Wide& b);
Wide operator-(const Wide& a, const Wide& b);
Wide operator*(const Wide& a, const Wide& b);
Wide operator/(const Wide& a, const Wide& b);
Wide operator-(const Wide& a);
bool operator==(const Wide& a, const Wide& b);
std::strong_ordering operator<=>(const Wide& a, const Wide& b);

// Intrinsic functions.  Each real argument is rounded to single when handed over; each returns a single:
// its exact result rounded to 32 significant bits and then to single, halves away from zero.
Real sqrt(Real a);  // fault for a < 0
Real exp(Real a);   // fault for a > 88.37; 0.0 for a < -87.68
Real ln(Real a);    // fault for a <= 0
Real abs(Real a);
Real min(Real a, Real b);
Real max(Real a, Real b);
Real max(Real a, Real b, Real c);
Real real(std::int32_t i);  // integer to real

// ---------------------------------------------------------------------------------------------------
// Rounding.

namespace detail {

constexpr Wide round_to_32(bool negative, std::int32_t exponent, std::uint64_t significand) {
  if (significand == 0) return Wide(false, 0, 0);
  const int lz = std::countl_zero(significand);
  const std::uint64_t s = significand << lz;
  // Adding the bit below the kept 32 rounds halves away from zero; the sum may carry into bit 32.
  std::uint64_t kept = (s >> 32) + ((s >> 31) & 1u);
  const int carry = static_cast<int>(kept >> 32);
  kept >>= carry;
  return Wide(negative, exponent - lz + 32 + carry, static_cast<std::uint32_t>(kept));
}

inline constexpr std::uint32_t single_infinity = 0x7F800000u;

constexpr std::uint32_t round_to_single(bool negative, std::int32_t exponent, std::uint32_t significand) {
  if (significand == 0) return 0;
  // The value lies in [2^top, 2^(top+1)).
  const std::int64_t top = std::int64_t{exponent} + 31;
  if (top > 127) arithmetic_fault("overflow of the single-precision range");
  // A normal single keeps 24 bits; below 2^-126 the spacing stays 2^-149, so fewer bits are kept, down to
  // none at all (a value under 2^-150 drops 33 bits or more and rounds to zero).
  const int dropped = top >= -126 ? 8 : static_cast<int>(std::min<std::int64_t>(-118 - top, 63));
  const std::uint64_t kept = (std::uint64_t{significand} + (std::uint64_t{1} << (dropped - 1))) >> dropped;
  // The hidden bit of a normal significand adds one to the exponent field below it, so a carry out of the
  // significand moves into the next binade, and a subnormal that rounds up to 2^-126 becomes normal.
  const std::uint32_t field = top >= -126 ? static_cast<std::uint32_t>(top + 126) : 0u;
  const std::uint32_t bits = (field << 23) + static_cast<std::uint32_t>(kept);
  if (bits >= single_infinity) arithmetic_fault("overflow of the single-precision range");
  // The sign bit, unless the value rounded to zero (computed, not branched on: signs are random).
  const std::uint32_t sign = (negative ? 0x80000000u : 0u) & (bits != 0 ? ~0u : 0u);
  return bits | sign;
}

// x shifted right by d, with bit 0 set if any 1 bit was shifted out; x must be below 2^63.
constexpr std::uint64_t shift_right_jam(std::uint64_t x, std::int64_t d) {
  const int n = static_cast<int>(std::min<std::int64_t>(d, 63));
  const std::uint64_t kept = x >> n;
  return kept | ((kept << n) != x ? 1u : 0u);
}

}  // namespace detail

constexpr Real::Real(const Wide& w)
    : v_(std::bit_cast<float>(detail::round_to_single(w.negative(), w.exponent(), w.significand()))) {}

// ---------------------------------------------------------------------------------------------------
// Unpacking and the four operations.

inline Wide::Wide(Real r) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(r.to_float());
  const std::uint32_t field = (bits >> 23) & 0xFFu;
  neg_ = (bits >> 31) != 0;
  if (field != 0) [[likely]] {
    exp_ = static_cast<std::int32_t>(field) - 158;
    sig_ = bits << 8 | 0x80000000u;
    return;
  }
  // A subnormal has no hidden bit and the exponent of the smallest normal; zero is +0.
  const std::uint32_t m = bits & 0x7FFFFFu;
  if (m == 0) {
    neg_ = false;
    return;
  }
  const int lz = std::countl_zero(m);
  exp_ = -149 - lz;
  sig_ = m << lz;
}

constexpr Wide Wide::from_parts(bool negative, std::int32_t exponent, std::uint32_t significand) {
  if (significand == 0) return Wide(false, 0, 0);
  const int lz = std::countl_zero(significand);
  return Wide(negative, exponent - lz, significand << lz);
}

// The sign flips for a nonzero value and stays + for zero; written without a branch, as signs are random.
inline Wide operator-(const Wide& a) { return Wide(a.neg_ != !a.is_zero(), a.exp_, a.sig_); }

inline Wide operator+(const Wide& a, const Wide& b) {
  if (b.is_zero()) return a;
  if (a.is_zero()) return b;
  // The operand of larger magnitude fixes the exponent and the sign, so a difference is never negative.
  // Exponent and significand side by side order nonzero magnitudes as one 64-bit number; the selections
  // below are plain integer selections, free of branches that random signs and magnitudes would defeat.
  const std::int64_t key_a = std::int64_t{a.exp_} * (std::int64_t{1} << 32) + a.sig_;
  const std::int64_t key_b = std::int64_t{b.exp_} * (std::int64_t{1} << 32) + b.sig_;
  const bool a_larger = key_a >= key_b;
  const std::int64_t big = a_larger ? key_a : key_b;
  const std::int64_t small = a_larger ? key_b : key_a;
  const bool negative = a_larger ? a.neg_ : b.neg_;
  const auto exponent = static_cast<std::int32_t>(big >> 32);
  // The larger significand sits at bit 62: room for the carry of a sum, and 31 bits below it into which the
  // smaller one is shifted exactly; only bits shifted further are jammed.
  const std::uint64_t x = (static_cast<std::uint64_t>(big) & 0xFFFFFFFFu) << 31;
  const std::uint64_t y =
      detail::shift_right_jam((static_cast<std::uint64_t>(small) & 0xFFFFFFFFu) << 31, (big >> 32) - (small >> 32));
  // A difference adds the two's complement: y negated where the mask is all ones.
  const std::uint64_t subtract = a.neg_ != b.neg_ ? ~std::uint64_t{0} : 0u;
  const std::uint64_t exact = x + ((y ^ subtract) - subtract);
  return detail::round_to_32(negative, exponent - 31, exact);
}

inline Wide operator-(const Wide& a, const Wide& b) { return a + -b; }

inline Wide operator*(const Wide& a, const Wide& b) {
  const std::uint64_t exact = std::uint64_t{a.sig_} * b.sig_;
  return detail::round_to_32(a.neg_ != b.neg_, a.exp_ + b.exp_, exact);
}

inline Wide operator/(const Wide& a, const Wide& b) {
  if (b.is_zero()) detail::arithmetic_fault("division by zero");
  // The quotient of the significands scaled by 2^34 has 34 or 35 bits: 32 kept, the rounding bit, and
  // the jammed remainder below it.  One hardware division gives 32 or 33 of them, two restoring steps the rest.
  const std::uint64_t numerator = std::uint64_t{a.sig_} << 32;
  std::uint64_t quotient = numerator / b.sig_;
  std::uint64_t remainder = numerator % b.sig_;
  for (int step = 0; step < 2; ++step) {
    remainder <<= 1;
    const bool bit = remainder >= b.sig_;
    quotient = (quotient << 1) | (bit ? 1u : 0u);
    if (bit) remainder -= b.sig_;
  }
  return detail::round_to_32(a.neg_ != b.neg_, a.exp_ - b.exp_ - 34, quotient | (remainder != 0 ? 1u : 0u));
}

inline bool operator==(const Wide& a, const Wide& b) {
  return a.neg_ == b.neg_ && a.exp_ == b.exp_ && a.sig_ == b.sig_;
}

inline std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
  // Zero is never negative, so a differing sign decides.
  if (a.neg_ != b.neg_) return a.neg_ ? std::strong_ordering::less : std::strong_ordering::greater;
  std::strong_ordering magnitude = a.sig_ <=> b.sig_;
  if (!a.is_zero() && !b.is_zero() && a.exp_ != b.exp_) magnitude = a.exp_ <=> b.exp_;
  return a.neg_ ? 0 <=> magnitude : magnitude;
}

// ---------------------------------------------------------------------------------------------------
// The exact intrinsics.

inline Real abs(Real a) { return a < Real() ? Real(-Wide(a)) : a; }
inline Real min(Real a, Real b) { return b < a ? b : a; }
inline Real max(Real a, Real b) { return a < b ? b : a; }
inline Real max(Real a, Real b, Real c) { return max(max(a, b), c); }

inline Real real(std::int32_t i) {
  const std::uint32_t magnitude = i < 0 ? 0u - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i);
  return Real(detail::round_to_32(i < 0, 0, magnitude));
}

// ---------------------------------------------------------------------------------------------------
// Literal constants.

namespace detail {

// Throws std::invalid_argument naming the text; reached at compile time it makes a bad literal an error.
[[noreturn]] void bad_literal(std::string_view text, const char* what);

// An unsigned integer of fixed width, enough for the exact ratio behind any accepted literal.
class LiteralInteger {
 public:
  constexpr explicit LiteralInteger(std::uint32_t v) { w_[0] = v; }

  constexpr void multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (auto& limb : w_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }

  constexpr void shift_left(int n) {
    const int words = n / 32;
    const int bits = n % 32;
    for (int i = limbs - 1; i >= 0; --i) {
      const int from = i - words;
      const std::uint64_t hi = from >= 0 ? w_[from] : 0u;
      const std::uint64_t lo = from >= 1 ? w_[from - 1] : 0u;
      w_[i] = static_cast<std::uint32_t>(((hi << 32 | lo) << bits) >> 32);
    }
  }

  constexpr void subtract(const LiteralInteger& o) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < limbs; ++i) {
      const std::uint64_t t = std::uint64_t{w_[i]} - o.w_[i] - borrow;
      w_[i] = static_cast<std::uint32_t>(t);
      borrow = (t >> 32) & 1u;
    }
  }

  constexpr int bit_length() const {
    for (int i = limbs - 1; i >= 0; --i)
      if (w_[i] != 0) return 32 * i + static_cast<int>(std::bit_width(w_[i]));
    return 0;
  }

  friend constexpr std::strong_ordering operator<=>(const LiteralInteger& a, const LiteralInteger& b) {
    for (int i = limbs - 1; i >= 0; --i)
      if (a.w_[i] != b.w_[i]) return a.w_[i] <=> b.w_[i];
    return std::strong_ordering::equal;
  }

 private:
  // 384 bits: a literal of up to 40 significant digits in the single range needs at most 320.
  static constexpr int limbs = 12;
  std::array<std::uint32_t, limbs> w_{};
};

// The single nearest to a decimal constant: digits with an optional point, an optional exponent (e or E,
// an optional sign, digits), digit separators allowed.  Halves go away from zero.
constexpr Real decimal_to_single(std::string_view text) {
  constexpr int max_digits = 40;
  LiteralInteger digits(0);
  int significant = 0;     // digits taken into `digits`, from the first nonzero one
  int pending_zeros = 0;   // zeros after the last nonzero digit, taken in only if a nonzero digit follows
  int exponent = 0;        // value = digits * 10^exponent
  bool point = false;
  bool any_digit = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') continue;
    if (c == '.') {
      if (point) bad_literal(text, "a second decimal point");
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    any_digit = true;
    if (point) --exponent;
    if (c == '0') {
      if (significant > 0) ++pending_zeros;
      continue;
    }
    for (int z = 0; z < pending_zeros; ++z) digits.multiply_add(10, 0);
    digits.multiply_add(10, static_cast<std::uint32_t>(c - '0'));
    significant += pending_zeros + 1;
    pending_zeros = 0;
    if (significant > max_digits) bad_literal(text, "more significant digits than a single can use");
  }
  exponent += pending_zeros;
  if (!any_digit) bad_literal(text, "no digits");
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') bad_literal(text, "a character that belongs to no decimal constant");
    ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
    if (i == text.size()) bad_literal(text, "an exponent without digits");
    int e = 0;
    for (; i < text.size(); ++i) {
      if (text[i] == '\'') continue;
      if (text[i] < '0' || text[i] > '9') bad_literal(text, "a character that belongs to no decimal constant");
      if (e < 10000) e = e * 10 + (text[i] - '0');
    }
    exponent += minus ? -e : e;
  }
  if (significant == 0) return Real();
  // The value lies in [10^(order-1), 10^order).
  const int order = exponent + significant;
  if (order > 39) arithmetic_fault("overflow of the single-precision range");
  if (order < -45) return Real();  // below 10^-46, less than half the smallest subnormal

  // The ratio numerator / denominator is the value; scaled by 2^shift its integer part has 32 or 33 bits.
  LiteralInteger numerator = digits;
  LiteralInteger denominator(1);
  for (int k = 0; k < (exponent > 0 ? exponent : -exponent); ++k)
    (exponent > 0 ? numerator : denominator).multiply_add(10, 0);
  int shift = 32 - (numerator.bit_length() - denominator.bit_length());
  if (shift >= 0)
    numerator.shift_left(shift);
  else
    denominator.shift_left(-shift);
  std::uint64_t quotient = 0;
  for (int k = 32; k >= 0; --k) {
    LiteralInteger part = denominator;
    part.shift_left(k);
    if (numerator >= part) {
      numerator.subtract(part);
      quotient |= std::uint64_t{1} << k;
    }
  }
  if (quotient >> 32 != 0) {
    quotient >>= 1;
    --shift;
  }
  // The quotient is the value's 32 leading bits, truncated.  Halves going away from zero, the bits below
  // the rounding bit cannot change a rounding, so the truncated value rounds as the exact one does.
  return Real(Wide::from_parts(false, -shift, static_cast<std::uint32_t>(quotient)));
}

}  // namespace detail

// Literal constants are single-precision constants: 2.0_r, 1.0e35_r, 0.5773503_r.
// Code outside namespace fc takes them with `using namespace fc::literals;`.
// Each is converted when the program is compiled; a malformed literal does not compile.
inline namespace literals {
consteval Real operator""_r(const char* text) { return detail::decimal_to_single(text); }
}  // namespace literals

}  // namespace fc
