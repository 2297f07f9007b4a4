// The recorded outputs (golden/), checked against what is known about them without the programs: the
// layout of every file, and the answers of the bench problems, which were chosen so that their results
// follow from mathematics (a linear potential that every element reproduces exactly, the analytic
// solution of the rod, the charge balance of the strip).  The comparison test holds every build to these
// files, so a fault recorded here would be kept forever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "records.h"

namespace {

using fc_test::read_file;
using fc_test::records_of;

// The status of a run that ended normally with a solution not to be trusted.
constexpr int untrustworthy = 5;

// The numbers of a record, if it holds nothing else.
std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    double d = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') return {};
    v.push_back(d);
  }
  return v;
}

// The rows of the table that follows the first record holding `title`: records of `width` numbers, up to
// the first record that is none.
std::vector<std::vector<double>> table(const std::vector<std::string>& lines, const std::string& title,
                                       std::size_t width) {
  std::vector<std::vector<double>> rows;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find(title) == std::string::npos) ++i;
  EXPECT_LT(i, lines.size()) << "no table " << title;
  for (++i; i < lines.size(); ++i) {
    std::vector<double> v = numbers(lines[i]);
    if (v.size() == width) {
      rows.push_back(v);
    } else if (!rows.empty()) {
      break;
    }
  }
  return rows;
}

struct Golden {
  std::string program;
  std::string name;
  std::string out, err;
  int status;
};

std::vector<Golden> all_golden() {
  std::vector<Golden> all;
  for (const auto& dir : std::filesystem::directory_iterator("golden")) {
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      if (file.path().extension() != ".out") continue;
      std::filesystem::path stem = file.path();
      stem.replace_extension();
      Golden g{dir.path().filename().string(), stem.filename().string(), read_file(stem.string() + ".out"),
               read_file(stem.string() + ".err"), std::stoi(read_file(stem.string() + ".status"))};
      all.push_back(g);
    }
  }
  return all;
}

const Golden& golden(const std::string& program, const std::string& name) {
  static const std::vector<Golden> all = all_golden();
  for (const Golden& g : all) {
    if (g.program == program && g.name == name) return g;
  }
  throw std::runtime_error("no recorded output golden/" + program + "/" + name);
}

