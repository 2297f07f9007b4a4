#include "record.h"

#include "fatal.h"
#include "platform.h"

namespace fc::detail {

// A large record starts on a large-page boundary, so that a large matrix inside it can start on one
// (Mat's uncleared storage): its pages are then its own, and they become large pages where its clearing
// asks for them.  The record's other pages stay small, and a small problem touches few of them.
void* record_storage(std::size_t size) {
  using platform::large_page;
  void* p = size < large_page ? platform::aligned_storage(alignof(std::max_align_t), size)
                              : platform::aligned_storage(large_page, (size + large_page - 1) / large_page * large_page);
  if (p == nullptr) fail_internal(std::bad_alloc());
  return p;
}

void free_record_storage(void* p) noexcept { platform::free_aligned_storage(p); }

}  // namespace fc::detail
