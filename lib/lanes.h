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
class ProductLanes;
class TripleLanes;

// Intermediates side by side.
class WideLanes {
 public:
  WideLanes(Real r);                 // NOLINT: every lane r, implicit as for Wide
  WideLanes(const Wide& w);          // NOLINT: every lane w; a value held in parts makes every lane leave
  WideLanes(const RealLanes& r);     // NOLINT: exact
  WideLanes(const ProductLanes& p);  // NOLINT: exact
  WideLanes(const TripleLanes& p);   // NOLINT: exact
  explicit WideLanes(const lanes::Values& x) : x_(x) {}  // values of the fast path and their marks

  // Found only where an operand is lanes, so that the operators of single values stay as they are.
  // A sum leaves outside the fast range (an exact zero apart) and at a 32-bit tie that the hardware has
  // rounded, which its exact error tells; a true tie goes away from zero as the rest.
  [[gnu::always_inline]] friend WideLanes operator+(const WideLanes& a, const WideLanes& b) {
    const fast::Doubles x = a.x_.v, y = b.x_.v;
    const fast::Doubles s = x + y;
    const fast::Masks leaves = (fast::outside_fast_range(s) & (s != 0.0)) |
                               (fast::at_tie_32(s) & (fast::sum_error(x, y, s) != 0.0));
    return WideLanes(lanes::Values{fast::rounded_32(s), a.x_.leaves | b.x_.leaves | leaves});
  }

  // The sign flips for a value that is not zero.
  [[gnu::always_inline]] friend WideLanes operator-(const WideLanes& a) {
    const fast::Doubles x = a.x_.v;
    return WideLanes(lanes::Values{fast::of_bits<fast::Doubles>(fast::bits_of(x) ^ fast::where(x != 0.0, fast::sign_bit)),
                                   a.x_.leaves});
  }

  [[gnu::always_inline]] friend WideLanes operator-(const WideLanes& a, const WideLanes& b) { return a + -b; }

  // A product with a zero factor is a zero, whatever the other factor.
  [[gnu::always_inline]] friend WideLanes operator*(const WideLanes& a, const WideLanes& b) {
    const fast::Doubles x = a.x_.v, y = b.x_.v;
    const fast::Doubles p = x * y;
    const fast::Masks leaves = (fast::outside_fast_range(p) | fast::at_tie_32(p)) & !((x == 0.0) | (y == 0.0));
    return WideLanes(lanes::Values{fast::rounded_32(p), a.x_.leaves | b.x_.leaves | leaves});
  }

  // A zero divisor leaves (the statement on single values faults); a zero dividend gives zero.
  [[gnu::always_inline]] friend WideLanes operator/(const WideLanes& a, const WideLanes& b) {
    const fast::Doubles x = a.x_.v, y = b.x_.v;
    const fast::Doubles q = x / y;
    const fast::Masks leaves = (y == 0.0) | ((fast::outside_fast_range(q) | fast::at_tie_32(q)) & !(x == 0.0));
    return WideLanes(lanes::Values{fast::unsigned_zero(fast::rounded_32(q)), a.x_.leaves | b.x_.leaves | leaves});
  }

 private:
  friend class RealLanes;
  friend class ProductLanes;
  friend class TripleLanes;
  lanes::Values x_;
};

// Stored values side by side (singles, held as doubles).
class RealLanes {
 public:
  RealLanes() = default;          // every lane 0.0
  RealLanes(const WideLanes& w);  // NOLINT: stores, as Real(Wide) does
  RealLanes(Real r);              // NOLINT: every lane r, implicit as a Real is stored
  explicit RealLanes(const lanes::Values& x) : x_(x) {}  // values already stored, and their marks

