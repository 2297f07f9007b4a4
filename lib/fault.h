// Arithmetic faults named by where they struck.
//
// The arithmetic reports a fault by what went wrong ("arithmetic fault: division by zero"); the routine in
// which it struck adds its name and, where it was processing one, the element or the pivot, and the
// likely cause in the user's terms:
//
//     arithmetic fault in TRIMAT, element 2 (nodes 1 2 3): division by zero (the element has zero area)
//
// Each is called in a handler of `fault`.  A fault that is not arithmetic, or that an inner routine has
// named already, is passed on unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fatal.h"

namespace fc {

struct PivotFindings;

// `place` ("element 2 (nodes 1 2 3)") and `reason` may be empty.
[[noreturn]] void name_fault(const Fatal& fault, std::string_view routine, const std::string& place,
                             const std::string& reason);

// Whether the fault is an arithmetic one of that cause, as the arithmetic words it ("division by zero").
bool is_fault_of(const Fatal& fault, std::string_view cause);
bool is_division_by_zero(const Fatal& fault);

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
