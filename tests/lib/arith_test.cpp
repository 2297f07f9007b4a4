/*
 * Tests the arithmetic behind Real, a stored single, and Wide, the intermediate result with a
 * 32-bit significand, where ties round away from zero. Random operands from fixed seeds go through
 * the operators, and each result is compared with a reference that computes the exact value in
 * integers and then rounds it. The store to a single has its own reference, so a whole step such
 * as a - b * c can be followed rounding by rounding. Tables of hand-worked cases cover ties,
 * carries, subnormals, zeros, faults, intrinsics and decimal literals. Most comparisons are made
 * on bit patterns or on the three parts of a Wide, because comparing floats would hide the sign of
 * a zero.
 */
#include "arith.h"

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "fatal.h"
#include "reals.h"

namespace {

using fc::Real;
using fc::Wide;
using namespace fc::literals;

using u128 = unsigned __int128;

using fc_test::bits;
// The pattern passes through Real::from_float, so it has to be a finite value: infinities and NaNs
// fault there, as the fault table expects.
Real from_bits(std::uint32_t b) { return Real::from_float(std::bit_cast<float>(b)); }
Real single(float f) { return Real::from_float(f); }
// The significand may be short or zero, since from_parts normalises it: wide(true, 10, 3) becomes
// 0xC0000000 with exponent -20. Code that reads exponent() back must allow for that shift.
Wide wide(bool negative, int exponent, std::uint32_t significand) {
  return Wide::from_parts(negative, exponent, significand);
}

// Exponent field 254 with all 23 mantissa bits set, that is (2^24 - 1) * 2^104. One more unit in
// the last place would reach 2^128, which no finite single holds.
constexpr std::uint32_t max_single = 0x7F7FFFFFu;

// ---------------------------------------------------------------------------------------------------
// An independent reference: exact results in a multi-word integer, rounded by the definition of "nearest,
// halves away from zero" (round the magnitude up when the part cut off is at least half a unit).

struct Exact {
  bool negative = false;
  // 512 bits hold the widest alignment the tests ask for. Operands::partner puts exponents up to
  // 399 apart, normalising a short significand can add 31, and the significand itself takes 32:
  // 462 bits. Widening the exponent ranges of the generators means checking this sum again.
  std::array<std::uint64_t, 8> w{};  // magnitude, little-endian words
  int exponent = 0;                  // value = (-1)^negative * magnitude * 2^exponent

