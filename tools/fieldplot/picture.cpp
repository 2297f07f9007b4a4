#include "picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "geometry.h"
#include "svg.h"
#include "text.h"

namespace fieldplot {

namespace {

// Every picture is laid out on a user space 800 wide and scaled to the width asked for.
constexpr double view_width = 800.0;
constexpr std::string_view font = "DejaVu Sans, Verdana, Arial, sans-serif";

constexpr std::string_view ink = "#202020";
constexpr std::string_view faint = "#888888";
constexpr std::string_view grid = "#e4e4e4";
constexpr std::string_view missing_fill = "#d4d4d4";
constexpr std::string_view fixed_fill = "#ff5a36";
constexpr std::string_view blue = "#1f5fbf";
constexpr std::string_view orange = "#e07b00";
constexpr std::string_view red = "#c8102e";
constexpr std::string_view source_ink = "#b00060";

// A perceptually ordered colour map from dark blue-violet through teal and green to yellow, as nine
// anchors with straight-line blending between them; lightness rises steadily, so the order of the
// colours reads the same in grey.
struct Rgb {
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
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned>(std::lround(c.r)),
                static_cast<unsigned>(std::lround(c.g)), static_cast<unsigned>(std::lround(c.b)));
  return buf;
}

// The colour at t, 0 for the least potential and 1 for the greatest.
std::string colour(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double pos = t * static_cast<double>(colour_map.size() - 1);
  const std::size_t k = std::min(static_cast<std::size_t>(pos), colour_map.size() - 2);
  const double f = pos - static_cast<double>(k);
  const Rgb& a = colour_map[k];
  const Rgb& b = colour_map[k + 1];
  return hex({a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)});
}

// Numbers in labels, with a true minus sign.
std::string with_minus(std::string s) {
  if (!s.empty() && s[0] == '-') s.replace(0, 1, "\u2212");
  return s;
}

// Three significant digits, for a spacing that is only read by eye.
std::string rounded(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return with_minus(buf);
}

std::string general(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v == 0.0 ? 0.0 : v);
  return with_minus(buf);
}

// A tick value printed with the decimals of its step; very small or large ones in exponent form.
std::string tick_label(double v, double step, double largest) {
  char buf[48];
  if (step < 1e-4 || largest >= 1e6) {
    const int digits = std::max(0, static_cast<int>(std::floor(std::log10(std::max(largest, step))) -
                                                    std::floor(std::log10(step))));
    std::snprintf(buf, sizeof buf, "%.*e", digits, v);
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", decimals(step), v == 0.0 ? 0.0 : v);
  }
  return with_minus(buf);
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A linear map from values lo..hi to picture coordinates from..to.
struct Scale {
  double lo, hi, from, to;
  double at(double v) const { return hi == lo ? (from + to) / 2.0 : from + (v - lo) * (to - from) / (hi - lo); }
};

// The range of the values given, or nothing when none is known.
struct Range {
  double lo = 0.0, hi = 0.0;
  bool known = false;
  void add(const Number& v) {
    if (!v) return;
    lo = known ? std::min(lo, *v) : *v;
    hi = known ? std::max(hi, *v) : *v;
    known = true;
  }
};

void text(Svg& svg, Point at, std::string_view content, double size, std::string_view anchor = "start",
          Attrs more = {}) {
  Attrs attrs{{"x", num(at.x)}, {"y", num(at.y)}, {"font-size", num(size)}};
  if (anchor != "start") attrs.push_back({"text-anchor", std::string(anchor)});
  attrs.insert(attrs.end(), more.begin(), more.end());
  svg.text("text", attrs, content);
}

void line(Svg& svg, Point a, Point b, std::string_view stroke, double width, std::string_view dash = "") {
  Attrs attrs{{"x1", num(a.x)}, {"y1", num(a.y)},          {"x2", num(b.x)},
              {"y2", num(b.y)}, {"stroke", std::string(stroke)}, {"stroke-width", num(width)}};
  if (!dash.empty()) attrs.push_back({"stroke-dasharray", std::string(dash)});
  svg.leaf("line", attrs);
}

Svg document(const Options& options, double height) {
  const int pixels = static_cast<int>(std::lround(options.width * height / view_width));
  return Svg(options.width, std::max(pixels, 1), view_width, height);
}

constexpr double label_size = 12.0;
// The least blank between the boxes of two tick labels side by side, and between two stacked ones.
constexpr double label_gap = 8.0;
constexpr double stacked_gap = 4.0;
// Texts stay this far inside the canvas's edges.
constexpr double margin = 16.0;

// The ticks of an axis with their labels, as many as fit on it.
struct AxisTicks {
  Ticks ticks;
  std::vector<std::string> labels;
  double widest = 0.0;
};

// The ticks between lo and hi on an axis `length` units long, from `most` of them down to as many as
// leave a gap between neighbouring labels: set side by side on a horizontal axis, so their widths
// count, stacked on a vertical one, so their height does.  When even two do not fit, one tick remains.
AxisTicks axis_ticks(double lo, double hi, double length, bool horizontal, int most) {
  const double largest = std::max(std::abs(lo), std::abs(hi));
  for (int target = most;; --target) {
    AxisTicks a{ticks(lo, hi, target), {}, 0.0};
    std::vector<double> widths;
    for (double v : a.ticks.values) {
      a.labels.push_back(tick_label(v, a.ticks.step, largest));
      widths.push_back(text_width(a.labels.back(), label_size));
      a.widest = std::max(a.widest, widths.back());
    }
    bool fits = true;
    for (std::size_t k = 1; k < a.ticks.values.size(); ++k) {
      const double apart = std::abs(a.ticks.values[k] - a.ticks.values[k - 1]) / (hi - lo) * length;
      const double needed = horizontal ? (widths[k] + widths[k - 1]) / 2.0 + label_gap : label_size + stacked_gap;
      fits = fits && apart >= needed;
    }
    if (fits) return a;
    if (target <= 1) {
      a.ticks.values.resize(1);
      a.labels.resize(1);
      return a;
    }
  }
}

// The value axis of a chart: nice ticks, grid lines and labels on the left or right edge of the box,
// the title beside the widest label.
void value_axis(Svg& svg, const Scale& s, double left, double right, bool on_right, std::string_view title,
                std::string_view colour_of_title, bool with_grid) {
  const AxisTicks a = axis_ticks(std::min(s.lo, s.hi), std::max(s.lo, s.hi), std::abs(s.from - s.to), false, 6);
  for (std::size_t k = 0; k < a.ticks.values.size(); ++k) {
    const double y = s.at(a.ticks.values[k]);
    if (with_grid) line(svg, {left, y}, {right, y}, grid, 1);
    const double edge = on_right ? right : left;
    line(svg, {edge, y}, {edge + (on_right ? 5 : -5), y}, faint, 1);
    text(svg, {edge + (on_right ? 8 : -8), y + 4}, a.labels[k], label_size, on_right ? "start" : "end");
  }
  const double beside = 8.0 + a.widest + 14.0;
  const double x = on_right ? right + beside : left - beside;
  const double y = (s.from + s.to) / 2.0;
  text(svg, {x, y}, title, 13, "middle",
       {{"transform", "rotate(-90 " + num(x) + " " + num(y) + ")"}, {"fill", std::string(colour_of_title)}});
}

void x_axis(Svg& svg, const Scale& s, double bottom, std::string_view title) {
  const AxisTicks a = axis_ticks(s.lo, s.hi, std::abs(s.to - s.from), true, 8);
  for (std::size_t k = 0; k < a.ticks.values.size(); ++k) {
    const double x = s.at(a.ticks.values[k]);
    line(svg, {x, bottom}, {x, bottom + 5}, faint, 1);
    text(svg, {x, bottom + 19}, a.labels[k], label_size, "middle");
  }
  if (!title.empty()) text(svg, {(s.from + s.to) / 2.0, bottom + 38}, title, 13, "middle");
}

// A text broken into lines that fit between `left` and the right margin, one below the other from
// `top`; the height it takes.
double text_block(Svg& svg, Point top_left, std::string_view content, double size, Attrs more = {}) {
  const std::vector<std::string> lines = wrapped(content, size, view_width - margin - top_left.x);
  const double step = size * 1.35;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    text(svg, {top_left.x, top_left.y + static_cast<double>(k) * step}, lines[k], size, "start", more);
  }
  return static_cast<double>(lines.size()) * step;
}

