// Tables of bad input for whole in-process runs of a program, and the texts their expectations are made of.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "reader.h"
#include "program_run.h"
#include "records.h"

namespace reliability {

using fc_test::lines;
using fc_test::report;
using fc_test::stop;

inline long reports_in(std::string_view out) {
  long n = 0;
  for (std::size_t at = out.find(" Error  in  routine "); at != std::string_view::npos;
       at = out.find(" Error  in  routine ", at + 1)) {
    ++n;
  }
  return n;
}

// The one diagnostic line of a fatal end.
inline std::string diagnostic(std::string_view program, std::string_view what) {
  return std::string(program) + ": " + std::string(what) + "\n";
}

// n lines, the i-th (from 1) made by line(i), each ended by a line feed.
inline std::string numbered_lines(int n, const std::function<std::string(int)>& line) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += line(i) + "\n";
  return text;
}

// The line `start` filled up with `fill` to the longest line the reader takes, without its terminator.
inline std::string filled_line(std::string_view start, char fill) {
  return std::string(start) + std::string(fc::longest_line - start.size(), fill);
}

// A run that must end as documented: its status, all of standard error, the end of standard output and the
// number of error reports in it.
struct Ending {
  const char* what;
  std::string input;
  int status;
  std::string err;
  std::string out_tail;
  long reports;
};

inline void check_endings(std::string_view program, fc::MainRoutine routine, const std::vector<Ending>& cases) {
  for (const Ending& c : cases) {
    const fc_test::Result r = fc_test::run(program, routine, c.input);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    const std::string_view out = r.out;
    EXPECT_GE(out.size(), c.out_tail.size()) << c.what;
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.out_tail.size())), c.out_tail) << c.what;
    EXPECT_EQ(reports_in(r.out), c.reports) << c.what;
  }
}

// Standard output with its error reports taken out.
inline std::string without_reports(std::string_view out) {
  const std::string report_start = " \r\n Error  in  routine ";
  std::string kept;
  for (;;) {
    const std::size_t at = out.find(report_start);
    if (at == std::string_view::npos) return kept + std::string(out);
    kept += out.substr(0, at);
    const std::size_t end = out.find("\r\n", at + report_start.size());
    out.remove_prefix(end == std::string_view::npos ? out.size() : end + 2);
  }
}

// A run that must end as the run of a plain input does: the same status and standard error, and the same
// standard output but for a given number of error reports more.
struct Likeness {
  const char* what;
  std::string input;
  std::string plain;
  long more_reports;
};

inline void check_likenesses(std::string_view program, fc::MainRoutine routine, const std::vector<Likeness>& cases) {
  for (const Likeness& c : cases) {
    const fc_test::Result plain = fc_test::run(program, routine, c.plain);
    const fc_test::Result r = fc_test::run(program, routine, c.input);
    EXPECT_EQ(r.status, plain.status) << c.what;
    EXPECT_EQ(r.err, plain.err) << c.what;
    EXPECT_EQ(without_reports(r.out), without_reports(plain.out)) << c.what;
    EXPECT_EQ(reports_in(r.out), reports_in(plain.out) + c.more_reports) << c.what;
  }
}

}  // namespace reliability
