// The format writer's leading decimal digits by integer arithmetic against the library's exact conversion
// that defines them, for every positive single.
//
//     digits_check [THREADS]
//
// All 2,139,095,039 positive finite singles are compared (several minutes on two cores); the tool prints
// the number that differ, which must be 0.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "decimal.h"

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 2;
  if (threads == 0) {
    std::fprintf(stderr, "usage: digits_check [THREADS]\n");
    return 2;
  }
  constexpr std::uint32_t first = 1;            // the smallest subnormal
  constexpr std::uint32_t last = 0x7F7FFFFFu;  // the largest finite single
  std::vector<std::uint64_t> differ(threads, 0);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::uint64_t b = first + t; b <= last; b += threads) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        if (!(fc::leading_digits(v) == fc::exact_leading_digits(v))) {
          if (differ[t]++ < 10) std::printf("differs: %a\n", static_cast<double>(v));
        }
      }
    });
  }
  for (std::thread& th : pool) th.join();
  std::uint64_t total = 0;
  for (std::uint64_t d : differ) total += d;
  std::printf("%llu of %llu positive singles differ\n", static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(last - first + 1));
  return total == 0 ? 0 : 1;
}
