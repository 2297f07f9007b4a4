#include "chol.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "fault.h"
#include "lanes.h"
#include "wide.h"

namespace fc {

namespace {

// What a substitution's division by zero means: a division by a pivot that CHLSKY stepped over, the
// first that the substitution meets.
struct Pivots {
  RealArray l;
  std::int32_t n;
  std::int32_t ld;
  bool forward;
  PivotCause cause;
};

// The rows that the columns of L reach: column k is zero below row reach[k - 1], for k = 1 .. n, and the
// reach does not decrease with k.  The decomposition writes it where it is given room; CHLSOL gives it
// room on its stack for the orders of the suite's systems, larger ones find the profile from the values.
using Reach = std::span<std::int32_t>;
constexpr std::int32_t reach_capacity = 1024;

// The first of the columns first .. end - 1 that reaches row, or end where none does: the columns
// before it are zero from row down.
std::int32_t first_reaching(Reach reach, std::int32_t first, std::int32_t end, std::int32_t row) {
  const auto columns = reach.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(end - first));
  return first + static_cast<std::int32_t>(std::ranges::partition_point(columns, [row](std::int32_t r) { return r < row; }) -
                                           columns.begin());
}

std::string zero_pivot(const Pivots& p, Cause cause) {
  if (cause != Cause::division_by_zero) return {};
  for (std::int32_t k = 1; k <= p.n; ++k) {
    const std::int32_t j = p.forward ? k : p.n + 1 - k;
    if (p.l(j, j, p.ld) != 0.0_r) continue;
    std::string reason = "pivot " + std::to_string(j) + " was 0.0: the matrix is singular";
    if (p.cause != nullptr) reason += "; " + p.cause(j);
    return reason;
  }
  return {};
}

}  // namespace

// The profile of the factor.  A zero before the first non-zero of a row of a stays zero in L (its
// products are all with zeros), so the columns of L that reach a row from above, and the rows that a
// column reaches, are found from the values themselves: a column holds zeros from some row down, and the
// transpose zeros from some row up.  Products with those zeros subtract exact zeros, which change nothing,
// and are left out; the rest is the method's own statements, in its order.

namespace {

// Whether a block of elements is all zero.  The scans for the profile read most of the matrix, so they take
// 32 elements at a time where they can: their bit patterns in pairs, four pairs side by side, or'ed
// together, a zero's sign aside.
constexpr std::size_t scan_block = 32;

bool all_zero(std::span<const Real, scan_block> e) {
  using Pairs = wide::Four<std::uint64_t>;
  static_assert(sizeof(Real) == sizeof(std::uint32_t) && sizeof(Pairs) == 8 * sizeof(Real));
  Pairs bits{};
#pragma GCC unroll 4
  for (std::size_t p = 0; p < scan_block / 8; ++p) {
    Pairs part;
    std::memcpy(&part, e.data() + 8 * p, sizeof part);
    bits = bits | part;
  }
  constexpr std::uint64_t magnitudes = 0x7FFFFFFF7FFFFFFFu;
  return (((bits[0] | bits[1]) | (bits[2] | bits[3])) & magnitudes) == 0;
}

bool is_zero(Real r) { return (std::bit_cast<std::uint32_t>(r.to_float()) << 1) == 0; }

// The last row from top down to bottom of column k that is not zero, or top - 1 where all are.
std::int32_t last_nonzero(RealArray l, std::int32_t k, std::int32_t top, std::int32_t bottom, std::int32_t ld) {
  const std::span<const Real> column = l.column(top, k, ld, bottom - top + 1);
  std::size_t end = column.size();
  while (end >= scan_block && all_zero(column.subspan(end - scan_block).first<scan_block>())) end -= scan_block;
  while (end > 0 && is_zero(column[end - 1])) --end;
  return top - 1 + static_cast<std::int32_t>(end);
}

// The first row from 1 down to bottom of column k that is not zero, or bottom + 1 where all are.
std::int32_t first_nonzero(RealArray l, std::int32_t k, std::int32_t bottom, std::int32_t ld) {
  const std::span<const Real> column = l.column(1, k, ld, bottom);
  std::size_t begin = 0;
  while (column.size() - begin >= scan_block && all_zero(column.subspan(begin).first<scan_block>())) {
    begin += scan_block;
  }
  while (begin < column.size() && is_zero(column[begin])) ++begin;
  return 1 + static_cast<std::int32_t>(begin);
}

// For rows in ascending order: the first column before the row that is not zero from the row down.  A
// column that is zero from one row down is zero from every later row down, so the column only moves
// right, and each column is looked at once from the bottom.  The columns it passes must be final.
class FirstReaching {
 public:
  FirstReaching(RealArray l, std::int32_t n, std::int32_t ld) : l_(l), n_(n), ld_(ld) {}
  // The column, or row itself where every column before it is zero from the row down; those columns are
  // zero below row `zero_below`, where the caller knows it.
  std::int32_t below(std::int32_t row) { return below(row, n_); }
  std::int32_t below(std::int32_t row, std::int32_t zero_below) {
    while (column_ < row) {
      if (last_ == unknown) last_ = last_nonzero(l_, column_, row, zero_below, ld_);
      if (last_ >= row) break;
      ++column_;
      last_ = unknown;
    }
    return column_;
  }

