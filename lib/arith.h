// The suite's real arithmetic.
//
// A real is stored in IEEE single precision.  Within one expression every intermediate result carries a
// 32-bit significand: each +, -, *, / yields its exact result rounded once to 32 significant bits, and the
// value is rounded to single precision only when it is stored.  Both roundings are to nearest with halves
// away from zero.  A statement of an algorithm is one expression assigned to a stored real:
//
//     Real c = ((x(k) - x(i)) * (x(j) - x(i)) + (y(k) - y(i)) * (y(j) - y(i))) / (area * 2.0_r);
//
// `Real` is the stored type and `Wide` the intermediate type; their conversions do the rounding.
// Arithmetic faults (division by zero, a stored value beyond the single range, a bad square root,
// logarithm or exponential) throw fc::Fatal of kind arithmetic.  Zero carries no sign.
#pragma once

#include <compare>
#include <cstdint>

namespace fc {

class Wide;

class Real {
 public:
  constexpr Real() = default;  // 0.0
  Real(const Wide& w);         // stores: rounds to single, halves away from zero  // NOLINT: implicit by design
  static Real from_float(float f);  // exact; f must be finite; -0.0 becomes 0.0
  float to_float() const { return v_; }

 private:
  float v_ = 0.0f;
};

// Literal constants are single-precision constants: 2.0_r, 1.0e35_r, 0.5773503_r.
// Code outside namespace fc takes them with `using namespace fc::literals;`.
inline namespace literals {
Real operator""_r(const char* text);
}

class Wide {
 public:
  Wide(Real r);  // exact  // NOLINT: implicit by design

  // value = (negative ? -1 : 1) * significand * 2^exponent; significand has its top bit set, or is 0 for zero.
  static Wide from_parts(bool negative, std::int32_t exponent, std::uint32_t significand);
  bool negative() const { return neg_; }
  std::int32_t exponent() const { return exp_; }
  std::uint32_t significand() const { return sig_; }
  bool is_zero() const { return sig_ == 0; }
  long double to_long_double() const;  // for tests and diagnostics

  friend Wide operator+(const Wide& a, const Wide& b);
  friend Wide operator-(const Wide& a, const Wide& b);
  friend Wide operator*(const Wide& a, const Wide& b);
  friend Wide operator/(const Wide& a, const Wide& b);
  friend Wide operator-(const Wide& a);
  friend bool operator==(const Wide& a, const Wide& b);
  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b);

 private:
  Wide(bool neg, std::int32_t exp, std::uint32_t sig) : neg_(neg), exp_(exp), sig_(sig) {}
  bool neg_ = false;
  std::int32_t exp_ = 0;
  std::uint32_t sig_ = 0;
};

// Declared at namespace scope too, so that operands of type Real (which convert to Wide) find them.
Wide operator+(const Wide& a, const Wide& b);
Wide operator-(const Wide& a, const Wide& b);
Wide operator*(const Wide& a, const Wide& b);
Wide operator/(const Wide& a, const Wide& b);
Wide operator-(const Wide& a);
bool operator==(const Wide& a, const Wide& b);
std::strong_ordering operator<=>(const Wide& a, const Wide& b);

// Intrinsic functions.  Each real argument is rounded to single when handed over; each returns a single:
// its exact result rounded to 32 significant bits and then to single, halves away from zero.
Real sqrt(Real a);  // fault for a < 0
Real exp(Real a);   // fault for a > 88.37; 0.0 for a < -87.68
Real ln(Real a);    // fault for a <= 0
Real abs(Real a);
Real min(Real a, Real b);
Real max(Real a, Real b);
Real max(Real a, Real b, Real c);
Real real(std::int32_t i);  // integer to real

}  // namespace fc
