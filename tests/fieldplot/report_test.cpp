// The report reader on report texts written out from the programs' format texts, record by record.
#include "report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report_text.h"
#include "sample_reports.h"

namespace {

using fieldplot::Element;
using fieldplot::ErrorReport;
using fieldplot::Fixed;
using fieldplot::NewtonStep;
using fieldplot::Number;
using fieldplot::OutputMode;
using fieldplot::Program;
using fieldplot::Report;
using fieldplot::ReportError;
using fieldplot::read_report;
using fieldplot_test::error_report;
using fieldplot_test::file_mode;
using fieldplot_test::joined;
using fieldplot_test::Records;
using fieldplot_test::terminal_mode;
using namespace fieldplot_test;

// What the reader is expected to return for a field filled with asterisks. Comparing against it
// passes only for a missing value, so a field wrongly read as 0.0 fails the test.
const Number stars = std::nullopt;

// Holds a reading to the three-node lintri sample whatever layout it came in. The output mode,
// doubt and line data are left to the caller because they differ between tests. Numbers are
// compared exactly, so 0.66667 must come back as the double nearest to that decimal. The error
// list must be empty, so a test that adds error reports has to clear it first.
void expect_lintri_sample(const Report& r) {
  EXPECT_EQ(r.program, Program::lintri);
  EXPECT_EQ(r.field.x, (std::vector<Number>{0.0, 1.0, 0.0}));
  EXPECT_EQ(r.field.y, (std::vector<Number>{0.0, 0.0, 1.0}));
  EXPECT_EQ(r.field.elements, (std::vector<Element>{{{1, 2, 3}, 1.0, std::nullopt}}));
  EXPECT_EQ(r.field.fixed, (std::vector<Fixed>{{2, 0.0}, {3, 1.0}}));
  EXPECT_EQ(r.field.potential, (std::vector<Number>{0.66667, 0.0, 1.0}));
  EXPECT_TRUE(r.field.newton.empty());
  EXPECT_TRUE(r.errors.empty());
}

// The two layouts may differ in the mode they are recognised as, but not in the values read.
TEST(FieldplotReportLintri, FileAndTerminalModeReadAlike) {
  const Report file = *read_report(file_mode(lintri_report));
  EXPECT_EQ(file.mode, OutputMode::file);
  expect_lintri_sample(file);
  const Report terminal = *read_report(terminal_mode(lintri_report));
  EXPECT_EQ(terminal.mode, OutputMode::terminal);
  expect_lintri_sample(terminal);
}

TEST(FieldplotReportLintri, LineEndsBlanksAndTheEndMessage) {
  // A report passed through a tool that dropped the CRs, and one saved together with standard error,
  // whose end message is CR LF, "STOP ", CR LF.
  std::string lf = file_mode(lintri_report);
  // The search starts again after each erase and ends when no CR is left, so the text has bare LF
  // line ends throughout.
  for (std::size_t p = lf.find('\r'); p != std::string::npos; p = lf.find('\r')) lf.erase(p, 1);
  expect_lintri_sample(*read_report(lf));
  expect_lintri_sample(*read_report(file_mode(lintri_report) + "\r\nSTOP \r\n"));
  // An editor that trims trailing blanks empties the blank records, the first one included.
  std::string trimmed = file_mode(lintri_report);
  // Each pass takes one blank from in front of a CR LF, so a line ending in several blanks is
  // shortened until none is left. A record of one blank becomes an empty line, and the text must
  // still be recognised as file mode without it.
  for (std::size_t p = trimmed.find(" \r\n"); p != std::string::npos; p = trimmed.find(" \r\n")) trimmed.erase(p, 1);
  const Report r = *read_report(trimmed);
  EXPECT_EQ(r.mode, OutputMode::file);
  expect_lintri_sample(r);
}

TEST(FieldplotReportLintri, ErrorReportsAnywhereAreCollected) {
  // Input that ends after the last prescribed potential: MESHIN 3 between the echo and the solution.
  const Records meshin = error_report(" Error  in  routine MESHIN, error number     3");
  // The number is printed as asterisks, so the routine name must still be kept while the number is
  // missing.
  const Records chlsky = error_report(" Error  in  routine CHLSKY, error number *****");
  // Reports stand before the node list and, two in a row, between the echo and the solution. The
  // sections around them must read as if they were not there.
  const Records records = joined({meshin, lintri_nodes, lintri_elements, lintri_fixed, meshin, chlsky, lintri_solution});
  const Report r = *read_report(file_mode(records));
  // The report is rebuilt with an empty error list because the shared check demands one. The
  // initialisers follow the member order of Report, so a member added or moved there must be
  // matched here.
  expect_lintri_sample(Report{r.program, r.mode, r.field, r.samples, r.strip, {}, r.lines, r.doubt});
  // Line numbers count from 1 and an error report is two records, a blank one and the message. The
  // message is therefore 2 lines past everything before it, and the CHLSKY message follows 2 lines
  // after that.
  const int second = static_cast<int>(meshin.size() + lintri_nodes.size() + lintri_elements.size() +
                                      lintri_fixed.size()) + 2;
  EXPECT_EQ(r.errors, (std::vector<ErrorReport>{{2, "MESHIN", 3}, {second, "MESHIN", 3},
                                                {second + 2, "CHLSKY", std::nullopt}}));
}

TEST(FieldplotReportLintri, TheProgramsDoubtSavedWithTheReportIsKept) {
  // Standard error sent to the report's file: the line of a solution not to be trusted stands before the
  // end message, with CR LF before it in terminal mode, where it ends the open line.
  const std::string why = "the pivot of node 3 lost all its significant digits; check the boundary conditions";
  // This line ends in a bare LF while the report around it uses CR LF, so the reader has to accept
  // both in one text.
  const std::string said = "lintri: the solution is not to be trusted: " + why + "\n";
  const Report file = *read_report(file_mode(lintri_report) + said + "\r\nSTOP \r\n");
  expect_lintri_sample(file);
  // Only the reason is kept, without the leading program name and phrase and without the line end.
  EXPECT_EQ(file.doubt, why);
  const Report terminal = *read_report(terminal_mode(lintri_report) + "\r\n" + said + "\r\nSTOP \r\n");
  expect_lintri_sample(terminal);
  EXPECT_EQ(terminal.doubt, why);
  EXPECT_EQ(read_report(file_mode(lintri_report) + "\r\nSTOP \r\n")->doubt, "");
  // Another line of standard error is not a doubt, and breaks the report as before.
  EXPECT_TRUE(read_report(file_mode(lintri_report) + "lintri: the solution is fine\n").refusal());
}

TEST(FieldplotReportLintri, ValuesPrintedAsAsterisksAreMissing) {
  const Report r = *read_report(file_mode(lintri_asterisk_report));
  // Only the starred coordinate is lost. The node keeps its place in the list, so later nodes do
  // not move up and element node numbers still fit.
  EXPECT_EQ(r.field.x, (std::vector<Number>{0.0, stars, 0.0}));
  EXPECT_EQ(r.field.elements[0].source, stars);
  EXPECT_EQ(r.field.potential, (std::vector<Number>{stars, 0.0, 1.0}));
}

TEST(FieldplotReportLintri, SourceInEveryFormOfG10_5) {
  struct Case {
    const char* field;
    Number source;
    const char* checks;
  };
  // Each field is ten characters wide, trailing blanks included. In the third, .50000E-01 is 0.5
  // times 0.1, so 0.05. In the last, a value such as -1.0000 needs seven characters where the F
  // part has six, which gives six asterisks and then the four blanks.
  const Case cases[] = {
      {"1.0000    ", 1.0, "F6.4 and four blanks for 1 <= N < 10"},
      {"12.500    ", 12.5, "fewer decimals for a larger integer part"},
      {".50000E-01", 0.05, "exponent form below 0.1"},
      {".00000E+00", 0.0, "zero in exponent form"},
      {"******    ", stars, "a negative value overflows the F6.4 part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    // One element line under the usual heading replaces the sample's element list. Nodes, fixed
    // potentials and solution stay the same, so only the source field can change the outcome.
    const Records elements = joined({lintri_element_heading, {std::string("   1     2     3  ") + c.field}});
    const Report r = *read_report(file_mode(joined({lintri_nodes, elements, lintri_fixed, lintri_solution})));
    EXPECT_EQ(r.field.elements[0].source, c.source);
  }
}

TEST(FieldplotReportHiorder, MixedTriangleAndQuadrilateral) {
  for (const std::string& text : {file_mode(hiorder_report), terminal_mode(hiorder_report)}) {
    const Report r = *read_report(text);
    EXPECT_EQ(r.program, Program::hiorder);
    // Stops the test before the fixed indices below could run past a shorter node list.
    ASSERT_EQ(r.field.x.size(), 13u);
    EXPECT_EQ(r.field.x[9], 2.0);
    EXPECT_EQ(r.field.y[9], 1.0);
    // The node count of the line tells the shapes apart: six for the triangle, eight for the
    // quadrilateral. Both lists contain node 4, and neither has a material.
    EXPECT_EQ(r.field.elements, (std::vector<Element>{{{1, 2, 3, 4, 5, 6}, 0.0, std::nullopt},
                                                      {{7, 8, 9, 10, 4, 11, 12, 13}, 1.5, std::nullopt}}));
    EXPECT_EQ(r.field.fixed, (std::vector<Fixed>{{1, 0.0}, {12, 4.0}}));
    // The sample's potential equals x at every node, so a value assigned to the wrong node shows
    // up wherever the x values differ. The message adds 1 because nodes are numbered from 1.
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(r.field.potential[i], r.field.x[i]) << "node " << i + 1;
  }
}

TEST(FieldplotReportSatmag, EchoNewtonTableAndSolution) {
  const Records chlsky = error_report(" Error  in  routine CHLSKY, error number    12");
  // The error report is spliced in after the fifth record of the Newton section, so the reader has
  // to collect it and then carry on with the same section.
  const Records newton = joined({{satmag_newton.begin(), satmag_newton.begin() + 5}, chlsky,
                                 {satmag_newton.begin() + 5, satmag_newton.end()}});
  for (const std::string& text : {file_mode(joined({satmag_nodes, satmag_elements, satmag_fixed, newton, satmag_solution})),
                                  terminal_mode(joined({satmag_nodes, satmag_elements, satmag_fixed, newton, satmag_solution}))}) {
    const Report r = *read_report(text);
    EXPECT_EQ(r.program, Program::satmag);
    EXPECT_EQ(r.field.elements, (std::vector<Element>{{{1, 2, 3}, 0.01, 1}, {{1, 3, 4}, -0.01, 0}}));
    EXPECT_EQ(r.field.fixed, (std::vector<Fixed>{{2, 0.0}, {4, 0.0}}));
    // The second step has an asterisk field among good ones. Its remaining values must stay in
    // their own members.
    EXPECT_EQ(r.field.newton, (std::vector<NewtonStep>{{1, 0.0, 0.5, 6.67e-4, 6.67e-4, 1.0},
                                                      {2, stars, 0.944, 1.11e-4, 4.44e-4, 0.25}}));
    EXPECT_EQ(r.field.potential, (std::vector<Number>{0.00044, 0.0, -0.00012, 0.0}));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].routine, "CHLSKY");
    EXPECT_EQ(r.errors[0].number, 12);
  }
}

