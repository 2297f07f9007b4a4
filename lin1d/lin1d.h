// lin1d: the two-point boundary-value problem d/dx((1/p) du/dx) = q u on 0 <= x <= L, with u(L) = V and
// the natural condition du/dx = 0 at x = 0, on two-node line elements.
//
// The nodes are generated from a list of segments, each cut into equal elements.  The system matrix is
// assembled by the disjoint-element method: the elements' own 2 x 2 matrices form a block-diagonal matrix,
// and a connection matrix maps the element nodes onto the global nodes.  After the solve the solution is
// sampled at 101 equally spaced points and compared with V cosh(alpha x) / cosh(alpha L), alpha = sqrt(pq).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console.h"
#include "matrix.h"
#include "programs.h"

namespace lin1d {

constexpr fc::Capacity capacity = fc::facts_of(fc::Program::lin1d).capacity;
constexpr std::int32_t MXNODE = capacity.nodes;  // also the order and leading dimension of sglob
// Element nodes: two for each of at most 29 elements.
constexpr std::int32_t MXELND = capacity.element_nodes * capacity.elements;

// The problem: coefficients, node coordinates and potentials.
struct Prob {
  std::int32_t nnodes = 0;
  fc::Real pcoef;
  fc::Real qcoef;
  fc::Vec<fc::Real, MXNODE> xnode;
  fc::Vec<fc::Real, MXNODE> unode;  // unode(nnodes) is prescribed; the others receive the solution
};

// The system: the connected matrix, its right-hand side, and the two factors it is built from.
struct Sysmat {
  fc::Mat<fc::Real, MXNODE, MXNODE> sglob;
  fc::Vec<fc::Real, MXNODE> rhs;
  fc::Mat<fc::Real, MXNODE, MXELND> conn;  // row: global node, column: element node
  fc::Mat<fc::Real, MXELND, MXELND> disj;  // the unconnected elements, one 2 x 2 block each
};

// The format text of OUTPUT's comparison lines.
inline constexpr std::string_view comparison_line = "(1x, i3, 4f12.6)";

struct Program {
  explicit Program(fc::Console& console) : con(console) {}

  fc::Console& con;
  Prob prob;
  Sysmat sysmat;

  // Reads the end potential, p and q, then the segments, and generates the nodes.
  void PRBLEM();
  // conn(i, k) = 1 where element node k is global node i.
  void MKCONN();
  // The element matrices on the diagonal of disj.
  void DISJNT();
  // sglob = conn disj conn^T.
  void ASSMBL();
  // Moves the prescribed end potential to the right-hand side of the first N - 1 equations.
  void MKRHS();
  // The 101-line comparison with the analytic solution.
  void OUTPUT();
  // The finite element value at x, or nothing (after a report) when no element contains x.
  std::optional<fc::Real> VAPX(fc::Real x);
};

void main_routine(fc::Console& con);

}  // namespace lin1d
