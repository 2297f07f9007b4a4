// The single that a Real holds, as a float to compare and as its bit pattern to compare exactly.
#pragma once

#include <bit>
#include <cstdint>

#include "arith.h"

namespace fc_test {

inline float f(fc::Real r) { return r.to_float(); }
inline std::uint32_t bits(fc::Real r) { return std::bit_cast<std::uint32_t>(r.to_float()); }

}  // namespace fc_test
