// Statements side by side.
//
// side_by_side(out, f, in...) sets out[k] = f(in[k]...) for every k, where f is one statement written once for
// both kinds of operands: on Real and Wide, and on RealLanes and WideLanes, which hold four values and
// compute them together by the fast path of the arithmetic (arith_fast.h), in the processor's vector
// instructions where it has them.  A lane whose value leaves the fast path anywhere in the statement (a
// product or quotient at a 32-bit tie, a value outside the fast range or the single range, an argument
// that faults) is marked, and is computed again by f on Real, which gives the exact result or the fault.
// The lanes are stored in order, so that a fault leaves out as the statements one after the other would.
//
//     fc::side_by_side(row, [&](auto mj) {
//       using R = decltype(mj);
//       const R s = mj + mi;
//       return R(fc::sqrt(s * s + h2));
//     }, mid);
//
// f must compute its result from its arguments and from values that the statements do not change.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

#include "arith.h"

namespace fc {

namespace lanes {

inline constexpr std::size_t count = fast::lanes;

// The values of the lanes and their marks.
struct Values {
  fast::Doubles v{};
  fast::Masks leaves{};
};

[[gnu::always_inline]] inline fast::Doubles values(const Values& x) { return x.v; }
[[gnu::always_inline]] inline fast::Masks marks(const Values& x) { return x.leaves; }
[[gnu::always_inline]] inline Values pack(fast::Doubles d, fast::Masks m) { return Values{d, m}; }
[[gnu::always_inline]] inline Values pack(const fast::Result<fast::Doubles>& r, fast::Masks m) {
  return Values{r.value, m | r.leaves};
}
[[gnu::always_inline]] inline fast::Doubles broadcast(double d) { return fast::Doubles{d, d}; }

}  // namespace lanes

class RealLanes;

// Intermediates side by side, and the lanes that have left the fast path.
class WideLanes {
 public:
  WideLanes(Real r);              // NOLINT: every lane r, implicit as for Wide
  WideLanes(const Wide& w);       // NOLINT: every lane w; a value held in parts makes every lane leave
  WideLanes(const RealLanes& r);  // NOLINT: exact

  // Found only where an operand is lanes, so that the operators of single values stay as they are.
  [[gnu::always_inline]] friend WideLanes operator+(const WideLanes& a, const WideLanes& b) {
    return WideLanes(lanes::pack(fast::sum(lanes::values(a.x_), lanes::values(b.x_)), lanes::marks(a.x_) | lanes::marks(b.x_)));
  }
  [[gnu::always_inline]] friend WideLanes operator*(const WideLanes& a, const WideLanes& b) {
    return WideLanes(lanes::pack(fast::product(lanes::values(a.x_), lanes::values(b.x_)), lanes::marks(a.x_) | lanes::marks(b.x_)));
  }
  [[gnu::always_inline]] friend WideLanes operator/(const WideLanes& a, const WideLanes& b) {
    return WideLanes(lanes::pack(fast::quotient(lanes::values(a.x_), lanes::values(b.x_)), lanes::marks(a.x_) | lanes::marks(b.x_)));
  }
  // The sign flips for a value that is not zero.
  [[gnu::always_inline]] friend WideLanes operator-(const WideLanes& a) {
    const fast::Doubles x = lanes::values(a.x_);
    const fast::Doubles negated = fast::of_bits<fast::Doubles>(fast::bits_of(x) ^ fast::where(x != 0.0, fast::sign_bit));
    return WideLanes(lanes::pack(negated, lanes::marks(a.x_)));
  }
  [[gnu::always_inline]] friend WideLanes operator-(const WideLanes& a, const WideLanes& b) { return a + -b; }

 private:
  friend class RealLanes;
  explicit WideLanes(const lanes::Values& x) : x_(x) {}
  lanes::Values x_;
};

// Stored values side by side (singles, held as doubles), and the lanes that have left the fast path.
class RealLanes {
 public:
  RealLanes() = default;          // every lane 0.0
  RealLanes(const WideLanes& w);  // NOLINT: stores, as Real(Wide) does
  RealLanes(Real r);              // NOLINT: every lane r, implicit as a Real is stored

