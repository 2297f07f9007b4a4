#include "lintri.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capacity_note.h"
#include "chol.h"
#include "errmsg.h"
#include "program_run.h"
#include "records.h"
#include "rig.h"

namespace {

using fc::Real;
using namespace fc::literals;

// ---------------------------------------------------------------------------------------------------------
// Runs and their output

using fc_test::Result;

Result run_lintri(std::string_view input) { return fc_test::run("lintri", lintri::main_routine, input); }

// The records kept after MESHIN alone, or after the program order up to the solve (no SOLOUT).
struct RecordsResult {
  int status;
  std::string out;
  std::string err;
  lintri::Mesh mesh;
};

// The lambdas handed to run_routines capture nothing, so this variable is their way to pass the
// mesh out. It is shared by the runs, which therefore must not overlap.
lintri::Mesh records_seen;

// The reset comes first so that a routine which ends before its last statement yields a default
// mesh and not the records of the previous run. A test should therefore look at the status before
// it trusts the mesh.
RecordsResult run_routines(fc::MainRoutine routine, std::string_view input) {
  records_seen = lintri::Mesh{};
  fc::MemorySource in(input);
  fc::StringSink out, err;
  int status = fc::run("lintri", routine, in, out, fc::OutputMode::file, err);
  return {status, out.data, err.data, records_seen};
}

RecordsResult run_meshin(std::string_view input) {
  return run_routines(
      [](fc::Console& con) {
        auto p = std::make_unique<lintri::Program>(con);
        p->MESHIN();
        records_seen = p->mesh;
      },
      input);
}

RecordsResult run_to_solution(std::string_view input) {
  return run_routines(
      [](fc::Console& con) {
        auto p = std::make_unique<lintri::Program>(con);
        p->MESHIN();
        fc::clear_leading(p->gsys.smat, p->mesh.nnodes, lintri::MXNODE);
        for (std::int32_t ie = 1; ie <= p->mesh.nelems; ++ie) {
          p->TRIMAT(ie);
          p->ADDELM(ie);
        }
        fc::CHLSOL(fc::errmsg_on(con), p->gsys.smat, p->mesh.pot, p->gsys.rhs, p->mesh.nnodes, lintri::MXNODE);
        records_seen = p->mesh;
      },
      input);
}

using fc_test::lines;
using fc_test::report;
using fc_test::stop;

// The headings as their format texts lay them out: blank, empty record (a single blank in file mode),
// title, column heading, blank (or empty record).
const std::string node_heading = lines({" ", " ", "        Input node list", "   n        x           y", " "});
const std::string element_heading = lines({" ", " ", "      Input element list", "   i     j     k      Source", " "});
const std::string fixed_heading = lines({" ", " ", "     Input fixed potentials", "      node            value", " "});
const std::string solution_heading =
    lines({" ", " ", "            Final solution", "   i        x         y       potential", " "});

// The division by the zero pivot j in the forward substitution, and by the zero area of an element.
std::string pivot_fault(int j) {
  // A zero pivot is reported by CHLSKY but does not stop the factorisation; the run ends later, at
  // the first division by such a pivot. With pivots 1 and 2 both zero, CHLSKY reports both and the
  // fault names only pivot 1.
  const std::string n = std::to_string(j);
  return "lintri: arithmetic fault in FWDSUB: division by zero (pivot " + n + " was 0.0: the matrix is singular; node " +
         n + " may belong to no element, or a part of the mesh may have no prescribed potential)\n";
}
// The caller passes the element with its vertices, such as "element 2 (nodes 2 2 3)", because the
// message names both.
std::string area_fault(const std::string& element) {
  return "lintri: arithmetic fault in TRIMAT, " + element + ": division by zero (the element has zero area)\n";
}

// Three nodes, one element with source 1.0, nodes 2 and 3 prescribed at 0.0 and 1.0.
const std::string sample_input =
    "0. 0.\n1. 0.\n0. 1.\n0. 1.\n"
    "1 2 3 1.0\n1 2 3 1.0\n"
    "2 0.\n3 1.\n3 1.\n";

// The line that closes a list by repeating the key before it is not echoed. The nine lines of the
// sample input thus give six records: three nodes, one element and two prescribed potentials.
const std::string sample_echo =
    node_heading +
    lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000", "   3     0.00000     1.00000"}) +
    element_heading + lines({"   1     2     3  1.0000    "}) + fixed_heading +
    lines({"        2            0.00000", "        3            1.00000"});

// The free node 1 has stiffness 1 (the right angle at it has cotangent 0, the two 45-degree angles
// cotangent 1, each giving 1/2), couplings -1/2 to nodes 2 (at 0) and 3 (at 1), and source 1 * area / 3
// = 1/6: u1 = 1/6 + 1/2 = 2/3.
const std::string sample_solution =
    solution_heading + lines({"   1     0.00000   0.00000      0.66667", "   2     1.00000   0.00000      0.00000",
                              "   3     0.00000   1.00000      1.00000"});

// ---------------------------------------------------------------------------------------------------------
// Whole runs

TEST(LintriRun, SmallProblemsPrintEveryRecordExactly) {
  struct Case {
    const char* what;
    std::string input;
    std::string out;
  };
  const Case cases[] = {
      {"the sample problem: one free node at 2/3", sample_input, sample_echo + sample_solution},
      // A free node P at the origin inside the rhombus E(2,0), N(0,1), W(-2,0), S(0,-1), four triangles of
      // area 1 with the right angle at P.  The angles at E and W have cotangent 2, those at N and S 1/2, so
      // row P reads 5 u_P - 1/2 (u_E + u_W) - 2 (u_N + u_S) = source * 4 / 3.  With u_E = 1, u_W = 0,
      // u_N = 0, u_S = 0.5 and source 1.5: u_P = (0.5 + 1 + 2) / 5 = 0.7.
      {"a source and prescribed values around one free node",
       "0 0\n2 0\n0 1\n-2 0\n0 -1\n0 -1\n"
       "1 2 3 1.5\n1 3 4 1.5\n1 4 5 1.5\n1 5 2 1.5\n1 5 2 1.5\n"
       "2 1.\n3 0.\n4 0.\n5 0.5\n5 0.5\n",
       node_heading +
           lines({"   1     0.00000     0.00000", "   2     2.00000     0.00000", "   3     0.00000     1.00000",
                  "   4    -2.00000     0.00000", "   5     0.00000    -1.00000"}) +
           element_heading +
           lines({"   1     2     3  1.5000    ", "   1     3     4  1.5000    ", "   1     4     5  1.5000    ",
                  "   1     5     2  1.5000    "}) +
           fixed_heading +
           lines({"        2            1.00000", "        3            0.00000", "        4            0.00000",
                  "        5            0.50000"}) +
           solution_heading +
           lines({"   1     0.00000   0.00000      0.70000", "   2     2.00000   0.00000      1.00000",
                  "   3     0.00000   1.00000      0.00000", "   4    -2.00000   0.00000      0.00000",
                  "   5     0.00000  -1.00000      0.50000"})},
  };
  // The whole text is compared, so a changed blank, a missing heading or a record out of order
  // fails here as much as a wrong number does.
  for (const Case& c : cases) {
    Result r = run_lintri(c.input);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, stop) << c.what;
  }
}