  // Positions outside the array read as 0. reference_round_32 relies on this when the magnitude is
  // shorter than 32 bits and it asks for bits at negative positions.
  bool bit(int i) const { return i >= 0 && i < 512 && ((w[i / 64] >> (i % 64)) & 1u) != 0; }
  // One more than the position of the highest set bit, found from the top word down; 0 means that
  // the magnitude is zero.
  int bit_length() const {
    for (int i = 7; i >= 0; --i)
      if (w[i] != 0) return 64 * i + std::bit_width(w[i]);
    return 0;
  }
};

// Stores magnitude * 2^shift, so the value represented is magnitude * 2^(shift + exponent). Two
// operands can thus be given one common exponent and differ only in their shift. The shift must
// not be negative, and the highest set bit must stay below position 512.
Exact exact_from(bool negative, std::uint64_t magnitude, int shift, int exponent) {
  Exact e;
  e.negative = negative;
  e.exponent = exponent;
  for (int i = 0; i < 64; ++i)
    if ((magnitude >> i) & 1u) e.w[(i + shift) / 64] |= std::uint64_t{1} << ((i + shift) % 64);
  return e;
}

// Looks at the words alone, so both numbers must already have the same exponent. Signs are
// ignored.
int compare_magnitudes(const Exact& a, const Exact& b) {
  for (int i = 7; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  return 0;
}

// The result keeps the sign and exponent of a, which must have the same exponent as b. A carry out
// of the top word would be dropped; the operands are short enough to leave that word room.
Exact add_magnitudes(Exact a, const Exact& b) {
  std::uint64_t carry = 0;
  for (int i = 0; i < 8; ++i) {
    const u128 t = static_cast<u128>(a.w[i]) + b.w[i] + carry;
    a.w[i] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  return a;
}

// The result takes the sign and exponent of a, so the caller orders the operands by magnitude
// first. With a smaller than b the words would wrap around modulo 2^512.
Exact subtract_magnitudes(Exact a, const Exact& b) {  // |a| >= |b|
  std::uint64_t borrow = 0;
  for (int i = 0; i < 8; ++i) {
    const u128 t = static_cast<u128>(a.w[i]) - b.w[i] - borrow;
    a.w[i] = static_cast<std::uint64_t>(t);
    // When the word of b plus the borrow exceeds the word of a, the 128-bit difference wraps and
    // its upper half becomes nonzero; that is the borrow for the next word.
    borrow = static_cast<std::uint64_t>(t >> 64) != 0 ? 1 : 0;
  }
  return a;
}

// Either the top bit of the significand is set or all three parts are zero. This single form for
// each value is what lets same() compare field by field.
struct Rounded {  // a reference intermediate: (-1)^negative * significand * 2^exponent, 32-bit significand
  bool negative;
  int exponent;
  std::uint32_t significand;
};

// Keeps the 32 bits from the highest set one down and adds the number of bits cut off to the
// exponent. For 0x100000001, 33 bits long, cut is 1: kept is 0x80000000, the bit cut off is 1, and
// the result is 0x80000001 with the exponent raised by 1. For a magnitude of 1, cut is -31 and the
// bits shift up instead.
Rounded reference_round_32(const Exact& e) {
  const int length = e.bit_length();
  // An exact zero loses its sign and exponent here, so x - x comes out as the one form of zero
  // that Wide is expected to have.
  if (length == 0) return {false, 0, 0};
  const int cut = length - 32;
  std::uint64_t kept = 0;
  for (int i = 31; i >= 0; --i) kept = kept << 1 | (e.bit(cut + i) ? 1u : 0u);
  int exponent = e.exponent + cut;
  // The highest bit cut off settles the rounding alone. Lower bits could only tell a tie from more
  // than a tie, and both round up in magnitude.
  if (e.bit(cut - 1)) ++kept;  // the part cut off is at least half a unit
  // Only 0xFFFFFFFF rounded up gets here. 2^32 is even, so halving it loses nothing, and the
  // result is 0x80000000 one binade higher.
  if (kept == std::uint64_t{1} << 32) {
    kept >>= 1;
    ++exponent;
  }
  return {e.negative, exponent, static_cast<std::uint32_t>(kept)};
}

// Aligns both operands to the lower of the two exponents, where each is an integer and no bit is
// lost, then adds or subtracts exactly and rounds once. A zero operand leaves the other as it is,
// already 32 bits long; its own exponent of 0 says nothing about size and must not take part in
// the alignment.
Rounded reference_sum(const Wide& a, const Wide& b) {
  if (a.is_zero()) return {b.negative(), b.exponent(), b.significand()};
  if (b.is_zero()) return {a.negative(), a.exponent(), a.significand()};
  const int low = std::min(a.exponent(), b.exponent());
  Exact x = exact_from(a.negative(), a.significand(), a.exponent() - low, low);
  Exact y = exact_from(b.negative(), b.significand(), b.exponent() - low, low);
  if (x.negative == y.negative) return reference_round_32(add_magnitudes(x, y));
  // The larger magnitude goes first, which subtract_magnitudes requires, and its sign becomes the
  // sign of the result. Equal magnitudes give zero, whose sign the rounding then drops.
  if (compare_magnitudes(x, y) < 0) std::swap(x, y);
  return reference_round_32(subtract_magnitudes(x, y));
}

// Flips the sign of b with Wide's own unary minus and leaves the rest to the sum, so the two
// references share one alignment and one rounding.
Rounded reference_difference(const Wide& a, const Wide& b) { return reference_sum(a, -b); }

Rounded reference_product(const Wide& a, const Wide& b) {
  // The exact product fits in 64 bits: the largest, (2^32 - 1)^2, is 2^64 - 2^33 + 1. A zero
  // factor makes it 0, and the rounding then returns a zero without sign.
  const std::uint64_t p = std::uint64_t{a.significand()} * b.significand();
  return reference_round_32(exact_from(a.negative() != b.negative(), p, 0, a.exponent() + b.exponent()));
}

// a / b as the rational q + r / b.significand: round up when r / b.significand >= 1/2.
Rounded reference_quotient(const Wide& a, const Wide& b) {
  // A zero dividend gives a zero without sign whatever the sign of b. The divisor must not be
  // zero, since the integer division below would be undefined; division by zero is tested in the
  // fault table.
  if (a.is_zero()) return {false, 0, 0};
  // Worked for 1 / 3: the significands are 0x80000000 and 0xC0000000, so the scale is 32 and 2^63
  // / 0xC0000000 gives 0xAAAAAAAA with remainder 2^31. Twice the remainder exceeds the divisor, so
  // the quotient becomes 0xAAAAAAAB, with exponent -31 + 30 - 32 = -33.
  const int scale = a.significand() >= b.significand() ? 31 : 32;  // the quotient then has 32 bits
  const u128 numerator = static_cast<u128>(a.significand()) << scale;
  std::uint64_t q = static_cast<std::uint64_t>(numerator / b.significand());
  const std::uint64_t r = static_cast<std::uint64_t>(numerator % b.significand());
  int exponent = a.exponent() - b.exponent() - scale;
  // The remainder is below 2^32, so doubling it cannot overflow 64 bits. Equality is the exact
  // tie, and it rounds up like everything above it.
  if (2 * r >= b.significand()) ++q;
  if (q == std::uint64_t{1} << 32) {
    q >>= 1;
    ++exponent;
  }
  return {a.negative() != b.negative(), exponent, static_cast<std::uint32_t>(q)};
}

// The single nearest to an intermediate, halves away from zero, as long double; the spacing of singles
// is 2^(top - 23) down to 2^-149.
long double reference_single(const Rounded& v) {
  if (v.significand == 0) return 0.0L;
  // The weight of the leading bit, which holds because a nonzero significand has bit 31 set.
  const int top = v.exponent + 31;
  // Below 2^-126 the spacing stops shrinking. For 2^-150 the exponent is -181, top is -150 and the
  // spacing stays at -149, so cut is 32: nothing is kept, the rest is exactly half a unit, and the
  // result is 2^-149.
  const int spacing = std::max(top - 23, -149);
  const int cut = spacing - v.exponent;  // >= 8
  // From a cut of 32 on, the 32-bit significand is shifted out completely; the limit of 64 keeps
  // the shift count well inside the width of the type.
  u128 kept = cut < 64 ? static_cast<u128>(v.significand) >> cut : 0;
  const u128 rest = static_cast<u128>(v.significand) - (cut < 64 ? kept << cut : 0);
  // Twice the rest is below 2^33, so a cut of 34 or more can never round up. The test against 100
  // therefore changes no result and only keeps 1 << cut within 128 bits, however small the value
  // is.
  if (cut < 100 && 2 * rest >= static_cast<u128>(1) << cut) ++kept;
  // kept is at most 2^24, so the conversion is exact. Values beyond the range of float remain
  // finite here, which reference_store needs to recognise an overflow.
  const long double magnitude = std::ldexp(static_cast<long double>(kept), spacing);
  return v.negative ? -magnitude : magnitude;
}

// The expected stored bit pattern, or nullopt-like -1 for an overflow fault.
std::int64_t reference_store(const Rounded& v) {
  // The value is already rounded to a single, so the comparison with the largest one finds exactly
  // those that round past it, and the later cast to float is exact.
  const long double x = reference_single(v);
  if (std::fabs(x) > static_cast<long double>(std::numeric_limits<float>::max())) return -1;
  // A negative value that rounds to zero must be stored as +0.0, with pattern 0, and not as
  // 0x80000000.
  if (x == 0.0L) return 0;
  return std::bit_cast<std::uint32_t>(static_cast<float>(x));
}

bool same(const Wide& w, const Rounded& r) {
  return w.negative() == r.negative && w.exponent() == r.exponent && w.significand() == r.significand;
}

// Writes sign, significand and exponent in full, so equal texts mean equal parts. The hand-picked
// cases compare results through this text.
std::string show(const Wide& w) {
  char s[80];
  std::snprintf(s, sizeof s, "%c0x%08x*2^%d", w.negative() ? '-' : '+', w.significand(), w.exponent());
  return s;
}

std::string show(const Rounded& r) { return show(wide(r.negative, r.exponent, r.significand)); }

// ---------------------------------------------------------------------------------------------------
// Random operands: full 32-bit significands, singles' 24-bit ones, and short ones (which make exact
// results and exact ties common), over a spread of exponents.

class Operands {
 public:
  // The seed fixes the sequence of random numbers, but each draw depends on those before it:
  // adding or removing a pick changes all later operands. Several draws are arguments of one call,
  // whose order of evaluation C++ leaves open, so another toolchain may see different operands
  // from the same seed.
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t significand() {
    switch (pick(3)) {
      case 0: return static_cast<std::uint32_t>(rng_()) | 0x80000000u;
      case 1: return (static_cast<std::uint32_t>(rng_()) | 0x80000000u) & 0xFFFFFF00u;
      // Between 1 and 12 bits, with the lowest forced to 1 so that the value is never zero. With
      // pick(12) giving 3, for example, the mask is 0xF and the result an odd number from 1 to 15.
      default: return static_cast<std::uint32_t>(rng_() & ((std::uint64_t{1} << (1 + pick(12))) - 1)) | 1u;
    }
  }

  // The exponent drawn is from -80 to 80, and normalising a short significand can lower it by up
  // to 31 more.
  Wide any() { return wide(pick(2) == 1, static_cast<int>(pick(161)) - 80, significand()); }

  // A second operand near the first in magnitude (cancellation in a difference, carries in a sum), or
  // far from it (only a sticky bit of it survives), or anywhere.
  Wide partner(const Wide& a) {
    const bool negative = pick(2) == 1;
    switch (pick(4)) {
      case 0: {
        // delta is below 2^19, small beside a normalised significand, so a difference usually
        // loses many leading bits. When the mask comes out as 0 the partner has exactly the
        // magnitude of a, which brings in sums and differences that are zero.
        const std::uint32_t delta = static_cast<std::uint32_t>(rng_() & ((1u << pick(20)) - 1));
        return wide(negative, a.exponent(), pick(2) == 1 ? a.significand() - delta : a.significand() + delta);
      }
      case 1: return wide(negative, a.exponent() + static_cast<int>(pick(5)) - 2, significand());
      // 30 to 399 binades away on either side: from operands that barely overlap to ones far
      // beyond the 32 bits kept. The upper limit is tied to the 512 bits of Exact.
      case 2: return wide(negative, a.exponent() + (pick(2) == 1 ? 1 : -1) * static_cast<int>(30 + pick(370)),
                          significand());
      default: return any();
    }
  }

  Real single_value() {  // any finite single but zero
    // Fields 0 to 254. Field 255 is left out because it encodes infinities and NaNs, which
    // from_float refuses; field 0 brings in the subnormals.
    const std::uint32_t field = static_cast<std::uint32_t>(pick(255));
    const std::uint32_t mantissa = static_cast<std::uint32_t>(rng_()) & 0x7FFFFFu;
    // Field 0 with mantissa 0 would be a zero, so the smallest subnormal takes its place. Tests
    // can then divide by the value.
    return from_bits((pick(2) << 31) | (field << 23) | (field == 0 && mantissa == 0 ? 1u : mantissa));
  }

  // A number from 0 to n - 1; n must not be 0.
  std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

 private:
  std::mt19937_64 rng_;
};

// ---------------------------------------------------------------------------------------------------

// The cases that tell this arithmetic from float (24-bit), double (53-bit) and round-half-even arithmetic.
TEST(Arith, DiscriminatingCases) {
  {
    const Real one = 1.0_r;
    const Real tiny = single(std::ldexp(1.0f, -24));
    // With ties to even the result would be 1, pattern 0x3F800000.
    const Real r = one + tiny;  // a tie at 24 bits goes away from zero
    EXPECT_EQ(bits(r), 0x3F800001u);
  }
  {
    const Real a = single(1.0f + std::ldexp(1.0f, -12));
    const Real b = a;
    const Real c = single(1.0f + std::ldexp(1.0f, -11));
    // a * b is exactly 1 + 2^-11 + 2^-24, which needs 25 bits. Rounding the product to a single
    // first would lose the last term and leave 0 after the subtraction.
    const Real r = a * b - c;  // the product's 2^-24 survives in 32 bits
    EXPECT_EQ(r.to_float(), std::ldexp(1.0f, -24));
  }
  {
    const Real a = single(1.0f + std::ldexp(1.0f, -23));
    const Real b = a;
    const Real c = single(1.0f + std::ldexp(1.0f, -22));
    // a * b is exactly 1 + 2^-22 + 2^-46, which needs 47 bits. Double arithmetic would keep the
    // last term and give 2^-46 instead of 0.
    const Real r = a * b - c;  // the product's 2^-46 does not survive in 32 bits
    EXPECT_EQ(bits(r), 0u);
  }
}

struct Round32Case {
  const char* what;
  bool negative;
  int exponent;
  std::uint64_t significand;
  bool want_negative;
  int want_exponent;
  std::uint32_t want_significand;
};

TEST(Arith, RoundTo32) {
  // Inputs have up to 64 bits. In the carry case 0xFFFFFFFF80000000 with exponent -7, the upper
  // half is all ones and the bit below it is set, so rounding reaches 2^32; this becomes
  // 0x80000000 with exponent -7 + 32 + 1 = 26. In the jammed cases two bits are cut: 01 is under
  // half and rounds down, 11 is over half and rounds up.
  const Round32Case cases[] = {
      {"32 bits exactly", false, 0, 0x80000000u, false, 0, 0x80000000u},
      {"a short significand is normalised", false, 0, 1u, false, -31, 0x80000000u},
      {"a tie rounds up", false, 0, 0x8000000080000000u, false, 32, 0x80000001u},
      {"a negative tie rounds away from zero", true, 0, 0x8000000080000000u, true, 32, 0x80000001u},
      {"just below a tie rounds down", false, 0, 0x800000007FFFFFFFu, false, 32, 0x80000000u},
      {"negative, just below a tie", true, 0, 0x800000007FFFFFFFu, true, 32, 0x80000000u},
      {"just above a tie rounds up", false, 0, 0x8000000080000001u, false, 32, 0x80000001u},
      {"a tie with an odd significand", false, 5, 0x8000000180000000u, false, 37, 0x80000002u},
      {"a tie at bit 0 of a 33-bit significand", false, 0, 0x100000001u, false, 1, 0x80000001u},
      {"the carry goes into the next binade", false, -7, 0xFFFFFFFF80000000u, false, 26, 0x80000000u},
      {"negative carry", true, -7, 0xFFFFFFFF80000000u, true, 26, 0x80000000u},
      {"all ones below the tie", false, 0, 0xFFFFFFFF7FFFFFFFu, false, 32, 0xFFFFFFFFu},
      {"a jammed bit below the rounding bit rounds down", false, 0, 0x200000001u, false, 2, 0x80000000u},
      {"a rounding bit with a jammed bit rounds up", false, 0, 0x200000003u, false, 2, 0x80000001u},
      {"zero", false, 17, 0u, false, 0, 0u},
      {"zero carries no sign", true, -3, 0u, false, 0, 0u},
  };
  for (const auto& c : cases) {
    const Wide w = fc::detail::round_to_32(c.negative, c.exponent, c.significand);
    EXPECT_EQ(w.negative(), c.want_negative) << c.what;
    EXPECT_EQ(w.exponent(), c.want_exponent) << c.what;
    EXPECT_EQ(w.significand(), c.want_significand) << c.what;
  }
}

// When fault is set, the store must throw and want_bits is not looked at.
struct StoreCase {
  const char* what;
  bool negative;
  int exponent;
  std::uint32_t significand;
  bool fault;
  std::uint32_t want_bits;
};

TEST(Arith, RoundToSingle) {
  // With exponent -31 the significand 0x80000000 is 1, and a normal single drops the low 8 bits,
  // so 0x80 there is the tie. Subnormals drop more: 0xA0000000 with exponent -179 is 2.5 * 2^-149,
  // a tie that gives 3 units where ties to even would give 2. Too large a value faults, while too
  // small a one quietly becomes +0.0.
  const StoreCase cases[] = {
      {"1 exactly", false, -31, 0x80000000u, false, 0x3F800000u},
      {"a tie at 24 bits: 1 + 2^-24", false, -31, 0x80000080u, false, 0x3F800001u},
      {"a negative tie", true, -31, 0x80000080u, false, 0xBF800001u},
      {"just below the tie", false, -31, 0x8000007Fu, false, 0x3F800000u},
      {"negative, just below the tie", true, -31, 0x8000007Fu, false, 0xBF800000u},
      {"just above the tie", false, -31, 0x80000081u, false, 0x3F800001u},
      {"a tie with an odd significand", false, -31, 0x80000180u, false, 0x3F800002u},
      {"the carry goes into the next binade: 2 - 2^-24 gives 2", false, -31, 0xFFFFFF80u, false, 0x40000000u},
      {"negative carry", true, -31, 0xFFFFFF80u, false, 0xC0000000u},
      {"the largest single", false, 96, 0xFFFFFF00u, false, max_single},
      {"just below the tie above the largest single", false, 96, 0xFFFFFF7Fu, false, max_single},
      {"the tie above the largest single overflows", false, 96, 0xFFFFFF80u, true, 0},
      {"the negative tie overflows", true, 96, 0xFFFFFF80u, true, 0},
      {"2^128 overflows", false, 97, 0x80000000u, true, 0},
      {"far beyond the range", true, 4000, 0x80000000u, true, 0},
      {"the smallest normal 2^-126", false, -157, 0x80000000u, false, 0x00800000u},
      {"the largest subnormal", false, -158, 0xFFFFFE00u, false, 0x007FFFFFu},
      {"halfway from the largest subnormal to 2^-126 rounds up into the normals", false, -158, 0xFFFFFF00u,
       false, 0x00800000u},
      {"just below that half stays subnormal", false, -158, 0xFFFFFEFFu, false, 0x007FFFFFu},
      {"the negative half rounds up into the normals", true, -158, 0xFFFFFF00u, false, 0x80800000u},
      {"a subnormal tie 2.5 * 2^-149 goes away from zero", false, -179, 0xA0000000u, false, 3u},
      {"a subnormal tie 1.5 * 2^-149", false, -180, 0xC0000000u, false, 2u},
      {"a subnormal just below a tie", false, -180, 0xBFFFFFFFu, false, 1u},
      {"the smallest subnormal 2^-149", false, -180, 0x80000000u, false, 1u},
      {"2^-150, half the smallest subnormal, rounds away from zero", false, -181, 0x80000000u, false, 1u},
      {"minus 2^-150", true, -181, 0x80000000u, false, 0x80000001u},
      {"just below 2^-150 rounds to zero", false, -182, 0xFFFFFFFFu, false, 0u},
      {"2^-151 rounds to zero", false, -182, 0x80000000u, false, 0u},
      {"a negative value that rounds to zero gives +0.0", true, -182, 0xFFFFFFFFu, false, 0u},
      {"far below the range", true, -40000, 0x80000000u, false, 0u},
      {"zero", false, 0, 0u, false, 0u},
  };
  for (const auto& c : cases) {
    const Wide w = wide(c.negative, c.exponent, c.significand);
    if (c.fault) {
      EXPECT_THROW(Real{w}, fc::Fatal) << c.what;
    } else {
      EXPECT_EQ(bits(Real(w)), c.want_bits) << c.what;
    }
  }
}

// Each operation against the exact reference on random operands.
struct Operation {
  const char* name;
  std::function<Wide(const Wide&, const Wide&)> op;
  std::function<Rounded(const Wide&, const Wide&)> reference;
};

// GoogleTest finds this by argument-dependent lookup and prints the operator's symbol for the
// parameter, not the bytes of the struct.
void PrintTo(const Operation& operation, std::ostream* os) { *os << operation.name; }

class OperationTest : public ::testing::TestWithParam<Operation> {};

TEST_P(OperationTest, MatchesExactReference) {
  const Operation& operation = GetParam();
  // The seed is the same for all four operations, so each of them meets the same operand pairs.
  Operands gen(20240613);
  int failures = 0;
  // Stopping after ten failures keeps the log readable when an operation is broken throughout.
  for (int n = 0; n < 250000 && failures < 10; ++n) {
    const Wide a = gen.any();
    const Wide b = gen.partner(a);
    const Wide got = operation.op(a, b);
    const Rounded want = operation.reference(a, b);
    if (!same(got, want)) {
      ++failures;
      ADD_FAILURE() << show(a) << ' ' << operation.name << ' ' << show(b) << " gave " << show(got) << ", want "
                    << show(want);
    }
  }
}

// The operators take and return Wide, so the 32-bit result is compared before any store to a
// single could round it again.
INSTANTIATE_TEST_SUITE_P(
    Arith, OperationTest,
    ::testing::Values(
        Operation{"+", [](const Wide& a, const Wide& b) { return a + b; }, reference_sum},
        Operation{"-", [](const Wide& a, const Wide& b) { return a - b; }, reference_difference},
        Operation{"*", [](const Wide& a, const Wide& b) { return a * b; }, reference_product},
        Operation{"/", [](const Wide& a, const Wide& b) { return a / b; }, reference_quotient}),
    [](const ::testing::TestParamInfo<Operation>& info) {
      // Test names may contain only letters, digits and underscores, so each symbol needs a word.
      // An operator added to the list needs its own branch here, or it would be named Quotient
      // too.
      const std::string n = info.param.name;
      return n == "+" ? "Sum" : n == "-" ? "Difference" : n == "*" ? "Product" : "Quotient";
    });

struct HandCase {
  const char* what;
  Wide got;
  Wide want;
};

// Points where the result is known by hand, among them the one where the sticky bit of a far smaller
// subtrahend decides: 1 - (2^-33 + 2^-64) lies just below the tie 1 - 2^-33, so it rounds down to 1 - 2^-32;
// without the sticky bit it would be the tie itself and round up to 1.
TEST(Arith, OperationsAtHandPickedPoints) {
  // A Real converts to Wide without rounding; 1 becomes 0x80000000 with exponent -31.
  const Wide one = 1.0_r;
  const Wide three = 3.0_r;
  // Both results and expectations are computed while the table is built, so a fault in any entry
  // ends the test before the first comparison.
  const HandCase cases[] = {
      {"1 - (2^-33 + 2^-64)", one - wide(false, -64, 0x80000001u), wide(false, -32, 0xFFFFFFFFu)},
      {"-(2^-33 + 2^-64) + 1", -wide(false, -64, 0x80000001u) + one, wide(false, -32, 0xFFFFFFFFu)},
      {"1 - 2^-100 rounds to 1", one - wide(false, -131, 0x80000000u), one},
      {"1 + 2^-100 rounds to 1", one + wide(false, -131, 0x80000000u), one},
      {"(2^32 - 1) + 1 carries into bit 32", wide(false, 0, 0xFFFFFFFFu) + one, wide(false, 1, 0x80000000u)},
      {"1.5 - 1.5 is +0", Wide(1.5_r) - Wide(1.5_r), Real()},
      {"1 / 3 = 0.AAAAAAAA|A...: rounds up", one / three, wide(false, -33, 0xAAAAAAABu)},
      {"-2 / 3", -(2.0_r) / three, wide(true, -32, 0xAAAAAAABu)},
      {"(2^32 - 1) / (2^32 - 1) = 1", wide(false, 5, 0xFFFFFFFFu) / wide(false, 5, 0xFFFFFFFFu), one},
      {"(2^32 - 1)^2 = 2^64 - 2^33 + 1 rounds to 2^64 - 2^33", wide(false, 0, 0xFFFFFFFFu) * wide(false, 0, 0xFFFFFFFFu),
       wide(false, 32, 0xFFFFFFFEu)},
      {"(1 + 2^-31)^2 = 1 + 2^-30 + 2^-62 rounds to 1 + 2^-30", wide(false, -31, 0x80000001u) * wide(false, -31, 0x80000001u),
       wide(false, -31, 0x80000002u)},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.got), show(c.want)) << c.what;
}

// Storing random intermediates spread over and beyond the single range, subnormals included.
TEST(Arith, StoreMatchesReference) {
  Operands gen(77);
  int failures = 0;
  for (int n = 0; n < 250000 && failures < 10; ++n) {
    // Exponents run from -200 to 159. Full-length significands overflow from about 96 up and
    // vanish below -181, so the draws reach both ends of the range and go past them.
    const Wide w = wide(gen.pick(2) == 1, static_cast<int>(gen.pick(360)) - 200, gen.significand());
    const std::int64_t want = reference_store({w.negative(), w.exponent(), w.significand()});
    // Remains -1 if the store faults, which is the value reference_store returns for an overflow.
    // Patterns are unsigned 32-bit values, so none can be mistaken for it.
    std::int64_t got = -1;
    try {
      got = bits(Real(w));
    } catch (const fc::Fatal&) {
    }
    if (got != want) {
      ++failures;
      ADD_FAILURE() << "storing " << show(w) << " gave " << got << ", want " << want;
    }
  }
}

// The solver's step, Real = a - b * c, on random singles: one rounding to 32 bits per operation and one
// to single at the store.
TEST(Arith, MultiplySubtractStoreMatchesReference) {
  Operands gen(5);
  int failures = 0;
  for (int n = 0; n < 250000 && failures < 10; ++n) {
    const Real a = gen.single_value();
    // b * c near a, often: the difference then cancels
    const Real b = gen.single_value();
    // Replaced half the time by a / b, stored as a single. If that store overflows, the exception
    // leaves before the assignment and c keeps its random value; if it underflows, c is zero and
    // the product too.
    Real c = gen.single_value();
    try {
      if (gen.pick(2) == 1) c = Wide(a) / Wide(b);
    } catch (const fc::Fatal&) {
    }
    // Follows the roundings of the expression one by one: the product to 32 bits, the difference
    // to 32 bits, then the store. Computing a - b * c exactly and rounding once would give a
    // different answer in some cases.
    const Rounded p = reference_product(b, c);
    const Rounded d = reference_difference(a, wide(p.negative, p.exponent, p.significand));
    const std::int64_t want = reference_store(d);
    std::int64_t got = -1;
    try {
      // The product stays a Wide until the subtraction is done; storing it in a Real first would
      // add a rounding to 24 bits.
      const Real r = a - b * c;
      got = bits(r);
    } catch (const fc::Fatal&) {
    }
    if (got != want) {
      ++failures;
      ADD_FAILURE() << a.to_float() << " - " << b.to_float() << " * " << c.to_float() << " gave " << got
                    << ", want " << want;
    }
  }
}

struct ConversionCase {
  const char* what;
  std::uint32_t single_bits;
  bool negative;
  int exponent;
  std::uint32_t significand;
};

TEST(Arith, UnpackingIsExact) {
  // Subnormals are normalised as well, since the exponent of a Wide has room for it. 0x80000003 is
  // -3 * 2^-149, which becomes 0xC0000000 with exponent -179.
  const ConversionCase cases[] = {
      {"1", 0x3F800000u, false, -31, 0x80000000u},
      {"-1.5", 0xBFC00000u, true, -31, 0xC0000000u},
      {"the largest single", max_single, false, 96, 0xFFFFFF00u},
      {"the smallest normal", 0x00800000u, false, -157, 0x80000000u},
      {"the largest subnormal", 0x007FFFFFu, false, -158, 0xFFFFFE00u},
      {"the smallest subnormal", 0x00000001u, false, -180, 0x80000000u},
      {"a negative subnormal", 0x80000003u, true, -179, 0xC0000000u},
      {"zero", 0u, false, 0, 0u},
  };
  for (const auto& c : cases) {
    const Wide w = from_bits(c.single_bits);
    EXPECT_EQ(w.negative(), c.negative) << c.what;
    EXPECT_EQ(w.exponent(), c.exponent) << c.what;
    EXPECT_EQ(w.significand(), c.significand) << c.what;
    EXPECT_EQ(w.to_long_double(), static_cast<long double>(std::bit_cast<float>(c.single_bits))) << c.what;
    // A single has at most 24 significant bits, so storing an unpacked one has nothing to round
    // and must return the same pattern.
    EXPECT_EQ(bits(Real(w)), c.single_bits) << c.what << ": stored back unchanged";
  }
}

TEST(Arith, FromPartsNormalises) {
  const Wide w = wide(true, 10, 3u);
  EXPECT_TRUE(w.negative());
  EXPECT_EQ(w.exponent(), 10 - 30);
  EXPECT_EQ(w.significand(), 0xC0000000u);
  // Both the sign and the exponent passed in are dropped, leaving one form for zero.
  const Wide z = wide(true, 10, 0u);
  EXPECT_TRUE(z.is_zero());
  EXPECT_FALSE(z.negative());
  EXPECT_EQ(z.exponent(), 0);
}

struct OrderCase {
  const char* what;
  Wide a;
  Wide b;
  std::strong_ordering want;
};

TEST(Arith, ComparisonsAreExact) {
  const Wide zero = Real();
  // Zero has exponent 0, so ordering by exponent alone would put it above small positive values
  // such as 2^-269 and, with the order reversed for negatives, on the wrong side of large negative
  // ones. The entries with zero guard against that.
  const OrderCase cases[] = {
      {"-2 < -1", wide(true, -30, 0x80000000u), wide(true, -31, 0x80000000u), std::strong_ordering::less},
      {"-1 < 0", wide(true, -31, 0x80000000u), zero, std::strong_ordering::less},
      {"0 < the smallest subnormal", zero, from_bits(1u), std::strong_ordering::less},
      {"minus the smallest subnormal < 0", from_bits(0x80000001u), zero, std::strong_ordering::less},
      {"0 > a negative value of large exponent", zero, wide(true, 50, 0x80000000u), std::strong_ordering::greater},
      {"0 < a positive value of very small exponent", zero, wide(false, -300, 0x80000000u),
       std::strong_ordering::less},
      {"1 + 2^-31 > 1: beyond single precision", wide(false, -31, 0x80000001u), 1.0_r,
       std::strong_ordering::greater},
      {"a larger exponent wins over a larger significand", wide(false, -30, 0x80000000u),
       wide(false, -31, 0xFFFFFFFFu), std::strong_ordering::greater},
      {"among negatives the larger magnitude is smaller", wide(true, -30, 0x80000000u),
       wide(true, -31, 0xFFFFFFFFu), std::strong_ordering::less},
      {"equal values", 0.5_r, wide(false, -32, 0x80000000u), std::strong_ordering::equal},
      {"zero equals zero", zero, wide(true, 5, 0u), std::strong_ordering::equal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a <=> c.b, c.want) << c.what;
    // 0 <=> want turns less into greater and the reverse, and leaves equal alone, so each entry
    // also checks the swapped operands.
    EXPECT_EQ(c.b <=> c.a, 0 <=> c.want) << c.what << ", reversed";
    EXPECT_EQ(c.a == c.b, c.want == std::strong_ordering::equal) << c.what;
  }
}

struct FaultCase {
  const char* what;
  std::function<void()> run;
  const char* message;
};

TEST(Arith, FaultsEndTheProgramAsArithmeticErrors) {
  const Real zero;
  // Overflow shows only when a result is stored, so those entries assign to a Real: the largest
  // single times 2 is still a valid Wide. In the sum, 0x73800000 is 2^104, one unit in the last
  // place of the largest single, which makes the total exactly 2^128. Division by zero faults at
  // the operator itself, without any store.
  const FaultCase cases[] = {
      {"division by zero", [&] { Real r = 1.0_r / zero; (void)r; }, "arithmetic fault: division by zero"},
      {"0/0", [&] { Real r = zero / zero; (void)r; }, "arithmetic fault: division by zero"},
      {"an intermediate divided by zero", [&] { Wide w = wide(false, -40, 0x80000000u) / Wide(zero); (void)w; },
       "arithmetic fault: division by zero"},
      {"overflow on store", [&] { Real r = from_bits(max_single) * 2.0_r; (void)r; },
       "arithmetic fault: overflow of the single-precision range"},
      {"overflow of a sum on store", [&] { Real r = from_bits(max_single) + from_bits(0x73800000u); (void)r; },
       "arithmetic fault: overflow of the single-precision range"},
      {"an infinity handed in", [] { Real::from_float(std::numeric_limits<float>::infinity()); },
       "arithmetic fault: overflow of the single-precision range"},
      {"a NaN handed in", [] { Real::from_float(std::numeric_limits<float>::quiet_NaN()); },
       "arithmetic fault: a value that is not a number"},
      {"sqrt of a negative number", [] { fc::sqrt(-1.0_r); }, "arithmetic fault: square root of a negative number"},
      {"sqrt of a negative subnormal", [] { fc::sqrt(from_bits(0x80000001u)); },
       "arithmetic fault: square root of a negative number"},
      {"ln of zero", [&] { fc::ln(zero); }, "arithmetic fault: logarithm of zero or of a negative number"},
      {"ln of a negative number", [] { fc::ln(-2.0_r); },
       "arithmetic fault: logarithm of zero or of a negative number"},
      {"exp of 88.38", [] { fc::exp(88.38_r); }, "arithmetic fault: exponential of an argument above 88.37"},
      {"exp of the single just above 88.37",
       [] { fc::exp(single(std::nextafter(88.37f, 100.0f))); },
       "arithmetic fault: exponential of an argument above 88.37"},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no fault";
    } catch (const fc::Fatal& f) {
      // Both the kind and the exact text are part of what is tested, so rewording a message in the
      // library means changing this table.
      EXPECT_EQ(f.kind(), fc::FatalKind::arithmetic) << c.what;
      EXPECT_STREQ(f.what(), c.message) << c.what;
    }
  }
}

TEST(Arith, ExponentialAtTheEndsOfItsRange) {
  // 88.37 itself is allowed: e^88.37000274658203125 = 11789218.2998 * 2^104.
  EXPECT_EQ(bits(fc::exp(88.37_r)), 0x7F33E3A2u);
  // Below -87.68 the result is a plain zero and not a fault, unlike arguments above 88.37.
  EXPECT_EQ(bits(fc::exp(-87.69_r)), 0u) << "below -87.68";
  EXPECT_EQ(bits(fc::exp(single(std::nextafter(-87.68f, -100.0f)))), 0u) << "the single just below -87.68";
  // e^-87.68000030517578125 = 5950165.536 * 2^-149: subnormal, no fault.
  EXPECT_EQ(bits(fc::exp(-87.68_r)), 0x005ACAD6u);
  // The first single above the limit must give more than the limit itself does, yet still less
  // than 2^-126, pattern 0x00800000. No exact value is demanded here.
  const Real above = fc::exp(single(std::nextafter(-87.68f, 0.0f)));
  EXPECT_GT(bits(above), 0x005ACAD6u);
  EXPECT_LT(bits(above), 0x00800000u);
}

struct PointCase {
  const char* what;
  Real got;
  std::uint32_t want_bits;
};

TEST(Arith, IntrinsicsAtExactlyKnownPoints) {
  // The root of 2^-149 is taken as that of 2 * 2^-150, so its mantissa equals that of sqrt(2) and
  // only the exponent differs. real(-2^31) is included because its magnitude does not fit in a
  // signed 32-bit integer. max is tried with the largest argument in each of the three places.
  const PointCase cases[] = {
      {"sqrt(4) = 2", fc::sqrt(4.0_r), 0x40000000u},
      {"sqrt(0.25) = 0.5", fc::sqrt(0.25_r), 0x3F000000u},
      {"sqrt(0) = 0", fc::sqrt(0.0_r), 0u},
      {"sqrt(2) = 1.41421353816986083984375, the nearest single", fc::sqrt(2.0_r), 0x3FB504F3u},
      {"sqrt(2^-149) = sqrt(2) * 2^-75", fc::sqrt(from_bits(1u)), 0x1A3504F3u},
      {"sqrt of the largest single: 2^64 - 2^39 - ... rounds to 32 bits onto the tie 2^64 - 2^39, then up",
       fc::sqrt(from_bits(max_single)), 0x5F800000u},
      {"exp(0) = 1", fc::exp(0.0_r), 0x3F800000u},
      {"exp(1) = e, 2.71828174591064453125", fc::exp(1.0_r), 0x402DF854u},
      {"ln(1) = 0", fc::ln(1.0_r), 0u},
      {"ln(2) = 0.693147182464599609375", fc::ln(2.0_r), 0x3F317218u},
      {"ln(0.5) = -ln(2)", fc::ln(0.5_r), 0xBF317218u},
      {"abs(-2) = 2", fc::abs(-2.0_r), 0x40000000u},
      {"abs(2) = 2", fc::abs(2.0_r), 0x40000000u},
      {"abs(0) = 0", fc::abs(0.0_r), 0u},
      {"min(1, 2) = 1", fc::min(1.0_r, 2.0_r), 0x3F800000u},
      {"min(2, -1) = -1", fc::min(2.0_r, -1.0_r), 0xBF800000u},
      {"max(-1, -2) = -1", fc::max(-1.0_r, -2.0_r), 0xBF800000u},
      {"max(1, 3, 2) = 3", fc::max(1.0_r, 3.0_r, 2.0_r), 0x40400000u},
      {"max(3, 1, 2) = 3", fc::max(3.0_r, 1.0_r, 2.0_r), 0x40400000u},
      {"max(1, 2, 3) = 3", fc::max(1.0_r, 2.0_r, 3.0_r), 0x40400000u},
      {"real(0) = 0", fc::real(0), 0u},
      {"real(7) = 7", fc::real(7), 0x40E00000u},
      {"real(2^24 + 1): a tie goes away from zero", fc::real(16777217), 0x4B800001u},
      {"real(-(2^24 + 1))", fc::real(-16777217), 0xCB800001u},
      {"real(2^25 + 3) rounds to the nearer 2^25 + 4", fc::real(33554435), 0x4C000001u},
      {"real(2^31 - 1) = 2^31", fc::real(2147483647), 0x4F000000u},
      {"real(-2^31) exactly", fc::real(std::numeric_limits<std::int32_t>::min()), 0xCF000000u},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(c.got), c.want_bits) << c.what;
}

// sqrt on random singles: the exact root rounded to 32 bits, then to single.  The reference finds the
// 32-bit root from a long double estimate, corrected by exact integer comparisons.
TEST(Arith, SquareRootMatchesReference) {
  Operands gen(99);
  int failures = 0;
  for (int n = 0; n < 200000 && failures < 10; ++n) {
    const Real a = fc::abs(gen.single_value());
    const Wide w = a;
    // a = m * 2^(2h) with the integer m in [2^62, 2^64), so that its root lies in [2^31, 2^32)
    const int pad = (w.exponent() & 1) != 0 ? 31 : 32;
    // An odd exponent takes the pad 31 and an even one 32, so that the exponent minus the pad is
    // even and halves exactly. For a = 2 the exponent is -30, the pad 32, m = 2^63 and h = -31.
    const u128 m = static_cast<u128>(w.significand()) << pad;
    const int h = (w.exponent() - pad) / 2;
    // Only an estimate, which may be off either way; the two loops then move it to the integer
    // part of the root. For m = 2^63 that is 3037000499. The rest exceeds it, so it rounds up to
    // 3037000500, or 0xB504F334, which is stored as 0x3FB504F3.
    std::uint64_t t = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(m)));
    while (static_cast<u128>(t) * t > m) --t;
    while (static_cast<u128>(t + 1) * (t + 1) <= m) ++t;
    // round up when sqrt(m) >= t + 1/2, that is m >= t^2 + t + 1/4
    if (m - static_cast<u128>(t) * t > t) ++t;
    Rounded root{false, h, 0};
    if (t == std::uint64_t{1} << 32) {
      root.significand = 0x80000000u;
      ++root.exponent;
    } else {
      root.significand = static_cast<std::uint32_t>(t);
    }
    const std::int64_t want = reference_store(root);
    const std::int64_t got = bits(fc::sqrt(a));
    if (got != want) {
      ++failures;
      ADD_FAILURE() << "sqrt(" << a.to_float() << ") gave " << got << ", want " << want;
    }
  }
}

