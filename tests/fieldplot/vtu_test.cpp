// The VTK files of the hand-made reports, read back by VTK's own reader (check_vtu.py), and the flux
// density that satmag's files carry.
#include "vtu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files.h"
#include "geometry.h"
#include "report.h"
#include "sample_reports.h"

namespace {

using namespace fieldplot_test;
namespace fs = std::filesystem;

// hiorder on one element of every kind, each on nodes of its own: triangles of order 1 to 4 with
// vertices (s, 0), (s + 2, 0), (s, 2), their nodes row by row from the first vertex, and an 8-node
// quadrilateral with a curved side (node 8 pushed out of the line x = 12), counterclockwise from its
// corner (12, 2).  The potential at every node is x·y + 1 as F10.5 prints it.
Records hiorder_every_kind() {
  struct Node {
    double x, y;
  };
  std::vector<Node> nodes;
  std::vector<std::vector<int>> elements;
  for (int order = 1; order <= 4; ++order) {
    const double s = 2.5 * (order - 1);
    std::vector<int> element;
    for (int row = 0; row <= order; ++row) {
      for (int c = 0; c <= row; ++c) {
        const int b = row - c;
        nodes.push_back({s + 2.0 * b / order, 2.0 * c / order});
        element.push_back(static_cast<int>(nodes.size()));
      }
    }
    elements.push_back(element);
  }
  std::vector<int> quad;
  for (const Node& n : {Node{12, 2}, Node{11, 2}, Node{10, 2}, Node{10, 1}, Node{10, 0}, Node{11, 0}, Node{12, 0},
                        Node{12.4, 1}}) {
    nodes.push_back(n);
    quad.push_back(static_cast<int>(nodes.size()));
  }
  elements.push_back(quad);

  char line[128];
  Records r{" ", "", "        Input node list", "", "  Node      x           y", " "};
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    std::snprintf(line, sizeof line, " %3zu  %10.5f  %10.5f", n + 1, nodes[n].x, nodes[n].y);
    r.push_back(line);
  }
  r.insert(r.end(), {" ", "", "         Input element list", "", "  No   Nodes  Source  Element node numbers", " "});
  for (std::size_t e = 0; e < elements.size(); ++e) {
    std::snprintf(line, sizeof line, " %3zu  %4zu%10.5f ", e + 1, elements[e].size(), 0.5 * static_cast<double>(e));
    std::string row = line;
    for (const int n : elements[e]) {
      std::snprintf(line, sizeof line, "%3d", n);
      row += line;
    }
    r.push_back(row);
  }
  r.insert(r.end(), {" ", "", "    Input fixed potentials", "", "      Node            Value", " ",
                     "        1            1.00000"});
  r.insert(r.end(), {" ", "", "", "            Final solution", "", "   i        x         y       Potential", ""});
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    std::snprintf(line, sizeof line, " %3zu  %10.5f%10.5f   %10.5f", n + 1, nodes[n].x, nodes[n].y,
                  nodes[n].x * nodes[n].y + 1.0);
    r.push_back(line);
  }
  return r;
}

