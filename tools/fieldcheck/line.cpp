// The programs whose nodes are generated from a list of segments: lin1d and stripq.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "checker.h"
#include "fault.h"
#include "programs.h"

namespace fieldcheck {

namespace {

using fc::Real;
using namespace fc::literals;

std::string to_s(std::int32_t n) { return std::to_string(n); }

// The input routine's report of too few segments: "PRBLEM 2", or "PRBLEM reports error 2".
std::string too_few_segments(Program program, std::string_view between = " ") {
  // Name and number come from the program's facts, so lin1d and stripq can share this text.
  const fc::Reports& r = fc::facts_of(program).reports;
  return std::string(r.input_routine) + std::string(between) + to_s(r.too_few_segments);
}

// The nodes generated from the accepted segments, as the input routine generates them.
struct Nodes {
  // Nodes count from 1, so index 0 is unused, and capacity + 2 leaves room beyond the highest
  // node. line takes its size from x, so x has to be declared before it.
  explicit Nodes(std::int32_t capacity) : x(static_cast<std::size_t>(capacity) + 2), line(x.size(), 0) {}

  std::int32_t count = 1;  // node 1 is at x = 0
  std::vector<Real> x;     // x[j] for node j
  std::vector<int> line;   // line[j]: the line of the segment that generated node j

