#include "satmag.h"
#include "capacity_note.h"
#include "files.h"
#include "program_run.h"
#include "reals.h"
#include "records.h"
#include "rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fc::Real;
using namespace fc::literals;
using satmag::MXELEM;
using satmag::MXNODE;

using fc_test::f;
Real r(float v) { return Real::from_float(v); }

// ---------------------------------------------------------------------------------------------------------
// Whole runs

using fc_test::Result;

Result run_satmag(std::string_view input) { return fc_test::run("satmag", satmag::main_routine, input); }

using fc_test::lines;

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An error report of MESHIN.
std::string report(int number) { return fc_test::report("MESHIN", number); }

// The headings, worked out from their format texts: every record starts with the blank of its 1x (or 6x),
// empty records are written as a single blank.
const std::vector<std::string> node_heading = {" ", " ", "        Input node list", " ", "   n        x           y",
                                               " "};
const std::vector<std::string> element_heading = {" ", " ", "      Input element list", " ",
                                                  "   i     j     k      Source   Material", " "};
const std::vector<std::string> fixed_heading = {" ", " ", "    Input fixed potentials", " ",
                                                "      node            value", " "};
const std::vector<std::string> newton_heading = {" ", "                Newton iteration", " ",
                                                 " newt    B max   dampg   stepnorm    potnorm     convgc"};
const std::vector<std::string> solution_heading = {" ", " ", " ", " ", "            Final solution", " ",
                                                   "   i        x         y       potential", " "};

// The right triangle (0,0), (1,0), (0,1) of free space: unit-material stiffness rows (1, -1/2, -1/2),
// (-1/2, 1/2, 0), (-1/2, 0, 1/2), all exact.
const std::string corner_nodes = "0 0\n1 0\n0 1\n0 1\n";
const std::string corner_mesh = corner_nodes + "1 2 3 0 0\n1 2 3 0 0\n";
const std::vector<std::string> corner_echo =
    node_heading +
    std::vector<std::string>{"   1     0.00000     0.00000", "   2     1.00000     0.00000",
                             "   3     0.00000     1.00000"} +
    element_heading + std::vector<std::string>{"   1     2     3     0.00000      0"} + fixed_heading;

// With nodes 2 and 3 held at 1 the solution is 1 everywhere.  Every quantity of the iteration is a short
// binary fraction, so the table follows by hand.  With p the potential of node 1 before a step, the step is
// 1 - p, potnorm is 1 (the prescribed nodes) and B^2 = 2 (1 - p)^2:
//   p = 0:           step 1,       convgc 1,        dampg 1/2 - 1/2 * 1     = 0.5
//   p = 1/2:         step 1/2,     convgc 1/2,      dampg 1 - 1/2 * 1/4     = 0.875
//   p = 15/16:       step 1/16,    convgc 1/16,     dampg 1 - 1/2 * 1/256   = 0.998046875
//   p = 8191/8192:   step 2^-13,   convgc 2^-13,    dampg 1 - 2^-27, stored as 1.0
//   p = 1:           step 0,       stepnorm and convgc 1.0e-35: converged after 5 steps.
// B max is sqrt(2), sqrt(1/2), sqrt(1/128), 2^-12.5 and 0.
const std::vector<std::string> corner_solved =
    newton_heading +
    std::vector<std::string>{
        "   1     1.414   0.500   1.00E+00   1.00E+00   1.00E+00",
        "   2     0.707   0.875   5.00E-01   1.00E+00   5.00E-01",
        "   3     0.088   0.998   6.25E-02   1.00E+00   6.25E-02",
        "   4     0.000   1.000   1.22E-04   1.00E+00   1.22E-04",
        "   5     0.000   1.000   1.00E-35   1.00E+00   1.00E-35",
    } +
    solution_heading +
    std::vector<std::string>{"   1     0.00000   0.00000      1.00000", "   2     1.00000   0.00000      1.00000",
                             "   3     0.00000   1.00000      1.00000"};

const std::vector<std::string> fixed_2_3_at_1 = {"        2            1.00000", "        3            1.00000"};

TEST(SatmagWholeRun, PrescribedPotentialsAloneGiveAHandWorkedTable) {
  Result res = run_satmag(corner_mesh + "2 1\n3 1\n3 1\n");
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.out, lines(corner_echo + fixed_2_3_at_1 + corner_solved));
  EXPECT_EQ(res.err, "\r\nSTOP \r\n");
}

TEST(SatmagWholeRun, InputEndingAfterTheLastPotentialIsReportedAndTheRunGoesOn) {
  Result res = run_satmag(corner_mesh + "2 1\n3 1\n");
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.out, lines(corner_echo + fixed_2_3_at_1) + report(1) + lines(corner_solved));
  EXPECT_EQ(res.err, "\r\nSTOP \r\n");
}

