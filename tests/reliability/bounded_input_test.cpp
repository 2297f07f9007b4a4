// Input without bounds, as processes: a stream of NUL bytes, an endless line, lines and numbers just
// within and just beyond the limits, for the programs, fieldcheck and fieldplot.  Each run must end by
// itself, quickly, with the status and the line of its diagnostic, and with a peak resident size close
// to that of a run on a small input.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "reader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// What a run may cost at most: the time, and the peak resident size beyond that of a run on a small input.
constexpr double most_seconds = 3.0;
constexpr long most_extra_kib = 8 * 1024;
// A run that has not ended by then never would.
constexpr auto given_up_after = std::chrono::seconds(20);

// What the tool reads: `start`, then `fill` (one character) without end, or nothing more when there is
// no fill.
struct Feed {
  std::string start;
  std::string fill;
};

struct Ran {
  int status;  // the exit status, or 128 + the signal
  std::string out, err;
  double seconds;
  long peak_kib;
};

// The writer of the feed, in a child: it ends when the reader has gone (EPIPE) or the feed is written.
[[noreturn]] void write_feed(const fs::path& fifo, const Feed& feed) {
  signal(SIGPIPE, SIG_IGN);
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  if (fd < 0) _exit(126);
  auto put = [&](const char* data, std::size_t n) {
    while (n > 0) {
      const ssize_t w = ::write(fd, data, n);
      if (w < 0) _exit(0);
      data += w;
      n -= static_cast<std::size_t>(w);
    }
  };
  put(feed.start.data(), feed.start.size());
  if (!feed.fill.empty()) {
    const std::string block(65536, feed.fill[0]);
    for (;;) put(block.data(), block.size());
  }
  _exit(0);
}

