// Each kind of finding on a small input that has the fault on a known line, and the clean inputs of the
// project.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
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

// Every finding, those that follow from others too.
std::vector<fieldcheck::Finding> all_findings(const fieldcheck::Report& r) {
  std::vector<fieldcheck::Finding> all;
  for (const fieldcheck::Finding& f : r.findings) {
    all.push_back(f);
    for (const fieldcheck::Finding& c : f.consequences) all.push_back(c);
  }
  return all;
}

TEST(FieldcheckFindings, EachKindOnItsLine) {
  for (const Fixture& f : fixtures()) {
    const fieldcheck::Report r = fieldcheck::check(f.program, f.input);
    bool found = false;
    for (const fieldcheck::Finding& finding : all_findings(r)) {
      bool all = finding.line == f.line && finding.severity == f.severity;
      for (const std::string& word : f.words) all = all && finding.message.find(word) != std::string::npos;
      found = found || all;
    }
    EXPECT_TRUE(found) << f.what << ": no finding of its severity on line " << f.line
                       << " saying all of its key words; the report:\n"
                       << shown(r);
  }
}

// An input with a line changed (or added, or given twice), by line number from 1.
std::string edited(const std::string& text, int line, const std::string& replacement, bool keep = false) {
  std::istringstream in(text);
  std::string out, l;
  for (int n = 1; std::getline(in, l); ++n) {
    if (n == line) out += replacement + "\n";
    if (n != line || keep) out += l + "\n";
  }
  return out;
}

std::string without(const std::string& text, int line) {
  std::istringstream in(text);
  std::string out, l;
  for (int n = 1; std::getline(in, l); ++n) out += n == line ? "" : l + "\n";
  return out;
}

std::string first_lines(const std::string& text, int count) {
  std::istringstream in(text);
  std::string out, l;
  for (int n = 1; n <= count && std::getline(in, l); ++n) out += l + "\n";
  return out;
}

