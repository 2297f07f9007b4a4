#include "arith.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "fatal.h"
#include "wide.h"

namespace fc {

namespace detail {

void arithmetic_fault(Cause cause) {
#if !__cpp_exceptions
  if (recorded_in_trial(cause)) return;
#endif
  fail(Fatal(cause));
}

void bad_literal(std::string_view text, const char* what) {
  fc::fail_internal(std::invalid_argument("real literal \"" + std::string(text) + "\": " + what));
}

Wide sum_exactly(Wide a, Wide b) { return Wide(exact_sum(a.parts(), b.parts())); }

Wide product_exactly(Wide a, Wide b) { return Wide(exact_product(a.parts(), b.parts())); }

Wide quotient_exactly(Wide a, Wide b) { return Wide(exact_quotient(a.parts(), b.parts())); }

}  // namespace detail

namespace {

// A long double result of the library's exp or log, rounded to 32 bits.  Its significand, scaled to 64
// bits, is truncated if the type carries more; truncation below the rounding bit changes no rounding
// when halves go away from zero.
Wide wide_from(long double y) {
  if (y == 0.0L) return Wide(Real());
  int e = 0;
  const long double fraction = std::frexp(std::fabs(y), &e);  // in [0.5, 1)
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return detail::round_to_32(y < 0.0L, e - 64, significand);
}

struct Root {
  std::uint64_t root;
  bool inexact;
};

// The integer square root of significand * 2^shift (below 2^70), and whether a remainder is left.  The
// double square root is within one of it (the radicand is exact in a double, and its root to nearest is
// far finer than 1 at roots below 2^35); the exact squares then settle it.
Root integer_sqrt(std::uint32_t significand, int shift) {
  const wide::Uint128 n = wide::Uint128(significand) << shift;
  const auto square = [](std::uint64_t r) { return wide::Uint128(r) * r; };
  auto root = static_cast<std::uint64_t>(std::sqrt(std::ldexp(static_cast<double>(significand), shift)));
  while (square(root) > n) --root;
  while (square(root + 1) <= n) ++root;
  return {root, square(root) != n};
}

}  // namespace

Real Real::from_float(float f) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
  if ((bits & detail::single_infinity) == detail::single_infinity) {
    detail::arithmetic_fault((bits & 0x7FFFFFu) != 0 ? Cause::not_a_number : Cause::overflow);
    return Real();
  }
  Real r;
  if ((bits & 0x7FFFFFFFu) != 0) r.v_ = f;
  return r;
}

Real Real::nearest(double d) {
  if (!std::isfinite(d)) {
    detail::arithmetic_fault(Cause::overflow);
    return Real();
  }
  if (d == 0.0) return Real();
  // The 32 leading bits of the significand, truncated, with a sticky bit for the rest: halves going away
  // from zero, the bits below the rounding bit cannot change the rounding to single.
  int e = 0;
  const auto significand = static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(d), &e), 64));
  const auto leading = static_cast<std::uint32_t>(significand >> 32) | ((significand & 0xFFFFFFFFu) != 0 ? 1u : 0u);
  return Real(Wide::from_parts(d < 0.0, e - 32, leading));
}

long double Wide::to_long_double() const {
  const detail::Parts p = parts();
  const long double magnitude = std::ldexp(static_cast<long double>(p.significand), p.exponent);
  return p.negative ? -magnitude : magnitude;
}

Real sqrt(Real a) {
  // A single is finite and its zero unsigned, so the float comparisons tell sign and zero.
  if (a.to_float() < 0.0f) {
    detail::arithmetic_fault(Cause::negative_sqrt);
    return Real();
  }
  if (a.to_float() == 0.0f) return a;
  // The double root is the exact root rounded to 53 bits, to nearest, so it rounds to 32 bits as the exact
  // root does unless it shows a tie itself (no root of a single is one).  Then the integer root decides.
  const double root = std::sqrt(static_cast<double>(a.to_float()));
  if (!fast::at_tie_32(root)) [[likely]] return Real(detail::rounded_to_32(root));
  // With an even exponent the root's exponent is exact; the radicand, below 2^69, gives a root of 34 or 35
  // bits, enough for the rounding bit and the sticky remainder below it.
  const Wide w(a);
  const int odd = w.exponent() & 1;
  const Root r = integer_sqrt(w.significand(), 36 + odd);
  return Real(detail::round_to_32(false, (w.exponent() - 36 - odd) / 2, r.root | (r.inexact ? 1u : 0u)));
}

Real exp(Real a) {
  if (a > 88.37_r) {
    detail::arithmetic_fault(Cause::exp_overflow);
    return Real();
  }
  if (a < -87.68_r) return Real();
  return Real(wide_from(std::exp(static_cast<long double>(a.to_float()))));
}

Real ln(Real a) {
  if (!(a.to_float() > 0.0f)) {
    detail::arithmetic_fault(Cause::bad_logarithm);
    return Real();
  }
  // The logarithm is that of the long double library function rounded to 32 bits.  The double function is
  // within little more than a unit of its last place of it, so away from a 32-bit tie both round alike;
  // near one, and at ln 1 = 0, the long double function decides.
  const double y = std::log(static_cast<double>(a.to_float()));
  if (y != 0.0 && !fast::near_tie_32(y, fast::log_margin)) [[likely]] return Real(detail::rounded_to_32(y));
  return Real(wide_from(std::log(static_cast<long double>(a.to_float()))));
}

}  // namespace fc
