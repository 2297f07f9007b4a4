// The report reader: turns the standard output of one run of a suite program back into numbers.
//
// A report is read in either output mode.  In file mode every line carries the carriage-control blank in
// column 1 and ends with CR LF; in terminal mode the carriage control has been obeyed, so the lines start
// without it and the text begins with a line end.  Both read to the same records.  The program that wrote
// the report is recognised from its headings (the two-dimensional solvers) or from the layout of its
// table lines (lin1d, stripq).  Error report lines may stand anywhere; they are collected, not drawn.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fatal.h"
#include "output.h"
#include "programs.h"

namespace fieldplot {

// hiorder and hiordtri print the same headings and tables, so their reports are one kind, read as
// hiorder's.
using fc::Program;
// The mode in which the program wrote the report, as the programs' own output names it.
using fc::OutputMode;

// A printed value; empty when its field was filled with asterisks (the value did not fit).
using Number = std::optional<double>;
using Count = std::optional<int>;

struct ErrorReport {
  int line;             // input line of the report record
  std::string routine;  // "MESHIN", "CHLSKY", ...
  Count number;
  bool operator==(const ErrorReport&) const = default;
};

struct Element {
  std::vector<Count> nodes;  // node numbers in the element's own order; 1-based
  Number source;
  Count material;  // satmag only
  bool operator==(const Element&) const = default;
};

struct Fixed {
  int node;
  Number value;
  bool operator==(const Fixed&) const = default;
};

struct NewtonStep {
  int newt;
  Number bmax, dampg, stepnorm, potnorm, convgc;
  bool operator==(const NewtonStep&) const = default;
};

// The two-dimensional solvers: the echoed mesh and the final solution (and satmag's Newton table).
struct Field {
  std::vector<Number> x, y;  // node coordinates, node n at index n-1
  std::vector<Element> elements;
  std::vector<Fixed> fixed;
  std::vector<NewtonStep> newton;
  std::vector<Number> potential;  // from the final solution table, node n at index n-1
  bool operator==(const Field&) const = default;
};

// One line of lin1d's comparison table.
struct Sample {
  int i;
  Number x, fe, exact, error;
  bool operator==(const Sample&) const = default;
};

// stripq: one segment with its charge density, and the total charge as printed.
struct StripSegment {
  Number x0, x1, density;
  bool operator==(const StripSegment&) const = default;
};
struct Strip {
  std::vector<StripSegment> segments;
  Number total;
  std::string total_text;
  bool operator==(const Strip&) const = default;
};

struct Report {
  Program program = Program::lintri;
  OutputMode mode = OutputMode::file;
  Field field;
  std::vector<Sample> samples;
  Strip strip;
  std::vector<ErrorReport> errors;
  int lines = 0;  // input lines read
  // Why the program said its solution is not to be trusted, on standard error sent to the report's file
  // too ("lintri: the solution is not to be trusted: why"); empty where it said nothing.
  std::string doubt;
};

// A report that cannot be read: the input line where reading stopped (0 when no line applies) and what
// was wrong there.  A value that the reader and the pictures return, never thrown: the reading stops at
// it, in a build without exceptions as in one with them.
class ReportError : public std::runtime_error {
 public:
  ReportError(int line, const std::string& what);
  int line() const { return line_; }

 private:
  int line_;
};

// What is made of a report (the report read from its text, its picture): the result, or the refusal of
// the report that kept it from being made.
template <class Result>
class Refusable {
 public:
  Refusable(Result result) : result_(std::move(result)) {}
  Refusable(ReportError refusal) : refusal_(std::move(refusal)) {}

  explicit operator bool() const { return result_.has_value(); }
  // The refusal; empty where the result was made.
  const std::optional<ReportError>& refusal() const { return refusal_; }
  // The result.  Asking for it where the report was refused is a fault of the caller, which ends the run
  // as an internal fault (built with exceptions, the refusal is thrown as it is).
  const Result& operator*() const& { return made(); }
  Result&& operator*() && { return std::move(made()); }
  const Result* operator->() const { return &made(); }

 private:
  const Result& made() const {
    if (!result_) fc::fail_internal(*refusal_);
    return *result_;
  }
  Result& made() {
    if (!result_) fc::fail_internal(*refusal_);
    return *result_;
  }
  std::optional<Result> result_;
  std::optional<ReportError> refusal_;
};

// The report in `text`, or why it cannot be read.  `name` names the report's file in advice, such as how
// to run a program on an input given instead.
Refusable<Report> read_report(std::string_view text, std::string_view name = {});

std::string_view program_name(Program p);

}  // namespace fieldplot