double block_height(std::string_view content, double size, double left) {
  return static_cast<double>(wrapped(content, size, view_width - margin - left).size()) * size * 1.35;
}

// Why the results of a run are not to be trusted, one sentence each: the solve stepped over a
// non-positive pivot (CHLSKY's error reports), or satmag's Newton iteration ended without meeting its
// tolerance (the last step of the table above it); otherwise what the program itself said on standard
// error, where that went to the report's file too (a pivot that lost all its digits shows nowhere else).
constexpr double newton_tolerance = 1.0e-5;
std::vector<std::string> untrusted(const Report& r) {
  std::vector<std::string> why;
  std::string pivots;
  std::size_t count = 0;
  for (const ErrorReport& e : r.errors) {
    if (e.routine != "CHLSKY") continue;
    pivots += (pivots.empty() ? "" : ", ") + (e.number ? std::to_string(*e.number) : std::string("*****"));
    ++count;
  }
  if (count > 0) {
    why.push_back("Not to be trusted: the solve stepped over " +
                  std::string(count == 1 ? "a non-positive pivot, at node " : "non-positive pivots, at nodes ") +
                  pivots + " (CHLSKY): check that every node belongs to an element, that some potential is prescribed and "
                  "that the nodes of every element go round it counterclockwise");
  }
  const std::vector<NewtonStep>& steps = r.field.newton;
  if (r.program == Program::satmag && !steps.empty() && steps.back().convgc &&
      *steps.back().convgc > newton_tolerance) {
    char convgc[32];
    std::snprintf(convgc, sizeof convgc, "%.2E", *steps.back().convgc);
    why.push_back("Not converged: the Newton iteration ended after " + plural(steps.size(), "step", "steps") +
                  " with convgc " + convgc + ", above the tolerance 1.0E-05");
  }
  if (why.empty() && !r.doubt.empty()) why.push_back("Not to be trusted: " + r.doubt);
  return why;
}

// The title and the subtitle, which wraps when it is long, and below them in red why the results are
// not to be trusted, if they are not; the content starts at header_end.
constexpr double title_left = 24.0, subtitle_size = 13.0, warning_size = 13.0;
double header_end(std::string_view subtitle, const std::vector<std::string>& warnings) {
  double end = 84.0 + block_height(subtitle, subtitle_size, title_left) - subtitle_size * 1.35;
  for (const std::string& w : warnings) end += block_height(w, warning_size, title_left);
  return end;
}

void start(Svg& svg, double height, std::string_view title, std::string_view subtitle,
           const std::vector<std::string>& warnings) {
  svg.leaf("rect", {{"width", num(view_width)}, {"height", num(height)}, {"fill", "#ffffff"}});
  svg.open("g", {{"font-family", std::string(font)}, {"fill", std::string(ink)}});
  text(svg, {title_left, 32}, title, 20, "start", {{"font-weight", "bold"}});
  double y = 54 + text_block(svg, {title_left, 54}, subtitle, subtitle_size, {{"fill", "#505050"}});
  for (const std::string& w : warnings) {
    y += text_block(svg, {title_left, y}, w, warning_size,
                    {{"class", "untrusted"}, {"fill", std::string(red)}});
  }
}

// The frame that marks the box of results that are not to be trusted.
void untrusted_frame(Svg& svg, double x, double y, double w, double h) {
  svg.leaf("rect", {{"class", "untrusted-frame"}, {"x", num(x - 3)}, {"y", num(y - 3)}, {"width", num(w + 6)},
                    {"height", num(h + 6)}, {"fill", "none"}, {"stroke", std::string(red)}, {"stroke-width", "3"},
                    {"stroke-dasharray", "12 6"}});
}

// The range of a chart's value axis: the values' range widened to the ticks around it, never empty.
Scale value_scale(Range r, double top, double bottom, bool with_zero) {
  if (!r.known) r = {0.0, 1.0, true};
  if (with_zero) {
    r.lo = std::min(r.lo, 0.0);
    r.hi = std::max(r.hi, 0.0);
  }
  if (r.hi == r.lo) {
    const double half = r.lo == 0.0 ? 1.0 : std::abs(r.lo) / 2.0;
    r.lo -= half;
    r.hi += half;
  }
  const Ticks t = ticks(r.lo, r.hi, 6);
  const double lo = std::floor(r.lo / t.step) * t.step;
  const double hi = std::ceil(r.hi / t.step) * t.step;
  return {lo, hi, bottom, top};
}

// A polyline through the points that are known; an unknown value breaks the line.
PathData broken_line(const std::vector<std::pair<Number, Number>>& points, const Scale& sx, const Scale& sy) {
  PathData d;
  bool pen = false;
  for (const auto& [x, y] : points) {
    if (!x || !y) {
      pen = false;
      continue;
    }
    const Point p{sx.at(*x), sy.at(*y)};
    if (pen) {
      d.line(p);
    } else {
      d.move(p);
    }
    pen = true;
  }
  return d;
}

void stroke_path(Svg& svg, const PathData& d, std::string_view colour, double width, std::string_view dash = "",
                 std::string_view role = "") {
  if (d.empty()) return;
  Attrs attrs;
  if (!role.empty()) attrs.push_back({"class", std::string(role)});
  attrs.insert(attrs.end(), {{"d", d.str()},
              {"fill", "none"},
              {"stroke", std::string(colour)},
              {"stroke-width", num(width)},
              {"stroke-linejoin", "round"},
              {"stroke-linecap", "round"}});
  if (!dash.empty()) attrs.push_back({"stroke-dasharray", std::string(dash)});
  svg.leaf("path", attrs);
}

void legend_line(Svg& svg, Point at, std::string_view colour, std::string_view dash, std::string_view label) {
  line(svg, at, {at.x + 28, at.y}, colour, 2, dash);
  text(svg, {at.x + 36, at.y + 4}, label, 12);
}

std::string error_summary(const std::vector<ErrorReport>& errors) {
  std::string s;
  for (const ErrorReport& e : errors) {
    s += (s.empty() ? "" : ", ") + e.routine + " " + (e.number ? std::to_string(*e.number) : std::string("*****"));
  }
  return "The run reported errors: " + s;
}

std::string element_kind(int count) {
  switch (count) {
    case 3: return "3-node triangle";
    case 6: return "6-node triangle";
    case 10: return "10-node triangle";
    case 15: return "15-node triangle";
    case 8: return "8-node quadrilateral";
    default: return std::to_string(count) + "-node element";
  }
}

// The picture of a two-dimensional field: mesh, colour field, equipotential lines, prescribed nodes,
// colour bar; for satmag also the Newton convergence.
class FieldPicture {
 public:
  FieldPicture(const Report& r, const Options& o) : report_(r), field_(r.field), options_(o) {
    collect();
    layout();
  }

