// What the benchmarks of the programs' routines share: an input file's text, and a console on a text
// whose output is kept in memory, in file mode as when a program writes into a file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "console.h"

namespace bench {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Rig {
  explicit Rig(std::string text)
      : input(std::move(text)), source(input), out(sink, fc::OutputMode::file), con("bench", source, out) {}
  std::string input;
  fc::MemorySource source;
  fc::StringSink sink;
  fc::Output out;
  fc::Console con;
};

}  // namespace bench
