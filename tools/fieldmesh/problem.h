// The problem of one program made from a Gmsh mesh: nodes renumbered, each element's nodes in the order
// that the program defines, the physical groups turned into prescribed potentials, sources and materials.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"
#include "gmsh_mesh.h"

namespace fieldmesh {

struct ProblemElement {
  std::vector<int> nodes;  // node numbers from 1, in the program's order within the element
  float source = 0;
  std::int32_t material = 0;
};

struct Problem {
  std::vector<std::array<float, 2>> nodes;             // node n at nodes[n - 1]
  std::vector<ProblemElement> elements;
  std::vector<std::pair<int, float>> fixed;            // node number and potential, by node number
  std::int64_t given_profile = 0;                      // the global matrix's profile in the nodes' first order
  std::string given_order = "Gmsh's node order";       // which order that is
  std::int64_t profile = 0;                            // and in reverse Cuthill-McKee's order
  bool order_kept = false;                             // the first order is written, as no worse
  std::vector<std::string> warnings;                   // for standard error, each a line
};

// node_order(t, counterclockwise)[p] is the index in Gmsh's node order of the element's node p + 1 as the
// programs number it: a triangle of order N row by row from its first vertex, the eight-node
// quadrilateral round from a corner with the corners at the odd places.  Gmsh's first vertex stays first;
// when the element's Gmsh order runs clockwise the programs' order turns the other way, so that it is
// counterclockwise in the plane.  Empty for an element that is neither a triangle with all the nodes of
// its order nor the eight-node quadrilateral.
std::vector<int> node_order(const ElementType& t, bool counterclockwise);

// The problem for the command's program from the mesh; throws MeshError for a mesh or groups that the
// program cannot take, with what to do about it, CapacityError for one that it cannot hold.
Problem make_problem(const Mesh& mesh, const Command& command);

// The problem of the command, meshed or read by Gmsh with its messages appended to the log, or the problem
// that the input holds, renumbered.  A mesh beyond
// the program's capacity is refused with a size that fits, found by meshing the geometry again.
Problem problem_of(const Command& command, std::vector<std::string>& log);

}  // namespace fieldmesh
