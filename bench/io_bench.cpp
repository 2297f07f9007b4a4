// The console's per-value costs: the free-format reader on the largest lintri input (50 nodes, 75
// elements, the prescribed potentials) and the format writer on a 50-row solution table; and both at the
// sizes of the large build, on the grid problems of 121, 441 and 961 nodes (bench/scale).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "arith.h"
#include "bench_rig.h"
#include "console.h"
#include "matrix.h"

namespace {

using fc::Real;
using namespace fc::literals;

using bench::slurp;

// The three lists as lintri reads them: coordinate pairs up to the repeated node, vertex triples with a
// source up to the repeated triple, then node and value to the end of the input.  The number of values.
std::int64_t read_lists(const std::string& input) {
  fc::MemorySource source(input);
  fc::StringSink sink;
  fc::Output out(sink, fc::OutputMode::file);
  fc::Console con("bench", source, out);
  std::int64_t values = 0;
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
  return values;
}

void read_benchmark(benchmark::State& state, const std::string& input) {
  std::int64_t values = 0;
  for (auto _ : state) values += read_lists(input);
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadMesh(benchmark::State& state) { read_benchmark(state, slurp(FC_BENCH_INPUTS "/lintri/largest.in")); }
BENCHMARK(BM_ReadMesh)->Unit(benchmark::kMicrosecond);

// One write statement: the headings, then a row of a node number and three reals per node by reversion.
constexpr std::string_view solution_table =
    "(1x /// 12x, 'Final solution' // '   i', 8x, 'x',                  9x, 'y', 7x, 'Potential' // (1x, i3, 2x, f10.5,                   F10.5, 3x, f10.5))";

// The table of rows nodes, as SOLOUT writes it.
void write_benchmark(benchmark::State& state, std::int32_t rows) {
  fc::MemorySource source("");
  fc::StringSink sink;
  fc::Output out(sink, fc::OutputMode::file);
  fc::Console con("bench", source, out);
  std::vector<Real> x(static_cast<std::size_t>(rows) + 1), y(x.size()), pot(x.size());
  for (std::int32_t i = 1; i <= rows; ++i) {
    const auto at = static_cast<std::size_t>(i);
    x[at] = fc::real(i) / 7.0_r;
    y[at] = fc::real(rows - i) / 3.0_r;
    pot[at] = 1.0_r + x[at] + 2.0_r * y[at];
  }
  for (auto _ : state) {
    con.write_list(solution_table, [&](fc::Statement& table) {
      for (std::int32_t i = 1; i <= rows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        table << i << x[at] << y[at] << pot[at];
      }
    });
    out.flush();
    sink.data.clear();
  }
  state.counters["per_value"] = benchmark::Counter(3.0 * rows, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void BM_WriteTable(benchmark::State& state) { write_benchmark(state, 50); }
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMicrosecond);

// The grid problem of bench/scale in lintri's lists: g x g nodes on [0, 7.5]^2 row by row from the bottom
// left, each cell cut into two triangles along the same diagonal, source 2 below y = 3.75 and 1 above, the
// boundary nodes at potential 0.
std::string grid_input(int g) {
  std::string text;
  std::string last;
  char line[96] = {};
  const double step = 7.5 / (g - 1);
  auto node = [g](int row, int column) { return row * g + column + 1; };
  for (int row = 0; row < g; ++row) {
    for (int column = 0; column < g; ++column) {
      std::snprintf(line, sizeof line, "%.6g %.6g\n", column * step, row * step);
      last = line;
      text += last;
    }
  }
  text += last;  // the last node again ends the list
  for (int row = 0; row + 1 < g; ++row) {
    for (int column = 0; column + 1 < g; ++column) {
      const int a = node(row, column), b = node(row, column + 1), c = node(row + 1, column + 1),
                d = node(row + 1, column);
      const int source = (row + 1) * step <= 3.75 ? 2 : 1;
      std::snprintf(line, sizeof line, "%d %d %d %d.\n", a, b, c, source);
      text += line;
      std::snprintf(line, sizeof line, "%d %d %d %d.\n", a, c, d, source);
      last = line;
      text += last;
    }
  }
  text += last;  // the last triangle again
  for (int row = 0; row < g; ++row) {
    for (int column = 0; column < g; ++column) {
      if (row == 0 || column == 0 || row == g - 1 || column == g - 1) text += std::to_string(node(row, column)) + " 0.\n";
    }
  }
  return text;
}

void BM_ReadGrid(benchmark::State& state) { read_benchmark(state, grid_input(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ReadGrid)->Arg(11)->Arg(21)->Arg(31)->Unit(benchmark::kMicrosecond);

void BM_WriteGridTable(benchmark::State& state) {
  const auto g = static_cast<std::int32_t>(state.range(0));
  write_benchmark(state, g * g);
}
BENCHMARK(BM_WriteGridTable)->Arg(11)->Arg(21)->Arg(31)->Unit(benchmark::kMicrosecond);

}  // namespace
