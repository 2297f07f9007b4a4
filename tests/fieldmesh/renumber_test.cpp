// The profile of the global matrix, and the reverse Cuthill-McKee order that makes it small.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "renumber.h"

namespace {

using fieldmesh::Connectivity;

std::vector<int> identity(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

TEST(FieldmeshRenumber, TheProfileIsThatOfTheMatrixTheProgramsAssemble) {
  // Two triangles on a square, 0 1 3 and 0 3 2: rows 0 to 3 reach back to 0, 0, 0 and 0.
  const Connectivity square = {{0, 1, 3}, {0, 3, 2}};
  const std::vector<bool> none(4, false), last{false, false, false, true};
  EXPECT_EQ(numbering::assembled_profile(4, square, none, identity(4)), 0 + 1 + 2 + 3);
  // Numbered 3 0 2 1 instead: row 2 (node 2) couples back to row 1 only, but the row below it reaches
  // back to 0, and the solver takes row 2 from there too.
  EXPECT_EQ(numbering::assembled_profile(4, square, none, {3, 0, 2, 1}), 0 + 1 + 2 + 3);
  // Node 3 prescribed: its row is the identity's, and rows 1 and 2 reach back to 0 through node 0.
  EXPECT_EQ(numbering::assembled_profile(4, square, last, identity(4)), 0 + 1 + 2 + 0);
}

TEST(FieldmeshRenumber, AStripNumberedFromBothEndsAtOnceComesOutAlongTheStrip) {
  // A strip of 2 x 10 nodes, node k paired with node k + 10, numbered so that neighbours lie far apart:
  // triangles (k, k + 1, k + 11) and (k, k + 11, k + 10).
  const int n = 20;
  Connectivity strip;
  for (int k = 0; k + 1 < 10; ++k) {
    strip.push_back({k, k + 1, k + 11});
    strip.push_back({k, k + 11, k + 10});
  }
  const std::vector<int> position = fieldmesh::reverse_cuthill_mckee(n, strip);
  std::vector<int> sorted = position;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, identity(n));
  // Along the strip no node couples with one more than two places before it: the profile is at most
  // 2 per row, against the 10 or 11 of the rows of the lower side as given.
  EXPECT_LE(numbering::profile(n, strip, position), 2 * n);
  EXPECT_GT(numbering::profile(n, strip, identity(n)), 10 * 10);
}

}  // namespace
