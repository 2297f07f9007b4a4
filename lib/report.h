// Where a routine below the console reports the bad data it meets and steps over: a routine name of at
// most six characters and an error number, as ERRMSG writes them (errmsg.h).  The solver reports through
// one of these, so that it knows nothing of input and output; a program passes one that writes ERRMSG on
// its console, a test one that keeps the reports.
#pragma once

#include <cstdint>
#include <string_view>

namespace fc {

class ErrorReport {
 public:
  using Write = void (*)(void* context, std::string_view name, std::int32_t number);
  ErrorReport(Write write, void* context) : write_(write), context_(context) {}

  void operator()(std::string_view name, std::int32_t number) const { write_(context_, name, number); }

 private:
  Write write_;
  void* context_;
};

}  // namespace fc
