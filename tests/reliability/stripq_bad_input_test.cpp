// stripq on bad input: every run ends with the report, the diagnostic and the status of docs/stripq.md.
#include <gtest/gtest.h>

#include <string>

#include "bad_input.h"
#include "stripq.h"

namespace {

using namespace reliability;

// Puts stripq's name before the text, so a case states only the cause.
std::string diag(std::string_view what) { return diagnostic("stripq", what); }

// The height, then one group: an integer k and a length. The group list needs no terminator, as
// the end of the input closes it without a report.
const std::string sample = "0.5\n2 1.0\n";

// A refused group does not end the run, unlike an unreadable number: INPROB reports it and reads
// on. A height of 0 is also only reported at first, and the run ends later, at the division in
// MKCOEF.
TEST(StripqBadInput, EndsAsDocumented) {
  // It stands where k is read, so the length limit is seen to come before the 32-bit range check.
  const std::string megabyte(1 << 20, '7');
  // The literal "\x7f" is kept apart from "ELF" because a hex escape takes every hex digit that
  // follows, and E is one. For a k below 1 the report number is 1000 + k: 0 gives 1000 and -3
  // gives 997, while the two extremes are too wide for the field and print as asterisks. INPROB 2
  // is not peculiar to an empty group list, since the height of 0 brings it with a group accepted.
  check_endings("stripq", stripq::main_routine, {
      {"empty input", "", 1, diag("input ended at once where more numbers were needed"), "", 0},
      {"a Ctrl-Z line at the start is the end of the input", "\x1a\n0.5\n", 1,
       diag("input ended at once where more numbers were needed"), "", 0},
      {"letters for the height", "h\n", 1, diag("input line 1: \"h\" is not a real number"), "", 0},
      {"letters for k", "0.5\nk 1.0\n", 1, diag("input line 2: \"k\" is not an integer"), "", 0},
      {"a real for k", "0.5\n2.5 1.0\n", 1, diag("input line 2: \"2.5\" is not an integer"), "", 0},
      {"an integer below 32 bits", "0.5\n-2147483649 1.0\n", 1,
       diag("input line 2: \"-2147483649\" is beyond the 32-bit integer range"), "", 0},
      {"a real beyond the single range", "0.5\n2 1e39\n", 1,
       diag("input line 2: \"1e39\" is beyond the single-precision range"), "", 0},
      {"a NUL byte", std::string("0.5\0\n", 5), 1, diag("input line 1: \"0.5\\x00\" is not a real number"), "", 0},
      {"binary garbage", "\x7f" "ELF\x02\x01\x01\n", 1, diag("input line 1: \"\\x7fELF\\x02\\x01\\x01\" is not a real number"),
       "", 0},
      {"a value a megabyte long", "0.5\n" + megabyte + " 1\n", 1,
       diag("input line 2: \"" + megabyte.substr(0, 40) + "...\" is longer than the 100 characters a number may have"), "", 0},
      {"CR alone does not end a line", "0.5\r2 1.0\r", 1, diag("input line 1: \"0.5\\r2\" is not a real number"), "", 0},
      // No group accepted: INPROB 2, and the report is the last line alone, with 0 segments and charge 0.
      {"k of 0, negative, and at both ends of the 32-bit range",
       "0.5\n0 1.0\n-3 1.0\n2147483647 1.0\n-2147483648 1.0\n", 0, stop,
       report("INPROB", 1000) + report("INPROB", 997) + report("INPROB", "*****") +
           report("INPROB", "*****") + report("INPROB", 2) + lines({"   0    0.000000"}),
       5},
      // The second group ends at 3e38 + 3e38, beyond the single range.
      {"a group end beyond the single range", "0.5\n1 3e38\n1 3e38\n", 2,
       diag("arithmetic fault in INPROB, the group of input line 3: overflow of the single-precision range"), "", 0},
      {"a height of 0", "0\n1 1.0\n", 2, diag("arithmetic fault in MKCOEF: division by zero (the height is 0)"),
       report("INPROB", 2), 1},
      // Segment 1 has length 0: its diagonal coefficient stays 0, and the forward substitution divides by it.
      {"a segment of length 0", "0.5\n1 0.0\n1 1.0\n", 2,
       diag("arithmetic fault in FWDSUB: division by zero (pivot 1 was 0.0: the matrix is singular; segment 1 has no "
            "positive length, so MKCOEF left it out)"),
       report("MKCOEF", 1) + report("CHLSKY", 1), 2},
  });
}

// A refused group must leave the stored segments as they were, so the reference input simply omits
// it.
TEST(StripqBadInput, WhatIsIgnoredChangesNothing) {
  // 99 groups of one segment have 100 ends, which is all the program takes.
  const std::string hundredth_groups = numbered_lines(99, [](int) { return "1 0.01"; });
  // k segments add k ends to the first one: 97 makes 98, 3 more would make 101 and are refused,
  // then 2 make exactly 100. In the endless list each group after the 99th is refused with a
  // report of its own, 99901 in all.
  check_likenesses("stripq", stripq::main_routine, {
      {"text after the values up to the longest line", filled_line("0.5 ", 'x') + "\n2 1.0\n", sample, 0},
      {"a megabyte of empty lines", "0.5\n" + std::string(1 << 20, '\n') + "2 1.0\n", sample, 0},
      {"CR LF line ends", "0.5\r\n2 1.0\r\n", sample, 0},
      {"a Ctrl-Z line ends the input", sample + "\x1a\n5 1.0\n", sample, 0},
      {"a group list that never ends: the groups beyond 99 segments are refused",
       "0.5\n" + numbered_lines(100000, [](int) { return "1 0.01"; }), "0.5\n" + hundredth_groups, 100000 - 99},
      {"the 101st segment end", "0.5\n99 1.0\n1 1.0\n", "0.5\n99 1.0\n", 1},
      {"98 ends and 3 more is refused, 2 more are taken", "0.5\n97 1.0\n3 1.0\n2 1.0\n", "0.5\n97 1.0\n2 1.0\n", 1},
      {"k of 0, negative, and at both ends of the 32-bit range",
       "0.5\n0 1.0\n-3 1.0\n2147483647 1.0\n-2147483648 1.0\n2 1.0\n", sample, 4},
  });
}

}  // namespace
