#include "lin1d.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "chol.h"
#include "errmsg.h"
#include "fault.h"
#include "mesh_lists.h"
#include "record.h"

namespace lin1d {

using fc::Real;
using namespace fc::literals;

namespace {

// Error numbers of PRBLEM.
constexpr fc::Reports reports = fc::facts_of(fc::Program::lin1d).reports;
constexpr std::int32_t no_segment = reports.too_few_segments;
// Error number of OUTPUT and of VAPX.
constexpr std::int32_t line_not_written = 1;
constexpr std::int32_t outside_mesh = 1;

// Pivot j is node j: its row is zero when DISJNT left out every element that it belongs to.
std::string pivot_cause(std::int32_t j) {
  return "node " + std::to_string(j) + " belongs only to elements of no positive length, which DISJNT left out";
}

// What makes the reduced system not positive definite.
constexpr std::string_view pivot_check =
    "the coefficients (p must be positive and q not negative) and that every segment has a positive length";

}  // namespace

// The segments continue one another from x = 0, so L is the sum of the accepted lengths.
void Program::PRBLEM() {
  const fc::RoutinePlace place("PRBLEM", [this](fc::Cause) {
    return fc::Where{"the segment of input line " + std::to_string(con.reader().line_number()), {}};
  });
  prob.nnodes = 1;
  fc::VECZER(prob.xnode, MXNODE);
  Real vlast;
  con.read_or_fail(vlast, prob.pcoef, prob.qcoef);
  fc::read_segments(con, reports, MXNODE, prob.nnodes, prob.xnode);
  if (prob.nnodes <= 1) fc::ERRMSG(con, "PRBLEM", no_segment);
  // A zero stands for 1.0 in each of the three parameters.
  if (vlast == 0.0_r) vlast = 1.0_r;
  if (prob.pcoef == 0.0_r) prob.pcoef = 1.0_r;
  if (prob.qcoef == 0.0_r) prob.qcoef = 1.0_r;
  fc::VECZER(prob.unode, prob.nnodes);
  prob.unode(prob.nnodes) = vlast;
}

// Element e owns element nodes 2e - 1 and 2e; node e + 1 is shared by element nodes 2e and 2e + 1.
void Program::MKCONN() {
  const std::int32_t n = prob.nnodes;
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t k = 1; k <= 2 * n - 2; ++k) sysmat.conn(i, k) = (k / 2 + 1 == i) ? 1.0_r : 0.0_r;
  }
}

// An element of zero or negative length is reported under its first element node and left out: its
// block stays zero from the clear.
void Program::DISJNT() {
  const fc::RoutinePlace place("DISJNT");
  const auto& xnode = prob.xnode;
  auto& disj = sysmat.disj;
  for (std::int32_t i = 1; i <= 2 * prob.nnodes - 2; i += 2) {
    std::int32_t j = i + 1;
    Real h = xnode(j / 2 + 1) - xnode(j / 2);
    if (!(h > 0.0_r)) {
      fc::ERRMSG(con, "DISJNT", i);
      continue;
    }
    disj(i, i) = (h * prob.qcoef) / 3.0_r + 1.0_r / (h * prob.pcoef);
    disj(i, j) = (h * prob.qcoef) / 6.0_r + (-(1.0_r / (h * prob.pcoef)));
    disj(j, i) = (h * prob.qcoef) / 6.0_r + (-(1.0_r / (h * prob.pcoef)));
    disj(j, j) = (h * prob.qcoef) / 3.0_r + 1.0_r / (h * prob.pcoef);
  }
}

