#include "regions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

namespace fieldplot {

namespace {

Side side_of(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// Whether an element belongs to a source region: a placed triangle of a source density other than 0.
bool carries(const Field& field, std::size_t e) {
  const Element& el = field.elements[e];
  return el.source && *el.source != 0.0 && placed_triangle(field, el).has_value();
}

// The sides of the elements that carry a source, each with those elements.
std::map<Side, std::vector<std::size_t>> source_sides(const Field& field) {
  std::map<Side, std::vector<std::size_t>> sides;
  for (std::size_t e = 0; e < field.elements.size(); ++e) {
    if (!carries(field, e)) continue;
    const Element& el = field.elements[e];
    for (std::size_t k = 0; k < 3; ++k) sides[side_of(*el.nodes[k], *el.nodes[(k + 1) % 3])].push_back(e);
  }
  return sides;
}

// The elements joined into regions: those of one source density through a shared side.
class Joined {
 public:
  Joined(const Field& field, const std::map<Side, std::vector<std::size_t>>& sides) : parent_(field.elements.size()) {
    for (std::size_t e = 0; e < parent_.size(); ++e) parent_[e] = e;
    for (const auto& [side, elements] : sides) {
      for (std::size_t k = 1; k < elements.size(); ++k) {
        if (field.elements[elements[k]].source == field.elements[elements[0]].source) {
          parent_[root(elements[k])] = root(elements[0]);
        }
      }
    }
  }
  // The element that stands for the region of element e.
  std::size_t root(std::size_t e) {
    while (parent_[e] != e) e = parent_[e] = parent_[parent_[e]];
    return e;
  }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace

std::optional<std::vector<Point>> placed_triangle(const Field& field, const Element& e) {
  if (e.nodes.size() != 3) return std::nullopt;
  std::vector<Point> p;
  for (const Count& n : e.nodes) {
    const std::size_t i = n ? static_cast<std::size_t>(*n - 1) : 0;
    if (!n || !field.x[i] || !field.y[i]) return std::nullopt;
    p.push_back({*field.x[i], *field.y[i]});
  }
  return p;
}

std::vector<SourceRegion> source_regions(const Field& field) {
  const std::map<Side, std::vector<std::size_t>> sides = source_sides(field);
  Joined joined(field, sides);
  // Each region's density and the centre of its area, summed over its elements.
  std::vector<SourceRegion> regions;
  std::map<std::size_t, std::size_t> index;  // root element -> region
  std::vector<double> areas;
  for (std::size_t e = 0; e < field.elements.size(); ++e) {
    if (!carries(field, e)) continue;
    const auto [it, added] = index.try_emplace(joined.root(e), regions.size());
    if (added) {
      regions.push_back({*field.elements[e].source, {}, {0.0, 0.0}});
      areas.push_back(0.0);
    }
    const std::vector<Point> p = *placed_triangle(field, field.elements[e]);
    const double area = std::abs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2.0;
    SourceRegion& r = regions[it->second];
    r.centre.x += area * (p[0].x + p[1].x + p[2].x) / 3.0;
    r.centre.y += area * (p[0].y + p[1].y + p[2].y) / 3.0;
    areas[it->second] += area;
  }
  for (std::size_t k = 0; k < regions.size(); ++k) {
    if (areas[k] > 0.0) regions[k].centre = {regions[k].centre.x / areas[k], regions[k].centre.y / areas[k]};
  }
  // A side on the border of a region is one that only one of the region's elements has.
  for (const auto& [side, elements] : sides) {
    std::map<std::size_t, int> in;
    for (const std::size_t e : elements) ++in[index.at(joined.root(e))];
    for (const auto& [region, count] : in) {
      if (count == 1) regions[region].border.push_back(side);
    }
  }
  return regions;
}

bool is_iron(const Element& e) { return e.material && *e.material != 0; }

std::vector<Side> iron_border(const Field& field, std::vector<std::vector<Point>>& hatched) {
  std::map<Side, int> iron_sides;
  for (const Element& e : field.elements) {
    if (!is_iron(e)) continue;
    const std::optional<std::vector<Point>> corners = placed_triangle(field, e);
    if (!corners) continue;
    hatched.push_back(*corners);
    for (std::size_t k = 0; k < 3; ++k) ++iron_sides[side_of(*e.nodes[k], *e.nodes[(k + 1) % 3])];
  }
  std::vector<Side> border;
  for (const auto& [side, count] : iron_sides) {
    if (count == 1) border.push_back(side);
  }
  return border;
}

}  // namespace fieldplot
