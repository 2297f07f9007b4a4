// Cost of the arithmetic layer's hot path, in nanoseconds per operation ("per_op" column).
//
// Each benchmark runs over 1024 operand sets, so that the operations are independent of each other
// (throughput), except the chain, which repeats the solver's inner loop s = s - l(i,k) * l(j,k), where
// every step waits for the one before (latency).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "arith.h"

namespace {

using fc::Real;
using fc::Wide;
using namespace fc::literals;

constexpr int count = 1024;

// Singles of moderate magnitude and both signs, as the solver sees them.
struct Operands {
  std::array<Real, count> a, b, c;
  std::vector<Wide> w;  // products not yet stored

  Operands() {
    std::mt19937 rng(42);
    auto next = [&] {
      return fc::real(static_cast<std::int32_t>(rng() % 2000001u) - 1000000) / fc::real(1000 + rng() % 1000);
    };
    for (int i = 0; i < count; ++i) {
      a[i] = next();
      b[i] = next();
      c[i] = next();
      if (c[i] == Real()) c[i] = 1.0_r;
      w.push_back(a[i] * b[i]);
    }
  }
};

const Operands& operands() {
  static const Operands o;
  return o;
}

void per_op(benchmark::State& state) {
  state.counters["per_op"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Add(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      Wide r = o.a[i] + o.b[i];
      benchmark::DoNotOptimize(r);
    }
  }
  per_op(state);
}
BENCHMARK(BM_Add);

void BM_Multiply(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      Wide r = o.a[i] * o.b[i];
      benchmark::DoNotOptimize(r);
    }
  }
  per_op(state);
}
BENCHMARK(BM_Multiply);

void BM_Divide(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      Wide r = o.a[i] / o.c[i];
      benchmark::DoNotOptimize(r);
    }
  }
  per_op(state);
}
BENCHMARK(BM_Divide);

void BM_Store(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      Real r = o.w[i];
      benchmark::DoNotOptimize(r);
    }
  }
  per_op(state);
}
BENCHMARK(BM_Store);

void BM_MultiplySubtractStore(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      Real r = o.a[i] - o.b[i] * o.c[i];
      benchmark::DoNotOptimize(r);
    }
  }
  per_op(state);
}
BENCHMARK(BM_MultiplySubtractStore);

void BM_MultiplySubtractChain(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    Real s = 1.0_r;
    for (int i = 0; i < count; ++i) s = s - o.b[i] * o.c[i];
    benchmark::DoNotOptimize(s);
  }
  per_op(state);
}
BENCHMARK(BM_MultiplySubtractChain);

// The intrinsics, on positive singles of the magnitudes the strip program hands them.
void BM_Sqrt(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      Real r = fc::sqrt(fc::abs(o.a[i]));
      benchmark::DoNotOptimize(r);
    }
  }
  per_op(state);
}
BENCHMARK(BM_Sqrt);

void BM_Ln(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      Real r = fc::ln(fc::abs(o.c[i]));
      benchmark::DoNotOptimize(r);
    }
  }
  per_op(state);
}
BENCHMARK(BM_Ln);

void BM_Exp(benchmark::State& state) {
  const Operands& o = operands();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      Real r = fc::exp(Real(o.a[i] / 20000.0_r));
      benchmark::DoNotOptimize(r);
    }
  }
  per_op(state);
}
BENCHMARK(BM_Exp);

}  // namespace
