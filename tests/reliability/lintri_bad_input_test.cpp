// lintri on bad input: every run ends with the report, the diagnostic and the status of docs/lintri.md.
#include <gtest/gtest.h>

#include <string>

#include "bad_input.h"
#include "capacity_note.h"
#include "lintri.h"

namespace {

using namespace reliability;
using fc_test::node_echo;
using lintri::MXELEM;
using lintri::MXNODE;

// A function for the whole file, as just one program is tested here; it puts the program's name
// into each expected diagnostic.
std::string diag(std::string_view what) { return diagnostic("lintri", what); }

// The headings, from their format texts.
const std::string node_heading = lines({" ", "", "        Input node list", "   n        x           y", " "});
// Expected where the first element line is refused, whether a value cannot be read or a node
// number is out of range: the check comes before the echo, so nothing follows the heading.
const std::string element_heading = lines({" ", "", "      Input element list", "   i     j     k      Source", " "});
// The closing " " is a line of its own and stays in the report when echoes follow, as the case of
// the whole sample shows.
const std::string fixed_heading = lines({" ", "", "     Input fixed potentials", "      node            value", " "});
// The solution table's headings up to its first data descriptor, with the " " that stands before it.
const std::string solution_heading =
    lines({" ", "", "            Final solution", "   i        x         y       potential", "", " "});

// The sample problem: the triangle (0,0), (1,0), (0,1) with source 1.0, node 2 held at 0 and node 3 at 1.
// Node 1 then has potential area/3 + 0.5 = 0.66667 (its stiffness row is 1, -0.5, -0.5).
const std::string nodes = "0. 0.\n1. 0.\n0. 1.\n0. 1.\n";  // lines 1-4
// The vertices come first and the source last. The second line repeats the first and so ends the
// list with one element. The first line is 10 characters long with its line end, which the case of
// a node beyond nnodes uses: substr(0, 10) keeps it alone, so that a different second element can
// follow.
const std::string element = "1 2 3 1.0\n1 2 3 1.0\n";       // lines 5-6
// With nothing after it, the list is ended by the end of the input, which lintri reports as MESHIN
// 3 before it goes on to solve with status 0.
const std::string fixed = "2 0.\n3 1.\n";                    // lines 7-8, without the terminator
// The repeated "3 1." ends the potential list without that report. The first line, "0. 0.\n", is 6
// characters long, the number that substr(6) drops in the cases below.
const std::string sample = nodes + element + fixed + "3 1.\n";
// With a node to print, the blank that ends solution_heading is no line of its own but the first
// character of node 1's row, so the headings end here with the empty line.
const std::string solution = lines({" ", "", "            Final solution", "   i        x         y       potential", "",
                                    "   1     0.00000   0.00000      0.66667", "   2     1.00000   0.00000      0.00000",
                                    "   3     0.00000   1.00000      1.00000"});

// None of these cases reaches an arithmetic fault, so the status is 1 where the input is refused
// and 0 where the program runs to its stop, even when a report was written on the way, as for the
// empty input.
TEST(LintriBadInput, EndsAsDocumented) {
  // Its first 40 digits also serve the cases of 100 and 101 digits, which look alike in the
  // diagnostic. They fail for different reasons: 100 digits are accepted as a number, but about
  // 1.1e99 is beyond the single range, while 101 digits are too long to be read as one.
  const std::string megabyte(1 << 20, '1');
  // A NUL byte is shown as the four characters \x00, and the diagnostic shows 40 characters, so it
  // has room for 40 / 4 = 10 of them.
  std::string nul_bytes_shown;  // as many as the diagnostic shows
  for (int k = 0; k < 10; ++k) nul_bytes_shown += "\\x00";
  check_endings("lintri", lintri::main_routine, {
      {"empty input: the node list ends at once, nothing to solve", "", 0, stop,
       node_heading + report("MESHIN", 3) + solution_heading, 1},
      {"a Ctrl-Z line at the start is the end of the input", "\x1a\n0. 0.\n", 0, stop,
       node_heading + report("MESHIN", 3) + solution_heading, 1},
      {"letters for a coordinate", "0. 0.\nx 1.\n", 1, diag("input line 2: \"x\" is not a real number"),
       lines({"   1     0.00000     0.00000"}), 0},
      {"letters for a node number", nodes + "a 2 3 1.0\n", 1, diag("input line 5: \"a\" is not an integer"),
       element_heading, 0},
      {"a real for a node number", nodes + "1 2. 3 1.0\n", 1, diag("input line 5: \"2.\" is not an integer"),
       element_heading, 0},
      {"an integer beyond 32 bits", nodes + "1 2 2147483648 1.0\n", 1,
       diag("input line 5: \"2147483648\" is beyond the 32-bit integer range"), element_heading, 0},
      {"an integer below 32 bits", nodes + element + "-2147483649 1.\n", 1,
       diag("input line 7: \"-2147483649\" is beyond the 32-bit integer range"), fixed_heading, 0},
      {"a real beyond the single range", "3.5e38 0.\n", 1,
       diag("input line 1: \"3.5e38\" is beyond the single-precision range"), node_heading, 0},
      {"a negative real beyond the single range", "0. -1e39\n", 1,
       diag("input line 1: \"-1e39\" is beyond the single-precision range"), node_heading, 0},
      {"a source beyond the single range", nodes + "1 2 3 1d40\n", 1,
       diag("input line 5: \"1d40\" is beyond the single-precision range"), element_heading, 0},
      {"NUL bytes", "0. 0.\n" + std::string("\0\0 1.\n", 6), 1,
       diag("input line 2: \"\\x00\\x00\" is not a real number"), lines({"   1     0.00000     0.00000"}), 0},
      {"binary garbage", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 1, diag("input line 1: \"\\x89PNG\" is not a real number"),
       node_heading, 0},
      {"a value a megabyte long", megabyte + " 0.\n", 1,
       diag("input line 1: \"" + megabyte.substr(0, 40) + "...\" is longer than the 100 characters a number may have"),
       node_heading, 0},
      {"a megabyte of letters", std::string(1 << 20, 'q') + "\n", 1,
       diag("input line 1: \"" + std::string(40, 'q') + "...\" is longer than the 100 characters a number may have"),
       node_heading, 0},
      {"a number of 100 characters is read", std::string(100, '1') + " 0.\n", 1,
       diag("input line 1: \"" + megabyte.substr(0, 40) + "...\" is beyond the single-precision range"), node_heading, 0},
      {"a number of 101 characters is not", "0. 0.\n0. " + std::string(101, '1') + "\n", 1,
       diag("input line 2: \"" + megabyte.substr(0, 40) + "...\" is longer than the 100 characters a number may have"),
       lines({"   1     0.00000     0.00000"}), 0},
      {"a line of NUL bytes", std::string(fc::longest_line + 1, '\0') + "\n", 1,
       diag("input line 1: \"" + nul_bytes_shown + "...\" is longer than the 100 characters a number may have"),
       node_heading, 0},
      {"a line of blanks one beyond the longest", "0. 0.\n" + std::string(fc::longest_line + 1, ' ') + "\n1. 0.\n", 1,
       diag("input line 2: the line \"" + std::string(40, ' ') + "...\" is longer than the 65536 characters a line may have"),
       lines({"   1     0.00000     0.00000"}), 0},
      {"text after the values one beyond the longest line", filled_line("0. 0. ", 'x') + "x\n" + sample.substr(6), 1,
       diag("input line 1: the line \"0. 0. " + std::string(34, 'x') + "...\" is longer than the 65536 characters a line may have"),
       lines({"   1     0.00000     0.00000"}), 0},
      {"the longest line with CR LF, then one beyond it", filled_line("0. 0.", ' ') + "\r\n" + filled_line("1. 0.", ' ') + "\r\r\n", 1,
       diag("input line 2: the line \"1. 0." + std::string(35, ' ') + "...\" is longer than the 65536 characters a line may have"),
       lines({"   1     0.00000     0.00000", "   2     1.00000     0.00000"}), 0},
      {"CR alone does not end a line", "0. 0.\r1. 0.\r0. 1.\r0. 1.\r", 1,
       diag("input line 1: \"0.\\r1.\" is not a real number"), node_heading, 0},
      {"a node list that never ends stops at the node beyond the capacity",
       numbered_lines(100000, [](int i) { return std::to_string(i) + ". 0."; }), 1,
       diag("input line " + std::to_string(MXNODE + 1) + ", \"" + std::to_string(MXNODE + 1) + ". 0.\": " +
            fc_test::beyond_nodes()),
       lines({node_echo(MXNODE, MXNODE)}) + report("MESHIN", 101), 1},
      {"an element beyond the capacity",
       nodes + numbered_lines(MXELEM + 1, [](int i) { return i % 2 == 1 ? "1 2 3 1." : "1 3 2 1."; }), 1,
       diag("input line " + std::to_string(4 + MXELEM + 1) + (MXELEM % 2 == 0 ? ", \"1 2 3 1.\": " : ", \"1 3 2 1.\": ") +
            fc_test::beyond_elements("the vertex triple")),
       lines({MXELEM % 2 == 1 ? "   1     2     3  1.0000    " : "   1     3     2  1.0000    "}) +
           report("MESHIN", 102), 1},
      {"a potential list that never ends runs to the end of the input",
       nodes + element + numbered_lines(100000, [](int i) { return i % 2 == 1 ? "2 0." : "3 1."; }), 0, stop,
       lines({"        2            0.00000", "        3            1.00000"}) + report("MESHIN", 3) + solution, 1},
      {"node 0 in an element", nodes + "0 2 3 1.0\n", 1,
       diag("input line 5, \"0 2 3 1.0\": element 1 names node 0, but the nodes are numbered 1 to 3"),
       element_heading + report("MESHIN", 103), 1},
      {"a negative node in an element", nodes + "1 -2 3 1.0\n", 1,
       diag("input line 5, \"1 -2 3 1.0\": element 1 names node -2, but the nodes are numbered 1 to 3"),
       element_heading + report("MESHIN", 103), 1},
      {"a node beyond nnodes in an element", nodes + element.substr(0, 10) + "1 2 4 1.0\n", 1,
       diag("input line 6, \"1 2 4 1.0\": element 2 names node 4, but the nodes are numbered 1 to 3"),
       lines({"   1     2     3  1.0000    "}) + report("MESHIN", 103), 1},
      {"an element before any node", "1.0e35 1.0e35\n1 2 3 1.0\n", 1,
       diag("input line 2, \"1 2 3 1.0\": element 1 names node 1, but the node list is empty"),
       element_heading + report("MESHIN", 103), 1},
      {"node 0 prescribed after another node", nodes + element + "2 0.\n0 1.\n", 1,
       diag("input line 8, \"0 1.\": a potential is prescribed for node 0, but the nodes are numbered 1 to 3"),
       lines({"        2            0.00000"}) + report("MESHIN", 103), 1},
      {"a negative node prescribed", nodes + element + "-1 1.\n", 1,
       diag("input line 7, \"-1 1.\": a potential is prescribed for node -1, but the nodes are numbered 1 to 3"),
       fixed_heading + report("MESHIN", 103), 1},
      {"a node beyond nnodes prescribed", nodes + element + "4 1.\n", 1,
       diag("input line 7, \"4 1.\": a potential is prescribed for node 4, but the nodes are numbered 1 to 3"),
       fixed_heading + report("MESHIN", 103), 1},
      {"the whole sample", sample, 0, stop, fixed_heading + lines({"        2            0.00000", "        3            1.00000"}) + solution, 0},
  });
}

// The counterpart of the test above: these inputs come up to the limits without passing them, so
// each must give the same outcome as the plain input beside it.
TEST(LintriBadInput, WhatIsIgnoredChangesNothing) {
  // Together these are far more than the 65536 characters a line may have, but the limit holds for
  // one line at a time, and each of these is empty.
  std::string blank_lines(1 << 20, '\n');
  // The lengths are exact. The blanks number longest_line - 5, and with the 5 characters of "0.
  // 0." the first line is just as long as allowed; 99 zeros and the point make a number of 100
  // characters. The value 1e-50 is too small for a single and gives the same node as 0. The Ctrl-Z
  // case is compared with an input that lacks the closing "3 1.", because there too the potential
  // list is ended by the end of the input and reported; compared with sample, the two reports
  // would differ.
  check_likenesses("lintri", lintri::main_routine, {
      {"text after the values up to the longest line", filled_line("0. 0. ", 'x') + "\n" + sample.substr(6), sample, 0},
      {"blanks before the values up to the longest line", std::string(fc::longest_line - 5, ' ') + sample, sample, 0},
      {"the longest line ended by CR LF", filled_line("0. 0.", ' ') + "\r\n" + sample.substr(6), sample, 0},
      {"a number of 100 characters", std::string(99, '0') + ". 0.\n" + sample.substr(6), sample, 0},
      {"a megabyte of empty lines inside a list", nodes + blank_lines + element + fixed + "3 1.\n", sample, 0},
      {"CR LF line ends", "0. 0.\r\n1. 0.\r\n0. 1.\r\n0. 1.\r\n1 2 3 1.0\r\n1 2 3 1.0\r\n2 0.\r\n3 1.\r\n3 1.\r\n", sample, 0},
      {"an underflowing real reads as zero", "1e-50 -1e-60\n" + sample.substr(6), sample, 0},
      {"a Ctrl-Z line ends the input", nodes + element + fixed + "\x1a\n3 1.\n9 9.\n", nodes + element + fixed, 0},
  });
}

}  // namespace
