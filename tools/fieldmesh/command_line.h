// The command line of fieldmesh: which program the problem is for, where the mesh comes from, and how
// the physical groups of the mesh turn into prescribed potentials, source densities and materials.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "confine.h"
#include "programs.h"

namespace fieldmesh {

// One of the two-dimensional programs.
using fc::Program;

// Its name, for messages.
std::string program_name(Program program);

// A physical group named on the command line, by its name or its number, and the value given to it.
template <typename Value>
struct GroupValue {
  std::string group;
  Value value;
};

struct Command {
  Program program = Program::lintri;
  std::string input;
  bool renumber = false;       // the input holds a problem of the program, to be written again renumbered
  std::optional<int> order;    // 1 to 4; none: first order from a geometry, the mesh's own from a .msh
  bool quad = false;           // eight-node quadrilaterals (hiorder)
  std::optional<double> size;  // element size for meshing a geometry
  std::vector<std::pair<std::string, std::string>> settings;  // Gmsh options, in command-line order
  Limits limits;               // of the process that runs Gmsh
  std::vector<GroupValue<double>> fix;
  std::vector<GroupValue<double>> source;
  std::vector<GroupValue<std::int32_t>> material;
  std::string output = "-";
  bool verbose = false;
  cli::Asked asked = cli::Asked::run;  // or the usage, or the version, and nothing else
};

// A command line that cannot be obeyed as it stands.
using UsageError = cli::UsageError;

// The command of argv[1..argc-1]; throws UsageError for an unknown option, a missing or bad value, or an
// option that does not apply to the program or to the input.
Command command_of(int argc, const char* const* argv);

extern const char* const usage;

}  // namespace fieldmesh
