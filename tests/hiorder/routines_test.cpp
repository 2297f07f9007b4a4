// The routines of hiorder one by one: ROTATE, TRIELM, ISOSHP and ISO8EL, MESHIN and ADDELM.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "hiorder.h"
#include "hiorder_common.h"
#include "reals.h"
#include "rig.h"

namespace {

using fc::Real;
using namespace fc::literals;

using fc_test::f;

// One element's routines with a mesh set by hand; the reports they write are kept.
struct Bench : fc_test::Rig<hiorder::Program> {
  // The global matrix as the main routine clears it before the assembly, whole.
  Bench() : fc_test::Rig<hiorder::Program>("hiorder", "", 1.0e30_r) {
    // ADDELM adds to what smat already holds, so the sums its test expects count on this start
    // from zero.
    fc::MATZER(p->gsys.smat, hiorder::MXNODE, hiorder::MXNODE);
  }

  // Element ie with the nodes at the given points, numbered 1, 2, ... in that order.
  void element(std::int32_t ie, const std::vector<std::pair<double, double>>& points) {
    // Replaces the node count and the coordinates of the whole mesh, so a second call on the same
    // Bench renumbers from 1 again. The element number is free: the error tests pass 2 or 7 to see
    // it come back inside the reported number. nelems is left alone, since the routines called
    // here are handed the element directly.
    auto& m = p->mesh;
    m.nnodes = static_cast<std::int32_t>(points.size());
    for (std::int32_t k = 1; k <= m.nnodes; ++k) {
      // The points count from 0 and the mesh arrays from 1. Narrowing to float comes first, so a
      // coordinate such as 0.8660254 enters as its nearest single-precision value.
      m.x(k) = Real::from_float(static_cast<float>(points[k - 1].first));
      m.y(k) = Real::from_float(static_cast<float>(points[k - 1].second));
      m.elnode(k, ie) = k;
    }
    m.nodcnt(ie) = m.nnodes;
  }

