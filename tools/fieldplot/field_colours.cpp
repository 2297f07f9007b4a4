/*
 * Maps values to colours and paints them on the mesh and its colour bar. A ColourScale turns a
 * value into a fraction t, and colour blends the anchors of the map at t. Potentials vary inside a
 * piece and so need gradients, defined before the shapes that use them, while flux densities take
 * one flat colour per element. The bar uses the same anchors and scale, so its colours can be read
 * against the picture.
 */
#include "field_colours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "axes.h"
#include "page.h"

namespace fieldplot {

namespace {

// A perceptually ordered colour map from dark blue-violet through teal and green to yellow, as nine
// anchors with straight-line blending between them; lightness rises steadily, so the order of the
// colours reads the same in grey.
struct Rgb {
  // Channels run from 0 to 255 and stay fractional while blending; hex rounds them once at the
  // end.
  double r, g, b;
};
constexpr std::array<Rgb, 9> colour_map{{{68, 1, 84},
                                         {72, 40, 120},
                                         {62, 73, 137},
                                         {49, 104, 142},
                                         {38, 130, 142},
                                         {31, 158, 137},
                                         {53, 183, 121},
                                         {110, 206, 88},
                                         {253, 231, 37}}};

std::string hex(const Rgb& c) {
  // Eight characters hold the hash sign, six digits and the terminating null, which suffices while
  // no channel exceeds 255.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned>(std::lround(c.r)),
                static_cast<unsigned>(std::lround(c.g)), static_cast<unsigned>(std::lround(c.b)));
  return buf;
}

// The paint of a piece, `screen` on the picture: grey where a corner's potential is unknown, one colour
// where the potential is level across it, else a gradient defined here (within the open defs), the
// id-th of the picture.
std::string paint_of(Svg& svg, const Piece& p, const Piece& screen, const ColourScale& colours, int& id) {
  if (!p.v[0] || !p.v[1] || !p.v[2]) return std::string(missing_fill);
  // The ramp is taken from the screen piece because the gradient's end points are given in the
  // picture's own coordinates.
  const Ramp r = ramp(screen);
  const double t0 = colours.t(r.low), t1 = colours.t(r.high);
  // This also guards the division in stop, whose divisor is t1 - t0.
  if (r.from == r.to || t1 - t0 < 1e-9) return colour(t0);
  // The counter belongs to the caller and advances only when a gradient is written, so names stay
  // distinct within one colour_field call.
  const std::string name = std::string("r").append(std::to_string(++id));
  svg.open("linearGradient", {{"id", name},
                              {"gradientUnits", "userSpaceOnUse"},
                              {"x1", num(r.from.x)},
                              {"y1", num(r.from.y)},
                              {"x2", num(r.to.x)},
                              {"y2", num(r.to.y)}});
  auto stop = [&](double t) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "%.4f", (t - t0) / (t1 - t0));
    svg.leaf("stop", {{"offset", offset}, {"stop-color", colour(t)}});
  };
  stop(t0);
  const double anchors = static_cast<double>(colour_map.size() - 1);
  // Adds the anchors strictly between the ends, which have stops of their own. For t0 = 0.2 and t1
  // = 0.5, with anchors at eighths, k starts at floor(1.6) + 1 = 2; 0.25 and 0.375 get the offsets
  // 0.1667 and 0.5833, and 0.5 is left to the final stop.
  for (double k = std::floor(t0 * anchors) + 1.0; k / anchors < t1; k += 1.0) stop(k / anchors);
  stop(t1);
  svg.close();
  return "url(#" + name + ")";
}

}  // namespace

std::string colour(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double pos = t * static_cast<double>(colour_map.size() - 1);
  // The cap at the last interval lets t = 1 use anchors 7 and 8 with f = 1, without reading past
  // the table. For t = 0.3, pos is 2.4, so colours 2 and 3 blend with f = 0.4 into #39558b.
  const std::size_t k = std::min(static_cast<std::size_t>(pos), colour_map.size() - 2);
  const double f = pos - static_cast<double>(k);
  const Rgb& a = colour_map[k];
  const Rgb& b = colour_map[k + 1];
  return hex({a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)});
}

