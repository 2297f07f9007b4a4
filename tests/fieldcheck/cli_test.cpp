// The command: the report on standard output, the exit status, and the messages of a check not made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "command_run.h"
#include "output_targets.h"

namespace {

namespace fs = std::filesystem;
using fc_test::Outcome;

// Runs fieldcheck with the arguments in a folder of its own that holds good.in (a clean lintri problem)
// and bad.in (one whose node 4 is in no element); standard input is bad.in.
Outcome fieldcheck(const std::string& args) {
  static int serial = 0;
  const fs::path dir = fs::temp_directory_path() / ("fieldcheck-cli-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(++serial));
  fs::create_directories(dir);
  std::ofstream(dir / "good.in", std::ios::binary) << "0 0\n1 0\n0 1\n0 1\n1 2 3 1.0\n1 2 3 1.0\n1 0.\n1 0.\n";
  std::ofstream(dir / "bad.in", std::ios::binary) << "0 0\n1 0\n0 1\n5 5\n5 5\n1 2 3 1.0\n1 2 3 1.0\n1 0.\n1 0.\n";
  const Outcome o = fc_test::run_command(dir, "'" FIELDCHECK_EXE "' " + args + " < bad.in");
  // Nothing is written but the two streams.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 4u) << args;
  fs::remove_all(dir);
  return o;
}

TEST(FieldcheckCommand, StatusAndStreams) {
  struct Case {
    std::string args;
    int status;
    std::string out_starts;  // the start of standard output
    std::string err_starts;  // the start of standard error
  };
  const Case cases[] = {
      {"lintri good.in", 0, "fieldcheck: 0 errors, 0 warnings\n", ""},
      {"lintri bad.in", 1, "bad.in:4: error: node 4 belongs to no element", ""},
      {"lintri", 1, "<stdin>:4: error: node 4 belongs to no element", ""},
      {"lintri -", 1, "<stdin>:4: error: node 4 belongs to no element", ""},
      {"--help", 0, "usage: fieldcheck PROGRAM [FILE]\n", ""},
      {"", 64, "", "fieldcheck: fieldcheck takes a PROGRAM and at most one FILE\nusage:"},
      {"lintri good.in bad.in", 64, "",
       "fieldcheck: unexpected argument 'bad.in': fieldcheck takes a PROGRAM and at most one FILE\nusage:"},
      {"lintri good.in bad.in --help", 0, "usage: fieldcheck PROGRAM [FILE]\n", ""},
      {"--version --strict", 64, "", "fieldcheck: unknown option '--strict'\nusage:"},
      {"lintri --help=1", 64, "", "fieldcheck: unknown option '--help=1'\nusage:"},
      {"lintri --strict good.in", 64, "", "fieldcheck: unknown option '--strict'\nusage:"},
      {"fieldplot good.in", 2, "", "fieldcheck: unknown program \"fieldplot\"\nusage:"},
      {"lintri missing.in", 2, "", "fieldcheck: missing.in: No such file or directory\n"},
      {"lintri .", 2, "", "fieldcheck: .: Is a directory\n"},
      {"lintri -- -x", 2, "", "fieldcheck: -x: No such file or directory\n"},
      {"-- --help", 2, "", "fieldcheck: unknown program \"--help\""},
      {"lintri \"$(printf 'no\\033[2J\\n.in')\"", 2, "", "fieldcheck: no\\033[2J\\n.in: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = fieldcheck(c.args);
    EXPECT_EQ(o.status, c.status) << c.args;
    EXPECT_TRUE(o.out.starts_with(c.out_starts)) << c.args << "\n" << o.out;
    EXPECT_TRUE(o.err.starts_with(c.err_starts)) << c.args << "\n" << o.err;
    if (c.err_starts.empty()) {
      EXPECT_EQ(o.err, "") << c.args;
    }
    if (c.status == 2 || c.status == 64) {
      EXPECT_EQ(o.out, "") << c.args;
    }
  }
}

// A file's name is printed escaped in every finding: a name holding a line feed cannot make a finding line
// of its own, nor an escape sequence reach the terminal.  A name that starts with '-' follows --.
TEST(FieldcheckCommand, FileNamesInFindings) {
  const fs::path dir = fs::temp_directory_path() / ("fieldcheck-names-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string bad = "0 0\n1 0\n0 1\n5 5\n5 5\n1 2 3 1.0\n1 2 3 1.0\n1 0.\n1 0.\n";
  struct Case {
    std::string name, printed;
  };
  const Case cases[] = {
      {"-x", "-x"},
      {"a\nb.in:1: error: forged", "a\\nb.in:1: error: forged"},
      {"c\033[31m.in", "c\\033[31m.in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    std::ofstream(dir / c.name, std::ios::binary) << bad;
    std::ofstream(dir / "name.txt", std::ios::binary) << c.name;
    const Outcome o = fc_test::run_command(dir, "'" FIELDCHECK_EXE "' lintri -- \"$(cat name.txt)\"");
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.out.starts_with(c.printed + ":4: error: node 4 belongs to no element")) << o.out;
    // Every line a finding of the file, but the count at the end.
    std::istringstream lines(o.out);
    std::string line;
    while (std::getline(lines, line) && !line.starts_with("fieldcheck: ")) {
      EXPECT_TRUE(line.starts_with(c.printed + ":")) << line;
    }
    EXPECT_EQ(line, "fieldcheck: 1 error, 0 warnings");
  }
  fs::remove_all(dir);
}

TEST(FieldcheckCommand, AReaderThatHasGoneEndsTheRunWithStatus3) {
  const fs::path dir = fs::temp_directory_path() / ("fieldcheck-pipe-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "bad.in", std::ios::binary) << "0 0\n1 0\n0 1\n5 5\n5 5\n1 2 3 1.0\n1 2 3 1.0\n1 0.\n1 0.\n";
  const Outcome o = fc_test::run_into_closed_pipe(dir, "'" FIELDCHECK_EXE "' lintri bad.in");
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.err, "fieldcheck: cannot write the report to standard output: Broken pipe\n");
  fs::remove_all(dir);
}

// The faults that the programs run on without a word, but whose results are wrong, end a script's
// "fieldcheck ... && program" before the program: a decimal comma, which makes node 3 (0, 75), and a
// six-node triangle whose nodes 2 and 3 are swapped.
TEST(FieldcheckCommand, ErrorsStopAScriptBeforeTheRun) {
  struct Case {
    std::string program, input, first;
  };
  const Case cases[] = {
      {"lintri", "0 0\n1 0\n0,75 0,4330127\n0,75 0,4330127\n1 2 3 1.0\n1 2 3 1.0\n1 0.\n1 0.\n",
       "in.txt:3: error: \"0,75\" has a comma between two digits"},
      {"hiorder", "0 0\n1 0\n0 1\n2 0\n1 1\n0 2\n0 2\n6 1.0 1 3 2 4 5 6\n6 1.0 1 3 2 4 5 6\n1 0.\n",
       "in.txt:8: error: element 1 (nodes 1 3 2 4 5 6): its nodes 2 and 3 (counted within the element) are swapped"},
  };
  for (const Case& c : cases) {
    const fs::path dir = fs::temp_directory_path() / ("fieldcheck-cli-errors-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "in.txt", std::ios::binary) << c.input;
    const Outcome o = fc_test::run_command(dir, "('" FIELDCHECK_EXE "' " + c.program + " in.txt && echo ran)");
    fs::remove_all(dir);
    EXPECT_EQ(o.status, 1) << c.program << "\n" << o.out;
    EXPECT_TRUE(o.out.starts_with(c.first)) << o.out;
    EXPECT_EQ(o.out.find("ran"), std::string::npos) << o.out;
  }
}

}  // namespace
