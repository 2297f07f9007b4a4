// The page that every picture is drawn on: its user space and inks, its texts and lines, the header
// with the title, the subtitle and why the results are not to be trusted, and the error reports of the
// run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"
#include "picture.h"
#include "report.h"
#include "svg.h"

namespace fieldplot {

// Every picture is laid out on a user space 800 wide and scaled to the width asked for.
inline constexpr double view_width = 800.0;
inline constexpr std::string_view font = "DejaVu Sans, Verdana, Arial, sans-serif";

inline constexpr std::string_view ink = "#202020";
inline constexpr std::string_view faint = "#888888";
inline constexpr std::string_view grid = "#e4e4e4";
inline constexpr std::string_view missing_fill = "#d4d4d4";
inline constexpr std::string_view fixed_fill = "#ff5a36";
inline constexpr std::string_view blue = "#1f5fbf";
inline constexpr std::string_view orange = "#e07b00";
inline constexpr std::string_view red = "#c8102e";
inline constexpr std::string_view source_ink = "#b00060";

inline constexpr double label_size = 12.0;
// Texts stay this far inside the canvas's edges.
inline constexpr double margin = 16.0;

// The tolerance of satmag's Newton iteration, which its last step must meet.
inline constexpr double newton_tolerance = 1.0e-5;

// Numbers in labels, with a true minus sign.
std::string with_minus(std::string s);
// Three significant digits, for a spacing that is only read by eye.
std::string rounded(double v);
// Six significant digits, for the values a subtitle states.
std::string general(double v);
std::string plural(std::size_t n, std::string_view one, std::string_view many);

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
          Attrs more = {});
void line(Svg& svg, Point a, Point b, std::string_view stroke, double width, std::string_view dash = "");
void stroke_path(Svg& svg, const PathData& d, std::string_view colour, double width, std::string_view dash = "",
                 std::string_view role = "");
// A short line of the colour and dash with its label, for a legend.
void legend_line(Svg& svg, Point at, std::string_view colour, std::string_view dash, std::string_view label);

// The document of a picture `height` units high, at the width the options ask for.
Svg document(const Options& options, double height);

// A text broken into lines that fit between `left` and the right margin, one below the other from
// `top`; the height it takes.
double text_block(Svg& svg, Point top_left, std::string_view content, double size, Attrs more = {});
double block_height(std::string_view content, double size, double left);

// Why the results of a run are not to be trusted, one sentence each.
std::vector<std::string> untrusted(const Report& r);

// The title and the subtitle, which wraps when it is long, and below them in red why the results are
// not to be trusted, if they are not; the content starts at header_end.
inline constexpr double title_left = 24.0;
double header_end(std::string_view subtitle, const std::vector<std::string>& warnings);
// The white page, the group of its texts, and the header.
void start(Svg& svg, double height, std::string_view title, std::string_view subtitle,
           const std::vector<std::string>& warnings);

// The frame that marks the box of results that are not to be trusted.
void untrusted_frame(Svg& svg, double x, double y, double w, double h);

// The error reports of the run, in one sentence.
std::string error_summary(const std::vector<ErrorReport>& errors);

}  // namespace fieldplot
