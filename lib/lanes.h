// Statements side by side.
//
// side_by_side(out, f, in...) sets out[k] = f(in[k]...) for every k, where f is one statement written once for
// both kinds of operands: on Real and Wide, and on RealLanes and WideLanes, which hold four values and
// compute them together by the fast path of the arithmetic (arith_fast.h), in the processor's vector
// instructions where it has them.  A lane whose value leaves the fast path anywhere in the statement (a
// result at a 32-bit tie that the hardware has rounded, a value outside the fast range or the single
// range, an argument that faults) is marked, and is computed again by f on Real, which gives the exact
// result or the fault.  The lanes are stored in order, so that a fault leaves out as the statements one
// after the other would.
//
//     fc::side_by_side(row, [&](auto mj) {
//       using R = decltype(mj);
//       const R s = mj + mi;
//       return R(fc::sqrt(s * s + h2));
//     }, mid);
//
// side_by_side_chain applies one statement y = f(y, x_k, s_k) to a column for k in turn, the column held
// in lanes from one step to the next.
//
// f must compute its result from its arguments and from values that the statements do not change.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "arith.h"
#include "fatal.h"

namespace fc {

namespace lanes {

inline constexpr std::size_t count = fast::lanes;

// The values of the lanes, and the marks of those that have left the fast path.
struct Values {
  fast::Doubles v;
  fast::Masks leaves;
};

}  // namespace lanes

class RealLanes;
class DifferenceLanes;

// Intermediates side by side.
class WideLanes {
 public:
  WideLanes(Real r);              // NOLINT: every lane r, implicit as for Wide
  WideLanes(const Wide& w);       // NOLINT: every lane w; a value held in parts makes every lane leave
  WideLanes(const RealLanes& r);  // NOLINT: exact
  WideLanes(const DifferenceLanes& d);  // NOLINT: the difference rounded to 32 bits
  [[gnu::always_inline]] explicit WideLanes(const lanes::Values& x) : x_(x) {}  // values of the fast path and their marks
  [[gnu::always_inline]] const lanes::Values& values() const { return x_; }

 private:
  lanes::Values x_;
};

// Stored values side by side (singles, held as doubles).
class RealLanes {
 public:
  RealLanes() = default;          // every lane 0.0
  RealLanes(const WideLanes& w);  // NOLINT: stores, as Real(Wide) does
  RealLanes(const DifferenceLanes& d);  // NOLINT: stores, as Real(Wide) does, both roundings at once
  RealLanes(Real r);              // NOLINT: every lane r, implicit as a Real is stored
  [[gnu::always_inline]] explicit RealLanes(const lanes::Values& x) : x_(x) {}  // values already stored, and their marks

  // Lanes 0 .. n - 1 from p, and zeros beyond.
  static RealLanes load(const Real* p, std::size_t n = lanes::count);
  [[gnu::always_inline]] const lanes::Values& values() const { return x_; }
  [[gnu::always_inline]] bool leaves(std::size_t lane) const { return x_.leaves.v[lane] != 0; }
  [[gnu::always_inline]] bool any_leaves() const { return fast::any(x_.leaves); }
  // The stored value of a lane that has not left.
  [[gnu::always_inline]] Real lane(std::size_t l) const {
    Real r;
    r.v_ = static_cast<float>(x_.v.v[l]);
    return r;
  }

 private:
  lanes::Values x_{};
};

// Products of two singles side by side: intermediates that are known to lie in [2^-298, 2^256] or to
// be zero (a single is a multiple of 2^-149 below 2^128).  The sum of such a product and a single is
// then zero or lies in [2^-329, 2^257], far inside the fast range.
class ProductLanes : public WideLanes {
 public:
  [[gnu::always_inline]] explicit ProductLanes(const lanes::Values& x) : WideLanes(x) {}
};

// A single minus a product of two singles (the step of the solver), held as its two operands and their
// 53-bit difference: taken on as an intermediate it is the difference rounded to 32 bits (WideLanes);
// stored, the store takes both roundings at once from the 53-bit form (RealLanes).
class DifferenceLanes {
 public:
  [[gnu::always_inline]] DifferenceLanes(const lanes::Values& single, const lanes::Values& product)
      : single_(single), product_(product), unrounded_(single.v - product.v) {}
  [[gnu::always_inline]] const lanes::Values& single() const { return single_; }
  [[gnu::always_inline]] const lanes::Values& product() const { return product_; }
  [[gnu::always_inline]] fast::Doubles unrounded() const { return unrounded_; }

