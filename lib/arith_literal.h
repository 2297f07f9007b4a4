// The decimal constants behind the literals of the suite's arithmetic (2.0_r, 1.0e35_r, 0.5773503_r, in
// arith.h): the leading 32 bits of a decimal value, from which the literal is the nearest single (halves
// away from zero), converted when the program is compiled.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <string_view>

#include "arith_exact.h"

namespace fc::detail {

// An internal fault (std::invalid_argument) naming the text; reached at compile time it makes a bad
// literal an error.
[[noreturn]] void bad_literal(std::string_view text, const char* what);

// An unsigned integer of fixed width, enough for the exact ratio behind any accepted literal.
class LiteralInteger {
 public:
  constexpr explicit LiteralInteger(std::uint32_t v) { w_[0] = v; }

  constexpr void multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (auto& limb : w_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }

  constexpr void shift_left(int n) {
    const int words = n / 32;
    const int bits = n % 32;
    for (int i = limbs - 1; i >= 0; --i) {
      const int from = i - words;
      const std::uint64_t hi = from >= 0 ? w_[from] : 0u;
      const std::uint64_t lo = from >= 1 ? w_[from - 1] : 0u;
      w_[i] = static_cast<std::uint32_t>(((hi << 32 | lo) << bits) >> 32);
    }
  }

  constexpr void subtract(const LiteralInteger& o) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < limbs; ++i) {
      const std::uint64_t t = std::uint64_t{w_[i]} - o.w_[i] - borrow;
      w_[i] = static_cast<std::uint32_t>(t);
      borrow = (t >> 32) & 1u;
    }
  }

  constexpr int bit_length() const {
    for (int i = limbs - 1; i >= 0; --i)
      if (w_[i] != 0) return 32 * i + static_cast<int>(std::bit_width(w_[i]));
    return 0;
  }

  friend constexpr std::strong_ordering operator<=>(const LiteralInteger& a, const LiteralInteger& b) {
    for (int i = limbs - 1; i >= 0; --i)
      if (a.w_[i] != b.w_[i]) return a.w_[i] <=> b.w_[i];
    return std::strong_ordering::equal;
  }

 private:
  // 384 bits: a literal of up to 40 significant digits in the single range needs at most 320.
  static constexpr int limbs = 12;
  std::array<std::uint32_t, limbs> w_{};
};

// A decimal constant (digits with an optional point, an optional exponent: e or E, an optional sign,
// digits; digit separators allowed) as its leading 32 bits, truncated, in the significand of the parts
// (not normalised; zero for zero and for values below half the smallest subnormal).  Halves going away
// from zero, the bits below the rounding bit cannot change a rounding, so the truncated value rounds as
// the exact one does.
constexpr Parts decimal_parts(std::string_view text) {
  constexpr int max_digits = 40;
  LiteralInteger digits(0);
  int significant = 0;     // digits taken into `digits`, from the first nonzero one
  int pending_zeros = 0;   // zeros after the last nonzero digit, taken in only if a nonzero digit follows
  int exponent = 0;        // value = digits * 10^exponent
  bool point = false;
  bool any_digit = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') continue;
    if (c == '.') {
      if (point) bad_literal(text, "a second decimal point");
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    any_digit = true;
    if (point) --exponent;
    if (c == '0') {
      if (significant > 0) ++pending_zeros;
      continue;
    }
    for (int z = 0; z < pending_zeros; ++z) digits.multiply_add(10, 0);
    digits.multiply_add(10, static_cast<std::uint32_t>(c - '0'));
    significant += pending_zeros + 1;
    pending_zeros = 0;
    if (significant > max_digits) bad_literal(text, "more significant digits than a single can use");
  }
  exponent += pending_zeros;
  if (!any_digit) bad_literal(text, "no digits");
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') bad_literal(text, "a character that belongs to no decimal constant");
    ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
    if (i == text.size()) bad_literal(text, "an exponent without digits");
    int e = 0;
    for (; i < text.size(); ++i) {
      if (text[i] == '\'') continue;
      if (text[i] < '0' || text[i] > '9') bad_literal(text, "a character that belongs to no decimal constant");
      if (e < 10000) e = e * 10 + (text[i] - '0');
    }
    exponent += minus ? -e : e;
  }
  if (significant == 0) return {};
  // The value lies in [10^(order-1), 10^order).
  const int order = exponent + significant;
  if (order > 39) {
    arithmetic_fault(Cause::overflow);
    return {};
  }
  if (order < -45) return {};  // below 10^-46, less than half the smallest subnormal

  // The ratio numerator / denominator is the value; scaled by 2^shift its integer part has 32 or 33 bits.
  LiteralInteger numerator = digits;
  LiteralInteger denominator(1);
  for (int k = 0; k < (exponent > 0 ? exponent : -exponent); ++k)
    (exponent > 0 ? numerator : denominator).multiply_add(10, 0);
  int shift = 32 - (numerator.bit_length() - denominator.bit_length());
  if (shift >= 0)
    numerator.shift_left(shift);
  else
    denominator.shift_left(-shift);
  std::uint64_t quotient = 0;
  for (int k = 32; k >= 0; --k) {
    LiteralInteger part = denominator;
    part.shift_left(k);
    if (numerator >= part) {
      numerator.subtract(part);
      quotient |= std::uint64_t{1} << k;
    }
  }
  if (quotient >> 32 != 0) {
    quotient >>= 1;
    --shift;
  }
  return Parts{false, -shift, static_cast<std::uint32_t>(quotient)};
}

}  // namespace fc::detail
