#include <benchmark/benchmark.h>

#include <memory>

#include "chol.h"
#include "console.h"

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
    fc::CHLSOL(con, *a, *x, *b, n, 100);
    benchmark::DoNotOptimize(x->data());
  }
}
BENCHMARK(BM_Chlsol)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
