// Statements side by side.
//
// side_by_side(out, f, in...) sets out[k] = f(in[k]...) for every k, where f is one statement written once for
// both kinds of operands: on Real and Wide, and on RealLanes and WideLanes, which hold four values and
// compute them together, in the processor's vector instructions where it has them.  Each lane is
// computed as the operators compute it on their fast path; a lane whose value would leave that path
// anywhere in the statement (a result at a 32-bit tie that the hardware has rounded, outside the fast
// range or the single range, an argument that faults) is marked, and is computed again by f on Real,
// which gives the exact result or the fault.  The lanes are stored in order, so that a fault leaves out
// as the statements one after the other would.
//
//     fc::side_by_side(row, [&](auto mj) {
//       using R = decltype(mj);
//       const R s = mj + mi;
//       return R(fc::sqrt(s * s + h2));
//     }, mid);
//
// f must compute its result from its argument and from values that the statements do not change.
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

inline constexpr std::size_t count = 4;

// The lanes' values, as the vectors of the compiler use them.  They appear only inside the inline
// functions below, which are all inlined where they are used: no vector crosses a call between code
// built for different processors, which is what the compiler's ABI note warns of.  The compiler gives
// that note when it emits the functions, at the end of the including file, so it stays off there.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
using Doubles = double __attribute__((vector_size(count * sizeof(double))));
using Bits = std::uint64_t __attribute__((vector_size(count * sizeof(std::uint64_t))));
using Masks = std::int64_t __attribute__((vector_size(count * sizeof(std::int64_t))));

inline constexpr std::uint64_t low21 = 0x1FFFFFu;
inline constexpr std::uint64_t tie21 = std::uint64_t{1} << 20;
inline constexpr std::uint64_t low29 = 0x1FFFFFFFu;
inline constexpr std::uint64_t tie29 = std::uint64_t{1} << 28;
inline constexpr std::uint64_t sign = std::uint64_t{1} << 63;

[[gnu::always_inline]] inline Bits bits_of(Doubles d) { return __builtin_bit_cast(Bits, d); }
[[gnu::always_inline]] inline Doubles doubles_of(Bits b) { return __builtin_bit_cast(Doubles, b); }
[[gnu::always_inline]] inline Doubles magnitude(Doubles d) { return doubles_of(bits_of(d) & ~sign); }
// Outside [2^-1000, 2^1000), where the hardware's result is not always its exact result rounded to 53
// bits; NaN (a value held in parts) included.
[[gnu::always_inline]] inline Masks outside_fast_range(Doubles d) {
  return ~((magnitude(d) >= 0x1p-1000) & (magnitude(d) < 0x1p1000));
}
[[gnu::always_inline]] inline Masks at_tie(Doubles d) { return (bits_of(d) & low21) == tie21; }
// Within margin units of the last place of a 32-bit tie.
[[gnu::always_inline]] inline Masks near_tie(Doubles d, std::uint64_t margin) {
  return (bits_of(d) & low21) - (tie21 - margin) <= 2 * margin;
}
[[gnu::always_inline]] inline Doubles rounded_32(Doubles d) { return doubles_of((bits_of(d) + tie21) & ~low21); }
// Zero carries no sign.
[[gnu::always_inline]] inline Doubles unsigned_zero(Doubles d) {
  return doubles_of(bits_of(d) & ~((d == 0.0) & static_cast<std::int64_t>(sign)));
}

// Values and marks of four lanes, as stored in the lane types.  Larger than eight eightbytes, the lane
// types are passed in memory whether or not code is built for the wider vector instructions, so that a
// statement the compiler does not inline receives them alike.
struct Values {
  Doubles v;
  Masks leaves;
  std::int64_t beyond_eight_eightbytes = 0;
};

}  // namespace lanes

class RealLanes;
RealLanes abs(const RealLanes& a);
RealLanes sqrt(const RealLanes& a);
RealLanes ln(const RealLanes& a);

// Intermediates side by side, and the lanes that have left the fast path.
class WideLanes {
 public:
  WideLanes(Real r);         // NOLINT: every lane r, implicit as for Wide
  WideLanes(const Wide& w);  // NOLINT: every lane w; a value held in parts makes every lane leave
  WideLanes(const RealLanes& r);  // NOLINT: exact

  static WideLanes sum(const WideLanes& a, const WideLanes& b);
  static WideLanes product(const WideLanes& a, const WideLanes& b);
  static WideLanes quotient(const WideLanes& a, const WideLanes& b);
  WideLanes operator-() const;

 private:
  friend class RealLanes;
  WideLanes() = default;
  lanes::Values x_;
};

// Stored values side by side (singles, held as doubles), and the lanes that have left the fast path.
class RealLanes {
 public:
  RealLanes(const WideLanes& w);  // NOLINT: stores, as Real(Wide) does
  explicit RealLanes(Real r);     // every lane r

