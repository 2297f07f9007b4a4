// lintri: a two-dimensional Poisson problem on first-order triangles with prescribed nodal potentials.
//
// The problem is read from standard input as three lists (nodes, elements, prescribed potentials), each
// echoed under its heading; the global system is assembled element by element, solved by the Cholesky
// method, and the potential of every node is printed in the "Final solution" table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"
#include "matrix.h"
#include "programs.h"

namespace lintri {

constexpr std::int32_t MXNODE = fc::facts_of(fc::Program::lintri).capacity.nodes;  // also the order and leading dimension of smat
constexpr std::int32_t MXELEM = fc::facts_of(fc::Program::lintri).capacity.elements;
constexpr std::int32_t MXELND = fc::facts_of(fc::Program::lintri).capacity.element_nodes;  // the vertices

// The problem description.
struct Mesh {
  std::int32_t nnodes = 0;
  std::int32_t nelems = 0;
  fc::Vec<fc::Real, MXNODE> x;
  fc::Vec<fc::Real, MXNODE> y;
  fc::Vec<bool, MXNODE> fixed;
  fc::Vec<fc::Real, MXNODE> pot;            // prescribed on input, solved after CHLSOL
  // The three node numbers of each element, one column each, written for every element read.
  fc::Mat<std::int32_t, MXELND, MXELEM, fc::Made::uncleared> vertex;
  fc::Vec<fc::Real, MXELEM> source;
};

// The global system.
struct Gsys {
  fc::Vec<fc::Real, MXNODE> rhs;
  fc::Mat<fc::Real, MXNODE, MXNODE, fc::Made::uncleared> smat;  // cleared where the problem reaches it
};

// The matrices of the element being assembled, indexed by local vertex number.
struct Elwork {
  fc::Mat<fc::Real, MXELND, MXELND> stiff;
  fc::Mat<fc::Real, MXELND, MXELND> srcmat;
};

// The format texts of MESHIN's echo: each list's heading and one record per entry.
inline constexpr std::string_view node_heading =
    "(1x // 8x, 'Input node list' / 3x, 'n', 8x, 'x',                   11x, 'y' / 1x)";
inline constexpr std::string_view node_echo = "(1x, i3, 2(2x, f10.5))";
inline constexpr std::string_view element_heading =
    "(1x // 6x, 'Input element list' / 3x, 'i', 5x,                     'j', 5x, 'k', 6x, 'Source' / 1x)";
inline constexpr std::string_view element_echo = "(1x, i3, 2i6, 2x, g10.5)";
inline constexpr std::string_view fixed_heading =
    "(1x // 5x, 'Input fixed potentials' / 6x,                          'node', 12x, 'value' / 1x)";
inline constexpr std::string_view fixed_echo = "(6x, i3, 9x, f10.5)";

// The format text of SOLOUT's table.
inline constexpr std::string_view solution_table =
    "(1x // 12x, 'Final solution' / 3x, 'i', 8x,                        'x', 9x, 'y', 7x, 'potential' // "
    "(1x, i3, 2x,                     f10.5, F10.5, 3X, f10.5))";

struct Program {
  explicit Program(fc::Console& console) : con(console) {}

  fc::Console& con;
  Mesh mesh;
  Elwork elwork;
  Gsys gsys;  // last, the global matrix at its end: a small problem touches only the first pages of the record

  // Reads and echoes the node list, the element list and the prescribed potentials.
  void MESHIN();
  // Stiffness and source matrices of element ie into elwork.
  void TRIMAT(std::int32_t ie);
  // Adds element ie into gsys, moving the couplings to prescribed nodes into the right-hand side.
  void ADDELM(std::int32_t ie);
  // Prints the "Final solution" table.
  void SOLOUT();
  // "element 2 (nodes 1 2 3)", for the diagnostic of a fault.
  std::string element_place(std::int32_t ie) const;
};

void main_routine(fc::Console& con);

}  // namespace lintri
