// fieldmesh: the problem input of lintri, hiorder, hiordtri or satmag from a Gmsh geometry or mesh.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "command_line.h"
#include "problem.h"
#include "write.h"

namespace {

// Exit statuses.
constexpr int written = 0;
constexpr int refused = 1;
constexpr int not_written = 3;

// The text into the file under a temporary name beside it, renamed when whole, so that the file is
// either the whole problem or untouched.
bool write_whole(const std::string& path, const std::string& text, std::string& why) {
  const std::filesystem::path target(path);
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  if (!ok) why = std::strerror(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  // mkstemp makes the file for its owner alone; the problem is an ordinary file.
  const mode_t mask = umask(0);
  umask(mask);
  if (ok && chmod(temporary.c_str(), 0666 & ~mask) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  fieldmesh::Command command;
  try {
    command = fieldmesh::command_of(argc, argv);
  } catch (const fieldmesh::UsageError& e) {
    return fc::refuse("fieldmesh", e.what(), fieldmesh::usage);
  }
  if (command.help) return fc::print_help("fieldmesh", fieldmesh::usage);
  if (command.version) return fc::print_version("fieldmesh");

  std::vector<std::string> log;
  std::string text;
  int status = written;
  try {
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
    log.push_back(std::string("fieldmesh: ") + e.what());
    status = refused;
  }
  // Gmsh's messages only when asked for, without its progress reports; the refusal always.
  for (std::size_t i = 0; i < log.size(); ++i) {
    const bool shown = (command.verbose && !log[i].starts_with("Progress:")) || log[i].starts_with("fieldmesh: warning:");
    if (shown || (status != written && i + 1 == log.size())) std::cerr << log[i] << "\n";
  }
  if (status != written) return status;

  if (command.output == "-") {
    std::cout << text << std::flush;
    if (!std::cout) {
      std::cerr << "fieldmesh: cannot write the problem to standard output\n";
      return not_written;
    }
    return written;
  }
  std::string why;
  if (!write_whole(command.output, text, why)) {
    std::cerr << "fieldmesh: cannot write the problem to " << command.output << ": " << why << "\n";
    return not_written;
  }
  return written;
}