  // Lanes 0 .. n - 1 from p (n at least 1); the lanes beyond hold p[0] again.
  static RealLanes load(const Real* p, std::size_t n);
  bool leaves(std::size_t lane) const { return x_.leaves[lane] != 0; }
  bool any_leaves() const { return fast::any(x_.leaves); }
  // The stored value of a lane that has not left.
  Real lane(std::size_t l) const {
    Real r;
    r.v_ = static_cast<float>(x_.v[l]);
    return r;
  }

  friend RealLanes abs(const RealLanes& a);
  friend RealLanes sqrt(const RealLanes& a);
  friend RealLanes ln(const RealLanes& a);

 private:
  friend class WideLanes;
  explicit RealLanes(const lanes::Values& x) : x_(x) {}
  lanes::Values x_;
};

namespace lanes {
// The operators take lanes with single values or intermediates beside them (each given to every lane).
template <class T>
concept Lanes = std::same_as<T, WideLanes> || std::same_as<T, RealLanes>;
template <class T>
concept Operand = Lanes<T> || std::same_as<T, Real> || std::same_as<T, Wide>;
template <class A, class B>
concept Mixed = Operand<A> && Operand<B> && (Lanes<A> || Lanes<B>) && !(std::same_as<A, WideLanes> && std::same_as<B, WideLanes>);
}  // namespace lanes

[[gnu::always_inline]] inline WideLanes::WideLanes(Real r)
    : x_(lanes::pack(lanes::broadcast(r.to_float()), fast::Masks{})) {}

[[gnu::always_inline]] inline WideLanes::WideLanes(const Wide& w) {
  const fast::Doubles v = lanes::broadcast(w.held());
  x_ = lanes::pack(v, fast::both(v != 0.0, fast::outside(v, fast::fast_low, fast::fast_high)));
}

[[gnu::always_inline]] inline WideLanes::WideLanes(const RealLanes& r) : x_(r.x_) {}

[[gnu::always_inline]] inline RealLanes::RealLanes(const WideLanes& w)
    : x_(lanes::pack(fast::stored(lanes::values(w.x_)), lanes::marks(w.x_))) {}

[[gnu::always_inline]] inline RealLanes::RealLanes(Real r)
    : x_(lanes::pack(lanes::broadcast(r.to_float()), fast::Masks{})) {}

[[gnu::always_inline]] inline RealLanes RealLanes::load(const Real* p, std::size_t n) {
  static_assert(lanes::count == 2);
  const fast::Doubles v = {p[0].to_float(), p[n > 1 ? 1 : 0].to_float()};
  return RealLanes(lanes::pack(v, fast::Masks{}));
}

template <class A, class B>
  requires lanes::Mixed<A, B>
[[gnu::always_inline]] inline WideLanes operator+(const A& a, const B& b) {
  return WideLanes(a) + WideLanes(b);
}
template <class A, class B>
  requires lanes::Mixed<A, B>
[[gnu::always_inline]] inline WideLanes operator-(const A& a, const B& b) {
  return WideLanes(a) - WideLanes(b);
}
template <class A, class B>
  requires lanes::Mixed<A, B>
[[gnu::always_inline]] inline WideLanes operator*(const A& a, const B& b) {
  return WideLanes(a) * WideLanes(b);
}
template <class A, class B>
  requires lanes::Mixed<A, B>
[[gnu::always_inline]] inline WideLanes operator/(const A& a, const B& b) {
  return WideLanes(a) / WideLanes(b);
}

[[gnu::always_inline]] inline RealLanes abs(const RealLanes& a) {
  const fast::Doubles x = lanes::values(a.x_);
  return RealLanes(lanes::pack(fast::of_bits<fast::Doubles>(fast::bits_of(x) & ~fast::sign_bit), lanes::marks(a.x_)));
}

// A negative argument leaves (the statement on single values faults); it is given the root of 0 here.
[[gnu::always_inline]] inline RealLanes sqrt(const RealLanes& a) {
  const fast::Doubles x = lanes::values(a.x_);
  fast::Doubles root{};
  for (std::size_t l = 0; l < lanes::count; ++l) root[l] = std::sqrt(x[l] < 0.0 ? 0.0 : x[l]);
  const auto r = fast::rounded_root(x, root);
  return RealLanes(lanes::pack(fast::stored(r.value), lanes::marks(a.x_) | r.leaves));
}

// An argument that is not positive leaves (the statement on single values faults); it is given 1 here.
[[gnu::always_inline]] inline RealLanes ln(const RealLanes& a) {
  const fast::Doubles x = lanes::values(a.x_);
  fast::Doubles y{};
  for (std::size_t l = 0; l < lanes::count; ++l) y[l] = std::log(x[l] > 0.0 ? x[l] : 1.0);
  const auto r = fast::rounded_log(x, y);
  return RealLanes(lanes::pack(fast::stored(r.value), lanes::marks(a.x_) | r.leaves));
}

namespace lanes {

template <class F, class... Columns>
[[gnu::flatten]] inline void side_by_side_here(std::span<Real> out, const F& f, Columns... in) {
  for (std::size_t i = 0; i < out.size(); i += count) {
    const std::size_t n = out.size() - i < count ? out.size() - i : count;
    const RealLanes r = f(RealLanes::load(in.data() + i, n)...);
    for (std::size_t l = 0; l < n; ++l) out[i + l] = r.leaves(l) ? Real(f(in[i + l]...)) : r.lane(l);
  }
}

// Elements begin .. begin + 2 groups - 1 of a chain (all of them there), each group of lanes held from
// one step to the next; false, with nothing stored, where a lane leaves the fast path at any step.
template <std::size_t groups, class Column, class F>
[[gnu::always_inline]] inline bool chain_here(std::span<Real> out, std::size_t begin, std::int32_t first,
                                              std::int32_t last, const Column& column, const F& f) {
  RealLanes acc[groups];
  for (std::size_t g = 0; g < groups; ++g) acc[g] = RealLanes::load(out.data() + begin + g * count, count);
  for (std::int32_t k = first; k <= last; ++k) {
    const Real* x = column(k).data() + begin;
    for (std::size_t g = 0; g < groups; ++g) acc[g] = f(acc[g], RealLanes::load(x + g * count, count), k);
  }
  bool leaves = false;
  for (std::size_t g = 0; g < groups; ++g) leaves = leaves || acc[g].any_leaves();
  if (leaves) return false;
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t l = 0; l < count; ++l) out[begin + g * count + l] = acc[g].lane(l);
  }
  return true;
}

