// The fast path of the arithmetic: its constants, range checks, tie tests and roundings, written once
// for one value (a double) and for four values side by side (Doubles).
//
// An intermediate is held as a double, which holds every value of 32 significant bits exactly over a
// range far beyond any expression of singles.  The hardware's +, -, * and / of two such doubles is the
// exact result rounded to 53 bits, to nearest; rounding that to 32 bits gives the rounding of the exact
// result, except where the 53-bit result lies exactly halfway between two 32-bit neighbours (the exact
// result may lie on either side of that tie, or on it).  Every 32-bit tie is representable in 53 bits,
// so rounding to 53 bits never carries a result across one.  At such a tie a sum is settled by the
// exact error of the hardware's sum; a product or quotient there, and any result outside the range
// where the hardware's result is exact-then-rounded, is computed again by the exact form
// (arith_exact.h).  The rounding of a double's magnitude to fewer bits, halves away from zero, is an
// integer addition of half a unit to its bit pattern (a carry out of the significand moves into the next
// binade) and the clearing of the dropped bits.
//
// A test of four values gives a mark per value (all ones where it holds); a test of one value a bool.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "wide.h"

namespace fc::fast {

// ---------------------------------------------------------------------------------------------------
// Four values side by side, in the vectors of lib/wide.h.  They are wrapped in structs, so that the
// operators below are the fast path's own.

inline constexpr std::size_t lanes = 4;

struct Masks {
  using Vector = wide::Four<std::int64_t>;
  Vector v;
};

struct Bits {
  using Vector = wide::Four<std::uint64_t>;
  Vector v;
};

struct Doubles {
  using Vector = wide::Four<double>;
  Vector v;
};

[[gnu::always_inline]] inline Masks operator|(Masks a, Masks b) { return {a.v | b.v}; }
[[gnu::always_inline]] inline Masks operator&(Masks a, Masks b) { return {a.v & b.v}; }
[[gnu::always_inline]] inline Masks operator!(Masks a) { return {~a.v}; }

[[gnu::always_inline]] inline Bits operator+(Bits a, std::uint64_t b) { return {a.v + b}; }
[[gnu::always_inline]] inline Bits operator-(Bits a, std::uint64_t b) { return {a.v - b}; }
[[gnu::always_inline]] inline Bits operator&(Bits a, std::uint64_t b) { return {a.v & b}; }
[[gnu::always_inline]] inline Bits operator|(Bits a, Bits b) { return {a.v | b.v}; }
[[gnu::always_inline]] inline Bits operator^(Bits a, std::uint64_t b) { return {a.v ^ b}; }
[[gnu::always_inline]] inline Bits operator^(Bits a, Bits b) { return {a.v ^ b.v}; }
[[gnu::always_inline]] inline Bits operator&(Bits a, Bits b) { return {a.v & b.v}; }
[[gnu::always_inline]] inline Bits operator~(Bits a) { return {~a.v}; }
[[gnu::always_inline]] inline Bits operator<<(Bits a, int n) { return {a.v << n}; }
[[gnu::always_inline]] inline Bits operator>>(Bits a, int n) { return {a.v >> n}; }
[[gnu::always_inline]] inline Masks operator==(Bits a, std::uint64_t b) { return {a.v == b}; }
[[gnu::always_inline]] inline Masks operator>=(Bits a, std::uint64_t b) { return {a.v >= b}; }
[[gnu::always_inline]] inline Masks operator<=(Bits a, std::uint64_t b) { return {a.v <= b}; }

[[gnu::always_inline]] inline Doubles operator+(Doubles a, Doubles b) { return {a.v + b.v}; }
[[gnu::always_inline]] inline Doubles operator-(Doubles a, Doubles b) { return {a.v - b.v}; }
[[gnu::always_inline]] inline Doubles operator*(Doubles a, Doubles b) { return {a.v * b.v}; }
[[gnu::always_inline]] inline Doubles operator/(Doubles a, Doubles b) { return {a.v / b.v}; }
[[gnu::always_inline]] inline Masks operator==(Doubles a, double b) { return {a.v == b}; }
[[gnu::always_inline]] inline Masks operator!=(Doubles a, double b) { return {a.v != b}; }
[[gnu::always_inline]] inline Masks operator<(Doubles a, double b) { return {a.v < b}; }
[[gnu::always_inline]] inline Masks operator<=(Doubles a, double b) { return {a.v <= b}; }
[[gnu::always_inline]] inline Masks operator<(Doubles a, Doubles b) { return {a.v < b.v}; }

[[gnu::always_inline]] inline Doubles broadcast(double d) { return {Doubles::Vector{d, d, d, d}}; }

// The bit patterns of a value type, and its marks.
template <class D>
struct Kind;
template <>
struct Kind<double> {
  using BitsType = std::uint64_t;
  using Mask = bool;
};
template <>
struct Kind<Doubles> {
  using BitsType = Bits;
  using Mask = Masks;
};
template <class D>
using MaskOf = typename Kind<D>::Mask;

[[gnu::always_inline]] constexpr std::uint64_t bits_of(double d) { return std::bit_cast<std::uint64_t>(d); }
[[gnu::always_inline]] inline Bits bits_of(Doubles d) { return std::bit_cast<Bits>(d); }
template <class D>
[[gnu::always_inline]] constexpr D of_bits(typename Kind<D>::BitsType b) {
  if constexpr (sizeof(D) == sizeof(double)) {
    return std::bit_cast<double>(b);
  } else {
    return std::bit_cast<Doubles>(b);
  }
}

// Where a mark holds, the bits given; elsewhere none.
[[gnu::always_inline]] constexpr std::uint64_t where(bool m, std::uint64_t bits) { return m ? bits : 0u; }
[[gnu::always_inline]] inline Bits where(Masks m, std::uint64_t bits) {
  return std::bit_cast<Bits>(m) & bits;
}
[[gnu::always_inline]] inline bool any(Masks m) { return ((m.v[0] | m.v[1]) | (m.v[2] | m.v[3])) != 0; }

// ---------------------------------------------------------------------------------------------------
// The constants.

inline constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
// A 32-bit significand drops 21 of a double's 53 bits, a normal single's 24 bits drop 29.
inline constexpr std::uint64_t low21 = 0x1FFFFFu;
inline constexpr std::uint64_t tie21 = std::uint64_t{1} << 20;
inline constexpr std::uint64_t low29 = 0x1FFFFFFFu;
inline constexpr std::uint64_t tie29 = std::uint64_t{1} << 28;
// The fast range [2^-1000, 2^1000) by the exponent field: the operands of every fast operation are
// normal doubles, so no hardware result in that range has under- or overflowed on the way.  The bit
// patterns shifted left, without the sign, order as the magnitudes.
inline constexpr std::uint64_t fast_low = std::uint64_t{1023 - 1000} << 53;
inline constexpr std::uint64_t fast_high = std::uint64_t{1023 + 1000} << 53;
// The magnitudes that store as normal singles, from 2^-126 up to the tie above the largest single; the
// bit patterns shifted left order as the magnitudes.
inline constexpr std::uint64_t smallest_normal = std::uint64_t{1023 - 126} << 53;
inline constexpr std::uint64_t beyond_singles = std::uint64_t{1023 + 128} << 53;
inline constexpr std::uint64_t overflow_tie = (std::uint64_t{1023 + 127} << 53) | (std::uint64_t{0xFFFFFF} << 29);
// The double logarithm lies within little more than a unit of its last place of the exact one: farther
// than this from a 32-bit tie, both round alike.
inline constexpr std::uint64_t log_margin = 16;

// ---------------------------------------------------------------------------------------------------
// The tests and roundings.

// Outside the fast range: zero, subnormals, a NaN (a value held in parts) and the ends of the range.
template <class D>
[[gnu::always_inline]] constexpr MaskOf<D> outside_fast_range(D d) {
  return (bits_of(d) << 1) - fast_low >= fast_high - fast_low;
}

// At a 32-bit tie: the 21 dropped bits are exactly one half.
template <class D>
[[gnu::always_inline]] constexpr MaskOf<D> at_tie_32(D d) {
  return (bits_of(d) & low21) == tie21;
}

// Within margin units of its last place of a 32-bit tie.
template <class D>
[[gnu::always_inline]] constexpr MaskOf<D> near_tie_32(D d, std::uint64_t margin) {
  return (bits_of(d) & low21) - (tie21 - margin) <= 2 * margin;
}

template <class D>
[[gnu::always_inline]] constexpr D rounded_32(D d) {
  return of_bits<D>((bits_of(d) + tie21) & ~low21);
}

template <class D>
[[gnu::always_inline]] constexpr D truncated_32(D d) {
  return of_bits<D>(bits_of(d) & ~low21);
}

// Outside the magnitudes that store as normal singles; zero included.
template <class D>
[[gnu::always_inline]] constexpr MaskOf<D> outside_single_range(D d) {
  return (bits_of(d) << 1) - smallest_normal >= overflow_tie - smallest_normal;
}

// Outside the magnitudes strictly between 2^-126 and 2^128; zero included.
template <class D>
[[gnu::always_inline]] constexpr MaskOf<D> outside_normal_singles(D d) {
  return (bits_of(d) << 1) - (smallest_normal + 1) >= beyond_singles - (smallest_normal + 1);
}

// A value of 32 bits rounded to 24 for storing.
template <class D>
[[gnu::always_inline]] constexpr D rounded_single(D d) {
  return of_bits<D>((bits_of(d) + tie29) & ~low29);
}

template <class D>
[[gnu::always_inline]] constexpr D magnitude(D d) {
  return of_bits<D>(bits_of(d) & ~sign_bit);
}

// Zero, of either sign: its bit pattern shifted left is zero.
template <class D>
[[gnu::always_inline]] constexpr MaskOf<D> is_zero(D d) {
  return (bits_of(d) << 1) == 0u;
}

// d where m does not hold, +0.0 where it does.
template <class D>
[[gnu::always_inline]] constexpr D zero_where(MaskOf<D> m, D d) {
  return of_bits<D>(bits_of(d) & ~where(m, ~std::uint64_t{0}));
}

// Zero carries no sign.
template <class D>
[[gnu::always_inline]] constexpr D unsigned_zero(D d) {
  return of_bits<D>(bits_of(d) & ~where(d == 0.0, sign_bit));
}

// The exact error of a 53-bit sum s = a + b, to nearest: s + error is a + b exactly (Knuth's two-sum;
// no overflow can occur with operands and sum inside the double range); the same of a difference
// d = a - b.
template <class D>
[[gnu::always_inline]] constexpr D sum_error(D a, D b, D s) {
  const D b_part = s - a;
  return (a - (s - b_part)) + (b - b_part);
}
template <class D>
[[gnu::always_inline]] constexpr D difference_error(D a, D b, D d) {
  const D b_part = a - d;
  return (a - (d + b_part)) + (b_part - b);
}

}  // namespace fc::fast
