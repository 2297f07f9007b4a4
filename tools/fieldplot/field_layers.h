// The layers of a field picture drawn over its colours, each from the mesh and where the mesh box stands
// on the picture: the iron, the coils' borders and labels, the equipotential lines, the element outlines
// and the prescribed nodes.
#pragma once

#include <vector>

#include "geometry.h"
#include "page.h"
#include "regions.h"
#include "report.h"
#include "svg.h"

namespace fieldplot {

// The mesh box on the picture: its corner and size, and the scales that place the mesh in it.
struct MeshView {
  Scale sx, sy;
  double x0, y0, width, height;
  Point at(Point p) const { return {sx.at(p.x), sy.at(p.y)}; }
};

// An element as it is drawn: its nodes' places and potentials, in the element's order.
struct DrawnElement {
  std::vector<Point> nodes;
  std::vector<Number> values;
  int count;
};

// The iron hatched (outlined only, over the flux density, whose colours are the data) and its border
// drawn: every side of an iron element that no other iron element shares.
void iron(Svg& svg, const MeshView& view, const Field& field, bool over_flux_density);

// The border of each source region, dashed over a pale line.
void source_borders(Svg& svg, const MeshView& view, const Field& field, const std::vector<SourceRegion>& regions);

// Each source region's density at the centre of its area, over a pale halo; a label that would leave
// the mesh box or cover another is left out (the border and the legend remain).
void source_labels(Svg& svg, const MeshView& view, const std::vector<SourceRegion>& regions);

// The lines of the levels through the pieces, each dark over a pale halo, so it reads on the dark and
// the light end of the colours.  Ends of pieces closer than `join_tolerance` are one point.
void equipotentials(Svg& svg, const MeshView& view, const std::vector<Piece>& pieces, const std::vector<double>& levels,
                    double join_tolerance);

// The outline of each element, and its nodes other than the vertices as small circles.
void mesh(Svg& svg, const MeshView& view, const std::vector<DrawnElement>& elements);

// The prescribed nodes as small squares.
void prescribed(Svg& svg, const MeshView& view, const Field& field);

}  // namespace fieldplot
