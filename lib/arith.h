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
// The definition of every operation is its exact form, in namespace detail: unpack sign, exponent and
// integer significand (Parts); form the exact result in a wider integer, shifting out low bits only with a
// "jam" that keeps a sticky bit for them; hand it to round_to_32, the one place where an intermediate is
// rounded.  round_to_single is the one place where a value is rounded for storing.
//
// The operators compute the same results faster.  An intermediate is held as a double, which holds every
// value of 32 significant bits exactly over a range far beyond any expression of singles.  The hardware's
// +, -, * and / of two such doubles is the exact result rounded to 53 bits, to nearest; rounding that to
// 32 bits gives the rounding of the exact result, except where the 53-bit result lies exactly halfway
// between two 32-bit neighbours (the exact result may lie on either side of that tie, or on it).  Every
// 32-bit tie is representable in 53 bits, so rounding to 53 bits never carries a result across one.  At
// such a tie a sum or difference is settled by the exact error of the hardware's sum; a product or
// quotient there, and any result outside the range where the hardware's result is exact-then-rounded
// (near the ends of the double range), is computed again by the exact form.  A value outside that range
// keeps its parts, and then every operation on it takes the exact form.  The rounding of a double's magnitude to
// fewer bits, halves away from zero, is an integer addition of half a unit to its bit pattern (a carry out
// of the significand moves into the next binade) and the clearing of the dropped bits.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace fc {

// The fast path relies on doubles being evaluated as doubles, to nearest.
static_assert(FLT_EVAL_METHOD == 0 && std::numeric_limits<double>::is_iec559);

class Wide;
class Real;

namespace detail {
// Stores values that the arithmetic has already rounded to single: finite, and never -0.0.
inline void store_rounded(Real* y, const float* v, std::size_t n);
}  // namespace detail

class Real {
 public:
  constexpr Real() = default;   // 0.0
  constexpr Real(const Wide& w);  // stores: rounds to single, halves away from zero  // NOLINT: implicit by design
  static Real from_float(float f);  // exact; f must be finite; -0.0 becomes 0.0
  static Real nearest(double d);    // the single nearest to d, halves away from zero; d must be finite
  float to_float() const { return v_; }

 private:
  friend void detail::store_rounded(Real* y, const float* v, std::size_t n);
  float v_ = 0.0f;
};

namespace detail {

// Throws fc::Fatal of kind arithmetic with the message "arithmetic fault: " followed by what.
[[noreturn]] void arithmetic_fault(const char* what);

// An intermediate unpacked: (-1)^negative * significand * 2^exponent, the significand's top bit set; zero
// is all zero.
struct Parts {
  bool negative = false;
  std::int32_t exponent = 0;
  std::uint32_t significand = 0;
};

// The intermediate (-1)^negative * significand * 2^exponent rounded to 32 significant bits.  Bit 0 of
// the significand may be a sticky bit standing for bits shifted out below it, provided that the
// significand has at least 34 significant bits whenever it is.
constexpr Parts round_parts_32(bool negative, std::int32_t exponent, std::uint64_t significand);
constexpr Wide round_to_32(bool negative, std::int32_t exponent, std::uint64_t significand);

// The IEEE single nearest to (-1)^negative * significand * 2^exponent, as its bit pattern; halves go
// away from zero, the subnormal range is rounded to its spacing 2^-149, and zero is +0.0.
constexpr std::uint32_t round_to_single(bool negative, std::int32_t exponent, std::uint32_t significand);

// The exact forms of the operations: the exact result rounded by round_parts_32.  The divisor of
// exact_quotient is not zero.
constexpr Parts exact_sum(const Parts& a, const Parts& b);
constexpr Parts exact_product(const Parts& a, const Parts& b);
constexpr Parts exact_quotient(const Parts& a, const Parts& b);
constexpr Parts negated(const Parts& a);
constexpr std::strong_ordering exact_order(const Parts& a, const Parts& b);

// A double of the fast range at no 32-bit tie, rounded to 32 bits.
constexpr Wide rounded_to_32(double d);
// The double that holds the value of w; a NaN where w is held in parts.
constexpr double held_double(const Wide& w);

// The operations by their exact forms, where the fast path does not apply (defined in arith.cpp); the
// operands by value, so that they need not leave the registers of the fast path.
Wide sum_exactly(Wide a, Wide b);
Wide product_exactly(Wide a, Wide b);
Wide quotient_exactly(Wide a, Wide b);

}  // namespace detail

class Wide {
 public:
  Wide(Real r);  // exact  // NOLINT: implicit by design

