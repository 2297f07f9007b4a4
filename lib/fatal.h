// Fatal run-time errors: the conditions that end a program, and the one way they end it.
//
// Every fatal error goes through fail().  Built with exceptions, it throws the Fatal, which unwinds to the
// guarded() call of the program's entry point; that writes one diagnostic line and returns the exit
// status.  Built without exceptions (-fno-exceptions), fail() hands the Fatal to the ending that guarded()
// registered, which writes the same diagnostic, and ends the process with the same status.  Either way
// the places of fault.h name the fault first.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace fc {

// Each kind of fatal error has its own exit status, so that scripts can tell them apart.
enum class FatalKind {
  input = 1,       // input that cannot be read as the numbers required, early end of input, input refused
  arithmetic = 2,  // division by zero, overflow, square root of a negative number, bad logarithm or exponential
  output = 3,      // standard output could not be written
  data = 4,        // a data file that is missing, unreadable or malformed
  internal = 70,   // a fault of the program itself: an index outside its storage, a bad format text
};

// What went wrong in an arithmetic fault.
enum class Cause : std::uint8_t {
  division_by_zero,
  overflow,       // a value beyond the single-precision range
  not_a_number,   // a value that is not a number, handed over from outside the arithmetic
  negative_sqrt,  // the square root of a negative number
  bad_logarithm,  // the logarithm of zero or of a negative number
  exp_overflow,   // the exponential of an argument above 88.37
};

// The arithmetic's words for a cause ("division by zero").
std::string_view words_of(Cause cause);

class Fatal : public std::exception {
 public:
  Fatal(FatalKind kind, std::string what) : kind_(kind), what_(std::move(what)) {}
  // A fault at a place of its input: "place: said" ("input line 3: \"x\" is not a real number").
  Fatal(FatalKind kind, std::string_view place, std::string_view said);
  // An arithmetic fault that no place has named yet: "arithmetic fault: " and the words of its cause.
  explicit Fatal(Cause cause);

  FatalKind kind() const { return kind_; }
  int exit_status() const { return static_cast<int>(kind_); }
  const char* what() const noexcept override { return what_.c_str(); }
  // What the diagnostic says without the place it names first, where it was made with one.
  std::string_view said() const { return std::string_view(what_).substr(said_from_); }

  // Whether the fault is an arithmetic one of that cause.
  bool is(Cause cause) const { return kind_ == FatalKind::arithmetic && cause_ == cause; }
  // The cause of an arithmetic fault (meaningless for other kinds).
  Cause cause() const { return cause_; }
  // Whether a routine has named the place of the arithmetic fault already (fault.h).
  bool named() const { return named_; }
  // The same fault, named by a routine: `what` is the whole diagnostic.
  Fatal named_as(std::string what) const;

 private:
  FatalKind kind_;
  Cause cause_ = Cause::division_by_zero;
  bool named_ = false;
  std::string what_;
  std::size_t said_from_ = 0;
};

// Ends the run with the fault, after the places it struck in have named it (fault.h).
[[noreturn]] void fail(Fatal fault);

namespace detail {
[[noreturn]] void fail_internal_text(const char* what);
// Built without exceptions: whether an arithmetic fault of that cause struck inside a trial (fault.h)
// and is recorded there rather than ending the run.
bool recorded_in_trial(Cause cause);
}  // namespace detail

// A fault of the program itself (a violated precondition), as the standard exception that tells what was
// violated; it ends a run as "internal fault: what" with status 70.  Built with exceptions it is thrown as
// it is, so that a caller that expects it may catch it.
template <class Exception>
[[noreturn]] void fail_internal(const Exception& fault) {
#if __cpp_exceptions
  throw fault;
#else
  detail::fail_internal_text(fault.what());
#endif
}

namespace detail {
int guard(void (*body)(const void*), const void* body_context, int (*ended)(const void*, const Fatal&),
          const void* ended_context);
}  // namespace detail

// Runs body().  Where it ends normally the result is 0.  Where a fault ends it, `ended` is called with
// the fault (an internal fault raised as a standard exception comes as one of kind internal) and writes
// its diagnostic: built with exceptions the fault has unwound body and guarded() returns what ended
// returns; built without, the process ends with that status as soon as ended returns.
template <class Body, class Ended>
int guarded(const Body& body, const Ended& ended) {
  return detail::guard([](const void* b) { (*static_cast<const Body*>(b))(); }, &body,
                       [](const void* e, const Fatal& f) -> int { return (*static_cast<const Ended*>(e))(f); }, &ended);
}

}  // namespace fc
