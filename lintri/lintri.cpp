#include "lintri.h"

#include <array>
#include <string>
#include <string_view>

#include "chol.h"
#include "errmsg.h"
#include "fatal.h"
#include "fault.h"
#include "mesh_lists.h"
#include "record.h"

namespace lintri {

using fc::Real;
using namespace fc::literals;

namespace {

// How lintri's lists start and end, and the numbers of MESHIN's reports.
constexpr const fc::ProgramFacts& facts = fc::facts_of(fc::Program::lintri);

}  // namespace

// None of the three lists has a count: each ends on a line that repeats the key of the line before it,
// the first line being compared with start values that no real line is expected to hold.  The end of
// input inside any list is reported, and the run goes on with what was read.
void Program::MESHIN() {
  const fc::MeshInput in{con, facts.reports};
  if (!fc::read_nodes(in, {node_heading, node_echo, facts.lists.node_start}, {mesh.nnodes, mesh.x, mesh.y})) return;
  if (!fc::read_elements(in, {element_heading, element_echo, facts.lists.element_line},
                         {mesh.nelems, mesh.vertex, mesh.source}, mesh.nnodes)) {
    return;
  }
  fc::read_potentials(in, {fixed_heading, fixed_echo}, {mesh.nnodes, mesh.fixed, mesh.pot, mesh.nnodes});
}

std::string Program::element_place(std::int32_t ie) const {
  return fc::element_place(ie, std::array{mesh.vertex(1, ie), mesh.vertex(2, ie), mesh.vertex(3, ie)});
}

// The cotangents divide by the area: a degenerate element ends the run here.
void Program::TRIMAT(std::int32_t ie) {
  const fc::RoutinePlace place("TRIMAT", [this, ie](fc::Cause cause) {
    return fc::Where{element_place(ie), cause == fc::Cause::division_by_zero ? "the element has zero area" : ""};
  });
  const auto& x = mesh.x;
  const auto& y = mesh.y;
  auto& stiff = elwork.stiff;
  auto& srcmat = elwork.srcmat;
  std::int32_t i = mesh.vertex(1, ie);
  std::int32_t j = mesh.vertex(2, ie);
  std::int32_t k = mesh.vertex(3, ie);

  // The absolute value makes the area independent of the orientation of the vertex order.
  Real area = fc::area_of_stored_products({x(i), y(i)}, {x(j), y(j)}, {x(k), y(k)});

  for (std::int32_t a = 1; a <= 3; ++a) {
    for (std::int32_t b = 1; b <= 3; ++b) srcmat(a, b) = area / 12.0_r;
    srcmat(a, a) = srcmat(a, a) * 2.0_r;
  }

  // One pass per vertex: the cotangent of the angle at vertex i couples the two vertices opposite it.
  fc::MATZER(stiff, 3, 3);
  std::int32_t l1 = 1;
  std::int32_t l2 = 2;
  std::int32_t l3 = 3;
  for (std::int32_t pass = 1; pass <= 3; ++pass) {
    Real c = ((x(k) - x(i)) * (x(j) - x(i)) + (y(k) - y(i)) * (y(j) - y(i))) / (area * 2.0_r);
    Real h = c / 2.0_r;
    stiff(l2, l2) = stiff(l2, l2) + h;
    stiff(l2, l3) = stiff(l2, l3) - h;
    stiff(l3, l2) = stiff(l3, l2) - h;
    stiff(l3, l3) = stiff(l3, l3) + h;
    std::int32_t lt = l1;
    l1 = l2;
    l2 = l3;
    l3 = lt;
    std::int32_t it = i;
    i = j;
    j = k;
    k = it;
  }
}

// A prescribed node gets a unit row and column and its value as right-hand side; a free node's coupling
// to a prescribed node moves to the free node's right-hand side, which keeps smat symmetric.
void Program::ADDELM(std::int32_t ie) {
  const fc::RoutinePlace place("ADDELM", [this, ie](fc::Cause) { return fc::Where{element_place(ie), {}}; });
  auto& smat = gsys.smat;
  auto& rhs = gsys.rhs;
  const auto& stiff = elwork.stiff;
  const auto& srcmat = elwork.srcmat;
  for (std::int32_t a = 1; a <= 3; ++a) {
    std::int32_t I = mesh.vertex(a, ie);
    if (mesh.fixed(I)) {
      smat(I, I) = 1.0_r;
      rhs(I) = mesh.pot(I);
      continue;
    }
    for (std::int32_t b = 1; b <= 3; ++b) {
      std::int32_t J = mesh.vertex(b, ie);
      if (mesh.fixed(J)) {
        rhs(I) = (rhs(I) + srcmat(a, b) * mesh.source(ie)) - stiff(a, b) * mesh.pot(J);
      } else {
        smat(I, J) = smat(I, J) + stiff(a, b);
        rhs(I) = rhs(I) + srcmat(a, b) * mesh.source(ie);
      }
    }
  }
}

// One statement for the whole table: the headings once, then one record per node by reversion.
void Program::SOLOUT() {
  con.write_list(solution_table, [&](fc::Statement& table) {
    for (std::int32_t i = 1; i <= mesh.nnodes; ++i) table << i << mesh.x(i) << mesh.y(i) << mesh.pot(i);
  });
}

void main_routine(fc::Console& con) {
  auto p = fc::make_record<Program>(con);
  // Read and echo the problem.
  p->MESHIN();
  // Clear the global matrix where this problem reaches it, and the whole right-hand side.
  fc::clear_leading(p->gsys.smat, p->mesh.nnodes, MXNODE);
  fc::VECZER(p->gsys.rhs, MXNODE);
  // Assemble element by element, in input order.
  for (std::int32_t ie = 1; ie <= p->mesh.nelems; ++ie) {
    p->TRIMAT(ie);
    p->ADDELM(ie);
  }
  // Solve in place: the potentials go straight into pot.
  const fc::PivotFindings found = fc::CHLSOL(fc::errmsg_on(con), p->gsys.smat, p->mesh.pot, p->gsys.rhs, p->mesh.nnodes,
                                             MXNODE, fc::node_pivot_cause);
  p->SOLOUT();
  // The table stands as solved; the end of the run says whether to trust it.
  if (found.any()) con.distrust(fc::pivot_doubt(found, fc::node_pivot, fc::node_pivot_check));
}

}  // namespace lintri