// What check_vtu.py says of the VTK file of a report: empty when the file passes.
std::string vtk_check(const std::string& report) {
  static int serial = 0;
  const fs::path dir = fs::temp_directory_path() / ("fieldplot-vtu-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(++serial));
  fs::create_directories(dir);
  std::ofstream(dir / "report.txt", std::ios::binary) << report;
  std::ofstream(dir / "report.vtu", std::ios::binary) << fieldplot::vtu(*fieldplot::read_report(report));
  const std::string command = "'" FIELDPLOT_PYTHON "' '" FIELDPLOT_CHECK_VTU "' '" + (dir / "report.txt").string() +
                              "' '" + (dir / "report.vtu").string() + "' > '" + (dir / "said.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string said = fc_test::read_file(dir / "said.txt");
  fs::remove_all(dir);
  return status == 0 ? std::string() : said.empty() ? "check_vtu.py did not run" : said;
}

TEST(FieldplotVtu, VtkReadsBackEveryReport) {
  Records unknown_potential = lintri_report;
  unknown_potential[unknown_potential.size() - 3] = "   1     0.00000   0.00000   **********";
  struct Case {
    Records report;
    const char* checks;
  };
  const Case cases[] = {
      {lintri_report, "lintri: one 3-node triangle"},
      {lintri_asterisk_report, "a node without coordinates: no point, and its element no cell"},
      {unknown_potential, "a potential printed as asterisks: nan"},
      {hiorder_report, "hiorder: a 6-node triangle and an 8-node quadrilateral"},
      {hiorder_every_kind(), "triangles of 3, 6, 10 and 15 nodes and a curved quadrilateral"},
      {satmag_report, "satmag: materials, flux density, the Newton table with a B max of asterisks"},
      {joined({lintri_nodes, lintri_elements, lintri_fixed,
               error_report(" Error  in  routine MESHIN, error number     3"), lintri_solution}),
       "an error report in the run"},
      {lin1d_records(), "lin1d: 101 sample points"},
      {stripq_records, "stripq: two segments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    EXPECT_EQ(vtk_check(file_mode(c.report)), "");
  }
}

TEST(FieldplotVtu, WhatTheFileSays) {
  const std::string satmag = fieldplot::vtu(*fieldplot::read_report(file_mode(satmag_report)));
  // The name, the materials and the Newton table with its step of asterisks.
  EXPECT_NE(satmag.find("115 97 116 109 97 103 0"), std::string::npos) << "\"satmag\" as bytes";
  EXPECT_NE(satmag.find("Name=\"material\" NumberOfTuples=\"2\" format=\"ascii\">\n     1 0 "), std::string::npos);
  EXPECT_NE(satmag.find("Name=\"B max\" NumberOfTuples=\"2\" format=\"ascii\">\n    0 nan "), std::string::npos);
  const std::string reported = fieldplot::vtu(*fieldplot::read_report(file_mode(
      joined({lintri_nodes, lintri_elements, lintri_fixed, error_report(" Error  in  routine MESHIN, error number     3"),
              lintri_solution}))));
  // "MESHIN 3" as bytes.
  EXPECT_NE(reported.find("Name=\"error reports\" NumberOfTuples=\"1\" format=\"ascii\">\n    77 69 83 72 73 78 32 51 0"),
            std::string::npos);
}

TEST(FieldplotFluxDensity, OneTriangleByHand) {
  // The right triangle (0,0), (1,0), (0,1) with A = 0, 1, 0 at its vertices: A = x, so B = (0, -1) and
  // |B|² = 1, the squared flux density satmag's element routine finds for it.
  fieldplot::Field right;
  right.x = {0.0, 1.0, 0.0};
  right.y = {0.0, 0.0, 1.0};
  right.potential = {0.0, 1.0, 0.0};
  right.elements = {{{1, 2, 3}, 0.0, 1}};
  // The sample of satmag: element 1 on (0,0), (1,0), (1,1) with A = 0.00044, 0, -0.00012 has
  // dA/dx = -0.00044 (along the lower edge) and dA/dy = -0.00012 (up the right edge); element 2 on
  // (0,0), (1,1), (0,1) has dA/dy = -0.00044 (up the left edge) and dA/dx = -0.00012 (along the top).
  const fieldplot::Field sample = fieldplot::read_report(file_mode(satmag_report))->field;
  struct Case {
    fieldplot::Field field;
    std::vector<fieldplot::Point> b;
    const char* checks;
  };
  const Case cases[] = {
      {right, {{0.0, -1.0}}, "A = x on the unit right triangle"},
      {sample, {{-0.00012, 0.00044}, {-0.00044, 0.00012}}, "the two triangles of satmag's sample"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const std::vector<std::optional<fieldplot::Point>> b = fieldplot::flux_density(c.field);
    ASSERT_EQ(b.size(), c.b.size());
    for (std::size_t e = 0; e < b.size(); ++e) {
      ASSERT_TRUE(b[e].has_value());
      EXPECT_NEAR(b[e]->x, c.b[e].x, 1e-15);
      EXPECT_NEAR(b[e]->y, c.b[e].y, 1e-15);
    }
  }
  // A vertex of unknown potential, and an element that is no 3-node triangle, have no flux density.
  fieldplot::Field unknown = right;
  unknown.potential[1] = std::nullopt;
  EXPECT_FALSE(fieldplot::flux_density(unknown)[0].has_value());
  fieldplot::Field six = right;
  six.elements = {{{1, 2, 3, 1, 2, 3}, 0.0, 1}};
  EXPECT_FALSE(fieldplot::flux_density(six)[0].has_value());
}

}  // namespace
