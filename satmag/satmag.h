// satmag: two-dimensional nonlinear magnetostatics on first-order triangles.
//
// The out-of-plane vector potential is found by a damped Newton iteration; elements of material 0 are
// linear (relative reluctivity 1), every other material number is the one built-in saturable material.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"
#include "matrix.h"
#include "programs.h"

namespace satmag {

inline constexpr std::int32_t MXNODE = fc::facts_of(fc::Program::satmag).capacity.nodes;
inline constexpr std::int32_t MXELEM = fc::facts_of(fc::Program::satmag).capacity.elements;
inline constexpr std::int32_t MXELND = fc::facts_of(fc::Program::satmag).capacity.element_nodes;  // the vertices
inline constexpr int NTABPT = 11;

// The problem as read.
struct Mesh {
  std::int32_t nnodes = 0;
  std::int32_t nelems = 0;
  fc::Vec<fc::Real, MXNODE> x;
  fc::Vec<fc::Real, MXNODE> y;
  fc::Vec<bool, MXNODE> fixed;
  fc::Vec<fc::Real, MXNODE> pot;  // prescribed values at fixed nodes, the Newton iterate elsewhere
  fc::Mat<std::int32_t, MXELND, MXELEM, fc::Made::uncleared> vertex;  // written for every element read
  fc::Vec<fc::Real, MXELEM> source;
  fc::Vec<std::int32_t, MXELEM> matnum;
};

// The Newton system of one iteration: gjac * step = resid.
struct Gsys {
  fc::Vec<fc::Real, MXNODE> resid;
  fc::Vec<fc::Real, MXNODE> step;
  fc::Real bmax2;
  fc::Mat<fc::Real, MXNODE, MXNODE, fc::Made::uncleared> gjac;  // cleared where the problem reaches it
};

// The matrices of the element being processed.
struct Elwork {
  fc::Mat<fc::Real, MXELND, MXELND> tang;
  fc::Mat<fc::Real, MXELND, MXELND> stiff;
  fc::Mat<fc::Real, MXELND, MXELND> srcmat;
  fc::Vec<fc::Real, MXELND> sa;  // unit-material stiffness times the vertex potentials
};

// The magnetisation curve of the saturable material: relative reluctivity against squared flux density,
// with the second derivatives of its interpolating cubic spline.
struct Bhtab {
  std::int32_t ntab = 0;
  fc::Vec<fc::Real, NTABPT> b2tab;
  fc::Vec<fc::Real, NTABPT> nutab;
  fc::Vec<fc::Real, NTABPT> d2tab;
};

Bhtab material_curve();

// The format texts of MESHIN's echo: each list's heading and one record per entry.
inline constexpr std::string_view node_heading =
    "(1x // 8x, 'Input node list' // 3x, 'n', 8x, 'x',                  11x, 'y' / 1x)";
inline constexpr std::string_view node_row = "(1x, i3, 2(2x, f10.5))";
inline constexpr std::string_view element_heading =
    "(1x // 6x, 'Input element list' // 3x, 'i', 5x,                    'j', 5x, 'k', 6x, 'Source', 3x, 'Material' / 1x)";
inline constexpr std::string_view element_row = "(1x, i3, 2i6, 2x, f10.5, i7)";
inline constexpr std::string_view fixed_heading =
    "(1x // 4x, 'Input fixed potentials' // 6x,                         'node', 12x, 'value' / 1x)";
inline constexpr std::string_view fixed_row = "(6x, i3, 9x, f10.5)";

// The format texts of the Newton iteration's table and of SOLOUT's table.
inline constexpr std::string_view newton_heading =
    "(1x/ 16x, 'Newton iteration' // 1x, 'newt', 4x,              'B max', 3x, 'dampg', 3x, 'stepnorm', 4x, 'potnorm',              4x,' convgc')";
inline constexpr std::string_view newton_row = "(1x, i3, 2x, 0p2f8.3, 1p5e11.2)";
inline constexpr std::string_view solution_table =
    "(1x //// 12x, 'Final solution' // 3x, 'i', 8x,                     'x', 9x, 'y', 7x, 'potential' // (1x, i3, 2x,                     f10.5, F10.5, 3X, f10.5))";

struct Program {
  explicit Program(fc::Console& console) : con(console) {}

  fc::Console& con;
  Mesh mesh;
  Elwork elwork;
  const Bhtab bhtab = material_curve();
  Gsys gsys;  // last, the global matrix at its end: a small problem touches only the first pages of the record

  void MESHIN();
  void RELUCT(fc::Real b2, fc::Real& nu, fc::Real& dnu) const;
  void TRIMAT(std::int32_t ie);
  void ADDELM(std::int32_t ie);
  void SOLOUT();
  // Whether the last Newton step was zero at every node.
  bool zero_step() const;
  // "element 2 (nodes 1 2 3)", for the diagnostic of a fault.
  std::string element_place(std::int32_t ie) const;
};

void main_routine(fc::Console& con);

}  // namespace satmag
