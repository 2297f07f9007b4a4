// Geometry of the pictures: elements split into small triangles with a linear potential on each,
// equipotential lines through them, and the ticks of an axis.
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "report.h"

namespace fieldplot {

struct Point {
  double x, y;
  bool operator==(const Point&) const = default;
};

// The length of the vector (x, y), the same to the last bit on every system that fieldplot is built for:
// the square root of the sum of the squares, each step rounded once, where the last bit of std::hypot is
// the C library's own (glibc's and WASI's differ).  The squares of a report's values, which are single-
// precision ones, are far from the ends of the range of a double.
inline double norm(double x, double y) { return std::sqrt(x * x + y * y); }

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
// own numbering; on each the potential is linear, and at their corners it is the element's own
// interpolation.  A triangle of order N is the program's: straight-sided through its vertices, the other
// nodes at their regular positions whatever their coordinates, the potential the polynomial of degree N
// through the nodal values; with `cuts` c it gives the (cN)^2 triangles of its node lattice refined c
// times (a first-order triangle, whose potential is linear, stays one piece).  The quadrilateral follows
// its isoparametric map, position and potential from its eight shape functions, on a grid of 4c by 4c
// cells of its reference square, two triangles each, so curved sides stay curved.  At the nodes the
// pieces take the printed values.  An element with a value printed as asterisks has no interpolation:
// all its pieces' values are unknown.
std::vector<Piece> split_element(std::span<const Point> nodes, std::span<const Number> values, int cuts = 1);

// split_element's pieces appended to `pieces`, which the caller reserves (piece_count) for them.
void split_element(std::span<const Point> nodes, std::span<const Number> values, int cuts, std::vector<Piece>& pieces);

// The number of pieces split_element gives an element of `count` nodes with `cuts`.
std::size_t piece_count(int count, int cuts);

struct Segment {
  Point a, b;
};

// The pieces of the line where the potential equals `level`.  A corner exactly at the level counts as
// below it, so a line along a shared edge is drawn once and a flat piece at the level draws nothing.
// Pieces with an unknown corner value are left out.
std::vector<Segment> contour(std::span<const Piece> pieces, double level);

// contour for each of the ascending `levels`, in one pass over the pieces: a piece is cut only by the
// levels between its least and greatest value.
std::vector<std::vector<Segment>> contours(std::span<const Piece> pieces, std::span<const double> levels);

// Segments joined into polylines where their ends meet, ends closer than `tolerance` counting as one
// point; each segment is in exactly one polyline, in its direction or reversed.
std::vector<std::vector<Point>> polylines(std::span<const Segment> segments, double tolerance);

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
