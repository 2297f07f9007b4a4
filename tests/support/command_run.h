// Runs of a built tool as a process, from a folder, with standard output and standard error collected.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files.h"

namespace fc_test {

struct Outcome {
  int status;  // the exit status, or -1 when the process did not exit
  std::string out, err;
};

// The shell command line run in the folder, its outputs kept there in out.txt and err.txt.
inline Outcome run_command(const std::filesystem::path& dir, const std::string& command_line) {
  const std::string command = "cd '" + dir.string() + "' && " + command_line + " > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir / "out.txt"), read_file(dir / "err.txt")};
}

}  // namespace fc_test
