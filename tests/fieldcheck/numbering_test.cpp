// The profile of the global matrix as the solver works on it, and reverse Cuthill-McKee numbering, on
// graphs whose profiles are known by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "numbering.h"

namespace {

using numbering::Elements;

// The path 0 - 1 - ... - n-1 as two-node elements.
Elements path(int n) {
  Elements e;
  for (int k = 0; k + 1 < n; ++k) e.push_back({k, k + 1});
  return e;
}

// The g x g grid of the problems at scale: node (i, j) is j g + i, each cell cut into two triangles along
// its diagonal from the bottom left corner.
Elements grid(int g) {
  Elements e;
  for (int j = 0; j + 1 < g; ++j) {
    for (int i = 0; i + 1 < g; ++i) {
      const int a = j * g + i;
      e.push_back({a, a + 1, a + g + 1});
      e.push_back({a, a + g + 1, a + g});
    }
  }
  return e;
}

TEST(Numbering, TheProfileAsTheSolverReachesTheRows) {
  EXPECT_EQ(numbering::profile(4, path(4), numbering::as_given(4)), 3);
  // Numbers 0 2 1 3 along the path: rows 2 and 3 reach back to columns 0 and 1, and row 1, whose own
  // coupling begins at its diagonal, is reached from column 0 by the row below it: 0 + 1 + 2 + 2.
  EXPECT_EQ(numbering::profile(4, path(4), {0, 2, 1, 3}), 5);
  // Row by row, a row of the grid couples back g + 1 columns (g at the first node of a grid row), a row
  // of the first grid row only its left neighbour; but column 0 reaches row g, so the solver takes the
  // first grid row's rows from column 0: (g - 1)(g + (g - 1)(g + 1)) + g (g - 1) / 2.
  EXPECT_EQ(numbering::profile(31 * 31, grid(31), numbering::as_given(31 * 31)), 30 * (31 + 30 * 32) + 31 * 30 / 2);
  // A node in no element has its diagonal alone.
  EXPECT_EQ(numbering::profile(5, path(4), numbering::as_given(5)), 3);
}

bool is_numbering(std::vector<int> position) {
  std::sort(position.begin(), position.end());
  for (std::size_t k = 0; k < position.size(); ++k) {
    if (position[k] != static_cast<int>(k)) return false;
  }
  return true;
}

TEST(Numbering, ReverseCuthillMcKee) {
  // A path numbered out of order comes out numbered along it.
  constexpr int n = 40;
  Elements scrambled;
  for (const auto& e : path(n)) scrambled.push_back({(e[0] * 17) % n, (e[1] * 17) % n});
  const std::vector<int> along = numbering::reverse_cuthill_mckee(n, scrambled);
  EXPECT_TRUE(is_numbering(along));
  EXPECT_EQ(numbering::profile(n, scrambled, along), n - 1);
  // Two parts: each numbered on its own, one after the other.
  Elements two = path(5);
  for (const auto& e : path(7)) two.push_back({e[0] + 5, e[1] + 5});
  const std::vector<int> parts = numbering::reverse_cuthill_mckee(12, two);
  EXPECT_TRUE(is_numbering(parts));
  EXPECT_EQ(numbering::profile(12, two, parts), 4 + 6);
  // The grid: no worse than row by row.
  const std::vector<int> rcm = numbering::reverse_cuthill_mckee(31 * 31, grid(31));
  EXPECT_TRUE(is_numbering(rcm));
  EXPECT_LE(numbering::profile(31 * 31, grid(31), rcm), numbering::profile(31 * 31, grid(31), numbering::as_given(31 * 31)));
}

}  // namespace
