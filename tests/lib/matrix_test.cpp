/*
 * Checks the storage helpers of matrix.h: packed positions of a symmetric matrix, the clearing
 * routines, and the one-based, column-by-column layout of vectors and matrices with its bounds
 * checks. The clearing tests fill their arrays with known values first, so that an element left
 * alone can be told from a cleared one. Each test builds its own arrays, and no state passes
 * between tests.
 */
#include "matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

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
