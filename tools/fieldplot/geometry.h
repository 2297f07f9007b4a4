// Geometry of the pictures: elements split into small triangles with a linear potential on each,
// equipotential lines through them, and the ticks of an axis.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "report.h"

namespace fieldplot {

struct Point {
  double x, y;
  bool operator==(const Point&) const = default;
};

// A small triangle with the potential at its corners; the potential varies linearly over it.  A corner
// value is empty when the report printed it as asterisks.
struct Piece {
  std::array<Point, 3> p;
  std::array<Number, 3> v;
};

// The order (1 to 4) of a triangle of `count` nodes, 0 for any other count.
int triangle_order(int count);

// True for the element kinds that can be drawn: triangles of 3, 6, 10 or 15 nodes and the 8-node
// quadrilateral.
bool drawable(int count);

// Positions, in the element's own numbering from 0, of its corners in boundary order: the three vertices
// of a triangle, the four corners of the quadrilateral (whose mid-side nodes lie between them).
std::vector<int> corner_nodes(int count);

// Small triangles covering one drawable element, given its nodes and nodal potentials in the element's
// own numbering.  A triangle of order N gives the N*N triangles between its nodes.  The quadrilateral is
// cut along lines of its own isoparametric map through its nodes, halfway between them too, so curved
// sides stay curved and the potential follows its shape functions at the added points.
std::vector<Piece> split_element(std::span<const Point> nodes, std::span<const Number> values);

struct Segment {
  Point a, b;
};

// The pieces of the line where the potential equals `level`.  A corner exactly at the level counts as
// below it, so a line along a shared edge is drawn once and a flat piece at the level draws nothing.
// Pieces with an unknown corner value are left out.
std::vector<Segment> contour(std::span<const Piece> pieces, double level);

// `count` levels evenly spaced strictly between lo and hi.
std::vector<double> contour_levels(double lo, double hi, int count);

// The line across a piece along which its potential rises from its least value `low` (at `from`) to its
// greatest `high` (at `to`); the potential at any point is fixed by its projection onto that line.
// `from` equals `to` when the potential is the same everywhere on the piece.  All values must be known.
struct Ramp {
  Point from, to;
  double low, high;
};
Ramp ramp(const Piece& piece);

// The gradient (d/dx, d/dy) of the linear potential over a piece; nothing when a corner value is
// unknown or the piece has no area.
std::optional<Point> gradient(const Piece& piece);

// The flux density of each element of a first-order triangle mesh, from the vector potential A at its
// vertices: (dA/dy, -dA/dx), uniform over the element.  Nothing for an element that is no three-node
// triangle, or whose vertices' coordinates or potentials were printed as asterisks.
std::vector<std::optional<Point>> flux_density(const Field& field);

// Round axis values between lo and hi, about `target` of them, at a step of 1, 2 or 5 times a power of ten.
struct Ticks {
  std::vector<double> values;
  double step;
};
Ticks ticks(double lo, double hi, int target);

// The number of decimals that tells apart values a `step` apart.
int decimals(double step);

}  // namespace fieldplot