  // Lanes 0 .. count - 1 from p; or lanes 0 .. n - 1, and zeros beyond.
  static RealLanes load(const Real* p);
  static RealLanes load(const Real* p, std::size_t n);
  const lanes::Values& values() const { return x_; }
  bool leaves(std::size_t lane) const { return x_.leaves.v[lane] != 0; }
  bool any_leaves() const { return fast::any(x_.leaves); }
  // The stored value of a lane that has not left.
  Real lane(std::size_t l) const {
    Real r;
    r.v_ = static_cast<float>(x_.v.v[l]);
    return r;
  }

  friend class WideLanes;
  friend class ProductLanes;
  friend class TripleLanes;
  friend WideLanes operator+(const RealLanes& a, const ProductLanes& p);
  friend WideLanes operator-(const RealLanes& a, const ProductLanes& p);
  friend RealLanes abs(const RealLanes& a);
  friend RealLanes sqrt(const RealLanes& a);
  friend RealLanes ln(const RealLanes& a);

 private:
  lanes::Values x_{};
};

// Products of two singles side by side: as for one value, exact and rounded by their bit patterns.
class ProductLanes {
 public:
  ProductLanes(const RealLanes& a, const RealLanes& b)
      : x_{fast::rounded_32(a.x_.v * b.x_.v), a.x_.leaves | b.x_.leaves} {}

 private:
  friend class WideLanes;
  friend class TripleLanes;

  // A single and a product of two singles: a sum that is not zero lies in [2^-329, 2^257] (a single is a
  // multiple of 2^-149 below 2^128, such a product a multiple of 2^-329 below 2^256), far inside the fast
  // range, so that only a tie can leave.
  [[gnu::always_inline]] friend WideLanes operator+(const RealLanes& a, const ProductLanes& p) {
    const fast::Doubles x = a.x_.v, y = p.x_.v;
    const fast::Doubles s = x + y;
    const fast::Masks leaves = fast::at_tie_32(s) & (fast::sum_error(x, y, s) != 0.0);
    return WideLanes(lanes::Values{fast::rounded_32(s), a.x_.leaves | p.x_.leaves | leaves});
  }

  [[gnu::always_inline]] friend WideLanes operator-(const RealLanes& a, const ProductLanes& p) {
    const fast::Doubles x = a.x_.v, y = p.x_.v;
    const fast::Doubles s = x - y;
    const fast::Masks leaves = fast::at_tie_32(s) & (fast::difference_error(x, y, s) != 0.0);
    return WideLanes(lanes::Values{fast::rounded_32(s), a.x_.leaves | p.x_.leaves | leaves});
  }

  lanes::Values x_;
};

// A product of two singles times a single: it lies in [2^-447, 2^384] or is zero (a single is a multiple
// of 2^-149 below 2^128), inside the fast range, so that only a tie can leave.
class TripleLanes {
 public:
  TripleLanes(const ProductLanes& a, const RealLanes& b) {
    const fast::Doubles p = a.x_.v * b.values().v;
    x_ = {fast::rounded_32(p), a.x_.leaves | b.values().leaves | fast::at_tie_32(p)};
  }

 private:
  friend class WideLanes;

  // A single and such a product: a sum that is not zero lies in [2^-447, 2^385], inside the fast range,
  // so that only a tie can leave.
  [[gnu::always_inline]] friend WideLanes operator+(const TripleLanes& p, const RealLanes& a) {
    const fast::Doubles x = a.values().v, y = p.x_.v;
    const fast::Doubles s = y + x;
    const fast::Masks leaves = fast::at_tie_32(s) & (fast::sum_error(y, x, s) != 0.0);
    return WideLanes(lanes::Values{fast::rounded_32(s), a.values().leaves | p.x_.leaves | leaves});
  }

  lanes::Values x_;
};

[[gnu::always_inline]] inline WideLanes::WideLanes(Real r) : x_{fast::broadcast(r.to_float()), fast::Masks{}} {}

[[gnu::always_inline]] inline WideLanes::WideLanes(const Wide& w) {
  const fast::Doubles v = fast::broadcast(w.held());
  x_ = {v, fast::outside_fast_range(v) & (v != 0.0)};
}

