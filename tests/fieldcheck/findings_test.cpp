// Each kind of finding on a small input that has the fault on a known line, and the clean inputs of the
// project.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fieldcheck.h"
#include "files.h"
#include "inputs.h"

namespace {

using fieldcheck::Program;
using fieldcheck::Severity;
using namespace fieldcheck_test;

constexpr Severity E = Severity::error;

// Renders a whole report for a failure message, under the fixed name "input", because the text
// checked comes from a string.
std::string shown(const fieldcheck::Report& r) { return fieldcheck::format_report(r, "input"); }

// A fixture passes when at least one finding matches it. Other findings on the same input do no
// harm here, so a fixture may set off more than one check.
TEST(FieldcheckFindings, EachKindOnItsLine) {
  for (const Fixture& f : fixtures()) {
    const fieldcheck::Report r = fieldcheck::check(f.program, f.input);
    bool found = false;
    for (const fieldcheck::Finding& finding : r.findings) {
      // One finding alone must have the line, the severity and all the words. The flag starts anew
      // for each finding, so words spread over two messages do not count as a match.
      bool all = finding.line == f.line && finding.severity == f.severity;
      for (const std::string& word : f.words) all = all && finding.message.find(word) != std::string::npos;
      found = found || all;
    }
    EXPECT_TRUE(found) << f.what << ": no " << (f.severity == E ? "error" : "warning") << " on line " << f.line
                       << " saying all of its key words; the report:\n"
                       << shown(r);
  }
}

// The fixtures' fault-free start: a problem that every check passes.
TEST(FieldcheckFindings, TheFixturesBaseIsClean) {
  // A finding here would mean that the text the fixtures build on has a fault of its own, and a
  // fixture could then match for the wrong reason.
  for (const auto& [program, input] : clean_bases()) {
    const fieldcheck::Report r = fieldcheck::check(program, input);
    EXPECT_TRUE(r.findings.empty()) << fieldcheck::name_of(program) << "\n" << shown(r);
  }
}

// The examples and the bench problems are valid problems: no error (warnings would be noise there too).
TEST(FieldcheckFindings, NoFindingOnTheProjectsProblems) {
  for (const Sample& s : project_inputs({"examples", "bench/inputs"})) {
    const fieldcheck::Report r = fieldcheck::check(s.program, fc_test::read_file(s.path));
    EXPECT_TRUE(r.findings.empty()) << s.path << "\n" << shown(r);
  }
}

TEST(FieldcheckReport, CompilerStyleLinesAndSummary) {
  const fieldcheck::Report r = fieldcheck::check(Program::lintri, "0 0\n1 0\n0,5 1\n0,5 1\n1 2 3 1\n1 2 3 1\n");
  EXPECT_EQ(fieldcheck::format_report(r, "mesh.in"),
            "mesh.in:3: warning: this line holds more values than the 2 of a node line: the rest of the line is "
            "ignored\n"
            "mesh.in:3: warning: \"0,5\" has a comma between two digits, which separates two values: write a "
            "decimal point, or a blank after the comma if two values are meant\n"
            "mesh.in:4: warning: this line holds more values than the 2 of a node line: the rest of the line is "
            "ignored\n"
            "mesh.in:4: warning: \"0,5\" has a comma between two digits, which separates two values: write a "
            "decimal point, or a blank after the comma if two values are meant\n"
            "mesh.in:5: error: the part of the mesh that begins with element 1 (nodes 1 2 3) has no prescribed "
            "potential: the matrix is singular there and the result is meaningless; prescribe the potential of at "
            "least one of its nodes\n"
            "mesh.in:6: error: the input ends inside the list of prescribed potentials: lintri reports MESHIN error "
            "3 and runs on what it has read; end the list with a line that repeats the last node number\n"
            "fieldcheck: 2 errors, 4 warnings\n");
  // The summary must say "1 warning" but "0 errors", so this input is one with a single finding.
  const std::string one = fieldcheck::format_report(fieldcheck::check(Program::stripq, "0.5\n1 1.0\n"), "<stdin>");
  EXPECT_TRUE(one.starts_with("<stdin>:2: warning: ")) << one;
  EXPECT_TRUE(one.ends_with("\nfieldcheck: 0 errors, 1 warning\n")) << one;
}

}  // namespace
