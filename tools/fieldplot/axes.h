// The axes of the pictures: ticks with labels, as many as fit; the value axis of a chart and its range;
// the x axis below a box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"
#include "page.h"
#include "svg.h"

namespace fieldplot {

// The ticks of an axis with their labels, as many as fit on it.
struct AxisTicks {
  Ticks ticks;
  std::vector<std::string> labels;
  double widest = 0.0;
};

// The ticks between lo and hi on an axis `length` units long, from `most` of them down to as many as
// leave a gap between neighbouring labels: set side by side on a horizontal axis, so their widths
// count, stacked on a vertical one, so their height does.  When even two do not fit, one tick remains.
AxisTicks axis_ticks(double lo, double hi, double length, bool horizontal, int most);

// The value axis of a chart: nice ticks, grid lines and labels on the left or right edge of the box,
// the title beside the widest label.
void value_axis(Svg& svg, const Scale& s, double left, double right, bool on_right, std::string_view title,
                std::string_view colour_of_title, bool with_grid);

// Ticks and labels below a box whose bottom edge is at `bottom`, and the title under them.
void x_axis(Svg& svg, const Scale& s, double bottom, std::string_view title);

// The range of a chart's value axis: the values' range widened to the ticks around it, never empty.
Scale value_scale(Range r, double top, double bottom, bool with_zero);

}  // namespace fieldplot