[[gnu::always_inline]] inline WideLanes::WideLanes(const RealLanes& r) : x_(r.x_) {}

[[gnu::always_inline]] inline WideLanes::WideLanes(const ProductLanes& p) : x_(p.x_) {}

[[gnu::always_inline]] inline WideLanes::WideLanes(const TripleLanes& p) : x_(p.x_) {}

[[gnu::always_inline]] inline RealLanes::RealLanes(Real r) : x_{fast::broadcast(r.to_float()), fast::Masks{}} {}

[[gnu::always_inline]] inline RealLanes RealLanes::load(const Real* p) {
  using V = fast::Doubles::Vector;
  return RealLanes(lanes::Values{{V{p[0].to_float(), p[1].to_float(), p[2].to_float(), p[3].to_float()}}, {}});
}

[[gnu::always_inline]] inline RealLanes RealLanes::load(const Real* p, std::size_t n) {
  if (n == lanes::count) return load(p);
  lanes::Values x{};
  for (std::size_t l = 0; l < n; ++l) x.v.v[l] = p[l].to_float();
  return RealLanes(x);
}

// The store: a value outside the normal single range, zero apart, leaves.  Such values are given +0.0
// here, so that a zero is stored without sign, whichever sign a zero product came out with.
[[gnu::always_inline]] inline RealLanes::RealLanes(const WideLanes& w) {
  const fast::Doubles v = w.x_.v;
  const fast::Masks outside = fast::outside_single_range(v);
  x_ = {fast::zero_where(outside, fast::rounded_single(v)), w.x_.leaves | (outside & !fast::is_zero(v))};
}

namespace lanes {
// The operators take lanes with single values or intermediates beside them (each given to every lane).
template <class T>
concept Lanes = std::same_as<T, WideLanes> || std::same_as<T, RealLanes> || std::same_as<T, ProductLanes> ||
                std::same_as<T, TripleLanes>;
template <class T>
concept Operand = Lanes<T> || std::same_as<T, Real> || std::same_as<T, Wide>;
template <class T>
concept Single = std::same_as<T, RealLanes> || std::same_as<T, Real>;
// Operands that no operator above takes as they are.
template <class A, class B>
concept Mixed = Operand<A> && Operand<B> && (Lanes<A> || Lanes<B>) &&
                !(std::same_as<A, WideLanes> && std::same_as<B, WideLanes>);
}  // namespace lanes

// The product of two singles, at least one of them lanes.
template <lanes::Single A, lanes::Single B>
  requires(std::same_as<A, RealLanes> || std::same_as<B, RealLanes>)
[[gnu::always_inline]] inline ProductLanes operator*(const A& a, const B& b) {
  return ProductLanes(RealLanes(a), RealLanes(b));
}

// A product of two singles times a single, in either order.
[[gnu::always_inline]] inline TripleLanes operator*(const ProductLanes& a, const RealLanes& b) { return TripleLanes(a, b); }
[[gnu::always_inline]] inline TripleLanes operator*(const RealLanes& a, const ProductLanes& b) { return TripleLanes(b, a); }

template <class A, class B>
  requires lanes::Mixed<A, B> && (!(std::same_as<A, RealLanes> && std::same_as<B, ProductLanes>)) &&
           (!(std::same_as<A, TripleLanes> && std::same_as<B, RealLanes>))
[[gnu::always_inline]] inline WideLanes operator+(const A& a, const B& b) {
  return WideLanes(a) + WideLanes(b);
}
template <class A, class B>
  requires lanes::Mixed<A, B> && (!(std::same_as<A, RealLanes> && std::same_as<B, ProductLanes>))
