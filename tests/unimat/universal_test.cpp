// The universal matrices: node numbering against the programs' rotation table, closed forms of order 1,
// exact properties of every order, and the composed element matrices of real triangles against the
// same matrices integrated directly.
#include "universal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using unimat::Matrix;
using unimat::Rational;

// The rotation table of the high-order programs: entry i of an order is the new number of node i once
// the second vertex becomes the first, the third the second and the first the third.
const std::vector<int> rotnod[] = {
    {3, 1, 2},
    {6, 3, 5, 1, 2, 4},
    {10, 6, 9, 3, 5, 8, 1, 2, 4, 7},
    {15, 10, 14, 6, 9, 13, 3, 5, 8, 12, 1, 2, 4, 7, 11},
};

int rotated(int order, int node) { return rotnod[order - 1][static_cast<std::size_t>(node - 1)]; }

TEST(UnimatNodeNumbering, RotationTableTakesCoordinatesABCToBCA) {
  for (int order = 1; order <= unimat::max_order; ++order) {
    const int n = unimat::node_count(order);
    ASSERT_EQ(static_cast<int>(rotnod[order - 1].size()), n);
    for (int node = 1; node <= n; ++node) {
      SCOPED_TRACE("order " + std::to_string(order) + ", node " + std::to_string(node));
      auto t = unimat::node_coordinates(order, node);
      EXPECT_EQ(t.a + t.b + t.c, order);
      EXPECT_EQ(unimat::node_number(order, t), node);
      EXPECT_EQ(unimat::node_number(order, {t.b, t.c, t.a}), rotated(order, node));
    }
  }
}

TEST(UnimatNodeNumbering, VerticesAndRowsAreWhereTheElementRoutineTakesThem) {
  for (int order = 1; order <= unimat::max_order; ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    const int n = unimat::node_count(order);
    EXPECT_EQ(n, (order + 1) * (order + 2) / 2);
    auto first = unimat::node_coordinates(order, 1);
    auto second = unimat::node_coordinates(order, n - order);
    auto third = unimat::node_coordinates(order, n);
    EXPECT_TRUE(first.a == order && first.b == 0 && first.c == 0);
    EXPECT_TRUE(second.a == 0 && second.b == order && second.c == 0);
    EXPECT_TRUE(third.a == 0 && third.b == 0 && third.c == order);
  }
  // Order 2, node 5: the last row (a = 0), second position from the side of the second vertex.
  auto mid = unimat::node_coordinates(2, 5);
  EXPECT_TRUE(mid.a == 0 && mid.b == 1 && mid.c == 1);
}

TEST(UnimatNodeNumbering, RefusesWhatLiesOutsideTheTriangle) {
  EXPECT_THROW(unimat::node_coordinates(2, 0), std::out_of_range);
  EXPECT_THROW(unimat::node_coordinates(2, 7), std::out_of_range);
  EXPECT_THROW(unimat::node_number(2, {1, 1, 1}), std::out_of_range);
  EXPECT_THROW(unimat::node_number(2, {3, -1, 0}), std::out_of_range);
  EXPECT_THROW(unimat::node_count(0), std::out_of_range);
  EXPECT_THROW(unimat::node_count(5), std::out_of_range);
  EXPECT_THROW(unimat::Matrix(3)(4, 1), std::out_of_range);
  EXPECT_THROW(unimat::Matrix(3)(1, 0), std::out_of_range);
}

TEST(UnimatFirstOrder, MatchesTheClosedForms) {
  const int t12[3][3] = {{2, 1, 1}, {1, 2, 1}, {1, 1, 2}};  // times 1/12
  const int q2[3][3] = {{0, 0, 0}, {0, 1, -1}, {0, -1, 1}};  // times 1/2
  Matrix t = unimat::ttria(1);
  Matrix q = unimat::qtria(1);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      SCOPED_TRACE("entry " + std::to_string(i) + "," + std::to_string(j));
      EXPECT_TRUE(t(i, j) == Rational(t12[i - 1][j - 1], 12));
      EXPECT_TRUE(q(i, j) == Rational(q2[i - 1][j - 1], 2));
    }
}

