/*
 * Checks how a caught arithmetic fault gets the name of its routine, a place and a reason added to
 * its text before it travels on. named() throws a fault, hands it to fc::name_fault from inside
 * the handler and returns the text that comes out, which the table compares. The last test covers
 * the helpers that recognise a fault and word an element's place.
 */
#include "fault.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

std::string named(const fc::Fatal& fault, const std::string& place, const std::string& reason) {
  try {
    try {
      throw fault;
    } catch (const fc::Fatal& caught) {
      // name_fault must leave by throwing, with the kind unchanged; a return would fall through to
      // ADD_FAILURE.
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
  // The kind counts as well as the text: an input error that mentions division by zero is not an
  // arithmetic fault.
  EXPECT_FALSE(fc::is_division_by_zero(fc::Fatal(fc::FatalKind::input, "input line 2: division by zero")));
  EXPECT_TRUE(fc::is_fault_of(fc::Fatal(fc::FatalKind::arithmetic, "arithmetic fault in OUTPUT: division by zero"),
                              "division by zero"));
  EXPECT_EQ(fc::element_place(7, std::array{4, 5, 6}), "element 7 (nodes 4 5 6)");
}

}  // namespace