TEST(FieldplotReportLin1d, ComparisonTable) {
  Records records = lin1d_records();
  // A sample beyond the last element: VAPX reports it and the line keeps the previous value.
  records.insert(records.begin() + 50, {" ", " Error  in  routine   VAPX, error number     1"});
  // The two inserted records shift the table, so index 60 now holds sample 59, which is stored at
  // index 58 of the samples. The asterisks touch the number before them, so splitting the line at
  // blanks would not separate the two fields.
  records[60] = "  59    0.580000    0.842500    0.760147************";
  const Report r = *read_report(file_mode(records));
  EXPECT_EQ(r.program, Program::lin1d);
  ASSERT_EQ(r.samples.size(), 101u);
  EXPECT_EQ(r.samples[0].x, 0.0);
  EXPECT_EQ(r.samples[0].fe, 0.625);
  EXPECT_EQ(r.samples[0].exact, 0.648054);
  EXPECT_EQ(r.samples[0].error, -3.55746);
  EXPECT_EQ(r.samples[58].i, 59);
  EXPECT_EQ(r.samples[58].error, stars);
  EXPECT_EQ(r.samples[100].x, 1.0);
  for (const fieldplot::Sample& s : r.samples) {
    // The exact column is printed with six decimals, so rounding may move it by up to half a unit
    // in the last one, 5e-7.
    EXPECT_NEAR(*s.exact, std::cosh(*s.x) / std::cosh(1.0), 5e-7) << "line " << s.i;
  }
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].routine, "VAPX");
  EXPECT_EQ(r.errors[0].line, 52);
}