// Every step is zero at every node: convgc stays 1, the norms' start values over each other, but nothing
// is left to converge, so the run ends as trusted.
TEST(SatmagWholeRun, AnAllZeroProblemMakesTwelveHalfSteps) {
  Result res = run_satmag(corner_mesh + "2 0\n3 0\n3 0\n");
  std::vector<std::string> rows;
  for (int newt = 1; newt <= 12; ++newt) {
    rows.push_back((newt < 10 ? "   " : "  ") + std::to_string(newt) +
                   "     0.000   0.500   1.00E-35   1.00E-35   1.00E+00");
  }
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.out,
            lines(corner_echo + std::vector<std::string>{"        2            0.00000", "        3            0.00000"} +
                 newton_heading + rows + solution_heading +
                 std::vector<std::string>{"   1     0.00000   0.00000      0.00000",
                                          "   2     1.00000   0.00000      0.00000",
                                          "   3     0.00000   1.00000      0.00000"}));
  EXPECT_EQ(res.err, "\r\nSTOP \r\n");
}

// A second triangle with no prescribed potential: in every Newton step its last pivot is what the
// rounding left of a zero.  Without a source its potentials stay 0 and the iteration converges at once; with
// one they grow by the reciprocal of that residue and all 12 steps are made without converging.  The cause
// names the first step, how many more, and the last convgc against the tolerance.
TEST(SatmagWholeRun, AFloatingPartIsNotToBeTrusted) {
  const std::string nodes = "0. 0.\n1. 0.\n0. 1.\n3. 0.\n4. 0.5\n3.5 1.5\n3.5 1.5\n";
  const std::string fixed = "1 0.\n2 1.\n3 0.5\n3 0.5\n";
  const std::string residue =
      "the pivot of node 6 lost all its significant digits (the matrix is singular to working precision); check the "
      "boundary conditions";
  const struct Case {
    const char* source;
    std::string cause;
    bool converged;
  } cases[] = {
      {"0.", "in Newton step 1, " + residue, true},
      {"1.", "in Newton step 1 (and 11 later steps), " + residue, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Result res = run_satmag(nodes + "1 2 3 0. 0\n4 5 6 " + c.source + " 0\n4 5 6 0. 0\n" + fixed);
    EXPECT_EQ(res.status, fc::untrustworthy_status);
    EXPECT_EQ(res.err.rfind("satmag: the solution is not to be trusted: " + c.cause, 0), 0u) << res.err;
    EXPECT_EQ(res.err.find("; and the Newton iteration ended after 12 steps without converging: convgc ") !=
                  std::string::npos,
              !c.converged)
        << res.err;
    EXPECT_TRUE(res.err.ends_with("\n\r\nSTOP \r\n")) << res.err;
  }
}

// No nodes: there is nothing to solve, every step is the all-zero one, and the solution table stops at the
// first data field of its row group, after that group's leading blank.
TEST(SatmagWholeRun, AnEmptyProblemPrintsTheHeadingsAndTwelveRows) {
  Result res = run_satmag("1.0e35 1.0e35\n0 0 0 0 0\n0 0\n");
  std::vector<std::string> rows;
  for (int newt = 1; newt <= 12; ++newt) {
    rows.push_back((newt < 10 ? "   " : "  ") + std::to_string(newt) +
                   "     0.000   0.500   1.00E-35   1.00E-35   1.00E+00");
  }
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.out, lines(node_heading + element_heading + fixed_heading + newton_heading + rows +
                          solution_heading + std::vector<std::string>{" "}));
  EXPECT_EQ(res.err, "\r\nSTOP \r\n");
}

// The early end of input inside a list: the report, and the run goes on with what was read.  Without
// prescribed potentials (or without elements) the matrix is singular: the zero pivot is reported and the
// substitution that divides by it ends the run.
TEST(SatmagWholeRun, EndOfInputInsideAListGoesOnWithWhatWasRead) {
  struct Case {
    const char* what;
    std::string input;
    std::string out;
    int pivot;  // the column CHLSKY reports, whose zero pivot the forward substitution divides by
  };
  const Case cases[] = {
      {"in the node list: one node, no elements, a zero matrix", "0 0\n",
       lines(node_heading + std::vector<std::string>{"   1     0.00000     0.00000"}) + report(1) +
           lines(newton_heading) + " \r\n Error  in  routine CHLSKY, error number     1\r\n", 1},
      {"in the element list: a single free triangle, its stiffness singular in the last column",
       "0 0\n1 0\n0 1\n0 1\n1 2 3 0 0\n",
       lines(node_heading +
            std::vector<std::string>{"   1     0.00000     0.00000", "   2     1.00000     0.00000",
                                     "   3     0.00000     1.00000"} +
            element_heading + std::vector<std::string>{"   1     2     3     0.00000      0"}) +
           report(1) + lines(newton_heading) + " \r\n Error  in  routine CHLSKY, error number     3\r\n", 3},
  };
  for (const Case& c : cases) {
    Result res = run_satmag(c.input);
    EXPECT_EQ(res.status, 2) << c.what;
    EXPECT_EQ(res.out, c.out) << c.what;
    const std::string j = std::to_string(c.pivot);
    EXPECT_EQ(res.err, "satmag: arithmetic fault in FWDSUB: division by zero (pivot " + j +
                           " was 0.0: the matrix is singular; node " + j +
                           " may belong to no element, or a part of the mesh may have no prescribed potential)\n")
        << c.what;
  }
}

