// hiorder: the potential problem on a mesh of triangles of order 1 to 4 and eight-node quadrilaterals.
#pragma once

#include <cstdint>

#include "arith.h"
#include "console.h"
#include "hiorder_common.h"
#include "programs.h"

namespace hiorder {

// ISO8EL's Gauss-Legendre rule and the record that ISOSHP fills, as the description of the programs
// holds them for the checks of the input.
using fc::Isopar;
using fc::wgauss;
using fc::xgauss;

// The records of a run and its routines: those it shares with hiordtri, and the quadrilateral's.
struct Program : Common {
  using Common::Common;

  // isopar of element ie at (xi, eta).
  void ISOSHP(std::int32_t ie, fc::Real xi, fc::Real eta);
  void ISO8EL(std::int32_t ie);
};

void main_routine(fc::Console& con);

}  // namespace hiorder
