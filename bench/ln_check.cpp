// fc::ln against the logarithm it was before its fast path, for every positive single.
//
//     ln_check [THREADS]
//
// The reference is the long double library logarithm rounded to 32 bits and stored, as fc::ln computed
// it before; fc::ln now takes the double logarithm where that is far from a 32-bit tie.  All
// 2,139,095,039 positive finite singles are compared (a few minutes on two cores); the tool prints the
// number that differ, which must be 0, and how many took the long double path.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "arith.h"

namespace {

using fc::Real;

// The logarithm as fc::ln computed it before: the long double logarithm's 64-bit significand rounded to
// 32 bits, then stored.
std::uint32_t reference_ln(float x) {
  const long double y = std::log(static_cast<long double>(x));
  if (y == 0.0L) return 0;
  int e = 0;
  const long double fraction = std::frexp(std::fabs(y), &e);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const Real r = fc::detail::round_to_32(y < 0.0L, e - 64, significand);
  return std::bit_cast<std::uint32_t>(r.to_float());
}

struct Tally {
  std::uint64_t differing = 0;
  std::uint64_t near_tie = 0;
  std::uint32_t first_differing = 0;
};

void check(std::uint32_t first, std::uint32_t last, Tally& t) {
  for (std::uint32_t b = first; b <= last; ++b) {
    const float x = std::bit_cast<float>(b);
    const std::uint32_t got = std::bit_cast<std::uint32_t>(fc::ln(Real::from_float(x)).to_float());
    if (got != reference_ln(x) && t.differing++ == 0) t.first_differing = b;
    const double y = std::log(static_cast<double>(x));
    if (y == 0.0 || fc::fast::near_tie_32(y, fc::fast::log_margin)) ++t.near_tie;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 2u;
  constexpr std::uint32_t first = 0x00000001u;  // the smallest subnormal
  constexpr std::uint32_t last = 0x7F7FFFFFu;   // the largest single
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
    total.near_tie += tallies[i].near_tie;
  }
  std::printf("%u positive singles: %llu differ, %llu took the long double logarithm\n", last - first + 1,
              static_cast<unsigned long long>(total.differing), static_cast<unsigned long long>(total.near_tie));
  if (total.differing != 0) std::printf("first differing: 0x%08x\n", total.first_differing);
  return total.differing == 0 ? 0 : 1;
}
