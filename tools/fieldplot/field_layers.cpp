/*
 * Writes the layers of a field picture as SVG, taking mesh coordinates through MeshView::at to
 * places on the picture. The functions share no state but the Svg they append to, and SVG paints
 * later elements over earlier ones, so the caller's order of calls decides what covers what. Most
 * layers gather their geometry into PathData first and then stroke the same path twice, wide and
 * white below, narrow and dark above. The pattern that iron() defines is also used by the legend
 * of the picture, through its id.
 */
#include "field_layers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "text.h"

namespace fieldplot {

namespace {

// A polyline without the points that lie within a twentieth of a unit of the chord that would replace
// them: the fine pieces that keep a line smooth give many points where it is nearly straight.
std::vector<Point> thinned(const std::vector<Point>& line) {
  constexpr double tolerance = 0.05;
  if (line.size() < 3) return line;
  // Tells whether a point strictly between the two ends strays from their chord. For a chord from
  // (0,0) to (10,0) and a point (4,0.06) the cross product gives 0.6 / 10 = 0.06, which is beyond
  // 0.05.
  auto off_chord = [&](std::size_t from, std::size_t to) {
    const Point a = line[from], b = line[to];
    const double dx = b.x - a.x, dy = b.y - a.y, length = norm(dx, dy);
    for (std::size_t k = from + 1; k < to; ++k) {
      // A closed line can bring both ends to one point, where the chord has no direction and the
      // division would be by zero; the distance from that point serves instead.
      const double distance = length == 0.0 ? norm(line[k].x - a.x, line[k].y - a.y)
                                            : std::abs(dx * (line[k].y - a.y) - dy * (line[k].x - a.x)) / length;
      if (distance > tolerance) return true;
    }
    return false;
  };
  std::vector<Point> kept{line.front()};
  std::size_t from = 0;
  for (std::size_t to = 2; to < line.size(); ++to) {
    if (off_chord(from, to)) {
      // The chord to the point before passed in the previous round, or joins neighbours, so that
      // point is the farthest one that can be kept. If the chord 0 to 5 fails, point 4 is kept and
      // 1 to 3 are dropped.
      from = to - 1;
      kept.push_back(line[from]);
    }
  }
  kept.push_back(line.back());
  return kept;
}

}  // namespace

void source_borders(Svg& svg, const MeshView& view, const Field& field, const std::vector<SourceRegion>& regions) {
  PathData border;
  for (const SourceRegion& r : regions) {
    for (const auto& [a, b] : r.border) {
      // Node numbers count from 1, the field's arrays from 0.
      const std::size_t i = static_cast<std::size_t>(a - 1), k = static_cast<std::size_t>(b - 1);
      border.move(view.at({*field.x[i], *field.y[i]})).line(view.at({*field.x[k], *field.y[k]}));
    }
  }
  // The white stroke must come first: it shows 0.9 units on either side of the dashes and fills
  // the gaps between them.
  stroke_path(svg, border, "#ffffff", 3.4, "", "");
  stroke_path(svg, border, source_ink, 1.6, "6 3", "source-border");
}

void source_labels(Svg& svg, const MeshView& view, const std::vector<SourceRegion>& regions) {
  constexpr double size = 12.0;
  std::vector<std::array<double, 4>> placed;
  for (const SourceRegion& r : regions) {
    const std::string label = "source " + general(r.source);
    const Point c = view.at(r.centre);
    const double w = text_width(label, size);
    // The text's baseline is 4 units below the centre. At size 12 the box runs from 7.16 above the
    // centre to 6.88 below it, so the label stands nearly centred in height.
    const std::array<double, 4> box{c.x - w / 2.0, c.y - 0.93 * size + 4.0, c.x + w / 2.0, c.y + 0.24 * size + 4.0};
    const bool inside = box[0] >= view.x0 && box[2] <= view.x0 + view.width && box[1] >= view.y0 && box[3] <= view.y0 + view.height;
    // Only labels already drawn are compared, so the earlier region keeps its label where two
    // collide. The comparisons are strict: boxes that merely touch count as apart.
    const bool apart = std::none_of(placed.begin(), placed.end(), [&](const std::array<double, 4>& o) {
      return box[0] < o[2] && o[0] < box[2] && box[1] < o[3] && o[1] < box[3];
    });
    if (!inside || !apart) continue;
    placed.push_back(box);
    svg.leaf("rect", {{"x", num(box[0] - 3.0)}, {"y", num(box[1] - 1.0)}, {"width", num(box[2] - box[0] + 6.0)},
                      {"height", num(box[3] - box[1] + 2.0)}, {"rx", "3"}, {"fill", "#ffffff"},
                      {"fill-opacity", "0.85"}});
    text(svg, {c.x, c.y + 4.0}, label, size, "middle", {{"class", "source-label"}, {"fill", std::string(source_ink)}});
  }
}

void iron(Svg& svg, const MeshView& view, const Field& field, bool over_flux_density) {
  svg.open("defs");
  // One line along the left edge of a 7 by 7 tile, turned by 45 degrees, repeats as slanting
  // stripes 7 units apart.
  svg.open("pattern", {{"id", "iron"}, {"patternUnits", "userSpaceOnUse"}, {"width", "7"}, {"height", "7"},
                       {"patternTransform", "rotate(45)"}});
  svg.leaf("line", {{"x1", "0"}, {"y1", "0"}, {"x2", "0"}, {"y2", "7"}, {"stroke", "#ffffff"},
                    {"stroke-opacity", "0.55"}, {"stroke-width", "1.4"}});
  svg.close();
  svg.close();
  std::vector<std::vector<Point>> hatched;
  // The call returns the border's sides and also fills `hatched`, whose entries are drawn below as
  // triangles.
  const std::vector<Side> border_sides = iron_border(field, hatched);
  PathData hatch;
  for (const std::vector<Point>& corners : hatched) {
    hatch.move(view.at(corners[0])).line(view.at(corners[1])).line(view.at(corners[2])).close();
  }
  if (hatch.empty()) return;
  // Over the flux density the colours are the data: the iron is outlined there, not hatched.
  if (!over_flux_density) svg.leaf("path", {{"class", "iron"}, {"d", hatch.str()}, {"fill", "url(#iron)"}, {"stroke", "none"}});
  PathData border;
  for (const Side& side : border_sides) {
    const std::size_t a = static_cast<std::size_t>(side.first - 1), b = static_cast<std::size_t>(side.second - 1);
    border.move(view.at({*field.x[a], *field.y[a]})).line(view.at({*field.x[b], *field.y[b]}));
  }
  stroke_path(svg, border, "#ffffff", 3.6, "", "");
  stroke_path(svg, border, ink, 1.6, "", "iron-border");
}

void equipotentials(Svg& svg, const MeshView& view, const std::vector<Piece>& pieces, const std::vector<double>& levels,
                    double join_tolerance) {
  std::vector<PathData> lines;
  for (const std::vector<Segment>& segments : contours(pieces, levels)) {
    PathData d;
    for (const std::vector<Point>& l : polylines(segments, join_tolerance)) {
      std::vector<Point> on_picture;
      for (const Point& p : l) on_picture.push_back(view.at(p));
      // Thinning comes after the mapping, so its tolerance is in picture units whatever the size
      // of the mesh.
      const std::vector<Point> kept = thinned(on_picture);
      d.move(kept.front());
      for (std::size_t k = 1; k < kept.size(); ++k) d.line(kept[k]);
    }
    if (!d.empty()) lines.push_back(d);
  }
  // The halos of all levels are written before the first dark line; drawn level by level, a halo
  // could pale a neighbouring line already there.
  svg.open("g", {{"stroke-opacity", "0.4"}});
  for (const PathData& d : lines) stroke_path(svg, d, "#ffffff", 2.6, "", "halo");
  svg.close();
  for (const PathData& d : lines) stroke_path(svg, d, ink, 1.2, "", "equipotential");
}

void mesh(Svg& svg, const MeshView& view, const std::vector<DrawnElement>& elements) {
  PathData outlines;
  std::vector<Point> others;
  for (const DrawnElement& e : elements) {
    const std::vector<int> corners = corner_nodes(e.count);
    outlines.move(view.at(e.nodes[static_cast<std::size_t>(corners[0])]));
    for (std::size_t k = 0; k < corners.size(); ++k) {
      const Point a = view.at(e.nodes[static_cast<std::size_t>(corners[k])]);
      // The remainder leads the last corner back to the first, which closes the outline.
      const Point b = view.at(e.nodes[static_cast<std::size_t>(corners[(k + 1) % corners.size()])]);
      if (e.count == 8) {
        // The side is the parabola through corner, mid-side node and corner: a quadratic curve whose
        // control point lies twice as far from the chord as the mid-side node.
        const Point m = view.at(e.nodes[static_cast<std::size_t>(corners[k] + 1)]);
        // With corners (0,0) and (10,0) and the mid-side node at (5,1) the control point is (5,2),
        // and the curve at its middle passes through (5,1).
        outlines.curve({2.0 * m.x - (a.x + b.x) / 2.0, 2.0 * m.y - (a.y + b.y) / 2.0}, b);
      } else {
        outlines.line(b);
      }
    }
    outlines.close();
    for (std::size_t k = 0; k < e.nodes.size(); ++k) {
      if (std::find(corners.begin(), corners.end(), static_cast<int>(k)) == corners.end()) {
        others.push_back(view.at(e.nodes[k]));
      }
    }
  }
  // All outlines form one path, so a side shared by two elements is painted once at this opacity
  // instead of growing darker.
  svg.leaf("path", {{"class", "mesh"},
                    {"d", outlines.str()},
                    {"fill", "none"},
                    {"stroke", "#000000"},
                    {"stroke-opacity", "0.35"},
                    {"stroke-width", "0.7"},
                    {"stroke-linejoin", "round"}});
  svg.open("g", {{"fill", "#ffffff"}, {"stroke", std::string(ink)}, {"stroke-width", "0.7"}});
  for (const Point& p : others) {
    svg.leaf("circle", {{"class", "node"}, {"cx", num(p.x)}, {"cy", num(p.y)}, {"r", "2.2"}});
  }
  svg.close();
}

void prescribed(Svg& svg, const MeshView& view, const Field& field) {
  svg.open("g", {{"fill", std::string(fixed_fill)}, {"stroke", std::string(ink)}, {"stroke-width", "0.8"}});
  for (const Fixed& f : field.fixed) {
    const std::size_t i = static_cast<std::size_t>(f.node - 1);
    // A node without both coordinates has no place on the picture and gets no mark.
    if (!field.x[i] || !field.y[i]) continue;
    const Point p = view.at({*field.x[i], *field.y[i]});
    // Half the side of 7 is taken off each coordinate to centre the square on its node.
    svg.leaf("rect", {{"class", "prescribed"}, {"x", num(p.x - 3.5)}, {"y", num(p.y - 3.5)}, {"width", "7"},
                      {"height", "7"}});
  }
  svg.close();
}

}  // namespace fieldplot
