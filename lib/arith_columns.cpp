// Column steps: one statement applied to every element of a column, many elements at a time.
//
// Each element is computed as the operators compute it on their fast path, in doubles: a result rounded
// to 32 bits by its bit pattern, a store rounded to 24 bits the same way.  Written without branches over
// blocks of four, the elements become vector instructions.  The operators leave their fast path
//   - for a product or quotient whose 53-bit result lies at a 32-bit tie or outside the fast range
//     (a product of two singles is exact and never leaves; a zero factor gives zero),
//   - for a sum or difference at a 32-bit tie that the hardware has rounded (its exact error, by two-sum,
//     tells a true tie, which rounds away from zero as the rest does) or outside the fast range (an exact
//     zero is +0.0),
//   - for a store outside the normal single range;
// a segment of the column in which any element would is computed again by the operators themselves,
// element by element, faults included.  A value held in parts is a NaN here, which leaves at once.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "arith.h"

// The helpers below pass vectors by value.  They are all inlined into the one function per path that
// uses them, so no vector ever crosses a call between code built for different processors, which is
// what the compiler's ABI note warns of.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace fc {

namespace {

constexpr std::size_t block = 4;
// Elements computed before their check decides whether they are kept.
constexpr std::size_t segment = 16 * block;

// Four elements side by side: vectors of the compiler, which become the processor's vector instructions
// where it has them and pairs or single operations where not.
using Floats = float __attribute__((vector_size(block * sizeof(float))));
using Doubles = double __attribute__((vector_size(block * sizeof(double))));
using Bits = std::uint64_t __attribute__((vector_size(block * sizeof(std::uint64_t))));
using Masks = std::int64_t __attribute__((vector_size(block * sizeof(std::int64_t))));

static_assert(sizeof(Real) == sizeof(float) && sizeof(Floats) == block * sizeof(Real));

constexpr std::uint64_t low21 = 0x1FFFFFu;
constexpr std::uint64_t tie21 = std::uint64_t{1} << 20;
constexpr std::uint64_t low29 = 0x1FFFFFFFu;
constexpr std::uint64_t tie29 = std::uint64_t{1} << 28;

// Elements i .. i + m - 1 (m at most a block); a short block is padded with zeros, whose step gives
// zero and leaves no fast path.
template <bool whole>
[[gnu::always_inline]] inline Doubles load(const Real* p, std::size_t i, std::size_t m) {
  // Built element by element, which the compiler makes one conversion of four (its conversion of a
  // vector of four floats it makes two).
  if constexpr (whole) {
    return Doubles{p[i].to_float(), p[i + 1].to_float(), p[i + 2].to_float(), p[i + 3].to_float()};
  } else {
    Doubles d = {};
    for (std::size_t k = 0; k < m; ++k) d[k] = p[i + k].to_float();
    return d;
  }
}

[[gnu::always_inline]] inline Doubles broadcast(double d) { return Doubles{d, d, d, d}; }

[[gnu::always_inline]] inline Bits bits_of(Doubles d) { return __builtin_bit_cast(Bits, d); }

// The bit patterns rounded to 32 bits, halves away from zero.
[[gnu::always_inline]] inline Doubles rounded_32(Bits b) { return __builtin_bit_cast(Doubles, (b + tie21) & ~low21); }

// Outside [2^-1000, 2^1000), where the hardware's result is not always its exact result rounded to 53
// bits; NaN (a value held in parts) included.
[[gnu::always_inline]] inline Masks outside_fast_range(Doubles d) {
  const Doubles m = __builtin_bit_cast(Doubles, __builtin_bit_cast(Bits, d) & ~(std::uint64_t{1} << 63));
  return ~((m >= 0x1p-1000) & (m < 0x1p1000));
}

[[gnu::always_inline]] inline Masks at_tie(Bits b) { return (b & low21) == tie21; }

// The product of a and b rounded to 32 bits; where a factor is zero the product is a zero.
[[gnu::always_inline]] inline Doubles product(Doubles a, Doubles b, Masks& leaves) {
  const Doubles p = a * b;
  leaves |= (outside_fast_range(p) | at_tie(bits_of(p))) & ~((a == 0.0) | (b == 0.0));
  return rounded_32(bits_of(p));
}

// The sum of a and b rounded to 32 bits.
[[gnu::always_inline]] inline Doubles sum(Doubles a, Doubles b, Masks& leaves) {
  const Doubles s = a + b;
  const Doubles b_part = s - a;
  const Doubles error = (a - (s - b_part)) + (b - b_part);
  const Bits bits = bits_of(s);
  leaves |= (outside_fast_range(s) & (s != 0.0)) | (at_tie(bits) & (error != 0.0));
  return rounded_32(bits);
}

// The difference of a single and a product of two singles rounded to 32 bits.  It needs no range check:
// a single is a multiple of 2^-149 below 2^128, such a product a multiple of 2^-329 below 2^256, so a
// difference that is not zero lies in [2^-329, 2^257], far inside the fast range.
[[gnu::always_inline]] inline Doubles single_minus_product(Doubles a, Doubles p, Masks& leaves) {
  const Doubles s = a - p;
  const Doubles p_part = a - s;
  const Doubles error = (a - (s + p_part)) + (p_part - p);
  const Bits bits = bits_of(s);
  leaves |= at_tie(bits) & (error != 0.0);
  return rounded_32(bits);
}

// The values rounded to single for storing, as doubles.
[[gnu::always_inline]] inline Doubles stored(Doubles v, Masks& leaves) {
  // Shifted left, magnitudes order as their bit patterns without the sign.
  constexpr std::uint64_t smallest_normal = std::uint64_t{1023 - 126} << 53;
  constexpr std::uint64_t overflow_tie = (std::uint64_t{1023 + 127} << 53) | (std::uint64_t{0xFFFFFF} << 29);
  const Bits b = bits_of(v);
  leaves |= ((b << 1) - smallest_normal >= overflow_tie - smallest_normal) & (v != 0.0);
  return __builtin_bit_cast(Doubles, (b + tie29) & ~low29);
}

// The values stored as singles into out.
[[gnu::always_inline]] inline void store(float* out, Doubles v, Masks& leaves) {
  const Floats f = __builtin_convertvector(stored(v, leaves), Floats);
  std::memcpy(out, &f, sizeof f);
}

[[gnu::always_inline]] inline bool none(Masks leaves) { return (leaves[0] | leaves[1] | leaves[2] | leaves[3]) == 0; }

// Elements begin .. begin + n - 1, at most a segment, of a step that computes each element in one pass:
// true if all stayed on the fast path, and then the results are stored; nothing is changed otherwise.
template <class Step>
[[gnu::always_inline]] inline bool one_pass(const Step& step, std::size_t begin, std::size_t n) {
  float out[segment];
  Masks leaves = {};
  std::size_t i = 0;
  for (; n - i >= block; i += block) step.template block<true>(out + i, leaves, begin + i, block);
  if (i < n) step.template block<false>(out + i, leaves, begin + i, n - i);
  if (!none(leaves)) return false;
  detail::store_rounded(step.y + begin, out, n);
  return true;
}

// y - x * s.
struct SubtractMultiple {
  Real* y;
  const Real* x;
  Real s;
  template <bool whole>
  [[gnu::always_inline]] void block(float* out, Masks& leaves, std::size_t i, std::size_t m) const {
    // A product of two singles is exact.
    const Doubles p = rounded_32(bits_of(load<whole>(x, i, m) * static_cast<double>(s.to_float())));
    store(out, single_minus_product(load<whole>(y, i, m), p, leaves), leaves);
  }
  [[gnu::always_inline]] bool fast(std::size_t begin, std::size_t n) const { return one_pass(*this, begin, n); }
  void exact(std::size_t k) const { y[k] = y[k] - x[k] * s; }
};

// y - x_0 * s[0] - x_1 * s[1] - ..., one statement per product, x_j[k] = x[j * stride + k]; a zero s[j]
// subtracts exact zeros, and is skipped.
struct SubtractMultiples {
  Real* y;
  const Real* x;
  std::size_t stride;
  const Real* s;
  std::size_t m;
  static constexpr std::size_t together = 4;  // blocks whose chains of products are interleaved
  // Blocks [i, i + blocks * block) of the column, each element taking all its products in turn; the values
  // stay in registers from one product to the next.
  template <std::size_t blocks, bool whole>
  [[gnu::always_inline]] void blocks_through(float* out, Masks& leaves, std::size_t begin, std::size_t i,
                                             std::size_t count) const {
    Doubles a[blocks];
    for (std::size_t b = 0; b < blocks; ++b) a[b] = load<whole>(y + begin, i + b * block, count);
    for (std::size_t j = 0; j < m; ++j) {
      const double sj = s[j].to_float();
      if (sj == 0.0) continue;
      const Real* xj = x + j * stride + begin;
      for (std::size_t b = 0; b < blocks; ++b) {
        const Doubles p = rounded_32(bits_of(load<whole>(xj, i + b * block, count) * sj));
        a[b] = stored(single_minus_product(a[b], p, leaves), leaves);
      }
    }
    for (std::size_t b = 0; b < blocks; ++b) {
      const Floats f = __builtin_convertvector(a[b], Floats);
      std::memcpy(out + i + b * block, &f, sizeof f);
    }
  }
  [[gnu::always_inline]] bool fast(std::size_t begin, std::size_t n) const {
    float out[segment];
    Masks leaves = {};
    std::size_t i = 0;
    for (; n - i >= together * block; i += together * block) {
      blocks_through<together, true>(out, leaves, begin, i, block);
    }
    for (; n - i >= block; i += block) blocks_through<1, true>(out, leaves, begin, i, block);
    if (i < n) blocks_through<1, false>(out, leaves, begin, i, n - i);
    if (!none(leaves)) return false;
    detail::store_rounded(y + begin, out, n);
    return true;
  }
  void exact(std::size_t k) const {
    for (std::size_t j = 0; j < m; ++j) {
      if (!(s[j] == Real())) y[k] = y[k] - x[j * stride + k] * s[j];
    }
  }
};

// y / d, d not zero.
struct Divide {
  Real* y;
  Real d;
  template <bool whole>
  [[gnu::always_inline]] void block(float* out, Masks& leaves, std::size_t i, std::size_t m) const {
    const Doubles a = load<whole>(y, i, m);
    const Masks zero = a == 0.0;
    // A zero quotient is +0.0 whatever the sign of d.
    const Bits q = bits_of(a / static_cast<double>(d.to_float())) & ~(zero & std::int64_t{INT64_MIN});
    leaves |= (outside_fast_range(__builtin_bit_cast(Doubles, q)) | at_tie(q)) & ~zero;
    store(out, rounded_32(q), leaves);
  }
  [[gnu::always_inline]] bool fast(std::size_t begin, std::size_t n) const { return one_pass(*this, begin, n); }
  void exact(std::size_t k) const { y[k] = y[k] / d; }
};

// y + w * u * c, or y + w * u * v * c where v is given.
template <bool with_v>
struct AddProducts {
  Real* y;
  Wide w;
  const Real* u;
  const Real* v;
  Real c;
  template <bool whole>
  [[gnu::always_inline]] void block(float* out, Masks& leaves, std::size_t i, std::size_t m) const {
    Doubles p = product(broadcast(detail::held_double(w)), load<whole>(u, i, m), leaves);
    if constexpr (with_v) p = product(p, load<whole>(v, i, m), leaves);
    p = product(p, broadcast(c.to_float()), leaves);
    store(out, sum(load<whole>(y, i, m), p, leaves), leaves);
  }
  [[gnu::always_inline]] bool fast(std::size_t begin, std::size_t n) const { return one_pass(*this, begin, n); }
  void exact(std::size_t k) const {
    Wide p = w * u[k];
    if constexpr (with_v) p = p * v[k];
    p = p * c;
    y[k] = y[k] + p;
  }
};

// y + w_0 * u_0 * v_0 + w_1 * u_1 * v_1 + ..., one statement per term, the terms in turn, all of them
// singles.  The product of two singles is exact; times a third single, its 32-bit rounding lies in
// [2^-447, 2^384] or is zero, and a sum with a single in [2^-478, 2^385] or is zero: inside the fast range,
// so that only ties and the store can leave the fast path.
struct AddProductTerms {
  Real* y;
  const Real* w;
  const std::span<const Real>* u;
  const std::span<const Real>* v;
  std::size_t m;
  // The column's stored values stay in doubles from one term to the next.
  [[gnu::always_inline]] bool fast(std::size_t begin, std::size_t n) const {
    double acc[segment + block] = {};
    for (std::size_t i = 0; i < n; ++i) acc[i] = y[begin + i].to_float();
    Masks leaves = {};
    for (std::size_t t = 0; t < m; ++t) {
      const Doubles wt = broadcast(w[t].to_float());
      const Real* ut = u[t].data() + begin;
      const Real* vt = v[t].data() + begin;
      std::size_t i = 0;
      for (; n - i >= block; i += block) term<true>(acc, leaves, wt, ut, vt, i, block);
      if (i < n) term<false>(acc, leaves, wt, ut, vt, i, n - i);
    }
    if (!none(leaves)) return false;
    float out[segment];
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(acc[i]);
    detail::store_rounded(y + begin, out, n);
    return true;
  }
  template <bool whole>
  [[gnu::always_inline]] static void term(double* acc, Masks& leaves, Doubles wt, const Real* ut, const Real* vt,
                                          std::size_t i, std::size_t count) {
    Doubles a;
    std::memcpy(&a, acc + i, sizeof a);
    const Doubles wu = rounded_32(bits_of(wt * load<whole>(ut, i, count)));
    const Doubles p = wu * load<whole>(vt, i, count);
    leaves |= at_tie(bits_of(p));
    const Doubles s = a + rounded_32(bits_of(p));
    const Doubles p32 = rounded_32(bits_of(p));
    const Doubles p_part = s - a;
    const Doubles error = (a - (s - p_part)) + (p32 - p_part);
    leaves |= at_tie(bits_of(s)) & (error != 0.0);
    const Doubles r = stored(rounded_32(bits_of(s)), leaves);
    std::memcpy(acc + i, &r, sizeof r);
  }
  void exact(std::size_t k) const {
    for (std::size_t t = 0; t < m; ++t) y[k] = y[k] + w[t] * u[t][k] * v[t][k];
  }
};

// The wider vector instructions exist on x86 processors only, and there not on every one.
#if defined(__x86_64__) || defined(__i386__)
template <class Step>
[[gnu::target("avx2")]] bool fast_segment_avx2(const Step& step, std::size_t begin, std::size_t n) {
  return step.fast(begin, n);
}

bool processor_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#else
bool processor_has_avx2() { return false; }
#endif

template <class Step>
bool fast_segment_plain(const Step& step, std::size_t begin, std::size_t n) {
  return step.fast(begin, n);
}

template <class Step>
bool fast_segment(const Step& step, bool wide, std::size_t begin, std::size_t n) {
#if defined(__x86_64__) || defined(__i386__)
  if (wide) return fast_segment_avx2(step, begin, n);
#else
  (void)wide;
#endif
  return fast_segment_plain(step, begin, n);
}

detail::ColumnPath selected_path =
    processor_has_avx2() ? detail::ColumnPath::wide_vectors : detail::ColumnPath::plain;

template <class Step>
void column_step(const Step& step, std::size_t size) {
  const bool wide = selected_path == detail::ColumnPath::wide_vectors;
  for (std::size_t i = 0; i < size; i += segment) {
    const std::size_t n = std::min(segment, size - i);
    const bool fast = fast_segment(step, wide, i, n);
    if (fast) [[likely]] continue;
    for (std::size_t k = i; k < i + n; ++k) step.exact(k);
  }
}

void same_sizes(std::size_t a, std::size_t b) {
  if (a != b) throw std::invalid_argument("column step: columns of different lengths");
}

}  // namespace