TEST(SatmagWholeRun, AnElementOfZeroAreaEndsTheRunNamingIt) {
  struct Case {
    const char* what;
    std::string input;
    std::string err;
  };
  const Case cases[] = {
      {"collinear vertices", "0 0\n1 0\n2 0\n2 0\n1 2 3 0 0\n1 2 3 0 0\n1 0\n1 0\n",
       "satmag: arithmetic fault in TRIMAT, element 1 (nodes 1 2 3): division by zero (the element has zero area)\n"},
      {"a repeated node in the second element", corner_nodes + "1 2 3 0 0\n1 2 2 0 1\n1 2 2 0 1\n1 0\n1 0\n",
       "satmag: arithmetic fault in TRIMAT, element 2 (nodes 1 2 2): division by zero (the element has zero area)\n"},
  };
  for (const Case& c : cases) {
    Result res = run_satmag(c.input);
    EXPECT_EQ(res.status, 2) << c.what;
    EXPECT_TRUE(ends_with(res.out, lines(newton_heading))) << c.what << "\n" << res.out;
    EXPECT_EQ(res.err, c.err) << c.what;
  }
}

TEST(SatmagWholeRun, UnreadableNumbersEndTheRunWithTheReadersDiagnostic) {
  Result res = run_satmag("0 0\n1 0\n0 1\n0 1\n1 2 x 0 0\n");
  EXPECT_EQ(res.status, 1);
  EXPECT_EQ(res.err, "satmag: input line 5: \"x\" is not an integer\n");
  EXPECT_EQ(res.out.find("Newton iteration"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------
// Refused input: more than the records hold, or node numbers that are not nodes

std::string numbered_nodes(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += std::to_string(k) + " 0\n";
  return text;
}

// count elements on the three corner nodes, alternating two orders of the same vertices so that each
// differs from the one before it.
std::string alternating_elements(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += k % 2 == 1 ? "1 2 3 0 0\n" : "1 3 2 0 0\n";
  return text;
}

TEST(SatmagRefusal, InputBeyondTheRecordsIsReportedAndEndsTheRun) {
  struct Case {
    const char* what;
    std::string input;
    int number;
    std::string before_report;  // the end of the echo, up to the report
    std::string err;
  };
  const std::string last_element = "   1     2     3     0.00000      0\r\n";
  const Case cases[] = {
      {"the node beyond the capacity", numbered_nodes(MXNODE + 1), 101, fc_test::node_echo(MXNODE, MXNODE) + "\r\n",
       "satmag: input line " + std::to_string(MXNODE + 1) + ", \"" + std::to_string(MXNODE + 1) + " 0\": " +
           fc_test::beyond_nodes() + "\n"},
      {"the element beyond the capacity", corner_nodes + alternating_elements(MXELEM + 1), 102,
       MXELEM % 2 == 1 ? last_element : "   1     3     2     0.00000      0\r\n",
       "satmag: input line " + std::to_string(4 + MXELEM + 1) + (MXELEM % 2 == 0 ? ", \"1 2 3 0 0\": " : ", \"1 3 2 0 0\": ") +
           fc_test::beyond_elements("the vertex triple") +
           "\n"},
      {"a vertex beyond the last node", corner_nodes + "1 2 4 0 0\n", 103, lines(element_heading),
       "satmag: input line 5, \"1 2 4 0 0\": element 1 names node 4, but the nodes are numbered 1 to 3\n"},
      {"vertex 0 in a later element", corner_nodes + "1 2 3 0 0\n3 0 2 0 0\n", 103, last_element,
       "satmag: input line 6, \"3 0 2 0 0\": element 2 names node 0, but the nodes are numbered 1 to 3\n"},
      {"a negative vertex", corner_nodes + "-1 2 3 0 0\n", 103, lines(element_heading),
       "satmag: input line 5, \"-1 2 3 0 0\": element 1 names node -1, but the nodes are numbered 1 to 3\n"},
      {"an element when the node list is empty", "1.0e35 1.0e35\n1 2 3 0 0\n", 103,
       lines(node_heading + element_heading),
       "satmag: input line 2, \"1 2 3 0 0\": element 1 names node 1, but the node list is empty\n"},
      {"a prescribed node beyond the last node", corner_mesh + "2 1\n4 1\n", 103,
       "        2            1.00000\r\n",
       "satmag: input line 8, \"4 1\": a potential is prescribed for node 4, but the nodes are numbered 1 to 3\n"},
      {"a negative prescribed node", corner_mesh + "-2 1\n", 103, lines(fixed_heading),
       "satmag: input line 7, \"-2 1\": a potential is prescribed for node -2, but the nodes are numbered 1 to 3\n"},
  };
  for (const Case& c : cases) {
    Result res = run_satmag(c.input);
    EXPECT_EQ(res.status, 1) << c.what;
    EXPECT_EQ(res.err, c.err) << c.what;
    EXPECT_TRUE(ends_with(res.out, c.before_report + report(c.number))) << c.what << "\n" << res.out;
    EXPECT_EQ(res.out.find("Newton iteration"), std::string::npos) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------------------
// MESHIN: where each list ends

satmag::Mesh mesh_seen;

Result run_meshin(std::string_view input) {
  mesh_seen = satmag::Mesh{};
  fc::MemorySource in(input);
  fc::StringSink out, err;
  int status = fc::run(
      "satmag",
      [](fc::Console& con) {
        auto sm = std::make_unique<satmag::Program>(con);
        sm->MESHIN();
        mesh_seen = sm->mesh;
      },
      in, out, fc::OutputMode::file, err);
  return {status, out.data, err.data};
}

TEST(SatmagMeshin, EachListEndsAtARepeatedKey) {
  const std::string nodes = corner_nodes;
  const std::string elements = "1 2 3 0.5 1\n1 2 3 0 0\n";
  struct Case {
    const char* what;
    std::string input;
    std::int32_t nnodes, nelems;
    bool fixed2;
    float pot2;
  };
  const Case cases[] = {
      {"a first node line at the start value 1.0e35 ends the node list at once",
       "1.0e35 1.0e35\n0 0 0 0 0\n0 0\n", 0, 0, false, 0.0f},
      {"a node repeating only one coordinate is a new node", "0 0\n0 1\n1 1\n1 1\n0 0 0 0 0\n0 0\n", 3, 0, false,
       0.0f},
      {"a first element line 0 0 0 ends the element list with none", nodes + "0 0 0 0 0\n2 1\n2 1\n", 3, 0, true,
       1.0f},
      {"a permutation of the previous triple is a new element", nodes + "1 2 3 0 0\n1 3 2 0 0\n1 3 2 0 0\n0 0\n", 3, 2,
       false, 0.0f},
      {"a first prescribed node 0 ends the list with none", nodes + elements + "0 5\n", 3, 1, false, 0.0f},
      {"a repeated node number ends the list; its value is not used", nodes + elements + "2 5\n2 7\n", 3, 1, true,
       5.0f},
      {"a node prescribed twice, not on consecutive lines, keeps the later value",
       nodes + elements + "2 5\n3 1\n2 7\n2 7\n", 3, 1, true, 7.0f},
      {"as many nodes as the build holds fill the node record",
       numbered_nodes(MXNODE) + std::to_string(MXNODE) + " 0\n0 0 0 0 0\n0 0\n", MXNODE, 0, false, 0.0f},
      {"as many elements as the build holds fill the element record",
       nodes + alternating_elements(MXELEM) + (MXELEM % 2 == 1 ? "1 2 3" : "1 3 2") + " 0 0\n0 0\n", 3, MXELEM, false,
       0.0f},
  };
  for (const Case& c : cases) {
    Result res = run_meshin(c.input);
    EXPECT_EQ(res.status, 0) << c.what << "\n" << res.err;
    EXPECT_EQ(res.out.find("Error"), std::string::npos) << c.what;
    EXPECT_EQ(mesh_seen.nnodes, c.nnodes) << c.what;
    EXPECT_EQ(mesh_seen.nelems, c.nelems) << c.what;
    EXPECT_EQ(mesh_seen.fixed(2), c.fixed2) << c.what;
    EXPECT_EQ(f(mesh_seen.pot(2)), c.pot2) << c.what;
  }
}

TEST(SatmagMeshin, StoresTheElementsAsRead) {
  Result res = run_meshin(corner_nodes + "3 1 2 -0.25 7\n1 2 3 0 0\n2 3 1 0 0\n2 3 1 0 0\n3 1.5\n3 1.5\n");
  ASSERT_EQ(res.status, 0) << res.err;
  ASSERT_EQ(mesh_seen.nelems, 3);
  EXPECT_EQ(mesh_seen.vertex(1, 1), 3);
  EXPECT_EQ(mesh_seen.vertex(2, 1), 1);
  EXPECT_EQ(mesh_seen.vertex(3, 1), 2);
  EXPECT_EQ(f(mesh_seen.source(1)), -0.25f);
  EXPECT_EQ(mesh_seen.matnum(1), 7);
  EXPECT_EQ(mesh_seen.vertex(1, 3), 2);
  EXPECT_TRUE(mesh_seen.fixed(3));
  EXPECT_FALSE(mesh_seen.fixed(1));
  EXPECT_EQ(f(mesh_seen.pot(3)), 1.5f);
  EXPECT_TRUE(res.out.find("   3     1     2    -0.25000      7\r\n") != std::string::npos) << res.out;
}

// ---------------------------------------------------------------------------------------------------------
// The material curve

// The curve in the usual notation, in double precision: the cubic spline through the table points with the
// given second derivatives, continued beyond the last point as a straight line with the spline's end slope.
// The second derivatives do not make the slope continuous everywhere (at b2 = 0.16 it jumps from 0 to
// 5e-6), so the interval of a point must be chosen exactly as the program does: from the single-precision
// table points, a point on one of them starting its interval.
struct Curve {
  static constexpr float b2[11] = {0.0f, 0.04f, 0.16f, 0.36f, 0.64f, 1.0f, 1.44f, 1.69f, 1.96f, 2.25f, 2.56f};
  static constexpr double nu[11] = {1.09e-4, 1.09e-4, 1.09e-4, 1.10e-4, 1.11e-4, 1.12e-4,
                                    1.20e-4, 1.43e-4, 1.96e-4, 4.17e-4, 1.25e-3};
  static constexpr double d2[11] = {0.0, 0.0, 0.0, 0.0, 4.393732e-6, 0.0, 2.483705e-4, 4.209161e-4, 4.664167e-4,
                                    9.512425e-3, 0.0};

  static double end_slope() {
    double h = static_cast<double>(b2[10]) - b2[9];
    return (nu[10] - nu[9]) / h + h * (d2[9] + 2.0 * d2[10]) / 6.0;
  }
  static double value(double s) {
    if (s > b2[10]) return nu[10] + (s - b2[10]) * end_slope();
    int k = 0;
    while (k < 9 && s >= b2[k + 1]) ++k;
    double h = static_cast<double>(b2[k + 1]) - b2[k];
    double a = (b2[k + 1] - s) / h, b = 1.0 - a;
    return a * nu[k] + b * nu[k + 1] + ((a * a * a - a) * d2[k] + (b * b * b - b) * d2[k + 1]) * h * h / 6.0;
  }
  static double slope(double s) {
    if (s > b2[10]) return end_slope();
    int k = 0;
    while (k < 9 && s >= b2[k + 1]) ++k;
    double h = static_cast<double>(b2[k + 1]) - b2[k];
    double a = (b2[k + 1] - s) / h, b = 1.0 - a;
    return (nu[k + 1] - nu[k]) / h - (3.0 * a * a - 1.0) * h * d2[k] / 6.0 + (3.0 * b * b - 1.0) * h * d2[k + 1] / 6.0;
  }
};

// A program on a console that reads nothing, for driving its routines one at a time.
struct Bench : fc_test::Rig<satmag::Program> {
  // The Newton matrix as each step clears it before the assembly, whole.
  Bench() : fc_test::Rig<satmag::Program>("satmag") { fc::MATZER(p->gsys.gjac, satmag::MXNODE, satmag::MXNODE); }
};

TEST(SatmagReluct, TheValuesOfTheCurve) {
  struct Case {
    const char* what;
    float b2;
    double nu, nu_tol, dnu, dnu_tol;  // a tolerance 0 asks for the single nearest to the value
  };
  const Case cases[] = {
      {"zero field: the first row, flat", 0.0f, 1.09e-4, 0.0, 0.0, 0.0},
      {"between table points", 0.5f, 1.10478e-4, 0.5e-9, 3.52017e-6, 0.5e-11},
      {"on a table point: its row, the slope slightly negative", 1.0f, 1.12e-4, 0.0, -3.2e-8, 0.05e-8},
      {"on the steep part", 2.0f, 2.06994e-4, 0.5e-9, 3.00826e-4, 0.5e-9},
      {"the last point: last interval, its row", 2.56f, 1.25e-3, 0.0, 3.17857e-3, 0.5e-8},
      {"beyond the table: the straight continuation", 3.0f, 2.64857e-3, 0.5e-8, 3.17857e-3, 0.5e-8},
  };
  Bench b;
  for (const Case& c : cases) {
    Real nu, dnu;
    b.p->RELUCT(r(c.b2), nu, dnu);
    if (c.nu_tol == 0.0) {
      EXPECT_EQ(f(nu), static_cast<float>(c.nu)) << c.what;
    } else {
      EXPECT_NEAR(f(nu), c.nu, c.nu_tol) << c.what;
    }
    if (c.dnu_tol == 0.0) {
      EXPECT_EQ(f(dnu), static_cast<float>(c.dnu)) << c.what;
    } else {
      EXPECT_NEAR(f(dnu), c.dnu, c.dnu_tol) << c.what;
    }
  }
}

TEST(SatmagReluct, EveryTablePointGivesItsRowExactly) {
  Bench b;
  for (int k = 0; k < 11; ++k) {
    Real nu, dnu;
    b.p->RELUCT(r(Curve::b2[k]), nu, dnu);
    EXPECT_EQ(f(nu), static_cast<float>(Curve::nu[k])) << "b2 = " << Curve::b2[k];
  }
}

TEST(SatmagReluct, BeyondTheTableTheSlopeIsConstant) {
  Bench b;
  Real nu0, dnu0;
  b.p->RELUCT(3.0_r, nu0, dnu0);
  for (float b2 : {2.5600002f, 4.0f, 10.0f, 100.0f}) {
    Real nu, dnu;
    b.p->RELUCT(r(b2), nu, dnu);
    EXPECT_EQ(f(dnu), f(dnu0)) << "b2 = " << b2;
    EXPECT_NEAR(f(nu), 1.25e-3 + (b2 - 2.56) * Curve::end_slope(), 1e-6 * f(nu)) << "b2 = " << b2;
  }
}

TEST(SatmagReluct, AgreesWithTheSplineInDoublePrecisionEverywhere) {
  Bench b;
  for (int step = 0; step <= 400; ++step) {
    const float b2 = static_cast<float>(step) * 0.01f;
    Real nu, dnu;
    b.p->RELUCT(r(b2), nu, dnu);
    EXPECT_NEAR(f(nu), Curve::value(b2), 2e-6 * Curve::value(b2)) << "b2 = " << b2;
    EXPECT_NEAR(f(dnu), Curve::slope(b2), 1e-8) << "b2 = " << b2;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Element matrices

void set_triangle(satmag::Program& sm, const float (&xy)[3][2], const float (&pot)[3], std::int32_t material) {
  sm.mesh.nnodes = 3;
  sm.mesh.nelems = 1;
  for (int i = 1; i <= 3; ++i) {
    sm.mesh.x(i) = r(xy[i - 1][0]);
    sm.mesh.y(i) = r(xy[i - 1][1]);
    sm.mesh.pot(i) = r(pot[i - 1]);
    sm.mesh.vertex(i, 1) = i;
  }
  sm.mesh.matnum(1) = material;
}

TEST(SatmagTrimat, TheRightTriangle) {
  Bench b;
  set_triangle(*b.p, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 0}, 0);
  b.p->TRIMAT(1);
  const satmag::Elwork& w = b.p->elwork;
  const float unit[3][3] = {{1.0f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.0f}, {-0.5f, 0.0f, 0.5f}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // area 0.5: 0.5/12 off the diagonal, twice that on it
      EXPECT_EQ(f(w.srcmat(i, j)), i == j ? 1.0f / 12.0f : 1.0f / 24.0f) << i << "," << j;
      EXPECT_EQ(f(w.stiff(i, j)), unit[i - 1][j - 1]) << i << "," << j;
      EXPECT_EQ(f(w.tang(i, j)), unit[i - 1][j - 1]) << "free space: the tangent is the stiffness";
    }
  }
  EXPECT_EQ(f(w.sa(1)), -0.5f);
  EXPECT_EQ(f(w.sa(2)), 0.5f);
  EXPECT_EQ(f(w.sa(3)), 0.0f);
  EXPECT_EQ(f(b.p->gsys.bmax2), 1.0f);
}

TEST(SatmagTrimat, ALinearPotentialGivesItsGradientWhateverTheVertexOrder) {
  // potential 3x + 4y + 7: squared gradient 25, whatever the triangle
  struct Case {
    const char* what;
    float xy[3][2];
    float area;
    float bmax2_before, bmax2_after;
  };
  const Case cases[] = {
      {"anticlockwise", {{0, 0}, {2, 0}, {1, 1}}, 1.0f, 0.0f, 25.0f},
      {"clockwise", {{0, 0}, {1, 1}, {2, 0}}, 1.0f, 0.0f, 25.0f},
      {"obtuse and shifted", {{-1, 2}, {3, 2.5f}, {0.5f, 3}}, 1.625f, 0.0f, 25.0f},
      {"bmax2 is raised, never lowered", {{0, 0}, {2, 0}, {1, 1}}, 1.0f, 30.0f, 30.0f},
  };
  for (const Case& c : cases) {
    Bench b;
    float pot[3];
    for (int i = 0; i < 3; ++i) pot[i] = 3.0f * c.xy[i][0] + 4.0f * c.xy[i][1] + 7.0f;
    set_triangle(*b.p, c.xy, pot, 0);
    b.p->gsys.bmax2 = r(c.bmax2_before);
    b.p->TRIMAT(1);
    const satmag::Elwork& w = b.p->elwork;
    EXPECT_NEAR(f(b.p->gsys.bmax2), c.bmax2_after, 2e-5) << c.what;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(f(w.srcmat(i, i)), c.area / 6.0, 1e-7) << c.what;
      double row = 0.0;
      for (int j = 1; j <= 3; ++j) {
        row += f(w.stiff(i, j));
        EXPECT_EQ(f(w.stiff(i, j)), f(w.stiff(j, i))) << c.what << ": symmetric";
      }
      EXPECT_NEAR(row, 0.0, 1e-6) << c.what << ": a constant potential has no gradient";
    }
  }
}

TEST(SatmagTrimat, TheSaturableMaterialScalesTheStiffnessAndAddsTheTangentTerm) {
  // Every non-zero material number is the one saturable material.
  for (std::int32_t material : {1, -3}) {
    Bench b;
    set_triangle(*b.p, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 0}, material);
    b.p->TRIMAT(1);
    const satmag::Elwork& w = b.p->elwork;
    // b2 = 1: a table point, nu = 1.12e-4 exactly, dnu about -3.2e-8
    Real nu, dnu;
    b.p->RELUCT(1.0_r, nu, dnu);
    ASSERT_EQ(f(nu), 1.12e-4f);
    const double unit[3][3] = {{1.0, -0.5, -0.5}, {-0.5, 0.5, 0.0}, {-0.5, 0.0, 0.5}};
    const double sa[3] = {-0.5, 0.5, 0.0};
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(f(w.stiff(i, j)), static_cast<float>(unit[i - 1][j - 1] * 1.12e-4f)) << material;
        const double tangent = 2.0 * f(dnu) * sa[i - 1] * sa[j - 1] / 0.5 + unit[i - 1][j - 1] * 1.12e-4f;
        EXPECT_NEAR(f(w.tang(i, j)), tangent, 2e-11) << material << ": " << i << "," << j;
      }
    }
    EXPECT_EQ(f(w.sa(1)), -0.5f) << "sa stays the unit-material product";
    EXPECT_NEAR(f(w.tang(1, 1)), 1.12e-4 - 3.2e-8, 0.05e-8);
  }
}

TEST(SatmagAddelm, PrescribedNodesGetTheUnitEquationAndStillDriveTheResidual) {
  Bench b;
  // Node 2 held at 1, source 12 on area 0.5: each row of the source matrix sums to 0.5 / 3 * 12 = 2.
  set_triangle(*b.p, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 0}, 0);
  b.p->mesh.fixed(2) = true;
  b.p->mesh.source(1) = 12.0_r;
  b.p->TRIMAT(1);
  b.p->ADDELM(1);
  const satmag::Gsys& g = b.p->gsys;
  EXPECT_NEAR(f(g.resid(1)), 2.0 + 0.5, 1e-6) << "2 - (-1/2) * 1";
  EXPECT_EQ(f(g.resid(2)), 0.0f);
  EXPECT_NEAR(f(g.resid(3)), 2.0, 1e-6) << "2 - 0 * 1";
  const float gjac[3][3] = {{1.0f, 0.0f, -0.5f}, {0.0f, 1.0f, 0.0f}, {-0.5f, 0.0f, 0.5f}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(f(g.gjac(i, j)), gjac[i - 1][j - 1]) << i << "," << j;
  }
  // A second pass adds to the free rows; the prescribed diagonal and residual are set, not added.
  b.p->ADDELM(1);
  EXPECT_EQ(f(g.gjac(1, 1)), 2.0f);
  EXPECT_EQ(f(g.gjac(2, 2)), 1.0f);
  EXPECT_EQ(f(g.resid(2)), 0.0f);
  EXPECT_NEAR(f(g.resid(3)), 4.0, 2e-6);
}

