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

namespace fieldcheck {

enum class Program { lintri, hiorder, hiordtri, satmag, lin1d, stripq };

std::optional<Program> program_named(std::string_view name);
std::string_view name_of(Program program);

enum class Severity { error, warning };

struct Finding {
  int line;  // 1 for the first line
  Severity severity;
  std::string message;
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
  std::vector<Finding> findings;  // in line order
  Outline outline;

  int errors() const;
  int warnings() const;
};

// Checks the whole text of an input for the program.
Report check(Program program, std::string_view text);

// The findings as "FILE:LINE: error: MESSAGE" lines and the summary line "fieldcheck: 2 errors, 1 warning".
std::string format_report(const Report& report, std::string_view file_name);

}  // namespace fieldcheck
