#include "decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "wide.h"

namespace fc {

namespace {

// Whether the exact decimal expansion of the positive float v has at most 17 significant digits:
// v = m 2^-k with m odd is m 5^k / 10^k, whose digits are those of m 5^k; for k <= 0 an integer.
bool expansion_within_17_digits(float v) {
  int e = 0;
  const double fraction = std::frexp(static_cast<double>(v), &e);  // in [0.5, 1)
  auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  int k = 24 - e;
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  k -= zeros;
  constexpr wide::Uint128 limit = 100'000'000'000'000'000u;  // 10^17
  if (k <= 0) return std::ldexp(static_cast<double>(m), -k) < 1e17;
  if (k > 25) return false;  // 5^26 alone exceeds 10^17
  wide::Uint128 digits = m;
  for (int i = 0; i < k; ++i) digits *= 5u;
  return digits < limit;
}

constexpr std::uint32_t nine_digits = 1'000'000'000;  // 10^9, one more digit than the form holds

// 10^0 .. 10^31: 2^24 10^31 is below 2^128.
constexpr int largest_power = 31;
constexpr std::array<wide::Uint128, largest_power + 1> powers_of_ten = [] {
  std::array<wide::Uint128, largest_power + 1> p{};
  p[0] = 1u;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10u;
  return p;
}();

// floor(x log10 2) for |x| <= 300 (1233 / 2^12 is log10 2 to within 5e-6).
constexpr std::int32_t floor_log10_of_power_of_two(std::int32_t x) { return (x * 1233) >> 12; }

}  // namespace

// The standard library's conversion rounds the expansion to the digits asked for.  Asked for 17, its first
// 9 are those of the exact expansion unless rounding carried into them, which leaves digits 10 to 17 all
// zero; a value whose whole expansion has at most 17 digits gives it exactly, so only for the rest do
// such zeros make the whole expansion asked for (a float has at most 112 significant decimal digits).
LeadingDigits exact_leading_digits(float magnitude) {
  const auto value = static_cast<double>(magnitude);
  char text[160];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 16);
  // text: d.ddd...e±xx
  if (std::all_of(text + 10, text + 18, [](char c) { return c == '0'; }) && !expansion_within_17_digits(magnitude)) {
    r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 111);
  }
  std::uint32_t digits = static_cast<std::uint32_t>(text[0] - '0');
  for (int i = 2; i < 10; ++i) digits = digits * 10 + static_cast<std::uint32_t>(text[i] - '0');
  const char* e = std::find(text, r.ptr, 'e') + 1;
  if (*e == '+') ++e;
  std::int32_t exp10 = 0;
  std::from_chars(e, r.ptr, exp10);
  return {digits, exp10 + 1};
}

// The value is m 2^q with 2^23 <= m < 2^24.  For the exponent E of the form, 10^(E-1) <= value < 10^E, and
// value 10^(9-E) cut to an integer is the 9 digits.  E0 = floor((23 + q) log10 2) + 1 is E or E - 1 (the
// value lies in [2^(23+q), 2^(24+q))), so value 10^(9-E0) cut lies in [10^8, 2 10^9): one digit too many
// is dropped by dividing by 10, which cuts the same digits.  The product m 10^(9-E0) is exact in 128 bits
// while 9 - E0 <= 31 (values from about 10^-22), and 2^q divides it exactly by a shift; from 2^23 on the
// value is an integer, taken while it fits in 64 bits.  Subnormal, smaller and larger values take the
// definition.
LeadingDigits leading_digits(float magnitude) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const auto biased = static_cast<std::int32_t>(bits >> 23);
  if (biased == 0) return exact_leading_digits(magnitude);
  const std::uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
  const std::int32_t q = biased - 150;
  std::int32_t exponent = floor_log10_of_power_of_two(23 + q) + 1;
  const std::int32_t s = 9 - exponent;
  std::uint64_t cut = 0;
  if (q < 0) {
    if (s > largest_power) return exact_leading_digits(magnitude);
    cut = ((wide::Uint128(m) * powers_of_ten[static_cast<std::size_t>(s)]) >> -q).low();
  } else {
    if (q > 40) return exact_leading_digits(magnitude);
    const std::uint64_t value = m << q;
    cut = s >= 0 ? value * powers_of_ten[static_cast<std::size_t>(s)].low()
                 : value / powers_of_ten[static_cast<std::size_t>(-s)].low();
  }
  if (cut >= nine_digits) {
    cut /= 10;
    ++exponent;
  }
  return {static_cast<std::uint32_t>(cut), exponent};
}

}  // namespace fc
