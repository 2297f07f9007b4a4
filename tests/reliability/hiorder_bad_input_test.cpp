// hiorder and hiordtri on bad input: every run ends with the report, the diagnostic and the status of
// docs/hiorder.md.  The runs read the committed universal matrix files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bad_input.h"
#include "capacity_note.h"
#include "files.h"
#include "hiorder.h"
#include "hiordtri.h"

namespace {

using namespace reliability;
using fc_test::node_echo;
using hiorder::MXELEM;
using hiorder::MXNODE;

// The echo "(1x, i3, 2x, i4, f10.5, 1x, 15i3)" of element ie, a triangle of source 1.0 with the node numbers
// `nodes`; an element number beyond three digits is printed as three asterisks.
std::string element_echo(int ie, const std::string& nodes) {
  // Three digits are all that i3 has room for, so the asterisks stand unless the next line
  // overwrites them: element 1000 keeps "***". The array is larger than the field needs so that
  // snprintf has room to spare.
  char number[16] = "***";
  // The width of 3 pads on the left as i3 does, so element 7 becomes "  7".
  if (ie <= 999) std::snprintf(number, sizeof number, "%3d", ie);
  std::string text = " ";
  text += number;
  // The five blanks are the 2x and the padding of "   3" in i4, and f10.5 gives "   1.00000". Of
  // the last three blanks one is the 1x and two are the padding of the first node number in i3, so
  // `nodes` must begin with a one-digit number without its padding, as "1  2  3" does.
  text += "     3   1.00000   ";
  return text + nodes;
}

// The programs read their data files from the current directory.
class InDataDirectory : public ::testing::Test {
  // GoogleTest makes a new fixture object for each TEST_F, so this member is constructed before
  // the test body and destroyed after it. A test written with plain TEST would not have it.
  fc_test::InDirectory here_{DATA_DIR};
};

// The headings, from their format texts.
const std::string node_heading = lines({" ", "", "        Input node list", "", "  Node      x           y", " "});
// Expected as the end of the report where the first element line is refused: the heading is out by
// then, but no element has been echoed.
const std::string element_heading =
    lines({" ", "", "         Input element list", "", "  No   Nodes  Source  Element node numbers", " "});
const std::string fixed_heading = lines({" ", "", "    Input fixed potentials", "", "      Node            Value", " "});

// The triangle (0,0), (1,0), (0,1) of order 1 with source 1, node 2 held at 0 and node 3 at 1: node 1 has
// potential area/3 + 0.5 = 0.66667, as on any first-order triangle.
const std::string nodes = "0 0\n1 0\n0 1\n0 1\n";        // lines 1-4
// A line equal to the one before it ends a list and is not stored, so these two lines make one
// element, just as the four node lines make three nodes. An input that is to keep a list going
// must therefore change from line to line.
const std::string element = "3 1.0 1 2 3\n3 1.0 1 2 3\n";  // lines 5-6
const std::string fixed = "2 0\n3 1\n";                    // lines 7-8; the end of the input ends the list
// Namespace constants are initialised from top to bottom, so this must stay below its three parts.
// The first line, "0 0\n", is 4 characters long, and shared_likenesses relies on that when it cuts
// it off with substr(4).
const std::string sample = nodes + element + fixed;
// The same text as element_echo(1, "1  2  3"). It is the last echo where the second element is
// refused, because a refused element is not echoed.
const std::string element_1 = lines({"   1     3   1.00000   1  2  3"});
// These echoes also precede the arithmetic faults: the potentials are read and printed before the
// elements are assembled and solved.
const std::string fixed_echo = lines({"        2            0.00000", "        3            1.00000"});
// The triangle has area 0.5, so the source puts 0.5/3 = 0.16667 on node 1, and the held values add
// 0.5 * 0 + 0.5 * 1 = 0.5, together 0.66667. Nodes 2 and 3 show their prescribed values.
const std::string solution =
    lines({" ", "", "", "            Final solution", "", "   i        x         y       Potential", "",
           "   1     0.00000   0.00000      0.66667", "   2     1.00000   0.00000      0.00000",
           "   3     0.00000   1.00000      1.00000"});

// The cases both programs share; start is the first node line that ends the node list at once.
std::vector<Ending> shared_endings(std::string_view program, const std::string& start) {
  auto diag = [program](std::string_view what) { return diagnostic(program, what); };
  // 1048576 digits, far beyond the 100 a number may have. The diagnostic quotes just the first 40,
  // hence substr(0, 40) in the expected text.
  const std::string megabyte(1 << 20, '7');
  return {
      {"empty input: the node list has no end-of-input action", "", 1,
       diag("input ended at once where more numbers were needed"), node_heading, 0},
      {"a Ctrl-Z line inside the node list", "0 0\n1 0\n\x1a\n0 1\n", 1,
       diag("input ended after line 2 where more numbers were needed"), lines({"   2     1.00000     0.00000"}), 0},
      {"the input ending before the element list", nodes, 1, diag("input ended after line 4 where more numbers were needed"),
       element_heading, 0},
      {"letters for a coordinate", "0 0\nx 1\n", 1, diag("input line 2: \"x\" is not a real number"),
       lines({"   1     0.00000     0.00000"}), 0},
      {"a real for a node count", nodes + "3.0 1.0 1 2 3\n", 1, diag("input line 5: \"3.0\" is not an integer"),
       element_heading, 0},
      {"a real for a node number", nodes + "3 1.0 1 2. 3\n", 1, diag("input line 5: \"2.\" is not an integer"),
       element_heading, 0},
      {"an integer beyond 32 bits", nodes + "3 1.0 1 2 2147483648\n", 1,
       diag("input line 5: \"2147483648\" is beyond the 32-bit integer range"), element_heading, 0},
      {"a real beyond the single range", nodes + "3 1e39 1 2 3\n", 1,
       diag("input line 5: \"1e39\" is beyond the single-precision range"), element_heading, 0},
      {"a NUL byte", nodes + std::string("3\0 1.0 1 2 3\n", 13), 1, diag("input line 5: \"3\\x00\" is not an integer"),
       element_heading, 0},
      {"binary garbage", "PK\x03\x04\x14\n", 1, diag("input line 1: \"PK\\x03\\x04\\x14\" is not a real number"),
       node_heading, 0},
      {"a value a megabyte long", nodes + element + megabyte + " 0\n", 1,
       diag("input line 7: \"" + megabyte.substr(0, 40) + "...\" is longer than the 100 characters a number may have"), fixed_heading, 0},
      {"CR alone does not end a line", "0 0\r1 0\r0 1\r", 1, diag("input line 1: \"0\\r1\" is not a real number"),
       node_heading, 0},
      {"a node list that never ends stops at the node beyond the capacity",
       numbered_lines(100000, [](int i) { return std::to_string(i) + " 0"; }), 1,
       diag("input line " + std::to_string(MXNODE + 1) + ", \"" + std::to_string(MXNODE + 1) + " 0\": " +
            fc_test::beyond_nodes()),
       lines({node_echo(MXNODE, MXNODE)}) + report("MESHIN", 101), 1},
      {"an element beyond the capacity",
       nodes + numbered_lines(MXELEM + 1, [](int i) { return i % 2 == 1 ? "3 1.0 1 2 3" : "3 1.0 1 3 2"; }), 1,
       diag("input line " + std::to_string(4 + MXELEM + 1) + (MXELEM % 2 == 0 ? ", \"3 1.0 1 2 3\": " : ", \"3 1.0 1 3 2\": ") +
            fc_test::beyond_elements("the node numbers")),
       lines({element_echo(MXELEM, MXELEM % 2 == 1 ? "1  2  3" : "1  3  2")}) + report("MESHIN", 102), 1},
      {"16 nodes in an element", nodes + "16 1.0 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3\n", 1,
       diag("input line 5, \"16 1.0 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3\": element 1 has 16 nodes, but an element has at most 15"), element_heading + report("MESHIN", 104), 1},
      {"the largest node count", nodes + "2147483647 1.0 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3\n", 1,
       diag("input line 5, \"2147483647 1.0 1 2 3 1 2 3 1 2 3 1 2 3 1...\": element 1 has 2147483647 nodes, but an "
            "element has at most 15"), element_heading + report("MESHIN", 104), 1},
      {"a potential list that never ends runs to the end of the input",
       nodes + element + numbered_lines(100000, [](int i) { return i % 2 == 1 ? "2 0" : "3 1"; }), 0, stop,
       fixed_echo + solution, 0},
      {"node 0 in an element", nodes + "3 1.0 0 2 3\n", 1, diag("input line 5, \"3 1.0 0 2 3\": element 1 names node 0, but the nodes are numbered 1 to 3"),
       element_heading + report("MESHIN", 103), 1},
      {"a negative node in an element", nodes + "3 1.0 1 -2 3\n", 1,
       diag("input line 5, \"3 1.0 1 -2 3\": element 1 names node -2, but the nodes are numbered 1 to 3"), element_heading + report("MESHIN", 103), 1},
      {"a node beyond nnodes in an element", nodes + "3 1.0 1 2 3\n3 1.0 1 2 4\n", 1,
       diag("input line 6, \"3 1.0 1 2 4\": element 2 names node 4, but the nodes are numbered 1 to 3"), element_1 + report("MESHIN", 103), 1},
      {"an element before any node", start + "\n3 1.0 1 2 3\n", 1, diag("input line 2, \"3 1.0 1 2 3\": element 1 names node 1, but the node list is empty"),
       element_heading + report("MESHIN", 103), 1},
      {"node 0 prescribed after another node", nodes + element + "2 0\n0 1\n", 1,
       diag("input line 8, \"0 1\": a potential is prescribed for node 0, but the nodes are numbered 1 to 3"), lines({"        2            0.00000"}) + report("MESHIN", 103), 1},
      {"a negative node prescribed", nodes + element + "-2 0\n", 1, diag("input line 7, \"-2 0\": a potential is prescribed for node -2, but the nodes are numbered 1 to 3"),
       fixed_heading + report("MESHIN", 103), 1},
      {"a node beyond nnodes prescribed", nodes + element + "4 0\n", 1,
       diag("input line 7, \"4 0\": a potential is prescribed for node 4, but the nodes are numbered 1 to 3"), fixed_heading + report("MESHIN", 103), 1},
      {"a node count without element matrices is left out", nodes + "4 1.0 3 2 1 1\n" + element + fixed, 0, stop,
       report("TRIELM", 1001) + solution, 1},
      // A negative count ends the element list: no element, so all three pivots are 0.
      {"a negative node count", nodes + "-3 1.0\n" + fixed, 2,
       diag("arithmetic fault in FWDSUB: division by zero (pivot 1 was 0.0: the matrix is singular; node 1 may belong "
            "to no element, or a part of the mesh may have no prescribed potential)"),
       fixed_echo + report("CHLSKY", 1) + report("CHLSKY", 2) + report("CHLSKY", 3), 3},
      {"a triangle of zero area", nodes + "3 1.0 1 2 2\n3 1.0 1 2 2\n" + fixed, 2,
       diag("arithmetic fault in TRIELM, element 1 (nodes 1 2 2): division by zero (the element has zero area)"),
       fixed_echo + report("TRIELM", 2001), 1},
      {"the whole sample", sample, 0, stop, fixed_echo + solution, 0},
  };
}

// Each entry pairs an altered input with the plain sample, and both must lead to the same outcome.
// In the last entry the line "2 5" after Ctrl-Z would change the potential of node 2 if it were
// read.
std::vector<Likeness> shared_likenesses() {
  // In the first entry the filled line takes the place of "0 0\n", which substr(4) removes, so the
  // node list keeps its length and order.
  return {
      {"text after the values up to the longest line", filled_line("0 0 ", 'x') + "\n" + sample.substr(4), sample, 0},
      {"a megabyte of empty lines inside a list", nodes + std::string(1 << 20, '\n') + element + fixed, sample, 0},
      {"CR LF line ends", "0 0\r\n1 0\r\n0 1\r\n0 1\r\n3 1.0 1 2 3\r\n3 1.0 1 2 3\r\n2 0\r\n3 1\r\n", sample, 0},
      {"a Ctrl-Z line ends the input", sample + "\x1a\n2 5\n", sample, 0},
  };
}

TEST_F(InDataDirectory, HiorderEndsAsDocumented) {
  std::vector<Ending> cases = shared_endings("hiorder", "1.0e30 1.0e30");
  // All eight nodes on the x axis: the Jacobian determinant is 0 at every point, the first one included.
  cases.push_back({"a quadrilateral on a straight line",
                   "1 0\n2 0\n3 0\n4 0\n5 0\n6 0\n7 0\n8 0\n8 0\n8 1.0 1 2 3 4 5 6 7 8\n8 1.0 1 2 3 4 5 6 7 8\n1 0\n", 2,
                   diagnostic("hiorder", "arithmetic fault in ISOSHP, element 1 (nodes 1 2 3 4 5 6 7 8): division by zero (the Jacobian "
                        "determinant is 0 at a Gauss point: check that no two nodes coincide and that the nodes go "
                        "round the element in order)"),
                   lines({"        1            0.00000"}), 0});
  // The name must be the one given to shared_endings above, since the expected diagnostics were
  // built with it.
  check_endings("hiorder", hiorder::main_routine, cases);
}

TEST_F(InDataDirectory, HiordtriEndsAsDocumented) {
  // The start line differs from that of hiorder, 1.0e35 against 1.0e30; with the wrong one the
  // line would count as an ordinary node.
  std::vector<Ending> cases = shared_endings("hiordtri", "1.0e35 1.0e35");
  // Not a shared case, because hiorder does compute eight-node elements. Here the element is
  // reported and passed over, and the triangle after it still gives the usual solution with status
  // 0.
  cases.push_back({"an eight-node element is left out", nodes + "8 1.0 3 2 1 3 2 1 3 2\n" + element + fixed, 0, stop,
                   report("TRIELM", 1001) + solution, 1});
  check_endings("hiordtri", hiordtri::main_routine, cases);
}

// One list serves both programs, as none of its inputs needs a start line of the program's own.
TEST_F(InDataDirectory, WhatIsIgnoredChangesNothing) {
  check_likenesses("hiorder", hiorder::main_routine, shared_likenesses());
  check_likenesses("hiordtri", hiordtri::main_routine, shared_likenesses());
}

}  // namespace