  std::string draw() {
    Svg svg = document(options_, height_);
    start(svg, height_, title(), subtitle(), warnings_);
    axes(svg);
    if (flux_) {
      flux_field(svg);
    } else {
      colour_field(svg);
    }
    iron(svg);
    sources(svg);
    equipotentials(svg);
    if (options_.mesh) mesh(svg);
    prescribed(svg);
    source_labels(svg);
    if (!warnings_.empty()) untrusted_frame(svg, x0_, y0_, pw_, ph_);
    colour_bar(svg);
    legend(svg);
    if (!field_.newton.empty()) newton(svg);
    return svg.finish();
  }

 private:
  struct Drawn {
    std::vector<Point> nodes;
    std::vector<Number> values;
    int count;
  };

  Point at(Point p) const { return {sx_.at(p.x), sy_.at(p.y)}; }

  void collect() {
    for (const Element& e : field_.elements) {
      const int count = static_cast<int>(e.nodes.size());
      if (!drawable(count)) {
        ++unsupported_;
        continue;
      }
      std::vector<Point> nodes;
      std::vector<Number> values;
      for (const Count& n : e.nodes) {
        const std::size_t i = n ? static_cast<std::size_t>(*n - 1) : 0;
        if (!n || !field_.x[i] || !field_.y[i]) break;
        nodes.push_back({*field_.x[i], *field_.y[i]});
        values.push_back(field_.potential[i]);
        printed_.add(field_.potential[i]);
      }
      if (nodes.size() != e.nodes.size()) {
        ++unplaced_;
        continue;
      }
      count_off_lattice(nodes, count);
      drawn_.push_back({nodes, values, count});
      ++kinds_[count];
    }
    if (drawn_.empty()) {
      throw ReportError(0, "none of the " + plural(field_.elements.size(), "element", "elements") +
                               " can be drawn (node counts other than 3, 6, 8, 10 and 15, or node coordinates "
                               "printed as asterisks)");
    }
    // The extent of each element, from its pieces between the nodes, sets how finely it is cut.
    std::vector<std::pair<Range, Range>> extents;
    for (const Drawn& d : drawn_) {
      Range ex, ey;
      for (const Piece& p : split_element(d.nodes, d.values)) {
        for (const Point& q : p.p) {
          ex.add(q.x);
          ey.add(q.y);
        }
      }
      xs_.add(ex.lo);
      xs_.add(ex.hi);
      ys_.add(ey.lo);
      ys_.add(ey.hi);
      extents.push_back({ex, ey});
    }
    const double span = std::max({xs_.hi - xs_.lo, ys_.hi - ys_.lo, 1e-300});
    // Ends of two pieces of a line that the two sides of one edge give differ by rounding alone.
    join_tolerance_ = span * 1e-9;
    for (std::size_t k = 0; k < drawn_.size(); ++k) {
      const Drawn& d = drawn_[k];
      const double size = std::max(extents[k].first.hi - extents[k].first.lo, extents[k].second.hi - extents[k].second.lo);
      // A node spacing in units of the picture, whose mesh box is at most `box_side` on its longer side.
      const double spacing = size / span * box_side / (d.count == 8 ? 2.0 : triangle_order(d.count));
      const int fill_cuts = std::clamp(static_cast<int>(std::ceil(spacing / fill_piece)), 1, 8);
      const int contour_cuts = std::clamp(static_cast<int>(std::ceil(spacing / contour_piece)), 1, 48);
      for (const Piece& p : split_element(d.nodes, d.values, fill_cuts)) pieces_.push_back(p);
      for (const Piece& p : split_element(d.nodes, d.values, contour_cuts)) contour_pieces_.push_back(p);
    }
    for (const Piece& p : pieces_) {
      for (std::size_t k = 0; k < 3; ++k) {
        if (!p.v[k]) missing_ = true;
      }
    }
    // The interpolation may rise above the greatest nodal value and fall below the least.
    for (const Piece& p : contour_pieces_) {
      for (std::size_t k = 0; k < 3; ++k) values_.add(p.v[k]);
    }
    for (const Fixed& f : field_.fixed) {
      const std::size_t i = static_cast<std::size_t>(f.node - 1);
      xs_.add(field_.x[i]);
      ys_.add(field_.y[i]);
    }
    known_ = values_.known;
    if (!known_) values_ = {0.0, 0.0, true};
    lo_ = values_.lo;
    hi_ = values_.hi;
    if (hi_ == lo_) {
      const double half = lo_ == 0.0 ? 1.0 : std::abs(lo_) / 2.0;
      lo_ -= half;
      hi_ += half;
    } else {
      levels_ = contour_levels(lo_, hi_, options_.contours);
    }
    colour_lo_ = lo_;
    colour_hi_ = hi_;
    if (flux_) flux_range();
    for (const Element& e : field_.elements) iron_ = iron_ || is_iron(e);
    if (report_.program == Program::satmag) source_regions();
    warnings_ = untrusted(report_);
  }

  // The nodes of a high-order triangle that were given away from their regular places on the
  // straight-sided triangle through its vertices, beyond the rounding of their printed coordinates.
  void count_off_lattice(const std::vector<Point>& nodes, int count) {
    const int order = triangle_order(count);
    if (order < 2) return;
    const Point v1 = nodes[0], v2 = nodes[static_cast<std::size_t>(count - 1 - order)], v3 = nodes.back();
    const double size = std::max({std::hypot(v2.x - v1.x, v2.y - v1.y), std::hypot(v3.x - v1.x, v3.y - v1.y),
                                  std::hypot(v3.x - v2.x, v3.y - v2.y)});
    const double tolerance = std::max(1e-4 * size, 2e-5);
    std::size_t k = 0;
    for (int r = 0; r <= order; ++r) {
      for (int c = 0; c <= r; ++c, ++k) {
        const double a = order - r, b = r - c;
        const Point regular{(a * v1.x + b * v2.x + c * v3.x) / order, (a * v1.y + b * v2.y + c * v3.y) / order};
        if (std::hypot(nodes[k].x - regular.x, nodes[k].y - regular.y) > tolerance) ++off_lattice_;
      }
    }
  }

  // satmag's regions of one source density other than 0 (the coils): elements of that density joined
  // through their shared sides, each with its border, the sides that no other element of it shares.
  struct Region {
    double source;
    std::vector<std::pair<int, int>> border;  // node numbers
    Point centre;                             // the centre of its area
  };

