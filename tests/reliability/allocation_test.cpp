// The records of a program are made once, at start, at the sizes of the build: a run allocates as often
// for the largest mesh the build holds as for the smallest, so nothing is allocated while a problem is
// read or solved.  The runs are also patch tests at that size: a potential that is linear between the
// two sides that hold it is reproduced at every node.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "console.h"
#include "files.h"
#include "hiorder.h"
#include "lintri.h"
#include "output.h"
#include "programs.h"
#include "satmag.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A square of g by g nodes one apart, numbered row by row, each cell cut into two triangles, without
// source; the left side held at 0 and the right side at g - 1, so that the potential is x.
std::string grid_problem(fc::Program program, int g) {
  const fc::ElementLine form = fc::facts_of(program).lists.element_line;
  std::ostringstream in;
  const auto node = [g](int i, int j) { return j * g + i + 1; };
  for (int j = 0; j < g; ++j) {
    for (int i = 0; i < g; ++i) in << i << ' ' << j << '\n';
  }
  in << g - 1 << ' ' << g - 1 << '\n';
  std::string last;
  for (int j = 0; j + 1 < g; ++j) {
    for (int i = 0; i + 1 < g; ++i) {
      const int corners[2][3] = {{node(i, j), node(i + 1, j), node(i + 1, j + 1)},
                                 {node(i, j), node(i + 1, j + 1), node(i, j + 1)}};
      for (const auto& t : corners) {
        std::ostringstream line;
        if (form == fc::ElementLine::counted) line << "3 0.0 ";
        line << t[0] << ' ' << t[1] << ' ' << t[2];
        if (form == fc::ElementLine::vertices) line << " 0.0";
        if (form == fc::ElementLine::vertices_and_material) line << " 0.0 0";
        last = line.str() + '\n';
        in << last;
      }
    }
  }
  in << last;
  for (int j = 0; j < g; ++j) {
    in << node(0, j) << " 0.0\n";
    in << node(g - 1, j) << ' ' << g - 1 << ".0\n";
  }
  in << node(g - 1, g - 1) << ' ' << g - 1 << ".0\n";
  return in.str();
}

// The largest such square the build holds.
int largest_grid(fc::Program program) {
  const fc::Capacity cap = fc::facts_of(program).capacity;
  const std::int32_t nodes = cap.nodes, elements = cap.elements;
  int g = 2;
  while ((g + 1) * (g + 1) <= nodes && 2 * g * g <= elements) ++g;
  return g;
}

struct Outcome {
  int status;
  long allocations;
  std::string out;
};

Outcome run(fc::MainRoutine routine, const std::string& input) {
  fc::MemorySource in(input);
  fc::StringSink out, err;
  // Room for the whole output beforehand, so that the sink allocates nothing while the program writes.
  out.data.reserve(1 << 22);
  err.data.reserve(1 << 12);
  allocations = 0;
  counting = true;
  const int status = fc::run("test", routine, in, out, fc::OutputMode::file, err);
  counting = false;
  return {status, allocations, out.data};
}

// Every row of the final table holds a potential equal to its x, to single-precision accuracy (1e-4 of
// the largest potential, g - 1), and there is one for each node.
void expect_linear(const std::string& out, int g) {
  std::istringstream table(out.substr(out.find("Final solution")));
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    int i = 0;
    double x = 0, y = 0, potential = 0;
    if (!(fields >> i >> x >> y >> potential)) continue;
    EXPECT_NEAR(potential, x, 1.0e-4 * (g - 1)) << "node " << i;
    ++rows;
  }
  EXPECT_EQ(rows, g * g);
}

class InDataDirectory : public ::testing::Test {
  fc_test::InDirectory here_{DATA_DIR};
};

TEST_F(InDataDirectory, AsManyAllocationsForTheLargestMeshAsForTheSmallest) {
  const struct {
    fc::Program program;
    fc::MainRoutine routine;
  } cases[] = {
      {fc::Program::lintri, lintri::main_routine},
      {fc::Program::hiorder, hiorder::main_routine},
      {fc::Program::satmag, satmag::main_routine},
  };
  for (const auto& c : cases) {
    const int largest = largest_grid(c.program);
    SCOPED_TRACE(std::string(fc::name_of(c.program)) + ", " + std::to_string(largest) + " by " + std::to_string(largest));
    // The first run of a process also finds what the process keeps for every later run (where its
    // installation's data folder is), so the runs compared come after it.
    run(c.routine, grid_problem(c.program, 2));
    const Outcome small = run(c.routine, grid_problem(c.program, 2));
    const Outcome large = run(c.routine, grid_problem(c.program, largest));
    ASSERT_EQ(small.status, 0) << small.out;
    ASSERT_EQ(large.status, 0) << large.out;
    EXPECT_EQ(large.out.find("Error"), std::string::npos);
    expect_linear(small.out, 2);
    expect_linear(large.out, largest);
    // The count sees a run's allocations at all: those made at start, such as the parsed format texts.
    EXPECT_GT(small.allocations, 0);
    EXPECT_EQ(large.allocations, small.allocations);
  }
}

}  // namespace
