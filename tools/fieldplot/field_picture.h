// The picture of a two-dimensional field (lintri, hiorder, hiordtri, satmag): the colour field on the
// mesh, the equipotential lines, the prescribed nodes, the colour bar and the legend; for satmag the iron,
// the coils and the panel of the Newton iteration.
#pragma once

#include <string>

#include "picture.h"
#include "report.h"

namespace fieldplot {

Refusable<std::string> draw_field(const Report& report, const Options& options);

}  // namespace fieldplot
