// An existing problem of a program as fieldmesh's input, written again with its nodes renumbered.  It is
// read by the program's own input routine, so that it holds exactly what the program reads.
#pragma once

#include <string>

#include "command_line.h"
#include "problem.h"

namespace fieldmesh {

// Whether the file holds a problem rather than a Gmsh geometry or mesh: its first character other than a
// blank, a tab or a line end begins a number (a digit, a sign or a decimal point), as the first node's
// coordinates do.  A Gmsh mesh file begins with "$MeshFormat", a geometry with a statement or a comment,
// never with a number.  False for a file that cannot be read.
bool holds_problem(const std::string& path);

// The problem of the file as the program reads it, numbered as the file numbers it: its nodes, its
// elements in their order, each prescribed potential once, by node number.  Throws MeshError for a file
// that the program stops reading, or on which its input routine reports an error (a list without its
// closing line).
Problem read_problem(const std::string& path, Program program);

// The same problem with its nodes renumbered by reverse Cuthill-McKee: the element lists and prescribed
// potentials follow their nodes, the elements keep their order.  A problem whose own numbering gives a
// profile no larger than reverse Cuthill-McKee's keeps it.
Problem renumbered(const Problem& given);

}  // namespace fieldmesh
