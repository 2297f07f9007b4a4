// Problems made from real Gmsh meshes, solved by the programs: a linear and a quadratic field are
// reproduced by every element that can represent them, and the coaxial line comes out near its
// logarithmic potential, nearer as the mesh is refined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using fieldmesh::Program;
using fieldmesh_test::generate;
using fieldmesh_test::mesh_file;
using fieldmesh_test::solve;

// u = x, without source: 0 on the left side, 1 on the right, and the two middle points of the bottom and
// top at 0.5; across the bottom and top no flux, as u = x has none.
const std::vector<std::string> linear = {"--fix", "left=0", "--fix", "right=1", "--fix", "bottom-middle=0.5",
                                         "--fix", "top-middle=0.5"};
// u = x(1 - x), whose Laplacian -2 asks for the source density 2: 0 on both sides, 0.25 at the middle points.
const std::vector<std::string> quadratic = {"--fix", "left=0", "--fix", "right=0", "--fix", "bottom-middle=0.25",
                                            "--fix", "top-middle=0.25", "--source", "body=2"};

struct FieldCase {
  const char* checks;
  Program program;
  std::string mesh;
  std::vector<std::string> options;
  bool quadratic;
};

// Twice the area inside the element's corners taken in its order: positive when counterclockwise.
double signed_area(const fieldmesh::Problem& p, const fieldmesh::ProblemElement& e) {
  const std::size_t n = e.nodes.size();
  const std::size_t order = n == 15 ? 4 : n == 10 ? 3 : n == 6 ? 2 : 1;
  const std::vector<std::size_t> corners =
      n == 8 ? std::vector<std::size_t>{0, 2, 4, 6} : std::vector<std::size_t>{0, n - 1 - order, n - 1};
  double twice = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto& a = p.nodes[static_cast<std::size_t>(e.nodes[corners[i]] - 1)];
    const auto& b = p.nodes[static_cast<std::size_t>(e.nodes[corners[(i + 1) % corners.size()]] - 1)];
    twice += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
  }
  return twice;
}

std::vector<std::string> args_of(const FieldCase& c) {
  std::vector<std::string> args{std::string(fc::name_of(c.program)), mesh_file(c.mesh)};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto& field = c.quadratic ? quadratic : linear;
  args.insert(args.end(), field.begin(), field.end());
  return args;
}

TEST(FieldmeshField, ReproducedToTheLastPrintedDigitByTheElementsThatHoldItEachCounterclockwise) {
  std::vector<FieldCase> cases = {
      {"lintri", Program::lintri, "square.geo", {}, false},
      {"satmag, the square saturable: a uniform flux density keeps the field linear", Program::satmag,
       "square.geo", {"--material", "body=1"}, false},
      {"the eight-node quadrilateral", Program::hiorder, "square.geo", {"--quad"}, false},
      {"the quadrilateral, quadratic", Program::hiorder, "square.geo", {"--quad"}, true},
      {"the quadrilateral of a clockwise boundary", Program::hiorder, "square-clockwise.geo", {"--quad"}, true},
      {"lintri on a clockwise boundary", Program::lintri, "square-clockwise.geo", {}, false},
      {"Gmsh's mesh file of version 2", Program::lintri, "square-v2.msh", {}, false},
      {"version 4", Program::lintri, "square-v4.msh", {}, false},
      {"version 4, binary", Program::lintri, "square-v4-binary.msh", {}, false},
      {"a version 2 mesh raised to second order", Program::hiordtri, "square-v2.msh", {"--order", "2"}, true},
      {"a binary version 4 mesh raised to fourth order", Program::hiorder, "square-v4-binary.msh",
       {"--order", "4"}, true},
      {"a fifth-order mesh lowered to third", Program::hiordtri, "square-order5.msh", {"--order", "3"}, true},
  };
  for (int order = 1; order <= 4; ++order) {
    for (Program p : {Program::hiorder, Program::hiordtri}) {
      for (const char* mesh : {"square.geo", "square-clockwise.geo"}) {
        cases.push_back({"triangles of the order", p, mesh, {"--order", std::to_string(order)}, false});
        if (order >= 2) cases.push_back({"triangles of the order, quadratic", p, mesh, {"--order", std::to_string(order)}, true});
      }
    }
  }
  for (const FieldCase& c : cases) {
    std::string what = c.checks;
    for (const auto& a : args_of(c)) what.append(" ").append(std::filesystem::path(a).filename().string());
    SCOPED_TRACE(what);
    const auto g = generate(args_of(c));
    for (const auto& e : g.problem.elements) EXPECT_GT(signed_area(g.problem, e), 0);
    const auto s = solve(c.program, g.input);
    EXPECT_TRUE(s.normal_end()) << s.run.out << s.run.err;
    EXPECT_EQ(s.check.errors() + s.check.warnings(), 0) << s.findings();
    EXPECT_TRUE(g.problem.warnings.empty()) << g.problem.warnings.front();
    ASSERT_EQ(s.potential.size(), g.problem.nodes.size());
    for (std::size_t n = 1; n <= g.problem.nodes.size(); ++n) {
      const double x = g.problem.nodes[n - 1][0];
      const double expected = c.quadratic ? x * (1 - x) : x;
      // The table's five decimals, and the rounding of single precision.
      EXPECT_NEAR(s.potential.at(static_cast<int>(n)), expected, 1.5e-5) << "node " << n;
    }
  }
}