// Early ends of input, zero pivots and degenerate elements: the records written up to the point where the
// run goes on or stops.
TEST(LintriRun, EarlyEndsZeroPivotsAndDegenerateElements) {
  struct Case {
    const char* what;
    std::string input;
    // 0 when the run reaches its normal end, which includes input that ends early, and 2 when it
    // stops on an arithmetic fault. Refused input gives 1 and is tested further down.
    int status;
    std::string out;
    std::string err;
  };
  // The fourth line repeats the third node and closes the list, so the cases can append element
  // lines directly.
  const std::string three_nodes = "0. 0.\n1. 0.\n0. 1.\n0. 1.\n";
  const std::string three_node_echo =
      node_heading +
      lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000", "   3     0.00000     1.00000"});
  const std::string four_node_echo =
      node_heading + lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000",
                            "   3     0.00000     1.00000", "   4     1.00000     1.00000"});
  // An early end of input is not an error in itself: MESHIN reports 3 and the run goes on with the
  // records read so far. Whether it then succeeds depends on the system. With the potentials of
  // nodes 2 and 3 already read it prints the sample solution; with none read the matrix is
  // singular and the status is 2.
  const Case cases[] = {
      // An empty table: the headings, then the record begun by the node group's 1x before its first I3.
      {"empty input: nothing to solve, an empty table", "", 0,
       node_heading + report("MESHIN", "    3") + solution_heading + lines({" "}), stop},
      // No element, so the 2-by-2 system is zero: both pivots are 0, then y(1) = 0 / 0.
      {"input ending in the node list", "0. 0.\n1. 0.\n", 2,
       node_heading + lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000"}) +
           report("MESHIN", "    3") + report("CHLSKY", "    1") + report("CHLSKY", "    2"),
       pivot_fault(1)},
      // Without prescribed potentials the element matrix rows (1 -1/2 -1/2), (-1/2 1/2 0), (-1/2 0 1/2) give
      // the pivots 1, 1/4 (root 1/2) and 1/2 - 1/4 - 1/4 = 0, all exact.
      {"input ending right after the element terminator", three_nodes + "1 2 3 1.0\n1 2 3 1.0\n", 2,
       three_node_echo + element_heading + lines({"   1     2     3  1.0000    "}) + fixed_heading +
           report("MESHIN", "    3") + report("CHLSKY", "    3"),
       pivot_fault(3)},
      {"input ending after the last prescribed potential, without its terminator",
       three_nodes + "1 2 3 1.0\n1 2 3 1.0\n2 0.\n3 1.\n", 0, sample_echo + report("MESHIN", "    3") + sample_solution,
       stop},
      {"a line starting with Ctrl-Z ends the input", three_nodes + "1 2 3 1.0\n1 2 3 1.0\n2 0.\n3 1.\n\x1a\n3 1.\n", 0,
       sample_echo + report("MESHIN", "    3") + sample_solution, stop},
      // Node 4 belongs to no element: its row and column stay zero, so its pivot is exactly 0.
      {"a free node in no element", "0. 0.\n1. 0.\n0. 1.\n1. 1.\n1. 1.\n1 2 3 1.0\n1 2 3 1.0\n2 0.\n3 1.\n3 1.\n", 2,
       four_node_echo + element_heading + lines({"   1     2     3  1.0000    "}) + fixed_heading +
           lines({"        2            0.00000", "        3            1.00000"}) + report("CHLSKY", "    4"),
       pivot_fault(4)},
      // Only an element sets the unit diagonal of a prescribed node.
      {"a prescribed node in no element",
       "0. 0.\n1. 0.\n0. 1.\n1. 1.\n1. 1.\n1 2 3 1.0\n1 2 3 1.0\n2 0.\n3 1.\n4 2.\n4 2.\n", 2,
       four_node_echo + element_heading + lines({"   1     2     3  1.0000    "}) + fixed_heading +
           lines({"        2            0.00000", "        3            1.00000", "        4            2.00000"}) +
           report("CHLSKY", "    4"),
       pivot_fault(4)},
      {"three collinear vertices", "0. 0.\n1. 0.\n2. 0.\n2. 0.\n1 2 3 1.0\n1 2 3 1.0\n1 0.\n1 0.\n", 2,
       node_heading +
           lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000", "   3     2.00000     0.00000"}) +
           element_heading + lines({"   1     2     3  1.0000    "}) + fixed_heading +
           lines({"        1            0.00000"}),
       area_fault("element 1 (nodes 1 2 3)")},
      {"a repeated vertex in the second element", three_nodes + "1 2 3 0.\n2 2 3 0.\n2 2 3 0.\n1 0.\n1 0.\n", 2,
       three_node_echo + element_heading + lines({"   1     2     3  .00000E+00", "   2     2     3  .00000E+00"}) +
           fixed_heading + lines({"        1            0.00000"}),
       area_fault("element 2 (nodes 2 2 3)")},
  };
  for (const Case& c : cases) {
    Result r = run_lintri(c.input);
    EXPECT_EQ(r.status, c.status) << c.what;
    // Where a fault is expected, this also shows that the solution heading was not printed before
    // the run stopped.
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------------------
// MESHIN: how the lists end and what they keep

struct ElementLine {
  // The vertices in the order of the input line, which MESHIN keeps as it is: 3 2 1 stays 3 2 1
  // and is a different key from 1 2 3.
  std::int32_t i, j, k;
  float source;
};

// Each list ends at a line whose key equals the key of the line just before. The key is the
// coordinate pair for nodes, the vertex triple for elements and the node number for prescribed
// potentials. The first line is compared with start values: 1.0e35 twice for nodes, zeros for the
// other two. A first element line of 0 0 0 0. therefore closes an empty list at once.
TEST(LintriMeshin, ListsEndOnARepeatedKey) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::pair<float, float>> nodes;
    std::vector<ElementLine> elements;
    // The node numbers with the value that finally stands. A node not named here must come out
    // free and with potential 0.
    std::vector<std::pair<std::int32_t, float>> fixed;
    bool ended_early;         // the report of an early end of input is written
    std::string echoed = "";  // records that must appear together in the echo
  };
  const std::string three_nodes = "0. 0.\n1. 0.\n0. 1.\n0. 1.\n";
  const std::vector<std::pair<float, float>> triangle = {{0, 0}, {1, 0}, {0, 1}};
  // Two groups need their arithmetic. Singles just above 1.0 are 2^-23, about 1.19e-7, apart:
  // 1.00000001 rounds back to 1.0 and ends the list, while 1.0000001 rounds up to the next single
  // and is a new node. A null value or a slash leaves a variable as the last line set it: after
  // "1. 2." the line "5.,," reads as (5, 2), and the same line again repeats that pair and closes
  // the list.
  const Case cases[] = {
      {"the sample input", sample_input, triangle, {{1, 2, 3, 1.0f}}, {{2, 0.0f}, {3, 1.0f}}, false},
      {"a node list of one node", "0. 0.\n0. 0.\n0 0 0 0.\n0 0.\n", {{0, 0}}, {}, {}, false},
      {"only the vertex triple ends the element list",
       three_nodes + "1 2 3 5.\n1 2 3 7.\n0 0.\n",
       triangle,
       {{1, 2, 3, 5.0f}},
       {},
       false},
      {"a repeated x alone or a repeated y alone ends nothing",
       "0. 0.\n0. 1.\n2. 1.\n2. 1.\n0 0 0 0.\n0 0.\n",
       {{0, 0}, {0, 1}, {2, 1}},
       {},
       {},
       false},
      {"a repeated pair of vertices ends nothing",
       three_nodes + "1 2 3 1.\n1 2 1 2.\n3 2 1 3.\n3 2 1 3.\n0 0.\n",
       triangle,
       {{1, 2, 3, 1.0f}, {1, 2, 1, 2.0f}, {3, 2, 1, 3.0f}},
       {},
       false},
      {"a node prescribed again after another: the later value stands, both are echoed",
       three_nodes + "0 0 0 0.\n2 0.\n3 1.\n2 4.\n2 4.\n",
       triangle,
       {},
       {{2, 4.0f}, {3, 1.0f}},
       false,
       lines({"        2            0.00000", "        3            1.00000", "        2            4.00000"})},
      {"the start values end each list at once",
       "1.0e35 1.0e35\n0 0 0 1.\n0 0.\n",
       {},
       {},
       {},
       false,
       node_heading + element_heading + fixed_heading},
      {"coordinates are compared as singles: 1.00000001 is 1.0",
       "1. 0.\n1.00000001 0.\n0 0 0 0.\n0 0.\n",
       {{1, 0}},
       {},
       {},
       false},
      {"coordinates are compared as singles: 1.0000001 is the next single above 1.0",
       "1. 0.\n1.0000001 0.\n1.0000001 0.\n0 0 0 0.\n0 0.\n",
       {{1, 0}, {1.0000001f, 0}},
       {},
       {},
       false},
      {"numbers after those a read needs are ignored",
       "0. 0. 5.\n1. 0. 6.\n0. 1. 7.\n0. 1. 8.\n1 2 3 1.0 9 9\n1 2 3 1.0 9\n2 0. 3\n3 1. 2\n3 1. 4\n",
       triangle,
       {{1, 2, 3, 1.0f}},
       {{2, 0.0f}, {3, 1.0f}},
       false},
      {"a read goes on over empty lines and onto the next line",
       "0.\n\n  0.\n1.\n0.\n0. 1.\n0.,1.\n1 2\n3 1.0\n1,2,3,1\n0 0\n",
       triangle,
       {{1, 2, 3, 1.0f}},
       {},
       false},
      {"a null value keeps the coordinate of the line before",
       "1. 2.\n5.,,\n5.,,\n0 0 0 0.\n0 0.\n",
       {{1, 2}, {5, 2}},
       {},
       {},
       false},
      {"a slash keeps the rest of the line before",
       "1. 2.\n5. /\n5. 2.\n0 0 0 0.\n0 0.\n",
       {{1, 2}, {5, 2}},
       {},
       {},
       false},
      {"empty input", "", {}, {}, {}, true},
      {"input ending in the node list keeps its nodes", "0. 0.\n1. 0.\n", {{0, 0}, {1, 0}}, {}, {}, true},
      {"input ending inside an element line keeps the elements before it",
       three_nodes + "1 2 3 1.\n2 3\n",
       triangle,
       {{1, 2, 3, 1.0f}},
       {},
       true},
      {"input ending before the prescribed-potential terminator",
       three_nodes + "1 2 3 1.\n1 2 3 1.\n2 0.\n3 1.\n",
       triangle,
       {{1, 2, 3, 1.0f}},
       {{2, 0.0f}, {3, 1.0f}},
       true},
  };
  for (const Case& c : cases) {
    RecordsResult r = run_meshin(c.input);
    const lintri::Mesh& mesh = r.mesh;
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    // The status is 0 either way, so the report in the output is what tells an early end from a
    // list closed by its terminator. The test checks both its presence and its absence.
    EXPECT_EQ(r.out.find(report("MESHIN", "    3")) != std::string::npos, c.ended_early) << c.what;
    EXPECT_NE(r.out.find(c.echoed), std::string::npos) << c.what;
    // This has to be an ASSERT: the loop below runs to mesh.nnodes and indexes c.nodes with it, so
    // a wrong count would read past the end of the vector.
    ASSERT_EQ(mesh.nnodes, static_cast<std::int32_t>(c.nodes.size())) << c.what;
    for (std::int32_t n = 1; n <= mesh.nnodes; ++n) {
      EXPECT_EQ(mesh.x(n).to_float(), c.nodes[n - 1].first) << c.what << ", node " << n;
      EXPECT_EQ(mesh.y(n).to_float(), c.nodes[n - 1].second) << c.what << ", node " << n;
      // Starts from a free node at 0 and looks for an entry that says otherwise.
      bool fixed = false;
      float pot = 0.0f;
      for (const auto& [node, value] : c.fixed) {
        if (node == n) {
          fixed = true;
          pot = value;
        }
      }
      // The flag needs its own check because the potential cannot show it. In the sample input
      // node 2 is prescribed at 0.0 and node 1 is free, yet both hold 0.0 after MESHIN.
      EXPECT_EQ(mesh.fixed(n), fixed) << c.what << ", node " << n;
      EXPECT_EQ(mesh.pot(n).to_float(), pot) << c.what << ", node " << n;
    }
    // Stops the test on a wrong count for the same reason as above, since the loop indexes
    // c.elements by element number less one.
    ASSERT_EQ(mesh.nelems, static_cast<std::int32_t>(c.elements.size())) << c.what;
    for (std::int32_t e = 1; e <= mesh.nelems; ++e) {
      const ElementLine& want = c.elements[e - 1];
      EXPECT_EQ(mesh.vertex(1, e), want.i) << c.what << ", element " << e;
      EXPECT_EQ(mesh.vertex(2, e), want.j) << c.what << ", element " << e;
      EXPECT_EQ(mesh.vertex(3, e), want.k) << c.what << ", element " << e;
      EXPECT_EQ(mesh.source(e).to_float(), want.source) << c.what << ", element " << e;
    }
  }
}