  // The first-order universal matrices: T = (1/12)[[2,1,1],[1,2,1],[1,1,2]], Q = (1/2)[[0,0,0],[0,1,-1],[0,-1,1]],
  // packed (1,1), (2,1), (2,2), (3,1), (3,2), (3,3).
  void first_order_unimat() {
    // The numerators in packed order, the divisors being applied in the loop. For example t[2] = 2
    // becomes T(2,2) = 2/12, and q[4] = -1 becomes Q(3,2) = -1/2.
    const std::array<std::int32_t, 6> t = {2, 1, 2, 1, 1, 2};
    const std::array<std::int32_t, 6> q = {0, 0, 1, 0, -1, 1};
    for (std::int32_t k = 1; k <= 6; ++k) {
      p->unimat.ttria1(k) = fc::real(t[k - 1]) / 12.0_r;
      p->unimat.qtria1(k) = fc::real(q[k - 1]) / 2.0_r;
    }
  }
};

// ---------------------------------------------------------------------------------------------------------
// ROTATE

TEST(HiorderRotate, TheCasesOfOrderTwo) {
  struct Case {
    std::int32_t oldnod, nrot, newnod;
  };
  // Nodes of order 2 are numbered row by row from the first vertex: 1, then 2 3, then 4 5 6, so
  // the vertices are 1, 4 and 6. One renumbering takes node 1 to 6, a second takes it to 4 and a
  // third brings it back to 1.
  const Case cases[] = {
      {1, 1, 6}, {1, 2, 4}, {2, 1, 3}, {2, 2, 5},  // the second vertex made the first, then the third
      {1, 3, 1}, {5, 3, 5}, {4, 6, 4},             // three renumberings give the identity
      {1, 4, 6},                                   // only the remainder by 3 counts
      {1, 0, 1}, {1, -1, 1}, {3, -2, 3},           // no renumbering for a count of 0 or below
  };
  for (const Case& c : cases) {
    // No node has the number 0, so a call that left its output unwritten would fail the comparison
    // instead of passing on an old value.
    std::int32_t newnod = 0;
    hiorder::ROTATE(newnod, c.oldnod, 2, c.nrot);
    EXPECT_EQ(newnod, c.newnod) << "node " << c.oldnod << " nrot " << c.nrot;
  }
}

// Node (a, b, c) of a triangle of order N (a + b + c = N, a the steps towards the first vertex, b the second,
// c the third) is number r(r+1)/2 + c + 1 with r = N - a; one renumbering gives it the number of (b, c, a).
TEST(HiorderRotate, EveryOrderFollowsTheTriangleCoordinates) {
  // The steps b are not needed, as they follow from order - a - c. For order 2 and (0, 1, 1), r is
  // 2 and the number is 3 + 1 + 1 = 5.
  const auto number = [](std::int32_t order, std::int32_t a, std::int32_t c) {
    const std::int32_t r = order - a;
    return r * (r + 1) / 2 + c + 1;
  };
  // The two inner loops reach each node of the triangle once, (order + 1)(order + 2) / 2 of them,
  // from 3 for order 1 to 28 for order 6.
  for (std::int32_t order = 1; order <= 6; ++order) {
    for (std::int32_t a = 0; a <= order; ++a) {
      for (std::int32_t b = 0; a + b <= order; ++b) {
        const std::int32_t c = order - a - b;
        std::int32_t once = 0, twice = 0;
        hiorder::ROTATE(once, number(order, a, c), order, 1);
        hiorder::ROTATE(twice, number(order, a, c), order, 2);
        // The lambda takes the first and third coordinates only, so (b, c, a) is passed as b, a.
        // The second renumbering gives (c, a, b), passed below as c, b.
        EXPECT_EQ(once, number(order, b, a)) << "order " << order << " (" << a << "," << b << "," << c << ")";
        EXPECT_EQ(twice, number(order, c, b)) << "order " << order << " (" << a << "," << b << "," << c << ")";
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// TRIELM

// The first-order stiffness matrix of a triangle by the gradients of its shape functions:
// K(i, j) = (b_i b_j + c_i c_j) / (4 A), with b_i = y_j - y_k and c_i = x_k - x_j over the cyclic (i, j, k).
std::array<std::array<double, 3>, 3> gradient_stiffness(const std::vector<std::pair<double, double>>& v) {
  // For the unit right triangle b[0] = 0 - 1 = -1 and c[0] = 0 - 1 = -1, while b[1] = 1 and c[1] =
  // 0. With area2 = 1 that gives K(1,1) = 2/2 = 1 and K(1,2) = -1/2, the values the exact test
  // below expects.
  double b[3], c[3];
  for (int i = 0; i < 3; ++i) {
    const auto& pj = v[(i + 1) % 3];
    const auto& pk = v[(i + 2) % 3];
    b[i] = pj.second - pk.second;
    c[i] = pk.first - pj.first;
  }
  // Twice the area, which is why the divisor 4 A is written 2 * area2. Listing the vertices
  // clockwise flips the sign of every b and c, which cancels in their products, so with the
  // absolute value the result does not depend on the orientation.
  const double area2 = std::abs((v[1].first - v[0].first) * (v[2].second - v[0].second) -
                                (v[2].first - v[0].first) * (v[1].second - v[0].second));
  std::array<std::array<double, 3>, 3> k{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) k[i][j] = (b[i] * b[j] + c[i] * c[j]) / (2.0 * area2);
  }
  return k;
}

// TRIELM builds its matrices from the universal matrices and the vertex geometry. The expected
// stiffness comes by another route, the shape function gradients, so an error in the cotangents or
// in the packing cannot hide in both. Each case gets a new Bench, so no matrix or report carries
// over.
TEST(HiorderTrielm, FirstOrderMatricesOfTriangles) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> vertices;
  };
  const Case cases[] = {
      {"the unit right triangle: A = 0.5, cotangents 0, 1, 1", {{0, 0}, {1, 0}, {0, 1}}},
      {"the same triangle listed clockwise: the same positive area", {{0, 0}, {0, 1}, {1, 0}}},
      {"an equilateral triangle: every cotangent 0.5773503", {{0, 0}, {1, 0}, {0.5, 0.8660254}}},
      {"an obtuse triangle away from the origin", {{1.5, 1.0}, {4.0, 2.25}, {1.75, 1.5}}},
      {"a large clockwise triangle", {{-3.0, 2.0}, {-1.0, 9.0}, {6.0, -4.0}}},
  };
  for (const Case& c : cases) {
    Bench b;
    b.first_order_unimat();
    b.element(1, c.vertices);
    // A true result means the element has matrices; the assertion stops the test before entries
    // that were never computed are compared.
    ASSERT_TRUE(b.p->TRIELM(1)) << c.what;
    const auto k = gradient_stiffness(c.vertices);
    // The same absolute cross product as in gradient_stiffness, halved. The large clockwise
    // triangle gives 2 * (-6) - 9 * 7 = -75, hence an area of 37.5.
    const double area = std::abs((c.vertices[1].first - c.vertices[0].first) *
                                     (c.vertices[2].second - c.vertices[0].second) -
                                 (c.vertices[2].first - c.vertices[0].first) *
                                     (c.vertices[1].second - c.vertices[0].second)) /
                        2.0;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        // The trace sets the size of the rounding error allowed, so an entry whose exact value is
        // 0, such as K(2,3) of the unit right triangle, still gets a tolerance that fits the
        // element.
        const double scale = std::abs(k[0][0]) + std::abs(k[1][1]) + std::abs(k[2][2]);
        EXPECT_NEAR(f(b.p->elwork.stiff(i, j)), k[i - 1][j - 1], 1e-6 * scale) << c.what << " (" << i << "," << j << ")";
        EXPECT_NEAR(f(b.p->elwork.srcmat(i, j)), area * (i == j ? 2.0 : 1.0) / 12.0, 1e-6 * area)
            << c.what << " (" << i << "," << j << ")";
      }
    }
    EXPECT_EQ(b.text(), "") << c.what;
  }
}

