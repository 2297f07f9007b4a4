// The wider integers and the vectors under the arithmetic layer: an unsigned integer of 128 bits and
// four values side by side, each in two forms with one interface.  The compiler's own form (GCC's and
// clang's unsigned __int128 and vector types) is taken where the compiler has it; the plain form,
// written in standard C++, everywhere else.  Both give the same results bit for bit (tests/lib/wide_test).
//
// Defining FC_PORTABLE_ARITH (the CMake option of that name) takes the plain forms on every compiler, so
// that they are built and tested where the compiler's forms exist too.  This is the one place that asks
// what the compiler offers:
//   FC_WIDE_HAS_INT128    the compiler has unsigned __int128 (NativeUint128 below)
//   FC_WIDE_HAS_VECTORS   the compiler has GCC's vector types (NativeFour below)
//   FC_WIDE_INT128        Uint128 is NativeUint128
//   FC_WIDE_VECTORS       Four is NativeFour
//   FC_WIDE_AVX2          the lanes may choose at run time between the processor's 256-bit instructions
//                         and its plain ones (lib/lanes.h); only with the compiler's vectors on x86
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SIZEOF_INT128__)
#define FC_WIDE_HAS_INT128 1
#endif
#if defined(__GNUC__)  // GCC, and clang, which says it is GCC too
#define FC_WIDE_HAS_VECTORS 1
#endif
#if !defined(FC_PORTABLE_ARITH)
#if defined(FC_WIDE_HAS_INT128)
#define FC_WIDE_INT128 1
#endif
#if defined(FC_WIDE_HAS_VECTORS)
#define FC_WIDE_VECTORS 1
#if defined(__x86_64__) || defined(__i386__)
#define FC_WIDE_AVX2 1
#endif
#endif
#endif

namespace fc::wide {

// ---------------------------------------------------------------------------------------------------
// An unsigned integer of 128 bits: built from 64 bits, multiplied and shifted modulo 2^128, compared.

// In two halves of 64 bits.
class PortableUint128 {
 public:
  constexpr PortableUint128() = default;
  constexpr PortableUint128(std::uint64_t low) : low_(low) {}  // NOLINT: implicit, as an integer widens
  static constexpr PortableUint128 of_halves(std::uint64_t high, std::uint64_t low) {
    PortableUint128 r(low);
    r.high_ = high;
    return r;
  }
  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }

  // The low halves multiplied in four products of 32 bits each; the high halves count only in the low 64
  // bits of their products.
  friend constexpr PortableUint128 operator*(const PortableUint128& a, const PortableUint128& b) {
    const std::uint64_t a0 = a.low_ & 0xFFFFFFFFu, a1 = a.low_ >> 32;
    const std::uint64_t b0 = b.low_ & 0xFFFFFFFFu, b1 = b.low_ >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Below 3 * 2^32: no carry is lost.
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    const std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    return of_halves(high + a.high_ * b.low_ + a.low_ * b.high_, (middle << 32) | (p00 & 0xFFFFFFFFu));
  }
  constexpr PortableUint128& operator*=(const PortableUint128& b) { return *this = *this * b; }

  // n in 0 .. 127.
  friend constexpr PortableUint128 operator<<(const PortableUint128& a, int n) {
    if (n == 0) return a;
    if (n >= 64) return of_halves(a.low_ << (n - 64), 0);
    return of_halves((a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n);
  }
  friend constexpr PortableUint128 operator>>(const PortableUint128& a, int n) {
    if (n == 0) return a;
    if (n >= 64) return PortableUint128(a.high_ >> (n - 64));
    return of_halves(a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n)));
  }

  // The high half first: the halves in order of declaration compare as the number.
  friend constexpr bool operator==(const PortableUint128&, const PortableUint128&) = default;
  friend constexpr std::strong_ordering operator<=>(const PortableUint128&, const PortableUint128&) = default;

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

#if defined(FC_WIDE_HAS_INT128)
// The compiler's integer.
class NativeUint128 {
 public:
  constexpr NativeUint128() = default;
  constexpr NativeUint128(std::uint64_t low) : v_(low) {}  // NOLINT: implicit, as an integer widens
  static constexpr NativeUint128 of_halves(std::uint64_t high, std::uint64_t low) {
    return of((static_cast<Int>(high) << 64) | low);
  }
  constexpr std::uint64_t high() const { return static_cast<std::uint64_t>(v_ >> 64); }
  constexpr std::uint64_t low() const { return static_cast<std::uint64_t>(v_); }

  friend constexpr NativeUint128 operator*(const NativeUint128& a, const NativeUint128& b) {
    return of(a.v_ * b.v_);
  }
  constexpr NativeUint128& operator*=(const NativeUint128& b) { return *this = *this * b; }
  friend constexpr NativeUint128 operator<<(const NativeUint128& a, int n) { return of(a.v_ << n); }
  friend constexpr NativeUint128 operator>>(const NativeUint128& a, int n) { return of(a.v_ >> n); }
  friend constexpr bool operator==(const NativeUint128&, const NativeUint128&) = default;
  friend constexpr std::strong_ordering operator<=>(const NativeUint128&, const NativeUint128&) = default;

 private:
  using Int = unsigned __int128;
  static constexpr NativeUint128 of(Int v) {
    NativeUint128 r;
    r.v_ = v;
    return r;
  }
  Int v_ = 0;
};
#endif

#if defined(FC_WIDE_INT128)
using Uint128 = NativeUint128;
#else
using Uint128 = PortableUint128;
#endif

