// The format writer's decimal form of a real against the exact decimal expansion (the 9 leading digits of
// to_chars with 111 digits after the point), rounded here independently of the writer: E16.8 shows all 8
// digits of the form and its exponent.  Millions of random singles over every binade, and the places where
// the number of digits changes: the singles nearest every power of ten, the powers of two, short
// significands at many scales, the subnormals and the largest single.  The writer's digits by integer
// arithmetic against the definition it stands for, the library's exact conversion, and both against
// expansions worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decimal.h"
#include "edit.h"
#include "format.h"

namespace {

struct Records : fc::RecordSink {
  void record(std::string_view rec) override { last = std::string(rec); }
  std::string last;
};

std::string written(const fc::Format& format, float v) {
  Records sink;
  fc::WriteStatement st(format, sink);
  st.put(v);
  st.finish();
  return sink.last;
}

// E16.8 of v from the library's exact expansion: the digits rounded to 8, halves away from zero.
std::string expected(float v) {
  if (v == 0.0f) return "  0.00000000E+00";
  char text[160];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, std::fabs(static_cast<double>(v)), std::chars_format::scientific, 111);
  std::string digits = std::string(1, text[0]) + std::string(text + 2, text + 9);  // 8 digits
  int exponent = std::atoi(std::find(text, r.ptr, 'e') + 1) + 1;
  if (text[9] >= '5') {
    int i = 7;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      digits = "10000000";
      ++exponent;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  char out[32];
  std::snprintf(out, sizeof out, "%s0.%sE%c%02d", std::signbit(v) ? "-" : "", digits.c_str(), exponent < 0 ? '-' : '+',
                std::abs(exponent));
  std::string s = out;
  return std::string(16 - s.size(), ' ') + s;
}

TEST(FormatDigits, DecimalFormIsTheExactExpansion) {
  const fc::Format format("(e16.8)");
  int failures = 0;
  auto check = [&](float v) {
    const std::string got = written(format, v);
    const std::string want = expected(v);
    if (got != want && ++failures <= 10) ADD_FAILURE() << std::hexfloat << v << ": [" << got << "], want [" << want << "]";
  };
  std::mt19937 rng(8);
  for (int n = 0; n < 3000000; ++n) {
    const std::uint32_t b = static_cast<std::uint32_t>(rng());
    if (((b >> 23) & 0xFFu) != 0xFFu) check(std::bit_cast<float>(b));
  }
  for (int p = -46; p <= 39; ++p) {
    const float nearest = static_cast<float>(std::pow(10.0, p));
    float v = nearest;
    for (int k = 0; k < 40 && v > 0.0f; ++k) v = std::nextafter(v, 0.0f);
    for (int k = 0; k < 80 && std::isfinite(v); ++k, v = std::nextafter(v, INFINITY)) {
      check(v);
      check(-v);
    }
  }
  for (int p = -149; p <= 127; ++p) check(std::ldexp(1.0f, p));
  // Short significands over a wide range of scales: expansions of at most 17 digits, which the writer
  // takes from a 17-digit conversion, and longer ones whose 17 digits end in zeros.
  for (int m = 1; m < 8192; m += 2) {
    for (int e = -60; e <= 80; ++e) check(std::ldexp(static_cast<float>(m), e));
  }
  for (std::uint32_t b = 1; b < 0x00800000u; b += 97) check(std::bit_cast<float>(b));
  // The only positive singles whose expansion rounded to 17 digits carries into the 9th (a search over
  // all of them): 1.12865761999999997...e-36 and 7.50486562999999999...e-31.
  for (std::uint32_t b : {0x03c007f9u, 0x0d738bfcu}) {
    check(std::bit_cast<float>(b));
    check(-std::bit_cast<float>(b));
  }
  check(std::numeric_limits<float>::max());
  check(-std::numeric_limits<float>::max());
  check(0.0f);
  EXPECT_EQ(failures, 0);
}

// Expansions known by hand: 0.1f is 0.100000001490116119384765625, the smallest subnormal 2^-149 is
// 1.40129846432...e-45, the largest single 340282346638528859811704183484516925440, and 2^24, 10^10 and
// 2^-1 are short; 8388607.5 = 2^23 - 1/2 is the largest with a fraction; 1.17549435e-38 is the smallest
// normal.
TEST(FormatDigits, LeadingDigitsOfKnownExpansions) {
  struct Case {
    float v;
    fc::LeadingDigits want;
  };
  const Case cases[] = {
      {0.1f, {100000001, 0}},
      {std::bit_cast<float>(0x00000001u), {140129846, -44}},
      {std::numeric_limits<float>::max(), {340282346, 39}},
      {16777216.0f, {167772160, 8}},
      {1e10f, {100000000, 11}},
      {0.5f, {500000000, 0}},
      {1.0f, {100000000, 1}},
      {8388607.5f, {838860750, 7}},
      {std::numeric_limits<float>::min(), {117549435, -37}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fc::leading_digits(c.v), c.want) << std::hexfloat << c.v;
    EXPECT_EQ(fc::exact_leading_digits(c.v), c.want) << std::hexfloat << c.v;
  }
}

// The integer form against the library's conversion: the first and last singles of every binade and
// their neighbours, the neighbours of every power of ten, the places where the integer form gives way to
// the definition (the shift's 128-bit product at 10^31, the 64-bit integers from 2^23 on), and millions
// of random singles.
TEST(FormatDigits, LeadingDigitsAgreeWithTheDefinition) {
  int failures = 0;
  auto check = [&](float v) {
    if (!(v > 0.0f) || !std::isfinite(v)) return;
    const fc::LeadingDigits got = fc::leading_digits(v);
    const fc::LeadingDigits want = fc::exact_leading_digits(v);
    if (!(got == want) && ++failures <= 10) {
      ADD_FAILURE() << std::hexfloat << v << ": " << got.digits << "e" << got.exponent << ", want " << want.digits
                    << "e" << want.exponent;
    }
  };
  auto around = [&](float v, int n) {
    for (int k = 0; k < n && v > 0.0f; ++k) v = std::nextafter(v, 0.0f);
    for (int k = 0; k < 2 * n && std::isfinite(v); ++k, v = std::nextafter(v, INFINITY)) check(v);
  };
  for (std::uint32_t biased = 1; biased < 0xFFu; ++biased) {
    around(std::bit_cast<float>(biased << 23), 64);
    around(std::bit_cast<float>((biased << 23) | 0x7FFFFFu), 64);
  }
  for (int p = -45; p <= 38; ++p) around(static_cast<float>(std::pow(10.0, p)), 200);
  around(1e-22f, 5000);
  around(std::ldexp(1.0f, 64), 5000);
  around(std::ldexp(1.0f, 23), 5000);
  std::mt19937 rng(29);
  for (int n = 0; n < 4000000; ++n) check(std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0x7FFFFFFFu));
  EXPECT_EQ(failures, 0);
}

}  // namespace