// ---------------------------------------------------------------------------------------------------------
// The iteration on whole problems, read back from the printed tables

struct NewtonRow {
  int newt;
  std::string bmax, dampg, stepnorm, potnorm, convgc;
};

// The "Newton iteration" rows: " iii  ffffffffffffffffeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee".
std::vector<NewtonRow> newton_rows(const std::string& out) {
  std::vector<std::string> lines = fc_test::records_of(out);
  auto at = std::find(lines.begin(), lines.end(), newton_heading.back());
  std::vector<NewtonRow> rows;
  if (at == lines.end()) return rows;
  for (++at; at != lines.end() && *at != " "; ++at) {
    const std::string& l = *at;
    if (l.size() != 55) {
      ADD_FAILURE() << "not a row of the table: " << l;
      break;
    }
    auto field = [&](std::size_t from, std::size_t width) {
      std::string s = l.substr(from, width);
      return s.substr(s.find_first_not_of(' '));
    };
    rows.push_back({std::stoi(l.substr(1, 3)), field(6, 8), field(14, 8), field(22, 11), field(33, 11), field(44, 11)});
  }
  return rows;
}

// A square of n by n nodes with spacing h, cut into two triangles per cell, its boundary held at 0.
std::string grid_problem(int n, double h, double source, int material) {
  std::ostringstream in;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) in << i * h << ' ' << j * h << '\n';
  }
  in << (n - 1) * h << ' ' << (n - 1) * h << '\n';
  auto node = [n](int i, int j) { return j * n + i + 1; };
  std::string last;
  for (int j = 0; j + 1 < n; ++j) {
    for (int i = 0; i + 1 < n; ++i) {
      std::ostringstream a, b;
      a << node(i, j) << ' ' << node(i + 1, j) << ' ' << node(i + 1, j + 1) << ' ' << source << ' ' << material;
      b << node(i, j) << ' ' << node(i + 1, j + 1) << ' ' << node(i, j + 1) << ' ' << source << ' ' << material;
      in << a.str() << '\n' << b.str() << '\n';
      last = b.str();
    }
  }
  in << last << '\n';
  int last_fixed = 0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      if (i == 0 || j == 0 || i == n - 1 || j == n - 1) {
        in << node(i, j) << " 0\n";
        last_fixed = node(i, j);
      }
    }
  }
  in << last_fixed << " 0\n";
  return in.str();
}