// Runs the command with the feed on a FIFO in a folder of its own, which is standard input unless an
// argument names it as "FIFO" (standard input is then an empty file).
Ran run_fed(const std::vector<std::string>& command, const Feed& feed) {
  static int serial = 0;
  const fs::path dir = fs::temp_directory_path() / ("bounded-input-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(++serial));
  fs::create_directories(dir);
  std::ofstream(dir / "empty.txt").close();
  const fs::path fifo = dir / "FIFO";
  if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  std::vector<std::string> args = command;
  bool named = false;
  for (std::string& a : args) {
    if (a == "FIFO") {
      a = fifo.string();
      named = true;
    }
  }

  const pid_t writer = fork();
  if (writer < 0) throw std::runtime_error("fork");
  if (writer == 0) write_feed(fifo, feed);

  const auto started = std::chrono::steady_clock::now();
  const pid_t tool = fork();
  if (tool < 0) throw std::runtime_error("fork");
  if (tool == 0) {
    signal(SIGPIPE, SIG_DFL);
    const int in = ::open(named ? (dir / "empty.txt").c_str() : fifo.c_str(), O_RDONLY);
    const int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || dup2(in, 0) < 0 || out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }

  int ws = 0;
  rusage usage{};
  while (wait4(tool, &ws, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() - started > given_up_after) {
      kill(tool, SIGKILL);
      wait4(tool, &ws, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);

  Ran ran{WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws), fc_test::read_file(dir / "out.txt"),
          fc_test::read_file(dir / "err.txt"), seconds, usage.ru_maxrss};
  fs::remove_all(dir);
  return ran;
}

struct Case {
  const char* what;
  std::vector<std::string> command;
  Feed feed;
  int status;
  std::string shown;  // the start of the diagnostic, or "" for none
};

// Each case against a run of its command on a small input, whose peak size is the base.  The diagnostic is
// on standard error, or for fieldcheck a finding on standard output.
void check_runs(const std::vector<Case>& cases, const std::vector<std::string>& base_command,
                bool findings_on_out = false) {
  const Ran base = run_fed(base_command, {"", ""});
  for (const Case& c : cases) {
    const Ran r = run_fed(c.command, c.feed);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    const std::string& shown = findings_on_out ? r.out : r.err;
    if (c.shown.empty()) {
      EXPECT_EQ(r.err.find("longer than"), std::string::npos) << c.what << "\n" << r.err;
    } else {
      // One line on standard error; among the findings, the one that stops the check.
      const std::size_t at = findings_on_out ? shown.find(c.shown) : 0;
      EXPECT_TRUE(at != std::string::npos && shown.compare(at, c.shown.size(), c.shown) == 0)
          << c.what << "\n" << shown.substr(0, 400);
      const std::size_t line_end = shown.find('\n', at == std::string::npos ? 0 : at);
      EXPECT_NE(shown.substr(0, line_end).find("longer than"), std::string::npos) << c.what;
      if (!findings_on_out) {
        EXPECT_EQ(line_end + 1, shown.size()) << c.what << "\n" << shown;
      }
    }
    EXPECT_LT(r.seconds, most_seconds) << c.what;
    EXPECT_LE(r.peak_kib, base.peak_kib + most_extra_kib) << c.what << ": base " << base.peak_kib << " KiB";
  }
}

const std::string lintri_sample = "0. 0.\n1. 0.\n0. 1.\n0. 1.\n1 2 3 1.0\n1 2 3 1.0\n2 0.\n3 1.\n3 1.\n";
// The sample's first line filled up with blanks to the longest line, and to one character more.
const std::string longest_first = "0. 0." + std::string(fc::longest_line - 5, ' ') + "\n";
const std::string beyond_first = "0. 0." + std::string(fc::longest_line - 4, ' ') + "\n";

TEST(BoundedInput, ThePrograms) {
  const std::vector<std::string> lintri = {LINTRI_EXE};
  const std::string rest = lintri_sample.substr(6);
  std::vector<Case> cases = {
      {"a stream of NUL bytes", lintri, {"", "\0"s}, 1, "lintri: input line 1: \"\\x00\\x00"},
      {"an endless line of blanks", lintri, {"", " "}, 1, "lintri: input line 1: the line \"    "},
      {"an endless line after the values of a line", lintri, {"0. 0.\n1. 0. ", "x"}, 1,
       "lintri: input line 2: the line \"1. 0. xxx"},
      {"an endless line of digits", lintri, {"0. 0.\n1. ", "9"}, 1, "lintri: input line 2: \"9999"},
      {"the longest line", lintri, {longest_first + rest, ""}, 0, ""},
      {"one character beyond the longest line", lintri, {beyond_first + rest, ""}, 1,
       "lintri: input line 1: the line \"0. 0.    "},
      {"a number of 10000 digits", lintri, {"0. 0.\n0. 0.\n1 2 3 " + std::string(10000, '1') + "\n", ""}, 1,
       "lintri: input line 3: \"1111"},
  };
  // Every program reads through the same reader: each ends on a stream of NUL bytes at its first line.
  for (const char* exe : {HIORDER_EXE, HIORDTRI_EXE, SATMAG_EXE, LIN1D_EXE, STRIPQ_EXE}) {
    const std::string name = fs::path(exe).filename().string();
    cases.push_back({"a stream of NUL bytes", {exe}, {"", "\0"s}, 1, name + ": input line 1: \"\\x00\\x00"});
  }
  // hiorder and hiordtri find their data files in the folder of the programs: a missing one would end the
  // run before the input is read.
  const fc_test::InDirectory in_bin(BIN_DIR);
  check_runs(cases, lintri);
}

TEST(BoundedInput, Fieldcheck) {
  const std::vector<std::string> stdin_check = {FIELDCHECK_EXE, "lintri"};
  const std::vector<std::string> named_check = {FIELDCHECK_EXE, "lintri", "FIFO"};
  const std::string rest = lintri_sample.substr(6);
  const std::vector<Case> cases = {
      {"a stream of NUL bytes", stdin_check, {"", "\0"s}, 1, "<stdin>:1: error: \"\\x00\\x00"},
      {"a stream of NUL bytes in a named file", named_check, {"", "\0"s}, 1, "/"},
      {"an endless line of blanks", stdin_check, {"", " "}, 1, "<stdin>:1: error: the line \"    "},
      {"an endless line after the values of a line", stdin_check, {"0. 0.\n1. 0. ", "x"}, 1,
       "<stdin>:2: error: the line \"1. 0. xxx"},
      {"the longest line", stdin_check, {longest_first + rest, ""}, 0, ""},
      {"one character beyond the longest line", stdin_check, {beyond_first + rest, ""}, 1,
       "<stdin>:1: error: the line \"0. 0.    "},
      {"a number of 10000 digits", stdin_check,
       {"0. 0.\n0. 0.\n1 2 3 " + std::string(10000, '1') + "\n", ""}, 1, "<stdin>:3: error: \"1111"},
  };
  check_runs(cases, stdin_check, true);
}

TEST(BoundedInput, Fieldplot) {
  const std::vector<std::string> plot = {FIELDPLOT_EXE};
  const std::string report = fc_test::read_file(fs::path(GOLDEN_DIR) / "lintri" / "chargedtube.out");
  ASSERT_FALSE(report.empty());
  // A line of blanks in file mode is a blank record, which the reader passes over.
  const std::size_t second_line = report.find('\n') + 1;
  auto with_blank_line = [&](std::size_t blanks) {
    return report.substr(0, second_line) + std::string(blanks, ' ') + "\r\n" + report.substr(second_line);
  };
  const std::vector<Case> cases = {
      {"a stream of NUL bytes", plot, {"", "\0"s}, 1, "fieldplot: standard input, line 1: the line is longer"},
      {"an endless line after a report's first line", plot, {report.substr(0, second_line), " "}, 1,
       "fieldplot: standard input, line 2: the line is longer"},
      {"a report with a line of blanks of the longest length", plot, {with_blank_line(fc::longest_line), ""},
       0, ""},
      {"a report with a line of blanks one beyond it", plot, {with_blank_line(fc::longest_line + 1), ""}, 1,
       "fieldplot: standard input, line 2: the line is longer"},
  };
  check_runs(cases, plot);
}

}  // namespace