namespace {

// Fw.d with scale factor k from the writer's integer form and from the definition, compared on the
// same decimal form; false, with the two texts, where they differ.
bool same_fixed(float v, std::int32_t w, std::int32_t d, std::int32_t k, std::string& got, std::string& want) {
  const fc::edit::Decimal f = fc::edit::decimal_form(v);
  got.assign(static_cast<std::size_t>(w), '?');
  want.assign(static_cast<std::size_t>(w), '?');
  fc::edit::edit_fixed(got.data(), w, d, k, f);
  fc::edit::exact_edit_fixed(want.data(), w, d, k, f);
  return got == want;
}

}  // namespace

// The integer form of Fw.d against the definition: every width up to 20 with every d up to 9 and the
// scale factors -3 to 3 on random singles of every binade; on the values where rounding to d places
// turns (n + 1/2) 10^-d and its neighbours, and where a carry adds an integer digit (9.99...); on -0 and
// values that round to zero with a sign; and where the integer form gives way to the definition (more
// than 18 digits kept, d beyond 18).
TEST(FormatDigits, FixedEditingAgreesWithTheDefinition) {
  int failures = 0;
  std::string got;
  std::string want;
  auto check = [&](float v, std::int32_t w, std::int32_t d, std::int32_t k) {
    if (!same_fixed(v, w, d, k, got, want) && ++failures <= 10) {
      ADD_FAILURE() << std::hexfloat << v << " F" << w << "." << d << " " << k << "P: [" << got << "], want [" << want
                    << "]";
    }
  };
  auto every_descriptor = [&](float v) {
    for (std::int32_t d = 0; d <= 9; ++d) {
      for (std::int32_t w = d + 1; w <= 20; w += 3) {
        for (std::int32_t k = -3; k <= 3; ++k) check(v, w, d, k);
      }
    }
  };
  std::mt19937 rng(41);
  for (int n = 0; n < 30000; ++n) {
    const std::uint32_t b = static_cast<std::uint32_t>(rng());
    if (((b >> 23) & 0xFFu) != 0xFFu) every_descriptor(std::bit_cast<float>(b));
  }
  // Halfway points of d places and their neighbours, with integer parts of 0 to 6 digits.
  for (std::int32_t d = 0; d <= 7; ++d) {
    for (int n = 0; n < 400; ++n) {
      // (n + 1/2) 10^-d for n of up to 7 digits: the nearest single and its neighbours.
      const double n_places = std::floor(std::pow(10.0, static_cast<double>(rng() % 8)) * (rng() % 1000) / 1000.0);
      float v = static_cast<float>((n_places + 0.5) / std::pow(10.0, d));
      for (int s = 0; s < 4; ++s) v = std::nextafter(v, 0.0f);
      for (int s = 0; s < 8; ++s, v = std::nextafter(v, INFINITY)) {
        for (std::int32_t w : {d + 1, d + 3, d + 9, 20}) {
          check(v, w, d, 0);
          check(-v, w, d, 0);
        }
      }
    }
  }
  for (float v : {0.0f, -0.0f, 9.9999995f, 99.999995f, 0.99999995f, 0.0000004f, -0.0000004f, 0.5f, -0.5f, 1.5f,
                  2.5f, 1e-30f, -1e-30f, 1e10f, 3.4e38f, -3.4e38f, 16777216.0f}) {
    every_descriptor(v);
  }
  // Kept digits beyond 18 and d beyond 18: the definition's own text.
  for (float v : {1e20f, 123456789.0f, 0.125f, -7.5f}) {
    for (std::int32_t d : {12, 17, 18, 19, 25, 40}) check(v, 60, d, 0);
  }
  EXPECT_EQ(failures, 0);
}

