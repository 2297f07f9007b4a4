// Every command of the suite, program or tool (commands.txt), answers --help (or -h) and --version on
// standard output with status 0 and refuses a command line it does not take with its usage on standard
// error and status 64; a program does so without reading its input.  Run from the build's bin/ folder,
// the commands name the build's manual pages and, for hiorder and hiordtri, the data files beside them.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Command {
  std::string name;
  bool program;  // reads its problem from standard input and takes no arguments
};

// The parameter's name in the test's listing.
void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

std::vector<Command> commands() {
  std::vector<Command> all;
  std::ifstream list(COMMANDS_FILE);
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, kind;
    fields >> name >> kind;
    if (kind != "program" && kind != "tool") throw std::runtime_error("commands.txt: bad kind in: " + line);
    all.push_back({name, kind == "program"});
  }
  return all;
}

struct Outcome {
  int status = -1;  // -1: still running at the deadline, then killed
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The command from bin/ with the given arguments.  Its standard input is a pipe that stays open and empty,
// so a command that reads it waits there until the deadline.  Standard output goes to the descriptor
// `out`, which the run closes, or to a temporary file when there is none.  SIGPIPE is as it is by default.
Outcome run(const std::string& name, const std::vector<std::string>& args, int out = -1) {
  char out_name[] = "/tmp/commands-outXXXXXX";
  char err_name[] = "/tmp/commands-errXXXXXX";
  const int out_fd = out < 0 ? mkstemp(out_name) : out;
  const int err_fd = mkstemp(err_name);
  int in[2];
  if (out_fd < 0 || err_fd < 0 || pipe(in) != 0) throw std::runtime_error("cannot set up the run of " + name);
  const std::string exe = std::string(BIN_DIR) + "/" + name;
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + exe);
  if (pid == 0) {
    ::close(in[1]);
    signal(SIGPIPE, SIG_DFL);
    if (dup2(in[0], 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  ::close(in[0]);
  Outcome o;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int ws = 0;
  while (waitpid(pid, &ws, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &ws, 0);
      ws = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(in[1]);
  ::close(out_fd);
  ::close(err_fd);
  if (ws != -1) o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  if (out < 0) {
    o.out = slurp(out_name);
    ::unlink(out_name);
  }
  o.err = slurp(err_name);
  ::unlink(err_name);
  return o;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CommandLine : public testing::TestWithParam<Command> {};

TEST_P(CommandLine, HelpIsTheUsageAndTheManualPage) {
  const Command& c = GetParam();
  const Outcome help = run(c.name, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: " + c.name + " ", 0), 0u) << help.out;
  EXPECT_TRUE(contains(help.out, "Manual page: man " + c.name + " (" MAN_DIR "/" + c.name + ".1)\n")) << help.out;
  EXPECT_EQ(help.err, "");
  if (c.program) {
    EXPECT_TRUE(contains(help.out, "usage: " + c.name + " < problem.in > report.txt\n")) << help.out;
  }
  const Outcome h = run(c.name, {"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, help.out);
  EXPECT_EQ(h.err, "");
}

TEST_P(CommandLine, VersionIsTheSuitesVersion) {
  const Command& c = GetParam();
  const Outcome o = run(c.name, {"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, c.name + " (" SUITE ") " VERSION "\n");
  EXPECT_EQ(o.err, "");
}

// A program reads nothing of its input before it refuses: one that did would wait on the open pipe.
TEST_P(CommandLine, ABadCommandLineEndsWithTheUsageOnStandardError) {
  const Command& c = GetParam();
  std::vector<std::vector<std::string>> bad = {{"--no-such-option"}};
  if (c.program) bad.insert(bad.end(), {{"problem.in"}, {"-"}, {"--help", "problem.in"}, {"--version", "-v"}});
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const Outcome o = run(c.name, args);
    EXPECT_EQ(o.status, 64) << (o.status == -1 ? "still waiting at the deadline" : o.err);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind(c.name + ": ", 0), 0u) << o.err;
    EXPECT_TRUE(contains(o.err, "\nusage: " + c.name + " ")) << o.err;
    EXPECT_TRUE(contains(o.err, "Manual page: man " + c.name)) << o.err;
  }
}

// Standard output a full device (made in a folder of the test) or a pipe whose reader has gone.
TEST_P(CommandLine, HelpThatCannotBeWrittenIsAFailure) {
  const Command& c = GetParam();
  char dir[] = "/tmp/commands-fullXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string full = std::string(dir) + "/full";
  const bool device = mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  for (const char* arg : {"--help", "--version"}) {
    for (const bool pipe_gone : {false, true}) {
      if (!pipe_gone && !device) continue;
      SCOPED_TRACE(std::string(arg) + (pipe_gone ? " to a closed pipe" : " to a full device"));
      int out = -1;
      if (pipe_gone) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ::close(ends[0]);
        out = ends[1];
      } else {
        out = ::open(full.c_str(), O_WRONLY);
        ASSERT_GE(out, 0);
      }
      const Outcome o = run(c.name, {arg}, out);
      EXPECT_EQ(o.status, 3);
      EXPECT_EQ(o.err, c.name + ": cannot write to standard output\n");
    }
  }
  ::unlink(full.c_str());
  ::rmdir(dir);
}

// A program takes no argument besides --help, -h or --version, and names the argument after one of them
// as the stray one.  The tools (unimat, fieldcheck, fieldplot, fieldmesh) take arguments and answer --help
// and --version wherever they stand, and are not in the table.
TEST(CommandLine, AStrayArgumentAfterAKnownOptionIsNamed) {
  const struct {
    const char* command;
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"lintri", {"--version", "extra"}, "lintri: unexpected argument 'extra' after --version\n"},
      {"hiorder", {"--help", "problem.in"}, "hiorder: unexpected argument 'problem.in' after --help\n"},
      {"stripq", {"-h", "-h"}, "stripq: unexpected argument '-h' after -h\n"},
      {"satmag", {"--version", "--version", "x"}, "satmag: unexpected argument '--version' after --version\n"},
      {"lin1d", {"extra", "--version"}, "lin1d: unexpected argument 'extra': the problem is read from standard input\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args[0] + " " + c.args[1]);
    const Outcome o = run(c.command, c.args);
    EXPECT_EQ(o.status, 64) << (o.status == -1 ? "still waiting at the deadline" : o.err);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), c.said);
  }
}

INSTANTIATE_TEST_SUITE_P(Suite, CommandLine, testing::ValuesIn(commands()),
                         [](const testing::TestParamInfo<Command>& info) { return info.param.name; });

// The two programs that read the universal matrix files say where they read a file that the current
// directory lacks.
TEST(CommandLine, HelpOfTheDataFilesProgramsNamesTheDataFolder) {
  for (const char* name : {"hiorder", "hiordtri"}) {
    const Outcome o = run(name, {"--help"});
    EXPECT_TRUE(contains(o.out, "from the current directory, and each one that is not there from " DATA_DIR ".\n"))
        << o.out;
  }
}

}  // namespace
