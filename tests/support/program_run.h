// Whole runs of a program in-process, for the tests of every program.
#pragma once

#include <string>
#include <string_view>

#include "console.h"

namespace fc_test {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// A run of a program's main routine on the given input, standard output and standard error collected.
inline Result run(std::string_view program, fc::MainRoutine routine, std::string_view input,
                  fc::OutputMode mode = fc::OutputMode::file) {
  fc::MemorySource in(input);
  fc::StringSink out, err;
  const int status = fc::run(program, routine, in, out, mode, err);
  return {status, out.data, err.data};
}

// A disk that is full from the start.
class FullDisk : public fc::ByteSink {
 public:
  bool write(std::string_view bytes) override { return bytes.empty(); }
};

}  // namespace fc_test
