/*
 * Turns ranges of values into scales, ticks and drawn axes. axis_ticks finds the tick count by
 * trial, and value_axis and x_axis place its ticks through the Scale they are given. value_scale
 * supplies such a Scale for values, running from the bottom of the box to its top so that larger
 * values stand higher.
 */
#include "axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text.h"

namespace fieldplot {

namespace {

// A tick value printed with the decimals of its step; very small or large ones in exponent form.
std::string tick_label(double v, double step, double largest) {
  char buf[48];
  // The digits cover the decades between the largest value and the step, so neighbouring labels
  // differ: a largest value of 1.2e6 with a step of 20000 gives 6 - 4 = 2 digits, as in 1.20e+06
  // and 1.18e+06.
  if (step < 1e-4 || largest >= 1e6) {
    const int digits = std::max(0, static_cast<int>(std::floor(std::log10(std::max(largest, step))) -
                                                    std::floor(std::log10(step))));
    std::snprintf(buf, sizeof buf, "%.*e", digits, v);
  } else {
    // Negative zero compares equal to zero and is replaced, so its label carries no minus sign.
    std::snprintf(buf, sizeof buf, "%.*f", decimals(step), v == 0.0 ? 0.0 : v);
  }
  return with_minus(buf);
}

// The least blank between the boxes of two tick labels side by side, and between two stacked ones.
constexpr double label_gap = 8.0;
constexpr double stacked_gap = 4.0;

}  // namespace

AxisTicks axis_ticks(double lo, double hi, double length, bool horizontal, int most) {
  const double largest = std::max(std::abs(lo), std::abs(hi));
  // Each round rebuilds the labels, because another step can change their decimals and so their
  // widths. The return at a target of 1 ends the loop.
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
      // hi must lie above lo, since their difference is the divisor.
      const double apart = std::abs(a.ticks.values[k] - a.ticks.values[k - 1]) / (hi - lo) * length;
      // Labels on a horizontal axis are centred on their ticks, so half of each width falls
      // between two ticks: widths of 30 and 40 need 35 + 8 = 43 units.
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
  // The title clears the 8 units before the labels, the widest label and 14 units more.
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

Scale value_scale(Range r, double top, double bottom, bool with_zero) {
  if (!r.known) r = {0.0, 1.0, true};
  if (with_zero) {
    r.lo = std::min(r.lo, 0.0);
    r.hi = std::max(r.hi, 0.0);
  }
  // A single value needs room around it: 4 becomes 2 to 6, and 0 becomes -1 to 1.
  if (r.hi == r.lo) {
    const double half = r.lo == 0.0 ? 1.0 : std::abs(r.lo) / 2.0;
    r.lo -= half;
    r.hi += half;
  }
  const Ticks t = ticks(r.lo, r.hi, 6);
  // The ends move out to whole steps: with a step of 2, the range 1.3 to 7.1 becomes 0 to 8.
  const double lo = std::floor(r.lo / t.step) * t.step;
  const double hi = std::ceil(r.hi / t.step) * t.step;
  return {lo, hi, bottom, top};
}

}  // namespace fieldplot