// Every stiffness entry here is a multiple of one half and has an exact binary form, so equality
// is demanded. The thirds in 1/12 and 1/24 have none, so those two expected values are computed in
// Real and rounded the same way.
TEST(HiorderTrielm, TheUnitRightTriangleExactly) {
  Bench b;
  b.first_order_unimat();
  b.element(1, {{0, 0}, {1, 0}, {0, 1}});
  ASSERT_TRUE(b.p->TRIELM(1));
  const float stiff[3][3] = {{1.0f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.0f}, {-0.5f, 0.0f, 0.5f}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(f(b.p->elwork.stiff(i, j)), stiff[i - 1][j - 1]) << i << "," << j;
  }
  EXPECT_EQ(f(b.p->elwork.srcmat(1, 1)), f(1.0_r / 12.0_r));
  EXPECT_EQ(f(b.p->elwork.srcmat(2, 1)), f(1.0_r / 24.0_r));
}

// The geometry is a sound triangle, so the node count alone causes the refusal. TRIELM then
// returns false instead of ending the run, and reports 1000 plus the element number, 1002 for
// element 2.
TEST(HiorderTrielm, ACountWithoutElementMatricesIsReportedAndGetsNone) {
  for (std::int32_t count : {1, 4, 8, 16, 0}) {
    Bench b;
    b.first_order_unimat();
    b.element(2, {{0, 0}, {1, 0}, {0, 1}});
    // The count is overwritten only after element() has set it to 3, as element() derives it from
    // the number of points.
    b.p->mesh.nodcnt(2) = count;
    EXPECT_FALSE(b.p->TRIELM(2)) << count;
    EXPECT_EQ(b.text(), " \r\n Error  in  routine TRIELM, error number  1002\r\n") << count;
    EXPECT_EQ(f(b.p->elwork.stiff(1, 1)), 0.0f) << count;
    EXPECT_EQ(f(b.p->elwork.srcmat(1, 1)), 0.0f) << count;
  }
}

