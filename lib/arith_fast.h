// The fast path of the arithmetic, written once for one value (a double) and for two values side by
// side (Doubles, the compiler's vectors of two doubles).
//
// An intermediate is held as a double, which holds every value of 32 significant bits exactly over a
// range far beyond any expression of singles.  The hardware's +, -, * and / of two such doubles is the
// exact result rounded to 53 bits, to nearest; rounding that to 32 bits gives the rounding of the exact
// result, except where the 53-bit result lies exactly halfway between two 32-bit neighbours (the exact
// result may lie on either side of that tie, or on it).  Every 32-bit tie is representable in 53 bits,
// so rounding to 53 bits never carries a result across one.  At such a tie a sum is settled by the
// exact error of the hardware's sum; a product or quotient there, and any result outside the range
// where the hardware's result is exact-then-rounded, leaves the fast path for the exact form
// (arith_exact.h).  The rounding of a double's magnitude to fewer bits, halves away from zero, is an
// integer addition of half a unit to its bit pattern (a carry out of the significand moves into the next
// binade) and the clearing of the dropped bits.
//
// Each operation gives its value and whether it leaves: the caller computes a leaving value again by the
// exact form (one value) or by the statement on single values (values side by side).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace fc::fast {

// Two values side by side: the compiler's vectors of two doubles, which every 64-bit processor computes in
// one instruction and passes between functions alike.
inline constexpr std::size_t lanes = 2;
using Doubles = double __attribute__((vector_size(lanes * sizeof(double))));
using Bits2 = std::uint64_t __attribute__((vector_size(lanes * sizeof(std::uint64_t))));
using Masks = std::int64_t __attribute__((vector_size(lanes * sizeof(std::int64_t))));  // a mark is all ones

// The bit patterns and the marks of a value type: of a double a std::uint64_t and a bool, of Doubles
// vectors of them, a mark being all ones.
template <class D>
struct Kind;
template <>
struct Kind<double> {
  using Bits = std::uint64_t;
  using Mask = bool;
};
template <>
struct Kind<Doubles> {
  using Bits = Bits2;
  using Mask = Masks;
};
template <class D>
using MaskOf = typename Kind<D>::Mask;

// The constants of the fast path.
inline constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
// A 32-bit significand drops 21 of a double's 53 bits, a normal single's 24 bits drop 29.
inline constexpr std::uint64_t low21 = 0x1FFFFFu;
inline constexpr std::uint64_t tie21 = std::uint64_t{1} << 20;
inline constexpr std::uint64_t low29 = 0x1FFFFFFFu;
inline constexpr std::uint64_t tie29 = std::uint64_t{1} << 28;
// [2^-1000, 2^1000): the operands of every fast operation are normal doubles, so no hardware result in
// that range has under- or overflowed on the way.
inline constexpr double fast_low = 0x1p-1000;
inline constexpr double fast_high = 0x1p1000;
// The normal singles: from 2^-126 up to the tie above the largest single.
inline constexpr double single_low = 0x1p-126;
inline constexpr double single_high = 0x1.ffffffp127;
// The double logarithm lies within little more than a unit of its last place of the exact one: farther
// than this from a 32-bit tie, both round alike.
inline constexpr std::uint64_t log_margin = 16;

template <class D>
[[gnu::always_inline]] constexpr auto bits_of(D d) {
  return std::bit_cast<typename Kind<D>::Bits>(d);
}
template <class D>
[[gnu::always_inline]] constexpr D of_bits(typename Kind<D>::Bits b) {
  return std::bit_cast<D>(b);
}

