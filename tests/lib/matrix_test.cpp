#include "matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "record.h"

namespace {

using fc::Real;
using namespace fc::literals;

TEST(Symloc, PackedPositionsOfTheLowerTriangle) {
  struct Case {
    std::int32_t i, j, k;
  };
  // For i >= j the position is i(i-1)/2 + j, otherwise the same with i and j swapped: (4, 1) gives
  // 6 + 1 = 7 and (15, 1) gives 105 + 1 = 106.
  const Case cases[] = {
      {1, 1, 1},   {2, 1, 2},  {1, 2, 2},  {2, 2, 3},   {3, 1, 4},   {1, 3, 4},
      {3, 2, 5},   {3, 3, 6},  {4, 1, 7},  {15, 1, 106}, {15, 15, 120}, {1, 15, 106},
  };
  for (const Case& c : cases) {
    std::int32_t k = -1;
    fc::SYMLOC(k, c.i, c.j);
    EXPECT_EQ(k, c.k) << "(" << c.i << ", " << c.j << ")";
  }
}

TEST(Symloc, EveryPositionOfOrderFifteenOnce) {
  // Order 15 has 15 * 16 / 2 = 120 pairs, so 120 results within 1 to 120 without a duplicate fill
  // every position; index 0 stays unused.
  bool seen[121] = {};
  for (std::int32_t i = 1; i <= 15; ++i) {
    for (std::int32_t j = 1; j <= i; ++j) {
      std::int32_t k = 0, kt = 0;
      fc::SYMLOC(k, i, j);
      fc::SYMLOC(kt, j, i);
      ASSERT_EQ(k, kt);
      ASSERT_GE(k, 1);
      ASSERT_LE(k, 120);
      EXPECT_FALSE(seen[k]) << k;
      seen[k] = true;
    }
  }
}

TEST(Clearing, VeczerClearsTheLeadingElementsOnly) {
  struct Case {
    std::int32_t n;
    int cleared;
  };
  for (const Case c : {Case{0, 0}, Case{-3, 0}, Case{2, 2}, Case{5, 5}}) {
    fc::Vec<Real, 5> v;
    for (int i = 1; i <= 5; ++i) v(i) = fc::real(i);
    fc::VECZER(v, c.n);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(v(i).to_float(), i <= c.cleared ? 0.0f : static_cast<float>(i)) << "n=" << c.n << " i=" << i;
    }
  }
}

TEST(Clearing, MatzerWithANonPositiveDimensionChangesNothing) {
  for (auto [m, n] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 3}, std::pair{3, -2}}) {
    fc::Mat<Real, 3, 3> a;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) a(i, j) = fc::real(10 * i + j);
    fc::MATZER(a, m, n);
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(a(i, j).to_float(), static_cast<float>(10 * i + j));
  }
}

TEST(Clearing, MatzerOfTheDeclaredDimensionsClearsAllOfIt) {
  auto a = std::make_unique<fc::Mat<Real, 50, 50>>();
  for (int j = 1; j <= 50; ++j)
    for (int i = 1; i <= 50; ++i) (*a)(i, j) = fc::real(i - j) / 3.0_r;
  fc::MATZER(*a, 50, 50);
  // The bits are compared because a float comparison would accept -0.0 as well.
  for (int j = 1; j <= 50; ++j)
    for (int i = 1; i <= 50; ++i) ASSERT_EQ(std::bit_cast<std::uint32_t>((*a)(i, j).to_float()), 0u);
}

TEST(Clearing, MatzerUsesTheRowCountAsLeadingDimension) {
  // Clearing a 2-by-3 matrix held in a 6-element array clears the first six elements, nothing beyond.
  fc::Vec<Real, 8> v;
  for (int i = 1; i <= 8; ++i) v(i) = 1.0_r;
  fc::MATZER(v, 2, 3);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(v(i).to_float(), i <= 6 ? 0.0f : 1.0f) << i;
}

