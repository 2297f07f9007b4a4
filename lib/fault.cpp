#include "fault.h"

#include "chol.h"

namespace fc {

namespace {

// How the arithmetic words a fault that no routine has named yet.
constexpr std::string_view unnamed = "arithmetic fault: ";

bool is_unnamed(const Fatal& fault) {
  return fault.kind() == FatalKind::arithmetic && std::string_view(fault.what()).starts_with(unnamed);
}

}  // namespace

void name_fault(const Fatal& fault, std::string_view routine, const std::string& place, const std::string& reason) {
  if (!is_unnamed(fault)) throw;
  std::string text = "arithmetic fault in " + std::string(routine);
  if (!place.empty()) text += ", " + place;
  text += ": ";
  text += std::string_view(fault.what()).substr(unnamed.size());
  if (!reason.empty()) text += " (" + reason + ")";
  throw Fatal(FatalKind::arithmetic, text);
}

bool is_fault_of(const Fatal& fault, std::string_view cause) {
  const std::string_view what = fault.what();
  return fault.kind() == FatalKind::arithmetic && what.ends_with(cause) && what.size() > cause.size() &&
         what.substr(0, what.size() - cause.size()).ends_with(": ");
}

bool is_division_by_zero(const Fatal& fault) { return is_fault_of(fault, "division by zero"); }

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