TEST(FieldplotReportStripq, StaircaseAndTotal) {
  for (const std::string& text : {file_mode(stripq_records), terminal_mode(stripq_records)}) {
    const Report r = *read_report(text);
    EXPECT_EQ(r.program, Program::stripq);
    // Each segment is printed as two lines, one for either end, with the same density. Four lines
    // therefore give two segments, the second starting where the first stops.
    EXPECT_EQ(r.strip.segments,
              (std::vector<fieldplot::StripSegment>{{0.0, 0.5, 2.65544}, {0.5, 1.0, 4.00049}}));
    EXPECT_EQ(r.strip.total, 3.32796);
    // The total is also kept as printed, since the number 3.32796 no longer shows the final zero.
    EXPECT_EQ(r.strip.total_text, "3.327960");
  }
}

// Reports that cannot be read: the line where reading stops and what the message says.
struct Unreadable {
  std::string text;
  // Counted from 1, with 0 for a text that has no lines. When a report ends too early, this is the
  // last line present.
  int line;
  // A fragment that must occur somewhere in the message, not the whole wording.
  std::string says;
  const char* checks;
};

Records with(Records r, std::size_t at, const std::string& line) {
  r[at] = line;
  return r;
}
// Later records move up by one, which makes the text one line shorter.
Records without(Records r, std::size_t at) {
  r.erase(r.begin() + static_cast<std::ptrdiff_t>(at));
  return r;
}