// A linear problem with zero prescribed potentials: every Newton step is exact, so the remaining error
// shrinks by the factor 1 - dampg; as fractions of the solution the errors are 1, 1/2, 1/4, 1/72, then
// 1/72 * 1/10082: convgc 1, 1, 1/3, 1/71 and about 1.4e-6.
TEST(SatmagIteration, ALinearProblemEndsAfterFiveSteps) {
  struct Case {
    const char* what;
    std::string input;
  };
  const Case cases[] = {
      {"one free node", corner_nodes + "1 2 3 1 0\n1 2 3 1 0\n2 0\n3 0\n3 0\n"},
      {"a 5 by 5 grid with 9 free nodes", grid_problem(5, 0.25, 1.0, 0)},
  };
  for (const Case& c : cases) {
    Result res = run_satmag(c.input);
    ASSERT_EQ(res.status, 0) << c.what << "\n" << res.err;
    std::vector<NewtonRow> rows = newton_rows(res.out);
    ASSERT_EQ(rows.size(), 5u) << c.what << "\n" << res.out;
    const char* dampg[5] = {"0.500", "0.500", "0.944", "1.000", "1.000"};
    const char* convgc[4] = {"1.00E+00", "1.00E+00", "3.33E-01", "1.41E-02"};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(rows[k].newt, k + 1) << c.what;
      EXPECT_EQ(rows[k].dampg, dampg[k]) << c.what << ", step " << k + 1;
      if (k < 4) {
        EXPECT_EQ(rows[k].convgc, convgc[k]) << c.what << ", step " << k + 1;
      }
    }
    EXPECT_NEAR(std::stod(rows[4].convgc), 1.0 / 72.0 / 10082.0 / (1.0 - 1.0 / 72.0 / 10082.0), 0.3e-6) << c.what;
    EXPECT_EQ(rows[0].bmax, "0.000") << c.what << ": assembled at the starting potentials";
  }
}