TEST(Clearing, ClearLeadingClearsTheBlockOfTheOrderOnly) {
  // A 4-by-4 array of leading dimension ld; position p = (j - 1) ld + i of element (i, j) is cleared
  // exactly where i <= min(n, ld) and j <= n.
  struct Case {
    std::int32_t n, ld;
  };
  for (const Case c : {Case{0, 4}, Case{-2, 4}, Case{3, 0}, Case{1, 4}, Case{3, 4}, Case{4, 4}, Case{2, 3},
                       Case{3, 2}, Case{5, 3}}) {
    fc::Vec<Real, 16> v;
    for (int p = 1; p <= 16; ++p) v(p) = fc::real(p);
    fc::clear_leading(v, c.n, c.ld);
    for (int p = 1; p <= 16; ++p) {
      const bool inside = c.ld >= 1 && (p - 1) / c.ld + 1 <= c.n && (p - 1) % c.ld + 1 <= c.n;
      EXPECT_EQ(v(p).to_float(), inside ? 0.0f : static_cast<float>(p)) << "n=" << c.n << " ld=" << c.ld << " p=" << p;
    }
  }
  // A block beyond the array is refused, as every access is.
  fc::Vec<Real, 16> v;
  EXPECT_THROW(fc::clear_leading(v, 5, 4), std::out_of_range);
}

TEST(Clearing, ClearLeadingOfTheDeclaredOrderIsMatzer) {
  auto a = std::make_unique<fc::Mat<Real, 50, 50>>();
  auto b = std::make_unique<fc::Mat<Real, 50, 50>>();
  for (int j = 1; j <= 50; ++j)
    for (int i = 1; i <= 50; ++i) (*a)(i, j) = (*b)(i, j) = fc::real(i + j) / 7.0_r;
  fc::clear_leading(*a, 50, 50);
  fc::MATZER(*b, 50, 50);
  for (int j = 1; j <= 50; ++j)
    for (int i = 1; i <= 50; ++i) ASSERT_EQ(std::bit_cast<std::uint32_t>((*a)(i, j).to_float()), 0u);
  EXPECT_EQ(std::memcmp(a->data(), b->data(), sizeof(Real) * 2500), 0);
}

TEST(Storage, AnUnclearedMatrixIsMadeWithoutWritingItsStorage) {
  using Uncleared = fc::Mat<Real, 3, 3, fc::Made::uncleared>;
  using Cleared = fc::Mat<Real, 3, 3>;
  alignas(Uncleared) alignas(Cleared) unsigned char storage[std::max(sizeof(Uncleared), sizeof(Cleared))];
  std::memset(storage, 0x5A, sizeof storage);
  new (storage) Uncleared;
  // The elements come first; the stride of the columns follows them.
  for (std::size_t b = 0; b < 9 * sizeof(Real); ++b) ASSERT_EQ(storage[b], 0x5A) << b;
  // Once written it is a matrix like any other.
  Uncleared* w = new (storage) Uncleared;
  (*w)(3, 2) = 2.5_r;
  EXPECT_EQ(w->data()[5].to_float(), 2.5f);
  EXPECT_EQ(fc::RealArray(*w)(3, 2, 3).to_float(), 2.5f);
  const Cleared* c = new (storage) Cleared;
  for (int p = 0; p < 9; ++p) EXPECT_EQ(c->data()[p].to_float(), 0.0f) << p;
}

