// The storage of a program's records, filled with 0x5A in every byte (as a single about 1.5e16, as an
// integer about 1.5e9) before the record is made in it.  In a file of its own, as the library's storage
// is: where the compiler saw the filling beside the making, it could drop it as stores that the making
// overwrites.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "record.h"

namespace fc::detail {

void* record_storage(std::size_t size) {
  const std::size_t align = alignof(std::max_align_t);
  void* p = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (p == nullptr) throw std::bad_alloc();
  std::memset(p, 0x5A, size);
  return p;
}

void free_record_storage(void* p) noexcept { std::free(p); }

}  // namespace fc::detail
