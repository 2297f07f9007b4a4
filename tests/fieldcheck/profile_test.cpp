// The warning about a numbering that makes the solver slow, on the 31 x 31 grid of lintri's problem at
// scale: numbered row by row and by reverse Cuthill-McKee it is silent, scrambled it warns with the
// profile of its matrix, which the test takes from the matrix itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fieldcheck.h"
#include "numbering.h"

namespace {

constexpr int g = 31;
constexpr int n = g * g;

struct Grid {
  std::vector<std::vector<int>> triangles;  // node indices (i, j) -> j g + i
  std::vector<bool> boundary;
};

Grid grid() {
  Grid grid;
  for (int j = 0; j + 1 < g; ++j) {
    for (int i = 0; i + 1 < g; ++i) {
      const int a = j * g + i;
      grid.triangles.push_back({a, a + 1, a + g + 1});
      grid.triangles.push_back({a, a + g + 1, a + g});
    }
  }
  for (int k = 0; k < n; ++k) {
    const int i = k % g, j = k / g;
    grid.boundary.push_back(i == 0 || j == 0 || i == g - 1 || j == g - 1);
  }
  return grid;
}

// lintri's input with node k of the grid numbered position[k] + 1: unit spacing, source 1, the boundary
// at potential 0.
std::string problem(const Grid& grid, const std::vector<int>& position) {
  std::vector<int> node(n);
  for (int k = 0; k < n; ++k) node[static_cast<std::size_t>(position[static_cast<std::size_t>(k)])] = k;
  std::string text, line;
  for (int m : node) text += line = std::to_string(m % g) + " " + std::to_string(m / g) + "\n";
  text += line;
  for (const auto& t : grid.triangles) {
    line.clear();
    for (int k : t) line += std::to_string(position[static_cast<std::size_t>(k)] + 1) + " ";
    text += line += "1.0\n";
  }
  text += line;
  for (int k = 0; k < n; ++k) {
    if (grid.boundary[static_cast<std::size_t>(k)]) text += line = std::to_string(position[static_cast<std::size_t>(k)] + 1) + " 0.0\n";
  }
  return text + line;
}

// The profile from the matrix itself: the couplings of free nodes, each row from its first coupling, or
// from the first of a row below it where that lies further left, as the solver takes them.
std::int64_t matrix_profile(const Grid& grid, const std::vector<int>& position) {
  std::vector<std::vector<bool>> coupled(n, std::vector<bool>(n, false));
  for (const auto& t : grid.triangles) {
    for (int a : t) {
      for (int b : t) {
        if (grid.boundary[static_cast<std::size_t>(a)] || grid.boundary[static_cast<std::size_t>(b)]) continue;
        coupled[static_cast<std::size_t>(position[static_cast<std::size_t>(a)])]
               [static_cast<std::size_t>(position[static_cast<std::size_t>(b)])] = true;
      }
    }
  }
  std::vector<int> first(n);
  for (int r = 0; r < n; ++r) {
    first[static_cast<std::size_t>(r)] = r;
    for (int c = 0; c < r; ++c) {
      if (coupled[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) {
        first[static_cast<std::size_t>(r)] = c;
        break;
      }
    }
  }
  std::int64_t sum = 0;
  for (int r = 0; r < n; ++r) {
    int reach = r;
    for (int below = r; below < n; ++below) reach = std::min(reach, first[static_cast<std::size_t>(below)]);
    sum += r - reach;
  }
  return sum;
}

const fieldcheck::Finding* numbering_warning(const fieldcheck::Report& r) {
  for (const fieldcheck::Finding& f : r.findings) {
    if (f.kind == fieldcheck::Kind::numbering) return &f;
  }
  return nullptr;
}

TEST(FieldcheckNumbering, WarnsOnAScrambledGridOnly) {
  const Grid mesh = grid();
  std::vector<int> row_by_row(n), scrambled(n);
  for (int k = 0; k < n; ++k) {
    row_by_row[static_cast<std::size_t>(k)] = k;
    scrambled[static_cast<std::size_t>(k)] = (k * 397) % n;  // 397 and 961 = 31^2 have no common factor
  }
  const fieldcheck::Report plain = fieldcheck::check(fieldcheck::Program::lintri, problem(mesh, row_by_row));
  EXPECT_TRUE(plain.findings.empty()) << fieldcheck::format_report(plain, "row-by-row.in");

  const fieldcheck::Report r = fieldcheck::check(fieldcheck::Program::lintri, problem(mesh, scrambled));
  EXPECT_EQ(r.errors(), 0) << fieldcheck::format_report(r, "scrambled.in");
  EXPECT_EQ(r.warnings(), 1) << fieldcheck::format_report(r, "scrambled.in");
  const fieldcheck::Finding* w = numbering_warning(r);
  ASSERT_NE(w, nullptr) << fieldcheck::format_report(r, "scrambled.in");
  EXPECT_EQ(w->line, 1);
  const std::int64_t given = matrix_profile(mesh, scrambled);
  const std::string figures = "a profile of " + std::to_string(given) + ", and reverse Cuthill-McKee numbering would give it ";
  const std::size_t at = w->message.find(figures);
  ASSERT_NE(at, std::string::npos) << w->message;
  const std::int64_t renumbered = std::stoll(w->message.substr(at + figures.size()));
  EXPECT_LE(renumbered, matrix_profile(mesh, row_by_row));
  EXPECT_GT(given, 2 * renumbered);
  EXPECT_NE(w->message.find("`fieldmesh lintri problem.in -o renumbered.in`"), std::string::npos) << w->message;

  // The scrambled problem renumbered by reverse Cuthill-McKee.
  std::vector<std::vector<int>> elements;
  for (const auto& t : mesh.triangles) {
    elements.emplace_back();
    for (int k : t) elements.back().push_back(scrambled[static_cast<std::size_t>(k)]);
  }
  const std::vector<int> rcm = numbering::reverse_cuthill_mckee(n, elements);
  std::vector<int> renumbering(n);
  for (int k = 0; k < n; ++k) renumbering[static_cast<std::size_t>(k)] = rcm[static_cast<std::size_t>(scrambled[static_cast<std::size_t>(k)])];
  EXPECT_EQ(matrix_profile(mesh, renumbering), renumbered);
  const fieldcheck::Report again = fieldcheck::check(fieldcheck::Program::lintri, problem(mesh, renumbering));
  EXPECT_TRUE(again.findings.empty()) << fieldcheck::format_report(again, "renumbered.in");
}

// The warning's bound: a profile of more than twice that of reverse Cuthill-McKee numbering.  The grid
// row by row with the numbers of one interior node of the second grid row and of a node further on
// exchanged: the further on, the larger the profile, across twice that of the renumbering in small steps.
TEST(FieldcheckNumbering, WarnsAboveTwiceTheRenumberedProfileOnly) {
  const Grid mesh = grid();
  int below = 0, above = 0;  // cases within a twentieth under and over the bound
  for (int m = 5 * g + 15; m <= 6 * g + 19; ++m) {  // ratios from 1.87 to 2.15
    if (mesh.boundary[static_cast<std::size_t>(m)]) continue;
    std::vector<int> position(n);
    for (int k = 0; k < n; ++k) position[static_cast<std::size_t>(k)] = k;
    std::swap(position[g + 1], position[static_cast<std::size_t>(m)]);
    std::vector<std::vector<int>> elements;
    for (const auto& t : mesh.triangles) {
      elements.emplace_back();
      for (int k : t) elements.back().push_back(position[static_cast<std::size_t>(k)]);
    }
    const std::vector<int> rcm = numbering::reverse_cuthill_mckee(n, elements);
    std::vector<int> renumbering(n);
    for (int k = 0; k < n; ++k) renumbering[static_cast<std::size_t>(k)] = rcm[static_cast<std::size_t>(position[static_cast<std::size_t>(k)])];
    const std::int64_t given = matrix_profile(mesh, position);
    const std::int64_t renumbered = matrix_profile(mesh, renumbering);
    const fieldcheck::Report r = fieldcheck::check(fieldcheck::Program::lintri, problem(mesh, position));
    EXPECT_EQ(numbering_warning(r) != nullptr, given > 2 * renumbered)
        << "node " << m << ": profile " << given << " against " << renumbered << " renumbered";
    if (given <= 2 * renumbered && 20 * given >= 39 * renumbered) ++below;
    if (given > 2 * renumbered && 20 * given <= 41 * renumbered) ++above;
  }
  EXPECT_GT(below, 0);
  EXPECT_GT(above, 0);
}

}  // namespace