  void source_regions() {
    std::vector<std::size_t> parent(field_.elements.size());
    for (std::size_t e = 0; e < parent.size(); ++e) parent[e] = e;
    auto root = [&](std::size_t e) {
      while (parent[e] != e) e = parent[e] = parent[parent[e]];
      return e;
    };
    auto carries = [&](std::size_t e) {
      const Element& el = field_.elements[e];
      return el.source && *el.source != 0.0 && placed_triangle(el).has_value();
    };
    std::map<std::pair<int, int>, std::vector<std::size_t>> sides;
    for (std::size_t e = 0; e < field_.elements.size(); ++e) {
      if (!carries(e)) continue;
      const Element& el = field_.elements[e];
      for (std::size_t k = 0; k < 3; ++k) {
        const int a = *el.nodes[k], b = *el.nodes[(k + 1) % 3];
        sides[{std::min(a, b), std::max(a, b)}].push_back(e);
      }
    }
    for (const auto& [side, elements] : sides) {
      for (std::size_t k = 1; k < elements.size(); ++k) {
        if (field_.elements[elements[k]].source == field_.elements[elements[0]].source) {
          parent[root(elements[k])] = root(elements[0]);
        }
      }
    }
    std::map<std::size_t, std::size_t> index;  // root element -> region
    std::vector<double> areas;
    for (std::size_t e = 0; e < field_.elements.size(); ++e) {
      if (!carries(e)) continue;
      const auto [it, added] = index.try_emplace(root(e), regions_.size());
      if (added) {
        regions_.push_back({*field_.elements[e].source, {}, {0.0, 0.0}});
        areas.push_back(0.0);
      }
      const std::vector<Point> p = *placed_triangle(field_.elements[e]);
      const double area = std::abs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2.0;
      Region& r = regions_[it->second];
      r.centre.x += area * (p[0].x + p[1].x + p[2].x) / 3.0;
      r.centre.y += area * (p[0].y + p[1].y + p[2].y) / 3.0;
      areas[it->second] += area;
    }
    for (std::size_t k = 0; k < regions_.size(); ++k) {
      if (areas[k] > 0.0) regions_[k].centre = {regions_[k].centre.x / areas[k], regions_[k].centre.y / areas[k]};
    }
    for (const auto& [side, elements] : sides) {
      std::map<std::size_t, int> in;
      for (const std::size_t e : elements) ++in[index.at(root(e))];
      for (const auto& [region, count] : in) {
        if (count == 1) regions_[region].border.push_back(side);
      }
    }
  }

  // The border of each source region, dashed over a pale line.
  void sources(Svg& svg) const {
    PathData border;
    for (const Region& r : regions_) {
      for (const auto& [a, b] : r.border) {
        const std::size_t i = static_cast<std::size_t>(a - 1), k = static_cast<std::size_t>(b - 1);
        border.move(at({*field_.x[i], *field_.y[i]})).line(at({*field_.x[k], *field_.y[k]}));
      }
    }
    stroke_path(svg, border, "#ffffff", 3.4, "", "");
    stroke_path(svg, border, source_ink, 1.6, "6 3", "source-border");
  }

