// A program's records on a console of their own, for the tests that run its routines one at a time.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "console.h"
#include "output.h"
#include "reader.h"

namespace fc_test {

// The console reads the given input; what the routines write is kept, in file mode.  The program's
// records are made on that console, with any further arguments their constructor takes.
template <class Program>
struct Rig {
  template <class... Args>
  explicit Rig(std::string program, std::string input = "", Args&&... args)
      : program(std::move(program)),
        input(std::move(input)),
        p(std::make_unique<Program>(con, std::forward<Args>(args)...)) {}
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // What the routines have written.
  std::string text() {
    output.flush();
    return sink.data;
  }

  std::string program;
  std::string input;
  fc::MemorySource in{input};
  fc::StringSink sink;
  fc::Output output{sink, fc::OutputMode::file};
  fc::Console con{program, in, output};
  std::unique_ptr<Program> p;
};

}  // namespace fc_test