[[gnu::always_inline]] inline WideLanes operator-(const A& a, const B& b) {
  return WideLanes(a) - WideLanes(b);
}
template <class A, class B>
  requires lanes::Mixed<A, B> && (!(lanes::Single<A> && lanes::Single<B>)) &&
           (!(std::same_as<A, ProductLanes> && std::same_as<B, RealLanes>)) &&
           (!(std::same_as<A, RealLanes> && std::same_as<B, ProductLanes>))
[[gnu::always_inline]] inline WideLanes operator*(const A& a, const B& b) {
  return WideLanes(a) * WideLanes(b);
}
template <class A, class B>
  requires lanes::Mixed<A, B>
[[gnu::always_inline]] inline WideLanes operator/(const A& a, const B& b) {
  return WideLanes(a) / WideLanes(b);
}

[[gnu::always_inline]] inline RealLanes abs(const RealLanes& a) {
  return RealLanes(lanes::Values{fast::magnitude(a.x_.v), a.x_.leaves});
}

// The double root is the exact root rounded to 53 bits: rounded to 32 bits it is the exact root's
// rounding but at a tie.  A negative argument leaves (the statement on single values faults); it is
// given the root of 0 here.
[[gnu::always_inline]] inline RealLanes sqrt(const RealLanes& a) {
  const fast::Doubles x = a.x_.v;
  fast::Doubles root = x;
  for (std::size_t l = 0; l < lanes::count; ++l) root.v[l] = std::sqrt(x.v[l] < 0.0 ? 0.0 : x.v[l]);
  return RealLanes(WideLanes(lanes::Values{fast::rounded_32(root), a.x_.leaves | (x < 0.0) | fast::at_tie_32(root)}));
}

// The double logarithm, as fc::ln takes it: away from a 32-bit tie, and from ln 1 = 0.  An argument that
// is not positive leaves (the statement on single values faults); it is given 1 here.
[[gnu::always_inline]] inline RealLanes ln(const RealLanes& a) {
  const fast::Doubles x = a.x_.v;
  fast::Doubles y = x;
  for (std::size_t l = 0; l < lanes::count; ++l) y.v[l] = std::log(x.v[l] > 0.0 ? x.v[l] : 1.0);
  const fast::Masks leaves = (x <= 0.0) | (y == 0.0) | fast::near_tie_32(y, fast::log_margin);
  return RealLanes(WideLanes(lanes::Values{fast::rounded_32(y), a.x_.leaves | leaves}));
}

namespace lanes {

template <class F, class... Columns>
[[gnu::always_inline]] inline void side_by_side_here(std::span<Real> out, const F& f, Columns... in) {
  std::size_t i = 0;
  for (; out.size() - i >= count; i += count) {
    const RealLanes r = f(RealLanes::load(in.data() + i)...);
    if (!r.any_leaves()) [[likely]] {
      for (std::size_t l = 0; l < count; ++l) out[i + l] = r.lane(l);
    } else {
      for (std::size_t l = 0; l < count; ++l) out[i + l] = r.leaves(l) ? Real(f(in[i + l]...)) : r.lane(l);
    }
  }
  if (i == out.size()) return;
  // The last lanes, fewer than a group: the lanes beyond hold zeros, and only the lanes of elements count.
  const std::size_t n = out.size() - i;
  const RealLanes r = f(RealLanes::load(in.data() + i, n)...);
  for (std::size_t l = 0; l < n; ++l) out[i + l] = r.leaves(l) ? Real(f(in[i + l]...)) : r.lane(l);
}

// The steps of a chain: out[i] = f(out[i], x_k[i], s_k) for k = first .. last, x_k = column(k), s_k =
// multiplier(k), the elements starting from in[i]; a step whose multiplier is zero is left out.
template <class Column, class Multiplier, class F>
struct Chain {
  std::span<Real> out;
  const Real* in;
  std::int32_t first;
  std::int32_t last;
  const Column& column;
  const Multiplier& multiplier;
  const F& f;