  // Lanes 0 .. n - 1 from p; the lanes beyond hold p[0] again.
  static RealLanes load(const Real* p, std::size_t n);
  bool leaves(std::size_t lane) const { return x_.leaves[lane] != 0; }
  // The stored value of a lane that has not left.
  Real lane(std::size_t l) const { return Real::from_float(static_cast<float>(x_.v[l])); }

  friend RealLanes abs(const RealLanes& a);
  friend RealLanes sqrt(const RealLanes& a);
  friend RealLanes ln(const RealLanes& a);

 private:
  friend class WideLanes;
  RealLanes() = default;
  lanes::Values x_;
};

namespace lanes {
// The operators take lanes with single values or intermediates beside them (each given to every lane);
// at least one operand is lanes, so that the operators of single values stay as they are.
template <class T>
concept Lanes = std::same_as<T, WideLanes> || std::same_as<T, RealLanes>;
template <class T>
concept Operand = Lanes<T> || std::same_as<T, Real> || std::same_as<T, Wide>;
}  // namespace lanes

template <lanes::Operand A, lanes::Operand B>
  requires(lanes::Lanes<A> || lanes::Lanes<B>)
[[gnu::always_inline]] inline WideLanes operator+(const A& a, const B& b) {
  return WideLanes::sum(WideLanes(a), WideLanes(b));
}

template <lanes::Operand A, lanes::Operand B>
  requires(lanes::Lanes<A> || lanes::Lanes<B>)
[[gnu::always_inline]] inline WideLanes operator-(const A& a, const B& b) {
  return WideLanes::sum(WideLanes(a), -WideLanes(b));
}

template <lanes::Operand A, lanes::Operand B>
  requires(lanes::Lanes<A> || lanes::Lanes<B>)
[[gnu::always_inline]] inline WideLanes operator*(const A& a, const B& b) {
  return WideLanes::product(WideLanes(a), WideLanes(b));
}

template <lanes::Operand A, lanes::Operand B>
  requires(lanes::Lanes<A> || lanes::Lanes<B>)
[[gnu::always_inline]] inline WideLanes operator/(const A& a, const B& b) {
  return WideLanes::quotient(WideLanes(a), WideLanes(b));
}

namespace lanes {

[[gnu::always_inline]] inline Doubles values(const Values& x) { return x.v; }
[[gnu::always_inline]] inline Masks marks(const Values& x) { return x.leaves; }
[[gnu::always_inline]] inline Values pack(Doubles d, Masks m) { return Values{d, m}; }

// The store: a value outside the normal single range, zero apart, leaves.
[[gnu::always_inline]] inline Values stored(Doubles v, Masks leaves) {
  const Doubles m = magnitude(v);
  return pack(doubles_of((bits_of(v) + tie29) & ~low29),
              leaves | (~((m >= 0x1p-126) & (m < 0x1.ffffffp127)) & (v != 0.0)));
}

}  // namespace lanes

[[gnu::always_inline]] inline WideLanes::WideLanes(Real r) {
  const double d = r.to_float();
  x_ = lanes::pack(lanes::Doubles{d, d, d, d}, lanes::Masks{});
}

[[gnu::always_inline]] inline WideLanes::WideLanes(const Wide& w) {
  const double d = detail::held_double(w);
  const lanes::Doubles v = {d, d, d, d};
  x_ = lanes::pack(v, lanes::outside_fast_range(v) & (v != 0.0));
}

[[gnu::always_inline]] inline WideLanes::WideLanes(const RealLanes& r) : x_(r.x_) {}

[[gnu::always_inline]] inline RealLanes::RealLanes(const WideLanes& w)
    : x_(lanes::stored(lanes::values(w.x_), lanes::marks(w.x_))) {}

[[gnu::always_inline]] inline RealLanes::RealLanes(Real r) {
  const double d = r.to_float();
  x_ = lanes::pack(lanes::Doubles{d, d, d, d}, lanes::Masks{});
}

[[gnu::always_inline]] inline RealLanes RealLanes::load(const Real* p, std::size_t n) {
  RealLanes r;
  for (std::size_t l = 0; l < lanes::count; ++l) {
    r.x_.v[l] = p[l < n ? l : 0].to_float();
    r.x_.leaves[l] = 0;
  }
  return r;
}

[[gnu::always_inline]] inline WideLanes WideLanes::sum(const WideLanes& a, const WideLanes& b) {
  using namespace lanes;
  const Doubles x = values(a.x_), y = values(b.x_);
  const Doubles s = x + y;
  const Doubles y_part = s - x;
  const Doubles error = (x - (s - y_part)) + (y - y_part);
  const Masks leaves = (outside_fast_range(s) & (s != 0.0)) | (at_tie(s) & (error != 0.0));
  WideLanes r;
  r.x_ = pack(unsigned_zero(rounded_32(s)), marks(a.x_) | marks(b.x_) | leaves);
  return r;
}

