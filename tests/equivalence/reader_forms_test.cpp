// The reader converts a real from its own text where the conversion reads that whole from a digit or a
// minus sign and a digit ([-]digits[.digits][e[±]digits], e or E), and otherwise from its syntax checked
// and, where it needs that, a rewritten copy (a plus sign, no digit before the point, a point without
// digits after it, the letters d and D, a signed exponent without a letter).  Every spelling of one number must read as the same single and the
// same double, and a value's characters must read the same whether the chunk holds all of them or the
// input arrives a byte at a time.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <fast_float/fast_float.h>

#include "reader.h"

namespace {

// Yields the input one byte per read, so that no value is ever whole in the chunk.
class ByteSource : public fc::ByteSource {
 public:
  explicit ByteSource(std::string_view text) : text_(text) {}
  std::size_t read(char* buf, std::size_t n) override {
    if (pos_ == text_.size() || n == 0) return 0;
    buf[0] = text_[pos_++];
    return 1;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

template <class T>
std::vector<T> read_all(fc::ByteSource& source) {
  fc::FreeReader reader(source, "input");
  std::vector<T> values;
  for (;;) {
    reader.begin();
    T v{};
    const fc::ItemResult r = reader.item(v);
    reader.end();
    if (r == fc::ItemResult::ended) return values;
    values.push_back(v);
  }
}

// Text made of the given pieces.
std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string s;
  for (std::string_view p : pieces) s += p;
  return s;
}

// The spellings of the number whole.fraction times 10^exponent, one per line.
std::string spellings(bool negative, const std::string& whole, const std::string& fraction, int exponent) {
  const std::string_view sign = negative ? "-" : "";
  const std::string_view plus = negative ? "-" : "+";
  const std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
  const std::string_view esign = exponent < 0 ? "-" : "";
  const std::string_view eplus = exponent < 0 ? "-" : "+";
  const std::string mantissa = cat({whole, ".", fraction});
  std::string lines;
  for (const std::string& text : {
           cat({sign, mantissa, "e", esign, e}),               // the conversion's own form
           cat({sign, mantissa, "E", esign, e}),               // capital E
           cat({plus, mantissa, "e", esign, e}),               // a plus sign
           cat({sign, mantissa, "e", eplus, e}),               // a plus in the exponent
           cat({sign, mantissa, "d", esign, e}),               // the letter d
           cat({sign, mantissa, "D", eplus, e}),               // D and a signed exponent
           cat({sign, mantissa, eplus, e}),                    // a signed exponent without a letter
           cat({sign, "0", whole, ".", fraction, "0e", esign, e}),  // leading and trailing zeros
       }) {
    lines += text;
    lines += '\n';
  }
  if (whole == "0" && !fraction.empty()) lines += cat({sign, ".", fraction, "e", esign, e, "\n"});  // no digit before the point
  if (fraction.empty()) lines += cat({sign, whole, ".e", esign, e, "\n"});     // a point with no digit after
  return lines;
}

TEST(ReaderForms, EverySpellingReadsAsTheSameNumber) {
  std::mt19937 rng(3);
  int failures = 0;
  for (int n = 0; n < 20000; ++n) {
    // A whole part of 0 or of up to six digits without leading zeros, and up to eleven fraction digits.
    auto digits = [&](std::string d, int count) {
      for (int i = 0; i < count; ++i) d += static_cast<char>('0' + rng() % 10);
      return d;
    };
    const std::string whole =
        rng() % 4 == 0 ? std::string("0") : digits(std::string(1, static_cast<char>('1' + rng() % 9)), static_cast<int>(rng() % 6));
    const std::string fraction = digits(std::string(), static_cast<int>(rng() % 12));
    const int exponent = static_cast<int>(rng() % 61) - 30;
    const std::string text = spellings(rng() % 2 == 0, whole, fraction, exponent);

    fc::MemorySource whole_source(text);
    ByteSource bytes(text);
    const std::vector<float> singles = read_all<float>(whole_source);
    const std::vector<float> singles_bytewise = read_all<float>(bytes);
    fc::MemorySource again(text);
    const std::vector<double> doubles = read_all<double>(again);
    ASSERT_GE(singles.size(), 8u) << text;
    for (std::size_t k = 0; k < singles.size(); ++k) {
      const bool same = std::bit_cast<std::uint32_t>(singles[k]) == std::bit_cast<std::uint32_t>(singles[0]) &&
                        std::bit_cast<std::uint32_t>(singles_bytewise[k]) == std::bit_cast<std::uint32_t>(singles[0]) &&
                        std::bit_cast<std::uint64_t>(doubles[k]) == std::bit_cast<std::uint64_t>(doubles[0]);
      if (!same && ++failures <= 10) ADD_FAILURE() << "spelling " << k + 1 << " of\n" << text;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace

namespace {

// The one value of a line read as T, or the refusal's words (what follows "input line 1: ").
template <class T>
std::variant<T, std::string> read_one(const std::string& text) {
  fc::MemorySource source(text);
  fc::FreeReader reader(source, "input", fc::Refusals::recorded);
  reader.begin();
  T v{};
  reader.item(v);
  reader.end();
  if (reader.refusal()) return std::string(reader.refusal()->said());
  return v;
}

std::string random_digits(std::mt19937& rng, std::size_t count) {
  std::string d;
  for (std::size_t i = 0; i < count; ++i) d += static_cast<char>('0' + rng() % 10);
  return d;
}

}  // namespace

// The reader takes short decimals ([-]digits[.digits], at most 7 digits for a single and 15 for a double)
// by one division of two exact numbers; each must be the conversion's correctly rounded value, bit for
// bit, signed zeros included.  Random decimals on both sides of the digit limits, the largest of them and
// the halfway points between singles that have short decimal spellings.
TEST(ReaderForms, ShortDecimalsReadAsTheConversionReadsThem) {
  int failures = 0;
  auto check = [&](const std::string& text) {
    float want_single{};
    double want_double{};
    fast_float::from_chars(text.data(), text.data() + text.size(), want_single);
    fast_float::from_chars(text.data(), text.data() + text.size(), want_double);
    const auto single = read_one<float>(text + "\n");
    const auto twice = read_one<double>(text + "\n");
    const bool same = std::holds_alternative<float>(single) && std::holds_alternative<double>(twice) &&
                      std::bit_cast<std::uint32_t>(std::get<float>(single)) == std::bit_cast<std::uint32_t>(want_single) &&
                      std::bit_cast<std::uint64_t>(std::get<double>(twice)) == std::bit_cast<std::uint64_t>(want_double);
    if (!same && ++failures <= 10) ADD_FAILURE() << text;
  };
  std::mt19937 rng(31);
  for (int n = 0; n < 200000; ++n) {
    const std::size_t whole = 1 + rng() % 9;
    const std::size_t places = rng() % 10;
    std::string text;
    if (rng() % 2 == 0) text += '-';
    text += random_digits(rng, whole);
    if (places > 0) {
      text += '.';
      text += random_digits(rng, places);
    }
    check(text);
  }
  for (const char* text : {"0", "-0", "0.0", "-0.0", "9999999", "-9999999", "999999.9", "0.000001", "0.0000001",
                           "16777215", "16777217", "999999999999999", "0.00000000000001", "1.5", "0.1", "0.2", "0.3"}) {
    check(text);
  }
  // Halfway between neighbouring singles of 1 to 4 digits after the point: 2^-k steps, exact in 7 digits
  // only for some, so both the division and the conversion decide among the rest.
  for (int k = 1; k <= 23; ++k) {
    for (int n = 0; n < 200; ++n) {
      char text[40];
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(1 + rng() % 6),
                    std::ldexp(static_cast<double>(rng() % (1u << 24)), -k));
      check(text);
    }
  }
  EXPECT_EQ(failures, 0);
}

// Integers: the reader takes a sign and up to 9 digits at once; every integer text must give the value
// the library's conversion gives (a plus sign taken off), or be refused as beyond the range where that
// conversion finds it so.  Random texts of 1 to 12 digits with leading zeros, and the ends of the range.
TEST(ReaderForms, IntegersReadAsTheLibraryReadsThem) {
  int failures = 0;
  auto check = [&](const std::string& text) {
    const std::string_view number = text.front() == '+' ? std::string_view(text).substr(1) : std::string_view(text);
    std::int32_t want = 0;
    const bool fits = std::from_chars(number.data(), number.data() + number.size(), want).ec == std::errc{};
    const auto got = read_one<std::int32_t>(text + "\n");
    const bool same = fits ? std::holds_alternative<std::int32_t>(got) && std::get<std::int32_t>(got) == want
                           : std::holds_alternative<std::string>(got) &&
                                 std::get<std::string>(got) == cat({"\"", text, "\" is beyond the 32-bit integer range"});
    if (!same && ++failures <= 10) ADD_FAILURE() << text;
  };
  std::mt19937 rng(37);
  for (int n = 0; n < 100000; ++n) {
    std::string text = rng() % 3 == 0 ? "" : rng() % 2 == 0 ? "-" : "+";
    text += random_digits(rng, 1 + rng() % 12);
    check(text);
  }
  for (const char* text : {"0", "-0", "+0", "999999999", "-999999999", "1000000000", "2147483647", "-2147483648",
                           "2147483648", "-2147483649", "+2147483647", "0002147483647", "-000000000002147483648"}) {
    check(text);
  }
  EXPECT_EQ(failures, 0);
}