TEST(Storage, AnUnclearedMatrixHoldsTheBlockItWasClearedTo) {
  using Uncleared = fc::Mat<Real, 5, 5, fc::Made::uncleared>;
  alignas(Uncleared) unsigned char storage[sizeof(Uncleared)];
  std::memset(storage, 0x5A, sizeof storage);
  Uncleared& m = *new (storage) Uncleared;
  EXPECT_EQ(m.stride(), 5);
  fc::clear_leading(m, 3, 5);
  EXPECT_EQ(m.stride(), 3);
  // The block of order 3 in the first nine elements, columns 3 apart; nothing beyond it written.
  for (std::size_t b = 0; b < 9 * sizeof(Real); ++b) ASSERT_EQ(storage[b], 0) << b;
  for (std::size_t b = 9 * sizeof(Real); b < 25 * sizeof(Real); ++b) ASSERT_EQ(storage[b], 0x5A) << b;
  m(3, 2) = 1.5_r;
  EXPECT_EQ(m.data()[5].to_float(), 1.5f);
  const fc::RealArray view(m);
  EXPECT_EQ(view(3, 2, 5).to_float(), 1.5f);
  EXPECT_EQ(view.stride(5), 3);
  EXPECT_EQ(view.stride(4), 4);  // another leading dimension addresses the storage as it is
  EXPECT_EQ(view(1, 2, 4).to_float(), 0.0f);  // position 5, (2, 2) of the block
  EXPECT_EQ(view.column(1, 3, 5, 3).data(), m.data() + 6);
  // The rows beyond the block are outside it.
  EXPECT_THROW(m(4, 1), std::out_of_range);
  EXPECT_THROW(view(4, 1, 5), std::out_of_range);
  EXPECT_THROW(view.column(2, 1, 5, 3), std::out_of_range);
  // An order outside 1 .. 5, or another leading dimension, holds nothing new.
  for (auto [n, ld] : {std::pair{0, 5}, std::pair{-1, 5}, std::pair{2, 4}}) {
    Uncleared& k = *new (storage) Uncleared;
    fc::clear_leading(k, n, ld);
    EXPECT_EQ(k.stride(), 5) << n << " " << ld;
  }
  Uncleared& k = *new (storage) Uncleared;
  EXPECT_THROW(k.hold_order(6), std::out_of_range);
  EXPECT_THROW(k.hold_order(0), std::out_of_range);
}

// A block of many pages, written all over before: its first clear hands its whole pages back to the
// system and writes the ends that share a page with what lies beyond; the clears after it write zeros.
// Either way the block reads as zeros and nothing beyond it changes.
TEST(Storage, TheFirstClearOfALargeBlockGivesZerosAsTheOthers) {
  constexpr int ld = 800;  // 2.56 MB: its storage starts on a large page
  using Uncleared = fc::Mat<Real, ld, ld, fc::Made::uncleared>;
  auto m = fc::make_record<Uncleared>();
  auto* bytes = reinterpret_cast<unsigned char*>(m->data());
  const std::size_t all = sizeof(Real) * ld * ld;
  for (const int n : {700, 321}) {  // 1,960,000 bytes, not a whole number of pages; then a smaller block
    std::memset(bytes, 0x5A, all);
    fc::clear_leading(*m, n, ld);
    const std::size_t block = sizeof(Real) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    EXPECT_EQ(std::count(bytes, bytes + block, 0), static_cast<std::ptrdiff_t>(block)) << n;
    EXPECT_EQ(std::count(bytes + block, bytes + all, 0x5A), static_cast<std::ptrdiff_t>(all - block)) << n;
    EXPECT_EQ((*m)(n, n).to_float(), 0.0f);
  }
}

TEST(Storage, ColumnByColumnFromOne) {
  fc::Mat<std::int32_t, 3, 2> m;
  m(2, 1) = 21;
  m(1, 2) = 12;
  // Element (i, j) lies at offset (i - 1) + 3(j - 1): 1 for (2, 1) and 3 for (1, 2).
  EXPECT_EQ(m.data()[1], 21);
  EXPECT_EQ(m.data()[3], 12);
}

TEST(Storage, AnIndexOutsideTheArrayIsRefused) {
  fc::Vec<Real, 4> v;
  fc::Mat<Real, 3, 2> m;
  EXPECT_THROW(v(0), std::out_of_range);
  EXPECT_THROW(v(5), std::out_of_range);
  EXPECT_THROW(m(4, 1), std::out_of_range);
  EXPECT_THROW(m(1, 3), std::out_of_range);
  EXPECT_THROW(m(0, 1), std::out_of_range);
  // The third argument of the view is the leading dimension, so (3, 2, 3) is position 3 + 3 * 1 =
  // 6.
  fc::RealArray view(v);
  EXPECT_THROW(view(5), std::out_of_range);
  EXPECT_THROW(view(3, 2, 3), std::out_of_range);  // position 6 of 4
  EXPECT_NO_THROW(view(1, 2, 3));                  // position 4
  EXPECT_THROW(fc::VECZER(v, 5), std::out_of_range);
}

}  // namespace
