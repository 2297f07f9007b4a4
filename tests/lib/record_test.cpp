// The records of a program: made from their arguments, in storage of their own, and ended with the
// program; a large one starts on a large-page boundary, so that a large matrix inside it can start on one.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "matrix.h"
#include "record.h"

namespace {

int alive = 0;

template <int N>
struct Records {
  explicit Records(fc::Real first, bool fail = false) {
    if (fail) throw std::runtime_error("refused");
    matrix(1, 1) = first;
    ++alive;
  }
  ~Records() { --alive; }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
  fc::Mat<fc::Real, N, N> matrix;
};

template <int N>
void made_and_ended(std::uintptr_t boundary) {
  {
    const auto r = fc::make_record<Records<N>>(fc::real(3));
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(r->matrix(1, 1).to_float(), 3.0f);
    // Every other element is zero, as a record's storage is before the program writes it.
    EXPECT_EQ(r->matrix(N, N).to_float(), 0.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.get()) % boundary, 0u);
  }
  EXPECT_EQ(alive, 0);
  // A record whose making fails leaves nothing behind (the sanitizer build looks for a leak).
  EXPECT_THROW(fc::make_record<Records<N>>(fc::real(3), true), std::runtime_error);
  EXPECT_EQ(alive, 0);
}

TEST(Record, MadeFromItsArgumentsAndEndedWithTheProgram) {
  made_and_ended<50>(alignof(std::max_align_t));   // the global matrix of a default build, 10 KB
  made_and_ended<999>(std::uintptr_t{2} << 20);     // that of the large build, 4 MB
}

}  // namespace