// ---------------------------------------------------------------------------------------------------------
// A saturated magnetic circuit, checked against the field equations in double precision

// The problem as echoed and solved, read back from the printed tables.
struct Printed {
  std::vector<double> x, y, pot;  // indexed from 0 for node 1
  struct Element {
    int v[3];
    double source;
    int material;
  };
  std::vector<Element> elements;
  std::set<int> fixed;
  std::vector<NewtonRow> rows;
};

// The lines of a table: after its column heading and the blank line below it, up to the next blank line.
std::vector<std::string> table(const std::vector<std::string>& lines, const std::string& heading) {
  std::vector<std::string> rows;
  auto at = std::find(lines.begin(), lines.end(), heading);
  if (at == lines.end() || ++at == lines.end()) return rows;
  for (++at; at != lines.end() && *at != " "; ++at) rows.push_back(*at);
  return rows;
}

Printed read_back(const std::string& out) {
  Printed p;
  std::vector<std::string> lines = fc_test::records_of(out);
  for (const std::string& l : table(lines, node_heading[4])) {
    std::istringstream s(l);
    int n;
    double x, y;
    s >> n >> x >> y;
    p.x.push_back(x);
    p.y.push_back(y);
  }
  for (const std::string& l : table(lines, element_heading[4])) {
    std::istringstream s(l);
    Printed::Element e{};
    s >> e.v[0] >> e.v[1] >> e.v[2] >> e.source >> e.material;
    p.elements.push_back(e);
  }
  for (const std::string& l : table(lines, fixed_heading[4])) {
    std::istringstream s(l);
    int n;
    s >> n;
    p.fixed.insert(n);
  }
  for (const std::string& l : table(lines, solution_heading[6])) {
    std::istringstream s(l);
    int n;
    double x, y, a;
    s >> n >> x >> y >> a;
    p.pot.push_back(a);
  }
  p.rows = newton_rows(out);
  return p;
}

