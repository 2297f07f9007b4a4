// Fatal run-time errors: the conditions that end a program.
// They unwind to the program's entry point, which writes one diagnostic line and returns the exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace fc {

// Each kind of fatal error has its own exit status, so that scripts can tell them apart.
enum class FatalKind {
  input = 1,       // input that cannot be read as the numbers required, early end of input, input refused
  arithmetic = 2,  // division by zero, overflow, square root of a negative number, bad logarithm or exponential
  output = 3,      // standard output could not be written
  data = 4,        // a data file that is missing, unreadable or malformed
};

class Fatal : public std::runtime_error {
 public:
  Fatal(FatalKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  FatalKind kind() const { return kind_; }
  int exit_status() const { return static_cast<int>(kind_); }

 private:
  FatalKind kind_;
};

}  // namespace fc
