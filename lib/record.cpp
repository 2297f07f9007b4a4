#include "record.h"

#include "fatal.h"
#include "platform.h"

namespace fc::detail {

namespace {

// The size of a large page, and the smallest record worth one.
constexpr std::size_t large_page = std::size_t{2} << 20;

}  // namespace

void* record_storage(std::size_t size) {
  void* p = nullptr;
  if (size < large_page) {
    p = platform::aligned_storage(alignof(std::max_align_t), size);
  } else {
    const std::size_t rounded = (size + large_page - 1) / large_page * large_page;
    p = platform::aligned_storage(large_page, rounded);
    if (p != nullptr) platform::advise_large_pages(p, rounded);
  }
  if (p == nullptr) fail_internal(std::bad_alloc());
  return p;
}

void free_record_storage(void* p) noexcept { platform::free_aligned_storage(p); }

}  // namespace fc::detail
