#include "lintri.h"

#include <array>
#include <string>
#include <string_view>

#include "chol.h"
#include "errmsg.h"
#include "fatal.h"
#include "fault.h"
#include "record.h"

namespace lintri {

using fc::Real;
using namespace fc::literals;

namespace {

// Error numbers of MESHIN.
constexpr fc::Reports reports = fc::facts_of(fc::Program::lintri).reports;
constexpr std::int32_t input_ended = reports.input_ended;
constexpr std::int32_t too_many_nodes = reports.too_many_nodes;
constexpr std::int32_t too_many_elements = reports.too_many_elements;
constexpr std::int32_t node_out_of_range = reports.node_out_of_range;

bool is_node(const Mesh& mesh, std::int32_t n) { return n >= 1 && n <= mesh.nnodes; }

std::string known_nodes(const Mesh& mesh) {
  if (mesh.nnodes == 0) return "the node list is empty";
  if (mesh.nnodes == 1) return "the only node is node 1";
  return "the nodes are numbered 1 to " + std::to_string(mesh.nnodes);
}

}  // namespace

// None of the three lists has a count: each ends on a line that repeats the key of the line before it,
// the first line being compared with start values that no real line is expected to hold.
void Program::MESHIN() {
  con.write(node_heading);
  mesh.nnodes = 0;
  Real xp = 1.0e35_r;
  Real yp = 1.0e35_r;
  Real xn;
  Real yn;
  while (true) {
    if (!con.read(xn, yn)) {
      fc::ERRMSG(con, "MESHIN", input_ended);
      return;
    }
    if (xn == xp && yn == yp) break;
    if (mesh.nnodes == MXNODE) {
      fc::refuse_input(
          con, "MESHIN", too_many_nodes,
          fc::beyond_capacity("node", MXNODE,
                              "the node list ends with a line that repeats the coordinates of the node before it"));
    }
    mesh.nnodes = mesh.nnodes + 1;
    mesh.x(mesh.nnodes) = xn;
    mesh.y(mesh.nnodes) = yn;
    xp = xn;
    yp = yn;
    con.write(node_echo, mesh.nnodes, mesh.x(mesh.nnodes), mesh.y(mesh.nnodes));
  }

  con.write(element_heading);
  mesh.nelems = 0;
  std::int32_t ip = 0;
  std::int32_t jp = 0;
  std::int32_t kp = 0;
  std::int32_t i = 0;
  std::int32_t j = 0;
  std::int32_t k = 0;
  Real s;
  while (true) {
    if (!con.read(i, j, k, s)) {
      fc::ERRMSG(con, "MESHIN", input_ended);
      return;
    }
    // Only the vertex triple ends the list; the source of the terminator line plays no part.
    if (i == ip && j == jp && k == kp) break;
    if (mesh.nelems == MXELEM) {
      fc::refuse_input(con, "MESHIN", too_many_elements,
                       fc::beyond_capacity("element", MXELEM,
                                           "the element list ends with a line that repeats the vertex triple of the "
                                           "element before it"));
    }
    for (std::int32_t n : {i, j, k}) {
      if (!is_node(mesh, n)) {
        fc::refuse_input(con, "MESHIN", node_out_of_range,
                         "element " + std::to_string(mesh.nelems + 1) + " names node " + std::to_string(n) + ", but " +
                             known_nodes(mesh));
      }
    }
    mesh.nelems = mesh.nelems + 1;
    mesh.vertex(1, mesh.nelems) = i;
    mesh.vertex(2, mesh.nelems) = j;
    mesh.vertex(3, mesh.nelems) = k;
    ip = i;
    jp = j;
    kp = k;
    mesh.source(mesh.nelems) = s;
    con.write(element_echo, i, j, k, s);
  }

  con.write(fixed_heading);
  for (std::int32_t n = 1; n <= mesh.nnodes; ++n) mesh.fixed(n) = false;
  fc::VECZER(mesh.pot, mesh.nnodes);
  std::int32_t q = 0;
  std::int32_t m = 0;
  Real v;
  while (true) {
    if (!con.read(m, v)) {
      fc::ERRMSG(con, "MESHIN", input_ended);
      return;
    }
    if (m == q) return;
    if (!is_node(mesh, m)) {
      fc::refuse_input(con, "MESHIN", node_out_of_range,
                       "a potential is prescribed for node " + std::to_string(m) + ", but " + known_nodes(mesh));
    }
    mesh.fixed(m) = true;
    mesh.pot(m) = v;
    q = m;
    con.write(fixed_echo, m, v);
  }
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
  // Clear the whole global system, not only the part this problem uses.
  fc::MATZER(p->gsys.smat, MXNODE, MXNODE);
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
