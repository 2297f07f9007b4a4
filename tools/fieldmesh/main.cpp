// fieldmesh: the problem input of lintri, hiorder, hiordtri or satmag from a Gmsh geometry or mesh.

#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "output_file.h"
#include "problem.h"
#include "write.h"

namespace {

// Exit statuses.
constexpr int written = 0;
constexpr int refused = 1;
constexpr int not_written = 3;

}  // namespace

int main(int argc, char** argv) {
  fieldmesh::Command command;
  // Fills command by reference, since the rest of main reads it after settle has returned.
  const auto read = [&] {
    command = fieldmesh::command_of(argc, argv);
    return command.asked;
  };
  // A result that holds a value is the exit status to end with at once; an empty one lets the run
  // go on to the mesh.
  if (const auto ended = cli::settle("fieldmesh", fieldmesh::usage, read)) return *ended;

  std::vector<std::string> log;
  std::string text;
  int status = written;
  try {
    // The whole text is built before write_output is called, so a refused mesh ends the program
    // with the output untouched.
    const fieldmesh::Problem problem = fieldmesh::problem_of(command, log);
    text = fieldmesh::problem_text(problem, command.program);
    for (const std::string& warning : problem.warnings) log.push_back("fieldmesh: " + warning);
    if (command.verbose) {
      log.push_back("fieldmesh: " + std::to_string(problem.nodes.size()) + " nodes, " +
                    std::to_string(problem.elements.size()) + " elements, " + std::to_string(problem.fixed.size()) +
                    " prescribed potentials; profile of the global matrix " + std::to_string(problem.given_profile) +
                    " in " + problem.given_order + ", " + std::to_string(problem.profile) + " after reverse Cuthill-McKee" +
                    (problem.order_kept ? ", so the first order is kept" : ""));
    }
  } catch (const fieldmesh::MeshError& e) {
    // The refusal goes in last, and the loop below counts on that: it prints the final entry
    // whenever the status is not `written`. CapacityError derives from MeshError, so it ends here
    // too.
    log.push_back(std::string("fieldmesh: ") + e.what());
    status = refused;
  }
  // Gmsh's messages only when asked for, without its progress reports; the refusal always.
  for (std::size_t i = 0; i < log.size(); ++i) {
    // A warning passes even without verbose, but only if its own text begins with "warning:", as
    // "fieldmesh: " was put before it above.
    const bool shown = (command.verbose && !log[i].starts_with("Progress:")) || log[i].starts_with("fieldmesh: warning:");
    if (shown || (status != written && i + 1 == log.size())) std::cerr << cli::printable(log[i]) << "\n";
  }
  if (status != written) return status;

  if (const auto why = cli::write_output(command.output, text)) {
    std::cerr << "fieldmesh: cannot write the problem to "
              << (command.output == "-" ? std::string("standard output") : cli::printable(command.output)) << ": "
              << *why << "\n";
    return not_written;
  }
  return written;
}