// In both cases the cross product of the sides is exactly zero in single precision, for example 1
// * 3 - 3 * 1 for the collinear points. The report number is 2000 plus the element number, 2007
// for element 7, which sets it apart from the 1000 range of an unsupported count.
TEST(HiorderTrielm, ADegenerateTriangleIsReportedAndItsCotangentsDivideByZero) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> vertices;
  };
  const Case cases[] = {
      {"three collinear vertices", {{0, 0}, {1, 1}, {3, 3}}},
      {"two vertices that coincide", {{0, 0}, {2, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    Bench b;
    b.first_order_unimat();
    b.element(7, c.vertices);
    try {
      // The return value does not matter, since the call has to leave by the exception. Reaching
      // the next line is the failure.
      b.p->TRIELM(7);
      ADD_FAILURE() << c.what << ": no fault";
    } catch (const fc::Fatal& fault) {
      EXPECT_EQ(fault.kind(), fc::FatalKind::arithmetic) << c.what;
    }
    // Read after the exception has been caught, which shows that the report is written before the
    // division is attempted.
    EXPECT_EQ(b.text(), " \r\n Error  in  routine TRIELM, error number  2007\r\n") << c.what;
  }
}

// ---------------------------------------------------------------------------------------------------------
// ISOSHP and ISO8EL

// Positions of the eight nodes in the reference square.
constexpr double node_xi[8] = {1, 0, -1, -1, -1, 0, 1, 1};
// Together with node_xi this runs counterclockwise from the corner (1, 1). Odd nodes are corners
// and even nodes mid-sides, with nodes 2 and 6 at xi = 0 and nodes 4 and 8 at eta = 0. The
// clockwise test and the curved-side test rely on this order.
constexpr double node_eta[8] = {1, 1, 1, 0, -1, -1, -1, 0};

// The value of one shape function at a point and its two derivatives with respect to the reference
// coordinates, compared with alpha(m), dalpha(1, m) and dalpha(2, m).
struct Shape {
  double value, dxi, deta;
};

// The serendipity shape function of node m from its position: corners (1 + xi xi_m)(1 + eta eta_m)
// (xi xi_m + eta eta_m - 1) / 4, mid-side nodes (1 - xi^2)(1 + eta eta_m) / 2 or (1 + xi xi_m)(1 - eta^2) / 2.
Shape serendipity(int m, double xi, double eta) {
  const double a = node_xi[m - 1], b = node_eta[m - 1];
  // Comparing with 0 exactly is sound because the position tables hold nothing but -1, 0 and 1. At
  // its own node a corner function gives 2 * 2 * 1 / 4 = 1.
  if (a != 0 && b != 0) {
    return {(1 + xi * a) * (1 + eta * b) * (xi * a + eta * b - 1) / 4, a * (1 + eta * b) * (2 * xi * a + eta * b) / 4,
            b * (1 + xi * a) * (xi * a + 2 * eta * b) / 4};
  }
  if (a == 0) return {(1 - xi * xi) * (1 + eta * b) / 2, -xi * (1 + eta * b), b * (1 - xi * xi) / 2};
  return {(1 + xi * a) * (1 - eta * eta) / 2, a * (1 - eta * eta) / 2, -eta * (1 + xi * a)};
}

// The reference square stretched by sx and sy in the node order of the tables, so with sx = 2 node
// 8 lies at (2, 0). With both factors 1 the element coincides with its reference square.
std::vector<std::pair<double, double>> square_nodes(double sx, double sy) {
  std::vector<std::pair<double, double>> points;
  for (int m = 0; m < 8; ++m) points.emplace_back(sx * node_xi[m], sy * node_eta[m]);
  return points;
}

constexpr double gauss_points[5] = {-0.9061799, -0.5384693, 0.0, 0.5384693, 0.9061799};

TEST(HiorderIsoshp, ShapeFunctionsAndDerivativesOfTheSerendipityElement) {
  Bench b;
  b.element(1, square_nodes(1, 1));
  // The last point lies on the side xi = -1, where the functions of nodes 1, 2, 6, 7 and 8 vanish
  // although some of their derivatives do not.
  const std::pair<double, double> points[] = {{0.3, -0.7}, {-0.9061799, 0.5384693}, {0.25, 0.5}, {-1, 0.125}};
  for (const auto& [xi, eta] : points) {
    b.p->ISOSHP(1, Real::from_float(static_cast<float>(xi)), Real::from_float(static_cast<float>(eta)));
    for (int m = 1; m <= 8; ++m) {
      // The expected value is taken at the float nearest to each coordinate, the point ISOSHP is
      // given. A double 0.3 would differ from it slightly before ISOSHP had computed anything.
      const Shape s = serendipity(m, static_cast<float>(xi), static_cast<float>(eta));
      EXPECT_NEAR(f(b.p->isopar.alpha(m)), s.value, 1e-6) << "alpha " << m << " at " << xi << "," << eta;
      EXPECT_NEAR(f(b.p->isopar.dalpha(1, m)), s.dxi, 1e-6) << "d/dxi " << m << " at " << xi << "," << eta;
      EXPECT_NEAR(f(b.p->isopar.dalpha(2, m)), s.deta, 1e-6) << "d/deta " << m << " at " << xi << "," << eta;
    }
  }
}

// With both coordinates in -1, 0 and 1 the products are small whole numbers, so the results are
// compared for equality and not within a tolerance. k counts from 0 and m from 1, hence k + 1.
TEST(HiorderIsoshp, EachShapeFunctionIsOneAtItsNodeAndZeroAtTheOthers) {
  Bench b;
  b.element(1, square_nodes(1, 1));
  for (int k = 0; k < 8; ++k) {
    b.p->ISOSHP(1, Real::from_float(static_cast<float>(node_xi[k])), Real::from_float(static_cast<float>(node_eta[k])));
    for (int m = 1; m <= 8; ++m) EXPECT_EQ(f(b.p->isopar.alpha(m)), m == k + 1 ? 1.0f : 0.0f) << m << " at node " << k + 1;
  }
}

// The map is x = sx * xi and y = sy * eta, so the Jacobian is diagonal and the same at each of the
// 25 points. For the rectangle that means 2 and 1 on the diagonal, a determinant of 2 and
// gram(1,1) = 1/4.
TEST(HiorderIsoshp, JacobianOfTheSquareAndOfAStretchedRectangle) {
  struct Case {
    const char* what;
    double sx, sy;
  };
  const Case cases[] = {{"the square (+-1, +-1)", 1, 1}, {"a rectangle scaled by 2 in x", 2, 1}};
  for (const Case& c : cases) {
    Bench b;
    b.element(1, square_nodes(c.sx, c.sy));
    for (double xi : gauss_points) {
      for (double eta : gauss_points) {
        b.p->ISOSHP(1, Real::from_float(static_cast<float>(xi)), Real::from_float(static_cast<float>(eta)));
        const auto& ip = b.p->isopar;
        // Within an ulp or two of the exact map.
        const double tol = 3e-7 * c.sx;
        EXPECT_NEAR(f(ip.jac(1, 1)), c.sx, tol) << c.what;
        EXPECT_NEAR(f(ip.jac(1, 2)), 0.0, tol) << c.what;
        EXPECT_NEAR(f(ip.jac(2, 1)), 0.0, tol) << c.what;
        EXPECT_NEAR(f(ip.jac(2, 2)), c.sy, tol) << c.what;
        EXPECT_NEAR(f(ip.detj), c.sx * c.sy, tol) << c.what;
        // The gram matrix squares the inverse, which doubles the relative error.
        EXPECT_NEAR(f(ip.gram(1, 1)), 1.0 / (c.sx * c.sx), 6e-7) << c.what;
        EXPECT_NEAR(f(ip.gram(1, 2)), 0.0, 6e-7) << c.what;
        EXPECT_NEAR(f(ip.gram(2, 2)), 1.0 / (c.sy * c.sy), 6e-7) << c.what;
      }
    }
  }
}

// The exact integrals over the square, to six decimals; the single-precision Gauss rule lands within one
// unit of the sixth decimal of them (stiff(2, 2) comes out 2.311112).
TEST(HiorderIso8el, TheSquareToSixDecimals) {
  Bench b;
  b.element(1, square_nodes(1, 1));
  b.p->ISO8EL(1);
  struct Entry {
    const char* matrix;
    int i, j;
    double value;
  };
  // The entries cover the different positions nodes can have to each other: a corner and a
  // mid-side with themselves, a corner with its neighbouring mid-side, two corners on one side,
  // opposite corners, and two neighbouring mid-sides.
  const Entry entries[] = {
      {"srcmat", 1, 1, 0.133333}, {"srcmat", 2, 2, 0.711111}, {"srcmat", 1, 2, -0.133333},
      {"srcmat", 1, 3, 0.044444}, {"srcmat", 1, 5, 0.066667}, {"stiff", 1, 1, 1.155556},
      {"stiff", 2, 2, 2.311111},  {"stiff", 1, 2, -0.822222}, {"stiff", 1, 3, 0.500000},
      {"stiff", 1, 5, 0.511111},  {"stiff", 2, 4, 0.000000},
  };
  const auto& e = b.p->elwork;
  for (const Entry& x : entries) {
    const Real v = std::string(x.matrix) == "stiff" ? e.stiff(x.i, x.j) : e.srcmat(x.i, x.j);
    // The added 1.0e-7 leaves room for the rounding of the six-decimal table itself, so a value
    // one unit off in the last decimal still passes.
    EXPECT_NEAR(f(v), x.value, 1.0e-6 + 1.0e-7) << x.matrix << "(" << x.i << "," << x.j << ")";
  }
  // The shape functions add up to 1 everywhere, so the entries of srcmat add up to the area, 4
  // here. A constant has no gradient, so each row of stiff adds up to 0.
  double total = 0;
  for (int i = 1; i <= 8; ++i) {
    double row = 0;
    for (int j = 1; j <= 8; ++j) {
      total += f(e.srcmat(i, j));
      row += f(e.stiff(i, j));
      EXPECT_EQ(f(e.srcmat(i, j)), f(e.srcmat(j, i)));
      EXPECT_EQ(f(e.stiff(i, j)), f(e.stiff(j, i)));
    }
    EXPECT_NEAR(row, 0.0, 1e-5) << "row " << i;
  }
  EXPECT_NEAR(total, 4.0, 1e-5);
  EXPECT_EQ(b.text(), "");
}

// ISO8EL keeps the sign of the Jacobian determinant, which a clockwise numbering makes negative,
// unlike TRIELM, which gives the same positive area either way. Clockwise elements in a mesh would
// therefore be subtracted, so the numbering of quadrilaterals has to be counterclockwise.
TEST(HiorderIso8el, NumberingTheSquareClockwiseNegatesBothMatrices) {
  Bench ccw, cw;
  ccw.element(1, square_nodes(1, 1));
  // From the same corner the other way round: local node m of the clockwise element is node from_ccw[m].
  const int from_ccw[8] = {1, 8, 7, 6, 5, 4, 3, 2};
  std::vector<std::pair<double, double>> points;
  for (int m = 0; m < 8; ++m) points.emplace_back(node_xi[from_ccw[m] - 1], node_eta[from_ccw[m] - 1]);
  cw.element(1, points);
  ccw.p->ISO8EL(1);
  cw.p->ISO8EL(1);
  for (int i = 1; i <= 8; ++i) {
    for (int j = 1; j <= 8; ++j) {
      // The two elements number the same points differently, so entry (2, 3) of the clockwise one
      // is held against entry (8, 7) of the other.
      const int pi = from_ccw[i - 1], pj = from_ccw[j - 1];
      EXPECT_NEAR(f(cw.p->elwork.stiff(i, j)), -f(ccw.p->elwork.stiff(pi, pj)), 1e-6) << i << "," << j;
      EXPECT_NEAR(f(cw.p->elwork.srcmat(i, j)), -f(ccw.p->elwork.srcmat(pi, pj)), 1e-6) << i << "," << j;
    }
  }
}

// Node 2 moved from (0, 1) to (0, 1.5) bends the top side into a parabola, which adds (2/3)(2)(0.5) to the
// area; constants still lie in the kernel of the stiffness matrix.
TEST(HiorderIso8el, ACurvedSideChangesTheElement) {
  Bench straight, curved;
  straight.element(1, square_nodes(1, 1));
  auto points = square_nodes(1, 1);
  // Index 1 is node 2, the middle of the top side. Its neighbours stay in place, so only that side
  // bends.
  points[1].second = 1.5;
  curved.element(1, points);
  straight.p->ISO8EL(1);
  curved.p->ISO8EL(1);
  const auto& e = curved.p->elwork;
  double total = 0;
  for (int i = 1; i <= 8; ++i) {
    double row = 0;
    for (int j = 1; j <= 8; ++j) {
      total += f(e.srcmat(i, j));
      row += f(e.stiff(i, j));
    }
    EXPECT_NEAR(row, 0.0, 1e-5) << "row " << i;
  }
  EXPECT_NEAR(total, 4.0 + 2.0 / 3.0, 1e-5);
  // The difference must exceed 0.01, far more than rounding could cause, so the test fails if the
  // moved mid-side node is ignored and the corners alone are used.
  EXPECT_GT(std::abs(f(e.stiff(2, 2)) - f(straight.p->elwork.stiff(2, 2))), 1e-2);
  EXPECT_GT(std::abs(f(e.srcmat(2, 2)) - f(straight.p->elwork.srcmat(2, 2))), 1e-2);
}

// Eight good nodes are in place and only the count is changed. The number reported is the count
// itself, 6, and not a code built from the element number as in TRIELM.
TEST(HiorderIso8el, AnotherNodeCountIsReportedAndGetsNoMatrices) {
  Bench b;
  b.element(1, square_nodes(1, 1));
  b.p->mesh.nodcnt(1) = 6;
  b.p->ISO8EL(1);
  EXPECT_EQ(b.text(), " \r\n Error  in  routine ISO8EL, error number     6\r\n");
  EXPECT_EQ(f(b.p->elwork.stiff(1, 1)), 0.0f);
}

// ---------------------------------------------------------------------------------------------------------
// MESHIN

struct Lists {
  // What MESHIN stored, in a form that compares with ==. fixed holds only the nodes flagged as
  // prescribed, each with its potential.
  std::int32_t nnodes, nelems;
  std::vector<std::int32_t> nodcnt;
  std::map<std::int32_t, float> fixed;
};

// Runs MESHIN alone on the given text. The mesh is copied out because the Common object dies with
// the lambda. If MESHIN leaves by an exception the copy is skipped, so after a fatal end only r
// tells anything.
Lists meshin(std::string_view input, harness::Result& r) {
  hiorder::Mesh mesh;
  r = harness::run_body(input, [&mesh](fc::Console& con) {
    // The last argument is the value the first node line is compared with, so a first line of
    // 1.0e30 1.0e30 counts as a repetition and ends the list.
    auto p = std::make_unique<hiorder::Common>(con, 1.0e30_r);
    p->MESHIN();
    mesh = p->mesh;
  });
  Lists l{mesh.nnodes, mesh.nelems, {}, {}};
  for (std::int32_t e = 1; e <= mesh.nelems; ++e) l.nodcnt.push_back(mesh.nodcnt(e));
  for (std::int32_t n = 1; n <= mesh.nnodes; ++n) {
    if (mesh.fixed(n)) l.fixed[n] = f(mesh.pot(n));
  }
  return l;
}

// The seventh line repeats the sixth and so ends the node list: six nodes from seven lines.
constexpr std::string_view six_nodes = "0 0\n1 0\n2 0\n0 1\n1 1\n2 1\n2 1\n";

TEST(HiorderMeshin, HowTheListsEnd) {
  struct Case {
    const char* what;
    std::string input;
    Lists expected;
  };
  const std::string nodes(six_nodes);
  // MESHIN reads nodes, elements and potentials in turn, and each list needs its own ending, so
  // most inputs repeat a line two or three times. A closing "0 0" ends the potentials at once
  // because it names node 0. In the slash case the remaining "2 6" is absent from the expected
  // potentials, which shows that the slash ended the list before it.
  const Case cases[] = {
      {"a first node line of 1.0e30 1.0e30 ends the node list at once", "1.0e30 1.0e30\n0 0\n0 0\n",
       {0, 0, {}, {}}},
      {"a node repeating one coordinate is new, one repeating both ends the list",
       "0 0\n0 1\n1 1\n1 1\n3 0 1 2 3\n3 0 1 2 3\n1 5\n1 5\n", {3, 1, {3}, {{1, 5.0f}}}},
      {"an element line repeating the first nn numbers ends the list whatever its count and source",
       nodes + "6 0.5 1 2 3 4 5 6\n3 9.0 1 2 3\n0 0\n", {6, 1, {6}, {}}},
      {"a permutation of the previous numbers is a new element", nodes + "3 0 1 2 3\n3 0 2 1 3\n3 0 2 1 3\n0 0\n",
       {6, 2, {3, 3}, {}}},
      {"positions beyond a shorter element keep the numbers of the one before",
       nodes + "6 0 1 2 3 4 5 6\n3 0 4 5 6\n6 0 4 5 6 4 5 6\n0 0\n", {6, 2, {6, 3}, {}}},
      {"a first element line of zeros ends the list", nodes + "3 0 0 0 0\n0 0\n", {6, 0, {}, {}}},
      {"a node count of 0 ends the list", nodes + "3 0 1 2 3\n0 1.5\n0 0\n", {6, 1, {3}, {}}},
      {"a first fixed-potential line of node 0 ends the list", nodes + "3 0 1 2 3\n3 0 1 2 3\n0 7\n1 5\n",
       {6, 1, {3}, {}}},
      {"two lines with the same node end the list at the second, its value unused",
       nodes + "3 0 1 2 3\n3 0 1 2 3\n1 5\n1 9\n2 3\n", {6, 1, {3}, {{1, 5.0f}}}},
      {"a node prescribed twice keeps the later value",
       nodes + "3 0 1 2 3\n3 0 1 2 3\n1 5\n2 3\n1 7\n1 7\n", {6, 1, {3}, {{1, 7.0f}, {2, 3.0f}}}},
      {"input ending after the last potential ends the list", nodes + "3 0 1 2 3\n3 0 1 2 3\n1 5\n2 -3",
       {6, 1, {3}, {{1, 5.0f}, {2, -3.0f}}}},
      {"after one entry a slash ends each list", "0 0\n1 0\n/\n3 0 1 2 2\n/\n1 4\n/\n2 6\n",
       {2, 1, {3}, {{1, 4.0f}}}},
  };
  for (const Case& c : cases) {
    harness::Result r{};
    const Lists l = meshin(c.input, r);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(l.nnodes, c.expected.nnodes) << c.what;
    EXPECT_EQ(l.nelems, c.expected.nelems) << c.what;
    EXPECT_EQ(l.nodcnt, c.expected.nodcnt) << c.what;
    EXPECT_EQ(l.fixed, c.expected.fixed) << c.what;
  }
}

TEST(HiorderMeshin, EndOfInputInTheNodeOrElementListIsFatal) {
  struct Case {
    const char* what;
    std::string input;
    std::string err;
  };
  const Case cases[] = {
      {"in the node list", "0 0\n1 0\n", "hiorder: input ended after line 2 where more numbers were needed\n"},
      {"in the element list", std::string(six_nodes) + "3 0 1 2 3\n6 0 1 2\n",
       "hiorder: input ended after line 9 where more numbers were needed\n"},
  };
  for (const Case& c : cases) {
    harness::Result r{};
    meshin(c.input, r);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------------------
// ADDELM

// K = [[2,-1,-1],[-1,2,-1],[-1,-1,2]], M = I, source 3, node 2 prescribed to 5: row 1 gets K(1,1) and K(1,3)
// and rhs 3 - K(1,2)*5 = 8, row 2 becomes the identity row with 5, row 3 gets K(3,1), K(3,3) and 5 + 3 = 8.
TEST(HiorderAddelm, PrescribedPotentialsMoveToTheRightHandSide) {
  // The local nodes 1 to 3 are also the global ones, so the element matrices can be compared with
  // the global rows directly.
  Bench b;
  b.element(1, {{0, 0}, {1, 0}, {0, 1}});
  auto& m = b.p->mesh;
  m.source(1) = 3.0_r;
  m.fixed(2) = true;
  m.pot(2) = 5.0_r;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // The matrices are written by hand in place of a call to TRIELM, so the test depends on the
      // assembly alone.
      b.p->elwork.stiff(i, j) = fc::real(i == j ? 2 : -1);
      b.p->elwork.srcmat(i, j) = i == j ? 1.0_r : 0.0_r;
    }
  }
  const float smat_once[3][3] = {{2, 0, -1}, {0, 1, 0}, {-1, 0, 2}};
  const float rhs_once[3] = {8, 5, 8};
  // The second pass stands for another element sharing all three nodes. Rows 1 and 3 double, for
  // example rhs from 8 to 16 and smat(1,1) from 2 to 4, while the prescribed row must stay 1 and 5
  // for the node to keep its potential.
  for (int times = 1; times <= 2; ++times) {
    b.p->ADDELM(1);
    for (int i = 1; i <= 3; ++i) {
      // The identity row of the prescribed node is set, not summed.
      const float factor = i == 2 ? 1.0f : static_cast<float>(times);
      EXPECT_EQ(f(b.p->gsys.rhs(i)), factor * rhs_once[i - 1]) << "after " << times << ", row " << i;
      for (int j = 1; j <= 3; ++j) {
        // Row 2 and column 2 are the same after either pass: the column entries stay 0, since
        // their share has gone to the right-hand side.
        const float expected = i == 2 || j == 2 ? smat_once[i - 1][j - 1] : times * smat_once[i - 1][j - 1];
        EXPECT_EQ(f(b.p->gsys.smat(i, j)), expected) << "after " << times << ", (" << i << "," << j << ")";
      }
    }
  }
}

}  // namespace
