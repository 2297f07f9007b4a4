#include "programs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fatal.h"

namespace {

using fc::Real;
using namespace fc::literals;

float f(Real r) { return r.to_float(); }

// The table is indexed by the enumeration: an entry out of its place gives one program another's facts.
TEST(ProgramFacts, EachProgramAtItsPlaceAndFoundByItsName) {
  std::set<std::string_view> names;
  for (const fc::Program p : fc::programs) {
    EXPECT_EQ(fc::facts_of(p).program, p) << fc::name_of(p);
    EXPECT_EQ(fc::program_named(fc::name_of(p)), p) << fc::name_of(p);
    names.insert(fc::name_of(p));
  }
  EXPECT_EQ(names.size(), fc::programs.size());
  EXPECT_FALSE(fc::program_named("fieldcheck"));
}

// lintri stores the two cross products before it subtracts them; the others subtract them in one
// statement, with 32-bit intermediates.  With a = (0, 0), b = (4097, 4096), c = (4096, 4097) the products
// are 4097 * 4097 = 16785409, which single precision holds only as 16785410 (a tie at spacing 2, away
// from zero), and 4096 * 4096 = 16777216: stored, the area is (16785410 - 16777216) / 2 = 4097; in one
// statement it is the true 8193 / 2 = 4096.5.
TEST(TriangleArea, AsEachElementRoutineComputesIt) {
  struct Case {
    const char* what;
    fc::Point a, b, c;
    float stored, one_statement;
  };
  const Case cases[] = {
      {"unit right triangle", {0.0_r, 0.0_r}, {1.0_r, 0.0_r}, {0.0_r, 1.0_r}, 0.5f, 0.5f},
      {"clockwise", {0.0_r, 0.0_r}, {0.0_r, 1.0_r}, {1.0_r, 0.0_r}, 0.5f, 0.5f},
      {"off the origin", {1.0_r, 2.0_r}, {4.0_r, 2.0_r}, {1.0_r, 6.0_r}, 6.0f, 6.0f},
      {"collinear", {0.0_r, 0.0_r}, {1.0_r, 1.0_r}, {2.0_r, 2.0_r}, 0.0f, 0.0f},
      {"products beyond single precision", {0.0_r, 0.0_r}, {4097.0_r, 4096.0_r}, {4096.0_r, 4097.0_r}, 4097.0f,
       4096.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f(fc::area_of_stored_products(c.a, c.b, c.c)), c.stored) << c.what;
    EXPECT_EQ(f(fc::area_in_one_statement(c.a, c.b, c.c)), c.one_statement) << c.what;
  }
  EXPECT_EQ(fc::facts_of(fc::Program::lintri).area, &fc::area_of_stored_products);
  for (const fc::Program p : {fc::Program::hiorder, fc::Program::hiordtri, fc::Program::satmag}) {
    EXPECT_EQ(fc::facts_of(p).area, &fc::area_in_one_statement) << fc::name_of(p);
  }
}

// The eight nodes at their places on the reference square, node 1 at (1, 1), counterclockwise.
struct Quad {
  fc::Vec<Real, 8> x, y;
  Quad() {
    const float places[8][2] = {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    for (int m = 1; m <= 8; ++m) {
      x(m) = Real::from_float(places[m - 1][0]);
      y(m) = Real::from_float(places[m - 1][1]);
    }
  }
};

TEST(Isoshp, ShapeFunctionsAreOneAtTheirOwnNodeAndZeroAtTheOthers) {
  const Quad q;
  for (int n = 1; n <= 8; ++n) {
    const fc::Isopar p = fc::ISOSHP(q.x, q.y, q.x(n), q.y(n));
    for (int m = 1; m <= 8; ++m) EXPECT_EQ(f(p.alpha(m)), m == n ? 1.0f : 0.0f) << "alpha " << m << " at node " << n;
  }
}

TEST(Isoshp, TheReferenceSquareMapsOntoItself) {
  const Quad q;
  for (const Real xi : fc::xgauss) {
    for (const Real eta : fc::xgauss) {
      const fc::Isopar p = fc::ISOSHP(q.x, q.y, xi, eta);
      for (int k = 1; k <= 2; ++k) {
        for (int l = 1; l <= 2; ++l) {
          EXPECT_NEAR(f(p.jac(k, l)), k == l ? 1.0f : 0.0f, 1e-6f);
          EXPECT_NEAR(f(p.gram(k, l)), k == l ? 1.0f : 0.0f, 1e-6f);
        }
      }
      EXPECT_NEAR(f(p.detj), 1.0f, 1e-6f);
    }
  }
}

// Node 2, the middle of the side eta = 1, moved up to (0, 1.5): x = xi and y = eta + alpha2 / 2, where
// alpha2 = (1 + xi)(1 + eta)(1 - xi) / 2, so dy/deta = 1 + (1 - xi^2) / 4 and dy/dxi = -(1 + eta) xi / 2;
// detj = dy/deta.  The values below are exact in binary.
TEST(Isoshp, JacobianOfACurvedSide) {
  Quad q;
  q.y(2) = 1.5_r;
  struct Case {
    Real xi, eta;
    float dydxi, detj;
  };
  const Case cases[] = {
      {0.0_r, 0.0_r, 0.0f, 1.25f},
      {0.0_r, 1.0_r, 0.0f, 1.25f},
      {0.5_r, 0.0_r, -0.25f, 1.1875f},
      {-0.5_r, 1.0_r, 0.5f, 1.1875f},
      {1.0_r, -1.0_r, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const fc::Isopar p = fc::ISOSHP(q.x, q.y, c.xi, c.eta);
    EXPECT_EQ(f(p.jac(1, 1)), 1.0f) << f(c.xi) << ", " << f(c.eta);
    EXPECT_EQ(f(p.jac(2, 1)), 0.0f) << f(c.xi) << ", " << f(c.eta);
    EXPECT_EQ(f(p.jac(1, 2)), c.dydxi) << f(c.xi) << ", " << f(c.eta);
    EXPECT_EQ(f(p.detj), c.detj) << f(c.xi) << ", " << f(c.eta);
  }
}

TEST(Isoshp, AVanishingJacobianIsAnArithmeticFault) {
  Quad q;
  for (int m = 1; m <= 8; ++m) q.y(m) = 0.0_r;  // flattened onto the x axis
  EXPECT_THROW(fc::ISOSHP(q.x, q.y, 0.0_r, 0.0_r), fc::Fatal);
}

}  // namespace