  // Each source region's density at the centre of its area, over a pale halo; a label that would leave
  // the mesh box or cover another is left out (the border and the legend remain).
  void source_labels(Svg& svg) const {
    constexpr double size = 12.0;
    std::vector<std::array<double, 4>> placed;
    for (const Region& r : regions_) {
      const std::string label = "source " + general(r.source);
      const Point c = at(r.centre);
      const double w = text_width(label, size);
      const std::array<double, 4> box{c.x - w / 2.0, c.y - 0.93 * size + 4.0, c.x + w / 2.0, c.y + 0.24 * size + 4.0};
      const bool inside = box[0] >= x0_ && box[2] <= x0_ + pw_ && box[1] >= y0_ && box[3] <= y0_ + ph_;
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

  static bool is_iron(const Element& e) { return e.material && *e.material != 0; }

  // The colours of the flux density picture run from the least to the greatest |B| of the elements.
  void flux_range() {
    Range b;
    for (const std::optional<Point>& v : flux_density_) {
      if (v) {
        b.add(std::hypot(v->x, v->y));
      } else {
        missing_flux_ = true;
      }
    }
    known_ = b.known;
    flux_printed_ = b;
    colour_lo_ = b.known ? b.lo : 0.0;
    colour_hi_ = b.known ? b.hi : 1.0;
    if (colour_hi_ == colour_lo_) {
      colour_lo_ = std::max(0.0, colour_lo_ - 0.5);
      colour_hi_ = colour_lo_ + 1.0;
    }
  }

  // The legend's entries, each a mark and its label, in rows that wrap at the right margin.
  enum class Mark { prescribed, node, missing, iron, iron_border, source, none };
  struct Key {
    Mark mark;
    std::string label;
    Point at;
  };

  void legend_keys() {
    keys_.push_back({Mark::prescribed, "prescribed potential", {}});
    if (options_.mesh && has_other_nodes()) keys_.push_back({Mark::node, "node other than a vertex", {}});
    if (iron_) {
      keys_.push_back(flux_ ? Key{Mark::iron_border, "iron (material other than 0), outlined", {}}
                            : Key{Mark::iron, "iron (material other than 0), hatched and outlined", {}});
    }
    if (!regions_.empty()) keys_.push_back({Mark::source, "source region (source density not 0), outlined, with its density", {}});
    if (flux_ ? missing_flux_ : missing_) {
      keys_.push_back({Mark::missing, flux_ ? "flux density unknown" : "potential printed as asterisks", {}});
    }
    if (!levels_.empty()) {
      const std::string what = report_.program == Program::satmag ? "flux lines" : "equipotential lines";
      keys_.push_back({Mark::none,
                       plural(levels_.size(), what.substr(0, what.size() - 1), what) + ", " +
                           rounded((hi_ - lo_) / static_cast<double>(levels_.size() + 1)) + " apart",
                       {}});
    }
    constexpr double mark_width = 17.0, spacing = 24.0;
    double x = title_left, y = legend_y_;
    for (Key& k : keys_) {
      const double width = (k.mark == Mark::none ? 0.0 : mark_width) + text_width(k.label, 12);
      if (x > title_left && x + width > view_width - margin) {
        x = title_left;
        y += 20.0;
      }
      k.at = {x, y};
      x += width + spacing;
    }
    legend_end_ = y;
  }

  // The box of the mesh keeps its shape, at most 560 units a side, and leaves room on its left for the
  // y labels and on its right for the colour bar with its labels and title.
  void layout() {
    constexpr double box = box_side;
    constexpr double bar_gap = 40.0, bar_width = 18.0;
    y0_ = header_end(subtitle(), warnings_);
    double dx = xs_.hi - xs_.lo;
    double dy = ys_.hi - ys_.lo;
    const double pad = 0.03 * std::max({dx, dy, 1e-30});
    const double xlo = xs_.lo - pad, xhi = xs_.hi + pad, ylo = ys_.lo - pad, yhi = ys_.hi + pad;
    dx = xhi - xlo;
    dy = yhi - ylo;
    bar_h_ = box;
    const AxisTicks bar = axis_ticks(colour_lo_, colour_hi_, bar_h_, false, 6);
    const double bar_room = std::max(bar_width + 8.0 + bar.widest, text_width(bar_title(), 12)) + margin;
    // The y labels' width depends on the height of the box, which depends on the room left of it.
    double left = margin + 14.0 + 64.0;
    for (int pass = 0; pass < 2; ++pass) {
      const double room = view_width - left - bar_gap - bar_room;
      const double scale = std::min(std::min(box, room) / dx, box / dy);
      pw_ = dx * scale;
      ph_ = dy * scale;
      const AxisTicks yt = axis_ticks(ylo, yhi, ph_, false, 8);
      left = margin + 14.0 + 6.0 + 8.0 + yt.widest;
      y_label_room_ = 8.0 + yt.widest + 6.0;
    }
    x0_ = std::max(left, left + (view_width - bar_room - bar_gap - left - pw_) / 2.0);
    sx_ = {xlo, xhi, x0_, x0_ + pw_};
    sy_ = {ylo, yhi, y0_ + ph_, y0_};
    bar_x_ = x0_ + pw_ + bar_gap;
    bar_h_ = std::max(ph_, 240.0);
    legend_y_ = y0_ + std::max(ph_, bar_h_) + 56.0;
    legend_keys();
    double end = legend_end_ + 6.0;
    if (!report_.errors.empty()) end += 4.0 + block_height(error_summary(report_.errors), 12, title_left);
    if (unsupported_ + unplaced_ > 0) end += 4.0 + block_height(not_drawn(), 12, title_left);
    if (off_lattice_ > 0) end += 4.0 + block_height(off_lattice(), 12, title_left);
    newton_y_ = end + 36.0;
    if (!field_.newton.empty()) end = newton_y_ + 14.0 + newton_h_ + 70.0;
    height_ = end + 14.0;
  }

  std::string off_lattice() const {
    return plural(off_lattice_, "node", "nodes") + " other than vertices " + (off_lattice_ == 1 ? "lies" : "lie") +
           " off the regular places of " + (off_lattice_ == 1 ? "its triangle" : "their triangles") +
           ", where hiorder and hiordtri take them: the colours and lines are drawn on the straight-sided "
           "triangles, the marks of the nodes stand where they were given";
  }

  std::string not_drawn() const {
    return "Not drawn: " + plural(unsupported_, "element", "elements") + " of another node count, " +
           plural(unplaced_, "element", "elements") + " with node coordinates printed as asterisks";
  }

  std::string bar_title() const {
    if (flux_) return "flux density |B|";
    return report_.program == Program::satmag ? "vector potential A" : "potential";
  }

  std::string title() const {
    switch (report_.program) {
      case Program::satmag:
        return flux_ ? "satmag: flux density and flux lines" : "satmag: vector potential and flux lines";
      case Program::hiorder: return "hiorder/hiordtri: potential on high-order elements";
      default: return "lintri: potential on first-order triangles";
    }
  }

  std::string subtitle() const {
    std::string kinds;
    for (const auto& [count, n] : kinds_) {
      kinds += (kinds.empty() ? "" : ", ") + std::to_string(n) + " " + element_kind(count) + (n == 1 ? "" : "s");
    }
    std::string s = plural(field_.x.size(), "node", "nodes") + ", " + kinds + ", " +
                    plural(field_.fixed.size(), "prescribed potential", "prescribed potentials");
    if (flux_) {
      // The flux density picture states the range of what its colours show.
      if (flux_printed_.known) s += "; |B| " + general(flux_printed_.lo) + " to " + general(flux_printed_.hi);
    } else if (printed_.known) {
      const std::string what = report_.program == Program::satmag ? "; vector potential A " : "; potential ";
      s += what + general(printed_.lo) + " to " + general(printed_.hi);
    }
    return s;
  }

  void axes(Svg& svg) const {
    svg.leaf("rect", {{"x", num(x0_)}, {"y", num(y0_)}, {"width", num(pw_)}, {"height", num(ph_)},
                      {"fill", "none"}, {"stroke", std::string(faint)}});
    x_axis(svg, sx_, y0_ + ph_, "x");
    const AxisTicks a = axis_ticks(sy_.lo, sy_.hi, ph_, false, 8);
    for (std::size_t k = 0; k < a.ticks.values.size(); ++k) {
      const double y = sy_.at(a.ticks.values[k]);
      line(svg, {x0_, y}, {x0_ - 5, y}, faint, 1);
      text(svg, {x0_ - 8, y + 4}, a.labels[k], label_size, "end");
    }
    text(svg, {x0_ - y_label_room_ - 4, y0_ + ph_ / 2.0 + 4}, "y", 13, "middle");
  }

  double t_of(double v) const { return (v - colour_lo_) / (colour_hi_ - colour_lo_); }

  // Each small triangle is filled with a linear gradient along the rise of its potential, its stops at
  // the colour map's anchors, so the colour follows the interpolated potential exactly.  The same paint
  // strokes the edge a little, which closes the hairline gaps a renderer leaves between neighbours.
  void colour_field(Svg& svg) const {
    struct Fill {
      PathData outline;
      std::string paint;
    };
    std::vector<Fill> fills;
    svg.open("defs");
    int id = 0;
    for (const Piece& p : pieces_) {
      Piece screen = p;
      for (Point& q : screen.p) q = at(q);
      Fill f;
      f.outline.move(screen.p[0]).line(screen.p[1]).line(screen.p[2]).close();
      if (!p.v[0] || !p.v[1] || !p.v[2]) {
        f.paint = missing_fill;
      } else {
        const Ramp r = ramp(screen);
        const double t0 = t_of(r.low), t1 = t_of(r.high);
        if (r.from == r.to || t1 - t0 < 1e-9) {
          f.paint = colour(t0);
        } else {
          const std::string name = "r" + std::to_string(++id);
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
          for (double k = std::floor(t0 * anchors) + 1.0; k / anchors < t1; k += 1.0) stop(k / anchors);
          stop(t1);
          svg.close();
          f.paint = "url(#" + name + ")";
        }
      }
      fills.push_back(std::move(f));
    }
    svg.close();
    svg.open("g", {{"stroke-width", "0.6"}, {"stroke-linejoin", "round"}});
    for (const Fill& f : fills) svg.leaf("path", {{"d", f.outline.str()}, {"fill", f.paint}, {"stroke", f.paint}});
    svg.close();
  }

  // satmag's flux density: each element in the colour of its |B|, which is uniform over it.
  void flux_field(Svg& svg) const {
    svg.open("g", {{"stroke-width", "0.6"}, {"stroke-linejoin", "round"}});
    for (std::size_t e = 0; e < field_.elements.size(); ++e) {
      const std::optional<std::vector<Point>> corners = placed_triangle(field_.elements[e]);
      if (!corners) continue;
      PathData d;
      d.move(at((*corners)[0])).line(at((*corners)[1])).line(at((*corners)[2])).close();
      const std::optional<Point>& b = flux_density_[e];
      const std::string paint = b ? colour(t_of(std::hypot(b->x, b->y))) : std::string(missing_fill);
      svg.leaf("path", {{"class", "flux"}, {"d", d.str()}, {"fill", paint}, {"stroke", paint}});
    }
    svg.close();
  }

  // The vertices of a three-node element when all have coordinates.
  std::optional<std::vector<Point>> placed_triangle(const Element& e) const {
    if (e.nodes.size() != 3) return std::nullopt;
    std::vector<Point> p;
    for (const Count& n : e.nodes) {
      const std::size_t i = n ? static_cast<std::size_t>(*n - 1) : 0;
      if (!n || !field_.x[i] || !field_.y[i]) return std::nullopt;
      p.push_back({*field_.x[i], *field_.y[i]});
    }
    return p;
  }

  // The iron elements hatched, and the border of the iron drawn: every side of an iron element that no
  // other iron element shares.
  void iron(Svg& svg) const {
    if (!iron_) return;
    svg.open("defs");
    svg.open("pattern", {{"id", "iron"}, {"patternUnits", "userSpaceOnUse"}, {"width", "7"}, {"height", "7"},
                         {"patternTransform", "rotate(45)"}});
    svg.leaf("line", {{"x1", "0"}, {"y1", "0"}, {"x2", "0"}, {"y2", "7"}, {"stroke", "#ffffff"},
                      {"stroke-opacity", "0.55"}, {"stroke-width", "1.4"}});
    svg.close();
    svg.close();
    std::map<std::pair<int, int>, int> iron_sides;
    PathData hatch;
    for (const Element& e : field_.elements) {
      if (!is_iron(e)) continue;
      const std::optional<std::vector<Point>> corners = placed_triangle(e);
      if (!corners) continue;
      hatch.move(at((*corners)[0])).line(at((*corners)[1])).line(at((*corners)[2])).close();
      for (std::size_t k = 0; k < 3; ++k) {
        const int a = *e.nodes[k], b = *e.nodes[(k + 1) % 3];
        ++iron_sides[{std::min(a, b), std::max(a, b)}];
      }
    }
    if (hatch.empty()) return;
    // Over the flux density the colours are the data: the iron is outlined there, not hatched.
    if (!flux_) svg.leaf("path", {{"class", "iron"}, {"d", hatch.str()}, {"fill", "url(#iron)"}, {"stroke", "none"}});
    PathData border;
    for (const auto& [side, count] : iron_sides) {
      if (count != 1) continue;
      const std::size_t a = static_cast<std::size_t>(side.first - 1), b = static_cast<std::size_t>(side.second - 1);
      border.move(at({*field_.x[a], *field_.y[a]})).line(at({*field_.x[b], *field_.y[b]}));
    }
    stroke_path(svg, border, "#ffffff", 3.6, "", "");
    stroke_path(svg, border, ink, 1.6, "", "iron-border");
  }

  // A polyline without the points that lie within a twentieth of a unit of the chord that would replace
  // them: the fine pieces that keep a line smooth give many points where it is nearly straight.
  static std::vector<Point> thinned(const std::vector<Point>& line) {
    constexpr double tolerance = 0.05;
    if (line.size() < 3) return line;
    auto off_chord = [&](std::size_t from, std::size_t to) {
      const Point a = line[from], b = line[to];
      const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
      for (std::size_t k = from + 1; k < to; ++k) {
        const double distance = length == 0.0 ? std::hypot(line[k].x - a.x, line[k].y - a.y)
                                              : std::abs(dx * (line[k].y - a.y) - dy * (line[k].x - a.x)) / length;
        if (distance > tolerance) return true;
      }
      return false;
    };
    std::vector<Point> kept{line.front()};
    std::size_t from = 0;
    for (std::size_t to = 2; to < line.size(); ++to) {
      if (off_chord(from, to)) {
        from = to - 1;
        kept.push_back(line[from]);
      }
    }
    kept.push_back(line.back());
    return kept;
  }

  // Each line is drawn dark over a pale halo, so it reads on the dark and the light end of the colours.
  void equipotentials(Svg& svg) const {
    std::vector<PathData> lines;
    for (double level : levels_) {
      PathData d;
      const std::vector<Segment> segments = contour(contour_pieces_, level);
      for (const std::vector<Point>& l : polylines(segments, join_tolerance_)) {
        std::vector<Point> on_picture;
        for (const Point& p : l) on_picture.push_back(at(p));
        const std::vector<Point> kept = thinned(on_picture);
        d.move(kept.front());
        for (std::size_t k = 1; k < kept.size(); ++k) d.line(kept[k]);
      }
      if (!d.empty()) lines.push_back(d);
    }
    svg.open("g", {{"stroke-opacity", "0.4"}});
    for (const PathData& d : lines) stroke_path(svg, d, "#ffffff", 2.6, "", "halo");
    svg.close();
    for (const PathData& d : lines) stroke_path(svg, d, ink, 1.2, "", "equipotential");
  }

  void mesh(Svg& svg) const {
    PathData outlines;
    std::vector<Point> others;
    for (const Drawn& e : drawn_) {
      const std::vector<int> corners = corner_nodes(e.count);
      outlines.move(at(e.nodes[static_cast<std::size_t>(corners[0])]));
      for (std::size_t k = 0; k < corners.size(); ++k) {
        const Point a = at(e.nodes[static_cast<std::size_t>(corners[k])]);
        const Point b = at(e.nodes[static_cast<std::size_t>(corners[(k + 1) % corners.size()])]);
        if (e.count == 8) {
          // The side is the parabola through corner, mid-side node and corner: a quadratic curve whose
          // control point lies twice as far from the chord as the mid-side node.
          const Point m = at(e.nodes[static_cast<std::size_t>(corners[k] + 1)]);
          outlines.curve({2.0 * m.x - (a.x + b.x) / 2.0, 2.0 * m.y - (a.y + b.y) / 2.0}, b);
        } else {
          outlines.line(b);
        }
      }
      outlines.close();
      for (std::size_t k = 0; k < e.nodes.size(); ++k) {
        if (std::find(corners.begin(), corners.end(), static_cast<int>(k)) == corners.end()) {
          others.push_back(at(e.nodes[k]));
        }
      }
    }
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

  bool has_other_nodes() const {
    return std::any_of(drawn_.begin(), drawn_.end(), [](const Drawn& e) { return e.count != 3; });
  }

  void prescribed(Svg& svg) const {
    svg.open("g", {{"fill", std::string(fixed_fill)}, {"stroke", std::string(ink)}, {"stroke-width", "0.8"}});
    for (const Fixed& f : field_.fixed) {
      const std::size_t i = static_cast<std::size_t>(f.node - 1);
      if (!field_.x[i] || !field_.y[i]) continue;
      const Point p = at({*field_.x[i], *field_.y[i]});
      svg.leaf("rect", {{"class", "prescribed"}, {"x", num(p.x - 3.5)}, {"y", num(p.y - 3.5)}, {"width", "7"},
                        {"height", "7"}});
    }
    svg.close();
  }

  void colour_bar(Svg& svg) const {
    constexpr double width = 18.0;
    const Scale s{colour_lo_, colour_hi_, y0_ + bar_h_, y0_};
    text(svg, {bar_x_, y0_ - 14}, bar_title(), 12);
    if (!known_) {
      text(svg, {bar_x_, y0_ + 14}, "none printed", 12);
      return;
    }
    svg.open("defs");
    svg.open("linearGradient", {{"id", "bar"}, {"x1", "0"}, {"y1", "1"}, {"x2", "0"}, {"y2", "0"}});
    for (std::size_t k = 0; k < colour_map.size(); ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(colour_map.size() - 1);
      svg.leaf("stop", {{"offset", num(t)}, {"stop-color", colour(t)}});
    }
    svg.close();
    svg.close();
    svg.leaf("rect", {{"x", num(bar_x_)}, {"y", num(y0_)}, {"width", num(width)}, {"height", num(bar_h_)},
                      {"fill", "url(#bar)"}, {"stroke", std::string(faint)}});
    if (!flux_) {
      for (double level : levels_) line(svg, {bar_x_, s.at(level)}, {bar_x_ + width, s.at(level)}, ink, 1);
    }
    const AxisTicks a = axis_ticks(colour_lo_, colour_hi_, bar_h_, false, 6);
    for (std::size_t k = 0; k < a.ticks.values.size(); ++k) {
      const double y = s.at(a.ticks.values[k]);
      line(svg, {bar_x_ + width, y}, {bar_x_ + width + 5, y}, faint, 1);
      text(svg, {bar_x_ + width + 8, y + 4}, a.labels[k], label_size);
    }
  }

  void legend(Svg& svg) const {
    for (const Key& k : keys_) {
      const double x = k.at.x, y = k.at.y;
      switch (k.mark) {
        case Mark::prescribed:
          svg.leaf("rect", {{"x", num(x)}, {"y", num(y - 8.5)}, {"width", "7"}, {"height", "7"},
                            {"fill", std::string(fixed_fill)}, {"stroke", std::string(ink)}, {"stroke-width", "0.8"}});
          break;
        case Mark::node:
          svg.leaf("circle", {{"cx", num(x + 3)}, {"cy", num(y - 5)}, {"r", "2.2"}, {"fill", "#ffffff"},
                              {"stroke", std::string(ink)}, {"stroke-width", "0.7"}});
          break;
        case Mark::iron:
          svg.leaf("rect", {{"x", num(x)}, {"y", num(y - 10)}, {"width", "12"}, {"height", "10"},
                            {"fill", colour(0.4)}, {"stroke", std::string(ink)}, {"stroke-width", "1.8"}});
          svg.leaf("rect", {{"x", num(x)}, {"y", num(y - 10)}, {"width", "12"}, {"height", "10"}, {"fill", "url(#iron)"}});
          break;
        case Mark::iron_border:
          svg.leaf("rect", {{"x", num(x)}, {"y", num(y - 10)}, {"width", "12"}, {"height", "10"},
                            {"fill", colour(0.4)}, {"stroke", std::string(ink)}, {"stroke-width", "1.8"}});
          break;
        case Mark::source:
          svg.leaf("rect", {{"x", num(x)}, {"y", num(y - 10)}, {"width", "12"}, {"height", "10"}, {"fill", "none"},
                            {"stroke", "#ffffff"}, {"stroke-width", "3.4"}});
          svg.leaf("rect", {{"x", num(x)}, {"y", num(y - 10)}, {"width", "12"}, {"height", "10"}, {"fill", "none"},
                            {"stroke", std::string(source_ink)}, {"stroke-width", "1.6"}, {"stroke-dasharray", "4 2"}});
          break;
        case Mark::missing:
          svg.leaf("rect", {{"x", num(x)}, {"y", num(y - 10)}, {"width", "12"}, {"height", "10"},
                            {"fill", std::string(missing_fill)}});
          break;
        case Mark::none: break;
      }
      text(svg, {k.mark == Mark::none ? x : x + 17, y - 1}, k.label, 12);
    }
    double below = legend_end_ + 20;
    if (!report_.errors.empty()) {
      below += text_block(svg, {title_left, below - 1}, error_summary(report_.errors), 12, {{"fill", std::string(red)}});
    }
    if (unsupported_ + unplaced_ > 0) {
      below += 4.0 + text_block(svg, {title_left, below - 1}, not_drawn(), 12, {{"fill", std::string(red)}});
    }
    if (off_lattice_ > 0) text_block(svg, {title_left, below - 1}, off_lattice(), 12, {{"class", "off-lattice"}});
  }

  // Convergence per Newton step on a logarithmic axis (left) and the largest flux density (right).
  void newton(Svg& svg) const {
    const std::vector<NewtonStep>& steps = field_.newton;
    const double left = 100, right = 690, top = newton_y_ + 14.0, bottom = top + newton_h_;
    text(svg, {24, newton_y_}, "Newton iteration", 15, "start", {{"font-weight", "bold"}});
    constexpr double tolerance = newton_tolerance;
    Range conv;
    Range bmax;
    bmax.add(0.0);
    conv.add(std::log10(tolerance));
    for (const NewtonStep& s : steps) {
      if (s.convgc && *s.convgc > 0.0) conv.add(std::log10(*s.convgc));
      bmax.add(s.bmax);
    }
    // A decade below the tolerance keeps its line clear of the frame.
    conv.lo = std::floor(conv.lo) - 1.0;
    conv.hi = std::max(std::ceil(conv.hi), conv.lo + 1.0);
    const Scale sc{conv.lo, conv.hi, bottom, top};
    const Scale sb = value_scale(bmax, top, bottom, true);
    const double n = static_cast<double>(steps.size());
    const Scale sx{0.5, n + 0.5, left, right};
    svg.leaf("rect", {{"x", num(left)}, {"y", num(top)}, {"width", num(right - left)},
                      {"height", num(bottom - top)}, {"fill", "none"}, {"stroke", std::string(faint)}});
    const double decade_step = std::max(1.0, std::ceil((conv.hi - conv.lo) / 8.0));
    for (double k = conv.lo; k <= conv.hi; k += decade_step) {
      const double y = sc.at(k);
      line(svg, {left, y}, {right, y}, grid, 1);
      line(svg, {left, y}, {left - 5, y}, faint, 1);
      svg.rich_text({{"x", num(left - 8)}, {"y", num(y + 4)}, {"font-size", "12"}, {"text-anchor", "end"}},
                    {{"10", false}, {with_minus(std::to_string(static_cast<int>(k))), true}}, 12);
    }
    const double ytol = sc.at(std::log10(tolerance));
    line(svg, {left, ytol}, {right, ytol}, blue, 1, "6 4");
    text(svg, {left + 6, ytol - 6}, "tolerance 1.0E-05", 11, "start", {{"fill", std::string(blue)}});
    const double xm = left - 62, ym = (top + bottom) / 2.0;
    text(svg, {xm, ym}, "convgc", 13, "middle",
         {{"transform", "rotate(-90 " + num(xm) + " " + num(ym) + ")"}, {"fill", std::string(blue)}});
    value_axis(svg, sb, left, right, true, "B max", orange, false);
    const int every = static_cast<int>(std::max(1.0, ticks(1.0, n, 12).step));
    for (int k = 1; k <= static_cast<int>(steps.size()); k += every) {
      const double x = sx.at(k);
      line(svg, {x, bottom}, {x, bottom + 5}, faint, 1);
      text(svg, {x, bottom + 19}, std::to_string(k), 12, "middle");
    }
    text(svg, {(left + right) / 2.0, bottom + 38}, "Newton step newt", 13, "middle");

    std::vector<std::pair<Number, Number>> cpts, bpts;
    for (const NewtonStep& s : steps) {
      const Number c = (s.convgc && *s.convgc > 0.0) ? Number(std::log10(*s.convgc)) : std::nullopt;
      cpts.push_back({static_cast<double>(s.newt), c});
      bpts.push_back({static_cast<double>(s.newt), s.bmax});
    }
    stroke_path(svg, broken_line(bpts, sx, sb), orange, 1.8);
    stroke_path(svg, broken_line(cpts, sx, sc), blue, 1.8);
    for (const auto& [x, y] : bpts) {
      if (!y) continue;
      svg.leaf("rect", {{"x", num(sx.at(*x) - 3.5)}, {"y", num(sb.at(*y) - 3.5)}, {"width", "7"}, {"height", "7"},
                        {"fill", std::string(orange)}});
    }
    for (const auto& [x, y] : cpts) {
      if (!y) continue;
      svg.leaf("circle", {{"cx", num(sx.at(*x))}, {"cy", num(sc.at(*y))}, {"r", "3.5"}, {"fill", std::string(blue)}});
    }
    // The last step of a run that did not converge, ringed in red.
    const NewtonStep& last = steps.back();
    if (last.convgc && *last.convgc > newton_tolerance) {
      svg.leaf("circle", {{"class", "not-converged"}, {"cx", num(sx.at(last.newt))}, {"cy", num(sc.at(std::log10(*last.convgc)))},
                          {"r", "7"}, {"fill", "none"}, {"stroke", std::string(red)}, {"stroke-width", "2"}});
    }
    const double ly = bottom + 60;
    legend_line(svg, {left, ly}, blue, "", "convgc = stepnorm / potnorm (left, logarithmic)");
    legend_line(svg, {left + 370, ly}, orange, "", "B max before the step (right)");
  }

  const Report& report_;
  const Field& field_;
  const Options& options_;
  // The pieces of the colour field, and the finer ones that the equipotential lines follow: a piece of
  // the lines is at most `contour_piece` units long, so a curved line stays smooth at every size of
  // element, while the colours, which vary little across a piece, take fewer.
  static constexpr double box_side = 560.0, fill_piece = 100.0, contour_piece = 3.0;
  std::vector<Piece> pieces_, contour_pieces_;
  double join_tolerance_ = 1.0;
  std::vector<Drawn> drawn_;
  std::map<int, std::size_t> kinds_;
  std::size_t unsupported_ = 0, unplaced_ = 0, off_lattice_ = 0;
  bool missing_ = false, known_ = false, iron_ = false, missing_flux_ = false;
  const bool flux_ = options_.field == Shown::flux_density;
  const std::vector<std::optional<Point>> flux_density_ = flux_ ? flux_density(field_) : std::vector<std::optional<Point>>{};
  std::vector<Key> keys_;
  std::vector<Region> regions_;
  std::vector<std::string> warnings_;
  Range flux_printed_;
  double colour_lo_ = 0.0, colour_hi_ = 1.0, legend_end_ = 0.0, y_label_room_ = 0.0;
  Range xs_, ys_, values_, printed_;
  double lo_ = 0.0, hi_ = 1.0;
  std::vector<double> levels_;
  double pw_ = 0.0, ph_ = 0.0, x0_ = 0.0, y0_ = 0.0, bar_x_ = 0.0, bar_h_ = 0.0, legend_y_ = 0.0;
  double newton_y_ = 0.0, height_ = 0.0;
  static constexpr double newton_h_ = 200.0;
  Scale sx_{}, sy_{};
};

// Charts against x: lin1d's two solutions with the error, stripq's charge density staircase.  The box
// starts below the header and the legend follows it; a list of error reports wraps below that.
constexpr double chart_left = 100, chart_right = 680, chart_box = 340;
struct Chart {
  double top, bottom, legend, height;
};
Chart chart(std::string_view subtitle, const Report& r, int legend_rows) {
  Chart c{};
  c.top = header_end(subtitle, untrusted(r));
  c.bottom = c.top + chart_box;
  c.legend = c.bottom + 62;
  c.height = c.legend + 22.0 * legend_rows + 32.0;
  if (!r.errors.empty()) c.height += block_height(error_summary(r.errors), 12, chart_left);
  return c;
}

std::string draw_lin1d(const Report& r, const Options& o) {
  Range xs, us, errs;
  for (const Sample& s : r.samples) {
    xs.add(s.x);
    us.add(s.fe);
    us.add(s.exact);
    errs.add(s.error);
  }
  if (!xs.known) throw ReportError(0, "every x of the comparison table is printed as asterisks: nothing to draw");
  const std::string subtitle = plural(r.samples.size(), "sample point", "sample points") + " from x = " +
                               general(xs.lo) + " to " + general(xs.hi) +
                               "; error = (finite element \u2212 analytic) / analytic \u00d7 100";
  const Chart c = chart(subtitle, r, 0);
  Svg svg = document(o, c.height);
  start(svg, c.height, "lin1d: finite-element and analytic solution", subtitle, untrusted(r));
  const Scale sx{xs.lo, xs.hi == xs.lo ? xs.lo + 1.0 : xs.hi, chart_left, chart_right};
  const Scale su = value_scale(us, c.top, c.bottom, false);
  const Scale se = value_scale(errs, c.top, c.bottom, true);
  svg.leaf("rect", {{"x", num(chart_left)}, {"y", num(c.top)}, {"width", num(chart_right - chart_left)},
                    {"height", num(c.bottom - c.top)}, {"fill", "none"}, {"stroke", std::string(faint)}});
  if (!untrusted(r).empty()) untrusted_frame(svg, chart_left, c.top, chart_right - chart_left, c.bottom - c.top);
  value_axis(svg, su, chart_left, chart_right, false, "potential u", ink, true);
  value_axis(svg, se, chart_left, chart_right, true, "error in %", red, false);
  line(svg, {chart_left, se.at(0.0)}, {chart_right, se.at(0.0)}, red, 0.8, "2 3");
  x_axis(svg, sx, c.bottom, "x");
  std::vector<std::pair<Number, Number>> fe, exact, err;
  for (const Sample& s : r.samples) {
    fe.push_back({s.x, s.fe});
    exact.push_back({s.x, s.exact});
    err.push_back({s.x, s.error});
  }
  stroke_path(svg, broken_line(err, sx, se), red, 1.2);
  stroke_path(svg, broken_line(fe, sx, su), blue, 2.2);
  stroke_path(svg, broken_line(exact, sx, su), ink, 1.4, "7 4");
  legend_line(svg, {chart_left, c.legend}, blue, "", "finite element");
  legend_line(svg, {chart_left + 150, c.legend}, ink, "7 4", "analytic V cosh(\u03b1x) / cosh(\u03b1L)");
  legend_line(svg, {chart_left + 390, c.legend}, red, "", "error in % (right)");
  if (!r.errors.empty()) {
    text_block(svg, {chart_left, c.legend + 22}, error_summary(r.errors), 12, {{"fill", std::string(red)}});
  }
  return svg.finish();
}

std::string draw_stripq(const Report& r, const Options& o) {
  Range xs, gs;
  for (const StripSegment& s : r.strip.segments) {
    xs.add(s.x0);
    xs.add(s.x1);
    gs.add(s.density);
  }
  if (!xs.known) throw ReportError(0, "every node position of the report is printed as asterisks: nothing to draw");
  const std::string subtitle = plural(r.strip.segments.size(), "segment", "segments") +
                               " of uniform charge from x = " + general(xs.lo) + " to " + general(xs.hi) +
                               ", the strip at unit potential above the ground plane";
  const Chart c = chart(subtitle, r, 1);
  Svg svg = document(o, c.height);
  start(svg, c.height, "stripq: charge density on the strip", subtitle, untrusted(r));
  const Scale sx{xs.lo, xs.hi == xs.lo ? xs.lo + 1.0 : xs.hi, chart_left, chart_right};
  const Scale sg = value_scale(gs, c.top, c.bottom, true);
  svg.leaf("rect", {{"x", num(chart_left)}, {"y", num(c.top)}, {"width", num(chart_right - chart_left)},
                    {"height", num(c.bottom - c.top)}, {"fill", "none"}, {"stroke", std::string(faint)}});
  if (!untrusted(r).empty()) untrusted_frame(svg, chart_left, c.top, chart_right - chart_left, c.bottom - c.top);
  value_axis(svg, sg, chart_left, chart_right, false, "charge density", ink, true);
  x_axis(svg, sx, c.bottom, "x");
  // Each segment's density is a level step over the segment; steps meet in vertical jumps at the nodes.
  const double base = sg.at(0.0);
  PathData area;
  std::vector<std::pair<Number, Number>> stair;
  for (const StripSegment& s : r.strip.segments) {
    stair.push_back({s.x0, s.density});
    stair.push_back({s.x1, s.density});
    if (s.x0 && s.x1 && s.density) {
      const double x0 = sx.at(*s.x0), x1 = sx.at(*s.x1), y = sg.at(*s.density);
      area.move({x0, base}).line({x0, y}).line({x1, y}).line({x1, base}).close();
    }
  }
  if (!area.empty()) svg.leaf("path", {{"d", area.str()}, {"fill", "#cfe0f7"}, {"stroke", "none"}});
  stroke_path(svg, broken_line(stair, sx, sg), blue, 2);
  legend_line(svg, {chart_left, c.legend}, blue, "", "charge per unit length of each segment");
  text(svg, {chart_left, c.legend + 22},
       "Total charge of the half strip: " +
           (r.strip.total ? r.strip.total_text : std::string("printed as asterisks")),
       13, "start", {{"font-weight", "bold"}});
  if (!r.errors.empty()) {
    text_block(svg, {chart_left, c.legend + 44}, error_summary(r.errors), 12, {{"fill", std::string(red)}});
  }
  return svg.finish();
}

}  // namespace

std::string draw(const Report& report, const Options& options) {
  switch (report.program) {
    case Program::lin1d: return draw_lin1d(report, options);
    case Program::stripq: return draw_stripq(report, options);
    default: return FieldPicture(report, options).draw();
  }
}

}  // namespace fieldplot