// Iw against the standard library's conversion, right-justified, and asterisks where it does not fit.
TEST(FormatDigits, IntegerEditingAgreesWithTheLibrary) {
  int failures = 0;
  auto check = [&](std::int32_t v, std::int32_t w) {
    const fc::Format format("(i" + std::to_string(w) + ")");
    Records sink;
    fc::WriteStatement st(format, sink);
    st.put(v);
    st.finish();
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    const auto n = static_cast<std::size_t>(r.ptr - digits);
    const auto width = static_cast<std::size_t>(w);
    const std::string want =
        n > width ? std::string(width, '*') : std::string(width - n, ' ') + std::string(digits, r.ptr);
    if (sink.last != want && ++failures <= 10) ADD_FAILURE() << v << " I" << w << ": [" << sink.last << "], want [" << want << "]";
  };
  std::vector<std::int32_t> values = {0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::min() + 1};
  for (std::int64_t p = 1; p <= 1'000'000'000; p *= 10) {
    for (std::int64_t v : {p - 1, p, p + 1}) {
      values.push_back(static_cast<std::int32_t>(v));
      values.push_back(static_cast<std::int32_t>(-v));
    }
  }
  std::mt19937 rng(43);
  for (int n = 0; n < 2000; ++n) {
    const auto v = static_cast<std::int32_t>(rng());
    values.push_back(v);
    values.push_back(v >> (rng() % 31));
  }
  for (std::int32_t v : values) {
    for (std::int32_t w = 1; w <= 13; ++w) check(v, w);
  }
  EXPECT_EQ(failures, 0);
}
