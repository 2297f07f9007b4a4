// hiorder: the potential problem on a mesh of triangles of order 1 to 4 and eight-node quadrilaterals.
#pragma once

#include <cstdint>

#include "arith.h"
#include "console.h"
#include "hiorder_common.h"
#include "matrix.h"

namespace hiorder {

// The shape functions and the Jacobian data of a quadrilateral at one point of the reference square.
struct Isopar {
  fc::Vec<fc::Real, 8> alpha;
  fc::Mat<fc::Real, 2, 8> dalpha;
  fc::Mat<fc::Real, 2, 2> jac;
  fc::Mat<fc::Real, 2, 2> jacinv;
  fc::Mat<fc::Real, 2, 2> gram;
  fc::Real detj;
};

struct Hiorder : Solver {
  using Solver::Solver;

  Isopar isopar;

  void ISOSHP(std::int32_t ie, fc::Real xi, fc::Real eta);
  void ISO8EL(std::int32_t ie);
};

void main_routine(fc::Console& con);

}  // namespace hiorder
