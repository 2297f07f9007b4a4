// An existing problem given to fieldmesh instead of a geometry or mesh: recognised by its content, read
// as the program reads it, and written again with its nodes renumbered by reverse Cuthill-McKee, so that
// the program's solution at every point is the same and the profile of its matrix smaller.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "capacity.h"
#include "harness.h"
#include "problem_input.h"

namespace {

namespace fs = std::filesystem;
using fieldmesh::Program;
using Point = std::array<float, 2>;

// A problem on the unit square, its nodes numbered at random: a grid of cells, each cut into two
// triangles along the same diagonal (lintri, satmag: three nodes; hiordtri: six) or whole (hiorder: the
// eight-node quadrilateral); potential 0 on the left, bottom and top sides; source density 1 and
// potential 1 on the right, but in satmag, whose upper half is of the saturable material, 0.01 for both,
// so that its Newton iteration converges within its twelve steps.  One node is prescribed twice, the
// later value holding, as the programs read it.
struct Scrambled {
  std::vector<Point> nodes;               // node n at nodes[n - 1]
  std::vector<std::vector<int>> elements;
  std::vector<std::int32_t> material;
  std::map<int, float> fixed;             // the values that hold
  std::string text;                       // the program's input
};

// The source density of every element and the potential of the right side.
float load(Program program) { return program == Program::satmag ? 0.01f : 1.0f; }

Scrambled scrambled(Program program, int cells) {
  const bool six = program == Program::hiordtri, eight = program == Program::hiorder;
  const int step = six || eight ? 2 : 1;  // grid points per cell side
  const int g = cells * step + 1;
  // The grid points in use, row by row from the bottom left; a quadrilateral has no centre node.
  std::map<std::pair<int, int>, int> index;
  std::vector<Point> grid;
  for (int j = 0; j < g; ++j) {
    for (int i = 0; i < g; ++i) {
      if (eight && i % 2 == 1 && j % 2 == 1) continue;
      index[{i, j}] = static_cast<int>(grid.size());
      grid.push_back({static_cast<float>(i) / static_cast<float>(g - 1), static_cast<float>(j) / static_cast<float>(g - 1)});
    }
  }
  std::vector<int> number(grid.size());
  for (std::size_t k = 0; k < number.size(); ++k) number[k] = static_cast<int>(k) + 1;
  std::mt19937 random(12345);
  for (std::size_t k = number.size() - 1; k > 0; --k) {
    std::swap(number[k], number[std::uniform_int_distribution<std::size_t>(0, k)(random)]);
  }
  auto node = [&](int i, int j) { return number[static_cast<std::size_t>(index.at({i, j}))]; };

  Scrambled s;
  s.nodes.resize(grid.size());
  for (std::size_t k = 0; k < grid.size(); ++k) s.nodes[static_cast<std::size_t>(number[k] - 1)] = grid[k];
  for (int cj = 0; cj < cells; ++cj) {
    for (int ci = 0; ci < cells; ++ci) {
      const int i = ci * step, j = cj * step;
      const std::int32_t material = program == Program::satmag && 2 * cj >= cells ? 1 : 0;
      if (eight) {
        // Counterclockwise from the upper right corner, the corners at the odd places.
        s.elements.push_back({node(i + 2, j + 2), node(i + 1, j + 2), node(i, j + 2), node(i, j + 1), node(i, j),
                              node(i + 1, j), node(i + 2, j), node(i + 2, j + 1)});
        s.material.push_back(0);
      } else if (six) {
        // Row by row from the first vertex: (i, j), then the side to the second vertex and the third.
        s.elements.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i + 2, j), node(i + 2, j + 1),
                              node(i + 2, j + 2)});
        s.elements.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1), node(i + 2, j + 2), node(i + 1, j + 2),
                              node(i, j + 2)});
        s.material.insert(s.material.end(), 2, 0);
      } else {
        s.elements.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
        s.elements.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
        s.material.insert(s.material.end(), 2, material);
      }
    }
  }
  std::vector<std::pair<int, float>> lines;
  for (int j = 0; j < g; ++j) {
    for (int i = 0; i < g; ++i) {
      if (i == 0 || j == 0 || j == g - 1) lines.emplace_back(node(i, j), 0.0f);
      else if (i == g - 1) lines.emplace_back(node(i, j), load(program));
    }
  }
  // The first boundary node, prescribed again at the end: its first value does not hold.
  lines.insert(lines.begin(), {lines.front().first, 7.0f});
  lines.erase(lines.begin() + 1);
  lines.push_back({node(0, 0), 0.0f});
  for (const auto& [n, v] : lines) s.fixed[n] = v;

  std::ostringstream text;
  text << std::setprecision(9);  // enough digits to read back as the single written
  for (const Point& p : s.nodes) text << p[0] << ' ' << p[1] << '\n';
  text << s.nodes.back()[0] << ' ' << s.nodes.back()[1] << '\n';
  std::string last;
  for (std::size_t e = 0; e < s.elements.size(); ++e) {
    std::ostringstream line;
    if (six || eight) {
      line << s.elements[e].size() << ' ' << load(program);
      for (int n : s.elements[e]) line << ' ' << n;
    } else {
      for (int n : s.elements[e]) line << n << ' ';
      line << load(program);
      if (program == Program::satmag) line << ' ' << s.material[e];
    }
    last = line.str();
    text << last << '\n';
  }
  text << last << '\n';
  for (const auto& [n, v] : lines) text << n << ' ' << v << '\n';
  text << lines.back().first << ' ' << lines.back().second << '\n';
  s.text = text.str();
  return s;
}

