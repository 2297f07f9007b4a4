// What the refusals of input beyond the capacity of a build say of it: the capacities are those the build
// was configured with; a build of the default 50 nodes and 75 elements also names the preset large, of
// 999 nodes and 1998 elements, and any other build says nothing more.
#pragma once

#include <cstdio>
#include <string>

#include "capacity.h"

namespace fc_test {

inline std::string larger_build_note() {
  if (fc::build_nodes == 50 && fc::build_elements == 75) {
    return "; the build of the preset large (cmake --preset large) holds 999 nodes and 1998 elements";
  }
  return "";
}

// What a refusal says, after `input line N, "the line": `, of the node beyond the capacity of the build.
inline std::string beyond_nodes() {
  return "node " + std::to_string(fc::build_nodes + 1) + " is more than the " + std::to_string(fc::build_nodes) +
         " nodes this build holds (the node list ends with a line that repeats the coordinates of the node before it)" +
         larger_build_note();
}

// And of the element beyond it, where the line that ends the element list repeats `repeats` ("the vertex
// triple") of the element before it.
inline std::string beyond_elements(const std::string& repeats) {
  return "element " + std::to_string(fc::build_elements + 1) + " is more than the " +
         std::to_string(fc::build_elements) + " elements this build holds (the element list ends with a line " +
         "that repeats " + repeats + " of the element before it)" + larger_build_note();
}

// The node echo "(1x, i3, 2(2x, f10.5))" of node n at (x, 0) for a whole number x.
inline std::string node_echo(int n, int x) {
  char text[40];
  std::snprintf(text, sizeof text, " %3d  %4d.00000     0.00000", n, x);
  return text;
}

}  // namespace fc_test
