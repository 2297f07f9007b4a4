// satmag's regions in a field picture: the coils, elements of one source density other than 0 joined
// through their sides, and the iron, every element of a material other than 0.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "geometry.h"
#include "report.h"

namespace fieldplot {

// A side of the mesh by the numbers of its two nodes, the lower first.
using Side = std::pair<int, int>;

struct SourceRegion {
  double source;
  std::vector<Side> border;  // the sides that no other element of the region shares
  Point centre;              // the centre of its area
};

// The vertices of a three-node element when all have coordinates.
std::optional<std::vector<Point>> placed_triangle(const Field& field, const Element& e);

// The source regions, in the order of their first elements.
std::vector<SourceRegion> source_regions(const Field& field);

bool is_iron(const Element& e);

// The sides of the iron elements that no other iron element shares; `hatched` gets the outline of each
// iron element that can be placed, in element order.
std::vector<Side> iron_border(const Field& field, std::vector<std::vector<Point>>& hatched);

}  // namespace fieldplot