TEST(FieldmeshField, GroupsByNumberAsByName) {
  // The square's physical groups: curves 1 left and 2 right, points 5 and 6 the middles of bottom and top.
  const auto named = generate(args_of({"", Program::hiordtri, "square.geo", {"--order", "2"}, false}));
  const auto numbered = generate({"hiordtri", mesh_file("square.geo"), "--order", "2", "--fix=1=0", "--fix", "2=1",
                                  "--fix", "5=0.5", "--fix=6=0.5"});
  EXPECT_EQ(numbered.input, named.input);
}

TEST(FieldmeshField, TheSizeAskedForWinsOverTheSizesOfThePoints) {
  const std::string geo = mesh_file("fine-points.geo");
  const auto g = generate({"lintri", geo, "--size", "0.5", "--fix", "boundary=0"});
  EXPECT_LE(g.problem.nodes.size(), 20u);
  // The largest size alone leaves the points' sizes in force.
  EXPECT_NE(fieldmesh_test::refusal({"lintri", geo, "--set", "Mesh.MeshSizeMax=0.5", "--fix", "boundary=0"})
                .find("beyond the capacity of this build of lintri"),
            std::string::npos);
}

// V ln(r/b) / ln(a/b) between a = 1 at V = 1 and b = 2 at 0, and the largest error of the computed
// potential at the nodes.
double coaxial_error(Program program, const std::string& geo, const std::vector<std::string>& options) {
  std::vector<std::string> args{fieldmesh::program_name(program), geo, "--fix", "inner=1", "--fix", "outer=0"};
  args.insert(args.end(), options.begin(), options.end());
  const auto g = generate(args);
  const auto s = solve(program, g.input);
  EXPECT_TRUE(s.normal_end()) << s.run.out;
  EXPECT_EQ(s.check.errors() + s.check.warnings(), 0) << s.findings();
  EXPECT_EQ(s.potential.size(), g.problem.nodes.size());
  double worst = 0;
  for (const auto& [n, u] : s.potential) {
    const auto& p = g.problem.nodes[static_cast<std::size_t>(n - 1)];
    const double r = std::hypot(p[0], p[1]);
    worst = std::max(worst, std::fabs(u - std::log(r / 2) / std::log(0.5)));
  }
  return worst;
}

// The potential's second derivative is at most 1 / (a^2 ln 2) = 1.44 in size, so first-order elements of
// size h miss it by about h^2 1.44 / 8 between their nodes; at the nodes they do better.
double first_order_bound(double h) { return h * h * 1.44 / 8; }

TEST(FieldmeshCoaxialLine, NearTheLogarithmicPotentialAndNearerAsTheElementsShrink) {
  const std::string quarter = mesh_file("quarter-coax.geo");
  double previous = 1;
  for (double h : {1.0, 0.6, 0.4}) {
    SCOPED_TRACE("size " + std::to_string(h));
    const double e = coaxial_error(Program::hiordtri, quarter, {"--size", std::to_string(h)});
    EXPECT_LT(e, first_order_bound(h));
    EXPECT_LT(e, previous);
    previous = e;
  }
}

TEST(FieldmeshCoaxialLine, NearerWithTheSecondOrderQuadrilateralThatFollowsTheConductors) {
  const std::string quarter = mesh_file("quarter-coax.geo");
  const double first = coaxial_error(Program::hiordtri, quarter, {"--size", "1"});
  const double second = coaxial_error(Program::hiorder, quarter, {"--size", "1", "--quad"});
  EXPECT_LT(second, first / 4);
}

TEST(FieldmeshCoaxialLine, TheWholeAnnulusOfTheExample) {
  EXPECT_LT(coaxial_error(Program::lintri, fieldmesh_test::example_file("coax.geo"), {"--size", "0.8"}),
            first_order_bound(0.8));
}