// ---------------------------------------------------------------------------------------------------
// Four values side by side, of 64 bits each (double, std::int64_t, std::uint64_t), with the operators of
// GCC's vectors: +, -, *, / and the bit operations lane by lane, with a vector or with one value given
// to every lane; shifts by one count; a comparison gives a std::int64_t per lane, all ones where it
// holds and zero where not; [] reads and writes a lane; Four<T>{a, b, c, d} builds one.

template <class T>
struct PortableFour {
  static_assert(sizeof(T) == sizeof(std::int64_t));
  T e[4];
  constexpr T operator[](std::size_t i) const { return e[i]; }
  constexpr T& operator[](std::size_t i) { return e[i]; }
};

namespace portable {

template <class T, class F>
constexpr auto each(const PortableFour<T>& a, const PortableFour<T>& b, const F& f) {
  PortableFour<decltype(f(a.e[0], b.e[0]))> r{};
  for (std::size_t i = 0; i < 4; ++i) r.e[i] = f(a.e[i], b.e[i]);
  return r;
}

template <class T>
constexpr PortableFour<T> every(T x) {
  return {x, x, x, x};
}

constexpr std::int64_t mark(bool holds) { return holds ? -1 : 0; }

}  // namespace portable

// One value, where it stands for a vector, is given to every lane.
template <class T>
using Lane = std::type_identity_t<T>;

template <class T>
constexpr PortableFour<T> operator+(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return T(x + y); });
}
template <class T>
constexpr PortableFour<T> operator-(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return T(x - y); });
}
template <class T>
constexpr PortableFour<T> operator*(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return T(x * y); });
}
template <class T>
constexpr PortableFour<T> operator/(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return T(x / y); });
}
template <class T>
constexpr PortableFour<T> operator&(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return T(x & y); });
}
template <class T>
constexpr PortableFour<T> operator|(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return T(x | y); });
}
template <class T>
constexpr PortableFour<T> operator^(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return T(x ^ y); });
}
template <class T>
constexpr PortableFour<T> operator~(const PortableFour<T>& a) {
  return a ^ portable::every(static_cast<T>(~T{0}));
}
template <class T>
constexpr PortableFour<T> operator<<(const PortableFour<T>& a, int n) {
  return portable::each(a, a, [n](T x, T) { return T(x << n); });
}
template <class T>
constexpr PortableFour<T> operator>>(const PortableFour<T>& a, int n) {
  return portable::each(a, a, [n](T x, T) { return T(x >> n); });
}

template <class T>
constexpr PortableFour<std::int64_t> operator==(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return portable::mark(x == y); });
}
template <class T>
constexpr PortableFour<std::int64_t> operator!=(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return portable::mark(x != y); });
}
template <class T>
constexpr PortableFour<std::int64_t> operator<(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return portable::mark(x < y); });
}
template <class T>
constexpr PortableFour<std::int64_t> operator<=(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return portable::mark(x <= y); });
}
template <class T>
constexpr PortableFour<std::int64_t> operator>=(const PortableFour<T>& a, const PortableFour<T>& b) {
  return portable::each(a, b, [](T x, T y) { return portable::mark(x >= y); });
}

// The same with one value given to every lane.
template <class T>
constexpr PortableFour<T> operator+(const PortableFour<T>& a, Lane<T> b) { return a + portable::every(b); }
template <class T>
constexpr PortableFour<T> operator-(const PortableFour<T>& a, Lane<T> b) { return a - portable::every(b); }
template <class T>
constexpr PortableFour<T> operator&(const PortableFour<T>& a, Lane<T> b) { return a & portable::every(b); }
template <class T>
constexpr PortableFour<T> operator^(const PortableFour<T>& a, Lane<T> b) { return a ^ portable::every(b); }
template <class T>
constexpr PortableFour<std::int64_t> operator==(const PortableFour<T>& a, Lane<T> b) { return a == portable::every(b); }
template <class T>
constexpr PortableFour<std::int64_t> operator!=(const PortableFour<T>& a, Lane<T> b) { return a != portable::every(b); }
template <class T>
constexpr PortableFour<std::int64_t> operator<(const PortableFour<T>& a, Lane<T> b) { return a < portable::every(b); }
template <class T>
constexpr PortableFour<std::int64_t> operator<=(const PortableFour<T>& a, Lane<T> b) { return a <= portable::every(b); }
template <class T>
constexpr PortableFour<std::int64_t> operator>=(const PortableFour<T>& a, Lane<T> b) { return a >= portable::every(b); }

#if defined(FC_WIDE_HAS_VECTORS)
// The compiler's vectors.  Aligned as pairs of values: a vector of 32 bytes aligned to 32 would be passed
// differently by code built for processors with and without the 256-bit instructions (lib/lanes.h
// builds the lanes for both).
template <class T>
struct NativeVector;
template <>
struct NativeVector<double> {
  using Type = double __attribute__((vector_size(4 * sizeof(double)), aligned(16)));
};
template <>
struct NativeVector<std::int64_t> {
  using Type = std::int64_t __attribute__((vector_size(4 * sizeof(std::int64_t)), aligned(16)));
};
template <>
struct NativeVector<std::uint64_t> {
  using Type = std::uint64_t __attribute__((vector_size(4 * sizeof(std::uint64_t)), aligned(16)));
};
template <class T>
using NativeFour = typename NativeVector<T>::Type;
#endif

#if defined(FC_WIDE_VECTORS)
template <class T>
using Four = NativeFour<T>;
#else
template <class T>
using Four = PortableFour<T>;
#endif

}  // namespace fc::wide
