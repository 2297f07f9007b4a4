// The largest problem a build holds, run as a process: lintri on a grid of exactly as many nodes as the
// build holds solves it within a bounded resident set and reproduces the linear potential of a patch test
// to the printed digits and the rounding of a single-precision solve; fieldcheck of the same build finds
// nothing wrong with it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "lintri.h"
#include "records.h"

namespace {

namespace fs = std::filesystem;

// A grid of `columns` by `rows` nodes at the whole-number points, numbered row by row from the bottom, each
// square cut into two triangles, counterclockwise.
struct Grid {
  int columns, rows;
  int nodes() const { return columns * rows; }
  int elements() const { return 2 * (columns - 1) * (rows - 1); }
  int node(int i, int j) const { return j * columns + i + 1; }
};

// The grid nearest to a square that has exactly the nodes the build holds and no more elements than it
// holds: 27 by 37 for 999 nodes and 1998 elements, 5 by 10 for 50 and 75.
std::optional<Grid> filling_grid() {
  std::optional<Grid> best;
  for (int columns = 2; columns * columns <= lintri::MXNODE; ++columns) {
    const Grid g{columns, lintri::MXNODE / columns};
    if (g.nodes() == lintri::MXNODE && g.elements() <= lintri::MXELEM) best = g;
  }
  return best;
}

// The potential j/32 of row j: a linear potential whose every value has at most five decimals, so that
// the input holds it exactly.
double potential(int j) { return j / 32.0; }

std::string printed_potential(int j) {
  char text[16];
  std::snprintf(text, sizeof text, "%.5f", potential(j));
  return text;
}

// Every element matrix of the grid and every right-hand side is exact in single precision, so the error of
// the potentials is that of the solve: about the condition of the system, 4 (rows - 1)^2 / pi^2 for the
// rows between the held sides, times a unit roundoff 2^-24 times the largest potential.  For 10 rows that
// is below a unit of the fifth decimal, and the 50-node build prints every potential exactly; for 37 rows
// it is 3.5e-5, and some potentials come out a unit or two of the fifth decimal off.
double rounding_of_the_solve(const Grid& g) {
  const double condition = 4.0 * (g.rows - 1) * (g.rows - 1) / (3.14159265 * 3.14159265);
  return condition * 0x1p-24 * potential(g.rows - 1);
}

// No source; the bottom row held at 0, the top row at (rows - 1)/32.  The exact solution is j/32 at every
// node of row j.
std::string patch_problem(const Grid& g) {
  std::ostringstream in;
  for (int j = 0; j < g.rows; ++j) {
    for (int i = 0; i < g.columns; ++i) in << i << ". " << j << ".\n";
  }
  in << g.columns - 1 << ". " << g.rows - 1 << ".\n";
  std::string last;
  for (int j = 0; j + 1 < g.rows; ++j) {
    for (int i = 0; i + 1 < g.columns; ++i) {
      in << g.node(i, j) << ' ' << g.node(i + 1, j) << ' ' << g.node(i + 1, j + 1) << " 0.\n";
      last = std::to_string(g.node(i, j)) + ' ' + std::to_string(g.node(i + 1, j + 1)) + ' ' +
             std::to_string(g.node(i, j + 1)) + " 0.\n";
      in << last;
    }
  }
  in << last;
  for (int j : {0, g.rows - 1}) {
    for (int i = 0; i < g.columns; ++i) in << g.node(i, j) << ' ' << printed_potential(j) << '\n';
  }
  in << g.node(g.columns - 1, g.rows - 1) << " 0.\n";
  return in.str();
}

struct MeasuredRun {
  int status;
  long peak_kib;  // the largest resident set of the process
  std::string out, err;
};

// The command on the input file, its outputs into files beside it and its resource use from wait4.
MeasuredRun run_measured(const fs::path& dir, std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((dir / "in.txt").c_str(), O_RDONLY);
    const int out = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
    execv(argv[0], argv.data());
    _exit(126);
  }
  int raw = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &raw, 0, &usage) != pid) return {-1, 0, "", ""};
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, usage.ru_maxrss, fc_test::read_file(dir / "out.txt"),
          fc_test::read_file(dir / "err.txt")};
}

TEST(LargestProblem, SolvesThePatchTestWithinTheResidentSetBound) {
  const std::optional<Grid> grid = filling_grid();
  if (!grid) GTEST_SKIP() << "no grid has exactly " << lintri::MXNODE << " nodes and at most " << lintri::MXELEM
                          << " elements";
  const Grid g = *grid;
  char pattern[] = "/tmp/fc-largest-problem-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "in.txt") << patch_problem(g);

  const MeasuredRun r = run_measured(dir, {LINTRI});
  SCOPED_TRACE(std::to_string(g.columns) + " by " + std::to_string(g.rows) + " nodes");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, fc_test::stop);
  RecordProperty("peak_resident_kib", static_cast<int>(r.peak_kib));
  std::printf("peak resident set of lintri on %d nodes, %d elements: %ld KiB\n", g.nodes(), g.elements(), r.peak_kib);
  // The sanitizers' shadow memory and quarantine are no part of the program's own resident set.
  if (!SANITIZED) {
    EXPECT_LT(r.peak_kib, 16 * 1024);
  }

  const std::string heading = fc_test::lines({"   i        x         y       potential", ""});
  const std::size_t table = r.out.find(heading);
  ASSERT_NE(table, std::string::npos) << r.out.substr(0, 2000);
  std::istringstream rows(r.out.substr(table + heading.size()));
  int count = 0;
  int n = 0;
  std::string x, y, u;
  const double printed = 0.5e-5 + 1e-9;
  int exact = 0;
  while (rows >> n >> x >> y >> u) {
    ++count;
    ASSERT_EQ(n, count);
    const int i = (n - 1) % g.columns;
    const int j = (n - 1) / g.columns;
    EXPECT_EQ(x, std::to_string(i) + ".00000") << "node " << n;
    EXPECT_EQ(y, std::to_string(j) + ".00000") << "node " << n;
    EXPECT_NEAR(std::stod(u), potential(j), printed + rounding_of_the_solve(g)) << "node " << n;
    exact += u == printed_potential(j);
  }
  EXPECT_EQ(count, g.nodes());
  std::printf("potentials printed exactly: %d of %d\n", exact, count);

  // fieldcheck of the same build takes the problem as one that lintri holds.
  const MeasuredRun check = run_measured(dir, {FIELDCHECK, "lintri", "-"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  fs::remove_all(dir);
}

}  // namespace
