// The node numbering that keeps the programs' global matrix cheap to factor: reverse Cuthill-McKee.
#pragma once

#include <cstdint>
#include <vector>

namespace fieldmesh {

// Elements as lists of node indices 0 .. n-1; two nodes of one element couple in the global matrix.
using Connectivity = std::vector<std::vector<int>>;

// The profile of the global matrix when node k gets the number position[k] (0-based): over the rows, the
// distance from the diagonal to the row's first coupling on the left.
std::int64_t profile(const Connectivity& elements, const std::vector<int>& position);

// position[k], the new number (0-based) of node k in the reverse Cuthill-McKee order of the coupling graph
// of n nodes, each connected part started at a node of least degree far from the others.
std::vector<int> reverse_cuthill_mckee(int n, const Connectivity& elements);

}  // namespace fieldmesh
