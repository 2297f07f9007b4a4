// Patch tests with the committed universal matrix files: a mesh whose element space holds the exact
// solution must reproduce it at every node that is not prescribed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chol.h"
#include "errmsg.h"
#include "harness.h"
#include "hiorder.h"
#include "hiorder_common.h"

namespace {

using fc::Real;
using namespace fc::literals;

using Field = std::function<double(double, double)>;

struct Point {
  double x, y;
};

// A mesh as input text: the node list, the element list and the prescribed potentials.
struct MeshText {
  std::vector<Point> nodes;
  std::vector<std::vector<std::int32_t>> elements;
  std::vector<bool> boundary;

  std::string input(const Field& u, double source) const {
    std::string text;
    char line[160];
    for (const Point& p : nodes) {
      std::snprintf(line, sizeof line, "%.9g %.9g\n", p.x, p.y);
      text += line;
    }
    std::snprintf(line, sizeof line, "%.9g %.9g\n", nodes.back().x, nodes.back().y);
    text += line;
    std::string element_line;
    for (const auto& e : elements) {
      std::snprintf(line, sizeof line, "%zu %.9g", e.size(), source);
      element_line = line;
      for (std::int32_t k : e) {
        std::snprintf(line, sizeof line, " %d", k);
        element_line.append(line);
      }
      element_line.append("\n");
      text.append(element_line);
    }
    text.append(element_line);  // the repeat that ends the element list
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      if (!boundary[k]) continue;
      std::snprintf(line, sizeof line, "%zu %.9g\n", k + 1, u(nodes[k].x, nodes[k].y));
      text += line;
    }
    return text;
  }
};

// Triangles of the given order over the vertices, with the nodes of each element numbered as the element
// requires: node (a, b, c), a + b + c = order, a the steps towards the first vertex, b towards the second and
// c towards the third, is number r(r+1)/2 + c + 1 with r = order - a.  Nodes on shared edges are shared.
MeshText triangle_mesh(const std::vector<Point>& vertices, const std::vector<std::array<int, 3>>& triangles,
                       int order) {
  MeshText mesh;
  std::map<std::vector<std::pair<int, int>>, std::int32_t> numbers;
  std::map<std::pair<int, int>, int> edge_use;
  for (const auto& t : triangles) {
    for (int s = 0; s < 3; ++s) ++edge_use[std::minmax(t[s], t[(s + 1) % 3])];
  }
  for (const auto& t : triangles) {
    std::vector<std::int32_t> element(static_cast<std::size_t>((order + 1) * (order + 2) / 2));
    for (int a = 0; a <= order; ++a) {
      for (int c = 0; a + c <= order; ++c) {
        const int b = order - a - c;
        std::vector<std::pair<int, int>> key;
        for (auto [v, w] : {std::pair{t[0], a}, std::pair{t[1], b}, std::pair{t[2], c}}) {
          if (w > 0) key.emplace_back(v, w);
        }
        std::sort(key.begin(), key.end());
        auto [it, fresh] = numbers.try_emplace(key, static_cast<std::int32_t>(mesh.nodes.size()) + 1);
        if (fresh) {
          Point p{0, 0};
          for (auto [v, w] : key) {
            p.x += w * vertices[v].x / order;
            p.y += w * vertices[v].y / order;
          }
          mesh.nodes.push_back(p);
          bool on_boundary = false;
          if (key.size() == 2) on_boundary = edge_use[std::minmax(key[0].first, key[1].first)] == 1;
          if (key.size() == 1) {
            for (const auto& [edge, use] : edge_use) {
              on_boundary = on_boundary || (use == 1 && (edge.first == key[0].first || edge.second == key[0].first));
            }
          }
          mesh.boundary.push_back(on_boundary);
        }
        const int r = order - a;
        element[static_cast<std::size_t>(r * (r + 1) / 2 + c)] = it->second;
      }
    }
    mesh.elements.push_back(element);
  }
  return mesh;
}

// Four irregular triangles around an interior vertex, listed counterclockwise.
const std::vector<Point> patch_vertices = {
    {-0.875, -0.75}, {1.0625, -0.5625}, {0.8125, 0.9375}, {-0.6875, 0.8125}, {0.1875, 0.0625}};
const std::vector<std::array<int, 3>> patch_triangles = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};

struct Solution {
  harness::Result run;
  std::vector<double> pot;
};

// RDUNIV, MESHIN, the assembly of every element and the solution, with the program's routines.
Solution solve(const std::string& input) {
  harness::InDirectory in(harness::data_dir());
  Solution s;
  s.run = harness::run_body(input, [&s](fc::Console& con) {
    auto p = std::make_unique<hiorder::Program>(con, 1.0e30_r);
    p->RDUNIV();
    p->MESHIN();
    fc::clear_leading(p->gsys.smat, p->mesh.nnodes, hiorder::MXNODE);
    for (std::int32_t ie = 1; ie <= p->mesh.nelems; ++ie) {
      if (p->mesh.nodcnt(ie) == 8) {
        p->ISO8EL(ie);
      } else {
        ASSERT_TRUE(p->TRIELM(ie));
      }
      p->ADDELM(ie);
    }
    fc::CHLSOL(fc::errmsg_on(con), p->gsys.smat, p->mesh.pot, p->gsys.rhs, p->mesh.nnodes, hiorder::MXNODE);
    for (std::int32_t k = 1; k <= p->mesh.nnodes; ++k) s.pot.push_back(p->mesh.pot(k).to_float());
  });
  return s;
}

