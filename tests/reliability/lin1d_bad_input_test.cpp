// lin1d on bad input: every run ends with the report, the diagnostic and the status of docs/lin1d.md.
#include <gtest/gtest.h>

#include <string>

#include "bad_input.h"
#include "lin1d.h"

namespace {

using namespace reliability;

std::string diag(std::string_view what) { return diagnostic("lin1d", what); }

// One element of length 1 with V = p = q = 1.  Line 101 samples x = (1 * 100) / 100 = 1, the last node,
// where the finite element value is V and the analytic value V cosh(x) / cosh(L) is the same quotient
// c / c: 1 and 1, and an error of 0.
const std::string sample = "1 1 1\n1 1.0\n";
const std::string line_101 = lines({" 101    1.000000    1.000000    1.000000    0.000000"});

TEST(Lin1dBadInput, EndsAsDocumented) {
  const std::string megabyte(1 << 20, '7');
  check_endings("lin1d", lin1d::main_routine, {
      {"empty input", "", 1, diag("input ended at once where more numbers were needed"), "", 0},
      {"a Ctrl-Z line at the start is the end of the input", "\x1a\n1 1 1\n", 1,
       diag("input ended at once where more numbers were needed"), "", 0},
      {"the parameters cut short", "1 1\n", 1, diag("input ended after line 1 where more numbers were needed"), "", 0},
      {"letters for a parameter", "1 one 1\n", 1, diag("input line 1: \"one\" is not a real number"), "", 0},
      {"letters for k", "1 1 1\nk 1.0\n", 1, diag("input line 2: \"k\" is not an integer"), "", 0},
      {"a real for k", "1 1 1\n2.5 1.0\n", 1, diag("input line 2: \"2.5\" is not an integer"), "", 0},
      {"an integer beyond 32 bits", "1 1 1\n2147483648 1.0\n", 1,
       diag("input line 2: \"2147483648\" is beyond the 32-bit integer range"), "", 0},
      {"a real beyond the single range", "1e39 1 1\n", 1,
       diag("input line 1: \"1e39\" is beyond the single-precision range"), "", 0},
      {"a repeat count of zero", "1 1 1\n0*3 1.0\n", 1, diag("input line 2: a repeat count of zero in \"0*3\""), "", 0},
      {"a NUL byte", "1 1 1\n" + std::string("\0 1.0\n", 6), 1, diag("input line 2: \"\\x00\" is not an integer"), "", 0},
      {"binary garbage", "\xff\xfe\xfd\n", 1, diag("input line 1: \"\\xff\\xfe\\xfd\" is not a real number"), "", 0},
      {"a value a megabyte long", "1 1 1\n" + megabyte + " 1.0\n", 1,
       diag("input line 2: \"" + megabyte.substr(0, 40) + "...\" is longer than the 100 characters a number may have"), "", 0},
      {"CR alone does not end a line", "1 1 1\r1 1.0\r", 1, diag("input line 1: \"1\\r1\" is not a real number"), "", 0},
      {"the sample", sample, 0, stop, line_101, 0},
      // 29 segments of length 1 fill the 30 nodes; L = 29 and the last line samples the last node.
      {"a segment list that never ends", "1 1 1\n" + numbered_lines(100000, [](int) { return "1 1.0"; }), 0, stop,
       lines({" 101   29.000000    1.000000    1.000000    0.000000"}), 100000 - 29},
      // The 30th node lies at (29 * 1) / 29 = 1 exactly.
      {"the 31st node", "1 1 1\n29 1.0\n1 1.0\n", 0, stop, line_101, 1},
      {"k of 0, negative, and at both ends of the 32-bit range",
       "1 1 1\n0 1.0\n-5 1.0\n2147483647 1.0\n-2147483648 1.0\n1 1.0\n", 0, stop, line_101, 4},
      // One node and no element: every line has x = 0, no element holds it, and the value stays 0.0 against
      // the analytic V = 1: an error of -100 %.
      {"no segment at all", "1 1 1\n", 0, stop,
       report("VAPX", 1) + lines({" 101    0.000000    0.000000    1.000000 -100.000000"}), 1 + 101},
      // p = -1 makes the element's diagonal 1/3 - 1, a negative pivot; then alpha = sqrt(p q) fails.
      {"p q negative", "1 -1 1\n1 1.0\n", 2, diag("arithmetic fault in OUTPUT: square root of a negative number (p and q have opposite signs)"),
       report("CHLSKY", 1), 1},
      {"alpha L above 88.37", "1 1 1\n1 100.0\n", 2, diag("arithmetic fault in OUTPUT: exponential of an argument above 88.37"), "",
       0},
      // The second segment ends at 3e38 + 3e38, beyond the single range.
      {"a segment end beyond the single range", "1 1 1\n1 3e38\n1 3e38\n", 2,
       diag("arithmetic fault in PRBLEM, the segment of input line 3: overflow of the single-precision range"), "", 0},
  });
}

TEST(Lin1dBadInput, WhatIsIgnoredChangesNothing) {
  check_likenesses("lin1d", lin1d::main_routine, {
      {"text after the values up to the longest line", filled_line("1 1 1 ", 'x') + "\n1 1.0\n", sample, 0},
      {"a megabyte of empty lines", "1 1 1\n" + std::string(1 << 20, '\n') + "1 1.0\n", sample, 0},
      {"CR LF line ends", "1 1 1\r\n1 1.0\r\n", sample, 0},
      {"a Ctrl-Z line ends the input", sample + "\x1a\n5 1.0\n", sample, 0},
  });
}

}  // namespace
