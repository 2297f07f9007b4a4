// lintri: a two-dimensional Poisson problem on first-order triangles with prescribed nodal potentials.
//
// The problem is read from standard input as three lists (nodes, elements, prescribed potentials), each
// echoed under its heading; the global system is assembled element by element, solved by the Cholesky
// method, and the potential of every node is printed in the "Final solution" table.
#pragma once

#include <cstdint>
#include <string>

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
  fc::Mat<std::int32_t, MXELND, MXELEM> vertex;  // the three node numbers of each element, one column each
  fc::Vec<fc::Real, MXELEM> source;
};

// The global system.
struct Gsys {
  fc::Mat<fc::Real, MXNODE, MXNODE> smat;
  fc::Vec<fc::Real, MXNODE> rhs;
};

// The matrices of the element being assembled, indexed by local vertex number.
struct Elwork {
  fc::Mat<fc::Real, MXELND, MXELND> stiff;
  fc::Mat<fc::Real, MXELND, MXELND> srcmat;
};

struct Program {
  explicit Program(fc::Console& console) : con(console) {}

  fc::Console& con;
  Mesh mesh;
  Gsys gsys;
  Elwork elwork;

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
