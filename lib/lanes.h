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

namespace detail {
// The vector instructions that statements side by side are built for: the processor's widest where it
// has them, found once; plain ones elsewhere.  The tests run both.
enum class LanePath { wide_vectors, plain };
LanePath best_lane_path();
}  // namespace detail

namespace lanes {

inline constexpr std::size_t count = fast::lanes;

// Four values and their marks.
struct Values {
  fast::Doubles v;
  fast::Masks leaves;
};

[[gnu::always_inline]] inline const fast::Doubles& values(const Values& x) { return x.v; }
[[gnu::always_inline]] inline const fast::Masks& marks(const Values& x) { return x.leaves; }
[[gnu::always_inline]] inline Values pack(const fast::Doubles& d, const fast::Masks& m) { return Values{d, m}; }
[[gnu::always_inline]] inline Values pack(const fast::Result<fast::Doubles>& r, const fast::Masks& m) {
  return Values{r.value, m | r.leaves};
}
[[gnu::always_inline]] inline fast::Doubles broadcast(double d) { return fast::Doubles{{d, d, d, d}}; }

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
  RealLanes(const WideLanes& w);  // NOLINT: stores, as Real(Wide) does
  RealLanes(Real r);              // NOLINT: every lane r, implicit as a Real is stored

  // Lanes 0 .. n - 1 from p; the lanes beyond hold p[0] again.
  static RealLanes load(const Real* p, std::size_t n);
  bool leaves(std::size_t lane) const { return x_.leaves.v[lane] != 0; }
  // The stored value of a lane that has not left.
  Real lane(std::size_t l) const { return Real::from_float(static_cast<float>(x_.v.v[l])); }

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
  lanes::Values x{};
  for (std::size_t l = 0; l < lanes::count; ++l) {
    x.v.v[l] = p[l < n ? l : 0].to_float();
    x.leaves.v[l] = 0;
  }
  return RealLanes(x);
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
  for (std::size_t l = 0; l < lanes::count; ++l) root.v[l] = std::sqrt(x.v[l] < 0.0 ? 0.0 : x.v[l]);
  const auto r = fast::rounded_root(x, root);
  return RealLanes(lanes::pack(fast::stored(r.value), lanes::marks(a.x_) | r.leaves));
}

// An argument that is not positive leaves (the statement on single values faults); it is given 1 here.
[[gnu::always_inline]] inline RealLanes ln(const RealLanes& a) {
  const fast::Doubles x = lanes::values(a.x_);
  fast::Doubles y{};
  for (std::size_t l = 0; l < lanes::count; ++l) y.v[l] = std::log(x.v[l] > 0.0 ? x.v[l] : 1.0);
  const auto r = fast::rounded_log(x, y);
  return RealLanes(lanes::pack(fast::stored(r.value), lanes::marks(a.x_) | r.leaves));
}

namespace lanes {

template <class F, class... Columns>
[[gnu::always_inline]] inline void side_by_side_here(std::span<Real> out, const F& f, Columns... in) {
  for (std::size_t i = 0; i < out.size(); i += count) {
    const std::size_t n = out.size() - i < count ? out.size() - i : count;
    const RealLanes r = f(RealLanes::load(in.data() + i, n)...);
    for (std::size_t l = 0; l < n; ++l) out[i + l] = r.leaves(l) ? Real(f(in[i + l]...)) : r.lane(l);
  }
}

#if defined(__x86_64__) || defined(__i386__)
template <class F, class... Columns>
[[gnu::target("avx2"), gnu::flatten]] void side_by_side_wide(std::span<Real> out, const F& f, Columns... in) {
  side_by_side_here(out, f, in...);
}
#endif

template <class F, class... Columns>
[[gnu::flatten]] void side_by_side_plain(std::span<Real> out, const F& f, Columns... in) {
  side_by_side_here(out, f, in...);
}

}  // namespace lanes

namespace detail {
// side_by_side on the given path; a processor without the wider instructions takes the plain ones.
template <class F, class... In>
  requires(std::convertible_to<const In&, std::span<const Real>> && ...)
void side_by_side_on(LanePath path, std::span<Real> out, const F& f, const In&... in) {
  if (((std::span<const Real>(in).size() != out.size()) || ...)) {
    throw std::invalid_argument("side_by_side: columns of different lengths");
  }
#if defined(__x86_64__) || defined(__i386__)
  if (path == LanePath::wide_vectors && best_lane_path() == LanePath::wide_vectors) {
    lanes::side_by_side_wide(out, f, std::span<const Real>(in)...);
    return;
  }
#else
  (void)path;
#endif
  lanes::side_by_side_plain(out, f, std::span<const Real>(in)...);
}
}  // namespace detail

// out[k] = f(in[k]...) for every k, a lane each; see above.  out may be one of the in.
template <class F, class... In>
  requires(std::convertible_to<const In&, std::span<const Real>> && ...)
void side_by_side(std::span<Real> out, const F& f, const In&... in) {
  detail::side_by_side_on(detail::best_lane_path(), out, f, in...);
}

}  // namespace fc
