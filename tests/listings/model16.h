// The integer types of a 16-bit DOS C compiler, for running the magazine's C listings on the host:
// int and unsigned are 16 bits, long 32, char 8. listings.py rewrites a listing's types and
// integer constants into these (int -> S16, 40000 -> S32, 0xFFFF -> U16, 7L -> S32, ...), so that
// an expression is worked out in the widths the listing's readers compile it in.
//
// What the model does with the faults of 16-bit code: a signed result that leaves its type's range
// (200 * 256 in an int), a shift by the type's width or more (7 << 16 in an int), and a division
// by zero throw Fault, naming the operation; a conversion to a narrower type (an assignment, a
// cast) keeps the low bits, and a shift into the sign bit wraps, as those compilers did. The usual
// arithmetic conversions are C's: char promotes to int, int meets unsigned as unsigned, unsigned
// meets long as long.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace m16 {

struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <int Bits, bool Signed>
struct Int {
  static constexpr int bits = Bits;
  static constexpr bool is_signed = Signed;
  static constexpr std::int64_t lo = Signed ? -(std::int64_t{1} << (Bits - 1)) : 0;
  static constexpr std::int64_t hi = Signed ? (std::int64_t{1} << (Bits - 1)) - 1 : (std::int64_t{1} << Bits) - 1;

  // The low Bits bits of x, read as this type.
  static constexpr std::int64_t wrap(std::int64_t x) {
    const std::uint64_t u = static_cast<std::uint64_t>(x) & ((std::uint64_t{1} << Bits) - 1);
    if (Signed && u > static_cast<std::uint64_t>(hi)) return static_cast<std::int64_t>(u) - (std::int64_t{1} << Bits);
    return static_cast<std::int64_t>(u);
  }

  std::int64_t v = 0;

  constexpr Int() = default;
  template <int B, bool S>
  constexpr Int(Int<B, S> o) : v(wrap(o.v)) {}  // NOLINT: C converts silently
  template <class H, std::enable_if_t<std::is_integral_v<H>, int> = 0>
  constexpr Int(H h) : v(wrap(static_cast<std::int64_t>(h))) {}  // NOLINT
  // A cast from floating point: truncation towards zero; a value out of range is a fault.
  explicit Int(double d) {
    if (!(d > static_cast<double>(lo) - 1.0 && d < static_cast<double>(hi) + 1.0))
      throw Fault("(" + std::to_string(Bits) + "-bit) " + std::to_string(d) + " does not fit");
    v = static_cast<std::int64_t>(d);
  }

  constexpr operator long long() const { return v; }  // NOLINT: subscripts, conditions

  Int& operator++() { return *this = step(1, "++"); }
  Int& operator--() { return *this = step(-1, "--"); }
  Int operator++(int) {
    Int old = *this;
    ++*this;
    return old;
  }
  Int operator--(int) {
    Int old = *this;
    --*this;
    return old;
  }

 private:
  Int step(int by, const char* op) const {
    const std::int64_t r = v + by;
    if (Signed && (r < lo || r > hi))
      throw Fault(std::to_string(v) + op + " overflows a " + std::to_string(Bits) + "-bit int");
    Int out;
    out.v = wrap(r);
    return out;
  }
};

using S8 = Int<8, true>;
using U8 = Int<8, false>;
using S16 = Int<16, true>;
using U16 = Int<16, false>;
using S32 = Int<32, true>;
using U32 = Int<32, false>;

template <class T>
struct is_int : std::false_type {};
template <int B, bool S>
struct is_int<Int<B, S>> : std::true_type {};
template <class T>
inline constexpr bool is_int_v = is_int<std::remove_cv_t<std::remove_reference_t<T>>>::value;

// Integer promotion: anything narrower than int becomes int.
template <class T>
struct promote {
  using type = T;
};
template <bool S>
struct promote<Int<8, S>> {
  using type = S16;
};
template <class T>
using promote_t = typename promote<T>::type;

// The usual arithmetic conversions, on promoted types.
template <class A, class B>
struct common {
  static constexpr int bits = A::bits > B::bits ? A::bits : B::bits;
  static constexpr bool uns_wins = (!A::is_signed && A::bits >= B::bits) || (!B::is_signed && B::bits >= A::bits);
  using type = Int<bits, !uns_wins && (A::is_signed || B::is_signed)>;
};
template <class A, class B>
using common_t = typename common<promote_t<A>, promote_t<B>>::type;

template <class T>
T checked(std::int64_t r, std::int64_t a, const char* op, std::int64_t b) {
  if (T::is_signed && (r < T::lo || r > T::hi))
    throw Fault(std::to_string(a) + " " + op + " " + std::to_string(b) + " = " + std::to_string(r) + " overflows a " +
                std::to_string(T::bits) + "-bit " + (T::bits == 16 ? "int" : "long"));
  T out;
  out.v = T::wrap(r);
  return out;
}

