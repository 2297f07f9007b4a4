#include "fault.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "chol.h"

namespace fc {

std::string_view words_of(Cause cause) {
  switch (cause) {
    case Cause::division_by_zero:
      return "division by zero";
    case Cause::overflow:
      return "overflow of the single-precision range";
    case Cause::not_a_number:
      return "a value that is not a number";
    case Cause::negative_sqrt:
      return "square root of a negative number";
    case Cause::bad_logarithm:
      return "logarithm of zero or of a negative number";
    case Cause::exp_overflow:
      return "exponential of an argument above 88.37";
  }
  return "an arithmetic fault of no known cause";
}

Fatal::Fatal(Cause cause)
    : kind_(FatalKind::arithmetic), cause_(cause), what_("arithmetic fault: " + std::string(words_of(cause))) {}

Fatal::Fatal(FatalKind kind, std::string_view place, std::string_view said)
    : kind_(kind), what_(std::string(place) + ": " + std::string(said)), said_from_(place.size() + 2) {}

Fatal Fatal::named_as(std::string what) const {
  Fatal fault = *this;
  fault.what_ = std::move(what);
  fault.said_from_ = 0;
  fault.named_ = true;
  return fault;
}

namespace {

// The ending of the run in progress without exceptions: guarded() registers it, fail() calls it.
struct Ending {
  int (*ended)(const void*, const Fatal&);
  const void* context;
};
[[maybe_unused]] thread_local const Ending* current_ending = nullptr;

// The trial in progress without exceptions and the first cause recorded in it: fault_in() registers it,
// the arithmetic's fault records in it.
struct Trial {
  std::optional<Cause> cause;
};
[[maybe_unused]] thread_local Trial* current_trial = nullptr;

}  // namespace

// While a place renames a fault, the places outside it are the innermost: a fault raised in the renaming
// is one raised outside the place, as it would be in a handler.
Fatal FaultPlace::named(Fatal fault) {
  const FaultPlace* const innermost = detail::innermost_place;
  for (const FaultPlace* place = innermost; place != nullptr; place = place->outer_) {
    detail::innermost_place = place->outer_;
    fault = place->rename_(*place, fault);
  }
  detail::innermost_place = innermost;
  return fault;
}

// The one place where a fault leaves the code that raised it.
void fail(Fatal fault) {
  fault = FaultPlace::named(std::move(fault));
#if __cpp_exceptions
  throw fault;
#else
  // Nothing unwinds: what the program has written so far is still where it was, and the ending writes
  // it out as the handler of the guarded call would.
  if (current_ending != nullptr) std::_Exit(current_ending->ended(current_ending->context, fault));
  std::fputs(fault.what(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::_Exit(fault.exit_status());
#endif
}

namespace detail {

void fail_internal_text(const char* what) { fail(Fatal(FatalKind::internal, std::string("internal fault: ") + what)); }

int guard(void (*body)(const void*), const void* body_context, int (*ended)(const void*, const Fatal&),
          const void* ended_context) {
#if __cpp_exceptions
  try {
    body(body_context);
  } catch (const Fatal& fault) {
    return ended(ended_context, fault);
  } catch (const std::exception& fault) {
    return ended(ended_context, Fatal(FatalKind::internal, std::string("internal fault: ") + fault.what()));
  }
#else
  const Ending ending{ended, ended_context};
  const Ending* const outer = std::exchange(current_ending, &ending);
  body(body_context);
  current_ending = outer;
#endif
  return 0;
}

bool recorded_in_trial(Cause cause) {
  if (current_trial == nullptr) return false;
  if (!current_trial->cause) current_trial->cause = cause;
  return true;
}

std::optional<Cause> trial(void (*statement)(const void*), const void* context) {
#if __cpp_exceptions
  try {
    statement(context);
  } catch (const Fatal& fault) {
    if (fault.kind() != FatalKind::arithmetic) throw;
    return fault.cause();
  }
  return std::nullopt;
#else
  Trial tried;
  Trial* const outer = std::exchange(current_trial, &tried);
  statement(context);
  current_trial = outer;
  return tried.cause;
#endif
}

}  // namespace detail

std::string routine_fault(std::string_view routine, Cause cause, const Where& where) {
  std::string text = "arithmetic fault in " + std::string(routine);
  if (!where.place.empty()) text += ", " + where.place;
  text += ": ";
  text += words_of(cause);
  if (!where.reason.empty()) text += " (" + where.reason + ")";
  return text;
}

std::string node_pivot_cause(std::int32_t j) {
  return "node " + std::to_string(j) + " may belong to no element, or a part of the mesh may have no prescribed potential";
}

namespace {

// " (3 such pivots in all)" where there were more than one.
std::string how_many(std::int32_t count) {
  return count > 1 ? " (" + std::to_string(count) + " such pivots in all)" : std::string();
}

}  // namespace

std::string pivot_doubt(const PivotFindings& found, std::string (*pivot)(std::int32_t j), std::string_view check) {
  std::string text;
  if (found.not_positive > 0) {
    text = "CHLSKY stepped over the pivot of " + pivot(found.first_not_positive) + ", which was not positive" +
           how_many(found.not_positive);
  }
  if (found.lost_digits > 0) {
    if (!text.empty()) text += ", and ";
    text += "the pivot of " + pivot(found.first_lost_digits) +
            " lost all its significant digits (the matrix is singular to working precision)" +
            how_many(found.lost_digits);
  }
  if (!text.empty()) text += "; check " + std::string(check);
  return text;
}

std::string node_pivot(std::int32_t j) { return "node " + std::to_string(j); }

}  // namespace fc