struct SignlessCase {
  const char* what;
  std::function<Real()> compute;
};

TEST(Arith, ZeroCarriesNoSign) {
  const Real a = 3.5_r;
  const Real zero;
  // The expressions are kept as functions and evaluated in the loop. The results are checked by
  // pattern, since -0.0 and +0.0 compare equal as floats.
  const SignlessCase cases[] = {
      {"0.0 * -1.0", [] { return Real(0.0_r * -1.0_r); }},
      {"-1.0 * 0.0", [] { return Real(-1.0_r * 0.0_r); }},
      {"-(a - a)", [&] { return Real(-(a - a)); }},
      {"-a + a", [&] { return Real(-a + a); }},
      {"-0.0", [&] { return Real(-zero); }},
      {"0.0 / -5.0", [&] { return Real(zero / -5.0_r); }},
      {"-0.0 handed in", [] { return Real::from_float(-0.0f); }},
      {"a negative product too small for a single", [] { return Real(-from_bits(1u) * 0.25_r); }},
      {"abs(-0.0)", [&] { return fc::abs(-zero); }},
      {"sqrt(-0.0)", [&] { return fc::sqrt(-zero); }},
      {"exp of a very negative argument", [] { return fc::exp(-100.0_r); }},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(c.compute()), 0u) << c.what;
}