class UnimatEveryOrder : public ::testing::TestWithParam<int> {};

TEST_P(UnimatEveryOrder, MatricesAreSymmetric) {
  const int order = GetParam();
  for (const Matrix& m : {unimat::ttria(order), unimat::qtria(order)})
    for (int i = 1; i <= m.n(); ++i)
      for (int j = 1; j < i; ++j) EXPECT_TRUE(m(i, j) == m(j, i)) << "entry " << i << "," << j;
}

// The basis functions sum to 1, so the entries of the mass matrix sum to the area.
TEST_P(UnimatEveryOrder, SourceMatrixSumsToOne) {
  Matrix t = unimat::ttria(GetParam());
  Rational sum;
  for (int i = 1; i <= t.n(); ++i)
    for (int j = 1; j <= t.n(); ++j) sum += t(i, j);
  EXPECT_TRUE(sum == Rational(1));
}

// A constant potential has no gradient, so every part of the stiffness matrix maps it to zero.
TEST_P(UnimatEveryOrder, StiffnessPartRowsSumToZero) {
  Matrix q = unimat::qtria(GetParam());
  for (int i = 1; i <= q.n(); ++i) {
    Rational sum;
    for (int j = 1; j <= q.n(); ++j) sum += q(i, j);
    EXPECT_TRUE(sum == Rational(0)) << "row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, UnimatEveryOrder, ::testing::Values(1, 2, 3, 4));

// Direct integration of the element matrices of one triangle, independent of the universal matrices:
// the Lagrange basis is found by interpolation in the monomials of degree up to N on the reference
// triangle, and the products are integrated with a collapsed Gauss-Legendre rule that is exact far above
// the degree 2N that the mass matrix needs.
class DirectIntegration {
 public:
  using Square = std::array<std::array<double, unimat::max_nodes>, unimat::max_nodes>;

  DirectIntegration(int order, const double (&x)[3], const double (&y)[3]) : order_(order) {
    n_ = unimat::node_count(order);
    gauss_legendre();
    interpolate();
    integrate(x, y);
  }

  Square stiffness{};
  Square mass{};

 private:
  static constexpr int points = 10;  // exact for degree 19 in each direction

  // Nodes and weights on [0, 1]: Newton's method on the Legendre polynomial from the Chebyshev guesses.
  void gauss_legendre() {
    for (int k = 0; k < points; ++k) {
      double t = std::cos(std::numbers::pi * (k + 0.75) / (points + 0.5));
      double derivative = 0;
      for (int iteration = 0; iteration < 100; ++iteration) {
        double p0 = 1, p1 = t;
        for (int m = 2; m <= points; ++m) {
          double p2 = ((2 * m - 1) * t * p1 - (m - 1) * p0) / m;
          p0 = p1;
          p1 = p2;
        }
        derivative = points * (t * p1 - p0) / (t * t - 1);
        double step = p1 / derivative;
        t -= step;
        if (std::abs(step) < 1e-16) break;
      }
      node_[k] = (1 - t) / 2;
      weight_[k] = 1 / ((1 - t * t) * derivative * derivative);
    }
  }

  // The monomials (xi - 1/3)^p (eta - 1/3)^q, p + q <= N, and their derivatives, at one point: centred
  // on the centroid they keep the basis coefficients, and so the cancellation in summing them, small.
  void monomials(double xi, double eta, double* value, double* dxi, double* deta) const {
    xi -= 1.0 / 3;
    eta -= 1.0 / 3;
    int m = 0;
    for (int p = 0; p <= order_; ++p)
      for (int q = 0; p + q <= order_; ++q, ++m) {
        value[m] = std::pow(xi, p) * std::pow(eta, q);
        dxi[m] = p == 0 ? 0 : p * std::pow(xi, p - 1) * std::pow(eta, q);
        deta[m] = q == 0 ? 0 : q * std::pow(xi, p) * std::pow(eta, q - 1);
      }
  }

  // Coefficients of each basis function: the inverse of the monomials' values at the nodes, by
  // Gauss-Jordan elimination with partial pivoting.  Node r(r+1)/2 + c + 1 lies in row r at position c,
  // that is at xi = (r - c)/N towards the second vertex and eta = c/N towards the third.
  void interpolate() {
    const auto size = static_cast<std::size_t>(n_);
    std::vector<std::vector<double>> a(size, std::vector<double>(2 * size));
    double value[unimat::max_nodes], dxi[unimat::max_nodes], deta[unimat::max_nodes];
    for (int r = 0; r <= order_; ++r)
      for (int c = 0; c <= r; ++c) {
        auto row = static_cast<std::size_t>(r * (r + 1) / 2 + c);
        monomials(static_cast<double>(r - c) / order_, static_cast<double>(c) / order_, value, dxi, deta);
        for (int m = 0; m < n_; ++m) a[row][static_cast<std::size_t>(m)] = value[m];
        a[row][size + row] = 1;
      }
    for (std::size_t k = 0; k < a.size(); ++k) {
      auto pivot = std::max_element(a.begin() + static_cast<long>(k), a.end(),
                                    [k](const auto& u, const auto& v) { return std::abs(u[k]) < std::abs(v[k]); });
      std::swap(a[k], *pivot);
      const double divisor = a[k][k];
      for (auto& e : a[k]) e /= divisor;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (i != k) {
          double f = a[i][k];
          for (std::size_t j = 0; j < a[i].size(); ++j) a[i][j] -= f * a[k][j];
        }
    }
    // coefficient_[m][i]: monomial m in basis function i (the inverse of values[node][monomial]).
    for (int m = 0; m < n_; ++m)
      for (int i = 0; i < n_; ++i)
        coefficient_[m][i] = a[static_cast<std::size_t>(m)][static_cast<std::size_t>(n_ + i)];
  }

  void integrate(const double (&x)[3], const double (&y)[3]) {
    // x = x1 + xi (x2 - x1) + eta (x3 - x1), and likewise y.
    const double j11 = x[1] - x[0], j12 = x[2] - x[0], j21 = y[1] - y[0], j22 = y[2] - y[0];
    const double det = j11 * j22 - j12 * j21;
    double value[unimat::max_nodes], dxi[unimat::max_nodes], deta[unimat::max_nodes];
    for (int ku = 0; ku < points; ++ku)
      for (int kv = 0; kv < points; ++kv) {
        // The unit square collapsed onto the reference triangle: xi = u, eta = v (1 - u).
        const double u = node_[ku], v = node_[kv];
        const double xi = u, eta = v * (1 - u);
        const double w = weight_[ku] * weight_[kv] * (1 - u) * std::abs(det);
        monomials(xi, eta, value, dxi, deta);
        double phi[unimat::max_nodes], gx[unimat::max_nodes], gy[unimat::max_nodes];
        for (int i = 0; i < n_; ++i) {
          double p = 0, pxi = 0, peta = 0;
          for (int m = 0; m < n_; ++m) {
            p += coefficient_[m][i] * value[m];
            pxi += coefficient_[m][i] * dxi[m];
            peta += coefficient_[m][i] * deta[m];
          }
          // The physical gradient through the inverse transpose of the Jacobian.
          phi[i] = p;
          gx[i] = (j22 * pxi - j21 * peta) / det;
          gy[i] = (-j12 * pxi + j11 * peta) / det;
        }
        for (int i = 0; i < n_; ++i)
          for (int j = 0; j < n_; ++j) {
            mass[i][j] += w * phi[i] * phi[j];
            stiffness[i][j] += w * (gx[i] * gx[j] + gy[i] * gy[j]);
          }
      }
  }

  int order_;
  int n_;
  double node_[points]{}, weight_[points]{};
  double coefficient_[unimat::max_nodes][unimat::max_nodes]{};
};

struct Triangle {
  std::string what;
  double x[3];
  double y[3];
};

std::vector<Triangle> triangles() {
  std::vector<Triangle> list = {
      {"unit right triangle, c1 = 0, c2 = c3 = 1", {0, 1, 0}, {0, 0, 1}},
      {"equilateral", {0, 1, 0.5}, {0, 0, std::sqrt(3.0) / 2}},
      {"obtuse at the first vertex", {0, 3, -1}, {0, 0, 0.5}},
      {"scalene, listed clockwise", {1.5, 2.75, 0.25}, {-0.5, 2.0, 1.75}},
      {"long and thin", {0, 10, 4}, {0, 0.3, 1}},
  };
  // A few more from a fixed seed, kept only if no angle is below about 6 degrees.
  std::mt19937 generator(20240611);
  std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
  while (list.size() < 10) {
    Triangle t{"random " + std::to_string(list.size() - 4), {}, {}};
    for (int k = 0; k < 3; ++k) {
      t.x[k] = coordinate(generator);
      t.y[k] = coordinate(generator);
    }
    double twice_area = std::abs((t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]));
    double longest = 0;
    for (int k = 0; k < 3; ++k)
      longest = std::max(longest, std::hypot(t.x[(k + 1) % 3] - t.x[k], t.y[(k + 1) % 3] - t.y[k]));
    if (twice_area > 0.1 * longest * longest) list.push_back(t);
  }
  return list;
}

// The cotangent at vertex k: the dot product of the two edges leaving it over twice the area.
double cotangent(const Triangle& t, int k) {
  int l = (k + 1) % 3, m = (k + 2) % 3;
  double twice_area = std::abs((t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]));
  return ((t.x[l] - t.x[k]) * (t.x[m] - t.x[k]) + (t.y[l] - t.y[k]) * (t.y[m] - t.y[k])) / twice_area;
}