// Each case varies one number in a small fixed problem and looks for the single record that prints
// it, so a case need not spell out the rest of the echo.
TEST(LintriMeshin, EchoRecordsUseTheirDescriptors) {
  struct Case {
    const char* what;
    std::string node2, source, value;  // the texts of the second node, the element source, node 2's value
    std::string record;
  };
  // In fixed form G10.5 gives the number six columns and then four blanks. 12.5 becomes 12.500,
  // but -2.0 with five significant digits would be -2.0000, seven characters, so the six columns
  // fill with asterisks and the blanks remain. F10.5 behaves alike over its whole width:
  // 1234.50000 has exactly ten characters, and a minus sign makes eleven.
  const Case cases[] = {
      {"a source of 1.0 in fixed form", "1 0", "1.0", "0", "   1     2     3  1.0000    "},
      {"a source of 12.5 keeps five significant digits", "1 0", "12.5", "0", "   1     2     3  12.500    "},
      {"a source of 0.0 in exponent form", "1 0", "0.0", "0", "   1     2     3  .00000E+00"},
      {"a source below 0.1 in exponent form", "1 0", "0.05", "0", "   1     2     3  .50000E-01"},
      {"a negative source does not fit the fixed form of G10.5", "1 0", "-2.0", "0", "   1     2     3  ******    "},
      {"a coordinate of 1234.5 fills F10.5", "1234.5 0", "1", "0", "   2  1234.50000     0.00000"},
      {"a coordinate of -1234.5 does not fit F10.5", "-1234.5 0", "1", "0", "   2  **********     0.00000"},
      {"a tiny negative coordinate prints without a sign", "-0.000001 1", "1", "0", "   2     0.00000     1.00000"},
      {"a negative prescribed value", "1 0", "1", "-0.5", "        2           -0.50000"},
  };
  for (const Case& c : cases) {
    // Nodes 1 and 3 are fixed at (0, 0) and (0, 1). Each list is closed by repeating its last
    // line, so the varied source and value appear twice in the input but once in the echo.
    std::string input = "0 0\n" + c.node2 + "\n0 1\n0 1\n1 2 3 " + c.source + "\n1 2 3 " + c.source + "\n2 " + c.value +
                        "\n2 " + c.value + "\n";
    RecordsResult r = run_meshin(input);
    EXPECT_EQ(r.status, 0) << c.what;
    // The line end before and the carriage return and line feed after tie the match to a whole
    // record. Without them a record with extra leading blanks or trailing characters would also be
    // found.
    EXPECT_NE(r.out.find("\n" + c.record + "\r\n"), std::string::npos) << c.what << "\n" << r.out;
  }
}

