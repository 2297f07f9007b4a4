// Whole runs of hiorder and hiordtri: the exact bytes of standard output and standard error, and the
// exit status.  Every printed value follows from the format texts and from a field that the elements
// reproduce exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "capacity_note.h"
#include "files.h"
#include "harness.h"
#include "hiorder.h"
#include "hiordtri.h"

namespace {

using harness::lines;

// A program's name and its entry point, so that one test body can run both programs. The name also
// begins the diagnostics expected on standard error.
struct Program {
  const char* name;
  fc::MainRoutine routine;
};

const Program hiorder_program = {"hiorder", hiorder::main_routine};
const Program hiordtri_program = {"hiordtri", hiordtri::main_routine};

// The directory object has a name so that it lives until the run has returned; as an unnamed
// temporary it would be destroyed before the program started.
harness::Result run(const Program& p, std::string_view input) {
  harness::InDirectory in(harness::data_dir());
  return harness::run(p.name, p.routine, input);
}

using fc_test::stop;

// The four headings are spelled out once and appear in this order in a full run: nodes, elements,
// fixed potentials, solution. The blank lines before and after the text belong to the exact bytes
// compared, and the solution heading has one more in front than the others.
const std::string node_heading =
    lines({" ", " ", "        Input node list", " ", "  Node      x           y", " "});
const std::string element_heading =
    lines({" ", " ", "         Input element list", " ", "  No   Nodes  Source  Element node numbers", " "});
const std::string fixed_heading =
    lines({" ", " ", "    Input fixed potentials", " ", "      Node            Value", " "});
const std::string solution_heading =
    lines({" ", " ", " ", "            Final solution", " ", "   i        x         y       Potential", " "});

// x^2 - y^2 on [0, 2] x [0, 1]: an eight-node square on [0, 1] x [0, 1] and two second-order triangles on
// [1, 2] x [0, 1].  Both element kinds hold every quadratic, so the two free nodes (1, 0.5) and (1.5, 0.5)
// carry 0.75 and 2.0.
constexpr std::string_view mixed_input =
    "0 0\n0.5 0\n1 0\n1.5 0\n2 0\n0 0.5\n1 0.5\n1.5 0.5\n2 0.5\n0 1\n0.5 1\n1 1\n1.5 1\n2 1\n2 1\n"
    "8 0  12 11 10 6 1 2 3 7\n"
    "6 0  3 4 8 5 9 14\n"
    "6 0  3 8 7 14 13 12\n"
    "6 0  3 8 7 14 13 12\n"
    "1 0\n2 0.25\n3 1\n4 2.25\n5 4\n6 -0.25\n9 3.75\n10 -1\n11 -0.75\n12 0\n13 1.25\n14 3\n";

// The quadrilateral is numbered counterclockwise from its corner (1, 1), and the triangles row by
// row from their first vertex. Nodes 7 and 8 have no prescribed potential, so their values 1 -
// 0.25 = 0.75 and 2.25 - 0.25 = 2 are the ones the program has to solve for. Node 7 belongs to
// both element kinds, so it also checks that they fit together along the shared side.
TEST(HiorderRun, AMixedMeshOfAQuadrilateralAndSecondOrderTriangles) {
  const harness::Result r = run(hiorder_program, mixed_input);
  // The line that repeats its predecessor to end a list is not echoed, so 15 node lines in the
  // input give 14 printed ones, and four element lines give three.
  const std::string expected =
      node_heading +
      lines({"   1     0.00000     0.00000", "   2     0.50000     0.00000", "   3     1.00000     0.00000",
             "   4     1.50000     0.00000", "   5     2.00000     0.00000", "   6     0.00000     0.50000",
             "   7     1.00000     0.50000", "   8     1.50000     0.50000", "   9     2.00000     0.50000",
             "  10     0.00000     1.00000", "  11     0.50000     1.00000", "  12     1.00000     1.00000",
             "  13     1.50000     1.00000", "  14     2.00000     1.00000"}) +
      element_heading +
      lines({"   1     8   0.00000  12 11 10  6  1  2  3  7", "   2     6   0.00000   3  4  8  5  9 14",
             "   3     6   0.00000   3  8  7 14 13 12"}) +
      fixed_heading +
      lines({"        1            0.00000", "        2            0.25000", "        3            1.00000",
             "        4            2.25000", "        5            4.00000", "        6           -0.25000",
             "        9            3.75000", "       10           -1.00000", "       11           -0.75000",
             "       12            0.00000", "       13            1.25000", "       14            3.00000"}) +
      solution_heading +
      lines({"   1     0.00000   0.00000      0.00000", "   2     0.50000   0.00000      0.25000",
             "   3     1.00000   0.00000      1.00000", "   4     1.50000   0.00000      2.25000",
             "   5     2.00000   0.00000      4.00000", "   6     0.00000   0.50000     -0.25000",
             "   7     1.00000   0.50000      0.75000", "   8     1.50000   0.50000      2.00000",
             "   9     2.00000   0.50000      3.75000", "  10     0.00000   1.00000     -1.00000",
             "  11     0.50000   1.00000     -0.75000", "  12     1.00000   1.00000      0.00000",
             "  13     1.50000   1.00000      1.25000", "  14     2.00000   1.00000      3.00000"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, stop);
}

// -(x^2 + y^2)/4 with the source 1 on [0, 2] x [0, 2]: four second-order triangles around (1, 1).
constexpr std::string_view poisson_input =
    "0 0\n1 0\n2 0\n0 1\n1 1\n2 1\n0 2\n1 2\n2 2\n0.5 0.5\n1.5 0.5\n1.5 1.5\n0.5 1.5\n0.5 1.5\n"
    "6 1  1 2 10 3 11 5\n"
    "6 1  3 6 11 9 12 5\n"
    "6 1  9 8 12 7 13 5\n"
    "6 1  7 4 13 1 10 5\n"
    "6 1  7 4 13 1 10 5\n"
    "1 0\n2 -0.25\n3 -1\n4 -0.25\n6 -1.25\n7 -1\n8 -1.25\n9 -2\n";

// The Laplacian of -(x^2 + y^2)/4 is -1, which matches the source 1, and second-order triangles
// hold the quadratic exactly. The free nodes are 5 and 10 to 13. Node 11 at (1.5, 0.5), for
// example, must come out as -(2.25 + 0.25)/4 = -0.625.
TEST(HiorderAndHiordtri, ATriangleProblemPrintsTheSameInBoth) {
  const std::string expected =
      node_heading +
      lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000", "   3     2.00000     0.00000",
             "   4     0.00000     1.00000", "   5     1.00000     1.00000", "   6     2.00000     1.00000",
             "   7     0.00000     2.00000", "   8     1.00000     2.00000", "   9     2.00000     2.00000",
             "  10     0.50000     0.50000", "  11     1.50000     0.50000", "  12     1.50000     1.50000",
             "  13     0.50000     1.50000"}) +
      element_heading +
      lines({"   1     6   1.00000   1  2 10  3 11  5", "   2     6   1.00000   3  6 11  9 12  5",
             "   3     6   1.00000   9  8 12  7 13  5", "   4     6   1.00000   7  4 13  1 10  5"}) +
      fixed_heading +
      lines({"        1            0.00000", "        2           -0.25000", "        3           -1.00000",
             "        4           -0.25000", "        6           -1.25000", "        7           -1.00000",
             "        8           -1.25000", "        9           -2.00000"}) +
      solution_heading +
      lines({"   1     0.00000   0.00000      0.00000", "   2     1.00000   0.00000     -0.25000",
             "   3     2.00000   0.00000     -1.00000", "   4     0.00000   1.00000     -0.25000",
             "   5     1.00000   1.00000     -0.50000", "   6     2.00000   1.00000     -1.25000",
             "   7     0.00000   2.00000     -1.00000", "   8     1.00000   2.00000     -1.25000",
             "   9     2.00000   2.00000     -2.00000", "  10     0.50000   0.50000     -0.12500",
             "  11     1.50000   0.50000     -0.62500", "  12     1.50000   1.50000     -1.12500",
             "  13     0.50000   1.50000     -0.62500"});
  // Both programs are held to one expected text, so any difference in layout or in the printed
  // digits between them fails here.
  for (const Program& p : {hiorder_program, hiordtri_program}) {
    const harness::Result r = run(p, poisson_input);
    EXPECT_EQ(r.status, 0) << p.name;
    EXPECT_EQ(r.out, expected) << p.name;
    EXPECT_EQ(r.err, stop) << p.name;
  }
}

