// The pictures: a report drawn as an SVG document.
#pragma once

#include <string>

#include "report.h"

namespace fieldplot {

// What colours a field picture: the potential, or satmag's flux density |B| of each element.
enum class Shown { potential, flux_density };

struct Options {
  int width = 800;    // pixels; the height follows from the picture's shape
  bool mesh = true;   // element outlines and the nodes other than the vertices
  int contours = 10;  // equipotential lines, evenly spaced between the least and the greatest potential
  Shown field = Shown::potential;
};

// The picture of a report, or its refusal (line 0) when nothing of the report can be drawn.  The
// equipotential lines, the element outlines, the marks of the nodes other than vertices and those of
// the prescribed nodes carry the classes "equipotential", "mesh", "node" and "prescribed", for style
// sheets and for checks.
Refusable<std::string> draw(const Report& report, const Options& options);

}  // namespace fieldplot
