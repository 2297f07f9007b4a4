// Fixed-capacity arrays indexed from 1, dense matrices stored column by column, and the clearing and
// packed-symmetric index routines.
//
// Every access is checked against the storage: an index that reaches outside an array is a fault of the
// program (std::out_of_range), never a stray write.  Indices that come from input are checked by the
// programs themselves, with a report the user can act on, before they reach an array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "arith.h"
#include "platform.h"

namespace fc {

[[noreturn]] void index_fault(long index, long size);

namespace detail {
// Advises the system to give [p, p + size) large pages where that pays: where it holds a good part of one.
void offer_large_pages(void* p, std::size_t size) noexcept;
// e[0] .. e[count - 1] = 0.0, the whole pages among them handed back to the system where it gives zero
// pages for them.
void clear_by_discarding(Real* e, std::size_t count) noexcept;
}  // namespace detail

// A vector of N elements, v(1) .. v(N).
template <class T, int N>
class Vec {
 public:
  static constexpr int size = N;
  T& operator()(int i) { return v_[check(i)]; }
  const T& operator()(int i) const { return v_[check(i)]; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  // Elements 1 .. count, checked as a whole.
  std::span<T> first(int count) { return {v_.data(), check_count(count)}; }
  std::span<const T> first(int count) const { return {v_.data(), check_count(count)}; }

 private:
  static std::size_t check_count(int count) {
    if (count < 0 || count > N) index_fault(count, N);
    return static_cast<std::size_t>(count);
  }
  static std::size_t check(int i) {
    if (i < 1 || i > N) index_fault(i, N);
    return static_cast<std::size_t>(i - 1);
  }
  std::array<T, N> v_{};
};

// How a matrix's making leaves its storage: cleared, or as the storage held it.  A program's global
// matrix is made uncleared: in a large build it is much larger than most problems, and the program clears
// the block that its problem reaches (clear_leading) before it writes or reads any of it.  That block is
// then held in the first elements of the storage, so that a small problem touches little of it.
enum class Made { cleared, uncleared };

namespace detail {

template <class T, std::size_t N, Made made>
struct MatStorage {
  T* data() { return v.data(); }
  const T* data() const { return v.data(); }
  std::array<T, N> v{};
};

// Storage of a large page or more starts on a large-page boundary: the pages of a large block are then
// its own, and the system may make them large.
template <class T, std::size_t N>
inline constexpr std::size_t uncleared_alignment = N * sizeof(T) >= platform::large_page ? platform::large_page
                                                                                       : alignof(T);

template <class T, std::size_t N>
struct alignas(uncleared_alignment<T, N>) MatStorage<T, N, Made::uncleared> {
  // The elements are of implicit lifetime: the bytes' array creates them without writing them.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  T* data() { return std::launder(reinterpret_cast<T*>(bytes)); }
  const T* data() const { return std::launder(reinterpret_cast<const T*>(bytes)); }
  alignas(T) std::byte bytes[N * sizeof(T)];
};

// The distance of a matrix's columns in storage: LD, or what an uncleared matrix holds.
template <int LD, Made made>
struct Stride {
  static constexpr int value = LD;
};
template <int LD>
struct Stride<LD, Made::uncleared> {
  int value = LD;
};

// Whether an uncleared matrix has been cleared since it was made.
template <Made made>
struct Cleared {};
template <>
struct Cleared<Made::uncleared> {
  bool once = false;
};

}  // namespace detail

// An LD-by-NC matrix stored column by column: element (i, j) at position (j - 1) * LD + (i - 1).  An
// uncleared one holds its leading order-by-order block instead, at (j - 1) * order + (i - 1), once
// clear_leading has cleared it to that order; its rows beyond the order are then outside its storage.
template <class T, int LD, int NC, Made made = Made::cleared>
class Mat {
 public:
  static constexpr int ld = LD;
  static constexpr int columns = NC;
  T& operator()(int i, int j) { return v_.data()[check(i, j)]; }
  const T& operator()(int i, int j) const { return v_.data()[check(i, j)]; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  // The distance of the columns in storage.
  int stride() const { return stride_.value; }
  // Holds the block of the given order (1 .. LD) from here on; the values held before are lost.
  void hold_order(int order)
    requires(made == Made::uncleared)
  {
    if (order < 1 || order > LD) index_fault(order, LD);
    stride_.value = order;
  }
  // True the first time it is asked, for an uncleared matrix.
  bool first_clear()
    requires(made == Made::uncleared)
  {
    return !std::exchange(cleared_.once, true);
  }

 private:
  std::size_t check(int i, int j) const {
    const int stride = stride_.value;
    if (i < 1 || i > stride) index_fault(i, stride);
    if (j < 1 || j > NC) index_fault(j, NC);
    return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(i - 1);
  }
  detail::MatStorage<T, static_cast<std::size_t>(LD) * NC, made> v_;
  [[no_unique_address]] detail::Stride<LD, made> stride_;
  [[no_unique_address]] detail::Cleared<made> cleared_;
};

// Columns of a real array side by side, each of the same number of rows, lying ld apart: column k holds
// elements (i, j + k - 1) .. (i + rows - 1, j + k - 1).  Made through RealArray::columns, which checks the
// storage of all of them at once.
class Columns {
 public:
  std::span<const Real> operator()(int k) const {
    return {first_ + static_cast<std::ptrdiff_t>(k - 1) * ld_, static_cast<std::size_t>(rows_)};
  }