// ---------------------------------------------------------------------------------------------------------
// MESHIN: input refused before anything is solved

std::string numbered_nodes(int count) {
  // Every x differs from the one before, so no line repeats a key and the list can only stop at
  // the capacity or at the end of the text.
  std::string text;
  for (int n = 1; n <= count; ++n) text += std::to_string(n) + ". 0.\n";
  return text;
}

// A line is compared only with the one just before it, so two triples taken in turn are enough to
// keep the list open for as many elements as wanted.
std::string alternating_elements(int count) {
  std::string text;
  for (int e = 1; e <= count; ++e) text += e % 2 == 1 ? "1 2 3 1.\n" : "1 3 2 1.\n";
  return text;
}

TEST(LintriMeshin, InputBeyondTheRecordsIsRefused) {
  struct Case {
    const char* what;
    std::string input;
    std::string number_field;
    std::string err;
  };
  const std::string three_nodes = "0. 0.\n1. 0.\n0. 1.\n0. 1.\n";
  const std::string one_element = three_nodes + "1 2 3 1.\n1 2 3 1.\n";
  const Case cases[] = {
      {"the node beyond the capacity", numbered_nodes(lintri::MXNODE + 1), "  101",
       "lintri: input line " + std::to_string(lintri::MXNODE + 1) + ", \"" + std::to_string(lintri::MXNODE + 1) +
           ". 0.\": " + fc_test::beyond_nodes() + "\n"},
      {"the element beyond the capacity", three_nodes + alternating_elements(lintri::MXELEM + 1), "  102",
       "lintri: input line " + std::to_string(4 + lintri::MXELEM + 1) + (lintri::MXELEM % 2 == 0 ? ", \"1 2 3 1.\": " : ", \"1 3 2 1.\": ") +
           fc_test::beyond_elements("the vertex triple") +
           "\n"},
      {"node 0 in an element", three_nodes + "1 2 0 1.\n", "  103",
       "lintri: input line 5, \"1 2 0 1.\": element 1 names node 0, but the nodes are numbered 1 to 3\n"},
      {"a node beyond the node list in an element", three_nodes + "1 4 3 1.\n", "  103",
       "lintri: input line 5, \"1 4 3 1.\": element 1 names node 4, but the nodes are numbered 1 to 3\n"},
      {"a negative node number in the second element", three_nodes + "1 2 3 1.\n3 2 -1 1.\n", "  103",
       "lintri: input line 6, \"3 2 -1 1.\": element 2 names node -1, but the nodes are numbered 1 to 3\n"},
      {"an element when the node list is empty", "1.0e35 1.0e35\n1 2 3 1.\n", "  103",
       "lintri: input line 2, \"1 2 3 1.\": element 1 names node 1, but the node list is empty\n"},
      {"an element beyond a one-node list", "5. 5.\n5. 5.\n1 1 2 0.\n", "  103",
       "lintri: input line 3, \"1 1 2 0.\": element 1 names node 2, but the only node is node 1\n"},
      {"the line of an element read over two lines is its last", three_nodes + "1 2\n9 1.\n", "  103",
       "lintri: input line 6, \"9 1.\": element 1 names node 9, but the nodes are numbered 1 to 3\n"},
      {"a prescribed potential beyond the node list", one_element + "4 1.\n", "  103",
       "lintri: input line 7, \"4 1.\": a potential is prescribed for node 4, but the nodes are numbered 1 to 3\n"},
      {"node 0 after the first prescribed potential is no terminator", one_element + "2 0.\n0 1.\n", "  103",
       "lintri: input line 8, \"0 1.\": a potential is prescribed for node 0, but the nodes are numbered 1 to 3\n"},
      {"a negative node number in the prescribed potentials", one_element + "-2 1.\n", "  103",
       "lintri: input line 7, \"-2 1.\": a potential is prescribed for node -2, but the nodes are numbered 1 to 3\n"},
  };
  for (const Case& c : cases) {
    Result r = run_lintri(c.input);
    EXPECT_EQ(r.status, 1) << c.what;
    std::string tail = report("MESHIN", c.number_field);
    ASSERT_GE(r.out.size(), tail.size()) << c.what;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.what;
    EXPECT_EQ(r.out.find("Final solution"), std::string::npos) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// A read that fails on the text itself ends the run without a MESHIN report, unlike a number that
// is read and then refused. The output stops after the last good record, and a list's heading is
// already there when its first line fails, because it is written before the read.
TEST(LintriMeshin, TextThatIsNotTheNumbersRequiredEndsTheRun) {
  struct Case {
    const char* what;
    std::string input;
    // Only the start of the message is compared, up to the line number. The wording of the reason
    // after it is left open.
    std::string err_start;
    std::string out;
  };
  const std::string three_nodes = "0. 0.\n1. 0.\n0. 1.\n0. 1.\n";
  const std::string three_node_echo =
      node_heading +
      lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000", "   3     0.00000     1.00000"});
  const Case cases[] = {
      {"letters in a node line", "0. 0.\nabc 1.\n",
       "lintri: input line 2: ", node_heading + lines({"   1     0.00000     0.00000"})},
      {"a real where an integer is expected", three_nodes + "1 2. 3 1.\n",
       "lintri: input line 5: ", three_node_echo + element_heading},
      {"a real node number in the prescribed potentials", three_nodes + "1 2 3 1.\n1 2 3 1.\n2. 0.\n",
       "lintri: input line 7: ",
       three_node_echo + element_heading + lines({"   1     2     3  1.0000    "}) + fixed_heading},
  };
  for (const Case& c : cases) {
    Result r = run_lintri(c.input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start) << c.what << ": " << r.err;
  }
}

// ---------------------------------------------------------------------------------------------------------
// TRIMAT and ADDELM on records set up directly

class LintriElement : public ::testing::Test {
 protected:
  // The global matrix as the main routine clears it before the assembly, whole.
  LintriElement() { fc::MATZER(p_->gsys.smat, lintri::MXNODE, lintri::MXNODE); }
  void node(std::int32_t n, float x, float y) {
    p_->mesh.x(n) = Real::from_float(x);
    p_->mesh.y(n) = Real::from_float(y);
    p_->mesh.nnodes = std::max(p_->mesh.nnodes, n);
  }
  void element(std::int32_t e, std::int32_t i, std::int32_t j, std::int32_t k, float source) {
    p_->mesh.vertex(1, e) = i;
    p_->mesh.vertex(2, e) = j;
    p_->mesh.vertex(3, e) = k;
    p_->mesh.source(e) = Real::from_float(source);
    p_->mesh.nelems = std::max(p_->mesh.nelems, e);
  }
  void prescribe(std::int32_t n, float value) {
    p_->mesh.fixed(n) = true;
    p_->mesh.pot(n) = Real::from_float(value);
  }
  float stiff(int a, int b) const { return p_->elwork.stiff(a, b).to_float(); }
  float srcmat(int a, int b) const { return p_->elwork.srcmat(a, b).to_float(); }
  float smat(int i, int j) const { return p_->gsys.smat(i, j).to_float(); }
  float rhs(int i) const { return p_->gsys.rhs(i).to_float(); }

  fc_test::Rig<lintri::Program> rig_{"lintri"};
  lintri::Program* const p_ = rig_.p.get();
};

// The nearest singles to 1/24 and 1/12 (area / 12 and area / 6 for area 1/2).
constexpr float one_24th = 1.0f / 24.0f;
// Doubling only raises the binary exponent, so this is exact and remains the nearest single to
// 1/12.
constexpr float one_12th = 2.0f * one_24th;

TEST_F(LintriElement, RightTriangleInBothOrientations) {
  node(1, 0, 0);
  node(2, 1, 0);
  node(3, 0, 1);
  // Right angle at node 1 (cotangent 0), 45 degrees at nodes 2 and 3 (cotangent 1, giving 1/2 each).
  const float by_node[4][4] = {{}, {0, 1.0f, -0.5f, -0.5f}, {0, -0.5f, 0.5f, 0.0f}, {0, -0.5f, 0.0f, 0.5f}};
  struct Case {
    const char* what;
    // The same three nodes in another order. The expected matrix is indexed by node number, so
    // each entry is looked up through this array: for 1, 3, 2 the entry stiff(1,2) couples nodes 1
    // and 3 and must be -1/2, while for 2, 3, 1 it couples nodes 2 and 3 and must be 0.
    std::array<std::int32_t, 3> vertices;
  };
  const Case cases[] = {
      {"counter-clockwise", {1, 2, 3}},
      {"clockwise", {1, 3, 2}},
      {"counter-clockwise, starting at node 2", {2, 3, 1}},
  };
  for (const Case& c : cases) {
    // Reuses element 1 for each case, so TRIMAT must replace what the previous case left in
    // elwork; adding to it would show as doubled entries.
    element(1, c.vertices[0], c.vertices[1], c.vertices[2], 1.0f);
    p_->TRIMAT(1);
    for (int a = 1; a <= 3; ++a) {
      for (int b = 1; b <= 3; ++b) {
        EXPECT_EQ(stiff(a, b), by_node[c.vertices[a - 1]][c.vertices[b - 1]]) << c.what << " (" << a << "," << b << ")";
        // The area is 1/2 in every order, so a clockwise triangle must not turn these entries
        // negative.
        EXPECT_EQ(srcmat(a, b), a == b ? one_12th : one_24th) << c.what << " (" << a << "," << b << ")";
      }
    }
  }
}

// The stiffness matrix of a linear triangle is also (b_a b_b + c_a c_b) / (4 area), with b_a and c_a the
// coordinate differences of the edge opposite vertex a; rows sum to zero.
TEST_F(LintriElement, IrregularTriangleMatchesTheGradientForm) {
  // Index 0 is filler, so that the arrays can be indexed by node number.
  const double px[4] = {0, 0.3, 2.9, 1.4};
  const double py[4] = {0, -0.2, 0.6, 2.1};
  for (int n = 1; n <= 3; ++n) node(n, static_cast<float>(px[n]), static_cast<float>(py[n]));
  element(1, 1, 3, 2, 0.0f);  // clockwise
  p_->TRIMAT(1);
  // Maps a vertex position to its node, matching the order 1, 3, 2 in which the element was
  // stored.
  const int order[4] = {0, 1, 3, 2};
  double xs[4], ys[4];
  for (int a = 1; a <= 3; ++a) {
    // The same rounding to single that node() applied. Taking 0.3 as a double here would mix the
    // error of the input into the comparison, which is meant to show only the rounding inside
    // TRIMAT.
    xs[a] = static_cast<float>(px[order[a]]);
    ys[a] = static_cast<float>(py[order[a]]);
  }
  // The vertices run clockwise, so the cross product is negative, about -5.1; the absolute value
  // gives the area 2.55.
  double area = std::abs((xs[2] - xs[1]) * (ys[3] - ys[1]) - (xs[3] - xs[1]) * (ys[2] - ys[1])) / 2;
  double b[4], c[4];
  for (int a = 1; a <= 3; ++a) {
    // The two other vertices in cyclic order: 2 and 3 for a = 1, 3 and 1 for a = 2, 1 and 2 for a
    // = 3. Reversing the orientation changes the sign of all b and c together, which leaves their
    // products below unchanged.
    int n1 = a % 3 + 1, n2 = n1 % 3 + 1;
    b[a] = ys[n1] - ys[n2];
    c[a] = xs[n2] - xs[n1];
  }
  for (int a = 1; a <= 3; ++a) {
    double row = 0;
    for (int bb = 1; bb <= 3; ++bb) {
      double want = (b[a] * b[bb] + c[a] * c[bb]) / (4 * area);
      // The relative part covers the rounding of large entries, and the small absolute part keeps
      // the bound from vanishing for an entry close to zero.
      EXPECT_NEAR(stiff(a, bb), want, 1e-6 * std::abs(want) + 1e-7) << "(" << a << "," << bb << ")";
      EXPECT_NEAR(srcmat(a, bb), (a == bb ? area / 6 : area / 12), 2e-7) << "(" << a << "," << bb << ")";
      row += stiff(a, bb);
    }
    EXPECT_NEAR(row, 0.0, 1e-6) << "row " << a;
  }
}

// The coupling of -1/2 between nodes 1 and 3 leaves the matrix and returns on the right-hand side
// of node 1 as +1/2 times the potential 1.0. It disappears from row and column alike, so the
// matrix stays symmetric, as a Cholesky factorisation requires.
TEST_F(LintriElement, PrescribedNodesGetUnitRowsAndTheirCouplingsMoveToTheRightHandSide) {
  node(1, 0, 0);
  node(2, 1, 0);
  node(3, 0, 1);
  element(1, 1, 2, 3, 1.0f);
  prescribe(2, 0.0f);
  prescribe(3, 1.0f);
  p_->TRIMAT(1);
  p_->ADDELM(1);
  // Row 1: 1/12 + 1/24 (rounds to 1/8) + 1/24 + 1/2 * 1, which rounds to the nearest single to 2/3.
  const float smat_want[4][4] = {{}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(smat(i, j), smat_want[i][j]) << "(" << i << "," << j << ")";
  }
  EXPECT_EQ(rhs(1), 2.0f / 3.0f);
  EXPECT_EQ(rhs(2), 0.0f);
  EXPECT_EQ(rhs(3), 1.0f);
}

// With no free vertex there is no equation to receive the source 5.0 or a coupling, so each
// right-hand side is just the prescribed value. The vertices are listed as 3, 1, 2 so that a
// mix-up of vertex position and node number would show.
TEST_F(LintriElement, AnElementOfPrescribedNodesTouchesOnlyTheirDiagonalsAndRightHandSides) {
  node(1, 0, 0);
  node(2, 1, 0);
  node(3, 0, 1);
  element(1, 3, 1, 2, 5.0f);
  prescribe(1, 2.0f);
  prescribe(2, -1.0f);
  prescribe(3, 0.25f);
  p_->TRIMAT(1);
  p_->ADDELM(1);
  // Goes over the full capacity and not just the three nodes, to catch a write to a wrong row or
  // column.
  for (int i = 1; i <= lintri::MXNODE; ++i) {
    for (int j = 1; j <= lintri::MXNODE; ++j) EXPECT_EQ(smat(i, j), i == j && i <= 3 ? 1.0f : 0.0f) << i << "," << j;
  }
  EXPECT_EQ(rhs(1), 2.0f);
  EXPECT_EQ(rhs(2), -1.0f);
  EXPECT_EQ(rhs(3), 0.25f);
  for (int i = 4; i <= lintri::MXNODE; ++i) EXPECT_EQ(rhs(i), 0.0f) << i;
}

// The unit square split along its diagonal from node 1 to node 3: both right angles lie off the diagonal,
// so the diagonal coupling is 0 and each side couples by -1/2; every node's stiffness is 1.  The source 3
// gives each node of an element 3 * (1/2) / 3 = 1/2: 1 at nodes 1 and 3, which both elements hold.
TEST_F(LintriElement, ElementsSharingAnEdgeAddIntoTheSharedEntries) {
  node(1, 0, 0);
  node(2, 1, 0);
  node(3, 1, 1);
  node(4, 0, 1);
  element(1, 1, 2, 3, 3.0f);
  element(2, 1, 3, 4, 3.0f);
  for (std::int32_t e = 1; e <= 2; ++e) {
    p_->TRIMAT(e);
    p_->ADDELM(e);
  }
  // The diagonal entries reach 1 in two ways. Nodes 2 and 4 take it whole from the right angle of
  // their one element; nodes 1 and 3 have 45 degrees in both elements and collect 1/2 from each.
  const float want[5][5] = {{},
                            {0, 1.0f, -0.5f, 0.0f, -0.5f},
                            {0, -0.5f, 1.0f, -0.5f, 0.0f},
                            {0, 0.0f, -0.5f, 1.0f, -0.5f},
                            {0, -0.5f, 0.0f, -0.5f, 1.0f}};
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(smat(i, j), want[i][j]) << "(" << i << "," << j << ")";
  }
  const float rhs_want[5] = {0, 1.0f, 0.5f, 1.0f, 0.5f};
  // The stiffness entries above are halves and add exactly, but the source terms are built from
  // twelfths and twenty-fourths, which singles cannot hold. The bound allows four roundings of
  // about 2^-24 each.
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(rhs(i), rhs_want[i], 4 * 6e-8) << i;
}

// ---------------------------------------------------------------------------------------------------------
// Linear potentials are reproduced exactly (the patch test)

struct TestMesh {
  const char* what;
  std::vector<std::array<double, 2>> node;  // every coordinate a short binary fraction, exact as a single
  // Node numbers counted from 1, as in the input text, so a lookup in the node vector subtracts
  // one.
  std::vector<std::array<int, 3>> element;
  // One flag per node, in node order. The flagged nodes get prescribed potentials and the others
  // are left for the solve.
  std::vector<bool> boundary;
  // The area the elements must add up to, stated independently of them so that the mesh itself can
  // be checked.
  double region_area;
};

// u = 0.5 + 0.125 x - 0.0625 y: exact as a single at every node of the meshes below.
double linear(double x, double y) { return 0.5 + 0.125 * x - 0.0625 * y; }

// Twelve decimals write the test values without loss. The finest coordinates are multiples of
// 1/64, which need six decimals, and the prescribed values are multiples of 1/32.
std::string fixed_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.12f", v);
  return buf;
}

