// The format writer's editing of one real by Fw.d, in its two forms: edit_fixed, which the writer uses,
// scales the decimal form to d places in one integer and writes that integer's digits; exact_edit_fixed
// is the definition, the form rounded to the digits shown and each position taken from its digit text.
// tests/equivalence/format_digits_test holds them to the same text.
#pragma once

#include <cstdint>

namespace fc::edit {

// The decimal form of a real: at most 8 significant digits, value = ±0.d1 d2 ... d8 × 10^exponent.
struct Decimal {
  std::uint32_t digits = 0;  // d1 d2 ... d8 as one integer, from 10^7 unless the value is zero
  std::int32_t exponent = 0;
  bool negative = false;
  bool zero = true;
};

// The exact decimal expansion of a finite value, rounded to 8 significant digits, halves away from zero.
Decimal decimal_form(float v);

// Fw.d of the form times 10^k into the w positions from out.
void edit_fixed(char* out, std::int32_t w, std::int32_t d, std::int32_t k, Decimal f);
void exact_edit_fixed(char* out, std::int32_t w, std::int32_t d, std::int32_t k, Decimal f);

}  // namespace fc::edit