// Every case of cases.txt has its recording, every recording is in file mode (CR LF, a blank in the
// carriage-control column), and a normal end wrote the end message and nothing else to standard error.
TEST(PerfGolden, EveryCaseIsRecordedInFileMode) {
  std::ifstream cases("cases.txt");
  std::string line, program, input;
  int n = 0;
  while (std::getline(cases, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The third field, the capacity a case is for, has no bearing on its recording.
    std::istringstream fields(line);
    fields >> program >> input;
    const Golden& g = golden(program, std::filesystem::path(input).stem().string());
    ++n;
    for (const std::string& rec : records_of(g.out)) {
      EXPECT_TRUE(!rec.empty() && rec[0] == ' ') << program << " " << input << ": [" << rec << "]";
    }
    if (g.status == 0) {
      EXPECT_EQ(g.err, "\r\nSTOP \r\n") << program << " " << input;
    } else if (g.status == untrustworthy) {
      // A normal end with a solution not to be trusted: one line naming the program, then the end message.
      const std::string cause = program + ": the solution is not to be trusted: ";
      EXPECT_EQ(g.err.rfind(cause, 0), 0u) << g.err;
      EXPECT_EQ(g.err.substr(g.err.find('\n')), "\n\r\nSTOP \r\n") << g.err;
    } else {
      // A fatal end: one diagnostic line naming the program.
      EXPECT_EQ(g.err.rfind(program + ": ", 0), 0u) << g.err;
      EXPECT_EQ(g.err.find('\n'), g.err.size() - 1) << g.err;
    }
  }
  EXPECT_EQ(n, 25);
}

// The bench meshes prescribe u = 1 + x + 2y on their whole boundary and have no source: every element
// kind of the suite reproduces a linear potential exactly, so every node carries its value, to the
// rounding of single precision and of the five printed decimals: one unit of the last.
TEST(PerfGolden, LinearPotentialIsReproducedAtEveryNode) {
  const struct {
    const char* program;
    const char* name;
    std::size_t elements;
  } cases[] = {
      {"lintri", "largest", 75},       // 75 first-order triangles
      {"hiorder", "quartic", 5},       // four fourth-order triangles and a second-order one
      {"hiordtri", "quartic", 5},      // the same mesh without the quadrilateral element
      {"hiorder", "quadrilateral", 13},  // ten eight-node quadrilaterals and three six-node triangles
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.name);
    const Golden& g = golden(c.program, c.name);
    ASSERT_EQ(g.status, 0);
    const std::vector<std::string> lines = records_of(g.out);
    const auto nodes = table(lines, "Input node list", 3);
    const auto solution = table(lines, "Final solution", 4);
    ASSERT_EQ(nodes.size(), 50u);
    ASSERT_EQ(solution.size(), 50u);
    // The element echo: lintri prints three vertices and the source, hiorder a count, source and nodes.
    std::size_t elements = 0;
    bool in_list = false;
    for (const std::string& rec : lines) {
      if (rec.find("Input element list") != std::string::npos) in_list = true;
      if (rec.find("Input fixed potentials") != std::string::npos) in_list = false;
      if (in_list && numbers(rec).size() >= 4) ++elements;
    }
    EXPECT_EQ(elements, c.elements);
    for (std::size_t k = 0; k < solution.size(); ++k) {
      const auto& row = solution[k];
      EXPECT_EQ(row[0], static_cast<double>(k + 1));
      EXPECT_EQ(row[1], nodes[k][1]);
      EXPECT_EQ(row[2], nodes[k][2]);
      EXPECT_NEAR(row[3], 1.0 + row[1] + 2.0 * row[2], 1.5e-5) << "node " << k + 1;
    }
  }
}

// The C-core driven into saturation: the iteration converges within its limit of 12 steps, the flux
// density ends beyond the last point of the curve (1.6 T), and the prescribed nodes (the outer sides
// x = 0 and x = 60 and the top y = 50) keep their potential 0.
TEST(PerfGolden, SaturatedCoreConvergesWithItsBoundaryKept) {
  const Golden& g = golden("satmag", "largest");
  ASSERT_EQ(g.status, 0);
  const std::vector<std::string> lines = records_of(g.out);
  const auto newton = table(lines, "Newton iteration", 6);
  ASSERT_GE(newton.size(), 2u);
  ASSERT_LE(newton.size(), 12u);
  for (std::size_t k = 0; k < newton.size(); ++k) EXPECT_EQ(newton[k][0], static_cast<double>(k + 1));
  EXPECT_EQ(newton[0][2], 0.5);  // the first step, from zero, is halved
  EXPECT_LE(newton.back()[5], 1.0e-5);
  EXPECT_GT(newton.back()[1], 1.6);
  const auto solution = table(lines, "Final solution", 4);
  ASSERT_EQ(solution.size(), 50u);
  int boundary = 0;
  for (const auto& row : solution) {
    if (row[1] == 0.0 || row[1] == 60.0 || row[2] == 50.0) {
      ++boundary;
      EXPECT_EQ(row[3], 0.0) << "node " << row[0];
    }
  }
  EXPECT_EQ(boundary, 18);  // 7 + 6 on the sides, 5 more on the top without the cut corner
}

