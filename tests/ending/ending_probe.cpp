// A program that ends each of its runs in one of the ways a fault ends a run, chosen by its argument, so
// that a test can watch from outside what the process leaves: its standard output, its standard error
// and its exit status.  Built with and without exceptions, it must leave the same.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console.h"
#include "errmsg.h"
#include "fault.h"
#include "matrix.h"

namespace {

using fc::Real;
using namespace fc::literals;

constexpr std::string_view line = "(1x, i3, f12.5)";

// Records enough to fill the output's buffer more than once: the whole of them must come out.
void write_before(fc::Console& con) {
  for (std::int32_t i = 1; i <= 300; ++i) con.write(line, i, fc::real(i) / 4.0_r);
}

struct Ending {
  const char* name;
  fc::MainRoutine routine;
};

const Ending endings[] = {
    {"normal", [](fc::Console& con) { write_before(con); }},
    {"arithmetic",
     [](fc::Console& con) {
       write_before(con);
       std::int32_t step = 1;
       const fc::RoutinePlace outer("OUTER", [&](fc::Cause) { return fc::Where{"step " + std::to_string(step), {}}; });
       step = 2;
       const fc::RoutinePlace inner("INNER", [](fc::Cause cause) {
         return fc::Where{"element 3 (nodes 4 5 6)", cause == fc::Cause::division_by_zero ? "the element has zero area" : ""};
       });
       const Real zero;
       con.write(line, 0, 1.0_r / zero);
     }},
    {"list",
     [](fc::Console& con) {
       write_before(con);
       con.write_list("(1x, 'table' / (1x, i3, f12.5))", [](fc::Statement& st) {
         for (std::int32_t i = 1; i <= 3; ++i) st << i << 1.0_r / fc::real(2 - i);
       });
     }},
    {"refused",
     [](fc::Console& con) {
       write_before(con);
       std::int32_t n = 0;
       con.read_or_fail(n);
       fc::refuse_input(con, "MESHIN", 7, "node " + std::to_string(n) + " is not a node");
     }},
    {"unreadable",
     [](fc::Console& con) {
       write_before(con);
       Real x;
       con.read_or_fail(x);
       con.read_or_fail(x);
     }},
    {"ended",
     [](fc::Console& con) {
       write_before(con);
       std::int32_t n = 0;
       con.read_or_fail(n);
       con.read_or_fail(n);
     }},
    {"data",
     [](fc::Console& con) {
       write_before(con);
       fc::fail(fc::Fatal(fc::FatalKind::data, "data file QTRIA1.DAT is missing"));
     }},
    {"internal",
     [](fc::Console& con) {
       write_before(con);
       fc::Vec<Real, 3> v;
       v(4) = 1.0_r;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  for (const Ending& e : endings) {
    if (std::strcmp(argv[1], e.name) != 0) continue;
    fc::FdSource in(0);
    fc::FdSink out(1);
    fc::FdSink err(2);
    return fc::run("probe", e.routine, in, out, fc::OutputMode::file, err);
  }
  return 64;
}
