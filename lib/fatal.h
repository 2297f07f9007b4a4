// Fatal run-time errors: the conditions that end a program.
// They unwind to the program's entry point, which writes one diagnostic line and returns the exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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

// The routine in which arithmetic faults now strike, named where a fault is raised, so that the routine
// need not catch it: for the extent of a FaultPlace, an arithmetic fault reads "arithmetic fault in
// ROUTINE: what", followed by "(reason)" where the place's reason says what the fault means there.
// Places nest; the innermost names the fault.
class FaultPlace {
 public:
  // What a fault means at the place, given the arithmetic's words for it ("division by zero"); empty for
  // nothing to add.
  using Reason = std::string (*)(const void* context, std::string_view what);
  explicit FaultPlace(const char* routine, Reason reason = nullptr, const void* context = nullptr);
  ~FaultPlace();
  FaultPlace(const FaultPlace&) = delete;
  FaultPlace& operator=(const FaultPlace&) = delete;

  // The innermost place, or none.
  static const FaultPlace* innermost();
  // The diagnostic of a fault that the arithmetic words as `what`.
  std::string name(std::string_view what) const;

 private:
  const char* routine_;
  Reason reason_;
  const void* context_;
  const FaultPlace* outer_;
};

}  // namespace fc
