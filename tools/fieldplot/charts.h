// The charts: lin1d's comparison with the analytic solution, stripq's charge density, and the panel of
// satmag's Newton iteration under its field picture.
#pragma once

#include <string>
#include <vector>

#include "page.h"
#include "picture.h"
#include "report.h"
#include "svg.h"

namespace fieldplot {

Refusable<std::string> draw_lin1d(const Report& r, const Options& o);
Refusable<std::string> draw_stripq(const Report& r, const Options& o);

// The height of the Newton panel's box; the panel takes its title above it and its axis and legend
// below it.
inline constexpr double newton_box_height = 200.0;

// Convergence per Newton step on a logarithmic axis (left) and the largest flux density (right), the
// panel's title at `title_y`.
void newton_chart(Svg& svg, const std::vector<NewtonStep>& steps, double title_y);

}  // namespace fieldplot