// The node list, the element list with zero source, and the linear potential on the boundary nodes.
std::string patch_problem(const TestMesh& m) {
  std::string text;
  for (const auto& [x, y] : m.node) text += fixed_text(x) + " " + fixed_text(y) + "\n";
  // Repeating the last line closes the list. This relies on the mesh having at least one node and
  // no two consecutive nodes at the same place, which would close the list too early.
  text += fixed_text(m.node.back()[0]) + " " + fixed_text(m.node.back()[1]) + "\n";
  auto element_line = [](const std::array<int, 3>& e) {
    return std::to_string(e[0]) + " " + std::to_string(e[1]) + " " + std::to_string(e[2]) + " 0.\n";
  };
  for (const auto& e : m.element) text += element_line(e);
  text += element_line(m.element.back());
  // Remembers the latest prescribed line, since the last node of the mesh need not lie on the
  // boundary. In the hexagon nodes 7 to 9 are interior, so the line repeated as the terminator is
  // that of node 6.
  std::string last;
  for (std::size_t n = 0; n < m.node.size(); ++n) {
    if (!m.boundary[n]) continue;
    last = std::to_string(n + 1) + " " + fixed_text(linear(m.node[n][0], m.node[n][1])) + "\n";
    text += last;
  }
  text += last;
  return text;
}

