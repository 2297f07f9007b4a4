// fieldmesh after Gmsh: the fuzzed bytes as what the confined Gmsh process sends (the first byte choosing
// the program), read back as a mesh, made into the program's problem and written.  Besides the
// sanitizers' findings, a finding is an exception other than fieldmesh's refusal, a refusal whose message
// is empty or of more than one line, or a problem that does not hold the program's capacity.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "mesh_pipe.h"
#include "problem.h"
#include "programs.h"
#include "write.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING in fieldmesh: %.4000s\n", what.c_str());
  std::abort();
}

// Every point and curve group prescribed, every surface group a source, and materials for satmag, by
// number; one by name too.
fieldmesh::Command command_for(fieldmesh::Program program, const fieldmesh::Mesh& mesh) {
  fieldmesh::Command c;
  c.program = program;
  c.input = "fuzzed.msh";
  float value = 0;
  for (const fieldmesh::PhysicalGroup& g : mesh.groups) {
    const std::string group = g.name.empty() || g.tag % 2 ? std::to_string(g.tag) : g.name;
    if (g.dim < 2) {
      c.fix.push_back({group, value});
    } else {
      c.source.push_back({group, value});
      if (program == fieldmesh::Program::satmag) c.material.push_back({group, static_cast<std::int32_t>(g.tag)});
    }
    value += 0.5f;
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::vector<fc::Program> programs = [] {
    std::vector<fc::Program> plane;
    for (const fc::Program p : fc::programs) {
      if (fc::facts_of(p).dimension == 2) plane.push_back(p);
    }
    return plane;
  }();
  const fc::Program program = programs[data[0] % programs.size()];
  const fc::Capacity cap = fc::facts_of(program).capacity;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const fieldmesh::Mesh mesh =
        fieldmesh::mesh_of_bytes(bytes, {10 * static_cast<std::size_t>(cap.nodes), 10 * static_cast<std::size_t>(cap.elements)});
    const fieldmesh::Command command = command_for(program, mesh);
    const fieldmesh::Problem problem = fieldmesh::make_problem(mesh, command);
    if (problem.nodes.size() > static_cast<std::size_t>(cap.nodes) ||
        problem.elements.size() > static_cast<std::size_t>(cap.elements)) {
      finding("a problem of " + std::to_string(problem.nodes.size()) + " nodes and " +
              std::to_string(problem.elements.size()) + " elements, beyond the capacity");
    }
    for (const fieldmesh::ProblemElement& e : problem.elements) {
      for (int n : e.nodes) {
        if (n < 1 || n > static_cast<int>(problem.nodes.size())) finding("an element with node " + std::to_string(n));
      }
    }
    const std::string text = fieldmesh::problem_text(problem, program);
    if (text.empty()) finding("an empty problem");
  } catch (const fieldmesh::MeshError& e) {
    const std::string message = e.what();
    if (message.empty() || message.find('\n') != std::string::npos) finding("the refusal '" + message + "'");
  }
  return 0;
}