// Runs that end normally with a solution not to be trusted, each for its own reason, and one that is to be
// trusted although it takes every step the iteration may make.  What stands on standard error is checked
// against what the report on standard output shows.
TEST(PerfGolden, UntrustworthySolutionsEndWithTheirStatusAndCause) {
  // Two triangles, the second with no prescribed potential: its matrix is singular, the pivot of its last
  // node is what the rounding left of a zero, and its potentials (a load on a floating part) overflow
  // the field.  The first triangle keeps its prescribed values.
  {
    const Golden& g = golden("lintri", "floating_part");
    EXPECT_EQ(g.status, untrustworthy);
    EXPECT_NE(g.err.find("the pivot of node 6 lost all its significant digits"), std::string::npos) << g.err;
    EXPECT_EQ(g.out.find("CHLSKY"), std::string::npos);
    const auto solution = table(records_of(g.out), "Final solution", 4);
    ASSERT_EQ(solution.size(), 3u);  // the rows of nodes 4 to 6 hold asterisks
    EXPECT_EQ(solution[0][3], 0.0);
    EXPECT_EQ(solution[1][3], 1.0);
    EXPECT_EQ(solution[2][3], 0.5);
    EXPECT_NE(g.out.find("   6     3.50000   1.50000   **********"), std::string::npos);
  }
  // An eight-node quadrilateral numbered clockwise: its matrix is negative definite, so the pivots of its
  // two free nodes (2 and 6, each exactly 0.5 for u = x) are stepped over, and the cause names the first
  // and the count that CHLSKY reported.
  {
    const Golden& g = golden("hiorder", "clockwise_quad");
    EXPECT_EQ(g.status, untrustworthy);
    EXPECT_NE(g.err.find("CHLSKY stepped over the pivot of node 2, which was not positive (2 such pivots in all)"),
              std::string::npos)
        << g.err;
    EXPECT_NE(g.err.find("order of each element's nodes"), std::string::npos) << g.err;
    EXPECT_NE(g.out.find(" Error  in  routine CHLSKY, error number     2\r\n \r\n"
                         " Error  in  routine CHLSKY, error number     6\r\n"),
              std::string::npos);
    const auto solution = table(records_of(g.out), "Final solution", 4);
    ASSERT_EQ(solution.size(), 8u);
    EXPECT_GT(std::abs(solution[1][3] - 0.5), 0.5);
    EXPECT_GT(std::abs(solution[5][3] - 0.5), 0.5);
  }
  // The C-core of the example with 300 times its coil's source: all 12 steps are made and the last one
  // is still far from the tolerance; the cause quotes the table's last convgc.  With 100 times the
  // source the last step meets the tolerance, and the run is to be trusted.
  const struct {
    const char* name;
    int status;
  } newton[] = {{"not_converged", untrustworthy}, {"converged_last_step", 0}};
  for (const auto& c : newton) {
    SCOPED_TRACE(c.name);
    const Golden& g = golden("satmag", c.name);
    EXPECT_EQ(g.status, c.status);
    const auto rows = table(records_of(g.out), "Newton iteration", 6);
    ASSERT_EQ(rows.size(), 12u);
    const double convgc = rows.back()[5];
    if (c.status == 0) {
      EXPECT_LE(convgc, 1.0e-5);
      continue;
    }
    EXPECT_GT(convgc, 1.0e-5);
    char quoted[16];
    std::snprintf(quoted, sizeof quoted, "%.2E", convgc);
    EXPECT_NE(g.err.find(std::string("ended after 12 steps without converging: convgc ") + quoted +
                         " against the tolerance 1.00E-05"),
              std::string::npos)
        << g.err;
  }
}

// The rod of 30 nodes: V = 10, p = 2, q = 0.5, so alpha = 1 and L = 1.5 + 1 + 0.5 = 3; each line holds
// the point (i - 1) L / 100, the finite element value, V cosh(x) / cosh(L) and the error in percent.
TEST(PerfGolden, RodFollowsTheAnalyticSolution) {
  const Golden& g = golden("lin1d", "largest");
  ASSERT_EQ(g.status, 0);
  const std::vector<std::string> lines = records_of(g.out);
  ASSERT_EQ(lines.size(), 101u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<double> v = numbers(lines[k]);
    ASSERT_EQ(v.size(), 5u) << lines[k];
    EXPECT_EQ(v[0], static_cast<double>(k + 1));
    EXPECT_NEAR(v[1], 3.0 * static_cast<double>(k) / 100.0, 1e-6);
    const double exact = 10.0 * std::cosh(v[1]) / std::cosh(3.0);
    EXPECT_NEAR(v[3], exact, 2e-6 * exact + 1e-6);
    EXPECT_NEAR(v[2], exact, 0.01 * exact);  // 29 linear elements are within a percent
    EXPECT_NEAR(v[4], (v[2] - v[3]) / v[3] * 100.0, 2e-4);
  }
  EXPECT_EQ(lines.back(), " 101    3.000000   10.000000   10.000000    0.000000");
}

