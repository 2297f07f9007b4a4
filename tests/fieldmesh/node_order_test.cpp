// The order of the nodes within an element, from Gmsh's definition of its element types to the
// programs': a triangle of order N row by row from its first vertex, the eight-node quadrilateral round
// from a corner with the corners at the odd places, both counterclockwise.
#include <gmsh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "gmsh_mesh.h"
#include "hiorder_common.h"
#include "problem.h"

namespace {

class FieldmeshNodeOrder : public testing::Test {
 protected:
  static void SetUpTestSuite() { gmsh::initialize(0, nullptr, false); }
  static void TearDownTestSuite() { gmsh::finalize(); }

  static fieldmesh::ElementType type(int gmsh_type) {
    fieldmesh::ElementType t;
    gmsh::model::mesh::getElementProperties(gmsh_type, t.name, t.dim, t.order, t.nodes, t.local, t.corners);
    return t;
  }
};

bool is_permutation(std::vector<int> order) {
  std::sort(order.begin(), order.end());
  std::vector<int> all(order.size());
  std::iota(all.begin(), all.end(), 0);
  return order == all;
}

// The programs' number of the node (a, b, c) of a triangle of order n: row n - a, place c.
int triangle_number(int n, int a, int c) {
  const int r = n - a;
  return r * (r + 1) / 2 + c + 1;
}

TEST_F(FieldmeshNodeOrder, TrianglesOfOrderOneToFourRowByRowFromTheFirstVertex) {
  const int gmsh_types[] = {2, 9, 21, 23};  // the complete triangles of 3, 6, 10 and 15 nodes
  for (int n = 1; n <= 4; ++n) {
    const fieldmesh::ElementType t = type(gmsh_types[n - 1]);
    ASSERT_EQ(t.nodes, hiorder::triangle_nodes(n));
    for (bool counterclockwise : {true, false}) {
      SCOPED_TRACE("order " + std::to_string(n) + (counterclockwise ? ", counterclockwise" : ", clockwise"));
      const std::vector<int> order = fieldmesh::node_order(t, counterclockwise);
      ASSERT_EQ(order.size(), static_cast<std::size_t>(t.nodes));
      EXPECT_TRUE(is_permutation(order));
      int p = 0;  // the programs' node number, less one
      for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= r; ++c, ++p) {
          // Node p + 1 lies b = r - c steps towards the second vertex and c towards the third; Gmsh's
          // reference triangle has its second vertex at (1, 0) and its third at (0, 1), and a clockwise
          // element's second vertex is Gmsh's third.
          const int a = n - r, b = r - c;
          const int k = order[static_cast<std::size_t>(p)];
          const double u = t.local[2 * k], v = t.local[2 * k + 1];
          EXPECT_DOUBLE_EQ(u, static_cast<double>(counterclockwise ? b : c) / n) << "node " << p + 1;
          EXPECT_DOUBLE_EQ(v, static_cast<double>(counterclockwise ? c : b) / n) << "node " << p + 1;
          // The same numbering as hiorder's rotation table: making the second vertex the first takes
          // (a, b, c) to (b, c, a).
          std::int32_t rotated = 0;
          hiorder::ROTATE(rotated, p + 1, n, 1);
          EXPECT_EQ(rotated, triangle_number(n, b, a)) << "node " << p + 1;
        }
      }
    }
  }
}

TEST_F(FieldmeshNodeOrder, TheEightNodeQuadrilateralRoundFromACornerWithTheCornersAtTheOddPlaces) {
  // The reference positions of hiorder's nodes 1 to 8.
  const std::array<std::array<double, 2>, 8> program = {
      {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}}};
  const fieldmesh::ElementType t = type(16);  // Gmsh's eight-node quadrilateral
  ASSERT_EQ(t.nodes, 8);
  for (bool counterclockwise : {true, false}) {
    SCOPED_TRACE(counterclockwise ? "counterclockwise" : "clockwise");
    const std::vector<int> order = fieldmesh::node_order(t, counterclockwise);
    ASSERT_EQ(order.size(), 8u);
    EXPECT_TRUE(is_permutation(order));
    // Gmsh's positions of the nodes in the programs' order are the programs' positions turned about the
    // centre, or for a clockwise element mirrored: one of the square's symmetries that keeps or turns the
    // sense of going round, as the element asks.
    int symmetries = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
      const double c = std::round(std::cos(quarter * M_PI / 2)), s = std::round(std::sin(quarter * M_PI / 2));
      bool all = true;
      for (std::size_t m = 0; m < 8; ++m) {
        const double x = program[m][0], y = counterclockwise ? program[m][1] : -program[m][1];
        const int k = order[m];
        all = all && t.local[2 * k] == c * x - s * y && t.local[2 * k + 1] == s * x + c * y;
      }
      symmetries += all;
    }
    EXPECT_EQ(symmetries, 1);
  }
}

TEST_F(FieldmeshNodeOrder, NoneForTheQuadrilateralsOtherThanEightNodedAndForIncompleteTriangles) {
  for (int gmsh_type : {3, 10, 20, 22}) {  // quadrilaterals of 4 and 9 nodes, incomplete triangles
    EXPECT_TRUE(fieldmesh::node_order(type(gmsh_type), true).empty()) << gmsh_type;
  }
}

}  // namespace