// hiorder compares the first node line with (1.0e30, 1.0e30), hiordtri with (1.0e35, 1.0e35).  The
// program whose list ends at once reads "0 0" as an element line of no nodes and meets the end of the
// input in the fixed-potential list, the normal end; the other takes both lines as nodes and meets the
// end of the input in the node list.
TEST(HiorderAndHiordtri, TheNodeListStartsFrom1e30InHiorderAnd1e35InHiordtri) {
  // With no nodes, elements or potentials the run still prints all four headings and a final blank
  // line, and ends normally.
  const std::string empty_problem =
      node_heading + element_heading + fixed_heading + solution_heading + lines({" "});
  // The value 1.0e30 or 1.0e35 does not fit the ten-column field and prints as asterisks. The
  // missing element heading shows that the run ended while still reading nodes.
  const std::string two_nodes =
      node_heading + lines({"   1  **********  **********", "   2     0.00000     0.00000"});
  struct Case {
    const char* what;
    Program program;
    std::string_view input;
    int status;
    std::string out, err;
  };
  // Each input goes to both programs with opposite outcomes, so a starting value shared by the two
  // could not pass.
  const Case cases[] = {
      {"1.0e30 in hiorder", hiorder_program, "1.0e30 1.0e30\n0 0\n", 0, empty_problem, stop},
      {"1.0e30 in hiordtri", hiordtri_program, "1.0e30 1.0e30\n0 0\n", 1, two_nodes,
       "hiordtri: input ended after line 2 where more numbers were needed\n"},
      {"1.0e35 in hiordtri", hiordtri_program, "1.0e35 1.0e35\n0 0\n", 0, empty_problem, stop},
      {"1.0e35 in hiorder", hiorder_program, "1.0e35 1.0e35\n0 0\n", 1, two_nodes,
       "hiorder: input ended after line 2 where more numbers were needed\n"},
  };
  for (const Case& c : cases) {
    const harness::Result r = run(c.program, c.input);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// x + 2y on the unit square, four first-order triangles around (0.5, 0.5) and, as element 2, one whose node
// count has no element matrices in the program: it is reported and left out, and the centre carries 1.5.
TEST(HiorderAndHiordtri, AnElementWithoutMatricesIsReportedAndLeftOut) {
  struct Case {
    Program program;
    const char* element;
    const char* echo;
  };
  // hiorder has matrices for eight nodes, so the eight-node line is tried on hiordtri only, and
  // hiorder gets counts of 4 and 1. The source 2.0 on these elements would shift the centre away
  // from 1.5 if any of them were assembled.
  const Case cases[] = {
      {hiordtri_program, "8 2.0  1 2 3 4 5 4 3 2", "   2     8   2.00000   1  2  3  4  5  4  3  2"},
      {hiorder_program, "4 2.0  1 2 3 4", "   2     4   2.00000   1  2  3  4"},
      {hiorder_program, "1 2.0  5", "   2     1   2.00000   5"},
  };
  for (const Case& c : cases) {
    // The odd element stands second, which gives the number 1002, and the four triangles around it
    // cover the whole square. Its node numbers are all within 1 to 5, so MESHIN accepts the line
    // and the refusal comes later, from TRIELM.
    const std::string input = std::string("0 0\n1 0\n1 1\n0 1\n0.5 0.5\n0.5 0.5\n3 0 1 2 5\n") + c.element +
                              "\n3 0 2 3 5\n3 0 3 4 5\n3 0 4 1 5\n3 0 4 1 5\n1 0\n2 1\n3 3\n4 2\n4 2\n";
    // The report stands between the fixed potentials and the solution heading, because the
    // elements are built after all input has been echoed and before the system is solved. The run
    // still ends with status 0.
    const std::string expected =
        node_heading +
        lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000", "   3     1.00000     1.00000",
               "   4     0.00000     1.00000", "   5     0.50000     0.50000"}) +
        element_heading +
        lines({"   1     3   0.00000   1  2  5", c.echo, "   3     3   0.00000   2  3  5",
               "   4     3   0.00000   3  4  5", "   5     3   0.00000   4  1  5"}) +
        fixed_heading +
        lines({"        1            0.00000", "        2            1.00000", "        3            3.00000",
               "        4            2.00000"}) +
        lines({" ", " Error  in  routine TRIELM, error number  1002"}) + solution_heading +
        lines({"   1     0.00000   0.00000      0.00000", "   2     1.00000   0.00000      1.00000",
               "   3     1.00000   1.00000      3.00000", "   4     0.00000   1.00000      2.00000",
               "   5     0.50000   0.50000      1.50000"});
    const harness::Result r = run(c.program, input);
    EXPECT_EQ(r.status, 0) << c.program.name << " " << c.element;
    EXPECT_EQ(r.out, expected) << c.program.name << " " << c.element;
    EXPECT_EQ(r.err, stop) << c.program.name << " " << c.element;
  }
}

