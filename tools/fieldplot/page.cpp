/*
 * Supplies the text, line and header primitives that the pictures are composed from, all in user
 * space units. Text height is worked out twice: header_end measures the header before anything is
 * drawn, and start draws it, so both must use the same wrapping, sizes and line step. The warnings
 * from untrusted go to both functions, and each one adds to the header's height.
 */
#include "page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text.h"

namespace fieldplot {

std::string with_minus(std::string s) {
  if (!s.empty() && s[0] == '-') s.replace(0, 1, "\u2212");
  return s;
}

std::string rounded(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return with_minus(buf);
}

std::string general(double v) {
  char buf[32];
  // Negative zero compares equal to 0.0 and is replaced by it, so a subtitle never states a signed
  // zero.
  std::snprintf(buf, sizeof buf, "%.6g", v == 0.0 ? 0.0 : v);
  return with_minus(buf);
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void text(Svg& svg, Point at, std::string_view content, double size, std::string_view anchor, Attrs more) {
  Attrs attrs{{"x", num(at.x)}, {"y", num(at.y)}, {"font-size", num(size)}};
  if (anchor != "start") attrs.push_back({"text-anchor", std::string(anchor)});
  // Appended without a check for duplicates: `more` must not repeat a name set above, since XML
  // allows an attribute once per element.
  attrs.insert(attrs.end(), more.begin(), more.end());
  svg.text("text", attrs, content);
}

void line(Svg& svg, Point a, Point b, std::string_view stroke, double width, std::string_view dash) {
  Attrs attrs{{"x1", num(a.x)}, {"y1", num(a.y)},          {"x2", num(b.x)},
              {"y2", num(b.y)}, {"stroke", std::string(stroke)}, {"stroke-width", num(width)}};
  if (!dash.empty()) attrs.push_back({"stroke-dasharray", std::string(dash)});
  svg.leaf("line", attrs);
}

Svg document(const Options& options, double height) {
  // Keeps the user space's proportions: a width of 400 and a height of 600 give 300 pixels. Below,
  // a very flat picture still gets one pixel.
  const int pixels = static_cast<int>(std::lround(options.width * height / view_width));
  return Svg(options.width, std::max(pixels, 1), view_width, height);
}

// The first line's baseline is at top_left.y, and the returned height carries y on to the baseline
// of whatever follows. Two lines of size 13 return 2 * 17.55 = 35.1.
double text_block(Svg& svg, Point top_left, std::string_view content, double size, Attrs more) {
  const std::vector<std::string> lines = wrapped(content, size, view_width - margin - top_left.x);
  const double step = size * 1.35;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    text(svg, {top_left.x, top_left.y + static_cast<double>(k) * step}, lines[k], size, "start", more);
  }
  return static_cast<double>(lines.size()) * step;
}

// Must keep the same wrapping width and 1.35 step as text_block, or the space reserved differs
// from the space drawn.
double block_height(std::string_view content, double size, double left) {
  return static_cast<double>(wrapped(content, size, view_width - margin - left).size()) * size * 1.35;
}

// Why the results of a run are not to be trusted, one sentence each: the solve stepped over a
// non-positive pivot (CHLSKY's error reports), or satmag's Newton iteration ended without meeting its
// tolerance (the last step of the table above it); otherwise what the program itself said on standard
// error, where that went to the report's file too (a pivot that lost all its digits shows nowhere else).
std::vector<std::string> untrusted(const Report& r) {
  std::vector<std::string> why;
  std::string pivots;
  std::size_t count = 0;
  for (const ErrorReport& e : r.errors) {
    if (e.routine != "CHLSKY") continue;
    // A number that is absent is shown as five asterisks.
    pivots += (pivots.empty() ? "" : ", ") + (e.number ? std::to_string(*e.number) : std::string("*****"));
    ++count;
  }
  if (count > 0) {
    why.push_back("Not to be trusted: the solve stepped over " +
                  std::string(count == 1 ? "a non-positive pivot, at node " : "non-positive pivots, at nodes ") +
                  pivots + " (CHLSKY): check that every node belongs to an element, that some potential is prescribed and "
                  "that the nodes of every element go round it counterclockwise");
  }
  // Only the last step counts, as earlier ones may well lie above the tolerance. A last step
  // without a convgc value gives no warning, and one equal to the tolerance passes.
  const std::vector<NewtonStep>& steps = r.field.newton;
  if (r.program == Program::satmag && !steps.empty() && steps.back().convgc &&
      *steps.back().convgc > newton_tolerance) {
    char convgc[32];
    std::snprintf(convgc, sizeof convgc, "%.2E", *steps.back().convgc);
    // The tolerance is spelled out in this text, so a change to newton_tolerance must be made here
    // too.
    why.push_back("Not converged: the Newton iteration ended after " + plural(steps.size(), "step", "steps") +
                  " with convgc " + convgc + ", above the tolerance 1.0E-05");
  }
  if (why.empty() && !r.doubt.empty()) why.push_back("Not to be trusted: " + r.doubt);
  return why;
}

namespace {

constexpr double subtitle_size = 13.0, warning_size = 13.0;

}  // namespace

double header_end(std::string_view subtitle, const std::vector<std::string>& warnings) {
  // 84 already allows for one subtitle line, hence the line taken off. A two-line subtitle ends at
  // 84 + 35.1 - 17.55 = 101.55, and a one-line warning moves that to 119.1.
  double end = 84.0 + block_height(subtitle, subtitle_size, title_left) - subtitle_size * 1.35;
  for (const std::string& w : warnings) end += block_height(w, warning_size, title_left);
  return end;
}

void start(Svg& svg, double height, std::string_view title, std::string_view subtitle,
           const std::vector<std::string>& warnings) {
  // Comes first because SVG paints in document order; later it would cover the picture.
  svg.leaf("rect", {{"width", num(view_width)}, {"height", num(height)}, {"fill", "#ffffff"}});
  // The group is still open on return, so what is drawn next inherits its font and ink.
  svg.open("g", {{"font-family", std::string(font)}, {"fill", std::string(ink)}});
  text(svg, {title_left, 32}, title, 20, "start", {{"font-weight", "bold"}});
  double y = 54 + text_block(svg, {title_left, 54}, subtitle, subtitle_size, {{"fill", "#505050"}});
  for (const std::string& w : warnings) {
    y += text_block(svg, {title_left, y}, w, warning_size,
                    {{"class", "untrusted"}, {"fill", std::string(red)}});
  }
}

// Lies 3 units outside the box on each side. The stroke, 3 wide and centred on that edge, leaves
// 1.5 units clear of the box.
void untrusted_frame(Svg& svg, double x, double y, double w, double h) {
  svg.leaf("rect", {{"class", "untrusted-frame"}, {"x", num(x - 3)}, {"y", num(y - 3)}, {"width", num(w + 6)},
                    {"height", num(h + 6)}, {"fill", "none"}, {"stroke", std::string(red)}, {"stroke-width", "3"},
                    {"stroke-dasharray", "12 6"}});
}

void stroke_path(Svg& svg, const PathData& d, std::string_view colour, double width, std::string_view dash,
                 std::string_view role) {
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
  // The sample is 28 long with a gap of 8 before the label, whose baseline sits 4 lower to centre
  // it on the line.
  line(svg, at, {at.x + 28, at.y}, colour, 2, dash);
  text(svg, {at.x + 36, at.y + 4}, label, 12);
}

// Lists every report in order, repeats included, whatever the routine: "CHLSKY 3, CHLSKY 7". An
// empty list leaves just the lead text.
std::string error_summary(const std::vector<ErrorReport>& errors) {
  std::string s;
  for (const ErrorReport& e : errors) {
    s += (s.empty() ? "" : ", ") + e.routine + " " + (e.number ? std::to_string(*e.number) : std::string("*****"));
  }
  return "The run reported errors: " + s;
}

}  // namespace fieldplot
