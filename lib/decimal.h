// The leading decimal digits of a single, as the format writer edits reals from them.
//
// The definition is the standard library's exact conversion of the value to decimal (exact_leading_digits);
// leading_digits computes the same digits from the binary form in integer arithmetic, and takes the
// definition where its integers would not hold the value (tests/equivalence/format_digits_test,
// bench/digits_check).
#pragma once

#include <cstdint>

namespace fc {

// The exact decimal expansion of a positive value cut after its 9th significant digit:
// value = 0.d1 d2 ... d9 ... x 10^exponent, digits = d1 d2 ... d9 (10^8 <= digits < 10^9).
struct LeadingDigits {
  std::uint32_t digits;
  std::int32_t exponent;
  friend bool operator==(const LeadingDigits&, const LeadingDigits&) = default;
};

// Both for a positive finite single.
LeadingDigits leading_digits(float magnitude);
LeadingDigits exact_leading_digits(float magnitude);

}  // namespace fc