TEST(HiorderAndHiordtri, ADegenerateTriangleIsReportedBeforeItsDivisionByZeroEndsTheRun) {
  // Nodes 1, 2 and 3 lie on the x axis, so element 2 has no area, while element 1 is sound. The
  // number 2002 is 2000 plus the element number.
  constexpr std::string_view input = "0 0\n1 0\n2 0\n0 1\n0 1\n3 0 1 2 4\n3 0 1 2 3\n3 0 1 2 3\n1 0\n";
  for (const Program& p : {hiorder_program, hiordtri_program}) {
    const harness::Result r = run(p, input);
    // The tail begins with the last echoed potential, which shows that nothing is printed between
    // the input and the report, and that the report is the last output.
    const std::string tail = lines({"        1            0.00000", " ", " Error  in  routine TRIELM, error number  2002"});
    // An arithmetic fault ends with status 2, whereas refused or incomplete input ends with status
    // 1.
    EXPECT_EQ(r.status, 2) << p.name;
    // Needed before the next line: with a shorter output the subtraction of the unsigned sizes
    // would wrap around, and substr would throw instead of giving a readable failure.
    ASSERT_GE(r.out.size(), tail.size()) << p.name;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << p.name;
    EXPECT_EQ(r.err, std::string(p.name) +
                         ": arithmetic fault in TRIELM, element 2 (nodes 1 2 3): division by zero (the element has "
                         "zero area)\n");
  }
}