// Every node not prescribed carries the exact field to within eight units of single-precision rounding of
// the field's largest magnitude on the mesh.
void expect_reproduced(const MeshText& mesh, const Field& u, double source, const std::string& what) {
  const Solution s = solve(mesh.input(u, source));
  ASSERT_EQ(s.run.status, 0) << what << ": " << s.run.err;
  ASSERT_EQ(s.pot.size(), mesh.nodes.size()) << what;
  double scale = 0;
  for (const Point& p : mesh.nodes) scale = std::max(scale, std::abs(u(p.x, p.y)));
  const double tol = 8 * 0x1p-24 * scale;
  int interior = 0;
  for (std::size_t k = 0; k < mesh.nodes.size(); ++k) {
    if (mesh.boundary[k]) continue;
    ++interior;
    EXPECT_NEAR(s.pot[k], u(mesh.nodes[k].x, mesh.nodes[k].y), tol)
        << what << ", node " << k + 1 << " at (" << mesh.nodes[k].x << ", " << mesh.nodes[k].y << ")";
  }
  EXPECT_GT(interior, 0) << what;
}

// The real part of (x + iy)^N is harmonic and of degree N.
Field harmonic(int degree) {
  return [degree](double x, double y) { return std::pow(std::complex<double>(x, y), degree).real(); };
}

class HiorderTrianglePatch : public ::testing::TestWithParam<int> {};

TEST_P(HiorderTrianglePatch, AHarmonicPolynomialOfTheOrderIsReproduced) {
  const int order = GetParam();
  const MeshText mesh = triangle_mesh(patch_vertices, patch_triangles, order);
  expect_reproduced(mesh, harmonic(order), 0.0, "Re (x + iy)^" + std::to_string(order));
}

INSTANTIATE_TEST_SUITE_P(Orders, HiorderTrianglePatch, ::testing::Values(1, 2, 3, 4));

// -(x^2 + y^2)/4 has the Laplacian -1, so it solves the problem with the uniform source 1.
class HiorderPoissonPatch : public ::testing::TestWithParam<int> {};

TEST_P(HiorderPoissonPatch, AQuadraticWithAUniformSourceIsReproduced) {
  const int order = GetParam();
  const MeshText mesh = triangle_mesh(patch_vertices, patch_triangles, order);
  expect_reproduced(mesh, [](double x, double y) { return -(x * x + y * y) / 4; }, 1.0,
                    "-(x^2 + y^2)/4, order " + std::to_string(order));
}

INSTANTIATE_TEST_SUITE_P(Orders, HiorderPoissonPatch, ::testing::Values(2, 3, 4));

// Two by two parallelograms spanned by e1 = (0.75, 0.125) and e2 = (0.25, 0.625), eight nodes each, every
// coordinate exact in single precision.  Local node 1 is the corner (1, 1) of the reference square, the
// numbering goes counterclockwise.
MeshText parallelogram_mesh() {
  MeshText mesh;
  std::map<std::pair<int, int>, std::int32_t> numbers;  // by half steps along e1 and e2
  const auto node = [&](int i, int j) {
    auto [it, fresh] = numbers.try_emplace({i, j}, static_cast<std::int32_t>(mesh.nodes.size()) + 1);
    if (fresh) {
      mesh.nodes.push_back({-0.5 + 0.375 * i + 0.125 * j, -0.25 + 0.0625 * i + 0.3125 * j});
      mesh.boundary.push_back(i == 0 || i == 4 || j == 0 || j == 4);
    }
    return it->second;
  };
  const int local[8][2] = {{2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}};
  for (int ci = 0; ci < 2; ++ci) {
    for (int cj = 0; cj < 2; ++cj) {
      std::vector<std::int32_t> element;
      for (const auto& l : local) element.push_back(node(2 * ci + l[0], 2 * cj + l[1]));
      mesh.elements.push_back(element);
    }
  }
  return mesh;
}

TEST(HiorderQuadrilateralPatch, ParallelogramsReproduceQuadraticHarmonicPolynomials) {
  struct Case {
    const char* what;
    Field u;
  };
  const Case cases[] = {
      {"x^2 - y^2", [](double x, double y) { return x * x - y * y; }},
      {"xy", [](double x, double y) { return x * y; }},
      {"1 + 2x - y + (x^2 - y^2)/2 + xy/4",
       [](double x, double y) { return 1 + 2 * x - y + (x * x - y * y) / 2 + x * y / 4; }},
  };
  const MeshText mesh = parallelogram_mesh();
  for (const Case& c : cases) expect_reproduced(mesh, c.u, 0.0, c.what);
}

}  // namespace