// Half the cross product of two edges: positive for counter-clockwise vertices, negative for
// clockwise ones, and zero when they are collinear. For (0,0), (1,0), (0,1) it is (1 * 1 - 0 * 0)
// / 2 = 1/2.
double signed_area(const TestMesh& m, const std::array<int, 3>& e) {
  const auto& a = m.node[e[0] - 1];
  const auto& b = m.node[e[1] - 1];
  const auto& c = m.node[e[2] - 1];
  return ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
}

// An irregular hexagon with three interior nodes; three elements are listed clockwise.
TestMesh hexagon() {
  // Nodes 1 to 6 go round the boundary and 7 to 9 are the unknowns. The area follows from the
  // corners by the shoelace formula: (1 + 10 + 8 + 6) / 2 = 12.5.
  return {
      "an irregular hexagon, some elements clockwise",
      {{0, 0}, {2, 0}, {4, 0.5}, {4, 3}, {2, 3.5}, {0, 3}, {1.125, 1.25}, {2.625, 0.875}, {2.25, 2.375}},
      {{1, 2, 7}, {2, 7, 8}, {2, 3, 8}, {3, 8, 4}, {8, 4, 9}, {4, 5, 9}, {5, 9, 6}, {6, 7, 9}, {6, 1, 7}, {7, 8, 9}},
      {true, true, true, true, true, true, false, false, false},
      12.5};
}