  // value = (negative ? -1 : 1) * significand * 2^exponent; significand has its top bit set, or is 0 for zero.
  // from_parts accepts any significand and normalises it; zero is always +0 with exponent 0.  Exponents
  // stay far inside 32 bits: a single unpacks to one in -180 .. 96, and an expression combines a handful.
  static constexpr Wide from_parts(bool negative, std::int32_t exponent, std::uint32_t significand);
  constexpr bool negative() const { return parts().negative; }
  constexpr std::int32_t exponent() const { return parts().exponent; }
  constexpr std::uint32_t significand() const { return parts().significand; }
  constexpr bool is_zero() const { return v_ == 0.0; }
  constexpr detail::Parts parts() const;
  constexpr explicit Wide(const detail::Parts& p);
  long double to_long_double() const;  // for tests and diagnostics

  friend Wide operator+(const Wide& a, const Wide& b);
  friend Wide operator-(const Wide& a, const Wide& b);
  friend Wide operator*(const Wide& a, const Wide& b);
  template <std::same_as<Real> A, std::same_as<Real> B>
  friend Wide operator*(A a, B b);
  friend Wide operator/(const Wide& a, const Wide& b);
  friend Wide operator-(const Wide& a);
  friend bool operator==(const Wide& a, const Wide& b);
  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b);
  friend class Real;
  friend constexpr Wide detail::round_to_32(bool negative, std::int32_t exponent, std::uint64_t significand);
  friend constexpr Wide detail::rounded_to_32(double d);
  friend constexpr double detail::held_double(const Wide& w);


 private:
  constexpr Wide() = default;
  static constexpr Wide of_double(double v) {
    Wide w;
    w.v_ = v;
    return w;
  }
  // The value held in parts: v_ is then a quiet NaN carrying the sign.
  constexpr bool in_parts() const;

  double v_ = 0.0;          // the value exactly, a normal double or zero; a NaN where the value is in parts
  std::int32_t exp_ = 0;    // the parts of a value beyond the range of normal doubles
  std::uint32_t sig_ = 0;
};

// Declared at namespace scope too, so that operands of type Real (which convert to Wide) find them.
Wide operator+(const Wide& a, const Wide& b);
Wide operator-(const Wide& a, const Wide& b);
Wide operator*(const Wide& a, const Wide& b);
// The same for the most common product, two singles; a template, so that it takes only operands that are
// singles already.
template <std::same_as<Real> A, std::same_as<Real> B>
Wide operator*(A a, B b);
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

// Column steps: one statement for every element of a column, y[k] = ... for each k, each element its own
// statement (the same roundings, the same faults, in the order of the elements); computed many elements
// at a time.  y and x have the same size and do not overlap.
void subtract_multiple(std::span<Real> y, std::span<const Real> x, Real s);           // y[k] - x[k] * s
// y[k] - x_0[k] * s[0] - x_1[k] * s[1] - ..., a statement per product, where x_j[k] = x[j * stride + k]
// (the columns of a matrix stored column by column); stride is at least the size of y.
void subtract_multiples(std::span<Real> y, std::span<const Real> x, std::size_t stride, std::span<const Real> s);
void divide(std::span<Real> y, Real d);                                                 // y[k] / d
void add_multiple(std::span<Real> y, const Wide& w, std::span<const Real> x, Real c);  // y[k] + w * x[k] * c
void add_products(std::span<Real> y, const Wide& w, std::span<const Real> u,  // y[k] + w * u[k] * v[k] * c
                  std::span<const Real> v, Real c);
// y[k] + w[0] * u[0][k] * v[0][k], then + w[1] * u[1][k] * v[1][k], ..., a statement per term.
void add_products(std::span<Real> y, std::span<const Real> w, std::span<const std::span<const Real>> u,
                  std::span<const std::span<const Real>> v);

namespace detail {
// Whether the column steps use the processor's wider vector instructions, where it has them; the tests
// compare both paths with the operators.
enum class ColumnPath { wide_vectors, plain };
void select_column_path(ColumnPath path);
ColumnPath column_path();
}  // namespace detail

// ---------------------------------------------------------------------------------------------------
// Rounding.

