// Element splitting, equipotential lines and the colour ramp, against geometric facts: areas, lines of a
// linear field, polynomials an element reproduces.
#include "geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

using fieldplot::contour;
using fieldplot::contour_levels;
using fieldplot::Number;
using fieldplot::Piece;
using fieldplot::Point;
using fieldplot::Segment;
using fieldplot::split_element;

double signed_area(Point a, Point b, Point c) { return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0; }
double signed_area(const Piece& p) { return signed_area(p.p[0], p.p[1], p.p[2]); }

// Nodes of a triangle of order N at their regular places: the node in row r (from the first vertex) at
// position c (from the second vertex's side) is node r(r+1)/2 + c + 1 and lies at
// ((N - r) V1 + (r - c) V2 + c V3) / N.
std::vector<Point> lagrange_nodes(int order, Point v1, Point v2, Point v3) {
  std::vector<Point> nodes;
  for (int r = 0; r <= order; ++r) {
    for (int c = 0; c <= r; ++c) {
      const double a = order - r, b = r - c;
      nodes.push_back({(a * v1.x + b * v2.x + c * v3.x) / order, (a * v1.y + b * v2.y + c * v3.y) / order});
    }
  }
  return nodes;
}

TEST(FieldplotSplitElement, TrianglePiecesTileTheElement) {
  struct Vertices {
    Point v1, v2, v3;
    const char* checks;
  };
  const Vertices shapes[] = {{{0, 0}, {1, 0}, {0, 1}, "the unit right triangle, counterclockwise"},
                             {{2, 1}, {-1, 3}, {4, 5}, "a general triangle, clockwise"}};
  for (const Vertices& s : shapes) {
    for (int order = 1; order <= 4; ++order) {
      SCOPED_TRACE(::testing::Message() << s.checks << ", order " << order);
      const std::vector<Point> nodes = lagrange_nodes(order, s.v1, s.v2, s.v3);
      std::vector<Number> values;
      for (std::size_t i = 0; i < nodes.size(); ++i) values.push_back(static_cast<double>(i));
      const std::vector<Piece> pieces = split_element(nodes, values);
      // N*N pieces of equal area and the element's orientation between the nodes: the regular tiling.
      ASSERT_EQ(pieces.size(), static_cast<std::size_t>(order * order));
      const double each = signed_area(s.v1, s.v2, s.v3) / (order * order);
      std::set<int> used;
      for (const Piece& p : pieces) {
        EXPECT_NEAR(signed_area(p), each, 1e-12);
        for (std::size_t k = 0; k < 3; ++k) {
          const int node = static_cast<int>(*p.v[k]);
          used.insert(node);
          EXPECT_EQ(p.p[k], nodes[static_cast<std::size_t>(node)]) << "a piece corner carries its node's value";
        }
      }
      EXPECT_EQ(used.size(), nodes.size()) << "every node is a corner of some piece";
    }
  }
}

TEST(FieldplotSplitElement, RefinedTrianglesCarryTheirPolynomial) {
  // On a triangle of order N the potential is the polynomial of degree N through the nodal values, so a
  // polynomial of that degree comes back exactly at every point of the refined lattice.  The pieces lie
  // on the straight-sided triangle through the vertices, where the program takes the other nodes,
  // whatever coordinates those were given.
  const Point v1{2, 1}, v2{-1, 3}, v3{4, 5};
  auto u = [](int order, Point p) { return std::pow(p.x, order) - 3.0 * std::pow(p.y, order - 1) * p.x + p.y; };
  for (int order = 2; order <= 4; ++order) {
    for (int cuts : {1, 3, 5}) {
      SCOPED_TRACE(::testing::Message() << "order " << order << ", cut " << cuts << " times");
      const std::vector<Point> regular = lagrange_nodes(order, v1, v2, v3);
      std::vector<Number> values;
      for (const Point& p : regular) values.push_back(u(order, p));
      std::vector<Point> given = regular;
      given[1] = {given[1].x + 0.3, given[1].y - 0.2};  // a node off its regular place
      const std::vector<Piece> pieces = split_element(given, values, cuts);
      ASSERT_EQ(pieces.size(), static_cast<std::size_t>(order * order * cuts * cuts));
      const double each = signed_area(v1, v2, v3) / (order * order * cuts * cuts);
      for (const Piece& p : pieces) {
        EXPECT_NEAR(signed_area(p), each, 1e-12);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(*p.v[k], u(order, p.p[k]), 1e-9);
      }
    }
  }
  // A first-order triangle is linear: one piece, however finely cut.
  const std::vector<Number> three{0.0, 1.0, 2.0};
  EXPECT_EQ(split_element(lagrange_nodes(1, v1, v2, v3), three, 7).size(), 1u);
}

