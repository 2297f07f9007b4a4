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
// logarithm or exponential) end the run with a fault of kind arithmetic and its cause (fatal.h).  Zero carries no sign.
//
// The definition of every operation is its exact form (arith_exact.h); the operators compute the same
// results by the fast path (arith_fast.h) and take the exact form where it does not apply.  Literal
// constants are read by arith_literal.h, statements for many values at once in lanes.h.
#pragma once

#include <bit>
#include <cfloat>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>

#include "arith_exact.h"
#include "arith_fast.h"
#include "arith_literal.h"

namespace fc {

// The fast path relies on doubles being evaluated as doubles, to nearest.
static_assert(FLT_EVAL_METHOD == 0 && std::numeric_limits<double>::is_iec559);

class Wide;
class RealLanes;

namespace detail {
// A double of the fast range at no 32-bit tie, rounded to 32 bits.
constexpr Wide rounded_to_32(double d);
}  // namespace detail

class Real {
 public:
  constexpr Real() = default;     // 0.0
  constexpr Real(const Wide& w);  // stores: rounds to single, halves away from zero  // NOLINT: implicit by design
  static Real from_float(float f);    // exact; f must be finite; -0.0 becomes 0.0
  static Real nearest(double d);      // the single nearest to d, halves away from zero; d must be finite
  constexpr float to_float() const { return v_; }

 private:
  friend class RealLanes;  // stores lanes that the fast path has rounded to single
  float v_ = 0.0f;
};

class Wide {
 public:
  Wide(Real r) : v_(static_cast<double>(r.to_float())) {}  // exact  // NOLINT: implicit by design

  // value = (negative ? -1 : 1) * significand * 2^exponent; significand has its top bit set, or is 0 for zero.
  // from_parts accepts any significand and normalises it; zero is always +0 with exponent 0.  Exponents
  // stay far inside 32 bits: a single unpacks to one in -180 .. 96, and an expression combines a handful.
  static constexpr Wide from_parts(bool negative, std::int32_t exponent, std::uint32_t significand);
  constexpr explicit Wide(const detail::Parts& p);
  constexpr detail::Parts parts() const;
  constexpr bool negative() const { return parts().negative; }
  constexpr std::int32_t exponent() const { return parts().exponent; }
  constexpr std::uint32_t significand() const { return parts().significand; }
  constexpr bool is_zero() const { return v_ == 0.0; }
  long double to_long_double() const;  // for tests and diagnostics

  // The value held as a double, for the forms that compute many values at once; a NaN where the value
  // is held in parts.
  constexpr double held() const { return v_; }

  friend Wide operator+(const Wide& a, const Wide& b);
  friend Wide operator-(const Wide& a, const Wide& b);
  friend Wide operator-(const Wide& a);
  friend Wide operator*(const Wide& a, const Wide& b);
  template <std::same_as<Real> A, std::same_as<Real> B>
  friend Wide operator*(A a, B b);
  friend Wide operator/(const Wide& a, const Wide& b);
  friend constexpr Wide detail::rounded_to_32(double d);

 private:
  constexpr Wide() = default;
  // A double of the fast path: a value rounded to 32 bits.
  static constexpr Wide of_double(double v) {
    Wide w;
    w.v_ = v;
    return w;
  }
  // The value held in parts: v_ is then a quiet NaN carrying the sign.
  constexpr bool in_parts() const { return ((std::bit_cast<std::uint64_t>(v_) >> 52) & 0x7FFu) == 0x7FFu; }
  friend bool operator==(const Wide& a, const Wide& b);
  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b);

  double v_ = 0.0;        // the value exactly, a normal double or zero; a NaN where the value is in parts
  std::int32_t exp_ = 0;  // the parts of a value beyond the range of normal doubles
  std::uint32_t sig_ = 0;
};

namespace detail {
constexpr Wide rounded_to_32(double d) { return Wide::of_double(fast::rounded_32(d)); }

// The operations by their exact forms, where the fast path does not apply (arith.cpp); the operands by
// value, so that they need not leave the registers of the fast path.
Wide sum_exactly(Wide a, Wide b);
Wide product_exactly(Wide a, Wide b);
Wide quotient_exactly(Wide a, Wide b);

constexpr Wide round_to_32(bool negative, std::int32_t exponent, std::uint64_t significand) {
  return Wide(round_parts_32(negative, exponent, significand));
}
}  // namespace detail