namespace detail {

constexpr Parts round_parts_32(bool negative, std::int32_t exponent, std::uint64_t significand) {
  if (significand == 0) return Parts{};
  const int lz = std::countl_zero(significand);
  const std::uint64_t s = significand << lz;
  // Adding the bit below the kept 32 rounds halves away from zero; the sum may carry into bit 32.
  std::uint64_t kept = (s >> 32) + ((s >> 31) & 1u);
  const int carry = static_cast<int>(kept >> 32);
  kept >>= carry;
  return Parts{negative, exponent - lz + 32 + carry, static_cast<std::uint32_t>(kept)};
}

constexpr Wide round_to_32(bool negative, std::int32_t exponent, std::uint64_t significand) {
  return Wide(round_parts_32(negative, exponent, significand));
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

// ---------------------------------------------------------------------------------------------------
// The exact forms.

constexpr Parts negated(const Parts& a) {
  return Parts{a.negative != (a.significand != 0), a.exponent, a.significand};
}

constexpr Parts exact_sum(const Parts& a, const Parts& b) {
  if (b.significand == 0) return a;
  if (a.significand == 0) return b;
  // The operand of larger magnitude fixes the exponent and the sign, so a difference is never negative.
  // Exponent and significand side by side order nonzero magnitudes as one 64-bit number.
  const std::int64_t key_a = std::int64_t{a.exponent} * (std::int64_t{1} << 32) + a.significand;
  const std::int64_t key_b = std::int64_t{b.exponent} * (std::int64_t{1} << 32) + b.significand;
  const bool a_larger = key_a >= key_b;
  const std::int64_t big = a_larger ? key_a : key_b;
  const std::int64_t small = a_larger ? key_b : key_a;
  const bool negative = a_larger ? a.negative : b.negative;
  const auto exponent = static_cast<std::int32_t>(big >> 32);
  // The larger significand sits at bit 62: room for the carry of a sum, and 31 bits below it into which the
  // smaller one is shifted exactly; only bits shifted further are jammed.
  const std::uint64_t x = (static_cast<std::uint64_t>(big) & 0xFFFFFFFFu) << 31;
  const std::uint64_t y =
      shift_right_jam((static_cast<std::uint64_t>(small) & 0xFFFFFFFFu) << 31, (big >> 32) - (small >> 32));
  // A difference adds the two's complement: y negated where the mask is all ones.
  const std::uint64_t subtract = a.negative != b.negative ? ~std::uint64_t{0} : 0u;
  const std::uint64_t exact = x + ((y ^ subtract) - subtract);
  return round_parts_32(negative, exponent - 31, exact);
}

constexpr Parts exact_product(const Parts& a, const Parts& b) {
  const std::uint64_t exact = std::uint64_t{a.significand} * b.significand;
  return round_parts_32(a.negative != b.negative, a.exponent + b.exponent, exact);
}

constexpr Parts exact_quotient(const Parts& a, const Parts& b) {
  // The quotient of the significands scaled by 2^34 has 34 or 35 bits: 32 kept, the rounding bit, and
  // the jammed remainder below it.  One hardware division gives 32 or 33 of them, two restoring steps the rest.
  const std::uint64_t numerator = std::uint64_t{a.significand} << 32;
  std::uint64_t quotient = numerator / b.significand;
  std::uint64_t remainder = numerator % b.significand;
  for (int step = 0; step < 2; ++step) {
    remainder <<= 1;
    const bool bit = remainder >= b.significand;
    quotient = (quotient << 1) | (bit ? 1u : 0u);
    if (bit) remainder -= b.significand;
  }
  return round_parts_32(a.negative != b.negative, a.exponent - b.exponent - 34,
                        quotient | (remainder != 0 ? 1u : 0u));
}

constexpr std::strong_ordering exact_order(const Parts& a, const Parts& b) {
  // Zero is never negative, so a differing sign decides.
  if (a.negative != b.negative) return a.negative ? std::strong_ordering::less : std::strong_ordering::greater;
  std::strong_ordering magnitude = a.significand <=> b.significand;
  if (a.significand != 0 && b.significand != 0 && a.exponent != b.exponent) magnitude = a.exponent <=> b.exponent;
  return a.negative ? 0 <=> magnitude : magnitude;
}

// ---------------------------------------------------------------------------------------------------
// Doubles.

inline constexpr std::uint64_t double_sign = std::uint64_t{1} << 63;
inline constexpr int double_bias = 1023 + 52;  // a double is significand * 2^(field - double_bias)
inline constexpr std::uint64_t quiet_nan = 0x7FF8000000000000u;

constexpr std::uint64_t field_of(std::uint64_t bits) { return (bits >> 52) & 0x7FFu; }

// The hardware's result is its exact result rounded to 53 bits throughout [2^-1000, 2^1000): the
// operands of every fast operation are normal doubles, so no result in that range has under- or
// overflowed on the way.
constexpr bool in_fast_range(std::uint64_t bits) { return field_of(bits) - 23u <= 2022u - 23u; }

// The bit pattern of a double with dropped = 53 - kept low significand bits rounded off, halves away
// from zero; d must be a normal double.
constexpr std::uint64_t round_off(std::uint64_t bits, int dropped) {
  return (bits + (std::uint64_t{1} << (dropped - 1))) & ~((std::uint64_t{1} << dropped) - 1);
}

// A 53-bit result that the rounding to 32 bits takes as it is: in the fast range and not a tie.
constexpr bool roundable_to_32(std::uint64_t bits) {
  return in_fast_range(bits) && (bits & 0x1FFFFFu) != 0x100000u;
}

constexpr bool is_tie_32(std::uint64_t bits) { return (bits & 0x1FFFFFu) == 0x100000u; }

// A double within margin units of its last place of a 32-bit tie: where it is the value of a function
// computed to within that margin, the exact value's rounding to 32 bits may differ from its own.
constexpr bool near_tie_32(std::uint64_t bits, std::uint32_t margin) {
  return (bits & 0x1FFFFFu) - (0x100000u - margin) <= 2 * margin;
}

// The exact error of a 53-bit sum s = a + b, to nearest: s + error is a + b exactly (Knuth's two-sum;
// no overflow can occur with operands and sum inside the double range).
constexpr double sum_error(double a, double b, double s) {
  const double b_part = s - a;
  return (a - (s - b_part)) + (b - b_part);
}

// A 53-bit sum at a 32-bit tie, rounded as the exact sum s + error: away from zero when the sum is the
// tie itself or lies beyond it, towards zero when it lies short of it.
constexpr std::uint64_t settle_tie(std::uint64_t bits, double s, double error) {
  const bool beyond = error == 0.0 || (error < 0.0) == (s < 0.0);
  return beyond ? round_off(bits, 21) : bits & ~std::uint64_t{0x1FFFFF};
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------
// Representation.

constexpr Wide::Wide(const detail::Parts& p) {
  if (p.significand == 0) return;
  // A 32-bit significand s * 2^e is the double 1.f * 2^(e + 31).
  const std::int64_t field = std::int64_t{p.exponent} + 31 + 1023;
  const std::uint64_t sign = p.negative ? detail::double_sign : 0u;
  if (field >= 1 && field <= 2046) {
    v_ = std::bit_cast<double>(sign | static_cast<std::uint64_t>(field) << 52 |
                               std::uint64_t{p.significand & 0x7FFFFFFFu} << 21);
  } else {
    v_ = std::bit_cast<double>(sign | detail::quiet_nan);
    exp_ = p.exponent;
    sig_ = p.significand;
  }
}

constexpr bool Wide::in_parts() const { return detail::field_of(std::bit_cast<std::uint64_t>(v_)) == 0x7FFu; }

constexpr detail::Parts Wide::parts() const {
  const auto bits = std::bit_cast<std::uint64_t>(v_);
  const bool negative = (bits & detail::double_sign) != 0;
  if (in_parts()) return detail::Parts{negative, exp_, sig_};
  if (v_ == 0.0) return detail::Parts{};
  return detail::Parts{negative, static_cast<std::int32_t>(detail::field_of(bits)) - 1023 - 31,
                       static_cast<std::uint32_t>(bits >> 21) | 0x80000000u};
}

constexpr Wide Wide::from_parts(bool negative, std::int32_t exponent, std::uint32_t significand) {
  if (significand == 0) return Wide();
  const int lz = std::countl_zero(significand);
  return Wide(detail::Parts{negative, exponent - lz, significand << lz});
}

// A double of 32 bits from 2^-126 up to the tie above the largest single rounds to a normal single by
// dropping 29 bits; the result converts to float exactly.  Zero, subnormals, values held in parts and
// values beyond the single range take the exact rounding.
[[gnu::always_inline]] constexpr Real::Real(const Wide& w) {
  // Shifted left, the magnitudes order as their bit patterns without the sign.
  constexpr std::uint64_t smallest_normal = std::uint64_t{1023 - 126} << 53;
  constexpr std::uint64_t overflow_tie = (std::uint64_t{1023 + 127} << 53) | (std::uint64_t{0xFFFFFF} << 29);
  const auto bits = std::bit_cast<std::uint64_t>(w.v_);
  if ((bits << 1) - smallest_normal < overflow_tie - smallest_normal) [[likely]] {
    v_ = static_cast<float>(std::bit_cast<double>(detail::round_off(bits, 29)));
  } else if (w.v_ != 0.0) {
    const detail::Parts p = w.parts();
    v_ = std::bit_cast<float>(detail::round_to_single(p.negative, p.exponent, p.significand));
  }
}

inline Wide::Wide(Real r) : v_(static_cast<double>(r.to_float())) {}

inline void detail::store_rounded(Real* y, const float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) y[i].v_ = v[i];
}

constexpr double detail::held_double(const Wide& w) { return w.v_; }

constexpr Wide detail::rounded_to_32(double d) {
  return Wide::of_double(std::bit_cast<double>(round_off(std::bit_cast<std::uint64_t>(d), 21)));
}

// ---------------------------------------------------------------------------------------------------
// The four operations.  A result at a tie, near the ends of the double range or from an operand in parts
// goes to the exact form; so does a product or quotient that came out zero although no factor (no
// dividend) is zero, having underflowed.

// The sign flips for a nonzero value and stays + for zero; written without a branch, as signs are random.
[[gnu::always_inline]] inline Wide operator-(const Wide& a) {
  const auto bits = std::bit_cast<std::uint64_t>(a.v_);
  Wide r = a;
  r.v_ = std::bit_cast<double>(bits ^ (bits != 0 ? detail::double_sign : 0u));
  return r;
}

// A sum or difference of singles is often exact and often a true tie of the 32-bit rounding (a 33-bit
// result): a tie is settled by the exact error of the hardware's sum, not by the exact form.
[[gnu::always_inline]] inline Wide operator+(const Wide& a, const Wide& b) {
  const double s = a.v_ + b.v_;
  const auto bits = std::bit_cast<std::uint64_t>(s);
  if (detail::in_fast_range(bits)) [[likely]] {
    if (!detail::is_tie_32(bits)) [[likely]] return Wide::of_double(std::bit_cast<double>(detail::round_off(bits, 21)));
    return Wide::of_double(std::bit_cast<double>(detail::settle_tie(bits, s, detail::sum_error(a.v_, b.v_, s))));
  }
  // An exact zero: to nearest, x + -x is +0.
  if (s == 0.0) return Wide();
  return detail::sum_exactly(a, b);
}

[[gnu::always_inline]] inline Wide operator-(const Wide& a, const Wide& b) {
  const double d = a.v_ - b.v_;
  const auto bits = std::bit_cast<std::uint64_t>(d);
  if (detail::in_fast_range(bits)) [[likely]] {
    if (!detail::is_tie_32(bits)) [[likely]] return Wide::of_double(std::bit_cast<double>(detail::round_off(bits, 21)));
    return Wide::of_double(std::bit_cast<double>(detail::settle_tie(bits, d, detail::sum_error(a.v_, -b.v_, d))));
  }
  if (d == 0.0) return Wide();
  return detail::sum_exactly(a, -b);
}

[[gnu::always_inline]] inline Wide operator*(const Wide& a, const Wide& b) {
  const double p = a.v_ * b.v_;
  const auto bits = std::bit_cast<std::uint64_t>(p);
  if (detail::roundable_to_32(bits)) [[likely]] return Wide::of_double(std::bit_cast<double>(detail::round_off(bits, 21)));
  if (a.v_ == 0.0 || b.v_ == 0.0) return Wide();
  return detail::product_exactly(a, b);
}

// The product of two singles has at most 48 bits and lies within 2^-298 .. 2^256: the hardware's product
// is exact, a tie of it is a true tie, and rounding its bit pattern is all there is to do.  A zero
// product may come out as -0.0, which is zero all the same.
template <std::same_as<Real> A, std::same_as<Real> B>
[[gnu::always_inline]] inline Wide operator*(A a, B b) {
  const double p = static_cast<double>(a.to_float()) * static_cast<double>(b.to_float());
  return Wide::of_double(std::bit_cast<double>(detail::round_off(std::bit_cast<std::uint64_t>(p), 21)));
}

[[gnu::always_inline]] inline Wide operator/(const Wide& a, const Wide& b) {
  if (b.v_ == 0.0) detail::arithmetic_fault("division by zero");
  const double q = a.v_ / b.v_;
  const auto bits = std::bit_cast<std::uint64_t>(q);
  if (detail::roundable_to_32(bits)) [[likely]] return Wide::of_double(std::bit_cast<double>(detail::round_off(bits, 21)));
  if (a.v_ == 0.0) return Wide();
  return detail::quotient_exactly(a, b);
}

inline bool operator==(const Wide& a, const Wide& b) {
  if (a.in_parts() || b.in_parts()) return detail::exact_order(a.parts(), b.parts()) == 0;
  return a.v_ == b.v_;
}

inline std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
  if (a.in_parts() || b.in_parts()) return detail::exact_order(a.parts(), b.parts());
  return a.v_ < b.v_ ? std::strong_ordering::less
                     : b.v_ < a.v_ ? std::strong_ordering::greater : std::strong_ordering::equal;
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