// Marks combined; whether any value is marked; a constant where marked, else 0; of two values the one
// that the mark chooses.
[[gnu::always_inline]] constexpr bool either(bool a, bool b) { return a || b; }
[[gnu::always_inline]] inline Masks either(Masks a, Masks b) { return a | b; }
[[gnu::always_inline]] constexpr bool both(bool a, bool b) { return a && b; }
[[gnu::always_inline]] inline Masks both(Masks a, Masks b) { return a & b; }
[[gnu::always_inline]] constexpr bool unless(bool a, bool b) { return a && !b; }
[[gnu::always_inline]] constexpr bool inverted(bool m) { return !m; }
[[gnu::always_inline]] inline Masks unless(Masks a, Masks b) { return a & ~b; }
[[gnu::always_inline]] inline Masks inverted(Masks m) { return ~m; }
[[gnu::always_inline]] constexpr bool any(bool m) { return m; }
[[gnu::always_inline]] constexpr bool all(bool m) { return m; }
[[gnu::always_inline]] inline bool any(Masks m) { return (m[0] | m[1]) != 0; }
[[gnu::always_inline]] inline bool all(Masks m) { return (m[0] & m[1]) != 0; }
[[gnu::always_inline]] constexpr std::uint64_t where(bool m, std::uint64_t v) { return m ? v : 0u; }
[[gnu::always_inline]] inline Bits2 where(Masks m, std::uint64_t v) { return std::bit_cast<Bits2>(m) & v; }
template <class D>
[[gnu::always_inline]] constexpr D select(MaskOf<D> m, D if_marked, D otherwise) {
  const auto chosen = where(m, ~std::uint64_t{0});
  return of_bits<D>((bits_of(if_marked) & chosen) | (bits_of(otherwise) & ~chosen));
}

// Whether the magnitude of d lies outside [low, high); a NaN, a value held in parts, lies outside.
template <class D>
[[gnu::always_inline]] constexpr auto outside(D d, double low, double high) {
  const D magnitude = of_bits<D>(bits_of(d) & ~sign_bit);
  return inverted(both(magnitude >= low, magnitude < high));
}

template <class D>
[[gnu::always_inline]] constexpr D rounded_32(D d) {
  return of_bits<D>((bits_of(d) + tie21) & ~low21);
}
template <class D>
[[gnu::always_inline]] constexpr D truncated_32(D d) {
  return of_bits<D>(bits_of(d) & ~low21);
}
template <class D>
[[gnu::always_inline]] constexpr auto at_tie_32(D d) {
  return (bits_of(d) & low21) == tie21;
}
// Within margin units of its last place of a 32-bit tie.
template <class D>
[[gnu::always_inline]] constexpr auto near_tie_32(D d, std::uint64_t margin) {
  return (bits_of(d) & low21) - (tie21 - margin) <= 2 * margin;
}
// Zero, of either sign: its bit pattern shifted left is zero.  Told by integers, it stays off the
// floating-point unit's comparisons.
template <class D>
[[gnu::always_inline]] constexpr auto is_zero(D d) {
  return (bits_of(d) << 1) == 0u;
}
// Zero carries no sign.
template <class D>
[[gnu::always_inline]] constexpr D unsigned_zero(D d) {
  return of_bits<D>(bits_of(d) & ~where(is_zero(d), sign_bit));
}
// d where m does not hold, +0.0 where it does.
template <class D>
[[gnu::always_inline]] constexpr D zero_where(MaskOf<D> m, D d) {
  return of_bits<D>(bits_of(d) & ~where(m, ~std::uint64_t{0}));
}

template <class D>
struct Result {
  D value;
  MaskOf<D> leaves;
};

// The exact error of a 53-bit sum s = a + b, to nearest: s + error is a + b exactly (Knuth's two-sum;
// no overflow can occur with operands and sum inside the double range).
template <class D>
[[gnu::always_inline]] constexpr D sum_error(D a, D b, D s) {
  const D b_part = s - a;
  return (a - (s - b_part)) + (b - b_part);
}

// Each operation rounds its hardware result and marks where it may not be the exact result rounded:
// outside the fast range (zero included, whose bit pattern shifted left wraps round) or at a tie.  Only
// where a value is marked are the cases told apart, off the common path.  Zeros are common (sparse
// matrices, empty sums): where every value is zero the result is the constant +0.0, which depends on no
// value computed before it.

