// Statements tried for their arithmetic fault (fc::fault_in), in a build with exceptions and in one
// without, where the arithmetic records the fault and runs on.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

#include "arith.h"
#include "fault.h"

namespace {

using fc::Cause;
using fc::Real;
using namespace fc::literals;

TEST(Trial, TheCauseOfTheFirstFault) {
  const Real zero;
  const Real huge = 3.0e38_r;
  Real r;
  const struct Case {
    const char* what;
    std::function<void()> statement;
    std::optional<Cause> cause;
  } cases[] = {
      {"1 / 2", [&] { r = 1.0_r / 2.0_r; }, std::nullopt},
      {"1 / 0", [&] { r = 1.0_r / zero; }, Cause::division_by_zero},
      {"a product beyond the single range", [&] { r = huge * huge; }, Cause::overflow},
      {"a sum stored beyond the single range", [&] { r = huge + huge; }, Cause::overflow},
      {"a NaN handed over", [&] { r = Real::from_float(std::numeric_limits<float>::quiet_NaN()); }, Cause::not_a_number},
      {"an infinity handed over", [&] { r = Real::from_float(std::numeric_limits<float>::infinity()); }, Cause::overflow},
      {"sqrt(-1)", [&] { r = fc::sqrt(-1.0_r); }, Cause::negative_sqrt},
      {"ln(0)", [&] { r = fc::ln(zero); }, Cause::bad_logarithm},
      {"exp(88.38)", [&] { r = fc::exp(88.38_r); }, Cause::exp_overflow},
      {"1 / 0, then sqrt(-1)", [&] { r = fc::sqrt(-(1.0_r / zero) - 1.0_r); }, Cause::division_by_zero},
      {"sqrt(-1), then 1 / 0", [&] { r = 1.0_r / fc::sqrt(-1.0_r); }, Cause::negative_sqrt},
      {"the square of huge, then its root", [&] { r = fc::sqrt(huge * huge); }, Cause::overflow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fc::fault_in(c.statement), c.cause) << c.what;
  }
}

// A trial inside a trial keeps its fault to itself; the outer one goes on after it and sees its own.
TEST(Trial, Nested) {
  const Real zero;
  std::optional<Cause> inner;
  const std::optional<Cause> outer = fc::fault_in([&] {
    inner = fc::fault_in([&] { static_cast<void>(fc::ln(zero)); });
    static_cast<void>(fc::exp(100.0_r));
  });
  EXPECT_EQ(inner, Cause::bad_logarithm);
  EXPECT_EQ(outer, Cause::exp_overflow);
  EXPECT_EQ(fc::fault_in([&] { static_cast<void>(fc::fault_in([&] { static_cast<void>(1.0_r / zero); })); }),
            std::nullopt);
}

// A statement that completes is computed as outside a trial.
TEST(Trial, AStatementWithoutFaultKeepsItsResults) {
  Real q;
  EXPECT_EQ(fc::fault_in([&] { q = 1.0_r / 4.0_r + fc::sqrt(4.0_r); }), std::nullopt);
  EXPECT_EQ(q, 2.25_r);
}

#if __cpp_exceptions
// Faults of other kinds are no concern of a trial: they end the run as anywhere.
TEST(Trial, OtherFaultsPassThrough) {
  EXPECT_THROW(fc::fault_in([] { fc::fail(fc::Fatal(fc::FatalKind::input, "input line 1: refused")); }), fc::Fatal);
}
#endif

}  // namespace