 private:
  lanes::Values single_;
  lanes::Values product_;
  fast::Doubles unrounded_;
};

// ---------------------------------------------------------------------------------------------------
// The operations, as the operators of Wide compute them (arith.h), four at a time.

namespace lanes {

// A sum leaves outside the fast range (an exact zero apart) and at a 32-bit tie that the hardware has
// rounded, which its exact error tells; a true tie goes away from zero as the rest.  Where the operands
// are known to give a sum inside the fast range or zero (in_range), only a tie can leave.  (A single and a
// product rounded to 32 bits, a binade apart, make a true tie of every other sum: the error is needed.)
template <bool in_range = false>
[[gnu::always_inline]] inline Values sum(const Values& a, const Values& b) {
  const fast::Doubles x = a.v, y = b.v;
  const fast::Doubles s = x + y;
  fast::Masks leaves = fast::at_tie_32(s) & (fast::sum_error(x, y, s) != 0.0);
  if constexpr (!in_range) leaves = leaves | (fast::outside_fast_range(s) & (s != 0.0));
  return {fast::rounded_32(s), a.leaves | b.leaves | leaves};
}

template <bool in_range = false>
[[gnu::always_inline]] inline Values difference(const Values& a, const Values& b) {
  const fast::Doubles x = a.v, y = b.v;
  const fast::Doubles d = x - y;
  fast::Masks leaves = fast::at_tie_32(d) & (fast::difference_error(x, y, d) != 0.0);
  if constexpr (!in_range) leaves = leaves | (fast::outside_fast_range(d) & (d != 0.0));
  return {fast::rounded_32(d), a.leaves | b.leaves | leaves};
}

// The store of a difference of a single and a product of two singles, from its 53-bit form d: rounding
// d to 32 bits and that to 24, halves away from zero, is adding half a 32-bit unit and clearing 21 bits,
// then adding half a 24-bit unit and clearing 29; the first clearing takes away bits below 2^21 only, which
// neither carry nor change the bits the second addition and clearing act on, so both are one addition
// of the two halves and one clearing of 29 bits.  The range is told from that stored value c: where c
// lies strictly between 2^-126 and 2^128, the 32-bit value lies in the normal single range (a 32-bit value
// below 2^-126 stores as at most 2^-126, one at the tie above the largest single or beyond stores as
// 2^128).  Elsewhere a c other than zero leaves, and a zero (d is zero or normal, so c is zero only where
// d is) is stored as +0.0, as the store of the 32-bit value does.
//
// d is the exact difference rounded to 53 bits; rounded to 32 it is the exact difference's rounding but
// where d lies on a 32-bit tie, which the exact difference may lie short of (then its 32-bit value is d
// with the 21 bits cleared).  The store adds 2^28 and clears 29 bits; the two 32-bit values, 2^21 apart,
// store alike unless the lower one's 29 low bits are 2^28 - 2^21, the one place where the further 2^21
// carries into bit 29: d's 29 low bits are then 2^28 - 2^20.  Only there does the lane leave.
[[gnu::always_inline]] inline Values stored_difference(fast::Doubles d, fast::Masks leaves) {
  const fast::Doubles c = fast::of_bits<fast::Doubles>((fast::bits_of(d) + (fast::tie21 + fast::tie29)) & ~fast::low29);
  const fast::Masks outside = fast::outside_normal_singles(c);
  const fast::Masks undecided = (fast::bits_of(d) & fast::low29) == fast::tie29 - fast::tie21;
  return {fast::zero_where(outside, c), leaves | undecided | (outside & !fast::is_zero(c))};
}

// The sign flips for a value that is not zero.
[[gnu::always_inline]] inline Values negated(const Values& a) {
  return {fast::of_bits<fast::Doubles>(fast::bits_of(a.v) ^ fast::where(a.v != 0.0, fast::sign_bit)), a.leaves};
}

// A product with a zero factor is a zero, whatever the other factor.
[[gnu::always_inline]] inline Values product(const Values& a, const Values& b) {
  const fast::Doubles x = a.v, y = b.v;
  const fast::Doubles p = x * y;
  const fast::Masks leaves = (fast::outside_fast_range(p) | fast::at_tie_32(p)) & !((x == 0.0) | (y == 0.0));
  return {fast::rounded_32(p), a.leaves | b.leaves | leaves};
}

// The product of two singles has at most 48 bits and lies within 2^-298 .. 2^256, or is zero: the
// hardware's product is exact and a tie of it a true tie, so no lane leaves, as for the product of two
// Reals.
[[gnu::always_inline]] inline Values product_of_singles(const Values& a, const Values& b) {
  return {fast::rounded_32(a.v * b.v), a.leaves | b.leaves};
}

// A zero divisor leaves (the statement on single values faults); a zero dividend gives zero.
[[gnu::always_inline]] inline Values quotient(const Values& a, const Values& b) {
  const fast::Doubles x = a.v, y = b.v;
  const fast::Doubles q = x / y;
  const fast::Masks leaves = (y == 0.0) | ((fast::outside_fast_range(q) | fast::at_tie_32(q)) & !(x == 0.0));
  return {fast::unsigned_zero(fast::rounded_32(q)), a.leaves | b.leaves | leaves};
}

}  // namespace lanes

[[gnu::always_inline]] inline WideLanes::WideLanes(Real r) : x_{fast::broadcast(r.to_float()), fast::Masks{}} {}

[[gnu::always_inline]] inline WideLanes::WideLanes(const Wide& w) {
  const fast::Doubles v = fast::broadcast(w.held());
  x_ = {v, fast::outside_fast_range(v) & (v != 0.0)};
}

[[gnu::always_inline]] inline WideLanes::WideLanes(const RealLanes& r) : x_(r.values()) {}

[[gnu::always_inline]] inline RealLanes::RealLanes(Real r) : x_{fast::broadcast(r.to_float()), fast::Masks{}} {}

[[gnu::always_inline]] inline RealLanes RealLanes::load(const Real* p, std::size_t n) {
  if (n == lanes::count) {
    using V = fast::Doubles::Vector;
    return RealLanes(lanes::Values{{V{p[0].to_float(), p[1].to_float(), p[2].to_float(), p[3].to_float()}}, {}});
  }
  lanes::Values x{};
  for (std::size_t l = 0; l < n; ++l) x.v.v[l] = p[l].to_float();
  return RealLanes(x);
}

// The store: a value outside the normal single range, zero apart, leaves.  Such values are given +0.0
// here, so that a zero is stored without sign, whichever sign a zero product came out with.
[[gnu::always_inline]] inline RealLanes::RealLanes(const WideLanes& w) {
  const fast::Doubles v = w.values().v;
  const fast::Masks outside = fast::outside_single_range(v);
  x_ = {fast::zero_where(outside, fast::rounded_single(v)), w.values().leaves | (outside & !fast::is_zero(v))};
}

[[gnu::always_inline]] inline RealLanes::RealLanes(const DifferenceLanes& d)
    : x_(lanes::stored_difference(d.unrounded(), d.single().leaves | d.product().leaves)) {}

[[gnu::always_inline]] inline WideLanes::WideLanes(const DifferenceLanes& d)
    : x_(lanes::difference<true>(d.single(), d.product())) {}

namespace lanes {
// The operators take lanes, with lanes or a single value or intermediate beside them (given to every lane).
template <class T>
concept Lanes = std::same_as<T, WideLanes> || std::same_as<T, RealLanes> || std::same_as<T, ProductLanes> ||
                std::same_as<T, DifferenceLanes>;
template <class T>
concept Single = std::same_as<T, RealLanes> || std::same_as<T, Real>;
template <class T>
concept Operand = Lanes<T> || std::same_as<T, Real> || std::same_as<T, Wide>;
template <class A, class B>
concept Operands = Operand<A> && Operand<B> && (Lanes<A> || Lanes<B>);
template <class A, class B>
concept Singles = Operands<A, B> && Single<A> && Single<B>;
}  // namespace lanes

template <class A, class B>
  requires lanes::Operands<A, B>
[[gnu::always_inline]] inline WideLanes operator+(const A& a, const B& b) {
  return WideLanes(lanes::sum(WideLanes(a).values(), WideLanes(b).values()));
}
template <class A, class B>
  requires lanes::Operands<A, B>
[[gnu::always_inline]] inline WideLanes operator-(const A& a, const B& b) {
  return WideLanes(lanes::difference(WideLanes(a).values(), WideLanes(b).values()));
}
template <lanes::Lanes A>
[[gnu::always_inline]] inline WideLanes operator-(const A& a) {
  return WideLanes(lanes::negated(WideLanes(a).values()));
}
template <class A, class B>
  requires lanes::Operands<A, B>
[[gnu::always_inline]] inline WideLanes operator*(const A& a, const B& b) {
  return WideLanes(lanes::product(WideLanes(a).values(), WideLanes(b).values()));
}
// The more constrained, so taken for two singles.
template <class A, class B>
  requires lanes::Singles<A, B>
[[gnu::always_inline]] inline ProductLanes operator*(const A& a, const B& b) {
  return ProductLanes(lanes::product_of_singles(RealLanes(a).values(), RealLanes(b).values()));
}
// A single and a product of two singles (the steps of the solver): the more specialised, so taken
// for them.
template <lanes::Single A>
[[gnu::always_inline]] inline WideLanes operator+(const A& a, const ProductLanes& p) {
  return WideLanes(lanes::sum<true>(WideLanes(a).values(), p.values()));
}
template <lanes::Single A>
[[gnu::always_inline]] inline DifferenceLanes operator-(const A& a, const ProductLanes& p) {
  return DifferenceLanes(WideLanes(a).values(), p.values());
}
template <class A, class B>
  requires lanes::Operands<A, B>
[[gnu::always_inline]] inline WideLanes operator/(const A& a, const B& b) {
  return WideLanes(lanes::quotient(WideLanes(a).values(), WideLanes(b).values()));
}

[[gnu::always_inline]] inline RealLanes abs(const RealLanes& a) {
  return RealLanes(lanes::Values{fast::magnitude(a.values().v), a.values().leaves});
}

// The double root is the exact root rounded to 53 bits: rounded to 32 bits it is the exact root's
// rounding but at a tie.  A negative argument leaves (the statement on single values faults); it is
// given the root of 0 here.
[[gnu::always_inline]] inline RealLanes sqrt(const RealLanes& a) {
  const fast::Doubles x = a.values().v;
  fast::Doubles root = x;
  for (std::size_t l = 0; l < lanes::count; ++l) root.v[l] = std::sqrt(x.v[l] < 0.0 ? 0.0 : x.v[l]);
  const fast::Masks leaves = (x < 0.0) | fast::at_tie_32(root);
  return RealLanes(WideLanes(lanes::Values{fast::rounded_32(root), a.values().leaves | leaves}));
}

// The double logarithm, as fc::ln takes it: away from a 32-bit tie, and from ln 1 = 0.  An argument that
// is not positive leaves (the statement on single values faults); it is given 1 here.
[[gnu::always_inline]] inline RealLanes ln(const RealLanes& a) {
  const fast::Doubles x = a.values().v;
  fast::Doubles y = x;
  for (std::size_t l = 0; l < lanes::count; ++l) y.v[l] = std::log(x.v[l] > 0.0 ? x.v[l] : 1.0);
  const fast::Masks leaves = (x <= 0.0) | (y == 0.0) | fast::near_tie_32(y, fast::log_margin);
  return RealLanes(WideLanes(lanes::Values{fast::rounded_32(y), a.values().leaves | leaves}));
}

// ---------------------------------------------------------------------------------------------------
// The loops over the columns.

namespace lanes {

template <class F, class... Columns>
[[gnu::always_inline]] inline void each(std::span<Real> out, const F& f, Columns... in) {
  for (std::size_t i = 0; i < out.size(); i += count) {
    const std::size_t n = std::min(count, out.size() - i);
    const RealLanes r = f(RealLanes::load(in.data() + i, n)...);
    if (!r.any_leaves()) [[likely]] {
      for (std::size_t l = 0; l < n; ++l) out[i + l] = r.lane(l);
    } else {
      for (std::size_t l = 0; l < n; ++l) out[i + l] = r.leaves(l) ? Real(f(in[i + l]...)) : r.lane(l);
    }
  }
}

// The steps of a chain: out[i] = f(out[i], x_k[i], s_k) for k = first .. last, x_k = column(k), s_k =
// multiplier(k), the elements starting from in[i]; a step whose multiplier is zero is left out, and so
// are the steps before start(i), whose x_k are zero from element i on (and, for an element taken by
// statements, any step whose x_k[i] is zero).
template <class Column, class Multiplier, class F, class Start>
struct Chain {
  std::span<Real> out;
  const Real* in;
  std::int32_t first;
  std::int32_t last;
  const Column& column;
  const Multiplier& multiplier;
  const F& f;
  const Start& start;

