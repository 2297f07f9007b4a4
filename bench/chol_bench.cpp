#include <benchmark/benchmark.h>

#include <memory>

#include "chol.h"
#include "chol_systems.h"
#include "console.h"
#include "errmsg.h"

namespace {

using fc::Real;
using namespace fc::literals;

// The solve of a well-conditioned system of order n held in a 100-by-100 array, as the strip program does.
void BM_Chlsol(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fc::MemorySource in("");
  fc::StringSink sink;
  fc::Output out(sink, fc::OutputMode::file);
  fc::Console con("bench", in, out);
  auto a = std::make_unique<fc::Mat<Real, 100, 100>>();
  auto x = std::make_unique<fc::Vec<Real, 100>>();
  auto b = std::make_unique<fc::Vec<Real, 100>>();
  for (auto _ : state) {
    state.PauseTiming();
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) (*a)(i, j) = i == j ? fc::real(n + 1) : Real(1.0_r / fc::real(i + j));
      (*b)(j) = 1.0_r;
    }
    state.ResumeTiming();
    fc::CHLSOL(fc::errmsg_on(con), *a, *x, *b, n, 100);
    benchmark::DoNotOptimize(x->data());
  }
}
BENCHMARK(BM_Chlsol)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

// The solve of a system held in an array of the large build's leading dimension: each iteration copies
// the matrix and the right-hand side in (not timed) and solves.
void solve_large(benchmark::State& state, const fc::bench::LargeMatrix& system, int n) {
  fc::MemorySource in("");
  fc::StringSink sink;
  fc::Output out(sink, fc::OutputMode::file);
  fc::Console con("bench", in, out);
  auto a = std::make_unique<fc::bench::LargeMatrix>();
  auto x = std::make_unique<fc::bench::LargeVector>();
  auto b = std::make_unique<fc::bench::LargeVector>();
  for (auto _ : state) {
    state.PauseTiming();
    *a = system;
    for (int i = 1; i <= n; ++i) (*b)(i) = 1.0_r;
    state.ResumeTiming();
    fc::CHLSOL(fc::errmsg_on(con), *a, *x, *b, n, fc::bench::large_ld);
    benchmark::DoNotOptimize(x->data());
  }
}

// The grid Laplacian of g by g nodes (n = g * g, bandwidth g): the profile solver's work grows as n g^2.
void BM_ChlsolGrid(benchmark::State& state) {
  const int g = static_cast<int>(state.range(0));
  auto system = std::make_unique<fc::bench::LargeMatrix>();
  fc::bench::grid_laplacian(*system, g);
  solve_large(state, *system, g * g);
  state.counters["n"] = g * g;
}
BENCHMARK(BM_ChlsolGrid)->Arg(11)->Arg(21)->Arg(31)->Unit(benchmark::kMicrosecond);

// A matrix with no zero of the same order as the largest grid: the dense method's n^3 / 6.
void BM_ChlsolDense(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto system = std::make_unique<fc::bench::LargeMatrix>();
  fc::bench::dense_matrix(*system, n);
  solve_large(state, *system, n);
}
BENCHMARK(BM_ChlsolDense)->Arg(961)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