 private:
  RealArray l_;
  std::int32_t n_;
  std::int32_t ld_;
  static constexpr std::int32_t unknown = -1;
  std::int32_t column_ = 1;
  std::int32_t last_ = unknown;  // the last non-zero row of column_, once looked for
};

// For rows in descending order: the last column after the row whose part above the diagonal is not zero
// from the row up; it only moves left.
class LastReaching {
 public:
  LastReaching(RealArray l, std::int32_t n, std::int32_t ld) : l_(l), column_(n), ld_(ld) {}
  // The column, or row itself where every column after it is zero from the row up.
  std::int32_t above(std::int32_t row) {
    while (column_ > row) {
      if (first_ == unknown) first_ = first_nonzero(l_, column_, row, ld_);
      if (first_ <= row) break;
      --column_;
      first_ = unknown;
    }
    return column_;
  }

 private:
  RealArray l_;
  static constexpr std::int32_t unknown = -1;
  std::int32_t column_;
  std::int32_t ld_;
  std::int32_t first_ = unknown;  // the first non-zero row of column_, once looked for
};

}  // namespace

// The elements of a column do not depend on one another, so they take their products side by side, each
// element in ascending k; the diagonal's products l(j, k) l(j, k) are those of the elements below it with
// i = j, so the column is taken from the diagonal down, and the elements below are written only where the
// pivot is positive.  Only the rows that a column of a or of L before it reaches are computed: below
// them the method's values are zeros, and so are the transpose's right of them.  A positive pivot that
// is no larger than epsilon times its diagonal element has lost every digit to the subtractions: it is
// taken as the method takes it, and only counted.
namespace {

PivotFindings decompose(ErrorReport report, RealArray a, RealArray l, std::int32_t n, std::int32_t ld, Reach reach) {
  const Real epsilon = Real::from_float(std::numeric_limits<float>::epsilon());
  PivotFindings findings;
  FirstReaching left(l, n, ld);
  std::int32_t bottom = 0;  // the last row that a column so far reaches
  bool stepped_over = false;
  const bool in_place = &a(1, 1, ld) == &l(1, 1, ld);
  for (std::int32_t j = 1; j <= n; ++j) {
    // Column j of a takes the reach further down only with a non-zero below the rows reached so far.
    bottom = std::max(bottom, j);
    bottom = last_nonzero(a, j, bottom + 1, n, ld);
    // The columns before j hold zeros below the rows reached so far, which they wrote themselves.
    const std::int32_t first = left.below(j, bottom);
    // l(k, j) for the columns k before first is the transpose of a zero, unless column k was stepped over.
    const std::span<Real> above = l.column(1, j, ld, first - 1);
    if (!stepped_over) {
      std::ranges::fill(above, 0.0_r);
    } else {
      for (std::int32_t k = 1; k < first; ++k) {
        if (l(k, k, ld) > 0.0_r) l(k, j, ld) = 0.0_r;
      }
    }
    const std::int32_t rows = bottom - j + 1;
    // Read before the column overwrites it, where a and l are the same array.
    const Real diagonal = a(j, j, ld);
    // Columns 1 .. j - 1 from row j down; the first element of each is l(j, k).
    const Columns columns = l.columns(j, 1, ld, rows, j - 1);
    // From row j + e down, the columns before the first that reaches that row subtract zeros.
    const auto reaching = [&](std::size_t e) {
      return reach.empty() ? first : first_reaching(reach, first, j, j + static_cast<std::int32_t>(e));
    };
    const bool positive = side_by_side_chain(
        l.column(j, j, ld, rows), a.column(j, j, ld, rows), first, j - 1, columns,
        [&](std::int32_t k) { return columns(k)[0]; },
        [](auto lij, auto lik, auto ljk) { return decltype(lij)(lij - lik * ljk); },
        [&](std::size_t e) { return e > 0 || l(j, j, ld) > 0.0_r; }, reaching);
    if (!positive) {
      // The column stays unreduced; later columns use its values as they are.
      report("CHLSKY", j);
      if (findings.not_positive == 0) findings.first_not_positive = j;
      ++findings.not_positive;
      stepped_over = true;
      bottom = std::max(bottom, last_nonzero(l, j, bottom + 1, n, ld));
      if (!reach.empty()) reach[static_cast<std::size_t>(j - 1)] = bottom;
      continue;
    }
    if (l(j, j, ld) <= epsilon * diagonal) {
      if (findings.lost_digits == 0) findings.first_lost_digits = j;
      ++findings.lost_digits;
    }
    l(j, j, ld) = sqrt(l(j, j, ld));
    const std::span<Real> below = l.column(j + 1, j, ld, bottom - j);
    side_by_side(below, [&](auto lij) { return decltype(lij)(lij / l(j, j, ld)); }, below);
    // Below the reach the method writes zeros, which a holds there already where l is a.
    if (!in_place) std::ranges::fill(l.column(bottom + 1, j, ld, n - bottom), 0.0_r);
    if (bottom > j) {
      // Row j right of the diagonal lies a column's distance apart in storage: both its ends are checked.
      Real* row = &l(j, j + 1, ld);
      l(j, bottom, ld);
      const std::ptrdiff_t stride = l.stride(ld);
      for (std::size_t e = 0; e < below.size(); ++e) row[static_cast<std::ptrdiff_t>(e) * stride] = below[e];
    }
    if (!reach.empty()) reach[static_cast<std::size_t>(j - 1)] = bottom;
  }
  return findings;
}

}  // namespace

