// The checks made on every rendered picture: the SVG is well-formed XML with an <svg> root of the width
// asked for, and its PNG rendering has the document's size and is not blank.
#pragma once

#include <string>
#include <string_view>

namespace fieldplot_test {

struct PictureCheck {
  std::string problem;  // empty when the picture passes
  int width = 0, height = 0;
  double drawn = 0.0;  // share of the pixels that differ from the background in the top left corner
};

PictureCheck check_picture(std::string_view svg, std::string_view png, int width);

// At least this share of the pixels must be drawn: titles, axes and a curve alone cover more.
constexpr double least_drawn = 0.01;

}  // namespace fieldplot_test
