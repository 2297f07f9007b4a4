// The six programs of the suite as the rest of the suite knows them: each program's name and what it
// solves, its mesh and its elements, how its input lists start and end, the numbers of its error reports,
// its capacities, and the element statements that a check of its input needs, computed as the program
// computes them.  The programs take their names, record sizes and report numbers from here, and the tools
// and the tests everything they know of a program, so that each fact is written once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "arith.h"
#include "capacity.h"
#include "matrix.h"

namespace fc {

enum class Program { lintri, hiorder, hiordtri, satmag, lin1d, stripq };

// Every program, in the order of the enumeration.
inline constexpr std::array<Program, 6> programs = {Program::lintri, Program::hiorder, Program::hiordtri,
                                                    Program::satmag, Program::lin1d,  Program::stripq};

enum class Shape { triangle, quadrilateral, line };

// An element of a program's mesh, by its node count, which is how the input tells the kinds apart.
struct ElementKind {
  Shape shape;
  std::int32_t nodes;
  std::int32_t order;  // of a triangle's shape functions: 1 to 4; 2 for the quadrilateral, 1 for a line
  std::string_view name;
};

// A triangle of order N has all the nodes of its order, numbered row by row from its first vertex.
constexpr std::int32_t triangle_nodes(std::int32_t order) { return (order + 1) * (order + 2) / 2; }

// The order (1 to 4) of the triangle element of `nodes` nodes; 0 for a count that is no triangle element.
constexpr std::int32_t triangle_order(std::int32_t nodes) {
  for (std::int32_t order = 1; order <= 4; ++order) {
    if (triangle_nodes(order) == nodes) return order;
  }
  return 0;
}

// The positions (from 1) of the three vertices among the nodes of a triangle of the order: the first
// node, the last of the first side, the last node.
constexpr std::array<std::int32_t, 3> triangle_vertices(std::int32_t order) {
  return {1, triangle_nodes(order) - order, triangle_nodes(order)};
}

inline constexpr ElementKind triangle1{Shape::triangle, 3, 1, "first-order triangle"};
inline constexpr ElementKind triangle2{Shape::triangle, 6, 2, "triangle of order 2"};
inline constexpr ElementKind triangle3{Shape::triangle, 10, 3, "triangle of order 3"};
inline constexpr ElementKind triangle4{Shape::triangle, 15, 4, "triangle of order 4"};
// Corners at the odd places, mid-side nodes at the even ones, counterclockwise from the corner (1, 1) of
// the reference square.
inline constexpr ElementKind quadrilateral8{Shape::quadrilateral, 8, 2, "eight-node quadrilateral"};
inline constexpr ElementKind line2{Shape::line, 2, 1, "two-node line element"};
// stripq's segment of uniform charge, between two segment ends.
inline constexpr ElementKind segment{Shape::line, 2, 1, "segment"};

// What a program's records hold: nodes (also the order and leading dimension of the global matrix),
// elements, and the nodes of one element.
struct Capacity {
  std::int32_t nodes;
  std::int32_t elements;
  std::int32_t element_nodes;
};

// The element lines of the two-dimensional programs.
enum class ElementLine {
  vertices,               // "i j k source" (lintri)
  vertices_and_material,  // "i j k source material" (satmag)
  counted,                // "count source node ..." (hiorder, hiordtri)
};

// How the lists of a two-dimensional program start and end.  None has a count: a list ends at a line that
// repeats the key of the line before it, the first line being compared with a start mark.
struct Lists {
  Real node_start;  // both coordinates of the node before the first: a first node line of it ends the list
  ElementLine element_line;
  // The lines that end each list when it is empty: the element list's start mark (vertices 0 0 0, or a
  // node count of 0) and that of the prescribed potentials (node 0).
  std::string_view empty_elements;
  std::string_view empty_fixed;
};

// What the lines that end each list repeat, as advice names them ("end the list with ...").
inline constexpr std::string_view node_list_closing = "a line that repeats the last node's coordinates";
inline constexpr std::string_view element_list_closing = "a line that repeats the last element's nodes";
inline constexpr std::string_view fixed_list_closing = "a line that repeats the last node number";

// The numbers of a program's error reports (ERRMSG) and refusals; 0 where the program has no such report.
struct Reports {
  std::string_view input_routine;    // MESHIN, PRBLEM or INPROB
  std::string_view element_routine;  // the routine of the element matrices: TRIMAT, TRIELM, DISJNT, MKCOEF
  // The end of the input inside a list; 0: the run stops there, but for the list of prescribed potentials,
  // which the end of the input closes without a report.
  std::int32_t input_ended;
  // The input refused beyond the records (two-dimensional programs).
  std::int32_t too_many_nodes;
  std::int32_t too_many_elements;
  std::int32_t node_out_of_range;
  std::int32_t too_many_element_nodes;
  // A segment refused, by its count k, and too few segments (lin1d, stripq).
  std::int32_t (*refused_segment)(std::int32_t k);
  std::int32_t too_few_segments;
};

// The coordinates of one node.
struct Point {
  Real x;
  Real y;
};

// The area of the triangle of vertices a, b, c as lintri's TRIMAT computes it: the two cross products
// are stored before they are subtracted.
inline Real area_of_stored_products(Point a, Point b, Point c) {
  const Real p1 = (c.y - a.y) * (b.x - a.x);
  const Real p2 = (b.y - a.y) * (c.x - a.x);
  return abs(p1 - p2) / 2.0_r;
}

// The area as satmag's TRIMAT and the high-order TRIELM compute it: one statement.
inline Real area_in_one_statement(Point a, Point b, Point c) {
  return abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0_r;
}

// The shape functions and the Jacobian data of the eight-node quadrilateral at one point of the reference
// square.
struct Isopar {
  Vec<Real, 8> alpha;
  Mat<Real, 2, 8> dalpha;  // dalpha(1, m) = d alpha_m / d xi, dalpha(2, m) = d alpha_m / d eta
  Mat<Real, 2, 2> jac;     // jac(1, 1) = dx/dxi, jac(1, 2) = dy/dxi, jac(2, 1) = dx/deta, jac(2, 2) = dy/deta
  Mat<Real, 2, 2> jacinv;
  Mat<Real, 2, 2> gram;  // gram(k, l) = sum over m of jacinv(m, k) jacinv(m, l)
  Real detj;
};

// The quadrilateral of nodes (x(m), y(m)), m = 1 .. 8 in the element's order, at (xi, eta): hiorder's
// ISOSHP.  A Jacobian determinant of 0 divides by zero, an arithmetic fault.
Isopar ISOSHP(const Vec<Real, 8>& x, const Vec<Real, 8>& y, Real xi, Real eta);

// The five-point Gauss-Legendre rule on [-1, 1] of hiorder's ISO8EL, in single precision.
inline const std::array<Real, 5> xgauss = {-0.9061799_r, -0.5384693_r, 0.0_r, 0.5384693_r, 0.9061799_r};
inline const std::array<Real, 5> wgauss = {0.2369269_r, 0.4786287_r, 0.5688889_r, 0.4786287_r, 0.2369269_r};

struct ProgramFacts {
  Program program;
  std::string_view name;
  std::string_view solves;  // what it solves, as it completes "lintri solves ..."
  bool reads_data_files;    // the eight universal matrix files
  std::int32_t dimension;   // of its mesh: 2, or 1 for the segments of lin1d and stripq
  std::span<const ElementKind> elements;
  Capacity capacity;
  Lists lists;  // two-dimensional programs
  Reports reports;
  // The area of a triangle as the element routine computes it (two-dimensional programs).
  Real (*area)(Point a, Point b, Point c);

