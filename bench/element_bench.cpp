// The element and coefficient routines of the programs, each on its part of a largest bench input:
// TRIELM of a fourth-order triangle and ISO8EL of an eight-node quadrilateral (hiorder), ASSMBL at 30
// nodes (lin1d) and MKCOEF at 99 segments (stripq).  Each problem is read once by the program's own
// input routine; the routine is then timed alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_rig.h"
#include "console.h"
#include "hiorder.h"
#include "lin1d.h"
#include "stripq.h"

namespace {

using namespace fc::literals;

using bench::Rig;
using bench::slurp;

// The universal matrices are read from the current directory, as the programs read them.
std::unique_ptr<hiorder::Program> hiorder_problem(Rig& rig) {
  auto p = std::make_unique<hiorder::Program>(rig.con, 1.0e30_r);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(FC_DATA_DIR);
  p->RDUNIV();
  std::filesystem::current_path(here);
  p->MESHIN();
  return p;
}

void BM_TrielmFourthOrder(benchmark::State& state) {
  Rig rig(slurp(FC_BENCH_INPUTS "/hiorder/quartic.in"));
  auto p = hiorder_problem(rig);
  if (p->mesh.nodcnt(1) != 15) state.SkipWithError("element 1 of quartic.in is no fourth-order triangle");
  for (auto _ : state) {
    benchmark::DoNotOptimize(p->TRIELM(1));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrielmFourthOrder)->Unit(benchmark::kMicrosecond);

void BM_Iso8el(benchmark::State& state) {
  Rig rig(slurp(FC_BENCH_INPUTS "/hiorder/quadrilateral.in"));
  auto p = hiorder_problem(rig);
  if (p->mesh.nodcnt(1) != 8) state.SkipWithError("element 1 of quadrilateral.in is no quadrilateral");
  for (auto _ : state) {
    p->ISO8EL(1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Iso8el)->Unit(benchmark::kMicrosecond);

void BM_Assmbl30Nodes(benchmark::State& state) {
  Rig rig(slurp(FC_BENCH_INPUTS "/lin1d/largest.in"));
  auto p = std::make_unique<lin1d::Program>(rig.con);
  p->PRBLEM();
  if (p->prob.nnodes != 30) state.SkipWithError("lin1d's largest.in has no 30 nodes");
  p->MKCONN();
  p->DISJNT();
  for (auto _ : state) {
    p->ASSMBL();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Assmbl30Nodes)->Unit(benchmark::kMicrosecond);

void BM_Mkcoef99Segments(benchmark::State& state) {
  Rig rig(slurp(FC_BENCH_INPUTS "/stripq/largest.in"));
  auto p = std::make_unique<stripq::Program>(rig.con);
  p->INPROB();
  if (p->strip.nseg != 99) state.SkipWithError("stripq's largest.in has no 99 segments");
  for (auto _ : state) {
    p->MKCOEF();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Mkcoef99Segments)->Unit(benchmark::kMicrosecond);

}  // namespace