template <class Column, class F>
[[gnu::flatten]] inline void chain(std::span<Real> out, std::int32_t first, std::int32_t last, const Column& column,
                                   const F& f) {
  constexpr std::size_t groups = 4;  // chains side by side, so that their steps overlap in the processor
  std::size_t i = 0;
  while (i < out.size()) {
    const std::size_t left = out.size() - i;
    const std::size_t n = left >= groups * count ? groups * count : left >= count ? count : 1;
    const bool fast = n == groups * count ? chain_here<groups>(out, i, first, last, column, f)
                      : n == count        ? chain_here<1>(out, i, first, last, column, f)
                                          : false;
    if (!fast) {
      // Element after element, each taking its steps in turn: the exact results, or the fault that the
      // statements one after the other meet first.
      for (std::size_t e = i; e < i + n; ++e) {
        Real v = out[e];
        for (std::int32_t k = first; k <= last; ++k) v = f(v, column(k)[e], k);
        out[e] = v;
      }
    }
    i += n;
  }
}

}  // namespace lanes

// out[i] = f(... f(f(out[i], x_first[i], first), x_first+1[i], first + 1) ..., x_last[i], last) for every
// i, where x_k = column(k) has the size of out: a chain of statements, each element taking the steps in
// turn, with the lanes held from one step to the next.  A block of elements in which a lane leaves is
// computed again element after element, so that results and faults are those of the statements.
template <class Column, class F>
void side_by_side_chain(std::span<Real> out, std::int32_t first, std::int32_t last, const Column& column,
                        const F& f) {
  for (std::int32_t k = first; k <= last; ++k) {
    if (column(k).size() != out.size()) throw std::invalid_argument("side_by_side_chain: columns of different lengths");
  }
  lanes::chain(out, first, last, column, f);
}

// out[k] = f(in[k]...) for every k, a lane each; see above.  out may be one of the in.
template <class F, class... In>
  requires(std::convertible_to<const In&, std::span<const Real>> && ...)
void side_by_side(std::span<Real> out, const F& f, const In&... in) {
  if (((std::span<const Real>(in).size() != out.size()) || ...)) {
    throw std::invalid_argument("side_by_side: columns of different lengths");
  }
  lanes::side_by_side_here(out, f, std::span<const Real>(in)...);
}

}  // namespace fc
