// The node numbering that keeps the programs' global matrix cheap to factor: reverse Cuthill-McKee.
#pragma once

#include <cstdint>
#include <vector>

#include "numbering.h"  // the profile that a numbering gives the global matrix

namespace fieldmesh {

// Elements as lists of node indices 0 .. n-1; two nodes of one element couple in the global matrix.
using Connectivity = std::vector<std::vector<int>>;

// position[k], the new number (0-based) of node k in the reverse Cuthill-McKee order of the coupling graph
// of n nodes, each connected part started at a node of least degree far from the others.
std::vector<int> reverse_cuthill_mckee(int n, const Connectivity& elements);

}  // namespace fieldmesh