// Declared at namespace scope too, so that operands of type Real (which convert to Wide) find them.
Wide operator+(const Wide& a, const Wide& b);
Wide operator-(const Wide& a, const Wide& b);
Wide operator-(const Wide& a);
Wide operator*(const Wide& a, const Wide& b);
template <std::same_as<Real> A, std::same_as<Real> B>
Wide operator*(A a, B b);
Wide operator/(const Wide& a, const Wide& b);
bool operator==(const Wide& a, const Wide& b);
std::strong_ordering operator<=>(const Wide& a, const Wide& b);

// The operators of the fast path; a value that leaves it takes the exact form.  A sum or difference of
// singles is often exact and often a true tie of the 32-bit rounding (a 33-bit result): a tie is settled
// by the exact error of the hardware's sum, away from zero unless the exact sum lies short of the tie.
namespace detail {
[[gnu::always_inline]] constexpr double settled_tie(double s, double error) {
  const bool beyond = error == 0.0 || (error < 0.0) == (s < 0.0);
  return beyond ? fast::rounded_32(s) : fast::truncated_32(s);
}
}  // namespace detail

[[gnu::always_inline]] inline Wide operator+(const Wide& a, const Wide& b) {
  const double s = a.v_ + b.v_;
  if (!fast::outside_fast_range(s)) [[likely]] {
    if (!fast::at_tie_32(s)) [[likely]] return Wide::of_double(fast::rounded_32(s));
    return Wide::of_double(detail::settled_tie(s, fast::sum_error(a.v_, b.v_, s)));
  }
  // An exact zero: to nearest, x + -x is +0.
  if (s == 0.0) return Wide();
  return detail::sum_exactly(a, b);
}

[[gnu::always_inline]] inline Wide operator-(const Wide& a, const Wide& b) {
  const double d = a.v_ - b.v_;
  if (!fast::outside_fast_range(d)) [[likely]] {
    if (!fast::at_tie_32(d)) [[likely]] return Wide::of_double(fast::rounded_32(d));
    return Wide::of_double(detail::settled_tie(d, fast::difference_error(a.v_, b.v_, d)));
  }
  if (d == 0.0) return Wide();
  return detail::sum_exactly(a, -b);
}

// The sign flips for a nonzero value and stays + for zero; written without a branch, as signs are random.
// A value held in parts carries its sign in its NaN.
[[gnu::always_inline]] inline Wide operator-(const Wide& a) {
  Wide r = a;
  r.v_ = std::bit_cast<double>(fast::bits_of(a.v_) ^ fast::where(a.v_ != 0.0, fast::sign_bit));
  return r;
}

// A product or quotient that came out zero although no factor (no dividend) is zero has underflowed,
// and is outside the fast range like any other.
[[gnu::always_inline]] inline Wide operator*(const Wide& a, const Wide& b) {
  const double p = a.v_ * b.v_;
  if (!fast::outside_fast_range(p) && !fast::at_tie_32(p)) [[likely]] return Wide::of_double(fast::rounded_32(p));
  if (a.v_ == 0.0 || b.v_ == 0.0) return Wide();
  return detail::product_exactly(a, b);
}

// The product of two singles has at most 48 bits and lies within 2^-298 .. 2^256: the hardware's product
// is exact, a tie of it is a true tie, and rounding its bit pattern is all there is to do.  A zero
// product may come out as -0.0, which is zero all the same.  A template, so that it takes only operands
// that are singles already.
template <std::same_as<Real> A, std::same_as<Real> B>
[[gnu::always_inline]] inline Wide operator*(A a, B b) {
  return Wide::of_double(fast::rounded_32(static_cast<double>(a.to_float()) * static_cast<double>(b.to_float())));
}

[[gnu::always_inline]] inline Wide operator/(const Wide& a, const Wide& b) {
  if (b.v_ == 0.0) {
    detail::arithmetic_fault(Cause::division_by_zero);
    return Wide();
  }
  const double q = a.v_ / b.v_;
  if (!fast::outside_fast_range(q) && !fast::at_tie_32(q)) [[likely]] return Wide::of_double(fast::rounded_32(q));
  if (a.v_ == 0.0) return Wide();
  return detail::quotient_exactly(a, b);
}

