// hiordtri: the potential problem of hiorder on a mesh of triangles of order 1 to 4 only.
#pragma once

#include "console.h"
#include "hiorder_common.h"

namespace hiordtri {

// The records of a run and its routines: those that hiorder shares with it, without the quadrilateral.
using Program = hiorder::Common;

void main_routine(fc::Console& con);

}  // namespace hiordtri