PivotFindings CHLSKY(ErrorReport report, RealArray a, RealArray l, std::int32_t n, std::int32_t ld) {
  return decompose(report, a, l, n, ld, Reach());
}

// The rows go in blocks: the products of a block's rows with the y(j) before the block do not depend on
// one another, so they are taken side by side, each row in ascending j; then each row in turn takes its
// products within the block and its division, so that every statement of a row, and any fault it meets,
// comes after the rows above it.  A zero y(j) or l(i, j) subtracts exact zeros, which change nothing: the
// columns that are zero from the block down are left out, and so are the zero y(j).
namespace {

// first_column(first) gives a column before which every column is zero from row first down.
template <class FirstColumn>
void forward_substitution(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld,
                          FirstColumn first_column) {
  constexpr std::int32_t block = 8;
  y(1) = b(1) / l(1, 1, ld);
  for (std::int32_t first = 2; first <= n; first += block) {
    const std::int32_t rows = std::min(block, n - first + 1);
    const std::span<const Real> solved = y.column(1, 1, n, first - 1);
    side_by_side_chain(
        y.column(first, 1, n, rows), b.column(first, 1, n, rows), first_column(first), first - 1,
        l.columns(first, 1, ld, rows, first - 1),
        [&](std::int32_t j) { return solved[static_cast<std::size_t>(j - 1)]; },
        [](auto yi, auto lij, auto yj) { return decltype(yi)(yi - lij * yj); },
        [&](std::size_t e) {
          const auto i = first + static_cast<std::int32_t>(e);
          for (std::int32_t j = first; j <= i - 1; ++j) {
            if (y(j) != 0.0_r) y(i) = y(i) - l(i, j, ld) * y(j);
          }
          y(i) = y(i) / l(i, i, ld);
          return true;
        });
  }
}

// The first column that reaches row first, the columns before it being zero from there down.
auto reaching_from(Reach reach) {
  return [reach](std::int32_t first) { return first_reaching(reach, 1, first, first); };
}

}  // namespace

