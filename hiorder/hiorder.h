// hiorder: the potential problem on a mesh of triangles of order 1 to 4 and eight-node quadrilaterals.
#pragma once

#include <array>
#include <cstdint>

#include "arith.h"
#include "console.h"
#include "hiorder_common.h"
#include "matrix.h"

namespace hiorder {

using fc::literals::operator""_r;

// The five-point Gauss-Legendre rule on [-1, 1] of ISO8EL, in single precision.
inline const std::array<fc::Real, 5> xgauss = {-0.9061799_r, -0.5384693_r, 0.0_r, 0.5384693_r, 0.9061799_r};
inline const std::array<fc::Real, 5> wgauss = {0.2369269_r, 0.4786287_r, 0.5688889_r, 0.4786287_r, 0.2369269_r};

// The shape functions and the Jacobian data of a quadrilateral at one point of the reference square.
struct Isopar {
  fc::Vec<fc::Real, 8> alpha;
  fc::Mat<fc::Real, 2, 8> dalpha;
  fc::Mat<fc::Real, 2, 2> jac;
  fc::Mat<fc::Real, 2, 2> jacinv;
  fc::Mat<fc::Real, 2, 2> gram;
  fc::Real detj;
};

// The records of a run and its routines: those it shares with hiordtri, and the quadrilateral's.
struct Program : Common {
  using Common::Common;

  Isopar isopar;

  void ISOSHP(std::int32_t ie, fc::Real xi, fc::Real eta);
  void ISO8EL(std::int32_t ie);
};

void main_routine(fc::Console& con);

}  // namespace hiorder