  // Element e by statements on single values, each stored where the statements store it, so that a
  // fault leaves the element as they leave it; the steps that subtract exact zeros from it are left out.
  void by_statements(std::size_t e) const {
    out[e] = in[e];
    for (std::int32_t k = std::max(first, start(e)); k <= last; ++k) {
      const Real s = multiplier(k);
      const Real x = column(k)[e];
      if (!(s == Real()) && !(x == Real())) out[e] = f(out[e], x, s);
    }
  }
};

// Elements begin .. begin + size - 1 of a chain in groups of lanes (size more than (groups - 1) * count
// and at most groups * count), each group held from one step to the next.  Where size is not a whole
// number of groups, the last group ends with the last element and overlaps the one before it (the
// overlapping elements are computed twice alike), or, in a single group, its lanes beyond size hold
// zeros, whose steps give zeros.  A lane that leaves at any step takes all the steps again as statements
// on single values; the lanes do not depend on one another, so the others keep their values.  The
// elements are stored in order, each followed by then(e); where that returns false, the elements after
// it are left as they were, and false is returned.
template <std::size_t groups, class C, class Then>
[[gnu::always_inline]] inline bool chain_block(const C& c, std::size_t begin, std::size_t size, const Then& then) {
  const bool padded = groups == 1 && size < count;
  const auto offset = [&](std::size_t g) { return padded ? 0 : std::min(g * count, size - count); };
  const auto load = [&](const Real* p, std::size_t g) { return RealLanes::load(p + offset(g), padded ? size : count); };
  // The groups are unrolled, so that their lanes stay in registers.
  fast::Doubles acc[groups];
#pragma GCC unroll 4
  for (std::size_t g = 0; g < groups; ++g) acc[g] = load(c.in + begin, g).values().v;
  // The marks of the groups together: a lane that leaves in one group has its element in every group
  // taken by statements.
  fast::Masks leaves{};
  for (std::int32_t k = std::max(c.first, c.start(begin)); k <= c.last; ++k) {
    const Real s = c.multiplier(k);
    if (s.to_float() == 0.0f) continue;
    const RealLanes every_s(s);
    const Real* x = c.column(k).data() + begin;
#pragma GCC unroll 4
    for (std::size_t g = 0; g < groups; ++g) {
      const RealLanes r = c.f(RealLanes(Values{acc[g], {}}), load(x, g), every_s);
      acc[g] = r.values().v;
      leaves = leaves | r.values().leaves;
    }
  }
  const bool exact = !fast::any(leaves);
#pragma GCC unroll 4
  for (std::size_t g = 0; g < groups; ++g) {
    const RealLanes r(Values{acc[g], leaves});
    // The lanes of the elements that no group before has stored.
    for (std::size_t l = g * count - offset(g); l < std::min(count, size - offset(g)); ++l) {
      const std::size_t e = begin + offset(g) + l;
      if (exact || !r.leaves(l)) [[likely]] {
        c.out[e] = r.lane(l);
      } else {
        c.by_statements(e);
      }
      if (!then(e)) return false;
    }
  }
  return true;
}

// The elements in blocks of groups of lanes, in order.
template <class C, class Then>
[[gnu::always_inline]] inline bool chain(const C& c, const Then& then) {
  constexpr std::size_t groups = 4;  // chains side by side, so that their steps overlap in the processor
  constexpr std::size_t block = groups * count;
  const std::size_t size = c.out.size();
  std::size_t i = 0;
  for (; size - i >= block; i += block) {
    if (!chain_block<groups>(c, i, block, then)) return false;
  }
  const std::size_t rest = size - i;
  switch ((rest + count - 1) / count) {
    case 0: return true;
    case 1: return chain_block<1>(c, i, rest, then);
    case 2: return chain_block<2>(c, i, rest, then);
    case 3: return chain_block<3>(c, i, rest, then);
    default: return chain_block<4>(c, i, rest, then);
  }
}

}  // namespace lanes

// ---------------------------------------------------------------------------------------------------
// The processor's instructions for the loops.

namespace detail {

// Whether the lanes use the processor's 256-bit vector instructions; both give the same results, and the
// tests compare both with the statements on single values.
enum class LanePath { wide_vectors, plain };

// The 256-bit instructions where the processor has them, decided once.
inline LanePath processor_lane_path() {
#if defined(FC_WIDE_AVX2)
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide ? LanePath::wide_vectors : LanePath::plain;
#else
  return LanePath::plain;
#endif
}

// body() built for the instructions of the path, where the processor has them, and for its plain ones
// otherwise: everything it calls is built into it.
#if defined(FC_WIDE_AVX2)
template <class Body>
[[gnu::target("avx2"), gnu::flatten]] auto in_wide_vectors(const Body& body) {
  return body();
}
#endif
template <class Body>
[[gnu::flatten]] auto in_plain_vectors(const Body& body) {
  return body();
}

template <class Body>
auto on_lane_path(LanePath path, const Body& body) {
#if defined(FC_WIDE_AVX2)
  if (path == LanePath::wide_vectors && processor_lane_path() == LanePath::wide_vectors) return in_wide_vectors(body);
#endif
  (void)path;
  return in_plain_vectors(body);
}

template <class F, class... In>
void side_by_side_on(LanePath path, std::span<Real> out, const F& f, const In&... in) {
  if (((std::span<const Real>(in).size() != out.size()) || ...)) {
    fail_internal(std::invalid_argument("side_by_side: columns of different lengths"));
  }
  on_lane_path(path, [&] { lanes::each(out, f, std::span<const Real>(in)...); });
}

template <class Column, class Multiplier, class F, class Then, class Start>
bool side_by_side_chain_on(LanePath path, std::span<Real> out, std::span<const Real> in, std::int32_t first,
                           std::int32_t last, const Column& column, const Multiplier& multiplier, const F& f,
                           const Then& then, const Start& start) {
  if (in.size() != out.size()) fail_internal(std::invalid_argument("side_by_side_chain: columns of different lengths"));
  for (std::int32_t k = first; k <= last; ++k) {
    if (column(k).size() != out.size()) {
      fail_internal(std::invalid_argument("side_by_side_chain: columns of different lengths"));
    }
  }
  const lanes::Chain<Column, Multiplier, F, Start> c{out, in.data(), first, last, column, multiplier, f, start};
  return on_lane_path(path, [&] { return lanes::chain(c, then); });
}

}  // namespace detail

// out[k] = f(in[k]...) for every k, a lane each; see above.  out may be one of the in.
template <class F, class... In>
  requires(std::convertible_to<const In&, std::span<const Real>> && ...)
void side_by_side(std::span<Real> out, const F& f, const In&... in) {
  detail::side_by_side_on(detail::processor_lane_path(), out, f, in...);
}

// out[i] = in[i], then out[i] = f(out[i], x_k[i], s_k) for k = first .. last in turn, for every i in
// order, where x_k = column(k) has the size of out and s_k = multiplier(k): a chain of statements, each
// element taking the steps in turn, side by side with the others; in may be out.  A fault leaves the
// element at which it comes holding its last statement's result, as the statements leave it.  A step
// whose multiplier is zero is left out: the statements of a chain are those in which a zero multiplier
// adds or subtracts an exact zero, which changes nothing.  Each element, once stored, is followed by
// then(i), which may take further statements of that element; where it returns false, the elements after
// i are left as they were, and false is returned.  Where the columns are known to hold zeros from some
// element down, start(i) gives a step before which every x_k is zero from element i on: those steps
// subtract exact zeros from the elements from i on, which changes nothing, and are left out.
template <class Column, class Multiplier, class F, class Then, class Start>
bool side_by_side_chain(std::span<Real> out, std::span<const Real> in, std::int32_t first, std::int32_t last,
                        const Column& column, const Multiplier& multiplier, const F& f, const Then& then,
                        const Start& start) {
  return detail::side_by_side_chain_on(detail::processor_lane_path(), out, in, first, last, column, multiplier, f,
                                       then, start);
}

template <class Column, class Multiplier, class F, class Then>
bool side_by_side_chain(std::span<Real> out, std::span<const Real> in, std::int32_t first, std::int32_t last,
                        const Column& column, const Multiplier& multiplier, const F& f, const Then& then) {
  return side_by_side_chain(out, in, first, last, column, multiplier, f, then, [first](std::size_t) { return first; });
}

}  // namespace fc