 private:
  friend class RealArray;
  Columns(const Real* first, int ld, int rows) : first_(first), ld_(ld), rows_(rows) {}
  const Real* first_;
  int ld_;
  int rows_;
};

// The view through which the library routines see a caller's real array: its storage and its length.
// A routine given a leading dimension addresses element (i, j) at (j - 1) * ld + (i - 1), checked against
// the length.
class RealArray {
 public:
  RealArray(Real* data, long length) : data_(data), length_(length) {}
  template <int N>
  RealArray(Vec<Real, N>& v) : data_(v.data()), length_(N) {}  // NOLINT: implicit by design
  template <int LD, int NC, Made made>
  RealArray(Mat<Real, LD, NC, made>& m)  // NOLINT: implicit by design
      : data_(m.data()), length_(static_cast<long>(LD) * NC), ld_(LD), stride_(m.stride()) {}

  // The distance in storage of the columns of a matrix of leading dimension ld: ld, but for a matrix
  // that holds a block of smaller order (Mat::hold_order) seen with its own leading dimension.
  std::int32_t stride(std::int32_t ld) const { return ld == ld_ ? stride_ : ld; }

  Real& operator()(int i) const { return at(static_cast<long>(i) - 1); }
  Real& operator()(int i, int j, int ld) const {
    const std::int32_t s = stride(ld);
    // Rows beyond a held block's order are outside it.
    if (s != ld && i > s) index_fault(i, s);
    return at((static_cast<long>(j) - 1) * s + (static_cast<long>(i) - 1));
  }
  // Elements (i, j) .. (i + count - 1, j) of column j, checked as a whole; empty for a count below 1.
  std::span<Real> column(int i, int j, int ld, int count) const {
    if (count < 1) return {};
    Real& first = (*this)(i, j, ld);
    (*this)(i + count - 1, j, ld);
    return {&first, static_cast<std::size_t>(count)};
  }
  // Columns j .. j + count - 1 from row i down, rows elements each, checked as a whole; none for a count
  // or rows below 1.
  Columns columns(int i, int j, int ld, int rows, int count) const {
    if (count < 1 || rows < 1) return Columns(nullptr, ld, 0);
    const Real& first = (*this)(i, j, ld);
    (*this)(i + rows - 1, j + count - 1, ld);
    return Columns(&first, stride(ld), rows);
  }

 private:
  Real& at(long k) const {
    if (k < 0 || k >= length_) index_fault(k + 1, length_);
    return data_[k];
  }
  Real* data_;
  long length_;
  std::int32_t ld_ = 0;  // a matrix's own leading dimension, and the stride of its columns
  std::int32_t stride_ = 0;
};

// a(i, j) = 0.0 for i = 1..m, j = 1..n, a having leading dimension m.
void MATZER(RealArray a, std::int32_t m, std::int32_t n);
// a(i, j) = 0.0 for i, j = 1..n, a having leading dimension ld: the part of a global matrix that a
// problem of order n reaches, all that its assembly writes and its solve reads.  Rows beyond ld belong
// to the next column and are left out; nothing for an n or ld below 1.
void clear_leading(RealArray a, std::int32_t n, std::int32_t ld);
// The same for an uncleared matrix seen with its own leading dimension, which from here on holds only
// that block, in its first n n elements (n from 1 to LD; otherwise as above); a large block is offered
// the system's large pages before it is first touched.  Its first clear hands the block's whole pages
// back to the system, which gives zero pages where they are next touched, instead of writing zeros
// over pages that the system clears first.
template <int LD>
void clear_leading(Mat<Real, LD, LD, Made::uncleared>& a, std::int32_t n, std::int32_t ld) {
  if (ld == LD && n >= 1 && n <= LD) {
    a.hold_order(n);
    const std::size_t elements = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    detail::offer_large_pages(a.data(), elements * sizeof(Real));
    if (a.first_clear()) return detail::clear_by_discarding(a.data(), elements);
  }
  clear_leading(RealArray(a), n, ld);
}
// v(i) = 0.0 for i = 1..n.
void VECZER(RealArray v, std::int32_t n);
// k = the position of (i, j) in a symmetric matrix whose lower triangle is stored row after row.
void SYMLOC(std::int32_t& k, std::int32_t i, std::int32_t j);

}  // namespace fc
