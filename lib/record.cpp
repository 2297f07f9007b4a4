#include "record.h"

#include <sys/mman.h>

#include <cstdlib>

#include "fatal.h"

namespace fc::detail {

namespace {

// The size of a large page, and the smallest record worth one.
constexpr std::size_t large_page = std::size_t{2} << 20;

}  // namespace

void* record_storage(std::size_t size) {
  void* p = nullptr;
  if (size < large_page) {
    p = std::malloc(size);
  } else {
    const std::size_t rounded = (size + large_page - 1) / large_page * large_page;
    p = std::aligned_alloc(large_page, rounded);
#ifdef MADV_HUGEPAGE
    // Only a hint: where the system has no large pages, or refuses them, the record is in small ones.
    if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
#endif
  }
  if (p == nullptr) fail_internal(std::bad_alloc());
  return p;
}

void free_record_storage(void* p) noexcept { std::free(p); }

}  // namespace fc::detail