TEST(FieldplotReportUnreadable, SaysWhatAndWhere) {
  const std::size_t n = lintri_nodes.size();
  // Index of the first record of the solution section. Its node lines are at offsets 5 to 7, so
  // dropping offset 7 leaves two of three nodes and a text of solution + 7 lines.
  const std::size_t solution = n + lintri_elements.size() + lintri_fixed.size();
  const Records echo = joined({lintri_nodes, lintri_elements, lintri_fixed});
  const Records refused = joined({lintri_nodes, lintri_elements, lintri_fixed,
                                  error_report(" Error  in  routine MESHIN, error number   103")});
  Records lin1d_short = lin1d_records();
  lin1d_short.pop_back();
  // Each case breaks one thing, and the line shows where the reader notices it, which need not be
  // where the text was changed. With hiorder's node columns put at index 3, that heading is
  // accepted and the complaint comes only at line n + 3, where another element title is then
  // expected. An empty element list is reported at its column heading, line n + 4.
  const Unreadable cases[] = {
      {"", 0, "empty", "no text at all"},
      {"Input node list\r\n", 1, "carriage-control blank", "file mode without the blank in column 1"},
      {file_mode({" ", " Hello"}), 2, "not a report of", "a text from no program of the suite"},
      {file_mode({" "}), 1, "no heading and no table line", "blank records only"},
      {file_mode(echo), static_cast<int>(echo.size()), "ends before the heading 'Final solution'",
       "a run that stopped before its solution"},
      {file_mode(refused), static_cast<int>(refused.size()), "(the run reported MESHIN 103)",
       "the reports of a refused run are quoted"},
      {file_mode(with(lintri_report, n + 5, "   1     2     4  1.0000    ")), static_cast<int>(n + 6),
       "names node 4, outside the node list 1..3", "an element on a node that is not in the list"},
      {file_mode(with(lintri_report, 6, "   3     1.00000     0.00000")), 7, "should be numbered 2",
       "node lines out of order"},
      {file_mode(with(lintri_report, 6, "   2     1.0000x     0.00000")), 7, "expected a node line",
       "a node line that is no number"},
      {file_mode(without(lintri_report, solution + 7)), static_cast<int>(solution + 7),
       "ends after 2 of the 3 nodes", "a final solution that lacks a node"},
      {file_mode(with(lintri_report, solution + 6, "   2     1.00000   0.50000      0.00000")),
       static_cast<int>(solution + 7), "other coordinates", "a final solution at other coordinates"},
      {file_mode(with(lintri_report, n + 3, "  No   Nodes  Source  Element node numbers")), static_cast<int>(n + 4),
       "expected the element list column heading '  i     j     k      Source' or "
       "'  i     j     k      Source   Material'",
       "the element columns of hiorder after the node list of lintri"},
      {file_mode(with(lintri_report, 3, "  Node      x           y")), static_cast<int>(n + 3),
       "expected the element list heading '        Input element list'",
       "the node columns of hiorder make the element title of lintri the wrong one"},
      {file_mode(joined({lintri_nodes, lintri_element_heading, lintri_fixed, lintri_solution})),
       static_cast<int>(n + 4), "element list is empty", "nothing to draw"},
      {file_mode(joined({error_report(" Error  in  routine MESHIN, error numbr     3"), lintri_report})), 2,
       "an error report reads", "a broken error report line"},
      {file_mode(lin1d_short), 100, "ends after 100 of its 101 lines", "a comparison table cut short"},
      {file_mode(without(stripq_records, 4)), 4, "ends before the total charge line", "stripq without its total"},
      {file_mode(with(stripq_records, 1, "   2    0.500000    2.655441")), 2, "same density",
       "the two lines of a segment disagree"},
      {file_mode(with(stripq_records, 4, "   3    3.327960")), 5, "segment count 2", "a total for another count"},
      {file_mode({"   0    0.000000"}), 1, "no segments", "stripq with no segment at all"},
  };
  for (const Unreadable& c : cases) {
    SCOPED_TRACE(c.checks);
    const fieldplot::Refusable<Report> read = read_report(c.text);
    // A text read without complaint has no error to look at, so this ends the whole test and the
    // cases after it do not run.
    ASSERT_TRUE(read.refusal()) << "read without complaint";
    const ReportError& e = *read.refusal();
    EXPECT_EQ(e.line(), c.line);
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
  }
}

}  // namespace
