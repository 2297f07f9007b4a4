/*
 * Draws lin1d and stripq reports as complete SVG documents, and a Newton panel into a picture that
 * the caller already has open. The two documents take the same path: collect the ranges, refuse
 * when no x is known, lay out the page, then draw the axes, curves, legend and errors. The panel
 * computes its scales once and hands them to its axes and curves, so that marks and ticks agree.
 * Later shapes cover earlier ones, so the order of the drawing calls decides what stays visible.
 */
#include "charts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "axes.h"

namespace fieldplot {

namespace {

// A polyline through the points that are known; an unknown value breaks the line.
PathData broken_line(const std::vector<std::pair<Number, Number>>& points, const Scale& sx, const Scale& sy) {
  PathData d;
  bool pen = false;
  for (const auto& [x, y] : points) {
    // Lifting the pen makes the next known point start a new subpath. With the third of five
    // points unknown, lines join 1 to 2 and 4 to 5, and nothing bridges the gap. A known point
    // between two unknown ones adds a move but no line.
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

// Charts against x: lin1d's two solutions with the error, stripq's charge density staircase.  The box
// starts below the header and the legend follows it; a list of error reports wraps below that.
constexpr double chart_left = 100, chart_right = 680, chart_box = 340;
struct Chart {
  // These are distances down the page: the box's two edges, the first legend row and the height of
  // the whole document.
  double top, bottom, legend, height;
};
// Stacks the parts from the header down. With the header ending at 80 and one legend row, the box
// ends at 420, the legend stands at 482 and the page is 536 high before any errors. The subtitle
// must be the one later given to chart_page, because its header decides where the box may begin.
Chart chart(std::string_view subtitle, const Report& r, int legend_rows) {
  Chart c{};
  c.top = header_end(subtitle, untrusted(r));
  c.bottom = c.top + chart_box;
  c.legend = c.bottom + 62;
  c.height = c.legend + 22.0 * legend_rows + 32.0;
  // The text, its size 12 and its left edge must match those in chart_errors, or the height
  // reserved here no longer fits the block drawn there.
  if (!r.errors.empty()) c.height += block_height(error_summary(r.errors), 12, chart_left);
  return c;
}

// The document of a chart: the page with its header, and the box of the chart, framed in red when its
// results are not to be trusted.
Svg chart_page(const Options& o, const Chart& c, std::string_view title, std::string_view subtitle, const Report& r) {
  Svg svg = document(o, c.height);
  start(svg, c.height, title, subtitle, untrusted(r));
  svg.leaf("rect", {{"x", num(chart_left)}, {"y", num(c.top)}, {"width", num(chart_right - chart_left)},
                    {"height", num(c.bottom - c.top)}, {"fill", "none"}, {"stroke", std::string(faint)}});
  if (!untrusted(r).empty()) untrusted_frame(svg, chart_left, c.top, chart_right - chart_left, c.bottom - c.top);
  return svg;
}

// The x axis's scale over the values' range, or over one unit from a single value.
Scale chart_x(const Range& xs) { return {xs.lo, xs.hi == xs.lo ? xs.lo + 1.0 : xs.hi, chart_left, chart_right}; }

// The run's error reports in red below the legend, `below` under its first row.
void chart_errors(Svg& svg, const Chart& c, const Report& r, double below) {
  if (!r.errors.empty()) {
    text_block(svg, {chart_left, c.legend + below}, error_summary(r.errors), 12, {{"fill", std::string(red)}});
  }
}

// The scales of the Newton panel: convergence on decades, the largest flux density, and the steps.
struct NewtonScales {
  // The convergence scale works on base-10 logarithms, so values must be converted before they are
  // placed on it; the other two take plain values.
  Scale convergence, bmax, step;
};
constexpr double newton_left = 100, newton_right = 690;

NewtonScales newton_scales(const std::vector<NewtonStep>& steps, double top, double bottom) {
  Range conv;
  Range bmax;
  // Seeding both ranges, here with zero and below with the tolerance, keeps them known even when
  // no step contributes a value. It also keeps the tolerance line inside the box.
  bmax.add(0.0);
  conv.add(std::log10(newton_tolerance));
  for (const NewtonStep& s : steps) {
    // Zero and negative values have no logarithm and do not widen the range; newton_curves leaves
    // a gap for them.
    if (s.convgc && *s.convgc > 0.0) conv.add(std::log10(*s.convgc));
    bmax.add(s.bmax);
  }
  // A decade below the tolerance keeps its line clear of the frame.
  conv.lo = std::floor(conv.lo) - 1.0;
  // The ends are whole decades, as convergence_axis needs for its integer exponents. Values from
  // 3e-7 to 0.2 have logarithms of about -6.5 and -0.7, which gives an axis from -8 to 0.
  conv.hi = std::max(std::ceil(conv.hi), conv.lo + 1.0);
  const Scale sc{conv.lo, conv.hi, bottom, top};
  const Scale sb = value_scale(bmax, top, bottom, true);
  const double n = static_cast<double>(steps.size());
  // Half a step of room at either side keeps the first and last marks off the frame: five steps
  // run from 0.5 to 5.5.
  return {sc, sb, {0.5, n + 0.5, newton_left, newton_right}};
}

// The decades of the convergence on the left, with grid lines, the tolerance dashed across.
void convergence_axis(Svg& svg, const Scale& sc, double top, double bottom) {
  const double left = newton_left, right = newton_right;
  // The spacing is a whole number of decades, so every label is an exact power of ten. A span of
  // 20 decades gives ceil(2.5) = 3, hence seven lines, from lo to lo + 18.
  const double decade_step = std::max(1.0, std::ceil((sc.hi - sc.lo) / 8.0));
  for (double k = sc.lo; k <= sc.hi; k += decade_step) {
    const double y = sc.at(k);
    line(svg, {left, y}, {right, y}, grid, 1);
    line(svg, {left, y}, {left - 5, y}, faint, 1);
    svg.rich_text({{"x", num(left - 8)}, {"y", num(y + 4)}, {"font-size", "12"}, {"text-anchor", "end"}},
                  {{"10", false}, {with_minus(std::to_string(static_cast<int>(k))), true}}, 12);
  }
  const double ytol = sc.at(std::log10(newton_tolerance));
  line(svg, {left, ytol}, {right, ytol}, blue, 1, "6 4");
  text(svg, {left + 6, ytol - 6}, "tolerance 1.0E-05", 11, "start", {{"fill", std::string(blue)}});
  const double xm = left - 62, ym = (top + bottom) / 2.0;
  text(svg, {xm, ym}, "convgc", 13, "middle",
       {{"transform", "rotate(-90 " + num(xm) + " " + num(ym) + ")"}, {"fill", std::string(blue)}});
}

// The steps below the box, as many numbered as fit.
void step_axis(Svg& svg, const Scale& sx, std::size_t steps, double bottom) {
  // The lower bound of 1 matters: a fractional tick step would be cut to 0 by the cast, and the
  // loop below would never advance. An interval of 5 numbers the steps 1, 6, 11 and so on.
  const int every = static_cast<int>(std::max(1.0, ticks(1.0, static_cast<double>(steps), 12).step));
  for (int k = 1; k <= static_cast<int>(steps); k += every) {
    const double x = sx.at(k);
    line(svg, {x, bottom}, {x, bottom + 5}, faint, 1);
    text(svg, {x, bottom + 19}, std::to_string(k), 12, "middle");
  }
  text(svg, {(newton_left + newton_right) / 2.0, bottom + 38}, "Newton step newt", 13, "middle");
}

// The two curves with a mark at each step, and the last step of a run that did not converge ringed in
// red.
void newton_curves(Svg& svg, const std::vector<NewtonStep>& steps, const NewtonScales& s) {
  std::vector<std::pair<Number, Number>> cpts, bpts;
  for (const NewtonStep& step : steps) {
    // The test matches the one in newton_scales, so each logarithm plotted has been counted in the
    // axis range.
    const Number c = (step.convgc && *step.convgc > 0.0) ? Number(std::log10(*step.convgc)) : std::nullopt;
    cpts.push_back({static_cast<double>(step.newt), c});
    bpts.push_back({static_cast<double>(step.newt), step.bmax});
  }
  stroke_path(svg, broken_line(bpts, s.step, s.bmax), orange, 1.8);
  stroke_path(svg, broken_line(cpts, s.step, s.convergence), blue, 1.8);
  for (const auto& [x, y] : bpts) {
    // Only y needs a test, because x is filled from the step number for every point.
    if (!y) continue;
    svg.leaf("rect", {{"x", num(s.step.at(*x) - 3.5)}, {"y", num(s.bmax.at(*y) - 3.5)}, {"width", "7"},
                      {"height", "7"}, {"fill", std::string(orange)}});
  }
  for (const auto& [x, y] : cpts) {
    if (!y) continue;
    svg.leaf("circle",
             {{"cx", num(s.step.at(*x))}, {"cy", num(s.convergence.at(*y))}, {"r", "3.5"}, {"fill", std::string(blue)}});
  }
  // At least one step is required here, since back() has no meaning on an empty list.
  const NewtonStep& last = steps.back();
  // The ring has twice the radius of the step's own mark and no fill, so the mark stays visible
  // inside it.
  if (last.convgc && *last.convgc > newton_tolerance) {
    svg.leaf("circle", {{"class", "not-converged"},
                        {"cx", num(s.step.at(last.newt))},
                        {"cy", num(s.convergence.at(std::log10(*last.convgc)))},
                        {"r", "7"},
                        {"fill", "none"},
                        {"stroke", std::string(red)},
                        {"stroke-width", "2"}});
  }
}

}  // namespace

// Plots both solutions on one left scale, where they can be compared directly, and the error on
// its own right scale. Only a table without a known x is refused; if the potentials or errors are
// all unknown, value_scale falls back to 0 to 1 and their curves stay empty.
Refusable<std::string> draw_lin1d(const Report& r, const Options& o) {
  Range xs, us, errs;
  for (const Sample& s : r.samples) {
    xs.add(s.x);
    us.add(s.fe);
    us.add(s.exact);
    errs.add(s.error);
  }
  if (!xs.known) return ReportError(0, "every x of the comparison table is printed as asterisks: nothing to draw");
  const std::string subtitle = plural(r.samples.size(), "sample point", "sample points") + " from x = " +
                               general(xs.lo) + " to " + general(xs.hi) +
                               "; error = (finite element \u2212 analytic) / analytic \u00d7 100";
  const Chart c = chart(subtitle, r, 0);
  Svg svg = chart_page(o, c, "lin1d: finite-element and analytic solution", subtitle, r);
  const Scale sx = chart_x(xs);
  const Scale su = value_scale(us, c.top, c.bottom, false);
  // Zero is forced into the error range because the dotted zero line below is placed on this
  // scale.
  const Scale se = value_scale(errs, c.top, c.bottom, true);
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
  // The dashed curve goes on last, so that where the solutions coincide the finite-element line
  // shows through its gaps.
  stroke_path(svg, broken_line(exact, sx, su), ink, 1.4, "7 4");
  legend_line(svg, {chart_left, c.legend}, blue, "", "finite element");
  legend_line(svg, {chart_left + 150, c.legend}, ink, "7 4", "analytic V cosh(\u03b1x) / cosh(\u03b1L)");
  legend_line(svg, {chart_left + 390, c.legend}, red, "", "error in % (right)");
  chart_errors(svg, c, r, 22);
  return svg.finish();
}

// Draws each segment twice, as a filled area down to zero and as part of the staircase outline.
// Both ends of every segment enter the x range, and a segment with an unknown end or density is
// left out of the area.
Refusable<std::string> draw_stripq(const Report& r, const Options& o) {
  Range xs, gs;
  for (const StripSegment& s : r.strip.segments) {
    xs.add(s.x0);
    xs.add(s.x1);
    gs.add(s.density);
  }
  if (!xs.known) {
    return ReportError(0, "every node position of the report is printed as asterisks: nothing to draw");
  }
  const std::string subtitle = plural(r.strip.segments.size(), "segment", "segments") +
                               " of uniform charge from x = " + general(xs.lo) + " to " + general(xs.hi) +
                               ", the strip at unit potential above the ground plane";
  // The one extra row makes room for the total charge under the legend, which is also why the
  // errors start 44 below the legend and not 22 as in draw_lin1d.
  const Chart c = chart(subtitle, r, 1);
  Svg svg = chart_page(o, c, "stripq: charge density on the strip", subtitle, r);
  const Scale sx = chart_x(xs);
  const Scale sg = value_scale(gs, c.top, c.bottom, true);
  value_axis(svg, sg, chart_left, chart_right, false, "charge density", ink, true);
  x_axis(svg, sx, c.bottom, "x");
  // Each segment's density is a level step over the segment; steps meet in vertical jumps at the nodes.
  const double base = sg.at(0.0);
  PathData area;
  std::vector<std::pair<Number, Number>> stair;
  for (const StripSegment& s : r.strip.segments) {
    // Two points per segment make the steps: densities 2 on 0 to 1 and 5 on 1 to 3 give (0, 2),
    // (1, 2), (1, 5), (3, 5), with the jump at x = 1. An unknown density breaks the outline across
    // its segment.
    stair.push_back({s.x0, s.density});
    stair.push_back({s.x1, s.density});
    if (s.x0 && s.x1 && s.density) {
      const double x0 = sx.at(*s.x0), x1 = sx.at(*s.x1), y = sg.at(*s.density);
      // Each rectangle starts and ends on the zero line, so a negative density hangs below it.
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
  chart_errors(svg, c, r, 44);
  return svg.finish();
}

// Places everything relative to title_y: a title at 400 puts the box from 414 to 614 and the
// legend at 674. The caller must leave that room and finish the document itself. The list of steps
// must not be empty.
void newton_chart(Svg& svg, const std::vector<NewtonStep>& steps, double title_y) {
  const double top = title_y + 14.0, bottom = top + newton_box_height;
  text(svg, {24, title_y}, "Newton iteration", 15, "start", {{"font-weight", "bold"}});
  const NewtonScales s = newton_scales(steps, top, bottom);
  svg.leaf("rect", {{"x", num(newton_left)}, {"y", num(top)}, {"width", num(newton_right - newton_left)},
                    {"height", num(bottom - top)}, {"fill", "none"}, {"stroke", std::string(faint)}});
  convergence_axis(svg, s.convergence, top, bottom);
  value_axis(svg, s.bmax, newton_left, newton_right, true, "B max", orange, false);
  step_axis(svg, s.step, steps.size(), bottom);
  newton_curves(svg, steps, s);
  const double ly = bottom + 60;
  legend_line(svg, {newton_left, ly}, blue, "", "convgc = stepnorm / potnorm (left, logarithmic)");
  legend_line(svg, {newton_left + 370, ly}, orange, "", "B max before the step (right)");
}

}  // namespace fieldplot