TEST(FieldplotSplitElement, AnUnknownValueLeavesTheTriangleUnknown) {
  // The polynomial needs every nodal value: with one printed as asterisks no point of it is known.
  const std::vector<Point> nodes = lagrange_nodes(2, {0, 0}, {1, 0}, {0, 1});
  std::vector<Number> values(6, 1.0);
  values[4] = std::nullopt;
  for (const Piece& p : split_element(nodes, values, 2)) {
    for (const Number& v : p.v) EXPECT_FALSE(v.has_value());
  }
}

TEST(FieldplotSplitElement, CornerNodes) {
  struct Case {
    int count;
    std::vector<int> corners;
    const char* checks;
  };
  // Vertex 2 of a triangle of order N with n nodes is node n - N, vertex 3 node n (counted from 1).
  const Case cases[] = {
      {3, {0, 1, 2}, "first-order triangle"},       {6, {0, 3, 5}, "second order: vertex 2 is node 4"},
      {10, {0, 6, 9}, "third order: node 7"},       {15, {0, 10, 14}, "fourth order: node 11"},
      {8, {0, 2, 4, 6}, "quadrilateral corners"},   {4, {}, "a node count of no element kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    EXPECT_EQ(fieldplot::corner_nodes(c.count), c.corners);
    EXPECT_EQ(fieldplot::drawable(c.count), !c.corners.empty());
  }
}

// The quadrilateral's reference positions, counterclockwise from the corner (1, 1).
const Point reference[8] = {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};

// The rectangle 1 <= x <= 5, 0 <= y <= 2 as the map x = 3 + 2 xi, y = 1 + eta.
std::vector<Point> rectangle_nodes() {
  std::vector<Point> nodes;
  for (const Point& r : reference) nodes.push_back({3 + 2 * r.x, 1 + r.y});
  return nodes;
}

TEST(FieldplotSplitElement, QuadrilateralReproducesItsQuadratics) {
  // x*x + x*y lies in the span of the eight serendipity functions, so every added point carries it exactly.
  auto u = [](Point p) { return p.x * p.x + p.x * p.y; };
  const std::vector<Point> nodes = rectangle_nodes();
  std::vector<Number> values;
  for (const Point& p : nodes) values.push_back(u(p));
  const std::vector<Piece> pieces = split_element(nodes, values);
  ASSERT_EQ(pieces.size(), 32u);
  double area = 0.0;
  for (const Piece& p : pieces) {
    EXPECT_GT(signed_area(p), 0.0) << "counterclockwise numbering, counterclockwise pieces";
    area += signed_area(p);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(*p.v[k], u(p.p[k]), 1e-12);
      EXPECT_GE(p.p[k].x, 1.0);
      EXPECT_LE(p.p[k].x, 5.0);
    }
  }
  EXPECT_NEAR(area, 8.0, 1e-12);
}

TEST(FieldplotSplitElement, RefinedQuadrilateralReproducesItsQuadratics) {
  auto u = [](Point p) { return p.x * p.x - 2.0 * p.x * p.y + p.y; };
  const std::vector<Point> nodes = rectangle_nodes();
  std::vector<Number> values;
  for (const Point& p : nodes) values.push_back(u(p));
  const std::vector<Piece> pieces = split_element(nodes, values, 3);
  ASSERT_EQ(pieces.size(), 2u * 12u * 12u);
  double area = 0.0;
  for (const Piece& p : pieces) {
    area += signed_area(p);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(*p.v[k], u(p.p[k]), 1e-12);
  }
  EXPECT_NEAR(area, 8.0, 1e-12);
}

