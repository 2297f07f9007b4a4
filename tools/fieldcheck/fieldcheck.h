// fieldcheck: a problem input checked line by line for one of the suite's programs before it is run.
//
// The input is read with the programs' free-format reader and their own list rules, so that every list
// ends where the program ends it; then the problem is checked for what will make the run fail or its
// result meaningless (errors) and for what is probably not what the user meant (warnings).  Nothing is
// solved.  Each finding names the line, and the node, element or segment by its number as the program
// counts it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programs.h"

namespace fieldcheck {

using fc::name_of;
using fc::Program;
using fc::program_named;

// A note tells what the program does with something that is not wrong (the coordinates it does not use).
enum class Severity { error, warning, note };

// What a finding is about: the report names findings that follow from another by their kinds.
enum class Kind {
  unreadable,     // text that the read cannot take
  input_ended,    // the end of the input inside a list
  capacity,       // more entries than the build holds
  node_number,    // a node number outside the nodes read
  node_count,     // an element of a node count that the program has no element for
  shape,          // an element of zero area, a quadrilateral folded or numbered clockwise
  unused_node,    // a node in no element
  unheld_part,    // a part of the mesh without a prescribed potential
  short_line,     // a line with fewer values than its read takes
  long_line,      // a line with more values than its read takes
  decimal_comma,  // a comma between two digits
  list_end,       // a list that ends, or goes on, where it was not meant to
  unread_lines,   // lines after the last list
  repetition,     // two nodes at one place, an element given twice, a node prescribed twice
  node_order,     // a high-order triangle whose nodes are in another order than its numbering
  node_places,    // a high-order triangle whose nodes are not at their places
  curved_sides,   // high-order triangles whose side nodes follow a curve
  material,       // a material number other than 0 and 1
  not_given,      // a value left out, which the program takes as 0
  segment,        // a segment refused, or of no length
  parameters,     // values of the first line that the program cannot use
  numbering,      // a node numbering that makes the global matrix's profile large
};

struct Finding {
  int line;  // 1 for the first line
  Severity severity;
  std::string message;
  Kind kind;
  // The findings that follow from this one (it explains them), in line order; the report shows them as
  // one note with their count.  A finding with consequences is at least as severe as each of them.
  std::vector<Finding> consequences;
};

// What the program makes of the input while it reads it, for comparison with a run of the program.
struct Outline {
  // Entries accepted into the lists in input order: nodes, elements and prescribed potentials of the
  // two-dimensional programs; the nodes of lin1d; the segment ends of stripq (nodes only).
  std::int32_t nodes = 0;
  std::int32_t elements = 0;
  std::int32_t prescribed = 0;
  // The error reports of the input routine, each "ROUTINE number" ("MESHIN 3", "PRBLEM 1").
  std::vector<std::string> input_reports;
  // The line at which the program ends the run while reading: unreadable text, the end of input where a
  // read has no end-of-input action, or input refused.
  std::optional<int> stop_line;
};

struct Report {
  // The findings that explain others first, in line order, each with its consequences; then the others
  // in line order.
  std::vector<Finding> findings;
  Outline outline;

  // The findings of the report's own lines, consequences aside.
  int errors() const;
  int warnings() const;
  int notes() const;
  // The findings that follow from others.
  int consequences() const;
};

// Checks the whole text of an input for the program.
Report check(Program program, std::string_view text);

// The findings as "FILE:LINE: error: MESSAGE" lines, a finding's consequences as one "FILE:LINE: note:"
// line after it, and the summary line "fieldcheck: 2 errors, 1 warning".
std::string format_report(const Report& report, std::string_view file_name);

}  // namespace fieldcheck
