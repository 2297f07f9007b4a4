#include "stripq.h"

#include <string>
#include <string_view>

#include "chol.h"
#include "errmsg.h"
#include "fault.h"
#include "mesh_lists.h"
#include "lanes.h"
#include "record.h"

namespace stripq {

using fc::Real;
using namespace fc::literals;

namespace {

// Error numbers of INPROB and OUTPUT.
constexpr fc::Reports reports = fc::facts_of(fc::Program::stripq).reports;
constexpr std::int32_t too_few_segments = reports.too_few_segments;
constexpr std::int32_t line_not_written = 1;

// Pivot j is segment j: its diagonal stays zero when MKCOEF left the segment out.
std::string pivot_cause(std::int32_t j) {
  return "segment " + std::to_string(j) + " has no positive length, so MKCOEF left it out";
}

std::string segment_pivot(std::int32_t j) { return "segment " + std::to_string(j); }

// What makes the coefficient matrix not positive definite.
constexpr std::string_view pivot_check = "the height (it must be positive) and the segment groups' widths and counts";

}  // namespace

// The groups continue one another from x = 0: the strip's half width is the sum of the accepted lengths.
void Program::INPROB() {
  const fc::RoutinePlace place("INPROB", [this](fc::Cause) {
    return fc::Where{"the group of input line " + std::to_string(con.reader().line_number()), {}};
  });
  strip.nseg = 1;
  fc::VECZER(strip.xnode, MXNODE + 1);
  con.read_or_fail(strip.height);
  fc::read_segments(con, reports, MXNODE, strip.nseg, strip.xnode);
  // From here on nseg counts segments.
  strip.nseg = strip.nseg - 1;
  if (strip.nseg <= 1) fc::ERRMSG(con, "INPROB", too_few_segments);
}

// The charge of segment j acts as a line charge at its midpoint, together with its mirror at -m_j (the
// other half of the strip) and the two images of opposite sign 2 height below them (the ground plane).
// A unit line charge gives the potential -ln(r) / (2 pi) at distance r; the constant -6.283192 stands
// for -2 pi.  At its own midpoint a segment of length h acts from the equivalent distance h e^-1.5.
void Program::MKCOEF() {
  const auto& xnode = strip.xnode;
  auto& acoef = coefs.acoef;
  // The midpoints are the same values wherever a coefficient uses them, so each is formed once.
  fc::Vec<Real, MXNODE> mid;
  for (std::int32_t j = 1; j <= strip.nseg; ++j) mid(j) = (xnode(j) + xnode(j + 1)) / 2.0_r;
  for (std::int32_t i = 1; i <= strip.nseg; ++i) {
    Real hi = xnode(i + 1) - xnode(i);
    Real mi = mid(i);
    // A segment of no length is left out: its row and column stay as the clear left them.
    if (!(hi > 0.0_r)) {
      fc::ERRMSG(con, "MKCOEF", i);
      continue;
    }
    // The distances of midpoint i from the charges: at its own midpoint the segment acts from its
    // equivalent distance.
    fc::Vec<Real, MXNODE> dist;
    fc::side_by_side(dist.first(i - 1), [&](auto mj) {
      using R = decltype(mj);
      return R(fc::abs(R(mi - mj)));
    }, mid.first(i - 1));
    dist(i) = fc::exp(fc::ln(hi) - 1.5_r);
    // The coefficients of the row up to the diagonal do not depend on one another: they are computed
    // side by side.
    fc::Vec<Real, MXNODE> row;
    fc::side_by_side(row.first(i), [&](auto mj, auto d) {
      using R = decltype(mj);
      const R s = mj + mi;
      const R r1 = fc::sqrt(s * s + (strip.height * 2.0_r) * (strip.height * 2.0_r));
      const R r2 = fc::sqrt((mi - mj) * (mi - mj) + (strip.height * 2.0_r) * (strip.height * 2.0_r));
      return R(fc::ln((s * d) / (r2 * r1)) / -6.283192_r);
    }, mid.first(i), dist.first(i));
    // The upper triangle is a copy, so the matrix is symmetric bit for bit.
    for (std::int32_t j = 1; j <= i; ++j) {
      acoef(i, j) = row(j);
      acoef(j, i) = row(j);
    }
  }
}

std::string Program::coefficient_fault_cause(fc::Cause cause) const {
  if (cause == fc::Cause::division_by_zero && strip.height == 0.0_r) return "the height is 0";
  if (cause != fc::Cause::bad_logarithm) return "";
  auto mid = [&](std::int32_t j) { return Real((strip.xnode(j) + strip.xnode(j + 1)) / 2.0_r); };
  for (std::int32_t i = 1; i <= strip.nseg; ++i) {
    for (std::int32_t j = 1; j < i; ++j) {
      if (mid(j) == mid(i)) {
        return "segments " + std::to_string(j) + " and " + std::to_string(i) + " have the same midpoint";
      }
    }
  }
  return "";
}

// Each segment's density is written at both its ends, so that the lines trace the staircase; the last
// line, with one value fewer than the format has fields, holds the count and the total charge.
void Program::OUTPUT() {
  const fc::RoutinePlace place("OUTPUT");
  const auto& xnode = strip.xnode;
  Real t;
  for (std::int32_t i = 1; i <= strip.nseg; ++i) {
    Real h = xnode(i + 1) - xnode(i);
    Real g = strip.qseg(i) / h;
    t = strip.qseg(i) + t;
    bool written = con.write(density_line, i, xnode(i), g) && con.write(density_line, i + 1, xnode(i + 1), g);
    if (!written) {
      fc::ERRMSG(con, "OUTPUT", line_not_written);
      return;
    }
  }
  if (!con.write(density_line, strip.nseg, t)) fc::ERRMSG(con, "OUTPUT", line_not_written);
}

void main_routine(fc::Console& con) {
  auto p = fc::make_record<Program>(con);
  // Clear the coefficient matrix, whole, and the charges.
  fc::MATZER(p->coefs.acoef, MXNODE, MXNODE);
  fc::VECZER(p->strip.qseg, MXNODE);
  // Read the strip and generate the segment ends.
  p->INPROB();
  // The potential coefficients; unit potential at every midpoint.
  {
    const fc::RoutinePlace place("MKCOEF", [&](fc::Cause cause) {
      return fc::Where{{}, p->coefficient_fault_cause(cause)};
    });
    p->MKCOEF();
  }
  for (std::int32_t i = 1; i <= p->strip.nseg; ++i) p->coefs.vrhs(i) = 1.0_r;
  // Solve for the segment charges.
  const fc::PivotFindings found =
      fc::CHLSOL(fc::errmsg_on(con), p->coefs.acoef, p->strip.qseg, p->coefs.vrhs, p->strip.nseg, MXNODE, pivot_cause);
  // The staircase of densities and the total charge.
  p->OUTPUT();
  // The table stands as solved; the end of the run says whether to trust it.
  if (found.any()) con.distrust(fc::pivot_doubt(found, segment_pivot, pivot_check));
}

}  // namespace stripq