void detail::select_column_path(ColumnPath path) {
  if (path == ColumnPath::wide_vectors && !processor_has_avx2()) path = ColumnPath::plain;
  selected_path = path;
}

detail::ColumnPath detail::column_path() { return selected_path; }

void subtract_multiple(std::span<Real> y, std::span<const Real> x, Real s) {
  same_sizes(y.size(), x.size());
  column_step(SubtractMultiple{y.data(), x.data(), s}, y.size());
}

void subtract_multiples(std::span<Real> y, std::span<const Real> x, std::size_t stride, std::span<const Real> s) {
  if (s.empty()) return;
  if (stride < y.size() || x.size() < (s.size() - 1) * stride + y.size()) {
    throw std::invalid_argument("subtract_multiples: the columns do not fit the stride and the storage");
  }
  column_step(SubtractMultiples{y.data(), x.data(), stride, s.data(), s.size()}, y.size());
}

void divide(std::span<Real> y, Real d) {
  if (d == Real()) {
    for (Real& e : y) e = e / d;  // the fault of the first element
    return;
  }
  column_step(Divide{y.data(), d}, y.size());
}

void add_multiple(std::span<Real> y, const Wide& w, std::span<const Real> x, Real c) {
  same_sizes(y.size(), x.size());
  column_step(AddProducts<false>{y.data(), w, x.data(), nullptr, c}, y.size());
}

void add_products(std::span<Real> y, std::span<const Real> w, std::span<const std::span<const Real>> u,
                  std::span<const std::span<const Real>> v) {
  same_sizes(w.size(), u.size());
  same_sizes(w.size(), v.size());
  for (std::size_t t = 0; t < w.size(); ++t) {
    same_sizes(y.size(), u[t].size());
    same_sizes(y.size(), v[t].size());
  }
  column_step(AddProductTerms{y.data(), w.data(), u.data(), v.data(), w.size()}, y.size());
}

void add_products(std::span<Real> y, const Wide& w, std::span<const Real> u, std::span<const Real> v, Real c) {
  same_sizes(y.size(), u.size());
  same_sizes(y.size(), v.size());
  column_step(AddProducts<true>{y.data(), w, u.data(), v.data(), c}, y.size());
}

}  // namespace fc
