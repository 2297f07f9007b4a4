// The column step y[i] = y[i] - x[i] * s, many elements at a time.
//
// Each element is computed as the operators compute it on their fast path: the product of two singles is
// exact in a double and is rounded to 32 bits by its bit pattern; the difference is the hardware's,
// rounded to 32 bits the same way, a 53-bit tie settled by the exact error of the difference; the store
// rounds that to 24 bits.  Written without branches over blocks of four, the elements become vector
// instructions.  The operators leave their fast path for a difference at a tie that the hardware has
// rounded, and the store for a value outside the normal single range; a segment of the column in which
// any element would is computed again by the operators themselves, element by element, faults included.
//
// The difference needs no range check: a single is a multiple of 2^-149 below 2^128, a 32-bit product of
// two a multiple of 2^-329 below 2^256, so a difference that is not zero lies in [2^-329, 2^257], far
// inside the doubles' normal range.  An exact zero difference is +0.0, as the operators make it.
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "arith.h"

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

// One block: its results into out, and the elements that leave the fast path added to leaves.
[[gnu::always_inline]] inline void fast_block(float* out, Masks& leaves, const Real* y, const Real* x, double s) {
  constexpr std::uint64_t low21 = 0x1FFFFFu;
  constexpr std::uint64_t tie21 = std::uint64_t{1} << 20;
  constexpr std::uint64_t low29 = 0x1FFFFFFFu;
  constexpr std::uint64_t tie29 = std::uint64_t{1} << 28;
  // Shifted left, magnitudes order as their bit patterns without the sign.
  constexpr std::uint64_t smallest_normal = std::uint64_t{1023 - 126} << 53;
  constexpr std::uint64_t overflow_tie = (std::uint64_t{1023 + 127} << 53) | (std::uint64_t{0xFFFFFF} << 29);
  Floats xf, yf;
  std::memcpy(&xf, x, sizeof xf);
  std::memcpy(&yf, y, sizeof yf);
  const Doubles p = __builtin_convertvector(xf, Doubles) * s;
  const Doubles a = __builtin_convertvector(yf, Doubles);
  const Doubles b = __builtin_bit_cast(Doubles, (__builtin_bit_cast(Bits, p) + tie21) & ~low21);
  const Doubles d = a - b;
  const Bits bits = __builtin_bit_cast(Bits, d);
  // A difference of 33 bits is exact and often a true tie, which rounds away from zero as the rest does;
  // the exact error of the hardware's difference (two-sum) tells it from one that the hardware rounded.
  const Doubles b_part = d - a;
  const Doubles error = (a - (d - b_part)) + (-b - b_part);
  const Bits d32 = (bits + tie21) & ~low21;
  const Masks rounded_tie = ((bits & low21) == tie21) & (error != 0.0);
  const Masks outside_normal = (d32 << 1) - smallest_normal >= overflow_tie - smallest_normal;
  const Floats stored = __builtin_convertvector(__builtin_bit_cast(Doubles, (d32 + tie29) & ~low29), Floats);
  std::memcpy(out, &stored, sizeof stored);
  leaves |= rounded_tie | (outside_normal & (bits != 0));
}

// Up to one segment of elements, from the start of y: true if all stayed on the fast path, and then the
// results are stored; y is unchanged otherwise.
[[gnu::always_inline]] inline bool fast_segment(Real* y, const Real* x, double s, std::size_t n) {
  float out[segment];
  Masks leaves = {};
  std::size_t i = 0;
  for (; n - i >= block; i += block) fast_block(out + i, leaves, y + i, x + i, s);
  if (i < n) {
    // A short last block is padded with zeros, whose step is an exact zero.
    Real yy[block], xx[block];
    for (std::size_t k = 0; k < n - i; ++k) {
      yy[k] = y[i + k];
      xx[k] = x[i + k];
    }
    fast_block(out + i, leaves, yy, xx, s);
  }
  if ((leaves[0] | leaves[1] | leaves[2] | leaves[3]) != 0) return false;
  detail::store_rounded(y, out, n);
  return true;
}

[[gnu::target("avx2")]] bool fast_segment_avx2(Real* y, const Real* x, double s, std::size_t n) {
  return fast_segment(y, x, s, n);
}

bool fast_segment_plain(Real* y, const Real* x, double s, std::size_t n) { return fast_segment(y, x, s, n); }

using SegmentStep = bool (*)(Real*, const Real*, double, std::size_t);

SegmentStep processor_segment_step() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? fast_segment_avx2 : fast_segment_plain;
}

void subtract_multiple_with(SegmentStep step, std::span<Real> y, std::span<const Real> x, Real s) {
  if (x.size() != y.size()) throw std::invalid_argument("subtract_multiple: columns of different lengths");
  const double sd = static_cast<double>(s.to_float());
  for (std::size_t i = 0; i < y.size(); i += segment) {
    const std::size_t n = std::min(segment, y.size() - i);
    if (step(y.data() + i, x.data() + i, sd, n)) [[likely]] continue;
    for (std::size_t k = i; k < i + n; ++k) y[k] = y[k] - x[k] * s;
  }
}

}  // namespace

void subtract_multiple(std::span<Real> y, std::span<const Real> x, Real s) {
  static const SegmentStep step = processor_segment_step();
  subtract_multiple_with(step, y, x, s);
}

void detail::subtract_multiple_plain(std::span<Real> y, std::span<const Real> x, Real s) {
  subtract_multiple_with(fast_segment_plain, y, x, s);
}

}  // namespace fc
