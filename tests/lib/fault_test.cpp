#include "fault.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "chol.h"

namespace {

std::string named(const fc::Fatal& fault, const std::string& place, const std::string& reason) {
  try {
    try {
      throw fault;
    } catch (const fc::Fatal& caught) {
      fc::name_fault(caught, "TRIMAT", place, reason);
    }
  } catch (const fc::Fatal& passed) {
    EXPECT_EQ(passed.kind(), fault.kind());
    return passed.what();
  }
  ADD_FAILURE() << "name_fault returned";
  return "";
}

TEST(NameFault, TheRoutineThePlaceAndTheReason) {
  struct Case {
    const char* what;
    fc::Fatal fault;
    std::string place, reason, named;
  };
  const fc::Fatal division(fc::FatalKind::arithmetic, "arithmetic fault: division by zero");
  const Case cases[] = {
      {"all three", division, "element 2 (nodes 1 2 3)", "the element has zero area",
       "arithmetic fault in TRIMAT, element 2 (nodes 1 2 3): division by zero (the element has zero area)"},
      {"no place, no reason", division, "", "", "arithmetic fault in TRIMAT: division by zero"},
      {"named by an inner routine already", fc::Fatal(fc::FatalKind::arithmetic, "arithmetic fault in ISOSHP: x"), "e",
       "r", "arithmetic fault in ISOSHP: x"},
      {"not an arithmetic fault", fc::Fatal(fc::FatalKind::input, "input line 3: \"x\" is not a real number"), "e", "r",
       "input line 3: \"x\" is not a real number"},
  };
  for (const Case& c : cases) EXPECT_EQ(named(c.fault, c.place, c.reason), c.named) << c.what;
}

TEST(NameFault, DivisionByZeroTold) {
  EXPECT_TRUE(fc::is_division_by_zero(fc::Fatal(fc::FatalKind::arithmetic, "arithmetic fault: division by zero")));
  EXPECT_FALSE(fc::is_division_by_zero(
      fc::Fatal(fc::FatalKind::arithmetic, "arithmetic fault: overflow of the single-precision range")));
  EXPECT_FALSE(fc::is_division_by_zero(fc::Fatal(fc::FatalKind::input, "input line 2: division by zero")));
  EXPECT_TRUE(fc::is_fault_of(fc::Fatal(fc::FatalKind::arithmetic, "arithmetic fault in OUTPUT: division by zero"),
                              "division by zero"));
  EXPECT_EQ(fc::element_place(7, std::array{4, 5, 6}), "element 7 (nodes 4 5 6)");
}

}  // namespace

namespace {

// The cause of a solution not to be trusted names the first pivot of each kind, how many there were where
// more than one, and what to check; a solve that met none has nothing to say.
TEST(PivotDoubt, TheFirstPivotOfEachKindAndWhatToCheck) {
  const struct Case {
    fc::PivotFindings found;
    std::string said;
  } cases[] = {
      {{0, 0, 0, 0}, ""},
      {{1, 4, 0, 0}, "CHLSKY stepped over the pivot of node 4, which was not positive; check the mesh"},
      {{3, 2, 0, 0}, "CHLSKY stepped over the pivot of node 2, which was not positive (3 such pivots in all); check the mesh"},
      {{0, 0, 1, 6},
       "the pivot of node 6 lost all its significant digits (the matrix is singular to working precision); check the mesh"},
      {{2, 1, 5, 3},
       "CHLSKY stepped over the pivot of node 1, which was not positive (2 such pivots in all), and the pivot of node 3 "
       "lost all its significant digits (the matrix is singular to working precision) (5 such pivots in all); check the "
       "mesh"},
  };
  for (const Case& c : cases) EXPECT_EQ(fc::pivot_doubt(c.found, fc::node_pivot, "the mesh"), c.said);
}

}  // namespace
