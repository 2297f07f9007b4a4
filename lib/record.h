// The records of a program: each made once, at start, at its fixed size, and kept for the whole run.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "platform.h"

namespace fc {

namespace detail {

// Storage for a record of the given size, zero-filled or not; a record of a large page or more (one that
// holds the global matrix of a large build) starts on a large-page boundary.
void* record_storage(std::size_t size);
void free_record_storage(void* p) noexcept;

struct RecordDeleter {
  template <class T>
  void operator()(T* p) const noexcept {
    p->~T();
    free_record_storage(p);
  }
};

}  // namespace detail

template <class T>
using Record = std::unique_ptr<T, detail::RecordDeleter>;

// A record of type T, made from args.
template <class T, class... Args>
Record<T> make_record(Args&&... args) {
  static_assert(alignof(T) <= alignof(std::max_align_t) ||
                (alignof(T) <= platform::large_page && sizeof(T) >= platform::large_page));
  // The storage is freed again where T's constructor does not return.
  struct Storage {
    void* p;
    ~Storage() { detail::free_record_storage(p); }
  } storage{detail::record_storage(sizeof(T))};
  T* record = new (storage.p) T(std::forward<Args>(args)...);
  storage.p = nullptr;
  return Record<T>(record);
}

}  // namespace fc
