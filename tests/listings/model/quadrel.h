// The magazine's C runtime for the listings run on the host: its port calls, far pointers and
// interrupt kit go to a Bus that a test connects to the virtual PC's chips. Included by the
// listings (rewritten by listings.py into the 16-bit types of model16.h).
#pragma once

#include <cmath>

#include "model16.h"

namespace m16 {

// What the listings reach: ports and the bytes of memory at a segment and offset.
struct Bus {
  virtual ~Bus() = default;
  virtual void out(unsigned port, unsigned value) = 0;
  virtual unsigned in(unsigned port) = 0;
  virtual unsigned read(unsigned segment, unsigned offset) = 0;
  virtual void write(unsigned segment, unsigned offset, unsigned value) = 0;
};
inline Bus* bus = nullptr;

// One byte of memory through a far pointer: reading it and writing it are bus accesses, in the
// order C gives them (x |= m reads, then writes).
struct FarByte {
  U16 seg, off;
  operator U8() const { return U8(bus->read(static_cast<unsigned>(seg.v), static_cast<unsigned>(off.v))); }  // NOLINT
  template <class T, std::enable_if_t<is_int_v<T>, int> = 0>
  const FarByte& operator=(T value) const {
    bus->write(static_cast<unsigned>(seg.v), static_cast<unsigned>(off.v), static_cast<unsigned>(U8(value).v));
    return *this;
  }
  const FarByte& operator=(const FarByte& o) const { return *this = U8(o); }
  FarByte(const FarByte&) = default;
  FarByte(U16 s, U16 o) : seg(s), off(o) {}
  template <class T>
  const FarByte& operator|=(T m) const {
    return *this = U8(*this) | m;
  }
  template <class T>
  const FarByte& operator&=(T m) const {
    return *this = U8(*this) & m;
  }
  template <class T>
  const FarByte& operator^=(T m) const {
    return *this = U8(*this) ^ m;
  }
};

// unsigned char far *: a segment and an offset; arithmetic moves the offset, which wraps at 64K.
struct FarBytes {
  U16 seg, off;
  FarByte operator*() const { return {seg, off}; }
  template <class T>
  FarByte operator[](T i) const {
    return {seg, U16(off + U16(i))};
  }
  template <class T>
  FarBytes operator+(T n) const {
    return {seg, U16(off + U16(n))};
  }
  template <class T>
  FarBytes operator-(T n) const {
    return {seg, U16(off - U16(n))};
  }
  template <class T>
  FarBytes& operator+=(T n) {
    off = U16(off + U16(n));
    return *this;
  }
  template <class T>
  FarBytes& operator-=(T n) {
    off = U16(off - U16(n));
    return *this;
  }
  FarBytes& operator++() {
    off = U16(off + U16(1));
    return *this;
  }
  FarBytes operator++(int) {
    FarBytes old = *this;
    ++*this;
    return old;
  }
};

// The interrupt kit: vectors as host function pointers, the interrupt flag as a bool.
using Handler = void (*)(void);
inline Handler vectors[256] = {};
inline bool interrupts_enabled = true;
inline void (*on_vec_set)(int number) = nullptr;  // for a test that follows the order of the hooks

}  // namespace m16

inline void putport(m16::U16 port, m16::U8 value) {
  m16::bus->out(static_cast<unsigned>(port.v), static_cast<unsigned>(value.v));
}
inline void putportw(m16::U16 port, m16::U16 value) {
  putport(port, m16::U8(value));  // a 16-bit OUT: the low byte to the port, the high byte to the next
  putport(m16::U16(port + m16::U16(1)), m16::U8(value >> m16::S16(8)));
}
inline m16::U8 getport(m16::U16 port) { return m16::U8(m16::bus->in(static_cast<unsigned>(port.v))); }
inline m16::FarBytes FARPTR(m16::U16 segment, m16::U16 offset) { return {segment, offset}; }

inline m16::Handler vec_get(m16::S16 n) { return m16::vectors[n.v & 0xFF]; }
inline void vec_set(m16::S16 n, m16::Handler h) {
  m16::vectors[n.v & 0xFF] = h;
  if (m16::on_vec_set) m16::on_vec_set(static_cast<int>(n.v & 0xFF));
}
inline void cpu_cli() { m16::interrupts_enabled = false; }
inline void cpu_sti() { m16::interrupts_enabled = true; }
