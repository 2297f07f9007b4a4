// Solution of a symmetric positive-definite system a x = b by the Cholesky method, in place.
// Only the lower triangle of a is read.  A non-positive pivot is reported (routine "CHLSKY", the column
// number) and stepped over; a zero pivot then makes a substitution divide by zero, an arithmetic fault.
#pragma once

#include <cstdint>

#include "matrix.h"

namespace fc {

class Console;

// CHLSKY(a, a), FWDSUB(a, b, b), BAKSUB(a, b, x): afterwards a holds L and its transpose, b holds y.
// An order below 1 solves nothing.
void CHLSOL(Console& con, RealArray a, RealArray x, RealArray b, std::int32_t n, std::int32_t ld);
void CHLSKY(Console& con, RealArray a, RealArray l, std::int32_t n, std::int32_t ld);
void FWDSUB(RealArray l, RealArray b, RealArray y, std::int32_t n, std::int32_t ld);
void BAKSUB(RealArray l, RealArray y, RealArray x, std::int32_t n, std::int32_t ld);

}  // namespace fc
