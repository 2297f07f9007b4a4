// The fast path of the arithmetic, written once for one value (a double) and for four values side by
// side (Doubles, the compiler's vectors, which become the processor's vector instructions where it has
// them).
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

// Four values side by side, each operation element by element: plain data, which the compiler turns into
// the processor's vector instructions where it has them, and which passes between functions alike
// whatever instructions they are built for.
template <class T>
struct Four {
  T v[4];
};
inline constexpr std::size_t lanes = 4;
using Doubles = Four<double>;
using Bits4 = Four<std::uint64_t>;
using Masks = Four<std::int64_t>;  // a mark is all ones

template <class T, class F>
[[gnu::always_inline]] inline auto each(const Four<T>& a, const F& f) {
  Four<decltype(f(a.v[0]))> r;
  for (std::size_t l = 0; l < lanes; ++l) r.v[l] = f(a.v[l]);
  return r;
}
template <class T, class F>
[[gnu::always_inline]] inline auto each(const Four<T>& a, const Four<T>& b, const F& f) {
  Four<decltype(f(a.v[0], b.v[0]))> r;
  for (std::size_t l = 0; l < lanes; ++l) r.v[l] = f(a.v[l], b.v[l]);
  return r;
}
[[gnu::always_inline]] inline std::int64_t mark(bool b) { return -static_cast<std::int64_t>(b); }

// Arithmetic and comparison of Doubles, with Doubles or a double given to every lane.
#define FC_FOUR_OPERATORS(T)                                                                                      \
  [[gnu::always_inline]] inline Four<T> operator+(const Four<T>& a, const Four<T>& b) { return each(a, b, [](T x, T y) { return x + y; }); } \
  [[gnu::always_inline]] inline Four<T> operator-(const Four<T>& a, const Four<T>& b) { return each(a, b, [](T x, T y) { return x - y; }); } \
  [[gnu::always_inline]] inline Four<T> operator*(const Four<T>& a, const Four<T>& b) { return each(a, b, [](T x, T y) { return x * y; }); } \
  [[gnu::always_inline]] inline Masks operator==(const Four<T>& a, T b) { return each(a, [b](T x) { return mark(x == b); }); } \
  [[gnu::always_inline]] inline Masks operator!=(const Four<T>& a, T b) { return each(a, [b](T x) { return mark(x != b); }); } \
  [[gnu::always_inline]] inline Masks operator<(const Four<T>& a, T b) { return each(a, [b](T x) { return mark(x < b); }); } \
  [[gnu::always_inline]] inline Masks operator<=(const Four<T>& a, T b) { return each(a, [b](T x) { return mark(x <= b); }); } \
  [[gnu::always_inline]] inline Masks operator>=(const Four<T>& a, T b) { return each(a, [b](T x) { return mark(x >= b); }); }
FC_FOUR_OPERATORS(double)
FC_FOUR_OPERATORS(std::uint64_t)
#undef FC_FOUR_OPERATORS

[[gnu::always_inline]] inline Doubles operator/(const Doubles& a, const Doubles& b) {
  return each(a, b, [](double x, double y) { return x / y; });
}
[[gnu::always_inline]] inline Bits4 operator+(const Bits4& a, std::uint64_t b) { return each(a, [b](std::uint64_t x) { return x + b; }); }
[[gnu::always_inline]] inline Bits4 operator-(const Bits4& a, std::uint64_t b) { return each(a, [b](std::uint64_t x) { return x - b; }); }
[[gnu::always_inline]] inline Bits4 operator&(const Bits4& a, std::uint64_t b) { return each(a, [b](std::uint64_t x) { return x & b; }); }
[[gnu::always_inline]] inline Bits4 operator&(const Bits4& a, const Bits4& b) { return each(a, b, [](std::uint64_t x, std::uint64_t y) { return x & y; }); }
[[gnu::always_inline]] inline Bits4 operator|(const Bits4& a, const Bits4& b) { return each(a, b, [](std::uint64_t x, std::uint64_t y) { return x | y; }); }
[[gnu::always_inline]] inline Bits4 operator^(const Bits4& a, const Bits4& b) { return each(a, b, [](std::uint64_t x, std::uint64_t y) { return x ^ y; }); }
[[gnu::always_inline]] inline Bits4 operator~(const Bits4& a) { return each(a, [](std::uint64_t x) { return ~x; }); }
[[gnu::always_inline]] inline Bits4 operator<<(const Bits4& a, int n) { return each(a, [n](std::uint64_t x) { return x << n; }); }
[[gnu::always_inline]] inline Masks operator|(const Masks& a, const Masks& b) { return each(a, b, [](std::int64_t x, std::int64_t y) { return x | y; }); }
[[gnu::always_inline]] inline Masks operator&(const Masks& a, const Masks& b) { return each(a, b, [](std::int64_t x, std::int64_t y) { return x & y; }); }
[[gnu::always_inline]] inline Masks operator~(const Masks& a) { return each(a, [](std::int64_t x) { return ~x; }); }
[[gnu::always_inline]] inline Masks operator!=(const Masks& a, const Masks& b) { return each(a, b, [](std::int64_t x, std::int64_t y) { return mark(x != y); }); }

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
  using Bits = Bits4;
  using Mask = Masks;
};
template <class D>
using MaskOf = typename Kind<D>::Mask;

