#include "hiorder.h"

#include <array>

#include "chol.h"
#include "errmsg.h"
#include "fault.h"
#include "lanes.h"
#include "record.h"

namespace hiorder {

using fc::Real;
using namespace fc::literals;


// The eight nodes' coordinates, in the element's order.
void Program::ISOSHP(std::int32_t ie, Real xi, Real eta) {
  const fc::RoutinePlace place("ISOSHP", [this, ie](fc::Cause cause) {
    return fc::Where{element_place(ie), cause == fc::Cause::division_by_zero
                                            ? "the Jacobian determinant is 0 at a Gauss point: check that no two nodes "
                                              "coincide and that the nodes go round the element in order"
                                            : ""};
  });
  fc::Vec<Real, 8> x, y;
  for (std::int32_t m = 1; m <= 8; ++m) {
    const std::int32_t k = mesh.elnode(m, ie);
    x(m) = mesh.x(k);
    y(m) = mesh.y(k);
  }
  isopar = fc::ISOSHP(x, y, xi, eta);
}

// The lower triangles are integrated over the 5 x 5 Gauss points with the signed Jacobian determinant as
// the area factor, then mirrored.  Nodes numbered clockwise thus give both matrices negated.
void Program::ISO8EL(std::int32_t ie) {
  const std::int32_t n = mesh.nodcnt(ie);
  if (n != 8) {
    // Shape functions exist for eight nodes only: the element gets no matrices.
    fc::ERRMSG(con, "ISO8EL", n);
    return;
  }
  for (std::int32_t i = 1; i <= 8; ++i) {
    for (std::int32_t j = 1; j <= 8; ++j) {
      elwork.stiff(i, j) = 0.0_r;
      elwork.srcmat(i, j) = 0.0_r;
    }
  }
  // The entries of the lower triangles do not depend on one another, so they are computed side by side,
  // each taking its terms in order.  They are held row after row, entry (i, j) at SYMLOC(i, j), with the
  // factors of each entry gathered beside them.
  constexpr std::int32_t entries = 8 * 9 / 2;
  fc::Vec<Real, entries> src, stf;
  for (std::size_t g = 0; g < xgauss.size(); ++g) {
    for (std::size_t h = 0; h < xgauss.size(); ++h) {
      ISOSHP(ie, xgauss.at(g), xgauss.at(h));
      const auto& a = isopar.alpha;
      const auto& d = isopar.dalpha;
      fc::Vec<Real, entries> ai, aj, d1i, d2i, d1j, d2j;
      for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= i; ++j) {
          std::int32_t e = 0;
          fc::SYMLOC(e, i, j);
          ai(e) = a(i);
          aj(e) = a(j);
          d1i(e) = d(1, i);
          d2i(e) = d(2, i);
          d1j(e) = d(1, j);
          d2j(e) = d(2, j);
        }
      }
      fc::side_by_side(src.first(entries), [&](auto srcij, auto alphai, auto alphaj) {
        using R = decltype(srcij);
        return R(srcij + (((wgauss.at(g) * wgauss.at(h)) * alphai) * alphaj) * isopar.detj);
      }, src.first(entries), ai.first(entries), aj.first(entries));
      fc::side_by_side(stf.first(entries), [&](auto stfij, auto d1, auto d2, auto e1, auto e2) {
        using R = decltype(stfij);
        const std::array<R, 2> di = {d1, d2};  // dalpha(k, i), k = 1, 2
        const std::array<R, 2> dj = {e1, e2};  // dalpha(l, j), l = 1, 2
        R s = 0.0_r;
        for (std::int32_t k = 1; k <= 2; ++k) {
          for (std::int32_t l = 1; l <= 2; ++l) s = ((di.at(k - 1) * isopar.gram(k, l)) * dj.at(l - 1)) + s;
        }
        return R(stfij + ((wgauss.at(g) * wgauss.at(h)) * s) * isopar.detj);
      }, stf.first(entries), d1i.first(entries), d2i.first(entries), d1j.first(entries), d2j.first(entries));
    }
  }
  for (std::int32_t i = 1; i <= 8; ++i) {
    for (std::int32_t j = 1; j <= i; ++j) {
      std::int32_t e = 0;
      fc::SYMLOC(e, i, j);
      elwork.srcmat(i, j) = src(e);
      elwork.srcmat(j, i) = src(e);
      elwork.stiff(i, j) = stf(e);
      elwork.stiff(j, i) = stf(e);
    }
  }
}

void main_routine(fc::Console& con) {
  auto p = fc::make_record<Program>(con, fc::facts_of(fc::Program::hiorder).lists.node_start);
  // The universal triangle matrices, before any problem input.
  p->RDUNIV();
  p->MESHIN();
  fc::clear_leading(p->gsys.smat, p->mesh.nnodes, MXNODE);
  fc::VECZER(p->gsys.rhs, MXNODE);
  // Element by element in input order; a count without element matrices is reported by TRIELM and skipped.
  for (std::int32_t ie = 1; ie <= p->mesh.nelems; ++ie) {
    if (p->mesh.nodcnt(ie) == 8) {
      p->ISO8EL(ie);
      p->ADDELM(ie);
    } else if (p->TRIELM(ie)) {
      p->ADDELM(ie);
    }
  }
  const fc::PivotFindings found = fc::CHLSOL(fc::errmsg_on(con), p->gsys.smat, p->mesh.pot, p->gsys.rhs, p->mesh.nnodes,
                                             MXNODE, fc::node_pivot_cause);
  p->SOLOUT();
  // The table stands as solved; the end of the run says whether to trust it.
  if (found.any()) con.distrust(fc::pivot_doubt(found, fc::node_pivot, fc::node_pivot_check));
}

}  // namespace hiorder
