// hiordtri: the potential problem of hiorder on a mesh of triangles of order 1 to 4 only.
#pragma once

#include "console.h"

namespace hiordtri {

void main_routine(fc::Console& con);

}  // namespace hiordtri