// Exactly 50 nodes and 75 elements: a 7-by-7 grid of unit squares' corners without the corner (6, 0) and
// its one triangle (48 nodes, 71 triangles), the interior corners moved by up to 3/16 in each direction,
// and two more nodes each splitting a triangle into three.
TestMesh capacity_mesh() {
  // The area is the 6-by-6 square less the corner triangle of 1/2. Moving interior nodes or
  // splitting a triangle does not change it.
  TestMesh m{"50 nodes and 75 elements, interior nodes moved off the grid", {}, {}, {}, 36.0 - 0.5};
  // The node number at each grid position. The left-out corner keeps 0, which is no valid node, so
  // no element may refer to it.
  int number[7][7] = {};
  for (int j = 0; j <= 6; ++j) {
    for (int i = 0; i <= 6; ++i) {
      if (i == 6 && j == 0) continue;
      bool boundary = i == 0 || i == 6 || j == 0 || j == 6;
      // The remainder runs from 0 to 6, so the shift lies between -3/16 and 3/16. For i = j = 1 it
      // is (8 % 7 - 3) / 16 = -1/8 in x and (10 % 7 - 3) / 16 = 0 in y, which puts the node at
      // (0.875, 1). Boundary nodes stay in place so that the region keeps its shape.
      double dx = boundary ? 0 : ((i * 5 + j * 3) % 7 - 3) / 16.0;
      double dy = boundary ? 0 : ((i * 3 + j * 5 + 2) % 7 - 3) / 16.0;
      m.node.push_back({i + dx, j + dy});
      m.boundary.push_back(boundary);
      // Taken after the push, so the size is the new node's number counted from 1.
      number[i][j] = static_cast<int>(m.node.size());
    }
  }
  for (int j = 0; j <= 5; ++j) {
    for (int i = 0; i <= 5; ++i) {
      // Each cell is cut from its lower left to its upper right corner. Only this lower triangle
      // of the cell at (5, 0) uses the missing corner, so it alone is skipped: 2 * 36 - 1 = 71
      // triangles.
      if (!(i == 5 && j == 0)) m.element.push_back({number[i][j], number[i + 1][j], number[i + 1][j + 1]});
      m.element.push_back({number[i][j], number[i + 1][j + 1], number[i][j + 1]});
    }
  }
  for (std::size_t split : {std::size_t{17}, std::size_t{40}}) {
    // A copy, because the entry is overwritten below while its old vertices are still needed, and
    // because push_back may move the vector's storage.
    std::array<int, 3> e = m.element[split];
    std::array<double, 2> p{};
    // The weights 1/4, 1/4 and 1/2 are positive and add to 1, so the point lies inside the
    // triangle. Dividing sixteenths by four gives multiples of 1/64, still exact as singles.
    for (int d = 0; d < 2; ++d) p[d] = (m.node[e[0] - 1][d] + m.node[e[1] - 1][d] + 2 * m.node[e[2] - 1][d]) / 4;
    m.node.push_back(p);
    m.boundary.push_back(false);
    int q = static_cast<int>(m.node.size());
    // The new node takes the place of each old vertex in turn, which keeps the orientation. Each
    // split adds one node and two elements, so two splits lead from 48 and 71 to 50 and 75.
    m.element[split] = {q, e[1], e[2]};
    m.element.push_back({e[0], q, e[2]});
    m.element.push_back({e[0], e[1], q});
  }
  return m;
}

