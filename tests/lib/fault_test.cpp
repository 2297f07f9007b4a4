#include "fault.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "arith.h"
#include "chol.h"

namespace {

using fc::Real;
using namespace fc::literals;

// The fault that `body` ends with, as the places around the raise name it.
fc::Fatal fault_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const fc::Fatal& fault) {
    return fault;
  }
  ADD_FAILURE() << "no fault";
  return fc::Fatal(fc::FatalKind::internal, "");
}

// Each operation of the arithmetic faults with its own cause, and says so in the arithmetic's words.
TEST(Fault, EachArithmeticFaultHasItsCause) {
  const Real zero;
  const Real huge = 3.0e38_r;
  const struct Case {
    const char* what;
    std::function<void()> body;
    fc::Cause cause;
    const char* said;
  } cases[] = {
      {"1 / 0",
       [&] {
         Real r = 1.0_r / zero;
         (void)r;
       },
       fc::Cause::division_by_zero, "division by zero"},
      {"a product beyond the single range",
       [&] {
         Real r = huge * huge;
         (void)r;
       },
       fc::Cause::overflow, "overflow of the single-precision range"},
      {"a sum stored beyond the single range",
       [&] {
         Real r = huge + huge;
         (void)r;
       },
       fc::Cause::overflow, "overflow of the single-precision range"},
      {"a NaN handed over", [] { Real::from_float(std::numeric_limits<float>::quiet_NaN()); }, fc::Cause::not_a_number,
       "a value that is not a number"},
      {"sqrt(-1)", [] { fc::sqrt(-1.0_r); }, fc::Cause::negative_sqrt, "square root of a negative number"},
      {"ln(0)", [&] { fc::ln(zero); }, fc::Cause::bad_logarithm, "logarithm of zero or of a negative number"},
      {"ln(-1)", [] { fc::ln(-1.0_r); }, fc::Cause::bad_logarithm, "logarithm of zero or of a negative number"},
      {"exp(88.38)", [] { fc::exp(88.38_r); }, fc::Cause::exp_overflow, "exponential of an argument above 88.37"},
  };
  for (const Case& c : cases) {
    const fc::Fatal fault = fault_of(c.body);
    EXPECT_EQ(fault.kind(), fc::FatalKind::arithmetic) << c.what;
    EXPECT_EQ(fault.exit_status(), 2) << c.what;
    EXPECT_TRUE(fault.is(c.cause)) << c.what;
    EXPECT_FALSE(fault.named()) << c.what;
    EXPECT_EQ(fault.what(), "arithmetic fault: " + std::string(c.said)) << c.what;
  }
}

// A routine's place names the fault with its routine, where it was and, by the cause, why; the explanation
// is asked for only when a fault strikes, and sees the work as it is then.
TEST(FaultPlace, TheRoutineThePlaceAndTheReasonByCause) {
  const Real zero;
  int asked = 0;
  std::int32_t ie = 1;
  auto explain = [&](fc::Cause cause) {
    ++asked;
    return fc::Where{fc::element_place(ie, std::array{1, 2, 3}),
                     cause == fc::Cause::division_by_zero ? "the element has zero area" : ""};
  };
  {
    const fc::RoutinePlace place("TRIMAT", explain);
    Real r = 1.0_r + 2.0_r;
    (void)r;
  }
  EXPECT_EQ(asked, 0);
  const fc::Fatal division = fault_of([&] {
    const fc::RoutinePlace place("TRIMAT", explain);
    ie = 2;
    Real r = 1.0_r / zero;
    (void)r;
  });
  EXPECT_STREQ(division.what(),
               "arithmetic fault in TRIMAT, element 2 (nodes 1 2 3): division by zero (the element has zero area)");
  EXPECT_TRUE(division.named());
  EXPECT_TRUE(division.is(fc::Cause::division_by_zero));
  const fc::Fatal root = fault_of([&] {
    const fc::RoutinePlace place("TRIMAT", explain);
    fc::sqrt(-1.0_r);
  });
  EXPECT_STREQ(root.what(), "arithmetic fault in TRIMAT, element 2 (nodes 1 2 3): square root of a negative number");
  const fc::Fatal bare = fault_of([&] {
    const fc::RoutinePlace place("DISJNT");
    Real r = 1.0_r / zero;
    (void)r;
  });
  EXPECT_STREQ(bare.what(), "arithmetic fault in DISJNT: division by zero");
}

