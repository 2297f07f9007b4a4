// stripq: the charge on a thin conducting strip held at unit potential at a height above a ground plane,
// in the two-dimensional cross-section.
//
// The strip is symmetric about x = 0 and only its half x >= 0 is described, cut into segments of uniform
// charge.  The charges are those that give unit potential at every segment's midpoint, counting the
// mirror charge of the other half and the images below the ground plane.  The report is the charge
// density of every segment, as a staircase over the segment ends, and the total charge of the half strip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"
#include "fatal.h"
#include "matrix.h"
#include "programs.h"

namespace stripq {

// At most 100 segment ends, hence 99 segments.  The segment arrays and acoef have 100 entries a side,
// xnode one more than can be filled.
constexpr std::int32_t MXNODE = fc::facts_of(fc::Program::stripq).capacity.nodes;

// The strip: its height, the segment ends and the segment charges.
struct Strip {
  fc::Real height;
  std::int32_t nseg = 0;  // while reading, the number of nodes; then the number of segments
  fc::Vec<fc::Real, MXNODE + 1> xnode;
  fc::Vec<fc::Real, MXNODE> qseg;
};

// The system: the potential coefficients and the prescribed midpoint potentials.
struct Coefs {
  fc::Mat<fc::Real, MXNODE, MXNODE> acoef;  // potential at midpoint i of a unit charge on segment j
  fc::Vec<fc::Real, MXNODE> vrhs;
};

// The format text of OUTPUT's density lines and of its last line, the count and the total charge.
inline constexpr std::string_view density_line = "(1x, i3, 2f12.6)";

struct Program {
  explicit Program(fc::Console& console) : con(console) {}

  fc::Console& con;
  Strip strip;
  Coefs coefs;

  // Reads the height, then the segment groups, and generates the segment ends.
  void INPROB();
  // The potential coefficients of the segments, their mirrors and their images.
  void MKCOEF();
  // The charge density of every segment at both its ends, then the count and the total charge.
  void OUTPUT();
  // What makes MKCOEF fault, in the user's terms: a zero height, or two segments with one midpoint.
  std::string coefficient_fault_cause(fc::Cause cause) const;
};

void main_routine(fc::Console& con);

}  // namespace stripq