struct Balance {
  double residual;  // largest magnitude of the residual at a free node
  double source;    // largest source term at a free node
};

// The Galerkin equations of the first-order triangle: for each free node i, the sum over its elements of
// source * area / 3 - nu * (grad phi_i . grad A) * area, with nu from the given reluctivity of (material, B^2).
Balance balance(const Printed& p, const std::function<double(int, double)>& reluctivity) {
  std::vector<double> resid(p.x.size(), 0.0), source(p.x.size(), 0.0);
  for (const Printed::Element& e : p.elements) {
    int n[3] = {e.v[0] - 1, e.v[1] - 1, e.v[2] - 1};
    double b[3], c[3];
    for (int i = 0; i < 3; ++i) {
      int j = (i + 1) % 3, k = (i + 2) % 3;
      b[i] = p.y[n[j]] - p.y[n[k]];
      c[i] = p.x[n[k]] - p.x[n[j]];
    }
    double det = b[0] * c[1] - b[1] * c[0];  // twice the signed area
    double area = std::abs(det) / 2.0;
    double ax = 0.0, ay = 0.0;
    for (int i = 0; i < 3; ++i) {
      ax += b[i] * p.pot[n[i]] / det;
      ay += c[i] * p.pot[n[i]] / det;
    }
    double nu = reluctivity(e.material, ax * ax + ay * ay);
    for (int i = 0; i < 3; ++i) {
      double flux = nu * (b[i] * ax + c[i] * ay) / det * area;  // nu grad phi_i . grad A, times the area
      resid[n[i]] += e.source * area / 3.0 - flux;
      source[n[i]] += std::abs(e.source) * area / 3.0;
    }
  }
  Balance bal{0.0, 0.0};
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (p.fixed.count(static_cast<int>(i) + 1) != 0) continue;
    bal.residual = std::max(bal.residual, std::abs(resid[i]));
    bal.source = std::max(bal.source, source[i]);
  }
  return bal;
}

