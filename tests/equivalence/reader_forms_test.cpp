// The reader converts a real from its own text where the conversion reads that whole from a digit or a
// minus sign and a digit ([-]digits[.digits][e[±]digits], e or E), and otherwise from its syntax checked
// and, where it needs that, a rewritten copy (a plus sign, no digit before the point, a point without
// digits after it, the letters d and D, a signed exponent without a letter).  Every spelling of one number must read as the same single and the
// same double, and a value's characters must read the same whether the chunk holds all of them or the
// input arrives a byte at a time.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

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