void colour_field(Svg& svg, const MeshView& view, const std::vector<Piece>& pieces, const ColourScale& colours) {
  struct Fill {
    PathData outline;
    std::string paint;
  };
  // The shapes wait here because paint_of writes gradients into the open defs element; they are
  // drawn once it is closed.
  std::vector<Fill> fills;
  svg.open("defs");
  int id = 0;
  for (const Piece& p : pieces) {
    Piece screen = p;
    // Only the corners move to the picture; the potentials stay as they were, so the ramp's low
    // and high still fit the colour scale.
    for (Point& q : screen.p) q = view.at(q);
    Fill f;
    f.outline.move(screen.p[0]).line(screen.p[1]).line(screen.p[2]).close();
    f.paint = paint_of(svg, p, screen, colours, id);
    fills.push_back(std::move(f));
  }
  svg.close();
  svg.open("g", {{"stroke-width", "0.6"}, {"stroke-linejoin", "round"}});
  for (const Fill& f : fills) svg.leaf("path", {{"d", f.outline.str()}, {"fill", f.paint}, {"stroke", f.paint}});
  svg.close();
}

void flux_field(Svg& svg, const MeshView& view, const Field& field, const std::vector<std::optional<Point>>& flux,
                const ColourScale& colours) {
  svg.open("g", {{"stroke-width", "0.6"}, {"stroke-linejoin", "round"}});
  // flux is read by the element's index and needs an entry for each one, including those skipped
  // because their triangle cannot be placed.
  for (std::size_t e = 0; e < field.elements.size(); ++e) {
    const std::optional<std::vector<Point>> corners = placed_triangle(field, field.elements[e]);
    if (!corners) continue;
    PathData d;
    d.move(view.at((*corners)[0])).line(view.at((*corners)[1])).line(view.at((*corners)[2])).close();
    const std::optional<Point>& b = flux[e];
    const std::string paint = b ? colour(colours.t(norm(b->x, b->y))) : std::string(missing_fill);
    svg.leaf("path", {{"class", "flux"}, {"d", d.str()}, {"fill", paint}, {"stroke", paint}});
  }
  svg.close();
}

void colour_bar(Svg& svg, Point top_left, double height, const ColourScale& colours, std::string_view title,
                bool known, const std::vector<double>& marked) {
  constexpr double width = 18.0;
  const double bar_x = top_left.x, top = top_left.y, bar_h = height;
  // The scale runs upward from the bottom edge, in step with the gradient below, which goes from y
  // = 1 to y = 0; ticks and marked levels therefore meet their own colours.
  const Scale s{colours.lo, colours.hi, top + bar_h, top};
  text(svg, {bar_x, top - 14}, title, 12);
  if (!known) {
    text(svg, {bar_x, top + 14}, "none printed", 12);
    return;
  }
  svg.open("defs");
  // The id is fixed, so a document can hold one such bar; the pieces' gradients are named r with a
  // number and do not clash with it.
  svg.open("linearGradient", {{"id", "bar"}, {"x1", "0"}, {"y1", "1"}, {"x2", "0"}, {"y2", "0"}});
  for (std::size_t k = 0; k < colour_map.size(); ++k) {
    const double t = static_cast<double>(k) / static_cast<double>(colour_map.size() - 1);
    svg.leaf("stop", {{"offset", num(t)}, {"stop-color", colour(t)}});
  }
  svg.close();
  svg.close();
  svg.leaf("rect", {{"x", num(bar_x)}, {"y", num(top)}, {"width", num(width)}, {"height", num(bar_h)},
                    {"fill", "url(#bar)"}, {"stroke", std::string(faint)}});
  // The marks follow the filled rectangle, which would otherwise cover them.
  for (double level : marked) line(svg, {bar_x, s.at(level)}, {bar_x + width, s.at(level)}, ink, 1);
  const AxisTicks a = axis_ticks(colours.lo, colours.hi, bar_h, false, 6);
  for (std::size_t k = 0; k < a.ticks.values.size(); ++k) {
    const double y = s.at(a.ticks.values[k]);
    line(svg, {bar_x + width, y}, {bar_x + width + 5, y}, faint, 1);
    text(svg, {bar_x + width + 8, y + 4}, a.labels[k], label_size);
  }
}

}  // namespace fieldplot