TEST(FieldplotSplitElement, QuadrilateralSideFollowsItsMidSideNode) {
  // Lifting the top mid-side node from (3, 2) to (3, 2.5) bends the top side into the parabola through
  // (5, 2), (3, 2.5) and (1, 2): y = 2.5 - (x - 3)^2 / 8, which passes (2, 2.375) and (4, 2.375).
  std::vector<Point> nodes = rectangle_nodes();
  nodes[1] = {3, 2.5};
  const std::vector<Number> values(8, 1.0);
  const std::vector<Piece> pieces = split_element(nodes, values);
  auto corner_near = [&](Point q) {
    return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
      return std::any_of(p.p.begin(), p.p.end(),
                         [&](Point c) { return std::abs(c.x - q.x) < 1e-12 && std::abs(c.y - q.y) < 1e-12; });
    });
  };
  EXPECT_TRUE(corner_near({2, 2.375}));
  EXPECT_TRUE(corner_near({4, 2.375}));
  EXPECT_FALSE(corner_near({2, 2}));
}

TEST(FieldplotSplitElement, UnknownNodeValueLeavesTheAddedPointsUnknown) {
  const std::vector<Point> nodes = rectangle_nodes();
  std::vector<Number> values(8, 2.0);
  values[3] = std::nullopt;
  for (const Piece& p : split_element(nodes, values)) {
    for (std::size_t k = 0; k < 3; ++k) {
      const bool at_node = std::find(nodes.begin(), nodes.end(), p.p[k]) != nodes.end();
      const bool at_unknown = p.p[k] == nodes[3];
      if (!at_node || at_unknown) {
        EXPECT_FALSE(p.v[k].has_value());
      } else {
        EXPECT_EQ(p.v[k], 2.0);
      }
    }
  }
}

// The unit square in 4 x 4 cells, each cut into two triangles along a diagonal that alternates from
// cell to cell, with the potential u at the corners.
std::vector<Piece> square_mesh(const std::function<double(Point)>& u) {
  constexpr int cells = 4;
  std::vector<Piece> pieces;
  auto piece = [&](Point a, Point b, Point c) { pieces.push_back({{a, b, c}, {u(a), u(b), u(c)}}); };
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      const double x0 = static_cast<double>(i) / cells, x1 = static_cast<double>(i + 1) / cells;
      const double y0 = static_cast<double>(j) / cells, y1 = static_cast<double>(j + 1) / cells;
      if ((i + j) % 2 == 0) {
        piece({x0, y0}, {x1, y0}, {x1, y1});
        piece({x0, y0}, {x1, y1}, {x0, y1});
      } else {
        piece({x0, y0}, {x1, y0}, {x0, y1});
        piece({x1, y0}, {x1, y1}, {x0, y1});
      }
    }
  }
  return pieces;
}

double length(const std::vector<Segment>& segments) {
  double total = 0.0;
  for (const Segment& s : segments) total += std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
  return total;
}

TEST(FieldplotContour, LinearFieldGivesStraightEvenlySpacedLines) {
  // u = x + 2y on the unit square: the line u = L is straight, the lines of evenly spaced levels are
  // evenly spaced (0.5 / sqrt(5) apart), and each crosses the square once: from (L, 0) to (0, L/2) for
  // L <= 1, from (1, (L-1)/2) to (0, L/2) for 1 <= L <= 2, from (1, (L-1)/2) to (L-2, 1) beyond.
  // The lines through the nodes (L = 0.5, 1, ...) cross no edge lengthwise.
  auto u = [](Point p) { return p.x + 2.0 * p.y; };
  const std::vector<Piece> pieces = square_mesh(u);
  const std::vector<double> levels = contour_levels(0.0, 3.0, 5);
  const double expected_levels[] = {0.5, 1.0, 1.5, 2.0, 2.5};
  const double chord[] = {std::hypot(0.5, 0.25), std::hypot(1.0, 0.5), std::hypot(1.0, 0.5), std::hypot(1.0, 0.5),
                          std::hypot(0.5, 0.25)};
  ASSERT_EQ(levels.size(), 5u);
  for (std::size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "level " << expected_levels[k]);
    EXPECT_NEAR(levels[k], expected_levels[k], 1e-15);
    const std::vector<Segment> segments = contour(pieces, levels[k]);
    ASSERT_FALSE(segments.empty());
    for (const Segment& s : segments) {
      EXPECT_NEAR(u(s.a), levels[k], 1e-12);
      EXPECT_NEAR(u(s.b), levels[k], 1e-12);
      EXPECT_GT(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y), 0.0) << "no segment shrinks to a point";
    }
    // All of the chord, and none of it twice.
    EXPECT_NEAR(length(segments), chord[k], 1e-12);
  }
}

