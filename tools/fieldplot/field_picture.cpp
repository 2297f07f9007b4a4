#include "field_picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "axes.h"
#include "charts.h"
#include "field_colours.h"
#include "field_layers.h"
#include "geometry.h"
#include "page.h"
#include "regions.h"
#include "svg.h"
#include "text.h"

namespace fieldplot {

namespace {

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
    if (collect()) layout();
  }

  // Why the report cannot be drawn; empty where it can.
  const std::optional<ReportError>& refusal() const { return refusal_; }

  std::string draw() {
    Svg svg = document(options_, height_);
    start(svg, height_, title(), subtitle(), warnings_);
    axes(svg);
    const MeshView view{sx_, sy_, x0_, y0_, pw_, ph_};
    if (flux_) {
      flux_field(svg, view, field_, flux_density_, colours());
    } else {
      colour_field(svg, view, pieces_, colours());
    }
    if (iron_) iron(svg, view, field_, flux_);
    source_borders(svg, view, field_, regions_);
    equipotentials(svg, view, contour_pieces_, levels_, join_tolerance_);
    if (options_.mesh) mesh(svg, view, drawn_);
    prescribed(svg, view, field_);
    source_labels(svg, view, regions_);
    if (!warnings_.empty()) untrusted_frame(svg, x0_, y0_, pw_, ph_);
    colour_bar(svg, {bar_x_, y0_}, bar_h_, colours(), bar_title(), known_, flux_ ? std::vector<double>{} : levels_);
    legend(svg);
    if (!field_.newton.empty()) newton_chart(svg, field_.newton, newton_y_);
    return svg.finish();
  }

 private:
  ColourScale colours() const { return {colour_lo_, colour_hi_}; }

  // What the picture shows; false where nothing of the report can be drawn.
  bool collect() {
    if (!gather_elements()) return false;
    cut_into_pieces();
    take_in_prescribed();
    potential_range();
    if (flux_) flux_range();
    for (const Element& e : field_.elements) iron_ = iron_ || is_iron(e);
    if (report_.program == Program::satmag) regions_ = source_regions(field_);
    warnings_ = untrusted(report_);
    return true;
  }