// The sign flips for a value that is not zero.
[[gnu::always_inline]] inline WideLanes WideLanes::operator-() const {
  using namespace lanes;
  const Doubles x = values(x_);
  WideLanes r;
  r.x_ = pack(doubles_of(bits_of(x) ^ ((x != 0.0) & static_cast<std::int64_t>(sign))), marks(x_));
  return r;
}

[[gnu::always_inline]] inline WideLanes WideLanes::product(const WideLanes& a, const WideLanes& b) {
  using namespace lanes;
  const Doubles x = values(a.x_), y = values(b.x_);
  const Doubles p = x * y;
  const Masks leaves = (outside_fast_range(p) | at_tie(p)) & ~((x == 0.0) | (y == 0.0));
  WideLanes r;
  r.x_ = pack(unsigned_zero(rounded_32(p)), marks(a.x_) | marks(b.x_) | leaves);
  return r;
}

// A zero divisor faults; a zero dividend gives zero.
[[gnu::always_inline]] inline WideLanes WideLanes::quotient(const WideLanes& a, const WideLanes& b) {
  using namespace lanes;
  const Doubles x = values(a.x_), y = values(b.x_);
  const Doubles q = x / y;
  const Masks leaves = (y == 0.0) | ((outside_fast_range(q) | at_tie(q)) & ~(x == 0.0));
  WideLanes r;
  r.x_ = pack(unsigned_zero(rounded_32(q)), marks(a.x_) | marks(b.x_) | leaves);
  return r;
}

[[gnu::always_inline]] inline RealLanes abs(const RealLanes& a) {
  RealLanes r;
  r.x_ = lanes::pack(lanes::magnitude(lanes::values(a.x_)), lanes::marks(a.x_));
  return r;
}

// The double root is the exact root rounded to 53 bits: rounded to 32 bits it is the exact root's
// rounding but at a tie.  A negative argument faults.
[[gnu::always_inline]] inline RealLanes sqrt(const RealLanes& a) {
  using namespace lanes;
  const Doubles x = values(a.x_);
  Doubles root;
  for (std::size_t l = 0; l < count; ++l) root[l] = std::sqrt(x[l] < 0.0 ? 0.0 : x[l]);
  RealLanes r;
  r.x_ = stored(rounded_32(root), marks(a.x_) | (x < 0.0) | at_tie(root));
  return r;
}

// The double logarithm, as fc::ln takes it: away from a 32-bit tie, and from ln 1 = 0.  An argument
// that is not positive faults.
[[gnu::always_inline]] inline RealLanes ln(const RealLanes& a) {
  using namespace lanes;
  const Doubles x = values(a.x_);
  Doubles y;
  for (std::size_t l = 0; l < count; ++l) y[l] = x[l] > 0.0 ? std::log(x[l]) : 1.0;
  RealLanes r;
  r.x_ = stored(rounded_32(y), marks(a.x_) | (x <= 0.0) | (y == 0.0) | near_tie(y, 16));
  return r;
}

namespace lanes {

template <class F, class... In>
[[gnu::always_inline]] inline void side_by_side_here(std::span<Real> out, const F& f, In... in) {
  for (std::size_t i = 0; i < out.size(); i += count) {
    const std::size_t n = out.size() - i < count ? out.size() - i : count;
    const RealLanes r = f(RealLanes::load(in.data() + i, n)...);
    for (std::size_t l = 0; l < n; ++l) out[i + l] = r.leaves(l) ? Real(f(in[i + l]...)) : r.lane(l);
  }
}

#if defined(__x86_64__) || defined(__i386__)
template <class F, class... In>
[[gnu::target("avx2"), gnu::flatten]] void side_by_side_wide(std::span<Real> out, const F& f, In... in) {
  side_by_side_here(out, f, in...);
}
#endif

template <class F, class... In>
[[gnu::flatten]] void side_by_side_plain(std::span<Real> out, const F& f, In... in) {
  side_by_side_here(out, f, in...);
}

}  // namespace lanes

// out[k] = f(in[k]...) for every k, a lane each; see above.  out may be one of the in.
template <class F, class... In>
  requires(std::convertible_to<const In&, std::span<const Real>> && ...)
void side_by_side(std::span<Real> out, const F& f, const In&... in) {
  if (((std::span<const Real>(in).size() != out.size()) || ...)) {
    throw std::invalid_argument("side_by_side: columns of different lengths");
  }
#if defined(__x86_64__) || defined(__i386__)
  if (detail::column_path() == detail::ColumnPath::wide_vectors) {
    lanes::side_by_side_wide(out, f, std::span<const Real>(in)...);
    return;
  }
#endif
  lanes::side_by_side_plain(out, f, std::span<const Real>(in)...);
}

}  // namespace fc