  // Element e by statements on single values.
  void by_statements(std::size_t e) const {
    Real y = in[e];
    for (std::int32_t k = first; k <= last; ++k) {
      const Real s = multiplier(k);
      if (!(s == Real())) y = f(y, column(k)[e], s);
    }
    out[e] = y;
  }
};

// Elements begin .. begin + size - 1 of a chain, in groups of lanes (size more than (groups - 1) * count
// and at most groups * count), each group held from one step to the next.  Where size is not a whole
// number of groups, the last group ends with the last element and overlaps the one before it (the
// overlapping elements are computed twice alike), or, in a single group, its lanes beyond size hold
// zeros, whose steps give zeros.  Where a lane leaves at any step, the elements take all the steps again
// as statements on single values.  The elements are stored in order, each followed by then(e); where
// that returns false, the elements after it are left as they were, and false is returned.
template <std::size_t groups, bool whole, class C, class Then>
[[gnu::always_inline]] inline bool chain_here(const C& c, std::size_t begin, std::size_t size, const Then& then) {
  constexpr bool padded = !whole && groups == 1;
  const auto offset = [size](std::size_t g) { return whole || g + 1 < groups ? g * count : size - count; };
  const auto load = [&](const Real* p, std::size_t g) {
    return padded ? RealLanes::load(p, size) : RealLanes::load(p + offset(g));
  };
  // The groups are unrolled, so that their lanes stay in registers.
  fast::Doubles acc[groups];
#pragma GCC unroll 4
  for (std::size_t g = 0; g < groups; ++g) acc[g] = load(c.in + begin, g).values().v;
  fast::Masks leaves{};
  for (std::int32_t k = c.first; k <= c.last; ++k) {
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
  if (!fast::any(leaves)) [[likely]] {
#pragma GCC unroll 4
    for (std::size_t g = 0; g < groups; ++g) {
      const RealLanes r(Values{acc[g], {}});
      // The lanes of the elements that no group before has stored.
      const std::size_t first_lane = padded ? 0 : g * count - offset(g);
      const std::size_t lanes_here = padded ? size : count;
      for (std::size_t l = first_lane; l < lanes_here; ++l) {
        const std::size_t e = begin + (padded ? 0 : offset(g)) + l;
        c.out[e] = r.lane(l);
        if (!then(e)) return false;
      }
    }
    return true;
  }
  for (std::size_t e = begin; e < begin + size; ++e) {
    c.by_statements(e);
    if (!then(e)) return false;
  }
  return true;
}

template <std::size_t groups, class C, class Then>
[[gnu::always_inline]] inline bool chain_rest(const C& c, std::size_t begin, std::size_t size, const Then& then) {
  if (size % count == 0) return chain_here<groups, true>(c, begin, size, then);
  return chain_here<groups, false>(c, begin, size, then);
}

// The elements in blocks of groups of lanes, in order.
template <class C, class Then>
[[gnu::always_inline]] inline bool chain(const C& c, const Then& then) {
  constexpr std::size_t groups = 4;  // chains side by side, so that their steps overlap in the processor
  constexpr std::size_t block = groups * count;
  const std::size_t size = c.out.size();
  std::size_t i = 0;
  for (; size - i >= block; i += block) {
    if (!chain_here<groups, true>(c, i, block, then)) return false;
  }
  const std::size_t rest = size - i;
  switch ((rest + count - 1) / count) {
    case 0: return true;
    case 1: return chain_rest<1>(c, i, rest, then);
    case 2: return chain_rest<2>(c, i, rest, then);
    case 3: return chain_rest<3>(c, i, rest, then);
    default: return chain_rest<4>(c, i, rest, then);
  }
}

// The processor's wider vector instructions, where it has them; the lanes in pairs or one by one elsewhere.
#if defined(__x86_64__) || defined(__i386__)
template <class F, class... Columns>
[[gnu::target("avx2"), gnu::flatten]] void side_by_side_wide(std::span<Real> out, const F& f, Columns... in) {
  side_by_side_here(out, f, in...);
}
template <class C, class Then>
[[gnu::target("avx2"), gnu::flatten]] bool chain_wide(const C& c, const Then& then) {
  return chain(c, then);
}
#endif

template <class F, class... Columns>
[[gnu::flatten]] void side_by_side_plain(std::span<Real> out, const F& f, Columns... in) {
  side_by_side_here(out, f, in...);
}
template <class C, class Then>
[[gnu::flatten]] bool chain_plain(const C& c, const Then& then) {
  return chain(c, then);
}

}  // namespace lanes

namespace detail {

// Whether the lanes use the processor's wider vector instructions; both give the same results, and the
// tests compare both with the statements on single values.
enum class LanePath { wide_vectors, plain };

// The wider instructions where the processor has them, decided once.
inline LanePath processor_lane_path() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide ? LanePath::wide_vectors : LanePath::plain;
#else
  return LanePath::plain;
#endif
}

template <class F, class... In>
void side_by_side_on(LanePath path, std::span<Real> out, const F& f, const In&... in) {
  if (((std::span<const Real>(in).size() != out.size()) || ...)) {
    fail_internal(std::invalid_argument("side_by_side: columns of different lengths"));
  }
#if defined(__x86_64__) || defined(__i386__)
  if (path == LanePath::wide_vectors && processor_lane_path() == LanePath::wide_vectors) {
    lanes::side_by_side_wide(out, f, std::span<const Real>(in)...);
    return;
  }
#else
  (void)path;
#endif
  lanes::side_by_side_plain(out, f, std::span<const Real>(in)...);
}

template <class Column, class Multiplier, class F, class Then>
bool side_by_side_chain_on(LanePath path, std::span<Real> out, std::span<const Real> in, std::int32_t first,
                           std::int32_t last, const Column& column, const Multiplier& multiplier, const F& f,
                           const Then& then) {
  if (in.size() != out.size()) fail_internal(std::invalid_argument("side_by_side_chain: columns of different lengths"));
  for (std::int32_t k = first; k <= last; ++k) {
    if (column(k).size() != out.size()) {
      fail_internal(std::invalid_argument("side_by_side_chain: columns of different lengths"));
    }
  }
  const lanes::Chain<Column, Multiplier, F> c{out, in.data(), first, last, column, multiplier, f};
#if defined(__x86_64__) || defined(__i386__)
  if (path == LanePath::wide_vectors && processor_lane_path() == LanePath::wide_vectors) return lanes::chain_wide(c, then);
#else
  (void)path;
#endif
  return lanes::chain_plain(c, then);
}

}  // namespace detail