// Input beyond the capacities is refused with a report on standard output and a diagnostic naming the
// line, before anything is solved.
TEST(HiorderAndHiordtri, InputBeyondTheCapacitiesIsRefused) {
  std::string many_nodes;
  // Each x differs from the one before, so no line ends the list early and the line after the last
  // permitted node is the one refused.
  for (int k = 1; k <= hiorder::MXNODE + 1; ++k) many_nodes += std::to_string(k) + " 0\n";
  std::string many_elements = "0 0\n1 0\n0 1\n0 1\n";
  // Two orders of the same three nodes take turns, because a repeated line would end the element
  // list. A permutation counts as a new element, so the list runs on to the capacity.
  for (int e = 1; e <= hiorder::MXELEM + 1; ++e) many_elements += e % 2 == 1 ? "3 0 1 2 3\n" : "3 0 2 1 3\n";
  const std::string three_nodes = "0 0\n1 0\n0 1\n0 1\n";
  struct Case {
    const char* what;
    std::string input;
    int number;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"the node beyond the capacity", many_nodes, 101,
       "input line " + std::to_string(hiorder::MXNODE + 1) + ", \"" + std::to_string(hiorder::MXNODE + 1) + " 0\": " +
           fc_test::beyond_nodes()},
      {"the element beyond the capacity", many_elements, 102,
       "input line " + std::to_string(4 + hiorder::MXELEM + 1) + (hiorder::MXELEM % 2 == 0 ? ", \"3 0 1 2 3\": " : ", \"3 0 2 1 3\": ") +
           fc_test::beyond_elements("the node numbers")},
      {"an element node beyond the nodes", three_nodes + "3 0 1 2 4\n", 103,
       "input line 5, \"3 0 1 2 4\": element 1 names node 4, but the nodes are numbered 1 to 3"},
      {"an element node 0", three_nodes + "3 0 1 2 3\n3 0 1 0 3\n", 103,
       "input line 6, \"3 0 1 0 3\": element 2 names node 0, but the nodes are numbered 1 to 3"},
      {"a prescribed node beyond the nodes", three_nodes + "3 0 1 2 3\n3 0 1 2 3\n1 1.0\n5 1.0\n", 103,
       "input line 8, \"5 1.0\": a potential is prescribed for node 5, but the nodes are numbered 1 to 3"},
      {"a prescribed node below 1", three_nodes + "3 0 1 2 3\n3 0 1 2 3\n1 1.0\n-2 1.0\n", 103,
       "input line 8, \"-2 1.0\": a potential is prescribed for node -2, but the nodes are numbered 1 to 3"},
      {"a node count above 15", three_nodes + "16 0 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3 1\n", 104,
       "input line 5, \"16 0 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3 1\": element 1 has 16 nodes, but an element has at "
       "most 15"},
  };
  for (const Program& p : {hiorder_program, hiordtri_program}) {
    for (const Case& c : cases) {
      const harness::Result r = run(p, c.input);
      char report[64];
      // The number is right-aligned in five columns, so 101 follows the text after two extra
      // spaces. The finished line is 46 characters long and fits the buffer.
      std::snprintf(report, sizeof report, " Error  in  routine MESHIN, error number %5d", c.number);
      const std::string tail = lines({" ", report});
      EXPECT_EQ(r.status, 1) << p.name << ": " << c.what;
      ASSERT_GE(r.out.size(), tail.size()) << p.name << ": " << c.what;
      EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << p.name << ": " << c.what;
      // Searching the whole output, and not just its tail, makes sure that no solution was printed
      // ahead of the report.
      EXPECT_EQ(r.out.find("Final solution"), std::string::npos) << p.name << ": " << c.what;
      EXPECT_EQ(r.err, std::string(p.name) + ": " + c.diagnostic + "\n") << c.what;
    }
  }
}