// A sum of singles is often a true tie of the 32-bit rounding (a 33-bit result), rounded away from zero
// as its bit pattern says; a 53-bit sum at a tie whose exact value lies short of it goes towards zero.
// An exact zero is +0.0: to nearest, x + -x is +0.
template <class D>
[[gnu::always_inline]] constexpr Result<D> sum(D a, D b) {
  const D s = a + b;
  Result<D> r = {rounded_32(s), either(outside(s, fast_low, fast_high), at_tie_32(s))};
  if (any(r.leaves)) [[unlikely]] {
    if (all(is_zero(s))) return {D{}, MaskOf<D>{}};
    const auto tie = at_tie_32(s);
    if (any(tie)) {
      const D error = sum_error(a, b, s);
      r.value = select(both(tie, both(error != 0.0, (error < 0.0) != (s < 0.0))), truncated_32(s), r.value);
    }
    r = {unsigned_zero(r.value), unless(outside(s, fast_low, fast_high), is_zero(s))};
  }
  return r;
}

// A product with a zero factor is +0.0, whatever the other factor.
template <class D>
[[gnu::always_inline]] constexpr Result<D> product(D a, D b) {
  const D p = a * b;
  Result<D> r = {rounded_32(p), either(outside(p, fast_low, fast_high), at_tie_32(p))};
  if (any(r.leaves)) [[unlikely]] {
    const auto zero = either(is_zero(a), is_zero(b));
    if (all(zero)) return {D{}, MaskOf<D>{}};
    r = {zero_where(zero, r.value), unless(r.leaves, zero)};
  }
  return r;
}

// The product of two singles has at most 48 bits and lies within 2^-298 .. 2^256: the hardware's product
// is exact, a tie of it is a true tie, and rounding its bit pattern is all there is to do.  A zero
// product may come out as -0.0, which is zero all the same.
template <class D>
[[gnu::always_inline]] constexpr D product_of_singles(D a, D b) {
  return rounded_32(a * b);
}

// A zero divisor leaves (it faults); a zero dividend gives +0.0.
template <class D>
[[gnu::always_inline]] constexpr Result<D> quotient(D a, D b) {
  const D q = a / b;
  Result<D> r = {rounded_32(q), either(outside(q, fast_low, fast_high), at_tie_32(q))};
  if (any(r.leaves)) [[unlikely]] {
    const auto zero = is_zero(a);
    if (all(unless(zero, is_zero(b)))) return {D{}, MaskOf<D>{}};
    r = {zero_where(zero, r.value), either(is_zero(b), unless(r.leaves, zero))};
  }
  return r;
}

// The value rounded to single for storing, as a double; a value outside the normal single range, zero
// apart, leaves (it is subnormal, or it overflows).
template <class D>
[[gnu::always_inline]] constexpr Result<D> stored(D v) {
  Result<D> r = {of_bits<D>((bits_of(v) + tie29) & ~low29), outside(v, single_low, single_high)};
  if (any(r.leaves)) [[unlikely]] {
    if (all(is_zero(v))) return {D{}, MaskOf<D>{}};
    r = {unsigned_zero(r.value), unless(r.leaves, is_zero(v))};
  }
  return r;
}

// The double root of x is the exact root rounded to 53 bits: rounded to 32 bits it is the exact root's
// rounding but at a tie.  A negative argument leaves (it faults).
template <class D>
[[gnu::always_inline]] constexpr Result<D> rounded_root(D x, D root) {
  return {rounded_32(root), either(x < 0.0, at_tie_32(root))};
}

// The double logarithm y of x, rounded to 32 bits, away from a 32-bit tie and from ln 1 = 0; an argument
// that is not positive leaves (it faults).
template <class D>
[[gnu::always_inline]] constexpr Result<D> rounded_log(D x, D y) {
  return {rounded_32(y), either(x <= 0.0, either(y == 0.0, near_tie_32(y, log_margin)))};
}

}  // namespace fc::fast

