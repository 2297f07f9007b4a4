// The universal matrices of the Lagrange triangles of orders 1 to 4, computed exactly, and the text of
// the data files that carry them.
//
// Nodes of a triangle of order N lie in N+1 rows parallel to the side opposite the first vertex; row r
// holds r+1 nodes, numbered on from the first vertex row by row and, within a row, from the side of the
// second vertex towards the side of the third.  In triangle coordinates (a, b, c), a + b + c = N, counting
// steps towards the first, second and third vertex, node (a, b, c) is in row N - a at position c.
//
// ttria(N): the source (metric) matrix, the integral of phi_i phi_j, divided by the area.
// qtria(N): the part of the stiffness matrix multiplied by the cotangent of the angle at the first
//           vertex.  With c1, c2, c3 the cotangents at the three vertices, the stiffness matrix of any
//           straight-sided triangle is c1 Q + c2 Q' + c3 Q'', Q' and Q'' being Q with its nodes renumbered
//           so that the second, respectively the third, vertex becomes the first.
#pragma once

#include <array>
#include <string>

#include "rational.h"

namespace unimat {

constexpr int max_order = 4;
constexpr int max_nodes = 15;

// n(N) = (N+1)(N+2)/2, the node count of a triangle of order N.
int node_count(int order);

struct TriangleCoordinates {
  int a;  // steps towards the first vertex
  int b;  // towards the second
  int c;  // towards the third
};
int node_number(int order, TriangleCoordinates t);
TriangleCoordinates node_coordinates(int order, int node);

// The position of (i, j) in the lower triangle stored row after row: (1,1), (2,1), (2,2), (3,1), ...
int packed_position(int i, int j);

// A symmetric matrix of one triangle's nodes, entries (1, 1) .. (n, n); indices are checked.
class Matrix {
 public:
  explicit Matrix(int n);
  int n() const { return n_; }
  Rational& operator()(int i, int j) { return v_[index(i, j)]; }
  const Rational& operator()(int i, int j) const { return v_[index(i, j)]; }

 private:
  std::size_t index(int i, int j) const;
  int n_;
  std::array<Rational, max_nodes * max_nodes> v_{};
};

Matrix ttria(int order);
Matrix qtria(int order);

// The data file of one matrix: a header record "N m" (the order, then the number of entry records), and
// one record "i j d v" per entry of the lower triangle in row order, d its packed position and v its
// value as decimal text that rounds correctly to double precision.  Lines end with LF.
std::string file_text(int order, const Matrix& m);

}  // namespace unimat