// The shipped hiordtri example: Saint-Venant's cubic on an equilateral triangle of side 2, four fourth-order
// triangles.  At the lattice node i steps (of h/8, h = sqrt 3) from the bottom side, j from the left side
// and k = 8 - i - j from the right side the cubic is h^2 i j k / 512 = 3 i j k / 512, and no such value lies
// on a halfway point of the fifth decimal.
TEST(HiorderExamples, TheFourthOrderTriangleCarriesTheExactCubic) {
  const std::string input = fc_test::read_file(std::string(HIORDER_EXAMPLES_DIR) + "/hiordtri/triangle.in");
  // An unreadable or missing example should fail here with a clear cause, before the program is
  // run on nothing.
  ASSERT_FALSE(input.empty());
  const harness::Result r = run(hiordtri_program, input);
  ASSERT_EQ(r.status, 0) << r.err;
  // The capital P matters: the heading of the fixed potentials spells the word in lower case, so
  // the first match lies in the solution heading. The two getline calls then drop the rest of that
  // line and the blank line below it.
  std::istringstream out(r.out.substr(r.out.find("Potential")));
  std::string line;
  std::getline(out, line);
  std::getline(out, line);
  int nodes = 0;
  while (std::getline(out, line)) {
    // A solution line has 39 columns, and getline leaves the carriage return in place, which makes
    // 40. The fixed column positions below depend on this length: x in columns 6 to 15, y in 16 to
    // 25 and the potential in 29 to 38, counted from 0.
    ASSERT_EQ(line.size(), 40u) << line;
    const double x = std::stod(line.substr(6, 10)), y = std::stod(line.substr(16, 10));
    // Inverts the lattice: y = i * sqrt(3) / 8 and x = j / 4 + i / 8, as each row up shifts the
    // left side by half a step of 1/4. Rounding to whole numbers removes the error of the five
    // printed decimals.
    const long i = std::lround(y * 8 / std::sqrt(3.0));
    const long j = std::lround((x - i / 8.0) * 4);
    const long k = 8 - i - j;
    char expected[16];
    // For i = 2, j = 3, k = 3 this is 54 / 512 = 0.10546875, printed as 0.10547. On a side of the
    // triangle one factor is 0 and so is the value.
    std::snprintf(expected, sizeof expected, "%10.5f", 3.0 * static_cast<double>(i * j * k) / 512);
    EXPECT_EQ(line.substr(29, 10), expected) << line;
    ++nodes;
  }
  // A lattice with eight steps per side has 9 * 10 / 2 = 45 nodes. Without this check an output
  // with no solution lines would pass, since the loop would compare nothing.
  EXPECT_EQ(nodes, 45);
}

}  // namespace
