// Every built program as a process on its shipped example: standard output that cannot be written (a full
// disk, a closed pipe) ends it with status 3 and a diagnostic; on a terminal its output follows the
// carriage-control rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "carriage_control.h"
#include "process.h"

namespace {

using namespace reliability;

struct Program {
  const char* name;
  std::string exe;
  std::string example;
};

// hiorder and hiordtri run beside their data files; the others need none, so all run there.
const std::string bin_dir = BIN_DIR;

const std::vector<Program>& programs() {
  static const std::vector<Program> all = {
      {"lintri", LINTRI_EXE, EXAMPLES_DIR "/lintri/chargedtube.in"},
      {"hiorder", HIORDER_EXE, EXAMPLES_DIR "/hiorder/torsion.in"},
      {"hiordtri", HIORDTRI_EXE, EXAMPLES_DIR "/hiordtri/triangle.in"},
      {"satmag", SATMAG_EXE, EXAMPLES_DIR "/satmag/ccore.in"},
      {"lin1d", LIN1D_EXE, EXAMPLES_DIR "/lin1d/rod.in"},
      {"stripq", STRIPQ_EXE, EXAMPLES_DIR "/stripq/ratio1.in"},
  };
  return all;
}

std::string output_failure(const char* program, int error) {
  return std::string(program) + ": standard output could not be written: " + std::strerror(error) + "\n";
}

TEST(OutputFailure, AFullDiskEndsEveryProgramWithStatus3) {
  for (const Program& p : programs()) {
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0) << "/dev/full";
    const Exit e = run_process(p.exe, bin_dir, p.example, full);
    ::close(full);
    EXPECT_EQ(e.status, 3) << p.name;
    EXPECT_EQ(e.err, output_failure(p.name, ENOSPC)) << p.name;
  }
}

TEST(OutputFailure, AClosedPipeEndsEveryProgramWithStatus3) {
  for (const Program& p : programs()) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // The read end is closed before the program starts: its first write meets a pipe nobody reads.
    ::close(pipe_fds[0]);
    const Exit e = run_process(p.exe, bin_dir, p.example, pipe_fds[1]);
    ::close(pipe_fds[1]);
    EXPECT_EQ(e.status, 3) << p.name << " (141 would be death by SIGPIPE)";
    EXPECT_EQ(e.err, output_failure(p.name, EPIPE)) << p.name;
  }
}

using fc_test::as_terminal;

TEST(TerminalMode, EveryProgramWritesCarriageControlOnATerminal) {
  for (const Program& p : programs()) {
    Exit file{};
    const std::string file_output = run_to_file(p.exe, bin_dir, p.example, file);
    ASSERT_EQ(file.status, 0) << p.name << ": " << file.err;
    ASSERT_FALSE(file_output.empty()) << p.name;
    int status = -1;
    const std::string shown = run_on_terminal(p.exe, bin_dir, p.example, status);
    EXPECT_EQ(status, 0) << p.name;
    // Standard error shares the terminal: the end message ends the last line.
    EXPECT_EQ(shown, as_terminal(file_output) + "\r\nSTOP \r\n") << p.name;
  }
}

// The transformation itself, on the heading of lintri's node list, whose terminal form is known: an
// empty line, an empty line, the title after 7 blanks, the column heading after 2 blanks, an empty line.
TEST(TerminalMode, TheTransformationOfTheTests) {
  EXPECT_EQ(as_terminal(" \r\n \r\n        Input node list\r\n   n        x           y\r\n \r\n"),
            "\r\n\r\n\r\n       Input node list\r\n  n        x           y\r\n");
  EXPECT_EQ(as_terminal("0a\r\n1b\r\n+c\r\n&d\r\nxe\r\n"), "\r\n\na\r\n\fb\rcd\r\ne");
}

}  // namespace