  // k equal pieces of length w continuing from the last node; node m is recomputed as (k x0) / k.
  void subdivide(std::int32_t k, Real w, int from_line) {
    // Copied, because the loop starts at node m and writes x[m] again.
    const Real x0 = x.at(static_cast<std::size_t>(count));
    const std::int32_t m = count;
    // w comes in as the length of the whole segment and is from here on the coordinate of its end.
    w = w + x0;
    count = count + k;
    // Equal to k, which the caller has checked to be at least 1, so the division below is never by
    // 0.
    const Real fk = fc::real(count - m);
    for (std::int32_t j = m; j <= count; ++j) {
      Real& xj = x.at(static_cast<std::size_t>(j));
      // A weighted mean of both ends. From x0 = 0 with k = 2 and length 1, nodes 1 to 3 get (2*0 +
      // 0*1)/2 = 0, (1*0 + 1*1)/2 = 0.5 and (0*0 + 2*1)/2 = 1.
      xj = fc::real(count - j) * x0 - fc::real(m - j) * w;
      xj = xj / fk;
      // Node m belongs to the segment before, and node 1 to none, so its line stays 0. The line of
      // a piece is therefore looked up by its right-hand node.
      if (j > m) line.at(static_cast<std::size_t>(j)) = from_line;
    }
  }
};

// The segment list: one "k w" read after another until the input ends or the checking stops.  `piece`
// names what a segment is cut into.
void read_segments(Input& in, Nodes& nodes, std::string_view piece) {
  const fc::ProgramFacts& facts = fc::facts_of(in.program());
  const std::int32_t capacity = facts.capacity.nodes;
  const std::string_view routine = facts.reports.input_routine;
  const std::string name(in.program_name());
  while (true) {
    // Set afresh for each segment, so a number not given counts as 0 and does not carry over from
    // the segment before.
    std::int32_t k = 0;
    Real w;
    Read rd(in, "a segment line (the number of " + std::string(piece) + "s and the length)");
    const bool count_given = rd.item(k, "the number of " + std::string(piece) + "s");
    if (!(count_given && rd.item(w, "the length"))) {
      // No count at all is the normal end of the list and gets no finding; a count without a
      // length is half a segment and does.
      if (count_given && !in.stopped()) {
        in.warning(Kind::input_ended, rd.first_line(), "the input ends inside this segment's read, before its length: " + name +
                                        " leaves the segment out; give both numbers");
      }
      return;
    }
    if (!rd.complete()) return;
    const int line = rd.first_line();
    // The count is then 0, so the same line is also refused as a segment below. The name must
    // match the one given to item().
    if (rd.kept("the number of " + std::string(piece) + "s")) {
      in.warning(Kind::not_given, line, "the number of " + std::string(piece) + "s is not given (a null value or a slash): " + name +
                           " takes it as 0");
    }
    if (rd.kept("the length")) {
      in.warning(Kind::not_given, line, "the length is not given (a null value or a slash): " + name + " takes it as 0");
    }
    // Compared with the room left instead of adding k to the count, which could overflow for a
    // huge k. With a capacity of 10 and 5 nodes present, k = 5 is accepted and k = 6 refused.
    if (k <= 0 || k > capacity - nodes.count) {
      const std::int32_t number = facts.reports.refused_segment(k);
      in.report().outline.input_reports.push_back(std::string(routine) + " " + to_s(number));
      in.error(Kind::segment, line, "a segment of " + to_s(k) + " " + std::string(piece) + "s: " + std::string(routine) +
                         " rejects it (error " + to_s(number) + ") and goes on without it; " +
                         (k <= 0 ? "the number must be at least 1"
                                 : "it would make " + std::to_string(static_cast<std::int64_t>(nodes.count) + k) +
                                       " nodes, more than the " + to_s(capacity) + " " + name + " holds"));
      // The nodes are untouched, so the next segment continues from the last accepted one.
      continue;
    }
    // The coordinates are computed only to see whether the arithmetic leaves the range; after a
    // fault they must not be used, and fault() makes the callers return.
    if (fc::fault_in([&] { nodes.subdivide(k, w, line); })) {
      in.fault(Kind::segment, line, "the end of this segment is beyond the single-precision range: " + std::string(routine) +
                         " ends the run here; check the length");
      return;
    }
    // Updated after each accepted segment, so the outline is right whichever way the loop ends.
    // Node 1 is included.
    in.report().outline.nodes = nodes.count;
  }
}

}  // namespace

// Reads the parameters, generates the nodes, and then looks for what would fail later in the run:
// first the element lengths, then the analytic solution. The inner block closes the first Read
// before read_segments opens its own.
void check_line(Input& in) {
  Real vlast, pcoef, qcoef;
  {
    Read rd(in, "the first line (the end potential, p and q)");
    // The items are taken in the order of the input, and the first one missing ends the chain.
    if (!(rd.item(vlast, "the end potential") && rd.item(pcoef, "p") && rd.item(qcoef, "q"))) {
      if (!in.stopped()) {
        in.stop(Kind::input_ended, in.last_line(), "the input ends before the end potential, p and q: lin1d stops here; give the three "
                                "numbers on the first line");
      }
      return;
    }
    if (!rd.complete()) return;
    for (const char* item : {"the end potential", "p", "q"}) {
      if (rd.kept(item)) {
        in.warning(Kind::not_given, rd.first_line(), std::string(item) + " is not given (a null value or a slash): lin1d takes 0, "
                                    "which stands for 1.0");
      }
    }
  }
  // Taken before the segments are read, because the reader moves on and the findings about p and q
  // below need this line.
  const int parameters_line = in.last_line();
  in.report().outline.nodes = 1;
  Nodes nodes(fc::facts_of(Program::lin1d).capacity.nodes);
  read_segments(in, nodes, "element");
  if (in.stopped()) return;
  // Node 1 is there from the start, so a count of 1 means that the list was empty or each segment
  // was refused.
  if (nodes.count <= 1) {
    in.report().outline.input_reports.push_back(too_few_segments(Program::lin1d));
    in.error(Kind::segment, in.last_line(), "no segment is accepted: " + too_few_segments(Program::lin1d, " reports error ") +
                             " and there is no element to solve on; "
                             "give at least one segment line (the number of elements and the length)");
    return;
  }

  // Each element (node e to node e + 1) must have a positive length; a segment's failing elements are
  // reported together on its line.
  std::map<int, std::vector<std::int32_t>> failing;
  for (std::int32_t e = 1; e <= nodes.count - 1; ++e) {
    // By the right-hand node, which the element's own segment generated.
    const int line = nodes.line.at(static_cast<std::size_t>(e + 1));
    Real h;
    if (fc::fault_in([&] { h = nodes.x.at(static_cast<std::size_t>(e + 1)) - nodes.x.at(static_cast<std::size_t>(e)); })) {
      in.error(Kind::segment, line, "the length of element " + to_s(e) + " is beyond the single-precision range: DISJNT ends the "
                     "run there; check the lengths of the segments");
      // The run would get no further, so later elements are not looked at; those collected before
      // are still reported below.
      break;
    }
    // Catches zero as well as negative lengths, also a zero that comes from rounding when a short
    // segment is cut into many pieces.
    if (!(h > 0.0_r)) failing[line].push_back(e);
  }
  // The map is ordered by line, so the findings come out in the order of the input.
  for (const auto& [line, elements] : failing) {
    std::vector<std::int32_t> numbers;
    // Element e has error number 2e - 1: elements 1, 2 and 3 give 1, 3 and 5.
    for (std::int32_t e : elements) numbers.push_back(2 * e - 1);
    in.error(Kind::segment, line, numbered("element", "elements", elements) + " of this segment" +
                       (elements.size() == 1 ? " has" : " have") + " no positive length: DISJNT " +
                       numbered("reports error", "reports errors", numbers) +
                       (elements.size() == 1 ? " and leaves it out" : " and leaves them out") +
                       ", so the solution is meaningless; give the segment a positive length");
  }

  // The comparison with the analytic solution takes sqrt(p q) and exp(alpha L).
  if (pcoef == 0.0_r) pcoef = 1.0_r;
  // Replaced before the sign test: with p = 0 and q = -2 the product is then -2 and is reported,
  // where 0 would have passed.
  if (qcoef == 0.0_r) qcoef = 1.0_r;
  if (pcoef * qcoef < fc::Wide(0.0_r)) {
    in.error(Kind::parameters, parameters_line, "p and q have opposite signs: OUTPUT takes the square root of p q and the run ends "
                              "there; give p and q of one sign");
    // Has to return here, since the next test takes the square root of the same product.
    return;
  }
  // The last node's coordinate is the length L. The value of exp is thrown away; only whether
  // computing it faults matters.
  if (fc::fault_in([&] { fc::exp(nodes.x.at(static_cast<std::size_t>(nodes.count)) * fc::sqrt(qcoef * pcoef)); })) {
    in.error(Kind::parameters, parameters_line, "alpha L = sqrt(p q) L is above 88.37: cosh(alpha L) of the analytic solution is "
                              "beyond the single-precision range, and OUTPUT ends the run there; use a shorter rod "
                              "or smaller p and q");
  }
}

// Follows the same course as check_line, with one parameter, and adds a comparison of the
// midpoints of the segments with each other.
void check_strip(Input& in) {
  Real height;
  {
    Read rd(in, "the height");
    if (!rd.item(height, "the height")) {
      if (!in.stopped()) {
        in.stop(Kind::input_ended, in.last_line(), "the input ends before the height: stripq stops here; give the strip's height above "
                                "the ground plane on the first line");
      }
      return;
    }
    if (!rd.complete()) return;
    if (rd.kept("the height")) {
      in.warning(Kind::not_given, rd.first_line(), "the height is not given (a null value or a slash): stripq takes 0");
    }
    // A height not given is 0 as well and so gets both the warning and this error. The checking
    // goes on, as the segments can still be examined.
    if (height == 0.0_r) {
      in.error(Kind::parameters, rd.first_line(), "the height is 0: MKCOEF divides by the distance to the ground plane and the run "
                                "ends there; give the strip's height above the ground plane");
    }
  }
  in.report().outline.nodes = 1;
  Nodes nodes(fc::facts_of(Program::stripq).capacity.nodes);
  read_segments(in, nodes, "segment");
  if (in.stopped()) return;
  const std::int32_t nseg = nodes.count - 1;
  // Here a single segment counts as too few as well, so the outline records the report for 0 and
  // for 1, while the findings below differ: an error that ends the check, and a warning that does
  // not.
  if (nseg <= 1) in.report().outline.input_reports.push_back(too_few_segments(Program::stripq));
  if (nseg == 0) {
    in.error(Kind::segment, in.last_line(), "no segment is accepted: " + too_few_segments(Program::stripq, " reports error ") +
                             " and there is no charge to compute; give "
                             "at least one group line (the number of segments and the length)");
    return;
  }
  if (nseg == 1) {
    in.warning(Kind::segment, in.last_line(), "the strip is one segment: " + too_few_segments(Program::stripq, " reports error ") +
                               " and the density is that of a single "
                               "uniform charge; cut the strip into more segments");
  }

  // A group's segments of no positive length are reported together on its line.
  std::map<int, std::vector<std::int32_t>> failing;
  // Counted from 1 like the segments; slot 0 is unused.
  std::vector<Real> mid(static_cast<std::size_t>(nseg) + 1);
  for (std::int32_t i = 1; i <= nseg; ++i) {
    const Real a = nodes.x.at(static_cast<std::size_t>(i));
    const Real b = nodes.x.at(static_cast<std::size_t>(i + 1));
    const int line = nodes.line.at(static_cast<std::size_t>(i + 1));
    Real h;
    if (fc::fault_in([&] { h = b - a; })) {
      in.error(Kind::segment, line, "the length of segment " + to_s(i) + " is beyond the single-precision range: MKCOEF ends the "
                     "run there; check the lengths of the groups");
      break;
    }
    mid.at(static_cast<std::size_t>(i)) = (a + b) / 2.0_r;
    if (!(h > 0.0_r)) failing[line].push_back(i);
    // Compares with every earlier segment, whose midpoints are already filled in. A group of one
    // segment and length 1, followed by one of length -1, gives nodes 0, 1, 0: both midpoints are
    // 0.5 and segments 1 and 2 are reported.
    for (std::int32_t j = 1; j < i; ++j) {
      if (mid.at(static_cast<std::size_t>(j)) != mid.at(static_cast<std::size_t>(i))) continue;
      in.error(Kind::segment, line, "segments " + to_s(j) + " and " + to_s(i) + " have the same midpoint: MKCOEF takes the logarithm "
                         "of their distance, 0, and the run ends there; give every group a positive length");
      // Leaves the inner loop only: one match is enough for segment i, and the next segment is
      // still examined.
      break;
    }
  }
  // The error numbers are the segment numbers themselves, so the same list is used twice.
  for (const auto& [line, segments] : failing) {
    in.error(Kind::segment, line, numbered("segment", "segments", segments) + " of this group" +
                       (segments.size() == 1 ? " has" : " have") + " no positive length: MKCOEF " +
                       numbered("reports error", "reports errors", segments) +
                       (segments.size() == 1 ? " and leaves it out" : " and leaves them out") +
                       ", so the charges are meaningless; give the group a positive length");
  }
}

}  // namespace fieldcheck