TEST(FieldplotContour, LineAlongSharedEdgesIsDrawnOnce) {
  // u = x: the levels 0.25, 0.5 and 0.75 run along the vertical edges between cells, each shared by two
  // triangles; the corners on the level count as below it, so only the triangle on the high side draws it.
  const std::vector<Piece> pieces = square_mesh([](Point p) { return p.x; });
  for (double level : {0.25, 0.5, 0.75}) {
    SCOPED_TRACE(::testing::Message() << "level " << level);
    const std::vector<Segment> segments = contour(pieces, level);
    for (const Segment& s : segments) {
      EXPECT_EQ(s.a.x, level);
      EXPECT_EQ(s.b.x, level);
    }
    EXPECT_NEAR(length(segments), 1.0, 1e-12);
  }
}

TEST(FieldplotContour, PiecesThatGiveNoLine) {
  struct Case {
    Piece piece;
    double level;
    const char* checks;
  };
  const Point a{0, 0}, b{1, 0}, c{0, 1};
  const Case cases[] = {
      {{{a, b, c}, {0.5, 0.5, 0.5}}, 0.5, "a flat piece at the level"},
      {{{a, b, c}, {0.5, 1.0, 1.0}}, 0.5, "the level touches one corner only"},
      {{{a, b, c}, {0.0, std::nullopt, 1.0}}, 0.5, "a corner value printed as asterisks"},
      {{{a, b, c}, {0.0, 0.1, 0.2}}, 0.5, "the level above the whole piece"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.checks);
    EXPECT_TRUE(contour(std::vector<Piece>{k.piece}, k.level).empty());
  }
}

TEST(FieldplotContour, AllLevelsInOnePassAsEachAlone) {
  // The levels run through corners (0.5, 1.0 on the nodes of u = x + 2y), between them, below and above
  // every value; each gets exactly the segments, in the same order, that its own pass gives.
  std::vector<Piece> pieces = square_mesh([](Point p) { return p.x + 2.0 * p.y; });
  pieces.push_back({{Point{0, 0}, Point{1, 0}, Point{0, 1}}, {0.2, std::nullopt, 0.9}});
  const std::vector<double> levels{-1.0, 0.0, 0.3, 0.5, 0.75, 1.0, 2.99, 3.0, 4.0};
  const std::vector<std::vector<Segment>> all = fieldplot::contours(pieces, levels);
  ASSERT_EQ(all.size(), levels.size());
  for (std::size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "level " << levels[k]);
    const std::vector<Segment> alone = contour(pieces, levels[k]);
    ASSERT_EQ(all[k].size(), alone.size());
    for (std::size_t s = 0; s < alone.size(); ++s) {
      EXPECT_EQ(all[k][s].a, alone[s].a);
      EXPECT_EQ(all[k][s].b, alone[s].b);
    }
  }
  EXPECT_TRUE(all.front().empty());
  EXPECT_TRUE(all.back().empty());
}

TEST(FieldplotSplitElement, PieceCountOfEachKind) {
  struct Case {
    int count, cuts;
    std::size_t pieces;
  };
  // (cN)^2 for a triangle of order N, one for a first-order triangle, 2 (4c)^2 for the quadrilateral.
  const Case cases[] = {{3, 5, 1}, {6, 1, 4}, {6, 2, 16}, {10, 3, 81}, {15, 1, 16}, {15, 48, 36864},
                        {8, 1, 32}, {8, 2, 128}, {8, 48, 73728}, {7, 3, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.count << " nodes cut " << k.cuts << " times");
    EXPECT_EQ(fieldplot::piece_count(k.count, k.cuts), k.pieces);
    if (k.pieces == 0) continue;
    const std::vector<Point> nodes(static_cast<std::size_t>(k.count), Point{0, 0});
    const std::vector<Number> values(static_cast<std::size_t>(k.count), 1.0);
    EXPECT_EQ(split_element(nodes, values, k.cuts).size(), k.pieces);
  }
}