// The constants of the fast path, as bit patterns of doubles.
inline constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
// A 32-bit significand drops 21 of a double's 53 bits, a normal single's 24 bits drop 29.
inline constexpr std::uint64_t low21 = 0x1FFFFFu;
inline constexpr std::uint64_t tie21 = std::uint64_t{1} << 20;
inline constexpr std::uint64_t low29 = 0x1FFFFFFFu;
inline constexpr std::uint64_t tie29 = std::uint64_t{1} << 28;
// [2^-1000, 2^1000): the operands of every fast operation are normal doubles, so no hardware result in
// that range has under- or overflowed on the way.
inline constexpr std::uint64_t fast_low = std::uint64_t{1023 - 1000} << 52;
inline constexpr std::uint64_t fast_high = std::uint64_t{1023 + 1000} << 52;
// The normal singles: from 2^-126 up to the tie above the largest single.
inline constexpr std::uint64_t single_low = std::uint64_t{1023 - 126} << 52;
inline constexpr std::uint64_t single_high = (std::uint64_t{1023 + 127} << 52) | (std::uint64_t{0xFFFFFF} << 28);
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
[[gnu::always_inline]] inline Masks unless(Masks a, Masks b) { return a & ~b; }
[[gnu::always_inline]] constexpr bool any(bool m) { return m; }
[[gnu::always_inline]] inline bool any(const Masks& m) { return (m.v[0] | m.v[1] | m.v[2] | m.v[3]) != 0; }
[[gnu::always_inline]] constexpr std::uint64_t where(bool m, std::uint64_t v) { return m ? v : 0u; }
[[gnu::always_inline]] inline Bits4 where(const Masks& m, std::uint64_t v) { return std::bit_cast<Bits4>(m) & v; }
template <class D>
[[gnu::always_inline]] constexpr D select(MaskOf<D> m, D if_marked, D otherwise) {
  const auto chosen = where(m, ~std::uint64_t{0});
  return of_bits<D>((bits_of(if_marked) & chosen) | (bits_of(otherwise) & ~chosen));
}

// Whether the magnitude of d lies outside [low, high): shifted left, magnitudes order as their bit
// patterns, and zero wraps round to the top.  A NaN, a value held in parts, lies outside.
template <class D>
[[gnu::always_inline]] constexpr auto outside(D d, std::uint64_t low, std::uint64_t high) {
  return (bits_of(d) << 1) - (low << 1) >= (high << 1) - (low << 1);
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
// Zero carries no sign.
template <class D>
[[gnu::always_inline]] constexpr D unsigned_zero(D d) {
  return of_bits<D>(bits_of(d) & ~where(d == 0.0, sign_bit));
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

// A sum of singles is often a true tie of the 32-bit rounding (a 33-bit result), rounded away from zero
// as its bit pattern says; a 53-bit sum at a tie whose exact value lies short of it goes towards zero.
template <class D>
[[gnu::always_inline]] constexpr Result<D> sum(D a, D b) {
  const D s = a + b;
  D r = rounded_32(s);
  const auto tie = at_tie_32(s);
  if (any(tie)) [[unlikely]] {
    const D error = sum_error(a, b, s);
    r = select(both(tie, both(error != 0.0, (error < 0.0) != (s < 0.0))), truncated_32(s), r);
  }
  // An exact zero is +0.0: to nearest, x + -x is +0.
  return {unsigned_zero(r), both(s != 0.0, outside(s, fast_low, fast_high))};
}

// A product with a zero factor is +0.0, whatever the other factor.
template <class D>
[[gnu::always_inline]] constexpr Result<D> product(D a, D b) {
  const D p = a * b;
  const auto zero = either(a == 0.0, b == 0.0);
  return {zero_where(zero, rounded_32(p)), unless(either(outside(p, fast_low, fast_high), at_tie_32(p)), zero)};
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
  const auto zero = a == 0.0;
  return {zero_where(zero, rounded_32(q)),
          either(b == 0.0, unless(either(outside(q, fast_low, fast_high), at_tie_32(q)), zero))};
}

// The value rounded to single for storing, as a double; a value outside the normal single range, zero
// apart, leaves (it is subnormal, or it overflows).
template <class D>
[[gnu::always_inline]] constexpr Result<D> stored(D v) {
  return {unsigned_zero(of_bits<D>((bits_of(v) + tie29) & ~low29)), both(v != 0.0, outside(v, single_low, single_high))};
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

