#include "satmag.h"

#include <array>
#include <string>
#include <string_view>

#include "chol.h"
#include "errmsg.h"
#include "fault.h"
#include "mesh_lists.h"
#include "record.h"

namespace satmag {

using fc::Real;
using namespace fc::literals;

// The second derivatives are stored constants, not computed here, so a changed b2 or nu needs new
// d2 values as well. RELUCT's search needs b2 in strictly increasing order.
Bhtab material_curve() {
  struct Point {
    Real b2, nu, d2;
  };
  // Flux densities 0, 0.2, ..., 1.2, 1.3, ..., 1.6, squared.
  const Point points[NTABPT] = {
      {0.0_r, 1.09e-4_r, 0.0_r},          {0.04_r, 1.09e-4_r, 0.0_r},        {0.16_r, 1.09e-4_r, 0.0_r},
      {0.36_r, 1.10e-4_r, 0.0_r},         {0.64_r, 1.11e-4_r, 4.393732e-6_r}, {1.0_r, 1.12e-4_r, 0.0_r},
      {1.44_r, 1.20e-4_r, 2.483705e-4_r}, {1.69_r, 1.43e-4_r, 4.209161e-4_r}, {1.96_r, 1.96e-4_r, 4.664167e-4_r},
      {2.25_r, 4.17e-4_r, 9.512425e-3_r}, {2.56_r, 1.25e-3_r, 0.0_r},
  };
  Bhtab t;
  t.ntab = NTABPT;
  for (int k = 1; k <= NTABPT; ++k) {
    t.b2tab(k) = points[k - 1].b2;
    t.nutab(k) = points[k - 1].nu;
    t.d2tab(k) = points[k - 1].d2;
  }
  return t;
}

namespace {

// How satmag's lists start and end, and the numbers of MESHIN's reports.
constexpr const fc::ProgramFacts& facts = fc::facts_of(fc::Program::satmag);

}  // namespace


// Each list ends at an entry that repeats the key of the one before it; the end of input in any list is
// reported and the run goes on with what was read.
void Program::MESHIN() {
  const fc::MeshInput in{con, facts.reports};
  if (!fc::read_nodes(in, {node_heading, node_row, facts.lists.node_start}, {mesh.nnodes, mesh.x, mesh.y})) return;
  if (!fc::read_elements(in, {element_heading, element_row, facts.lists.element_line},
                         {mesh.nelems, mesh.vertex, mesh.source, mesh.matnum}, mesh.nnodes)) {
    return;
  }
  fc::read_potentials(in, {fixed_heading, fixed_row}, {mesh.nnodes, mesh.fixed, mesh.pot, mesh.nnodes});
}

// The cubic spline through the table, continued as a straight line with its end slope beyond the last
// point.
void Program::RELUCT(Real b2, Real& nu, Real& dnu) const {
  const auto& b2tab = bhtab.b2tab;
  const auto& nutab = bhtab.nutab;
  const auto& d2tab = bhtab.d2tab;
  const std::int32_t n = bhtab.ntab;
  if (b2 > b2tab(n)) {
    const Real h = b2tab(n) - b2tab(n - 1);
    dnu = -((nutab(n - 1) - nutab(n)) / h) + ((d2tab(n) * 2.0_r + d2tab(n - 1)) * h) / 6.0_r;
    nu = (b2 - b2tab(n)) * dnu + nutab(n);
    return;
  }
  std::int32_t lo = 1;
  std::int32_t hi = n;
  while (hi - lo > 1) {
    const std::int32_t mid = (hi + lo) / 2;
    if (b2tab(mid) > b2) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  const Real h = b2tab(hi) - b2tab(lo);
  const Real a = (b2tab(hi) - b2) / h;
  const Real b = (b2 - b2tab(lo)) / h;
  const Real a2 = a * a;
  const Real bb = b * b;
  nu = ((h * h) * (d2tab(hi) * ((bb - 1.0_r) * b) + d2tab(lo) * ((a2 - 1.0_r) * a))) / 6.0_r +
       (nutab(hi) * b + nutab(lo) * a);
  dnu = -((nutab(lo) - nutab(hi)) / h) -
        ((d2tab(lo) * (a2 * 3.0_r - 1.0_r) - d2tab(hi) * (bb * 3.0_r - 1.0_r)) * h) / 6.0_r;
}

std::string Program::element_place(std::int32_t ie) const {
  return fc::element_place(ie, std::array{mesh.vertex(1, ie), mesh.vertex(2, ie), mesh.vertex(3, ie)});
}

// The cotangents and the flux density divide by the area: collinear vertices or a repeated node end the
// run here.
void Program::TRIMAT(std::int32_t ie) {
  const fc::RoutinePlace place("TRIMAT", [this, ie](fc::Cause cause) {
    return fc::Where{element_place(ie), cause == fc::Cause::division_by_zero ? "the element has zero area" : ""};
  });
  const auto& x = mesh.x;
  const auto& y = mesh.y;
  const auto& pot = mesh.pot;
  auto& stiff = elwork.stiff;
  auto& sa = elwork.sa;
  const std::int32_t ni = mesh.vertex(1, ie);
  const std::int32_t nj = mesh.vertex(2, ie);
  const std::int32_t nk = mesh.vertex(3, ie);

  const Real area = fc::area_in_one_statement({x(ni), y(ni)}, {x(nj), y(nj)}, {x(nk), y(nk)});

  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) elwork.srcmat(i, j) = area / 12.0_r;
    elwork.srcmat(i, i) = elwork.srcmat(i, i) * 2.0_r;
  }

  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) stiff(i, j) = 0.0_r;
  }
  for (int p = 1; p <= 3; ++p) {
    const int q = p % 3 + 1;
    const int r = q % 3 + 1;
    const std::int32_t np = mesh.vertex(p, ie);
    const std::int32_t nq = mesh.vertex(q, ie);
    const std::int32_t nr = mesh.vertex(r, ie);
    // The cotangent of the angle at vertex p.
    const Real c = ((x(nq) - x(np)) * (x(nr) - x(np)) + (y(nq) - y(np)) * (y(nr) - y(np))) / (area * 2.0_r);
    const Real h = c / 2.0_r;
    stiff(q, q) = stiff(q, q) + h;
    stiff(q, r) = stiff(q, r) - h;
    stiff(r, q) = stiff(r, q) - h;
    stiff(r, r) = stiff(r, r) + h;
  }

  // The squared gradient of the potential, which is the squared flux density.
  Real b2 = 0.0_r;
  for (int i = 1; i <= 3; ++i) {
    sa(i) = 0.0_r;
    for (int j = 1; j <= 3; ++j) sa(i) = sa(i) + stiff(i, j) * pot(mesh.vertex(j, ie));
    b2 = b2 + (sa(i) * pot(mesh.vertex(i, ie))) / area;
  }
  gsys.bmax2 = fc::max(gsys.bmax2, b2);

  Real nu, dnu;
  if (mesh.matnum(ie) != 0) {
    RELUCT(b2, nu, dnu);
  } else {
    nu = 1.0_r;
    dnu = 0.0_r;
  }

  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      stiff(i, j) = stiff(i, j) * nu;
      elwork.tang(i, j) = (((dnu * 2.0_r) * sa(i)) * sa(j)) / area + stiff(i, j);
    }
  }
}