// Exact arithmetic would reproduce u exactly.  In single precision each element entry carries a rounding
// or two (2^-24 relative), which the condition of the system (about 15 for a 5-by-5 block of interior
// grid nodes) magnifies: for potentials below 1.1, about 2e-6 at most.
constexpr double rounding_of_the_solve = 2e-6;

// The parameter is a function and not a mesh, so each mesh is built inside the test that uses it.
class LintriPatch : public ::testing::TestWithParam<TestMesh (*)()> {};

TEST_P(LintriPatch, InteriorNodesTakeTheLinearPotentialOfTheBoundary) {
  TestMesh m = GetParam()();
  // The fixture must tile its region: no element folded over another, none missing.
  double covered = 0;
  // Absolute areas, because some elements run clockwise. A fold or overlap would make the sum
  // larger than the region and a gap would make it smaller, so a mistake in the mesh is not taken
  // for one in the solver.
  for (const auto& e : m.element) covered += std::abs(signed_area(m, e));
  ASSERT_DOUBLE_EQ(covered, m.region_area) << m.what;
  RecordsResult r = run_to_solution(patch_problem(m));
  ASSERT_EQ(r.status, 0) << m.what << ": " << r.err;
  ASSERT_EQ(r.mesh.nnodes, static_cast<std::int32_t>(m.node.size())) << m.what;
  ASSERT_EQ(r.mesh.nelems, static_cast<std::int32_t>(m.element.size())) << m.what;
  for (std::size_t n = 0; n < m.node.size(); ++n) {
    double want = linear(m.node[n][0], m.node[n][1]);
    double got = r.mesh.pot(static_cast<int>(n) + 1).to_float();
    if (m.boundary[n]) {
      // Exact equality is fair here: the prescribed value is exact as a single, and a unit row
      // gives back its right-hand side without rounding.
      EXPECT_EQ(got, want) << m.what << ", boundary node " << n + 1;
    } else {
      EXPECT_NEAR(got, want, rounding_of_the_solve) << m.what << ", interior node " << n + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Meshes, LintriPatch, ::testing::Values(&hexagon, &capacity_mesh));

// The mesh at the capacities runs through to the end, and the printed table holds every node's potential.
TEST(LintriRun, AProblemAtTheCapacitiesSolves) {
  TestMesh m = capacity_mesh();
  // The sizes are pinned so that the test still reaches the limits if the construction of the mesh
  // is changed.
  ASSERT_EQ(m.node.size(), 50u);
  ASSERT_EQ(m.element.size(), 75u);
  // Stricter than the area sum: every element must be counter-clockwise with a positive area, so
  // no shifted node has turned a triangle over.
  for (const auto& e : m.element) ASSERT_GT(signed_area(m, e), 0.0) << e[0] << " " << e[1] << " " << e[2];
  Result r = run_lintri(patch_problem(m));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, stop);
  std::size_t table = r.out.find(solution_heading);
  ASSERT_NE(table, std::string::npos);
  std::istringstream rows(r.out.substr(table + solution_heading.size()));
  int count = 0;
  int i = 0;
  double x = 0, y = 0, u = 0;
  // The loop ends at the end of the text or at anything that does not read as a row, so a damaged
  // table shows up only as a low count. The row number must equal the count, which catches rows
  // out of order and keeps each row paired with its node.
  while (rows >> i >> x >> y >> u) {
    ++count;
    ASSERT_EQ(i, count);
    // Half a unit of the fifth decimal, and a little for reading the printed text back.
    const double printed = 0.5e-5 + 1e-9;
    EXPECT_NEAR(x, m.node[i - 1][0], printed) << "node " << i;
    EXPECT_NEAR(y, m.node[i - 1][1], printed) << "node " << i;
    // Printing and solving both contribute here, 5e-6 and 2e-6, so the bound is about 7e-6; the
    // coordinates above carry only the printing error.
    EXPECT_NEAR(u, linear(m.node[i - 1][0], m.node[i - 1][1]), printed + rounding_of_the_solve) << "node " << i;
  }
  EXPECT_EQ(count, 50);
}

}  // namespace