// A value of 32 bits from 2^-126 up to the tie above the largest single rounds to a normal single by
// dropping 29 bits; the result converts to float exactly.  Zero, subnormals, values held in parts and
// values beyond the single range take the exact rounding.
[[gnu::always_inline]] constexpr Real::Real(const Wide& w) {
  if (!fast::outside_single_range(w.held())) [[likely]] {
    v_ = static_cast<float>(fast::rounded_single(w.held()));
  } else if (w.held() != 0.0) {
    const detail::Parts p = w.parts();
    v_ = std::bit_cast<float>(detail::round_to_single(p.negative, p.exponent, p.significand));
  }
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

// Intrinsic functions.  Each real argument is rounded to single when handed over; each returns a single:
// its exact result rounded to 32 significant bits and then to single, halves away from zero.
Real sqrt(Real a);  // fault for a < 0
Real exp(Real a);   // fault for a > 88.37; 0.0 for a < -87.68
Real ln(Real a);    // fault for a <= 0
inline Real abs(Real a) { return a < Real() ? Real(-Wide(a)) : a; }
inline Real min(Real a, Real b) { return b < a ? b : a; }
inline Real max(Real a, Real b) { return a < b ? b : a; }
inline Real max(Real a, Real b, Real c) { return max(max(a, b), c); }
inline Real real(std::int32_t i) {  // integer to real
  const std::uint32_t magnitude = i < 0 ? 0u - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i);
  return Real(detail::round_to_32(i < 0, 0, magnitude));
}

// ---------------------------------------------------------------------------------------------------
// The representation of an intermediate.

// A 32-bit significand s * 2^e is the double 1.f * 2^(e + 31); beyond the range of normal doubles the
// value keeps its parts.
constexpr Wide::Wide(const detail::Parts& p) {
  if (p.significand == 0) return;
  const std::int64_t field = std::int64_t{p.exponent} + 31 + 1023;
  const std::uint64_t sign = p.negative ? fast::sign_bit : 0u;
  if (field >= 1 && field <= 2046) {
    v_ = std::bit_cast<double>(sign | static_cast<std::uint64_t>(field) << 52 |
                               std::uint64_t{p.significand & 0x7FFFFFFFu} << 21);
  } else {
    v_ = std::bit_cast<double>(sign | 0x7FF8000000000000u);
    exp_ = p.exponent;
    sig_ = p.significand;
  }
}

constexpr detail::Parts Wide::parts() const {
  const auto bits = std::bit_cast<std::uint64_t>(v_);
  const bool negative = (bits & fast::sign_bit) != 0;
  if (in_parts()) return detail::Parts{negative, exp_, sig_};
  if (v_ == 0.0) return detail::Parts{};
  return detail::Parts{negative, static_cast<std::int32_t>((bits >> 52) & 0x7FFu) - 1023 - 31,
                       static_cast<std::uint32_t>(bits >> 21) | 0x80000000u};
}

constexpr Wide Wide::from_parts(bool negative, std::int32_t exponent, std::uint32_t significand) {
  if (significand == 0) return Wide();
  const int lz = std::countl_zero(significand);
  return Wide(detail::Parts{negative, exponent - lz, significand << lz});
}

// ---------------------------------------------------------------------------------------------------
// Literal constants (arith_literal.h).

namespace detail {
// The single nearest to a decimal constant, halves away from zero.
constexpr Real decimal_to_single(std::string_view text) {
  const Parts p = decimal_parts(text);
  return Real(Wide::from_parts(p.negative, p.exponent, p.significand));
}

// The value of a literal is a constant variable, so that it is converted when the program is compiled
// wherever the literal stands, in templates too; a malformed literal does not compile.
template <char... text>
inline constexpr char literal_text[] = {text...};
template <char... text>
inline constexpr Real literal_value = decimal_to_single(std::string_view(literal_text<text...>, sizeof...(text)));
}  // namespace detail

// Code outside namespace fc takes the literals with `using namespace fc::literals;`.
inline namespace literals {
template <char... text>
constexpr Real operator""_r() {
  return detail::literal_value<text...>;
}
}  // namespace literals

}  // namespace fc
