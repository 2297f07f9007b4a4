// The problem as text: each program's lists and closing lines, a line of data that a program would take
// for a closing line refused, and reals that the programs read back as the singles written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gmsh_mesh.h"
#include "problem.h"
#include "reader.h"
#include "write.h"

namespace {

using fieldmesh::Problem;
using fieldmesh::Program;

// Two triangles on the unit square, the right side at 1 and the left at 0.
Problem two_triangles() {
  Problem p;
  p.nodes = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  p.elements = {{{1, 2, 4}, 0.5f, 0}, {{1, 4, 3}, -2, 3}};
  p.fixed = {{1, 0}, {2, 1}, {3, 0}, {4, 1}};
  return p;
}

TEST(FieldmeshWrite, EachListClosedByTheLineThatRepeatsTheKeyOfTheLineBefore) {
  struct Case {
    Program program;
    const char* elements;
  };
  const Case cases[] = {
      {Program::lintri, "1 2 4 0.5\n1 4 3 -2\n1 4 3 -2\n"},
      {Program::satmag, "1 2 4 0.5 0\n1 4 3 -2 3\n1 4 3 -2 3\n"},
      {Program::hiordtri, "3 0.5 1 2 4\n3 -2 1 4 3\n3 -2 1 4 3\n"},
      {Program::hiorder, "3 0.5 1 2 4\n3 -2 1 4 3\n3 -2 1 4 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fieldmesh::program_name(c.program));
    EXPECT_EQ(fieldmesh::problem_text(two_triangles(), c.program),
              std::string("0 0\n1 0\n0 1\n1 1\n1 1\n") + c.elements + "1 0\n2 1\n3 0\n4 1\n4 1\n");
  }
}

TEST(FieldmeshWrite, ALineOfDataThatWouldCloseItsListIsRefused) {
  struct Case {
    Program program;
    Problem problem;
    const char* says;
  };
  Problem coinciding = two_triangles();
  coinciding.nodes[2] = coinciding.nodes[1];
  Problem at_start = two_triangles();
  at_start.nodes[0] = {1.0e30f, 1.0e30f};
  Problem twice = two_triangles();
  twice.elements[1] = twice.elements[0];
  // hiorder compares a line's nodes with the numbers last written in the same places, so a six-node
  // triangle on the first six nodes of the quadrilateral before it would close the list.
  Problem under_quadrilateral;
  for (int k = 0; k < 8; ++k) under_quadrilateral.nodes.push_back({static_cast<float>(k), static_cast<float>(k % 3)});
  under_quadrilateral.elements = {{{1, 2, 3, 4, 5, 6, 7, 8}, 0, 0}, {{1, 2, 3, 4, 5, 6}, 0, 0}};
  under_quadrilateral.fixed = {{1, 0}};
  const Case cases[] = {
      {Program::lintri, coinciding, "nodes 2 and 3 lie at (1, 0) in single precision"},
      {Program::hiorder, at_start, "node 1 lies at (1e+30, 1e+30), the mark with which hiorder starts its node list"},
      {Program::satmag, twice, "element 2 has the nodes of the element before it"},
      {Program::hiorder, under_quadrilateral, "element 2 has the nodes of the element before it"},
  };
  for (const Case& c : cases) {
    try {
      fieldmesh::problem_text(c.problem, c.program);
      ADD_FAILURE() << "not refused: " << c.says;
    } catch (const fieldmesh::MeshError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // hiordtri starts its node list at 1e35, so a node at 1e30 is an ordinary one there.
  EXPECT_NO_THROW(fieldmesh::problem_text(at_start, Program::hiordtri));
}

TEST(FieldmeshWrite, RealsReadBackByTheProgramsAsTheSinglesWritten) {
  const float values[] = {0.1f,
                          1.0f / 3,
                          -2.5e20f,
                          1.0e-30f,
                          std::nextafter(1.0f, 2.0f),
                          std::nextafter(1.0f, 0.0f),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          static_cast<float>(0.7071067811865476),
                          -0.0f};
  std::string text;
  for (float v : values) text += fieldmesh::real_text(v) + "\n";
  fc::MemorySource source(text);
  fc::FreeReader reader(source, "input");
  for (float v : values) {
    reader.begin();
    float read = 0;
    ASSERT_EQ(reader.item(read), fc::ItemResult::filled);
    reader.end();
    EXPECT_EQ(read, v) << fieldmesh::real_text(v);
  }
  EXPECT_EQ(fieldmesh::real_text(-0.0f), "0");
}

}  // namespace