void FWDSUB(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld) {
  FirstReaching left(l, n, ld);
  forward_substitution(l, b, y, n, ld, [&](std::int32_t first) { return left.below(first); });
}

// Row i takes the columns after it up to the last one that reaches row i from above; beyond that its
// l(i, j) are zeros.
void BAKSUB(RealArray l, RealArray y, RealArray x, std::int32_t n, std::int32_t ld) {
  x(n) = y(n) / l(n, n, ld);
  LastReaching right(l, n, ld);
  for (std::int32_t i = n - 1; i >= 1; --i) {
    const std::int32_t last = right.above(i);
    Real xi = y(i);
    if (last > i) {
      // Row i right of the diagonal lies a column's distance apart in storage: both its ends are checked.
      const Real* row = &l(i, i + 1, ld);
      l(i, last, ld);
      const std::ptrdiff_t stride = l.stride(ld);
      // A zero l(i, j) subtracts an exact zero, which changes nothing.
      for (std::int32_t j = i + 1; j <= last; ++j) {
        const Real lij = row[static_cast<std::ptrdiff_t>(j - i - 1) * stride];
        if (lij != 0.0_r) xi = xi - lij * x(j);
      }
    }
    x(i) = xi / l(i, i, ld);
  }
}

namespace {

// BAKSUB after a decomposition that stepped over no pivot: row i right of the diagonal is then the
// transpose of column i below it, element for element, and that column is zero below its reach; the
// column lies together in storage.
void back_substitution_by_columns(RealArray l, RealArray y, RealArray x, std::int32_t n, std::int32_t ld,
                                  Reach reach) {
  x(n) = y(n) / l(n, n, ld);
  for (std::int32_t i = n - 1; i >= 1; --i) {
    const std::int32_t count = reach[static_cast<std::size_t>(i - 1)] - i;
    const std::span<const Real> column = l.column(i + 1, i, ld, count);
    const std::span<const Real> solved = x.column(i + 1, 1, n, count);
    Real xi = y(i);
    // A zero l(i, j) subtracts an exact zero, which changes nothing.
    for (std::size_t e = 0; e < column.size(); ++e) {
      if (!is_zero(column[e])) xi = xi - column[e] * solved[e];
    }
    x(i) = xi / l(i, i, ld);
  }
}

}  // namespace

PivotFindings CHLSOL(ErrorReport report, RealArray a, RealArray x, RealArray b, std::int32_t n, std::int32_t ld,
                     PivotCause cause) {
  // The substitutions start with element 1 and element n unconditionally; an empty system has nothing
  // to solve, so nothing is touched.
  if (n < 1) return {};
  std::array<std::int32_t, reach_capacity> reach_of;
  const Reach reach = n <= reach_capacity ? Reach(reach_of).first(static_cast<std::size_t>(n)) : Reach();
  PivotFindings findings;
  {
    const RoutinePlace place("CHLSKY");
    findings = decompose(report, a, a, n, ld, reach);
  }
  // A column stepped over keeps the values of a in its row above the diagonal: then the substitutions
  // find the profile from the values.
  const bool transposed = !reach.empty() && findings.not_positive == 0;
  const Pivots forward{a, n, ld, true, cause};
  {
    const RoutinePlace place("FWDSUB", [&](Cause c) { return Where{{}, zero_pivot(forward, c)}; });
    if (transposed) {
      forward_substitution(a, b, b, n, ld, reaching_from(reach));
    } else {
      FWDSUB(a, b, b, n, ld);
    }
  }
  const Pivots backward{a, n, ld, false, cause};
  {
    const RoutinePlace place("BAKSUB", [&](Cause c) { return Where{{}, zero_pivot(backward, c)}; });
    if (transposed) {
      back_substitution_by_columns(a, b, x, n, ld, reach);
    } else {
      BAKSUB(a, b, x, n, ld);
    }
  }
  return findings;
}

}  // namespace fc
