#include "universal.h"

#include <map>
#include <stdexcept>

namespace unimat {

namespace {

void check_order(int order) {
  if (order < 1 || order > max_order)
    throw std::out_of_range("triangle order " + std::to_string(order) + " outside 1.." +
                            std::to_string(max_order));
}

// A polynomial in the three barycentric coordinates (lambda1, lambda2, lambda3), treated as independent
// variables: exponent triple -> coefficient.  On a triangle lambda1 + lambda2 + lambda3 = 1, so one
// function has many such forms; every one integrates and differentiates (by the chain rule) correctly.
using Exponents = std::array<int, 3>;
using Polynomial = std::map<Exponents, Rational>;

Polynomial product(const Polynomial& p, const Polynomial& q) {
  Polynomial r;
  for (const auto& [ep, cp] : p)
    for (const auto& [eq, cq] : q) r[{ep[0] + eq[0], ep[1] + eq[1], ep[2] + eq[2]}] += cp * cq;
  return r;
}

Polynomial difference(const Polynomial& p, const Polynomial& q) {
  Polynomial r = p;
  for (const auto& [e, c] : q) r[e] += -c;
  return r;
}

// The partial derivative with respect to lambda_k (k = 0, 1, 2).
Polynomial derivative(const Polynomial& p, int k) {
  Polynomial r;
  for (const auto& [e, c] : p) {
    if (e[k] == 0) continue;
    Exponents lower = e;
    --lower[k];
    r[lower] += c * Rational(e[k]);
  }
  return r;
}

// The one-variable Lagrange factor along lambda_k that vanishes on the first s node rows towards
// vertex k and is 1 on row s: the product over m = 0 .. s-1 of (N lambda_k - m) / (m + 1).
Polynomial row_factor(int order, int k, int s) {
  Polynomial r{{{0, 0, 0}, Rational(1)}};
  for (int m = 0; m < s; ++m) {
    Exponents linear{0, 0, 0};
    linear[k] = 1;
    Polynomial step{{linear, Rational(order, m + 1)}, {{0, 0, 0}, Rational(-m, m + 1)}};
    r = product(r, step);
  }
  return r;
}

// The Lagrange basis function of a node: 1 at the node, 0 at every other node of the triangle.
Polynomial basis(int order, int node) {
  TriangleCoordinates t = node_coordinates(order, node);
  return product(product(row_factor(order, 0, t.a), row_factor(order, 1, t.b)), row_factor(order, 2, t.c));
}

Int factorial(int n) {
  Int r = 1;
  for (int k = 2; k <= n; ++k) r *= k;
  return r;
}

// The integral of p over a triangle divided by twice its area, from
// the integral of lambda1^a lambda2^b lambda3^c = 2 A a! b! c! / (a + b + c + 2)!.
Rational integral_per_twice_area(const Polynomial& p) {
  Rational sum;
  for (const auto& [e, c] : p)
    sum += c * Rational(factorial(e[0]) * factorial(e[1]) * factorial(e[2]), factorial(e[0] + e[1] + e[2] + 2));
  return sum;
}

std::string right_justified(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

int node_count(int order) {
  check_order(order);
  return (order + 1) * (order + 2) / 2;
}

int node_number(int order, TriangleCoordinates t) {
  check_order(order);
  if (t.a < 0 || t.b < 0 || t.c < 0 || t.a + t.b + t.c != order)
    throw std::out_of_range("triangle coordinates do not sum to the order");
  int row = order - t.a;
  return row * (row + 1) / 2 + t.c + 1;
}

TriangleCoordinates node_coordinates(int order, int node) {
  if (node < 1 || node > node_count(order)) throw std::out_of_range("node number outside the triangle");
  int row = 0;
  while ((row + 1) * (row + 2) / 2 < node) ++row;
  int c = node - row * (row + 1) / 2 - 1;
  return {order - row, row - c, c};
}

int packed_position(int i, int j) { return i > j ? (i - 1) * i / 2 + j : (j - 1) * j / 2 + i; }

Matrix::Matrix(int n) : n_(n) {
  if (n < 1 || n > max_nodes) throw std::out_of_range("matrix order outside 1..15");
}

std::size_t Matrix::index(int i, int j) const {
  if (i < 1 || i > n_ || j < 1 || j > n_) throw std::out_of_range("matrix index outside 1..n");
  return static_cast<std::size_t>(j - 1) * max_nodes + static_cast<std::size_t>(i - 1);
}

Matrix ttria(int order) {
  const int n = node_count(order);
  Matrix t(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      t(i, j) = Rational(2) * integral_per_twice_area(product(basis(order, i), basis(order, j)));
  return t;
}

// The gradient is the sum over k of d(phi)/d(lambda_k) grad(lambda_k), and on a triangle of area A with
// interior angles theta_k, grad(lambda_k).grad(lambda_k) = (cot theta_l + cot theta_m) / (2A) and
// grad(lambda_l).grad(lambda_m) = -cot theta_k / (2A), {k, l, m} = {1, 2, 3}.  Collecting the terms of
// cot theta_1 gives the integral of (d2 phi_i - d3 phi_i)(d2 phi_j - d3 phi_j) / (2A).
Matrix qtria(int order) {
  const int n = node_count(order);
  std::array<Polynomial, max_nodes> across;  // across[i - 1] for node i
  for (int i = 1; i <= n; ++i) {
    Polynomial phi = basis(order, i);
    across[static_cast<std::size_t>(i - 1)] = difference(derivative(phi, 1), derivative(phi, 2));
  }
  Matrix q(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      q(i, j) = integral_per_twice_area(
          product(across[static_cast<std::size_t>(i - 1)], across[static_cast<std::size_t>(j - 1)]));
  return q;
}

std::string file_text(int order, const Matrix& m) {
  const int n = m.n();
  if (n != node_count(order)) throw std::invalid_argument("matrix size does not match the triangle order");
  std::string text = std::to_string(order) + " " + std::to_string(n * (n + 1) / 2) + "\n";
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j)
      text += right_justified(std::to_string(i), 2) + " " + right_justified(std::to_string(j), 2) + " " +
              right_justified(std::to_string(packed_position(i, j)), 3) + " " +
              right_justified(double_text(m(i, j)), 24) + "\n";
  return text;
}

}  // namespace unimat
