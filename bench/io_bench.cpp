// The console's per-value costs: the free-format reader on the largest lintri input (50 nodes, 75
// elements, the prescribed potentials) and the format writer on a 50-row solution table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "arith.h"
#include "console.h"
#include "matrix.h"

namespace {

using fc::Real;
using namespace fc::literals;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The three lists as lintri reads them: coordinate pairs up to the repeated node, vertex triples with a
// source up to the repeated triple, then node and value to the end of the input.
void BM_ReadMesh(benchmark::State& state) {
  const std::string input = slurp(FC_BENCH_INPUTS "/lintri/largest.in");
  std::int64_t values = 0;
  for (auto _ : state) {
    fc::MemorySource source(input);
    fc::StringSink sink;
    fc::Output out(sink, fc::OutputMode::file);
    fc::Console con("bench", source, out);
    Real x, y, xp = 1.0e35_r, yp = 1.0e35_r;
    while (con.read(x, y) && !(x == xp && y == yp)) {
      xp = x;
      yp = y;
      values += 2;
    }
    std::int32_t i = 0, j = 0, k = 0, ip = -1, jp = -1, kp = -1;
    Real s;
    while (con.read(i, j, k, s) && !(i == ip && j == jp && k == kp)) {
      ip = i;
      jp = j;
      kp = k;
      values += 4;
    }
    std::int32_t n = 0;
    Real v;
    while (con.read(n, v)) values += 2;
    benchmark::DoNotOptimize(v);
  }
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadMesh)->Unit(benchmark::kMicrosecond);

// One write statement: the headings, then a row of a node number and three reals per node by reversion.
constexpr std::string_view solution_table =
    "(1x /// 12x, 'Final solution' // '   i', 8x, 'x',                  9x, 'y', 7x, 'Potential' // (1x, i3, 2x, f10.5,                   F10.5, 3x, f10.5))";

void BM_WriteTable(benchmark::State& state) {
  fc::MemorySource source("");
  fc::StringSink sink;
  fc::Output out(sink, fc::OutputMode::file);
  fc::Console con("bench", source, out);
  fc::Vec<Real, 50> x, y, pot;
  for (std::int32_t i = 1; i <= 50; ++i) {
    x(i) = fc::real(i) / 7.0_r;
    y(i) = fc::real(50 - i) / 3.0_r;
    pot(i) = 1.0_r + x(i) + 2.0_r * y(i);
  }
  for (auto _ : state) {
    con.write_list(solution_table, [&](fc::Statement& table) {
      for (std::int32_t i = 1; i <= 50; ++i) table << i << x(i) << y(i) << pot(i);
    });
    out.flush();
    sink.data.clear();
  }
  state.counters["per_value"] =
      benchmark::Counter(150.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMicrosecond);

}  // namespace
