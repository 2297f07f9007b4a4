// The routines that hiorder and hiordtri share: the universal triangle matrices and their loader, the node
// rotation, the mesh input, the high-order triangle element, the assembly and the solution table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arith.h"
#include "command.h"
#include "console.h"
#include "matrix.h"
#include "programs.h"

namespace hiorder {

// The capacities of hiordtri are hiorder's.
inline constexpr fc::Capacity capacity = fc::facts_of(fc::Program::hiorder).capacity;
static_assert(capacity.nodes == fc::facts_of(fc::Program::hiordtri).capacity.nodes &&
              capacity.elements == fc::facts_of(fc::Program::hiordtri).capacity.elements &&
              capacity.element_nodes == fc::facts_of(fc::Program::hiordtri).capacity.element_nodes);
inline constexpr std::int32_t MXNODE = capacity.nodes;  // nodes; also the leading dimension of the global matrix
inline constexpr std::int32_t MXELEM = capacity.elements;  // elements
inline constexpr std::int32_t MXELND = capacity.element_nodes;  // nodes of one element

// The problem.
struct Mesh {
  std::int32_t nnodes = 0;
  std::int32_t nelems = 0;
  fc::Vec<fc::Real, MXNODE> x;
  fc::Vec<fc::Real, MXNODE> y;
  fc::Vec<bool, MXNODE> fixed;
  fc::Vec<fc::Real, MXNODE> pot;
  fc::Mat<std::int32_t, MXELND, MXELEM, fc::Made::uncleared> elnode;  // written for nodcnt(ie) nodes, read no further
  fc::Vec<fc::Real, MXELEM> source;
  fc::Vec<std::int32_t, MXELEM> nodcnt;
};

// The global system.
struct Gsys {
  fc::Vec<fc::Real, MXNODE> rhs;
  fc::Mat<fc::Real, MXNODE, MXNODE, fc::Made::uncleared> smat;  // cleared where the problem reaches it
};

// The matrices of the element being processed.
struct Elwork {
  fc::Mat<fc::Real, MXELND, MXELND> stiff;
  fc::Mat<fc::Real, MXELND, MXELND> srcmat;
};

// The universal matrices of the triangles of order 1 to 4, each a packed lower triangle: ttria(N) the
// source matrix per unit area, qtria(N) the stiffness part that the cotangent at the first vertex weights.
struct Unimat {
  fc::Vec<fc::Real, 6> ttria1;
  fc::Vec<fc::Real, 21> ttria2;
  fc::Vec<fc::Real, 55> ttria3;
  fc::Vec<fc::Real, 120> ttria4;
  fc::Vec<fc::Real, 6> qtria1;
  fc::Vec<fc::Real, 21> qtria2;
  fc::Vec<fc::Real, 55> qtria3;
  fc::Vec<fc::Real, 120> qtria4;

  fc::RealArray ttria(std::int32_t order);
  fc::RealArray qtria(std::int32_t order);
};

using fc::triangle_nodes;
using fc::triangle_order;

// newnod = the number that node oldnod of a triangle of the given order (1 to 6) gets after nrot
// renumberings of its vertices, each making the second vertex the first.
void ROTATE(std::int32_t& newnod, std::int32_t oldnod, std::int32_t order, std::int32_t nrot);

// The format texts of MESHIN's echo: each list's heading and one record per entry.
inline constexpr std::string_view node_heading =
    "(1x // 8x, 'Input node list' // 2x, 'Node', 6x, 'x',               11x, 'y' / 1x)";
inline constexpr std::string_view node_line = "(1x, i3, 2(2x, f10.5))";
inline constexpr std::string_view element_heading =
    "(1x // 9x, 'Input element list' //                          '  No   Nodes  Source', '  Element node numbers' / 1x)";
inline constexpr std::string_view element_line = "(1x, i3, 2x, i4, f10.5, 1x, 15i3)";
inline constexpr std::string_view fixed_heading =
    "(1x // 4x, 'Input fixed potentials' // 6x,                         'Node', 12x, 'Value' / 1x)";
inline constexpr std::string_view fixed_line = "(6x, i3, 9x, f10.5)";
// The format text of SOLOUT's table.
inline constexpr std::string_view solution_table =
    "(1x /// 12x, 'Final solution' // '   i', 8x, 'x',                  9x, 'y', 7x, 'Potential' // (1x, i3, 2x, f10.5,                   F10.5, 3x, f10.5))";

// The records of a run and the routines that both programs share.
struct Common {
  // xystart: the coordinates with which MESHIN compares the first node line.
  Common(fc::Console& con, fc::Real xystart) : con(con), xystart(xystart) {}

  fc::Console& con;
  const fc::Real xystart;
  // Where RDUNIV reads a universal matrix file that the current directory lacks.
  std::string data_dir = fc::installed_data_dir();
  Mesh mesh;
  Elwork elwork;
  Unimat unimat;
  fc::Isopar isopar;  // the quadrilateral's (hiorder's) at one integration point
  Gsys gsys;  // last, the global matrix at its end: a small problem touches only the first pages of the record

  void RDUNIV();
  void MESHIN();
  // Fills elwork for a triangle of 3, 6, 10 or 15 nodes; any other count is reported and gets no matrices
  // (false), so that the element is not assembled.
  bool TRIELM(std::int32_t ie);
  void ADDELM(std::int32_t ie);
  void SOLOUT();
  // "element 2 (nodes 1 2 3)", for the diagnostic of a fault.
  std::string element_place(std::int32_t ie) const;
};

}  // namespace hiorder