// Gmsh puts the high-order nodes of a curved side on the curve; TRIELM takes them at their regular
// places on the straight-sided triangle of the vertices.  fieldmesh writes them there, keeps the vertices
// where Gmsh puts them, and says how far the curve lies off: for a side that is a chord c of a circle of
// radius R, the sagitta R - sqrt(R^2 - c^2 / 4), where Gmsh puts the middle node of the side.
TEST(FieldmeshCurvedBoundary, HighOrderNodesWrittenWhereTheProgramTakesThemAndTheCurvesDistanceSaid) {
  const std::string quarter = mesh_file("quarter-coax.geo");
  auto problem_of = [&](int order) {
    return generate({"hiordtri", quarter, "--size", "1.2", "--order", std::to_string(order), "--fix", "inner=1", "--fix",
                     "outer=0"});
  };
  const auto first = problem_of(1);
  EXPECT_TRUE(first.problem.warnings.empty());
  const std::set<std::array<float, 2>> gmsh_vertices(first.problem.nodes.begin(), first.problem.nodes.end());
  for (int order = 2; order <= 4; ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    // The fourth order's 55 nodes need the large build.
    if (order == 4 && fieldmesh_test::refusal({"hiordtri", quarter, "--size", "1.2", "--order", "4", "--fix", "inner=1"})
                              .find("beyond the capacity") != std::string::npos) {
      continue;
    }
    const auto g = problem_of(order);
    const auto& p = g.problem;
    auto at = [&](int n) { return p.nodes[static_cast<std::size_t>(n - 1)]; };
    std::set<std::array<float, 2>> vertices;
    double sagitta = 0;
    for (const auto& e : p.elements) {
      const std::size_t n = e.nodes.size();
      ASSERT_EQ(n, static_cast<std::size_t>((order + 1) * (order + 2) / 2));
      const std::array<std::array<float, 2>, 3> v = {at(e.nodes[0]), at(e.nodes[n - 1 - static_cast<std::size_t>(order)]),
                                                     at(e.nodes[n - 1])};
      vertices.insert(v.begin(), v.end());
      double longest = 0, off = 0;
      for (std::size_t i = 0; i < 3; ++i) {
        const auto& a = v[i];
        const auto& b = v[(i + 1) % 3];
        const double c = std::hypot(a[0] - b[0], a[1] - b[1]);
        longest = std::max(longest, c);
        for (double R : {1.0, 2.0}) {
          if (std::fabs(std::hypot(a[0], a[1]) - R) < 1e-6 && std::fabs(std::hypot(b[0], b[1]) - R) < 1e-6) {
            off = std::max(off, R - std::sqrt(R * R - c * c / 4));
          }
        }
      }
      sagitta = std::max(sagitta, off / longest);
      // Node (a, b, c) of triangle coordinates, in row N - a at place c, at (a v1 + b v2 + c v3) / N.
      for (int r = 0, k = 0; r <= order; ++r) {
        for (int c = 0; c <= r; ++c, ++k) {
          const int a = order - r, b = r - c;
          for (std::size_t d = 0; d < 2; ++d) {
            const double place = (a * v[0][d] + b * v[1][d] + c * v[2][d]) / order;
            EXPECT_NEAR(at(e.nodes[static_cast<std::size_t>(k)])[d], place, 1e-6) << "node " << k + 1;
          }
        }
      }
    }
    EXPECT_EQ(vertices, gmsh_vertices);
    ASSERT_EQ(p.warnings.size(), 1u);
    const std::string& w = p.warnings.front();
    for (const char* part : {"warning: the geometry's curves lie off the straight sides", "hiorder with --quad",
                             "a smaller --size"}) {
      EXPECT_NE(w.find(part), std::string::npos) << w;
    }
    const std::string by = "by up to ";
    ASSERT_NE(w.find(by), std::string::npos) << w;
    const double said = std::stod(w.substr(w.find(by) + by.size()));
    // The middle node of a side of even order lies at the sagitta; the nodes of the third order lie nearer.
    if (order % 2 == 0) {
      EXPECT_NEAR(said, sagitta, 0.006 * sagitta + 0.0005) << w;
    } else {
      EXPECT_LE(said, sagitta * 1.01) << w;
      EXPECT_GE(said, sagitta * 0.5) << w;
    }
    const auto s = solve(Program::hiordtri, g.input);
    EXPECT_TRUE(s.normal_end()) << s.run.out;
    EXPECT_EQ(s.check.errors() + s.check.warnings(), 0) << s.findings();
  }
}

}  // namespace
