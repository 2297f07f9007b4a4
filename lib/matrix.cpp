#include "matrix.h"

#include <algorithm>
#include <cstdint>

#include "fatal.h"

namespace fc {

void index_fault(long index, long size) {
  fail_internal(std::out_of_range("index " + std::to_string(index) + " outside 1.." + std::to_string(size)));
}

void MATZER(RealArray a, std::int32_t m, std::int32_t n) {
  // Elements (i, j), i <= m, j <= n, of a matrix with leading dimension m are the first m n of its storage.
  if (m < 1 || n < 1) return;
  const std::span<Real> all = a.column(1, 1, m, m * n);
  std::fill(all.begin(), all.end(), Real());
}

namespace detail {

// A large page costs the system about as much to clear as the first touch of an eighth of its small
// pages costs it in faults.
void offer_large_pages(void* p, std::size_t size) noexcept {
  if (size < platform::large_page / 8) return;
  if (reinterpret_cast<std::uintptr_t>(p) % platform::large_page != 0) return;
  platform::advise_large_pages(p, (size + platform::large_page - 1) / platform::large_page * platform::large_page);
}

void clear_by_discarding(Real* e, std::size_t count) noexcept {
  const platform::Discarded d = platform::discard_pages(e, count * sizeof(Real));
  const std::size_t first = d.offset / sizeof(Real);
  const std::size_t last = (d.offset + d.size) / sizeof(Real);
  std::fill(e, e + first, Real());
  std::fill(e + last, e + count, Real());
}

}  // namespace detail

void clear_leading(RealArray a, std::int32_t n, std::int32_t ld) {
  if (ld < 1) return;
  const std::int32_t rows = std::min(n, ld);
  for (std::int32_t j = 1; j <= n; ++j) std::ranges::fill(a.column(1, j, ld, rows), Real());
}

void VECZER(RealArray v, std::int32_t n) {
  for (std::int32_t i = 1; i <= n; ++i) v(i) = Real();
}

void SYMLOC(std::int32_t& k, std::int32_t i, std::int32_t j) {
  if (i > j) {
    k = ((i - 1) * i) / 2 + j;
  } else {
    k = ((j - 1) * j) / 2 + i;
  }
}

}  // namespace fc
