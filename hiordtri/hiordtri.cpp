#include "hiordtri.h"

#include <cstdint>

#include "chol.h"
#include "errmsg.h"
#include "fault.h"
#include "hiorder_common.h"
#include "matrix.h"
#include "record.h"

namespace hiordtri {

using namespace fc::literals;
using hiorder::MXNODE;

void main_routine(fc::Console& con) {
  auto p = fc::make_record<Program>(con, fc::facts_of(fc::Program::hiordtri).lists.node_start);
  // The universal triangle matrices, before any problem input.
  p->RDUNIV();
  p->MESHIN();
  fc::clear_leading(p->gsys.smat, p->mesh.nnodes, MXNODE);
  fc::VECZER(p->gsys.rhs, MXNODE);
  // Element by element in input order; TRIELM reports any count that is no triangle, eight included, and
  // such an element is skipped.
  for (std::int32_t ie = 1; ie <= p->mesh.nelems; ++ie) {
    if (p->TRIELM(ie)) p->ADDELM(ie);
  }
  const fc::PivotFindings found = fc::CHLSOL(fc::errmsg_on(con), p->gsys.smat, p->mesh.pot, p->gsys.rhs, p->mesh.nnodes,
                                             MXNODE, fc::node_pivot_cause);
  p->SOLOUT();
  // The table stands as solved; the end of the run says whether to trust it.
  if (found.any()) con.distrust(fc::pivot_doubt(found, fc::node_pivot, fc::node_pivot_check));
}

}  // namespace hiordtri