// out[k] = f(in[k]...) for every k, a lane each; see above.  out may be one of the in.
template <class F, class... In>
  requires(std::convertible_to<const In&, std::span<const Real>> && ...)
void side_by_side(std::span<Real> out, const F& f, const In&... in) {
  detail::side_by_side_on(detail::processor_lane_path(), out, f, in...);
}

// out[i] = f(in[i] ... x_k[i], s_k) for k = first .. last in turn, for every i in order, where x_k =
// column(k) has the size of out and s_k = multiplier(k): a chain of statements, each element taking the
// steps in turn, side by side with the others; in may be out.  A step whose multiplier is zero is left
// out: the statements of a chain are those in which a zero multiplier adds or subtracts an exact zero,
// which changes nothing.  Each element, once stored, is followed by then(i), which may take further
// statements of that element; where it returns false, the elements after i are left as they were, and
// false is returned.
template <class Column, class Multiplier, class F, class Then>
bool side_by_side_chain(std::span<Real> out, std::span<const Real> in, std::int32_t first, std::int32_t last,
                        const Column& column, const Multiplier& multiplier, const F& f, const Then& then) {
  return detail::side_by_side_chain_on(detail::processor_lane_path(), out, in, first, last, column, multiplier, f,
                                       then);
}

}  // namespace fc
