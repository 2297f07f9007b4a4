// fieldmesh's problems made from the test meshes and solved by the programs in-process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "command_line.h"
#include "fieldcheck.h"
#include "gmsh_mesh.h"
#include "hiorder.h"
#include "hiordtri.h"
#include "lintri.h"
#include "problem.h"
#include "program_run.h"
#include "satmag.h"
#include "write.h"

namespace fieldmesh_test {

inline std::string mesh_file(const std::string& name) { return std::string(FIELDMESH_MESHES) + "/" + name; }
inline std::string example_file(const std::string& name) { return std::string(FIELDMESH_EXAMPLES) + "/" + name; }

// The command of fieldmesh's arguments.
inline fieldmesh::Command command(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"fieldmesh"};
  for (const auto& a : args) argv.push_back(a.c_str());
  return fieldmesh::command_of(static_cast<int>(argv.size()), argv.data());
}

struct Generated {
  fieldmesh::Problem problem;
  std::string input;  // the program's input
};

// What fieldmesh makes of the arguments; throws MeshError as fieldmesh refuses.
inline Generated generate(const std::vector<std::string>& args) {
  const fieldmesh::Command c = command(args);
  std::vector<std::string> log;
  Generated g{fieldmesh::problem_of(c, log), ""};
  g.input = fieldmesh::problem_text(g.problem, c.program);
  return g;
}

// The message with which fieldmesh refuses the arguments, or "" when it does not.
inline std::string refusal(const std::vector<std::string>& args) {
  try {
    generate(args);
  } catch (const fieldmesh::MeshError& e) {
    return e.what();
  }
  return "";
}

struct Solution {
  fc_test::Result run;
  std::map<int, double> potential;  // of each node in the "Final solution" table
  fieldcheck::Report check;         // what fieldcheck finds in the input
  bool normal_end() const {
    return run.status == 0 && run.err == "\r\nSTOP \r\n" && run.out.find("Error") == std::string::npos;
  }
  // What fieldcheck reports of the input, as it prints it.
  std::string findings() const { return fieldcheck::format_report(check, "generated"); }
};

// The run of the program on the input, from the folder of the universal matrix files.
inline Solution solve(fieldmesh::Program program, const std::string& input) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(HIORDER_DATA_DIR);
  Solution s;
  s.check = fieldcheck::check(program, input);
  const auto routine = [&]() -> fc::MainRoutine {
    switch (program) {
      case fieldmesh::Program::lintri: return lintri::main_routine;
      case fieldmesh::Program::hiorder: return hiorder::main_routine;
      case fieldmesh::Program::hiordtri: return hiordtri::main_routine;
      case fieldmesh::Program::satmag: return satmag::main_routine;
      default: return nullptr;  // no two-dimensional mesh
    }
  }();
  s.run = fc_test::run(fc::name_of(program), routine, input);
  std::filesystem::current_path(home);
  const std::size_t table = s.run.out.find("Final solution");
  if (table == std::string::npos) return s;
  std::size_t at = s.run.out.find('\n', table);
  while (at != std::string::npos) {
    const std::size_t end = s.run.out.find('\n', at + 1);
    const std::string line = s.run.out.substr(at + 1, end - at - 1);
    int n = 0;
    double x = 0, y = 0, u = 0;
    if (std::sscanf(line.c_str(), "%d %lf %lf %lf", &n, &x, &y, &u) == 4) s.potential[n] = u;
    at = end;
  }
  return s;
}

}  // namespace fieldmesh_test
