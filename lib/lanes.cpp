/*
 * Picks the lane path by asking the processor once for AVX2; other architectures take the plain
 * path.
 */
#include "lanes.h"

namespace fc {

detail::LanePath detail::best_lane_path() {
#if defined(__x86_64__) || defined(__i386__)
  static const LanePath best = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? LanePath::wide_vectors : LanePath::plain;
  }();
  return best;
#else
  return LanePath::plain;
#endif
}

}  // namespace fc