  // The elements that can be drawn, with their nodes' coordinates and potentials; the others counted.
  // False, with the refusal, where there are none.
  bool gather_elements() {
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
      refusal_.emplace(0, "none of the " + plural(field_.elements.size(), "element", "elements") +
                              " can be drawn (node counts other than 3, 6, 8, 10 and 15, or node coordinates "
                              "printed as asterisks)");
    }
    return !refusal_;
  }

  // Each element cut into the pieces of the colour field and the finer ones of the lines.  The extent of
  // each element, from its pieces between the nodes, sets how finely it is cut.
  void cut_into_pieces() {
    std::vector<std::pair<Range, Range>> extents;
    for (const DrawnElement& d : drawn_) {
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
    std::vector<std::pair<int, int>> cuts;
    std::size_t fill_count = 0, contour_count = 0;
    for (std::size_t k = 0; k < drawn_.size(); ++k) {
      const DrawnElement& d = drawn_[k];
      const double size = std::max(extents[k].first.hi - extents[k].first.lo, extents[k].second.hi - extents[k].second.lo);
      // A node spacing in units of the picture, whose mesh box is at most `box_side` on its longer side.
      const double spacing = size / span * box_side / (d.count == 8 ? 2.0 : triangle_order(d.count));
      const int fill_cuts = std::clamp(static_cast<int>(std::ceil(spacing / fill_piece)), 1, 8);
      const int contour_cuts = std::clamp(static_cast<int>(std::ceil(spacing / contour_piece)), 1, 48);
      cuts.push_back({fill_cuts, contour_cuts});
      fill_count += piece_count(d.count, fill_cuts);
      contour_count += piece_count(d.count, contour_cuts);
    }
    // Elements that overlap, or very many long thin ones, would cut into more pieces than the mesh box
    // holds side by side: they are then cut more coarsely, to the pieces the box can take.
    auto coarsen = [&](std::size_t& count, std::size_t most, int std::pair<int, int>::*which) {
      if (count <= most) return;
      const double coarser = std::sqrt(static_cast<double>(most) / static_cast<double>(count));
      count = 0;
      for (std::size_t k = 0; k < drawn_.size(); ++k) {
        cuts[k].*which = std::max(1, static_cast<int>(cuts[k].*which * coarser));
        count += piece_count(drawn_[k].count, cuts[k].*which);
      }
    };
    coarsen(fill_count, most_fill_pieces, &std::pair<int, int>::first);
    coarsen(contour_count, most_contour_pieces, &std::pair<int, int>::second);
    pieces_.reserve(fill_count);
    // Without lines the pieces of the lines serve only the range of the potential: each element's are
    // dropped once taken in.
    const bool lines = options_.contours > 0;
    if (lines) contour_pieces_.reserve(contour_count);
    std::vector<Piece> dropped;
    for (std::size_t k = 0; k < drawn_.size(); ++k) {
      const DrawnElement& d = drawn_[k];
      split_element(d.nodes, d.values, cuts[k].first, pieces_);
      std::vector<Piece>& kept = lines ? contour_pieces_ : dropped;
      const std::size_t from = kept.size();
      split_element(d.nodes, d.values, cuts[k].second, kept);
      // The interpolation may rise above the greatest nodal value and fall below the least.
      for (std::size_t i = from; i < kept.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) values_.add(kept[i].v[c]);
      }
      dropped.clear();
    }
    for (const Piece& p : pieces_) {
      for (std::size_t k = 0; k < 3; ++k) {
        if (!p.v[k]) missing_ = true;
      }
    }
  }

  // The prescribed nodes stand inside the mesh box too.
  void take_in_prescribed() {
    for (const Fixed& f : field_.fixed) {
      const std::size_t i = static_cast<std::size_t>(f.node - 1);
      xs_.add(field_.x[i]);
      ys_.add(field_.y[i]);
    }
  }

  // The range of the colours and the levels of the lines, from the potential of the interpolation.
  void potential_range() {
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
  }

  // The nodes of a high-order triangle that were given away from their regular places on the
  // straight-sided triangle through its vertices, beyond the rounding of their printed coordinates.
  void count_off_lattice(const std::vector<Point>& nodes, int count) {
    const int order = triangle_order(count);
    if (order < 2) return;
    const Point v1 = nodes[0], v2 = nodes[static_cast<std::size_t>(count - 1 - order)], v3 = nodes.back();
    const double size = std::max({norm(v2.x - v1.x, v2.y - v1.y), norm(v3.x - v1.x, v3.y - v1.y),
                                  norm(v3.x - v2.x, v3.y - v2.y)});
    const double tolerance = std::max(1e-4 * size, 2e-5);
    std::size_t k = 0;
    for (int r = 0; r <= order; ++r) {
      for (int c = 0; c <= r; ++c, ++k) {
        const double a = order - r, b = r - c;
        const Point regular{(a * v1.x + b * v2.x + c * v3.x) / order, (a * v1.y + b * v2.y + c * v3.y) / order};
        if (norm(nodes[k].x - regular.x, nodes[k].y - regular.y) > tolerance) ++off_lattice_;
      }
    }
  }

  // The colours of the flux density picture run from the least to the greatest |B| of the elements.
  void flux_range() {
    Range b;
    for (const std::optional<Point>& v : flux_density_) {
      if (v) {
        b.add(norm(v->x, v->y));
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
    place_mesh_box();
    legend_y_ = y0_ + std::max(ph_, bar_h_) + 56.0;
    legend_keys();
    double end = legend_end_ + 6.0;
    if (!report_.errors.empty()) end += 4.0 + block_height(error_summary(report_.errors), 12, title_left);
    if (unsupported_ + unplaced_ > 0) end += 4.0 + block_height(not_drawn(), 12, title_left);
    if (off_lattice_ > 0) end += 4.0 + block_height(off_lattice(), 12, title_left);
    newton_y_ = end + 36.0;
    if (!field_.newton.empty()) end = newton_y_ + 14.0 + newton_box_height + 70.0;
    height_ = end + 14.0;
  }

  // The mesh box below the header, its scales, and the colour bar beside it.
  void place_mesh_box() {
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

  bool has_other_nodes() const {
    return std::any_of(drawn_.begin(), drawn_.end(), [](const DrawnElement& e) { return e.count != 3; });
  }

  void legend(Svg& svg) const {
    for (const Key& k : keys_) {
      legend_mark(svg, k);
      text(svg, {k.mark == Mark::none ? k.at.x : k.at.x + 17, k.at.y - 1}, k.label, 12);
    }
    notes_below_legend(svg);
  }

  // The mark of a legend's entry, left of its label.
  void legend_mark(Svg& svg, const Key& k) const {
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
  }

  // The run's error reports, the elements not drawn and the nodes off their places, below the legend.
  void notes_below_legend(Svg& svg) const {
    double below = legend_end_ + 20;
    if (!report_.errors.empty()) {
      below += text_block(svg, {title_left, below - 1}, error_summary(report_.errors), 12, {{"fill", std::string(red)}});
    }
    if (unsupported_ + unplaced_ > 0) {
      below += 4.0 + text_block(svg, {title_left, below - 1}, not_drawn(), 12, {{"fill", std::string(red)}});
    }
    if (off_lattice_ > 0) text_block(svg, {title_left, below - 1}, off_lattice(), 12, {{"class", "off-lattice"}});
  }

  const Report& report_;
  const Field& field_;
  const Options& options_;
  std::optional<ReportError> refusal_;
  // The pieces of the colour field, and the finer ones that the equipotential lines follow: a piece of
  // the lines is at most `contour_piece` units long, so a curved line stays smooth at every size of
  // element, while the colours, which vary little across a piece, take fewer.
  static constexpr double box_side = 560.0, fill_piece = 100.0, contour_piece = 3.0;
  // The most pieces of the colours and of the lines: more than a mesh box filled with elements side by
  // side takes at the programs' capacities (the finest example, a few large quadrilaterals, takes 192
  // and 196608).
  static constexpr std::size_t most_fill_pieces = 20000, most_contour_pieces = 1000000;
  std::vector<Piece> pieces_, contour_pieces_;
  double join_tolerance_ = 1.0;
  std::vector<DrawnElement> drawn_;
  std::map<int, std::size_t> kinds_;
  std::size_t unsupported_ = 0, unplaced_ = 0, off_lattice_ = 0;
  bool missing_ = false, known_ = false, iron_ = false, missing_flux_ = false;
  const bool flux_ = options_.field == Shown::flux_density;
  const std::vector<std::optional<Point>> flux_density_ = flux_ ? flux_density(field_) : std::vector<std::optional<Point>>{};
  std::vector<Key> keys_;
  std::vector<SourceRegion> regions_;
  std::vector<std::string> warnings_;
  Range flux_printed_;
  double colour_lo_ = 0.0, colour_hi_ = 1.0, legend_end_ = 0.0, y_label_room_ = 0.0;
  Range xs_, ys_, values_, printed_;
  double lo_ = 0.0, hi_ = 1.0;
  std::vector<double> levels_;
  double pw_ = 0.0, ph_ = 0.0, x0_ = 0.0, y0_ = 0.0, bar_x_ = 0.0, bar_h_ = 0.0, legend_y_ = 0.0;
  double newton_y_ = 0.0, height_ = 0.0;
  Scale sx_{}, sy_{};
};

}  // namespace

Refusable<std::string> draw_field(const Report& report, const Options& options) {
  FieldPicture picture(report, options);
  if (picture.refusal()) return *picture.refusal();
  return picture.draw();
}

}  // namespace fieldplot