// A prescribed node gets the equation 1 * step = 0; the residual of the others takes every vertex
// potential, prescribed ones included.
void Program::ADDELM(std::int32_t ie) {
  const fc::RoutinePlace place("ADDELM", [this, ie](fc::Cause) { return fc::Where{element_place(ie), {}}; });
  auto& gjac = gsys.gjac;
  auto& resid = gsys.resid;
  for (int i = 1; i <= 3; ++i) {
    const std::int32_t ni = mesh.vertex(i, ie);
    if (mesh.fixed(ni)) {
      gjac(ni, ni) = 1.0_r;
      resid(ni) = 0.0_r;
      continue;
    }
    for (int j = 1; j <= 3; ++j) {
      const std::int32_t nj = mesh.vertex(j, ie);
      if (!mesh.fixed(nj)) gjac(ni, nj) = gjac(ni, nj) + elwork.tang(i, j);
      resid(ni) = (resid(ni) + elwork.srcmat(i, j) * mesh.source(ie)) - elwork.stiff(i, j) * mesh.pot(nj);
    }
  }
}

void Program::SOLOUT() {
  con.write_list(solution_table, [&](fc::Statement& st) {
    for (std::int32_t i = 1; i <= mesh.nnodes; ++i) st << i << mesh.x(i) << mesh.y(i) << mesh.pot(i);
  });
}