// The strip of 99 segments: each segment's density is written at both its ends, at the ends generated
// from the groups (25 of 0.5, 25 of 0.3, 25 of 0.15, 24 of 0.05); the last line holds the count and the
// total charge, which is the sum of density times length.  The density is positive and rises towards
// the edge, where the charge crowds: the centre segment has the least, the edge segment the most, and the
// mean density of each group is above that of the group before it.
TEST(PerfGolden, StripChargeBalances) {
  const Golden& g = golden("stripq", "largest");
  ASSERT_EQ(g.status, 0);
  const std::vector<std::string> lines = records_of(g.out);
  ASSERT_EQ(lines.size(), 2u * 99u + 1u);
  const std::pair<int, double> groups[] = {{25, 0.5}, {25, 0.3}, {25, 0.15}, {24, 0.05}};
  std::vector<double> ends = {0.0};
  for (const auto& [k, w] : groups) {
    const double x0 = ends.back();
    for (int j = 1; j <= k; ++j) ends.push_back(x0 + w * j / k);
  }
  std::vector<double> density;
  double total = 0.0;
  for (int i = 1; i <= 99; ++i) {
    const std::vector<double> left = numbers(lines[2 * i - 2]);
    const std::vector<double> right = numbers(lines[2 * i - 1]);
    ASSERT_EQ(left.size(), 3u);
    ASSERT_EQ(right.size(), 3u);
    EXPECT_EQ(left[0], i);
    EXPECT_EQ(right[0], i + 1);
    EXPECT_NEAR(left[1], ends[i - 1], 1e-6);
    EXPECT_NEAR(right[1], ends[i], 1e-6);
    EXPECT_EQ(left[2], right[2]);
    EXPECT_GT(left[2], 0.0);
    density.push_back(left[2]);
    total += left[2] * (ends[i] - ends[i - 1]);
  }
  EXPECT_EQ(*std::min_element(density.begin(), density.end()), density.front());
  EXPECT_EQ(*std::max_element(density.begin(), density.end()), density.back());
  double previous_mean = 0.0;
  std::size_t first = 0;
  for (const auto& [k, w] : groups) {
    double charge = 0.0;
    for (std::size_t s = first; s < first + static_cast<std::size_t>(k); ++s) charge += density[s] * (ends[s + 1] - ends[s]);
    EXPECT_GT(charge / w, previous_mean) << "group from segment " << first + 1;
    previous_mean = charge / w;
    first += static_cast<std::size_t>(k);
  }
  const std::vector<double> last = numbers(lines.back());
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0], 99.0);
  EXPECT_NEAR(last[1], total, 1e-4 * total);
}

// Outputs that other suites derived by hand or by an exact model of the arithmetic are the same bytes,
// in file mode.
TEST(PerfGolden, ExamplesAgreeWithTheirDerivedOutputs) {
  const struct {
    const char* program;
    const char* name;
    const char* derived;
  } cases[] = {
      {"lin1d", "rod", "../lin1d/rod.expected"},
      {"stripq", "ratio1", "../stripq/ratio1.expected"},
      {"stripq", "ratio4", "../stripq/ratio4.expected"},
  };
  for (const auto& c : cases) {
    std::string derived = read_file(c.derived);
    std::string in_file_mode;
    for (char ch : derived) {
      if (ch == '\n') in_file_mode += '\r';
      in_file_mode += ch;
    }
    EXPECT_EQ(golden(c.program, c.name).out, in_file_mode) << c.derived;
  }
}

}  // namespace