// The finding that explains others comes first, and what follows from it is under it.  The charged tube
// has 45 nodes on lines 1 to 45, its closing line 46, elements on lines 47 to 110 (line 60 is "8 9 17 1.0",
// element 14) and the element list's closing line 111; the triangle has 45 nodes and its closing line 46.
TEST(FieldcheckFindings, TheCauseFirst) {
  using fieldcheck::Kind;
  const std::string tube = fc_test::read_file(std::string(FIELDCHECK_PROJECT_DIR) + "/examples/lintri/chargedtube.in");
  const std::string triangle = fc_test::read_file(std::string(FIELDCHECK_PROJECT_DIR) + "/examples/hiordtri/triangle.in");
  // Four nodes on lines 1 to 5, so that two triangles 1 2 3 and 2 4 3 join them.
  const std::string four = "0 0\n1 0\n0 1\n1 1\n1 1\n";
  struct Case {
    Program program;
    const char* what;
    std::string input;
    int line;              // of the first finding
    Kind kind;             // of the first finding
    Severity severity;     // of the first finding
    std::optional<Kind> follows;  // a kind of finding among its consequences
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {Program::lintri, "an element given twice on the next line", edited(tube, 60, "8  9 17  1.0", true), 61,
       Kind::list_end, E, Kind::unused_node, {"element list ends at this line", "element 14", "line 112 repeats"}},
      {Program::lintri, "a file cut inside the element list", first_lines(tube, 90), 90, Kind::input_ended, E,
       Kind::unused_node, {"ends inside the element list"}},
      {Program::lintri, "a file cut inside the node list", "0 0\n1 0\n", 2, Kind::input_ended, E, Kind::unused_node,
       {"ends inside the node list"}},
      {Program::lintri, "a node added before the closing line", edited(tube, 46, "1.000 1.125", true), 47, Kind::list_end, E,
       Kind::long_line, {"no longer ends the node list", "node 45 (line 45)", "node 46", "\"1.000 1.125\""}},
      {Program::hiordtri, "a node added before the closing line", edited(triangle, 46, "1.0 2.0", true), 47, Kind::list_end, E,
       Kind::long_line, {"no longer ends the node list", "into the element lines from line 48"}},
      {Program::lintri, "a node list without its closing line", without(tube, 46), 46,
       Kind::list_end, E, Kind::long_line, {"node list goes on into this line", "looks like an element line"}},
      {Program::lintri, "an element added before the closing line", four + "1 2 3 1.0\n2 4 3 1.0\n1 2 3 1.0\n1 0.\n2 0.\n2 0.\n",
       8, Kind::list_end, E, Kind::unreadable, {"no longer ends the element list", "element 1 (line 6)", "\"2 4 3 1.0\""}},
      {Program::satmag, "an element list without its closing line", four + "1 2 3 1.0 0\n2 4 3 1.0 0\n1 0.\n2 0.\n2 0.\n",
       8, Kind::list_end, E, Kind::unreadable, {"element list goes on into this line", "prescribed potential"}},
      {Program::lintri, "a potential added before the closing line", four + "1 2 3 1.0\n2 4 3 1.0\n2 4 3 1.0\n1 0.\n4 0.\n1 0.\n", 11,
       Kind::list_end, E, Kind::input_ended, {"no longer ends the list of prescribed potentials", "\"4 0.\""}},
      {Program::hiordtri, "a decimal comma in a node", edited(triangle, 20, "0,75 0,4330127"), 20, Kind::decimal_comma,
       E, Kind::long_line, {"\"0\" and \"75\"", "\"0.75\""}},
      {Program::lintri, "a node given twice", "0 0\n1 0\n1 0\n0 1\n0 1\n1 2 3 1.0\n1 2 3 1.0\n1 0.\n1 0.\n", 3,
       Kind::list_end, E, std::nullopt, {"node list ends at this line", "lines 4 to 5", "line 5 repeats the line before it"}},
  };
  for (const Case& c : cases) {
    const fieldcheck::Report r = fieldcheck::check(c.program, c.input);
    ASSERT_FALSE(r.findings.empty()) << c.what;
    const fieldcheck::Finding& first = r.findings.front();
    EXPECT_EQ(first.line, c.line) << c.what << "\n" << shown(r);
    EXPECT_EQ(first.kind, c.kind) << c.what << "\n" << shown(r);
    EXPECT_EQ(first.severity, c.severity) << c.what << "\n" << shown(r);
    for (const std::string& word : c.words) EXPECT_NE(first.message.find(word), std::string::npos) << c.what << ": " << word << "\n" << shown(r);
    // Everything else that the report holds follows from it.
    EXPECT_EQ(r.findings.size(), 1u) << c.what << "\n" << shown(r);
    if (c.follows) {
      EXPECT_TRUE(std::any_of(first.consequences.begin(), first.consequences.end(),
                              [&](const fieldcheck::Finding& f) { return f.kind == *c.follows; }))
          << c.what << "\n" << shown(r);
    }
    for (const fieldcheck::Finding& f : first.consequences) EXPECT_LE(first.severity, f.severity) << c.what;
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

// The project's valid problems: no error and no warning (a note says only what the program does).
TEST(FieldcheckFindings, NoErrorNorWarningOnTheProjectsProblems) {
  for (const Sample& s : valid_inputs()) {
    const fieldcheck::Report r = fieldcheck::check(s.program, fc_test::read_file(s.path));
    EXPECT_EQ(r.errors() + r.warnings(), 0) << fieldcheck::name_of(s.program) << " " << s.path << "\n" << shown(r);
  }
}

// A quarter of a ring (radii 1 and 2) of four six-node triangles as a mesher writes them: the mid-side
// nodes of the sides on the circles on the arcs, the others at the middle of their straight sides.  The
// program takes every side straight: a note, neither error nor warning.
TEST(FieldcheckFindings, SideNodesOnACurveAreANote) {
  const double pi = std::acos(-1.0);
  // Node (a, b), a = 0 .. 2 across the ring, b = 0 .. 4 round it, numbered a first.
  auto number = [](int a, int b) { return b * 3 + a + 1; };
  auto polar = [&](int a, int b) { return std::array<double, 2>{(1 + a / 2.0) * std::cos(b * pi / 8), (1 + a / 2.0) * std::sin(b * pi / 8)}; };
  std::string text, line;
  for (int b = 0; b <= 4; ++b) {
    for (int a = 0; a <= 2; ++a) {
      std::array<double, 2> p = polar(a, b);
      if (a == 1 && b % 2 == 1) {  // the middle of a cell's diagonal, from (0, b - 1) to (2, b + 1)
        const auto from = polar(0, b - 1), to = polar(2, b + 1);
        p = {(from[0] + to[0]) / 2, (from[1] + to[1]) / 2};
      }
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.7g %.7g\n", p[0], p[1]);
      text += line = buf;
    }
  }
  text += line;
  for (int b = 0; b < 4; b += 2) {
    // (0, b) (2, b) (2, b + 2) and (0, b) (2, b + 2) (0, b + 2), counterclockwise.
    for (const auto& t : {std::array<int, 12>{0, b, 1, b, 1, b + 1, 2, b, 2, b + 1, 2, b + 2},
                          std::array<int, 12>{0, b, 1, b + 1, 0, b + 1, 2, b + 2, 1, b + 2, 0, b + 2}}) {
      line = "6 0.0";
      for (int k = 0; k < 12; k += 2) {
        line += ' ';
        line += std::to_string(number(t[static_cast<std::size_t>(k)], t[static_cast<std::size_t>(k + 1)]));
      }
      text += line += "\n";
    }
  }
  text += line;
  for (int b = 0; b <= 4; ++b) {
    text += std::to_string(number(0, b));
    text += " 1.0\n";
    text += std::to_string(number(2, b));
    text += " 0.0\n";
  }
  text += std::to_string(number(2, 4));
  text += " 0.0\n";
  for (const Program p : {Program::hiorder, Program::hiordtri}) {
    const fieldcheck::Report r = fieldcheck::check(p, text);
    EXPECT_EQ(r.errors() + r.warnings(), 0) << shown(r) << text;
    ASSERT_EQ(r.findings.size(), 1u) << shown(r);
    EXPECT_EQ(r.findings[0].kind, fieldcheck::Kind::curved_sides);
    EXPECT_EQ(r.findings[0].severity, Severity::note);
    EXPECT_EQ(r.findings[0].line, 17);  // the first element
    EXPECT_NE(r.findings[0].message.find("elements 1 2 3 4 (4 triangles)"), std::string::npos) << shown(r);
  }
}

TEST(FieldcheckReport, CompilerStyleLinesAndSummary) {
  const fieldcheck::Report r = fieldcheck::check(Program::lintri, "0 0\n1 0\n0,5 1\n0,5 1\n1 2 3 1\n1 2 3 1\n");
  const std::string comma = "error: \"0,5\" has a comma between two digits: lintri reads the two values \"0\" and "
                            "\"5\" where \"0.5\" is probably meant; write a decimal point, or a blank after the comma "
                            "if two values are meant\n";
  const std::string extra = "note: 1 finding follows from this: a line with more values than its read takes (line ";
  EXPECT_EQ(fieldcheck::format_report(r, "mesh.in"),
            "mesh.in:3: " + comma + "mesh.in:3: " + extra + "3); check again once it is mended\n"
            "mesh.in:4: " + comma + "mesh.in:4: " + extra + "4); check again once it is mended\n"
            "mesh.in:6: error: the input ends inside the list of prescribed potentials: lintri reports MESHIN error "
            "3 and runs on what it has read; end the list with a line that repeats the last node number\n"
            "mesh.in:6: note: 1 finding follows from this: a part of the mesh without a prescribed potential (line "
            "5); check again once it is mended\n"
            "fieldcheck: 3 errors, 0 warnings; 3 more follow from lines 3, 4 and 6\n");
  const std::string one = fieldcheck::format_report(fieldcheck::check(Program::stripq, "0.5\n1 1.0\n"), "<stdin>");
  EXPECT_TRUE(one.starts_with("<stdin>:2: warning: ")) << one;
  EXPECT_TRUE(one.ends_with("\nfieldcheck: 0 errors, 1 warning\n")) << one;
  const std::string notes = fieldcheck::format_report(
      fieldcheck::check(Program::hiorder, "0 0\n1 -0.1\n0 1\n2 0\n1 1\n0 2\n0 2\n6 1.0 1 2 3 4 5 6\n6 1.0 1 2 3 4 5 6\n1 0.\n"),
      "in");
  EXPECT_TRUE(notes.starts_with("in:8: note: ")) << notes;
  EXPECT_TRUE(notes.ends_with("\nfieldcheck: 0 errors, 0 warnings, 1 note\n")) << notes;
}

}  // namespace