constexpr std::int32_t newton_limit = 12;
constexpr Real newton_tolerance = 1.0e-5_r;

bool Program::zero_step() const {
  for (std::int32_t i = 1; i <= mesh.nnodes; ++i) {
    if (gsys.step(i) != 0.0_r) return false;
  }
  return true;
}

namespace {

// What the end of the run says of an iteration that stopped at its limit.
constexpr std::string_view convgc_edit = "(1p e8.2)";
constexpr std::string_view not_converged_check =
    "check the material numbers and the source densities (a B max far beyond the material's curve, which ends "
    "at 1.6, saturates the iron), or use the potentials only as far as a relative change of convgc allows";

std::string not_converged(Real convgc) {
  return "the Newton iteration ended after " + std::to_string(newton_limit) + " steps without converging: convgc " +
         fc::edited(convgc_edit, convgc) + " against the tolerance " + fc::edited(convgc_edit, newton_tolerance) +
         "; " + std::string(not_converged_check);
}

// The first Newton step whose solve met pivots not to be trusted, and how many such steps there were.
struct StepPivots {
  fc::PivotFindings found;
  std::int32_t step = 0;
  std::int32_t steps = 0;

  void add(const fc::PivotFindings& f, std::int32_t newt) {
    if (!f.any()) return;
    if (steps == 0) {
      found = f;
      step = newt;
    }
    ++steps;
  }

  std::string doubt() const {
    std::string where = "in Newton step " + std::to_string(step);
    if (steps > 1) where += " (and " + std::to_string(steps - 1) + " later steps)";
    return where + ", " + fc::pivot_doubt(found, fc::node_pivot, fc::node_pivot_check);
  }
};

}  // namespace

void main_routine(fc::Console& con) {
  auto sm = fc::make_record<Program>(con);
  Mesh& mesh = sm->mesh;
  Gsys& gsys = sm->gsys;

  sm->MESHIN();
  con.write(newton_heading);
  Real convgc = 1.0_r;
  std::int32_t newt = 0;
  StepPivots pivots;
  // A fault of the iteration's own arithmetic (the damping and the update) is named by its step; the
  // element routines and the solver name their own.
  {
    const fc::RoutinePlace place("the Newton iteration", [&](fc::Cause) {
      return fc::Where{"step " + std::to_string(newt), {}};
    });
    while (newt < newton_limit && convgc > newton_tolerance) {
      newt = newt + 1;
      // The Newton system at the current potentials.
      gsys.bmax2 = 0.0_r;
      fc::clear_leading(gsys.gjac, mesh.nnodes, MXNODE);
      fc::VECZER(gsys.resid, MXNODE);
      for (std::int32_t ie = 1; ie <= mesh.nelems; ++ie) {
        sm->TRIMAT(ie);
        sm->ADDELM(ie);
      }
      pivots.add(
          fc::CHLSOL(fc::errmsg_on(con), gsys.gjac, gsys.step, gsys.resid, mesh.nnodes, MXNODE, fc::node_pivot_cause),
          newt);
      // The step relative to the potentials sets the damping: a step as large as the largest potential is
      // halved, a small one applied almost whole.
      Real potnorm = 1.0e-35_r;
      Real stepnorm = 1.0e-35_r;
      for (std::int32_t i = 1; i <= mesh.nnodes; ++i) {
        potnorm = fc::max(fc::abs(mesh.pot(i)), potnorm, fc::abs(gsys.step(i)));
        stepnorm = fc::max(fc::abs(gsys.step(i)), stepnorm);
      }
      convgc = stepnorm / potnorm;
      const Real dampg = 1.0_r - 0.5_r * fc::min(convgc * convgc, 1.0_r);
      for (std::int32_t i = 1; i <= mesh.nnodes; ++i) mesh.pot(i) = mesh.pot(i) + gsys.step(i) * dampg;
      con.write(newton_row, newt, fc::sqrt(gsys.bmax2), dampg, stepnorm, potnorm, convgc);
    }
  }
  sm->SOLOUT();
  // The table stands as the iteration left it; the end of the run says whether to trust it.  A step of
  // zero at every node leaves nothing to converge, though its convgc (the norms' start values over each
  // other) is 1.
  if (pivots.steps > 0) con.distrust(pivots.doubt());
  if (convgc > newton_tolerance && !sm->zero_step()) con.distrust(not_converged(convgc));
}

}  // namespace satmag
