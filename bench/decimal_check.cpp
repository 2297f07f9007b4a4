// The format writer's decimal form against the library's exact decimal expansion, for every positive
// single (the sign is edited apart from the digits).
//
//     decimal_check [THREADS]
//
// Each single is written with E16.8, which shows all 8 digits of the form and its exponent, and compared
// with the digits of to_chars with 111 digits after the point, rounded to 8 halves away from zero (the
// writer's former way).  It prints the number that differ, which must be 0 (about twenty minutes on two
// cores).
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

struct Tally {
  std::uint64_t differing = 0;
  std::uint32_t first_differing = 0;
};

void check(std::uint32_t first, std::uint32_t last, Tally& t) {
  const fc::Format format("(e16.8)");
  for (std::uint32_t b = first; b <= last; ++b) {
    const float v = std::bit_cast<float>(b);
    if (written(format, v) != expected(v) && t.differing++ == 0) t.first_differing = b;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 2u;
  constexpr std::uint32_t first = 0x00000001u;
  constexpr std::uint32_t last = 0x7F7FFFFFu;
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  const std::uint32_t span = (last - first) / threads + 1;
  for (unsigned i = 0; i < threads; ++i) {
    const std::uint32_t from = first + i * span;
    const std::uint32_t to = i + 1 == threads ? last : from + span - 1;
    workers.emplace_back(check, from, to, std::ref(tallies[i]));
  }
  Tally total;
  for (unsigned i = 0; i < threads; ++i) {
    workers[i].join();
    if (total.differing == 0 && tallies[i].differing != 0) total.first_differing = tallies[i].first_differing;
    total.differing += tallies[i].differing;
  }
  std::printf("%u positive singles: %llu differ\n", last - first + 1, static_cast<unsigned long long>(total.differing));
  if (total.differing != 0) std::printf("first differing: 0x%08x\n", total.first_differing);
  return total.differing == 0 ? 0 : 1;
}