// The single nearest to a double, halves away from zero, at the ties that decide it: halfway between two
// singles, just beside such a point (bits that the double carries far below the single's last place),
// the subnormal range and the top of the range.
TEST(Arith, NearestSingleToADouble) {
  const struct {
    const char* what;
    double d;
    std::uint32_t want;
  } cases[] = {
      {"1", 1.0, 0x3F800000u},
      {"0.1", 0.1, 0x3DCCCCCDu},
      {"halfway above 1", 1.0 + 0x1p-24, 0x3F800001u},
      {"just short of halfway above 1", 1.0 + 0x1p-24 - 0x1p-52, 0x3F800000u},
      {"just beyond halfway above 1", 1.0 + 0x1p-24 + 0x1p-52, 0x3F800001u},
      {"halfway below -1", -(1.0 + 0x1p-24), 0xBF800001u},
      {"halfway between 1 + 2^-23 and 1 + 2^-22", 1.0 + 3 * 0x1p-24, 0x3F800002u},
      {"the largest single", 0x1.fffffep127, 0x7F7FFFFFu},
      {"just short of the tie above the largest single", 0x1.fffffefffffffp127, 0x7F7FFFFFu},
      {"the smallest subnormal", 0x1p-149, 0x00000001u},
      {"half the smallest subnormal", 0x1p-150, 0x00000001u},
      {"just short of half the smallest subnormal", 0x1.fffffffffffffp-151, 0x00000000u},
      {"halfway between two subnormals", 3 * 0x1p-150, 0x00000002u},
      {"halfway between the largest subnormal and 2^-126", 0x1p-126 - 0x1p-150, 0x00800000u},
      {"far below the subnormals", 0x1p-400, 0x00000000u},
      {"-0.0", -0.0, 0x00000000u},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(Real::nearest(c.d)), c.want) << c.what;
  // The first value is the exact tie between the largest single and 2^128; rounding away from zero
  // takes it out of range.
  for (double beyond : {0x1.ffffffp127, -1e39, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(Real::nearest(beyond), fc::Fatal) << beyond;
  }
}

struct LiteralCase {
  const char* what;
  Real literal;
  std::uint32_t want_bits;
};

TEST(Arith, Literals) {
  // Half the smallest subnormal is 2^-150, about 7.006e-46, which is why 7.1e-46 and 7.0e-46 fall
  // on different sides. A literal too small for a single becomes zero without a fault.
  const LiteralCase cases[] = {
      {"2.0", 2.0_r, 0x40000000u},
      {"0.5", 0.5_r, 0x3F000000u},
      {"0.0", 0.0_r, 0u},
      {"an integer literal", 7_r, 0x40E00000u},
      {"digit separators", 1'000.5_r, 0x447A2000u},
      {"0.1 = 0.100000001490116119384765625", 0.1_r, 0x3DCCCCCDu},
      {"0.5773503", 0.5773503_r, 0x3F13CD3Bu},
      {"1.0e35", 1.0e35_r, 0x799A130Cu},
      {"3.4028235e38 is the largest single", 3.4028235e38_r, max_single},
      {"1.17549435e-38 is the smallest normal", 1.17549435e-38_r, 0x00800000u},
      {"1.4e-45 is the smallest subnormal", 1.4e-45_r, 1u},
      {"7.1e-46 is above half the smallest subnormal", 7.1e-46_r, 1u},
      {"7.0e-46 is below it", 7.0e-46_r, 0u},
      {"1e-50 is zero", 1e-50_r, 0u},
      {"16777217 lies halfway: away from zero", 16777217.0_r, 0x4B800001u},
      {"many digits", 3.14159265358979323846264338_r, 0x40490FDBu},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(c.literal), c.want_bits) << c.what;
}

// The conversion behind literals against a correctly rounded one (fast_float, where the standard
// library may have no from_chars for reals) on random decimal texts.  That one rounds halves to even; a
// difference is allowed only at an exact tie, which this conversion rounds away.
TEST(Arith, LiteralConversionMatchesFromChars) {
  std::mt19937_64 rng(31);
  int failures = 0;
  for (int n = 0; n < 100000 && failures < 10; ++n) {
    std::string digits = std::to_string(rng() % 1000000000000u);
    // Cuts the number to a random length, so that texts with few digits are as usual as long ones.
    digits.resize(1 + rng() % digits.size());
    // The point may land before the first digit or after the last, so forms such as ".5" and "5."
    // are tried too.
    const std::size_t point = rng() % (digits.size() + 1);
    std::string text = digits.substr(0, point) + "." + digits.substr(point);
    if (text == ".") text = "0.";
    const int e = static_cast<int>(rng() % 80) - 42;
    if (rng() % 4 != 0) text += (rng() % 2 != 0 ? "e" : "E") + std::to_string(e);
    float f = 0.0f;
    const auto [end, ec] = fast_float::from_chars(text.data(), text.data() + text.size(), f);
    ASSERT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    // A zero from digits that are not all 0 means that the value was too small for a single; texts
    // of zeros alone stay in the test.
    const bool underflow = f == 0.0f && digits.find_first_not_of('0') != std::string::npos;
    if (std::isinf(f) || underflow) continue;  // out of range: tested by hand
    std::uint32_t got = 0;
    try {
      got = bits(fc::detail::decimal_to_single(text));
    } catch (const fc::Fatal&) {
      ADD_FAILURE() << text << " faulted";
      ++failures;
      continue;
    }
    const std::uint32_t want = std::bit_cast<std::uint32_t>(f);
    if (got == want) continue;
    // Reached only when the two conversions differ, so the text is read again as a double to see
    // whether it lies on a tie.
    double d = 0.0;
    fast_float::from_chars(text.data(), text.data() + text.size(), d);
    // The midpoint of the expected single and the next one up. It needs only one bit more than a
    // single, so the double holds it exactly.
    const double halfway = (static_cast<double>(std::bit_cast<float>(want)) +
                            static_cast<double>(std::nextafter(f, 2.0f * f + 1.0f))) / 2.0;
    // At a tie the reference takes the neighbour with the even pattern, so the two differ only
    // where that is the lower one, and then by one unit. For 16777217 it gives 0x4B800000 and this
    // conversion 0x4B800001. The values are not negative, so the next larger single is the next
    // pattern.
    if (got == want + 1 && d == halfway) continue;
    ++failures;
    ADD_FAILURE() << text << " gave 0x" << std::hex << got << ", correctly rounded 0x" << want;
  }
}

struct BadLiteralCase {
  const char* text;
  const char* what;
};

TEST(Arith, MalformedLiteralTextIsRefused) {
  const BadLiteralCase cases[] = {
      {"", "empty"},
      {".", "no digits"},
      {"1.0.0", "two points"},
      {"0x1p3", "hexadecimal"},
      {"1e", "exponent without digits"},
      {"1e+", "signed exponent without digits"},
      {"1.5f", "a suffix"},
      {"1e5x", "text after the exponent"},
      {"1.00000000000000000000000000000000000000001", "more than 40 significant digits"},
  };
  for (const auto& c : cases) {
    // Text that is not a valid literal raises std::invalid_argument, while a well-formed number
    // beyond the range raises fc::Fatal, as the two checks after the loop show.
    EXPECT_THROW(fc::detail::decimal_to_single(c.text), std::invalid_argument) << c.what;
  }
  EXPECT_THROW(fc::detail::decimal_to_single("3.4028236e38"), fc::Fatal) << "above the tie with 2^128";
  EXPECT_THROW(fc::detail::decimal_to_single("1e39"), fc::Fatal);
  EXPECT_EQ(bits(fc::detail::decimal_to_single("1.000000000000000000000000000000000000000000")), 0x3F800000u)
      << "trailing zeros are not significant";
  // The exponent moves the single nonzero digit back to the units place, so the value is exactly 1
  // however many zeros precede it.
  EXPECT_EQ(bits(fc::detail::decimal_to_single("0.000000000000000000000000000000000000000000000000001e51")),
            0x3F800000u)
      << "leading zeros are not significant";
}

}  // namespace