  // The element of `nodes` nodes, if the program has one.
  constexpr const ElementKind* element_of(std::int32_t nodes) const {
    for (const ElementKind& e : elements) {
      if (e.nodes == nodes) return &e;
    }
    return nullptr;
  }
  constexpr bool has(Shape shape) const {
    for (const ElementKind& e : elements) {
      if (e.shape == shape) return true;
    }
    return false;
  }
};

namespace detail {
inline constexpr std::array<ElementKind, 1> first_order = {triangle1};
inline constexpr std::array<ElementKind, 5> high_order = {triangle1, triangle2, triangle3, triangle4, quadrilateral8};
inline constexpr std::array<ElementKind, 4> high_order_triangles = {triangle1, triangle2, triangle3, triangle4};
inline constexpr std::array<ElementKind, 1> lines = {line2};
inline constexpr std::array<ElementKind, 1> segments = {segment};

constexpr std::int32_t prblem_refused(std::int32_t) { return 1; }
// 1000 + k; a k within 1000 of the largest integer would overflow that sum, and is reported as the largest
// integer instead, which prints as the same asterisks.
constexpr std::int32_t inprob_refused(std::int32_t k) {
  constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
  return k > largest - 1000 ? largest : 1000 + k;
}

inline constexpr Lists lists_none{Real(), ElementLine::vertices, "", ""};
}  // namespace detail

inline constexpr std::array<ProgramFacts, 6> program_facts = {{
    {Program::lintri, "lintri",
     "a 2-D Poisson problem on first-order (three-node) triangles with prescribed potentials", false, 2,
     detail::first_order, {build_nodes, build_elements, 3},
     {1.0e35_r, ElementLine::vertices, "0 0 0 0", "0 0"},
     {"MESHIN", "TRIMAT", 3, 101, 102, 103, 0, nullptr, 0}, area_of_stored_products},
    {Program::hiorder, "hiorder", "a 2-D Poisson problem on triangles of order 1 to 4 and eight-node quadrilaterals",
     true, 2, detail::high_order, {build_nodes, build_elements, 15},
     {1.0e30_r, ElementLine::counted, "0 0", "0 0"},
     {"MESHIN", "TRIELM", 0, 101, 102, 103, 104, nullptr, 0}, area_in_one_statement},
    {Program::hiordtri, "hiordtri", "a 2-D Poisson problem on triangles of order 1 to 4 with prescribed potentials",
     true, 2, detail::high_order_triangles, {build_nodes, build_elements, 15},
     {1.0e35_r, ElementLine::counted, "0 0", "0 0"},
     {"MESHIN", "TRIELM", 0, 101, 102, 103, 104, nullptr, 0}, area_in_one_statement},
    {Program::satmag, "satmag",
     "a 2-D nonlinear magnetostatic problem with a saturable material by a damped Newton iteration", false, 2,
     detail::first_order, {build_nodes, build_elements, 3},
     {1.0e35_r, ElementLine::vertices_and_material, "0 0 0 0 0", "0 0"},
     {"MESHIN", "TRIMAT", 1, 101, 102, 103, 0, nullptr, 0}, area_in_one_statement},
    // At most 30 nodes: 29 elements.
    {Program::lin1d, "lin1d",
     "a 1-D boundary-value problem on line elements and compares it with the analytic solution", false, 1,
     detail::lines, {30, 29, 2}, detail::lists_none,
     {"PRBLEM", "DISJNT", 0, 0, 0, 0, 0, detail::prblem_refused, 2}, nullptr},
    // At most 100 segment ends: 99 segments.
    {Program::stripq, "stripq", "the charge distribution on a strip at unit potential above a ground plane", false,
     1, detail::segments, {100, 99, 2}, detail::lists_none,
     {"INPROB", "MKCOEF", 0, 0, 0, 0, 0, detail::inprob_refused, 2}, nullptr},
}};

constexpr const ProgramFacts& facts_of(Program program) { return program_facts.at(static_cast<std::size_t>(program)); }
constexpr std::string_view name_of(Program program) { return facts_of(program).name; }

constexpr std::optional<Program> program_named(std::string_view name) {
  for (const ProgramFacts& facts : program_facts) {
    if (facts.name == name) return facts.program;
  }
  return std::nullopt;
}

// TRIELM's reports of element ie: a node count that is no triangle element, and a degenerate triangle.
constexpr std::int32_t no_triangle_report(std::int32_t ie) { return 1000 + ie; }
constexpr std::int32_t degenerate_triangle_report(std::int32_t ie) { return 2000 + ie; }

}  // namespace fc
