// The problem as the program reads it from standard input: the node list, the element list and the
// prescribed potentials, each list closed by the line that the program takes as its end.
#pragma once

#include <string>

#include "command_line.h"
#include "problem.h"

namespace fieldmesh {

// The whole input of the program; throws MeshError when a line of data would end its list.
std::string problem_text(const Problem& problem, Program program);

// A single written with the fewest digits that read back as it.
std::string real_text(float v);

}  // namespace fieldmesh