TEST(FieldplotContour, LevelsEvenlySpacedInsideTheRange) {
  EXPECT_EQ(contour_levels(0.0, 1.0, 0), std::vector<double>{});
  const std::vector<double> four = contour_levels(-1.0, 4.0, 4);
  ASSERT_EQ(four.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(four[k], static_cast<double>(k), 1e-15);
}

TEST(FieldplotRamp, ProjectionReproducesTheLinearPotential) {
  struct Case {
    Piece piece;
    bool flat;
    const char* checks;
  };
  const Case cases[] = {
      {{{Point{0, 0}, Point{4, 1}, Point{1, 3}}, {2.0, -1.0, 5.0}}, false, "three different values"},
      {{{Point{0, 0}, Point{4, 1}, Point{1, 3}}, {1.0, 1.0, 3.0}}, false, "two equal values"},
      {{{Point{10, 0}, Point{0, 10}, Point{0, 0}}, {0.0, 7.0, 0.0}}, false, "least value at two corners"},
      {{{Point{0, 0}, Point{4, 1}, Point{1, 3}}, {2.0, 2.0, 2.0}}, true, "the same value everywhere"},
      {{{Point{0, 0}, Point{1, 1}, Point{2, 2}}, {0.0, 1.0, 2.0}}, true, "a piece of no area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const fieldplot::Ramp r = fieldplot::ramp(c.piece);
    EXPECT_EQ(r.from == r.to, c.flat);
    if (c.flat) continue;
    const double dx = r.to.x - r.from.x, dy = r.to.y - r.from.y;
    for (std::size_t k = 0; k < 3; ++k) {
      const double t = ((c.piece.p[k].x - r.from.x) * dx + (c.piece.p[k].y - r.from.y) * dy) / (dx * dx + dy * dy);
      EXPECT_NEAR(r.low + t * (r.high - r.low), *c.piece.v[k], 1e-12) << "corner " << k;
    }
  }
}

TEST(FieldplotTicks, RoundValuesInsideTheRange) {
  struct Case {
    double lo, hi;
    int target;
    std::vector<double> values;
    int decimals;
    const char* checks;
  };
  const Case cases[] = {
      {0.0, 1.0, 5, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}, 1, "steps of 2 tenths"},
      {-0.013, 0.071, 5, {0.0, 0.02, 0.04, 0.06}, 2, "only the multiples inside the range"},
      {0.0, 18.2, 6, {0.0, 5.0, 10.0, 15.0}, 0, "steps of 5"},
      {-1.0, 1.0, 4, {-1.0, -0.5, 0.0, 0.5, 1.0}, 1, "zero exactly, ends included"},
      {3.0, 3.0, 5, {3.0}, 0, "an empty range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const fieldplot::Ticks t = fieldplot::ticks(c.lo, c.hi, c.target);
    ASSERT_EQ(t.values.size(), c.values.size());
    for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_NEAR(t.values[k], c.values[k], 1e-12);
    EXPECT_EQ(fieldplot::decimals(t.step), c.decimals);
  }
}

}  // namespace

namespace {

TEST(FieldplotContour, SegmentsJoinIntoPolylines) {
  // u = x^2 + y^2 on a refined quadratic triangle: each level line is one arc, so its segments join
  // into one polyline, whose points all lie on the circle.
  const std::vector<Point> nodes = lagrange_nodes(2, {0, 0}, {1, 0}, {0, 1});
  std::vector<Number> values;
  for (const Point& p : nodes) values.push_back(p.x * p.x + p.y * p.y);
  const std::vector<Piece> pieces = split_element(nodes, values, 8);
  const std::vector<Segment> segments = contour(pieces, 0.25);
  ASSERT_GT(segments.size(), 10u);
  const std::vector<std::vector<Point>> lines = fieldplot::polylines(segments, 1e-9);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), segments.size() + 1);
  for (const Point& p : lines[0]) EXPECT_NEAR(std::hypot(p.x, p.y), 0.5, 2e-3);
  // Two segments apart stay two lines.
  const Segment apart[] = {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}};
  EXPECT_EQ(fieldplot::polylines(apart, 1e-9).size(), 2u);
}

}  // namespace