TEST(SatmagIteration, ASaturatedCoreSatisfiesTheNonlinearEquations) {
  const std::string input = fc_test::read_file(std::string(SATMAG_EXAMPLES) + "/ccore.in");
  ASSERT_FALSE(input.empty());
  Result res = run_satmag(input);
  ASSERT_EQ(res.status, 0) << res.err;
  Printed p = read_back(res.out);
  ASSERT_EQ(p.pot.size(), p.x.size());
  ASSERT_FALSE(p.rows.empty());
  ASSERT_LT(p.rows.size(), 12u) << "converged before the limit";
  EXPECT_LE(std::stod(p.rows.back().convgc), 1.0e-5);

  Balance saturated = balance(p, [](int material, double b2) { return material == 0 ? 1.0 : Curve::value(b2); });
  EXPECT_LT(saturated.residual, 1e-3 * saturated.source);
  // The same potentials do not balance the equations of unsaturated iron: the curve matters here.
  Balance unsaturated = balance(p, [](int material, double) { return material == 0 ? 1.0 : Curve::nu[0]; });
  EXPECT_GT(unsaturated.residual, 0.05 * unsaturated.source);

  const double bmax = std::stod(p.rows.back().bmax);
  EXPECT_GE(bmax, 1.4) << "on the steep part of the curve";
  EXPECT_GT(Curve::value(bmax * bmax), 10.0 * Curve::nu[0]);
}

}  // namespace
