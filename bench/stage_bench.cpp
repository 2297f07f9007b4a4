// The stages of lintri, hiorder and satmag on the problems of 121, 441 and 961 nodes of bench/scale (the
// large build's capacities): reading and echoing the input (MESHIN), clearing the global system (the
// part of it that the problem reaches, as the programs clear it), assembling it element by element (for
// satmag the system of the first Newton step), solving it (CHLSOL) and writing the "Final solution"
// table (SOLOUT).  Each stage is the programs' own routine on a record made as the programs make it;
// what a stage needs from the stages before it is made outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <utility>
#include <string>

#include "chol.h"
#include "bench_rig.h"
#include "console.h"
#include "errmsg.h"
#include "fault.h"
#include "hiorder.h"
#include "lintri.h"
#include "matrix.h"
#include "record.h"
#include "satmag.h"

namespace {

using namespace fc::literals;

using bench::Rig;
using bench::slurp;

// What differs between the programs: how the record is made, the global system's names and the element
// routines of the assembly.
struct Lintri {
  using Program = lintri::Program;
  static void settle(Program&) {}
  static constexpr std::int32_t MXNODE = lintri::MXNODE;
  static fc::Record<Program> make(fc::Console& con) { return fc::make_record<Program>(con); }
  static auto& matrix(Program& p) { return p.gsys.smat; }
  static auto& rhs(Program& p) { return p.gsys.rhs; }
  static auto& solution(Program& p) { return p.mesh.pot; }
  static void assemble(Program& p) {
    for (std::int32_t ie = 1; ie <= p.mesh.nelems; ++ie) {
      p.TRIMAT(ie);
      p.ADDELM(ie);
    }
  }
};

struct Hiorder {
  using Program = hiorder::Program;
  static void settle(Program&) {}
  static constexpr std::int32_t MXNODE = hiorder::MXNODE;
  // The universal matrices are read from the folder of the data files, as the programs read them.
  static fc::Record<Program> make(fc::Console& con) {
    auto p = fc::make_record<Program>(con, fc::facts_of(fc::Program::hiorder).lists.node_start);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(FC_DATA_DIR);
    p->RDUNIV();
    std::filesystem::current_path(here);
    return p;
  }
  static auto& matrix(Program& p) { return p.gsys.smat; }
  static auto& rhs(Program& p) { return p.gsys.rhs; }
  static auto& solution(Program& p) { return p.mesh.pot; }
  static void assemble(Program& p) {
    for (std::int32_t ie = 1; ie <= p.mesh.nelems; ++ie) {
      if (p.TRIELM(ie)) p.ADDELM(ie);
    }
  }
};

struct Satmag {
  using Program = satmag::Program;
  static constexpr std::int32_t MXNODE = satmag::MXNODE;
  static fc::Record<Program> make(fc::Console& con) { return fc::make_record<Program>(con); }
  static auto& matrix(Program& p) { return p.gsys.gjac; }
  static auto& rhs(Program& p) { return p.gsys.resid; }
  static auto& solution(Program& p) { return p.gsys.step; }
  // The potentials after the first Newton step, undamped, for the table.
  static void settle(Program& p) {
    for (std::int32_t i = 1; i <= p.mesh.nnodes; ++i) p.mesh.pot(i) = p.mesh.pot(i) + p.gsys.step(i);
  }
  static void assemble(Program& p) {
    p.gsys.bmax2 = 0.0_r;
    for (std::int32_t ie = 1; ie <= p.mesh.nelems; ++ie) {
      p.TRIMAT(ie);
      p.ADDELM(ie);
    }
  }
};

std::string input_of(const std::string& name) { return slurp(FC_SCALE_PROBLEMS "/" + name + ".in"); }

// A problem read, and its system cleared and assembled.
template <class P>
struct Assembled {
  explicit Assembled(const std::string& name) : rig(input_of(name)), p(P::make(rig.con)) {
    p->MESHIN();
    clear();
    P::assemble(*p);
  }
  void clear() {
    fc::clear_leading(P::matrix(*p), p->mesh.nnodes, P::MXNODE);
    fc::VECZER(P::rhs(*p), P::MXNODE);
  }
  Rig rig;
  fc::Record<typename P::Program> p;
};

template <class P>
void BM_Read(benchmark::State& state, const std::string& name) {
  const std::string input = input_of(name);
  Rig rig(input);
  auto p = P::make(rig.con);
  for (auto _ : state) {
    // A console at the start of the input again, where the program's reference finds it.
    state.PauseTiming();
    std::destroy_at(&rig);
    std::construct_at(&rig, input);
    state.ResumeTiming();
    p->MESHIN();
  }
  if (p->mesh.nnodes != std::stoi(name.substr(name.find('-') + 1))) state.SkipWithError("the problem was not read whole");
}

template <class P>
void BM_Clear(benchmark::State& state, const std::string& name) {
  Assembled<P> a(name);
  for (auto _ : state) {
    a.clear();
    benchmark::ClobberMemory();
  }
}

template <class P>
void BM_Assemble(benchmark::State& state, const std::string& name) {
  Assembled<P> a(name);
  for (auto _ : state) {
    state.PauseTiming();
    a.clear();
    state.ResumeTiming();
    P::assemble(*a.p);
    benchmark::ClobberMemory();
  }
}

template <class P>
void BM_Solve(benchmark::State& state, const std::string& name) {
  Assembled<P> a(name);
  auto& p = *a.p;
  const auto matrix = fc::make_record<std::remove_reference_t<decltype(P::matrix(p))>>(P::matrix(p));
  const auto rhs = P::rhs(p);
  for (auto _ : state) {
    state.PauseTiming();
    P::matrix(p) = *matrix;
    P::rhs(p) = rhs;
    state.ResumeTiming();
    const fc::PivotFindings found = fc::CHLSOL(fc::errmsg_on(a.rig.con), P::matrix(p), P::solution(p), P::rhs(p),
                                               p.mesh.nnodes, P::MXNODE, fc::node_pivot_cause);
    if (found.any()) state.SkipWithError("a pivot was reported");
  }
}

// The table of the solved problem: the cost of a real's decimal form depends on its digits.
template <class P>
void BM_Table(benchmark::State& state, const std::string& name) {
  Assembled<P> a(name);
  auto& p = *a.p;
  fc::CHLSOL(fc::errmsg_on(a.rig.con), P::matrix(p), P::solution(p), P::rhs(p), p.mesh.nnodes, P::MXNODE,
             fc::node_pivot_cause);
  P::settle(p);
  for (auto _ : state) {
    a.p->SOLOUT();
    a.rig.out.flush();
    a.rig.sink.data.clear();
  }
}

template <class P>
void register_stages(const std::string& program) {
  for (const char* nodes : {"121", "441", "961"}) {
    const std::string name = program + "-" + nodes;
    benchmark::RegisterBenchmark(("Read/" + name).c_str(), BM_Read<P>, name)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Assemble/" + name).c_str(), BM_Assemble<P>, name)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Solve/" + name).c_str(), BM_Solve<P>, name)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Table/" + name).c_str(), BM_Table<P>, name)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Clear/" + name).c_str(), BM_Clear<P>, name)->Unit(benchmark::kMicrosecond);
  }
}

const bool registered = [] {
  register_stages<Lintri>("lintri");
  register_stages<Hiorder>("hiorder");
  register_stages<Satmag>("satmag");
  return true;
}();

}  // namespace