// Places nest: the innermost routine names the fault, the outer ones pass it on; a place that has ended
// names nothing; a fault that is not arithmetic passes every routine's place unchanged.
TEST(FaultPlace, TheInnermostRoutineNamesTheFault) {
  const Real zero;
  auto at_step = [](fc::Cause) { return fc::Where{"step 3", {}}; };
  const fc::Fatal inner = fault_of([&] {
    const fc::RoutinePlace outer("the Newton iteration", at_step);
    const fc::RoutinePlace place("ADDELM", [](fc::Cause) { return fc::Where{"element 1 (nodes 1 2 3)", {}}; });
    Real r = 1.0_r / zero;
    (void)r;
  });
  EXPECT_STREQ(inner.what(), "arithmetic fault in ADDELM, element 1 (nodes 1 2 3): division by zero");
  const fc::Fatal outer = fault_of([&] {
    const fc::RoutinePlace place("the Newton iteration", at_step);
    { const fc::RoutinePlace ended("ADDELM"); }
    Real r = 1.0_r / zero;
    (void)r;
  });
  EXPECT_STREQ(outer.what(), "arithmetic fault in the Newton iteration, step 3: division by zero");
  const fc::Fatal input = fault_of([] {
    const fc::RoutinePlace place("MESHIN");
    fc::fail(fc::Fatal(fc::FatalKind::input, "input line 3: \"x\" is not a real number"));
  });
  EXPECT_EQ(input.kind(), fc::FatalKind::input);
  EXPECT_STREQ(input.what(), "input line 3: \"x\" is not a real number");
  const fc::Fatal unnamed = fault_of([&] {
    Real r = 1.0_r / zero;
    (void)r;
  });
  EXPECT_STREQ(unnamed.what(), "arithmetic fault: division by zero");
}

// A renaming place may change a fault of any kind, after the places inside it; a fault raised while a place
// explains one is named by the places outside it only.
TEST(FaultPlace, RenamingPlacesAndFaultsWhileExplaining) {
  const Real zero;
  auto as_data = [](const fc::Fatal& fault) {
    return fault.kind() == fc::FatalKind::input
               ? fc::Fatal(fc::FatalKind::data, "data file " + std::string(fault.what()))
               : fault;
  };
  const fc::Fatal malformed = fault_of([&] {
    const fc::RenamingPlace place(as_data);
    fc::fail(fc::Fatal(fc::FatalKind::input, "QTRIA1.DAT line 2: \"x\" is not an integer"));
  });
  EXPECT_EQ(malformed.exit_status(), 4);
  EXPECT_STREQ(malformed.what(), "data file QTRIA1.DAT line 2: \"x\" is not an integer");
  const fc::Fatal kept = fault_of([&] {
    const fc::RenamingPlace place(as_data);
    const fc::RoutinePlace routine("RDUNIV");
    Real r = 1.0_r / zero;
    (void)r;
  });
  EXPECT_STREQ(kept.what(), "arithmetic fault in RDUNIV: division by zero");
  const fc::Fatal twice = fault_of([&] {
    const fc::RoutinePlace outer("OUTPUT");
    const fc::RoutinePlace place("MKCOEF", [&](fc::Cause) {
      Real r = 1.0_r / zero;  // a fault of the explanation itself
      return fc::Where{{}, std::to_string(r.to_float())};
    });
    fc::sqrt(-1.0_r);
  });
  EXPECT_STREQ(twice.what(), "arithmetic fault in OUTPUT: division by zero");
}

// A diagnostic made with the place of its input keeps what it says apart, for a tool that gives the place
// its own way; naming the fault anew leaves nothing apart.
TEST(Fault, WhatIsSaidApartFromThePlace) {
  const fc::Fatal refused(fc::FatalKind::input, "input line 3", "\"x\" is not a real number");
  EXPECT_STREQ(refused.what(), "input line 3: \"x\" is not a real number");
  EXPECT_EQ(refused.said(), "\"x\" is not a real number");
  const fc::Fatal plain(fc::FatalKind::data, "data file QTRIA1.DAT is missing");
  EXPECT_EQ(plain.said(), plain.what());
  const fc::Fatal renamed = refused.named_as("somewhere else: it");
  EXPECT_EQ(renamed.said(), "somewhere else: it");
}

TEST(FaultPlace, ElementPlace) { EXPECT_EQ(fc::element_place(7, std::array{4, 5, 6}), "element 7 (nodes 4 5 6)"); }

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