class FieldmeshProblemInput : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("fieldmesh-problem-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

// An element as what the program sees of it: its nodes' coordinates in its order, its source and material.
using Seen = std::tuple<std::vector<Point>, float, std::int32_t>;

// The scrambled problem and its renumbering solved by the program, compared point by point.
void renumbered_alike(Program program, const Scrambled& s, const std::string& path) {
  SCOPED_TRACE(fieldmesh::program_name(program) + ", " + std::to_string(s.nodes.size()) + " nodes");
  const auto r = fieldmesh_test::generate({fieldmesh::program_name(program), path});
  const fieldmesh::Problem& p = r.problem;

  // The same problem: nodes, elements in their order, prescribed potentials, all by their coordinates.
  ASSERT_EQ(p.nodes.size(), s.nodes.size());
  EXPECT_EQ(std::set<Point>(p.nodes.begin(), p.nodes.end()), std::set<Point>(s.nodes.begin(), s.nodes.end()));
  ASSERT_EQ(p.elements.size(), s.elements.size());
  for (std::size_t e = 0; e < s.elements.size(); ++e) {
    Seen given{{}, load(program), s.material[e]}, written{{}, p.elements[e].source, p.elements[e].material};
    for (int n : s.elements[e]) std::get<0>(given).push_back(s.nodes[static_cast<std::size_t>(n - 1)]);
    for (int n : p.elements[e].nodes) std::get<0>(written).push_back(p.nodes[static_cast<std::size_t>(n - 1)]);
    EXPECT_EQ(written, given) << "element " << e + 1;
  }
  std::map<Point, float> given_fixed, written_fixed;
  for (const auto& [n, v] : s.fixed) given_fixed[s.nodes[static_cast<std::size_t>(n - 1)]] = v;
  for (const auto& [n, v] : p.fixed) written_fixed[p.nodes[static_cast<std::size_t>(n - 1)]] = v;
  EXPECT_EQ(written_fixed, given_fixed);

  // A profile no larger than half the scrambled one.
  EXPECT_LT(2 * p.profile, p.given_profile) << p.profile << " against " << p.given_profile;

  // The same solution at every point, to the rounding of single precision and the table's decimals.
  const auto before = fieldmesh_test::solve(program, s.text);
  const auto after = fieldmesh_test::solve(program, r.input);
  ASSERT_TRUE(before.normal_end()) << before.run.out << before.run.err;
  ASSERT_TRUE(after.normal_end()) << after.run.out << after.run.err;
  EXPECT_EQ(after.check.errors() + after.check.warnings(), 0) << after.findings();
  ASSERT_EQ(before.potential.size(), s.nodes.size());
  ASSERT_EQ(after.potential.size(), p.nodes.size());
  std::map<Point, double> at;
  for (const auto& [n, u] : before.potential) at[s.nodes[static_cast<std::size_t>(n - 1)]] = u;
  double largest = 0;
  for (const auto& [n, u] : after.potential) {
    const Point& x = p.nodes[static_cast<std::size_t>(n - 1)];
    EXPECT_NEAR(u, at.at(x), 2e-5) << "(" << x[0] << ", " << x[1] << ")";
    largest = std::max(largest, std::fabs(u));
  }
  EXPECT_GT(largest, 0.1);  // a solution of some size, not a vanishing one
}

TEST_F(FieldmeshProblemInput, EachProgramsScrambledProblemRenumberedWithTheSameSolution) {
  const std::pair<Program, int> cases[] = {
      {Program::lintri, 5}, {Program::satmag, 5}, {Program::hiordtri, 3}, {Program::hiorder, 3}};
  for (const auto& [program, cells] : cases) {
    const Scrambled s = scrambled(program, cells);
    renumbered_alike(program, s, file(fieldmesh::program_name(program) + ".in", s.text));
  }
}

TEST_F(FieldmeshProblemInput, AScrambledGridOfAThousandNodes) {
  if (fc::build_nodes < 961 || fc::build_elements < 1800) GTEST_SKIP() << "a build of the large capacities";
  const Scrambled s = scrambled(Program::lintri, 30);
  renumbered_alike(Program::lintri, s, file("grid.in", s.text));
}

TEST_F(FieldmeshProblemInput, ANumberingAsGoodAlreadyStays) {
  // The example's problem, which fieldmesh numbered: written again as it is.
  const std::string example = fieldmesh_test::example_file("coax.in");
  std::ifstream in(example);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto r = fieldmesh_test::generate({"lintri", example});
  EXPECT_EQ(r.input, text);
  EXPECT_TRUE(r.problem.order_kept);
}

TEST_F(FieldmeshProblemInput, RecognisedByItsContentNotItsName) {
  const std::string problem = "0 0\n1 0\n0 1\n0 1\n1 2 3 1.\n1 2 3 1.\n1 0.\n2 0.\n2 0.\n";
  struct Case {
    std::string name;
    std::string text;
    bool holds_problem;
  };
  const Case cases[] = {
      {"problem.in", problem, true},
      {"problem.geo", problem, true},
      {"blank-lines-first.msh", "\n \t\r\n" + problem, true},
      {"signed.txt", "-1.5 0\n", true},
      {"point.in", ".5 0\n", true},
      {"geometry.in", "// a comment\nPoint(1) = {0, 0, 0};\n", false},
      {"mesh.in", "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n", false},
      {"empty.in", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fieldmesh::holds_problem(file(c.name, c.text)), c.holds_problem);
  }
  EXPECT_FALSE(fieldmesh::holds_problem((dir_ / "missing.in").string()));
  // A problem in a file named as a geometry is renumbered, not given to Gmsh.
  EXPECT_EQ(fieldmesh_test::generate({"lintri", (dir_ / "problem.geo").string()}).problem.nodes.size(), 3u);
}

TEST_F(FieldmeshProblemInput, AProblemThatTheProgramDoesNotReadWholeIsRefused) {
  struct Case {
    Program program;
    std::string text;
    std::vector<std::string> says;
  };
  const std::string nodes = "0 0\n1 0\n0 1\n0 1\n";
  const Case cases[] = {
      {Program::lintri, nodes + "1 2 3 1.\n1 2 3 1.\n1 0.\n",
       {"lintri reports an error as it reads", "MESHIN, error number     3", "before its closing line", "fieldcheck"}},
      {Program::satmag, nodes + "1 2 3 1. 0\n", {"satmag reports an error as it reads", "error number     1"}},
      {Program::lintri, nodes + "1 2 9 1.\n1 2 9 1.\n1 0.\n1 0.\n",
       {"lintri stops reading the problem: ", "bad.in line 5, \"1 2 9 1.\": element 1 names node 9"}},
      {Program::hiorder, nodes + "3 1. 1 2 x\n", {"hiorder stops reading the problem: ", "bad.in line 5"}},
      {Program::hiordtri, "0 0\n1 0\n", {"hiordtri stops reading the problem: ", "bad.in ended after line 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string message = fieldmesh_test::refusal({fieldmesh::program_name(c.program), file("bad.in", c.text)});
    for (const std::string& part : c.says) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

}  // namespace
