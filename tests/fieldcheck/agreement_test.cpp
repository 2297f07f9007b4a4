// fieldcheck and the programs read every input alike: the program runs on each input of the tests and of
// the fuzz corpora, and what its echo and its reports show of the lists it read must be what fieldcheck
// says it reads: as many entries in each list, the same reports from the input routine, and the same
// line where the run stops reading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "fieldcheck.h"
#include "files.h"
#include "hiorder.h"
#include "hiordtri.h"
#include "inputs.h"
#include "lin1d.h"
#include "lintri.h"
#include "program_run.h"
#include "satmag.h"
#include "stripq.h"

namespace {

namespace fs = std::filesystem;
using fieldcheck::Program;
using namespace fieldcheck_test;

fc::MainRoutine routine_of(Program p) {
  switch (p) {
    case Program::lintri: return lintri::main_routine;
    case Program::hiorder: return hiorder::main_routine;
    case Program::hiordtri: return hiordtri::main_routine;
    case Program::satmag: return satmag::main_routine;
    case Program::lin1d: return lin1d::main_routine;
    case Program::stripq: return stripq::main_routine;
  }
  return nullptr;
}

// The routine whose error reports belong to the reading of the input.
std::string input_routine(Program p) {
  switch (p) {
    case Program::lin1d: return "PRBLEM";
    case Program::stripq: return "INPROB";
    default: return "MESHIN";
  }
}

std::vector<std::string> tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  return t;
}

bool is_integer(const std::string& w) {
  const std::size_t digits = w.find_first_not_of('-') == 0 ? 0 : 1;
  return w.size() > digits && w.find_first_not_of("0123456789", digits) == std::string::npos;
}

// What a run shows of the lists it read.
struct Seen {
  fieldcheck::Outline outline;
  std::vector<std::string> reports;  // of the input routine, as printed: "MESHIN 3", "INPROB *****"
  int density_lines = 0;             // stripq's table lines of a segment end
};

Seen seen_in(Program p, const fc_test::Result& run) {
  Seen seen;
  enum { before, nodes, elements, fixed, after } section = before;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    const std::vector<std::string> t = tokens(line);
    if (line.find("Input node list") != std::string::npos) section = nodes;
    if (line.find("Input element list") != std::string::npos) section = elements;
    if (line.find("Input fixed potentials") != std::string::npos) section = fixed;
    if (line.find("Newton iteration") != std::string::npos || line.find("Final solution") != std::string::npos) {
      section = after;
    }
    if (t.size() == 7 && t[0] == "Error") {
      // " Error  in  routine MESHIN, error number     3": MESHIN's refusals of input (101 and above) are
      // compared through the line where the run stops.
      const std::string routine = t[3].substr(0, t[3].size() - 1);
      const bool refusal = routine == "MESHIN" && is_integer(t[6]) && std::stoi(t[6]) > 100;
      if (routine != input_routine(p)) {
        section = after;
      } else if (!refusal) {
        seen.reports.push_back(routine + " " + t[6]);
      }
      continue;
    }
    if (t.empty() || !is_integer(t[0])) continue;
    if (section == nodes) ++seen.outline.nodes;
    if (section == elements) ++seen.outline.elements;
    if (section == fixed) ++seen.outline.prescribed;
    if (p == Program::stripq && t.size() == 3) ++seen.density_lines;
  }
  // "stripq: input line 3: ...", "stripq: input ended after line 3 where ...", "... input ended at once ...".
  for (const std::string marker : {"input line ", "input ended after line "}) {
    const std::size_t at = run.err.find(marker);
    if (at != std::string::npos && run.status == 1) seen.outline.stop_line = std::stoi(run.err.substr(at + marker.size()));
  }
  if (run.err.find("input ended at once") != std::string::npos) seen.outline.stop_line = 1;
  return seen;
}

// The report number as I5 prints it.
std::string printed(const std::string& report) {
  const std::size_t blank = report.find(' ');
  const std::string number = report.substr(blank + 1);
  return report.substr(0, blank + 1) + (number.size() > 5 ? "*****" : number);
}

// The current directory for a run of hiorder or hiordtri, which read their data files from there.
class InDataDirectory {
 public:
  InDataDirectory() : old_(fs::current_path()) { fs::current_path(fs::path(FIELDCHECK_PROJECT_DIR) / "data"); }
  ~InDataDirectory() { fs::current_path(old_); }
  InDataDirectory(const InDataDirectory&) = delete;
  InDataDirectory& operator=(const InDataDirectory&) = delete;

 private:
  fs::path old_;
};

void expect_agreement(Program p, const std::string& input, const std::string& name) {
  const fieldcheck::Outline checked = fieldcheck::check(p, input).outline;
  fc_test::Result run;
  {
    InDataDirectory here;
    run = fc_test::run(fieldcheck::name_of(p), routine_of(p), input);
  }
  const Seen seen = seen_in(p, run);
  const std::string where = std::string(fieldcheck::name_of(p)) + " on " + name;
  std::vector<std::string> reports;
  for (const std::string& r : checked.input_reports) reports.push_back(printed(r));
  EXPECT_EQ(seen.reports, reports) << where;
  EXPECT_EQ(seen.outline.stop_line, checked.stop_line) << where << "\n" << run.err;
  switch (p) {
    case Program::lin1d:
      break;
    case Program::stripq:
      // Each segment's density at both its ends: two lines a segment, when the run gets that far.
      if (run.status == 0) {
        EXPECT_EQ(seen.density_lines, 2 * (checked.nodes - 1)) << where;
      }
      break;
    default:
      EXPECT_EQ(seen.outline.nodes, checked.nodes) << where;
      EXPECT_EQ(seen.outline.elements, checked.elements) << where;
      EXPECT_EQ(seen.outline.prescribed, checked.prescribed) << where;
      break;
  }
}

TEST(FieldcheckAgreement, OnTheInputsOfTheTestsAndTheFuzzCorpora) {
  for (const Sample& s : project_inputs({"examples", "bench/inputs", "tests/golden/errors", "fuzz/corpus"})) {
    expect_agreement(s.program, fc_test::read_file(s.path), s.path.string());
  }
}

TEST(FieldcheckAgreement, OnTheFixtures) {
  for (const Fixture& f : fixtures()) expect_agreement(f.program, f.input, f.what);
  for (const auto& [program, input] : clean_bases()) expect_agreement(program, input, "the clean base");
}

}  // namespace