#define M16_ARITH(OP, NAME) \
  template <class A, class B, std::enable_if_t<is_int_v<A> && is_int_v<B>, int> = 0> \
  common_t<A, B> operator OP(A a, B b) { \
    using C = common_t<A, B>; \
    const std::int64_t x = C(a).v, y = C(b).v; \
    return checked<C>(NAME, x, #OP, y); \
  }
M16_ARITH(+, x + y)
M16_ARITH(-, x - y)
M16_ARITH(*, x* y)
M16_ARITH(&, x& y)
M16_ARITH(|, x | y)
M16_ARITH(^, x ^ y)
#undef M16_ARITH

template <class A, class B, std::enable_if_t<is_int_v<A> && is_int_v<B>, int> = 0>
common_t<A, B> operator/(A a, B b) {
  using C = common_t<A, B>;
  const std::int64_t x = C(a).v, y = C(b).v;
  if (y == 0) throw Fault("division by zero");
  return checked<C>(x / y, x, "/", y);
}
template <class A, class B, std::enable_if_t<is_int_v<A> && is_int_v<B>, int> = 0>
common_t<A, B> operator%(A a, B b) {
  using C = common_t<A, B>;
  const std::int64_t x = C(a).v, y = C(b).v;
  if (y == 0) throw Fault("division by zero");
  return checked<C>(x % y, x, "%", y);
}

template <class T>
void check_shift(std::int64_t count) {
  if (count < 0 || count >= T::bits)
    throw Fault("a shift by " + std::to_string(count) + " of a " + std::to_string(T::bits) + "-bit value");
}
template <class A, class B, std::enable_if_t<is_int_v<A> && is_int_v<B>, int> = 0>
promote_t<A> operator<<(A a, B b) {
  using P = promote_t<A>;
  const std::int64_t n = promote_t<B>(b).v;
  check_shift<P>(n);
  P out;
  out.v = P::wrap(static_cast<std::int64_t>(static_cast<std::uint64_t>(P(a).v) << n));
  return out;
}
template <class A, class B, std::enable_if_t<is_int_v<A> && is_int_v<B>, int> = 0>
promote_t<A> operator>>(A a, B b) {
  using P = promote_t<A>;
  const std::int64_t n = promote_t<B>(b).v;
  check_shift<P>(n);
  P out;
  out.v = P::wrap(P(a).v >> n);  // arithmetic for signed values, as SAR
  return out;
}

#define M16_CMP(OP) \
  template <class A, class B, std::enable_if_t<is_int_v<A> && is_int_v<B>, int> = 0> \
  S16 operator OP(A a, B b) { \
    using C = common_t<A, B>; \
    return S16(C(a).v OP C(b).v ? 1 : 0); \
  }
M16_CMP(==)
M16_CMP(!=)
M16_CMP(<)
M16_CMP(<=)
M16_CMP(>)
M16_CMP(>=)
#undef M16_CMP

template <class A, std::enable_if_t<is_int_v<A>, int> = 0>
promote_t<A> operator-(A a) {
  using P = promote_t<A>;
  return checked<P>(-P(a).v, 0, "-", P(a).v);
}
template <class A, std::enable_if_t<is_int_v<A>, int> = 0>
promote_t<A> operator~(A a) {
  using P = promote_t<A>;
  P out;
  out.v = P::wrap(~P(a).v);
  return out;
}
template <class A, std::enable_if_t<is_int_v<A>, int> = 0>
promote_t<A> operator+(A a) {
  return promote_t<A>(a);
}

// Mixed with floating point, the integer becomes a double, as in C.
#define M16_FLOAT(OP) \
  template <class A, std::enable_if_t<is_int_v<A>, int> = 0> \
  double operator OP(A a, double d) { \
    return static_cast<double>(a.v) OP d; \
  } \
  template <class A, std::enable_if_t<is_int_v<A>, int> = 0> \
  double operator OP(double d, A a) { \
    return d OP static_cast<double>(a.v); \
  }
M16_FLOAT(+)
M16_FLOAT(-)
M16_FLOAT(*)
M16_FLOAT(/)
#undef M16_FLOAT

// Compound assignment: the operation in the common type, then converted back, as C does.
#define M16_ASSIGN(OP) \
  template <int Bits, bool S, class B, std::enable_if_t<is_int_v<B>, int> = 0> \
  Int<Bits, S>& operator OP##=(Int<Bits, S>& a, B b) { \
    return a = Int<Bits, S>(a OP b); \
  }
M16_ASSIGN(+)
M16_ASSIGN(-)
M16_ASSIGN(*)
M16_ASSIGN(/)
M16_ASSIGN(%)
M16_ASSIGN(&)
M16_ASSIGN(|)
M16_ASSIGN(^)
M16_ASSIGN(<<)
M16_ASSIGN(>>)
#undef M16_ASSIGN

}  // namespace m16