class UnimatElementMatrices : public ::testing::TestWithParam<int> {};

// Since the three cotangents of the triangles vary independently, agreement for all of them also proves
// each of the three renumbered copies right on its own.
TEST_P(UnimatElementMatrices, ComposedFromUniversalMatricesEqualDirectIntegration) {
  const int order = GetParam();
  const int n = unimat::node_count(order);
  Matrix q = unimat::qtria(order);
  Matrix t = unimat::ttria(order);
  auto Q = [&](int i, int j) { return unimat::nearest_double(q(i, j)); };
  for (const Triangle& tri : triangles()) {
    SCOPED_TRACE(tri.what);
    DirectIntegration direct(order, tri.x, tri.y);
    const double area =
        std::abs((tri.x[1] - tri.x[0]) * (tri.y[2] - tri.y[0]) - (tri.x[2] - tri.x[0]) * (tri.y[1] - tri.y[0])) / 2;
    const double c1 = cotangent(tri, 0), c2 = cotangent(tri, 1), c3 = cotangent(tri, 2);
    double largest_stiffness = 0, largest_mass = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        largest_stiffness = std::max(largest_stiffness, std::abs(direct.stiffness[i][j]));
        largest_mass = std::max(largest_mass, std::abs(direct.mass[i][j]));
      }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const int i1 = rotated(order, i), j1 = rotated(order, j);
        const int i2 = rotated(order, i1), j2 = rotated(order, j1);
        const double stiffness = c1 * Q(i, j) + c2 * Q(i1, j1) + c3 * Q(i2, j2);
        EXPECT_NEAR(stiffness, direct.stiffness[i - 1][j - 1], 1e-12 * largest_stiffness)
            << "stiffness " << i << "," << j;
        EXPECT_NEAR(area * unimat::nearest_double(t(i, j)), direct.mass[i - 1][j - 1], 1e-12 * largest_mass)
            << "mass " << i << "," << j;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, UnimatElementMatrices, ::testing::Values(1, 2, 3, 4));

}  // namespace