// The full product sums over all element-node pairs (k, l), k outer and l inner.  conn(j, k) is an exact
// zero unless element node k belongs to node j, and a term with an exact-zero factor adds an exact zero,
// which leaves s as it was.  So only the element nodes of node j (for k) and of node i (for l) are
// visited, in the same ascending order: each sum is that of the full product, bit for bit, at a
// fraction of its cost.
void Program::ASSMBL() {
  const fc::RoutinePlace place("ASSMBL");
  const std::int32_t n = prob.nnodes;
  const auto& conn = sysmat.conn;
  const auto& disj = sysmat.disj;
  auto first_elnode = [](std::int32_t node) { return std::max(1, 2 * node - 2); };
  auto last_elnode = [n](std::int32_t node) { return std::min(2 * n - 2, 2 * node - 1); };
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t j = 1; j <= n; ++j) {
      Real s;
      for (std::int32_t k = first_elnode(j); k <= last_elnode(j); ++k) {
        for (std::int32_t l = first_elnode(i); l <= last_elnode(i); ++l) {
          s = conn(j, k) * (disj(l, k) * conn(i, l)) + s;
        }
      }
      sysmat.sglob(i, j) = s;
    }
  }
}

void Program::MKRHS() {
  const fc::RoutinePlace place("MKRHS");
  const std::int32_t n = prob.nnodes;
  for (std::int32_t i = 1; i <= n - 1; ++i) sysmat.rhs(i) = -(sysmat.sglob(i, n) * prob.unode(n));
}

constexpr std::int32_t nintervals = 100;

// Each line: the point x, the finite element value, the analytic value and the error in percent.
void Program::OUTPUT() {
  const fc::RoutinePlace place("OUTPUT", [this](fc::Cause) {
    return fc::Where{{}, prob.pcoef * prob.qcoef < fc::Wide(0.0_r) ? "p and q have opposite signs" : ""};
  });
  const std::int32_t n = prob.nnodes;
  Real alpha = fc::sqrt(prob.qcoef * prob.pcoef);
  Real length = prob.xnode(n);
  Real c = fc::exp(-(length * alpha)) + fc::exp(length * alpha);
  // A point that lies in no element keeps the finite element value of the line before (0.0 on line 1).
  Real a;
  for (std::int32_t i = 1; i <= nintervals + 1; ++i) {
    Real x = (length * fc::real(i - 1)) / fc::real(nintervals);
    a = VAPX(x).value_or(a);
    Real e = (prob.unode(n) * (fc::exp(-(x * alpha)) + fc::exp(x * alpha))) / c;
    Real r = ((a - e) / e) * 100.0_r;
    if (!con.write(comparison_line, i, x, a, e, r)) {
      fc::ERRMSG(con, "OUTPUT", line_not_written);
      return;
    }
  }
}

// The last element whose closed interval holds x wins: at an interior node, the element to its right.
std::optional<Real> Program::VAPX(Real x) {
  const auto& xnode = prob.xnode;
  const auto& unode = prob.unode;
  std::int32_t m = 0;
  for (std::int32_t k = 1; k <= prob.nnodes - 1; ++k) {
    if (xnode(k) <= x && x <= xnode(k + 1)) m = k;
  }
  if (m == 0) {
    fc::ERRMSG(con, "VAPX", outside_mesh);
    return std::nullopt;
  }
  return Real(((xnode(m + 1) - x) * unode(m) + (x - xnode(m)) * unode(m + 1)) / (xnode(m + 1) - xnode(m)));
}

void main_routine(fc::Console& con) {
  auto p = fc::make_record<Program>(con);
  // Clear the global matrix, the element matrix and the right-hand side, whole.
  fc::MATZER(p->sysmat.sglob, MXNODE, MXNODE);
  fc::MATZER(p->sysmat.disj, MXELND, MXELND);
  fc::VECZER(p->sysmat.rhs, MXNODE);
  // Read the problem and generate the nodes.
  p->PRBLEM();
  // Build the reduced system by the disjoint-element method.
  p->MKCONN();
  p->DISJNT();
  p->ASSMBL();
  p->MKRHS();
  // Solve for nodes 1 to N - 1; node N keeps its prescribed potential.
  const fc::PivotFindings found = fc::CHLSOL(fc::errmsg_on(con), p->sysmat.sglob, p->prob.unode, p->sysmat.rhs,
                                             p->prob.nnodes - 1, MXNODE, pivot_cause);
  // Compare with the analytic solution.
  p->OUTPUT();
  // The table stands as solved; the end of the run says whether to trust it.
  if (found.any()) con.distrust(fc::pivot_doubt(found, fc::node_pivot, pivot_check));
}

}  // namespace lin1d
