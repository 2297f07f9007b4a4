// Faults named by where they struck.
//
// The arithmetic raises a fault by its cause ("arithmetic fault: division by zero"); the routine in which
// it struck adds its name and, where it was processing one, the element or the pivot, and the likely
// cause in the user's terms:
//
//     arithmetic fault in TRIMAT, element 2 (nodes 1 2 3): division by zero (the element has zero area)
//
// A routine says so by a place that lives while it runs.  Places nest: when a fault is raised, each place
// from the innermost outwards may name it anew before it ends the run (fatal.h), as handlers nested
// around the raise would.  A routine's place names an arithmetic fault that no inner place has named
// and passes on every other fault unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fatal.h"

namespace fc {

struct PivotFindings;
class FaultPlace;

namespace detail {
// The innermost place of the thread, or none.  Places are made for every element a program assembles,
// so that making one costs two stores.
inline constinit thread_local const FaultPlace* innermost_place = nullptr;
}  // namespace detail

// A place where faults may strike, from its construction to its destruction, on the thread that made it.
class FaultPlace {
 public:
  FaultPlace(const FaultPlace&) = delete;
  FaultPlace& operator=(const FaultPlace&) = delete;

  // The fault as the places around the point of its raise name it, the innermost first.
  static Fatal named(Fatal fault);

 protected:
  using Rename = Fatal (*)(const FaultPlace& place, const Fatal& fault);
  explicit FaultPlace(Rename rename) : rename_(rename), outer_(detail::innermost_place) {
    detail::innermost_place = this;
  }
  ~FaultPlace() { detail::innermost_place = outer_; }

 private:
  Rename rename_;
  const FaultPlace* outer_;
};

// A fault of any kind renamed by `rename(fault)`, which returns the fault it ends the run with.
template <class Renaming>
class RenamingPlace : public FaultPlace {
 public:
  explicit RenamingPlace(Renaming renaming) : FaultPlace(&call), renaming_(renaming) {}

 private:
  static Fatal call(const FaultPlace& place, const Fatal& fault) {
    return static_cast<const RenamingPlace&>(place).renaming_(fault);
  }
  Renaming renaming_;
};

// What a routine says of an arithmetic fault: where in its work it struck ("element 2 (nodes 1 2 3)",
// "step 3") and what the cause likely means there ("the element has zero area"); either may be empty.
struct Where {
  std::string place;
  std::string reason;
};

struct NowhereInParticular {
  Where operator()(Cause) const { return {}; }
};

// "arithmetic fault in ROUTINE, place: words of the cause (reason)", with what explain(cause) says.
std::string routine_fault(std::string_view routine, Cause cause, const Where& where);

// The place of a routine: `explain(cause)` is called only when a fault strikes, so it may read the state
// of the work at that moment.
template <class Explain = NowhereInParticular>
class RoutinePlace : public FaultPlace {
 public:
  explicit RoutinePlace(std::string_view routine, Explain explain = {})
      : FaultPlace(&call), routine_(routine), explain_(explain) {}

 private:
  static Fatal call(const FaultPlace& place, const Fatal& fault) {
    if (fault.kind() != FatalKind::arithmetic || fault.named()) return fault;
    const auto& self = static_cast<const RoutinePlace&>(place);
    return fault.named_as(routine_fault(self.routine_, fault.cause(), self.explain_(fault.cause())));
  }
  std::string_view routine_;
  Explain explain_;
};

namespace detail {
std::optional<Cause> trial(void (*statement)(const void*), const void* context);
}  // namespace detail

// The cause of the first arithmetic fault that `statement()` raises, or none: a statement tried, as a
// check tries what a program will compute to learn whether it overflows or divides by zero.  Built with
// exceptions the fault ends the statement where it strikes; built without, the faulting operation yields
// zero and the statement runs to its end.  Either way what a faulting statement computed is not to be
// used.  Faults of other kinds end the run as anywhere else.
template <class Statement>
std::optional<Cause> fault_in(const Statement& statement) {
  return detail::trial([](const void* s) { (*static_cast<const Statement*>(s))(); }, &statement);
}

// What a zero pivot j means where pivot j is node j of a mesh with prescribed potentials.
std::string node_pivot_cause(std::int32_t j);

// Why a solve's solution is not to be trusted, for Console::distrust: the first pivot that CHLSKY stepped
// over and the first that lost all its significant digits, as `pivot` names them ("node 6"), each with
// how many there were where more than one, then "; check " and `check`.  Empty where the solve met no
// such pivot.
std::string pivot_doubt(const PivotFindings& found, std::string (*pivot)(std::int32_t j), std::string_view check);

// Pivot j as node j, and what to check in a mesh with prescribed potentials.
std::string node_pivot(std::int32_t j);
inline constexpr std::string_view node_pivot_check =
    "the boundary conditions (every part of the mesh needs a prescribed potential), that every node belongs to "
    "an element, and the order of each element's nodes (counterclockwise)";

// "element 2 (nodes 1 2 3)".
template <class Nodes>
std::string element_place(std::int32_t ie, const Nodes& nodes) {
  std::string text = "element " + std::to_string(ie) + " (nodes";
  for (const std::int32_t n : nodes) {
    text += ' ';
    text += std::to_string(n);
  }
  return text + ")";
}

}  // namespace fc
