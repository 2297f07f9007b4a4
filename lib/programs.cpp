/*
 * Evaluates the eight-node quadrilateral at one reference point. Each stage feeds the next: the
 * derivatives and node coordinates give the Jacobian, its determinant the inverse, and the inverse
 * the gram matrix, so the order must stay.
 */
#include "programs.h"

namespace fc {

// The serendipity shape functions of the eight nodes, numbered counterclockwise from the corner (1, 1)
// with the corners at the odd numbers, and the map's Jacobian at (xi, eta).
Isopar ISOSHP(const Vec<Real, 8>& x, const Vec<Real, 8>& y, Real xi, Real eta) {
  Isopar isopar;
  auto& a = isopar.alpha;
  // Each function is 1 at its own node and 0 at the other seven: at (1, 1), a(1) = 1 * 2 * 2 / 4 =
  // 1.
  a(1) = (xi - 1.0_r + eta) * (xi + 1.0_r) * (eta + 1.0_r) / 4.0_r;
  a(2) = (xi + 1.0_r) * (eta + 1.0_r) * (1.0_r - xi) / 2.0_r;
  a(3) = (eta + 1.0_r) * (1.0_r - xi) * (eta - (xi + 1.0_r)) / 4.0_r;
  a(4) = (eta + 1.0_r) * (1.0_r - xi) * (1.0_r - eta) / 2.0_r;
  a(5) = -((xi + 1.0_r + eta) * (1.0_r - xi) * (1.0_r - eta) / 4.0_r);
  a(6) = (xi + 1.0_r) * (1.0_r - xi) * (1.0_r - eta) / 2.0_r;
  a(7) = (xi + 1.0_r) * (1.0_r - eta) * (xi - (eta + 1.0_r)) / 4.0_r;
  a(8) = (xi + 1.0_r) * (eta + 1.0_r) * (1.0_r - eta) / 2.0_r;

  auto& d = isopar.dalpha;
  // Derivatives of the products above, worked out by hand; a change to one must be made in both.
  // Regrouping the terms can change the rounding.
  d(1, 1) = (2.0_r * xi + (2.0_r * xi + 1.0_r + eta) * eta) / 4.0_r;
  d(1, 2) = -((eta + 1.0_r) * xi);
  d(1, 3) = (eta + 1.0_r) * (2.0_r * xi - eta) / 4.0_r;
  d(1, 4) = (eta - 1.0_r) * (eta + 1.0_r) / 2.0_r;
  d(1, 5) = (2.0_r * xi + (1.0_r - (2.0_r * xi + eta)) * eta) / 4.0_r;
  d(1, 6) = (eta - 1.0_r) * xi;
  d(1, 7) = (2.0_r * xi + (eta - (2.0_r * xi + 1.0_r)) * eta) / 4.0_r;
  d(1, 8) = (eta + 1.0_r) * (1.0_r - eta) / 2.0_r;

  d(2, 1) = (xi + 1.0_r) * (2.0_r * eta + xi) / 4.0_r;
  d(2, 2) = (xi + 1.0_r) * (1.0_r - xi) / 2.0_r;
  d(2, 3) = (2.0_r * eta + (xi - (2.0_r * eta + 1.0_r)) * xi) / 4.0_r;
  d(2, 4) = (xi - 1.0_r) * eta;
  d(2, 5) = (1.0_r - xi) * (2.0_r * eta + xi) / 4.0_r;
  d(2, 6) = (xi - 1.0_r) * (xi + 1.0_r) / 2.0_r;
  d(2, 7) = (xi + 1.0_r) * (2.0_r * eta - xi) / 4.0_r;
  d(2, 8) = -((xi + 1.0_r) * eta);

  auto& jac = isopar.jac;
  jac(1, 1) = 0.0_r;
  jac(1, 2) = 0.0_r;
  jac(2, 1) = 0.0_r;
  jac(2, 2) = 0.0_r;
  for (std::int32_t m = 1; m <= 8; ++m) {
    jac(1, 1) = jac(1, 1) + x(m) * d(1, m);
    jac(1, 2) = jac(1, 2) + y(m) * d(1, m);
    jac(2, 1) = jac(2, 1) + x(m) * d(2, m);
    jac(2, 2) = jac(2, 2) + y(m) * d(2, m);
  }

  // A vanishing determinant divides by zero here.
  isopar.detj = jac(1, 1) * jac(2, 2) - jac(1, 2) * jac(2, 1);
  auto& inv = isopar.jacinv;
  // The determinant keeps its sign, negative when the nodes run clockwise.
  inv(1, 1) = jac(2, 2) / isopar.detj;
  inv(1, 2) = -(jac(1, 2) / isopar.detj);
  inv(2, 1) = -(jac(2, 1) / isopar.detj);
  inv(2, 2) = jac(1, 1) / isopar.detj;

  // With gram, the dot product of two x-y gradients follows from the reference derivatives alone,
  // as the sum of d(k, a) gram(k, l) d(l, b). For x = 2 xi, y = eta, the inverse is diag(0.5, 1)
  // and gram is diag(0.25, 1).
  for (std::int32_t k = 1; k <= 2; ++k) {
    for (std::int32_t l = 1; l <= 2; ++l) {
      isopar.gram(k, l) = 0.0_r;
      for (std::int32_t m = 1; m <= 2; ++m) isopar.gram(k, l) = isopar.gram(k, l) + inv(m, k) * inv(m, l);
    }
  }
  return isopar;
}

}  // namespace fc
