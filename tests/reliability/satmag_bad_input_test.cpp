// satmag on bad input: every run ends with the report, the diagnostic and the status of docs/satmag.md.
#include <gtest/gtest.h>

#include <string>

#include "bad_input.h"
#include "capacity_note.h"
#include "satmag.h"

namespace {

using namespace reliability;
using fc_test::node_echo;
using satmag::MXELEM;
using satmag::MXNODE;

// Supplies the program name, so the cases below give only the text that follows it. Cases that end
// with status 0 expect stop instead.
std::string diag(std::string_view what) { return diagnostic("satmag", what); }

// The headings, from their format texts.
const std::string node_heading = lines({" ", "", "        Input node list", "", "   n        x           y", " "});
// This is the expected end of the output when the first element line is refused, since no element
// has been echoed yet. Once one is accepted, its echo row takes that place, as in the case whose
// second element names node 4. A refusal by MESHIN adds its report after either.
const std::string element_heading =
    lines({" ", "", "      Input element list", "", "   i     j     k      Source   Material", " "});
// Ends the output when the first potential line is refused. Node and value are both read before
// the echo, so "2 \0" leaves no row although its node number is good.
const std::string fixed_heading = lines({" ", "", "    Input fixed potentials", "", "      node            value", " "});
// Unlike the three headings above, this one has no blank record at its end, because the rows of
// the steps follow directly. It ends the output when a fault in the first step comes before any
// row is printed.
const std::string newton_heading =
    lines({" ", "                Newton iteration", "", " newt    B max   dampg   stepnorm    potnorm     convgc"});
// The final table up to its first data descriptor: " ", four empty records... as its format lays out.
const std::string solution_heading =
    lines({" ", "", "", "", "            Final solution", "", "   i        x         y       potential", ""});

// A linear problem: the triangle (0,0), (1,0), (0,1) of material 0 with source 6, nodes 2 and 3 held at 0.
// Node 1's equation is 1 p = 6 area / 3, so p = 1; the damped iteration converges in 5 steps, to far
// below the fifth decimal.
const std::string nodes = "0 0\n1 0\n0 1\n0 1\n";  // lines 1-4
const std::string element = "1 2 3 6 0\n1 2 3 6 0\n";  // lines 5-6
// Left open so that a case can choose how the list ends: "3 0" repeats node 3 and closes it, a bad
// line is refused, and nothing more gives the reported early end of input.
const std::string fixed = "2 0\n3 0\n";                  // lines 7-8, without the terminator
// Nine lines, the last repeating node 3 to close the potential list. The first must stay "0 0" and
// a line feed, four characters, because a case below replaces it by way of substr(4).
const std::string sample = nodes + element + fixed + "3 0\n";
// Must stay below solution_heading: namespace-scope strings of one source file are initialized in
// the order of their definitions, and this one copies that text.
const std::string solution = solution_heading + lines({"   1     0.00000   0.00000      1.00000",
                                                       "   2     1.00000   0.00000      0.00000",
                                                       "   3     0.00000   1.00000      0.00000"});

// With no node, every step solves nothing: both norms stay at 1.0e-35, convgc at 1 and dampg at 0.5, for
// all 12 steps.
const std::string empty_run_end = lines({"  12     0.000   0.500   1.00E-35   1.00E-35   1.00E+00"}) + solution_heading + lines({" "});

// Status 0 is a finished run, 1 refused input and 2 an arithmetic fault. Among the refusals, an
// unreadable number gives a diagnostic without a report, while a value that reads well but does
// not fit the mesh also gets MESHIN's report 101 (nodes), 102 (elements) or 103 (node numbers).
TEST(SatmagBadInput, EndsAsDocumented) {
  // 1048576 digits, a well-formed number, so only its length can be the reason for refusing it.
  // The diagnostic quotes the first 40.
  const std::string megabyte(1 << 20, '7');
  // Each case gives a description, the input, the status, the diagnostic, the end of the output
  // and the number of error reports. Inputs holding a NUL need the explicit length, or the string
  // would stop there. The element generator alternates two vertex orders because a repeated triple
  // would end the list; odd elements are "1 2 3", so with an even MXELEM the refused element
  // MXELEM + 1 is "1 2 3" and the last one echoed is "1 3 2". The endless potential list
  // alternates nodes 2 and 3 for the same reason, and rewrites the same zeros.
  check_endings("satmag", satmag::main_routine, {
      {"empty input: no node, and the iteration runs its 12 steps on nothing", "", 0, stop, empty_run_end, 1},
      {"a Ctrl-Z line at the start is the end of the input", "\x1a\n0 0\n", 0, stop, empty_run_end, 1},
      {"letters for a coordinate", "0 0\nx 1\n", 1, diag("input line 2: \"x\" is not a real number"),
       lines({"   1     0.00000     0.00000"}), 0},
      {"a real for a node number", nodes + "1 2. 3 6 0\n", 1, diag("input line 5: \"2.\" is not an integer"),
       element_heading, 0},
      {"a real for a material number", nodes + "1 2 3 6 1.5\n", 1, diag("input line 5: \"1.5\" is not an integer"),
       element_heading, 0},
      {"an integer beyond 32 bits", nodes + "1 2 3 6 2147483648\n", 1,
       diag("input line 5: \"2147483648\" is beyond the 32-bit integer range"), element_heading, 0},
      {"a real beyond the single range", nodes + "1 2 3 -4e38 0\n", 1,
       diag("input line 5: \"-4e38\" is beyond the single-precision range"), element_heading, 0},
      {"NUL bytes", nodes + element + std::string("2 \0\n", 4), 1, diag("input line 7: \"\\x00\" is not a real number"),
       fixed_heading, 0},
      {"binary garbage", std::string("\x1f\x8b\x08\x00\n", 5), 1, diag("input line 1: \"\\x1f\\x8b\\x08\\x00\" is not a real number"),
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
       nodes + numbered_lines(MXELEM + 1, [](int i) { return i % 2 == 1 ? "1 2 3 6 0" : "1 3 2 6 0"; }), 1,
       diag("input line " + std::to_string(4 + MXELEM + 1) + (MXELEM % 2 == 0 ? ", \"1 2 3 6 0\": " : ", \"1 3 2 6 0\": ") +
            fc_test::beyond_elements("the vertex triple")),
       lines({MXELEM % 2 == 1 ? "   1     2     3     6.00000      0" : "   1     3     2     6.00000      0"}) +
           report("MESHIN", 102), 1},
      {"a potential list that never ends runs to the end of the input",
       nodes + element + numbered_lines(100000, [](int i) { return i % 2 == 1 ? "2 0" : "3 0"; }), 0, stop, solution, 1},
      {"node 0 in an element", nodes + "0 2 3 6 0\n", 1,
       diag("input line 5, \"0 2 3 6 0\": element 1 names node 0, but the nodes are numbered 1 to 3"),
       element_heading + report("MESHIN", 103), 1},
      {"a negative node in an element", nodes + "1 2 -3 6 0\n", 1,
       diag("input line 5, \"1 2 -3 6 0\": element 1 names node -3, but the nodes are numbered 1 to 3"),
       element_heading + report("MESHIN", 103), 1},
      {"a node beyond nnodes in an element", nodes + "1 2 3 6 0\n4 2 3 6 0\n", 1,
       diag("input line 6, \"4 2 3 6 0\": element 2 names node 4, but the nodes are numbered 1 to 3"),
       lines({"   1     2     3     6.00000      0"}) + report("MESHIN", 103), 1},
      {"an element before any node", "1.0e35 1.0e35\n1 2 3 6 0\n", 1,
       diag("input line 2, \"1 2 3 6 0\": element 1 names node 1, but the node list is empty"),
       element_heading + report("MESHIN", 103), 1},
      {"node 0 prescribed after another node", nodes + element + "2 0\n0 1\n", 1,
       diag("input line 8, \"0 1\": a potential is prescribed for node 0, but the nodes are numbered 1 to 3"),
       lines({"        2            0.00000"}) + report("MESHIN", 103), 1},
      {"a negative node prescribed", nodes + element + "-2 0\n", 1,
       diag("input line 7, \"-2 0\": a potential is prescribed for node -2, but the nodes are numbered 1 to 3"),
       fixed_heading + report("MESHIN", 103), 1},
      {"a node beyond nnodes prescribed", nodes + element + "4 0\n", 1,
       diag("input line 7, \"4 0\": a potential is prescribed for node 4, but the nodes are numbered 1 to 3"),
       fixed_heading + report("MESHIN", 103), 1},
      {"an element with a repeated node", nodes + "1 2 2 6 0\n1 2 2 6 0\n" + fixed + "3 0\n", 2,
       diag("arithmetic fault in TRIMAT, element 1 (nodes 1 2 2): division by zero (the element has zero area)"), newton_heading, 0},
      {"the whole sample", sample, 0, stop, solution, 0},
  });
}

// Each input is paired with a plainer one that must give the same results; the number at the end
// is how many more error reports the first may produce.
TEST(SatmagBadInput, WhatIsIgnoredChangesNothing) {
  // The Ctrl-Z case is compared with the unterminated input, not with sample: both then report the
  // early end, so the difference is 0. Were the "3 0" after the Ctrl-Z read, it would close the
  // list and that report would be missing.
  check_likenesses("satmag", satmag::main_routine, {
      {"text after the values up to the longest line", filled_line("0 0 ", 'x') + "\n" + sample.substr(4), sample, 0},
      {"a megabyte of empty lines inside a list", nodes + std::string(1 << 20, '\n') + element + fixed + "3 0\n", sample, 0},
      {"CR LF line ends", "0 0\r\n1 0\r\n0 1\r\n0 1\r\n1 2 3 6 0\r\n1 2 3 6 0\r\n2 0\r\n3 0\r\n3 0\r\n", sample, 0},
      {"the input ending inside the last list is reported, and changes nothing else", nodes + element + fixed, sample, 1},
      {"a Ctrl-Z line ends the input", nodes + element + fixed + "\x1a\n3 0\n", nodes + element + fixed, 0},
  });
}

}  // namespace
