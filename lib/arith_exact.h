// The definition of the suite's arithmetic: every operation in its exact form.
//
// An intermediate is unpacked into sign, exponent and integer significand (Parts); an operation forms
// its exact result in a wider integer, shifting out low bits only with a "jam" that keeps a sticky bit
// for them, and hands it to round_parts_32, the one place where an intermediate is rounded to 32 bits.
// round_to_single is the one place where a value is rounded for storing.  Both round to nearest with
// halves away from zero.  The faster forms (arith_fast.h) are proved against these.
#pragma once

#include <algorithm>
#include <bit>
#include <compare>
#include <cstdint>

#include "fatal.h"

namespace fc::detail {

// Ends the run with an arithmetic fault of that cause (fatal.h).  Built without exceptions it returns
// inside a trial (fault.h), which records the cause: the operation then yields zero and the statement
// runs on to the trial's end, whose results the trial's caller does not use.
#if __cpp_exceptions
[[noreturn]] void arithmetic_fault(Cause cause);
#else
void arithmetic_fault(Cause cause);
#endif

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

inline constexpr std::uint32_t single_infinity = 0x7F800000u;

// The IEEE single nearest to (-1)^negative * significand * 2^exponent, as its bit pattern; halves go
// away from zero, the subnormal range is rounded to its spacing 2^-149, and zero is +0.0.
constexpr std::uint32_t round_to_single(bool negative, std::int32_t exponent, std::uint32_t significand) {
  if (significand == 0) return 0;
  // The value lies in [2^top, 2^(top+1)).
  const std::int64_t top = std::int64_t{exponent} + 31;
  if (top > 127) {
    arithmetic_fault(Cause::overflow);
    return 0;
  }
  // A normal single keeps 24 bits; below 2^-126 the spacing stays 2^-149, so fewer bits are kept, down to
  // none at all (a value under 2^-150 drops 33 bits or more and rounds to zero).
  const int dropped = top >= -126 ? 8 : static_cast<int>(std::min<std::int64_t>(-118 - top, 63));
  const std::uint64_t kept = (std::uint64_t{significand} + (std::uint64_t{1} << (dropped - 1))) >> dropped;
  // The hidden bit of a normal significand adds one to the exponent field below it, so a carry out of the
  // significand moves into the next binade, and a subnormal that rounds up to 2^-126 becomes normal.
  const std::uint32_t field = top >= -126 ? static_cast<std::uint32_t>(top + 126) : 0u;
  const std::uint32_t bits = (field << 23) + static_cast<std::uint32_t>(kept);
  if (bits >= single_infinity) {
    arithmetic_fault(Cause::overflow);
    return 0;
  }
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

// The exact forms of the operations: the exact result rounded by round_parts_32.  The divisor of
// exact_quotient is not zero.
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

}  // namespace fc::detail
